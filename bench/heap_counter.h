// Heap bytes held by the binary this is linked into (the benchmark, the
// export tests), counted by its own replacement of the global operator new
// and delete: the bytes each allocation can use (malloc_usable_size), so
// that rounding up by malloc counts too.
#pragma once

#include <cstddef>

namespace heap {
std::size_t live();    // held now
std::size_t peak();    // the most held since the last resetPeak()
void resetPeak();      // peak := live
}  // namespace heap

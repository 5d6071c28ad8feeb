// Freed memory stays in the process: a large block comes from the heap, not
// a mapping of its own, and freeing it does not hand the heap's top back.
#include "base/memory_reuse.h"

#include <gtest/gtest.h>

#include <cstdlib>

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#include <malloc.h>

TEST(MemoryReuse, LargeBlocksComeFromTheHeapAndStayThere)
{
    keepFreedMemoryForReuse();
    const size_t mappedBefore = mallinfo2().hblkhd;
    void* block = std::malloc(8 << 20);
    ASSERT_NE(block, nullptr);
    static_cast<char*>(block)[0] = 1;
    EXPECT_EQ(mallinfo2().hblkhd, mappedBefore);
    std::free(block);
    EXPECT_GE(mallinfo2().arena, size_t(8) << 20);
}
#endif

// Freed memory stays in the process: a large block comes from the heap, not
// a mapping of its own, and freeing it does not hand the heap's top back.
#include "base/memory_reuse.h"

#include <gtest/gtest.h>

#include <cstdlib>

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#include <malloc.h>

TEST(MemoryReuse, LargeBlocksComeFromTheHeapAndStayThere)
{
    // The library's own starting values first, whatever earlier tests'
    // frees made of them, so that only the call below can change them.
    mallopt(M_MMAP_THRESHOLD, 128 << 10);
    mallopt(M_TRIM_THRESHOLD, 128 << 10);
    keepFreedMemoryForReuse();
    const size_t mappedBefore = mallinfo2().hblkhd;
    const size_t heapBefore = mallinfo2().arena;
    void* block = std::malloc(24 << 20);
    ASSERT_NE(block, nullptr);
    static_cast<char*>(block)[0] = 1;
    EXPECT_EQ(mallinfo2().hblkhd, mappedBefore);
    const size_t heapWithBlock = mallinfo2().arena;
    std::free(block);
    // When the block grew the heap, its top is kept.
    if (heapWithBlock > heapBefore)
        EXPECT_EQ(mallinfo2().arena, heapWithBlock);
}
#endif

#include "platform/memory_allocator.h"

#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <gtest/gtest.h>

#include <cstring>

// After tuning, a block of tens of megabytes comes from the reusable heap instead of a
// mapping of its own, so a render that drops and rebuilds it does not fault it back in.
TEST(MemoryAllocator, LargeBlocksComeFromTheHeapAfterTuning)
{
#if defined(__GLIBC__)
    varonite::tune_memory_allocator();
    const std::size_t before = mallinfo2().hblks;
    void* block = std::malloc(64u * 1024u * 1024u);
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, 4096);
    EXPECT_EQ(mallinfo2().hblks, before);
    std::free(block);
#else
    GTEST_SKIP() << "the allocator has no such settings here";
#endif
}

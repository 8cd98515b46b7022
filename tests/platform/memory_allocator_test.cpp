// The allocator settings the program starts with.

#include "platform/memory_allocator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace varonite {
namespace {

#if defined(__GLIBC__)
// A block far above the allocator's own mapping threshold comes from the reusable heap
// once the settings are in force, not from a mapping of its own that is given back
// (and faulted in again) each time.
TEST(MemoryAllocator, LargeBlocksComeFromTheReusableHeap)
{
    tune_memory_allocator();
    const auto mapped_before = mallinfo2().hblks;
    constexpr std::size_t size = 64u << 20;
    void* block = std::malloc(size);
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, 4096);
    EXPECT_EQ(mallinfo2().hblks, mapped_before);
    std::free(block);
}
#endif

}  // namespace
}  // namespace varonite

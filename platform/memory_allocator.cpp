#include "platform/memory_allocator.h"

// Any C library header names the library (__GLIBC__); without one the test below is
// always false and the settings are silently skipped.
#include <cstdlib>

#include <cstdint>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace varonite {

void tune_memory_allocator()
{
#if defined(__GLIBC__)
    // Blocks up to 256 MiB come from the reusable heap rather than fresh mappings,
    // and up to 256 MiB of free space at its top is kept instead of trimmed. Both
    // are fixed values: the allocator's own sliding threshold stops at 32 MiB.
    constexpr int kKeep = 256 * 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, kKeep);
    mallopt(M_TRIM_THRESHOLD, kKeep);
    mallopt(M_TOP_PAD, 64 * 1024 * 1024);
#endif
}

void advise_large_pages(void* data, std::size_t size)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t large_page = std::uintptr_t(2) << 20;
    const auto start = (reinterpret_cast<std::uintptr_t>(data) + large_page - 1) & ~(large_page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(large_page - 1);
    if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

}  // namespace varonite

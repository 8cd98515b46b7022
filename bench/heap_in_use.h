#pragma once
// The heap a benchmark step leaves in use, for the memory counters beside the times.

#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace varonite::bench {

// Bytes the C library's allocator has handed out and not had back; 0 where unknown.
inline double heap_in_use_bytes()
{
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks) + static_cast<double>(info.hblkhd);
#else
    return 0.0;
#endif
}

}  // namespace varonite::bench

#pragma once
// Hints that bring memory into the cache ahead of its use, for loops over a hundred
// thousand samples whose records and texts lie all over the heap: each would otherwise
// wait on a miss of the cache in turn.

#include <QString>

#include <cstdint>

namespace varonite {

// Brings the cache line at `address` in, for reading or for writing. A hint only:
// nothing is read, so any address will do.
inline void prefetch(const void* address, bool for_writing = false)
{
#if defined(__GNUC__)
    if (for_writing)
        __builtin_prefetch(address, 1);
    else
        __builtin_prefetch(address, 0);
#else
    (void)address;
    (void)for_writing;
#endif
}

// The block of `text` ahead of a copy, which counts a reference in it: its count lies
// just before its characters.
inline void prefetch_text(const QString& text)
{
    if (text.isNull()) return;
    prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(text.constData()) - 16), true);
}

}  // namespace varonite

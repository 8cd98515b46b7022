#pragma once
// A hint that brings memory into the cache ahead of its use, for loops over a hundred
// thousand samples whose texts lie all over the heap: each copy would otherwise wait
// on a miss of the cache in turn.

#include <QString>

#include <cstdint>

namespace varonite {

// The block of `text` ahead of a copy, which counts a reference in it: its count lies
// just before its characters. A hint only: nothing is read, so any address will do.
inline void prefetch_text(const QString& text)
{
#if defined(__GNUC__)
    if (text.isNull()) return;
    __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(text.constData()) - 16), 1);
#else
    (void)text;
#endif
}

// The first line of an object a loop reads a few items on, for the same reason.
inline void prefetch_object(const void* object)
{
#if defined(__GNUC__)
    __builtin_prefetch(object);
#else
    (void)object;
#endif
}

// The same for an object a loop writes to, or whose block it counts a reference in.
inline void prefetch_object_for_write(const void* object)
{
#if defined(__GNUC__)
    __builtin_prefetch(object, 1);
#else
    (void)object;
#endif
}

}  // namespace varonite

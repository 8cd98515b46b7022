#pragma once
// Arrays of plain values that are sized first and written after, every place once, by
// work running side by side: tens of millions of positions would otherwise be set to
// zero on one thread, and then written again.

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace varonite {

// Leaves the items that a resize adds unset, for types that are mere bytes (copied and
// destroyed trivially); any other type, and every item given a value, is built as
// std::allocator builds it. Whoever sizes such an array writes each added item before
// anything reads it.
template <typename T>
struct LeftUnsetAllocator : std::allocator<T> {
    using value_type = T;
    template <typename U>
    struct rebind {
        using other = LeftUnsetAllocator<U>;
    };

    LeftUnsetAllocator() = default;
    template <typename U>
    LeftUnsetAllocator(const LeftUnsetAllocator<U>&) noexcept
    {
    }

    template <typename U>
    void construct(U* place)
    {
        if constexpr (std::is_trivially_copyable_v<U> && std::is_trivially_destructible_v<U>)
            (void)place;
        else
            ::new (static_cast<void*>(place)) U();
    }
    template <typename U, typename... Args>
    void construct(U* place, Args&&... args)
    {
        ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }
};

template <typename T, typename U>
bool operator==(const LeftUnsetAllocator<T>&, const LeftUnsetAllocator<U>&) noexcept
{
    return true;
}

template <typename T>
using FilledLater = std::vector<T, LeftUnsetAllocator<T>>;

}  // namespace varonite

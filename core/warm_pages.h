#pragma once
// Memory one step of a show has faulted in and let go of, handed to the next step
// instead of back to the system. A crowded profile page's render lets go of the room its
// series took just before the window places its markers and paints its lines, and the
// lines let go of a few hundred megabytes just before the markers' stamps take about as
// much; each fresh page costs the system more than writing it: taken over, those pages
// are already in. What no step takes is given back half a second later.

#include "core/filled_later.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace varonite {

// A block of `bytes` as allocate_pool_block() gives one (faulted in, to be given back
// with release_pool_block() and the same size), from kept pages where there are enough,
// otherwise mapped afresh. Any thread may ask. The contents are undefined.
void* take_pool_block(std::size_t bytes);

// Takes over a block allocate_pool_block() or take_pool_block() gave, done with: it is
// kept for take_pool_block() for half a second (the event loop's thread then gives it
// back, off that thread). Where its pages cannot be handed on, it is given back at once.
void keep_pool_block(void* block, std::size_t bytes);

// Blocks of this many bytes and more are worth a pool block of their own.
inline constexpr std::size_t kSmallestPooledBlock = std::size_t(2) << 20;
// A vector of this many bytes and more is worth one: below, the heap's own free space
// (already in) serves it as well.
inline constexpr std::size_t kSmallestWarmVector = std::size_t(64) << 20;

// The bytes kept now (for tests).
std::size_t kept_pool_bytes();
// Gives back everything kept now (for tests, and what the event loop does).
void release_kept_pool_blocks();

// A list of plain values left unset until written: many megabytes come from a pool
// block, faulted in at once and handed on when done, so that the next step takes pages
// already in; fewer from the heap.
template <class T>
class WarmArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    WarmArray() = default;
    explicit WarmArray(std::size_t count) : _bytes(std::max<std::size_t>(count, 1) * sizeof(T))
    {
        _pooled = _bytes >= kSmallestPooledBlock;
        _data = static_cast<T*>(_pooled ? take_pool_block(_bytes) : ::operator new(_bytes));
    }
    WarmArray(WarmArray&& other) noexcept
        : _data(std::exchange(other._data, nullptr)), _bytes(std::exchange(other._bytes, 0)),
          _pooled(std::exchange(other._pooled, false))
    {
    }
    WarmArray& operator=(WarmArray&& other) noexcept
    {
        if (this != &other) {
            free();
            _data = std::exchange(other._data, nullptr);
            _bytes = std::exchange(other._bytes, 0);
            _pooled = std::exchange(other._pooled, false);
        }
        return *this;
    }
    WarmArray(const WarmArray&) = delete;
    WarmArray& operator=(const WarmArray&) = delete;
    ~WarmArray() { free(); }
    T& operator[](std::size_t i) const { return _data[i]; }
    T* data() const { return _data; }

private:
    void free() noexcept
    {
        if (!_data) return;
        if (_pooled) keep_pool_block(_data, _bytes);
        else ::operator delete(_data);
        _data = nullptr;
    }
    T* _data = nullptr;
    std::size_t _bytes = 0;
    bool _pooled = false;
};

// The allocator of a vector that may hold tens of millions of items: many megabytes
// come as WarmArray's do, and go back to be handed on. Items of a type of mere bytes
// that a resize adds are left unset, as FilledLater leaves them (whoever sizes the
// vector writes each before anything reads it); others are built as std::allocator
// builds them.
template <typename T>
struct WarmAllocator : LeftUnsetAllocator<T> {
    using value_type = T;
    template <typename U>
    struct rebind {
        using other = WarmAllocator<U>;
    };
    WarmAllocator() = default;
    template <typename U>
    WarmAllocator(const WarmAllocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t count)
    {
        const std::size_t bytes = count * sizeof(T);
        if (bytes >= kSmallestWarmVector) return static_cast<T*>(take_pool_block(bytes));
        return LeftUnsetAllocator<T>::allocate(count);
    }
    void deallocate(T* items, std::size_t count) noexcept
    {
        if (count * sizeof(T) >= kSmallestWarmVector) keep_pool_block(items, count * sizeof(T));
        else LeftUnsetAllocator<T>::deallocate(items, count);
    }
};

template <typename T, typename U>
bool operator==(const WarmAllocator<T>&, const WarmAllocator<U>&) noexcept
{
    return true;
}

}  // namespace varonite

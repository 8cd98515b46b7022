#pragma once
// Insertion-ordered map for the few entries a sample holds per kind of value.
//
// A program holds samples by the hundred thousand, so the map is one pointer while
// empty (nothing allocated) and otherwise one block: a small header followed by the
// entries in insertion order. Storing under an existing key replaces the value in
// place; erasing keeps the order of the rest. Lookups scan the entries while the map is
// small and use an index kept in the same block once it is wide. Copies share their
// keys' text (QString is implicitly shared), so samples built from one header hold
// one text per column.
//
// Iterators are plain pointers to std::pair<Key, Value>; like the insertion-ordered
// maps elsewhere, inserting may invalidate them.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <new>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>

namespace varonite {

template <typename Key, typename Value, typename Hash = std::hash<Key>, typename KeyEqual = std::equal_to<Key>>
class SmallOrderedMap {
public:
    using key_type = Key;
    using mapped_type = Value;
    using value_type = std::pair<Key, Value>;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = value_type&;
    using const_reference = const value_type&;
    using iterator = value_type*;
    using const_iterator = const value_type*;

    static_assert(std::is_nothrow_move_constructible_v<value_type>, "entries are moved when the block grows");

    SmallOrderedMap() noexcept = default;
    SmallOrderedMap(std::initializer_list<value_type> entries) { insert(entries.begin(), entries.end()); }
    template <typename InputIt>
    SmallOrderedMap(InputIt first, InputIt last)
    {
        insert(first, last);
    }
    SmallOrderedMap(const SmallOrderedMap& other)
    {
        if (other.empty()) return;
        Header* block = allocate(other.size());
        size_type built = 0;
        try {
            for (; built < other.size(); ++built) new (entries_of(block) + built) value_type(other.entries()[built]);
        } catch (...) {
            std::destroy_n(entries_of(block), built);
            deallocate(block);
            throw;
        }
        block->size = static_cast<std::uint32_t>(built);
        _block = block;
        rebuild_index();
    }
    SmallOrderedMap(SmallOrderedMap&& other) noexcept : _block(std::exchange(other._block, nullptr)) {}
    SmallOrderedMap& operator=(const SmallOrderedMap& other)
    {
        if (this != &other) SmallOrderedMap(other).swap(*this);
        return *this;
    }
    SmallOrderedMap& operator=(SmallOrderedMap&& other) noexcept
    {
        if (this != &other) {
            release();
            _block = std::exchange(other._block, nullptr);
        }
        return *this;
    }
    SmallOrderedMap& operator=(std::initializer_list<value_type> entries)
    {
        SmallOrderedMap(entries).swap(*this);
        return *this;
    }
    ~SmallOrderedMap() { release(); }

    void swap(SmallOrderedMap& other) noexcept { std::swap(_block, other._block); }
    friend void swap(SmallOrderedMap& a, SmallOrderedMap& b) noexcept { a.swap(b); }

    // --- size ---------------------------------------------------------------------
    size_type size() const noexcept { return _block ? _block->size : 0; }
    bool empty() const noexcept { return size() == 0; }
    size_type capacity() const noexcept { return _block ? _block->capacity : 0; }
    void reserve(size_type count)
    {
        if (count > capacity()) reallocate(count);
    }
    // Gives back the room beyond the entries; an empty map frees its block.
    void shrink_to_fit()
    {
        if (empty())
            release();
        else if (capacity() > size())
            reallocate(size());
    }
    void clear() noexcept { release(); }

    // --- iteration ----------------------------------------------------------------
    iterator begin() noexcept { return entries(); }
    iterator end() noexcept { return entries() + size(); }
    const_iterator begin() const noexcept { return entries(); }
    const_iterator end() const noexcept { return entries() + size(); }
    const_iterator cbegin() const noexcept { return begin(); }
    const_iterator cend() const noexcept { return end(); }

    // --- lookup -------------------------------------------------------------------
    iterator find(const Key& key) { return entries() + position_of(key); }
    const_iterator find(const Key& key) const { return entries() + position_of(key); }
    bool contains(const Key& key) const { return position_of(key) != size(); }
    size_type count(const Key& key) const { return contains(key) ? 1 : 0; }
    Value& at(const Key& key)
    {
        const size_type at = position_of(key);
        if (at == size()) throw std::out_of_range("Couldn't find the key.");
        return entries()[at].second;
    }
    const Value& at(const Key& key) const { return const_cast<SmallOrderedMap*>(this)->at(key); }
    Value& operator[](const Key& key) { return try_emplace(key).first->second; }
    Value& operator[](Key&& key) { return try_emplace(std::move(key)).first->second; }

    // --- storing ------------------------------------------------------------------
    // Adds the entry unless the key is present; an existing entry is left as it is.
    std::pair<iterator, bool> insert(const value_type& entry) { return try_emplace(entry.first, entry.second); }
    std::pair<iterator, bool> insert(value_type&& entry)
    {
        return try_emplace(std::move(entry.first), std::move(entry.second));
    }
    template <typename InputIt>
    void insert(InputIt first, InputIt last)
    {
        for (; first != last; ++first) insert(*first);
    }
    template <typename... Args>
    std::pair<iterator, bool> emplace(Args&&... args)
    {
        value_type entry(std::forward<Args>(args)...);
        return insert(std::move(entry));
    }
    template <typename K, typename... Args>
    std::pair<iterator, bool> try_emplace(K&& key, Args&&... args)
    {
        const size_type at = position_of(key);
        if (at != size()) return {entries() + at, false};
        return {append(std::forward<K>(key), std::forward<Args>(args)...), true};
    }
    // Replaces the value of an existing key in place, or adds the entry at the end.
    template <typename K, typename M>
    std::pair<iterator, bool> insert_or_assign(K&& key, M&& value)
    {
        const size_type at = position_of(key);
        if (at != size()) {
            entries()[at].second = std::forward<M>(value);
            return {entries() + at, false};
        }
        return {append(std::forward<K>(key), std::forward<M>(value)), true};
    }

    // --- erasing (the remaining entries keep their order) ---------------------------
    iterator erase(const_iterator position)
    {
        const size_type at = static_cast<size_type>(position - entries());
        value_type* first = entries();
        std::move(first + at + 1, first + size(), first + at);
        std::destroy_at(first + size() - 1);
        if (--_block->size == 0) {
            release();
            return nullptr;
        }
        rebuild_index();
        return entries() + at;
    }
    size_type erase(const Key& key)
    {
        const size_type at = position_of(key);
        if (at == size()) return 0;
        erase(entries() + at);
        return 1;
    }

    // Same entries in the same order.
    friend bool operator==(const SmallOrderedMap& a, const SmallOrderedMap& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    struct Header {
        std::uint32_t size;
        std::uint32_t capacity;
    };
    // Up to this many entries a scan beats hashing the key; wider maps keep an index
    // after their entries: open addressing, at most half full, each slot holding an
    // entry's position + 1 (0 is free) in as few bytes as the capacity allows.
    static constexpr size_type LINEAR_LIMIT = 16;
    static constexpr size_type ENTRIES_OFFSET = (sizeof(Header) + alignof(value_type) - 1) / alignof(value_type) *
                                                alignof(value_type);

    static bool indexed(size_type capacity) { return capacity > LINEAR_LIMIT; }
    static size_type slot_count(size_type capacity) { return std::bit_ceil(capacity * 2); }
    static size_type slot_width(size_type capacity) { return capacity < 0xFF ? 1 : capacity < 0xFFFF ? 2 : 4; }
    static size_type index_offset(size_type capacity)
    {
        const size_type end = ENTRIES_OFFSET + capacity * sizeof(value_type);
        return (end + 3) / 4 * 4;
    }
    static size_type block_bytes(size_type capacity)
    {
        if (!indexed(capacity)) return ENTRIES_OFFSET + capacity * sizeof(value_type);
        return index_offset(capacity) + slot_count(capacity) * slot_width(capacity);
    }
    static_assert(alignof(value_type) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "blocks come from plain operator new");

    static Header* allocate(size_type capacity)
    {
        if (capacity > UINT32_MAX / 4) throw std::length_error("Too many entries.");
        auto* block = static_cast<Header*>(::operator new(block_bytes(capacity)));
        block->size = 0;
        block->capacity = static_cast<std::uint32_t>(capacity);
        return block;
    }
    static void deallocate(Header* block) noexcept { ::operator delete(block); }
    static value_type* entries_of(Header* block)
    {
        return std::launder(reinterpret_cast<value_type*>(reinterpret_cast<std::byte*>(block) + ENTRIES_OFFSET));
    }
    value_type* entries() const noexcept { return _block ? entries_of(_block) : nullptr; }

    // The index of the current block.
    std::byte* slots() const { return reinterpret_cast<std::byte*>(_block) + index_offset(_block->capacity); }
    size_type slot(const std::byte* slots, size_type s) const
    {
        switch (slot_width(_block->capacity)) {
        case 1: return std::to_integer<size_type>(slots[s]);
        case 2: return reinterpret_cast<const std::uint16_t*>(slots)[s];
        default: return reinterpret_cast<const std::uint32_t*>(slots)[s];
        }
    }
    void set_slot(std::byte* slots, size_type s, size_type value)
    {
        switch (slot_width(_block->capacity)) {
        case 1: slots[s] = static_cast<std::byte>(value); break;
        case 2: reinterpret_cast<std::uint16_t*>(slots)[s] = static_cast<std::uint16_t>(value); break;
        default: reinterpret_cast<std::uint32_t*>(slots)[s] = static_cast<std::uint32_t>(value); break;
        }
    }

    void release() noexcept
    {
        if (!_block) return;
        std::destroy_n(entries_of(_block), _block->size);
        deallocate(std::exchange(_block, nullptr));
    }

    size_type position_of(const Key& key) const
    {
        const size_type n = size();
        if (n == 0) return 0;
        const value_type* first = entries_of(_block);
        if (!indexed(_block->capacity)) {
            for (size_type i = 0; i < n; ++i)
                if (KeyEqual{}(first[i].first, key)) return i;
            return n;
        }
        const std::byte* index = slots();
        const size_type mask = slot_count(_block->capacity) - 1;
        for (size_type s = Hash{}(key) & mask;; s = (s + 1) & mask) {
            const size_type taken = slot(index, s);
            if (taken == 0) return n;
            if (KeyEqual{}(first[taken - 1].first, key)) return taken - 1;
        }
    }

    void index_entry(size_type position)
    {
        std::byte* index = slots();
        const size_type mask = slot_count(_block->capacity) - 1;
        size_type s = Hash{}(entries_of(_block)[position].first) & mask;
        while (slot(index, s) != 0) s = (s + 1) & mask;
        set_slot(index, s, position + 1);
    }
    void rebuild_index()
    {
        if (!_block || !indexed(_block->capacity)) return;
        std::fill_n(slots(), slot_count(_block->capacity) * slot_width(_block->capacity), std::byte{0});
        for (size_type i = 0; i < _block->size; ++i) index_entry(i);
    }

    void reallocate(size_type capacity)
    {
        Header* block = allocate(capacity);
        if (_block) {
            std::uninitialized_move_n(entries_of(_block), _block->size, entries_of(block));
            block->size = _block->size;
            std::destroy_n(entries_of(_block), _block->size);
            deallocate(_block);
        }
        _block = block;
        rebuild_index();
    }

    template <typename K, typename... Args>
    iterator append(K&& key, Args&&... args)
    {
        const size_type n = size();
        if (n == capacity()) {
            // Constructed before growing, so a key that refers into this map stays valid.
            value_type entry(std::piecewise_construct, std::forward_as_tuple(std::forward<K>(key)),
                             std::forward_as_tuple(std::forward<Args>(args)...));
            reallocate(n < 2 ? 2 : n + n / 2 + 1);
            new (entries_of(_block) + n) value_type(std::move(entry));
        } else {
            new (entries_of(_block) + n) value_type(std::piecewise_construct,
                                                    std::forward_as_tuple(std::forward<K>(key)),
                                                    std::forward_as_tuple(std::forward<Args>(args)...));
        }
        ++_block->size;
        if (indexed(_block->capacity)) index_entry(n);
        return entries_of(_block) + n;
    }

    Header* _block = nullptr;
};

}  // namespace varonite

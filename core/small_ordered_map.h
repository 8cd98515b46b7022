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
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <new>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>

namespace varonite {

namespace detail {

// A stamp no map was given before (never 0; they would repeat only after four
// billion).
std::uint32_t new_keys_stamp() noexcept;

// Room for many small blocks made together and kept together (the samples of an
// import and their maps): the blocks are taken one after another from a few large
// chunks whose pages come in large, instead of each from the heap, whose fresh pages
// would be faulted in one small page at a time. Each block keeps a reference to its
// chunk, which is freed with its last block; a block may be given back from any
// thread, but one pool hands out blocks to one thread at a time.
class BlockPool {
public:
    // `expected_bytes`: about how much the pool will hand out, which sizes its chunks.
    // A chunk holds at most `largest_chunk` bytes (a block larger than that gets room of
    // its own): several pools filled side by side each leave their last chunk partly
    // unused.
    static constexpr std::size_t kLargestChunk = std::size_t(8) << 20;
    explicit BlockPool(std::size_t expected_bytes, std::size_t largest_chunk = kLargestChunk);
    ~BlockPool();
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    // A block of `bytes` at the alignment of operator new.
    void* allocate(std::size_t bytes);
    // Gives back a block that some pool handed out.
    static void release(void* block) noexcept;

private:
    struct Chunk;
    static void unref(Chunk* chunk) noexcept;
    Chunk* _chunk = nullptr;
    std::size_t _chunk_bytes;
};

// An allocator over a pool, for std::allocate_shared: what it allocates goes back to
// the pool's chunk whenever it is freed, the pool itself gone or not.
template <typename T>
struct PoolAllocator {
    using value_type = T;
    BlockPool* pool;
    explicit PoolAllocator(BlockPool& owner) noexcept : pool(&owner) {}
    template <typename U>
    PoolAllocator(const PoolAllocator<U>& other) noexcept : pool(other.pool)
    {
    }
    T* allocate(std::size_t n) { return static_cast<T*>(pool->allocate(n * sizeof(T))); }
    void deallocate(T* block, std::size_t) noexcept { BlockPool::release(block); }
    template <typename U>
    bool operator==(const PoolAllocator<U>& other) const noexcept
    {
        return pool == other.pool;
    }
};

// The index both map forms keep past a few entries (up to kLinearLimit a scan beats
// hashing the key): open addressing, at most half full, each slot an entry's position + 1
// (0 is free) in as few bytes as the capacity allows.
struct NameIndex {
    static constexpr std::size_t kLinearLimit = 16;
    static bool indexed(std::size_t capacity) { return capacity > kLinearLimit; }
    static std::size_t slot_count(std::size_t capacity) { return std::bit_ceil(capacity * 2); }
    static std::size_t slot_width(std::size_t capacity) { return capacity < 0xFF ? 1 : capacity < 0xFFFF ? 2 : 4; }
    static std::size_t index_bytes(std::size_t capacity)
    {
        return indexed(capacity) ? slot_count(capacity) * slot_width(capacity) : 0;
    }

    std::byte* slots;
    std::size_t capacity;

    std::size_t get(std::size_t s) const
    {
        switch (slot_width(capacity)) {
        case 1: return std::to_integer<std::size_t>(slots[s]);
        case 2: return reinterpret_cast<const std::uint16_t*>(slots)[s];
        default: return reinterpret_cast<const std::uint32_t*>(slots)[s];
        }
    }
    void set(std::size_t s, std::size_t value) const
    {
        switch (slot_width(capacity)) {
        case 1: slots[s] = static_cast<std::byte>(value); break;
        case 2: reinterpret_cast<std::uint16_t*>(slots)[s] = static_cast<std::uint16_t>(value); break;
        default: reinterpret_cast<std::uint32_t*>(slots)[s] = static_cast<std::uint32_t>(value); break;
        }
    }
    // Files the entry at `position` under `hash`. The index is in use.
    void file(std::size_t position, std::size_t hash) const
    {
        const std::size_t mask = slot_count(capacity) - 1;
        std::size_t s = hash & mask;
        while (get(s) != 0) s = (s + 1) & mask;
        set(s, position + 1);
    }
    // Files the first `count` entries again, each under `hash_of(entry)`; nothing where the
    // index is not in use.
    template <typename Entry, typename HashOf>
    void refile(std::size_t count, const Entry* entries, HashOf&& hash_of) const
    {
        if (!indexed(capacity)) return;
        std::fill_n(slots, slot_count(capacity) * slot_width(capacity), std::byte{0});
        for (std::size_t i = 0; i < count; ++i) file(i, hash_of(entries[i]));
    }
    // The position of the entry `same` accepts among `count` entries, or `count`.
    template <typename Entry, typename Same>
    std::size_t search(std::size_t count, const Entry* names, std::size_t hash, Same&& same) const
    {
        if (!indexed(capacity)) {
            for (std::size_t i = 0; i < count; ++i)
                if (same(names[i])) return i;
            return count;
        }
        const std::size_t mask = slot_count(capacity) - 1;
        for (std::size_t s = hash & mask;; s = (s + 1) & mask) {
            const std::size_t taken = get(s);
            if (taken == 0) return count;
            if (same(names[taken - 1])) return taken - 1;
        }
    }
};


// The block the general map keeps its entries in: a small header, the entries in
// insertion order, and past a few entries a NameIndex after them.
template <typename Entry>
struct SmallMapBlock {
    using size_type = std::size_t;
    struct Header {
        std::uint32_t size;
        std::uint32_t capacity;
        std::uint32_t pooled;  // taken from a BlockPool rather than the heap
        // A stamp of the keys in their order (0: none), for maps that keep one: blocks
        // with the same stamp hold the same keys in the same order.
        std::uint32_t keys_stamp;
    };
    static constexpr size_type ENTRIES_OFFSET =
        (sizeof(Header) + alignof(Entry) - 1) / alignof(Entry) * alignof(Entry);
    static_assert(alignof(Entry) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "blocks come from plain operator new");

    static bool indexed(size_type capacity) { return NameIndex::indexed(capacity); }
    static size_type index_offset(size_type capacity)
    {
        const size_type end = ENTRIES_OFFSET + capacity * sizeof(Entry);
        return (end + 3) / 4 * 4;
    }
    static size_type block_bytes(size_type capacity)
    {
        if (!indexed(capacity)) return ENTRIES_OFFSET + capacity * sizeof(Entry);
        return index_offset(capacity) + NameIndex::index_bytes(capacity);
    }

    static Header* allocate(size_type capacity, BlockPool* pool = nullptr)
    {
        if (capacity > UINT32_MAX / 4) throw std::length_error("Too many entries.");
        auto* block = static_cast<Header*>(pool ? pool->allocate(block_bytes(capacity))
                                                : ::operator new(block_bytes(capacity)));
        block->size = 0;
        block->capacity = static_cast<std::uint32_t>(capacity);
        block->pooled = pool ? 1 : 0;
        block->keys_stamp = 0;
        return block;
    }
    static void deallocate(Header* block) noexcept
    {
        if (block->pooled)
            BlockPool::release(block);
        else
            ::operator delete(block);
    }
    static Entry* entries_of(Header* block)
    {
        return std::launder(reinterpret_cast<Entry*>(reinterpret_cast<std::byte*>(block) + ENTRIES_OFFSET));
    }
    static NameIndex index_of(Header* block)
    {
        return {reinterpret_cast<std::byte*>(block) + index_offset(block->capacity), block->capacity};
    }
};

}  // namespace detail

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
    SmallOrderedMap(const SmallOrderedMap& other) : SmallOrderedMap(other, nullptr) {}
    // A copy whose block is taken from `pool` (none: from the heap); it grows, if ever,
    // into a block of the heap.
    SmallOrderedMap(const SmallOrderedMap& other, detail::BlockPool* pool)
    {
        if (other.empty()) return;
        Header* block = Block::allocate(other.size(), pool);
        size_type built = 0;
        try {
            for (; built < other.size(); ++built) new (Block::entries_of(block) + built) value_type(other.entries()[built]);
        } catch (...) {
            std::destroy_n(Block::entries_of(block), built);
            Block::deallocate(block);
            throw;
        }
        block->size = static_cast<std::uint32_t>(built);
        block->keys_stamp = other._block->keys_stamp;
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

    // A stamp of the keys in their order, given by stamp_keys() and carried by copies
    // made from the map until a key is added or taken: two maps with the same stamp
    // other than 0 hold the same keys in the same order, which a reader of a million
    // samples' names can tell without reading them. A new map, or one whose keys
    // changed, has 0. (A key is never changed in place: the index would not find it.)
    void stamp_keys() noexcept
    {
        if (_block) _block->keys_stamp = detail::new_keys_stamp();
    }
    std::uint32_t keys_stamp() const noexcept { return _block ? _block->keys_stamp : 0; }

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
        _block->keys_stamp = 0;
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
    using Block = detail::SmallMapBlock<value_type>;
    using Header = typename Block::Header;

    value_type* entries() const noexcept { return _block ? Block::entries_of(_block) : nullptr; }

    void release() noexcept
    {
        if (!_block) return;
        std::destroy_n(Block::entries_of(_block), _block->size);
        Block::deallocate(std::exchange(_block, nullptr));
    }

    size_type position_of(const Key& key) const
    {
        const size_type n = size();
        if (n == 0) return 0;
        const value_type* first = Block::entries_of(_block);
        if (!Block::indexed(_block->capacity)) {
            for (size_type i = 0; i < n; ++i)
                if (KeyEqual{}(first[i].first, key)) return i;
            return n;
        }
        return Block::index_of(_block).search(n, first, Hash{}(key),
                                              [&](const value_type& entry) { return KeyEqual{}(entry.first, key); });
    }

    void index_entry(size_type position)
    {
        Block::index_of(_block).file(position, Hash{}(Block::entries_of(_block)[position].first));
    }
    void rebuild_index()
    {
        if (_block)
            Block::index_of(_block).refile(size(), Block::entries_of(_block),
                                           [](const value_type& entry) { return Hash{}(entry.first); });
    }

    void reallocate(size_type capacity)
    {
        Header* block = Block::allocate(capacity);
        if (_block) {
            std::uninitialized_move_n(Block::entries_of(_block), _block->size, Block::entries_of(block));
            block->size = _block->size;
            block->keys_stamp = _block->keys_stamp;
            std::destroy_n(Block::entries_of(_block), _block->size);
            Block::deallocate(_block);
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
            new (Block::entries_of(_block) + n) value_type(std::move(entry));
        } else {
            new (Block::entries_of(_block) + n) value_type(std::piecewise_construct,
                                                    std::forward_as_tuple(std::forward<K>(key)),
                                                    std::forward_as_tuple(std::forward<Args>(args)...));
        }
        ++_block->size;
        _block->keys_stamp = 0;
        if (Block::indexed(_block->capacity)) index_entry(n);
        return Block::entries_of(_block) + n;
    }

    Header* _block = nullptr;
};

}  // namespace varonite

// ---------------------------------------------------------------------------------
// Measured values by variable name: the map every sample holds, by the hundred
// thousand, under the same few dozen names. Each name is one shared text for the
// whole program (a SharedKey), so an entry is a pointer and a number: 16 bytes
// instead of a text handle and a number. Copies of a template whose names are shared
// (share_keys) hold only their numbers, 8 bytes an entry, and one reference to the
// template's list of names. Its interface is the general map's; entries
// are handed out as {first, second} references to the shared name and the stored
// number, so `it->second = x` and `for (const auto& [name, value] : map)` read as
// before.

#include <QHashFunctions>
#include <QString>

#include <atomic>
#include <iterator>

namespace varonite {

namespace detail {
struct SharedKeyText {
    QString text;
    std::size_t hash = 0;
    std::atomic<std::uint32_t> refs{0};
};
// The one shared text equal to `text`, with one reference taken for the caller.
SharedKeyText* acquire_key_text(const QString& text);
inline void retain_key_text(SharedKeyText* key) noexcept { key->refs.fetch_add(1, std::memory_order_relaxed); }
// Gives back one reference; the last one frees the text.
void release_key_text(SharedKeyText* key) noexcept;
}  // namespace detail

// A name as the chemistry maps share it. Holding one keeps the text shared, so that
// a reader that stores the same names sample after sample looks each up once.
class SharedKey {
public:
    SharedKey() = default;
    explicit SharedKey(const QString& text) : _key(detail::acquire_key_text(text)) {}
    SharedKey(const SharedKey& other) noexcept : _key(other._key)
    {
        if (_key) detail::retain_key_text(_key);
    }
    SharedKey(SharedKey&& other) noexcept : _key(std::exchange(other._key, nullptr)) {}
    SharedKey& operator=(SharedKey other) noexcept
    {
        std::swap(_key, other._key);
        return *this;
    }
    ~SharedKey()
    {
        if (_key) detail::release_key_text(_key);
    }
    bool is_null() const { return _key == nullptr; }
    // For a holder that stores this key in many maps from several threads at once: `n`
    // references taken in one step, each spent by a map's try_emplace_paid that adds an
    // entry, and what is left given back in one step. Every reference is taken before
    // the entry that holds it exists, so the count never falls below its holders; this
    // key's own reference keeps it above what is given back. One shared counter bumped
    // for every sample by every thread would bounce between their caches.
    void take_references(std::uint32_t n) const noexcept
    {
        if (_key) _key->refs.fetch_add(n, std::memory_order_relaxed);
    }
    void give_back_references(std::uint32_t n) const noexcept
    {
        if (_key) _key->refs.fetch_sub(n, std::memory_order_relaxed);
    }
    const QString& text() const
    {
        static const QString empty;
        return _key ? _key->text : empty;
    }

private:
    template <typename, typename, typename, typename>
    friend class SmallOrderedMap;
    detail::SharedKeyText* _key = nullptr;
};

namespace detail {

// The text of a name as the map below holds it.
inline const QString& name_text(const SharedKeyText* key) { return key->text; }

// An entry of a map that keeps its names and its values in two lists side by side, as
// an iterator hands it out: references to the name and to the value.
template <typename Value, bool Const>
struct SplitEntryRef {
    const QString& first;
    std::conditional_t<Const, const Value&, Value&> second;
    operator std::pair<QString, Value>() const { return {first, second}; }
    template <bool C>
    bool operator==(const SplitEntryRef<Value, C>& other) const
    {
        return first == other.first && second == other.second;
    }
};

// Walks both lists of such a map. Maps that share their names share the names' list,
// never the values': iterators compare by the values'.
template <typename Name, typename Value, bool Const>
class SplitIterator {
    using Stored = std::conditional_t<Const, const Value, Value>;

public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = std::pair<QString, Value>;
    using difference_type = std::ptrdiff_t;
    using reference = SplitEntryRef<Value, Const>;
    struct pointer {
        reference ref;
        const reference* operator->() const { return &ref; }
    };

    SplitIterator() = default;
    SplitIterator(const Name* name, Stored* value) : _name(name), _value(value) {}
    // A mutable iterator converts to a const one.
    template <bool C = Const, typename = std::enable_if_t<C>>
    SplitIterator(const SplitIterator<Name, Value, false>& other) : _name(other._name), _value(other._value)
    {
    }

    reference operator*() const { return {name_text(*_name), *_value}; }
    pointer operator->() const { return {**this}; }
    reference operator[](difference_type n) const { return *(*this + n); }
    SplitIterator& operator++()
    {
        ++_name;
        ++_value;
        return *this;
    }
    SplitIterator operator++(int)
    {
        SplitIterator before = *this;
        ++*this;
        return before;
    }
    SplitIterator& operator--()
    {
        --_name;
        --_value;
        return *this;
    }
    SplitIterator operator--(int)
    {
        SplitIterator before = *this;
        --*this;
        return before;
    }
    SplitIterator& operator+=(difference_type n)
    {
        _name += n;
        _value += n;
        return *this;
    }
    SplitIterator& operator-=(difference_type n)
    {
        _name -= n;
        _value -= n;
        return *this;
    }
    friend SplitIterator operator+(SplitIterator it, difference_type n) { return it += n; }
    friend SplitIterator operator+(difference_type n, SplitIterator it) { return it += n; }
    friend SplitIterator operator-(SplitIterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const SplitIterator& a, const SplitIterator& b) { return a._value - b._value; }
    friend bool operator==(const SplitIterator& a, const SplitIterator& b) { return a._value == b._value; }
    friend auto operator<=>(const SplitIterator& a, const SplitIterator& b) { return a._value <=> b._value; }

    // Where the value lies, for its map.
    Stored* value_address() const { return _value; }

private:
    template <typename, typename, bool>
    friend class SplitIterator;
    const Name* _name = nullptr;
    Stored* _value = nullptr;
};

}  // namespace detail

template <typename Hash, typename KeyEqual>
class SmallOrderedMap<QString, double, Hash, KeyEqual> {
    // Names compare as the shared texts do: exactly.
    static_assert(std::is_same_v<Hash, std::hash<QString>> && std::is_same_v<KeyEqual, std::equal_to<QString>>,
                  "chemistry maps compare names exactly");
    using Key = detail::SharedKeyText*;

public:
    using key_type = QString;
    using mapped_type = double;
    using value_type = std::pair<QString, double>;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;

    template <bool Const>
    using EntryRef = detail::SplitEntryRef<double, Const>;
    template <bool Const>
    using Iterator = detail::SplitIterator<Key, double, Const>;
    using iterator = Iterator<false>;
    using const_iterator = Iterator<true>;
    using reference = EntryRef<false>;
    using const_reference = EntryRef<true>;

    SmallOrderedMap() noexcept = default;
    SmallOrderedMap(std::initializer_list<value_type> entries) { insert(entries.begin(), entries.end()); }
    template <typename InputIt>
    SmallOrderedMap(InputIt first, InputIt last)
    {
        insert(first, last);
    }
    SmallOrderedMap(const SmallOrderedMap& other) : SmallOrderedMap(other, nullptr) {}
    // A copy whose block is taken from `pool` (none: from the heap); it grows, if ever,
    // into a block of the heap.
    SmallOrderedMap(const SmallOrderedMap& other, detail::BlockPool* pool) { copy_from(other, pool, true); }

    // Many copies of one map (a reader's template, a sample per row) take the key
    // references they need in one step each rather than one per key per copy:
    // take_key_references(n) on the template pays for n copies made with the
    // `Prepaid` constructor, and give_back_key_references returns what went unused.
    // Both need the template to hold its keys the while.
    struct Prepaid {};
    SmallOrderedMap(const SmallOrderedMap& other, detail::BlockPool* pool, Prepaid) { copy_from(other, pool, false); }
    void take_key_references(std::uint32_t copies) const noexcept
    {
        if (is_sharing()) {
            names_of(_block)->refs.fetch_add(copies, std::memory_order_relaxed);
            return;
        }
        for (size_type i = 0; i < size(); ++i) keys()[i]->refs.fetch_add(copies, std::memory_order_relaxed);
    }
    void give_back_key_references(std::uint32_t copies) const noexcept
    {
        // The template's own reference keeps every count above what is given back.
        if (is_sharing()) {
            names_of(_block)->refs.fetch_sub(copies, std::memory_order_relaxed);
            return;
        }
        for (size_type i = 0; i < size(); ++i) keys()[i]->refs.fetch_sub(copies, std::memory_order_relaxed);
    }
    // A template's stamp, which its copies carry until an entry is added to or taken
    // from them: two maps with the same stamp other than 0 hold the same names in the
    // same order, which a reader of a million samples' names can tell without reading
    // them. A new map, or one whose names changed, has 0.
    void stamp_keys() noexcept
    {
        if (_block) _block->keys_stamp = detail::new_keys_stamp();
    }
    std::uint32_t keys_stamp() const noexcept { return _block ? _block->keys_stamp : 0; }
    // The names of a template its copies share: each copy then holds its numbers and one
    // reference to the list of names, kept once for them all, instead of a name beside
    // every number (a million samples of one table hold one list). A copy that adds or
    // takes a name, or grows, holds names of its own again; storing a number under a
    // name it has does not.
    void share_keys()
    {
        if (empty() || is_sharing()) return;
        const size_type n = size();
        Names* names = allocate_names(n);
        // The map's references to its names pass to the list.
        std::copy_n(own_keys(_block), n, names_keys(names));
        names_index(names).refile(n, names_keys(names), [](Key key) { return key->hash; });
        Header* block = allocate_block(shared_bytes(n), n, kSharing, nullptr);
        block->size = static_cast<std::uint32_t>(n);
        block->keys_stamp = _block->keys_stamp;
        set_names(block, names);
        std::copy_n(own_values(_block), n, own_values(block));
        deallocate(std::exchange(_block, block));
    }
    bool is_sharing() const noexcept { return _block && (_block->flags & kSharing); }
    // Whether both hold the same names in the same order.
    bool same_names(const SmallOrderedMap& other) const noexcept
    {
        if (size() != other.size()) return false;
        const Key* mine = keys();
        const Key* theirs = other.keys();
        return mine == theirs || std::equal(mine, mine + size(), theirs);
    }
    // Whether the entry at `position` is named `key`: a reader that fills a copy of a
    // template writes its numbers in place while the names come in the template's order.
    bool names_at(size_type position, const SharedKey& key) const noexcept
    {
        return position < size() && key._key != nullptr && keys()[position] == key._key;
    }
    // Keeps the first `count` entries (all, where there are fewer), with names of its own.
    void keep_first(size_type count)
    {
        if (count >= size() && !is_sharing()) return;
        if (count == 0) {
            release();
            return;
        }
        if (is_sharing()) reallocate(size());
        if (count >= size()) return;
        const Key* names = own_keys(_block);
        for (size_type i = count; i < size(); ++i) detail::release_key_text(names[i]);
        _block->size = static_cast<std::uint32_t>(count);
        _block->keys_stamp = 0;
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
    void shrink_to_fit()
    {
        if (empty())
            release();
        else if (capacity() > size())
            reallocate(size());
    }
    void clear() noexcept { release(); }

    // --- iteration ----------------------------------------------------------------
    iterator begin() noexcept { return iterator(keys(), values()); }
    iterator end() noexcept { return begin() + static_cast<difference_type>(size()); }
    const_iterator begin() const noexcept { return const_iterator(keys(), values()); }
    const_iterator end() const noexcept { return begin() + static_cast<difference_type>(size()); }
    const_iterator cbegin() const noexcept { return begin(); }
    const_iterator cend() const noexcept { return end(); }

    // --- lookup -------------------------------------------------------------------
    iterator find(const QString& key) { return begin() + static_cast<difference_type>(position_of(key)); }
    const_iterator find(const QString& key) const { return begin() + static_cast<difference_type>(position_of(key)); }
    // By the shared text itself: its address is the name, and its hash is kept with it.
    const_iterator find(const SharedKey& key) const { return begin() + static_cast<difference_type>(position_of(key)); }
    bool contains(const QString& key) const { return position_of(key) != size(); }
    size_type count(const QString& key) const { return contains(key) ? 1 : 0; }
    double& at(const QString& key)
    {
        const size_type at = position_of(key);
        if (at == size()) throw std::out_of_range("Couldn't find the key.");
        return values()[at];
    }
    const double& at(const QString& key) const { return const_cast<SmallOrderedMap*>(this)->at(key); }
    double& operator[](const QString& key) { return try_emplace(key).first->second; }
    double& operator[](const SharedKey& key) { return try_emplace(key).first->second; }

    // --- storing ------------------------------------------------------------------
    std::pair<iterator, bool> insert(const value_type& entry) { return try_emplace(entry.first, entry.second); }
    template <typename InputIt>
    void insert(InputIt first, InputIt last)
    {
        for (; first != last; ++first) {
            const value_type entry = *first;
            insert(entry);
        }
    }
    template <typename... Args>
    std::pair<iterator, bool> emplace(Args&&... args)
    {
        const value_type entry(std::forward<Args>(args)...);
        return insert(entry);
    }
    template <typename... Args>
    std::pair<iterator, bool> try_emplace(const QString& key, Args&&... args)
    {
        const size_type at = position_of(key);
        if (at != size()) return {begin() + static_cast<difference_type>(at), false};
        SharedKey shared(key);
        return {append(shared, double(std::forward<Args>(args)...)), true};
    }
    template <typename... Args>
    std::pair<iterator, bool> try_emplace(const SharedKey& key, Args&&... args)
    {
        const size_type at = position_of(key);
        if (at != size()) return {begin() + static_cast<difference_type>(at), false};
        return {append(key, double(std::forward<Args>(args)...)), true};
    }
    // As try_emplace, with the reference a new entry holds already taken by the caller
    // (SharedKey::take_references): the second of the answer tells whether it was spent.
    std::pair<iterator, bool> try_emplace_paid(const SharedKey& key, double value)
    {
        const size_type at = position_of(key);
        if (at != size()) return {begin() + static_cast<difference_type>(at), false};
        return {append(key, value, false), true};
    }
    template <typename K>
    std::pair<iterator, bool> insert_or_assign(const K& key, double value)
    {
        auto [it, inserted] = try_emplace(key_of(key), value);
        if (!inserted) *it.value_address() = value;
        return {it, inserted};
    }

    // --- erasing (the remaining entries keep their order) ---------------------------
    iterator erase(const_iterator position)
    {
        const size_type at = static_cast<size_type>(position.value_address() - values());
        if (is_sharing()) reallocate(size());
        const size_type n = size();
        Key* keys = own_keys(_block);
        double* numbers = own_values(_block);
        detail::release_key_text(keys[at]);
        std::copy(keys + at + 1, keys + n, keys + at);
        std::copy(numbers + at + 1, numbers + n, numbers + at);
        _block->keys_stamp = 0;
        if (--_block->size == 0) {
            release();
            return iterator();
        }
        rebuild_index();
        return begin() + static_cast<difference_type>(at);
    }
    size_type erase(const QString& key)
    {
        const size_type at = position_of(key);
        if (at == size()) return 0;
        erase(begin() + static_cast<difference_type>(at));
        return 1;
    }

    // Same entries in the same order (a name is one shared text, so names compare by it).
    friend bool operator==(const SmallOrderedMap& a, const SmallOrderedMap& b)
    {
        if (a.size() != b.size()) return false;
        const Key* x = a.keys();
        const Key* y = b.keys();
        const double* u = a.values();
        const double* v = b.values();
        for (size_type i = 0; i < a.size(); ++i)
            if (!(u[i] == v[i]) || (x != y && x[i] != y[i])) return false;
        return true;
    }

private:
    // A map's block: the header, the address of its names, its numbers, then, holding
    // names of its own, the names and, past a few entries, an index of them (capacity of
    // each); sharing names, the address is the list's. Either way the names are one load
    // away and the numbers at one place, as a read of one value from sample after sample
    // wants them.
    struct Header {
        std::uint32_t size;
        std::uint32_t capacity;
        std::uint32_t flags;
        // A stamp of the keys in their order (0: none): blocks with the same stamp hold
        // the same keys in the same order.
        std::uint32_t keys_stamp;
    };
    // The names of maps that share them, and their index; freed with the last map.
    struct Names {
        explicit Names(std::uint32_t count) : size(count) {}
        std::atomic<std::uint32_t> refs{1};
        std::uint32_t size;
    };
    static constexpr std::uint32_t kPooled = 1;   // taken from a BlockPool rather than the heap
    static constexpr std::uint32_t kSharing = 2;  // the names are a shared list's
    static constexpr size_type kHeaderBytes = 16;
    static constexpr size_type kValuesAt = kHeaderBytes + sizeof(Key*);
    static constexpr size_type kNamesBytes = 8;
    static_assert(sizeof(Header) == kHeaderBytes && sizeof(Names) <= kNamesBytes && alignof(Names) <= 8);

    static size_type own_bytes(size_type capacity)
    {
        return kValuesAt + capacity * (sizeof(Key) + sizeof(double)) + Index::index_bytes(capacity);
    }
    static size_type shared_bytes(size_type count) { return kValuesAt + count * sizeof(double); }

    static std::byte* bytes_of(const void* at) { return static_cast<std::byte*>(const_cast<void*>(at)); }
    static Key* own_keys(const Header* block)
    {
        return std::launder(reinterpret_cast<Key*>(bytes_of(block) + kValuesAt + block->capacity * sizeof(double)));
    }
    static double* own_values(const Header* block)
    {
        return std::launder(reinterpret_cast<double*>(bytes_of(block) + kValuesAt));
    }
    static Key* keys_of(const Header* block) { return *std::launder(reinterpret_cast<Key**>(bytes_of(block) + kHeaderBytes)); }
    static void set_keys(Header* block, Key* keys) { ::new (bytes_of(block) + kHeaderBytes) Key*(keys); }
    static Names* names_of(const Header* block)
    {
        return std::launder(reinterpret_cast<Names*>(bytes_of(keys_of(block)) - kNamesBytes));
    }
    static void set_names(Header* block, Names* names) { set_keys(block, names_keys(names)); }
    static Key* names_keys(const Names* names)
    {
        return std::launder(reinterpret_cast<Key*>(bytes_of(names) + kNamesBytes));
    }

    Key* keys() const noexcept { return _block ? keys_of(_block) : nullptr; }
    double* values() const noexcept { return _block ? own_values(_block) : nullptr; }

    // --- the index ----------------------------------------------------------------
    using Index = detail::NameIndex;
    static Index names_index(const Names* names)
    {
        return {bytes_of(names) + kNamesBytes + names->size * sizeof(Key), names->size};
    }
    Index index() const
    {
        if (_block->flags & kSharing) return names_index(names_of(_block));
        return {bytes_of(_block) + kValuesAt + _block->capacity * (sizeof(Key) + sizeof(double)), _block->capacity};
    }
    void rebuild_index()
    {
        if (_block) index().refile(size(), keys(), [](Key key) { return key->hash; });
    }
    // The position of the name `same` accepts, or the size where there is none.
    template <typename Same>
    size_type search(std::size_t hash, Same&& same) const
    {
        if (empty()) return 0;
        return index().search(size(), keys(), hash, same);
    }

    // A QString converts to the shared key only when the entry is new.
    static const QString& key_of(const QString& key) { return key; }
    static const SharedKey& key_of(const SharedKey& key) { return key; }
    template <typename K, typename = std::enable_if_t<!std::is_same_v<std::decay_t<K>, SharedKey>>>
    static QString key_of(const K& key)
    {
        return QString(key);
    }

    // --- blocks -------------------------------------------------------------------
    static Header* allocate_block(size_type bytes, size_type capacity, std::uint32_t flags, detail::BlockPool* pool)
    {
        if (capacity > UINT32_MAX / 4) throw std::length_error("Too many entries.");
        void* room = pool ? pool->allocate(bytes) : ::operator new(bytes);
        Header* block = ::new (room) Header{0, static_cast<std::uint32_t>(capacity), flags | (pool ? kPooled : 0u), 0};
        if (!(flags & kSharing)) set_keys(block, own_keys(block));
        return block;
    }
    static void deallocate(Header* block) noexcept
    {
        if (block->flags & kPooled)
            detail::BlockPool::release(block);
        else
            ::operator delete(block);
    }
    static Names* allocate_names(size_type count)
    {
        if (count > UINT32_MAX / 4) throw std::length_error("Too many entries.");
        void* room = ::operator new(kNamesBytes + count * sizeof(Key) + Index::index_bytes(count));
        return ::new (room) Names(static_cast<std::uint32_t>(count));
    }
    static void release_names(Names* names) noexcept
    {
        if (names->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
        const Key* keys = names_keys(names);
        for (size_type i = 0; i < names->size; ++i) detail::release_key_text(keys[i]);
        names->~Names();
        ::operator delete(names);
    }

    void copy_from(const SmallOrderedMap& other, detail::BlockPool* pool, bool retain_keys)
    {
        if (other.empty()) return;
        const size_type n = other.size();
        if (other.is_sharing()) {
            Header* block = allocate_block(shared_bytes(n), n, kSharing, pool);
            block->size = static_cast<std::uint32_t>(n);
            block->keys_stamp = other._block->keys_stamp;
            Names* names = names_of(other._block);
            set_names(block, names);
            std::memcpy(own_values(block), own_values(other._block), n * sizeof(double));
            if (retain_keys) names->refs.fetch_add(1, std::memory_order_relaxed);
            _block = block;
            return;
        }
        Header* block = allocate_block(own_bytes(n), n, 0, pool);
        block->size = static_cast<std::uint32_t>(n);
        block->keys_stamp = other._block->keys_stamp;
        _block = block;
        if (other.capacity() == n) {
            // Blocks of one capacity lay out alike: the names, numbers and index are
            // copied as they stand (a copy of a fitted map).
            std::memcpy(bytes_of(block) + kValuesAt, bytes_of(other._block) + kValuesAt, own_bytes(n) - kValuesAt);
        } else {
            std::copy_n(own_keys(other._block), n, own_keys(block));
            std::copy_n(own_values(other._block), n, own_values(block));
            rebuild_index();
        }
        if (retain_keys)
            for (size_type i = 0; i < n; ++i) detail::retain_key_text(own_keys(block)[i]);
    }
    void release() noexcept
    {
        if (!_block) return;
        if (_block->flags & kSharing) {
            release_names(names_of(_block));
        } else {
            const Key* first = own_keys(_block);
            for (size_type i = 0; i < _block->size; ++i) detail::release_key_text(first[i]);
        }
        deallocate(std::exchange(_block, nullptr));
    }

    // Into a block of the heap holding its own names, for at least the entries there are.
    void reallocate(size_type capacity)
    {
        Header* block = allocate_block(own_bytes(capacity), capacity, 0, nullptr);
        if (_block) {
            const size_type n = size();
            std::copy_n(keys(), n, own_keys(block));
            std::copy_n(values(), n, own_values(block));
            block->size = static_cast<std::uint32_t>(n);
            block->keys_stamp = _block->keys_stamp;
            if (_block->flags & kSharing) {
                for (size_type i = 0; i < n; ++i) detail::retain_key_text(own_keys(block)[i]);
                release_names(names_of(_block));
            }
            deallocate(_block);
        }
        _block = block;
        rebuild_index();
    }

    iterator append(const SharedKey& key, double value, bool retain = true)
    {
        const size_type n = size();
        if (is_sharing() || n == capacity()) reallocate(n < 2 ? 2 : n + n / 2 + 1);
        if (retain) detail::retain_key_text(key._key);
        own_keys(_block)[n] = key._key;
        own_values(_block)[n] = value;
        ++_block->size;
        _block->keys_stamp = 0;
        if (Index::indexed(_block->capacity)) index().file(n, key._key->hash);
        return begin() + static_cast<difference_type>(n);
    }

    size_type position_of(const QString& key) const
    {
        if (empty()) return 0;
        return search(std::hash<QString>{}(key), [&](const Key k) { return k->text == key; });
    }
    size_type position_of(const SharedKey& key) const
    {
        if (empty() || key._key == nullptr) return size();
        return search(key._key->hash, [&](const Key k) { return k == key._key; });
    }

    Header* _block = nullptr;
};

// Copies of one map of measured values made by the thousand (a table's samples, a
// project's samples written alike): its names' references are taken a few thousand
// copies at a time rather than one shared count bumped a copy, and what went unused is
// given back when the template is replaced or goes. A copy of the holder starts with
// none taken.
class PrepaidChemistryCopies {
public:
    PrepaidChemistryCopies() = default;
    PrepaidChemistryCopies(const PrepaidChemistryCopies& other) : _template(other._template) {}
    PrepaidChemistryCopies(PrepaidChemistryCopies&& other) noexcept
        : _template(std::move(other._template)), _credit(std::exchange(other._credit, 0))
    {
    }
    PrepaidChemistryCopies& operator=(PrepaidChemistryCopies&& other) noexcept
    {
        if (this != &other) {
            _template.give_back_key_references(std::exchange(_credit, 0));
            _template = std::move(other._template);
            _credit = std::exchange(other._credit, 0);
        }
        return *this;
    }
    PrepaidChemistryCopies& operator=(const PrepaidChemistryCopies&) = delete;
    ~PrepaidChemistryCopies() { _template.give_back_key_references(_credit); }

    const SmallOrderedMap<QString, double>& map() const { return _template; }
    // `names` as the template from now on: its names shared by its copies, and stamped.
    void adopt(SmallOrderedMap<QString, double> names)
    {
        _template.give_back_key_references(std::exchange(_credit, 0));
        _template = std::move(names);
        _template.share_keys();
        _template.stamp_keys();
    }
    // A copy of the template, its block taken from `pool` (none: the heap).
    SmallOrderedMap<QString, double> copy(detail::BlockPool* pool = nullptr)
    {
        if (_credit == 0) {
            _template.take_key_references(kCopiesAhead);
            _credit = kCopiesAhead;
        }
        --_credit;
        return SmallOrderedMap<QString, double>(_template, pool, SmallOrderedMap<QString, double>::Prepaid{});
    }

private:
    static constexpr std::uint32_t kCopiesAhead = 4096;
    SmallOrderedMap<QString, double> _template;
    std::uint32_t _credit = 0;
};

}  // namespace varonite


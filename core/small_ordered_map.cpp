#include "core/small_ordered_map.h"

#include "platform/memory_allocator.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>
#include <new>
#include <mutex>
#include <unordered_map>

namespace varonite::detail {

namespace {

// Every shared name, by its text. A name lives while some map or SharedKey holds it:
// a reference count reaching zero and a lookup bringing a name back both happen under
// the lock, so a name is never freed while a lookup hands it out.
struct KeyTable {
    std::mutex lock;
    std::unordered_map<QString, std::unique_ptr<SharedKeyText>> texts;
};

KeyTable& key_table()
{
    // Never destroyed: samples held by static objects may give back their names
    // during the program's exit.
    static KeyTable* table = new KeyTable;
    return *table;
}

}  // namespace

std::uint32_t new_keys_stamp() noexcept
{
    static std::atomic<std::uint32_t> last{0};
    std::uint32_t stamp = last.fetch_add(1, std::memory_order_relaxed) + 1;
    while (stamp == 0) stamp = last.fetch_add(1, std::memory_order_relaxed) + 1;
    return stamp;
}

SharedKeyText* acquire_key_text(const QString& text)
{
    KeyTable& table = key_table();
    const std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.texts.find(text);
    if (it == table.texts.end()) {
        auto key = std::make_unique<SharedKeyText>();
        key->text = text;
        key->hash = std::hash<QString>{}(text);
        it = table.texts.emplace(text, std::move(key)).first;
    }
    it->second->refs.fetch_add(1, std::memory_order_relaxed);
    return it->second.get();
}

void release_key_text(SharedKeyText* key) noexcept
{
    // Above one reference, a plain decrement: no other holder can see zero.
    std::uint32_t refs = key->refs.load(std::memory_order_relaxed);
    while (refs > 1)
        if (key->refs.compare_exchange_weak(refs, refs - 1, std::memory_order_acq_rel, std::memory_order_relaxed)) return;
    KeyTable& table = key_table();
    const std::lock_guard<std::mutex> guard(table.lock);
    if (key->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    // Found first: the key text must not be erased while it is the argument.
    const auto it = table.texts.find(key->text);
    if (it != table.texts.end() && it->second.get() == key) table.texts.erase(it);
}

struct BlockPool::Chunk {
    std::atomic<std::size_t> refs{1};  // the pool's own, while it hands out from here
    std::size_t size = 0;
    std::size_t used = 0;
};

namespace {

std::size_t round_up(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

// Each block is preceded by the address of its chunk, in a prefix that keeps the
// block at the alignment of operator new.
constexpr std::size_t kAlign = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
constexpr std::size_t kPrefix = (sizeof(void*) + kAlign - 1) / kAlign * kAlign;
constexpr std::size_t kSmallestChunk = std::size_t(64) << 10;

}  // namespace

BlockPool::BlockPool(std::size_t expected_bytes, std::size_t largest_chunk)
    : _chunk_bytes(std::clamp(round_up(expected_bytes, kSmallestChunk), kSmallestChunk,
                              std::max(kSmallestChunk, round_up(largest_chunk, kSmallestChunk))))
{
}

BlockPool::~BlockPool()
{
    if (_chunk) unref(_chunk);
}

void* BlockPool::allocate(std::size_t bytes)
{
    const std::size_t need = kPrefix + round_up(std::max<std::size_t>(bytes, 1), kAlign);
    const std::size_t header = round_up(sizeof(Chunk), kAlign);
    if (!_chunk || _chunk->size - _chunk->used < need) {
        const std::size_t size = std::max(_chunk_bytes, need);
        void* memory = allocate_pool_block(header + size);
        auto* chunk = new (memory) Chunk;
        chunk->size = size;
        // The pool's reference moves to the new chunk; the old one lives on in its blocks.
        if (Chunk* previous = std::exchange(_chunk, chunk)) unref(previous);
    }
    std::byte* at = reinterpret_cast<std::byte*>(_chunk) + header + _chunk->used;
    _chunk->used += need;
    *reinterpret_cast<Chunk**>(at) = _chunk;
    _chunk->refs.fetch_add(1, std::memory_order_relaxed);
    return at + kPrefix;
}

void BlockPool::release(void* block) noexcept
{
    unref(*reinterpret_cast<Chunk**>(static_cast<std::byte*>(block) - kPrefix));
}

void BlockPool::unref(Chunk* chunk) noexcept
{
    if (chunk->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    const std::size_t bytes = round_up(sizeof(Chunk), kAlign) + chunk->size;
    chunk->~Chunk();
    release_pool_block(chunk, bytes);
}

}  // namespace varonite::detail

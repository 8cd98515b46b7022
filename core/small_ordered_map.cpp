#include "core/small_ordered_map.h"

#include <memory>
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

}  // namespace varonite::detail

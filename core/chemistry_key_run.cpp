/*
 * Spots chemistry keys already met by comparing addresses instead of characters, so the key texts
 * must outlive the object that remembers them. KeyTextSet is a hash table with linear probing, in
 * which null characters mark a free slot.
 */
#include "core/chemistry_key_run.h"

#include <algorithm>
#include <cstdint>

namespace varonite {

bool ChemistryKeyRun::repeats(const Sample& sample)
{
    const auto& chemistry = sample.chemistry;
    if (chemistry.size() == _keys.size() &&
        std::equal(chemistry.begin(), chemistry.end(), _keys.begin(),
                   [](const auto& entry, const QString* key) { return &entry.first == key; }))
        return true;
    _keys.clear();
    for (const auto& entry : chemistry) _keys.push_back(&entry.first);
    return false;
}

namespace {
constexpr std::size_t kMostSlots = 8192;
}

bool KeyTextSet::insert(const QString& text)
{
    const Entry entry{text.constData(), text.size()};
    // Growing at half full keeps free slots in the table, and a free slot is what ends the probing
    // loops.
    if (_used * 2 >= _slots.size()) {
        // With 8192 slots the set stops at 4096 entries; an unknown text is then reported as new
        // on every call.
        if (_slots.size() >= kMostSlots) return !contains(entry);
        grow();
    }
    return place(entry);
}

std::size_t KeyTextSet::slot_of(const Entry& entry) const
{
    const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(entry.characters));
    // The mask acts as a modulo only because sizes are powers of two, from 64 up.
    return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> 32) & (_slots.size() - 1);
}

bool KeyTextSet::contains(const Entry& entry) const
{
    for (std::size_t at = slot_of(entry); _slots[at].characters; at = (at + 1) & (_slots.size() - 1))
        if (_slots[at] == entry) return true;
    return false;
}

bool KeyTextSet::place(const Entry& entry)
{
    std::size_t at = slot_of(entry);
    for (; _slots[at].characters; at = (at + 1) & (_slots.size() - 1))
        if (_slots[at] == entry) return false;
    _slots[at] = entry;
    ++_used;
    return true;
}

void KeyTextSet::grow()
{
    std::vector<Entry> old = std::move(_slots);
    _slots.assign(old.empty() ? 64 : old.size() * 2, Entry{});
    _used = 0;
    for (const Entry& entry : old)
        if (entry.characters) place(entry);
}

}  // namespace varonite

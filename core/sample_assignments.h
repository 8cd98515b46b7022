#pragma once
// A manual legend's category per sample id, in the order the ids were first stored.
//
// Beside the entries the map keeps a stamp that names what they hold: every change
// takes a fresh stamp from one process-wide sequence, a copy keeps its source's (it
// holds the same entries), a map emptied by a move or a clear takes the stamp of the
// empty map. Two maps with one stamp therefore hold the same entries, and what was
// worked out from a map (the categories its samples fall into and their counts) holds
// as long as the map's stamp has not moved, without the entries being read again.
// Entries are read through const iterators only, so that no change passes unseen.

#include "core/ordered_map.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace varonite {

class SampleAssignments {
public:
    using Map = OrderedMap<QString, QString>;
    using const_iterator = Map::const_iterator;
    using iterator = const_iterator;
    using value_type = Map::value_type;
    using size_type = Map::size_type;

    // The stamp of every empty map.
    static constexpr std::uint64_t EMPTY_STAMP = 0;

    SampleAssignments() = default;
    SampleAssignments(Map entries) : _entries(std::move(entries)) { _restamp(); }
    SampleAssignments(const SampleAssignments&) = default;
    SampleAssignments(SampleAssignments&& other) noexcept
        : _entries(std::move(other._entries)), _stamp(std::exchange(other._stamp, EMPTY_STAMP))
    {
        other._entries.clear();
    }
    SampleAssignments& operator=(const SampleAssignments&) = default;
    SampleAssignments& operator=(SampleAssignments&& other) noexcept
    {
        if (this != &other) {
            _entries = std::move(other._entries);
            _stamp = std::exchange(other._stamp, EMPTY_STAMP);
            other._entries.clear();
        }
        return *this;
    }
    SampleAssignments& operator=(Map entries)
    {
        _entries = std::move(entries);
        _restamp();
        return *this;
    }

    // --- reading -----------------------------------------------------------------------
    const Map& entries() const { return _entries; }
    operator const Map&() const { return _entries; }
    std::uint64_t stamp() const { return _stamp; }
    const_iterator begin() const { return _entries.begin(); }
    const_iterator end() const { return _entries.end(); }
    const_iterator find(const QString& sample_id) const { return _entries.find(sample_id); }
    bool contains(const QString& sample_id) const { return _entries.find(sample_id) != _entries.end(); }
    const QString& at(const QString& sample_id) const { return _entries.at(sample_id); }
    size_type size() const { return _entries.size(); }
    bool empty() const { return _entries.empty(); }

    // --- changing (each takes a fresh stamp) -----------------------------------------------
    QString& operator[](const QString& sample_id)
    {
        _restamp();
        return _entries[sample_id];
    }
    void insert_or_assign(const QString& sample_id, QString category)
    {
        _restamp();
        _entries.insert_or_assign(sample_id, std::move(category));
    }
    size_type erase(const QString& sample_id)
    {
        const size_type erased = _entries.erase(sample_id);
        if (erased) _restamp();
        return erased;
    }
    void clear()
    {
        _entries.clear();
        _stamp = EMPTY_STAMP;
    }
    void reserve(size_type count) { _entries.reserve(count); }
    // Calls edit(sample_id, category) on every entry, in order, the category open to change.
    template <typename Edit>
    void edit_each(Edit&& edit)
    {
        _restamp();
        for (auto it = _entries.begin(); it != _entries.end(); ++it) edit(it->first, it.value());
    }

private:
    void _restamp();

    Map _entries;
    std::uint64_t _stamp = EMPTY_STAMP;
};

// The entries as a file writes them: each sample id in UTF-8, in the order of the ids'
// code points, beside its category. UTF-8 orders its bytes as the code points they
// spell, so the ids are sorted as bytes, without a code point reader per compare.
std::vector<std::pair<std::string, const QString*>> entries_in_id_order(const SampleAssignments& assignments);

}  // namespace varonite

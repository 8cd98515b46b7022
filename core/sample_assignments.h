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
//
// Where each sample of a list finds its entry is worked out once per list and kept
// beside the entries under their stamp (places_of): a reopened project's entries stand
// in the order of their ids and its samples in the order they were imported, so every
// pass over the samples would otherwise look each id up in a map of as many entries.

#include "core/ordered_map.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace varonite {

struct Sample;

// Each sample's entry in a SampleAssignments, for one list of samples.
struct SampleEntryPlaces {
    static constexpr std::uint32_t NO_ENTRY = std::numeric_limits<std::uint32_t>::max();
    // Per sample: its entry's place in the map's order, or NO_ENTRY (also for a null sample).
    std::vector<std::uint32_t> places;
    // Per sample: which of `texts` its entry holds, or NO_ENTRY.
    std::vector<std::uint32_t> text_of;
    // The texts the entries hold, each once (in the entries' order).
    std::vector<QString> texts;
    // The samples' ids the places were found for. Held, so that no id's text is freed
    // (and its room given to another id) while the places are kept: an id that shares
    // its text with the one held here is the same id.
    std::vector<QString> ids;
    // The list held a null sample: such places are worked out afresh each time.
    bool has_null = false;
};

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
    SampleAssignments(Map entries) : _entries(std::make_shared<Map>(std::move(entries))) { _restamp(); }
    // A copy holds the same entries under the same stamp, and shares their places.
    SampleAssignments(const SampleAssignments& other);
    SampleAssignments(SampleAssignments&& other) noexcept
        : _entries(std::exchange(other._entries, no_entries())), _stamp(std::exchange(other._stamp, EMPTY_STAMP)),
          _places(std::move(other._places))
    {
    }
    SampleAssignments& operator=(const SampleAssignments& other);
    SampleAssignments& operator=(SampleAssignments&& other) noexcept
    {
        if (this != &other) {
            _entries = std::exchange(other._entries, no_entries());
            _stamp = std::exchange(other._stamp, EMPTY_STAMP);
            _places = std::move(other._places);
        }
        return *this;
    }
    SampleAssignments& operator=(Map entries)
    {
        _entries = std::make_shared<Map>(std::move(entries));
        _restamp();
        return *this;
    }

    // --- reading -----------------------------------------------------------------------
    const Map& entries() const { return *_entries; }
    operator const Map&() const { return *_entries; }
    std::uint64_t stamp() const { return _stamp; }
    const_iterator begin() const { return _entries->begin(); }
    const_iterator end() const { return _entries->end(); }
    const_iterator find(const QString& sample_id) const { return _entries->find(sample_id); }
    bool contains(const QString& sample_id) const { return _entries->find(sample_id) != _entries->end(); }
    const QString& at(const QString& sample_id) const { return _entries->at(sample_id); }
    size_type size() const { return _entries->size(); }
    bool empty() const { return _entries->empty(); }
    // Where each of `samples` finds its entry, kept for the list (a few lists at a time)
    // until the entries change: a list asked for again is only compared, id by id, with
    // the one the places were found for. Safe to call from several threads at once.
    std::shared_ptr<const SampleEntryPlaces> places_of(std::span<const std::shared_ptr<Sample>> samples) const;

    // --- changing (each takes a fresh stamp) -----------------------------------------------
    QString& operator[](const QString& sample_id)
    {
        _restamp();
        return own_entries()[sample_id];
    }
    void insert_or_assign(const QString& sample_id, QString category)
    {
        _restamp();
        own_entries().insert_or_assign(sample_id, std::move(category));
    }
    size_type erase(const QString& sample_id)
    {
        if (!contains(sample_id)) return 0;
        const size_type erased = own_entries().erase(sample_id);
        if (erased) _restamp();
        return erased;
    }
    void clear()
    {
        _entries = no_entries();
        _stamp = EMPTY_STAMP;
        _places.reset();
    }
    void reserve(size_type count)
    {
        if (count > _entries->size()) own_entries().reserve(count);
    }
    // Calls edit(sample_id, category) on every entry, in order, the category open to change.
    template <typename Edit>
    void edit_each(Edit&& edit)
    {
        _restamp();
        Map& own = own_entries();
        for (auto it = own.begin(); it != own.end(); ++it) edit(it->first, it.value());
    }

private:
    struct PlacesKept;

    void _restamp();
    // The one empty map every map without entries points at; never changed.
    static const std::shared_ptr<Map>& no_entries();
    // The entries, made this map's own first where another map shares them.
    Map& own_entries();

    // Shared by copies until one of them changes (a copy of a legend of a million entries
    // costs nothing until it is edited).
    std::shared_ptr<Map> _entries = no_entries();
    std::uint64_t _stamp = EMPTY_STAMP;
    // The places worked out under this stamp; a copy shares them, as it shares the
    // stamp (the same entries in the same order).
    mutable std::shared_ptr<PlacesKept> _places;
};

namespace detail {
// Gives every id the same tag in the index that finds many samples' entries at once, so
// that each lookup compares every entry of its run (for tests; false restores).
void set_entry_index_tags_alike_for_tests(bool alike);
}  // namespace detail

// The entries as a file writes them: each sample id in UTF-8, in the order of the ids'
// code points, beside its category. UTF-8 orders its bytes as the code points they
// spell, so the ids are sorted as bytes, without a code point reader per compare.
std::vector<std::pair<std::string, const QString*>> entries_in_id_order(const SampleAssignments& assignments);

}  // namespace varonite

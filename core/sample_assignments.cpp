#include "core/sample_assignments.h"

#include "core/sample.h"
#include "platform/thread_parts.h"

#include <QHash>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <mutex>
#include <optional>
#include <random>

namespace varonite {

namespace {

std::atomic<std::uint64_t> g_last_stamp{SampleAssignments::EMPTY_STAMP};

// Guards every map's kept places (the pointer and the lists), which const readers on
// several threads may look at, fill and copy at once. Held only to look and to store:
// places are worked out and compared without it.
std::mutex g_places_mutex;

constexpr std::size_t kPlacesKept = 4;

// The places found last, whatever map they were found in: a map whose ids stand where
// another's do (a copy of a legend read from the same file) starts from those.
std::vector<std::weak_ptr<const SampleEntryPlaces>> g_recent_places;
constexpr std::size_t kSamplesPerStretch = 32768;

bool same_id(const QString& held, const QString& id)
{
    return (held.constData() == id.constData() && held.size() == id.size()) || held == id;
}

// Whether `places` were found for these very ids, in this order.
bool found_for(const SampleEntryPlaces& places, std::span<const SamplePtr> samples)
{
    if (places.has_null || places.ids.size() != samples.size()) return false;
    return !any_stretch(samples.size(), kSamplesPerStretch, [&](std::size_t begin, std::size_t end) {
        for (std::size_t k = begin; k < end; ++k)
            if (!samples[k] || !same_id(places.ids[k], samples[k]->sample_id)) return true;
        return false;
    });
}

}  // namespace

namespace {

// Each entry's text by its number among the texts, in the entries' order.
struct EntryTexts {
    std::vector<std::uint32_t> of_entry;
    std::vector<QString> texts;
};

// Every id's tag the same (tests): each lookup then looks through its whole run.
std::atomic<bool> g_tags_alike{false};

// The entries' places by their ids, for finding the entries of many samples at once.
// The map's own lookup waits on each sample in turn: its table's slot, the entry, then
// the entry's id, each a fetch from far memory among a million entries. Here every
// sample's slot, entry and id are asked for a few samples ahead of the one compared,
// so that those fetches overlap. Built per call, and only where most of a large map's
// entries are looked for.
class EntryIndex {
public:
    using Entries = SampleAssignments::Map::values_container_type;

    // None where the ids' hashes crowd together (a file made to collide them): the
    // map's own lookup is used then.
    static std::optional<EntryIndex> build(const Entries& entries)
    {
        EntryIndex index(entries);
        const std::size_t count = entries.size();
        std::vector<std::uint64_t> hashes(count);
        run_in_stretches(count, stretches_for(count, kSamplesPerStretch), [&](std::size_t, std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) hashes[i] = index.hash(entries[i].first);
        });
        index._slots.assign(std::bit_ceil(std::max<std::size_t>(count * 2, 16)), 0);
        index._mask = index._slots.size() - 1;
        const std::size_t most_steps = count * 8 + 1024;
        std::size_t steps = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (i + kAhead < count) __builtin_prefetch(&index._slots[hashes[i + kAhead] & index._mask], 1);
            const std::uint64_t hash = hashes[i];
            std::size_t slot = hash & index._mask;
            while (index._slots[slot] != 0) {
                slot = (slot + 1) & index._mask;
                if (++steps > most_steps) return std::nullopt;
            }
            index._slots[slot] = tag(hash) | (static_cast<std::uint64_t>(i) + 1);
        }
        return index;
    }

    // Each of samples[begin, end) found: its id held, its entry's place and text's
    // number set (where it has an entry). Whether any was null.
    bool find(std::span<const SamplePtr> samples, std::size_t begin, std::size_t end, SampleEntryPlaces& found,
              const std::vector<std::uint32_t>& text_of_entry) const
    {
        struct InFlight {
            std::uint64_t hash = 0;
            std::uint64_t candidate = kNone;
            std::uint32_t place = SampleEntryPlaces::NO_ENTRY;
        };
        InFlight flight[kRing];
        bool has_null = false;
        // Five stages, kAhead samples apart: the sample's hash, its slot asked for; the
        // slot read, its entry asked for; the entry's id asked for; the ids compared,
        // the entry's text number asked for; that number kept.
        const auto sample_at = [&](std::size_t k, std::size_t stage) -> const Sample* {
            if (k < begin + stage * kAhead) return nullptr;
            const std::size_t at = k - stage * kAhead;
            return at < end ? samples[at].get() : nullptr;
        };
        for (std::size_t k = begin; k < end + 4 * kAhead; ++k) {
            if (k < end) {
                if (const Sample* sample = samples[k].get()) {
                    InFlight& f = flight[k % kRing];
                    found.ids[k] = sample->sample_id;
                    f.hash = hash(sample->sample_id);
                    __builtin_prefetch(&_slots[f.hash & _mask]);
                } else {
                    has_null = true;
                }
            }
            if (sample_at(k, 1)) {
                InFlight& f = flight[(k - kAhead) % kRing];
                f.candidate = first_with_tag(f.hash);
                if (f.candidate != kNone) __builtin_prefetch(&_entries[static_cast<std::size_t>(f.candidate)].first);
            }
            if (sample_at(k, 2)) {
                const InFlight& f = flight[(k - 2 * kAhead) % kRing];
                if (f.candidate != kNone) __builtin_prefetch(_entries[static_cast<std::size_t>(f.candidate)].first.constData());
            }
            if (const Sample* sample = sample_at(k, 3)) {
                InFlight& f = flight[(k - 3 * kAhead) % kRing];
                // No slot of the run holds the tag: no entry has the id. Else the first that
                // does is mostly the one; where it is not, the run is looked through.
                if (f.candidate == kNone)
                    f.place = SampleEntryPlaces::NO_ENTRY;
                else if (_entries[static_cast<std::size_t>(f.candidate)].first == sample->sample_id)
                    f.place = static_cast<std::uint32_t>(f.candidate);
                else
                    f.place = place_by_probing(f.hash, sample->sample_id);
                if (f.place != SampleEntryPlaces::NO_ENTRY) __builtin_prefetch(&text_of_entry[f.place]);
            }
            if (sample_at(k, 4)) {
                const std::size_t at = k - 4 * kAhead;
                const InFlight& f = flight[at % kRing];
                found.places[at] = f.place;
                if (f.place != SampleEntryPlaces::NO_ENTRY) found.text_of[at] = text_of_entry[f.place];
            }
        }
        return has_null;
    }

private:
    static constexpr std::uint64_t kTagMask = ~std::uint64_t(0) << 32;
    static constexpr std::uint64_t kNone = ~std::uint64_t(0);
    static constexpr std::size_t kAhead = 16;
    static constexpr std::size_t kRing = 128;
    static_assert(kRing > 4 * kAhead);

    explicit EntryIndex(const Entries& entries) : _entries(entries)
    {
        // A seed of this process's own, so that no file can know which ids collide.
        static const std::uint64_t seed = [] {
            std::random_device device;
            return (static_cast<std::uint64_t>(device()) << 32) ^ device() ^ 0x9E3779B97F4A7C15ull;
        }();
        _seed = seed;
    }

    static std::uint64_t tag(std::uint64_t hash)
    {
        return g_tags_alike.load(std::memory_order_relaxed) ? 0 : hash & kTagMask;
    }

    static std::uint64_t fold(std::uint64_t a, std::uint64_t b)
    {
        const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
        return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
    }

    std::uint64_t hash(const QString& id) const
    {
        const auto* bytes = reinterpret_cast<const unsigned char*>(id.constData());
        std::size_t left = static_cast<std::size_t>(id.size()) * sizeof(QChar);
        std::uint64_t h = fold(_seed ^ left, 0xA0761D6478BD642Full);
        for (; left >= 8; left -= 8, bytes += 8) {
            std::uint64_t word;
            std::memcpy(&word, bytes, 8);
            h = fold(h ^ word, 0xE7037ED1A0B428DBull);
        }
        if (left > 0) {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes, left);
            h = fold(h ^ word, 0xE7037ED1A0B428DBull);
        }
        return fold(h, 0x8EBC6AF09C88C6E3ull);
    }

    // The entry of the first slot from the hash's own that holds its tag, or kNone.
    std::uint64_t first_with_tag(std::uint64_t hash) const
    {
        for (std::size_t slot = hash & _mask;; slot = (slot + 1) & _mask) {
            const std::uint64_t held = _slots[slot];
            if (held == 0) return kNone;
            if ((held & kTagMask) == tag(hash)) return (held & ~kTagMask) - 1;
        }
    }

    // Every slot of the hash's run looked at, each entry with its tag compared.
    std::uint32_t place_by_probing(std::uint64_t hash, const QString& id) const
    {
        for (std::size_t slot = hash & _mask;; slot = (slot + 1) & _mask) {
            const std::uint64_t held = _slots[slot];
            if (held == 0) return SampleEntryPlaces::NO_ENTRY;
            if ((held & kTagMask) != tag(hash)) continue;
            const std::size_t at = static_cast<std::size_t>((held & ~kTagMask) - 1);
            if (_entries[at].first == id) return static_cast<std::uint32_t>(at);
        }
    }

    const Entries& _entries;
    std::uint64_t _seed = 0;
    std::vector<std::uint64_t> _slots;
    std::size_t _mask = 0;
};

// From how many lookups the index pays for its building.
constexpr std::size_t kIndexedFrom = 16384;

}  // namespace

void detail::set_entry_index_tags_alike_for_tests(bool alike) { g_tags_alike.store(alike); }

struct SampleAssignments::PlacesKept {
    std::uint64_t stamp = EMPTY_STAMP;
    std::shared_ptr<const EntryTexts> entry_texts;
    // The most recently asked first.
    std::vector<std::shared_ptr<const SampleEntryPlaces>> lists;
};

namespace {

// Read in the entries' order, once per stamp: a list's samples then take their entry's
// number without reading its text.
std::shared_ptr<const EntryTexts> entry_texts_of(const SampleAssignments::Map& entries)
{
    auto made = std::make_shared<EntryTexts>();
    made->of_entry.reserve(entries.size());
    QHash<QString, std::uint32_t> index;
    const QString* last_text = nullptr;
    std::uint32_t last = 0;
    for (const auto& [sample_id, text] : entries) {
        if (!last_text || text != *last_text) {
            auto at = index.find(text);
            if (at == index.end()) {
                at = index.insert(text, static_cast<std::uint32_t>(made->texts.size()));
                made->texts.push_back(text);
            }
            last = at.value();
            last_text = &text;
        }
        made->of_entry.push_back(last);
    }
    return made;
}

}  // namespace

SampleAssignments::SampleAssignments(const SampleAssignments& other) : _entries(other._entries), _stamp(other._stamp)
{
    const std::lock_guard<std::mutex> lock(g_places_mutex);
    _places = other._places;
}

SampleAssignments& SampleAssignments::operator=(const SampleAssignments& other)
{
    if (this == &other) return *this;
    _entries = other._entries;
    _stamp = other._stamp;
    std::shared_ptr<PlacesKept> places;
    {
        const std::lock_guard<std::mutex> lock(g_places_mutex);
        places = other._places;
    }
    _places = std::move(places);
    return *this;
}

const std::shared_ptr<SampleAssignments::Map>& SampleAssignments::no_entries()
{
    // Never destroyed: maps in static storage may point at it to the end.
    static const std::shared_ptr<Map>* const empty = new std::shared_ptr<Map>(std::make_shared<Map>());
    return *empty;
}

SampleAssignments::Map& SampleAssignments::own_entries()
{
    // The empty map is always shared (its own holder keeps it), so it is never changed.
    if (_entries.use_count() > 1) _entries = std::make_shared<Map>(*_entries);
    return *_entries;
}

void SampleAssignments::_restamp()
{
    _stamp = g_last_stamp.fetch_add(1, std::memory_order_relaxed) + 1;
    _places.reset();
}

std::shared_ptr<const SampleEntryPlaces> SampleAssignments::places_of(std::span<const SamplePtr> samples) const
{
    std::vector<std::shared_ptr<const SampleEntryPlaces>> kept;
    {
        const std::lock_guard<std::mutex> lock(g_places_mutex);
        if (_places && _places->stamp == _stamp) kept = _places->lists;
    }
    for (const auto& places : kept) {
        if (!found_for(*places, samples)) continue;
        const std::lock_guard<std::mutex> lock(g_places_mutex);
        if (_places && _places->stamp == _stamp) {
            auto& lists = _places->lists;
            const auto at = std::find(lists.begin(), lists.end(), places);
            if (at != lists.end()) std::rotate(lists.begin(), at, std::next(at));
        }
        return places;
    }

    const std::size_t count = samples.size();
    auto found = std::make_shared<SampleEntryPlaces>();
    found->places.assign(count, SampleEntryPlaces::NO_ENTRY);
    found->text_of.assign(count, SampleEntryPlaces::NO_ENTRY);
    if (_entries->empty()) return found;
    std::shared_ptr<const EntryTexts> texts;
    {
        const std::lock_guard<std::mutex> lock(g_places_mutex);
        if (_places && _places->stamp == _stamp) texts = _places->entry_texts;
    }
    if (!texts) texts = entry_texts_of(*_entries);
    found->texts = texts->texts;
    found->ids.resize(count);
    const auto& entries = _entries->values_container();
    // Entries made from these samples, or read back from a file written from them, hold
    // the ids in the samples' order: each sample's entry is then the one after the last
    // sample's, its id compared once, with no lookup.
    std::size_t in_order = 0;
    while (in_order < count && in_order < entries.size() && samples[in_order] &&
           entries[in_order].first == samples[in_order]->sample_id) {
        found->places[in_order] = static_cast<std::uint32_t>(in_order);
        ++in_order;
    }
    // Places found for these very ids in another map, to be tried first: each is taken
    // only where this map's entry there is the sample's (ids are distinct in a map).
    std::shared_ptr<const SampleEntryPlaces> guess;
    {
        std::vector<std::shared_ptr<const SampleEntryPlaces>> recent;
        {
            const std::lock_guard<std::mutex> lock(g_places_mutex);
            for (const auto& weak : g_recent_places)
                if (auto places = weak.lock()) recent.push_back(std::move(places));
        }
        for (auto& places : recent)
            if (found_for(*places, samples)) {
                guess = std::move(places);
                break;
            }
    }
    // Without places to start from, most of a large map's entries are found through an
    // index of their own (each sample's fetches overlapping the others').
    const std::size_t looked_up = count - in_order;
    const std::optional<EntryIndex> index = !guess && looked_up >= kIndexedFrom && looked_up >= entries.size() / 4
                                                ? EntryIndex::build(entries)
                                                : std::nullopt;
    // The others looked up side by side.
    std::atomic<bool> has_null{false};
    run_in_stretches(count, stretches_for(count, kSamplesPerStretch), [&](std::size_t, std::size_t begin, std::size_t end) {
        // Past the samples in the entries' order, the index finds the rest.
        const std::size_t looked_from = index ? std::clamp(in_order, begin, end) : end;
        if (index && index->find(samples, looked_from, end, *found, texts->of_entry))
            has_null.store(true, std::memory_order_relaxed);
        for (std::size_t k = begin; k < looked_from; ++k) {
            const SamplePtr& sample = samples[k];
            if (!sample) {
                has_null.store(true, std::memory_order_relaxed);
                continue;
            }
            found->ids[k] = sample->sample_id;
            std::uint32_t& place = found->places[k];
            if (k >= in_order) {
                const std::uint32_t guessed = guess ? guess->places[k] : SampleEntryPlaces::NO_ENTRY;
                if (guessed < entries.size() && entries[guessed].first == sample->sample_id) {
                    place = guessed;
                } else {
                    const auto it = _entries->find(sample->sample_id);
                    if (it == _entries->end()) continue;
                    place = static_cast<std::uint32_t>(it - _entries->begin());
                }
            }
            found->text_of[k] = texts->of_entry[place];
        }
    });
    found->has_null = has_null.load();
    if (found->has_null) {
        found->ids.clear();
        return found;
    }
    const std::lock_guard<std::mutex> lock(g_places_mutex);
    if (!_places || _places->stamp != _stamp) {
        _places = std::make_shared<PlacesKept>();
        _places->stamp = _stamp;
    }
    if (!_places->entry_texts) _places->entry_texts = texts;
    auto& lists = _places->lists;
    if (lists.size() >= kPlacesKept) lists.pop_back();
    lists.insert(lists.begin(), found);
    std::erase_if(g_recent_places, [](const auto& weak) { return weak.expired(); });
    if (g_recent_places.size() >= kPlacesKept) g_recent_places.erase(g_recent_places.begin());
    g_recent_places.push_back(found);
    return found;
}

std::vector<std::pair<std::string, const QString*>> entries_in_id_order(const SampleAssignments& assignments)
{
    std::vector<std::pair<std::string, const QString*>> entries;
    entries.reserve(assignments.size());
    for (const auto& [sample_id, category] : assignments) entries.emplace_back(sample_id.toStdString(), &category);
    // Stable: ids that differ only in unpaired surrogates spell the same UTF-8.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return entries;
}

}  // namespace varonite

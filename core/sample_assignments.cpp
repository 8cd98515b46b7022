#include "core/sample_assignments.h"

#include "core/sample.h"
#include "platform/thread_parts.h"

#include <QHash>

#include <algorithm>
#include <atomic>
#include <mutex>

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

}  // namespace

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
    // The others looked up side by side.
    std::atomic<bool> has_null{false};
    run_in_stretches(count, stretches_for(count, kSamplesPerStretch), [&](std::size_t, std::size_t begin, std::size_t end) {
        for (std::size_t k = begin; k < end; ++k) {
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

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

struct SampleAssignments::PlacesKept {
    std::uint64_t stamp = EMPTY_STAMP;
    // The most recently asked first.
    std::vector<std::shared_ptr<const SampleEntryPlaces>> lists;
};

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
    if (_entries.empty()) return found;
    found->ids.resize(count);
    const auto& entries = _entries.values_container();
    // Entries made from these samples, or read back from a file written from them, hold
    // the ids in the samples' order: each sample's entry is then the one after the last
    // sample's, its id compared once, with no lookup.
    std::size_t in_order = 0;
    while (in_order < count && in_order < entries.size() && samples[in_order] &&
           entries[in_order].first == samples[in_order]->sample_id) {
        found->places[in_order] = static_cast<std::uint32_t>(in_order);
        ++in_order;
    }
    // The others side by side; each stretch names the texts it meets in its own order.
    struct Stretch {
        std::size_t begin = 0, end = 0;
        QHash<QString, std::uint32_t> index;
        std::vector<QString> texts;
        bool has_null = false;
    };
    const std::size_t stretch_count = stretches_for(count, kSamplesPerStretch);
    std::vector<Stretch> stretches(stretch_count);
    run_in_stretches(count, stretch_count, [&](std::size_t stretch, std::size_t begin, std::size_t end) {
        Stretch& own = stretches[stretch];
        own.begin = begin;
        own.end = end;
        const QString* last_text = nullptr;
        std::uint32_t last = 0;
        for (std::size_t k = begin; k < end; ++k) {
            const SamplePtr& sample = samples[k];
            if (!sample) {
                own.has_null = true;
                continue;
            }
            found->ids[k] = sample->sample_id;
            std::uint32_t& place = found->places[k];
            if (k >= in_order) {
                const auto it = _entries.find(sample->sample_id);
                if (it == _entries.end()) continue;
                place = static_cast<std::uint32_t>(it - _entries.begin());
            }
            const QString& text = entries[place].second;
            if (!last_text || text != *last_text) {
                auto at = own.index.find(text);
                if (at == own.index.end()) {
                    at = own.index.insert(text, static_cast<std::uint32_t>(own.texts.size()));
                    own.texts.push_back(text);
                }
                last = at.value();
                last_text = &text;
            }
            found->text_of[k] = last;
        }
    });
    // The stretches' texts in the samples' order, then each sample's text by that order.
    QHash<QString, std::uint32_t> index;
    std::vector<std::vector<std::uint32_t>> renumbered(stretch_count);
    for (std::size_t s = 0; s < stretch_count; ++s) {
        Stretch& stretch = stretches[s];
        found->has_null = found->has_null || stretch.has_null;
        renumbered[s].reserve(stretch.texts.size());
        for (QString& text : stretch.texts) {
            auto at = index.find(text);
            if (at == index.end()) {
                at = index.insert(text, static_cast<std::uint32_t>(found->texts.size()));
                found->texts.push_back(std::move(text));
            }
            renumbered[s].push_back(at.value());
        }
    }
    if (!found->texts.empty())
        run_in_stretches(count, stretch_count, [&](std::size_t stretch, std::size_t begin, std::size_t end) {
            const std::vector<std::uint32_t>& to = renumbered[stretch];
            for (std::size_t k = begin; k < end; ++k)
                if (found->text_of[k] != SampleEntryPlaces::NO_ENTRY) found->text_of[k] = to[found->text_of[k]];
        });
    if (found->has_null) {
        found->ids.clear();
        return found;
    }
    const std::lock_guard<std::mutex> lock(g_places_mutex);
    if (!_places || _places->stamp != _stamp) {
        _places = std::make_shared<PlacesKept>();
        _places->stamp = _stamp;
    }
    auto& lists = _places->lists;
    if (lists.size() >= kPlacesKept) lists.pop_back();
    lists.insert(lists.begin(), found);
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

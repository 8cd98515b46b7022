/*
 * Holds the out-of-line work of samples and datasets: looking up chemistry numbers, changing a
 * style override, comparing, and gathering sample handles from several datasets. Reads of one
 * variable over many samples start in the header's inline functions and come here only when the
 * hinted entry does not match, with the hint carried from sample to sample by the caller. Dataset
 * equality builds on sample equality, which in turn compares chemistry with its own rule for
 * missing values. Gathering lays the datasets end to end and copies their handles, in parallel
 * stretches once there are enough of them.
 */
#include "core/sample.h"

#include "core/prefetch.h"
#include "platform/thread_parts.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace varonite {

std::optional<double> Sample::value(const QString& variable) const
{
    auto it = chemistry.find(variable);
    if (it == chemistry.end() || !std::isfinite(it->second)) return std::nullopt;
    return it->second;
}

// Looks outward from the hint by address, the place after before the place before: from hint 5 it
// tries 5, 6, 4, 7, 3, 8, 2, 9, 1. Only then is the map searched. A null key skips the neighbours
// and searches by name.
double searched_chemistry_number(const Sample& sample, const QString& name, const SharedKey& key, std::size_t& hint)
{
    const auto& chemistry = sample.chemistry;
    const QString* const shared = &key.text();
    const std::size_t size = chemistry.size();
    // The bound is tested first, since a hint left by a sample with more entries may lie past the
    // end of this one.
    const auto named_at = [&](std::size_t at) { return at < size && &chemistry.begin()[at].first == shared; };
    constexpr std::size_t kNear = 4;
    std::size_t found = size;
    if (!key.is_null()) {
        for (std::size_t step = 0; step <= kNear && found == size; ++step) {
            // The test against the hint keeps the unsigned subtraction from wrapping: with hint 2,
            // steps 3 and 4 look forward only.
            if (named_at(hint + step)) found = hint + step;
            else if (step > 0 && step <= hint && named_at(hint - step)) found = hint - step;
        }
    }
    auto entry = chemistry.end();
    if (found < size) {
        hint = found;
        entry = chemistry.begin() + static_cast<std::ptrdiff_t>(hint);
    } else {
        entry = key.is_null() ? chemistry.find(name) : chemistry.find(key);
        // The hint stays as it was, so one sample without the name does not lose the place for the
        // next.
        if (entry == chemistry.end()) return std::numeric_limits<double>::quiet_NaN();
        hint = static_cast<std::size_t>(entry - chemistry.begin());
    }
    return entry->second;
}

// The stamp counts as looked at whatever the outcome, so value() asks once while the same stamp
// keeps coming. It counts as lacking only when the name is absent: a map that holds NaN under the
// name shares its stamp with maps that may hold a finite number there.
void ChemistryValueReader::note_lacking(const Sample& sample, std::uint32_t stamp)
{
    _looked_stamp = stamp;
    if (!sample.chemistry.contains(_name)) _lacking_stamp = stamp;
}

void Sample::shrink_to_fit()
{
    chemistry.shrink_to_fit();
    extra_values.shrink_to_fit();
    censored_values.shrink_to_fit();
}

bool Sample::has_valid_coordinates() const
{
    if (!latitude || !longitude) return false;
    if (!std::isfinite(*latitude) || !std::isfinite(*longitude)) return false;
    return *latitude >= -90.0 && *latitude <= 90.0 && *longitude >= -180.0 && *longitude <= 180.0;
}

std::optional<QString> Sample::marker_shape() const
{
    if (!style_override) return std::nullopt;
    return style_override->normalized_shape();
}

std::optional<QString> Sample::marker_color() const
{
    if (!style_override) return std::nullopt;
    return style_override->normalized_color();
}

void Sample::set_marker_style(const std::optional<QString>& shape, const std::optional<QString>& color)
{
    if (!style_override) style_override.emplace();
    // An argument without a value leaves the stored one alone.
    if (shape) style_override->marker_shape = *shape;
    if (color) style_override->marker_color = *color;
}

void Sample::set_line_symbol_style(std::optional<bool> draw_line, std::optional<bool> hide_point_symbol)
{
    if (!style_override) style_override.emplace();
    SampleStyleOverride& o = *style_override;
    if (draw_line) {
        o.draw_line = *draw_line;
        // Applied before the symbol's own setting, so the check below sees the new line state.
        // Passing false and true together stores a symbol that is not hidden.
        if (!*draw_line) o.hide_point_symbol = false;
    }
    if (hide_point_symbol) {
        // A line setting that was never given does not count as off, so the hidden symbol is then
        // stored as asked.
        if (o.draw_line && !*o.draw_line)
            o.hide_point_symbol = false;
        else
            o.hide_point_symbol = *hide_point_symbol;
    }
}

namespace {
// Chemistry compares NaN-aware: two stored missing values are equal.
bool same_chemistry(const SmallOrderedMap<QString, double>& a, const SmallOrderedMap<QString, double>& b)
{
    // Equal sizes let the loop test one iterator only.
    if (a.size() != b.size()) return false;
    auto ia = a.begin();
    auto ib = b.begin();
    for (; ia != a.end(); ++ia, ++ib) {
        if (ia->first != ib->first) return false;
        const double x = ia->second, y = ib->second;
        if (!(x == y || (std::isnan(x) && std::isnan(y)))) return false;
    }
    return true;
}
}  // namespace

bool Sample::operator==(const Sample& o) const
{
    return name == o.name && same_chemistry(chemistry, o.chemistry) && sample_id == o.sample_id &&
           dataset_id == o.dataset_id && source_sheet_name == o.source_sheet_name &&
           source_file_path == o.source_file_path && source_file_name == o.source_file_name && unit == o.unit &&
           lithology == o.lithology && group == o.group && reference == o.reference && latitude == o.latitude &&
           longitude == o.longitude && elevation == o.elevation && coordinate_source == o.coordinate_source &&
           extra_values == o.extra_values && censored_values == o.censored_values &&
           style_override == o.style_override;
}

bool Dataset::operator==(const Dataset& o) const
{
    if (samples.size() != o.samples.size()) return false;
    // The same handle on both sides, or null on both, is equal without a look inside; null against
    // a sample is unequal. Order counts.
    for (size_t i = 0; i < samples.size(); ++i)
        if (samples[i] != o.samples[i] && !(samples[i] && o.samples[i] && *samples[i] == *o.samples[i])) return false;
    return name == o.name && id == o.id && warnings == o.warnings && findings == o.findings && source_path == o.source_path &&
           source_file_name == o.source_file_name && source_sheet_name == o.source_sheet_name &&
           imported_columns == o.imported_columns && column_headers == o.column_headers && active == o.active && import_recipe == o.import_recipe &&
           source_columns_reading == o.source_columns_reading;
}

// Every dataset handle must be non-null, as each is dereferenced; a dataset without samples adds
// nothing.
std::vector<SamplePtr> samples_of_datasets(std::span<const DatasetPtr> datasets)
{
    const SamplesOfDatasets placed(datasets);
    std::vector<SamplePtr> samples;
    constexpr std::size_t kSamplesPerStretch = 65536;
    const std::size_t stretches = stretches_for(placed.size(), kSamplesPerStretch);
    if (stretches < 2) {
        samples.reserve(placed.size());
        for (const DatasetPtr& dataset : datasets)
            samples.insert(samples.end(), dataset->samples.begin(), dataset->samples.end());
        return samples;
    }
    // All places exist before the copying starts, so each stretch assigns into its own range
    // without a lock or a reallocation. With datasets of 3 and 5 samples, the stretch [2, 6) gets
    // two runs: one handle at place 2, then three from place 3.
    samples.resize(placed.size());
    run_in_stretches(placed.size(), stretches, [&](std::size_t, std::size_t begin, std::size_t end) {
        placed.each_run(begin, end, [&](std::size_t at, std::span<const SamplePtr> run) {
            // Each copy counts a reference in its sample's block: a million samples lie
            // all over their pools, and each count would wait on a miss of the cache in
            // turn. The counts of a sample made with its block lie just before it (16
            // bytes before, in the standard library at hand); a hint only, so another
            // layout costs nothing but the hint. A few samples on are asked for.
            constexpr std::size_t kAhead = 16;
            constexpr std::uintptr_t kCountsBefore = 16;
            SamplePtr* const out = samples.data() + at;
            for (std::size_t i = 0; i < run.size(); ++i) {
                if (i + kAhead < run.size())
                    prefetch_object_for_write(reinterpret_cast<const void*>(
                        reinterpret_cast<std::uintptr_t>(run[i + kAhead].get()) - kCountsBefore));
                out[i] = run[i];
            }
        });
    });
    return samples;
}

}  // namespace varonite

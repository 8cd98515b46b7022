// What each sample's values give the diagram: its elements normalised by the table,
// side by side in chunks and kept between renders while the inputs stay the same; the
// elements it lacks or cannot plot and the one warning that names them; which series
// are plotted and the extremes of their values, which alone decide the automatic range;
// and the diagnostics counted over every sample.

#include "diagrams/multielement_rendering_detail.h"

#include "core/normalization.h"
#include "core/warm_pages.h"
#include "platform/thread_parts.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace varonite {

namespace {

using detail::in_chunks;
using detail::kSamplesPerChunk;
using detail::reserve_in_large_pages;

}  // namespace

// ---- Series cache --------------------------------------------------------------------

bool MultielementSeriesCache::matches(std::span<const SamplePtr> other_samples, const QStringList& other_elements,
                                      const QString& other_name) const
{
    if (samples.size() != other_samples.size()) return false;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const Sample* a = samples[i].get();
        const Sample* b = other_samples[i].get();
        // Identity first: a sample always equals itself, and this keeps the test cheap.
        if (a == b) continue;
        if (!a || !b || !(*a == *b)) return false;
    }
    return elements == other_elements && normalization_name == other_name;
}

namespace detail {

void in_chunks(std::size_t count, std::size_t smallest, const std::function<void(std::size_t, std::size_t)>& work)
{
    run_in_stretches(count, balanced_stretches_for(count, smallest),
                     [&](std::size_t, std::size_t begin, std::size_t end) { work(begin, end); });
}

}  // namespace detail

MultielementSeriesCache build_multielement_series_cache(std::span<const SamplePtr> samples,
                                                        const QStringList& elements,
                                                        const NormalizationTable& normalization,
                                                        bool for_one_render)
{
    MultielementSeriesCache cache;
    cache.elements = elements;
    cache.normalization_name = normalization.name();
    if (!for_one_render) cache.samples.assign(samples.begin(), samples.end());
    const auto element_count = static_cast<std::size_t>(elements.size());
    // The series' records, and room for every element of every series in one array: the
    // series are written into it side by side, each into its own stretch. Both come in
    // pages faulted in at once, and a render's own go back to be handed on to the
    // window, which places the markers and strokes the lines right after (records of
    // fewer series come from the heap, faulted in below).
    std::vector<PageBlock> blocks;
    if (samples.size() * sizeof(CachedMultielementSeries) >= kSmallestWarmVector) cache.series.reserve(samples.size());
    else reserve_in_large_pages(cache.series, samples.size(), &blocks);
    auto room = std::make_shared<WarmArray<NormalizedPoint>>(samples.size() * element_count);
    // The logarithms go beside the points, at the same places, while each series is at hand.
    if (!for_one_render) reserve_in_large_pages(cache.log_values, samples.size() * element_count, &blocks);
    populate_pages(blocks);
    // The points and logarithms are left unset until their series writes them.
    cache.series.resize(samples.size());
    if (!for_one_render) cache.log_values.resize(samples.size() * element_count);
    static const Sample empty_sample;
    const std::vector<std::optional<double>> references = normalization_values(elements, normalization);
    // Samples are independent of each other: a hundred thousand are normalised in chunks
    // side by side, each series in its place.
    in_chunks(samples.size(), kSamplesPerChunk, [&](std::size_t begin, std::size_t end) {
        ElementPositionHints hints;
        for (std::size_t i = begin; i < end; ++i) {
            const SamplePtr& sample = samples[i];
            CachedMultielementSeries& series = cache.series[i];
            series.sample = sample ? sample.get() : &empty_sample;
            const std::span<NormalizedPoint> own(room->data() + i * element_count, element_count);
            CachedMultielementSeries::LeftOut left_out;
            const std::size_t count = normalized_points_into(
                own,
                {&left_out.missing_elements, &left_out.nonpositive_elements, &left_out.missing_normalization,
                 &left_out.invalid_normalization},
                *series.sample, elements, references, hints);
            series.points = own.first(count);
            if (const auto& censored = series.sample->censored_values; !censored.empty())
                for (std::size_t k = 0; k < count; ++k)
                    if (censored.contains(own[k].element)) left_out.below_detection_elements.append(own[k].element);
            if (!left_out.empty()) series.left_out = std::move(left_out);
            if (for_one_render) continue;
            double* const logs = cache.log_values.data() + i * element_count;
            for (std::size_t k = 0; k < count; ++k) logs[k] = std::log10(own[k].value);
        }
    });
    cache.point_room = std::move(room);
    return cache;
}

namespace {

// What a series left out, in the order its warning names them, and the substitutes of
// limits it was left out for (none for a series that keeps no substitutes).
struct WarnedLists {
    const QStringList* missing;
    const QStringList* nonpositive;
    const QStringList* missing_normalization;
    const QStringList* invalid_normalization;
    const QStringList* limits;
};

WarnedLists warned_lists(const MultielementSeries& series)
{
    static const QStringList no_limits;
    return {&series.missing_elements, &series.nonpositive_elements, &series.missing_normalization,
            &series.invalid_normalization, &no_limits};
}

WarnedLists warned_lists(const CachedMultielementSeries& series)
{
    // A sample left out for its limits names them; a drawn one is not told of its
    // substitutes again (the import's summary did).
    static const QStringList no_limits;
    const CachedMultielementSeries::LeftOut& lists = series.lists();
    return {&lists.missing_elements, &lists.nonpositive_elements, &lists.missing_normalization,
            &lists.invalid_normalization, series.omitted_for_limits() ? &lists.below_detection_elements : &no_limits};
}

template <typename Series>
QString warning_of_series(const Series& series)
{
    const WarnedLists warned = warned_lists(series);
    const QStringList* limits = warned.limits;
    // Written into one text without lists of parts: a render warns about every sample
    // that misses an element, a hundred thousand of them in a large project.
    const std::pair<QLatin1StringView, const QStringList*> lists[] = {
        {QLatin1StringView("missing "), warned.missing},
        {QLatin1StringView("non-positive "), warned.nonpositive},
        {QLatin1StringView("no normalization for "), warned.missing_normalization},
        {QLatin1StringView("invalid normalization for "), warned.invalid_normalization},
        {QLatin1StringView("below detection "), limits}};
    const bool omitted = !series.is_plottable();
    const QLatin1StringView omission = limits->isEmpty()
                                           ? QLatin1StringView("fewer than two valid normalized elements; sample omitted")
                                           : QLatin1StringView("fewer than two measured elements; sample omitted");
    // The exact length, so that a kept warning holds no spare room.
    qsizetype issues = omitted ? 1 : 0, length = omitted ? omission.size() : 0;
    for (const auto& [label, elements] : lists) {
        if (elements->isEmpty()) continue;
        ++issues;
        length += label.size() + 2 * (elements->size() - 1);
        for (const QString& element : *elements) length += element.size();
    }
    if (issues == 0) return {};
    const QString name = series.sample ? series.sample->name : QString();
    QString text;
    text.reserve(7 + name.size() + 2 + length + 2 * (issues - 1) + 1);
    text += QLatin1StringView("Sample ");
    text += name;
    text += QLatin1StringView(": ");
    bool first_issue = true;
    const auto start_issue = [&](QLatin1StringView label) {
        if (!first_issue) text += QLatin1StringView("; ");
        first_issue = false;
        text += label;
    };
    for (const auto& [label, elements] : lists) {
        if (elements->isEmpty()) continue;
        start_issue(label);
        for (qsizetype i = 0; i < elements->size(); ++i) {
            if (i > 0) text += QLatin1StringView(", ");
            text += (*elements)[i];
        }
    }
    if (omitted) start_issue(omission);
    text += u'.';
    return text;
}

}  // namespace

QString series_warning(const MultielementSeries& series) { return warning_of_series(series); }

QString series_warning(const CachedMultielementSeries& series) { return warning_of_series(series); }

namespace detail {

void MultielementRender::find_series()
{
    const std::span<const SamplePtr> samples = _options.samples;
    _cache = _options.series_cache;
    _series_samples = _cache ? std::span<const SamplePtr>(_cache->samples) : samples;
    if (!_cache || !_cache->matches(samples, _elements, _normalization.name())) {
        // Built for this render alone, while the caller holds the samples.
        _built = build_multielement_series_cache(samples, _elements, _normalization, true);
        _cache = &*_built;
        _series_samples = samples;
    }
    _cached_logs = _cache->has_log_values();
    const auto places = static_cast<std::size_t>(_cache->elements.size());
    reserve_in_large_pages(_plotted, _cache->series.size());
    for (std::size_t i = 0; i < _cache->series.size(); ++i) {
        const CachedMultielementSeries& series = _cache->series[i];
        if (!series.is_plottable()) continue;
        _plotted.push_back({&series, i * places});
        _marker_count += series.points.size();
    }
    // The extremes of the plotted values and the lines the series may draw, counted in
    // stretches side by side: a million series hold tens of millions of points.
    struct Stretch {
        double lowest = INFINITY, highest = -INFINITY;
        std::size_t lines = 0;
    };
    const std::size_t stretches = balanced_stretches_for(_plotted.size(), kSamplesPerChunk);
    std::vector<Stretch> found(std::max<std::size_t>(stretches, 1));
    run_in_stretches(_plotted.size(), stretches, [&](std::size_t k, std::size_t begin, std::size_t end) {
        Stretch& own = found[k];
        for (std::size_t i = begin; i < end; ++i) {
            const std::span<const NormalizedPoint> all = _plotted[i].series->points;
            for (const NormalizedPoint& p : all) {
                own.lowest = std::min(own.lowest, p.value);
                own.highest = std::max(own.highest, p.value);
            }
            for (std::size_t start = 0, stop = 0; start < all.size(); start = stop) {
                stop = run_end(all, start);
                if (stop - start >= 2) ++own.lines;
            }
        }
    });
    double lowest = INFINITY, highest = -INFINITY;
    for (const Stretch& stretch : found) {
        lowest = std::min(lowest, stretch.lowest);
        highest = std::max(highest, stretch.highest);
        _line_count += stretch.lines;
    }
    // Plotted points are finite, so none leaves the extremes empty.
    if (_marker_count > 0) _value_extremes = {lowest, highest};
}

void MultielementRender::count_diagnostics()
{
    MultielementDiagnostics& diagnostics = _out.diagnostics;
    const auto& all = _cache->series;
    diagnostics.total_samples = static_cast<int>(all.size());
    // A million series are counted side by side; the warnings, a text for each sample
    // that warns, are then written in order from the stretches that hold any.
    struct Counts {
        std::size_t begin = 0, end = 0;  // the stretch counted
        std::size_t warned = 0, text_bytes = 0;
        int omitted = 0, below_detection = 0, missing = 0, nonpositive = 0, missing_normalization = 0,
            invalid_normalization = 0;
    };
    const std::size_t stretches = balanced_stretches_for(all.size(), kSamplesPerChunk);
    std::vector<Counts> counted(std::max<std::size_t>(stretches, 1));
    run_in_stretches(all.size(), stretches, [&](std::size_t k, std::size_t begin, std::size_t end) {
        Counts& own = counted[k];
        own.begin = begin;
        own.end = end;
        for (std::size_t i = begin; i < end; ++i) {
            const CachedMultielementSeries& series = all[i];
            const bool plottable = series.is_plottable();
            own.omitted += plottable ? 0 : 1;
            own.below_detection += series.omitted_for_limits() ? 1 : 0;
            const CachedMultielementSeries::LeftOut& lists = series.lists();
            own.missing += static_cast<int>(lists.missing_elements.size());
            own.nonpositive += static_cast<int>(lists.nonpositive_elements.size());
            own.missing_normalization += static_cast<int>(lists.missing_normalization.size());
            own.invalid_normalization += static_cast<int>(lists.invalid_normalization.size());
            // Exactly the series that series_warning writes a text for.
            if (plottable && lists.missing_elements.isEmpty() && lists.nonpositive_elements.isEmpty()
                && lists.missing_normalization.isEmpty() && lists.invalid_normalization.isEmpty())
                continue;
            ++own.warned;
            own.text_bytes += 128 + 2 * static_cast<std::size_t>(series.sample ? series.sample->name.size() : 0);
        }
    });
    std::size_t warned = 0, text_bytes = 0;
    for (const Counts& own : counted) {
        warned += own.warned;
        text_bytes += own.text_bytes;
        diagnostics.omitted_samples += own.omitted;
        diagnostics.below_detection_samples += own.below_detection;
        diagnostics.missing_values += own.missing;
        diagnostics.nonpositive_values += own.nonpositive;
        diagnostics.missing_normalization_values += own.missing_normalization;
        diagnostics.invalid_normalization_values += own.invalid_normalization;
    }
    if (warned == 0) return;
    // A compilation may warn about every sample: the list and its texts are taken in
    // large pages, about the texts' size (each holds the name and a few element names).
    reserve_in_large_pages(_out.warnings, _out.warnings.size() + warned);
    advise_large_pages_for_heap_growth(text_bytes);
    for (const Counts& own : counted) {
        if (own.warned == 0) continue;
        for (std::size_t i = own.begin; i < own.end; ++i)
            if (QString warning = series_warning(all[i]); !warning.isEmpty()) _out.warnings.push_back(std::move(warning));
    }
}

}  // namespace detail

}  // namespace varonite

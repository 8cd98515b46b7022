#include "diagrams/stiff_layout.h"

#include "platform/thread_parts.h"

#include <QHash>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <span>
#include <string>

namespace varonite::detail {

namespace {

// Fewer samples than this a stretch: threads would not pay for themselves.
constexpr std::size_t kSamplesPerStretch = 8192;

// The samples that give an analysis by id, the last of each id standing for the
// others: a table of places filled in sample order, each place holding a sample's
// index, found by the hash of its id (worked out side by side) and compared by text
// only where the hashes agree. A million ids of forty characters are hashed and
// compared once each, not on every probe of a table keyed by text.
class SampleIdTable {
public:
    static constexpr std::size_t NONE = std::numeric_limits<std::size_t>::max();

    SampleIdTable(std::span<const SamplePtr> samples, const std::vector<char>& valid)
        : _samples(samples), _hashes(samples.size(), 0)
    {
        std::size_t count = 0;
        for (char v : valid) count += v ? 1 : 0;
        std::size_t size = 16;
        while (size < count * 2) size *= 2;
        _places.assign(size, NONE);
        run_in_stretches(samples.size(), stretches_for(samples.size(), kSamplesPerStretch),
                         [&](std::size_t, std::size_t begin, std::size_t end) {
                             for (std::size_t s = begin; s < end; ++s)
                                 if (valid[s]) _hashes[s] = qHash(samples[s]->sample_id, kSeed);
                         });
        for (std::size_t s = 0; s < samples.size(); ++s) {
            if (!valid[s]) continue;
            std::size_t& place = _places[probe(samples[s]->sample_id, _hashes[s])];
            if (place == NONE) ++_size;
            place = s;
        }
    }

    // The index of the last sample of `id` that gives an analysis, or NONE.
    std::size_t find(const QString& id) const { return _places[probe(id, qHash(id, kSeed))]; }
    std::size_t size() const { return _size; }

private:
    static constexpr std::size_t kSeed = 0x5a17u;

    // The place that holds `id`, or the empty one where it would go.
    std::size_t probe(const QString& id, std::size_t hash) const
    {
        const std::size_t mask = _places.size() - 1;
        for (std::size_t place = hash & mask;; place = (place + 1) & mask) {
            const std::size_t held = _places[place];
            if (held == NONE || (_hashes[held] == hash && _samples[held]->sample_id == id)) return place;
        }
    }

    std::span<const SamplePtr> _samples;
    std::vector<std::size_t> _hashes;
    std::vector<std::size_t> _places;
    std::size_t _size = 0;
};

}  // namespace

StiffSelection stiff_selected_analyses(std::span<const SamplePtr> samples, const StiffConfig& config)
{
    StiffSelection out;
    // Whether each sample gives an analysis, worked out in stretches side by side (a
    // million samples), each with an analyzer of its own. Only the few shown are kept;
    // their analyses are worked out again below.
    std::vector<char> valid(samples.size(), 0);
    run_in_stretches(samples.size(), stretches_for(samples.size(), kSamplesPerStretch),
                     [&](std::size_t, std::size_t begin, std::size_t end) {
                         StiffAnalyzer analyze(config);
                         for (std::size_t s = begin; s < end; ++s)
                             if (samples[s] && analyze.analysis(*samples[s])) valid[s] = 1;
                     });
    // The last sample that gives an analysis under each id: a later sample with the
    // same id stands in for the earlier ones.
    const SampleIdTable resolved(samples, valid);
    // The maker keeps its own copy of the configuration: the lines outlive this call.
    out.warnings = SampleWarnings([config](const Sample& sample) {
        return stiff_analysis(sample, config).second.value_or(QString());
    });
    // Every sample left out has a warning; its text is spelled only when read.
    for (std::size_t s = 0; s < samples.size(); ++s)
        if (samples[s] && !valid[s]) out.warnings.add(samples[s]);

    const int limit = std::max(1, std::min(MAX_STIFF_PANELS, config.max_panels));
    // The samples in the order of their panels, each standing for the last sample of its
    // id that gives an analysis; only the first `limit` are drawn, so past them only
    // their number is counted.
    std::vector<std::size_t> ordered;
    std::size_t ordered_count = 0;
    if (!config.selected_sample_ids.isEmpty()) {
        for (const QString& id : config.selected_sample_ids)
            if (const std::size_t found = resolved.find(id); found != SampleIdTable::NONE) ordered.push_back(found);
        ordered_count = ordered.size();
    } else {
        for (std::size_t s = 0; s < samples.size(); ++s) {
            if (!samples[s]) continue;
            // A sample that gives an analysis has its id's place; another only when a
            // sample of the same id gives one.
            if (valid[s] && ordered.size() >= static_cast<std::size_t>(limit)) {
                ++ordered_count;
                continue;
            }
            const std::size_t found = resolved.find(samples[s]->sample_id);
            if (found == SampleIdTable::NONE) continue;
            ++ordered_count;
            if (ordered.size() < static_cast<std::size_t>(limit)) ordered.push_back(found);
        }
    }

    out.valid_samples = resolved.size();
    if (ordered_count > static_cast<std::size_t>(limit))
        out.warnings.append(QStringLiteral("Stiff displays %1 of %2 valid samples; select visible samples or increase "
                                           "the panel limit.")
                                .arg(limit)
                                .arg(ordered_count));
    const std::size_t shown = std::min(ordered.size(), static_cast<std::size_t>(limit));
    out.pairs.reserve(shown);
    StiffAnalyzer analyze(config);
    for (std::size_t i = 0; i < shown; ++i) {
        const SamplePtr& sample = samples[ordered[i]];
        out.pairs.push_back({sample, *analyze.analysis(*sample)});
    }
    return out;
}

std::vector<Rect> stiff_panel_rectangles(double width, double height, int count, int requested_columns, PanelGap gaps)
{
    if (count <= 0) return {};
    const int columns = std::max(1, std::min({4, requested_columns, count}));
    const int rows = (count + columns - 1) / columns;
    const double outer_x = std::max(gaps.minimum_outer_x, 0.032 * width);
    const double outer_y = std::max(gaps.minimum_outer_y, 0.045 * height);
    const double gap_x = std::max(gaps.minimum_gap_x, 0.032 * width);
    const double gap_y = std::max(gaps.minimum_gap_y, 0.04 * height);
    const double panel_width =
        std::max(gaps.minimum_panel_width, (width - 2 * outer_x - (columns - 1) * gap_x) / columns);
    const double panel_height =
        std::max(gaps.minimum_panel_height, (height - 2 * outer_y - (rows - 1) * gap_y) / rows);
    std::vector<Rect> panels;
    panels.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const int c = i % columns;
        const int r = i / columns;
        const double left = outer_x + c * (panel_width + gap_x);
        const double top = outer_y + r * (panel_height + gap_y);
        panels.push_back({left, top, left + panel_width, top + panel_height});
    }
    return panels;
}

std::pair<QString, double> stiff_sample_fill(const Sample& sample, const StiffConfig& config,
                                             double polygon_fill_opacity, const GroupStyleMap& group_styles)
{
    return stiff_sample_fill(sample, config, polygon_fill_opacity, PlainGroupStyles(group_styles));
}

std::pair<QString, double> stiff_sample_fill(const Sample& sample, const StiffConfig& config,
                                             double polygon_fill_opacity, const GroupStyleSource& group_styles)
{
    QString raw;
    const auto colour = config.sample_fill_colors.find(sample.sample_id);
    if (colour != config.sample_fill_colors.end()) {
        raw = colour->second;
    } else {
        raw = resolve_sample_style(sample, &group_styles).marker_color;
        if (raw.isEmpty()) raw = DEFAULT_MARKER_COLOR;
    }
    const auto opacity = config.sample_fill_opacities.find(sample.sample_id);
    double alpha = opacity != config.sample_fill_opacities.end() ? opacity->second : polygon_fill_opacity;
    // A NaN opacity draws nothing sensible; it counts as fully transparent.
    alpha = std::isnan(alpha) ? 0.0 : std::clamp(alpha, 0.0, 1.0);
    return {normalize_marker_color(raw), alpha};
}

QString stiff_format_value(double value)
{
    const double magnitude = std::abs(value);
    const int decimals = magnitude >= 100.0 ? 0 : magnitude >= 10.0 ? 1 : 2;
    char buffer[400];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (ec != std::errc()) return QString::number(value);
    std::string text(buffer, end);
    if (decimals == 2 && text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    return QString::fromStdString(text);
}

std::optional<Rect> panel_extent(const std::vector<Rect>& panels)
{
    if (panels.empty()) return std::nullopt;
    Rect extent = panels.front();
    for (const Rect& r : panels) {
        extent.left = std::min(extent.left, r.left);
        extent.top = std::min(extent.top, r.top);
        extent.right = std::max(extent.right, r.right);
        extent.bottom = std::max(extent.bottom, r.bottom);
    }
    return extent;
}

}  // namespace varonite::detail

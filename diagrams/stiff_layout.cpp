#include "diagrams/stiff_layout.h"

#include <QHash>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace varonite::detail {

StiffSelection stiff_selected_analyses(std::span<const SamplePtr> samples, const StiffConfig& config)
{
    StiffSelection out;
    QHash<QString, std::size_t> resolved;  // sample id -> index into `analysed`
    resolved.reserve(static_cast<qsizetype>(samples.size()));
    std::vector<StiffPair> analysed;
    analysed.reserve(samples.size());
    // Where each analysed sample's pair sits (a later sample with the same id replaces
    // the pair in place, so the index stays right); others are looked up at the end.
    constexpr std::size_t UNRESOLVED = static_cast<std::size_t>(-1);
    std::vector<std::size_t> pair_of_sample(samples.size(), UNRESOLVED);
    StiffAnalyzer analyze(config);
    // The maker keeps its own copy of the configuration: the lines outlive this call.
    out.warnings = SampleWarnings([config](const Sample& sample) {
        return stiff_analysis(sample, config).second.value_or(QString());
    });
    for (std::size_t s = 0; s < samples.size(); ++s) {
        const SamplePtr& sample = samples[s];
        if (!sample) continue;
        // Every sample left out has a warning; its text is spelled only when read.
        std::optional<StiffAnalysis> analysis = analyze.analysis(*sample);
        if (!analysis) {
            out.warnings.add(sample);
            continue;
        }
        // One hash look-up: a new id grows the table by one.
        const qsizetype known = resolved.size();
        std::size_t& slot = resolved[sample->sample_id];
        if (resolved.size() != known) {
            slot = analysed.size();
            analysed.push_back({sample, std::move(*analysis)});
        } else {
            analysed[slot] = {sample, std::move(*analysis)};
        }
        pair_of_sample[s] = slot;
    }

    std::vector<const StiffPair*> ordered;
    if (!config.selected_sample_ids.isEmpty()) {
        for (const QString& id : config.selected_sample_ids) {
            const auto it = resolved.constFind(id);
            if (it != resolved.cend()) ordered.push_back(&analysed[*it]);
        }
    } else {
        ordered.reserve(analysed.size());
        for (std::size_t s = 0; s < samples.size(); ++s) {
            if (!samples[s]) continue;
            if (pair_of_sample[s] != UNRESOLVED) {
                ordered.push_back(&analysed[pair_of_sample[s]]);
                continue;
            }
            const auto it = resolved.constFind(samples[s]->sample_id);
            if (it != resolved.cend()) ordered.push_back(&analysed[*it]);
        }
    }

    out.valid_samples = analysed.size();
    const int limit = std::max(1, std::min(MAX_STIFF_PANELS, config.max_panels));
    if (ordered.size() > static_cast<std::size_t>(limit))
        out.warnings.append(QStringLiteral("Stiff displays %1 of %2 valid samples; select visible samples or increase "
                                           "the panel limit.")
                                .arg(limit)
                                .arg(ordered.size()));
    const std::size_t shown = std::min(ordered.size(), static_cast<std::size_t>(limit));
    out.pairs.reserve(shown);
    for (std::size_t i = 0; i < shown; ++i) out.pairs.push_back(*ordered[i]);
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

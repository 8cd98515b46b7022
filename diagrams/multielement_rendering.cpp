#include "diagrams/multielement_rendering.h"

#include "core/diagram/diagram.h"
#include "core/errors.h"
#include "core/normalization.h"
#include "core/number_text.h"
#include "core/style_fields_table.h"
#include "core/text_utils.h"
#include "diagrams/annotation_rendering.h"
#include "diagrams/axis_titles.h"
#include "diagrams/legend_rendering.h"
#include "diagrams/resize_handle.h"
#include "diagrams/tick_layout.h"
#include "diagrams/xy_rendering.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <tuple>

namespace varonite {

// ---- Style -------------------------------------------------------------------------

namespace {

const StyleFieldTable<MultielementStyle>& multielement_style_table()
{
    static const auto* table = [] {
        using S = MultielementStyle;
        auto* t = new StyleFieldTable<S>(QStringLiteral("MultielementStyle"));
        t->shared_record("diagram_style", &S::diagram_style);
        t->number("sample_line_width", &S::sample_line_width);
        t->boolean("show_markers", &S::show_markers);
        t->boolean("show_lines", &S::show_lines);
        t->boolean("show_log_minor_ticks", &S::show_log_minor_ticks);
        t->boolean("connect_across_missing_elements", &S::connect_across_missing_elements);
        t->boolean("auto_y_range", &S::auto_y_range);
        t->number("y_min", &S::y_min);
        t->number("y_max", &S::y_max);
        t->number("y_axis_title_font_size", &S::y_axis_title_font_size);
        t->number("x_element_label_font_size", &S::x_element_label_font_size);
        t->number("y_tick_label_font_size", &S::y_tick_label_font_size);
        t->number("x_category_padding", &S::x_category_padding);
        t->text("axis_color", &S::axis_color);
        t->text("grid_color", &S::grid_color);
        t->text("text_color", &S::text_color);
        t->text("font_family", &S::font_family);
        t->text("sample_color", &S::sample_color);
        t->text("sample_edge_color", &S::sample_edge_color);
        t->text("sample_shape", &S::sample_shape);
        return t;
    }();
    return *table;
}

}  // namespace

const StyleFamily& style_family(const MultielementStyle*) { return multielement_style_table(); }

bool MultielementStyle::operator==(const MultielementStyle& other) const
{
    const bool same_diagram_style = diagram_style == other.diagram_style ||
                                    (diagram_style && other.diagram_style && *diagram_style == *other.diagram_style);
    auto fields = [](const MultielementStyle& s) {
        return std::tie(s.sample_line_width, s.show_markers, s.show_lines, s.show_log_minor_ticks,
                        s.connect_across_missing_elements, s.auto_y_range, s.y_min, s.y_max, s.y_axis_title_font_size,
                        s.x_element_label_font_size, s.y_tick_label_font_size, s.x_category_padding, s.axis_color,
                        s.grid_color, s.text_color, s.font_family, s.sample_color, s.sample_edge_color,
                        s.sample_shape);
    };
    return same_diagram_style && fields(*this) == fields(other);
}

Record MultielementStyle::to_dict() const { return family_style_to_dict(multielement_style_table(), this); }

MultielementStyle MultielementStyle::from_dict(const Record& data)
{
    MultielementStyle style;
    if (data.is_object()) family_style_from_dict(multielement_style_table(), &style, data);
    return style;
}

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

MultielementSeriesCache build_multielement_series_cache(std::span<const SamplePtr> samples,
                                                        const QStringList& elements,
                                                        const NormalizationTable& normalization)
{
    MultielementSeriesCache cache;
    cache.elements = elements;
    cache.normalization_name = normalization.name();
    cache.samples.assign(samples.begin(), samples.end());
    cache.series.reserve(samples.size());
    static const Sample empty_sample;
    const std::vector<std::optional<double>> references = normalization_values(elements, normalization);
    ElementPositionHints hints;
    for (const SamplePtr& sample : cache.samples)
        cache.series.push_back(normalized_series(sample ? *sample : empty_sample, elements, references, hints));
    std::size_t point_count = 0;
    for (const MultielementSeries& series : cache.series) point_count += series.points.size();
    cache.log_values.reserve(point_count);
    for (const MultielementSeries& series : cache.series)
        for (const NormalizedPoint& p : series.points) cache.log_values.push_back(std::log10(p.value));
    return cache;
}

std::vector<std::vector<NormalizedPoint>> multielement_line_runs(const std::vector<NormalizedPoint>& points,
                                                                 bool connect_across_missing_elements)
{
    if (!connect_across_missing_elements) return contiguous_point_runs(points);
    if (points.empty()) return {};
    return {points};
}

QString series_warning(const MultielementSeries& series)
{
    QStringList issues;
    const QString separator = QStringLiteral(", ");
    if (!series.missing_elements.isEmpty()) issues << QStringLiteral("missing ") + series.missing_elements.join(separator);
    if (!series.nonpositive_elements.isEmpty())
        issues << QStringLiteral("non-positive ") + series.nonpositive_elements.join(separator);
    if (!series.missing_normalization.isEmpty())
        issues << QStringLiteral("no normalization for ") + series.missing_normalization.join(separator);
    if (!series.invalid_normalization.isEmpty())
        issues << QStringLiteral("invalid normalization for ") + series.invalid_normalization.join(separator);
    if (!series.is_plottable()) issues << QStringLiteral("fewer than two valid normalized elements; sample omitted");
    if (issues.isEmpty()) return {};
    const QString name = series.sample ? series.sample->name : QString();
    return QStringLiteral("Sample ") + name + QStringLiteral(": ") + issues.join(QStringLiteral("; ")) +
           QStringLiteral(".");
}

// ---- Frame -------------------------------------------------------------------------

std::pair<double, double> categorical_x_domain(int element_count, double padding)
{
    const double safe = std::max(0.0, padding);
    if (element_count <= 0) return {-safe, safe};
    return {-safe, (element_count - 1) + safe};
}

double element_to_scene_x(int index, int element_count, const Rect& plot, double padding)
{
    if (element_count <= 1) return (plot.left + plot.right) / 2.0;
    const auto [minimum, maximum] = categorical_x_domain(element_count, padding);
    return plot.left + (index - minimum) / (maximum - minimum) * (plot.right - plot.left);
}

namespace {

double checked_log10(double value)
{
    if (!(value > 0.0) || !std::isfinite(value))
        throw InvalidValueError(QStringLiteral("A logarithmic axis needs finite values above zero."));
    return std::log10(value);
}

}  // namespace

double normalized_to_scene_y(double value, const std::pair<double, double>& y_range, const Rect& plot)
{
    const double minimum = checked_log10(y_range.first);
    const double maximum = checked_log10(y_range.second);
    const double v = checked_log10(value);
    return plot.bottom - (v - minimum) / (maximum - minimum) * (plot.bottom - plot.top);
}

std::optional<Point> multielement_data_to_scene(const QString& element, double value, const QStringList& elements,
                                                const std::pair<double, double>& y_range, const Rect& plot,
                                                double padding)
{
    const qsizetype index = elements.indexOf(element);
    if (index < 0 || !(value > 0.0)) return std::nullopt;
    return Point{element_to_scene_x(static_cast<int>(index), static_cast<int>(elements.size()), plot, padding),
                 normalized_to_scene_y(value, y_range, plot)};
}

std::optional<MultielementDataPoint> scene_to_multielement_data(Point point, const QStringList& elements,
                                                                const std::pair<double, double>& y_range,
                                                                const Rect& plot, double padding, bool require_inside)
{
    if (elements.isEmpty()) return std::nullopt;
    if (require_inside &&
        !(plot.left <= point.x && point.x <= plot.right && plot.top <= point.y && point.y <= plot.bottom))
        return std::nullopt;
    // A collapsed plot maps every pointer position to nothing rather than dividing by zero.
    if (plot.right == plot.left || plot.bottom == plot.top) return std::nullopt;
    const auto [domain_minimum, domain_maximum] = categorical_x_domain(static_cast<int>(elements.size()), padding);
    const double category =
        domain_minimum + (point.x - plot.left) / (plot.right - plot.left) * (domain_maximum - domain_minimum);
    if (!std::isfinite(category)) return std::nullopt;
    double index = std::floor(category + 0.5);
    index = std::min(index, static_cast<double>(elements.size() - 1));
    index = std::max(index, 0.0);
    const double minimum_log = checked_log10(y_range.first);
    const double maximum_log = checked_log10(y_range.second);
    const double y_log = maximum_log - (point.y - plot.top) / (plot.bottom - plot.top) * (maximum_log - minimum_log);
    const double value = std::pow(10.0, y_log);
    // Far above the plot the power overflows; far below it underflows to zero.
    if (!(value > 0.0) || !std::isfinite(value)) return std::nullopt;
    return MultielementDataPoint{elements[static_cast<qsizetype>(index)], value};
}

Rect multielement_plot_rect(double width, double height, const MultielementStyle* style,
                            const QStringList& y_tick_labels, const DiagramStyle* diagram_style)
{
    static const MultielementStyle default_style;
    static const DiagramStyle default_diagram_style;
    const MultielementStyle& s = style ? *style : default_style;
    const DiagramStyle& d = diagram_style ? *diagram_style : (s.diagram_style ? *s.diagram_style : default_diagram_style);
    qsizetype characters = 1;
    if (!y_tick_labels.isEmpty()) {
        characters = 0;
        for (const QString& label : y_tick_labels) characters = std::max(characters, static_cast<qsizetype>(label.toUcs4().size()));
    }
    const double tick_width = points_to_display_units(s.y_tick_label_font_size) * 0.62 * static_cast<double>(characters);
    const double left_margin = std::max(0.09 * width, points_to_display_units(s.y_axis_title_font_size) + tick_width +
                                                          d.major_tick_length + 24.0);
    const double row_height = points_to_display_units(s.x_element_label_font_size) * 1.35;
    const double bottom_margin = std::max(0.14 * height, d.major_tick_length + 18.0 + 2.0 * row_height);
    return Rect{left_margin, 0.06 * height, 0.96 * width, height - bottom_margin};
}

double element_label_y(int index, double plot_bottom, double font_size, double major_tick_length,
                       double additional_row_spacing)
{
    const int row = ((index % 2) + 2) % 2;
    const double base_y = plot_bottom + major_tick_length + 8.0;
    const double advance = points_to_display_units(font_size) * 1.35;
    const double safe_spacing = std::max(-0.3 * std::max(0.0, font_size), additional_row_spacing);
    const double offset = safe_spacing * 1.3333333333333333 / 2.0;
    return row == 0 ? base_y - offset : base_y + advance + offset;
}

// ---- Log axis ----------------------------------------------------------------------

std::pair<double, double> automatic_log_range(const std::vector<double>& values)
{
    if (values.empty()) return {0.1, 10.0};
    const auto [smallest, largest] = std::minmax_element(values.begin(), values.end());
    double minimum_exponent = std::floor(checked_log10(*smallest));
    double maximum_exponent = std::ceil(checked_log10(*largest));
    if (minimum_exponent == maximum_exponent) {
        minimum_exponent -= 1.0;
        maximum_exponent += 1.0;
    }
    return {std::pow(10.0, minimum_exponent), std::pow(10.0, maximum_exponent)};
}

std::pair<double, double> validated_log_range(double minimum, double maximum)
{
    // Non-finite bounds are refused too: the decade loops cast their logarithms to integers.
    if (!std::isfinite(minimum) || !std::isfinite(maximum) || minimum <= 0.0 || maximum <= 0.0 || minimum >= maximum)
        throw InvalidValueError(MULTIELEMENT_Y_RANGE_ERROR);
    return {minimum, maximum};
}

std::vector<double> logarithmic_ticks(double minimum, double maximum)
{
    const int first = static_cast<int>(std::ceil(checked_log10(minimum)));
    const int last = static_cast<int>(std::floor(checked_log10(maximum)));
    std::vector<double> ticks;
    for (int exponent = first; exponent <= last; ++exponent) ticks.push_back(std::pow(10.0, exponent));
    return ticks;
}

std::vector<double> multielement_log_minor_ticks(double minimum, double maximum)
{
    const int first = static_cast<int>(std::floor(checked_log10(minimum)));
    const int last = static_cast<int>(std::floor(checked_log10(maximum)));
    std::vector<double> ticks;
    for (int exponent = first; exponent <= last; ++exponent) {
        const double decade = std::pow(10.0, exponent);
        for (int multiplier = 2; multiplier <= 9; ++multiplier) {
            const double value = multiplier * decade;
            if (minimum < value && value < maximum) ticks.push_back(value);
        }
    }
    return ticks;
}

QString format_log_value(double value) { return format_general(value, 6); }

// ---- Polygon annotations -------------------------------------------------------------

namespace {

QString polygon_label(const PolygonAnnotation& annotation)
{
    return annotation.name && !annotation.name->isEmpty() ? *annotation.name : annotation.id;
}

bool value_in_range(double value, const std::pair<double, double>& range)
{
    return range.first <= value && value <= range.second;
}

}  // namespace

MultielementPolygonItems render_multielement_annotations(const Diagram& diagram, const QStringList& elements,
                                                         const std::pair<double, double>& y_range, const Rect& plot,
                                                         double padding)
{
    std::vector<const PolygonAnnotation*> sorted;
    for (const PolygonAnnotation& a : diagram.polygon_annotations) sorted.push_back(&a);
    std::stable_sort(sorted.begin(), sorted.end(), [](const PolygonAnnotation* a, const PolygonAnnotation* b) {
        if (a->z_order != b->z_order) return a->z_order < b->z_order;
        return compare_code_points(a->id, b->id) < 0;
    });
    MultielementPolygonItems items;
    for (const PolygonAnnotation* a : sorted) {
        if (a->coordinate_system != ANNOTATION_MULTIELEMENT_LOG || !a->visible || a->vertices.size() < 3) continue;
        const QString label = polygon_label(*a);
        QStringList missing;
        for (const AnnotationPoint& v : a->vertices) {
            const QString element = annotation_text(v, 0);
            if (!elements.contains(element) && !missing.contains(element)) missing << element;
        }
        if (!missing.isEmpty()) {
            items.warnings.push_back(QStringLiteral("Polygon ") + label +
                                     QStringLiteral(" hidden: unavailable element anchor(s) ") +
                                     missing.join(QStringLiteral(", ")) + QStringLiteral("."));
            continue;
        }
        const bool inside = std::all_of(a->vertices.begin(), a->vertices.end(), [&](const AnnotationPoint& v) {
            return value_in_range(annotation_number(v, 1), y_range);
        });
        if (!inside) {
            items.warnings.push_back(QStringLiteral("Polygon ") + label +
                                     QStringLiteral(" hidden: Y anchor outside the visible log range."));
            continue;
        }
        PointList points;
        points.reserve(a->vertices.size());
        for (const AnnotationPoint& v : a->vertices) {
            const auto scene =
                multielement_data_to_scene(annotation_text(v, 0), annotation_number(v, 1), elements, y_range, plot, padding);
            if (!scene) break;
            points.push_back(*scene);
        }
        if (points.size() != a->vertices.size()) {
            items.warnings.push_back(QStringLiteral("Polygon ") + label +
                                     QStringLiteral(" hidden: invalid multielement vertex."));
            continue;
        }
        RenderPolygon item;
        item.annotation_id = a->id;
        item.points = std::move(points);
        if (a->fill_enabled) item.fill_color = a->fill_color;
        item.fill_opacity = a->fill_opacity;
        item.border_color = a->border_color;
        item.border_width = a->border_width;
        // The border style the polygon editor offers is drawn, as on every other diagram.
        item.border_style = a->border_style;
        item.z_order = static_cast<int>(std::clamp<long long>(a->z_order, INT_MIN, INT_MAX));
        item.tooltip = label;
        item.kind = POLYGON_ANNOTATION_KIND;
        item.fill_pattern = a->fill_pattern;
        item.fill_pattern_scale = a->fill_pattern_scale;
        items.polygons.push_back(std::move(item));
    }
    return items;
}

bool move_multielement_polygon(PolygonAnnotation& annotation, const MultielementDataPoint& start,
                               const MultielementDataPoint& current, const QStringList& elements,
                               const std::optional<std::pair<double, double>>& y_range)
{
    if (annotation.locked || annotation.coordinate_system != ANNOTATION_MULTIELEMENT_LOG) return false;
    const qsizetype start_index = elements.indexOf(start.element);
    const qsizetype current_index = elements.indexOf(current.element);
    if (start_index < 0 || current_index < 0 || !(start.value > 0.0) || !(current.value > 0.0)) return false;
    const qsizetype step = current_index - start_index;
    const double factor = current.value / start.value;
    std::vector<AnnotationPoint> moved;
    moved.reserve(annotation.vertices.size());
    for (const AnnotationPoint& v : annotation.vertices) {
        const qsizetype index = elements.indexOf(annotation_text(v, 0));
        if (index < 0) return false;
        const qsizetype target = index + step;
        const double value = annotation_number(v, 1) * factor;
        if (target < 0 || target >= elements.size() || !(value > 0.0) || !std::isfinite(value)) return false;
        if (y_range && !value_in_range(value, *y_range)) return false;
        moved.push_back(AnnotationPoint{elements[target], value});
    }
    annotation.vertices = std::move(moved);
    return true;
}

// ---- Sample markers ----------------------------------------------------------------

std::size_t MultielementMarkers::run_of(std::size_t index) const
{
    const auto after = std::upper_bound(runs.begin(), runs.end(), index,
                                        [](std::size_t i, const Run& run) { return i < run.first; });
    return static_cast<std::size_t>(after - runs.begin()) - 1;
}

namespace {

void write_marker_tooltip(QString& out, const QString& name, const QString& element, double value)
{
    char digits[64];
    const auto written = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 6);
    out.clear();
    out.reserve(name.size() + element.size() + 5 + (written.ptr - digits));
    out.append(name).append(QLatin1StringView(": ")).append(element).append(QLatin1StringView(" = "));
    out.append(QLatin1StringView(digits, written.ptr - digits));
}

}  // namespace

QString MultielementMarkers::tooltip(std::size_t index) const
{
    QString text;
    write_marker_tooltip(text, runs[run_of(index)].look.tooltip, elements[element_indices[index]], values[index]);
    return text;
}

RenderPoint MultielementMarkers::at(std::size_t index) const
{
    RenderPoint point = runs[run_of(index)].look;
    point.position = positions[index];
    point.tooltip = tooltip(index);
    return point;
}

void MultielementMarkers::for_each(bool with_tooltips, const std::function<void(const RenderPoint&)>& visit) const
{
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const std::size_t end = r + 1 < runs.size() ? runs[r + 1].first : positions.size();
        RenderPoint point = runs[r].look;
        const QString name = point.tooltip;
        if (!with_tooltips) point.tooltip.clear();
        for (std::size_t i = runs[r].first; i < end; ++i) {
            point.position = positions[i];
            if (with_tooltips) write_marker_tooltip(point.tooltip, name, elements[element_indices[i]], values[i]);
            visit(point);
        }
    }
}

// ---- Renderer ----------------------------------------------------------------------

namespace {

// The first sample of each group text in order, among the samples `keep` accepts
// (asked once for every sample, in order). Where a category is the sample's group,
// these stand for all the samples when categories are listed by first appearance.
template <typename Keep>
std::vector<SamplePtr> first_sample_per_group(std::span<const SamplePtr> samples, Keep&& keep)
{
    std::vector<SamplePtr> out;
    QSet<QString> seen;
    const QString* previous = nullptr;
    for (const SamplePtr& sample : samples) {
        if (!keep(sample) || !sample) continue;
        // Neighbours mostly share their group: a repeat needs no hash.
        if (previous && *previous == sample->group) continue;
        previous = &sample->group;
        if (seen.contains(sample->group)) continue;
        seen.insert(sample->group);
        out.push_back(sample);
    }
    return out;
}

}  // namespace

RenderedMultielementDiagram render_multielement_diagram(const Diagram& diagram, const QStringList& elements,
                                                        const NormalizationTable& normalization,
                                                        const MultielementRenderOptions& options)
{
    // 1-3: effective styles and selection.
    const MultielementStyle style = options.style.value_or(MultielementStyle{});
    const DiagramStyle& diagram_style = style.diagram_style ? *style.diagram_style : diagram.diagram_style();
    static const QSet<QString> no_selection;
    const QSet<QString>& selected = options.selected_sample_ids ? *options.selected_sample_ids : no_selection;
    const std::span<const SamplePtr> samples = options.samples;

    // 4-5: the series, from the caller's cache when it was built for these inputs.
    std::optional<MultielementSeriesCache> built;
    const MultielementSeriesCache* cache = options.series_cache;
    if (!cache || !cache->matches(samples, elements, normalization.name())) {
        built = build_multielement_series_cache(samples, elements, normalization);
        cache = &*built;
    }
    // Each plotted series with where its logarithms start in the cache.
    struct Plotted {
        const MultielementSeries* series;
        std::size_t first_log;
    };
    std::vector<Plotted> plotted;
    plotted.reserve(cache->series.size());
    // Only the extremes decide the automatic range.
    std::vector<double> value_extremes;
    std::size_t marker_count = 0;
    std::size_t point_total = 0;
    for (const MultielementSeries& series : cache->series) {
        const std::size_t first_log = point_total;
        point_total += series.points.size();
        if (!series.is_plottable()) continue;
        plotted.push_back({&series, first_log});
        marker_count += series.points.size();
        for (const NormalizedPoint& p : series.points) {
            if (value_extremes.empty()) {
                value_extremes = {p.value, p.value};
            } else {
                value_extremes[0] = std::min(value_extremes[0], p.value);
                value_extremes[1] = std::max(value_extremes[1], p.value);
            }
        }
    }

    // 6-9: range, ticks, canvas and plot.
    const std::pair<double, double> y_range =
        style.auto_y_range ? automatic_log_range(value_extremes) : validated_log_range(style.y_min, style.y_max);
    const std::vector<double> y_ticks = logarithmic_ticks(y_range.first, y_range.second);
    QStringList tick_labels;
    for (double tick : y_ticks) tick_labels << format_log_value(tick);
    const int element_count = static_cast<int>(elements.size());
    const std::pair<double, double> x_domain = categorical_x_domain(element_count, style.x_category_padding);
    const double canvas_width = diagram.figure_width * DISPLAY_UNITS_PER_CM;
    const double canvas_height = diagram.figure_height * DISPLAY_UNITS_PER_CM;
    const Rect original_bounds{0.0, 0.0, canvas_width, canvas_height};
    const Rect plot = multielement_plot_rect(canvas_width, canvas_height, &style, tick_labels, &diagram_style);

    const bool cached_logs = cache->log_values.size() == point_total;

    // 10-13: group styles, legend rows and areas.
    const bool infer_styles =
        !options.group_style_source && !(options.group_styles && !options.group_styles->empty());
    GroupStyleMap inferred;
    std::optional<PlainGroupStyles> plain;
    const GroupStyleSource* style_source = options.group_style_source;
    if (!style_source) {
        if (infer_styles) {
            // Inferred styles follow the groups in order of first appearance: the first
            // sample of each group stands for all of its samples.
            inferred = inferred_group_styles(first_sample_per_group(samples, [](const SamplePtr&) { return true; }));
            plain.emplace(inferred);
        } else {
            plain.emplace(*options.group_styles);
        }
        style_source = &*plain;
    }
    std::vector<RenderLegendEntry> legend_entries;
    if (options.legend_entries_cache) {
        legend_entries = *options.legend_entries_cache;
    } else {
        // The cache's own pointers keep the samples alive while the legend reads them.
        std::vector<SamplePtr> visible_samples;
        auto plottable = [&](std::size_t i) { return cache->series[i].is_plottable() && cache->samples[i] != nullptr; };
        if (!style_source->offers_category_for_sample()) {
            // Rows follow the categories in order of first appearance, and without a
            // source of its own a category is the sample's group: one sample per group.
            std::size_t index = 0;
            visible_samples = first_sample_per_group(cache->samples, [&](const SamplePtr&) { return plottable(index++); });
        } else {
            visible_samples.reserve(plotted.size());
            for (std::size_t i = 0; i < cache->series.size(); ++i)
                if (plottable(i)) visible_samples.push_back(cache->samples[i]);
        }
        legend_entries = build_legend_entries(visible_samples, *style_source, style.sample_edge_color,
                                              {.represent_lines = true,
                                               .line_width = style.sample_line_width,
                                               .line_style = QStringLiteral("solid")});
    }
    const DiagramAreas areas = diagram_areas(canvas_width, canvas_height, plot, diagram_style, legend_entries);

    // 14-16: text scale, widths, lists.
    const double text_scale =
        options.scale_text_for_view ? 1.0 / std::max(std::abs(options.view_scale), 1e-09) : 1.0;
    const double axis_width = diagram_style.axis_line_width * diagram_style.diagram_line_scale;
    const double tick_width = diagram_style.tick_line_width * diagram_style.diagram_line_scale;
    const double grid_width = diagram_style.grid_line_width * diagram_style.diagram_line_scale;
    RenderedMultielementDiagram out;
    auto& lines = out.lines;
    auto& texts = out.texts;
    auto& polylines = out.polylines;
    auto& points = out.points;
    auto& polygons = out.polygons;
    auto line = [&](const QString& kind, Point start, Point end, const QString& color, double width) {
        RenderLine item;
        item.kind = kind;
        item.start = start;
        item.end = end;
        item.color = color;
        item.width = width;
        lines.push_back(std::move(item));
    };
    auto tick = [&](const QString& kind, const std::pair<Point, Point>& segment) {
        line(kind, segment.first, segment.second, style.axis_color, tick_width);
    };
    // The axis' logarithms once per render rather than once per marker.
    const double log_minimum = std::log10(y_range.first);
    const double log_span = std::log10(y_range.second) - log_minimum;
    const double plot_height = plot.bottom - plot.top;
    auto scene_y_of_log = [&](double log_value) { return plot.bottom - (log_value - log_minimum) / log_span * plot_height; };
    auto scene_y = [&](double value) { return scene_y_of_log(std::log10(value)); };
    auto scene_x = [&](int index) { return element_to_scene_x(index, element_count, plot, style.x_category_padding); };
    // Element slots once, not once per marker.
    std::vector<double> slot_x(static_cast<std::size_t>(std::max(element_count, 0)));
    for (int index = 0; index < element_count; ++index) slot_x[static_cast<std::size_t>(index)] = scene_x(index);

    // 17: grid.
    if (diagram_style.show_grid)
        for (double value : y_ticks) {
            const double y = scene_y(value);
            line(QStringLiteral("multielement_grid"), {plot.left, y}, {plot.right, y}, style.grid_color, grid_width);
        }

    // 18: frame.
    const bool full_frame = diagram_style.frame_mode == FrameMode::FULL_BOX;
    const QString axis_kind = QStringLiteral("multielement_axis");
    line(axis_kind, {plot.left, plot.bottom}, {plot.right, plot.bottom}, style.axis_color, axis_width);
    line(axis_kind, {plot.left, plot.bottom}, {plot.left, plot.top}, style.axis_color, axis_width);
    if (full_frame) {
        const QString opposite = QStringLiteral("multielement_opposite_axis");
        line(opposite, {plot.left, plot.top}, {plot.right, plot.top}, style.axis_color, axis_width);
        line(opposite, {plot.right, plot.bottom}, {plot.right, plot.top}, style.axis_color, axis_width);
    }

    const double major = diagram_style.major_tick_length;
    const TickDirection direction = diagram_style.tick_direction;

    // 19: element slots.
    const QString x_tick = QStringLiteral("multielement_x_tick");
    const QString opposite_x_tick = QStringLiteral("multielement_opposite_x_tick");
    const QString element_label = QStringLiteral("multielement_element_label");
    const QString anchor_top = QStringLiteral("top");
    for (int index = 0; index < element_count; ++index) {
        const double x = scene_x(index);
        tick(x_tick, tick_segment({x, plot.bottom}, {0.0, 1.0}, major, direction));
        if (full_frame) tick(opposite_x_tick, tick_segment({x, plot.top}, {0.0, -1.0}, major, direction));
        RenderText label;
        label.kind = element_label;
        label.text = elements[index];
        label.position = {x, element_label_y(index, plot.bottom, style.x_element_label_font_size, major,
                                             diagram_style.element_label_row_spacing)};
        label.color = style.text_color;
        label.font_family = style.font_family;
        label.font_size = style.x_element_label_font_size * text_scale;
        label.anchor = anchor_top;
        texts.push_back(std::move(label));
    }

    // 20: decade ticks and their labels.
    const QString y_tick = QStringLiteral("multielement_y_tick");
    const QString opposite_y_tick = QStringLiteral("multielement_opposite_y_tick");
    const QString tick_label_kind = QStringLiteral("multielement_y_tick_label");
    const QString anchor_right = QStringLiteral("right");
    for (std::size_t i = 0; i < y_ticks.size(); ++i) {
        const double y = scene_y(y_ticks[i]);
        tick(y_tick, tick_segment({plot.left, y}, {-1.0, 0.0}, major, direction));
        if (full_frame) tick(opposite_y_tick, tick_segment({plot.right, y}, {1.0, 0.0}, major, direction));
        RenderText label;
        label.kind = tick_label_kind;
        label.text = tick_labels[static_cast<qsizetype>(i)];
        label.position = {plot.left - major - 8.0, y};
        label.color = style.text_color;
        label.font_family = style.font_family;
        label.font_size = style.y_tick_label_font_size * text_scale;
        label.anchor = anchor_right;
        texts.push_back(std::move(label));
    }

    // 21: minor ticks.
    if (style.show_log_minor_ticks) {
        const QString minor = QStringLiteral("multielement_y_minor_tick");
        const QString opposite_minor = QStringLiteral("multielement_opposite_y_minor_tick");
        const double minor_length = diagram_style.minor_tick_length;
        for (double value : multielement_log_minor_ticks(y_range.first, y_range.second)) {
            const double y = scene_y(value);
            tick(minor, tick_segment({plot.left, y}, {-1.0, 0.0}, minor_length, direction));
            if (full_frame) tick(opposite_minor, tick_segment({plot.right, y}, {1.0, 0.0}, minor_length, direction));
        }
    }

    // 22: the draggable Y-axis title.
    const double y_title_x = 4.0 + points_to_display_units(style.y_axis_title_font_size) / 2.0;
    texts.push_back(axis_title_text(Y_AXIS_TITLE, QStringLiteral("Sample / ") + normalization.name(),
                                    {y_title_x, (plot.top + plot.bottom) / 2.0}, diagram_style, original_bounds,
                                    style.text_color, style.font_family, style.y_axis_title_font_size * text_scale,
                                    true, QStringLiteral("center"),
                                    {.kind = QStringLiteral("multielement_y_axis_label"), .rotation = -90.0}));

    // 24: sample lines and markers.
    SampleMarkerResolver markers(*style_source);
    const double sample_line_width = std::max(0.1, style.sample_line_width);
    const QString sample_line_kind = QStringLiteral("sample_line");
    const QString solid = QStringLiteral("solid");
    MultielementMarkers& sample_markers = out.sample_markers;
    sample_markers.elements = elements;
    if (style.show_markers) {
        sample_markers.positions.reserve(marker_count);
        sample_markers.values.reserve(marker_count);
        sample_markers.element_indices.reserve(marker_count);
        sample_markers.runs.reserve(plotted.size());
    }
    points.reserve(legend_entries.size());
    // One polyline per run of neighbouring elements (a missing element splits a pattern).
    std::size_t line_count = 0;
    if (style.show_lines)
        for (const Plotted& entry : plotted) {
            const std::vector<NormalizedPoint>& all = entry.series->points;
            for (std::size_t start = 0, end = 0; start < all.size(); start = end) {
                end = start + 1;
                while (end < all.size() &&
                       (style.connect_across_missing_elements || all[end].index == all[end - 1].index + 1))
                    ++end;
                if (end - start >= 2) ++line_count;
            }
        }
    polylines.reserve(line_count + diagram.line_annotations.size());
    for (const Plotted& entry : plotted) {
        const MultielementSeries* series = entry.series;
        const Sample& sample = *series->sample;
        const ResolvedMarkerStyle resolved = markers.resolve(sample);
        const double* logs = cached_logs ? cache->log_values.data() + entry.first_log : nullptr;
        const NormalizedPoint* first_point = series->points.data();
        auto position = [&](const NormalizedPoint& p) {
            const double y = logs ? scene_y_of_log(logs[&p - first_point]) : scene_y(p.value);
            // A series built for these elements never leaves the slots; anything else is mapped directly.
            const bool in_slots = p.index >= 0 && p.index < element_count;
            return Point{in_slots ? slot_x[static_cast<std::size_t>(p.index)] : scene_x(p.index), y};
        };
        if (style.show_lines && resolved.draw_line) {
            // The runs of multielement_line_runs, walked in place rather than copied.
            const std::vector<NormalizedPoint>& all = series->points;
            for (std::size_t start = 0, end = 0; start < all.size(); start = end) {
                end = start + 1;
                while (end < all.size() &&
                       (style.connect_across_missing_elements || all[end].index == all[end - 1].index + 1))
                    ++end;
                if (end - start < 2) continue;
                RenderPolyline item;
                item.kind = sample_line_kind;
                item.points.reserve(end - start);
                for (std::size_t i = start; i < end; ++i) item.points.push_back(position(all[i]));
                item.color = resolved.marker_color;
                item.width = sample_line_width;
                item.line_style = solid;
                item.annotation_id = sample.sample_id;
                item.tooltip = sample.name;
                item.opacity = diagram_style.marker_opacity;
                polylines.push_back(std::move(item));
            }
        }
        if (style.show_markers && !resolved.hide_point_symbol) {
            const bool is_selected = !selected.isEmpty() && selected.contains(sample.sample_id);
            // The markers of one sample share their look; each adds only its position,
            // value and element.
            sample_markers.runs.push_back({sample_render_point(sample, {}, resolved, diagram_style,
                                                               style.sample_edge_color, is_selected),
                                           sample_markers.positions.size()});
            for (const NormalizedPoint& p : series->points) {
                sample_markers.positions.push_back(position(p));
                sample_markers.values.push_back(p.value);
                sample_markers.element_indices.push_back(p.index);
            }
        }
    }

    // 25: polygon annotations.
    MultielementPolygonItems polygon_items =
        render_multielement_annotations(diagram, elements, y_range, plot, style.x_category_padding);
    polygons = std::move(polygon_items.polygons);

    // 26: legend.
    if (areas.legend_bounds) {
        add_legend_render_items(*areas.legend_bounds, legend_entries, diagram_style,
                                {.axis_color = style.axis_color,
                                 .text_color = style.text_color,
                                 .font_family = style.font_family,
                                 .sample_color = style.sample_color,
                                 .sample_edge_color = style.sample_edge_color,
                                 .sample_shape = style.sample_shape,
                                 .text_scale = text_scale},
                                LegendRenderTargets{lines, texts, points, polygons});
    }

    // 27-28: line, arrow and text annotations anchored to (element, value).
    {
        PointAnnotationItems annotations = render_diagram_point_annotations(
            diagram, {.coordinate_system = ANNOTATION_MULTIELEMENT_LOG,
                      .data_to_scene = [&](const AnnotationDataPoint& p) -> std::optional<Point> {
                          return multielement_data_to_scene(annotation_text(p, 0), annotation_number(p, 1), elements,
                                                            y_range, plot, style.x_category_padding);
                      },
                      .point_visible = [&](const AnnotationDataPoint& p) {
                          return p.size() >= 2 && elements.contains(annotation_text(p, 0)) &&
                                 value_in_range(annotation_number(p, 1), y_range);
                      },
                      .font_family = style.font_family,
                      .text_scale = text_scale});
        polylines.insert(polylines.end(), std::make_move_iterator(annotations.polylines.begin()),
                         std::make_move_iterator(annotations.polylines.end()));
        texts.insert(texts.end(), std::make_move_iterator(annotations.texts.begin()),
                     std::make_move_iterator(annotations.texts.end()));
    }

    // 29-30: warnings and counts over every sample.
    MultielementDiagnostics& diagnostics = out.diagnostics;
    diagnostics.total_samples = static_cast<int>(cache->series.size());
    for (const MultielementSeries& series : cache->series) {
        if (QString warning = series_warning(series); !warning.isEmpty()) out.warnings.push_back(std::move(warning));
        if (!series.is_plottable()) ++diagnostics.omitted_samples;
        diagnostics.missing_values += static_cast<int>(series.missing_elements.size());
        diagnostics.nonpositive_values += static_cast<int>(series.nonpositive_elements.size());
        diagnostics.missing_normalization_values += static_cast<int>(series.missing_normalization.size());
        diagnostics.invalid_normalization_values += static_cast<int>(series.invalid_normalization.size());
    }
    out.warnings.insert(out.warnings.end(), std::make_move_iterator(polygon_items.warnings.begin()),
                        std::make_move_iterator(polygon_items.warnings.end()));

    // 31-32: grip at the figure's own corner, and the record.
    const auto [handle_position, handle_bounds] = resize_handle_geometry(original_bounds);
    out.width = areas.extended_canvas.right;
    out.height = areas.extended_canvas.bottom;
    out.plot_area = plot;
    out.original_diagram_canvas_bounds = original_bounds;
    out.extended_canvas_bounds = areas.extended_canvas;
    out.legend_bounds = areas.legend_bounds;
    out.resize_handle_position = handle_position;
    out.resize_handle_bounds = handle_bounds;
    out.legend_entries = std::move(legend_entries);
    out.background_color = diagram_style.background_color;
    out.elements = elements;
    out.x_domain = x_domain;
    out.y_range = y_range;
    return out;
}

// ---- Presets -----------------------------------------------------------------------

const QStringList& ree_diagram_elements() { return REE_ELEMENTS; }

QStringList spider_diagram_elements(const SpiderConfig* config)
{
    static const SpiderConfig default_config;
    return (config ? *config : default_config).effective_elements();
}

RenderedMultielementDiagram render_ree_diagram(const Diagram& diagram, const MultielementRenderOptions& options)
{
    return render_multielement_diagram(diagram, REE_ELEMENTS, C1_CHONDRITE, options);
}

RenderedMultielementDiagram render_spider_diagram(const Diagram& diagram, const MultielementRenderOptions& options)
{
    return render_multielement_diagram(diagram, spider_diagram_elements(options.config.get()), PRIMITIVE_MANTLE,
                                       options);
}

}  // namespace varonite

#include "diagrams/multielement_rendering.h"

#include "core/background_disposal.h"
#include "core/diagram/diagram.h"
#include "core/errors.h"
#include "core/normalization.h"
#include "core/number_text.h"
#include "core/prefetch.h"
#include "core/style_fields_table.h"
#include "core/text_utils.h"
#include "diagrams/annotation_rendering.h"
#include "diagrams/axis_titles.h"
#include "diagrams/legend_rendering.h"
#include "diagrams/small_figure_text.h"
#include "diagrams/text_metrics.h"
#include "diagrams/tick_layout.h"
#include "diagrams/xy_rendering.h"
#include "platform/memory_allocator.h"
#include "platform/thread_parts.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <optional>
#include <span>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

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

namespace {

// Runs work(begin, end) over [0, count) in a few stretches of at least `smallest`
// items side by side.
void in_chunks(std::size_t count, std::size_t smallest, const std::function<void(std::size_t, std::size_t)>& work)
{
    run_in_stretches(count, balanced_stretches_for(count, smallest),
                     [&](std::size_t, std::size_t begin, std::size_t end) { work(begin, end); });
}

// Room for `count` items, in large pages where that is many megabytes, faulted in at
// once: the per-sample arrays of a hundred thousand samples would otherwise be faulted
// in 4 KB at a time as they are filled. With `together`, the room joins the blocks to
// be faulted in with it instead.
template <typename T, typename Allocator>
void reserve_in_large_pages(std::vector<T, Allocator>& items, std::size_t count,
                            std::vector<PageBlock>* together = nullptr)
{
    items.reserve(count);
    const PageBlock block{items.data(), items.capacity() * sizeof(T)};
    advise_large_pages(block.data, block.size);
    if (together) together->push_back(block);
    else populate_pages(block.data, block.size);
}

// Fewer samples than this are normalised on the calling thread alone.
constexpr std::size_t kSamplesPerChunk = 4096;

}  // namespace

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
    // Room for every element of every series, in one array: the series are written into
    // it side by side, each into its own stretch, and it is faulted in at once with the
    // series' own records.
    std::vector<PageBlock> blocks;
    reserve_in_large_pages(cache.series, samples.size(), &blocks);
    auto room = std::make_shared<FilledLater<NormalizedPoint>>();
    reserve_in_large_pages(*room, samples.size() * element_count, &blocks);
    // The logarithms go beside the points, at the same places, while each series is at hand.
    if (!for_one_render) reserve_in_large_pages(cache.log_values, samples.size() * element_count, &blocks);
    populate_pages(blocks);
    // The points and logarithms are left unset until their series writes them.
    cache.series.resize(samples.size());
    room->resize(samples.size() * element_count);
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
            const std::size_t count = normalized_points_into(
                own,
                {&series.missing_elements, &series.nonpositive_elements, &series.missing_normalization,
                 &series.invalid_normalization},
                *series.sample, elements, references, hints);
            series.points = own.first(count);
            if (const auto& censored = series.sample->censored_values; !censored.empty())
                for (std::size_t k = 0; k < count; ++k)
                    if (censored.contains(own[k].element)) series.below_detection_elements.append(own[k].element);
            if (for_one_render) continue;
            double* const logs = cache.log_values.data() + i * element_count;
            for (std::size_t k = 0; k < count; ++k) logs[k] = std::log10(own[k].value);
        }
    });
    cache.point_room = std::move(room);
    return cache;
}

std::vector<std::vector<NormalizedPoint>> multielement_line_runs(const std::vector<NormalizedPoint>& points,
                                                                 bool connect_across_missing_elements)
{
    if (!connect_across_missing_elements) return contiguous_point_runs(points);
    if (points.empty()) return {};
    return {points};
}

namespace {

template <typename Series>
QString warning_of_series(const Series& series)
{
    // A sample left out for its limits names them; a drawn one is not told of its
    // substitutes again (the import's summary did).
    static const QStringList no_limits;
    const QStringList* limits = &no_limits;
    if constexpr (requires(const Series& s) { s.below_detection_elements; })
        if (series.omitted_for_limits()) limits = &series.below_detection_elements;
    // Written into one text without lists of parts: a render warns about every sample
    // that misses an element, a hundred thousand of them in a large project.
    const std::pair<QLatin1StringView, const QStringList*> lists[] = {
        {QLatin1StringView("missing "), &series.missing_elements},
        {QLatin1StringView("non-positive "), &series.nonpositive_elements},
        {QLatin1StringView("no normalization for "), &series.missing_normalization},
        {QLatin1StringView("invalid normalization for "), &series.invalid_normalization},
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
        RenderPolygon item = polygon_annotation_item(*a, std::move(points));
        item.tooltip = label;
        item.kind = POLYGON_ANNOTATION_KIND;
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

// ---- Sample lines ------------------------------------------------------------------

std::uint32_t MultielementSampleLines::look_index(const Look& look)
{
    // A render has a look per group colour at most: a short scan finds it.
    const auto found = std::find(looks.begin(), looks.end(), look);
    const auto index = static_cast<std::uint32_t>(found - looks.begin());
    if (found == looks.end()) looks.push_back(look);
    return index;
}

void MultielementSampleLines::add_owner(const QString& sample_id, const QString& name, const Look& look,
                                        bool own_points)
{
    add_owner(sample_id, name, look_index(look), own_points);
}

void MultielementSampleLines::add_owner(const QString& sample_id, const QString& name, std::uint32_t look,
                                        bool own_points)
{
    owners.push_back(Owner{sample_id, name, look, own_points});
}

void MultielementSampleLines::add_line(std::uint32_t first, std::uint32_t count)
{
    lines.push_back(Line{first, count, static_cast<std::uint32_t>(owners.size() - 1)});
}

std::span<const Point> RenderedMultielementDiagram::sample_line_points(std::size_t line) const
{
    const MultielementSampleLines::Line& drawn = sample_lines.lines[line];
    const FilledLater<Point>& source =
        sample_lines.owners[drawn.owner].own_points ? sample_lines.points : sample_markers.positions;
    return {source.data() + drawn.first, drawn.count};
}

RenderPolyline RenderedMultielementDiagram::sample_line(std::size_t line) const
{
    const MultielementSampleLines::Owner& who = sample_lines.owner(line);
    const MultielementSampleLines::Look& drawn = sample_lines.looks[who.look];
    RenderPolyline item;
    item.kind = QStringLiteral("sample_line");
    const std::span<const Point> span = sample_line_points(line);
    item.points.assign(span.begin(), span.end());
    item.color = drawn.color;
    item.width = drawn.width;
    item.line_style = drawn.line_style;
    item.annotation_id = who.sample_id;
    item.tooltip = who.name;
    item.opacity = drawn.opacity;
    return item;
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

// Each plotted series with where its logarithms start in the cache.
struct PlottedSeries {
    const CachedMultielementSeries* series;
    std::size_t first_log;
};

// A plotted series whose markers are drawn, and the place of its first marker.
struct MarkedSeries {
    const PlottedSeries* entry;
    std::size_t first_marker;
};

// The share of their size that a profile's names, numbers and ticks keep on a figure
// smaller than the default one, on which they stand clear of one another.
double small_figure_profile_share(const Diagram& diagram)
{
    return small_figure_text_share(diagram.figure_width * DISPLAY_UNITS_PER_CM,
                                   diagram.figure_height * DISPLAY_UNITS_PER_CM,
                                   DEFAULT_FIGURE_WIDTH_CM * DISPLAY_UNITS_PER_CM,
                                   DEFAULT_FIGURE_HEIGHT_CM * DISPLAY_UNITS_PER_CM);
}

// The profile's style with its element names, tick numbers and axis title shrunk
// together with a small figure.
MultielementStyle small_figure_profile_style(MultielementStyle style, const Diagram& diagram)
{
    const double share = small_figure_profile_share(diagram);
    if (share >= 1.0) return style;
    style.y_axis_title_font_size *= share;
    style.x_element_label_font_size *= share;
    style.y_tick_label_font_size *= share;
    return style;
}

// One render of a multielement (REE or spider) diagram: the series (from the caller's
// cache when it fits), the range and plot, the legend rows, the frame (grid, axes,
// element slots, decade and minor ticks, title), the sample lines and markers, the
// polygons, legend and canvas, the user's lines and texts, then the diagnostics.
class MultielementRender {
public:
    MultielementRender(const Diagram& diagram, const QStringList& elements, const NormalizationTable& normalization,
                       const MultielementRenderOptions& options);
    MultielementRender(const MultielementRender&) = delete;
    MultielementRender& operator=(const MultielementRender&) = delete;

    RenderedMultielementDiagram run();

private:
    double canvas_width() const { return _diagram.figure_width * DISPLAY_UNITS_PER_CM; }
    double canvas_height() const { return _diagram.figure_height * DISPLAY_UNITS_PER_CM; }
    Rect original_bounds() const { return Rect{0.0, 0.0, canvas_width(), canvas_height()}; }

    // The series, from the caller's cache when it was built for these inputs; the
    // plotted ones and the extremes of their values, which alone decide the automatic range.
    void find_series();

    // Range, ticks and plot.
    void lay_out();

    void choose_styles();

    std::vector<RenderLegendEntry> legend_rows() const;

    // The axis' logarithms once per render rather than once per marker; the element
    // slots once, not once per marker.
    void prepare_scene();

    double scene_y_of_log(double log_value) const;
    double scene_y(double value) const { return scene_y_of_log(std::log10(value)); }
    double scene_x(int index) const;
    bool full_frame() const { return _diagram_style.frame_mode == FrameMode::FULL_BOX; }

    void line(const QString& kind, Point start, Point end, const QString& color, double width);
    void tick(const QString& kind, const std::pair<Point, Point>& segment);
    void add_text(const QString& kind, const QString& text, Point position, double font_size, const QString& anchor);

    // Grid, then the frame.
    void draw_frame();

    void draw_element_slots();

    // Decade ticks and their labels, then the minor ticks.
    void draw_value_ticks();

    // The end of the run of neighbouring elements that starts at `start` (a missing
    // element splits a pattern unless the style connects across it).
    std::size_t run_end(std::span<const NormalizedPoint> all, std::size_t start) const;

    // Sample lines (one polyline per run of neighbouring elements) and markers.
    void draw_samples();

    // The scene position of one of the entry's points.
    Point scene_point(const PlottedSeries& entry, const NormalizedPoint& p) const;

    // The series' lines and the look of its markers, whose positions start at
    // `first_marker`; whether it draws markers.
    // `line_look`, when given, keeps the place of the resolved style's line look in the
    // flat lines' table once its first line has found it.
    bool draw_series(const PlottedSeries& entry, const ResolvedMarkerStyle& resolved, std::size_t first_marker,
                     std::optional<std::uint32_t>* line_look = nullptr);

    // The flat lines' look of samples drawn in `resolved`.
    MultielementSampleLines::Look line_look_of(const ResolvedMarkerStyle& resolved) const;

    // draw_samples for flat lines: what each sample draws is settled in order (its
    // style, its lines' look), then owners, lines, looks and markers are written side by
    // side, each sample into the places the samples before it leave. `resolve(entry,
    // overridden)` gives a plotted sample's style (`overridden`: it has one of its own)
    // and, for a known category, where its lines' look is kept.
    template <class Resolve>
    void draw_flat_samples(Resolve&& resolve);

    // The same lines as draw_series lists among the polylines, into the flat form.
    void draw_flat_lines(const PlottedSeries& entry, const ResolvedMarkerStyle& resolved, std::size_t first_marker,
                         std::optional<std::uint32_t>* line_look);

    // Line, arrow and text annotations anchored to (element, value).
    void draw_point_annotations();

    // Warnings and counts over every sample.
    void count_diagnostics();

    const Diagram& _diagram;
    const QStringList& _elements;
    const NormalizationTable& _normalization;
    const MultielementRenderOptions& _options;
    const MultielementStyle _style;
    const DiagramStyle _diagram_style;
    const int _element_count;
    const double _text_scale;

    std::optional<MultielementSeriesCache> _built;
    const MultielementSeriesCache* _cache = nullptr;
    std::vector<PlottedSeries> _plotted;
    // Each cached series' legend category under the style source, read side by side.
    std::vector<QString> _categories;
    std::vector<double> _value_extremes;
    std::size_t _marker_count = 0;
    // The samples the cache's series were built from, in its order.
    std::span<const SamplePtr> _series_samples;
    bool _cached_logs = false;
    std::size_t _line_count = 0;

    std::pair<double, double> _y_range{};
    std::vector<double> _y_ticks;
    QStringList _tick_labels;
    Rect _plot{};
    GroupStyleMap _inferred;
    std::optional<PlainGroupStyles> _plain;
    const GroupStyleSource* _style_source = nullptr;
    double _log_minimum = 0.0;
    double _log_span = 0.0;
    std::vector<double> _slot_x;

    RenderedMultielementDiagram _out;
};

MultielementRender::MultielementRender(const Diagram& diagram, const QStringList& elements, const NormalizationTable& normalization,
                   const MultielementRenderOptions& options)
    : _diagram(diagram),
      _elements(elements),
      _normalization(normalization),
      _options(options),
      _style(small_figure_profile_style(options.style.value_or(MultielementStyle{}), diagram)),
      _diagram_style(small_figure_frame_style(_style.diagram_style ? *_style.diagram_style : diagram.diagram_style(),
                                              small_figure_profile_share(diagram))),
      _element_count(static_cast<int>(elements.size())),
      _text_scale(options.scale_text_for_view ? 1.0 / std::max(std::abs(options.view_scale), 1e-09) : 1.0)
{
}

RenderedMultielementDiagram MultielementRender::run()
{
    find_series();
    lay_out();
    choose_styles();
    _categories = sample_legend_categories(_series_samples, _style_source);
    std::vector<RenderLegendEntry> legend_entries = legend_rows();
    const DiagramAreas areas =
        diagram_areas(canvas_width(), canvas_height(), _plot, _diagram_style, legend_entries);
    prepare_scene();
    draw_frame();
    draw_element_slots();
    draw_value_ticks();
    {
        // A title longer than the plot is tall (a small figure) shrinks to its height
        // rather than run off the canvas.
        const QString title = QStringLiteral("Sample / ") + _normalization.name();
        const double length = estimated_text_width(title, _style.y_axis_title_font_size * _text_scale, true);
        const double room = _plot.bottom - _plot.top;
        const double fit = length > room && room > 0.0 ? room / length : 1.0;
        const double size = _style.y_axis_title_font_size * fit;
        _out.texts.push_back(axis_title_text(
            Y_AXIS_TITLE, title, {4.0 + points_to_display_units(size) / 2.0, (_plot.top + _plot.bottom) / 2.0},
            _diagram_style, original_bounds(), _style.text_color, _style.font_family, size * _text_scale, true,
            QStringLiteral("center"), {.kind = QStringLiteral("multielement_y_axis_label"), .rotation = -90.0}));
    }
    _out.points.reserve(legend_entries.size());
    draw_samples();
    MultielementPolygonItems polygon_items =
        render_multielement_annotations(_diagram, _elements, _y_range, _plot, _style.x_category_padding);
    _out.polygons = std::move(polygon_items.polygons);
    _out.plot_area = _plot;
    finish_rendered_canvas(_out, original_bounds(), areas, std::move(legend_entries), _diagram_style,
                           legend_render_options(_style, _text_scale));
    draw_point_annotations();
    count_diagnostics();
    append_all(_out.warnings, std::move(polygon_items.warnings));
    _out.elements = _elements;
    _out.x_domain = categorical_x_domain(_element_count, _style.x_category_padding);
    _out.y_range = _y_range;
    // A category text for every sample: a million of them are given back on the
    // disposer's thread while the window goes on to show the record.
    dispose_in_background(std::move(_categories));
    // The series built for this render alone hold lists of the elements each sample
    // lacks, as many small blocks as samples: they are let go side by side, before the
    // window takes the room its pictures need.
    if (_built) {
        std::vector<CachedMultielementSeries>& series = _built->series;
        in_chunks(series.size(), kSamplesPerChunk, [&series](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) series[i] = CachedMultielementSeries{};
        });
        _built.reset();
    }
    return std::move(_out);
}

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

void MultielementRender::lay_out()
{
    _y_range = _style.auto_y_range ? automatic_log_range(_value_extremes)
                                   : validated_log_range(_style.y_min, _style.y_max);
    _y_ticks = logarithmic_ticks(_y_range.first, _y_range.second);
    for (double tick : _y_ticks) _tick_labels << format_log_value(tick);
    _plot = multielement_plot_rect(canvas_width(), canvas_height(), &_style, _tick_labels, &_diagram_style);
}

void MultielementRender::choose_styles()
{
    const bool infer_styles =
        !_options.group_style_source && !(_options.group_styles && !_options.group_styles->empty());
    _style_source = _options.group_style_source;
    if (_style_source) return;
    if (infer_styles) {
        // Inferred styles follow the groups in order of first appearance: the first
        // sample of each group stands for all of its samples.
        _inferred = inferred_group_styles(
            first_sample_per_group(_options.samples, [](const SamplePtr&) { return true; }));
        _plain.emplace(_inferred);
    } else {
        _plain.emplace(*_options.group_styles);
    }
    _style_source = &*_plain;
}

std::vector<RenderLegendEntry> MultielementRender::legend_rows() const
{
    if (_options.legend_entries_cache) return *_options.legend_entries_cache;
    // The cache's own pointers keep the samples alive while the legend reads them.
    std::vector<SamplePtr> visible_samples;
    auto plottable = [&](std::size_t i) {
        return _cache->series[i].is_plottable() && _series_samples[i] != nullptr;
    };
    if (!_style_source->offers_category_for_sample()) {
        // Rows follow the categories in order of first appearance, and without a
        // source of its own a category is the sample's group: one sample per group.
        std::size_t index = 0;
        visible_samples =
            first_sample_per_group(_series_samples, [&](const SamplePtr&) { return plottable(index++); });
    } else {
        // The rows follow the categories in order of first appearance: the first
        // plotted sample of each category stands for all of them. Each stretch of a
        // million samples finds its own first ones side by side; joined in order, a
        // category's first in the earliest stretch that holds it is its first of all.
        const std::size_t count = _cache->series.size();
        const std::size_t stretches = balanced_stretches_for(count, kSamplesPerChunk);
        std::vector<std::vector<std::size_t>> firsts(stretches);
        run_in_stretches(count, stretches, [&](std::size_t k, std::size_t begin, std::size_t end) {
            QSet<QString> seen;
            const QString* previous = nullptr;
            for (std::size_t i = begin; i < end; ++i) {
                if (!plottable(i)) continue;
                const QString& category = _categories[i];
                if (previous && *previous == category) continue;
                previous = &category;
                if (seen.contains(category)) continue;
                seen.insert(category);
                firsts[k].push_back(i);
            }
        });
        QSet<QString> seen;
        for (const std::vector<std::size_t>& own : firsts)
            for (const std::size_t i : own) {
                if (seen.contains(_categories[i])) continue;
                seen.insert(_categories[i]);
                visible_samples.push_back(_series_samples[i]);
            }
    }
    return build_legend_entries(visible_samples, *_style_source, _style.sample_edge_color,
                                {.represent_lines = true,
                                 .line_width = _style.sample_line_width,
                                 .line_style = QStringLiteral("solid")});
}

void MultielementRender::prepare_scene()
{
    _log_minimum = std::log10(_y_range.first);
    _log_span = std::log10(_y_range.second) - _log_minimum;
    _slot_x.resize(static_cast<std::size_t>(std::max(_element_count, 0)));
    for (int index = 0; index < _element_count; ++index) _slot_x[static_cast<std::size_t>(index)] = scene_x(index);
}

double MultielementRender::scene_y_of_log(double log_value) const
{
    return _plot.bottom - (log_value - _log_minimum) / _log_span * (_plot.bottom - _plot.top);
}

double MultielementRender::scene_x(int index) const
{
    return element_to_scene_x(index, _element_count, _plot, _style.x_category_padding);
}

void MultielementRender::line(const QString& kind, Point start, Point end, const QString& color, double width)
{
    RenderLine item;
    item.kind = kind;
    item.start = start;
    item.end = end;
    item.color = color;
    item.width = width;
    _out.lines.push_back(std::move(item));
}

void MultielementRender::tick(const QString& kind, const std::pair<Point, Point>& segment)
{
    line(kind, segment.first, segment.second, _style.axis_color,
         _diagram_style.tick_line_width * _diagram_style.diagram_line_scale);
}

void MultielementRender::add_text(const QString& kind, const QString& text, Point position, double font_size, const QString& anchor)
{
    RenderText label;
    label.kind = kind;
    label.text = text;
    label.position = position;
    label.color = _style.text_color;
    label.font_family = _style.font_family;
    label.font_size = font_size;
    label.anchor = anchor;
    _out.texts.push_back(std::move(label));
}

void MultielementRender::draw_frame()
{
    const DiagramStyle& ds = _diagram_style;
    if (ds.show_grid)
        for (double value : _y_ticks) {
            const double y = scene_y(value);
            line(QStringLiteral("multielement_grid"), {_plot.left, y}, {_plot.right, y}, _style.grid_color,
                 ds.grid_line_width * ds.diagram_line_scale);
        }
    const double axis_width = ds.axis_line_width * ds.diagram_line_scale;
    const QString axis_kind = QStringLiteral("multielement_axis");
    line(axis_kind, {_plot.left, _plot.bottom}, {_plot.right, _plot.bottom}, _style.axis_color, axis_width);
    line(axis_kind, {_plot.left, _plot.bottom}, {_plot.left, _plot.top}, _style.axis_color, axis_width);
    if (full_frame()) {
        const QString opposite = QStringLiteral("multielement_opposite_axis");
        line(opposite, {_plot.left, _plot.top}, {_plot.right, _plot.top}, _style.axis_color, axis_width);
        line(opposite, {_plot.right, _plot.bottom}, {_plot.right, _plot.top}, _style.axis_color, axis_width);
    }
}

void MultielementRender::draw_element_slots()
{
    const double major = _diagram_style.major_tick_length;
    const TickDirection direction = _diagram_style.tick_direction;
    const QString x_tick = QStringLiteral("multielement_x_tick");
    const QString opposite_x_tick = QStringLiteral("multielement_opposite_x_tick");
    const QString element_label = QStringLiteral("multielement_element_label");
    const QString anchor_top = QStringLiteral("top");
    for (int index = 0; index < _element_count; ++index) {
        const double x = scene_x(index);
        tick(x_tick, tick_segment({x, _plot.bottom}, {0.0, 1.0}, major, direction));
        if (full_frame()) tick(opposite_x_tick, tick_segment({x, _plot.top}, {0.0, -1.0}, major, direction));
        add_text(element_label, _elements[index],
                 {x, element_label_y(index, _plot.bottom, _style.x_element_label_font_size, major,
                                     _diagram_style.element_label_row_spacing)},
                 _style.x_element_label_font_size * _text_scale, anchor_top);
    }
}

void MultielementRender::draw_value_ticks()
{
    const double major = _diagram_style.major_tick_length;
    const TickDirection direction = _diagram_style.tick_direction;
    const QString y_tick = QStringLiteral("multielement_y_tick");
    const QString opposite_y_tick = QStringLiteral("multielement_opposite_y_tick");
    const QString tick_label_kind = QStringLiteral("multielement_y_tick_label");
    const QString anchor_right = QStringLiteral("right");
    for (std::size_t i = 0; i < _y_ticks.size(); ++i) {
        const double y = scene_y(_y_ticks[i]);
        tick(y_tick, tick_segment({_plot.left, y}, {-1.0, 0.0}, major, direction));
        if (full_frame()) tick(opposite_y_tick, tick_segment({_plot.right, y}, {1.0, 0.0}, major, direction));
        add_text(tick_label_kind, _tick_labels[static_cast<qsizetype>(i)], {_plot.left - major - 8.0, y},
                 _style.y_tick_label_font_size * _text_scale, anchor_right);
    }
    if (!_style.show_log_minor_ticks) return;
    const QString minor = QStringLiteral("multielement_y_minor_tick");
    const QString opposite_minor = QStringLiteral("multielement_opposite_y_minor_tick");
    const double minor_length = _diagram_style.minor_tick_length;
    for (double value : multielement_log_minor_ticks(_y_range.first, _y_range.second)) {
        const double y = scene_y(value);
        tick(minor, tick_segment({_plot.left, y}, {-1.0, 0.0}, minor_length, direction));
        if (full_frame()) tick(opposite_minor, tick_segment({_plot.right, y}, {1.0, 0.0}, minor_length, direction));
    }
}

std::size_t MultielementRender::run_end(std::span<const NormalizedPoint> all, std::size_t start) const
{
    std::size_t end = start + 1;
    while (end < all.size() && (_style.connect_across_missing_elements || all[end].index == all[end - 1].index + 1))
        ++end;
    return end;
}

void MultielementRender::draw_samples()
{
    MultielementMarkers& sample_markers = _out.sample_markers;
    sample_markers.elements = _elements;
    // Millions of markers: their arrays come in large pages, all faulted in together.
    std::vector<PageBlock> blocks;
    if (_style.show_markers) {
        reserve_in_large_pages(sample_markers.positions, _marker_count, &blocks);
        reserve_in_large_pages(sample_markers.values, _marker_count, &blocks);
        reserve_in_large_pages(sample_markers.element_indices, _marker_count, &blocks);
        reserve_in_large_pages(sample_markers.runs, _plotted.size(), &blocks);
    }
    const std::size_t line_count = _style.show_lines ? _line_count : 0;
    if (_options.flat_sample_lines) {
        reserve_in_large_pages(_out.sample_lines.lines, line_count, &blocks);
        if (_style.show_lines) reserve_in_large_pages(_out.sample_lines.owners, _plotted.size(), &blocks);
        // Without markers every line keeps its own points.
        if (_style.show_lines && !_style.show_markers)
            reserve_in_large_pages(_out.sample_lines.points, _marker_count, &blocks);
    } else {
        _out.polylines.reserve(line_count + _diagram.line_annotations.size());
    }
    populate_pages(blocks);
    SampleMarkerResolver markers(*_style_source);
    // Without overrides a sample's style is its category's: the few categories are
    // resolved once each, with their lines' look, and known by where their characters
    // lie (the samples of one group share one text), so a million samples need no
    // hashing, no copy of a style and no search of the looks.
    struct KnownCategory {
        const QChar* characters;
        qsizetype size;
        ResolvedMarkerStyle resolved;
        std::optional<std::uint32_t> line_look;  // once a sample of it has drawn a line
    };
    constexpr std::size_t kKnownCategories = 32;
    std::vector<KnownCategory> known;
    known.reserve(kKnownCategories);
    const bool by_category = !_style_source->offers_style_override_for_sample();
    // The category's entry for a sample without a style of its own.
    const auto known_of_category = [&](const Sample& sample, const QString& category) -> KnownCategory* {
        for (KnownCategory& entry : known)
            if (entry.characters == category.constData() && entry.size == category.size()) return &entry;
        if (known.size() == kKnownCategories) return nullptr;
        return &known.emplace_back(
            KnownCategory{category.constData(), category.size(), markers.resolve(sample, category), std::nullopt});
    };
    const auto known_category = [&](const Sample& sample, const QString& category) -> KnownCategory* {
        return sample.style_override ? nullptr : known_of_category(sample, category);
    };
    if (_options.flat_sample_lines) {
        std::deque<ResolvedMarkerStyle> own_styles;
        const auto resolve = [&](const PlottedSeries& entry,
                                 bool overridden) -> std::pair<const ResolvedMarkerStyle*, std::optional<std::uint32_t>*> {
            const Sample& sample = *entry.series->sample;
            const QString& category = _categories[static_cast<std::size_t>(entry.series - _cache->series.data())];
            // A sample with a style of its own is never one of its category's.
            if (KnownCategory* known_one = by_category && !overridden ? known_of_category(sample, category) : nullptr)
                return {&known_one->resolved, &known_one->line_look};
            return {&own_styles.emplace_back(markers.resolve(sample, category)), nullptr};
        };
        draw_flat_samples(resolve);
        return;
    }
    // The looks, lines and owners go one sample after another; the markers' positions,
    // values and elements, tens of millions of them, are written after, side by side,
    // each series' into its own stretch.
    std::vector<MarkedSeries> marked;
    reserve_in_large_pages(marked, _plotted.size());
    std::size_t marker_total = 0;
    // Each drawn sample's id and name are copied into the record: the counts of a
    // hundred thousand texts spread over the heap, each a miss of the cache. They are
    // fetched a few samples ahead, while the samples before are drawn.
    constexpr std::size_t kAhead = 8;
    for (std::size_t i = 0; i < _plotted.size(); ++i) {
        if (i + kAhead < _plotted.size()) {
            const Sample& coming = *_plotted[i + kAhead].series->sample;
            prefetch_text(coming.sample_id);
            prefetch_text(coming.name);
            prefetch_text(coming.group);
        }
        const PlottedSeries& entry = _plotted[i];
        const Sample& sample = *entry.series->sample;
        const QString& category = _categories[static_cast<std::size_t>(entry.series - _cache->series.data())];
        bool drew_markers = false;
        if (KnownCategory* known_one = by_category ? known_category(sample, category) : nullptr) {
            drew_markers = draw_series(entry, known_one->resolved, marker_total, &known_one->line_look);
        } else {
            drew_markers = draw_series(entry, markers.resolve(sample, category), marker_total);
        }
        if (drew_markers) {
            marked.push_back({&entry, marker_total});
            marker_total += entry.series->points.size();
        }
    }
    if (marker_total == 0) return;
    sample_markers.positions.resize(marker_total);
    sample_markers.values.resize(marker_total);
    sample_markers.element_indices.resize(marker_total);
    in_chunks(marked.size(), kSamplesPerChunk, [&](std::size_t begin, std::size_t end) {
        for (std::size_t k = begin; k < end; ++k) {
            const PlottedSeries& entry = *marked[k].entry;
            std::size_t at = marked[k].first_marker;
            for (const NormalizedPoint& p : entry.series->points) {
                sample_markers.positions[at] = scene_point(entry, p);
                sample_markers.values[at] = p.value;
                sample_markers.element_indices[at] = p.index;
                ++at;
            }
        }
    });
}

template <class Resolve>
void MultielementRender::draw_flat_samples(Resolve&& resolve)
{
    static const QSet<QString> no_selection;
    const QSet<QString>& selected = _options.selected_sample_ids ? *_options.selected_sample_ids : no_selection;
    MultielementSampleLines& flat = _out.sample_lines;
    MultielementMarkers& sample_markers = _out.sample_markers;
    // What a sample draws: its style, its lines' look and how many lines; whether it
    // draws markers (its lines then run through their positions, else through points
    // of their own).
    struct Drawn {
        const ResolvedMarkerStyle* resolved = nullptr;
        std::uint32_t look = 0;
        std::uint32_t lines = 0;      // its pattern's lines, were it drawn with lines
        std::uint32_t points = 0;     // the points on them
        bool markers = false;
        bool overridden = false;      // the sample has a style of its own
    };
    // Where a stretch's first sample puts its owner, lines, own points, look and markers.
    struct Places {
        std::size_t owner = 0, line = 0, point = 0, run = 0, marker = 0;
    };
    const std::size_t count = _plotted.size();
    const std::size_t stretches = balanced_stretches_for(count, kSamplesPerChunk);
    std::vector<Drawn> drawn(count);
    std::vector<Places> from(stretches);
    // The patterns' lines are counted side by side; then, in order, each sample's style
    // is settled (the looks' table numbers looks by the first sample drawing a line in
    // each) and its places counted. The samples' texts are copied below.
    in_chunks(count, kSamplesPerChunk, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const CachedMultielementSeries& series = *_plotted[i].series;
            drawn[i].overridden = static_cast<bool>(series.sample->style_override);
            const std::span<const NormalizedPoint> all = series.points;
            for (std::size_t start = 0, stop = 0; start < all.size(); start = stop) {
                stop = run_end(all, start);
                if (stop - start < 2) continue;
                ++drawn[i].lines;
                drawn[i].points += static_cast<std::uint32_t>(stop - start);
            }
        }
    });
    Places next;
    for (std::size_t i = 0, stretch = 0; i < count; ++i) {
        while (stretch < stretches && i == count * stretch / stretches) from[stretch++] = next;
        const PlottedSeries& entry = _plotted[i];
        Drawn& own = drawn[i];
        const auto [resolved, line_look] = resolve(entry, own.overridden);
        own.resolved = resolved;
        own.markers = _style.show_markers && !resolved->hide_point_symbol;
        if (!(_style.show_lines && resolved->draw_line)) own.lines = 0;
        if (own.lines > 0) {
            if (line_look && *line_look) {
                own.look = **line_look;
            } else {
                own.look = flat.look_index(line_look_of(*resolved));
                if (line_look) *line_look = own.look;
            }
            ++next.owner;
            next.line += own.lines;
            if (!own.markers) next.point += own.points;
        }
        if (own.markers) {
            ++next.run;
            next.marker += entry.series->points.size();
        }
    }
    // The lines, points and markers' positions are left unset until their samples write
    // them; the owners and looks, which hold texts, are made side by side.
    run_in_stretches(2, 2, [&](std::size_t part, std::size_t, std::size_t) {
        if (part == 0) flat.owners.resize(next.owner);
        else sample_markers.runs.resize(next.run);
    });
    flat.lines.resize(next.line);
    flat.points.resize(next.point);
    sample_markers.positions.resize(next.marker);
    sample_markers.values.resize(next.marker);
    sample_markers.element_indices.resize(next.marker);
    constexpr std::size_t kAhead = 8;
    run_in_stretches(count, stretches, [&](std::size_t stretch, std::size_t begin, std::size_t end) {
        Places at = from[stretch];
        for (std::size_t i = begin; i < end; ++i) {
            if (i + kAhead < end) {
                const Sample& coming = *_plotted[i + kAhead].series->sample;
                prefetch_text(coming.sample_id);
                prefetch_text(coming.name);
            }
            const PlottedSeries& entry = _plotted[i];
            const Sample& sample = *entry.series->sample;
            const Drawn& own = drawn[i];
            const std::span<const NormalizedPoint> all = entry.series->points;
            if (own.lines > 0) {
                const auto owner = static_cast<std::uint32_t>(at.owner++);
                flat.owners[owner] = {sample.sample_id, sample.name, own.look, !own.markers};
                for (std::size_t start = 0, stop = 0; start < all.size(); start = stop) {
                    stop = run_end(all, start);
                    if (stop - start < 2) continue;
                    const auto points = static_cast<std::uint32_t>(stop - start);
                    if (own.markers) {
                        flat.lines[at.line++] = {static_cast<std::uint32_t>(at.marker + start), points, owner};
                        continue;
                    }
                    flat.lines[at.line++] = {static_cast<std::uint32_t>(at.point), points, owner};
                    for (std::size_t k = start; k < stop; ++k) flat.points[at.point++] = scene_point(entry, all[k]);
                }
            }
            if (!own.markers) continue;
            const bool is_selected = !selected.isEmpty() && selected.contains(sample.sample_id);
            sample_markers.runs[at.run++] = {
                sample_render_point(sample, {}, *own.resolved, _diagram_style, _style.sample_edge_color, is_selected),
                at.marker};
            for (const NormalizedPoint& p : all) {
                sample_markers.positions[at.marker] = scene_point(entry, p);
                sample_markers.values[at.marker] = p.value;
                sample_markers.element_indices[at.marker] = p.index;
                ++at.marker;
            }
        }
    });
}

Point MultielementRender::scene_point(const PlottedSeries& entry, const NormalizedPoint& p) const
{
    const double y = _cached_logs ? scene_y_of_log(_cache->log_values[entry.first_log +
                                                                       static_cast<std::size_t>(&p - entry.series->points.data())])
                                 : scene_y(p.value);
    // A series built for these elements never leaves the slots; anything else is mapped directly.
    const bool in_slots = p.index >= 0 && p.index < _element_count;
    return Point{in_slots ? _slot_x[static_cast<std::size_t>(p.index)] : scene_x(p.index), y};
}

MultielementSampleLines::Look MultielementRender::line_look_of(const ResolvedMarkerStyle& resolved) const
{
    return {.color = resolved.marker_color,
            .width = std::max(0.1, _style.sample_line_width),
            .line_style = QStringLiteral("solid"),
            .opacity = _diagram_style.marker_opacity};
}

bool MultielementRender::draw_series(const PlottedSeries& entry, const ResolvedMarkerStyle& resolved,
                                     std::size_t first_marker, std::optional<std::uint32_t>* line_look)
{
    static const QSet<QString> no_selection;
    const QSet<QString>& selected = _options.selected_sample_ids ? *_options.selected_sample_ids : no_selection;
    const CachedMultielementSeries* series = entry.series;
    const Sample& sample = *series->sample;
    if (_style.show_lines && resolved.draw_line && _options.flat_sample_lines) {
        draw_flat_lines(entry, resolved, first_marker, line_look);
    } else if (_style.show_lines && resolved.draw_line) {
        // The runs of multielement_line_runs, walked in place rather than copied.
        const std::span<const NormalizedPoint> all = series->points;
        for (std::size_t start = 0, end = 0; start < all.size(); start = end) {
            end = run_end(all, start);
            if (end - start < 2) continue;
            RenderPolyline item;
            item.kind = QStringLiteral("sample_line");
            item.points.reserve(end - start);
            for (std::size_t i = start; i < end; ++i) item.points.push_back(scene_point(entry, all[i]));
            item.color = resolved.marker_color;
            item.width = std::max(0.1, _style.sample_line_width);
            item.line_style = QStringLiteral("solid");
            item.annotation_id = sample.sample_id;
            item.tooltip = sample.name;
            item.opacity = _diagram_style.marker_opacity;
            _out.polylines.push_back(std::move(item));
        }
    }
    if (!_style.show_markers || resolved.hide_point_symbol) return false;
    const bool is_selected = !selected.isEmpty() && selected.contains(sample.sample_id);
    // The markers of one sample share their look; each adds only its position, value
    // and element.
    _out.sample_markers.runs.push_back(
        {sample_render_point(sample, {}, resolved, _diagram_style, _style.sample_edge_color, is_selected),
         first_marker});
    return true;
}

void MultielementRender::draw_flat_lines(const PlottedSeries& entry, const ResolvedMarkerStyle& resolved,
                                         std::size_t first_marker, std::optional<std::uint32_t>* line_look)
{
    const Sample& sample = *entry.series->sample;
    const std::span<const NormalizedPoint> all = entry.series->points;
    MultielementSampleLines& flat = _out.sample_lines;
    // A sample whose markers are drawn next has its points there, in series order.
    const bool own_points = !_style.show_markers || resolved.hide_point_symbol;
    const std::size_t base = own_points ? 0 : first_marker;
    bool owner_added = false;
    for (std::size_t start = 0, end = 0; start < all.size(); start = end) {
        end = run_end(all, start);
        if (end - start < 2) continue;
        if (!owner_added) {
            std::uint32_t look = 0;
            if (line_look && *line_look) {
                look = **line_look;
            } else {
                look = flat.look_index(line_look_of(resolved));
                if (line_look) *line_look = look;
            }
            flat.add_owner(sample.sample_id, sample.name, look, own_points);
            owner_added = true;
        }
        if (own_points) {
            flat.add_line(static_cast<std::uint32_t>(flat.points.size()), static_cast<std::uint32_t>(end - start));
            for (std::size_t i = start; i < end; ++i) flat.points.push_back(scene_point(entry, all[i]));
        } else {
            flat.add_line(static_cast<std::uint32_t>(base + start), static_cast<std::uint32_t>(end - start));
        }
    }
}

void MultielementRender::draw_point_annotations()
{
    PointAnnotationItems annotations = render_diagram_point_annotations(
        _diagram,
        {.coordinate_system = ANNOTATION_MULTIELEMENT_LOG,
         .data_to_scene = [&](const AnnotationDataPoint& p) -> std::optional<Point> {
             return multielement_data_to_scene(annotation_text(p, 0), annotation_number(p, 1), _elements, _y_range,
                                               _plot, _style.x_category_padding);
         },
         .point_visible = [&](const AnnotationDataPoint& p) {
             return p.size() >= 2 && _elements.contains(annotation_text(p, 0)) &&
                    value_in_range(annotation_number(p, 1), _y_range);
         },
         .font_family = _style.font_family,
         .text_scale = _text_scale});
    append_all(_out.polylines, std::move(annotations.polylines));
    append_all(_out.texts, std::move(annotations.texts));
}

void MultielementRender::count_diagnostics()
{
    MultielementDiagnostics& diagnostics = _out.diagnostics;
    const std::vector<CachedMultielementSeries>& all = _cache->series;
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
            own.missing += static_cast<int>(series.missing_elements.size());
            own.nonpositive += static_cast<int>(series.nonpositive_elements.size());
            own.missing_normalization += static_cast<int>(series.missing_normalization.size());
            own.invalid_normalization += static_cast<int>(series.invalid_normalization.size());
            // Exactly the series that series_warning writes a text for.
            if (plottable && series.missing_elements.isEmpty() && series.nonpositive_elements.isEmpty()
                && series.missing_normalization.isEmpty() && series.invalid_normalization.isEmpty())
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

}  // namespace

RenderedMultielementDiagram render_multielement_diagram(const Diagram& diagram, const QStringList& elements,
                                                        const NormalizationTable& normalization,
                                                        const MultielementRenderOptions& options)
{
    return MultielementRender(diagram, elements, normalization, options).run();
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

#include "diagrams/tas_rendering.h"

#include "core/diagram/diagram.h"
#include "core/errors.h"
#include "core/number_text.h"
#include "core/style_fields_table.h"
#include "diagrams/annotation_rendering.h"
#include "diagrams/axis_titles.h"
#include "diagrams/calibrated_template_image.h"
#include "diagrams/label_placement.h"
#include "diagrams/legend_rendering.h"
#include "diagrams/resize_handle.h"
#include "diagrams/tas_geometry_helpers.h"
#include "diagrams/tick_layout.h"
#include "geochem/derived.h"


#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <tuple>

namespace varonite {

// ---- Style and records -------------------------------------------------------------

QString to_text(FieldLabelMode mode)
{
    switch (mode) {
    case FieldLabelMode::FULL: return QStringLiteral("full");
    case FieldLabelMode::HIDDEN: return QStringLiteral("hidden");
    case FieldLabelMode::CODES: break;
    }
    return QStringLiteral("codes");
}

FieldLabelMode parse_field_label_mode(QStringView text)
{
    if (text == u"full") return FieldLabelMode::FULL;
    if (text == u"hidden") return FieldLabelMode::HIDDEN;
    return FieldLabelMode::CODES;
}

namespace {

const StyleFieldTable<TasStyle>& tas_style_table()
{
    static const auto* table = [] {
        auto* t = new StyleFieldTable<TasStyle>(QStringLiteral("TasStyle"));
        t->shared_record("diagram_style", &TasStyle::diagram_style);
        t->text("axis_color", &TasStyle::axis_color);
        t->text("grid_color", &TasStyle::grid_color);
        t->text("tick_color", &TasStyle::tick_color);
        t->text("boundary_color", &TasStyle::boundary_color);
        t->text("text_color", &TasStyle::text_color);
        t->text("font_family", &TasStyle::font_family);
        t->number("field_label_font_size", &TasStyle::field_label_font_size);
        t->choice("field_label_mode", &TasStyle::field_label_mode,
                  {{FieldLabelMode::CODES, "codes"}, {FieldLabelMode::FULL, "full"}, {FieldLabelMode::HIDDEN, "hidden"}});
        t->number("field_boundary_line_width", &TasStyle::field_boundary_line_width);
        t->boolean("show_irvine_baragar_line", &TasStyle::show_irvine_baragar_line);
        t->text("irvine_baragar_line_color", &TasStyle::irvine_baragar_line_color);
        t->number("irvine_baragar_line_width", &TasStyle::irvine_baragar_line_width);
        t->number("axis_title_offset", &TasStyle::axis_title_offset);
        t->number("tick_label_gap_px", &TasStyle::tick_label_gap_px);
        t->number("axis_title_gap_px", &TasStyle::axis_title_gap_px);
        t->text("sample_color", &TasStyle::sample_color);
        t->text("sample_edge_color", &TasStyle::sample_edge_color);
        t->text("sample_shape", &TasStyle::sample_shape);
        t->number("left_margin", &TasStyle::left_margin);
        t->number("right_margin", &TasStyle::right_margin);
        t->number("top_margin", &TasStyle::top_margin);
        t->number("bottom_margin", &TasStyle::bottom_margin);
        return t;
    }();
    return *table;
}


}  // namespace

const StyleFamily& style_family(const TasStyle*) { return tas_style_table(); }

bool TasStyle::operator==(const TasStyle& other) const
{
    const bool same_diagram_style = diagram_style == other.diagram_style ||
                                    (diagram_style && other.diagram_style && *diagram_style == *other.diagram_style);
    return same_diagram_style &&
           std::tie(axis_color, grid_color, tick_color, boundary_color, text_color, font_family, field_label_font_size,
                    field_label_mode, field_boundary_line_width, show_irvine_baragar_line, irvine_baragar_line_color,
                    irvine_baragar_line_width, axis_title_offset, tick_label_gap_px, axis_title_gap_px, sample_color,
                    sample_edge_color, sample_shape, left_margin, right_margin, top_margin, bottom_margin) ==
               std::tie(other.axis_color, other.grid_color, other.tick_color, other.boundary_color, other.text_color,
                        other.font_family, other.field_label_font_size, other.field_label_mode,
                        other.field_boundary_line_width, other.show_irvine_baragar_line,
                        other.irvine_baragar_line_color, other.irvine_baragar_line_width, other.axis_title_offset,
                        other.tick_label_gap_px, other.axis_title_gap_px, other.sample_color, other.sample_edge_color,
                        other.sample_shape, other.left_margin, other.right_margin, other.top_margin,
                        other.bottom_margin);
}

Record TasStyle::to_dict() const { return family_style_to_dict(tas_style_table(), this); }

TasStyle TasStyle::from_dict(const Record& data)
{
    TasStyle style;
    family_style_from_dict(tas_style_table(), &style, data);
    return style;
}

// ---- Plot frame and transforms -------------------------------------------------------

Rect plot_rect(double width, double height, const TasStyle& style)
{
    return {width * style.left_margin, height * style.top_margin, width * (1.0 - style.right_margin),
            height * (1.0 - style.bottom_margin)};
}

namespace {

bool usable_range(double x_min, double x_max, double y_min, double y_max)
{
    // A stored range that is not finite would give infinite spans, coordinates and
    // tick counts; it is passed over like an empty one.
    return std::isfinite(x_min) && std::isfinite(x_max) && std::isfinite(y_min) && std::isfinite(y_max) &&
           x_min < x_max && y_min < y_max;
}

}  // namespace

Domain normalized_tas_domain(const Diagram& diagram, const TasGeometry& geometry, const std::optional<Domain>& domain)
{
    if (domain && usable_range(domain->x_min, domain->x_max, domain->y_min, domain->y_max)) return *domain;
    if (diagram.custom_axis_range_enabled && usable_range(diagram.x_min, diagram.x_max, diagram.y_min, diagram.y_max))
        return {diagram.x_min, diagram.x_max, diagram.y_min, diagram.y_max};
    return geometry.default_domain();
}

Point data_to_scene(Point point, const Domain& domain, const Rect& plot)
{
    const double x_span = domain.x_max - domain.x_min;
    const double y_span = domain.y_max - domain.y_min;
    if (x_span == 0.0 || y_span == 0.0)
        throw ZeroDivisionError(QStringLiteral("The visible range has no width or no height."));
    return {plot.left + (point.x - domain.x_min) / x_span * (plot.right - plot.left),
            plot.bottom - (point.y - domain.y_min) / y_span * (plot.bottom - plot.top)};
}

Point scene_to_data(Point point, const Domain& domain, const Rect& plot)
{
    const double width = plot.right - plot.left;
    const double height = plot.bottom - plot.top;
    if (width == 0.0 || height == 0.0) throw ZeroDivisionError(QStringLiteral("The plot area has no width or no height."));
    return {domain.x_min + (point.x - plot.left) / width * (domain.x_max - domain.x_min),
            domain.y_min + (plot.bottom - point.y) / height * (domain.y_max - domain.y_min)};
}

std::vector<double> tas_axis_ticks(const TasGeometry& geometry, QStringView axis_name, const Domain& domain)
{
    const bool x = axis_name == u"x";
    const AxisSpec& axis = x ? geometry.x_axis : geometry.y_axis;
    const double minimum = x ? domain.x_min : domain.y_min;
    const double maximum = x ? domain.x_max : domain.y_max;
    if (domain == geometry.default_domain()) return axis_ticks(axis, minimum, maximum);
    return ticks(minimum, maximum, axis.tick_step);
}

QString format_number(double value)
{
    if (std::isnan(value)) return QStringLiteral("nan");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    if (value == std::trunc(value)) {
        if (value == 0.0) return QStringLiteral("0");
        return format_fixed(value, 0);
    }
    return format_general(value, 6);
}

bool point_in_domain(Point point, const Domain& domain)
{
    return domain.x_min <= point.x && point.x <= domain.x_max && domain.y_min <= point.y && point.y <= domain.y_max;
}

namespace {

// The sample's TAS point, when both coordinates are finite.
std::optional<Point> tas_point(const Sample& sample)
{
    const std::optional<double> sio2 = sample.value(QStringLiteral("SiO2"));
    if (!sio2) return std::nullopt;
    const std::optional<double> alkalis = total_alkalis(sample);
    if (!alkalis) return std::nullopt;
    return Point{*sio2, *alkalis};
}

}  // namespace

bool valid_tas_sample(const Sample& sample, const Domain& domain)
{
    const std::optional<Point> point = tas_point(sample);
    return point && point_in_domain(*point, domain);
}

// ---- Clipping ----------------------------------------------------------------------

std::optional<std::pair<Point, Point>> clip_line_to_domain(Point start, Point end, const Domain& domain)
{
    const double dx = end.x - start.x;
    const double dy = end.y - start.y;
    const double tests[4][2] = {{-dx, start.x - domain.x_min},
                                {dx, domain.x_max - start.x},
                                {-dy, start.y - domain.y_min},
                                {dy, domain.y_max - start.y}};
    double u0 = 0.0;
    double u1 = 1.0;
    for (const auto& [p, q] : tests) {
        if (p == 0.0) {
            if (q < 0.0) return std::nullopt;
            continue;
        }
        const double ratio = q / p;
        if (p < 0.0) {
            if (ratio > u1) return std::nullopt;
            u0 = std::max(u0, ratio);
        } else {
            if (ratio < u0) return std::nullopt;
            u1 = std::min(u1, ratio);
        }
    }
    return std::pair{Point{start.x + u0 * dx, start.y + u0 * dy}, Point{start.x + u1 * dx, start.y + u1 * dy}};
}

std::vector<std::vector<Point>> clip_polyline_to_domain(const std::vector<Point>& points, const Domain& domain)
{
    std::vector<std::vector<Point>> pieces;
    std::vector<Point> current;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const auto clipped = clip_line_to_domain(points[i - 1], points[i], domain);
        if (!clipped) {
            if (!current.empty()) pieces.push_back(std::move(current));
            current.clear();
        } else if (current.empty()) {
            current = {clipped->first, clipped->second};
        } else if (close_points(current.back(), clipped->first)) {
            current.push_back(clipped->second);
        } else {
            pieces.push_back(std::move(current));
            current = {clipped->first, clipped->second};
        }
    }
    if (!current.empty()) pieces.push_back(std::move(current));
    std::erase_if(pieces, [](const std::vector<Point>& piece) { return piece.size() < 2; });
    return pieces;
}

std::vector<Point> clip_polygon_edge(const std::vector<Point>& points, const std::function<bool(const Point&)>& inside,
                                     const std::function<Point(const Point&, const Point&)>& intersect)
{
    std::vector<Point> output;
    if (points.empty()) return output;
    Point previous = points.back();
    bool previous_inside = inside(previous);
    for (const Point& current : points) {
        const bool current_inside = inside(current);
        if (current_inside) {
            if (!previous_inside) output.push_back(intersect(previous, current));
            output.push_back(current);
        } else if (previous_inside) {
            output.push_back(intersect(previous, current));
        }
        previous = current;
        previous_inside = current_inside;
    }
    return output;
}

std::vector<Point> clip_polygon_to_domain(const std::vector<Point>& points, const Domain& domain)
{
    std::vector<Point> working = points;
    if (working.empty()) return working;
    const Domain d = domain;
    working = clip_polygon_edge(
        working, [&d](const Point& p) { return p.x >= d.x_min; },
        [&d](const Point& a, const Point& b) { return intersect_vertical(a, b, d.x_min); });
    if (working.empty()) return working;
    working = clip_polygon_edge(
        working, [&d](const Point& p) { return p.x <= d.x_max; },
        [&d](const Point& a, const Point& b) { return intersect_vertical(a, b, d.x_max); });
    if (working.empty()) return working;
    working = clip_polygon_edge(
        working, [&d](const Point& p) { return p.y >= d.y_min; },
        [&d](const Point& a, const Point& b) { return intersect_horizontal(a, b, d.y_min); });
    if (working.empty()) return working;
    return clip_polygon_edge(
        working, [&d](const Point& p) { return p.y <= d.y_max; },
        [&d](const Point& a, const Point& b) { return intersect_horizontal(a, b, d.y_max); });
}

Point intersect_vertical(Point start, Point end, double x)
{
    if (end.x == start.x) return {x, start.y};
    const double t = (x - start.x) / (end.x - start.x);
    return {x, start.y + t * (end.y - start.y)};
}

Point intersect_horizontal(Point start, Point end, double y)
{
    if (end.y == start.y) return {start.x, y};
    const double t = (y - start.y) / (end.y - start.y);
    return {start.x + t * (end.x - start.x), y};
}

bool close_points(Point first, Point second)
{
    return std::abs(first.x - second.x) < 1e-9 && std::abs(first.y - second.y) < 1e-9;
}

// ---- Field labels --------------------------------------------------------------------

FieldLabelMode normalized_field_label_mode(const FieldLabelModeValue& mode)
{
    if (const auto* member = std::get_if<FieldLabelMode>(&mode)) return *member;
    return parse_field_label_mode(std::get<QString>(mode));
}

std::optional<QString> field_label_text(const QString& code, const QString& full_name, const FieldLabelModeValue& mode)
{
    switch (normalized_field_label_mode(mode)) {
    case FieldLabelMode::HIDDEN: return std::nullopt;
    case FieldLabelMode::FULL: return full_name;
    case FieldLabelMode::CODES: break;
    }
    return code;
}

Point field_label_position(Point code_position, Point full_position, const FieldLabelModeValue& mode)
{
    return normalized_field_label_mode(mode) == FieldLabelMode::FULL ? full_position : code_position;
}

QString tas_field_label_id(const QString& label_code)
{
    QString normalized;
    normalized.reserve(label_code.size());
    for (char32_t c : label_code.toUcs4()) {
        if (QChar::isLetterOrNumber(c)) normalized += QString::fromUcs4(&c, 1);
        else normalized += u'_';
    }
    qsizetype first = 0;
    qsizetype last = normalized.size();
    while (first < last && normalized.at(first) == u'_') ++first;
    while (last > first && normalized.at(last - 1) == u'_') --last;
    normalized = normalized.mid(first, last - first);
    if (normalized.isEmpty()) normalized = QStringLiteral("field");
    return TAS_FIELD_LABEL_ID_PREFIX + normalized;
}

Point clamped_tas_field_label_position(Point position, const Rect& canvas_bounds)
{
    return {std::max(canvas_bounds.left, std::min(position.x, canvas_bounds.right)),
            std::max(canvas_bounds.top, std::min(position.y, canvas_bounds.bottom))};
}

Point set_tas_field_label_position(DiagramStyle& style, const QString& key, Point default_position,
                                   Point desired_position, const Rect& canvas_bounds)
{
    const Point position = clamped_tas_field_label_position(desired_position, canvas_bounds);
    const double dx = position.x - default_position.x;
    const double dy = position.y - default_position.y;
    if (std::abs(dx) < 1e-9 && std::abs(dy) < 1e-9) style.tas_field_label_offsets.erase(key);
    else style.tas_field_label_offsets[key] = PointOffset{dx, dy};
    return position;
}

void reset_tas_field_label_offsets(DiagramStyle& style) { style.tas_field_label_offsets.clear(); }

// ---- Axis text -------------------------------------------------------------------

namespace {

const DiagramStyle& effective_diagram_style(const Diagram& diagram, const TasStyle& style)
{
    return style.diagram_style ? *style.diagram_style : diagram.diagram_style();
}

}  // namespace

AxisTextLayout axis_text_layout(const Diagram& diagram, const TasGeometry& geometry, const Domain& domain,
                                const TasStyle& style, double view_scale)
{
    const double scale = std::max(std::abs(view_scale), 1e-06);
    const DiagramStyle& diagram_style = effective_diagram_style(diagram, style);
    const double tick_size = diagram_style.tick_label_font_size;
    const double title_size = diagram_style.axis_title_font_size;
    const double outward_tick_length = outside_tick_extent(diagram_style.major_tick_length, diagram_style.tick_direction);
    const double tick_label_offset_px = std::max(style.tick_label_gap_px, outward_tick_length * scale + 3.0);

    qsizetype longest_y_tick = 0;
    for (double value : tas_axis_ticks(geometry, u"y", domain))
        longest_y_tick = std::max(longest_y_tick, static_cast<qsizetype>(format_number(value).toUcs4().size()));
    if (longest_y_tick == 0) longest_y_tick = 1;

    const double x_tick_extent_px = tick_size * 1.5;
    const double y_tick_extent_px = static_cast<double>(longest_y_tick) * tick_size * 0.75;
    const double title_half_extent_px = title_size * 0.75;
    const double x_title_offset_px = std::max(
        style.axis_title_offset, tick_label_offset_px + x_tick_extent_px + style.axis_title_gap_px + title_half_extent_px);
    const double y_title_offset_px = std::max(
        style.axis_title_offset, tick_label_offset_px + y_tick_extent_px + style.axis_title_gap_px + title_half_extent_px);
    return {scale, tick_label_offset_px / scale, x_title_offset_px / scale, y_title_offset_px / scale};
}

Point view_adjusted_text_origin(Point position, double bounds_width_px, double bounds_height_px, QStringView anchor,
                                double view_scale)
{
    const double scale = std::max(std::abs(view_scale), 1e-06);
    const double width = bounds_width_px / scale;
    const double height = bounds_height_px / scale;
    if (anchor == u"center") return {position.x - width / 2.0, position.y - height / 2.0};
    if (anchor == u"right") return {position.x - width, position.y - height / 2.0};
    if (anchor == u"left") return {position.x, position.y - height / 2.0};
    if (anchor == u"top") return {position.x - width / 2.0, position.y};
    return position;
}

// ---- Renderer --------------------------------------------------------------------

double scaled_line_width(double base_width, const DiagramStyle& style) { return base_width * style.diagram_line_scale; }

namespace {

struct FrameContext {
    const Domain& domain;
    const Rect& plot;
    Point map(Point p) const { return data_to_scene(p, domain, plot); }
};

const QString SIO2 = QStringLiteral("SiO2");
const QString KIND_GRID = QStringLiteral("grid");
const QString KIND_AXIS = QStringLiteral("axis");
const QString KIND_OPPOSITE_AXIS = QStringLiteral("opposite_axis");
const QString KIND_MINOR_TICK = QStringLiteral("minor_tick");
const QString KIND_OPPOSITE_MINOR_TICK = QStringLiteral("opposite_minor_tick");
const QString KIND_TICK = QStringLiteral("tick");
const QString KIND_OPPOSITE_TICK = QStringLiteral("opposite_tick");
const QString KIND_AXIS_LABEL = QStringLiteral("axis_label");
const QString KIND_BOUNDARY = QStringLiteral("boundary");
const QString KIND_IRVINE_BARAGAR = QStringLiteral("irvine_baragar_1971");
const QString KIND_FIELD_LABEL = QStringLiteral("field_label");
const QString SOLID = QStringLiteral("solid");

RenderLine make_line(const QString& kind, Point start, Point end, const QString& color, double width)
{
    RenderLine line;
    line.kind = kind;
    line.start = start;
    line.end = end;
    line.color = color;
    line.width = width;
    line.line_style = SOLID;
    return line;
}

}  // namespace

RenderedTasDiagram render_tas_diagram(const Diagram& diagram, const TasRenderOptions& options)
{
    const TasGeometry& geometry = options.geometry ? *options.geometry : TAS_GEOMETRY;

    // 1-3: visible range, styles, grid switch and selection.
    const Domain domain = normalized_tas_domain(diagram, geometry, options.domain);
    const TasStyle style = options.style.value_or(TasStyle{});
    const DiagramStyle& diagram_style = effective_diagram_style(diagram, style);
    const bool include_grid = options.include_grid.value_or(diagram_style.show_grid);
    static const QSet<QString> no_selection;
    const QSet<QString>& selected = options.selected_sample_ids ? *options.selected_sample_ids : no_selection;

    // 4: canvas and plot.
    const double plot_canvas_width = diagram.figure_width * DISPLAY_UNITS_PER_CM;
    const double plot_canvas_height = diagram.figure_height * DISPLAY_UNITS_PER_CM;
    const Rect plot = plot_rect(plot_canvas_width, plot_canvas_height, style);
    const Rect original_canvas{0.0, 0.0, plot_canvas_width, plot_canvas_height};
    const FrameContext frame{domain, plot};
    // Checked once here so that an empty range fails before any item is made.
    (void)frame.map({domain.x_min, domain.y_min});

    // 5: legend areas. Styles are inferred from every sample, the legend lists only
    // the plotted ones.
    const std::span<const SamplePtr> all_samples = options.samples;
    const bool infer_styles =
        !options.group_style_source && !(options.group_styles && !options.group_styles->empty());
    // One pass reads each sample's TAS point and legend category while the sample is
    // in cache; the style inference and the legend then need only the first sample of
    // each category, in order of appearance, which gives them the same result.
    const GroupStyleSource* classifier = options.group_style_source;
    std::vector<SamplePtr> visible_samples;
    std::vector<Point> visible_points;
    std::vector<QString> visible_categories;
    visible_samples.reserve(all_samples.size());
    visible_points.reserve(all_samples.size());
    visible_categories.reserve(all_samples.size());
    std::vector<SamplePtr> first_of_category;
    std::vector<SamplePtr> first_visible_of_category;
    QSet<QString> seen_categories;
    QSet<QString> seen_visible_categories;
    for (const SamplePtr& sample : all_samples) {
        if (!sample) continue;
        QString category = sample_legend_category(*sample, classifier);
        if (infer_styles && !seen_categories.contains(category)) {
            seen_categories.insert(category);
            first_of_category.push_back(sample);
        }
        const std::optional<Point> point = tas_point(*sample);
        if (point && point_in_domain(*point, domain)) {
            if (!seen_visible_categories.contains(category)) {
                seen_visible_categories.insert(category);
                first_visible_of_category.push_back(sample);
            }
            visible_samples.push_back(sample);
            visible_points.push_back(*point);
            visible_categories.push_back(std::move(category));
        }
    }
    const RenderStyleChoice styles(options.group_style_source, options.group_styles, first_of_category);
    const GroupStyleSource* style_source = &styles.source();
    std::vector<RenderLegendEntry> legend_entries =
        build_legend_entries(first_visible_of_category, *style_source, style.sample_edge_color);
    const DiagramAreas areas =
        diagram_areas(plot_canvas_width, plot_canvas_height, plot, diagram_style, legend_entries);

    // 6: axis text layout and text scale.
    const AxisTextLayout layout = axis_text_layout(diagram, geometry, domain, style, options.view_scale);
    const double text_scale = options.scale_text_for_view ? 1.0 / layout.view_scale : 1.0;

    // 7: the record and its lists.
    RenderedTasDiagram out;
    out.width = areas.extended_canvas.right - areas.extended_canvas.left;
    out.height = areas.extended_canvas.bottom - areas.extended_canvas.top;
    out.plot_area = plot;
    out.original_diagram_canvas_bounds = original_canvas;
    out.extended_canvas_bounds = areas.extended_canvas;
    out.legend_bounds = areas.legend_bounds;
    auto& lines = out.lines;
    auto& polylines = out.polylines;
    auto& texts = out.texts;
    auto& points = out.points;
    auto& polygons = out.polygons;

    // 8: calibrated background image, cut to the visible range.
    out.images = render_calibrated_template_image(
        diagram, {.data_to_scene = [&frame](const Point& p) { return frame.map(p); },
                  .kind = CALIBRATED_TEMPLATE_IMAGE_KIND,
                  .visible_data_rect = CalibratedDataRect{domain.x_min, domain.x_max, domain.y_min, domain.y_max}});

    // 9: polygon annotations, clipped in data units.
    {
        std::vector<const PolygonAnnotation*> sorted;
        for (const PolygonAnnotation& a : diagram.polygon_annotations) sorted.push_back(&a);
        std::stable_sort(sorted.begin(), sorted.end(), [](const PolygonAnnotation* a, const PolygonAnnotation* b) {
            return std::tie(a->z_order, a->id) < std::tie(b->z_order, b->id);
        });
        for (const PolygonAnnotation* a : sorted) {
            if (a->coordinate_system != ANNOTATION_CARTESIAN || !a->visible || a->vertices.size() < 3) continue;
            std::vector<Point> vertices;
            vertices.reserve(a->vertices.size());
            for (const AnnotationPoint& v : a->vertices) {
                if (v.size() < 2 || !std::holds_alternative<double>(v[0]) || !std::holds_alternative<double>(v[1]))
                    throw WrongTypeError(QStringLiteral("A polygon vertex needs two numeric coordinates."));
                vertices.push_back({std::get<double>(v[0]), std::get<double>(v[1])});
            }
            const std::vector<Point> clipped = clip_polygon_to_domain(vertices, domain);
            if (clipped.size() < 3) continue;
            RenderPolygon item;
            item.annotation_id = a->id;
            item.points.reserve(clipped.size());
            for (const Point& p : clipped) item.points.push_back(frame.map(p));
            if (a->fill_enabled) item.fill_color = a->fill_color;
            item.fill_opacity = a->fill_opacity;
            item.border_color = a->border_color;
            item.border_width = a->border_width;
            item.z_order = static_cast<int>(std::clamp<long long>(a->z_order, INT_MIN, INT_MAX));
            item.border_style = a->border_style;
            item.fill_pattern = a->fill_pattern;
            item.fill_pattern_scale = a->fill_pattern_scale;
            item.tooltip = a->name.value_or(QString());
            polygons.push_back(std::move(item));
        }
    }

    // 10: major tick values.
    const std::vector<double> x_major_ticks = tas_axis_ticks(geometry, u"x", domain);
    const std::vector<double> y_major_ticks = tas_axis_ticks(geometry, u"y", domain);
    const auto [left, top, right, bottom] = std::tuple{plot.left, plot.top, plot.right, plot.bottom};

    // 11: grid.
    if (include_grid) {
        const double width = scaled_line_width(diagram_style.grid_line_width, diagram_style);
        for (double x : x_major_ticks)
            lines.push_back(make_line(KIND_GRID, frame.map({x, domain.y_min}), frame.map({x, domain.y_max}),
                                      style.grid_color, width));
        for (double y : y_major_ticks)
            lines.push_back(make_line(KIND_GRID, frame.map({domain.x_min, y}), frame.map({domain.x_max, y}),
                                      style.grid_color, width));
    }

    // 12: axes and frame.
    const bool full_box = diagram_style.frame_mode == FrameMode::FULL_BOX;
    const double axis_width = scaled_line_width(diagram_style.axis_line_width, diagram_style);
    lines.push_back(make_line(KIND_AXIS, {left, bottom}, {right, bottom}, style.axis_color, axis_width));
    lines.push_back(make_line(KIND_AXIS, {left, bottom}, {left, top}, style.axis_color, axis_width));
    if (full_box) {
        lines.push_back(make_line(KIND_OPPOSITE_AXIS, {left, top}, {right, top}, style.axis_color, axis_width));
        lines.push_back(make_line(KIND_OPPOSITE_AXIS, {right, bottom}, {right, top}, style.axis_color, axis_width));
    }
    const double tick_width = scaled_line_width(diagram_style.tick_line_width, diagram_style);
    const TickDirection direction = diagram_style.tick_direction;
    auto tick_line = [&](const QString& kind, Point at, Point outward, double length) {
        const auto [start, end] = tick_segment(at, outward, length, direction);
        lines.push_back(make_line(kind, start, end, style.tick_color, tick_width));
    };
    auto scene_x = [&](double x) { return frame.map({x, domain.y_min}).x; };
    auto scene_y = [&](double y) { return frame.map({domain.x_min, y}).y; };

    // 13: minor ticks, one data unit apart on both axes.
    if (diagram_style.show_minor_ticks) {
        const double length = diagram_style.minor_tick_length;
        for (double x : minor_tick_values(x_major_ticks, 1.0)) {
            const double sx = scene_x(x);
            tick_line(KIND_MINOR_TICK, {sx, bottom}, {0.0, 1.0}, length);
            if (full_box) tick_line(KIND_OPPOSITE_MINOR_TICK, {sx, top}, {0.0, -1.0}, length);
        }
        for (double y : minor_tick_values(y_major_ticks, 1.0)) {
            const double sy = scene_y(y);
            tick_line(KIND_MINOR_TICK, {left, sy}, {-1.0, 0.0}, length);
            if (full_box) tick_line(KIND_OPPOSITE_MINOR_TICK, {right, sy}, {1.0, 0.0}, length);
        }
    }

    // 14: major ticks and their labels.
    {
        const double length = diagram_style.major_tick_length;
        const double label_size = diagram_style.tick_label_font_size * text_scale;
        auto tick_label = [&](double value, Point position, const QString& anchor) {
            RenderText text;
            text.kind = KIND_TICK;
            text.text = format_number(value);
            text.position = position;
            text.color = style.text_color;
            text.font_family = style.font_family;
            text.font_size = label_size;
            text.bold = false;
            text.anchor = anchor;
            texts.push_back(std::move(text));
        };
        const QString top_anchor = QStringLiteral("top");
        const QString right_anchor = QStringLiteral("right");
        for (double x : x_major_ticks) {
            const double sx = scene_x(x);
            tick_line(KIND_TICK, {sx, bottom}, {0.0, 1.0}, length);
            if (full_box) tick_line(KIND_OPPOSITE_TICK, {sx, top}, {0.0, -1.0}, length);
            tick_label(x, {sx, bottom + layout.tick_label_offset}, top_anchor);
        }
        for (double y : y_major_ticks) {
            const double sy = scene_y(y);
            tick_line(KIND_TICK, {left, sy}, {-1.0, 0.0}, length);
            if (full_box) tick_line(KIND_OPPOSITE_TICK, {right, sy}, {1.0, 0.0}, length);
            tick_label(y, {left - layout.tick_label_offset, sy}, right_anchor);
        }
    }

    // 15: axis titles, clamped to the canvas before the legend.
    {
        const double title_size = diagram_style.axis_title_font_size * text_scale;
        const QString center = QStringLiteral("center");
        texts.push_back(axis_title_text(X_AXIS_TITLE, geometry.x_axis.label,
                                        {(left + right) / 2.0, bottom + layout.x_axis_title_offset}, diagram_style,
                                        original_canvas, style.text_color, style.font_family, title_size, true, center,
                                        {.kind = KIND_AXIS_LABEL, .rotation = 0.0, .tooltip = {}}));
        texts.push_back(axis_title_text(Y_AXIS_TITLE, geometry.y_axis.label,
                                        {left - layout.y_axis_title_offset, (top + bottom) / 2.0}, diagram_style,
                                        original_canvas, style.text_color, style.font_family, title_size, true, center,
                                        {.kind = KIND_AXIS_LABEL, .rotation = -90.0, .tooltip = {}}));
    }

    // 16: field boundaries: segments clipped to the range, rays already visible pieces.
    {
        const double width = scaled_line_width(style.field_boundary_line_width, diagram_style);
        for (const TasSegment& segment : geometry.segments) {
            const auto clipped = clip_line_to_domain(geometry.point(segment.start), geometry.point(segment.end), domain);
            if (!clipped) continue;
            lines.push_back(make_line(KIND_BOUNDARY, frame.map(clipped->first), frame.map(clipped->second),
                                      style.boundary_color, width));
        }
        for (const BoundaryRay& ray : geometry.rays) {
            const auto ends = ray_points(geometry, ray, domain);
            if (!ends) continue;
            lines.push_back(
                make_line(KIND_BOUNDARY, frame.map(ends->first), frame.map(ends->second), style.boundary_color, width));
        }
    }

    // 17: the alkaline/subalkaline dividing line, one polyline per visible run.
    if (style.show_irvine_baragar_line) {
        const auto runs = clip_polyline_to_domain(IRVINE_BARAGAR_1971_LINE, domain);
        for (std::size_t index = 0; index < runs.size(); ++index) {
            RenderPolyline item;
            item.kind = KIND_IRVINE_BARAGAR;
            item.points.reserve(runs[index].size());
            for (const Point& p : runs[index]) item.points.push_back(frame.map(p));
            item.color = style.irvine_baragar_line_color;
            item.width = style.irvine_baragar_line_width;
            item.line_style = SOLID;
            item.annotation_id = QStringLiteral("irvine_baragar_1971_") + QString::number(index);
            polylines.push_back(std::move(item));
        }
    }

    // 18: line, arrow and text annotations.
    {
        auto data_point = [](const AnnotationDataPoint& p) {
            return Point{annotation_number(p, 0), annotation_number(p, 1)};
        };
        PointAnnotationItems annotations = render_diagram_point_annotations(
            diagram, {.coordinate_system = ANNOTATION_CARTESIAN,
                      .data_to_scene = [&](const AnnotationDataPoint& p) -> std::optional<Point> {
                          return frame.map(data_point(p));
                      },
                      .point_visible = [&](const AnnotationDataPoint& p) { return point_in_domain(data_point(p), domain); },
                      .font_family = style.font_family,
                      .text_scale = text_scale});
        polylines.insert(polylines.end(), std::make_move_iterator(annotations.polylines.begin()),
                         std::make_move_iterator(annotations.polylines.end()));
        texts.insert(texts.end(), std::make_move_iterator(annotations.texts.begin()),
                     std::make_move_iterator(annotations.texts.end()));
    }

    // 19: field labels at the anchor of the active format plus the stored offset.
    for (const FieldLabel& label : geometry.labels) {
        const std::optional<QString> label_text =
            field_label_text(label.short_text, label.full, style.field_label_mode);
        if (!label_text) continue;
        const QString label_id = tas_field_label_id(label.short_text);
        const Point label_position =
            field_label_position(label.code_label_position, label.full_label_position, style.field_label_mode);
        const Point default_position = frame.map(label_position);
        PointOffset offset;
        if (const auto it = diagram_style.tas_field_label_offsets.find(label_id);
            it != diagram_style.tas_field_label_offsets.end() && std::isfinite(it->second.x) &&
            std::isfinite(it->second.y))
            offset = it->second;  // an offset that is not finite would throw the label into a corner
        const Point final_position = clamped_tas_field_label_position(
            {default_position.x + offset.x, default_position.y + offset.y}, original_canvas);
        const bool has_manual_offset = std::abs(offset.x) > 1e-09 || std::abs(offset.y) > 1e-09;
        if (!has_manual_offset && !point_in_domain(label_position, domain)) continue;
        RenderText text;
        text.kind = KIND_FIELD_LABEL;
        text.text = *label_text;
        text.position = final_position;
        text.color = style.text_color;
        text.font_family = style.font_family;
        text.font_size = style.field_label_font_size * text_scale;
        text.bold = true;
        text.anchor = QStringLiteral("center");
        text.tooltip = label.full;
        text.role = TAS_FIELD_LABEL_ROLE;
        text.text_id = label_id;
        text.draggable = true;
        text.default_position = default_position;
        text.manual_offset = {final_position.x - default_position.x, final_position.y - default_position.y};
        texts.push_back(std::move(text));
    }

    // Field names keep clear of each other and of the field boundaries inside the
    // plot; a name the user dragged stays where it was put.
    place_labels(texts, label_items(texts, {{.kind = KIND_FIELD_LABEL,
                                                      .offsets = &diagram_style.tas_field_label_offsets,
                                                      .may_be_left_out = true}}),
                 label_segments(out, [](const QString& kind) {
                     return kind == KIND_BOUNDARY || kind == KIND_IRVINE_BARAGAR;
                 }),
                 {.frame = plot});

    // 20: one marker per plotted sample.
    points.reserve(visible_samples.size() + legend_entries.size());
    SampleMarkerResolver markers(*style_source);
    for (std::size_t i = 0; i < visible_samples.size(); ++i) {
        const Sample& sample = *visible_samples[i];
        points.push_back(sample_render_point(sample, frame.map(visible_points[i]),
                                             markers.resolve(sample, visible_categories[i]), diagram_style,
                                             style.sample_edge_color,
                                             !selected.isEmpty() && selected.contains(sample.sample_id)));
    }

    // 21: per-category regression lines over the plotted samples.
    {
        std::vector<RegressionObservation> observations;
        observations.reserve(visible_samples.size());
        for (std::size_t i = 0; i < visible_samples.size(); ++i)
            observations.push_back({visible_samples[i].get(), visible_points[i].x, visible_points[i].y});
        RegressionLineOptions regression;
        regression.settings = {.enabled = diagram.linear_regression_enabled,
                               .styles = &diagram.linear_regression_styles};
        regression.samples = all_samples;
        regression.observations = observations;
        regression.group_styles = style_source;
        regression.x_label = SIO2;
        regression.y_label = QStringLiteral("Na2O + K2O");
        regression.data_to_scene = [&frame](const Point& p) { return frame.map(p); };
        regression.scene_bounds = plot;
        RegressionLines fitted = build_regression_lines(regression);
        lines.insert(lines.end(), std::make_move_iterator(fitted.lines.begin()),
                     std::make_move_iterator(fitted.lines.end()));
        out.regression_results = std::move(fitted.results);
    }

    // 22: legend.
    if (areas.legend_bounds) {
        add_legend_render_items(*areas.legend_bounds, legend_entries, diagram_style,
                                legend_render_options(style, text_scale),
                                LegendRenderTargets{lines, texts, points, polygons});
    }

    // 23-24: resize grip and the record.
    const auto [handle_position, handle_bounds] = resize_handle_geometry(original_canvas);
    out.resize_handle_position = handle_position;
    out.resize_handle_bounds = handle_bounds;
    out.legend_entries = std::move(legend_entries);
    out.background_color = diagram_style.background_color;
    return out;
}

}  // namespace varonite

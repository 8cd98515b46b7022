/*
 * Turns a diagram, its samples and a style into a flat record of lines, texts, polygons, images
 * and points in scene units, which screen and file output can draw without knowing the diagram's
 * rules. The visible range is settled first, then a plot rectangle inside the canvas, and data
 * coordinates pass through one linear transform between the two. Shapes are clipped in data units
 * before they are mapped. One renderer object does a single run: it sorts the samples into plotted
 * and skipped, then fills the record step by step, and later steps read what earlier ones left
 * there, such as markers that labels must avoid.
 */
#include "diagrams/tas_rendering.h"

#include "core/diagram/diagram.h"
#include "core/errors.h"
#include "core/number_text.h"
#include "core/prefetch.h"
#include "core/style_fields_table.h"
#include "diagrams/annotation_rendering.h"
#include "diagrams/axis_titles.h"
#include "diagrams/calibrated_template_image.h"
#include "diagrams/empty_notes.h"
#include "diagrams/export_progress.h"
#include "diagrams/label_placement.h"
#include "diagrams/legend_rendering.h"
#include "diagrams/tas_geometry_helpers.h"
#include "diagrams/tick_layout.h"
#include "geochem/derived.h"
#include "platform/thread_parts.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

namespace varonite {

// ---- Style and records -------------------------------------------------------------

QString to_text(FieldLabelMode mode)
{
    switch (mode) {
    case FieldLabelMode::FULL: return QStringLiteral("full");
    case FieldLabelMode::HIDDEN: return QStringLiteral("hidden");
    // Leaves the switch for the common return below, so a value outside the enumeration also reads
    // as "codes".
    case FieldLabelMode::CODES: break;
    }
    return QStringLiteral("codes");
}

// The match is exact and case-sensitive; an empty or unknown text falls back to codes instead of
// failing, so a stored style with an unfamiliar mode still loads.
FieldLabelMode parse_field_label_mode(QStringView text)
{
    if (text == u"full") return FieldLabelMode::FULL;
    if (text == u"hidden") return FieldLabelMode::HIDDEN;
    return FieldLabelMode::CODES;
}

namespace {

// Built on first use and deliberately kept until the process ends, so references to it stay valid
// even while other statics are destroyed. Both directions of the record conversion go through this
// one table, so a field added to the style has to be entered here as well as in the comparison
// below. The quoted names are the keys under which each field is known; renaming one affects
// records already stored under the old key.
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

// The pointer argument is never read; its type alone selects this overload, so a null pointer of
// the right type will do.
const StyleFamily& style_family(const TasStyle*) { return tas_style_table(); }

// Each field appears in both tied lists in the same order. A field left out would let two
// differing styles compare equal, and a field moved in one list only would compare unrelated
// values.
bool TasStyle::operator==(const TasStyle& other) const
{
    // The nested style is held by pointer but compared by content: the same object or two null
    // pointers are equal at once, and one null against one set is unequal.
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
    // Starts from the default style, which the shared reader then fills from the record.
    TasStyle style;
    family_style_from_dict(tas_style_table(), &style, data);
    return style;
}

// ---- Plot frame and transforms -------------------------------------------------------

Rect plot_rect(double width, double height, const TasStyle& style)
{
    // Margins are fractions of the canvas, not lengths. On a canvas 800 wide, a left margin of 0.1
    // puts the left edge at 80 and a right margin of 0.05 puts the right edge at 760. Scene y
    // grows downward, so top is the smaller y value.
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

// Picks the visible range in order of precedence: the caller's range, then the diagram's custom
// range if that is switched on, then the template's default. A range that fails the check is
// skipped silently and the next one is tried, so a bad custom range shows the default view rather
// than an error.
Domain normalized_tas_domain(const Diagram& diagram, const TasGeometry& geometry, const std::optional<Domain>& domain)
{
    if (domain && usable_range(domain->x_min, domain->x_max, domain->y_min, domain->y_max)) return *domain;
    if (diagram.custom_axis_range_enabled && usable_range(diagram.x_min, diagram.x_max, diagram.y_min, diagram.y_max))
        return {diagram.x_min, diagram.x_max, diagram.y_min, diagram.y_max};
    return geometry.default_domain();
}

// Maps linearly from data to scene units without clipping, so points outside the range land
// outside the plot. With x from 35 to 80 and a plot from 80 to 780, the value 57.5 lies halfway
// and maps to 430.
Point data_to_scene(Point point, const Domain& domain, const Rect& plot)
{
    const double x_span = domain.x_max - domain.x_min;
    const double y_span = domain.y_max - domain.y_min;
    if (x_span == 0.0 || y_span == 0.0)
        throw ZeroDivisionError(QStringLiteral("The visible range has no width or no height."));
    // The y part is subtracted from the bottom edge because data y grows upward while scene y
    // grows downward: y_min lands on the bottom edge, y_max on the top.
    return {plot.left + (point.x - domain.x_min) / x_span * (plot.right - plot.left),
            plot.bottom - (point.y - domain.y_min) / y_span * (plot.bottom - plot.top)};
}

// The exact inverse of data_to_scene, apart from rounding. Here the divisor is the size of the
// plot rather than the range, so it is the plot that must not be empty.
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
    // Any name other than "x" is taken as the y axis.
    const bool x = axis_name == u"x";
    const AxisSpec& axis = x ? geometry.x_axis : geometry.y_axis;
    const double minimum = x ? domain.x_min : domain.y_min;
    const double maximum = x ? domain.x_max : domain.y_max;
    // Explicit tick values are made for the template's own range, so they are used only while that
    // range is shown unchanged. Any other range, even one differing in a single bound, gets
    // regular ticks from the step so that a zoomed view is not left with few or none.
    if (domain == geometry.default_domain()) return axis_ticks(axis, minimum, maximum);
    return ticks(minimum, maximum, axis.tick_step);
}

// Whole numbers lose their decimal point, so 45.0 reads "45", while 2.5 goes through the general
// format with six significant digits.
QString format_number(double value)
{
    if (std::isnan(value)) return QStringLiteral("nan");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    if (value == std::trunc(value)) {
        // Negative zero equals zero and is caught here as well, so an axis never shows "-0".
        if (value == 0.0) return QStringLiteral("0");
        return format_fixed(value, 0);
    }
    return format_general(value, 6);
}

// All four borders count as inside. A NaN coordinate fails its comparisons and so is outside.
bool point_in_domain(Point point, const Domain& domain)
{
    return domain.x_min <= point.x && point.x <= domain.x_max && domain.y_min <= point.y && point.y <= domain.y_max;
}

namespace {

// The sample's TAS point, when both coordinates are finite.
std::optional<Point> tas_point(const Sample& sample)
{
    // SiO2 is read first, so the alkali sum is worked out only for samples that can still have a
    // point.
    const std::optional<double> sio2 = sample.value(QStringLiteral("SiO2"));
    if (!sio2) return std::nullopt;
    const std::optional<double> alkalis = total_alkalis(sample);
    if (!alkalis) return std::nullopt;
    return Point{*sio2, *alkalis};
}

}  // namespace

// Needs both a complete point and a place inside the range; false alone does not tell which was
// missing. The renderer makes the same two tests separately because it counts the two cases.
bool valid_tas_sample(const Sample& sample, const Domain& domain)
{
    const std::optional<Point> point = tas_point(sample);
    return point && point_in_domain(*point, domain);
}

// ---- Clipping ----------------------------------------------------------------------

std::optional<std::pair<Point, Point>> clip_line_to_domain(Point start, Point end, const Domain& domain)
{
    // Liang-Barsky clipping: the segment is start + u * (dx, dy) with u from 0 to 1, and each
    // border narrows that interval. What remains between u0 and u1 is the visible part, and its
    // direction from start to end is kept.
    const double dx = end.x - start.x;
    const double dy = end.y - start.y;
    // One row each for left, right, lower and upper border, as {p, q}; a point at u is inside that
    // border when u * p <= q.
    const double tests[4][2] = {{-dx, start.x - domain.x_min},
                                {dx, domain.x_max - start.x},
                                {-dy, start.y - domain.y_min},
                                {dy, domain.y_max - start.y}};
    double u0 = 0.0;
    double u1 = 1.0;
    for (const auto& [p, q] : tests) {
        // The segment runs parallel to this border: it is wholly outside when q is negative,
        // otherwise the border sets no limit. The test also keeps the division below from dividing
        // by zero.
        if (p == 0.0) {
            if (q < 0.0) return std::nullopt;
            continue;
        }
        const double ratio = q / p;
        // A negative p means the segment enters across this border, so it can only raise u0; a
        // positive p means it leaves, so it can only lower u1. From (0, 5) to (20, 5) in a box
        // from 0 to 10, the right border gives 10 / 20, so u1 becomes 0.5 and the piece ends at
        // (10, 5).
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

// Clips a polyline segment by segment and joins neighbouring results into runs. A line that leaves
// the range and comes back gives several runs, so no stroke is drawn across the gap. With fewer
// than two points there is no segment and the result is empty.
std::vector<std::vector<Point>> clip_polyline_to_domain(const std::vector<Point>& points, const Domain& domain)
{
    std::vector<std::vector<Point>> pieces;
    std::vector<Point> current;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const auto clipped = clip_line_to_domain(points[i - 1], points[i], domain);
        if (!clipped) {
            if (!current.empty()) pieces.push_back(std::move(current));
            // A moved-from vector has no promised content, so it is cleared before the next
            // segment tests whether it is empty.
            current.clear();
        } else if (current.empty()) {
            current = {clipped->first, clipped->second};
        } else if (close_points(current.back(), clipped->first)) {
            // The visible part of this segment begins where the last one ended, so only its far
            // end is new; adding both would repeat the shared vertex.
            current.push_back(clipped->second);
        } else {
            // Both segments are visible but do not meet, as when the line left the range between
            // them, so a new run begins.
            pieces.push_back(std::move(current));
            current = {clipped->first, clipped->second};
        }
    }
    if (!current.empty()) pieces.push_back(std::move(current));
    std::erase_if(pieces, [](const std::vector<Point>& piece) { return piece.size() < 2; });
    return pieces;
}

// One pass of Sutherland-Hodgman clipping against a single border. The two callbacks must describe
// the same border: intersect is called only for an edge whose ends lie on different sides of it.
// The output is again a closed ring without a repeated last vertex.
std::vector<Point> clip_polygon_edge(const std::vector<Point>& points, const std::function<bool(const Point&)>& inside,
                                     const std::function<Point(const Point&, const Point&)>& intersect)
{
    std::vector<Point> output;
    if (points.empty()) return output;
    // Starting from the last vertex makes the closing edge, from last back to first, the first one
    // handled.
    Point previous = points.back();
    bool previous_inside = inside(previous);
    for (const Point& current : points) {
        const bool current_inside = inside(current);
        if (current_inside) {
            // On the way in, the crossing point must come before the vertex itself to keep the
            // ring's order; on the way out only the crossing point is added.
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

// Cuts the polygon by the left, right, lower and upper border in turn, each pass working on the
// ring the previous one left. A polygon wholly beyond one border comes out empty. The result may
// also have fewer than three vertices, which callers have to check before filling it.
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
    // Guards the division when the edge is itself vertical; the start's y is then used.
    if (end.x == start.x) return {x, start.y};
    const double t = (x - start.x) / (end.x - start.x);
    // The given x is returned as it is, not recomputed, so the new vertex lies exactly on the
    // border and passes the inside test of the same border.
    return {x, start.y + t * (end.y - start.y)};
}

Point intersect_horizontal(Point start, Point end, double y)
{
    if (end.y == start.y) return {start.x, y};
    const double t = (y - start.y) / (end.y - start.y);
    return {start.x + t * (end.x - start.x), y};
}

// Compares each axis on its own with a tolerance of 1e-9, enough to absorb the rounding in clipped
// end points while keeping distinct data points apart.
bool close_points(Point first, Point second)
{
    return std::abs(first.x - second.x) < 1e-9 && std::abs(first.y - second.y) < 1e-9;
}

// ---- Field labels --------------------------------------------------------------------

FieldLabelMode normalized_field_label_mode(const FieldLabelModeValue& mode)
{
    // The mode may come as the enumeration or as stored text; both end up as the enumeration here,
    // so the functions below need only one switch.
    if (const auto* member = std::get_if<FieldLabelMode>(&mode)) return *member;
    return parse_field_label_mode(std::get<QString>(mode));
}

// No value means that the label is left out altogether, which differs from a label whose text is
// empty.
std::optional<QString> field_label_text(const QString& code, const QString& full_name, const FieldLabelModeValue& mode)
{
    switch (normalized_field_label_mode(mode)) {
    case FieldLabelMode::HIDDEN: return std::nullopt;
    case FieldLabelMode::FULL: return full_name;
    case FieldLabelMode::CODES: break;
    }
    return code;
}

// Codes and full names have separate anchors because a long name needs a different spot in its
// field than a short code. The hidden mode gets the code's anchor, so a position is available in
// every mode.
Point field_label_position(Point code_position, Point full_position, const FieldLabelModeValue& mode)
{
    return normalized_field_label_mode(mode) == FieldLabelMode::FULL ? full_position : code_position;
}

// Builds the key under which a label's dragged offset is stored, so a change to these rules would
// cut existing offsets off from their labels. Each character that is no letter or digit becomes an
// underscore, and underscores at both ends are dropped: "(A/B)" gives "A_B" after the prefix.
// Different codes can share a key if they differ only in such characters.
QString tas_field_label_id(const QString& label_code)
{
    QString normalized;
    normalized.reserve(label_code.size());
    // Goes by whole code points, so a character stored as a surrogate pair counts as one and is
    // never split.
    for (char32_t c : label_code.toUcs4()) {
        if (QChar::isLetterOrNumber(c)) normalized += QString::fromUcs4(&c, 1);
        else normalized += u'_';
    }
    qsizetype first = 0;
    qsizetype last = normalized.size();
    while (first < last && normalized.at(first) == u'_') ++first;
    while (last > first && normalized.at(last - 1) == u'_') --last;
    normalized = normalized.mid(first, last - first);
    // A code made only of punctuation would otherwise leave the bare prefix.
    if (normalized.isEmpty()) normalized = QStringLiteral("field");
    return TAS_FIELD_LABEL_ID_PREFIX + normalized;
}

// Limits the anchor point, not the text's extent, so a label at the edge may still reach past it.
// The nesting order matters for odd input: a NaN coordinate comes out as the left or top bound.
Point clamped_tas_field_label_position(Point position, const Rect& canvas_bounds)
{
    return {std::max(canvas_bounds.left, std::min(position.x, canvas_bounds.right)),
            std::max(canvas_bounds.top, std::min(position.y, canvas_bounds.bottom))};
}

// Stores a dragged label as a difference from its default place, so the label keeps its
// displacement when the default moves. From (100, 50) to (130, 45) the stored offset is (30, -5).
// The clamped position is what gets stored and returned, so the caller should show the returned
// point rather than the one it asked for.
Point set_tas_field_label_position(DiagramStyle& style, const QString& key, Point default_position,
                                   Point desired_position, const Rect& canvas_bounds)
{
    const Point position = clamped_tas_field_label_position(desired_position, canvas_bounds);
    const double dx = position.x - default_position.x;
    const double dy = position.y - default_position.y;
    // A label put back on its default spot loses its entry instead of keeping a zero offset, so it
    // counts as never moved.
    if (std::abs(dx) < 1e-9 && std::abs(dy) < 1e-9) style.tas_field_label_offsets.erase(key);
    else style.tas_field_label_offsets[key] = PointOffset{dx, dy};
    return position;
}

void reset_tas_field_label_offsets(DiagramStyle& style) { style.tas_field_label_offsets.clear(); }

// ---- Axis text -------------------------------------------------------------------

namespace {

// Returns a reference into either the style's own nested record or the diagram, so whichever of
// the two supplies it must outlive the use of the result.
const DiagramStyle& effective_diagram_style(const Diagram& diagram, const TasStyle& style)
{
    return style.diagram_style ? *style.diagram_style : diagram.diagram_style();
}

}  // namespace

// Works out how far tick labels and axis titles sit from the plot, in pixels on screen, and
// divides by the view scale at the end to get scene units. With scale 2, a label gap of 6 and
// ticks reaching 5 units outward, the offset is max(6, 5 * 2 + 3) = 13 pixels, or 6.5 scene units.
AxisTextLayout axis_text_layout(const Diagram& diagram, const TasGeometry& geometry, const Domain& domain,
                                const TasStyle& style, double view_scale)
{
    // The sign is dropped and a floor is set because the value is divided by below; a zero scale
    // would give infinite offsets.
    const double scale = std::max(std::abs(view_scale), 1e-06);
    const DiagramStyle& diagram_style = effective_diagram_style(diagram, style);
    const double tick_size = diagram_style.tick_label_font_size;
    const double title_size = diagram_style.axis_title_font_size;
    const double outward_tick_length = outside_tick_extent(diagram_style.major_tick_length, diagram_style.tick_direction);
    // Tick marks grow with the view while the gap is in pixels, so the tick length is scaled
    // first; 3 pixels then keep the label clear of the tick's end.
    const double tick_label_offset_px = std::max(style.tick_label_gap_px, outward_tick_length * scale + 3.0);

    // The y title has to clear the widest tick label, whose width is estimated from its character
    // count rather than measured.
    qsizetype longest_y_tick = 0;
    for (double value : tas_axis_ticks(geometry, u"y", domain))
        longest_y_tick = std::max(longest_y_tick, static_cast<qsizetype>(format_number(value).toUcs4().size()));
    // Without ticks, room for one character is still kept.
    if (longest_y_tick == 0) longest_y_tick = 1;

    const double x_tick_extent_px = tick_size * 1.5;
    // Three quarters of the font size is allowed per character: a label such as "2.5" at size 12
    // takes 3 * 12 * 0.75 = 27 pixels.
    const double y_tick_extent_px = static_cast<double>(longest_y_tick) * tick_size * 0.75;
    const double title_half_extent_px = title_size * 0.75;
    // The style's title offset is a minimum; it gives way once the labels, the gap and half the
    // title's height need more room. The half height is counted because the offset leads to the
    // title's centre.
    const double x_title_offset_px = std::max(
        style.axis_title_offset, tick_label_offset_px + x_tick_extent_px + style.axis_title_gap_px + title_half_extent_px);
    const double y_title_offset_px = std::max(
        style.axis_title_offset, tick_label_offset_px + y_tick_extent_px + style.axis_title_gap_px + title_half_extent_px);
    return {scale, tick_label_offset_px / scale, x_title_offset_px / scale, y_title_offset_px / scale};
}

// Converts an anchor point into the top-left corner of the text's bounding box. The bounds are in
// pixels and are divided by the scale first: 40 pixels at scale 2 are 20 scene units, so a text
// anchored "right" at x = 100 starts at x = 80.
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
    // An unknown anchor name leaves the point as the corner itself.
    return position;
}

// ---- Renderer --------------------------------------------------------------------

double scaled_line_width(double base_width, const DiagramStyle& style) { return base_width * style.diagram_line_scale; }

namespace {

// Holds references, not copies, so the range and the plot rectangle must live at least as long as
// this object.
struct FrameContext {
    const Domain& domain;
    const Rect& plot;
    Point map(Point p) const { return data_to_scene(p, domain, plot); }
};

// The item kinds are compared as text, both here and by the helpers that receive them, so each
// spelling is kept in one place. As QString data is shared, giving a kind to an item copies no
// characters.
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
    // Fields not set here keep the defaults of the line record; items that need a dash pattern or
    // an id are not made this way.
    RenderLine line;
    line.kind = kind;
    line.start = start;
    line.end = end;
    line.color = color;
    line.width = width;
    line.line_style = SOLID;
    return line;
}

// One render of the TAS diagram, in the order its items are drawn: the inputs and
// the plotted samples, the background image and polygons, the frame (grid, axes,
// ticks, titles), the fields and their labels, the user's lines and texts, the
// samples, the regression lines, then legend and canvas.
class TasRender {
public:
    TasRender(const Diagram& diagram, const TasRenderOptions& options);
    // A copy would hold a frame that still refers to the range and plot of the object it was
    // copied from.
    TasRender(const TasRender&) = delete;
    TasRender& operator=(const TasRender&) = delete;

    RenderedTasDiagram run();

private:
    static const QSet<QString>& no_selection();

    // Styles are inferred from every sample, the legend lists only the plotted ones.
    // One pass reads each sample's TAS point and legend category while the sample is
    // in cache; the style inference and the legend then need only the first sample of
    // each category, in order of appearance, which gives them the same result.
    void sort_samples();

    // Polygon annotations, clipped in data units.
    void draw_polygon_annotations();

    void draw_frame(const AxisTextLayout& layout);

    void draw_grid_and_axes(const std::vector<double>& x_major_ticks, const std::vector<double>& y_major_ticks);

    bool full_box() const { return _diagram_style.frame_mode == FrameMode::FULL_BOX; }
    // Only one coordinate of the result is used; the other is given the range's minimum merely to
    // make a complete point.
    double scene_x(double x) const { return _frame.map({x, _domain.y_min}).x; }
    double scene_y(double y) const { return _frame.map({_domain.x_min, y}).y; }

    void tick_line(const QString& kind, Point at, Point outward, double length);

    // Minor ticks, one data unit apart on both axes.
    void draw_minor_ticks(const std::vector<double>& x_major_ticks, const std::vector<double>& y_major_ticks);

    void draw_major_ticks(const std::vector<double>& x_major_ticks, const std::vector<double>& y_major_ticks,
                          const AxisTextLayout& layout);

    // Axis titles, clamped to the canvas before the legend.
    void draw_axis_titles(const AxisTextLayout& layout);

    // Field boundaries (segments clipped to the range, rays already visible pieces),
    // then the alkaline/subalkaline dividing line, one polyline per visible run.
    void draw_fields();

    // Line, arrow and text annotations.
    void draw_point_annotations();

    // Field labels at the anchor of the active format plus the stored offset. Field
    // names keep clear of each other and of the field boundaries inside the plot; a
    // name the user dragged stays where it was put.
    void draw_field_labels();

    // One marker per plotted sample.
    void draw_samples();

    // Per-category regression lines over the plotted samples.
    void draw_regression();

    // A page given samples that draws none of them says what they lack or that they lie
    // outside the range, for the screen only.
    void draw_nothing_drawn_note();

    // The diagram and the options are borrowed, so both have to stay alive and unchanged until the
    // run is over. The order of these members matters: they are initialised as declared, and the
    // range needs the geometry, the diagram style needs the copied style, the plot needs the
    // canvas size, and the frame refers to range and plot.
    const Diagram& _diagram;
    const TasRenderOptions& _options;
    const TasGeometry& _geometry;
    const Domain _domain;
    const TasStyle _style;
    const DiagramStyle& _diagram_style;
    const QSet<QString>& _selected;
    const double _plot_canvas_width;
    const double _plot_canvas_height;
    const Rect _plot;
    const Rect _original_canvas;
    const FrameContext _frame;
    // Set at the start of the run and applied to font sizes; the steps that make texts depend on
    // it.
    double _text_scale = 1.0;

    // Held by the options' samples for the whole render: no count of their own.
    std::vector<const Sample*> _visible_samples;
    // Index for index with the visible samples, as are their categories below; the three are
    // filled together and must stay the same length.
    std::vector<Point> _visible_points;
    std::vector<QString> _category_names;            // in order of first appearance
    std::vector<std::uint32_t> _visible_categories;  // indices into _category_names
    // Index for index with the samples, for the regression: the index of each sample's
    // category in _category_names (that of a null sample is never read).
    std::vector<std::uint32_t> _sample_categories;
    // Empty until the samples are sorted, since the style choice needs the first sample of each
    // category; the marker and regression steps dereference it without a test.
    std::optional<RenderStyleChoice> _styles;
    std::vector<RenderLegendEntry> _legend_entries;
    DiagramAreas _areas;

    RenderedTasDiagram _out;
};

// Settles everything that stays fixed for the run. A missing geometry, style or selection is
// replaced by a default here, so the later steps need not test for them. The range is checked by
// the domain function, whereas the plot may still be of any size.
TasRender::TasRender(const Diagram& diagram, const TasRenderOptions& options)
    : _diagram(diagram),
      _options(options),
      _geometry(options.geometry ? *options.geometry : TAS_GEOMETRY),
      _domain(normalized_tas_domain(diagram, _geometry, options.domain)),
      _style(options.style.value_or(TasStyle{})),
      _diagram_style(effective_diagram_style(diagram, _style)),
      _selected(options.selected_sample_ids ? *options.selected_sample_ids : no_selection()),
      _plot_canvas_width(diagram.figure_width * DISPLAY_UNITS_PER_CM),
      _plot_canvas_height(diagram.figure_height * DISPLAY_UNITS_PER_CM),
      _plot(plot_rect(_plot_canvas_width, _plot_canvas_height, _style)),
      _original_canvas{0.0, 0.0, _plot_canvas_width, _plot_canvas_height},
      _frame{_domain, _plot}
{
    // Checked once here so that an empty range fails before any item is made.
    (void)_frame.map({_domain.x_min, _domain.y_min});
}

// Can be called once per object, since it hands out the record and the legend entries by moving
// them. Sorting comes first because styles, legend, areas and markers all rest on it.
RenderedTasDiagram TasRender::run()
{
    sort_samples();
    const AxisTextLayout layout =
        axis_text_layout(_diagram, _geometry, _domain, _style, _options.view_scale);
    // When texts are to keep their size on screen, they shrink in scene units as the view grows:
    // at view scale 2, a font size of 12 becomes 6 units, which shows as 12 pixels.
    _text_scale = _options.scale_text_for_view ? 1.0 / layout.view_scale : 1.0;
    _out.plot_area = _plot;
    // The image gets the same transform as the data, so it stays in register with axes and samples
    // when the range changes.
    _out.images = render_calibrated_template_image(
        _diagram, {.data_to_scene = [this](const Point& p) { return _frame.map(p); },
                   .kind = CALIBRATED_TEMPLATE_IMAGE_KIND,
                   .visible_data_rect =
                       CalibratedDataRect{_domain.x_min, _domain.x_max, _domain.y_min, _domain.y_max}});
    draw_polygon_annotations();
    draw_frame(layout);
    draw_fields();
    draw_point_annotations();
    // The markers come before the field names so that the names can keep off them.
    draw_samples();
    draw_field_labels();
    draw_regression();
    draw_nothing_drawn_note();
    // The kinds named here must match those given to the boundaries, the dividing line and the
    // field labels, including the key and leader kinds spelled out in draw_field_labels. This has
    // to wait until those items exist.
    lift_names_above_samples(_out, {KIND_BOUNDARY, KIND_IRVINE_BARAGAR, u"tas_label_leader"},
                             {KIND_FIELD_LABEL, u"tas_field_key"});
    // Comes last because the legend entries are moved away here, while the marker step still reads
    // their number to reserve room.
    finish_rendered_canvas(_out, _original_canvas, _areas, std::move(_legend_entries), _diagram_style,
                           legend_render_options(_style, _text_scale));
    // The record is a member, so it would be copied on return without the explicit move.
    return std::move(_out);
}

const QSet<QString>& TasRender::no_selection()
{
    // The selection is kept as a reference and needs something to refer to when the options name
    // none; a static set outlives each render.
    static const QSet<QString> none;
    return none;
}

// Fewer samples than this have their points read on the calling thread alone.
constexpr std::size_t kSamplesPerPointStretch = 16384;

// Fills the visible lists, the category table, the counts of skipped samples, the styles, the
// legend and the areas. Reading the points can be spread over threads, while the sorting itself
// runs in one pass in sample order, so categories keep their order of first appearance however the
// reading was split.
void TasRender::sort_samples()
{
    const std::span<const SamplePtr> all_samples = _options.samples;
    const GroupStyleSource* classifier = _options.group_style_source;
    _visible_samples.reserve(all_samples.size());
    _visible_points.reserve(all_samples.size());
    _visible_categories.reserve(all_samples.size());
    // Starts at zero for each sample, so the list has an entry for null samples too and stays
    // aligned with the options' samples.
    _sample_categories.assign(all_samples.size(), 0);
    // SiO2 and the alkalis as tas_point reads them, with each entry looked for where the
    // sample before held it; stretches of samples side by side, since reading them
    // waits on memory sample after sample.
    std::vector<std::optional<Point>> points(all_samples.size());
    run_in_stretches(all_samples.size(), stretches_for(all_samples.size(), kSamplesPerPointStretch),
                     [&](std::size_t, std::size_t begin, std::size_t end) {
                         // Each stretch has readers of its own because a reader remembers where it
                         // last found its entry. A stretch writes only to its own indices of the
                         // points, so no lock is needed.
                         ChemistryValueReader sio2(SIO2);
                         ChemistryValueReader na2o(QStringLiteral("Na2O"));
                         ChemistryValueReader k2o(QStringLiteral("K2O"));
                         for (std::size_t index = begin; index < end; ++index) {
                             if (!all_samples[index]) continue;
                             const Sample& sample = *all_samples[index];
                             const std::optional<double> x = sio2.value(sample);
                             if (!x) continue;
                             const std::optional<double> alkalis = total_alkalis(na2o.value(sample), k2o.value(sample));
                             if (alkalis) points[index] = Point{*x, *alkalis};
                         }
                     });
    // Two sets of first samples are kept: this one from all samples, so that a category's style
    // does not change when its samples move out of view, and one from the plotted samples for the
    // legend.
    StyleInferenceSamples first_of_category(classifier, _options.group_styles);
    std::vector<SamplePtr> first_visible_of_category;
    // Categories are few: each name is looked up once per sample, and everything
    // after works with its index. Samples of one group mostly share the characters of
    // its name: the first texts met are known by where their characters lie, without
    // hashing them.
    const std::vector<QString> categories = sample_legend_categories(all_samples, classifier);
    QHash<QString, std::uint32_t> category_index;
    std::vector<bool> seen_visible;
    struct KnownText {
        const QChar* characters;
        qsizetype size;
        std::uint32_t category;
    };
    // Keeps the linear search short; texts met after the list is full go through the hash instead,
    // with the same result.
    constexpr std::size_t kKnownTexts = 32;
    std::vector<KnownText> known_texts;
    for (std::size_t index = 0; index < all_samples.size(); ++index) {
        const SamplePtr& sample = all_samples[index];
        if (!sample) continue;
        const QString& category = categories[index];
        // Equal address and length mean equal text, as the categories list keeps the characters
        // alive throughout the loop. Equal texts stored at different addresses are merely missed
        // here and found by the hash.
        const auto known = std::find_if(known_texts.begin(), known_texts.end(), [&](const KnownText& text) {
            return text.characters == category.constData() && text.size == category.size();
        });
        std::uint32_t category_at = 0;
        if (known != known_texts.end()) {
            category_at = known->category;
        } else {
            auto found = category_index.constFind(category);
            if (found == category_index.cend()) {
                // The index is the size before the name is added, so the first category gets 0 and
                // the second 1; names and the visible flags grow together to match.
                found = category_index.insert(category, static_cast<std::uint32_t>(_category_names.size()));
                _category_names.push_back(category);
                seen_visible.push_back(false);
                first_of_category.add(sample, category);
            }
            category_at = *found;
            if (known_texts.size() < kKnownTexts) known_texts.push_back({category.constData(), category.size(), category_at});
        }
        // Stored before the point is tested, so that a sample without a point or outside the range
        // still has its category recorded for the regression.
        _sample_categories[index] = category_at;
        const std::optional<Point>& point = points[index];
        // Each sample that is not null ends in exactly one of three places: lacking values,
        // outside the range, or plotted. The note about an empty page relies on these counts.
        if (!point) {
            ++_out.lacking_values;
        } else if (!point_in_domain(*point, _domain)) {
            ++_out.outside_range;
        } else {
            if (!seen_visible[category_at]) {
                seen_visible[category_at] = true;
                first_visible_of_category.push_back(sample);
            }
            _visible_samples.push_back(sample.get());
            _visible_points.push_back(*point);
            _visible_categories.push_back(category_at);
        }
    }
    // Only now are the first samples complete. The legend needs the style source made here, and
    // the areas need the legend entries, so these three steps keep their order.
    _styles.emplace(classifier, _options.group_styles, first_of_category.samples());
    _legend_entries = build_legend_entries(first_visible_of_category, _styles->source(), _style.sample_edge_color);
    _areas = diagram_areas(_plot_canvas_width, _plot_canvas_height, _plot, _diagram_style, _legend_entries);
}

// Acts only when samples were given and none was plotted. With 4 samples lacking values and 6
// outside the range, it passes on 4, 6 and the total of 10. It comes after the boundaries and
// field labels because its placement looks at what is already in the record.
void TasRender::draw_nothing_drawn_note()
{
    const qsizetype lacking = _out.lacking_values;
    const qsizetype outside = _out.outside_range;
    // With no sample at all the page's banner says so.
    if (!_visible_samples.empty() || lacking + outside == 0) return;
    const QString text = nothing_drawn_note({SIO2, QStringLiteral("Na2O"), QStringLiteral("K2O")}, lacking, outside,
                                            lacking + outside);
    // Begins at the plot's centre and is limited to 60 percent of its width; the font follows the
    // tick labels but does not go below 12.
    _out.texts.push_back(empty_note_text(text, {(_plot.left + _plot.right) / 2.0, (_plot.top + _plot.bottom) / 2.0},
                                         0.6 * _plot.width(), _style.font_family,
                                         std::max(12.0, _diagram_style.tick_label_font_size * _text_scale)));
    // Where it crosses no field boundary and covers no field name.
    place_empty_notes(_out, std::array{_plot});
}

void TasRender::draw_polygon_annotations()
{
    for (const PolygonAnnotation* a : polygons_by_z_order_and_id(_diagram.polygon_annotations)) {
        // Polygons in other coordinate systems, hidden ones and those with fewer than three
        // vertices are passed over without an error.
        if (a->coordinate_system != ANNOTATION_CARTESIAN || !a->visible || a->vertices.size() < 3) continue;
        std::vector<Point> vertices;
        vertices.reserve(a->vertices.size());
        for (const AnnotationPoint& v : a->vertices) {
            // The type is tested before the value is read, so a text coordinate raises a clear
            // error and ends the render instead of drawing a distorted shape.
            if (v.size() < 2 || !std::holds_alternative<double>(v[0]) || !std::holds_alternative<double>(v[1]))
                throw WrongTypeError(QStringLiteral("A polygon vertex needs two numeric coordinates."));
            vertices.push_back({std::get<double>(v[0]), std::get<double>(v[1])});
        }
        const std::vector<Point> clipped = clip_polygon_to_domain(vertices, _domain);
        // Clipping can remove the whole polygon or leave only a point or an edge, which has no
        // area to fill.
        if (clipped.size() < 3) continue;
        PointList scene;
        scene.reserve(clipped.size());
        for (const Point& p : clipped) scene.push_back(_frame.map(p));
        _out.polygons.push_back(polygon_annotation_item(*a, std::move(scene)));
    }
}

void TasRender::draw_frame(const AxisTextLayout& layout)
{
    // The major ticks are computed once and handed to grid, minor ticks and labels, so all of them
    // agree on the same positions. Grid and axes come before the ticks in the list of lines.
    const std::vector<double> x_major_ticks = tas_axis_ticks(_geometry, u"x", _domain);
    const std::vector<double> y_major_ticks = tas_axis_ticks(_geometry, u"y", _domain);
    draw_grid_and_axes(x_major_ticks, y_major_ticks);
    if (_diagram_style.show_minor_ticks) draw_minor_ticks(x_major_ticks, y_major_ticks);
    draw_major_ticks(x_major_ticks, y_major_ticks, layout);
    draw_axis_titles(layout);
}

void TasRender::draw_grid_and_axes(const std::vector<double>& x_major_ticks, const std::vector<double>& y_major_ticks)
{
    auto& lines = _out.lines;
    const auto [left, top, right, bottom] = std::tuple{_plot.left, _plot.top, _plot.right, _plot.bottom};
    // An explicit choice in the options wins over the diagram style, whether it turns the grid on
    // or off.
    if (_options.include_grid.value_or(_diagram_style.show_grid)) {
        const double width = scaled_line_width(_diagram_style.grid_line_width, _diagram_style);
        for (double x : x_major_ticks)
            lines.push_back(make_line(KIND_GRID, _frame.map({x, _domain.y_min}), _frame.map({x, _domain.y_max}),
                                      _style.grid_color, width));
        for (double y : y_major_ticks)
            lines.push_back(make_line(KIND_GRID, _frame.map({_domain.x_min, y}), _frame.map({_domain.x_max, y}),
                                      _style.grid_color, width));
    }
    const double axis_width = scaled_line_width(_diagram_style.axis_line_width, _diagram_style);
    lines.push_back(make_line(KIND_AXIS, {left, bottom}, {right, bottom}, _style.axis_color, axis_width));
    lines.push_back(make_line(KIND_AXIS, {left, bottom}, {left, top}, _style.axis_color, axis_width));
    // The opposite axes have a kind of their own so that they can be told from the two axes that
    // carry labels.
    if (full_box()) {
        lines.push_back(make_line(KIND_OPPOSITE_AXIS, {left, top}, {right, top}, _style.axis_color, axis_width));
        lines.push_back(
            make_line(KIND_OPPOSITE_AXIS, {right, bottom}, {right, top}, _style.axis_color, axis_width));
    }
}

// The outward vector is a unit vector in scene units that points away from the plot: (0, 1) is
// down from the bottom edge and (-1, 0) is left from the left edge. The style's tick direction
// decides whether the segment follows it, turns inward or crosses the axis.
void TasRender::tick_line(const QString& kind, Point at, Point outward, double length)
{
    const auto [start, end] = tick_segment(at, outward, length, _diagram_style.tick_direction);
    _out.lines.push_back(make_line(kind, start, end, _style.tick_color,
                                   scaled_line_width(_diagram_style.tick_line_width, _diagram_style)));
}

void TasRender::draw_minor_ticks(const std::vector<double>& x_major_ticks, const std::vector<double>& y_major_ticks)
{
    const double length = _diagram_style.minor_tick_length;
    // The values are derived from the major ticks with a spacing of 1, so they follow whatever
    // range and step the major ticks came from.
    for (double x : minor_tick_values(x_major_ticks, 1.0)) {
        const double sx = scene_x(x);
        tick_line(KIND_MINOR_TICK, {sx, _plot.bottom}, {0.0, 1.0}, length);
        if (full_box()) tick_line(KIND_OPPOSITE_MINOR_TICK, {sx, _plot.top}, {0.0, -1.0}, length);
    }
    for (double y : minor_tick_values(y_major_ticks, 1.0)) {
        const double sy = scene_y(y);
        tick_line(KIND_MINOR_TICK, {_plot.left, sy}, {-1.0, 0.0}, length);
        if (full_box()) tick_line(KIND_OPPOSITE_MINOR_TICK, {_plot.right, sy}, {1.0, 0.0}, length);
    }
}

void TasRender::draw_major_ticks(const std::vector<double>& x_major_ticks, const std::vector<double>& y_major_ticks,
                      const AxisTextLayout& layout)
{
    const double length = _diagram_style.major_tick_length;
    // Only the text is scaled for the view; tick lengths stay in scene units, which is why the
    // layout adds them to the label offset.
    const double label_size = _diagram_style.tick_label_font_size * _text_scale;
    auto tick_label = [&](double value, Point position, const QString& anchor) {
        RenderText text;
        text.kind = KIND_TICK;
        text.text = format_number(value);
        text.position = position;
        text.color = _style.text_color;
        text.font_family = _style.font_family;
        text.font_size = label_size;
        text.bold = false;
        text.anchor = anchor;
        _out.texts.push_back(std::move(text));
    };
    const QString top_anchor = QStringLiteral("top");
    const QString right_anchor = QStringLiteral("right");
    for (double x : x_major_ticks) {
        const double sx = scene_x(x);
        tick_line(KIND_TICK, {sx, _plot.bottom}, {0.0, 1.0}, length);
        if (full_box()) tick_line(KIND_OPPOSITE_TICK, {sx, _plot.top}, {0.0, -1.0}, length);
        // Anchored at its top, the label hangs below the axis; the y labels are anchored at their
        // right, so numbers of different length line up along the axis.
        tick_label(x, {sx, _plot.bottom + layout.tick_label_offset}, top_anchor);
    }
    for (double y : y_major_ticks) {
        const double sy = scene_y(y);
        tick_line(KIND_TICK, {_plot.left, sy}, {-1.0, 0.0}, length);
        if (full_box()) tick_line(KIND_OPPOSITE_TICK, {_plot.right, sy}, {1.0, 0.0}, length);
        tick_label(y, {_plot.left - layout.tick_label_offset, sy}, right_anchor);
    }
}

void TasRender::draw_axis_titles(const AxisTextLayout& layout)
{
    const auto [left, top, right, bottom] = std::tuple{_plot.left, _plot.top, _plot.right, _plot.bottom};
    const double title_size = _diagram_style.axis_title_font_size * _text_scale;
    const QString center = QStringLiteral("center");
    // Placed at the middle of the plot's edge rather than of the canvas, so unequal margins do not
    // pull the title away from its axis.
    _out.texts.push_back(axis_title_text(X_AXIS_TITLE, _geometry.x_axis.label,
                                         {(left + right) / 2.0, bottom + layout.x_axis_title_offset},
                                         _diagram_style, _original_canvas, _style.text_color, _style.font_family,
                                         title_size, true, center,
                                         {.kind = KIND_AXIS_LABEL, .rotation = 0.0, .tooltip = {}}));
    // Turned by -90 degrees to read upward. The offset leads left from the plot's edge to the
    // title's centre line, which is why the layout counted only half of its height.
    _out.texts.push_back(axis_title_text(Y_AXIS_TITLE, _geometry.y_axis.label,
                                         {left - layout.y_axis_title_offset, (top + bottom) / 2.0},
                                         _diagram_style, _original_canvas, _style.text_color, _style.font_family,
                                         title_size, true, center,
                                         {.kind = KIND_AXIS_LABEL, .rotation = -90.0, .tooltip = {}}));
}

void TasRender::draw_fields()
{
    const double width = scaled_line_width(_style.field_boundary_line_width, _diagram_style);
    for (const TasSegment& segment : _geometry.segments) {
        // Segment ends are named points of the geometry, looked up here. A segment beyond the
        // range is skipped; one that crosses the border is cut at it, so no boundary line runs
        // outside the plot.
        const auto clipped =
            clip_line_to_domain(_geometry.point(segment.start), _geometry.point(segment.end), _domain);
        if (!clipped) continue;
        _out.lines.push_back(make_line(KIND_BOUNDARY, _frame.map(clipped->first), _frame.map(clipped->second),
                                       _style.boundary_color, width));
    }
    for (const BoundaryRay& ray : _geometry.rays) {
        const auto ends = ray_points(_geometry, ray, _domain);
        if (!ends) continue;
        _out.lines.push_back(make_line(KIND_BOUNDARY, _frame.map(ends->first), _frame.map(ends->second),
                                       _style.boundary_color, width));
    }
    // Leaves the whole method, so nothing that must be drawn regardless of this setting can follow
    // below.
    if (!_style.show_irvine_baragar_line) return;
    const auto runs = clip_polyline_to_domain(IRVINE_BARAGAR_1971_LINE, _domain);
    for (std::size_t index = 0; index < runs.size(); ++index) {
        RenderPolyline item;
        item.kind = KIND_IRVINE_BARAGAR;
        item.points.reserve(runs[index].size());
        for (const Point& p : runs[index]) item.points.push_back(_frame.map(p));
        item.color = _style.irvine_baragar_line_color;
        item.width = _style.irvine_baragar_line_width;
        item.line_style = SOLID;
        // The run's number makes the id distinct when the range cuts the line into several pieces:
        // the first is 0, the next 1.
        item.annotation_id = QStringLiteral("irvine_baragar_1971_") + QString::number(index);
        _out.polylines.push_back(std::move(item));
    }
}

void TasRender::draw_point_annotations()
{
    // The range test is passed along with the transform because a linear map alone would place
    // annotations outside the plot.
    add_xy_point_annotations(
        _out, _diagram, ANNOTATION_CARTESIAN, [this](Point p) { return _frame.map(p); },
        [this](Point p) { return point_in_domain(p, _domain); }, _style.font_family, _text_scale);
}

void TasRender::draw_field_labels()
{
    // First each label is put at its default or dragged place, then the finished texts are
    // arranged together, since a name can avoid its neighbours only when all are known.
    for (const FieldLabel& label : _geometry.labels) {
        const std::optional<QString> label_text =
            field_label_text(label.short_text, label.full, _style.field_label_mode);
        if (!label_text) continue;
        // The id is built from the short code in each mode, so an offset belongs to the field and
        // also applies when the label shows the full name.
        const QString label_id = tas_field_label_id(label.short_text);
        const Point label_position =
            field_label_position(label.code_label_position, label.full_label_position, _style.field_label_mode);
        // The default place is kept on the text beside the final one, so that a later drag can be
        // measured from it.
        const Point default_position = _frame.map(label_position);
        PointOffset offset;
        if (const auto it = _diagram_style.tas_field_label_offsets.find(label_id);
            it != _diagram_style.tas_field_label_offsets.end() && std::isfinite(it->second.x) &&
            std::isfinite(it->second.y))
            offset = it->second;  // an offset that is not finite would throw the label into a corner
        const Point final_position = clamped_tas_field_label_position(
            {default_position.x + offset.x, default_position.y + offset.y}, _original_canvas);
        // Taken from the stored offset before the canvas limit acts, so a label that was only
        // pushed in by that limit does not count as dragged.
        const bool has_manual_offset = std::abs(offset.x) > 1e-09 || std::abs(offset.y) > 1e-09;
        // A field whose anchor lies outside the range has no label, unless the user moved it; a
        // moved label stays even when its default place is out of view.
        if (!has_manual_offset && !point_in_domain(label_position, _domain)) continue;
        RenderText text;
        text.kind = KIND_FIELD_LABEL;
        text.text = *label_text;
        text.position = final_position;
        text.color = _style.text_color;
        text.font_family = _style.font_family;
        text.font_size = _style.field_label_font_size * _text_scale;
        text.bold = true;
        text.anchor = QStringLiteral("center");
        // The tooltip reads the field's name on one line ("Picrobasalt", "Basaltic andesite").
        text.tooltip = QString(label.full).replace(QStringLiteral("-\n"), QString()).replace(u'\n', u' ');
        text.role = TAS_FIELD_LABEL_ROLE;
        text.text_id = label_id;
        text.draggable = true;
        text.default_position = default_position;
        // Measured from the clamped position, so it describes where the label really is and can be
        // smaller than the stored offset.
        text.manual_offset = {final_position.x - default_position.x, final_position.y - default_position.y};
        _out.texts.push_back(std::move(text));
    }
    // The offsets tell the placement which labels were dragged, and numbering is allowed for names
    // that find no room.
    const std::vector<LabelPlacementItem> items = label_items(
        _out.texts,
        {{.kind = KIND_FIELD_LABEL, .offsets = &_diagram_style.tas_field_label_offsets, .may_be_numbered = true}});
    // Only the boundaries and the dividing line count as obstacles; grid lines, axes and ticks may
    // pass behind a name.
    const std::vector<LabelSegment> segments = label_segments(
        _out, [](const QString& kind) { return kind == KIND_BOUNDARY || kind == KIND_IRVINE_BARAGAR; });
    // This is why the samples must already be in the record; called earlier, it would give no
    // markers and names could cover them.
    const std::vector<LabelMarker> markers = label_markers(_out.points);
    // Receives the texts and lines to change, because a numbered field also needs an entry in the
    // key and perhaps a leader. Obstacles were collected beforehand, so new leaders are not among
    // them.
    place_numbered_field_labels(_out.texts, _out.lines, items, segments, {.frame = _plot, .markers = markers, .halo_gap = LABEL_HALO_GAP},
                                {.key_kind = QStringLiteral("tas_field_key"),
                                 .leader_kind = QStringLiteral("tas_label_leader"),
                                 .text_color = _style.text_color,
                                 .font_family = _style.font_family,
                                 .font_size = _style.field_label_font_size * _text_scale,
                                 .line_color = _style.text_color,
                                 .line_width = 0.5});
}

void TasRender::draw_samples()
{
    // Leaves room for the legend entries too, which join the same list at the end.
    _out.points.reserve(_visible_samples.size() + _legend_entries.size());
    _out.points.refer_to_samples(_options.samples_owner);
    const GroupStyleSource& source = _styles->source();
    SampleMarkerResolver markers(source);
    // Asked once for the source as a whole; if it can override single samples, no look may be
    // shared between samples.
    const bool per_sample_overrides = source.offers_style_override_for_sample();
    // Without an override a marker's look follows from its category and selection
    // alone: it is made once per pair, and each sample adds only its position and texts.
    constexpr std::uint32_t NO_LOOK = UINT32_MAX;
    // One pair per category, unselected first and selected second. The marker value stands for
    // "not made yet", so looks are created only for combinations that occur.
    std::vector<std::array<std::uint32_t, 2>> looks(_category_names.size(), {NO_LOOK, NO_LOOK});
    // What each sample gives the record is fetched a few samples ahead, the sample that
    // holds it some more samples before: whether it has a style of its own, always; its
    // id and name where the record copies them, and its id where a selection asks for it
    // (a record that refers to the samples reads neither).
    constexpr std::size_t kAhead = 8;
    const bool texts_copied = !_options.samples_owner;
    const bool ids_read = texts_copied || !_selected.isEmpty();
    for (std::size_t i = 0; i < _visible_samples.size(); ++i) {
        // Called for each sample because this loop is the longest step of a large export.
        export_checkpoint();
        // The bounds tests keep the read-ahead inside the list; near its end the prefetches stop,
        // which affects speed only.
        if (i + 2 * kAhead < _visible_samples.size()) {
            const Sample* further = _visible_samples[i + 2 * kAhead];
            prefetch_object(&further->style_override);
            if (ids_read) {
                prefetch_object(&further->name);
                prefetch_object(&further->sample_id);
            }
        }
        if (ids_read && i + kAhead < _visible_samples.size()) {
            prefetch_text(_visible_samples[i + kAhead]->sample_id);
            if (texts_copied) prefetch_text(_visible_samples[i + kAhead]->name);
        }
        const Sample& sample = *_visible_samples[i];
        const bool selected = !_selected.isEmpty() && _selected.contains(sample.sample_id);
        const QString& category = _category_names[_visible_categories[i]];
        std::uint32_t* look = nullptr;
        // The pointer stays null for a sample with a style of its own, and then its look is
        // neither taken from the table nor stored there. Otherwise one such sample would restyle
        // its whole category.
        if (!per_sample_overrides && !sample.style_override) look = &looks[_visible_categories[i]][selected ? 1 : 0];
        std::uint32_t index = look ? *look : NO_LOOK;
        if (index == NO_LOOK) {
            // The marker is made with an empty position because a look is independent of the
            // place; the position is added below.
            index = _out.points.look_of(sample_render_point(sample, {}, markers.resolve(sample, category),
                                                            _diagram_style, _style.sample_edge_color, selected));
            if (look) *look = index;
        }
        _out.points.push_back(_frame.map(_visible_points[i]), index, sample);
    }
}

void TasRender::draw_regression()
{
    // Only plotted samples give observations, so zooming the range changes the fitted lines and
    // their results.
    const std::vector<RegressionObservation> observations =
        regression_observations(_visible_samples, _visible_points);
    RegressionLineOptions regression;
    regression.settings = regression_settings(_diagram);
    // All samples are passed beside the plotted observations; the category indices run parallel to
    // this full list, not to the visible one.
    regression.samples = _options.samples;
    // Refers to the local list above, which therefore has to exist until the lines are built.
    regression.observations = observations;
    regression.group_styles = &_styles->source();
    regression.sample_category_indices = _sample_categories;
    regression.category_names = _category_names;
    regression.x_label = SIO2;
    regression.y_label = QStringLiteral("Na2O + K2O");
    regression.data_to_scene = [this](const Point& p) { return _frame.map(p); };
    regression.scene_bounds = _plot;
    RegressionLines fitted = build_regression_lines(regression);
    append_all(_out.lines, std::move(fitted.lines));
    _out.regression_results = std::move(fitted.results);
}

}  // namespace

RenderedTasDiagram render_tas_diagram(const Diagram& diagram, const TasRenderOptions& options)
{
    // The renderer exists only for this expression and keeps references to both arguments, so
    // nothing in it outlasts the call; the returned record owns its items, though with a samples
    // owner given its points may refer to the samples.
    return TasRender(diagram, options).run();
}

}  // namespace varonite

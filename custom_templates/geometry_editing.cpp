/*
 * Edits the lines, polygons and texts of a custom template: gives them ids, finds what lies under
 * the pointer, deletes it and drags it. A hit test yields a selection of kind and id, which the
 * later calls look up afresh, so no pointer into the geometry outlives a call here. A drag starts
 * with a snapshot of the object's data points; each move is worked out from that snapshot, checked
 * against the calibrated transform and only then written. Lookups by id rely on ids being unique
 * and throw when they are not. Distances are measured in scene coordinates, stored points are in
 * data coordinates.
 */
#include "custom_templates/geometry_editing.h"

#include "custom_templates/bezier_geometry.h"
#include "core/text_utils.h"

#include <QUuid>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace varonite {

namespace {

// Id128 gives the 32 hex digits without braces or dashes, so an id reads as its kind, an
// underscore and the digits.
QString random_hex32()
{
    return QUuid::createUuid().toString(QUuid::Id128);
}

// Hands out pointers into the geometry's own lists: they hold only until a list grows, shrinks or
// is replaced.
template <typename Fn>
void for_each_object(CustomTemplateGeometry& geometry, Fn&& fn)
{
    for (auto& line : geometry.lines) fn(GeometryKind::LINE, line.id, GeometryObjectRef(&line));
    for (auto& polygon : geometry.polygons) fn(GeometryKind::POLYGON, polygon.id, GeometryObjectRef(&polygon));
    for (auto& text : geometry.texts) fn(GeometryKind::TEXT, text.id, GeometryObjectRef(&text));
}

// Null stands alike for nothing found and for another kind, so callers need one test before they
// use the object.
template <typename T>
T* found_as(const std::optional<FoundGeometry>& found, GeometryKind kind)
{
    if (!found || found->kind != kind) return nullptr;
    auto* const* pointer = std::get_if<T*>(&found->object);
    return pointer ? *pointer : nullptr;
}

// Judges one character at a time; the pair of carriage return and line feed is joined into one
// break by _estimated_text_size.
bool is_line_break(char32_t c)
{
    switch (c) {
    case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x1C: case 0x1D: case 0x1E:
    case 0x85: case 0x2028: case 0x2029:
        return true;
    default:
        return false;
    }
}

template <typename Transform>
TemplatePoint to_scene(const Transform& transform, const TemplatePoint& point)
{
    return transform.data_to_scene(point.x, point.y);
}

// The transform is a variant, XY or ternary; the visit picks the mapping of the one it holds, so
// callers need not tell them apart.
TemplatePoint map_to_scene(const CustomTemplateTransform& transform, const TemplatePoint& point)
{
    return std::visit([&](const auto& t) { return to_scene(t, point); }, transform);
}

// The way back from map_to_scene, used to turn a dragged scene position into data again.
TemplatePoint map_to_data(const CustomTemplateTransform& transform, const TemplatePoint& point)
{
    return std::visit([&](const auto& t) { return t.scene_to_data(point); }, transform);
}

// Takes the first two coordinates and drops what follows: a ternary vertex {20, 30, 50} becomes
// (20, 30), and apply_scene_delta_from_snapshot works out the third again when it writes.
std::vector<TemplatePoint> polygon_pairs(const PolygonAnnotation& polygon)
{
    std::vector<TemplatePoint> points;
    points.reserve(polygon.vertices.size());
    for (const auto& vertex : polygon.vertices) {
        if (vertex.size() < 2)
            throw InvalidValueError(QStringLiteral("A template polygon vertex must hold at least two coordinates."));
        points.push_back({annotation_number(vertex, 0), annotation_number(vertex, 1)});
    }
    return points;
}

void validate_ternary_points(const std::vector<TemplatePoint>& points, const CustomTernaryTransform& transform)
{
    for (const auto& point : points) {
        // point_in_domain compares with >=, so a NaN coordinate fails here too.
        if (!transform.point_in_domain(point))
            throw CustomTemplateError(QStringLiteral("Object cannot move outside calibrated triangle."));
    }
}

// Zero is refused along with negative values, having no logarithm. An axis that is not logarithmic
// passes whatever its value.
void validate_log_sign(const TemplatePoint& point, const CustomXYTransform& transform)
{
    if (transform.x_axis().scale == CustomAxisScale::LOG && point.x <= 0.0)
        throw CustomTemplateError(QStringLiteral("Object cannot move to a non-positive X value on a log axis."));
    if (transform.y_axis().scale == CustomAxisScale::LOG && point.y <= 0.0)
        throw CustomTemplateError(QStringLiteral("Object cannot move to a non-positive Y value on a log axis."));
}

// Whether a smooth line certainly lies farther than `tolerance` from the point.
// The flattened curve stays inside the box of its control points in data space;
// the transform maps that box onto a parallelogram whose scene box bounds the
// mapped curve. Undecided (false) whenever the shortcut could differ from the full
// measurement: a malformed path, a non-finite value or a box the transform refuses.
bool bezier_certainly_missed(const TemplatePoint& scene_pos, const std::vector<TemplatePoint>& points,
                             const CustomTemplateTransform& transform, double tolerance)
{
    // The size is tested first so that size() - 1 cannot wrap round for an empty path. A malformed
    // path answers false, which sends it on to the full measurement, where cubic_bezier_segments
    // throws.
    if (points.size() < 4 || (points.size() - 1) % 3 != 0) return false;
    double x_min = points[0].x, x_max = points[0].x, y_min = points[0].y, y_max = points[0].y;
    for (const auto& p : points) {
        x_min = std::min(x_min, p.x);
        x_max = std::max(x_max, p.x);
        y_min = std::min(y_min, p.y);
        y_max = std::max(y_max, p.y);
    }
    if (!std::isfinite(x_min) || !std::isfinite(x_max) || !std::isfinite(y_min) || !std::isfinite(y_max)) return false;
    // An inside-out box, left and top at plus infinity, right and bottom at minus infinity: the
    // first corner mapped sets all four sides.
    double left = std::numeric_limits<double>::infinity(), right = -left, top = left, bottom = -left;
    try {
        // All four corners are mapped because a slanted transform can put the outermost scene x or
        // y at any of them.
        for (const TemplatePoint& corner : {TemplatePoint{x_min, y_min}, TemplatePoint{x_min, y_max},
                                            TemplatePoint{x_max, y_min}, TemplatePoint{x_max, y_max}}) {
            const TemplatePoint scene = map_to_scene(transform, corner);
            left = std::min(left, scene.x);
            right = std::max(right, scene.x);
            top = std::min(top, scene.y);
            bottom = std::max(bottom, scene.y);
        }
    } catch (const VaroniteError&) {
        return false;
    }
    // Each part is zero while the position lies within the box's span. With left 10, right 20 and
    // a position at 25, dx is max(0, -15, 5) = 5; a dy of 12 then makes the distance 13.
    const double dx = std::max({0.0, left - scene_pos.x, scene_pos.x - right});
    const double dy = std::max({0.0, top - scene_pos.y, scene_pos.y - bottom});
    return std::hypot(dx, dy) > tolerance;
}

}  // namespace

// These words begin the generated ids and are what parse_geometry_kind reads back, so the two must
// change together. A value outside the enumerators gives an empty string.
QString to_text(GeometryKind kind)
{
    switch (kind) {
    case GeometryKind::LINE: return QStringLiteral("line");
    case GeometryKind::POLYGON: return QStringLiteral("polygon");
    case GeometryKind::TEXT: return QStringLiteral("text");
    }
    return {};
}

// The match is exact, case included; other text gives nullopt rather than a default kind.
std::optional<GeometryKind> parse_geometry_kind(const QString& text)
{
    if (text == QLatin1String("line")) return GeometryKind::LINE;
    if (text == QLatin1String("polygon")) return GeometryKind::POLYGON;
    if (text == QLatin1String("text")) return GeometryKind::TEXT;
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// Ids

long long geometry_object_count(const CustomTemplateGeometry& geometry)
{
    return static_cast<long long>(geometry.lines.size() + geometry.polygons.size() + geometry.texts.size());
}

// Without a geometry the id is not compared with anything. With one, it is drawn again until no
// stored id equals it; it is not reserved, so the object must be stored before the next id is
// checked against it.
QString generate_geometry_id(GeometryKind kind, const CustomTemplateGeometry* geometry)
{
    const QString prefix = to_text(kind) + QLatin1Char('_');
    if (!geometry) return prefix + random_hex32();
    const QStringList ids = all_geometry_ids(*geometry);
    const QSet<QString> used(ids.begin(), ids.end());
    for (;;) {
        QString candidate = prefix + random_hex32();
        if (!used.contains(candidate)) return candidate;
    }
}

// Duplicates are kept, which geometry_ids_are_unique needs: it compares this list's length with
// that of the set made from it.
QStringList all_geometry_ids(const CustomTemplateGeometry& geometry)
{
    QStringList ids;
    ids.reserve(static_cast<qsizetype>(geometry_object_count(geometry)));
    for (const auto& line : geometry.lines) ids.append(line.id);
    for (const auto& polygon : geometry.polygons) ids.append(polygon.id);
    for (const auto& text : geometry.texts) ids.append(text.id);
    return ids;
}

// Trimming serves only to spot blank ids; the comparison for duplicates uses the ids as stored. A
// geometry without objects counts as unique.
bool geometry_ids_are_unique(const CustomTemplateGeometry& geometry)
{
    const QStringList ids = all_geometry_ids(geometry);
    for (const auto& id : ids)
        if (trim_text(id).isEmpty()) return false;
    const QSet<QString> distinct(ids.begin(), ids.end());
    return distinct.size() == ids.size();
}

std::optional<FoundGeometry> find_geometry_by_id(CustomTemplateGeometry& geometry, const QString& geometry_id)
{
    std::optional<FoundGeometry> found;
    int matches = 0;
    // The scan goes on after the first match, since only a full count can tell a duplicate.
    // Editing one of two objects with the same id would be a guess, so that case throws; no match
    // at all gives nullopt.
    for_each_object(geometry, [&](GeometryKind kind, const QString& id, GeometryObjectRef object) {
        if (id != geometry_id) return;
        ++matches;
        if (!found) found = FoundGeometry{kind, object};
    });
    if (matches > 1)
        throw CustomTemplateError(QStringLiteral("Duplicate custom-template geometry id: ") + quoted_text(geometry_id) +
                                  QLatin1Char('.'));
    return found;
}

// Checks against a running set instead of a geometry, so that ids given out earlier in the same
// repair count as taken too.
QString _fresh_geometry_id(GeometryKind kind, const QSet<QString>& used)
{
    const QString prefix = to_text(kind) + QLatin1Char('_');
    for (;;) {
        QString candidate = prefix + random_hex32();
        if (!used.contains(candidate)) return candidate;
    }
}

// The first holder of an id keeps it, in the order lines, polygons, texts. Lines with the ids "
// a", "a" and "" end up as "a" and two fresh ids, reported as a duplicate of "a" and as missing.
// Trimming alone is stored but not reported. A fresh id need only differ from those seen so far: a
// later object that held the same one would itself be renamed.
std::vector<GeometryIdRepair> repair_geometry_ids(CustomTemplateGeometry& geometry)
{
    QSet<QString> used;
    std::vector<GeometryIdRepair> repairs;
    auto repair = [&](GeometryKind kind, QString& stored_id) {
        const QString item_id = trim_text(stored_id);
        if (item_id.isEmpty() || used.contains(item_id)) {
            const QString new_id = _fresh_geometry_id(kind, used);
            stored_id = new_id;
            used.insert(new_id);
            if (item_id.isEmpty())
                repairs.push_back({QStringLiteral("missing"), kind, std::nullopt, new_id});
            else
                repairs.push_back({QStringLiteral("duplicate"), kind, item_id, new_id});
            return;
        }
        stored_id = item_id;
        used.insert(item_id);
    };
    for (auto& line : geometry.lines) repair(GeometryKind::LINE, line.id);
    for (auto& polygon : geometry.polygons) repair(GeometryKind::POLYGON, polygon.id);
    for (auto& text : geometry.texts) repair(GeometryKind::TEXT, text.id);
    return repairs;
}

// ---------------------------------------------------------------------------
// Hit testing

double scene_tolerance_from_pixels(double pixel_tolerance, double view_scale)
{
    // Keeps the reach constant on screen: 6 pixels are 3 scene units at scale 2 and 12 at scale
    // 0.5. The absolute value allows for a mirrored view, the floor for a scale of zero.
    return pixel_tolerance / std::max(std::fabs(view_scale), 1e-6);
}

double distance_point_to_segment(const TemplatePoint& point, const TemplatePoint& start, const TemplatePoint& end)
{
    const double dx = end.x - start.x;
    const double dy = end.y - start.y;
    const double length_squared = dx * dx + dy * dy;
    // A segment shorter than about a millionth of a unit is taken as a point, which also keeps the
    // division below away from zero.
    if (length_squared <= 1e-12) return std::hypot(point.x - start.x, point.y - start.y);
    // Where the point's projection falls along the segment, 0 at the start and 1 at the end;
    // clamping makes the nearer end count beyond them. From (0,0) to (10,0), the point (13,4)
    // gives 1.3, clamped to 1, and so the distance 5.
    double fraction = ((point.x - start.x) * dx + (point.y - start.y) * dy) / length_squared;
    fraction = std::min(1.0, fraction);
    fraction = std::max(0.0, fraction);
    return std::hypot(point.x - (start.x + fraction * dx), point.y - (start.y + fraction * dy));
}

// An empty polyline is infinitely far, so it is never within a finite tolerance. Closing adds the
// edge from the last point back to the first.
double distance_point_to_polyline(const TemplatePoint& point, const std::vector<TemplatePoint>& polyline, bool closed)
{
    if (polyline.empty()) return std::numeric_limits<double>::infinity();
    if (polyline.size() == 1) return std::hypot(point.x - polyline[0].x, point.y - polyline[0].y);
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i + 1 < polyline.size(); ++i)
        best = std::min(best, distance_point_to_segment(point, polyline[i], polyline[i + 1]));
    if (closed) best = std::min(best, distance_point_to_segment(point, polyline.back(), polyline.front()));
    return best;
}

// Counts the edges that a ray to the right of the point crosses; an odd number means inside. In
// the square from (0,0) to (10,10), the point (5,5) crosses the side at x = 10 but not the one at
// x = 0. Starting from the last vertex brings in the closing edge.
bool point_in_polygon(const TemplatePoint& point, const std::vector<TemplatePoint>& polygon)
{
    if (polygon.size() < 3) return false;
    bool inside = false;
    double previous_x = polygon.back().x;
    double previous_y = polygon.back().y;
    for (const auto& vertex : polygon) {
        // Only edges with one end above point.y and the other not are crossed. Their two y values
        // therefore differ, so the division cannot be by zero; horizontal edges drop out, and a
        // vertex level with the point is not counted twice where the outline passes through it.
        if ((vertex.y > point.y) != (previous_y > point.y)) {
            const double intersection_x =
                (previous_x - vertex.x) * (point.y - vertex.y) / (previous_y - vertex.y) + vertex.x;
            if (point.x < intersection_x) inside = !inside;
        }
        previous_x = vertex.x;
        previous_y = vertex.y;
    }
    return inside;
}

// An estimate from character counts, with no font measured: the longest line sets the width, the
// number of lines the height. "ab", a break and "abc" at size 10 give 3 * 10 * 0.62 = 18.6 by 2 *
// 10 * 1.25 = 25. Sizes below 1 count as 1.
std::pair<double, double> _estimated_text_size(const QString& text, double font_size)
{
    // Code points rather than UTF-16 units, so a character stored as a surrogate pair counts once.
    const QList<uint> codes = text.toUcs4();
    std::size_t lines = 0;
    std::size_t longest = 0;
    std::size_t current = 0;
    bool open_line = false;
    for (qsizetype i = 0; i < codes.size(); ++i) {
        const char32_t c = codes[i];
        if (is_line_break(c)) {
            longest = std::max(longest, current);
            ++lines;
            current = 0;
            open_line = false;
            if (c == 0x0D && i + 1 < codes.size() && codes[i + 1] == 0x0A) ++i;
        } else {
            ++current;
            open_line = true;
        }
    }
    // Text after the last break is a line of its own; a break at the very end adds none.
    if (open_line) {
        longest = std::max(longest, current);
        ++lines;
    }
    if (lines == 0) lines = 1;
    const double size = std::max(1.0, font_size);
    const double width = std::max(1.0, static_cast<double>(longest) * size * 0.62);
    const double height = std::max(1.0, static_cast<double>(lines) * size * 1.25);
    return {width, height};
}

// The mode names the part of the box that sits on the anchor: centred on (50, 50), a box of 20 by
// 10 starts at (40, 45). An unlisted mode takes the anchor as the top left corner.
TemplatePoint _text_top_left_from_anchor(const TemplatePoint& anchor, double width, double height,
                                         const QString& anchor_mode)
{
    if (anchor_mode == QLatin1String("center")) return {anchor.x - width / 2, anchor.y - height / 2};
    if (anchor_mode == QLatin1String("left")) return {anchor.x, anchor.y - height / 2};
    if (anchor_mode == QLatin1String("right")) return {anchor.x - width, anchor.y - height / 2};
    if (anchor_mode == QLatin1String("top")) return {anchor.x - width / 2, anchor.y};
    return anchor;
}

// Turns about the origin: (1, 0) by 90 degrees becomes (0, 1), which is clockwise where y points
// down.
TemplatePoint _rotate_point(double x, double y, double angle_degrees)
{
    const double a = angle_degrees * std::numbers::pi / 180.0;
    return {x * std::cos(a) - y * std::sin(a), x * std::sin(a) + y * std::cos(a)};
}

double distance_point_to_text_bounds(const TemplatePoint& point, const TemplatePoint& anchor, const QString& text,
                                     double font_size, double rotation_degrees, const QString& anchor_mode)
{
    const auto [width, height] = _estimated_text_size(text, font_size);
    const TemplatePoint top_left = _text_top_left_from_anchor(anchor, width, height, anchor_mode);
    // Turning the point back by the text's angle about the top left corner leaves an upright box
    // to measure against, from (0, 0) to (width, height). Inside it the distance is 0.
    const TemplatePoint local = _rotate_point(point.x - top_left.x, point.y - top_left.y, -rotation_degrees);
    const double dx = std::max({0.0, -local.x, local.x - width});
    const double dy = std::max({0.0, -local.y, local.y - height});
    return std::hypot(dx, dy);
}

std::optional<GeometrySelection> hit_test_template_geometry(const TemplatePoint& scene_pos, double view_scale,
                                                            const CustomTemplateGeometry& template_geometry,
                                                            const CustomTemplateTransform& transform,
                                                            double pixel_tolerance)
{
    const double tolerance = scene_tolerance_from_pixels(pixel_tolerance, view_scale);
    std::optional<GeometrySelection> best;
    long long best_z = 0;
    // The highest z_order wins whatever the kind. Polygons are offered first, then lines, then
    // texts, so at equal z_order a text beats a line and a line beats a polygon.
    auto offer = [&](long long z_order, GeometryKind kind, const QString& id) {
        // Later scan positions win ties, so >= keeps the last candidate of equal z.
        if (!best || z_order >= best_z) {
            best = GeometrySelection{kind, id};
            best_z = z_order;
        }
    };
    std::vector<TemplatePoint> mapped;
    for (const auto& polygon : template_geometry.polygons) {
        // Only visibility and coordinate system are asked here, not the lock: a locked object can
        // be selected, and it is the drag that refuses it.
        if (!polygon.visible || polygon.coordinate_system != ANNOTATION_CARTESIAN) continue;
        mapped.clear();
        for (const auto& vertex : polygon_pairs(polygon)) mapped.push_back(map_to_scene(transform, vertex));
        if (mapped.size() < 3) continue;
        // The outline test adds the band just outside the edge, so a thin polygon can still be
        // caught.
        if (point_in_polygon(scene_pos, mapped) || distance_point_to_polyline(scene_pos, mapped, true) <= tolerance)
            offer(polygon.z_order, GeometryKind::POLYGON, polygon.id);
    }
    for (const auto& line : template_geometry.lines) {
        if (!line.visible) continue;
        const auto stored = line_annotation_points(line);
        const bool smooth = line.path_kind == QLatin1String("cubic_bezier");
        // Spares a far curve the costly part: flattening makes 48 points for each segment, and
        // each would have to be mapped.
        if (smooth && bezier_certainly_missed(scene_pos, stored, transform, tolerance)) continue;
        mapped.clear();
        for (const auto& point : renderable_line_points(stored, line.path_kind))
            mapped.push_back(map_to_scene(transform, point));
        if (distance_point_to_polyline(scene_pos, mapped) <= tolerance)
            offer(line.z_order, GeometryKind::LINE, line.id);
    }
    for (const auto& text : template_geometry.texts) {
        if (!text.visible) continue;
        // Just the anchor goes through the transform; the estimated box is laid out from it
        // directly in scene units.
        const TemplatePoint anchor = map_to_scene(transform, {text.x, text.y});
        if (distance_point_to_text_bounds(scene_pos, anchor, text.text, text.font_size, text.rotation, text.anchor) <=
            tolerance)
            offer(text.z_order, GeometryKind::TEXT, text.id);
    }
    return best;
}

// ---------------------------------------------------------------------------
// Deletion and dragging

bool delete_geometry_selection(CustomTemplateGeometry& geometry, const std::optional<GeometrySelection>& selection)
{
    if (!selection) return false;
    // Throws on a duplicate id, so the erase below can take away no more than one record. A
    // selection whose id now belongs to another kind deletes nothing.
    const auto found = find_geometry_by_id(geometry, selection->annotation_id);
    if (!found || found->kind != selection->kind) return false;
    auto erase = [&](auto& list) {
        const std::size_t before = list.size();
        std::erase_if(list, [&](const auto& record) { return record.id == selection->annotation_id; });
        return list.size() != before;
    };
    switch (selection->kind) {
    case GeometryKind::LINE: return erase(geometry.lines);
    case GeometryKind::POLYGON: return erase(geometry.polygons);
    case GeometryKind::TEXT: return erase(geometry.texts);
    }
    return false;
}

// Answers false for a selection that has gone stale, but a duplicated id still throws from the
// lookup.
bool geometry_selection_exists(CustomTemplateGeometry& geometry, const std::optional<GeometrySelection>& selection)
{
    if (!selection) return false;
    const auto found = find_geometry_by_id(geometry, selection->annotation_id);
    return found && found->kind == selection->kind;
}

// Copies the points in data coordinates, so later moves of the object leave the snapshot as it
// was. Without a selection, with a stale one or with a locked object there is no snapshot, and so
// no drag.
std::optional<GeometryDragSnapshot> capture_geometry_drag_snapshot(CustomTemplateGeometry& geometry,
                                                                   const std::optional<GeometrySelection>& selection)
{
    if (!selection) return std::nullopt;
    const auto found = find_geometry_by_id(geometry, selection->annotation_id);
    if (!found || found->kind != selection->kind) return std::nullopt;
    GeometryDragSnapshot snapshot{selection->kind, selection->annotation_id, {}};
    if (auto* line = found_as<LineAnnotation>(found, GeometryKind::LINE)) {
        if (line->locked) return std::nullopt;
        snapshot.points = line_annotation_points(*line);
    } else if (auto* polygon = found_as<PolygonAnnotation>(found, GeometryKind::POLYGON)) {
        if (polygon->locked) return std::nullopt;
        // Points in other systems are not taken up; for these two, apply_scene_delta_from_snapshot
        // knows how to write the vertices back.
        if (polygon->coordinate_system != ANNOTATION_CARTESIAN && polygon->coordinate_system != ANNOTATION_TERNARY)
            return std::nullopt;
        snapshot.points = polygon_pairs(*polygon);
    } else if (auto* text = found_as<TextAnnotation>(found, GeometryKind::TEXT)) {
        if (text->locked) return std::nullopt;
        snapshot.points = {{text->x, text->y}};
    }
    return snapshot;
}

// For polygons and texts: on XY axes every point must lie within the calibrated range, its limits
// included. The first point that fails throws.
void _validate_points_in_domain(const std::vector<TemplatePoint>& points, const CustomTemplateTransform& transform)
{
    if (const auto* ternary = std::get_if<CustomTernaryTransform>(&transform)) {
        validate_ternary_points(points, *ternary);
        return;
    }
    const auto& xy = std::get<CustomXYTransform>(transform);
    const auto& x_axis = xy.x_axis();
    const auto& y_axis = xy.y_axis();
    for (const auto& point : points) {
        // Written as negated inclusive tests so that NaN is refused.
        if (!(x_axis.min_value <= point.x && point.x <= x_axis.max_value && y_axis.min_value <= point.y &&
              point.y <= y_axis.max_value))
            throw CustomTemplateError(QStringLiteral("Object cannot move outside calibrated axes."));
        validate_log_sign(point, xy);
    }
}

// For lines, which may run past the calibrated range of XY axes as long as they stay finite and
// positive on log axes. In a ternary diagram they are held to the triangle like the rest.
void _validate_line_points_in_domain(const std::vector<TemplatePoint>& points,
                                     const CustomTemplateTransform& transform)
{
    if (const auto* ternary = std::get_if<CustomTernaryTransform>(&transform)) {
        validate_ternary_points(points, *ternary);
        return;
    }
    const auto& xy = std::get<CustomXYTransform>(transform);
    for (const auto& point : points) {
        if (!std::isfinite(point.x) || !std::isfinite(point.y))
            throw CustomTemplateError(QStringLiteral("Object cannot move outside calibrated axes."));
        validate_log_sign(point, xy);
    }
}

bool apply_scene_delta_from_snapshot(CustomTemplateGeometry& geometry, const GeometryDragSnapshot& snapshot,
                                     const CustomTemplateTransform& transform, const TemplatePoint& scene_delta)
{
    // Moves each point in scene space and maps it back, so the object follows the pointer even
    // where equal scene steps are unequal data steps. The delta counts from the start of the drag,
    // not from the last move; rounding therefore does not add up. The checks come before any
    // write, so a refused move throws and leaves the geometry untouched.
    std::vector<TemplatePoint> moved;
    moved.reserve(snapshot.points.size());
    for (const auto& point : snapshot.points) {
        const TemplatePoint scene = map_to_scene(transform, point);
        moved.push_back(map_to_data(transform, {scene.x + scene_delta.x, scene.y + scene_delta.y}));
    }
    if (snapshot.kind == GeometryKind::LINE)
        _validate_line_points_in_domain(moved, transform);
    else
        _validate_points_in_domain(moved, transform);

    // Looked up again by id because the object may have been deleted or locked since the snapshot;
    // either makes the move return false.
    const auto found = find_geometry_by_id(geometry, snapshot.annotation_id);
    switch (snapshot.kind) {
    case GeometryKind::LINE: {
        auto* line = found_as<LineAnnotation>(found, GeometryKind::LINE);
        if (!line || line->locked) return false;
        std::vector<AnnotationPoint> points;
        points.reserve(moved.size());
        for (const auto& point : moved) points.push_back({point.x, point.y});
        line->points = std::move(points);
        return true;
    }
    case GeometryKind::POLYGON: {
        auto* polygon = found_as<PolygonAnnotation>(found, GeometryKind::POLYGON);
        if (!polygon || polygon->locked) return false;
        std::vector<AnnotationPoint> vertices;
        vertices.reserve(moved.size());
        // With a total of 100, a point moved to (20, 30) is stored as {20, 30, 50}. The system is
        // read from the polygon as it stands now, not from the snapshot.
        if (polygon->coordinate_system == ANNOTATION_TERNARY) {
            // A ternary vertex keeps three components that close to the total.
            const double total = std::holds_alternative<CustomTernaryTransform>(transform)
                                     ? std::get<CustomTernaryTransform>(transform).calibration().total
                                     : 100.0;
            for (const auto& point : moved) vertices.push_back({point.x, point.y, total - point.x - point.y});
        } else {
            for (const auto& point : moved) vertices.push_back({point.x, point.y});
        }
        polygon->vertices = std::move(vertices);
        return true;
    }
    case GeometryKind::TEXT: {
        auto* text = found_as<TextAnnotation>(found, GeometryKind::TEXT);
        // The test for no points guards front(), which has no meaning on an empty list.
        if (!text || text->locked || moved.empty()) return false;
        text->x = moved.front().x;
        text->y = moved.front().y;
        // In these two systems the text holds its position twice, and both copies must move
        // together; in others data_position is left alone.
        if (text->coordinate_system == ANNOTATION_CARTESIAN || text->coordinate_system == ANNOTATION_LOG_XY)
            text->data_position = AnnotationPoint{text->x, text->y};
        return true;
    }
    }
    return false;
}

}  // namespace varonite

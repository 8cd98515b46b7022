#pragma once
// Editing the drawn objects of a custom template: object ids (drawing, listing,
// finding and repairing them), hit testing under a scene point, deletion and
// dragging inside the calibrated domain.
//
// Objects live in data coordinates; the editors' pointer works in scene units of
// the traced guide image, and the template's transform is the only bridge. The
// geometry's three lists and their records are changed in place, never replaced,
// so every holder of the geometry sees an edit at once.

#include "custom_templates/transform.h"

#include <QSet>
#include <QString>

#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace varonite {

enum class GeometryKind { LINE, POLYGON, TEXT };

QString to_text(GeometryKind kind);
std::optional<GeometryKind> parse_geometry_kind(const QString& text);

struct GeometrySelection {
    GeometryKind kind = GeometryKind::LINE;
    QString annotation_id{};
    bool operator==(const GeometrySelection&) const = default;
};

// One id change made by a repair: reason "missing" (old_id empty) or "duplicate".
struct GeometryIdRepair {
    QString reason{};
    GeometryKind kind = GeometryKind::LINE;
    std::optional<QString> old_id{};
    QString new_id{};
    bool operator==(const GeometryIdRepair&) const = default;
};

// Metadata key set to true on a template whose object ids were repaired on reading.
inline const QString GEOMETRY_ID_REPAIRED_METADATA_KEY = QStringLiteral("geometry_ids_repaired");

// ---------------------------------------------------------------------------
// Ids

long long geometry_object_count(const CustomTemplateGeometry& geometry);
// "line_", "polygon_" or "text_" and 32 lowercase hexadecimal digits; with a
// geometry, never one of its current ids.
QString generate_geometry_id(GeometryKind kind, const CustomTemplateGeometry* geometry = nullptr);
// Every id as stored: lines, then polygons, then texts.
QStringList all_geometry_ids(const CustomTemplateGeometry& geometry);
bool geometry_ids_are_unique(const CustomTemplateGeometry& geometry);

// The stored object itself (never a copy), so edits through it reach the geometry.
using GeometryObjectRef = std::variant<LineAnnotation*, PolygonAnnotation*, TextAnnotation*>;
struct FoundGeometry {
    GeometryKind kind = GeometryKind::LINE;
    GeometryObjectRef object{};
};

// No value for an absent id; CustomTemplateError "Duplicate custom-template
// geometry id: 'a'." when two or more objects hold it.
std::optional<FoundGeometry> find_geometry_by_id(CustomTemplateGeometry& geometry, const QString& geometry_id);

// Trims every id, gives blank and repeated ids fresh ones (the first holder in
// walking order keeps an id) and returns the changes in the order made.
std::vector<GeometryIdRepair> repair_geometry_ids(CustomTemplateGeometry& geometry);
QString _fresh_geometry_id(GeometryKind kind, const QSet<QString>& used);

// ---------------------------------------------------------------------------
// Hit testing

inline constexpr double DEFAULT_HIT_TOLERANCE_PX = 8.0;

double scene_tolerance_from_pixels(double pixel_tolerance, double view_scale);
double distance_point_to_segment(const TemplatePoint& point, const TemplatePoint& start, const TemplatePoint& end);
// Positive infinity for an empty polyline.
double distance_point_to_polyline(const TemplatePoint& point, const std::vector<TemplatePoint>& polyline,
                                  bool closed = false);
// Even-odd rule; fewer than three points contain nothing.
bool point_in_polygon(const TemplatePoint& point, const std::vector<TemplatePoint>& polygon);
// Distance to the estimated text box turned about its top-left corner; 0 inside.
double distance_point_to_text_bounds(const TemplatePoint& point, const TemplatePoint& anchor, const QString& text,
                                     double font_size, double rotation_degrees = 0.0,
                                     const QString& anchor_mode = QStringLiteral("top_left"));
TemplatePoint _text_top_left_from_anchor(const TemplatePoint& anchor, double width, double height,
                                         const QString& anchor_mode);
// (width, height): longest line x size x 0.62, lines x size x 1.25, size >= 1.
std::pair<double, double> _estimated_text_size(const QString& text, double font_size);
TemplatePoint _rotate_point(double x, double y, double angle_degrees);

// The topmost visible object within the tolerance of the scene point: greatest
// z_order, then the one scanned last (polygons, lines, texts).
std::optional<GeometrySelection> hit_test_template_geometry(const TemplatePoint& scene_pos, double view_scale,
                                                            const CustomTemplateGeometry& template_geometry,
                                                            const CustomTemplateTransform& transform,
                                                            double pixel_tolerance = DEFAULT_HIT_TOLERANCE_PX);

// ---------------------------------------------------------------------------
// Deletion and dragging

struct GeometryDragSnapshot {
    GeometryKind kind = GeometryKind::LINE;
    QString annotation_id{};
    std::vector<TemplatePoint> points{};
    bool operator==(const GeometryDragSnapshot&) const = default;
};

bool delete_geometry_selection(CustomTemplateGeometry& geometry, const std::optional<GeometrySelection>& selection);
bool geometry_selection_exists(CustomTemplateGeometry& geometry, const std::optional<GeometrySelection>& selection);
std::optional<GeometryDragSnapshot> capture_geometry_drag_snapshot(CustomTemplateGeometry& geometry,
                                                                   const std::optional<GeometrySelection>& selection);
// Moves the snapshot's points by one scene displacement and stores them; false
// when the object is gone, of another kind or locked. CustomTemplateError with a
// domain message, nothing changed, when a moved point leaves what the template
// allows for that object.
bool apply_scene_delta_from_snapshot(CustomTemplateGeometry& geometry, const GeometryDragSnapshot& snapshot,
                                     const CustomTemplateTransform& transform, const TemplatePoint& scene_delta);
// Polygons and texts must stay inside both axis ranges (XY) or the triangle.
void _validate_points_in_domain(const std::vector<TemplatePoint>& points, const CustomTemplateTransform& transform);
// Lines of an XY template may run beyond the ranges but must stay finite and
// positive on a log axis; in a ternary template they stay in the triangle.
void _validate_line_points_in_domain(const std::vector<TemplatePoint>& points,
                                     const CustomTemplateTransform& transform);

}  // namespace varonite

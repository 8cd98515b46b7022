#pragma once
// The user's line, arrow and text annotations of one coordinate system as render
// items, in stacking order. The caller converts data points to the scene and says
// which points its diagram shows.

#include "core/diagram/annotations.h"
#include "core/text_utils.h"
#include "diagrams/render_primitives.h"

#include <QString>

#include <algorithm>
#include <climits>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace varonite {

struct Diagram;

// One stored annotation point, handed to the caller's operations unchanged.
using AnnotationDataPoint = AnnotationPoint;

// Annotations of one kind in stacking order: z-order, then the id by code point; stable.
template <typename Annotation>
std::vector<const Annotation*> stacking_order(const std::vector<Annotation>& annotations)
{
    std::vector<const Annotation*> ordered;
    ordered.reserve(annotations.size());
    for (const Annotation& annotation : annotations) ordered.push_back(&annotation);
    std::stable_sort(ordered.begin(), ordered.end(), [](const Annotation* a, const Annotation* b) {
        if (a->z_order != b->z_order) return a->z_order < b->z_order;
        return compare_code_points(a->id, b->id) < 0;
    });
    return ordered;
}

// Polygon annotations by (z-order, id), the id compared as stored text; stable. The
// order the planar and ternary families draw them in.
std::vector<const PolygonAnnotation*> polygons_by_z_order_and_id(const std::vector<PolygonAnnotation>& polygons);

// A polygon annotation drawn at the given scene points: its fill, border and pattern,
// its z-order clamped into [z_floor, INT_MAX], its name as tooltip.
RenderPolygon polygon_annotation_item(const PolygonAnnotation& annotation, PointList scene_points,
                                      long long z_floor = INT_MIN);

struct PointAnnotationOptions {
    QString coordinate_system{};
    std::function<std::optional<Point>(const AnnotationDataPoint&)> data_to_scene;
    std::function<bool(const AnnotationDataPoint&)> point_visible;
    QString font_family = QStringLiteral("Arial");
    double text_scale = 1.0;
};

struct PointAnnotationItems {
    std::vector<RenderPolyline> polylines{};
    std::vector<RenderText> texts{};
};

// Lines are drawn whole or not at all; an error of the caller's operations reaches
// the caller and nothing is returned.
PointAnnotationItems render_diagram_point_annotations(const Diagram& diagram, const PointAnnotationOptions& options);

// The user's lines, arrows and texts of one coordinate system whose points are (x, y)
// numbers, appended to the render's polylines and texts.
void add_xy_point_annotations(RenderedDiagram& rendered, const Diagram& diagram, const QString& coordinate_system,
                              const std::function<Point(Point)>& data_to_scene,
                              const std::function<bool(Point)>& point_visible, const QString& font_family,
                              double text_scale);

// Where a ternary diagram draws three components (in stored order); nothing when the
// point cannot be placed.
using TernaryToScene = std::function<std::optional<Point>(double, double, double)>;

// The user's annotations in ternary coordinates: lines, arrows and texts (only where
// every component is a number of at least 0), then the visible polygons by (z-order, id).
void add_ternary_user_annotations(const Diagram& diagram, const TernaryToScene& to_scene, const QString& font_family,
                                  double text_scale, std::vector<RenderPolyline>& polylines,
                                  std::vector<RenderText>& texts, std::vector<RenderPolygon>& polygons);

}  // namespace varonite

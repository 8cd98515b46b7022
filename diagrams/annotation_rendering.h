#pragma once
// The user's line, arrow and text annotations of one coordinate system as render
// items, in stacking order. The caller converts data points to the scene and says
// which points its diagram shows.

#include "core/diagram/annotations.h"
#include "diagrams/render_primitives.h"

#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace varonite {

struct Diagram;

// One stored annotation point, handed to the caller's operations unchanged.
using AnnotationDataPoint = AnnotationPoint;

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

// Where a ternary diagram draws three components (in stored order); nothing when the
// point cannot be placed.
using TernaryToScene = std::function<std::optional<Point>(double, double, double)>;

// The user's annotations in ternary coordinates: lines, arrows and texts (only where
// every component is a number of at least 0), then the visible polygons by (z-order, id).
void add_ternary_user_annotations(const Diagram& diagram, const TernaryToScene& to_scene, const QString& font_family,
                                  double text_scale, std::vector<RenderPolyline>& polylines,
                                  std::vector<RenderText>& texts, std::vector<RenderPolygon>& polygons);

}  // namespace varonite

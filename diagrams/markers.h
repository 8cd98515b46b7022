#pragma once
// Marker symbol geometry: every one of the 25 shapes is drawn as a circle (by the
// caller), a closed outline or two strokes, with its fill and stroke colours.
// Names are trimmed and lower-cased first; unknown names count as "circle".

#include "diagrams/render_primitives.h"

#include <QSet>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace varonite {

// Base shapes that have an outline polygon, and those drawn as two strokes.
const QSet<QString>& filled_marker_shapes();
const QSet<QString>& line_marker_shapes();

using Segment = std::pair<Point, Point>;

// Outline of the marker (empty for circles and line shapes).
PointList marker_polygon(const QString& shape, Point center, double radius);
// The two strokes of "cross", "plus" and "x" (empty for every other shape).
std::vector<Segment> marker_segments(const QString& shape, Point center, double radius);
// No fill for hollow and line markers, else the fill colour.
std::optional<QString> marker_fill_color(const QString& shape, const QString& fill_color);
// Hollow and line markers are stroked in the fill colour, filled markers in the edge colour.
QString marker_stroke_color(const QString& shape, const QString& fill_color, const QString& edge_color);

PointList regular_polygon(Point center, double radius, int sides, double start_angle);
PointList star_polygon(Point center, double outer_radius, double inner_radius);
PointList thick_cross_polygon(Point center, double radius);
// A positive angle (radians) turns the points clockwise on the canvas.
PointList rotate_points(const PointList& points, Point center, double angle);

// Exactly one of the 25 names, with no trimming or case folding.
bool marker_shape_is_valid(const QString& shape);
// "circle" when absent, else the normalised name ("circle" for unknown names).
QString marker_shape_or_default(const std::optional<QString>& shape);

}  // namespace varonite

#pragma once
// Smooth template lines: a line annotation whose path_kind is "cubic_bezier" holds
// one flat list of 1 + 3n points (anchor, control, control, anchor, ...), n >= 1,
// open. These functions split such a list into segments, evaluate and flatten it,
// build a smooth path through clicked anchors and give the drawable points of any
// template line. They work in whatever plane their points are given in.

#include "custom_templates/model.h"

#include <array>
#include <vector>

namespace varonite {

inline constexpr int DEFAULT_BEZIER_SUBDIVISIONS = 48;

using BezierSegment = std::array<TemplatePoint, 4>;

// InvalidValueError "Cubic Bezier paths require 1 + 3n points" unless there are
// 4, 7, 10, ... points.
std::vector<BezierSegment> cubic_bezier_segments(const std::vector<TemplatePoint>& points);
// Bernstein form; the fraction is clamped to 0..1 (NaN counts as 1).
TemplatePoint cubic_bezier_point(const TemplatePoint& start, const TemplatePoint& control_1,
                                 const TemplatePoint& control_2, const TemplatePoint& end, double fraction);
// 1 + n * steps points, steps = max(4, subdivisions); every joining anchor once.
std::vector<TemplatePoint> flatten_cubic_bezier(const std::vector<TemplatePoint>& points,
                                                int subdivisions = DEFAULT_BEZIER_SUBDIVISIONS);
// A Catmull-Rom path through the anchors in Bezier form (1 + 3(N - 1) points);
// InvalidValueError "A Bezier path requires at least two anchors" for fewer than two.
std::vector<TemplatePoint> cubic_bezier_from_anchors(const std::vector<TemplatePoint>& anchors);
// The flattened curve of a "cubic_bezier" path, the points themselves otherwise.
std::vector<TemplatePoint> renderable_line_points(const std::vector<TemplatePoint>& points, const QString& path_kind);

// A stored line's points as (x, y) pairs; InvalidValueError for a point that does
// not hold exactly two numbers.
std::vector<TemplatePoint> line_annotation_points(const LineAnnotation& line);
// renderable_line_points of a stored line.
std::vector<TemplatePoint> renderable_line_points(const LineAnnotation& line);

}  // namespace varonite

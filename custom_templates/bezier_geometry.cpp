/*
 * Turns stored template lines into points ready to draw. A stored line is first read as (x, y)
 * pairs, then its path kind decides whether those pairs go out as they are or are split into cubic
 * segments and sampled. The path built from clicked anchors is made to fit that splitting, its
 * point count being the one the splitter demands. Nothing here keeps state between calls, and
 * malformed input ends in an InvalidValueError.
 */
#include "custom_templates/bezier_geometry.h"

#include <algorithm>
#include <cmath>

namespace varonite {

std::vector<BezierSegment> cubic_bezier_segments(const std::vector<TemplatePoint>& points)
{
    const std::size_t count = points.size();
    // The test for fewer than four comes first, so that count - 1 cannot wrap round for an empty
    // list; a single point would pass the modulo test on its own.
    if (count < 4 || (count - 1) % 3 != 0)
        throw InvalidValueError(QStringLiteral("Cubic Bezier paths require 1 + 3n points"));
    std::vector<BezierSegment> segments;
    segments.reserve((count - 1) / 3);
    // Steps of three let neighbours share an anchor: 7 points give the segments 0 to 3 and 3 to 6.
    for (std::size_t index = 0; index + 1 < count; index += 3)
        segments.push_back({points[index], points[index + 1], points[index + 2], points[index + 3]});
    return segments;
}

TemplatePoint cubic_bezier_point(const TemplatePoint& start, const TemplatePoint& control_1,
                                 const TemplatePoint& control_2, const TemplatePoint& end, double fraction)
{
    // min first, then max: a NaN fraction keeps 1.0 through the first step.
    const double m = (fraction < 1.0) ? fraction : 1.0;
    const double t = (m > 0.0) ? m : 0.0;
    const double inverse = 1.0 - t;
    const double inverse_cubed = std::pow(inverse, 3);
    const double t_cubed = std::pow(t, 3);
    auto coordinate = [&](double s, double c1, double c2, double e) {
        return inverse_cubed * s + 3.0 * inverse * inverse * t * c1 + 3.0 * inverse * t * t * c2 + t_cubed * e;
    };
    return {coordinate(start.x, control_1.x, control_2.x, end.x),
            coordinate(start.y, control_1.y, control_2.y, end.y)};
}

std::vector<TemplatePoint> flatten_cubic_bezier(const std::vector<TemplatePoint>& points, int subdivisions)
{
    const int steps = std::max(4, subdivisions);
    const auto segments = cubic_bezier_segments(points);
    std::vector<TemplatePoint> result;
    result.reserve(1 + segments.size() * static_cast<std::size_t>(steps));
    for (std::size_t k = 0; k < segments.size(); ++k) {
        const auto& segment = segments[k];
        // Later segments start at s = 1, as their s = 0 is the end of the segment before: 7 points
        // at 48 steps give 49 + 48 = 97.
        for (int s = (k == 0 ? 0 : 1); s <= steps; ++s) {
            const double fraction = static_cast<double>(s) / static_cast<double>(steps);
            result.push_back(cubic_bezier_point(segment[0], segment[1], segment[2], segment[3], fraction));
        }
    }
    return result;
}

std::vector<TemplatePoint> cubic_bezier_from_anchors(const std::vector<TemplatePoint>& anchors)
{
    const std::size_t count = anchors.size();
    if (count < 2) throw InvalidValueError(QStringLiteral("A Bezier path requires at least two anchors"));
    std::vector<TemplatePoint> path;
    path.reserve(1 + 3 * (count - 1));
    path.push_back(anchors[0]);
    for (std::size_t i = 0; i + 1 < count; ++i) {
        const TemplatePoint& start = anchors[i];
        const TemplatePoint& end = anchors[i + 1];
        // An end anchor has no neighbour beyond it and stands in for the missing one itself.
        const TemplatePoint& previous = i > 0 ? anchors[i - 1] : start;
        const TemplatePoint& following = i + 2 < count ? anchors[i + 2] : end;
        // Each control lies a sixth of the distance between the anchors on either side away from
        // its own anchor. Anchors (0,0), (6,0), (6,6) put the controls (5,-1) and (7,1) around the
        // middle one, in line with it, so the curve passes it without a kink.
        path.push_back({start.x + (end.x - previous.x) / 6.0, start.y + (end.y - previous.y) / 6.0});
        path.push_back({end.x - (following.x - start.x) / 6.0, end.y - (following.y - start.y) / 6.0});
        path.push_back(end);
    }
    return path;
}

std::vector<TemplatePoint> renderable_line_points(const std::vector<TemplatePoint>& points, const QString& path_kind)
{
    if (path_kind == QLatin1String("cubic_bezier")) return flatten_cubic_bezier(points);
    return points;
}

std::vector<TemplatePoint> line_annotation_points(const LineAnnotation& line)
{
    std::vector<TemplatePoint> points;
    points.reserve(line.points.size());
    for (const auto& point : line.points) {
        if (point.size() != 2)
            throw InvalidValueError(QStringLiteral("A template line point must hold exactly two coordinates."));
        points.push_back({annotation_number(point, 0), annotation_number(point, 1)});
    }
    return points;
}

std::vector<TemplatePoint> renderable_line_points(const LineAnnotation& line)
{
    return renderable_line_points(line_annotation_points(line), line.path_kind);
}

}  // namespace varonite

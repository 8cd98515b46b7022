/*
 * Decides whether a rock composition lies in a named field. The polygons take their corners from
 * the shared geometry, so neighbouring fields meet at identical points, and the containment test
 * checks the boundary first and the interior second.
 */
#include "core/tas_classification.h"

#include "core/tas_geometry.h"
#include "core/text_utils.h"

#include <algorithm>
#include <cmath>

namespace varonite {

const std::vector<std::pair<QString, TasPolygon>>& tas_filter_field_polygons()
{
    // Corners are looked up once, on the first call; an id missing from the geometry throws there.
    static const std::vector<std::pair<QString, TasPolygon>> polygons = [] {
        const TasGeometry& g = TAS_GEOMETRY;
        auto p = [&](const char* id) { return g.point(QString::fromLatin1(id)); };
        return std::vector<std::pair<QString, TasPolygon>>{
            {QStringLiteral("B"), {p("p45_0"), p("p52_0"), p("p52_5"), p("p45_5")}},
            {QStringLiteral("O1"), {p("p52_0"), p("p57_0"), p("p57_5_9"), p("p52_5")}},
            {QStringLiteral("O2"), {p("p57_0"), p("p63_0"), p("p63_7"), p("p57_5_9")}},
            {QStringLiteral("O3"), {p("p63_0"), p("p77_0"), p("p69_8"), p("p63_7")}},
            // Rhyolite is closed along the right edge of the full range.
            {QStringLiteral("R"),
             {p("p69_8"), p("p77_0"), Point{g.x_axis.maximum, g.y_axis.minimum},
              Point{g.x_axis.maximum, g.y_axis.maximum}, p("p69_13")}},
        };
    }();
    return polygons;
}

namespace detail {

bool point_on_segment(Point point, Point start, Point end, double tolerance)
{
    const double x = point.x, y = point.y;
    const double x1 = start.x, y1 = start.y, x2 = end.x, y2 = end.y;
    // Twice the triangle area, not a distance: the tolerance is in wt% squared.
    const double cross = (x - x1) * (y2 - y1) - (y - y1) * (x2 - x1);
    // The cross product is edge length times distance, so on an edge of length 7 the default
    // tolerance allows a distance of about 1.4e-10.
    if (std::abs(cross) > tolerance) return false;
    // The cross product is also zero beyond the ends: (60, 0) is in line with the edge from (45,
    // 0) to (52, 0), and only this range check rejects it.
    return std::min(x1, x2) - tolerance <= x && x <= std::max(x1, x2) + tolerance &&
           std::min(y1, y2) - tolerance <= y && y <= std::max(y1, y2) + tolerance;
}

bool point_in_closed_polygon(Point point, const TasPolygon& polygon)
{
    const size_t n = polygon.size();
    if (n == 0) return false;
    // Boundary points are settled here because the crossing count below can go either way on an
    // edge. The modulo supplies the closing edge.
    for (size_t i = 0; i < n; ++i)
        if (point_on_segment(point, polygon[i], polygon[(i + 1) % n])) return true;
    const double x = point.x, y = point.y;
    bool inside = false;
    Point previous = polygon.back();
    for (const Point& current : polygon) {
        const double x1 = previous.x, y1 = previous.y, x2 = current.x, y2 = current.y;
        // Counting only edges with one end strictly above `y` handles a shared corner consistently
        // and keeps horizontal edges out of the division. For (50, 2) in field B, the crossings
        // are at x = 45 and x = 52; only the second lies to the right, so the point is inside.
        if ((y1 > y) != (y2 > y)) {
            const double crossing_x = (x2 - x1) * (y - y1) / (y2 - y1) + x1;
            if (x < crossing_x) inside = !inside;
        }
        previous = current;
    }
    return inside;
}

}  // namespace detail

bool tas_field_contains(const QString& field_id, double sio2, double total_alkalis)
{
    const QString id = trim_text(field_id).toUpper();
    for (const auto& [key, polygon] : TAS_FILTER_FIELD_POLYGONS) {
        if (key != id) continue;
        if (!std::isfinite(sio2) || !std::isfinite(total_alkalis)) return false;
        return detail::point_in_closed_polygon({sio2, total_alkalis}, polygon);
    }
    return false;
}

}  // namespace varonite

#include "diagrams/polygon_geometry.h"

namespace varonite {

bool point_in_polygon(Point point, const PointList& vertices)
{
    if (vertices.size() < 3) return false;
    const double x = point.x;
    const double y = point.y;
    bool inside = false;
    Point previous = vertices.back();
    for (const Point& current : vertices) {
        const double x1 = previous.x, y1 = previous.y;
        const double x2 = current.x, y2 = current.y;
        // Horizontal edges never pass this test, so the division below is safe.
        if ((y1 > y) != (y2 > y)) {
            const double intersection_x = (x2 - x1) * (y - y1) / (y2 - y1) + x1;
            if (x < intersection_x) inside = !inside;
        }
        previous = current;
    }
    return inside;
}

}  // namespace varonite

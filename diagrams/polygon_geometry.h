#pragma once
// Point-in-polygon test in scene units for the views' hit tests.

#include "diagrams/render_primitives.h"

namespace varonite {

// Even-odd crossing count along the ray towards growing x, with no tolerance: on an
// axis-aligned box the left edge and the edge of smaller y are inside, the others not.
bool point_in_polygon(Point point, const PointList& vertices);

}  // namespace varonite

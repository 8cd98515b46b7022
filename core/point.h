#pragma once
// A point in the plane: scene units in the render model, data units in the
// classification templates that the calculations and the renderers share.

namespace varonite {

struct Point {
    double x = 0.0;
    double y = 0.0;
    bool operator==(const Point&) const = default;
};

}  // namespace varonite

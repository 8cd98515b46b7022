#pragma once
// The Piper diagram in a frame of its own (x to the right, y upwards): two equilateral
// triangles of side 1 on y = 0, the cation one from x = 0 and the anion one from
// x = 2, and the diamond above the gap between them, its bottom corner at the apexes'
// height. The renderer maps these points onto its canvas.

#include "diagrams/render_primitives.h"

#include <array>
#include <utility>
#include <vector>

namespace varonite {

struct PiperAnalysis;

namespace piper_geometry {

inline constexpr double SQRT_3 = 1.7320508075688772;  // the correctly rounded square root of 3
inline constexpr double H = SQRT_3 / 2.0;              // height of a triangle of side 1
// Left, top, right: Ca, Mg, Na + K.
inline constexpr std::array<Point, 3> CATION_VERTICES{Point{0.0, 0.0}, Point{0.5, H}, Point{1.0, 0.0}};
// Left, top, right: HCO3 + CO3, SO4, Cl.
inline constexpr std::array<Point, 3> ANION_VERTICES{Point{2.0, 0.0}, Point{2.5, H}, Point{3.0, 0.0}};
// Bottom, right, top, left.
inline constexpr std::array<Point, 4> DIAMOND_VERTICES{Point{1.5, H}, Point{2.0, 2.0 * H}, Point{1.5, 3.0 * H},
                                                       Point{1.0, 2.0 * H}};

using Segment = std::pair<Point, Point>;

struct PiperCoordinates {
    Point cation;
    Point anion;
    Point diamond;
    bool operator==(const PiperCoordinates&) const = default;
};

// The point of amounts closed to their own sum; InvalidValueError when the sum is not
// positive. Components are not checked one by one.
Point ternary_point(double left, double top, double right, double offset_x = 0.0);
// Where the cation point's ray (slope +√3) meets the anion point's ray (slope −√3).
Point diamond_projection(const Point& cation, const Point& anion);
// Raises what ternary_point raises, for the cation triple first.
PiperCoordinates piper_coordinates(const PiperAnalysis& analysis);
Point interpolate(const Point& start, const Point& end, double fraction);

inline const std::vector<double>& default_grid_fractions()
{
    static const std::vector<double> fractions{0.2, 0.4, 0.6, 0.8};
    return fractions;
}
// Three side-to-side segments per fraction: the left, top and right corner's lines.
std::vector<Segment> ternary_grid_segments(const std::array<Point, 3>& vertices,
                                           const std::vector<double>& fractions = default_grid_fractions());
// Two segments per fraction: parallel to the bottom-right side, then to the bottom-left.
std::vector<Segment> diamond_grid_segments(const std::vector<double>& fractions = default_grid_fractions());
// The 50 % lines: three per triangle, then the two diamond guides.
std::vector<Segment> dominance_guide_segments();

}  // namespace piper_geometry
}  // namespace varonite

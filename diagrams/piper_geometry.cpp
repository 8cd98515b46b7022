/*
 * Closes ion shares to fractions, places them in the two triangles, and intersects a ray from each
 * point to get the diamond point. The grid and guide builders use interpolation between the fixed
 * corners instead, so both paths agree only while the formulas and the vertex constants describe
 * the same frame.
 */
#include "diagrams/piper_geometry.h"

#include "core/errors.h"
#include "geochem/piper_analysis.h"

namespace varonite::piper_geometry {

// Shares 50, 25, 25 give x = 0.25 + 0.5 * 0.25 = 0.375 and y = 0.25 H.
Point ternary_point(double left, double top, double right, double offset_x)
{
    const double total = left + top + right;
    // The negated test also rejects a NaN sum, which total <= 0.0 would let through.
    if (!(total > 0.0)) throw InvalidValueError(QStringLiteral("Piper ternary components must have a positive sum."));
    const double top_fraction = top / total;
    const double right_fraction = right / total;
    return {offset_x + right_fraction + 0.5 * top_fraction, H * top_fraction};
}

Point diamond_projection(const Point& cation, const Point& anion)
{
    // Solves y = y1 + √3(x − x1) and y = y2 − √3(x − x2). Pure Ca (0, 0) with pure Cl (3, 0) gives
    // (1.5, 3H), the diamond's top.
    return {(cation.x + anion.x) / 2.0 + (anion.y - cation.y) / (2.0 * SQRT_3),
            (cation.y + anion.y) / 2.0 + H * (anion.x - cation.x)};
}

PiperCoordinates piper_coordinates(const PiperAnalysis& a)
{
    const Point cation = ternary_point(a.calcium_percent, a.magnesium_percent, a.sodium_potassium_percent);
    // The offset must equal the x of the first anion vertex.
    const Point anion = ternary_point(a.bicarbonate_carbonate_percent, a.sulfate_percent, a.chloride_percent, 2.0);
    return {cation, anion, diamond_projection(cation, anion)};
}

Point interpolate(const Point& start, const Point& end, double fraction)
{
    return {start.x + (end.x - start.x) * fraction, start.y + (end.y - start.y) * fraction};
}

std::vector<Segment> ternary_grid_segments(const std::array<Point, 3>& vertices, const std::vector<double>& fractions)
{
    const auto& [left, top, right] = vertices;
    std::vector<Segment> segments;
    segments.reserve(fractions.size() * 3);
    for (const double f : fractions) {
        // Lies parallel to the side opposite the corner; f = 0.2 marks an 80 % share of that
        // corner's component.
        segments.emplace_back(interpolate(left, top, f), interpolate(left, right, f));
        segments.emplace_back(interpolate(top, left, f), interpolate(top, right, f));
        segments.emplace_back(interpolate(right, left, f), interpolate(right, top, f));
    }
    return segments;
}

std::vector<Segment> diamond_grid_segments(const std::vector<double>& fractions)
{
    const auto& [bottom, right, top, left] = DIAMOND_VERTICES;
    std::vector<Segment> segments;
    segments.reserve(fractions.size() * 2);
    for (const double f : fractions) {
        // Equal fractions on opposite sides keep the line parallel to the other two.
        segments.emplace_back(interpolate(bottom, left, f), interpolate(right, top, f));
        segments.emplace_back(interpolate(bottom, right, f), interpolate(left, top, f));
    }
    return segments;
}

std::vector<Segment> dominance_guide_segments()
{
    std::vector<Segment> segments = ternary_grid_segments(CATION_VERTICES, {0.5});
    const std::vector<Segment> anion = ternary_grid_segments(ANION_VERTICES, {0.5});
    segments.insert(segments.end(), anion.begin(), anion.end());
    const auto& [bottom, right, top, left] = DIAMOND_VERTICES;
    // Follows a cation ray: Na + K is 50 % along it; on the next, HCO3 + CO3 is.
    segments.emplace_back(interpolate(bottom, left, 0.5), interpolate(right, top, 0.5));
    segments.emplace_back(interpolate(bottom, right, 0.5), interpolate(left, top, 0.5));
    return segments;
}

}  // namespace varonite::piper_geometry

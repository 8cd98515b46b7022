/*
 * Converts between three-part compositions and points in a plane, in both directions. The forward
 * functions close the components through normalize_ternary and use the proportions as weights on
 * the triangle's corners. The inverse ones solve for the weights and hand them to
 * tolerated_proportions, which absorbs rounding at the edges and applies the scale. A failure at
 * either stage reaches the caller as an empty optional.
 */
#include "diagrams/ternary.h"

#include "core/compensated_sum.h"

#include <algorithm>
#include <cmath>

namespace varonite {

const double SQRT_3_OVER_2 = std::sqrt(3.0) / 2.0;

namespace {


std::optional<TernaryPoint> tolerated_proportions(double a_norm, double f_norm, double m_norm, double scale)
{
    const double values[3] = {a_norm, f_norm, m_norm};
    for (double value : values) {
        // A point on an edge can come back slightly outside it after rounding, so -4e-10 is
        // accepted here and clamped to 0 below.
        if (value < -1e-9 || value > 1.000000001) return std::nullopt;
    }
    TernaryPoint result{};
    for (int i = 0; i < 3; ++i) result[i] = std::max(0.0, std::min(1.0, values[i])) * scale;
    return result;
}

}  // namespace

std::optional<TernaryPoint> normalize_ternary(std::optional<double> a, std::optional<double> f,
                                              std::optional<double> m)
{
    if (!a || !f || !m) return std::nullopt;
    const double values[3] = {*a, *f, *m};
    for (double value : values) {
        if (!std::isfinite(value)) return std::nullopt;
    }
    const double total = compensated_sum(std::span<const double>(values, 3));
    // Only the total is tested, so (-1, 2, 3) passes and gives (-0.25, 0.5, 0.75).
    if (total <= 0.0) return std::nullopt;
    return TernaryPoint{values[0] / total, values[1] / total, values[2] / total};
}

std::optional<CartesianPoint> ternary_to_cartesian(std::optional<double> a, std::optional<double> f,
                                                   std::optional<double> m)
{
    const auto proportions = normalize_ternary(a, f, m);
    if (!proportions) return std::nullopt;
    const double f_norm = (*proportions)[1];
    const double m_norm = (*proportions)[2];
    // The A corner is the origin and adds nothing: (1, 1, 2) has F = 0.25 and M = 0.5, hence x =
    // 0.625.
    return CartesianPoint{m_norm + 0.5 * f_norm, SQRT_3_OVER_2 * f_norm};
}

std::optional<TernaryPoint> cartesian_to_ternary(double x, double y, double scale)
{
    // Height depends on F alone, so F must be solved before x can yield M.
    const double f_norm = y / SQRT_3_OVER_2;
    const double m_norm = x - 0.5 * f_norm;
    const double a_norm = 1.0 - f_norm - m_norm;
    return tolerated_proportions(a_norm, f_norm, m_norm, scale);
}

std::optional<CartesianPoint> ternary_to_triangle(std::optional<double> a, std::optional<double> f,
                                                  std::optional<double> m, const TriangleVertices& vertices)
{
    const auto proportions = normalize_ternary(a, f, m);
    if (!proportions) return std::nullopt;
    const auto [a_norm, f_norm, m_norm] = *proportions;
    const auto& [va, vf, vm] = vertices;
    return CartesianPoint{a_norm * va.x + f_norm * vf.x + m_norm * vm.x, a_norm * va.y + f_norm * vf.y + m_norm * vm.y};
}

std::optional<TernaryPoint> triangle_to_ternary(CartesianPoint point, const TriangleVertices& vertices, double scale)
{
    const double xa = vertices[0].x, ya = vertices[0].y;
    const double xf = vertices[1].x, yf = vertices[1].y;
    const double xm = vertices[2].x, ym = vertices[2].y;
    const double x = point.x, y = point.y;
    const double denominator = (yf - ym) * (xa - xm) + (xm - xf) * (ya - ym);
    // The denominator is twice the signed area, near zero for collinear vertices; the negated test
    // also rejects NaN.
    if (!(std::abs(denominator) >= 1e-12)) return std::nullopt;
    const double a_norm = ((yf - ym) * (x - xm) + (xm - xf) * (y - ym)) / denominator;
    const double f_norm = ((ym - ya) * (x - xm) + (xa - xm) * (y - ym)) / denominator;
    const double m_norm = 1.0 - a_norm - f_norm;
    return tolerated_proportions(a_norm, f_norm, m_norm, scale);
}

}  // namespace varonite

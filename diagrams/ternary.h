#pragma once
// Ternary arithmetic shared by every triangle diagram: closure of three components
// (A, F, M) and the mappings between proportions and points, in the unit triangle
// and in any scene triangle. Unusable input gives no value, never an error.

#include <array>
#include <optional>

namespace varonite {

using TernaryPoint = std::array<double, 3>;  // (A, F, M)
struct CartesianPoint {
    double x = 0.0;
    double y = 0.0;
    bool operator==(const CartesianPoint&) const = default;
};
using TriangleVertices = std::array<CartesianPoint, 3>;  // A vertex, F vertex, M vertex

extern const double SQRT_3_OVER_2;

// Proportions summing to 1 (compensated total); none for absent or non-finite
// components or a total that is not positive.
std::optional<TernaryPoint> normalize_ternary(std::optional<double> a, std::optional<double> f,
                                              std::optional<double> m);
// Unit triangle: A (0, 0), M (1, 0), F (0.5, SQRT_3_OVER_2), y growing upwards.
std::optional<CartesianPoint> ternary_to_cartesian(std::optional<double> a, std::optional<double> f,
                                                   std::optional<double> m);
std::optional<TernaryPoint> cartesian_to_ternary(double x, double y, double scale = 100.0);
std::optional<CartesianPoint> ternary_to_triangle(std::optional<double> a, std::optional<double> f,
                                                  std::optional<double> m, const TriangleVertices& vertices);
std::optional<TernaryPoint> triangle_to_ternary(CartesianPoint point, const TriangleVertices& vertices,
                                                double scale = 100.0);

}  // namespace varonite

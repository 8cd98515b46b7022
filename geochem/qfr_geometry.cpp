/*
 * Holds the field lines, labels and regions of the Folk and Pettijohn diagrams as tables, and
 * finds the Pettijohn region that contains a point. A lookup picks the region table by mode,
 * projects the point and each region's vertices onto a flat triangle, and returns the label of the
 * first region that holds the point. Drawing takes its lines and labels through the template
 * function instead. Lines and regions are separate tables, so moving a Pettijohn field means
 * changing both, most simply through the corner points they share.
 */
#include "geochem/qfr_geometry.h"

#include <cmath>

namespace varonite {

namespace {

// Corner points shared by the Pettijohn lines and regions, so that neighbouring fields meet at
// exactly the same coordinates. The three values of each must sum to 100, as the projection
// assumes.
constexpr QfrPoint Q{100.0, 0.0, 0.0};
constexpr QfrPoint FSP{0.0, 100.0, 0.0};
constexpr QfrPoint LITHIC{0.0, 0.0, 100.0};
constexpr QfrPoint Q95_F{95.0, 5.0, 0.0};
constexpr QfrPoint Q95_L{95.0, 0.0, 5.0};
constexpr QfrPoint FSP5_LITHIC5{90.0, 5.0, 5.0};
constexpr QfrPoint FSP25_SIDE{75.0, 25.0, 0.0};
constexpr QfrPoint LITHIC25_SIDE{75.0, 0.0, 25.0};
constexpr QfrPoint FSP25_LITHIC25{50.0, 25.0, 25.0};
constexpr QfrPoint BASE_CENTER{0.0, 50.0, 50.0};

// Height of an equilateral triangle with side 1.
constexpr double HALF_SQRT_3 = 0.8660254037844386;

}  // namespace

const std::vector<QfrBoundary>& folk_boundaries()
{
    // These lines repeat the limits in folk_name and must change with them. The first two lie at Q
    // 95 and Q 75; the other three keep F/R constant at 3, 1 and 1/3, as in 18.75 / 6.25 = 3 and
    // 75 / 25 = 3.
    static const std::vector<QfrBoundary> table{
        {{95.0, 5.0, 0.0}, {95.0, 0.0, 5.0}},
        {{75.0, 25.0, 0.0}, {75.0, 0.0, 25.0}},
        {{75.0, 18.75, 6.25}, {0.0, 75.0, 25.0}},
        {{95.0, 2.5, 2.5}, {0.0, 50.0, 50.0}},
        {{75.0, 6.25, 18.75}, {0.0, 25.0, 75.0}},
    };
    return table;
}

const std::vector<QfrLabel>& folk_labels()
{
    // Each position lies in the field that its text names: (35, 43, 22) has F/R of about 1.95,
    // within Lithic arkose.
    static const std::vector<QfrLabel> table{
        {QStringLiteral("qfr-folk-quartzarenite"), QStringLiteral("Quartzarenite"), {97.0, 1.5, 1.5}},
        {QStringLiteral("qfr-folk-subarkose"), QStringLiteral("Sub-\narkose"), {84.0, 14.0, 2.0}},
        {QStringLiteral("qfr-folk-sublitharenite"), QStringLiteral("Sub-\nlitharenite"), {84.0, 2.0, 14.0}},
        {QStringLiteral("qfr-folk-arkose"), QStringLiteral("Arkose"), {42.0, 50.0, 8.0}},
        {QStringLiteral("qfr-folk-lithic-arkose"), QStringLiteral("Lithic\narkose"), {35.0, 43.0, 22.0}},
        {QStringLiteral("qfr-folk-feldspathic-litharenite"), QStringLiteral("Feldspathic\nlitharenite"),
         {35.0, 22.0, 43.0}},
        {QStringLiteral("qfr-folk-litharenite"), QStringLiteral("Litharenite"), {42.0, 8.0, 50.0}},
    };
    return table;
}

const std::vector<QfrBoundary>& pettijohn_arenite_boundaries()
{
    // Unlike the Folk lines, the first four hold F or R constant instead of Q: from (95, 5, 0) to
    // (90, 5, 5) F stays at 5. The last one follows F = R down to the base.
    static const std::vector<QfrBoundary> table{
        {Q95_F, FSP5_LITHIC5},          {Q95_L, FSP5_LITHIC5},          {FSP25_SIDE, FSP25_LITHIC25},
        {LITHIC25_SIDE, FSP25_LITHIC25}, {FSP5_LITHIC5, BASE_CENTER},
    };
    return table;
}

const std::vector<QfrLabel>& pettijohn_arenite_labels()
{
    static const std::vector<QfrLabel> table{
        {QStringLiteral("qfr-pettijohn-quartz-arenite"), QStringLiteral("Quartz arenite"), {96.0, 2.0, 2.0}},
        {QStringLiteral("qfr-pettijohn-subarkose"), QStringLiteral("Sub-\narkose"), {80.0, 18.0, 2.0}},
        {QStringLiteral("qfr-pettijohn-sublitharenite"), QStringLiteral("Sub-\nlitharenite"), {80.0, 2.0, 18.0}},
        {QStringLiteral("qfr-pettijohn-arkosic-arenite"), QStringLiteral("Arkosic\narenite"), {38.0, 48.0, 14.0}},
        {QStringLiteral("qfr-pettijohn-lithic-arenite"), QStringLiteral("Lithic\narenite"), {38.0, 14.0, 48.0}},
    };
    return table;
}

const std::vector<QfrBoundary>& pettijohn_wacke_boundaries()
{
    // There are no lines at 5 percent here, and the F = R line starts only at (50, 25, 25), where
    // the two 25 percent lines meet.
    static const std::vector<QfrBoundary> table{
        {FSP25_SIDE, FSP25_LITHIC25},
        {LITHIC25_SIDE, FSP25_LITHIC25},
        {FSP25_LITHIC25, BASE_CENTER},
    };
    return table;
}

const std::vector<QfrLabel>& pettijohn_wacke_labels()
{
    static const std::vector<QfrLabel> table{
        {QStringLiteral("qfr-pettijohn-quartz-wacke"), QStringLiteral("Quartz wacke"), {72.0, 14.0, 14.0}},
        {QStringLiteral("qfr-pettijohn-feldspathic-wacke"), QStringLiteral("Feldspathic\nwacke"), {23.0, 58.0, 19.0}},
        {QStringLiteral("qfr-pettijohn-lithic-wacke"), QStringLiteral("Lithic\nwacke"), {23.0, 19.0, 58.0}},
    };
    return table;
}

const std::vector<QfrRegion>& pettijohn_arenite_regions()
{
    // Vertices are listed in order around each region, the last joining the first; swapping two
    // would make the outline cross itself. On shared edges the earlier entry wins: (50, 25, 25) is
    // a corner of four regions and comes out as Arkosic arenite.
    static const std::vector<QfrRegion> table{
        {QStringLiteral("quartz-arenite"), QStringLiteral("Quartz arenite"), {Q, Q95_F, FSP5_LITHIC5, Q95_L}},
        {QStringLiteral("arkosic-arenite"), QStringLiteral("Arkosic arenite"),
         {FSP25_SIDE, FSP, BASE_CENTER, FSP25_LITHIC25}},
        {QStringLiteral("lithic-arenite"), QStringLiteral("Lithic arenite"),
         {FSP25_LITHIC25, BASE_CENTER, LITHIC, LITHIC25_SIDE}},
        {QStringLiteral("subarkose"), QStringLiteral("Subarkose"), {Q95_F, FSP25_SIDE, FSP25_LITHIC25, FSP5_LITHIC5}},
        {QStringLiteral("sublitharenite"), QStringLiteral("Sublitharenite"),
         {FSP5_LITHIC5, FSP25_LITHIC25, LITHIC25_SIDE, Q95_L}},
    };
    return table;
}

const std::vector<QfrRegion>& pettijohn_wacke_regions()
{
    // The point (50, 25, 25) touches all three regions and goes to Feldspathic wacke, the first
    // entry.
    static const std::vector<QfrRegion> table{
        {QStringLiteral("feldspathic-wacke"), QStringLiteral("Feldspathic wacke"),
         {FSP25_SIDE, FSP, BASE_CENTER, FSP25_LITHIC25}},
        {QStringLiteral("lithic-wacke"), QStringLiteral("Lithic wacke"),
         {FSP25_LITHIC25, BASE_CENTER, LITHIC, LITHIC25_SIDE}},
        {QStringLiteral("quartz-wacke"), QStringLiteral("Quartz wacke"), {Q, FSP25_SIDE, FSP25_LITHIC25, LITHIC25_SIDE}},
    };
    return table;
}

QfrCartesian qfl_to_cartesian(const QfrPoint& point)
{
    const double q = point[0];
    const double r = point[2];
    // F is not read, because it follows from the other two when the sum is 100. (50, 25, 25) lands
    // at x 0.5, y 0.433, but the same proportions given as (2, 1, 1) would land near the F corner,
    // so callers must pass percentages.
    return {(q + 2.0 * r) / 200.0, (q / 100.0) * HALF_SQRT_3};
}

namespace qfr_detail {

bool point_on_segment(QfrCartesian p, QfrCartesian s, QfrCartesian e, double tolerance)
{
    // The cross product is zero when p lies on the line through s and e. The tolerance applies to
    // this product, not to a distance.
    const double cross = (p.x - s.x) * (e.y - s.y) - (p.y - s.y) * (e.x - s.x);
    if (std::abs(cross) > tolerance) return false;
    // Between the ends the vectors from s and from e to p point in opposite ways, so the dot
    // product is negative; it is zero at an end and positive beyond it.
    const double dot = (p.x - s.x) * (p.x - e.x) + (p.y - s.y) * (p.y - e.y);
    return dot <= tolerance;
}

}  // namespace qfr_detail

bool qfr_region_contains(const QfrRegion& region, const QfrPoint& point)
{
    const QfrCartesian projected = qfl_to_cartesian(point);
    const std::size_t n = region.vertices.size();
    // A region without vertices contains nothing.
    if (n == 0) return false;
    std::vector<QfrCartesian> polygon;
    polygon.reserve(n);
    for (const QfrPoint& v : region.vertices) polygon.push_back(qfl_to_cartesian(v));
    bool inside = false;
    for (std::size_t i = 0; i < n; ++i) {
        const QfrCartesian start = polygon[i];
        const QfrCartesian end = polygon[(i + 1) % n];
        // Edges are tested first, since the crossing count below could put a point on the outline
        // on either side.
        if (qfr_detail::point_on_segment(projected, start, end)) return true;
        // Counts the edges that a ray to the right of the point crosses. The strict comparison on
        // both ends counts a shared vertex consistently and skips horizontal edges, so the
        // division below never has a zero divisor.
        if ((start.y > projected.y) != (end.y > projected.y)) {
            const double crossing_x =
                start.x + (projected.y - start.y) * (end.x - start.x) / (end.y - start.y);
            // For (20, 60, 20), projected to (0.3, 0.173), in the feldspathic wacke region, the
            // left edge is crossed at x 0.1 and does not count, the right edge at 0.5 does. One
            // crossing is odd, so the point is inside.
            if (projected.x < crossing_x) inside = !inside;
        }
    }
    return inside;
}

std::optional<QString> pettijohn_region_name(const QfrPoint& point, const QString& mode)
{
    const auto& regions = mode == PETTIJOHN_WACKE ? pettijohn_wacke_regions() : pettijohn_arenite_regions();
    // Stops at the first match, which is what gives the table order its meaning on shared edges.
    for (const QfrRegion& region : regions)
        if (qfr_region_contains(region, point)) return region.label;
    return std::nullopt;
}

// The result refers to the static tables instead of copying them, so it stays valid after the
// call. The mode "auto" gets the arenite tables here, although effective_pettijohn_mode may choose
// wacke for a single sample.
QfrTemplate qfr_template(const QString& scheme, const QString& pettijohn_mode)
{
    if (scheme == FOLK_1970) return {folk_boundaries(), folk_labels()};
    if (pettijohn_mode == PETTIJOHN_WACKE) return {pettijohn_wacke_boundaries(), pettijohn_wacke_labels()};
    return {pettijohn_arenite_boundaries(), pettijohn_arenite_labels()};
}

}  // namespace varonite

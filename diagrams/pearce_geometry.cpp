/*
 * Holds the plot's axes, reference lines and reference compositions, and computes what part of
 * them is visible. Lines are kept as slope and intercept in log10 space, where clipping is plain
 * linear algebra, and results are raised back to ratios on the way out. The constants are
 * function-local statics built on first use, and the upper band line is derived from the lower
 * one. The clipping functions take their limits from the axis specification, so changing an axis
 * range changes them too.
 */
#include "diagrams/pearce_geometry.h"

#include "core/errors.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace varonite {

LogLine log_line_through(Point first, Point second)
{
    // The test is written as a negated "all positive" so that NaN, which fails each comparison, is
    // refused as well.
    if (!(first.x > 0.0 && first.y > 0.0 && second.x > 0.0 && second.y > 0.0))
        throw InvalidValueError(QStringLiteral("A log line needs positive ratios."));
    if (first.x == second.x) throw InvalidValueError(QStringLiteral("A log line needs two different Nb/Yb values."));
    const double x1 = std::log10(first.x);
    const double y1 = std::log10(first.y);
    const double x2 = std::log10(second.x);
    const double y2 = std::log10(second.y);
    // The points (1, 1) and (10, 100) have logs (0, 0) and (1, 2), giving slope 2 and intercept 0.
    const double slope = (y2 - y1) / (x2 - x1);
    return LogLine{slope, y1 - slope * x1};
}

const XYPlotSpec& pearce_spec()
{
    static const XYPlotSpec spec{
        .x_axis = {.label = QStringLiteral("Nb/Yb"), .minimum = 0.1, .maximum = 100.0, .scale = AxisScale::LOG10,
                   .major_ticks = {0.1, 1.0, 10.0, 100.0}},
        .y_axis = {.label = QStringLiteral("Th/Yb"), .minimum = 0.01, .maximum = 10.0, .scale = AxisScale::LOG10,
                   .major_ticks = {0.01, 0.1, 1.0, 10.0}}};
    return spec;
}

const LogLine& morb_oib_lower()
{
    // Slope is about 1.052 and intercept about -1.450. The upper line reuses this slope, so moving
    // either point here moves that line's slope too.
    static const LogLine line = log_line_through({0.3, 0.01}, {100.0, 4.5});
    return line;
}

const LogLine& morb_oib_upper()
{
    // Parallel to the lower line, through (0.108, 0.01).
    static const LogLine line{morb_oib_lower().slope, std::log10(0.01) - morb_oib_lower().slope * std::log10(0.108)};
    return line;
}

const LogLine& volcanic_arc_line()
{
    static const LogLine line = log_line_through({0.1, 1.31}, {0.825, 10.0});
    return line;
}

const std::array<PearceReferencePoint, 3>& pearce_reference_points()
{
    static const std::array<PearceReferencePoint, 3> points{{{QStringLiteral("N-MORB"), 0.75, 0.04},
                                                             {QStringLiteral("E-MORB"), 4.0, 0.25},
                                                             {QStringLiteral("OIB"), 23.14, 1.9}}};
    return points;
}

namespace {

struct LogLimits {
    double x_min, x_max, y_min, y_max;
};

// With the present axes this is -1..2 for x and -2..1 for y.
LogLimits log_limits()
{
    const XYPlotSpec& spec = pearce_spec();
    return {std::log10(spec.x_axis.minimum), std::log10(spec.x_axis.maximum), std::log10(spec.y_axis.minimum),
            std::log10(spec.y_axis.maximum)};
}

// In log units. It keeps a crossing that rounding has pushed just past a corner or edge.
constexpr double EDGE_TOLERANCE = 1e-09;

}  // namespace

std::pair<Point, Point> visible_log_line_segment(const LogLine& line)
{
    const LogLimits d = log_limits();
    std::vector<Point> candidates;
    for (double x : {d.x_min, d.x_max}) {
        const double y = line.y_log(x);
        if (d.y_min - EDGE_TOLERANCE <= y && y <= d.y_max + EDGE_TOLERANCE) candidates.push_back({x, y});
    }
    // A nearly level line would divide by almost zero here, and its crossings with the left and
    // right edges are enough.
    if (std::abs(line.slope) > 1e-12) {
        for (double y : {d.y_min, d.y_max}) {
            const double x = (y - line.intercept) / line.slope;
            if (d.x_min - EDGE_TOLERANCE <= x && x <= d.x_max + EDGE_TOLERANCE) candidates.push_back({x, y});
        }
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const Point& a, const Point& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    std::vector<Point> unique;
    for (const Point& c : candidates) {
        // A line through a corner meets two edges at the same place. Counting that place once lets
        // the size check below tell a touch from a real crossing.
        const bool seen = std::any_of(unique.begin(), unique.end(), [&](const Point& u) {
            return std::abs(u.x - c.x) < EDGE_TOLERANCE && std::abs(u.y - c.y) < EDGE_TOLERANCE;
        });
        if (!seen) unique.push_back(c);
    }
    if (unique.size() < 2) throw InvalidValueError(QStringLiteral("Log line does not cross the Pearce domain"));
    const Point& a = unique.front();
    const Point& b = unique.back();
    return {{std::pow(10.0, a.x), std::pow(10.0, a.y)}, {std::pow(10.0, b.x), std::pow(10.0, b.y)}};
}

std::vector<Point> morb_oib_band_polygon()
{
    const LogLimits d = log_limits();
    const LogLine& lower = morb_oib_lower();
    const LogLine& upper = morb_oib_upper();
    // The band begins where the upper line rises into the domain and ends where the lower line
    // leaves it, or at the side edges if those come first.
    const double start = std::max(d.x_min, (d.y_min - upper.intercept) / upper.slope);
    const double end = std::min(d.x_max, (d.y_max - lower.intercept) / lower.slope);
    // Each x where a line meets the top or bottom is a corner of the clipped shape; without these
    // the edges would cut straight across the bends. Here the set is about -0.967, -0.523, 1.886
    // and 2, which gives eight vertices. The set also keeps them sorted for the two passes below.
    std::set<double> transitions{start, end};
    for (const LogLine* line : {&lower, &upper}) {
        for (double y : {d.y_min, d.y_max}) {
            const double x = (y - line->intercept) / line->slope;
            if (start < x && x < end) transitions.insert(x);
        }
    }
    auto clamp_y = [&](double y) { return std::max(d.y_min, std::min(d.y_max, y)); };
    std::vector<Point> out;
    out.reserve(transitions.size() * 2);
    for (double x : transitions) out.push_back({std::pow(10.0, x), std::pow(10.0, clamp_y(lower.y_log(x)))});
    for (auto it = transitions.rbegin(); it != transitions.rend(); ++it)
        out.push_back({std::pow(10.0, *it), std::pow(10.0, clamp_y(upper.y_log(*it)))});
    return out;
}

}  // namespace varonite

/*
 * Places tick values and finds where boundary lines cross the plotted range, in data units and
 * without shared state. The two tick functions form one path: an axis either supplies its own
 * stored values or falls through to regular ticks by step. The two line functions form another: a
 * ray is turned into two points, the full line through them is cut against the four borders of the
 * box, and the direction then picks which end of that chord gives way to a through point. Unusable
 * input either throws or gives an empty result, so callers must expect both.
 */
#include "diagrams/tas_geometry_helpers.h"

#include "core/errors.h"
#include "core/number_text.h"

#include <algorithm>
#include <cmath>

namespace varonite {

std::vector<double> ticks(double minimum, double maximum, double step)
{
    // Zero is tested apart from the other bad steps because it has its own exception type; the
    // order of these checks decides which error a call with several bad arguments raises.
    if (step == 0.0) throw ZeroDivisionError(QStringLiteral("Tick step must not be zero."));
    if (std::isnan(step) || step < 0.0 || std::isinf(step))
        throw InvalidValueError(QStringLiteral("Tick step must be a positive finite number."));
    if (std::isnan(minimum)) throw InvalidValueError(QStringLiteral("Cannot place ticks from a minimum that is not a number."));
    if (std::isinf(minimum)) throw OverflowError(QStringLiteral("Cannot place ticks from an infinite minimum."));
    if (std::isnan(maximum)) return {};
    if (std::isinf(maximum)) throw InvalidValueError(QStringLiteral("Cannot place ticks up to an infinite maximum."));

    // Rounds down to a multiple of the step, then moves up one step if that fell short: a minimum
    // of 37 with step 5 gives 35 first, then 40.
    double start = std::floor(minimum / step) * step;
    if (start < minimum) start += step;
    // The slack absorbs the error that repeated addition builds up: from 0 to 0.3 by 0.1 the last
    // running value is slightly above 0.3 and would be lost without it.
    const double limit = maximum + step * 0.001;
    if (start > limit) return {};
    // Counted before the loop: a range that needs more values than can be drawn gets
    // none instead of a loop that runs for hours.
    const double expected = (limit - start) / step;
    // Written as a negated comparison so that a NaN or infinite count is turned away too.
    if (!(expected < static_cast<double>(MAX_TAS_TICK_COUNT))) return {};

    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(expected) + 2);
    double current = start;
    while (current <= limit) {
        values.push_back(round_to_decimals(current, 6));
        const double next = current + step;
        // For a very large value a small step can vanish in rounding; the loop would then never
        // advance.
        if (next == current) break;  // a step below the spacing of the numbers
        current = next;
        if (values.size() > static_cast<std::size_t>(MAX_TAS_TICK_COUNT)) return {};
    }
    return values;
}

std::vector<double> axis_ticks(const AxisSpec& axis, double minimum, double maximum)
{
    if (!axis.tick_values.empty()) {
        std::vector<double> values;
        for (double v : axis.tick_values)
            if (minimum <= v && v <= maximum) values.push_back(v);
        return values;
    }
    return ticks(minimum, maximum, axis.tick_step);
}

std::vector<Point> line_box_intersections(Point start, Point end, const Domain& domain)
{
    // The parameter t is the position along the line: 0 at start, 1 at end, below 0 or above 1
    // beyond them.
    struct Candidate {
        double x;
        double y;
        double t;
    };
    const double dx = end.x - start.x;
    const double dy = end.y - start.y;
    Candidate candidates[4];
    int count = 0;
    if (dx != 0.0) {
        for (double x : {domain.x_min, domain.x_max}) {
            const double t = (x - start.x) / dx;
            const double y = start.y + t * dy;
            if (domain.y_min - 1e-9 <= y && y <= domain.y_max + 1e-9) candidates[count++] = {x, y, t};
        }
    }
    if (dy != 0.0) {
        for (double y : {domain.y_min, domain.y_max}) {
            const double t = (y - start.y) / dy;
            const double x = start.x + t * dx;
            if (domain.x_min - 1e-9 <= x && x <= domain.x_max + 1e-9) candidates[count++] = {x, y, t};
        }
    }
    std::vector<Candidate> accepted;
    // The diagonal of a box from (0, 0) to (10, 10) meets all four borders but gives only two
    // distinct points, each found once by x and once by y.
    for (int i = 0; i < count; ++i) {
        const Candidate& c = candidates[i];
        const bool duplicate = std::any_of(accepted.begin(), accepted.end(), [&c](const Candidate& a) {
            return std::abs(a.x - c.x) < 1e-7 && std::abs(a.y - c.y) < 1e-7;
        });
        if (!duplicate) accepted.push_back(c);
    }
    std::stable_sort(accepted.begin(), accepted.end(), [](const Candidate& a, const Candidate& b) { return a.t < b.t; });
    std::vector<Point> result;
    result.reserve(accepted.size());
    for (const Candidate& c : accepted) result.push_back({c.x, c.y});
    return result;
}

std::optional<std::pair<Point, Point>> ray_points(const TasGeometry& geometry, const BoundaryRay& ray,
                                                  const Domain& domain)
{
    Point start;
    Point end;
    if (ray.through && !(ray.through->first.isEmpty() && ray.through->second.isEmpty())) {
        start = geometry.point(ray.through->first);
        end = geometry.point(ray.through->second);
    } else if (ray.through_points) {
        start = ray.through_points->first;
        end = ray.through_points->second;
    } else {
        return std::nullopt;
    }
    const std::vector<Point> hits = line_box_intersections(start, end, domain);
    // A line that only touches a corner leaves one point after the duplicates are dropped, which
    // is no visible piece.
    if (hits.size() < 2) return std::nullopt;
    if (ray.direction == u"backward") return std::pair{hits.front(), end};
    if (ray.direction == u"forward") return std::pair{start, hits.back()};
    return std::pair{hits.front(), hits.back()};
}

}  // namespace varonite

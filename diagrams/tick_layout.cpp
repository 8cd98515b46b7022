/*
 * Turns tick settings and axis ranges into numbers for drawing: where ticks stand, which two
 * points each one joins and how far it reaches past the axis. A direction given as text or as the
 * style's enumeration is first resolved to a TickSide, and the geometry depends on that alone. For
 * automatic ranges, fitting_round_ticks asks round_ticks for smaller and smaller counts until the
 * labels fit, and round_ticks checks the range before a linear or logarithmic helper runs. The
 * helpers rely on those checks. No state is kept between calls.
 */
#include "diagrams/tick_layout.h"

#include "core/diagram/diagram_style.h"
#include "core/errors.h"
#include "core/number_text.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace varonite {

TickSide resolve_tick_direction(QStringView direction)
{
    if (direction == u"inside") return TickSide::Inside;
    if (direction == u"both") return TickSide::Both;
    return TickSide::Outside;
}

// The switch has no default, so a compiler can warn about an enumerator added later; a value
// outside the three still ends at Outside.
TickSide resolve_tick_direction(TickDirection direction)
{
    switch (direction) {
    case TickDirection::INSIDE:
        return TickSide::Inside;
    case TickDirection::BOTH:
        return TickSide::Both;
    case TickDirection::OUTSIDE:
        break;
    }
    return TickSide::Outside;
}

std::vector<double> minor_tick_values(const std::vector<double>& major_values, double interval)
{
    if (major_values.size() < 2) return {};
    // A NaN interval fails this comparison, passes on and is refused by the isnan test below.
    if (interval <= 0.0) return {};
    for (double value : major_values) {
        // A NaN has no place in the order of the majors.
        if (std::isnan(value)) throw InvalidValueError(QStringLiteral("Tick values must be finite numbers"));
    }
    std::vector<double> ordered = major_values;
    std::sort(ordered.begin(), ordered.end());
    const double minimum = ordered.front();
    const double maximum = ordered.back();
    if (std::isnan(interval)) throw InvalidValueError(QStringLiteral("Minor tick interval must be a number"));
    const double first_quotient = std::ceil(minimum / interval);
    const double last_quotient = std::floor(maximum / interval);
    if (!std::isfinite(first_quotient) || !std::isfinite(last_quotient)) {
        throw InvalidValueError(QStringLiteral("Tick values must be finite numbers"));
    }
    if (last_quotient - first_quotient > static_cast<double>(MAX_MINOR_TICK_STEPS)) return {};

    // Both sides are rounded before they are compared: 3 * 0.1 is 0.30000000000000004 in doubles
    // and would otherwise not match a major at 0.3.
    std::unordered_set<double> major_keys;
    for (double value : ordered) major_keys.insert(round_to_decimals(value, 9));

    const auto start = static_cast<long long>(first_quotient);
    const auto stop = static_cast<long long>(last_quotient);
    std::vector<double> result;
    for (long long step = start; step <= stop; ++step) {
        const double value = static_cast<double>(step) * interval;
        if (value <= minimum || value >= maximum) continue;
        const double key = round_to_decimals(value, 9);
        if (major_keys.count(key) != 0) continue;
        result.push_back(key);
    }
    return result;
}

// For axis point (10, 20), outward (0, 1) and length 6, Outside ends at (10, 26), Inside at (10,
// 14), and Both runs from (10, 17) to (10, 23). The first point lies on the axis except for Both,
// where it is the inner end.
std::pair<Point, Point> tick_segment(Point axis_point, Point outward_direction, double length, TickSide side)
{
    const double x = axis_point.x;
    const double y = axis_point.y;
    const double dx = outward_direction.x;
    const double dy = outward_direction.y;
    switch (side) {
    case TickSide::Inside:
        return {Point{x, y}, Point{x - dx * length, y - dy * length}};
    case TickSide::Both: {
        const double half = length / 2.0;
        return {Point{x - dx * half, y - dy * half}, Point{x + dx * half, y + dy * half}};
    }
    case TickSide::Outside:
        break;
    }
    return {Point{x, y}, Point{x + dx * length, y + dy * length}};
}

std::pair<Point, Point> tick_segment(Point axis_point, Point outward_direction, double length,
                                     QStringView direction)
{
    return tick_segment(axis_point, outward_direction, length, resolve_tick_direction(direction));
}

// Has to agree with tick_segment: a length of 6 reaches 6 outside, 3 for Both and 0 for Inside.
// The outward vector plays no part, so the result is the drawn reach when that vector has length
// one.
double outside_tick_extent(double length, TickSide side)
{
    switch (side) {
    case TickSide::Inside:
        return 0.0;
    case TickSide::Both:
        return length / 2.0;
    case TickSide::Outside:
        break;
    }
    return length;
}

std::pair<Point, Point> tick_segment(Point axis_point, Point outward_direction, double length,
                                     TickDirection direction)
{
    return tick_segment(axis_point, outward_direction, length, resolve_tick_direction(direction));
}

double outside_tick_extent(double length, TickDirection direction)
{
    return outside_tick_extent(length, resolve_tick_direction(direction));
}

double outside_tick_extent(double length, QStringView direction)
{
    return outside_tick_extent(length, resolve_tick_direction(direction));
}

// ---- Round ticks ----------------------------------------------------------------

namespace {

// The multiples of `step` within the range, rounded to the step's own digits so
// that 0.1 * 3 prints as 0.3.
std::vector<double> multiples_within(double minimum, double maximum, double step)
{
    // The tolerance keeps multiples that division puts a hair off: 0.3 / 0.1 comes out just below
    // 3, and a plain floor would lose the tick at 0.3.
    const double first = std::ceil(minimum / step - 1e-09);
    const double last = std::floor(maximum / step + 1e-09);
    std::vector<double> out;
    if (!(last >= first) || last - first > 10000.0) return out;
    // Two digits more than the step's magnitude leave room for the 2.5 steps: 0.025 gives 2 + 2 =
    // 4 digits. Large steps would go negative and are held at 0.
    const int digits = std::clamp(static_cast<int>(std::ceil(-std::log10(step))) + 2, 0, 15);
    for (double k = first; k <= last; k += 1.0) {
        const double value = round_to_decimals(k * step, digits);
        // Rounding up a small negative quotient gives -0.0; this makes it a plain zero.
        out.push_back(value == 0.0 ? 0.0 : value);
    }
    return out;
}

// Tries steps in ascending order, so the first that keeps to the count is the finest. For 0 to 10
// with 5 intervals, step 1 gives 11 ticks, too many, and step 2 gives the 6 that are allowed. A
// single tick can result: 1.1 to 1.9 with one interval gives just 1.5.
std::vector<double> linear_round_ticks(double minimum, double maximum, int max_intervals)
{
    const double span = maximum - minimum;
    const double rough = span / max_intervals;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (double scale : {0.1, 1.0, 10.0}) {
        for (double mantissa : {1.0, 2.0, 2.5, 5.0}) {
            const double step = mantissa * power * scale;
            std::vector<double> ticks = multiples_within(minimum, maximum, step);
            if (static_cast<int>(ticks.size()) <= max_intervals + 1) return ticks;
        }
    }
    return {};
}

std::vector<double> log_round_ticks(double minimum, double maximum, int max_intervals)
{
    const double first = std::ceil(std::log10(minimum) - 1e-09);
    const double last = std::floor(std::log10(maximum) + 1e-09);
    const double decades = last - first + 1.0;
    if (decades >= 2.0) {
        double every = 1.0;
        // Estimates how many ticks a spacing leaves and widens it until they fit. From 1 to 1e12
        // with 5 intervals, 13 decades thin to 7 at spacing 2 and to 3 at spacing 5: exponents 0,
        // 5 and 10.
        while (std::floor((decades - 1.0) / every) + 1.0 > max_intervals + 1) {
            // 1, 2, 5, 10, 20, 50, ... decades apart.
            const double power = std::pow(10.0, std::floor(std::log10(every) + 1e-09));
            const double mantissa = every / power;
            // The limits lie between the mantissas 1, 2 and 5, so rounding error in the division
            // cannot pick the wrong branch.
            every = mantissa < 1.5 ? 2.0 * power : mantissa < 3.5 ? 5.0 * power : 10.0 * power;
        }
        std::vector<double> ticks;
        // Thinned decades keep the multiples of their step, so 10^0 stays when it is in.
        for (double e = std::ceil(first / every) * every; e <= last; e += every) ticks.push_back(std::pow(10.0, e));
        // From 10 to 1000 with one interval the spacing becomes 2, and exponent 2 is the sole
        // multiple between 1 and 3; the result is then 10 and 1000.
        if (ticks.size() >= 2) return ticks;
        // Too few multiples of the step fall inside: the outer decades then.
        return {std::pow(10.0, first), std::pow(10.0, last)};
    }
    std::vector<double> ticks;
    for (double e = std::floor(std::log10(minimum)); e <= std::ceil(std::log10(maximum)); e += 1.0) {
        for (double mantissa : {1.0, 2.0, 5.0}) {
            const double value = round_to_decimals(mantissa * std::pow(10.0, e), std::clamp(static_cast<int>(-e) + 1, 0, 15));
            if (value >= minimum * (1.0 - 1e-12) && value <= maximum * (1.0 + 1e-12)) ticks.push_back(value);
        }
    }
    // A range such as 3 to 4 holds no 1, 2 or 5 times a power of ten and goes on to linear steps,
    // as does one that holds too many.
    if (ticks.size() >= 2 && static_cast<int>(ticks.size()) <= max_intervals + 1) return ticks;
    // A log axis has no place for zero or less.
    std::vector<double> linear = linear_round_ticks(minimum, maximum, max_intervals);
    std::erase_if(linear, [](double value) { return !(value > 0.0); });
    return linear;
}

}  // namespace

std::vector<double> round_ticks(double minimum, double maximum, bool log_scale, int max_intervals)
{
    if (!std::isfinite(minimum) || !std::isfinite(maximum) || !(minimum < maximum)) return {};
    if (!std::isfinite(maximum - minimum)) return {};  // no step is round across the whole of double
    if (log_scale && !(minimum > 0.0)) return {};
    // At least one interval, since the linear helper divides by this count.
    max_intervals = std::max(1, max_intervals);
    return log_scale ? log_round_ticks(minimum, maximum, max_intervals)
                     : linear_round_ticks(minimum, maximum, max_intervals);
}

std::vector<double> fitting_round_ticks(double minimum, double maximum, bool log_scale, int max_intervals,
                                        double axis_length, const TickLabelExtent& label_extent, double gap)
{
    // Maps a value to its distance along the axis. It is called when there are two ticks or more,
    // so round_ticks has accepted the range and the divisor is not zero.
    auto at = [&](double value) {
        if (log_scale)
            return (std::log10(value) - std::log10(minimum)) / (std::log10(maximum) - std::log10(minimum)) *
                   axis_length;
        return (value - minimum) / (maximum - minimum) * axis_length;
    };
    std::vector<double> ticks;
    for (int count = std::max(1, max_intervals); count >= 1; --count) {
        ticks = round_ticks(minimum, maximum, log_scale, count);
        bool clear = true;
        for (std::size_t i = 1; i < ticks.size() && clear; ++i) {
            const double room = std::abs(at(ticks[i]) - at(ticks[i - 1]));
            // Labels are centred on their ticks, so each takes half its extent towards its
            // neighbour: extents 30 and 50 with gap 4 need 44 units between the ticks.
            clear = room >= (label_extent(ticks[i]) + label_extent(ticks[i - 1])) / 2.0 + gap;
        }
        if (clear) return ticks;
    }
    // Even one interval was too crowded; its ticks are returned although their labels stand too
    // close.
    return ticks;
}

}  // namespace varonite

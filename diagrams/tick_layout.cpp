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

}  // namespace varonite

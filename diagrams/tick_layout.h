#pragma once
// Where the ticks of a frame go: minor values between majors, the two ends of a
// tick for a tick direction, and how far a tick reaches towards its labels.

#include "diagrams/render_primitives.h"

#include <QStringView>

#include <functional>
#include <utility>
#include <vector>

namespace varonite {

// More multiples than this between the outer majors are too dense to draw, and
// would only make a hostile range hang: such a request gives no minor ticks.
inline constexpr long long MAX_MINOR_TICK_STEPS = 100000;

// Resolved tick direction; any text other than the three exact lower-case names is
// "outside".
enum class TickSide { Outside, Inside, Both };
enum class TickDirection;  // the style's enumeration
TickSide resolve_tick_direction(QStringView direction);
TickSide resolve_tick_direction(TickDirection direction);

// Integer multiples of `interval` strictly between the outer majors, without the
// majors themselves (compared after rounding to 9 decimals), ascending and rounded
// to 9 decimals. Fewer than two majors or a non-positive interval give none; a
// non-finite outer major or interval raises InvalidValueError.
std::vector<double> minor_tick_values(const std::vector<double>& major_values, double interval);

// (start, end) of a tick meeting the axis at `axis_point`; `outward_direction` points
// away from the plot and is used unnormalised.
std::pair<Point, Point> tick_segment(Point axis_point, Point outward_direction, double length,
                                     QStringView direction);
std::pair<Point, Point> tick_segment(Point axis_point, Point outward_direction, double length, TickSide side);
std::pair<Point, Point> tick_segment(Point axis_point, Point outward_direction, double length,
                                     TickDirection direction);

// The part of a tick that lies beyond the axis line, on the labels' side.
double outside_tick_extent(double length, QStringView direction);
double outside_tick_extent(double length, TickSide side);
double outside_tick_extent(double length, TickDirection direction);

// ---- Round ticks for automatic ranges -------------------------------------------

// Ticks at round values inside [minimum, maximum], at most `max_intervals` + 1 of
// them: on a linear axis the finest step of 1, 2, 2.5 or 5 times a power of ten that
// keeps to the count; on a log axis the decades (every second, fifth, ... when there
// are too many), or 1, 2 and 5 times a power of ten when fewer than two decades fall
// in the range. A range that is no increasing finite span (or not positive on a log
// axis) gives none, and the caller keeps its equal divisions.
std::vector<double> round_ticks(double minimum, double maximum, bool log_scale, int max_intervals);

// What a label takes along an axis: its length there (width on a horizontal axis,
// height on a vertical one), in scene units.
using TickLabelExtent = std::function<double(double value)>;

// The round ticks of the densest count, up to `max_intervals`, whose labels keep at
// least `gap` apart on an axis `axis_length` scene units long.
std::vector<double> fitting_round_ticks(double minimum, double maximum, bool log_scale, int max_intervals,
                                        double axis_length, const TickLabelExtent& label_extent, double gap);

}  // namespace varonite

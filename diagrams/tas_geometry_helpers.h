#pragma once
// Pure operations on the TAS template: regular tick values over a range, the tick
// values of one axis, the visible piece of a boundary ray and where the infinite line
// through two points meets the border of a box.

#include "core/errors.h"
#include "core/tas_geometry.h"

#include <optional>
#include <utility>
#include <vector>

namespace varonite {

// More tick values than this over one range are too dense to draw; asking for them
// gives none, so a stored range of absurd size cannot make a rendering hang.
inline constexpr long long MAX_TAS_TICK_COUNT = 10000;

// Multiples of `step` from the first one at or above `minimum` up to `maximum` plus a
// thousandth of a step, each rounded to 6 decimals (ties to even); the running value
// is never rounded. A zero step raises ZeroDivisionError, a negative step or an
// infinite maximum InvalidValueError; a NaN minimum raises InvalidValueError and an
// infinite one OverflowError; a NaN maximum gives none.
std::vector<double> ticks(double minimum, double maximum, double step);

// The axis's explicit tick values inside [minimum, maximum] (stored order, unrounded),
// or regular ticks by its step when it has none.
std::vector<double> axis_ticks(const AxisSpec& axis, double minimum, double maximum);

// Points where the whole line through start and end meets the border of the box,
// ordered along the line from start toward end; near-duplicates (corners) once.
std::vector<Point> line_box_intersections(Point start, Point end, const Domain& domain);

// The visible piece of a boundary ray: the chord across the box, or its part from
// the first through point ("forward") or up to the second ("backward"). None when the
// ray names no points or its line misses the box. An unknown point id raises
// MissingKeyError.
std::optional<std::pair<Point, Point>> ray_points(const TasGeometry& geometry, const BoundaryRay& ray,
                                                  const Domain& domain);

}  // namespace varonite

// Axis arithmetic of custom templates: domain tests and ranges, tick values, the fit
// of the traced calibration into the plot area, the recalibration to the visible
// range, and the Cartesian and ternary frames.

#include "diagrams/custom_template_rendering.h"

#include "core/compensated_sum.h"
#include "core/diagram/diagram_style.h"
#include "core/errors.h"
#include "core/number_text.h"
#include "core/text_utils.h"
#include "diagrams/axis_titles.h"
#include "diagrams/text_metrics.h"
#include "diagrams/tick_layout.h"
#include "diagrams/xy_rendering.h"
#include "geochem/generic_xy.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace varonite {

namespace {

// Equality within the larger of a relative and an absolute tolerance. With abs_tol at 0, nothing
// but zero itself is close to zero.
bool close_to(double a, double b, double rel, double abs_tol)
{
    // Settles equal infinities, whose difference would be NaN.
    if (a == b) return true;
    // Without this test an infinity would be close to every finite number, as both the difference
    // and the relative tolerance would be infinite.
    if (!std::isfinite(a) || !std::isfinite(b)) return false;
    return std::fabs(a - b) <= std::max(rel * std::max(std::fabs(a), std::fabs(b)), abs_tol);
}

// Turns a grid count into 2 to 20 divisions: 5.9 gives 5, 0 gives 2 and 50 gives 20.
int clamped_count(double grid_count)
{
    // NaN has to be refused first, as the min and max below would turn it into an ordinary count.
    if (std::isnan(grid_count)) throw InvalidValueError(QStringLiteral("A grid count must be a number."));
    const double truncated = std::trunc(grid_count);
    // Limiting the double before the cast keeps huge or infinite counts within the range of int.
    return static_cast<int>(std::max(2.0, std::min(20.0, truncated)));
}

const CustomAxisCalibration& require_axis(const std::optional<CustomAxisCalibration>& axis)
{
    // A missing axis is a caller's mistake rather than bad user data, hence std::logic_error and
    // not an InvalidValueError. The returned reference points into the optional, so the template
    // must outlive its use.
    if (!axis) throw std::logic_error("custom template axis missing");
    return *axis;
}

Point to_point(const TemplatePoint& p) { return {p.x, p.y}; }

RenderLine frame_line(const QString& kind, Point start, Point end, const QString& color, double width)
{
    RenderLine line;
    line.kind = kind;
    line.start = start;
    line.end = end;
    line.color = color;
    line.width = width;
    return line;
}

// These names tell the parts of the frame apart in the render items. The sides facing the axes
// have kinds of their own, so they can be told from the calibrated axes and their ticks.
const QString KIND_GRID = QStringLiteral("custom_grid");
const QString KIND_X_AXIS = QStringLiteral("custom_x_axis");
const QString KIND_Y_AXIS = QStringLiteral("custom_y_axis");
const QString KIND_TICK = QStringLiteral("custom_tick");
const QString KIND_MINOR_TICK = QStringLiteral("custom_minor_tick");
const QString KIND_OPPOSITE_AXIS = QStringLiteral("custom_opposite_axis");
const QString KIND_OPPOSITE_TICK = QStringLiteral("custom_opposite_tick");
const QString KIND_OPPOSITE_MINOR_TICK = QStringLiteral("custom_opposite_minor_tick");
const QString KIND_TERNARY_AXIS = QStringLiteral("custom_ternary_axis");
const QString KIND_AXIS_LABEL = QStringLiteral("custom_axis_label");
const QString KIND_TICK_LABEL = QStringLiteral("custom_tick_label");

}  // namespace

// ---- Ranges and domain tests ---------------------------------------------------------

std::vector<double> unique_sorted_ticks(std::vector<double> values)
{
    // Sorting comes first because the loop compares a value with the last one kept and with no
    // other.
    std::stable_sort(values.begin(), values.end());
    std::vector<double> kept;
    kept.reserve(values.size());
    for (double value : values) {
        if (kept.empty()) {
            kept.push_back(value);
            continue;
        }
        const double last = kept.back();
        // The tolerance is relative, so 0.3 and 0.30000000000000004 merge into the first, while 0
        // and 1e-15 both stay. Two exact zeros merge, since 0 <= 0 holds.
        if (!(std::fabs(value - last) <= 1e-12 * std::max(std::fabs(value), std::fabs(last)))) kept.push_back(value);
    }
    return kept;
}

bool point_in_template_domain(const TemplatePoint& point, const CustomDiagramTemplate& diagram_template)
{
    if (diagram_template.diagram_type == CUSTOM_TERNARY_DIAGRAM_TYPE) {
        if (!diagram_template.ternary_calibration) throw std::logic_error("ternary template without calibration");
        const double total = diagram_template.ternary_calibration->total;
        // Rounding may leave a component a hair below zero for a point on a side. The slack grows
        // with the total: 1e-7 for a total of 100, and not less than 1e-9.
        const double tolerance = std::max(1e-9, total * 1e-9);
        // The third component is what x and y leave of the total. With a total of 100, (60, 40)
        // leaves 0 and is inside, while (70, 40) leaves -10 and is outside.
        return point.x >= -tolerance && point.y >= -tolerance && total - point.x - point.y >= -tolerance;
    }
    const CustomAxisCalibration& x_axis = require_axis(diagram_template.x_axis);
    const CustomAxisCalibration& y_axis = require_axis(diagram_template.y_axis);
    // Both ends belong to the domain and there is no slack here, unlike in the ternary case. NaN
    // fails the comparisons and so lies outside.
    return x_axis.min_value <= point.x && point.x <= x_axis.max_value && y_axis.min_value <= point.y &&
           point.y <= y_axis.max_value;
}

// Pads the span of the values by 5 percent at each end, measured in decades on a logarithmic axis.
// Without values the axis keeps its own limits. The result is not cut back to those limits, so the
// padding may reach past them.
std::pair<double, double> automatic_custom_range(const std::vector<double>& values, const CustomAxisCalibration& axis)
{
    if (values.empty()) return {axis.min_value, axis.max_value};
    double minimum = *std::min_element(values.begin(), values.end());
    double maximum = *std::max_element(values.begin(), values.end());
    if (axis.scale == CustomAxisScale::LOG) {
        // Lifts zero and negative minima to a tiny positive number so that log10 stays finite. The
        // maximum is left alone, so values that are all zero or negative still reach the error
        // below.
        minimum = std::max(minimum, 1e-300);
        // A single value gets a decade above it: 10 alone spans 10 to 100 before the margin is
        // added.
        if (minimum == maximum) maximum = std::max(maximum, minimum * 10.0);
        if (!(maximum > 0.0))
            throw InvalidValueError(QStringLiteral("Logarithmic axis values must be positive"));
        const double lo = std::log10(minimum);
        const double hi = std::log10(maximum);
        // Values from 1 to 100 span 2 decades, so the margin is 0.1 decade and the range runs from
        // about 0.79 to 126. Narrow spans still get 0.05 decade.
        const double margin = std::max((hi - lo) * 0.05, 0.05);
        return {std::pow(10.0, lo - margin), std::pow(10.0, hi + margin)};
    }
    // Values from 10 to 30 get a margin of 1, giving 9 to 31. A single value has no span to take a
    // share of: 100 gives 95 to 105, and 4 gets the least margin, 3.5 to 4.5.
    const double margin = minimum == maximum ? std::max(std::fabs(minimum) * 0.05, 0.5) : (maximum - minimum) * 0.05;
    return {minimum - margin, maximum + margin};
}

bool value_in_axis_domain(double value, const CustomAxisCalibration& axis)
{
    return axis.min_value <= value && value <= axis.max_value;
}

// ---- Axis geometry, ticks and ranges -------------------------------------------------

double axis_fraction(const CustomAxisCalibration& axis, double value)
{
    if (axis.scale == CustomAxisScale::LOG) {
        // The negated comparisons refuse NaN along with zero and negative numbers.
        if (!(value > 0.0) || !(axis.min_value > 0.0) || !(axis.max_value > 0.0))
            throw InvalidValueError(QStringLiteral("Logarithmic axis values must be positive"));
        // On an axis from 1 to 100 the value 10 gives (1 - 0) / (2 - 0) = 0.5, the middle of the
        // drawn axis.
        return (std::log10(value) - std::log10(axis.min_value)) /
               (std::log10(axis.max_value) - std::log10(axis.min_value));
    }
    if (axis.max_value == axis.min_value) throw InvalidValueError(QStringLiteral("Axis range must not be empty"));
    return (value - axis.min_value) / (axis.max_value - axis.min_value);
}

// Walks the same fraction from the origin to the end point, so it works for slanted axes and for
// those running right to left or upwards.
Point point_on_axis(const CustomAxisCalibration& axis, double value)
{
    const double f = axis_fraction(axis, value);
    const TemplatePoint& o = axis.origin_scene_point;
    const TemplatePoint& e = axis.end_scene_point;
    return {o.x + (e.x - o.x) * f, o.y + (e.y - o.y) * f};
}

Point axis_vector(const CustomAxisCalibration& axis)
{
    return {axis.end_scene_point.x - axis.origin_scene_point.x, axis.end_scene_point.y - axis.origin_scene_point.y};
}

namespace {

// The fallback for linear axes without usable round ticks: n divisions give n + 1 values, both
// ends included, so 0 to 10 in 4 divisions gives 0, 2.5, 5, 7.5 and 10.
std::vector<double> equal_division_ticks(const CustomAxisCalibration& axis, int n)
{
    const double step = (axis.max_value - axis.min_value) / n;
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(n) + 1);
    // Multiplying by the index, rather than adding the step repeatedly, keeps rounding errors from
    // piling up.
    for (int i = 0; i <= n; ++i) values.push_back(axis.min_value + step * i);
    return values;
}

// The index range of interval ticks, or none when it would hold more than the cap
// (or cannot be counted at all).
std::optional<std::pair<double, double>> interval_index_range(const CustomAxisCalibration& axis, double interval)
{
    if (!(interval > 0.0) || !std::isfinite(interval))
        throw InvalidValueError(QStringLiteral("A tick interval must be a positive number."));
    // Ticks are counted from tick_origin if it is set, else from the axis minimum. On an axis from
    // 45 to 78 with interval 10, an origin of 0 gives 50, 60 and 70, while no origin gives 45, 55,
    // 65 and 75.
    const double origin = axis.tick_origin.value_or(axis.min_value);
    // The slack keeps a tick that rounding has pushed just past an end: 0.3 / 0.1 comes out
    // slightly below 3, and a plain floor would lose the tick at 0.3.
    const double first = std::ceil((axis.min_value - origin) / interval - 1e-12);
    const double last = std::floor((axis.max_value - origin) / interval + 1e-12);
    // Dividing by a tiny interval can overflow, and infinite bounds could not be counted or looped
    // over.
    if (!std::isfinite(first) || !std::isfinite(last)) return std::nullopt;
    if (last - first + 1.0 > static_cast<double>(MAX_INTERVAL_TICKS)) return std::nullopt;
    return std::pair{first, last};
}

std::vector<double> interval_ticks_in(const CustomAxisCalibration& axis, double interval, double first, double last)
{
    const double origin = axis.tick_origin.value_or(axis.min_value);
    std::vector<double> kept;
    for (double i = first; i <= last; i += 1.0) {
        // Computed from the origin for each index, so the rounding error does not grow along the
        // axis.
        const double value = origin + interval * i;
        // The slack matches the widened index range: 0.1 * 3 lands slightly above 0.3 and still
        // counts on an axis ending at 0.3.
        if (axis.min_value - 1e-12 <= value && value <= axis.max_value + 1e-12) kept.push_back(value);
    }
    return unique_sorted_ticks(std::move(kept));
}

}  // namespace

std::vector<double> linear_interval_ticks(const CustomAxisCalibration& axis, double interval)
{
    const auto range = interval_index_range(axis, interval);
    // Too many ticks are answered by an empty list here, whereas axis_ticks falls back to round
    // values.
    if (!range) return {};
    return interval_ticks_in(axis, interval, range->first, range->second);
}

// Major tick values in ascending order. Logarithmic axes use decades, then round values, then the
// two ends; linear axes use the stored interval, then round values, then equal divisions. The
// lines, grid and labels call this with the same count so that they agree.
std::vector<double> axis_ticks(const CustomAxisCalibration& axis, double grid_count)
{
    const int n = clamped_count(grid_count);
    if (axis.scale == CustomAxisScale::LOG) {
        // The loop starts at the decade at or below the minimum, so the range test inside it drops
        // a first decade that lies before the axis.
        const double first_decade = std::floor(std::log10(axis.min_value));
        const double last_decade = std::floor(std::log10(axis.max_value));
        // A zero, negative or infinite limit makes log10 infinite or NaN, and such bounds could
        // not drive the loop below.
        if (!std::isfinite(first_decade) || !std::isfinite(last_decade))
            throw InvalidValueError(QStringLiteral("Logarithmic axis values must be positive"));
        // The decades inside the range, not its ends: an end such as 0.09 beside the
        // decade 0.1 would print two labels on one another. A range holding fewer
        // than two decades is marked at 1, 2 and 5 times a power of ten.
        std::vector<double> decades;
        for (double k = first_decade; k <= last_decade; k += 1.0) {
            const double value = std::pow(10.0, k);
            if (axis.min_value <= value && value <= axis.max_value) decades.push_back(value);
        }
        if (decades.size() >= 2) {
            // An end that is itself a round value (20 on a 1 to 20 axis: 1, 2, 2.5 or 5
            // times a power of ten) is marked too, where it stands clear of the decades.
            std::vector<double> ticks = decades;
            for (const double end : {axis.min_value, axis.max_value}) {
                // Splits an end into a power of ten and a factor: 20 is 10 times 2 and is round,
                // while 90 is 10 times 9 and is not.
                const double power = std::pow(10.0, std::floor(std::log10(end)));
                const double mantissa = end / power;
                const bool round_end = std::ranges::any_of(std::array{1.0, 2.0, 2.5, 5.0}, [&](double m) {
                    return std::abs(mantissa - m) <= 1e-9 * m;
                });
                const bool clear = std::ranges::all_of(decades, [&](double decade) {
                    // The gap is measured in decades, as it is seen on the axis. On 1 to 20, the
                    // end 20 lies 0.30 from 10 and is marked, while the end 1 is itself a decade
                    // at distance 0 and is not added twice.
                    return std::abs(std::log10(end) - std::log10(decade)) >= 0.25;
                });
                if (round_end && clear) ticks.push_back(end);
            }
            return unique_sorted_ticks(std::move(ticks));
        }
        // Asks for at least 5 divisions even if the grid count is lower, as a range holding fewer
        // than two decades would otherwise get very few marks.
        std::vector<double> round = round_ticks(axis.min_value, axis.max_value, true, std::max(n, 5));
        if (round.size() >= 2) return unique_sorted_ticks(std::move(round));
        // The last resort marks the two ends, which merge into one tick if they are practically
        // equal.
        return unique_sorted_ticks({axis.min_value, axis.max_value});
    }
    if (axis.major_tick_interval) {
        // A range far wider than its interval would ask for millions of ticks.
        const auto range = interval_index_range(axis, *axis.major_tick_interval);
        // An interval that is stored but gives too many ticks falls through to the round values
        // below. A zero, negative or infinite one throws instead.
        if (range) return interval_ticks_in(axis, *axis.major_tick_interval, range->first, range->second);
    }
    // Round values inside the range, no more divisions than the grid count: equal
    // divisions of 45 to 78 would print 51.6, 58.2 and 64.8.
    std::vector<double> round = round_ticks(axis.min_value, axis.max_value, false, n);
    // One round value cannot show the scale, so fewer than two lead to equal divisions.
    if (round.size() >= 2) return round;
    return equal_division_ticks(axis, n);
}

// Tick values between the major ones. Logarithmic axes take 2 to 9 times each decade, while linear
// axes need a stored minor interval and have none without it.
std::vector<double> axis_minor_ticks(const CustomAxisCalibration& axis)
{
    if (axis.scale == CustomAxisScale::LOG) {
        const double first_decade = std::floor(std::log10(axis.min_value));
        const double last_decade = std::floor(std::log10(axis.max_value));
        if (!std::isfinite(first_decade) || !std::isfinite(last_decade))
            throw InvalidValueError(QStringLiteral("Logarithmic axis values must be positive"));
        // Beyond 20 decades the eight marks per decade would crowd together, so none are given.
        if (last_decade - first_decade > 20.0) return {};
        // Called with the default grid count and not the configured one, so the values left out
        // are the majors of that default.
        const std::vector<double> majors = axis_ticks(axis);
        std::vector<double> kept;
        for (double k = first_decade; k <= last_decade; k += 1.0) {
            const double decade = std::pow(10.0, k);
            for (int multiplier = 2; multiplier <= 9; ++multiplier) {
                const double value = multiplier * decade;
                // The ends are excluded here: on an axis from 1 to 20 the marks are 2 to 9, and 20
                // is not among them.
                if (!(axis.min_value < value && value < axis.max_value)) continue;
                // A round value such as 2 or 5 may already be a major tick on a short range. No
                // absolute tolerance is given, because on axes reaching very small values it would
                // make distinct ticks look equal.
                const bool near_major = std::any_of(majors.begin(), majors.end(),
                                                    [value](double m) { return close_to(value, m, 1e-12, 0.0); });
                if (!near_major) kept.push_back(value);
            }
        }
        return unique_sorted_ticks(std::move(kept));
    }
    if (!axis.minor_tick_interval) return {};
    const std::vector<double> majors = axis_ticks(axis);
    std::vector<double> result;
    for (double value : linear_interval_ticks(axis, *axis.minor_tick_interval)) {
        // With majors at 0, 5 and 10 and a minor interval of 1, this leaves 1 to 4 and 6 to 9. The
        // absolute tolerance is needed for a tick at zero, where rounding may leave a tiny
        // remainder that no relative test accepts.
        const bool near_major = std::any_of(majors.begin(), majors.end(),
                                            [value](double m) { return close_to(value, m, 1e-12, 1e-12); });
        if (!near_major) result.push_back(value);
    }
    return result;
}

// Chooses the data range to show: fitted to the values when auto_range is set, else the manual
// bounds, with the calibrated limit standing in for a missing one.
std::pair<double, double> custom_axis_range(const CustomAxisCalibration& axis, const std::vector<double>& values,
                                            bool auto_range, std::optional<double> manual_min,
                                            std::optional<double> manual_max)
{
    if (auto_range) {
        std::vector<double> valid;
        valid.reserve(values.size());
        for (double value : values)
            if (std::isfinite(value) && value_in_axis_domain(value, axis)) valid.push_back(value);
        return automatic_custom_range(valid, axis);
    }
    // A stored bound that is not a finite number has no place on an axis.
    double minimum = manual_min && std::isfinite(*manual_min) ? *manual_min : axis.min_value;
    double maximum = manual_max && std::isfinite(*manual_max) ? *manual_max : axis.max_value;
    if (axis.scale == CustomAxisScale::LOG) {
        minimum = std::max(minimum, 1e-300);
        // A logarithmic range covers at least one decade: manual bounds of 10 and 50 become 10 and
        // 100.
        maximum = std::max(maximum, minimum * 10.0);
    }
    // Crossed or equal bounds, or a maximum that overflowed in the line above, fall back to the
    // whole calibrated range instead of raising an error.
    if (!(minimum < maximum) || !std::isfinite(maximum)) return {axis.min_value, axis.max_value};
    return {minimum, maximum};
}

QString normalized_template_variable(const QString& variable)
{
    return canonical_variable_name(trim_text(variable));
}

// ---- Fitting the calibration ---------------------------------------------------------

namespace {

// The upright box around the points, which must not be empty as the first one seeds it. The
// message lets each caller name its own kind of template.
Rect bounds_of(const std::vector<Point>& points, const QString& message)
{
    double left = points.front().x, right = left, top = points.front().y, bottom = top;
    for (const Point& p : points) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    // Later steps divide by this width and height, so a box of 1e-9 or less is refused. The
    // negated form also refuses a NaN extent.
    if (!(right - left > 1e-9) || !(bottom - top > 1e-9)) throw InvalidValueError(message);
    return {left, top, right, bottom};
}

}  // namespace

// The box that the calibrated domain fills in the template's own scene units, which
// scaled_template_for_plot_area then stretches over the plot area.
Rect calibrated_template_source_rect(const CustomDiagramTemplate& diagram_template)
{
    if (diagram_template.diagram_type == CUSTOM_TERNARY_DIAGRAM_TYPE) {
        if (!diagram_template.ternary_calibration)
            throw InvalidValueError(QStringLiteral("Custom ternary template lacks calibration"));
        std::vector<Point> points;
        for (const TemplatePoint& v : diagram_template.ternary_calibration->vertices) points.push_back(to_point(v));
        return bounds_of(points, QStringLiteral("Custom ternary calibrated domain must have positive bounds"));
    }
    // Only the box matters here: an axis recalibrated to a narrow visible range is
    // shorter than a traced axis may be, and its box is still well defined.
    const CustomXYTransform transform(diagram_template, false, 0.0);
    const CustomAxisCalibration& x = transform.x_axis();
    const CustomAxisCalibration& y = transform.y_axis();
    // With skewed axes the domain is a parallelogram, and its extremes may lie at the corner
    // facing the origin, so the two axis lines alone would not give the box.
    const std::vector<Point> corners{to_point(transform.data_to_scene(x.min_value, y.min_value)),
                                     to_point(transform.data_to_scene(x.max_value, y.min_value)),
                                     to_point(transform.data_to_scene(x.max_value, y.max_value)),
                                     to_point(transform.data_to_scene(x.min_value, y.max_value))};
    return bounds_of(corners, QStringLiteral("Custom template calibrated domain must have positive bounds"));
}

// Applies offset + point * scale to both ends of the axis. Limits, scale and tick intervals are in
// data units and carry over as they are. The calibration is rebuilt from the points because
// unequal scales turn a slanted axis, so its old direction no longer holds.
CustomAxisCalibration scale_axis(const CustomAxisCalibration& axis, double scale_x, double scale_y, double offset_x,
                                 double offset_y)
{
    const TemplatePoint& o = axis.origin_scene_point;
    const TemplatePoint& e = axis.end_scene_point;
    return CustomAxisCalibration::from_points({.label = axis.label,
                                               .variable = axis.variable,
                                               .min_value = axis.min_value,
                                               .max_value = axis.max_value,
                                               .scale = axis.scale,
                                               .origin_scene_point = {offset_x + o.x * scale_x, offset_y + o.y * scale_y},
                                               .end_scene_point = {offset_x + e.x * scale_x, offset_y + e.y * scale_y},
                                               .major_tick_interval = axis.major_tick_interval,
                                               .minor_tick_interval = axis.minor_tick_interval,
                                               .tick_origin = axis.tick_origin});
}

// The same mapping as in scale_axis, for one side of a triangle. The three sides must get equal
// factors and offsets to keep meeting at the corners.
TemplateSide scale_side(const TemplateSide& side, double scale_x, double scale_y, double offset_x, double offset_y)
{
    return {{offset_x + side.start.x * scale_x, offset_y + side.start.y * scale_y},
            {offset_x + side.end.x * scale_x, offset_y + side.end.y * scale_y}};
}

// The style, template and configuration are accepted but not used: the plot area depends on the
// canvas size alone.
Rect custom_template_plot_area(double width, double height, const DiagramStyle&, const CustomDiagramTemplate&,
                               const CustomTemplateConfig*)
{
    return cartesian_plot_area(width, height);
}

// Stretches the template so that the box of its domain fills the plot area. The two directions
// scale independently, so the proportions of the traced picture are not kept.
CustomDiagramTemplate scaled_template_for_plot_area(const CustomDiagramTemplate& diagram_template,
                                                    const Rect& plot_area)
{
    const double width = plot_area.right - plot_area.left;
    const double height = plot_area.bottom - plot_area.top;
    // Must come before the rest: it throws for a flat domain and for a ternary template without
    // calibration, which the code below relies on.
    const Rect source = calibrated_template_source_rect(diagram_template);
    const double scale_x = width / std::max(source.right - source.left, 1e-09);
    const double scale_y = height / std::max(source.bottom - source.top, 1e-09);
    // A source from 50 to 250 and a plot area from 80 to 480 give a scale of 2 and an offset of 80
    // - 100 = -20, so 50 lands on 80 and 250 on 480.
    const double offset_x = plot_area.left - source.left * scale_x;
    const double offset_y = plot_area.top - source.top * scale_y;

    CustomDiagramTemplate fitted = diagram_template;
    // The size follows the plot area, as the traced picture's own pixel size no longer matches the
    // moved points. Halves round to the even number, so 400.5 becomes 400.
    fitted.source_image_size =
        ImagePixelSize{static_cast<long long>(round_half_even(width)), static_cast<long long>(round_half_even(height))};
    if (diagram_template.diagram_type == CUSTOM_TERNARY_DIAGRAM_TYPE) {
        // Dereferenced without a test because calibrated_template_source_rect has already thrown
        // if the calibration is missing.
        const CustomTernaryCalibration& old = *diagram_template.ternary_calibration;
        fitted.ternary_calibration = CustomTernaryCalibration::from_sides(
            {.component_labels = old.component_labels,
             .component_variables = old.component_variables,
             .side_ab = side_input(scale_side(old.side_ab, scale_x, scale_y, offset_x, offset_y)),
             .side_bc = side_input(scale_side(old.side_bc, scale_x, scale_y, offset_x, offset_y)),
             .side_ca = side_input(scale_side(old.side_ca, scale_x, scale_y, offset_x, offset_y)),
             .total = old.total});
    } else {
        fitted.x_axis = scale_axis(require_axis(diagram_template.x_axis), scale_x, scale_y, offset_x, offset_y);
        fitted.y_axis = scale_axis(require_axis(diagram_template.y_axis), scale_x, scale_y, offset_x, offset_y);
    }
    return fitted;
}

namespace {

// An axis with the old names, scale and tick settings but new limits and end points.
CustomAxisCalibration display_axis(const CustomAxisCalibration& old, double min_value, double max_value,
                                   TemplatePoint origin, TemplatePoint end)
{
    return CustomAxisCalibration::from_points({.label = old.label,
                                               .variable = old.variable,
                                               .min_value = min_value,
                                               .max_value = max_value,
                                               .scale = old.scale,
                                               .origin_scene_point = point_input(origin),
                                               .end_scene_point = point_input(end),
                                               .major_tick_interval = old.major_tick_interval,
                                               .minor_tick_interval = old.minor_tick_interval,
                                               .tick_origin = old.tick_origin,
                                               .minimum_length = 0.0});
}

}  // namespace

// Replaces both axes by the stretches that show the given ranges, placed by the transform of the
// full calibration so that data keep their scene positions. If x from 0 to 100 runs linearly from
// scene 80 to 480, a range of 25 to 75 gets an axis from 180 to 380.
CustomDiagramTemplate visible_template_for_range(const CustomDiagramTemplate& diagram_template,
                                                 const CustomXYTransform& calibration_transform,
                                                 std::pair<double, double> x_range, std::pair<double, double> y_range)
{
    const CustomAxisCalibration& old_x = require_axis(diagram_template.x_axis);
    const CustomAxisCalibration& old_y = require_axis(diagram_template.y_axis);
    const auto [x_min, x_max] = x_range;
    const auto [y_min, y_max] = y_range;
    // Both new axes start at this one point, the corner of the two minima. template_grid_lines
    // depends on it, as it starts the lines of both directions from the X axis's origin.
    const TemplatePoint corner = calibration_transform.data_to_scene(x_min, y_min);
    CustomDiagramTemplate visible = diagram_template;
    visible.x_axis = display_axis(old_x, x_min, x_max, corner, calibration_transform.data_to_scene(x_max, y_min));
    visible.y_axis = display_axis(old_y, y_min, y_max, corner, calibration_transform.data_to_scene(x_min, y_max));
    return visible;
}

CustomXYTransform display_transform(const CustomDiagramTemplate& visible_template)
{
    return CustomXYTransform(visible_template, false, 0.0);
}

// ---- Cartesian frame -----------------------------------------------------------------

namespace {

// The grid count of one axis, or 5 without a configuration. It is not limited here; axis_ticks
// brings it to 2 to 20.
double tick_count_of(const CustomTemplateConfig* config, bool x)
{
    if (!config) return 5.0;
    return static_cast<double>(x ? config->x_grid_count : config->y_grid_count);
}

// Scene y grows downwards. For an X axis running right, with unit vector (1, 0), this gives (0,
// 1), which points down and away from the plot.
Point x_normal_of(const CustomAxisCalibration& axis) { return {-axis.unit_vector.y, axis.unit_vector.x}; }
// The opposite turn to the X axis's: for a Y axis running up, with unit vector (0, -1), it gives
// (-1, 0), which points left and away from the plot.
Point y_normal_of(const CustomAxisCalibration& axis) { return {axis.unit_vector.y, -axis.unit_vector.x}; }

}  // namespace

// One line per major tick of each axis. The lines run parallel to the other axis, so on skewed
// axes the grid is skewed as well. The canvas size is not used.
std::vector<std::pair<Point, Point>> template_grid_lines(const CustomDiagramTemplate& diagram_template, double,
                                                         double, const CustomTemplateConfig* config)
{
    const CustomAxisCalibration& x_axis = require_axis(diagram_template.x_axis);
    const CustomAxisCalibration& y_axis = require_axis(diagram_template.y_axis);
    const Point x_vec = axis_vector(x_axis);
    const Point y_vec = axis_vector(y_axis);
    const Point origin = to_point(x_axis.origin_scene_point);
    std::vector<std::pair<Point, Point>> segments;
    for (double t : axis_ticks(x_axis, tick_count_of(config, true))) {
        const double f = axis_fraction(x_axis, t);
        // The start lies on the X axis, and adding the whole Y vector carries it to the facing
        // side.
        const Point start{origin.x + x_vec.x * f, origin.y + x_vec.y * f};
        segments.emplace_back(start, Point{start.x + y_vec.x, start.y + y_vec.y});
    }
    for (double t : axis_ticks(y_axis, tick_count_of(config, false))) {
        const double f = axis_fraction(y_axis, t);
        const Point start{origin.x + y_vec.x * f, origin.y + y_vec.y * f};
        segments.emplace_back(start, Point{start.x + x_vec.x, start.y + x_vec.y});
    }
    return segments;
}

// The lines of the Cartesian frame in list order: grid, then per axis its line, major and minor
// ticks, then for a full box the facing sides with their ticks. Having the grid first lets the
// axes lie over it when the list is drawn in order.
std::vector<RenderLine> axis_lines(const CustomDiagramTemplate& diagram_template, const DiagramStyle& diagram_style,
                                   const CustomTemplateStyle& style, double width, double height,
                                   const CustomTemplateConfig* config)
{
    const CustomAxisCalibration& x_axis = require_axis(diagram_template.x_axis);
    const CustomAxisCalibration& y_axis = require_axis(diagram_template.y_axis);
    const CartesianLineMetrics metrics = cartesian_line_metrics(diagram_style);
    std::vector<RenderLine> lines;
    if (diagram_style.show_grid)
        for (const auto& [start, end] : template_grid_lines(diagram_template, width, height, config))
            lines.push_back(frame_line(KIND_GRID, start, end, style.grid_color, metrics.grid_width));

    const bool full_frame = diagram_style.frame_mode == FrameMode::FULL_BOX;
    const Point x_vec = axis_vector(x_axis);
    const Point y_vec = axis_vector(y_axis);
    const Point x_normal = x_normal_of(x_axis);
    const Point y_normal = y_normal_of(y_axis);
    const TickDirection direction = diagram_style.tick_direction;
    // The direction passed in must point out of the plot, as tick_segment lays the tick by it and
    // the style's tick direction.
    auto add_tick = [&](const QString& kind, Point center, Point d, double length) {
        const auto ends = tick_segment(center, d, length, direction);
        lines.push_back(frame_line(kind, ends.first, ends.second, style.axis_color, metrics.tick_width));
    };

    // What differs between the two axes, so that one loop serves both. The pointers refer to the
    // template's axes and to the constants above, which outlive the loops.
    struct Row {
        const CustomAxisCalibration* axis;
        const QString* kind;
        Point normal;
        double count;
        Point shift;  // from the axis to its opposite side
    };
    const Row rows[2] = {{&x_axis, &KIND_X_AXIS, x_normal, tick_count_of(config, true), y_vec},
                         {&y_axis, &KIND_Y_AXIS, y_normal, tick_count_of(config, false), x_vec}};
    // Kept beyond the first loop so that the facing sides repeat exactly the ticks of their axes
    // without computing them again.
    std::vector<double> majors[2];
    std::vector<double> minors[2];
    for (int r = 0; r < 2; ++r) {
        const Row& row = rows[r];
        lines.push_back(frame_line(*row.kind, to_point(row.axis->origin_scene_point),
                                   to_point(row.axis->end_scene_point), style.axis_color, metrics.axis_width));
        majors[r] = axis_ticks(*row.axis, row.count);
        for (double v : majors[r])
            add_tick(KIND_TICK, point_on_axis(*row.axis, v), row.normal, diagram_style.major_tick_length);
        if (diagram_style.show_minor_ticks) {
            minors[r] = axis_minor_ticks(*row.axis);
            for (double v : minors[r])
                add_tick(KIND_MINOR_TICK, point_on_axis(*row.axis, v), row.normal, diagram_style.minor_tick_length);
        }
    }
    if (!full_frame) return lines;

    // The side facing the X axis starts where the Y axis ends, and the other way round. With a
    // shared origin the two sides meet at the fourth corner and close the box.
    const Point opposite_x_start = to_point(y_axis.end_scene_point);
    const Point opposite_y_start = to_point(x_axis.end_scene_point);
    lines.push_back(frame_line(KIND_OPPOSITE_AXIS, opposite_x_start,
                               {opposite_x_start.x + x_vec.x, opposite_x_start.y + x_vec.y}, style.axis_color,
                               metrics.axis_width));
    lines.push_back(frame_line(KIND_OPPOSITE_AXIS, opposite_y_start,
                               {opposite_y_start.x + y_vec.x, opposite_y_start.y + y_vec.y}, style.axis_color,
                               metrics.axis_width));
    for (int r = 0; r < 2; ++r) {
        const Row& row = rows[r];
        // Outwards is the other way on the facing side: the bottom axis points its ticks down with
        // (0, 1), so the top edge needs (0, -1).
        const Point d{-row.normal.x, -row.normal.y};
        auto at = [&](double v) {
            const Point base = point_on_axis(*row.axis, v);
            // Shifting by the whole vector of the other axis moves a tick from its axis to the
            // same value on the facing side.
            return Point{base.x + row.shift.x, base.y + row.shift.y};
        };
        for (double v : majors[r]) add_tick(KIND_OPPOSITE_TICK, at(v), d, diagram_style.major_tick_length);
        if (diagram_style.show_minor_ticks)
            for (double v : minors[r])
                add_tick(KIND_OPPOSITE_MINOR_TICK, at(v), d, diagram_style.minor_tick_length);
    }
    return lines;
}

double axis_tick_label_padding(const DiagramStyle& diagram_style)
{
    // A quarter of the font height, but not less than 4 units: a height of 20 gives 5, while 12
    // would give 3 and is raised to 4.
    return std::max(4.0, 0.25 * points_to_display_units(diagram_style.tick_label_font_size));
}

double axis_title_padding(const DiagramStyle& diagram_style)
{
    // For a title 20 units high this is 7, while one of 12 would get 4.2 and is raised to 6.
    return std::max(6.0, 0.35 * points_to_display_units(diagram_style.axis_title_font_size));
}

// The title and tick labels of both axes, set outwards along each axis's normal: first the tick,
// then padding, the labels, padding again and the title.
std::vector<RenderText> axis_texts(const CustomDiagramTemplate& diagram_template, const DiagramStyle& diagram_style,
                                   const CustomTemplateStyle& style, const Rect& original_bounds, double text_scale,
                                   const CustomTemplateConfig* config)
{
    const CustomAxisCalibration& x_axis = require_axis(diagram_template.x_axis);
    const CustomAxisCalibration& y_axis = require_axis(diagram_template.y_axis);
    const double tick_padding = axis_tick_label_padding(diagram_style);
    const double title_padding = axis_title_padding(diagram_style);
    // The depth kept for a row of level labels, somewhat more than the font height.
    const double tick_extent = 1.35 * points_to_display_units(diagram_style.tick_label_font_size);
    // Ticks that point inwards need less room outside, so the tick's outer extent is asked for
    // rather than its length.
    const double tick_label_distance =
        outside_tick_extent(diagram_style.major_tick_length, diagram_style.tick_direction) + tick_padding;
    const double title_distance = tick_label_distance + tick_extent + title_padding;

    struct Row {
        const CustomAxisCalibration* axis;
        const QString* title_id;
        double rotation;
        double normal_sign;
        QString anchor;
        double count;
    };
    const Row rows[2] = {{&x_axis, &X_AXIS_TITLE, 0.0, 1.0, QStringLiteral("top"), tick_count_of(config, true)},
                         {&y_axis, &Y_AXIS_TITLE, -90.0, -1.0, QStringLiteral("right"), tick_count_of(config, false)}};
    std::vector<RenderText> texts;
    for (const Row& row : rows) {
        const CustomAxisCalibration& axis = *row.axis;
        // A sign of 1 gives the same outward direction as x_normal_of and -1 the same as
        // y_normal_of.
        const Point normal{-axis.unit_vector.y * row.normal_sign, axis.unit_vector.x * row.normal_sign};
        const TemplatePoint& o = axis.origin_scene_point;
        const TemplatePoint& e = axis.end_scene_point;
        const std::vector<double> ticks = axis_ticks(axis, row.count);
        // The tick labels stand level whatever the axis's slant, so across a near-upright
        // axis they reach as far as the widest of them is wide ("13.6", "1000"): the
        // title goes beyond that rather than over them.
        double widest_tick_label = 0.0;
        // The same format as the labels below, so the measured text is the text that gets drawn.
        for (double value : ticks)
            widest_tick_label = std::max(
                widest_tick_label, estimated_text_width(format_tick_label(value), diagram_style.tick_label_font_size));
        // How far a level label box reaches along the normal. Beside an upright axis, with normal
        // (-1, 0), a label 40 wide counts with 40. Below a level one, with normal (0, 1), the font
        // height counts and tick_extent usually decides.
        const double label_reach =
            std::max(tick_extent, std::abs(normal.x) * widest_tick_label
                                      + std::abs(normal.y) * points_to_display_units(diagram_style.tick_label_font_size));
        // The title is centred on its anchor: half of its line height reaches back
        // towards the tick labels ("100" stood on "Zr (ppm)"), so the anchor goes that
        // much further out. A turned Y title is as thick across its axis as a level X
        // title is high.
        const double title_half_height = 0.5 * SVG_TEXT_LINE_HEIGHT *
                                         points_to_display_units(diagram_style.axis_title_font_size * text_scale);
        // Exchanges the flat allowance inside title_distance for the measured reach: with a
        // tick_extent of 16 and a reach of 40, the title moves out by 24 more, plus half its own
        // height.
        const double axis_title_distance = title_distance - tick_extent + label_reach + title_half_height;
        const Point title_anchor{(o.x + e.x) / 2.0 + normal.x * axis_title_distance,
                                 (o.y + e.y) / 2.0 + normal.y * axis_title_distance};
        // The anchor is the default place. axis_title_text adds the offset the user dragged the
        // title by and keeps the text on the canvas.
        texts.push_back(axis_title_text(*row.title_id, axis.label, title_anchor, diagram_style, original_bounds,
                                        style.text_color, style.font_family,
                                        diagram_style.axis_title_font_size * text_scale, true, QStringLiteral("center"),
                                        {.kind = KIND_AXIS_LABEL, .rotation = row.rotation, .tooltip = {}}));
        for (double value : ticks) {
            const Point point = point_on_axis(axis, value);
            RenderText label;
            label.kind = KIND_TICK_LABEL;
            label.text = format_tick_label(value);
            label.position = {point.x + normal.x * tick_label_distance, point.y + normal.y * tick_label_distance};
            label.color = style.text_color;
            label.font_family = style.font_family;
            label.font_size = diagram_style.tick_label_font_size * text_scale;
            label.bold = false;
            label.anchor = row.anchor;
            texts.push_back(std::move(label));
        }
    }
    return texts;
}

// ---- Ternary frame -------------------------------------------------------------------

namespace detail {

// Gives the start at 0 and the end at 1. On a ternary side the fraction is therefore the share of
// the component whose corner is the end point.
Point lerp(Point start, Point end, double fraction)
{
    return {start.x + (end.x - start.x) * fraction, start.y + (end.y - start.y) * fraction};
}

// Unit vector across a side, pointing out of the triangle whichever way round the corners were
// traced.
Point triangle_outward_normal(Point start, Point end, const std::array<TemplatePoint, 3>& vertices)
{
    const double dx = end.x - start.x;
    const double dy = end.y - start.y;
    // The floor avoids a division by zero for a side without length, which then gets a zero
    // vector.
    const double length = std::max(std::hypot(dx, dy), 1e-9);
    const Point normal{-dy / length, dx / length};
    const Point midpoint{(start.x + end.x) / 2.0, (start.y + end.y) / 2.0};
    const Point centroid{(vertices[0].x + vertices[1].x + vertices[2].x) / 3.0,
                         (vertices[0].y + vertices[1].y + vertices[2].y) / 3.0};
    const Point toward{centroid.x - midpoint.x, centroid.y - midpoint.y};
    // For a side from (0, 0) to (10, 0) the first normal is (0, 1). With the centroid at (5, 3) it
    // points inwards, as the product is 3, so it is turned to (0, -1).
    if (normal.x * toward.x + normal.y * toward.y > 0.0) return {-normal.x, -normal.y};
    return normal;
}

}  // namespace detail

bool ternary_ticks_visible(const CustomDiagramTemplate& diagram_template)
{
    const Record* stored = record_find(diagram_template.metadata, TERNARY_TICKS_VISIBLE_METADATA_KEY);
    // Ticks are hidden by nothing but a stored boolean false; a missing entry or one of another
    // type leaves them shown.
    return !(stored && stored->is_boolean() && !stored->get<bool>());
}

// The three sides, then the grid if the style shows it, then the ticks if asked for. Grid and
// ticks are switched separately but use the same fractions, so they meet on the sides.
std::vector<RenderLine> ternary_axis_lines(const CustomTernaryCalibration& calibration,
                                           const DiagramStyle& diagram_style, const CustomTemplateStyle& style,
                                           double grid_count, bool show_ticks)
{
    const CartesianLineMetrics metrics = cartesian_line_metrics(diagram_style);
    const Point a = to_point(calibration.vertices[0]);
    const Point b = to_point(calibration.vertices[1]);
    const Point c = to_point(calibration.vertices[2]);
    std::vector<RenderLine> lines{frame_line(KIND_TERNARY_AXIS, a, b, style.axis_color, metrics.axis_width),
                                  frame_line(KIND_TERNARY_AXIS, b, c, style.axis_color, metrics.axis_width),
                                  frame_line(KIND_TERNARY_AXIS, c, a, style.axis_color, metrics.axis_width)};
    if (diagram_style.show_grid) {
        const int n = clamped_count(grid_count);
        // Runs from 1 to n - 1, as 0 would repeat a side and n would shrink to a corner. A count
        // of 5 gives 4 lines per component, at shares of 0.2 to 0.8.
        for (int k = 1; k < n; ++k) {
            const double f = static_cast<double>(k) / n;
            // Both ends hold the share f of the first component, so the line runs parallel to the
            // side facing corner a. The next two do the same for b and c.
            lines.push_back(frame_line(KIND_GRID, detail::lerp(c, a, f), detail::lerp(b, a, f), style.grid_color,
                                       metrics.grid_width));
            lines.push_back(frame_line(KIND_GRID, detail::lerp(a, b, f), detail::lerp(c, b, f), style.grid_color,
                                       metrics.grid_width));
            lines.push_back(frame_line(KIND_GRID, detail::lerp(a, c, f), detail::lerp(b, c, f), style.grid_color,
                                       metrics.grid_width));
        }
    }
    if (show_ticks) {
        const int n = clamped_count(grid_count);
        // The component counted on a side is the one at its second corner: a on c to a, b on a to
        // b, c on b to c. ternary_axis_texts must list the sides in this same order, or its
        // numbers would stand beside the wrong ticks.
        const std::pair<Point, Point> sides[3] = {{c, a}, {a, b}, {b, c}};
        for (int k = 1; k < n; ++k) {
            const double f = static_cast<double>(k) / n;
            for (const auto& side : sides) {
                const Point at = detail::lerp(side.first, side.second, f);
                const Point d = detail::triangle_outward_normal(side.first, side.second, calibration.vertices);
                const auto ends = tick_segment(at, d, diagram_style.major_tick_length, diagram_style.tick_direction);
                lines.push_back(frame_line(KIND_TICK, ends.first, ends.second, style.axis_color, metrics.tick_width));
            }
        }
    }
    return lines;
}

// Corner titles, followed by the tick numbers when ticks are shown. The titles are made in both
// cases.
std::vector<RenderText> ternary_axis_texts(const CustomTernaryCalibration& calibration,
                                           const DiagramStyle& diagram_style, const CustomTemplateStyle& style,
                                           double text_scale, double grid_count, bool show_ticks)
{
    const auto& v = calibration.vertices;
    CompensatedSum sum_x;
    CompensatedSum sum_y;
    for (const TemplatePoint& p : v) {
        sum_x.add(p.x);
        sum_y.add(p.y);
    }
    const Point centroid{sum_x.value() / 3.0, sum_y.value() / 3.0};
    // The least distance of a title's centre from its corner; wide or high titles are pushed
    // further out below.
    const double distance = std::max(14.0, points_to_display_units(diagram_style.axis_title_font_size));
    std::vector<RenderText> texts;
    for (int index = 0; index < 3; ++index) {
        const double dx = v[index].x - centroid.x;
        const double dy = v[index].y - centroid.y;
        // Keeps the division below defined if a corner falls on the centroid.
        const double length = std::max(std::hypot(dx, dy), 1e-09);
        RenderText title;
        title.kind = KIND_AXIS_LABEL;
        // A calibration with fewer than three names gives the remaining corners an empty title
        // instead of reading past the list.
        title.text = index < calibration.component_labels.size() ? calibration.component_labels[index] : QString();
        title.color = style.text_color;
        title.font_family = style.font_family;
        title.font_size = diagram_style.axis_title_font_size * text_scale;
        title.bold = true;
        // Far enough out that the centred box clears its corner: a wide name ("Sr/2")
        // beside a corner would otherwise reach back over the triangle's sides.
        const TextExtent extent = unturned_text_extent(title);
        // Half the box as seen along the outward direction, plus a gap of 4. For a corner straight
        // above the centroid and text 30 high this is 15 + 4 = 19, which exceeds the minimum of
        // 14.
        const double reach = std::max(distance, std::abs(dx / length) * extent.width / 2.0 +
                                                    std::abs(dy / length) * extent.height / 2.0 + 4.0);
        title.position = {v[index].x + dx / length * reach, v[index].y + dy / length * reach};
        title.anchor = QStringLiteral("center");
        // The vertex by its label and the column it reads, as the options summary names it.
        const QString variable =
            index < calibration.component_variables.size() ? calibration.component_variables[index] : QString();
        // A title "A" reading the column "SiO2" gives "A: SiO2". Equal names are not repeated, and
        // an empty title leaves the column alone.
        title.tooltip = variable.isEmpty() || variable == title.text
                            ? title.text
                            : (title.text.isEmpty() ? variable : title.text + QStringLiteral(": ") + variable);
        // The corner's index, not its text, makes the id, so renaming a component leaves it the
        // same.
        title.annotation_id = QStringLiteral("custom_ternary_axis_") + QString::number(index);
        texts.push_back(std::move(title));
    }
    if (!show_ticks) return texts;
    // Limited exactly as in ternary_axis_lines, so there is one number for each tick on a side.
    const int count = clamped_count(grid_count);
    const double tick_distance = outside_tick_extent(diagram_style.major_tick_length, diagram_style.tick_direction) +
                                 axis_tick_label_padding(diagram_style);
    const Point a = to_point(v[0]);
    const Point b = to_point(v[1]);
    const Point c = to_point(v[2]);
    const std::pair<Point, Point> sides[3] = {{c, a}, {a, b}, {b, c}};
    for (const auto& side : sides) {
        const Point normal = detail::triangle_outward_normal(side.first, side.second, v);
        for (int k = 1; k < count; ++k) {
            const double fraction = static_cast<double>(k) / count;
            const Point foot = detail::lerp(side.first, side.second, fraction);
            RenderText label;
            label.kind = KIND_TICK_LABEL;
            // With a total of 100 and a count of 5 the numbers are 20, 40, 60 and 80; the corners
            // stay unlabelled.
            label.text = format_tick_label(fraction * calibration.total);
            label.color = style.text_color;
            label.font_family = style.font_family;
            label.font_size = diagram_style.tick_label_font_size * text_scale;
            label.bold = false;
            label.anchor = QStringLiteral("center");
            // The whole box stands beyond the tick, not only its centre: half of a
            // centred number reaches back towards a slanted side by its half-width
            // and half-height along the side's normal.
            const TextExtent extent = unturned_text_extent(label);
            // For a normal of (0.8, 0.6) and a box 20 wide and 10 high, the extra distance is 0.8
            // * 10 + 0.6 * 5 = 11. The text and font size must be set before the box is measured.
            const double reach =
                tick_distance + std::abs(normal.x) * extent.width / 2.0 + std::abs(normal.y) * extent.height / 2.0;
            label.position = {foot.x + normal.x * reach, foot.y + normal.y * reach};
            texts.push_back(std::move(label));
        }
    }
    return texts;
}

}  // namespace varonite

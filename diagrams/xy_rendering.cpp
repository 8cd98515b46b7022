/*
 * Converts between data values and scene positions, and supplies the ticks, label texts and line
 * metrics that a Cartesian frame is built from. Values and limits first pass through
 * transform_axis_value, and the position is then a linear share of the plot rectangle, so decades
 * on a log10 axis are equally wide. The inverse runs the same steps backwards. The functions keep
 * no state, and unusable limits or values are reported by InvalidValueError.
 */
#include "diagrams/xy_rendering.h"

#include "core/diagram/diagram_style.h"
#include "core/errors.h"
#include "core/number_text.h"
#include "core/value_conversions.h"
#include "diagrams/tick_layout.h"

#include <algorithm>
#include <cmath>

namespace varonite {

QString to_text(AxisScale scale)
{
    return scale == AxisScale::LOG10 ? QStringLiteral("log10") : QStringLiteral("linear");
}

// Accepts exactly the texts that to_text writes; the comparison is case-sensitive, so "Log10"
// throws.
AxisScale parse_axis_scale(const QString& text)
{
    if (text == QLatin1String("linear")) return AxisScale::LINEAR;
    if (text == QLatin1String("log10")) return AxisScale::LOG10;
    throw InvalidValueError(QStringLiteral("Unsupported axis scale: ") + text);
}

// Margins are 13 % left, 4 % right, 6 % top and 14 % bottom. A 720 × 540 canvas gives a plot from
// 93.6 to 691.2 across and from 32.4 to 464.4 down.
Rect xy_plot_rect(double width, double height)
{
    return Rect{0.13 * width, 0.06 * height, 0.96 * width, 0.86 * height};
}

Rect cartesian_plot_area(double width, double height)
{
    return xy_plot_rect(width, height);
}

// One point is 4/3 scene units, so 12 points give 16.
double points_to_display_units(double font_size)
{
    // std::max(0.0, NaN) keeps 0.0, as the larger-of test does.
    return std::max(0.0, font_size) * 1.3333333333333333;
}

double points_to_display_units(const Record& font_size)
{
    return points_to_display_units(to_number(font_size));
}

double transform_axis_value(double value, const XYAxisSpec& axis)
{
    if (axis.scale == AxisScale::LOG10) {
        // NaN fails this comparison and passes through as NaN, so callers that loop over the
        // result check for finite limits themselves.
        if (value <= 0.0) throw InvalidValueError(QStringLiteral("Logarithmic axis values must be positive"));
        return std::log10(value);
    }
    return value;
}

double inverse_axis_value(double value, const XYAxisSpec& axis)
{
    return axis.scale == AxisScale::LOG10 ? std::pow(10.0, value) : value;
}

std::pair<double, double> transformed_limits(const XYAxisSpec& axis)
{
    return {transform_axis_value(axis.minimum, axis), transform_axis_value(axis.maximum, axis)};
}

namespace {

double checked_span(double low, double high, const char* what)
{
    const double span = high - low;
    // Only a span of exactly zero is refused. A negative span is kept, so reversed limits simply
    // turn the axis round: with 10 to 0, the value 10 sits at the left edge.
    if (span == 0.0) throw InvalidValueError(QString::fromLatin1(what));
    return span;
}

}  // namespace

// On a log10 x axis from 1 to 1000 the value 10 has the share (1 - 0) / 3, so it lands a third of
// the way across, at 292.8 on a 720-unit canvas. y is subtracted from the bottom because scene y
// grows downwards. Points outside the limits are extrapolated, not clamped.
Point data_to_scene_xy(Point point, const XYPlotSpec& spec, const Rect& plot)
{
    const auto [x0, x1] = transformed_limits(spec.x_axis);
    const auto [y0, y1] = transformed_limits(spec.y_axis);
    const double tx = transform_axis_value(point.x, spec.x_axis);
    const double ty = transform_axis_value(point.y, spec.y_axis);
    const double x_span = checked_span(x0, x1, "The x axis minimum and maximum must differ");
    const double y_span = checked_span(y0, y1, "The y axis minimum and maximum must differ");
    return Point{plot.left + (tx - x0) / x_span * (plot.right - plot.left),
                 plot.bottom - (ty - y0) / y_span * (plot.bottom - plot.top)};
}

// Here the plot's sides are the divisors, so they are checked instead of the axis limits; equal
// limits just give back that one value.
Point scene_to_data_xy(Point point, const XYPlotSpec& spec, const Rect& plot)
{
    const auto [x0, x1] = transformed_limits(spec.x_axis);
    const auto [y0, y1] = transformed_limits(spec.y_axis);
    const double width = checked_span(plot.left, plot.right, "The plot area must have a width");
    const double height = checked_span(plot.top, plot.bottom, "The plot area must have a height");
    const double tx = x0 + (point.x - plot.left) / width * (x1 - x0);
    const double ty = y0 + (plot.bottom - point.y) / height * (y1 - y0);
    return Point{inverse_axis_value(tx, spec.x_axis), inverse_axis_value(ty, spec.y_axis)};
}

// Compares raw data values with both limits included. Reversed limits therefore contain no point,
// and NaN is never inside.
bool point_in_xy_domain(Point point, const XYPlotSpec& spec)
{
    return spec.x_axis.minimum <= point.x && point.x <= spec.x_axis.maximum && spec.y_axis.minimum <= point.y &&
           point.y <= spec.y_axis.maximum;
}

std::vector<double> logarithmic_minor_ticks(const XYAxisSpec& axis)
{
    if (axis.scale != AxisScale::LOG10) return {};
    // An infinite maximum would make the decade loop below endless, so this check has to come
    // first.
    if (!std::isfinite(axis.minimum) || !std::isfinite(axis.maximum)) {
        throw InvalidValueError(QStringLiteral("Axis limits must be finite numbers"));
    }
    // Rounding both ends down covers the partly visible decades. Limits 20 to 300 give exponents 1
    // and 2, hence the ticks 20 to 90, then 200 and 300; the limit test below drops the rest.
    // Multiplier 1 is left out, as powers of ten are not minor ticks.
    const double first = std::floor(transform_axis_value(axis.minimum, axis));
    const double last = std::floor(transform_axis_value(axis.maximum, axis));
    std::vector<double> result;
    // Positive finite doubles span about 650 decades, so this loop is bounded.
    for (double exponent = first; exponent <= last; exponent += 1.0) {
        const double decade = std::pow(10.0, exponent);
        for (int multiplier = 2; multiplier <= 9; ++multiplier) {
            const double value = multiplier * decade;
            if (!(axis.minimum <= value && value <= axis.maximum)) continue;
            // Exact comparison: a minor tick is dropped only where a major tick has the very same
            // double.
            if (std::find(axis.major_ticks.begin(), axis.major_ticks.end(), value) != axis.major_ticks.end()) continue;
            result.push_back(value);
        }
    }
    return result;
}

std::vector<double> linear_minor_ticks(const XYAxisSpec& axis, int subdivisions)
{
    if (axis.scale != AxisScale::LINEAR || subdivisions < 2) return {};
    std::vector<double> majors;
    for (double value : axis.major_ticks) {
        if (axis.minimum <= value && value <= axis.maximum) majors.push_back(value);
    }
    // Major ticks may arrive unsorted or repeated, and the intervals below need ascending,
    // distinct neighbours.
    std::sort(majors.begin(), majors.end());
    majors.erase(std::unique(majors.begin(), majors.end()), majors.end());
    // Minor ticks lie only between two major ticks; the stretches from the outer major ticks to
    // the limits stay empty.
    if (majors.size() < 2) return {};
    const double pairs = static_cast<double>(majors.size() - 1);
    // Counted in floating point before anything is allocated, so a huge tick list is turned away
    // without integer overflow.
    if (pairs * (subdivisions - 1) > static_cast<double>(MAX_MINOR_TICK_STEPS)) return {};
    std::vector<double> result;
    for (size_t i = 0; i + 1 < majors.size(); ++i) {
        const double start = majors[i];
        const double end = majors[i + 1];
        if (!(end > start)) continue;
        const double step = (end - start) / subdivisions;
        // Both ends are left out because they are major ticks: 0 and 10 in five parts give 2, 4, 6
        // and 8.
        for (int k = 1; k < subdivisions; ++k) result.push_back(start + step * k);
    }
    return result;
}

std::vector<double> axis_minor_ticks(const XYAxisSpec& axis)
{
    if (axis.scale == AxisScale::LOG10) return logarithmic_minor_ticks(axis);
    return linear_minor_ticks(axis, 5);
}

bool is_near_zero(double value)
{
    return std::abs(value) < 1e-9;
}

QString format_tick_label(double value)
{
    if (is_near_zero(value)) return QStringLiteral("0");
    if (std::isfinite(value)) {
        const double nearest = round_half_even(value);
        // The tolerance is absolute up to 1 and relative above it, which hides rounding noise:
        // 2.9999999999 is 1e-10 away from 3, within 3e-9, and prints as "3".
        if (std::abs(value - nearest) < 1e-9 * std::max(1.0, std::abs(value))) {
            // Exact digits of the integer, however large.
            return format_fixed(nearest, 0);
        }
    }
    return format_general(value, 10);
}

QString format_log_tick(double value)
{
    return format_tick_label(value);
}

bool axes_share_linear_zero_origin(const XYPlotSpec& spec)
{
    const auto zero_origin = [](const XYAxisSpec& axis) {
        // A zero minimum is not enough: zero must also be among the major ticks, or there would be
        // no label to share.
        if (axis.scale != AxisScale::LINEAR || !is_near_zero(axis.minimum)) return false;
        return std::any_of(axis.major_ticks.begin(), axis.major_ticks.end(), is_near_zero);
    };
    return zero_origin(spec.x_axis) && zero_origin(spec.y_axis);
}

// ---- Style metrics -------------------------------------------------------------

std::pair<double, double> axis_title_offsets(const DiagramStyle& style)
{
    // The 8 matches the full-size label gap in render_xy_base; the two must change together or
    // titles and tick labels drift apart.
    const double tick_gap = outside_tick_extent(style.major_tick_length, style.tick_direction) + 8.0;
    const double tick_label_extent = points_to_display_units(style.tick_label_font_size) * 1.35;
    const double half_title_extent = points_to_display_units(style.axis_title_font_size) * 0.5;
    // With 6 units of tick outside, 12-point labels and a 14-point title this is 14 + 21.6 + 14 +
    // 9.33 = 58.93, so the x title uses 58.93 and the y title its minimum of 70.
    const double offset = ((tick_gap + tick_label_extent) + 14.0) + half_title_extent;
    return {std::max(58.0, offset), std::max(70.0, offset)};
}

CartesianLineMetrics cartesian_line_metrics(const DiagramStyle& style)
{
    const double s = style.diagram_line_scale;
    return {style.axis_line_width * s, style.tick_line_width * s, style.grid_line_width * s};
}

CartesianMarkerMetrics cartesian_marker_metrics(const DiagramStyle& style)
{
    // The stored marker size is used as the radius, and unlike the line widths these values ignore
    // the diagram's line scale.
    return {style.marker_size, style.marker_edge_width, style.marker_opacity};
}

}  // namespace varonite

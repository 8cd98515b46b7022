#pragma once
// The Cartesian axis model: axes with linear or log10 scales, the fixed plot
// rectangle, data <-> scene transforms, minor ticks, tick label texts, and the frame
// renderer of the generic Cartesian diagrams.

#include "diagrams/render_primitives.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace varonite {

struct Diagram;
struct DiagramStyle;

inline constexpr double DISPLAY_UNITS_PER_CM = 72.0;

enum class AxisScale { LINEAR, LOG10 };
QString to_text(AxisScale scale);
// "linear" or "log10"; anything else raises InvalidValueError.
AxisScale parse_axis_scale(const QString& text);

// Creation checks nothing: limits may be equal or reversed, ticks unsorted.
struct XYAxisSpec {
    QString label;
    double minimum = 0.0;
    double maximum = 1.0;
    AxisScale scale = AxisScale::LINEAR;
    std::vector<double> major_ticks;

    bool operator==(const XYAxisSpec&) const = default;
};

struct XYPlotSpec {
    XYAxisSpec x_axis;
    XYAxisSpec y_axis;

    bool operator==(const XYPlotSpec&) const = default;
};

struct RenderedXYBase {
    Rect plot_area;
    std::vector<RenderLine> lines;
    std::vector<RenderText> texts;

    bool operator==(const RenderedXYBase&) const = default;
};

// The plot rectangle depends on the canvas size alone, so fonts and ticks never move data.
Rect xy_plot_rect(double width, double height);
Rect cartesian_plot_area(double width, double height);

// Typographic points to scene units; negative sizes give 0.
double points_to_display_units(double font_size);

// Raise InvalidValueError "Logarithmic axis values must be positive" for a
// non-positive value on a log10 axis.
double transform_axis_value(double value, const XYAxisSpec& axis);
double inverse_axis_value(double value, const XYAxisSpec& axis);
std::pair<double, double> transformed_limits(const XYAxisSpec& axis);

// Equal transformed limits (or a rectangle of no width or height, for the inverse)
// raise InvalidValueError instead of yielding infinities.
Point data_to_scene_xy(Point point, const XYPlotSpec& spec, const Rect& plot);
Point scene_to_data_xy(Point point, const XYPlotSpec& spec, const Rect& plot);
bool point_in_xy_domain(Point point, const XYPlotSpec& spec);

// Non-finite limits raise InvalidValueError; ranges that would give more minor ticks
// than MAX_MINOR_TICK_STEPS give none.
std::vector<double> logarithmic_minor_ticks(const XYAxisSpec& axis);
std::vector<double> linear_minor_ticks(const XYAxisSpec& axis, int subdivisions = 5);
std::vector<double> axis_minor_ticks(const XYAxisSpec& axis);

bool is_near_zero(double value);
QString format_tick_label(double value);
QString format_log_tick(double value);
bool axes_share_linear_zero_origin(const XYPlotSpec& spec);

}  // namespace varonite

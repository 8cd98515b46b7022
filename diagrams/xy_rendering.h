#pragma once
// The Cartesian axis model: axes with linear or log10 scales, the fixed plot
// rectangle, data <-> scene transforms, minor ticks, tick label texts, and the frame
// renderer of the generic Cartesian diagrams.

#include "core/record.h"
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
    QString label{};
    double minimum = 0.0;
    double maximum = 1.0;
    AxisScale scale = AxisScale::LINEAR;
    std::vector<double> major_ticks{};

    bool operator==(const XYAxisSpec&) const = default;
};

struct XYPlotSpec {
    XYAxisSpec x_axis{};
    XYAxisSpec y_axis{};

    bool operator==(const XYPlotSpec&) const = default;
};

struct RenderedXYBase {
    Rect plot_area{};
    std::vector<RenderLine> lines{};
    std::vector<RenderText> texts{};

    bool operator==(const RenderedXYBase&) const = default;
};

// The plot rectangle depends on the canvas size alone, so fonts and ticks never move data.
Rect xy_plot_rect(double width, double height);
Rect cartesian_plot_area(double width, double height);

// Typographic points to scene units; negative sizes give 0.
double points_to_display_units(double font_size);
// The same for a stored size: a number or a text holding one (else the conversion's error).
double points_to_display_units(const Record& font_size);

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

// (x-axis title distance below the plot, y-axis title distance left of it): they grow
// with fonts and ticks, but never below 58 and 70, and never move the plot.
std::pair<double, double> axis_title_offsets(const DiagramStyle& style);

struct CartesianLineMetrics {
    double axis_width = 0.0;
    double tick_width = 0.0;
    double grid_width = 0.0;
    bool operator==(const CartesianLineMetrics&) const = default;
};
// The style's widths times its line scale: the one place they are resolved.
CartesianLineMetrics cartesian_line_metrics(const DiagramStyle& style);

struct CartesianMarkerMetrics {
    double radius = 0.0;
    double edge_width = 0.0;
    double opacity = 1.0;
    bool operator==(const CartesianMarkerMetrics&) const = default;
};
CartesianMarkerMetrics cartesian_marker_metrics(const DiagramStyle& style);

struct XYBaseOptions {
    QString axis_color = QStringLiteral("#111827");
    QString grid_color = QStringLiteral("#dde2e8");
    QString text_color = QStringLiteral("#111827");
    QString font_family = QStringLiteral("Arial");
    double view_scale = 1.0;
    bool scale_text_for_view = false;
};

// The whole frame of a Cartesian diagram: grid, axes, minor and major ticks with their
// opposite twins, tick labels, a shared "0" and the two draggable titles.
RenderedXYBase render_xy_base(const Diagram& diagram, const XYPlotSpec& spec, const DiagramStyle& style,
                              const XYBaseOptions& options = {});

}  // namespace varonite

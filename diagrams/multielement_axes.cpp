// Where the plot sits and how its axes read: the element slots side by side across it
// and the logarithmic value axis up it, the margins the element names, tick numbers
// and axis title need, the automatic or given value range with its decade and minor
// ticks, and the grid, frame, slots and ticks that one render draws from them.

#include "diagrams/multielement_rendering_detail.h"

#include "core/errors.h"
#include "core/number_text.h"
#include "diagrams/tick_layout.h"
#include "diagrams/xy_rendering.h"

#include <algorithm>
#include <cmath>

namespace varonite {

// ---- Frame -------------------------------------------------------------------------

std::pair<double, double> categorical_x_domain(int element_count, double padding)
{
    const double safe = std::max(0.0, padding);
    if (element_count <= 0) return {-safe, safe};
    return {-safe, (element_count - 1) + safe};
}

double element_to_scene_x(int index, int element_count, const Rect& plot, double padding)
{
    if (element_count <= 1) return (plot.left + plot.right) / 2.0;
    const auto [minimum, maximum] = categorical_x_domain(element_count, padding);
    return plot.left + (index - minimum) / (maximum - minimum) * (plot.right - plot.left);
}

namespace {

double checked_log10(double value)
{
    if (!(value > 0.0) || !std::isfinite(value))
        throw InvalidValueError(QStringLiteral("A logarithmic axis needs finite values above zero."));
    return std::log10(value);
}

}  // namespace

double normalized_to_scene_y(double value, const std::pair<double, double>& y_range, const Rect& plot)
{
    const double minimum = checked_log10(y_range.first);
    const double maximum = checked_log10(y_range.second);
    const double v = checked_log10(value);
    return plot.bottom - (v - minimum) / (maximum - minimum) * (plot.bottom - plot.top);
}

std::optional<Point> multielement_data_to_scene(const QString& element, double value, const QStringList& elements,
                                                const std::pair<double, double>& y_range, const Rect& plot,
                                                double padding)
{
    const qsizetype index = elements.indexOf(element);
    if (index < 0 || !(value > 0.0)) return std::nullopt;
    return Point{element_to_scene_x(static_cast<int>(index), static_cast<int>(elements.size()), plot, padding),
                 normalized_to_scene_y(value, y_range, plot)};
}

std::optional<MultielementDataPoint> scene_to_multielement_data(Point point, const QStringList& elements,
                                                                const std::pair<double, double>& y_range,
                                                                const Rect& plot, double padding, bool require_inside)
{
    if (elements.isEmpty()) return std::nullopt;
    if (require_inside &&
        !(plot.left <= point.x && point.x <= plot.right && plot.top <= point.y && point.y <= plot.bottom))
        return std::nullopt;
    // A collapsed plot maps every pointer position to nothing rather than dividing by zero.
    if (plot.right == plot.left || plot.bottom == plot.top) return std::nullopt;
    const auto [domain_minimum, domain_maximum] = categorical_x_domain(static_cast<int>(elements.size()), padding);
    const double category =
        domain_minimum + (point.x - plot.left) / (plot.right - plot.left) * (domain_maximum - domain_minimum);
    if (!std::isfinite(category)) return std::nullopt;
    double index = std::floor(category + 0.5);
    index = std::min(index, static_cast<double>(elements.size() - 1));
    index = std::max(index, 0.0);
    const double minimum_log = checked_log10(y_range.first);
    const double maximum_log = checked_log10(y_range.second);
    const double y_log = maximum_log - (point.y - plot.top) / (plot.bottom - plot.top) * (maximum_log - minimum_log);
    const double value = std::pow(10.0, y_log);
    // Far above the plot the power overflows; far below it underflows to zero.
    if (!(value > 0.0) || !std::isfinite(value)) return std::nullopt;
    return MultielementDataPoint{elements[static_cast<qsizetype>(index)], value};
}

Rect multielement_plot_rect(double width, double height, const MultielementStyle* style,
                            const QStringList& y_tick_labels, const DiagramStyle* diagram_style)
{
    static const MultielementStyle default_style;
    static const DiagramStyle default_diagram_style;
    const MultielementStyle& s = style ? *style : default_style;
    const DiagramStyle& d = diagram_style ? *diagram_style : (s.diagram_style ? *s.diagram_style : default_diagram_style);
    qsizetype characters = 1;
    if (!y_tick_labels.isEmpty()) {
        characters = 0;
        for (const QString& label : y_tick_labels) characters = std::max(characters, static_cast<qsizetype>(label.toUcs4().size()));
    }
    const double tick_width = points_to_display_units(s.y_tick_label_font_size) * 0.62 * static_cast<double>(characters);
    const double left_margin = std::max(0.09 * width, points_to_display_units(s.y_axis_title_font_size) + tick_width +
                                                          d.major_tick_length + 24.0);
    const double row_height = points_to_display_units(s.x_element_label_font_size) * 1.35;
    const double bottom_margin = std::max(0.14 * height, d.major_tick_length + 18.0 + 2.0 * row_height);
    return Rect{left_margin, 0.06 * height, 0.96 * width, height - bottom_margin};
}

double element_label_y(int index, double plot_bottom, double font_size, double major_tick_length,
                       double additional_row_spacing)
{
    const int row = ((index % 2) + 2) % 2;
    const double base_y = plot_bottom + major_tick_length + 8.0;
    const double advance = points_to_display_units(font_size) * 1.35;
    const double safe_spacing = std::max(-0.3 * std::max(0.0, font_size), additional_row_spacing);
    const double offset = safe_spacing * 1.3333333333333333 / 2.0;
    return row == 0 ? base_y - offset : base_y + advance + offset;
}

// ---- Log axis ----------------------------------------------------------------------

std::pair<double, double> automatic_log_range(const std::vector<double>& values)
{
    if (values.empty()) return {0.1, 10.0};
    const auto [smallest, largest] = std::minmax_element(values.begin(), values.end());
    double minimum_exponent = std::floor(checked_log10(*smallest));
    double maximum_exponent = std::ceil(checked_log10(*largest));
    if (minimum_exponent == maximum_exponent) {
        minimum_exponent -= 1.0;
        maximum_exponent += 1.0;
    }
    return {std::pow(10.0, minimum_exponent), std::pow(10.0, maximum_exponent)};
}

std::pair<double, double> validated_log_range(double minimum, double maximum)
{
    // Non-finite bounds are refused too: the decade loops cast their logarithms to integers.
    if (!std::isfinite(minimum) || !std::isfinite(maximum) || minimum <= 0.0 || maximum <= 0.0 || minimum >= maximum)
        throw InvalidValueError(MULTIELEMENT_Y_RANGE_ERROR);
    return {minimum, maximum};
}

std::vector<double> logarithmic_ticks(double minimum, double maximum)
{
    const int first = static_cast<int>(std::ceil(checked_log10(minimum)));
    const int last = static_cast<int>(std::floor(checked_log10(maximum)));
    std::vector<double> ticks;
    for (int exponent = first; exponent <= last; ++exponent) ticks.push_back(std::pow(10.0, exponent));
    return ticks;
}

std::vector<double> multielement_log_minor_ticks(double minimum, double maximum)
{
    const int first = static_cast<int>(std::floor(checked_log10(minimum)));
    const int last = static_cast<int>(std::floor(checked_log10(maximum)));
    std::vector<double> ticks;
    for (int exponent = first; exponent <= last; ++exponent) {
        const double decade = std::pow(10.0, exponent);
        for (int multiplier = 2; multiplier <= 9; ++multiplier) {
            const double value = multiplier * decade;
            if (minimum < value && value < maximum) ticks.push_back(value);
        }
    }
    return ticks;
}

QString format_log_value(double value) { return format_general(value, 6); }

namespace detail {

void MultielementRender::lay_out()
{
    _y_range = _style.auto_y_range ? automatic_log_range(_value_extremes)
                                   : validated_log_range(_style.y_min, _style.y_max);
    _y_ticks = logarithmic_ticks(_y_range.first, _y_range.second);
    for (double tick : _y_ticks) _tick_labels << format_log_value(tick);
    _plot = multielement_plot_rect(canvas_width(), canvas_height(), &_style, _tick_labels, &_diagram_style);
}

void MultielementRender::line(const QString& kind, Point start, Point end, const QString& color, double width)
{
    RenderLine item;
    item.kind = kind;
    item.start = start;
    item.end = end;
    item.color = color;
    item.width = width;
    _out.lines.push_back(std::move(item));
}

void MultielementRender::tick(const QString& kind, const std::pair<Point, Point>& segment)
{
    line(kind, segment.first, segment.second, _style.axis_color,
         _diagram_style.tick_line_width * _diagram_style.diagram_line_scale);
}

void MultielementRender::add_text(const QString& kind, const QString& text, Point position, double font_size, const QString& anchor)
{
    RenderText label;
    label.kind = kind;
    label.text = text;
    label.position = position;
    label.color = _style.text_color;
    label.font_family = _style.font_family;
    label.font_size = font_size;
    label.anchor = anchor;
    _out.texts.push_back(std::move(label));
}

void MultielementRender::draw_frame()
{
    const DiagramStyle& ds = _diagram_style;
    if (ds.show_grid)
        for (double value : _y_ticks) {
            const double y = scene_y(value);
            line(QStringLiteral("multielement_grid"), {_plot.left, y}, {_plot.right, y}, _style.grid_color,
                 ds.grid_line_width * ds.diagram_line_scale);
        }
    const double axis_width = ds.axis_line_width * ds.diagram_line_scale;
    const QString axis_kind = QStringLiteral("multielement_axis");
    line(axis_kind, {_plot.left, _plot.bottom}, {_plot.right, _plot.bottom}, _style.axis_color, axis_width);
    line(axis_kind, {_plot.left, _plot.bottom}, {_plot.left, _plot.top}, _style.axis_color, axis_width);
    if (full_frame()) {
        const QString opposite = QStringLiteral("multielement_opposite_axis");
        line(opposite, {_plot.left, _plot.top}, {_plot.right, _plot.top}, _style.axis_color, axis_width);
        line(opposite, {_plot.right, _plot.bottom}, {_plot.right, _plot.top}, _style.axis_color, axis_width);
    }
}

void MultielementRender::draw_element_slots()
{
    const double major = _diagram_style.major_tick_length;
    const TickDirection direction = _diagram_style.tick_direction;
    const QString x_tick = QStringLiteral("multielement_x_tick");
    const QString opposite_x_tick = QStringLiteral("multielement_opposite_x_tick");
    const QString element_label = QStringLiteral("multielement_element_label");
    const QString anchor_top = QStringLiteral("top");
    for (int index = 0; index < _element_count; ++index) {
        const double x = scene_x(index);
        tick(x_tick, tick_segment({x, _plot.bottom}, {0.0, 1.0}, major, direction));
        if (full_frame()) tick(opposite_x_tick, tick_segment({x, _plot.top}, {0.0, -1.0}, major, direction));
        add_text(element_label, _elements[index],
                 {x, element_label_y(index, _plot.bottom, _style.x_element_label_font_size, major,
                                     _diagram_style.element_label_row_spacing)},
                 _style.x_element_label_font_size * _text_scale, anchor_top);
    }
}

void MultielementRender::draw_value_ticks()
{
    const double major = _diagram_style.major_tick_length;
    const TickDirection direction = _diagram_style.tick_direction;
    const QString y_tick = QStringLiteral("multielement_y_tick");
    const QString opposite_y_tick = QStringLiteral("multielement_opposite_y_tick");
    const QString tick_label_kind = QStringLiteral("multielement_y_tick_label");
    const QString anchor_right = QStringLiteral("right");
    for (std::size_t i = 0; i < _y_ticks.size(); ++i) {
        const double y = scene_y(_y_ticks[i]);
        tick(y_tick, tick_segment({_plot.left, y}, {-1.0, 0.0}, major, direction));
        if (full_frame()) tick(opposite_y_tick, tick_segment({_plot.right, y}, {1.0, 0.0}, major, direction));
        add_text(tick_label_kind, _tick_labels[static_cast<qsizetype>(i)], {_plot.left - major - 8.0, y},
                 _style.y_tick_label_font_size * _text_scale, anchor_right);
    }
    if (!_style.show_log_minor_ticks) return;
    const QString minor = QStringLiteral("multielement_y_minor_tick");
    const QString opposite_minor = QStringLiteral("multielement_opposite_y_minor_tick");
    const double minor_length = _diagram_style.minor_tick_length;
    for (double value : multielement_log_minor_ticks(_y_range.first, _y_range.second)) {
        const double y = scene_y(value);
        tick(minor, tick_segment({_plot.left, y}, {-1.0, 0.0}, minor_length, direction));
        if (full_frame()) tick(opposite_minor, tick_segment({_plot.right, y}, {1.0, 0.0}, minor_length, direction));
    }
}

}  // namespace detail

}  // namespace varonite

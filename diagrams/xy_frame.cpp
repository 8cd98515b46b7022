// The Cartesian frame of the generic XY diagrams (declared in xy_rendering.h).
#include "core/diagram/diagram.h"
#include "core/diagram/diagram_style.h"
#include "diagrams/axis_titles.h"
#include "diagrams/small_figure_text.h"
#include "diagrams/tick_layout.h"
#include "diagrams/xy_rendering.h"

#include <algorithm>
#include <cmath>

namespace varonite {

// Builds the frame as plain lists of lines and texts and draws nothing itself. The canvas size
// comes first, then the shrink share for small figures, then the plot rectangle, and the later
// steps place their parts from these. Tick and grid positions go through data_to_scene_xy, so
// equal limits, or non-positive ones on a log10 axis, throw as soon as a tick is placed. Parts are
// appended from back to front: grid, axes, minor ticks, major ticks. Scene y grows downwards, so
// the bottom edge has the larger y.
RenderedXYBase render_xy_base(const Diagram& diagram, const XYPlotSpec& spec, const DiagramStyle& full_style,
                              const XYBaseOptions& options)
{
    // At 72 units per centimetre a figure of 10 × 7.5 cm gives a canvas of 720 × 540, which is
    // exactly the full frame size below.
    const double width = diagram.figure_width * DISPLAY_UNITS_PER_CM;
    const double height = diagram.figure_height * DISPLAY_UNITS_PER_CM;
    // The margins are shares of the canvas, wide enough for the frame's texts at full
    // size down to 10 × 7.5 cm: on a smaller figure the tick labels, titles, ticks and
    // the gaps between them shrink with it, so that they stay in the margins instead of
    // running over one another and off the canvas.
    constexpr double FULL_FRAME_WIDTH = 720.0;
    constexpr double FULL_FRAME_HEIGHT = 540.0;
    const double share = small_figure_text_share(width, height, FULL_FRAME_WIDTH, FULL_FRAME_HEIGHT);
    // From here on fonts, tick lengths and line widths are read from `style`; `full_style` is
    // needed once more, for the title offsets.
    const DiagramStyle style = small_figure_frame_style(full_style, share);
    const double label_gap = 8.0 * share;
    const Rect canvas{0.0, 0.0, width, height};
    const Rect plot = cartesian_plot_area(width, height);
    const double left = plot.left, top = plot.top, right = plot.right, bottom = plot.bottom;
    // Dividing by the zoom keeps texts the same size on screen: at a view scale of 2 the fonts are
    // set at half size. The absolute value allows for a mirrored view and the floor of 1e-9
    // prevents a division by zero. Only font sizes use this factor, not gaps or offsets.
    const double text_scale =
        options.scale_text_for_view ? 1.0 / std::max(std::abs(options.view_scale), 1e-9) : 1.0;
    const CartesianLineMetrics widths = cartesian_line_metrics(style);

    RenderedXYBase result;
    result.plot_area = plot;
    auto& lines = result.lines;
    auto& texts = result.texts;

    // The transform needs a whole point, so the other axis lends its minimum. A constant such as 0
    // would throw when that axis is log10.
    const auto scene_x = [&](double v) { return data_to_scene_xy({v, spec.y_axis.minimum}, spec, plot).x; };
    const auto scene_y = [&](double v) { return data_to_scene_xy({spec.x_axis.minimum, v}, spec, plot).y; };
    const auto add_line = [&](const QString& kind, Point start, Point end, const QString& color, double line_width) {
        lines.push_back(RenderLine{kind, start, end, color, line_width});
    };
    const auto add_tick = [&](const QString& kind, const std::pair<Point, Point>& segment) {
        lines.push_back(RenderLine{kind, segment.first, segment.second, options.axis_color, widths.tick_width});
    };
    const auto add_label = [&](const QString& kind, const QString& text, Point position, const QString& anchor) {
        RenderText label;
        label.kind = kind;
        label.text = text;
        label.position = position;
        label.color = options.text_color;
        label.font_family = options.font_family;
        label.font_size = style.tick_label_font_size * text_scale;
        label.bold = false;
        label.anchor = anchor;
        texts.push_back(std::move(label));
    };

    if (style.show_grid) {
        const QString grid = QStringLiteral("xy_grid");
        // Major ticks are taken as given and positions are not clamped, so the caller must keep
        // them inside the limits: with limits 0 to 10, a tick at 12 lands a fifth of the plot
        // width beyond the right edge.
        for (double v : spec.x_axis.major_ticks) {
            const double x = scene_x(v);
            add_line(grid, {x, top}, {x, bottom}, options.grid_color, widths.grid_width);
        }
        for (double v : spec.y_axis.major_ticks) {
            const double y = scene_y(v);
            add_line(grid, {left, y}, {right, y}, options.grid_color, widths.grid_width);
        }
    }

    const QString axis_kind = QStringLiteral("xy_axis");
    add_line(axis_kind, {left, bottom}, {right, bottom}, options.axis_color, widths.axis_width);
    add_line(axis_kind, {left, bottom}, {left, top}, options.axis_color, widths.axis_width);
    // The full box also decides whether minor and major ticks get their twins on the top and right
    // edges.
    const bool full_frame = style.frame_mode == FrameMode::FULL_BOX;
    if (full_frame) {
        const QString opposite = QStringLiteral("xy_opposite_axis");
        add_line(opposite, {left, top}, {right, top}, options.axis_color, widths.axis_width);
        add_line(opposite, {right, bottom}, {right, top}, options.axis_color, widths.axis_width);
    }

    const TickDirection direction = style.tick_direction;
    if (style.show_minor_ticks) {
        const double L = style.minor_tick_length;
        const QString minor = QStringLiteral("xy_minor_tick");
        const QString opposite_minor = QStringLiteral("xy_opposite_minor_tick");
        for (double v : axis_minor_ticks(spec.x_axis)) {
            const double x = scene_x(v);
            // The unit vector points out of the plot: {0, 1} is down from the bottom edge and {0,
            // -1} up from the top edge. The style's direction is applied relative to it.
            add_tick(minor, tick_segment({x, bottom}, {0.0, 1.0}, L, direction));
            if (full_frame) add_tick(opposite_minor, tick_segment({x, top}, {0.0, -1.0}, L, direction));
        }
        for (double v : axis_minor_ticks(spec.y_axis)) {
            const double y = scene_y(v);
            add_tick(minor, tick_segment({left, y}, {-1.0, 0.0}, L, direction));
            if (full_frame) add_tick(opposite_minor, tick_segment({right, y}, {1.0, 0.0}, L, direction));
        }
    }

    // When both axes start at a labelled zero, their two "0" texts would crowd the same corner, so
    // both are left out and one is added after the loops.
    const bool shared_linear_origin = axes_share_linear_zero_origin(spec);
    // The part of a major tick that sticks out of the plot; labels start beyond it, so they keep
    // the same gap whatever the tick direction.
    const double major_outside = outside_tick_extent(style.major_tick_length, direction);
    const double M = style.major_tick_length;
    const QString tick = QStringLiteral("xy_tick");
    const QString opposite_tick = QStringLiteral("xy_opposite_tick");
    const QString tick_label = QStringLiteral("xy_tick_label");
    for (double v : spec.x_axis.major_ticks) {
        const double x = scene_x(v);
        add_tick(tick, tick_segment({x, bottom}, {0.0, 1.0}, M, direction));
        if (full_frame) add_tick(opposite_tick, tick_segment({x, top}, {0.0, -1.0}, M, direction));
        // Only the label is skipped; the tick mark at zero has already been added.
        if (!(shared_linear_origin && is_near_zero(v))) {
            add_label(tick_label, format_tick_label(v), {x, (bottom + major_outside) + label_gap}, QStringLiteral("top"));
        }
    }
    for (double v : spec.y_axis.major_ticks) {
        const double y = scene_y(v);
        add_tick(tick, tick_segment({left, y}, {-1.0, 0.0}, M, direction));
        if (full_frame) add_tick(opposite_tick, tick_segment({right, y}, {1.0, 0.0}, M, direction));
        if (!(shared_linear_origin && is_near_zero(v))) {
            add_label(tick_label, format_tick_label(v), {(left - major_outside) - label_gap, y}, QStringLiteral("right"));
        }
    }
    if (shared_linear_origin) {
        add_label(QStringLiteral("xy_shared_origin_label"), QStringLiteral("0"),
                  {left - 5.0 * share, (bottom + major_outside) + label_gap}, QStringLiteral("top"));
    }

    // The offsets hold fixed gaps and lower bounds that do not follow the style, so they are
    // computed at full size and then shrunk. With a share of 0.5 the lower bound of 58 becomes 29;
    // computing them from `style` would leave it at 58.
    const auto [full_offset_x, full_offset_y] = axis_title_offsets(full_style);
    const double title_offset_x = full_offset_x * share;
    const double title_offset_y = full_offset_y * share;
    const double title_size = style.axis_title_font_size * text_scale;
    const QString title_kind = QStringLiteral("xy_axis_label");
    const QString center = QStringLiteral("center");
    // Centred on the plot, not the canvas: the margins are uneven, so the middle lies at 54.5 % of
    // the canvas width.
    texts.push_back(axis_title_text(X_AXIS_TITLE, spec.x_axis.label, {(left + right) / 2.0, bottom + title_offset_x},
                                    style, canvas, options.text_color, options.font_family, title_size, true, center,
                                    {.kind = title_kind}));
    texts.push_back(axis_title_text(Y_AXIS_TITLE, spec.y_axis.label, {left - title_offset_y, (top + bottom) / 2.0},
                                    style, canvas, options.text_color, options.font_family, title_size, true, center,
                                    {.kind = title_kind, .rotation = -90.0}));
    return result;
}

}  // namespace varonite

#include "diagrams/text_metrics.h"

#include "core/text_utils.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace varonite {

double estimated_text_width(QStringView text, double font_size_points, bool bold)
{
    qsizetype longest_line = 0;
    qsizetype line_start = 0;
    for (;;) {
        const qsizetype line_end = text.indexOf(u'\n', line_start);
        const QStringView line =
            line_end < 0 ? text.mid(line_start) : text.mid(line_start, line_end - line_start);
        longest_line = std::max(longest_line, code_point_length(line));
        if (line_end < 0) break;
        line_start = line_end + 1;
    }
    const double weight_scale = bold ? 1.06 : 1.0;
    return static_cast<double>(longest_line) * font_size_points * CSS_PX_PER_POINT * AVERAGE_GLYPH_WIDTH_EM *
           weight_scale;
}

TextExtent unturned_text_extent(const RenderText& item)
{
    const double line_count = static_cast<double>(item.text.count(u'\n') + 1);
    const double font_size_px = std::max(0.0, item.font_size * CSS_PX_PER_POINT);
    const double width = estimated_text_width(item.text, item.font_size, item.bold);
    const double height = font_size_px * SVG_TEXT_LINE_HEIGHT * line_count;
    return {width, height};
}

Rect anchored_text_bounds(const RenderText& item, Point anchor_point, const TextExtent& extent)
{
    const double x = anchor_point.x;
    const double y = anchor_point.y;
    const double width = extent.width;
    const double height = extent.height;

    double left, right;
    if (item.anchor == QLatin1String("center") || item.anchor == QLatin1String("top")) {
        left = x - width / 2.0;
        right = x + width / 2.0;
    } else if (item.anchor == QLatin1String("right")) {
        left = x - width;
        right = x;
    } else {
        left = x;
        right = x + width;
    }
    double top, bottom;
    if (item.anchor == QLatin1String("top_left") || item.anchor == QLatin1String("top")) {
        top = y;
        bottom = y + height;
    } else {
        top = y - height / 2.0;
        bottom = y + height / 2.0;
    }
    return Rect{left, top, right, bottom};
}

Rect unturned_text_bounds(const RenderText& item, const std::optional<Point>& position)
{
    return anchored_text_bounds(item, position.value_or(item.position), unturned_text_extent(item));
}

Rect render_text_bounds(const RenderText& item, const std::optional<Point>& position)
{
    const Rect box = unturned_text_bounds(item, position);
    const auto [left, top, right, bottom] = box;
    if (item.rotation == 0.0) return box;
    const Point anchor_point = position.value_or(item.position);
    const double x = anchor_point.x;
    const double y = anchor_point.y;

    const double angle = item.rotation * (std::numbers::pi / 180.0);
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const Point corners[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    double min_x = INFINITY, min_y = INFINITY, max_x = -INFINITY, max_y = -INFINITY;
    for (const Point& corner : corners) {
        const double dx = corner.x - x;
        const double dy = corner.y - y;
        const double tx = x + dx * c - dy * s;
        const double ty = y + dx * s + dy * c;
        min_x = std::min(min_x, tx);
        min_y = std::min(min_y, ty);
        max_x = std::max(max_x, tx);
        max_y = std::max(max_y, ty);
    }
    return Rect{min_x, min_y, max_x, max_y};
}

namespace {

double clamp_shift(double low, double high, double canvas_low, double canvas_high)
{
    if (high - low > canvas_high - canvas_low) return ((canvas_low + canvas_high) - low - high) / 2.0;
    if (low < canvas_low) return canvas_low - low;
    if (high > canvas_high) return canvas_high - high;
    return 0.0;
}

}  // namespace

Point clamp_render_text_position(const RenderText& item, Point desired_position, const Rect& canvas_bounds)
{
    const Rect box = render_text_bounds(item, desired_position);
    const double dx = clamp_shift(box.left, box.right, canvas_bounds.left, canvas_bounds.right);
    const double dy = clamp_shift(box.top, box.bottom, canvas_bounds.top, canvas_bounds.bottom);
    return Point{desired_position.x + dx, desired_position.y + dy};
}

}  // namespace varonite

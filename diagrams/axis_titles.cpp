/*
 * Places axis titles that the user can drag, keeping each move as an offset from the title's
 * default position in the diagram style. Rendering adds the stored offset and clamps the result to
 * the canvas, while a drag clamps first and stores what remains. Both use the same text-aware
 * clamp when the drag supplies its render text.
 */
#include "diagrams/axis_titles.h"

#include "core/diagram/diagram_style.h"
#include "diagrams/text_metrics.h"

#include <algorithm>
#include <cmath>

namespace varonite {

RenderText axis_title_text(const QString& key, const QString& text, Point default_position,
                           const DiagramStyle& style, const Rect& canvas_bounds, const QString& color,
                           const QString& font_family, double font_size, bool bold, const QString& anchor,
                           const AxisTitleTextOptions& options)
{
    PointOffset offset;
    if (const auto it = style.axis_title_offsets.find(key); it != style.axis_title_offsets.end()) offset = it->second;
    const Point desired{default_position.x + offset.x, default_position.y + offset.y};

    RenderText item;
    item.kind = options.kind;
    item.text = text;
    item.position = desired;
    item.color = color;
    item.font_family = font_family;
    item.font_size = font_size;
    item.bold = bold;
    item.anchor = anchor;
    item.rotation = options.rotation;
    // The clamp receives the item itself, so text, font, anchor and rotation are filled in before
    // this call.
    const Point position = clamp_render_text_position(item, desired, canvas_bounds);

    item.position = position;
    item.tooltip = options.tooltip;
    item.role = AXIS_TITLE_ROLE;
    item.text_id = key;
    item.draggable = true;
    item.default_position = default_position;
    // Taken from the clamped position, so it can differ from the stored offset, which stays
    // unchanged. With a default x of 100, a stored 50 and a clamp to 130, this is 30.
    item.manual_offset = Point{position.x - default_position.x, position.y - default_position.y};
    return item;
}

Point set_axis_title_position(DiagramStyle& style, const QString& key, Point default_position,
                              Point desired_position, const Rect& canvas_bounds,
                              const std::optional<RenderText>& render_text)
{
    const Point position = render_text ? clamp_render_text_position(*render_text, desired_position, canvas_bounds)
                                       : clamped_axis_title_position(desired_position, canvas_bounds);
    const PointOffset offset{position.x - default_position.x, position.y - default_position.y};
    // A title dropped back on its default leaves no entry, so rounding residue does not count as a
    // move.
    if (std::abs(offset.x) < 1e-9 && std::abs(offset.y) < 1e-9) {
        style.axis_title_offsets.erase(key);
    } else {
        style.axis_title_offsets[key] = offset;
    }
    return position;
}

void reset_axis_title_offsets(DiagramStyle& style)
{
    style.axis_title_offsets.clear();
}

Point clamped_axis_title_position(Point position, const Rect& canvas_bounds)
{
    // The lower limit is applied last and wins if the limits cross. On a canvas from 0 to 800, x =
    // 850 gives 800 and -20 gives 0.
    return Point{std::max(canvas_bounds.left, std::min(canvas_bounds.right, position.x)),
                 std::max(canvas_bounds.top, std::min(canvas_bounds.bottom, position.y))};
}

std::optional<QString> axis_title_key_at_scene_point(const AxisTitleBounds& bounds_by_key, Point point)
{
    // Walks backwards, so where boxes overlap the later entry wins; edges count as inside.
    for (auto it = bounds_by_key.rbegin(); it != bounds_by_key.rend(); ++it) {
        const Rect& box = it->second;
        if (box.left <= point.x && point.x <= box.right && box.top <= point.y && point.y <= box.bottom) {
            return it->first;
        }
    }
    return std::nullopt;
}

}  // namespace varonite

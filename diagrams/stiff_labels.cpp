#include "diagrams/stiff_labels.h"

#include "core/diagram/diagram_style.h"

#include <algorithm>
#include <cmath>

namespace varonite {

Point clamped_stiff_label_position(const Point& position, const Rect& canvas_bounds)
{
    // The minimum first: an inverted rectangle gives its left (top) edge.
    return {std::max(canvas_bounds.left, std::min(canvas_bounds.right, position.x)),
            std::max(canvas_bounds.top, std::min(canvas_bounds.bottom, position.y))};
}

Point set_stiff_label_position(DiagramStyle& style, const QString& key, const Point& default_position,
                               const Point& desired_position, const Rect& canvas_bounds)
{
    const Point position = clamped_stiff_label_position(desired_position, canvas_bounds);
    const PointOffset offset{position.x - default_position.x, position.y - default_position.y};
    if (std::abs(offset.x) < 1e-9 && std::abs(offset.y) < 1e-9)
        style.stiff_label_offsets.erase(key);
    else
        style.stiff_label_offsets.insert_or_assign(key, offset);
    return position;
}

void reset_stiff_label_offsets(DiagramStyle& style) { style.stiff_label_offsets.clear(); }

namespace detail {

RenderText movable_stiff_text(const MovableStiffTextOptions& o)
{
    PointOffset stored;
    const auto it = o.diagram_style.stiff_label_offsets.find(o.key);
    if (it != o.diagram_style.stiff_label_offsets.end()) stored = it->second;
    const Point position = clamped_stiff_label_position(
        {o.default_position.x + stored.x, o.default_position.y + stored.y}, o.canvas_bounds);
    RenderText text;
    text.kind = o.kind;
    text.text = o.text;
    text.position = position;
    text.color = o.color;
    text.font_family = o.font_family;
    text.font_size = o.font_size;
    text.bold = o.bold;
    text.anchor = o.anchor;
    text.role = STIFF_LABEL_ROLE;
    text.text_id = o.key;
    text.draggable = true;
    text.default_position = o.default_position;
    text.manual_offset = {position.x - o.default_position.x, position.y - o.default_position.y};
    return text;
}

}  // namespace detail

}  // namespace varonite

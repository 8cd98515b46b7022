#pragma once
// Draggable Stiff labels: a moved label is remembered as an offset from the position
// the renderer computes, under the label's key in the diagram style, so it follows its
// panel when the layout changes. Labels stay on the figure canvas.

#include "diagrams/render_primitives.h"

#include <QString>

namespace varonite {

struct DiagramStyle;

// The role of every draggable Stiff text; the Stiff view lets the user drag these.
inline const QString STIFF_LABEL_ROLE = QStringLiteral("stiff_label");

// The nearest point of the rectangle, edges included; each axis on its own.
Point clamped_stiff_label_position(const Point& position, const Rect& canvas_bounds);
// Stores the clamped position's offset from the default under `key` (removed when
// both components are below 1e-9) and returns the clamped position.
Point set_stiff_label_position(DiagramStyle& style, const QString& key, const Point& default_position,
                               const Point& desired_position, const Rect& canvas_bounds);
void reset_stiff_label_offsets(DiagramStyle& style);

struct MovableStiffTextOptions {
    const DiagramStyle& diagram_style;
    Rect canvas_bounds;
    QString key;
    QString kind;
    QString text;
    Point default_position;
    QString color;
    QString font_family;
    double font_size = 0.0;
    bool bold = false;
    QString anchor = QStringLiteral("center");
};

namespace detail {
// The label at its default position plus its stored offset, clamped onto the canvas;
// `manual_offset` is the offset actually applied. The stored offset is left as it is.
RenderText movable_stiff_text(const MovableStiffTextOptions& options);
}  // namespace detail

}  // namespace varonite

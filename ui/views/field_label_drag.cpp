/*
 * Keeps one label attached to the pointer during a drag. A drag starts with begin or begin_at,
 * follows the pointer through move, and stops with finish or end; `_key` is set exactly while it
 * runs. Pointer positions arrive in viewport pixels and are mapped to the scene, so the offset
 * holds under zoom and scrolling.
 */
#include "ui/views/field_label_drag.h"

#include "diagrams/render_primitives.h"

#include <QGraphicsView>
#include <QPoint>
#include <QPointF>

namespace varonite {

void FieldLabelDrag::begin(QGraphicsView& view, const QString& key, const RenderText& text, const QPoint& position)
{
    const QPointF scene_point = view.mapToScene(position);
    _key = key;
    // A label at (100, 50) grabbed at (104, 53) gives the offset (4, 3); with the pointer at (120,
    // 60), desired() answers (116, 57).
    _grab_offset = {scene_point.x() - text.position.x, scene_point.y() - text.position.y};
    view.setCursor(Qt::ClosedHandCursor);
}

bool FieldLabelDrag::begin_at(QGraphicsView& view, const Host& host, const QPoint& position)
{
    const std::optional<QString> key = host.field_label_key_at(position);
    if (!key) return false;
    const std::optional<RenderText> text = host.rendered_field_label(*key);
    if (!text) return false;
    begin(view, *key, *text, position);
    return true;
}

bool FieldLabelDrag::move(const QGraphicsView& view, Host& host, const QPoint& position, bool label_gone)
{
    if (!active()) return false;
    const std::optional<RenderText> text = host.rendered_field_label(*_key);
    // The drag stays active here, so a label that is drawn again can go on moving.
    if (!text) return label_gone;
    host.move_field_label(*_key, *text, desired(view, position));
    return true;
}

bool FieldLabelDrag::finish(QGraphicsView& view, Host& host, const QPoint& position)
{
    if (!active()) return false;
    // The result is ignored: the grab ends even when the label is no longer drawn.
    move(view, host, position, false);
    end(view);
    return true;
}

Point FieldLabelDrag::desired(const QGraphicsView& view, const QPoint& position) const
{
    const QPointF scene_point = view.mapToScene(position);
    return {scene_point.x() - _grab_offset.x, scene_point.y() - _grab_offset.y};
}

void FieldLabelDrag::end(QGraphicsView& view)
{
    _key.reset();
    _grab_offset = {0.0, 0.0};
    view.unsetCursor();
}

bool FieldLabelDrag::hover(QGraphicsView& view, bool over_label)
{
    if (over_label) view.setCursor(Qt::OpenHandCursor);
    return over_label;
}

}  // namespace varonite

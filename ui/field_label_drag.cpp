/*
 * Moves a held label with the pointer by keeping their distance in scene coordinates, from begin()
 * through desired() to end(), which frees the key and the cursor.
 */
#include "ui/field_label_drag.h"

#include "diagrams/render_primitives.h"

#include <QGraphicsView>
#include <QPoint>
#include <QPointF>

namespace varonite {

void FieldLabelDrag::begin(QGraphicsView& view, const QString& key, const RenderText& text, const QPoint& position)
{
    const QPointF scene_point = view.mapToScene(position);
    _key = key;
    // Grabbing at (110, 55) a label placed at (100, 50) stores (10, 5), so a pointer at (130, 60)
    // later puts it at (120, 55) without a jump.
    _grab_offset = {scene_point.x() - text.position.x, scene_point.y() - text.position.y};
    view.setCursor(Qt::ClosedHandCursor);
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

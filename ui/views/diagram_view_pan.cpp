/*
 * Pans a view by moving its scroll bars with the pointer. The caller owns `last` and passes the
 * same one to begin, continue and finish; an empty `last` means no pan is running, and makes the
 * latter two return false.
 */
#include "ui/views/diagram_view_pan.h"

#include "ui/views/resizable_diagram_view.h"

#include <QMouseEvent>
#include <QScrollBar>

namespace varonite {

bool begin_view_pan(ResizableDiagramGraphicsViewMixin* view, std::optional<QPoint>& last, QMouseEvent* event)
{
    if (event->button() != Qt::MiddleButton) return false;
    last = event->position().toPoint();
    view->setCursor(Qt::ClosedHandCursor);
    event->accept();
    return true;
}

bool continue_view_pan(ResizableDiagramGraphicsViewMixin* view, std::optional<QPoint>& last, QMouseEvent* event)
{
    if (!last) return false;
    const QPoint at = event->position().toPoint();
    const QPoint delta = at - *last;
    last = at;
    // A press without movement leaves the camera alone.
    if (!delta.isNull()) view->keep_user_camera();
    // Subtracting makes the content follow the pointer: 10 pixels to the right takes a value of
    // 100 to 90.
    view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->value() - delta.x());
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->value() - delta.y());
    event->accept();
    return true;
}

bool finish_view_pan(ResizableDiagramGraphicsViewMixin* view, std::optional<QPoint>& last, QMouseEvent* event)
{
    if (event->button() != Qt::MiddleButton || !last) return false;
    last.reset();
    view->unsetCursor();
    event->accept();
    return true;
}

}  // namespace varonite

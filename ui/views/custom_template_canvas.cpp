/*
 * Turns mouse, wheel and key input over a graphics scene into signals, leaving it to the receivers
 * to act on them. Two modes share the left button: tracing an axis line, and the gestures of a
 * geometry tool; setting a non-empty key for one clears the other, and with neither active the
 * view pans by hand. A trace runs from press through move to release, sharing the drag start and a
 * temporary preview line that the release removes before it reports the result. Resizing refits
 * the scene until the wheel zooms.
 */
#include "ui/views/custom_template_canvas.h"

#include "ui/kit/ui_text.h"

#include <QAction>
#include <QBrush>
#include <QColor>
#include <QContextMenuEvent>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPen>
#include <QWheelEvent>

#include <cmath>

namespace varonite {

// The x/ab, y/ca and bc keys share three colours between the two naming schemes; an absent or
// unknown key keeps the violet default.
QPen _axis_pen(const std::optional<QString>& axis_key)
{
    QString color = QStringLiteral("#7c3aed");
    if (axis_key) {
        const QString& key = *axis_key;
        if (key == QLatin1String("x") || key == QLatin1String("ab")) color = QStringLiteral("#2563eb");
        else if (key == QLatin1String("y") || key == QLatin1String("ca")) color = QStringLiteral("#dc2626");
        else if (key == QLatin1String("bc")) color = QStringLiteral("#16a34a");
    }
    QPen pen(QBrush(QColor(color)), 2.0);
    // Without this the line would grow thicker as the wheel scales the view.
    pen.setCosmetic(true);
    return pen;
}

// The result lies between -180 and 180, and upward lines are negative because scene y grows
// downward: from (0, 0) to (10, -10) gives -45. Coinciding points give 0.
double _line_angle(const QPointF& start, const QPointF& end)
{
    return std::atan2(end.y() - start.y(), end.x() - start.x()) * 180.0 / M_PI;
}

CustomTemplateGraphicsView::CustomTemplateGraphicsView(QWidget* parent) : QGraphicsView(parent)
{
    setRenderHint(QPainter::Antialiasing, true);
    setDragMode(QGraphicsView::ScrollHandDrag);
}

void CustomTemplateGraphicsView::fit_scene(bool keep_fitting_on_resize)
{
    // Stored before the early return, so a view that has no scene yet, or an empty one, is still
    // fitted by a later resize.
    _fit_scene_on_resize = keep_fitting_on_resize;
    if (!scene() || scene()->sceneRect().isEmpty()) return;
    resetTransform();
    fitInView(scene()->sceneRect(), Qt::KeepAspectRatio);
}

void CustomTemplateGraphicsView::set_active_axis(const std::optional<QString>& axis_key)
{
    _active_axis = axis_key;
    // An absent or empty key ends axis tracing but leaves the geometry tool as it was. The drag
    // mode is synchronised last because it depends on both keys.
    if (axis_key && !axis_key->isEmpty()) _active_geometry_tool.reset();
    _sync_drag_mode();
}

void CustomTemplateGraphicsView::set_geometry_tool(const std::optional<QString>& tool_key)
{
    _active_geometry_tool = tool_key;
    // Mirrors set_active_axis: only a non-empty tool key displaces the active axis.
    if (tool_key && !tool_key->isEmpty()) _active_axis.reset();
    _sync_drag_mode();
}

void CustomTemplateGraphicsView::set_x_axis_vector(const std::optional<std::pair<double, double>>& vector)
{
    // Only the direction matters, since _snapped_end normalises the perpendicular it builds from
    // this vector.
    _x_axis_vector = vector;
}

void CustomTemplateGraphicsView::_sync_drag_mode()
{
    setDragMode(axis_active() || tool_active() ? QGraphicsView::NoDrag : QGraphicsView::ScrollHandDrag);
}

// Returns the end unchanged unless a trace has begun and Shift is held. Move and release both go
// through here, so the preview and the reported line follow the same rule.
QPointF CustomTemplateGraphicsView::_snapped_end(const QPointF& end, Qt::KeyboardModifiers modifiers) const
{
    if (!_drag_start || !(modifiers & Qt::ShiftModifier)) return end;
    const QPointF start = *_drag_start;
    const double dx = end.x() - start.x();
    const double dy = end.y() - start.y();
    // With a known X vector, a Y trace snaps to the perpendicular of that vector, which suits
    // pictures that are rotated. The drag is projected on the unit perpendicular: for vector (3,
    // 4) that is (-0.8, 0.6), so a drag of (10, 20) has d = -8 + 12 = 4 and ends at (-3.2, 2.4)
    // from the start. A zero-length vector falls through to the plain snapping below.
    if (_active_axis && *_active_axis == QLatin1String("y") && _x_axis_vector) {
        const double px = -_x_axis_vector->second;
        const double py = _x_axis_vector->first;
        const double length = std::sqrt(px * px + py * py);
        if (length > 0.0) {
            const double ux = px / length;
            const double uy = py / length;
            const double d = dx * ux + dy * uy;
            return QPointF(start.x() + d * ux, start.y() + d * uy);
        }
    }
    // The larger component wins and a tie goes to horizontal: a drag of (30, -12) keeps x and
    // takes the start's y.
    if (std::abs(dx) >= std::abs(dy)) return QPointF(end.x(), start.y());
    return QPointF(start.x(), end.y());
}

QPointF CustomTemplateGraphicsView::scene_point(const QPointF& viewport_position) const
{
    // The position is rounded to a whole viewport pixel first, so the precision in scene units
    // depends on the zoom: at 4x, neighbouring results are 0.25 apart.
    return mapToScene(viewport_position.toPoint());
}

void CustomTemplateGraphicsView::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    if (_fit_scene_on_resize) fit_scene();
}

void CustomTemplateGraphicsView::wheelEvent(QWheelEvent* event)
{
    // A manual zoom ends the automatic fitting; otherwise the next resize would discard it.
    // Calling fit_scene with its default argument turns it on again.
    _fit_scene_on_resize = false;
    const double factor = event->angleDelta().y() > 0 ? CANVAS_WHEEL_ZOOM_FACTOR : 1.0 / CANVAS_WHEEL_ZOOM_FACTOR;
    scale(factor, factor);
    Q_EMIT zoom_changed();
    event->accept();
}

void CustomTemplateGraphicsView::mousePressEvent(QMouseEvent* event)
{
    if (axis_active() && event->button() == Qt::LeftButton && scene()) {
        _drag_start = scene_point(event->position());
        // The preview starts with zero length at the scene origin and gets its real ends from the
        // first move.
        _preview_line = scene()->addLine(0.0, 0.0, 0.0, 0.0, _axis_pen(_active_axis));
        event->accept();
        return;
    }
    if (tool_active() && event->button() == Qt::LeftButton) {
        const QPointF point = scene_point(event->position());
        _geometry_drag_start = point;
        // The start is kept in viewport pixels as well, because the drag threshold is measured on
        // screen and must not vary with the zoom.
        _geometry_drag_start_view = event->position();
        _geometry_drag_active = false;
        Q_EMIT geometry_clicked(point.x(), point.y(), 0);
        event->accept();
        return;
    }
    QGraphicsView::mousePressEvent(event);
}

void CustomTemplateGraphicsView::mouseMoveEvent(QMouseEvent* event)
{
    if (axis_active() && _drag_start && _preview_line) {
        const QPointF end = _snapped_end(scene_point(event->position()), event->modifiers());
        _preview_line->setLine(QLineF(*_drag_start, end));
        Q_EMIT angle_changed(_line_angle(*_drag_start, end));
        event->accept();
        return;
    }
    if (tool_is("select") && _geometry_drag_start && (event->buttons() & Qt::LeftButton)) {
        if (!_geometry_drag_active && _geometry_drag_start_view) {
            const QPointF delta = event->position() - *_geometry_drag_start_view;
            // Small jitter during a click is swallowed: a move of (2, 2) is about 2.83 pixels and
            // stays a click, while (3, 0) starts a drag. Once started, the drag keeps reporting
            // even if the pointer returns near its start.
            if (std::hypot(delta.x(), delta.y()) < GEOMETRY_DRAG_THRESHOLD_PX) {
                event->accept();
                return;
            }
            _geometry_drag_active = true;
        }
        const QPointF current = scene_point(event->position());
        // Each report carries the original press point and the current one, so the offset is the
        // total since the press, not the step since the last move.
        Q_EMIT geometry_dragged(_geometry_drag_start->x(), _geometry_drag_start->y(), current.x(), current.y());
        event->accept();
        return;
    }
    QGraphicsView::mouseMoveEvent(event);
}

void CustomTemplateGraphicsView::mouseReleaseEvent(QMouseEvent* event)
{
    if (axis_active() && _drag_start && event->button() == Qt::LeftButton) {
        const QPointF start = *_drag_start;
        // Computed afresh from the release, so the Shift state at this moment decides the final
        // line, not the last preview.
        const QPointF end = _snapped_end(scene_point(event->position()), event->modifiers());
        const double angle = _line_angle(start, end);
        if (_preview_line) {
            // Removing the item from its scene hands ownership back to this view, which then
            // deletes it.
            if (_preview_line->scene()) _preview_line->scene()->removeItem(_preview_line);
            delete _preview_line;
        }
        _preview_line = nullptr;
        // The key is copied and the drag state cleared before the signal, so a slot may change the
        // active axis without invalidating the argument or finding a trace still open.
        const QString axis = *_active_axis;
        _drag_start.reset();
        Q_EMIT axis_drawn(axis, start.x(), start.y(), end.x(), end.y(), angle);
        event->accept();
        return;
    }
    if (tool_is("select") && event->button() == Qt::LeftButton) {
        _geometry_drag_start.reset();
        _geometry_drag_start_view.reset();
        _geometry_drag_active = false;
        // Sent for every left release with the select tool, including a plain click that never
        // passed the threshold.
        Q_EMIT geometry_drag_finished();
        event->accept();
        return;
    }
    QGraphicsView::mouseReleaseEvent(event);
}

void CustomTemplateGraphicsView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click finishes a polyline, a polygon or a Bézier curve (its first click
    // has already added a point).
    if ((tool_is("polyline") || tool_is("polygon") || tool_is("bezier")) && event->button() == Qt::LeftButton) {
        Q_EMIT geometry_double_clicked();
        event->accept();
        return;
    }
    QGraphicsView::mouseDoubleClickEvent(event);
}

void CustomTemplateGraphicsView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        Q_EMIT cancel_requested();
        event->accept();
        return;
    // Enter finishes a shape through the same signal as a double click, but without checking which
    // tool is active.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Q_EMIT geometry_double_clicked();
        event->accept();
        return;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        Q_EMIT delete_requested();
        event->accept();
        return;
    default:
        QGraphicsView::keyPressEvent(event);
    }
}

void CustomTemplateGraphicsView::contextMenuEvent(QContextMenuEvent* event)
{
    if (!tool_is("select")) {
        QGraphicsView::contextMenuEvent(event);
        return;
    }
    QMenu menu(this);
    auto* remove = new QAction(ui_text(QStringLiteral("Delete")), this);
    // The choice is reported through this connection while the menu runs, which is why the action
    // returned by exec is not needed.
    connect(remove, &QAction::triggered, this, &CustomTemplateGraphicsView::delete_requested);
    menu.addAction(remove);
    QAction* chosen = menu.exec(event->globalPos());
    // The action belongs to the view, not to the menu, so without this delete one would pile up
    // for each menu opened.
    delete remove;
    Q_UNUSED(chosen);
    event->accept();
}

}  // namespace varonite

/*
 * Offers each mouse event to the pan helpers first, which share _pan_last across press, move and
 * release, and passes on to the resizable base what they do not take. A release may also go to the
 * derived view before the base, and tooltip requests are answered from the text that view
 * supplies.
 */
#include "ui/views/diagram_tool_view.h"

#include "ui/kit/diagram_export_dialog.h"
#include "ui/views/diagram_view_pan.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>

#include <exception>

namespace varonite {

void DiagramToolView::mousePressEvent(QMouseEvent* event)
{
    if (begin_view_pan(this, _pan_last, event)) return;
    ResizableDiagramGraphicsViewMixin::mousePressEvent(event);
}

void DiagramToolView::mouseMoveEvent(QMouseEvent* event)
{
    if (continue_view_pan(this, _pan_last, event)) return;
    ResizableDiagramGraphicsViewMixin::mouseMoveEvent(event);
}

void DiagramToolView::mouseReleaseEvent(QMouseEvent* event)
{
    if (finish_view_pan(this, _pan_last, event)) return;
    if (releases_host_first() && event->button() == Qt::LeftButton) {
        bool handled = false;
        try {
            handled = handle_host_release(event);
        } catch (const std::exception& error) {
            // An exception must not escape into Qt's event loop. A failed release counts as
            // handled, so the base does not process it as well.
            report_view_error(exception_text(error));
            handled = true;
        }
        if (handled) {
            event->accept();
            return;
        }
    }
    ResizableDiagramGraphicsViewMixin::mouseReleaseEvent(event);
}

bool DiagramToolView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = tooltip_at(help->pos());
        // Empty text leaves the event to the base handling.
        if (!text.isEmpty()) {
            QToolTip::showText(help->globalPos(), text, viewport());
            return true;
        }
    }
    return ResizableDiagramGraphicsViewMixin::viewportEvent(event);
}

}  // namespace varonite

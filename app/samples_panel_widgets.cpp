/*
 * Fits a page stack's height to its current page and floats a panel of adjustable height over the
 * bottom of its parent. Dragging the handle emits a wanted height without bounds; the overlay host
 * does the clamping and stores the result. Placement runs when a panel is set, a height is stored
 * or the parent resizes, and it leaves the stored height alone, so a panel squeezed by a small
 * area grows back with it.
 */
#include "app/samples_panel_widgets.h"

#include "ui/views/resizable_diagram_view.h"

#include <QEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace varonite {

// QStackedWidget takes the largest hint over its pages, so a tall hidden page would set the
// height. The width keeps that maximum, and an empty stack keeps the base hint.
QSize ActivePageStackedWidget::sizeHint() const
{
    QSize hint = QStackedWidget::sizeHint();
    if (const QWidget* page = currentWidget()) hint.setHeight(page->sizeHint().height());
    return hint;
}

QSize ActivePageStackedWidget::minimumSizeHint() const
{
    QSize hint = QStackedWidget::minimumSizeHint();
    if (const QWidget* page = currentWidget()) hint.setHeight(page->minimumSizeHint().height());
    return hint;
}

SamplesOverlayResizeHandle::SamplesOverlayResizeHandle(std::function<int()> height_provider, QWidget* parent)
    : QFrame(parent), _height_provider(std::move(height_provider))
{
    setObjectName(QStringLiteral("samplesOverlayResizeHandle"));
    setFixedHeight(8);
    setCursor(Qt::SizeVerCursor);
    setFrameShape(QFrame::HLine);
    setFrameShadow(QFrame::Plain);
}

void SamplesOverlayResizeHandle::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QFrame::mousePressEvent(event);
        return;
    }
    // Global coordinates, because the handle may itself move as the panel is resized, which would
    // shift positions measured inside it.
    _drag_start_y = event->globalPosition().y();
    _drag_start_height = _height_provider ? _height_provider() : 0;
    event->accept();
}

void SamplesOverlayResizeHandle::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton)) {
        QFrame::mouseMoveEvent(event);
        return;
    }
    // Truncated toward zero, so a drag of -49.5 pixels asks for 49 more.
    const int moved = static_cast<int>(event->globalPosition().y() - _drag_start_y);
    // Measured from the press, not the previous move, so rounding does not add up: pressed at y
    // 600 with height 180, a move to 550 asks for 230.
    Q_EMIT height_dragged(_drag_start_height - moved);
    event->accept();
}

SamplesOverlayHost::SamplesOverlayHost(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("samplesOverlayHost"));
    setAutoFillBackground(true);
    if (parent) parent->installEventFilter(this);
    hide();
}

void SamplesOverlayHost::set_overlay_panel(QWidget* panel)
{
    _overlay_panel = panel;
    if (panel) {
        // setParent hides the widget it moves, hence the explicit show after it.
        panel->setParent(this);
        panel->show();
    }
    show();
    raise();
    _position_overlay();
}

void SamplesOverlayHost::clear_overlay_panel()
{
    if (_overlay_panel) _overlay_panel->hide();
    _overlay_panel = nullptr;
    hide();
}

int SamplesOverlayHost::_available_overlay_height(QWidget* anchor) const
{
    return anchor ? std::max(minimum_overlay_height, anchor->height()) : maximum_overlay_height;
}

int SamplesOverlayHost::set_overlay_height(int height)
{
    const int available = _available_overlay_height(parentWidget());
    // In an area 500 high the bound is 400: a request of 450 stores 400, and one of 50 stores 120.
    // At 1000 high the share of 800 gives way to 640.
    const int upper =
        std::min(maximum_overlay_height, std::max(minimum_overlay_height, static_cast<int>(available * 0.8)));
    _overlay_height = std::max(minimum_overlay_height, std::min(upper, height));
    _position_overlay();
    return _overlay_height;
}

bool SamplesOverlayHost::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Resize) _position_overlay();
    return QWidget::eventFilter(watched, event);
}

void SamplesOverlayHost::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (_overlay_panel) _overlay_panel->setGeometry(0, 0, width(), height());
}

void SamplesOverlayHost::_position_overlay()
{
    QWidget* anchor = parentWidget();
    if (!_overlay_panel || !anchor) return;
    // Only the 80 % share of set_overlay_height bounds a requested height; a later
    // resize of the area bounds the panel by the area itself and keeps the request.
    const int area_width = anchor->width();
    const int area_height = anchor->height();
    const int shown_height = std::min(_overlay_height, std::max(minimum_overlay_height, area_height));
    // With 300 stored and an area 200 high, the panel shows 200 pixels from y 0.
    setGeometry(0, std::max(0, area_height - shown_height), area_width, shown_height);
    _overlay_panel->setGeometry(0, 0, area_width, shown_height);
    _overlay_panel->raise();
    raise();
}

CentralDiagramArea::CentralDiagramArea(QWidget* tabs, DiagramZoomControl* zoom_control, QWidget* parent)
    : QWidget(parent), diagram_tabs(tabs)
{
    setObjectName(QStringLiteral("centralDiagramArea"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(zoom_control);
    layout->addWidget(tabs);
    // Left out of the layout so that it can lie over the tabs; being its parent, this area is what
    // its event filter watches.
    overlay_host = new SamplesOverlayHost(this);
}

}  // namespace varonite

#pragma once
// The small widgets that carry the samples panel: the page stack whose height
// follows its current page, the drag strip and host of the floating panel, and the
// central diagram area.

#include <QFrame>
#include <QPointer>
#include <QStackedWidget>
#include <QWidget>

#include <functional>

namespace varonite {

class DiagramZoomControl;

// Keep hidden pages from constraining the active samples-panel height.
class ActivePageStackedWidget : public QStackedWidget {
    Q_OBJECT
public:
    using QStackedWidget::QStackedWidget;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

class SamplesOverlayResizeHandle : public QFrame {
    Q_OBJECT
public:
    explicit SamplesOverlayResizeHandle(std::function<int()> height_provider, QWidget* parent = nullptr);

Q_SIGNALS:
    // Moving up makes the panel taller; the handle does not clamp.
    void height_dragged(int height);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    std::function<int()> _height_provider;
    double _drag_start_y = 0.0;
    int _drag_start_height = 0;
};

class SamplesOverlayHost : public QWidget {
    Q_OBJECT
public:
    static constexpr int minimum_overlay_height = 120;
    static constexpr int maximum_overlay_height = 640;

    explicit SamplesOverlayHost(QWidget* parent = nullptr);

    void set_overlay_panel(QWidget* panel);
    void clear_overlay_panel();
    int overlay_height() const { return _overlay_height; }
    // Clamped to 120 .. min(640, max(120, 80 % of the height available)); returns
    // the height stored.
    int set_overlay_height(int height);

    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _position_overlay();
    int _available_overlay_height(QWidget* anchor) const;

    QPointer<QWidget> _overlay_panel;
    int _overlay_height = 180;
};

class CentralDiagramArea : public QWidget {
    Q_OBJECT
public:
    CentralDiagramArea(QWidget* diagram_tabs, DiagramZoomControl* zoom_control, QWidget* parent = nullptr);

    QWidget* diagram_tabs;
    SamplesOverlayHost* overlay_host;
};

}  // namespace varonite

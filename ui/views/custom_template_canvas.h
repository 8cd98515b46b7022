#pragma once
// The guide-image canvas of the template builder, also used to trace the axes of a
// calibrated guide image: wheel zoom, hand panning, axis tracing with optional Shift
// snapping, and the geometry-tool gestures reported as signals. It never changes a
// template itself.

#include <QGraphicsView>
#include <QPointF>
#include <QString>

#include <optional>
#include <utility>

class QGraphicsLineItem;
class QPen;

namespace varonite {

inline constexpr double GEOMETRY_DRAG_THRESHOLD_PX = 3.0;
inline constexpr double CANVAS_WHEEL_ZOOM_FACTOR = 1.15;

// The cosmetic 2-pixel pen of a traced axis or triangle side.
QPen _axis_pen(const std::optional<QString>& axis_key);
// Degrees of the line from start to end in scene space (y down): right 0, down 90.
double _line_angle(const QPointF& start, const QPointF& end);

class CustomTemplateGraphicsView : public QGraphicsView {
    Q_OBJECT

public:
    explicit CustomTemplateGraphicsView(QWidget* parent = nullptr);

    void fit_scene(bool keep_fitting_on_resize = true);
    void set_active_axis(const std::optional<QString>& axis_key);
    void set_geometry_tool(const std::optional<QString>& tool_key);
    void set_x_axis_vector(const std::optional<std::pair<double, double>>& vector);

    QPointF _snapped_end(const QPointF& end, Qt::KeyboardModifiers modifiers) const;
    void _sync_drag_mode();

    const std::optional<QString>& active_axis() const { return _active_axis; }
    const std::optional<QString>& active_geometry_tool() const { return _active_geometry_tool; }
    bool fits_scene_on_resize() const { return _fit_scene_on_resize; }

Q_SIGNALS:
    void axis_drawn(const QString& axis, double x0, double y0, double x1, double y1, double angle);
    void angle_changed(double angle);
    void geometry_clicked(double x, double y, int modifiers);
    void geometry_double_clicked();
    void geometry_dragged(double start_x, double start_y, double x, double y);
    void geometry_drag_finished();
    void cancel_requested();
    void delete_requested();
    void zoom_changed();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    bool axis_active() const { return _active_axis && !_active_axis->isEmpty(); }
    bool tool_active() const { return _active_geometry_tool && !_active_geometry_tool->isEmpty(); }
    bool tool_is(const char* key) const { return tool_active() && *_active_geometry_tool == QLatin1String(key); }
    QPointF scene_point(const QPointF& viewport_position) const;

    std::optional<QString> _active_axis{};
    std::optional<QString> _active_geometry_tool{};
    std::optional<QPointF> _drag_start{};
    QGraphicsLineItem* _preview_line = nullptr;
    std::optional<QPointF> _geometry_drag_start{};
    std::optional<QPointF> _geometry_drag_start_view{};
    bool _geometry_drag_active = false;
    std::optional<std::pair<double, double>> _x_axis_vector{};
    bool _fit_scene_on_resize = true;
};

}  // namespace varonite

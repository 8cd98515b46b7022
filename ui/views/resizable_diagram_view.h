#pragma once
// The common base of every interactive diagram view: uniform zoom with capturable
// cameras, click and rubber-band selection of sample markers, the bottom-right grip
// that resizes the figure with a throttled live preview, legend and axis-title
// dragging; plus the size controls, the reset buttons and the zoom bar.
//
// A host view derives from ResizableDiagramGraphicsViewMixin and:
//   1. in its constructor creates its scene (parented to the view, setScene), calls
//      initialize_diagram_resize(diagram), then redraw() and reset_view() (the three
//      are start_diagram_view(diagram));
//   2. implements redraw(): clear the scene, _clear_axis_title_items(), render with
//      current_view_scale(), store the record in _rendered (and its sample points in
//      _rendered_points or _sample_point_index), set_rendered_canvas(record), add
//      the items (each text item through _register_axis_title_item), then
//      _add_diagram_resize_handle(record) last; return the record;
//   3. overrides the press hooks for its own targets, or its mouse handlers outright
//      while keeping the order of the default ones below.
// The diagram given to initialize_diagram_resize must outlive the view; it is edited
// in place (figure size, legend fields, axis-title offsets).

#include "core/diagram/diagram.h"
#include "diagrams/axis_titles.h"
#include "diagrams/render_primitives.h"
#include "ui/views/drawn_sample_points.h"

#include <QGraphicsView>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QTransform>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QCheckBox;
class QDoubleSpinBox;
class QFormLayout;
class QGraphicsItem;
class QGraphicsPolygonItem;
class QGraphicsRectItem;
class QLabel;
class QPushButton;
class QTimer;

namespace varonite {

class GroupStyleSource;

inline const QString RESIZE_HANDLE_COLOR = QStringLiteral("#64748b");
inline constexpr double RESIZE_HANDLE_SIZE_PX = 12.0;
inline constexpr double RESIZE_HIT_SIZE_PX = 16.0;
inline constexpr int RESIZE_PREVIEW_INTERVAL_MS = 20;
inline constexpr double RESIZE_HANDLE_Z_VALUE = 1000.0;
inline constexpr double MIN_ZOOM_PERCENT = 10.0;
inline constexpr double MAX_ZOOM_PERCENT = 800.0;
inline constexpr double ZOOM_STEP_FACTOR = 1.15;
inline constexpr double RUBBER_BAND_Z_VALUE = 10000.0;
inline const QString RUBBER_BAND_COLOR = QStringLiteral("#2563eb");
inline const QString RESIZE_HANDLE_TOOLTIP = QStringLiteral("Drag to resize or deform the diagram canvas");
inline const QString AXIS_TITLE_DRAG_TOOLTIP = QStringLiteral("Drag axis title");

using RenderedDiagramPtr = std::shared_ptr<const RenderedDiagram>;

// Zoom and scroll position of a view; copied from one view into another.
struct DiagramViewCameraState {
    double zoom_percent;
    int horizontal_scroll;
    int vertical_scroll;
    bool operator==(const DiagramViewCameraState&) const = default;
};

// The band rectangle spanned by two points, normalised and cut to the canvas (an
// empty rectangle when they do not overlap).
QRectF clipped_rubber_band_scene_rect(const QPointF& start, const QPointF& current, const QRectF& canvas_bounds);

// Ctrl toggles the band's samples (also with Shift), Shift adds them, otherwise the
// band replaces the selection.
QSet<QString> combine_rubber_band_selection(const QSet<QString>& previous, const QSet<QString>& rectangle_samples,
                                            int modifiers);

// Item counts of a record for the resize timing line, in log order: points, lines,
// polylines, polygons, texts, legend_entries, panels, series, primitives.
std::vector<std::pair<QString, long long>> _resize_render_details(const RenderedDiagram* rendered);

class ResizableDiagramGraphicsViewMixin : public QGraphicsView {
    Q_OBJECT
public:
    explicit ResizableDiagramGraphicsViewMixin(QWidget* parent = nullptr);
    ~ResizableDiagramGraphicsViewMixin() override;

    // ---- host contract ----------------------------------------------------------
    // Renders the diagram again, rebuilds the scene, returns the new record. A host's
    // redraw starts with `if (defer_render_while_hidden()) return _rendered;`.
    virtual RenderedDiagramPtr redraw() = 0;
    // True when the view is hidden (its page is not the tab on screen): the render is
    // recorded and runs once when the view shows. False when the host renders now.
    bool defer_render_while_hidden();
    // A render recorded while hidden has not run yet.
    bool has_deferred_render() const;
    // Runs a recorded render now, for a caller that needs the picture of a hidden view.
    void render_deferred_now();
    // The page's part of a render (notes read from the record) that must also follow
    // a render recorded while hidden and run when the view shows.
    void after_deferred_render(std::function<void()> callback);
    // Shows the whole canvas; hosts that reset more call fit_canvas_in_view() last.
    virtual void reset_view() { fit_canvas_in_view(); }
    // A strip of this many pixels above the viewport, for a note that must cover no part
    // of the canvas; the canvas fits again in the smaller viewport. 0 removes it.
    void set_top_note_margin(int pixels);
    // After the figure size changed: renders, then fits the new canvas.
    void set_diagram_size();
    // The scene rectangle the viewport shows now.
    QRectF current_scene_view_box() const;

    // Gives the view its own scene and the settings the full diagram views share:
    // antialiasing, the canvas centred at the top on the diagram's background colour,
    // whole-viewport updates, keyboard focus and hover tracking. In the host
    // constructor, before initialize_diagram_resize.
    void install_diagram_scene(const Diagram& diagram);
    // Creates the mixin state; once, in the host constructor, before the first redraw.
    void initialize_diagram_resize(Diagram& diagram);
    // The usual end of a host constructor: initialize_diagram_resize, the first
    // redraw, and the view fitted to the canvas.
    void start_diagram_view(Diagram& diagram);
    // The scene rectangle becomes the record's whole (extended) canvas.
    void set_rendered_canvas(const RenderedDiagram& rendered);

    const RenderedDiagram* rendered() const { return _rendered.get(); }
    Diagram* resize_diagram() const { return _resize_diagram; }
    // Screen pixels per scene unit: the larger transform scale, at least 1e-06.
    double current_view_scale() const;

    // ---- zoom and camera ----------------------------------------------------------
    double current_zoom_factor() const;
    double current_zoom_percent() const;
    DiagramViewCameraState capture_camera_state() const;
    void restore_camera_state(const DiagramViewCameraState& state);
    void set_zoom_percent(double percent);
    void zoom_by_factor(double factor);
    void reset_zoom_100();
    // Fits the whole canvas and keeps fitting it (after viewport or canvas size
    // changes) until the user zooms or pans.
    void fit_canvas_in_view();
    void zoom_from_wheel_event(QWheelEvent* event);
    // True while the view keeps the canvas fitted; false once the user took the camera.
    bool follows_canvas_fit() const { return _follows_canvas_fit; }
    // The user moved the camera (a zoom, a pan): stop refitting until the next fit.
    void keep_user_camera() { _follows_canvas_fit = false; }

    // ---- rubber band ------------------------------------------------------------
    bool _begin_possible_rubber_band(QMouseEvent* event, const std::optional<QString>& clicked_sample_id = std::nullopt);
    bool _update_rubber_band(QMouseEvent* event);
    bool _finish_rubber_band(QMouseEvent* event);
    virtual void _emit_deferred_sample_click(const QString& sample_id, bool toggle);
    // Calls `visit` with (sample id, scene position) of every drawn sample point.
    virtual void iter_visible_sample_scene_points(const std::function<void(const QString&, const QPointF&)>& visit) const;
    void cancel_rubber_band();

    // ---- resize grip --------------------------------------------------------------
    // Both hooks are required: an empty one raises InvalidValueError.
    void configure_diagram_resize(std::function<bool()> lock_aspect_ratio, std::function<void()> changed);
    void refresh_diagram_size_controls();
    QGraphicsPolygonItem* _add_diagram_resize_handle(const RenderedDiagram& rendered);
    std::optional<ResizeCorner> _resize_corner_at(const QPoint& position) const;
    bool _begin_diagram_resize(const QPoint& position);
    bool _continue_diagram_resize(const QPoint& position);
    bool _finish_diagram_resize(const QPoint& position);
    void _apply_resize_position(const QPoint& position);
    void _flush_interactive_resize_preview();
    void _render_resize_state(bool preview);
    bool _update_diagram_resize_hover(const QPoint& position);

    // ---- legend -------------------------------------------------------------------
    std::optional<Rect> _legend_bounds_at(const QPoint& position) const;
    bool _begin_legend_drag(const QPoint& position);
    bool _continue_legend_drag(const QPoint& position);
    bool _finish_legend_drag(const QPoint& position);
    bool _update_legend_hover(const QPoint& position);
    void reset_legend_position();

    // ---- axis titles ----------------------------------------------------------------
    void _clear_axis_title_items();
    void _register_axis_title_item(QGraphicsItem* item, const RenderText& text);
    std::optional<QString> _axis_title_key_at(const QPoint& position) const;
    std::optional<RenderText> _rendered_axis_title(const QString& key) const;
    bool _begin_axis_title_drag(const QPoint& position);
    bool _continue_axis_title_drag(const QPoint& position);
    bool _finish_axis_title_drag(const QPoint& position);
    bool _update_axis_title_hover(const QPoint& position);
    void reset_axis_title_positions();

    // Gesture state that hosts read.
    std::optional<ResizeCorner> _resize_corner;
    std::optional<QPointF> _legend_drag_start_scene;
    std::optional<QString> _axis_title_drag_key;
    bool _rubber_band_pressed = false;
    bool _rubber_band_active = false;
    // True only while a live-preview redraw of a grip drag runs.
    bool is_interactive_resize_preview = false;
    // Milliseconds between two live redraws of a grip drag; heavy views raise it.
    int resize_preview_interval_ms = RESIZE_PREVIEW_INTERVAL_MS;
    // Errors of event handlers, timers and failed renders go here (a warning box by
    // default); tests replace it to collect them.
    std::function<void(const QString&)> error_reporter;

    // The whole legend the samples are classified by, when the page gives one; the
    // plain group styles otherwise.
    std::shared_ptr<const GroupStyleSource> group_style_source;

Q_SIGNALS:
    void sample_clicked(const QString& sample_id, bool toggle);
    void empty_left_clicked();
    void rubber_band_selected(const QSet<QString>& sample_ids, int modifiers);
    void zoom_changed(double percent);
    // Delete pressed with a selection.
    void delete_selected_requested();
    // A polygon annotation was selected (none: the selection was cleared).
    void polygon_selected(const std::optional<QString>& annotation_id);
    // An annotation of the kind ("polygon", "line", "text"…) was selected or cleared.
    void annotation_selected(const QString& kind, const std::optional<QString>& annotation_id);

protected:
    // ---- hooks of the default event handlers ----------------------------------------
    // A creation tool (polygon, text, arrow) that owns the press; after grip and legend.
    virtual bool handle_tool_press(QMouseEvent*) { return false; }
    // The host's own hit tests before the sample pick; the default takes axis titles.
    virtual bool handle_host_press(QMouseEvent* event);
    // The sample marker under the viewport position, if any.
    virtual std::optional<QString> sample_id_at(const QPoint&) const { return std::nullopt; }
    // A pickable target other than a sample (a polygon) when no sample was hit.
    virtual bool handle_host_background_press(QMouseEvent*) { return false; }
    // Called before a press starts a possible rubber band.
    virtual void clear_annotation_selection() {}
    virtual bool handle_host_drag(QMouseEvent*) { return false; }
    virtual bool update_host_hover(const QPoint&) { return false; }
    virtual bool handle_host_release(QMouseEvent*) { return false; }
    // Shows an error raised by an event handler or a timer through `error_reporter`;
    // the state stays as it was.
    virtual void report_view_error(const QString& message);

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // True while a show or resize only refits the canvas into the view and the shown
    // picture is up to date: a host whose picture does not follow the view's scale
    // keeps it instead of drawing the same record again.
    bool refit_keeps_picture() const
    {
        return _refitting_canvas && _rendered && !has_deferred_render() && !is_interactive_resize_preview;
    }

    // Seconds of the monotonic clock; tests replace it to drive the preview throttle.
    virtual double monotonic_seconds() const;

    // The host's data side.
    RenderedDiagramPtr _rendered;
    DrawnSamplePoints _rendered_points;
    // Views that draw a sample more than once: sample id to its drawn points.
    std::optional<std::vector<std::pair<QString, std::vector<RenderPoint>>>> _sample_point_index;

    // Grip state.
    Diagram* _resize_diagram = nullptr;
    std::optional<QPoint> _resize_last;
    std::optional<QPoint> _resize_start;
    double _resize_start_width_cm = DEFAULT_FIGURE_WIDTH_CM;
    double _resize_start_height_cm = DEFAULT_FIGURE_HEIGHT_CM;
    double _resize_start_scale = 1.0;
    bool _resize_pending_render = false;
    double _resize_last_rendered_at = 0.0;
    double _resize_drag_started_at = 0.0;
    int _resize_preview_render_count = 0;
    int _resize_mouse_move_count = 0;
    double _resize_preview_requested_at = 0.0;
    QTimer* _resize_preview_timer = nullptr;
    std::function<bool()> _resize_lock_getter;
    std::function<void()> _resize_changed_callback;
    QPointer<QLabel> _resize_size_label;

    // Axis titles of the current scene.
    AxisTitleBounds _axis_title_bounds;
    QPointF _axis_title_drag_grab_offset{0.0, 0.0};

    // Legend drag.
    std::optional<QPointF> _legend_drag_start_left_top;

    // Rubber band.
    std::optional<QPoint> _rubber_band_start_view;
    std::optional<QPointF> _rubber_band_start_scene;
    QGraphicsRectItem* _rubber_band_item = nullptr;
    QRectF _rubber_band_rect;
    std::optional<QString> _rubber_band_clicked_sample_id;

    friend QPair<QCheckBox*, QLabel*> install_diagram_resize_controls(QFormLayout*, ResizableDiagramGraphicsViewMixin*,
                                                                      Diagram&);
    friend class RubberBandItem;

private:
    // Set while a wheel step scales the view: the scene point under the pointer stays put.
    std::optional<QPoint> _wheel_anchor;
    bool _follows_canvas_fit = true;
    bool _fitting = false;
    // Set while showEvent or resizeEvent runs.
    bool _refitting_canvas = false;
    bool _fit_scheduled = false;
    QRectF _last_canvas_rect;
    QRectF _fitted_canvas_rect;
    // The view's transform when the shown picture was drawn.
    std::optional<QTransform> _drawn_transform;

    // Refits on the next turn of the event loop (never inside a host's redraw), and
    // not while a gesture on the canvas runs: its release asks again.
    // A refit once control returns to the event loop; `as_resize` hands it to the
    // view's own resize handling (a resize to the size it has).
    void _schedule_canvas_fit(bool as_resize = false);
    // Fits the scene's canvas into the viewport without rendering.
    void _fit_transform_to_canvas();
    // Before a shown page's first picture: fits the canvas its figure size gives.
    void _fit_figure_canvas_before_first_picture();
    // The fit a show or a resize asks for.
    void _refit_after_geometry_change();
    bool _canvas_gesture_active() const;

    void _ensure_rubber_band_item();
    // Runs an entry point of the event loop; an exception is reported, not propagated.
    template <typename F>
    void _guarded(F&& action);
};

// ---- options-form helpers ------------------------------------------------------------

// Appends "Lock aspect ratio" (bound to diagram.lock_aspect_ratio) and the size readout
// to the form, wires both to the view's grip and returns them.
QPair<QCheckBox*, QLabel*> install_diagram_resize_controls(QFormLayout* form, ResizableDiagramGraphicsViewMixin* view,
                                                           Diagram& diagram);
// "Size: 12.0 x 9.2 cm  Aspect ratio: 1.30".
QString diagram_size_text(const Diagram& diagram);
QPushButton* install_legend_position_controls(QFormLayout* form, ResizableDiagramGraphicsViewMixin* view);
QPushButton* install_axis_title_position_controls(QFormLayout* form, ResizableDiagramGraphicsViewMixin* view);

// ---- zoom bar ------------------------------------------------------------------------

// The row above the diagram tabs that shows and drives the zoom of the active view.
class DiagramZoomControl : public QWidget {
    Q_OBJECT
public:
    explicit DiagramZoomControl(QWidget* parent = nullptr);

    // Binds the bar to a diagram view; anything else (or none) hides it.
    void set_active_view(QObject* view);
    ResizableDiagramGraphicsViewMixin* active_view() const { return _view.data(); }

    QPushButton* zoom_out_button = nullptr;
    QDoubleSpinBox* zoom_percent = nullptr;
    QPushButton* zoom_in_button = nullptr;
    QPushButton* reset_button = nullptr;
    QPushButton* fit_button = nullptr;

    void _sync_from_view();
    void _show_zoom_percent(double percent);
    void _set_zoom_percent(double percent);
    void _zoom_by(double factor);
    void _reset_zoom();
    void _fit_canvas();

private:
    template <typename F>
    void _guarded(F&& action);

    QPointer<ResizableDiagramGraphicsViewMixin> _view;
    QMetaObject::Connection _zoom_connection;
    bool _has_view = false;
    bool _initialized = false;
};

}  // namespace varonite

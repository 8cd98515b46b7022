/*
 * Shows one diagram on a zoomable canvas and turns mouse gestures into figure size, legend and
 * axis title changes or a sample selection. A left press offers itself to the gestures in a fixed
 * order; the one that accepts stores its start state, and later moves and the release go to the
 * gesture whose state is set. After a render, set_rendered_canvas compares the new canvas with the
 * last one and fits the view again where needed, as long as _follows_canvas_fit holds; a zoom by
 * value clears it and a fit sets it again. Handlers and timers run their work through _guarded, so
 * an error becomes a message instead of leaving an event handler. The zoom bar at the end drives
 * one view at a time and follows its zoom_changed signal.
 */
#include "ui/views/resizable_diagram_view.h"
#include "ui/kit/ui_text.h"

#include "core/errors.h"
#include "core/number_text.h"
#include "diagrams/resize_handle.h"
#include "diagrams/xy_rendering.h"
#include "ui/views/empty_canvas_note.h"
#include "ui/kit/decimal_spin_box.h"
#include "ui/kit/kit_dialogs.h"
#include "ui/kit/performance.h"
#include "ui/views/render_when_shown.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGraphicsPolygonItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSizePolicy>
#include <QScopedValueRollback>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <exception>

namespace varonite {

// The band item tells its view when the scene destroys it (a redraw clears the scene
// while a band is shown), so the view never touches a deleted item.
class RubberBandItem : public QGraphicsRectItem {
public:
    // The owner is borrowed. The view must call detach() before it goes away, or the destructor
    // below would read a dead object.
    explicit RubberBandItem(ResizableDiagramGraphicsViewMixin* owner) : _owner(owner) {}
    ~RubberBandItem() override
    {
        // Clears the pointer only when it still names this item: cancel_rubber_band has already
        // set it to null by the time it deletes the item.
        if (_owner && _owner->_rubber_band_item == this) _owner->_rubber_band_item = nullptr;
    }
    void detach() { _owner = nullptr; }

private:
    ResizableDiagramGraphicsViewMixin* _owner;
};

namespace {

QPointF to_qpoint(const Point& point) { return QPointF(point.x, point.y); }

// Rect holds its right and bottom edges, so the rectangle is built from two corners; left 2 and
// right 5 give a width of 3.
QRectF to_qrect(const Rect& rect) { return QRectF(QPointF(rect.left, rect.top), QPointF(rect.right, rect.bottom)); }

double rounded(double value, int decimals) { return round_to_decimals(value, decimals); }

// Turns a caught exception into text for the user. The pointer must not be null, so callers take
// it with std::current_exception() inside a catch block.
QString exception_text(const std::exception_ptr& error)
{
    try {
        // Throwing it again is the way to get the type back from an exception_ptr; the catch order
        // then prefers the program's own message over the plain what() text.
        std::rethrow_exception(error);
    } catch (const VaroniteError& failure) {
        return failure.message();
    } catch (const std::exception& failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
        return QStringLiteral("Unexpected error");
    }
}

}  // namespace

// ---------------------------------------------------------------- free helpers

QRectF clipped_rubber_band_scene_rect(const QPointF& start, const QPointF& current, const QRectF& canvas_bounds)
{
    // A drag may run in any direction, so the corners are put in order first: from (50, 40) to
    // (10, 20) gives left 10, top 20, width 40, height 20. A band wholly outside the canvas comes
    // out as an empty rectangle.
    const QRectF band = QRectF(start, current).normalized();
    return band.intersected(canvas_bounds.normalized());
}

// With {A, B} selected and {B, C} in the band, Ctrl toggles and gives {A, C}, Shift adds and gives
// {A, B, C}, and no modifier replaces and gives {B, C}. Ctrl is tested first, so it wins when both
// are held.
QSet<QString> combine_rubber_band_selection(const QSet<QString>& previous, const QSet<QString>& rectangle_samples,
                                            int modifiers)
{
    if (modifiers & Qt::ControlModifier) {
        QSet<QString> result = previous;
        for (const QString& id : rectangle_samples) {
            if (previous.contains(id)) {
                result.remove(id);
            } else {
                result.insert(id);
            }
        }
        return result;
    }
    if (modifiers & Qt::ShiftModifier) return QSet<QString>(previous).unite(rectangle_samples);
    return rectangle_samples;
}

// Counts for the performance log. A null picture gives zeros under the same keys, so the record
// keeps its shape.
std::vector<std::pair<QString, long long>> _resize_render_details(const RenderedDiagram* rendered)
{
    long long points = 0, lines = 0, polylines = 0, polygons = 0, texts = 0, legend_entries = 0, series = 0;
    if (rendered) {
        points = static_cast<long long>(rendered->points.size());
        lines = static_cast<long long>(rendered->lines.size());
        polylines = static_cast<long long>(rendered->polylines.size());
        polygons = static_cast<long long>(rendered->polygons.size());
        texts = static_cast<long long>(rendered->texts.size());
        legend_entries = static_cast<long long>(rendered->legend_entries.size());
        for (const RenderPolyline& line : rendered->polylines) {
            if (line.kind == QLatin1String("sample_line")) ++series;
        }
    }
    // Panels belong to the matrix family's own record; the common record has none.
    const long long panels = 0;
    // Series are a subset of the polylines and legend entries are not drawn shapes here, so
    // neither goes into the primitives sum: 3 polylines of which 2 are sample lines give polylines
    // 3, series 2 and add 3 to the sum.
    return {{QStringLiteral("points"), points},
            {QStringLiteral("lines"), lines},
            {QStringLiteral("polylines"), polylines},
            {QStringLiteral("polygons"), polygons},
            {QStringLiteral("texts"), texts},
            {QStringLiteral("legend_entries"), legend_entries},
            {QStringLiteral("panels"), panels},
            {QStringLiteral("series"), series},
            {QStringLiteral("primitives"), points + lines + polylines + polygons + texts}};
}

// ---------------------------------------------------------------- set-up

ResizableDiagramGraphicsViewMixin::ResizableDiagramGraphicsViewMixin(QWidget* parent) : QGraphicsView(parent)
{
    // This callback serves recorded renders only; an eager redraw does not pass through it. The
    // gate may run it while handling an event, where an exception must not escape into Qt, hence
    // the guard. The fit goes first because the picture depends on the scale.
    RenderWhenShown::attach(this, [this] {
        _guarded([this] {
            _fit_figure_canvas_before_first_picture();
            redraw();
        });
    });
}

// True means the caller must skip its drawing. Asking has an effect: may_render_now records a
// render when it refuses, so call this only when a render is really wanted. A view without a gate
// draws at once.
bool ResizableDiagramGraphicsViewMixin::defer_render_while_hidden()
{
    RenderWhenShown* gate = RenderWhenShown::of(this);
    return gate && !gate->may_render_now();
}

// Only looks, unlike defer_render_while_hidden, which may record a render.
bool ResizableDiagramGraphicsViewMixin::has_deferred_render() const
{
    const RenderWhenShown* gate = RenderWhenShown::of(this);
    return gate && gate->pending();
}

// For a caller that needs the picture of a hidden view now.
void ResizableDiagramGraphicsViewMixin::render_deferred_now()
{
    if (RenderWhenShown* gate = RenderWhenShown::of(this)) gate->flush();
}

void ResizableDiagramGraphicsViewMixin::after_deferred_render(std::function<void()> callback)
{
    if (RenderWhenShown* gate = RenderWhenShown::of(this)) gate->after_recorded_render(std::move(callback));
}

ResizableDiagramGraphicsViewMixin::~ResizableDiagramGraphicsViewMixin()
{
    // The scene may outlive this part of the object (it is a child of the view).
    if (_rubber_band_item) static_cast<RubberBandItem*>(_rubber_band_item)->detach();
    // The item is not deleted here, since its scene still owns it; the detach above has cut its
    // link to this view, so its destructor can run later without reaching back.
    _rubber_band_item = nullptr;
}

// Runs the action and reports whatever it throws. Nothing is rolled back: state the action changed
// before it threw stays changed, so the gestures clear their own flags.
template <typename F>
void ResizableDiagramGraphicsViewMixin::_guarded(F&& action)
{
    try {
        action();
    } catch (...) {
        report_view_error(exception_text(std::current_exception()));
    }
}

// A reporter set on the view replaces the dialog, so a message goes to one of the two and not to
// both.
void ResizableDiagramGraphicsViewMixin::report_view_error(const QString& message)
{
    if (error_reporter) error_reporter(message);
    else show_kit_warning(this, message);
}

void ResizableDiagramGraphicsViewMixin::install_diagram_scene(const Diagram& diagram)
{
    // setScene does not take ownership, so the scene is made a child of the view and dies with it.
    auto* own_scene = new QGraphicsScene(this);
    setScene(own_scene);
    setRenderHint(QPainter::Antialiasing, true);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setBackgroundBrush(QBrush(QColor(diagram.diagram_style().background_color)));
    // Qt's own band selection and hand scrolling stay off, because the handlers below decide what
    // a drag means.
    setDragMode(QGraphicsView::NoDrag);
    setFocusPolicy(Qt::StrongFocus);
    // Repaints the whole viewport on a change, which costs more than partial updates but leaves no
    // remains of items that moved or changed their outline.
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    setMouseTracking(true);
    // Mouse events reach a scroll area through its viewport, so tracking is needed there for moves
    // without a button, on which the hover cursors depend.
    viewport()->setMouseTracking(true);
}

// The order counts: the state and the diagram pointer must be in place before the first picture,
// and reset_view comes last so that it acts on a drawn canvas.
void ResizableDiagramGraphicsViewMixin::start_diagram_view(Diagram& diagram)
{
    initialize_diagram_resize(diagram);
    redraw();
    reset_view();
}

// Binds the view to a diagram and clears the gesture state. It may be called again for another
// diagram: the timer is made once and the rest is reset. The diagram is borrowed and must live as
// long as the view uses it.
void ResizableDiagramGraphicsViewMixin::initialize_diagram_resize(Diagram& diagram)
{
    setMinimumSize(0, 0);
    setMaximumSize(16777215, 16777215);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    _resize_diagram = &diagram;
    _resize_last.reset();
    _resize_start.reset();
    _resize_start_width_cm = diagram.figure_width;
    _resize_start_height_cm = diagram.figure_height;
    _resize_start_scale = 1.0;
    _resize_corner.reset();
    _resize_pending_render = false;
    _resize_last_rendered_at = 0.0;
    _resize_drag_started_at = 0.0;
    _resize_preview_render_count = 0;
    _resize_mouse_move_count = 0;
    _resize_preview_requested_at = 0.0;
    is_interactive_resize_preview = false;

    // The timer delivers the last preview of a burst of moves. It is single shot and started again
    // when needed, and its work is guarded because a slot must not throw.
    if (!_resize_preview_timer) {
        _resize_preview_timer = new QTimer(this);
        _resize_preview_timer->setSingleShot(true);
        connect(_resize_preview_timer, &QTimer::timeout, this,
                [this] { _guarded([this] { _flush_interactive_resize_preview(); }); });
    }
    // Do-nothing callbacks let the drag code call both without a test. They also replace callbacks
    // set earlier, so configure_diagram_resize takes effect only when it is called after this.
    _resize_lock_getter = [] { return false; };
    _resize_changed_callback = [] {};

    _axis_title_bounds = AxisTitleBounds();
    _axis_title_drag_key.reset();
    _axis_title_drag_grab_offset = QPointF(0.0, 0.0);

    _legend_drag_start_scene.reset();
    _legend_drag_start_left_top.reset();

    cancel_rubber_band();

    setMouseTracking(true);
    viewport()->setMouseTracking(true);
}

// To be called after each render with the new picture: it sets the scene's extent and decides
// whether the view must be fitted again.
void ResizableDiagramGraphicsViewMixin::set_rendered_canvas(const RenderedDiagram& rendered)
{
    const Rect& canvas = rendered.canvas_bounds();
    // The scene always starts at the origin, and the right and bottom edges of the canvas serve as
    // width and height.
    const QRectF rect(0.0, 0.0, canvas.right, canvas.bottom);
    if (scene()) scene()->setSceneRect(rect);
    // A first canvas does not count as changed, since there is no earlier one to differ from; the
    // second branch below deals with it.
    const bool changed = !_last_canvas_rect.isNull() && rect != _last_canvas_rect;
    _last_canvas_rect = rect;
    // Remembers the transform this picture was drawn under, so that _refit_after_geometry_change
    // can tell whether a new fit would draw the same picture.
    _drawn_transform = transform();
    if (changed && _follows_canvas_fit && !_fitting) {
        // Queued instead of done here, because this runs inside a render and a fit would start
        // another one. While _fitting is set, fit_canvas_in_view makes its own second fit, so
        // nothing is queued.
        _schedule_canvas_fit();
    } else if (_follows_canvas_fit && !_fitting && scene() && isVisible() && rect != _fitted_canvas_rect) {
        // A first picture, drawn before its canvas was known (a page just shown): fit
        // that canvas at once. Left unfitted, the scroll bars would show and hide again,
        // and each would resize the viewport and draw the page once more. The page is
        // drawn again at the fitted scale only when that scale differs.
        const double drawn_scale = current_view_scale();
        _fit_transform_to_canvas();
        if (current_view_scale() != drawn_scale) _schedule_canvas_fit(/*as_resize=*/true);
    }
    EmptyCanvasNote::update_after_render(this, rendered);
}

// The first redraw gives the scene its new canvas, and the fit then scales to that canvas and
// draws again. A zoom chosen by the user is given up, as the fit turns following on.
void ResizableDiagramGraphicsViewMixin::set_diagram_size()
{
    redraw();
    fit_canvas_in_view();
}

// Scene area now visible in the viewport; mapToScene returns a polygon, of which this is the
// enclosing rectangle.
QRectF ResizableDiagramGraphicsViewMixin::current_scene_view_box() const
{
    return mapToScene(viewport()->rect()).boundingRect();
}

// An automatic fit during one of these gestures would shift the scene under the pointer, so
// resizeEvent and the queued fit both ask here first. A band counts from the press on, before it
// is drawn.
bool ResizableDiagramGraphicsViewMixin::_canvas_gesture_active() const
{
    return _resize_corner.has_value() || _legend_drag_start_scene.has_value() || _axis_title_drag_key.has_value() ||
           _rubber_band_pressed;
}

// Joins requests made before the event loop runs again into one fit. While one is queued, later
// calls are dropped together with their as_resize, so the first request decides how the fit is
// made.
void ResizableDiagramGraphicsViewMixin::_schedule_canvas_fit(bool as_resize)
{
    if (_fit_scheduled) return;
    _fit_scheduled = true;
    QTimer::singleShot(0, this, [this, as_resize] {
        // Cleared before the work, so that a canvas change found while fitting can queue a new
        // fit.
        _fit_scheduled = false;
        // Layouts still pending (a page just shown fills its panels after its first
        // render) resize the view first, and that resize fits and draws; the fit below
        // then finds nothing changed instead of drawing at a size about to go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // The state may have changed since the request. A fit dropped here because of a gesture is
        // asked for again by mouseReleaseEvent, and one dropped on a hidden view is made by
        // showEvent.
        if (!_follows_canvas_fit || _canvas_gesture_active() || !isVisible()) return;
        if (!as_resize) {
            _guarded([this] { _refit_after_geometry_change(); });
            return;
        }
        // Through the view's own resize handling, so a view whose picture does not
        // follow the scale keeps it, as it does on any resize. A scroll area hears of
        // its resizes from its viewport: a resize event sent to the view itself only
        // lays out its scroll bars and never reaches that handling.
        QResizeEvent event(size(), size());
        resizeEvent(&event);
    });
}

void ResizableDiagramGraphicsViewMixin::set_top_note_margin(int pixels)
{
    // Setting margins lays out the viewport and may resize it, which would fit and draw again, so
    // an unchanged top margin is left alone. The other three margins are set to zero.
    if (viewportMargins().top() != pixels) setViewportMargins(0, pixels, 0, 0);
}

void ResizableDiagramGraphicsViewMixin::showEvent(QShowEvent* event)
{
    // The flag covers the base handling as well as the fit, and the earlier value returns when the
    // scope ends, so a resize handled inside a show does not clear it too soon.
    const QScopedValueRollback<bool> refitting(_refitting_canvas, true);
    QGraphicsView::showEvent(event);
    // resizeEvent skips the fit while the view is hidden, so a size change from that time is
    // caught up here.
    if (_follows_canvas_fit && scene()) _guarded([this] { _refit_after_geometry_change(); });
}

void ResizableDiagramGraphicsViewMixin::resizeEvent(QResizeEvent* event)
{
    const QScopedValueRollback<bool> refitting(_refitting_canvas, true);
    QGraphicsView::resizeEvent(event);
    // During a gesture the canvas keeps its scale; the release then queues the fit that was
    // skipped.
    if (_follows_canvas_fit && scene() && isVisible() && !_canvas_gesture_active())
        _guarded([this] { _refit_after_geometry_change(); });
}

// The larger of the two axis scales, with a floor of 1e-06 so that it can be a divisor, as in
// _apply_resize_position. It does not throw on unequal axes, unlike current_zoom_factor.
double ResizableDiagramGraphicsViewMixin::current_view_scale() const
{
    const QTransform t = transform();
    return std::max({std::abs(t.m11()), std::abs(t.m22()), 1e-06});
}

// ---------------------------------------------------------------- zoom and camera

double ResizableDiagramGraphicsViewMixin::current_zoom_factor() const
{
    const QTransform t = transform();
    const double scale_x = std::abs(t.m11());
    const double scale_y = std::abs(t.m22());
    // The tolerance grows with the scale and has a floor: at a scale of 2.0 the axes may differ by
    // 2e-9, and near zero by 1e-12. Anything more is an error, as one percentage could not
    // describe the view.
    if (std::abs(scale_x - scale_y) > std::max(1e-9 * std::max(scale_x, scale_y), 1e-12)) {
        throw InvalidValueError(QStringLiteral("Diagram view zoom must remain uniform on X and Y"));
    }
    // The floor keeps the division in set_zoom_percent away from zero.
    return std::max(scale_x, 1e-12);
}

double ResizableDiagramGraphicsViewMixin::current_zoom_percent() const { return current_zoom_factor() * 100.0; }

// Zoom and scroll positions together describe the camera; restore_camera_state takes them back in
// the order it needs.
DiagramViewCameraState ResizableDiagramGraphicsViewMixin::capture_camera_state() const
{
    const double zoom = current_zoom_percent();
    const int horizontal = horizontalScrollBar()->value();
    const int vertical = verticalScrollBar()->value();
    return DiagramViewCameraState{zoom, horizontal, vertical};
}

void ResizableDiagramGraphicsViewMixin::restore_camera_state(const DiagramViewCameraState& state)
{
    // Zoom comes first: it changes the scroll bar ranges and moves the view about its centre, so
    // scroll values set before it would be clamped to the old range or overwritten.
    set_zoom_percent(state.zoom_percent);
    horizontalScrollBar()->setValue(state.horizontal_scroll);
    verticalScrollBar()->setValue(state.vertical_scroll);
}

// Sets an absolute zoom, clamped to the limits, and ends the automatic fit. Throws on a value that
// is not a number.
void ResizableDiagramGraphicsViewMixin::set_zoom_percent(double percent)
{
    // Without this test a NaN would pass through the min and max below and come out as the largest
    // zoom, because comparisons with it are false.
    if (std::isnan(percent)) throw InvalidValueError(QStringLiteral("Zoom percent must be a number"));
    const double target = std::max(MIN_ZOOM_PERCENT, std::min(MAX_ZOOM_PERCENT, percent)) / 100.0;
    const double current = current_zoom_factor();
    const ViewportAnchor previous_anchor = transformationAnchor();
    if (_wheel_anchor) {
        // Zooms about the pointer. The scene point under it is read before scaling, and the view
        // is then scrolled by the distance that point drifted: pointer at x 100 and point now at x
        // 150 means scrolling by 50, which brings it back to 100.
        const QPoint pointer = *_wheel_anchor;
        const QPointF scene_point = mapToScene(pointer);
        setTransformationAnchor(QGraphicsView::NoAnchor);
        scale(target / current, target / current);
        const QPoint moved = mapFromScene(scene_point);
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + (moved.x() - pointer.x()));
        verticalScrollBar()->setValue(verticalScrollBar()->value() + (moved.y() - pointer.y()));
    } else {
        // Without a wheel position, as from the zoom bar, the middle of the view stays in place.
        // scale() multiplies the present transform, so going from 50 % to 200 % means a factor of
        // 2.0 / 0.5 = 4.
        setTransformationAnchor(QGraphicsView::AnchorViewCenter);
        scale(target / current, target / current);
    }
    setTransformationAnchor(previous_anchor);
    // Must be cleared before the redraw below, or set_rendered_canvas could answer a changed
    // canvas with a fit that undoes the chosen zoom.
    _follows_canvas_fit = false;
    Q_EMIT zoom_changed(current_zoom_percent());
    redraw();
}

void ResizableDiagramGraphicsViewMixin::zoom_by_factor(double factor)
{
    // Tested here as well as in set_zoom_percent, so the message names the factor. The product is
    // clamped there, so a step beyond a limit stops at the limit.
    if (std::isnan(factor)) throw InvalidValueError(QStringLiteral("Zoom factor must be a number"));
    set_zoom_percent(current_zoom_percent() * factor);
}

void ResizableDiagramGraphicsViewMixin::reset_zoom_100() { set_zoom_percent(100.0); }

void ResizableDiagramGraphicsViewMixin::fit_canvas_in_view()
{
    // Puts the flag back when the function ends, also when redraw throws, and keeps it set if this
    // fit runs inside another.
    struct Fitting {
        bool& flag;
        bool previous;
        ~Fitting() { flag = previous; }
    } fitting{_fitting, _fitting};
    _fitting = true;
    _follows_canvas_fit = true;
    // Fits before drawing, so the picture is made at the scale it will be shown in.
    _fit_transform_to_canvas();
    redraw();
    // The render may have changed the canvas (its layout depends on the scale): fit
    // that canvas once more without another render.
    if (scene() && scene()->sceneRect() != _fitted_canvas_rect) _fit_transform_to_canvas();
}

void ResizableDiagramGraphicsViewMixin::_refit_after_geometry_change()
{
    // A picture depends on the view only through its scale. When the shown picture's
    // canvas, fitted into the view's new size, comes out at the scale it was drawn at
    // (a page placed twice at one size, a strip above a canvas that fits by its width),
    // the fit keeps that picture instead of drawing the same one again.
    if (_drawn_transform && scene() && scene()->sceneRect() == _last_canvas_rect && !has_deferred_render()) {
        _follows_canvas_fit = true;
        _fit_transform_to_canvas();
        // The comparison is exact. If the new fit differs at all, the full path below fits and
        // draws.
        if (transform() == *_drawn_transform) return;
    }
    fit_canvas_in_view();
}

void ResizableDiagramGraphicsViewMixin::_fit_figure_canvas_before_first_picture()
{
    // A page never drawn has no canvas to fit: drawn at the scale of no fit, it would
    // be fitted after and drawn again at the scale it keeps (a picture depends on the
    // view through its scale). Its canvas is the figure's size unless a legend beside
    // the plot widens it, so the page is fitted to that first and drawn once; a wider
    // canvas is fitted and drawn again after the render, as before.
    if (!_last_canvas_rect.isNull() || !_resize_diagram || !scene() || !_follows_canvas_fit || !isVisible()) return;
    // The figure's size is in centimetres and the scene works in display units, hence the factor.
    // set_rendered_canvas later replaces this provisional extent with the real canvas.
    const QRectF figure(0.0, 0.0, _resize_diagram->figure_width * DISPLAY_UNITS_PER_CM,
                        _resize_diagram->figure_height * DISPLAY_UNITS_PER_CM);
    // Written as a negated test so that a size that is not a number is turned away too, along with
    // zero and negative ones.
    if (!(figure.width() > 0.0 && figure.height() > 0.0)) return;
    scene()->setSceneRect(figure);
    // This notes the provisional extent as the fitted one. If the render reports the same canvas,
    // set_rendered_canvas finds nothing to fit and the page is drawn once.
    _fit_transform_to_canvas();
}

void ResizableDiagramGraphicsViewMixin::_fit_transform_to_canvas()
{
    // Starts from a scale of 1, which is also what stays when there is no scene or its rectangle
    // is null, since fitInView then does nothing.
    resetTransform();
    if (scene()) fitInView(scene()->sceneRect(), Qt::KeepAspectRatio);
    // Records which canvas the transform belongs to, so callers can see when a render has left a
    // different one. Nothing is drawn here; that is up to the caller.
    _fitted_canvas_rect = scene() ? scene()->sceneRect() : QRectF();
    Q_EMIT zoom_changed(current_zoom_percent());
}

void ResizableDiagramGraphicsViewMixin::zoom_from_wheel_event(QWheelEvent* event)
{
    const int vertical = event->angleDelta().y();
    // A purely sideways wheel movement is not a zoom; ignoring it lets a parent widget use it.
    if (vertical == 0) {
        event->ignore();
        return;
    }
    const std::optional<QPoint> previous = _wheel_anchor;
    // The anchor is set only for this one zoom and put back on both ways out. If it stayed, a
    // later zoom from the bar would centre on an old pointer position.
    _wheel_anchor = event->position().toPoint();
    try {
        // One event is one step, whatever its size: deltas of 15 and 120 zoom alike. Zooming out
        // uses the inverse factor, so a step in and a step out cancel unless a limit cut one of
        // them.
        zoom_by_factor(vertical > 0 ? ZOOM_STEP_FACTOR : 1.0 / ZOOM_STEP_FACTOR);
    } catch (...) {
        _wheel_anchor = previous;
        throw;
    }
    _wheel_anchor = previous;
    event->accept();
}

// ---------------------------------------------------------------- rubber band

bool ResizableDiagramGraphicsViewMixin::_begin_possible_rubber_band(QMouseEvent* event,
                                                                    const std::optional<QString>& clicked_sample_id)
{
    // A press is only a candidate for a band: whether it becomes a band or stays a click is
    // settled by how far the pointer moves. The sample under it is kept until the release for the
    // click.
    if (event->button() != Qt::LeftButton) return false;
    cancel_rubber_band();
    _rubber_band_pressed = true;
    _rubber_band_start_view = event->position().toPoint();
    // The start is kept in scene coordinates for drawing and in view pixels for the drag distance,
    // so the band's corner stays on its scene point if the view scrolls.
    _rubber_band_start_scene = mapToScene(*_rubber_band_start_view);
    _rubber_band_clicked_sample_id = clicked_sample_id;
    _rubber_band_rect = QRectF();
    return true;
}

void ResizableDiagramGraphicsViewMixin::_ensure_rubber_band_item()
{
    // Makes at most one item; later moves only change its rectangle.
    if (_rubber_band_item || !scene()) return;
    auto* item = new RubberBandItem(this);
    QPen pen{QColor(RUBBER_BAND_COLOR)};
    pen.setWidthF(1.0);
    pen.setStyle(Qt::DashLine);
    // A cosmetic pen keeps its width of one pixel at any zoom.
    pen.setCosmetic(true);
    item->setPen(pen);
    item->setBrush(QColor(37, 99, 235, 40));
    item->setAcceptedMouseButtons(Qt::NoButton);
    item->setZValue(RUBBER_BAND_Z_VALUE);
    item->setRect(_rubber_band_rect);
    // From here on the scene owns the item and may delete it when cleared; the item then clears
    // _rubber_band_item itself.
    scene()->addItem(item);
    _rubber_band_item = item;
}

// Returns true when the move belongs to the band, including moves too short to show one, so that
// mouseMoveEvent skips the other gestures and the hover cursors.
bool ResizableDiagramGraphicsViewMixin::_update_rubber_band(QMouseEvent* event)
{
    if (!_rubber_band_pressed || !_rubber_band_start_view) return false;
    // The button is no longer down, so the release went elsewhere; the band is dropped instead of
    // following a free pointer.
    if (!(event->buttons() & Qt::LeftButton)) {
        cancel_rubber_band();
        return false;
    }
    const QPoint position = event->position().toPoint();
    if (!_rubber_band_active) {
        const QPoint delta = position - *_rubber_band_start_view;
        // Below Qt's drag distance the press still counts as a click. A move of (3, 4) has length
        // 7, so with a distance of 10 no band appears yet.
        if (delta.manhattanLength() < QApplication::startDragDistance()) return true;
        _rubber_band_active = true;
        _rubber_band_rect = QRectF();
    }
    // A redraw since the last move took the band item with the old scene: draw anew.
    _ensure_rubber_band_item();
    const QPointF current = mapToScene(position);
    const QRectF scene_rect = scene() ? scene()->sceneRect() : QRectF();
    // The band stays inside both the picture's own canvas and the scene; without a picture the
    // scene's rectangle alone limits it.
    const QRectF clip =
        (_rendered ? to_qrect(_rendered->original_diagram_canvas_bounds) : scene_rect).intersected(scene_rect);
    _rubber_band_rect = clipped_rubber_band_scene_rect(*_rubber_band_start_scene, current, clip);
    if (_rubber_band_item) _rubber_band_item->setRect(_rubber_band_rect);
    event->accept();
    return true;
}

bool ResizableDiagramGraphicsViewMixin::_finish_rubber_band(QMouseEvent* event)
{
    // Ends the press as one of three things: a band selection, a click on a sample or a click on
    // empty canvas. Just one signal goes out.
    if (event->button() != Qt::LeftButton || !_rubber_band_pressed) return false;
    const bool was_active = _rubber_band_active;
    const std::optional<QString> clicked = _rubber_band_clicked_sample_id;
    QSet<QString> selected;
    if (was_active) {
        const QRectF band = _rubber_band_rect;
        iter_visible_sample_scene_points([&](const QString& sample_id, const QPointF& point) {
            // Tests the centre of a point, not its drawn size. A band without width or height
            // contains nothing, so a perfectly straight drag selects no sample; one with several
            // points is entered once.
            if (band.contains(point)) selected.insert(sample_id);
        });
    }
    // The band's state was copied above because this clears it. It must be gone before the
    // signals, as a receiver may redraw or change the selection. An empty selection is sent too.
    cancel_rubber_band();
    if (was_active) {
        Q_EMIT rubber_band_selected(selected, static_cast<int>(event->modifiers()));
    } else if (clicked) {
        _emit_deferred_sample_click(*clicked, event->modifiers().testFlag(Qt::ControlModifier));
    } else {
        Q_EMIT empty_left_clicked();
    }
    event->accept();
    return true;
}

void ResizableDiagramGraphicsViewMixin::_emit_deferred_sample_click(const QString& sample_id, bool toggle)
{
    // Sent on release and not on press, because until then the press could still have become a
    // band.
    Q_EMIT sample_clicked(sample_id, toggle);
}

// Visits points by their rendered position. Once the index exists it is the only source; the flat
// list serves until then. A sample drawn at several places is visited once for each.
void ResizableDiagramGraphicsViewMixin::iter_visible_sample_scene_points(
    const std::function<void(const QString&, const QPointF&)>& visit) const
{
    auto visit_point = [&](const RenderPoint& point) {
        // Points that belong to no sample cannot be selected.
        if (point.sample_id.isEmpty()) return;
        visit(point.sample_id, QPointF(point.position.x, point.position.y));
    };
    if (_sample_point_index) {
        for (const auto& [sample_id, points] : *_sample_point_index) {
            for (const RenderPoint& point : points) visit_point(point);
        }
        return;
    }
    for (const RenderPoint& point : _rendered_points) visit_point(point);
}

// Returns to the state before a press and sends no signal. It does no harm when no band is active,
// so it also serves as the reset before a new press.
void ResizableDiagramGraphicsViewMixin::cancel_rubber_band()
{
    QGraphicsRectItem* item = _rubber_band_item;
    // Cleared before the item is deleted, so nothing reached from here can find a pointer to a
    // dying item.
    _rubber_band_item = nullptr;
    if (item) {
        // The item is ours again once it leaves the scene.
        if (item->scene()) item->scene()->removeItem(item);
        static_cast<RubberBandItem*>(item)->detach();
        delete item;
    }
    _rubber_band_pressed = false;
    _rubber_band_active = false;
    _rubber_band_start_view.reset();
    _rubber_band_start_scene.reset();
    _rubber_band_clicked_sample_id.reset();
    _rubber_band_rect = QRectF();
}

void ResizableDiagramGraphicsViewMixin::focusOutEvent(QFocusEvent* event)
{
    // Once focus is gone the release may not arrive here, which would leave the band hanging.
    cancel_rubber_band();
    QGraphicsView::focusOutEvent(event);
}

void ResizableDiagramGraphicsViewMixin::hideEvent(QHideEvent* event)
{
    // Same reason as on loss of focus: a hidden view may not get the release.
    cancel_rubber_band();
    QGraphicsView::hideEvent(event);
}

// ---------------------------------------------------------------- resize grip

void ResizableDiagramGraphicsViewMixin::configure_diagram_resize(std::function<bool()> lock_aspect_ratio,
                                                                 std::function<void()> changed)
{
    // Both are called during a drag without a test, so an empty one is refused here instead of
    // failing in the middle of a drag.
    if (!lock_aspect_ratio || !changed) {
        throw InvalidValueError(QStringLiteral("configure_diagram_resize needs both lock_aspect_ratio and changed"));
    }
    _resize_lock_getter = std::move(lock_aspect_ratio);
    _resize_changed_callback = std::move(changed);
}

// A width of 12 and a height of 8 read as "Size: 12.0 x 8.0 cm", followed by the ratio with two
// decimals.
QString diagram_size_text(const Diagram& diagram)
{
    return QStringLiteral("Size: ") + format_fixed(diagram.figure_width, 1) + QStringLiteral(" x ") +
           format_fixed(diagram.figure_height, 1) + QStringLiteral(" cm  Aspect ratio: ") +
           format_fixed(diagram.aspect_ratio(), 2);
}

void ResizableDiagramGraphicsViewMixin::refresh_diagram_size_controls()
{
    // The label and the diagram may arrive in either order; until both exist there is nothing to
    // show.
    if (!_resize_size_label || !_resize_diagram) return;
    _resize_size_label->setText(ui_text(diagram_size_text(*_resize_diagram)));
}

// Adds the grip to the current scene, which must exist and which owns the item, so the returned
// pointer ends with the next clearing of the scene.
QGraphicsPolygonItem* ResizableDiagramGraphicsViewMixin::_add_diagram_resize_handle(const RenderedDiagram& rendered)
{
    const QColor color(RESIZE_HANDLE_COLOR);
    // The right angle lies at the item's origin with its sides running left and up, so the grip
    // lies inwards from the handle position.
    const QPolygonF triangle({QPointF(0.0, 0.0), QPointF(-RESIZE_HANDLE_SIZE_PX, 0.0),
                              QPointF(0.0, -RESIZE_HANDLE_SIZE_PX), QPointF(0.0, 0.0)});
    QGraphicsPolygonItem* item = scene()->addPolygon(triangle, QPen(color), QBrush(color));
    item->setPos(to_qpoint(rendered.resize_handle_position));
    // Keeps the grip at a fixed size in pixels at any zoom, in line with the hit test in
    // _resize_corner_at, which also measures in pixels.
    item->setFlag(QGraphicsItem::ItemIgnoresTransformations, true);
    item->setZValue(RESIZE_HANDLE_Z_VALUE);
    item->setToolTip(RESIZE_HANDLE_TOOLTIP);
    return item;
}

std::optional<ResizeCorner> ResizableDiagramGraphicsViewMixin::_resize_corner_at(const QPoint& position) const
{
    if (!_rendered) return std::nullopt;
    // The handle is mapped to view pixels and hit within a circle, so it is as easy to catch at a
    // small zoom as at a large one: 3 across and 4 down is a distance of 5.
    const QPoint anchor = mapFromScene(to_qpoint(_rendered->resize_handle_position));
    const double dx = position.x() - anchor.x();
    const double dy = position.y() - anchor.y();
    if (std::hypot(dx, dy) <= RESIZE_HIT_SIZE_PX) return ResizeCorner::BOTTOM_RIGHT;
    return std::nullopt;
}

double ResizableDiagramGraphicsViewMixin::monotonic_seconds() const { return performance_clock_seconds(); }

bool ResizableDiagramGraphicsViewMixin::_begin_diagram_resize(const QPoint& position)
{
    const std::optional<ResizeCorner> corner = _resize_corner_at(position);
    // Nothing is changed when the press misses the grip, so mousePressEvent can go on to the next
    // gesture.
    if (!corner || !_resize_diagram) return false;
    _resize_corner = corner;
    _resize_last = position;
    _resize_start = position;
    // Size, pointer and scale at the press are the fixed basis of the drag. The scale is frozen
    // because a centimetre must go on meaning the same number of pixels while renders change the
    // picture.
    _resize_start_width_cm = _resize_diagram->figure_width;
    _resize_start_height_cm = _resize_diagram->figure_height;
    _resize_start_scale = current_view_scale();
    _resize_pending_render = false;
    // Zero makes the first move measure its wait from the clock's origin, so normally the first
    // preview is drawn without delay.
    _resize_last_rendered_at = 0.0;
    _resize_drag_started_at = monotonic_seconds();
    _resize_preview_render_count = 0;
    _resize_mouse_move_count = 0;
    _resize_preview_requested_at = 0.0;
    setCursor(Qt::SizeFDiagCursor);
    if (performance_debug()) {
        log_performance(QStringLiteral("resize.mouse_press"), 0.0,
                        {{"width", rounded(_resize_diagram->figure_width, 3)},
                         {"height", rounded(_resize_diagram->figure_height, 3)},
                         {"view_scale", rounded(_resize_start_scale, 4)},
                         {"fit_in_view_during_drag", false}});
    }
    return true;
}

// Each move changes the diagram's size at once, but drawing is limited to one preview per
// interval. With an interval of 50 ms, a move 20 ms after the last preview starts the timer for 30
// ms; moves until then only update the size, and the timer draws the latest one.
bool ResizableDiagramGraphicsViewMixin::_continue_diagram_resize(const QPoint& position)
{
    if (!_resize_last || !_resize_start || !_resize_corner) return false;
    const double started = monotonic_seconds();
    ++_resize_mouse_move_count;
    _apply_resize_position(position);
    // Must be set before the flush below, which does nothing without it.
    _resize_pending_render = true;
    _resize_preview_requested_at = monotonic_seconds();
    const double elapsed_ms = (monotonic_seconds() - _resize_last_rendered_at) * 1000.0;
    const int interval = resize_preview_interval_ms;
    if (elapsed_ms >= interval) {
        _flush_interactive_resize_preview();
    } else if (!_resize_preview_timer->isActive()) {
        _resize_preview_timer->start(std::max(1, static_cast<int>(interval - elapsed_ms)));
    }
    if (performance_debug()) {
        log_performance(QStringLiteral("resize.mouse_move_handler"), monotonic_seconds() - started,
                        {{"pending", _resize_pending_render},
                         {"width", rounded(_resize_diagram->figure_width, 3)},
                         {"height", rounded(_resize_diagram->figure_height, 3)},
                         {"mouse_moves", _resize_mouse_move_count},
                         {"preview_interval_ms", interval}});
    }
    return true;
}

void ResizableDiagramGraphicsViewMixin::_apply_resize_position(const QPoint& position)
{
    const double started = monotonic_seconds();
    // The distance counts from the press and not from the last move, so rounding does not add up
    // and moving back to the start gives the start size.
    const QPoint delta = position - *_resize_start;
    _resize_last = position;
    // Pixels become scene units through the frozen scale and then centimetres: 80 pixels at a
    // scale of 2 are 40 units, divided by the units per centimetre.
    const double delta_width_cm = delta.x() / _resize_start_scale / DISPLAY_UNITS_PER_CM;
    const double delta_height_cm = delta.y() / _resize_start_scale / DISPLAY_UNITS_PER_CM;
    resize_diagram_from_handle(*_resize_diagram, _resize_start_width_cm, _resize_start_height_cm, delta_width_cm,
                               delta_height_cm, {.lock_aspect_ratio = _resize_lock_getter()});
    if (performance_debug()) {
        log_performance(QStringLiteral("resize.dimension_update"), monotonic_seconds() - started,
                        {{"width", rounded(_resize_diagram->figure_width, 3)},
                         {"height", rounded(_resize_diagram->figure_height, 3)},
                         {"delta_x", delta.x()},
                         {"delta_y", delta.y()}});
    }
}

void ResizableDiagramGraphicsViewMixin::_flush_interactive_resize_preview()
{
    // A timer that fires after the drag ended, or after a move has already drawn the preview,
    // finds nothing to do.
    if (!_resize_pending_render || !_resize_corner) return;
    _resize_pending_render = false;
    // Stamped before drawing, so the interval runs from start to start; if a render takes longer
    // than that, the next move draws at once.
    _resize_last_rendered_at = monotonic_seconds();
    _render_resize_state(true);
}

bool ResizableDiagramGraphicsViewMixin::_finish_diagram_resize(const QPoint& position)
{
    if (!_resize_corner) return false;
    // The release may lie away from the last move, so its position is applied as well.
    if (_resize_start) _apply_resize_position(position);
    // No preview may follow the final picture, so the timer stops before that is drawn.
    _resize_preview_timer->stop();
    _resize_pending_render = false;
    // The drag ends whatever the final redraw does.
    struct EndDrag {
        ResizableDiagramGraphicsViewMixin* view;
        ~EndDrag()
        {
            view->_resize_last.reset();
            view->_resize_start.reset();
            view->_resize_corner.reset();
        }
    } end_drag{this};
    // The corner is still set here, so a resize caused by this render does not fit the view;
    // mouseReleaseEvent queues the fit after the drag is over.
    _render_resize_state(false);
    // Ends the drag before the cursor is chosen. end_drag repeats this on leaving, which then
    // changes nothing; it matters when the render throws.
    _resize_last.reset();
    _resize_start.reset();
    _resize_corner.reset();
    _update_diagram_resize_hover(position);
    return true;
}

// Draws the diagram at its new size and, if that succeeded, tells the page. The flag lets drawing
// code tell a preview from the final picture and is cleared on both ways out.
void ResizableDiagramGraphicsViewMixin::_render_resize_state(bool preview)
{
    const double started = monotonic_seconds();
    is_interactive_resize_preview = preview;
    RenderedDiagramPtr rendered;
    try {
        rendered = redraw();
    } catch (...) {
        is_interactive_resize_preview = false;
        throw;
    }
    is_interactive_resize_preview = false;
    if (preview) ++_resize_preview_render_count;
    const double now = monotonic_seconds();
    // The small floor avoids a division by zero when the render ends at the moment the drag began.
    const double drag_seconds = std::max(now - _resize_drag_started_at, 1e-09);
    const double request_latency = _resize_preview_requested_at != 0.0 ? now - _resize_preview_requested_at : 0.0;
    _resize_changed_callback();
    if (!performance_debug()) return;
    std::vector<PerformanceDetail> details;
    for (const auto& [key, count] : _resize_render_details(rendered.get())) details.emplace_back(key, count);
    details.emplace_back("preview_renders", _resize_preview_render_count);
    details.emplace_back("preview_renders_per_second", rounded(_resize_preview_render_count / drag_seconds, 1));
    details.emplace_back("mouse_moves", _resize_mouse_move_count);
    // Moves that got no preview of their own: 30 moves and 12 previews give 18.
    details.emplace_back("coalesced_mouse_moves", std::max(0, _resize_mouse_move_count - _resize_preview_render_count));
    details.emplace_back("preview_request_to_finish_ms", format_fixed(request_latency * 1000.0, 3));
    details.emplace_back("fit_in_view_during_drag", false);
    log_performance(preview ? QStringLiteral("resize.render_preview") : QStringLiteral("resize.render_final"),
                    monotonic_seconds() - started, details);
}

bool ResizableDiagramGraphicsViewMixin::_update_diagram_resize_hover(const QPoint& position)
{
    // Must come first among the hover checks: off the grip it clears the cursor, which the legend
    // and title checks may then set again.
    if (_resize_corner_at(position)) {
        setCursor(Qt::SizeFDiagCursor);
        return true;
    }
    unsetCursor();
    return false;
}

// ---------------------------------------------------------------- legend

std::optional<Rect> ResizableDiagramGraphicsViewMixin::_legend_bounds_at(const QPoint& position) const
{
    // Compares in scene coordinates with the edges included; without a picture or a legend there
    // is no hit.
    if (!_rendered || !_rendered->legend_bounds) return std::nullopt;
    const Rect bounds = *_rendered->legend_bounds;
    const QPointF point = mapToScene(position);
    if (bounds.left <= point.x() && point.x() <= bounds.right && bounds.top <= point.y() && point.y() <= bounds.bottom) {
        return bounds;
    }
    return std::nullopt;
}

bool ResizableDiagramGraphicsViewMixin::_begin_legend_drag(const QPoint& position)
{
    const std::optional<Rect> bounds = _legend_bounds_at(position);
    if (!bounds || !_resize_diagram) return false;
    DiagramStyle& style = _resize_diagram->diagram_style();
    // Fixes the legend at the place where it is drawn now, with the offsets at zero so that
    // legend_x and legend_y alone decide it. This happens at the press; drawing waits for the
    // first move.
    style.legend_position = LegendPosition::FREE;
    style.legend_x = bounds->left;
    style.legend_y = bounds->top;
    style.legend_offset_x = 0.0;
    style.legend_offset_y = 0.0;
    _legend_drag_start_scene = mapToScene(position);
    _legend_drag_start_left_top = QPointF(bounds->left, bounds->top);
    setCursor(Qt::ClosedHandCursor);
    return true;
}

bool ResizableDiagramGraphicsViewMixin::_continue_legend_drag(const QPoint& position)
{
    if (!_legend_drag_start_scene || !_legend_drag_start_left_top) return false;
    const QPointF point = mapToScene(position);
    DiagramStyle& style = _resize_diagram->diagram_style();
    style.legend_position = LegendPosition::FREE;
    // Start corner plus the way the pointer has gone: corner at 300, pressed at 310 and now at 350
    // gives 340. The legend so keeps its place under the pointer.
    style.legend_x = _legend_drag_start_left_top->x() + (point.x() - _legend_drag_start_scene->x());
    style.legend_y = _legend_drag_start_left_top->y() + (point.y() - _legend_drag_start_scene->y());
    style.legend_offset_x = 0.0;
    style.legend_offset_y = 0.0;
    redraw();
    return true;
}

bool ResizableDiagramGraphicsViewMixin::_finish_legend_drag(const QPoint& position)
{
    // No redraw is needed, as the last move has drawn the legend where it stays.
    if (!_legend_drag_start_scene) return false;
    _legend_drag_start_scene.reset();
    _legend_drag_start_left_top.reset();
    _update_legend_hover(position);
    return true;
}

bool ResizableDiagramGraphicsViewMixin::_update_legend_hover(const QPoint& position)
{
    if (!_legend_bounds_at(position)) return false;
    setCursor(Qt::OpenHandCursor);
    return true;
}

// Drops a dragged position and draws again. The view must already have its diagram, since the
// pointer is used without a test.
void ResizableDiagramGraphicsViewMixin::reset_legend_position()
{
    DiagramStyle& style = _resize_diagram->diagram_style();
    style.legend_position = LegendPosition::RIGHT;
    style.legend_x = 0.0;
    style.legend_y = 0.0;
    style.legend_offset_x = 0.0;
    style.legend_offset_y = 0.0;
    redraw();
}

// ---------------------------------------------------------------- axis titles

void ResizableDiagramGraphicsViewMixin::_clear_axis_title_items() { _axis_title_bounds = AxisTitleBounds(); }

void ResizableDiagramGraphicsViewMixin::_register_axis_title_item(QGraphicsItem* item, const RenderText& text)
{
    // Only draggable axis titles with an id can be grabbed. Call this after the item is placed and
    // rotated, because its box in the scene is taken now; an id seen again replaces the earlier
    // box.
    if (!item || text.role != AXIS_TITLE_ROLE || !text.draggable || text.text_id.isEmpty()) return;
    const QRectF box = item->sceneBoundingRect();
    _axis_title_bounds[text.text_id] = Rect{box.left(), box.top(), box.right(), box.bottom()};
    item->setToolTip(AXIS_TITLE_DRAG_TOOLTIP);
}

std::optional<QString> ResizableDiagramGraphicsViewMixin::_axis_title_key_at(const QPoint& position) const
{
    const QPointF point = mapToScene(position);
    return axis_title_key_at_scene_point(_axis_title_bounds, Point{point.x(), point.y()});
}

// Returns a copy, so the title stays valid when a redraw replaces the picture. A title without a
// default position is passed over, as dragging needs one.
std::optional<RenderText> ResizableDiagramGraphicsViewMixin::_rendered_axis_title(const QString& key) const
{
    if (!_rendered) return std::nullopt;
    for (const RenderText& text : _rendered->texts) {
        if (text.role == AXIS_TITLE_ROLE && text.text_id == key && text.default_position) return text;
    }
    return std::nullopt;
}

bool ResizableDiagramGraphicsViewMixin::_begin_axis_title_drag(const QPoint& position)
{
    const std::optional<QString> key = _axis_title_key_at(position);
    if (!key) return false;
    const std::optional<RenderText> title = _rendered_axis_title(*key);
    if (!title) return false;
    const QPointF point = mapToScene(position);
    _axis_title_drag_key = key;
    // Keeps the place where the title was grabbed. With the title at (100, 20) and the press at
    // (112, 25) the offset is (12, 5); a pointer at (150, 40) then asks for (138, 35), so the
    // title does not jump.
    _axis_title_drag_grab_offset = QPointF(point.x() - title->position.x, point.y() - title->position.y);
    setCursor(Qt::ClosedHandCursor);
    return true;
}

bool ResizableDiagramGraphicsViewMixin::_continue_axis_title_drag(const QPoint& position)
{
    if (!_axis_title_drag_key) return false;
    // Looked up anew on each move, because the redraw below replaces the picture the last lookup
    // came from.
    const std::optional<RenderText> title = _rendered_axis_title(*_axis_title_drag_key);
    if (!title || !title->default_position || !_rendered || !_resize_diagram) return false;
    const QPointF point = mapToScene(position);
    const Point desired{point.x() - _axis_title_drag_grab_offset.x(), point.y() - _axis_title_drag_grab_offset.y()};
    set_axis_title_position(_resize_diagram->diagram_style(), *_axis_title_drag_key, *title->default_position, desired,
                            _rendered->original_diagram_canvas_bounds, title);
    redraw();
    return true;
}

bool ResizableDiagramGraphicsViewMixin::_finish_axis_title_drag(const QPoint& position)
{
    if (!_axis_title_drag_key) return false;
    // The style already holds the new position from the last move, so only the drag state has to
    // go.
    _axis_title_drag_key.reset();
    _update_axis_title_hover(position);
    return true;
}

bool ResizableDiagramGraphicsViewMixin::_update_axis_title_hover(const QPoint& position)
{
    if (!_axis_title_key_at(position)) return false;
    setCursor(Qt::OpenHandCursor);
    return true;
}

// Clears the stored title offsets and draws again; the view must already have its diagram.
void ResizableDiagramGraphicsViewMixin::reset_axis_title_positions()
{
    reset_axis_title_offsets(_resize_diagram->diagram_style());
    redraw();
}

// ---------------------------------------------------------------- default event handlers

bool ResizableDiagramGraphicsViewMixin::handle_host_press(QMouseEvent* event)
{
    // Axis titles come last in the press order, after the grip, the legend and the tools.
    return _begin_axis_title_drag(event->position().toPoint());
}

void ResizableDiagramGraphicsViewMixin::mousePressEvent(QMouseEvent* event)
{
    // Other buttons start no gesture here and keep Qt's own handling.
    if (event->button() != Qt::LeftButton) {
        QGraphicsView::mousePressEvent(event);
        return;
    }
    _guarded([&] {
        const QPoint position = event->position().toPoint();
        // The first that accepts the press wins and the rest are not asked, so where the grip
        // overlaps the legend the grip is taken.
        if (_begin_diagram_resize(position) || _begin_legend_drag(position) || handle_tool_press(event) ||
            handle_host_press(event)) {
            event->accept();
            return;
        }
        const std::optional<QString> sample_id = sample_id_at(position);
        // The background handler is asked only when no sample lies under the pointer, so a sample
        // there still gets its click.
        if (!sample_id && handle_host_background_press(event)) {
            event->accept();
            return;
        }
        clear_annotation_selection();
        _begin_possible_rubber_band(event, sample_id);
        event->accept();
    });
}

void ResizableDiagramGraphicsViewMixin::mouseMoveEvent(QMouseEvent* event)
{
    bool consumed = false;
    _guarded([&] {
        const QPoint position = event->position().toPoint();
        // A gesture that was not begun returns false straight away, so in effect this finds the
        // running one. Hover cursors are updated only when none is running.
        if (_update_rubber_band(event) || _continue_diagram_resize(position) || _continue_legend_drag(position) ||
            _continue_axis_title_drag(position) || handle_host_drag(event)) {
            consumed = true;
            return;
        }
        if (!(_update_diagram_resize_hover(position) || _update_legend_hover(position) ||
              _update_axis_title_hover(position) || update_host_hover(position))) {
            unsetCursor();
        }
    });
    if (consumed) {
        event->accept();
        return;
    }
    // Reached when no gesture took the move, and also when one threw, since consumed is then still
    // false.
    QGraphicsView::mouseMoveEvent(event);
}

void ResizableDiagramGraphicsViewMixin::mouseReleaseEvent(QMouseEvent* event)
{
    bool consumed = false;
    _guarded([&] {
        // The band goes first: it ends each press that no other gesture took, including plain
        // clicks.
        if (_finish_rubber_band(event)) {
            consumed = true;
            return;
        }
        if (event->button() != Qt::LeftButton) return;
        const QPoint position = event->position().toPoint();
        consumed = _finish_diagram_resize(position) || _finish_legend_drag(position) ||
                   _finish_axis_title_drag(position) || handle_host_release(event);
    });
    // A gesture that changed the canvas is over: fit what it left.
    if (_follows_canvas_fit && scene() && scene()->sceneRect() != _fitted_canvas_rect) _schedule_canvas_fit();
    if (consumed) {
        event->accept();
        return;
    }
    QGraphicsView::mouseReleaseEvent(event);
}

void ResizableDiagramGraphicsViewMixin::keyPressEvent(QKeyEvent* event)
{
    // Escape gives up a band before the release, so no click or selection follows; at other times
    // the key goes to Qt.
    if (event->key() == Qt::Key_Escape && _rubber_band_pressed) {
        cancel_rubber_band();
        event->accept();
        return;
    }
    QGraphicsView::keyPressEvent(event);
}

void ResizableDiagramGraphicsViewMixin::wheelEvent(QWheelEvent* event)
{
    // The wheel zooms and is not passed to Qt's handler, so it does not scroll the canvas.
    _guarded([&] { zoom_from_wheel_event(event); });
}

// ---------------------------------------------------------------- options-form helpers

QPair<QCheckBox*, QLabel*> install_diagram_resize_controls(QFormLayout* form, ResizableDiagramGraphicsViewMixin* view,
                                                           Diagram& diagram)
{
    auto* check = new QCheckBox(QStringLiteral("Lock aspect ratio"));
    check->setChecked(diagram.lock_aspect_ratio);
    // Held as a plain pointer, so the diagram must outlive the check box; the connection ends with
    // the box.
    Diagram* target = &diagram;
    QObject::connect(check, &QCheckBox::toggled, check, [target](bool checked) { target->lock_aspect_ratio = checked; });
    auto* label = new QLabel();
    view->_resize_size_label = label;
    // The view keeps these callbacks and may outlive the options form. With the box gone the ratio
    // counts as unlocked.
    QPointer<QCheckBox> guarded_check(check);
    QPointer<ResizableDiagramGraphicsViewMixin> guarded_view(view);
    view->configure_diagram_resize([guarded_check] { return guarded_check && guarded_check->isChecked(); },
                                   [guarded_view] {
                                       if (guarded_view) guarded_view->refresh_diagram_size_controls();
                                   });
    view->refresh_diagram_size_controls();
    // A page whose view takes the diagram for resizing only later still shows its size
    // from the start, not an empty row.
    if (label->text().isEmpty()) label->setText(ui_text(diagram_size_text(diagram)));
    form->addRow(check);
    form->addRow(label);
    return {check, label};
}

QPushButton* install_legend_position_controls(QFormLayout* form, ResizableDiagramGraphicsViewMixin* view)
{
    auto* button = new QPushButton(QStringLiteral("Reset legend position"));
    button->setToolTip(QStringLiteral("Restablecer posición de leyenda"));
    // The view is the context object, so the connection ends with it and the captured pointer is
    // not used afterwards. The catch is needed because a slot must not throw into Qt.
    QObject::connect(button, &QPushButton::clicked, view, [view] {
        try {
            view->reset_legend_position();
        } catch (...) {
            show_kit_warning(view, exception_text(std::current_exception()));
        }
    });
    form->addRow(button);
    return button;
}

QPushButton* install_axis_title_position_controls(QFormLayout* form, ResizableDiagramGraphicsViewMixin* view)
{
    auto* button = new QPushButton(QStringLiteral("Reset axis title positions"));
    // Works as the legend button does: tied to the view's lifetime, with errors shown in a dialog.
    QObject::connect(button, &QPushButton::clicked, view, [view] {
        try {
            view->reset_axis_title_positions();
        } catch (...) {
            show_kit_warning(view, exception_text(std::current_exception()));
        }
    });
    form->addRow(button);
    return button;
}

// ---------------------------------------------------------------- zoom bar

DiagramZoomControl::DiagramZoomControl(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 3, 6, 3);
    layout->setSpacing(4);
    layout->addWidget(new QLabel(QStringLiteral("Zoom:"), this));

    zoom_out_button = new QPushButton(QStringLiteral("-"), this);
    zoom_out_button->setToolTip(QStringLiteral("Alejar"));
    zoom_out_button->setFixedWidth(28);
    layout->addWidget(zoom_out_button);

    auto* zoom_box = new DecimalSpinBox(this);
    zoom_box->set_all_decimals_shown(true);  // "100.0 %", as the zoom always read
    zoom_percent = zoom_box;
    zoom_percent->setRange(MIN_ZOOM_PERCENT, MAX_ZOOM_PERCENT);
    zoom_percent->setDecimals(1);
    zoom_percent->setSingleStep(5.0);
    zoom_percent->setSuffix(QStringLiteral(" %"));
    // The value is reported when typing ends and not for each key, so entering 150 does not first
    // zoom to 1 and 15.
    zoom_percent->setKeyboardTracking(false);
    zoom_percent->setMaximumWidth(92);
    layout->addWidget(zoom_percent);

    zoom_in_button = new QPushButton(QStringLiteral("+"), this);
    zoom_in_button->setToolTip(QStringLiteral("Acercar"));
    zoom_in_button->setFixedWidth(28);
    layout->addWidget(zoom_in_button);

    reset_button = new QPushButton(QStringLiteral("100 %"), this);
    reset_button->setToolTip(QStringLiteral("Restablecer el zoom canónico"));
    layout->addWidget(reset_button);

    fit_button = new QPushButton(QStringLiteral("Ajustar"), this);
    fit_button->setToolTip(QStringLiteral("Ajustar el canvas completo al visor"));
    layout->addWidget(fit_button);
    layout->addStretch(1);

    connect(zoom_out_button, &QPushButton::clicked, this, [this] { _zoom_by(1.0 / ZOOM_STEP_FACTOR); });
    connect(zoom_in_button, &QPushButton::clicked, this, [this] { _zoom_by(ZOOM_STEP_FACTOR); });
    // Connected after range and decimals are set, so setting up the box cannot reach a view.
    connect(zoom_percent, &QDoubleSpinBox::valueChanged, this, &DiagramZoomControl::_set_zoom_percent);
    connect(reset_button, &QPushButton::clicked, this, &DiagramZoomControl::_reset_zoom);
    connect(fit_button, &QPushButton::clicked, this, &DiagramZoomControl::_fit_canvas);

    // Starts disabled and hidden until a view is given.
    set_active_view(nullptr);
}

// Shows errors in a dialog on the bar itself and does not use the view's error_reporter.
template <typename F>
void DiagramZoomControl::_guarded(F&& action)
{
    try {
        action();
    } catch (...) {
        show_kit_warning(this, exception_text(std::current_exception()));
    }
}

// Switches the bar to another view. A null pointer or an object of another type turns the controls
// off and hides the bar.
void DiagramZoomControl::set_active_view(QObject* view)
{
    auto* diagram_view = qobject_cast<ResizableDiagramGraphicsViewMixin*>(view);
    // For the same view only the number is refreshed. _has_view is compared as well because _view
    // turns null by itself when its view is destroyed: a call with null must then still go on and
    // hide the bar.
    if (_initialized && view == _view.data() && (_has_view == (view != nullptr))) {
        _sync_from_view();
        return;
    }
    // The former view is disconnected first, so its zoom changes no longer show in the bar.
    if (_zoom_connection) QObject::disconnect(_zoom_connection);
    _zoom_connection = {};
    _initialized = true;
    _view = diagram_view;
    _has_view = diagram_view != nullptr;
    for (QWidget* control : {static_cast<QWidget*>(zoom_out_button), static_cast<QWidget*>(zoom_percent),
                             static_cast<QWidget*>(zoom_in_button), static_cast<QWidget*>(reset_button),
                             static_cast<QWidget*>(fit_button)}) {
        control->setEnabled(_has_view);
    }
    setVisible(_has_view);
    if (diagram_view) {
        _zoom_connection = connect(diagram_view, &ResizableDiagramGraphicsViewMixin::zoom_changed, this,
                                   &DiagramZoomControl::_show_zoom_percent);
        _sync_from_view();
    }
}

void DiagramZoomControl::_sync_from_view()
{
    if (!_view) return;
    // Reading the zoom can throw when the axes are scaled differently, hence the guard.
    _guarded([this] { _show_zoom_percent(_view->current_zoom_percent()); });
}

void DiagramZoomControl::_show_zoom_percent(double percent)
{
    // Without the blocker, setRange and setValue would send valueChanged back to the view. That
    // would turn a fitted 33.333 % into a typed 33.3 % and end the automatic fit.
    const QSignalBlocker blocker(zoom_percent);
    // A fitted zoom may lie outside the limits of zoom by value: widen the range for
    // it, so the box shows the zoom the view really has.
    zoom_percent->setRange(std::min(MIN_ZOOM_PERCENT, percent), std::max(MAX_ZOOM_PERCENT, percent));
    zoom_percent->setValue(percent);
}

void DiagramZoomControl::_set_zoom_percent(double percent)
{
    if (!_view) return;
    // The view clamps the value and reports the zoom it took, so the box corrects itself when the
    // entry was outside the limits.
    _guarded([&] { _view->set_zoom_percent(percent); });
}

void DiagramZoomControl::_zoom_by(double factor)
{
    // The view may have been destroyed while the bar is still shown; a click then does nothing.
    if (!_view) return;
    _guarded([&] { _view->zoom_by_factor(factor); });
}

void DiagramZoomControl::_reset_zoom()
{
    if (!_view) return;
    _guarded([&] { _view->reset_zoom_100(); });
}

void DiagramZoomControl::_fit_canvas()
{
    if (!_view) return;
    // Unlike the other buttons, this makes the view follow its canvas again after later resizes.
    _guarded([&] { _view->fit_canvas_in_view(); });
}

}  // namespace varonite

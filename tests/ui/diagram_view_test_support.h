/*
 * Each redraw turns the diagram's current size and style into a new RenderedDiagram, hands it to
 * the view base and builds the scene items from that same record, so positions have to be asked
 * for again after a redraw. The constructor sets the scene first, because redraw clears and fills
 * it. Along the way the view logs redraws, preview flags and errors for the tests to read. The
 * mouse and wheel helpers deliver their events synchronously, so the view's handlers have run by
 * the time they return.
 */
#pragma once
// A minimal diagram view for the tests of the view base: a plot canvas of the
// diagram's figure size, an optional legend box laid out from the style, sample
// points, one draggable x-axis title, and the resize grip. Mouse helpers send events
// straight to the viewport, as the window system would.

#include "core/diagram/diagram.h"
#include "diagrams/axis_titles.h"
#include "diagrams/resize_handle.h"
#include "diagrams/text_metrics.h"
#include "diagrams/xy_rendering.h"
#include "ui/views/resizable_diagram_view.h"

#include <QApplication>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace varonite::test {

// All in scene units. With zero offsets and a legend that is not free, the box runs from width +
// 10 to width + 90 and from 20 to 60, and the extended canvas ends at width + 100.
inline constexpr double TEST_LEGEND_WIDTH = 80.0;
inline constexpr double TEST_LEGEND_HEIGHT = 40.0;
inline constexpr double TEST_LEGEND_GAP = 10.0;
inline constexpr double TEST_PLOT_TOP = 20.0;

// Holds the diagram by reference, so the diagram must outlive the view; a size or style changed
// there shows at the next redraw.
class TestDiagramView : public ResizableDiagramGraphicsViewMixin {
public:
    // Sample positions are scene coordinates and are drawn as given, not scaled with the figure.
    explicit TestDiagramView(Diagram& diagram, std::vector<std::pair<QString, Point>> samples = {},
                             bool show_legend = true)
        : _diagram(diagram), samples(std::move(samples)), show_legend(show_legend)
    {
        // setScene does not take ownership; the parent given here is what deletes the scene with
        // the view.
        auto* own_scene = new QGraphicsScene(this);
        setScene(own_scene);
        // Centring would shift a scene smaller than the viewport, and a frame would take pixels
        // from its edges; without them scene and viewport share their top left corner at rest.
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setFrameShape(QFrame::NoFrame);
        resize(900, 700);
        initialize_diagram_resize(diagram);
        redraw();
        // These tests place the pointer in pixels of an unscaled view: the camera is
        // theirs from the start, not refitted to the window.
        keep_user_camera();
        show();
    }

    RenderedDiagramPtr redraw() override
    {
        // The constructor's own redraw is counted too, so a test should compare with an earlier
        // count and not with zero.
        ++redraw_count;
        // Noted at the start of each redraw, so the flags tell in order which redraws were
        // previews during a drag and which were full ones.
        preview_flags.push_back(is_interactive_resize_preview);
        scene()->clear();
        _clear_axis_title_items();
        auto record = std::make_shared<RenderedDiagram>();
        const double width = _diagram.figure_width * DISPLAY_UNITS_PER_CM;
        const double height = _diagram.figure_height * DISPLAY_UNITS_PER_CM;
        record->original_diagram_canvas_bounds = Rect{0.0, 0.0, width, height};
        // The extended bounds equal the figure unless a legend is shown, which may then enlarge
        // them below.
        record->extended_canvas_bounds = record->original_diagram_canvas_bounds;
        const DiagramStyle& style = _diagram.diagram_style();
        if (show_legend) {
            double left = 0.0;
            double top = 0.0;
            // A free legend is placed from the canvas origin: legend_x 50 with an offset of 5
            // gives left 55. Every other position is treated alike, as a box to the right of the
            // figure.
            if (style.legend_position == LegendPosition::FREE) {
                left = style.legend_x + style.legend_offset_x;
                top = style.legend_y + style.legend_offset_y;
            } else {
                left = width + TEST_LEGEND_GAP + style.legend_offset_x;
                // Only the top is held at zero: an offset of -50 gives 20 - 50 = -30, drawn at 0.
                // A negative horizontal offset may move the box over the plot.
                top = std::max(0.0, TEST_PLOT_TOP + style.legend_offset_y);
            }
            const Rect legend{left, top, left + TEST_LEGEND_WIDTH, top + TEST_LEGEND_HEIGHT};
            record->legend_bounds = legend;
            // The canvas grows only right and down and is never smaller than the figure. For a
            // width of 400, a legend ending at 490 gives 500, while one ending at 300 leaves 400.
            record->extended_canvas_bounds = Rect{0.0, 0.0, std::max(width, legend.right + TEST_LEGEND_GAP),
                                                  std::max(height, legend.bottom + TEST_LEGEND_GAP)};
        }
        // The grip is placed from the figure's own bounds, not the extended ones, so showing or
        // moving the legend does not move it.
        const auto [anchor, handle_bounds] = resize_handle_geometry(record->original_diagram_canvas_bounds);
        record->resize_handle_position = anchor;
        record->resize_handle_bounds = handle_bounds;
        for (const auto& [id, position] : samples) {
            RenderPoint point;
            point.kind = QStringLiteral("sample");
            point.sample_id = id;
            point.position = position;
            record->points.push_back(point);
        }
        // The title is placed from the current width and height, so it follows the figure when
        // that is resized. It comes before the extra texts and is therefore the first text of the
        // record.
        record->texts.push_back(axis_title_text(X_AXIS_TITLE, QStringLiteral("SiO2 (wt%)"),
                                                Point{width / 2.0, height - 30.0}, style,
                                                record->original_diagram_canvas_bounds, QStringLiteral("#000000"),
                                                QStringLiteral("Arial"), 10.0, false, QStringLiteral("center")));
        record->texts.insert(record->texts.end(), extra_texts.begin(), extra_texts.end());
        // The new record replaces the old one before the canvas is set and the titles are
        // registered, so what is looked up in it belongs to this redraw.
        _rendered = record;
        _rendered_points = record->points.values();
        set_rendered_canvas(*record);
        for (const RenderText& text : record->texts) {
            const Rect box = render_text_bounds(text);
            // No text is painted: a rectangle without pen or brush covers the text's bounds and
            // carries its tooltip, which is enough for hit tests.
            auto* item = scene()->addRect(QRectF(QPointF(box.left, box.top), QPointF(box.right, box.bottom)),
                                          QPen(Qt::NoPen));
            item->setToolTip(text.tooltip);
            text_items.push_back(item);
            _register_axis_title_item(item, text);
        }
        _add_diagram_resize_handle(*record);
        return record;
    }

    // The reach is 4 scene units, edge included, so in pixels it grows with the zoom. For a sample
    // at (100, 100), a pointer at (103, 102) is 3.6 away and hits, while (103, 103) is 4.2 away
    // and misses. Where samples overlap, the first in the list wins.
    std::optional<QString> sample_id_at(const QPoint& position) const override
    {
        const QPointF scene_point = mapToScene(position);
        for (const auto& [id, point] : samples) {
            if (std::hypot(point.x - scene_point.x(), point.y - scene_point.y()) <= 4.0) return id;
        }
        return std::nullopt;
    }

    // Collected instead of shown, so a test can check the messages and no dialog waits for an
    // answer.
    void report_view_error(const QString& message) override { errors.push_back(message); }
    // A set clock replaces real time, which lets a test step over time limits without waiting.
    double monotonic_seconds() const override { return clock ? *clock : ResizableDiagramGraphicsViewMixin::monotonic_seconds(); }

    // Gives whole viewport pixels, so mapping the result back can differ from the scene position
    // by a fraction of a pixel.
    QPoint view_point(double x, double y) const { return mapFromScene(QPointF(x, y)); }
    // Reads the latest record; after a resize the grip has moved and must be asked for again.
    QPoint grip_point() const { return view_point(_rendered->resize_handle_position.x, _rendered->resize_handle_position.y); }

    // Expose the protected state the tests check.
    using ResizableDiagramGraphicsViewMixin::_axis_title_bounds;
    using ResizableDiagramGraphicsViewMixin::_resize_changed_callback;
    using ResizableDiagramGraphicsViewMixin::_resize_lock_getter;
    using ResizableDiagramGraphicsViewMixin::_resize_preview_timer;
    using ResizableDiagramGraphicsViewMixin::_resize_start_height_cm;
    using ResizableDiagramGraphicsViewMixin::_resize_start_width_cm;
    using ResizableDiagramGraphicsViewMixin::_rubber_band_item;
    using ResizableDiagramGraphicsViewMixin::_sample_point_index;

    Diagram& _diagram;
    std::vector<std::pair<QString, Point>> samples;
    // Read during redraw, so texts added here appear only after the next one.
    std::vector<RenderText> extra_texts;
    bool show_legend = true;
    int redraw_count = 0;
    std::vector<bool> preview_flags;
    std::vector<QGraphicsItem*> text_items;
    std::vector<QString> errors;
    std::optional<double> clock;
};

// The widget must be a QGraphicsView, since the cast is not checked. Positions are viewport
// pixels. As in Qt's own events, button is the one that caused the event and buttons are those
// held after it: a press lists its button in both, a release only in the first, a move only in the
// second.
inline void send_mouse(QWidget* view_widget, QEvent::Type type, QPoint position, Qt::MouseButton button,
                       Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    auto* view = static_cast<QGraphicsView*>(view_widget);
    QWidget* target = view->viewport();
    // The event may live on the stack because sendEvent returns only after it has been handled.
    QMouseEvent event(type, QPointF(position), target->mapToGlobal(QPointF(position)), button, buttons, modifiers);
    QApplication::sendEvent(target, &event);
}

inline void press(QWidget* view, QPoint position, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    send_mouse(view, QEvent::MouseButtonPress, position, Qt::LeftButton, Qt::LeftButton, modifiers);
}

// Sends a single move with the left button held and no steps in between; a press has to come
// first. Modifiers are not remembered from the press, so a modified drag passes them to every
// call.
inline void drag_to(QWidget* view, QPoint position, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    send_mouse(view, QEvent::MouseMove, position, Qt::NoButton, Qt::LeftButton, modifiers);
}

inline void hover(QWidget* view, QPoint position)
{
    send_mouse(view, QEvent::MouseMove, position, Qt::NoButton, Qt::NoButton);
}

inline void release(QWidget* view, QPoint position, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    send_mouse(view, QEvent::MouseButtonRelease, position, Qt::LeftButton, Qt::NoButton, modifiers);
}

// Sends one wheel event; answers whether the view accepted it.
inline bool wheel(QWidget* view_widget, QPoint position, int vertical_delta, int horizontal_delta = 0)
{
    auto* view = static_cast<QGraphicsView*>(view_widget);
    QWidget* target = view->viewport();
    // The pixel delta is left null, so the view has only the angle delta to go by; Qt counts 120
    // for one notch of a usual wheel.
    QWheelEvent event(QPointF(position), target->mapToGlobal(QPointF(position)), QPoint(),
                      QPoint(horizontal_delta, vertical_delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    // Qt events start out accepted; without this the answer would be true even when no handler
    // took the wheel.
    event.setAccepted(false);
    QApplication::sendEvent(target, &event);
    return event.isAccepted();
}

// Whether the whole scene rectangle (the canvas) lies inside the viewport.
inline bool canvas_inside_viewport(const QGraphicsView* view)
{
    const QRect canvas = view->mapFromScene(view->scene()->sceneRect()).boundingRect();
    // Two pixels of slack on each side absorb the rounding to whole pixels: a canvas starting at x
    // = -2 still counts as inside, one at -3 does not.
    return view->viewport()->rect().adjusted(-2, -2, 2, 2).contains(canvas);
}

// One wheel notch (or several) at the middle of the viewport.
inline bool wheel_at_centre(QWidget* view_widget, int vertical_delta)
{
    auto* view = static_cast<QGraphicsView*>(view_widget);
    // Integer halves: a viewport 901 pixels wide is hit at x = 450.
    return wheel(view_widget, QPoint(view->viewport()->width() / 2, view->viewport()->height() / 2), vertical_delta);
}

}  // namespace varonite::test

/*
 * Exercises the diagram view and its zoom bar by sending synthetic wheel, mouse and key input to a
 * TestDiagramView, then comparing the view's internal state, its signals, its redraw counter and
 * the Diagram behind it. A view keeps working on the Diagram passed to it, so a drag shows up both
 * in the diagram's size or style and in the next rendered picture. Gestures follow press, drag_to,
 * release in that order, and the size or offset is measured from the press point. Positions are
 * scene units, 72 to a centimetre, which view_point turns into viewport pixels for the current
 * zoom and scroll.
 */
#include "diagram_view_test_support.h"
#include "ui_language_guard.h"

#include "core/errors.h"
#include "ui/kit/performance.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QTest>
#include <QDoubleSpinBox>
#include <QFocusEvent>
#include <QTest>
#include <QFormLayout>
#include <QGraphicsPolygonItem>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace varonite {
namespace {

using test::TestDiagramView;

// The size is left at its default of 12.0 x 9.2 cm, which the tests below write out as a canvas of
// 12.0 * 72 = 864 by 9.2 * 72 = 662.4 scene units. Changing that default shifts nearly all
// expected numbers here.
Diagram default_diagram() { return Diagram(DiagramFields{.id = QStringLiteral("d1"), .diagram_type = QStringLiteral("tas")}); }

std::vector<std::pair<QString, Point>> three_samples()
{
    // The three lie far enough apart for a band to catch one without the others. A band from (50,
    // 50) to (250, 200) holds a and b but not c, and one starting at (400, 300) can hold only c.
    return {{QStringLiteral("a"), Point{100.0, 100.0}},
            {QStringLiteral("b"), Point{200.0, 150.0}},
            {QStringLiteral("c"), Point{500.0, 500.0}}};
}

RenderPoint sample_point(const QString& id, double x, double y)
{
    // Builds a point as the view's sample index stores it, so a test can replace that index
    // directly and have one sample drawn at several places.
    RenderPoint point;
    point.kind = QStringLiteral("sample");
    point.sample_id = id;
    point.position = {x, y};
    return point;
}

// Reads the first argument of the recorded emission at the given index; the second argument of the
// same signal is the modifiers as an int. The index must be below spy.count(), since
// QSignalSpy::at does no recovery for an emission that did not happen.
QSet<QString> spied_set(const QSignalSpy& spy, int index = 0) { return spy.at(index).at(0).value<QSet<QString>>(); }

// ---------------------------------------------------------------- set-up

TEST(DiagramViewSetup, NewViewIsExpandableTrackedAndUsesTheWholeCanvasAsSceneRect)
{
    // The diagram is declared before the view in each test, so it is destroyed after it. The view
    // reads and writes the diagram during gestures, and the reverse order would leave it with a
    // dangling object.
    Diagram diagram = default_diagram();
    TestDiagramView view(diagram);
    EXPECT_EQ(view.minimumSize(), QSize(0, 0));
    // 16777215 is Qt's default maximum for a widget side, so this shows that no upper limit was
    // put on the view and a layout may stretch it freely.
    EXPECT_EQ(view.maximumSize(), QSize(16777215, 16777215));
    EXPECT_EQ(view.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(view.sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    EXPECT_TRUE(view.hasMouseTracking());
    // Mouse events of a scroll area arrive at its viewport, so tracking on the outer widget alone
    // would not deliver moves made without a pressed button, which hover handling needs.
    EXPECT_TRUE(view.viewport()->hasMouseTracking());
    EXPECT_DOUBLE_EQ(view._resize_start_width_cm, 12.0);
    EXPECT_DOUBLE_EQ(view._resize_start_height_cm, 9.2);
    EXPECT_FALSE(view._resize_lock_getter());
    view._resize_changed_callback();  // a no-op hook, callable before any controls exist

    // With the legend at the right the scene is wider than the plot canvas.
    const Rect canvas = view.rendered()->canvas_bounds();
    // The legend column is part of the canvas bounds, so the right edge lies beyond the plot's own
    // 864 units. The scene rectangle has to start at (0, 0) and match these bounds exactly, as it
    // decides how far the view can scroll.
    EXPECT_EQ(view.scene()->sceneRect(), QRectF(0.0, 0.0, canvas.right, canvas.bottom));
    EXPECT_GT(canvas.right, 12.0 * 72.0);
    // Items beyond the canvas do not widen it.
    view.scene()->addRect(QRectF(5000.0, 5000.0, 10.0, 10.0));
    // A QGraphicsScene without an explicit rectangle grows with its items. The rectangle staying
    // the same after an item at 5000 proves that it was set explicitly, so stray items cannot
    // stretch the scroll range.
    EXPECT_EQ(view.scene()->sceneRect(), QRectF(0.0, 0.0, canvas.right, canvas.bottom));
}

// ---------------------------------------------------------------- zoom

TEST(DiagramViewZoom, ZoomByValueIsClampedAndAlwaysAnnouncedAndRedrawn)
{
    Diagram diagram = default_diagram();
    TestDiagramView view(diagram);
    QSignalSpy spy(&view, &ResizableDiagramGraphicsViewMixin::zoom_changed);
    // Requests below 10 and above 800 are pulled to the nearest limit: 5 gives 10 and 1000 gives
    // 800. The repeated 250 covers a request that changes nothing, which must still emit the
    // signal and redraw.
    const struct {
        double requested;
        double expected;
    } cases[] = {{5.0, 10.0}, {1000.0, 800.0}, {250.0, 250.0}, {250.0, 250.0}, {100.0, 100.0}};
    for (const auto& c : cases) {
        const int redraws = view.redraw_count;
        view.set_zoom_percent(c.requested);
        EXPECT_NEAR(view.current_zoom_percent(), c.expected, 1e-9) << c.requested;
        // takeLast removes the emission it reads, so each round needs a fresh one. A round that
        // emitted nothing would find the list empty instead of reading the value of the round
        // before.
        EXPECT_NEAR(spy.takeLast().at(0).toDouble(), c.expected, 1e-9);
        EXPECT_EQ(view.redraw_count, redraws + 1) << "the same zoom still redraws";
    }
    view.reset_zoom_100();
    EXPECT_NEAR(view.current_zoom_percent(), 100.0, 1e-9);
}

TEST(DiagramViewZoom, WheelStepsByFactorWithinLimitsAndPassesHorizontalTurnsOn)
{
    Diagram diagram = default_diagram();
    TestDiagramView view(diagram);
    QSignalSpy spy(&view, &ResizableDiagramGraphicsViewMixin::zoom_changed);
    const QPoint centre(300, 300);

    // One step up multiplies by 1.15, giving 115 from 100; one step down divides by it, giving 100
    // / 1.15 = 86.96. Up and down are therefore exact inverses as long as neither meets a limit.
    EXPECT_TRUE(test::wheel(&view, centre, 120));
    EXPECT_NEAR(view.current_zoom_percent(), 115.0, 1e-9);
    view.reset_zoom_100();
    EXPECT_TRUE(test::wheel(&view, centre, -1));  // any negative delta is one whole step
    EXPECT_NEAR(view.current_zoom_percent(), 100.0 / 1.15, 1e-9);

    view.set_zoom_percent(800.0);
    spy.clear();
    const int redraws = view.redraw_count;
    // A step at the upper limit would give 920 and is held at 800. The zoom does not move, yet one
    // signal and one redraw are still expected, the same rule as for zooming by value.
    EXPECT_TRUE(test::wheel(&view, centre, 120));
    EXPECT_NEAR(view.current_zoom_percent(), 800.0, 1e-9);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(view.redraw_count, redraws + 1);

    spy.clear();
    const QScrollBar* vertical = view.verticalScrollBar();
    const int scroll_before = vertical->value();
    // The arguments are the vertical delta and then the horizontal one, so this turn has no
    // vertical part. It must leave zoom, redraw count and vertical scroll alone and stay
    // unaccepted, which is how Qt hands a wheel event on to the parent.
    EXPECT_FALSE(test::wheel(&view, centre, 0, 120)) << "a horizontal turn goes on to the parent";
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(view.redraw_count, redraws + 1);
    EXPECT_EQ(vertical->value(), scroll_before);
}

TEST(DiagramViewZoom, WheelKeepsTheScenePointUnderThePointer)
{
    Diagram diagram = default_diagram();
    TestDiagramView view(diagram);
    view.resize(400, 300);
    view.set_zoom_percent(200.0);
    // Starting from the middle of both scroll ranges leaves room to move either way. At an end of
    // the range the scroll bar would clamp, and the point under the pointer could not be held in
    // place.
    view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->maximum() / 2);
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
    const QPoint pointer(150, 120);
    const QPointF before = view.mapToScene(pointer);
    test::wheel(&view, pointer, 120);
    const QPointF after = view.mapToScene(pointer);
    // Scroll bars hold whole pixels, so the scene point can be off by a fraction of a unit after
    // the step. At 230 percent one pixel is about 0.43 units, well within the tolerance of 1.0.
    EXPECT_NEAR(after.x(), before.x(), 1.0);
    EXPECT_NEAR(after.y(), before.y(), 1.0);
}

TEST(DiagramViewZoom, NonUniformTransformIsRefusedBeforeAnythingChanges)
{
    Diagram diagram = default_diagram();
    TestDiagramView view(diagram);
    // A difference of 1e-10 between the axes counts as rounding noise and still reads as 200
    // percent, while the 0.001 used further down is refused. The comparison therefore needs a
    // tolerance instead of exact equality.
    view.setTransform(QTransform::fromScale(2.0, 2.0 + 1e-10));
    EXPECT_NEAR(view.current_zoom_percent(), 200.0, 1e-6);

    view.setTransform(QTransform::fromScale(2.0, 2.001));
    const int redraws = view.redraw_count;
    EXPECT_THROW(view.current_zoom_factor(), InvalidValueError);
    EXPECT_THROW(view.set_zoom_percent(100.0), InvalidValueError);
    EXPECT_THROW(view.zoom_by_factor(1.15), InvalidValueError);
    // The scale on Y and the redraw count are unchanged after the refused calls, so the check on
    // the transform has to come before any step that sets a new scale or draws.
    EXPECT_EQ(view.transform().m22(), 2.001);
    EXPECT_EQ(view.redraw_count, redraws);
    // Through the wheel the error is reported, not thrown out of the event handler.
    test::wheel(&view, QPoint(10, 10), 120);
    // An exception must not travel through Qt's event dispatch, so the wheel handler has to catch
    // it and pass its message on. The size is asserted first because front() on an empty container
    // is undefined.
    ASSERT_EQ(view.errors.size(), 1u);
    EXPECT_EQ(view.errors.front(), QStringLiteral("Diagram view zoom must remain uniform on X and Y"));
}

TEST(DiagramViewZoom, FitIsNotClampedButTheNextStepIs)
{
    Diagram diagram = default_diagram();
    // 40 x 30 cm is 2880 x 2160 units, so a view of 120 x 90 pixels needs a scale of about 4
    // percent or less to show it whole. This puts the fit well under the lower zoom limit of 10.
    diagram.resize(40.0, 30.0);
    TestDiagramView view(diagram);
    view.resize(120, 90);
    QSignalSpy spy(&view, &ResizableDiagramGraphicsViewMixin::zoom_changed);
    view.fit_canvas_in_view();
    const double fitted = view.current_zoom_percent();
    EXPECT_LT(fitted, 10.0);
    EXPECT_NEAR(spy.takeLast().at(0).toDouble(), fitted, 1e-9);
    // Guards the premise of the next check. Only if one unclamped step stays under 10 does a
    // result of exactly 10 show that the step was clamped: 4 percent times 1.15 would be 4.6.
    ASSERT_LT(fitted * 1.15, 10.0);
    view.zoom_by_factor(ZOOM_STEP_FACTOR);
    EXPECT_NEAR(view.current_zoom_percent(), 10.0, 1e-9);
}

TEST(DiagramViewZoom, AResizeThatKeepsTheFittedScaleKeepsThePicture)
{
    Diagram diagram = default_diagram();
    TestDiagramView view(diagram);
    // The canvas is over 864 units wide and 662.4 high, so at 400 pixels of width the scale is
    // under 0.47 and the height needs about 310 pixels. Both 2000 and 1800 leave far more, so the
    // width alone sets the scale.
    view.resize(400, 2000);
    // Lets pending resize events be handled before the redraw counter is read. Otherwise a late
    // event could add a redraw after the count was taken and upset the exact comparisons below.
    QCoreApplication::processEvents();
    view.fit_canvas_in_view();  // follows the canvas from here; it fits by its width
    const double scale = view.current_view_scale();
    const int redraws = view.redraw_count;

    view.resize(400, 1800);  // less room below the canvas: the same scale, the same picture
    QCoreApplication::processEvents();
    EXPECT_EQ(view.redraw_count, redraws);
    EXPECT_DOUBLE_EQ(view.current_view_scale(), scale);

    view.resize(300, 1800);  // narrower: a new scale, drawn again
    QCoreApplication::processEvents();
    // Exactly one more redraw is expected for the narrower view. Comparing the new scale with the
    // old one is what separates this case from the height change, which must not draw at all.
    EXPECT_EQ(view.redraw_count, redraws + 1);
    EXPECT_LT(view.current_view_scale(), scale);

    view.fit_canvas_in_view();  // asked for in so many words, the fit always draws
    EXPECT_EQ(view.redraw_count, redraws + 2);
}

TEST(DiagramViewCamera, CaptureAndRestoreCopiesZoomAndScroll)
{
    Diagram diagram = default_diagram();
    TestDiagramView source(diagram);
    source.resize(400, 300);
    source.set_zoom_percent(230.0);
    source.horizontalScrollBar()->setValue(250);
    source.verticalScrollBar()->setValue(180);
    const DiagramViewCameraState camera = source.capture_camera_state();
    EXPECT_NEAR(camera.zoom_percent, 230.0, 1e-9);
    EXPECT_EQ(camera.horizontal_scroll, 250);
    EXPECT_EQ(camera.vertical_scroll, 180);

    Diagram copy = diagram.clone();
    TestDiagramView target(copy);
    target.resize(400, 300);
    target.restore_camera_state(camera);
    // A change of zoom alters the scroll ranges and can move the scroll values. For all three
    // parts to come back equal, the restore has to end with the scroll positions belonging to the
    // restored zoom.
    EXPECT_EQ(target.capture_camera_state(), camera);

    // A camera can come from a view with larger scroll ranges than this one. Values beyond the
    // range end at the maximum of each scroll bar instead of being refused.
    target.restore_camera_state({100.0, 1000000, 1000000});
    EXPECT_EQ(target.horizontalScrollBar()->value(), target.horizontalScrollBar()->maximum());
    EXPECT_EQ(target.verticalScrollBar()->value(), target.verticalScrollBar()->maximum());
}

// ---------------------------------------------------------------- rubber band

TEST(DiagramViewRubberBand, ClickOnSampleIsReportedAtReleaseWithCtrlAsToggle)
{
    Diagram diagram = default_diagram();
    TestDiagramView view(diagram, three_samples());
    const int d = QApplication::startDragDistance();
    // The loop drags by d - 1 pixels, which must be at least 1 to be a real movement that still
    // stays under the drag distance.
    ASSERT_GE(d, 2);
    const struct {
        Qt::KeyboardModifiers modifiers;
        bool toggle;
    } cases[] = {{Qt::NoModifier, false}, {Qt::ControlModifier, true}, {Qt::ShiftModifier, false}};
    for (const auto& c : cases) {
        // The spies are created anew in each round, so the counts start at zero and the checks at
        // index 0 read this round's click, not an earlier one.
        QSignalSpy clicked(&view, &ResizableDiagramGraphicsViewMixin::sample_clicked);
        QSignalSpy band(&view, &ResizableDiagramGraphicsViewMixin::rubber_band_selected);
        QSignalSpy empty(&view, &ResizableDiagramGraphicsViewMixin::empty_left_clicked);
        const QPoint at = view.view_point(100.0, 100.0);
        test::press(&view, at);
        EXPECT_EQ(clicked.count(), 0) << "nothing is reported at the press";
        test::drag_to(&view, at + QPoint(d - 1, 0));
        EXPECT_EQ(view._rubber_band_item, nullptr);
        // The modifiers are given only at the release, so the toggle flag has to be read from that
        // event. Ctrl sets it; Shift leaves it false on a single click, although it matters when
        // bands are combined.
        test::release(&view, at + QPoint(d - 1, 0), c.modifiers);
        ASSERT_EQ(clicked.count(), 1);
        EXPECT_EQ(clicked.at(0).at(0).toString(), QStringLiteral("a"));
        EXPECT_EQ(clicked.at(0).at(1).toBool(), c.toggle);
        EXPECT_EQ(band.count(), 0);
        EXPECT_EQ(empty.count(), 0);
    }
}

TEST(DiagramViewRubberBand, StartDragDistanceDecidesBetweenClickAndBand)
{
    Diagram diagram = default_diagram();
    TestDiagramView view(diagram, three_samples());
    const int d = QApplication::startDragDistance();
    QSignalSpy clicked(&view, &ResizableDiagramGraphicsViewMixin::sample_clicked);
    QSignalSpy band(&view, &ResizableDiagramGraphicsViewMixin::rubber_band_selected);
    QSignalSpy empty(&view, &ResizableDiagramGraphicsViewMixin::empty_left_clicked);

    // A press on a sample that travels exactly the distance (Manhattan) becomes a band.
    const QPoint at = view.view_point(100.0, 100.0);
    test::press(&view, at);
    // Moving by (d - 1, 1) gives a Manhattan length of exactly d, one more than in the click test.
    // The limit itself already belongs to the band, so the comparison has to include equality.
    test::drag_to(&view, at + QPoint(d - 1, 1));
    ASSERT_NE(view._rubber_band_item, nullptr);
    EXPECT_TRUE(view._rubber_band_active);
    test::release(&view, at + QPoint(d - 1, 1));
    EXPECT_EQ(clicked.count(), 0);
    ASSERT_EQ(band.count(), 1);
    EXPECT_EQ(view._rubber_band_item, nullptr) << "the band leaves the scene at release";

    // Empty canvas without a drag.
    test::press(&view, view.view_point(300.0, 300.0));
    test::release(&view, view.view_point(300.0, 300.0));
    EXPECT_EQ(empty.count(), 1);
}

TEST(DiagramViewRubberBand, BandReportsTheSamplesInsideWithTheReleaseModifiers)
{
    Diagram diagram = default_diagram();
    auto samples = three_samples();
    samples.push_back({QString(), Point{150.0, 120.0}});  // a reference point: never reported
    samples.push_back({QStringLiteral("edge"), Point{250.0, 120.0}});
    TestDiagramView view(diagram, samples);
    QSignalSpy band(&view, &ResizableDiagramGraphicsViewMixin::rubber_band_selected);

    test::press(&view, view.view_point(50.0, 50.0));
    test::drag_to(&view, view.view_point(150.0, 100.0));
    // Ctrl is held during this move and Shift at the release, so a modifier taken from the wrong
    // event shows up in the last check on this band.
    test::drag_to(&view, view.view_point(250.0, 200.0), Qt::ControlModifier);
    // The release point (600, 600) would take in c at (500, 500). Since c must not be reported,
    // the selection uses the rectangle of the last move, which ended at (250, 200), with the point
    // "edge" lying on its right border.
    test::release(&view, view.view_point(600.0, 600.0), Qt::ShiftModifier);
    ASSERT_EQ(band.count(), 1);
    // The band of the last move counts; a point on its border is inside.
    EXPECT_EQ(spied_set(band), (QSet<QString>{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("edge")}));
    EXPECT_EQ(band.at(0).at(1).toInt(), static_cast<int>(Qt::ShiftModifier));

    // Drawn several times, reported once.
    view._sample_point_index = std::vector<std::pair<QString, std::vector<RenderPoint>>>{
        {QStringLiteral("m"),
         {sample_point(QStringLiteral("m"), 60, 60), sample_point(QStringLiteral("m"), 70, 70),
          sample_point(QStringLiteral("m"), 80, 80)}}};
    test::press(&view, view.view_point(50.0, 50.0));
    test::drag_to(&view, view.view_point(90.0, 90.0));
    test::release(&view, view.view_point(90.0, 90.0));
    EXPECT_EQ(spied_set(band, 1), QSet<QString>{QStringLiteral("m")});
}

TEST(DiagramViewRubberBand, BandIsClippedToThePlotCanvas)
{
    Diagram diagram = default_diagram();
    TestDiagramView view(diagram, three_samples());
    // At 50 percent the canvas edge and the pixel edge no longer share the same numbers, so
    // clipping done in viewport pixels instead of scene units would give a wrong corner.
    view.set_zoom_percent(50.0);
    QSignalSpy band(&view, &ResizableDiagramGraphicsViewMixin::rubber_band_selected);
    const double width = 12.0 * 72.0;
    const double height = 9.2 * 72.0;

    test::press(&view, view.view_point(400.0, 300.0));
    test::drag_to(&view, view.view_point(5000.0, 5000.0));
    ASSERT_NE(view._rubber_band_item, nullptr);
    // The drag goes to (5000, 5000) but the shown rectangle ends at (864, 662.4). The legend
    // column to the right is left out, although the scene rectangle covers it.
    EXPECT_EQ(view._rubber_band_item->rect().bottomRight(), QPointF(width, height));
    test::release(&view, view.view_point(5000.0, 5000.0));
    EXPECT_EQ(spied_set(band), QSet<QString>{QStringLiteral("c")});

    // Pressed beside the canvas (over the legend column) and dragged away: empty set.
    test::press(&view, view.view_point(width + 5.0, 300.0));
    test::drag_to(&view, view.view_point(width + 60.0, 350.0));
    test::release(&view, view.view_point(width + 60.0, 350.0));
    ASSERT_EQ(band.count(), 2);
    EXPECT_TRUE(spied_set(band, 1).isEmpty());

    // A zero-width band (a purely vertical drag) reports nothing, even over a sample.
    test::press(&view, view.view_point(100.0, 50.0));
    test::drag_to(&view, view.view_point(100.0, 150.0));
    test::release(&view, view.view_point(100.0, 150.0));
    EXPECT_TRUE(spied_set(band, 2).isEmpty());
}

TEST(DiagramViewRubberBand, CancelledPressesReportNothing)
{
    Diagram diagram = default_diagram();
    TestDiagramView view(diagram, three_samples());
    // The view has to be visible for the later hide() to have an effect, because Qt sends no hide
    // event to a widget that was not shown.
    view.show();
    QSignalSpy clicked(&view, &ResizableDiagramGraphicsViewMixin::sample_clicked);
    QSignalSpy band(&view, &ResizableDiagramGraphicsViewMixin::rubber_band_selected);
    QSignalSpy empty(&view, &ResizableDiagramGraphicsViewMixin::empty_left_clicked);
    const QPoint at = view.view_point(100.0, 100.0);

    // Escape during a band.
    test::press(&view, at);
    test::drag_to(&view, at + QPoint(40, 40));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&view, &escape);
    EXPECT_TRUE(escape.isAccepted());
    EXPECT_FALSE(view._rubber_band_pressed);
    EXPECT_EQ(view._rubber_band_item, nullptr);
    QMouseEvent late_release(QEvent::MouseButtonRelease, QPointF(at), QPointF(at), Qt::LeftButton, Qt::NoButton,
                             Qt::NoModifier);
    // Calls the handler directly to see its answer. With the press already cancelled it must
    // return false, leaving the release unclaimed instead of reporting a band or a click from the
    // old press.
    EXPECT_FALSE(view._finish_rubber_band(&late_release));

    // Focus loss with a pending press, then hiding with a band shown.
    test::press(&view, at);
    QFocusEvent focus_out(QEvent::FocusOut, Qt::OtherFocusReason);
    QApplication::sendEvent(&view, &focus_out);
    // The focus loss has dropped the press, so this release on sample a must not count as a click.
    // The final sum at the end of the test would show it.
    test::release(&view, at);
    test::press(&view, at);
    test::drag_to(&view, at + QPoint(40, 40));
    view.hide();
    EXPECT_EQ(view._rubber_band_item, nullptr);
    test::release(&view, at + QPoint(40, 40));

    // A move without the left button (its release was lost elsewhere) ends the press.
    test::press(&view, at);
    // A hover is a move without a button held. Taking it as the end of the press keeps a band from
    // following the pointer after its release went to another window.
    test::hover(&view, at + QPoint(30, 30));
    EXPECT_FALSE(view._rubber_band_pressed);
    test::release(&view, at + QPoint(30, 30));

    // One sum covers all the ways a press could be cancelled above: any signal emitted by any of
    // them makes it nonzero.
    EXPECT_EQ(clicked.count() + band.count() + empty.count(), 0);
}

TEST(DiagramViewRubberBand, RedrawDuringBandNeverLeavesADeletedItem)
{
    Diagram diagram = default_diagram();
    TestDiagramView view(diagram, three_samples());
    QSignalSpy band(&view, &ResizableDiagramGraphicsViewMixin::rubber_band_selected);
    test::press(&view, view.view_point(50.0, 50.0));
    test::drag_to(&view, view.view_point(150.0, 150.0));
    ASSERT_NE(view._rubber_band_item, nullptr);

    view.redraw();  // clears the scene, the band item with it
    // Clearing a QGraphicsScene deletes its items, so the pointer to the band must be reset along
    // with it. A stale pointer would be dereferenced by the next move or by the release.
    EXPECT_EQ(view._rubber_band_item, nullptr);
    EXPECT_TRUE(view._rubber_band_active) << "the gesture itself goes on";

    test::drag_to(&view, view.view_point(250.0, 200.0));
    ASSERT_NE(view._rubber_band_item, nullptr) << "the next move draws the band anew";
    EXPECT_EQ(view._rubber_band_item->scene(), view.scene());
    // This redraw comes after the last move, so no band item exists at the release. The selection
    // must still be a and b, which means the rectangle is kept apart from the item that shows it.
    view.redraw();
    test::release(&view, view.view_point(250.0, 200.0));
    ASSERT_EQ(band.count(), 1);
    EXPECT_EQ(spied_set(band), (QSet<QString>{QStringLiteral("a"), QStringLiteral("b")}));
    view.cancel_rubber_band();  // safe in any state
}

TEST(DiagramViewRubberBand, WorksThroughTheTestMouseHelpers)
{
    Diagram diagram = default_diagram();
    TestDiagramView view(diagram, three_samples());
    QSignalSpy clicked(&view, &ResizableDiagramGraphicsViewMixin::sample_clicked);
    QSignalSpy band(&view, &ResizableDiagramGraphicsViewMixin::rubber_band_selected);
    QSignalSpy empty(&view, &ResizableDiagramGraphicsViewMixin::empty_left_clicked);
    QWidget* viewport = view.viewport();
    // QTest sends its events straight to the viewport, whereas the tests above use the helpers
    // from the test namespace. Both ways must lead to the same click, empty click and band.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, view.view_point(200.0, 150.0));
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, view.view_point(400.0, 400.0));
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, view.view_point(50.0, 50.0));
    QTest::mouseMove(viewport, view.view_point(120.0, 120.0));
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, view.view_point(120.0, 120.0));
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toString(), QStringLiteral("b"));
    EXPECT_TRUE(clicked.at(0).at(1).toBool());
    EXPECT_EQ(empty.count(), 1);
    ASSERT_EQ(band.count(), 1);
    EXPECT_EQ(spied_set(band), QSet<QString>{QStringLiteral("a")});
}

TEST(DiagramViewRubberBand, CombineRules)
{
    // The sets share b on purpose. With {a, b} before and {b, c} in the band, no modifier replaces
    // and gives {b, c}, Shift adds and gives {a, b, c}, and Ctrl flips the members of the band and
    // gives {a, c}.
    const QSet<QString> previous{QStringLiteral("a"), QStringLiteral("b")};
    const QSet<QString> in_band{QStringLiteral("b"), QStringLiteral("c")};
    const struct {
        int modifiers;
        QSet<QString> expected;
    } cases[] = {
        {Qt::NoModifier, {QStringLiteral("b"), QStringLiteral("c")}},
        {Qt::AltModifier | Qt::KeypadModifier, {QStringLiteral("b"), QStringLiteral("c")}},
        {Qt::ShiftModifier, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}},
        {Qt::ControlModifier, {QStringLiteral("a"), QStringLiteral("c")}},
        {Qt::ControlModifier | Qt::ShiftModifier, {QStringLiteral("a"), QStringLiteral("c")}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(combine_rubber_band_selection(previous, in_band, c.modifiers), c.expected) << c.modifiers;
    }
    // An empty band clears the selection without modifiers, but under Ctrl there is nothing to
    // flip and the previous selection stays as it was.
    EXPECT_EQ(combine_rubber_band_selection(previous, {}, Qt::NoModifier), QSet<QString>{});
    EXPECT_EQ(combine_rubber_band_selection(previous, {}, Qt::ControlModifier), previous);
    // The corners are given from bottom right to top left, so the function has to put them in
    // order first: from (50, 50) to (10, 20) becomes origin (10, 20) with size 40 x 30. An
    // unordered rectangle would have negative sides.
    EXPECT_EQ(clipped_rubber_band_scene_rect({50, 50}, {10, 20}, {0, 0, 100, 100}), QRectF(10, 20, 40, 30));
    EXPECT_TRUE(clipped_rubber_band_scene_rect({150, 150}, {200, 200}, {0, 0, 100, 100}).isEmpty());
}

// ---------------------------------------------------------------- resize grip

TEST(DiagramViewGrip, HitDiscOfSixteenPixelsAtEveryZoom)
{
    Diagram diagram = default_diagram();
    TestDiagramView view(diagram);
    for (const double zoom : {10.0, 100.0, 800.0}) {
        view.set_zoom_percent(zoom);
        const QPoint anchor = view.grip_point();
        // The distance is measured in viewport pixels, so the same offsets hold from 10 to 800
        // percent. A point exactly 16 pixels away still hits.
        EXPECT_TRUE(view._resize_corner_at(anchor + QPoint(16, 0))) << zoom;
        EXPECT_FALSE(view._resize_corner_at(anchor + QPoint(12, 11))) << zoom;  // 16.28 px away
    }
    // The grip item keeps 12-pixel legs on screen.
    QGraphicsItem* grip = nullptr;
    // The grip is found by its z value, so no other item of the scene may use the same one; with a
    // duplicate the loop would keep the last match.
    for (QGraphicsItem* item : view.scene()->items()) {
        if (item->zValue() == RESIZE_HANDLE_Z_VALUE) grip = item;
    }
    ASSERT_NE(grip, nullptr);
    EXPECT_TRUE(grip->flags() & QGraphicsItem::ItemIgnoresTransformations);
    // The polygon lies wholly up and left of its anchor at (0, 0), the canvas corner. With
    // transformations ignored these numbers are screen pixels at any zoom.
    EXPECT_EQ(static_cast<QGraphicsPolygonItem*>(grip)->polygon().boundingRect(), QRectF(-12.0, -12.0, 12.0, 12.0));
    EXPECT_EQ(grip->toolTip(), RESIZE_HANDLE_TOOLTIP);
}

TEST(DiagramViewGrip, DragResizesFromThePressWithAndWithoutTheLock)
{
    // Pixels are divided by the zoom and then by 72: at 200 percent, 144 x 72 pixels are 1 x 0.5
    // cm and give 13.0 x 9.7. Under the lock the height follows from the starting ratio, 12.0 /
    // 9.2, so a width of 13.0 gives about 9.97. The width does not go below 4.0 cm.
    const struct {
        double zoom;
        QPoint delta;
        bool lock;
        double width;
        double height;
    } cases[] = {
        {100.0, {72, 0}, false, 13.0, 9.2},
        {100.0, {72, 0}, true, 13.0, 13.0 / (12.0 / 9.2)},
        {200.0, {144, 72}, false, 13.0, 9.7},
        {100.0, {36, 36}, true, 12.5, 12.5 / (12.0 / 9.2)},  // a tie: the width drives
        {100.0, {-5000, 0}, false, 4.0, 9.2},
    };
    for (const auto& c : cases) {
        Diagram diagram = default_diagram();
        TestDiagramView view(diagram);
        view.set_zoom_percent(c.zoom);
        // Above 100 percent the bottom right corner can lie outside the visible part. Scrolling to
        // both ends first brings the grip there before its position is read.
        view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->maximum());
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
        // The lock is passed as a function, not as a value, so the view can ask for it again while
        // a drag is running. The lambda refers to the loop variable, which outlives the view made
        // in the same round.
        view.configure_diagram_resize([&] { return c.lock; }, [] {});
        const QPoint start = view.grip_point();
        test::press(&view, start);
        ASSERT_TRUE(view._resize_corner.has_value());
        test::drag_to(&view, start + c.delta);
        test::release(&view, start + c.delta);
        EXPECT_NEAR(diagram.figure_width, c.width, 1e-9) << c.zoom << " " << c.delta.x();
        EXPECT_NEAR(diagram.figure_height, c.height, 1e-9) << c.zoom << " " << c.delta.x();
        EXPECT_FALSE(view._resize_corner.has_value());
    }
}

TEST(DiagramViewGrip, PastTheMinimumAndBackGrowsFromTheFirstPixelInside)
{
    Diagram diagram = default_diagram();
    TestDiagramView view(diagram);
    const QPoint start = view.grip_point();
    test::press(&view, start);
    // 1000 pixels to the left would take 13.9 cm off the width, so it stops at the minimum of 4.0.
    test::drag_to(&view, start + QPoint(-1000, 0));
    EXPECT_DOUBLE_EQ(diagram.figure_width, 4.0);
    test::drag_to(&view, start + QPoint(-575, 0));  // 8 cm less would be 4.0 at -576
    // At -575 pixels the width is 12 - 7.986 = 4.014 cm, because it is worked out from the press
    // and not from the clamped size. Adding the 425 pixels of way back to the clamped 4.0 would
    // give about 9.9 instead.
    EXPECT_NEAR(diagram.figure_width, 12.0 - 575.0 / 72.0, 1e-9);
    test::release(&view, start + QPoint(-575, 0));
}

TEST(DiagramViewGrip, LivePreviewIsThrottledAndTheLastSizeIsAlwaysDrawn)
{
    Diagram diagram = default_diagram();
    TestDiagramView view(diagram);
    // The throttle reads this settable clock, in seconds, so the time between moves is exact. The
    // Qt timer itself still runs in real time.
    view.clock = 100.0;
    int changed = 0;
    view.configure_diagram_resize([] { return false; }, [&] { ++changed; });
    const QPoint start = view.grip_point();
    test::press(&view, start);
    const int before = view.redraw_count;

    test::drag_to(&view, start + QPoint(10, 0));  // the first move redraws at once
    EXPECT_EQ(view.redraw_count, before + 1);
    EXPECT_TRUE(view.preview_flags.back());
    // The last redraw saw the preview flag set, yet it is already down again here. It must be
    // raised only around the preview redraw, or a later full redraw would be taken for a preview.
    EXPECT_FALSE(view.is_interactive_resize_preview);

    view.clock = 100.005;  // 5 ms later: the timer waits out the 15 ms left
    test::drag_to(&view, start + QPoint(20, 0));
    EXPECT_EQ(view.redraw_count, before + 1);
    ASSERT_TRUE(view._resize_preview_timer->isActive());
    EXPECT_EQ(view._resize_preview_timer->interval(), 15);
    view.clock = 100.010;
    test::drag_to(&view, start + QPoint(30, 0));
    // By the clock only 10 ms remain at this move, but the interval still reads 15. Restarting the
    // timer on each move would push the redraw back for as long as the mouse keeps moving.
    EXPECT_EQ(view.redraw_count, before + 1);
    EXPECT_EQ(view._resize_preview_timer->interval(), 15) << "an armed timer is left alone";

    // 20.3 ms after the first redraw the interval of 20 ms is over by the clock, so the timer may
    // draw when it fires. The loop waits in real time for that, at most about a second.
    view.clock = 100.0203;
    for (int i = 0; i < 200 && view.redraw_count < before + 2; ++i) QTest::qWait(5);
    EXPECT_EQ(view.redraw_count, before + 2);
    EXPECT_NEAR(diagram.figure_width, 12.0 + 30.0 / 72.0, 1e-9) << "the timer draws the latest size";
    EXPECT_TRUE(view.preview_flags.back());
    EXPECT_EQ(changed, 2);

    // 0.4 ms before the interval ends the timer still waits one millisecond.
    view.clock = 100.0203 + 0.0196;
    test::drag_to(&view, start + QPoint(40, 0));
    // The remaining 0.4 ms is rounded up to 1. Rounded down it would give a timer of zero, which
    // could fire before the interval has passed by the clock.
    EXPECT_EQ(view._resize_preview_timer->interval(), 1);

    test::release(&view, start + QPoint(50, 0));
    EXPECT_FALSE(view._resize_preview_timer->isActive());
    EXPECT_FALSE(view.preview_flags.back()) << "the final redraw is a full one";
    EXPECT_NEAR(diagram.figure_width, 12.0 + 50.0 / 72.0, 1e-9);
    // The callback runs once for each size drawn: the first move, the timer and the release. The
    // moves to 20 and 40 drew nothing themselves, and the release replaces the pending preview
    // with the size at its own position.
    EXPECT_EQ(changed, 3);
}

TEST(DiagramViewGrip, PressAndReleaseWithoutMoveRedrawsOnceAndLogs)
{
    Diagram diagram = default_diagram();
    TestDiagramView view(diagram);
    // The capture starts after the view has been built and drawn, so its first line comes from the
    // press and not from the set-up.
    PerformanceLogCapture capture;
    int changed = 0;
    view.configure_diagram_resize([] { return false; }, [&] { ++changed; });
    const int before = view.redraw_count;
    test::press(&view, view.grip_point());
    test::release(&view, view.grip_point());
    // The final redraw does not depend on a move, so a mere click on the grip also draws once in
    // full and reports once, with the size left exactly as it was.
    EXPECT_EQ(view.redraw_count, before + 1);
    EXPECT_FALSE(view.preview_flags.back());
    EXPECT_EQ(changed, 1);
    EXPECT_DOUBLE_EQ(diagram.figure_width, 12.0);
    EXPECT_DOUBLE_EQ(diagram.figure_height, 9.2);

    ASSERT_GE(capture.lines().size(), 3u);
    EXPECT_TRUE(capture.lines().front().startsWith(QStringLiteral("[Varonite perf] resize.mouse_press: 0.000 ms width=12.0 height=9.2 view_scale=1.0 fit_in_view_during_drag=False")))
        << capture.lines().front().toStdString();
    const QString& final_line = capture.lines().back();
    EXPECT_TRUE(final_line.startsWith(QStringLiteral("[Varonite perf] resize.render_final: "))) << final_line.toStdString();
    // The counters are matched as one run of text, so their order, names and spacing are part of
    // the check. The times in the line vary and are therefore left out, apart from the fixed zero
    // for a drag without previews.
    EXPECT_TRUE(final_line.contains(QStringLiteral(" points=0 lines=0 polylines=0 polygons=0 texts=1 legend_entries=0 "
                                                   "panels=0 series=0 primitives=1 preview_renders=0 ")))
        << final_line.toStdString();
    EXPECT_TRUE(final_line.contains(QStringLiteral("coalesced_mouse_moves=0 preview_request_to_finish_ms=0.000 "
                                                   "fit_in_view_during_drag=False")))
        << final_line.toStdString();
}

TEST(DiagramViewGrip, BeforeAnyRenderNothingHitsTheGrip)
{
    Diagram diagram = default_diagram();
    TestDiagramView view(diagram);
    const QPoint anchor = view.grip_point();
    view.redraw();
    // Shows that the anchor does hit once a picture exists. The failures below then come from the
    // dropped picture and not from a badly chosen point.
    EXPECT_TRUE(view._resize_corner_at(anchor));
    // The view draws itself on construction, so the state without a picture has to be made by
    // hand. The subclass does that by resetting the rendered result, after which begin, continue
    // and finish must all decline instead of reading it.
    struct Blank : public TestDiagramView {
        using TestDiagramView::TestDiagramView;
        void forget() { _rendered.reset(); }
    };
    Blank blank(diagram);
    blank.forget();
    EXPECT_FALSE(blank._resize_corner_at(anchor));
    EXPECT_FALSE(blank._begin_diagram_resize(anchor));
    EXPECT_FALSE(blank._continue_diagram_resize(anchor));
    EXPECT_FALSE(blank._finish_diagram_resize(anchor));
}

// ---------------------------------------------------------------- size controls

TEST(DiagramViewSizeControls, ReadoutFollowsTheDragAndTheLockBox)
{
    // The label and readout texts are compared in English, so the interface language is fixed for
    // this test before the controls are created.
    testing_support::EnglishInterface english;
    Diagram diagram = default_diagram();
    TestDiagramView view(diagram);
    QWidget page;
    auto* form = new QFormLayout(&page);
    const auto [lock, readout] = install_diagram_resize_controls(form, &view, diagram);
    EXPECT_EQ(form->rowCount(), 2);
    EXPECT_EQ(lock->text(), QStringLiteral("Lock aspect ratio"));
    EXPECT_FALSE(lock->isChecked());
    EXPECT_EQ(readout->text(), QStringLiteral("Size: 12.0 x 9.2 cm  Aspect ratio: 1.30"));

    const int redraws = view.redraw_count;
    lock->setChecked(true);
    EXPECT_TRUE(diagram.lock_aspect_ratio);
    EXPECT_EQ(view.redraw_count, redraws) << "the lock takes effect at the next drag";

    const QPoint start = view.grip_point();
    test::press(&view, start);
    test::drag_to(&view, start + QPoint(72, 0));
    // With the lock on, 72 pixels widen the diagram to 13.0 cm and the height becomes 13.0 / 1.304
    // = 9.97, shown as 10.0. The ratio is taken from the unrounded sizes and stays at 1.30.
    EXPECT_EQ(readout->text(), QStringLiteral("Size: 13.0 x 10.0 cm  Aspect ratio: 1.30"));
    lock->setChecked(false);  // mid-drag: the next move deforms
    test::drag_to(&view, start + QPoint(144, 0));
    test::release(&view, start + QPoint(144, 0));
    // After unlocking in mid-drag the height is 9.2 again, not the 9.97 of the locked move,
    // because each move starts from the size at the press. 14.0 / 9.2 gives the ratio 1.52.
    EXPECT_EQ(readout->text(), QStringLiteral("Size: 14.0 x 9.2 cm  Aspect ratio: 1.52"));

    diagram.resize(40.0, 3.0);
    // Resizing the diagram directly does not go through the view, so the readout has to be
    // refreshed by hand here.
    view.refresh_diagram_size_controls();
    EXPECT_EQ(readout->text(), QStringLiteral("Size: 40.0 x 3.0 cm  Aspect ratio: 13.33"));
    // Both functions are called without a further check later on, so an empty one is refused when
    // it is set and not in the middle of a drag.
    EXPECT_THROW(view.configure_diagram_resize({}, [] {}), InvalidValueError);
    EXPECT_THROW(view.configure_diagram_resize([] { return true; }, {}), InvalidValueError);
}

// ---------------------------------------------------------------- legend

TEST(DiagramViewLegend, DragToAFreePositionAndReset)
{
    Diagram diagram = default_diagram();
    DiagramStyle& style = diagram.diagram_style();
    // The offsets shift the legend from its place at the right. They are nonzero so that the grab
    // has something to fold into the free position; dropping them without that would make the
    // legend jump by (6, 4).
    style.legend_offset_x = 6.0;
    style.legend_offset_y = 4.0;
    TestDiagramView view(diagram);
    view.set_zoom_percent(200.0);
    // A copy is needed because each redraw produces new bounds, while the expected positions below
    // are all relative to the place before the drag.
    const Rect box = *view.rendered()->legend_bounds;

    // One scene unit outside the box misses; its edge hits.
    EXPECT_FALSE(view._begin_legend_drag(view.view_point(box.left - 1.0, box.top + 5.0)));
    const QPoint grab = view.view_point(box.left, box.top + 5.0);
    test::press(&view, grab);
    ASSERT_TRUE(view._legend_drag_start_scene.has_value());
    EXPECT_EQ(style.legend_position, LegendPosition::FREE);
    EXPECT_DOUBLE_EQ(style.legend_x, box.left) << "the legend does not jump when grabbed";
    EXPECT_DOUBLE_EQ(style.legend_offset_x, 0.0);

    // 100 screen pixels at 200 % are 50 scene units.
    test::drag_to(&view, grab + QPoint(-100, 60));
    test::release(&view, grab + QPoint(-100, 60));
    EXPECT_FALSE(view._legend_drag_start_scene.has_value());
    EXPECT_DOUBLE_EQ(style.legend_x, box.left - 50.0);
    EXPECT_DOUBLE_EQ(style.legend_y, box.top + 30.0);
    EXPECT_DOUBLE_EQ(view.rendered()->legend_bounds->left, box.left - 50.0);

    // A free legend keeps its place when the canvas grows.
    diagram.resize(20.0, 9.2);
    view.redraw();
    // Growing from 12 to 20 cm moves the right edge of the plot by 576 units. A legend still tied
    // to that edge would go with it; a free one stays at its own coordinates.
    EXPECT_DOUBLE_EQ(view.rendered()->legend_bounds->left, box.left - 50.0);

    QWidget page;
    auto* form = new QFormLayout(&page);
    QPushButton* reset = install_legend_position_controls(form, &view);
    EXPECT_EQ(reset->text(), QStringLiteral("Reset legend position"));
    EXPECT_EQ(reset->toolTip(), QStringLiteral("Restablecer posición de leyenda"));
    const int redraws = view.redraw_count;
    reset->click();
    EXPECT_EQ(style.legend_position, LegendPosition::RIGHT);
    EXPECT_EQ(std::make_tuple(style.legend_x, style.legend_y, style.legend_offset_x, style.legend_offset_y),
              std::make_tuple(0.0, 0.0, 0.0, 0.0));
    // The second click finds all values already at their defaults. It still redraws, so reset does
    // not compare before it acts.
    reset->click();
    EXPECT_EQ(view.redraw_count, redraws + 2) << "reset always redraws";
}

TEST(DiagramViewLegend, HiddenLegendIgnoresPressAndHover)
{
    Diagram diagram = default_diagram();
    TestDiagramView view(diagram, {}, false);
    // This point lies 20 units right of the plot canvas, where the legend column would be. With
    // the legend off, every step of the drag and the hover must decline there.
    const QPoint right_of_plot = view.view_point(12.0 * 72.0 + 20.0, 30.0);
    EXPECT_FALSE(view._legend_bounds_at(right_of_plot));
    EXPECT_FALSE(view._begin_legend_drag(right_of_plot));
    EXPECT_FALSE(view._update_legend_hover(right_of_plot));
    EXPECT_FALSE(view._continue_legend_drag(right_of_plot));
    EXPECT_FALSE(view._finish_legend_drag(right_of_plot));
}

// ---------------------------------------------------------------- axis titles

TEST(DiagramViewAxisTitles, DragKeepsTheGrabPointClampsToThePlotAndResets)
{
    Diagram diagram = default_diagram();
    TestDiagramView view(diagram);
    // A reference into the diagram, so the offsets written by the drag and erased by the reset can
    // be read here without fetching the style again.
    DiagramStyle& style = diagram.diagram_style();
    ASSERT_TRUE(view._axis_title_bounds.contains(X_AXIS_TITLE));
    EXPECT_EQ(view.text_items.front()->toolTip(), AXIS_TITLE_DRAG_TOOLTIP);
    // The box and the original position are copied before the press, since each move draws again
    // and registers new bounds for the title.
    const Rect box = view._axis_title_bounds.at(X_AXIS_TITLE);
    const Point original = view._rendered_axis_title(X_AXIS_TITLE)->position;

    // Grabbed at its right end and moved by (10, 0) scene units.
    const QPoint grab = view.view_point(box.right - 1.0, (box.top + box.bottom) / 2.0);
    test::press(&view, grab);
    ASSERT_EQ(view._axis_title_drag_key, X_AXIS_TITLE);
    test::drag_to(&view, grab + QPoint(10, 0));
    // At 100 percent 10 pixels are 10 scene units. Grabbing near the right end matters here: a
    // title that centred itself on the pointer would jump by almost half its width.
    EXPECT_DOUBLE_EQ(view._rendered_axis_title(X_AXIS_TITLE)->position.x, original.x + 10.0);
    EXPECT_DOUBLE_EQ(style.axis_title_offsets.at(X_AXIS_TITLE).x, 10.0);

    // Far right: the title's box stops at the plot canvas, not in the legend's room.
    test::drag_to(&view, grab + QPoint(3000, 0));
    const Rect clamped = view._axis_title_bounds.at(X_AXIS_TITLE);
    // The limit applies to the right edge of the box and not to its centre, and to the plot's 864
    // units and not to the wider canvas with the legend.
    EXPECT_NEAR(clamped.right, 12.0 * 72.0, 1e-6);

    // Back to the press point: the entry goes rather than holding (0, 0).
    test::drag_to(&view, grab);
    // The offset follows from the distance to the press, so returning there undoes the clamped
    // move as well. An erased entry means the title is at its default place, and the map holds
    // only titles that were really moved.
    EXPECT_FALSE(style.axis_title_offsets.contains(X_AXIS_TITLE));
    test::release(&view, grab);
    EXPECT_FALSE(view._axis_title_drag_key.has_value());

    test::press(&view, grab);
    test::drag_to(&view, grab + QPoint(-40, -200));
    test::release(&view, grab + QPoint(-40, -200));
    ASSERT_TRUE(style.axis_title_offsets.contains(X_AXIS_TITLE));
    // Changed only to show that this reset touches the title offsets alone; the legend's own reset
    // would put it back to RIGHT.
    style.legend_position = LegendPosition::FREE;
    QWidget page;
    auto* form = new QFormLayout(&page);
    QPushButton* reset = install_axis_title_position_controls(form, &view);
    EXPECT_EQ(reset->text(), QStringLiteral("Reset axis title positions"));
    const int redraws = view.redraw_count;
    reset->click();
    EXPECT_TRUE(style.axis_title_offsets.empty());
    EXPECT_EQ(style.legend_position, LegendPosition::FREE) << "the legend is left alone";
    reset->click();
    EXPECT_EQ(view.redraw_count, redraws + 2);
}

TEST(DiagramViewAxisTitles, OnlyDraggableTitlesWithAKeyAreRegistered)
{
    Diagram diagram = default_diagram();
    TestDiagramView view(diagram);
    // Each of the two extra texts fails one condition: the first has a key but is not draggable,
    // the second is draggable but has no key. Neither may be registered, as an offset could not be
    // stored without a key.
    RenderText fixed;
    fixed.kind = QStringLiteral("axis_title");
    fixed.role = AXIS_TITLE_ROLE;
    fixed.text = QStringLiteral("Fixed");
    fixed.text_id = QStringLiteral("fixed_title");
    fixed.position = {100.0, 100.0};
    fixed.font_size = 10.0;
    fixed.anchor = QStringLiteral("center");
    fixed.tooltip = QStringLiteral("own tooltip");
    RenderText unnamed = fixed;
    unnamed.text_id.clear();
    unnamed.draggable = true;
    unnamed.position = {300.0, 100.0};
    view.extra_texts = {fixed, unnamed};
    view.redraw();
    EXPECT_EQ(view._axis_title_bounds.size(), 1u);
    // The last text is the draggable one without a key. It keeps its own tool tip instead of the
    // drag hint, which would promise a gesture that does not work on it.
    EXPECT_EQ(view.text_items.back()->toolTip(), QStringLiteral("own tooltip"));
    EXPECT_FALSE(view._begin_axis_title_drag(view.view_point(100.0, 100.0)));

    // The text is still in the rendered picture after this call, but its registration is gone. The
    // lookup must go by the registered titles, so a press at the same spot finds nothing.
    view._clear_axis_title_items();
    const Rect box = render_text_bounds(view.rendered()->texts.front());
    EXPECT_FALSE(view._axis_title_key_at(view.view_point((box.left + box.right) / 2, (box.top + box.bottom) / 2)));
}

// ---------------------------------------------------------------- press order

TEST(DiagramViewPressOrder, GripThenLegendThenAxisTitleThenSample)
{
    Diagram diagram = default_diagram();
    diagram.diagram_style().legend_position = LegendPosition::FREE;
    // Legend and a sample at the grip corner; the x title reaches there too once dragged.
    diagram.diagram_style().legend_x = 12.0 * 72.0 - 40.0;
    diagram.diagram_style().legend_y = 9.2 * 72.0 - 20.0;
    TestDiagramView view(diagram, {{QStringLiteral("s"), Point{12.0 * 72.0 - 2.0, 9.2 * 72.0 - 2.0}}});
    // Grip, legend and sample s all lie under this point, 2 units in from the canvas corner. The
    // press must go to the grip alone, which the empty legend state confirms.
    const QPoint corner = view.view_point(12.0 * 72.0 - 2.0, 9.2 * 72.0 - 2.0);
    test::press(&view, corner);
    EXPECT_TRUE(view._resize_corner.has_value());
    EXPECT_FALSE(view._legend_drag_start_scene.has_value());
    test::release(&view, corner);

    const Rect legend = *view.rendered()->legend_bounds;
    // 5 units inside the legend's top left corner is outside the grip's disc of 16 pixels, so here
    // the legend is the first to match.
    const QPoint in_legend = view.view_point(legend.left + 5.0, legend.top + 5.0);
    test::press(&view, in_legend);
    EXPECT_TRUE(view._legend_drag_start_scene.has_value());
    test::release(&view, in_legend);

    const Rect title = view._axis_title_bounds.at(X_AXIS_TITLE);
    // The sample is placed in the middle of the title, and the redraw is needed to bring it into
    // the picture. No click reported at the release shows that the title took the press.
    view.samples = {{QStringLiteral("t"), Point{(title.left + title.right) / 2, (title.top + title.bottom) / 2}}};
    view.redraw();
    QSignalSpy clicked(&view, &ResizableDiagramGraphicsViewMixin::sample_clicked);
    const QPoint on_title = view.view_point((title.left + title.right) / 2, (title.top + title.bottom) / 2);
    test::press(&view, on_title);
    EXPECT_EQ(view._axis_title_drag_key, X_AXIS_TITLE);
    test::release(&view, on_title);
    EXPECT_EQ(clicked.count(), 0);
}

// ---------------------------------------------------------------- zoom bar

TEST(DiagramZoomBar, FollowsTheBoundViewOnly)
{
    // Declared before both views, so the bar is destroyed after them. View b is still bound when
    // it goes, and the bar has to cope with that.
    DiagramZoomControl bar;
    EXPECT_TRUE(bar.isHidden());
    // The casts give the list one element type, without which the loop could not deduce what it
    // runs over: buttons and spin box share only the QWidget base.
    for (QWidget* control : {static_cast<QWidget*>(bar.zoom_out_button), static_cast<QWidget*>(bar.zoom_percent),
                             static_cast<QWidget*>(bar.zoom_in_button), static_cast<QWidget*>(bar.reset_button),
                             static_cast<QWidget*>(bar.fit_button)}) {
        EXPECT_FALSE(control->isEnabled());
    }
    Diagram diagram_a = default_diagram();
    Diagram diagram_b = default_diagram();
    TestDiagramView a(diagram_a);
    TestDiagramView b(diagram_b);
    a.set_zoom_percent(100.0);
    bar.set_active_view(&a);
    // Binding the same view again must not connect it a second time. A leftover second connection
    // would show after the switch below, when a still moves the bar.
    bar.set_active_view(&a);
    EXPECT_FALSE(bar.isHidden());
    EXPECT_TRUE(bar.zoom_in_button->isEnabled());
    EXPECT_DOUBLE_EQ(bar.zoom_percent->value(), 100.0);

    bar.zoom_in_button->click();
    EXPECT_DOUBLE_EQ(bar.zoom_percent->value(), 115.0);
    bar.reset_button->click();
    bar.zoom_out_button->click();
    // The zoom is 86.957 and the bar rounds it to 87.0. If showing a value sent it back, the view
    // would end up at 87.0 as well, which the next check rules out.
    EXPECT_DOUBLE_EQ(bar.zoom_percent->value(), 87.0);
    EXPECT_NEAR(a.current_zoom_percent(), 100.0 / 1.15, 1e-9) << "what the bar shows is not sent back";

    // Bound twice, then switched: A no longer moves the bar.
    b.set_zoom_percent(300.0);
    bar.set_active_view(&b);
    EXPECT_DOUBLE_EQ(bar.zoom_percent->value(), 300.0);
    // This step takes a from 86.96 back to 100, yet the bar keeps the 300 of b. The same step on b
    // is shown, as 300 * 1.15 = 345.
    test::wheel(&a, QPoint(50, 50), 120);
    EXPECT_DOUBLE_EQ(bar.zoom_percent->value(), 300.0);
    test::wheel(&b, QPoint(50, 50), 120);
    EXPECT_DOUBLE_EQ(bar.zoom_percent->value(), 345.0);

    bar.zoom_percent->stepUp();
    // The spin box steps by 5 percentage points, from 345 to 350, unlike the buttons and the
    // wheel, which multiply by a factor. A step is sent to the bound view at once.
    EXPECT_NEAR(b.current_zoom_percent(), 350.0, 1e-9);
    bar.reset_button->click();
    EXPECT_DOUBLE_EQ(bar.zoom_percent->value(), 100.0);

    QWidget not_a_view;
    // A widget that is not a diagram view unbinds the bar and hides it. The value of 100 after
    // binding b again shows that the click in between did not reach b, which would otherwise stand
    // at 115.
    bar.set_active_view(&not_a_view);
    EXPECT_TRUE(bar.isHidden());
    bar.zoom_in_button->click();  // unbound: nothing happens
    bar.set_active_view(&b);
    EXPECT_FALSE(bar.isHidden());
    EXPECT_DOUBLE_EQ(bar.zoom_percent->value(), 100.0);
}

TEST(DiagramZoomBar, ShowsTheRealZoomAfterAFitOutsideTheLimits)
{
    Diagram diagram = default_diagram();
    diagram.resize(40.0, 30.0);
    TestDiagramView view(diagram);
    view.resize(120, 90);
    DiagramZoomControl bar;
    bar.set_active_view(&view);
    bar.fit_button->click();
    const double fitted = view.current_zoom_percent();
    ASSERT_LT(fitted, 10.0);
    // The spin box normally starts at 10 and would clamp the fitted value, so its range has to
    // open up to show it. The tolerance of 0.05 allows for rounding to one decimal.
    EXPECT_NEAR(bar.zoom_percent->value(), fitted, 0.05);
    EXPECT_NEAR(view.current_zoom_percent(), fitted, 1e-12) << "showing it does not zoom the view";

    bar.zoom_in_button->click();
    EXPECT_DOUBLE_EQ(bar.zoom_percent->value(), 10.0);
    // Had the range stayed open, a user could go on to enter values under the limit of the view.
    EXPECT_DOUBLE_EQ(bar.zoom_percent->minimum(), 10.0) << "back in range, the limits hold again";
}

TEST(DiagramZoomBar, TypedValueZoomsOnceOnEnter)
{
    Diagram diagram = default_diagram();
    TestDiagramView view(diagram);
    DiagramZoomControl bar;
    bar.set_active_view(&view);
    bar.show();
    QSignalSpy spy(&view, &ResizableDiagramGraphicsViewMixin::zoom_changed);
    bar.zoom_percent->setFocus();
    // Selecting the whole text makes the typed digits replace the shown value instead of being
    // inserted into it.
    bar.zoom_percent->selectAll();
    QTest::keyClicks(bar.zoom_percent, QStringLiteral("250"));
    // While 250 is typed the text passes through 2 and 25. Zooming on each of them would redraw
    // the view at sizes nobody asked for, so the value is taken over only with Enter, and exactly
    // once.
    EXPECT_EQ(spy.count(), 0);
    QTest::keyClick(bar.zoom_percent, Qt::Key_Return);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_NEAR(view.current_zoom_percent(), 250.0, 1e-9);
}

}  // namespace
}  // namespace varonite

/*
 * Follows a guide image from tracing its axes to drawing it behind a diagram. Synthetic mouse, key
 * and wheel events make the canvas emit axis lines and drags; the calibration dialog stores such
 * lines and accepts them once lines and ranges are valid; the panel turns the dialog's outcome
 * into the diagram's calibrated image, which is the state its controls show. The last test checks
 * how render images become cropped and stretched pixmap items. File chooser, warnings and
 * calibration dialog are replaced through global hooks, which the fixture restores after each of
 * its tests.
 */
#include "ui/views/calibrated_template_image.h"
#include "ui/views/custom_template_canvas.h"
#include "ui/kit/kit_dialogs.h"

#include "core/diagram/diagram.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGraphicsLineItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace varonite;

namespace {

// Delivers the event synchronously, so its signals have been emitted when this returns. The
// position is local to the target, and the global one is derived from it.
void send_mouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
                Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), button, buttons, modifiers);
    QApplication::sendEvent(target, &event);
}

// The move carries no changed button but keeps the left one in the held set, while the release
// names the left button and leaves the held set empty, as real mouse input does.
void drag(QWidget* viewport, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    send_mouse(viewport, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, modifiers);
    send_mouse(viewport, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, modifiers);
    send_mouse(viewport, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, modifiers);
}

// A failed save marks the test as failed but still returns the path. The picture lasts only as
// long as the temporary directory, so the caller must keep that alive.
QString write_png(const QTemporaryDir& dir, const QString& name, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path));
    return path;
}

ImageAxisLine line(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y1}}; }

// A canvas with an identity transform over a 400 x 300 scene, shown offscreen.
struct Canvas {
    Canvas()
    {
        scene.setSceneRect(0, 0, 400, 300);
        view.setScene(&scene);
        view.fit_scene(false);
        view.resetTransform();
        view.resize(420, 320);
        view.show();
    }
    // Declared before the view so that it is destroyed after it: the view holds a plain pointer to
    // this scene.
    QGraphicsScene scene;
    CustomTemplateGraphicsView view;
};

class KitDialogsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Collects the text instead of opening a modal box, which would block the test. The lambda
        // captures the fixture, so the hook must not outlive it.
        kit_dialogs().warning = [this](QWidget*, const QString& text) { warnings << text; };
    }
    void TearDown() override
    {
        // Runs even when an ASSERT ends a test early, so neither hook stays behind with references
        // to that test's locals.
        reset_kit_dialogs();
        CalibratedTemplateImagePanel::reset_calibration_runner();
    }
    QStringList warnings;
};

}  // namespace

TEST(CustomTemplateCanvas, TracesAxisLinesWithOptionalSnapping)
{
    Canvas canvas;
    QSignalSpy drawn(&canvas.view, &CustomTemplateGraphicsView::axis_drawn);
    QSignalSpy angles(&canvas.view, &CustomTemplateGraphicsView::angle_changed);
    // Without an active axis a left drag pans the view. Choosing an axis turns panning off, which
    // leaves the drag free to trace a line.
    EXPECT_EQ(canvas.view.dragMode(), QGraphicsView::ScrollHandDrag);
    canvas.view.set_active_axis(QStringLiteral("x"));
    EXPECT_EQ(canvas.view.dragMode(), QGraphicsView::NoDrag);
    QWidget* viewport = canvas.view.viewport();
    const QPoint origin = canvas.view.mapFromScene(QPointF(50, 200));

    // The drag rises 12 units over 100, and Shift flattens it. The signal's arguments are the
    // axis, the start x and y, the end x and y, and the angle.
    drag(viewport, origin, origin + QPoint(100, -12), Qt::ShiftModifier);
    ASSERT_EQ(drawn.count(), 1);
    QList<QVariant> args = drawn.takeFirst();
    EXPECT_EQ(args[0].toString(), "x");
    EXPECT_DOUBLE_EQ(args[2].toDouble(), args[4].toDouble());  // snapped horizontal
    EXPECT_DOUBLE_EQ(args[5].toDouble(), 0.0);
    EXPECT_EQ(angles.count(), 1);
    EXPECT_EQ(canvas.scene.items().size(), 0);  // the rubber line is gone

    // Y axis snapped perpendicular to a stored X direction.
    canvas.view.set_active_axis(QStringLiteral("y"));
    // Perpendicular means a zero dot product with (100, 10). The raw drag (30, -100) would give
    // 3000 - 1000 = 2000, so the check below passes only if the end point was moved.
    canvas.view.set_x_axis_vector(std::pair{100.0, 10.0});
    drag(viewport, origin, origin + QPoint(30, -100), Qt::ShiftModifier);
    args = drawn.takeFirst();
    const double dx = args[3].toDouble() - args[1].toDouble();
    const double dy = args[4].toDouble() - args[2].toDouble();
    EXPECT_NEAR(dx * 100.0 + dy * 10.0, 0.0, 1e-9);

    // A click without movement is a zero-length line at angle 0.
    send_mouse(viewport, QEvent::MouseButtonPress, origin, Qt::LeftButton, Qt::LeftButton);
    send_mouse(viewport, QEvent::MouseButtonRelease, origin, Qt::LeftButton, Qt::NoButton);
    args = drawn.takeFirst();
    EXPECT_EQ(args[1], args[3]);
    EXPECT_DOUBLE_EQ(args[5].toDouble(), 0.0);
}

TEST(CustomTemplateCanvas, AnglesPensKeysAndWheel)
{
    // Scene y grows downwards, so a line going down to the right has a positive angle and one
    // going up to the right a negative angle.
    EXPECT_DOUBLE_EQ(_line_angle({0, 0}, {10, 10}), 45.0);
    EXPECT_DOUBLE_EQ(_line_angle({0, 0}, {10, -10}), -45.0);
    EXPECT_DOUBLE_EQ(_line_angle({0, 0}, {-10, 0}), 180.0);
    EXPECT_EQ(_axis_pen(QStringLiteral("bc")).color(), QColor("#16a34a"));
    EXPECT_EQ(_axis_pen(std::nullopt).color(), QColor("#7c3aed"));
    // A cosmetic pen keeps its two pixel width at any zoom, so a traced line stays thin on a
    // strongly enlarged picture.
    EXPECT_TRUE(_axis_pen(QStringLiteral("y")).isCosmetic());
    EXPECT_DOUBLE_EQ(_axis_pen(QStringLiteral("y")).widthF(), 2.0);

    Canvas canvas;
    QSignalSpy cancel(&canvas.view, &CustomTemplateGraphicsView::cancel_requested);
    QSignalSpy confirm(&canvas.view, &CustomTemplateGraphicsView::geometry_double_clicked);
    QSignalSpy remove(&canvas.view, &CustomTemplateGraphicsView::delete_requested);
    QTest::keyClick(&canvas.view, Qt::Key_Escape);
    QTest::keyClick(&canvas.view, Qt::Key_Return);
    QTest::keyClick(&canvas.view, Qt::Key_Backspace);
    EXPECT_EQ(cancel.count(), 1);
    EXPECT_EQ(confirm.count(), 1);
    EXPECT_EQ(remove.count(), 1);

    // Connected before the fit, so the single signal counted below covers the fit and the wheel
    // step together.
    QSignalSpy zoom(&canvas.view, &CustomTemplateGraphicsView::zoom_changed);
    canvas.view.fit_scene();
    const double fitted = canvas.view.transform().m11();
    QWheelEvent wheel(QPointF(10, 10), canvas.view.mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 0),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(canvas.view.viewport(), &wheel);
    EXPECT_EQ(zoom.count(), 1);
    EXPECT_NEAR(canvas.view.transform().m11(), fitted / 1.15, 1e-12);  // a zero delta zooms out
    // A wheel step takes the zoom over from the automatic fit, so a later resize does not undo it.
    EXPECT_FALSE(canvas.view.fits_scene_on_resize());
}

TEST(CustomTemplateCanvas, SelectToolReportsDragsPastTheDeadZone)
{
    Canvas canvas;
    canvas.view.set_geometry_tool(QStringLiteral("select"));
    QSignalSpy clicked(&canvas.view, &CustomTemplateGraphicsView::geometry_clicked);
    QSignalSpy dragged(&canvas.view, &CustomTemplateGraphicsView::geometry_dragged);
    QSignalSpy finished(&canvas.view, &CustomTemplateGraphicsView::geometry_drag_finished);
    QWidget* viewport = canvas.view.viewport();
    send_mouse(viewport, QEvent::MouseButtonPress, QPoint(100, 100), Qt::LeftButton, Qt::LeftButton);
    // The offset (2, 2) is about 2.83 pixels long and counts as hand tremor; the next move,
    // exactly 3 pixels from the press, is already reported.
    send_mouse(viewport, QEvent::MouseMove, QPoint(102, 102), Qt::NoButton, Qt::LeftButton);  // 2.8 px
    EXPECT_EQ(dragged.count(), 0);
    send_mouse(viewport, QEvent::MouseMove, QPoint(103, 100), Qt::NoButton, Qt::LeftButton);  // 3.0 px
    send_mouse(viewport, QEvent::MouseMove, QPoint(120, 100), Qt::NoButton, Qt::LeftButton);
    send_mouse(viewport, QEvent::MouseButtonRelease, QPoint(120, 100), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(clicked.count(), 1);
    ASSERT_EQ(dragged.count(), 2);
    // Both signals start at the press point, not at the previous move, so a receiver must apply
    // the displacement to the original geometry and not add the steps up.
    EXPECT_EQ(dragged[0][0], dragged[1][0]);  // the whole displacement since the press
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(KitDialogsFixture, CalibrationDialogChecksLinesBeforeRanges)
{
    QTemporaryDir dir;
    const QString png = write_png(dir, "granite.png", 200, 100);
    // The x scale is logarithmic, which is why a zero x minimum is refused further down while the
    // linear y axis accepts one.
    CalibratedTemplateImageDialog dialog(nullptr, {.image_path = png,
                                                   .x_label = "SiO2",
                                                   .y_label = "Na2O + K2O",
                                                   .x_scale = "log",
                                                   .y_scale = "linear",
                                                   .bounds = {5.0, 1.0, 0.0, 16.0}});
    // The scene takes the picture's pixel size, so traced lines are in image pixels.
    EXPECT_EQ(dialog.scene->sceneRect(), QRectF(0, 0, 200, 100));
    dialog._store_axis_line("x", 10, 90, 190, 90, 0);
    // Only the X line exists at this point, so this attempt is refused and leaves a warning, which
    // is cleared before the cases run.
    dialog._accept_if_valid();
    dialog._store_axis_line("x", 10, 90, 190, 90, 0);  // traced again: one item remains
    int x_items = 0;
    for (QGraphicsItem* item : dialog.scene->items()) x_items += qgraphicsitem_cast<QGraphicsLineItem*>(item) ? 1 : 0;
    EXPECT_EQ(x_items, 1);

    struct Case {
        ImageAxisLine y_line;
        DataBounds bounds;
        const char* warning;
    };
    // Each refused row breaks one rule against the stored X line from (10, 90) to (190, 90). The
    // first Y line is 5 units long. The second is 180 long but rises by only 1, about 0.3 degrees
    // off the X line. The third has good lines and a minimum of 5 over a maximum of 1, the fourth
    // a zero on the logarithmic axis. The last leans by 2 over 80 units, which is allowed, and its
    // empty text means no problem.
    const Case cases[] = {
        {line(10, 90, 10, 85), {1, 5, 0, 16}, "Axis line must be at least 10 scene units long."},
        {line(10, 90, 190, 89), {1, 5, 0, 16}, "Custom XY axes cannot be parallel or nearly parallel."},
        {line(10, 90, 10, 10), {5, 1, 0, 16}, "Axis minimum values must be smaller than maximum values."},
        {line(10, 90, 10, 10), {0, 5, 0, 16}, "Logarithmic template axes require positive coordinate values."},
        {line(10, 90, 12, 10), {0.1, 1000, 0, 16}, ""},
    };
    warnings.clear();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.warning);
        dialog._store_axis_line("y", c.y_line.first.x, c.y_line.first.y, c.y_line.second.x, c.y_line.second.y, 0);
        dialog.x_min_spin->setValue(c.bounds[0]);
        dialog.x_max_spin->setValue(c.bounds[1]);
        dialog.y_min_spin->setValue(c.bounds[2]);
        dialog.y_max_spin->setValue(c.bounds[3]);
        EXPECT_EQ(dialog.validation_problem(), QString::fromUtf8(c.warning));
    }
    // The dialog still holds the last, valid case, so this closes it without a warning.
    dialog._accept_if_valid();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(warnings.isEmpty());
}

TEST_F(KitDialogsFixture, CalibrationDialogFirstWarningAndSpinLimits)
{
    CalibratedTemplateImageDialog dialog(nullptr, {.image_path = "/no/such/file.png",
                                                   .x_label = "X",
                                                   .y_label = "Y",
                                                   .bounds = {5e12, 1e-9, 0.0, 1.0}});
    // The spin boxes limit what they are given: 5e12 stops at 1e12, and 1e-9 is too small for the
    // decimals they keep and becomes 0.
    EXPECT_EQ(dialog.x_min_spin->value(), 1000000000000.0);
    EXPECT_EQ(dialog.x_max_spin->value(), 0.0);
    dialog._store_axis_line("x", 0, 0, 100, 0, 0);
    // The limited x range is now upside down as well, yet the one warning is about the missing Y
    // line: lines are checked before ranges. The unreadable picture does not keep the dialog from
    // working.
    dialog._accept_if_valid();
    EXPECT_EQ(warnings, QStringList{"Draw both the X axis line and Y axis line before confirming."});
    EXPECT_NE(dialog.result(), QDialog::Accepted);

    // Earlier lines count as drawn; the tool buttons drive the canvas's axis.
    CalibratedTemplateImageDialog ready(nullptr, {.image_path = "/no/such/file.png",
                                                  .bounds = {0, 10, 0, 10},
                                                  .axis_lines = {{"x", line(0, 100, 100, 100)},
                                                                 {"y", line(0, 100, 0, 0)}}});
    ready.draw_x_button->click();
    EXPECT_EQ(ready.view->active_axis(), std::optional<QString>("x"));
    ready.draw_y_button->click();
    EXPECT_EQ(ready.view->active_axis(), std::optional<QString>("y"));
    // Panning is the state without an active axis; it leaves the lines already stored in place, so
    // the dialog can still be accepted.
    ready.pan_button->click();
    EXPECT_FALSE(ready.view->active_axis().has_value());
    ready._accept_if_valid();
    EXPECT_EQ(ready.result(), QDialog::Accepted);
}

TEST_F(KitDialogsFixture, PanelAddsHidesFadesAndRemovesTheImage)
{
    QTemporaryDir dir;
    const QString first = write_png(dir, "granite.png", 120, 80);
    const QString second = write_png(dir, "basalt.png", 60, 40);
    auto diagram = std::make_shared<Diagram>(DiagramFields{.id = "tas-main", .diagram_type = "TAS"});
    // The bounds getter supplies the starting ranges only while the diagram has no image; later
    // requests start from the image's own ranges.
    CalibratedTemplateImagePanel panel(diagram, {.x_label = "SiO2",
                                                 .y_label = "Na2O + K2O",
                                                 .default_bounds_getter = [] { return DataBounds{35, 80, 0, 16}; }});
    QSignalSpy changed(&panel, &CalibratedTemplateImagePanel::template_changed);
    EXPECT_FALSE(panel.show_check->isEnabled());
    EXPECT_EQ(panel.opacity_spin->value(), 55.0);
    EXPECT_FALSE(panel.remove_button->isEnabled());

    QList<CalibrationDialogOptions> requests;
    std::optional<CalibrationOutcome> answer =
        CalibrationOutcome{{40, 80, 0, 16}, line(1, 70, 110, 70), line(1, 70, 1, 2)};
    // Stands in for the modal dialog: it records what the panel asked for and returns the current
    // answer, where an empty optional means the user cancelled.
    CalibratedTemplateImagePanel::calibration_runner() = [&](QWidget*, const CalibrationDialogOptions& options) {
        requests << options;
        return answer;
    };
    QString chosen;
    kit_dialogs().open_file = [&](const OpenFileRequest& request) {
        EXPECT_EQ(request.filter, "Imágenes (*.png *.jpg *.jpeg)");
        return chosen;
    };

    panel.add_button->click();  // cancelled chooser
    EXPECT_TRUE(requests.isEmpty());
    chosen = dir.filePath("missing.png");
    // A picture that cannot be loaded stops here with a warning. The calibration dialog is not
    // reached, which is why exactly one request is counted after the next click.
    panel.add_button->click();
    EXPECT_EQ(warnings, QStringList{"No se pudo cargar la imagen:\n" + chosen});
    EXPECT_EQ(changed.count(), 0);

    chosen = first;
    panel.add_button->click();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].bounds, (DataBounds{35, 80, 0, 16}));
    ASSERT_TRUE(diagram->calibrated_template_image.has_value());
    // Refers into the diagram's optional, so it must not be used once the image has been removed.
    const DiagramCalibratedImage& image = *diagram->calibrated_template_image;
    // The spin box works in percent and the diagram stores a fraction: 55 becomes 0.55.
    EXPECT_DOUBLE_EQ(image.opacity, 0.55);
    EXPECT_EQ(image.coordinate_system, "linear_xy");
    EXPECT_EQ(image.z_order, -100);
    EXPECT_EQ(image.source_image_size, (ImageSize{120, 80}));
    EXPECT_EQ(image.x_axis_line_image_points, line(1, 70, 110, 70));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(panel.status_label->text(), "granite.png\nX 40-80, Y 0-16");

    panel.opacity_spin->setValue(30.0);
    EXPECT_DOUBLE_EQ(diagram->calibrated_template_image->opacity, 0.3);
    panel.show_check->setChecked(false);
    EXPECT_FALSE(diagram->calibrated_template_image->visible);
    // Three changes so far: adding the image, fading it and hiding it.
    EXPECT_EQ(changed.count(), 3);

    // Recalibrating keeps the lines and the opacity and shows the image again.
    panel.recalibrate_button->click();
    EXPECT_EQ(requests.last().axis_lines.value("x"), line(1, 70, 110, 70));
    EXPECT_TRUE(diagram->calibrated_template_image->visible);
    EXPECT_DOUBLE_EQ(diagram->calibrated_template_image->opacity, 0.3);

    // A different picture starts from the ranges but without the old lines; a
    // cancelled dialog keeps the old image.
    answer.reset();
    chosen = second;
    panel.add_button->click();
    EXPECT_TRUE(requests.last().axis_lines.isEmpty());
    // These ranges come from the current image, 40 to 80, and not from the getter's 35 to 80.
    EXPECT_EQ(requests.last().bounds, (DataBounds{40, 80, 0, 16}));
    EXPECT_TRUE(diagram->calibrated_template_image->image_path.endsWith("granite.png"));
    // Recalibrating was the fourth change; the cancelled dialog added none.
    EXPECT_EQ(changed.count(), 4);

    panel.remove_button->click();
    EXPECT_FALSE(diagram->calibrated_template_image.has_value());
    // The control returns to its default without a signal of its own, so removal counts as a
    // single change.
    EXPECT_EQ(panel.opacity_spin->value(), 55.0);
    EXPECT_EQ(changed.count(), 5);
    // With no image left, removing again does nothing and stays silent.
    panel.remove_template();
    EXPECT_EQ(changed.count(), 5);
}

TEST(CalibratedTemplateImagePanelRows, WithoutAnImageOnlyAddingTakesRoom)
{
    auto diagram = std::make_shared<Diagram>(DiagramFields{.id = "tas-main", .diagram_type = "TAS"});
    CalibratedTemplateImagePanel panel(diagram, {.x_label = "SiO2", .y_label = "Na2O + K2O"});
    const QList<QWidget*> image_rows = {panel.show_check, panel.opacity_spin, panel.recalibrate_button,
                                        panel.remove_button};
    const auto width = [&panel] {
        // As the options panel's fit does: the nested rows measure again too.
        panel.layout()->invalidate();
        panel.layout()->activate();
        return panel.sizeHint().width();
    };
    const int narrow = width();
    // The panel is never shown, so isVisible() would be false for every row; isHidden() tells
    // whether a row itself was hidden.
    for (QWidget* row : image_rows) EXPECT_TRUE(row->isHidden());
    EXPECT_FALSE(panel.add_button->isHidden());
    EXPECT_FALSE(panel.status_label->isHidden());

    // No picture is written for this test: the rows follow whether the diagram holds an image.
    // Changing the diagram directly does not update the panel, so it has to be synced each time.
    diagram->calibrated_template_image = DiagramCalibratedImage({.image_path = "granite.png"});
    panel.sync_from_diagram();
    for (QWidget* row : image_rows) EXPECT_FALSE(row->isHidden());
    EXPECT_GT(width(), narrow);

    diagram->calibrated_template_image.reset();
    panel.sync_from_diagram();
    for (QWidget* row : image_rows) EXPECT_TRUE(row->isHidden());
}

TEST(CalibratedTemplateImageStatus, NumbersUseSixSignificantDigits)
{
    // The format drops trailing zeros and turns to an exponent for very small numbers or more than
    // six integer digits: 0.001 stays plain, 0.00001 becomes 1e-05, and 1234567 is rounded to
    // 1.23457e+06.
    EXPECT_EQ(guide_image_number_text(40.0), "40");
    EXPECT_EQ(guide_image_number_text(0.00001), "1e-05");
    EXPECT_EQ(guide_image_number_text(1234567.0), "1.23457e+06");
    EXPECT_EQ(guide_image_number_text(-10.0), "-10");
    EXPECT_EQ(guide_image_number_text(0.001), "0.001");
}

TEST(GuideImagePlacement, ItemsAreCroppedStretchedAndClamped)
{
    QTemporaryDir dir;
    const QString wide = write_png(dir, "wide.png", 400, 100);
    const QString big = write_png(dir, "big.png", 300, 300);
    QGraphicsScene scene;
    add_render_images_to_scene(&scene, {});
    EXPECT_TRUE(scene.items().isEmpty());

    // Two of the five images survive. The missing file is skipped, as are the crop from 2.5 to
    // 2.9, which is too narrow to hold a pixel column, and the crop starting at 500, outside the
    // 300 pixel picture.
    add_render_images_to_scene(
        &scene, {RenderImage{.kind = "calibrated_template_image", .source_path = wide, .bounds = {100, 50, 300, 150},
                             .opacity = 1.7},
                 RenderImage{.source_path = dir.filePath("missing.png"), .bounds = {0, 0, 10, 10}},
                 RenderImage{.source_path = big, .bounds = {0, 0, 50, 50}, .source_rect = Rect{2.5, 0.0, 2.9, 10.0}},
                 RenderImage{.source_path = big, .bounds = {0, 0, 100, 100}, .source_rect = Rect{500, 500, 600, 600}},
                 RenderImage{.source_path = big, .bounds = {0, 0, 100, 400}, .opacity = -0.2,
                             .source_rect = Rect{10.4, 20.6, 110.5, 220.5}}});
    QList<QGraphicsPixmapItem*> items;
    // Ascending order lists the bottom item first, which for equal z values is the order of
    // insertion.
    for (QGraphicsItem* item : scene.items(Qt::AscendingOrder)) items << qgraphicsitem_cast<QGraphicsPixmapItem*>(item);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->pos(), QPointF(100, 50));
    EXPECT_EQ(items[0]->zValue(), -100.0);
    EXPECT_EQ(items[0]->opacity(), 1.0);
    // Bounds are left, top, right and bottom edges: 300 - 100 = 200 units for 400 pixels gives a
    // scale of 0.5, and 100 units for 100 pixels gives 1. The two axes scale separately, so
    // proportions are not kept.
    EXPECT_DOUBLE_EQ(items[0]->transform().m11(), 0.5);
    EXPECT_DOUBLE_EQ(items[0]->transform().m22(), 1.0);
    // The fractional crop, 100.1 by 199.9, ends up as 100 by 200 whole pixels. Stretched over 100
    // by 400 units, the height is doubled and the item still fills its bounds exactly.
    EXPECT_EQ(items[1]->pixmap().size(), QSize(100, 200));
    EXPECT_EQ(items[1]->opacity(), 0.0);
    EXPECT_EQ(items[1]->sceneBoundingRect(), QRectF(0, 0, 100, 400));
}

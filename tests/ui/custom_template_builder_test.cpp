/*
 * Drives the custom template builder dialog through tracing axes, drawing and dragging geometry,
 * and saving and reopening templates. The fixture swaps the shared dialog hooks for lambdas that
 * record each request and answer from fixture fields, so a test queues its answers first and then
 * acts. Most tests begin with trace_identity, which makes data and scene coordinates equal and
 * lets click positions double as expected data values. Clicks and drags mostly go straight to the
 * builder's handlers, with real mouse events sent where the view's own handling is under test. The
 * hooks hold a pointer to the fixture, so they have to be reset before it goes away.
 */
#include "ui/pages/custom_template_builder.h"

#include "core/number_text.h"
#include "custom_templates/template_file.h"
#include "custom_templates/transform.h"
#include "ui/views/annotation_style_panels.h"
#include "ui/views/custom_template_canvas.h"
#include "ui/kit/kit_dialogs.h"
#include "ui/kit/polygon_style_panel.h"
#include "ui/kit/ui_text.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFile>
#include <QGraphicsEllipseItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <QDateTime>

#include <gtest/gtest.h>

#include <deque>

#include <sys/stat.h>
#include <variant>

using namespace varonite;

namespace {

// Gives stored annotation points the plain x and y form that near compares.
TemplatePoint point_of(const AnnotationPoint& p) { return {annotation_number(p, 0), annotation_number(p, 1)}; }

// Equal up to the rounding of a trip through the scene and back.
::testing::AssertionResult near(const TemplatePoint& actual, const TemplatePoint& expected)
{
    // The bound is absolute and applies to each axis separately. A NaN coordinate fails the
    // comparison and is reported as a mismatch.
    if (std::abs(actual.x - expected.x) < 1e-9 && std::abs(actual.y - expected.y) < 1e-9)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ") != (" << expected.x << ", "
                                         << expected.y << ")";
}

// Gives each test its own temporary folder, a blank 600 by 500 guide image and a new builder. The
// dialog lambdas read answer_yes and next_paths when they are called, so a test can change the
// answers between two steps.
class TemplateBuilder : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        image_path = dir.filePath("guide.png");
        QImage image(600, 500, QImage::Format_RGB32);
        image.fill(Qt::white);
        ASSERT_TRUE(image.save(image_path));
        KitDialogs& dialogs = kit_dialogs();
        dialogs.warning = [this](QWidget*, const QString& text) { warnings << text; };
        dialogs.information = [this](QWidget*, const QString& text) { informations << text; };
        dialogs.question = [this](const TitledMessage& message) {
            questions << message.title;
            question_texts << message.text;
            return answer_yes;
        };
        // An empty queue returns an empty path, which stands for a cancelled file dialog. A test
        // that queues nothing therefore checks the cancel route.
        dialogs.open_file = [this](const OpenFileRequest& request) {
            file_captions << request.caption;
            return next_paths.empty() ? QString() : take_path();
        };
        // Also keeps the path the builder proposed, so tests can check the suggested folder and
        // file name.
        dialogs.save_file = [this](const SaveFileRequest& request) {
            file_captions << request.caption;
            proposals << request.path;
            return next_paths.empty() ? QString() : take_path();
        };
        // Created after the hooks are replaced, so that a dialog raised during construction would
        // already reach the lambdas.
        builder = std::make_unique<CustomTemplateBuilderDialog>();
        // Answers the text tool with "Basalt" and a true flag. This hook belongs to one builder,
        // unlike the shared dialogs, so a second builder that uses the text tool needs its own
        // copy.
        builder->text_prompt = [](QWidget*) { return std::pair{QStringLiteral("Basalt"), true}; };
    }
    void TearDown() override
    {
        // The builder goes first, while the hooks it may call still exist. The reset then drops
        // the lambdas, whose captured this would otherwise dangle once the fixture is destroyed.
        builder.reset();
        reset_kit_dialogs();
    }

    // The queue must not be empty, because front on an empty deque is undefined; both callers test
    // for that first.
    QString take_path()
    {
        const QString path = next_paths.front();
        next_paths.pop_front();
        return path;
    }

    // Data equal to scene: X 0..600 along scene x, Y 0..500 along scene y (downwards).
    void trace_identity(CustomTemplateBuilderDialog& b)
    {
        // A fatal assertion returns from the function it stands in, so a failed load ends this
        // helper but not the test that called it.
        ASSERT_TRUE(b._load_image_path(image_path, true));
        b._store_axis_line("x", 0, 0, 600, 0, 0.0);
        b._store_axis_line("y", 0, 0, 0, 500, 90.0);
        // Only the maxima are typed in. The identity mapping also relies on both minimum fields
        // starting at 0.
        b.x_fields->max_edit->setText("600");
        b.y_fields->max_edit->setText("500");
        b.x_fields->variable_edit->setText("SiO2");
        b.y_fields->variable_edit->setText("K2O");
        b._view->setTransform(QTransform());  // zoom 1: one scene unit per screen pixel
    }

    // Goes through the real button, so the exclusive group and the click handlers run as they do
    // for a user.
    void use_tool(const char* key) { builder->buttons.at(QString::fromLatin1(key))->click(); }
    // Takes scene coordinates and bypasses the view, so no mouse event or pixel rounding is
    // involved.
    void click(double x, double y) { builder->_handle_geometry_click(x, y, 0); }

    QTemporaryDir dir;
    QString image_path;
    std::unique_ptr<CustomTemplateBuilderDialog> builder;
    // Each list grows in call order over the whole test; a test that wants to count from zero has
    // to clear it.
    QStringList warnings, informations, questions, question_texts, file_captions, proposals;
    // Answers for the coming open and save dialogs, used from the front.
    std::deque<QString> next_paths;
    bool answer_yes = true;
};

TEST_F(TemplateBuilder, StartsEmptyAndSwitchesToolsThroughTheExclusiveGroup)
{
    CustomTemplateBuilderDialog& b = *builder;
    EXPECT_EQ(b.windowTitle(), ui_text("Custom diagram template builder"));
    EXPECT_EQ(b.name_edit->text(), "Custom XY template");
    EXPECT_EQ(b._diagram_type(), CUSTOM_XY_DIAGRAM_TYPE);
    EXPECT_EQ(b.angle_label->text(), "Angle: -");
    EXPECT_TRUE(b.buttons.at("pan")->isChecked());
    // The dialog is not shown in this test, so isVisible would be false for every field group;
    // isHidden tells which group was explicitly hidden.
    EXPECT_FALSE(b.x_fields->isHidden());
    EXPECT_TRUE(b.a_fields->isHidden());
    EXPECT_FALSE(b._axis_toolbar_actions.at("x")->isVisible() && b._axis_toolbar_actions.at("ab")->isVisible());
    EXPECT_EQ(b._tool_buttons->buttons().size(), 13);

    use_tool("polygon");
    EXPECT_EQ(b._active_geometry_tool, QString("polygon"));
    use_tool("x");  // unchecks the polygon tool first, then starts tracing
    EXPECT_FALSE(b._active_geometry_tool);
    EXPECT_EQ(b._view->active_axis(), QString("x"));
    EXPECT_FALSE(b._view->active_geometry_tool());
    use_tool("bezier");
    EXPECT_EQ(b.angle_label->text(), "Bézier: click anchors; Enter or double-click to finish");
    // Delete acts at once and is not a drawing mode, so the Bézier tool stays checked.
    use_tool("delete");
    EXPECT_TRUE(b.buttons.at("bezier")->isChecked());

    // One decimal is shown and the sign survives rounding: -0.04 becomes -0.0.
    Q_EMIT b._view->angle_changed(-0.04);
    EXPECT_EQ(b.angle_label->text(), "Angle: -0.0 deg");
    // "Save" on a new template asks for a file (cancelled here).
    use_tool("save");
    EXPECT_EQ(file_captions.value(0), "Guardar plantilla personalizada");
    // The suggestion is the template name plus the extension. There is no folder in it because the
    // template is not bound to a file yet.
    EXPECT_EQ(proposals.value(0), "Custom XY template.varonite_template");
}

TEST_F(TemplateBuilder, TracesCalibratesAndAddsEveryObjectKind)
{
    CustomTemplateBuilderDialog& b = *builder;
    next_paths = {image_path};
    use_tool("load");
    ASSERT_TRUE(b._image_item);
    EXPECT_EQ(b._source_image_size, (ImagePixelSize{600, 500}));
    // Below the traced lines, which sit at 10, so the guide image cannot cover them.
    EXPECT_EQ(b._image_item->zValue(), -10);

    // A real trace on the canvas: the release stores the line in scene units.
    b.resize(980, 700);
    // The size comes before fit_scene, and both come before mapFromScene, because the mapping
    // between scene and pixels depends on them.
    b._view->resize(700, 600);
    b._view->fit_scene();
    use_tool("x");
    QWidget* viewport = b._view->viewport();
    // mapFromScene rounds to whole pixels, so the trace may not start at exactly x = 100. The
    // checks below map the same pixel back instead of expecting 100.
    const QPoint from = b._view->mapFromScene(QPointF(100, 400));
    const QPoint to = b._view->mapFromScene(QPointF(500, 400));
    // The move carries no button of its own but has the left one held, while the release names the
    // left button with nothing held any more, as Qt reports a real drag.
    for (const auto& [type, at, button, held] :
         {std::tuple{QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton},
          std::tuple{QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton},
          std::tuple{QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton}}) {
        QMouseEvent event(type, QPointF(at), b._view->viewport()->mapToGlobal(QPointF(at)), button, held,
                          Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    }
    ASSERT_TRUE(b._axis_lines.count("x"));
    EXPECT_EQ(b._axis_lines.at("x").first.x, b._view->mapToScene(from).x());
    EXPECT_EQ(b._axis_lines.at("x").second.x, b._view->mapToScene(to).x());
    EXPECT_LT(b._axis_lines.at("x").first.x, b._axis_lines.at("x").second.x);
    EXPECT_TRUE(b.angle_label->text().startsWith("X angle: "));
    EXPECT_EQ(b._line_items.at("x")->zValue(), 10);

    // The rest traced directly: X 40..80 over scene x 100..500, Y 0..10 over scene y 400..100.
    b._store_axis_line("x", 100, 400, 500, 400, 0.0);
    b._store_axis_line("y", 100, 400, 100, 100, -90.0);
    // The fields accept surrounding spaces and exponent notation: " 40 " reads as 40 and "1e1" as
    // 10.
    b.x_fields->min_edit->setText(" 40 ");
    b.x_fields->max_edit->setText("80");
    b.y_fields->max_edit->setText("1e1");
    b._view->setTransform(QTransform());

    // A line needs two clicks. The first is held as a pending point, so nothing is stored until
    // the second.
    use_tool("line");
    click(150, 350);
    EXPECT_TRUE(b.template_geometry->lines.empty());
    click(450, 150);
    use_tool("arrow");
    click(200, 300);
    click(300, 300);
    // A polyline has no fixed number of points, so it is stored when creation is finished
    // explicitly.
    use_tool("polyline");
    for (double x : {120.0, 200.0, 280.0}) click(x, 380);
    b.finish_geometry_creation();
    use_tool("bezier");
    for (double x : {150.0, 250.0, 350.0}) click(x, 250);
    b.finish_geometry_creation();
    use_tool("polygon");
    click(150, 390);
    click(250, 390);
    // Scene (20, 20) maps to X = 40 + (20 - 100) / 400 * 40 = 32, below the minimum of 40, and to
    // Y = (400 - 20) / 300 * 10 = 12.7, above the maximum of 10. The two earlier vertices stay
    // pending, so the next click still completes the triangle.
    click(20, 20);  // outside the calibrated frame: refused with the domain message
    EXPECT_EQ(warnings.value(0), ui_text("Geometry point is outside the calibrated template domain."));
    EXPECT_EQ(b._pending_geometry_points.size(), 2u);
    click(250, 300);
    b.finish_geometry_creation();
    use_tool("text");
    click(300, 200);

    const auto& lines = b.template_geometry->lines;
    // Line, arrow, polyline and Bézier share this list in order of creation; polygons and texts
    // have lists of their own.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].name, QString("Custom line"));
    // Scene (150, 350) is 50 of 400 units along X, giving 40 + 5 = 45, and 50 of 300 units up Y,
    // giving 10 / 6 = 5/3.
    EXPECT_TRUE(near(point_of(lines[0].points[0]), {45.0, 5.0 / 3.0}));
    EXPECT_TRUE(lines[0].id.startsWith("line_"));
    // The five characters of "line_" are followed by 32 more.
    EXPECT_EQ(lines[0].id.size(), 5 + 32);
    EXPECT_EQ(lines[1].name, QString("Custom arrow"));
    EXPECT_EQ(lines[1].arrow_head_size, 12.0);
    EXPECT_EQ(lines[2].points.size(), 3u);
    EXPECT_EQ(lines[3].path_kind, "cubic_bezier");
    // Three anchors make two cubic segments, and each segment adds two controls: 3 + 2 * 2 = 7
    // points.
    EXPECT_EQ(lines[3].points.size(), 7u);
    ASSERT_EQ(b.template_geometry->polygons.size(), 1u);
    EXPECT_EQ(b.template_geometry->polygons[0].name, QString("Custom domain"));
    EXPECT_EQ(b.template_geometry->polygons[0].vertices.size(), 3u);
    ASSERT_EQ(b.template_geometry->texts.size(), 1u);
    EXPECT_EQ(b.template_geometry->texts[0].text, "Basalt");
    // The object added last becomes the selection, and the style panels follow its kind.
    EXPECT_EQ(b._current_selection(), (GeometrySelection{GeometryKind::TEXT, b.template_geometry->texts[0].id}));
    EXPECT_TRUE(b.text_style_panel->isEnabled());
    EXPECT_FALSE(b.polygon_style_panel->isEnabled());
    EXPECT_EQ(warnings.size(), 1);

    // Fewer points than a shape needs are dropped on finish; Escape drops pending points.
    use_tool("polygon");
    click(150, 390);
    click(250, 390);
    b.finish_geometry_creation();
    EXPECT_EQ(b.template_geometry->polygons.size(), 1u);
    click(150, 390);
    b.cancel_geometry_creation();
    EXPECT_TRUE(b._pending_geometry_points.empty());
}

TEST_F(TemplateBuilder, DataPointsAreCheckedAgainstTheCalibratedDomain)
{
    CustomTemplateBuilderDialog& b = *builder;
    trace_identity(b);
    b.x_fields->scale_combo->setCurrentIndex(b.x_fields->scale_combo->findData("log"));
    // Zero has no logarithm, so the minimum has to be raised along with the switch to a log scale.
    b.x_fields->min_edit->setText("1");
    // A null error means that the point must be accepted; otherwise the text must occur in the
    // exception's message.
    struct Case {
        TemplatePoint point;
        const char* error;
    };
    // Both ends belong to the domain: the corners (600, 500) and (1, 0) pass. Y = -1e-9 is
    // refused, so the XY check is far stricter than the ternary one below.
    for (const Case& c : {Case{{600, 500}, nullptr}, Case{{1, 0}, nullptr}, Case{{600.0001, 10}, "outside the calibrated template domain"},
                          Case{{50, -1e-9}, "outside the calibrated template domain"}}) {
        if (!c.error) EXPECT_NO_THROW(b._validate_data_point(c.point));
        else {
            // Caught by hand rather than with EXPECT_THROW, because the message has to be read as
            // well.
            try {
                b._validate_data_point(c.point);
                ADD_FAILURE() << c.point.x;
            } catch (const CustomTemplateError& error) {
                EXPECT_TRUE(error.message().contains(c.error)) << error.message().toStdString();
            }
        }
    }

    // Ternary: an absolute tolerance of 1e-7 component units.
    answer_yes = true;
    // Changing the type asks first. A yes renames the template and drops the traced axes, which
    // have no meaning in the other diagram type.
    b.diagram_type_combo->setCurrentIndex(1);
    EXPECT_EQ(questions.value(0), "Change diagram type");
    EXPECT_EQ(b.name_edit->text(), "Custom ternary template");
    EXPECT_TRUE(b._axis_lines.empty());
    // The ternary calibration throws as long as its sides are not traced.
    EXPECT_THROW(b._ternary_calibration(), CustomTemplateError);
    // The sides run end to end around a nearly equilateral triangle: the base is 400 long and the
    // height 346, close to 400 * 0.866.
    b._store_axis_line("ab", 100, 450, 500, 450, 0);
    b._store_axis_line("bc", 500, 450, 300, 104, 0);
    b._store_axis_line("ca", 300, 104, 100, 450, 0);
    // The first component is 5e-8 below zero, inside the tolerance; -0.001 in the next check is
    // well outside it.
    EXPECT_NO_THROW(b._validate_data_point({-0.00000005, 50}));
    EXPECT_THROW(b._validate_data_point({-0.001, 50}), CustomTemplateError);
    // Here the implied third component is the one that goes negative: 100 - 60 - 40.00000005 =
    // -5e-8 passes, whereas 40.001 leaves -0.001 and is refused.
    EXPECT_NO_THROW(b._validate_data_point({60, 40.00000005}));
    EXPECT_THROW(b._validate_data_point({60, 40.001}), CustomTemplateError);

    // Declining a type change keeps everything.
    answer_yes = false;
    // The combo has already moved to index 0 when the question comes, so a refusal also has to put
    // it back to ternary.
    b.diagram_type_combo->setCurrentIndex(0);
    EXPECT_EQ(b._diagram_type(), CUSTOM_TERNARY_DIAGRAM_TYPE);
    EXPECT_EQ(b._axis_lines.size(), 3u);
}

TEST_F(TemplateBuilder, SelectsDragsInsideTheDomainAndDeletes)
{
    CustomTemplateBuilderDialog& b = *builder;
    trace_identity(b);
    b.add_polygon_annotation({{100, 100}, {200, 100}, {200, 200}});
    b.add_line_annotation({{300, 300}, {400, 300}});
    use_tool("select");
    click(150, 130);  // inside the polygon
    ASSERT_EQ(b._current_selection(), (GeometrySelection{GeometryKind::POLYGON, b.template_geometry->polygons[0].id}));
    EXPECT_TRUE(b.polygon_style_panel->isEnabled());
    EXPECT_FALSE(b.line_style_panel->isEnabled());

    // The arguments are the press point and the current point. The shift of (10, 5) moves the
    // first vertex from (100, 100) to (110, 105).
    b._handle_geometry_drag(150, 130, 160, 135);
    EXPECT_TRUE(near(point_of(b.template_geometry->polygons[0].vertices[0]), {110, 105}));
    b._handle_geometry_drag(150, 130, 150, 130);  // back to the press: back where it was
    EXPECT_TRUE(near(point_of(b.template_geometry->polygons[0].vertices[0]), {100, 100}));
    b._handle_geometry_drag(150, 130, 160, 135);
    // A shift of 850 would put the first vertex at X = 950, past 600. The polygon keeps its last
    // accepted place, (110, 105), and does not return to where the drag began.
    b._handle_geometry_drag(150, 130, 1000, 130);  // past the X maximum: refused once, stays
    b._handle_geometry_drag(150, 130, 1100, 130);
    EXPECT_EQ(b.angle_label->text(), "Object cannot move outside calibrated axes");
    EXPECT_TRUE(near(point_of(b.template_geometry->polygons[0].vertices[0]), {110, 105}));
    b._handle_geometry_drag_finished();
    EXPECT_FALSE(b._drag_target);

    // A click on empty canvas clears the selection; a locked object is selected but stays.
    click(550, 450);
    EXPECT_FALSE(b._current_selection());
    // Locking prevents the press from taking a drag snapshot, and without one the drag below has
    // nothing to move.
    b.template_geometry->lines[0].locked = true;
    click(350, 300);
    EXPECT_TRUE(b._current_selection());
    EXPECT_FALSE(b._drag_snapshot);
    b._handle_geometry_drag(350, 300, 360, 300);
    // Compared exactly, not with near, because a point that was not moved must not pick up
    // rounding from a trip through the scene.
    EXPECT_EQ(point_of(b.template_geometry->lines[0].points[0]), (TemplatePoint{300, 300}));

    // Delete removes even a locked object; with nothing selected it does nothing.
    b.delete_selected_geometry();
    EXPECT_TRUE(b.template_geometry->lines.empty());
    EXPECT_FALSE(b._current_selection());
    b.delete_selected_geometry();
    EXPECT_EQ(b.template_geometry->polygons.size(), 1u);
}

TEST_F(TemplateBuilder, BezierHandlesScaleWithTheZoomAndCarryTheirControls)
{
    CustomTemplateBuilderDialog& b = *builder;
    trace_identity(b);
    // Collects the circles from the bottom of the stack upwards, which gives the checks below a
    // fixed order.
    const auto ellipses = [&b] {
        std::vector<QRectF> rects;
        for (QGraphicsItem* item : b._scene->items(Qt::AscendingOrder))
            if (auto* e = qgraphicsitem_cast<QGraphicsEllipseItem*>(item)) rects.push_back(e->rect());
        return rects;
    };
    // Handles keep their size on screen, so their scene size shrinks with zoom. An anchor of 10
    // pixels at scale 2 is 5 units wide and starts at 100 - 2.5 = 97.5; a control of 8 pixels
    // becomes 4 units.
    for (const auto& [scale, anchor, control] :
         {std::tuple{1.0, QRectF(95, 45, 10, 10), QRectF(96, 46, 8, 8)},
          std::tuple{2.0, QRectF(97.5, 47.5, 5, 5), QRectF(98, 48, 4, 4)}}) {
        // clear deletes the items, so the builder's own pointers to them must be dropped too or
        // they would dangle.
        b._scene->clear();
        b._line_items.clear();
        b._image_item = nullptr;
        b._view->setTransform(QTransform::fromScale(scale, scale));
        // One segment: anchor, control, control, anchor. The first control lies on its anchor, so
        // both expected rectangles are centred on (100, 50).
        b._add_bezier_handles({{100, 50}, {100, 50}, {300, 60}, {400, 60}}, 0);
        const std::vector<QRectF> rects = ellipses();
        ASSERT_EQ(rects.size(), 4u);
        EXPECT_EQ(rects[0], anchor) << scale;
        EXPECT_EQ(rects[1], control) << scale;
    }
    b._scene->clear();
    b._image_item = nullptr;
    b._view->setTransform(QTransform());
    b._redraw_template_geometry();

    // A 7-point curve: index 3 carries 2 and 4 by the same data difference; 4 moves alone.
    LineAnnotation& curve = b.add_bezier_annotation({{100, 100}, {200, 200}, {300, 100}});
    const QString id = curve.id;
    ASSERT_EQ(curve.points.size(), 7u);
    // Copied before the drags, which change the stored points that the reference leads to.
    const std::vector<AnnotationPoint> before = curve.points;
    use_tool("select");
    ASSERT_EQ(b._current_selection()->annotation_id, id);
    b.select_geometry("line", id);
    // The offset from (200, 200) is (3, -2), about 3.6 pixels at zoom 1.
    click(203, 198);  // within nine pixels of the anchor at index 3
    ASSERT_EQ(b._bezier_handle_drag, (std::pair{id, 3}));
    // The anchor lands on the pointer itself, not on its old place plus the pointer's travel. Its
    // data shift is therefore (10, 20), although the pointer moved by (7, 22).
    b._handle_geometry_drag(203, 198, 210, 220);
    const auto& points = b.template_geometry->lines[0].points;
    EXPECT_TRUE(near(point_of(points[3]), {210, 220}));
    for (int i : {2, 4})
        EXPECT_TRUE(near(point_of(points[i]), {point_of(before[i]).x + 10, point_of(before[i]).y + 20}));
    for (int i : {0, 1, 5, 6}) EXPECT_EQ(points[i], before[i]);
    b._handle_geometry_drag_finished();
    // Read again from the curve, because the anchor drag carried this control along.
    const TemplatePoint control = point_of(points[4]);
    click(control.x, control.y);
    ASSERT_EQ(b._bezier_handle_drag, (std::pair{id, 4}));
    b._handle_geometry_drag(control.x, control.y, 260, 150);
    EXPECT_TRUE(near(point_of(points[4]), {260, 150}));
    // Moving a control leaves its anchor where it was, the reverse of the case above.
    EXPECT_TRUE(near(point_of(points[3]), {210, 220}));

    // A double click with the Bézier tool finishes the curve.
    QSignalSpy finished(b._view, &CustomTemplateGraphicsView::geometry_double_clicked);
    use_tool("bezier");
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(b._view->viewport(), &dbl);
    EXPECT_EQ(finished.size(), 1);
}

TEST_F(TemplateBuilder, AnchorDragThatPushesAControlToZeroOnALogAxisIsRefused)
{
    CustomTemplateBuilderDialog& b = *builder;
    trace_identity(b);
    b.x_fields->scale_combo->setCurrentIndex(b.x_fields->scale_combo->findData("log"));
    b.x_fields->min_edit->setText("1");
    b.x_fields->max_edit->setText("1000");
    // The control at index 2 lies at 20 - (30 - 10) / 6 = 16.7.
    LineAnnotation& curve = b.add_bezier_annotation({{10, 100}, {20, 100}, {30, 100}});
    const std::vector<AnnotationPoint> before = curve.points;
    // A log axis breaks the equality of data and scene, so positions go through the builder's
    // transform. It is a variant over the diagram types, and visit calls whichever one is held.
    const auto scene_of = [&b](double x, double y) {
        return std::visit([&](const auto& t) { return t.data_to_scene(x, y); }, b._template_transform());
    };
    use_tool("select");
    b.select_geometry("line", curve.id);
    const TemplatePoint anchor = scene_of(20, 100);
    click(anchor.x, anchor.y);
    ASSERT_EQ(b._bezier_handle_drag->second, 3);
    // X = 2 is itself within 1 to 1000, and index 4 would land near 5.3. The drag is refused
    // because of the one control that would drop below zero, where a log axis has no position.
    const TemplatePoint target = scene_of(2, 100);  // carries index 2 from 16.7 to -1.3
    b._handle_geometry_drag(anchor.x, anchor.y, target.x, target.y);
    // The whole point list is compared: a refused drag must not leave the anchor moved and its
    // controls behind.
    EXPECT_EQ(b.template_geometry->lines[0].points, before);
    EXPECT_EQ(b.angle_label->text(), "Object cannot move outside calibrated axes");

    // A stored object the calibration cannot place is skipped; the rest is drawn.
    b.template_geometry->lines[0].points[0] = AnnotationPoint{-5.0, 100.0};
    // Adding an object redraws the scene, which is when the unplaceable curve is met.
    b.add_polygon_annotation({{10, 10}, {100, 10}, {100, 100}});
    int polygons = 0, paths = 0;
    for (QGraphicsItem* item : b._scene->items()) {
        polygons += item->type() == QGraphicsPolygonItem::Type;
        paths += item->type() == QGraphicsPathItem::Type;
    }
    EXPECT_EQ(polygons, 1);
    // The curve would appear as a path item, so zero paths means that it was left out as a whole.
    EXPECT_EQ(paths, 0);
}

TEST_F(TemplateBuilder, SavesReopensEqualAndDeletes)
{
    CustomTemplateBuilderDialog& b = *builder;
    trace_identity(b);
    // A large value with a decimal part shows that the field text comes back with all its digits
    // and not in exponent form.
    b.x_fields->max_edit->setText("1234567.0");
    b.add_polygon_annotation({{100, 100}, {200, 100}, {200, 200}});
    b.add_text_annotation("Field", 150, 150);
    const QString path = dir.filePath("mine.varonite_template");
    ASSERT_TRUE(b._save_template_to_path(path));
    EXPECT_EQ(b.angle_label->text(), "Template saved successfully");
    EXPECT_EQ(b._template_path, path);
    const CustomDiagramTemplate saved = load_template(path);
    EXPECT_EQ(saved.x_axis->max_value, 1234567.0);

    CustomTemplateBuilderDialog reopened;
    ASSERT_TRUE(reopened._open_template_path(path));
    EXPECT_EQ(reopened.x_fields->max_edit->text(), "1234567.0");
    // Whole templates are compared, id included, so reopening must not create a new identity.
    EXPECT_EQ(reopened._build_template(), saved);
    // "Save" writes the bound file with the same identity.
    reopened.save_template();
    EXPECT_EQ(load_template(path), saved);

    // "Save template..." to another file makes another template.
    const QString other = dir.filePath("copy");
    next_paths = {other};
    reopened.save_template_as();
    // For a bound template the proposal uses the folder of its file. This being the first proposal
    // also proves that the plain save above opened no file dialog.
    EXPECT_EQ(proposals.value(0), dir.filePath("Custom XY template.varonite_template"));
    const CustomDiagramTemplate copy = load_template(other + ".varonite_template");
    EXPECT_NE(copy.id, saved.id);
    EXPECT_EQ(reopened._template_path, other + ".varonite_template");

    // Deletion needs a yes. A refusal leaves the file in place, while a yes removes it and clears
    // both the bound path and the id.
    answer_yes = false;
    reopened.delete_saved_template();
    EXPECT_TRUE(QFile::exists(other + ".varonite_template"));
    answer_yes = true;
    reopened.delete_saved_template();
    EXPECT_FALSE(QFile::exists(other + ".varonite_template"));
    EXPECT_FALSE(reopened._template_path);
    EXPECT_FALSE(reopened._template_id);
    // With no bound file there is nothing to confirm, so the user gets an information message.
    reopened.delete_saved_template();
    EXPECT_EQ(informations.last(), "No hay una plantilla guardada para eliminar.");
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
}

// A read-only template file is not replaced: the builder says so and offers "Save as",
// which writes another file and leaves the read-only one as it was.
TEST_F(TemplateBuilder, AReadOnlyTemplateIsKeptAndSaveAsIsOffered)
{
    CustomTemplateBuilderDialog& b = *builder;
    trace_identity(b);
    const QString path = dir.filePath("fixed.varonite_template");
    ASSERT_TRUE(b._save_template_to_path(path));
    const auto read_all = [](const QString& file_path) {
        QFile file(file_path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = read_all(path);
    // The folder stays writable, so swapping in a new file by renaming would still be permitted;
    // the refusal has to come from the file's own mode.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    b.add_text_annotation("New", 120, 120);
    // The read-only template was made long ago.
    const QString old_created_at = QStringLiteral("2020-01-01T00:00:00+00:00");
    // An old date makes a creation time carried over into the copy easy to tell from a new one.
    b._template_created_at = old_created_at;
    // Copied now, because saving under another name gives the builder a new id.
    const std::optional<QString> old_id = b._template_id;
    ASSERT_TRUE(old_id.has_value());

    answer_yes = false;
    informations.clear();
    // Declining the offer makes the save return false, with the reason already given in the
    // question and no further message.
    EXPECT_FALSE(b._save_template_to_path(path));
    ASSERT_EQ(question_texts.size(), 1);
    EXPECT_TRUE(question_texts[0].startsWith("El archivo de la plantilla es de solo lectura, así que no se guardó:\n"))
        << question_texts[0].toStdString();
    EXPECT_TRUE(question_texts[0].contains("fixed.varonite_template"));
    EXPECT_TRUE(question_texts[0].endsWith("¿Guardarlo con otro nombre (Guardar como)?"));
    EXPECT_EQ(b.angle_label->text(), "Template was not saved");
    EXPECT_TRUE(informations.isEmpty());
    EXPECT_EQ(read_all(path), before);

    answer_yes = true;
    next_paths = {dir.filePath("copy")};
    // Returns true although the requested file was not written, because the copy was; the builder
    // is then bound to the copy.
    EXPECT_TRUE(b._save_template_to_path(path));
    EXPECT_EQ(b._template_path, dir.filePath("copy.varonite_template"));
    const CustomDiagramTemplate copy = load_template(dir.filePath("copy.varonite_template"));
    // The text added after the first save is in the copy, so the refused attempt lost no edits.
    EXPECT_EQ(copy.template_geometry->texts.size(), 1u);
    // The copy is a template of its own, made now.
    EXPECT_NE(copy.id, *old_id);
    EXPECT_NE(copy.created_at, old_created_at);
    // Allows ten minutes between the save and this check, with the comparison made in UTC.
    EXPECT_GE(QDateTime::fromString(copy.created_at, Qt::ISODateWithMs), QDateTime::currentDateTimeUtc().addSecs(-600));
    EXPECT_EQ(read_all(path), before);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
}

TEST_F(TemplateBuilder, KeepsTickSettingsMetadataAndTheCallersTemplate)
{
    CustomTemplateBuilderDialog& b = *builder;
    trace_identity(b);
    CustomDiagramTemplate source = b._build_template();
    // Set on the template directly and not through the dialog, to show that the builder carries
    // such values through unchanged.
    source.x_axis->major_tick_interval = 100.0;
    source.x_axis->minor_tick_interval = 20.0;
    source.metadata["ternary_ticks_visible"] = false;
    source.metadata["plot_relative_overlays"] = Record::array();
    source.template_geometry->texts.push_back(TextAnnotation({.text = "Kept", .x = 10, .y = 10}));

    CustomTemplateBuilderDialog editing(nullptr, &source, dir.filePath("t.varonite_template"));
    editing.text_prompt = builder->text_prompt;
    EXPECT_EQ(editing._build_template(), source);

    // The builder edits its own copy: the caller's template does not move.
    editing._view->setTransform(QTransform());
    editing.buttons.at("select")->click();
    editing._handle_geometry_click(12, 12, 0);
    // The press at (12, 12) picks the text stored at (10, 10), and the shift of 50 moves its X
    // from 10 to 60.
    editing._handle_geometry_drag(12, 12, 62, 12);
    editing.buttons.at("text")->click();
    editing._handle_geometry_click(300, 200, 0);
    EXPECT_EQ(editing.template_geometry->texts.size(), 2u);
    EXPECT_EQ(editing.template_geometry->texts[0].x, 60.0);
    // A count of one and an X still at 10 show that neither the added text nor the drag reached
    // the caller's template.
    EXPECT_EQ(source.template_geometry->texts.size(), 1u);
    EXPECT_EQ(source.template_geometry->texts[0].x, 10.0);
}

TEST_F(TemplateBuilder, BadImagesAndFailedSavesLoseNothing)
{
    CustomTemplateBuilderDialog& b = *builder;
    trace_identity(b);
    b.add_text_annotation("Kept", 100, 100);
    const QString broken = dir.filePath("broken.png");
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not an image");
    file.close();
    // One path is a file that is not an image, the other a folder. Each must give exactly one
    // warning and leave axes, texts and the current guide image alone.
    for (const QString& bad : {broken, dir.path()}) {
        next_paths = {bad};
        b.load_image();
    }
    EXPECT_EQ(warnings, QStringList({"No se pudo cargar la imagen:\n" + broken, "No se pudo cargar la imagen:\n" + dir.path()}));
    EXPECT_EQ(b._axis_lines.size(), 2u);
    EXPECT_EQ(b.template_geometry->texts.size(), 1u);
    EXPECT_EQ(b._source_image_path, image_path);

    // Opening a template whose guide image no longer decodes shows no stale image.
    CustomDiagramTemplate other = b._build_template();
    other.source_image_path = broken;
    const QString other_path = save_template(dir.filePath("other.varonite_template"), other);
    // A guide image that cannot be decoded does not stop the template from opening.
    ASSERT_TRUE(b._open_template_path(other_path));
    EXPECT_EQ(b._image_item, nullptr);
    // Checks the scene as well as the pointer, because a null pointer alone would not show that
    // the old picture was removed.
    for (QGraphicsItem* item : b._scene->items()) EXPECT_NE(item->type(), QGraphicsPixmapItem::Type);
    // The path is kept even though the image failed, so the template does not lose its reference.
    EXPECT_EQ(b._source_image_path, broken);

    // A damaged template file changes nothing.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{");
    file.close();
    warnings.clear();
    EXPECT_FALSE(b._open_template_path(broken));
    EXPECT_TRUE(warnings.value(0).startsWith("No se pudo abrir la plantilla:\n"));
    EXPECT_EQ(b._template_path, other_path);

    // A failed write says so in the status line and keeps the bound file.
    warnings.clear();
    // The parent in this path is a regular file, so the write fails whatever permissions the user
    // has.
    EXPECT_FALSE(b._save_template_to_path(dir.filePath("broken.png/inside.varonite_template")));
    EXPECT_EQ(b.angle_label->text(), "Template was not saved");
    EXPECT_TRUE(warnings.value(0).startsWith("No se pudo guardar la plantilla:\n"));
    EXPECT_EQ(b._template_path, other_path);
    // An incomplete calibration is reported before anything is written.
    b._axis_lines.erase("y");
    warnings.clear();
    EXPECT_FALSE(b._save_template_to_path(other_path));
    EXPECT_EQ(warnings.value(0), ui_text("Could not save template:\nSet both X and Y axes before saving."));
}

TEST_F(TemplateBuilder, SelectionTraceNeedsTheSwitchExactlyOn)
{
    CustomTemplateBuilderDialog& b = *builder;
    trace_identity(b);
    // A copy of the variable as it was, put back at the end so that later tests in the same
    // process see the same environment.
    const QByteArray saved = qgetenv("VARONITE_TEMPLATE_DEBUG");
    // The near misses show that the text is compared as it stands: " 1" and "01" would both pass
    // if it were parsed as a number.
    for (const auto& [value, expected] : {std::pair{"true", false}, std::pair{" 1", false}, std::pair{"01", false},
                                          std::pair{"1", true}}) {
        // The builder already exists at this point, so the switch has to be read when a line is
        // printed and not once at construction.
        qputenv("VARONITE_TEMPLATE_DEBUG", value);
        ::testing::internal::CaptureStdout();
        PolygonAnnotation& polygon = b.add_polygon_annotation({{100, 100}, {200, 100}, {200, 200}});
        // Copied because the deletion destroys the polygon that the reference names.
        const QString id = polygon.id;
        b.delete_selected_geometry();
        // Ends the capture before the loop can continue, since GoogleTest allows one stdout
        // capture at a time.
        const QString printed = QString::fromStdString(::testing::internal::GetCapturedStdout());
        if (!expected) {
            EXPECT_TRUE(printed.isEmpty()) << value;
            continue;
        }
        // The order is part of the check: a new object is selected before its creation is printed,
        // and a deletion is printed before the selection is cleared.
        EXPECT_EQ(printed, "custom_template_builder selected: kind=polygon id=" + id +
                               "\ncustom_template_builder object created: kind=polygon id=" + id +
                               "\ncustom_template_builder deleted: kind=polygon id=" + id +
                               "\ncustom_template_builder cleared selection: kind=polygon id=" + id + "\n");
    }
    // qgetenv returns a null array for an unset variable and an empty one for a variable set to
    // nothing, so the two are restored differently.
    if (saved.isNull()) qunsetenv("VARONITE_TEMPLATE_DEBUG");
    else qputenv("VARONITE_TEMPLATE_DEBUG", saved);
}

}  // namespace

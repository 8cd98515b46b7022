/*
 * Drives a TAS diagram page as a user would, with synthetic mouse, key and context menu events,
 * and checks what comes back in the diagram record, the rendered record and the scene items.
 * Positions are written in data units (SiO2 against total alkalis) and turned into viewport pixels
 * through the domain and plot area of the current rendering, so they must be taken after the
 * redraw they belong to. Dialogs are replaced by process-wide hooks that tests fill in and the
 * fixture resets. Tests without the fixture build their own diagram or pages, because they need
 * stored values in place before the page opens, two pages at once, or just a scene.
 */
#include "ui/pages/tas_graphics_view.h"

#include "ui/views/annotation_style_panels.h"
#include "ui/kit/polygon_style_panel.h"
#include "ui/pages/style_clipboard_actions.h"

#include <QFormLayout>

#include <QPushButton>
#include <QTest>
#include "ui/kit/kit_dialogs.h"
#include "ui_language_guard.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsPathItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsTextItem>
#include <QMouseEvent>
#include <QProcess>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>

using namespace varonite;

namespace {

// The two alkalis are given apart but plot as their sum: Na2O 2.0 and K2O 1.0 put the marker at
// 3.0 on the vertical axis.
SamplePtr tas_sample(const QString& id, double sio2, double na2o, double k2o, const QString& group = "Basalts")
{
    Sample s;
    s.sample_id = id;
    s.name = "Sample " + id;
    s.group = group;
    s.chemistry.insert_or_assign("SiO2", sio2);
    s.chemistry.insert_or_assign("Na2O", na2o);
    s.chemistry.insert_or_assign("K2O", k2o);
    return make_sample(std::move(s));
}

// Delivers one mouse event synchronously, so its handlers have run when this returns. `button` is
// the one that caused the event, `buttons` those held down after it; handlers may look at either,
// so callers must keep the pair consistent.
void send(QWidget* viewport, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
          Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, QPointF(at), viewport->mapToGlobal(QPointF(at)), button, buttons, modifiers);
    QApplication::sendEvent(viewport, &event);
}

// The release names the left button as its cause but holds none, which is how Qt reports a button
// that has just gone up.
void click(QWidget* viewport, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    send(viewport, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, modifiers);
    send(viewport, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, modifiers);
}

// Two moves come between press and release, so the view sees motion on the way and then at the
// exact end point. A move has no causing button, only the left one held.
void drag(QWidget* viewport, QPoint from, QPoint to)
{
    send(viewport, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    send(viewport, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    send(viewport, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    send(viewport, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

// True only for a normal exit with code 0. A program that is not installed, crashes or runs longer
// than 30 seconds gives false, so the caller's expectation fails instead of being skipped.
bool run_tool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000)) return false;
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Gives each test a fresh shown page with three samples and a list of the messages the page would
// have put in dialogs.
class TasPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Warnings and success notes go to the same list, so a test that expects no warning must
        // also allow for the notes. Without these hooks a message would go to a dialog that nobody
        // answers.
        kit_dialogs().warning = [this](QWidget*, const QString& text) { warnings << text; };
        kit_dialogs().information = [this](QWidget*, const QString& text) { warnings << text; };
        page.resize(1300, 800);
        page.show();
        // On the plot these lie at (48, 3), (52, 5) and (70, 8); the crop, fit and rubber band
        // tests count on those places.
        page.set_samples({tas_sample("a", 48.0, 2.0, 1.0), tas_sample("b", 52.0, 3.0, 2.0),
                          tas_sample("c", 70.0, 4.0, 4.0, "Rhyolites")});
        // Comes last, once the page has its size and its samples, so that pixel positions start
        // from the same view in each test.
        view()->reset_view();
    }
    // The hooks outlive the fixture and hold `this`, or locals of the test body, so they must be
    // dropped before the next test runs.
    void TearDown() override { reset_kit_dialogs(); }

    TasGraphicsView* view() { return page.view; }
    QWidget* viewport() { return page.view->viewport(); }
    // Maps data to scene with the domain and plot area in force now, then scene to viewport with
    // the current zoom and scroll. The result is rounded to a whole pixel, which is why drags are
    // checked with a tolerance. A point kept across a crop or zoom is stale.
    QPoint at_data(double sio2, double alkalis)
    {
        const Point scene = data_to_scene(Point{sio2, alkalis}, view()->domain, view()->rendered()->plot_area);
        return view()->mapFromScene(QPointF(scene.x, scene.y));
    }
    // Looks only at points of kind "sample", so another kind of point carrying the same id is
    // passed over. A missing marker is recorded as a failure, but the test goes on with the point
    // (0, 0), since a function that returns a value cannot use a fatal assertion.
    QPoint at_sample(const QString& id)
    {
        for (const RenderPoint& point : view()->rendered()->points) {
            if (point.sample_id == id && point.kind == "sample") {
                return view()->mapFromScene(QPointF(point.position.x, point.position.y));
            }
        }
        ADD_FAILURE() << "no marker for " << id.toStdString();
        return {};
    }
    template <typename T>
    int count_items() const
    {
        int n = 0;
        for (QGraphicsItem* item : page.view->scene()->items()) n += qgraphicsitem_cast<T*>(item) ? 1 : 0;
        return n;
    }

    // Declared before the page, so it is in force while the page builds its texts and is released
    // after the page is gone. Tests compare English captions and menu entries.
    testing_support::EnglishInterface english;
    TasDiagramWidget page;
    // Holds the texts of both warning and information dialogs, in the order they were raised.
    QStringList warnings;
};

}  // namespace

// Each control is checked twice over: the field it owns takes the new value, and a neighbouring
// field keeps the one saved in `before`.
TEST_F(TasPageTest, OptionsChangeOnlyTheirFieldAndTheRenderedRecord)
{
    const DiagramStyle before = page.diagram->diagram_style();
    EXPECT_EQ(view()->rendered()->points.size(), 3u);

    // Stored sizes inside the style's limits are shown as they are.
    page.diagram->diagram_style().axis_title_font_size = 36.0;
    // A second page on the same diagram: opening it must read 36 into the spin box without writing
    // anything back to the record.
    TasDiagramWidget wide(page.diagram);
    EXPECT_EQ(wide.axis_title_size_spin->value(), 36);
    EXPECT_EQ(page.diagram->diagram_style().axis_title_font_size, 36.0);
    // `page` shares this diagram and the checks below compare with `before`, so the borrowed field
    // has to be put back.
    page.diagram->diagram_style().axis_title_font_size = before.axis_title_font_size;

    // Steps from the present value because a spin box signals only a real change; setting the
    // number it already shows would do nothing.
    page.tick_label_size_spin->setValue(page.tick_label_size_spin->value() + 2);
    EXPECT_EQ(page.diagram->diagram_style().tick_label_font_size, page.tick_label_size_spin->value());
    EXPECT_EQ(page.diagram->diagram_style().axis_title_font_size, before.axis_title_font_size);

    page.axis_line_width_spin->setValue(2.5);
    EXPECT_EQ(page.diagram->diagram_style().axis_line_width, 2.5);
    EXPECT_EQ(page.diagram->diagram_style().tick_line_width, before.tick_line_width);

    // Asks for the rendered record on each call, so the same lambda can count before and after an
    // option changes.
    const auto count_kind = [&](const QString& kind) {
        int n = 0;
        for (const RenderPolyline& line : view()->rendered()->polylines) n += line.kind == kind ? 1 : 0;
        return n;
    };
    EXPECT_EQ(count_kind("irvine_baragar_1971"), 0);
    page.show_irvine_baragar_check->setChecked(true);
    EXPECT_GT(count_kind("irvine_baragar_1971"), 0);

    const auto field_labels = [&] {
        int n = 0;
        for (const RenderText& text : view()->rendered()->texts) n += text.role == TAS_FIELD_LABEL_ROLE ? 1 : 0;
        return n;
    };
    // Proves there are labels to hide; otherwise the zero expected after the switch would mean
    // nothing.
    EXPECT_GT(field_labels(), 0);
    page.field_label_mode_combo->setCurrentIndex(page.field_label_mode_combo->findData("hidden"));
    EXPECT_EQ(field_labels(), 0);
    page.field_label_mode_combo->setCurrentIndex(0);

    page.grid_action->setChecked(false);
    EXPECT_FALSE(page.diagram->diagram_style().show_grid);
    page.show_legend_check->setChecked(true);
    EXPECT_TRUE(view()->rendered()->legend_bounds.has_value());
    page.full_frame_check->setChecked(true);
    EXPECT_EQ(page.diagram->diagram_style().frame_mode, FrameMode::FULL_BOX);
}

// Follows the crop through its whole cycle: a valid range, a range that is refused, switching off,
// fitting to samples and resetting.
TEST_F(TasPageTest, CroppedRangeAndItsSwitchOff)
{
    // The four limits are entered first and the box checked last, so the crop takes effect with
    // the complete range 45 to 60 by 0 to 10.
    page.x_min_spin->setValue(45.0);
    page.x_max_spin->setValue(60.0);
    page.y_min_spin->setValue(0.0);
    page.y_max_spin->setValue(10.0);
    page.custom_axis_range_check->setChecked(true);
    EXPECT_EQ(view()->domain, (Domain{45.0, 60.0, 0.0, 10.0}));
    // The sample at 70 % SiO2 is outside the window.
    EXPECT_EQ(view()->rendered()->points.size(), 2u);

    // A range that does not increase is not stored, but switching the crop off still
    // shows the whole field.
    page.x_min_spin->setValue(80.0);
    page.x_max_spin->setValue(80.0);
    EXPECT_EQ(view()->domain, (Domain{45.0, 60.0, 0.0, 10.0}));
    page.custom_axis_range_check->setChecked(false);
    EXPECT_EQ(view()->domain, (Domain{35.0, 80.0, 0.0, 16.0}));
    EXPECT_FALSE(page.diagram->custom_axis_range_enabled);

    page.fit_axis_range_to_visible_samples();
    EXPECT_TRUE(page.custom_axis_range_check->isChecked());
    // The samples span 48 to 70, a width of 22. Fitting leaves 8 % of that, 1.76, as a margin, so
    // the left limit is 46.24.
    EXPECT_NEAR(view()->domain.x_min, 48.0 - 0.08 * 22.0, 1e-9);
    page.reset_full_tas_range();
    EXPECT_EQ(view()->domain, (Domain{35.0, 80.0, 0.0, 16.0}));
    EXPECT_FALSE(page.custom_axis_range_check->isChecked());
}

// The toolbar action, the view's active tool and the style panel have to agree at each step,
// whether the drawing is finished or abandoned.
TEST_F(TasPageTest, PolygonToolDrawsAndOtherToolsLeaveIt)
{
    page.add_polygon_action->setChecked(true);
    EXPECT_EQ(view()->active_tool, ActiveDiagramTool::ADD_POLYGON);
    click(viewport(), at_data(45, 2));
    click(viewport(), at_data(55, 2));
    click(viewport(), at_data(50, 8));
    // Return closes the polygon from the three clicked vertices; the view then goes back to the
    // select tool with the new polygon selected.
    QTest::keyClick(view(), Qt::Key_Return);
    ASSERT_EQ(page.diagram->polygon_annotations.size(), 1u);
    EXPECT_FALSE(page.add_polygon_action->isChecked());
    EXPECT_EQ(view()->active_tool, ActiveDiagramTool::SELECT);
    EXPECT_EQ(view()->selected_polygon_id, page.diagram->polygon_annotations[0].id);
    // Compares addresses: the panel must edit the record inside the diagram's own list, not a copy
    // of it.
    EXPECT_EQ(page.polygon_style_panel->annotation(), &page.diagram->polygon_annotations[0]);

    // The border style of the record is what the screen shows.
    page.diagram->polygon_annotations[0].border_style = "dashed";
    // The border was written straight into the record, which tells the view nothing, so the check
    // relies on this call to bring the polygon on screen up to date.
    view()->clear_annotation_selection();
    bool dashed = false;
    for (QGraphicsItem* item : view()->scene()->items()) {
        if (auto* polygon = qgraphicsitem_cast<QGraphicsPolygonItem*>(item)) {
            dashed = dashed || polygon->pen().style() == Qt::DashLine;
        }
    }
    EXPECT_TRUE(dashed);

    // Choosing another tool while drawing unchecks the polygon action.
    page.add_polygon_action->setChecked(true);
    // Leaves one vertex pending, so that the last check can show that changing tools throws it
    // away.
    click(viewport(), at_data(60, 2));
    page.add_arrow_action->trigger();
    EXPECT_FALSE(page.add_polygon_action->isChecked());
    EXPECT_EQ(view()->active_tool, ActiveDiagramTool::ADD_ARROW);
    EXPECT_TRUE(view()->_pending_polygon_vertices.empty());
}

TEST_F(TasPageTest, TextAndArrowToolsAddSelectableAnnotations)
{
    // Stands in for the text prompt and answers at once; the second member says that the entry was
    // accepted.
    view()->text_prompt = [](QWidget*) { return std::pair<QString, bool>{"Basanite", true}; };
    page.add_text_action->trigger();
    click(viewport(), at_data(42, 10));
    ASSERT_EQ(page.diagram->text_annotations.size(), 1u);
    EXPECT_EQ(page.diagram->text_annotations[0].text, "Basanite");
    EXPECT_EQ(view()->selected_annotation_kind, std::optional<QString>("text"));
    EXPECT_EQ(page.text_style_panel->annotation, &page.diagram->text_annotations[0]);

    page.add_arrow_action->trigger();
    click(viewport(), at_data(60, 12));
    // An arrow takes two clicks, start and then end. After the second the record exists and the
    // select tool is back.
    click(viewport(), at_data(66, 9));
    ASSERT_EQ(page.diagram->line_annotations.size(), 1u);
    EXPECT_GT(page.diagram->line_annotations[0].arrow_head_size, 0.0);
    EXPECT_EQ(page.arrow_style_panel->annotation, &page.diagram->line_annotations[0]);
    EXPECT_EQ(view()->active_tool, ActiveDiagramTool::SELECT);

    // The arrow panel writes one field; the view redraws it in the new colour.
    page.arrow_style_panel->style_combo->setCurrentIndex(page.arrow_style_panel->style_combo->findData("dotted"));
    bool dotted = false;
    for (QGraphicsItem* item : view()->scene()->items()) {
        if (auto* path = qgraphicsitem_cast<QGraphicsPathItem*>(item)) dotted = dotted || path->pen().style() == Qt::DotLine;
    }
    EXPECT_TRUE(dotted);

    // Delete removes the selected arrow, not samples.
    QSignalSpy delete_samples(view(), &TasGraphicsView::delete_selected_requested);
    // The key serves two purposes. With an annotation selected it removes that annotation and
    // stays silent about samples; pressed again with none left selected, it asks for the selected
    // samples to be deleted.
    QTest::keyClick(view(), Qt::Key_Delete);
    EXPECT_TRUE(page.diagram->line_annotations.empty());
    EXPECT_EQ(delete_samples.count(), 0);
    QTest::keyClick(view(), Qt::Key_Delete);
    EXPECT_EQ(delete_samples.count(), 1);
}

// Checks both directions: gestures in the view are announced as signals, and a selection set from
// outside reaches the view.
TEST_F(TasPageTest, SamplesAreSelectedByClickAndRubberBand)
{
    QSignalSpy clicked(view(), &TasGraphicsView::sample_clicked);
    QSignalSpy band(view(), &TasGraphicsView::rubber_band_selected);
    click(viewport(), at_sample("b"));
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked[0][0].toString(), "b");

    // Starts on empty ground and spans 46 to 54 by 1.5 to 6, which takes in (48, 3) and (52, 5)
    // but not the rhyolite at (70, 8).
    drag(viewport(), at_data(46, 1.5), at_data(54, 6));
    ASSERT_EQ(band.count(), 1);
    const auto ids = band[0][0].value<QSet<QString>>();
    EXPECT_EQ(ids, (QSet<QString>{"a", "b"}));

    // The id "zzz" belongs to no sample on the page, so it must be dropped rather than stored in
    // the view.
    page.set_selected_sample_ids({"a", "zzz"});
    EXPECT_EQ(view()->selected_sample_ids, QSet<QString>{"a"});
}

TEST_F(TasPageTest, FieldLabelsDragAtAnyZoom)
{
    // Zoomed well in, so that confusing pixels with scene units would show in both the label's
    // size and its dragged distance.
    view()->set_zoom_percent(250.0);
    view()->redraw();
    ASSERT_FALSE(view()->_tas_field_label_bounds.empty());
    const QString key = view()->_tas_field_label_bounds.begin()->first;
    // Copied, as the drag further down leads to a new rendering that may replace the original.
    const RenderText label = *view()->_rendered_tas_field_label(key);
    const Rect box = view()->_tas_field_label_bounds.at(key);
    // The registered area is the drawn text, whose size is given in scene units and
    // magnified by the zoom like the rest of the diagram.
    QGraphicsTextItem probe;
    // Lays out the same text in the same font as an independent measure. The point size is rounded
    // because setPointSize takes a whole number, and the comparison is made in scene units,
    // without the zoom.
    probe.setPlainText(label.text);
    QFont font(label.font_family);
    font.setPointSize(int(std::lround(label.font_size)));
    probe.setFont(font);
    EXPECT_NEAR(box.width(), probe.boundingRect().width(), 2.0);

    const QPoint start = view()->mapFromScene(QPointF((box.left + box.right) / 2, (box.top + box.bottom) / 2));
    drag(viewport(), start, start + QPoint(40, 25));
    ASSERT_TRUE(page.diagram->diagram_style().tas_field_label_offsets.contains(key));
    const PointOffset offset = page.diagram->diagram_style().tas_field_label_offsets.at(key);
    // The drag is 40 pixels but the offset is kept in scene units: at a view scale of 2.5, for
    // example, it would be 16. One unit of slack covers rounding to pixels.
    EXPECT_NEAR(offset.x, 40.0 / view()->current_view_scale(), 1.0);
    EXPECT_NEAR(offset.y, 25.0 / view()->current_view_scale(), 1.0);

    page.reset_tas_field_label_positions_button->click();
    // Resetting removes the entry for the label instead of storing a zero offset.
    EXPECT_FALSE(page.diagram->diagram_style().tas_field_label_offsets.contains(key));
}

TEST_F(TasPageTest, ExportsGoThroughTheSaveDialogAndPassTheReaders)
{
    QTemporaryDir dir;
    QStringList suggested;
    QString answer;
    // Reads `answer` by reference, so each assignment below decides what the next dialog returns.
    // It refers to locals of this test and must not be called after the body ends.
    kit_dialogs().save_file = [&](const SaveFileRequest& request) {
        suggested << request.path;
        return answer;
    };
    answer = dir.filePath("figure");  // no extension typed
    page.export_svg_action->trigger();
    // A different name from the whole figure, since both exports are SVG and the second would
    // otherwise replace the first.
    answer = dir.filePath("view");
    page.export_view_svg_action->trigger();
    answer = dir.filePath("figure");
    page.export_pdf_action->trigger();
    // Fatal, because the next lines index into the list.
    ASSERT_EQ(suggested.size(), 3);
    EXPECT_TRUE(suggested[0].endsWith("varonite-tas.svg"));
    EXPECT_TRUE(suggested[1].endsWith("varonite-tas-vista-actual.svg"));
    EXPECT_TRUE(suggested[2].endsWith("varonite-tas.pdf"));
    EXPECT_EQ(warnings, (QStringList{"SVG exported successfully.", "Current view exported as SVG.",
                                     "PDF exported successfully."}));
    warnings.clear();

    const QString svg = dir.filePath("figure.svg");
    const QString view_svg = dir.filePath("view.svg");
    const QString pdf = dir.filePath("figure.pdf");
    ASSERT_TRUE(QFile::exists(svg));
    ASSERT_TRUE(QFile::exists(view_svg));
    ASSERT_TRUE(QFile::exists(pdf));
    // The files are judged by independent programs, which have to be installed where the tests
    // run: rsvg-convert, qpdf and pdftoppm. The low resolution of 30 only keeps the page image
    // small.
    EXPECT_TRUE(run_tool("rsvg-convert", {"-o", dir.filePath("figure.png"), svg}));
    EXPECT_TRUE(run_tool("rsvg-convert", {"-o", dir.filePath("view.png"), view_svg}));
    EXPECT_TRUE(run_tool("qpdf", {"--check", pdf}));
    EXPECT_TRUE(run_tool("pdftoppm", {"-png", "-r", "30", pdf, dir.filePath("page")}));

    // A write that cannot happen (the target's folder is a file) is reported, and the
    // file in the way stays as it was.
    QFile existing(svg);
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    const QByteArray before = existing.readAll();
    existing.close();
    // Names a path below figure.svg, which is a regular file, so no folder can be there to write
    // into.
    answer = svg + "/inner.svg";
    page.export_svg_action->trigger();
    EXPECT_EQ(warnings.size(), 1);
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), before);
    existing.close();

    // A cancelled dialog writes nothing.
    answer.clear();
    // Takes away the earlier export first; were it still there, its presence could not be told
    // from a new write.
    QFile::remove(svg);
    page.export_svg_action->trigger();
    EXPECT_FALSE(QFile::exists(svg));
}

// The values are stored before the page is built, and some lie beyond what its controls can show.
// Filling the controls must not push clamped or rounded numbers back into the diagram.
TEST(TasPageStoredValues, OpeningAndEditingOtherControlsKeepsStoredValues)
{
    auto diagram = std::make_shared<Diagram>(DiagramFields{.id = "tas-main", .diagram_type = "TAS"});
    DiagramStyle& style = diagram->diagram_style();
    style.legend_scale = 3.0;       // beyond its spin box
    style.marker_size = 0.5;        // below its spin box
    style.major_tick_length = 7.4;  // shown rounded
    style.tick_label_font_size = 28.0;
    // A copy taken before the page exists; `style` itself is a reference into the diagram and
    // changes with it.
    const DiagramStyle stored = style;
    TasDiagramWidget page(diagram);
    EXPECT_EQ(page.tick_label_size_spin->value(), 28);
    page.legend_columns_spin->setValue(2);
    page.grid_line_width_spin->setValue(0.5);
    // Compares the whole style with the stored one plus the two edits, so a change to any other
    // compared field, such as 7.4 turned into 7, fails the test.
    DiagramStyle expected = stored;
    expected.legend_columns = 2;
    expected.grid_line_width = 0.5;
    EXPECT_EQ(diagram->diagram_style(), expected);
}

TEST_F(TasPageTest, ContextMenusActAfterClosingAndOnlyWhenChosen)
{
    PolygonAnnotation polygon(PolygonAnnotationFields{.vertices = {{45.0, 1.0}, {53.0, 1.0}, {53.0, 5.0}}});
    // Kept as a copy because the record is deleted before the test ends.
    const QString id = polygon.id;
    page.diagram->add_polygon_annotation(polygon);
    view()->redraw();
    int copies = 0;
    view()->style_callbacks = {.copy_diagram_style_callback = [&] { ++copies; }};

    // Chooses the entry with the given text in the menu that is open at that moment.
    const auto choose = [](const QString& text) {
        // The menu runs its own event loop inside sendEvent, and a zero timer fires in that loop
        // once the menu is up. So `choose` has to be called before the event is sent. The text is
        // captured by value, as the timer runs after `choose` has returned.
        QTimer::singleShot(0, [text] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            for (QAction* action : menu->actions()) {
                // Clicked where the entry is drawn, as a user picks it.
                if (action->text() == text) QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            }
            // Reached with the menu still open when no entry matched. Left open, it would keep
            // sendEvent from returning and hang the test.
            if (menu->isVisible()) menu->close();
        });
    };
    // Inside the triangle: at x = 51.5 its slanted edge stands at 1 + 4 * 6.5 / 8 = 4.25, and the
    // point is at 2.
    const QPoint inside = at_data(51.5, 2.0);
    QContextMenuEvent on_polygon(QContextMenuEvent::Mouse, inside, viewport()->mapToGlobal(inside));
    choose("Copy diagram style");
    QApplication::sendEvent(viewport(), &on_polygon);
    EXPECT_EQ(view()->selected_polygon_id, std::optional<QString>(id));  // selected before its menu
    EXPECT_EQ(page.diagram->polygon_annotations.size(), 1u);
    EXPECT_EQ(copies, 1);

    choose("Delete polygon");  // the English interface text of "Eliminar poligono"
    QApplication::sendEvent(viewport(), &on_polygon);
    EXPECT_TRUE(page.diagram->polygon_annotations.empty());
    // Deleting also clears the selection, so no id is left that points to a removed polygon.
    EXPECT_FALSE(view()->selected_polygon_id.has_value());
}

// Checks the drawing helpers directly on a bare scene, without a page.
TEST(TasViewItems, LinesAndPolygonsShowTheirRecordedStyle)
{
    QGraphicsScene scene;
    struct Case {
        const char* style;
        Qt::PenStyle pen;
    };
    // "wavy" is not a known style and stands for any unrecognised name, which must fall back to a
    // solid line.
    for (const Case& c : {Case{"solid", Qt::SolidLine}, Case{"dashed", Qt::DashLine}, Case{"dotted", Qt::DotLine},
                          Case{"wavy", Qt::SolidLine}}) {
        SCOPED_TRACE(c.style);
        QGraphicsLineItem* line = add_render_line(
            &scene, RenderLine{.kind = "linear_regression", .start = {0, 0}, .end = {10, 0}, .color = "#ff0000",
                               .width = 2.0, .line_style = c.style, .opacity = 0.4});
        EXPECT_EQ(line->pen().style(), c.pen);
        EXPECT_DOUBLE_EQ(line->opacity(), 0.4);
        QGraphicsPolygonItem* polygon = add_render_polygon(
            &scene, RenderPolygon{.annotation_id = "p", .points = {{0, 0}, {10, 0}, {5, 5}}, .fill_color = "#4aa3df",
                                  .fill_opacity = 0.25, .border_color = "#000000", .border_width = 1.0,
                                  .border_style = c.style},
            1.0);
        EXPECT_EQ(polygon->pen().style(), c.pen);
    }
    QGraphicsPolygonItem* borderless = add_render_polygon(
        &scene, RenderPolygon{.points = {{0, 0}, {1, 0}, {0, 1}}, .border_width = 0.0, .border_style = "dashed"}, 1.0);
    // A width of zero has to mean no border whatever the style says, because Qt draws a pen of
    // width zero as a one-pixel line.
    EXPECT_EQ(borderless->pen().style(), Qt::NoPen);
}

// A preset chosen on one page is carried to another by copy and paste, and must arrive in the
// diagram, the page, the view and the controls.
TEST(TasPageStyleActions, PresetSelectorAndStylePasteReachTheView)
{
    testing_support::EnglishInterface english;
    // One object serves both pages, which is what lets a style copied on one be pasted on the
    // other. Being declared first, it also outlives them.
    DiagramStyleActions actions;
    TasDiagramWidget source, target;
    for (TasDiagramWidget* page : {&source, &target}) {
        actions.install_diagram_style_clipboard_callbacks(page);
        actions.install_style_rows(page, true);
    }
    // The page's own tick rows are kept: one selector row more, no second set.
    EXPECT_EQ(target.options_form()->itemAt(0, QFormLayout::FieldRole)->widget(), target.design_preset_combo);
    EXPECT_EQ(target.design_preset_combo->currentData().toString(), "varonite_default");

    source.design_preset_combo->setCurrentIndex(source.design_preset_combo->findData("presentation"));
    // Makes sure the two styles differ before the paste; otherwise the equalities below would hold
    // without it.
    EXPECT_NE(source.diagram->diagram_style(), target.diagram->diagram_style());
    ASSERT_TRUE(source.view->style_callbacks.copy_diagram_style_callback);
    source.view->style_callbacks.copy_diagram_style_callback();
    ASSERT_TRUE(target.view->style_callbacks.can_paste_diagram_style_callback());
    target.view->style_callbacks.paste_diagram_style_callback();
    EXPECT_EQ(target.diagram->diagram_style().axis_title_font_size, source.diagram->diagram_style().axis_title_font_size);
    // The boundary width is held by the page and by its view separately, so both are checked;
    // updating just the page would leave the drawing unchanged.
    EXPECT_EQ(target.style.field_boundary_line_width, source.style.field_boundary_line_width);
    EXPECT_EQ(target.view->style.field_boundary_line_width, source.style.field_boundary_line_width);
    EXPECT_EQ(target.design_preset_combo->currentData().toString(), "presentation");
    // The spin box holds whole numbers, so it shows the stored size rounded while the record keeps
    // the exact one.
    EXPECT_EQ(target.axis_title_size_spin->value(),
              int(std::lround(target.diagram->diagram_style().axis_title_font_size)));
}

// The pointer moves in pixels, but the stored coordinates must change by the matching amount of
// SiO2 and alkalis.
TEST_F(TasPageTest, DraggingATextOrPolygonMovesItInDataUnits)
{
    page.diagram->text_annotations.push_back(
        TextAnnotation(TextAnnotationFields{.text = "Arc suite", .x = 62.0, .y = 12.0, .anchor = "center"}));
    PolygonAnnotation polygon(PolygonAnnotationFields{.vertices = {{45.0, 1.0}, {53.0, 1.0}, {53.0, 5.0}}});
    page.diagram->add_polygon_annotation(polygon);
    view()->redraw();

    const RenderText& label = view()->_rendered_annotation_texts.at(0);
    // A few pixels in from the label's position, so the press lands on the drawn text.
    const QPoint grab = view()->mapFromScene(QPointF(label.position.x, label.position.y)) + QPoint(4, 4);
    // The pixel distance for 4 more in SiO2 and 2 less in alkalis, which should take the text from
    // (62, 12) to (66, 10).
    const QPoint shift = at_data(66.0, 10.0) - at_data(62.0, 12.0);
    drag(viewport(), grab, grab + shift);
    EXPECT_NEAR(page.diagram->text_annotations[0].x, 66.0, 0.3);
    EXPECT_NEAR(page.diagram->text_annotations[0].y, 10.0, 0.3);

    const QPoint inside = at_data(51.0, 2.0);
    // The press at (51, 2) lies inside the triangle, whose slanted edge is at 4 there. Moving by 2
    // and 1 takes the first vertex from (45, 1) to (47, 2).
    drag(viewport(), inside, inside + (at_data(53.0, 3.0) - at_data(51.0, 2.0)));
    EXPECT_NEAR(annotation_number(page.diagram->polygon_annotations[0].vertices[0], 0), 47.0, 0.3);
    EXPECT_NEAR(annotation_number(page.diagram->polygon_annotations[0].vertices[0], 1), 2.0, 0.3);
}

TEST_F(TasPageTest, PolygonFinishNeedsThreeVerticesAndAnnouncesSelectionFirst)
{
    // Already there with z_order 3, so that the name and the stacking of the next polygon can be
    // checked against it.
    page.diagram->add_polygon_annotation(PolygonAnnotation(PolygonAnnotationFields{
        .vertices = {{60.0, 1.0}, {62.0, 1.0}, {61.0, 2.0}}, .z_order = 3}));
    view()->set_active_tool(ActiveDiagramTool::ADD_POLYGON);
    click(viewport(), at_data(45, 2));
    click(viewport(), at_data(55, 2));
    // Two vertices make no area. The call is refused, but the vertices and the tool stay, so the
    // third click below completes the same polygon.
    EXPECT_FALSE(view()->finish_pending_polygon());
    EXPECT_EQ(view()->_pending_polygon_vertices.size(), 2u);
    EXPECT_EQ(view()->active_tool, ActiveDiagramTool::ADD_POLYGON);

    QStringList order;
    QObject::connect(view(), &TasGraphicsView::polygon_selected, [&] { order << "selected"; });
    QObject::connect(view(), &TasGraphicsView::polygon_creation_finished, [&] { order << "finished"; });
    click(viewport(), at_data(50, 8));
    ASSERT_TRUE(view()->finish_pending_polygon());
    // Listeners to the finished signal can count on the new polygon being selected already.
    EXPECT_EQ(order, (QStringList{"selected", "finished"}));
    const PolygonAnnotation& created = page.diagram->polygon_annotations.back();
    // One polygon existed, so the new one is numbered 2, and it goes on top: one above the highest
    // z_order, 3 + 1 = 4.
    EXPECT_EQ(created.name, std::optional<QString>("Polygon 2"));
    EXPECT_EQ(created.z_order, 4);

    // Escape while drawing drops the vertices and makes nothing.
    view()->set_active_tool(ActiveDiagramTool::ADD_POLYGON);
    click(viewport(), at_data(40, 2));
    QTest::keyClick(view(), Qt::Key_Escape);
    // Still the two from before: the vertex placed at (40, 2) never became a polygon.
    EXPECT_EQ(page.diagram->polygon_annotations.size(), 2u);
    EXPECT_EQ(view()->active_tool, ActiveDiagramTool::SELECT);
}

TEST_F(TasPageTest, APressWhereUserPolygonsOverlapTakesTheOneDrawnOnTop)
{
    // At a height of 4 the lower triangle reaches from 46.25 to 53.75 and the upper from 50 to 58,
    // so both contain x = 51. The upper one starts at a height of 2, which leaves (46, 1.5) to the
    // lower alone.
    PolygonAnnotation lower(PolygonAnnotationFields{.vertices = {{44.0, 1.0}, {56.0, 1.0}, {50.0, 9.0}}, .z_order = 1});
    PolygonAnnotation upper(PolygonAnnotationFields{.vertices = {{48.0, 2.0}, {60.0, 2.0}, {54.0, 8.0}}, .z_order = 2});
    page.diagram->add_polygon_annotation(lower);
    page.diagram->add_polygon_annotation(upper);
    view()->redraw();
    const QString lower_id = page.diagram->polygon_annotations[0].id;
    const QString upper_id = page.diagram->polygon_annotations[1].id;

    // Both hold (51, 4); the upper one is drawn over the lower.
    click(viewport(), at_data(51.0, 4.0));
    EXPECT_EQ(view()->selected_polygon_id, std::optional<QString>(upper_id));
    // Where only the lower one lies, the press takes it.
    click(viewport(), at_data(46.0, 1.5));
    EXPECT_EQ(view()->selected_polygon_id, std::optional<QString>(lower_id));

    // A drag that starts in the overlap moves the upper polygon and leaves the lower.
    drag(viewport(), at_data(51.0, 4.0), at_data(53.0, 5.0));
    // The drag adds 2 and 1, taking the first vertex from (48, 2) to (50, 3). The lower polygon
    // was still selected from the click before, so being drawn on top counts for more than being
    // selected.
    EXPECT_NEAR(annotation_number(page.diagram->polygon_annotations[1].vertices[0], 0), 50.0, 0.3);
    EXPECT_NEAR(annotation_number(page.diagram->polygon_annotations[1].vertices[0], 1), 3.0, 0.3);
    // Compared exactly, without a tolerance, because a polygon that was not dragged must not be
    // rewritten even by a rounding error.
    EXPECT_EQ(annotation_number(page.diagram->polygon_annotations[0].vertices[0], 0), 44.0);
    EXPECT_EQ(annotation_number(page.diagram->polygon_annotations[0].vertices[0], 1), 1.0);
}

// Drawing and hit testing must both follow a move: the old place has to be empty and the new one
// has to answer.
TEST_F(TasPageTest, ADraggedPolygonOrTextIsDrawnAndPickedWhereItWasMoved)
{
    page.diagram->add_polygon_annotation(
        PolygonAnnotation(PolygonAnnotationFields{.vertices = {{40.0, 10.0}, {44.0, 10.0}, {42.0, 13.0}}}));
    page.diagram->text_annotations.push_back(
        TextAnnotation(TextAnnotationFields{.text = "Arc suite", .x = 70.0, .y = 14.0, .anchor = "center"}));
    view()->redraw();
    const QString polygon_id = page.diagram->polygon_annotations[0].id;

    // Far enough that the old and the new places do not meet.
    drag(viewport(), at_data(42.0, 11.0), at_data(62.0, 3.0));
    // Names the base class, so its own lookup is asked whatever the TAS view does in its version.
    EXPECT_FALSE(view()->SampleDiagramView::_polygon_at(at_data(42.0, 11.0)).has_value());
    // The drag moves the polygon by 20 and -8, so its vertices are now near (60, 2), (64, 2) and
    // (62, 5), around the point asked for.
    const std::optional<RenderPolygon> moved = view()->SampleDiagramView::_polygon_at(at_data(62.0, 3.0));
    ASSERT_TRUE(moved.has_value());
    EXPECT_EQ(moved->annotation_id, polygon_id);
    // The polygon on the screen stands there too.
    bool drawn_at_new_place = false;
    for (QGraphicsItem* item : view()->scene()->items(view()->mapToScene(at_data(62.0, 3.0))))
        drawn_at_new_place = drawn_at_new_place || qgraphicsitem_cast<QGraphicsPolygonItem*>(item) != nullptr;
    EXPECT_TRUE(drawn_at_new_place);
    // Without this the id could be left over from the drag, and the click below would prove
    // nothing.
    view()->clear_annotation_selection();
    click(viewport(), at_data(62.0, 3.0));
    EXPECT_EQ(view()->selected_polygon_id, std::optional<QString>(polygon_id));

    // A text dragged away is picked at its new place.
    view()->clear_annotation_selection();
    const RenderText label = view()->_rendered_annotation_texts.at(0);
    const QPoint grab = view()->mapFromScene(QPointF(label.position.x, label.position.y)) + QPoint(4, 4);
    const QPoint shift = at_data(60.0, 12.0) - at_data(70.0, 14.0);
    drag(viewport(), grab, grab + shift);
    // The moved text must replace its old entry, not be listed beside it.
    ASSERT_EQ(view()->_rendered_annotation_texts.size(), 1u);
    const RenderText moved_label = view()->_rendered_annotation_texts.at(0);
    // Compares distances in scene units, so the pixel shift is first mapped back through the view.
    EXPECT_NEAR(moved_label.position.x - label.position.x,
                view()->mapToScene(grab + shift).x() - view()->mapToScene(grab).x(), 2.0);
    click(viewport(), grab + shift);
    EXPECT_EQ(view()->selected_annotation_kind, std::optional<QString>("text"));
}

TEST_F(TasPageTest, EachExportNamesTheTasInItsDialogAndSaysTheFileWasWritten)
{
    QTemporaryDir dir;
    QStringList captions;
    const QStringList files = {dir.filePath("whole.svg"), dir.filePath("view.svg"), dir.filePath("whole.pdf")};
    kit_dialogs().save_file = [&](const SaveFileRequest& request) {
        captions << request.caption;
        // The caption was just added, so the count less one is the number of this call. A call
        // beyond the third would get an empty path, the same as a cancelled dialog.
        return files.value(captions.size() - 1);
    };
    page.export_svg();
    page.export_current_view_svg();
    page.export_pdf();
    EXPECT_EQ(captions, (QStringList{"Export TAS as SVG", "Export current TAS view as SVG", "Export TAS as PDF"}));
    EXPECT_EQ(warnings, (QStringList{"SVG exported successfully.", "Current view exported as SVG.",
                                     "PDF exported successfully."}));
    // QFileInfo gives size 0 for a file that does not exist, so this catches missing as well as
    // empty files.
    for (const QString& file : files) EXPECT_GT(QFileInfo(file).size(), 0) << file.toStdString();

    // A cancelled dialog writes nothing and says nothing.
    warnings.clear();
    // Replaces the earlier hook, so the same export now meets a dialog that returns no path.
    kit_dialogs().save_file = [](const SaveFileRequest&) { return QString(); };
    page.export_svg();
    EXPECT_TRUE(warnings.isEmpty());
}

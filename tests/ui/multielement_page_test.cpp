/*
 * Drives the multielement diagram pages as a user would and checks what they draw, store, export
 * and save. Most tests share one fixture: it shows a page with three samples, sends mouse events
 * to the view's viewport at positions computed from element and value, then reads back the
 * rendered record, the diagram's annotations or the scene items. Comparing the address of the
 * rendered record before and after an action tells whether the picture was drawn anew. Dialogs are
 * replaced by callbacks held in a shared table, which has to be reset before the objects those
 * callbacks use go away. The later tests work through the main window, following page state into
 * project files and back.
 */
#include "ui/kit/ui_text.h"
#include "ui/pages/multielement_graphics_view.h"
#include "ui/views/multielement_sample_lines_item.h"
#include "ui/kit/performance.h"

#include <QRegularExpression>

#include "core/normalization.h"
#include "core/project.h"
#include "projects/project_file.h"
#include "data_io/entry/geochem_import.h"
#include "main_window_test_support.h"
#include "ui/views/annotation_style_panels.h"
#include "ui/pages/diagram_registry.h"
#include "ui/kit/kit_dialogs.h"
#include "ui/kit/polygon_style_panel.h"
#include "ui_language_guard.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFormLayout>
#include <QGraphicsLineItem>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <tuple>

using namespace varonite;

namespace {

// Builds a smoothly falling pattern: the first element gets 40 times the scale and every next one
// 0.9 times the one before, so 40, 36, 32.4 at scale 1. Two samples differ by the same factor at
// every element, so their lines stay parallel on a log axis. The name carries markup on purpose,
// so tests can see whether a page escapes it.
SamplePtr ree_sample(const QString& id, double scale, const QString& group = "Basalts", bool with_eu = true)
{
    Sample s;
    s.sample_id = id;
    s.name = "<b>" + id + "</b>";
    s.group = group;
    double value = 40.0 * scale;
    for (const QString& element : SPIDER_DEFAULT_ELEMENT_ORDER) {
        if (with_eu || element != "Eu") s.chemistry.insert_or_assign(element, value);
        // The value shrinks even when Eu is skipped, so a sample without Eu has the same numbers
        // at its other elements as one with it.
        value *= 0.9;
    }
    return make_sample(std::move(s));
}

// Delivers one mouse event directly to the widget and returns once it has been handled, so a test
// can check the result on the next line. The last argument is the button state after the event: a
// move names no button of its own but lists the held one, and a release lists none.
void send(QWidget* viewport, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(at), viewport->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
}

// Press and release at one point, with no move between them, so the view sees a click and not a
// drag.
void click(QWidget* viewport, QPoint at)
{
    send(viewport, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    send(viewport, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

class ReePageTest : public ::testing::Test {
protected:
    // Shows a page with three samples in two groups. Sample c is ten times a and has no Eu, which
    // later tests count on. The dialog callbacks append to the fixture's lists, so nothing blocks
    // and a test can check that no message appeared.
    void SetUp() override
    {
        kit_dialogs().warning = [this](QWidget*, const QString& text) { warnings << text; };
        kit_dialogs().information = [this](QWidget*, const QString& text) { informations << text; };
        page = new ReeDiagramWidget();
        page->resize(1300, 800);
        page->show();
        page->set_samples({ree_sample("a", 1.0), ree_sample("b", 3.0), ree_sample("c", 10.0, "Dykes", false)});
        view()->reset_view();
        // The tests aim at values such as 100 or 5000, which must lie inside the plot. If the
        // automatic range changed, their clicks would miss, so the fixture stops here first.
        ASSERT_EQ(view()->rendered_multielement()->y_range, (std::pair<double, double>(10.0, 10000.0)));
    }
    // The page goes before the dialogs are reset, because the callbacks capture this fixture and
    // must be gone from the shared table before it is destroyed.
    void TearDown() override
    {
        delete page;
        reset_kit_dialogs();
    }

    MultielementGraphicsView* view() { return page->view; }
    QWidget* viewport() { return page->view->viewport(); }
    // Turns an element and a value into a viewport pixel. It reads the current rendered record at
    // every call, so it stays right after a redraw with another range or size, but a point
    // computed earlier does not follow. The result is used without a check: the element has to be
    // on the axis and the value has to be positive. Rounding to whole pixels shifts the value
    // slightly.
    QPoint at_data(const QString& element, double value)
    {
        const RenderedMultielementDiagram* r = view()->rendered_multielement();
        const auto p = multielement_data_to_scene(element, value, r->elements, r->y_range, r->plot_area);
        return view()->mapFromScene(QPointF(p->x, p->y));
    }

    // A member and not a local of SetUp, so the English texts are in force before the page is
    // built and until after it is deleted.
    testing_support::EnglishInterface english;
    ReeDiagramWidget* page = nullptr;
    QStringList warnings;
    QStringList informations;
};

}  // namespace

TEST(MultielementPageConstruction, DefaultsToolbarFormAndSharedStyle)
{
    testing_support::EnglishInterface english;
    ReeDiagramWidget ree;
    EXPECT_EQ(ree.diagram->id, "ree_chondrite-main");
    EXPECT_EQ(ree.diagram->diagram_style().tick_direction, TickDirection::INSIDE);
    EXPECT_EQ(ree.tick_direction_combo->currentData().toString(), "inside");
    EXPECT_EQ(ree.style.diagram_style, ree.diagram->text_style);
    EXPECT_EQ(ree.view->style, ree.style);
    // The REE page carries no element configuration; its axis is the fixed list of REE elements
    // checked further down. The spider page below does have one.
    EXPECT_FALSE(ree.options.config);
    // The disabled range boxes show the range the axis uses, not the stored manual one.
    EXPECT_FALSE(ree.y_min_spin->isEnabled());
    EXPECT_EQ(ree.y_min_spin->value(), ree.view->rendered_multielement()->y_range.first);
    EXPECT_EQ(ree.y_max_spin->value(), ree.view->rendered_multielement()->y_range.second);
    EXPECT_EQ(ree.style.y_min, 0.1);
    EXPECT_EQ(ree.style.y_max, 1000.0);
    // This lower limit is not fixed: it follows the element label size, and another test sees it
    // go to -6.0 when the size is set to 20.
    EXPECT_EQ(ree.element_label_row_spacing_spin->minimum(), -2.7);
    EXPECT_EQ(ree.marker_opacity_spin->value(), 100.0);
    // Both names point to one check box, so a change made through either is the same change.
    EXPECT_EQ(ree.minor_ticks_check, ree.show_log_minor_ticks_check);
    // No samples have been given yet, so the note counts zeros instead of being empty.
    EXPECT_EQ(ree.warning_label->text(), "0 sample(s) omitted; 0 missing and 0 non-positive value(s).");
    EXPECT_EQ(ree.view->rendered_multielement()->elements, REE_ELEMENTS);

    QStringList actions;
    for (QAction* action : ree.toolbar->actions()) actions << action->text();
    EXPECT_EQ(actions.size(), 7);
    EXPECT_EQ(actions.front(), "Add polygon");
    EXPECT_FALSE(ree.toolbar->isMovable());
    QFormLayout* form = ree.options_form();
    EXPECT_EQ(form->itemAt(form->rowCount() - 1, QFormLayout::SpanningRole)->widget(), ree.warning_label);

    SpiderDiagramWidget spider;
    EXPECT_EQ(spider.diagram->id, "spider_primitive_mantle-main");
    EXPECT_EQ(spider.view->rendered_multielement()->elements, SPIDER_DEFAULT_ELEMENT_ORDER);
    EXPECT_EQ(spider.options_form()->itemAt(0, QFormLayout::SpanningRole)->widget(), spider.configure_elements_button);
    // One configuration record for the page and its view.
    EXPECT_EQ(spider.view->renderer_options.config, spider.options.config);
}

TEST_F(ReePageTest, OptionsWriteTheSharedStylesAndRedraw)
{
    // The box works in percent while the style stores a fraction: 50 becomes 0.5.
    page->marker_opacity_spin->setValue(50.0);
    EXPECT_EQ(page->diagram->diagram_style().marker_opacity, 0.5);
    EXPECT_EQ(page->style.diagram_style, page->diagram->text_style);
    page->show_lines_check->setChecked(false);
    EXPECT_FALSE(view()->style.show_lines);
    for (const RenderPolyline& line : view()->rendered()->polylines) EXPECT_NE(line.kind, "sample_line");
    // Choosing by the stored data and not by position keeps the test independent of the order of
    // the entries.
    page->tick_direction_combo->setCurrentIndex(page->tick_direction_combo->findData("both"));
    EXPECT_EQ(page->diagram->diagram_style().tick_direction, TickDirection::BOTH);
    page->x_element_label_size_spin->setValue(20.0);
    EXPECT_DOUBLE_EQ(page->element_label_row_spacing_spin->minimum(), -6.0);

    // A manual range starts from the one the axis used; one that is not increasing is
    // refused and changes nothing.
    const std::pair<double, double> used = view()->rendered_multielement()->y_range;
    page->auto_y_check->setChecked(false);
    EXPECT_TRUE(page->y_min_spin->isEnabled());
    EXPECT_EQ(page->style.y_min, used.first);
    EXPECT_EQ(page->style.y_max, used.second);
    // The range is now 10 to 1000, still increasing, so it is accepted. The style copied next is
    // the state that the refused edit has to leave alone.
    page->y_max_spin->setValue(1000.0);
    const MultielementStyle before = page->style;
    // 5000 would lie above the maximum of 1000. The page keeps the old style and reports the
    // refusal in the note under the options, not in a dialog.
    page->y_min_spin->setValue(5000.0);
    EXPECT_EQ(page->warning_label->text(), "Manual Y range must be positive and increasing.");
    EXPECT_EQ(page->style, before);
    // With 1 to 1000 the range is valid again, so it reaches the axis and the refusal gives way to
    // the usual note of omissions.
    page->y_min_spin->setValue(1.0);
    EXPECT_EQ(view()->rendered_multielement()->y_range, (std::pair<double, double>(1.0, 1000.0)));
    EXPECT_TRUE(page->warning_label->text().startsWith("1 sample(s) omitted") ||
                page->warning_label->text().startsWith("0 sample(s) omitted"));
}

TEST_F(ReePageTest, AStoredRangeThatCannotBeDrawnFallsBackAndSaysSo)
{
    MultielementStyle stored = page->style;
    stored.auto_y_range = false;
    stored.y_min = -1.0;
    stored.y_max = 10.0;
    // Putting the style in directly goes round the check made when a range box is edited, which is
    // how an unusable range can arrive from stored state. The minimum of -1 has no place on a log
    // axis.
    page->set_page_style(AnyStyle::of(stored));
    page->refresh_view_after_style_change();
    EXPECT_TRUE(warnings.isEmpty());
    // The view draws with a usable range and raises this flag. The page turns the flag into its
    // note, and no warning dialog appears.
    EXPECT_TRUE(view()->range_fallback);
    ASSERT_TRUE(view()->rendered_multielement());
    EXPECT_GT(view()->rendered_multielement()->y_range.first, 0.0);
    EXPECT_EQ(page->warning_label->text(), "Manual Y range must be positive and increasing.");
}

TEST_F(ReePageTest, DiagnosticsCountOmissionsAndShowNamesAsText)
{
    // Sample x lacks Eu, which gives 1 missing value, and the empty sample lacks all 14 elements,
    // so the note says 15. Only the empty one is left out; a single gap does not omit a sample.
    page->set_samples({ree_sample("x", 1.0, "Basalts", false), make_sample(Sample{})});
    EXPECT_EQ(page->warning_label->text(), "1 sample(s) omitted; 15 missing and 0 non-positive value(s).");
    // The tooltip may be read as rich text, so the markup in the name has to arrive escaped. The
    // label itself is set to plain text and needs no escaping.
    EXPECT_TRUE(page->warning_label->toolTip().contains("&lt;b&gt;x&lt;/b&gt;"));
    EXPECT_EQ(page->warning_label->textFormat(), Qt::PlainText);
}

TEST_F(ReePageTest, SamplesWhoseReeAreOnlyDetectionLimitsAreNotDrawnAndTheNoteSaysSo)
{
    // As a laboratory reports them: "M" measured, "L" below detection throughout, "O"
    // one measured element among limits, "P" two measured and the rest limits.
    std::string header = "Sample", m = "M", l = "L", o = "O", p = "P";
    for (qsizetype i = 0; i < REE_ELEMENTS.size(); ++i) {
        header += "," + REE_ELEMENTS[i].toStdString();
        // The measured values fall from 30 to 4 over the 14 elements, so they all stay positive.
        m += "," + std::to_string(30 - 2 * i);
        l += ",<0.1";
        // O gets one measured value, at La, and P below gets two, at La and Ce. Two is the least a
        // sample needs to be drawn, so these rows sit on either side of that limit.
        o += i == 0 ? ",30" : ",<0.1";
        p += i < 2 ? ",30" : ",<0.05";
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("ree_limits.csv");
    {
        // The inner block closes the file before it is read, so the buffered text is on disk when
        // the import opens it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(header + "\n" + m + "\n" + l + "\n" + o + "\n" + p + "\n"));
    }
    const std::vector<Dataset> datasets = import_geochem_datasets(path);
    ASSERT_EQ(datasets.size(), 1u);
    ASSERT_EQ(datasets.front().samples.size(), 4u);
    page->set_samples(datasets.front().samples);

    const RenderedMultielementDiagram* rendered = view()->rendered_multielement();
    std::map<QString, int> markers;
    // Markers know their sample by id, while the rows of the file are told apart by name, so the
    // count goes through the imported samples. M and P reach 14 each, and L and O have no entry at
    // all because nothing of them is drawn.
    rendered->sample_markers.for_each(false, [&](const RenderPoint& point) {
        for (const SamplePtr& sample : datasets.front().samples)
            if (sample->sample_id == point.sample_id) ++markers[sample->name];
    });
    // A drawn sample keeps its limits' substitutes beside its measured values.
    EXPECT_EQ(markers, (std::map<QString, int>{{"M", 14}, {"P", 14}}));
    // The omitted samples are L, with no measured element, and O, with one. Both are also in the
    // below-detection count, and their limits are not reported as missing or non-positive values.
    EXPECT_EQ(rendered->diagnostics.omitted_samples, 2);
    EXPECT_EQ(rendered->diagnostics.below_detection_samples, 2);
    EXPECT_EQ(page->warning_label->text(),
              "2 sample(s) omitted (2 with only below-detection values); 0 missing and 0 non-positive value(s).");
    // This local list hides the fixture's list of dialog texts for the rest of the test. It holds
    // the sentences the renderer wrote about single samples.
    const QStringList warnings(rendered->warnings.begin(), rendered->warnings.end());
    EXPECT_TRUE(warnings.contains("Sample O: below detection Ce, Pr, Nd, Sm, Eu, Gd, Tb, Dy, Ho, Er, Tm, Yb, Lu; "
                                  "fewer than two measured elements; sample omitted."))
        << warnings.join(u'\n').toStdString();
    EXPECT_TRUE(page->warning_label->toolTip().contains("Sample L: below detection La, Ce"));
    // The translation takes the finished English sentence, numbers and sample name included, so
    // the wording here and in the page must stay in step for the Spanish text to be found.
    EXPECT_EQ(translate_text(page->warning_label->text(), QStringLiteral("es")),
              QString::fromUtf8("2 muestra(s) omitida(s) (2 solo con valores bajo el límite de detección); 0 "
                                "valor(es) ausente(s) y 0 no positivo(s)."));
    EXPECT_EQ(translate_text(QStringLiteral("Sample L: below detection La, Ce; fewer than two measured elements; "
                                            "sample omitted."),
                             QStringLiteral("es")),
              QString::fromUtf8("Muestra L: bajo el límite de detección La, Ce; menos de dos elementos medidos; "
                                "muestra omitida."));
}

TEST_F(ReePageTest, PolygonToolAnchorsToElementsAndDragsByWholeSlots)
{
    // The spy has to exist before the action is checked, since it records only signals sent while
    // it is connected.
    QSignalSpy started(page, &MultielementDiagramWidget::add_polygon_started);
    page->add_polygon_action->setChecked(true);
    EXPECT_EQ(started.count(), 1);
    click(viewport(), at_data("La", 100.0));
    click(viewport(), at_data("Nd", 100.0));
    click(viewport(), view()->mapFromScene(QPointF(-50.0, -50.0)));  // off the plot: ignored
    click(viewport(), at_data("Nd", 1000.0));
    // Four clicks leave three vertices: La at 100, Nd at 100 and Nd at 1000. The click outside the
    // plot neither adds a vertex nor ends the polygon.
    ASSERT_EQ(view()->_pending_polygon_vertices.size(), 3u);
    ASSERT_TRUE(view()->finish_pending_polygon());
    EXPECT_FALSE(page->add_polygon_action->isChecked());
    ASSERT_EQ(page->diagram->polygon_annotations.size(), 1u);
    const PolygonAnnotation& polygon = page->diagram->polygon_annotations[0];
    EXPECT_EQ(polygon.coordinate_system, ANNOTATION_MULTIELEMENT_LOG);
    EXPECT_EQ(annotation_text(polygon.vertices[1], 0), "Nd");
    // The style panel is usable right after finishing, without a further click on the polygon.
    EXPECT_TRUE(page->polygon_style_panel->isEnabled());

    // One slot right moves every vertex one element; past Lu the polygon stays put.
    const QPoint grab = at_data("Ce", 200.0);
    // The grab point lies inside the triangle: the slanted edge from La at 100 to Nd at 1000
    // passes Ce at about 215, just above 200. The pointer stays at 200 during the drag, so only
    // the elements of the vertices change.
    send(viewport(), QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton);
    send(viewport(), QEvent::MouseMove, at_data("Pr", 200.0), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(annotation_text(page->diagram->polygon_annotations[0].vertices[0], 0), "Ce");
    EXPECT_EQ(annotation_text(page->diagram->polygon_annotations[0].vertices[1], 0), "Sm");
    // From Pr to Lu is 11 slots. The vertex at Ce could follow, but those at Sm would land past
    // Lu, so the whole move is refused and the shape is kept.
    send(viewport(), QEvent::MouseMove, at_data("Lu", 200.0), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(annotation_text(page->diagram->polygon_annotations[0].vertices[0], 0), "Ce");
    send(viewport(), QEvent::MouseButtonRelease, at_data("Lu", 200.0), Qt::LeftButton, Qt::NoButton);
    // The release clears the remembered drag point, so a later move cannot go on dragging the
    // polygon.
    EXPECT_FALSE(view()->_polygon_drag_last);
}

TEST_F(ReePageTest, TextAndArrowToolsLeavePolygonDrawing)
{
    page->add_polygon_action->setChecked(true);
    page->add_text_action->trigger();
    EXPECT_FALSE(page->add_polygon_action->isChecked());
    EXPECT_EQ(view()->active_tool, ActiveDiagramTool::ADD_TEXT);
    // Replaces the question for the text, so the click does not wait for a dialog. The second
    // value of the pair says that the answer was accepted.
    view()->text_prompt = [](QWidget*) { return std::make_pair(QStringLiteral("Eu anomaly"), true); };
    click(viewport(), at_data("Eu", 300.0));
    ASSERT_EQ(page->diagram->text_annotations.size(), 1u);
    EXPECT_EQ(page->diagram->text_annotations[0].coordinate_system, ANNOTATION_MULTIELEMENT_LOG);
    EXPECT_EQ(view()->selected_annotation_kind, "text");
    EXPECT_TRUE(page->text_style_panel->isEnabled());

    // Polygon drawing is switched on once more, to check that the arrow tool ends it just as the
    // text tool did.
    page->add_polygon_action->setChecked(true);
    page->add_arrow_action->trigger();
    EXPECT_FALSE(page->add_polygon_action->isChecked());
    EXPECT_EQ(view()->active_tool, ActiveDiagramTool::ADD_ARROW);
    click(viewport(), at_data("La", 1000.0));
    // An arrow needs two clicks, start and end. The annotation is stored and selected with the
    // second.
    click(viewport(), at_data("Gd", 100.0));
    ASSERT_EQ(page->diagram->line_annotations.size(), 1u);
    EXPECT_EQ(view()->selected_annotation_kind, "line");
    EXPECT_TRUE(page->arrow_style_panel->isEnabled());
}

TEST_F(ReePageTest, SampleLinesShareItemsAndSelectionMovesOnlyHalos)
{
    int line_items = 0;
    // Counts plain path items only, to catch a return to one item for each sample. The layer that
    // paints the sample lines is of its own type and is looked for separately.
    for (QGraphicsItem* item : view()->scene()->items())
        if (qgraphicsitem_cast<QGraphicsPathItem*>(item)) ++line_items;
    // Three samples in two categories: two looks, two path items (plus none per sample).
    EXPECT_LE(line_items, 4);
    // The sample lines are one layer that draws from the shown record.
    std::vector<MultielementSampleLinesItem*> layers;
    for (QGraphicsItem* item : view()->scene()->items())
        if (auto* layer = dynamic_cast<MultielementSampleLinesItem*>(item)) layers.push_back(layer);
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers[0]->line_count(), view()->sample_line_count());
    EXPECT_GT(view()->sample_line_count(), 0u);
    QSignalSpy clicked(view(), &MultielementGraphicsView::sample_clicked);
    QPoint at_b;
    // Every matching marker overwrites the point, so it ends up holding the last one of b in
    // drawing order. That is why the tooltip below is expected to name Lu.
    view()->rendered_multielement()->sample_markers.for_each(false, [&](const RenderPoint& point) {
        if (point.sample_id == "b" && point.kind == "sample")
            at_b = view()->mapFromScene(QPointF(point.position.x, point.position.y));
    });
    // The tooltip under the pointer is written on demand: the last marker of b is Lu.
    const std::optional<RenderPoint> hovered = view()->_sample_point_at(at_b);
    ASSERT_TRUE(hovered);
    EXPECT_EQ(hovered->sample_id, "b");
    EXPECT_TRUE(hovered->tooltip.startsWith("<b>b</b>: Lu = ")) << hovered->tooltip.toStdString();
    click(viewport(), at_b);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toString(), "b");
    const RenderedDiagram* before = view()->rendered();
    // The view keeps only ids it shows, so the unknown one is dropped without a message. The
    // rendered record is still the same object afterwards, which shows that selecting did not draw
    // the diagram again.
    page->set_selected_sample_ids({"b", "not-shown"});
    EXPECT_EQ(view()->selected_sample_ids, QSet<QString>{"b"});
    EXPECT_EQ(view()->rendered(), before);
}

TEST_F(ReePageTest, ResizingOrShowingAgainRefitsWithoutDrawingAnew)
{
    // The picture does not depend on the zoom: a new size only refits the canvas.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page));
    // The address of the record serves as proof: a new drawing would give a new record, while a
    // refit changes only the scale of the view.
    const RenderedDiagram* before = view()->rendered();
    const double scale = view()->current_view_scale();
    page->resize(700, 500);
    // Waiting runs the event loop, so a refit left for later is done before the checks.
    QTest::qWait(20);
    EXPECT_EQ(view()->rendered(), before);
    EXPECT_LT(view()->current_view_scale(), scale);
    page->hide();
    page->show();
    QTest::qWait(20);
    EXPECT_EQ(view()->rendered(), before);
    // A change still draws at once.
    page->show_markers_check->setChecked(false);
    EXPECT_NE(view()->rendered(), before);
    EXPECT_EQ(view()->rendered_multielement()->sample_markers.size(), 0u);
}

TEST_F(ReePageTest, ThousandsOfSamplesOfSixGroupsShowEveryGroupOnScreen)
{
    // A compilation lists its groups in turn; the view lays the lines in that order, as
    // the export does, so every group keeps its share of the plot on screen instead of
    // the group whose colour sorts last lying over all the others.
    std::vector<SamplePtr> samples;
    const QStringList groups = {"G0", "G1", "G2", "G3", "G4", "G5"};
    // A fixed start value gives the same pattern of scales at every run, so the shares measured
    // below do not vary by chance.
    std::uint32_t random = 11;
    for (int i = 0; i < 3000; ++i) {
        // Unsigned arithmetic wraps at 32 bits by definition, which is what keeps this sequence
        // the same on every platform.
        random = random * 1664525u + 1013904223u;
        // The upper 24 bits divided by 2 to the power 24 give a fraction from 0 up to but not
        // including 1, so the scale runs from 1 to just under 100, spread evenly in the logarithm.
        const double scale = std::pow(10.0, 2.0 * static_cast<double>(random >> 8) / static_cast<double>(1u << 24));
        samples.push_back(ree_sample(QString("s%1").arg(i), scale, groups[i % groups.size()]));
    }
    // Markers are hidden so that their fill does not cover the lines whose colours are counted.
    page->show_markers_check->setChecked(false);
    page->set_samples(samples);
    view()->reset_view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page));
    // This reference points into the current record and holds only as long as nothing redraws the
    // diagram, so the test changes no option after this line.
    const MultielementSampleLines& lines = view()->rendered_multielement()->sample_lines;
    ASSERT_EQ(lines.looks.size(), 6u);
    view()->viewport()->repaint();
    const QImage image = view()->viewport()->grab().toImage();
    std::vector<int> counts(lines.looks.size(), 0);
    int total = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // A pixel belongs to a look when its red, green and blue differ from that colour by 24
            // or less in sum. Background and strongly blended edge pixels match none. The first
            // match ends the search, so a pixel is counted once and the shares add up to 1.
            const QRgb pixel = image.pixel(x, y);
            for (std::size_t k = 0; k < lines.looks.size(); ++k) {
                const QColor colour(lines.looks[k].color);
                if (std::abs(qRed(pixel) - colour.red()) + std::abs(qGreen(pixel) - colour.green()) +
                        std::abs(qBlue(pixel) - colour.blue()) <= 24) {
                    ++counts[k];
                    ++total;
                    break;
                }
            }
        }
    // Guards the shares against being worked out from a handful of pixels, or from none.
    ASSERT_GT(total, 5000);
    for (std::size_t k = 0; k < counts.size(); ++k) {
        // Six equal groups would have about 0.17 each. The bounds of 0.08 and 0.30 leave room for
        // overlap, yet fail when one group covers the others.
        const double share = static_cast<double>(counts[k]) / total;
        EXPECT_GT(share, 0.08) << lines.looks[k].color.toStdString();
        EXPECT_LT(share, 0.30) << lines.looks[k].color.toStdString();
    }
}

TEST_F(ReePageTest, LayersKeptAsPaintedShowWhatTheyWouldPaintDirectly)
{
    // The line and marker layers keep their painting per zoom; the picture is the one
    // they paint without that, before and after the selection changes.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page));
    std::vector<QGraphicsItem*> layers;
    for (QGraphicsItem* item : view()->scene()->items())
        if (item->cacheMode() == QGraphicsItem::DeviceCoordinateCache) layers.push_back(item);
    ASSERT_EQ(layers.size(), 2u);
    // Repaints at once and then takes the image, so a pending update cannot leave an old picture
    // in the comparison.
    const auto picture = [this] {
        view()->viewport()->repaint();
        return view()->viewport()->grab().toImage();
    };
    const QImage cached = picture();
    page->set_selected_sample_ids({"a"});
    const QImage cached_selected = picture();
    // From here the layers paint directly. The pictures are then compared in reverse order, first
    // with a selected and then with nothing selected, so both kept pictures are checked with a
    // single switch.
    for (QGraphicsItem* layer : layers) layer->setCacheMode(QGraphicsItem::NoCache);
    EXPECT_TRUE(picture() == cached_selected);
    page->set_selected_sample_ids({});
    EXPECT_TRUE(picture() == cached);
    // Without this the two comparisons above could pass even if selecting changed nothing on
    // screen.
    EXPECT_FALSE(cached == cached_selected);
}

TEST_F(ReePageTest, ARubberBandSelectsTheSamplesWhoseMarkersItHolds)
{
    // The markers stay in the record; a band reads their places there, sample by sample.
    std::optional<RenderPoint> first_of_c;
    // Keeps the first marker of c and ignores the rest, so the band has one fixed target.
    view()->rendered_multielement()->sample_markers.for_each(false, [&](const RenderPoint& point) {
        if (point.sample_id == "c" && !first_of_c) first_of_c = point;
    });
    ASSERT_TRUE(first_of_c);
    const QPoint centre = view()->mapFromScene(QPointF(first_of_c->position.x, first_of_c->position.y));
    QSignalSpy band(view(), &MultielementGraphicsView::rubber_band_selected);
    // The band runs from 8 pixels above and left of the marker to 8 pixels below and right of it.
    // It is small enough to hold no marker of a or b, which the expected set of c alone confirms.
    send(viewport(), QEvent::MouseButtonPress, centre - QPoint(8, 8), Qt::LeftButton, Qt::LeftButton);
    send(viewport(), QEvent::MouseMove, centre, Qt::NoButton, Qt::LeftButton);
    send(viewport(), QEvent::MouseMove, centre + QPoint(8, 8), Qt::NoButton, Qt::LeftButton);
    send(viewport(), QEvent::MouseButtonRelease, centre + QPoint(8, 8), Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(band.count(), 1);
    EXPECT_EQ(band.at(0).at(0).value<QSet<QString>>(), QSet<QString>{"c"});

    // Every drawn marker is offered to the band once, under its own sample.
    std::map<QString, int> visited;
    // Counts visits by sample, so a marker offered twice, skipped, or offered under another
    // sample's id would make the two maps differ.
    view()->iter_visible_sample_scene_points([&](const QString& id, const QPointF&) { ++visited[id]; });
    std::map<QString, int> drawn;
    for (const RenderPoint& point : view()->drawn_sample_points()) ++drawn[point.sample_id];
    EXPECT_EQ(visited, drawn);
    EXPECT_EQ(drawn.size(), 3u);
    // The samples without gaps have 14 markers and c has 13.
    EXPECT_EQ(drawn["c"] + 1, drawn["a"]) << "c has no Eu";
}

TEST(MultielementLinePicking, DistanceToAPolylineClampsToItsSegments)
{
    const auto line = [](PointList points) {
        RenderPolyline l;
        l.kind = "sample_line";
        l.points = std::move(points);
        return l;
    };
    struct Case {
        const char* what;
        Point point;
        PointList points;
        double expected;
    };
    // The expected numbers come from simple triangles: from (13, 4) the nearest point of the
    // segment is its end (10, 0), and sides of 3 and 4 give 5. In the last case the first segment
    // is 6 away and the end of the second only 1, so the smaller distance has to win. The
    // zero-length segment matters because projecting onto it would divide by zero.
    const Case cases[] = {
        {"beside the middle", {5.0, 3.0}, {{0.0, 0.0}, {10.0, 0.0}}, 3.0},
        {"beyond the end clamps to it", {13.0, 4.0}, {{0.0, 0.0}, {10.0, 0.0}}, 5.0},
        {"before the start clamps to it", {-3.0, -4.0}, {{0.0, 0.0}, {10.0, 0.0}}, 5.0},
        {"a zero-length segment counts as its start", {3.0, 4.0}, {{0.0, 0.0}, {0.0, 0.0}}, 5.0},
        {"the nearer of two segments", {10.0, 6.0}, {{0.0, 0.0}, {10.0, 0.0}, {10.0, 5.0}}, 1.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(MultielementGraphicsView::_distance_to_polyline(c.point, line(c.points)), c.expected) << c.what;
    // One point or none makes no segment. An infinite distance keeps such a line out of reach at
    // any tolerance, without a special case where lines are picked.
    EXPECT_TRUE(std::isinf(MultielementGraphicsView::_distance_to_polyline({0.0, 0.0}, line({{0.0, 0.0}}))));
    EXPECT_TRUE(std::isinf(MultielementGraphicsView::_distance_to_polyline({0.0, 0.0}, line({}))));
}

TEST_F(ReePageTest, SamplesArePickedOnTheirLinesWithinTheTolerance)
{
    // "y" and "z" draw the same pattern: on a tie the smaller id wins, and a marker
    // within reach beats any line.
    page->set_samples({ree_sample("z", 1.0), ree_sample("y", 1.0), ree_sample("b", 30.0)});
    // A sample line carries its sample's id as its annotation id. An unknown id gives an empty
    // list, which the size check below turns into a clear failure before the first two points are
    // used.
    const auto first_line_of = [this](const QString& id) {
        for (std::size_t i = 0; i < view()->sample_line_count(); ++i)
            if (const RenderPolyline l = view()->sample_line(i); l.annotation_id == id) return l.points;
        return PointList{};
    };
    const PointList y_points = first_line_of("y");
    ASSERT_GE(y_points.size(), 2u);
    const QPoint on_marker = view()->mapFromScene(QPointF(y_points[0].x, y_points[0].y));
    // Halfway between two markers, so the point lies on the line but away from both of its ends.
    const QPoint on_line = view()->mapFromScene(
        QPointF((y_points[0].x + y_points[1].x) / 2.0, (y_points[0].y + y_points[1].y) / 2.0));
    ASSERT_TRUE(view()->_sample_point_at(on_marker));
    page->show_markers_check->setChecked(false);
    ASSERT_FALSE(view()->_sample_point_at(on_marker));
    ASSERT_EQ(view()->sample_line_count(), 3u);

    // Sample z was given before y and lies exactly under the same point, so getting y shows that
    // the id decides and not the order of the samples.
    const SamplePtr picked = view()->_sample_at(on_line);
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->sample_id, "y");
    const std::optional<RenderPolyline> line = view()->_sample_line_at(on_line);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->tooltip, "<b>y</b>");

    // The tolerance is in viewport pixels: 8 px away is a hit, 14 px is not.
    const double s = view()->current_view_scale();
    const QPointF scene = view()->mapToScene(on_line);
    // Pixels become scene units by dividing by the view scale, and distances turn back into pixels
    // by multiplying with it. The distance to a sloping line is at most the 8 pixels moved
    // straight up, apart from rounding, so it stays within 10.
    const Point near{scene.x(), scene.y() - 8.0 / s};
    ASSERT_LE(MultielementGraphicsView::_distance_to_polyline(near, *line) * s, 10.0);
    EXPECT_TRUE(view()->_sample_at(on_line + QPoint(0, -8)) || view()->_sample_at(on_line + QPoint(0, 8)));
    // One side may still hit something at 40 pixels, where another sample's line can run; the
    // check fails only when both sides do.
    EXPECT_FALSE(view()->_sample_at(on_line + QPoint(0, -40)) && view()->_sample_at(on_line + QPoint(0, 40)));

    // A click on the line selects the sample through the usual deferred click.
    QSignalSpy clicked(view(), &MultielementGraphicsView::sample_clicked);
    click(viewport(), on_line);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toString(), "y");
}

TEST_F(ReePageTest, TextAndArrowAnnotationsDragByElementStepsAndValueFactor)
{
    TextAnnotation text({.text = "Eu anomaly",
                         .coordinate_system = ANNOTATION_MULTIELEMENT_LOG,
                         .data_position = AnnotationPoint{QStringLiteral("Eu"), 300.0}});
    // The id is copied first because the annotation is moved into the diagram on the next line.
    // Later steps look the annotation up by this id.
    const QString text_id = text.id;
    page->diagram->text_annotations.push_back(std::move(text));
    LineAnnotation arrow({.points = {{QStringLiteral("La"), 5000.0}, {QStringLiteral("Nd"), 5000.0}},
                          .coordinate_system = ANNOTATION_MULTIELEMENT_LOG});
    const QString arrow_id = arrow.id;
    page->diagram->line_annotations.push_back(std::move(arrow));
    // The annotations were put into the diagram directly, so the view has no items for them to
    // grab until it redraws.
    view()->redraw();

    // Looks the text up again at every call and returns a copy of its position, so it reports the
    // current place and a stored result does not change with later drags.
    const auto text_anchor = [&] { return page->diagram->text_annotation(text_id)->data_position.value(); };
    send(viewport(), QEvent::MouseButtonPress, at_data("Eu", 300.0), Qt::LeftButton, Qt::LeftButton);
    ASSERT_EQ(view()->selected_annotation_id, text_id);
    send(viewport(), QEvent::MouseMove, at_data("Tb", 600.0), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(annotation_text(text_anchor(), 0), "Tb");
    // The pointer stands on whole pixels, and on a log axis a pixel is a constant factor of the
    // value, so the tolerance is relative: 3 percent. The text moved two slots and doubled its
    // value, from 300 to 600.
    EXPECT_NEAR(annotation_number(text_anchor(), 1), 600.0, 600.0 * 0.03);
    // Beyond the plot the pointer snaps to the end element.
    send(viewport(), QEvent::MouseMove, view()->mapFromScene(QPointF(5000.0, 0.0)), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(annotation_text(text_anchor(), 0), "Lu");
    send(viewport(), QEvent::MouseMove, at_data("Gd", 600.0), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(annotation_text(text_anchor(), 0), "Gd");
    send(viewport(), QEvent::MouseButtonRelease, at_data("Gd", 600.0), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(view()->_annotation_drag_last);

    // An arrow moves all its points by the same step; past Lu it is refused whole and
    // the next move is measured from the last accepted point.
    send(viewport(), QEvent::MouseButtonPress, at_data("Ce", 5000.0), Qt::LeftButton, Qt::LeftButton);
    // Ce lies between the arrow's ends at La and Nd, so the press hits its shaft and not an end
    // point.
    ASSERT_EQ(view()->selected_annotation_id, arrow_id);
    send(viewport(), QEvent::MouseMove, at_data("Pr", 500.0), Qt::NoButton, Qt::LeftButton);
    const std::vector<AnnotationPoint>& points = page->diagram->line_annotation(arrow_id)->points;
    EXPECT_EQ(annotation_text(points[0], 0), "Ce");
    EXPECT_EQ(annotation_text(points[1], 0), "Sm");
    // The pointer went from 5000 to 500, a factor of 0.1, and the arrow's values are multiplied by
    // the same factor instead of being shifted by a difference.
    EXPECT_NEAR(annotation_number(points[1], 1), 500.0, 500.0 * 0.03);
    // From Pr to Lu is 11 slots, which would carry the end at Sm past the last element, so neither
    // end moves.
    send(viewport(), QEvent::MouseMove, at_data("Lu", 500.0), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(annotation_text(page->diagram->line_annotation(arrow_id)->points[0], 0), "Ce");
    send(viewport(), QEvent::MouseMove, at_data("Nd", 500.0), Qt::NoButton, Qt::LeftButton);
    // Nd is one slot from Pr, the last accepted place, so Ce becomes Pr. Measured from Lu it would
    // have been a step of ten slots to the left.
    EXPECT_EQ(annotation_text(page->diagram->line_annotation(arrow_id)->points[0], 0), "Pr");
    send(viewport(), QEvent::MouseButtonRelease, at_data("Nd", 500.0), Qt::LeftButton, Qt::NoButton);

    // A locked text is selected but stays where it is.
    page->diagram->text_annotation(text_id)->locked = true;
    view()->redraw();
    // A copy of the position before the drag, to compare with afterwards. The arrow was the last
    // thing selected, so finding the text selected below shows that the press on a locked item
    // still counts.
    const AnnotationPoint locked_at = text_anchor();
    send(viewport(), QEvent::MouseButtonPress, at_data("Gd", annotation_number(locked_at, 1)), Qt::LeftButton,
         Qt::LeftButton);
    EXPECT_EQ(view()->selected_annotation_id, text_id);
    send(viewport(), QEvent::MouseMove, at_data("La", 100.0), Qt::NoButton, Qt::LeftButton);
    send(viewport(), QEvent::MouseButtonRelease, at_data("La", 100.0), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(text_anchor(), locked_at);
}

namespace {

// What the scene shows, independent of item order and identity.
struct SceneGeometry {
    std::vector<std::tuple<double, double, double, double>> lines;
    std::vector<std::pair<double, double>> texts;
    std::vector<QRectF> paths;
    // Compares member by member, so the lists have to be in the same order on both sides. Lines
    // and text positions must match exactly, while Qt compares rectangles with a small tolerance.
    bool operator==(const SceneGeometry&) const = default;
};

// Reads the items into plain numbers and sorts them. The scene lists its items by stacking, which
// may differ between a kept scene and a rebuilt one showing the same picture.
SceneGeometry scene_geometry(QGraphicsScene* scene)
{
    SceneGeometry g;
    // Lines are taken by their end points, texts by position and paths by bounding rectangle.
    // Items of other types are passed over, so markers and sample lines have to be compared in
    // another way.
    for (QGraphicsItem* item : scene->items()) {
        if (auto* line = qgraphicsitem_cast<QGraphicsLineItem*>(item))
            g.lines.emplace_back(line->line().x1(), line->line().y1(), line->line().x2(), line->line().y2());
        else if (auto* text = qgraphicsitem_cast<QGraphicsTextItem*>(item))
            g.texts.emplace_back(text->pos().x(), text->pos().y());
        else if (auto* path = qgraphicsitem_cast<QGraphicsPathItem*>(item))
            g.paths.push_back(path->path().boundingRect());
    }
    std::sort(g.lines.begin(), g.lines.end());
    std::sort(g.texts.begin(), g.texts.end());
    std::sort(g.paths.begin(), g.paths.end(), [](const QRectF& a, const QRectF& b) {
        return std::make_tuple(a.left(), a.top(), a.width(), a.height()) <
               std::make_tuple(b.left(), b.top(), b.width(), b.height());
    });
    return g;
}

}  // namespace

TEST_F(ReePageTest, RedrawsWriteTheirFullTimingRecords)
{
    // The keys of one log line, in order, and the value of one of them.
    const auto keys_of = [](const QString& line) {
        // Everything up to the first " ms " is the heading with the total time; after it come
        // words of the form key=value. A value containing a space would be cut and show up as an
        // extra key.
        QStringList keys;
        for (const QString& word : line.section(QStringLiteral(" ms "), 1).split(u' ', Qt::SkipEmptyParts))
            keys << word.section(u'=', 0, 0);
        return keys;
    };
    const auto value_of = [](const QString& line, const QString& key) {
        for (const QString& word : line.section(QStringLiteral(" ms "), 1).split(u' ', Qt::SkipEmptyParts))
            if (word.section(u'=', 0, 0) == key) return word.section(u'=', 1);
        // An absent key gives an empty string, which reads as 0 when turned into a number.
        return QString();
    };
    const QStringList in_place_keys = {
        "samples", "series", "points", "legend_entries", "selected", "previous_qgraphics_items", "resize_preview",
        "render_route", "route_fallback_reason", "full_rebuild", "scene_clear_avoided", "render_model_built",
        "full_detail_render_model", "render_model_recalculated", "series_recalculated", "normalization_recalculated",
        "legend_recalculated", "geometry_update_ms", "signature_validation_ms", "position_recalculation_ms",
        "line_update_ms", "polygon_update_ms", "path_update_ms", "marker_update_ms", "text_update_ms",
        "batched_sample_update_ms", "halo_update_ms", "handle_update_ms", "reused_items", "created_items",
        "eliminated_items", "qgraphics_items", "batched_sample_items", "batched_replaced_items",
        "batched_paint_last_ms", "batched_paint_avg_ms", "batched_paint_count", "sample_marker_items",
        "sample_line_items", "render_model_ms", "scene_clear_ms", "qgraphics_item_creation_ms", "viewport_update_ms",
        "viewport_update_mode", "antialiasing_enabled", "table_updated", "selection_propagated",
        "other_diagrams_redrawn", "fit_in_view_during_drag"};
    {
        // Off, nothing is written.
        PerformanceLogCapture off(false);
        // The block ends the switched-off capture before the next one starts, so the two do not
        // overlap.
        view()->redraw();
        EXPECT_TRUE(off.lines().empty());
    }
    PerformanceLogCapture capture(true);
    view()->redraw();
    ASSERT_EQ(capture.lines().size(), 1u);
    const QString rebuild = capture.lines().front();
    EXPECT_TRUE(rebuild.contains(QStringLiteral("render multielement ") + page->diagram->diagram_type + " redraw: "))
        << rebuild.toStdString();
    const QStringList rebuild_keys = keys_of(rebuild);
    // The two records share only part of their keys. Of the 71 here, the first 17 match the
    // in-place record, the next 28 belong to this layout, and the last 26 are the in-place keys 17
    // to 30, 32 to 36 and 42 to 48, which is 14, 5 and 7. Adding, removing or moving a key means
    // changing these positions too.
    ASSERT_EQ(rebuild_keys.size(), 71);
    EXPECT_EQ(rebuild_keys.mid(0, 17), in_place_keys.mid(0, 17));
    // The rebuild's last 26 keys are the in-place record's stretches and counts, in its order.
    EXPECT_EQ(rebuild_keys.mid(45), in_place_keys.mid(17, 14) + in_place_keys.mid(32, 5) + in_place_keys.mid(42));
    EXPECT_EQ(rebuild_keys[20], "qgraphics_items");
    EXPECT_EQ(value_of(rebuild, "route_fallback_reason"), "not_resize_preview");
    EXPECT_EQ(value_of(rebuild, "created_items").toLongLong(),
              value_of(rebuild, "line_items").toLongLong() + value_of(rebuild, "polygon_items").toLongLong() +
                  value_of(rebuild, "polyline_items").toLongLong() + value_of(rebuild, "point_items").toLongLong() +
                  value_of(rebuild, "text_items").toLongLong() + 2);
    // One measurement is written under two names, so the texts have to be identical and not just
    // close.
    EXPECT_EQ(value_of(rebuild, "scene_add_item_ms"), value_of(rebuild, "qgraphics_item_creation_ms"));
    EXPECT_EQ(value_of(rebuild, "antialiasing_enabled"), "True");
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d{3}$")).match(value_of(rebuild, "item_index_ms")).hasMatch());

    capture.clear();
    // Only the figure size differs from the last drawing, and the preview flag is up for this one
    // call. Together they lead to the in-place route, which the reason "none" confirms.
    page->diagram->figure_width *= 1.1;
    view()->is_interactive_resize_preview = true;
    view()->redraw();
    view()->is_interactive_resize_preview = false;
    ASSERT_EQ(view()->last_redraw_route_reason, "none");
    ASSERT_EQ(capture.lines().size(), 1u);
    const QString in_place = capture.lines().front();
    EXPECT_TRUE(in_place.contains(" resize_update: ")) << in_place.toStdString();
    EXPECT_EQ(keys_of(in_place), in_place_keys);
    EXPECT_EQ(value_of(in_place, "position_recalculation_ms"), value_of(in_place, "render_model_ms"));
    EXPECT_EQ(value_of(in_place, "sample_marker_items"), value_of(in_place, "points"));
    EXPECT_NE(value_of(in_place, "points"), "0");
    // On this route the scene is never emptied, so the time is exactly zero and not merely small.
    EXPECT_EQ(value_of(in_place, "scene_clear_ms"), "0.000");
    EXPECT_EQ(value_of(in_place, "legend_recalculated"), "False");
}

TEST_F(ReePageTest, ResizePreviewMovesTheExistingItemsAndMatchesAFullRedraw)
{
    page->diagram->line_annotations.push_back(LineAnnotation(
        {.points = {{QStringLiteral("La"), 5000.0}, {QStringLiteral("Nd"), 5000.0}},
         .coordinate_system = ANNOTATION_MULTIELEMENT_LOG}));
    // With a sample selected the scene also holds halos, so the in-place move has to carry them
    // along as well.
    view()->set_selected_sample_ids({"b"});
    view()->redraw();
    EXPECT_EQ(view()->last_redraw_route_reason, "not_resize_preview");
    EXPECT_FALSE(view()->_resize_series_cache);
    // The pointers are kept to show later that the very same items are still in the scene.
    const QList<QGraphicsItem*> before = view()->scene()->items();
    const Rect canvas_before = view()->rendered()->canvas_bounds();

    // The flag is up only while this one redraw runs, so the plain redraws between the steps take
    // the full route.
    const auto preview = [this] {
        view()->is_interactive_resize_preview = true;
        view()->redraw();
        view()->is_interactive_resize_preview = false;
    };
    page->diagram->figure_width *= 1.25;
    preview();
    EXPECT_EQ(view()->last_redraw_route_reason, "none");
    EXPECT_NE(view()->rendered()->canvas_bounds(), canvas_before);
    // The same items, moved: nothing was created or removed.
    QList<QGraphicsItem*> after = view()->scene()->items();
    QList<QGraphicsItem*> sorted_before = before;
    // Sorting by address makes the comparison one of identity, whatever order the scene lists the
    // items in.
    std::sort(after.begin(), after.end());
    std::sort(sorted_before.begin(), sorted_before.end());
    EXPECT_EQ(after, sorted_before);
    EXPECT_TRUE(view()->_resize_series_cache);
    EXPECT_TRUE(view()->_resize_legend_entries_cache);
    // Picking and halos follow the new geometry.
    const RenderPoint moved = view()->rendered_multielement()->sample_markers.at(0);
    // The position comes from the record after the resize, so a hit here shows that picking uses
    // the new places of the markers and not the old ones.
    const QPoint on_marker = view()->mapFromScene(QPointF(moved.position.x, moved.position.y));
    ASSERT_TRUE(view()->_sample_point_at(on_marker));
    EXPECT_EQ(view()->_sample_point_at(on_marker)->sample_id, moved.sample_id);

    const SceneGeometry in_place = scene_geometry(view()->scene());
    const std::vector<RenderPoint> points_in_place = view()->drawn_sample_points();
    // A full redraw at the same width is the reference: it builds everything from the data, and
    // the moved items must match it.
    view()->redraw();
    EXPECT_EQ(view()->last_redraw_route_reason, "not_resize_preview");
    EXPECT_EQ(scene_geometry(view()->scene()), in_place);
    // The kept markers, moved in place, are the ones a full redraw builds.
    EXPECT_EQ(view()->drawn_sample_points(), points_in_place);

    // A selection changed between two steps reaches the kept markers as well.
    view()->set_selected_sample_ids({"a"});
    page->diagram->figure_width *= 1.1;
    preview();
    EXPECT_EQ(view()->last_redraw_route_reason, "none");
    const std::vector<RenderPoint> reselected = view()->drawn_sample_points();
    view()->redraw();
    EXPECT_EQ(view()->drawn_sample_points(), reselected);
    // A full redraw drops what the preview had kept. Otherwise a later resize could start from old
    // series or legend entries.
    EXPECT_FALSE(view()->_resize_series_cache);
    EXPECT_FALSE(view()->_resize_legend_entries_cache);

    // What a resize cannot change falls back to a full rebuild, with its reason.
    view()->select_annotation("line", page->diagram->line_annotations.back().id);
    // Selecting through the view's method leaves the scene showing the selection, so this step can
    // still move the items. The next test writes the selected id directly and gets a rebuild
    // instead.
    page->diagram->figure_width *= 0.9;
    preview();
    EXPECT_EQ(view()->last_redraw_route_reason, "none");
    page->show_markers_check->setChecked(false);
    EXPECT_EQ(view()->last_redraw_route_reason, "not_resize_preview");
    // The style is changed straight in the view with nothing drawn, so the scene still has no
    // markers while the style asks for them. Moving items cannot create markers, and the preview
    // has to notice the difference.
    view()->_invalidate_resize_render_caches();
    view()->style.show_markers = true;
    preview();
    EXPECT_EQ(view()->last_redraw_route_reason, "visual_signature_changed");
    view()->set_active_tool(ActiveDiagramTool::ADD_POLYGON);
    preview();
    // The reason names the tool, so the log tells why a resize was slow.
    EXPECT_EQ(view()->last_redraw_route_reason, "active_tool_add_polygon");
}

TEST_F(ReePageTest, AResizeStepComparesWithTheStateTheSceneWasBuiltIn)
{
    // The kept items show the selection of their rebuild. An annotation selected since,
    // with no rebuild in between, is not among them: the next resize step must rebuild,
    // and the one after it can move the new items in place.
    page->diagram->line_annotations.push_back(LineAnnotation(
        {.points = {{QStringLiteral("La"), 5000.0}, {QStringLiteral("Nd"), 5000.0}},
         .coordinate_system = ANNOTATION_MULTIELEMENT_LOG}));
    view()->redraw();
    const auto preview = [this] {
        // Each call widens the figure again, so there is a real change of geometry to apply at
        // every step.
        page->diagram->figure_width *= 1.1;
        view()->is_interactive_resize_preview = true;
        view()->redraw();
        view()->is_interactive_resize_preview = false;
    };
    view()->selected_annotation_id = page->diagram->line_annotations.back().id;
    preview();
    EXPECT_EQ(view()->last_redraw_route_reason, "visual_signature_changed");
    // The rebuild just before drew the selected annotation and recorded that state, so the
    // comparison now finds nothing but the new width.
    preview();
    EXPECT_EQ(view()->last_redraw_route_reason, "none");
}

TEST_F(ReePageTest, ExportsAddTheExtensionAndReportFailures)
{
    QTemporaryDir dir;
    QString chosen = dir.filePath("ree");
    // The path is captured by reference, so assigning to it later changes the next answer without
    // a new callback.
    kit_dialogs().save_file = [&chosen](const SaveFileRequest&) { return chosen; };
    page->export_svg();
    EXPECT_TRUE(QFile::exists(dir.filePath("ree.svg")));
    page->export_pdf();
    EXPECT_TRUE(QFile::exists(dir.filePath("ree.pdf")));
    chosen = dir.filePath("view.svg");
    page->export_current_view_svg();
    QFile view_file(chosen);
    ASSERT_TRUE(view_file.open(QIODevice::ReadOnly));
    const QRectF shown = view()->current_scene_view_box();
    // The export of the current view takes its size from the part of the scene now shown and not
    // from the whole figure, so the file's width has to be that of the view box.
    EXPECT_TRUE(view_file.readAll().contains(QStringLiteral("width=\"%1px\"").arg(shown.width()).toUtf8()));
    EXPECT_TRUE(warnings.isEmpty());

    // An empty path is how the dialog reports that the user cancelled.
    chosen = QString();
    page->export_svg();  // cancelled: nothing written, nothing shown
    chosen = dir.filePath("missing/folder/ree.svg");
    page->export_svg();
    // The single warning belongs to the folder that does not exist; the cancelled export before it
    // added none. The folder is not created either.
    EXPECT_EQ(warnings.size(), 1);
    EXPECT_FALSE(QFile::exists(chosen));
}

TEST(SpiderElementsDialogTest, ValidityReorderSelectAllAndReset)
{
    testing_support::EnglishInterface english;
    SpiderElementsDialog dialog{SpiderConfig()};
    ASSERT_EQ(dialog.element_list->count(), 28);
    EXPECT_EQ(dialog.element_list->item(0)->text(), "Rb");
    EXPECT_EQ(dialog.element_list->currentRow(), 0);
    QPushButton* ok = dialog.buttons->button(QDialogButtonBox::Ok);
    EXPECT_TRUE(ok->isEnabled());
    // The dialog is never shown, so a test for visibility would be false in any case. Asking
    // whether the label is hidden reads the state the dialog gave it.
    EXPECT_TRUE(dialog.validation_label->isHidden());

    // Row 0 stays checked, which leaves one element. A line needs at least two, so OK is disabled
    // until Nb is checked again.
    for (int row = 1; row < 28; ++row) dialog.element_list->item(row)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_FALSE(dialog.validation_label->isHidden());
    dialog.element_list->item(5)->setCheckState(Qt::Checked);  // Nb
    EXPECT_TRUE(ok->isEnabled());

    // Up at the top changes nothing; down moves the same element step by step.
    dialog._move_current(-1);
    EXPECT_EQ(dialog.element_list->item(0)->text(), "Rb");
    // The moved element stays the current one, so a second call carries it on: Rb goes from row 0
    // to 1 to 2, behind Cs and Ba. The order covers unchecked elements too, while the effective
    // list holds the checked ones in that order.
    dialog._move_current(1);
    dialog._move_current(1);
    EXPECT_EQ(dialog.element_list->item(2)->text(), "Rb");
    EXPECT_EQ(dialog.config().effective_elements(), (QStringList{"Rb", "Nb"}));
    EXPECT_EQ(dialog.config().element_order().mid(0, 3), (QStringList{"Cs", "Ba", "Rb"}));

    dialog._select_all();
    EXPECT_EQ(dialog.config().effective_elements().size(), 28);
    EXPECT_EQ(dialog.element_list->item(2)->text(), "Rb");  // order kept
    dialog._reset_default();
    EXPECT_EQ(dialog.config(), SpiderConfig());
}

TEST(SpiderPageTest, AcceptedDialogsReplaceTheConfigurationEverywhere)
{
    testing_support::EnglishInterface english;
    SpiderDiagramWidget page;
    QSignalSpy context(&page, &SpiderDiagramWidget::table_context_changed);
    // Cancelled: nothing changes, no signal.
    page.dialog_runner = [](SpiderElementsDialog&) { return int(QDialog::Rejected); };
    // Taken before the dialog runs, as the value that a cancelled dialog has to leave in place.
    const auto before = page.options.config;
    page.configure_elements();
    EXPECT_EQ(page.options.config, before);
    EXPECT_EQ(context.count(), 0);

    // Stands in for showing the dialog: it sets the boxes as a user would and returns the result
    // code. Rows are found by name, so the test does not depend on their positions.
    page.dialog_runner = [](SpiderElementsDialog& dialog) {
        for (int row = 0; row < dialog.element_list->count(); ++row) {
            const QString name = dialog.element_list->item(row)->text();
            dialog.element_list->item(row)->setCheckState(name == "La" || name == "Nb" ? Qt::Checked : Qt::Unchecked);
        }
        return int(QDialog::Accepted);
    };
    page.configure_elements();
    EXPECT_EQ(context.count(), 1);
    // The elements come back in list order, Nb before La, whatever order they are named in. The
    // page, its view and the drawn axis all have to take up the new list.
    EXPECT_EQ(page.config().effective_elements(), (QStringList{"Nb", "La"}));
    EXPECT_EQ(page.view->renderer_options.config, page.options.config);
    EXPECT_EQ(page.view->rendered_multielement()->elements, (QStringList{"Nb", "La"}));

    // Accepted without a change: still one signal per accepted dialog.
    page.dialog_runner = [](SpiderElementsDialog&) { return int(QDialog::Accepted); };
    page.configure_elements();
    EXPECT_EQ(context.count(), 2);
    EXPECT_EQ(page.config().effective_elements(), (QStringList{"Nb", "La"}));

    // The export takes the same selection.
    QTemporaryDir dir;
    kit_dialogs().save_file = [&dir](const SaveFileRequest&) { return dir.filePath("spider.svg"); };
    QStringList notes;
    kit_dialogs().information = [&notes](QWidget*, const QString& text) { notes << text; };
    page.export_svg();
    EXPECT_EQ(notes, QStringList{"Spider Primitive Mantle SVG exported."});
    QFile file(dir.filePath("spider.svg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Element labels are written as text between tags, so this looks for Rb as a label and not for
    // the same letters elsewhere in the file.
    EXPECT_FALSE(file.readAll().contains(">Rb<"));
    // The callbacks refer to locals of this test, so they must not stay in the shared table after
    // it ends.
    reset_kit_dialogs();
}

TEST(MultielementInTheMainWindow, RegistryMakesThePagesAndTheWindowFeedsThemSamples)
{
    testing_support::EnglishInterface english;
    // Created without a parent, so the test owns these two pages; those of the window below belong
    // to the window.
    std::unique_ptr<QWidget> ree(create_diagram_widget("REE_CHONDRITE"));
    EXPECT_NE(qobject_cast<ReeDiagramWidget*>(ree.get()), nullptr);
    std::unique_ptr<QWidget> spider(create_diagram_widget("SPIDER_PRIMITIVE_MANTLE"));
    EXPECT_NE(qobject_cast<SpiderDiagramWidget*>(spider.get()), nullptr);

    testing_support::MainWindowFixture fixture;
    auto window = fixture.make();
    auto* page = qobject_cast<ReeDiagramWidget*>(window->ree_page());
    ASSERT_NE(page, nullptr);
    ASSERT_NE(qobject_cast<SpiderDiagramWidget*>(window->spider_page()), nullptr);
    Dataset dataset;
    dataset.name = "Basalts";
    dataset.samples = {ree_sample("a", 1.0), ree_sample("b", 2.0, "Basalts", false)};
    window->current_project().add_dataset(make_dataset(std::move(dataset)));
    // Adding a dataset to the project is followed by this call, which passes the samples on to the
    // pages. The second sample has no Eu, hence the one missing value in the note.
    window->refresh_tas_samples();
    EXPECT_EQ(page->view->samples.size(), 2u);
    EXPECT_EQ(page->warning_label->text(), ui_text("0 sample(s) omitted; 1 missing and 0 non-positive value(s)."));
}

namespace {

// Every value stored under `key` anywhere in a state record, in document order.
void values_of(const Record& record, const std::string& key, std::vector<Record>& out)
{
    // Searches objects and arrays to any depth and stops at plain values. A match is copied out
    // and then searched itself, so a key nested under the same key counts too. The results are
    // appended, so calls for two keys can fill one list.
    if (record.is_object()) {
        for (auto it = record.begin(); it != record.end(); ++it) {
            if (it.key() == key) out.push_back(it.value());
            values_of(it.value(), key, out);
        }
    } else if (record.is_array()) {
        for (const Record& item : record) values_of(item, key, out);
    }
}

// The minor-tick fields a save writes of the page, the common ones and the page's own:
// the value they all hold, or none when they disagree.
std::optional<bool> saved_minor_ticks(VaroniteMainWindow& window, QWidget* page)
{
    const std::optional<Record> state = window._diagram_state_for_widget(page, QString());
    EXPECT_TRUE(state);
    std::vector<Record> values;
    if (state) {
        values_of(*state, "show_minor_ticks", values);
        values_of(*state, "show_log_minor_ticks", values);
    }
    // Two is the least that can hold both fields. With fewer, the agreement checked below would
    // say nothing.
    EXPECT_GE(values.size(), 2u);
    // A failed expectation does not end the function, so an empty list is caught here before its
    // first value is read.
    if (values.empty()) return std::nullopt;
    for (const Record& value : values)
        if (value != values.front()) return std::nullopt;
    return values.front().get<bool>();
}

}  // namespace

// REE and spider pages have one minor-ticks box: both fields a save writes say what it
// shows, from the first save, after any other change, and after reading a file written
// while they disagreed (the box then shows the page's own field).
TEST(MultielementMinorTicks, TheTwoSavedFieldsAgreeWithTheBox)
{
    testing_support::MainWindowFixture fixture;
    auto window = fixture.make();
    for (QWidget* page : {window->ree_page(), window->spider_page()}) {
        auto* multielement = qobject_cast<MultielementDiagramWidget*>(page);
        ASSERT_NE(multielement, nullptr);
        SCOPED_TRACE(multielement->metaObject()->className());
        const bool shown = multielement->show_log_minor_ticks_check->isChecked();
        // When the fields disagree the function gives no value, which equals neither true nor
        // false, so this comparison fails for a disagreement as well as for a wrong value.
        EXPECT_EQ(saved_minor_ticks(*window, page), shown);

        // Another control changed: the minor-tick fields stay as they were.
        multielement->marker_size_spin->setValue(multielement->marker_size_spin->value() + 1.0);
        EXPECT_EQ(saved_minor_ticks(*window, page), shown);

        multielement->show_log_minor_ticks_check->setChecked(!shown);
        EXPECT_EQ(saved_minor_ticks(*window, page), !shown);

        // A state of an older file: the common field false, the page's own true.
        std::optional<Record> old = window->_diagram_state_for_widget(page, QString());
        ASSERT_TRUE(old);
        // Held as a named function object so that it can call itself through the reference it
        // captures. It walks through nested objects only and leaves arrays as they are.
        const std::function<void(Record&)> set_old = [&set_old](Record& record) {
            if (record.is_object()) {
                for (auto it = record.begin(); it != record.end(); ++it) {
                    if (it.key() == "show_minor_ticks") it.value() = false;
                    else if (it.key() == "show_log_minor_ticks") it.value() = true;
                    else set_old(it.value());
                }
            }
        };
        set_old(*old);
        window->_apply_widget_state(page, *old);
        // The other field in the state is false, so a box that followed it would be unchecked.
        EXPECT_TRUE(multielement->show_log_minor_ticks_check->isChecked());
        // Saving again writes the box's value into both fields, so the disagreement does not
        // outlast one reading.
        EXPECT_EQ(saved_minor_ticks(*window, page), true);
    }
}

namespace {

// The check boxes of a page that read `text`, and its combo boxes of tick directions.
int boxes_reading(QWidget* page, const QString& text)
{
    // Compares the whole text, so the caller has to pass it in the language the page was built in.
    // The search covers nested widgets, so a second box in any inner panel would be counted.
    int count = 0;
    for (const QCheckBox* box : page->findChildren<QCheckBox*>())
        if (box->text() == text) ++count;
    return count;
}

// Knows a combo of tick directions by its content, three entries of which the first stores
// "outside", because it has no title of its own to compare.
int tick_direction_combos(QWidget* page)
{
    int count = 0;
    for (const QComboBox* combo : page->findChildren<QComboBox*>())
        if (combo->count() == 3 && combo->itemData(0).toString() == QLatin1String("outside")) ++count;
    return count;
}

// The tick fields of the state a file holds for the page of `type`: every value of
// each key, in document order.
std::map<std::string, std::vector<Record>> saved_tick_fields(const QString& path, const Record& type)
{
    std::map<std::string, std::vector<Record>> fields;
    const Project saved = load_project(path);
    for (const Record& state : saved.diagram_states) {
        // A state without a type gives a null record, which matches no real type, so it is
        // skipped. If nothing matches, the result is an empty map, which then differs from the
        // expected one.
        if (!state.is_object() || state.value("type", Record()) != type) continue;
        for (const char* key : {"show_minor_ticks", "show_log_minor_ticks", "tick_direction", "frame_mode"})
            values_of(state, key, fields[key]);
    }
    return fields;
}

}  // namespace

// Each tick control of the REE and spider pages has one saved field: the page shows one
// minor-ticks box, one tick-direction combo and one full-frame box, and what each was
// set to survives a save, a reopen in a new window, a second save and a second reopen.
TEST(MultielementMinorTicks, EachTickControlSurvivesTwoReopens)
{
    QTemporaryDir dir;
    QString open_answer;
    QString save_answer;
    KitDialogs& dialogs = kit_dialogs();
    dialogs.open_file = [&open_answer](const OpenFileRequest&) { return open_answer; };
    dialogs.save_file = [&save_answer](const SaveFileRequest&) { return save_answer; };
    dialogs.information = [](QWidget*, const QString&) {};
    // A critical message means that a save or an open went wrong, so it fails the test instead of
    // waiting for an answer.
    dialogs.critical = [](QWidget*, const QString& text) { ADD_FAILURE() << text.toStdString(); };
    // Runs on every way out, including a failed assertion. It is declared after the two answers
    // and so acts before they are destroyed, while the callbacks still refer to them.
    const auto reset = qScopeGuard([] { reset_kit_dialogs(); });
    testing_support::MainWindowFixture fixture;
    const QString minor = ui_text(QStringLiteral("Show minor ticks"));
    const QString full_frame = ui_text(QStringLiteral("Full frame"));

    auto window = fixture.make();
    std::map<QWidget*, Record> types;
    for (QWidget* page : {window->ree_page(), window->spider_page()}) {
        SCOPED_TRACE(page->metaObject()->className());
        EXPECT_EQ(boxes_reading(page, minor), 1);
        EXPECT_EQ(boxes_reading(page, full_frame), 1);
        EXPECT_EQ(tick_direction_combos(page), 1);
        auto* multielement = qobject_cast<MultielementDiagramWidget*>(page);
        ASSERT_NE(multielement, nullptr);
        // The box has to start checked. Otherwise unchecking it would change nothing, and the test
        // could pass on default values.
        ASSERT_TRUE(multielement->show_log_minor_ticks_check->isChecked());
        multielement->show_log_minor_ticks_check->setChecked(false);
        multielement->tick_direction_combo->setCurrentIndex(multielement->tick_direction_combo->findData("both"));
        ASSERT_NE(multielement->full_frame_check, nullptr);
        multielement->full_frame_check->setChecked(true);
        // Another control afterwards leaves the tick settings as they were set.
        multielement->marker_size_spin->setValue(multielement->marker_size_spin->value() + 1.0);
        // The type is how the state of this page is found again in the file, where the widget
        // itself means nothing.
        types[page] = window->_diagram_state_for_widget(page, QString())->value("type", Record());
    }
    const std::map<std::string, std::vector<Record>> expected = {
        {"show_minor_ticks", {Record(false)}},
        {"show_log_minor_ticks", {Record(false)}},
        {"tick_direction", {Record("both")}},
        {"frame_mode", {Record("full_box")}},
    };
    const auto check_file = [&](const QString& path) {
        for (const auto& [page, type] : types) {
            SCOPED_TRACE(type.dump());
            std::map<std::string, std::vector<Record>> fields = saved_tick_fields(path, type);
            for (auto& [key, values] : fields) {
                // Written once or more, always alike.
                ASSERT_FALSE(values.empty()) << key;
                // Equal neighbours shrink to one, so a field written three times as false becomes
                // a single false and matches. A false followed by a true stays two values and
                // fails.
                values.erase(std::unique(values.begin(), values.end()), values.end());
            }
            EXPECT_EQ(fields, expected);
        }
    };
    save_answer = dir.filePath(QStringLiteral("ticks1.varonite"));
    ASSERT_TRUE(window->save_project());
    check_file(save_answer);

    for (const QString& next : {QStringLiteral("ticks2.varonite"), QStringLiteral("ticks3.varonite")}) {
        SCOPED_TRACE(next.toStdString());
        auto reopened = fixture.make();
        // Each round opens the file the last one wrote and saves under the next name: ticks1 is
        // read to write ticks2, and ticks2 to write ticks3. A setting lost or turned over in
        // either step shows up in the file or in the page.
        open_answer = save_answer;
        reopened->open_project();
        for (QWidget* page : {reopened->ree_page(), reopened->spider_page()}) {
            auto* multielement = qobject_cast<MultielementDiagramWidget*>(page);
            ASSERT_NE(multielement, nullptr);
            EXPECT_EQ(boxes_reading(page, minor), 1);
            EXPECT_FALSE(multielement->show_log_minor_ticks_check->isChecked());
            EXPECT_EQ(multielement->tick_direction_combo->currentData().toString(), QStringLiteral("both"));
            EXPECT_TRUE(multielement->full_frame_check->isChecked());
        }
        // Applying the stored state sets many controls, and none of that may count as an edit by
        // the user.
        EXPECT_FALSE(reopened->has_unsaved_changes());
        save_answer = dir.filePath(next);
        // The project already has a path after opening, so a save under a new name is used to have
        // the next file asked for.
        ASSERT_TRUE(reopened->save_project_as());
        check_file(save_answer);
    }
}

// The page's note and its tooltip read wholly in the window's language: a sample with a
// missing and a non-positive element is told so in one sentence, in Spanish as in English.
TEST(MultielementPageWords, TheNoteAndItsTooltipReadInEitherLanguage)
{
    // Takes the usual sample and gives it one gap, at La, and one zero, at Tm. A zero is present
    // but has no logarithm, so it is counted apart from the missing value. Twelve elements remain,
    // so the sample is still drawn and the note speaks of 0 omitted.
    SamplePtr sample = [] {
        Sample s = *ree_sample("W-1", 1.0);
        s.name = "W-1";
        s.chemistry.erase(QStringLiteral("La"));
        s.chemistry.insert_or_assign(QStringLiteral("Tm"), 0.0);
        return make_sample(std::move(s));
    }();
    const struct {
        const char16_t* language;
        const char* note;
        const char* tooltip;
    } cases[] = {
        {u"es", "0 muestra(s) omitida(s); 1 valor(es) ausente(s) y 1 no positivo(s).",
         "Muestra W-1: falta La; valor no positivo de Tm."},
        {u"en", "0 sample(s) omitted; 1 missing and 1 non-positive value(s).", "Sample W-1: missing La; non-positive Tm."},
    };
    // The language is shared by the whole program, so it is remembered here and put back after the
    // loop for the tests that follow.
    const QString previous = active_ui_language();
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.language).toStdString());
        set_active_ui_language(c.language);
        // Built after the language is set, and anew for each case, so that no text from the
        // earlier language remains.
        ReeDiagramWidget page;
        page.set_samples({sample, ree_sample("b", 2.0)});
        EXPECT_EQ(page.warning_label->text(), QString::fromUtf8(c.note));
        EXPECT_TRUE(page.warning_label->toolTip().contains(QString::fromUtf8(c.tooltip)))
            << page.warning_label->toolTip().toStdString();
    }
    set_active_ui_language(previous);
}

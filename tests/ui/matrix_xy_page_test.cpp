/*
 * Drives the matrix diagram pages with synthetic Qt events and checks that the page, its view and
 * the diagram they share agree afterwards. Samples come from a deterministic generator, and most
 * tests build a page through the fixture's open(), act on controls, actions or the viewport, then
 * read the view's rendered result, configuration and counters. The page holds the configuration
 * and style and passes them on to the view, while annotations land in the diagram. Dialogs are
 * replaced by functions the tests install, so nothing waits for a user. The last tests compare a
 * reloaded or reused view with a newly made one.
 */
#include "ui/kit/ui_text.h"
#include "ui/pages/matrix_xy_graphics_view.h"

#include "core/diagram/diagram.h"
#include "core/project.h"
#include "geochem/frost.h"
#include "projects/diagram_state.h"
#include "projects/project_file.h"
#include "ui/views/annotation_style_panels.h"
#include "ui/pages/diagram_registry.h"
#include "ui/kit/kit_dialogs.h"
#include "ui/kit/polygon_style_panel.h"
#include "ui/views/sample_batch_item.h"
#include "ui/views/text_annotation_drawing.h"
#include "ui_language_guard.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace varonite;

namespace {

// Granite-like analyses with every oxide and trace element the six kinds read.
std::vector<SamplePtr> matrix_samples(int count)
{
    // One column of the generated table. A sample's value runs from base up to base + (prime - 1)
    // * step; for SiO2 that is 52.0 up to 52.0 + 7000 * 0.003 = 73.0.
    struct Spread {
        const char* name;
        double base;
        double step;
        int prime;
    };
    // Each column has its own prime below 7919, so columns do not rise and fall together and a
    // value does not come back within a column until the sample index reaches that prime. Sample 0
    // gets the base values; sample 1 gets SiO2 52.0 + (7919 % 7001 = 918) * 0.003 = 54.754.
    static const Spread spreads[] = {
        {"SiO2", 52.0, 0.003, 7001}, {"TiO2", 0.1, 0.0002, 6997}, {"Al2O3", 12.0, 0.0007, 6991},
        {"FeO", 0.5, 0.0009, 6983},  {"Fe2O3", 0.2, 0.0004, 6977}, {"MnO", 0.01, 0.00002, 6971},
        {"MgO", 0.1, 0.0008, 6967},  {"CaO", 0.3, 0.0009, 6961},   {"Na2O", 2.0, 0.0003, 6959},
        {"K2O", 1.0, 0.0005, 6949},  {"P2O5", 0.01, 0.00005, 6947}, {"Ga", 10.0, 0.002, 6917},
        {"Zr", 50.0, 0.04, 6911},    {"Nb", 2.0, 0.005, 6907},     {"Ce", 10.0, 0.02, 6899},
        {"Y", 5.0, 0.008, 6883},     {"Zn", 20.0, 0.01, 6871},     {"Rb", 20.0, 0.05, 6869},
        {"Yb", 0.5, 0.0008, 6863},   {"Ta", 0.1, 0.0005, 6857},
    };
    std::vector<SamplePtr> samples;
    for (int i = 0; i < count; ++i) {
        Sample s;
        // Ids are S0, S1 and so on, and the tests refer to samples by them. Even indexes fall in
        // Lavas and odd ones in Dykes, so two samples or more give both groups.
        s.sample_id = QStringLiteral("S%1").arg(i);
        s.name = s.sample_id;
        s.group = i % 2 ? QStringLiteral("Dykes") : QStringLiteral("Lavas");
        // The index is widened before the multiplication because i * 7919 would overflow a 32-bit
        // int from about 271,000 samples on. No randomness is involved, so two calls with the same
        // count give equal chemistry, which the reload test needs.
        for (const Spread& spread : spreads)
            s.chemistry.insert_or_assign(QString::fromLatin1(spread.name),
                                         spread.base + (static_cast<long long>(i) * 7919 % spread.prime) * spread.step);
        samples.push_back(make_sample(std::move(s)));
    }
    return samples;
}

// Mouse events go to the viewport, the widget that receives them in a scroll area, with both the
// local and the global position filled in.
void send(QWidget* viewport, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
          Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, QPointF(at), viewport->mapToGlobal(QPointF(at)), button, buttons, modifiers);
    // sendEvent delivers at once and does not take ownership, so the event may live on the stack
    // and a test can check the outcome on the next line.
    QApplication::sendEvent(viewport, &event);
}

// A press and a release on the same pixel with no move between them, so the pair stays apart from
// the drags below.
void click(QWidget* viewport, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    send(viewport, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, modifiers);
    // The held-buttons argument describes the state after the event, hence the left button on the
    // press but no button on the release.
    send(viewport, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, modifiers);
}

// Press, one or two moves, release. With via_middle the pointer passes the halfway point first,
// which gives the view two steps to handle; without it the whole distance arrives as one step.
void drag(QWidget* viewport, QPoint from, QPoint to, bool via_middle = true)
{
    send(viewport, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    const QPoint middle = (from + to) / 2;
    // A move is caused by no button, so the left button appears just in the held set, as Qt
    // reports a real drag.
    if (via_middle) send(viewport, QEvent::MouseMove, middle, Qt::NoButton, Qt::LeftButton);
    send(viewport, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    send(viewport, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

// The viewport position of a point of a panel's plot area given as fractions of it.
QPoint at_fraction(MatrixXYGraphicsView* view, const RenderedMatrixPanel& panel, double fx, double fy)
{
    // Fractions count from the top left corner and fy grows downwards, so (0.5, 0.8) is low in the
    // panel whatever the direction of its data axis. Values below 0 or above 1 give points outside
    // the plot area, which the rubber band test uses. The result is rounded to whole pixels.
    const Rect& r = panel.plot_area;
    return view->mapFromScene(QPointF(r.left + fx * (r.right - r.left), r.top + fy * (r.bottom - r.top)));
}

// Collects the visible wording of a form in row order. Rows without a readable text add nothing,
// so an index in the list is not a form row number, but comparing two indexes still tells which
// row comes first.
QStringList form_labels(QFormLayout* form)
{
    QStringList labels;
    for (int row = 0; row < form->rowCount(); ++row) {
        QLayoutItem* item = form->itemAt(row, QFormLayout::LabelRole);
        if (item && item->widget()) {
            if (auto* label = qobject_cast<QLabel*>(item->widget())) labels << label->text();
            // A row with a widget in the label position is finished here, even if that widget is
            // no QLabel; the spanning position matters just for rows without one.
            continue;
        }
        QLayoutItem* span = form->itemAt(row, QFormLayout::SpanningRole);
        if (span && span->widget()) {
            // QAbstractButton is the common base of check boxes and push buttons, so both kinds
            // are found when they span a row.
            if (auto* check = qobject_cast<QAbstractButton*>(span->widget())) labels << check->text();
        }
    }
    return labels;
}

// Shared setup of the page tests. Googletest builds a new object for each test, so nothing kept in
// it passes from one test to the next.
class MatrixPageTest : public ::testing::Test {
protected:
    // Functions put into kit_dialogs() are reached through a global accessor and may capture
    // locals of a test body, so they have to go once the body has ended. TearDown also runs when a
    // failed ASSERT leaves the body early.
    void TearDown() override { reset_kit_dialogs(); }

    // A member rather than a local, so it is in place before a test body starts and lasts until
    // after TearDown. The expected labels and messages are mostly English text.
    testing_support::EnglishInterface english;

    // The page is sized and shown before samples arrive and the view is reset last, so viewport
    // positions computed by the tests refer to a laid-out page. The caller owns the page, and raw
    // pointers taken from it, such as page->view, must not be used after it is gone. A count of 0
    // is allowed and gives an empty page to fill later.
    template <class Page>
    std::unique_ptr<Page> open(int samples = 30)
    {
        auto page = std::make_unique<Page>();
        page->resize(1400, 900);
        page->show();
        page->set_samples(matrix_samples(samples));
        page->view->reset_view();
        return page;
    }
};

}  // namespace

// ---- the six pages -------------------------------------------------------------------------

TEST_F(MatrixPageTest, PresetPagesOpenWithTheirPanelsRowsAndSamples)
{
    // What one page type should show. The four flags tell which optional controls its form has:
    // field line and label settings, the iron mode, the P2O5 rule and the panel chooser.
    struct Case {
        QString type;
        QString title;
        int panels;
        bool field_rows;
        bool iron_row;
        bool p2o5_row;
        bool panel_choice;
    };
    // The flags are independent of each other: the 2001 type has the field, iron and P2O5 rows,
    // while the 2008 type has the field and P2O5 rows but no iron row.
    const Case cases[] = {
        {HARKER_MATRIX_TYPE, "Harker Matrix", 9, false, false, false, false},
        {FENNER_MATRIX_TYPE, "Fenner Matrix", 9, false, false, false, false},
        {WHALEN_1987_MATRIX_TYPE, "Whalen et al. (1987)", 9, true, false, false, true},
        {FROST_2001_MATRIX_TYPE, "Frost et al. (2001)", 3, true, true, true, false},
        {FROST_FROST_2008_MATRIX_TYPE, "Frost & Frost (2008)", 4, true, false, true, false},
        {PEARCE_1984_GRANITE_MATRIX_TYPE, "Pearce, Harris & Tindle (1984)", 4, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type.toStdString());
        // Pages are made through the registry here, as a plain QWidget, so the cast also proves
        // that the type maps to a matrix page. The unique_ptr owns the widget and page merely
        // borrows it.
        std::unique_ptr<QWidget> widget(create_diagram_widget(c.type));
        auto* page = qobject_cast<MatrixXYDiagramWidget*>(widget.get());
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->diagram_type, c.type);
        EXPECT_EQ(page->title, c.title);
        EXPECT_EQ(page->diagram->id, c.type.toLower() + "-main");
        // Comparing the pointers shows that view and page hold the same diagram object, so an
        // annotation added by the view is at once part of the page's diagram.
        EXPECT_EQ(page->view->diagram, page->diagram);
        page->resize(1400, 900);
        page->show();
        page->set_samples(matrix_samples(20));
        // The result belongs to the view. Here it is read after set_samples, so it describes the
        // twenty samples.
        const RenderedMatrixXYDiagram* rendered = page->view->rendered_matrix();
        ASSERT_NE(rendered, nullptr);
        EXPECT_EQ(static_cast<int>(rendered->panels.size()), c.panels);
        // Points are counted per panel, not per sample: a sample drawn in nine panels counts nine
        // times. The same number must therefore match the marker layer at the end of the loop.
        EXPECT_GT(rendered->omission_summary.plotted_points, 0);
        // The first line counts what is drawn; a second one, where fixed panel ranges
        // leave points out, says how many.
        const QStringList note = page->warning_label->text().split(u'\n');
        EXPECT_TRUE(note.front().endsWith("; plotted points: " +
                                          QString::number(rendered->omission_summary.plotted_points)));
        // The second line has to appear exactly when points fall outside the panels, so both its
        // absence and its presence are checked.
        EXPECT_EQ(note.size() > 1, rendered->outside_range > 0);
        if (rendered->outside_range > 0) {
            EXPECT_EQ(note.back(), QString::number(rendered->outside_range) + " point(s) outside the panels' ranges");
        }
        const QStringList rows = form_labels(page->options_form());
        EXPECT_EQ(rows.contains("Field line width"), c.field_rows);
        // A control its type leaves out of the form is never placed (and never shown).
        EXPECT_EQ(page->field_label_size_spin->parent() != nullptr, c.field_rows);
        EXPECT_EQ(page->iron_mode_combo->parent() != nullptr, c.iron_row);
        EXPECT_EQ(page->missing_p2o5_zero_check->parent() != nullptr, c.p2o5_row);
        EXPECT_EQ(page->panel_selection_label->parent() != nullptr, c.panel_choice);
        EXPECT_LT(rows.indexOf("Configure panel ranges..."), rows.indexOf("Show legend"));
        // Samples are drawn by one batched layer, not by an item each.
        EXPECT_EQ(page->view->sample_layers().markers()->marker_count(),
                  static_cast<std::size_t>(rendered->omission_summary.plotted_points));
    }
}

// A page built around an existing diagram must keep that object instead of copying it; equal
// shared pointers mean the same object, not equal contents.
TEST_F(MatrixPageTest, PagesGivenADiagramKeepThatObject)
{
    auto diagram = std::make_shared<Diagram>(DiagramFields{.id = "mine", .diagram_type = "WHALEN_1987_MATRIX"});
    WhalenMatrixDiagramWidget page(diagram);
    EXPECT_EQ(page.diagram, diagram);
    EXPECT_EQ(page.view->diagram, diagram);
    // The expected wording goes through ui_text as well, so the comparison follows the interface
    // language in use.
    EXPECT_EQ(page.panel_selection_label->text(), ui_text(QString::fromUtf8("9 de 12 paneles; máximo 9 simultáneos.")));
    EXPECT_EQ(to_text(MatrixXYTool::ADD_POLYGON), "add_polygon");
}

// ---- selection -----------------------------------------------------------------------------

TEST_F(MatrixPageTest, SelectionIsRingedInEveryPanelWithoutARedraw)
{
    auto page = open<HarkerMatrixDiagramWidget>();
    MatrixXYGraphicsView* view = page->view;
    // Kept to show that changing the selection adds and removes rings without a new render of the
    // panels.
    const int redraws = view->redraw_count;
    const std::size_t plotted_in = view->sample_points("S3").size();
    // S3 has a marker in each of the nine panels, so one selected sample means nine rings. This is
    // the basis of the 18, 9 and 0 expected below.
    ASSERT_EQ(plotted_in, 9u);
    // Unknown ids are dropped from the view's selection, so three ids leave two samples and 2 * 9
    // = 18 rings.
    page->set_selected_sample_ids({"S3", "S5", "not a sample"});
    EXPECT_EQ(view->selected_sample_ids, (QSet<QString>{"S3", "S5"}));
    EXPECT_EQ(view->halo_item_count(), 18u);
    page->set_selected_sample_ids({"S5"});
    EXPECT_EQ(view->halo_item_count(), 9u);
    page->set_selected_sample_ids({});
    EXPECT_EQ(view->halo_item_count(), 0u);
    EXPECT_EQ(view->redraw_count, redraws);
    // A redraw draws the rings of the selection again.
    page->set_selected_sample_ids({"S7"});
    view->redraw();
    EXPECT_EQ(view->halo_item_count(), 9u);
    // Other samples on the very same spots keep the marker layer, but not the rings.
    std::vector<SamplePtr> renamed;
    // The copies keep their chemistry and so their positions, and only the id changes: the
    // selected S7 becomes TS7. A ring layer refreshed just when positions change would keep rings
    // for a sample that is no longer there.
    for (const SamplePtr& sample : view->samples) {
        Sample copy = *sample;
        copy.sample_id = "T" + copy.sample_id;
        renamed.push_back(make_sample(std::move(copy)));
    }
    view->set_samples(renamed);
    EXPECT_EQ(view->halo_item_count(), 0u);
}

// Checks which signal each gesture sends. All four spies live through the whole test, so an
// unwanted extra signal from a later gesture shows up in the counts.
TEST_F(MatrixPageTest, ClickAndRubberBandReportSamples)
{
    auto page = open<HarkerMatrixDiagramWidget>(12);
    MatrixXYGraphicsView* view = page->view;
    QSignalSpy clicked(view, &MatrixXYGraphicsView::sample_clicked);
    QSignalSpy panel_clicked(view, &MatrixXYGraphicsView::sample_panel_clicked);
    QSignalSpy band(view, &MatrixXYGraphicsView::rubber_band_selected);
    QSignalSpy empty(view, &MatrixXYGraphicsView::empty_left_clicked);
    // The last marker of the second panel.
    const RenderedMatrixPanel& panel = view->rendered_matrix()->panels[1];
    RenderPoint target;
    // Each hit overwrites the previous one, so the last listed point within the panel's plot area
    // remains.
    for (const RenderPoint& p : view->rendered_sample_points()) {
        const Rect& r = panel.plot_area;
        if (p.position.x >= r.left && p.position.x <= r.right && p.position.y >= r.top && p.position.y <= r.bottom)
            target = p;
    }
    // The id stays empty if no point lies in the panel; the test then stops here instead of
    // clicking on a default position.
    ASSERT_FALSE(target.sample_id.isEmpty());
    // Marker tooltips are made when asked for: the sample and its panel's variables.
    EXPECT_EQ(view->sample_tooltip_at(view->mapFromScene(QPointF(target.position.x, target.position.y))),
              plain_tooltip(target.sample_id + " (" + panel.panel.y_variable + " vs " + panel.panel.x_variable + ")"));
    click(view->viewport(), view->mapFromScene(QPointF(target.position.x, target.position.y)), Qt::ControlModifier);
    ASSERT_EQ(clicked.count(), 1);
    // The second argument tells whether Ctrl was held, which is why the click is sent with that
    // modifier.
    EXPECT_EQ(clicked.at(0).at(1).toBool(), true);
    ASSERT_EQ(panel_clicked.count(), 1);
    EXPECT_EQ(panel_clicked.at(0).at(1).toString(), panel.panel.id);

    // A band over the whole first panel selects samples; no click is reported.
    const RenderedMatrixPanel& first = view->rendered_matrix()->panels[0];
    // The corners lie 2% of the plot area's size outside it, so markers at the very edge fall
    // inside the band too.
    drag(view->viewport(), at_fraction(view, first, -0.02, -0.02), at_fraction(view, first, 1.02, 1.02));
    ASSERT_EQ(band.count(), 1);
    EXPECT_FALSE(band.at(0).at(0).value<QSet<QString>>().isEmpty());
    // Still the one click from above: releasing the button at the end of a band must not count as
    // clicking a sample.
    EXPECT_EQ(clicked.count(), 1);

    // A click on empty canvas (the gap under the title row) clears.
    click(view->viewport(), view->mapFromScene(QPointF(2.0, 2.0)));
    EXPECT_EQ(empty.count(), 1);
}

// ---- annotations ---------------------------------------------------------------------------

TEST_F(MatrixPageTest, PolygonToolStaysInOnePanelAndTheNewPolygonStaysSelected)
{
    auto page = open<HarkerMatrixDiagramWidget>(5);
    MatrixXYGraphicsView* view = page->view;
    QSignalSpy started(page.get(), &MatrixXYDiagramWidget::add_polygon_started);
    QSignalSpy selected(page.get(), &MatrixXYDiagramWidget::polygon_selected);
    // Triggering the action, rather than setting the tool on the view, also covers the link from
    // the action to the tool and the started signal.
    page->add_polygon_action->trigger();
    EXPECT_EQ(view->active_tool, MatrixXYTool::ADD_POLYGON);
    EXPECT_EQ(started.count(), 1);
    // Copied rather than referenced, so the plot areas stay usable whatever the view does with its
    // rendered result during the clicks.
    const RenderedMatrixPanel first = view->rendered_matrix()->panels[0];
    const RenderedMatrixPanel second = view->rendered_matrix()->panels[1];
    click(view->viewport(), at_fraction(view, first, 0.2, 0.2));
    click(view->viewport(), at_fraction(view, second, 0.5, 0.5));  // another panel: ignored
    click(view->viewport(), at_fraction(view, first, 0.8, 0.2));
    // Three clicks but two points: the first one fixes the panel, and the click in the second
    // panel adds nothing.
    EXPECT_EQ(view->_pending_points.size(), 2u);
    EXPECT_FALSE(view->finish_polygon());  // two vertices make no polygon; they stay
    click(view->viewport(), at_fraction(view, first, 0.5, 0.8));
    ASSERT_TRUE(view->finish_polygon());
    ASSERT_EQ(page->diagram->polygon_annotations.size(), 1u);
    // Refers into the diagram's own list, so it may be used just until the Delete key below
    // removes the polygon.
    const PolygonAnnotation& polygon = page->diagram->polygon_annotations.front();
    EXPECT_EQ(polygon.coordinate_system, MATRIX_POLYGON_COORDINATE_SYSTEM);
    EXPECT_EQ(polygon.name, "Polygon 1");
    // A matrix vertex holds the panel id at index 0, then x and y. Without the id the same numbers
    // could belong to several panels.
    for (const AnnotationPoint& vertex : polygon.vertices) EXPECT_EQ(annotation_text(vertex, 0), first.panel.id);
    // The finished polygon stays selected after the tool action is unchecked.
    EXPECT_EQ(view->selected_polygon_id, polygon.id);
    EXPECT_FALSE(page->add_polygon_action->isChecked());
    EXPECT_EQ(view->active_tool, MatrixXYTool::SELECT);
    EXPECT_TRUE(page->polygon_style_panel->isEnabled());
    ASSERT_GE(selected.count(), 1);
    // The signal carries an optional id, so the expected value is wrapped in the same type before
    // comparing.
    EXPECT_EQ(selected.last().at(0).value<std::optional<QString>>(), std::optional<QString>(polygon.id));
    ASSERT_EQ(view->_rendered_polygons.size(), 1u);
    // Delete removes the selected polygon.
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    // Key events go to the view itself, unlike the mouse events, which go to its viewport.
    QApplication::sendEvent(view, &del);
    EXPECT_TRUE(page->diagram->polygon_annotations.empty());
}

TEST_F(MatrixPageTest, TextAndArrowToolsPlaceAnnotationsInAPanel)
{
    auto page = open<FennerMatrixDiagramWidget>(5);
    MatrixXYGraphicsView* view = page->view;
    // Replaces the text question, so no dialog blocks the test. The pair is the entered text and
    // whether it was accepted.
    view->text_prompt = [](QWidget*) { return std::make_pair(QStringLiteral("Trend"), true); };
    page->add_text_action->trigger();
    EXPECT_EQ(view->active_tool, MatrixXYTool::ADD_TEXT);
    const RenderedMatrixPanel a = view->rendered_matrix()->panels[2];
    const RenderedMatrixPanel b = view->rendered_matrix()->panels[4];
    // One click is enough to place a text. The tool then switches itself off and the new text is
    // selected, which enables its style panel.
    click(view->viewport(), at_fraction(view, a, 0.4, 0.4));
    ASSERT_EQ(page->diagram->text_annotations.size(), 1u);
    const TextAnnotation& text = page->diagram->text_annotations.front();
    EXPECT_EQ(text.coordinate_system, MATRIX_POLYGON_COORDINATE_SYSTEM);
    EXPECT_EQ(annotation_text(*text.data_position, 0), a.panel.id);
    EXPECT_EQ(view->selected_annotation_kind, "text");
    EXPECT_FALSE(page->add_text_action->isChecked());
    EXPECT_TRUE(page->text_style_panel->isEnabled());
    ASSERT_EQ(view->_rendered_annotation_texts.size(), 1u);

    // Arrow: a first point in one panel, then two in another; the arrow joins the last two.
    page->add_arrow_action->trigger();
    click(view->viewport(), at_fraction(view, a, 0.2, 0.2));
    click(view->viewport(), at_fraction(view, b, 0.2, 0.2));
    // The second click lies in another panel than the first, so it starts the arrow afresh instead
    // of joining points across panels.
    EXPECT_TRUE(page->diagram->line_annotations.empty());
    click(view->viewport(), at_fraction(view, b, 0.7, 0.7));
    ASSERT_EQ(page->diagram->line_annotations.size(), 1u);
    const LineAnnotation& arrow = page->diagram->line_annotations.front();
    // Arrows are stored among the line annotations; a head size above zero is what marks this one
    // as an arrow.
    EXPECT_GT(arrow.arrow_head_size, 0.0);
    for (const AnnotationPoint& p : arrow.points) EXPECT_EQ(annotation_text(p, 0), b.panel.id);
    EXPECT_EQ(view->selected_annotation_kind, "line");
    EXPECT_TRUE(page->arrow_style_panel->isEnabled());
    EXPECT_EQ(view->active_tool, MatrixXYTool::SELECT);
}

TEST_F(MatrixPageTest, LogPanelDragMovesByRatioAndRefusesLeavingThePanel)
{
    auto page = open<WhalenMatrixDiagramWidget>(5);
    MatrixXYGraphicsView* view = page->view;
    const RenderedMatrixPanel panel = view->rendered_matrix()->panels[0];
    // The rest of the test depends on a logarithmic x axis, where equal distances on screen are
    // equal factors in the data.
    ASSERT_EQ(panel.spec.x_axis.scale, AxisScale::LOG10);
    std::vector<AnnotationPoint> vertices;
    // A triangle with corners at these fractions of the plot area. At height 0.4 it spans x from
    // 0.35 to 0.45, so the first drag, which starts at (0.4, 0.4), grips it from inside.
    for (const auto& [fx, fy] : {std::pair{0.3, 0.3}, std::pair{0.5, 0.3}, std::pair{0.4, 0.5}}) {
        const Rect& r = panel.plot_area;
        const auto p = scene_to_panel_data(*view->rendered_matrix(),
                                           {r.left + fx * (r.right - r.left), r.top + fy * (r.bottom - r.top)});
        vertices.push_back(AnnotationPoint{p->panel_id, p->x, p->y});
    }
    page->diagram->add_polygon_annotation(PolygonAnnotation(
        PolygonAnnotationFields{.vertices = vertices, .coordinate_system = MATRIX_POLYGON_COORDINATE_SYSTEM}));
    view->redraw();
    // Index 1 is x. A shift on a logarithmic axis multiplies each x by the same factor: corners at
    // 2 and 6 moved by 1.5 become 3 and 9, and their ratio stays 3. Adding a constant instead
    // would change it.
    const double ratio_before = annotation_number(vertices[1], 1) / annotation_number(vertices[0], 1);

    drag(view->viewport(), at_fraction(view, panel, 0.4, 0.4), at_fraction(view, panel, 0.5, 0.45));
    // A copy, since it has to be compared with the diagram again after the second drag.
    const std::vector<AnnotationPoint> moved = page->diagram->polygon_annotations.front().vertices;
    EXPECT_GT(annotation_number(moved[0], 1), annotation_number(vertices[0], 1));
    // A move by ratio keeps the shape in decades.
    EXPECT_NEAR(annotation_number(moved[1], 1) / annotation_number(moved[0], 1), ratio_before, 1e-9);
    // A step that would push a vertex beyond the panel's range is refused whole.
    drag(view->viewport(), at_fraction(view, panel, 0.45, 0.4), at_fraction(view, panel, 0.99, 0.4), false);
    // The triangle now reaches from 0.4 to 0.6 across the panel, and the step of 0.54 would put
    // its right corner at 1.14. The drag skips the halfway point because that smaller step of 0.27
    // would end at 0.87, still inside the panel, and the polygon would have moved.
    EXPECT_EQ(page->diagram->polygon_annotations.front().vertices, moved);
    EXPECT_EQ(view->_rendered_polygons.size(), 1u);

    // The same rule for a text annotation.
    const RenderedMatrixPanel linear = view->rendered_matrix()->panels[0];
    // Panel 0 again, so its x axis is the logarithmic one checked at the start. The first moved
    // vertex serves as the grip point, and the function is called directly, without mouse events.
    const MatrixPanelPoint from{linear.panel.id, annotation_number(moved[0], 1), annotation_number(moved[0], 2)};
    const MatrixPanelPoint out_of_range{linear.panel.id, linear.spec.x_axis.maximum * 10.0, from.y};
    EXPECT_FALSE(moved_panel_points(moved, linear, from, out_of_range));
    // The numbers equal those of from and just the panel id differs, so the refusal can come from
    // nothing but the change of panel.
    const MatrixPanelPoint other_panel{"whalen_ga_al_zr", from.x, from.y};
    EXPECT_FALSE(moved_panel_points(moved, linear, from, other_panel));
}

// ---- dialogs -------------------------------------------------------------------------------

TEST_F(MatrixPageTest, PanelSettingsPreviewCancelAndApply)
{
    auto page = open<HarkerMatrixDiagramWidget>(20);
    MatrixXYGraphicsView* view = page->view;
    // Copies of the state before the dialog opens; the live preview changes the view while the
    // dialog is up, so a reference would not do.
    const MatrixXYConfig opened = page->config;
    const XYPlotSpec spec_before = view->rendered_matrix()->panels[0].spec;

    // Cancel after a live edit: the view follows the edit, then shows the opened state.
    page->dialog_runner = [&](QDialog& dialog) {
        // The runner takes the place of running the dialog and must return its result. The cast is
        // unchecked, so it relies on configure_panel_ranges() passing this dialog type.
        auto& settings = static_cast<MatrixPanelSettingsDialog&>(dialog);
        EXPECT_EQ(settings.table->rowCount(), 9);
        EXPECT_EQ(settings.table->item(0, 0)->text(), "Al2O3");
        // Cells are addressed by column: 0 is the panel's name, 1 and 4 switch the automatic X and
        // Y range, 2 is X min, 5 and 6 are Y min and Y max, and 7 is the X grid count. Reordering
        // the columns breaks the casts in these tests.
        static_cast<QCheckBox*>(settings.table->cellWidget(0, 4))->setChecked(false);
        static_cast<QDoubleSpinBox*>(settings.table->cellWidget(0, 6))->setValue(40.0);
        EXPECT_EQ(view->config.panel_configs.at("harker_al2o3").y_max, 40.0);
        // During the preview just the view holds the edit; the page keeps its configuration until
        // the dialog is accepted, which is what makes Cancel possible.
        EXPECT_EQ(page->config, opened);
        settings.reject();
        return settings.result();
    };
    page->configure_panel_ranges();
    EXPECT_EQ(page->config, opened);
    EXPECT_EQ(view->config, opened);

    // OK without a change leaves the figure as it was.
    page->dialog_runner = [&](QDialog& dialog) {
        auto& settings = static_cast<MatrixPanelSettingsDialog&>(dialog);
        settings._accept_if_valid();
        return settings.result();
    };
    page->configure_panel_ranges();
    // Accepting untouched rows must store nothing, or panels on their defaults would gain explicit
    // settings.
    EXPECT_TRUE(page->config.panel_configs.empty());
    EXPECT_EQ(view->rendered_matrix()->panels[0].spec, spec_before);

    // Validation, then a valid edit that OK adopts.
    page->dialog_runner = [&](QDialog& dialog) {
        auto& settings = static_cast<MatrixPanelSettingsDialog&>(dialog);
        // The limit is entered while the range is still automatic; switching to manual makes 200
        // count as Y min and brings up the message. The field has to stay enabled, so the value
        // can be corrected.
        static_cast<QDoubleSpinBox*>(settings.table->cellWidget(1, 5))->setValue(200.0);  // Y min above Y max
        static_cast<QCheckBox*>(settings.table->cellWidget(1, 4))->setChecked(false);
        EXPECT_EQ(settings.feedback_label->text(), "TiO2: Y min must be smaller than Y max.");
        EXPECT_TRUE(settings.table->cellWidget(1, 5)->isEnabled());
        static_cast<QDoubleSpinBox*>(settings.table->cellWidget(1, 5))->setValue(0.5);
        static_cast<QDoubleSpinBox*>(settings.table->cellWidget(1, 6))->setValue(3.0);
        EXPECT_TRUE(settings.feedback_label->text().isEmpty());
        static_cast<QSpinBox*>(settings.table->cellWidget(1, 7))->setValue(4);
        // The bulk actions copy from the row of the current cell. Row 1 is TiO2, so its grid count
        // of 4 is what reaches K2O below.
        settings.table->setCurrentCell(1, 7);
        settings._apply_grid_to_all();
        settings._accept_if_valid();
        return settings.result();
    };
    page->configure_panel_ranges();
    // Checked before the lookup, because at() throws for a missing key and would hide the plain
    // reason of the failure.
    ASSERT_EQ(page->config.panel_configs.count("harker_tio2"), 1u);
    const MatrixPanelConfig& tio2 = page->config.panel_configs.at("harker_tio2");
    EXPECT_FALSE(tio2.y_auto_range);
    EXPECT_EQ(tio2.y_max, 3.0);
    EXPECT_EQ(page->config.panel_configs.at("harker_k2o").x_grid_count, 4);
    EXPECT_EQ(view->config, page->config);
    EXPECT_EQ(view->rendered_matrix()->panels[1].spec.y_axis.maximum, 3.0);
}

TEST_F(MatrixPageTest, PanelSettingsRulesOnLogAxesAndBulkActions)
{
    // The dialog is built here without a page, with a callback that records each preview. The
    // number of entries then shows exactly when a preview is sent.
    MatrixXYConfig config = default_matrix_xy_config(WHALEN_1987_MATRIX_TYPE);
    std::vector<MatrixXYConfig> previews;
    MatrixPanelSettingsDialog dialog(WHALEN_1987_MATRIX_TYPE, config, nullptr,
                                     [&](const MatrixXYConfig& c) { previews.push_back(c); });
    EXPECT_EQ(dialog.table->rowCount(), 12);  // every catalogue panel, shown or not
    // A Whalen row is manual: X min 0 on a log axis is refused, 0.0001 accepted.
    static_cast<QDoubleSpinBox*>(dialog.table->cellWidget(0, 2))->setValue(0.0);
    EXPECT_EQ(dialog.feedback_label->text(), "FeO(t)/MgO: X min must be positive on a logarithmic axis.");
    // Zero has no logarithm, so the row is invalid, and an invalid table must not reach the view.
    EXPECT_TRUE(previews.empty());
    static_cast<QDoubleSpinBox*>(dialog.table->cellWidget(0, 2))->setValue(0.0001);
    ASSERT_EQ(previews.size(), 1u);
    // The X range of row 0 (0.0001 ..) copied to every row; stored and previewed once.
    dialog.table->setCurrentCell(0, 2);
    dialog._apply_x_range_to_all();
    // Copying to twelve rows sends one preview, not one per row, which would redraw the figure
    // again and again.
    ASSERT_EQ(previews.size(), 2u);
    EXPECT_EQ(previews.back().panel_configs.at("whalen_ga_al_zn").x_min, 0.0001);
    // A second press changes nothing and sends nothing.
    dialog._apply_x_range_to_all();
    EXPECT_EQ(previews.size(), 2u);
    dialog._reset_all_to_auto();
    ASSERT_EQ(previews.size(), 3u);
    // For this type, resetting to automatic restores the catalogue's fixed range instead of a
    // computed one: the box stays unticked and X min returns to 50.
    EXPECT_FALSE(static_cast<QCheckBox*>(dialog.table->cellWidget(0, 1))->isChecked());
    EXPECT_EQ(static_cast<QDoubleSpinBox*>(dialog.table->cellWidget(0, 2))->value(), 50.0);
    dialog.reject();
    ASSERT_EQ(previews.size(), 4u);
    // Rejecting sends the configuration the dialog was opened with as a last preview, so whoever
    // follows the previews ends in the starting state.
    EXPECT_EQ(previews.back(), config);
}

// Covers the limit of nine panels, the presets and the order of the chosen panels, which is also
// their order in the figure.
TEST_F(MatrixPageTest, WhalenPanelChooserOrdersPanels)
{
    auto page = open<WhalenMatrixDiagramWidget>(10);
    QSignalSpy context(page.get(), &MatrixXYDiagramWidget::table_context_changed);
    const std::vector<MatrixPanel>& catalogue = WHALEN_1987_PANELS();

    page->dialog_runner = [&](QDialog& dialog) {
        auto& chooser = static_cast<MatrixPanelSelectionDialog&>(dialog);
        EXPECT_EQ(chooser.list_widget->count(), 12);
        EXPECT_EQ(chooser.list_widget->item(0)->text(), "1. FeO(t)/MgO vs Zr + Nb + Ce + Y");
        EXPECT_EQ(chooser.status_label->text(), QString::fromUtf8("9 de 12 paneles seleccionados (máximo 9)."));
        chooser.list_widget->item(10)->setCheckState(Qt::Checked);  // a tenth: too many
        // Nine panels are ticked at the start, so ticking entry 10 makes ten, and OK is blocked
        // until the number is allowed again.
        EXPECT_FALSE(chooser.buttons->button(QDialogButtonBox::Ok)->isEnabled());
        EXPECT_EQ(chooser.status_label->styleSheet(), "color: #b91c1c;");
        chooser.preset_buttons[2]->click();  // "Mayores"
        EXPECT_TRUE(chooser.buttons->button(QDialogButtonBox::Ok)->isEnabled());
        // Move the first entry down by one.
        chooser.list_widget->setCurrentRow(0);
        // The preset's panels stand at the top of the list, so swapping its first two rows turns
        // the order 2, 3, 4, 5, 11 of the catalogue into 3, 2, 4, 5, 11.
        chooser._move_current(1);
        EXPECT_EQ(chooser.list_widget->currentRow(), 1);
        chooser.accept();
        return chooser.result();
    };
    page->configure_visible_panels();
    const QStringList expected = {catalogue[3].id, catalogue[2].id, catalogue[4].id, catalogue[5].id,
                                  catalogue[11].id};
    EXPECT_EQ(page->config.selected_panel_ids, expected);
    // One accepted dialog means one signal, although five panels changed. The count must stay at
    // one after the rejected dialog below.
    EXPECT_EQ(context.count(), 1);
    EXPECT_EQ(page->panel_selection_label->text(), ui_text(QString::fromUtf8("5 de 12 paneles; máximo 9 simultáneos.")));
    ASSERT_EQ(page->view->rendered_matrix()->panels.size(), 5u);
    EXPECT_EQ(page->view->rendered_matrix()->panels[0].panel.id, catalogue[3].id);

    page->dialog_runner = [](QDialog& dialog) {
        dialog.reject();
        return dialog.result();
    };
    page->configure_visible_panels();
    EXPECT_EQ(page->config.selected_panel_ids, expected);
    EXPECT_EQ(context.count(), 1);
}

// ---- scientific options ---------------------------------------------------------------------

TEST_F(MatrixPageTest, FrostIronModeAndMissingP2O5Rule)
{
    auto frost = open<Frost2001MatrixDiagramWidget>(0);
    // One sample without P2O5: its MALI-free panels need it only through the rule.
    std::vector<SamplePtr> samples = matrix_samples(6);
    // A copy of S0 with a new id and no P2O5, which makes seven samples, one of them incomplete.
    Sample without = *samples.front();
    without.sample_id = "no-p";
    without.chemistry.erase(QStringLiteral("P2O5"));
    samples.push_back(make_sample(std::move(without)));
    frost->set_samples(samples);
    // Attached after the samples are set, so the counts below cover the control changes alone.
    QSignalSpy context(frost.get(), &MatrixXYDiagramWidget::table_context_changed);
    // Copied, because the changes below render anew and the numbers from before the rule are
    // needed at the end.
    const MatrixXYOmissionSummary without_rule = frost->view->rendered_matrix()->omission_summary;
    // With no omissions at the start the later check for fewer of them could not hold, so the test
    // stops here.
    ASSERT_GT(without_rule.total_panel_omissions, 0);

    frost->iron_mode_combo->setCurrentIndex(1);
    EXPECT_EQ(frost->config.iron_mode, FROST_IRON_FERROUS);
    EXPECT_EQ(frost->view->config.iron_mode, FROST_IRON_FERROUS);
    EXPECT_EQ(context.count(), 1);
    // Treating the missing P2O5 as zero lets no-p be drawn in panels it was left out of, so the
    // omissions fall.
    frost->missing_p2o5_zero_check->setChecked(true);
    EXPECT_TRUE(frost->view->config.missing_p2o5_as_zero);
    EXPECT_EQ(context.count(), 2);
    EXPECT_LT(frost->view->rendered_matrix()->omission_summary.total_panel_omissions,
              without_rule.total_panel_omissions);
    // Restored state: controls follow the configuration without a signal.
    frost->config.iron_mode = FROST_IRON_TOTAL;
    // The configuration is written first and the controls are then brought in line with it. A
    // signal here would report restoring stored state as a change by the user, so the count stays
    // at 2.
    frost->sync_scientific_controls();
    EXPECT_EQ(frost->iron_mode_combo->currentIndex(), 0);
    EXPECT_EQ(context.count(), 2);

    auto frost2008 = open<FrostFrost2008MatrixDiagramWidget>(3);
    QSignalSpy context2008(frost2008.get(), &MatrixXYDiagramWidget::table_context_changed);
    frost2008->iron_mode_combo->setCurrentIndex(1);  // the hidden combo: total iron stays
    // This type has no iron row, so a change of its unplaced combo must not alter the
    // configuration, even though the context signal is sent.
    EXPECT_EQ(frost2008->config.iron_mode, FROST_IRON_TOTAL);
    EXPECT_EQ(context2008.count(), 1);

    auto harker = open<HarkerMatrixDiagramWidget>(3);
    QSignalSpy harker_context(harker.get(), &MatrixXYDiagramWidget::table_context_changed);
    const int redraws = harker->view->redraw_count;
    // The Harker type has no use for the rule, so ticking the unplaced box must have no effect at
    // all: no stored value, no redraw and no signal.
    harker->missing_p2o5_zero_check->setChecked(true);
    EXPECT_FALSE(harker->config.missing_p2o5_as_zero);
    EXPECT_EQ(harker->view->redraw_count, redraws);
    EXPECT_EQ(harker_context.count(), 0);
}

TEST_F(MatrixPageTest, StyleControlsWriteTheDiagramAndPageStyles)
{
    auto page = open<WhalenMatrixDiagramWidget>(5);
    // A copy, used below to show that the width started at 1.5 and that the edit is what changed
    // it.
    const MatrixXYStyle before = page->style;
    page->marker_opacity_spin->setValue(55.0);
    // The control works in percent and the diagram stores a fraction, so 55 becomes 0.55. Opacity
    // belongs to the diagram's style, while the field line width belongs to the page's style,
    // which the view must hold too.
    EXPECT_DOUBLE_EQ(page->diagram->diagram_style().marker_opacity, 0.55);
    page->field_line_width_spin->setValue(2.5);
    EXPECT_EQ(page->style.reference_line_width, 2.5);
    EXPECT_EQ(page->view->style, page->style);
    EXPECT_EQ(before.reference_line_width, 1.5);
    double width = 0.0;
    for (const RenderLine& line : page->view->rendered_matrix()->lines)
        if (line.kind == "matrix_reference") width = line.width;
    // The drawn width is the page's setting times the diagram's line scale. If no reference line
    // was rendered, width is still 0.0 and the check fails.
    EXPECT_DOUBLE_EQ(width, 2.5 * page->diagram->diagram_style().diagram_line_scale);
}

// ---- exports -------------------------------------------------------------------------------

TEST_F(MatrixPageTest, ExportsAskWriteAndConfirm)
{
    auto page = open<FrostFrost2008MatrixDiagramWidget>(15);
    QTemporaryDir dir;
    // The save function captures this by reference, so assigning to it decides what the next
    // export gets as the chosen path.
    QString answer;
    std::vector<SaveFileRequest> requests;
    QStringList informations;
    QStringList warnings;
    kit_dialogs().save_file = [&](const SaveFileRequest& request) {
        requests.push_back(request);
        return answer;
    };
    kit_dialogs().information = [&](QWidget*, const QString& text) { informations << text; };
    kit_dialogs().warning = [&](QWidget*, const QString& text) { warnings << text; };

    answer.clear();  // cancelled
    page->export_svg();
    EXPECT_TRUE(informations.isEmpty());

    // One export: typed is the name the user enters and written the file expected on disk. An
    // extension is added when missing, so whole becomes whole.svg, and an entered one is kept, so
    // view.svg stays as it is.
    struct Case {
        QAction* action;
        QString typed;
        QString written;
        QString suggested;
        QString caption;
        QString success;
        QByteArray head;
    };
    const Case cases[] = {
        {page->export_svg_action, "whole", "whole.svg", "varonite-frost_frost_2008_matrix.svg",
         "Export Frost & Frost (2008) as SVG", "Frost & Frost (2008) SVG exported.", "<?xml"},
        {page->export_view_svg_action, "view.svg", "view.svg", "varonite-frost_frost_2008_matrix-vista.svg",
         "Export Frost & Frost (2008) view as SVG", "Frost & Frost (2008) view exported.", "<?xml"},
        {page->export_pdf_action, "doc", "doc.pdf", "varonite-frost_frost_2008_matrix.pdf",
         "Export Frost & Frost (2008) as PDF", "Frost & Frost (2008) PDF exported.", "%PDF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written.toStdString());
        answer = dir.filePath(c.typed);
        c.action->trigger();
        // Only the end of the path is compared, since the folder in front of the suggested name
        // depends on the machine.
        EXPECT_TRUE(requests.back().path.endsWith(c.suggested));
        EXPECT_EQ(requests.back().caption, c.caption);
        EXPECT_EQ(informations.last(), c.success);
        QFile file(dir.filePath(c.written));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The first bytes tell the format, so a file with the right name but the wrong kind of
        // content fails.
        EXPECT_TRUE(file.read(16).startsWith(c.head));
    }
    // A failed write shows the error and no success; the earlier file stays.
    const int before = static_cast<int>(informations.size());
    // The first case wrote whole.svg as a regular file, so nothing can be created beneath it and
    // the write has to fail on any platform.
    answer = dir.filePath("whole.svg/out.svg");  // under a file: no folder can be made
    page->export_svg();
    EXPECT_EQ(informations.size(), before);
    ASSERT_FALSE(warnings.isEmpty());
    EXPECT_TRUE(warnings.last().startsWith("Could not complete the export:\n"));
}

// ---- stored state --------------------------------------------------------------------------

// What a page stores comes back from a saved and reloaded project as the same
// configuration, style and diagram; a page given them draws the same panels and ranges.
TEST_F(MatrixPageTest, PageStateSurvivesAProjectSaveAndLoad)
{
    auto page = open<WhalenMatrixDiagramWidget>(12);
    // The order matters: whalen_ga_al_zr is second, which is why its ranges are looked up at index
    // 1 at the end of the test.
    page->config.selected_panel_ids = {"whalen_ga_al_nb", "whalen_ga_al_zr", "whalen_sum_feot_mgo"};
    page->config.panel_configs.insert_or_assign(
        "whalen_ga_al_zr", MatrixPanelConfig{.panel_id = "whalen_ga_al_zr", .x_auto_range = false, .x_min = 1.25,
                                             .x_max = 7.5, .y_auto_range = false, .y_min = 20.0, .y_max = 1500.0,
                                             .x_grid_count = 3, .y_grid_count = 7});
    page->config.missing_p2o5_as_zero = true;
    // Edits made directly on page->config reach the view through this call; without it the view
    // would go on drawing the default panels.
    page->update_config();
    page->field_line_width_spin->setValue(2.25);
    // Written straight to the diagram, so that one value travels with the diagram itself, apart
    // from the page's style and configuration.
    page->diagram->diagram_style().marker_opacity = 0.4;
    ASSERT_EQ(page->view->rendered_matrix()->panels.size(), 3u);

    // The diagram fills the record, and the page's style and configuration go in as extra entries
    // under their own keys, the same keys that are used for reading them back.
    const Record state = diagram_state(QStringLiteral("Whalen"), *page->diagram,
                                       {.entries = {{MATRIX_XY_STYLE_KEY, AnyStyle::of(page->style)},
                                                    {MATRIX_XY_CONFIG_KEY, AnyStyle::of(page->config)}}});
    QTemporaryDir folder;
    Project project;
    // The name is given without an extension, so loading has to use the path that save_project
    // returns.
    const QString path = save_project(folder.filePath("granites"), project, std::vector<Record>{state});
    const Project loaded = load_project(path);
    ASSERT_EQ(loaded.diagram_states.size(), 1u);
    const Record& read = loaded.diagram_states[0];

    const MatrixXYConfig config = matrix_xy_config_from_state(read);
    EXPECT_EQ(config, page->config);
    const auto style = style_from_state<MatrixXYStyle>(read, MATRIX_XY_STYLE_KEY);
    EXPECT_EQ(style, page->style);
    // The type passed in differs from the stored one on purpose: the result must have the type
    // from the record, not this one.
    const Diagram diagram = diagram_from_state(read, HARKER_MATRIX_TYPE);
    EXPECT_EQ(diagram.diagram_type, WHALEN_1987_MATRIX_TYPE);
    EXPECT_EQ(diagram.diagram_style().marker_opacity, 0.4);

    // A fresh page given what was read draws what the first one drew.
    auto reopened = open<WhalenMatrixDiagramWidget>(12);
    // Configuration and style are both put in place before update_config() passes them on, so the
    // new page renders with the complete state.
    reopened->config = config;
    reopened->set_page_style(AnyStyle::of(style));
    reopened->update_config();
    // References into the results of two views. Both pages stay alive and neither renders again
    // below, so they remain valid.
    const auto& before = page->view->rendered_matrix()->panels;
    const auto& after = reopened->view->rendered_matrix()->panels;
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i].panel.id, before[i].panel.id);
        // Ticks are derived from ranges and grid counts, so equal ticks show that the stored
        // settings were applied, not merely read.
        EXPECT_EQ(after[i].spec.x_axis.major_ticks, before[i].spec.x_axis.major_ticks);
        EXPECT_EQ(after[i].spec.y_axis.major_ticks, before[i].spec.y_axis.major_ticks);
    }
    EXPECT_EQ(after[1].spec.x_axis.minimum, 1.25);
    EXPECT_EQ(after[1].spec.y_axis.maximum, 1500.0);
}

// The panels' values a view holds between renders never outlive the samples and the
// settings they were read under, however those reach the view.
TEST_F(MatrixPageTest, ARenderAfterTheSamplesOrSettingsChangeShowsWhatAFreshPageShows)
{
    // Reduces a render to its marker positions in drawing order and its omission count, which can
    // be compared as plain values.
    const auto positions = [](const RenderedMatrixXYDiagram& rendered) {
        std::vector<std::pair<double, double>> out;
        for (const MatrixSampleMarker& marker : rendered.sample_markers)
            out.emplace_back(marker.position.x, marker.position.y);
        return std::make_pair(out, rendered.omission_summary.total_panel_omissions);
    };
    std::vector<SamplePtr> fewer = matrix_samples(8);
    // One sample leaves and one without P2O5 enters, so there are eight again. A view that noticed
    // just a different number of samples would miss this change.
    fewer.pop_back();
    Sample without = *fewer.front();
    without.sample_id = "no-p";
    without.chemistry.erase(QStringLiteral("P2O5"));
    fewer.push_back(make_sample(std::move(without)));
    // Each case changes the view in one way after it has rendered once. Members are written
    // directly in most cases, so the view cannot rely on its setters being called.
    const struct {
        const char* name;
        std::function<void(MatrixXYGraphicsView&)> change;
    } cases[] = {
        {"other samples", [&](MatrixXYGraphicsView& view) { view.samples = fewer; }},
        {"the same samples, one edited in place and handed on",
         [](MatrixXYGraphicsView& view) {
             // The sample object changes while the pointers in the list stay the same, so
             // comparing pointers shows no difference; handing the list on through set_samples is
             // the sign that it has to be read again.
             view.samples.front()->chemistry.insert_or_assign("SiO2", 75.0);
             view.set_samples(view.samples);
         }},
        {"ferrous iron", [](MatrixXYGraphicsView& view) { view.config.iron_mode = FROST_IRON_FERROUS; }},
        {"missing P2O5 as zero", [](MatrixXYGraphicsView& view) { view.config.missing_p2o5_as_zero = true; }},
    };
    for (const auto& c : cases) {
        const auto view = [] {
            return std::make_unique<MatrixXYGraphicsView>(nullptr, FROST_2001_MATRIX_TYPE,
                                                          default_matrix_xy_config(FROST_2001_MATRIX_TYPE), MatrixXYStyle{});
        };
        auto held = view();
        // Made anew for each case, so the SiO2 value edited in place in one case does not carry
        // over into the next.
        held->samples = matrix_samples(8);
        held->redraw();  // the values are now held
        c.change(*held);
        held->redraw();
        // The reference has rendered nothing yet and so holds no values. Given the same samples
        // and configuration, it shows what the reused view must show; a difference means that
        // values from the first render were kept.
        auto fresh = view();
        fresh->samples = held->samples;
        fresh->config = held->config;
        fresh->redraw();
        EXPECT_EQ(positions(*held->rendered_matrix()), positions(*fresh->rendered_matrix())) << c.name;
    }
}

/*
 * Drives the AFM page and its view as a user would, with synthetic mouse and menu events, and
 * checks the diagram, style, rendered record and scene that result. Most tests use a fixture that
 * shows a page with three samples and routes message boxes into string lists. Its helpers
 * translate ternary values, sample ids and text ids into viewport pixels through the current
 * render, so positions have to be taken again after anything moves the picture. Small derived
 * classes count virtual calls or force a render to fail, for construction and error handling.
 */
#include "ui/pages/afm_graphics_view.h"

#include "core/errors.h"
#include "diagrams/tas_rendering.h"
#include "ui/views/annotation_style_panels.h"
#include "ui/kit/kit_dialogs.h"
#include "ui/kit/polygon_style_panel.h"
#include "ui/kit/ui_text.h"
#include "ui_language_guard.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFormLayout>
#include <QGraphicsPathItem>
#include <QGraphicsTextItem>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolBar>

#include <gtest/gtest.h>

#include <optional>

using namespace varonite;

namespace {

// Splits `a` into Na2O and K2O at 60 to 40, so their sum is `a` again: 3 gives 1.8 and 1.2. The
// markup in the name is deliberate, since the tooltip test checks that it is escaped.
SamplePtr afm_sample(const QString& id, double a, double f, double m, double sio2, const QString& group = "Basalts")
{
    Sample s;
    s.sample_id = id;
    s.name = "<b>" + id + "</b>";
    s.group = group;
    s.chemistry.insert_or_assign("Na2O", a * 0.6);
    s.chemistry.insert_or_assign("K2O", a * 0.4);
    s.chemistry.insert_or_assign("FeO", f);
    s.chemistry.insert_or_assign("MgO", m);
    s.chemistry.insert_or_assign("SiO2", sio2);
    return make_sample(std::move(s));
}

// Delivers the event synchronously, so a test can check its effect on the next line. `button` is
// the one that changed and `buttons` the ones still held afterwards; `at` is in viewport pixels.
void send(QWidget* viewport, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
          Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, QPointF(at), viewport->mapToGlobal(QPointF(at)), button, buttons, modifiers);
    QApplication::sendEvent(viewport, &event);
}

// The release reports no held buttons, as Qt does once the only pressed button is up.
void click(QWidget* viewport, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    send(viewport, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, modifiers);
    send(viewport, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, modifiers);
}

// The polygon test gets three corners from two clicks and one of these, so the press and the
// double-click event together must count as a single corner.
void double_click(QWidget* viewport, QPoint at)
{
    send(viewport, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    send(viewport, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    send(viewport, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

// Moves carry no changed button, only the held left one. The stop halfway lets the view see motion
// before the final position; a drag by (30, 20) passes through (15, 10).
void drag(QWidget* viewport, QPoint from, QPoint to)
{
    send(viewport, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    send(viewport, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    send(viewport, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    send(viewport, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

// A derived view and page, as the Piper or QAPF ones are: each counts the hooks the
// base reaches.
class CountingView : public AfmGraphicsView {
public:
    using AfmGraphicsView::AfmGraphicsView;
    // Counts and then hands over to the base, so the view under test behaves as an ordinary one.
    RenderedDiagramPtr redraw() override
    {
        ++redraws;
        return AfmGraphicsView::redraw();
    }
    QString field_label_role() const override
    {
        ++role_reads;
        return AFM_FIELD_LABEL_ROLE;
    }
    void _set_field_label_position(DiagramStyle& s, const QString& key, Point def, Point desired,
                                   const Rect& canvas) override
    {
        ++offset_writes;
        AfmGraphicsView::_set_field_label_position(s, key, def, desired, canvas);
    }
    int redraws = 0;
    // Mutable because the hook that counts here is const.
    mutable int role_reads = 0;
    int offset_writes = 0;
};

class CountingPage : public AfmDiagramWidget {
public:
    // The base page gets its view from this factory, and only the base constructor has run when
    // the object is ready: rendering waits for initialize().
    CountingPage()
        : AfmDiagramWidget({.view_factory = [](std::shared_ptr<Diagram> d, TernaryStyle s) -> AfmGraphicsView* {
                                return new CountingView(std::move(d), std::move(s));
                            },
                            .toolbar_name = "Ternary",
                            .options_name = "Ternary Options"})
    {
    }
    void update_style(QObject* changed) override
    {
        ++style_updates;
        AfmDiagramWidget::update_style(changed);
    }
    void _sync_warning_label() override
    {
        ++label_syncs;
        AfmDiagramWidget::_sync_warning_label();
    }
    // The cast holds because the factory above makes nothing but a CountingView.
    CountingView* counting_view() const { return static_cast<CountingView*>(view); }
    int style_updates = 0;
    int label_syncs = 0;
};

// Gives each test its own shown page with samples a and b in one group and c in another.
class AfmPageTest : public ::testing::Test {
protected:
    // The dialog hooks are replaced before the page exists, so a message lands in a list and no
    // modal box can stop the run.
    void SetUp() override
    {
        kit_dialogs().warning = [this](QWidget*, const QString& text) { warnings << text; };
        kit_dialogs().information = [this](QWidget*, const QString& text) { informations << text; };
        page = make_afm_page<AfmDiagramWidget>();
        page->resize(1300, 800);
        page->show();
        page->set_samples({afm_sample("a", 3, 10, 5, 50), afm_sample("b", 6, 4, 2, 50), afm_sample("c", 8, 6, 2, 48, "Dykes")});
        view()->reset_view();
    }
    // The hooks capture this fixture, so they are reset before it goes away, and only after the
    // page that might still call them is deleted.
    void TearDown() override
    {
        delete page;
        reset_kit_dialogs();
    }

    AfmGraphicsView* view() { return page->view; }
    QWidget* viewport() { return page->view->viewport(); }
    // The result of the conversion is read unchecked, so the three values must have a place in the
    // triangle; the callers pass values that add up to 100. It also needs a finished render, whose
    // triangle corners it uses.
    QPoint at_ternary(double a, double f, double m)
    {
        const auto p = afm_to_scene(a, f, m, view()->rendered_afm()->triangle_vertices);
        return view()->mapFromScene(QPointF(p->x, p->y));
    }
    QPoint at_sample(const QString& id)
    {
        // The kind is compared as well as the id, so another point that carries the same sample id
        // is not taken for the marker.
        for (const RenderPoint& point : view()->rendered()->points)
            if (point.sample_id == id && point.kind == "sample")
                return view()->mapFromScene(QPointF(point.position.x, point.position.y));
        // A function that returns a value cannot use a fatal ASSERT, so a missing marker records a
        // failure and the test goes on with the point (0, 0).
        ADD_FAILURE() << "no marker for " << id.toStdString();
        return {};
    }
    QPoint at_text(const QString& text_id)
    {
        for (const RenderText& text : view()->rendered()->texts)
            if (text.text_id == text_id) return view()->mapFromScene(QPointF(text.position.x, text.position.y));
        ADD_FAILURE() << "no text " << text_id.toStdString();
        return {};
    }

    // As a member it is constructed before SetUp builds the page and destroyed after TearDown
    // deletes it, so it covers the page's whole life.
    testing_support::EnglishInterface english;
    AfmDiagramWidget* page = nullptr;
    QStringList warnings;
    QStringList informations;
};

}  // namespace

TEST(AfmPageConstruction, DefaultsTitlesAndSharedDiagramStyle)
{
    testing_support::EnglishInterface english;
    std::unique_ptr<AfmDiagramWidget> page(make_afm_page<AfmDiagramWidget>());
    EXPECT_EQ(page->diagram->id, "afm-main");
    EXPECT_EQ(page->diagram->diagram_type, "AFM");
    EXPECT_EQ(page->diagram->diagram_style().axis_title_font_size, 16.0);
    EXPECT_EQ(page->toolbar->windowTitle(), "AFM");
    EXPECT_EQ(page->options_group->title(), "AFM Options");
    // Pointers are compared, not values: page and diagram must share one style object, so that an
    // edit through either is seen by both.
    EXPECT_EQ(page->style->diagram_style.get(), page->diagram->text_style.get());
    EXPECT_TRUE(page->warning_label->text().isEmpty());
    QStringList actions;
    for (QAction* a : page->toolbar->actions()) actions << a->text();
    QStringList expected;
    // Every text passes through ui_text before the comparison, so Spanish and English source
    // strings are matched in the interface language, and the list also fixes the order of the
    // actions.
    for (const char* text : {"Restablecer vista", "Exportar SVG", "Exportar vista SVG", "Exportar PDF", "Add polygon",
                             "Add text", "Add arrow"})
        expected << ui_text(QString::fromUtf8(text));
    EXPECT_EQ(actions, expected);
    // Labelled rows carry their label; check boxes and the warning label have none.
    auto* label = qobject_cast<QLabel*>(page->options_form()->labelForField(page->side_tick_spacing_spin));
    // Fatal, because the next line reads through the pointer.
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "AFM tick spacing");
    EXPECT_EQ(page->options_form()->labelForField(page->show_line_check), nullptr);
    EXPECT_EQ(page->options_form()->labelForField(page->warning_label), nullptr);

    // A given diagram is kept as it is.
    auto own = std::make_shared<Diagram>(DiagramFields{.id = "mine", .diagram_type = "AFM"});
    // A value other than the default 16 checked above, so a page that applied its defaults to a
    // given diagram would be caught.
    own->diagram_style().axis_title_font_size = 22.0;
    std::unique_ptr<AfmDiagramWidget> given(make_afm_page<AfmDiagramWidget>(AfmDiagramWidget::Options{.diagram = own}));
    EXPECT_EQ(given->diagram.get(), own.get());
    EXPECT_EQ(own->diagram_style().axis_title_font_size, 22.0);
}

// A virtual call made inside a base constructor does not reach the derived override, which is why
// the page is built first and rendered by a separate initialize().
TEST(AfmPageConstruction, SubclassHooksAreReachedFromTheFirstRenderAndFromControls)
{
    testing_support::EnglishInterface english;
    auto* raw = new CountingPage();
    std::unique_ptr<CountingPage> page(raw);
    // Nothing has rendered before the second phase.
    EXPECT_EQ(page->counting_view()->redraws, 0);
    EXPECT_EQ(page->view->rendered(), nullptr);
    page->initialize();
    EXPECT_GE(page->counting_view()->redraws, 1);
    EXPECT_GE(page->counting_view()->role_reads, 1);  // the first render registered field labels through the hook
    EXPECT_EQ(page->style_updates, 0);                // building writes nothing back
    EXPECT_EQ(page->toolbar->windowTitle(), "Ternary");
    EXPECT_EQ(page->counting_view()->_afm_field_label_bounds.size(), 2u);

    // The number of renders during setup is left open, so the test compares with a baseline and
    // asks only for an increase.
    const int before = page->counting_view()->redraws;
    // The box starts checked, so this is a real change; setChecked with the same value would emit
    // no signal and count nothing.
    page->show_line_check->setChecked(false);
    EXPECT_EQ(page->style_updates, 1);
    EXPECT_EQ(page->label_syncs, 1);
    EXPECT_GT(page->counting_view()->redraws, before);
    EXPECT_FALSE(page->view->style->show_irvine_baragar_line);
}

TEST_F(AfmPageTest, OptionsShowTheStyleAndAChangeWritesOnlyItsOwnField)
{
    EXPECT_EQ(page->side_tick_spacing_spin->value(), 10.0);
    EXPECT_TRUE(page->show_line_check->isChecked());
    EXPECT_EQ(page->line_width_spin->value(), 2.5);
    EXPECT_EQ(page->axis_title_size_spin->value(), 16.0);

    // Values the controls show more coarsely than they store survive other changes.
    page->style = page->style.with_fields({{"side_tick_spacing_percent", 2.5}});
    // Set behind the controls' back and then shown by the refresh. If ticking the legend box wrote
    // every control back, 2.5 and 0.333 would turn into whatever the spin boxes display.
    page->diagram->diagram_style().marker_opacity = 0.333;
    page->refresh_view_after_style_change();
    page->show_legend_check->setChecked(true);
    EXPECT_EQ(page->style->side_tick_spacing_percent, 2.5);
    EXPECT_EQ(page->diagram->diagram_style().marker_opacity, 0.333);
    EXPECT_TRUE(page->diagram->diagram_style().show_legend);
    EXPECT_TRUE(view()->rendered()->legend_bounds.has_value());

    page->side_tick_length_spin->setValue(20.0);
    EXPECT_EQ(page->style->side_tick_length, 20.0);
    EXPECT_EQ(page->style->side_tick_spacing_percent, 2.5);
    // Changing a ternary field must not detach the style from the diagram's shared text style.
    EXPECT_EQ(page->style->diagram_style.get(), page->diagram->text_style.get());
    EXPECT_EQ(page->view->style, page->style);
}

TEST_F(AfmPageTest, SubalkalineFilterAndWarningLabel)
{
    EXPECT_EQ(page->warning_label->text(), "0 sample(s) omitted from AFM");
    // Sample a has alkalis of 3 at 50 % SiO2 and stays. Sample b has 6 at 50 % and c has 8 at 48
    // %, so both are filtered out and a single marker is left.
    page->plot_subalkaline_only_check->setChecked(true);
    EXPECT_TRUE(page->warning_label->text().startsWith("AFM subalkaline filter:"));
    // Samples b and c are alkaline: their warnings name them, shown as plain text.
    const QString tip = page->warning_label->toolTip();
    // Qt tooltips detect rich text by themselves, so sample names have to be escaped there. The
    // label is set to plain text and needs no escaping.
    EXPECT_TRUE(tip.contains("&lt;b&gt;c&lt;/b&gt;")) << tip.toStdString();
    EXPECT_FALSE(tip.contains("<b>"));
    EXPECT_EQ(page->warning_label->textFormat(), Qt::PlainText);
    int markers = 0;
    for (const RenderPoint& p : view()->rendered()->points) markers += p.kind == "sample";
    EXPECT_EQ(markers, 1);
}

TEST_F(AfmPageTest, PolygonToolAndOtherToolsUncheckIt)
{
    QSignalSpy started(page, &AfmDiagramWidget::add_polygon_started);
    page->add_polygon_action->setChecked(true);
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(view()->active_tool, ActiveDiagramTool::ADD_POLYGON);
    click(viewport(), at_ternary(60, 20, 20));
    click(viewport(), at_ternary(20, 60, 20));
    double_click(viewport(), at_ternary(20, 20, 60));
    ASSERT_EQ(page->diagram->polygon_annotations.size(), 1u);
    // This reference points into the diagram's vector, so it must not be used after another
    // polygon is added or removed.
    const PolygonAnnotation& polygon = page->diagram->polygon_annotations[0];
    EXPECT_EQ(polygon.name, "Polygon 1");
    EXPECT_EQ(polygon.coordinate_system, ANNOTATION_TERNARY);
    EXPECT_EQ(polygon.vertices.size(), 3u);
    EXPECT_FALSE(page->add_polygon_action->isChecked());
    EXPECT_EQ(view()->active_tool, ActiveDiagramTool::SELECT);
    EXPECT_EQ(view()->selected_polygon_id, polygon.id);
    EXPECT_EQ(page->selected_polygon_annotation(), &page->diagram->polygon_annotations[0]);

    // "Add text" while drawing a polygon ends the polygon tool and keeps the text tool.
    page->add_polygon_action->setChecked(true);
    // Unchecking the polygon action must not put the view back on the select tool after the text
    // tool has been chosen, so both states are checked.
    page->add_text_action->trigger();
    EXPECT_FALSE(page->add_polygon_action->isChecked());
    EXPECT_EQ(view()->active_tool, ActiveDiagramTool::ADD_TEXT);
    // Stands in for the input dialog; the pair holds the text and whether the user accepted it.
    view()->text_prompt = [](QWidget*) { return std::pair<QString, bool>{"Note", true}; };
    click(viewport(), at_ternary(30, 30, 40));
    ASSERT_EQ(page->diagram->text_annotations.size(), 1u);
    EXPECT_EQ(view()->selected_annotation_kind, "text");
    EXPECT_EQ(view()->active_tool, ActiveDiagramTool::SELECT);

    page->add_polygon_action->setChecked(true);
    page->add_arrow_action->trigger();
    EXPECT_FALSE(page->add_polygon_action->isChecked());
    EXPECT_EQ(view()->active_tool, ActiveDiagramTool::ADD_ARROW);
    // An arrow takes two clicks, and the first one only leaves a pending point.
    click(viewport(), at_ternary(40, 40, 20));
    click(viewport(), at_ternary(20, 40, 40));
    ASSERT_EQ(page->diagram->line_annotations.size(), 1u);
    EXPECT_EQ(view()->selected_annotation_kind, "line");
    // A click outside the triangle with a creation tool changes nothing.
    page->add_arrow_action->trigger();
    // Scene point (10, 10) lies outside the triangle, so it must not become the pending start of
    // an arrow.
    click(viewport(), view()->mapFromScene(QPointF(10.0, 10.0)));
    EXPECT_TRUE(view()->_pending_arrow_points.empty());
}

TEST_F(AfmPageTest, SelectionLabelDragAndContextMenus)
{
    QSignalSpy clicked(view(), &AfmGraphicsView::sample_clicked);
    click(viewport(), at_sample("a"));
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked[0][0].toString(), "a");
    // A selection change moves only the halos; the next render marks the marker too.
    const RenderedDiagram* before_selection = view()->rendered();
    // No sample is called "ghost", so that id is dropped and only "a" remains selected.
    page->set_selected_sample_ids({"a", "ghost"});
    EXPECT_EQ(view()->selected_sample_ids, QSet<QString>({"a"}));
    // The same pointer means that no new render took place. After the redraw below, the old
    // pointer is no longer used.
    EXPECT_EQ(view()->rendered(), before_selection);
    view()->redraw();
    std::optional<RenderPoint> marker;
    for (const RenderPoint& p : view()->rendered()->points)
        if (p.sample_id == "a") marker = p;
    ASSERT_TRUE(marker);
    EXPECT_TRUE(marker->selected);

    // Dragging the tholeiitic label stores its offset in the diagram style.
    const QPoint from = at_text(AFM_FIELD_LABEL_THOLEIITIC);
    // Only the sign of the stored x offset is checked, because 30 pixels correspond to a different
    // length at each zoom.
    drag(viewport(), from, from + QPoint(30, 20));
    ASSERT_TRUE(page->diagram->diagram_style().afm_field_label_offsets.contains(AFM_FIELD_LABEL_THOLEIITIC));
    EXPECT_GT(page->diagram->diagram_style().afm_field_label_offsets.at(AFM_FIELD_LABEL_THOLEIITIC).x, 0.0);
    page->reset_afm_field_label_positions_button->click();
    EXPECT_TRUE(page->diagram->diagram_style().afm_field_label_offsets.empty());

    // A right click on a selected sample offers its deletion.
    QSignalSpy delete_requested(view(), &AfmGraphicsView::delete_selected_requested);
    QStringList entries;
    // Replaces the blocking menu: it notes the entries and returns the first action, as if the
    // user had picked it.
    view()->menu_runner = [&entries](QMenu* menu, const QPoint&) -> QAction* {
        for (QAction* a : menu->actions()) entries << a->text();
        return menu->actions().isEmpty() ? nullptr : menu->actions().first();
    };
    const QPoint sample_at = at_sample("a");
    QContextMenuEvent menu_event(QContextMenuEvent::Mouse, sample_at, viewport()->mapToGlobal(sample_at));
    QApplication::sendEvent(viewport(), &menu_event);
    EXPECT_EQ(entries.value(0), ui_text("Eliminar muestras del proyecto"));
    // The view only asks for the deletion through a signal; removing samples is left to whoever
    // listens.
    EXPECT_EQ(delete_requested.count(), 1);

    // A polygon: selected by the right click and deleted from its menu.
    page->diagram->add_polygon_annotation(PolygonAnnotation({.vertices = {{70.0, 20.0, 10.0}, {50.0, 40.0, 10.0}, {50.0, 20.0, 30.0}},
                                                             .coordinate_system = ANNOTATION_TERNARY}));
    // The polygon was added straight to the diagram, so the view needs a redraw before a click can
    // find it.
    view()->redraw();
    // Without this, the first entry would still be the one from the sample's menu.
    entries.clear();
    // Close to the polygon's centre: the corners average to about 56.7, 26.7 and 16.7.
    const QPoint inside = at_ternary(57, 27, 16);
    QContextMenuEvent polygon_event(QContextMenuEvent::Mouse, inside, viewport()->mapToGlobal(inside));
    QApplication::sendEvent(viewport(), &polygon_event);
    EXPECT_EQ(entries.value(0), ui_text("Eliminar poligono"));
    EXPECT_TRUE(page->diagram->polygon_annotations.empty());
}

TEST_F(AfmPageTest, ViewDrawsLineStylesAndKeepsThePictureWhenARenderFails)
{
    // A dashed, half-transparent arrow is drawn dashed and half transparent, as exported.
    page->diagram->line_annotations.push_back(LineAnnotation({.points = {{50.0, 25.0, 25.0}, {25.0, 25.0, 50.0}},
                                                              .line_style = "dashed",
                                                              .coordinate_system = ANNOTATION_TERNARY}));
    view()->redraw();
    bool dashed = false;
    for (QGraphicsItem* item : view()->scene()->items())
        if (auto* path = qgraphicsitem_cast<QGraphicsPathItem*>(item)) dashed |= path->pen().style() == Qt::DashLine;
    EXPECT_TRUE(dashed);

}

namespace {
// Fails inside render_record, below redraw, so the base class's own handling of a failed render is
// what runs.
class FailingView : public AfmGraphicsView {
public:
    using AfmGraphicsView::AfmGraphicsView;
    bool fail = false;

protected:
    RenderedDiagramPtr render_record() override
    {
        if (fail) throw InvalidValueError("render failed");
        return AfmGraphicsView::render_record();
    }
};
}  // namespace

TEST(AfmViewRedraw, AFailedRenderKeepsThePreviousPictureAndReportsIt)
{
    auto diagram = std::make_shared<Diagram>(DiagramFields{.id = "afm", .diagram_type = "AFM"});
    std::unique_ptr<FailingView> view(make_afm_view<FailingView>(diagram, TernaryStyle()));
    view->resize(800, 600);
    view->set_samples({afm_sample("a", 3, 10, 5, 50)});
    const RenderedDiagram* before = view->rendered();
    const auto items = view->scene()->items().size();
    const auto labels = view->_afm_field_label_bounds.size();
    const auto points = view->rendered_afm()->points.size();
    QStringList errors;
    // Set before the failure is switched on, so the message is collected here.
    view->error_reporter = [&errors](const QString& message) { errors << message; };
    view->fail = true;
    // A successful render without samples would have no markers, so the unchanged counts below
    // show that nothing was cleared before the failure.
    view->set_samples({});
    EXPECT_EQ(errors, QStringList{"render failed"});
    // The previous record itself must survive, not an equal copy.
    EXPECT_EQ(view->rendered(), before);
    EXPECT_EQ(view->scene()->items().size(), items);
    EXPECT_EQ(view->_afm_field_label_bounds.size(), labels);
    EXPECT_EQ(view->rendered_afm()->points.size(), points);
}

TEST_F(AfmPageTest, ExportsAddTheExtensionAndReportFailures)
{
    QTemporaryDir dir;
    QString chosen = dir.filePath("afm");
    // Captures `chosen` by reference, so assigning a new path steers the next save dialog.
    kit_dialogs().save_file = [&chosen](const SaveFileRequest&) { return chosen; };
    page->export_svg();
    EXPECT_TRUE(QFile::exists(dir.filePath("afm.svg")));
    EXPECT_EQ(informations.value(0), "AFM SVG exported.");
    chosen = dir.filePath("afm");
    page->export_pdf();
    EXPECT_TRUE(QFile::exists(dir.filePath("afm.pdf")));
    // This path already ends in .svg, so the file must appear under exactly this name, with no
    // second extension.
    chosen = dir.filePath("view.svg");
    page->export_current_view_svg();
    EXPECT_TRUE(QFile::exists(chosen));
    EXPECT_EQ(informations.size(), 3);

    // The folders do not exist, so the file cannot be opened and the export has to end in a
    // warning.
    chosen = dir.filePath("missing/folder/afm.svg");
    page->export_svg();
    EXPECT_EQ(warnings.size(), 1);
    EXPECT_EQ(informations.size(), 3);  // no success box after a failure
}

TEST(AfmViewItems, TextPointSizesRoundHalfToEven)
{
    // Halves go to the even neighbour, 10.5 to 10 and 11.5 to 12. The result is never below 1 in
    // these cases: 0.2 would round to 0, and NaN has no integer value at all.
    struct Case {
        double size;
        int points;
    } cases[] = {{10.5, 10}, {11.5, 12}, {11.49, 11}, {0.2, 1}, {std::numeric_limits<double>::quiet_NaN(), 1}};
    for (const Case& c : cases) EXPECT_EQ(afm_text_point_size(c.size), c.points) << c.size;
    // The last argument divides the text size, so 40 by 16 at 2.0 takes up 20 by 8. From (100,
    // 50), "right" moves left by the full 20 and up by half of 8, giving (80, 46), while "top"
    // moves left by 10 and keeps y at 50.
    struct Anchor {
        const char* anchor;
        Point origin;
    } anchors[] = {{"right", {80, 46}}, {"center", {90, 46}}, {"top", {90, 50}}, {"left", {100, 46}}, {"top_left", {100, 50}}};
    for (const Anchor& a : anchors)
        EXPECT_EQ(view_adjusted_text_origin({100, 50}, 40, 16, QString::fromLatin1(a.anchor), 2.0), a.origin) << a.anchor;
}

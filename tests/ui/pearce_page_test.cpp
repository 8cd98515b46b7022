/*
 * Drives the Pearce page through its controls, simulated mouse events and replaced dialogs, and
 * checks that the style record, the widgets, the view and the rendered picture agree. A fixture
 * builds a shown page with three plottable samples in an English interface and turns element
 * ratios into viewport positions, so that clicks land on chosen data. Edits travel from a control
 * or the canvas into the page's style or its diagram, and from there into the view and its render.
 * The dialog handlers are shared by the whole process, so the fixture installs them before each
 * test and resets them afterwards.
 */
#include "ui/kit/ui_text.h"
#include "ui/pages/pearce_graphics_view.h"

#include "core/errors.h"
#include "diagrams/pearce_geometry.h"
#include "diagrams/xy_rendering.h"
#include "core/project.h"
#include "main_window_test_support.h"
#include "ui/views/annotation_style_panels.h"
#include "ui/pages/diagram_registry.h"
#include "ui/kit/kit_dialogs.h"
#include "ui/kit/polygon_style_panel.h"
#include "ui_language_guard.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFormLayout>
#include <QGraphicsPolygonItem>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolBar>

#include <gtest/gtest.h>

#include <cmath>

using namespace varonite;

namespace {

// An element given as nullopt is left out of the chemistry, not stored as zero, which keeps a
// missing value distinct from a non-positive one in the omission counts.
SamplePtr pearce_sample(const QString& id, std::optional<double> nb, std::optional<double> th, std::optional<double> yb,
                        const QString& group = "Basalts")
{
    Sample s;
    s.sample_id = id;
    // The name carries markup on purpose, so that a place that shows it unescaped can be told from
    // one that shows it as text.
    s.name = "<b>" + id + "</b>";
    s.group = group;
    if (nb) s.chemistry.insert_or_assign("Nb", *nb);
    if (th) s.chemistry.insert_or_assign("Th", *th);
    if (yb) s.chemistry.insert_or_assign("Yb", *yb);
    return make_sample(std::move(s));
}

// In a Qt mouse event, button is the one that caused the event and buttons are those held after
// it. A drag's move therefore passes NoButton with LeftButton held, and a release passes
// LeftButton with none held. sendEvent returns after the handlers have run, so state can be
// checked at once.
void send(QWidget* viewport, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(at), viewport->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
}

void click(QWidget* viewport, QPoint at)
{
    send(viewport, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    send(viewport, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

class PearcePageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Messages are collected instead of shown, so that tests can count them and no box waits
        // for an answer. The handlers capture this, so they must be reset before the fixture goes
        // away.
        kit_dialogs().warning = [this](QWidget*, const QString& text) { warnings << text; };
        kit_dialogs().information = [this](QWidget*, const QString& text) { informations << text; };
        page = new PearceDiagramWidget();
        page->resize(1300, 800);
        page->show();
        // As Nb/Yb and Th/Yb the samples plot at (1, 0.1), (10, 1) and (30, 2), so none of them is
        // omitted.
        page->set_samples({pearce_sample("a", 2.0, 0.2, 2.0), pearce_sample("b", 10.0, 1.0, 1.0),
                           pearce_sample("c", 30.0, 2.0, 1.0, "Dykes")});
        view()->reset_view();
    }
    void TearDown() override
    {
        // The page has no parent, so nothing else deletes it. It goes before the dialogs are
        // reset, while the collecting handlers are still in place.
        delete page;
        reset_kit_dialogs();
    }

    PearceGraphicsView* view() { return page->view; }
    QWidget* viewport() { return page->view->viewport(); }
    // The viewport position of a data point (Nb/Yb, Th/Yb).
    QPoint at_data(double x, double y)
    {
        // Uses the plot area of the current render, so the view must have drawn once. The position
        // is rounded to a whole pixel and depends on the page's size and zoom.
        const Point p = data_to_scene_xy(Point{x, y}, pearce_spec(), view()->rendered()->plot_area);
        return view()->mapFromScene(QPointF(p.x, p.y));
    }
    // Reads back the data point of a whole pixel. Tests compare with this and not with the numbers
    // given to at_data, which the rounding shifts slightly. The result is dereferenced unchecked,
    // so the position must yield a point.
    Point data_at(QPoint position) { return *view()->_data_point_at(position, false); }
    const PearceTemplateLabelStyle& label(const QString& key)
    {
        return pearce_template_label(page->style.template_labels, key);
    }

    // As a member it is made before SetUp builds the page and destroyed after TearDown deletes it,
    // so the page lives wholly in English.
    testing_support::EnglishInterface english;
    PearceDiagramWidget* page = nullptr;
    QStringList warnings;
    QStringList informations;
};

}  // namespace

TEST(PearcePageConstruction, DefaultsToolbarFormAndSharedStyle)
{
    testing_support::EnglishInterface english;
    PearceDiagramWidget page;
    EXPECT_EQ(page.diagram->id, "pearce-main");
    EXPECT_EQ(page.diagram->diagram_type, "PEARCE_NB_YB_TH_YB");
    EXPECT_EQ(page.style.diagram_style, page.diagram->text_style);
    EXPECT_EQ(page.view->style, page.style);
    EXPECT_EQ(page.style.template_labels, default_pearce_template_labels());

    // Controls show the default styles.
    for (QCheckBox* on : {page.show_morb_oib_check, page.show_volcanic_arc_check, page.show_references_check})
        EXPECT_TRUE(on->isChecked());
    EXPECT_FALSE(page.show_legend_check->isChecked());
    EXPECT_FALSE(page.legend_white_background_check->isChecked());
    EXPECT_EQ(page.axis_title_size_spin->value(), 12.0);
    EXPECT_EQ(page.axis_number_size_spin->value(), 9.0);
    EXPECT_EQ(page.marker_size_spin->value(), 4.0);
    EXPECT_EQ(page.marker_opacity_spin->value(), 100.0);
    EXPECT_EQ(page.field_line_width_spin->value(), 1.5);
    EXPECT_EQ(page.legend_columns_spin->value(), 1);

    QStringList actions;
    for (QAction* action : page.toolbar->actions()) actions << action->text();
    EXPECT_EQ(actions, (QStringList{"Add polygon", "Add text", "Add arrow", "Reset view", "Export SVG",
                                    "Export SVG view", "Export PDF"}));
    EXPECT_FALSE(page.toolbar->isMovable());
    EXPECT_TRUE(page.add_polygon_action->isCheckable());
    EXPECT_FALSE(page.add_text_action->isCheckable());

    // The warning is the last row of the options form.
    QFormLayout* form = page.options_form();
    // Rows count from 0, so the last is rowCount() - 1. The label must span both columns to be
    // found under SpanningRole.
    EXPECT_EQ(form->itemAt(form->rowCount() - 1, QFormLayout::SpanningRole)->widget(), page.warning_label);
    EXPECT_EQ(page.warning_label->text(), "0 sample(s) omitted from Pearce");

    QStringList titles;
    for (QGroupBox* group : page.labels_panel->findChildren<QGroupBox*>()) titles << group->title();
    // The groups follow the order of the label records: index 0 is the volcanic arc array and
    // index 4 is OIB, which the indexed accesses in these tests rely on.
    EXPECT_EQ(titles, (QStringList{"Volcanic arc array", "MORB-OIB array", "N-MORB", "E-MORB", "OIB"}));
    // A group is named for what its label marks; a stored text (with "&") is the
    // user's to edit and stands in the text box as written.
    PearceTemplateLabels stored = default_pearce_template_labels();
    stored[4].text = "OIB & seamounts";
    PearceLabelsPanel panel(stored);
    EXPECT_EQ(panel.findChildren<QGroupBox*>().back()->title(), "OIB");
    EXPECT_EQ(panel._controls.at(OIB_LABEL).text->text(), "OIB & seamounts");

    // A given diagram is kept as it is, and a stored size larger than the box's range
    // stays in the diagram while the box shows the bound.
    auto given = std::make_shared<Diagram>(DiagramFields{.id = "mine", .diagram_type = "PEARCE_NB_YB_TH_YB"});
    // The size box stops at 40, so it shows 40 for a stored 50. Filling the controls must not
    // write that bound back into the diagram.
    given->diagram_style().axis_title_font_size = 50.0;
    PearceDiagramWidget on_given(given);
    EXPECT_EQ(on_given.diagram, given);
    EXPECT_EQ(on_given.axis_title_size_spin->value(), 40.0);
    EXPECT_EQ(given->diagram_style().axis_title_font_size, 50.0);
    // Changing one control may write only its own field. If every control were written back, the
    // stored 50 would become the 40 shown in the size box.
    on_given.legend_columns_spin->setValue(3);
    EXPECT_EQ(given->diagram_style().legend_columns, 3);
    EXPECT_EQ(given->diagram_style().axis_title_font_size, 50.0);
}

TEST_F(PearcePageTest, OptionsWriteTheStylesAndRedraw)
{
    page->show_morb_oib_check->setChecked(false);
    EXPECT_FALSE(page->style.show_morb_oib_array);
    EXPECT_EQ(view()->style, page->style);
    EXPECT_EQ(page->style.template_labels, default_pearce_template_labels());
    for (const RenderPolygon& polygon : view()->rendered()->polygons)
        EXPECT_NE(polygon.kind, KIND_PEARCE_MORB_OIB_BAND);

    // The box holds a percentage and the diagram a fraction: 55 is stored as 0.55.
    page->marker_opacity_spin->setValue(55);
    EXPECT_DOUBLE_EQ(page->diagram->diagram_style().marker_opacity, 0.55);
    page->field_line_width_spin->setValue(2.5);
    EXPECT_EQ(page->style.field_boundary_line_width, 2.5);
    EXPECT_FALSE(page->style.show_morb_oib_array);  // an earlier option stays

    // Pasted styles come back into the controls without writing anything.
    PearceStyle pasted = page->style;
    pasted.show_reference_labels = false;
    pasted.template_labels[0].text = "Arc";
    // Setting the style and refreshing are two steps, in this order: the controls are checked
    // against the pasted record after the refresh. The diagram's text style must still equal the
    // page's copy at the end.
    page->set_page_style(AnyStyle::of(pasted));
    page->refresh_view_after_style_change();
    EXPECT_FALSE(page->show_references_check->isChecked());
    EXPECT_EQ(page->labels_panel->_controls.at(VOLCANIC_ARC_ARRAY_LABEL).text->text(), "Arc");
    EXPECT_EQ(page->style.diagram_style, page->diagram->text_style);
}

TEST_F(PearcePageTest, WarningCountsOmissionsAndShowsNamesAsText)
{
    // The first sample plots at (1, 0.1). The second lacks Yb and the third lacks Nb, so the total
    // of 2 splits into one under each of those headings.
    page->set_samples({pearce_sample("ok", 2.0, 0.2, 2.0), pearce_sample("<i>x</i>", 2.0, 0.2, std::nullopt),
                       pearce_sample("y", std::nullopt, 0.2, 1.0)});
    EXPECT_EQ(page->warning_label->text(), "2 sample(s) omitted from Pearce:\n- missing Nb: 1\n- missing Th: 0\n"
                                           "- missing Yb: 1\n- non-positive values: 0");
    // The tags in the name must arrive escaped, or a rich-text tooltip would read them as
    // formatting and the reader would not see the name as written.
    EXPECT_TRUE(page->warning_label->toolTip().contains("&lt;i&gt;"));
    page->set_group_styles({});
    EXPECT_TRUE(page->warning_label->text().startsWith("2 sample(s)"));
    page->set_samples({});
    EXPECT_EQ(page->warning_label->text(), "0 sample(s) omitted from Pearce");
    EXPECT_TRUE(page->warning_label->toolTip().isEmpty());
}

TEST_F(PearcePageTest, LabelsPanelEditsResetsAndNeverEchoes)
{
    PearceLabelsPanel* panel = page->labels_panel;
    // Running count of announcements: size step 1, hide 2, new text 3, show again 4, first reset
    // 5, second reset 6.
    int emitted = 0;
    QObject::connect(panel, &PearceLabelsPanel::labels_changed, [&emitted] { ++emitted; });

    // A copy of the struct, but its members are pointers, so the calls below act on the panel's
    // real widgets.
    PearceLabelsPanel::Controls oib = panel->_controls.at(OIB_LABEL);
    oib.font_size->stepUp();
    EXPECT_EQ(emitted, 1);
    EXPECT_EQ(label(OIB_LABEL).font_size, 10.5);
    EXPECT_EQ(view()->style.template_labels, page->style.template_labels);
    oib.visible->setChecked(false);
    EXPECT_FALSE(label(OIB_LABEL).visible);
    oib.text->setText("Ocean islands");
    // setText does not emit editingFinished, which comes from Return or loss of focus, so the
    // signal is raised by hand.
    Q_EMIT oib.text->editingFinished();
    Q_EMIT oib.text->editingFinished();  // unchanged: nothing more
    EXPECT_EQ(emitted, 3);
    EXPECT_EQ(label(OIB_LABEL).text, "Ocean islands");
    bool drawn = false;
    for (const RenderText& text : view()->rendered()->texts) drawn |= text.text == "Ocean islands";
    EXPECT_FALSE(drawn);  // hidden
    oib.visible->setChecked(true);
    drawn = false;
    for (const RenderText& text : view()->rendered()->texts) drawn |= text.text == "Ocean islands";
    EXPECT_TRUE(drawn);

    // The group keeps its first title; reset brings every field back and always announces.
    EXPECT_EQ(qobject_cast<QGroupBox*>(oib.text->parentWidget())->title(), "OIB");
    // This reset changes both the text and the size yet raises the count by one, so the fields
    // must not announce themselves separately.
    panel->reset_label(OIB_LABEL);
    EXPECT_EQ(emitted, 5);
    EXPECT_EQ(label(OIB_LABEL), default_pearce_template_labels()[4]);
    EXPECT_EQ(oib.text->text(), "OIB");
    EXPECT_EQ(oib.font_size->value(), 10.0);
    panel->reset_label(OIB_LABEL);
    EXPECT_EQ(emitted, 6);
    EXPECT_THROW(panel->reset_label("nope"), MissingKeyError);

    // A size beyond the box stays in the record until the box is changed.
    PearceTemplateLabels big = page->style.template_labels;
    big[4].font_size = 50.0;
    // Labels set from outside update the boxes without a signal, so the count stays at 6. An echo
    // here could write the box's bound of 40 over the stored 50.
    page->set_template_labels(big);
    EXPECT_EQ(emitted, 6);
    EXPECT_EQ(oib.font_size->value(), 40.0);
    EXPECT_EQ(label(OIB_LABEL).font_size, 50.0);
}

TEST_F(PearcePageTest, TemplateLabelDragFollowsThePointerWithinTheDomain)
{
    // A copy and not a reference, because the drag rewrites the record it comes from and the last
    // check needs the old values.
    const PearceTemplateLabelStyle before = label(N_MORB_LABEL);
    QPoint start;
    for (auto it = view()->_template_label_items.cbegin(); it != view()->_template_label_items.cend(); ++it)
        if (it.value() == N_MORB_LABEL) start = view()->mapFromScene(it.key()->sceneBoundingRect().center());
    // Makes sure the press will hit this label before the drag starts; otherwise the later checks
    // would fail for an unrelated reason.
    ASSERT_EQ(view()->_template_label_key_at(start), N_MORB_LABEL);

    const QPoint target = at_data(3.0, 0.5);
    send(viewport(), QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(view()->selected_template_label_key, N_MORB_LABEL);
    send(viewport(), QEvent::MouseMove, target, Qt::NoButton, Qt::LeftButton);
    // The label's position becomes the pointer's own data point, with no offset kept from where it
    // was grabbed. Polygons, in the next test, do keep theirs.
    const Point expected = data_at(target);
    EXPECT_DOUBLE_EQ(label(N_MORB_LABEL).x, expected.x);
    EXPECT_DOUBLE_EQ(label(N_MORB_LABEL).y, expected.y);
    EXPECT_EQ(label(N_MORB_LABEL).text, before.text);
    EXPECT_EQ(label(N_MORB_LABEL).rotation, before.rotation);
    // Only the dragged label moved; the other four are as they were.
    for (const PearceTemplateLabelStyle& other : page->style.template_labels) {
        if (other.key != N_MORB_LABEL) {
            EXPECT_EQ(other, pearce_template_label(default_pearce_template_labels(), other.key));
        }
    }

    // Beyond the plot area the label stops at the domain's corner.
    send(viewport(), QEvent::MouseMove, at_data(0.01, 50.0), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(label(N_MORB_LABEL).x, 0.1);
    EXPECT_EQ(label(N_MORB_LABEL).y, 10.0);
    send(viewport(), QEvent::MouseButtonRelease, at_data(0.01, 50.0), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(view()->_template_label_dragging);
    EXPECT_EQ(view()->selected_template_label_key, N_MORB_LABEL);
    EXPECT_EQ(page->labels_panel->labels(), page->style.template_labels);
    // Reset in the panel puts it back where it started.
    page->labels_panel->reset_label(N_MORB_LABEL);
    EXPECT_EQ(label(N_MORB_LABEL), before);
}

TEST_F(PearcePageTest, PolygonToolDrawsInLogSpaceAndDragStopsAtTheEdge)
{
    QSignalSpy started(page, &PearceDiagramWidget::add_polygon_started);
    page->add_polygon_action->setChecked(true);
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(view()->active_tool, ActiveDiagramTool::ADD_POLYGON);
    click(viewport(), at_data(1.0, 0.1));
    click(viewport(), at_data(10.0, 0.1));
    click(viewport(), view()->mapFromScene(QPointF(-50.0, -50.0)));  // off the plot: ignored
    click(viewport(), at_data(10.0, 1.0));
    // Four clicks leave three vertices, since the one off the plot adds none and does not end the
    // drawing.
    EXPECT_EQ(view()->_pending_polygon_vertices.size(), 3u);
    ASSERT_TRUE(view()->finish_pending_polygon());
    EXPECT_FALSE(page->add_polygon_action->isChecked());
    ASSERT_EQ(page->diagram->polygon_annotations.size(), 1u);
    const PolygonAnnotation& polygon = page->diagram->polygon_annotations[0];
    EXPECT_EQ(polygon.coordinate_system, ANNOTATION_LOG_XY);
    // The tolerance allows for the click being rounded to a whole pixel.
    EXPECT_NEAR(annotation_number(polygon.vertices[1], 0), 10.0, 0.2);
    EXPECT_EQ(page->selected_polygon_annotation(), &page->diagram->polygon_annotations[0]);
    EXPECT_TRUE(page->polygon_style_panel->isEnabled());

    // Dragged by a decade to the right the polygon follows; further it would cross
    // Nb/Yb 100 and stays where it was.
    const double start_x = annotation_number(page->diagram->polygon_annotations[0].vertices[1], 0);
    // The point lies just inside the triangle's lower edge, so the press grabs the polygon. Its x
    // is read back from the pixel because the expected positions are ratios to it.
    const QPoint grab = at_data(8.0, 0.12);
    const double grab_x = data_at(grab).x;
    send(viewport(), QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton);
    send(viewport(), QEvent::MouseMove, at_data(50.0, 0.12), Qt::NoButton, Qt::LeftButton);
    const double moved_right = annotation_number(page->diagram->polygon_annotations[0].vertices[1], 0);
    // On a log axis a drag multiplies. The right-hand vertex starts near 10 and is grabbed at
    // about 8, so moving the pointer to 50 puts it near 10 * 50 / 8 = 62.5.
    EXPECT_NEAR(moved_right, start_x * data_at(at_data(50.0, 0.12)).x / grab_x, 1e-9);
    // At 90 the vertex would reach about 112.5, past 100, so the whole move is refused and the
    // shape is not squeezed against the edge. At 60 it would be 75, which fits again.
    send(viewport(), QEvent::MouseMove, at_data(90.0, 0.12), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(annotation_number(page->diagram->polygon_annotations[0].vertices[1], 0), moved_right);
    // Back within reach it follows again, with the offset it had at the press.
    send(viewport(), QEvent::MouseMove, at_data(60.0, 0.12), Qt::NoButton, Qt::LeftButton);
    EXPECT_NEAR(annotation_number(page->diagram->polygon_annotations[0].vertices[1], 0),
                start_x * data_at(at_data(60.0, 0.12)).x / grab_x, 1e-9);
    send(viewport(), QEvent::MouseButtonRelease, at_data(60.0, 0.12), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(view()->_polygon_drag_last_log);
    EXPECT_TRUE(view()->selected_polygon_id);

    // A dashed border is drawn dashed in the view, as the writers draw it.
    page->diagram->polygon_annotations[0].border_style = "dashed";
    view()->redraw();
    bool dashed = false;
    // Outlines in the halo colour are passed over, because the polygon is still selected and a
    // dashed halo must not count as a dashed border.
    for (QGraphicsItem* item : view()->scene()->items())
        if (auto* shape = qgraphicsitem_cast<QGraphicsPolygonItem*>(item))
            dashed |= shape->pen().style() != Qt::SolidLine && shape->pen().color() != QColor(SELECTION_HALO_COLOR);
    EXPECT_TRUE(dashed);
}

TEST_F(PearcePageTest, TextAndArrowToolsLeavePolygonDrawing)
{
    page->add_polygon_action->setChecked(true);
    page->add_text_action->trigger();
    EXPECT_FALSE(page->add_polygon_action->isChecked());
    EXPECT_EQ(view()->active_tool, ActiveDiagramTool::ADD_TEXT);
    // Stands in for the text dialog and returns the text with true for accepted, so the click can
    // place the note without waiting for input.
    view()->text_prompt = [](QWidget*) { return std::make_pair(QStringLiteral("Note"), true); };
    click(viewport(), at_data(3.0, 0.3));
    ASSERT_EQ(page->diagram->text_annotations.size(), 1u);
    EXPECT_EQ(page->diagram->text_annotations[0].coordinate_system, ANNOTATION_LOG_XY);
    EXPECT_EQ(view()->active_tool, ActiveDiagramTool::SELECT);
    EXPECT_EQ(view()->selected_annotation_kind, "text");
    EXPECT_TRUE(page->text_style_panel->isEnabled());

    page->add_polygon_action->setChecked(true);
    page->add_arrow_action->trigger();
    EXPECT_FALSE(page->add_polygon_action->isChecked());
    EXPECT_EQ(view()->active_tool, ActiveDiagramTool::ADD_ARROW);
    // An arrow takes two clicks, one for each end. The single line annotation afterwards shows
    // that the first click did not make one by itself.
    click(viewport(), at_data(1.0, 0.05));
    click(viewport(), at_data(20.0, 2.0));
    ASSERT_EQ(page->diagram->line_annotations.size(), 1u);
    EXPECT_EQ(view()->selected_annotation_kind, "line");
    EXPECT_TRUE(page->arrow_style_panel->isEnabled());

    // Clicking empty canvas clears the annotation selection and both editors.
    click(viewport(), at_data(50.0, 0.02));
    EXPECT_FALSE(view()->selected_annotation_id);
    EXPECT_FALSE(page->arrow_style_panel->isEnabled());
}

TEST_F(PearcePageTest, SampleClicksAndSelectionHalos)
{
    QSignalSpy clicked(view(), &PearceGraphicsView::sample_clicked);
    // The position is taken from the rendered points, so the click lands where b was really drawn.
    // The kind is checked too, so that another point with the same id is not used.
    QPoint at_b;
    for (const RenderPoint& point : view()->rendered()->points)
        if (point.sample_id == "b" && point.kind == "sample") at_b = view()->mapFromScene(QPointF(point.position.x, point.position.y));
    click(viewport(), at_b);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toString(), "b");
    // Comparing addresses shows whether a new render has replaced the old one; the selection
    // change must leave this object in place. Ids that are not among the shown samples are dropped
    // from the selection.
    const RenderedDiagram* before = view()->rendered();
    page->set_selected_sample_ids({"b", "not-shown"});
    EXPECT_EQ(view()->selected_sample_ids, QSet<QString>{"b"});
    EXPECT_EQ(view()->rendered(), before);  // the halo layer follows without a render
}

TEST_F(PearcePageTest, AFailedRenderKeepsThePreviousPictureAndReportsIt)
{
    const RenderedDiagram* before = view()->rendered();
    const auto items = view()->scene()->items().size();
    const auto labels = view()->_template_label_items.size();
    QStringList errors;
    view()->error_reporter = [&errors](const QString& message) { errors << message; };
    // The exception is raised in place of the render that the check box sets off. The view has to
    // catch it, report it and leave the scene alone, so old items may be cleared only once a new
    // picture exists.
    view()->render_override = []() -> RenderedPearceDiagram { throw InvalidValueError("render failed"); };
    page->show_volcanic_arc_check->setChecked(false);
    EXPECT_EQ(errors, QStringList{"render failed"});
    EXPECT_EQ(view()->rendered(), before);
    EXPECT_EQ(view()->scene()->items().size(), items);
    EXPECT_EQ(view()->_template_label_items.size(), labels);
    EXPECT_EQ(labels, 5);
}

TEST_F(PearcePageTest, ExportsAddTheExtensionAndReportFailures)
{
    QTemporaryDir dir;
    QString chosen = dir.filePath("pearce");
    // Captures chosen by reference, so each assignment below changes the answer of the next export
    // without installing a new handler.
    kit_dialogs().save_file = [&chosen](const SaveFileRequest&) { return chosen; };
    page->export_svg();
    EXPECT_TRUE(QFile::exists(dir.filePath("pearce.svg")));
    EXPECT_EQ(informations.value(0), "Pearce SVG exported.");
    page->export_pdf();
    EXPECT_TRUE(QFile::exists(dir.filePath("pearce.pdf")));
    chosen = dir.filePath("view.svg");
    page->export_current_view_svg();
    EXPECT_TRUE(QFile::exists(chosen));
    EXPECT_EQ(informations.size(), 3);

    chosen = QString();
    page->export_svg();  // cancelled
    EXPECT_EQ(informations.size(), 3);
    // The folder does not exist, so opening the file fails. This must give one warning and leave
    // the count of success messages at 3.
    chosen = dir.filePath("missing/folder/pearce.svg");
    page->export_svg();
    EXPECT_EQ(warnings.size(), 1);
    EXPECT_EQ(informations.size(), 3);  // no success box after a failure
    EXPECT_FALSE(QFile::exists(chosen));
}

TEST(PearceInTheMainWindow, RegistryMakesThePageAndTheWindowFeedsItSamples)
{
    testing_support::EnglishInterface english;
    // The unique_ptr deletes the page, so the registry must return it without a parent that would
    // delete it as well.
    std::unique_ptr<QWidget> made(create_diagram_widget("PEARCE_NB_YB_TH_YB"));
    auto* pearce = qobject_cast<PearceDiagramWidget*>(made.get());
    ASSERT_NE(pearce, nullptr);
    EXPECT_EQ(made->parent(), nullptr);

    testing_support::MainWindowFixture fixture;
    auto window = fixture.make();
    auto* page = qobject_cast<PearceDiagramWidget*>(window->pearce_page());
    ASSERT_NE(page, nullptr);
    Dataset dataset;
    dataset.name = "Basalts";
    dataset.samples = {pearce_sample("a", 2.0, 0.2, 2.0), pearce_sample("b", 2.0, 0.2, std::nullopt)};
    window->current_project().add_dataset(make_dataset(std::move(dataset)));
    // Despite its name, this call also feeds the Pearce page. Both samples reach the view,
    // including b, which lacks Yb; it is left out at plotting, so the view holds 2 and the warning
    // counts 1.
    window->refresh_tas_samples();
    EXPECT_EQ(page->view->samples.size(), 2u);
    EXPECT_TRUE(page->warning_label->text().startsWith(ui_text("1 sample(s) omitted from Pearce:")));
}

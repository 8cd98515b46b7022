/*
 * Drives a shown page the way a user does, through its combos, buttons and spin boxes and through
 * mouse and key events sent to the view, then checks the configuration, the rendered record and
 * the diagram's annotations. The fixture swaps the warning and error hooks for a list and loads
 * three samples before each test, so a failure becomes a text that can be compared. A change runs
 * from a control to the page's config and on to a new record, which the tests read back. Mouse
 * positions are given in data units and converted through the current record, so they have to be
 * computed after the axes last changed. The save tests put the config into a state record and
 * restore it into a second page.
 */
#include "ui/pages/generic_xy_graphics_view.h"

#include "core/errors.h"
#include "projects/diagram_state.h"
#include "ui/views/annotation_style_panels.h"
#include "ui/kit/kit_dialogs.h"
#include "ui/kit/polygon_style_panel.h"
#include "ui_language_guard.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDoubleSpinBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace varonite;

namespace {

// SiO2 and MgO are the pair the page plots at first; La and Nb let the lists offer the ratio
// La/Nb. The group defaults to Lavas, so the fixture names one just for its third sample. The
// local sample is moved into make_sample and must not be read afterwards.
SamplePtr xy_sample(const QString& id, double sio2, double mgo, double la, double nb, const QString& group = "Lavas")
{
    Sample s;
    s.sample_id = id;
    s.name = "Sample " + id;
    s.group = group;
    s.chemistry.insert_or_assign("SiO2", sio2);
    s.chemistry.insert_or_assign("MgO", mgo);
    s.chemistry.insert_or_assign("La", la);
    s.chemistry.insert_or_assign("Nb", nb);
    return make_sample(std::move(s));
}

// The event lives on the stack, which is enough because sendEvent delivers it before returning.
// The argument button is the one that changed and buttons are those held once the event has
// happened: a press is left and left, a release left and none, a move none and left.
void send(QWidget* viewport, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(at), viewport->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
}

// Press and release fall on the same pixel with no move between them, so the view sees a click and
// not a drag.
void click(QWidget* viewport, QPoint at)
{
    send(viewport, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    send(viewport, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

// Sends the press alone, without a release or any text; the tools tested here react to the key
// code.
void key(QWidget* widget, int code)
{
    QKeyEvent event(QEvent::KeyPress, code, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

QStringList items(const QComboBox* combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
    return out;
}

class GenericXYPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The kit's warning dialog and the view's error reporter write into the same list, so a
        // test that expects silence checks one place. Without these hooks an error could open a
        // modal window and stall the run.
        kit_dialogs().warning = [this](QWidget*, const QString& text) { warnings << text; };
        page.view->error_reporter = [this](const QString& text) { warnings << text; };
        page.resize(1300, 800);
        page.show();
        // Samples are loaded once the page has its size and is shown, and the view is reset last,
        // because at_data works with the transform that is in force at that moment.
        page.set_samples({xy_sample("a", 48.0, 9.0, 10.0, 5.0), xy_sample("b", 56.0, 5.0, 20.0, 8.0),
                          xy_sample("c", 70.0, 1.0, 40.0, 10.0, "Dykes")});
        view()->reset_view();
    }
    // The dialog hooks are reached through a shared object and capture this fixture. Leaving them
    // set would let a later test call into a fixture that has been destroyed.
    void TearDown() override { reset_kit_dialogs(); }

    GenericXYGraphicsView* view() { return page.view; }
    QWidget* viewport() { return page.view->viewport(); }
    // Asks the view anew at each call, because a successful redraw replaces the record. A test
    // that needs the earlier limits copies the spec first.
    const RenderedGenericXYDiagram* record() { return view()->rendered_generic_xy(); }
    // Goes from data units to scene units with the record's axes and plot area, then to viewport
    // pixels. mapFromScene rounds to whole pixels, which is why positions set with the mouse are
    // compared with a tolerance.
    QPoint at_data(double x, double y)
    {
        const Point scene = data_to_scene_xy(Point{x, y}, record()->spec, record()->plot_area);
        return view()->mapFromScene(QPointF(scene.x, scene.y));
    }

    // Members are constructed in the order of declaration, so the language guard exists before the
    // page builds its texts.
    testing_support::EnglishInterface english;
    GenericXYDiagramWidget page;
    QStringList warnings;
};

}  // namespace

TEST_F(GenericXYPageTest, VariableListsComeFromSamplesAndKeepThePlottedPair)
{
    const QStringList listed = items(page.x_variable_combo);
    EXPECT_TRUE(listed.contains("SiO2"));
    EXPECT_TRUE(listed.contains("La/Nb"));
    EXPECT_EQ(listed, items(page.y_variable_combo));
    EXPECT_EQ(page.x_variable_combo->currentText(), "SiO2");
    EXPECT_EQ(page.y_variable_combo->currentText(), "MgO");
    EXPECT_EQ(std::count_if(record()->points.begin(), record()->points.end(),
                            [](const RenderPoint& p) { return p.kind == "sample"; }),
              3);

    // Samples lacking the plotted variables keep them selected, at the end of the lists.
    QSignalSpy context(&page, &GenericXYDiagramWidget::table_context_changed);
    // This sample has neither SiO2 nor MgO. The plotted pair is still kept and moves behind the
    // available variables, and since the pair itself did not change, no table context signal is
    // sent.
    Sample bare;
    bare.name = "bare";
    bare.chemistry.insert_or_assign("Zr", 100.0);
    page.set_samples({make_sample(std::move(bare))});
    EXPECT_EQ(page.x_variable_combo->currentText(), "SiO2");
    EXPECT_EQ(items(page.x_variable_combo).mid(items(page.x_variable_combo).size() - 2), QStringList({"SiO2", "MgO"}));
    EXPECT_EQ(context.count(), 0);

    // Choosing another variable does signal, once. A plain column leaves the variable id empty; a
    // ratio fills it, as in ratio:La:Nb:primitive_mantle in the dialog test below.
    page.x_variable_combo->setCurrentText("Zr");
    EXPECT_EQ(context.count(), 1);
    EXPECT_EQ(page.config.x_variable, "Zr");
    EXPECT_EQ(page.config.x_variable_id, "");
}

TEST(GenericXYRatioDialog, ValidationPreviewAndElementOrder)
{
    testing_support::EnglishInterface english;
    // With no elements passed in, the dialog still offers its full list of 39, starting at B, and
    // its default pair La/Nb can be created at once.
    CustomTraceRatioDialog empty({});
    EXPECT_EQ(empty.numerator_combo->count(), 39);
    EXPECT_EQ(empty.numerator_combo->itemText(0), "B");
    EXPECT_EQ(empty.preview_label->text(), "La/Nb");
    EXPECT_TRUE(empty.create_button->isEnabled());

    // Elements the samples hold lead in the order given and the rest of the list follows from B.
    // SiO2 is passed too but is not placed among them.
    CustomTraceRatioDialog dialog({"La", "Nb", "Yb", "SiO2"});
    EXPECT_EQ(custom_ratio_element_order({"La", "Nb", "Yb", "SiO2"}).mid(0, 4), QStringList({"La", "Nb", "Yb", "B"}));
    dialog.denominator_combo->setCurrentText("La");
    EXPECT_EQ(dialog.validation_label->text(), "El numerador y el denominador deben ser elementos diferentes.");
    EXPECT_FALSE(dialog.create_button->isEnabled());
    dialog.denominator_combo->setCurrentText("Nb");
    // Ticking the normalisation is not enough: at the combo's first entry the dialog complains
    // about Nb and blocks creation. Entry 1 supplies a usable reference, and the label gains its
    // suffix: (La/Nb)m.
    dialog.normalize_check->setChecked(true);
    EXPECT_TRUE(dialog.validation_label->text().contains("Nb"));
    EXPECT_FALSE(dialog.create_button->isEnabled());
    dialog.normalization_combo->setCurrentIndex(1);
    EXPECT_EQ(dialog.preview_label->text(), "(La/Nb)m");
    EXPECT_TRUE(dialog.create_button->isEnabled());
    // No ratio can be formed from La2, so the preview falls back to a lone em dash, U+2014.
    dialog.numerator_combo->setCurrentText("La2");
    EXPECT_EQ(dialog.preview_label->text(), QString(QChar(0x2014)));
}

TEST_F(GenericXYPageTest, CustomRatioMadeInTheDialogIsPlottedAndAnnounced)
{
    std::vector<std::pair<CustomTraceElementRatio, QString>> created;
    QObject::connect(&page, &GenericXYDiagramWidget::custom_ratio_created, &page,
            [&](const CustomTraceElementRatio& ratio, const QString& axis) { created.emplace_back(ratio, axis); });
    // The runner stands in for showing the dialog: it sets the controls and its return value says
    // whether the user accepted. True creates the ratio, false is a cancel.
    page.ratio_dialog_runner = [](CustomTraceRatioDialog* dialog) {
        dialog->normalize_check->setChecked(true);
        dialog->normalization_combo->setCurrentIndex(1);
        return true;
    };
    // One accepted dialog has to reach the announcement with its axis, the config's label and id,
    // the drawn axis title and the lists of both axes, yet send a single context signal.
    QSignalSpy context(&page, &GenericXYDiagramWidget::table_context_changed);
    page.y_ratio_button->click();
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].first.display_label(), "(La/Nb)m");
    EXPECT_EQ(created[0].second, "y");
    EXPECT_EQ(page.config.y_variable, "(La/Nb)m");
    EXPECT_EQ(page.config.y_variable_id, "ratio:La:Nb:primitive_mantle");
    EXPECT_EQ(record()->spec.y_axis.label, "(La/Nb)m");
    EXPECT_EQ(context.count(), 1);
    EXPECT_TRUE(items(page.x_variable_combo).contains("(La/Nb)m"));

    // A cancelled dialog changes nothing.
    page.ratio_dialog_runner = [](CustomTraceRatioDialog*) { return false; };
    page.create_custom_ratio_for_axis("x");
    EXPECT_EQ(created.size(), 1u);
    EXPECT_EQ(page.config.x_variable, "SiO2");
}

// The spin boxes hold six decimals, so the drawn limit is rounded to a millionth before the two
// are compared.
TEST_F(GenericXYPageTest, ManualRangesAreRefusedWhenInvertedAndFollowTheRecordOtherwise)
{
    // Automatic axes show the drawn limits.
    EXPECT_DOUBLE_EQ(page.x_min_spin->value(), std::round(record()->spec.x_axis.minimum * 1e6) / 1e6);
    EXPECT_FALSE(page.x_min_spin->isEnabled());
    EXPECT_TRUE(page.warning_label->text().startsWith("0 sample(s) omitted from Generic XY"));

    page.auto_x_check->setChecked(false);
    EXPECT_TRUE(page.x_min_spin->isEnabled());
    // A copy, not a reference: the record it comes from is replaced by the redraws that follow.
    const auto drawn = record()->spec;
    // Equal limits are refused like inverted ones: 60 to 60 raises the warning and the picture
    // keeps its previous maximum. Raising the maximum to 65 makes the range valid, and the record
    // then follows it. The samples lie at SiO2 48, 56 and 70, so none is left inside.
    page.x_min_spin->setValue(60.0);
    page.x_max_spin->setValue(60.0);
    EXPECT_EQ(page.warning_label->text(), "Invalid manual range: minimum must be less than maximum.");
    EXPECT_EQ(record()->spec.x_axis.maximum, drawn.x_axis.maximum);
    page.x_max_spin->setValue(65.0);
    EXPECT_EQ(record()->spec.x_axis.minimum, 60.0);
    EXPECT_EQ(record()->spec.x_axis.maximum, 65.0);
    EXPECT_TRUE(std::none_of(record()->points.begin(), record()->points.end(),
                             [](const RenderPoint& p) { return p.kind == "sample"; }));  // every sample outside

    // The count is of intervals, so 4 gives 5 major ticks with both ends included.
    page.x_grid_count_spin->setValue(4);
    EXPECT_EQ(record()->spec.x_axis.major_ticks.size(), 5u);
    page.marker_size_spin->setValue(7.5);
    EXPECT_EQ(page.diagram->diagram_style().marker_size, 7.5);
    page.show_legend_check->setChecked(false);
    EXPECT_FALSE(record()->legend_bounds);
}

TEST_F(GenericXYPageTest, RenderFailureKeepsThePreviousPicture)
{
    const RenderedGenericXYDiagram* before = record();
    const int items_before = view()->scene()->items().size();
    // Starts from the current config so that one thing is wrong: a logarithmic axis whose manual
    // minimum is 0, which has no logarithm. The record pointer and the number of scene items stay
    // the same just when the new picture fails before the old one is taken down.
    GenericXYConfig stored = page.config;
    stored.auto_x_range = false;
    stored.x_min = 0.0;
    stored.x_max = 100.0;
    stored.x_scale = AxisScale::LOG10;
    view()->set_config(stored);
    EXPECT_EQ(record(), before);
    EXPECT_EQ(view()->scene()->items().size(), items_before);
    ASSERT_FALSE(warnings.isEmpty());
    EXPECT_EQ(warnings.back(), "Logarithmic axis values must be positive");
}

TEST_F(GenericXYPageTest, ToolsCreateSelectDragAndDeleteAnnotations)
{
    QSignalSpy started(&page, &GenericXYDiagramWidget::annotation_creation_started);
    QSignalSpy selected(&page, &GenericXYDiagramWidget::annotation_selected);

    page.add_polygon_action->trigger();
    EXPECT_EQ(view()->active_tool, GenericXYTool::ADD_POLYGON);
    EXPECT_EQ(started.count(), 1);
    // Three clicks place the corners and Return closes the polygon. Finishing also goes back to
    // the select tool, unchecks the action and selects the new shape, which enables its style
    // panel.
    click(viewport(), at_data(50.0, 2.0));
    click(viewport(), at_data(60.0, 2.0));
    click(viewport(), at_data(55.0, 6.0));
    key(view(), Qt::Key_Return);
    ASSERT_EQ(page.diagram->polygon_annotations.size(), 1u);
    EXPECT_EQ(view()->active_tool, GenericXYTool::SELECT);
    EXPECT_FALSE(page.add_polygon_action->isChecked());
    EXPECT_EQ(view()->selected_kind, "polygon");
    EXPECT_TRUE(page.polygon_style_panel->isEnabled());

    // A line ends by itself at the second click. Lines and arrows share one list and differ by
    // arrow_head_size, 0 for a line and above 0 for an arrow, and that decides which of the two
    // style panels is enabled.
    page.add_line_action->trigger();
    click(viewport(), at_data(50.0, 8.0));
    click(viewport(), at_data(66.0, 8.0));
    ASSERT_EQ(page.diagram->line_annotations.size(), 1u);
    EXPECT_EQ(page.diagram->line_annotations[0].arrow_head_size, 0.0);
    EXPECT_TRUE(page.line_style_panel->isEnabled());
    EXPECT_FALSE(page.arrow_style_panel->isEnabled());

    page.add_arrow_action->trigger();
    click(viewport(), at_data(50.0, 4.0));
    click(viewport(), at_data(58.0, 4.0));
    ASSERT_EQ(page.diagram->line_annotations.size(), 2u);
    EXPECT_GT(page.diagram->line_annotations[1].arrow_head_size, 0.0);

    // Replaces the input box; the second value of the pair says the text was accepted.
    view()->text_prompt = [](QWidget*) { return std::make_pair(QStringLiteral("Label"), true); };
    page.add_text_action->trigger();
    click(viewport(), at_data(62.0, 5.0));
    ASSERT_EQ(page.diagram->text_annotations.size(), 1u);
    EXPECT_EQ(view()->selected_kind, "text");
    EXPECT_GE(selected.count(), 4);

    // Drag the text: the stored position follows in data units.
    const QPoint from = at_data(62.0, 5.0);
    const QPoint to = at_data(64.0, 6.0);
    // A move carries no button of its own but reports the left one as held, which makes it a drag.
    // The distances allowed below cover the rounding to whole pixels.
    send(viewport(), QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    send(viewport(), QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    send(viewport(), QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    EXPECT_NEAR(page.diagram->text_annotations[0].x, 64.0, 0.3);
    EXPECT_NEAR(page.diagram->text_annotations[0].y, 6.0, 0.1);

    // A drag that would leave the axis ranges is refused.
    const double y_max = record()->spec.y_axis.maximum;
    // The target lies 5 units above the axis maximum, so the text stays at the 6.0 it got from the
    // previous drag.
    send(viewport(), QEvent::MouseButtonPress, to, Qt::LeftButton, Qt::LeftButton);
    send(viewport(), QEvent::MouseMove, at_data(64.0, y_max + 5.0), Qt::NoButton, Qt::LeftButton);
    send(viewport(), QEvent::MouseButtonRelease, at_data(64.0, y_max + 5.0), Qt::LeftButton, Qt::NoButton);
    EXPECT_NEAR(page.diagram->text_annotations[0].y, 6.0, 0.1);

    // Delete removes the selected annotation; with nothing selected it asks for the samples.
    QSignalSpy delete_samples(view(), &GenericXYGraphicsView::delete_selected_requested);
    // The first Delete removes the text and leaves nothing selected, so the same key then emits
    // the request for the samples.
    key(view(), Qt::Key_Delete);
    EXPECT_TRUE(page.diagram->text_annotations.empty());
    key(view(), Qt::Key_Delete);
    EXPECT_EQ(delete_samples.count(), 1);

    // The context menu of a line deletes it.
    view()->menu_runner = [](QMenu* menu, const QPoint&) { return menu->actions().value(0); };
    // At y = 8 and x = 54 the pointer is on the line drawn from 50 to 66 and away from the arrow
    // at y = 4. The runner picks the first menu entry, and the arrow is what remains in the list.
    const QPoint on_line = at_data(54.0, 8.0);
    QContextMenuEvent menu_event(QContextMenuEvent::Mouse, on_line, viewport()->mapToGlobal(on_line));
    QApplication::sendEvent(viewport(), &menu_event);
    EXPECT_EQ(page.diagram->line_annotations.size(), 1u);

    // Escape leaves a creation tool without creating anything.
    page.add_polygon_action->trigger();
    // One corner is already placed, so Escape has a half-made polygon to drop; the one drawn
    // earlier stays.
    click(viewport(), at_data(50.0, 2.0));
    key(view(), Qt::Key_Escape);
    EXPECT_EQ(view()->active_tool, GenericXYTool::SELECT);
    EXPECT_FALSE(page.add_polygon_action->isChecked());
    EXPECT_EQ(page.diagram->polygon_annotations.size(), 1u);
}

TEST_F(GenericXYPageTest, DragOnALogAxisMovesByThePointersRatio)
{
    GenericXYConfig stored = page.config;
    stored.y_scale = AxisScale::LOG10;
    page.apply_config(stored);
    ASSERT_TRUE(record());
    // Pushed straight into the diagram, behind the view's back, so a redraw is needed before the
    // view can select it by id.
    page.diagram->line_annotations.push_back(LineAnnotation({.points = {{55.0, 2.0}, {60.0, 4.0}}, .id = "l1"}));
    view()->redraw();
    view()->select_annotation("line", QStringLiteral("l1"));
    ASSERT_TRUE(view()->_can_move_selected(Point{55.0, 2.0}, Point{55.0, 3.0}));
    // The pointer goes from 2 to 3, a factor of 1.5, so the ends at 2 and 4 become 3 and 6. Adding
    // the difference instead would give 3 and 5 and change the slope on a logarithmic axis. The
    // linear x does not move.
    view()->_move_selected(Point{55.0, 2.0}, Point{55.0, 3.0});
    const LineAnnotation& moved = page.diagram->line_annotations[0];
    EXPECT_DOUBLE_EQ(annotation_number(moved.points[0], 1), 3.0);
    EXPECT_DOUBLE_EQ(annotation_number(moved.points[1], 1), 6.0);  // ratio 1.5, shape kept on screen
    EXPECT_DOUBLE_EQ(annotation_number(moved.points[1], 0), 60.0);
}

TEST_F(GenericXYPageTest, SampleSelectionAndExports)
{
    // Ids without a sample are dropped from the selection, here nobody.
    view()->set_selected_sample_ids({"a", "nobody"});
    EXPECT_EQ(view()->selected_sample_ids, QSet<QString>({"a"}));

    QTemporaryDir dir;
    QString chosen = dir.filePath("whole");
    // Holds the path by reference, so assigning chosen redirects the next export. The first path
    // has no suffix and the export adds .svg to it.
    kit_dialogs().save_file = [&chosen](const SaveFileRequest&) { return chosen; };
    QStringList notes;
    kit_dialogs().information = [&notes](QWidget*, const QString& text) { notes << text; };
    page.export_svg();
    EXPECT_TRUE(QFile::exists(dir.filePath("whole.svg")));
    chosen = dir.filePath("view.svg");
    page.export_current_view_svg();
    EXPECT_TRUE(QFile::exists(chosen));
    chosen = dir.filePath("whole.pdf");
    page.export_pdf();
    EXPECT_TRUE(QFile::exists(chosen));
    EXPECT_TRUE(warnings.isEmpty());
    // Each written file is confirmed, as on the other pages.
    EXPECT_EQ(notes, (QStringList{"Generic XY SVG exported.", "Generic XY view exported.", "Generic XY PDF exported."}));

    // A folder that cannot exist: its parent is a file.
    QFile blocker(dir.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    chosen = dir.filePath("blocker/x.pdf");
    page.export_pdf();
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith("Could not complete the export:\n"));
    EXPECT_EQ(notes.size(), 3);  // a failed write confirms nothing
}

TEST_F(GenericXYPageTest, StateRoundTripRestoresVariablesAndRanges)
{
    page.x_variable_combo->setCurrentText("La");
    // Manual y limits are set so that the restored page has more to recover than a variable name.
    page.auto_y_check->setChecked(false);
    page.y_min_spin->setValue(0.5);
    page.y_max_spin->setValue(12.0);
    const Record state = diagram_state(QStringLiteral("Generic XY"), *page.diagram,
                                       {.entries = {{GENERIC_XY_STYLE_KEY, AnyStyle::of(page.style)},
                                                    {GENERIC_XY_CONFIG_KEY, AnyStyle::of(page.config)}}});
    const GenericXYConfig restored = generic_xy_config_from_state(state);
    EXPECT_EQ(restored, page.config);

    GenericXYDiagramWidget reopened;
    reopened.view->error_reporter = [](const QString&) {};
    // Samples go in before the state is restored, so the saved variables are found in the lists.
    // Restoring several settings still sends one context signal.
    reopened.set_samples(page._samples);
    QSignalSpy context(&reopened, &GenericXYDiagramWidget::table_context_changed);
    reopened.restore_from_state(state);
    EXPECT_EQ(context.count(), 1);
    EXPECT_EQ(reopened.config, restored);
    EXPECT_EQ(reopened.style.diagram_style, reopened.diagram->text_style);

    // A configuration that does not read changes nothing.
    Record broken = state;
    // The text cannot be read as a number and the restore throws. Config, controls and drawn axis
    // are then compared one by one, which shows that reading ends before anything is applied.
    broken["generic_xy_config"]["x_min"] = "abc";
    EXPECT_THROW(reopened.restore_from_state(broken), InvalidValueError);
    EXPECT_EQ(reopened.config, restored);
    EXPECT_EQ(reopened.x_variable_combo->currentText(), "La");
    EXPECT_FALSE(reopened.auto_y_check->isChecked());
    EXPECT_EQ(reopened.view->rendered_generic_xy()->spec.y_axis.maximum, 12.0);
}

// Total iron is offered beside the other computed variables as soon as a sample holds
// any iron value, is plotted by the total-iron rule, and stays chosen across a save.
TEST_F(GenericXYPageTest, TotalIronIsOfferedPlottedByItsRuleAndKeptInTheSavedState)
{
    // The fixture's own samples hold no iron value, so the variable is absent at first.
    EXPECT_FALSE(items(page.y_variable_combo).contains("FeO(t)"));

    // Na2O and K2O are added so that total alkalis is offered as well, which the check on the
    // order of the list needs.
    auto iron_sample = [](const QString& id, double sio2, std::vector<std::pair<QString, double>> iron) {
        Sample s;
        s.sample_id = id;
        s.name = id;
        s.chemistry.insert_or_assign("SiO2", sio2);
        s.chemistry.insert_or_assign("MgO", 5.0);
        s.chemistry.insert_or_assign("Na2O", 3.0);
        s.chemistry.insert_or_assign("K2O", 1.0);
        for (const auto& [key, value] : iron) s.chemistry.insert_or_assign(key, value);
        return make_sample(std::move(s));
    };
    // FeOT given; else 0.8998 x Fe2O3T; else FeO + 0.8998 x Fe2O3; a lone part counts.
    const std::vector<std::pair<QString, double>> expected{
        {"stated", 10.0}, {"ferric_total", 0.8998 * 11.0}, {"parts", 6.0 + 0.8998 * 3.0}, {"ferric_only", 0.8998 * 4.0}};
    // The first sample carries parts as well as a total: 10 must win over 3 + 0.8998 x 4 = 6.5992.
    // The others come to 9.8978, 8.6994 and 3.5992.
    page.set_samples({iron_sample("stated", 50.0, {{"FeO", 3.0}, {"Fe2O3", 4.0}, {"FeOT", 10.0}}),
                      iron_sample("ferric_total", 52.0, {{"Fe2O3T", 11.0}}),
                      iron_sample("parts", 54.0, {{"FeO", 6.0}, {"Fe2O3", 3.0}}),
                      iron_sample("ferric_only", 56.0, {{"Fe2O3", 4.0}})});
    const QStringList listed = items(page.y_variable_combo);
    ASSERT_TRUE(listed.contains("FeO(t)"));
    EXPECT_EQ(listed.count("FeO(t)"), 1);
    // Among the computed variables, after the stored columns and total alkalis.
    EXPECT_EQ(listed.indexOf("FeO(t)"), listed.indexOf("Na2O + K2O") + 1);
    EXPECT_GT(listed.indexOf("Na2O + K2O"), listed.indexOf("SiO2"));

    page.x_variable_combo->setCurrentIndex(page.x_variable_combo->findText("SiO2"));
    page.y_variable_combo->setCurrentIndex(page.y_variable_combo->findText("FeO(t)"));
    EXPECT_EQ(page.config.y_variable, "FeO(t)");
    EXPECT_EQ(record()->spec.y_axis.label, "FeO(t)");
    // Points are matched by sample id, not by order. The index in the expected list also gives
    // SiO2, so parts at index 2 sits at 54. Counting the points keeps a picture with missing
    // samples from passing, and a failed ASSERT leaves just this lambda.
    auto check_points = [&](const RenderedGenericXYDiagram& drawn, const char* when) {
        int seen = 0;
        for (const RenderPoint& point : drawn.points) {
            if (point.kind != "sample") continue;
            const auto it = std::find_if(expected.begin(), expected.end(),
                                         [&](const auto& e) { return e.first == point.sample_id; });
            ASSERT_NE(it, expected.end()) << when << ": " << point.sample_id.toStdString();
            const double sio2 = 50.0 + 2.0 * double(it - expected.begin());
            const Point at = data_to_scene_xy(Point{sio2, it->second}, drawn.spec, drawn.plot_area);
            EXPECT_NEAR(point.position.x, at.x, 1e-6) << when << ": " << point.sample_id.toStdString();
            EXPECT_NEAR(point.position.y, at.y, 1e-6) << when << ": " << point.sample_id.toStdString();
            ++seen;
        }
        EXPECT_EQ(seen, 4) << when;
    };
    check_points(*record(), "chosen");

    const Record state = diagram_state(QStringLiteral("Generic XY"), *page.diagram,
                                       {.entries = {{GENERIC_XY_STYLE_KEY, AnyStyle::of(page.style)},
                                                    {GENERIC_XY_CONFIG_KEY, AnyStyle::of(page.config)}}});
    GenericXYDiagramWidget reopened;
    reopened.view->error_reporter = [](const QString&) {};
    reopened.set_samples(page._samples);
    reopened.restore_from_state(state);
    EXPECT_EQ(reopened.config.y_variable, "FeO(t)");
    EXPECT_EQ(reopened.y_variable_combo->currentText(), "FeO(t)");
    EXPECT_EQ(items(reopened.y_variable_combo).count("FeO(t)"), 1);
    check_points(*reopened.view->rendered_generic_xy(), "reopened");
}

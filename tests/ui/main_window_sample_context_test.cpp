// The main window's active sample context: a click or rubber band on a page selects
// samples, the active page shows the halo, another page takes the selection when it is
// shown, and a hidden change redraws a stale page once.

#include "main_window_test_support.h"

#include "app/sample_table_state.h"
#include "app/sample_table_view.h"
#include "core/legend_config.h"
#include "core/project.h"
#include "projects/project_file.h"
#include "ui/kit/color_combo.h"
#include "ui/table/geochem_table.h"
#include "ui/panels/groups_legend.h"
#include "ui/kit/kit_dialogs.h"
#include "core/sample_filters.h"
#include "core/views.h"
#include "ui/pages/afm_graphics_view.h"
#include "ui/panels/grouped_diagram_tabs.h"
#include "ui/views/resizable_diagram_view.h"
#include "ui/dialogs/sample_search_dialog.h"
#include "ui/pages/tas_graphics_view.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace varonite;

namespace {

// The value of Qt::ShiftModifier as an int, the form in which the view's rubber band signal
// carries the keyboard modifiers.
constexpr int SHIFT = 0x02000000;

// The name is the id in capitals, "a" giving "A", so a test can tell names from ids and can
// classify by name with one category per sample. Only silica varies; the two alkalis are the same
// for every sample made here.
SamplePtr sample(const QString& id, double sio2)
{
    Sample made{.name = id.toUpper(), .sample_id = id, .dataset_id = "ds"};
    made.chemistry.insert_or_assign("SiO2", sio2);
    made.chemistry.insert_or_assign("Na2O", 3.0);
    made.chemistry.insert_or_assign("K2O", 1.0);
    return std::make_shared<Sample>(std::move(made));
}

}  // namespace

TEST(MainWindowSampleContext, PageGesturesSelectAndEveryPageShowsTheHalo)
{
    testing_support::MainWindowFixture fixture;
    auto window = fixture.make();
    // The datasets go straight into the project, which does not by itself redraw the pages. The
    // refresh on the next statement carries the samples to them.
    window->current_project().add_datasets(
        {make_dataset(Dataset{.name = "ds", .id = "ds", .samples = {sample("a", 50), sample("b", 55), sample("c", 60)}})});
    window->refresh_tas_samples();
    auto* afm = qobject_cast<AfmDiagramWidget*>(window->afm_page());
    ASSERT_NE(afm, nullptr);
    // The TAS page must be the active tab at this point, because the first gesture comes from its
    // view and its halo is checked without a tab switch.
    ASSERT_EQ(window->diagram_tab_widget()->currentWidget(), window->tas_page());

    // The view's signal is emitted by hand instead of sending mouse events, so this covers what
    // the window does with a click and not how the view finds the sample under the pointer.
    Q_EMIT window->tas_page()->view->sample_clicked("a", false);
    EXPECT_EQ(window->selected_samples(), (QSet<QString>{"a"}));
    EXPECT_EQ(window->tas_page()->view->selected_sample_ids, (QSet<QString>{"a"}));
    // The style target moves with the selection: it is SAMPLE_SELECTION while samples are selected
    // and returns to NONE when the selection is emptied at the end.
    EXPECT_EQ(window->active_style_target, ActiveStyleTarget::SAMPLE_SELECTION);

    // The other page takes the selection when it is shown.
    window->diagram_tab_widget()->setCurrentWidget(afm);
    EXPECT_EQ(afm->view->selected_sample_ids, (QSet<QString>{"a"}));

    // With Shift the band adds to what is selected: {a} and {b} give {a, b}. "ghost" is no sample
    // of the project and must be dropped, or the selection would hold an id that no page can draw.
    Q_EMIT afm->view->rubber_band_selected({"b", "ghost"}, SHIFT);
    EXPECT_EQ(window->selected_samples(), (QSet<QString>{"a", "b"}));
    EXPECT_EQ(afm->view->selected_sample_ids, (QSet<QString>{"a", "b"}));

    Q_EMIT afm->view->empty_left_clicked();
    EXPECT_TRUE(window->selected_samples().isEmpty());
    EXPECT_TRUE(afm->view->selected_sample_ids.isEmpty());
    EXPECT_EQ(window->active_style_target, ActiveStyleTarget::NONE);
}

TEST(MainWindowSampleContext, HiddenChangeRedrawsTheActivePageAndAStalePageWhenShown)
{
    testing_support::MainWindowFixture fixture;
    auto window = fixture.make();
    window->current_project().add_datasets(
        {make_dataset(Dataset{.name = "ds", .id = "ds", .samples = {sample("a", 50), sample("b", 55), sample("c", 60)}})});
    window->refresh_tas_samples();
    auto* afm = qobject_cast<AfmDiagramWidget*>(window->afm_page());
    ASSERT_NE(afm, nullptr);
    // The refresh also fills pages that are not shown. This has to hold first, since the count of
    // 3 after the hiding could otherwise not be read as an old drawing.
    ASSERT_EQ(afm->view->samples.size(), 3u);

    // Takes the route of a hide made in the table: the ids and true for hidden. The project's set
    // changes and the active page is redrawn at once, 3 samples becoming 2, while the AFM page
    // waits until it is shown.
    window->_table_hidden_samples_changed({"b"}, true);
    EXPECT_EQ(window->current_project().hidden_sample_ids, (QSet<QString>{"b"}));
    EXPECT_EQ(window->tas_page()->view->samples.size(), 2u);
    EXPECT_EQ(afm->view->samples.size(), 3u);  // stale until shown
    // The two labels count opposite things: this one the hidden samples, 1, and the filter summary
    // the samples that are left, 3 - 1 = 2.
    EXPECT_EQ(window->hidden_samples_count_label->text(), QStringLiteral("Ocultas: 1"));
    EXPECT_TRUE(window->clear_hidden_samples_button->isEnabled());
    EXPECT_EQ(window->sample_filter_summary_label->text(), QStringLiteral("Sin filtro (2 muestras)"));

    window->diagram_tab_widget()->setCurrentWidget(afm);
    EXPECT_EQ(afm->view->samples.size(), 2u);

    // The AFM page is now the active one, so it regains its third sample directly, without another
    // tab switch.
    window->clear_hidden_samples();
    EXPECT_TRUE(window->current_project().hidden_sample_ids.isEmpty());
    EXPECT_EQ(afm->view->samples.size(), 3u);
    EXPECT_EQ(window->hidden_samples_count_label->text(), QStringLiteral("Ocultas: 0"));
    EXPECT_FALSE(window->clear_hidden_samples_button->isEnabled());
}

TEST(MainWindowSampleContext, LeftPressOnTheTabAreaClearsARightPressDoesNot)
{
    testing_support::MainWindowFixture fixture;
    auto window = fixture.make();
    window->current_project().add_datasets({make_dataset(Dataset{.name = "ds", .id = "ds", .samples = {sample("a", 50)}})});
    window->refresh_tas_samples();
    Q_EMIT window->tas_page()->view->sample_clicked("a", false);
    ASSERT_EQ(window->selected_samples(), (QSet<QString>{"a"}));

    // The right press comes first because it must leave the selection alone. After the left press
    // there would be nothing selected, and a right press could no longer show a difference.
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(window->diagram_tab_widget(), &right);
    EXPECT_EQ(window->selected_samples(), (QSet<QString>{"a"}));

    QMouseEvent left(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    // The left press empties the window's selection, the page's halo and the style target
    // together. All three are checked, since a page could otherwise go on showing a halo for
    // samples no longer selected.
    QCoreApplication::sendEvent(window->diagram_tab_widget(), &left);
    EXPECT_TRUE(window->selected_samples().isEmpty());
    EXPECT_TRUE(window->tas_page()->view->selected_sample_ids.isEmpty());
    EXPECT_EQ(window->active_style_target, ActiveStyleTarget::NONE);
}

TEST(MainWindowSampleContext, GlobalFilterComboFiltersEveryPageAndCountsWhatItKeeps)
{
    testing_support::MainWindowFixture fixture;
    auto window = fixture.make();
    // Two samples low in silica and one at 70. The check further down asks only that the basalt
    // preset drops at least one of them, not which or how many.
    window->current_project().add_datasets({make_dataset(
        Dataset{.name = "ds", .id = "ds", .samples = {sample("a", 48), sample("b", 49), sample("c", 70)}})});
    window->refresh_tas_samples();
    // A refresh alone already counts the samples it added.
    EXPECT_EQ(window->sample_filter_summary_label->text(), QStringLiteral("Sin filtro (3 muestras)"));
    window->_sync_sample_filter_panel_to_active_diagram();
    QComboBox* combo = window->global_sample_filter_combo;
    // A lower bound, so presets can be added without touching this test. The first entry is fixed,
    // though: index 0 has to be the one for no filter.
    ASSERT_GE(combo->count(), 8);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("Sin filtro"));
    EXPECT_EQ(combo->currentIndex(), 0);

    // The preset is found by the id stored as item data, not by its row or its translated text. If
    // it were missing, findData would give -1 and the next check would fail.
    combo->setCurrentIndex(combo->findData(BUILTIN_TAS_BASALT));
    EXPECT_EQ(window->current_project().active_sample_filter_preset_id, BUILTIN_TAS_BASALT);
    EXPECT_TRUE(window->has_unsaved_changes());
    EXPECT_LT(window->tas_page()->view->samples.size(), 3u);
    // The combo must still show the chosen preset after the window's own handler has run, even if
    // that handler fills the combo again.
    EXPECT_EQ(combo->currentData().toString(), BUILTIN_TAS_BASALT);
    EXPECT_NE(window->sample_filter_summary_label->text(), QStringLiteral("Sin filtro (3 muestras)"));

    combo->setCurrentIndex(0);
    // Choosing no filter clears the optional id rather than storing an empty one, so has_value()
    // is the way to ask whether a filter is active.
    EXPECT_FALSE(window->current_project().active_sample_filter_preset_id.has_value());
    EXPECT_EQ(window->tas_page()->view->samples.size(), 3u);
    EXPECT_EQ(window->sample_filter_summary_label->text(), QStringLiteral("Sin filtro (3 muestras)"));
}

TEST(MainWindowSampleContext, ATabChangeClosesTheSearchDialog)
{
    testing_support::MainWindowFixture fixture;
    auto window = fixture.make();
    // The window is the dialog's Qt parent and deletes it, so the test must not. The pointer on
    // the window is set by hand, and that is how the tab change finds the dialog to close.
    auto* search = new SampleSearchDialog(window.get());
    window->sample_search_dialog = search;
    search->show();
    ASSERT_TRUE(search->isVisible());
    window->diagram_tab_widget()->setCurrentWidget(window->afm_page());
    EXPECT_FALSE(search->isVisible());
}

TEST(MainWindowSampleContext, ClearingTheLegendSelectionDropsOnlyAGroupTarget)
{
    testing_support::MainWindowFixture fixture;
    auto window = fixture.make();
    // Name and target are set directly, without a row selected in the legend, so the test sees
    // only what the clearing itself does to them.
    window->selected_group_name = QStringLiteral("Basalts");
    window->active_style_target = ActiveStyleTarget::GROUP_STYLE;
    window->clear_group_legend_selection();
    EXPECT_FALSE(window->selected_group_name.has_value());
    EXPECT_EQ(window->active_style_target, ActiveStyleTarget::NONE);
    // The synchronising flag must be down again when the call returns.
    EXPECT_FALSE(window->syncing_style_target());

    // A sample selection does not belong to the legend. Clearing the legend's row may end a group
    // target, but has to leave this one as it is, or the style bar would lose the samples the user
    // selected.
    window->active_style_target = ActiveStyleTarget::SAMPLE_SELECTION;
    window->clear_group_legend_selection();
    EXPECT_EQ(window->active_style_target, ActiveStyleTarget::SAMPLE_SELECTION);

    // The legend's own handler: an emptied legend ends a group target only.
    window->selected_group_name = QStringLiteral("Basalts");
    // The name is dropped whatever the target is, while the target itself falls to NONE only when
    // it was GROUP_STYLE. The two calls below run through both cases with no row selected in the
    // legend.
    window->sync_selection_from_groups();
    EXPECT_FALSE(window->selected_group_name.has_value());
    EXPECT_EQ(window->active_style_target, ActiveStyleTarget::SAMPLE_SELECTION);
    window->active_style_target = ActiveStyleTarget::GROUP_STYLE;
    window->sync_selection_from_groups();
    EXPECT_EQ(window->active_style_target, ActiveStyleTarget::NONE);
}

TEST(MainWindowSampleContext, ATabSwitchHandsTheTableTheViewsOwnContextAndBack)
{
    testing_support::MainWindowFixture fixture;
    auto window = fixture.make();
    // Three samples in one dataset and one in the other, so the number of rows tells which context
    // the table has: 4 for the project, 3 for a View that covers only "ds".
    window->current_project().add_datasets(
        {make_dataset(Dataset{.name = "ds", .id = "ds", .samples = {sample("a", 50), sample("b", 55), sample("c", 60)}}),
         make_dataset(Dataset{.name = "other", .id = "other", .samples = {sample("d", 52)}})});
    window->refresh_tas_samples();
    window->_rebuild_sample_table_tabs();
    auto* afm = qobject_cast<AfmDiagramWidget*>(window->afm_page());
    ASSERT_NE(afm, nullptr);
    // The instance is shared with the window, so the settings written below are the ones it reads
    // at the next tab switch. The TAS page is still active here, so the table keeps the project's
    // context until then.
    const DiagramInstancePtr view = window->_diagram_instance_for_widget(afm);
    ASSERT_NE(view, nullptr);
    // The flag turns the ordinary AFM page into a View. The explicit scope limits it to the
    // datasets listed, so "d" stays out, and from then on the View has hidden ids of its own.
    view->config["isViewDiagram"] = true;
    view->dataset_ids = {"ds"};
    view->dataset_scope_mode = "explicit";
    view->hidden_sample_ids = {"c"};
    GeochemTableModel* table = window->unified_table_model;
    ASSERT_EQ(table->rowCount(), 4);

    window->diagram_tab_widget()->setCurrentWidget(afm);
    // Filtered copies of the View's dataset: its samples only, the same objects.
    const std::vector<DatasetPtr> datasets = window->_current_sample_context_datasets();
    ASSERT_EQ(datasets.size(), 1u);
    EXPECT_NE(datasets.front(), window->current_project().datasets.front());
    // Comparing vectors of shared pointers compares addresses, so this means the very same samples
    // and not equal copies. An edit made to a sample through the View therefore reaches the
    // project too.
    EXPECT_EQ(datasets.front()->samples, window->current_project().datasets.front()->samples);
    EXPECT_EQ(window->sample_context_instance_id(), view->id);
    // "c" is hidden in the View but still has its row: hiding takes a sample off the drawing, not
    // out of the table, where it can be shown again.
    EXPECT_EQ(table->rowCount(), 3);
    EXPECT_EQ(table->hidden_sample_ids_context(), std::optional<QSet<QString>>(QSet<QString>{"c"}));
    EXPECT_NE(table->legend_scheme_context(), nullptr);
    EXPECT_TRUE(table->uses_local_sample_style_overrides());
    // Hiding in the View reaches its table, not the project.
    window->_table_hidden_samples_changed({"a"}, true);
    // "a" joins the "c" that was already hidden, so a hide in the table adds to the View's set
    // instead of replacing it.
    EXPECT_EQ(table->hidden_sample_ids_context(), std::optional<QSet<QString>>(QSet<QString>{"a", "c"}));
    EXPECT_TRUE(window->current_project().hidden_sample_ids.isEmpty());

    // Back on an ordinary page: the project's datasets, hidden ids and styles.
    window->diagram_tab_widget()->setCurrentWidget(window->tas_page());
    EXPECT_FALSE(window->sample_context_instance_id());
    EXPECT_EQ(table->rowCount(), 4);
    // An empty optional is not the same as an empty set: it says that the table has no context of
    // its own and goes by the project's hidden ids. A View with nothing hidden would give an empty
    // set.
    EXPECT_FALSE(table->hidden_sample_ids_context());
    EXPECT_EQ(table->legend_scheme_context(), nullptr);
    EXPECT_FALSE(table->uses_local_sample_style_overrides());
}

TEST(MainWindowSampleContext, ALegendCategorySelectsTheSamplesTheTableLists)
{
    testing_support::MainWindowFixture fixture;
    auto window = fixture.make();
    window->current_project().add_datasets(
        {make_dataset(Dataset{.name = "ds", .id = "ds", .samples = {sample("a", 50), sample("b", 55), sample("c", 60)}})});
    window->refresh_tas_samples();
    window->_rebuild_sample_table_tabs();
    window->_table_hidden_samples_changed({"c"}, true);
    QStringList informations;
    // Collects the messages instead of opening a box that would wait for a user. An empty list
    // after the first call shows that a category with samples is selected without a message.
    kit_dialogs().information = [&informations](QWidget*, const QString& text) { informations << text; };
    ASSERT_GT(window->legend_table_model()->rowCount(), 0);
    // The name is read from the first row instead of being written here. The samples were made
    // without a group and share one category, so that row has to select all three, the hidden "c"
    // included.
    const QString category = window->legend_table_model()->style_at_row(0)->group_name;

    // Hidden samples count: the table still lists them.
    EXPECT_TRUE(window->select_visible_samples_from_legend_category(category));
    EXPECT_EQ(window->selected_samples(), (QSet<QString>{"a", "b", "c"}));
    EXPECT_EQ(window->active_style_target, ActiveStyleTarget::SAMPLE_SELECTION);
    EXPECT_EQ(window->sample_table()->selectionModel()->selectedRows().size(), 3);
    EXPECT_TRUE(informations.isEmpty());

    // An unknown category returns false, gives exactly one message and leaves the earlier
    // selection as it was, so a miss costs the user nothing.
    EXPECT_FALSE(window->select_visible_samples_from_legend_category(QStringLiteral("No such entry")));
    EXPECT_EQ(informations,
              (QStringList{QStringLiteral("Esta entrada no contiene muestras visibles en la tabla Samples.")}));
    EXPECT_EQ(window->selected_samples(), (QSet<QString>{"a", "b", "c"}));
    reset_kit_dialogs();
}

TEST(MainWindowSampleContext, AViewsTableAndItsStoredOverridesStayInStep)
{
    testing_support::MainWindowFixture fixture;
    auto window = fixture.make();
    window->current_project().add_datasets(
        {make_dataset(Dataset{.name = "ds", .id = "ds", .samples = {sample("a", 50), sample("b", 55), sample("c", 60)}})});
    window->refresh_tas_samples();
    window->_rebuild_sample_table_tabs();
    auto* afm = qobject_cast<AfmDiagramWidget*>(window->afm_page());
    ASSERT_NE(afm, nullptr);
    const DiagramInstancePtr view = window->_diagram_instance_for_widget(afm);
    ASSERT_NE(view, nullptr);
    view->config["isViewDiagram"] = true;
    view->dataset_ids = {"ds"};
    view->dataset_scope_mode = "explicit";
    Record overrides = Record::object();
    for (const char* id : {"a", "b"})
        overrides[id] = sample_style_override_to_config(SampleStyleOverride{.marker_color = "#112233"});
    // The overrides are stored before the page is shown, because the switch is what hands them to
    // the table. Both samples get the same colour; only whether an entry exists matters below.
    view->config["localSampleStyleOverrides"] = overrides;
    window->diagram_tab_widget()->setCurrentWidget(afm);
    GeochemTableModel* table = window->unified_table_model;
    ASSERT_TRUE(table->uses_local_sample_style_overrides());
    ASSERT_EQ(table->sample_style_overrides_context()->size(), 2u);

    // Restoring from the legend reaches the table's map.
    window->_restore_sample_styles_for_ids({"b"});
    EXPECT_FALSE(table->sample_style_overrides_context()->contains("b"));

    // A category typed into the table drops the override from what the View stores.
    const int group_column = static_cast<int>(table->columns().indexOf(QStringLiteral("Group")));
    // The column is looked up by its heading, so the test does not depend on column order. indexOf
    // gives -1 for a missing heading, which must not reach index().
    ASSERT_GE(group_column, 0);
    const QList<int> rows = table->rows_for_sample_ids({"a"});
    ASSERT_EQ(rows.size(), 1);
    // setData with EditRole is the route an edit typed into a cell takes in Qt, so the window's
    // reactions to the model run as they would for a user.
    ASSERT_TRUE(table->setData(table->index(rows.front(), group_column), QStringLiteral("Basalt"), Qt::EditRole));
    // Read from the View's configuration, not from the table. "b" must be gone from it through the
    // restore and "a" through the new category, although only the table's map was checked after
    // the restore.
    const Record& stored = view->config.at("localSampleStyleOverrides");
    EXPECT_FALSE(stored.contains("a"));
    EXPECT_FALSE(stored.contains("b"));
}

TEST(MainWindowSampleContext, ACustomTemplateViewFindsItsOwnPanelRecord)
{
    testing_support::MainWindowFixture fixture;
    auto window = fixture.make();
    QWidget page;
    auto instance = make_diagram_instance(DiagramInstance{.id = "custom-view", .name = "custom", .diagram_type = "TAS"});
    instance->config["sourceViewId"] = "v1";
    // The instance is registered under the address of a plain widget and is on no tab, so it can
    // be found only through this map and not through the active page.
    window->custom_template_instances.insert(&page, instance);
    // The table state may not exist yet in a window whose table was never built, so it is made
    // here before a field of it is written.
    if (!window->_sample_table_state) window->_sample_table_state = std::make_shared<SampleTableState>();
    // This id decides where the panel's record lives. It matches the instance above, so the write
    // below lands in that instance's configuration under "sampleTableUiState".
    window->_sample_table_state->applied_context_id = "custom-view";
    window->_sample_context_state_target()["samples_panel_visible"] = false;
    EXPECT_EQ(instance->config.at("sampleTableUiState").at("samples_panel_visible"), false);
    // The project may well hold this key with another value. Only false would show that the write
    // went to the project instead of the View, so the presence of the key alone is not an error.
    EXPECT_FALSE(window->current_project().ui_state.contains("samples_panel_visible") &&
                 window->current_project().ui_state.at("samples_panel_visible") == false);
}

namespace {

// The category that the legend stored in a View instance gives a sample; empty when
// the instance stores no legend or no assignment for it.
QString stored_local_category(const DiagramInstance& instance, const QString& sample_id)
{
    if (!instance.config.is_object() || !instance.config.contains("localLegendScheme")) return {};
    // Decoded anew on every call, so the answer is what the instance has stored at that moment and
    // not what the live legend in the table says. The tests depend on the two being able to
    // differ.
    const LegendScheme stored = legend_scheme_from_config(instance.config.at("localLegendScheme"), "stored");
    const auto found = stored.sample_group_assignments.find(sample_id);
    return found == stored.sample_group_assignments.end() ? QString() : found->second;
}

}  // namespace

TEST(MainWindowSampleContext, LegendEditsOfAViewsTableReachItsInstanceBeforeRefreshSwitchAndSave)
{
    testing_support::MainWindowFixture fixture;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto window = fixture.make();
    window->current_project().add_datasets(
        {make_dataset(Dataset{.name = "ds", .id = "ds", .samples = {sample("a", 50), sample("b", 55), sample("c", 60)}})});
    window->refresh_tas_samples();
    window->_rebuild_sample_table_tabs();
    auto* afm = qobject_cast<AfmDiagramWidget*>(window->afm_page());
    ASSERT_NE(afm, nullptr);
    const DiagramInstancePtr view_a = window->_diagram_instance_for_widget(afm);
    // Two Views over the same dataset, so a legend stored in the wrong one can be noticed: both
    // know the samples "a", "b" and "c".
    const DiagramInstancePtr view_b = window->_diagram_instance_for_widget(window->pearce_page());
    ASSERT_TRUE(view_a && view_b);
    for (const DiagramInstancePtr& view : {view_a, view_b}) {
        view->config["isViewDiagram"] = true;
        view->dataset_ids = {"ds"};
        view->dataset_scope_mode = "explicit";
    }
    window->diagram_tab_widget()->setCurrentWidget(afm);
    GeochemTableModel* table = window->unified_table_model;
    // Kept for the whole test. Changing it works like an edit in the legend panel, and comparing
    // the pointer later shows whether the table still uses the same legend.
    const LegendSchemePtr live = table->legend_scheme_context();
    ASSERT_NE(live, nullptr);

    // An edit of the live legend the table shows is in the instance after a refresh.
    live->sample_group_assignments.insert_or_assign("a", "Basalt");
    // The edit must not be stored yet. Otherwise the check after the refresh would pass even if
    // the refresh wrote nothing.
    ASSERT_NE(stored_local_category(*view_a, "a"), QStringLiteral("Basalt"));
    window->refresh_tas_samples();
    EXPECT_EQ(stored_local_category(*view_a, "a"), QStringLiteral("Basalt"));

    // Leaving for another View stores the outgoing legend there, not in the new one.
    live->sample_group_assignments.insert_or_assign("b", "Andesite");
    // This switch goes from View to View, with no ordinary page between. The legend of the
    // outgoing View has to be stored before the table takes the next one, or "Andesite" would be
    // lost or end up in the wrong instance.
    window->diagram_tab_widget()->setCurrentWidget(window->pearce_page());
    EXPECT_EQ(stored_local_category(*view_a, "b"), QStringLiteral("Andesite"));
    EXPECT_NE(table->legend_scheme_context(), live);
    EXPECT_NE(stored_local_category(*view_b, "a"), QStringLiteral("Basalt"));
    EXPECT_NE(stored_local_category(*view_b, "b"), QStringLiteral("Andesite"));
    // An ordinary page's instance never takes a local legend.
    window->diagram_tab_widget()->setCurrentWidget(window->tas_page());
    EXPECT_FALSE(window->_diagram_instance_for_widget(window->tas_page())->config.contains("localLegendScheme"));

    // Back on the View, an edit not yet refreshed is in the saved file.
    window->diagram_tab_widget()->setCurrentWidget(afm);
    // The same legend object must be back in the table. If the View had been given a new one, the
    // next edit would go to a legend that nobody saves.
    ASSERT_EQ(table->legend_scheme_context(), live);
    live->sample_group_assignments.insert_or_assign("c", "Dacite");
    QStringList errors;
    kit_dialogs().information = [](QWidget*, const QString&) {};
    // Errors are collected so that the assertion below can print them. The information hook does
    // nothing, which keeps a message about a successful save from stopping the test.
    kit_dialogs().critical = [&errors](QWidget*, const QString& text) { errors << text; };
    const QString path = dir.filePath(QStringLiteral("views.varonite"));
    // No refresh and no tab switch lies between the last edit and this call, so saving has to
    // store the live legend by itself.
    const bool saved = window->_save_project_to_path(path);
    // Restored before the assertion, because a failed ASSERT leaves the test at once and the hooks
    // would stay replaced for later tests.
    reset_kit_dialogs();
    ASSERT_TRUE(saved) << errors.join('\n').toStdString();
    // Read back from the file, so the checks cover what was written and not what is in memory.
    // "Basalt" was stored by the earlier refresh, "Dacite" by the save alone.
    const Project reopened = load_project(path);
    const auto stored = reopened.diagram_instances.find(view_a->id);
    ASSERT_NE(stored, reopened.diagram_instances.end());
    EXPECT_EQ(stored_local_category(*stored->second, "a"), QStringLiteral("Basalt"));
    EXPECT_EQ(stored_local_category(*stored->second, "c"), QStringLiteral("Dacite"));
}

TEST(MainWindowSampleContext, TheStyleBarShowsWhatTheSelectionSharesAndMixedForTheRest)
{
    testing_support::MainWindowFixture fixture;
    auto window = fixture.make();
    // "a" and "b" share a group and "c" has another, so one selection can agree on its colour and
    // another cannot.
    SamplePtr a = sample("a", 50), b = sample("b", 51), c = sample("c", 72);
    a->group = b->group = "Basalts";
    c->group = "Rhyolites";
    window->current_project().add_datasets({make_dataset(Dataset{.name = "ds", .id = "ds", .samples = {a, b, c}})});
    window->refresh_tas_samples();
    window->_rebuild_sample_table_tabs();
    QComboBox* color = window->marker_color_combo;
    QComboBox* shape = window->marker_shape_combo;
    ASSERT_TRUE(color && shape);

    // Without a modifier the band replaces the selection, so the three calls give {a, b}, then
    // {c}, then {a, c}. An index of 0 or more means that the bar shows a value the selected
    // samples share.
    Q_EMIT window->tas_page()->view->rubber_band_selected({"a", "b"}, 0);
    ASSERT_GE(color->currentIndex(), 0);
    ASSERT_GE(shape->currentIndex(), 0);
    const QString basalt_color = color->currentText();
    Q_EMIT window->tas_page()->view->rubber_band_selected({"c"}, 0);
    // The two groups must differ in colour. If they did not, "a" and "c" would share one and the
    // last check could not hold.
    ASSERT_NE(color->currentText(), basalt_color);

    // Two groups selected: the colour they do not share shows as mixed, not the colour
    // the previous selection left in the bar.
    Q_EMIT window->tas_page()->view->rubber_band_selected({"a", "c"}, 0);
    // A combo box with index -1 has no current item, which is how the bar shows a mixed value. If
    // "Rhyolites" kept its colour here, the bar would be showing the leftover of the previous
    // selection.
    EXPECT_EQ(color->currentIndex(), -1);
}

// A page pushed outside a full refresh (a View's Excel import, a legend copy, a page
// attached to the window) shows its View's own context at once: local datasets, its
// hidden samples and its own selection, not the project's datasets and selection.
TEST(MainWindowSampleContext, APushedViewPageShowsItsOwnContextBeforeAnyRefresh)
{
    testing_support::MainWindowFixture fixture;
    auto window = fixture.make();
    window->current_project().add_datasets(
        {make_dataset(Dataset{.name = "ds", .id = "ds", .samples = {sample("a", 50), sample("b", 55), sample("c", 60)}}),
         make_dataset(Dataset{.name = "other", .id = "other", .samples = {sample("d", 52)}})});
    window->refresh_tas_samples();
    auto* afm = qobject_cast<AfmDiagramWidget*>(window->afm_page());
    ASSERT_NE(afm, nullptr);
    const DiagramInstancePtr view = window->_diagram_instance_for_widget(afm);
    ASSERT_NE(view, nullptr);
    view->config["isViewDiagram"] = true;
    view->dataset_ids = {"ds"};
    view->dataset_scope_mode = "explicit";
    view->hidden_sample_ids = {"c"};
    // The View selects "b" and the window {a, d}. The sets have nothing in common, so the halo on
    // the page tells which of them was used.
    view->selected_sample_ids = {"b"};
    window->set_selected_samples({"a", "d"});
    Dataset local{.name = "local", .id = "local", .samples = {sample("loc", 58)}};
    append_local_datasets_to_diagram_instance(*view, {make_dataset(std::move(local))});

    // Called directly while the TAS page is still the active tab, so neither a tab switch nor a
    // refresh can have prepared the AFM page for its View.
    window->_push_samples_to_diagram_page(afm, view);

    // Local copies get ids of their own; their names stay.
    QSet<QString> shown;
    for (const SamplePtr& s : afm->view->samples) shown.insert(s->name);
    // From "ds" come a, b and c, less the hidden "c"; the local dataset adds "loc". "D" is missing
    // because the dataset "other" is not in the View's scope.
    EXPECT_EQ(shown, (QSet<QString>{"A", "B", "LOC"}));
    EXPECT_EQ(afm->view->selected_sample_ids, (QSet<QString>{"b"}));
    // The shared context keeps its own selection.
    EXPECT_EQ(window->selected_samples(), (QSet<QString>{"a", "d"}));
}

namespace {

// The categories the legend panel's legend finds in its samples now (entries no longer
// seen keep their rows), each with a row.
QStringList legend_panel_categories(const VaroniteMainWindow& window)
{
    const LegendSchemePtr scheme = window.legend_table_model()->context_scheme;
    // A legend panel without a context gives a text that matches no expected list, so the
    // comparison fails with a readable reason instead of a crash.
    if (!scheme) return {QStringLiteral("(no context legend)")};
    // A copy of the legend's order, so sorting it does not rearrange the legend itself. Sorted
    // names let the tests compare which categories exist without depending on their order.
    QStringList names = scheme->category_order;
    names.sort();
    for (const QString& name : names)
        if (window.legend_table_model()->row_of_group(name) < 0) names << QStringLiteral("(no row for ") + name + QLatin1Char(')');
    return names;
}

// A window with one dataset (a, b, c) and the AFM page turned into a View over it.
struct ViewWindow {
    // The fixture is declared before the window because members are built in this order and
    // destroyed in reverse: the window is made from the fixture and must go first.
    testing_support::MainWindowFixture fixture;
    std::unique_ptr<VaroniteMainWindow> window = fixture.make();
    AfmDiagramWidget* afm = nullptr;
    DiagramInstancePtr view;

    ViewWindow()
    {
        // "a" and "b" are in G1 and only "c" is in G2. Moving that one sample to another group
        // therefore makes G2 disappear from the categories found.
        std::vector<SamplePtr> samples{sample("a", 50), sample("b", 55), sample("c", 60)};
        samples[0]->group = "G1";
        samples[1]->group = "G1";
        samples[2]->group = "G2";
        window->current_project().add_datasets({make_dataset(Dataset{.name = "ds", .id = "ds", .samples = samples})});
        window->refresh_tas_samples();
        window->_rebuild_sample_table_tabs();
        afm = qobject_cast<AfmDiagramWidget*>(window->afm_page());
        view = afm ? window->_diagram_instance_for_widget(afm) : nullptr;
        // gtest's ASSERT macros cannot be used in a constructor, so a failed lookup leaves the
        // view null. The tests check w.afm and w.view before anything else for that reason.
        if (!view) return;
        view->config["isViewDiagram"] = true;
        view->dataset_ids = {"ds"};
        view->dataset_scope_mode = "explicit";
    }
    // Switches through the tab widget, so the window's own handling of a tab change runs. That is
    // where it stores the outgoing context and takes the new one.
    void show(QWidget* page) { window->diagram_tab_widget()->setCurrentWidget(page); }
};

}  // namespace

TEST(MainWindowSampleContext, TheLegendPanelsFollowEditsMadeWhileAnotherPageWasShown)
{
    ViewWindow w;
    ASSERT_TRUE(w.afm && w.view);
    w.show(w.afm);
    const LegendSchemePtr local = w.window->sample_table_model()->legend_scheme_context();
    ASSERT_NE(local, nullptr);
    // The table and the legend panel must hold the same legend object, or an edit in one would not
    // be seen in the other.
    ASSERT_EQ(w.window->legend_table_model()->context_scheme, local);
    EXPECT_EQ(legend_panel_categories(*w.window), (QStringList{"G1", "G2"}));
    // Back and forth with nothing changed: the same categories.
    w.show(w.window->tas_page());
    w.show(w.afm);
    EXPECT_EQ(legend_panel_categories(*w.window), (QStringList{"G1", "G2"}));

    // A group typed into the table of an ordinary page reaches the View's categories.
    w.show(w.window->tas_page());
    GeochemTableModel* table = w.window->sample_table_model();
    const int group_column = static_cast<int>(table->columns().indexOf(QStringLiteral("Group")));
    ASSERT_GE(group_column, 0);
    const QList<int> rows = table->rows_for_sample_ids({"c"});
    ASSERT_EQ(rows.size(), 1);
    // The edit is made on the project's table, but the View uses the same sample objects. "c" was
    // the only sample in G2, so on the way back {G1, G2} has to become {G1, G3}.
    ASSERT_TRUE(table->setData(table->index(rows.front(), group_column), QStringLiteral("G3"), Qt::EditRole));
    w.show(w.afm);
    EXPECT_EQ(legend_panel_categories(*w.window), (QStringList{"G1", "G3"}));

    // An entry deleted from the View's legend while another page is shown comes back
    // when the View's samples still carry it.
    w.show(w.window->tas_page());
    // Style and order are both erased, so nothing of the entry is left in the legend. "c" still
    // carries G3, and the switch back has to find it there and enter it again.
    local->category_styles.erase(QStringLiteral("G3"));
    local->category_order.removeAll(QStringLiteral("G3"));
    w.show(w.afm);
    EXPECT_EQ(legend_panel_categories(*w.window), (QStringList{"G1", "G3"}));

    // The View's legend reclassified by another column while away.
    w.show(w.window->tas_page());
    // Sample names are the ids in capitals and all differ, so classifying by name gives three
    // categories with one sample each.
    local->classification_column = QStringLiteral("name");
    w.show(w.afm);
    EXPECT_EQ(legend_panel_categories(*w.window), (QStringList{"A", "B", "C"}));
}

TEST(MainWindowSampleContext, AViewsLegendEditedAfterAnUnchangedSwitchIsStillStored)
{
    ViewWindow w;
    ASSERT_TRUE(w.afm && w.view);
    w.show(w.afm);
    const LegendSchemePtr live = w.window->sample_table_model()->legend_scheme_context();
    ASSERT_NE(live, nullptr);
    // Unchanged switches first, so the stored and live legends were found equal before.
    for (int round = 0; round < 2; ++round) {
        w.show(w.window->tas_page());
        w.show(w.afm);
    }
    // The rounds must not have replaced the legend, or the edits below would go to an object that
    // the table no longer shows.
    ASSERT_EQ(w.window->sample_table_model()->legend_scheme_context(), live);

    // A changed category of a listed sample.
    live->sample_group_assignments.insert_or_assign("b", "Andesite");
    w.show(w.window->tas_page());
    EXPECT_EQ(stored_local_category(*w.view, "b"), QStringLiteral("Andesite"));

    // Same count, another sample: the entries no longer pair up as before.
    w.show(w.afm);
    ASSERT_EQ(w.window->sample_table_model()->legend_scheme_context(), live);
    // "a" must have an assignment for the next two statements to cancel out in number: one goes,
    // one comes. A comparison of sizes alone would then take the legend for unchanged and not
    // store it.
    ASSERT_TRUE(live->sample_group_assignments.contains("a"));
    live->sample_group_assignments.erase("a");
    live->sample_group_assignments.insert_or_assign("zz", "Dacite");
    w.show(w.window->tas_page());
    EXPECT_EQ(stored_local_category(*w.view, "zz"), QStringLiteral("Dacite"));
    // The category stored in the earlier round must still be there, so storing the second edit may
    // not lose the first.
    EXPECT_EQ(stored_local_category(*w.view, "b"), QStringLiteral("Andesite"));
}

TEST(MainWindowSampleContext, AViewsTableFollowsItsDatasetsChangedWhileAnotherPageWasShown)
{
    ViewWindow w;
    ASSERT_TRUE(w.afm && w.view);
    GeochemTableModel* table = w.window->unified_table_model;
    // The project's own dataset object. Changing it directly tells the window nothing, so the
    // switch back to the View has to find each change by itself.
    const DatasetPtr dataset = w.window->current_project().datasets.front();
    w.show(w.afm);
    ASSERT_EQ(table->rowCount(), 3);
    w.show(w.window->tas_page());
    w.show(w.afm);
    // A switch with nothing changed comes first, so the window has already seen this state once
    // before the dataset is altered behind its back.
    ASSERT_EQ(table->rowCount(), 3);

    // A sample added to the dataset in place.
    w.show(w.window->tas_page());
    dataset->samples.push_back(sample("d", 52));
    w.show(w.afm);
    EXPECT_EQ(table->rowCount(), 4);
    EXPECT_GE(table->row_for_sample_id("d"), 0);

    // The same ids, one of them now another record.
    w.show(w.window->tas_page());
    // The new record has the id "a" again, so neither the ids nor their number change. Only
    // comparing the objects shows that the row still holds the old sample.
    const SamplePtr replacement = sample("a", 49);
    dataset->samples.front() = replacement;
    w.show(w.afm);
    ASSERT_GE(table->row_for_sample_id("a"), 0);
    EXPECT_EQ(table->sample_at_row(table->row_for_sample_id("a")), replacement);

    // The dataset renamed: the View's copy carries the new name.
    w.show(w.window->tas_page());
    dataset->name = QStringLiteral("renamed");
    w.show(w.afm);
    const std::vector<DatasetPtr> listed = w.window->_current_sample_context_datasets();
    ASSERT_EQ(listed.size(), 1u);
    // The View must go on listing a copy limited to its scope and not the project's dataset
    // itself, although the name has to follow the original.
    EXPECT_NE(listed.front(), dataset);
    EXPECT_EQ(listed.front()->name, QStringLiteral("renamed"));
}

// Hidden marks are kept in the project file: hiding or showing a sample is a change the
// title shows and a close asks about.
TEST(MainWindowSampleContext, HidingOrShowingASampleMarksTheProjectChanged)
{
    testing_support::MainWindowFixture fixture;
    auto window = fixture.make();
    window->current_project().add_datasets(
        {make_dataset(Dataset{.name = "ds", .id = "ds", .samples = {sample("a", 50), sample("b", 55)}})});
    window->refresh_tas_samples();
    // Cleared here so that the flag seen after the hide comes from the hide and not from building
    // the project.
    window->set_project_modified(false);

    window->_table_hidden_samples_changed({"b"}, true);
    EXPECT_TRUE(window->has_unsaved_changes());
    EXPECT_TRUE(window->windowTitle().contains(QLatin1Char('*'))) << window->windowTitle().toStdString();

    // Cleared again before the same call is repeated. "b" is already hidden, so the flag has to
    // stay down: it follows a change in the set, not the call.
    window->set_project_modified(false);
    window->_table_hidden_samples_changed({"b"}, true);  // already hidden: nothing changed
    EXPECT_FALSE(window->has_unsaved_changes());

    // Opening a project whose samples are hidden is no change.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hidden.varonite"));
    save_project(path, window->current_project());
    // A second window, so the first one keeps its project with "b" hidden for the last check.
    auto opened = fixture.make();
    kit_dialogs().open_file = [&path](const OpenFileRequest&) { return path; };
    QStringList boxes;
    // The three hooks have the same signature and all write to one list. Exactly one text is
    // expected below, so a warning or an error while opening would be noticed as well.
    for (auto* hook : {&kit_dialogs().information, &kit_dialogs().warning, &kit_dialogs().critical})
        *hook = [&boxes](QWidget*, const QString& text) { boxes << text; };
    opened->open_project();
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Proyecto abierto correctamente.")});
    EXPECT_EQ(opened->current_project().hidden_sample_ids, (QSet<QString>{"b"}));
    EXPECT_FALSE(opened->has_unsaved_changes());
    reset_kit_dialogs();

    // Back in the first window, where "b" is still hidden, so showing it again is a real change
    // and has to set the flag.
    window->clear_hidden_samples();
    EXPECT_TRUE(window->has_unsaved_changes());
    window->set_project_modified(false);
}

// The main window's active sample context: a click or rubber band on a page selects
// samples, the active page shows the halo, another page takes the selection when it is
// shown, and a hidden change redraws a stale page once.

#include "main_window_test_support.h"

#include "app/sample_table_state.h"
#include "app/sample_table_view.h"
#include "core/legend_config.h"
#include "core/project.h"
#include "ui/geochem_table.h"
#include "ui/groups_legend.h"
#include "ui/kit_dialogs.h"
#include "core/sample_filters.h"
#include "ui/afm_graphics_view.h"
#include "ui/grouped_diagram_tabs.h"
#include "ui/resizable_diagram_view.h"
#include "ui/sample_search_dialog.h"
#include "ui/tas_graphics_view.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace varonite;

namespace {

constexpr int SHIFT = 0x02000000;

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
    window->project->add_datasets(
        {make_dataset(Dataset{.name = "ds", .id = "ds", .samples = {sample("a", 50), sample("b", 55), sample("c", 60)}})});
    window->refresh_tas_samples();
    auto* afm = qobject_cast<AfmDiagramWidget*>(window->afm_widget);
    ASSERT_NE(afm, nullptr);
    ASSERT_EQ(window->diagram_tabs->currentWidget(), window->tas_widget);

    Q_EMIT window->tas_widget->view->sample_clicked("a", false);
    EXPECT_EQ(window->selected_sample_ids, (QSet<QString>{"a"}));
    EXPECT_EQ(window->tas_widget->view->selected_sample_ids, (QSet<QString>{"a"}));
    EXPECT_EQ(window->active_style_target, ActiveStyleTarget::SAMPLE_SELECTION);

    // The other page takes the selection when it is shown.
    window->diagram_tabs->setCurrentWidget(afm);
    EXPECT_EQ(afm->view->selected_sample_ids, (QSet<QString>{"a"}));

    Q_EMIT afm->view->rubber_band_selected({"b", "ghost"}, SHIFT);
    EXPECT_EQ(window->selected_sample_ids, (QSet<QString>{"a", "b"}));
    EXPECT_EQ(afm->view->selected_sample_ids, (QSet<QString>{"a", "b"}));

    Q_EMIT afm->view->empty_left_clicked();
    EXPECT_TRUE(window->selected_sample_ids.isEmpty());
    EXPECT_TRUE(afm->view->selected_sample_ids.isEmpty());
    EXPECT_EQ(window->active_style_target, ActiveStyleTarget::NONE);
}

TEST(MainWindowSampleContext, HiddenChangeRedrawsTheActivePageAndAStalePageWhenShown)
{
    testing_support::MainWindowFixture fixture;
    auto window = fixture.make();
    window->project->add_datasets(
        {make_dataset(Dataset{.name = "ds", .id = "ds", .samples = {sample("a", 50), sample("b", 55), sample("c", 60)}})});
    window->refresh_tas_samples();
    auto* afm = qobject_cast<AfmDiagramWidget*>(window->afm_widget);
    ASSERT_NE(afm, nullptr);
    ASSERT_EQ(afm->view->samples.size(), 3u);

    window->_table_hidden_samples_changed({"b"}, true);
    EXPECT_EQ(window->project->hidden_sample_ids, (QSet<QString>{"b"}));
    EXPECT_EQ(window->tas_widget->view->samples.size(), 2u);
    EXPECT_EQ(afm->view->samples.size(), 3u);  // stale until shown
    EXPECT_EQ(window->hidden_samples_count_label->text(), QStringLiteral("Hidden: 1"));
    EXPECT_TRUE(window->clear_hidden_samples_button->isEnabled());
    EXPECT_EQ(window->sample_filter_summary_label->text(), QStringLiteral("Sin filtro (2 muestras)"));

    window->diagram_tabs->setCurrentWidget(afm);
    EXPECT_EQ(afm->view->samples.size(), 2u);

    window->clear_hidden_samples();
    EXPECT_TRUE(window->project->hidden_sample_ids.isEmpty());
    EXPECT_EQ(afm->view->samples.size(), 3u);
    EXPECT_EQ(window->hidden_samples_count_label->text(), QStringLiteral("Hidden: 0"));
    EXPECT_FALSE(window->clear_hidden_samples_button->isEnabled());
}

TEST(MainWindowSampleContext, LeftPressOnTheTabAreaClearsARightPressDoesNot)
{
    testing_support::MainWindowFixture fixture;
    auto window = fixture.make();
    window->project->add_datasets({make_dataset(Dataset{.name = "ds", .id = "ds", .samples = {sample("a", 50)}})});
    window->refresh_tas_samples();
    Q_EMIT window->tas_widget->view->sample_clicked("a", false);
    ASSERT_EQ(window->selected_sample_ids, (QSet<QString>{"a"}));

    QMouseEvent right(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(window->diagram_tabs, &right);
    EXPECT_EQ(window->selected_sample_ids, (QSet<QString>{"a"}));

    QMouseEvent left(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(window->diagram_tabs, &left);
    EXPECT_TRUE(window->selected_sample_ids.isEmpty());
    EXPECT_TRUE(window->tas_widget->view->selected_sample_ids.isEmpty());
    EXPECT_EQ(window->active_style_target, ActiveStyleTarget::NONE);
}

TEST(MainWindowSampleContext, GlobalFilterComboFiltersEveryPageAndCountsWhatItKeeps)
{
    testing_support::MainWindowFixture fixture;
    auto window = fixture.make();
    window->project->add_datasets({make_dataset(
        Dataset{.name = "ds", .id = "ds", .samples = {sample("a", 48), sample("b", 49), sample("c", 70)}})});
    window->refresh_tas_samples();
    // A refresh alone already counts the samples it added.
    EXPECT_EQ(window->sample_filter_summary_label->text(), QStringLiteral("Sin filtro (3 muestras)"));
    window->_sync_sample_filter_panel_to_active_diagram();
    QComboBox* combo = window->global_sample_filter_combo;
    ASSERT_GE(combo->count(), 8);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("Sin filtro"));
    EXPECT_EQ(combo->currentIndex(), 0);

    combo->setCurrentIndex(combo->findData(BUILTIN_TAS_BASALT));
    EXPECT_EQ(window->project->active_sample_filter_preset_id, BUILTIN_TAS_BASALT);
    EXPECT_TRUE(window->project_modified);
    EXPECT_LT(window->tas_widget->view->samples.size(), 3u);
    EXPECT_EQ(combo->currentData().toString(), BUILTIN_TAS_BASALT);
    EXPECT_NE(window->sample_filter_summary_label->text(), QStringLiteral("Sin filtro (3 muestras)"));

    combo->setCurrentIndex(0);
    EXPECT_FALSE(window->project->active_sample_filter_preset_id.has_value());
    EXPECT_EQ(window->tas_widget->view->samples.size(), 3u);
    EXPECT_EQ(window->sample_filter_summary_label->text(), QStringLiteral("Sin filtro (3 muestras)"));
}

TEST(MainWindowSampleContext, ATabChangeClosesTheSearchDialog)
{
    testing_support::MainWindowFixture fixture;
    auto window = fixture.make();
    auto* search = new SampleSearchDialog(window.get());
    window->sample_search_dialog = search;
    search->show();
    ASSERT_TRUE(search->isVisible());
    window->diagram_tabs->setCurrentWidget(window->afm_widget);
    EXPECT_FALSE(search->isVisible());
}

TEST(MainWindowSampleContext, ClearingTheLegendSelectionDropsOnlyAGroupTarget)
{
    testing_support::MainWindowFixture fixture;
    auto window = fixture.make();
    window->selected_group_name = QStringLiteral("Basalts");
    window->active_style_target = ActiveStyleTarget::GROUP_STYLE;
    window->clear_group_legend_selection();
    EXPECT_FALSE(window->selected_group_name.has_value());
    EXPECT_EQ(window->active_style_target, ActiveStyleTarget::NONE);
    EXPECT_FALSE(window->_syncing_style_target);

    window->active_style_target = ActiveStyleTarget::SAMPLE_SELECTION;
    window->clear_group_legend_selection();
    EXPECT_EQ(window->active_style_target, ActiveStyleTarget::SAMPLE_SELECTION);

    // The legend's own handler: an emptied legend ends a group target only.
    window->selected_group_name = QStringLiteral("Basalts");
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
    window->project->add_datasets(
        {make_dataset(Dataset{.name = "ds", .id = "ds", .samples = {sample("a", 50), sample("b", 55), sample("c", 60)}}),
         make_dataset(Dataset{.name = "other", .id = "other", .samples = {sample("d", 52)}})});
    window->refresh_tas_samples();
    window->_rebuild_sample_table_tabs();
    auto* afm = qobject_cast<AfmDiagramWidget*>(window->afm_widget);
    ASSERT_NE(afm, nullptr);
    const DiagramInstancePtr view = window->_diagram_instance_for_widget(afm);
    ASSERT_NE(view, nullptr);
    view->config["isViewDiagram"] = true;
    view->dataset_ids = {"ds"};
    view->dataset_scope_mode = "explicit";
    view->hidden_sample_ids = {"c"};
    GeochemTableModel* table = window->unified_table_model;
    ASSERT_EQ(table->rowCount(), 4);

    window->diagram_tabs->setCurrentWidget(afm);
    // Filtered copies of the View's dataset: its samples only, the same objects.
    const std::vector<DatasetPtr> datasets = window->_current_sample_context_datasets();
    ASSERT_EQ(datasets.size(), 1u);
    EXPECT_NE(datasets.front(), window->project->datasets.front());
    EXPECT_EQ(datasets.front()->samples, window->project->datasets.front()->samples);
    EXPECT_EQ(window->_sample_context_instance_id, view->id);
    EXPECT_EQ(table->rowCount(), 3);
    EXPECT_EQ(table->hidden_sample_ids_context(), std::optional<QSet<QString>>(QSet<QString>{"c"}));
    EXPECT_NE(table->legend_scheme_context(), nullptr);
    EXPECT_TRUE(table->uses_local_sample_style_overrides());
    // Hiding in the View reaches its table, not the project.
    window->_table_hidden_samples_changed({"a"}, true);
    EXPECT_EQ(table->hidden_sample_ids_context(), std::optional<QSet<QString>>(QSet<QString>{"a", "c"}));
    EXPECT_TRUE(window->project->hidden_sample_ids.isEmpty());

    // Back on an ordinary page: the project's datasets, hidden ids and styles.
    window->diagram_tabs->setCurrentWidget(window->tas_widget);
    EXPECT_FALSE(window->_sample_context_instance_id);
    EXPECT_EQ(table->rowCount(), 4);
    EXPECT_FALSE(table->hidden_sample_ids_context());
    EXPECT_EQ(table->legend_scheme_context(), nullptr);
    EXPECT_FALSE(table->uses_local_sample_style_overrides());
}

TEST(MainWindowSampleContext, ALegendCategorySelectsTheSamplesTheTableLists)
{
    testing_support::MainWindowFixture fixture;
    auto window = fixture.make();
    window->project->add_datasets(
        {make_dataset(Dataset{.name = "ds", .id = "ds", .samples = {sample("a", 50), sample("b", 55), sample("c", 60)}})});
    window->refresh_tas_samples();
    window->_rebuild_sample_table_tabs();
    window->_table_hidden_samples_changed({"c"}, true);
    QStringList informations;
    kit_dialogs().information = [&informations](QWidget*, const QString& text) { informations << text; };
    ASSERT_GT(window->groups_model->rowCount(), 0);
    const QString category = window->groups_model->style_at_row(0)->group_name;

    // Hidden samples count: the table still lists them.
    EXPECT_TRUE(window->select_visible_samples_from_legend_category(category));
    EXPECT_EQ(window->selected_sample_ids, (QSet<QString>{"a", "b", "c"}));
    EXPECT_EQ(window->active_style_target, ActiveStyleTarget::SAMPLE_SELECTION);
    EXPECT_EQ(window->table_view->selectionModel()->selectedRows().size(), 3);
    EXPECT_TRUE(informations.isEmpty());

    EXPECT_FALSE(window->select_visible_samples_from_legend_category(QStringLiteral("No such entry")));
    EXPECT_EQ(informations,
              (QStringList{QStringLiteral("Esta entrada no contiene muestras visibles en la tabla Samples.")}));
    EXPECT_EQ(window->selected_sample_ids, (QSet<QString>{"a", "b", "c"}));
    reset_kit_dialogs();
}

TEST(MainWindowSampleContext, AViewsTableAndItsStoredOverridesStayInStep)
{
    testing_support::MainWindowFixture fixture;
    auto window = fixture.make();
    window->project->add_datasets(
        {make_dataset(Dataset{.name = "ds", .id = "ds", .samples = {sample("a", 50), sample("b", 55), sample("c", 60)}})});
    window->refresh_tas_samples();
    window->_rebuild_sample_table_tabs();
    auto* afm = qobject_cast<AfmDiagramWidget*>(window->afm_widget);
    ASSERT_NE(afm, nullptr);
    const DiagramInstancePtr view = window->_diagram_instance_for_widget(afm);
    ASSERT_NE(view, nullptr);
    view->config["isViewDiagram"] = true;
    view->dataset_ids = {"ds"};
    view->dataset_scope_mode = "explicit";
    Record overrides = Record::object();
    for (const char* id : {"a", "b"})
        overrides[id] = sample_style_override_to_config(SampleStyleOverride{.marker_color = "#112233"});
    view->config["localSampleStyleOverrides"] = overrides;
    window->diagram_tabs->setCurrentWidget(afm);
    GeochemTableModel* table = window->unified_table_model;
    ASSERT_TRUE(table->uses_local_sample_style_overrides());
    ASSERT_EQ(table->sample_style_overrides_context()->size(), 2u);

    // Restoring from the legend reaches the table's map.
    window->_restore_sample_styles_for_ids({"b"});
    EXPECT_FALSE(table->sample_style_overrides_context()->contains("b"));

    // A category typed into the table drops the override from what the View stores.
    const int group_column = static_cast<int>(table->columns().indexOf(QStringLiteral("Group")));
    ASSERT_GE(group_column, 0);
    const QList<int> rows = table->rows_for_sample_ids({"a"});
    ASSERT_EQ(rows.size(), 1);
    ASSERT_TRUE(table->setData(table->index(rows.front(), group_column), QStringLiteral("Basalt"), Qt::EditRole));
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
    window->custom_template_instances.insert(&page, instance);
    if (!window->_sample_table_state) window->_sample_table_state = std::make_shared<SampleTableState>();
    window->_sample_table_state->applied_context_id = "custom-view";
    window->_sample_context_state_target()["samples_panel_visible"] = false;
    EXPECT_EQ(instance->config.at("sampleTableUiState").at("samples_panel_visible"), false);
    EXPECT_FALSE(window->project->ui_state.contains("samples_panel_visible") &&
                 window->project->ui_state.at("samples_panel_visible") == false);
}

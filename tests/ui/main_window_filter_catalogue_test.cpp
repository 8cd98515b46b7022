// The main window's "Configurar filtros..." command: results are applied only after Save,
// and deleted filters leave no reference behind.

#include "core/project.h"
#include "core/sample_filters.h"
#include "kit_dialog_recorder.h"
#include "main_window_test_support.h"
#include "ui/panels/grouped_diagram_tabs.h"
#include "ui/dialogs/sample_filter_dialog.h"
#include "ui/pages/tas_graphics_view.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace varonite;

namespace {

// Runs `step` on the catalogue once its modal loop is running.
void when_catalogue_opens(const std::function<void(SampleFilterCatalogDialog&)>& step)
{
    // The timer is queued before the caller opens the dialog and fires inside the dialog's own
    // event loop, because the opening call blocks until the dialog closes. A step must therefore
    // end by closing the dialog, or the test would wait there. `step` is captured by copy, since
    // the caller's temporary is gone by the time the timer fires.
    QTimer::singleShot(0, [step] {
        auto* dialog = qobject_cast<SampleFilterCatalogDialog*>(QApplication::activeModalWidget());
        // A failed assert leaves just this lambda: the test body goes on and its own expectations
        // run as well.
        ASSERT_NE(dialog, nullptr);
        step(*dialog);
    });
}

}  // namespace

TEST(MainWindowFilterCatalogue, AppliesResultsOnlyAfterSave)
{
    testing_support::MainWindowFixture fixture;
    testing_support::KitDialogRecorder prompts;
    auto window = fixture.make();
    window->current_project().sample_filter_presets.insert_or_assign(
        "filter-old", SampleFilterPreset{"filter-old", "Old", SampleFilterConfig::from_range_filters({{"MgO", 1, 2}})});
    window->current_project().active_sample_filter_preset_id = QStringLiteral("filter-old");
    // Filling the project by hand must not count as a change, so that the flag below reports what
    // the dialog did.
    window->set_project_modified(false);

    // Cancel: nothing changes, whatever was edited.
    when_catalogue_opens([](SampleFilterCatalogDialog& dialog) {
        dialog._new_filter();
        dialog.reject();
    });
    window->_open_sample_filter_dialog();
    // Still the one old filter, so `_new_filter` worked on the dialog's own list and not on the
    // project's.
    EXPECT_EQ(window->current_project().sample_filter_presets.size(), 1u);
    EXPECT_FALSE(window->has_unsaved_changes());

    // Save after deleting the active filter and adding one with a rule.
    when_catalogue_opens([](SampleFilterCatalogDialog& dialog) {
        // The dialog opens on the project's active filter, so `_delete_filter` below removes that
        // one without a selection step.
        EXPECT_EQ(dialog._selected_id, QStringLiteral("filter-old"));
        dialog._delete_filter();
        dialog._new_filter();
        dialog._add_or_update_rule();
        dialog._accept_changes();
    });
    window->_open_sample_filter_dialog();
    // One filter minus the deleted one plus the new one is again 1, so the size alone proves
    // little; the name check below tells the two apart.
    ASSERT_EQ(window->current_project().sample_filter_presets.size(), 1u);
    EXPECT_EQ(window->current_project().sample_filter_presets.begin()->second.name, QStringLiteral("Nuevo filtro"));
    // The active id pointed at the deleted filter. It is cleared, not moved on to the new filter.
    EXPECT_FALSE(window->current_project().active_sample_filter_preset_id.has_value());
    EXPECT_TRUE(window->has_unsaved_changes());
}

TEST(MainWindowFilterCatalogue, OnAViewItPreviewsWhatTheViewsTableListsLocalCopiesIncluded)
{
    testing_support::MainWindowFixture fixture;
    testing_support::KitDialogRecorder prompts;
    auto window = fixture.make();
    const auto sample = [](const QString& id, const QString& oxide) {
        Sample made{.name = id, .sample_id = id, .dataset_id = "ds"};
        made.chemistry.insert_or_assign(oxide, 50.0);
        return std::make_shared<Sample>(std::move(made));
    };
    window->current_project().add_datasets({make_dataset(Dataset{.name = "ds", .id = "ds", .samples = {sample("a", "SiO2")}}),
                                   make_dataset(Dataset{.name = "other", .id = "other", .samples = {sample("d", "MgO")}})});
    QWidget* page = window->afm_page();
    const DiagramInstancePtr view = window->_diagram_instance_for_widget(page);
    ASSERT_NE(view, nullptr);
    // These settings make the page a View limited to "ds", so sample "d" of "other" falls outside
    // it.
    view->config["isViewDiagram"] = true;
    view->dataset_ids = {"ds"};
    view->dataset_scope_mode = "explicit";
    view->local_datasets.push_back(
        make_dataset(Dataset{.name = "copies", .id = "local-ds", .samples = {sample("local-a", "Cu")}}));
    window->refresh_tas_samples();
    window->diagram_tab_widget()->setCurrentWidget(page);

    QStringList previewed;
    when_catalogue_opens([&previewed](SampleFilterCatalogDialog& dialog) {
        // The ids are kept in the dialog's order, and the list comparison below checks that order
        // too.
        for (const SamplePtr& s : dialog._samples) previewed.append(s->sample_id);
        dialog.reject();
    });
    window->_open_sample_filter_dialog();
    // The View's dataset, then its local copies; a dataset outside its scope stays out.
    EXPECT_EQ(previewed, (QStringList{"a", "local-a"}));

    // On an ordinary page the catalogue previews the project's samples.
    window->diagram_tab_widget()->setCurrentWidget(window->tas_page());
    // The steps append, so without this the second list would read a, local-a, a, d.
    previewed.clear();
    when_catalogue_opens([&previewed](SampleFilterCatalogDialog& dialog) {
        for (const SamplePtr& s : dialog._samples) previewed.append(s->sample_id);
        dialog.reject();
    });
    window->_open_sample_filter_dialog();
    EXPECT_EQ(previewed, (QStringList{"a", "d"}));
}

TEST(MainWindowFilterCatalogue, ADeletedFilterNoLongerFiltersTheDiagramThatChoseIt)
{
    testing_support::MainWindowFixture fixture;
    testing_support::KitDialogRecorder prompts;
    auto window = fixture.make();
    window->current_project().sample_filter_presets.insert_or_assign(
        "filter-old", SampleFilterPreset{"filter-old", "Old", SampleFilterConfig::from_range_filters({{"MgO", 1, 2}})});
    // The diagram refers to the filter in three ways: the chosen id, the last chosen id and a copy
    // of its rules. Deleting the filter has to deal with each of them.
    const DiagramInstancePtr own = window->_diagram_instance_for_widget(window->tas_page());
    ASSERT_NE(own, nullptr);
    own->config["useLocalSampleFilter"] = true;
    own->config["localSampleFilterPresetId"] = "filter-old";
    own->config["lastLocalSampleFilterPresetId"] = "filter-old";
    own->config["localSampleFilterConfig"] =
        sample_filter_config_to_dict(SampleFilterConfig::from_range_filters({{"MgO", 1, 2}}));

    when_catalogue_opens([](SampleFilterCatalogDialog& dialog) {
        // The project has no active filter here, so the test selects the one to delete itself.
        dialog._selected_id = QStringLiteral("filter-old");
        dialog._delete_filter();
        dialog._accept_changes();
    });
    window->_open_sample_filter_dialog();
    ASSERT_TRUE(window->current_project().sample_filter_presets.empty());
    // The diagram keeps a filter of its own, now with no rules.
    EXPECT_EQ(own->config.at("useLocalSampleFilter"), true);
    // The chosen id is removed as a key, while the last chosen id stays as a key with an empty
    // value.
    EXPECT_FALSE(own->config.contains("localSampleFilterPresetId"));
    EXPECT_EQ(own->config.at("lastLocalSampleFilterPresetId"), "");
    // The copied MgO rule from 1 to 2 must be gone as well; with just the ids cleared, that copy
    // would go on filtering the diagram.
    EXPECT_FALSE(get_effective_sample_filter_config(window->current_project(), own.get()).has_active_filter());
}

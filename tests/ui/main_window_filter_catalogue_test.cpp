// The main window's "Configurar filtros..." command: results are applied only after Save,
// and deleted filters leave no reference behind.

#include "core/project.h"
#include "kit_dialog_recorder.h"
#include "main_window_test_support.h"
#include "ui/sample_filter_dialog.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace varonite;

namespace {

// Runs `step` on the catalogue once its modal loop is running.
void when_catalogue_opens(const std::function<void(SampleFilterCatalogDialog&)>& step)
{
    QTimer::singleShot(0, [step] {
        auto* dialog = qobject_cast<SampleFilterCatalogDialog*>(QApplication::activeModalWidget());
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
    window->project->sample_filter_presets.insert_or_assign(
        "filter-old", SampleFilterPreset{"filter-old", "Old", SampleFilterConfig::from_range_filters({{"MgO", 1, 2}})});
    window->project->active_sample_filter_preset_id = QStringLiteral("filter-old");
    window->project_modified = false;

    // Cancel: nothing changes, whatever was edited.
    when_catalogue_opens([](SampleFilterCatalogDialog& dialog) {
        dialog._new_filter();
        dialog.reject();
    });
    window->_open_sample_filter_dialog();
    EXPECT_EQ(window->project->sample_filter_presets.size(), 1u);
    EXPECT_FALSE(window->project_modified);

    // Save after deleting the active filter and adding one with a rule.
    when_catalogue_opens([](SampleFilterCatalogDialog& dialog) {
        EXPECT_EQ(dialog._selected_id, QStringLiteral("filter-old"));
        dialog._delete_filter();
        dialog._new_filter();
        dialog._add_or_update_rule();
        dialog._accept_changes();
    });
    window->_open_sample_filter_dialog();
    ASSERT_EQ(window->project->sample_filter_presets.size(), 1u);
    EXPECT_EQ(window->project->sample_filter_presets.begin()->second.name, QStringLiteral("Nuevo filtro"));
    EXPECT_FALSE(window->project->active_sample_filter_preset_id.has_value());
    EXPECT_TRUE(window->project_modified);
}

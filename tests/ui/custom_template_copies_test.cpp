// Duplicates and empty Views of custom-template pages: the copy's own instance, its
// re-keyed local samples and everything keyed by them, its name, tab and place.

#include "core/text_frames.h"
#include "main_window_test_support.h"
#include "kit_dialog_recorder.h"

#include "core/project.h"
#include "core/project_instances.h"
#include "custom_templates/official_catalog.h"
#include "custom_templates/template_file.h"
#include "ui/pages/custom_template_graphics_view.h"
#include "ui/panels/grouped_diagram_tabs.h"
#include "ui/views/resizable_diagram_view.h"

#include <QCheckBox>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace varonite;
using varonite::testing_support::KitDialogRecorder;
using varonite::testing_support::MainWindowFixture;

namespace {

// Builds the window while stdout is captured, so whatever construction prints stays out of the
// test log; the captured text is dropped. gtest allows one stdout capture at a time, so this must
// not be called while a test is capturing too.
std::unique_ptr<VaroniteMainWindow> quiet_window(MainWindowFixture& fixture)
{
    testing::internal::CaptureStdout();
    auto window = fixture.make();
    testing::internal::GetCapturedStdout();
    return window;
}

// The id doubles as the name, and dataset_id has to be the id of the dataset that will hold the
// sample. SiO2 and K2O are the variables of the test template's axes, so x and y place the sample
// on its plot.
SamplePtr local_sample(const QString& id, const QString& dataset_id, double x, double y)
{
    Sample s;
    s.sample_id = id;
    s.name = id;
    s.dataset_id = dataset_id;
    s.group = "Basalts";
    s.chemistry.insert_or_assign("SiO2", x);
    s.chemistry.insert_or_assign("K2O", y);
    return make_sample(std::move(s));
}

// Anything that is not an object, a missing entry included, gives an empty list. An isEmpty()
// check on the result therefore accepts both an empty record and an absent one.
QStringList keys_of(const Record& object)
{
    QStringList keys;
    if (object.is_object())
        for (auto it = object.begin(); it != object.end(); ++it) keys << QString::fromStdString(it.key());
    return keys;
}

// A window with one user custom-template page opened from a file the test writes.
struct CustomTemplateWindow {
    // The member order matters: the window is made from the fixture, so the fixture is declared
    // first and, as members are destroyed in reverse, outlives the window.
    MainWindowFixture fixture;
    std::unique_ptr<VaroniteMainWindow> window = quiet_window(fixture);
    KitDialogRecorder dialogs;
    QTemporaryDir dir;
    CustomTemplateDiagramWidget* page = nullptr;
    DiagramInstancePtr instance;

    // Opens the page through the window's own command, with the file dialog answered in advance.
    // If opening fails, page and instance stay null instead of the constructor failing, which is
    // why each test asserts both before it goes on.
    CustomTemplateWindow()
    {
        CustomDiagramTemplate made = CustomDiagramTemplate::create({.name = QStringLiteral("Mine")});
        // The two points lie 400 scene units apart for 10 data units, so on a linear axis one unit
        // of SiO2 is 40 scene units and a value of 5 falls at scene x 300.
        made.x_axis = CustomAxisCalibration::from_points(
            {.label = "X", .variable = "SiO2", .min_value = 0, .max_value = 10, .origin_scene_point = {100, 400},
             .end_scene_point = {500, 400}});
        // Scene y grows downwards, so the maximum has the smaller coordinate: 5 units of K2O run
        // from 400 up to 100, or 60 scene units each on a linear axis.
        made.y_axis = CustomAxisCalibration::from_points(
            {.label = "Y", .variable = "K2O", .min_value = 0, .max_value = 5, .origin_scene_point = {100, 400},
             .end_scene_point = {100, 100}});
        const QString path = save_template(dir.filePath("mine.varonite_template"), made);
        // The path is captured by value because the handler stays installed after this
        // constructor's local variable is gone.
        kit_dialogs().open_file = [path](const OpenFileRequest&) { return path; };
        window->open_custom_template_diagram();
        page = qobject_cast<CustomTemplateDiagramWidget*>(window->custom_template_pages().value(0));
        instance = page ? window->custom_template_instances.value(page) : nullptr;
    }

    // Searches the page-to-instance map backwards, comparing the shared pointer itself and not the
    // id. The result is null when no open custom-template page belongs to the instance.
    CustomTemplateDiagramWidget* page_of(const DiagramInstancePtr& copy) const
    {
        for (auto it = window->custom_template_instances.cbegin(); it != window->custom_template_instances.cend(); ++it)
            if (it.value() == copy) return qobject_cast<CustomTemplateDiagramWidget*>(it.key());
        return nullptr;
    }
};

// Makes the page a View page with two local samples, one of them selected beside a
// project sample (the selection is also held by the window's sample context), the other
// hidden, with a style and a manual legend group for the first.
void give_local_samples(VaroniteMainWindow& window, DiagramInstance& instance)
{
    // The active page's selection belongs to the window: edit the instance while another page is current.
    window.diagram_tab_widget()->setCurrentIndex(0);
    // Local ids carry the id of the instance that owns them. A copy has another instance id, so
    // these ids cannot be taken over as they are and each record that uses them as a key has to
    // change with them.
    const QString dataset_id = "view-local:" + instance.id + ":dataset:old";
    auto dataset = std::make_shared<Dataset>();
    dataset->id = dataset_id;
    dataset->name = "Local";
    dataset->samples = {local_sample("view-local:" + instance.id + ":a", dataset_id, 5, 2),
                        local_sample("view-local:" + instance.id + ":b", dataset_id, 6, 3)};
    instance.local_datasets = {dataset};
    // "project-sample" has no local prefix. It stands beside a local id so that a copy has to tell
    // ids to re-key from ids to keep.
    instance.selected_sample_ids = {"view-local:" + instance.id + ":a", "project-sample"};
    instance.hidden_sample_ids = {"view-local:" + instance.id + ":b"};
    // Two View keys with different fates: a duplicate and an empty View both keep isViewDiagram
    // and drop sourceViewId.
    instance.config["isViewDiagram"] = true;
    instance.config["sourceViewId"] = "view-1";
    Record overrides = Record::object();
    overrides[("view-local:" + instance.id + ":a").toStdString()] = Record::object({{"marker_color", "#ff0000"}});
    overrides["project-sample"] = Record::object({{"marker_color", "#00ff00"}});
    instance.config["localSampleStyleOverrides"] = overrides;
    Record legend = Record::object();
    legend["id"] = "local-legend-" + instance.id.toStdString();
    legend["name"] = "Local legend";
    legend["classification_mode"] = "manual";
    legend["sample_group_assignments"] =
        Record::object({{("view-local:" + instance.id + ":a").toStdString(), "Group A"}});
    instance.config["localLegendScheme"] = legend;
    // The config was written straight into the instance, behind the window's back, so the tab
    // markers are brought up to date by hand.
    window.refresh_diagram_tab_view_markers();
}

}  // namespace

// Duplicates one prepared page and follows its ids through the copy. The ids of the copy are
// unknown in advance, so they are read from its dataset and then looked for in the hidden list,
// the styles, the legend and the drawn samples.
TEST(CustomTemplateCopies, DuplicateReKeysLocalSamplesAndEverythingKeyedByThem)
{
    CustomTemplateWindow w;
    ASSERT_TRUE(w.page && w.instance);
    auto& window = *w.window;
    // The source gets a tab group of its own first; otherwise the later check that the copy joins
    // the source's group would have little to tell apart.
    window.diagram_tab_widget()->create_group_with_widget(w.page, QStringLiteral("G"));
    give_local_samples(window, *w.instance);
    const QString old_a = "view-local:" + w.instance->id + ":a";
    const QString old_b = "view-local:" + w.instance->id + ":b";
    // The flag is cleared after the setup, so the unsaved state checked below can only come from
    // the duplication.
    window.set_project_modified(false);
    const int project_instances = static_cast<int>(window.current_project().diagram_instances.size());

    const DiagramInstancePtr copy = window.duplicate_diagram_widget(w.page);
    ASSERT_TRUE(copy);
    CustomTemplateDiagramWidget* copy_page = w.page_of(copy);
    ASSERT_TRUE(copy_page);

    // Its own instance, outside the project, keyed to its tab.
    EXPECT_TRUE(copy->id.startsWith("custom-template-"));
    EXPECT_EQ(copy->id.size(), QStringLiteral("custom-template-").size() + 32);
    EXPECT_EQ(static_cast<int>(window.current_project().diagram_instances.size()), project_instances);
    EXPECT_EQ(window.custom_template_pages().size(), 2);
    EXPECT_EQ(copy_page->property("varoniteDiagramTabKey").toString(), copy->id);
    // Each page has its own Diagram object, so styling one leaves the other alone, while both
    // still point to the same template file.
    EXPECT_NE(copy_page->diagram, w.page->diagram);
    EXPECT_EQ(copy_page->template_file_path, w.page->template_file_path);
    EXPECT_EQ(copy->name, "Custom: Mine (copia)");
    EXPECT_TRUE(window.has_unsaved_changes());

    // Placed right after its source inside the source's group, and current.
    EXPECT_EQ(window.diagram_tab_widget()->currentWidget(), copy_page);
    EXPECT_EQ(window.diagram_tab_widget()->group_id_for_widget(copy_page), window.diagram_tab_widget()->group_id_for_widget(w.page));
    EXPECT_EQ(window.diagram_tab_widget()->indexOf(copy_page), window.diagram_tab_widget()->indexOf(w.page) + 1);
    // The tab shows the stored name with its first word in the interface language.
    EXPECT_EQ(window.diagram_tab_widget()->tabText(window.diagram_tab_widget()->indexOf(copy_page)),
              translate_frame(QStringLiteral("Custom: %1"), {QStringLiteral("Mine (copia)")}, active_ui_language()));

    // New local ids, and a map that the selection, hidden ids, styles and legend follow.
    ASSERT_EQ(copy->local_datasets.size(), 1u);
    const DatasetPtr& dataset = copy->local_datasets.front();
    EXPECT_TRUE(dataset->id.startsWith("view-local:" + copy->id + ":dataset:"));
    ASSERT_EQ(dataset->samples.size(), 2u);
    // The samples are matched by position, so this also relies on the copy keeping the source's
    // order: index 0 must be the counterpart of "a" for the style and legend checks below to hold.
    const QString new_a = dataset->samples[0]->sample_id;
    const QString new_b = dataset->samples[1]->sample_id;
    for (const SamplePtr& s : dataset->samples) {
        EXPECT_TRUE(s->sample_id.startsWith("view-local:" + copy->id + ":"));
        // The source's suffix is one letter, "a" or "b". Requiring 32 characters after the prefix
        // shows that the suffix is made anew and not carried over under the new instance id.
        EXPECT_EQ(s->sample_id.size(), QString("view-local:" + copy->id + ":").size() + 32);
        EXPECT_EQ(s->dataset_id, dataset->id);
    }
    EXPECT_EQ(copy->hidden_sample_ids, QStringList({new_b}));
    // The page draws the copy's own local samples, not the source's.
    QStringList shown;
    // The ids are tested with contains() and not as a whole list, so the result does not depend on
    // order or on other samples the view may hold.
    for (const SamplePtr& s : copy_page->view->samples) shown << s->sample_id;
    EXPECT_TRUE(shown.contains(new_a) && shown.contains(new_b)) << shown.join(", ").toStdString();
    EXPECT_FALSE(shown.contains(old_a));
    const QStringList styled = keys_of(copy->config["localSampleStyleOverrides"]);
    EXPECT_TRUE(styled.contains(new_a));
    EXPECT_TRUE(styled.contains("project-sample"));
    EXPECT_FALSE(styled.contains(old_a));
    const Record& assignments = copy->config["localLegendScheme"]["sample_group_assignments"];
    // Asserted before the lookup because the record is const here: operator[] cannot add a missing
    // key to it, so the key has to exist.
    ASSERT_TRUE(assignments.contains(new_a.toStdString()));
    EXPECT_EQ(assignments[new_a.toStdString()], "Group A");
    EXPECT_FALSE(assignments.contains(old_a.toStdString()));

    // An independent View copy pinned to what the source showed.
    EXPECT_FALSE(copy->config.contains("sourceViewId"));
    // The default is false, so a missing flag fails just like one stored as false; the key is
    // printed to tell which one it was.
    for (const char* key : {"isViewDiagram", "isIndependentDiagramCopy", "hasLocalSampleContext", "acceptsAddedSamples",
                            "useLocalSampleFilter"})
        EXPECT_EQ(copy->config.value(key, false), true) << key;
    EXPECT_TRUE(copy->config["localSampleFilterConfig"].is_object());
    EXPECT_EQ(copy->dataset_scope_mode, DATASET_SCOPE_PINNED);

    // The source keeps its own samples and ids.
    EXPECT_EQ(w.instance->local_datasets.front()->samples[0]->sample_id, old_a);
    EXPECT_EQ(w.instance->local_datasets.front()->id, "view-local:" + w.instance->id + ":dataset:old");
    EXPECT_EQ(w.instance->hidden_sample_ids, QStringList({old_b}));
    EXPECT_TRUE(w.instance->config.contains("sourceViewId"));

    // A second copy of the source takes the next free copy name.
    const DiagramInstancePtr second = window.duplicate_diagram_widget(w.page);
    ASSERT_TRUE(second);
    // The number goes inside the existing suffix: a second copy of the same source is "(copia 2)",
    // not a suffix added to the first copy's name.
    EXPECT_EQ(second->name, "Custom: Mine (copia 2)");
    // Ids are made anew for each copy, so two copies of one source share no local sample ids.
    EXPECT_NE(second->local_datasets.front()->samples[0]->sample_id, new_a);
}

// Makes a View with the source's settings and none of its samples. The source is first given
// samples, a filter entry and a changed setting, so that each check sees something removed or kept
// rather than something that was never there.
TEST(CustomTemplateCopies, EmptyViewKeepsSettingsButNoSamples)
{
    CustomTemplateWindow w;
    ASSERT_TRUE(w.page && w.instance);
    auto& window = *w.window;
    give_local_samples(window, *w.instance);
    // An id added by hand to the source's View. It names a sample, so the empty View must drop it
    // along with the local samples.
    w.instance->filters = Record::object({{"viewAddedSampleIds", Record::array({"project-sample"})}});
    w.page->lock_aspect_check->setChecked(true);

    const DiagramInstancePtr empty = window.create_empty_view_diagram_widget(w.page);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->name, "Custom: Mine (View vacía)");
    EXPECT_TRUE(empty->local_datasets.empty());
    EXPECT_TRUE(empty->selected_sample_ids.isEmpty());
    EXPECT_TRUE(empty->hidden_sample_ids.isEmpty());
    EXPECT_TRUE(keys_of(empty->config["localSampleStyleOverrides"]).isEmpty());
    EXPECT_FALSE(empty->filters.contains("viewAddedSampleIds"));
    // The list must be present and empty. A missing key would read as null, which is not equal to
    // an empty array.
    EXPECT_EQ(empty->filters["staticSampleIds"], Record::array());
    EXPECT_EQ(empty->config.value("isViewDiagram", false), true);
    EXPECT_FALSE(empty->config.contains("sourceViewId"));
    CustomTemplateDiagramWidget* empty_page = w.page_of(empty);
    ASSERT_TRUE(empty_page);
    EXPECT_TRUE(empty_page->lock_aspect_check->isChecked());

    // The second empty View is numbered; a copy of the empty View keeps its suffix.
    EXPECT_EQ(window.create_empty_view_diagram_widget(w.page)->name, "Custom: Mine (View vacía 2)");
    // The source name already ends in a suffix, and the copy suffix is added after it: "(View
    // vacía)" becomes "(View vacía) (copia)".
    EXPECT_EQ(window.duplicate_diagram_widget(empty_page)->name, "Custom: Mine (View vacía) (copia)");
}

// A page that still fits its canvas gives a copy that fits too; once the source holds a camera of
// its own, the copy no longer follows the fit. Both copies come from the same page, so only the
// camera state differs.
TEST(CustomTemplateCopies, CopyTakesTheCameraOnlyOfAZoomedSource)
{
    CustomTemplateWindow w;
    ASSERT_TRUE(w.page && w.instance);
    auto& window = *w.window;
    ASSERT_TRUE(w.page->view->follows_canvas_fit());
    const DiagramInstancePtr fitted = window.duplicate_diagram_widget(w.page);
    ASSERT_TRUE(fitted);
    EXPECT_TRUE(w.page_of(fitted)->view->follows_canvas_fit());

    w.page->view->keep_user_camera();
    const DiagramInstancePtr zoomed = window.duplicate_diagram_widget(w.page);
    ASSERT_TRUE(zoomed);
    EXPECT_FALSE(w.page_of(zoomed)->view->follows_canvas_fit());

    // A page that is no longer a tab is not copied.
    window.close_custom_diagram(w.page);
    // The page is passed after its tab has gone, so this relies on closing not destroying the
    // widget at once. The answer is a null instance, not an exception.
    EXPECT_EQ(window.duplicate_diagram_widget(w.page), nullptr);
}

// Emits the page's change signal by hand and checks both effects in the window: the project is
// marked as modified and the page's state is written to its instance. This is done for a page
// opened from a file, an official one and a closed one.
TEST(CustomTemplateCopies, ASavedChangeOfATemplatePageMarksTheProjectAndReachesItsInstance)
{
    CustomTemplateWindow w;
    ASSERT_TRUE(w.page && w.instance);
    // The whole config is replaced, so the other keys found after the signal must have been
    // written by the save.
    w.instance->config = Record::object({{"sourceViewId", "view-1"}});
    // Set directly on the diagram, so the new width can reach the instance only through the signal
    // emitted below.
    w.page->diagram->figure_width = 21.5;
    w.window->set_project_modified(false);
    w.window->update_window_title();

    Q_EMIT w.page->persistent_state_changed();
    EXPECT_TRUE(w.window->has_unsaved_changes());
    EXPECT_TRUE(w.window->windowTitle().endsWith(" *"));
    const Record& config = w.instance->config;
    EXPECT_EQ(config.value("customInstanceId", ""), w.instance->id.toStdString());
    EXPECT_EQ(config.value("instanceName", ""), w.instance->name.toStdString());
    EXPECT_TRUE(config.contains("customTemplateSnapshot"));
    // A key the page does not write stays until the next save.
    EXPECT_EQ(config.value("sourceViewId", ""), "view-1");
    EXPECT_EQ(config["diagram"].value("figure_width", 0.0), 21.5);

    // An official page made through the registry follows the same rule.
    set_official_template_directory(QStringLiteral(VARONITE_SOURCE_DIR "/custom_templates/official_templates"));
    // The template directory is a process-wide setting. The guard puts it back even when a failed
    // ASSERT leaves the test early, so later tests do not inherit it.
    const auto reset = qScopeGuard([] { set_official_template_directory(QString()); });
    const DiagramInstancePtr official = w.window->add_diagram_instance("WOOD_1980_HF_3_TH_TA");
    ASSERT_TRUE(official);
    auto* official_page =
        qobject_cast<CustomTemplateDiagramWidget*>(w.window->instance_pages().value(official->id));
    ASSERT_TRUE(official_page);
    official_page->diagram->figure_width = 19.0;
    // Adding the page may itself mark the project, so the flag is cleared again before the signal
    // is emitted.
    w.window->set_project_modified(false);
    Q_EMIT official_page->persistent_state_changed();
    EXPECT_TRUE(w.window->has_unsaved_changes());
    EXPECT_EQ(official->config["diagram"].value("figure_width", 0.0), 19.0);

    // A page that has left the window changes nothing.
    w.window->close_custom_diagram(w.page);
    w.window->set_project_modified(false);
    Q_EMIT w.page->persistent_state_changed();
    EXPECT_FALSE(w.window->has_unsaved_changes());
}

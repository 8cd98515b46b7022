// Which samples belong where: deleting samples from the project, removing them from a
// View page only, and adding the selection to another page's own sample context.

#include "main_window_test_support.h"

#include "core/project.h"
#include "core/views.h"
#include "ui/panels/grouped_diagram_tabs.h"
#include "ui/kit/kit_dialogs.h"
#include "ui/pages/map_page.h"
#include "ui/pages/tas_graphics_view.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace varonite;

namespace {

// The id is the key the tests compare on; the name is only its upper case, so "a" is shown as "A".
// The dataset_id has to match the id of the dataset that window_with_samples builds.
SamplePtr sample(const QString& id, double sio2)
{
    Sample made{.name = id.toUpper(), .sample_id = id, .dataset_id = "ds"};
    // Na2O + K2O is 4.0 for every sample, so on a TAS plot they differ only in SiO2.
    made.chemistry.insert_or_assign("SiO2", sio2);
    made.chemistry.insert_or_assign("Na2O", 3.0);
    made.chemistry.insert_or_assign("K2O", 1.0);
    return std::make_shared<Sample>(std::move(made));
}

// Answers the destructive confirmations and list choices, and records every box.
struct Prompts {
    // Each box appends one entry and nothing is ever cleared, so size() counts the boxes since the
    // start of the test and back() is the latest one.
    std::vector<DestructiveConfirmation> confirmations;
    std::vector<ItemChoiceRequest> choices;
    QStringList information;
    bool confirm = true;
    // Returning nullopt stands for a cancelled choice. The default takes the first item and
    // cancels on an empty list; a test can swap in its own answer.
    std::function<std::optional<QString>(const QStringList&)> pick = [](const QStringList& items) {
        return items.isEmpty() ? std::nullopt : std::optional<QString>(items.first());
    };

    // The hooks capture this, so the object must stay where it is while they are installed. The
    // tests declare it after the window: it is destroyed first, and the window is torn down with
    // the hooks already reset.
    Prompts()
    {
        KitDialogs& dialogs = kit_dialogs();
        dialogs.confirm_destructive = [this](const DestructiveConfirmation& request) {
            confirmations.push_back(request);
            return confirm;
        };
        dialogs.choose_item = [this](const ItemChoiceRequest& request) {
            choices.push_back(request);
            return pick(request.items);
        };
        dialogs.information = [this](QWidget*, const QString& text) { information << text; };
    }
    ~Prompts() { reset_kit_dialogs(); }
};

std::unique_ptr<VaroniteMainWindow> window_with_samples(testing_support::MainWindowFixture& fixture)
{
    auto window = fixture.make();
    window->current_project().add_datasets({make_dataset(
        Dataset{.name = "ds", .id = "ds", .samples = {sample("a", 50), sample("b", 55), sample("c", 60)}})});
    // The dataset went straight into the project, so the TAS page is refreshed by hand before any
    // test emits clicks from it.
    window->refresh_tas_samples();
    return window;
}

// Keeps the project's order, so comparing the result checks the order of the samples as well as
// which ones remain.
QStringList project_ids(const Project& project)
{
    QStringList ids;
    for (const SamplePtr& s : project.all_samples()) ids << s->sample_id;
    return ids;
}

}  // namespace

TEST(MainWindowSampleMembership, DeletingFromTheProjectAsksFirstAndCleansEveryReference)
{
    testing_support::MainWindowFixture fixture;
    auto window = window_with_samples(fixture);
    Prompts prompts;

    // Nothing selected: no box, nothing changes.
    window->delete_selected_samples();
    EXPECT_TRUE(prompts.confirmations.empty());

    auto view = std::make_shared<View>();
    view->id = "view-1";
    view->name = "Fixed";
    view->view_type = "static";
    // The order differs from the project's a, b, c, and the second list holds only two ids, so
    // each list has to be cleaned on its own terms.
    view->static_sample_ids = {"c", "a", "b"};
    view->visible_sample_ids_at_save = {"a", "c"};
    // The project receives the same shared object, so the checks through view at the end see what
    // the deletion did to it.
    window->current_project().views.insert_or_assign(view->id, view);

    // With false the click replaces the selection; with true, as used further down, it adds to it.
    Q_EMIT window->tas_page()->view->sample_clicked("a", false);
    prompts.confirm = false;
    window->delete_selected_samples();
    ASSERT_EQ(prompts.confirmations.size(), 1u);
    EXPECT_EQ(prompts.confirmations[0].text, QStringLiteral("¿Eliminar 1 muestra del proyecto?"));
    EXPECT_EQ(prompts.confirmations[0].action_text, QStringLiteral("Eliminar del proyecto"));
    EXPECT_TRUE(prompts.confirmations[0].warning_icon);
    EXPECT_EQ(project_ids(window->current_project()), (QStringList{"a", "b", "c"}));

    prompts.confirm = true;
    // Cleared here so that the last check cannot pass because of an earlier change.
    window->set_project_modified(false);
    // The refused deletion left "a" selected, so adding "b" makes two and the box switches to the
    // plural text.
    Q_EMIT window->tas_page()->view->sample_clicked("b", true);
    window->delete_selected_samples();
    EXPECT_EQ(prompts.confirmations.back().text, QStringLiteral("¿Eliminar 2 muestras del proyecto?"));
    EXPECT_EQ(project_ids(window->current_project()), (QStringList{"c"}));
    EXPECT_TRUE(window->selected_samples().isEmpty());
    // {"c", "a", "b"} loses a and b and becomes {"c"}; the visible ids {"a", "c"} lose a and end
    // the same.
    EXPECT_EQ(view->static_sample_ids, (QStringList{"c"}));
    EXPECT_EQ(view->visible_sample_ids_at_save, (QStringList{"c"}));
    EXPECT_TRUE(window->has_unsaved_changes());
}

TEST(MainWindowSampleMembership, RemovingOnAViewPageKeepsTheSamplesInTheProject)
{
    testing_support::MainWindowFixture fixture;
    auto window = window_with_samples(fixture);
    Prompts prompts;
    const DiagramInstancePtr copy = window->duplicate_diagram_widget(window->tas_page());
    ASSERT_TRUE(copy);
    ASSERT_TRUE(is_view_diagram_instance(copy.get()));
    // The duplicate is expected to be the current tab already. The removal below relies on that,
    // since it acts only on the active page.
    QWidget* page = window->diagram_tab_widget()->currentWidget();
    ASSERT_EQ(window->_diagram_instance_for_widget(page), copy);

    // Only ids the page lists count; the rest are ignored.
    window->remove_samples_from_active_view(copy->id, {"a", "b", "ghost"});
    ASSERT_EQ(prompts.confirmations.size(), 1u);
    EXPECT_EQ(prompts.confirmations[0].text, QStringLiteral("¿Quitar 2 muestras de esta vista?"));
    EXPECT_EQ(prompts.confirmations[0].title, QStringLiteral("Quitar de esta vista"));
    EXPECT_EQ(project_ids(window->current_project()), (QStringList{"a", "b", "c"}));
    // The page's own sample list shrinks from a, b, c to c, while the project list checked above
    // keeps all three.
    EXPECT_EQ(resolve_table_samples_for_diagram(window->current_project(), *copy).sample_ids(), (QStringList{"c"}));
    // The original page still shows all three.
    auto* tas = qobject_cast<TasDiagramWidget*>(window->tas_page());
    ASSERT_TRUE(tas);
    // Besides the check below, this makes the copy inactive, which the last call of the test
    // needs.
    window->diagram_tab_widget()->setCurrentWidget(window->tas_page());
    EXPECT_EQ(resolve_table_samples_for_diagram(window->current_project(), *window->_diagram_instance_for_widget(tas)).samples.size(),
              3);

    // Another instance's id, or a page that is not active, changes nothing.
    window->remove_samples_from_active_view(copy->id, {"c"});
    // "c" is still listed on the copy, so the inactive page is the only reason no second box
    // opened.
    EXPECT_EQ(prompts.confirmations.size(), 1u);
}

TEST(MainWindowSampleMembership, AddingTheSelectionToAnEmptyViewPageRedrawsItAndReportsCounts)
{
    testing_support::MainWindowFixture fixture;
    auto window = window_with_samples(fixture);
    Prompts prompts;

    // Without any target the user is told so.
    Q_EMIT window->tas_page()->view->sample_clicked("a", false);
    window->add_selected_samples_to_view_diagram();
    EXPECT_EQ(prompts.information.back(), QStringLiteral("No hay diagramas de vista disponibles."));

    const DiagramInstancePtr empty = window->create_empty_view_diagram_widget(window->tas_page());
    ASSERT_TRUE(empty);
    window->diagram_tab_widget()->setCurrentWidget(window->tas_page());
    Q_EMIT window->tas_page()->view->sample_clicked("a", false);
    Q_EMIT window->tas_page()->view->sample_clicked("b", true);
    // Creating the empty page may already have marked the project as modified; clearing the flag
    // ties the later check to the adding.
    window->set_project_modified(false);
    window->add_selected_samples_to_view_diagram();
    ASSERT_EQ(prompts.choices.size(), 1u);
    EXPECT_EQ(prompts.choices[0].title, QStringLiteral("Agregar muestras a un diagrama de vista"));
    ASSERT_EQ(prompts.choices[0].items.size(), 1);
    EXPECT_TRUE(prompts.choices[0].items[0].startsWith(empty->name + QStringLiteral(" - ")));
    // The count in the item is the one before the adding, hence 0 although two samples are about
    // to go in.
    EXPECT_TRUE(prompts.choices[0].items[0].endsWith(QStringLiteral("(0 samples)")));
    EXPECT_EQ(prompts.information.back(), QStringLiteral("Added 2 sample(s) to '") + empty->name + "'.");
    EXPECT_EQ(resolve_table_samples_for_diagram(window->current_project(), *empty).samples.size(), 2);
    EXPECT_TRUE(window->has_unsaved_changes());

    // Adding the same samples again adds nothing and says so.
    window->add_selected_samples_to_view_diagram();
    EXPECT_EQ(prompts.information.back(), QStringLiteral("Las muestras seleccionadas ya están en ese diagrama de vista."));

    // A cancelled choice changes nothing and shows nothing.
    prompts.pick = [](const QStringList&) { return std::nullopt; };
    // A cancelled choice leaves no message to compare, so the number of messages is kept instead.
    // "c" is not in the diagram yet: had the choice gone through, the diagram would hold 3
    // samples, not 2.
    const qsizetype shown = prompts.information.size();
    Q_EMIT window->tas_page()->view->sample_clicked("c", false);
    window->add_selected_samples_to_view_diagram();
    EXPECT_EQ(prompts.information.size(), shown);
    EXPECT_EQ(resolve_table_samples_for_diagram(window->current_project(), *empty).samples.size(), 2);
}

namespace {

// A map page as the window sees one: it records what it is told.
class StandInMap : public MapDiagramWidget {
public:
    // The overrides below store their argument and do not call the base class. activations keeps
    // every call in order; shown and selected hold only the latest one.
    QStringList activations;
    std::vector<SamplePtr> shown;
    QSet<QString> selected;
    void activate_location_assignment(const QString& sample_id) override { activations << sample_id; }
    void set_samples(const std::vector<SamplePtr>& samples) override { shown = samples; }
    void set_selected_sample_ids(const QSet<QString>& ids) override { selected = ids; }
};

}  // namespace

TEST(MainWindowSampleMembership, APickedMapLocationIsStoredForOneSampleWithinBounds)
{
    testing_support::MainWindowFixture fixture;
    auto window = window_with_samples(fixture);
    Prompts prompts;
    // Without a map page nothing happens at all.
    window->assign_sample_location_from_map("a", 10.0, 20.0);
    EXPECT_FALSE(window->current_project().find_samples_by_ids({"a"}).front()->latitude);

    auto* map = new StandInMap;
    window->host_map_widget(map);
    ASSERT_GE(window->diagram_tab_widget()->indexOf(map), 0);
    Q_EMIT window->tas_page()->view->sample_clicked("a", false);
    Q_EMIT window->tas_page()->view->sample_clicked("b", true);
    // Two samples are selected at this point, so the request must end in the message and never
    // reach the map.
    Q_EMIT map->assign_selected_location_requested();
    EXPECT_EQ(prompts.information.back(),
              QStringLiteral("Seleccione exactamente una muestra antes de asignarle una ubicación en el mapa."));
    EXPECT_TRUE(map->activations.isEmpty());

    // A replacing click drops "a" and leaves exactly one sample, which is what the request needs.
    Q_EMIT window->tas_page()->view->sample_clicked("b", false);
    Q_EMIT map->assign_selected_location_requested();
    EXPECT_EQ(map->activations, QStringList{"b"});
    EXPECT_EQ(window->diagram_tab_widget()->currentWidget(), map);

    const SamplePtr b = window->current_project().find_samples_by_ids({"b"}).front();
    // Set beforehand to show that a pick writes latitude and longitude but leaves a known
    // elevation alone.
    b->elevation = 2457.0;
    // Out of range or not finite: refused, nothing written.
    for (const auto& [lat, lon] : std::vector<std::pair<double, double>>{{91.0, 0.0}, {0.0, -180.5}, {NAN, 0.0}}) {
        // 91.0 is past the 90 degree limit for latitude and -180.5 past the -180 limit for
        // longitude. NAN compares false with any bound, so a plain test for "too small or too
        // large" would let it through.
        Q_EMIT map->location_assigned("b", lat, lon);
        EXPECT_FALSE(b->latitude) << lat << " " << lon;
    }
    window->set_project_modified(false);
    Q_EMIT map->location_assigned("b", -33.45691, -70.6483);
    // Compared exactly: the picked value must be stored without rounding.
    EXPECT_EQ(b->latitude, -33.45691);
    EXPECT_EQ(b->longitude, -70.6483);
    EXPECT_EQ(b->elevation, 2457.0);
    EXPECT_EQ(b->coordinate_source, QStringLiteral("manual_map_pick"));
    EXPECT_EQ(window->selected_samples(), QSet<QString>{"b"});
    // The map is handed all three samples again, not just the one that moved.
    EXPECT_EQ(map->shown.size(), 3u);
    EXPECT_TRUE(window->has_unsaved_changes());
    // An unknown sample changes nothing.
    Q_EMIT map->location_assigned("ghost", 1.0, 1.0);
    // The selection must stay on "b" and not move to an id the project does not know.
    EXPECT_EQ(window->selected_samples(), QSet<QString>{"b"});
}

/*
 * Checks how a style edit in the main window finds its target, and what it leaves alone. An edit
 * goes to the selected category, to the selected samples as overrides, or nowhere when an
 * annotation is selected; on a View it goes to the View's own legend copy and overrides. The tests
 * drive the window's combos, table and signals, then compare the project's data, the styles held
 * by the page and the unsaved-changes flag. That flag is shared by the whole window, so tests
 * clear it after their setup and before the step they measure.
 */
#include "app/main_window.h"
#include "core/legend_classification.h"
#include "core/legend_operations.h"
#include "core/project.h"
#include "core/project_records.h"
#include "core/sample_filters.h"
#include "kit_dialog_recorder.h"
#include "main_window_test_support.h"
#include "core/diagram_style_presets.h"
#include "ui/kit/color_combo.h"
#include "ui/kit/ui_text.h"
#include "ui/pages/diagram_page_style_host.h"
#include "ui/pages/style_clipboard_actions.h"
#include "ui/panels/grouped_diagram_tabs.h"
#include "ui/panels/groups_legend.h"
#include "ui/kit/kit_dialogs.h"
#include "ui/panels/legend_schemes.h"
#include "ui/pages/tas_graphics_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>

#include <gtest/gtest.h>

using namespace varonite;
using testing_support::MainWindowFixture;

namespace {

// Groups and SiO2 differ between samples, but the lithology is "lava" throughout. A legend built
// on that column therefore has a single category, easily told from G1, G2 and G3.
SamplePtr sample(const QString& id, const QString& group, double sio2)
{
    Sample made{.name = id.toUpper(), .sample_id = id, .dataset_id = "ds", .lithology = "lava", .group = group};
    made.chemistry.insert_or_assign("SiO2", sio2);
    made.chemistry.insert_or_assign("Na2O", 3.0);
    made.chemistry.insert_or_assign("K2O", 1.0);
    return make_sample(std::move(made));
}

// A window with four samples in three groups: "a" and "b" in G1, "c" in G2, "d" in G3. Information
// messages are collected in `information` instead of being shown, so a test can check their count
// and text.
struct LegendWindow {
    MainWindowFixture fixture;
    std::unique_ptr<VaroniteMainWindow> window;
    std::vector<QString> information;

    LegendWindow()
    {
        testing::internal::CaptureStdout();
        window = fixture.make();
        testing::internal::GetCapturedStdout();
        window->current_project().add_datasets({make_dataset(Dataset{
            .name = "ds",
            .id = "ds",
            .samples = {sample("a", "G1", 50), sample("b", "G1", 55), sample("c", "G2", 60), sample("d", "G3", 48)}})});
        // The data went straight into the project, so the views, the table and the panel are
        // brought up to date by hand before a test uses them.
        window->refresh_tas_samples();
        window->legend_table_model()->refresh();
        window->legend_panel()->set_project(&window->current_project());
        window->set_project_modified(false);
        // The hook keeps a pointer to this object, so the object must not be copied or moved, and
        // the destructor has to take the hook away again.
        kit_dialogs().information = [this](QWidget*, const QString& text) { information.push_back(text); };
    }
    ~LegendWindow() { reset_kit_dialogs(); }

    void select_category(const QString& name)
    {
        // The row is looked up by name because the table can be re-sorted. A failed assert ends
        // just this helper, not the test that called it.
        const int row = window->legend_table_model()->row_of_group(name);
        ASSERT_GE(row, 0);
        window->groups_view->selectRow(row);
    }
    // Reads the copy of the style that the page draws with, not the project's. `at` throws for a
    // category the page does not know.
    const GroupStyle& tas_style(const QString& name) const { return window->tas_page()->view->group_styles.at(name); }
};

}  // namespace

TEST(MainWindowLegends, CategoryTargetRestylesTheCategoryAndClearsItsSampleOverrides)
{
    LegendWindow f;
    VaroniteMainWindow& w = *f.window;
    // An override in the same property that the category edit changes below; that edit must not be
    // hidden by it.
    w.current_project().all_samples()[0]->set_marker_style(std::nullopt, QStringLiteral("#00ff00"));  // a, in G1

    f.select_category("G1");
    EXPECT_EQ(w.active_style_target, ActiveStyleTarget::GROUP_STYLE);
    EXPECT_EQ(w.selected_group_name, std::optional<QString>("G1"));
    // Selecting a category loads its style into the bar, so applying right away would write back
    // the same colour.
    EXPECT_EQ(w.marker_color_combo->current_color(), w.current_project().group_styles["G1"].marker_color);
    EXPECT_TRUE(w.restore_legend_category_button->isEnabled());

    w.marker_color_combo->set_current_color("#aa0000");
    // The shape is found by its data value, so the test does not depend on the order or the
    // wording of the entries.
    w.marker_shape_combo->setCurrentIndex(w.marker_shape_combo->findData("square"));
    w.apply_style_to_active_target();
    EXPECT_EQ(w.current_project().group_styles["G1"].marker_color, "#aa0000");
    // Project and page hold styles of their own, so both are checked: the first for what is
    // stored, the second for what is drawn.
    EXPECT_EQ(f.tas_style("G1").marker_color, "#aa0000");
    EXPECT_EQ(f.tas_style("G1").marker_shape, "square");
    // The changed colour is the category's again on its samples.
    EXPECT_FALSE(w.current_project().all_samples()[0]->has_style_override());
    EXPECT_TRUE(w.has_unsaved_changes());
    EXPECT_TRUE(w.windowTitle().endsWith(" *"));
    EXPECT_TRUE(w.legend_panel()->is_dirty());
}

TEST(MainWindowLegends, AfterAnOrderResortTheStyleStillLandsOnTheSelectedCategory)
{
    LegendWindow f;
    VaroniteMainWindow& w = *f.window;
    f.select_category("G1");
    // Taken before the sort. Giving G1 the order value 99 moves it down, and another category then
    // stands in this row.
    const int g1_row = w.legend_table_model()->row_of_group("G1");
    // G1 goes to the end; the category now at G1's old row must not take the style.
    ASSERT_TRUE(w.legend_table_model()->setData(w.legend_table_model()->index(g1_row, 8), 99));
    // If the window remembered the row and not the name, the colour would land on this category.
    const QString now_at_old_row = w.legend_table_model()->style_at_row(g1_row)->group_name;
    ASSERT_NE(now_at_old_row, "G1");
    const QString before = w.current_project().group_styles[now_at_old_row].marker_color;
    w.marker_color_combo->set_current_color("#0000aa");
    w.apply_style_to_active_target();
    // The edit follows the name G1 to its new row, and the category now in the old row keeps the
    // colour it had.
    EXPECT_EQ(w.current_project().group_styles["G1"].marker_color, "#0000aa");
    EXPECT_EQ(w.current_project().group_styles[now_at_old_row].marker_color, before);
}

TEST(MainWindowLegends, SelectedSamplesGetOverridesAndTheThreeRestoresRemoveThem)
{
    LegendWindow f;
    VaroniteMainWindow& w = *f.window;
    // The signals stand in for clicks on the plot. The second argument adds to the selection: "a"
    // with false starts a new one, "c" with true joins it, which gives {a, c}.
    Q_EMIT w.tas_page()->view->sample_clicked("a", false);
    Q_EMIT w.tas_page()->view->sample_clicked("c", true);
    ASSERT_EQ(w.active_style_target, ActiveStyleTarget::SAMPLE_SELECTION);
    w.marker_color_combo->set_current_color("#123456");
    // Changes a second property besides the colour; below, the colour is checked on "a" and the
    // line on "c".
    w.draw_line_check->setChecked(false);
    w.apply_style_to_active_target();
    // Gives a null pointer for an unknown id, which is why the first use below is an assert.
    const auto by_id = [&w](const QString& id) {
        for (const SamplePtr& s : w.current_project().all_samples())
            if (s->sample_id == id) return s;
        return SamplePtr();
    };
    ASSERT_TRUE(by_id("a")->has_style_override());
    // The parts of an override are optionals, where an unset value means that the property was not
    // overridden.
    EXPECT_EQ(by_id("a")->style_override->marker_color, std::optional<QString>("#123456"));
    EXPECT_EQ(by_id("c")->style_override->draw_line, std::optional<bool>(false));
    EXPECT_FALSE(by_id("b")->has_style_override());
    EXPECT_TRUE(w.has_unsaved_changes());
    EXPECT_TRUE(w.windowTitle().endsWith(" *"));
    EXPECT_EQ(w._active_sample_style_override_ids(), (QSet<QString>{"a", "c"}));

    // "Restaurar entrada" restores only the selected category's samples.
    f.select_category("G2");
    // "c" is the one sample in G2. It loses its override, while "a" in G1 keeps its own although
    // it was styled in the same step.
    w.restore_selected_legend_category_sample_styles();
    EXPECT_FALSE(by_id("c")->has_style_override());
    EXPECT_TRUE(by_id("a")->has_style_override());
    // The button follows the overrides: with none left in G2 there is nothing to restore.
    EXPECT_FALSE(w.restore_legend_category_button->isEnabled());

    // "Restaurar seleccionadas" with nothing selected says so; with "a" selected restores it.
    w.clear_selected_samples();
    // The empty selection must lead to a message and leave the override of "a" in place for the
    // next step.
    w.restore_selected_sample_styles();
    ASSERT_EQ(f.information.size(), 1u);
    EXPECT_EQ(f.information[0], "Seleccione una o más muestras para restaurar sus estilos.");
    Q_EMIT w.tas_page()->view->sample_clicked("a", false);
    w.restore_selected_sample_styles();
    EXPECT_FALSE(by_id("a")->has_style_override());

    // "b" and "d" belong to different groups, so restoring by one category would not reach both.
    by_id("b")->set_marker_style(QStringLiteral("square"));
    by_id("d")->set_marker_style(QStringLiteral("square"));
    w.set_project_modified(false);
    w.restore_all_sample_styles();
    EXPECT_TRUE(w._active_sample_style_override_ids().isEmpty());
    EXPECT_TRUE(w.has_unsaved_changes());
    // Nothing left to restore: nothing changes.
    w.set_project_modified(false);
    // The call returns the ids it restored. Neither sample has an override now, so the result is
    // empty and the project stays unmodified.
    EXPECT_TRUE(w._restore_sample_styles_for_ids({"a", "b"}).isEmpty());
    EXPECT_FALSE(w.has_unsaved_changes());
}

TEST(MainWindowLegends, AnAnnotationTargetTurnsTheBarNeutralAndAppliesNothing)
{
    LegendWindow f;
    VaroniteMainWindow& w = *f.window;
    // A category is selected first to show that choosing an annotation drops it; otherwise the
    // next edit could still reach G2.
    f.select_category("G2");
    w.select_polygon_annotation(QStringLiteral("polygon-1"), QStringLiteral("tas"));
    EXPECT_EQ(w.active_style_target, ActiveStyleTarget::POLYGON_ANNOTATION);
    EXPECT_FALSE(w.selected_group_name.has_value());
    // Index -1 is a combo with no entry chosen, so the bar does not show a style that belongs to
    // no target.
    EXPECT_EQ(w.marker_color_combo->currentIndex(), -1);
    EXPECT_EQ(w.marker_shape_combo->currentIndex(), -1);
    EXPECT_TRUE(w.draw_line_check->isChecked());
    // The whole map is kept for comparison, so a change to any category would be noticed, not just
    // one to G2.
    const GroupStyleMap before = w.current_project().group_styles;
    w.apply_style_to_active_target();
    ASSERT_EQ(f.information.size(), 1u);
    EXPECT_EQ(f.information[0], "Seleccione muestras o un grupo para aplicar estilo.");
    EXPECT_EQ(w.current_project().group_styles, before);
    // Passing no id ends the annotation selection. The target becomes NONE and does not return to
    // the category chosen earlier.
    w.select_polygon_annotation(std::nullopt, QStringLiteral("tas"));
    EXPECT_EQ(w.active_style_target, ActiveStyleTarget::NONE);

    w.select_generic_annotation(QStringLiteral("line"), QStringLiteral("l1"));
    EXPECT_EQ(w.active_style_target, ActiveStyleTarget::LINE_ANNOTATION);
    w.select_generic_annotation(QString(), std::nullopt);
    EXPECT_EQ(w.active_style_target, ActiveStyleTarget::NONE);

    // Unticking "Draw line" unticks and disables "Hide point symbol".
    w.hide_point_symbol_check->setChecked(true);
    w.draw_line_check->setChecked(false);
    EXPECT_FALSE(w.hide_point_symbol_check->isChecked());
    EXPECT_FALSE(w.hide_point_symbol_check->isEnabled());
    w.draw_line_check->setChecked(true);
    EXPECT_FALSE(w.hide_point_symbol_check->isChecked());
    EXPECT_TRUE(w.hide_point_symbol_check->isEnabled());
}

TEST(MainWindowLegends, AViewPageGetsItsOwnLegendCopyAndOwnOverrides)
{
    LegendWindow f;
    VaroniteMainWindow& w = *f.window;
    const DiagramInstancePtr source = w.add_diagram_instance("TAS");
    ASSERT_TRUE(source);
    QWidget* source_page = w.instance_pages().value(source->id);
    const DiagramInstancePtr copy = w.duplicate_diagram_widget(source_page);
    ASSERT_TRUE(copy);
    ASSERT_TRUE(is_view_diagram_instance(copy.get()));
    QWidget* copy_page = w.instance_pages().value(copy->id);
    // The panel, the table and the style calls follow the current page, so the View has to be in
    // front before its legend is edited.
    w.diagram_tab_widget()->setCurrentWidget(copy_page);

    // Gives the View a legend of its own, with an id built from the instance's id. A second call
    // must return the same object, because the panel and the table hold on to it and a new one
    // would leave them editing an old copy.
    const LegendSchemePtr local = w._ensure_local_legend_scheme(copy);
    ASSERT_TRUE(local);
    EXPECT_EQ(local->id, "local-legend-" + copy->id);
    EXPECT_FALSE(local->is_legacy_groups_scheme);
    EXPECT_EQ(w._ensure_local_legend_scheme(copy), local);
    // Legend and overrides are also kept in the instance's config, and they are separate records
    // there.
    EXPECT_TRUE(copy->config.contains("localLegendScheme"));
    EXPECT_TRUE(copy->config.contains("localSampleStyleOverrides"));
    EXPECT_EQ(copy->config["isViewDiagram"], true);
    // The panel and the category table edit the View's copy.
    EXPECT_EQ(w.legend_panel()->context_scheme, local);
    EXPECT_EQ(w.legend_table_model()->context_scheme, local);
    EXPECT_TRUE(w.legend_panel()->active_label->text().startsWith("Leyenda activa (vista actual): "));

    // Samples styled on the View keep the project's samples as they were.
    w.select_sample_from_tas("a");
    w.active_style_target = ActiveStyleTarget::SAMPLE_SELECTION;
    w.marker_color_combo->set_current_color("#654321");
    // Cleared after the selection and just before the edit, so the flag shows that styling on a
    // View counts as a change of the project.
    w.set_project_modified(false);
    w.apply_style_to_active_target();
    // The ids are those of the current page, here the View's; the loop below shows that the
    // project's samples have none.
    EXPECT_EQ(w._active_sample_style_override_ids(), (QSet<QString>{"a"}));
    for (const SamplePtr& s : w.current_project().all_samples()) EXPECT_FALSE(s->has_style_override());
    EXPECT_TRUE(w.has_unsaved_changes());
    // The View's page draws "a" with the View's override, the project's page does not.
    const SamplePtr a = w.current_project().all_samples()[0];
    auto* view_tas = qobject_cast<TasDiagramWidget*>(copy_page);
    ASSERT_TRUE(view_tas && view_tas->view->group_style_source);
    // The same sample object is resolved twice, and just the style source differs. The View's
    // source gives #654321 and the project page's source does not.
    EXPECT_EQ(resolve_sample_style(*a, view_tas->view->group_style_source.get()).marker_color, "#654321");
    ASSERT_TRUE(w.tas_page()->view->group_style_source);
    EXPECT_NE(resolve_sample_style(*a, w.tas_page()->view->group_style_source.get()).marker_color, "#654321");

    // A category edit on the View's copy leaves the project's legend alone.
    const QString project_color = w.current_project().group_styles["G1"].marker_color;
    f.select_category("G1");
    w.marker_color_combo->set_current_color("#0a0b0c");
    w.apply_style_to_active_target();
    EXPECT_EQ(local->category_styles["G1"].marker_color, "#0a0b0c");
    EXPECT_EQ(w.current_project().group_styles["G1"].marker_color, project_color);
}

TEST(MainWindowLegends, AViewWithoutAStoredCopyGetsOneNamedAfterItAndKeepsItsEmptyOverrides)
{
    LegendWindow f;
    VaroniteMainWindow& w = *f.window;
    const DiagramInstancePtr instance = w.add_diagram_instance("TAS");
    ASSERT_TRUE(instance);
    instance->name = "Norte";
    // The instance is turned into a View by its config alone, with no stored legend, so the call
    // below has to build the copy from the project's active legend.
    instance->config["isViewDiagram"] = true;
    // An empty record says that the View has overrides of its own, namely none. A record that is
    // not there at all is a different case.
    instance->config["localSampleStyleOverrides"] = Record::object();
    // This project override must not find its way into the View, whose record already exists.
    w.current_project().all_samples()[0]->set_marker_style(QStringLiteral("square"));
    w.set_project_modified(false);
    const LegendSchemePtr local = w._ensure_local_legend_scheme(instance);
    ASSERT_TRUE(local);
    EXPECT_EQ(local->id, "local-legend-" + instance->id);
    EXPECT_EQ(local->name, "Norte legend");
    // The copy remembers which legend it was made from.
    EXPECT_EQ(local->source_scheme_id, std::optional<QString>(w.current_project().active_legend_scheme_id));
    EXPECT_TRUE(instance->config["localSampleStyleOverrides"].empty());
    // Building the copy is not an edit by the user, so the project stays unmodified.
    EXPECT_FALSE(w.has_unsaved_changes());
}

// A View's stored manual copy that misses a shown sample's entry gets it, and the page's
// record is written with it: the entries as read are taken over only while nothing was
// assigned since. A copy holding every sample's entry is written as it was read.
TEST(MainWindowLegends, AViewsStoredCopyIsWrittenWithTheEntriesAssignedSinceItWasRead)
{
    struct Case {
        const char* name;
        Record entries;  // the stored copy's
        Record written;  // the page's record's once the copy is read
    };
    // Samples a to d are on the page. In the first case "b" and "d" have no entry, so both are
    // added with an empty group while "a" and "c" keep X and Y. In the second case nothing is
    // missing and the record must come back unchanged.
    const Case cases[] = {
        {"samples without an entry", Record{{"a", "X"}, {"c", "Y"}}, Record{{"a", "X"}, {"b", ""}, {"c", "Y"}, {"d", ""}}},
        {"every sample's entry", Record{{"a", "X"}, {"b", "Y"}, {"c", "X"}, {"d", "Y"}},
         Record{{"a", "X"}, {"b", "Y"}, {"c", "X"}, {"d", "Y"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each case, so no legend or page of the first one reaches the second.
        LegendWindow f;
        VaroniteMainWindow& w = *f.window;
        const DiagramInstancePtr instance = w.add_diagram_instance("TAS");
        ASSERT_TRUE(instance);
        // The View's scope is the dataset with the four samples, which decides the entries that
        // are needed.
        instance->dataset_ids = {QStringLiteral("ds")};
        instance->config["isViewDiagram"] = true;
        // A stored record with the id pattern of local legends. In manual mode a sample's group
        // comes from these entries by sample id, not from one of its columns.
        instance->config["localLegendScheme"] =
            Record{{"id", ("local-legend-" + instance->id).toStdString()}, {"name", "Hand"},
                   {"classification_mode", "manual"}, {"sample_group_assignments", c.entries}};
        const LegendSchemePtr local = w._ensure_local_legend_scheme(instance);
        ASSERT_TRUE(local);
        // The config is compared, not the scheme object, because the config is the record that has
        // to hold the added entries.
        EXPECT_EQ(instance->config["localLegendScheme"]["sample_group_assignments"], c.written);
    }
}

TEST(MainWindowLegends, LegendChangesRestyleOnlyThePagesThatUseTheScheme)
{
    LegendWindow f;
    VaroniteMainWindow& w = *f.window;
    Record options = Record::object();
    options["name"] = "Rocks";
    // Lithology is "lava" for the four samples, so this legend has that one category.
    const LegendSchemePtr rocks = create_legend_scheme_from_column(w.current_project(), "lithology", &options);
    const DiagramInstancePtr own = w.add_diagram_instance("TAS");
    ASSERT_TRUE(own);
    QWidget* own_page = w.instance_pages().value(own->id);
    w.diagram_tab_widget()->setCurrentWidget(own_page);

    // The panel's "this diagram only" switch gives the page its own legend.
    w.legend_panel()->scheme_combo->setCurrentIndex(w.legend_panel()->scheme_combo->findData(rocks->id));
    // The project's active legend is set to the default one again, so that the page's own legend
    // and the global one are different when the scope changes.
    w.current_project().set_active_legend_scheme(DEFAULT_LEGEND_SCHEME_ID);
    w._legend_scope_changed(true, rocks->id);
    EXPECT_EQ(own->legend_mode, LEGEND_MODE_SPECIFIC);
    EXPECT_EQ(own->specific_legend_scheme_id, std::optional<QString>(rocks->id));
    EXPECT_TRUE(w.has_unsaved_changes());

    const int global_pages = w._refresh_diagrams_for_legend_scheme(DEFAULT_LEGEND_SCHEME_ID, "style");
    // Every diagram page but this one follows the global legend, so the count is the number of
    // pages minus one.
    EXPECT_EQ(global_pages, static_cast<int>(w._diagram_widgets().size()) - 1);
    // The other way round, "Rocks" is used by one page, and just that page is refreshed.
    EXPECT_EQ(w._refresh_diagrams_for_legend_scheme(rocks->id, "classification"), 1);
    // That page classifies its samples by the legend's own column.
    auto* own_tas = qobject_cast<TasDiagramWidget*>(own_page);
    ASSERT_TRUE(own_tas && own_tas->view->group_style_source);
    // Sample "a" has group G1, so the answer "lava" proves that the page reads the lithology
    // column.
    EXPECT_EQ(own_tas->view->group_style_source->category_for_sample(*w.current_project().all_samples()[0]), "lava");
    EXPECT_FALSE(w._diagram_uses_legend_scheme(own_page, DEFAULT_LEGEND_SCHEME_ID, "global_scheme"));

    // An unknown scheme id puts the page back on the global legend.
    w._legend_scope_changed(true, QStringLiteral("no-such-legend"));
    EXPECT_EQ(own->legend_mode, LEGEND_MODE_GLOBAL);
    EXPECT_EQ(own->legend_scheme_id, w.current_project().active_legend_scheme_id);
}

TEST(MainWindowLegends, PastingADiagramStyleMarksTheProjectModified)
{
    LegendWindow f;
    VaroniteMainWindow& w = *f.window;
    // The style host is a second base beside the widget, so the cast is checked at run time and
    // gives null for a page without it.
    auto* host = dynamic_cast<DiagramPageStyleHost*>(static_cast<QWidget*>(w.tas_page()));
    ASSERT_NE(host, nullptr);
    w.style_actions->copy_diagram_style_from_widget(host);
    EXPECT_EQ(w.statusBar()->currentMessage(), "Estilo del diagrama copiado");
    // Copying reads the page without changing it; the flag must stay clear until the paste.
    EXPECT_FALSE(w.has_unsaved_changes());
    // The style goes back to the page it came from. The paste counts as a change even though the
    // values are the same.
    w.style_actions->paste_diagram_style_to_widget(host);
    EXPECT_EQ(w.statusBar()->currentMessage(), "Estilo compatible del diagrama aplicado");
    EXPECT_TRUE(w.has_unsaved_changes());
    EXPECT_TRUE(w.windowTitle().endsWith(" *"));
}

TEST(MainWindowLegends, EveryPageHasThePresetSelectorAndTheTasPageTheTickRows)
{
    LegendWindow f;
    VaroniteMainWindow& w = *f.window;
    auto* tas = dynamic_cast<DiagramPageStyleHost*>(static_cast<QWidget*>(w.tas_page()));
    ASSERT_NE(tas, nullptr);
    ASSERT_NE(tas->design_preset_combo, nullptr);
    ASSERT_NE(tas->minor_ticks_check, nullptr);
    ASSERT_NE(tas->full_frame_check, nullptr);
    if (auto* afm = dynamic_cast<DiagramPageStyleHost*>(w.afm_page())) {
        EXPECT_NE(afm->design_preset_combo, nullptr);
        // The AFM page has the preset selector but no tick row, so its pointer is null and code
        // that uses these controls has to check for that.
        EXPECT_EQ(afm->minor_ticks_check, nullptr);
    }
    // The test sets the opposite of the current value, so it works whichever way the default is;
    // setting the same value again would send no signal.
    const bool minor = w.tas_page()->diagram->diagram_style().show_minor_ticks;
    tas->minor_ticks_check->setChecked(!minor);
    EXPECT_EQ(w.tas_page()->diagram->diagram_style().show_minor_ticks, !minor);
    EXPECT_TRUE(w.has_unsaved_changes());

    w.set_project_modified(false);
    // Looked up by id, as labels may be translated; `findData` gives -1 when the preset is not in
    // the list.
    const int preset = tas->design_preset_combo->findData(BOLD_PUBLICATION_PRESET_ID);
    ASSERT_GE(preset, 0);
    tas->design_preset_combo->setCurrentIndex(preset);
    // Setting the index from code does not emit `activated`, which Qt keeps for a choice by the
    // user, so the test sends it itself.
    Q_EMIT tas->design_preset_combo->activated(preset);
    // The message may appear in English or as `ui_text` translates it, so either beginning is
    // accepted.
    EXPECT_TRUE(w.statusBar()->currentMessage().startsWith("Design preset applied: ") ||
                w.statusBar()->currentMessage().startsWith(ui_text("Design preset applied: ")));
    EXPECT_TRUE(w.has_unsaved_changes());
}

// The AFM, Piper, Stiff, QAPF and QFR pages in the window draw with the whole legend
// they use: a legend by another column reclassifies their samples, and a View's
// per-sample override reaches the View's page only.

#include "app/main_window.h"
#include "core/legend_operations.h"
#include "core/project.h"
#include "core/project_records.h"
#include "kit_dialog_recorder.h"
#include "main_window_test_support.h"
#include "ui/pages/afm_graphics_view.h"
#include "ui/kit/color_combo.h"
#include "ui/panels/grouped_diagram_tabs.h"
#include "ui/panels/groups_legend.h"
#include "ui/kit/kit_dialogs.h"
#include "ui/panels/legend_schemes.h"
#include "ui/pages/stiff_page.h"

#include <QComboBox>

#include <gtest/gtest.h>

#include <set>

using namespace varonite;
using testing_support::MainWindowFixture;

namespace {

// A sample every one of the five families can draw.
SamplePtr rock(const QString& id, const QString& lithology)
{
    Sample made{.name = id.toUpper(), .sample_id = id, .dataset_id = "ds", .lithology = lithology, .group = "G1"};
    made.chemistry = {{"Na2O", 3.0}, {"K2O", 2.0}, {"FeO", 8.0}, {"MgO", 4.0},  {"SiO2", 52.0}, {"Na", 23.0},
                      {"Ca", 40.0},  {"Mg", 24.0}, {"Cl", 35.0}, {"SO4", 96.0}, {"HCO3", 61.0}, {"Q", 20.0},
                      {"A", 40.0},   {"P", 40.0},  {"Fsp", 30.0}, {"R", 10.0}};
    return make_sample(std::move(made));
}

struct TernaryLegendWindow {
    MainWindowFixture fixture;
    std::unique_ptr<VaroniteMainWindow> window;

    TernaryLegendWindow()
    {
        testing::internal::CaptureStdout();
        window = fixture.make();
        testing::internal::GetCapturedStdout();
        window->current_project().add_datasets({make_dataset(
            Dataset{.name = "ds", .id = "ds", .samples = {rock("a", "lava"), rock("b", "lava"), rock("c", "tuff")}})});
        window->refresh_tas_samples();
        window->legend_table_model()->refresh();
        window->legend_panel()->set_project(&window->current_project());
        window->set_project_modified(false);
        kit_dialogs().information = [](QWidget*, const QString&) {};
    }
    ~TernaryLegendWindow() { reset_kit_dialogs(); }
};

// The fill colours the page's last record draws a sample with: its markers, or its
// Stiff polygon.
std::set<QString> colors_of(QWidget* page, const QString& id)
{
    std::set<QString> out;
    auto* ternary = qobject_cast<AfmDiagramWidget*>(page);
    const RenderedDiagram* rendered = ternary && ternary->view ? ternary->view->rendered() : nullptr;
    if (!rendered) return out;
    for (const RenderPoint& p : rendered->points)
        if (p.sample_id == id && !p.kind.startsWith("legend")) out.insert(p.fill_color);
    for (const RenderPolygon& p : rendered->polygons)
        if (p.kind == "stiff_sample_polygon" && p.annotation_id == id && p.fill_color) out.insert(*p.fill_color);
    return out;
}

QStringList legend_labels(QWidget* page)
{
    QStringList out;
    auto* ternary = qobject_cast<AfmDiagramWidget*>(page);
    if (const RenderedDiagram* rendered = ternary && ternary->view ? ternary->view->rendered() : nullptr)
        for (const RenderLegendEntry& entry : rendered->legend_entries) out << entry.label;
    return out;
}

struct FamilyCase {
    const char* diagram_type;
    bool legend_lists_categories;  // Stiff lists one row per sample
};

const FamilyCase kFamilies[] = {{"AFM", true},
                                {"PIPER_HYDROCHEMISTRY", true},
                                {"STIFF_HYDROCHEMISTRY", false},
                                {"QAP_STRECKEISEN_1967", true},
                                {"QFR_SANDSTONE_CLASSIFICATION", true}};

}  // namespace

TEST(MainWindowTernaryLegends, ALegendByAnotherColumnReclassifiesThePage)
{
    for (const FamilyCase& family : kFamilies) {
        SCOPED_TRACE(family.diagram_type);
        TernaryLegendWindow f;
        VaroniteMainWindow& w = *f.window;
        Record options = Record::object();
        options["name"] = "Rocks";
        const LegendSchemePtr rocks = create_legend_scheme_from_column(w.current_project(), "lithology", &options);
        ASSERT_TRUE(rocks);
        const DiagramInstancePtr own = w.add_diagram_instance(family.diagram_type);
        ASSERT_TRUE(own);
        QWidget* page = w.instance_pages().value(own->id);
        ASSERT_TRUE(qobject_cast<AfmDiagramWidget*>(page));
        w.diagram_tab_widget()->setCurrentWidget(page);
        // On the project's legend the samples' own group decides.
        const QString g1 = w.current_project().group_styles["G1"].marker_color;
        EXPECT_EQ(colors_of(page, "c"), (std::set<QString>{g1}));

        // "This diagram only" with the legend by lithology.
        w.legend_panel()->scheme_combo->setCurrentIndex(
            w.legend_panel()->scheme_combo->findData(rocks->id));
        w.current_project().set_active_legend_scheme(DEFAULT_LEGEND_SCHEME_ID);
        w._legend_scope_changed(true, rocks->id);
        ASSERT_EQ(own->specific_legend_scheme_id, std::optional<QString>(rocks->id));
        const QString lava = rocks->category_styles["lava"].marker_color;
        const QString tuff = rocks->category_styles["tuff"].marker_color;
        ASSERT_NE(lava, tuff);
        EXPECT_EQ(colors_of(page, "a"), (std::set<QString>{lava}));
        EXPECT_EQ(colors_of(page, "c"), (std::set<QString>{tuff}));
        if (family.legend_lists_categories) {
            EXPECT_EQ(legend_labels(page), (QStringList{rocks->category_styles["lava"].legend_label,
                                                        rocks->category_styles["tuff"].legend_label}));
        } else {
            EXPECT_EQ(legend_labels(page), (QStringList{"A", "B", "C"}));
        }
        // The Stiff page's per-sample fill control starts from the legend's colour.
        if (auto* stiff = qobject_cast<StiffDiagramWidget*>(page)) {
            stiff->sample_override_combo->setCurrentIndex(stiff->sample_override_combo->findData("c"));
            EXPECT_EQ(stiff->sample_fill_color_combo->current_color(), tuff);
        }

        // A category edit of that legend restyles the page.
        rocks->category_styles["tuff"].marker_color = "#0a0b0c";
        w._refresh_diagrams_for_legend_scheme(rocks->id, "style");
        EXPECT_EQ(colors_of(page, "c"), (std::set<QString>{"#0a0b0c"}));
    }
}

TEST(MainWindowTernaryLegends, AViewsSampleOverrideReachesOnlyTheViewsPage)
{
    for (const FamilyCase& family : kFamilies) {
        SCOPED_TRACE(family.diagram_type);
        TernaryLegendWindow f;
        VaroniteMainWindow& w = *f.window;
        const DiagramInstancePtr source = w.add_diagram_instance(family.diagram_type);
        ASSERT_TRUE(source);
        QWidget* source_page = w.instance_pages().value(source->id);
        const DiagramInstancePtr copy = w.duplicate_diagram_widget(source_page);
        ASSERT_TRUE(copy);
        ASSERT_TRUE(is_view_diagram_instance(copy.get()));
        QWidget* copy_page = w.instance_pages().value(copy->id);
        ASSERT_TRUE(qobject_cast<AfmDiagramWidget*>(copy_page));
        w.diagram_tab_widget()->setCurrentWidget(copy_page);

        w.select_sample_from_tas("a");
        w.active_style_target = ActiveStyleTarget::SAMPLE_SELECTION;
        w.marker_color_combo->set_current_color("#654321");
        w.apply_style_to_active_target();
        EXPECT_EQ(colors_of(copy_page, "a"), (std::set<QString>{"#654321"}));
        EXPECT_NE(colors_of(copy_page, "b"), (std::set<QString>{"#654321"}));
        EXPECT_FALSE(colors_of(source_page, "a").empty());
        EXPECT_NE(colors_of(source_page, "a"), (std::set<QString>{"#654321"}));
        for (const SamplePtr& s : w.current_project().all_samples()) EXPECT_FALSE(s->has_style_override());
    }
}

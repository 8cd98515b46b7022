// The TAS, Pearce, generic XY, REE and spider, matrix and custom template pages draw
// and write their samples with the whole legend they use: the legend's own column, its
// category styles, and on a View the View's own per-sample styles.

#include "app/main_window.h"
#include "core/legend_classification.h"
#include "core/legend_operations.h"
#include "core/project.h"
#include "core/sample_filters.h"
#include "custom_templates/official_catalog.h"
#include "diagrams/matrix_xy_rendering.h"
#include "diagrams/multielement_rendering.h"
#include "main_window_test_support.h"
#include "ui/kit/color_combo.h"
#include "ui/pages/diagram_page.h"
#include "ui/panels/grouped_diagram_tabs.h"
#include "ui/panels/groups_legend.h"
#include "ui/kit/kit_dialogs.h"
#include "ui/panels/legend_schemes.h"
#include "ui/views/linear_regression_controls.h"
#include "ui/views/resizable_diagram_view.h"

#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <type_traits>

using namespace varonite;
using testing_support::MainWindowFixture;

namespace {

// Every family can plot these: major oxides, the REE and the spider's trace elements.
SamplePtr rock(const QString& id, const QString& lithology, double sio2)
{
    // The group is the same for every rock and the lithology is not, so a page that classified by
    // the wrong column would show one category instead of two.
    Sample made{.name = id.toUpper(), .sample_id = id, .dataset_id = "ds", .lithology = lithology, .group = "G1"};
    // K2O follows SiO2 so that the samples do not share one point: 50 gives (50 - 45) / 5 = 1, 55
    // gives 2 and 60 gives 3. An SiO2 below 45 would make it negative.
    for (const auto& [key, value] : std::initializer_list<std::pair<const char*, double>>{
             {"SiO2", sio2}, {"TiO2", 1.0}, {"Al2O3", 15.0}, {"FeO", 8.0}, {"MgO", 6.0}, {"CaO", 9.0},
             {"Na2O", 3.0}, {"K2O", (sio2 - 45.0) / 5.0}, {"P2O5", 0.2}})
        made.chemistry.insert_or_assign(QString::fromLatin1(key), value);
    const QStringList traces{"Rb", "Cs", "Ba", "Th", "U", "Nb", "Ta", "K", "La", "Ce", "Pb", "Pr", "Sr", "Nd",
                             "Zr", "Hf", "Sm", "Eu", "Ti", "Gd", "Tb", "Dy", "Ho", "Er", "Tm", "Y", "Yb", "Lu"};
    for (const QString& element : traces) made.chemistry.insert_or_assign(element, 10.0);
    // These two replace the 10.0 set by the loop, which gives Nb/Yb = 10 / 2 = 5 and Th/Yb = 1 / 2
    // = 0.5 for the ratio page.
    made.chemistry.insert_or_assign("Th", 1.0);
    made.chemistry.insert_or_assign("Yb", 2.0);
    return make_sample(std::move(made));
}

// The page types of the families, one row each.
const QStringList kPageTypes{"TAS",           "PEARCE_NB_YB_TH_YB",      "GENERIC_XY",
                             "REE_CHONDRITE", "SPIDER_PRIMITIVE_MANTLE", "HARKER_MATRIX",
                             "EWART_1982_SIO2_K2O"};

// Colours are kept as sets per sample id. Comparing with a set of one colour therefore also proves
// that no marker or line of that sample was drawn in another colour.
struct Drawn {
    std::map<QString, std::set<QString>> marker_colors;  // a matrix draws a sample once per panel
    std::map<QString, std::set<QString>> line_colors;    // the REE and spider lines
    QStringList legend_labels;
};

// Brings the different rendering types down to one form. Plain points are read first, then the
// markers that matrix and multielement diagrams hold in lists of their own, so the tests need no
// case per family for markers.
Drawn drawn_by(const RenderedDiagram& rendered)
{
    Drawn out;
    auto add = [&out](const RenderPoint& p) {
        // Points of other kinds are left out, as they stand for no sample and would add colours
        // under foreign ids.
        if (p.kind == QLatin1String("sample")) out.marker_colors[p.sample_id].insert(p.fill_color);
    };
    for (const RenderPoint& p : rendered.points) add(p);
    // The cast gives null for the other diagram types, which then skip this step. A stored marker
    // is turned into a full point first, so the same `add` can read it.
    if (const auto* matrix = dynamic_cast<const RenderedMatrixXYDiagram*>(&rendered))
        for (const MatrixSampleMarker& m : matrix->sample_markers) add(matrix->sample_marker_point(m));
    if (const auto* multi = dynamic_cast<const RenderedMultielementDiagram*>(&rendered)) {
        multi->sample_markers.for_each(false, add);
        // Sample id and line style are looked up by the same index, which ties a colour to its
        // sample.
        for (std::size_t i = 0; i < multi->sample_lines.size(); ++i)
            out.line_colors[multi->sample_line_id(i)].insert(multi->sample_lines.look(i).color);
    }
    // Sample lines may also come as ordinary polylines; these carry the sample's id in
    // `annotation_id`.
    for (const RenderPolyline& line : rendered.polylines)
        if (line.kind == QLatin1String("sample_line")) out.line_colors[line.annotation_id].insert(line.color);
    // Headers are titles inside the legend, not categories, and would break the comparison with
    // the category names.
    for (const RenderLegendEntry& e : rendered.legend_entries)
        if (!e.is_header()) out.legend_labels << e.label;
    return out;
}

// A reading of the page at one moment. `rendered` is borrowed from the view, so the tests take a
// new state after they change a page instead of keeping an old one.
struct PageState {
    const RenderedDiagram* rendered = nullptr;
    std::shared_ptr<const GroupStyleSource> source;
    std::optional<QStringList> regression_categories;  // pages with regression lines
};

// A widget that is no diagram page gives an empty state, which the callers catch by asserting on
// `rendered`.
PageState page_state(QWidget* page)
{
    PageState state;
    DiagramPage* diagram_page = DiagramPage::of(page);
    if (!diagram_page) return state;
    ResizableDiagramGraphicsViewMixin* view = diagram_page->diagram_view();
    state.rendered = view->rendered();
    state.source = view->group_style_source;
    // Without a regression host the optional stays unset, which differs from a host that offers an
    // empty list.
    if (auto* host = dynamic_cast<LinearRegressionHost*>(view)) state.regression_categories = regression_dialog_categories(*host);
    return state;
}

// Members are destroyed in reverse order, so the window goes before the fixture that made it. The
// dialog hooks and the template directory are shared by the whole program, so one instance at a
// time should live.
struct FamilyWindow {
    MainWindowFixture fixture;
    std::unique_ptr<VaroniteMainWindow> window;
    QTemporaryDir dir;

    FamilyWindow()
    {
        // The official templates are read from the source tree, not from beside the test program.
        set_official_template_directory(QStringLiteral(VARONITE_SOURCE_DIR "/custom_templates/official_templates"));
        // Whatever is printed while the window is built is captured and dropped. The second call
        // is needed to end the capture.
        testing::internal::CaptureStdout();
        window = fixture.make();
        testing::internal::GetCapturedStdout();
        window->current_project().add_datasets({make_dataset(Dataset{
            .name = "ds",
            .id = "ds",
            .samples = {rock("a", "basalt", 50.0), rock("b", "basalt", 55.0), rock("c", "andesite", 60.0)}})});
        // The samples were put straight into the project, so the plots, the category table and the
        // legend panel have to be told about them.
        window->refresh_tas_samples();
        window->legend_table_model()->refresh();
        window->legend_panel()->set_project(&window->current_project());
        kit_dialogs().information = [](QWidget*, const QString&) {};
        // A warning is recorded as a test failure with its text, but the test keeps running.
        kit_dialogs().warning = [](QWidget*, const QString& text) { ADD_FAILURE() << text.toStdString(); };
    }
    ~FamilyWindow()
    {
        // Both settings outlive this object. Left in place, they would reach tests that run later
        // in the same program.
        reset_kit_dialogs();
        set_official_template_directory(QString());
    }

    // Adds a page of the given type and makes it the current one, which the window's legend and
    // style calls then work on. Returns null when no instance could be made.
    QWidget* add_page(const QString& type)
    {
        const DiagramInstancePtr instance = window->add_diagram_instance(type);
        if (!instance) return nullptr;
        QWidget* page = window->instance_pages().value(instance->id);
        window->diagram_tab_widget()->setCurrentWidget(page);
        // The legend is shown, so the written file holds its rows.
        if (DiagramPage* diagram_page = DiagramPage::of(page)) {
            diagram_page->document()->diagram_style().show_legend = true;
            diagram_page->diagram_view()->redraw();
        }
        return page;
    }

    // The page's SVG file as lower-case text.
    QString exported_svg(QWidget* page, const QString& name)
    {
        const QString path = dir.filePath(name + ".svg");
        // The hook answers the file question with a fixed path. It holds the path by value because
        // it stays installed after this function returns.
        kit_dialogs().save_file = [path](const SaveFileRequest&) { return path; };
        if (DiagramPage* diagram_page = DiagramPage::of(page)) diagram_page->export_svg();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return {};
        // Lower case makes the search independent of how colours and labels are written; callers
        // must search in lower case too, as with ">g1<".
        return QString::fromUtf8(file.readAll()).toLower();
    }
};

}  // namespace

TEST(MainWindowLegendFamilies, EachPageDrawsAndWritesWithTheLegendColumnItUses)
{
    FamilyWindow f;
    VaroniteMainWindow& w = *f.window;
    Record options = Record::object();
    options["name"] = "Rocks";
    const LegendSchemePtr rocks = create_legend_scheme_from_column(w.current_project(), "lithology", &options);
    ASSERT_TRUE(rocks);
    const QString basalt = rocks->category_styles.at("basalt").marker_color;
    const QString andesite = rocks->category_styles.at("andesite").marker_color;
    // With equal colours the checks below could not tell a basalt from an andesite.
    ASSERT_NE(basalt, andesite);

    for (const QString& type : kPageTypes) {
        SCOPED_TRACE(type.toStdString());
        QWidget* page = f.add_page(type);
        ASSERT_TRUE(page);
        // All three samples share group G1: drawn by group they would look alike.
        w.legend_panel()->scheme_combo->setCurrentIndex(
            w.legend_panel()->scheme_combo->findData(rocks->id));
        w._legend_scope_changed(true, rocks->id);

        // Read after the legend change, since the drawing from before it still used the groups.
        const PageState state = page_state(page);
        ASSERT_TRUE(state.source);
        ASSERT_TRUE(state.rendered);
        const Drawn drawn = drawn_by(*state.rendered);
        EXPECT_EQ(drawn.marker_colors.at("a"), std::set<QString>{basalt});
        EXPECT_EQ(drawn.marker_colors.at("b"), std::set<QString>{basalt});
        EXPECT_EQ(drawn.marker_colors.at("c"), std::set<QString>{andesite});
        // Compared as sets, so neither the order of the rows nor a repeated label matters.
        EXPECT_EQ(std::set<QString>(drawn.legend_labels.begin(), drawn.legend_labels.end()),
                  (std::set<QString>{"basalt", "andesite"}));
        // These two families join a sample's values with a line, which must follow the category's
        // colour like the markers. The other pages have regression lines instead.
        if (type == "REE_CHONDRITE" || type == "SPIDER_PRIMITIVE_MANTLE") {
            EXPECT_EQ(drawn.line_colors.at("a"), std::set<QString>{basalt});
            EXPECT_EQ(drawn.line_colors.at("c"), std::set<QString>{andesite});
        } else {
            // The regression dialog offers the categories the lines are fitted for.
            ASSERT_TRUE(state.regression_categories);
            EXPECT_TRUE(state.regression_categories->contains("basalt"));
            EXPECT_TRUE(state.regression_categories->contains("andesite"));
            EXPECT_FALSE(state.regression_categories->contains("G1"));
        }

        const QString svg = f.exported_svg(page, type);
        // The file is checked apart from the drawing on screen, because an export could still use
        // other styles.
        EXPECT_TRUE(svg.contains(basalt.toLower()));
        EXPECT_TRUE(svg.contains(andesite.toLower()));
        // The angle brackets match a whole text element, so this finds the legend row and not a
        // longer text that holds the word.
        EXPECT_TRUE(svg.contains(">andesite<"));
        EXPECT_FALSE(svg.contains(">g1<"));
    }
}

TEST(MainWindowLegendFamilies, AViewPageDrawsAndWritesItsOwnSampleStyles)
{
    FamilyWindow f;
    VaroniteMainWindow& w = *f.window;
    for (const QString& type : kPageTypes) {
        SCOPED_TRACE(type.toStdString());
        QWidget* project_page = f.add_page(type);
        ASSERT_TRUE(project_page);
        // Duplicating a project page makes a View of it, so both pages show the same samples and
        // can be compared.
        const DiagramInstancePtr copy = w.duplicate_diagram_widget(project_page);
        ASSERT_TRUE(copy);
        ASSERT_TRUE(is_view_diagram_instance(copy.get()));
        QWidget* view_page = w.instance_pages().value(copy->id);
        // The style calls below take no page argument; the View has to be current for the style to
        // land there.
        w.diagram_tab_widget()->setCurrentWidget(view_page);

        // "a" styled on the View only.
        w.select_sample_from_tas("a");
        w.active_style_target = ActiveStyleTarget::SAMPLE_SELECTION;
        w.marker_color_combo->set_current_color("#654321");
        w.apply_style_to_active_target();
        // The colour belongs to the View, so no sample of the project may carry it.
        for (const SamplePtr& s : w.current_project().all_samples()) ASSERT_FALSE(s->has_style_override());

        const PageState view = page_state(view_page);
        ASSERT_TRUE(view.rendered);
        const Drawn on_view = drawn_by(*view.rendered);
        EXPECT_EQ(on_view.marker_colors.at("a"), std::set<QString>{"#654321"});
        // "b" shares both group and lithology with "a", so a style that spread to the category
        // would show up here.
        EXPECT_NE(on_view.marker_colors.at("b"), std::set<QString>{"#654321"});
        if (type == "REE_CHONDRITE" || type == "SPIDER_PRIMITIVE_MANTLE") {
            EXPECT_EQ(on_view.line_colors.at("a"), std::set<QString>{"#654321"});
        }
        // The View and the project page are written under different names, so neither export can
        // be read in place of the other.
        EXPECT_TRUE(f.exported_svg(view_page, type + "-view").contains("#654321"));

        // The project's page keeps the category's look for "a".
        const PageState project = page_state(project_page);
        ASSERT_TRUE(project.rendered);
        EXPECT_NE(drawn_by(*project.rendered).marker_colors.at("a"), std::set<QString>{"#654321"});
        EXPECT_FALSE(f.exported_svg(project_page, type + "-project").contains("#654321"));
        // The selection belongs to the window and would otherwise carry over to the next page
        // type.
        w.clear_selected_samples();
    }
}

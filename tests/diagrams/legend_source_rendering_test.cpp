// The matrix and custom template renderers draw with a whole legend when given one:
// its own classification column, its category styles and a View's per-sample
// overrides, in the markers, the legend rows and the written files.

#include <gtest/gtest.h>

#include "core/diagram/diagram.h"
#include "core/legend_classification.h"
#include "diagrams/custom_template_vector_export.h"
#include "diagrams/matrix_xy_rendering.h"
#include "diagrams/matrix_xy_vector_export.h"
#include "tests/diagrams/custom_template_test_support.h"

#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <set>

using namespace varonite;
using namespace varonite::custom_template_testing;

namespace {

// MgO is derived as sio2 - 3, so sio2 has to stay above 3 for a positive amount; the tests pass 5
// to 7, giving 2 to 4. The default group puts all rocks into "G1", so a look that differs between
// lithologies cannot come from the group.
SamplePtr rock(const QString& id, const QString& lithology, double sio2, const QString& group = "G1")
{
    Sample s;
    s.sample_id = id;
    s.name = id.toUpper();
    s.group = group;
    s.lithology = lithology;
    for (const auto& [key, value] : std::initializer_list<std::pair<const char*, double>>{
             {"SiO2", sio2}, {"MgO", sio2 - 3.0}, {"FeO", 2.0}, {"TiO2", 1.0}, {"Al2O3", 1.5}, {"CaO", 0.9},
             {"Na2O", 0.3}, {"K2O", 0.15}, {"P2O5", 0.02}})
        s.chemistry.insert_or_assign(QString::fromLatin1(key), value);
    return make_sample(std::move(s));
}

// Passes the fields through normalized_group_style, so tests use styles in the normalized form
// rather than raw ones.
GroupStyle style(const QString& name, const QString& color, const QString& shape, int order)
{
    return normalized_group_style({.group_name = name, .marker_shape = shape, .marker_color = color, .order = order});
}

// A legend by lithology, with one sample of the View styled on its own.
std::shared_ptr<const LocalLegendStyleMap> lithology_legend(OrderedMap<QString, SampleStyleOverride> overrides = {})
{
    LegendScheme scheme;
    scheme.id = "rocks";
    scheme.name = "Rocks";
    // This column selects the category by the sample's lithology and leaves its group out of the
    // choice.
    scheme.classification_column = "lithology";
    scheme.categories = {"basalt", "andesite"};
    scheme.category_styles["basalt"] = style("basalt", "#aa0000", "circle", 1);
    scheme.category_styles["andesite"] = style("andesite", "#00aa00", "square", 2);
    // The caller owns the result through the shared pointer. The tests pass legend.get() on to the
    // renderers, so the pointer has to be kept in a local variable for as long as the raw one is
    // in use.
    return std::make_shared<LocalLegendStyleMap>(make_legend_scheme(std::move(scheme)), std::move(overrides));
}

// The visible part of a marker that the tests compare. The ordering is what std::set needs, colour
// first and then shape; equality lets whole sets be compared.
struct Look {
    QString color;
    QString shape;
    bool operator<(const Look& o) const { return std::tie(color, shape) < std::tie(o.color, o.shape); }
    bool operator==(const Look&) const = default;
};
// GoogleTest finds this overload by argument lookup and prints "#aa0000 circle" in a failure
// instead of raw bytes.
void PrintTo(const Look& look, std::ostream* out) { *out << look.color.toStdString() << ' ' << look.shape.toStdString(); }

// Every look each sample is drawn with (a matrix draws a sample once per panel).
std::map<QString, std::set<Look>> sample_looks(const RenderedDiagram& rendered)
{
    // A set folds equal looks into one, so an expected set with a single entry also proves that no
    // panel drew the sample differently.
    std::map<QString, std::set<Look>> looks;
    auto add = [&looks](const RenderPoint& p) {
        // The points of a rendered diagram can include legend markers. They have another kind and
        // would otherwise be collected as a sample.
        if (p.kind == QLatin1String("sample")) looks[p.sample_id].insert({p.fill_color, p.shape});
    };
    for (const RenderPoint& p : rendered.points) add(p);
    // Compact matrix markers are stored outside the points list and have to be turned into points
    // first. For a custom template the cast gives null and this step is skipped.
    if (const auto* matrix = dynamic_cast<const RenderedMatrixXYDiagram*>(&rendered))
        for (const MatrixSampleMarker& m : matrix->sample_markers) add(matrix->sample_marker_point(m));
    return looks;
}

// Keeps the order of the rows, so comparisons check the sorting as well as the names.
QStringList legend_labels(const RenderedDiagram& rendered)
{
    QStringList labels;
    for (const RenderLegendEntry& e : rendered.legend_entries)
        if (!e.is_header()) labels << e.label;
    return labels;
}

using Render = std::function<std::shared_ptr<RenderedDiagram>(std::span<const SamplePtr>, const GroupStyleMap*,
                                                              const GroupStyleSource*)>;
// One way of drawing, behind a common signature, so that each test body can run unchanged over the
// list from families(). The name goes into the failure trace.
struct Family {
    const char* name;
    Render render;
};

// Both diagrams show their legend.
const Diagram& harker()
{
    // Built once inside a lambda because the style must be changed before the diagram becomes
    // const. As a static it lives until the program ends, so the writers below can take its
    // address.
    static const Diagram d = [] {
        Diagram made(DiagramFields{.id = "m", .diagram_type = HARKER_MATRIX_TYPE, .figure_width = 12.0,
                                   .figure_height = 9.2});
        made.diagram_style().show_legend = true;
        return made;
    }();
    return d;
}

// Same pattern as harker(): a local copy is edited first and then kept as a const static.
const Diagram& custom_diagram()
{
    static const Diagram d = [] {
        Diagram made = template_diagram();
        made.diagram_style().show_legend = true;
        return made;
    }();
    return d;
}

std::vector<Family> families()
{
    // The flag is captured by value because the returned function runs after this call has ended;
    // a reference would dangle.
    auto matrix = [](bool compact) {
        return [compact](std::span<const SamplePtr> samples, const GroupStyleMap* map, const GroupStyleSource* source) {
            // The result is stored under its base type to match Render, but the object stays a
            // RenderedMatrixXYDiagram, which sample_looks() relies on for its cast.
            return std::shared_ptr<RenderedDiagram>(std::make_shared<RenderedMatrixXYDiagram>(render_matrix_xy_diagram(
                harker(), {.samples = samples,
                           .group_styles = map,
                           .group_style_source = source,
                           .compact_sample_markers = compact})));
        };
    };
    auto custom = [](CustomDiagramTemplate t) {
        // The template is copied into the returned function for the same reason as the flag above:
        // the parameter is gone by the time a test renders.
        return [t](std::span<const SamplePtr> samples, const GroupStyleMap* map, const GroupStyleSource* source) {
            return std::shared_ptr<RenderedDiagram>(std::make_shared<RenderedCustomTemplateDiagram>(
                render_custom_template_diagram(custom_diagram(), t,
                                               {.samples = samples, .group_styles = map, .group_style_source = source})));
        };
    };
    return {{"matrix", matrix(false)},
            {"matrix with compact markers", matrix(true)},
            {"custom XY template", custom(square_template())},
            {"custom ternary template", custom(ternary_template())}};
}

}  // namespace

TEST(LegendSourceRendering, MarkersAndLegendFollowTheLegendColumnAndTheViewOverrides)
{
    // All three share group G1; the legend sorts them by lithology instead, and the
    // View styles "b2" on its own.
    const std::vector<SamplePtr> samples{rock("b1", "basalt", 5.0), rock("b2", "basalt", 6.0),
                                         rock("a1", "andesite", 7.0)};
    // The grey triangle occurs nowhere in the legend, so any marker that falls back to the group
    // map shows up at once.
    const GroupStyleMap group_map{{"G1", style("G1", "#999999", "triangle_up", 1)}};
    const auto legend = lithology_legend({{"b2", SampleStyleOverride{.marker_color = "#123456"}}});
    for (const Family& family : families()) {
        SCOPED_TRACE(family.name);
        const auto rendered = family.render(samples, &group_map, legend.get());
        const auto looks = sample_looks(*rendered);
        EXPECT_EQ(looks.at("b1"), (std::set<Look>{{"#aa0000", "circle"}}));
        // The override sets only a colour, so the shape still comes from the basalt category.
        EXPECT_EQ(looks.at("b2"), (std::set<Look>{{"#123456", "circle"}}));
        EXPECT_EQ(looks.at("a1"), (std::set<Look>{{"#00aa00", "square"}}));
        // Order 1 and 2 of the category styles decide, not the alphabet, and the override of "b2"
        // adds no row of its own.
        EXPECT_EQ(legend_labels(*rendered), (QStringList{"basalt", "andesite"}));

        // Without the legend the samples' groups pick from the map, as before.
        const auto by_group = family.render(samples, &group_map, nullptr);
        EXPECT_EQ(sample_looks(*by_group).at("a1"), (std::set<Look>{{"#999999", "triangle_up"}}));
        // All samples share one group, so the three lithologies' rows shrink to a single one.
        EXPECT_EQ(legend_labels(*by_group), QStringList{"G1"});
    }
}

TEST(LegendSourceRendering, ACategoryLookNeverTakesTheOwnStyleOfItsFirstSample)
{
    // The first sample of each category carries a style of its own; its category
    // mates must keep the category's look, whether the own style is the sample's
    // (project) or the View's.
    SamplePtr first = rock("b1", "basalt", 5.0);
    first->set_marker_style(QStringLiteral("diamond"), QStringLiteral("#ff00ff"));
    // The styled sample has to come first: the category look could only be spoiled by the sample
    // that is met first.
    const std::vector<SamplePtr> project_samples{first, rock("b2", "basalt", 6.0)};
    const GroupStyleMap group_map{{"G1", style("G1", "#999999", "triangle_up", 1)}};

    // New samples without a style of their own, so that the diamond can come from the View's
    // override alone.
    const std::vector<SamplePtr> view_samples{rock("b1", "basalt", 5.0), rock("b2", "basalt", 6.0)};
    const auto view_legend =
        lithology_legend({{"b1", SampleStyleOverride{.marker_shape = "diamond", .marker_color = "#ff00ff"}}});

    for (const Family& family : families()) {
        SCOPED_TRACE(family.name);
        // The rendered diagram is a temporary that lives to the end of this statement. That is
        // enough, because sample_looks() returns copies.
        const auto project = sample_looks(*family.render(project_samples, &group_map, nullptr));
        EXPECT_EQ(project.at("b1"), (std::set<Look>{{"#ff00ff", "diamond"}}));
        EXPECT_EQ(project.at("b2"), (std::set<Look>{{"#999999", "triangle_up"}}));

        const auto view = sample_looks(*family.render(view_samples, &group_map, view_legend.get()));
        EXPECT_EQ(view.at("b1"), (std::set<Look>{{"#ff00ff", "diamond"}}));
        // The mate takes its look from the legend category, not from the neighbour's override and
        // not from the group map.
        EXPECT_EQ(view.at("b2"), (std::set<Look>{{"#aa0000", "circle"}}));
    }
}

TEST(LegendSourceRendering, WrittenFilesFollowTheLegend)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::vector<SamplePtr> samples{rock("b1", "basalt", 5.0), rock("a1", "andesite", 7.0)};
    const GroupStyleMap group_map{{"G1", style("G1", "#999999", "triangle_up", 1)}};
    const auto legend = lithology_legend({{"a1", SampleStyleOverride{.marker_color = "#123456"}}});
    // A named variable is needed because the export takes the template by address, and it has to
    // outlive the loop that runs the writers.
    const CustomDiagramTemplate square = square_template();

    // The writers capture the locals by reference and run only in the loop below, so samples, map,
    // legend and template must stay in scope until then.
    const std::vector<std::pair<QString, std::function<void(const QString&)>>> writers{
        {"matrix.svg",
         [&](const QString& path) {
             export_matrix_xy_svg(path, {.diagram = &harker(),
                                         .samples = samples,
                                         .group_styles = &group_map,
                                         .group_style_source = legend.get()});
         }},
        {"custom.svg", [&](const QString& path) {
             export_custom_template_svg(path, {.diagram = &custom_diagram(),
                                               .diagram_template = &square,
                                               .samples = samples,
                                               .group_styles = &group_map,
                                               .group_style_source = legend.get()});
         }}};
    for (const auto& [name, write] : writers) {
        SCOPED_TRACE(name.toStdString());
        const QString path = dir.filePath(name);
        write(path);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The text is lowered as a whole so that the case of hex digits does not matter; the
        // searched strings therefore have to be lower case too, as in ">g1<".
        const QString svg = QString::fromUtf8(file.readAll()).toLower();
        EXPECT_TRUE(svg.contains("#aa0000"));  // basalt
        EXPECT_TRUE(svg.contains("#123456"));  // the View's own style of a1
        // The angle brackets tie the match to the complete text of an element, here the legend
        // label.
        EXPECT_TRUE(svg.contains(">andesite<"));
        // The group map was passed along as well, so its colour and label must be absent from the
        // entire file, legend rows included.
        EXPECT_FALSE(svg.contains("#999999"));
        EXPECT_FALSE(svg.contains(">g1<"));
    }
}

// The AFM, Piper, Stiff, QAPF and QFR renderers and writers classify and style their
// samples by a legend source when they are given one: its own column decides the
// category, its per-sample overrides win over the category, and the plain group styles
// (here deliberately misleading) are ignored.

#include <gtest/gtest.h>

#include "core/diagram/diagram.h"
#include "diagrams/afm_rendering.h"
#include "diagrams/afm_vector_export.h"
#include "diagrams/hydro_vector_export.h"
#include "diagrams/piper_rendering.h"
#include "diagrams/qap_rendering.h"
#include "diagrams/qap_vector_export.h"
#include "diagrams/qfr_rendering.h"
#include "diagrams/qfr_vector_export.h"
#include "diagrams/stiff_rendering.h"
#include "tests/diagrams/writer_checks.h"
#include "tests/support/gui_app.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <set>

using namespace varonite;

namespace {

// The four colours are all different, so the colour found on a marker tells who chose it: the
// category, the per-sample override or the plain group. Results are compared as exact strings.
constexpr auto LAVA_COLOR = "#b91c1c";
constexpr auto TUFF_COLOR = "#0f766e";
constexpr auto OVERRIDE_COLOR = "#123456";
constexpr auto GROUP_COLOR = "#facc15";

// A legend by lithology with one per-sample override, as a project's legend or a
// View's copy hands it to the pages.
class LithologyLegend final : public GroupStyleSource {
public:
    // The map keys are the values category_for_sample returns: a sample with lithology "tuff"
    // leads to the second style. The orders 1 and 2 match the row order the legend test expects.
    LithologyLegend()
    {
        _styles.insert({"lava", style("lava", "Lava flows", LAVA_COLOR, 1)});
        _styles.insert({"tuff", style("tuff", "Tuff beds", TUFF_COLOR, 2)});
        _override.marker_color = OVERRIDE_COLOR;
        _override.marker_shape = QStringLiteral("diamond");
    }
    // An unknown category gives null. A found style is returned as a pointer into _styles, which
    // is filled only in the constructor, so the pointer holds as long as the legend lives.
    const GroupStyle* style_for(const QString& category) const override
    {
        const auto it = _styles.find(category);
        return it == _styles.end() ? nullptr : &it->second;
    }
    // Both offers_ methods answer for the source as a whole and look at no sample. Whether one
    // given sample has an override is told by the pointer from style_override_for_sample.
    bool offers_category_for_sample() const override { return true; }
    QString category_for_sample(const Sample& sample) const override { return sample.lithology; }
    bool offers_style_override_for_sample() const override { return true; }
    // Only sample "b" has an override. It shares the lithology "lava" with "a", so a difference in
    // colour between the two can come from nothing but the override.
    const SampleStyleOverride* style_override_for_sample(const Sample& sample) const override
    {
        return sample.sample_id == "b" ? &_override : nullptr;
    }

private:
    // Sets just the name, the label, the colour and the order; the other fields of the style keep
    // their defaults.
    static GroupStyle style(const QString& name, const QString& label, const QString& color, int order)
    {
        GroupStyle s;
        s.group_name = name;
        s.legend_label = label;
        s.marker_color = color;
        s.order = order;
        return s;
    }
    GroupStyleMap _styles;
    SampleStyleOverride _override;
};

// One sample that every family of the five can draw.
SamplePtr rock(const QString& id, const QString& lithology)
{
    // The name is built from the id, so "a" becomes "R-a", the text that the Stiff legend rows are
    // checked against. The group is the same for all rocks, so it can't tell them apart.
    Sample s;
    s.sample_id = id;
    s.name = "R-" + id;
    s.group = "G1";
    s.lithology = lithology;
    // One set of values holds the components of all five diagram types. It is the same for each
    // rock, so the samples differ only by id, name and lithology.
    s.chemistry = {{"Na2O", 3.0}, {"K2O", 2.0}, {"FeO", 8.0}, {"MgO", 4.0},  {"SiO2", 52.0},
                   {"Na", 1.0},   {"Ca", 2.0},  {"Mg", 2.0},  {"Cl", 1.0},   {"SO4", 2.0},
                   {"HCO3", 1.0}, {"Q", 20.0},  {"A", 40.0},  {"P", 40.0},   {"Fsp", 30.0},
                   {"R", 10.0}};
    return make_sample(std::move(s));
}

// Built at the first call and kept until the program ends, so the span that families() stores in
// its closures stays valid. The order a, b, c is also the order of the expected Stiff legend rows.
const std::vector<SamplePtr>& rocks()
{
    static const std::vector<SamplePtr> samples{rock("a", "lava"), rock("b", "lava"), rock("c", "tuff")};
    return samples;
}

// The group styles a page also holds: a style for the samples' own group, which a
// legend source must override.
const GroupStyleMap& group_styles()
{
    // The key "G1" equals the group that rock() gives to its samples, so a renderer without a
    // legend source finds this style for all three of them.
    static const GroupStyleMap styles = [] {
        GroupStyleMap m;
        GroupStyle g;
        g.group_name = "G1";
        g.legend_label = "G1";
        g.marker_color = GROUP_COLOR;
        g.order = 1;
        m.insert({"G1", g});
        return m;
    }();
    return styles;
}

// The fill colours a sample is drawn with: its markers, or its Stiff polygon.
std::set<QString> colors_of(const RenderedDiagram& rendered, const QString& id)
{
    // A set folds the several markers of one sample into one entry when they agree. Comparing it
    // with a single colour thus also proves that no marker of the sample has another colour, and a
    // sample that isn't drawn gives an empty set and fails.
    std::set<QString> out;
    for (const RenderPoint& p : rendered.points)
        if (p.sample_id == id && !p.kind.startsWith("legend")) out.insert(p.fill_color);
    // A Stiff sample is a polygon that carries the sample id in annotation_id. The fill is
    // optional and is tested before it is read.
    for (const RenderPolygon& p : rendered.polygons)
        if (p.kind == "stiff_sample_polygon" && p.annotation_id == id && p.fill_color) out.insert(*p.fill_color);
    return out;
}

// A file that can't be opened reads as an empty array, so the checks that look for a colour in it
// fail.
QByteArray read_all(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The legend is switched on because the tests read the legend entries of the record and look for a
// category label in the SVG.
Diagram with_legend(const QString& type)
{
    Diagram diagram(DiagramFields{.id = type.toLower(), .diagram_type = type});
    diagram.diagram_style().show_legend = true;
    return diagram;
}

// Puts five families with different option and record types behind the same three calls, so that
// each test is one loop. A null legend source means that the plain group styles decide.
struct Family {
    const char* name;
    // Renders with the legend (or without it, given null).
    std::function<std::shared_ptr<RenderedDiagram>(const GroupStyleSource*)> render;
    std::function<void(const QString&, const GroupStyleSource*)> export_svg;
    std::function<void(const QString&, const GroupStyleSource*)> export_pdf;
    bool legend_lists_categories;  // Stiff lists one row per sample instead
};

std::vector<Family> families()
{
    // The diagrams are static because the closures below refer to them directly and are run after
    // this function has returned; locals would be copied into each closure instead.
    static const Diagram afm = with_legend(AFM_DIAGRAM_TYPE);
    static const Diagram piper = with_legend(PIPER_DIAGRAM_TYPE);
    static const Diagram stiff = with_legend(STIFF_DIAGRAM_TYPE);
    static const Diagram qap = with_legend(QAP_DIAGRAM_TYPE);
    static const Diagram qfr = with_legend(QFR_DIAGRAM_TYPE);
    // Only the Stiff calls take a config. It is static for the same reason as the diagrams: its
    // address is passed each time a closure runs.
    static StiffConfig meq = [] {
        StiffConfig c;
        c.input_unit = STIFF_UNIT_MEQ_L;
        return c;
    }();
    // The closures capture this span and the pointer below by value. Both point at function
    // statics, so copying them is cheap and they outlive the returned list.
    const std::span<const SamplePtr> samples = rocks();
    const GroupStyleMap* groups = &group_styles();
    return {
        {"AFM",
         [=](const GroupStyleSource* legend) {
             // The record is created with its own type and then converted to a pointer to the
             // base, so the whole object is kept and destroyed correctly while the tests read only
             // the common part.
             return std::make_shared<RenderedAfmDiagram>(render_afm_diagram(
                 afm, {.samples = samples, .group_styles = groups, .group_style_source = legend}));
         },
         [=](const QString& path, const GroupStyleSource* legend) {
             export_afm_svg(path, {.diagram = &afm, .samples = samples, .group_styles = groups,
                                   .group_style_source = legend});
         },
         [=](const QString& path, const GroupStyleSource* legend) {
             export_afm_pdf(path, {.diagram = &afm, .samples = samples, .group_styles = groups,
                                   .group_style_source = legend});
         },
         true},
        {"Piper",
         [=](const GroupStyleSource* legend) {
             return std::make_shared<RenderedPiperDiagram>(render_piper_diagram(
                 piper, {.samples = samples, .group_styles = groups, .group_style_source = legend}));
         },
         [=](const QString& path, const GroupStyleSource* legend) {
             export_piper_svg(path, {.diagram = &piper, .samples = samples, .group_styles = groups,
                                     .group_style_source = legend});
         },
         [=](const QString& path, const GroupStyleSource* legend) {
             export_piper_pdf(path, {.diagram = &piper, .samples = samples, .group_styles = groups,
                                     .group_style_source = legend});
         },
         true},
        {"Stiff",
         [=](const GroupStyleSource* legend) {
             return std::make_shared<RenderedStiffDiagram>(render_stiff_diagram(
                 stiff, {.config = &meq, .samples = samples, .group_styles = groups, .group_style_source = legend}));
         },
         [=](const QString& path, const GroupStyleSource* legend) {
             export_stiff_svg(path, {.diagram = &stiff, .config = &meq, .samples = samples, .group_styles = groups,
                                     .group_style_source = legend});
         },
         [=](const QString& path, const GroupStyleSource* legend) {
             export_stiff_pdf(path, {.diagram = &stiff, .config = &meq, .samples = samples, .group_styles = groups,
                                     .group_style_source = legend});
         },
         false},
        {"QAPF",
         [=](const GroupStyleSource* legend) {
             return std::make_shared<RenderedQapDiagram>(render_qap_diagram(
                 qap, {.samples = samples, .group_styles = groups, .group_style_source = legend}));
         },
         [=](const QString& path, const GroupStyleSource* legend) {
             export_qap_svg(path, {.diagram = &qap, .samples = samples, .group_styles = groups,
                                   .group_style_source = legend});
         },
         [=](const QString& path, const GroupStyleSource* legend) {
             export_qap_pdf(path, {.diagram = &qap, .samples = samples, .group_styles = groups,
                                   .group_style_source = legend});
         },
         true},
        {"QFR",
         [=](const GroupStyleSource* legend) {
             return std::make_shared<RenderedQfrDiagram>(render_qfr_diagram(
                 qfr, {.samples = samples, .group_styles = groups, .group_style_source = legend}));
         },
         [=](const QString& path, const GroupStyleSource* legend) {
             export_qfr_svg(path, {.diagram = &qfr, .samples = samples, .group_styles = groups,
                                   .group_style_source = legend});
         },
         [=](const QString& path, const GroupStyleSource* legend) {
             export_qfr_pdf(path, {.diagram = &qfr, .samples = samples, .group_styles = groups,
                                   .group_style_source = legend});
         },
         true},
    };
}

}  // namespace

// Renders each family twice, first with a null source and then with the legend, and reads the
// colours from the record rather than from a picture.
TEST(TernaryFamilyLegendSource, MarkersAndLegendFollowTheLegendsColumnAndOverrides)
{
    testing_support::ensure_gui_application();
    const LithologyLegend legend;
    for (const Family& family : families()) {
        // Adds the family's name to the failures of this round; without it a failed comparison
        // wouldn't tell which of the five it came from.
        SCOPED_TRACE(family.name);
        // Without the legend the samples' own group decides.
        const std::shared_ptr<RenderedDiagram> plain = family.render(nullptr);
        // Sample "b" is the one with an override, so this also shows that the override comes from
        // the legend source and is gone without it.
        EXPECT_EQ(colors_of(*plain, "b"), (std::set<QString>{GROUP_COLOR}));

        const std::shared_ptr<RenderedDiagram> rendered = family.render(&legend);
        EXPECT_EQ(colors_of(*rendered, "a"), (std::set<QString>{LAVA_COLOR}));
        EXPECT_EQ(colors_of(*rendered, "b"), (std::set<QString>{OVERRIDE_COLOR}));
        EXPECT_EQ(colors_of(*rendered, "c"), (std::set<QString>{TUFF_COLOR}));

        QStringList labels;
        QStringList fills;
        for (const RenderLegendEntry& entry : rendered->legend_entries) {
            labels << entry.label;
            // An entry without a fill is recorded as an empty string, which keeps the two lists
            // equally long and matches none of the expected colours.
            fills << entry.fill_color.value_or(QString());
        }
        if (family.legend_lists_categories) {
            // The lava row shows the colour of its category although "b" is drawn with the
            // override: an override changes the sample, not the row of its category.
            EXPECT_EQ(labels, (QStringList{"Lava flows", "Tuff beds"}));
            EXPECT_EQ(fills, (QStringList{LAVA_COLOR, TUFF_COLOR}));
        } else {
            // With one row per sample the row follows the sample as drawn, so the row of "b" has
            // the override colour.
            EXPECT_EQ(labels, (QStringList{"R-a", "R-b", "R-c"}));
            EXPECT_EQ(fills, (QStringList{LAVA_COLOR, OVERRIDE_COLOR, TUFF_COLOR}));
        }
    }
}

TEST(TernaryFamilyLegendSource, WritersDrawWithTheLegend)
{
    testing_support::ensure_gui_application();
    const LithologyLegend legend;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Family& family : families()) {
        SCOPED_TRACE(family.name);
        const QString svg = dir.filePath(QString::fromLatin1(family.name) + ".svg");
        family.export_svg(svg, &legend);
        const QByteArray text = read_all(svg);
        EXPECT_TRUE(text.contains(OVERRIDE_COLOR));
        EXPECT_TRUE(text.contains(TUFF_COLOR));
        // The group colour may not appear anywhere in the file, neither on a marker nor in the
        // legend.
        EXPECT_FALSE(text.contains(GROUP_COLOR));
        if (family.legend_lists_categories) {
            EXPECT_TRUE(text.contains("Tuff beds"));
        }

        // The PDF page differs from one drawn by the samples' own group.
        const QString pdf = dir.filePath(QString::fromLatin1(family.name) + ".pdf");
        const QString plain_pdf = dir.filePath(QString::fromLatin1(family.name) + "-plain.pdf");
        family.export_pdf(pdf, &legend);
        family.export_pdf(plain_pdf, nullptr);
        // A colour can't be looked up in the PDF as a hex string as in the SVG, so both pages are
        // turned into pictures and compared.
        const QImage page = writer_checks::render_pdf_page(read_all(pdf));
        const QImage plain_page = writer_checks::render_pdf_page(read_all(plain_pdf));
        ASSERT_FALSE(page.isNull());
        // Images of different sizes compare as unequal, so without this check a mere change of
        // page size would pass for a change of colour below.
        ASSERT_EQ(page.size(), plain_page.size());
        EXPECT_NE(page, plain_page);
    }
}

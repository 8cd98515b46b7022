// Field names and the boundaries they name are drawn over the sample markers, the
// names with a halo of the canvas colour, in SVG and PDF alike: a dense cloud of
// markers never hides where a field ends or what it is called. And where the field
// leaves room, a name stands beside the analyses, not over them.

#include <gtest/gtest.h>

#include "core/diagram/diagram.h"
#include "support/rendered_families.h"
#include "core/sample.h"
#include "custom_templates/official_catalog.h"
#include "diagrams/afm_rendering.h"
#include "diagrams/custom_template_rendering.h"
#include "diagrams/label_placement.h"
#include "diagrams/matrix_xy_rendering.h"
#include "diagrams/multielement_rendering.h"
#include "diagrams/pearce_geometry.h"
#include "diagrams/pearce_rendering.h"
#include "diagrams/piper_rendering.h"
#include "diagrams/qap_geometry.h"
#include "diagrams/qap_rendering.h"
#include "diagrams/qfr_config.h"
#include "diagrams/qfr_rendering.h"
#include "diagrams/simple_pdf.h"
#include "diagrams/spider_config.h"
#include "diagrams/stiff_rendering.h"
#include "diagrams/tas_export.h"
#include "diagrams/tas_rendering.h"
#include "diagrams/vector_export.h"
#include "tests/support/reference_analyses.h"
#include "support/number_text.h"

#include <QByteArray>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace varonite;

namespace {

// Builds a 20 by 10 grid of compositions with unique ids. The column i % 20 drives SiO2 up from 45
// to 75 while MgO and CaO fall; the row i / 20 raises FeO and Na2O. For i = 47, f = 7/19 and g =
// 2/9, giving SiO2 of about 56.1, FeO 4.0 and Na2O 2.67.
std::vector<SamplePtr> cloud()
{
    std::vector<SamplePtr> out;
    for (int i = 0; i < 200; ++i) {
        Sample s;
        s.sample_id = QStringLiteral("s%1").arg(i);
        s.name = s.sample_id;
        const double f = (i % 20) / 19.0;
        // The integer division must happen before the division by 9.0: it yields whole rows 0 to
        // 9, so g runs from exactly 0 to exactly 1.
        const double g = (i / 20) / 9.0;
        const std::pair<const char*, double> values[] = {
            {"SiO2", 45.0 + 30.0 * f}, {"Al2O3", 15.0}, {"FeO", 2.0 + 9.0 * g}, {"MgO", 0.5 + 8.0 * (1.0 - f)},
            {"CaO", 9.0 - 7.0 * f},    {"Na2O", 2.0 + 3.0 * g}, {"K2O", 0.3 + 4.0 * f * g}, {"TiO2", 1.0}};
        for (const auto& [name, value] : values) s.chemistry.insert_or_assign(QString::fromLatin1(name), value);
        out.push_back(make_sample(std::move(s)));
    }
    return out;
}

// Sets just an id and a type and leaves the other fields at their defaults, so the figures here
// differ by type and by the options passed to the renderer.
Diagram diagram_of(const QString& type)
{
    return Diagram(DiagramFields{.id = "d", .diagram_type = type});
}

// One finished SVG with the two class names to look for in it. In an SVG what is written later is
// painted on top, so text offsets in the string stand for stacking order.
struct Layers {
    std::string svg;
    std::string boundary_class;
    std::string name_class;
};

}  // namespace

TEST(NamesOverSamples, SvgDrawsBoundariesAndHaloedNamesAfterTheMarkers)
{
    const std::vector<SamplePtr> samples = cloud();
    const RenderedTasDiagram tas = render_tas_diagram(diagram_of("TAS"), {.samples = samples});
    const Diagram tas_document = diagram_of("TAS");
    const RenderedAfmDiagram afm = render_afm_diagram(diagram_of("AFM"), {.samples = samples});
    const RenderedMatrixXYDiagram frost =
        render_matrix_xy_diagram(diagram_of(FROST_2001_MATRIX_TYPE), {.samples = samples});
    const std::vector<Layers> cases = {
        {tas_svg_document(tas, tas_document).toStdString(), "boundary", "field_label"},
        {rendered_svg_document(afm, {12.0, 9.2}).toStdString(), "afm_irvine_baragar_1971", "afm_field_label"},
        {rendered_svg_document(frost, {12.0, 9.2}).toStdString(),
         "matrix_reference", "matrix_reference_label"},
    };
    for (const Layers& c : cases) {
        SCOPED_TRACE(c.name_class);
        // The last marker is held against the first boundary, so one comparison covers all markers
        // of this class.
        const std::size_t last_marker = c.svg.rfind("class=\"sample\"");
        // The closing quote is part of the search: without it "matrix_reference" would also match
        // "matrix_reference_label", and a name could pass for a boundary.
        const std::size_t first_boundary = c.svg.find("class=\"" + c.boundary_class + "\"");
        const std::size_t first_name = c.svg.find("class=\"" + c.name_class + "\"");
        // These must stop the test rather than just report. npos is the largest size_t, so a
        // missing boundary or name would satisfy the "less than" checks below, and substr at npos
        // would throw.
        ASSERT_NE(last_marker, std::string::npos);
        ASSERT_NE(first_boundary, std::string::npos);
        ASSERT_NE(first_name, std::string::npos);
        EXPECT_LT(last_marker, first_boundary);
        EXPECT_LT(first_boundary, first_name);
        // The name's letters are stroked in the canvas colour under their fill.
        const std::string name = c.svg.substr(first_name, c.svg.find('>', first_name) - first_name);
        // The searched piece runs from the class attribute to the end of the tag, so the style has
        // to be written after the class to be found here.
        EXPECT_NE(name.find("stroke:#ffffff"), std::string::npos) << name;
        EXPECT_NE(name.find("paint-order:stroke"), std::string::npos) << name;
    }
}

TEST(NamesOverSamples, PdfStrokesTheHaloBeforeTheLetters)
{
    SimplePdf pdf(200.0, 100.0);
    pdf.set_font_size(12.0);
    // Standard letters go out as a text operator, which lets the test find the word itself in the
    // page bytes. The searches below also need the page content to be written uncompressed.
    pdf.text(QStringLiteral("Basalt"), 50.0, 50.0,
             {.anchor = QStringLiteral("center"), .color = QStringLiteral("#111827"),
              .halo_color = QStringLiteral("#ffffff"), .halo_width = 3.0});
    // Text outside the standard encoding is drawn as outlines: its halo is a stroke too.
    pdf.text(QStringLiteral("Na₂O"), 50.0, 20.0,
             {.anchor = QStringLiteral("center"), .color = QStringLiteral("#111827"),
              .halo_color = QStringLiteral("#ffffff"), .halo_width = 3.0});
    const std::string page = pdf.to_bytes().toStdString();
    // Text rendering mode 1 strokes the glyph outlines without filling them, which is how PDF
    // draws the halo of ordinary text.
    const std::size_t halo = page.find("1 Tr");
    const std::size_t letters = page.find("(Basalt) Tj", halo);
    ASSERT_NE(halo, std::string::npos);
    // RG sets the stroke colour and w the line width. Both act on what follows, so they are
    // searched backwards from the mode switch; found after it, they would not prove anything about
    // this halo.
    EXPECT_NE(page.rfind("1 1 1 RG", halo), std::string::npos);
    EXPECT_NE(page.rfind("3 w", halo), std::string::npos);
    // The filled letters come after the stroked ones, outside their saved state.
    ASSERT_NE(letters, std::string::npos);
    // The second text also has a halo, yet no second mode switch may appear: its outlines are
    // stroked as paths, which the S operator below shows.
    EXPECT_EQ(page.find("1 Tr", letters), std::string::npos);
    const std::size_t outline = page.find("\nS\n");
    EXPECT_NE(outline, std::string::npos);
    // Without a halo colour nothing is stroked.
    SimplePdf plain(200.0, 100.0);
    // A width alone must not switch the halo on; the colour decides.
    plain.text(QStringLiteral("Basalt"), 50.0, 50.0, {.halo_width = 3.0});
    EXPECT_EQ(plain.to_bytes().toStdString().find("1 Tr"), std::string::npos);
}

namespace {

using testing_support::boxed;
using testing_support::pettijohn_auto_config;

// Pairs a name for failure messages with a call that hides the concrete result type behind
// RenderedDiagram, so one loop can handle all the renderers. The span does not own the samples;
// the caller keeps them alive during the call.
struct Family {
    std::string name;
    std::function<std::unique_ptr<RenderedDiagram>(std::span<const SamplePtr>)> render;
};

// Collects the built-in renderers, the matrix types and the official templates. Template files are
// read when render is called, not while the list is built, so the template directory must be set
// before this call and stay set until the last render.
std::vector<Family> every_family()
{
    std::vector<Family> out = {
        {"TAS", [](auto xs) { return boxed(render_tas_diagram(diagram_of("TAS"), {.samples = xs})); }},
        {"AFM", [](auto xs) { return boxed(render_afm_diagram(diagram_of("AFM"), {.samples = xs})); }},
        {"QAPF", [](auto xs) { return boxed(render_qap_diagram(diagram_of(QAP_DIAGRAM_TYPE), {.samples = xs})); }},
        {"QFR Folk", [](auto xs) { return boxed(render_qfr_diagram(diagram_of(QFR_DIAGRAM_TYPE), {.samples = xs})); }},
        {"QFR Pettijohn",
         [](auto xs) {
             // Same diagram type as the Folk entry; the configuration passed here is what makes it
             // a separate case.
             return boxed(render_qfr_diagram(diagram_of(QFR_DIAGRAM_TYPE),
                                             {.config = &pettijohn_auto_config(), .samples = xs}));
         }},
        {"Pearce", [](auto xs) { return boxed(render_pearce_diagram(diagram_of(PEARCE_NB_YB_TH_YB_TYPE), {.samples = xs})); }},
        {"Piper", [](auto xs) { return boxed(render_piper_diagram(diagram_of(PIPER_DIAGRAM_TYPE), {.samples = xs})); }},
        {"Stiff", [](auto xs) { return boxed(render_stiff_diagram(diagram_of(STIFF_DIAGRAM_TYPE), {.samples = xs})); }},
        {"REE", [](auto xs) { return boxed(render_ree_diagram(diagram_of(REE_CHONDRITE_TYPE), {.samples = xs})); }},
        {"Spider",
         [](auto xs) { return boxed(render_spider_diagram(diagram_of(SPIDER_PRIMITIVE_MANTLE_TYPE), {.samples = xs})); }},
    };
    for (const QString& type : {HARKER_MATRIX_TYPE, FENNER_MATRIX_TYPE, WHALEN_1987_MATRIX_TYPE, FROST_2001_MATRIX_TYPE,
                                FROST_FROST_2008_MATRIX_TYPE, PEARCE_1984_GRANITE_MATRIX_TYPE})
        out.push_back({type.toStdString(), [type](auto xs) {
                           // The type is captured by value because the loop's reference is gone by
                           // the time the returned function runs.
                           return boxed(render_matrix_xy_diagram(diagram_of(type), {.samples = xs}));
                       }});
    for (const OfficialTemplateDefinition& definition : official_template_definitions()) {
        const QString type = definition.diagram_type;
        out.push_back({definition.resource_name.toStdString(), [type](auto xs) {
                           const CustomDiagramTemplate loaded = load_official_template(type);
                           return boxed(render_custom_template_diagram(diagram_of(CUSTOM_TEMPLATE_DIAGRAM_TYPE),
                                                                       loaded, {.samples = xs}));
                       }});
    }
    return out;
}

}  // namespace

// The reference analyses on every family at the default size: no marker is more than a
// quarter covered by the names, keys and notes drawn on the figure.
TEST(NamesOverSamples, NoReferenceAnalysisHidesUnderAText)
{
    // Has to come before every_family(), which lists the templates, and before the renders, which
    // load them.
    set_official_template_directory(QStringLiteral(VARONITE_SOURCE_DIR "/custom_templates/official_templates"));
    const std::vector<SamplePtr> reference = testing_support::reference_analyses();
    for (const Family& family : every_family()) {
        SCOPED_TRACE(family.name);
        const std::unique_ptr<RenderedDiagram> rendered = family.render(reference);
        const RenderPointList& points = rendered->points;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const RenderPoint& look = points.look(i);
            if (is_legend_kind(look.kind)) continue;
            // An edge is stroked half inside and half outside the circle, so half its width is
            // added: radius 4 with an edge of 1 gives a marker of 4.5.
            const LabelMarker marker{points.position(i), look.radius + look.edge_width / 2.0};
            // Shares are summed over the texts, so an area under two overlapping texts counts
            // twice. Two texts hiding 0.15 each give 0.30 and fail, even if they hide the same
            // part.
            double covered = 0.0;
            QString by;
            for (const RenderText& text : rendered->texts) {
                if (is_legend_kind(text.kind) || text.text.trimmed().isEmpty()) continue;
                const double share = marker_cover(label_box(text), marker);
                // Gathers the texts that touch this marker, so a failure names them.
                if (share > 0.0) by += QStringLiteral(" \"%1\"").arg(single_line_label(text.text));
                covered += share;
            }
            EXPECT_LE(covered, 0.25) << points.sample_id(i).toStdString() << " (" << look.kind.toStdString()
                                     << ") is " << covered * 100.0 << " % under" << by.toStdString();
        }
    }
    // The directory is not tied to this test's scope, so it is put back by hand. The loop uses
    // EXPECT, not ASSERT, so a failed check still reaches this line.
    set_official_template_directory(QString());
}

// Where a name finds no free room (a dense cloud), it still stands in its field over the
// markers, with a halo light enough that they show through; names with room keep the
// full halo.
TEST(NamesOverSamples, NamesOverDenseDataGetALightHalo)
{
    // An 80 by 50 grid over the triangle. Q runs from 2 to 92 and the rest is split between A and
    // P by f, so the three add up to 100. For i = 2040, Q is about 47.9, A 26.4 and P 25.7.
    std::vector<SamplePtr> dense;
    for (int i = 0; i < 4000; ++i) {
        Sample s;
        s.sample_id = QStringLiteral("d%1").arg(i);
        s.name = s.sample_id;
        const double f = (i % 80) / 79.0;
        const double g = (i / 80) / 49.0;
        s.chemistry.insert_or_assign(QStringLiteral("Q"), 2.0 + 90.0 * g);
        s.chemistry.insert_or_assign(QStringLiteral("A"), (100.0 - 2.0 - 90.0 * g) * f);
        s.chemistry.insert_or_assign(QStringLiteral("P"), (100.0 - 2.0 - 90.0 * g) * (1.0 - f));
        dense.push_back(make_sample(std::move(s)));
    }
    const RenderedQapDiagram crowded = render_qap_diagram(diagram_of(QAP_DIAGRAM_TYPE), {.samples = dense});
    // The control: the same diagram without samples, where no marker can take room from a name.
    const RenderedQapDiagram empty = render_qap_diagram(diagram_of(QAP_DIAGRAM_TYPE), {});
    int light = 0;
    for (const RenderText& text : crowded.texts)
        if (text.halo && text.halo_opacity < 1.0) ++light;
    EXPECT_GT(light, 0);
    for (const RenderText& text : empty.texts) EXPECT_EQ(text.halo_opacity, 1.0) << text.text.toStdString();
    // The light halo reaches the files.
    const std::string svg = rendered_svg_document(crowded, {12.0, 9.2}).toStdString();
    // Matches the opacity as written, so a change to the value or to its number format must be
    // made here too.
    EXPECT_NE(svg.find("stroke-opacity:0.55;"), std::string::npos);
}

// Over a dense cloud the lines that carry meaning (QAPF boundaries, Piper's grid and
// 50 % guides) and Pearce's reference points are drawn after the markers, each line on
// a casing of the canvas colour wider than itself; with no markers, no casing.
TEST(NamesOverSamples, ReferenceLinesAndPointsStandOverDenseData)
{
    // The waters feed the Piper diagram; the rocks feed both QAPF and Pearce, which is why the
    // samples added below carry Q, A and P together with Nb, Yb and Th.
    std::vector<SamplePtr> waters;
    std::vector<SamplePtr> rocks = cloud();
    for (int i = 0; i < 300; ++i) {
        Sample s;
        s.sample_id = QStringLiteral("w%1").arg(i);
        s.name = s.sample_id;
        const double f = (i % 20) / 19.0;
        const double g = (i / 20) / 14.0;
        s.chemistry = {{"Ca", 1.0 + 4.0 * f}, {"Mg", 1.0 + 3.0 * g}, {"Na", 2.0}, {"K", 0.1},
                       {"HCO3", 1.0 + 3.0 * g}, {"Cl", 1.0 + 4.0 * f}, {"SO4", 2.0}};
        waters.push_back(make_sample(std::move(s)));
        Sample r;
        r.sample_id = QStringLiteral("q%1").arg(i);
        r.name = r.sample_id;
        // Q, A and P are not scaled to 100 here: they add up to 55 at i = 0 and to 165 at i = 299.
        // Nb, Yb and Th stay above zero, so ratios over Yb are finite and positive.
        r.chemistry = {{"Q", 5.0 + 60.0 * g}, {"A", 10.0 + 50.0 * f}, {"P", 40.0},
                       {"Nb", 1.0 + 30.0 * f}, {"Yb", 1.0 + g}, {"Th", 0.1 + 5.0 * f * g}};
        rocks.push_back(make_sample(std::move(r)));
    }
    // The same diagram with and without samples, plus the line classes to check. Each class is
    // expected to have a partner named with "_casing" when there are samples.
    struct Case {
        std::string name;
        std::string svg;
        std::string empty_svg;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"QAPF", rendered_svg_document(render_qap_diagram(diagram_of(QAP_DIAGRAM_TYPE), {.samples = rocks}), {12.0, 9.2}).toStdString(),
         rendered_svg_document(render_qap_diagram(diagram_of(QAP_DIAGRAM_TYPE), {}), {12.0, 9.2}).toStdString(),
         {"qap_field_boundary"}},
        {"Piper", rendered_svg_document(render_piper_diagram(diagram_of(PIPER_DIAGRAM_TYPE), {.samples = waters}), {12.0, 9.2}).toStdString(),
         rendered_svg_document(render_piper_diagram(diagram_of(PIPER_DIAGRAM_TYPE), {}), {12.0, 9.2}).toStdString(),
         {"piper_grid", "piper_dominance_50"}},
    };
    // Reads the first stroke width at or after an offset; 14 is the length of the searched text up
    // to and including its opening quote. The search runs forward, so the width must follow the
    // class within its element.
    auto width_of = [](const std::string& svg, std::size_t at) {
        const std::size_t w = svg.find("stroke-width=\"", at) + 14;
        return testing_support::number_of(std::string_view(svg).substr(w, svg.find('"', w) - w)).value_or(-1.0);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Markers may carry the class "sample" or one ending in "_sample", so both forms are
        // searched and at least one must be present.
        const std::size_t plain = c.svg.rfind("class=\"sample\"");
        const std::size_t own = c.svg.rfind("_sample\"");
        ASSERT_TRUE(plain != std::string::npos || own != std::string::npos);
        // A plain std::max would return npos whenever one form is absent, since npos is the
        // largest value, so the absent form is ruled out first.
        const std::size_t last_marker =
            plain == std::string::npos ? own : own == std::string::npos ? plain : std::max(plain, own);
        for (const std::string& kind : c.lines) {
            const std::size_t first = c.svg.find("class=\"" + kind + "\"");
            const std::size_t casing = c.svg.find("class=\"" + kind + "_casing\"");
            ASSERT_NE(first, std::string::npos) << kind;
            ASSERT_NE(casing, std::string::npos) << kind;
            EXPECT_LT(last_marker, casing) << kind;
            EXPECT_LT(casing, first) << kind;
            // The 17 characters are the whole attribute and the space after it, so another
            // attribute has to follow. Searching for the equals sign and quote keeps stroke-width
            // from matching.
            EXPECT_EQ(c.svg.substr(c.svg.find("stroke=\"", casing), 17), "stroke=\"#ffffff\" ") << kind;
            EXPECT_GT(width_of(c.svg, casing), width_of(c.svg, first)) << kind;
            EXPECT_EQ(c.empty_svg.find("class=\"" + kind + "_casing\""), std::string::npos) << kind;
        }
    }
    // Pearce's reference points after the samples, ringed in the canvas colour.
    const RenderedPearceDiagram pearce = render_pearce_diagram(diagram_of(PEARCE_NB_YB_TH_YB_TYPE), {.samples = rocks});
    // Here the order is read from positions in the point list instead of from SVG text. Optionals
    // keep "none found" apart from index 0.
    std::optional<std::size_t> last_sample;
    std::optional<std::size_t> first_reference;
    for (std::size_t i = 0; i < pearce.points.size(); ++i) {
        if (pearce.points.kind(i) == u"sample") last_sample = i;
        // Stops at the first reference point, while last_sample above is overwritten until the
        // loop ends; the two then bound the gap between the groups.
        if (pearce.points.kind(i) == u"pearce_reference" && !first_reference) {
            first_reference = i;
            EXPECT_EQ(pearce.points.look(i).edge_color, "#ffffff");
        }
    }
    // Both must hold a value before they are dereferenced below.
    ASSERT_TRUE(last_sample && first_reference);
    EXPECT_LT(*last_sample, *first_reference);
}

// Field names and the boundaries they name are drawn over the sample markers, the
// names with a halo of the canvas colour, in SVG and PDF alike: a dense cloud of
// markers never hides where a field ends or what it is called.

#include <gtest/gtest.h>

#include "core/diagram/diagram.h"
#include "core/sample.h"
#include "diagrams/afm_rendering.h"
#include "diagrams/matrix_xy_rendering.h"
#include "diagrams/simple_pdf.h"
#include "diagrams/tas_export.h"
#include "diagrams/tas_rendering.h"
#include "diagrams/vector_export.h"

#include <QByteArray>

#include <string>
#include <utility>
#include <vector>

using namespace varonite;

namespace {

std::vector<SamplePtr> cloud()
{
    std::vector<SamplePtr> out;
    for (int i = 0; i < 200; ++i) {
        Sample s;
        s.sample_id = QStringLiteral("s%1").arg(i);
        s.name = s.sample_id;
        const double f = (i % 20) / 19.0;
        const double g = (i / 20) / 9.0;
        const std::pair<const char*, double> values[] = {
            {"SiO2", 45.0 + 30.0 * f}, {"Al2O3", 15.0}, {"FeO", 2.0 + 9.0 * g}, {"MgO", 0.5 + 8.0 * (1.0 - f)},
            {"CaO", 9.0 - 7.0 * f},    {"Na2O", 2.0 + 3.0 * g}, {"K2O", 0.3 + 4.0 * f * g}, {"TiO2", 1.0}};
        for (const auto& [name, value] : values) s.chemistry.insert_or_assign(QString::fromLatin1(name), value);
        out.push_back(make_sample(std::move(s)));
    }
    return out;
}

Diagram diagram_of(const QString& type)
{
    return Diagram(DiagramFields{.id = "d", .diagram_type = type});
}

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
        const std::size_t last_marker = c.svg.rfind("class=\"sample\"");
        const std::size_t first_boundary = c.svg.find("class=\"" + c.boundary_class + "\"");
        const std::size_t first_name = c.svg.find("class=\"" + c.name_class + "\"");
        ASSERT_NE(last_marker, std::string::npos);
        ASSERT_NE(first_boundary, std::string::npos);
        ASSERT_NE(first_name, std::string::npos);
        EXPECT_LT(last_marker, first_boundary);
        EXPECT_LT(first_boundary, first_name);
        // The name's letters are stroked in the canvas colour under their fill.
        const std::string name = c.svg.substr(first_name, c.svg.find('>', first_name) - first_name);
        EXPECT_NE(name.find("stroke:#ffffff"), std::string::npos) << name;
        EXPECT_NE(name.find("paint-order:stroke"), std::string::npos) << name;
    }
}

TEST(NamesOverSamples, PdfStrokesTheHaloBeforeTheLetters)
{
    SimplePdf pdf(200.0, 100.0);
    pdf.set_font_size(12.0);
    pdf.text(QStringLiteral("Basalt"), 50.0, 50.0,
             {.anchor = QStringLiteral("center"), .color = QStringLiteral("#111827"),
              .halo_color = QStringLiteral("#ffffff"), .halo_width = 3.0});
    // Text outside the standard encoding is drawn as outlines: its halo is a stroke too.
    pdf.text(QStringLiteral("Na₂O"), 50.0, 20.0,
             {.anchor = QStringLiteral("center"), .color = QStringLiteral("#111827"),
              .halo_color = QStringLiteral("#ffffff"), .halo_width = 3.0});
    const std::string page = pdf.to_bytes().toStdString();
    const std::size_t halo = page.find("1 Tr");
    const std::size_t letters = page.find("(Basalt) Tj", halo);
    ASSERT_NE(halo, std::string::npos);
    EXPECT_NE(page.rfind("1 1 1 RG", halo), std::string::npos);
    EXPECT_NE(page.rfind("3 w", halo), std::string::npos);
    // The filled letters come after the stroked ones, outside their saved state.
    ASSERT_NE(letters, std::string::npos);
    EXPECT_EQ(page.find("1 Tr", letters), std::string::npos);
    const std::size_t outline = page.find("\nS\n");
    EXPECT_NE(outline, std::string::npos);
    // Without a halo colour nothing is stroked.
    SimplePdf plain(200.0, 100.0);
    plain.text(QStringLiteral("Basalt"), 50.0, 50.0, {.halo_width = 3.0});
    EXPECT_EQ(plain.to_bytes().toStdString().find("1 Tr"), std::string::npos);
}

// Every family drawn with a realistic sample set, at its default size and at the
// smallest figure size: no two of its names overlap and no name is struck through by
// a boundary line. The boxes come from the text metrics the writers use; the checks
// here walk the boxes point by point rather than reuse the placer's own geometry.

#include <gtest/gtest.h>

#include "core/diagram/diagram.h"
#include "core/diagram/diagram_style.h"
#include "core/sample.h"
#include "custom_templates/template_file.h"
#include "diagrams/afm_rendering.h"
#include "diagrams/custom_template_rendering.h"
#include "diagrams/generic_xy_rendering.h"
#include "diagrams/label_placement.h"
#include "diagrams/matrix_xy_rendering.h"
#include "diagrams/multielement_rendering.h"
#include "diagrams/pearce_rendering.h"
#include "diagrams/piper_rendering.h"
#include "diagrams/qap_rendering.h"
#include "diagrams/qfr_config.h"
#include "diagrams/qfr_rendering.h"
#include "diagrams/stiff_rendering.h"
#include "diagrams/tas_rendering.h"
#include "diagrams/text_metrics.h"

#include <QSet>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <numbers>
#include <utility>
#include <vector>

using namespace varonite;

namespace {

SamplePtr sample(const QString& id, std::initializer_list<std::pair<const char*, double>> values)
{
    Sample s;
    s.sample_id = id;
    s.name = id;
    for (const auto& [name, value] : values) s.chemistry.insert_or_assign(QString::fromLatin1(name), value);
    return make_sample(std::move(s));
}

// A basalt-to-rhyolite suite with majors, traces, REE and a granite's Ga.
std::vector<SamplePtr> rock_suite()
{
    std::vector<SamplePtr> out;
    const double silica[] = {47.5, 51.0, 55.2, 60.1, 66.3, 72.4};
    for (int i = 0; i < 6; ++i) {
        const double f = i / 5.0;
        out.push_back(sample(QStringLiteral("R%1").arg(i),
                             {{"SiO2", silica[i]}, {"TiO2", 1.6 - f}, {"Al2O3", 16.5 - 3.0 * f},
                              {"FeO", 9.5 - 7.5 * f}, {"Fe2O3", 2.0 - f}, {"MnO", 0.18 - 0.12 * f},
                              {"MgO", 7.5 - 7.0 * f}, {"CaO", 10.5 - 9.0 * f}, {"Na2O", 2.6 + 1.2 * f},
                              {"K2O", 0.4 + 4.0 * f}, {"P2O5", 0.25 - 0.15 * f}, {"Th", 1.0 + 14.0 * f},
                              {"Nb", 3.0 + 20.0 * f}, {"Yb", 2.8 - 0.6 * f}, {"Zr", 90.0 + 250.0 * f},
                              {"Y", 25.0 + 15.0 * f}, {"Ce", 15.0 + 60.0 * f}, {"Ga", 17.0 + 5.0 * f},
                              {"La", 6.0 + 35.0 * f}, {"Pr", 1.5 + 7.0 * f}, {"Nd", 8.0 + 25.0 * f},
                              {"Sm", 2.5 + 4.0 * f}, {"Eu", 1.0 + 0.1 * f}, {"Gd", 3.0 + 3.0 * f},
                              {"Tb", 0.5 + 0.4 * f}, {"Dy", 3.5 + 2.0 * f}, {"Ho", 0.8 + 0.3 * f},
                              {"Er", 2.2 + 1.0 * f}, {"Tm", 0.35 + 0.1 * f}, {"Lu", 0.4 + 0.05 * f},
                              {"Rb", 5.0 + 150.0 * f}, {"Ba", 80.0 + 600.0 * f}, {"Sr", 300.0 - 150.0 * f},
                              {"Ta", 0.2 + 1.5 * f}, {"Hf", 2.0 + 5.0 * f}, {"Zn", 90.0 - 40.0 * f},
                              {"Ti", 9000.0 - 7000.0 * f}, {"V", 300.0 - 280.0 * f}, {"Cr", 300.0 - 290.0 * f},
                              {"U", 0.3 + 3.0 * f}, {"Pb", 2.0 + 15.0 * f}, {"Cs", 0.1 + 3.0 * f}}));
    }
    return out;
}

std::vector<SamplePtr> water_suite()
{
    return {sample("W1", {{"Ca", 80.0}, {"Mg", 20.0}, {"Na", 15.0}, {"K", 2.0}, {"HCO3", 280.0}, {"SO4", 40.0}, {"Cl", 20.0}}),
            sample("W2", {{"Ca", 30.0}, {"Mg", 10.0}, {"Na", 150.0}, {"K", 6.0}, {"HCO3", 150.0}, {"SO4", 80.0}, {"Cl", 200.0}}),
            sample("W3", {{"Ca", 120.0}, {"Mg", 45.0}, {"Na", 30.0}, {"K", 3.0}, {"HCO3", 120.0}, {"SO4", 350.0}, {"Cl", 40.0}})};
}

std::vector<SamplePtr> sandstone_suite()
{
    return {sample("S1", {{"Q", 96.0}, {"Fsp", 2.0}, {"R", 2.0}, {"Matrix", 5.0}}),
            sample("S2", {{"Q", 70.0}, {"Fsp", 20.0}, {"R", 10.0}, {"Matrix", 8.0}}),
            sample("S3", {{"Q", 40.0}, {"Fsp", 15.0}, {"R", 45.0}, {"Matrix", 30.0}}),
            sample("S4", {{"Q", 55.0}, {"Fsp", 35.0}, {"R", 10.0}, {"Matrix", 20.0}})};
}

std::vector<SamplePtr> plutonic_suite()
{
    return {sample("P1", {{"Q", 30.0}, {"A", 35.0}, {"P", 35.0}}), sample("P2", {{"Q", 10.0}, {"A", 20.0}, {"P", 70.0}}),
            sample("P3", {{"F", 20.0}, {"A", 50.0}, {"P", 30.0}})};
}

struct Box {
    Point anchor;  // the point the box turns about
    Rect local;    // before the turn
    double angle = 0.0;
};

Box box_of(const RenderText& text)
{
    return {text.position, unturned_text_bounds(text), text.rotation * std::numbers::pi / 180.0};
}

// Inside the box shrunk by `slack` on each side (a hairline touch is no collision).
bool contains(const Box& box, Point p, double slack)
{
    const double dx = p.x - box.anchor.x;
    const double dy = p.y - box.anchor.y;
    const double c = std::cos(box.angle);
    const double s = std::sin(box.angle);
    const double x = box.anchor.x + dx * c + dy * s;
    const double y = box.anchor.y - dx * s + dy * c;
    return x > box.local.left + slack && x < box.local.right - slack && y > box.local.top + slack &&
           y < box.local.bottom - slack;
}

Point turned(const Box& box, Point p)
{
    const double dx = p.x - box.anchor.x;
    const double dy = p.y - box.anchor.y;
    const double c = std::cos(box.angle);
    const double s = std::sin(box.angle);
    return {box.anchor.x + dx * c - dy * s, box.anchor.y + dx * s + dy * c};
}

bool boxes_overlap(const Box& a, const Box& b)
{
    // Points of a dense grid over each box, tested against the other.
    for (const auto& [first, second] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
        const Rect& r = first->local;
        const int nx = std::max(2, static_cast<int>(r.width()));
        const int ny = std::max(2, static_cast<int>(r.height()));
        for (int i = 0; i <= nx; ++i)
            for (int j = 0; j <= ny; ++j) {
                const Point p{r.left + r.width() * i / nx, r.top + r.height() * j / ny};
                if (contains(*second, turned(*first, p), 0.5)) return true;
            }
    }
    return false;
}

bool line_strikes(const Box& box, const LabelSegment& line)
{
    const double length = std::hypot(line.end.x - line.start.x, line.end.y - line.start.y);
    const int steps = std::max(1, static_cast<int>(length * 2.0));
    for (int i = 0; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        if (contains(box, {line.start.x + (line.end.x - line.start.x) * t, line.start.y + (line.end.y - line.start.y) * t},
                     0.5))
            return true;
    }
    return false;
}

struct FamilyCase {
    const char* name;
    std::function<std::unique_ptr<RenderedDiagram>(double width_cm, double height_cm)> render;
    QSet<QString> label_kinds;
    QSet<QString> line_kinds;
    // At 4 x 3 cm the QAPF corner titles with its printed key, the Stiff panel
    // headers, the eight Pettijohn fields with their key and the twelve Whalen panels
    // have no room left; those names (or their numbers) are kept rather than left out.
    bool clear_at_smallest_size = true;
};

Diagram diagram_of(const QString& type, double width_cm, double height_cm)
{
    Diagram d(DiagramFields{.id = "d", .diagram_type = type});
    d.figure_width = width_cm;
    d.figure_height = height_cm;
    return d;
}

template <typename T>
std::unique_ptr<RenderedDiagram> boxed(T&& rendered)
{
    return std::make_unique<std::decay_t<T>>(std::forward<T>(rendered));
}

std::vector<FamilyCase> family_cases()
{
    static const std::vector<SamplePtr> rocks = rock_suite();
    static const std::vector<SamplePtr> waters = water_suite();
    static const std::vector<SamplePtr> sandstones = sandstone_suite();
    static const std::vector<SamplePtr> plutons = plutonic_suite();
    static const QfrConfig pettijohn_auto = [] {
        QfrConfig c;
        c.scheme = PETTIJOHN_1975;
        c.pettijohn_mode = PETTIJOHN_AUTO;
        return c;
    }();
    static const CustomDiagramTemplate wilson =
        load_template(QStringLiteral(VARONITE_FIXTURES_DIR "/../../custom_templates/official_templates/"
                                     "wilson_1989_plutonic_rocks_v2.varonite_template"));
    return {
        {"TAS",
         [](double w, double h) { return boxed(render_tas_diagram(diagram_of(QStringLiteral("TAS"), w, h), {.samples = rocks})); },
         {"field_label"},
         {"boundary"}},
        {"AFM",
         [](double w, double h) {
             return boxed(render_afm_diagram(diagram_of(QStringLiteral("AFM"), w, h), {.samples = rocks}));
         },
         {"afm_field_label", "afm_vertex_label"},
         {"afm_triangle", "afm_irvine_baragar_1971"}},
        {"Pearce Th/Yb-Nb/Yb",
         [](double w, double h) {
             return boxed(render_pearce_diagram(diagram_of(QStringLiteral("PEARCE"), w, h), {.samples = rocks}));
         },
         {KIND_PEARCE_TEMPLATE_LABEL},
         {KIND_PEARCE_MORB_OIB_LOWER, KIND_PEARCE_MORB_OIB_UPPER, KIND_PEARCE_VOLCANIC_ARC}},
        {"Piper",
         [](double w, double h) {
             return boxed(render_piper_diagram(diagram_of(QStringLiteral("PIPER"), w, h), {.samples = waters}));
         },
         {"piper_component_label", "piper_heading"},
         {"piper_cation_outline", "piper_anion_outline", "piper_diamond_outline"}},
        {"Stiff",
         [](double w, double h) {
             return boxed(render_stiff_diagram(diagram_of(QStringLiteral("STIFF"), w, h), {.samples = waters}));
         },
         {"stiff_ion_label", "stiff_panel_title", "stiff_side_header"},
         {},
         false},
        {"QAPF",
         [](double w, double h) {
             return boxed(render_qap_diagram(diagram_of(QAP_DIAGRAM_TYPE, w, h), {.samples = plutons}));
         },
         {"qap_field_label", "qap_vertex_label", "qap_field_key"},
         {"qapf_outline", "qap_field_boundary"},
         false},
        {"QFR Pettijohn auto",
         [](double w, double h) {
             return boxed(render_qfr_diagram(diagram_of(QFR_DIAGRAM_TYPE, w, h),
                                             {.config = &pettijohn_auto, .samples = sandstones}));
         },
         {"qfr_field_label", "qfr_vertex_label", "qfr_panel_title", "qfr_field_key"},
         {"qfr_triangle", "qfr_boundary"},
         false},
        {"QFR Folk",
         [](double w, double h) {
             return boxed(render_qfr_diagram(diagram_of(QFR_DIAGRAM_TYPE, w, h), {.samples = sandstones}));
         },
         {"qfr_field_label", "qfr_vertex_label", "qfr_field_key"},
         {"qfr_triangle", "qfr_boundary"}},
        {"REE",
         [](double w, double h) {
             return boxed(render_ree_diagram(diagram_of(QStringLiteral("REE"), w, h), {.samples = rocks}));
         },
         {"multielement_element_label"},
         {}},
        {"Spider",
         [](double w, double h) {
             return boxed(render_spider_diagram(diagram_of(QStringLiteral("SPIDER"), w, h), {.samples = rocks}));
         },
         {"multielement_element_label"},
         {}},
        {"Whalen matrix",
         [](double w, double h) {
             return boxed(render_matrix_xy_diagram(diagram_of(WHALEN_1987_MATRIX_TYPE, w, h), {.samples = rocks}));
         },
         {"matrix_reference_label"},
         {"matrix_reference"},
         false},
        {"Harker matrix",
         [](double w, double h) {
             return boxed(render_matrix_xy_diagram(diagram_of(HARKER_MATRIX_TYPE, w, h), {.samples = rocks}));
         },
         {"matrix_reference_label"},
         {"matrix_reference"}},
        {"Generic XY",
         [](double w, double h) {
             return boxed(render_generic_xy_diagram(diagram_of(QStringLiteral("GENERIC_XY"), w, h), GenericXYConfig{},
                                                    {.samples = rocks}));
         },
         {"xy_axis_label"},
         {}},
        {"Custom template (Wilson plutonic)",
         [](double w, double h) {
             return boxed(render_custom_template_diagram(diagram_of(CUSTOM_TEMPLATE_DIAGRAM_TYPE, w, h), wilson,
                                                         {.samples = rocks}));
         },
         {"custom_template_text"},
         {"custom_template_polyline"}},
    };
}

// Names that overlap and names struck through by a line, one text each.
QStringList collisions(const RenderedDiagram& rendered, const QSet<QString>& label_kinds,
                       const QSet<QString>& line_kinds)
{
    std::vector<const RenderText*> labels;
    for (const RenderText& t : rendered.texts)
        if (label_kinds.contains(t.kind) && !t.text.trimmed().isEmpty()) labels.push_back(&t);
    const std::vector<LabelSegment> lines =
        label_segments(rendered, [&](const QString& kind) { return line_kinds.contains(kind); });
    QStringList found;
    auto name = [](const RenderText& t) { return QString(t.text).replace(u'\n', u' '); };
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const Box a = box_of(*labels[i]);
        for (std::size_t j = i + 1; j < labels.size(); ++j)
            if (boxes_overlap(a, box_of(*labels[j])))
                found << QStringLiteral("\"%1\" overlaps \"%2\"").arg(name(*labels[i]), name(*labels[j]));
        for (const LabelSegment& line : lines) {
            if (line_strikes(a, line)) {
                found << QStringLiteral("\"%1\" is crossed by a line").arg(name(*labels[i]));
                break;
            }
        }
    }
    return found;
}

}  // namespace

TEST(LabelCollisions, NoFamilyPrintsOneNameOverAnotherOrOverALine)
{
    const std::pair<double, double> sizes[] = {{DEFAULT_FIGURE_WIDTH_CM, DEFAULT_FIGURE_HEIGHT_CM},
                                               {MIN_FIGURE_WIDTH_CM, MIN_FIGURE_HEIGHT_CM}};
    for (const FamilyCase& family : family_cases()) {
        for (const auto& [width, height] : sizes) {
            if (!family.clear_at_smallest_size && width == MIN_FIGURE_WIDTH_CM) continue;
            const std::unique_ptr<RenderedDiagram> rendered = family.render(width, height);
            const QStringList found = collisions(*rendered, family.label_kinds, family.line_kinds);
            EXPECT_TRUE(found.isEmpty()) << family.name << " at " << width << " x " << height << " cm:\n  "
                                         << found.join(QStringLiteral("\n  ")).toStdString();
        }
    }
}

// Every family drawn with a realistic sample set, at its default size and at the
// smallest figure size: no two of its names overlap and no name is struck through by
// a boundary line. The boxes come from the text metrics the writers use; the checks
// here walk the boxes point by point rather than reuse the placer's own geometry.

#include <gtest/gtest.h>

#include "core/diagram/diagram.h"
#include "support/rendered_families.h"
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
#include "diagrams/xy_rendering.h"

#include <QDir>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <numbers>
#include <string>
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
    // As the letters are drawn: the drawing family's advances.
    return {text.position, anchored_text_bounds(text, text.position, drawn_text_extent(text)),
            text.rotation * std::numbers::pi / 180.0};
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
};

Diagram diagram_of(const QString& type, double width_cm, double height_cm)
{
    Diagram d(DiagramFields{.id = "d", .diagram_type = type});
    d.figure_width = width_cm;
    d.figure_height = height_cm;
    return d;
}

using testing_support::boxed;
using testing_support::pettijohn_auto_config;

std::vector<FamilyCase> family_cases()
{
    static const std::vector<SamplePtr> rocks = rock_suite();
    static const std::vector<SamplePtr> waters = water_suite();
    static const std::vector<SamplePtr> sandstones = sandstone_suite();
    static const std::vector<SamplePtr> plutons = plutonic_suite();
    static const QfrConfig& pettijohn_auto = pettijohn_auto_config();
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
         {}},
        {"QAPF",
         [](double w, double h) {
             // Corner titles at the size the page and the exports give them.
             Diagram d = diagram_of(QAP_DIAGRAM_TYPE, w, h);
             d.diagram_style().axis_title_font_size = QAP_DEFAULT_AXIS_TITLE_FONT_SIZE;
             return boxed(render_qap_diagram(d, {.samples = plutons}));
         },
         {"qap_field_label", "qap_vertex_label", "qap_field_key"},
         {"qapf_outline", "qap_field_boundary"}},
        {"QFR Pettijohn auto",
         [](double w, double h) {
             return boxed(render_qfr_diagram(diagram_of(QFR_DIAGRAM_TYPE, w, h),
                                             {.config = &pettijohn_auto, .samples = sandstones}));
         },
         {"qfr_field_label", "qfr_vertex_label", "qfr_panel_title", "qfr_field_key"},
         {"qfr_triangle", "qfr_field_boundary"}},
        {"QFR Folk",
         [](double w, double h) {
             return boxed(render_qfr_diagram(diagram_of(QFR_DIAGRAM_TYPE, w, h), {.samples = sandstones}));
         },
         {"qfr_field_label", "qfr_vertex_label", "qfr_field_key"},
         {"qfr_triangle", "qfr_field_boundary"}},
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
         {"matrix_reference"}},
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

// Names that overlap and names struck through by a line, one text each. Texts of
// `obstacle_kinds` must stay clear of the names but are not held clear of one another.
QStringList collisions(const RenderedDiagram& rendered, const QSet<QString>& label_kinds,
                       const QSet<QString>& line_kinds, const QSet<QString>& obstacle_kinds = {})
{
    std::vector<const RenderText*> labels;
    std::vector<const RenderText*> obstacles;
    for (const RenderText& t : rendered.texts) {
        if (t.text.trimmed().isEmpty()) continue;
        if (label_kinds.contains(t.kind)) labels.push_back(&t);
        else if (obstacle_kinds.contains(t.kind)) obstacles.push_back(&t);
    }
    const std::vector<LabelSegment> lines =
        label_segments(rendered, [&](const QString& kind) { return line_kinds.contains(kind); });
    QStringList found;
    auto name = [](const RenderText& t) { return QString(t.text).replace(u'\n', u' '); };
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const Box a = box_of(*labels[i]);
        for (std::size_t j = i + 1; j < labels.size(); ++j)
            if (boxes_overlap(a, box_of(*labels[j])))
                found << QStringLiteral("\"%1\" overlaps \"%2\"").arg(name(*labels[i]), name(*labels[j]));
        for (const RenderText* other : obstacles)
            if (boxes_overlap(a, box_of(*other)))
                found << QStringLiteral("\"%1\" overlaps \"%2\"").arg(name(*labels[i]), name(*other));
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
            const std::unique_ptr<RenderedDiagram> rendered = family.render(width, height);
            const QStringList found = collisions(*rendered, family.label_kinds, family.line_kinds);
            EXPECT_TRUE(found.isEmpty()) << family.name << " at " << width << " x " << height << " cm:\n  "
                                         << found.join(QStringLiteral("\n  ")).toStdString();
        }
    }
}

namespace {

// The texts of a figure's frame: tick labels, axis titles, the side numbers and corner
// names of a ternary, panel titles and headers.
bool is_frame_text(const QString& kind)
{
    if (kind.startsWith(QLatin1String("legend"))) return false;
    for (const char* part : {"tick_label", "axis_label", "side_tick", "vertex_label", "panel_title", "side_header",
                             "heading", "scale_label", "element_label"})
        if (kind.contains(QLatin1String(part))) return true;
    return false;
}

// Lines that a text must not stand on: everything but the grid and the legend.
bool is_solid_line(const QString& kind)
{
    return !kind.contains(QLatin1String("grid")) && !kind.startsWith(QLatin1String("legend"));
}

CustomDiagramTemplate official(const char* file)
{
    return load_template(QStringLiteral(VARONITE_FIXTURES_DIR "/../../custom_templates/official_templates/") +
                         QString::fromLatin1(file));
}

struct FrameCase {
    QString name;
    std::function<std::unique_ptr<RenderedDiagram>(double width_cm, double height_cm)> render;
};

std::vector<FrameCase> frame_cases()
{
    std::vector<FrameCase> out;
    for (const FamilyCase& family : family_cases())
        out.push_back({QString::fromLatin1(family.name), family.render});
    static const std::vector<SamplePtr> rocks = rock_suite();
    for (const char* file : {"pearce_norry_1979_zr_zr_y_v1.varonite_template",
                             "gorton_schandl_2000_ta_yb_th_yb_v1.varonite_template",
                             "pearce_1996_nb_y_zr_ti_v1.varonite_template",
                             "hollocher_2012_la_yb_nb_prime_la_v1.varonite_template",
                             "hollocher_2012_la_yb_th_nb_prime_v1.varonite_template",
                             "hansen_2002_sr_y_y_v1.varonite_template", "ewart_1982_sio2_k2o_v1.varonite_template",
                             "peccerillo_taylor_1976_sio2_k2o_v1.varonite_template",
                             "wilson_1989_plutonic_rocks_v2.varonite_template",
                             "wood_1980_hf_3_th_ta_v1.varonite_template", "pearce_cann_1973_ti_zr_y_v1.varonite_template",
                             "pearce_cann_1973_ti_zr_sr_v1.varonite_template"}) {
        const CustomDiagramTemplate t = official(file);
        out.push_back({QString::fromLatin1(file), [t](double w, double h) {
                           return boxed(render_custom_template_diagram(
                               diagram_of(CUSTOM_TEMPLATE_DIAGRAM_TYPE, w, h), t, {.samples = rocks}));
                       }});
    }
    // A full grid of Stiff panels (nine by default).
    static const std::vector<SamplePtr> nine_waters = [] {
        std::vector<SamplePtr> out;
        for (int round = 0; round < 3; ++round)
            for (const SamplePtr& w : water_suite()) {
                Sample s = *w;
                s.sample_id += QString::number(round);
                s.name = s.sample_id;
                out.push_back(make_sample(std::move(s)));
            }
        return out;
    }();
    out.push_back({QStringLiteral("Stiff, nine panels"), [](double w, double h) {
                       return boxed(render_stiff_diagram(diagram_of(QStringLiteral("STIFF"), w, h),
                                                         {.samples = nine_waters}));
                   }});
    for (const QString& type : {FROST_2001_MATRIX_TYPE, FROST_FROST_2008_MATRIX_TYPE, PEARCE_1984_GRANITE_MATRIX_TYPE})
        out.push_back({type, [type](double w, double h) {
                           return boxed(render_matrix_xy_diagram(diagram_of(type, w, h), {.samples = rocks}));
                       }});
    return out;
}

bool inside_triangle(Point p, const std::vector<Point>& corners)
{
    double sign = 0.0;
    for (std::size_t i = 0; i < 3; ++i) {
        const Point a = corners[i];
        const Point b = corners[(i + 1) % 3];
        const double cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        if (sign == 0.0) sign = cross;
        else if (cross * sign < 0.0) return false;
    }
    return true;
}

}  // namespace

// The numbers of a figure's frame: tick labels, a ternary's side numbers, a scale's
// values and a profile's element names.
bool is_frame_number(const QString& kind)
{
    for (const char* part : {"tick_label", "side_tick", "scale_label", "element_label"})
        if (kind.contains(QLatin1String(part))) return true;
    return false;
}

// Every size the checks on a whole figure walk: the default, the smallest, a square,
// and the plot of a wide and of a narrow window.
constexpr std::pair<double, double> FIGURE_SIZES[] = {{DEFAULT_FIGURE_WIDTH_CM, DEFAULT_FIGURE_HEIGHT_CM},
                                                      {MIN_FIGURE_WIDTH_CM, MIN_FIGURE_HEIGHT_CM},
                                                      {10.0, 10.0},
                                                      {1366.0 / DISPLAY_UNITS_PER_CM, 768.0 / DISPLAY_UNITS_PER_CM},
                                                      {1100.0 / DISPLAY_UNITS_PER_CM, 760.0 / DISPLAY_UNITS_PER_CM}};

// Tick labels, axis titles, ternary side numbers and panel headers neither overlap
// one another nor stand on a line of the figure ("100" on "Zr (ppm)", "0.1" on "0.09",
// a side number through its own tick), at the default size and at the size of a wide
// window; at the smallest size the titles and headers keep clear of the numbers, of
// one another and of the lines.
TEST(LabelCollisions, FrameTextsStayClearOfTextsAndLines)
{
    // At 4 x 3 cm nine panels or a tick every 20 % cannot all be printed at their
    // size, so there the numbers are not held clear of one another.
    struct FrameSize {
        double width;
        double height;
        bool numbers_among_themselves;
    };
    const FrameSize sizes[] = {{DEFAULT_FIGURE_WIDTH_CM, DEFAULT_FIGURE_HEIGHT_CM, true},
                               {1366.0 / DISPLAY_UNITS_PER_CM, 768.0 / DISPLAY_UNITS_PER_CM, true},
                               {MIN_FIGURE_WIDTH_CM, MIN_FIGURE_HEIGHT_CM, false}};
    for (const FrameCase& frame : frame_cases()) {
        for (const auto& [width, height, numbers_among_themselves] : sizes) {
            const std::unique_ptr<RenderedDiagram> rendered = frame.render(width, height);
            QSet<QString> text_kinds;
            QSet<QString> number_kinds;
            QSet<QString> line_kinds;
            for (const RenderText& t : rendered->texts) {
                if (!is_frame_text(t.kind)) continue;
                if (!numbers_among_themselves && is_frame_number(t.kind)) number_kinds.insert(t.kind);
                else text_kinds.insert(t.kind);
            }
            for (const RenderLine& l : rendered->lines)
                if (is_solid_line(l.kind)) line_kinds.insert(l.kind);
            for (const RenderPolyline& l : rendered->polylines)
                if (is_solid_line(l.kind)) line_kinds.insert(l.kind);
            EXPECT_FALSE(text_kinds.isEmpty()) << frame.name.toStdString();
            const QStringList found = collisions(*rendered, text_kinds, line_kinds, number_kinds);
            EXPECT_TRUE(found.isEmpty()) << frame.name.toStdString() << " at " << width << " x " << height
                                         << " cm:\n  " << found.join(QStringLiteral("\n  ")).toStdString();
        }
    }
}

// No text leaves the canvas, whatever the figure's size: a long rotated axis title of
// a small matrix panel ran past the top edge and was cut off.
TEST(LabelCollisions, EveryTextStaysOnTheCanvas)
{
    for (const FrameCase& frame : frame_cases()) {
        for (const auto& [width, height] : FIGURE_SIZES) {
            const std::unique_ptr<RenderedDiagram> rendered = frame.render(width, height);
            const Rect canvas = rendered->canvas_bounds();
            QStringList outside;
            for (const RenderText& text : rendered->texts) {
                if (text.text.trimmed().isEmpty()) continue;
                // The letters as they are drawn, in the drawing family's advances.
                const LabelBox corners = label_box(text);
                Rect box{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
                for (const Point& p : corners)
                    box = {std::min(box.left, p.x), std::min(box.top, p.y), std::max(box.right, p.x),
                           std::max(box.bottom, p.y)};
                if (box.left < canvas.left - 0.5 || box.top < canvas.top - 0.5 || box.right > canvas.right + 0.5 ||
                    box.bottom > canvas.bottom + 0.5)
                    outside << QStringLiteral("\"%1\" (%2) at %3, %4 .. %5, %6")
                                   .arg(QString(text.text).replace(u'\n', u' '), text.kind)
                                   .arg(box.left)
                                   .arg(box.top)
                                   .arg(box.right)
                                   .arg(box.bottom);
            }
            EXPECT_TRUE(outside.isEmpty()) << frame.name.toStdString() << " at " << width << " x " << height
                                           << " cm on " << canvas.right << " x " << canvas.bottom << ":\n  "
                                           << outside.join(QStringLiteral("\n  ")).toStdString();
        }
    }
}

// A ternary's side numbers stand outside its triangle, never in its fields.
TEST(LabelCollisions, TernarySideNumbersStandOutsideTheTriangle)
{
    for (const char* file : {"wood_1980_hf_3_th_ta_v1.varonite_template", "pearce_cann_1973_ti_zr_y_v1.varonite_template",
                             "pearce_cann_1973_ti_zr_sr_v1.varonite_template"}) {
        const CustomDiagramTemplate t = official(file);
        const RenderedCustomTemplateDiagram rendered =
            render_custom_template_diagram(diagram_of(CUSTOM_TEMPLATE_DIAGRAM_TYPE, 12.0, 9.2), t);
        std::vector<Point> corners;
        for (const RenderLine& line : rendered.lines)
            if (line.kind == QLatin1String("custom_ternary_axis")) corners.push_back(line.start);
        ASSERT_EQ(corners.size(), 3u) << file;
        int numbers = 0;
        for (const RenderText& text : rendered.texts) {
            if (text.kind != QLatin1String("custom_tick_label")) continue;
            ++numbers;
            const Rect box = render_text_bounds(text);
            for (const Point p : {Point{box.left, box.top}, Point{box.right, box.top}, Point{box.left, box.bottom},
                                  Point{box.right, box.bottom}, text.position})
                EXPECT_FALSE(inside_triangle(p, corners)) << file << ": \"" << text.text.toStdString() << "\"";
        }
        EXPECT_GT(numbers, 0) << file;
    }
}

// Names that belong to a place stay at it: each Stiff ion name level with its row
// ("HCO3 + CO3" stood 10 pt above it), QAPF's corner names at their corners
// ("Alkali feldspar" stood 70 pt below, where the printed key filled the room beside
// its corner), and the printed keys a margin in from the canvas edge.
TEST(LabelCollisions, RowAndCornerNamesStayAtTheirPlaces)
{
    static const std::vector<SamplePtr> waters = water_suite();
    static const std::vector<SamplePtr> plutons = plutonic_suite();
    // Each Stiff ion name level with a row, and the "Cations"/"Anions" headers beside
    // their panel's title (its baseline runs through them), at every size.
    for (const auto& [width, height] : FIGURE_SIZES) {
        const std::string where = std::to_string(width) + " x " + std::to_string(height) + " cm";
        const RenderedStiffDiagram stiff =
            render_stiff_diagram(diagram_of(QStringLiteral("STIFF"), width, height), {.samples = waters});
        std::vector<double> rows;
        for (const RenderLine& line : stiff.lines)
            if (line.kind == QLatin1String("stiff_ion_axis")) rows.push_back(line.start.y);
        ASSERT_FALSE(rows.empty()) << where;
        std::vector<double> titles;
        for (const RenderText& text : stiff.texts)
            if (text.kind == QLatin1String("stiff_panel_title")) titles.push_back(text.position.y);
        EXPECT_EQ(titles.size(), 3u) << where;
        int ion_names = 0;
        int headers = 0;
        for (const RenderText& text : stiff.texts) {
            bool level = false;
            if (text.kind == QLatin1String("stiff_ion_label")) {
                ++ion_names;
                level = std::ranges::any_of(rows, [&](double y) { return std::abs(y - text.position.y) < 0.5; });
            } else if (text.kind == QLatin1String("stiff_side_header")) {
                ++headers;
                const Rect box = render_text_bounds(text);
                level = std::ranges::any_of(titles, [&](double y) { return box.top < y && y < box.bottom; });
            } else {
                continue;
            }
            EXPECT_TRUE(level) << QString(text.text).replace(u'\n', u' ').toStdString() << " at y "
                               << text.position.y << " at " << where;
        }
        EXPECT_EQ(ion_names, 18) << where;  // three samples, three rows, two sides
        EXPECT_EQ(headers, 6) << where;
    }

    // Each corner title within two of its lines of its corner, at every size a figure
    // is made at, with the QAPF titles at the size the page and the exports give them.
    static const std::vector<SamplePtr> sandstones = sandstone_suite();
    auto titles_at_corners = [](const RenderedDiagram& rendered,
                                std::initializer_list<std::pair<const char*, Point>> corners, const char* where) {
        for (const auto& [key, corner] : corners) {
            const auto title = std::ranges::find(rendered.texts, QString::fromLatin1(key), &RenderText::text_id);
            ASSERT_NE(title, rendered.texts.end()) << key;
            const Rect box = render_text_bounds(*title);
            const double dx = std::max({box.left - corner.x, 0.0, corner.x - box.right});
            const double dy = std::max({box.top - corner.y, 0.0, corner.y - box.bottom});
            EXPECT_LE(std::hypot(dx, dy), 2.0 * title->font_size * CSS_PX_PER_POINT * SVG_TEXT_LINE_HEIGHT)
                << key << " at " << where;
        }
    };
    for (const auto& [width, height] : FIGURE_SIZES) {
        const std::string where = std::to_string(width) + " x " + std::to_string(height) + " cm";
        Diagram d = diagram_of(QAP_DIAGRAM_TYPE, width, height);
        d.diagram_style().axis_title_font_size = QAP_DEFAULT_AXIS_TITLE_FONT_SIZE;
        const RenderedQapDiagram qapf = render_qap_diagram(d, {.samples = plutons});
        titles_at_corners(qapf,
                          {{"qap_A_title", qapf.triangle_vertices[0]},
                           {"qap_Q_title", qapf.triangle_vertices[1]},
                           {"qap_P_title", qapf.triangle_vertices[2]},
                           {"qap_F_title", qapf.lower_triangle_vertices[1]}},
                          where.c_str());
        const RenderedQfrDiagram folk =
            render_qfr_diagram(diagram_of(QFR_DIAGRAM_TYPE, width, height), {.samples = sandstones});
        titles_at_corners(folk,
                          {{"qfr-folk-fsp-vertex", folk.triangle_vertices[0]},
                           {"qfr-folk-q-vertex", folk.triangle_vertices[1]},
                           {"qfr-folk-r-vertex", folk.triangle_vertices[2]}},
                          where.c_str());
    }
    const RenderedQapDiagram qap = render_qap_diagram(
        diagram_of(QAP_DIAGRAM_TYPE, DEFAULT_FIGURE_WIDTH_CM, DEFAULT_FIGURE_HEIGHT_CM), {.samples = plutons});
    auto keys_keep_a_margin = [](const RenderedDiagram& rendered) {
        for (const RenderText& text : rendered.texts) {
            if (!text.kind.endsWith(QLatin1String("_field_key")) && !text.text_id.contains(QLatin1String("-key-")))
                continue;
            const Rect box = render_text_bounds(text);
            EXPECT_GE(box.left, 12.0) << text.text.toStdString();
            EXPECT_GE(box.top, 12.0) << text.text.toStdString();
            EXPECT_LE(box.right, rendered.original_diagram_canvas_bounds.right - 12.0) << text.text.toStdString();
        }
    };
    keys_keep_a_margin(qap);
    keys_keep_a_margin(render_qfr_diagram(
        diagram_of(QFR_DIAGRAM_TYPE, DEFAULT_FIGURE_WIDTH_CM, DEFAULT_FIGURE_HEIGHT_CM), {.samples = sandstones}));
}

// On the smallest figure every text of an official template (field names, the key to
// its numbered fields, the schematic texts such as Wilson's silica classes, the axis
// numbers) and of the REE and spider profiles (element names, tick numbers) keeps a
// gap to every other: a small figure is the full one drawn smaller, not its names
// piled onto one another ("Ultrabasic" on the key's first row, "RbBa" touching).
TEST(LabelCollisions, SmallTemplatesAndProfilesKeepTheirTextsApart)
{
    static const std::vector<SamplePtr> rocks = rock_suite();
    std::vector<FrameCase> cases;
    const QString folder = QStringLiteral(VARONITE_FIXTURES_DIR "/../../custom_templates/official_templates");
    const QStringList files =
        QDir(folder).entryList({QStringLiteral("*.varonite_template")}, QDir::Files, QDir::Name);
    EXPECT_EQ(files.size(), 13);
    for (const QString& file : files) {
        const CustomDiagramTemplate t = load_template(folder + u'/' + file);
        cases.push_back({file, [t](double w, double h) {
                             return boxed(render_custom_template_diagram(diagram_of(CUSTOM_TEMPLATE_DIAGRAM_TYPE, w, h),
                                                                         t, {.samples = rocks}));
                         }});
    }
    cases.push_back({QStringLiteral("REE"), [](double w, double h) {
                         return boxed(render_ree_diagram(diagram_of(QStringLiteral("REE"), w, h), {.samples = rocks}));
                     }});
    cases.push_back({QStringLiteral("Spider"), [](double w, double h) {
                         return boxed(
                             render_spider_diagram(diagram_of(QStringLiteral("SPIDER"), w, h), {.samples = rocks}));
                     }});

    // Each box grown by this much on every side: two texts closer than about a
    // scene unit read as one word.
    constexpr double GAP = 0.75;
    auto grown = [](Box box) {
        box.local = {box.local.left - GAP, box.local.top - GAP, box.local.right + GAP, box.local.bottom + GAP};
        return box;
    };
    for (const FrameCase& figure : cases) {
        const std::unique_ptr<RenderedDiagram> rendered = figure.render(MIN_FIGURE_WIDTH_CM, MIN_FIGURE_HEIGHT_CM);
        std::vector<const RenderText*> texts;
        for (const RenderText& t : rendered->texts)
            if (!t.text.trimmed().isEmpty() && !t.kind.startsWith(QLatin1String("legend"))) texts.push_back(&t);
        QStringList found;
        auto name = [](const RenderText& t) { return QString(t.text).replace(u'\n', u' '); };
        for (std::size_t i = 0; i < texts.size(); ++i)
            for (std::size_t j = i + 1; j < texts.size(); ++j)
                if (boxes_overlap(grown(box_of(*texts[i])), grown(box_of(*texts[j]))))
                    found << QStringLiteral("\"%1\" (%2) touches \"%3\" (%4)")
                                 .arg(name(*texts[i]), texts[i]->kind, name(*texts[j]), texts[j]->kind);
        EXPECT_TRUE(found.isEmpty()) << figure.name.toStdString() << ":\n  "
                                     << found.join(QStringLiteral("\n  ")).toStdString();
    }
}

namespace {

Box grown_box(Box box, double margin)
{
    box.local = {box.local.left - margin, box.local.top - margin, box.local.right + margin, box.local.bottom + margin};
    return box;
}

}  // namespace

// Names drawn with a halo keep their halos apart, not only their letters: on QAPF
// "Syenite" and "Foid-bearing syenite", on QFR the wackes' names, stood with their
// halos run together into one white blot. In every family that draws haloed names,
// every pair of them keeps a gap of a unit and a half or more between the halos, at
// every figure size.
TEST(LabelCollisions, HaloedNamesKeepTheirHalosApart)
{
    for (const FamilyCase& family : family_cases()) {
        const std::string name = family.name;
        for (const auto& [width, height] : FIGURE_SIZES) {
            SCOPED_TRACE(name + " at " + std::to_string(width) + " x " + std::to_string(height) + " cm");
            const std::unique_ptr<RenderedDiagram> rendered = family.render(width, height);
            std::vector<const RenderText*> haloed;
            for (const RenderText& t : rendered->texts)
                if (t.halo && !t.text.trimmed().isEmpty()) haloed.push_back(&t);
            // The families this is about draw many; the check is not left empty there.
            if (name == "QAPF" || name.rfind("QFR", 0) == 0) {
                EXPECT_GE(haloed.size(), 5u);
            }
            // A unit beyond each halo, less the half unit the walk forgives a touch.
            auto halo_of = [](const RenderText& t) {
                return grown_box(box_of(t), text_halo_width(t.font_size) / 2.0 + 1.0);
            };
            QStringList touching;
            for (std::size_t i = 0; i < haloed.size(); ++i)
                for (std::size_t j = i + 1; j < haloed.size(); ++j)
                    if (boxes_overlap(halo_of(*haloed[i]), halo_of(*haloed[j])))
                        touching << QStringLiteral("\"%1\" / \"%2\"")
                                        .arg(QString(haloed[i]->text).replace(u'\n', u' '),
                                             QString(haloed[j]->text).replace(u'\n', u' '));
            EXPECT_TRUE(touching.isEmpty()) << touching.join(QStringLiteral(", ")).toStdString();
        }
    }
}

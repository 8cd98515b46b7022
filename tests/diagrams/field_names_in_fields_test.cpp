// Every field name stands inside the field it names, whole: on the named side of every
// boundary, never left out (a name with no room shows its number, which a key names),
// and the names of one diagram at one size. The fields are given here from the
// publications' own boundaries, not from the renderers' anchors, so an anchor set in
// the wrong field is caught too.

#include <gtest/gtest.h>

#include "core/diagram/diagram.h"
#include "support/rendered_families.h"
#include "core/sample.h"
#include "custom_templates/official_catalog.h"
#include "diagrams/afm_rendering.h"
#include "diagrams/custom_template_rendering.h"
#include "diagrams/label_placement.h"
#include "diagrams/matrix_xy_rendering.h"
#include "diagrams/qap_rendering.h"
#include "diagrams/qfr_config.h"
#include "diagrams/qfr_rendering.h"
#include "diagrams/tas_rendering.h"
#include "tests/support/reference_analyses.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <span>
#include <vector>

using namespace varonite;

namespace {

SamplePtr rock(const QString& id, double silica, double f)
{
    Sample s;
    s.sample_id = id;
    s.name = id;
    const std::pair<const char*, double> values[] = {
        {"SiO2", silica}, {"TiO2", 1.6 - f},      {"Al2O3", 16.5 - 3.0 * f}, {"FeO", 9.5 - 7.5 * f},
        {"Fe2O3", 2.0 - f}, {"MnO", 0.18},        {"MgO", 7.5 - 7.0 * f},    {"CaO", 10.5 - 9.0 * f},
        {"Na2O", 2.6 + 1.2 * f}, {"K2O", 0.4 + 4.0 * f}, {"P2O5", 0.2}};
    for (const auto& [name, value] : values) s.chemistry.insert_or_assign(QString::fromLatin1(name), value);
    return make_sample(std::move(s));
}

std::vector<SamplePtr> rocks()
{
    std::vector<SamplePtr> out;
    for (int i = 0; i < 6; ++i) out.push_back(rock(QStringLiteral("R%1").arg(i), 47.5 + 5.0 * i, i / 5.0));
    return out;
}

Diagram diagram_of(const QString& type, double width_cm, double height_cm)
{
    Diagram d(DiagramFields{.id = "d", .diagram_type = type});
    d.figure_width = width_cm;
    d.figure_height = height_cm;
    return d;
}

const std::pair<double, double> SIZES[] = {{DEFAULT_FIGURE_WIDTH_CM, DEFAULT_FIGURE_HEIGHT_CM},
                                           {MIN_FIGURE_WIDTH_CM, MIN_FIGURE_HEIGHT_CM}};
// Diagrams of several panels or of many small fields, at sizes a figure is printed at.
const std::pair<double, double> PRINTED_SIZES[] = {{DEFAULT_FIGURE_WIDTH_CM, DEFAULT_FIGURE_HEIGHT_CM}, {9.0, 7.0}};

// The box's corners and centre (rotation included), in scene units.
std::vector<Point> corners_and_centre(const RenderText& text)
{
    const LabelBox box = label_box(text);
    std::vector<Point> out(box.begin(), box.end());
    out.push_back({(box[0].x + box[2].x) / 2.0, (box[0].y + box[2].y) / 2.0});
    return out;
}

double cross(Point o, Point a, Point b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

bool segments_meet(Point a, Point b, Point c, Point d)
{
    const double d1 = cross(c, d, a), d2 = cross(c, d, b), d3 = cross(a, b, c), d4 = cross(a, b, d);
    return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0)) && d1 != 0 && d2 != 0 && d3 != 0 && d4 != 0;
}

// The names a key text names, by number ("7  Quartz syenite" rows).
std::map<QString, QString> key_rows(const RenderText& key)
{
    std::map<QString, QString> rows;
    static const QRegularExpression row(QStringLiteral("^(\\d+)  (.+)$"));
    for (const QString& line : key.text.split(u'\n')) {
        const QRegularExpressionMatch m = row.match(line);
        if (m.hasMatch()) rows[m.captured(1)] = m.captured(2);
    }
    return rows;
}

bool is_number(const QString& text)
{
    bool ok = false;
    text.toInt(&ok);
    return ok;
}

// ---- Families whose fields are cut by drawn boundaries ------------------------------

struct CutFamily {
    const char* name;
    std::function<std::unique_ptr<RenderedDiagram>(double, double)> render;
    QSet<QString> label_kinds;
    QSet<QString> boundary_kinds;
};

using testing_support::boxed;
using testing_support::pettijohn_auto_config;

}  // namespace

// A field name (or its number) lies on the side of every boundary where it was asked
// to stand, whole: no boundary runs through its box, and no boundary parts any corner
// of it from its anchor. All names of one kind share one size.
TEST(FieldNames, StayWholeInTheFieldTheyNameAndShareOneSize)
{
    // Six rocks along a series, and the reference analyses (which the names keep off).
    static std::vector<SamplePtr> suite = [] {
        std::vector<SamplePtr> out = rocks();
        for (const SamplePtr& s : testing_support::reference_analyses()) out.push_back(s);
        return out;
    }();
    static const QfrConfig& pettijohn = pettijohn_auto_config();
    const std::vector<CutFamily> families = {
        {"TAS", [](double w, double h) { return boxed(render_tas_diagram(diagram_of("TAS", w, h), {.samples = suite})); },
         {"field_label"}, {"boundary"}},
        {"AFM", [](double w, double h) { return boxed(render_afm_diagram(diagram_of("AFM", w, h), {.samples = suite})); },
         {"afm_field_label"}, {"afm_triangle", "afm_irvine_baragar_1971"}},
        {"QAPF", [](double w, double h) { return boxed(render_qap_diagram(diagram_of(QAP_DIAGRAM_TYPE, w, h), {.samples = suite})); },
         {"qap_field_label"}, {"qapf_outline", "qap_field_boundary"}},
        {"QFR Folk", [](double w, double h) { return boxed(render_qfr_diagram(diagram_of(QFR_DIAGRAM_TYPE, w, h), {.samples = suite})); },
         {"qfr_field_label"}, {"qfr_triangle", "qfr_field_boundary"}},
        {"QFR Pettijohn",
         [](double w, double h) {
             return boxed(
                 render_qfr_diagram(diagram_of(QFR_DIAGRAM_TYPE, w, h), {.config = &pettijohn, .samples = suite}));
         },
         {"qfr_field_label"}, {"qfr_triangle", "qfr_field_boundary"}},
    };
    for (const CutFamily& family : families) {
        for (const auto& [width, height] : SIZES) {
            SCOPED_TRACE(std::string(family.name) + " at " + std::to_string(width) + " cm");
            const std::unique_ptr<RenderedDiagram> rendered = family.render(width, height);
            const std::vector<LabelSegment> lines = label_segments(
                *rendered, [&](const QString& kind) { return family.boundary_kinds.contains(kind); });
            ASSERT_FALSE(lines.empty());
            std::optional<double> size;
            int names = 0;
            for (const RenderText& text : rendered->texts) {
                if (!family.label_kinds.contains(text.kind) || !text.default_position) continue;
                // A row of a printed key names no field of its own.
                if (!key_rows(text).empty()) continue;
                ++names;
                const QString name = QString(text.text).replace(u'\n', u' ');
                // A number may stand just outside its field on a leader, and is a mark
                // that shrinks to the floor where the names' size finds it no room.
                if (is_number(text.text)) continue;
                if (!size) size = text.font_size;
                EXPECT_DOUBLE_EQ(text.font_size, *size) << name.toStdString();
                const LabelBox box = label_box(text);
                for (const LabelSegment& line : lines)
                    EXPECT_FALSE(label_box_crosses(box, line))
                        << name.toStdString() << " is crossed by a boundary";
                for (const Point& corner : corners_and_centre(text))
                    for (const LabelSegment& line : lines)
                        EXPECT_FALSE(segments_meet(*text.default_position, corner, line.start, line.end))
                            << name.toStdString() << " stands across a boundary from its field";
            }
            EXPECT_GT(names, 1);
        }
    }
}

// AFM: "Tholeiitic" stands wholly above the Irvine-Baragar curve (on the Fe side),
// "Calc-Alkaline" wholly below it.
TEST(FieldNames, AfmNamesStandOnTheirSideOfTheCurve)
{
    // Alone, and beside the reference analyses (JB-2 lies where tholeiitic basalts plot).
    const std::vector<SamplePtr> reference = testing_support::reference_analyses();
    for (const std::span<const SamplePtr> samples : {std::span<const SamplePtr>{}, std::span<const SamplePtr>(reference)})
    for (const auto& [width, height] : SIZES) {
        const RenderedAfmDiagram rendered =
            render_afm_diagram(diagram_of("AFM", width, height), {.samples = samples});
        const RenderPolyline* curve = nullptr;
        for (const RenderPolyline& line : rendered.polylines)
            if (line.kind == u"afm_irvine_baragar_1971") curve = &line;
        ASSERT_TRUE(curve);
        // The curve's height below a scene x (it runs left to right across the field).
        auto curve_y = [&](double x) -> std::optional<double> {
            for (std::size_t i = 1; i < curve->points.size(); ++i) {
                const Point a = curve->points[i - 1], b = curve->points[i];
                if ((a.x - x) * (b.x - x) <= 0.0 && a.x != b.x) return a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
            }
            return std::nullopt;
        };
        int found = 0;
        for (const RenderText& text : rendered.texts) {
            if (text.kind != u"afm_field_label") continue;
            ++found;
            // On the smallest figure a name may show as its number, which the key names.
            if (is_number(text.text) && width == MIN_FIGURE_WIDTH_CM) continue;
            const bool above = text.text == u"Tholeiitic";
            ASSERT_TRUE(above || text.text == u"Calc-Alkaline") << text.text.toStdString();
            for (const Point& corner : corners_and_centre(text)) {
                const std::optional<double> y = curve_y(corner.x);
                if (!y) {
                    // Beyond the curve's ends only the calc-alkaline field lies.
                    EXPECT_FALSE(above) << "Tholeiitic reaches past the curve's ends";
                    continue;
                }
                if (above) EXPECT_LT(corner.y, *y) << "Tholeiitic below the curve at x " << corner.x;
                else EXPECT_GT(corner.y, *y) << "Calc-Alkaline above the curve at x " << corner.x;
            }
        }
        EXPECT_EQ(found, 2);
    }
}

namespace {

// The field a matrix reference name stands for, as a test on data coordinates.
using FieldTest = std::function<bool(double x, double y)>;

double mali(double a, double b, double c, double x) { return (a + b * x) - (c * x) * x; }
bool above_mali_1(double x, double y) { return y > mali(-41.86, 1.112, 0.00572, x); }
bool above_mali_2(double x, double y) { return y > mali(-44.72, 1.094, 0.00527, x); }
bool above_mali_3(double x, double y) { return y > mali(-45.36, 1.0043, 0.00427, x); }

const std::map<QString, FieldTest>& mali_fields()
{
    static const std::map<QString, FieldTest> fields = {
        {"alkalic", [](double x, double y) { return above_mali_1(x, y); }},
        {"alkali-calcic", [](double x, double y) { return above_mali_2(x, y) && !above_mali_1(x, y); }},
        {"calc-alkalic", [](double x, double y) { return above_mali_3(x, y) && !above_mali_2(x, y); }},
        {"calcic", [](double x, double y) { return !above_mali_3(x, y); }},
    };
    return fields;
}

struct MatrixCase {
    QString type;
    // Per panel id, each name's field.
    std::map<QString, std::map<QString, FieldTest>> panels;
};

std::vector<MatrixCase> matrix_cases()
{
    return {
        {FROST_2001_MATRIX_TYPE,
         {{"frost2001_fe_number",
           {{"ferroan", [](double x, double y) { return y > 0.486 + 0.0046 * x; }},
            {"magnesian", [](double x, double y) { return y < 0.486 + 0.0046 * x; }}}},
          {"frost2001_mali", mali_fields()},
          {"frost2001_shand",
           {{"metaluminous", [](double x, double y) { return x < 1.0 && y > 1.0; }},
            {"peraluminous", [](double x, double y) { return x > 1.0 && y > 1.0; }},
            {"peralkaline", [](double, double y) { return y < 1.0; }}}}}},
        {FROST_FROST_2008_MATRIX_TYPE,
         {{"frost2008_fe_number",
           {{"ferroan", [](double x, double y) { return y > 0.46 + 0.005 * x; }},
            {"magnesian", [](double x, double y) { return y < 0.46 + 0.005 * x; }}}},
          {"frost2008_mali", mali_fields()},
          {"frost2008_asi",
           {{"metaluminous", [](double, double y) { return y < 1.0; }},
            {"peraluminous", [](double, double y) { return y > 1.0; }}}},
          {"frost2008_fssi_ai",
           {{"silica-undersaturated", [](double x, double y) { return x < 0.0 && y > 0.0; }},
            {"silica-saturated", [](double x, double y) { return x > 0.0 && y > 0.0; }},
            {"metaluminous (rarely peraluminous)", [](double x, double y) { return x < 0.0 && y > 0.0; }},
            {"metaluminous & peraluminous", [](double x, double y) { return x > 0.0 && y > 0.0; }},
            {"peralkaline", [](double x, double y) { return x > 0.0 && y < 0.0; }},
            {"meta/peraluminous", [](double x, double y) { return x > 0.0 && y > 0.0; }}}}}},
    };
}

bool inside(const Rect& r, Point p) { return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom; }

}  // namespace

// Frost 2001 and Frost & Frost 2008: every name of every panel is shown (as itself or as a
// number its panel's key names), wholly inside its field, all at one size.
TEST(FieldNames, FrostPanelsShowEveryNameInsideItsField)
{
    const std::vector<SamplePtr> suites[] = {rocks(), testing_support::reference_analyses()};
    for (const MatrixCase& c : matrix_cases()) {
        for (const auto& [width, height] : PRINTED_SIZES) for (const std::vector<SamplePtr>& suite : suites) {
            SCOPED_TRACE(c.type.toStdString() + " at " + std::to_string(width) + " cm, " +
                         std::to_string(suite.size()) + " samples");
            const RenderedMatrixXYDiagram rendered =
                render_matrix_xy_diagram(diagram_of(c.type, width, height), {.samples = suite});
            std::optional<double> size;
            for (const RenderedMatrixPanel& panel : rendered.panels) {
                const auto wanted = c.panels.find(panel.panel.id);
                ASSERT_NE(wanted, c.panels.end()) << panel.panel.id.toStdString();
                const Rect& plot = panel.plot_area;
                const XYAxisSpec& xa = panel.spec.x_axis;
                const XYAxisSpec& ya = panel.spec.y_axis;
                auto to_data = [&](Point p) {
                    return Point{xa.minimum + (p.x - plot.left) / plot.width() * (xa.maximum - xa.minimum),
                                 ya.minimum + (plot.bottom - p.y) / plot.height() * (ya.maximum - ya.minimum)};
                };
                std::map<QString, QString> keyed;
                for (const RenderText& text : rendered.texts)
                    if (text.kind == u"matrix_reference_key" && inside(plot, text.position))
                        for (const auto& [number, name] : key_rows(text)) keyed[number] = name;
                QSet<QString> shown;
                for (const RenderText& text : rendered.texts) {
                    if (text.kind != u"matrix_reference_label" || !inside(plot, text.position)) continue;
                    const QString name = is_number(text.text) ? keyed[text.text] : single_line_label(text.text);
                    shown.insert(name);
                    if (!size) size = text.font_size;
                    EXPECT_DOUBLE_EQ(text.font_size, *size) << name.toStdString();
                    const auto field = wanted->second.find(name);
                    ASSERT_NE(field, wanted->second.end()) << "unknown name " << name.toStdString();
                    for (const Point& corner : corners_and_centre(text)) {
                        const Point d = to_data(corner);
                        EXPECT_TRUE(field->second(d.x, d.y))
                            << name.toStdString() << " reaches out of its field at " << d.x << ", " << d.y;
                    }
                }
                for (const auto& [name, test] : wanted->second)
                    EXPECT_TRUE(shown.contains(name)) << name.toStdString() << " is missing from "
                                                      << panel.panel.id.toStdString();
                // A key inside the panel stands in the field of a name it lists, never
                // in another field, where it would read as that field's name.
                for (const RenderText& key : rendered.texts) {
                    if (key.kind != u"matrix_reference_key" || !inside(plot, key.position)) continue;
                    bool in_named_field = false;
                    for (const auto& [number, name] : key_rows(key)) {
                        const auto field = wanted->second.find(name);
                        if (field == wanted->second.end()) continue;
                        in_named_field = in_named_field || std::ranges::all_of(corners_and_centre(key), [&](Point p) {
                                             const Point d = to_data(p);
                                             return field->second(d.x, d.y);
                                         });
                    }
                    EXPECT_TRUE(in_named_field) << "the key \"" << single_line_label(key.text).toStdString()
                                                << "\" stands in a field it does not name";
                }
            }
        }
    }
}

// The official templates' names: each that the publication puts inside a field stands
// there whole, none is left out, and all share one size.
TEST(FieldNames, OfficialTemplateNamesStayInTheirFields)
{
    // Names whose published anchor lies beside their field are checked against the
    // anchor in the catalogue's own test; every other name is in the field of its own
    // id, or the one given here.
    const std::map<QString, QString> field_of = {
        {"label-adakites", "field-adakites"},
        {"label-quartz-diorite-granodiorite", "field-quartz-diorite"},
        {"label-gabbro-lower", "field-gabbro"},
        {"label-gabbro-upper", "field-gabbro"},
        {"label-syeno-diorite", "field-syenodiorite"},
        {"label-syenite-upper-right", "field-syenite"},
        {"label-syenite-central", "field-syenite"},
    };
    const QSet<QString> beside = {"pearce_norry_1979_zr_zr_y/label-within-plate-basalts",
                                  "pearce_norry_1979_zr_zr_y/label-island-arc-basalts",
                                  "pearce_norry_1979_zr_zr_y/label-mid-ocean-ridge-basalts"};
    const QString folder = QStringLiteral(VARONITE_SOURCE_DIR "/custom_templates/official_templates");
    set_official_template_directory(folder);
    const std::vector<SamplePtr> reference = testing_support::reference_analyses();
    for (const OfficialTemplateDefinition& definition : official_template_definitions()) {
        const QString& type = definition.diagram_type;
        const CustomDiagramTemplate loaded = load_official_template(type);
        if (loaded.geometry().texts.empty()) continue;
        for (const auto& [width, height] : PRINTED_SIZES) {
            SCOPED_TRACE(type.toStdString() + " at " + std::to_string(width) + " cm");
            const RenderedCustomTemplateDiagram rendered =
                render_custom_template_diagram(diagram_of(CUSTOM_TEMPLATE_DIAGRAM_TYPE, width, height), loaded,
                                               {.samples = reference});
            std::map<QString, const RenderPolygon*> fields;
            for (const RenderPolygon& polygon : rendered.polygons) fields[polygon.annotation_id] = &polygon;
            QStringList keyed;
            for (const RenderText& text : rendered.texts)
                if (text.kind == u"custom_template_field_key")
                    for (const auto& [number, name] : key_rows(text)) keyed << name;
            std::optional<double> ratio;
            int names = 0;
            for (const TextAnnotation& stored : loaded.geometry().texts) {
                const auto drawn = std::ranges::find_if(rendered.texts, [&](const RenderText& t) {
                    return t.kind == u"custom_template_text" && t.annotation_id == stored.id;
                });
                ASSERT_NE(drawn, rendered.texts.end()) << stored.id.toStdString() << " is left out";
                ++names;
                if (is_number(drawn->text)) EXPECT_TRUE(keyed.contains(single_line_label(stored.text)));
                else EXPECT_EQ(drawn->text, stored.text);
                // One share of the asked size for all.
                if (!ratio) ratio = drawn->font_size / stored.font_size;
                EXPECT_DOUBLE_EQ(drawn->font_size / stored.font_size, *ratio) << stored.id.toStdString();
                if (beside.contains(definition.resource_name.section(u'_', 0, -3) + u'/' + stored.id)) continue;
                const auto mapped = field_of.find(stored.id);
                const QString field_id =
                    mapped != field_of.end() ? mapped->second : QStringLiteral("field-") + stored.id.mid(6);
                if (!fields.contains(field_id)) continue;
                const PointList& outline = fields[field_id]->points;
                for (const Point& corner : corners_and_centre(*drawn)) {
                    bool in = false;
                    for (std::size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++)
                        if ((outline[i].y > corner.y) != (outline[j].y > corner.y) &&
                            corner.x < outline[j].x + (corner.y - outline[j].y) * (outline[i].x - outline[j].x) /
                                                          (outline[i].y - outline[j].y))
                            in = !in;
                    EXPECT_TRUE(in) << stored.id.toStdString() << " reaches out of " << field_id.toStdString();
                }
            }
            EXPECT_GT(names, 1);
        }
    }
    set_official_template_directory(QString());
}

// QAPF: the printed key's rows, the key to the numbered fields and the names read at
// one size.
TEST(FieldNames, QapfKeysShareTheNamesSize)
{
    const std::vector<SamplePtr> reference = testing_support::reference_analyses();
    for (const auto& [width, height] : PRINTED_SIZES) {
        SCOPED_TRACE(std::to_string(width) + " cm");
        const RenderedQapDiagram rendered =
            render_qap_diagram(diagram_of(QAP_DIAGRAM_TYPE, width, height), {.samples = reference});
        std::optional<double> size;
        for (const RenderText& text : rendered.texts) {
            if (text.kind != u"qap_field_label" && text.kind != u"qap_field_key") continue;
            if (!size) size = text.font_size;
            EXPECT_DOUBLE_EQ(text.font_size, *size) << single_line_label(text.text).toStdString();
        }
        EXPECT_TRUE(size);
    }
}

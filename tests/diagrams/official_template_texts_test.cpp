// Every text of every official template stands where its publication puts it: a field
// name inside the field it names, a name printed beside its field at the published
// anchor, and a plot-relative text (given in fractions of the plot, y from the top
// edge down) on the side of the divide and in the class it names, read back in data
// coordinates. Drawn, no official text falls outside the plot or is struck through by
// a line.

#include <gtest/gtest.h>

#include "core/diagram/annotations.h"
#include "core/diagram/diagram.h"
#include "custom_templates/geometry_editing.h"
#include "custom_templates/official_catalog.h"
#include "custom_templates/transform.h"
#include "diagrams/custom_template_rendering.h"
#include "diagrams/label_placement.h"

#include <QSet>

#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

using namespace varonite;

namespace {

class OfficialTemplateTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        set_official_template_directory(QStringLiteral(VARONITE_SOURCE_DIR "/custom_templates/official_templates"));
    }
    void TearDown() override { set_official_template_directory(QString()); }
};

QString short_type(const OfficialTemplateDefinition& definition)
{
    return definition.resource_name.section(u'_', 0, -3);
}

// The Irvine & Baragar (1971) divide as the Wilson template draws it.
double irvine_baragar(double silica)
{
    const std::pair<double, double> line[] = {{39.2, 0.0}, {40.0, 0.4}, {43.2, 2.0}, {45.0, 2.8}, {48.0, 4.0},
                                              {50.0, 4.75}, {53.7, 6.0}, {55.0, 6.4}, {60.0, 8.0}, {65.0, 8.8},
                                              {77.4, 10.0}};
    if (silica <= line[0].first) return -1.0;
    for (std::size_t i = 1; i < std::size(line); ++i)
        if (silica <= line[i].first)
            return line[i - 1].second + (line[i].second - line[i - 1].second) * (silica - line[i - 1].first) /
                                            (line[i].first - line[i - 1].first);
    return line[std::size(line) - 1].second;
}

}  // namespace

TEST_F(OfficialTemplateTexts, EachTextStandsInItsFieldOrAtItsPublishedAnchor)
{
    // Names the publications print beside their fields, at these anchors.
    const std::map<QString, std::pair<double, double>> beside = {
        {"pearce_norry_1979_zr_zr_y/label-within-plate-basalts", {600.0, 5.8}},
        {"pearce_norry_1979_zr_zr_y/label-island-arc-basalts", {17.0, 2.2}},
        {"pearce_norry_1979_zr_zr_y/label-mid-ocean-ridge-basalts", {280.0, 2.3}},
    };
    // Names inside a field whose id is not "field-" and the name's own.
    const std::map<QString, QString> field_of = {
        {"gorton_schandl_2000_ta_yb_th_yb/label-wpb", "field-morb-wpb"},
        {"gorton_schandl_2000_ta_yb_th_yb/label-morb", "field-morb-wpb"},
        {"wilson_1989_plutonic_rocks/label-quartz-diorite-granodiorite", "field-quartz-diorite"},
        {"wilson_1989_plutonic_rocks/label-gabbro-lower", "field-gabbro"},
        {"wilson_1989_plutonic_rocks/label-gabbro-upper", "field-gabbro"},
        {"wilson_1989_plutonic_rocks/label-syeno-diorite", "field-syenodiorite"},
        {"wilson_1989_plutonic_rocks/label-syenite-upper-right", "field-syenite"},
        {"wilson_1989_plutonic_rocks/label-syenite-central", "field-syenite"},
    };
    // Plot-relative texts: what the text says about the point it stands at.
    using Test = std::function<bool(double x, double y)>;
    const std::map<QString, Test> relative = {
        {"wilson_1989_plutonic_rocks/ultrabasic", [](double x, double y) { return x < 45.0 && y > 15.0; }},
        {"wilson_1989_plutonic_rocks/basic", [](double x, double y) { return x > 45.0 && x < 52.0 && y > 15.0; }},
        {"wilson_1989_plutonic_rocks/intermediate",
         [](double x, double y) { return x > 52.0 && x < 63.0 && y > 15.0; }},
        {"wilson_1989_plutonic_rocks/acid", [](double x, double y) { return x > 63.0 && y > 15.0; }},
        {"wilson_1989_plutonic_rocks/alkaline", [](double x, double y) { return y > irvine_baragar(x) && y < 4.0; }},
        {"wilson_1989_plutonic_rocks/subalkaline",
         [](double x, double y) { return y < irvine_baragar(x) && y < 4.0; }},
    };

    QSet<QString> checked;
    for (const OfficialTemplateDefinition& definition : official_template_definitions()) {
        SCOPED_TRACE(definition.diagram_type.toStdString());
        const CustomDiagramTemplate loaded = load_official_template(definition.diagram_type);
        const CustomTemplateTransform transform = custom_template_transform(loaded);
        auto scene = [&](double x, double y) {
            return std::visit([&](const auto& t) { return t.data_to_scene(x, y); }, transform);
        };
        for (const TextAnnotation& text : loaded.geometry().texts) {
            const QString key = short_type(definition) + u'/' + text.id;
            checked.insert(key);
            if (const auto at = beside.find(key); at != beside.end()) {
                EXPECT_EQ(text.x, at->second.first) << key.toStdString();
                EXPECT_EQ(text.y, at->second.second) << key.toStdString();
                continue;
            }
            const auto mapped = field_of.find(key);
            const QString field_id = mapped != field_of.end() ? mapped->second : QStringLiteral("field-") + text.id.mid(6);
            const PolygonAnnotation* field = nullptr;
            for (const PolygonAnnotation& polygon : loaded.geometry().polygons)
                if (polygon.id == field_id) field = &polygon;
            ASSERT_TRUE(field) << key.toStdString() << " names no field";
            std::vector<TemplatePoint> outline;
            for (const AnnotationPoint& v : field->vertices)
                outline.push_back(scene(annotation_number(v, 0), annotation_number(v, 1)));
            EXPECT_TRUE(point_in_polygon(scene(text.x, text.y), outline)) << key.toStdString();
        }
        // Plot fractions read back in data coordinates: x from the left edge, y from
        // the top edge down.
        const Record* overlays = record_find(loaded.metadata, "plot_relative_overlays");
        if (!overlays) continue;
        ASSERT_TRUE(loaded.x_axis && loaded.y_axis);
        const CustomAxisCalibration& xa = *loaded.x_axis;
        const CustomAxisCalibration& ya = *loaded.y_axis;
        for (const Record& overlay : *overlays) {
            for (const Record& text : overlay.at("texts")) {
                const QString key = short_type(definition) + u'/' + QString::fromStdString(text.at("id").get<std::string>());
                checked.insert(key);
                const auto test = relative.find(key);
                ASSERT_NE(test, relative.end()) << key.toStdString() << " has no expected place";
                const double fx = text.at("position").at(0).get<double>();
                const double fy = text.at("position").at(1).get<double>();
                const double x = xa.min_value + fx * (xa.max_value - xa.min_value);
                const double y = ya.max_value - fy * (ya.max_value - ya.min_value);
                EXPECT_TRUE(test->second(x, y)) << key.toStdString() << " at " << x << ", " << y;
            }
        }
    }
    // Every text of the tables is one the files hold.
    for (const auto& [key, anchor] : beside) EXPECT_TRUE(checked.contains(key)) << key.toStdString();
    for (const auto& [key, field] : field_of) EXPECT_TRUE(checked.contains(key)) << key.toStdString();
    for (const auto& [key, test] : relative) EXPECT_TRUE(checked.contains(key)) << key.toStdString();
}

// Drawn at the usual figure size, every official text (the template's names and its
// plot-relative texts) lies inside the plot, and no line of the template or of its
// overlays runs through a plot-relative text.
TEST_F(OfficialTemplateTexts, NoneFallsOutsideThePlotOrUnderALine)
{
    for (const OfficialTemplateDefinition& definition : official_template_definitions()) {
        SCOPED_TRACE(definition.diagram_type.toStdString());
        const CustomDiagramTemplate loaded = load_official_template(definition.diagram_type);
        Diagram diagram(DiagramFields{.id = "d", .diagram_type = CUSTOM_TEMPLATE_DIAGRAM_TYPE});
        const RenderedCustomTemplateDiagram rendered = render_custom_template_diagram(diagram, loaded, {});
        const Rect& plot = rendered.plot_area;
        // The template's boundaries and the divide the plot-relative texts name; the
        // dashed silica verticals are a grid a text may cross.
        std::vector<LabelSegment> lines;
        for (const RenderPolyline& line : rendered.polylines) {
            if (line.kind != u"custom_template_polyline" &&
                !(line.kind == u"custom_template_scientific_overlay" && line.annotation_id.startsWith(u"irvine")))
                continue;
            for (std::size_t i = 1; i < line.points.size(); ++i) lines.push_back({line.points[i - 1], line.points[i]});
        }
        int texts = 0;
        for (const RenderText& text : rendered.texts) {
            const bool relative = text.kind == u"custom_template_schematic_text";
            if (text.kind != u"custom_template_text" && !relative) continue;
            ++texts;
            const LabelBox box = label_box(text);
            for (const Point& corner : box)
                EXPECT_TRUE(corner.x >= plot.left - 0.5 && corner.x <= plot.right + 0.5 &&
                            corner.y >= plot.top - 0.5 && corner.y <= plot.bottom + 0.5)
                    << QString(text.text).replace(u'\n', u' ').toStdString() << " reaches out of the plot";
            if (!relative) continue;
            for (const LabelSegment& line : lines)
                EXPECT_FALSE(label_box_crosses(box, line)) << text.text.toStdString() << " is struck through";
        }
        EXPECT_EQ(texts > 0, definition.diagram_type != EWART_1982_SIO2_K2O_TYPE);
    }
}

// The golden templates: one Cartesian and one ternary template file in which every
// field the file holds has a distinctive, non-default value. Loading them must give
// exactly the values written out below (independently of the writer), and so must
// saving and loading again: a field that the writer drops, empties or renames, or
// that the reader stops taking, fails here.

#include "custom_templates/template_file.h"

#include "core/json_io.h"
#include "data_io/qstring_printer.h"
#include "support/record_printers.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <variant>

namespace varonite {
namespace {

// The directory macro must expand to a string literal, because the compiler joins it to the
// relative path inside QStringLiteral. The test's case table keeps references to these two
// constants, so they have to outlive it.
const QString GOLDEN_XY = QStringLiteral(VARONITE_FIXTURES_DIR "/templates/golden_xy.varonite_template");
const QString GOLDEN_TERNARY = QStringLiteral(VARONITE_FIXTURES_DIR "/templates/golden_ternary.varonite_template");

// Builds a point short enough to write whole vertex lists inline below.
AnnotationPoint xy(double x, double y) { return AnnotationPoint{x, y}; }

// Runs on the fixture as loaded and again on its saved copy, so it may depend only on the template
// and not on where it came from. A failed ASSERT leaves this function but not the calling test,
// which still goes on to its later steps.
void expect_xy_template(const CustomDiagramTemplate& t)
{
    EXPECT_EQ(t.id, "tmpl-golden-7f3a");
    EXPECT_EQ(t.name, QStringLiteral("Golden Zr/Y ñ"));
    EXPECT_EQ(t.diagram_type, CUSTOM_XY_DIAGRAM_TYPE);
    EXPECT_EQ(t.source_image_path, QStringLiteral("/scans/golden plate 3.png"));
    EXPECT_EQ(t.source_image_size, (ImagePixelSize{1600, 1200}));
    EXPECT_EQ(t.created_at, "2024-11-05T08:09:10.123456+00:00");
    EXPECT_FALSE(t.ternary_calibration.has_value());

    // Fatal, because the next line dereferences the axis.
    ASSERT_TRUE(t.x_axis);
    const CustomAxisCalibration& x = *t.x_axis;
    EXPECT_EQ(x.label, "Zr/Y ratio");
    EXPECT_EQ(x.variable, "Zr/Y");
    EXPECT_EQ(x.min_value, 1.0);
    EXPECT_EQ(x.max_value, 1000.0);
    EXPECT_EQ(x.scale, CustomAxisScale::LOG);
    // The steps between the two points are 912.5 - 112.5 = 800 and 40.25 - 640.25 = -600, so the
    // length is 1000 and the direction (0.8, -0.6). Changing either point means recomputing the
    // three derived values below.
    EXPECT_EQ(x.origin_scene_point, (TemplatePoint{112.5, 640.25}));
    EXPECT_EQ(x.end_scene_point, (TemplatePoint{912.5, 40.25}));
    // Derived from the two traced points (a 3-4-5 triangle, traced upwards).
    EXPECT_EQ(x.unit_vector, (TemplatePoint{0.8, -0.6}));
    EXPECT_EQ(x.length, 1000.0);
    // The angle of (0.8, -0.6) has no exact binary value, so this one comparison allows a few
    // units in the last place where its neighbours are exact.
    EXPECT_DOUBLE_EQ(x.angle_degrees, -36.86989764584402);
    // The tick settings are left out on this axis and given on the y axis, so both the absent and
    // the present state are covered.
    EXPECT_FALSE(x.major_tick_interval);
    EXPECT_FALSE(x.minor_tick_interval);
    EXPECT_FALSE(x.tick_origin);

    ASSERT_TRUE(t.y_axis);
    const CustomAxisCalibration& y = *t.y_axis;
    // The label and the variable name the same oxides in opposite order, so swapping the two
    // fields, or rewriting one from the other, fails.
    EXPECT_EQ(y.label, "K2O + Na2O (wt%)");
    EXPECT_EQ(y.variable, "Na2O + K2O");
    EXPECT_EQ(y.min_value, -10.0);
    EXPECT_EQ(y.max_value, 50.0);
    EXPECT_EQ(y.scale, CustomAxisScale::LINEAR);
    EXPECT_EQ(y.origin_scene_point, (TemplatePoint{96.0, 688.0}));
    EXPECT_EQ(y.end_scene_point, (TemplatePoint{96.0, 48.0}));
    // A vertical axis traced upwards: x stays at 96 and y goes from 688 to 48, which gives length
    // 640, direction (0, -1) and -90 degrees.
    EXPECT_EQ(y.unit_vector, (TemplatePoint{0.0, -1.0}));
    EXPECT_EQ(y.length, 640.0);
    EXPECT_EQ(y.angle_degrees, -90.0);
    EXPECT_EQ(y.major_tick_interval, 10.0);
    EXPECT_EQ(y.minor_tick_interval, 2.5);
    // The tick origin differs from the axis minimum of -10, so a reader that put the minimum in
    // its place would be caught.
    EXPECT_EQ(y.tick_origin, -5.0);

    const CustomTemplateGeometry& g = t.geometry();
    // The size check is fatal because element 0 is read next; the polygon and text lists below
    // follow the same pattern.
    ASSERT_EQ(g.lines.size(), 1u);
    const LineAnnotation& line = g.lines[0];
    EXPECT_EQ(line.id, "boundary-ab");
    EXPECT_EQ(line.name, QStringLiteral("Boundary ß"));
    EXPECT_EQ(line.points, (std::vector<AnnotationPoint>{xy(2.0, 5.0), xy(10.0, 40.0), xy(100.0, 42.5), xy(500.0, 7.5)}));
    EXPECT_EQ(line.line_color, "#a21caf");
    EXPECT_EQ(line.line_width, 2.75);
    EXPECT_EQ(line.line_style, "dashed");
    EXPECT_FALSE(line.visible);
    EXPECT_EQ(line.z_order, 7);
    EXPECT_TRUE(line.locked);
    EXPECT_EQ(line.coordinate_system, ANNOTATION_LOG_XY);
    EXPECT_EQ(line.arrow_head_size, 6.5);
    // One cubic Bézier segment takes four points, two ends and two controls, which is the number
    // listed above.
    EXPECT_EQ(line.path_kind, "cubic_bezier");

    ASSERT_EQ(g.polygons.size(), 1u);
    const PolygonAnnotation& polygon = g.polygons[0];
    EXPECT_EQ(polygon.id, "field-a");
    EXPECT_EQ(polygon.name, QStringLiteral("A-type field"));
    EXPECT_EQ(polygon.coordinate_system, ANNOTATION_CARTESIAN);  // the only system a template polygon may use
    EXPECT_EQ(polygon.vertices,
              (std::vector<AnnotationPoint>{xy(2.0, 5.0), xy(200.0, 5.0), xy(200.0, 45.0), xy(2.0, 45.0)}));
    EXPECT_EQ(polygon.fill_color, "#fde68a");
    // Fractions such as 0.375 and 1.75 are exact in binary, so plain equality holds after a trip
    // through text.
    EXPECT_EQ(polygon.fill_opacity, 0.375);
    EXPECT_FALSE(polygon.fill_enabled);
    EXPECT_EQ(polygon.fill_pattern, "diagonal_cross");
    EXPECT_EQ(polygon.fill_pattern_scale, 1.75);
    EXPECT_EQ(polygon.border_color, "#7c2d12");
    EXPECT_EQ(polygon.border_width, 2.25);
    EXPECT_EQ(polygon.border_style, "dotted");
    EXPECT_FALSE(polygon.visible);
    EXPECT_EQ(polygon.z_order, -2);
    EXPECT_TRUE(polygon.locked);

    ASSERT_EQ(g.texts.size(), 1u);
    const TextAnnotation& text = g.texts[0];
    EXPECT_EQ(text.id, "label-oib");
    // The line break and the subscript character must come through JSON escaping and UTF-8
    // encoding unchanged.
    EXPECT_EQ(text.text, QStringLiteral("Ocean-island\nbasalt ₂"));
    EXPECT_EQ(text.x, 50.0);
    EXPECT_EQ(text.y, 12.5);
    EXPECT_EQ(text.font_size, 13.5);
    EXPECT_EQ(text.color, "#0e7490");
    EXPECT_EQ(text.rotation, -30.0);
    EXPECT_TRUE(text.bold);
    EXPECT_TRUE(text.background_enabled);
    EXPECT_EQ(text.background_color, "#fefce8");
    EXPECT_EQ(text.anchor, "center");
    EXPECT_FALSE(text.visible);
    EXPECT_EQ(text.z_order, 4);
    EXPECT_TRUE(text.locked);
    EXPECT_EQ(text.coordinate_system, ANNOTATION_LOG_XY);
    EXPECT_EQ(text.data_position, xy(50.0, 12.5));

    // Compared as parsed JSON, so key order does not matter but value types do. The null entry has
    // to stay as a key, since an object without it is not equal.
    EXPECT_EQ(t.metadata, parse_json(R"({"author": "R. Q.", "reviewed": true, "revision": 3, "weight": 0.125,
                                         "unset": null, "overlay": {"kind": "arrow", "offsets": [1.5, -2.25]}})"));
}

// The counterpart of the Cartesian check: image, image size and axes must stay absent here, so a
// reader that fills in defaults for them fails.
void expect_ternary_template(const CustomDiagramTemplate& t)
{
    EXPECT_EQ(t.id, "tmpl-golden-ternary");
    EXPECT_EQ(t.name, "Golden Ti-Zr-Y");
    EXPECT_EQ(t.diagram_type, CUSTOM_TERNARY_DIAGRAM_TYPE);
    EXPECT_FALSE(t.source_image_path);
    EXPECT_FALSE(t.source_image_size);
    EXPECT_FALSE(t.x_axis);
    EXPECT_FALSE(t.y_axis);
    EXPECT_EQ(t.created_at, "2023-02-03T04:05:06+00:00");
    EXPECT_EQ(t.metadata, parse_json(R"({"plate": "Fig. 4b"})"));
    EXPECT_TRUE(t.geometry().lines.empty());

    ASSERT_TRUE(t.ternary_calibration);
    const CustomTernaryCalibration& c = *t.ternary_calibration;
    // The first and third labels are spelled differently from their variables, so mixing up the
    // two lists shows.
    EXPECT_EQ(c.component_labels, (QStringList{"Ti/100", "Zr", QStringLiteral("Y·3")}));
    EXPECT_EQ(c.component_variables, (QStringList{"Ti / 100", "Zr", "Y * 3"}));
    // Each side starts where the previous one ends, and the last returns to (50, 950), so the
    // three close into one triangle.
    EXPECT_EQ(c.side_ab, (TemplateSide{{50.0, 950.0}, {1050.0, 950.0}}));
    EXPECT_EQ(c.side_bc, (TemplateSide{{1050.0, 950.0}, {550.0, 84.0}}));
    EXPECT_EQ(c.side_ca, (TemplateSide{{550.0, 84.0}, {50.0, 950.0}}));
    EXPECT_EQ(c.total, 250.0);
    // The vertices are derived from the sides (here their shared end points).
    const TemplatePoint vertices[3] = {{50.0, 950.0}, {1050.0, 950.0}, {550.0, 84.0}};
    // These coordinates are computed, so a small tolerance absorbs rounding. The streamed index
    // tells which vertex failed.
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(c.vertices[i].x, vertices[i].x, 1e-9) << i;
        EXPECT_NEAR(c.vertices[i].y, vertices[i].y, 1e-9) << i;
    }
}

// Parses the file as plain JSON without the template reader, so keys that the reader would ignore
// still count in the comparison. A file that cannot be opened gives a default Record, not an
// error.
Record read_document(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return Record();
    return parse_json(file.readAll());
}

TEST(GoldenTemplate, EveryFieldReadsAndSurvivesASaveAndLoad)
{
    const struct {
        const QString& path;
        void (*expect)(const CustomDiagramTemplate&);
    } cases[] = {{GOLDEN_XY, expect_xy_template}, {GOLDEN_TERNARY, expect_ternary_template}};
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        {
            SCOPED_TRACE("as read from the fixture");
            c.expect(load_template(c.path));
        }
        // The path returned by the save is the one to read back; the name passed in has no
        // extension. The fixture is loaded afresh here, so the save does not depend on the object
        // checked above.
        const QString saved = save_template(dir.filePath(QStringLiteral("saved")), load_template(c.path));
        {
            // The inner braces end each trace message with its step, so a failure names only the
            // stage it happened in.
            SCOPED_TRACE("after a save and load");
            c.expect(load_template(saved));
        }
        // The written document holds what the fixture holds, key for key, the axis
        // values derived from the traced points included.
        EXPECT_EQ(read_document(saved), read_document(c.path));
    }
}

}  // namespace
}  // namespace varonite

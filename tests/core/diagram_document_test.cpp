/*
 * Checks the diagram document: its calibrated background image, annotations, figure size, axis
 * range and stored record form. Constructors repair bad values, so most tests build an object from
 * raw fields and compare it with one built from valid fields. Plain member assignment skips those
 * repairs, and several tests use that to reach states a constructor would not leave. Reading a
 * record ends in the same repaired state, with damaged parts dropped and listed in an optional
 * report, while a missing id or type still throws.
 */
#include <gtest/gtest.h>

#include "core/diagram/diagram.h"
#include "core/errors.h"
#include "core/json_io.h"
#include "support/record_printers.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

using namespace varonite;

namespace {

// NaN compares unequal to everything, itself included, so it appears only as input and never as an
// expected value.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

Record parse(const char* json) { return Record::parse(json); }

// Generated ids are random, so only their shape can be tested: the prefix, then exactly 32
// lower-case hex digits. The pattern is static and is therefore compiled once.
bool is_fresh_id(const QString& id, const char* prefix)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{32}$"));
    const QString p = QString::fromLatin1(prefix);
    return id.startsWith(p) && hex.match(id.mid(p.size())).hasMatch();
}

// Sets only the two fields a record must have. Everything else is a default, which makes this the
// baseline for the resize, axis and persistence tests.
Diagram minimal() { return Diagram({.id = QStringLiteral("d1"), .diagram_type = QStringLiteral("TAS")}); }

PolygonAnnotation polygon_with_id(const char* id) { return PolygonAnnotation({.id = QString::fromUtf8(id)}); }

}  // namespace

TEST(CalibratedImage, ConstructionRepairsValues)
{
    const DiagramCalibratedImage plain({.image_path = QStringLiteral("scan.png")});
    EXPECT_EQ(plain.source_image_size, std::nullopt);
    EXPECT_TRUE(plain.visible);
    EXPECT_EQ(plain.opacity, 0.55);
    EXPECT_EQ(plain.coordinate_system, "linear_xy");
    EXPECT_EQ(plain.z_order, -100);

    // Both sides pass through the constructor, so each wanted set must already be valid or the
    // comparison would hide a fault in the repair. An empty wanted set means that the bad fields
    // fall back to their defaults.
    const struct {
        const char* name;
        DiagramCalibratedImageFields fields;
        DiagramCalibratedImageFields want;
    } cases[] = {
        {"sizes at least 1", {.source_image_size = ImageSize{0, -5}}, {.source_image_size = ImageSize{1, 1}}},
        {"opacity high", {.opacity = 1.7}, {.opacity = 1.0}},
        {"opacity low", {.opacity = -0.2}, {.opacity = 0.0}},
        {"unknown system", {.coordinate_system = QStringLiteral("cartesian")}, {}},
        {"categorical log stays",
         {.coordinate_system = QStringLiteral("categorical_log")},
         {.coordinate_system = QStringLiteral("categorical_log")}},
        {"equal x bounds", {.x_min = 5, .x_max = 5}, {}},
        {"reversed y", {.y_min = 10, .y_max = 2}, {}},
        {"not finite", {.x_min = kNaN, .x_max = 4}, {}},
        {"log10 is no scale", {.x_scale = QStringLiteral("log10"), .y_scale = QStringLiteral("LOG")}, {}},
        {"log minimum raised",
         {.x_min = 0, .x_max = 1000, .x_scale = QStringLiteral("log")},
         {.x_min = 1e-9, .x_max = 1000, .x_scale = QStringLiteral("log")}},
        {"reversed log range",
         {.x_min = 10, .x_max = 1, .x_scale = QStringLiteral("log")},
         {.x_min = 1e-9, .x_max = 1, .x_scale = QStringLiteral("log")}},
        {"negative log range settled",
         {.y_min = -5, .y_max = -1, .y_scale = QStringLiteral("log")},
         {.y_min = 1e-9, .y_max = 1, .y_scale = QStringLiteral("log")}},
    };
    // Linear bounds that are equal, reversed or not finite are replaced as a pair. Log bounds are
    // mended instead: a range of 0 to 1000 becomes 1e-9 to 1000, and -5 to -1 becomes 1e-9 to 1.
    // Scale names are matched exactly, so LOG does not count as log.
    for (const auto& c : cases) EXPECT_EQ(DiagramCalibratedImage(c.fields), DiagramCalibratedImage(c.want)) << c.name;
}

TEST(CalibratedImage, AxisLinesAndSizeAreReadLeniently)
{
    // An axis line needs two points of exactly two coordinates. One bad point discards the whole
    // line, since half a line cannot calibrate anything.
    EXPECT_EQ(_axis_line_from_dict(parse("[[0, 0], [100, 0, 0]]")), std::nullopt);
    EXPECT_EQ(_axis_line_from_dict(parse(R"([["10", "20"], ["300", "20"]])")),
              (ImageAxisLine{{10.0, 20.0}, {300.0, 20.0}}));
    EXPECT_EQ(_axis_line_from_dict(parse(R"([[1, 2], ["x", 3]])")), std::nullopt);
    EXPECT_EQ(_axis_line_from_dict(parse(R"("line")")), std::nullopt);

    // Fractions are cut off, not rounded: 600.9 gives 600 and 1024.9 gives 1024. Numeric strings
    // are accepted, but one unusable entry drops the size as a whole.
    const struct {
        const char* size;
        std::optional<ImageSize> want;
    } sizes[] = {{"[800, 600.9]", ImageSize{800, 600}}, {R"(["800", "600"])", ImageSize{800, 600}},
                 {"[1024.9, 768]", ImageSize{1024, 768}}, {"[800]", std::nullopt}, {"[800, null]", std::nullopt},
                 {R"(["wide", 600])", std::nullopt},   {R"("800x600")", std::nullopt}};
    for (const auto& s : sizes) {
        Record data = Record::object();
        data["source_image_size"] = parse(s.size);
        EXPECT_EQ(DiagramCalibratedImage::from_dict(data).source_image_size, s.want) << s.size;
    }

    EXPECT_EQ(DiagramCalibratedImage::from_dict(parse(R"({"image_path": "a.png"})")),
              DiagramCalibratedImage({.image_path = QStringLiteral("a.png")}));
    EXPECT_EQ(DiagramCalibratedImage::from_dict(parse(R"({"opacity": "0.4"})")).opacity, 0.4);
    EXPECT_FALSE(DiagramCalibratedImage::from_dict(parse(R"({"visible": false})")).visible);
    // Unlike the size and axis lines, a bad opacity throws. The error type tells the cases apart:
    // null has the wrong type, while a string that is not a number has an invalid value.
    EXPECT_THROW(DiagramCalibratedImage::from_dict(parse(R"({"opacity": null})")), WrongTypeError);
    EXPECT_THROW(DiagramCalibratedImage::from_dict(parse(R"({"opacity": "dim"})")), InvalidValueError);
}

TEST(CalibratedImage, RecordRoundTrip)
{
    const Record empty = DiagramCalibratedImage({.image_path = QStringLiteral("x.png")}).to_dict();
    // Lists the keys in the order they must be written. Adding a field to the record means
    // extending this list in the same position.
    const char* keys[] = {"image_path", "source_image_size", "visible", "opacity", "coordinate_system", "x_min",
                          "x_max", "y_min", "y_max", "x_scale", "y_scale", "x_axis_line_image_points",
                          "y_axis_line_image_points", "z_order"};
    // Must be an ASSERT: with more keys in the record than in the array, the loop below would read
    // past its end.
    ASSERT_EQ(empty.size(), std::size(keys));
    std::size_t i = 0;
    for (auto it = empty.begin(); it != empty.end(); ++it) EXPECT_EQ(it.key(), keys[i++]);
    // Unset optional values are written as null instead of being left out, so the key set is the
    // same for every image.
    EXPECT_TRUE(empty["source_image_size"].is_null());
    EXPECT_TRUE(empty["x_axis_line_image_points"].is_null());

    // Log minima are above zero and each range ascends, so the constructor leaves these values
    // alone and any difference after reading comes from the record code.
    const DiagramCalibratedImage image({.image_path = QStringLiteral("/data/scan.jpg"),
                                        .source_image_size = ImageSize{1200, 900},
                                        .visible = false,
                                        .opacity = 0.7,
                                        .coordinate_system = QStringLiteral("log_xy"),
                                        .x_min = 0.1,
                                        .x_max = 1000,
                                        .y_min = 1,
                                        .y_max = 10000,
                                        .x_scale = QStringLiteral("log"),
                                        .y_scale = QStringLiteral("log"),
                                        .x_axis_line_image_points = ImageAxisLine{{50, 850}, {1150, 850}},
                                        .y_axis_line_image_points = ImageAxisLine{{50, 850}, {50, 40}},
                                        .z_order = -90});
    EXPECT_EQ(DiagramCalibratedImage::from_dict(image.to_dict()), image);
}

TEST(DiagramDocument, ConstructionRepairsAnnotationIds)
{
    // Each list mixes ids that must survive with ids that must be replaced. The first holder of an
    // id keeps it, so references to that annotation stay valid.
    Diagram diagram({.id = QStringLiteral("d"),
                     .diagram_type = QStringLiteral("TAS"),
                     .polygon_annotations = {polygon_with_id("a"), polygon_with_id("a"), polygon_with_id("b")},
                     .line_annotations = {LineAnnotation({.id = QString()}), LineAnnotation({.id = QStringLiteral(" ")}),
                                          LineAnnotation({.id = QStringLiteral("x")})},
                     .text_annotations = {TextAnnotation({.id = QStringLiteral(" a ")}), TextAnnotation({.id = QStringLiteral("a")}),
                                          TextAnnotation({.id = QStringLiteral("A")})}});
    EXPECT_EQ(diagram.polygon_annotations[0].id, "a");
    EXPECT_TRUE(is_fresh_id(diagram.polygon_annotations[1].id, "polygon-"));
    EXPECT_EQ(diagram.polygon_annotations[2].id, "b");
    // A missing id and one made only of spaces both count as empty. Each gets its own new id, so
    // the two lines can be told apart afterwards.
    EXPECT_TRUE(is_fresh_id(diagram.line_annotations[0].id, "line-"));
    EXPECT_TRUE(is_fresh_id(diagram.line_annotations[1].id, "line-"));
    EXPECT_NE(diagram.line_annotations[0].id, diagram.line_annotations[1].id);
    EXPECT_EQ(diagram.line_annotations[2].id, "x");
    // The padded id is kept as written, while the bare one after it is replaced. Letter case is
    // significant, so the capital A is a separate id.
    EXPECT_EQ(diagram.text_annotations[0].id, " a ");
    EXPECT_TRUE(is_fresh_id(diagram.text_annotations[1].id, "text-"));
    EXPECT_EQ(diagram.text_annotations[2].id, "A");
}

TEST(DiagramDocument, ResizeAspectRatioAndStyleAccessor)
{
    Diagram diagram = minimal();
    // The ratio is width over height, here 12 / 9.2.
    EXPECT_EQ(diagram.aspect_ratio(), 1.3043478260869565);
    // Width is held to 4..40 and height to 3..30, each on its own: 2 by 50 becomes 4 by 30. NaN
    // comes out at the upper limits.
    const struct {
        double w, h, want_w, want_h;
    } sizes[] = {{2.0, 50.0, 4.0, 30.0}, {12.0, 9.2, 12.0, 9.2}, {kNaN, kNaN, 40.0, 30.0}};
    for (const auto& s : sizes) {
        diagram.resize(s.w, s.h);
        EXPECT_EQ(diagram.figure_width, s.want_w);
        EXPECT_EQ(diagram.figure_height, s.want_h);
    }
    // Construction holds the size in range too.
    const Diagram big({.id = QStringLiteral("b"), .diagram_type = QStringLiteral("TAS"), .figure_width = 100.0, .figure_height = 0.0});
    EXPECT_EQ(big.figure_width, 40.0);
    EXPECT_EQ(big.figure_height, 3.0);
    // Writing the member directly bypasses the limits, which is the way to get a zero height. The
    // accessor then throws, but to_dict writes null so that such a diagram can still be saved.
    diagram.figure_height = 0.0;
    EXPECT_THROW(diagram.aspect_ratio(), InvalidValueError);
    EXPECT_TRUE(diagram.to_dict()["aspect_ratio"].is_null());

    auto style = std::make_shared<DiagramStyle>();
    style->marker_size = 9.0;
    // The diagram takes over the shared pointer and does not copy the style. A change made through
    // diagram_style() is therefore visible to every other holder of that object, as the last check
    // shows.
    diagram.set_diagram_style(style);
    EXPECT_EQ(diagram.text_style.get(), style.get());
    diagram.diagram_style().show_legend = true;
    EXPECT_TRUE(style->show_legend);
}

TEST(DiagramDocument, CustomAxisRange)
{
    Diagram diagram = minimal();
    EXPECT_TRUE(diagram.set_custom_axis_range(true, 40, 75, 0, 15));
    EXPECT_TRUE(diagram.custom_axis_range_enabled);
    EXPECT_EQ(diagram.x_max, 75.0);
    // A refused range returns false and changes nothing: the flag and the earlier minimum of 40
    // are still there after four refusals. Equal, non-numeric, NaN and reversed bounds are all
    // refused.
    EXPECT_FALSE(diagram.set_custom_axis_range(true, 50, 50, 0, 10));
    EXPECT_FALSE(diagram.set_custom_axis_range(true, "abc", 80, 0, 16));
    EXPECT_FALSE(diagram.set_custom_axis_range(true, 0, kNaN, 0, 16));
    // The bounds are checked even when the custom range is being switched off.
    EXPECT_FALSE(diagram.set_custom_axis_range(false, 80, 35, 0, 16));
    EXPECT_TRUE(diagram.custom_axis_range_enabled);
    EXPECT_EQ(diagram.x_min, 40.0);
    // Switching off with valid bounds still stores them, here from numeric strings. A caller that
    // only wants to clear the flag must pass the bounds it wants to keep.
    EXPECT_TRUE(diagram.set_custom_axis_range(false, "30", "70", "0", "12"));
    EXPECT_FALSE(diagram.custom_axis_range_enabled);
    EXPECT_EQ(diagram.x_min, 30.0);
    EXPECT_EQ(diagram.y_max, 12.0);
}

TEST(DiagramDocument, FindAndRemoveByExactId)
{
    Diagram diagram = minimal();
    // Assigning the list directly skips the id repair, which leaves two polygons with the same id.
    diagram.polygon_annotations = {polygon_with_id("a"), polygon_with_id("a")};
    diagram.polygon_annotations[0].name = QStringLiteral("first");
    ASSERT_NE(diagram.polygon_annotation(QStringLiteral("a")), nullptr);
    // With duplicates, lookup returns the first match. The id must match exactly, so a leading
    // space finds nothing.
    EXPECT_EQ(diagram.polygon_annotation(QStringLiteral("a"))->name, QStringLiteral("first"));
    EXPECT_EQ(diagram.polygon_annotation(QStringLiteral(" a")), nullptr);
    // Removal takes out every annotation with the id, not just the first, and returns whether
    // anything was removed.
    EXPECT_TRUE(diagram.remove_polygon_annotation(QStringLiteral("a")));
    EXPECT_TRUE(diagram.polygon_annotations.empty());
    EXPECT_FALSE(diagram.remove_polygon_annotation(QStringLiteral("a")));
    diagram.add_polygon_annotation(polygon_with_id("p"));
    diagram.add_polygon_annotation(polygon_with_id("p"));  // duplicates wait for the next construction
    EXPECT_EQ(diagram.polygon_annotations.size(), 2u);
    diagram.text_annotations.push_back(TextAnnotation({.id = QStringLiteral("t")}));
    EXPECT_NE(diagram.text_annotation(QStringLiteral("t")), nullptr);
    EXPECT_TRUE(diagram.remove_text_annotation(QStringLiteral("t")));
    EXPECT_FALSE(diagram.remove_line_annotation(QStringLiteral("t")));
}

TEST(FigureResizing, CornerDragArithmetic)
{
    // Each row is a start size, a drag, the ratio lock and the wanted size. Unlocked sides are
    // limited separately: 12 + 30 is cut to 40, and 9.2 - 10 is raised to 3. With the lock on, the
    // side dragged further leads and the other follows from the ratio: 12 + 3 = 15, then 15 / (12
    // / 9.2) = 11.5. In the row with drags of 2 and -2, width leads.
    const struct {
        double w, h, dw, dh;
        bool lock;
        double want_w, want_h;
    } cases[] = {
        {12.0, 9.2, 30.0, -10.0, false, 40.0, 3.0},
        {12.0, 9.2, -1.0, 0.0, false, 11.0, 9.2},
        {12.0, 9.2, 3.0, 1.0, true, 15.0, 11.5},
        {12.0, 9.2, 2.0, -2.0, true, 14.0, 14.0 / (12.0 / 9.2)},
        {12.0, 9.2, 0.5, 2.0, true, 11.2 * (12.0 / 9.2), 11.2},
        {12.0, 9.2, 0.0, 0.0, true, 12.0, 9.2},
        {12.0, 9.2, 40.0, 0.0, true, 30.0 * (12.0 / 9.2), 30.0},
        {12.0, 9.2, -20.0, 0.0, true, 4.0, 4.0 / (12.0 / 9.2)},
        {50.0, 2.0, 1.0, 0.0, true, 40.0, 3.0},
        {1.0, 20.0, 0.0, 1.0, true, 4.0, 30.0},
    };
    // Limits apply to both sides under the lock as well. A width of 52 cut to 40 would need a
    // height of 30.67, so height stops at 30 and width becomes 39.13. A start of 50 by 2 cannot
    // keep its ratio within the limits and ends at 40 by 3.
    for (const auto& c : cases) {
        const auto [w, h] = resize_figure_dimensions(c.w, c.h, c.dw, c.dh, c.lock);
        // Tolerates a few units in the last place, because the wanted values are computed with
        // divisions and products that may round differently from the function's own.
        EXPECT_DOUBLE_EQ(w, c.want_w) << c.w << "x" << c.h << " +" << c.dw << "," << c.dh;
        EXPECT_DOUBLE_EQ(h, c.want_h) << c.w << "x" << c.h << " +" << c.dw << "," << c.dh;
    }
    EXPECT_EQ(resize_figure_dimensions(12.0, 9.2, 3.0, 1.0, true), std::make_pair(15.0, 11.5));
    EXPECT_NEAR(resize_figure_dimensions(12.0, 9.2, 40.0, 0.0, true).first, 39.1304, 1e-4);
    // A positive vertical drag points down the screen. It shrinks the figure from a top corner,
    // 9.2 - 1 = 8.2, and enlarges it from a bottom corner, 9.2 + 1 = 10.2.
    EXPECT_EQ(resize_figure_from_corner(12.0, 9.2, 0.0, 1.0, ResizeCorner::TOP_RIGHT, false), std::make_pair(12.0, 8.2));
    EXPECT_EQ(resize_figure_from_corner(12.0, 9.2, 0.0, 1.0, ResizeCorner::BOTTOM_RIGHT, false),
              std::make_pair(12.0, 10.2));
    // The corner may also be given by its text name, with the same result.
    EXPECT_EQ(resize_figure_from_corner(12.0, 9.2, 0.0, 1.0, QStringLiteral("top_right"), false),
              std::make_pair(12.0, 8.2));
    // A start side of zero is refused even without the lock, where no ratio would be needed for
    // the result.
    EXPECT_THROW(resize_figure_dimensions(12.0, 0.0, 1.0, 1.0, false), InvalidValueError);
    EXPECT_THROW(resize_figure_dimensions(0.0, 9.0, 1.0, 1.0, true), InvalidValueError);
}

TEST(DiagramPersistence, WritesNineteenKeysAndReadsThemBack)
{
    const Record written = minimal().to_dict();
    const char* keys[] = {"id", "diagram_type", "figure_width", "figure_height", "aspect_ratio", "lock_aspect_ratio",
                          "diagram_style", "text_style", "custom_axis_range_enabled", "x_min", "x_max", "y_min", "y_max",
                          "polygon_annotations", "line_annotations", "text_annotations", "calibrated_template_image",
                          "linear_regression_enabled", "linear_regression_styles"};
    // Stops the test before the loop can index past the key array.
    ASSERT_EQ(written.size(), std::size(keys));
    std::size_t i = 0;
    for (auto it = written.begin(); it != written.end(); ++it) EXPECT_EQ(it.key(), keys[i++]);
    EXPECT_EQ(written["aspect_ratio"], 1.3043478260869565);
    // The one style is written under both keys, so a reader that knows either of them finds it.
    EXPECT_EQ(written["diagram_style"], written["text_style"]);
    EXPECT_EQ(written["x_min"], 35.0);
    EXPECT_TRUE(written["calibrated_template_image"].is_null());
    EXPECT_EQ(written["linear_regression_styles"], Record::object());
    EXPECT_EQ(Diagram::from_dict(written), minimal());
    // Defaults used for absent keys must match the constructor's defaults. If the two drift apart,
    // short records load differently from newly made diagrams.
    EXPECT_EQ(Diagram::from_dict(parse(R"({"id": "d1", "diagram_type": "TAS"})")), minimal());
}

TEST(DiagramPersistence, FullDocumentRoundTrip)
{
    DiagramFields f;
    f.id = QStringLiteral("diagram-7");
    f.diagram_type = QStringLiteral("PEARCE_1996_NB_Y_ZR_TI");
    f.figure_width = 16.5;
    f.figure_height = 11.25;
    // The fields struct starts out with a style object of its own, so it can be edited without
    // allocating one first.
    f.text_style->marker_size = 6.5;
    f.text_style->tas_field_label_offsets.insert_or_assign(QStringLiteral("basalt"), PointOffset{2.0, -1.0});
    f.custom_axis_range_enabled = true;
    f.x_min = 40;
    f.x_max = 70;
    // Ternary vertices have three components, which add up to 100 in each of these points.
    f.polygon_annotations.push_back(PolygonAnnotation(
        {.vertices = {{20.0, 30.0, 50.0}, {10.0, 10.0, 80.0}, {50.0, 25.0, 25.0}}, .fill_pattern = QStringLiteral("dots"),
         .z_order = 1, .coordinate_system = ANNOTATION_TERNARY}));
    LineAnnotationFields curve;
    // Seven points make two joined cubic segments: one start point, then two control points and an
    // end point for each segment.
    curve.points = {{1.0, 1.0}, {2.0, 3.0}, {4.0, 3.0}, {5.0, 1.0}, {6.0, 0.5}, {7.0, 0.5}, {8.0, 1.0}};
    curve.path_kind = QStringLiteral("cubic_bezier");
    curve.arrow_head_size = 8.0;
    curve.coordinate_system = ANNOTATION_LOG_XY;
    f.line_annotations.push_back(LineAnnotation(curve));
    // The position pairs an element name with a number, so the record must keep text and numeric
    // coordinates apart.
    f.text_annotations.push_back(TextAnnotation(
        {.text = QStringLiteral("Nb"), .coordinate_system = ANNOTATION_MULTIELEMENT_LOG,
         .data_position = AnnotationPoint{QStringLiteral("Nb"), 12.0}}));
    f.calibrated_template_image = DiagramCalibratedImage(
        {.image_path = QStringLiteral("plate.png"), .source_image_size = ImageSize{640, 480},
         .x_axis_line_image_points = ImageAxisLine{{10, 470}, {630, 470}}});
    f.lock_aspect_ratio = true;
    f.linear_regression_enabled = true;
    f.linear_regression_styles.insert_or_assign(QStringLiteral("Basalt"),
                                                parse(R"({"visible": true, "color": "#aa0000", "line_width": 2.0})"));
    // The fields are moved into the diagram, so f must not be read after this.
    const Diagram diagram(std::move(f));
    const Diagram read = Diagram::from_dict(diagram.to_dict());
    EXPECT_EQ(read, diagram);
    // The diagrams compare equal although their style pointers differ. Reading builds a new style,
    // so editing the loaded diagram cannot alter the one it was saved from.
    EXPECT_NE(read.text_style.get(), diagram.text_style.get());
    // Through the project file's own JSON writer and reader as well.
    EXPECT_EQ(Diagram::from_dict(parse_json(dump_json(diagram.to_dict()))), diagram);
}

TEST(DiagramPersistence, ReaderCorrectionsAndOlderKeys)
{
    auto read = [](const char* json) { return Diagram::from_dict(parse(json)); };
    // The id and the type have no defaults, so a record without either one cannot be read.
    EXPECT_THROW(read(R"({"diagram_type": "TAS"})"), MissingKeyError);
    EXPECT_THROW(read(R"({"id": "d"})"), MissingKeyError);
    // A numeric id is turned into text instead of being refused.
    EXPECT_EQ(read(R"({"id": 7, "diagram_type": "TAS"})").id, "7");
    EXPECT_EQ(read(R"({"id": "d", "diagram_type": "T", "figure_width": 100, "figure_height": 1})").figure_width, 40.0);
    EXPECT_EQ(read(R"({"id": "d", "diagram_type": "T", "figure_width": 100, "figure_height": 1})").figure_height, 3.0);
    EXPECT_EQ(read(R"({"id": "d", "diagram_type": "T", "figure_width": "12.5"})").figure_width, 12.5);
    // Size and axis numbers follow the same split as opacity: null is a type error, and a word is
    // a value error.
    EXPECT_THROW(read(R"({"id": "d", "diagram_type": "T", "figure_width": null})"), WrongTypeError);
    EXPECT_THROW(read(R"({"id": "d", "diagram_type": "T", "x_min": "low"})"), InvalidValueError);
    // The older key counts only when lock_aspect_ratio is absent. If both are present the newer
    // one wins, even when it is false.
    EXPECT_TRUE(read(R"({"id": "d", "diagram_type": "T", "aspect_ratio_locked": true})").lock_aspect_ratio);
    EXPECT_FALSE(
        read(R"({"id": "d", "diagram_type": "T", "lock_aspect_ratio": false, "aspect_ratio_locked": true})").lock_aspect_ratio);
    // The text_style key is a fallback for a record without diagram_style. An empty diagram_style
    // object still counts as present, so the marker size of 7 is then ignored.
    EXPECT_EQ(read(R"({"id": "d", "diagram_type": "T", "text_style": {"marker_size": 7}})").diagram_style().marker_size, 7.0);
    EXPECT_EQ(read(R"({"id": "d", "diagram_type": "T", "diagram_style": {}, "text_style": {"marker_size": 7}})").diagram_style(),
              DiagramStyle());

    // One bad axis pair turns the custom range off and puts all four bounds back to 35..80 and
    // 0..16, so no half-valid range remains.
    for (const char* json : {R"({"id": "d", "diagram_type": "T", "custom_axis_range_enabled": true, "x_min": 50, "x_max": 50})",
                             R"({"id": "d", "diagram_type": "T", "custom_axis_range_enabled": true, "y_min": 20, "y_max": 10})"}) {
        const Diagram d = read(json);
        EXPECT_FALSE(d.custom_axis_range_enabled) << json;
        EXPECT_EQ(std::make_tuple(d.x_min, d.x_max, d.y_min, d.y_max), std::make_tuple(35.0, 80.0, 0.0, 16.0)) << json;
    }
    const Diagram valid = read(R"({"id": "d", "diagram_type": "T", "custom_axis_range_enabled": true, "x_min": 40, "x_max": 60})");
    EXPECT_TRUE(valid.custom_axis_range_enabled);
    EXPECT_EQ(valid.x_max, 60.0);
    // The flag is read by truthiness: a non-empty string counts as true whatever it says, and the
    // number 0 counts as false.
    EXPECT_TRUE(read(R"({"id": "d", "diagram_type": "T", "custom_axis_range_enabled": "false"})").custom_axis_range_enabled);
    EXPECT_FALSE(read(R"({"id": "d", "diagram_type": "T", "custom_axis_range_enabled": 0})").custom_axis_range_enabled);
    EXPECT_EQ(read(R"({"id": "d", "diagram_type": "T", "calibrated_template_image": "scan.png"})").calibrated_template_image,
              std::nullopt);
    EXPECT_EQ(read(R"({"id": "d", "diagram_type": "T", "calibrated_template_image": [1]})").calibrated_template_image,
              std::nullopt);
    // Regression styles are filtered entry by entry. B is not an object and is dropped, while A
    // stays.
    const Diagram regression = read(
        R"({"id": "d", "diagram_type": "T", "linear_regression_styles": {"A": {"visible": false}, "B": 3}})");
    ASSERT_EQ(regression.linear_regression_styles.size(), 1u);
    EXPECT_EQ(regression.linear_regression_styles.begin()->first, "A");
    EXPECT_TRUE(read(R"({"id": "d", "diagram_type": "T", "linear_regression_styles": [1]})").linear_regression_styles.empty());
    // The stored ratio is output only. Size comes from width and height, so a contradictory 99
    // leaves the default width of 12.
    EXPECT_EQ(read(R"({"id": "d", "diagram_type": "T", "aspect_ratio": 99})").figure_width, 12.0);

    // Duplicate ids in a stored record are repaired just as on construction, with the first one
    // keeping its id.
    const Diagram twins = read(
        R"({"id": "d", "diagram_type": "T", "polygon_annotations": [{"id": "p", "vertices": []}, {"id": "p", "vertices": []}]})");
    EXPECT_EQ(twins.polygon_annotations[0].id, "p");
    EXPECT_TRUE(is_fresh_id(twins.polygon_annotations[1].id, "polygon-"));
}

// One unreadable element must not cost the user the rest of the diagram.
TEST(DiagramPersistence, ReadsElementByElement)
{
    // Supplying a report is optional and does not change what is kept. It collects one message for
    // each part that was dropped.
    DiagramReadReport report;
    const Diagram diagram = Diagram::from_dict(parse(R"({
        "id": "d", "diagram_type": "TAS", "figure_width": 20, "custom_axis_range_enabled": true,
        "x_min": 40, "x_max": 60,
        "diagram_style": {"marker_size": "huge"},
        "polygon_annotations": [{"id": "good", "vertices": [[1, 2]]}, {"coordinate_system": "polar"}, [1, 2]],
        "line_annotations": [{"line_style": "wavy"}, {"id": "line-ok"}],
        "text_annotations": null,
        "calibrated_template_image": {"image_path": "a.png", "opacity": "dim"}
    })"),
                                               &report);
    // Values beside the damaged parts must come through untouched, including the custom axis
    // range.
    EXPECT_EQ(diagram.figure_width, 20.0);
    EXPECT_TRUE(diagram.custom_axis_range_enabled);
    EXPECT_EQ(diagram.x_max, 60.0);
    // A style with one unreadable value is replaced as a whole by the default style.
    EXPECT_EQ(diagram.diagram_style(), DiagramStyle());
    ASSERT_EQ(diagram.polygon_annotations.size(), 1u);
    EXPECT_EQ(diagram.polygon_annotations[0].id, "good");
    ASSERT_EQ(diagram.line_annotations.size(), 1u);
    EXPECT_EQ(diagram.line_annotations[0].id, "line-ok");
    EXPECT_TRUE(diagram.text_annotations.empty());
    EXPECT_EQ(diagram.calibrated_template_image, std::nullopt);
    // The six are the style, the polar polygon, the polygon that is an array, the wavy line, the
    // null text list and the image. A null list is thus reported, not treated as absent.
    EXPECT_EQ(report.problems.size(), 6);
    EXPECT_TRUE(report.problems.join(u'\n').contains(QStringLiteral("Unsupported polygon coordinate system: polar")));

    EXPECT_EQ(Diagram::from_dict(parse(R"({"id": "d", "diagram_type": "T", "diagram_style": [1, 2]})")).diagram_style(),
              DiagramStyle());
    // The diagram record itself of the wrong kind fails with an error the state readers recover from.
    EXPECT_THROW(Diagram::from_dict(parse("[1, 2]")), WrongTypeError);
    // The style reader itself keeps its errors (the named-style reader relies on them).
    EXPECT_THROW(DiagramStyle::from_dict(parse(R"({"marker_size": "huge"})")), InvalidValueError);
}

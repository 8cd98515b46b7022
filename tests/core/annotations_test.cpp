/*
 * Pins down how line, text and polygon annotations check, limit, move, store and reread their
 * fields in each coordinate system. Most cases build an object from designated fields or from
 * parsed JSON, then compare the normalised fields, the exact refusal message or the written
 * record. Moves are checked for their result and for leaving the object as it was when refused.
 * The last test covers the stacking order of polygons. The helpers at the top serve the tests
 * below them, which share no changing state and can run in any order.
 */
#include <gtest/gtest.h>

#include "core/diagram/annotations.h"
#include "core/errors.h"
#include "support/record_printers.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

using namespace varonite;

namespace {

// Non-finite values can be given to fields directly, but JSON has no literal for them, so the
// parsed cases below use the texts "nan" and "inf" instead.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

Record parse(const char* json) { return Record::parse(json); }

// The message of the InvalidValueError `call` raises; empty when it raises none.
template <typename F>
QString invalid_value_message(F&& call)
{
    // Only InvalidValueError is caught: a WrongTypeError or NotARecordError passes through and
    // fails the calling test. Where nothing is thrown the empty result differs from the expected
    // message, so a missing refusal fails as well.
    try {
        call();
    } catch (const InvalidValueError& error) {
        return error.message();
    }
    return QString();
}

// A generated id is the prefix followed by exactly 32 lowercase hex digits. The pattern is
// anchored at both ends and matched against what follows the prefix, so a longer id or one with
// dashes in that part does not pass.
bool is_fresh_id(const QString& id, const char* prefix)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{32}$"));
    const QString p = QString::fromLatin1(prefix);
    return id.startsWith(p) && hex.match(id.mid(p.size())).hasMatch();
}

// Builds points of two numbers each. Points that start with a panel id or an element name, or that
// have three components, are written out in full in the tests instead.
std::vector<AnnotationPoint> xy_points(std::initializer_list<std::pair<double, double>> pairs)
{
    std::vector<AnnotationPoint> points;
    for (const auto& [x, y] : pairs) points.push_back({x, y});
    return points;
}

}  // namespace

// Ternary components are rescaled to a total of 100: 1, 1, 2 has total 4 and becomes 25, 25, 50,
// while 20, 30, 50 already adds up and stays. Element names and panel ids lose their outer spaces,
// numeric texts become numbers, and true counts as 1.
TEST(AnnotationPoints, NormaliseForEachSystem)
{
    const struct {
        const char* system;
        const char* points;
        std::vector<AnnotationPoint> want;
    } cases[] = {
        {"ternary", "[[1, 1, 2]]", {{25.0, 25.0, 50.0}}},
        {"ternary", "[[20, 30, 50]]", {{20.0, 30.0, 50.0}}},
        {"multielement_log", R"([["  La ", "12.5"]])", {{QStringLiteral("La"), 12.5}}},
        {"harker_fenner_panel", R"([[" P1 ", 0, -3]])", {{QStringLiteral("P1"), 0.0, -3.0}}},
        {"log_xy", "[[0.001, 5]]", {{0.001, 5.0}}},
        {"cartesian", R"([[true, "-4"]])", {{1.0, -4.0}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(_normalize_annotation_points(parse(c.points), QString::fromLatin1(c.system)), c.want) << c.system;
    // An empty list is valid in every supported system, so an annotation without points can exist
    // in each of them.
    for (const QString& system : annotation_coordinate_systems())
        EXPECT_TRUE(_normalize_annotation_points(Record::array(), system).empty());
}

// The messages are compared word for word, so a changed wording has to be changed here too. The
// system is checked even when there are no points ("polar" with an empty list) and its name is
// case-sensitive. The ternary point -10, 60, 50 adds up to 100 and is still refused, because a
// positive total does not make up for a negative component.
TEST(AnnotationPoints, RefusalsCarryTheirMessages)
{
    const struct {
        const char* system;
        const char* points;
        const char* message;
    } cases[] = {
        {"polar", "[]", "Unsupported annotation coordinate system: polar"},
        {"Cartesian", "[[1, 2]]", "Unsupported annotation coordinate system: Cartesian"},
        {"ternary", "[[0, 0, 0]]", "Ternary annotations require three positive-total components"},
        {"ternary", "[[1, 2]]", "Ternary annotations require three positive-total components"},
        {"ternary", "[[-10, 60, 50]]", "Ternary annotations must remain inside the triangle"},
        {"multielement_log", R"([["La", 0]])", "Multielement annotations require an element name and positive Y"},
        {"multielement_log", R"([["   ", 3]])", "Multielement annotations require an element name and positive Y"},
        {"log_xy", "[[1, 0]]", "Log-XY annotations require positive coordinates"},
        {"log_xy", "[[1, 2, 3]]", "log_xy annotations require X and Y"},
        {"cartesian", "[[1, 2, 3]]", "cartesian annotations require X and Y"},
        {"harker_fenner_panel", R"([[" ", 1, 2]])", "Harker/Fenner annotations require panel id, X, and Y"},
        {"harker_fenner_panel", R"([["P", 1]])", "Harker/Fenner annotations require panel id, X, and Y"},
        // The project file cannot hold NaN or infinity: anchors never carry them.
        {"cartesian", R"([[1, "nan"]])", "cartesian annotations require finite coordinates"},
        {"log_xy", R"([["inf", 2]])", "log_xy annotations require finite coordinates"},
        {"ternary", R"([["inf", 1, 1]])", "ternary annotations require finite coordinates"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(invalid_value_message([&] { _normalize_annotation_points(parse(c.points), QString::fromLatin1(c.system)); }),
                  QString::fromUtf8(c.message))
            << c.system << " " << c.points;
    // The kind of error depends on the value: a text that is no number is an invalid value, while
    // null is a wrong type.
    EXPECT_THROW(_normalize_annotation_points(parse(R"([["x", 2]])"), ANNOTATION_CARTESIAN), InvalidValueError);
    EXPECT_THROW(_normalize_annotation_points(parse("[[null, 2]]"), ANNOTATION_CARTESIAN), WrongTypeError);
}

// Numbers out of range are limited, but an unknown style or path kind is refused. Line width has a
// floor of 0.1 and passes 100 unchanged; the arrow head is held between 0 and 40, so -5 becomes 0
// and 55 becomes 40. A NaN head size ends at 0 and does not survive as NaN.
TEST(LineAnnotations, ConstructionLimitsAndChecks)
{
    const LineAnnotation thin({.points = {}, .line_width = 0.0, .arrow_head_size = -5.0});
    EXPECT_EQ(thin.line_width, 0.1);
    EXPECT_EQ(thin.arrow_head_size, 0.0);
    EXPECT_TRUE(is_fresh_id(thin.id, "line-"));
    const LineAnnotation wide({.points = {{1.0, 2.0}}, .line_width = 100.0, .arrow_head_size = 55.0});
    EXPECT_EQ(wide.line_width, 100.0);
    EXPECT_EQ(wide.arrow_head_size, 40.0);
    EXPECT_EQ(LineAnnotation({.arrow_head_size = kNaN}).arrow_head_size, 0.0);

    EXPECT_EQ(invalid_value_message([] { LineAnnotation({.line_style = QStringLiteral("Dashed")}); }),
              "Unsupported line style: Dashed");
    EXPECT_EQ(invalid_value_message([] { LineAnnotation({.path_kind = QStringLiteral("spline")}); }),
              "Unsupported line path kind: spline");
    // A start point plus three points for each curve segment: 4, 7 and 10 points are one, two and
    // three segments.
    for (std::size_t n : {4u, 7u, 10u}) {
        LineAnnotationFields f;
        for (std::size_t i = 0; i < n; ++i) f.points.push_back({double(i), 0.0});
        f.path_kind = QStringLiteral("cubic_bezier");
        EXPECT_NO_THROW(LineAnnotation{f}) << n;
    }
    // A single point fits 1 + 3n with n = 0 but is refused all the same, so at least one segment
    // is needed. No points at all is refused too, although a polyline may be empty.
    for (std::size_t n : {0u, 1u, 3u, 5u, 6u, 8u}) {
        LineAnnotationFields f;
        for (std::size_t i = 0; i < n; ++i) f.points.push_back({double(i), 0.0});
        f.path_kind = QStringLiteral("cubic_bezier");
        EXPECT_EQ(invalid_value_message([&] { LineAnnotation{f}; }), "Cubic Bezier paths require 1 + 3n points") << n;
    }
}

// On plain axes the deltas are added. On log axes they count decades, so each coordinate is
// multiplied by 10 to the power of its delta: with (1, -1), the point (5, 100) becomes (50, 10).
TEST(LineAnnotations, MoveByShiftsOrRefuses)
{
    LineAnnotation line({.points = xy_points({{1, 2}, {-3, 4}})});
    EXPECT_TRUE(line.move_by(1, -1));
    EXPECT_EQ(line.points, xy_points({{2, 1}, {-2, 3}}));

    LineAnnotation log({.points = xy_points({{1, 10}, {5, 100}}), .coordinate_system = ANNOTATION_LOG_XY});
    EXPECT_TRUE(log.move_by(1, -1));
    EXPECT_EQ(log.points, xy_points({{10, 1}, {50, 10}}));
    // A move the reader would refuse (a log coordinate that vanishes or overflows) is not made.
    EXPECT_FALSE(log.move_by(0, -400));
    EXPECT_FALSE(log.move_by(400, 0));
    EXPECT_FALSE(line.move_by(kInf, 0));
    EXPECT_EQ(log.points, xy_points({{10, 1}, {50, 10}}));
    EXPECT_EQ(line.points, xy_points({{2, 1}, {-2, 3}}));

    LineAnnotation ternary({.points = {{20.0, 30.0, 50.0}}, .coordinate_system = ANNOTATION_TERNARY});
    EXPECT_EQ(invalid_value_message([&] { ternary.move_by(1, 1); }),
              "ternary movement requires its active diagram transform");
    // The lock is looked at before the coordinate system: the same move that threw a moment ago
    // now just returns false.
    ternary.locked = true;
    EXPECT_FALSE(ternary.move_by(1, 1));
    line.locked = true;
    EXPECT_FALSE(line.move_by(1, 1));
}

// An id is written and read back, so the reread object equals the first one, id included. A fresh
// id is made where the stored one is empty.
TEST(LineAnnotations, RecordsRoundTripAndReadLeniently)
{
    const LineAnnotation polyline({.points = xy_points({{1, 2}, {3, 4}}), .name = QStringLiteral("trend")});
    const Record written = polyline.to_dict();
    // path_kind is written for a curve but left out for a polyline, hence 11 members here and 12
    // for the curve below. The reader takes an absent path_kind as "polyline".
    EXPECT_EQ(written.size(), 11u);
    EXPECT_FALSE(written.contains("path_kind"));
    EXPECT_EQ(LineAnnotation::from_dict(written), polyline);

    LineAnnotationFields bezier;
    bezier.points = xy_points({{0, 0}, {1, 2}, {3, 2}, {4, 0}});
    bezier.path_kind = QStringLiteral("cubic_bezier");
    bezier.arrow_head_size = 12.0;
    const LineAnnotation curve(bezier);
    const Record curve_record = curve.to_dict();
    EXPECT_EQ(curve_record.size(), 12u);
    // The last member is path_kind, which holds because a Record keeps its members in the order
    // they were put in.
    EXPECT_EQ((--curve_record.end()).key(), "path_kind");
    EXPECT_TRUE(curve_record["name"].is_null());
    EXPECT_EQ(LineAnnotation::from_dict(curve_record), curve);

    const LineAnnotation read = LineAnnotation::from_dict(parse(R"({"id": ""})"));
    EXPECT_TRUE(is_fresh_id(read.id, "line-"));
    EXPECT_TRUE(read.points.empty());
    EXPECT_EQ(read.path_kind, "polyline");
    // Being lenient covers absent entries, not wrong ones: a missing "points" reads as empty, but
    // a present null throws.
    EXPECT_THROW(LineAnnotation::from_dict(parse(R"({"points": null})")), WrongTypeError);
    EXPECT_THROW(LineAnnotation::from_dict(parse("[]")), NotARecordError);
}

// In plain XY, x and y and the data position describe one anchor and are kept equal, whichever of
// them was given. The systems that follow need an anchor that fits them.
TEST(TextAnnotations, AnchorFollowsTheCoordinateSystem)
{
    const TextAnnotation empty = TextAnnotation::from_dict(Record::object());
    EXPECT_EQ(empty.text, "");
    EXPECT_TRUE(is_fresh_id(empty.id, "text-"));
    EXPECT_EQ(empty.data_position, (AnnotationPoint{0.0, 0.0}));
    EXPECT_EQ(empty.coordinate_system, "cartesian");

    const TextAnnotation placed({.text = QStringLiteral("a"), .data_position = AnnotationPoint{3.0, 4.0}});
    EXPECT_EQ(placed.x, 3.0);
    EXPECT_EQ(placed.y, 4.0);
    const TextAnnotation from_xy({.text = QStringLiteral("b"), .x = 1, .y = 2});
    EXPECT_EQ(from_xy.data_position, (AnnotationPoint{1.0, 2.0}));

    const struct {
        QString system;
        const char* message;
    } refusals[] = {
        {ANNOTATION_TERNARY, "Ternary annotations require three positive-total components"},
        {ANNOTATION_HARKER_FENNER_PANEL, "Harker/Fenner annotations require panel id, X, and Y"},
        {ANNOTATION_MULTIELEMENT_LOG, "Multielement annotations require an element name and positive Y"},
        {ANNOTATION_LOG_XY, "Log-XY annotations require positive coordinates"},
        {QStringLiteral("Cartesian"), "Unsupported annotation coordinate system: Cartesian"},
    };
    // No data position is given here, so the anchor comes from the default x and y of 0. That is
    // neither three ternary components, nor a panel id with two numbers, nor a named element, nor
    // a positive log point, so these systems cannot be chosen without an anchor of their own.
    for (const auto& r : refusals)
        EXPECT_EQ(invalid_value_message([&] { TextAnnotation({.coordinate_system = r.system}); }), r.message);
    EXPECT_EQ(invalid_value_message(
                  [] { TextAnnotation::from_dict(parse(R"({"coordinate_system": "log_xy"})")); }),
              "Log-XY annotations require positive coordinates");
    EXPECT_EQ(invalid_value_message([] {
                  TextAnnotation({.coordinate_system = ANNOTATION_CARTESIAN, .data_position = AnnotationPoint{1.0, 2.0, 3.0}});
              }),
              "cartesian annotations require X and Y");

    const TextAnnotation ternary(
        {.coordinate_system = ANNOTATION_TERNARY, .data_position = AnnotationPoint{1.0, 1.0, 2.0}});
    // A ternary anchor is not copied into x and y, which stay at their defaults; code that places
    // the label has to use data_position.
    EXPECT_EQ(ternary.x, 0.0);
    EXPECT_EQ(ternary.data_position, (AnnotationPoint{25.0, 25.0, 50.0}));
    EXPECT_EQ(ternary.to_dict()["data_position"], parse("[25.0, 25.0, 50.0]"));
}

// Font size has a floor of 1, which NaN also falls to, and 200 passes unchanged. Rotation is not
// wrapped into one turn: 450 stays 450.
TEST(TextAnnotations, StyleFieldsNormalise)
{
    const struct {
        double font_size, want;
    } sizes[] = {{0.5, 1.0}, {-2.0, 1.0}, {kNaN, 1.0}, {200.0, 200.0}};
    for (const auto& s : sizes) EXPECT_EQ(TextAnnotation({.font_size = s.font_size}).font_size, s.want);
    EXPECT_EQ(TextAnnotation({.rotation = 450}).rotation, 450.0);
    EXPECT_EQ(TextAnnotation({.rotation = -720}).rotation, -720.0);
    // Anchor names must match exactly. Another case or a leading space gives "top_left" without an
    // error, unlike a polygon's fill pattern, which is trimmed and lowered before it is compared.
    for (const char* anchor : {"middle", "Center", " center"})
        EXPECT_EQ(TextAnnotation({.anchor = QString::fromLatin1(anchor)}).anchor, "top_left");
    EXPECT_EQ(TextAnnotation({.anchor = QStringLiteral("center")}).anchor, "center");
    EXPECT_EQ(TextAnnotation({.background_color = QString()}).background_color, "#ffffff");
    // The colour text is kept as given, so a reader of this field cannot count on it naming a
    // colour.
    EXPECT_EQ(TextAnnotation({.color = QStringLiteral("not a colour")}).color, "not a colour");
}

// x, y and the data position have to move together, since a label left with two different anchors
// would jump when reread.
TEST(TextAnnotations, MoveByOnlyInPlainXY)
{
    TextAnnotation label({.x = 1, .y = 1});
    EXPECT_TRUE(label.move_by(1.5, -2));
    EXPECT_EQ(label.x, 2.5);
    EXPECT_EQ(label.y, -1.0);
    EXPECT_EQ(label.data_position, (AnnotationPoint{2.5, -1.0}));
    EXPECT_FALSE(label.move_by(kNaN, 0));
    label.locked = true;
    EXPECT_FALSE(label.move_by(1, 1));
    EXPECT_EQ(label.x, 2.5);

    // A move that would leave a position its reader refuses is not made.
    TextAnnotation log({.x = 1, .y = 1, .coordinate_system = ANNOTATION_LOG_XY});
    // Text deltas are added on log axes too, unlike those of lines and polygons: 1 + 1 gives 2
    // here, where one decade would give 10. The move by -1 would put x at 0, which log axes
    // refuse.
    EXPECT_FALSE(log.move_by(-1, 0));
    EXPECT_TRUE(log.move_by(1, 0));
    EXPECT_EQ(log.data_position, (AnnotationPoint{2.0, 1.0}));
    TextAnnotation ternary({.coordinate_system = ANNOTATION_TERNARY, .data_position = AnnotationPoint{1.0, 1.0, 1.0}});
    const TextAnnotation before = ternary;
    // A ternary label returns false where a ternary line throws, so callers can offer the move to
    // a label without catching anything.
    EXPECT_FALSE(ternary.move_by(1, 1));
    EXPECT_EQ(ternary, before);
    EXPECT_NO_THROW(TextAnnotation::from_dict(ternary.to_dict()));
}

TEST(TextAnnotations, ReaderConversions)
{
    // Conversions of loose input: a null id is replaced, 2.9 is cut to 2 and not rounded up, and 0
    // counts as false. The unknown key "fontSize" is passed over, so the size keeps its default of
    // 10. A data position given as text is not used, and the anchor comes from x and y.
    const TextAnnotation read = TextAnnotation::from_dict(parse(
        R"({"id": null, "z_order": 2.9, "bold": 0, "fontSize": 30, "x": 4, "y": 5, "data_position": "7, 8"})"));
    EXPECT_TRUE(is_fresh_id(read.id, "text-"));
    EXPECT_EQ(read.z_order, 2);
    EXPECT_FALSE(read.bold);
    EXPECT_EQ(read.font_size, 10.0);
    EXPECT_EQ(read.data_position, (AnnotationPoint{4.0, 5.0}));
    EXPECT_EQ(TextAnnotation::from_dict(parse(R"({"z_order": "3"})")).z_order, 3);
    EXPECT_EQ(TextAnnotation::from_dict(parse(R"({"font_size": 0.2})")).font_size, 1.0);
    // A stored data position wins over x and y in plain XY.
    const TextAnnotation wins = TextAnnotation::from_dict(parse(R"({"x": 1, "y": 1, "data_position": [6, 7]})"));
    EXPECT_EQ(wins.x, 6.0);
    EXPECT_EQ(wins.y, 7.0);
    // Unlike the id, a coordinate has no fallback for null, and one that converts to NaN is
    // refused as a value.
    EXPECT_THROW(TextAnnotation::from_dict(parse(R"({"x": null})")), WrongTypeError);
    EXPECT_THROW(TextAnnotation::from_dict(parse(R"({"x": "nan"})")), InvalidValueError);

    TextAnnotationFields f;
    f.text = QStringLiteral("Label\nwith two lines");
    f.x = 12.5;
    f.y = -3.25;
    f.bold = true;
    f.rotation = 30;
    f.background_enabled = true;
    f.anchor = QStringLiteral("right");
    f.z_order = 4;
    const TextAnnotation label(f);
    const Record written = label.to_dict();
    const char* keys[] = {"id", "text", "x", "y", "font_size", "color", "rotation", "bold", "background_enabled",
                          "background_color", "anchor", "visible", "z_order", "locked", "coordinate_system",
                          "data_position"};
    // Has to stop the test when it fails: the loop below takes one expected key for each member
    // written and would run past the end of the array if there were more.
    ASSERT_EQ(written.size(), std::size(keys));
    std::size_t i = 0;
    // The order of the members is part of what is checked, so a key that is added or moved in the
    // writer has to be added or moved in this list.
    for (auto it = written.begin(); it != written.end(); ++it) EXPECT_EQ(it.key(), keys[i++]);
    EXPECT_EQ(TextAnnotation::from_dict(written), label);
    const TextAnnotation panel({.coordinate_system = ANNOTATION_HARKER_FENNER_PANEL,
                                .data_position = AnnotationPoint{QStringLiteral("SiO2-MgO"), 50.0, 4.0}});
    EXPECT_EQ(TextAnnotation::from_dict(panel.to_dict()), panel);
}

// Polygon vertices follow the same rules as other anchors but have messages of their own. An
// element name given as a number is turned into text, so 57 becomes "57".
TEST(PolygonAnnotations, VerticesNormalisePerSystem)
{
    const struct {
        QString system;
        const char* vertices;
        std::vector<AnnotationPoint> want;
    } cases[] = {
        {ANNOTATION_TERNARY, "[[1, 1, 2], [20, 30, 50]]", {{25.0, 25.0, 50.0}, {20.0, 30.0, 50.0}}},
        {ANNOTATION_LOG_XY, "[[0.001, 5]]", {{0.001, 5.0}}},
        {ANNOTATION_CARTESIAN, R"([[-3, -4], ["1.5", 2]])", {{-3.0, -4.0}, {1.5, 2.0}}},
        {ANNOTATION_MULTIELEMENT_LOG, R"([[" La ", 2.5], [57, 1]])", {{QStringLiteral("La"), 2.5}, {QStringLiteral("57"), 1.0}}},
        {ANNOTATION_HARKER_FENNER_PANEL, R"([[" P1 ", "3.5", 2]])", {{QStringLiteral("P1"), 3.5, 2.0}}},
    };
    for (const auto& c : cases) {
        Record data = parse(c.vertices);
        const PolygonAnnotation polygon =
            PolygonAnnotation::from_dict(Record{{"coordinate_system", c.system}, {"vertices", data}});
        EXPECT_EQ(polygon.vertices, c.want) << c.vertices;
    }

    // Ternary vertices are refused in two steps: -1, -1, -1 fails for its total of -3, while -1,
    // 50, 51 has a total of 100 and fails for lying outside the triangle. For panels, a wrong
    // count of components and a blank id have separate messages.
    const struct {
        QString system;
        const char* vertices;
        const char* message;
    } refusals[] = {
        {QStringLiteral("polar"), "[]", "Unsupported polygon coordinate system: polar"},
        {ANNOTATION_TERNARY, "[[0, 0, 0]]", "Ternary polygon vertices must have a positive total"},
        {ANNOTATION_TERNARY, "[[-1, -1, -1]]", "Ternary polygon vertices must have a positive total"},
        {ANNOTATION_TERNARY, "[[-1, 50, 51]]", "Ternary polygon vertices must remain inside the triangle"},
        {ANNOTATION_TERNARY, "[[1, 2]]", "ternary polygon vertices require 3 components"},
        {ANNOTATION_CARTESIAN, "[[1, 2, 3]]", "cartesian polygon vertices require 2 components"},
        {ANNOTATION_LOG_XY, "[[0, 5]]", "Log-XY polygon vertices must be positive scientific coordinates"},
        {ANNOTATION_MULTIELEMENT_LOG, R"([["La", 0]])", "Multielement-log vertices require an element name and positive Y value"},
        {ANNOTATION_MULTIELEMENT_LOG, R"([["  ", 3]])", "Multielement-log vertices require an element name and positive Y value"},
        {ANNOTATION_HARKER_FENNER_PANEL, R"([["P1", 1]])", "Harker/Fenner panel polygon vertices require panel id, X, and Y"},
        {ANNOTATION_HARKER_FENNER_PANEL, R"([[" ", 1, 2]])", "Harker/Fenner panel polygon vertices require a panel id"},
        {ANNOTATION_CARTESIAN, R"([["nan", 2]])", "cartesian polygon vertices require finite coordinates"},
    };
    for (const auto& r : refusals) {
        Record data = parse(r.vertices);
        EXPECT_EQ(invalid_value_message([&] {
                      PolygonAnnotation::from_dict(Record{{"coordinate_system", r.system}, {"vertices", data}});
                  }),
                  r.message)
            << r.vertices;
    }
    // Null cannot be walked as a list of vertices, and 5 cannot be walked as a vertex; both are
    // wrong types, not invalid values.
    EXPECT_THROW(PolygonAnnotation::from_dict(parse(R"({"vertices": null})")), WrongTypeError);
    EXPECT_THROW(PolygonAnnotation::from_dict(parse(R"({"vertices": [5]})")), WrongTypeError);
}

TEST(PolygonAnnotations, StyleFieldsNormalise)
{
    const PolygonAnnotation defaults = PolygonAnnotation::from_dict(Record::object());
    EXPECT_TRUE(defaults.vertices.empty());
    EXPECT_TRUE(is_fresh_id(defaults.id, "polygon-"));
    EXPECT_EQ(defaults.fill_color, DEFAULT_POLYGON_FILL_COLOR);
    EXPECT_EQ(defaults.fill_opacity, 0.25);
    EXPECT_EQ(defaults.fill_pattern, "none");

    EXPECT_EQ(PolygonAnnotation({.fill_opacity = 1.7}).fill_opacity, 1.0);
    EXPECT_EQ(PolygonAnnotation({.fill_opacity = -0.2}).fill_opacity, 0.0);
    // NaN does not always go to the lower limit: it makes the opacity 1, but the border width
    // below becomes 0.
    EXPECT_EQ(PolygonAnnotation({.fill_opacity = kNaN}).fill_opacity, 1.0);
    EXPECT_EQ(PolygonAnnotation({.border_width = -3}).border_width, 0.0);
    EXPECT_EQ(PolygonAnnotation({.border_width = kNaN}).border_width, 0.0);
    EXPECT_EQ(PolygonAnnotation({.border_width = 25}).border_width, 25.0);
    // The pattern is trimmed and lowered, and an unknown one becomes "none". The border style gets
    // no such help: "Dashed" with a capital throws.
    EXPECT_EQ(PolygonAnnotation({.fill_pattern = QStringLiteral("  GRID ")}).fill_pattern, "grid");
    EXPECT_EQ(PolygonAnnotation({.fill_pattern = QStringLiteral("stripes")}).fill_pattern, "none");
    EXPECT_EQ(PolygonAnnotation({.fill_pattern_scale = 10}).fill_pattern_scale, 4.0);
    EXPECT_EQ(PolygonAnnotation({.fill_pattern_scale = 0.1}).fill_pattern_scale, 0.5);
    // A scale that is no number reads as 1, while a number outside 0.5 to 4 goes to the nearer
    // limit.
    EXPECT_EQ(PolygonAnnotation::from_dict(parse(R"({"fill_pattern_scale": "big"})")).fill_pattern_scale, 1.0);
    EXPECT_EQ(invalid_value_message([] { PolygonAnnotation({.border_style = QStringLiteral("Dashed")}); }),
              "Unsupported polygon border style: Dashed");

    const PolygonAnnotation read = PolygonAnnotation::from_dict(
        parse(R"({"id": "", "name": 12, "z_order": 2.9, "fill_enabled": 0, "fill_opacity": 3})"));
    EXPECT_TRUE(is_fresh_id(read.id, "polygon-"));
    EXPECT_EQ(read.name, QStringLiteral("12"));
    EXPECT_EQ(read.z_order, 2);
    EXPECT_FALSE(read.fill_enabled);
    EXPECT_EQ(read.fill_opacity, 1.0);
    // A stored null means that the polygon has no name, which is kept apart from an empty text.
    // The number 12 above is taken as the name "12".
    EXPECT_EQ(PolygonAnnotation::from_dict(parse(R"({"name": null})")).name, std::nullopt);
}

TEST(PolygonAnnotations, RecordRoundTrip)
{
    PolygonAnnotationFields f;
    f.vertices = xy_points({{0, 0}, {10, 0}, {5, 8.5}});
    f.name = QStringLiteral("field");
    f.fill_pattern = QStringLiteral("diagonal_cross");
    f.fill_pattern_scale = 2.0;
    f.border_style = QStringLiteral("dotted");
    f.z_order = -2;
    const PolygonAnnotation polygon(f);
    const Record written = polygon.to_dict();
    const char* keys[] = {"id", "name", "coordinate_system", "vertices", "fill_color", "fill_opacity", "fill_enabled",
                          "fill_pattern", "fill_pattern_scale", "border_color", "border_width", "border_style",
                          "visible", "z_order", "locked"};
    ASSERT_EQ(written.size(), std::size(keys));
    std::size_t i = 0;
    for (auto it = written.begin(); it != written.end(); ++it) EXPECT_EQ(it.key(), keys[i++]);
    EXPECT_EQ(PolygonAnnotation::from_dict(written), polygon);

    const PolygonAnnotation panel({.vertices = {{QStringLiteral("P"), 1.0, 2.0}, {QStringLiteral("P"), 3.0, 4.0}},
                                   .coordinate_system = ANNOTATION_HARKER_FENNER_PANEL});
    // A vertex is written as a flat list with its panel id first, so the reader can tell the id
    // from the numbers by position.
    EXPECT_EQ(panel.to_dict()["vertices"], parse(R"([["P", 1.0, 2.0], ["P", 3.0, 4.0]])"));
    EXPECT_EQ(PolygonAnnotation::from_dict(panel.to_dict()), panel);
}

// The number of deltas is fixed by the system: two for plain and log axes and for panels, three
// for ternary. A wrong count throws, while a move that cannot be made returns false and leaves the
// vertices alone.
TEST(PolygonMovement, MovesPerSystemOrRefuses)
{
    PolygonAnnotation cartesian({.vertices = xy_points({{0, 0}, {2, 3}})});
    EXPECT_TRUE(cartesian.move_by({1.5, -2.0}));
    EXPECT_EQ(cartesian.vertices, xy_points({{1.5, -2}, {3.5, 1}}));
    EXPECT_EQ(invalid_value_message([&] { cartesian.move_by({1, 2, 3}); }),
              "cartesian polygon movement requires 2 deltas");

    PolygonAnnotation log({.vertices = xy_points({{1, 10}}), .coordinate_system = ANNOTATION_LOG_XY});
    EXPECT_TRUE(log.move_by({1.0, -1.0}));
    EXPECT_EQ(log.vertices, xy_points({{10, 1}}));
    // A move by nothing still counts as made and returns true.
    EXPECT_TRUE(log.move_by({0.0, 0.0}));
    EXPECT_EQ(log.vertices, xy_points({{10, 1}}));
    EXPECT_FALSE(log.move_by({0.0, -400.0}));  // would underflow to 0
    EXPECT_EQ(log.vertices, xy_points({{10, 1}}));

    PolygonAnnotation ternary({.vertices = {{50.0, 50.0, 0.0}, {30.0, 30.0, 40.0}}, .coordinate_system = ANNOTATION_TERNARY});
    EXPECT_TRUE(ternary.move_by({10, -10, 0}));
    EXPECT_EQ(ternary.vertices[0], (AnnotationPoint{60.0, 40.0, 0.0}));
    EXPECT_EQ(invalid_value_message([&] { ternary.move_by({1, 2}); }), "ternary polygon movement requires 3 deltas");

    PolygonAnnotation corner({.vertices = {{100.0, 0.0, 0.0}, {30.0, 30.0, 40.0}}, .coordinate_system = ANNOTATION_TERNARY});
    const auto before = corner.vertices;
    // The first vertex would go to 100.5, -0.25, -0.25 and leave the triangle. The second would
    // stay inside, yet it does not move either: the polygon moves as a whole or not at all.
    EXPECT_FALSE(corner.move_by({0.5, -0.25, -0.25}));
    EXPECT_EQ(corner.vertices, before);

    PolygonAnnotation edge({.vertices = {{99.9999999995, 0.0000000005, 0.0}}, .coordinate_system = ANNOTATION_TERNARY});
    // The second component ends near -0.0000000005, an overshoot small enough to be accepted as
    // lying on the edge. The vertex is still brought back to a total of 100.
    EXPECT_TRUE(edge.move_by({0.000000001, -0.000000001, 0.0}));
    EXPECT_NEAR(annotation_number(edge.vertices[0], 0) + annotation_number(edge.vertices[0], 1) +
                    annotation_number(edge.vertices[0], 2),
                100.0, 1e-9);

    PolygonAnnotation rescale({.vertices = {{30.0, 30.0, 40.0}}, .coordinate_system = ANNOTATION_TERNARY});
    // These deltas do not cancel out, so 40, 30, 40 adds up to 110 and is rescaled: 40 / 110 gives
    // 36.3636 percent and 30 / 110 gives 27.2727.
    EXPECT_TRUE(rescale.move_by({10, 0, 0}));
    EXPECT_NEAR(annotation_number(rescale.vertices[0], 0), 36.3636, 1e-4);
    EXPECT_NEAR(annotation_number(rescale.vertices[0], 1), 27.2727, 1e-4);

    PolygonAnnotation one_panel({.vertices = {{QStringLiteral("A"), 1.0, 2.0}, {QStringLiteral("A"), 3.0, 4.0}},
                                 .coordinate_system = ANNOTATION_HARKER_FENNER_PANEL});
    EXPECT_TRUE(one_panel.move_by({1, 1}));
    EXPECT_EQ(one_panel.vertices[1], (AnnotationPoint{QStringLiteral("A"), 4.0, 5.0}));
    EXPECT_EQ(invalid_value_message([&] { one_panel.move_by({1, 1, 1}); }),
              "Harker/Fenner panel polygon movement requires two deltas");
    PolygonAnnotation two_panels({.vertices = {{QStringLiteral("A"), 1.0, 2.0}, {QStringLiteral("B"), 3.0, 4.0}},
                                  .coordinate_system = ANNOTATION_HARKER_FENNER_PANEL});
    // One pair of deltas has no common meaning for vertices in panels A and B, so the move is
    // refused. A panel polygon without vertices is refused as well, whereas an empty ternary one
    // reports success.
    EXPECT_FALSE(two_panels.move_by({1, 1}));
    EXPECT_FALSE(PolygonAnnotation({.coordinate_system = ANNOTATION_HARKER_FENNER_PANEL}).move_by({1, 1}));
    EXPECT_TRUE(PolygonAnnotation({.coordinate_system = ANNOTATION_TERNARY}).move_by({1, 1, 1}));

    PolygonAnnotation element({.vertices = {{QStringLiteral("La"), 2.0}}, .coordinate_system = ANNOTATION_MULTIELEMENT_LOG});
    EXPECT_EQ(invalid_value_message([&] { element.move_by({1, 1}); }),
              "Multielement-log movement requires the active ordered element registry");
    element.locked = true;
    EXPECT_FALSE(element.move_by({1, 1}));
    cartesian.locked = true;
    // Three deltas would throw for a plain polygon, but the lock is tested first and the call
    // returns false.
    EXPECT_FALSE(cartesian.move_by({1, 2, 3}));
}

// Polygons with a z-order below 0 form one band and those from 0 up another. A new polygon goes on
// top of the upper band, so the highest z-order of 4 gives 5, and a list with negative ones alone
// gives 0.
TEST(PolygonStacking, NextZOrderAndReorderWithinBands)
{
    auto polygon = [](const char* id, long long z) {
        return PolygonAnnotation({.id = QString::fromLatin1(id), .z_order = z});
    };
    EXPECT_EQ(next_polygon_z_order({}), 0);
    EXPECT_EQ(next_polygon_z_order({polygon("a", -3), polygon("b", -1)}), 0);
    EXPECT_EQ(next_polygon_z_order({polygon("a", 0), polygon("b", 4), polygon("c", -2)}), 5);

    std::vector<PolygonAnnotation> list = {polygon("a", 0), polygon("b", 5), polygon("c", 7), polygon("bg", -4)};
    // Already at the top, already at the bottom, or an unknown direction ("Back" with a capital):
    // each returns false without closing the gaps between 0, 5 and 7.
    EXPECT_FALSE(reorder_polygon_annotation(list[2], list, QStringLiteral("forward")));
    EXPECT_FALSE(reorder_polygon_annotation(list[0], list, QStringLiteral("backward")));
    EXPECT_FALSE(reorder_polygon_annotation(list[2], list, QStringLiteral("Back")));
    EXPECT_EQ(list[1].z_order, 5);
    // The new order c, a, b is numbered from 0 without gaps, so a and b change as well although
    // only c was asked to move.
    EXPECT_TRUE(reorder_polygon_annotation(list[2], list, QStringLiteral("back")));
    EXPECT_EQ(list[2].z_order, 0);
    EXPECT_EQ(list[0].z_order, 1);
    EXPECT_EQ(list[1].z_order, 2);
    EXPECT_EQ(list[3].z_order, -4);  // the other band is never renumbered
    EXPECT_FALSE(reorder_polygon_annotation(list[3], list, QStringLiteral("front")));  // alone in its band
    EXPECT_FALSE(reorder_polygon_annotation(polygon("elsewhere", 1), list, QStringLiteral("front")));

    std::vector<PolygonAnnotation> background = {polygon("x", -10), polygon("y", -2)};
    // The lower band is numbered so that its top is -1: y, x become -2 and -1. Counting from 0
    // would lift them into the other band.
    EXPECT_TRUE(reorder_polygon_annotation(background[0], background, QStringLiteral("front")));
    EXPECT_EQ(background[0].z_order, -1);
    EXPECT_EQ(background[1].z_order, -2);

    // Equal z-orders are ordered by id; an equal copy finds its record.
    std::vector<PolygonAnnotation> ties = {polygon("b", 3), polygon("a", 3)};
    const PolygonAnnotation copy = ties[1];
    // By id the order is a, b. Moving a forward gives b, a, numbered 0 and 1, and the change lands
    // in the list, not in the copy passed in.
    EXPECT_TRUE(reorder_polygon_annotation(copy, ties, QStringLiteral("forward")));
    EXPECT_EQ(ties[0].z_order, 0);
    EXPECT_EQ(ties[1].z_order, 1);
}

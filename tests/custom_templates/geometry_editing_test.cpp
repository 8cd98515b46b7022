/*
 * Exercises the editing operations on a custom template's geometry: keeping ids unique, finding
 * the object under a point, deleting it and dragging it. A hit test yields a selection of kind and
 * id, a snapshot captures that object's starting points, and each drag step applies a total scene
 * delta to the snapshot, so steps do not accumulate. Hit testing and dragging go through a
 * transform built from the template, which also sets the domain that moved points are checked
 * against. A refused move must leave the geometry as it was.
 */
#include "custom_templates/geometry_editing.h"

#include "template_geometry_support.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace varonite;
using namespace varonite::testing;

namespace {

// The pattern alone accepts any lowercase prefix, so the expected kind is checked separately.
bool issued_id(const QString& id, const QString& prefix)
{
    static const QRegularExpression form(QStringLiteral("^[a-z]+_[0-9a-f]{32}$"));
    return id.startsWith(prefix + "_") && form.match(id).hasMatch();
}

// ---------------------------------------------------------------------------
// Ids

TEST(GeometryIds, RepairKeepsTheFirstHolderAcrossKinds)
{
    CustomTemplateGeometry g;
    // One id is shared by a line, a polygon and a text, because uniqueness spans the kinds and is
    // not kept per list.
    g.lines.push_back(test_line("a", {{0.0, 1.0}, {2.0, 3.0}}));
    g.polygons.push_back(test_polygon("a", {{0.0, 0.0}, {1.0, 0.0}, {1.0, 1.0}}));
    g.texts.push_back(test_text("a", "t", 1, 1));
    EXPECT_FALSE(geometry_ids_are_unique(g));
    // A lookup of an ambiguous id raises an error; picking the first match could edit the wrong
    // object.
    EXPECT_EQ(error_of([&] { find_geometry_by_id(g, "a"); }), "Duplicate custom-template geometry id: 'a'.");

    // The repair has to work in place: the line storage must keep its address, so the vector may
    // not be rebuilt.
    const auto* lines_before = g.lines.data();
    const auto repairs = repair_geometry_ids(g);
    EXPECT_EQ(g.lines.data(), lines_before);
    ASSERT_EQ(repairs.size(), 2u);
    EXPECT_EQ(g.lines[0].id, "a");
    EXPECT_TRUE(issued_id(g.polygons[0].id, "polygon"));
    EXPECT_TRUE(issued_id(g.texts[0].id, "text"));
    // Repairs are reported in scan order, lines before polygons before texts, which is also why
    // the line is the holder that keeps "a".
    EXPECT_EQ(repairs[0], (GeometryIdRepair{"duplicate", GeometryKind::POLYGON, QString("a"), g.polygons[0].id}));
    EXPECT_EQ(repairs[1], (GeometryIdRepair{"duplicate", GeometryKind::TEXT, QString("a"), g.texts[0].id}));
    EXPECT_TRUE(geometry_ids_are_unique(g));
    EXPECT_TRUE(repair_geometry_ids(g).empty());
}

TEST(GeometryIds, BlankIdsAreMissingAndSurroundingBlanksAreTrimmed)
{
    CustomTemplateGeometry g;
    g.lines.push_back(test_line(" a ", {{0.0, 1.0}, {2.0, 3.0}}));
    g.lines.push_back(test_line("a", {{0.0, 1.0}, {2.0, 3.0}}));
    g.texts.push_back(test_text(" \t", "t", 1, 1));
    EXPECT_FALSE(geometry_ids_are_unique(g));  // a blank id
    g.texts[0].id = "b";
    EXPECT_TRUE(geometry_ids_are_unique(g));   // " a " and "a" differ untrimmed
    // Lookup compares ids exactly and trims neither side, so " a" matches neither " a " nor "a".
    EXPECT_FALSE(find_geometry_by_id(g, " a").has_value());
    g.texts[0].id = "";

    // Trimming comes before the duplicate check: " a " becomes "a" and holds it, so the second
    // line, unique until now, gets a new id. The trim itself is not reported, leaving two repairs.
    const auto repairs = repair_geometry_ids(g);
    ASSERT_EQ(repairs.size(), 2u);
    EXPECT_EQ(g.lines[0].id, "a");
    EXPECT_EQ(repairs[0].reason, "duplicate");
    EXPECT_EQ(repairs[0].old_id, QString("a"));
    EXPECT_EQ(repairs[1].reason, "missing");
    // A blank id counts as no id at all, so there is no old value to report.
    EXPECT_FALSE(repairs[1].old_id.has_value());
    EXPECT_TRUE(issued_id(g.texts[0].id, "text"));
}

TEST(GeometryIds, GeneratedIdsHaveTheKindPrefixAndAvoidTheGeometry)
{
    EXPECT_TRUE(issued_id(generate_geometry_id(GeometryKind::TEXT), "text"));
    CustomTemplateGeometry g;
    g.lines.push_back(test_line("x", {{0.0, 1.0}, {2.0, 3.0}}));
    // Passing the geometry lets the generator steer clear of ids already in use; without it only
    // the form of the id can be checked.
    const QString id = generate_geometry_id(GeometryKind::LINE, &g);
    EXPECT_TRUE(issued_id(id, "line"));
    EXPECT_NE(id, "x");
    CustomTemplateGeometry empty;
    EXPECT_EQ(geometry_object_count(empty), 0);
    EXPECT_TRUE(geometry_ids_are_unique(empty));
    EXPECT_FALSE(find_geometry_by_id(empty, "x").has_value());
}

// ---------------------------------------------------------------------------
// Hit testing

TEST(GeometryHitTest, DistancesAndTextBoxes)
{
    // The point projects beyond the segment's end, so the distance is to (10, 0), a gap of 5 by 3,
    // and not the 3 to the infinite line.
    EXPECT_NEAR(distance_point_to_segment({15, 3}, {0, 0}, {10, 0}), std::hypot(5.0, 3.0), 1e-12);
    // A segment of zero length has no direction to project on and must be measured as a point,
    // giving 5 for the 3-4-5 triangle.
    EXPECT_DOUBLE_EQ(distance_point_to_segment({3, 4}, {0, 0}, {0, 0}), 5.0);
    // Infinity keeps an empty polyline out of reach of any finite tolerance.
    EXPECT_TRUE(std::isinf(distance_point_to_polyline({0, 0}, {})));
    const std::vector<TemplatePoint> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // Reversing the vertices flips the winding, which must not change what counts as inside.
    const std::vector<TemplatePoint> reversed(square.rbegin(), square.rend());
    for (const auto& polygon : {square, reversed}) {
        EXPECT_TRUE(point_in_polygon({5, 5}, polygon));
        EXPECT_FALSE(point_in_polygon({15, 5}, polygon));
    }
    EXPECT_FALSE(point_in_polygon({0.5, 0.5}, {{0, 0}, {1, 1}}));

    // Width is 0.62 of the font size per character and height 1.25 per line: 3 * 10 * 0.62 = 18.6
    // and 10 * 1.25 = 12.5.
    EXPECT_EQ(_estimated_text_size("abc", 10), std::make_pair(18.6, 12.5));
    // The longest line sets the width, 3 * 8 * 0.62 = 14.88, and two lines give 2 * 8 * 1.25 = 20.
    const auto two_lines = _estimated_text_size("ab\ncde", 8);
    EXPECT_NEAR(two_lines.first, 14.88, 1e-12);
    EXPECT_DOUBLE_EQ(two_lines.second, 20.0);
    EXPECT_EQ(_estimated_text_size("", 10), std::make_pair(1.0, 12.5));
    EXPECT_EQ(_estimated_text_size("ab\n", 10).second, 12.5);  // a final break starts no line
    // A font size below 1 gets the height of size 1, and the width does not fall below 1, so tiny
    // text keeps a box that can be hit.
    EXPECT_EQ(_estimated_text_size("x", 0.5), std::make_pair(1.0, 1.25));

    // Centred on y = 50, the 12.5 high box starts at 43.75, which is 3.75 from y = 40; x = 95 lies
    // within its width.
    EXPECT_DOUBLE_EQ(distance_point_to_text_bounds({95, 40}, {100, 50}, "abc", 10, 0, "center"), 3.75);
    EXPECT_DOUBLE_EQ(distance_point_to_text_bounds({100, 50}, {100, 50}, "abc", 10, 0, "bottom"), 0.0);
    // A 20 x 10 box turned by 90 degrees about its top-left corner covers (-10, 0)..(0, 20).
    EXPECT_NEAR(distance_point_to_text_bounds({-5, 10}, {0, 0}, "abc", 10, 90), 0.0, 1e-9);
    // The quarter turn leaves the box to the left of x = 0, so this point is 5 away from it.
    EXPECT_GT(distance_point_to_text_bounds({5, 10}, {0, 0}, "abc", 10, 90), 4.9);
}

TEST(GeometryHitTest, ToleranceFollowsTheViewScale)
{
    // The tolerance is the pixel count divided by the size of the scale, so a target feels equally
    // large at every zoom. The sign is ignored, and a zero scale is treated as 1e-6, giving 8 /
    // 1e-6 = 8e6 instead of a division by zero.
    EXPECT_DOUBLE_EQ(scene_tolerance_from_pixels(8, 2.0), 4.0);
    EXPECT_DOUBLE_EQ(scene_tolerance_from_pixels(8, 0.25), 32.0);
    EXPECT_DOUBLE_EQ(scene_tolerance_from_pixels(8, -2.0), 4.0);
    EXPECT_DOUBLE_EQ(scene_tolerance_from_pixels(8, 0.0), 8e6);

    auto t = test_xy_template();
    CustomTemplateGeometry g;
    g.lines.push_back(test_line("L", {{0.0, 10.0}, {10.0, 10.0}}));  // scene y = 300
    const CustomTemplateTransform transform = custom_template_transform(t, false);
    // The default tolerance is 8 pixels, which is 4 scene units at scale 2. The limit is
    // inclusive: 304 hits the line at 300 and 304.01 misses. At scale 0.5 it grows to 16, so 315
    // hits.
    EXPECT_EQ(hit_test_template_geometry({300, 304}, 2.0, g, transform), (GeometrySelection{GeometryKind::LINE, "L"}));
    EXPECT_FALSE(hit_test_template_geometry({300, 304.01}, 2.0, g, transform));
    EXPECT_TRUE(hit_test_template_geometry({300, 315}, 0.5, g, transform));
    g.lines[0].visible = false;
    EXPECT_FALSE(hit_test_template_geometry({300, 300}, 2.0, g, transform));
}

TEST(GeometryHitTest, RankingByZOrderThenScanPosition)
{
    auto t = test_xy_template();
    const CustomTemplateTransform transform = custom_template_transform(t, false);
    CustomTemplateGeometry g;
    // Polygon covering data 0..10 x 0..30; text at data (5, 15) -> scene (300, 250).
    g.polygons.push_back(test_polygon("P1", {{0.0, 0.0}, {10.0, 0.0}, {10.0, 30.0}, {0.0, 30.0}}));
    g.polygons.push_back(test_polygon("P2", {{0.0, 0.0}, {10.0, 0.0}, {10.0, 30.0}, {0.0, 30.0}}));
    g.texts.push_back(test_text("T", "abc", 5, 15));
    // Locking must not hide an object from hit testing; it is still selectable.
    g.texts[0].locked = true;
    const TemplatePoint on_text{305, 255};
    // With equal z-order the text wins over the polygons beneath it. A higher z-order outranks
    // that, as the next check shows for P1.
    EXPECT_EQ(hit_test_template_geometry(on_text, 1.0, g, transform)->annotation_id, "T");
    g.polygons[0].z_order = 1;
    EXPECT_EQ(hit_test_template_geometry(on_text, 1.0, g, transform)->annotation_id, "P1");
    g.polygons[0].z_order = 0;
    g.texts.clear();
    // Both polygons now tie on kind and z-order, so the later one in the list, P2, is taken.
    EXPECT_EQ(hit_test_template_geometry({200, 200}, 1.0, g, transform)->annotation_id, "P2");
    // Outside the polygon only within the tolerance of the outline, closing edge included.
    EXPECT_TRUE(hit_test_template_geometry({95, 200}, 1.0, g, transform));
    // The left edge is at scene x = 100, so 95 is 5 away and within the 8 unit tolerance, while 91
    // is 9 away.
    EXPECT_FALSE(hit_test_template_geometry({91, 200}, 1.0, g, transform));
    // Both polygons are put out of play: P2 by a coordinate system that does not fit the linear
    // axes, P1 by being cut to two vertices, which enclose nothing.
    g.polygons[1].coordinate_system = ANNOTATION_LOG_XY;
    g.polygons[0].vertices.pop_back();
    g.polygons[0].vertices.pop_back();
    EXPECT_FALSE(hit_test_template_geometry({200, 200}, 1.0, g, transform));
}

TEST(GeometryHitTest, BezierLinesAreMeasuredAlongTheirCurve)
{
    auto t = test_xy_template();
    const CustomTemplateTransform transform = custom_template_transform(t, false);
    CustomTemplateGeometry g;
    // Anchors (0, 0) and (10, 0) with controls bulging up to y = 30.
    g.lines.push_back(test_line("B", {{0.0, 0.0}, {0.0, 30.0}, {10.0, 30.0}, {10.0, 0.0}}, "cubic_bezier"));
    // Halfway along the curve the height is 30 * (3/8 + 3/8) = 22.5, or scene y = 400 - 225 = 175.
    // Measuring the chord or the control polygon instead would get one of these two checks wrong.
    EXPECT_FALSE(hit_test_template_geometry({300, 400}, 1.0, g, transform));  // on the chord
    EXPECT_TRUE(hit_test_template_geometry({300, 175}, 1.0, g, transform));   // the curve's top, 22.5 high
}

// ---------------------------------------------------------------------------
// Deletion and dragging

CustomTemplateGeometry three_texts()
{
    CustomTemplateGeometry g;
    for (const char* id : {"a", "b", "c"}) g.texts.push_back(test_text(id, id, 5, 15));
    return g;
}

TEST(GeometryEditing, DeletionAndExistence)
{
    auto g = three_texts();
    EXPECT_FALSE(delete_geometry_selection(g, std::nullopt));
    EXPECT_FALSE(geometry_selection_exists(g, std::nullopt));
    EXPECT_FALSE(capture_geometry_drag_snapshot(g, std::nullopt));
    // The id exists but belongs to a text; kind and id have to match together.
    const GeometrySelection wrong_kind{GeometryKind::LINE, "b"};
    EXPECT_FALSE(delete_geometry_selection(g, wrong_kind));
    EXPECT_FALSE(geometry_selection_exists(g, wrong_kind));
    EXPECT_FALSE(capture_geometry_drag_snapshot(g, wrong_kind));

    // A lock prevents the capture that starts a drag, but deletion ignores it.
    g.texts[1].locked = true;
    const GeometrySelection middle{GeometryKind::TEXT, "b"};
    EXPECT_TRUE(geometry_selection_exists(g, middle));
    EXPECT_FALSE(capture_geometry_drag_snapshot(g, middle));
    EXPECT_TRUE(delete_geometry_selection(g, middle));
    ASSERT_EQ(g.texts.size(), 2u);
    EXPECT_EQ(g.texts[0].id, "a");
    EXPECT_EQ(g.texts[1].id, "c");
}

TEST(GeometryEditing, TextDragMovesRigidlyFromTheSnapshot)
{
    auto t = test_xy_template();
    const CustomTemplateTransform transform = custom_template_transform(t, false);
    auto g = three_texts();
    // The snapshot holds copies of the starting points, which later calls use as their base
    // however far the object has moved since.
    const auto snapshot = capture_geometry_drag_snapshot(g, GeometrySelection{GeometryKind::TEXT, "a"});
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->points, (std::vector<TemplatePoint>{{5, 15}}));

    // 40 scene units right = +1 on X; 10 up = +1 on Y.
    EXPECT_TRUE(apply_scene_delta_from_snapshot(g, *snapshot, transform, {40, -10}));
    EXPECT_DOUBLE_EQ(g.texts[0].x, 6.0);
    EXPECT_DOUBLE_EQ(g.texts[0].y, 16.0);
    // The serialised position has to follow x and y, or a saved drag would be lost on reload.
    EXPECT_EQ(g.texts[0].to_dict()["data_position"], Record::array({6.0, 16.0}));
    // Too far: refused, unchanged; a smaller move is taken from the snapshot.
    EXPECT_EQ(error_of([&] { apply_scene_delta_from_snapshot(g, *snapshot, transform, {400, 0}); }),
              "Object cannot move outside calibrated axes.");
    EXPECT_DOUBLE_EQ(g.texts[0].x, 6.0);
    // 200 scene units are +5 on X. From the snapshot's 5 this reaches 10 exactly; from the current
    // 6 it would reach 11 and be refused.
    EXPECT_TRUE(apply_scene_delta_from_snapshot(g, *snapshot, transform, {200, 0}));
    EXPECT_DOUBLE_EQ(g.texts[0].x, 10.0);  // exactly on the bound
    // Locked after the capture: inside gives false, outside still raises.
    g.texts[0].locked = true;
    // The domain check runs before the lock is looked at, so a caller can meet the error even for
    // an object that may not move.
    EXPECT_FALSE(apply_scene_delta_from_snapshot(g, *snapshot, transform, {0, 0}));
    EXPECT_EQ(error_of([&] { apply_scene_delta_from_snapshot(g, *snapshot, transform, {-400, 0}); }),
              "Object cannot move outside calibrated axes.");
}

TEST(GeometryEditing, LinesFollowTheTemplateRuleBeyondTheRanges)
{
    // Lines may run beyond the frame; such a line can still be dragged.
    auto t = test_xy_template();
    const CustomTemplateTransform transform = custom_template_transform(t, false);
    CustomTemplateGeometry g;
    // X runs from 0 to 10, so both ends lie outside; the strict range check used for texts would
    // make this line impossible to move.
    g.lines.push_back(test_line("L", {{-5.0, 10.0}, {20.0, 10.0}}));
    const auto snapshot = capture_geometry_drag_snapshot(g, GeometrySelection{GeometryKind::LINE, "L"});
    ASSERT_TRUE(snapshot);
    EXPECT_TRUE(apply_scene_delta_from_snapshot(g, *snapshot, transform, {0, -10}));
    EXPECT_DOUBLE_EQ(annotation_number(g.lines[0].points[1], 1), 11.0);

    // On log axes a line point must stay positive.
    auto log_template = test_xy_template(true);
    const CustomTemplateTransform log_transform = custom_template_transform(log_template, false);
    CustomTemplateGeometry lg;
    // The first point is above the axis maximum of 1000 and is still accepted, since it is
    // positive.
    lg.lines.push_back(test_line("L", {{2000.0, 5.0}, {10.0, 5.0}}));
    const auto log_snapshot = capture_geometry_drag_snapshot(lg, GeometrySelection{GeometryKind::LINE, "L"});
    EXPECT_TRUE(apply_scene_delta_from_snapshot(lg, *log_snapshot, log_transform, {10, 0}));
    // A shift this large cannot be turned back into a finite value on a log axis, so it must be
    // refused and not stored.
    EXPECT_EQ(error_of([&] { apply_scene_delta_from_snapshot(lg, *log_snapshot, log_transform, {1e308, 0}); }),
              "Object cannot move outside calibrated axes.");
}

TEST(GeometryEditing, DomainChecksOfPointsInOrder)
{
    auto log_template = test_xy_template(true);
    const CustomTemplateTransform log_transform = custom_template_transform(log_template, false);
    struct Case { TemplatePoint point; const char* message; };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Both bounds are inclusive and have no slack: 1000 passes and the next double above it fails.
    // NaN fails every ordered comparison, so the check has to reject it explicitly or ask whether
    // the value is inside, not whether it is outside.
    const Case cases[] = {{{0.5, 5}, "Object cannot move outside calibrated axes."},
                          {{1, 1}, "<no error>"},
                          {{1000, 100}, "<no error>"},
                          {{std::nextafter(1000.0, 2000.0), 5}, "Object cannot move outside calibrated axes."},
                          {{nan, 5}, "Object cannot move outside calibrated axes."}};
    for (const auto& c : cases)
        EXPECT_EQ(error_of([&] { _validate_points_in_domain({c.point}, log_transform); }), c.message)
            << c.point.x << "," << c.point.y;

    // An axis range reaching below zero leaves the sign test to decide.
    auto wide = test_xy_template();
    wide.x_axis = test_axis(-10, 10, CustomAxisScale::LINEAR, {100, 400}, {500, 400});
    // The transform is built after the axis is replaced, so it sees the range of -10 to 10, in
    // which -1 is valid.
    const CustomXYTransform xy(wide, false);
    EXPECT_EQ(error_of([&] { _validate_points_in_domain({{-1, 1}}, xy); }), "<no error>");
    EXPECT_EQ(error_of([&] { _validate_points_in_domain({}, xy); }), "<no error>");
}

TEST(GeometryEditing, TernaryPolygonsKeepClosedTriples)
{
    auto t = test_ternary_template();
    const CustomTemplateTransform transform = custom_template_transform(t, false);
    CustomTemplateGeometry g;
    // Vertices are full triples summing to 100, whereas Q below stores pairs, so both storage
    // forms meet the same ternary transform.
    auto ternary = PolygonAnnotation({.vertices = {{20.0, 30.0, 50.0}, {30.0, 30.0, 40.0}, {20.0, 40.0, 40.0}},
                                      .id = "P",
                                      .coordinate_system = ANNOTATION_TERNARY});
    g.polygons.push_back(ternary);
    g.polygons.push_back(test_polygon("Q", {{20.0, 30.0}, {30.0, 30.0}, {20.0, 40.0}}));
    const auto snapshot = capture_geometry_drag_snapshot(g, GeometrySelection{GeometryKind::POLYGON, "P"});
    ASSERT_TRUE(snapshot);
    // Only the first two parts are captured; the third follows from the sum of 100.
    EXPECT_EQ(snapshot->points.front(), (TemplatePoint{20, 30}));
    // Scene (100 B, 100 C): +10 on scene x is +10 on B, taken from A.
    EXPECT_TRUE(apply_scene_delta_from_snapshot(g, *snapshot, transform, {10, 0}));
    const auto& moved = g.polygons[0].vertices.front();
    // The move must write back a triple, with (20, 30, 50) becoming (10, 40, 50), and not shrink
    // it to the pair used for dragging.
    ASSERT_EQ(moved.size(), 3u);
    EXPECT_NEAR(annotation_number(moved, 0), 10.0, 1e-9);
    EXPECT_NEAR(annotation_number(moved, 1), 40.0, 1e-9);
    EXPECT_NEAR(annotation_number(moved, 0) + annotation_number(moved, 1) + annotation_number(moved, 2), 100.0, 1e-9);

    const auto cartesian = capture_geometry_drag_snapshot(g, GeometrySelection{GeometryKind::POLYGON, "Q"});
    // A polygon stored as pairs is still held to the triangle when the template is ternary.
    EXPECT_EQ(error_of([&] { apply_scene_delta_from_snapshot(g, *cartesian, transform, {50, 0}); }),
              "Object cannot move outside calibrated triangle.");
    // Within the tolerance beyond a side is accepted.
    EXPECT_EQ(error_of([&] { _validate_points_in_domain({{-5e-8, 50}}, transform); }), "<no error>");
}

}  // namespace

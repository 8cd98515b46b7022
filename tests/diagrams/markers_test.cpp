/*
 * Checks the marker geometry and colour functions by calling them with fixed centres and radii and
 * comparing the results with expected coordinates. A shape name is drawn in one of three ways: as
 * a closed outline from marker_polygon, as open strokes from marker_segments, or as a circle when
 * both return nothing. The fill and stroke colours follow from that choice and from hollow
 * variants. Coordinates use a y axis that grows downwards, so "up" means a smaller y.
 */
#include "diagrams/markers.h"

#include "core/symbols.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

namespace varonite {
namespace {

// The size check must come first, as the loop reads both lists by the same index. A failed
// ASSERT_EQ returns from this helper only, so the calling test carries on.
void expect_points(const PointList& actual, const PointList& expected, double tolerance = 1e-12)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i].x, expected[i].x, tolerance) << "vertex " << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, tolerance) << "vertex " << i;
    }
}

TEST(MarkerGeometry, Outlines)
{
    const PointList square{{5.0, 15.0}, {15.0, 15.0}, {15.0, 25.0}, {5.0, 25.0}};
    EXPECT_EQ(marker_polygon(QStringLiteral("square"), {10.0, 20.0}, 5.0), square);
    EXPECT_EQ(marker_polygon(QStringLiteral("  Square_HOLLOW "), {10.0, 20.0}, 5.0), square);

    // The radius is scaled by 1.2 to 4.8, which puts the apex at 50 - 4.8 = 45.2 and the base at
    // 50 + 4.8 / 2 = 52.4.
    EXPECT_EQ(marker_polygon(QStringLiteral("triangle_up"), {100.0, 50.0}, 4.0),
              (PointList{{100.0, 45.2}, {104.15692193816531, 52.4}, {95.84307806183469, 52.4}}));

    const PointList star = marker_polygon(QStringLiteral("star"), {100.0, 50.0}, 4.0);
    ASSERT_EQ(star.size(), 10u);
    // Tips and notches alternate from the top: index 0 is a tip 4 * 1.35 = 5.4 above the centre,
    // index 5 a notch 4 * 0.58 = 2.32 below it.
    EXPECT_NEAR(star[0].x, 100.0, 1e-12);
    EXPECT_NEAR(star[0].y, 44.6, 1e-12);
    EXPECT_NEAR(star[5].x, 100.0, 1e-12);
    EXPECT_NEAR(star[5].y, 52.32, 1e-12);

    // Each arm reaches the full radius and is 0.38 of it wide on either side of its axis.
    EXPECT_EQ(marker_polygon(QStringLiteral("cross_thick"), {0.0, 0.0}, 10.0),
              (PointList{{-3.8, -10.0}, {3.8, -10.0}, {3.8, -3.8}, {10.0, -3.8}, {10.0, 3.8}, {3.8, 3.8},
                         {3.8, 10.0}, {-3.8, 10.0}, {-3.8, 3.8}, {-10.0, 3.8}, {-10.0, -3.8}, {-3.8, -3.8}}));

    // The thick x is the thick cross turned clockwise by 45 degrees: its first vertex
    // (the top arm's left corner) moves to the upper right.
    const PointList x_thick = marker_polygon(QStringLiteral("x_thick"), {0.0, 0.0}, 10.0);
    ASSERT_EQ(x_thick.size(), 12u);
    // The turn maps (x, y) to (x - y, x + y) * sqrt(0.5), so (-3.8, -10) lands near (4.38, -9.76).
    EXPECT_NEAR(x_thick[0].x, (-3.8 + 10.0) * std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(x_thick[0].y, (-3.8 - 10.0) * std::sqrt(0.5), 1e-12);

    // Vertex counts and distances from the centre of the regular outlines.
    const std::tuple<const char*, size_t, double> regular[] = {
        {"triangle_down", 3, 1.2}, {"triangle_left", 3, 1.2}, {"triangle_right", 3, 1.2},
        {"diamond", 4, 1.25},      {"pentagon", 5, 1.18},     {"hexagon", 6, 1.1},
    };
    for (const auto& [name, count, factor] : regular) {
        const PointList outline = marker_polygon(QString::fromLatin1(name), {0, 0}, 2.0);
        ASSERT_EQ(outline.size(), count) << name;
        for (const Point& p : outline) EXPECT_NEAR(std::hypot(p.x, p.y), 2.0 * factor, 1e-12) << name;
    }
    // Where each outline starts: apex left, apex down, diamond top, hexagon lower right.
    expect_points({marker_polygon(QStringLiteral("triangle_left"), {0, 0}, 1.0)[0]}, {{-1.2, 0.0}});
    expect_points({marker_polygon(QStringLiteral("triangle_down"), {0, 0}, 1.0)[0]}, {{0.0, 1.2}});
    expect_points({marker_polygon(QStringLiteral("diamond"), {0, 0}, 1.0)[0]}, {{0.0, -1.25}});
    const Point hex = marker_polygon(QStringLiteral("hexagon"), {0, 0}, 1.0)[0];
    EXPECT_GT(hex.x, 0.0);
    EXPECT_GT(hex.y, 0.0);

    for (const char* none : {"circle", "circle_hollow", "cross", "plus", "x", "blob"}) {
        EXPECT_TRUE(marker_polygon(QString::fromLatin1(none), {0, 0}, 1.0).empty()) << none;
    }
    // A vertex count of zero or less gives an empty outline instead of a division by zero or a
    // huge loop.
    EXPECT_TRUE(regular_polygon({0, 0}, 1.0, 0, 0.0).empty());
    EXPECT_TRUE(regular_polygon({0, 0}, 1.0, -2, 0.0).empty());
}

TEST(MarkerGeometry, SegmentsAndColours)
{
    using Segments = std::vector<Segment>;
    EXPECT_EQ(marker_segments(QStringLiteral("x"), {0.0, 0.0}, 2.0),
              (Segments{{{-2.0, -2.0}, {2.0, 2.0}}, {{-2.0, 2.0}, {2.0, -2.0}}}));
    EXPECT_EQ(marker_segments(QStringLiteral("plus"), {1.0, 1.0}, 2.0),
              marker_segments(QStringLiteral("cross"), {1.0, 1.0}, 2.0));
    EXPECT_EQ(marker_segments(QStringLiteral("cross"), {0.0, 0.0}, 1.0),
              (Segments{{{-1.0, 0.0}, {1.0, 0.0}}, {{0.0, -1.0}, {0.0, 1.0}}}));
    // The thick variants are closed outlines, so they must not yield strokes as well.
    for (const char* none : {"x_thick", "cross_thick", "circle", "square", "blob"}) {
        EXPECT_TRUE(marker_segments(QString::fromLatin1(none), {0, 0}, 1.0).empty()) << none;
    }

    const QString red = QStringLiteral("#dc2626");
    const QString black = QStringLiteral("#000000");
    // Shapes without a fill would vanish if stroked in the outline colour, so they take the first
    // colour for their stroke; filled shapes take the second.
    EXPECT_FALSE(marker_fill_color(QStringLiteral("square_hollow"), red));
    EXPECT_FALSE(marker_fill_color(QStringLiteral("cross"), red));
    EXPECT_EQ(marker_fill_color(QStringLiteral("cross_thick"), red), red);
    EXPECT_EQ(marker_fill_color(QStringLiteral("blob"), red), red);  // unknown names are circles
    EXPECT_EQ(marker_stroke_color(QStringLiteral("triangle_up_hollow"), red, black), red);
    EXPECT_EQ(marker_stroke_color(QStringLiteral("x"), red, black), red);
    EXPECT_EQ(marker_stroke_color(QStringLiteral("x_thick"), red, black), black);
    EXPECT_EQ(marker_stroke_color(QStringLiteral("circle"), red, black), black);

    // Exactly one drawing form applies to every name.
    for (const QString& name : marker_shapes() + QStringList{QStringLiteral("blob")}) {
        // The circle is defined as neither of the other forms, so the sum can be 1 or 2, and 2
        // means a name that has both an outline and strokes.
        const bool circle = marker_polygon(name, {0, 0}, 1.0).empty() && marker_segments(name, {0, 0}, 1.0).empty();
        const int forms = int(circle) + int(!marker_polygon(name, {0, 0}, 1.0).empty()) +
                          int(!marker_segments(name, {0, 0}, 1.0).empty());
        EXPECT_EQ(forms, 1) << name.toStdString();
    }
    EXPECT_EQ(filled_marker_shapes().size(), 11);
    EXPECT_EQ(line_marker_shapes().size(), 3);
}

TEST(MarkerGeometry, ShapeNames)
{
    // Validation is exact, while marker_shape_or_default trims and lowers the name before looking
    // it up.
    EXPECT_TRUE(marker_shape_is_valid(QStringLiteral("star")));
    EXPECT_FALSE(marker_shape_is_valid(QStringLiteral("Star")));
    EXPECT_FALSE(marker_shape_is_valid(QStringLiteral(" star")));
    EXPECT_EQ(marker_shape_or_default(std::nullopt), "circle");
    EXPECT_EQ(marker_shape_or_default(QStringLiteral("  STAR ")), "star");
    EXPECT_EQ(marker_shape_or_default(QStringLiteral("blob")), "circle");
}

}  // namespace
}  // namespace varonite

/*
 * Pins the constant geometry of the TAS diagram: its axes, points, segments, labels and dividing
 * line. Segments refer to points by id, so the tests cross-check those references as well as
 * counts and coordinates. Many expectations are exact, so a change to the geometry data has to be
 * matched here.
 */
#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/tas_geometry.h"
#include "diagrams/markers.h"  // shares the namespace: must compile together

#include <cmath>

using namespace varonite;

TEST(TasGeometry, AxesDomainAndCitation)
{
    const TasGeometry& g = TAS_GEOMETRY;
    EXPECT_EQ(g.default_domain(), (Domain{35.0, 80.0, 0.0, 16.0}));
    EXPECT_EQ(g.x_axis.label, QStringLiteral("SiO\u2082 wt%"));
    EXPECT_EQ(g.y_axis.id, "total_alkalis");
    EXPECT_EQ(g.x_axis.tick_values.size(), 11u);
    EXPECT_EQ(g.y_axis.tick_values.back(), 15.0);
    EXPECT_TRUE(g.rays.empty());
    EXPECT_TRUE(g.citation.endsWith("745-750."));

    // default_domain() follows the axis limits: x from 40 to 70 and y up to 10 give {40, 70, 0,
    // 10}. The change is made on a copy because the tests share TAS_GEOMETRY.
    TasGeometry narrow = g;
    narrow.x_axis.minimum = 40.0;
    narrow.x_axis.maximum = 70.0;
    narrow.y_axis.maximum = 10.0;
    EXPECT_EQ(narrow.default_domain(), (Domain{40.0, 70.0, 0.0, 10.0}));
    EXPECT_FALSE(narrow == g);
}

TEST(TasGeometry, PointsSegmentsAndProvenance)
{
    const TasGeometry& g = TAS_GEOMETRY;
    ASSERT_EQ(g.points.size(), 27u);
    EXPECT_EQ(g.points.begin()->first, "p41_3");
    EXPECT_EQ(g.point("p57_5_9"), (Point{57.0, 5.9}));
    EXPECT_THROW(g.point("p99_9"), MissingKeyError);

    EXPECT_EQ(PUBLISHED_POINT_IDS.size(), 19);
    EXPECT_EQ(DERIVED_POINT_IDS.size(), 8);
    EXPECT_FALSE(PUBLISHED_POINT_IDS.intersects(DERIVED_POINT_IDS));
    QSet<QString> used;
    for (const auto& [id, p] : g.points) {
        // On bools != is an exclusive or, so each point id must be in exactly one set. As 19 + 8
        // equals the 27 points, neither set can name a point that does not exist.
        EXPECT_TRUE(PUBLISHED_POINT_IDS.contains(id) != DERIVED_POINT_IDS.contains(id)) << id.toStdString();
        EXPECT_TRUE(p.x >= 35.0 && p.x <= 80.0 && p.y >= 0.0 && p.y <= 16.0) << id.toStdString();
    }
    ASSERT_EQ(g.segments.size(), 29u);
    for (const TasSegment& s : g.segments) {
        EXPECT_TRUE(g.points.contains(s.start) && g.points.contains(s.end)) << s.id.toStdString();
        used << s.start << s.end;
    }
    QStringList unused;
    for (const auto& [id, p] : g.points)
        if (!used.contains(id)) unused << id;
    EXPECT_EQ(unused, (QStringList{"p52_0_5", "p57_0_5", "p63_0_5"}));

    // The two top points continue the phonolite boundaries in a straight line.
    auto cross = [&](const char* a, const char* b, const char* c) {
        // This is twice the signed area of the triangle a, b, c, which is zero when the three lie
        // on one line.
        const Point pa = g.point(a), pb = g.point(b), pc = g.point(c);
        return (pb.x - pa.x) * (pc.y - pa.y) - (pb.y - pa.y) * (pc.x - pa.x);
    };
    EXPECT_LT(std::abs(cross("ph_left_top", "p52_5_14", "p57_6_11_7")), 1e-9);
    EXPECT_LT(std::abs(cross("p57_6_11_7", "p61_13_5", "ph_right_top")), 1e-9);
}

TEST(TasGeometry, LabelsAndDividingLine)
{
    const TasGeometry& g = TAS_GEOMETRY;
    ASSERT_EQ(g.labels.size(), 15u);
    for (const FieldLabel& l : g.labels) EXPECT_EQ(l.id, l.short_text);
    EXPECT_EQ(g.labels[6].id, "S2");
    EXPECT_EQ(g.labels[6].full.count('\n'), 2);
    EXPECT_EQ(g.labels[0].full, QStringLiteral("Picro-\nbasalt"));
    EXPECT_LT(g.labels[14].code_label_position.x, 41.0);

    const auto& line = IRVINE_BARAGAR_1971_LINE;
    ASSERT_EQ(line.size(), 38u);
    EXPECT_EQ(line.front(), (Point{39.2921, 0.003}));
    EXPECT_EQ(line.back(), (Point{75.96, 10.2004}));
    // The line must rise strictly in both coordinates, so a repeated or swapped vertex fails.
    for (size_t i = 1; i < line.size(); ++i) {
        EXPECT_GT(line[i].x, line[i - 1].x);
        EXPECT_GT(line[i].y, line[i - 1].y);
    }
}

// A sample on a boundary keeps its symbol: the casing of canvas colour under a line drawn
// over the markers gives way around a marker the line runs through, and still parts the
// line from the markers beside it.

#include <gtest/gtest.h>

#include "core/diagram/diagram.h"
#include "core/sample.h"
#include "diagrams/line_casings.h"
#include "diagrams/qap_geometry.h"
#include "diagrams/qap_rendering.h"
#include "diagrams/qfr_rendering.h"
#include "diagrams/vector_export.h"
#include "support/rendered_families.h"
#include "tests/support/generated_analyses.h"
#include "tests/support/reference_analyses.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

using namespace varonite;

namespace {

// The share of the marker's disc under any of the casing pieces.
double under_casings(const std::vector<RenderLine>& pieces, Point centre, double radius)
{
    int in = 0, all = 0;
    for (int i = -10; i <= 10; ++i)
        for (int j = -10; j <= 10; ++j) {
            const Point p{centre.x + radius * i / 10.0, centre.y + radius * j / 10.0};
            if (std::hypot(p.x - centre.x, p.y - centre.y) > radius) continue;
            ++all;
            for (const RenderLine& piece : pieces) {
                const double dx = piece.end.x - piece.start.x, dy = piece.end.y - piece.start.y;
                const double length = std::hypot(dx, dy);
                const double t = ((p.x - piece.start.x) * dx + (p.y - piece.start.y) * dy) / (length * length);
                if (t < 0.0 || t > 1.0) continue;
                const double across = std::abs((p.x - piece.start.x) * dy - (p.y - piece.start.y) * dx) / length;
                if (across <= piece.width / 2.0) {
                    ++in;
                    break;
                }
            }
        }
    return static_cast<double>(in) / all;
}

struct Picture : RenderedDiagram {
    bool draws_samples() const override { return true; }
};

// Numbers spread over [0, range), the same from the same seed on every machine.
class Spread {
public:
    explicit Spread(std::uint32_t seed) : _seed(seed) {}
    double operator()(double range)
    {
        _seed = _seed * 1664525u + 1013904223u;
        return range * static_cast<double>(_seed >> 8) / static_cast<double>(1u << 24);
    }

private:
    std::uint32_t _seed;
};

}  // namespace

TEST(LineCasings, GiveWayAroundAMarkerOnTheLineOnly)
{
    const RenderLine boundary{.kind = "boundary", .start = {0.0, 50.0}, .end = {200.0, 50.0}, .color = "#111111",
                              .width = 1.2, .above_samples = true};
    struct Case {
        const char* where;
        double offset;  // of the marker's centre from the line
        bool gives_way;
    };
    for (const Case& c : {Case{"on the line", 0.0, true}, Case{"a hair off it", 1.0, true},
                          Case{"beside it", 3.8, false}}) {
        SCOPED_TRACE(c.where);
        Picture picture;
        RenderPoint marker{.kind = "sample", .position = {100.0, 50.0 + c.offset}, .radius = 4.0, .edge_width = 1.0};
        picture.points.push_back(marker);
        const CasingGaps gaps(picture);
        const std::vector<RenderLine> pieces = casing_pieces(boundary, "#ffffff", gaps);
        const double covered = under_casings(pieces, marker.position, 4.5);
        if (c.gives_way) {
            EXPECT_EQ(covered, 0.0);
            ASSERT_EQ(pieces.size(), 2u);
            EXPECT_LT(pieces[0].end.x, 96.0);
            EXPECT_GT(pieces[1].start.x, 104.0);
        } else {
            EXPECT_GT(covered, 0.0);
            EXPECT_EQ(pieces.size(), 1u);
        }
        // Each piece is a casing: the canvas colour, wider than the line.
        for (const RenderLine& piece : pieces) {
            EXPECT_EQ(piece.color, "#ffffff");
            EXPECT_GT(piece.width, boundary.width);
        }
    }
    // Without markers the casing is whole, pulled back from its ends so that it does
    // not notch the frame the line meets.
    Picture empty;
    const std::vector<RenderLine> whole = casing_pieces(boundary, "#ffffff", CasingGaps(empty));
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_GT(whole[0].start.x, 0.0);
    EXPECT_LT(whole[0].end.x, 200.0);
    EXPECT_EQ(whole[0].start.y, 50.0);
}

// Where markers crowd along a line, on it and beside it, the casing stays whole under
// the line, so that the boundary reads over the cloud; a marker alone on the same line
// beyond the crowd, or two together, still open it.
TEST(LineCasings, StayWholeWhereMarkersCrowdAlongTheLine)
{
    const RenderLine boundary{.kind = "boundary", .start = {0.0, 50.0}, .end = {400.0, 50.0}, .color = "#111111",
                              .width = 1.2, .above_samples = true};
    Picture picture;
    // A crowd from x = 20 to 200, every 6 units, alternately on the line and just off it.
    for (int i = 0; i <= 30; ++i)
        picture.points.push_back(RenderPoint{.kind = "sample",
                                             .position = {20.0 + 6.0 * i, 50.0 + (i % 2 ? 3.5 : 0.5)},
                                             .radius = 4.0,
                                             .edge_width = 1.0});
    // Alone at 300, a pair at 350 and 356.
    for (double x : {300.0, 350.0, 356.0})
        picture.points.push_back(RenderPoint{.kind = "sample", .position = {x, 50.0}, .radius = 4.0, .edge_width = 1.0});
    const std::vector<RenderLine> pieces = casing_pieces(boundary, "#ffffff", CasingGaps(picture));
    auto cased = [&](double x) {
        return std::ranges::any_of(pieces, [&](const RenderLine& p) { return p.start.x <= x && x <= p.end.x; });
    };
    for (double x = 20.0; x <= 200.0; x += 1.0) EXPECT_TRUE(cased(x)) << "the crowd opens the casing at " << x;
    for (double x : {300.0, 350.0, 356.0}) EXPECT_FALSE(cased(x)) << "the casing hides the marker at " << x;
    EXPECT_TRUE(cased(250.0));
    EXPECT_TRUE(cased(325.0));
}

// A curve drawn as a chain of short lines keeps its casing through every joint, and
// still stops short of the frame where it meets it.
TEST(LineCasings, RunThroughTheJointsOfAChainOfLines)
{
    Picture picture;
    picture.plot_area = {0.0, 0.0, 200.0, 100.0};
    picture.points.push_back(RenderPoint{.kind = "sample", .position = {150.0, 90.0}, .radius = 4.0, .edge_width = 1.0});
    for (int i = 0; i < 20; ++i)
        picture.lines.push_back(RenderLine{.kind = "matrix_reference", .start = {10.0 * i, 50.0 + i},
                                           .end = {10.0 * (i + 1), 51.0 + i}, .color = "#111111", .width = 1.2,
                                           .above_samples = true});
    const CasingGaps gaps(picture);
    double kept = 0.0, whole = 0.0;
    for (const RenderLine& line : picture.lines) {
        whole += std::hypot(line.end.x - line.start.x, line.end.y - line.start.y);
        for (const RenderLine& piece : casing_pieces(line, "#ffffff", gaps))
            kept += std::hypot(piece.end.x - piece.start.x, piece.end.y - piece.start.y);
    }
    // Only the two ends on the frame are pulled back, by the casing's width each.
    EXPECT_NEAR(kept, whole - 2.0 * 2.7, 0.1);
    EXPECT_FALSE(gaps.continues_at(picture.lines.front().start));
    EXPECT_TRUE(gaps.continues_at(picture.lines.front().end));
}

// Where the markers lie decides nothing but their cells: a cloud filed by its extent and
// the same cloud with one marker far off every line (filed by a hash of its cells) give
// every line the same casing, point for point, over lone markers, crowds, a chain of
// short lines and a polyline; legend swatches and markers without a size open nothing.
TEST(LineCasings, TheSameCasingsWhereverTheMarkersSpread)
{
    Picture near;
    near.plot_area = {0.0, 0.0, 400.0, 200.0};
    Spread next(12345);
    for (int i = 0; i < 3000; ++i)
        near.points.push_back(RenderPoint{.kind = "sample", .position = {next(400.0), 40.0 + next(20.0)},
                                          .radius = 2.0 + (i % 3), .edge_width = 1.0});
    for (double x : {30.0, 120.0, 126.0, 300.0})
        near.points.push_back(RenderPoint{.kind = "sample", .position = {x, 150.0}, .radius = 4.0, .edge_width = 1.0});
    near.points.push_back(RenderPoint{.kind = "legend_sample", .position = {200.0, 150.0}, .radius = 4.0});
    near.points.push_back(RenderPoint{.kind = "sample", .position = {210.0, 150.0}, .radius = 0.0});
    near.lines.push_back(RenderLine{.kind = "boundary", .start = {0.0, 50.0}, .end = {400.0, 50.0}, .color = "#111111",
                                    .width = 1.2, .above_samples = true});
    near.lines.push_back(RenderLine{.kind = "boundary", .start = {0.0, 150.0}, .end = {400.0, 150.0},
                                    .color = "#111111", .width = 1.2, .above_samples = true});
    for (int i = 0; i < 20; ++i)
        near.lines.push_back(RenderLine{.kind = "boundary", .start = {20.0 * i, 30.0 + 2.0 * i},
                                        .end = {20.0 * (i + 1), 32.0 + 2.0 * i}, .color = "#111111", .width = 1.2,
                                        .above_samples = true});
    near.polylines.push_back(RenderPolyline{.kind = "boundary",
                                            .points = {{0.0, 0.0}, {100.0, 60.0}, {210.0, 150.0}, {400.0, 140.0}},
                                            .color = "#111111",
                                            .width = 1.2,
                                            .above_samples = true});
    Picture far = near;
    far.points.push_back(RenderPoint{.kind = "sample", .position = {4.0e6, -3.0e6}, .radius = 4.0, .edge_width = 1.0});
    const CasingGaps filed_near(near), filed_far(far);
    std::size_t pieces = 0;
    for (const RenderLine& line : near.lines) {
        const std::vector<RenderLine> a = casing_pieces(line, "#ffffff", filed_near);
        const std::vector<RenderLine> b = casing_pieces(line, "#ffffff", filed_far);
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t k = 0; k < a.size(); ++k) {
            EXPECT_EQ(a[k].start, b[k].start);
            EXPECT_EQ(a[k].end, b[k].end);
        }
        pieces += a.size();
    }
    const std::vector<RenderPolyline> a = casing_pieces(near.polylines[0], "#ffffff", filed_near);
    const std::vector<RenderPolyline> b = casing_pieces(near.polylines[0], "#ffffff", filed_far);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t k = 0; k < a.size(); ++k) EXPECT_EQ(a[k].points, b[k].points);
    // The lone markers on the upper line open its casing; the swatch and the marker
    // without a size do not.
    const std::vector<RenderLine> upper = casing_pieces(near.lines[1], "#ffffff", filed_near);
    EXPECT_EQ(upper.size(), 4u);
    EXPECT_TRUE(std::ranges::any_of(upper, [](const RenderLine& p) { return p.start.x < 195.0 && p.end.x > 215.0; }));
    EXPECT_GT(pieces, near.lines.size());
}

// The lines of a picture of hundreds of thousands of markers, their casings cut side by
// side: markers far from every line change nothing, so the casings are those of the
// markers near the lines alone, point for point, wherever the near markers stand among
// the far ones (a pair of one cell among the list's first markers and its last).
TEST(LineCasings, AManyMarkerPictureCasesAsItsNearMarkersAlone)
{
    Picture near;
    near.plot_area = {0.0, 0.0, 400.0, 200.0};
    Spread next(777);
    const auto marker = [](Point at, double radius) {
        return RenderPoint{.kind = "sample", .position = at, .radius = radius, .edge_width = 1.0};
    };
    for (int i = 0; i < 3000; ++i) near.points.push_back(marker({next(400.0), 40.0 + next(20.0)}, 2.0 + (i % 3)));
    // Pairs on the upper line, each pair in one cell and far from the next: each marker
    // opens the casing.
    std::vector<Point> first_of_pairs, second_of_pairs;
    for (int m = 1; m < 25; m += 3) {
        first_of_pairs.push_back({16.0 * m + 2.0, 150.0});
        second_of_pairs.push_back({16.0 * m + 8.0, 150.0});
    }
    for (const Point at : first_of_pairs) near.points.push_back(marker(at, 4.0));
    for (const Point at : second_of_pairs) near.points.push_back(marker(at, 4.0));
    near.lines.push_back(RenderLine{.kind = "boundary", .start = {0.0, 50.0}, .end = {400.0, 50.0}, .color = "#111111",
                                    .width = 1.2, .above_samples = true});
    near.lines.push_back(RenderLine{.kind = "boundary", .start = {0.0, 150.0}, .end = {400.0, 150.0},
                                    .color = "#111111", .width = 1.2, .above_samples = true});
    near.polylines.push_back(RenderPolyline{.kind = "boundary",
                                            .points = {{0.0, 0.0}, {100.0, 60.0}, {210.0, 150.0}, {400.0, 140.0}},
                                            .color = "#111111",
                                            .width = 1.2,
                                            .above_samples = true});
    // The same near markers among 300,000 far below every line: the cloud's spread
    // between them, each pair's first marker among the first and its second among the
    // last, so that the pair's cell is filled from stretches far apart.
    Picture many;
    static_cast<RenderedDiagram&>(many) = static_cast<const RenderedDiagram&>(near);
    many.points = RenderPointList();
    const auto far = [&] { many.points.push_back(marker({next(400.0), 186.0 + next(14.0)}, 2.0 + next(2.0))); };
    for (const Point at : first_of_pairs) many.points.push_back(marker(at, 4.0));
    for (std::size_t i = 0; i < 3000; ++i) {
        for (int k = 0; k < 99; ++k) far();
        many.points.push_back(marker(near.points.position(i), near.points.look(i).radius));
    }
    for (int k = 0; k < 1000; ++k) far();
    for (const Point at : second_of_pairs) many.points.push_back(marker(at, 4.0));
    const CasingGaps filed_near(near), filed_many(many);
    const LineCasings alone = casings_over_markers(near, filed_near, CasedLines::every_line);
    const LineCasings among = casings_over_markers(many, filed_many, CasedLines::every_line);
    ASSERT_EQ(alone.lines.size(), 2u);
    ASSERT_EQ(among.lines.size(), 2u);
    for (std::size_t l = 0; l < alone.lines.size(); ++l) {
        ASSERT_EQ(among.lines[l].size(), alone.lines[l].size());
        for (std::size_t k = 0; k < alone.lines[l].size(); ++k) {
            EXPECT_EQ(among.lines[l][k].start, alone.lines[l][k].start);
            EXPECT_EQ(among.lines[l][k].end, alone.lines[l][k].end);
        }
        EXPECT_EQ(casing_pieces(near.lines[l], near.background_color, filed_near).size(), alone.lines[l].size());
    }
    ASSERT_EQ(among.polylines.size(), 1u);
    ASSERT_EQ(among.polylines[0].size(), alone.polylines[0].size());
    for (std::size_t k = 0; k < alone.polylines[0].size(); ++k)
        EXPECT_EQ(among.polylines[0][k].points, alone.polylines[0][k].points);
    // Each pair on the upper line opens its casing; the crowd leaves the lower whole.
    EXPECT_EQ(alone.lines[1].size(), first_of_pairs.size() + 1);
    EXPECT_EQ(alone.lines[0].size(), 1u);
}

// On a figure: QAPF samples that lie on the boundaries (20 % and 60 % quartz, the 10 %
// alkali feldspar line) keep their symbols in the written SVG, the casing around them left out.
TEST(LineCasings, AQapfSampleOnABoundaryKeepsItsSymbolInTheFile)
{
    std::vector<SamplePtr> samples;
    for (auto [q, a, p] : {std::array{20.0, 40.0, 40.0}, std::array{60.0, 4.0, 36.0}, std::array{40.0, 30.0, 30.0}}) {
        Sample s;
        s.sample_id = QStringLiteral("q%1").arg(samples.size());
        s.name = s.sample_id;
        s.chemistry = {{"Q", q}, {"A", a}, {"P", p}};
        samples.push_back(make_sample(std::move(s)));
    }
    const RenderedQapDiagram rendered =
        render_qap_diagram(Diagram(DiagramFields{.id = "d", .diagram_type = QAP_DIAGRAM_TYPE}), {.samples = samples});
    const CasingGaps gaps(rendered);
    int on_a_line = 0;
    for (std::size_t i = 0; i < rendered.points.size(); ++i) {
        if (rendered.points.kind(i) != u"sample") continue;
        const Point c = rendered.points.position(i);
        const double r = rendered.points.look(i).radius;
        std::vector<RenderLine> pieces;
        bool on = false;
        for (const RenderPolyline& line : rendered.polylines) {
            if (!line.above_samples) continue;
            for (std::size_t k = 1; k < line.points.size(); ++k) {
                const Point a = line.points[k - 1], b = line.points[k];
                const double dx = b.x - a.x, dy = b.y - a.y;
                const double length = std::hypot(dx, dy);
                if (!(length > 0.0)) continue;
                const double t = ((c.x - a.x) * dx + (c.y - a.y) * dy) / (length * length);
                if (t > 0.0 && t < 1.0 && std::abs((c.x - a.x) * dy - (c.y - a.y) * dx) / length < 0.5) on = true;
            }
            for (const RenderPolyline& piece : casing_pieces(line, rendered.background_color, gaps))
                for (std::size_t k = 1; k < piece.points.size(); ++k)
                    pieces.push_back({.start = piece.points[k - 1], .end = piece.points[k], .width = piece.width});
        }
        if (!on) continue;
        ++on_a_line;
        EXPECT_EQ(under_casings(pieces, c, r), 0.0) << rendered.points.sample_id(i).toStdString();
    }
    EXPECT_GE(on_a_line, 2);
    // The file holds the casings in pieces.
    const std::string svg = rendered_svg_document(rendered, {12.0, 9.2}).toStdString();
    EXPECT_NE(svg.find("_casing\""), std::string::npos);
}

namespace {

// The casing and line lengths of a figure's boundaries (the lines drawn over the
// markers), as the writers draw them.
struct CasingShare {
    double casing = 0.0;
    double line = 0.0;
};

double polyline_length(const PointList& points)
{
    double length = 0.0;
    for (std::size_t i = 1; i < points.size(); ++i)
        length += std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
    return length;
}

CasingShare casing_share(const RenderedDiagram& rendered)
{
    CasingShare out;
    const CasingGaps gaps(rendered);
    for (const RenderLine& line : rendered.lines) {
        if (!line.above_samples || is_legend_kind(line.kind)) continue;
        out.line += std::hypot(line.end.x - line.start.x, line.end.y - line.start.y);
        for (const RenderLine& piece : casing_pieces(line, rendered.background_color, gaps))
            out.casing += std::hypot(piece.end.x - piece.start.x, piece.end.y - piece.start.y);
    }
    for (const RenderPolyline& line : rendered.polylines) {
        if (!line.above_samples) continue;
        out.line += polyline_length(line.points);
        for (const RenderPolyline& piece : casing_pieces(line, rendered.background_color, gaps))
            out.casing += polyline_length(piece.points);
    }
    return out;
}

}  // namespace

// With VARONITE_CASING_SURVEY set, prints "boundary | casing length / line length" for
// QAPF, Folk and Pettijohn at the reference analyses, 500, 10,000 and 100,000.
TEST(LineCasings, Survey)
{
    if (qEnvironmentVariableIsEmpty("VARONITE_CASING_SURVEY")) GTEST_SKIP() << "set VARONITE_CASING_SURVEY";
    const std::vector<std::pair<std::string, std::vector<SamplePtr>>> sets = {
        {"reference", testing_support::reference_analyses()},
        {"500", testing_support::generated_analyses(500)},
        {"10,000", testing_support::generated_analyses(10000)},
        {"100,000", testing_support::generated_analyses(100000)}};
    const std::pair<const char*, std::function<std::unique_ptr<RenderedDiagram>(std::span<const SamplePtr>)>>
        families[] = {
            {"QAPF",
             [](auto xs) {
                 return testing_support::boxed(render_qap_diagram(
                     Diagram(DiagramFields{.id = "d", .diagram_type = QAP_DIAGRAM_TYPE}), {.samples = xs}));
             }},
            {"Folk",
             [](auto xs) {
                 return testing_support::boxed(render_qfr_diagram(
                     Diagram(DiagramFields{.id = "d", .diagram_type = QFR_DIAGRAM_TYPE}), {.samples = xs}));
             }},
            {"Pettijohn",
             [](auto xs) {
                 return testing_support::boxed(
                     render_qfr_diagram(Diagram(DiagramFields{.id = "d", .diagram_type = QFR_DIAGRAM_TYPE}),
                                        {.config = &testing_support::pettijohn_auto_config(), .samples = xs}));
             }},
        };
    std::printf("boundary | set | casing length / line length\n");
    for (const auto& [name, render] : families)
        for (const auto& [set, samples] : sets) {
            const CasingShare share = casing_share(*render(samples));
            std::printf("%s | %s | %.0f / %.0f\n", name, set.c_str(), share.casing, share.line);
        }
}

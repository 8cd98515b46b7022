// Where a boundary drawn over the markers ends, its casing either runs on or stops short:
// through a joint with another boundary (a curve drawn as a chain of lines or of
// polylines, two boundaries meeting at a corner) it runs to the very point, so the band
// of canvas colour has no notch there; at a free end, inside the plot or on the frame,
// it stops short, so it never pokes past the line's end nor notches the axis.

#include <gtest/gtest.h>

#include "diagrams/line_casings.h"
#include "diagrams/render_primitives.h"

#include <cmath>
#include <string>
#include <vector>

using namespace varonite;

namespace {

struct Picture : RenderedDiagram {
    bool draws_samples() const override { return true; }
};

double distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

RenderLine line_of(Point from, Point to)
{
    return RenderLine{.kind = "boundary", .start = from, .end = to, .color = "#111111", .width = 1.2, .above_samples = true};
}

RenderPolyline polyline_of(Point from, Point middle, Point to)
{
    return RenderPolyline{.kind = "boundary", .points = {from, middle, to}, .color = "#111111", .width = 1.2,
                          .above_samples = true};
}

// The casing's two ends for a piece of either kind: its first point and its last.
struct CasingEnds {
    Point first, last;
};

CasingEnds casing_ends(const Picture& picture, std::size_t piece, bool polyline)
{
    const CasingGaps gaps(picture);
    if (polyline) {
        const std::vector<RenderPolyline> pieces = casing_pieces(picture.polylines[piece], "#ffffff", gaps);
        EXPECT_EQ(pieces.size(), 1u);
        if (pieces.empty()) return {};
        return {pieces.front().points.front(), pieces.front().points.back()};
    }
    const std::vector<RenderLine> pieces = casing_pieces(picture.lines[piece], "#ffffff", gaps);
    EXPECT_EQ(pieces.size(), 1u);
    if (pieces.empty()) return {};
    return {pieces.front().start, pieces.front().end};
}

}  // namespace

// Two boundaries meeting at a joint well inside the plot, their other ends free inside
// it too, each way the two may be drawn (end to start, end to end, start to start), as
// chains of lines and as polylines: at the joint each casing reaches the joint, at a
// free end it stops short by about its width.
TEST(CasingEnds, RunThroughAJointAndStopShortAtAFreeEndForLinesAndPolylines)
{
    const Point joint{100.0, 50.0};
    const Point left{40.0, 30.0};
    const Point right{160.0, 70.0};
    struct Meeting {
        const char* name;
        Point first_from, first_to, second_from, second_to;
    };
    const Meeting meetings[] = {
        {"end to start", left, joint, joint, right},
        {"end to end", left, joint, right, joint},
        {"start to start", joint, left, joint, right},
    };
    const double casing_width = 1.2 + 1.5;
    for (const bool polyline : {false, true}) {
        for (const Meeting& m : meetings) {
            SCOPED_TRACE(std::string(polyline ? "polylines, " : "lines, ") + m.name);
            Picture picture;
            picture.plot_area = {0.0, 0.0, 200.0, 100.0};
            const auto middle = [](Point a, Point b) { return Point{(a.x + b.x) / 2.0, (a.y + b.y) / 2.0 + 3.0}; };
            if (polyline) {
                picture.polylines.push_back(polyline_of(m.first_from, middle(m.first_from, m.first_to), m.first_to));
                picture.polylines.push_back(polyline_of(m.second_from, middle(m.second_from, m.second_to), m.second_to));
            } else {
                picture.lines.push_back(line_of(m.first_from, m.first_to));
                picture.lines.push_back(line_of(m.second_from, m.second_to));
            }
            const Point froms[] = {m.first_from, m.second_from};
            const Point tos[] = {m.first_to, m.second_to};
            for (std::size_t piece = 0; piece < 2; ++piece) {
                SCOPED_TRACE(piece == 0 ? "first boundary" : "second boundary");
                const CasingEnds ends = casing_ends(picture, piece, polyline);
                const auto expect_end = [&](Point casing, Point drawn, const char* which) {
                    if (drawn == joint) {
                        EXPECT_LT(distance(casing, joint), 1e-9) << "the casing stops short of the joint at its " << which;
                    } else {
                        EXPECT_NEAR(distance(casing, drawn), casing_width, 1e-9)
                            << "the casing does not stop short of the free end at its " << which;
                    }
                };
                expect_end(ends.first, froms[piece], "start");
                expect_end(ends.last, tos[piece], "end");
            }
        }
    }
}

// A line and a polyline meeting at a corner count as one joint; a line alone, its ends
// inside the plot or on the frame, keeps its casing short at both ends.
TEST(CasingEnds, ALineMeetingAPolylineRunsOnAndALineAloneStopsShortAtBothEnds)
{
    Picture picture;
    picture.plot_area = {0.0, 0.0, 200.0, 100.0};
    const Point corner{120.0, 40.0};
    picture.lines.push_back(line_of({0.0, 40.0}, corner));  // from the frame to the corner
    picture.polylines.push_back(polyline_of(corner, {140.0, 60.0}, {150.0, 90.0}));
    picture.lines.push_back(line_of({20.0, 80.0}, {80.0, 90.0}));  // alone, inside the plot
    const CasingEnds on_frame = casing_ends(picture, 0, false);
    EXPECT_GT(on_frame.first.x, 0.5) << "the casing notches the frame";
    EXPECT_LT(distance(on_frame.last, corner), 1e-9);
    const CasingEnds bend = casing_ends(picture, 0, true);
    EXPECT_LT(distance(bend.first, corner), 1e-9);
    EXPECT_GT(distance(bend.last, {150.0, 90.0}), 2.0);
    const CasingEnds alone = casing_ends(picture, 1, false);
    EXPECT_GT(distance(alone.first, {20.0, 80.0}), 2.0);
    EXPECT_GT(distance(alone.last, {80.0, 90.0}), 2.0);
}

// The placer's count of marker centres under a turned name, found as one run of
// columns a row, against the same raster asked one cell middle at a time.
#include <gtest/gtest.h>

#include "diagrams/label_placement_detail.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

using namespace varonite;
using varonite::detail::CentreRaster;
using varonite::detail::RasterCells;

namespace {

struct Raster {
    int columns = 0, rows = 0;
    std::vector<double> counts, summed;
    CentreRaster view(double left, double top, double cell) const { return {left, top, cell, columns, summed, counts}; }
};

// Centres in every cell, a third of the cells empty.
Raster random_raster(int columns, int rows, std::mt19937& random)
{
    Raster r{columns, rows};
    std::uniform_int_distribution<int> count(-3, 6);
    for (int i = 0; i < columns * rows; ++i) r.counts.push_back(std::max(0, count(random)));
    const std::size_t w = static_cast<std::size_t>(columns) + 1;
    r.summed.assign(w * (static_cast<std::size_t>(rows) + 1), 0.0);
    for (int y = 0; y < rows; ++y) {
        double line = 0.0;
        for (int x = 0; x < columns; ++x) {
            line += r.counts[static_cast<std::size_t>(y) * columns + x];
            r.summed[(y + 1) * w + x + 1] = r.summed[y * w + x + 1] + line;
        }
    }
    return r;
}

// A rectangle of the given size turned about its centre, corners in turn (clockwise
// or not).
LabelBox turned_box(Point centre, double width, double height, double angle, bool reversed)
{
    const double c = std::cos(angle), s = std::sin(angle);
    LabelBox box;
    const double corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int i = 0; i < 4; ++i) {
        const double x = corners[i][0] * width / 2.0, y = corners[i][1] * height / 2.0;
        box[static_cast<std::size_t>(reversed ? 3 - i : i)] = {centre.x + c * x - s * y, centre.y + s * x + c * y};
    }
    return box;
}

TEST(LabelMarkerRaster, RunsOfColumnsCountWhatEachMiddleAskedCounts)
{
    std::mt19937 random(20261230);
    const Raster raster = random_raster(90, 70, random);
    // Cells of a fraction of a unit (a name over a dense cloud) and of several units.
    for (const double cell : {0.37, 1.0, 2.5}) {
        const CentreRaster view = raster.view(-3.25, 11.5, cell);
        std::uniform_real_distribution<double> along(-5.0, 95.0 * cell), size(0.0, 40.0 * cell),
            angle(-std::numbers::pi, std::numbers::pi);
        for (int trial = 0; trial < 3000; ++trial) {
            LabelBox box;
            switch (trial % 6) {
            case 0: {  // centred on a cell middle, whole cells wide: edges run through middles
                const Point centre{view.left + (std::floor(along(random) / cell) + 0.5) * cell,
                                   view.top + (std::floor(along(random) / cell) + 0.5) * cell};
                box = turned_box(centre, 2.0 * std::round(size(random) / cell) * cell,
                                 2.0 * std::round(size(random) / cell) * cell, (trial % 4) * std::numbers::pi / 4.0,
                                 trial % 2 == 0);
                break;
            }
            case 1:  // no area: a point, or corners along one line
                box = turned_box({view.left + along(random), view.top + along(random)}, trial % 3 ? size(random) : 0.0,
                                 0.0, angle(random), false);
                break;
            case 2:  // a level edge and an upright one
                box = turned_box({view.left + along(random), view.top + along(random)}, size(random), size(random), 0.0,
                                 trial % 4 == 2);
                break;
            default:
                box = turned_box({view.left + along(random), view.top + along(random)}, size(random), size(random),
                                 angle(random), trial % 2 == 0);
            }
            // The cells the caller asks about: the box's bounds and a little more, partly
            // outside the raster's rows and columns never.
            std::uniform_int_distribution<int> column(0, raster.columns - 1), row(0, raster.rows - 1);
            int x0 = column(random), x1 = column(random), y0 = row(random), y1 = row(random);
            if (x0 > x1) std::swap(x0, x1);
            if (y0 > y1) std::swap(y0, y1);
            if (trial % 3 == 0) x0 = 0, x1 = raster.columns - 1, y0 = 0, y1 = raster.rows - 1;
            const RasterCells cells{x0, x1, y0, y1};
            const double whole = detail::centres_in_turned_box_one_by_one(view, box, cells, INFINITY);
            ASSERT_EQ(detail::centres_in_turned_box(view, box, cells, INFINITY), whole)
                << "cell " << cell << ", trial " << trial;
            // Asked only whether the sum reaches a bound, both answer alike.
            const double enough = std::floor(whole / 2.0) + 1.0;
            const double part = detail::centres_in_turned_box(view, box, cells, enough);
            ASSERT_EQ(part < enough, whole < enough) << "cell " << cell << ", trial " << trial;
            if (whole < enough) {
                ASSERT_EQ(part, whole);
            }
        }
    }
}

TEST(LabelMarkerRaster, CornersTooFarOutAreAskedOneMiddleAtATime)
{
    std::mt19937 random(7);
    const Raster raster = random_raster(20, 20, random);
    const CentreRaster view = raster.view(0.0, 0.0, 1.0);
    const LabelBox far{Point{-1e200, -1e200}, Point{1e200, -1e200}, Point{1e200, 1e200}, Point{-1e200, 1e200}};
    const RasterCells cells{0, 19, 0, 19};
    EXPECT_EQ(detail::centres_in_turned_box(view, far, cells, INFINITY),
              detail::centres_in_turned_box_one_by_one(view, far, cells, INFINITY));
}

}  // namespace

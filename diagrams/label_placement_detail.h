#pragma once
// The label placer's count of marker centres under a turned name, for the tests.

#include "diagrams/label_placement.h"

#include <span>

namespace varonite::detail {

// Marker centres counted on a raster of square cells from (left, top): `counts` holds
// each cell's centres row by row (`columns` a row), `summed` their running sums over
// (columns + 1) x (rows + 1) places, a zero row and column first.
struct CentreRaster {
    double left = 0.0;
    double top = 0.0;
    double cell = 1.0;
    int columns = 0;
    std::span<const double> summed;
    std::span<const double> counts;
};

// Columns [x0, x1] and rows [y0, y1] of the raster.
struct RasterCells {
    int x0 = 0, x1 = -1, y0 = 0, y1 = -1;
};

// The centres in the cells whose middle lies in or on the box (a convex quadrilateral,
// corners in either turning order), as asking in_or_on_box of each middle counts
// them: the middles of a row in the box are found as one run of columns. Once the sum
// reaches `enough` a part of it, itself at least `enough`, is given.
double centres_in_turned_box(const CentreRaster& raster, const LabelBox& box, RasterCells cells, double enough);
// The same, each middle asked in turn.
double centres_in_turned_box_one_by_one(const CentreRaster& raster, const LabelBox& box, RasterCells cells,
                                        double enough);

}  // namespace varonite::detail

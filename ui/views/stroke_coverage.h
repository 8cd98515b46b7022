#pragma once
// Round-capped, round-joined strokes of one width laid on a pixel grid as the union of
// their outlines: the rasteriser of the REE and spider views' sample lines.

#include "diagrams/line_points.h"
#include "diagrams/render_primitives.h"

#include <QColor>
#include <QPointF>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

class QImage;

namespace varonite {

// The coverage of a set of round-capped, round-joined strokes of one width on a pixel
// grid, as the union of their outlines (a pixel under two lines is covered once), laid
// onto a layer in one colour. A hundred thousand lines are stroked in a fraction of
// the time the general path stroker takes for each of them.
class StrokeCoverage {
public:
    StrokeCoverage(int width, int height);
    // Replaces the coverage with that of the polylines (`starts` holds each line's
    // first point, then one past the last); points are in pixels of the grid.
    void stroke(const std::vector<QPointF>& points, const std::vector<std::uint32_t>& starts, double half_width);
    // Lays the colour over the layer (premultiplied, the grid's size) where covered.
    void compose_onto(QImage& layer, const QColor& color, double opacity) const;

    // One look's polylines read in place, each a run of scene points that lands on the
    // grid at (scale_x * x + shift_x - left, scale_y * y + shift_y - top): no mapped copy of
    // a hundred thousand lines is made, and every strip of rows passes over the lines
    // that lie wholly above or below it.
    struct StrokeLook {
        std::vector<LinePoints> lines;
        // Each line's highest and lowest point on the grid.
        std::vector<std::pair<float, float>> rows;
        double scale_x = 1.0, scale_y = 1.0, shift_x = 0.0, shift_y = 0.0, left = 0.0, top = 0.0;
        double half_width = 0.0;
        QColor color;
        double opacity = 1.0;
    };
    // Strokes each look and lays it over the layer, in order: as stroke() and
    // compose_onto() would for each look in turn, with the work shared out once.
    void paint_looks(const std::vector<StrokeLook>& looks, QImage& layer);

    // A line of paint_stacked(): its points (scene points, mapped as the looks map
    // theirs) and its look's place.
    struct StackedLine {
        LinePoints points;
        std::uint32_t look = 0;
    };
    // Whether paint_stacked() can lay these looks: opaque, all of one width.
    static bool stacks(const std::vector<StrokeLook>& looks);
    // Lays the lines one over another in the order given, each in its look's colour,
    // as painting them in turn would: where a later line covers a pixel, its colour
    // shows, whatever look it has. A look's own lines still cover a pixel once. The
    // looks give the colour, and the grid mapping and width they all share (their own
    // line lists are not read); nothing is drawn unless stacks(looks).
    void paint_stacked(const std::vector<StrokeLook>& looks, const std::vector<StackedLine>& lines, QImage& layer);
    // At most this many threads stroke at once (0, as at first: as many as the
    // processors this program may run on). The picture is the same for any number.
    void set_threads(unsigned threads) { _threads = threads; }
    // Whether steep segments are covered sixteen rows at a time where the
    // processor can (as at first), or eight at most. The picture is the same either way.
    void set_sixteen_rows(bool sixteen) { _sixteen_rows = sixteen; }
    // Whether steep segments are covered many rows at a time where they reach a few
    // cells of each (as at first), or a row at a time. The picture is the same either way.
    void set_steep_rows(bool steep) { _steep_rows = steep; }
    std::uint8_t at(int x, int y) const
    {
        return _cells[static_cast<std::size_t>(y) * _stride + static_cast<std::size_t>(x)];
    }

private:
    // Rows are stroked in strips of this many (of more, where few threads share a tall
    // plot: strip_height_for), handed out to a few threads in turn: narrow enough that a
    // small view still gives each thread a few of them, since lines crowd the middle rows
    // and one slow strip holds up the picture (a crowded strip is cut up among threads
    // besides), and tall enough that a steep segment, set up once in each strip it
    // crosses, is not set up every few rows.
    static constexpr int kStrip = 32;
    // The most threads that stroke at once: a hundred thousand lines keep every core of
    // a desktop busy, and each thread's strips share no pixel with another's.
    static constexpr unsigned kMostStripThreads = 16;
    // The narrowest half width (in pixels) whose lines are asked which cells they
    // have filled; thinner lines fill hardly any.
    static constexpr float kFillingHalfWidth = 0.51f;
    // Rows end in a few spare cells, so pixels are covered four at a time, and the
    // grid in a few more, so sixteen cells are read at once where they may be full.
    static constexpr int kPad = 3;
    // The most runs of columns paint_stacked() cuts a strip into: a segment that
    // reaches two of them is worked out in both.
    static constexpr int kStackedRuns = 8;
    // The most bytes of cover a strip of paint_stacked() or paint_looks() holds, where
    // it is taller than kStrip: about the cache a core of today keeps to itself (a
    // dozen looks' shares beside the cover make a strip of a spider plot's width some
    // 6 KB a row, and at a quarter of this its strips were held to 40 rows, each
    // reading every piece of line again).
    static constexpr std::size_t kTallStripBytes = std::size_t{1024} << 10;
    static constexpr int kTail = 16;
    // Runs `work` on every strip, on this thread and a few others; strips of greater
    // `weight` (one per strip, when given) are handed out first.
    void in_strips(const std::function<void(int, int)>& work, std::span<const std::size_t> weight = {});
    // Runs `work(strip, part)` on each of `parts` parts of every strip, in the same way;
    // the parts of a strip are handed out together.
    void in_strip_parts(const std::function<void(int, int)>& work, int parts, std::span<const std::size_t> weight,
                        int strip_height = kStrip);
    // The threads in_strip_parts shares `items` pieces of work among, its own included.
    unsigned strip_threads(int items) const;
    // How many runs of columns paint_stacked() cuts each of `strips` strips into.
    int stacked_parts(int strips) const;
    // The rows of the strips paint_stacked() and paint_looks() stroke, whose cells hold
    // `slots` bytes each.
    int strip_height_for(std::size_t slots) const;
    // Composes rows [begin, end) of a layer's pixels from the coverage whose row `begin`
    // starts at strip_cells.
    void compose_rows(uchar* pixels, qsizetype bytes_per_line, const QColor& color, double opacity, int begin,
                      int end, const std::uint8_t* strip_cells) const;
    // The same for paint_stacked(): the cover at strip_cells, each look's share of it
    // `cells` bytes on per look.
    // Only columns [first_column, end_column) are laid on.
    void compose_stacked_rows(uchar* pixels, qsizetype bytes_per_line, const std::vector<StrokeLook>& looks, int begin,
                              int end, const std::uint8_t* strip_cells, std::size_t cells, int first_column = 0,
                              int end_column = INT_MAX) const;
    // Raises the coverage whose row `row_begin` starts at strip_cells by the source's
    // polylines [first_line, last_line) over rows [row_begin, row_end), as stroke() does.
    // With a gain stride, each line also adds what it raises a cell by to the cell
    // source.slot(line) * gain_stride bytes on (slot 0: nowhere). Columns
    // [first_column, end_column) come out as if every segment were stroked; segments
    // that raise none of them may be passed over, leaving other columns short.
    template <class Source>
    void stroke_rows(const Source& source, double half_width, int row_begin, int row_end, std::uint8_t* strip_cells,
                     std::size_t first_line = 0, std::size_t last_line = SIZE_MAX, std::size_t gain_stride = 0,
                     int first_column = 0, int end_column = INT_MAX);
    // stroke_rows' work, and the same compiled as a whole for the widest registers (the
    // loop over the segments, its groups of four cells and its tests of full blocks, not
    // only the sixteen-row cover it calls): the same arithmetic, lane by lane.
    template <class Source>
    void stroke_rows_here(const Source& source, double half_width, int row_begin, int row_end,
                          std::uint8_t* strip_cells, std::size_t first_line, std::size_t last_line,
                          std::size_t gain_stride, int first_column, int end_column);
    template <class Source>
    void stroke_rows_widest(const Source& source, double half_width, int row_begin, int row_end,
                            std::uint8_t* strip_cells, std::size_t first_line, std::size_t last_line,
                            std::size_t gain_stride, int first_column, int end_column);

    int _width = 0;
    int _height = 0;
    std::size_t _stride = 0;
    std::vector<std::uint8_t> _cells;
    unsigned _threads = 0;
    bool _sixteen_rows = true;
    bool _steep_rows = true;
};

}  // namespace varonite

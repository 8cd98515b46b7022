#include "diagrams/label_placement.h"
#include "diagrams/label_placement_detail.h"

#include "diagrams/text_metrics.h"
#include "platform/thread_parts.h"

#include <algorithm>
#include <cstdint>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <optional>
#include <ranges>

#include <QStringList>

namespace varonite {

namespace {

double cross(Point o, Point a, Point b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Strictly inside the convex box (corners in either turning order).
bool inside_box(const LabelBox& box, Point p)
{
    int sign = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const double c = cross(box[i], box[(i + 1) % 4], p);
        if (c == 0.0) return false;
        const int s = c > 0.0 ? 1 : -1;
        if (sign == 0) sign = s;
        else if (s != sign) return false;
    }
    return true;
}

// The open segments cross at one point inside both.
bool segments_cross(Point a, Point b, Point c, Point d)
{
    const double d1 = cross(c, d, a);
    const double d2 = cross(c, d, b);
    const double d3 = cross(a, b, c);
    const double d4 = cross(a, b, d);
    return ((d1 > 0.0 && d2 < 0.0) || (d1 < 0.0 && d2 > 0.0)) && ((d3 > 0.0 && d4 < 0.0) || (d3 < 0.0 && d4 > 0.0));
}

// The extent of the box's corners along `axis`.
std::pair<double, double> projection(const LabelBox& box, Point axis)
{
    double low = INFINITY;
    double high = -INFINITY;
    for (const Point& p : box) {
        const double v = p.x * axis.x + p.y * axis.y;
        low = std::min(low, v);
        high = std::max(high, v);
    }
    return {low, high};
}

bool inside_frame(const LabelBox& box, const Rect& frame)
{
    return std::ranges::all_of(box, [&](const Point& p) {
        return p.x >= frame.left && p.x <= frame.right && p.y >= frame.top && p.y <= frame.bottom;
    });
}

// Nearby positions, nearest first: a fine grid out to a few line heights, so that a
// name finds the narrow band of room a thin field leaves it.
constexpr int SEARCH_REACH = 32;  // grid steps each way

const std::vector<Point>& search_offsets()
{
    static const std::vector<Point> offsets = [] {
        constexpr int REACH = SEARCH_REACH;
        std::vector<Point> out;
        for (int i = -REACH; i <= REACH; ++i)
            for (int j = -REACH; j <= REACH; ++j)
                if (i * i + j * j <= REACH * REACH) out.push_back({static_cast<double>(i), static_cast<double>(j)});
        std::stable_sort(out.begin(), out.end(), [](const Point& a, const Point& b) {
            return a.x * a.x + a.y * a.y < b.x * b.x + b.y * b.y;
        });
        return out;
    }();
    return offsets;
}

// Bounds that meet everything: a point that is not a number gets no shortcut and
// goes to the exact tests as before.
constexpr Rect EVERYWHERE{-INFINITY, -INFINITY, INFINITY, INFINITY};

bool finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

Rect segment_bounds(Point a, Point b)
{
    if (!finite(a) || !finite(b)) return EVERYWHERE;
    return Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

Rect box_bounds(const LabelBox& box)
{
    if (!std::ranges::all_of(box, finite)) return EVERYWHERE;
    Rect r{box[0].x, box[0].y, box[0].x, box[0].y};
    for (const Point& p : box) {
        r.left = std::min(r.left, p.x);
        r.top = std::min(r.top, p.y);
        r.right = std::max(r.right, p.x);
        r.bottom = std::max(r.bottom, p.y);
    }
    return r;
}

// The closed bounds share a point (touching counts, so no meeting is missed).
bool bounds_meet(const Rect& a, const Rect& b)
{
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// The segments meet, ends and touching included.
bool segments_meet(Point a, Point b, Point c, Point d)
{
    if (segments_cross(a, b, c, d)) return true;
    // An end of one lying on the other.
    auto on = [](Point p, Point q, Point r) {
        return cross(p, q, r) == 0.0 && std::min(p.x, q.x) <= r.x && r.x <= std::max(p.x, q.x) &&
               std::min(p.y, q.y) <= r.y && r.y <= std::max(p.y, q.y);
    };
    return on(c, d, a) || on(c, d, b) || on(a, b, c) || on(a, b, d);
}

// Inside the convex box or on its edge.
bool in_or_on_box(const LabelBox& box, Point p)
{
    int sign = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const double c = cross(box[i], box[(i + 1) % 4], p);
        if (c == 0.0) continue;
        const int s = c > 0.0 ? 1 : -1;
        if (sign == 0) sign = s;
        else if (s != sign) return false;
    }
    return true;
}

// Points spread evenly over the unit disc: the share of them a box holds is the share
// of a marker it covers.
const std::vector<Point>& disc_samples()
{
    static const std::vector<Point> samples = [] {
        constexpr int N = 9;
        std::vector<Point> out;
        for (int i = 0; i < N; ++i)
            for (int j = 0; j < N; ++j) {
                const Point p{-1.0 + (2.0 * i + 1.0) / N, -1.0 + (2.0 * j + 1.0) / N};
                if (p.x * p.x + p.y * p.y <= 1.0) out.push_back(p);
            }
        return out;
    }();
    return samples;
}

// Covered shares below this are rounding, not a marker under a name.
constexpr double NO_COVER = 1e-9;

// The markers' centres counted on a raster over their bounds, with a summed-area
// table, and filed by the cells of a coarser grid. A box that no marker can reach costs
// nothing; one that a few reach asks them one by one for the share it covers; one over
// many (a dense cloud) counts the centres within half a marker of it, in a few
// additions however many markers there are.
class MarkerGrid {
public:
    explicit MarkerGrid(std::span<const LabelMarker> markers) : _markers(markers)
    {
        // A million markers are counted in slices side by side, each slice's counts kept
        // apart and then added, so that every cell's markers stay in marker order.
        const std::size_t slices =
            markers.size() < kSliceMarkers ? 1 : std::min<std::size_t>(kMostSlices, stretches_for(markers.size(), kSliceMarkers));
        struct Extent {
            bool any = false;
            Rect bounds{};
            double reach = 0.0;
        };
        std::vector<Extent> extents(slices);
        run_in_stretches(markers.size(), slices, [&](std::size_t k, std::size_t begin, std::size_t end) {
            Extent& own = extents[k];
            for (std::size_t i = begin; i < end; ++i) {
                const LabelMarker& m = markers[i];
                if (!usable(m)) continue;
                if (!own.any) own.bounds = {m.centre.x, m.centre.y, m.centre.x, m.centre.y};
                own.any = true;
                own.bounds.left = std::min(own.bounds.left, m.centre.x);
                own.bounds.top = std::min(own.bounds.top, m.centre.y);
                own.bounds.right = std::max(own.bounds.right, m.centre.x);
                own.bounds.bottom = std::max(own.bounds.bottom, m.centre.y);
                own.reach = std::max(own.reach, std::max(m.radius, 0.0));
            }
        });
        bool any = false;
        for (const Extent& extent : extents) {
            if (!extent.any) continue;
            if (!any) _bounds = extent.bounds;
            any = true;
            _bounds.left = std::min(_bounds.left, extent.bounds.left);
            _bounds.top = std::min(_bounds.top, extent.bounds.top);
            _bounds.right = std::max(_bounds.right, extent.bounds.right);
            _bounds.bottom = std::max(_bounds.bottom, extent.bounds.bottom);
            _reach = std::max(_reach, extent.reach);
        }
        if (!any) return;
        constexpr double MAX_CELLS = 2.5e5;
        _cell = std::max(1.0, std::sqrt(std::max(_bounds.width(), 1.0) * std::max(_bounds.height(), 1.0) / MAX_CELLS));
        _columns = static_cast<int>(std::ceil(std::max(_bounds.width(), 1.0) / _cell)) + 1;
        _rows = static_cast<int>(std::ceil(std::max(_bounds.height(), 1.0) / _cell)) + 1;
        const std::size_t cells = static_cast<std::size_t>(_columns) * static_cast<std::size_t>(_rows);
        _index_cell = std::max({_cell, _bounds.width() / INDEX_CELLS, _bounds.height() / INDEX_CELLS});
        // The index is one list of the markers by cell, each cell's in marker order:
        // counted, then placed, rather than a growing list per cell.
        constexpr std::size_t kIndexCells = static_cast<std::size_t>(INDEX_CELLS * INDEX_CELLS);
        std::vector<std::uint32_t> cell_of(markers.size(), kNoCell);
        // Whole counts, added exactly in any order.
        std::vector<std::vector<double>> centres(slices);
        std::vector<std::vector<std::size_t>> filed(slices);
        run_in_stretches(markers.size(), slices, [&](std::size_t k, std::size_t begin, std::size_t end) {
            std::vector<double>& own_centres = centres[k];
            std::vector<std::size_t>& own_filed = filed[k];
            own_centres.assign(cells, 0.0);
            own_filed.assign(kIndexCells, 0);
            for (std::size_t i = begin; i < end; ++i) {
                const LabelMarker& m = markers[i];
                if (!usable(m)) continue;
                own_centres[index(column(m.centre.x), row(m.centre.y))] += 1.0;
                const auto cell = static_cast<std::uint32_t>(index_of(m.centre.x, m.centre.y));
                cell_of[i] = cell;
                ++own_filed[cell];
            }
        });
        for (std::size_t k = 1; k < slices; ++k) {
            std::transform(centres[0].begin(), centres[0].end(), centres[k].begin(), centres[0].begin(), std::plus<>());
            std::vector<double>().swap(centres[k]);
        }
        // Each slice's first place in each cell: after the cells before it, and after the
        // slices before it in its own cell.
        _index_start.assign(kIndexCells + 1, 0);
        std::vector<std::vector<std::size_t>> fill(slices, std::vector<std::size_t>(kIndexCells, 0));
        std::size_t placed = 0;
        for (std::size_t c = 0; c < kIndexCells; ++c) {
            _index_start[c] = placed;
            for (std::size_t k = 0; k < slices; ++k) {
                fill[k][c] = placed;
                placed += filed[k][c];
            }
        }
        _index_start[kIndexCells] = placed;
        _index.resize(placed);
        run_in_stretches(markers.size(), slices, [&](std::size_t k, std::size_t begin, std::size_t end) {
            std::vector<std::size_t>& own_fill = fill[k];
            for (std::size_t i = begin; i < end; ++i)
                if (cell_of[i] != kNoCell) _index[own_fill[cell_of[i]]++] = i;
        });
        _centres = summed(centres[0]);
        _counts = std::move(centres[0]);
    }

    bool empty() const { return _centres.empty(); }
    std::size_t size() const { return _markers.size(); }

    // The covered shares of the markers the box reaches, summed. A caller that only
    // asks whether the sum reaches `enough` gets a part of it as soon as it does: the
    // shares are never negative, so the whole sum would reach it too.
    double cost(const LabelBox& box, double enough = INFINITY) const
    {
        if (_centres.empty()) return 0.0;
        const Rect r = box_bounds(box);
        const Rect near = grown(r, _reach + _cell);
        if (!bounds_meet(near, _bounds)) return 0.0;
        const double reached = sum(_centres, near);
        if (reached <= 0.0) return 0.0;
        if (reached <= FEW) {
            double total = 0.0;
            const auto [left, top] = index_cell(near.left, near.top);
            const auto [right, bottom] = index_cell(near.right, near.bottom);
            for (int y = top; y <= bottom; ++y)
                for (int x = left; x <= right; ++x)
                    for (std::size_t at = _index_start[static_cast<std::size_t>(y * INDEX_CELLS + x)],
                                     end = _index_start[static_cast<std::size_t>(y * INDEX_CELLS + x) + 1];
                         at < end; ++at) {
                        const LabelMarker& m = _markers[_index[at]];
                        if (m.centre.x >= near.left && m.centre.x <= near.right && m.centre.y >= near.top &&
                            m.centre.y <= near.bottom) {
                            total += marker_cover(box, m);
                            if (!(total < enough)) return total;
                        }
                    }
            return total;
        }
        // Many: the centres within half a marker of the box. A turned box counts the
        // raster cells whose middle lies within half a marker of it, so that the empty
        // corners of its bounds (a name along a line in a narrow band) add nothing.
        const double counted = sum(_centres, grown(r, 0.5 * _reach));
        const bool upright = box[0].y == box[1].y && box[1].x == box[2].x;
        if (upright || counted <= 0.0) return counted;
        const LabelBox reach = grown_label_box(box, 0.5 * _reach);
        const Rect g = grown(r, 0.5 * _reach);
        const int x0 = column(g.left), x1 = column(g.right), y0 = row(g.top), y1 = row(g.bottom);
        const detail::CentreRaster raster{_bounds.left, _bounds.top, _cell, _columns, _centres, _counts};
        return detail::centres_in_turned_box(raster, reach, {x0, x1, y0, y1}, enough);
    }
    // Whether the box covers any marker, asking the few it reaches until one is covered.
    bool covers(const LabelBox& box) const { return cost(box, std::nextafter(NO_COVER, INFINITY)) > NO_COVER; }

private:
    static constexpr double FEW = 48.0;
    static constexpr int INDEX_CELLS = 64;
    // Fewer markers than this a slice: threads would not pay for themselves.
    static constexpr std::size_t kSliceMarkers = 65536;
    // Each slice counts into a raster of its own (up to a few megabytes).
    static constexpr std::size_t kMostSlices = 8;
    static constexpr std::uint32_t kNoCell = 0xFFFFFFFFu;
    static bool usable(const LabelMarker& m) { return finite(m.centre) && std::isfinite(m.radius); }
    static Rect grown(const Rect& r, double by) { return {r.left - by, r.top - by, r.right + by, r.bottom + by}; }
    std::pair<int, int> index_cell(double x, double y) const
    {
        auto at = [&](double v, double origin) {
            return static_cast<int>(std::clamp(std::floor((v - origin) / _index_cell), 0.0, INDEX_CELLS - 1.0));
        };
        return {at(x, _bounds.left), at(y, _bounds.top)};
    }
    std::size_t index_of(double x, double y) const
    {
        const auto [column, row] = index_cell(x, y);
        return static_cast<std::size_t>(row * INDEX_CELLS + column);
    }
    int column(double x) const
    {
        return static_cast<int>(std::clamp(std::floor((x - _bounds.left) / _cell), 0.0, _columns - 1.0));
    }
    int row(double y) const
    {
        return static_cast<int>(std::clamp(std::floor((y - _bounds.top) / _cell), 0.0, _rows - 1.0));
    }
    std::size_t index(int x, int y) const
    {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(_columns) + static_cast<std::size_t>(x);
    }
    // (columns + 1) x (rows + 1) running sums, a zero row and column first.
    std::vector<double> summed(const std::vector<double>& cells) const
    {
        const std::size_t w = static_cast<std::size_t>(_columns) + 1;
        std::vector<double> out(w * (static_cast<std::size_t>(_rows) + 1), 0.0);
        for (int y = 0; y < _rows; ++y) {
            double line = 0.0;
            for (int x = 0; x < _columns; ++x) {
                line += cells[index(x, y)];
                out[(static_cast<std::size_t>(y) + 1) * w + static_cast<std::size_t>(x) + 1] =
                    out[static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x) + 1] + line;
            }
        }
        return out;
    }
    // The sum over the cells that meet the rectangle.
    double sum(const std::vector<double>& table, const Rect& r) const
    {
        auto first = [&](double v, double origin, int count) {
            return static_cast<int>(std::clamp(std::floor((v - origin) / _cell), 0.0, static_cast<double>(count)));
        };
        auto last = [&](double v, double origin, int count) {
            return static_cast<int>(std::clamp(std::floor((v - origin) / _cell) + 1.0, 0.0, static_cast<double>(count)));
        };
        const int x0 = first(r.left, _bounds.left, _columns), x1 = last(r.right, _bounds.left, _columns);
        const int y0 = first(r.top, _bounds.top, _rows), y1 = last(r.bottom, _bounds.top, _rows);
        if (x1 <= x0 || y1 <= y0) return 0.0;
        const std::size_t w = static_cast<std::size_t>(_columns) + 1;
        auto at = [&](int x, int y) { return table[static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)]; };
        return std::max(0.0, at(x1, y1) - at(x0, y1) - at(x1, y0) + at(x0, y0));
    }

    std::span<const LabelMarker> _markers;
    Rect _bounds{};
    double _reach = 0.0;
    double _cell = 1.0;
    int _columns = 0;
    int _rows = 0;
    std::vector<double> _centres;
    std::vector<double> _counts;  // the centres in each raster cell
    double _index_cell = 1.0;
    std::vector<std::size_t> _index;        // the markers, cell by cell
    std::vector<std::size_t> _index_start;  // where each cell's markers start in _index
};

// A figure of at most this many markers is a small set, each analysis of which a reader
// looks for: its names and numbers cover none where they have a place that covers none.
constexpr std::size_t SMALL_SET = 250;

// A name that covers this much of the markers at its best place nearby looks over the
// whole of its field for free room.
constexpr double FIELD_SEARCH_COVER = 0.25;
// The field-wide look steps this many of the near search's steps at a time.
constexpr double FIELD_SEARCH_STRIDE = 2.0;
// Half the width of a step of that walk, in scene units.
constexpr double STEP_BAND = 0.25;

// The box whose cover of the markers counts: the letters and the halo a name is drawn
// with, which hides what it lies on (the halo is given after the placing, so every text
// is weighed with one).
LabelBox covering_box(const LabelBox& box, const RenderText& text)
{
    return grown_label_box(box, text_halo_width(text.font_size) / 2.0);
}

// The room a label keeps from the other labels: with halos, its halo and half the gap
// that keeps two halos apart (the other label keeps the other half).
LabelBox spaced_box(const LabelBox& box, const RenderText& text, const LabelPlacementOptions& options)
{
    if (!options.halo_gap) return box;
    return grown_label_box(box, text_halo_width(text.font_size) / 2.0 + std::max(0.0, *options.halo_gap) / 2.0);
}

}  // namespace

namespace detail {

namespace {

// The centres in columns [first, last] of row y, from the running sums (sums of whole
// counts, so exact in any order).
double row_centres(const CentreRaster& raster, int y, int first, int last)
{
    const std::size_t w = static_cast<std::size_t>(raster.columns) + 1;
    const auto at = [&](int x, int row) {
        return raster.summed[static_cast<std::size_t>(row) * w + static_cast<std::size_t>(x)];
    };
    return at(last + 1, y + 1) - at(first, y + 1) - at(last + 1, y) + at(first, y);
}

Point cell_middle(const CentreRaster& raster, int x, int y)
{
    return {raster.left + (x + 0.5) * raster.cell, raster.top + (y + 0.5) * raster.cell};
}

}  // namespace

double centres_in_turned_box(const CentreRaster& raster, const LabelBox& box, RasterCells cells, double enough)
{
    // Corners so far out that a cross product could overflow are asked one middle at a time.
    const auto modest = [](Point p) { return std::abs(p.x) < 1e100 && std::abs(p.y) < 1e100; };
    if (!std::ranges::all_of(box, modest) || !modest({raster.left, raster.top}))
        return centres_in_turned_box_one_by_one(raster, box, cells, enough);
    // Along a row the middles' x grows, and every operation of cross() keeps the order
    // of its operands, so each edge's product moves one way only: the middles on or
    // inside each edge are a run of columns, whose ends are found by halving.
    const int x0 = cells.x0, x1 = cells.x1;
    double total = 0.0;
    for (int y = cells.y0; y <= cells.y1; ++y) {
        // Columns where every edge's product is at least zero, and where every one is at
        // most zero: in_or_on_box holds a middle in either.
        int at_least_first = x0, at_least_last = x1, at_most_first = x0, at_most_last = x1;
        for (std::size_t i = 0; i < 4; ++i) {
            const Point a = box[i], b = box[(i + 1) % 4];
            const auto product = [&](int x) { return cross(a, b, cell_middle(raster, x, y)); };
            // The first column from which `holds` is true, `holds` being false and then true
            // along the row; x1 + 1 when it never is.
            const auto first_where = [&](auto holds) {
                int low = x0, high = x1 + 1;
                while (low < high) {
                    const int mid = low + (high - low) / 2;
                    if (holds(mid)) high = mid;
                    else low = mid + 1;
                }
                return low;
            };
            // The product falls along the row where the edge runs down, and rises where it runs up.
            if (b.y > a.y) {
                at_least_last = std::min(at_least_last, first_where([&](int x) { return product(x) < 0.0; }) - 1);
                at_most_first = std::max(at_most_first, first_where([&](int x) { return product(x) <= 0.0; }));
            } else if (b.y < a.y) {
                at_least_first = std::max(at_least_first, first_where([&](int x) { return product(x) >= 0.0; }));
                at_most_last = std::min(at_most_last, first_where([&](int x) { return product(x) > 0.0; }) - 1);
            } else {
                const double same = product(x0);
                if (!(same >= 0.0)) at_least_last = x0 - 1;
                if (!(same <= 0.0)) at_most_last = x0 - 1;
            }
        }
        const bool at_least = at_least_first <= at_least_last, at_most = at_most_first <= at_most_last;
        if (at_least && at_most && at_least_first <= at_most_last + 1 && at_most_first <= at_least_last + 1) {
            total += row_centres(raster, y, std::min(at_least_first, at_most_first),
                                 std::max(at_least_last, at_most_last));
        } else {
            if (at_least) total += row_centres(raster, y, at_least_first, at_least_last);
            if (at_most) total += row_centres(raster, y, at_most_first, at_most_last);
        }
        if (!(total < enough)) return total;
    }
    return total;
}

double centres_in_turned_box_one_by_one(const CentreRaster& raster, const LabelBox& box, RasterCells cells,
                                        double enough)
{
    double total = 0.0;
    for (int y = cells.y0; y <= cells.y1; ++y)
        for (int x = cells.x0; x <= cells.x1; ++x) {
            const double n = raster.counts[static_cast<std::size_t>(y) * static_cast<std::size_t>(raster.columns) +
                                           static_cast<std::size_t>(x)];
            if (n <= 0.0) continue;
            if (!in_or_on_box(box, cell_middle(raster, x, y))) continue;
            total += n;
            if (!(total < enough)) return total;
        }
    return total;
}

}  // namespace detail

std::vector<LabelMarker> label_markers(const RenderPointList& points)
{
    // A marker's kind and reach are its look's: asked once a look, not once a point.
    std::vector<double> reach(points.look_count());
    std::vector<char> legend(points.look_count());
    for (std::uint32_t place = 0; place < points.look_count(); ++place) {
        const RenderPoint& look = points.look_at_place(place);
        legend[place] = is_legend_kind(look.kind) ? 1 : 0;
        reach[place] = look.radius + std::max(look.edge_width, 0.0) / 2.0;
    }
    std::vector<LabelMarker> out;
    out.reserve(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        const std::uint32_t place = points.look_place(i);
        if (!legend[place]) out.push_back({points.position(i), reach[place]});
    }
    return out;
}

double marker_cover(const LabelBox& box, const LabelMarker& marker)
{
    const double r = marker.radius;
    if (!(r > 0.0)) return in_or_on_box(box, marker.centre) ? 1.0 : 0.0;
    const Rect b = box_bounds(box);
    const Point c = marker.centre;
    if (c.x + r <= b.left || c.x - r >= b.right || c.y + r <= b.top || c.y - r >= b.bottom) return 0.0;
    const std::vector<Point>& samples = disc_samples();
    int in = 0;
    // An upright box with finite corners, as most names are: each edge's cross product
    // then has the sign of one coordinate's difference, so the box holds exactly the
    // points within its bounds, edges included, and the four products need not be taken.
    const bool upright = box[0].y == box[1].y && box[1].x == box[2].x && box[2].y == box[3].y &&
                         box[3].x == box[0].x && box[1].x > box[0].x && box[2].y > box[1].y &&
                         std::isfinite(b.right - b.left) && std::isfinite(b.bottom - b.top);
    if (upright) {
        for (const Point& p : samples) {
            const double x = c.x + p.x * r, y = c.y + p.y * r;
            if (x >= b.left && x <= b.right && y >= b.top && y <= b.bottom) ++in;
        }
        return static_cast<double>(in) / static_cast<double>(samples.size());
    }
    for (const Point& p : samples)
        if (in_or_on_box(box, {c.x + p.x * r, c.y + p.y * r})) ++in;
    return static_cast<double>(in) / static_cast<double>(samples.size());
}

std::vector<LabelPlacementItem> label_items(const std::vector<RenderText>& texts,
                                            std::initializer_list<LabelKindRule> rules)
{
    std::vector<LabelPlacementItem> items;
    for (const LabelKindRule& rule : rules) {
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const RenderText& text = texts[i];
            if (text.kind != rule.kind) continue;
            items.push_back({.text_index = i,
                             .may_be_numbered = rule.may_be_numbered,
                             .stay_in_field = rule.stay_in_field,
                             .held = rule.offsets && rule.offsets->contains(text.text_id)});
        }
    }
    return items;
}

QString single_line_label(const QString& text)
{
    QString out = text;
    out.replace(QStringLiteral("-\n"), QStringLiteral("-"));
    out.replace(QStringLiteral("/\n"), QStringLiteral("/"));
    out.replace(u'\n', u' ');
    return out;
}


namespace {

// label_box with the text's size measured beforehand.
LabelBox label_box_of(const RenderText& text, const TextExtent& extent)
{
    const Rect r = anchored_text_bounds(text, text.position, extent);
    LabelBox box{Point{r.left, r.top}, Point{r.right, r.top}, Point{r.right, r.bottom}, Point{r.left, r.bottom}};
    if (text.rotation == 0.0) return box;
    const double angle = text.rotation * (std::numbers::pi / 180.0);
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const Point o = text.position;
    for (Point& p : box) {
        const double dx = p.x - o.x;
        const double dy = p.y - o.y;
        p = {o.x + dx * c - dy * s, o.y + dx * s + dy * c};
    }
    return box;
}

}  // namespace

LabelBox label_box(const RenderText& text) { return label_box_of(text, drawn_text_extent(text)); }

LabelBox grown_label_box(const LabelBox& box, double margin)
{
    const Point centre{(box[0].x + box[2].x) / 2.0, (box[0].y + box[2].y) / 2.0};
    auto unit = [](Point a, Point b) {
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        return length > 0.0 ? Point{(b.x - a.x) / length, (b.y - a.y) / length} : Point{};
    };
    const Point along = unit(box[0], box[1]);
    const Point down = unit(box[1], box[2]);
    LabelBox out = box;
    for (Point& p : out) {
        const double sx = (p.x - centre.x) * along.x + (p.y - centre.y) * along.y >= 0.0 ? 1.0 : -1.0;
        const double sy = (p.x - centre.x) * down.x + (p.y - centre.y) * down.y >= 0.0 ? 1.0 : -1.0;
        p = {p.x + margin * (sx * along.x + sy * down.x), p.y + margin * (sx * along.y + sy * down.y)};
    }
    return out;
}

bool label_boxes_overlap(const LabelBox& a, const LabelBox& b)
{
    // Separating axes: the edge normals of both boxes.
    for (const LabelBox* box : {&a, &b}) {
        for (std::size_t i = 0; i < 2; ++i) {
            const Point edge{(*box)[i + 1].x - (*box)[i].x, (*box)[i + 1].y - (*box)[i].y};
            const Point axis{-edge.y, edge.x};
            if (axis.x == 0.0 && axis.y == 0.0) continue;
            const auto [a_low, a_high] = projection(a, axis);
            const auto [b_low, b_high] = projection(b, axis);
            if (a_high <= b_low || b_high <= a_low) return false;
        }
    }
    return true;
}

bool label_box_crosses(const LabelBox& box, const LabelSegment& segment)
{
    if (inside_box(box, segment.start) || inside_box(box, segment.end)) return true;
    for (std::size_t i = 0; i < 4; ++i)
        if (segments_cross(segment.start, segment.end, box[i], box[(i + 1) % 4])) return true;
    // A segment running exactly through two opposite corners.
    const Point middle{(segment.start.x + segment.end.x) / 2.0, (segment.start.y + segment.end.y) / 2.0};
    return inside_box(box, middle);
}

namespace {

// One pass of the placer: every item that is not held at its own size (its full size
// times `scales[index]`), nearest free position first; with `numbers`, a name that
// finds no place falls back to its number, then to the number outside its field on a
// leader, and last to the number where the name was asked to stand.
LabelPlacementResult place_at_sizes(std::vector<RenderText>& texts, std::span<const LabelPlacementItem> items,
                                    std::span<const LabelSegment> lines, const LabelPlacementOptions& options,
                                    const std::vector<double>& scales, bool numbers, const MarkerGrid& markers,
                                    bool number_over_few)
{
    LabelPlacementResult result;
    std::vector<LabelBox> occupied = options.occupied;
    occupied.reserve(occupied.size() + items.size());

    // Held labels only take their room, before any other is placed.
    for (const LabelPlacementItem& item : items) {
        if (item.held) {
            const RenderText& text = texts.at(item.text_index);
            occupied.push_back(spaced_box(label_box(text), text, options));
        }
    }

    // A line can only cross a box or a path whose bounds its own bounds reach: the
    // cheap test spares the exact one for the many far lines of a finely drawn curve.
    std::vector<Rect> line_bounds;
    line_bounds.reserve(lines.size());
    for (const LabelSegment& line : lines) line_bounds.push_back(segment_bounds(line.start, line.end));

    // The lines that meet the room one search can reach (the box as asked, grown by the
    // farthest step, the clearance twice for a turned box, and a unit to spare), filed
    // by the cells of a grid over that room that their bounds cover. Each test below is
    // whether any line meets, so a line met twice through two cells changes nothing.
    constexpr int CELLS = 16;
    Rect reach{};
    double cell_width = 1.0;
    double cell_height = 1.0;
    std::vector<std::vector<std::size_t>> cells(CELLS * CELLS);
    auto cell_range = [&](const Rect& r) {
        // Monotone in the coordinates, so bounds that meet share a cell.
        auto index = [](double v, double origin, double size) {
            return static_cast<int>(std::clamp(std::floor((v - origin) / size), 0.0, CELLS - 1.0));
        };
        return std::array<int, 4>{index(r.left, reach.left, cell_width), index(r.top, reach.top, cell_height),
                                  index(r.right, reach.left, cell_width), index(r.bottom, reach.top, cell_height)};
    };
    auto find_near = [&](const RenderText& candidate, Point asked, double reach_by) {
        for (std::vector<std::size_t>& cell : cells) cell.clear();
        const Rect box = box_bounds(label_box(candidate));
        const double margin = reach_by + 2.0 * options.clearance + 1.0;
        reach = {std::min(box.left, asked.x) - margin, std::min(box.top, asked.y) - margin,
                 std::max(box.right, asked.x) + margin, std::max(box.bottom, asked.y) + margin};
        cell_width = reach.width() / CELLS;
        cell_height = reach.height() / CELLS;
        // Room that is not a finite, open rectangle gets one cell holding every line.
        const bool gridded = std::isfinite(reach.left + reach.top + reach.right + reach.bottom) &&
                             cell_width > 0.0 && cell_height > 0.0;
        if (!gridded) {
            reach = EVERYWHERE;
            cell_width = INFINITY;
            cell_height = INFINITY;
        }
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (!bounds_meet(line_bounds[i], reach)) continue;
            if (!gridded) {
                cells[0].push_back(i);
                continue;
            }
            const auto [left, top, right, bottom] = cell_range(line_bounds[i]);
            for (int row = top; row <= bottom; ++row)
                for (int column = left; column <= right; ++column)
                    cells[static_cast<std::size_t>(row * CELLS + column)].push_back(i);
        }
    };
    // True when a line of the cells that `bounds` covers passes `meets`.
    auto any_line = [&](const Rect& bounds, auto&& meets) {
        if (!std::isfinite(cell_width)) return std::ranges::any_of(cells[0], meets);
        const auto [left, top, right, bottom] = cell_range(bounds);
        for (int row = top; row <= bottom; ++row)
            for (int column = left; column <= right; ++column)
                if (std::ranges::any_of(cells[static_cast<std::size_t>(row * CELLS + column)], meets)) return true;
        return false;
    };

    // Where a line stops short of any other line and of the frame (a curve that ends
    // inside a triangle), the field it bounds ends with it: a walk over a field does not
    // go round that free end but stops at the line's straight continuation.
    std::vector<LabelSegment> continuations;
    auto find_continuations = [&](const Rect& frame) {
        continuations.clear();
        auto key = [](Point p) {
            return std::pair<long long, long long>{std::llround(p.x * 2.0), std::llround(p.y * 2.0)};
        };
        std::map<std::pair<long long, long long>, int> ends;
        for (const LabelSegment& line : lines) {
            if (!finite(line.start) || !finite(line.end)) continue;
            ++ends[key(line.start)];
            ++ends[key(line.end)];
        }
        const double far = 2.0 * (frame.width() + frame.height());
        auto on_frame = [&](Point p) {
            return std::abs(p.x - frame.left) < 1.0 || std::abs(p.x - frame.right) < 1.0 ||
                   std::abs(p.y - frame.top) < 1.0 || std::abs(p.y - frame.bottom) < 1.0;
        };
        for (const LabelSegment& line : lines) {
            if (!finite(line.start) || !finite(line.end)) continue;
            for (const auto& [end, from] : {std::pair{line.end, line.start}, std::pair{line.start, line.end}}) {
                if (ends[key(end)] != 1 || on_frame(end)) continue;
                const double length = std::hypot(end.x - from.x, end.y - from.y);
                if (!(length > 0.0)) continue;
                continuations.push_back({end, {end.x + (end.x - from.x) / length * far,
                                               end.y + (end.y - from.y) / length * far}});
            }
        }
    };

    auto fits = [&](const RenderText& candidate, const TextExtent& extent, Point asked, bool stay_in_field,
                    const Rect& frame) {
        const LabelBox box = label_box_of(candidate, extent);
        if (!inside_frame(box, frame)) return false;
        const LabelBox padded = grown_label_box(box, options.clearance);
        const Rect padded_bounds = box_bounds(padded);
        if (any_line(padded_bounds, [&](std::size_t i) {
                return bounds_meet(line_bounds[i], padded_bounds) && label_box_crosses(padded, lines[i]);
            }))
            return false;
        if (stay_in_field && candidate.position != asked) {
            const Rect path_bounds = segment_bounds(asked, candidate.position);
            if (any_line(path_bounds, [&](std::size_t i) {
                    return bounds_meet(line_bounds[i], path_bounds) &&
                           segments_meet(asked, candidate.position, lines[i].start, lines[i].end);
                }))
                return false;
        }
        const LabelBox spaced = spaced_box(padded, candidate, options);
        return std::ranges::none_of(occupied, [&](const LabelBox& other) { return label_boxes_overlap(spaced, other); });
    };

    // Tries every nearby position at the one size; true with `text` set to the first
    // that fits, and `found_cost` to what it covers of the markers.
    bool stays_near = false;  // the item being placed
    double found_cost = 0.0;
    auto search = [&](RenderText& text, const QString& shown, Point asked, double size, bool stay_in_field,
                      const Rect& frame, bool level, std::optional<double> turn = std::nullopt) {
        RenderText candidate = text;
        candidate.text = shown;
        candidate.font_size = size;
        // A number reads upright whatever the name's turn.
        if (shown != text.text) candidate.rotation = 0.0;
        if (turn) candidate.rotation = *turn;
        const double step = std::max(0.5, 0.15 * candidate.font_size * CSS_PX_PER_POINT);
        candidate.position = asked;
        find_near(candidate, asked, SEARCH_REACH * step);
        // Only the position changes from here on: the text is measured once.
        const TextExtent extent = drawn_text_extent(candidate);
        auto cost_at = [&](double enough) {
            return markers.empty() ? 0.0
                                   : markers.cost(covering_box(label_box_of(candidate, extent), candidate), enough);
        };
        // Without markers the nearest free position; with them the nearest that covers
        // none, else the one that covers least. Every place is weighed, however far.
        std::optional<Point> best;
        double best_cost = INFINITY;
        for (const Point& offset : search_offsets()) {
            if (level && offset.y != 0.0) continue;
            candidate.position = {asked.x + offset.x * step, asked.y + offset.y * step};
            // The markers first: they are cheap to ask, and a place that covers no fewer
            // than the best so far need not be tried.
            const double cost = cost_at(best_cost);
            if (!(cost < best_cost)) continue;
            if (!fits(candidate, extent, asked, stay_in_field, frame)) continue;
            best_cost = cost;
            best = candidate.position;
            if (cost <= NO_COVER) break;
        }
        // Over dense data the field may still have room farther off: a name looks over
        // the whole of its field (the places reached from where it was asked to stand
        // without crossing a line) for the nearest one that covers no marker, else for
        // one that covers less than the best place nearby.
        if (best && best_cost >= FIELD_SEARCH_COVER && stay_in_field && !level && !stays_near) {
            // The field is walked as a grid of places over the frame, from where the
            // name was asked to stand to each neighbour whose step crosses no line, so
            // that a bent or narrow field is followed round its bends; the places are
            // weighed in the order they are reached, the nearest along the field first.
            const double stride = FIELD_SEARCH_STRIDE * step;
            const int columns = static_cast<int>(std::floor(frame.width() / stride)) + 1;
            const int rows = static_cast<int>(std::floor(frame.height() / stride)) + 1;
            find_near(candidate, asked, std::max(frame.width(), frame.height()) + stride);
            auto place_of = [&](int i, int j) { return Point{frame.left + i * stride, frame.top + j * stride}; };
            // A step is a thin band, not a hairline: one that ran exactly through the
            // corner where two lines meet would slip between them.
            auto step_is_clear = [&](Point a, Point b) {
                const double length = std::hypot(b.x - a.x, b.y - a.y);
                if (!(length > 0.0)) return true;
                const Point across{-(b.y - a.y) / length * STEP_BAND, (b.x - a.x) / length * STEP_BAND};
                const Point along{(b.x - a.x) / length * STEP_BAND, (b.y - a.y) / length * STEP_BAND};
                const LabelBox band{Point{a.x - along.x - across.x, a.y - along.y - across.y},
                                    Point{b.x + along.x - across.x, b.y + along.y - across.y},
                                    Point{b.x + along.x + across.x, b.y + along.y + across.y},
                                    Point{a.x - along.x + across.x, a.y - along.y + across.y}};
                const Rect bounds = box_bounds(band);
                return !any_line(bounds, [&](std::size_t i) {
                    return bounds_meet(line_bounds[i], bounds) &&
                           (segments_meet(a, b, lines[i].start, lines[i].end) || label_box_crosses(band, lines[i]));
                }) && std::ranges::none_of(continuations, [&](const LabelSegment& ray) {
                    return segments_meet(a, b, ray.start, ray.end) || label_box_crosses(band, ray);
                });
            };
            find_continuations(frame);
            std::vector<char> reached(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), 0);
            std::vector<std::pair<int, int>> queue;
            if (columns > 0 && rows > 0 && std::isfinite(stride) && columns * static_cast<double>(rows) < 4e6) {
                const int ci = static_cast<int>(std::floor((asked.x - frame.left) / stride));
                const int cj = static_cast<int>(std::floor((asked.y - frame.top) / stride));
                for (int i = ci; i <= ci + 1; ++i)
                    for (int j = cj; j <= cj + 1; ++j) {
                        if (i < 0 || j < 0 || i >= columns || j >= rows) continue;
                        if (!step_is_clear(asked, place_of(i, j))) continue;
                        reached[static_cast<std::size_t>(j) * columns + i] = 1;
                        queue.emplace_back(i, j);
                    }
            }
            std::optional<Point> wide;
            double wide_cost = best_cost;
            for (std::size_t head = 0; head < queue.size(); ++head) {
                const auto [i, j] = queue[head];
                const Point place = place_of(i, j);
                candidate.position = place;
                const double cost = cost_at(wide_cost);
                // Reached from a place of the field by a clear step: in the field itself.
                if (cost < wide_cost && fits(candidate, extent, place, stay_in_field, frame)) {
                    wide_cost = cost;
                    wide = place;
                    if (cost <= NO_COVER) break;
                }
                constexpr int STEPS[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
                for (const auto& [di, dj] : STEPS) {
                    const int ni = i + di, nj = j + dj;
                    if (ni < 0 || nj < 0 || ni >= columns || nj >= rows) continue;
                    char& seen = reached[static_cast<std::size_t>(nj) * columns + ni];
                    if (seen || !step_is_clear(place, place_of(ni, nj))) continue;
                    seen = 1;
                    queue.emplace_back(ni, nj);
                }
            }
            // Room that spares only a sliver is not worth the way from the field's heart.
            if (wide && wide_cost < best_cost * 0.5) {
                best = wide;
                best_cost = wide_cost;
            }
        }
        if (!best) return false;
        candidate.position = *best;
        candidate.halo_opacity = best_cost > NO_COVER ? LIGHT_HALO_OPACITY : 1.0;
        text = std::move(candidate);
        found_cost = best_cost;
        return true;
    };
    // On a small set every analysis counts: a field's name or number that would cover
    // one takes a place that covers none where there is one.
    const bool few_markers = number_over_few && !markers.empty() && markers.size() <= SMALL_SET;

    for (std::size_t index = 0; index < items.size(); ++index) {
        const LabelPlacementItem& item = items[index];
        RenderText& text = texts.at(item.text_index);
        if (item.held) continue;
        stays_near = item.stays_near;
        const Rect& frame = item.frame ? *item.frame : options.frame;
        const Point asked = text.position;
        const double size = text.font_size * scales[index];
        const QString name = text.text;
        // A label larger than the frame (text scaled for a far zoom) has no place to
        // look for: it stays as asked.
        RenderText smallest = text;
        smallest.font_size = size;
        const Rect smallest_box = box_bounds(label_box(smallest));
        const bool too_large =
            !(smallest_box.width() <= frame.width() && smallest_box.height() <= frame.height());
        if (too_large && !(numbers && item.may_be_numbered)) {
            result.crowded.push_back(index);
            occupied.push_back(spaced_box(grown_label_box(label_box(text), options.clearance), text, options));
            continue;
        }
        bool placed = !too_large && search(text, name, asked, size, item.stay_in_field, frame, item.level);
        // A point's name keeps its side of the lines where it can, and otherwise stands
        // where there is room beside its point.
        if (!placed && !too_large && item.stays_near && item.stay_in_field)
            placed = search(text, name, asked, size, false, frame, item.level);
        // Reading up a tall field, when it has no room across.
        if (!placed && !too_large && item.may_turn && text.rotation == 0.0)
            placed = search(text, name, asked, size, item.stay_in_field, frame, item.level, -90.0);
        // On a small set a name over an analysis would hide it: its number names the
        // field instead where the number finds a place that covers none, in the field
        // or just outside on a leader; else the name stays where it was placed.
        const bool over_few = placed && numbers && item.may_be_numbered && few_markers && found_cost > NO_COVER;
        const RenderText as_named = text;
        if (over_few) placed = false;
        bool kept_name = false;
        if (!placed && numbers && item.may_be_numbered) {
            const int number = options.first_number + static_cast<int>(result.numbered.size());
            const QString shown = QString::number(number);
            // A number is a mark, not a name: where it has no room at the names' size it
            // may shrink to the floor before it leaves its field. On a small set, one in
            // its field over an analysis is the last choice.
            constexpr int NUMBER_STEPS = 3;
            std::optional<RenderText> covering;
            for (int k = 0; k <= NUMBER_STEPS && !placed; ++k) {
                const double share = 1.0 - (1.0 - options.minimum_scale) * k / NUMBER_STEPS;
                RenderText tried = text;
                if (!search(tried, shown, asked, std::min(size, text.font_size * share), item.stay_in_field, frame,
                            item.level))
                    continue;
                if (few_markers && found_cost > NO_COVER) {
                    if (!covering) covering = std::move(tried);
                    continue;
                }
                text = std::move(tried);
                placed = true;
            }
            std::optional<LabelSegment> leader;
            if (!placed && item.stay_in_field) {
                // Just outside, tied to its field by a leader.
                RenderText tried = text;
                if (search(tried, shown, asked, size, false, frame, item.level) &&
                    !(few_markers && found_cost > NO_COVER && (covering || over_few))) {
                    text = std::move(tried);
                    placed = true;
                    const Rect box = box_bounds(label_box(text));
                    const Point end{std::clamp(asked.x, box.left - 1.0, box.right + 1.0),
                                    std::clamp(asked.y, box.top - 1.0, box.bottom + 1.0)};
                    leader = LabelSegment{asked, end};
                }
            }
            if (!placed && over_few) {
                text = as_named;
                placed = kept_name = true;
            }
            if (!placed && covering) {
                text = std::move(*covering);
                placed = true;
            }
            if (!placed) {
                // No free room anywhere near: the number stands where the name was
                // asked, so that the field is still named through the key.
                text.text = shown;
                text.font_size = size;
                text.rotation = 0.0;
                text.position = asked;
                text.halo_opacity = markers.covers(covering_box(label_box(text), text)) ? LIGHT_HALO_OPACITY : 1.0;
                placed = true;
                result.crowded.push_back(index);
            }
            if (!kept_name)
                result.numbered.push_back({index, item.text_index, number, single_line_label(name), asked, leader});
            if (over_few && !kept_name) ++result.numbered_over_data;
        }
        if (placed) {
            if (text.default_position)
                text.manual_offset = {text.position.x - text.default_position->x,
                                      text.position.y - text.default_position->y};
        } else {
            // Any other name is part of how the diagram reads, and stays as asked.
            text.halo_opacity = markers.covers(covering_box(label_box(text), text)) ? LIGHT_HALO_OPACITY : 1.0;
            result.crowded.push_back(index);
        }
        occupied.push_back(spaced_box(grown_label_box(label_box(text), options.clearance), text, options));
    }
    return result;
}

}  // namespace

namespace {

LabelPlacementResult place_labels_among(std::vector<RenderText>& texts, std::span<const LabelPlacementItem> items,
                                        std::span<const LabelSegment> lines, const LabelPlacementOptions& options,
                                        const MarkerGrid& markers, bool number_over_few = true)
{
    // The labels of one kind share one size: when one of them must shrink to find room,
    // all of them shrink with it, so that no name looks smaller than its neighbours for
    // no reason a reader can see. Each kind steps down from the full size to the floor
    // until all its names fit; a kind that cannot fit them all even at the floor takes
    // the size at which the fewest need their number (the larger on a tie).
    constexpr int SIZE_STEPS = 3;
    auto scale_at = [&](int step) { return 1.0 - (1.0 - options.minimum_scale) * step / SIZE_STEPS; };
    // The trial passes that find each kind's size place the names without the markers:
    // which names fit at a size depends on the lines and the other names, and the final
    // pass then picks among the free places.
    const MarkerGrid no_markers({});
    std::vector<QString> kinds;
    std::vector<std::size_t> kind_of(items.size(), 0);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const QString& kind = texts.at(items[i].text_index).kind;
        const auto found = std::ranges::find(kinds, kind);
        kind_of[i] = static_cast<std::size_t>(found - kinds.begin());
        if (found == kinds.end()) kinds.push_back(kind);
    }
    std::vector<int> step(kinds.size(), 0);
    auto scales_now = [&] {
        std::vector<double> scales(items.size());
        for (std::size_t i = 0; i < items.size(); ++i)
            scales[i] = options.fixed_scale ? *options.fixed_scale : scale_at(step[kind_of[i]]);
        return scales;
    };
    if (!options.fixed_scale) {
        // Names that found no room, per kind and size step.
        std::vector<std::array<int, SIZE_STEPS + 1>> misses(kinds.size());
        std::vector<bool> settled(kinds.size(), false);
        for (;;) {
            std::vector<RenderText> trial = texts;
            const LabelPlacementResult tried = place_at_sizes(trial, items, lines, options, scales_now(), false, no_markers, false);
            std::vector<int> missed(kinds.size(), 0);
            for (std::size_t index : tried.crowded) ++missed[kind_of[index]];
            bool stepped = false;
            for (std::size_t k = 0; k < kinds.size(); ++k) {
                if (settled[k]) continue;
                misses[k][static_cast<std::size_t>(step[k])] = missed[k];
                if (missed[k] == 0) {
                    settled[k] = true;
                } else if (step[k] < SIZE_STEPS) {
                    ++step[k];
                    stepped = true;
                } else {
                    settled[k] = true;
                    const auto& row = misses[k];
                    step[k] = static_cast<int>(std::ranges::min_element(row) - row.begin());
                }
            }
            if (!stepped) break;
        }
    }
    LabelPlacementResult result =
        place_at_sizes(texts, items, lines, options, scales_now(), true, markers, number_over_few);
    result.scale = 1.0;
    for (double scale : scales_now()) result.scale = std::min(result.scale, scale);
    return result;
}

bool add_label_key_among(std::vector<RenderText>& texts, const LabelPlacementResult& result, const RenderText& like,
                         std::span<const LabelSegment> lines, const LabelPlacementOptions& options,
                         const MarkerGrid& markers);

}  // namespace

LabelPlacementResult place_labels(std::vector<RenderText>& texts, std::span<const LabelPlacementItem> items,
                                  std::span<const LabelSegment> lines, const LabelPlacementOptions& options)
{
    return place_labels_among(texts, items, lines, options, MarkerGrid(options.markers));
}

bool add_label_key(std::vector<RenderText>& texts, const LabelPlacementResult& result, const RenderText& like,
                   std::span<const LabelSegment> lines, const LabelPlacementOptions& options)
{
    return add_label_key_among(texts, result, like, lines, options, MarkerGrid(options.markers));
}

void add_label_leaders(std::vector<RenderLine>& lines, const LabelPlacementResult& result, const RenderLine& like)
{
    for (const NumberedLabel& label : result.numbered) {
        if (!label.leader) continue;
        RenderLine line = like;
        line.start = label.leader->start;
        line.end = label.leader->end;
        lines.push_back(std::move(line));
    }
}

namespace {

// Whether `holds` holds of any index below `n` (an index view is past the ranges clang 14
// builds).
template <class Holds>
bool any_index(std::size_t n, const Holds& holds)
{
    for (std::size_t i = 0; i < n; ++i)
        if (holds(i)) return true;
    return false;
}

bool add_label_key_among(std::vector<RenderText>& texts, const LabelPlacementResult& result, const RenderText& like,
                         std::span<const LabelSegment> lines, const LabelPlacementOptions& options,
                         const MarkerGrid& markers)
{
    if (result.numbered.empty()) return false;
    RenderText key = like;
    QStringList rows;
    for (const NumberedLabel& label : result.numbered)
        rows << QString::number(label.number) + QStringLiteral("  ") + label.name;
    key.text = rows.join(u'\n');
    key.anchor = QStringLiteral("top_left");
    key.rotation = 0.0;
    key.draggable = false;
    key.default_position.reset();
    key.manual_offset = {};

    std::vector<LabelBox> taken = options.occupied;
    for (const RenderText& text : texts) taken.push_back(spaced_box(label_box(text), text, options));
    std::vector<Rect> taken_bounds;
    taken_bounds.reserve(taken.size());
    for (const LabelBox& box : taken) taken_bounds.push_back(box_bounds(box));
    std::vector<Rect> line_bounds;
    line_bounds.reserve(lines.size());
    for (const LabelSegment& line : lines) line_bounds.push_back(segment_bounds(line.start, line.end));
    // A little way in from the frame's edges, as a printed key stands.
    const double inset = std::min({4.0, options.frame.width() / 4.0, options.frame.height() / 4.0});
    const Rect frame{options.frame.left + inset, options.frame.top + inset, options.frame.right - inset,
                     options.frame.bottom - inset};
    const double full_size = like.font_size;
    constexpr int SIZE_STEPS = 3;
    // First a place clear of lines, texts and markers, then of lines and texts, then
    // one clear of texts alone; where none holds, the key stands in the frame's top-left
    // corner at the floor size, since a number that nothing names helps no reader.
    struct Pass {
        bool in_named_field;
        bool clear_of_lines;
        bool clear_of_markers;
    };
    // In the field of a name it lists: the way there from where that name was asked to
    // stand crosses no line. A key that stood in another field would read as its name.
    auto in_named_field = [&](const LabelBox& box) {
        const Point centre{(box[0].x + box[2].x) / 2.0, (box[0].y + box[2].y) / 2.0};
        return std::ranges::any_of(result.numbered, [&](const NumberedLabel& label) {
            return std::ranges::none_of(lines, [&](const LabelSegment& line) {
                return segments_meet(label.asked, centre, line.start, line.end);
            });
        });
    };
    for (const Pass pass : {Pass{true, true, true}, Pass{true, true, false}, Pass{false, true, true},
                            Pass{false, true, false}, Pass{false, false, false}}) {
        const bool clear_of_lines = pass.clear_of_lines;
        if (pass.clear_of_markers && markers.empty()) continue;
        // Only a key of one row can stand in the field it names: a longer one would stand
        // in another name's field, and goes outside the plot.
        if (pass.in_named_field && (lines.empty() || result.numbered.size() != 1)) continue;
        for (int k = 0; k <= SIZE_STEPS; ++k) {
            key.font_size = full_size * (1.0 - (1.0 - options.minimum_scale) * k / SIZE_STEPS);
            const double step = std::max(2.0, 0.5 * key.font_size * CSS_PX_PER_POINT);
            for (double y = frame.top; y <= frame.bottom; y += step) {
                for (double x = frame.left; x <= frame.right; x += step) {
                    key.position = {x, y};
                    const LabelBox box = label_box(key);
                    if (!inside_frame(box, frame)) continue;
                    // The cheap test first: the markers are asked in a few additions.
                    if (pass.clear_of_markers && markers.covers(box)) continue;
                    const LabelBox padded = grown_label_box(box, options.clearance);
                    const LabelBox spaced = spaced_box(padded, key, options);
                    // Only the lines and texts near the place are asked in full.
                    const Rect padded_bounds = box_bounds(padded);
                    const Rect spaced_bounds = box_bounds(spaced);
                    if (clear_of_lines && any_index(lines.size(), [&](std::size_t i) {
                            return bounds_meet(line_bounds[i], padded_bounds) && label_box_crosses(padded, lines[i]);
                        }))
                        continue;
                    if (any_index(taken.size(), [&](std::size_t i) {
                            return bounds_meet(taken_bounds[i], spaced_bounds) && label_boxes_overlap(spaced, taken[i]);
                        }))
                        continue;
                    if (pass.in_named_field && !in_named_field(box)) continue;
                    if (!markers.empty() && markers.covers(box)) key.halo_opacity = LIGHT_HALO_OPACITY;
                    texts.push_back(std::move(key));
                    return true;
                }
            }
        }
    }
    key.font_size = full_size * options.minimum_scale;
    key.position = {frame.left, frame.top};
    if (markers.covers(label_box(key))) key.halo_opacity = LIGHT_HALO_OPACITY;
    texts.push_back(std::move(key));
    return true;
}

}  // namespace

LabelPlacementResult place_numbered_field_labels(std::vector<RenderText>& texts, std::vector<RenderLine>& lines,
                                                 std::span<const LabelPlacementItem> items,
                                                 std::span<const LabelSegment> segments,
                                                 const LabelPlacementOptions& options,
                                                 const NumberedFieldKeyStyle& style)
{
    // The markers filed once for the names and their key.
    const MarkerGrid markers(options.markers);
    const RenderText key{.kind = style.key_kind,
                         .color = style.text_color,
                         .font_family = style.font_family,
                         .font_size = style.font_size};
    const std::vector<RenderText> asked = texts;
    LabelPlacementResult placed = place_labels_among(texts, items, segments, options, markers);
    // Numbers that spare a small set's analyses are worth it only where their key finds
    // room clear of the analyses too; else the names stand as they would.
    if (placed.numbered_over_data > 0) {
        std::vector<RenderText> trial = texts;
        if (add_label_key_among(trial, placed, key, segments, options, markers) && trial.back().halo_opacity < 1.0) {
            texts = asked;
            placed = place_labels_among(texts, items, segments, options, markers, false);
        }
    }
    if (add_label_key_among(texts, placed, key, segments, options, markers))
        add_label_leaders(lines, placed,
                          {.kind = style.leader_kind, .color = style.line_color, .width = style.line_width});
    return placed;
}

}  // namespace varonite

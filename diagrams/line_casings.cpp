#include "diagrams/line_casings.h"

#include "diagrams/matrix_xy_rendering.h"
#include "platform/thread_parts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace varonite {

namespace {

constexpr double CELL = 16.0;

long long cell_key(long x, long y) { return static_cast<long long>(x) * 4000037LL + static_cast<long long>(y); }
long cell_of(double v) { return static_cast<long>(std::floor(v / CELL)); }

// A marker lies on a line when the line passes through the inner half of its disc.
constexpr double ON_LINE_SHARE = 0.5;
// A marker on the line opens the casing only where the markers the casing meets, over
// this many marker reaches to either side of it, number no more than LONE_CROWD: a
// sample on a boundary among a few keeps its symbol, while over dense data the casing
// stays whole and the boundary reads over the cloud.
constexpr double CROWD_REACH = 3.0;
constexpr std::ptrdiff_t LONE_CROWD = 2;
// Runs shorter than this are left out: a sliver of casing between two markers parts
// nothing.
constexpr double SHORTEST_RUN = 0.5;

}  // namespace

struct CasingGaps::Index {
    // Each cell's markers held in it, in the picture's order: a line over a dense cloud
    // reads thousands of them cell after cell, which scattered over the picture's list
    // would miss the cache one after another.
    struct Marker {
        Point centre;
        double radius;
        std::size_t number;  // among the markers indexed
    };
    std::size_t markers = 0;
    // The cells of the markers' extent, one list of every marker by cell (each cell's
    // starting at `starts`, one more entry than cells): counted, then placed, rather
    // than a growing list per cell filed by a hash, since a page of a million markers
    // files every one. Markers spread over far more cells than they number (a point far
    // off the plot) are filed by cell in `sparse` instead.
    long first_column = 0, first_row = 0;
    long columns = 0, rows = 0;
    std::vector<std::uint32_t> starts;
    std::vector<Marker> by_cell;
    std::unordered_map<long long, std::vector<Marker>> sparse;
    double reach = 0.0;
    // How many ends of the lines drawn over the markers lie at each place (rounded to a
    // hundredth of a unit).
    std::unordered_map<long long, int> ends;
    std::vector<Rect> frames;  // the plot's, or its panels'

    std::span<const Marker> cell(long x, long y) const
    {
        if (!starts.empty()) {
            if (x < first_column || y < first_row || x - first_column >= columns || y - first_row >= rows) return {};
            const auto at = static_cast<std::size_t>((x - first_column) * rows + (y - first_row));
            return std::span<const Marker>(by_cell).subspan(starts[at], starts[at + 1] - starts[at]);
        }
        const auto found = sparse.find(cell_key(x, y));
        if (found == sparse.end()) return {};
        return found->second;
    }
};

namespace {

long long end_key(Point p)
{
    return cell_key(static_cast<long>(std::llround(p.x * 100.0)), static_cast<long>(std::llround(p.y * 100.0)));
}

}  // namespace

CasingGaps::CasingGaps(const RenderedDiagram& rendered) : _index(std::make_unique<Index>())
{
    const RenderPointList& points = rendered.points;
    // What makes a marker is its look's: asked once a look.
    std::vector<double> look_reach(points.look_count(), 0.0);
    for (std::uint32_t place = 0; place < points.look_count(); ++place) {
        const RenderPoint& look = points.look_at_place(place);
        const double r = look.radius + std::max(look.edge_width, 0.0) / 2.0;
        look_reach[place] = is_legend_kind(look.kind) || !(r > 0.0) || !std::isfinite(r) ? 0.0 : r;
    }
    // The markers, in the picture's order, with their reach: read again from the points
    // in each pass below rather than kept, as a million of them would take tens of
    // megabytes more.
    const auto each_marker = [&](const auto& take) {
        for (std::size_t i = 0; i < points.size(); ++i) {
            const double r = look_reach[points.look_place(i)];
            const Point c = points.position(i);
            if (r != 0.0 && std::isfinite(c.x) && std::isfinite(c.y)) take(c, r);
        }
    };
    std::size_t markers = 0;
    long first_column = 0, last_column = 0, first_row = 0, last_row = 0;
    each_marker([&](Point c, double r) {
        const long column = cell_of(c.x), row = cell_of(c.y);
        if (markers++ == 0) {
            first_column = last_column = column;
            first_row = last_row = row;
        }
        first_column = std::min(first_column, column);
        last_column = std::max(last_column, column);
        first_row = std::min(first_row, row);
        last_row = std::max(last_row, row);
        _index->reach = std::max(_index->reach, r);
    });
    _index->markers = markers;
    // A dense list of cells while they number no more than a few per marker.
    const double columns = static_cast<double>(last_column) - static_cast<double>(first_column) + 1.0;
    const double rows = static_cast<double>(last_row) - static_cast<double>(first_row) + 1.0;
    const double most_cells = std::max(4096.0, 4.0 * static_cast<double>(markers));
    std::size_t number = 0;
    if (markers > 0 && markers < UINT32_MAX && columns * rows <= most_cells) {
        _index->first_column = first_column;
        _index->first_row = first_row;
        _index->columns = static_cast<long>(columns);
        _index->rows = static_cast<long>(rows);
        const auto cell_at = [&](Point c) {
            return static_cast<std::size_t>((cell_of(c.x) - first_column) * _index->rows + (cell_of(c.y) - first_row));
        };
        std::vector<std::uint32_t>& starts = _index->starts;
        starts.assign(static_cast<std::size_t>(_index->columns * _index->rows) + 1, 0);
        each_marker([&](Point c, double) { ++starts[cell_at(c) + 1]; });
        for (std::size_t c = 1; c < starts.size(); ++c) starts[c] += starts[c - 1];
        std::vector<std::uint32_t> next(starts.begin(), starts.end() - 1);
        _index->by_cell.resize(markers);
        each_marker([&](Point c, double r) { _index->by_cell[next[cell_at(c)]++] = {c, r, number++}; });
    } else {
        each_marker([&](Point c, double r) {
            _index->sparse[cell_key(cell_of(c.x), cell_of(c.y))].push_back({c, r, number++});
        });
    }
    _index->frames.push_back(rendered.plot_area);
    if (const auto* matrix = dynamic_cast<const RenderedMatrixXYDiagram*>(&rendered))
        for (const RenderedMatrixPanel& panel : matrix->panels) _index->frames.push_back(panel.plot_area);
    auto add_end = [&](Point p) {
        if (std::isfinite(p.x) && std::isfinite(p.y)) ++_index->ends[end_key(p)];
    };
    for (const RenderLine& line : rendered.lines) {
        if (!line.above_samples || is_legend_kind(line.kind)) continue;
        add_end(line.start);
        add_end(line.end);
    }
    for (const RenderPolyline& line : rendered.polylines) {
        if (!line.above_samples || line.points.empty()) continue;
        add_end(line.points.front());
        add_end(line.points.back());
    }
}

bool CasingGaps::continues_at(Point end) const
{
    // On a frame's edge the casing still stops short, not to notch the axis.
    constexpr double ON_EDGE = 1.0;
    for (const Rect& frame : _index->frames) {
        const bool across = end.x >= frame.left - ON_EDGE && end.x <= frame.right + ON_EDGE;
        const bool along = end.y >= frame.top - ON_EDGE && end.y <= frame.bottom + ON_EDGE;
        if ((across && (std::abs(end.y - frame.top) < ON_EDGE || std::abs(end.y - frame.bottom) < ON_EDGE)) ||
            (along && (std::abs(end.x - frame.left) < ON_EDGE || std::abs(end.x - frame.right) < ON_EDGE)))
            return false;
    }
    const auto found = _index->ends.find(end_key(end));
    return found != _index->ends.end() && found->second > 1;
}

CasingGaps::~CasingGaps() = default;

std::vector<PointList> CasingGaps::runs(const PointList& points, double width) const
{
    std::vector<PointList> out;
    if (points.size() < 2) return out;
    if (_index->markers == 0) {
        out.push_back(points);
        return out;
    }
    const double half = std::max(width, 0.0) / 2.0;
    // Every marker the casing meets, once, at its distance along the whole line; and the
    // stretch of its segment that each marker on the line would take.
    struct Gap {
        std::size_t segment;
        double from, to;  // along the segment
        double along;     // of the marker's middle, along the whole line
    };
    std::vector<double> met;
    std::vector<Gap> gaps;
    // A marker near a joint is met by both segments and counts once, where the line first
    // meets it. A single segment meets each marker once.
    const bool joints = points.size() > 2;
    std::vector<bool> seen(joints ? _index->markers : 0, false);
    std::vector<double> lengths(points.size(), 0.0);
    const double grow = _index->reach + half;
    // A marker the casing meets lies within `near` of the segment (less than its reach
    // across it, at most its radius past an end), with a hair to spare for rounding: only
    // the cells of that band are looked into, not every cell of the segment's box.
    const double near = std::hypot(_index->reach, grow) + 1.0;
    double start = 0.0;
    for (std::size_t s = 1; s < points.size(); ++s) {
        const Point a = points[s - 1];
        const Point b = points[s];
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double length = std::hypot(dx, dy);
        if (!(length > 0.0) || !std::isfinite(length)) continue;
        lengths[s] = length;
        const double ux = dx / length, uy = dy / length;
        const long first_column = cell_of(std::min(a.x, b.x) - grow);
        const long last_column = cell_of(std::max(a.x, b.x) + grow);
        for (long y = cell_of(std::min(a.y, b.y) - grow); y <= cell_of(std::max(a.y, b.y) + grow); ++y) {
            // The stretch of the segment within `near` of this row of cells.
            const double top = static_cast<double>(y) * CELL - near;
            const double bottom = static_cast<double>(y + 1) * CELL + near;
            double t0 = 0.0, t1 = 1.0;
            if (dy != 0.0) {
                t0 = (top - a.y) / dy;
                t1 = (bottom - a.y) / dy;
                if (t0 > t1) std::swap(t0, t1);
                t0 = std::max(t0, 0.0);
                t1 = std::min(t1, 1.0);
                if (t0 > t1) continue;
            } else if (a.y < top || a.y > bottom) {
                continue;
            }
            const double x0 = a.x + dx * t0, x1 = a.x + dx * t1;
            const long from = std::max(first_column, cell_of(std::min(x0, x1) - near));
            const long to = std::min(last_column, cell_of(std::max(x0, x1) + near));
            for (long x = from; x <= to; ++x) {
                for (const Index::Marker& marker : _index->cell(x, y)) {
                    const Point c = marker.centre;
                    const double r = marker.radius;
                    const std::size_t i = marker.number;
                    const double along = (c.x - a.x) * ux + (c.y - a.y) * uy;
                    const double across = std::abs((c.x - a.x) * uy - (c.y - a.y) * ux);
                    const double reach = r + half;
                    if (across >= reach || along < -r || along > length + r) continue;
                    if (!joints) {
                        met.push_back(start + along);
                    } else if (!seen[i]) {
                        seen[i] = true;
                        met.push_back(start + along);
                    }
                    if (across > ON_LINE_SHARE * r) continue;
                    const double chord = std::sqrt(std::max(0.0, reach * reach - across * across));
                    gaps.push_back({s, std::max(0.0, along - chord), std::min(length, along + chord), start + along});
                }
            }
        }
        start += length;
    }
    // A marker on the line keeps its symbol where it is one of a few: over dense data
    // the casing stays, so that the line still reads over the cloud.
    if (!gaps.empty()) {
        std::ranges::sort(met);
        const double crowd_reach = CROWD_REACH * (_index->reach + half);
        std::erase_if(gaps, [&](const Gap& gap) {
            const auto first = std::ranges::lower_bound(met, gap.along - crowd_reach);
            const auto last = std::ranges::upper_bound(met, gap.along + crowd_reach);
            return last - first > LONE_CROWD;
        });
    }
    std::ranges::sort(gaps, [](const Gap& x, const Gap& y) {
        return std::tie(x.segment, x.from, x.to) < std::tie(y.segment, y.from, y.to);
    });

    PointList run{points.front()};
    auto close_run = [&] {
        double length = 0.0;
        for (std::size_t i = 1; i < run.size(); ++i)
            length += std::hypot(run[i].x - run[i - 1].x, run[i].y - run[i - 1].y);
        if (run.size() >= 2 && length >= SHORTEST_RUN) out.push_back(run);
        run.clear();
    };
    auto gap = gaps.begin();
    for (std::size_t s = 1; s < points.size(); ++s) {
        const Point a = points[s - 1];
        const Point b = points[s];
        const double length = lengths[s];
        if (!(length > 0.0)) {
            if (!run.empty()) run.push_back(b);
            continue;
        }
        const double ux = (b.x - a.x) / length, uy = (b.y - a.y) / length;
        auto point_at = [&](double t) { return Point{a.x + ux * t, a.y + uy * t}; };
        double at = 0.0;
        for (; gap != gaps.end() && gap->segment == s; ++gap) {
            if (gap->to <= at) continue;
            if (gap->from > at) {
                if (run.empty()) run.push_back(point_at(at));
                run.push_back(point_at(gap->from));
            }
            close_run();
            at = gap->to;
        }
        if (at < length) {
            if (run.empty()) run.push_back(point_at(at));
            run.push_back(b);
        }
    }
    close_run();
    return out;
}

std::vector<RenderLine> casing_pieces(const RenderLine& line, const QString& canvas_color, const CasingGaps& gaps)
{
    RenderLine whole = line_casing(line, canvas_color);
    // Where another line goes on from an end (a curve drawn as a chain of short lines,
    // boundaries meeting at a corner) the casing runs on to it.
    if (gaps.continues_at(line.start)) whole.start = line.start;
    if (gaps.continues_at(line.end)) whole.end = line.end;
    std::vector<RenderLine> out;
    for (const PointList& run : gaps.runs({whole.start, whole.end}, whole.width)) {
        RenderLine piece = whole;
        piece.start = run.front();
        piece.end = run.back();
        out.push_back(std::move(piece));
    }
    return out;
}

std::vector<RenderPolyline> casing_pieces(const RenderPolyline& line, const QString& canvas_color,
                                          const CasingGaps& gaps)
{
    RenderPolyline whole = line_casing(line, canvas_color);
    if (whole.points.size() >= 2 && line.points.size() == whole.points.size()) {
        if (gaps.continues_at(line.points.front())) whole.points.front() = line.points.front();
        if (gaps.continues_at(line.points.back())) whole.points.back() = line.points.back();
    }
    std::vector<RenderPolyline> out;
    for (PointList& run : gaps.runs(whole.points, whole.width)) {
        RenderPolyline piece = whole;
        piece.points = std::move(run);
        out.push_back(std::move(piece));
    }
    return out;
}

LineCasings casings_over_markers(const RenderedDiagram& rendered, const CasingGaps& gaps, CasedLines cased)
{
    LineCasings out;
    out.lines.resize(rendered.lines.size());
    out.polylines.resize(rendered.polylines.size());
    // A boundary across a dense cloud meets thousands of markers, a short tick a few: the
    // lines are handed out a few at a time. Among a few thousand markers the casings are
    // cut sooner on this thread.
    constexpr std::size_t kMarkersCutSideBySide = 16384;
    const std::size_t count = rendered.lines.size() + rendered.polylines.size();
    const std::size_t stretches =
        rendered.points.size() >= kMarkersCutSideBySide ? balanced_stretches_for(count, 1) : 1;
    run_in_stretches(count, stretches, [&](std::size_t, std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            if (i < rendered.lines.size()) {
                const RenderLine& line = rendered.lines[i];
                if (line.above_samples && cased != CasedLines::polylines_only
                    && (cased == CasedLines::every_line || !is_legend_kind(line.kind)))
                    out.lines[i] = casing_pieces(line, rendered.background_color, gaps);
                continue;
            }
            const std::size_t k = i - rendered.lines.size();
            if (rendered.polylines[k].above_samples)
                out.polylines[k] = casing_pieces(rendered.polylines[k], rendered.background_color, gaps);
        }
    });
    return out;
}

}  // namespace varonite

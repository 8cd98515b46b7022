#include "ui/views/stroke_coverage.h"

#include "platform/memory_allocator.h"
#include "platform/thread_parts.h"
#include "ui/views/stroke_cover_cells.h"
#include "core/warm_pages.h"

#include <QColor>
#include <QImage>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <numeric>
#include <optional>
#include <span>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace varonite {

namespace {

using stroke_cells::all_full;
using stroke_cells::ceiling_above_minus_one;
using stroke_cells::FullBlocks;
using stroke_cells::FullColumns;
using stroke_cells::SegmentCover;

#if VARONITE_WIDE_ROWS
// Whether the processor has the widest registers the stroke is written for (asked once).
bool widest_registers_here()
{
    static const bool here = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                             __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq");
    return here;
}
#endif

// Fewer lines than this a stretch: threads would not pay for themselves.
constexpr std::size_t kLinesPerStretch = 8192;

// Polylines given in the grid's pixels: line k runs through points[starts[k]] up to
// points[starts[k + 1]].
struct GridPolylines {
    const std::vector<QPointF>& points;
    const std::vector<std::uint32_t>& starts;

    std::size_t size() const { return starts.empty() ? 0 : starts.size() - 1; }
    bool may_reach(std::size_t, float, float, float) const { return true; }
    std::size_t slot(std::size_t) const { return 0; }
    std::size_t length(std::size_t line) const { return starts[line + 1] - starts[line]; }
    void at(std::size_t line, std::size_t i, float& x, float& y) const
    {
        const QPointF& p = points[starts[line] + i];
        x = static_cast<float>(p.x());
        y = static_cast<float>(p.y());
    }
};

// The highest and lowest scene row that the points [begin, end) of a line reach. A
// coordinate that is not a number leaves the run reaching every row, and its segments
// are then passed over one by one.
template <class Points>
std::pair<float, float> rows_reached(const Points& points, std::size_t begin, std::size_t end)
{
    float highest = INFINITY, lowest = -INFINITY;
    for (std::size_t i = begin; i < end; ++i) {
        const float y = points[i].second;
        if (std::isnan(y)) return {-INFINITY, INFINITY};
        highest = std::min(highest, y);
        lowest = std::max(lowest, y);
    }
    return {highest, lowest};
}

// The leftmost and rightmost of points [begin, end) on the grid; a point not a number
// gives the whole width.
template <class Points>
std::pair<float, float> columns_reached(const Points& points, std::size_t begin, std::size_t end)
{
    float left = INFINITY, right = -INFINITY;
    for (std::size_t i = begin; i < end; ++i) {
        const float x = points[i].first;
        if (std::isnan(x)) return {-INFINITY, INFINITY};
        left = std::min(left, x);
        right = std::max(right, x);
    }
    return {left, right};
}

// Counts a run of rows from `highest` to `lowest`, and `reach` beyond them, in each strip of
// `strip_height` rows it reaches: `reaching` holds one more entry than there are strips,
// +1 at the first strip reached and -1 past the last, to be summed in order.
void add_strip_reach(std::vector<std::ptrdiff_t>& reaching, int strips, int strip_height, float highest,
                     float lowest, float reach)
{
    const float top = std::clamp((highest - reach) / strip_height, 0.0f, static_cast<float>(strips));
    const float bottom = std::clamp((lowest + reach) / strip_height + 1.0f, 0.0f, static_cast<float>(strips));
    if (!(top < bottom)) return;
    ++reaching[static_cast<std::size_t>(top)];
    --reaching[static_cast<std::size_t>(bottom)];
}

// Each strip's count from the runs add_strip_reach counted.
std::vector<std::size_t> summed_strip_reach(const std::vector<std::ptrdiff_t>& reaching)
{
    std::vector<std::size_t> weight(reaching.empty() ? 0 : reaching.size() - 1);
    std::ptrdiff_t running = 0;
    for (std::size_t strip = 0; strip < weight.size(); ++strip) weight[strip] = static_cast<std::size_t>(running += reaching[strip]);
    return weight;
}

// How many lines reach each strip of `strip_height` rows: `for_each_line` calls its
// argument with each line's highest and lowest row and how far its stroke reaches
// beyond them. A line with a coordinate that is not a number weighs nothing.
template <class ForEachLine>
std::vector<std::size_t> strip_weights(int strips, int strip_height, ForEachLine for_each_line)
{
    std::vector<std::ptrdiff_t> reaching(static_cast<std::size_t>(std::max(strips, 0)) + 1, 0);
    for_each_line([&](float highest, float lowest, float reach) {
        add_strip_reach(reaching, strips, strip_height, highest, lowest, reach);
    });
    return summed_strip_reach(reaching);
}

// A look's polylines mapped to the grid once, into one array in line order, and cut
// into pieces of a few segments, each with the rows it spans: a strip of rows passes
// over the pieces above or below it without reading their points (a whole pattern
// spans most of the plot and would reach nearly every strip), and reads the others
// from memory laid out in the order it reads them. Pieces share their end points, so
// every segment is in one piece.
struct PiecedPolylines {
    struct Piece {
        float highest;
        float lowest;
        std::uint32_t first;  // the piece's first point in `points`
        std::uint32_t count;
    };
    static constexpr std::uint32_t kSegments = 4;

    std::vector<Piece> pieces;
    std::vector<std::pair<float, float>> points;

    explicit PiecedPolylines(const StrokeCoverage::StrokeLook& look)
    {
        std::size_t piece_count = 0, point_count = 0;
        for (const LinePoints& line : look.lines) {
            if (line.size() < 2) continue;
            piece_count += (line.size() - 2) / kSegments + 1;
            point_count += line.size();
        }
        pieces.reserve(piece_count);
        advise_large_pages(pieces.data(), pieces.capacity() * sizeof(Piece));
        points.reserve(point_count);
        advise_large_pages(points.data(), points.capacity() * sizeof(decltype(points)::value_type));
        for (const LinePoints& line : look.lines) {
            if (line.size() < 2) continue;
            const auto line_start = static_cast<std::uint32_t>(points.size());
            line.each([&](const Point& p) __attribute__((always_inline)) {
                points.emplace_back(static_cast<float>(look.scale_x * p.x + look.shift_x - look.left),
                                    static_cast<float>(look.scale_y * p.y + look.shift_y - look.top));
            });
            for (std::size_t first = 0; first + 1 < line.size(); first += kSegments) {
                const std::size_t end = std::min(line.size(), first + kSegments + 1);
                const auto [highest, lowest] = rows_reached(points, line_start + first, line_start + end);
                pieces.push_back(Piece{highest, lowest, line_start + static_cast<std::uint32_t>(first),
                                       static_cast<std::uint32_t>(end - first)});
            }
        }
    }

    std::size_t size() const { return pieces.size(); }
    bool may_reach(std::size_t piece, float radius, float top, float bottom) const
    {
        const Piece& p = pieces[piece];
        return p.lowest + radius > top && p.highest - radius < bottom;
    }
    std::size_t length(std::size_t piece) const { return pieces[piece].count; }
    std::size_t slot(std::size_t) const { return 0; }
    void at(std::size_t piece, std::size_t i, float& x, float& y) const
    {
        const std::pair<float, float>& p = points[pieces[piece].first + i];
        x = p.first;
        y = p.second;
    }
};

// Every look's lines mapped to the grid and cut into pieces as PiecedPolylines cuts
// one look's, from the last line drawn to the first: a strip lays the topmost line
// first, so a line below adds to a pixel only the cover the lines above left, and that
// share goes to its look (slot: the look's place plus one).
struct StackedPieces {
    // A piece's highest and lowest point, apart from the rest: every strip reads these
    // of every piece, and only the pieces that reach it are read further.
    struct Rows {
        float highest;
        float lowest;
    };
    struct Piece {
        std::uint32_t first;
        // The points (at most kSegments + 1) in the low byte, the slot above it.
        std::uint32_t count_and_slot;
        // The columns of its leftmost and rightmost point, rounded outwards, for a run of
        // columns to pass it over; at a bound of the type, unbounded that way.
        std::int16_t left;
        std::int16_t right;
    };
    static constexpr int kUnboundedLeft = INT16_MIN, kUnboundedRight = INT16_MAX;
    // A point in the grid's pixels; left unset until its stretch writes it.
    struct GridPoint {
        float first;
        float second;
    };
    static constexpr std::uint32_t kSegments = PiecedPolylines::kSegments;

    // Hundreds of megabytes for a million lines, every byte written by the stretches:
    // filled first on one thread, they would be written twice, the first time alone.
    WarmArray<Rows> rows;
    WarmArray<Piece> pieces;
    WarmArray<GridPoint> points;
    std::size_t total = 0;
    // How many pieces reach each strip of `strip_height` rows (strip_weights' count, of
    // pieces rather than lines): a pattern spans most of the plot and reaches nearly
    // every strip, while its pieces crowd the strips that take longest to stroke.
    std::vector<std::size_t> strip_weight;

    StackedPieces(const StrokeCoverage::StrokeLook& mapping, const std::vector<StrokeCoverage::StackedLine>& lines,
                  int strips, int strip_height, float reach)
    {
        const std::size_t n = lines.size();
        const auto pieces_of = [](std::size_t size) { return size < 2 ? std::size_t{0} : (size - 2) / kSegments + 1; };
        const auto line_at = [&](std::size_t i) -> const StrokeCoverage::StackedLine& { return lines[n - 1 - i]; };
        // A million lines are counted, mapped and cut side by side, each stretch into the
        // places the stretches before it leave.
        const std::size_t stretches = balanced_stretches_for(n, kLinesPerStretch);
        std::vector<std::size_t> piece_from(stretches + 1, 0), point_from(stretches + 1, 0);
        run_in_stretches(n, stretches, [&](std::size_t k, std::size_t begin, std::size_t end) {
            std::size_t piece_count = 0, point_count = 0;
            for (std::size_t i = begin; i < end; ++i) {
                const std::size_t size = line_at(i).points.size();
                if (size < 2) continue;
                piece_count += pieces_of(size);
                point_count += size;
            }
            piece_from[k + 1] = piece_count;
            point_from[k + 1] = point_count;
        });
        for (std::size_t k = 0; k < stretches; ++k) {
            piece_from[k + 1] += piece_from[k];
            point_from[k + 1] += point_from[k];
        }
        total = piece_from[stretches];
        // The largest list first: kept pages are handed out whole, and the smaller lists
        // would otherwise cut up the run the largest fits in.
        points = WarmArray<GridPoint>(point_from[stretches]);
        pieces = WarmArray<Piece>(total);
        rows = WarmArray<Rows>(total);
        std::vector<std::vector<std::ptrdiff_t>> reaching(
            stretches, std::vector<std::ptrdiff_t>(static_cast<std::size_t>(std::max(strips, 0)) + 1, 0));
        run_in_stretches(n, stretches, [&](std::size_t k, std::size_t begin, std::size_t end) {
            std::vector<std::ptrdiff_t>& own_reach = reaching[k];
            std::size_t next_piece = piece_from[k], next_point = point_from[k];
            for (std::size_t i = begin; i < end; ++i) {
                const StrokeCoverage::StackedLine& line = line_at(i);
                const std::size_t size = line.points.size();
                if (size < 2) continue;
                const std::size_t line_start = next_point;
                line.points.each([&](const Point& p) __attribute__((always_inline)) {
                    points[next_point++] = {static_cast<float>(mapping.scale_x * p.x + mapping.shift_x - mapping.left),
                                            static_cast<float>(mapping.scale_y * p.y + mapping.shift_y - mapping.top)};
                });
                for (std::size_t first = 0; first + 1 < size; first += kSegments) {
                    const std::size_t end_point = std::min(size, first + kSegments + 1);
                    const auto [highest, lowest] = rows_reached(points, line_start + first, line_start + end_point);
                    const auto [left, right] = columns_reached(points, line_start + first, line_start + end_point);
                    add_strip_reach(own_reach, strips, strip_height, highest, lowest, reach);
                    rows[next_piece] = Rows{highest, lowest};
                    pieces[next_piece++] = Piece{static_cast<std::uint32_t>(line_start + first),
                                                 static_cast<std::uint32_t>(end_point - first) | (line.look + 1) << 8,
                                                 outward_column(std::floor(left), kUnboundedLeft),
                                                 outward_column(std::ceil(right), kUnboundedRight)};
                }
            }
        });
        for (std::size_t k = 1; k < stretches; ++k)
            std::transform(reaching[0].begin(), reaching[0].end(), reaching[k].begin(), reaching[0].begin(),
                           std::plus<>());
        if (stretches > 0) strip_weight = summed_strip_reach(reaching[0]);
    }

    std::size_t size() const { return total; }
    bool may_reach(std::size_t piece, float radius, float top, float bottom) const
    {
        const Rows& p = rows[piece];
        return p.lowest + radius > top && p.highest - radius < bottom;
    }
    // The first piece from `from` that may_reach the rows, or `end`: most pieces reach
    // none of a strip's rows, and are passed over without a branch each.
    std::size_t next_reaching(std::size_t from, std::size_t end, float radius, float top, float bottom) const
    {
        for (; from < end; ++from) {
            const Rows& p = rows[from];
            if ((p.lowest + radius > top) & (p.highest - radius < bottom)) break;
        }
        return from;
    }
    // False where no segment of the piece can raise a cell of columns [low, high).
    bool may_reach_columns(std::size_t piece, float radius, float low, float high) const
    {
        const Piece& p = pieces[piece];
        return (p.right == kUnboundedRight || static_cast<float>(p.right) + radius + 1.0f >= low) &&
               (p.left == kUnboundedLeft || static_cast<float>(p.left) - radius - 1.0f <= high);
    }
    // A column as the pieces hold it; past the type's range (or not a number), the bound.
    static std::int16_t outward_column(float column, int bound)
    {
        if (!(column > static_cast<float>(kUnboundedLeft) && column < static_cast<float>(kUnboundedRight)))
            return static_cast<std::int16_t>(bound);
        return static_cast<std::int16_t>(column);
    }
    std::size_t length(std::size_t piece) const { return pieces[piece].count_and_slot & 0xFFu; }
    std::size_t slot(std::size_t piece) const { return pieces[piece].count_and_slot >> 8; }
    void at(std::size_t piece, std::size_t i, float& x, float& y) const
    {
        const GridPoint& p = points[pieces[piece].first + i];
        x = p.first;
        y = p.second;
    }
};

}  // namespace

StrokeCoverage::StrokeCoverage(int width, int height)
    : _width(width),
      _height(height),
      _stride(static_cast<std::size_t>(width) + kPad),
      _cells(_stride * static_cast<std::size_t>(height) + kTail)
{
}

void StrokeCoverage::stroke(const std::vector<QPointF>& points, const std::vector<std::uint32_t>& starts,
                            double half_width)
{
    const GridPolylines source{points, starts};
    in_strips([&](int begin, int end) {
        std::uint8_t* const cells = _cells.data() + static_cast<std::size_t>(begin) * _stride;
        std::fill(cells, cells + static_cast<std::size_t>(end - begin) * _stride, std::uint8_t{0});
        stroke_rows(source, half_width, begin, end, cells);
    });
}

namespace {

// The alpha a look lays on at full cover: 255 hides what lies below it.
std::uint32_t look_alpha_scale(double opacity)
{
    return static_cast<std::uint32_t>(std::lround(std::clamp(opacity, 0.0, 1.0) * 255.0));
}

bool hides_below(const StrokeCoverage::StrokeLook& look)
{
    return look_alpha_scale(look.opacity) == 255 && look.color.alpha() == 255;
}

}  // namespace

void StrokeCoverage::paint_looks(const std::vector<StrokeLook>& looks, QImage& layer)
{
    // Each strip of rows goes through every look on its own: the threads start once,
    // not once per look. A strip keeps each look's coverage of its rows and strokes
    // the looks from the last to the first. Where a later look covers a pixel fully
    // and opaquely, the looks below cannot show: their coverage starts full there, so
    // their lines pass over it as over any full pixel. Then the looks are laid on in
    // order, and the look that hides a pixel replaces what lay there exactly.
    // The layer's pixels are taken once, here: the threads write their own rows only.
    uchar* const pixels = layer.bits();
    const qsizetype bytes_per_line = layer.bytesPerLine();
    // A strip's weight: the lines that reach its rows.
    const int strip_height = strip_height_for(looks.size());
    const int strips = (_height + strip_height - 1) / strip_height;
    const std::vector<std::size_t> weight = strip_weights(strips, strip_height, [&](const auto& add) {
        for (const StrokeLook& look : looks)
            for (const auto& [highest, lowest] : look.rows)
                add(highest, lowest, static_cast<float>(look.half_width) + 1.0f);
    });
    // Each look's lines are mapped and cut into pieces on a thread of their own: a
    // million patterns take a few hundred milliseconds on one.
    std::vector<std::optional<PiecedPolylines>> pieced(looks.size());
    {
        std::atomic<std::size_t> next_look{0};
        const auto cut = [&] {
            for (std::size_t k = next_look++; k < looks.size(); k = next_look++) pieced[k].emplace(looks[k]);
        };
        run_parts_on_threads(std::min<std::size_t>(strip_threads(static_cast<int>(looks.size())), looks.size()),
                             [&cut](std::size_t) { cut(); });
    }
    // The lines crowd a few strips, which take many times longer than the others: each
    // strip's lines are shared among a few parts, stroked apart into coverage of their
    // own and then joined. A pixel keeps the largest cover of any part, as it keeps the
    // largest of any segment, so the picture is the one the strip stroked whole gives;
    // a pixel that a later look hides is hidden by one part's lines, which start that
    // part's coverage of the looks below full there, and so the joined coverage too.
    const int parts = std::clamp((8 * static_cast<int>(strip_threads(strips)) + strips - 1) / std::max(strips, 1), 1, 8);
    std::vector<std::vector<std::uint8_t>> coverage(static_cast<std::size_t>(std::max(strips, 0) * parts));
    const std::unique_ptr<std::atomic<int>[]> parts_left(new std::atomic<int>[static_cast<std::size_t>(std::max(strips, 1))]);
    for (int strip = 0; strip < strips; ++strip) parts_left[static_cast<std::size_t>(strip)].store(parts);
    in_strip_parts([&](int strip, int part) {
        const int begin = strip * strip_height, end = std::min(_height, begin + strip_height);
        const std::size_t cells_per_look = static_cast<std::size_t>(end - begin) * _stride;
        std::vector<std::uint8_t>& own = coverage[static_cast<std::size_t>(strip * parts + part)];
        own.assign(cells_per_look * looks.size() + kTail, 0);
        std::vector<std::uint8_t> hidden(cells_per_look);
        for (std::size_t k = looks.size(); k-- > 0;) {
            std::uint8_t* const cells = own.data() + k * cells_per_look;
            std::copy(hidden.begin(), hidden.end(), cells);
            const std::size_t lines = pieced[k]->size();
            stroke_rows(*pieced[k], looks[k].half_width, begin, end, cells, lines * static_cast<std::size_t>(part) / parts,
                        lines * static_cast<std::size_t>(part + 1) / parts);
            if (k > 0 && hides_below(looks[k]))
                std::transform(cells, cells + cells_per_look, hidden.begin(),
                               [](std::uint8_t cover) { return cover == 255 ? std::uint8_t{255} : std::uint8_t{0}; });
        }
        // The last part of the strip to be done joins them and lays the looks on.
        if (parts_left[static_cast<std::size_t>(strip)].fetch_sub(1, std::memory_order_acq_rel) != 1) return;
        std::vector<std::uint8_t>& joined = coverage[static_cast<std::size_t>(strip * parts)];
        for (int other = 1; other < parts; ++other) {
            std::vector<std::uint8_t>& more = coverage[static_cast<std::size_t>(strip * parts + other)];
            std::transform(joined.begin(), joined.end(), more.begin(), joined.begin(),
                           [](std::uint8_t a, std::uint8_t b) { return std::max(a, b); });
            std::vector<std::uint8_t>().swap(more);
        }
        for (std::size_t k = 0; k < looks.size(); ++k)
            compose_rows(pixels, bytes_per_line, looks[k].color, looks[k].opacity, begin, end,
                         joined.data() + k * cells_per_look);
        std::vector<std::uint8_t>().swap(joined);
    }, parts, weight, strip_height);
}

bool StrokeCoverage::stacks(const std::vector<StrokeLook>& looks)
{
    // A piece holds its look's slot in 24 bits.
    if (looks.empty() || looks.size() >= (std::size_t{1} << 24) - 1) return false;
    for (const StrokeLook& look : looks)
        if (!hides_below(look) || look.half_width != looks.front().half_width) return false;
    return true;
}

void StrokeCoverage::paint_stacked(const std::vector<StrokeLook>& looks, const std::vector<StackedLine>& lines,
                                   QImage& layer)
{
    if (!stacks(looks)) return;
    // A strip keeps the cover of all the lines above (which a line passes over where it
    // is full, as over any full pixel) and, beside it, each look's share of that cover:
    // what its lines added where nothing above had covered the pixel yet. A pixel
    // wholly under a line shows that line's look; an edge shows each look in its share.
    uchar* const pixels = layer.bits();
    const qsizetype bytes_per_line = layer.bytesPerLine();
    const std::size_t slots = looks.size() + 1;
    const int strip_height = strip_height_for(slots);
    const int strips = (_height + strip_height - 1) / strip_height;
    const float reach = static_cast<float>(looks.front().half_width) + 1.0f;
    const StackedPieces pieced(looks.front(), lines, strips, strip_height, reach);
    const std::vector<std::size_t>& weight = pieced.strip_weight;
    // A crowded strip is cut into runs of columns, each stroked by every line that
    // reaches it and composed at once: a line's share of a pixel hangs on the cover the
    // lines above left that pixel, so the lines themselves are never shared out. A
    // segment is worked out in full in every run it reaches, so each run's pixels are
    // the ones the strip stroked whole gives, however many threads there are.
    const int parts = stacked_parts(strips);
    const int run_width = (_width + parts - 1) / parts;
    const double half_width = looks.front().half_width;
    in_strip_parts([&](int strip, int part) {
        const int begin = strip * strip_height, end = std::min(_height, begin + strip_height);
        const int first_column = part * run_width, end_column = std::min(_width, first_column + run_width);
        if (first_column >= end_column) return;
        const std::size_t cells = static_cast<std::size_t>(end - begin) * _stride;
        std::vector<std::uint8_t> own(cells * slots + kTail, 0);
        stroke_rows(pieced, half_width, begin, end, own.data(), 0, pieced.size(), cells, first_column, end_column);
        compose_stacked_rows(pixels, bytes_per_line, looks, begin, end, own.data(), cells, first_column, end_column);
    }, parts, weight, strip_height);
}

void StrokeCoverage::compose_stacked_rows(uchar* pixels, qsizetype bytes_per_line, const std::vector<StrokeLook>& looks,
                                          int begin, int end, const std::uint8_t* strip_cells, std::size_t cells,
                                          int first_column, int end_column) const
{
    // Source over, premultiplied: each look's colour at its share, over what lies there
    // by the cover the shares leave.
    for (int y = begin; y < end; ++y) {
        const std::size_t row = static_cast<std::size_t>(y - begin) * _stride;
        auto* out = reinterpret_cast<QRgb*>(pixels + static_cast<qsizetype>(y) * bytes_per_line);
        for (int x = first_column, last = std::min(end_column, _width); x < last; ++x) {
            const std::size_t i = row + static_cast<std::size_t>(x);
            if (strip_cells[i] == 0) continue;
            std::uint32_t red = 0, green = 0, blue = 0, alpha = 0;
            for (std::size_t k = 0; k < looks.size(); ++k) {
                const std::uint32_t share = strip_cells[(k + 1) * cells + i];
                if (share == 0) continue;
                red += share * static_cast<std::uint32_t>(looks[k].color.red());
                green += share * static_cast<std::uint32_t>(looks[k].color.green());
                blue += share * static_cast<std::uint32_t>(looks[k].color.blue());
                alpha += share;
            }
            alpha = std::min<std::uint32_t>(alpha, 255);
            if (alpha == 0) continue;
            const QRgb below = out[x];
            const std::uint32_t keep = 255 - alpha;
            const auto blend = [&](std::uint32_t source, int destination) {
                return static_cast<int>(std::min<std::uint32_t>(
                    255, (source + static_cast<std::uint32_t>(destination) * keep + 127) / 255));
            };
            out[x] = qRgba(blend(red, qRed(below)), blend(green, qGreen(below)), blend(blue, qBlue(below)),
                           blend(alpha * 255, qAlpha(below)));
        }
    }
}

void StrokeCoverage::in_strips(const std::function<void(int, int)>& work, std::span<const std::size_t> weight)
{
    in_strip_parts([&](int strip, int) { work(strip * kStrip, std::min(_height, (strip + 1) * kStrip)); }, 1, weight);
}

unsigned StrokeCoverage::strip_threads(int items) const
{
    const unsigned most = std::min(kMostStripThreads, static_cast<unsigned>(std::max(items, 1)));
    const std::size_t threads = _threads > 0 ? _threads : processor_count();
    return static_cast<unsigned>(std::clamp<std::size_t>(threads, 1, most));
}

int StrokeCoverage::stacked_parts(int strips) const
{
    const int threads = static_cast<int>(strip_threads(strips));
    if (strips >= 3 * threads) return 1;
    // About three pieces of work a thread: each run of a strip reads every piece of line
    // that reaches the strip's rows, so more runs cost more than they share out.
    return std::clamp((3 * threads + strips - 1) / std::max(strips, 1), 1, kStackedRuns);
}

int StrokeCoverage::strip_height_for(std::size_t slots) const
{
    // Every strip reads every piece of line, and a piece crossing several strips is set
    // up in each: where a few threads share the plot, its strips are as tall as still
    // give each thread three (fewer would be cut into more parts, each of which reads
    // its pieces again), in whole bands of eight rows, unless a strip's cover would
    // outgrow what a processor keeps at hand. Many threads keep strips of kStrip rows.
    const int threads = static_cast<int>(strip_threads(_height));
    const int shared = (_height + 3 * threads - 1) / (3 * threads);
    const int tall = (shared + 7) / 8 * 8;
    const std::size_t row_bytes = std::max<std::size_t>(_stride * slots, 1);
    const int fits = static_cast<int>(std::min<std::size_t>(kTallStripBytes / row_bytes, INT_MAX)) / 8 * 8;
    return std::max(kStrip, std::min(tall, fits));
}

void StrokeCoverage::in_strip_parts(const std::function<void(int, int)>& work, int parts,
                                    std::span<const std::size_t> weight, int strip_height)
{
    // Narrow strips of rows are handed out in turn to a few threads: a thread the
    // system holds back leaves its next strips to the others. Strips share no pixel,
    // so the split and the order change nothing in the picture. Crowded strips take
    // longest: handed out first, none of them is left to run on its own at the end.
    const int strips = (_height + strip_height - 1) / strip_height;
    std::vector<int> order(static_cast<std::size_t>(std::max(strips, 0)));
    std::iota(order.begin(), order.end(), 0);
    if (weight.size() == order.size())
        std::stable_sort(order.begin(), order.end(), [&weight](int a, int b) {
            return weight[static_cast<std::size_t>(a)] > weight[static_cast<std::size_t>(b)];
        });
    parts = std::max(parts, 1);
    const int items = strips * parts;
    const unsigned workers = strip_threads(items);
    std::atomic<int> next{0};
    const auto run = [&] {
        for (int taken = next++; taken < items; taken = next++)
            work(order[static_cast<std::size_t>(taken / parts)], taken % parts);
    };
    run_parts_on_threads(workers, [&run](std::size_t) { run(); });
}

template <class Source>
void StrokeCoverage::stroke_rows(const Source& source, double half_width, int row_begin, int row_end,
                                 std::uint8_t* strip_cells, std::size_t first_line, std::size_t last_line,
                                 std::size_t gain_stride, int first_column, int end_column)
{
#if VARONITE_WIDE_ROWS
    if (widest_registers_here() && _sixteen_rows) {
        stroke_rows_widest(source, half_width, row_begin, row_end, strip_cells, first_line, last_line, gain_stride,
                           first_column, end_column);
        return;
    }
#endif
    stroke_rows_here(source, half_width, row_begin, row_end, strip_cells, first_line, last_line, gain_stride,
                     first_column, end_column);
}

#if VARONITE_WIDE_ROWS
template <class Source>
__attribute__((target("avx512f,avx512bw,avx512vl,avx512dq"))) void StrokeCoverage::stroke_rows_widest(
    const Source& source, double half_width, int row_begin, int row_end, std::uint8_t* strip_cells,
    std::size_t first_line, std::size_t last_line, std::size_t gain_stride, int first_column, int end_column)
{
    stroke_rows_here(source, half_width, row_begin, row_end, strip_cells, first_line, last_line, gain_stride,
                     first_column, end_column);
}
#endif

template <class Source>
[[gnu::always_inline]] inline void StrokeCoverage::stroke_rows_here(const Source& source, double half_width,
                                                                    int row_begin, int row_end,
                                                                    std::uint8_t* strip_cells, std::size_t first_line,
                                                                    std::size_t last_line, std::size_t gain_stride,
                                                                    int first_column, int end_column)
{
    // Held in locals: a byte written through `cells` could be any member for the
    // compiler, which would read them again after every write.
    const std::size_t stride = _stride;
    const int width = _width;
    // Row y of the strip, with the strip's first row at strip_cells.
    std::uint8_t* const cells = strip_cells - static_cast<std::ptrdiff_t>(row_begin) * static_cast<std::ptrdiff_t>(stride);
    // A pixel is covered by the part of its square within the stroke: one pixel of
    // soft edge about the round-capped outline; lines thinner than a pixel fade. Each
    // pixel keeps the largest cover any segment gives it, so crossings cover it once
    // and the caps of a line's segments join it round.
    const float radius = static_cast<float>(std::max(half_width, 0.5)) + 0.5f;
    const float strength = static_cast<float>(std::min(1.0, 2.0 * half_width)) * 255.0f;
    // A cell is fully covered only where the line passes within half_width - 0.5 of its
    // centre. Below about a hundredth of a pixel of such a core hardly a cell ever
    // fills, even under thousands of lines, and asking for full cells only costs: such
    // a line is laid as a thin one.
    const bool thin = strength < 255.0f || half_width < kFillingHalfWidth;
#if VARONITE_WIDE_ROWS
    static const bool wide_rows_here = __builtin_cpu_supports("avx2");
    // Copied, as every byte written below could otherwise change it for the compiler.
    // Eight rows at a time find their cells by offsets from the first, held in an int.
    const bool wide_rows = wide_rows_here && static_cast<std::size_t>(row_end - row_begin + 16) * stride <
                                                 static_cast<std::size_t>(INT32_MAX);
    // Sixteen rows at a time, where the widest registers are at hand and the picture's
    // own tests have not asked for eight.
    const bool sixteen_rows = wide_rows && widest_registers_here() && _sixteen_rows &&
                              static_cast<std::size_t>(row_end - row_begin + 32) * stride <
                                  static_cast<std::size_t>(INT32_MAX);
#endif
    const bool steep_rows = _steep_rows;
    // Pixel centres of this strip lie strictly between these.
    const float strip_top = static_cast<float>(row_begin), strip_bottom = static_cast<float>(row_end);
    const float columns = static_cast<float>(width);
    const float column_low = static_cast<float>(first_column), column_high = static_cast<float>(std::min(end_column, width));
    // A line thinner than a pixel covers no cell fully, so no column of its strip fills:
    // its segments are not asked band by band.
    std::optional<FullColumns> full_columns;
    if (!thin) full_columns.emplace(cells, width, stride, row_begin, row_end);
    // A hairline at full strength fills the cells on its centre, and a crowd of them
    // fills whole blocks: a segment whose cells all lie in full blocks is passed over
    // before anything of it is worked out.
    std::optional<FullBlocks> full_blocks;
    if (thin && strength >= 255.0f) full_blocks.emplace(cells, width, stride, row_begin, row_end);
    for (std::size_t line = first_line, lines = std::min(last_line, source.size()); line < lines; ++line) {
        if constexpr (requires { source.next_reaching(line, lines, radius, strip_top, strip_bottom); }) {
            line = source.next_reaching(line, lines, radius, strip_top, strip_bottom);
            if (line == lines) break;
        }
        const std::size_t count = source.length(line);
        if (count < 2 || !source.may_reach(line, radius, strip_top, strip_bottom)) continue;
        if constexpr (requires { source.may_reach_columns(line, radius, column_low, column_high); })
            if (!source.may_reach_columns(line, radius, column_low, column_high)) continue;
        float bx = 0.0f, by = 0.0f;
        source.at(line, 0, bx, by);
        const auto gain = static_cast<std::ptrdiff_t>(source.slot(line) * gain_stride);
        for (std::size_t i = 1; i < count; ++i) {
            const float ax = bx, ay = by;
            source.at(line, i, bx, by);
            // Written so that a coordinate that is not a number passes the segment over.
            const float highest = std::min(ay, by) - radius, lowest = std::max(ay, by) + radius;
            if (!(lowest > strip_top && highest < strip_bottom)) continue;
            const float box_left = std::min(ax, bx) - radius, box_right = std::max(ax, bx) + radius;
            if (!(box_right > 0.0f && box_left < columns)) continue;
            // A segment that raises no cell of the columns asked for is passed over; one
            // that does is worked out as the whole grid would have it, cells beyond them
            // included, so that those columns' cells come out the same.
            if (box_right + 1.0f < column_low || box_left - 1.0f > column_high) continue;
            // Rows whose pixel centres can lie within the radius, in the strip. The ends are
            // clamped to the strip before rounding, so the top is at least 0 and the bottom
            // above -1, where a truncation rounds as the library would, at a fraction of
            // the cost of its call (every segment of a million lines asks).
            const int top = std::max(row_begin, static_cast<int>(std::max(highest - 0.5f, strip_top)));
            const int bottom = std::min(row_end - 1, ceiling_above_minus_one(std::min(lowest - 0.5f, strip_bottom)));
            if (top > bottom) continue;
            // The columns whose cells the segment may raise, as cover_rows finds them (a
            // group of four may reach past them, giving those cells no cover). A segment
            // with an end at infinity is passed over below either way.
            if (full_blocks) {
                const int first = static_cast<int>(std::min(std::max(box_left - 0.5f, 0.0f), columns));
                const int end = static_cast<int>(std::min(std::max(box_right + 0.5f, 0.0f), columns));
                if (full_blocks->all_full(top, bottom, first, end)) continue;
            }
            const float dx = bx - ax, dy = by - ay;
            const auto length =
                static_cast<float>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
            if (!std::isfinite(length)) continue;
            // The unit direction (none for a point), to project pixel centres on.
            const float ux = length > 0.0f ? dx / length : 0.0f, uy = length > 0.0f ? dy / length : 0.0f;
            // On row y the stroke lies within `spread` of the centre line, inside the box.
            const bool steep = std::abs(dy) > 1e-3f;
            const float spread = steep ? radius * length / std::abs(dy) : 0.0f;
            const float run = steep ? dx / dy : 0.0f;
            const SegmentCover cover(ux, uy, length, radius, strength, gain);
            // The columns the segment can raise on rows [from, to]: its edges move steadily
            // from row to row, so the first and last rows bound them, with a cell to spare
            // each side for rounding. (A group of four may write up to three cells past a
            // row's run; those lie beyond the stroke's reach and get no cover.) Where every
            // one of them is already full on every row, the segment changes nothing there.
            const auto columns_of = [&](int from, int to) __attribute__((always_inline)) {
                float left = box_left, right = box_right;
                if (steep) {
                    const float centre_top = ax + (static_cast<float>(from) + 0.5f - ay) * run;
                    const float centre_bottom = ax + (static_cast<float>(to) + 0.5f - ay) * run;
                    left = std::max(left, std::min(centre_top, centre_bottom) - spread);
                    right = std::min(right, std::max(centre_top, centre_bottom) + spread);
                }
                return std::pair(static_cast<int>(std::min(std::max(left - 0.5f, 0.0f), columns)) - 1,
                                 static_cast<int>(std::min(std::max(right + 0.5f, 0.0f), columns)) + 1);
            };
            // Rows [band_top, band_bottom] of the segment, as one row at a time would cover them.
            const auto cover_rows = [&](int band_top, int band_bottom) __attribute__((always_inline)) {
#if defined(__SSE2__)
                // A steep segment whose spread is below one and a half cells reaches at most
                // four cells of a row, a hairline's or a wider line's (a line of one pixel and
                // a half on a screen shown at 150 %): its rows go many at a time. Up to one and
                // three quarters (a line of two pixels at 200 %) most rows still reach four,
                // and the few that reach a fifth are covered as any other row.
                if (steep_rows && steep && spread <= 1.75f) {
                    const auto row = [&](int y) { return cells + static_cast<std::size_t>(y) * stride; };
#if VARONITE_WIDE_ROWS
                    if (sixteen_rows)
                        cover.steep_rows_sixteen(row, band_top, band_bottom, ax, ay, run, spread, box_left, box_right,
                                                 columns, static_cast<std::int32_t>(stride));
                    else if (wide_rows)
                        cover.steep_rows_wide(row, band_top, band_bottom, ax, ay, run, spread, box_left, box_right,
                                              columns, static_cast<std::int32_t>(stride));
                    else
#endif
                        cover.steep_rows(row, band_top, band_bottom, ax, ay, run, spread, box_left, box_right,
                                         columns);
                    return;
                }
#endif
                for (int y = band_top; y <= band_bottom; ++y) {
                    // A hairline's rows are passed over eight at a time where every cell
                    // they can raise is full.
                    if (full_blocks && (y == band_top || (y - row_begin) % FullBlocks::kSide == 0)) {
                        const int last = std::min(band_bottom, y + FullBlocks::kSide - 1 - (y - row_begin) % FullBlocks::kSide);
                        const auto [first, end] = columns_of(y, last);
                        if (full_blocks->all_full(y, last, std::max(first, 0), std::min(end, width))) {
                            y = last;
                            continue;
                        }
                    }
                    const float ry = static_cast<float>(y) + 0.5f - ay;
                    float left = box_left, right = box_right;
                    if (steep) {
                        const float centre = ax + ry * run;
                        left = std::max(left, centre - spread);
                        right = std::min(right, centre + spread);
                    }
                    // The pixels whose centres can lie between left and right (one more at
                    // most); both ends are clamped before truncating, which then floors.
                    const int first = static_cast<int>(std::min(std::max(left - 0.5f, 0.0f), columns));
                    const int end = static_cast<int>(std::min(std::max(right + 0.5f, 0.0f), columns));
                    std::uint8_t* row = cells + static_cast<std::size_t>(y) * stride;
                    const float rx = static_cast<float>(first) + 0.5f - ax;
                    // Steep and thin segments reach a few cells of each row: one group of
                    // four, passed over when all four are full (a full cell keeps its cover
                    // either way, and asking costs less than the covers).
                    if (end - first <= 0) continue;
                    if (thin && end - first <= 4) {
                        std::int32_t four;
                        std::memcpy(&four, row + first, 4);
                        if (four != -1) cover.group(row + first, rx, ry);
                        continue;
                    }
                    if (all_full(row, first, end)) continue;
                    cover.run(row, first, end, rx, ry);
                }
            };
            // Most segments of a crowded plot cross whole strips that are already full;
            // the others are looked at band by band.
            if (!full_columns) {
                cover_rows(top, bottom);
                continue;
            }
            if (const auto [first, end] = columns_of(top, bottom); full_columns->strip_full(first, end)) continue;
            for (int band_top = top; band_top <= bottom;) {
                const int band = full_columns->band_of(band_top);
                const int band_bottom = std::min(bottom, full_columns->band_last_row(band));
                const auto [first, end] = columns_of(band_top, band_bottom);
                if (!full_columns->band_full(band, first, end)) {
                    cover_rows(band_top, band_bottom);
                    full_columns->update(band, first, end);
                }
                band_top = band_bottom + 1;
            }
        }
    }
}

void StrokeCoverage::compose_onto(QImage& layer, const QColor& color, double opacity) const
{
    compose_rows(layer.bits(), layer.bytesPerLine(), color, opacity, 0, _height, _cells.data());
}

void StrokeCoverage::compose_rows(uchar* pixels, qsizetype bytes_per_line, const QColor& color, double opacity,
                                  int begin, int end,
                                  const std::uint8_t* strip_cells) const
{
    // Source over, premultiplied: the look's colour at each pixel's coverage.
    const std::uint32_t alpha_scale = look_alpha_scale(opacity);
    const std::uint32_t red = static_cast<std::uint32_t>(color.red());
    const std::uint32_t green = static_cast<std::uint32_t>(color.green());
    const std::uint32_t blue = static_cast<std::uint32_t>(color.blue());
    const std::uint32_t colour_alpha = static_cast<std::uint32_t>(color.alpha());
    for (int y = begin; y < end; ++y) {
        const std::uint8_t* row = strip_cells + static_cast<std::size_t>(y - begin) * _stride;
        auto* out = reinterpret_cast<QRgb*>(pixels + static_cast<qsizetype>(y) * bytes_per_line);
        for (int x = 0; x < _width; ++x) {
            if (row[x] == 0) continue;
            const std::uint32_t a = (row[x] * alpha_scale * colour_alpha + 255 * 255 / 2) / (255 * 255);
            if (a == 0) continue;
            const QRgb below = out[x];
            const std::uint32_t keep = 255 - a;
            const auto blend = [&](std::uint32_t source, std::uint32_t destination) {
                return (source * a + destination * keep + 127) / 255;
            };
            out[x] = qRgba(static_cast<int>(blend(red, static_cast<std::uint32_t>(qRed(below)))),
                           static_cast<int>(blend(green, static_cast<std::uint32_t>(qGreen(below)))),
                           static_cast<int>(blend(blue, static_cast<std::uint32_t>(qBlue(below)))),
                           static_cast<int>(a + (qAlpha(below) * keep + 127) / 255));
        }
    }
}

}  // namespace varonite

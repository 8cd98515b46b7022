#include "ui/views/multielement_sample_lines_item.h"

#include "diagrams/multielement_rendering.h"
#include "platform/memory_allocator.h"
#include "platform/thread_parts.h"
#include "ui/views/diagram_view_items.h"
#include "ui/views/marker_drawing.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QTransform>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <bit>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <cmath>
#include <utility>
#include <numeric>
#include <optional>
#include <span>
#include <tuple>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// The steepest thin segments, most of a crowded spider plot's work, are covered eight
// rows at a time where the processor has the wider registers (chosen when it runs).
#if defined(__SSE2__) && defined(__x86_64__) && defined(__GNUC__)
#define VARONITE_WIDE_ROWS 1
#include <immintrin.h>
#else
#define VARONITE_WIDE_ROWS 0
#endif

namespace varonite {

namespace {

// Fewer lines than this a stretch: threads would not pay for themselves.
constexpr std::size_t kLinesPerStretch = 8192;

// The smallest rectangle holding the points (at least one).
QRectF extent(std::span<const Point> points)
{
    double left = points.front().x, right = left, top = points.front().y, bottom = top;
    for (const Point& p : points) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

// The cover one segment gives the cells of a row: from the origin along the unit
// (ux, uy) for `length`, each cell by the distance of its centre from the segment.
// The broadcast values are set once per segment, not once per row.
class SegmentCover {
public:
    // `gain`, when not zero, places beside each cell (that many bytes on) the share of
    // its cover this segment adds, for a stroke whose lines are laid one under another.
    SegmentCover(float ux, float uy, float length, float radius, float strength, std::ptrdiff_t gain = 0)
        : _ux(ux), _uy(uy), _length(length), _radius(radius), _strength(strength), _gain(gain)
#if defined(__SSE2__)
          ,
          _vux(_mm_set1_ps(ux)),
          _vuy(_mm_set1_ps(uy)),
          _vlength(_mm_set1_ps(length)),
          _vradius(_mm_set1_ps(radius)),
          _vstrength(_mm_set1_ps(strength))
#endif
    {
    }

    // Raises the four cells from `cells` whose first centre lies at (rx, ry) from the
    // origin: a row of which a segment reaches four cells or fewer needs only these.
    void group(std::uint8_t* cells, float rx, float ry) const
    {
#if defined(__SSE2__)
        raise4(cells, values(_mm_add_ps(_mm_set1_ps(rx), _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f)), _mm_set1_ps(ry),
                             _mm_set1_ps(ry * _uy)),
               _gain);
#else
        for (int i = 0; i < 4; ++i, rx += 1.0f) raise1(cells + i, value(rx, ry), _gain);
#endif
    }

    // Raises the cells [first, end) of a row (and up to three after them, which the
    // row's spare cells hold); `rx` and `ry` place the first cell's centre.
    void run(std::uint8_t* row, int first, int end, float rx, float ry) const
    {
#if defined(__SSE2__)
        const __m128 four = _mm_set1_ps(4.0f), sixteen = _mm_set1_ps(16.0f);
        const __m128 vry = _mm_set1_ps(ry), vry_along = _mm_set1_ps(ry * _uy);
        const __m128i full = _mm_set1_epi8(-1);
        __m128 vrx = _mm_add_ps(_mm_set1_ps(rx), _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f));
        for (int x = first; x < end; x += 4, vrx = _mm_add_ps(vrx, four)) {
            // Sixteen full cells at once: every group of four among them stays as it is
            // (the cells past the row's end that this reads are never written from here).
            while (x < end && _mm_movemask_epi8(_mm_cmpeq_epi8(
                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)), full)) == 0xFFFF) {
                x += 16;
                vrx = _mm_add_ps(vrx, sixteen);
            }
            if (x >= end) break;
            std::int32_t cells;
            std::memcpy(&cells, row + x, 4);
            // Crowded plots cover most cells fully long before their last line.
            if (cells == -1) continue;
            raise4(row + x, values(vrx, vry, vry_along), _gain);
        }
#else
        for (int x = first; x < end; ++x, rx += 1.0f) raise1(row + x, value(rx, ry), _gain);
#endif
    }

#if defined(__SSE2__)
    // Rows [top, bottom] of a segment that reaches four cells or fewer of each, four
    // rows at a time: each row's cells are found and covered exactly as one row at a
    // time would, with the same arithmetic, lane by lane. `row` gives a row's cells.
    template <class RowCells>
    void steep_rows(const RowCells& row, int top, int bottom, float ax, float ay, float slope, float spread,
                    float box_left, float box_right, float columns) const
    {
        const __m128 zero = _mm_setzero_ps(), half = _mm_set1_ps(0.5f), vcolumns = _mm_set1_ps(columns);
        const __m128 vax = _mm_set1_ps(ax), vay = _mm_set1_ps(ay), vslope = _mm_set1_ps(slope);
        const __m128 vspread = _mm_set1_ps(spread), vleft = _mm_set1_ps(box_left), vright = _mm_set1_ps(box_right);
        alignas(16) std::int32_t firsts[4], ends[4];
        alignas(16) std::uint8_t bytes[16];
        alignas(16) float rys[4], rxs[4];
        for (int y = top; y <= bottom; y += 4) {
            const __m128 ry = _mm_sub_ps(_mm_add_ps(_mm_cvtepi32_ps(_mm_setr_epi32(y, y + 1, y + 2, y + 3)), half), vay);
            const __m128 centre = _mm_add_ps(vax, _mm_mul_ps(ry, vslope));
            const __m128 left = _mm_max_ps(vleft, _mm_sub_ps(centre, vspread));
            const __m128 right = _mm_min_ps(vright, _mm_add_ps(centre, vspread));
            const __m128i first = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(_mm_sub_ps(left, half), zero), vcolumns));
            const __m128i end = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(_mm_add_ps(right, half), zero), vcolumns));
            _mm_store_si128(reinterpret_cast<__m128i*>(firsts), first);
            _mm_store_si128(reinterpret_cast<__m128i*>(ends), end);
            const int rows = std::min(4, bottom - y + 1);
            if (groups_full(row, y, rows, firsts, ends)) continue;
            const __m128 rx = _mm_sub_ps(_mm_add_ps(_mm_cvtepi32_ps(first), half), vax);
            const __m128 ry_along = _mm_mul_ps(ry, _vuy);
            // Cell k of each row, lanes being rows; then each row's four cells side by side.
            const __m128i c0 = covers(rx, ry, ry_along);
            const __m128i c1 = covers(_mm_add_ps(rx, _mm_set1_ps(1.0f)), ry, ry_along);
            const __m128i c2 = covers(_mm_add_ps(rx, _mm_set1_ps(2.0f)), ry, ry_along);
            const __m128i c3 = covers(_mm_add_ps(rx, _mm_set1_ps(3.0f)), ry, ry_along);
            const __m128i by_cell = _mm_packus_epi16(_mm_packs_epi32(c0, c1), _mm_packs_epi32(c2, c3));
            const __m128i paired = _mm_unpacklo_epi8(by_cell, _mm_srli_si128(by_cell, 8));
            _mm_store_si128(reinterpret_cast<__m128i*>(bytes), _mm_unpacklo_epi8(paired, _mm_srli_si128(paired, 8)));
            if (!raise_groups(row, y, rows, firsts, ends, bytes, _gain)) continue;
            // Not expected of a steep segment, but then such a row is covered as any other.
            _mm_store_ps(rys, ry);
            _mm_store_ps(rxs, rx);
            run_wide_rows(row, y, rows, firsts, ends, rxs, rys);
        }
    }

    // Whether each of `rows` rows from y reaches four cells or fewer and the four from its
    // first are all fully covered: raising them would change nothing (neither the cover
    // nor, since nothing rises, a look's share of it). Crowded plots fill most cells
    // long before their last line, and asking costs far less than the covers.
    template <class RowCells>
    static bool groups_full(const RowCells& row, int y, int rows, const std::int32_t* firsts, const std::int32_t* ends)
    {
        std::uint32_t all = ~std::uint32_t{0};
        for (int i = 0; i < rows; ++i) {
            const int count = ends[i] - firsts[i];
            if (count <= 0) continue;
            if (count > 4) return false;
            std::uint32_t cells;
            std::memcpy(&cells, row(y + i) + firsts[i], 4);
            all &= cells;
        }
        return all == ~std::uint32_t{0};
    }

    // Raises each of `rows` rows from y by its four covers in `bytes` at its first cell;
    // true when a row reaches more than four cells, which is left to run_wide_rows.
    template <class RowCells>
    static bool raise_groups(const RowCells& row, int y, int rows, const std::int32_t* firsts,
                             const std::int32_t* ends, const std::uint8_t* bytes, std::ptrdiff_t gain)
    {
        bool wide = false;
        for (int i = 0; i < rows; ++i) {
            const int count = ends[i] - firsts[i];
            if (count <= 0) continue;
            if (count > 4) {
                wide = true;
                continue;
            }
            std::int32_t raised;
            std::memcpy(&raised, bytes + 4 * i, 4);
            raise4(row(y + i) + firsts[i], _mm_cvtsi32_si128(raised), gain);
        }
        return wide;
    }

    // Covers the rows that reach more than four cells as any other row.
    template <class RowCells>
    void run_wide_rows(const RowCells& row, int y, int rows, const std::int32_t* firsts, const std::int32_t* ends,
                       const float* rxs, const float* rys) const
    {
        for (int i = 0; i < rows; ++i)
            if (ends[i] - firsts[i] > 4) run(row(y + i), firsts[i], ends[i], rxs[i], rys[i]);
    }

#if VARONITE_WIDE_ROWS
    // As steep_rows, eight rows at a time in the wider registers: the same arithmetic
    // lane by lane (no fused multiply-add), so the same covers. `stride` is the distance
    // from a row's cells to the next row's; every row of [top, bottom] and the eight
    // after lie within an int of row(top).
    template <class RowCells>
    __attribute__((target("avx2"))) void steep_rows_wide(const RowCells& row, int top, int bottom, float ax, float ay,
                                                         float slope, float spread, float box_left, float box_right,
                                                         float columns, std::int32_t stride) const
    {
        const std::uint8_t* const first_row = row(top);
        const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), full = _mm256_set1_epi32(-1);
        const __m256i four = _mm256_set1_epi32(4), none = _mm256_setzero_si256();
        __m256i row_offsets = _mm256_mullo_epi32(lane, _mm256_set1_epi32(stride));
        const __m256i eight_rows = _mm256_set1_epi32(8 * stride);
        const __m256 zero = _mm256_setzero_ps(), half = _mm256_set1_ps(0.5f), vcolumns = _mm256_set1_ps(columns);
        const __m256 vax = _mm256_set1_ps(ax), vay = _mm256_set1_ps(ay), vslope = _mm256_set1_ps(slope);
        const __m256 vspread = _mm256_set1_ps(spread), vleft = _mm256_set1_ps(box_left);
        const __m256 vright = _mm256_set1_ps(box_right), vuy = _mm256_set1_ps(_uy);
        alignas(32) std::int32_t firsts[8], ends[8];
        alignas(32) std::uint8_t bytes[32];
        alignas(32) float rys[8], rxs[8];
        for (int y = top; y <= bottom; y += 8) {
            const __m256 ry = _mm256_sub_ps(
                _mm256_add_ps(_mm256_cvtepi32_ps(_mm256_setr_epi32(y, y + 1, y + 2, y + 3, y + 4, y + 5, y + 6, y + 7)),
                              half),
                vay);
            const __m256 centre = _mm256_add_ps(vax, _mm256_mul_ps(ry, vslope));
            const __m256 left = _mm256_max_ps(vleft, _mm256_sub_ps(centre, vspread));
            const __m256 right = _mm256_min_ps(vright, _mm256_add_ps(centre, vspread));
            const __m256i first =
                _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(_mm256_sub_ps(left, half), zero), vcolumns));
            const __m256i end =
                _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(_mm256_add_ps(right, half), zero), vcolumns));
            _mm256_store_si256(reinterpret_cast<__m256i*>(firsts), first);
            _mm256_store_si256(reinterpret_cast<__m256i*>(ends), end);
            const int rows = std::min(8, bottom - y + 1);
            // groups_full, the eight rows' four cells gathered at once: full where no row
            // reaches more than four cells and every row that reaches any has them full
            // (a row that reaches none reads as full).
            const __m256i counts = _mm256_sub_epi32(end, first);
            const __m256i in_rows = _mm256_cmpgt_epi32(_mm256_set1_epi32(rows), lane);
            const __m256i wide = _mm256_and_si256(in_rows, _mm256_cmpgt_epi32(counts, four));
            const __m256i offsets = _mm256_add_epi32(row_offsets, first);
            row_offsets = _mm256_add_epi32(row_offsets, eight_rows);
            const bool gathered = _mm256_testz_si256(wide, wide);
            __m256i cells = full;
            if (gathered) {
                const __m256i reached = _mm256_and_si256(in_rows, _mm256_cmpgt_epi32(counts, none));
                cells = _mm256_mask_i32gather_epi32(full, reinterpret_cast<const int*>(first_row), offsets, reached, 1);
                if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(cells, full)) == -1) continue;
            }
            const __m256 rx = _mm256_sub_ps(_mm256_add_ps(_mm256_cvtepi32_ps(first), half), vax);
            const __m256 ry_along = _mm256_mul_ps(ry, vuy);
            const __m256i c0 = wide_covers(rx, ry, ry_along);
            const __m256i c1 = wide_covers(_mm256_add_ps(rx, _mm256_set1_ps(1.0f)), ry, ry_along);
            const __m256i c2 = wide_covers(_mm256_add_ps(rx, _mm256_set1_ps(2.0f)), ry, ry_along);
            const __m256i c3 = wide_covers(_mm256_add_ps(rx, _mm256_set1_ps(3.0f)), ry, ry_along);
            // Packing works within each half: rows 0-3 land in the low sixteen bytes and
            // rows 4-7 in the high ones, each row's four cells side by side.
            const __m256i by_cell =
                _mm256_packus_epi16(_mm256_packs_epi32(c0, c1), _mm256_packs_epi32(c2, c3));
            const __m256i paired = _mm256_unpacklo_epi8(by_cell, _mm256_srli_si256(by_cell, 8));
            const __m256i by_row = _mm256_unpacklo_epi8(paired, _mm256_srli_si256(paired, 8));
            if (gathered) {
                // raise_groups with the cells at hand, each row's four in its lane: the
                // rows that rise are written back, and their looks' shares raised by as
                // much, one row at a time.
                const __m256i raised = _mm256_max_epu8(cells, by_row);
                const __m256i same = _mm256_cmpeq_epi32(raised, cells);
                unsigned rising = ~static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(same))) & 0xFFu;
                if (rising == 0) continue;
                alignas(32) std::int32_t written[8], shares[8];
                _mm256_store_si256(reinterpret_cast<__m256i*>(written), raised);
                if (_gain != 0) {
                    const __m256i held = _mm256_mask_i32gather_epi32(
                        none, reinterpret_cast<const int*>(first_row + _gain), offsets,
                        _mm256_andnot_si256(same, full), 1);
                    _mm256_store_si256(reinterpret_cast<__m256i*>(shares),
                                       _mm256_adds_epu8(held, _mm256_subs_epu8(raised, cells)));
                }
                for (; rising != 0; rising &= rising - 1) {
                    const int i = std::countr_zero(rising);
                    std::uint8_t* const at = row(y + i) + firsts[i];
                    std::memcpy(at, written + i, 4);
                    if (_gain != 0) std::memcpy(at + _gain, shares + i, 4);
                }
                continue;
            }
            _mm256_store_si256(reinterpret_cast<__m256i*>(bytes), by_row);
            if (!raise_groups(row, y, rows, firsts, ends, bytes, _gain)) continue;
            _mm256_store_ps(rys, ry);
            _mm256_store_ps(rxs, rx);
            run_wide_rows(row, y, rows, firsts, ends, rxs, rys);
        }
    }

// GCC 12 warns of the undefined register its own 512-bit intrinsics pass as the
// passthrough of an unmasked operation, at every use of one.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
    // As steep_rows_wide, sixteen rows at a time where the processor has registers
    // wider still: every lane's arithmetic is the one of eight rows at a time, and the
    // rows of a group are distinct cells, so reading sixteen rows before raising any
    // of them raises each as eight would. Every row of [top, bottom] and the sixteen
    // after lie within an int of row(top).
    template <class RowCells>
    __attribute__((target("avx512f,avx512bw,avx512vl,avx512dq"))) void steep_rows_sixteen(
        const RowCells& row, int top, int bottom, float ax, float ay, float slope, float spread, float box_left,
        float box_right, float columns, std::int32_t stride) const
    {
        const std::uint8_t* const first_row = row(top);
        const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        const __m512i full = _mm512_set1_epi32(-1), four = _mm512_set1_epi32(4), none = _mm512_setzero_si512();
        __m512i row_offsets = _mm512_mullo_epi32(lane, _mm512_set1_epi32(stride));
        const __m512i sixteen_rows = _mm512_set1_epi32(16 * stride);
        const __m512 zero = _mm512_setzero_ps(), half = _mm512_set1_ps(0.5f), vcolumns = _mm512_set1_ps(columns);
        const __m512 vax = _mm512_set1_ps(ax), vay = _mm512_set1_ps(ay), vslope = _mm512_set1_ps(slope);
        const __m512 vspread = _mm512_set1_ps(spread), vleft = _mm512_set1_ps(box_left);
        const __m512 vright = _mm512_set1_ps(box_right), vuy = _mm512_set1_ps(_uy);
        alignas(64) std::int32_t firsts[16], ends[16];
        alignas(64) std::uint8_t bytes[64];
        alignas(64) float rys[16], rxs[16];
        for (int y = top; y <= bottom; y += 16) {
            const __m512 ry =
                _mm512_sub_ps(_mm512_add_ps(_mm512_cvtepi32_ps(_mm512_add_epi32(_mm512_set1_epi32(y), lane)), half), vay);
            const __m512 centre = _mm512_add_ps(vax, _mm512_mul_ps(ry, vslope));
            const __m512 left = _mm512_max_ps(vleft, _mm512_sub_ps(centre, vspread));
            const __m512 right = _mm512_min_ps(vright, _mm512_add_ps(centre, vspread));
            const __m512i first =
                _mm512_cvttps_epi32(_mm512_min_ps(_mm512_max_ps(_mm512_sub_ps(left, half), zero), vcolumns));
            const __m512i end =
                _mm512_cvttps_epi32(_mm512_min_ps(_mm512_max_ps(_mm512_add_ps(right, half), zero), vcolumns));
            _mm512_store_si512(firsts, first);
            _mm512_store_si512(ends, end);
            const int rows = std::min(16, bottom - y + 1);
            const __m512i counts = _mm512_sub_epi32(end, first);
            const __mmask16 in_rows = _mm512_cmpgt_epi32_mask(_mm512_set1_epi32(rows), lane);
            const __mmask16 wide = _mm512_mask_cmpgt_epi32_mask(in_rows, counts, four);
            const __m512i offsets = _mm512_add_epi32(row_offsets, first);
            row_offsets = _mm512_add_epi32(row_offsets, sixteen_rows);
            const bool gathered = wide == 0;
            __m512i cells = full;
            if (gathered) {
                const __mmask16 reached = _mm512_mask_cmpgt_epi32_mask(in_rows, counts, none);
                cells = _mm512_mask_i32gather_epi32(full, reached, offsets, first_row, 1);
                if (_mm512_cmpeq_epi32_mask(cells, full) == 0xFFFF) continue;
            }
            const __m512 rx = _mm512_sub_ps(_mm512_add_ps(_mm512_cvtepi32_ps(first), half), vax);
            const __m512 ry_along = _mm512_mul_ps(ry, vuy);
            const __m512i c0 = sixteen_covers(rx, ry, ry_along);
            const __m512i c1 = sixteen_covers(_mm512_add_ps(rx, _mm512_set1_ps(1.0f)), ry, ry_along);
            const __m512i c2 = sixteen_covers(_mm512_add_ps(rx, _mm512_set1_ps(2.0f)), ry, ry_along);
            const __m512i c3 = sixteen_covers(_mm512_add_ps(rx, _mm512_set1_ps(3.0f)), ry, ry_along);
            // Packing works within each quarter, as within each half of eight rows: row i's
            // four cells land side by side in lane i.
            const __m512i by_cell = _mm512_packus_epi16(_mm512_packs_epi32(c0, c1), _mm512_packs_epi32(c2, c3));
            const __m512i paired = _mm512_unpacklo_epi8(by_cell, _mm512_bsrli_epi128(by_cell, 8));
            const __m512i by_row = _mm512_unpacklo_epi8(paired, _mm512_bsrli_epi128(paired, 8));
            if (gathered) {
                const __m512i raised = _mm512_max_epu8(cells, by_row);
                const __mmask16 same = _mm512_cmpeq_epi32_mask(raised, cells);
                unsigned rising = ~static_cast<unsigned>(same) & 0xFFFFu;
                if (rising == 0) continue;
                alignas(64) std::int32_t written[16], shares[16];
                _mm512_store_si512(written, raised);
                if (_gain != 0) {
                    const __m512i held = _mm512_mask_i32gather_epi32(none, static_cast<__mmask16>(rising), offsets,
                                                                     first_row + _gain, 1);
                    _mm512_store_si512(shares, _mm512_adds_epu8(held, _mm512_subs_epu8(raised, cells)));
                }
                for (; rising != 0; rising &= rising - 1) {
                    const int i = std::countr_zero(rising);
                    std::uint8_t* const at = row(y + i) + firsts[i];
                    std::memcpy(at, written + i, 4);
                    if (_gain != 0) std::memcpy(at + _gain, shares + i, 4);
                }
                continue;
            }
            _mm512_store_si512(bytes, by_row);
            if (!raise_groups(row, y, rows, firsts, ends, bytes, _gain)) continue;
            _mm512_store_ps(rys, ry);
            _mm512_store_ps(rxs, rx);
            run_wide_rows(row, y, rows, firsts, ends, rxs, rys);
        }
    }
#pragma GCC diagnostic pop
#endif
#endif

private:
#if defined(__SSE2__)
    // Raises four cells to the covers in the low four bytes; with a gain, adds what
    // each rose by to the cell `gain` bytes on.
    static void raise4(std::uint8_t* cells, __m128i covers, std::ptrdiff_t gain)
    {
        std::int32_t packed;
        std::memcpy(&packed, cells, 4);
        const __m128i before = _mm_cvtsi32_si128(packed);
        const __m128i after = _mm_max_epu8(before, covers);
        packed = _mm_cvtsi128_si32(after);
        std::memcpy(cells, &packed, 4);
        if (gain == 0) return;
        std::int32_t shares;
        std::memcpy(&shares, cells + gain, 4);
        shares = _mm_cvtsi128_si32(_mm_adds_epu8(_mm_cvtsi32_si128(shares), _mm_subs_epu8(after, before)));
        std::memcpy(cells + gain, &shares, 4);
    }
    // The covers of four cells, packed into the low four bytes.
    __m128i values(__m128 vrx, __m128 vry, __m128 vry_along) const
    {
        const __m128i value = covers(vrx, vry, vry_along);
        return _mm_packus_epi16(_mm_packs_epi32(value, value), value);
    }

    // The covers of four cells, one in each 32-bit lane.
    __m128i covers(__m128 vrx, __m128 vry, __m128 vry_along) const
    {
        const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), half = _mm_set1_ps(0.5f);
        // The nearest point of the segment: the projection clamped to its ends, which
        // makes the ends round.
        const __m128 along = _mm_min_ps(_mm_max_ps(_mm_add_ps(_mm_mul_ps(vrx, _vux), vry_along), zero), _vlength);
        const __m128 ex = _mm_sub_ps(vrx, _mm_mul_ps(along, _vux));
        const __m128 ey = _mm_sub_ps(vry, _mm_mul_ps(along, _vuy));
        const __m128 distance = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(ex, ex), _mm_mul_ps(ey, ey)));
        const __m128 cover = _mm_min_ps(_mm_max_ps(_mm_sub_ps(_vradius, distance), zero), one);
        return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(cover, _vstrength), half));
    }
#if VARONITE_WIDE_ROWS
    // covers(), eight cells at a time.
    __attribute__((target("avx2"))) __m256i wide_covers(__m256 vrx, __m256 vry, __m256 vry_along) const
    {
        const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f), half = _mm256_set1_ps(0.5f);
        const __m256 vux = _mm256_set1_ps(_ux), vuy = _mm256_set1_ps(_uy);
        const __m256 along = _mm256_min_ps(
            _mm256_max_ps(_mm256_add_ps(_mm256_mul_ps(vrx, vux), vry_along), zero), _mm256_set1_ps(_length));
        const __m256 ex = _mm256_sub_ps(vrx, _mm256_mul_ps(along, vux));
        const __m256 ey = _mm256_sub_ps(vry, _mm256_mul_ps(along, vuy));
        const __m256 distance = _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(ex, ex), _mm256_mul_ps(ey, ey)));
        const __m256 cover = _mm256_min_ps(_mm256_max_ps(_mm256_sub_ps(_mm256_set1_ps(_radius), distance), zero), one);
        return _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(cover, _mm256_set1_ps(_strength)), half));
    }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
    // covers(), sixteen cells at a time.
    __attribute__((target("avx512f,avx512bw,avx512vl,avx512dq"))) __m512i sixteen_covers(__m512 vrx, __m512 vry,
                                                                                         __m512 vry_along) const
    {
        const __m512 zero = _mm512_setzero_ps(), one = _mm512_set1_ps(1.0f), half = _mm512_set1_ps(0.5f);
        const __m512 vux = _mm512_set1_ps(_ux), vuy = _mm512_set1_ps(_uy);
        const __m512 along = _mm512_min_ps(
            _mm512_max_ps(_mm512_add_ps(_mm512_mul_ps(vrx, vux), vry_along), zero), _mm512_set1_ps(_length));
        const __m512 ex = _mm512_sub_ps(vrx, _mm512_mul_ps(along, vux));
        const __m512 ey = _mm512_sub_ps(vry, _mm512_mul_ps(along, vuy));
        const __m512 distance = _mm512_sqrt_ps(_mm512_add_ps(_mm512_mul_ps(ex, ex), _mm512_mul_ps(ey, ey)));
        const __m512 cover = _mm512_min_ps(_mm512_max_ps(_mm512_sub_ps(_mm512_set1_ps(_radius), distance), zero), one);
        return _mm512_cvttps_epi32(_mm512_add_ps(_mm512_mul_ps(cover, _mm512_set1_ps(_strength)), half));
    }
#pragma GCC diagnostic pop
#endif
#else
    static void raise1(std::uint8_t* cell, std::uint8_t cover, std::ptrdiff_t gain)
    {
        if (cover <= *cell) return;
        if (gain != 0) cell[gain] = static_cast<std::uint8_t>(std::min(255, cell[gain] + cover - *cell));
        *cell = cover;
    }
    std::uint8_t value(float rx, float ry) const
    {
        const float along = std::min(std::max(rx * _ux + ry * _uy, 0.0f), _length);
        const float ex = rx - along * _ux, ey = ry - along * _uy;
        const float cover = std::min(std::max(_radius - std::sqrt(ex * ex + ey * ey), 0.0f), 1.0f);
        return static_cast<std::uint8_t>(cover * _strength + 0.5f);
    }
#endif

    float _ux, _uy, _length, _radius, _strength;
    std::ptrdiff_t _gain;
#if defined(__SSE2__)
    __m128 _vux, _vuy, _vlength, _vradius, _vstrength;
#endif
};

// The ceiling of a value above -1 whose ceiling an int holds.
inline int ceiling_above_minus_one(float value)
{
    const int whole = static_cast<int>(value);
    return whole + (static_cast<float>(whole) < value ? 1 : 0);
}

// Whether the cells [first, end) of a row are all fully covered, which no segment
// changes; reads up to fifteen cells past `end`.
inline bool all_full(const std::uint8_t* row, int first, int end)
{
#if defined(__SSE2__)
    const __m128i full = _mm_set1_epi8(-1);
    for (int x = first; x < end; x += 16) {
        const int mask = _mm_movemask_epi8(
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)), full));
        const int wanted = end - x >= 16 ? 0xFFFF : (1 << (end - x)) - 1;
        if ((mask & wanted) != wanted) return false;
    }
    return true;
#else
    for (int x = first; x < end; ++x)
        if (row[x] != 255) return false;
    return true;
#endif
}

// Which columns of a strip are fully covered on every row of a band of four rows, and
// on every row of the strip, for passing over the part of a segment that would change
// nothing. Cover only grows, so a column once found full stays full; the columns a
// segment may have raised are looked at again once it is laid.
class FullColumns {
public:
    static constexpr int kBand = 4;

    // `cells` gives row y of the strip at cells + y * stride, rows [begin, end).
    FullColumns(const std::uint8_t* cells, int width, std::size_t stride, int begin, int end)
        : _cells(cells), _width(width), _stride(stride), _begin(begin), _end(end),
          _bands((end - begin + kBand - 1) / kBand),
          _words((static_cast<std::size_t>(std::max(width, 0)) + 63) / 64),
          _bits((static_cast<std::size_t>(_bands) + 1) * _words, std::uint64_t{0})
    {
        // Cover laid before (what later looks hide) counts from the start.
        for (int band = 0; band < _bands; ++band) update(band, 0, width);
    }

    // The band that row y lies in, and its last row.
    int band_of(int y) const { return (y - _begin) / kBand; }
    int band_last_row(int band) const { return std::min(_end, _begin + (band + 1) * kBand) - 1; }

    // Whether every column in [first, end), clamped to the grid, is full on the band's rows.
    bool band_full(int band, int first, int end) const { return all_set(band, first, end); }
    // The same on every row of the strip.
    bool strip_full(int first, int end) const { return all_set(_bands, first, end); }

    // Looks again at columns [first, end), clamped to the grid, of the band.
    void update(int band, int first, int end)
    {
        first = std::max(first, 0);
        end = std::min(end, _width);
        std::uint64_t* bits = row(band);
        std::uint64_t* strip = row(_bands);
        const int first_row = _begin + band * kBand, last_row = band_last_row(band);
        const std::uint8_t* top = _cells + static_cast<std::size_t>(first_row) * _stride;
        for (int x = first; x < end; ++x) {
            const std::uint64_t bit = std::uint64_t{1} << (x & 63);
            std::uint64_t& word = bits[x >> 6];
            if (word & bit) continue;
            std::uint8_t all = 255;
            const std::uint8_t* cell = top + x;
            for (int y = first_row; y <= last_row; ++y, cell += _stride) all &= *cell;
            if (all != 255) continue;
            word |= bit;
            bool every_band = true;
            for (int other = 0; other < _bands && every_band; ++other) every_band = (row(other)[x >> 6] & bit) != 0;
            if (every_band) strip[x >> 6] |= bit;
        }
    }

private:
    std::uint64_t* row(int level) { return _bits.data() + static_cast<std::size_t>(level) * _words; }
    const std::uint64_t* row(int level) const { return _bits.data() + static_cast<std::size_t>(level) * _words; }

    bool all_set(int level, int first, int end) const
    {
        first = std::max(first, 0);
        end = std::min(end, _width);
        if (first >= end) return true;
        const std::uint64_t* words = row(level);
        const int w0 = first >> 6, w1 = (end - 1) >> 6;
        const std::uint64_t from_first = ~std::uint64_t{0} << (first & 63);
        const std::uint64_t to_last = ~std::uint64_t{0} >> (63 - ((end - 1) & 63));
        if (w0 == w1) return (words[w0] & from_first & to_last) == (from_first & to_last);
        if ((words[w0] & from_first) != from_first) return false;
        for (int w = w0 + 1; w < w1; ++w)
            if (words[w] != ~std::uint64_t{0}) return false;
        return (words[w1] & to_last) == to_last;
    }

    const std::uint8_t* _cells;
    int _width;
    std::size_t _stride;
    int _begin;
    int _end;
    int _bands;
    std::size_t _words;
    std::vector<std::uint64_t> _bits;  // a row of bits per band, then one for the strip
};

// Which blocks of eight rows by eight columns of a strip are fully covered, for passing
// over a hairline's segment before it is set up where every cell it could raise is full:
// such a line fills a cell only on its very centre, so the columns of a band are seldom
// full from one side of a segment to the other, but a crowded plot's middle is. Cover
// only grows, so a block's rows once found full are not read again, and asking about a
// block not yet full reads one row of it.
class FullBlocks {
public:
    static constexpr int kSide = 8;

    // `cells` gives row y of the strip at cells + y * stride, rows [begin, end).
    FullBlocks(const std::uint8_t* cells, int width, std::size_t stride, int begin, int end)
        : _cells(cells), _width(width), _stride(stride), _begin(begin), _end(end),
          _columns((std::max(width, 0) + kSide - 1) / kSide),
          _rows_full(static_cast<std::size_t>(_columns) * static_cast<std::size_t>((end - begin + kSide - 1) / kSide), 0)
    {
    }

    // Whether every cell of rows [top, bottom] and columns [first, end) is full; the
    // rows lie in the strip, the columns in the grid. Stops at the first block not full.
    bool all_full(int top, int bottom, int first, int end)
    {
        if (first >= end) return true;
        const int first_column = first / kSide, last_column = (end - 1) / kSide;
        for (int band = (top - _begin) / kSide, last_band = (bottom - _begin) / kSide; band <= last_band; ++band)
            for (int column = first_column; column <= last_column; ++column)
                if (!block_full(band, column)) return false;
        return true;
    }

private:
    bool block_full(int band, int column)
    {
        // How many of the block's rows, from its top, are known to be full.
        std::uint8_t& known = _rows_full[static_cast<std::size_t>(band) * static_cast<std::size_t>(_columns) +
                                         static_cast<std::size_t>(column)];
        const int top = _begin + band * kSide, bottom = std::min(_end, top + kSide);
        const int left = column * kSide, right = std::min(_width, left + kSide);
        for (int y = top + known; y < bottom; ++y, ++known) {
            const std::uint8_t* row = _cells + static_cast<std::size_t>(y) * _stride;
            if (right - left == kSide) {
                std::uint64_t eight;
                std::memcpy(&eight, row + left, sizeof eight);
                if (eight != ~std::uint64_t{0}) return false;
                continue;
            }
            for (int x = left; x < right; ++x)
                if (row[x] != 255) return false;
        }
        return true;
    }

    const std::uint8_t* _cells;
    int _width;
    std::size_t _stride;
    int _begin;
    int _end;
    int _columns;
    std::vector<std::uint8_t> _rows_full;
};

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

// How many lines reach each strip of `strip_height` rows: `for_each_line` calls its
// argument with each line's highest and lowest row and how far its stroke reaches
// beyond them. A line with a coordinate that is not a number weighs nothing.
template <class ForEachLine>
std::vector<std::size_t> strip_weights(int strips, int strip_height, ForEachLine for_each_line)
{
    const std::size_t count = static_cast<std::size_t>(std::max(strips, 0));
    std::vector<std::ptrdiff_t> reaching(count + 1, 0);
    const auto add = [&](float highest, float lowest, float reach) {
        const float top = std::clamp((highest - reach) / strip_height, 0.0f, static_cast<float>(strips));
        const float bottom = std::clamp((lowest + reach) / strip_height + 1.0f, 0.0f, static_cast<float>(strips));
        if (!(top < bottom)) return;
        ++reaching[static_cast<std::size_t>(top)];
        --reaching[static_cast<std::size_t>(bottom)];
    };
    for_each_line(add);
    std::vector<std::size_t> weight(count);
    std::ptrdiff_t running = 0;
    for (std::size_t strip = 0; strip < count; ++strip) weight[strip] = static_cast<std::size_t>(running += reaching[strip]);
    return weight;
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
        for (const std::span<const Point> line : look.lines) {
            if (line.size() < 2) continue;
            piece_count += (line.size() - 2) / kSegments + 1;
            point_count += line.size();
        }
        pieces.reserve(piece_count);
        advise_large_pages(pieces.data(), pieces.capacity() * sizeof(Piece));
        points.reserve(point_count);
        advise_large_pages(points.data(), points.capacity() * sizeof(decltype(points)::value_type));
        for (const std::span<const Point> line : look.lines) {
            if (line.size() < 2) continue;
            const auto line_start = static_cast<std::uint32_t>(points.size());
            for (const Point& p : line)
                points.emplace_back(static_cast<float>(look.scale_x * p.x + look.shift_x - look.left),
                                    static_cast<float>(look.scale_y * p.y + look.shift_y - look.top));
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
    struct Piece {
        float highest;
        float lowest;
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
    std::unique_ptr<Piece[]> pieces;
    std::unique_ptr<GridPoint[]> points;
    std::size_t total = 0;

    StackedPieces(const StrokeCoverage::StrokeLook& mapping, const std::vector<StrokeCoverage::StackedLine>& lines)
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
        pieces = std::make_unique_for_overwrite<Piece[]>(total);
        points = std::make_unique_for_overwrite<GridPoint[]>(point_from[stretches]);
        run_in_stretches(n, stretches, [&](std::size_t k, std::size_t begin, std::size_t end) {
            std::size_t next_piece = piece_from[k], next_point = point_from[k];
            for (std::size_t i = begin; i < end; ++i) {
                const StrokeCoverage::StackedLine& line = line_at(i);
                const std::size_t size = line.points.size();
                if (size < 2) continue;
                const std::size_t line_start = next_point;
                for (const Point& p : line.points)
                    points[next_point++] = {static_cast<float>(mapping.scale_x * p.x + mapping.shift_x - mapping.left),
                                            static_cast<float>(mapping.scale_y * p.y + mapping.shift_y - mapping.top)};
                for (std::size_t first = 0; first + 1 < size; first += kSegments) {
                    const std::size_t end_point = std::min(size, first + kSegments + 1);
                    const auto [highest, lowest] = rows_reached(points, line_start + first, line_start + end_point);
                    const auto [left, right] = columns_reached(points, line_start + first, line_start + end_point);
                    pieces[next_piece++] = Piece{highest, lowest, static_cast<std::uint32_t>(line_start + first),
                                                 static_cast<std::uint32_t>(end_point - first) | (line.look + 1) << 8,
                                                 outward_column(std::floor(left), kUnboundedLeft),
                                                 outward_column(std::ceil(right), kUnboundedRight)};
                }
            }
        });
    }

    std::size_t size() const { return total; }
    bool may_reach(std::size_t piece, float radius, float top, float bottom) const
    {
        const Piece& p = pieces[piece];
        return p.lowest + radius > top && p.highest - radius < bottom;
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
    const int strips = (_height + kStrip - 1) / kStrip;
    const std::vector<std::size_t> weight = strip_weights(strips, kStrip, [&](const auto& add) {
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
        const int begin = strip * kStrip, end = std::min(_height, begin + kStrip);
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
    }, parts, weight);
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
    const int strips = (_height + kStrip - 1) / kStrip;
    const float reach = static_cast<float>(looks.front().half_width) + 1.0f;
    const std::vector<std::size_t> weight = strip_weights(strips, kStrip, [&](const auto& add) {
        for (const StackedLine& line : lines) add(line.highest, line.lowest, reach);
    });
    const StackedPieces pieced(looks.front(), lines);
    const std::size_t slots = looks.size() + 1;
    // A crowded strip is cut into runs of columns, each stroked by every line that
    // reaches it and composed at once: a line's share of a pixel hangs on the cover the
    // lines above left that pixel, so the lines themselves are never shared out. A
    // segment is worked out in full in every run it reaches, so each run's pixels are
    // the ones the strip stroked whole gives, however many threads there are.
    const int parts = stacked_parts(strips);
    const int run_width = (_width + parts - 1) / parts;
    const double half_width = looks.front().half_width;
    in_strip_parts([&](int strip, int part) {
        const int begin = strip * kStrip, end = std::min(_height, begin + kStrip);
        const int first_column = part * run_width, end_column = std::min(_width, first_column + run_width);
        if (first_column >= end_column) return;
        const std::size_t cells = static_cast<std::size_t>(end - begin) * _stride;
        std::vector<std::uint8_t> own(cells * slots + kTail, 0);
        stroke_rows(pieced, half_width, begin, end, own.data(), 0, pieced.size(), cells, first_column, end_column);
        compose_stacked_rows(pixels, bytes_per_line, looks, begin, end, own.data(), cells, first_column, end_column);
    }, parts, weight);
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

void StrokeCoverage::in_strip_parts(const std::function<void(int, int)>& work, int parts,
                                    std::span<const std::size_t> weight)
{
    // Narrow strips of rows are handed out in turn to a few threads: a thread the
    // system holds back leaves its next strips to the others. Strips share no pixel,
    // so the split and the order change nothing in the picture. Crowded strips take
    // longest: handed out first, none of them is left to run on its own at the end.
    const int strips = (_height + kStrip - 1) / kStrip;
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
    static const bool sixteen_rows_here = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                                          __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq");
    const bool sixteen_rows = wide_rows && sixteen_rows_here && _sixteen_rows &&
                              static_cast<std::size_t>(row_end - row_begin + 32) * stride <
                                  static_cast<std::size_t>(INT32_MAX);
#endif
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
            const auto columns_of = [&](int from, int to) {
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
            const auto cover_rows = [&](int band_top, int band_bottom) {
#if defined(__SSE2__)
                // A thin line's steep segment reaches at most four cells of a row (its spread
                // is below one and a half cells): its rows go four at a time.
                if (thin && steep && spread <= 1.49f) {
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

MultielementSampleLinesItem::MultielementSampleLinesItem()
{
    setAcceptedMouseButtons(Qt::NoButton);
    // The exposed rectangle lets a partial repaint skip the lines outside it.
    setFlag(QGraphicsItem::ItemUsesExtendedStyleOption);
    setCacheMode(QGraphicsItem::DeviceCoordinateCache);
}

void MultielementSampleLinesItem::set_record(std::shared_ptr<const RenderedMultielementDiagram> record)
{
    QRectF bounds;
    if (record && record->sample_lines.size() > 0) {
        const MultielementSampleLines& lines = record->sample_lines;
        // The lines' extents joined (one of a single point adds nothing, as a null
        // rectangle adds nothing to a union): a million of them in stretches side by side.
        struct Edges {
            double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
            void join(const QRectF& box)
            {
                if (box.isNull()) return;
                left = std::min(left, box.left());
                top = std::min(top, box.top());
                right = std::max(right, box.right());
                bottom = std::max(bottom, box.bottom());
            }
        };
        const std::size_t stretches = balanced_stretches_for(lines.size(), kLinesPerStretch);
        std::vector<Edges> joined(stretches);
        run_in_stretches(lines.size(), stretches, [&](std::size_t k, std::size_t begin, std::size_t end) {
            for (std::size_t line = begin; line < end; ++line) joined[k].join(extent(record->sample_line_points(line)));
        });
        Edges all;
        for (const Edges& part : joined) {
            all.left = std::min(all.left, part.left);
            all.top = std::min(all.top, part.top);
            all.right = std::max(all.right, part.right);
            all.bottom = std::max(all.bottom, part.bottom);
        }
        const QRectF points = all.left <= all.right ? QRectF(QPointF(all.left, all.top), QPointF(all.right, all.bottom))
                                                    : QRectF();
        double widest = 0.0;
        for (const MultielementSampleLines::Look& look : lines.looks) widest = std::max(widest, look.width);
        // A full pen width around the points covers the round caps and joins.
        const double margin = std::max(1.0, widest);
        bounds = points.adjusted(-margin, -margin, margin, margin);
    }
    if (bounds != _bounds) prepareGeometryChange();
    _bounds = bounds;
    _record = std::move(record);
    update();
}

std::size_t MultielementSampleLinesItem::line_count() const { return _record ? _record->sample_lines.size() : 0; }

QPainterPath MultielementSampleLinesItem::shape() const { return {}; }

void MultielementSampleLinesItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    if (!_record) return;
    const MultielementSampleLines& lines = _record->sample_lines;
    std::vector<std::uint32_t> order(lines.looks.size());
    std::iota(order.begin(), order.end(), 0u);
    const auto key = [&lines](std::uint32_t i) {
        const MultielementSampleLines::Look& look = lines.looks[i];
        return std::tie(look.color, look.width, look.line_style, look.opacity);
    };
    std::sort(order.begin(), order.end(), [&key](std::uint32_t a, std::uint32_t b) { return key(a) < key(b); });
    const QRectF exposed = option ? option->exposedRect : QRectF();
    if (paint_rasterized(painter, order, exposed)) return;
    // Opaque lines are drawn one by one in render order, as the writers draw them.
    if (std::all_of(lines.looks.begin(), lines.looks.end(),
                    [](const MultielementSampleLines::Look& look) { return item_opacity(look.opacity) >= 1.0; })) {
        paint_look(painter, kEveryLook, exposed);
        return;
    }
    for (const std::uint32_t look : order) {
        const double opacity = item_opacity(lines.looks[look].opacity);
        if (opacity >= 1.0) {
            paint_look(painter, look, exposed);
            continue;
        }
        // Drawn opaque on a layer of its own, then laid on with the look's opacity.
        QPaintDevice* device = painter->device();
        const qreal ratio = device->devicePixelRatioF();
        QImage layer(qRound(device->width() * ratio), qRound(device->height() * ratio),
                     QImage::Format_ARGB32_Premultiplied);
        layer.setDevicePixelRatio(ratio);
        layer.fill(Qt::transparent);
        {
            QPainter layer_painter(&layer);
            layer_painter.setRenderHints(painter->renderHints());
            layer_painter.setWorldTransform(painter->worldTransform());
            paint_look(&layer_painter, look, exposed);
        }
        painter->save();
        painter->resetTransform();
        painter->setOpacity(painter->opacity() * opacity);
        painter->drawImage(QPointF(0.0, 0.0), layer);
        painter->restore();
    }
}

bool MultielementSampleLinesItem::paint_rasterized(QPainter* painter, const std::vector<std::uint32_t>& order,
                                                   const QRectF& exposed) const
{
    const MultielementSampleLines& lines = _record->sample_lines;
    const QTransform device_transform = painter->deviceTransform();
    // Only an unrotated view with the same scale on both axes strokes every line alike.
    if (device_transform.type() > QTransform::TxScale) return false;
    const double scale = std::abs(device_transform.m11());
    if (!(scale > 0.0) || std::abs(std::abs(device_transform.m22()) - scale) > 1e-9 * scale) return false;
    for (const MultielementSampleLines::Look& look : lines.looks)
        if (drawn_pen_style(look.line_style) != Qt::SolidLine) return false;
    QPaintDevice* device = painter->device();
    const qreal ratio = device->devicePixelRatioF();
    const QRect device_bounds(0, 0, qRound(device->width() * ratio), qRound(device->height() * ratio));
    const QRectF area = exposed.isEmpty() ? boundingRect() : exposed.intersected(boundingRect());
    const QRect target = device_transform.mapRect(area).toAlignedRect().intersected(device_bounds);
    if (target.isEmpty()) return true;

    QImage layer(target.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    std::vector<StrokeCoverage::StrokeLook> looks;
    looks.reserve(order.size());
    // Each look's list is sized once, for all its lines; then one pass over the lines
    // hands each to its look, in render order.
    std::vector<std::size_t> lines_of_look(lines.looks.size());
    for (std::size_t line = 0; line < lines.size(); ++line) ++lines_of_look[lines.owner(line).look];
    std::vector<std::size_t> place_of_look(lines.looks.size());
    for (const std::uint32_t look : order) {
        const MultielementSampleLines::Look& drawn = lines.looks[look];
        place_of_look[look] = looks.size();
        StrokeCoverage::StrokeLook& stroked = looks.emplace_back();
        stroked.half_width = drawn.width * scale / 2.0;
        stroked.color = QColor(drawn.color);
        stroked.opacity = item_opacity(drawn.opacity);
        // The view neither turns nor shears: each axis is scaled and shifted.
        stroked.scale_x = device_transform.m11();
        stroked.scale_y = device_transform.m22();
        stroked.shift_x = device_transform.dx();
        stroked.shift_y = device_transform.dy();
        stroked.left = target.left();
        stroked.top = target.top();
    }
    // Opaque looks of one width are laid line over line in render order, as the
    // writers paint them: the twelve groups of a compilation mix as the export shows
    // them, the last line drawn on top, not each group over the one before it.
    const bool stacked = StrokeCoverage::stacks(looks);
    if (!stacked)
        for (const std::uint32_t look : order) {
            looks[place_of_look[look]].lines.reserve(lines_of_look[look]);
            looks[place_of_look[look]].rows.reserve(lines_of_look[look]);
        }
    // The look's lines that can touch the target, with their rows in the target's
    // pixels: a million lines' extents are found side by side, then handed out in order.
    struct Reach {
        float top = 0.0f, bottom = 0.0f;
        bool touches = false;
    };
    std::vector<Reach> reaches(lines.size());
    run_in_stretches(lines.size(), balanced_stretches_for(lines.size(), kLinesPerStretch),
                     [&](std::size_t, std::size_t begin, std::size_t end) {
                         for (std::size_t line = begin; line < end; ++line) {
                             const StrokeCoverage::StrokeLook& stroked = looks[place_of_look[lines.owner(line).look]];
                             const double reach = stroked.half_width + 1.0;
                             double left = INFINITY, right = -INFINITY, top = INFINITY, bottom = -INFINITY;
                             for (const Point& p : _record->sample_line_points(line)) {
                                 const double x = stroked.scale_x * p.x + stroked.shift_x - stroked.left;
                                 const double y = stroked.scale_y * p.y + stroked.shift_y - stroked.top;
                                 left = std::min(left, x);
                                 right = std::max(right, x);
                                 top = std::min(top, y);
                                 bottom = std::max(bottom, y);
                             }
                             reaches[line] = {static_cast<float>(top), static_cast<float>(bottom),
                                              !(right < -reach || left > target.width() + reach || bottom < -reach ||
                                                top > target.height() + reach)};
                         }
                     });
    if (stacked) {
        std::vector<StrokeCoverage::StackedLine> in_order;
        in_order.reserve(lines.size());
        for (std::size_t line = 0; line < lines.size(); ++line) {
            if (!reaches[line].touches) continue;
            in_order.push_back({_record->sample_line_points(line),
                                static_cast<std::uint32_t>(place_of_look[lines.owner(line).look]), reaches[line].top,
                                reaches[line].bottom});
        }
        StrokeCoverage(target.width(), target.height()).paint_stacked(looks, in_order, layer);
    } else {
        for (std::size_t line = 0; line < lines.size(); ++line) {
            if (!reaches[line].touches) continue;
            StrokeCoverage::StrokeLook& stroked = looks[place_of_look[lines.owner(line).look]];
            stroked.lines.push_back(_record->sample_line_points(line));
            stroked.rows.emplace_back(reaches[line].top, reaches[line].bottom);
        }
        StrokeCoverage(target.width(), target.height()).paint_looks(looks, layer);
    }
    layer.setDevicePixelRatio(ratio);
    painter->save();
    painter->resetTransform();
    painter->drawImage(QPointF(target.topLeft()) / ratio, layer);
    painter->restore();
    return true;
}

void MultielementSampleLinesItem::paint_look(QPainter* painter, std::uint32_t look, const QRectF& exposed) const
{
    const MultielementSampleLines& lines = _record->sample_lines;
    const auto pen_of = [&lines](std::uint32_t index) {
        const MultielementSampleLines::Look& drawn = lines.looks[index];
        QPen pen{QColor(drawn.color)};
        pen.setWidthF(drawn.width);
        pen.setStyle(drawn_pen_style(drawn.line_style));
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        return pen;
    };
    std::vector<QPen> pens;
    double widest = 0.0;
    if (look == kEveryLook) {
        for (std::uint32_t k = 0; k < lines.looks.size(); ++k) {
            pens.push_back(pen_of(k));
            widest = std::max(widest, lines.looks[k].width);
        }
    } else {
        painter->setPen(pen_of(look));
        widest = lines.looks[look].width;
    }
    painter->setBrush(Qt::NoBrush);
    const double reach = std::max(1.0, widest);
    const QRectF area = exposed.isEmpty() ? QRectF() : exposed.adjusted(-reach, -reach, reach, reach);
    QPolygonF polyline;
    std::uint32_t pen_look = kEveryLook;
    for (std::size_t line = 0; line < lines.size(); ++line) {
        const std::uint32_t own = lines.owner(line).look;
        if (look != kEveryLook && own != look) continue;
        const std::span<const Point> points = _record->sample_line_points(line);
        if (!area.isEmpty()) {
            const QRectF box = extent(points);
            if (box.right() < area.left() || box.left() > area.right() || box.bottom() < area.top() ||
                box.top() > area.bottom())
                continue;
        }
        polyline.resize(static_cast<qsizetype>(points.size()));
        for (std::size_t i = 0; i < points.size(); ++i) polyline[static_cast<qsizetype>(i)] = QPointF(points[i].x, points[i].y);
        if (look == kEveryLook && own != pen_look) {
            painter->setPen(pens[own]);
            pen_look = own;
        }
        painter->drawPolyline(polyline);
    }
}

}  // namespace varonite

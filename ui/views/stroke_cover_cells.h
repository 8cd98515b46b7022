#pragma once
// Which cells of a strip of rows one segment of a stroke covers, and how much, and
// which cells a segment may pass over because they are full already: the innermost
// work of StrokeCoverage, kept apart from how its strips and looks are shared out.
// Only stroke_coverage.cpp includes it.

#include <QtGlobal>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

namespace varonite::stroke_cells {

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

}  // namespace varonite::stroke_cells

#include "ui/views/stamp_laying.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// Stamps are laid eight pixels at a time where the processor has the wider registers
// (chosen when the program runs).
#if defined(__SSE2__) && defined(__x86_64__) && defined(__GNUC__)
#define VARONITE_WIDE_STAMPS 1
#include <immintrin.h>
#else
#define VARONITE_WIDE_STAMPS 0
#endif

namespace varonite {

namespace {

// Each 8-bit channel of x times a / 255, rounded as the raster painter rounds it.
inline std::uint32_t byte_mul(std::uint32_t x, std::uint32_t a)
{
    std::uint32_t t = (x & 0xff00ffu) * a;
    t = (t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8;
    t &= 0xff00ffu;
    x = ((x >> 8) & 0xff00ffu) * a;
    x = x + ((x >> 8) & 0xff00ffu) + 0x800080u;
    x &= 0xff00ff00u;
    return x | t;
}

#if defined(__SSE2__)
// Four pixels of source over at once, with byte_mul's arithmetic channel by channel:
// s + byte_mul(d, 255 - alpha of s). That is what lay_stamp gives each pixel, its two
// shortcuts included (byte_mul(d, 0) is 0 and byte_mul(d, 255) is d), and premultiplied
// channels never carry into their neighbours.
inline __m128i source_over_four(__m128i s, __m128i d)
{
    const __m128i zero = _mm_setzero_si128();
    // 255 - alpha of each source pixel, in both 16-bit halves of its 32-bit lane.
    __m128i keep = _mm_srli_epi32(_mm_andnot_si128(s, _mm_set1_epi32(-1)), 24);
    keep = _mm_or_si128(keep, _mm_slli_epi32(keep, 16));
    const auto times = [&](__m128i channels, __m128i factors) {
        const __m128i product = _mm_mullo_epi16(channels, factors);
        return _mm_srli_epi16(
            _mm_add_epi16(_mm_add_epi16(product, _mm_srli_epi16(product, 8)), _mm_set1_epi16(0x80)), 8);
    };
    const __m128i low = times(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi32(keep, keep));
    const __m128i high = times(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi32(keep, keep));
    return _mm_add_epi8(s, _mm_packus_epi16(low, high));
}
#endif

// Row `row` of a stamp with its top-left at (x, y), cut at the rows' edges: its pixels
// and the target's, and the first and last column that land (none when left > right).
struct StampRow {
    const std::uint32_t* source;
    std::uint32_t* destination;
    int left;
    int right;
};

inline StampRow stamp_row(const LayerRows& target, const StampPixels& stamp, int x, int y, int row)
{
    const std::pair<int, int>& ink = stamp.ink[static_cast<std::size_t>(row)];
    return {reinterpret_cast<const std::uint32_t*>(stamp.bits + static_cast<qsizetype>(row) * stamp.bytes_per_line),
            reinterpret_cast<std::uint32_t*>(target.first_row + static_cast<qsizetype>(y + row) * target.bytes_per_line) + x,
            std::max(ink.first, -x), std::min(ink.second, target.width - x - 1)};
}

// The stamp's rows that land on the target.
inline std::pair<int, int> stamp_rows(const LayerRows& target, const StampPixels& stamp, int y)
{
    return {std::max(0, -y), std::min(stamp.height, target.height - y)};
}

// Columns left..right of a row, four at a time and then one by one.
inline void lay_columns(const StampRow& row, int left)
{
#if defined(__SSE2__)
    for (; left + 3 <= row.right; left += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row.source + left));
        auto* d = reinterpret_cast<__m128i*>(row.destination + left);
        _mm_storeu_si128(d, source_over_four(s, _mm_loadu_si128(d)));
    }
#endif
    for (int column = left; column <= row.right; ++column) {
        const std::uint32_t s = row.source[column];
        if (s >= 0xff000000u) row.destination[column] = s;
        else if (s != 0) row.destination[column] = s + byte_mul(row.destination[column], qAlpha(~s));
    }
}

// A premultiplied stamp at full opacity with its top-left at (x, y), cut at the rows'
// edges, one row after another.
void lay_stamp(const LayerRows& target, const StampPixels& stamp, int x, int y)
{
    const auto [top, bottom] = stamp_rows(target, stamp, y);
    for (int r = top; r < bottom; ++r) {
        const StampRow row = stamp_row(target, stamp, x, y, r);
        lay_columns(row, row.left);
    }
}

// Row `row` of the same alone, where it lands on the target.
void lay_stamp_row(const LayerRows& target, const StampPixels& stamp, int x, int y, int row)
{
    if (y + row < 0 || y + row >= target.height) return;
    const StampRow cut = stamp_row(target, stamp, x, y, row);
    lay_columns(cut, cut.left);
}

}  // namespace

#if VARONITE_WIDE_STAMPS
namespace {

// Eight pixels of source over at once, as source_over_four gives each four: the
// unpacking and packing keep to each half of the register, pixel for pixel.
__attribute__((target("avx2"))) inline __m256i source_over_eight(__m256i s, __m256i d)
{
    const __m256i zero = _mm256_setzero_si256();
    __m256i keep = _mm256_srli_epi32(_mm256_andnot_si256(s, _mm256_set1_epi32(-1)), 24);
    keep = _mm256_or_si256(keep, _mm256_slli_epi32(keep, 16));
    const auto times = [&](__m256i channels, __m256i factors) __attribute__((target("avx2"))) {
        const __m256i product = _mm256_mullo_epi16(channels, factors);
        return _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_add_epi16(product, _mm256_srli_epi16(product, 8)), _mm256_set1_epi16(0x80)), 8);
    };
    const __m256i low = times(_mm256_unpacklo_epi8(d, zero), _mm256_unpacklo_epi32(keep, keep));
    const __m256i high = times(_mm256_unpackhi_epi8(d, zero), _mm256_unpackhi_epi32(keep, keep));
    return _mm256_add_epi8(s, _mm256_packus_epi16(low, high));
}

// Whether a stamp at x lies wholly inside the target's columns in its window of eight.
inline bool inside_window(const LayerRows& target, const StampPixels& stamp, int x)
{
    const int from = x + stamp.window;
    return stamp.window >= 0 && from >= 0 && from + StampPixels::kWindow <= target.width;
}

// Row r of a stamp at (x, y) inside_window(), over the target in one step of eight pixels.
__attribute__((target("avx2"))) inline void lay_window_row(const LayerRows& target, const StampPixels& stamp, int x,
                                                           int y, int r)
{
    const uchar* source = stamp.bits + static_cast<qsizetype>(r) * stamp.bytes_per_line +
                          static_cast<qsizetype>(stamp.window) * static_cast<qsizetype>(sizeof(std::uint32_t));
    uchar* destination = target.first_row + static_cast<qsizetype>(y + r) * target.bytes_per_line +
                         static_cast<qsizetype>(x + stamp.window) * static_cast<qsizetype>(sizeof(std::uint32_t));
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source));
    auto* d = reinterpret_cast<__m256i*>(destination);
    _mm256_storeu_si256(d, source_over_eight(s, _mm256_loadu_si256(d)));
}

// lay_stamp, eight columns at a time where the processor has the wider registers.
__attribute__((target("avx2"))) void lay_stamp_wide(const LayerRows& target, const StampPixels& stamp, int x, int y)
{
    const auto [top, bottom] = stamp_rows(target, stamp, y);
    // Most stamps lie wholly inside the target's columns: each inked row in one step of
    // eight pixels, without the masked loads and stores the cut rows need.
    if (inside_window(target, stamp, x)) {
        for (int r = top; r < bottom; ++r) {
            const std::pair<int, int>& ink = stamp.ink[static_cast<std::size_t>(r)];
            if (ink.first <= ink.second) lay_window_row(target, stamp, x, y, r);
        }
        return;
    }
    for (int r = top; r < bottom; ++r) {
        const StampRow row = stamp_row(target, stamp, x, y, r);
        int left = row.left;
        for (; left + 7 <= row.right; left += 8) {
            const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row.source + left));
            auto* d = reinterpret_cast<__m256i*>(row.destination + left);
            _mm256_storeu_si256(d, source_over_eight(s, _mm256_loadu_si256(d)));
        }
        // The last few columns in one masked step: the pixels past the row's end are
        // neither read nor written (they may be another thread's tile).
        if (const int rest = row.right - left + 1; rest > 0) {
            const __m256i lanes = _mm256_cmpgt_epi32(_mm256_set1_epi32(rest), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
            const __m256i s = _mm256_maskload_epi32(reinterpret_cast<const int*>(row.source + left), lanes);
            auto* d = reinterpret_cast<int*>(row.destination + left);
            _mm256_maskstore_epi32(d, lanes, source_over_eight(s, _mm256_maskload_epi32(d, lanes)));
        }
    }
}

// lay_stamp_row, a stamp inside the target's columns in one step of eight pixels.
__attribute__((target("avx2"))) void lay_stamp_row_wide(const LayerRows& target, const StampPixels& stamp, int x,
                                                        int y, int row)
{
    if (y + row < 0 || y + row >= target.height) return;
    if (inside_window(target, stamp, x)) {
        lay_window_row(target, stamp, x, y, row);
        return;
    }
    const StampRow cut = stamp_row(target, stamp, x, y, row);
    lay_columns(cut, cut.left);
}

}  // namespace
#endif

LayStampRow stamp_row_layer()
{
#if VARONITE_WIDE_STAMPS
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide) return &lay_stamp_row_wide;
#endif
    return &lay_stamp_row;
}

LayStamp stamp_layer()
{
#if VARONITE_WIDE_STAMPS
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide) return &lay_stamp_wide;
#endif
    return &lay_stamp;
}

}  // namespace varonite

#pragma once
// A marker's stamp laid on rows of premultiplied pixels as the raster painter's
// source-over lays it, one by one or a crowded tile's worth at a time.

#include <QImage>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace varonite {

// A stamp's pixels as a worker thread reads them (a thread may not touch a pixmap),
// with each row's first and last column that changes anything.
struct StampPixels {
    QImage image;
    std::vector<std::pair<int, int>> ink;
    // The image's pixels as the stamp layer reads them, taken once: millions of stamps
    // would otherwise ask the image for each row.
    const uchar* bits = nullptr;
    qsizetype bytes_per_line = 0;
    int width = 0;
    int height = 0;
    // The first of eight columns that hold every row's ink, when there are such (a
    // marker's stamp is about nine pixels square); otherwise -1. Laid eight at a time,
    // a row's pixels outside its ink are clear and leave what lies beneath as it is.
    int window = -1;

    void take_pixels()
    {
        bits = image.constBits();
        bytes_per_line = image.bytesPerLine();
        width = image.width();
        height = image.height();
        int first = width, last = -1;
        for (const auto& [ink_first, ink_last] : ink) {
            if (ink_first > ink_last) continue;
            first = std::min(first, ink_first);
            last = std::max(last, ink_last);
        }
        window = -1;
        if (width >= kWindow && static_cast<int>(ink.size()) == height && first <= last) {
            const int start = std::min(first, width - kWindow);
            if (last <= start + kWindow - 1) window = start;
        }
    }
    static constexpr int kWindow = 8;
};

// Rows of premultiplied pixels a stamp is laid on.
struct LayerRows {
    uchar* first_row;
    qsizetype bytes_per_line;
    int width;
    int height;
};

// The stamp layer's way of laying one premultiplied stamp at full opacity on this
// processor (eight columns at a time where it has the wider registers), with its
// top-left at (x, y), cut at the rows' edges: per pixel what the raster painter's
// source-over gives (an opaque pixel replaces, a clear one leaves, any other adds itself
// to what lies beneath times its transparency).
using LayStamp = void (*)(const LayerRows&, const StampPixels&, int, int);
LayStamp stamp_layer();

// The same for row `row` of a stamp alone, where it lands on the target.
using LayStampRow = void (*)(const LayerRows&, const StampPixels&, int, int, int);
LayStampRow stamp_row_layer();

// A stamp's ink as bits of tile columns: bit k of rows[r] is column k of row r of the
// stamp (rows before top and from bottom on hold none).
struct StampBits {
    const std::uint64_t* rows = nullptr;
    int top = 0;
    int bottom = 0;
};

// Bits for columns x + k of a tile from bits for columns k of a stamp at x.
inline std::uint64_t at_column(std::uint64_t bits, int x)
{
    if (x >= 64 || x <= -64) return 0;
    return x >= 0 ? bits << x : bits >> -x;
}

// The most rows and columns of a tile whose stamps lay_settled_tile() lays.
inline constexpr int kSettledTileSide = 64;
// A tile laid by lay_settled_tile() takes this share of its stamps for the last ones.
inline constexpr std::size_t kSettledShare = 16;

// For a stamp of one symbol in one column (`key`), starting on row y of a tile: the
// rows of it that reach an open pixel (bit r: its row r), at y + kSettledTileSide.
struct OpenReach {
    std::size_t key = 0;
    std::array<std::uint64_t, 2 * kSettledTileSide> rows_from{};
};
// A tile's stamps start at most a tile's side left of it or above it.
inline constexpr std::size_t kStampColumns = 2 * kSettledTileSide;
inline constexpr std::uint32_t kNoReach = UINT32_MAX;

// What lay_settled_tile() works in, kept by a thread from tile to tile.
struct SettledTileRoom {
    std::vector<std::uint32_t> low, high;
    std::vector<OpenReach> reaches;
    std::vector<std::uint32_t> reach_index;
};

// A crowded tile's stamps, as laying each in turn on the clear tile would lay them, by
// what their last ones decide. Source-over is, channel by channel, a rising function of
// the pixel beneath (s + d × (255 - alpha) / 255, rounded), so the last stamps laid once
// on a clear tile and once on an opaque white one bound every pixel's outcome from below
// and above: where the two agree, nothing laid before shows. A pixel where they differ
// takes every stamp that reaches it: the earlier stamps' rows that reach any such pixel
// are laid in turn on the tile (clear at first), then the last stamps' rows that do, and
// the tile keeps those pixels and takes the others from the bounds. The tile is clear
// when asked; every stamp must be laid straight and have its ink as bits, and `hidden`
// marks those left out.
template <class Entry>
void lay_settled_tile(const LayerRows& tile, std::span<const std::span<Entry>> pieces, std::size_t count,
                      std::uint32_t hidden, const StampPixels* stamps, const StampBits* bits, LayStamp lay,
                      LayStampRow lay_row, SettledTileRoom& room)
{
    std::vector<std::uint32_t>& low = room.low;
    std::vector<std::uint32_t>& high = room.high;
    std::vector<OpenReach>& reaches = room.reaches;
    std::vector<std::uint32_t>& reach_index = room.reach_index;
    const int rows = tile.height, columns = tile.width;
    const auto pixels = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
    low.assign(pixels, 0u);
    high.assign(pixels, 0xffffffffu);
    const auto rows_of = [&](std::vector<std::uint32_t>& buffer) {
        const auto bytes_per_line = static_cast<qsizetype>(columns) * static_cast<qsizetype>(sizeof(std::uint32_t));
        return LayerRows{reinterpret_cast<uchar*>(buffer.data()), bytes_per_line, columns, rows};
    };
    const LayerRows low_rows = rows_of(low), high_rows = rows_of(high);
    // The stamps from piece `last_piece`, place `last_at`, on are the last ones.
    std::size_t last_piece = pieces.size(), last_at = 0;
    for (std::size_t wanted = count / kSettledShare; last_piece > 0 && wanted > 0;) {
        const std::size_t size = pieces[last_piece - 1].size();
        --last_piece;
        last_at = size > wanted ? size - wanted : 0;
        wanted -= size - last_at;
    }
    const auto each_stamp = [&](bool last_ones, auto&& visit) {
        const std::size_t begin = last_ones ? last_piece : 0;
        const std::size_t end = last_ones ? pieces.size() : std::min(last_piece + 1, pieces.size());
        for (std::size_t piece = begin; piece < end; ++piece) {
            const std::span<Entry> stamps_here = pieces[piece];
            const std::size_t from = last_ones && piece == last_piece ? last_at : 0;
            const std::size_t to = !last_ones && piece == last_piece ? last_at : stamps_here.size();
            for (std::size_t k = from; k < to; ++k)
                if (stamps_here[k].look != hidden) visit(stamps_here[k]);
        }
    };
    each_stamp(true, [&](const Entry& stamp) {
        lay(low_rows, stamps[stamp.look], stamp.x, stamp.y);
        lay(high_rows, stamps[stamp.look], stamp.x, stamp.y);
    });
    // The pixels the last stamps leave open, by row.
    std::array<std::uint64_t, kSettledTileSide> open{};
    bool any_open = false;
    for (int y = 0; y < rows; ++y) {
        std::uint64_t row_open = 0;
        const std::size_t first = static_cast<std::size_t>(y) * static_cast<std::size_t>(columns);
        for (int x = 0; x < columns; ++x)
            if (low[first + static_cast<std::size_t>(x)] != high[first + static_cast<std::size_t>(x)])
                row_open |= std::uint64_t{1} << x;
        open[static_cast<std::size_t>(y)] = row_open;
        any_open = any_open || row_open != 0;
    }
    if (any_open) {
        // Whether a stamp reaches an open pixel, asked once for each of its symbol and
        // column and answered for every row it may start on: a crowded tile holds
        // hundreds of thousands of stamps of a few symbols in a few columns.
        reaches.clear();
        const auto reach_of = [&](const Entry& stamp) -> const OpenReach& {
            const std::size_t key = static_cast<std::size_t>(stamp.look) * kStampColumns +
                                    static_cast<std::size_t>(stamp.x + kSettledTileSide);
            if (key >= reach_index.size()) reach_index.resize(key + 1, kNoReach);
            std::uint32_t& place = reach_index[key];
            if (place != kNoReach && place < reaches.size() && reaches[place].key == key) return reaches[place];
            place = static_cast<std::uint32_t>(reaches.size());
            OpenReach& found = reaches.emplace_back();
            found.key = key;
            const StampBits& ink = bits[stamp.look];
            for (int y = -kSettledTileSide; y < rows; ++y) {
                std::uint64_t reaching = 0;
                for (int r = std::max(ink.top, -y); r < std::min(ink.bottom, rows - y); ++r)
                    if (open[static_cast<std::size_t>(y + r)] & at_column(ink.rows[r], stamp.x))
                        reaching |= std::uint64_t{1} << r;
                found.rows_from[static_cast<std::size_t>(y + kSettledTileSide)] = reaching;
            }
            return found;
        };
        // The rows of every stamp, in turn, that reach an open pixel.
        const auto lay_open_rows = [&](const Entry& stamp) {
            const int at = stamp.y + kSettledTileSide;
            if (at < 0 || at >= 2 * kSettledTileSide) return;
            for (std::uint64_t reaching = reach_of(stamp).rows_from[static_cast<std::size_t>(at)]; reaching != 0;
                 reaching &= reaching - 1)
                lay_row(tile, stamps[stamp.look], stamp.x, stamp.y, std::countr_zero(reaching));
        };
        each_stamp(false, lay_open_rows);
        each_stamp(true, lay_open_rows);
    }
    for (int y = 0; y < rows; ++y) {
        auto* const row =
            reinterpret_cast<std::uint32_t*>(tile.first_row + static_cast<qsizetype>(y) * tile.bytes_per_line);
        const std::uint32_t* const settled =
            low.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(columns);
        const std::uint64_t row_open = open[static_cast<std::size_t>(y)];
        for (int x = 0; x < columns; ++x)
            if (!((row_open >> x) & 1u)) row[x] = settled[x];
    }
}

}  // namespace varonite

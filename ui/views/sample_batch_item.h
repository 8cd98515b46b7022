#pragma once
// One scene item per layer that paints every sample marker (and, for series views,
// every sample line) of a render, instead of one scene item per sample. Markers that
// look alike share one symbol: its outline path is built once and, while the view
// only translates and scales, stamped from a pixmap cached for the current zoom.
// A uniform grid over the marker positions, built when first asked, answers "which
// marker is under the pointer" and "which markers lie in this rectangle" without
// walking them all.
//
// The same item draws the selection halos as rings, so a selection change replaces
// the small halo layer and leaves the marker layer untouched.

#include "core/warm_pages.h"
#include "diagrams/render_primitives.h"

#include <QGraphicsItem>
#include <QPen>
#include <QPixmap>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QTransform>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace varonite {

// A marker given by its position and the index of its look in a list of looks.
struct LookedMarker {
    QPointF position;
    std::uint32_t look = 0;
};

// A marker as a layer keeps it: its position in single precision, which places it on
// the screen to a ten-thousandth of a pixel, and the index of its look. Half the room
// of a LookedMarker, for layers of millions of markers.
struct PackedMarker {
    float x = 0.0f;
    float y = 0.0f;
    std::uint32_t look = 0;

    static PackedMarker from(const QPointF& position, std::uint32_t look)
    {
        return PackedMarker{static_cast<float>(position.x()), static_cast<float>(position.y()), look};
    }
    QPointF position() const { return QPointF(x, y); }
};

// Tens of millions of markers are hundreds of megabytes: their pages are handed on to
// the next step that needs as many (core/warm_pages.h).
using PackedMarkers = std::vector<PackedMarker, WarmAllocator<PackedMarker>>;

// Positions of markers bucketed in square cells; indices refer to the order the
// markers were given in.
class MarkerSpatialIndex {
public:
    MarkerSpatialIndex() = default;
    // `reach` is the largest distance from a position at which it can still be hit
    // or drawn; it sets the cell size.
    void build(std::span<const PackedMarker> markers, double reach);
    void clear();
    bool empty() const { return _count == 0; }

    // Calls `visit` with each index whose cell touches the rectangle (a superset).
    void visit_candidates(const QRectF& rect, const std::function<void(std::uint32_t)>& visit) const;

private:
    int cell_of(double value, double origin, int cells) const;

    QRectF _extent;
    double _cell = 1.0;
    double _inverse_cell = 1.0;
    int _columns = 0;
    int _rows = 0;
    std::size_t _count = 0;
    std::vector<std::uint32_t> _cell_start;  // _columns * _rows + 1 offsets into _entries
    std::vector<std::uint32_t> _entries;
    // The positions themselves stay with the caller (a layer keeps one per marker).
};

class DrawnSamplePoints;

class SampleBatchItem : public QGraphicsItem {
public:
    SampleBatchItem(std::vector<RenderPolyline> lines, const std::vector<RenderPoint>& points, const Rect& bounds);
    ~SampleBatchItem() override;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // Replaces the content in place; the geometry change is announced only when the
    // bounds differ.
    void set_render_items(std::vector<RenderPolyline> lines, const std::vector<RenderPoint>& points,
                          const Rect& bounds);
    // As set_render_items without lines, for the points a view draws.
    void set_drawn_points(const DrawnSamplePoints& points, const Rect& bounds);
    // Markers that share a few looks: `looks` holds one point per look (its position is
    // not read) and each marker names one; the same picture as set_render_items with
    // one point per marker. When the item already draws exactly these markers within
    // these bounds it is left as it is, cached stamps included, and false is answered.
    // The list is taken over (its memory becomes the item's), not copied.
    bool set_looked_markers(const std::vector<RenderPoint>& looks, std::vector<LookedMarker> markers,
                            const Rect& bounds);
    // As above, with the looks where they already are (none is copied).
    bool set_looked_markers(std::span<const RenderPoint* const> looks, std::vector<LookedMarker> markers,
                            const Rect& bounds);
    // As above, for markers already packed as the layer keeps them.
    bool set_looked_markers(std::span<const RenderPoint* const> looks, PackedMarkers markers,
                            const Rect& bounds);
    // Rings of the given radius (scene units) and pen about each centre: halos.
    void set_rings(const std::vector<std::pair<QPointF, double>>& rings, const QPen& pen);

    // Paints one marker as the writers draw it, without any cache.
    static void _paint_marker(QPainter* painter, const RenderPoint& point);

    // Number of separate scene items this one stands in for.
    std::size_t item_count_replaced() const { return _lines.size() + _markers.size(); }
    std::size_t marker_count() const { return _markers.size(); }
    double average_paint_seconds() const { return paint_count ? total_paint_seconds / paint_count : 0.0; }

    // Index (in the order given) of the marker whose hit circle holds the scene
    // point: its drawn size at this zoom plus the usual screen allowance; nearest
    // first, the earlier one on a tie.
    std::optional<std::size_t> marker_at(const QPointF& scene_point, double view_scale) const;
    // Indices of the markers whose centre lies in the scene rectangle, ascending.
    std::vector<std::uint32_t> markers_in(const QRectF& scene_rect) const;
    QPointF marker_position(std::size_t index) const { return _markers[index].position(); }

    // Markers whose every drawn pixel a later opaque marker overwrites are left out
    // when stamping; the picture is the same either way (tests paint both).
    bool skip_hidden_markers = true;
    // Many stamps into the view's cache are laid by a few threads, each on its own
    // rows of one layer that then goes onto the cache; the same pixels as one by one.
    bool stamp_on_threads = true;
    // A crowded tile of those threads is laid by what its last stamps decide, where
    // nothing laid before them shows; the same pixels as laying every one.
    bool settle_crowded_tiles = true;
    // Tiles the last stamped paint laid so (for tests).
    std::size_t last_settled_tile_count = 0;
    // Markers stamped by the last stamped paint (after leaving out the hidden ones).
    std::size_t last_stamped_count = 0;
    bool last_stamped_on_threads = false;

    int paint_count = 0;
    double total_paint_seconds = 0.0;
    double last_paint_seconds = 0.0;

private:
    struct Symbol;
    // Inside the item a marker's `look` names its symbol.
    using Marker = PackedMarker;

    std::uint32_t symbol_for(const RenderPoint& point);
    template <class Points>
    void fill_markers(const Points& points, const Rect& bounds);
    void rebuild_index();
    void paint_markers_stamped(QPainter* painter, const QRectF& exposed);
    // Markers (symbol and stamp position in device pixels) that change the picture, in
    // drawing order. The symbol is held here rather than read through the marker: the
    // markers of a crowded tile lie far apart in the list.
    struct Stamped {
        std::uint32_t look;
        int x;
        int y;
    };
    // The same for a stamp listed in a tile of the layer, placed from the tile's own
    // top-left pixel: a stamp that reaches a tile lies within a few hundred pixels of
    // it (larger stamps are never laid in tiles), and the tens of millions of entries
    // of a crowded page take two thirds of the room, all of it fresh memory.
    struct TileStamped {
        std::uint32_t look;
        std::int16_t x;
        std::int16_t y;
    };
    // The look of a stamp found hidden, which is not laid.
    static constexpr std::uint32_t kHiddenLook = UINT32_MAX;
    void paint_markers_plain(QPainter* painter, const QRectF& exposed);
    // Where each visible marker's stamp goes, in device pixels, under a transform that
    // only scales and moves (as stamps ask).
    class StampPlacement;
    // Where the stamps go among the pixels `to_pixels` maps the markers to, `ratio` of
    // them to a unit of the stamps' offsets.
    StampPlacement stamp_placement(const QTransform& to_pixels, const QRectF& visible, double ratio = 1.0) const;
    std::vector<Stamped> markers_to_stamp(const QTransform& to_pixels, const QRectF& visible,
                                          double ratio = 1.0) const;
    // Moves to the front of `stamps` (in drawing order), in order, the ones that change
    // a pixel of the area (its top-left at `origin` in stamp positions) that no later
    // opaque pixel overwrites, and answers how many those are; stops looking once
    // fewer than a quarter of the last `trial` stamps looked at were hidden.
    std::size_t drop_hidden(std::span<Stamped> stamps, const QSize& area, const QPoint& origin,
                            std::size_t trial) const;
    // The same for stamps in pieces laid one after another: the hidden ones are given
    // kHiddenLook where they lie, and their count is answered.
    template <class Entry>
    std::size_t mark_hidden(std::span<const std::span<Entry>> pieces, const QSize& area, const QPoint& origin,
                            std::size_t trial) const;
    // Lays the stamps of the markers `to_pixels` maps into the device's pixels (`ratio`
    // of them to a unit of the painter's, reset) in tiles on a few threads.
    void stamp_in_tiles(QPainter* painter, const QTransform& to_pixels, const QRectF& visible, const QSize& device,
                        bool skip_hidden, double ratio = 1.0);

    std::vector<RenderPolyline> _lines;
    PackedMarkers _markers;
    std::vector<std::unique_ptr<Symbol>> _symbols;
    // One look per symbol when the markers came through set_looked_markers, else empty.
    std::vector<RenderPoint> _symbol_looks;
    QRectF _bounds;
    double _largest_reach = 0.0;  // scene units: largest outer radius plus half a pen
    // Built at the first hit test after the markers change, not when they are set: a
    // page that is only looked at never pays for it.
    mutable MarkerSpatialIndex _index;
    mutable bool _index_stale = false;
    const MarkerSpatialIndex& index() const;
};

}  // namespace varonite

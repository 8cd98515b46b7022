#include "ui/views/sample_batch_item.h"
#include "core/background_disposal.h"

#include "platform/thread_parts.h"
#include "platform/memory_allocator.h"

#include "core/symbols.h"
#include "diagrams/markers.h"
#include "ui/views/drawn_sample_points.h"
#include "ui/views/marker_drawing.h"
#include "ui/views/stamp_laying.h"
#include "core/warm_pages.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPaintDevice>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <functional>
#include <numeric>
#include <optional>
#include <type_traits>
#include <utility>

namespace varonite {

// ---- spatial index -------------------------------------------------------------------

namespace {

// Cells per axis stay bounded, so a few far-off markers cannot make the grid huge.
constexpr int MAX_CELLS_PER_AXIS = 1024;
// Fewer markers than this are indexed by one thread: more would not pay for themselves.
constexpr std::size_t MIN_MARKERS_INDEXED_ON_THREADS = 65536;

// Work cut in slices, one per worker, each counting its items per bucket in its own
// row of `slots` ([worker][bucket]): turns those counts into each worker's first place
// in every bucket (buckets in order and, within one, workers in order, so the places are
// those one worker would give), and sets `starts` to each bucket's first place and,
// last, the total.
template <class Count>
void place_counts(std::vector<Count>& slots, std::size_t buckets, unsigned workers, std::vector<Count>& starts)
{
    starts.assign(buckets + 1, 0);
    Count total = 0;
    for (std::size_t bucket = 0; bucket < buckets; ++bucket) {
        starts[bucket] = total;
        for (unsigned w = 0; w < workers; ++w) {
            const Count count = slots[w * buckets + bucket];
            slots[w * buckets + bucket] = total;
            total += count;
        }
    }
    starts[buckets] = total;
}

}  // namespace

void MarkerSpatialIndex::clear()
{
    _count = 0;
    _columns = _rows = 0;
    _cell_start.clear();
    _entries.clear();
}

int MarkerSpatialIndex::cell_of(double value, double origin, int cells) const
{
    // A product rather than a quotient: markers and queries go through this one
    // function, and it keeps order, so a rectangle's cells still hold every marker in it.
    const double cell = std::floor((value - origin) * _inverse_cell);
    if (!(cell >= 0.0)) return 0;  // also NaN
    return static_cast<int>(std::min<double>(cell, cells - 1));
}

void MarkerSpatialIndex::build(std::span<const PackedMarker> markers, double reach)
{
    clear();
    _count = markers.size();
    if (_count == 0) return;
    double left = markers.front().x, right = left, top = markers.front().y, bottom = top;
    for (const PackedMarker& marker : markers) {
        const QPointF p = marker.position();
        if (!std::isfinite(p.x()) || !std::isfinite(p.y())) continue;
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    if (!std::isfinite(left) || !std::isfinite(top)) left = right = top = bottom = 0.0;
    _extent = QRectF(QPointF(left, top), QPointF(right, bottom));
    // About four markers' reach per cell, but never more cells than the bound allows.
    const double span = std::max(_extent.width(), _extent.height());
    _cell = std::max({reach * 4.0, span / MAX_CELLS_PER_AXIS, 1e-6});
    _inverse_cell = 1.0 / _cell;
    _columns = std::max(1, static_cast<int>(std::ceil(_extent.width() / _cell)) + 1);
    _rows = std::max(1, static_cast<int>(std::ceil(_extent.height() / _cell)) + 1);
    _columns = std::min(_columns, MAX_CELLS_PER_AXIS + 1);
    _rows = std::min(_rows, MAX_CELLS_PER_AXIS + 1);
    const std::size_t cells = static_cast<std::size_t>(_columns) * static_cast<std::size_t>(_rows);
    // A marker's cell is worked out twice (count, then place) rather than kept: the
    // index holds one entry per marker and little more, even while it is built.
    const auto cell_index = [&](const QPointF& p) {
        return static_cast<std::size_t>(cell_of(p.y(), top, _rows)) * static_cast<std::size_t>(_columns) +
               static_cast<std::size_t>(cell_of(p.x(), left, _columns));
    };
    // Many markers over few cells are counted and placed by a few threads, each on its
    // own slice of the markers with counts of its own; a slice's entries follow those
    // of the slices before it in every cell, so the entries are as one thread lays them.
    const unsigned hardware = static_cast<unsigned>(std::clamp<std::size_t>(processor_count(), 1, 8));
    const unsigned workers = _count >= MIN_MARKERS_INDEXED_ON_THREADS && cells * hardware <= _count ? hardware : 1u;
    const std::size_t slice = (_count + workers - 1) / workers;
    std::vector<std::uint32_t> slots(cells * workers, 0);  // [worker][cell]: a count, then a fill position
    const auto on_slices = [&](const std::function<void(std::size_t, std::size_t, std::uint32_t*)>& work) {
        const auto run = [&](unsigned w) {
            const std::size_t begin = std::min(_count, slice * w);
            work(begin, std::min(_count, begin + slice), slots.data() + w * cells);
        };
        run_parts_on_threads(workers, [&run](std::size_t w) { run(static_cast<unsigned>(w)); });
    };
    on_slices([&](std::size_t begin, std::size_t end, std::uint32_t* counts) {
        for (std::size_t i = begin; i < end; ++i) ++counts[cell_index(markers[i].position())];
    });
    place_counts(slots, cells, workers, _cell_start);
    _entries.resize(_count);
    on_slices([&](std::size_t begin, std::size_t end, std::uint32_t* fill) {
        for (std::size_t i = begin; i < end; ++i)
            _entries[fill[cell_index(markers[i].position())]++] = static_cast<std::uint32_t>(i);
    });
}

void MarkerSpatialIndex::visit_candidates(const QRectF& rect, const std::function<void(std::uint32_t)>& visit) const
{
    if (_count == 0) return;
    const QRectF grown = rect.normalized();
    if (grown.right() < _extent.left() - _cell || grown.left() > _extent.right() + _cell ||
        grown.bottom() < _extent.top() - _cell || grown.top() > _extent.bottom() + _cell) {
        return;
    }
    const int c0 = cell_of(grown.left(), _extent.left(), _columns);
    const int c1 = cell_of(grown.right(), _extent.left(), _columns);
    const int r0 = cell_of(grown.top(), _extent.top(), _rows);
    const int r1 = cell_of(grown.bottom(), _extent.top(), _rows);
    for (int row = r0; row <= r1; ++row) {
        for (int column = c0; column <= c1; ++column) {
            const std::size_t cell = static_cast<std::size_t>(row) * _columns + column;
            for (std::uint32_t e = _cell_start[cell]; e < _cell_start[cell + 1]; ++e) visit(_entries[e]);
        }
    }
}


// ---- symbols -----------------------------------------------------------------------------

struct SampleBatchItem::Symbol {
    QPainterPath fill_path;     // closed outline (ellipse or polygon), filled and stroked
    QPainterPath stroke_path;   // open segments (crosses), stroked only
    QPen pen;
    QBrush brush;
    double opacity = 1.0;
    double radius = 0.0;        // the marker's own radius (hit test)
    double outer_factor = 1.0;  // outline reach beyond the radius (hit test)
    double reach = 0.0;         // drawn extent from the centre, pen included
    // Stamp of the symbol at one device scale.
    QPixmap stamp;
    double stamp_scale = 0.0;
    QPointF stamp_offset;  // device offset of the stamp's top-left from the centre
    // Per row of the stamp: the pixels it changes (any alpha) and one run of pixels it
    // covers fully (alpha 255), as first and last column; first > last when none.
    struct StampRow {
        int ink_first = 0, ink_last = -1;
        int solid_first = 0, solid_last = -1;
    };
    std::vector<StampRow> stamp_rows;
    // The same rows as bits (bit k: column k) when the stamp is at most 64 wide;
    // rows before ink_top and from ink_bottom on change nothing.
    std::vector<std::uint64_t> ink_bits, solid_bits;
    int ink_top = 0, ink_bottom = 0;
};

namespace {

// What makes two markers look alike.
struct SymbolKey {
    QString shape;
    QString fill_color;
    QString edge_color;
    double radius;
    double edge_width;
    double opacity;
    bool operator==(const SymbolKey&) const = default;
};

size_t qHash(const SymbolKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.shape, key.fill_color, key.edge_color, key.radius, key.edge_width, key.opacity);
}

SymbolKey symbol_key(const RenderPoint& point)
{
    return SymbolKey{point.shape,  point.fill_color,  point.edge_color,
                     point.radius, point.edge_width, item_opacity(point.opacity)};
}

// Marker `i` of a list: its look (all but position, sample id and tooltip) and its
// position, read in place.
const RenderPoint& listed_look(const std::vector<RenderPoint>& points, std::size_t i)
{
    return points[i];
}
const RenderPoint& listed_look(const DrawnSamplePoints& points, std::size_t i)
{
    return points.look(i);
}
const Point& listed_position(const std::vector<RenderPoint>& points, std::size_t i)
{
    return points[i].position;
}
const Point& listed_position(const DrawnSamplePoints& points, std::size_t i)
{
    return points.position(i);
}

// symbol_key(a) == symbol_key(b) without building the keys.
bool same_symbol(const RenderPoint& a, const RenderPoint& b)
{
    return a.radius == b.radius && a.edge_width == b.edge_width && item_opacity(a.opacity) == item_opacity(b.opacity) &&
           a.shape == b.shape && a.fill_color == b.fill_color && a.edge_color == b.edge_color;
}

void draw_symbol(QPainter* painter, const QPainterPath& fill_path, const QPainterPath& stroke_path, const QPen& pen,
                 const QBrush& brush)
{
    if (!fill_path.isEmpty()) {
        painter->setPen(pen);
        painter->setBrush(brush);
        painter->drawPath(fill_path);
    }
    if (!stroke_path.isEmpty()) {
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(stroke_path);
    }
}

// Above this many device pixels a stamp costs more than it saves.
constexpr double MAX_STAMP_EXTENT_PX = 256.0;
// Fewer stamps than this are laid one by one: threads would not pay for themselves.
constexpr std::size_t MIN_STAMPS_ON_THREADS = 4096;
// Markers looked at (from the last) before the search for hidden ones may give up.
constexpr std::size_t HIDDEN_SEARCH_TRIAL = 65536;
constexpr std::size_t HIDDEN_SEARCH_TRIAL_IN_TILE = 4096;
// A tile whose stamps cover each of its pixels this many times over, on average, is
// laid by what its last ones decide: each pixel of a crowd is then covered often enough
// by the last of them. Scattered stamps (a cloud of markers most of which are hidden)
// leave most pixels to every stamp's rows, which costs more than laying each.
constexpr std::size_t SETTLED_TILE_COVERS = 64;
// At most this many symbols: a settled tile asks once for each symbol and column it
// holds, and keeps the answers (a project whose samples each have a colour of their own
// has as many symbols as samples).
constexpr std::size_t SETTLED_MOST_SYMBOLS = 64;
// The most stamps a tile's list takes room for at a time, and the most bytes of the
// blocks each thread carves that room from; a layer of few markers takes less.
constexpr std::size_t MOST_STAMPS_PER_BLOCK = 2048;
constexpr std::size_t FEWEST_STAMPS_PER_BLOCK = 64;
constexpr std::size_t MOST_STAMP_POOL_BYTES = std::size_t{4} << 20;
constexpr std::size_t FEWEST_STAMP_POOL_BYTES = std::size_t{64} << 10;
// Rows and columns of the layer a thread takes at a time (as powers of two). On a few
// processors tiles are taller: a marker's stamp then crosses fewer tiles' edges, each
// crossing an entry more to write, read and lay; on many, more tiles keep them busy.
constexpr int STAMP_TILE_ROW_SHIFT = 5;
constexpr int STAMP_TILE_ROW_SHIFT_ON_FEW = 6;
constexpr std::size_t FEW_STAMPING_PROCESSORS = 4;
constexpr int STAMP_TILE_COLUMN_SHIFT = 6;
constexpr int STAMP_TILE_COLUMNS = 1 << STAMP_TILE_COLUMN_SHIFT;

// std::round to an int, without the library call: the truncation is exact, and so is
// the difference from it (the two lie within one of each other, of one sign). Positions
// far off the layer (or not a number) are kept far off it. The half is added as a
// comparison's 0 or 1, not by a branch: a marker's row is as good as random, and a
// branch on it would be mispredicted for every other one of millions of markers.
inline int round_half_away(double value)
{
    if (!(value > -1e9 && value < 1e9)) return value > 0.0 ? 1000000000 : -1000000000;
    const auto whole = static_cast<long long>(value);
    const double part = value - static_cast<double>(whole);
    return static_cast<int>(whole + static_cast<long long>(part >= 0.5) - static_cast<long long>(part <= -0.5));
}

}  // namespace

SampleBatchItem::SampleBatchItem(std::vector<RenderPolyline> lines, const std::vector<RenderPoint>& points,
                                 const Rect& bounds)
{
    setZValue(0.0);
    set_render_items(std::move(lines), points, bounds);
}

SampleBatchItem::~SampleBatchItem() = default;

QRectF SampleBatchItem::boundingRect() const { return _bounds; }

std::uint32_t SampleBatchItem::symbol_for(const RenderPoint& point)
{
    auto symbol = std::make_unique<Symbol>();
    const Point zero{0.0, 0.0};
    if (marker_base_shape(point.shape) == QLatin1String("circle")) {
        symbol->fill_path.addEllipse(QPointF(0.0, 0.0), point.radius, point.radius);
    } else {
        const PointList polygon = marker_polygon(point.shape, zero, point.radius);
        if (!polygon.empty()) {
            QPolygonF outline;
            for (const Point& p : polygon) outline.append(QPointF(p.x, p.y));
            outline.append(outline.front());
            symbol->fill_path.addPolygon(outline);
            symbol->fill_path.closeSubpath();
        }
        for (const Segment& segment : marker_segments(point.shape, zero, point.radius)) {
            symbol->stroke_path.moveTo(segment.first.x, segment.first.y);
            symbol->stroke_path.lineTo(segment.second.x, segment.second.y);
        }
    }
    symbol->pen = point_pen(point);
    symbol->brush = point_brush(point);
    symbol->opacity = item_opacity(point.opacity);
    symbol->radius = point.radius;
    symbol->outer_factor = marker_outer_radius_factors().value(marker_base_shape(point.shape), 1.0);
    const QRectF extent = symbol->fill_path.boundingRect().united(symbol->stroke_path.boundingRect());
    const double half_pen = std::max(0.0, point.edge_width) / 2.0;
    symbol->reach = std::max({std::abs(extent.left()), std::abs(extent.right()), std::abs(extent.top()),
                              std::abs(extent.bottom()), point.radius * symbol->outer_factor}) +
                    half_pen;
    _symbols.push_back(std::move(symbol));
    return static_cast<std::uint32_t>(_symbols.size() - 1);
}

template <class Points>
void SampleBatchItem::fill_markers(const Points& points, const Rect& bounds)
{
    const QRectF new_bounds(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top);
    if (new_bounds != _bounds) {
        prepareGeometryChange();
        _bounds = new_bounds;
    }
    _symbols.clear();
    _symbol_looks.clear();
    // Every marker is written below, in place.
    _markers.clear();
    _markers.resize(points.size());
    QHash<SymbolKey, std::uint32_t> symbols;
    // A record's points share a few looks, kept once in the record: a look met before is
    // known by its address, not by a key of its texts (a million markers of alternating
    // groups would otherwise copy and hash three texts each).
    constexpr bool shared_looks = std::is_same_v<Points, DrawnSamplePoints>;
    QHash<const RenderPoint*, std::uint32_t> symbol_of_look;
    const auto symbol_of_known_look = [&](const RenderPoint& look) -> const std::uint32_t* {
        if constexpr (!shared_looks) return nullptr;
        const auto found = symbol_of_look.constFind(&look);
        return found == symbol_of_look.cend() ? nullptr : &*found;
    };
    // Neighbouring markers mostly belong to one sample and look alike: a repeat of the
    // previous look needs no key and no hash.
    const RenderPoint* previous = nullptr;
    std::uint32_t previous_symbol = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // The look (every field a symbol reads) lives as long as `points`.
        const RenderPoint& point = listed_look(points, i);
        std::uint32_t symbol = 0;
        if (previous && (previous == &point || same_symbol(*previous, point))) {
            symbol = previous_symbol;
        } else if (const std::uint32_t* known = symbol_of_known_look(point)) {
            symbol = *known;
        } else {
            const SymbolKey key = symbol_key(point);
            auto found = symbols.constFind(key);
            if (found == symbols.cend()) {
                symbol = symbol_for(point);
                symbols.insert(key, symbol);
            } else {
                symbol = *found;
            }
            if (shared_looks) symbol_of_look.insert(&point, symbol);
        }
        previous = &point;
        previous_symbol = symbol;
        const Point& position = listed_position(points, i);
        _markers[i] = Marker::from(QPointF(position.x, position.y), symbol);
    }
    rebuild_index();
    update();
}

void SampleBatchItem::set_render_items(std::vector<RenderPolyline> lines, const std::vector<RenderPoint>& points,
                                       const Rect& bounds)
{
    _lines = std::move(lines);
    fill_markers(points, bounds);
}

void SampleBatchItem::set_drawn_points(const DrawnSamplePoints& points, const Rect& bounds)
{
    _lines.clear();
    fill_markers(points, bounds);
}

bool SampleBatchItem::set_looked_markers(const std::vector<RenderPoint>& looks, std::vector<LookedMarker> markers,
                                         const Rect& bounds)
{
    std::vector<const RenderPoint*> listed;
    listed.reserve(looks.size());
    for (const RenderPoint& look : looks) listed.push_back(&look);
    return set_looked_markers(listed, std::move(markers), bounds);
}

bool SampleBatchItem::set_looked_markers(std::span<const RenderPoint* const> looks, std::vector<LookedMarker> markers,
                                         const Rect& bounds)
{
    PackedMarkers packed;
    packed.reserve(markers.size());
    for (const LookedMarker& marker : markers) packed.push_back(PackedMarker::from(marker.position, marker.look));
    std::vector<LookedMarker>().swap(markers);
    return set_looked_markers(looks, std::move(packed), bounds);
}

bool SampleBatchItem::set_looked_markers(std::span<const RenderPoint* const> looks, PackedMarkers markers,
                                         const Rect& bounds)
{
    static const RenderPoint no_look{};
    const auto look_at = [&looks](std::size_t index) -> const RenderPoint& {
        return index < looks.size() && looks[index] ? *looks[index] : no_look;
    };
    // Symbols are numbered in order of first use, as set_render_items numbers them;
    // looks that draw alike share one. Each marker's look becomes its symbol in place.
    constexpr std::uint32_t unassigned = UINT32_MAX;
    constexpr std::size_t kSymbolsCompared = 16;
    std::vector<std::uint32_t> symbol_of_look(looks.size() + 1, unassigned);
    std::vector<RenderPoint> symbol_looks;
    QHash<SymbolKey, std::uint32_t> symbols;
    // The symbol a look draws with among those found so far, if any: a million samples'
    // looks draw in a dozen ways, and compared field by field with the few symbols so
    // far a look needs no key of three texts and no hash. Symbols so found are alike in
    // no two, so a look matches one at most.
    const auto known_symbol = [&](const RenderPoint& point) -> std::uint32_t {
        if (symbol_looks.size() <= kSymbolsCompared) {
            const auto alike = std::find_if(symbol_looks.begin(), symbol_looks.end(),
                                            [&point](const RenderPoint& known) { return same_symbol(known, point); });
            return alike == symbol_looks.end() ? unassigned : static_cast<std::uint32_t>(alike - symbol_looks.begin());
        }
        const auto found = symbols.constFind(symbol_key(point));
        return found == symbols.cend() ? unassigned : *found;
    };
    const auto settle = [&](std::uint32_t look, std::uint32_t known) {
        std::uint32_t& symbol = symbol_of_look[look];
        if (symbol != unassigned) return;
        const RenderPoint& point = look_at(look);
        symbol = known != unassigned ? known : known_symbol(point);
        if (symbol != unassigned) return;
        symbol = static_cast<std::uint32_t>(symbol_looks.size());
        symbols.insert(symbol_key(point), symbol);
        symbol_looks.push_back(point);
    };
    // Markers mostly come in runs of one look: the looks that start a run are found side
    // by side. The first stretch's settle the symbols in order of first use; the later
    // stretches' are matched with those side by side, and then settled in order, a look
    // that matched none (or a symbol found since) exactly as if met alone.
    const std::size_t stretches = balanced_stretches_for(markers.size(), MIN_STAMPS_ON_THREADS);
    std::vector<std::vector<std::uint32_t>> heads(stretches);
    run_in_stretches(markers.size(), stretches, [&](std::size_t k, std::size_t begin, std::size_t end) {
        std::uint32_t previous = unassigned;
        for (std::size_t i = begin; i < end; ++i) {
            const auto look = static_cast<std::uint32_t>(std::min<std::size_t>(markers[i].look, looks.size()));
            if (look == previous) continue;
            previous = look;
            heads[k].push_back(look);
        }
    });
    if (!heads.empty())
        for (const std::uint32_t look : heads.front()) settle(look, unassigned);
    std::vector<std::vector<std::uint32_t>> matched(heads.size());
    run_in_stretches(heads.size(), heads.size(), [&](std::size_t k, std::size_t, std::size_t) {
        if (k == 0) return;
        matched[k].reserve(heads[k].size());
        for (const std::uint32_t look : heads[k])
            matched[k].push_back(symbol_of_look[look] != unassigned ? symbol_of_look[look]
                                                                     : known_symbol(look_at(look)));
    });
    for (std::size_t k = 1; k < heads.size(); ++k)
        for (std::size_t j = 0; j < heads[k].size(); ++j) settle(heads[k][j], matched[k][j]);
    run_in_stretches(markers.size(), stretches,
                     [&](std::size_t, std::size_t begin, std::size_t end) {
                         for (std::size_t i = begin; i < end; ++i)
                             markers[i].look = symbol_of_look[std::min<std::size_t>(markers[i].look, looks.size())];
                     });

    const QRectF new_bounds(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top);
    const auto same_marker = [](const Marker& a, const Marker& b) {
        return a.look == b.look && a.x == b.x && a.y == b.y;
    };
    const auto same_look = [](const RenderPoint& a, const RenderPoint& b) { return symbol_key(a) == symbol_key(b); };
    if (new_bounds == _bounds && _lines.empty() && _symbol_looks.size() == _symbols.size() &&
        std::equal(symbol_looks.begin(), symbol_looks.end(), _symbol_looks.begin(), _symbol_looks.end(), same_look) &&
        std::equal(markers.begin(), markers.end(), _markers.begin(), _markers.end(), same_marker))
        return false;

    if (new_bounds != _bounds) {
        prepareGeometryChange();
        _bounds = new_bounds;
    }
    _lines.clear();
    _symbols.clear();
    for (const RenderPoint& point : symbol_looks) symbol_for(point);
    _symbol_looks = std::move(symbol_looks);
    // Assigning frees the old list before the index is rebuilt.
    _markers = std::move(markers);
    rebuild_index();
    update();
    return true;
}

void SampleBatchItem::set_rings(const std::vector<std::pair<QPointF, double>>& rings, const QPen& pen)
{
    _lines.clear();
    _symbols.clear();
    _symbol_looks.clear();
    _markers.clear();
    _markers.reserve(rings.size());
    QHash<double, std::uint32_t> symbols;
    for (const auto& [centre, radius] : rings) {
        auto found = symbols.constFind(radius);
        std::uint32_t index = 0;
        if (found == symbols.cend()) {
            auto symbol = std::make_unique<Symbol>();
            symbol->fill_path.addEllipse(QPointF(0.0, 0.0), radius, radius);
            symbol->pen = pen;
            symbol->brush = QBrush(Qt::NoBrush);
            symbol->radius = radius;
            symbol->reach = radius + pen.widthF() / 2.0;
            _symbols.push_back(std::move(symbol));
            index = static_cast<std::uint32_t>(_symbols.size() - 1);
            symbols.insert(radius, index);
        } else {
            index = *found;
        }
        _markers.push_back(Marker::from(centre, index));
    }
    rebuild_index();
    update();
}

void SampleBatchItem::rebuild_index()
{
    _largest_reach = 0.0;
    for (const auto& symbol : _symbols) _largest_reach = std::max(_largest_reach, symbol->reach);
    _index.clear();
    _index_stale = true;
}

const MarkerSpatialIndex& SampleBatchItem::index() const
{
    if (_index_stale) {
        _index.build(_markers, std::max(_largest_reach, 1.0));
        _index_stale = false;
    }
    return _index;
}

void SampleBatchItem::_paint_marker(QPainter* painter, const RenderPoint& point)
{
    painter->save();
    painter->setOpacity(item_opacity(point.opacity));
    const QPen pen = point_pen(point);
    const QBrush brush = point_brush(point);
    const Point centre = point.position;
    if (marker_base_shape(point.shape) == QLatin1String("circle")) {
        painter->setPen(pen);
        painter->setBrush(brush);
        painter->drawEllipse(QPointF(centre.x, centre.y), point.radius, point.radius);
    } else {
        const PointList polygon = marker_polygon(point.shape, centre, point.radius);
        if (!polygon.empty()) {
            QPolygonF outline;
            for (const Point& p : polygon) outline.append(QPointF(p.x, p.y));
            painter->setPen(pen);
            painter->setBrush(brush);
            painter->drawPolygon(outline);
        } else {
            painter->setPen(pen);
            for (const Segment& s : marker_segments(point.shape, centre, point.radius))
                painter->drawLine(QPointF(s.first.x, s.first.y), QPointF(s.second.x, s.second.y));
        }
    }
    painter->restore();
}

void SampleBatchItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    const auto started = std::chrono::steady_clock::now();
    painter->setRenderHint(QPainter::Antialiasing, true);
    for (const RenderPolyline& line : _lines) {
        if (line.points.empty()) continue;
        QPainterPath path(QPointF(line.points.front().x, line.points.front().y));
        for (std::size_t i = 1; i < line.points.size(); ++i) path.lineTo(line.points[i].x, line.points[i].y);
        painter->save();
        painter->setOpacity(item_opacity(line.opacity));
        QPen pen{QColor(line.color)};
        pen.setWidthF(line.width);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(path);
        painter->restore();
    }
    const QRectF exposed = option ? option->exposedRect : _bounds;
    const QTransform world = painter->worldTransform();
    const bool stamps_fit = world.type() <= QTransform::TxScale && std::abs(world.m11() - world.m22()) < 1e-9 &&
                            world.m11() > 0.0 && 2.0 * _largest_reach * world.m11() <= MAX_STAMP_EXTENT_PX;
    if (stamps_fit) paint_markers_stamped(painter, exposed);
    else paint_markers_plain(painter, exposed);
    last_paint_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    total_paint_seconds += last_paint_seconds;
    ++paint_count;
}

void SampleBatchItem::paint_markers_plain(QPainter* painter, const QRectF& exposed)
{
    const QRectF visible = exposed.adjusted(-_largest_reach, -_largest_reach, _largest_reach, _largest_reach);
    for (const Marker& marker : _markers) {
        if (!visible.contains(marker.position())) continue;
        const Symbol& symbol = *_symbols[marker.look];
        painter->save();
        painter->setOpacity(symbol.opacity);
        painter->translate(marker.position());
        draw_symbol(painter, symbol.fill_path, symbol.stroke_path, symbol.pen, symbol.brush);
        painter->restore();
    }
}

namespace {

// Rows of device pixels, one bit per pixel: set where a marker drawn later covers the
// pixel fully.
class CoveredPixels {
public:
    CoveredPixels(int width, int height)
        : _width(width), _height(height), _words((width + 63) / 64 + 1),
          _bits(static_cast<std::size_t>(_words) * static_cast<std::size_t>(std::max(height, 0)), 0)
    {
    }

    // Whether every pixel of columns first..last in row y is covered; pixels outside
    // the device are never drawn and count as covered.
    bool covered(int y, int first, int last) const
    {
        if (y < 0 || y >= _height) return true;
        first = std::max(first, 0);
        last = std::min(last, _width - 1);
        const std::uint64_t* row = _bits.data() + static_cast<std::size_t>(y) * _words;
        for (int x = first; x <= last;) {
            const int word = x / 64, bit = x % 64;
            const int span = std::min(64 - bit, last - x + 1);
            const std::uint64_t mask = (span == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << span) - 1)) << bit;
            if ((row[word] & mask) != mask) return false;
            x += span;
        }
        return true;
    }

    // As covered and cover for the columns x + k whose bit k is set in `bits`; a
    // column past the right edge may count as uncovered (the marker is then drawn).
    bool covered_bits(int y, int x, std::uint64_t bits) const
    {
        if (y < 0 || y >= _height || x >= _width) return true;
        // A stamp that begins left of the area (a tile's edge cuts most stamps): only its
        // columns inside count, shifted to the area's first column.
        if (x < 0) {
            if (x <= -64) return true;
            bits >>= -x;
            x = 0;
        }
        const std::uint64_t* row = _bits.data() + static_cast<std::size_t>(y) * _words + x / 64;
        const int bit = x % 64;
        const std::uint64_t here = bit ? (row[0] >> bit) | (row[1] << (64 - bit)) : row[0];
        return (here & bits) == bits;
    }

    void cover_bits(int y, int x, std::uint64_t bits)
    {
        if (y < 0 || y >= _height || bits == 0 || x >= _width) return;
        if (x < 0) {
            if (x <= -64) return;
            bits >>= -x;
            x = 0;
        }
        std::uint64_t* row = _bits.data() + static_cast<std::size_t>(y) * _words + x / 64;
        const int bit = x % 64;
        row[0] |= bits << bit;
        if (bit) row[1] |= bits >> (64 - bit);
    }

    void cover(int y, int first, int last)
    {
        if (y < 0 || y >= _height) return;
        first = std::max(first, 0);
        last = std::min(last, _width - 1);
        std::uint64_t* row = _bits.data() + static_cast<std::size_t>(y) * _words;
        for (int x = first; x <= last;) {
            const int word = x / 64, bit = x % 64;
            const int span = std::min(64 - bit, last - x + 1);
            row[word] |= (span == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << span) - 1)) << bit;
            x += span;
        }
    }

private:
    int _width;
    int _height;
    int _words;
    std::vector<std::uint64_t> _bits;
};

// A clip that keeps or drops whole pixels: none, or edges on pixel boundaries that
// run along the axes (the exposed region a view clips to). Under it, a pixel that an
// opaque stamp covers is that stamp's pixel whatever was drawn there before.
bool clip_keeps_whole_pixels(const QPainter* painter)
{
    if (!painter->hasClipping()) return true;
    const QPainterPath clip = painter->clipPath();
    for (int i = 0; i < clip.elementCount(); ++i) {
        const QPainterPath::Element element = clip.elementAt(i);
        if (!element.isMoveTo() && !element.isLineTo()) return false;
        if (element.x != std::round(element.x) || element.y != std::round(element.y)) return false;
        if (element.isLineTo()) {
            const QPainterPath::Element previous = clip.elementAt(i - 1);
            if (previous.x != element.x && previous.y != element.y) return false;
        }
    }
    return true;
}

}  // namespace

// Millions of markers are placed, some twice: the test of the visible area, the
// mapping and the rounding are written out for a transform that only scales and moves,
// a few operations each.
class SampleBatchItem::StampPlacement {
public:
    // `to_pixels` maps the markers to the pixels stamps are laid on, `ratio` of them to
    // a unit of the stamps' offsets.
    StampPlacement(const QTransform& to_pixels, const QRectF& visible, const std::vector<std::unique_ptr<Symbol>>& symbols,
                   double ratio = 1.0)
        : _scale_x(to_pixels.m11()),
          _scale_y(to_pixels.m22()),
          _move_x(to_pixels.dx()),
          _move_y(to_pixels.dy()),
          _area(visible.normalized()),
          _any_visible(visible.width() != 0.0 && visible.height() != 0.0)
    {
        for (const auto& symbol : symbols) _offsets.push_back(symbol->stamp_offset * ratio);
    }

    // The stamp's top-left for a marker in the visible area.
    bool at(const Marker& marker, QPoint& stamp) const
    {
        const double x = marker.x, y = marker.y;
        if (!(_any_visible && x >= _area.left() && x <= _area.right() && y >= _area.top() && y <= _area.bottom()))
            return false;
        const QPointF& offset = _offsets[marker.look];
        stamp = QPoint(round_half_away(_scale_x * x + _move_x + offset.x()),
                       round_half_away(_scale_y * y + _move_y + offset.y()));
        return true;
    }

private:
    double _scale_x, _scale_y, _move_x, _move_y;
    QRectF _area;
    bool _any_visible;
    std::vector<QPointF> _offsets;
};

SampleBatchItem::StampPlacement SampleBatchItem::stamp_placement(const QTransform& to_pixels, const QRectF& visible,
                                                                 double ratio) const
{
    return StampPlacement(to_pixels, visible, _symbols, ratio);
}

std::vector<SampleBatchItem::Stamped> SampleBatchItem::markers_to_stamp(const QTransform& to_pixels,
                                                                        const QRectF& visible, double ratio) const
{
    const StampPlacement placement = stamp_placement(to_pixels, visible, ratio);
    std::vector<Stamped> stamped;
    QPoint at;
    for (const Marker& marker : _markers)
        if (placement.at(marker, at)) stamped.push_back(Stamped{marker.look, at.x(), at.y()});
    return stamped;
}

template <class Entry>
std::size_t SampleBatchItem::mark_hidden(std::span<const std::span<Entry>> pieces, const QSize& area,
                                         const QPoint& origin, std::size_t trial) const
{
    // From the last stamp back: a stamp is left out when every pixel it would change
    // is already covered by opaque pixels of stamps laid after it, which overwrite
    // whatever lies beneath them. Pixels outside the area are not painted here.
    // When the stamps looked at are rarely hidden (sparse markers, outlines,
    // translucent looks), the rest are kept without looking.
    CoveredPixels covered(area.width(), area.height());
    std::size_t looked_at = 0, left_out = 0, left_out_lately = 0;
    for (std::size_t piece = pieces.size(); piece-- > 0;) {
        const std::span<Entry> stamps = pieces[piece];
        for (std::size_t k = stamps.size(); k-- > 0;) {
            // Asking costs about half of what laying a stamp does: once fewer than a
            // quarter of the last `trial` stamps were hidden, the rest are laid unasked.
            if (looked_at > 0 && looked_at % trial == 0) {
                if (left_out_lately * 4 < trial) return left_out;
                left_out_lately = 0;
            }
            ++looked_at;
            const Symbol& symbol = *_symbols[stamps[k].look];
            const QPoint at(stamps[k].x - origin.x(), stamps[k].y - origin.y());
            const bool as_bits = !symbol.ink_bits.empty();
            bool hidden = !symbol.stamp_rows.empty();
            if (as_bits) {
                for (int r = symbol.ink_top; hidden && r < symbol.ink_bottom; ++r)
                    hidden = covered.covered_bits(at.y() + r, at.x(), symbol.ink_bits[static_cast<std::size_t>(r)]);
            } else {
                for (std::size_t r = 0; hidden && r < symbol.stamp_rows.size(); ++r) {
                    const Symbol::StampRow& row = symbol.stamp_rows[r];
                    if (row.ink_first <= row.ink_last)
                        hidden = covered.covered(at.y() + static_cast<int>(r), at.x() + row.ink_first,
                                                 at.x() + row.ink_last);
                }
            }
            if (hidden) {
                stamps[k].look = kHiddenLook;
                ++left_out;
                ++left_out_lately;
                continue;
            }
            if (symbol.opacity != 1.0) continue;
            if (as_bits) {
                for (int r = symbol.ink_top; r < symbol.ink_bottom; ++r)
                    covered.cover_bits(at.y() + r, at.x(), symbol.solid_bits[static_cast<std::size_t>(r)]);
                continue;
            }
            for (std::size_t r = 0; r < symbol.stamp_rows.size(); ++r) {
                const Symbol::StampRow& row = symbol.stamp_rows[r];
                if (row.solid_first <= row.solid_last)
                    covered.cover(at.y() + static_cast<int>(r), at.x() + row.solid_first, at.x() + row.solid_last);
            }
        }
    }
    return left_out;
}

std::size_t SampleBatchItem::drop_hidden(std::span<Stamped> stamps, const QSize& area, const QPoint& origin,
                                         std::size_t trial) const
{
    const std::span<Stamped> whole[] = {stamps};
    if (mark_hidden(std::span<const std::span<Stamped>>(whole), area, origin, trial) == 0) return stamps.size();
    std::size_t kept = 0;
    for (std::size_t k = 0; k < stamps.size(); ++k)
        if (stamps[k].look != kHiddenLook) stamps[kept++] = stamps[k];
    return kept;
}

void SampleBatchItem::paint_markers_stamped(QPainter* painter, const QRectF& exposed)
{
    const QTransform world = painter->worldTransform();
    // The markers to the device's own pixels: where a unit holds a pixel and a half (a
    // screen shown at 150 %), or the painter starts between two, the stamps are laid
    // on those pixels rather than on whole units.
    const QTransform to_device = painter->deviceTransform();
    const double scale = world.m11();
    const double ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    for (auto& symbol : _symbols) {
        // A stamp is drawn for the device's ratio too: a window moved to another screen
        // draws them again.
        if (symbol->stamp_scale == scale && !symbol->stamp.isNull() && symbol->stamp.devicePixelRatio() == ratio)
            continue;
        // One pixel of margin on each side for the antialiased edge.
        const double half = symbol->reach * scale + 1.0;
        const int side = std::max(1, static_cast<int>(std::ceil(2.0 * half)));
        QPixmap stamp(QSize(side, side) * ratio);
        stamp.setDevicePixelRatio(ratio);
        stamp.fill(Qt::transparent);
        QPainter stamp_painter(&stamp);
        stamp_painter.setRenderHint(QPainter::Antialiasing, true);
        stamp_painter.translate(side / 2.0, side / 2.0);
        stamp_painter.scale(scale, scale);
        draw_symbol(&stamp_painter, symbol->fill_path, symbol->stroke_path, symbol->pen, symbol->brush);
        stamp_painter.end();
        symbol->stamp = stamp;
        symbol->stamp_scale = scale;
        symbol->stamp_offset = QPointF(-side / 2.0, -side / 2.0);
        symbol->stamp_rows.clear();
    }
    const QRectF visible = exposed.adjusted(-_largest_reach, -_largest_reach, _largest_reach, _largest_reach);
    painter->save();
    painter->resetTransform();
    // Leaving hidden markers out is exact only where a stamp pixel lands on one device
    // pixel and an opaque one replaces what lies beneath.
    QPaintDevice* device = painter->device();
    // A painter on a widget is shifted by whole pixels to the widget's place in the
    // window; the device's own pixels are still those at whole positions.
    const QTransform shifted = painter->deviceTransform();
    const QPoint device_shift(static_cast<int>(shifted.dx()), static_cast<int>(shifted.dy()));
    const bool shift_only = shifted.type() <= QTransform::TxTranslate && shifted.dx() == device_shift.x() &&
                            shifted.dy() == device_shift.y();
    const bool skip_hidden = skip_hidden_markers && device && ratio == 1.0 && shift_only &&
                             painter->compositionMode() == QPainter::CompositionMode_SourceOver &&
                             clip_keeps_whole_pixels(painter);
    {
        // Each stamp's rows: where it changes anything (any pixel not all zero) and
        // where it covers fully.
        for (auto& symbol : _symbols) {
            if (!symbol->stamp_rows.empty()) continue;
            const QImage pixels = symbol->stamp.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            symbol->stamp_rows.resize(static_cast<std::size_t>(pixels.height()));
            for (int y = 0; y < pixels.height(); ++y) {
                const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
                Symbol::StampRow& row = symbol->stamp_rows[static_cast<std::size_t>(y)];
                int run_first = 0;
                for (int x = 0; x < pixels.width(); ++x) {
                    if (line[x] != 0) {
                        if (row.ink_first > row.ink_last) row.ink_first = x;
                        row.ink_last = x;
                    }
                    if (qAlpha(line[x]) != 255) {
                        run_first = x + 1;
                    } else if (x - run_first > row.solid_last - row.solid_first) {
                        row.solid_first = run_first;
                        row.solid_last = x;
                    }
                }
            }
            symbol->ink_bits.clear();
            symbol->solid_bits.clear();
            symbol->ink_top = symbol->ink_bottom = 0;
            if (pixels.width() > 64) continue;
            const auto bits = [](int first, int last) {
                std::uint64_t b = 0;
                for (int x = first; x <= last; ++x) b |= std::uint64_t{1} << x;
                return b;
            };
            for (const Symbol::StampRow& row : symbol->stamp_rows) {
                symbol->ink_bits.push_back(bits(row.ink_first, row.ink_last));
                symbol->solid_bits.push_back(bits(row.solid_first, row.solid_last));
            }
            while (symbol->ink_top < pixels.height() && symbol->ink_bits[symbol->ink_top] == 0) ++symbol->ink_top;
            symbol->ink_bottom = pixels.height();
            while (symbol->ink_bottom > symbol->ink_top && symbol->ink_bits[symbol->ink_bottom - 1] == 0)
                --symbol->ink_bottom;
            // A stamp without ink changes nothing, but is kept to the rows path.
            if (symbol->ink_top == symbol->ink_bottom) symbol->ink_bits.clear();
        }
    }
    const QSize device_size = device ? QSize(device->width(), device->height()) : QSize();
    // Qt fills the part of an item's device cache it repaints with transparent pixels
    // before the item paints there, so stamps laid on a transparent layer and the
    // layer laid on the cache give the very pixels the stamps laid on the cache give.
    // A cache of a screen with more pixels than units (150 %) holds the device's pixels,
    // which the painter, reset, reaches by that ratio alone: the stamps are laid on
    // those pixels as on any other cache.
    // At another ratio, each stamp's pixels on the device's: the stamps are placed by the
    // device's transform, and laid with the painter set to the device's pixels.
    const bool on_device_pixels = ratio != 1.0 && to_device.type() <= QTransform::TxScale;
    const QTransform& to_pixels = on_device_pixels ? to_device : world;
    const double pixel_ratio = on_device_pixels ? ratio : 1.0;
    const bool into_cache = device && device->devType() == QInternal::Pixmap &&
                            cacheMode() == QGraphicsItem::DeviceCoordinateCache &&
                            (ratio == 1.0 ? shifted.isIdentity()
                                          : on_device_pixels && shifted == QTransform::fromScale(ratio, ratio)) &&
                            painter->compositionMode() == QPainter::CompositionMode_SourceOver;
    last_stamped_on_threads = stamp_on_threads && into_cache && _markers.size() >= MIN_STAMPS_ON_THREADS;
    if (last_stamped_on_threads) {
        stamp_in_tiles(painter, to_pixels, visible, device_size, skip_hidden, pixel_ratio);
        painter->restore();
        return;
    }
    std::vector<Stamped> stamped = markers_to_stamp(to_pixels, visible, pixel_ratio);
    if (skip_hidden) stamped.resize(drop_hidden(stamped, device_size, QPoint(0, 0), HIDDEN_SEARCH_TRIAL));
    last_stamped_count = stamped.size();
    std::vector<QPixmap> stamps;
    stamps.reserve(_symbols.size());
    for (const auto& symbol : _symbols) {
        QPixmap& pixels = stamps.emplace_back(symbol->stamp);
        if (on_device_pixels) pixels.setDevicePixelRatio(1.0);
    }
    if (on_device_pixels) painter->setWorldTransform(shifted.inverted());
    double opacity = -1.0;
    for (const Stamped& marker : stamped) {
        const Symbol& symbol = *_symbols[marker.look];
        if (symbol.opacity != opacity) {
            opacity = symbol.opacity;
            painter->setOpacity(opacity);
        }
        painter->drawPixmap(QPointF(marker.x, marker.y), stamps[marker.look]);
    }
    painter->restore();
}

void SampleBatchItem::stamp_in_tiles(QPainter* painter, const QTransform& to_pixels, const QRectF& visible,
                                     const QSize& device, bool skip_hidden, double ratio)
{
    std::vector<StampPixels> stamps;
    stamps.reserve(_symbols.size());
    for (const auto& symbol : _symbols) {
        StampPixels& stamp = stamps.emplace_back();
        // Its pixels as they are: a tile is laid in the device's pixels.
        stamp.image = symbol->stamp.toImage();
        stamp.image.setDevicePixelRatio(1.0);
        for (const Symbol::StampRow& row : symbol->stamp_rows) stamp.ink.emplace_back(row.ink_first, row.ink_last);
        stamp.take_pixels();
    }
    QImage layer(device, QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull()) return;
    uchar* const pixels = layer.bits();
    const qsizetype bytes_per_line = layer.bytesPerLine();
    const int width = device.width(), height = device.height();
    // The layer is cut into tiles of a few rows and columns, each laid by one thread.
    // Strips of whole rows would not do: a profile diagram's markers stand in a few
    // columns and crowd a few rows, and the crowded strip would take most of the time
    // on one thread.
    const int row_shift =
        processor_count() <= FEW_STAMPING_PROCESSORS ? STAMP_TILE_ROW_SHIFT_ON_FEW : STAMP_TILE_ROW_SHIFT;
    const int tile_height = 1 << row_shift;
    const int tile_rows = (height + tile_height - 1) / tile_height;
    const int tile_columns = std::max(1, (width + STAMP_TILE_COLUMNS - 1) / STAMP_TILE_COLUMNS);
    const int tiles = tile_rows * tile_columns;
    // Each tile's stamps in drawing order (a stamp lies on one or a few tiles).
    struct Span {
        int first_row = 1, last_row = 0, first_column = 0, last_column = 0;
    };
    // A stamp's size is read from what was taken of its image, not asked of the image
    // for each of millions of markers.
    const auto tiles_of = [&](const Marker& marker, const QPoint& at) {
        const StampPixels& stamp = stamps[marker.look];
        const int top = std::max(at.y(), 0), bottom = std::min(at.y() + stamp.height, height) - 1;
        const int left = std::max(at.x(), 0), right = std::min(at.x() + stamp.width, width) - 1;
        if (top > bottom || left > right) return Span{};
        // All four are at least 0 here: shifted rather than divided.
        return Span{top >> row_shift, bottom >> row_shift, left >> STAMP_TILE_COLUMN_SHIFT,
                    right >> STAMP_TILE_COLUMN_SHIFT};
    };
    // The markers are cut in one slice per thread: each slice lists its stamps per
    // tile, and a tile lays them slice after slice, so in drawing order.
    const unsigned most = static_cast<unsigned>(std::clamp(tiles, 1, 16));
    const unsigned workers = static_cast<unsigned>(std::clamp<std::size_t>(processor_count(), 1, most));
    const auto on_threads = [workers](const std::function<void(unsigned)>& work) {
        run_parts_on_threads(workers, [&work](std::size_t w) { work(static_cast<unsigned>(w)); });
    };
    const std::size_t slice = (_markers.size() + workers - 1) / workers;
    const auto slice_of = [&](unsigned w) {
        const std::size_t begin = std::min(_markers.size(), slice * w);
        return std::pair(begin, std::min(_markers.size(), begin + slice));
    };
    const std::size_t tile_count = static_cast<std::size_t>(tiles);
    // Each slice's stamps of each tile, in drawing order, in blocks: the markers are
    // placed once, and no count of them is needed before. A block holds about a tile's
    // share of a thread's markers, carved from memory about as large as a thread's
    // stamps (a stamp lies on one tile, or a few).
    const std::size_t stamps_per_block = std::clamp(
        std::bit_ceil(std::max<std::size_t>(slice / tile_count, 1)), FEWEST_STAMPS_PER_BLOCK, MOST_STAMPS_PER_BLOCK);
    const std::size_t pool_bytes = std::clamp(std::bit_ceil(2 * slice * sizeof(TileStamped)), FEWEST_STAMP_POOL_BYTES,
                                              MOST_STAMP_POOL_BYTES);
    struct TileStamps {
        std::vector<TileStamped*> blocks;
        TileStamped* next = nullptr;
        TileStamped* end = nullptr;
        std::size_t count(std::size_t per_block) const
        {
            if (blocks.empty()) return 0;
            return (blocks.size() - 1) * per_block + static_cast<std::size_t>(next - blocks.back());
        }
    };
    // A thread's stamps, hundreds of megabytes at a million markers, come from blocks
    // mapped for them: given back, they leave the process at once instead of staying
    // resident in the thread's heap, which the allocator does not trim.
    struct StampPool {
        std::size_t bytes = 0;
        std::size_t per_block = 0;
        std::vector<void*> taken;
        TileStamped* next = nullptr;
        TileStamped* end = nullptr;
        StampPool(std::size_t block_bytes, std::size_t stamps_per_block) : bytes(block_bytes), per_block(stamps_per_block)
        {
        }
        StampPool(StampPool&& other) noexcept
            : bytes(other.bytes), per_block(other.per_block), taken(std::move(other.taken)),
              next(std::exchange(other.next, nullptr)), end(std::exchange(other.end, nullptr))
        {
        }
        StampPool(const StampPool&) = delete;
        StampPool& operator=(const StampPool&) = delete;
        StampPool& operator=(StampPool&&) = delete;
        ~StampPool()
        {
            for (void* block : taken) release_pool_block(block, bytes);
        }
        TileStamped* carve()
        {
            if (next == end) {
                taken.reserve(taken.size() + 1);
                // Pages the lines of the same paint let go of, where there are any.
                void* block = take_pool_block(bytes);
                taken.push_back(block);
                next = static_cast<TileStamped*>(block);
                end = next + bytes / sizeof(TileStamped) / per_block * per_block;
            }
            TileStamped* const carved = next;
            next += per_block;
            return carved;
        }
    };
    std::vector<TileStamps> listed(tile_count * workers);  // [worker][tile]
    std::vector<StampPool> pools;
    pools.reserve(workers);
    for (unsigned w = 0; w < workers; ++w) pools.emplace_back(pool_bytes, stamps_per_block);
    const StampPlacement placement = stamp_placement(to_pixels, visible, ratio);
    on_threads([&](unsigned w) {
        TileStamps* const own = listed.data() + w * tile_count;
        StampPool& pool = pools[w];
        const auto [begin, end] = slice_of(w);
        QPoint at;
        for (std::size_t i = begin; i < end; ++i) {
            if (!placement.at(_markers[i], at)) continue;
            const Span span = tiles_of(_markers[i], at);
            for (int row = span.first_row; row <= span.last_row; ++row)
                for (int column = span.first_column; column <= span.last_column; ++column) {
                    TileStamps& list = own[row * tile_columns + column];
                    if (list.next == list.end) {
                        list.blocks.reserve(list.blocks.size() + 1);
                        list.next = pool.carve();
                        list.blocks.push_back(list.next);
                        list.end = list.next + stamps_per_block;
                    }
                    // Within a few hundred pixels of the tile's corner (see TileStamped).
                    *list.next++ = TileStamped{_markers[i].look,
                                               static_cast<std::int16_t>(at.x() - (column << STAMP_TILE_COLUMN_SHIFT)),
                                               static_cast<std::int16_t>(at.y() - (row << row_shift))};
                }
        }
    });
    std::vector<std::size_t> tile_stamp_count(tile_count, 0);
    for (std::size_t tile = 0; tile < tile_count; ++tile)
        for (unsigned w = 0; w < workers; ++w) tile_stamp_count[tile] += listed[w * tile_count + tile].count(stamps_per_block);
    std::atomic<std::size_t> laid{0};
    const QPainter::RenderHints hints = painter->renderHints();
    // Crowded tiles take longest: handed out first, none of them is left to run on its
    // own at the end.
    std::vector<int> order(tile_count);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&tile_stamp_count](int a, int b) {
        return tile_stamp_count[static_cast<std::size_t>(a)] > tile_stamp_count[static_cast<std::size_t>(b)];
    });
    // Whether each symbol's stamp is laid straight onto the rows: asked once per
    // symbol rather than once per marker.
    std::vector<std::uint8_t> laid_straight(stamps.size());
    for (std::size_t symbol = 0; symbol < stamps.size(); ++symbol)
        laid_straight[symbol] = _symbols[symbol]->opacity == 1.0 &&
                                stamps[symbol].image.format() == QImage::Format_ARGB32_Premultiplied &&
                                stamps[symbol].ink.size() == static_cast<std::size_t>(stamps[symbol].image.height());
    // A crowded tile is laid by what its last stamps decide (lay_settled_tile) where
    // each of its symbols is laid straight and has its ink as bits; with a few dozen
    // symbols at most, so none of this is asked of a layer of thousands.
    const bool may_settle = settle_crowded_tiles && stamps.size() <= SETTLED_MOST_SYMBOLS;
    std::vector<StampBits> stamp_bits(may_settle ? stamps.size() : 0);
    std::vector<std::uint8_t> settles(stamp_bits.size());
    // The fewest pixels any such symbol's stamp inks, to bound how often a tile's stamps
    // cover it.
    std::size_t fewest_inked = SIZE_MAX;
    for (std::size_t symbol = 0; symbol < settles.size(); ++symbol) {
        const Symbol& drawn = *_symbols[symbol];
        settles[symbol] = laid_straight[symbol] && !drawn.ink_bits.empty();
        if (!settles[symbol]) continue;
        stamp_bits[symbol] = {drawn.ink_bits.data(), drawn.ink_top, drawn.ink_bottom};
        std::size_t inked = 0;
        for (const std::uint64_t row : drawn.ink_bits) inked += static_cast<std::size_t>(std::popcount(row));
        fewest_inked = std::min(fewest_inked, inked);
    }
    const bool every_symbol_settles = std::ranges::all_of(settles, [](std::uint8_t s) { return s != 0; });
    const auto tile_settles = [&](std::span<const std::span<TileStamped>> pieces) {
        if (every_symbol_settles) return true;
        for (const std::span<TileStamped> piece : pieces)
            for (const TileStamped& marker : piece)
                if (marker.look != kHiddenLook && !settles[marker.look]) return false;
        return true;
    };
    std::atomic<int> next{0};
    std::atomic<std::size_t> settled_tiles{0};
    const auto run = [&] {
        // Read through locals: a pixel written below could be any of these for the
        // compiler, which would otherwise read them again after each stamp.
        const StampPixels* const stamp_pixels = stamps.data();
        const std::uint8_t* const straight = laid_straight.data();
        const LayStamp lay = stamp_layer();
        const LayStampRow lay_row = stamp_row_layer();
        SettledTileRoom settled_room;
        for (int taken = next++; taken < tiles; taken = next++) {
            const int tile = order[static_cast<std::size_t>(taken)];
            const int top = (tile / tile_columns) * tile_height;
            const int left = (tile % tile_columns) * STAMP_TILE_COLUMNS;
            const int rows = std::min(tile_height, height - top);
            const int columns = std::min(STAMP_TILE_COLUMNS, width - left);
            uchar* const first_pixel = pixels + static_cast<qsizetype>(top) * bytes_per_line +
                                       static_cast<qsizetype>(left) * static_cast<qsizetype>(sizeof(std::uint32_t));
            for (int row = 0; row < rows; ++row) {
                uchar* const line = first_pixel + static_cast<qsizetype>(row) * bytes_per_line;
                std::fill(line, line + static_cast<qsizetype>(columns) * static_cast<qsizetype>(sizeof(std::uint32_t)),
                          uchar{0});
            }
            // The tile's pixels of the layer, as an image of their own: stamps are cut at
            // its edges exactly as the whole layer would cut them.
            QImage tile_image(first_pixel, columns, rows, bytes_per_line, QImage::Format_ARGB32_Premultiplied);
            const LayerRows tile_pixels{first_pixel, bytes_per_line, columns, rows};
            // Within the tile a stamp whose pixels there are all overwritten later
            // changes nothing there.
            std::vector<std::span<TileStamped>> pieces;
            for (unsigned w = 0; w < workers; ++w) {
                const TileStamps& list = listed[w * tile_count + static_cast<std::size_t>(tile)];
                for (std::size_t block = 0; block < list.blocks.size(); ++block)
                    pieces.emplace_back(list.blocks[block],
                                        block + 1 < list.blocks.size() ? list.blocks[block] + stamps_per_block : list.next);
            }
            const std::size_t left_out =
                skip_hidden ? mark_hidden(std::span<const std::span<TileStamped>>(pieces), QSize(columns, rows),
                                          QPoint(0, 0), HIDDEN_SEARCH_TRIAL_IN_TILE)
                            : 0;
            const std::size_t laid_here = tile_stamp_count[static_cast<std::size_t>(tile)] - left_out;
            laid += laid_here;
            const std::span<const std::span<TileStamped>> all_pieces(pieces);
            const auto tile_area = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
            if (may_settle && fewest_inked != SIZE_MAX &&
                laid_here * fewest_inked >= SETTLED_TILE_COVERS * tile_area && rows <= kSettledTileSide &&
                columns <= kSettledTileSide && tile_settles(all_pieces)) {
                lay_settled_tile(tile_pixels, all_pieces, laid_here, kHiddenLook, stamp_pixels, stamp_bits.data(), lay,
                                 lay_row, settled_room);
                ++settled_tiles;
                continue;
            }
            std::optional<QPainter> tile_painter;
            double opacity = -1.0;
            for (const std::span<TileStamped> piece : pieces) {
                for (const TileStamped& marker : piece) {
                    const std::uint32_t symbol = marker.look;
                    if (symbol == kHiddenLook) continue;
                    const StampPixels& stamp = stamp_pixels[symbol];
                    if (straight[symbol]) {
                        lay(tile_pixels, stamp, marker.x, marker.y);
                        continue;
                    }
                    if (!tile_painter) {
                        tile_painter.emplace(&tile_image);
                        tile_painter->setRenderHints(hints);
                    }
                    if (_symbols[symbol]->opacity != opacity) {
                        opacity = _symbols[symbol]->opacity;
                        tile_painter->setOpacity(opacity);
                    }
                    tile_painter->drawImage(QPointF(marker.x, marker.y), stamp.image);
                }
            }
        }
    };
    on_threads([&run](unsigned) { run(); });
    last_stamped_count = laid;
    last_settled_tile_count = settled_tiles;
    painter->setOpacity(1.0);
    // Pixel for pixel onto the device, whose painter counts `ratio` pixels a unit.
    layer.setDevicePixelRatio(ratio);
    painter->drawImage(QPointF(0.0, 0.0), layer);
    // Hundreds of megabytes at a million markers, whose return to the system would hold
    // up the first show: they are given back off the interface thread.
    dispose_in_background(std::move(pools));
}

std::optional<std::size_t> SampleBatchItem::marker_at(const QPointF& scene_point, double view_scale) const
{
    double scale = std::abs(view_scale);
    if (!(scale >= 0.001)) scale = 0.001;
    // The farthest any marker can be hit from, in scene units.
    double largest_radius = 0.0;
    for (const auto& symbol : _symbols) largest_radius = std::max(largest_radius, symbol->radius * symbol->outer_factor);
    const double reach_px = std::max(MINIMUM_SAMPLE_HIT_RADIUS_PX, largest_radius * scale + SAMPLE_HIT_PADDING_PX);
    const double reach = reach_px / scale;
    std::optional<std::size_t> best;
    double best_distance = 0.0;
    index().visit_candidates(QRectF(scene_point - QPointF(reach, reach), QSizeF(2 * reach, 2 * reach)),
                            [&](std::uint32_t i) {
                                const Marker& marker = _markers[i];
                                const Symbol& symbol = *_symbols[marker.look];
                                const QPointF d = scene_point - marker.position();
                                const double distance_px = std::hypot(d.x(), d.y()) * scale;
                                const double hit_px = std::max(
                                    MINIMUM_SAMPLE_HIT_RADIUS_PX,
                                    std::max(0.0, symbol.radius * symbol.outer_factor * scale) + SAMPLE_HIT_PADDING_PX);
                                if (distance_px > hit_px) return;
                                if (!best || distance_px < best_distance ||
                                    (distance_px == best_distance && i < *best)) {
                                    best = i;
                                    best_distance = distance_px;
                                }
                            });
    return best;
}

std::vector<std::uint32_t> SampleBatchItem::markers_in(const QRectF& scene_rect) const
{
    std::vector<std::uint32_t> found;
    const QRectF rect = scene_rect.normalized();
    index().visit_candidates(rect, [&](std::uint32_t i) {
        const QPointF p = _markers[i].position();
        if (p.x() >= rect.left() && p.x() <= rect.right() && p.y() >= rect.top() && p.y() <= rect.bottom())
            found.push_back(i);
    });
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace varonite

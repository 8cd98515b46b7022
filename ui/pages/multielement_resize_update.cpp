// The multi-element view's in-place resize step: while the grip is dragged, the items
// of the last full rebuild are moved and reshaped for the new record instead of being
// built again, as long as nothing but positions changed.
#include "ui/pages/multielement_graphics_view.h"

#include "ui/views/diagram_view_items.h"
#include "ui/views/marker_drawing.h"
#include "ui/views/sample_batch_item.h"
#include "ui/views/text_annotation_drawing.h"

#include <QGraphicsLineItem>
#include <QGraphicsPathItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QPainterPath>

#include <chrono>
#include <string>

namespace varonite {

namespace {

// Raw bytes of every field that decides how the scene items look, folded into two
// running 64-bit hashes as they come: a page at a hundred thousand samples would
// otherwise keep a signature of a hundred megabytes for its next resize. Compared only
// with another signature of this kind, so no portable encoding is needed; each text
// carries its length, so neighbouring fields cannot run together.
class SignatureWriter {
public:
    // A number adds at most 8 bytes to a buffer that is still under kChunk, so the 64 spare bytes
    // keep numeric writes from reallocating. A piece of text can take the buffer to almost twice
    // kChunk, and then it grows.
    SignatureWriter() { _out.reserve(kChunk + 64); }
    // Writes the length in characters, then the characters as raw two-byte units. A null and an
    // empty string both write just a zero length, so they sign alike.
    SignatureWriter& operator<<(const QString& text)
    {
        *this << quint64(text.size());
        // constData: unlike utf16(), never copies a literal's text to terminate it.
        const char* data = reinterpret_cast<const char*>(text.constData());
        std::size_t left = std::size_t(text.size()) * sizeof(QChar);
        // Long text goes in by pieces so the buffer stays bounded. With an empty buffer, 40,000
        // characters are 80,000 bytes: the 8-byte length and the first 65,536 bytes make 65,544
        // and are folded, and the other 14,464 wait for the next writes.
        while (left > 0) {
            const std::size_t part = std::min(left, kChunk);
            _out.append(data, part);
            data += part;
            left -= part;
            fold_if_full();
        }
        return *this;
    }
    SignatureWriter& operator<<(double value) { return raw(value); }
    SignatureWriter& operator<<(quint64 value) { return raw(value); }
    SignatureWriter& operator<<(int value) { return raw(value); }
    SignatureWriter& operator<<(bool value) { return raw(value); }

    // The digest of everything written: 16 bytes.
    std::string finish()
    {
        // Folds whatever is still below a full chunk; without this the last writes would be
        // missing from the digest. It changes the running hashes, so call it once, after the last
        // write.
        fold();
        // The digest is both running hashes followed by the total byte count, so inputs of
        // different length differ even if both hashes collide.
        std::string digest(reinterpret_cast<const char*>(_seeds), sizeof _seeds);
        digest.append(reinterpret_cast<const char*>(&_length), sizeof _length);
        return digest;
    }

private:
    static constexpr std::size_t kChunk = 64 * 1024;

    // Takes the value's bytes as they lie in memory, so equality here is bitwise: 0.0 and -0.0
    // sign differently, which costs at most a needless rebuild.
    template <typename T>
    SignatureWriter& raw(T value)
    {
        _out.append(reinterpret_cast<const char*>(&value), sizeof value);
        fold_if_full();
        return *this;
    }
    void fold_if_full()
    {
        if (_out.size() >= kChunk) fold();
    }
    // Chunk borders depend on the sizes of the writes alone, so the same sequence of writes is
    // always cut at the same places and gives the same digest. Changing the order or type of a
    // write changes the signature.
    void fold()
    {
        // Each chunk is hashed with the hash of what came before as its seed.
        _seeds[0] = qHashBits(_out.data(), _out.size(), _seeds[0]);
        // The XOR gives the second hash a seed of its own, so the two do not simply repeat each
        // other over the same bytes.
        _seeds[1] = qHashBits(_out.data(), _out.size(), _seeds[1] ^ 0x9e3779b97f4a7c15ULL);
        _length += _out.size();
        _out.clear();
    }

    std::string _out;
    std::size_t _seeds[2] = {0x243f6a8885a308d3ULL, 0x13198a2e03707344ULL};
    std::size_t _length = 0;
};

}  // namespace

// Captures the view state that affects looks but is not in the record. Pending vertices enter as a
// count, not by position.
MultielementGraphicsView::SignatureState MultielementGraphicsView::_signature_state() const
{
    return {.selected_polygon_id = selected_polygon_id,
            .selected_annotation_id = selected_annotation_id,
            .pending_polygon_vertices = _pending_polygon_vertices.size()};
}

std::string MultielementGraphicsView::_resize_incremental_signature(const RenderedMultielementDiagram& rendered) const
{
    return _resize_incremental_signature(rendered, _signature_state());
}

// The state is a parameter because a record may be signed long after it was built:
// _scene_signature() passes the selection kept from that build, while the one-argument form uses
// the present one. Coordinates are left out on purpose, since they are what a resize changes. A
// visual field that the update step does not set itself must be written here, or a change to it
// would leave stale items on screen.
std::string MultielementGraphicsView::_resize_incremental_signature(const RenderedMultielementDiagram& rendered,
                                                                    const SignatureState& state) const
{
    SignatureWriter out;
    const std::optional<QString>& selected_annotation_id = state.selected_annotation_id;
    const std::optional<QString>& selected_polygon_id = state.selected_polygon_id;
    // With nothing selected, an empty id counts as the match, so elements without an annotation id
    // sign as true until something is selected.
    const auto selected_annotation = [&selected_annotation_id](const QString& id) {
        return selected_annotation_id ? *selected_annotation_id == id : id.isEmpty();
    };
    out << quint64(rendered.lines.size());
    // Line opacity is not signed; the update sets it on each item instead.
    for (const RenderLine& l : rendered.lines) out << l.kind << l.color << l.width << l.line_style;
    out << quint64(rendered.polygons.size());
    for (const RenderPolygon& p : rendered.polygons) {
        out << p.kind << p.annotation_id << p.fill_color.value_or(QStringLiteral("<none>")) << p.fill_opacity
            << p.fill_pattern << p.fill_pattern_scale << p.border_color << p.border_width << p.z_order
            << p.border_style << (selected_polygon_id ? *selected_polygon_id == p.annotation_id : p.annotation_id.isEmpty());
    }
    out << quint64(rendered.polylines.size());
    for (const RenderPolyline& l : rendered.polylines) {
        // The arrow head counts only as present or absent, so a head that merely changes size with
        // the canvas does not force a rebuild. The number of points is signed, their coordinates
        // are not.
        out << l.kind << l.color << l.width << l.line_style << l.annotation_id << quint64(l.points.size())
            << selected_annotation(l.annotation_id) << l.opacity << (l.arrow_head_size > 0.0);
    }
    // The flat sample lines: their looks, one owner and look per sample, and how many
    // lines and own points in all (the layer draws whatever lines it is given).
    const MultielementSampleLines& lines = rendered.sample_lines;
    out << quint64(lines.looks.size()) << quint64(lines.owners.size()) << quint64(lines.size())
        << quint64(lines.points.size());
    for (const MultielementSampleLines::Look& look : lines.looks)
        out << look.color << look.width << look.line_style << look.opacity;
    // Signing each owner's share, not just the totals, tells apart records whose sums agree, such
    // as two owners with 3 and 2 own points against 2 and 3.
    for (std::size_t owner = 0; owner < lines.owners.size(); ++owner)
        out << rendered.sample_lines_owner_id(owner) << int(lines.owners[owner].look) << lines.owners[owner].own_points;
    // The flat sample markers: their looks, one run and look per sample, and how many
    // markers in all.
    const MultielementMarkers& markers = rendered.sample_markers;
    out << quint64(markers.looks.size()) << quint64(markers.runs.size()) << quint64(markers.size());
    for (const RenderPoint& p : markers.looks)
        out << p.kind << p.radius << p.fill_color << p.edge_color << p.edge_width << p.shape;
    // The start of each run fixes how markers are split among samples: five markers in runs
    // starting at 0 and 3 differ from five in runs starting at 0 and 2.
    for (const MultielementMarkers::Run& run : markers.runs) out << run.sample_id << int(run.look) << quint64(run.first);
    out << quint64(rendered.points.size());
    for (const RenderPoint& p : rendered.points)
        out << p.kind << p.sample_id << p.radius << p.fill_color << p.edge_color << p.edge_width << p.shape;
    out << quint64(rendered.texts.size());
    for (const RenderText& t : rendered.texts) {
        out << t.kind << t.text << t.color << t.font_family << t.font_size << t.bold << t.anchor
            << selected_annotation(t.annotation_id) << t.rotation << t.role << t.text_id << t.draggable;
    }
    out << rendered.background_color << quint64(state.pending_polygon_vertices);
    return out.finish();
}

// Signs the built record only when first asked, then keeps the result. The record is held weakly:
// if it is gone before the first request, the result stays empty and the resize falls back. A
// successful update leaves the cached value valid, because it requires equal signatures.
const std::optional<std::string>& MultielementGraphicsView::_scene_signature()
{
    if (!_incremental_scene_signature) {
        if (const std::shared_ptr<const RenderedMultielementDiagram> built = _incremental_scene_record.lock())
            _incremental_scene_signature = _resize_incremental_signature(*built, _incremental_scene_state);
    }
    return _incremental_scene_signature;
}

// Works in two phases: first every check that can refuse, then the changes. When updated is false,
// fallback_reason names the check that refused and the scene items have not been touched.
MultielementGraphicsView::ResizeUpdateOutcome
MultielementGraphicsView::_try_resize_incremental_update(const std::shared_ptr<RenderedMultielementDiagram>& record)
{
    const auto clock = [] { return std::chrono::steady_clock::now(); };
    const auto started = clock();
    const std::string signature = _resize_incremental_signature(*record);
    ResizeUpdateOutcome outcome;
    // Covers signing the new record only; the first signing of the built record happens later, in
    // _scene_signature(), outside this time.
    outcome.signature_validation_seconds = std::chrono::duration<double>(clock() - started).count();
    const auto fallback = [&outcome](const QString& reason) {
        outcome.updated = false;
        outcome.fallback_reason = reason;
        outcome.reused_items = 0;
        return outcome;
    };
    // Gives reasons such as "line_item_count_mismatch:3!=4", with the items held first and the
    // number the record wants second.
    const auto mismatch = [](const char* what, std::size_t items, std::size_t wanted) {
        return QStringLiteral("%1:%2!=%3").arg(QLatin1String(what)).arg(items).arg(wanted);
    };
    if (active_tool == ActiveDiagramTool::ADD_POLYGON) return fallback(QStringLiteral("active_tool_add_polygon"));
    if (!_pending_polygon_vertices.empty()) return fallback(QStringLiteral("pending_polygon_vertices"));
    if (!_scene_signature()) return fallback(QStringLiteral("missing_incremental_scene_signature"));
    if (*_scene_signature() != signature) return fallback(QStringLiteral("visual_signature_changed"));
    // Equal signatures prove that the two records agree, not that the item lists do. The count
    // checks from here on make it valid to pair item i with element i by index.
    if (_incremental_line_items.size() != record->lines.size())
        return fallback(mismatch("line_item_count_mismatch", _incremental_line_items.size(), record->lines.size()));
    if (_incremental_polygon_items.size() != record->polygons.size())
        return fallback(
            mismatch("polygon_item_count_mismatch", _incremental_polygon_items.size(), record->polygons.size()));
    // Sample lines and sample points are drawn by the batch items and have no entry in the
    // per-item lists, so they are filtered out. The order is kept because items are matched by
    // position. The pointers refer into the record, so its vectors must not change while they are
    // in use.
    std::vector<const RenderPolyline*> other_lines;
    for (const RenderPolyline& line : record->polylines)
        if (line.kind != QLatin1String("sample_line")) other_lines.push_back(&line);
    std::vector<const RenderPoint*> other_points;
    for (const RenderPoint& point : record->points)
        if (point.kind != QLatin1String("sample")) other_points.push_back(&point);
    if (!_sample_batch_item) return fallback(QStringLiteral("missing_sample_batch_item"));
    if (!_sample_lines_item) return fallback(QStringLiteral("missing_sample_lines_item"));
    if (_incremental_polyline_items.size() != other_lines.size())
        return fallback(mismatch("path_item_count_mismatch", _incremental_polyline_items.size(), other_lines.size()));
    if (_incremental_point_items.size() != other_points.size())
        return fallback(mismatch("point_item_count_mismatch", _incremental_point_items.size(), other_points.size()));
    if (_incremental_text_items.size() != record->texts.size())
        return fallback(mismatch("text_item_count_mismatch", _incremental_text_items.size(), record->texts.size()));
    if (!_incremental_resize_handle_item) return fallback(QStringLiteral("missing_resize_handle_item"));
    // Every item must take its new shape before anything is touched, so a fallback
    // leaves the scene as it was.
    for (QGraphicsLineItem* item : _incremental_line_items)
        if (!item) return fallback(QStringLiteral("line_item_missing_setLine"));
    // Polyline and point items need no such check, because those that cannot be reshaped are
    // replaced one by one below.
    for (const QList<QGraphicsItem*>& items : _incremental_polygon_items)
        for (QGraphicsItem* item : items)
            if (!qgraphicsitem_cast<QGraphicsPolygonItem*>(item)) return fallback(QStringLiteral("polygon_item_update_failed"));

    // The record and its indexes become the view's; then the items follow it.
    _store_rendered_indexes(record);
    set_rendered_canvas(*record);
    setBackgroundBrush(QBrush(QColor(record->background_color)));
    int reused = 0;
    const auto seconds_since = [&clock](std::chrono::steady_clock::time_point from) {
        return std::chrono::duration<double>(clock() - from).count();
    };
    auto mark = clock();
    for (std::size_t i = 0; i < record->lines.size(); ++i) {
        const RenderLine& line = record->lines[i];
        _incremental_line_items[i]->setLine(line.start.x, line.start.y, line.end.x, line.end.y);
        // Opacity is outside the signature for these lines, so it may differ from the last build
        // and has to be set again.
        _incremental_line_items[i]->setOpacity(item_opacity(line.opacity));
        ++reused;
    }
    outcome.line_update_seconds = seconds_since(mark);
    mark = clock();
    for (std::size_t i = 0; i < record->polygons.size(); ++i) {
        const QPolygonF shape = scene_polygon(record->polygons[i].points);
        // One polygon may own several items; all of them take the same outline.
        for (QGraphicsItem* item : _incremental_polygon_items[i]) {
            qgraphicsitem_cast<QGraphicsPolygonItem*>(item)->setPolygon(shape);
            ++reused;
        }
    }
    outcome.polygon_update_seconds = seconds_since(mark);
    mark = clock();
    for (std::size_t i = 0; i < other_lines.size(); ++i) {
        QList<QGraphicsItem*>& items = _incremental_polyline_items[i];
        // A lone path item is a plain line and can take a new path. Anything else, including an
        // empty list, goes to the redraw below.
        auto* path_item = items.size() == 1 ? qgraphicsitem_cast<QGraphicsPathItem*>(items.front()) : nullptr;
        if (path_item) {
            QPainterPath path;
            const PointList& points = other_lines[i]->points;
            if (!points.empty()) path.moveTo(points.front().x, points.front().y);
            for (std::size_t k = 1; k < points.size(); ++k) path.lineTo(points[k].x, points[k].y);
            path_item->setPath(path);
            path_item->setOpacity(item_opacity(other_lines[i]->opacity));
            ++reused;
            continue;
        }
        // Heads and selection outlines are shaped from the whole line: the few
        // annotation lines that have them are drawn again.
        for (QGraphicsItem* item : items) {
            // removeItem hands ownership back to the caller, so the delete is needed. The list
            // holds dangling pointers until the assignment after the loop replaces them; redrawn
            // items are not counted as reused.
            scene()->removeItem(item);
            delete item;
        }
        items = _add_annotation_line(*other_lines[i]);
    }
    outcome.path_update_seconds = seconds_since(mark);
    mark = clock();
    for (std::size_t i = 0; i < other_points.size(); ++i) {
        QList<QGraphicsItem*>& items = _incremental_point_items[i];
        // A false result means these items could not take the new point, so only this point is
        // drawn again, not the whole scene.
        if (update_render_point_items(items, *other_points[i])) {
            reused += static_cast<int>(items.size());
            continue;
        }
        for (QGraphicsItem* item : items) {
            scene()->removeItem(item);
            delete item;
        }
        items = add_render_point(scene(), *other_points[i]);
    }
    outcome.marker_update_seconds = seconds_since(mark);
    mark = clock();
    _place_sample_lines(record);
    ++reused;
    const Rect& canvas = record->canvas_bounds();
    // Added to the polyline time already stored, so a plain assignment here would lose it.
    outcome.path_update_seconds += seconds_since(mark);
    mark = clock();
    _place_sample_markers(canvas);
    outcome.batched_sample_update_seconds = seconds_since(mark);
    mark = clock();
    // Empties the old halos and gives the layer the new canvas; _update_selection_halos() fills it
    // again at the end, once the rest is in place.
    _halo_batch_item->set_render_items({}, {}, canvas);
    outcome.halo_update_seconds = seconds_since(mark);
    mark = clock();
    // Counts the marker and halo layers. For example, 4 lines, 2 one-item polygons, 1 plain
    // polyline, no other points and 3 texts give 4 + 2 + 1, then 1 for the sample lines, 2 here, 3
    // texts and 1 handle: 14.
    reused += 2;
    // Cleared before the loop because each text is registered again there; otherwise entries from
    // the previous pass would remain.
    _clear_axis_title_items();
    for (std::size_t i = 0; i < record->texts.size(); ++i) {
        QGraphicsTextItem* item = _incremental_text_items[i];
        const RenderText& text = record->texts[i];
        // Text and font are part of the signature, so the item's present size still holds and only
        // its corner has to be worked out from the new anchor position.
        const QRectF bounds = item->boundingRect();
        item->setPos(anchored_corner(text.position, bounds.width(), bounds.height(), text.anchor));
        _register_axis_title_item(item, text);
        ++reused;
    }
    outcome.text_update_seconds = seconds_since(mark);
    mark = clock();
    _incremental_resize_handle_item->setPos(record->resize_handle_position.x, record->resize_handle_position.y);
    outcome.handle_update_seconds = seconds_since(mark);
    mark = clock();
    ++reused;
    _update_selection_halos();
    outcome.halo_update_seconds += seconds_since(mark);
    outcome.updated = true;
    outcome.fallback_reason = QStringLiteral("none");
    outcome.reused_items = reused;
    return outcome;
}

}  // namespace varonite

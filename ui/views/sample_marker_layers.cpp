/*
 * Keeps two scene items, one for rings and one for markers, alive across renders by moving them in
 * and out of the scene. The first placement creates both; later ones reuse them. Ownership follows
 * the scene: addItem hands an item over and removeItem gives it back. `place` also updates the
 * caller's drawn list, which `point_at` later indexes, while `place_looked` touches neither that
 * list nor the rings.
 */
#include "ui/views/sample_marker_layers.h"

#include "ui/views/diagram_view_items.h"
#include "ui/views/marker_drawing.h"
#include "ui/views/sample_batch_item.h"

#include <QColor>
#include <QGraphicsScene>
#include <QPen>

#include <utility>

namespace varonite {

// Compares by position in the list and with exact equality, so the same markers in another order,
// or one moved by a rounding error, count as changed.
bool same_drawn_markers(const DrawnSamplePoints& a, const DrawnSamplePoints& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const RenderPoint& p = a[i];
        const RenderPoint& q = b[i];
        if (p.position.x != q.position.x || p.position.y != q.position.y || p.radius != q.radius ||
            p.edge_width != q.edge_width || p.opacity != q.opacity || p.shape != q.shape ||
            p.fill_color != q.fill_color || p.edge_color != q.edge_color || p.sample_id != q.sample_id)
            return false;
    }
    return true;
}

SampleBatchItem* new_marker_layer(const Rect& canvas)
{
    auto* layer = new SampleBatchItem({}, {}, canvas);
    layer->setCacheMode(QGraphicsItem::DeviceCoordinateCache);
    return layer;
}

SampleMarkerLayers::~SampleMarkerLayers()
{
    for (SampleBatchItem* layer : {_markers, _halos}) {
        if (layer && !layer->scene()) delete layer;
    }
}

void SampleMarkerLayers::lift_out_of(QGraphicsScene* scene)
{
    // The pointers are kept after removal, so the next placement adds the same items again.
    for (SampleBatchItem* layer : {_halos, _markers}) {
        if (layer && scene && layer->scene() == scene) scene->removeItem(layer);
    }
}

void SampleMarkerLayers::place(QGraphicsScene* scene, DrawnSamplePoints& drawn, DrawnSamplePoints points,
                               const Rect& canvas, const QSet<QString>& selected_sample_ids)
{
    // Read before the layer is created below. Without it, a first render whose points equal
    // `drawn`, such as two empty lists, would leave the new layer unfilled.
    const bool first = !_markers;
    if (!_halos) _halos = new SampleBatchItem({}, {}, canvas);
    if (!_markers) _markers = new_marker_layer(canvas);
    // Must come before the move, which overwrites the old list that this compares against.
    const bool markers_changed = first || !same_drawn_markers(points, drawn);
    drawn = std::move(points);
    const QRectF canvas_rect(canvas.left, canvas.top, canvas.right - canvas.left, canvas.bottom - canvas.top);
    if (markers_changed || _markers->boundingRect() != canvas_rect) {
        _markers->set_drawn_points(drawn, canvas);
        // Reached only on a refill: a new selection over unchanged markers needs its own call to
        // `update_halos`.
        update_halos(drawn, selected_sample_ids);
    }
    if (scene) {
        // Halos go in first because, at equal Z values, the scene paints later siblings on top.
        if (_halos->scene() != scene) scene->addItem(_halos);
        if (_markers->scene() != scene) scene->addItem(_markers);
    }
}

void SampleMarkerLayers::update_halos(const DrawnSamplePoints& drawn, const QSet<QString>& selected_sample_ids)
{
    if (!_halos) return;
    std::vector<std::pair<QPointF, double>> rings;
    if (!selected_sample_ids.isEmpty()) {
        for (const RenderPoint& point : drawn) {
            if (selected_sample_ids.contains(point.sample_id))
                rings.emplace_back(QPointF(point.position.x, point.position.y), selection_halo_radius(point));
        }
    }
    // An empty selection still gets here and passes on an empty list instead of returning early.
    set_halo_rings(rings);
}

bool SampleMarkerLayers::place_looked(QGraphicsScene* scene, const std::vector<RenderPoint>& looks,
                                      const std::vector<LookedMarker>& markers, const Rect& canvas)
{
    PackedMarkers packed;
    packed.reserve(markers.size());
    for (const LookedMarker& marker : markers) packed.push_back(PackedMarker::from(marker.position, marker.look));
    return place_looked(scene, looks, std::move(packed), canvas);
}

bool SampleMarkerLayers::place_looked(QGraphicsScene* scene, const std::vector<RenderPoint>& looks,
                                      PackedMarkers markers, const Rect& canvas)
{
    const bool first = !_markers;
    if (!_halos) _halos = new SampleBatchItem({}, {}, canvas);
    if (!_markers) _markers = new_marker_layer(canvas);
    std::vector<const RenderPoint*> listed;
    listed.reserve(looks.size());
    for (const RenderPoint& look : looks) listed.push_back(&look);
    // The call stands left of `||` so that it runs on the first placement too; with `first` in
    // front, short-circuiting would skip the fill.
    const bool refilled = _markers->set_looked_markers(listed, std::move(markers), canvas) || first;
    if (scene) {
        if (_halos->scene() != scene) scene->addItem(_halos);
        if (_markers->scene() != scene) scene->addItem(_markers);
    }
    return refilled;
}

void SampleMarkerLayers::set_halo_rings(const std::vector<std::pair<QPointF, double>>& rings)
{
    if (!_halos) return;
    _halos->set_rings(rings, selection_halo_pen());
}

std::optional<RenderPoint> SampleMarkerLayers::point_at(const DrawnSamplePoints& drawn,
                                                        const QPointF& scene_position, double view_scale) const
{
    // Equal counts keep the index within `drawn`: with three of each, index 2 gives `drawn[2]`.
    // After `place_looked` with 500 markers and an empty `drawn`, the counts differ and the list
    // itself is searched.
    if (_markers && _markers->marker_count() == drawn.size()) {
        const std::optional<std::size_t> index = _markers->marker_at(scene_position, view_scale);
        if (!index) return std::nullopt;
        return drawn[*index];
    }
    return nearest_drawn_point(drawn, Point{scene_position.x(), scene_position.y()}, view_scale);
}

}  // namespace varonite

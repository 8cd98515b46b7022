#pragma once
// The two batched scene layers that draw a view's samples: the selection halos and,
// above them, the markers. A view lifts them out before it clears its scene and puts
// them back in the place the samples belong, so a render whose markers did not change
// (a zoom step, a style change elsewhere) keeps the drawn layer as it is, and a
// selection change only rebuilds the halos.

#include "core/warm_pages.h"
#include "diagrams/render_primitives.h"
#include "ui/views/drawn_sample_points.h"

#include <QSet>
#include <QString>

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

class QGraphicsScene;
class QPointF;

namespace varonite {

class SampleBatchItem;
struct LookedMarker;
struct PackedMarker;
using PackedMarkers = std::vector<PackedMarker, WarmAllocator<PackedMarker>>;

// Whether two renders draw the same markers; the selection flag is drawn by the halo
// layer, not by the markers, so it does not count.
bool same_drawn_markers(const DrawnSamplePoints& a, const DrawnSamplePoints& b);

// A layer of sample markers kept as painted for the current zoom: a selection change
// repaints the view, and only its halos have changed. Painted into that cache, its
// stamps are laid on every core.
SampleBatchItem* new_marker_layer(const Rect& canvas);

class SampleMarkerLayers {
public:
    SampleMarkerLayers() = default;
    SampleMarkerLayers(const SampleMarkerLayers&) = delete;
    SampleMarkerLayers& operator=(const SampleMarkerLayers&) = delete;
    // A layer outside any scene (lifted out by a render that then failed) is deleted
    // here; one inside a scene belongs to that scene.
    ~SampleMarkerLayers();

    // Takes both layers out of the scene so that clearing it does not delete them.
    void lift_out_of(QGraphicsScene* scene);
    // Replaces `drawn` with `points` and adds the halo layer, then the marker layer, to
    // the scene; the layers are refilled only when the markers or the canvas changed.
    void place(QGraphicsScene* scene, DrawnSamplePoints& drawn, DrawnSamplePoints points, const Rect& canvas,
               const QSet<QString>& selected_sample_ids);
    // Rings around the drawn markers of the selected samples.
    void update_halos(const DrawnSamplePoints& drawn, const QSet<QString>& selected_sample_ids);
    // As place, for markers that share their looks (SampleBatchItem::set_looked_markers).
    // Answers whether the marker layer was refilled; the halos then need new rings.
    bool place_looked(QGraphicsScene* scene, const std::vector<RenderPoint>& looks,
                      const std::vector<LookedMarker>& markers, const Rect& canvas);
    // As above, for markers packed as the layer keeps them; the list is taken over.
    bool place_looked(QGraphicsScene* scene, const std::vector<RenderPoint>& looks,
                      PackedMarkers markers, const Rect& canvas);
    // Halo rings (centre, radius in scene units) in the selection style.
    void set_halo_rings(const std::vector<std::pair<QPointF, double>>& rings);

    bool placed() const { return _markers != nullptr; }
    // The drawn point under the scene position (nearest first), through the spatial
    // index when the marker layer holds exactly the drawn points.
    std::optional<RenderPoint> point_at(const DrawnSamplePoints& drawn, const QPointF& scene_position,
                                        double view_scale) const;

    SampleBatchItem* markers() const { return _markers; }
    SampleBatchItem* halos() const { return _halos; }

private:
    SampleBatchItem* _markers = nullptr;
    SampleBatchItem* _halos = nullptr;
};

}  // namespace varonite

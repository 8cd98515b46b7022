#pragma once
// The core of every diagram view that plots samples: what the families (TAS, AFM and the
// ternary pages built on it, Pearce, generic XY, matrix XY, multi-element, custom
// template) share, written once.
//
// It holds the document, the samples, their group styles (the legend source is the
// resizable view's `group_style_source`), the sample selection and its halo-only
// update, the batched sample layers and their spatial index, the selected polygon and
// point annotation, the drawn user polygons and annotations the hit tests read, and the
// hit tests themselves. A family view derives from it (or from AnnotationToolView,
// which derives from it), adds SampleToolState for the typed state of its creation
// tools, and supplies:
//   - its renderer call in redraw(), storing the drawn sample points in `_rendered_points`
//     and placing them with `_sample_layers` (or overriding show_selection_halos());
//   - its mapping between data and scene coordinates (a DataSceneMapping), which the
//     annotation drags go through;
//   - its own items and tools.

#include "core/diagram/diagram.h"
#include "core/point.h"
#include "core/sample.h"
#include "core/symbols.h"
#include "diagrams/render_primitives.h"
#include "ui/views/diagram_tool_view.h"
#include "ui/views/sample_marker_layers.h"

#include <QPoint>
#include <QPointF>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace varonite {

class SampleDiagramView : public DiagramToolView {
    Q_OBJECT

public:
    explicit SampleDiagramView(std::shared_ptr<Diagram> diagram, QWidget* parent = nullptr);

    // ---- state setters: each stores, then draws again --------------------------------
    void set_samples(std::vector<SamplePtr> samples);
    void set_group_styles(GroupStyleMap group_styles);
    // Narrows the ids to the samples the view shows; when that changes the selection,
    // only the halos follow (the next full render hands the selection to the renderer),
    // or the view draws again while no halo layer is placed.
    virtual void set_selected_sample_ids(const QSet<QString>& sample_ids);

    // ---- hit tests ---------------------------------------------------------------------
    // The drawn sample marker under the viewport position (nearest first).
    virtual std::optional<RenderPoint> _sample_point_at(const QPoint& position) const;
    // The topmost drawn user polygon under the viewport position.
    std::optional<RenderPolygon> _polygon_at(const QPoint& position) const;
    // The topmost drawn user polygon that holds the scene point; null when none does.
    const RenderPolygon* polygon_at_scene(const Point& scene_point) const;
    // The scene point of a viewport position.
    Point scene_point_at(const QPoint& position) const;

    std::shared_ptr<Diagram> diagram;
    std::vector<SamplePtr> samples;
    GroupStyleMap group_styles;
    // The legend the samples are classified and styled by (its own column, a View's
    // per-sample overrides) is `group_style_source`; without one the samples' groups
    // pick from `group_styles`.
    QSet<QString> selected_sample_ids;
    std::optional<QString> selected_polygon_id;
    // "text" or "arrow" (the generic XY view also "polygon" and "line").
    std::optional<QString> selected_annotation_kind;
    std::optional<QString> selected_annotation_id;
    // What the last render drew of the user's annotations, for the hit tests.
    std::vector<RenderPolygon> _rendered_polygons;
    std::vector<RenderPolyline> _rendered_annotation_lines;
    std::vector<RenderText> _rendered_annotation_texts;

Q_SIGNALS:
    // A creation tool ended (a polygon was closed, or the tool was left).
    void polygon_creation_finished();

protected:
    std::optional<QString> sample_id_at(const QPoint& position) const override;
    // Rings the selected samples in the placed halo layer; false when there is none
    // yet, and the view draws again instead.
    virtual bool show_selection_halos();
    // The samples or their styles changed, before the view draws them again (views
    // that keep caches of the samples' values drop them here).
    virtual void sample_inputs_changed() {}
    // The views that keep the selection to the samples they are handed set this.
    bool narrows_selection_to_new_samples = false;

    // The two layers that stand in for per-sample items; they survive scene clears.
    SampleMarkerLayers _sample_layers;
};

// The typed state of a family's creation tools: the tool in use, the points a polygon
// or an arrow has been given so far, and the last point of an annotation drag, each in
// the family's own data coordinates.
template <class Tool, class DataPoint>
struct SampleToolState {
    Tool active_tool = Tool::SELECT;
    std::vector<DataPoint> _pending_polygon_vertices;
    std::vector<DataPoint> _pending_arrow_points;
    std::optional<DataPoint> _annotation_drag_last;
};

}  // namespace varonite

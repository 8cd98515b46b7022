#include "diagrams/annotation_rendering.h"

#include "core/diagram/diagram.h"
#include "core/text_utils.h"

#include <algorithm>

namespace varonite {

namespace {

// Stacking order: z-order, then the id by code point; stable.
template <typename Annotation>
std::vector<const Annotation*> stacking_order(const std::vector<Annotation>& annotations)
{
    std::vector<const Annotation*> ordered;
    ordered.reserve(annotations.size());
    for (const Annotation& annotation : annotations) ordered.push_back(&annotation);
    std::stable_sort(ordered.begin(), ordered.end(), [](const Annotation* a, const Annotation* b) {
        if (a->z_order != b->z_order) return a->z_order < b->z_order;
        return compare_code_points(a->id, b->id) < 0;
    });
    return ordered;
}

}  // namespace

PointAnnotationItems render_diagram_point_annotations(const Diagram& diagram, const PointAnnotationOptions& options)
{
    PointAnnotationItems items;
    const QString arrow_kind = QStringLiteral("arrow_annotation");
    const QString line_kind = QStringLiteral("line_annotation");
    for (const LineAnnotation* line : stacking_order(diagram.line_annotations)) {
        if (line->coordinate_system != options.coordinate_system || !line->visible || line->points.size() < 2) continue;
        const bool all_visible = std::all_of(line->points.begin(), line->points.end(),
                                             [&](const AnnotationPoint& p) { return options.point_visible(p); });
        if (!all_visible) continue;
        // Every point is converted, even after one failed, as the caller may count on it.
        PointList scene_points;
        scene_points.reserve(line->points.size());
        bool placed = true;
        for (const AnnotationPoint& p : line->points) {
            const std::optional<Point> scene = options.data_to_scene(p);
            if (scene) {
                scene_points.push_back(*scene);
            } else {
                placed = false;
            }
        }
        if (!placed) continue;
        RenderPolyline polyline;
        polyline.kind = line->arrow_head_size > 0.0 ? arrow_kind : line_kind;
        polyline.points = std::move(scene_points);
        polyline.color = line->line_color;
        polyline.width = line->line_width;
        polyline.line_style = line->line_style;
        polyline.annotation_id = line->id;
        polyline.tooltip = line->name.value_or(QString());
        polyline.arrow_head_size = line->arrow_head_size;
        items.polylines.push_back(std::move(polyline));
    }

    const QString text_kind = QStringLiteral("text_annotation");
    for (const TextAnnotation* annotation : stacking_order(diagram.text_annotations)) {
        const bool planar = annotation->coordinate_system == QLatin1String("cartesian") ||
                            annotation->coordinate_system == QLatin1String("log_xy");
        const AnnotationPoint data_position =
            !planar && annotation->data_position && !annotation->data_position->empty()
                ? *annotation->data_position
                : AnnotationPoint{annotation->x, annotation->y};
        if (annotation->coordinate_system != options.coordinate_system || !annotation->visible) continue;
        if (!options.point_visible(data_position)) continue;
        const std::optional<Point> scene = options.data_to_scene(data_position);
        if (!scene) continue;
        RenderText text;
        text.kind = text_kind;
        text.text = annotation->text;
        text.position = *scene;
        text.color = annotation->color;
        text.font_family = options.font_family;
        text.font_size = annotation->font_size * options.text_scale;
        text.bold = annotation->bold;
        text.anchor = annotation->anchor;
        text.rotation = annotation->rotation;
        text.tooltip = annotation->text;
        text.annotation_id = annotation->id;
        if (annotation->background_enabled) text.background_color = annotation->background_color;
        items.texts.push_back(std::move(text));
    }
    return items;
}

}  // namespace varonite

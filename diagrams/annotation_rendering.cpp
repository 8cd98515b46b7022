/*
 * Turns stored annotations into render polylines, texts and polygons. Lines and texts go through
 * one shared routine that knows nothing of coordinates: it asks the caller's two callbacks first
 * whether a point is shown and then where it lands. The planar and ternary entry points wrap their
 * own conversions as those callbacks and append the result to the lists they are given. Polygons
 * bypass that routine and are handled here for ternary coordinates only, with their own ordering
 * and their own treatment of points that cannot be placed.
 */
#include "diagrams/annotation_rendering.h"

#include "core/diagram/diagram.h"
#include "core/text_utils.h"

#include <algorithm>
#include <climits>
#include <tuple>

namespace varonite {

// The result points into the argument's own elements, so it is valid only while that vector lives
// and is not resized. Passing a temporary would leave dangling pointers.
std::vector<const PolygonAnnotation*> polygons_by_z_order_and_id(const std::vector<PolygonAnnotation>& polygons)
{
    std::vector<const PolygonAnnotation*> sorted;
    for (const PolygonAnnotation& a : polygons) sorted.push_back(&a);
    // Ids are compared with their own less-than operator here, whereas stacking_order compares by
    // code point, so the two can order equal z-orders differently. The stable sort keeps stored
    // order when both z-order and id match.
    std::stable_sort(sorted.begin(), sorted.end(), [](const PolygonAnnotation* a, const PolygonAnnotation* b) {
        return std::tie(a->z_order, a->id) < std::tie(b->z_order, b->id);
    });
    return sorted;
}

RenderPolygon polygon_annotation_item(const PolygonAnnotation& annotation, PointList scene_points, long long z_floor)
{
    RenderPolygon item;
    item.annotation_id = annotation.id;
    item.points = std::move(scene_points);
    // With the fill disabled, the item keeps the fill colour RenderPolygon starts with, while
    // opacity and pattern are still copied.
    if (annotation.fill_enabled) item.fill_color = annotation.fill_color;
    item.fill_opacity = annotation.fill_opacity;
    item.border_color = annotation.border_color;
    item.border_width = annotation.border_width;
    item.border_style = annotation.border_style;
    // The clamp works in long long so that the narrowing to int cannot change the value. With a
    // floor of 0, a z-order of -5 becomes 0 and 7 stays 7. z_floor must not exceed INT_MAX, since
    // std::clamp requires ordered limits.
    item.z_order = static_cast<int>(std::clamp<long long>(annotation.z_order, z_floor, INT_MAX));
    item.tooltip = annotation.name.value_or(QString());
    item.fill_pattern = annotation.fill_pattern;
    item.fill_pattern_scale = annotation.fill_pattern_scale;
    return item;
}

PointAnnotationItems render_diagram_point_annotations(const Diagram& diagram, const PointAnnotationOptions& options)
{
    PointAnnotationItems items;
    const QString arrow_kind = QStringLiteral("arrow_annotation");
    const QString line_kind = QStringLiteral("line_annotation");
    for (const LineAnnotation* line : stacking_order(diagram.line_annotations)) {
        // The cheap tests come first, so neither callback runs for a line of another coordinate
        // system, a hidden one or one with fewer than two points.
        if (line->coordinate_system != options.coordinate_system || !line->visible || line->points.size() < 2) continue;
        // Visibility is settled for the whole line before any conversion, so data_to_scene only
        // receives points that point_visible accepted. One rejected point drops the line; it is
        // not clipped at the diagram's edge.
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
        // The head size alone separates arrows from lines: 0, a negative size or NaN gives a plain
        // line.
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
        // Planar texts always use x and y, even when a data_position is stored. Other systems
        // prefer a non-empty data_position and otherwise fall back to the two numbers x and y. In
        // a ternary diagram that fallback has two components, fails the three-component test and
        // is not drawn.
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
        // Only text follows text_scale; line widths and arrow heads are copied unscaled. A
        // 12-point text at scale 1.5 is rendered at 18.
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

void add_xy_point_annotations(RenderedDiagram& rendered, const Diagram& diagram, const QString& coordinate_system,
                              const std::function<Point(Point)>& data_to_scene,
                              const std::function<bool(Point)>& point_visible, const QString& font_family,
                              double text_scale)
{
    auto data_point = [](const AnnotationDataPoint& p) {
        return Point{annotation_number(p, 0), annotation_number(p, 1)};
    };
    // The lambdas capture locals and parameters by reference, which is sound because the options
    // are used only during this call. This conversion always yields a point, so point_visible
    // alone decides what is left out.
    PointAnnotationItems annotations = render_diagram_point_annotations(
        diagram, {.coordinate_system = coordinate_system,
                  .data_to_scene = [&](const AnnotationDataPoint& p) -> std::optional<Point> {
                      return data_to_scene(data_point(p));
                  },
                  .point_visible = [&](const AnnotationDataPoint& p) { return point_visible(data_point(p)); },
                  .font_family = font_family,
                  .text_scale = text_scale});
    append_all(rendered.polylines, std::move(annotations.polylines));
    append_all(rendered.texts, std::move(annotations.texts));
}

void add_ternary_user_annotations(const Diagram& diagram, const TernaryToScene& to_scene, const QString& font_family,
                                  double text_scale, std::vector<RenderPolyline>& polylines,
                                  std::vector<RenderText>& texts, std::vector<RenderPolygon>& polygons)
{
    // Line, arrow and text annotations in ternary coordinates.
    {
        PointAnnotationItems annotations = render_diagram_point_annotations(
            diagram,
            {.coordinate_system = ANNOTATION_TERNARY,
             .data_to_scene = [&](const AnnotationDataPoint& p) -> std::optional<Point> {
                 if (p.size() < 3) return std::nullopt;
                 return to_scene(annotation_number(p, 0), annotation_number(p, 1), annotation_number(p, 2));
             },
             .point_visible =
                 [](const AnnotationDataPoint& p) {
                     if (p.size() != 3) return false;
                     // The negated comparison also rejects NaN, which a plain "less than 0" test
                     // would let through: (30, NaN, 70) is not shown. The components need not add
                     // up to 100 here.
                     for (std::size_t i = 0; i < 3; ++i)
                         if (!(annotation_number(p, i) >= 0.0)) return false;
                     return true;
                 },
             .font_family = font_family,
             .text_scale = text_scale});
        polylines.insert(polylines.end(), std::make_move_iterator(annotations.polylines.begin()),
                         std::make_move_iterator(annotations.polylines.end()));
        texts.insert(texts.end(), std::make_move_iterator(annotations.texts.begin()),
                     std::make_move_iterator(annotations.texts.end()));
    }

    // User polygons in ternary coordinates, by (z-order, id).
    {
        for (const PolygonAnnotation* a : polygons_by_z_order_and_id(diagram.polygon_annotations)) {
            // The vertex count is tested on the stored vertices, before any of them is placed.
            if (a->coordinate_system != ANNOTATION_TERNARY || !a->visible || a->vertices.size() < 3) continue;
            PointList scene;
            scene.reserve(a->vertices.size());
            for (const AnnotationPoint& v : a->vertices) {
                // Unlike a line, a polygon survives a vertex that has too few components or cannot
                // be placed: that vertex is skipped and its neighbours are joined. Five vertices
                // with one unplaceable give a four-point outline. Negative components are not
                // filtered here; to_scene decides.
                if (v.size() < 3) continue;
                if (const auto placed =
                        to_scene(annotation_number(v, 0), annotation_number(v, 1), annotation_number(v, 2)))
                    scene.push_back(*placed);
            }
            polygons.push_back(polygon_annotation_item(*a, std::move(scene)));
        }
    }
}

}  // namespace varonite

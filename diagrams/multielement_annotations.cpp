// The user's notes on a multielement diagram: the polygons anchored to (element,
// value), hidden with a warning where an anchor names no element of the diagram or
// lies outside the value range; a polygon moved along the elements and up or down the
// decades; and the lines, arrows and texts anchored the same way.

#include "diagrams/multielement_rendering_detail.h"

#include "core/text_utils.h"
#include "diagrams/annotation_rendering.h"

#include <algorithm>

namespace varonite {

// ---- Polygon annotations -------------------------------------------------------------

namespace {

QString polygon_label(const PolygonAnnotation& annotation)
{
    return annotation.name && !annotation.name->isEmpty() ? *annotation.name : annotation.id;
}

bool value_in_range(double value, const std::pair<double, double>& range)
{
    return range.first <= value && value <= range.second;
}

}  // namespace

MultielementPolygonItems render_multielement_annotations(const Diagram& diagram, const QStringList& elements,
                                                         const std::pair<double, double>& y_range, const Rect& plot,
                                                         double padding)
{
    std::vector<const PolygonAnnotation*> sorted;
    for (const PolygonAnnotation& a : diagram.polygon_annotations) sorted.push_back(&a);
    std::stable_sort(sorted.begin(), sorted.end(), [](const PolygonAnnotation* a, const PolygonAnnotation* b) {
        if (a->z_order != b->z_order) return a->z_order < b->z_order;
        return compare_code_points(a->id, b->id) < 0;
    });
    MultielementPolygonItems items;
    for (const PolygonAnnotation* a : sorted) {
        if (a->coordinate_system != ANNOTATION_MULTIELEMENT_LOG || !a->visible || a->vertices.size() < 3) continue;
        const QString label = polygon_label(*a);
        QStringList missing;
        for (const AnnotationPoint& v : a->vertices) {
            const QString element = annotation_text(v, 0);
            if (!elements.contains(element) && !missing.contains(element)) missing << element;
        }
        if (!missing.isEmpty()) {
            items.warnings.push_back(QStringLiteral("Polygon ") + label +
                                     QStringLiteral(" hidden: unavailable element anchor(s) ") +
                                     missing.join(QStringLiteral(", ")) + QStringLiteral("."));
            continue;
        }
        const bool inside = std::all_of(a->vertices.begin(), a->vertices.end(), [&](const AnnotationPoint& v) {
            return value_in_range(annotation_number(v, 1), y_range);
        });
        if (!inside) {
            items.warnings.push_back(QStringLiteral("Polygon ") + label +
                                     QStringLiteral(" hidden: Y anchor outside the visible log range."));
            continue;
        }
        PointList points;
        points.reserve(a->vertices.size());
        for (const AnnotationPoint& v : a->vertices) {
            const auto scene =
                multielement_data_to_scene(annotation_text(v, 0), annotation_number(v, 1), elements, y_range, plot, padding);
            if (!scene) break;
            points.push_back(*scene);
        }
        if (points.size() != a->vertices.size()) {
            items.warnings.push_back(QStringLiteral("Polygon ") + label +
                                     QStringLiteral(" hidden: invalid multielement vertex."));
            continue;
        }
        RenderPolygon item = polygon_annotation_item(*a, std::move(points));
        item.tooltip = label;
        item.kind = POLYGON_ANNOTATION_KIND;
        items.polygons.push_back(std::move(item));
    }
    return items;
}

bool move_multielement_polygon(PolygonAnnotation& annotation, const MultielementDataPoint& start,
                               const MultielementDataPoint& current, const QStringList& elements,
                               const std::optional<std::pair<double, double>>& y_range)
{
    if (annotation.locked || annotation.coordinate_system != ANNOTATION_MULTIELEMENT_LOG) return false;
    const qsizetype start_index = elements.indexOf(start.element);
    const qsizetype current_index = elements.indexOf(current.element);
    if (start_index < 0 || current_index < 0 || !(start.value > 0.0) || !(current.value > 0.0)) return false;
    const qsizetype step = current_index - start_index;
    const double factor = current.value / start.value;
    std::vector<AnnotationPoint> moved;
    moved.reserve(annotation.vertices.size());
    for (const AnnotationPoint& v : annotation.vertices) {
        const qsizetype index = elements.indexOf(annotation_text(v, 0));
        if (index < 0) return false;
        const qsizetype target = index + step;
        const double value = annotation_number(v, 1) * factor;
        if (target < 0 || target >= elements.size() || !(value > 0.0) || !std::isfinite(value)) return false;
        if (y_range && !value_in_range(value, *y_range)) return false;
        moved.push_back(AnnotationPoint{elements[target], value});
    }
    annotation.vertices = std::move(moved);
    return true;
}

namespace detail {

void MultielementRender::draw_point_annotations()
{
    PointAnnotationItems annotations = render_diagram_point_annotations(
        _diagram,
        {.coordinate_system = ANNOTATION_MULTIELEMENT_LOG,
         .data_to_scene = [&](const AnnotationDataPoint& p) -> std::optional<Point> {
             return multielement_data_to_scene(annotation_text(p, 0), annotation_number(p, 1), _elements, _y_range,
                                               _plot, _style.x_category_padding);
         },
         .point_visible = [&](const AnnotationDataPoint& p) {
             return p.size() >= 2 && _elements.contains(annotation_text(p, 0)) &&
                    value_in_range(annotation_number(p, 1), _y_range);
         },
         .font_family = _style.font_family,
         .text_scale = _text_scale});
    append_all(_out.polylines, std::move(annotations.polylines));
    append_all(_out.texts, std::move(annotations.texts));
}

}  // namespace detail

}  // namespace varonite

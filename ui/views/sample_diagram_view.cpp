#include "ui/views/sample_diagram_view.h"

#include "diagrams/polygon_geometry.h"
#include "ui/kit/ui_text.h"
#include "ui/views/view_sample_selection.h"

#include <QBrush>
#include <QColor>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QKeyEvent>
#include <QLineF>
#include <QPainter>
#include <QPen>
#include <QPolygonF>

#include <utility>

namespace varonite {

SampleDiagramView::SampleDiagramView(std::shared_ptr<Diagram> diagram_, QWidget* parent)
    : DiagramToolView(parent), diagram(std::move(diagram_))
{
}

void SampleDiagramView::start_sample_diagram_view()
{
    install_diagram_scene(*diagram);
    start_diagram_view(*diagram);
}

void SampleDiagramView::install_own_scene()
{
    auto* own_scene = new QGraphicsScene(this);
    setScene(own_scene);
    setRenderHint(QPainter::Antialiasing, true);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
}

void SampleDiagramView::let_go_of_point_annotation()
{
    selected_annotation_kind.reset();
    selected_annotation_id.reset();
    Q_EMIT annotation_selected(QString(), std::nullopt);
}

bool SampleDiagramView::is_selected_text_annotation(const RenderText& text) const
{
    return text.kind == QLatin1String("text_annotation") && selected_annotation_kind == QLatin1String("text") &&
           selected_annotation_id && *selected_annotation_id == text.annotation_id;
}

void SampleDiagramView::clear_scene_for_new_record()
{
    _sample_layers.lift_out_of(scene());
    scene()->clear();
    _clear_axis_title_items();
    clear_field_label_items();
}

DrawnSamplePoints SampleDiagramView::take_new_record(const std::shared_ptr<const RenderedDiagram>& record,
                                                     bool (*is_annotation_line)(const QString& kind))
{
    _rendered = record;
    DrawnSamplePoints sample_points = record_sample_points(record);
    collect_rendered_annotations(*record, is_annotation_line);
    set_rendered_canvas(*record);
    setBackgroundBrush(QBrush(QColor(record->background_color)));
    return sample_points;
}

void SampleDiagramView::clear_rendered_annotations()
{
    _rendered_polygons.clear();
    _rendered_annotation_lines.clear();
    _rendered_annotation_texts.clear();
}

void SampleDiagramView::collect_rendered_annotations(const RenderedDiagram& record,
                                                     bool (*is_annotation_line)(const QString& kind))
{
    clear_rendered_annotations();
    for (const RenderPolygon& polygon : record.polygons)
        if (polygon.kind == POLYGON_ANNOTATION_KIND) _rendered_polygons.push_back(polygon);
    for (const RenderPolyline& line : record.polylines)
        if (is_annotation_line(line.kind)) _rendered_annotation_lines.push_back(line);
    for (const RenderText& text : record.texts)
        if (text.kind == QLatin1String("text_annotation")) _rendered_annotation_texts.push_back(text);
}

std::vector<char> SampleDiagramView::sample_marker_looks(const RenderPointList& points) const
{
    std::vector<char> markers(points.look_count());
    for (std::uint32_t place = 0; place < markers.size(); ++place)
        markers[place] = is_sample_marker_kind(points.look_at_place(place).kind) ? 1 : 0;
    return markers;
}

DrawnSamplePoints SampleDiagramView::record_sample_points(const std::shared_ptr<const RenderedDiagram>& record) const
{
    DrawnSamplePoints sample_points(record);
    sample_points.reserve(record->points.size());
    const std::vector<char> markers = sample_marker_looks(record->points);
    for (std::size_t i = 0; i < record->points.size(); ++i)
        if (markers[record->points.look_place(i)]) sample_points.refer(i);
    return sample_points;
}

void SampleDiagramView::add_draft_chain(const QPolygonF& scene_points, const QString& color)
{
    QPen pen{QColor(color)};
    pen.setWidthF(1.5);
    pen.setStyle(Qt::DashLine);
    // An open chain: the polygon closes when it is finished.
    for (qsizetype i = 1; i < scene_points.size(); ++i)
        scene()->addLine(QLineF(scene_points[i - 1], scene_points[i]), pen);
    for (const QPointF& point : scene_points)
        scene()->addEllipse(point.x() - 2.5, point.y() - 2.5, 5.0, 5.0, pen, QBrush(QColor(color)));
}

bool SampleDiagramView::cancel_rubber_band_on_escape(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Escape || !_rubber_band_pressed) return false;
    cancel_rubber_band();
    event->accept();
    return true;
}

void SampleDiagramView::set_samples(std::vector<SamplePtr> samples_)
{
    set_shared_samples(SampleList::shared(std::move(samples_)));
}

void SampleDiagramView::set_shared_samples(SampleList samples_)
{
    samples = std::move(samples_);
    if (narrows_selection_to_new_samples) keep_shown_sample_selection(selected_sample_ids, samples);
    sample_inputs_changed();
    redraw();
}

void SampleDiagramView::set_group_styles(GroupStyleMap group_styles_)
{
    group_styles = std::move(group_styles_);
    sample_inputs_changed();
    redraw();
}

void SampleDiagramView::set_selected_sample_ids(const QSet<QString>& sample_ids)
{
    if (!assign_shown_sample_selection(selected_sample_ids, samples, sample_ids)) return;
    if (!show_selection_halos()) redraw();
}

bool SampleDiagramView::show_selection_halos()
{
    if (!_sample_layers.placed() || !_rendered) return false;
    _sample_layers.update_halos(_rendered_points, selected_sample_ids);
    return true;
}

std::optional<RenderPoint> SampleDiagramView::_sample_point_at(const QPoint& position) const
{
    return _sample_layers.point_at(_rendered_points, mapToScene(position), current_view_scale());
}

std::optional<QString> SampleDiagramView::sample_id_at(const QPoint& position) const
{
    const std::optional<RenderPoint> point = _sample_point_at(position);
    if (!point) return std::nullopt;
    return point->sample_id;
}

Point SampleDiagramView::scene_point_at(const QPoint& position) const
{
    const QPointF scene_point = mapToScene(position);
    return Point{scene_point.x(), scene_point.y()};
}

const RenderPolygon* SampleDiagramView::polygon_at_scene(const Point& scene_point) const
{
    // Topmost first: the rendered order is the stacking order.
    for (auto it = _rendered_polygons.crbegin(); it != _rendered_polygons.crend(); ++it)
        if (point_in_polygon(scene_point, it->points)) return &*it;
    return nullptr;
}

std::optional<RenderPolygon> SampleDiagramView::_polygon_at(const QPoint& position) const
{
    const RenderPolygon* polygon = polygon_at_scene(scene_point_at(position));
    if (!polygon) return std::nullopt;
    return *polygon;
}

void SampleDiagramView::register_field_label_item(QGraphicsTextItem* item, const RenderText& text, const QString& role,
                                                  const QString& tooltip)
{
    if (text.role != role || !text.draggable || text.text_id.isEmpty()) return;
    const QRectF box = item->sceneBoundingRect();
    _field_label_bounds.insert_or_assign(text.text_id, Rect{box.left(), box.top(), box.right(), box.bottom()});
    item->setToolTip(ui_text(tooltip));
}

std::optional<QString> SampleDiagramView::registered_field_label_at(const QPoint& position) const
{
    const QPointF p = mapToScene(position);
    for (auto it = _field_label_bounds.rbegin(); it != _field_label_bounds.rend(); ++it) {
        if (box_holds(it->second, p)) return it->first;
    }
    return std::nullopt;
}

std::optional<RenderText> SampleDiagramView::drawn_field_label(const QString& role, const QString& key,
                                                               bool needs_default_position) const
{
    if (!_rendered) return std::nullopt;
    for (const RenderText& text : _rendered->texts)
        if (text.role == role && text.text_id == key && (!needs_default_position || text.default_position))
            return text;
    return std::nullopt;
}

bool SampleDiagramView::hover_field_label(const QPoint& position)
{
    return FieldLabelDrag::hover(*this, registered_field_label_at(position).has_value());
}

void SampleDiagramView::show_tool_cursor(bool select_tool)
{
    if (select_tool) unsetCursor();
    else setCursor(Qt::CrossCursor);
}

}  // namespace varonite

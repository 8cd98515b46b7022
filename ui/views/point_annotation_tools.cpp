/*
 * Finds the annotation under a point, moves annotations when dragged and appends new ones to a
 * Diagram. Hit testing works on the rendered texts and lines and returns a kind and an id;
 * move_point_annotation takes the same pair to find the stored annotation. A drag is turned into
 * new positions by moved_positions, which picks shifting or scaling from the coordinate system,
 * and the diagram is written only after every position has been computed. Creation either prompts
 * for a text or takes two finished points, then appends to the diagram's lists.
 */
#include "ui/views/point_annotation_tools.h"

#include "core/errors.h"
#include "diagrams/text_metrics.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace varonite {

namespace {

// These must equal the `kind` strings carried by the rendered texts and polylines;
// point_annotation_hit skips every primitive with another kind.
const QString TEXT_ANNOTATION_KIND = QStringLiteral("text_annotation");
const QString LINE_ANNOTATION_KIND = QStringLiteral("line_annotation");
const QString ARROW_ANNOTATION_KIND = QStringLiteral("arrow_annotation");

// Rendered lines are matched to stored ones by id, because the path kind is read from the
// diagram's line. Without a diagram, with an empty id or with an id that is not found, the answer
// is false and the caller measures the points as straight segments.
bool is_cubic_bezier_line(const Diagram* diagram, const QString& annotation_id)
{
    if (!diagram || annotation_id.isEmpty()) return false;
    for (const LineAnnotation& line : diagram->line_annotations) {
        if (line.id == annotation_id) return line.path_kind == QLatin1String("cubic_bezier");
    }
    return false;
}

// The component as a number; names where arithmetic needs a number are malformed.
double number_at(const AnnotationPoint& position, std::size_t index)
{
    if (index >= position.size()) {
        throw InvalidValueError(QStringLiteral("Annotation position has too few components"));
    }
    // get_if yields null when the component holds something other than a double, so a name in a
    // numeric place becomes an InvalidValueError.
    const double* value = std::get_if<double>(&position[index]);
    if (!value) throw InvalidValueError(QStringLiteral("Annotation position component must be a number"));
    return *value;
}

QString text_at(const AnnotationPoint& position, std::size_t index)
{
    if (index >= position.size()) {
        throw InvalidValueError(QStringLiteral("Annotation position has too few components"));
    }
    return annotation_text(position, index);
}

// Guards the divisors of the ratio-based moves: a start coordinate of 0 has no finite factor to
// any other value.
double nonzero(double value)
{
    if (value == 0.0) throw InvalidValueError(QStringLiteral("Cannot scale an annotation from a zero coordinate"));
    return value;
}

// The moved positions, or none when the coordinate system refuses the move.
std::optional<std::vector<AnnotationPoint>> moved_positions(const std::vector<AnnotationPoint>& old_positions,
                                                            const QString& system, const AnnotationPoint& start,
                                                            const AnnotationPoint& current,
                                                            const QStringList& ordered_elements)
{
    std::vector<AnnotationPoint> moved;
    moved.reserve(old_positions.size());
    // Positions here are (panel, x, y). The drag and every point of the annotation must share one
    // panel, since a difference of x values means nothing between two panels; a single point in
    // another panel refuses the whole move.
    if (system == ANNOTATION_HARKER_FENNER_PANEL) {
        const QString panel = text_at(start, 0);
        if (panel != text_at(current, 0)) return std::nullopt;
        const double dx = number_at(current, 1) - number_at(start, 1);
        const double dy = number_at(current, 2) - number_at(start, 2);
        for (const AnnotationPoint& position : old_positions) {
            if (text_at(position, 0) != panel) return std::nullopt;
            moved.push_back({position[0], number_at(position, 1) + dx, number_at(position, 2) + dy});
        }
        return moved;
    }
    // The element axis moves by whole places in ordered_elements and the value axis by a factor.
    // With La, Ce, Pr, Nd, a drag from (Ce, 10) to (Pr, 20) gives a step of 1 and a factor of 2,
    // so (La, 5) becomes (Ce, 10), while a point at Nd would need index 4 and refuses the move. An
    // element absent from the list refuses it too, so an empty list lets nothing move.
    if (system == ANNOTATION_MULTIELEMENT_LOG) {
        const int start_index = static_cast<int>(ordered_elements.indexOf(text_at(start, 0)));
        const int current_index = static_cast<int>(ordered_elements.indexOf(text_at(current, 0)));
        if (start_index < 0 || current_index < 0) return std::nullopt;
        const int index_delta = current_index - start_index;
        const double factor = number_at(current, 1) / nonzero(number_at(start, 1));
        for (const AnnotationPoint& position : old_positions) {
            if (position.size() != 2) {
                throw InvalidValueError(QStringLiteral("Multielement annotation positions are (element, value) pairs"));
            }
            const int index = static_cast<int>(ordered_elements.indexOf(text_at(position, 0)));
            if (index < 0) return std::nullopt;
            const int target = index + index_delta;
            if (target < 0 || target >= ordered_elements.size()) return std::nullopt;
            moved.push_back({ordered_elements.at(target), number_at(position, 1) * factor});
        }
        return moved;
    }
    // Each component is shifted by its own difference and nothing is rescaled to a fixed sum. A
    // drag from (20, 30, 50) to (30, 30, 40) adds (10, 0, -10), which keeps the sum of a position
    // because both ends of the drag have the same sum.
    if (system == ANNOTATION_TERNARY) {
        double deltas[3];
        for (std::size_t i = 0; i < 3; ++i) deltas[i] = number_at(current, i) - number_at(start, i);
        for (const AnnotationPoint& position : old_positions) {
            if (position.size() > 3) {
                throw InvalidValueError(QStringLiteral("Ternary annotation positions have three components"));
            }
            AnnotationPoint next;
            for (std::size_t i = 0; i < position.size(); ++i) next.push_back(number_at(position, i) + deltas[i]);
            moved.push_back(std::move(next));
        }
        // The whole move is refused if one point leaves the triangle: with a third delta of -10, a
        // point whose third component is 5 would land at -5. The std::get cannot throw, as every
        // component of `moved` was built from number_at.
        for (const AnnotationPoint& position : moved) {
            for (const AnnotationValue& value : position) {
                if (std::get<double>(value) < 0.0) return std::nullopt;
            }
        }
        return moved;
    }
    // On logarithmic axes equal ratios are equal distances, so scaling keeps the annotation's
    // drawn shape. A drag from (10, 1) to (20, 10) gives factors 2 and 10 and takes (5, 3) to (10,
    // 30).
    if (system == ANNOTATION_LOG_XY) {
        const double fx = number_at(current, 0) / nonzero(number_at(start, 0));
        const double fy = number_at(current, 1) / nonzero(number_at(start, 1));
        for (const AnnotationPoint& position : old_positions) {
            moved.push_back({number_at(position, 0) * fx, number_at(position, 1) * fy});
        }
        return moved;
    }
    // Every system not handled above ends here and is shifted linearly in its first two
    // components.
    const double dx = number_at(current, 0) - number_at(start, 0);
    const double dy = number_at(current, 1) - number_at(start, 1);
    for (const AnnotationPoint& position : old_positions) {
        moved.push_back({number_at(position, 0) + dx, number_at(position, 1) + dy});
    }
    return moved;
}

}  // namespace

double _distance_to_segment(const Point& point, const Point& start, const Point& end)
{
    const double dx = end.x - start.x;
    const double dy = end.y - start.y;
    // A segment of zero length would make the projection below divide 0 by 0, so it is measured as
    // a point.
    if (dx == 0.0 && dy == 0.0) return std::hypot(point.x - start.x, point.y - start.y);
    double ratio = ((point.x - start.x) * dx + (point.y - start.y) * dy) / (dx * dx + dy * dy);
    // The clamp keeps the foot of the perpendicular on the segment. For (0, 0) to (10, 0) and the
    // point (13, 4) the ratio 1.3 becomes 1, and the distance is 5 to the end instead of 4 to the
    // endless line.
    ratio = std::max(0.0, std::min(1.0, ratio));
    return std::hypot(point.x - (start.x + ratio * dx), point.y - (start.y + ratio * dy));
}

double _distance_to_path(const Point& point, const PointList& path)
{
    // Infinity lies beyond any finite tolerance, so an empty path is never the nearest.
    if (path.empty()) return std::numeric_limits<double>::infinity();
    if (path.size() == 1) return _distance_to_segment(point, path.front(), path.front());
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 1; i < path.size(); ++i) best = std::min(best, _distance_to_segment(point, path[i - 1], path[i]));
    return best;
}

PointList flatten_cubic_bezier(const PointList& control_points, int steps_per_segment)
{
    // Consecutive segments share an end point, so valid counts are 4, 7, 10 and so on. Other
    // counts come back as they are and are then treated as a plain polyline.
    if (control_points.size() < 4 || (control_points.size() - 1) % 3 != 0 || steps_per_segment < 1) {
        return control_points;
    }
    PointList path{control_points.front()};
    for (std::size_t i = 0; i + 3 < control_points.size(); i += 3) {
        const Point& p0 = control_points[i];
        const Point& p1 = control_points[i + 1];
        const Point& p2 = control_points[i + 2];
        const Point& p3 = control_points[i + 3];
        // Steps start at 1 because the point at t = 0 is already in the path, as the first control
        // point or the end of the previous segment. Seven control points at 32 steps give 1 + 2 *
        // 32 = 65 points.
        for (int step = 1; step <= steps_per_segment; ++step) {
            const double t = static_cast<double>(step) / steps_per_segment;
            const double u = 1.0 - t;
            const double a = u * u * u, b = 3.0 * u * u * t, c = 3.0 * u * t * t, d = t * t * t;
            path.push_back({a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
        }
    }
    return path;
}

std::optional<PointAnnotationHit> point_annotation_hit(const Point& point, const std::vector<RenderText>& texts,
                                                       const std::vector<RenderPolyline>& lines, double tolerance,
                                                       const PointAnnotationHitOptions& options)
{
    // The floor keeps the divisions by `s` below finite when the view scale is zero or negative.
    const double s = std::max(options.view_scale, 1e-06);
    struct Box {
        Rect rect;
        const QString* id;
    };
    std::vector<Box> boxes;
    // Both lists are walked backwards because later primitives are drawn over earlier ones, so the
    // first match is the topmost.
    for (auto text = texts.rbegin(); text != texts.rend(); ++text) {
        if (text->kind != TEXT_ANNOTATION_KIND) continue;
        const Rect laid = render_text_bounds(*text);
        const double px = text->position.x;
        const double py = text->position.y;
        // The laid-out bounds are in screen pixels around the anchor, so only the offsets from the
        // anchor are divided by the scale. At scale 2, a text anchored at x = 100 with bounds from
        // 100 to 140 covers 100 to 120 in the scene.
        boxes.push_back({Rect{px + (laid.left - px) / s, py + (laid.top - py) / s, px + (laid.right - px) / s,
                              py + (laid.bottom - py) / s},
                         &text->annotation_id});
    }
    // The exact pass goes over all boxes before the tolerance is tried, so a lower text that
    // contains the point wins over a higher one that is merely near. Lines are reached only when
    // both passes find no text.
    for (const double margin : {0.0, tolerance}) {
        for (const Box& box : boxes) {
            if (box.rect.left - margin <= point.x && point.x <= box.rect.right + margin &&
                box.rect.top - margin <= point.y && point.y <= box.rect.bottom + margin) {
                return PointAnnotationHit{QStringLiteral("text"), *box.id};
            }
        }
    }
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        if (line->kind != LINE_ANNOTATION_KIND && line->kind != ARROW_ANNOTATION_KIND) continue;
        if (line->points.empty()) continue;
        // The whole drawn path counts, not only the chord between its ends.
        const double distance = is_cubic_bezier_line(options.diagram, line->annotation_id)
                                    ? _distance_to_path(point, flatten_cubic_bezier(line->points))
                                    : _distance_to_path(point, line->points);
        // A line wider than the tolerance can be picked up to its full width from its centre.
        if (distance <= std::max(tolerance, line->width)) {
            return PointAnnotationHit{QStringLiteral("line"), line->annotation_id};
        }
    }
    return std::nullopt;
}

bool move_point_annotation(Diagram& diagram, const QString& kind, const QString& annotation_id,
                           const AnnotationPoint& start, const AnnotationPoint& current,
                           const QStringList& ordered_elements)
{
    TextAnnotation* text = nullptr;
    LineAnnotation* line = nullptr;
    if (kind == QLatin1String("text")) {
        text = diagram.text_annotation(annotation_id);
        if (!text || text->locked) return false;
    } else {
        line = diagram.line_annotation(annotation_id);
        if (!line || line->locked) return false;
    }
    // moved_positions reads the same indexes from both ends of the drag, so they must have the
    // same number of components.
    if (start.size() != current.size()) return false;
    const QString system = text ? text->coordinate_system : line->coordinate_system;
    std::vector<AnnotationPoint> old_positions;
    if (text) {
        // A text without a data position is moved from its x and y, and gains a data position
        // through the move.
        if (text->data_position && !text->data_position->empty()) {
            old_positions.push_back(*text->data_position);
        } else {
            old_positions.push_back({text->x, text->y});
        }
    } else {
        old_positions = line->points;
    }
    // All results are collected in a separate vector, so an exception or a refusal halfway through
    // leaves the diagram as it was.
    const std::optional<std::vector<AnnotationPoint>> moved =
        moved_positions(old_positions, system, start, current, ordered_elements);
    if (!moved) return false;
    if (text) {
        // front() exists because a text always supplies exactly one old position and a successful
        // move returns as many as it was given.
        text->data_position = moved->front();
        // In these two systems the components are plain numbers for x and y, so both stored forms
        // of the position are kept in step. Elsewhere x and y keep their values and only
        // data_position changes.
        if (system == ANNOTATION_CARTESIAN || system == ANNOTATION_LOG_XY) {
            text->x = annotation_number(moved->front(), 0);
            text->y = annotation_number(moved->front(), 1);
        }
    } else {
        line->points = *moved;
    }
    return true;
}

// ---------------------------------------------------------------- creation

QDialog* create_multiline_text_dialog(QWidget* parent, const MultilineTextOptions& options)
{
    // The parent owns the dialog, and the dialog its widgets. With a null parent the caller has to
    // delete it.
    auto* dialog = new QDialog(parent);
    dialog->setWindowTitle(options.title);
    dialog->setModal(true);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(new QLabel(MULTILINE_TEXT_LABEL, dialog));
    auto* editor = new QPlainTextEdit(dialog);
    editor->setObjectName(MULTILINE_TEXT_EDITOR_NAME);
    editor->setPlainText(options.initial_text);
    editor->setMinimumWidth(320);
    editor->setMinimumHeight(110);
    layout->addWidget(editor);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    editor->setFocus();
    return dialog;
}

std::pair<QString, bool> request_multiline_text(QWidget* parent, const MultilineTextOptions& options)
{
    QDialog* dialog = create_multiline_text_dialog(parent, options);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    const auto* editor = dialog->findChild<QPlainTextEdit*>(MULTILINE_TEXT_EDITOR_NAME);
    // The text has to be copied out before the dialog, which owns the editor, is deleted. It is
    // returned even after Cancel, so callers must look at the flag.
    const QString text = editor ? editor->toPlainText().trimmed() : QString();
    delete dialog;
    return {text, accepted && !text.isEmpty()};
}

TextAnnotation* request_text_annotation(QWidget* parent, Diagram& diagram, const AnnotationPoint& data_position,
                                        const QString& coordinate_system, const TextPrompt& prompt)
{
    // A supplied prompt replaces the dialog entirely; its text and its accepted flag are used as
    // returned, with no further trimming or check for emptiness.
    const auto [text, accepted] = prompt ? prompt(parent, {}) : request_multiline_text(parent, {});
    if (!accepted) return nullptr;
    TextAnnotation annotation({.text = text,
                               .x = 0.0,
                               .y = 0.0,
                               .coordinate_system = coordinate_system,
                               .data_position = data_position});
    diagram.text_annotations.push_back(std::move(annotation));
    return &diagram.text_annotations.back();
}

LineAnnotation* complete_arrow_annotation(Diagram& diagram, const std::vector<AnnotationPoint>& points,
                                          const QString& coordinate_system)
{
    if (points.size() != 2) return nullptr;
    long long arrows = 0;
    for (const LineAnnotation& line : diagram.line_annotations) {
        // A line counts as an arrow by its head size, not by its name. With two arrows and three
        // plain lines the next name is "Arrow 3", and the head size set below makes the new line
        // count next time.
        if (line.arrow_head_size > 0.0) ++arrows;
    }
    LineAnnotation annotation({.points = points,
                               .name = QStringLiteral("Arrow ") + QString::number(arrows + 1),
                               .coordinate_system = coordinate_system,
                               .arrow_head_size = 12.0});
    diagram.line_annotations.push_back(std::move(annotation));
    return &diagram.line_annotations.back();
}

}  // namespace varonite

#pragma once
// User annotations that sit at points of a diagram (texts, lines, arrows): which one
// lies under the pointer, how a drag moves it in its own coordinate system, and the
// creation steps of the text and arrow tools.

#include "core/diagram/diagram.h"
#include "diagrams/render_primitives.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QDialog;
class QWidget;

namespace varonite {

inline constexpr double ANNOTATION_PICK_TOLERANCE_PX = 8.0;
// Straight pieces per cubic segment when a Bezier path is hit-tested.
inline constexpr int BEZIER_HIT_STEPS = 32;

// A selected point annotation: kind "text" or "line" and the annotation's id.
struct PointAnnotationHit {
    QString kind;
    QString annotation_id;
    bool operator==(const PointAnnotationHit&) const = default;
};

struct PointAnnotationHitOptions {
    // Screen pixels per scene unit; text items keep their size on screen.
    double view_scale = 1.0;
    // When given, lines whose annotation is a cubic Bezier path are tested along the
    // curve their control points describe.
    const Diagram* diagram = nullptr;
};

// The topmost annotation text containing the point (then the topmost one within the
// tolerance), else the topmost line or arrow whose drawn path passes within
// max(tolerance, width) of the point. Other kinds of texts and lines are never hit.
std::optional<PointAnnotationHit> point_annotation_hit(const Point& point, const std::vector<RenderText>& texts,
                                                       const std::vector<RenderPolyline>& lines, double tolerance,
                                                       const PointAnnotationHitOptions& options = {});

double _distance_to_segment(const Point& point, const Point& start, const Point& end);
// Distance to the nearest of the path's segments (to its point when it has one).
double _distance_to_path(const Point& point, const PointList& path);
// The curve of 1 + 3n control points as a polyline; other point counts unchanged.
PointList flatten_cubic_bezier(const PointList& control_points, int steps_per_segment = BEZIER_HIT_STEPS);

// Moves a text ("text") or line (any other kind) annotation by the step from `start`
// to `current`, both in the annotation's coordinate system. False, with nothing
// changed, for an unknown id, a locked annotation, positions of different lengths and
// moves the system refuses (leaving a panel, the element list or the triangle).
// Malformed positions raise InvalidValueError, also with nothing changed.
bool move_point_annotation(Diagram& diagram, const QString& kind, const QString& annotation_id,
                           const AnnotationPoint& start, const AnnotationPoint& current,
                           const QStringList& ordered_elements = {});

// ---- creation ----------------------------------------------------------------------

struct MultilineTextOptions {
    QString title = QStringLiteral("Add text");
    QString initial_text;
};

inline const QString MULTILINE_TEXT_LABEL = QStringLiteral("Text (Enter adds a new line):");
inline const QString MULTILINE_TEXT_EDITOR_NAME = QStringLiteral("multilineTextEditor");

// The dialog of the prompt, not yet shown: a label, a plain-text editor (object name
// MULTILINE_TEXT_EDITOR_NAME, where Enter adds a line) and OK / Cancel.
QDialog* create_multiline_text_dialog(QWidget* parent, const MultilineTextOptions& options = {});

// Asks for a text of one or more lines: (text without outer white space, OK pressed
// and the text not empty).
std::pair<QString, bool> request_multiline_text(QWidget* parent, const MultilineTextOptions& options = {});

using TextPrompt = std::function<std::pair<QString, bool>(QWidget* parent, const MultilineTextOptions& options)>;

// Asks for a text and appends a new text annotation at the position; null when the
// user cancelled or entered nothing. A position the coordinate system refuses raises
// InvalidValueError before anything is appended. The pointer is valid until the
// diagram's text list changes.
TextAnnotation* request_text_annotation(QWidget* parent, Diagram& diagram, const AnnotationPoint& data_position,
                                        const QString& coordinate_system, const TextPrompt& prompt = {});

// With exactly two points, appends the arrow "Arrow N" (N = arrows so far + 1) from
// the first to the second point and returns it; otherwise null and nothing changes.
LineAnnotation* complete_arrow_annotation(Diagram& diagram, const std::vector<AnnotationPoint>& points,
                                          const QString& coordinate_system);

}  // namespace varonite

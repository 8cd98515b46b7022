#pragma once
// User annotations of a diagram: lines, arrows and Bezier curves, text labels and
// polygons, anchored in the data space of one of five coordinate systems.
//
// Each record is built from a plain field struct whose members carry the defaults:
//
//     LineAnnotation line({.points = {{1.0, 2.0}, {3.0, 4.0}}, .line_width = 2.0});
//
// Construction checks and normalises the fields (points for their coordinate system,
// widths, choice texts) and throws InvalidValueError instead of building a record
// that breaks a rule. Later assignments to the public fields are not checked again
// until the record is next written and read.

#include "core/record.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace varonite {

inline const QString ANNOTATION_CARTESIAN = QStringLiteral("cartesian");
inline const QString ANNOTATION_LOG_XY = QStringLiteral("log_xy");
inline const QString ANNOTATION_TERNARY = QStringLiteral("ternary");
inline const QString ANNOTATION_MULTIELEMENT_LOG = QStringLiteral("multielement_log");
inline const QString ANNOTATION_HARKER_FENNER_PANEL = QStringLiteral("harker_fenner_panel");

// The five coordinate system keys, in the order above.
const QStringList& annotation_coordinate_systems();

inline const QString DEFAULT_POLYGON_FILL_COLOR = QStringLiteral("#4aa3df");
inline const QString DEFAULT_POLYGON_BORDER_COLOR = QStringLiteral("#000000");

// One item of an anchor point: a number, or a name (element name, panel id).
using AnnotationValue = std::variant<double, QString>;
// One anchor point: (X, Y); three ternary percentages; (element, Y); (panel, X, Y).
using AnnotationPoint = std::vector<AnnotationValue>;

// The item as a number (0.0 for a name) and as a text (a number's shortest text).
double annotation_number(const AnnotationPoint& point, std::size_t index);
QString annotation_text(const AnnotationPoint& point, std::size_t index);
// The stored form: a list of the items, numbers as numbers and names as texts.
Record annotation_point_to_record(const AnnotationPoint& point);

// Checks the points for the coordinate system and returns them normalised (numbers
// as reals, names trimmed, ternary components as percentages summing to 100). The
// first point that breaks its system's rule raises InvalidValueError; a coordinate
// system outside the five fails even for an empty list. `points` is a list of lists
// of items (a stored "points" value) or typed points.
std::vector<AnnotationPoint> _normalize_annotation_points(const Record& points, const QString& coordinate_system);
std::vector<AnnotationPoint> _normalize_annotation_points(const std::vector<AnnotationPoint>& points,
                                                          const QString& coordinate_system);

// "line-", "text-" or "polygon-" followed by the 32 hexadecimal digits of a random UUID.
QString next_line_annotation_id();
QString next_text_annotation_id();
QString next_polygon_annotation_id();

struct LineAnnotationFields {
    std::vector<AnnotationPoint> points{};
    QString id = next_line_annotation_id();
    std::optional<QString> name{};
    QString line_color = QStringLiteral("#1f2937");
    double line_width = 1.5;
    QString line_style = QStringLiteral("solid");
    bool visible = true;
    long long z_order = 0;
    bool locked = false;
    QString coordinate_system = ANNOTATION_CARTESIAN;
    double arrow_head_size = 0.0;
    QString path_kind = QStringLiteral("polyline");

    bool operator==(const LineAnnotationFields&) const = default;
};

// A polyline, an arrow (arrow_head_size above 0) or a cubic Bezier curve (1 + 3n
// points: start, then control, control, end per segment).
struct LineAnnotation : LineAnnotationFields {
    explicit LineAnnotation(LineAnnotationFields fields);

    // Shifts every point: by the deltas for "cartesian", by factors of ten for
    // "log_xy" (deltas in decades). False, with nothing changed, when the annotation
    // is locked or when the moved points could not be stored (not finite, or a
    // log coordinate that vanishes). Other systems need the diagram's transform and
    // raise InvalidValueError.
    bool move_by(double delta_x, double delta_y);

    Record to_dict() const;
    static LineAnnotation from_dict(const Record& data);

    bool operator==(const LineAnnotation&) const = default;

private:
    struct Checked {};
    // Fields that already passed construction.
    LineAnnotation(Checked, LineAnnotationFields fields) : LineAnnotationFields(std::move(fields)) {}
};

struct TextAnnotationFields {
    QString text{};
    double x = 0.0;
    double y = 0.0;
    QString id = next_text_annotation_id();
    double font_size = 10.0;
    QString color = QStringLiteral("#111827");
    bool bold = false;
    bool background_enabled = false;
    QString background_color = QStringLiteral("#ffffff");
    double rotation = 0.0;
    QString anchor = QStringLiteral("top_left");
    bool visible = true;
    long long z_order = 0;
    bool locked = false;
    QString coordinate_system = ANNOTATION_CARTESIAN;
    // The anchor as a point of the coordinate system; after construction always set.
    std::optional<AnnotationPoint> data_position{};

    bool operator==(const TextAnnotationFields&) const = default;
};

// A free text label. For "cartesian" and "log_xy" (x, y) is the anchor and mirrors
// data_position; for the other systems data_position is the anchor.
struct TextAnnotation : TextAnnotationFields {
    explicit TextAnnotation(TextAnnotationFields fields);

    // Adds the deltas to (x, y) of a "cartesian" or "log_xy" label. False, with
    // nothing changed, when the label is locked, anchored in another system, or when
    // the new position could not be stored (not finite, or not positive on log axes).
    bool move_by(double delta_x, double delta_y);

    Record to_dict() const;
    static TextAnnotation from_dict(const Record& data);

    bool operator==(const TextAnnotation&) const = default;

private:
    struct Checked {};
    // Fields that already passed construction.
    TextAnnotation(Checked, TextAnnotationFields fields) : TextAnnotationFields(std::move(fields)) {}
};

struct PolygonAnnotationFields {
    std::vector<AnnotationPoint> vertices{};
    QString id = next_polygon_annotation_id();
    std::optional<QString> name{};
    QString fill_color = DEFAULT_POLYGON_FILL_COLOR;
    double fill_opacity = 0.25;
    bool fill_enabled = true;
    QString fill_pattern = QStringLiteral("none");
    double fill_pattern_scale = 1.0;
    QString border_color = DEFAULT_POLYGON_BORDER_COLOR;
    double border_width = 1.0;
    QString border_style = QStringLiteral("solid");
    bool visible = true;
    long long z_order = 0;
    bool locked = false;
    QString coordinate_system = ANNOTATION_CARTESIAN;

    bool operator==(const PolygonAnnotationFields&) const = default;
};

// A filled, outlined polygon. z_order 0 or more is the foreground band, a negative
// z_order the background band.
struct PolygonAnnotation : PolygonAnnotationFields {
    explicit PolygonAnnotation(PolygonAnnotationFields fields);

    // Shifts every vertex by the deltas (two, or three for "ternary"; decades for
    // "log_xy"; X and Y within one panel for "harker_fenner_panel"). False, with
    // nothing changed, when locked, spread over several panels, when a ternary
    // vertex would leave the triangle, or when the result could not be stored.
    // InvalidValueError for "multielement_log" and for a wrong number of deltas.
    bool move_by(const std::vector<double>& deltas);

    Record to_dict() const;
    static PolygonAnnotation from_dict(const Record& data);

    bool operator==(const PolygonAnnotation&) const = default;

private:
    struct Checked {};
    // Fields that already passed construction.
    PolygonAnnotation(Checked, PolygonAnnotationFields fields) : PolygonAnnotationFields(std::move(fields)) {}
};

// Place a new foreground polygon above existing foreground polygons.
long long next_polygon_z_order(const std::vector<PolygonAnnotation>& annotations);

// Reorder one polygon inside its foreground/background band only. `operation` is
// "front", "forward", "backward" or "back"; the polygon is found in `annotations` as
// that very record or an equal one. True when the band was restacked (its z-orders
// renumbered 0..n-1, or -n..-1 in the background).
bool reorder_polygon_annotation(const PolygonAnnotation& annotation, std::vector<PolygonAnnotation>& annotations,
                                const QString& operation);

}  // namespace varonite

#pragma once
// The per-diagram document: type, figure size, visual style, custom axis range,
// annotations, calibrated background image, aspect lock and regression settings; the
// figure-resizing arithmetic of a corner drag; and the document's key-value record.

#include "core/diagram/annotations.h"
#include "core/diagram/calibrated_image.h"
#include "core/diagram/diagram_style.h"
#include "core/ordered_map.h"
#include "core/record.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace varonite {

struct DiagramFields {
    QString id{};
    QString diagram_type{};
    double figure_width = DEFAULT_FIGURE_WIDTH_CM;
    double figure_height = DEFAULT_FIGURE_HEIGHT_CM;
    // Shared, not copied: the diagram family's own style refers to this same record.
    std::shared_ptr<DiagramStyle> text_style = std::make_shared<DiagramStyle>();
    bool custom_axis_range_enabled = false;
    double x_min = 35.0;
    double x_max = 80.0;
    double y_min = 0.0;
    double y_max = 16.0;
    std::vector<PolygonAnnotation> polygon_annotations{};
    std::vector<LineAnnotation> line_annotations{};
    std::vector<TextAnnotation> text_annotations{};
    std::optional<DiagramCalibratedImage> calibrated_template_image{};
    bool lock_aspect_ratio = false;
    bool linear_regression_enabled = false;
    // Legend category to the settings of its regression line (key-value records).
    OrderedMap<QString, Record> linear_regression_styles{};
};

// What Diagram::from_dict left out or replaced, one readable line each.
struct DiagramReadReport {
    QStringList problems;
};

struct Diagram : DiagramFields {
    // Repairs missing and duplicate annotation ids and holds the figure size within
    // its limits (as resize does). Never fails.
    explicit Diagram(DiagramFields fields);

    // A document that shares nothing with this one (its style included).
    Diagram clone() const;

    // Preferred common-style name; text_style remains a compatibility alias.
    DiagramStyle& diagram_style() { return *text_style; }
    const DiagramStyle& diagram_style() const { return *text_style; }
    // Stores the style itself (not a copy); no style means a new default one.
    void set_diagram_style(std::shared_ptr<DiagramStyle> style);

    // figure_width / figure_height; InvalidValueError when the height is zero.
    double aspect_ratio() const;

    // Width held within 4..40 cm and height within 3..30 cm; NaN gives the maximum.
    void resize(double width_cm, double height_cm);

    // Stores the switch and the range when the four values convert to finite numbers
    // and the range increases; otherwise false and nothing changes.
    bool set_custom_axis_range(const Record& enabled, const Record& x_min, const Record& x_max, const Record& y_min,
                               const Record& y_max);

    void add_polygon_annotation(PolygonAnnotation annotation);
    // The first annotation whose id equals `annotation_id` exactly, or null.
    PolygonAnnotation* polygon_annotation(const QString& annotation_id);
    LineAnnotation* line_annotation(const QString& annotation_id);
    TextAnnotation* text_annotation(const QString& annotation_id);
    // Removes every annotation with that id; true when one was removed.
    bool remove_polygon_annotation(const QString& annotation_id);
    bool remove_line_annotation(const QString& annotation_id);
    bool remove_text_annotation(const QString& annotation_id);

    // The document's record: 19 keys, the style twice ("diagram_style", "text_style").
    // Never fails: an aspect ratio that cannot be computed is written as null.
    Record to_dict() const;

    // Reads a document. "id" and "diagram_type" are required (MissingKeyError); a
    // figure size or range value that is no number fails with the conversion's error.
    // Element by element otherwise: an annotation that cannot be read is left out, a
    // style record that cannot be read is replaced by the default style, an image
    // record that cannot be read by none, each noted in `report`. `data` that is no
    // key-value record fails with WrongTypeError.
    static Diagram from_dict(const Record& data, DiagramReadReport* report = nullptr);

    bool operator==(const Diagram& other) const;
};

// Keep persisted ids when unique and repair only missing/duplicated ids.
void _repair_duplicate_annotation_ids(std::vector<PolygonAnnotation>& annotations, const QString& prefix);
void _repair_duplicate_annotation_ids(std::vector<LineAnnotation>& annotations, const QString& prefix);
void _repair_duplicate_annotation_ids(std::vector<TextAnnotation>& annotations, const QString& prefix);

// ---------------------------------------------------------------- figure resizing

enum class ResizeCorner { TOP_RIGHT, BOTTOM_RIGHT };
QString to_text(ResizeCorner corner);

// The new (width, height) in centimetres for a drag that changes the size by the
// deltas, within the figure limits. With the lock the larger change drives and the
// other dimension follows the current ratio. InvalidValueError for a zero height (or,
// with the lock, a zero width).
std::pair<double, double> resize_figure_dimensions(double current_width_cm, double current_height_cm,
                                                   double delta_width_cm, double delta_height_cm,
                                                   bool lock_aspect_ratio);
// The same for a dragged corner: from the top-right corner a downward movement
// (positive delta height) makes the figure shorter.
std::pair<double, double> resize_figure_from_corner(double current_width_cm, double current_height_cm,
                                                    double delta_width_cm, double delta_height_cm,
                                                    ResizeCorner corner, bool lock_aspect_ratio);
std::pair<double, double> resize_figure_from_corner(double current_width_cm, double current_height_cm,
                                                    double delta_width_cm, double delta_height_cm,
                                                    const QString& corner, bool lock_aspect_ratio);

}  // namespace varonite

#pragma once
// The Pearce Th/Yb versus Nb/Yb diagram as a display list: its style, the rendered
// record, render_pearce_diagram (a pure function of the diagram, style, samples,
// group styles, selection and view scale) and the small angle helpers its labels use.

#include "core/diagram/diagram_style.h"
#include "core/sample.h"
#include "core/symbols.h"
#include "diagrams/linear_regression.h"
#include "diagrams/pearce_labels.h"
#include "diagrams/render_primitives.h"
#include "geochem/pearce.h"

#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace varonite {

struct Diagram;
class StyleFamily;

inline const QString KIND_PEARCE_MORB_OIB_BAND = QStringLiteral("pearce_morb_oib_band");
inline const QString KIND_PEARCE_MORB_OIB_LOWER = QStringLiteral("pearce_morb_oib_lower");
inline const QString KIND_PEARCE_MORB_OIB_UPPER = QStringLiteral("pearce_morb_oib_upper");
inline const QString KIND_PEARCE_VOLCANIC_ARC = QStringLiteral("pearce_volcanic_arc");
inline const QString KIND_PEARCE_TEMPLATE_LABEL = QStringLiteral("pearce_template_label");
inline const QString KIND_PEARCE_REFERENCE = QStringLiteral("pearce_reference");

// Immutable by contract: a change is a copy. diagram_style none means the diagram's own.
struct PearceStyle {
    std::shared_ptr<DiagramStyle> diagram_style;
    QString axis_color = QStringLiteral("#111827");
    QString grid_color = QStringLiteral("#dde2e8");
    QString text_color = QStringLiteral("#111827");
    QString font_family = QStringLiteral("Arial");
    QString sample_color = QStringLiteral("#2563eb");
    QString sample_edge_color = QStringLiteral("#111827");
    QString sample_shape = DEFAULT_MARKER_SHAPE;
    bool show_morb_oib_array = true;
    bool show_volcanic_arc_array = true;
    bool show_reference_labels = true;
    QString array_fill_color = QStringLiteral("#d1d5db");
    double array_fill_opacity = 0.55;
    QString array_line_color = QStringLiteral("#374151");
    double field_boundary_line_width = 1.5;
    // Filled by the design presets and kept in projects; each label draws at its own size.
    double template_label_font_size = 10.0;
    double reference_marker_size = 3.0;
    PearceTemplateLabels template_labels = default_pearce_template_labels();

    // Compares values, the diagram style by content.
    bool operator==(const PearceStyle& other) const;

    // Every field but diagram_style under its own name; the labels as a list of maps.
    Record to_dict() const;
    // Lenient: older key names are read, missing or unusable entries keep their
    // defaults, stored labels are merged over the defaults by key; diagram_style stays none.
    static PearceStyle from_dict(const Record& data);
};

// The field table of PearceStyle, for presets, the clipboard and the state records.
const StyleFamily& style_family(const PearceStyle*);

// Stored label maps over the default labels with the same key, in stored order;
// unusable items are skipped, and defaults missing from the result are appended so
// that every label the renderer looks up exists. None when no item was usable.
std::optional<PearceTemplateLabels> pearce_labels_from_record(const Record& stored);
Record pearce_labels_to_record(const PearceTemplateLabels& labels);

struct RenderedPearceDiagram : RenderedDiagram {
    std::vector<QString> warnings;
    PearceOmissionSummary omission_summary;
    std::vector<RegressionResult> regression_results;
    // Samples with both ratios whose point lies outside the axes' fixed ranges.
    int outside_range = 0;
};

struct PearceRenderOptions {
    std::optional<PearceStyle> style{};
    std::span<const SamplePtr> samples{};
    // What holds `samples`, when the caller shares it: the record's sample markers then
    // refer to their samples rather than copying each one's id and name.
    std::shared_ptr<const void> samples_owner{};
    // None or an empty map: styles inferred from all the samples.
    const GroupStyleMap* group_styles = nullptr;
    const GroupStyleSource* group_style_source = nullptr;
    const QSet<QString>* selected_sample_ids = nullptr;
    double view_scale = 1.0;
    bool scale_text_for_view = false;
};

RenderedPearceDiagram render_pearce_diagram(const Diagram& diagram, const PearceRenderOptions& options = {});

// Per coordinate the geometric mean: the midpoint of two points on log axes.
Point geometric_midpoint(Point first, Point second);
// Direction from first to second in degrees, (-180, 180]; scene y grows downwards.
double scene_angle(Point first, Point second);
// scene_angle of a data segment mapped into `plot` under the Pearce axes.
double scene_line_angle(const std::pair<Point, Point>& segment, const Rect& plot);

}  // namespace varonite

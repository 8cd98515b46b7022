#pragma once
// The QAPF double-triangle diagram: its style, its rendered record, the renderer and
// the operations that keep dragged field labels as offsets in the diagram style.

#include "diagrams/afm_rendering.h"
#include "diagrams/qap_geometry.h"
#include "diagrams/sample_warnings.h"
#include "geochem/qap.h"

#include <array>
#include <memory>
#include <span>
#include <utility>

namespace varonite {

// A diagram the system makes for QAPF gets this axis-title size on its DiagramStyle.
inline constexpr double QAP_DEFAULT_AXIS_TITLE_FONT_SIZE = 16.0;
inline constexpr double QAP_DEFAULT_FIELD_LABEL_FONT_SIZE = 10.0;
inline const QString QAP_FIELD_LABEL_ROLE = QStringLiteral("qap_field_label");

// The AfmStyle fields with QAPF defaults; the Irvine-Baragar and side-tick fields are
// kept (the base page edits them) but not drawn.
struct QapStyle : AfmStyle {
    QapStyle()
    {
        field_boundary_line_width = 1.5;
        field_label_font_size = QAP_DEFAULT_FIELD_LABEL_FONT_SIZE;
        show_irvine_baragar_line = false;
        plot_subalkaline_samples_only = false;
    }
    bool operator==(const QapStyle& other) const { return AfmStyle::operator==(other); }
};
const StyleFamily& style_family(const QapStyle*);

struct RenderedQapDiagram : RenderedDiagram {
    std::array<Point, 3> triangle_vertices{};        // A, Q, P
    std::array<Point, 3> lower_triangle_vertices{};  // A, F, P
    // One line per left-out sample, written when read.
    SampleWarnings warnings{};
    QapOmissionSummary omission_summary{};
};

struct QapRenderOptions {
    const QapStyle* style = nullptr;  // none: the defaults with the diagram's style
    std::span<const SamplePtr> samples{};
    // What holds `samples`, when the caller shares it: the record's sample markers then
    // refer to their samples rather than copying each one's id and name.
    std::shared_ptr<const void> samples_owner{};
    // Legend category styles: a plain map or a source that can also classify samples
    // (the source wins). None or an empty map: styles inferred from the samples.
    const GroupStyleMap* group_styles = nullptr;
    const GroupStyleSource* group_style_source = nullptr;
    const QSet<QString>* selected_sample_ids = nullptr;
    double view_scale = 1.0;
    bool scale_text_for_view = false;
};

RenderedQapDiagram render_qap_diagram(const Diagram& diagram, const QapRenderOptions& options = {});

// The scene vertices A, Q, P, F of a canvas and the plot rectangle holding them.
std::pair<std::array<Point, 4>, Rect> qapf_geometry(double width, double height);
// A point of the QAPF frame on the scene; works outside the triangles as well.
Point qap_to_triangle(const QapPoint& point, const std::array<Point, 4>& vertices);

// Stores the clamped drop position's offset from the default under `key`, also a zero
// offset, and returns the clamped position.
Point set_qap_field_label_position(DiagramStyle& style, const QString& key, Point default_position,
                                   Point scene_position, const Rect& canvas_bounds);
void reset_qap_field_label_offsets(DiagramStyle& style);

}  // namespace varonite

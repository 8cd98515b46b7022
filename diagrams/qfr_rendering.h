#pragma once
// The QFR sandstone diagram: its style, the adaptive one- or two-triangle layout,
// the rendered record, the renderer and the dragged field-label offsets.

#include "diagrams/afm_rendering.h"
#include "diagrams/sample_warnings.h"
#include "geochem/qfr.h"
#include "geochem/qfr_geometry.h"

#include <array>
#include <optional>
#include <memory>
#include <span>
#include <vector>

namespace varonite {

inline constexpr double QFR_DEFAULT_FIELD_LABEL_FONT_SIZE = 10.0;
inline const QString QFR_FIELD_LABEL_ROLE = QStringLiteral("qfr_field_label");

struct QfrStyle : AfmStyle {
    QfrStyle()
    {
        field_boundary_line_width = 1.5;
        field_label_font_size = QFR_DEFAULT_FIELD_LABEL_FONT_SIZE;
        show_irvine_baragar_line = false;
        plot_subalkaline_samples_only = false;
    }
    bool operator==(const QfrStyle& other) const { return AfmStyle::operator==(other); }
};
const StyleFamily& style_family(const QfrStyle*);

using QfrTriangle = std::array<Point, 3>;  // F (bottom left), Q (apex), R (bottom right)

struct QfrLayout {
    std::vector<QfrTriangle> triangles;  // one, or arenites left and wackes right
    std::vector<Rect> panel_bounds;
    QString inner_r_text;
    QString outer_r_text;
    double inner_label_padding = 0.0;
    double outer_label_padding = 0.0;
    std::optional<double> central_separator;
};

// Fits the vertex labels by measuring them (font-free estimate), switching to a
// three-line R label and finally shrinking the margins on narrow canvases.
QfrLayout qfr_layout(double width, double height, const QfrConfig& config, double vertex_label_font_size);
QfrTriangle qfr_triangle(double cx, double top, double side, double altitude);
std::optional<Point> qfr_to_scene(const QfrPoint& point, const QfrTriangle& triangle);
QString qfr_vertex_label_key(const QfrConfig& config, const QString& mode, const QString& vertex);
QString qfr_panel_title_key(const QString& mode);

struct RenderedQfrDiagram : RenderedDiagram {
    std::array<Point, 3> triangle_vertices{};  // the first (or only) triangle
    // One line per left-out sample, written when read.
    SampleWarnings warnings{};
};

struct QfrRenderOptions {
    const QfrStyle* style = nullptr;    // none: the defaults with the diagram's style
    const QfrConfig* config = nullptr;  // none: every default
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

RenderedQfrDiagram render_qfr_diagram(const Diagram& diagram, const QfrRenderOptions& options = {});

// Stores the clamped position's offset from the default; an offset below 1e-9 on
// both axes removes the entry instead. Returns the clamped position.
Point set_qfr_field_label_position(DiagramStyle& style, const QString& key, Point default_position,
                                   Point scene_position, const Rect& canvas_bounds);
void reset_qfr_field_label_offsets(DiagramStyle& style);

}  // namespace varonite

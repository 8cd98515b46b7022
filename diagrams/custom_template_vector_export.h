#pragma once
// SVG and PDF files of a custom template diagram (Cartesian or ternary): each writer
// renders the diagram afresh and hands the display list to the shared vector writer.
// A render failure writes nothing; the target file is replaced atomically.

#include "diagrams/custom_template_rendering.h"

#include <QString>

#include <array>
#include <optional>

namespace varonite {

struct CustomTemplateExportOptions {
    const Diagram* diagram = nullptr;
    const CustomDiagramTemplate* diagram_template = nullptr;
    CustomTemplateStyle style{};
    std::optional<CustomTemplateConfig> config{};
    std::span<const SamplePtr> samples{};
    const GroupStyleMap* group_styles = nullptr;
    const GroupStyleSource* group_style_source = nullptr;
    const QSet<QString>* selected_sample_ids = nullptr;
    // SVG only: the scene region shown (x, y, width, height), the document size in
    // pixels, and the view scale the texts follow when asked.
    std::optional<std::array<double, 4>> view_box{};
    std::optional<double> svg_width{};
    std::optional<double> svg_height{};
    double view_scale = 1.0;
    bool scale_text_for_view = false;
};

void export_custom_template_svg(const QString& path, const CustomTemplateExportOptions& options);
// Always renders at view scale 1.0 without text scaling: a PDF never follows the zoom.
void export_custom_template_pdf(const QString& path, const CustomTemplateExportOptions& options);

}  // namespace varonite

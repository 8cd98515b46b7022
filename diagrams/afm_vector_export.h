#pragma once
// The AFM writers: a standalone SVG document (of the whole canvas or of the current
// view) and a one-page PDF, each rendered afresh from the diagram without any
// selection, and written atomically so a failure leaves an earlier file intact.

#include "diagrams/afm_rendering.h"

#include <QString>

#include <array>
#include <memory>
#include <optional>

namespace varonite {

// The caller's diagram, or a new "afm-export" AFM diagram with 16-point vertex titles.
std::shared_ptr<const Diagram> afm_export_diagram(const Diagram* diagram);

struct AfmExportOptions {
    const Diagram* diagram = nullptr;
    const AfmStyle* style = nullptr;
    std::span<const SamplePtr> samples{};
    const GroupStyleMap* group_styles = nullptr;
    const GroupStyleSource* group_style_source = nullptr;
    // SVG only: the region shown (x, y, width, height in scene units), the document's
    // size in pixels, and the view scale the texts follow when asked to.
    std::optional<std::array<double, 4>> view_box{};
    std::optional<double> svg_width{};
    std::optional<double> svg_height{};
    double view_scale = 1.0;
    bool scale_text_for_view = false;
};

// Errors of the renderer and of the file system reach the caller; nothing is written
// when rendering fails.
void export_afm_svg(const QString& path, const AfmExportOptions& options = {});
// The SVG-only options are not used: the page shows the whole canvas at view scale 1.
void export_afm_pdf(const QString& path, const AfmExportOptions& options = {});

}  // namespace varonite

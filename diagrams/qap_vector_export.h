#pragma once
// The QAPF writers: a standalone SVG document (whole canvas or current view) and a
// one-page PDF, each rendered afresh without any selection.

#include "diagrams/qap_rendering.h"

#include <QString>

#include <array>
#include <memory>
#include <optional>

namespace varonite {

// The caller's diagram unchanged, or a new "qap-export" QAPF diagram whose corner
// titles are raised to 16 points.
std::shared_ptr<const Diagram> qap_export_diagram(const Diagram* diagram);

struct QapExportOptions {
    const Diagram* diagram = nullptr;
    const QapStyle* style = nullptr;
    std::span<const SamplePtr> samples{};
    const GroupStyleMap* group_styles = nullptr;
    const GroupStyleSource* group_style_source = nullptr;  // wins over group_styles
    // SVG only.
    std::optional<std::array<double, 4>> view_box{};
    std::optional<double> svg_width{};
    std::optional<double> svg_height{};
    double view_scale = 1.0;
    bool scale_text_for_view = false;
};

// Rendering comes before writing, so a rendering error leaves the target untouched;
// file-system errors reach the caller.
void export_qap_svg(const QString& path, const QapExportOptions& options = {});
void export_qap_pdf(const QString& path, const QapExportOptions& options = {});

}  // namespace varonite

#pragma once
// The Pearce writers: an SVG document (whole canvas or the current view) and a
// one-page PDF, each rendered afresh from the diagram, never from a view's record,
// and written atomically so a failure leaves an earlier file intact.

#include "diagrams/pearce_rendering.h"

#include <QString>

#include <array>
#include <optional>

namespace varonite {

struct PearceExportOptions {
    const Diagram* diagram = nullptr;  // none: a new Pearce document "pearce-export"
    std::optional<PearceStyle> style{};
    std::span<const SamplePtr> samples{};
    const GroupStyleMap* group_styles = nullptr;
    const GroupStyleSource* group_style_source = nullptr;
    // SVG only: the region shown (x, y, width, height), the document's pixel size, and
    // the view scale the texts follow.
    std::optional<std::array<double, 4>> view_box{};
    std::optional<double> svg_width{};
    std::optional<double> svg_height{};
    double view_scale = 1.0;
    bool scale_text_for_view = false;
};

void export_pearce_svg(const QString& path, const PearceExportOptions& options = {});
// Always the whole diagram at view scale 1, texts not following any view.
void export_pearce_pdf(const QString& path, const PearceExportOptions& options = {});

}  // namespace varonite

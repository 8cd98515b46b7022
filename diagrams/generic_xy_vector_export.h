#pragma once
// The generic XY writers: an SVG document (whole canvas or the current view) and a
// one-page PDF, each rendered afresh from the diagram (never from a view's record, so
// no sample is drawn as selected) and written atomically so a failure leaves an
// earlier file intact.

#include "diagrams/generic_xy_rendering.h"

#include <QString>

#include <array>
#include <optional>

namespace varonite {

struct GenericXYExportOptions {
    const Diagram* diagram = nullptr;             // none: a new document "generic-xy-export"
    std::optional<GenericXYConfig> config{};      // none: the default configuration
    std::optional<GenericXYStyle> style{};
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

// A render error (an unusable range) reaches the caller before any file is opened.
void export_generic_xy_svg(const QString& path, const GenericXYExportOptions& options = {});
// Always the whole diagram at view scale 1; the page measures the complete canvas.
void export_generic_xy_pdf(const QString& path, const GenericXYExportOptions& options = {});

}  // namespace varonite

#pragma once
// The matrix XY writers: an SVG document (whole canvas or the current view) and a
// one-page PDF, each rendered afresh (no selection, no caches of a view) and written
// atomically so a failure leaves an earlier file intact.

#include "diagrams/matrix_xy_rendering.h"

#include <QString>

#include <array>
#include <optional>

namespace varonite {

struct MatrixXYExportOptions {
    const Diagram* diagram = nullptr;  // none: a new document "<type in lower case>-export"
    QString diagram_type = HARKER_MATRIX_TYPE;
    std::optional<MatrixXYConfig> config{};  // none: the type's default configuration
    std::optional<MatrixXYStyle> style{};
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

void export_matrix_xy_svg(const QString& path, const MatrixXYExportOptions& options = {});
// Always the whole diagram at view scale 1.
void export_matrix_xy_pdf(const QString& path, const MatrixXYExportOptions& options = {});

}  // namespace varonite

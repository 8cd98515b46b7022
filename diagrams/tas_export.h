#pragma once
// The TAS writers: a standalone SVG document (of the whole canvas or of the current
// view) and a one-page PDF file, each rendered afresh from the diagram. Plot items
// are drawn first and the legend items last; the whole document is built in memory
// and replaces the target file atomically, so a failure leaves an earlier file intact.

#include "diagrams/tas_rendering.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <memory>
#include <optional>

namespace varonite {

// The document the writers render: the caller's diagram itself when one is given
// (the sizes are then ignored), else a new TAS document "tas-export", resized when
// both sizes are given.
std::shared_ptr<const Diagram> export_diagram(const Diagram* diagram, std::optional<double> figure_width_cm,
                                              std::optional<double> figure_height_cm);

struct TasExportOptions {
    const TasGeometry* geometry = nullptr;  // none: TAS_GEOMETRY
    std::optional<Domain> domain{};
    std::optional<bool> include_grid{};
    const Diagram* diagram = nullptr;
    std::optional<TasStyle> style{};
    std::optional<double> figure_width_cm{};
    std::optional<double> figure_height_cm{};
    std::span<const SamplePtr> samples{};
    const GroupStyleMap* group_styles = nullptr;
    const GroupStyleSource* group_style_source = nullptr;
    // SVG only: the region shown (x, y, width, height in scene units), the document's
    // size in pixels, and the view scale the texts follow.
    std::optional<std::array<double, 4>> view_box{};
    std::optional<double> svg_width{};
    std::optional<double> svg_height{};
    double view_scale = 1.0;
    bool scale_text_for_view = false;
};

// The SVG text of a rendered TAS diagram (UTF-8, lines joined by line feeds, none
// after the closing tag). A view box or size that is not finite raises
// InvalidValueError.
QByteArray tas_svg_document(const RenderedTasDiagram& rendered, const Diagram& document,
                            const std::optional<std::array<double, 4>>& view_box = std::nullopt,
                            std::optional<double> svg_width = std::nullopt,
                            std::optional<double> svg_height = std::nullopt);
// The one-page PDF of a rendered TAS diagram: one scene unit per point, y flipped.
QByteArray tas_pdf_document(const RenderedTasDiagram& rendered);

void export_tas_svg(const QString& path, const TasExportOptions& options = {});
// The SVG-only options are not used: the page shows the whole canvas at view scale 1.
void export_tas_pdf(const QString& path, const TasExportOptions& options = {});

}  // namespace varonite

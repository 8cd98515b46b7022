#include "diagrams/matrix_xy_vector_export.h"

#include "core/diagram/diagram.h"
#include "diagrams/vector_export.h"

#include <memory>

namespace varonite {

namespace {

std::shared_ptr<const Diagram> export_document(const MatrixXYExportOptions& options)
{
    if (options.diagram) return std::shared_ptr<const Diagram>(options.diagram, [](const Diagram*) {});
    return std::make_shared<Diagram>(DiagramFields{.id = options.diagram_type.toLower() + QStringLiteral("-export"),
                                                   .diagram_type = options.diagram_type});
}

RenderedMatrixXYDiagram render_for_export(const Diagram& document, const MatrixXYExportOptions& options,
                                          bool follow_view)
{
    return render_matrix_xy_diagram(document,
                                     {.diagram_type = options.diagram_type,
                                      .config = options.config ? &*options.config : nullptr,
                                      .style = options.style,
                                      .samples = options.samples,
                                      .group_styles = options.group_styles,
                                      .group_style_source = options.group_style_source,
                                      .view_scale = follow_view ? options.view_scale : 1.0,
                                      .scale_text_for_view = follow_view && options.scale_text_for_view});
}

}  // namespace

void export_matrix_xy_svg(const QString& path, const MatrixXYExportOptions& options)
{
    const auto document = export_document(options);
    const RenderedMatrixXYDiagram rendered = render_for_export(*document, options, true);
    export_rendered_svg(path, rendered, *document,
                        {.view_box = options.view_box, .svg_width = options.svg_width, .svg_height = options.svg_height});
}

void export_matrix_xy_pdf(const QString& path, const MatrixXYExportOptions& options)
{
    const auto document = export_document(options);
    export_rendered_pdf(path, render_for_export(*document, options, false));
}

}  // namespace varonite

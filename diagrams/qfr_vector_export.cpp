#include "diagrams/qfr_vector_export.h"

#include "core/diagram/diagram.h"
#include "diagrams/vector_export.h"

namespace varonite {

std::shared_ptr<const Diagram> qfr_export_diagram(const Diagram* diagram)
{
    if (diagram) return std::shared_ptr<const Diagram>(diagram, [](const Diagram*) {});
    return std::make_shared<Diagram>(
        DiagramFields{.id = QStringLiteral("qfr-export"), .diagram_type = QFR_DIAGRAM_TYPE});
}

void export_qfr_svg(const QString& path, const QfrExportOptions& options)
{
    const auto document = qfr_export_diagram(options.diagram);
    const RenderedQfrDiagram rendered = render_qfr_diagram(*document, {.style = options.style,
                                                                       .config = options.config,
                                                                       .samples = options.samples,
                                                                       .group_styles = options.group_styles,
                                                                       .group_style_source = options.group_style_source,
                                                                       .view_scale = options.view_scale,
                                                                       .scale_text_for_view = options.scale_text_for_view});
    export_rendered_svg(path, rendered, *document,
                        {.view_box = options.view_box, .svg_width = options.svg_width, .svg_height = options.svg_height});
}

void export_qfr_pdf(const QString& path, const QfrExportOptions& options)
{
    const auto document = qfr_export_diagram(options.diagram);
    const RenderedQfrDiagram rendered = render_qfr_diagram(*document, {.style = options.style,
                                                                       .config = options.config,
                                                                       .samples = options.samples,
                                                                       .group_styles = options.group_styles,
                                                                       .group_style_source = options.group_style_source});
    export_rendered_pdf(path, rendered);
}

}  // namespace varonite

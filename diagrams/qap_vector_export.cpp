#include "diagrams/qap_vector_export.h"

#include "core/diagram/diagram.h"
#include "diagrams/vector_export.h"

namespace varonite {

std::shared_ptr<const Diagram> qap_export_diagram(const Diagram* diagram)
{
    if (diagram) return std::shared_ptr<const Diagram>(diagram, [](const Diagram*) {});
    auto document =
        std::make_shared<Diagram>(DiagramFields{.id = QStringLiteral("qap-export"), .diagram_type = QAP_DIAGRAM_TYPE});
    document->diagram_style().axis_title_font_size = QAP_DEFAULT_AXIS_TITLE_FONT_SIZE;
    return document;
}

void export_qap_svg(const QString& path, const QapExportOptions& options)
{
    const auto document = qap_export_diagram(options.diagram);
    const RenderedQapDiagram rendered = render_qap_diagram(*document, {.style = options.style,
                                                                       .samples = options.samples,
                                                                       .group_styles = options.group_styles,
                                                                       .group_style_source = options.group_style_source,
                                                                       .view_scale = options.view_scale,
                                                                       .scale_text_for_view = options.scale_text_for_view});
    export_rendered_svg(path, rendered, *document,
                        {.view_box = options.view_box, .svg_width = options.svg_width, .svg_height = options.svg_height});
}

void export_qap_pdf(const QString& path, const QapExportOptions& options)
{
    const auto document = qap_export_diagram(options.diagram);
    const RenderedQapDiagram rendered = render_qap_diagram(*document, {.style = options.style,
                                                                       .samples = options.samples,
                                                                       .group_styles = options.group_styles,
                                                                       .group_style_source = options.group_style_source});
    export_rendered_pdf(path, rendered);
}

}  // namespace varonite

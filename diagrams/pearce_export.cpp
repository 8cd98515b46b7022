/*
 * Both exporters settle on a document, render it anew and hand the result to the matching file
 * writer. They differ in the view: the SVG passes on view scale, view box and size, while the PDF
 * passes none of them.
 */
#include "diagrams/pearce_export.h"

#include "core/diagram/diagram.h"
#include "diagrams/pearce_geometry.h"
#include "diagrams/vector_export.h"

#include <memory>

namespace varonite {

namespace {

// The caller's own document as it is, else a new default Pearce document.
std::shared_ptr<const Diagram> export_document(const Diagram* diagram)
{
    // The empty deleter makes this a pointer that doesn't own the caller's diagram, so both cases
    // share one return type. The diagram must outlive the export call.
    if (diagram) return std::shared_ptr<const Diagram>(diagram, [](const Diagram*) {});
    return std::make_shared<Diagram>(
        DiagramFields{.id = QStringLiteral("pearce-export"), .diagram_type = PEARCE_NB_YB_TH_YB_TYPE});
}

}  // namespace

void export_pearce_svg(const QString& path, const PearceExportOptions& options)
{
    // Held in a local because a newly made document has no other owner and is used again by the
    // SVG writer.
    const auto document = export_document(options.diagram);
    const RenderedPearceDiagram rendered =
        render_pearce_diagram(*document, {.style = options.style,
                                          .samples = options.samples,
                                          .group_styles = options.group_styles,
                                          .group_style_source = options.group_style_source,
                                          .view_scale = options.view_scale,
                                          .scale_text_for_view = options.scale_text_for_view});
    export_rendered_svg(path, rendered, *document,
                        {.view_box = options.view_box, .svg_width = options.svg_width, .svg_height = options.svg_height});
}

void export_pearce_pdf(const QString& path, const PearceExportOptions& options)
{
    const auto document = export_document(options.diagram);
    // The view fields are left at the render options' defaults, so values a caller set for them
    // have no effect here.
    const RenderedPearceDiagram rendered =
        render_pearce_diagram(*document, {.style = options.style,
                                          .samples = options.samples,
                                          .group_styles = options.group_styles,
                                          .group_style_source = options.group_style_source});
    export_rendered_pdf(path, rendered);
}

}  // namespace varonite

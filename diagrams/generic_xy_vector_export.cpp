/*
 * Renders a generic XY diagram afresh from the export options and hands the record to the shared
 * SVG or PDF writer. Both exports first settle on a document, then render, then write, so an error
 * thrown while rendering ends the call before the writer is reached.
 */
#include "diagrams/generic_xy_vector_export.h"

#include "core/diagram/diagram.h"
#include "diagrams/vector_export.h"

#include <memory>

namespace varonite {

namespace {

// The caller's own document as it is, else a new default generic XY document.
std::shared_ptr<const Diagram> export_document(const Diagram* diagram)
{
    // The empty deleter makes this a borrowed pointer: the caller keeps ownership, and the diagram
    // must live until the export returns.
    if (diagram) return std::shared_ptr<const Diagram>(diagram, [](const Diagram*) {});
    return std::make_shared<Diagram>(
        DiagramFields{.id = QStringLiteral("generic-xy-export"), .diagram_type = GENERIC_XY_TYPE});
}

}  // namespace

void export_generic_xy_svg(const QString& path, const GenericXYExportOptions& options)
{
    const auto document = export_document(options.diagram);
    const RenderedGenericXYDiagram rendered =
        render_generic_xy_diagram(*document, options.config.value_or(GenericXYConfig{}),
                                  {.style = options.style,
                                   .samples = options.samples,
                                   .group_styles = options.group_styles,
                                   .group_style_source = options.group_style_source,
                                   .view_scale = options.view_scale,
                                   .scale_text_for_view = options.scale_text_for_view});
    // The view box and pixel size go to the writer alone; the renderer was given just the view
    // scale and the text switch.
    export_rendered_svg(path, rendered, *document,
                        {.view_box = options.view_box, .svg_width = options.svg_width, .svg_height = options.svg_height});
}

void export_generic_xy_pdf(const QString& path, const GenericXYExportOptions& options)
{
    const auto document = export_document(options.diagram);
    // The view fields of the options are not passed on, so a caller that reuses its SVG options
    // still gets view_scale 1.0 here.
    const RenderedGenericXYDiagram rendered =
        render_generic_xy_diagram(*document, options.config.value_or(GenericXYConfig{}),
                                  {.style = options.style,
                                   .samples = options.samples,
                                   .group_styles = options.group_styles,
                                   .group_style_source = options.group_style_source});
    export_rendered_pdf(path, rendered);
}

}  // namespace varonite

/*
 * Turns a diagram and its samples into an SVG or PDF by rendering the scene afresh and handing the
 * result to the shared vector writers. The REE and spider entry points differ only in the type
 * name and renderer they pass to the two general functions. Nothing is kept between calls.
 */
#include "diagrams/multielement_export.h"

#include "core/diagram/diagram.h"
#include "diagrams/vector_export.h"

namespace varonite {

namespace {

// The caller's own document as it is, else a new default document of the type.
std::shared_ptr<const Diagram> export_document(const Diagram* diagram, const QString& diagram_type)
{
    // The empty deleter makes this a borrowed pointer: the caller's diagram must outlive it. The
    // default made below is owned and freed with its last pointer; type "Abc" gives the id
    // "abc-export".
    if (diagram) return std::shared_ptr<const Diagram>(diagram, [](const Diagram*) {});
    return std::make_shared<Diagram>(
        DiagramFields{.id = diagram_type.toLower() + QStringLiteral("-export"), .diagram_type = diagram_type});
}

MultielementRenderOptions render_options(const MultielementExportOptions& options, bool follow_view)
{
    // The series and legend caches stay null, so both are rebuilt from the samples.
    // flat_sample_lines stays false, which puts sample lines among the polylines that the writers
    // take.
    return {.style = options.style,
            .samples = options.samples,
            .group_styles = options.group_styles,
            .group_style_source = options.group_style_source,
            .selected_sample_ids = options.selected_sample_ids,
            .view_scale = follow_view ? options.view_scale : 1.0,
            .scale_text_for_view = follow_view && options.scale_text_for_view,
            .config = options.config};
}

}  // namespace

void export_multielement_svg(const QString& path, const QString& diagram_type, MultielementRenderer renderer,
                             const MultielementExportOptions& options)
{
    const auto document = export_document(options.diagram, diagram_type);
    // Rendered in full before anything is written.
    const RenderedMultielementDiagram rendered = renderer(*document, render_options(options, true));
    // Sample markers are held apart from the scene's points, so they are passed separately; the
    // pointer is into the local `rendered`, which outlives this call.
    export_rendered_svg(path, rendered, *document,
                        {.view_box = options.view_box,
                         .svg_width = options.svg_width,
                         .svg_height = options.svg_height,
                         .compact_markers = &rendered.sample_markers});
}

void export_multielement_pdf(const QString& path, const QString& diagram_type, MultielementRenderer renderer,
                             const MultielementExportOptions& options)
{
    const auto document = export_document(options.diagram, diagram_type);
    // With view_scale 4 and scale_text_for_view set, an SVG's texts are scaled by 1/4; here the
    // factor stays 1.
    const RenderedMultielementDiagram rendered = renderer(*document, render_options(options, false));
    export_rendered_pdf(path, rendered, &rendered.sample_markers);
}

void export_ree_svg(const QString& path, const MultielementExportOptions& options)
{
    export_multielement_svg(path, REE_CHONDRITE_TYPE, &render_ree_diagram, options);
}

void export_ree_pdf(const QString& path, const MultielementExportOptions& options)
{
    export_multielement_pdf(path, REE_CHONDRITE_TYPE, &render_ree_diagram, options);
}

void export_spider_svg(const QString& path, const MultielementExportOptions& options)
{
    export_multielement_svg(path, SPIDER_PRIMITIVE_MANTLE_TYPE, &render_spider_diagram, options);
}

void export_spider_pdf(const QString& path, const MultielementExportOptions& options)
{
    // The config is still passed on for a PDF, so it draws the same elements as the SVG.
    export_multielement_pdf(path, SPIDER_PRIMITIVE_MANTLE_TYPE, &render_spider_diagram, options);
}

}  // namespace varonite

/*
 * Writes a custom template diagram to SVG or PDF in three steps: check that the diagram and
 * template are present, render a new display list from the options, and pass that list to the
 * shared writer. Nothing is kept between calls. The two paths differ in what they forward: the
 * view options reach only the SVG.
 */
#include "diagrams/custom_template_vector_export.h"

#include "core/errors.h"
#include "diagrams/vector_export.h"

namespace varonite {

namespace {

// Must run before anything else in both exporters, because they dereference these two pointers to
// build the render call. The other pointers may stay null, which is their default in the render
// options too.
void require_documents(const CustomTemplateExportOptions& options)
{
    if (!options.diagram || !options.diagram_template)
        throw InvalidValueError(QStringLiteral("A custom template export needs a diagram and a template."));
}

}  // namespace

void export_custom_template_svg(const QString& path, const CustomTemplateExportOptions& options)
{
    require_documents(options);
    const RenderedCustomTemplateDiagram rendered =
        render_custom_template_diagram(*options.diagram, *options.diagram_template,
                                       {.style = options.style,
                                        .samples = options.samples,
                                        .group_styles = options.group_styles,
                                        .group_style_source = options.group_style_source,
                                        .selected_sample_ids = options.selected_sample_ids,
                                        .view_scale = options.view_scale,
                                        .scale_text_for_view = options.scale_text_for_view,
                                        .config = options.config});
    // The view box and document size play no part in the render; they only tell the writer which
    // region to show and how large.
    export_rendered_svg(path, rendered, *options.diagram,
                        {.view_box = options.view_box, .svg_width = options.svg_width, .svg_height = options.svg_height});
}

void export_custom_template_pdf(const QString& path, const CustomTemplateExportOptions& options)
{
    require_documents(options);
    // The view scale and text scaling are left out of the initializer, so the render options keep
    // their defaults of 1.0 and false whatever the caller set.
    const RenderedCustomTemplateDiagram rendered =
        render_custom_template_diagram(*options.diagram, *options.diagram_template,
                                       {.style = options.style,
                                        .samples = options.samples,
                                        .group_styles = options.group_styles,
                                        .group_style_source = options.group_style_source,
                                        .selected_sample_ids = options.selected_sample_ids,
                                        .config = options.config});
    export_rendered_pdf(path, rendered);
}

}  // namespace varonite

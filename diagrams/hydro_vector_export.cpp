#include "diagrams/hydro_vector_export.h"

#include "core/diagram/diagram.h"
#include "diagrams/vector_export.h"

namespace varonite {

std::shared_ptr<const Diagram> hydro_export_diagram(const Diagram* diagram, const QString& fallback_id,
                                                    const QString& diagram_type)
{
    // The caller's own document is used as it is; nothing here owns or changes it.
    if (diagram) return std::shared_ptr<const Diagram>(diagram, [](const Diagram*) {});
    return std::make_shared<Diagram>(DiagramFields{.id = fallback_id, .diagram_type = diagram_type});
}

namespace {

SvgExportOptions svg_options(const HydroSvgView& view)
{
    return {.view_box = view.view_box, .svg_width = view.svg_width, .svg_height = view.svg_height};
}

// A file that draws fewer waters than were given says so, in the words the window's
// warnings use ("Stiff displays 9 of 12 valid samples; ..."), in the canvas's bottom
// left corner below the panels.
RenderedStiffDiagram with_panel_limit_note(const RenderedStiffDiagram& rendered)
{
    RenderedStiffDiagram out = rendered;
    for (const QString& line : rendered.warnings) {
        if (!line.startsWith(QLatin1String("Stiff displays "))) continue;
        const Rect canvas = rendered.original_diagram_canvas_bounds;
        RenderText note;
        note.kind = QStringLiteral("stiff_panel_limit_note");
        note.text = line;
        note.position = {canvas.left + 8.0, canvas.bottom - 10.0};
        note.color = QStringLiteral("#4b5563");
        note.font_family = rendered.texts.empty() ? QStringLiteral("Arial") : rendered.texts.front().font_family;
        note.font_size = 8.0;
        note.anchor = QStringLiteral("left");
        out.texts.push_back(std::move(note));
        break;
    }
    return out;
}

}  // namespace

void export_piper_svg(const QString& path, const PiperExportOptions& options)
{
    const auto document = hydro_export_diagram(options.diagram, QStringLiteral("piper-export"), PIPER_DIAGRAM_TYPE);
    RenderedPiperDiagram rendered = render_piper_diagram(*document, {.style = options.style,
                                                                     .config = options.config,
                                                                     .samples = options.samples,
                                                                     .group_styles = options.group_styles,
                                                                     .group_style_source = options.group_style_source,
                                                                     .view_scale = options.view.view_scale,
                                                                     .scale_text_for_view =
                                                                         options.view.scale_text_for_view});
    // The document carries each marker's and projection line's tooltip as its title.
    rendered.write_tooltips();
    export_rendered_svg(path, rendered, *document, svg_options(options.view));
}

void export_piper_pdf(const QString& path, const PiperExportOptions& options)
{
    const auto document = hydro_export_diagram(options.diagram, QStringLiteral("piper-export"), PIPER_DIAGRAM_TYPE);
    const RenderedPiperDiagram rendered = render_piper_diagram(*document, {.style = options.style,
                                                                           .config = options.config,
                                                                           .samples = options.samples,
                                                                           .group_styles = options.group_styles,
                                                                           .group_style_source = options.group_style_source});
    export_rendered_pdf(path, rendered);
}

void export_stiff_svg(const QString& path, const StiffExportOptions& options)
{
    const auto document = hydro_export_diagram(options.diagram, QStringLiteral("stiff-export"), STIFF_DIAGRAM_TYPE);
    const RenderedStiffDiagram rendered = render_stiff_diagram(*document, {.style = options.style,
                                                                           .config = options.config,
                                                                           .samples = options.samples,
                                                                           .group_styles = options.group_styles,
                                                                           .group_style_source = options.group_style_source,
                                                                           .layout_samples = options.layout_samples,
                                                                           .view_scale = options.view.view_scale,
                                                                           .scale_text_for_view =
                                                                               options.view.scale_text_for_view});
    export_rendered_svg(path, with_panel_limit_note(rendered), *document, svg_options(options.view));
}

void export_stiff_pdf(const QString& path, const StiffExportOptions& options)
{
    const auto document = hydro_export_diagram(options.diagram, QStringLiteral("stiff-export"), STIFF_DIAGRAM_TYPE);
    const RenderedStiffDiagram rendered = render_stiff_diagram(*document, {.style = options.style,
                                                                           .config = options.config,
                                                                           .samples = options.samples,
                                                                           .group_styles = options.group_styles,
                                                                           .group_style_source = options.group_style_source,
                                                                           .layout_samples = options.layout_samples});
    export_rendered_pdf(path, with_panel_limit_note(rendered));
}

}  // namespace varonite

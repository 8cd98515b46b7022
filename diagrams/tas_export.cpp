/*
 * Turns a TAS diagram into a finished SVG or PDF file. Both export functions take the same path:
 * settle on a document, render it afresh, build all the bytes in memory, then hand them to
 * write_export_file, so an exception while rendering or building comes before the write call. The
 * two writers read the same kind of render record and keep the same layer order, with sample
 * markers above the plot shapes and the legend last; change that order in both or the formats
 * drift apart.
 */
#include "diagrams/tas_export.h"

#include "core/diagram/diagram.h"
#include "core/errors.h"
#include "core/json_io.h"
#include "diagrams/export_progress.h"
#include "diagrams/vector_export.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <string>

namespace varonite {

namespace {

// Both writers skip this polygon kind in the main polygon pass, which runs before the sample
// markers; the legend pass comes after them.
const QString LEGEND_BACKGROUND = QStringLiteral("legend_background");


// The value goes between the quotes unchanged, so pass only text already valid inside an
// attribute, such as fixed strings or the results of svg_number and svg_color.
void append_attr(std::string& out, const char* name, const std::string& value)
{
    out += ' ';
    out += name;
    out += "=\"";
    out += value;
    out += '"';
}

// Rejects NaN and the infinities, which SVG cannot write as numbers; zero and negative values
// pass.
void require_finite(double value, const char* what)
{
    if (!std::isfinite(value))
        throw InvalidValueError(QStringLiteral("The SVG %1 must be a finite number.").arg(QLatin1String(what)));
}


// Without follow_view the view settings are overridden: a view_scale of 2.5 renders as 2.5 for SVG
// but as 1.0 for PDF.
RenderedTasDiagram render_for_export(const Diagram& document, const TasExportOptions& options, bool follow_view)
{
    return render_tas_diagram(document, {.geometry = options.geometry,
                                         .domain = options.domain,
                                         .style = options.style,
                                         .include_grid = options.include_grid,
                                         .samples = options.samples,
                                         .group_styles = options.group_styles,
                                         .group_style_source = options.group_style_source,
                                         .view_scale = follow_view ? options.view_scale : 1.0,
                                         .scale_text_for_view = follow_view && options.scale_text_for_view});
}

}  // namespace

// A diagram passed in must outlive the returned pointer, whose deleter does nothing. Its own
// figure size stands, and the width and height arguments are then ignored.
std::shared_ptr<const Diagram> export_diagram(const Diagram* diagram, std::optional<double> figure_width_cm,
                                              std::optional<double> figure_height_cm)
{
    // The caller's own document is used as it is; nothing here owns or changes it.
    if (diagram) return std::shared_ptr<const Diagram>(diagram, [](const Diagram*) {});
    auto document = std::make_shared<Diagram>(DiagramFields{.id = QStringLiteral("tas-export"),
                                                            .diagram_type = QStringLiteral("TAS")});
    // One dimension alone is ignored, and the new document keeps its default size.
    if (figure_width_cm && figure_height_cm) document->resize(*figure_width_cm, *figure_height_cm);
    return document;
}

// View box and output size are independent: a 400 by 300 view box with a size of 800 by 600 draws
// each unit at two pixels.
QByteArray tas_svg_document(const RenderedTasDiagram& rendered, const Diagram& document,
                            const std::optional<std::array<double, 4>>& view_box, std::optional<double> svg_width,
                            std::optional<double> svg_height)
{
    std::array<double, 4> view{};
    if (view_box) {
        view = *view_box;
    } else {
        // Edges become origin and extent: left -10 and right 410 give x -10 and width 420.
        const Rect c = rendered_canvas_bounds(rendered);
        view = {c.left, c.top, c.right - c.left, c.bottom - c.top};
    }
    for (double v : view) require_finite(v, "view box");
    const double width = svg_width.value_or(rendered.width);
    const double height = svg_height.value_or(rendered.height);
    require_finite(width, "width");
    require_finite(height, "height");

    std::string out;
    // Only a capacity estimate: 100 points, 20 lines and 30 texts reserve 31996 bytes, and longer
    // output still grows the string.
    out.reserve(4096 + rendered.points.size() * 170 + rendered.lines.size() * 170 + rendered.texts.size() * 250);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg";
    append_attr(out, "xmlns", "http://www.w3.org/2000/svg");
    append_attr(out, "width", svg_number(width) + "px");
    append_attr(out, "height", svg_number(height) + "px");
    append_attr(out, "viewBox",
                svg_number(view[0]) + " " + svg_number(view[1]) + " " + svg_number(view[2]) + " " + svg_number(view[3]));
    append_attr(out, "data-figure-width-cm", svg_number(document.figure_width));
    append_attr(out, "data-figure-height-cm", svg_number(document.figure_height));
    append_attr(out, "data-aspect-ratio", svg_number(document.aspect_ratio()));
    out += ">\n<rect";
    // The background starts at the view box origin, not at 0,0, so a shifted or negative origin
    // leaves no bare strip.
    append_attr(out, "class", "bg");
    append_attr(out, "x", svg_number(view[0]));
    append_attr(out, "y", svg_number(view[1]));
    append_attr(out, "width", svg_number(view[2]));
    append_attr(out, "height", svg_number(view[3]));
    // Colours and kinds come from stored styles: checked and escaped, never copied raw.
    append_attr(out, "fill", svg_color(rendered.background_color));
    out += "/>";

    // Ids must be unique within an SVG document, so images, polygons and the legend share one
    // registry.
    SvgIdRegistry ids;
    auto add = [&out](const std::string& fragment) {
        out += '\n';
        out += fragment;
        export_checkpoint();
    };
    // SVG paints in document order, so later items cover earlier ones. Lines and polylines flagged
    // above_samples are held back here.
    for (const RenderImage& item : rendered.images) add(svg_image(item, &ids));
    // Plot lines keep their opacity, as every other writer draws them.
    for (const RenderLine& item : rendered.lines)
        if (!is_legend_kind(item.kind) && !item.above_samples) add(svg_line(item));
    for (const RenderPolygon& item : rendered.polygons)
        if (item.kind != LEGEND_BACKGROUND) add(svg_polygon(item, &ids));
    for (const RenderPolyline& item : rendered.polylines)
        if (!item.above_samples) add(svg_polyline(item));
    append_svg_sample_markers(out, rendered, nullptr);
    append_svg_lines_above_samples(out, rendered);
    for (const RenderText& item : rendered.texts)
        if (!is_legend_kind(item.kind)) add(svg_text(item, rendered.background_color));
    append_svg_legend_layer(out, rendered, ids);
    out += "\n</svg>";
    return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

QByteArray tas_pdf_document(const RenderedTasDiagram& rendered)
{
    const double h = rendered.height;
    SimplePdf pdf(rendered.width, h);
    pdf.compress_streams = true;
    draw_pdf_page_background(pdf, rendered.background_color);
    for (const RenderImage& item : rendered.images) draw_pdf_image(pdf, item, h);
    for (const RenderLine& item : rendered.lines)
        if (!is_legend_kind(item.kind) && !item.above_samples) draw_pdf_line(pdf, item, h);
    // The line style persists in the PDF between calls; without this reset, a dashed last line
    // would carry over to the polygon borders.
    pdf.set_line_style(u"solid");
    for (const RenderPolygon& item : rendered.polygons)
        if (item.kind != LEGEND_BACKGROUND) draw_pdf_polygon(pdf, item, h);
    for (const RenderPolyline& item : rendered.polylines)
        if (!item.above_samples) draw_pdf_polyline(pdf, item, h);
    pdf.set_line_style(u"solid");
    draw_pdf_sample_markers(pdf, rendered);
    draw_pdf_lines_above_samples(pdf, rendered);
    for (const RenderText& item : rendered.texts)
        if (!is_legend_kind(item.kind)) draw_pdf_text(pdf, item, h, rendered.background_color);
    draw_pdf_legend_layer(pdf, rendered, h);
    return pdf.to_bytes();
}

void export_tas_svg(const QString& path, const TasExportOptions& options)
{
    const auto document = export_diagram(options.diagram, options.figure_width_cm, options.figure_height_cm);
    const RenderedTasDiagram rendered = render_for_export(*document, options, true);
    const QByteArray text =
        tas_svg_document(rendered, *document, options.view_box, options.svg_width, options.svg_height);
    write_export_file(path, text);
}

void export_tas_pdf(const QString& path, const TasExportOptions& options)
{
    const auto document = export_diagram(options.diagram, options.figure_width_cm, options.figure_height_cm);
    // PDF output ignores the on-screen zoom, and the view box and SVG size options are not used.
    const RenderedTasDiagram rendered = render_for_export(*document, options, false);
    const QByteArray bytes = tas_pdf_document(rendered);
    write_export_file(path, bytes);
}

}  // namespace varonite

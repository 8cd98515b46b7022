/*
 * Renders Piper and Stiff diagrams afresh from the export options and passes the records to the
 * shared SVG and PDF writers. A Piper record goes to the writer as rendered, apart from the
 * tooltips added for SVG. A Stiff record first goes through stiff_export_figure, which may add a
 * note about the panel limit and make room for it by enlarging the canvas or the current view. The
 * SVG options of a Stiff export must therefore be taken from the view after that step, not from
 * the caller's options.
 */
#include "diagrams/hydro_vector_export.h"

#include "core/diagram/diagram.h"
#include "diagrams/empty_notes.h"
#include "diagrams/label_placement.h"
#include "diagrams/text_metrics.h"
#include "diagrams/vector_export.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <QStringList>

namespace varonite {

// fallback_id and diagram_type count only when `diagram` is null; otherwise the caller's own id
// and type stand, and the returned pointer is valid just as long as the caller's diagram.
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

// Room between the note and what stands above it, and below the note to the edge.
constexpr double NOTE_GAP = 6.0;
constexpr double NOTE_MARGIN = 6.0;
constexpr double NOTE_SIZE = 8.0;  // points


// The lowest point of everything the figure draws (its legend included).
double lowest_drawn(const RenderedDiagram& rendered)
{
    // y grows downwards, so the lowest point is the largest y. Minus infinity remains when nothing
    // is drawn, which stiff_export_figure detects with isfinite.
    double lowest = -INFINITY;
    auto reach = [&lowest](double y) {
        // A coordinate that is not finite is ignored; a single infinite one would otherwise push
        // the note out of any canvas.
        if (std::isfinite(y)) lowest = std::max(lowest, y);
    };
    for (const RenderText& text : rendered.texts) {
        if (text.text.trimmed().isEmpty() || is_screen_only_kind(text.kind)) continue;
        // Half of the halo's width lies outside the letters, just as half of a line's width lies
        // beyond its centre in the loops below.
        const double halo = text.halo ? text_halo_width(text.font_size) / 2.0 : 0.0;
        for (const Point& corner : label_box(text)) reach(corner.y + halo);
    }
    for (const RenderLine& line : rendered.lines) reach(std::max(line.start.y, line.end.y) + line.width / 2.0);
    for (const RenderPolyline& line : rendered.polylines)
        for (const Point& p : line.points) reach(p.y + line.width / 2.0);
    for (const RenderPolygon& polygon : rendered.polygons)
        for (const Point& p : polygon.points) reach(p.y + polygon.border_width / 2.0);
    for (std::size_t i = 0; i < rendered.points.size(); ++i)
        reach(rendered.points.position(i).y + rendered.points.look(i).radius);
    if (rendered.legend_bounds) reach(rendered.legend_bounds->bottom);
    return lowest;
}

// Whether the note's box, grown by half the gap, meets any text, panel or line the
// figure draws.
bool meets_the_figure(const RenderedDiagram& rendered, const RenderText& note)
{
    // Growing the note by 3 on each side keeps it that far from its neighbours, half the gap it
    // gets when it stands under the figure.
    const LabelBox box = grown_label_box(label_box(note), NOTE_GAP / 2.0);
    for (const RenderText& text : rendered.texts) {
        if (text.text.trimmed().isEmpty() || is_screen_only_kind(text.kind)) continue;
        if (label_boxes_overlap(box, label_box(text))) return true;
    }
    for (const RenderPolygon& polygon : rendered.polygons) {
        if (polygon.points.empty()) continue;
        // Starts inside out, so that the first point sets all four sides.
        Rect r{INFINITY, INFINITY, -INFINITY, -INFINITY};
        for (const Point& p : polygon.points)
            r = {std::min(r.left, p.x), std::min(r.top, p.y), std::max(r.right, p.x), std::max(r.bottom, p.y)};
        // The polygon is judged by its bounding rectangle, so the empty corners beside a slanted
        // outline count as taken too.
        const LabelBox bounds{Point{r.left, r.top}, Point{r.right, r.top}, Point{r.right, r.bottom},
                              Point{r.left, r.bottom}};
        if (label_boxes_overlap(box, bounds)) return true;
    }
    return std::ranges::any_of(rendered.lines,
                               [&](const RenderLine& line) { return label_box_crosses(box, {line.start, line.end}); });
}

}  // namespace

// Returns a copy of the record, with the note added when the renderer warned about the panel
// limit. `view` is both input and output: if it has a view box, the box and the document height
// may be enlarged. With no view, or a view without a box, the note is laid out for the whole
// canvas.
RenderedStiffDiagram stiff_export_figure(const RenderedStiffDiagram& rendered, HydroSvgView* view)
{
    RenderedStiffDiagram out = rendered;
    // The warning is recognised by its opening words alone, so this prefix and the renderer's
    // wording have to change together; otherwise the note silently disappears from exports.
    const auto warning = std::ranges::find_if(rendered.warnings, [](const QString& line) {
        return line.startsWith(QLatin1String("Stiff displays "));
    });
    if (warning == rendered.warnings.end()) return out;
    const Rect canvas = rendered_canvas_bounds(rendered);
    const bool in_view = view && view->view_box;
    // The note starts 8 units inside the canvas or the view, whichever begins further right. For a
    // canvas starting at 0 and a view with x 200 and width 300, left is 208 and right is 492,
    // which leaves 284 for the text.
    const double left = in_view ? std::max(canvas.left, (*view->view_box)[0]) + 8.0 : canvas.left + 8.0;
    const double right = in_view ? (*view->view_box)[0] + (*view->view_box)[2] - 8.0 : canvas.right - 8.0;
    RenderText note;
    note.kind = QStringLiteral("stiff_panel_limit_note");
    // Wrapping comes before measuring, because the number of lines decides the height used in all
    // the placement below.
    note.text = wrapped_words(*warning, right - left, NOTE_SIZE, drawn_text_width);
    note.color = QStringLiteral("#4b5563");
    note.font_family = rendered.texts.empty() ? QStringLiteral("Arial") : rendered.texts.front().font_family;
    note.font_size = NOTE_SIZE;
    note.anchor = QStringLiteral("top_left");
    // Corner 0 is the top left and corner 3 the bottom left. The position is not set yet, but it
    // cancels out in the difference.
    const double height = [&] {
        const LabelBox box = label_box(note);
        return box[3].y - box[0].y;
    }();
    // A line of its own under everything the figure draws.
    const double lowest = lowest_drawn(rendered);
    // With nothing drawn, the note sits at the foot of the canvas: for a bottom of 600 and a
    // height of 10 it starts at 584, and `foot` is then exactly 600, so nothing grows.
    const double below = std::isfinite(lowest) ? lowest + NOTE_GAP : canvas.bottom - NOTE_MARGIN - height;
    note.position = {left, below};
    const double foot = below + height + NOTE_MARGIN;
    if (!in_view) {
        // Where the panels reach the foot of the canvas, the canvas grows by that line.
        if (foot > canvas.bottom) {
            // With the lowest drawing at 590, a note 10 high starts at 596 and needs a foot of
            // 612, so a canvas ending at 600 grows by 12.
            out.height += foot - canvas.bottom;
            // The extended bounds follow only where they were set; a default Rect is left as it
            // is.
            if (!(out.extended_canvas_bounds == Rect{})) out.extended_canvas_bounds.bottom = foot;
        }
        out.texts.push_back(std::move(note));
        return out;
    }
    // The current view: one of a part of the figure gives the note the lowest free line
    // inside it; one that shows the foot of the figure, or has no free line, grows down
    // to the note's line under the figure, its document height with it.
    std::array<double, 4>& box = *view->view_box;
    // Both edges are copied out because box[3] may be overwritten further down.
    const double view_top = box[1], view_bottom = box[1] + box[3];
    bool placed = false;
    if (lowest > view_bottom) {
        // Searches upwards from the bottom of the view in steps of 2. For a view from 100 to 300
        // and a note 10 high, it tries 284, 282 and so on, as far as 106. A note too tall for the
        // view gets no try at all.
        for (double y = view_bottom - NOTE_MARGIN - height; y >= view_top + NOTE_MARGIN && !placed; y -= 2.0) {
            note.position.y = y;
            // Success ends the loop through its condition; the step that follows changes y but not
            // the position already stored in the note.
            placed = !meets_the_figure(rendered, note);
        }
        // A failed search leaves the note at the last height tried, so it is put back under the
        // figure before the view is enlarged.
        if (!placed) note.position.y = below;
    }
    if (!placed && foot > view_bottom) {
        const double grown = foot - view_top;
        // The document height grows in the same ratio as the box, so the drawing keeps its scale:
        // a box growing from 200 to 240 takes 400 pixels to 480. This must come before box[3] is
        // replaced, and the test for a positive height avoids dividing by zero.
        if (view->svg_height && box[3] > 0.0) *view->svg_height *= grown / box[3];
        box[3] = grown;
    }
    out.texts.push_back(std::move(note));
    return out;
}

void export_piper_svg(const QString& path, const PiperExportOptions& options)
{
    const auto document = hydro_export_diagram(options.diagram, QStringLiteral("piper-export"), PIPER_DIAGRAM_TYPE);
    // Not const, unlike the other records here, because the tooltips are written into it before it
    // is exported.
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
    // The view settings are left out, so the PDF is rendered at the renderer's default scale
    // whatever options.view holds.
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
    // The options are const, and stiff_export_figure may enlarge the view, so it works on a copy.
    HydroSvgView view = options.view;
    const RenderedStiffDiagram figure = stiff_export_figure(rendered, &view);
    // Uses the adjusted copy: with options.view, a note placed below the original box would be cut
    // off.
    export_rendered_svg(path, figure, *document, svg_options(view));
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
    // Without a view, the note goes under the whole figure and the canvas grows if it has to.
    export_rendered_pdf(path, stiff_export_figure(rendered));
}

}  // namespace varonite

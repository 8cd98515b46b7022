#pragma once
// Vector export of a rendered diagram: a standalone SVG document or a one-page PDF
// file, both drawing the same items in the same eleven layers with the legend on top:
// images; lines; polygons below z 0; polylines; polygons from z 0; points; texts;
// the legend box; legend lines; legend markers; legend texts.
//
// Every text written into SVG markup is escaped, colours and font names are checked,
// and no two elements of one document share an id. Both exports build the whole
// document in memory and replace the target file atomically.

#include "diagrams/compact_markers.h"
#include "diagrams/pdf_text.h"
#include "diagrams/render_primitives.h"
#include "diagrams/simple_pdf.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace varonite {

struct Diagram;

// ---- SVG element writers ---------------------------------------------------------

// "%g" with six significant digits: 12.0 -> "12", 1234567.0 -> "1.23457e+06".
std::string svg_number(double value);
// '&', '<', '>', '"' and '\'' as entities, for text content and attribute values.
std::string svg_escape(QStringView value);
// A colour usable in an attribute: "#" and hexadecimal digits, "none" or a plain
// colour name; anything else (markup, url(...) references) becomes black.
std::string svg_color(QStringView value);

// Ids already written into one document. Element writers given a registry leave out
// a definition whose id is already there (same id, same content) instead of
// writing a second element with that id.
using SvgIdRegistry = std::unordered_set<std::string>;

std::string svg_opacity_attr(double value);
std::string svg_line(const RenderLine& item);
std::string svg_polyline(const RenderPolyline& item);
std::string svg_polygon_pattern_id(const RenderPolygon& item);
std::string svg_polygon(const RenderPolygon& item, SvgIdRegistry* ids = nullptr);
std::string svg_point(const RenderPoint& item);
// The same elements appended to `out`, for writers that build a whole document.
void append_svg_line(std::string& out, const RenderLine& item);
void append_svg_polyline(std::string& out, const RenderPolyline& item);
void append_svg_polygon(std::string& out, const RenderPolygon& item, SvgIdRegistry* ids = nullptr);
void append_svg_point(std::string& out, const RenderPoint& item);

Point anchored_svg_position(const RenderText& item, double font_size_px, int line_count = 1);
const char* svg_anchor(QStringView anchor);
// A haloed text (RenderText::halo) is stroked in `halo_color` under its fill; with no
// colour it is written plain.
std::string svg_text(const RenderText& item, const QString& halo_color = {});
// The file URI of a path made absolute with its links resolved; the path itself
// when no URI can be formed.
QString svg_image_href(const QString& source_path);
std::string svg_image_clip_id(const RenderImage& item);
std::string svg_image(const RenderImage& item, SvgIdRegistry* ids = nullptr);
// The legend drawn last, over the plot: its background, lines, markers and texts,
// each fragment on a line of its own.
void append_svg_legend_layer(std::string& out, const RenderedDiagram& rendered, SvgIdRegistry& ids);
// The boundaries that field names name (above_samples), drawn over the markers.
void append_svg_lines_above_samples(std::string& out, const RenderedDiagram& rendered);

// ---- Sample markers --------------------------------------------------------------

// The marker styles of one document (everything drawn but the position and the
// tooltip), counted in a first pass over the markers. A style used by two markers
// or more is defined once and every such marker placed by reference to it: in SVG a
// definition and a <use> per marker, in PDF a form XObject and a placement. A style
// used once, and any style past MAX_SHARED_MARKER_STYLES (colours that change from
// marker to marker), is drawn in full, which is then the smaller form. The picture is
// the same either way.
inline constexpr std::size_t MAX_SHARED_MARKER_STYLES = 256;

class MarkerStyleTable {
public:
    // The SVG definition carries the element class, so there it is part of the style.
    explicit MarkerStyleTable(bool class_is_style) : _class_is_style(class_is_style) {}

    // Counts `uses` markers of `item`'s style.
    void count(const RenderPoint& item, int uses = 1);
    // The reference of the marker's shared style, `define` called to make it on its
    // first use; null when the marker is to be drawn in full.
    const std::string* shared(const RenderPoint& item, const std::function<std::string()>& define);
    std::size_t defined() const { return _defined; }

private:
    struct Style {
        int uses = 0;
        std::string reference;
    };
    void _key_of(const RenderPoint& item);

    bool _class_is_style = false;
    std::unordered_map<std::string, Style> _styles;
    std::size_t _defined = 0;
    std::string _key;
};

// Markers in a row with the same tooltip (the points one sample puts on several
// parts of a diagram) share one group that carries it.
class SvgMarkerWriter {
public:
    void count(const RenderPoint& item, int uses = 1) { _styles.count(item, uses); }
    // Appends the marker (after every marker was counted): its style's definition on
    // first use, then its placement.
    void append(std::string& out, const RenderPoint& item);
    // Closes the last tooltip's group; called after the last marker.
    void finish(std::string& out);

private:
    MarkerStyleTable _styles{true};
    QString _group_tooltip;  // the open group's tooltip; empty when none is open
};

class PdfMarkerWriter {
public:
    PdfMarkerWriter(SimplePdf& pdf, double page_height) : _pdf(pdf), _page_height(page_height) {}
    void count(const RenderPoint& item, int uses = 1) { _styles.count(item, uses); }
    void draw(const RenderPoint& item);

private:
    SimplePdf& _pdf;
    double _page_height = 0.0;
    MarkerStyleTable _styles{false};
};

// Every marker that is not part of the legend: the compact ones first, then the
// record's own points, in drawing order.
void for_each_sample_marker(const RenderedDiagram& rendered, const CompactMarkers* compact_markers, bool with_tooltips,
                            const std::function<void(const RenderPoint&)>& visit);
// Those markers appended to an SVG document, each on a line of its own, through
// shared definitions; `after_each` runs after every marker (a writer that streams
// hands full chunks on there).
void append_svg_sample_markers(std::string& out, const RenderedDiagram& rendered, const CompactMarkers* compact_markers,
                               const std::function<void()>& after_each = {});
// Those markers drawn on a page of the record's height, through shared forms.
void draw_pdf_sample_markers(SimplePdf& pdf, const RenderedDiagram& rendered,
                             const CompactMarkers* compact_markers = nullptr);

// ---- SVG document ----------------------------------------------------------------

// The figure size the document records (centimetres): a diagram's figure, or any
// other size for writers that have no diagram document.
struct SvgFigure {
    double figure_width = 0.0;
    double figure_height = 0.0;
    double aspect_ratio() const { return figure_width / figure_height; }
};

struct SvgExportOptions {
    std::optional<std::array<double, 4>> view_box{};  // x, y, width, height in scene units
    std::optional<double> svg_width{};
    std::optional<double> svg_height{};
    // Sample markers the record keeps outside its points, drawn before them.
    const CompactMarkers* compact_markers = nullptr;
};

// (left, top, right, bottom) of the whole canvas.
Rect rendered_canvas_bounds(const RenderedDiagram& rendered);
// The whole document text (UTF-8, lines joined by line feeds, no final line feed).
QByteArray rendered_svg_document(const RenderedDiagram& rendered, const SvgFigure& figure,
                                 const SvgExportOptions& options = {});
// Writes the document to `path` atomically, streamed in chunks rather than built
// whole. The folder must exist; a failure leaves an earlier file intact. Throws
// OsError for file-system failures.
void export_rendered_svg(const QString& path, const RenderedDiagram& rendered, const SvgFigure& figure,
                         const SvgExportOptions& options = {});
// The document records the diagram's figure width, height and aspect ratio.
void export_rendered_svg(const QString& path, const RenderedDiagram& rendered, const Diagram& diagram,
                         const SvgExportOptions& options = {});
SvgFigure svg_figure(const Diagram& diagram);

// ---- PDF -------------------------------------------------------------------------

void draw_pdf_line(SimplePdf& pdf, const RenderLine& item, double page_height);
void draw_pdf_polygon(SimplePdf& pdf, const RenderPolygon& item, double page_height);
void draw_pdf_point(SimplePdf& pdf, const RenderPoint& item, double page_height);
// Set at the size the layout assumes (points x 4/3 scene units), as in SVG and on screen.
void draw_pdf_text(SimplePdf& pdf, const RenderText& item, double page_height, const QString& halo_color = {});
// Paints the page in `color` unless it is white or unreadable (the paper is white).
void draw_pdf_page_background(SimplePdf& pdf, const QString& color);
void draw_pdf_image(SimplePdf& pdf, const RenderImage& item, double page_height);
void draw_pdf_polyline(SimplePdf& pdf, const RenderPolyline& item, double page_height);
// The legend drawn last, over the plot (the PDF counterpart of append_svg_legend_layer).
void draw_pdf_legend_layer(SimplePdf& pdf, const RenderedDiagram& rendered, double page_height);
// The PDF counterpart of append_svg_lines_above_samples.
void draw_pdf_lines_above_samples(SimplePdf& pdf, const RenderedDiagram& rendered);

// Writes an export: the target folder must exist; the file is replaced atomically.
void write_export_file(const QString& path, const QByteArray& bytes);

// The complete one-page document; `compact_markers` are drawn before the record's points.
QByteArray rendered_pdf_document(const RenderedDiagram& rendered, const CompactMarkers* compact_markers = nullptr);
// Writes the document to `path` atomically, like export_rendered_svg.
void export_rendered_pdf(const QString& path, const RenderedDiagram& rendered,
                         const CompactMarkers* compact_markers = nullptr);

}  // namespace varonite

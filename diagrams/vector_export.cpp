/*
 * Writes a RenderedDiagram as an SVG document or as a PDF, in memory or into a file. SVG text is
 * appended to one buffer in painting order; PDF drawing makes calls on a SimplePdf in the same
 * order, with y turned over because PDF counts upwards from the bottom of the page. Sample markers
 * take two passes: one counts how often each style occurs, the next defines repeated styles once
 * and refers to them. Legend items are skipped in the main passes and painted last. File exports
 * commit after their last piece has been written.
 */
#include "diagrams/vector_export.h"

#include "core/atomic_file.h"
#include "core/diagram/diagram.h"
#include "core/errors.h"
#include "core/json_io.h"
#include "core/number_text.h"
#include "core/polygon_patterns.h"
#include "core/text_utils.h"
#include "diagrams/empty_notes.h"
#include "diagrams/export_progress.h"
#include "diagrams/line_casings.h"
#include "diagrams/markers.h"
#include "diagrams/text_metrics.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace varonite {

namespace {

// The writers below append straight into one output buffer: numbers are formatted
// in place and no per-element text is built and copied, because a document can hold
// hundreds of thousands of elements.

// "%g" with six significant digits for the values coordinates nearly always have
// (1e-4 <= |v| < 1e6, written without exponent) from one multiplication and integer
// digits. The product carries at most 1.2e-10 of rounding error, so whenever it lies
// clearly away from a rounding tie and from the decade limits the six digits are those
// of the exact value; anything else is left to std::to_chars. False when left.
bool put_plain_general6(std::string& out, double value)
{
    // Entry i is 10 to the power i - 4, which is why the lookups below shift their index.
    static constexpr double POWERS[] = {1e-4, 1e-3, 1e-2, 1e-1, 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6,
                                        1e7,  1e8,  1e9};
    const double magnitude = std::fabs(value);
    // Written as a negated test so that NaN is turned away too, along with zero and magnitudes
    // outside the range.
    if (!(magnitude >= 1e-4 && magnitude < 999999.0)) return false;
    // The loop climbs one decade at a time, comparing with the start of the next one: 12.5 goes
    // from -4 up to 1.
    int exponent = -4;  // decimal exponent of the leading digit
    while (exponent < 5 && magnitude >= POWERS[exponent + 5]) ++exponent;
    // Brings the six wanted digits in front of the point: 12.5 has exponent 1 and is multiplied by
    // 1e4 to give 125000.
    const double scaled = magnitude * POWERS[9 - exponent];  // 10^(5 - exponent), exact
    // A product this close to a million could round up to seven digits.
    if (!(scaled < 999999.25)) return false;
    const double whole = std::floor(scaled);
    const double fraction = scaled - whole;
    if (std::fabs(fraction - 0.5) < 1e-6) return false;
    const auto digits_value = static_cast<std::uint32_t>(fraction > 0.5 ? whole + 1.0 : whole);
    // Exactly six digits from here on. The leading one is then not zero, which also stops the
    // trimming of zeros below when there are no integer digits.
    if (digits_value < 100000 || digits_value > 999999) return false;
    char digits[6];
    // Fills the digits from the right, since the remainder gives the lowest one first.
    std::uint32_t rest = digits_value;
    for (int i = 5; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    }
    int last = 5;  // the last digit kept: trailing zeros after the point go
    // For 12.5 the digits are 125000 with two before the point; trimming stops at the 5 and the
    // text is 12.5. For 120 trimming stops at the integer digits, so no point is written.
    const int integer_digits = exponent >= 0 ? exponent + 1 : 0;
    while (last >= integer_digits && digits[last] == '0') --last;
    // Nothing has been appended before this line, so each earlier return of false leaves the
    // buffer untouched for the fallback.
    if (value < 0) out += '-';
    if (exponent >= 0) {
        out.append(digits, static_cast<std::size_t>(integer_digits));
        if (last >= integer_digits) {
            out += '.';
            out.append(digits + integer_digits, static_cast<std::size_t>(last - integer_digits + 1));
        }
    } else {
        out += "0.";
        // The zeros between the point and the first digit: 0.00125 has exponent -3, so two zeros
        // go before 125.
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out.append(digits, static_cast<std::size_t>(last + 1));
    }
    return true;
}

// Formats a number for both attributes and style text. NaN and infinities are spelled out first;
// then the fast path is tried, and std::to_chars takes what it declines, such as 0, which gives 0,
// or 1234567, which gives 1.23457e+06.
void put_number(std::string& out, double value)
{
    if (std::isnan(value)) {
        out += "nan";
        return;
    }
    if (std::isinf(value)) {
        out += value > 0 ? "inf" : "-inf";
        return;
    }
    if (put_plain_general6(out, value)) return;
    // Six significant digits with sign, point and exponent stay well below 32 characters, so the
    // conversion cannot run out of room.
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 6);
    out.append(buf, res.ptr);
}

// Covers element text and quoted attributes alike. Bytes of 0x80 and above go through unchanged,
// so a multi-byte UTF-8 character stays whole.
void put_escaped_byte(std::string& out, char c)
{
    switch (c) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '"': out += "&quot;"; break;
    case '\'': out += "&#x27;"; break;
    default: out += c;
    }
}

void put_escaped(std::string& out, QStringView value)
{
    // ASCII text, by far the most common, is escaped as it stands; from the first
    // other character on, the rest goes through UTF-8.
    const qsizetype n = value.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = value[i].unicode();
        if (c >= 0x80) {
            // Converts the whole rest at once, because a character outside the basic plane takes
            // two UTF-16 units that must be encoded together. The units before this one were all
            // ASCII, so no pair is cut.
            const QByteArray utf8 = value.sliced(i).toUtf8();
            for (char b : utf8) put_escaped_byte(out, b);
            return;
        }
        put_escaped_byte(out, static_cast<char>(c));
    }
}

// Expects a non-empty value, since it reads the first character; put_color deals with empty text
// beforehand. Accepts # followed by hex digits, or letters alone, up to 40 characters. It looks at
// the characters, not at whether such a colour exists; rgb(1,2,3) fails on its parenthesis.
bool is_plain_svg_color(QStringView value)
{
    bool ok = value.size() <= 40;
    const bool hex = ok && value[0] == u'#';
    if (hex && value.size() == 1) ok = false;
    for (qsizetype i = hex ? 1 : 0; ok && i < value.size(); ++i) {
        const char16_t c = value[i].unicode();
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        ok = hex ? (letter && ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) || (c >= u'0' && c <= u'9')
                 : letter;
    }
    return ok;
}

// svg_color written into the output.
void put_color(std::string& out, QStringView value)
{
    // Empty text means no paint, while text that does not look like a colour is painted black.
    if (value.isEmpty()) {
        out += "none";
        return;
    }
    if (!is_plain_svg_color(value)) {
        out += "#000000";
        return;
    }
    // Only ASCII letters, digits and '#' pass the check above.
    for (QChar c : value) out += static_cast<char>(c.unicode());
}

// Leaves the quote open: the caller appends the value and the closing quote. The document header
// uses this to put px after a number.
void put_attr_start(std::string& out, const char* name)
{
    out += ' ';
    out += name;
    out += "=\"";
}

// Writes the value as it stands, so free text has to be escaped first or go through
// append_escaped_attr.
void append_attr(std::string& out, const char* name, std::string_view value)
{
    put_attr_start(out, name);
    out += value;
    out += '"';
}

void append_num(std::string& out, const char* name, double value)
{
    put_attr_start(out, name);
    put_number(out, value);
    out += '"';
}

void append_escaped_attr(std::string& out, const char* name, QStringView value)
{
    put_attr_start(out, name);
    put_escaped(out, value);
    out += '"';
}

void append_color_attr(std::string& out, const char* name, QStringView value)
{
    put_attr_start(out, name);
    put_color(out, value);
    out += '"';
}

// Gives x,y pairs separated by blanks, as in 1,2 3,4; an empty list writes nothing.
void put_points(std::string& out, const PointList& points)
{
    bool first = true;
    for (const Point& p : points) {
        if (!first) out += ' ';
        put_number(out, p.x);
        out += ',';
        put_number(out, p.y);
        first = false;
    }
}

void append_points_attr(std::string& out, const PointList& points)
{
    put_attr_start(out, "points");
    put_points(out, points);
    out += '"';
}

std::string points_text(const PointList& points)
{
    std::string out;
    out.reserve(points.size() * 16);
    put_points(out, points);
    return out;
}

// An empty tooltip writes no element. Callers put the title directly after the opening tag,
// because viewers show an element's title child as its tooltip.
void put_title(std::string& out, const QString& tooltip)
{
    if (tooltip.isEmpty()) return;
    out += "<title>";
    put_escaped(out, tooltip);
    out += "</title>";
}

std::string title_element(const QString& tooltip)
{
    std::string out;
    put_title(out, tooltip);
    return out;
}

// Dash attribute of a line style; solid and unknown styles have none.
const char* dash_attr(const QString& line_style)
{
    if (line_style == u"dashed") return " stroke-dasharray=\"8 5\"";
    if (line_style == u"dotted") return " stroke-dasharray=\"2 4\"";
    return "";
}

void put_opacity(std::string& out, double value)
{
    // The comparisons are arranged so that NaN ends as 1 and counts as opaque. 1.7 also becomes 1
    // and -0.2 becomes 0; at 1 the attribute is left out, since that is SVG's default.
    const double upper = (value < 1.0) ? value : 1.0;
    const double clamped = (upper > 0.0) ? upper : 0.0;
    if (clamped >= 1.0) return;
    append_num(out, "opacity", clamped);
}

// A font family inside a style attribute: letters, digits, blanks and a few
// punctuation marks only, so that no declaration can be smuggled in.
std::string css_font_family(const QString& family)
{
    // Dropping colons and semicolons keeps the value a single declaration: "Arial; fill:red"
    // becomes "Arial fillred". Commas stay, so a list of fallback families still works, and the
    // letter test takes letters of other scripts too.
    QString clean;
    clean.reserve(family.size());
    for (QChar c : family)
        if (c.isLetterOrNumber() || c == u' ' || c == u'-' || c == u'_' || c == u',' || c == u'.') clean += c;
    return svg_escape(clean);
}

// Polygons of this kind are passed over in the body of both formats and drawn by the legend
// layers, under the other legend items.
const QString LEGEND_BACKGROUND = QStringLiteral("legend_background");

// Blanks that default XML white-space handling would change: two in a row, a tab, or
// one at the start or end of a line.
bool has_significant_blanks(QStringView text)
{
    for (QStringView line : text.tokenize(u'\n')) {
        if (line.startsWith(u' ') || line.endsWith(u' ') || line.contains(u"  ") || line.contains(u'\t')) return true;
    }
    return false;
}

// The pattern-id digest of a scale: shortest round-trip digits with ".0" for whole numbers.
std::string digest_number(double value)
{
    return repr_double_std(value);
}

// Encodes the UTF-8 bytes one by one and leaves slashes alone so that the folders stay separate: a
// blank becomes %20 and é becomes %C3%A9.
std::string percent_encode_path(const QString& path)
{
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray bytes = path.toUtf8();
    std::string out;
    out.reserve(static_cast<size_t>(bytes.size()) + 8);
    for (char ch : bytes) {
        // As a plain char a byte of 0x80 or more can be negative, and the shift below would then
        // index outside the hex digits.
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~' || c == '/') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// An export goes into a folder that is there: none is made for it. The refusal names
// what stands in the way, a missing folder or a file where a folder of the path would
// be, and what to do.
void check_target_folder(const QString& path)
{
    // Made absolute first, so a bare file name is checked against the current folder.
    const QString folder = QFileInfo(path).absolutePath();
    if (QFileInfo(folder).isDir()) return;
    // Climbs to the nearest path that exists and stops at the root, whose parent is itself. For
    // /a/b/c/x.svg where /a/b is a file, the climb stops at /a/b and the message names that file;
    // if /a/b is a folder, the missing /a/b/c is named instead.
    QString existing = folder;
    while (!QFileInfo::exists(existing) && QFileInfo(existing).absolutePath() != existing)
        existing = QFileInfo(existing).absolutePath();
    if (QFileInfo::exists(existing) && !QFileInfo(existing).isDir())
        throw OsError(QStringLiteral("Nothing can be saved in %1: it is a file, not a folder. Save to another folder.")
                          .arg(QDir::toNativeSeparators(existing)));
    throw OsError(QStringLiteral("The folder %1 is not there (was it moved or deleted?). Save to another folder.")
                      .arg(QDir::toNativeSeparators(folder)));
}

// On a page 100 high a point at y 30 from the top lands at y 70 from the bottom. The order of the
// points is kept.
PdfPointList flipped(const PointList& points, double page_height)
{
    PdfPointList out;
    out.reserve(points.size());
    for (const Point& p : points) out.push_back({p.x, page_height - p.y});
    return out;
}

}  // namespace

// ---- Shared text helpers ----------------------------------------------------------

std::string svg_number(double value)
{
    std::string out;
    put_number(out, value);
    return out;
}

std::string svg_escape(QStringView value)
{
    std::string out;
    out.reserve(static_cast<size_t>(value.size()) + 8);
    put_escaped(out, value);
    return out;
}

std::string svg_color(QStringView value)
{
    std::string out;
    put_color(out, value);
    return out;
}

// ---- SVG shapes and markers --------------------------------------------------------

std::string svg_opacity_attr(double value)
{
    std::string out;
    put_opacity(out, value);
    return out;
}

void append_svg_line(std::string& out, const RenderLine& item)
{
    out += "<line";
    append_escaped_attr(out, "class", item.kind);
    append_num(out, "x1", item.start.x);
    append_num(out, "y1", item.start.y);
    append_num(out, "x2", item.end.x);
    append_num(out, "y2", item.end.y);
    append_color_attr(out, "stroke", item.color);
    append_num(out, "stroke-width", item.width);
    // Square caps lengthen the stroke by half its width at both ends, so lines that meet at a
    // right angle close their corner.
    out += " fill=\"none\" stroke-linecap=\"square\"";
    out += dash_attr(item.line_style);
    put_opacity(out, item.opacity);
    out += "/>";
}

std::string svg_line(const RenderLine& item)
{
    std::string out;
    out.reserve(200);
    append_svg_line(out, item);
    return out;
}

// Writes the line and, when a head size is set, its arrow head as a second element. The polyline
// is not self-closed because a title may have to go inside it.
void append_svg_polyline(std::string& out, const RenderPolyline& item)
{
    out += "<polyline";
    append_escaped_attr(out, "class", item.kind);
    if (!item.annotation_id.isEmpty()) append_escaped_attr(out, "data-annotation-id", item.annotation_id);
    append_points_attr(out, item.points);
    out += " fill=\"none\"";
    append_color_attr(out, "stroke", item.color);
    append_num(out, "stroke-width", item.width);
    out += " stroke-linejoin=\"round\" stroke-linecap=\"round\"";
    out += dash_attr(item.line_style);
    put_opacity(out, item.opacity);
    out += '>';
    put_title(out, item.tooltip);
    out += "</polyline>";
    // The negated test also skips the head for a NaN size.
    if (!(item.arrow_head_size > 0.0)) return;
    // The head is a filled polygon in the line's colour and opacity, worked out from the same
    // points. When no head can be formed from them the list is empty and the line stays as
    // written.
    const PointList head = arrow_head_polygon(item.points, item.arrow_head_size);
    if (head.empty()) return;
    out += "<polygon class=\"arrow_head\"";
    append_points_attr(out, head);
    append_color_attr(out, "fill", item.color);
    put_opacity(out, item.opacity);
    out += "/>";
}

std::string svg_polyline(const RenderPolyline& item)
{
    std::string out;
    append_svg_polyline(out, item);
    return out;
}

// Joins annotation id, pattern, scale, colour and opacity with colons and keeps the first 12 hex
// digits of the SHA-1 of that text. The same settings give the same name in each export. A missing
// colour is written as None, which differs from an empty one. Anything added to the tile's content
// has to be added here too, or two different tiles would share a name.
std::string svg_polygon_pattern_id(const RenderPolygon& item)
{
    // The fill colour and opacity are part of the pattern's content, so they are part
    // of its name: two polygons that share an id draw the same tile.
    const QString pattern = normalize_polygon_fill_pattern(item.fill_pattern);
    const std::string text = item.annotation_id.toStdString() + ":" + pattern.toStdString() + ":" +
                             digest_number(item.fill_pattern_scale) + ":" +
                             (item.fill_color ? item.fill_color->toStdString() : std::string("None")) + ":" +
                             digest_number(item.fill_opacity);
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray(text.data(), static_cast<qsizetype>(text.size())), QCryptographicHash::Sha1)
            .toHex();
    return "polygon-pattern-" + digest.left(12).toStdString();
}

// Returns the polygon, preceded by its pattern definition when one is needed. With a registry a
// pattern is defined at its first use and merely referred to afterwards; without one, each call
// writes its own definition.
std::string svg_polygon(const RenderPolygon& item, SvgIdRegistry* ids)
{
    // Most polygons have no pattern: skip the name's normalising for them.
    const QString pattern = item.fill_pattern == POLYGON_PATTERN_NONE ? POLYGON_PATTERN_NONE
                                                                      : normalize_polygon_fill_pattern(item.fill_pattern);
    std::string definition;
    std::string fill;
    std::string fill_opacity;
    if (pattern == POLYGON_PATTERN_NONE) {
        fill = (item.fill_color && !item.fill_color->isEmpty()) ? svg_color(*item.fill_color) : std::string("none");
        // The opacity accompanies a colour; without one there is no fill to apply it to.
        if (item.fill_color) fill_opacity = " fill-opacity=\"" + svg_number(item.fill_opacity) + "\"";
    } else {
        const std::string id = svg_polygon_pattern_id(item);
        fill = "url(#" + id + ")";
        // insert reports false in second when the id was there already. Without a registry the
        // test ends at the null pointer and the definition is written.
        const bool already_written = ids && !ids->insert(id).second;
        if (!already_written) {
            const PatternMetrics metrics = polygon_pattern_metrics(Record(item.fill_pattern_scale));
            const PatternGeometry tile = polygon_pattern_tile_geometry(Record(pattern), metrics.tile_size);
            const std::string size = svg_number(metrics.tile_size);
            // userSpaceOnUse measures the tile in drawing units rather than as a share of the
            // polygon's box, so the pattern has the same density on large and small polygons.
            definition = "<defs><pattern id=\"" + id + "\" width=\"" + size + "\" height=\"" + size +
                         "\" patternUnits=\"userSpaceOnUse\">";
            // The colour is laid down first as a rectangle filling the tile; strokes and dots then
            // go on top of it.
            if (item.fill_color) {
                definition += "<rect width=\"" + size + "\" height=\"" + size + "\"";
                append_attr(definition, "fill", svg_color(*item.fill_color));
                append_num(definition, "fill-opacity", item.fill_opacity);
                definition += "/>";
            }
            // Paint set on the group is inherited by the lines and circles inside, so they carry
            // no colour of their own.
            definition += "<g stroke=\"#000000\"";
            append_num(definition, "stroke-width", metrics.stroke_width);
            definition += " fill=\"#000000\">";
            for (const PatternSegment& s : tile.segments) {
                definition += "<line";
                append_num(definition, "x1", s.start.x);
                append_num(definition, "y1", s.start.y);
                append_num(definition, "x2", s.end.x);
                append_num(definition, "y2", s.end.y);
                definition += "/>";
            }
            for (const PatternPoint& d : tile.dots) {
                definition += "<circle";
                append_num(definition, "cx", d.x);
                append_num(definition, "cy", d.y);
                append_num(definition, "r", metrics.dot_radius);
                definition += "/>";
            }
            definition += "</g></pattern></defs>";
        }
    }
    std::string out = std::move(definition);
    out += "<polygon";
    append_attr(out, "class", svg_escape(item.kind));
    // Other kinds of polygon do not carry the annotation id, even when it is filled in.
    if (item.kind == POLYGON_ANNOTATION_KIND && !item.annotation_id.isEmpty())
        append_attr(out, "data-annotation-id", svg_escape(item.annotation_id));
    append_attr(out, "points", points_text(item.points));
    append_attr(out, "fill", fill);
    out += fill_opacity;
    append_attr(out, "stroke", svg_color(item.border_color));
    append_num(out, "stroke-width", item.border_width);
    out += dash_attr(item.border_style);
    out += '>';
    out += title_element(item.tooltip);
    out += "</polygon>";
    return out;
}

void append_svg_polygon(std::string& out, const RenderPolygon& item, SvgIdRegistry* ids)
{
    out += svg_polygon(item, ids);
}

namespace {

// A marker element; with an id, the element is a definition for <use>: it carries
// the id, and a line marker's strokes are grouped under it. Without `with_title` the
// tooltip is left to an enclosing group.
void put_svg_marker(std::string& out, const RenderPoint& item, std::string_view id, bool with_title = true)
{
    // Called in the opening tag of whichever element stands for the whole marker, so a reference
    // by id reaches all of it.
    auto put_id = [&] {
        if (!id.empty()) append_attr(out, "id", id);
    };
    const auto fill_color = marker_fill_color(item.shape, item.fill_color);
    const QString stroke = marker_stroke_color(item.shape, item.fill_color, item.edge_color);
    // Shared by outline and circle markers. Strokes without an area write their own paint further
    // down, since they have no fill and use square caps.
    auto put_paint = [&] {
        if (fill_color) append_color_attr(out, "fill", *fill_color);
        else out += " fill=\"none\"";
        append_color_attr(out, "stroke", stroke);
        append_num(out, "stroke-width", item.edge_width);
        put_opacity(out, item.opacity);
    };

    // The kind of drawing is found by elimination: a shape with an outline becomes a polygon, one
    // with segments becomes lines, and what has neither becomes a circle. draw_pdf_point tests in
    // the same order, so both formats draw a shape alike.
    const PointList outline = marker_polygon(item.shape, item.position, item.radius);
    if (!outline.empty()) {
        out += "<polygon";
        append_escaped_attr(out, "class", item.kind);
        put_id();
        append_points_attr(out, outline);
        put_paint();
        out += '>';
        if (with_title) put_title(out, item.tooltip);
        out += "</polygon>";
        return;
    }
    const auto segments = marker_segments(item.shape, item.position, item.radius);
    if (segments.empty()) {
        // Circles, hollow circles and names outside the marker shapes.
        out += "<circle";
        append_escaped_attr(out, "class", item.kind);
        put_id();
        append_num(out, "cx", item.position.x);
        append_num(out, "cy", item.position.y);
        append_num(out, "r", item.radius);
        put_paint();
        out += '>';
        if (with_title) put_title(out, item.tooltip);
        out += "</circle>";
        return;
    }
    // Several separate lines need a group as soon as a tooltip or an id has to apply to all of
    // them; otherwise they are written bare to save space.
    const bool titled = with_title && !item.tooltip.isEmpty();
    const bool grouped = titled || !id.empty();
    if (grouped) {
        out += "<g";
        append_escaped_attr(out, "class", item.kind);
        put_id();
        out += '>';
        if (titled) put_title(out, item.tooltip);
    }
    for (const auto& [start, end] : segments) {
        out += "<line";
        append_escaped_attr(out, "class", item.kind);
        append_num(out, "x1", start.x);
        append_num(out, "y1", start.y);
        append_num(out, "x2", end.x);
        append_num(out, "y2", end.y);
        append_color_attr(out, "stroke", stroke);
        append_num(out, "stroke-width", item.edge_width);
        out += " stroke-linecap=\"square\"";
        put_opacity(out, item.opacity);
        out += "/>";
    }
    if (grouped) out += "</g>";
}

// The marker drawn around the origin, without its tooltip: what a definition holds.
RenderPoint marker_at_origin(const RenderPoint& item)
{
    // Copies what the look consists of and leaves position, sample id and tooltip out, since those
    // belong to a single marker. A new field that changes the look has to be copied here and added
    // to MarkerStyleTable::_key_of; otherwise markers that differ in it would share one
    // definition.
    RenderPoint shape;
    shape.kind = item.kind;
    shape.radius = item.radius;
    shape.fill_color = item.fill_color;
    shape.edge_color = item.edge_color;
    shape.edge_width = item.edge_width;
    shape.shape = item.shape;
    shape.opacity = item.opacity;
    return shape;
}

}  // namespace

void append_svg_point(std::string& out, const RenderPoint& item)
{
    put_svg_marker(out, item, {});
}

// Packs the look of a marker into _key, whose buffer is reused so that a lookup per marker need
// not allocate each time. The key holds raw bytes, not readable text, and stays valid until the
// next call.
void MarkerStyleTable::_key_of(const RenderPoint& item)
{
    _key.clear();
    auto put_text = [this](const QString& text) {
        _key.append(reinterpret_cast<const char*>(text.utf16()), static_cast<std::size_t>(text.size()) * 2);
        // A zero unit closes each text, so that "ab" with "c" and "a" with "bc" give different
        // keys.
        _key.append(2, '\0');
    };
    // Uses the exact bits, so radii that would print alike can still be two styles. The cost is
    // one more definition, not a wrong marker.
    auto put_double = [this](double value) { _key.append(reinterpret_cast<const char*>(&value), sizeof value); };
    put_double(item.radius);
    put_double(item.edge_width);
    put_double(item.opacity);
    put_text(item.shape);
    put_text(item.fill_color);
    put_text(item.edge_color);
    // A shared SVG definition has the class written into it, so markers of different kinds cannot
    // use the same one. Where no class is written, the kind can be left out and more markers
    // share.
    if (_class_is_style) put_text(item.kind);
}

// Belongs to the first pass: the totals have to be complete before shared() is asked, because its
// answer depends on them.
void MarkerStyleTable::count(const RenderPoint& item, int uses)
{
    _key_of(item);
    _styles[_key].uses += uses;
}

// Returns the name to refer to, or null when the marker should be drawn in full: its style was not
// counted, is used just once, or would exceed the limit on definitions. define runs at the first
// request for a style and its result is kept for the later ones.
const std::string* MarkerStyleTable::shared(const RenderPoint& item, const std::function<std::string()>& define)
{
    _key_of(item);
    const auto found = _styles.find(_key);
    if (found == _styles.end() || found->second.uses < 2) return nullptr;
    Style& style = found->second;
    if (style.reference.empty()) {
        // The limit stops new definitions alone; styles defined earlier go on being shared.
        if (_defined >= MAX_SHARED_MARKER_STYLES) return nullptr;
        // define runs before the counter goes up, so a name built from defined() inside it starts
        // at 0.
        style.reference = define();
        ++_defined;
    }
    return &style.reference;
}

// Neighbouring markers with the same tooltip go into one group with one title, so a long text is
// written once per run rather than once per marker. A change of tooltip closes the group and opens
// the next; a marker without a tooltip closes it and stands alone. The group stays open between
// calls.
void SvgMarkerWriter::append(std::string& out, const RenderPoint& item)
{
    if (item.tooltip.isEmpty() || item.tooltip != _group_tooltip) {
        finish(out);
        if (!item.tooltip.isEmpty()) {
            out += "<g>";
            put_title(out, item.tooltip);
            _group_tooltip = item.tooltip;
        }
    }
    const std::string* id = _styles.shared(item, [&] {
        // Names run mk0, mk1 and so on. The definition goes into the output right here, just
        // before the first reference to it, and may lie inside the open tooltip group.
        std::string made = "mk" + std::to_string(_styles.defined());
        out += "<defs>";
        put_svg_marker(out, marker_at_origin(item), made);
        out += "</defs>\n";
        return made;
    });
    if (!id) {
        // The title is left out because the surrounding group already has it.
        put_svg_marker(out, item, {}, false);
        return;
    }
    out += "<use href=\"#";
    out += *id;
    out += '"';
    // The x and y of a use element shift the referenced shape, which was drawn around the origin,
    // to the marker's place.
    append_num(out, "x", item.position.x);
    append_num(out, "y", item.position.y);
    out += "/>";
}

// Has to be called after the last marker, or the group opened for its tooltip is left unclosed.
// Without an open group it writes nothing, so calling it again does no harm.
void SvgMarkerWriter::finish(std::string& out)
{
    if (_group_tooltip.isEmpty()) return;
    out += "</g>";
    _group_tooltip.clear();
}

// The PDF counterpart of SvgMarkerWriter::append: a repeated style becomes a form that is placed
// again and again, and others are drawn directly. Tooltips play no part.
void PdfMarkerWriter::draw(const RenderPoint& item)
{
    const std::string* form = _styles.shared(item, [&] {
        // Drawn around the origin in page orientation; the box leaves room for every
        // shape's corners and its outline.
        const RenderPoint shape = marker_at_origin(item);
        // PDF clips a form to its box, so the box must not be too tight: radius 5 and edge width 1
        // give a reach of 12 to every side.
        const double reach = 2.0 * std::fabs(item.radius) + std::fabs(item.edge_width) + 1.0;
        // A page height of 0 turns each y into -y, which flips the shape about the origin.
        // place_form then needs just the flipped centre.
        return _pdf.define_form({-reach, -reach, reach, reach}, [&] { draw_pdf_point(_pdf, shape, 0.0); });
    });
    if (!form) {
        draw_pdf_point(_pdf, item, _page_height);
        return;
    }
    _pdf.place_form(*form, item.position.x, _page_height - item.position.y);
}

// Visits the compact markers first and the diagram's own points after them; this is also the order
// in which they are painted. Legend points are left to the legend layers. Callers that pass
// with_tooltips as false must not rely on the tooltip of the visited item.
void for_each_sample_marker(const RenderedDiagram& rendered, const CompactMarkers* compact_markers, bool with_tooltips,
                            const std::function<void(const RenderPoint&)>& visit)
{
    if (compact_markers) {
        compact_markers->for_each(with_tooltips, [&](const RenderPoint& item) {
            if (!is_legend_kind(item.kind)) visit(item);
        });
    }
    const RenderPointList& points = rendered.points;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (is_legend_kind(points.kind(i))) continue;
        if (with_tooltips) {
            visit(points[i]);
            continue;
        }
        // A tooltip a list makes when read is not made for a writer that has no use for it.
        RenderPoint item = points.look(i);
        // look() supplies the appearance that several points have in common, so place and sample
        // id are filled in for this one.
        item.position = points.position(i);
        item.sample_id = points.sample_id(i);
        visit(item);
    }
}

// Every sample marker's style counted, so that a style used more than once is defined
// once. A list's points come in a few looks: each look is counted once, by its points.
template <class Writer>
void count_sample_markers(Writer& markers, const RenderedDiagram& rendered, const CompactMarkers* compact_markers)
{
    // Compact markers are counted one at a time, while the list below is tallied by look. Both
    // leave out legend kinds, as for_each_sample_marker does, so the totals match what will be
    // drawn.
    if (compact_markers) {
        compact_markers->for_each(false, [&](const RenderPoint& item) {
            if (!is_legend_kind(item.kind)) markers.count(item);
            export_checkpoint();
        });
    }
    const RenderPointList& points = rendered.points;
    // One counter per look: 5000 points in 3 looks end in at most 3 calls of count(), each with
    // its total, instead of 5000 keys being built.
    std::vector<int> uses(points.look_count(), 0);
    for (std::size_t i = 0; i < points.size(); ++i) {
        ++uses[points.look_place(i)];
        export_checkpoint();
    }
    for (std::uint32_t place = 0; place < uses.size(); ++place) {
        const RenderPoint& look = points.look_at_place(place);
        if (uses[place] > 0 && !is_legend_kind(look.kind)) markers.count(look, uses[place]);
    }
}

// Counts first, writes second, and closes the last tooltip group at the end. Between markers
// after_each may write out the buffer and empty it; that works because the marker writer remembers
// ids and the open tooltip, not positions in the buffer.
void append_svg_sample_markers(std::string& out, const RenderedDiagram& rendered, const CompactMarkers* compact_markers,
                               const std::function<void()>& after_each)
{
    SvgMarkerWriter markers;
    count_sample_markers(markers, rendered, compact_markers);
    for_each_sample_marker(rendered, compact_markers, true, [&](const RenderPoint& item) {
        out += '\n';
        markers.append(out, item);
        if (after_each) after_each();
        else export_checkpoint();
    });
    markers.finish(out);
}

// Runs the same two passes as the SVG version but asks for no tooltips, which spares making texts
// that PDF markers do not use.
void draw_pdf_sample_markers(SimplePdf& pdf, const RenderedDiagram& rendered, const CompactMarkers* compact_markers)
{
    PdfMarkerWriter markers(pdf, rendered.height);
    count_sample_markers(markers, rendered, compact_markers);
    for_each_sample_marker(rendered, compact_markers, false, [&](const RenderPoint& item) {
        markers.draw(item);
        export_checkpoint();
    });
}

std::string svg_point(const RenderPoint& item)
{
    std::string out;
    out.reserve(200);
    append_svg_point(out, item);
    return out;
}

// ---- SVG text and images -------------------------------------------------------------

Point anchored_svg_position(const RenderText& item, double font_size_px, int line_count)
{
    const double x = item.position.x;
    const double y = item.position.y;
    // SVG places text by its baseline, so for an anchor at the top the first baseline goes one
    // font size lower.
    if (item.anchor == u"top_left" || item.anchor == u"top") return {x, y + font_size_px};
    const double line_height = font_size_px * SVG_TEXT_LINE_HEIGHT;
    // Other anchors mean the vertical middle. About a third of the font size brings the letters'
    // middle onto the anchor: y 100 at size 20 gives a baseline of 107. With more lines the first
    // one moves up by half the height of the added lines, so three lines start one line height
    // higher.
    return {x, (y + font_size_px * 0.35) - (static_cast<double>(line_count - 1) * line_height) / 2.0};
}

// Gives the horizontal part of the anchor; the vertical part is handled by anchored_svg_position.
// Names not listed, top_left among them, start at the anchor.
const char* svg_anchor(QStringView anchor)
{
    if (anchor == u"right") return "end";
    if (anchor == u"center" || anchor == u"top") return "middle";
    return "start";
}

// Builds style, rotation and content separately and joins them at the end, because the annotation
// id and the rotation are used again on the background rectangle. Without a halo colour the text
// gets no halo, even if the item asks for one.
std::string svg_text(const RenderText& item, const QString& halo_color)
{
    // Returns empty text for kinds meant for the screen alone.
    if (is_screen_only_kind(item.kind)) return {};
    const double font_size_px = item.font_size * CSS_PX_PER_POINT;
    // The style consists of numbers, fixed words, colours from svg_color and a cleaned family
    // name, so it can go into the attribute without further escaping.
    std::string style = "font-family:" + css_font_family(item.font_family) +
                        ";font-size:" + svg_number(font_size_px) + "px;font-weight:" +
                        (item.bold ? "700" : "400") + ";fill:" + svg_color(item.color);
    // The halo is the letters' stroke painted before their fill.
    if (item.halo && !halo_color.isEmpty())
        style += ";stroke:" + svg_color(halo_color) + ";stroke-width:" +
                 svg_number(text_halo_width(item.font_size)) +
                 (item.halo_opacity < 1.0 ? ";stroke-opacity:" + svg_number(std::max(item.halo_opacity, 0.0)) : "") +
                 ";stroke-linejoin:round;paint-order:stroke";
    // Turns about the item's own anchor, not about the shifted baseline point, so text and
    // background rectangle stay together at any angle.
    std::string transform;
    if (!(item.rotation == 0.0))
        transform = " transform=\"rotate(" + svg_number(item.rotation) + " " + svg_number(item.position.x) + " " +
                    svg_number(item.position.y) + ")\"";
    const QStringList lines = item.text.split(u'\n');
    const int line_count = static_cast<int>(lines.size());
    const Point at = anchored_svg_position(item, font_size_px, line_count);
    const std::string annotation =
        item.annotation_id.isEmpty() ? std::string() : " data-annotation-id=\"" + svg_escape(item.annotation_id) + "\"";

    std::string content = title_element(item.tooltip);
    // SVG text does not break at a newline, so each line becomes a tspan. All of them repeat x to
    // return to the same edge; the first sets y and the others move down by one line height.
    if (line_count >= 2) {
        const std::string x = svg_number(at.x);
        const std::string dy = svg_number(font_size_px * SVG_TEXT_LINE_HEIGHT);
        for (int i = 0; i < line_count; ++i) {
            content += "<tspan x=\"" + x + "\"";
            content += (i == 0) ? " y=\"" + svg_number(at.y) + "\"" : " dy=\"" + dy + "\"";
            content += '>' + svg_escape(lines[i]) + "</tspan>";
        }
    } else {
        content += svg_escape(item.text);
    }
    std::string text = "<text";
    append_attr(text, "class", svg_escape(item.kind));
    text += annotation;
    append_num(text, "x", at.x);
    append_num(text, "y", at.y);
    append_attr(text, "text-anchor", svg_anchor(item.anchor));
    append_attr(text, "style", style);
    text += transform;
    // Readers collapse runs of blanks and drop leading and trailing ones unless told
    // to keep them; a key that lines up its columns with blanks needs them kept.
    if (has_significant_blanks(item.text)) text += " xml:space=\"preserve\"";
    text += '>' + content + "</text>";
    if (!item.background_color) return text;

    // Counts code points, so a character stored as two UTF-16 units counts once.
    qsizetype longest = 0;
    for (const QString& line : lines) longest = std::max(longest, code_point_length(line));
    // The width is estimated from the longest line, not measured: 10 characters at 20 px give 104,
    // or 112 in bold. The 3 units added on each side below make that 110 and 118.
    const double w = static_cast<double>(longest) * font_size_px * (item.bold ? 0.56 : 0.52);
    const double h = static_cast<double>(std::max(1, line_count)) * font_size_px * SVG_TEXT_LINE_HEIGHT;
    const auto [left, top] = anchored_text_box_origin({item.position.x, item.position.y}, w, h, item.anchor);
    std::string rect = "<rect class=\"text_background\"";
    rect += annotation;
    append_num(rect, "x", left - 3.0);
    append_num(rect, "y", top - 3.0);
    append_num(rect, "width", w + 6.0);
    append_num(rect, "height", h + 6.0);
    append_attr(rect, "fill", svg_color(*item.background_color));
    rect += " stroke=\"none\"";
    rect += transform;
    rect += "/>";
    // The rectangle comes first so that the letters are painted over it.
    return rect + text;
}

QString svg_image_href(const QString& source_path)
{
    if (source_path.isEmpty()) return {};
    const QFileInfo info(source_path);
    QString absolute = info.canonicalFilePath();
    // canonicalFilePath is empty for a file that does not exist; the cleaned absolute path stands
    // in for it then.
    if (absolute.isEmpty()) absolute = QDir::cleanPath(info.absoluteFilePath());
    // A path without a leading slash, such as one with a drive letter, is passed on as it was
    // given.
    if (!absolute.startsWith(u'/')) return source_path;
    return QStringLiteral("file://") + QString::fromStdString(percent_encode_path(absolute));
}

// Builds the name from the numbers that define the clip, so equal clips get equal names. Minus
// becomes m and the point becomes p: bounds -1.5, 0, 10, 20 without a source rectangle give
// image_clip_m1p5_0_10_20.
std::string svg_image_clip_id(const RenderImage& item)
{
    std::vector<double> values = {item.bounds.left, item.bounds.top, item.bounds.right, item.bounds.bottom};
    if (item.source_rect) {
        values.insert(values.end(), {item.source_rect->left, item.source_rect->top, item.source_rect->right,
                                     item.source_rect->bottom});
    }
    std::string id = "image_clip";
    for (double v : values) {
        std::string part = svg_number(v);
        for (char& c : part) {
            if (c == '-') c = 'm';
            else if (c == '.') c = 'p';
        }
        id += '_';
        id += part;
    }
    return id;
}

std::string svg_image(const RenderImage& item, SvgIdRegistry* ids)
{
    const Rect& b = item.bounds;
    const std::string href = svg_escape(svg_image_href(item.source_path));
    // Limits the opacity to the range 0 to 1, with NaN taken as 1. Unlike put_opacity, the
    // attribute is written even when it is 1.
    const double upper = (item.opacity < 1.0) ? item.opacity : 1.0;
    const double opacity = (upper > 0.0) ? upper : 0.0;
    auto image_element = [&](double x, double y, double w, double h) {
        std::string out = "<image";
        append_attr(out, "class", svg_escape(item.kind));
        append_attr(out, "href", href);
        append_num(out, "x", x);
        append_num(out, "y", y);
        append_num(out, "width", w);
        append_num(out, "height", h);
        append_num(out, "opacity", opacity);
        out += " preserveAspectRatio=\"none\"/>";
        return out;
    };
    // Without a crop the image is stretched over its bounds. Past this line both source_rect and
    // source_size are read, so crops() must not be true unless both are set.
    if (!item.crops()) return image_element(b.left, b.top, b.right - b.left, b.bottom - b.top);

    const Rect& s = *item.source_rect;
    const auto [source_width, source_height] = *item.source_size;
    // Drawing units per source unit, worked out for each axis separately because the crop may be
    // stretched unevenly.
    const double scale_x = (b.right - b.left) / (s.right - s.left);
    const double scale_y = (b.bottom - b.top) / (s.bottom - s.top);
    const std::string clip_id = svg_image_clip_id(item);
    std::string out;
    // The clip rectangle is named by its bounds and source rectangle: a second image
    // with the same id reuses the clip path already written.
    if (!ids || ids->insert(clip_id).second) {
        out += "<clipPath id=\"" + clip_id + "\"><rect";
        append_num(out, "x", b.left);
        append_num(out, "y", b.top);
        append_num(out, "width", b.right - b.left);
        append_num(out, "height", b.bottom - b.top);
        out += "/></clipPath>";
    }
    out += "<g clip-path=\"url(#" + clip_id + ")\">";
    // SVG has no crop of its own here, so the whole image is enlarged and shifted until the wanted
    // part covers the bounds, and the clip hides the rest. With bounds 0 to 100, a source part
    // from 50 to 100 and a source 200 wide, the scale is 2, so the image starts at -100 and is 400
    // wide.
    out += image_element(b.left - s.left * scale_x, b.top - s.top * scale_y, source_width * scale_x,
                         source_height * scale_y);
    out += "</g>";
    return out;
}

// ---- SVG document ------------------------------------------------------------------

Rect rendered_canvas_bounds(const RenderedDiagram& rendered)
{
    // A record whose renderer never set its canvas bounds shows its whole size.
    const Rect& bounds = rendered.canvas_bounds();
    if (bounds == Rect{}) return {0.0, 0.0, rendered.width, rendered.height};
    return bounds;
}

namespace {

// Bytes collected before they are handed to the file: large enough that the writes
// are few, small enough that the buffer stays in cache and is never grown again.
constexpr std::size_t EXPORT_CHUNK_BYTES = 256 * 1024;

// Writes the whole document into `out`. With a file, every full chunk is written to it
// and the buffer reused, so a large document never sits in memory whole; the last
// piece stays in `out` for the caller.
void stream_svg_document(std::string& out, const RenderedDiagram& rendered, const SvgFigure& figure,
                         const SvgExportOptions& options, AtomicFileWriter* file)
{
    // Holds left, top, width and height of the region shown. It is independent of the display
    // size: width and height on the svg element set how large that region appears.
    std::array<double, 4> view{};
    if (options.view_box) {
        view = *options.view_box;
    } else {
        const Rect c = rendered_canvas_bounds(rendered);
        view = {c.left, c.top, c.right - c.left, c.bottom - c.top};
    }
    const double display_width = options.svg_width.value_or(rendered.width);
    const double display_height = options.svg_height.value_or(rendered.height);

    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"";
    put_attr_start(out, "width");
    put_number(out, display_width);
    out += "px\"";
    put_attr_start(out, "height");
    put_number(out, display_height);
    out += "px\"";
    put_attr_start(out, "viewBox");
    for (std::size_t i = 0; i < view.size(); ++i) {
        if (i) out += ' ';
        put_number(out, view[i]);
    }
    out += '"';
    append_num(out, "data-figure-width-cm", figure.figure_width);
    append_num(out, "data-figure-height-cm", figure.figure_height);
    append_num(out, "data-aspect-ratio", figure.aspect_ratio());
    // Covers the view box rather than the diagram's size, so a view reaching beyond the diagram
    // still has a background throughout.
    out += ">\n<rect class=\"bg\"";
    append_num(out, "x", view[0]);
    append_num(out, "y", view[1]);
    append_num(out, "width", view[2]);
    append_num(out, "height", view[3]);
    append_color_attr(out, "fill", rendered.background_color);
    out += "/>";

    // Called after an element is complete. It runs the export checkpoint and, once a chunk is
    // full, writes the buffer and clears it. Without a file the buffer simply grows until it holds
    // the whole document.
    auto spill = [&out, file] {
        export_checkpoint();
        if (file && out.size() >= EXPORT_CHUNK_BYTES) {
            file->write(out);
            out.clear();
        }
    };
    // One registry for the whole document, legend included, so a pattern or clip path used in
    // several places is defined once.
    SvgIdRegistry ids;
    // Polygons with a negative z_order go beneath the polylines, the others above them. Within
    // each group the diagram's order is kept. The pointers refer into rendered, which is not
    // changed here.
    std::vector<const RenderPolygon*> background, foreground;
    for (const RenderPolygon& p : rendered.polygons) {
        if (p.kind == LEGEND_BACKGROUND) continue;
        (p.z_order < 0 ? background : foreground).push_back(&p);
    }
    for (const RenderImage& item : rendered.images) {
        out += '\n';
        out += svg_image(item, &ids);
        spill();
    }
    for (const RenderLine& item : rendered.lines) {
        // Lines marked above_samples wait until the markers have been written.
        if (is_legend_kind(item.kind) || item.above_samples) continue;
        out += '\n';
        append_svg_line(out, item);
        spill();
    }
    for (const RenderPolygon* item : background) {
        out += '\n';
        append_svg_polygon(out, *item, &ids);
        spill();
    }
    for (const RenderPolyline& item : rendered.polylines) {
        if (item.above_samples) continue;
        out += '\n';
        append_svg_polyline(out, item);
        spill();
    }
    for (const RenderPolygon* item : foreground) {
        out += '\n';
        append_svg_polygon(out, *item, &ids);
        spill();
    }
    // Order is depth in SVG: markers cover lines and polygons, the lines marked for it cover
    // markers, texts follow, and the legend covers everything.
    append_svg_sample_markers(out, rendered, options.compact_markers, spill);
    append_svg_lines_above_samples(out, rendered);
    for (const RenderText& item : rendered.texts) {
        if (is_legend_kind(item.kind)) continue;
        out += '\n';
        // The page's background colour serves as halo, so letters stand out from the marks they
        // cross.
        out += svg_text(item, rendered.background_color);
        spill();
    }
    append_svg_legend_layer(out, rendered, ids);
    out += "\n</svg>";
}

}  // namespace

// Keeps the whole document in memory, which suits callers that need the bytes; export_rendered_svg
// writes in chunks instead.
QByteArray rendered_svg_document(const RenderedDiagram& rendered, const SvgFigure& figure,
                                 const SvgExportOptions& options)
{
    std::string out;
    // Markers carry their tooltips and ids as text: count them, so a long tooltip per
    // marker does not make the document grow (and be copied) again and again.
    std::size_t point_text = 0;
    for (const RenderPoint& p : rendered.points)
        point_text += static_cast<std::size_t>(p.tooltip.size() + p.sample_id.size());
    const std::size_t compact = options.compact_markers ? options.compact_markers->size() : 0;
    // An estimate to avoid repeated growing, not a limit: elements longer than assumed just make
    // the string grow.
    out.reserve(4096 + (rendered.points.size() + compact) * 170 + point_text + rendered.lines.size() * 170 +
                rendered.texts.size() * 250);
    stream_svg_document(out, rendered, figure, options, nullptr);
    return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

// The folder is checked before anything is created. commit() comes after the last write, so an
// exception on the way skips it.
void export_rendered_svg(const QString& path, const RenderedDiagram& rendered, const SvgFigure& figure,
                         const SvgExportOptions& options)
{
    check_target_folder(path);
    AtomicFileWriter file(path);
    std::string out;
    // Elements are appended whole before the size is tested, so the buffer goes somewhat past a
    // full chunk; the extra room takes that up.
    out.reserve(EXPORT_CHUNK_BYTES + 64 * 1024);
    stream_svg_document(out, rendered, figure, options, &file);
    file.write(out);
    file.commit();
}

SvgFigure svg_figure(const Diagram& diagram)
{
    return {diagram.figure_width, diagram.figure_height};
}

void export_rendered_svg(const QString& path, const RenderedDiagram& rendered, const Diagram& diagram,
                         const SvgExportOptions& options)
{
    export_rendered_svg(path, rendered, svg_figure(diagram), options);
}

// ---- PDF -------------------------------------------------------------------------

void draw_pdf_line(SimplePdf& pdf, const RenderLine& item, double page_height)
{
    pdf.set_stroke_hex(item.color);
    pdf.set_line_width(item.width);
    // Colour, width and style are set on the pdf object and stay there after the call. Drawing
    // that sets no style of its own therefore inherits a dash, which is why solid is set again
    // after runs of lines.
    pdf.set_line_style(item.line_style);
    pdf.line(item.start.x, page_height - item.start.y, item.end.x, page_height - item.end.y, item.opacity);
}

void draw_pdf_polygon(SimplePdf& pdf, const RenderPolygon& item, double page_height)
{
    pdf.polygon(flipped(item.points, page_height),
                {.fill_color = item.fill_color,
                 .fill_opacity = item.fill_opacity,
                 .stroke_color = item.border_color,
                 .stroke_width = item.border_width,
                 .line_style = item.border_style,
                 .fill_pattern = item.fill_pattern,
                 .fill_pattern_scale = item.fill_pattern_scale});
}

// Follows put_svg_marker shape by shape. With a page height of 0 it draws the marker for a shared
// form instead of for the page.
void draw_pdf_point(SimplePdf& pdf, const RenderPoint& item, double page_height)
{
    const auto fill = marker_fill_color(item.shape, item.fill_color);
    const QString stroke = marker_stroke_color(item.shape, item.fill_color, item.edge_color);
    const PointList outline = marker_polygon(item.shape, item.position, item.radius);
    if (!outline.empty()) {
        pdf.polygon(flipped(outline, page_height), {.fill_color = fill,
                                                    .fill_opacity = item.opacity,
                                                    .stroke_color = stroke,
                                                    .stroke_width = item.edge_width,
                                                    .stroke_opacity = item.opacity});
        return;
    }
    const auto segments = marker_segments(item.shape, item.position, item.radius);
    if (segments.empty()) {
        pdf.circle(item.position.x, page_height - item.position.y, item.radius,
                   {.fill_color = fill, .stroke_color = stroke, .stroke_width = item.edge_width, .opacity = item.opacity});
        return;
    }
    for (const auto& [start, end] : segments) {
        // Colour and width are set here but not the line style, so the caller must have left it at
        // solid or the strokes come out dashed.
        pdf.set_stroke_hex(stroke);
        pdf.set_line_width(item.edge_width);
        pdf.line(start.x, page_height - start.y, end.x, page_height - end.y, item.opacity);
    }
}

void draw_pdf_text(SimplePdf& pdf, const RenderText& item, double page_height, const QString& halo_color)
{
    if (is_screen_only_kind(item.kind)) return;
    pdf.set_font_size(item.font_size * CSS_PX_PER_POINT);
    std::optional<QString> halo;
    if (item.halo && !halo_color.isEmpty()) halo = halo_color;
    // Turning the y axis over reverses the sense of rotation, hence the minus sign.
    pdf.text(item.text, item.position.x, page_height - item.position.y,
             {.rotation = -item.rotation,
              .anchor = item.anchor,
              .bold = item.bold,
              .color = item.color,
              .background_color = item.background_color,
              .halo_color = halo,
              .halo_width = text_halo_width(item.font_size),
              .halo_opacity = item.halo_opacity});
}

// Writes all the casings before the first of the lines, so that the casing of one line cannot
// cover another line. Legend lines are left out of both steps. Polylines come after straight
// lines.
void append_svg_lines_above_samples(std::string& out, const RenderedDiagram& rendered)
{
    if (draws_line_casings(rendered)) {
        const CasingGaps gaps(rendered);
        const LineCasings cut = casings_over_markers(rendered, gaps, CasedLines::but_legend_lines);
        for (const std::vector<RenderLine>& pieces : cut.lines)
            for (const RenderLine& piece : pieces) {
                out += '\n';
                append_svg_line(out, piece);
            }
        for (const std::vector<RenderPolyline>& pieces : cut.polylines)
            for (const RenderPolyline& piece : pieces) {
                out += '\n';
                append_svg_polyline(out, piece);
            }
    }
    for (const RenderLine& item : rendered.lines) {
        if (!item.above_samples || is_legend_kind(item.kind)) continue;
        out += '\n';
        append_svg_line(out, item);
    }
    for (const RenderPolyline& item : rendered.polylines) {
        if (!item.above_samples) continue;
        out += '\n';
        append_svg_polyline(out, item);
    }
}

// The PDF form of append_svg_lines_above_samples, with the same order: casings first, then lines,
// then polylines.
void draw_pdf_lines_above_samples(SimplePdf& pdf, const RenderedDiagram& rendered)
{
    const double h = rendered.height;
    bool drawn = false;
    if (draws_line_casings(rendered)) {
        const CasingGaps gaps(rendered);
        const LineCasings cut = casings_over_markers(rendered, gaps, CasedLines::but_legend_lines);
        for (const std::vector<RenderLine>& pieces : cut.lines)
            for (const RenderLine& piece : pieces) draw_pdf_line(pdf, piece, h);
        for (const std::vector<RenderPolyline>& pieces : cut.polylines)
            for (const RenderPolyline& piece : pieces) draw_pdf_polyline(pdf, piece, h);
    }
    for (const RenderLine& item : rendered.lines) {
        if (!item.above_samples || is_legend_kind(item.kind)) continue;
        draw_pdf_line(pdf, item, h);
        drawn = true;
    }
    for (const RenderPolyline& item : rendered.polylines) {
        if (!item.above_samples) continue;
        draw_pdf_polyline(pdf, item, h);
        drawn = true;
    }
    // Keeps the dash of the last line from carrying over into what is drawn next.
    if (drawn) pdf.set_line_style(u"solid");
}

void draw_pdf_page_background(SimplePdf& pdf, const QString& color)
{
    // A white page stays unpainted (the viewer's page is white); any other readable
    // background colour is painted under everything.
    try {
        // Compares colour components rather than text, so upper-case and lower-case spellings of
        // white count alike.
        const RgbComponents bg = hex_to_rgb(color);
        if (!(bg == RgbComponents{1.0, 1.0, 1.0})) pdf.paint_page(color);
    } catch (const InvalidValueError&) {
        // An unreadable background colour leaves the page unpainted.
    }
}

void draw_pdf_image(SimplePdf& pdf, const RenderImage& item, double page_height)
{
    const Rect& b = item.bounds;
    PdfImageOptions options;
    options.opacity = item.opacity;
    if (item.source_rect)
        options.source_rect = std::array<double, 4>{item.source_rect->left, item.source_rect->top,
                                                    item.source_rect->right, item.source_rect->bottom};
    options.source_size = item.source_size;
    // PDF places an image by its lower left corner: on a page 100 high, bounds from 20 to 50 give
    // y 50 and height 30. Cropping is left to SimplePdf, which gets the source rectangle and size,
    // where SVG needs a clip path.
    pdf.image(item.source_path, b.left, page_height - b.bottom, b.right - b.left, b.bottom - b.top, options);
}

void draw_pdf_polyline(SimplePdf& pdf, const RenderPolyline& item, double page_height)
{
    pdf.set_stroke_hex(item.color);
    pdf.set_line_width(item.width);
    pdf.set_line_style(item.line_style);
    pdf.polyline(flipped(item.points, page_height),
                 {.opacity = item.opacity, .arrow_head_size = item.arrow_head_size, .color = item.color});
}

// Background first, then lines, markers and texts, so that each layer stays visible on the one
// before. append_svg_legend_layer uses the same order.
void draw_pdf_legend_layer(SimplePdf& pdf, const RenderedDiagram& rendered, double page_height)
{
    const double h = page_height;
    for (const RenderPolygon& item : rendered.polygons)
        if (item.kind == LEGEND_BACKGROUND) draw_pdf_polygon(pdf, item, h);
    for (const RenderLine& item : rendered.lines)
        if (is_legend_kind(item.kind)) draw_pdf_line(pdf, item, h);
    // Legend lines may be dashed, and markers made of strokes do not set a style themselves.
    pdf.set_line_style(u"solid");
    for (const RenderPoint& item : rendered.points)
        if (is_legend_kind(item.kind)) draw_pdf_point(pdf, item, h);
    for (const RenderText& item : rendered.texts)
        if (is_legend_kind(item.kind)) draw_pdf_text(pdf, item, h);
}

// Takes the document's own id registry, so a pattern already defined in the body is not defined
// again for the legend.
void append_svg_legend_layer(std::string& out, const RenderedDiagram& rendered, SvgIdRegistry& ids)
{
    for (const RenderPolygon& item : rendered.polygons) {
        if (item.kind != LEGEND_BACKGROUND) continue;
        out += '\n';
        append_svg_polygon(out, item, &ids);
    }
    for (const RenderLine& item : rendered.lines) {
        if (!is_legend_kind(item.kind)) continue;
        out += '\n';
        append_svg_line(out, item);
    }
    for (const RenderPoint& item : rendered.points) {
        if (!is_legend_kind(item.kind)) continue;
        out += '\n';
        append_svg_point(out, item);
    }
    for (const RenderText& item : rendered.texts) {
        if (!is_legend_kind(item.kind)) continue;
        out += '\n';
        // No halo colour is passed: legend texts stand on the legend's own background, not on the
        // page among the marks.
        out += svg_text(item);
    }
}

void write_export_file(const QString& path, const QByteArray& bytes)
{
    check_target_folder(path);
    write_file_atomically(path, bytes);
}

namespace {

// Paints in the same order as stream_svg_document. A change of order in one has to be made in the
// other, or the two formats will show different things on top.
void draw_pdf_document(SimplePdf& pdf, const RenderedDiagram& rendered, const CompactMarkers* compact_markers)
{
    const double h = rendered.height;
    draw_pdf_page_background(pdf, rendered.background_color);
    for (const RenderImage& item : rendered.images) draw_pdf_image(pdf, item, h);
    for (const RenderLine& item : rendered.lines)
        if (!is_legend_kind(item.kind) && !item.above_samples) draw_pdf_line(pdf, item, h);
    // Ends any dash left by the lines above before polygons and later marks are drawn.
    pdf.set_line_style(u"solid");
    std::vector<const RenderPolygon*> background, foreground;
    for (const RenderPolygon& p : rendered.polygons) {
        if (p.kind == LEGEND_BACKGROUND) continue;
        (p.z_order < 0 ? background : foreground).push_back(&p);
    }
    for (const RenderPolygon* item : background) {
        draw_pdf_polygon(pdf, *item, h);
        export_checkpoint();
    }
    for (const RenderPolyline& item : rendered.polylines) {
        if (!item.above_samples) draw_pdf_polyline(pdf, item, h);
        export_checkpoint();
    }
    pdf.set_line_style(u"solid");
    for (const RenderPolygon* item : foreground) {
        draw_pdf_polygon(pdf, *item, h);
        export_checkpoint();
    }
    draw_pdf_sample_markers(pdf, rendered, compact_markers);
    draw_pdf_lines_above_samples(pdf, rendered);
    // Texts go over markers and lines, with the page colour as their halo, just as in SVG.
    for (const RenderText& item : rendered.texts)
        if (!is_legend_kind(item.kind)) draw_pdf_text(pdf, item, h, rendered.background_color);
    draw_pdf_legend_layer(pdf, rendered, h);
}

}  // namespace

QByteArray rendered_pdf_document(const RenderedDiagram& rendered, const CompactMarkers* compact_markers)
{
    SimplePdf pdf(rendered.width, rendered.height);
    pdf.compress_streams = true;
    draw_pdf_document(pdf, rendered, compact_markers);
    return pdf.to_bytes();
}

// Draws everything into the pdf object before the folder is checked and the file opened, so a
// failure while drawing happens before anything is written. The finished document then goes out in
// chunks, without a second complete copy as bytes.
void export_rendered_pdf(const QString& path, const RenderedDiagram& rendered, const CompactMarkers* compact_markers)
{
    SimplePdf pdf(rendered.width, rendered.height);
    pdf.compress_streams = true;
    draw_pdf_document(pdf, rendered, compact_markers);
    check_target_folder(path);
    AtomicFileWriter file(path);
    std::string out;
    out.reserve(EXPORT_CHUNK_BYTES + 64 * 1024);
    pdf.write_document(
        out,
        [&file](std::string& chunk) {
            export_checkpoint();
            file.write(chunk);
        },
        EXPORT_CHUNK_BYTES);
    // Writes the piece that is still in the buffer after the last callback; the commit has to
    // follow it.
    file.write(out);
    file.commit();
}

}  // namespace varonite

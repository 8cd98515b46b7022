/*
 * Measures text without asking a font engine, and uses the sizes to box, place, wrap and shorten
 * it. Two width models stand side by side, a flat average per character and a sum of tabulated
 * advances; wrapping and shortening take the model as a function pointer. Boxes are built in
 * stages, from size to anchored box to rotated box, and clamping works on the last of these.
 * Shortening works on code points and searches by halving for the longest start that fits.
 * distinct_elided_texts begins with the plain cuts and tries other forms for those that another
 * text could be mistaken for.
 */
#include "diagrams/text_metrics.h"

#include "core/text_utils.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>

namespace varonite {

namespace {

// The advance widths of the sans-serif family the writers and views draw with (the
// Arial metrics, which its metric-compatible stand-ins share), in 1/2048 em: regular
// and bold, by code point, for ASCII, Latin-1, Latin Extended-A and the Greek letters,
// dashes, quotes, super- and subscript digits that names use.
struct Advance {
    char32_t code_point;
    std::uint16_t regular;
    std::uint16_t bold;
};
// Keep the entries in ascending order of code point: advance_em searches by halving, and a
// misplaced entry could be missed. Gaps are allowed, as between 0x007E and 0x00A0.
constexpr Advance SANS_ADVANCES[] = {
    {0x0020, 569, 569}, {0x0021, 569, 682}, {0x0022, 727, 971}, {0x0023, 1139, 1139},
    {0x0024, 1139, 1139}, {0x0025, 1821, 1821}, {0x0026, 1366, 1479}, {0x0027, 391, 487},
    {0x0028, 682, 682}, {0x0029, 682, 682}, {0x002A, 797, 797}, {0x002B, 1196, 1196},
    {0x002C, 569, 569}, {0x002D, 682, 682}, {0x002E, 569, 569}, {0x002F, 569, 569},
    {0x0030, 1139, 1139}, {0x0031, 1139, 1139}, {0x0032, 1139, 1139}, {0x0033, 1139, 1139},
    {0x0034, 1139, 1139}, {0x0035, 1139, 1139}, {0x0036, 1139, 1139}, {0x0037, 1139, 1139},
    {0x0038, 1139, 1139}, {0x0039, 1139, 1139}, {0x003A, 569, 682}, {0x003B, 569, 682},
    {0x003C, 1196, 1196}, {0x003D, 1196, 1196}, {0x003E, 1196, 1196}, {0x003F, 1139, 1251},
    {0x0040, 2079, 1997}, {0x0041, 1366, 1479}, {0x0042, 1366, 1479}, {0x0043, 1479, 1479},
    {0x0044, 1479, 1479}, {0x0045, 1366, 1366}, {0x0046, 1251, 1251}, {0x0047, 1593, 1593},
    {0x0048, 1479, 1479}, {0x0049, 569, 569}, {0x004A, 1024, 1139}, {0x004B, 1366, 1479},
    {0x004C, 1139, 1251}, {0x004D, 1706, 1706}, {0x004E, 1479, 1479}, {0x004F, 1593, 1593},
    {0x0050, 1366, 1366}, {0x0051, 1593, 1593}, {0x0052, 1479, 1479}, {0x0053, 1366, 1366},
    {0x0054, 1251, 1251}, {0x0055, 1479, 1479}, {0x0056, 1366, 1366}, {0x0057, 1933, 1933},
    {0x0058, 1366, 1366}, {0x0059, 1366, 1366}, {0x005A, 1251, 1251}, {0x005B, 569, 682},
    {0x005C, 569, 569}, {0x005D, 569, 682}, {0x005E, 961, 1196}, {0x005F, 1139, 1139},
    {0x0060, 682, 682}, {0x0061, 1139, 1139}, {0x0062, 1139, 1251}, {0x0063, 1024, 1139},
    {0x0064, 1139, 1251}, {0x0065, 1139, 1139}, {0x0066, 569, 682}, {0x0067, 1139, 1251},
    {0x0068, 1139, 1251}, {0x0069, 455, 569}, {0x006A, 455, 569}, {0x006B, 1024, 1139},
    {0x006C, 455, 569}, {0x006D, 1706, 1821}, {0x006E, 1139, 1251}, {0x006F, 1139, 1251},
    {0x0070, 1139, 1251}, {0x0071, 1139, 1251}, {0x0072, 682, 797}, {0x0073, 1024, 1139},
    {0x0074, 569, 682}, {0x0075, 1139, 1251}, {0x0076, 1024, 1139}, {0x0077, 1479, 1593},
    {0x0078, 1024, 1139}, {0x0079, 1024, 1139}, {0x007A, 1024, 1024}, {0x007B, 684, 797},
    {0x007C, 532, 573}, {0x007D, 684, 797}, {0x007E, 1196, 1196}, {0x00A0, 569, 569},
    {0x00A1, 682, 682}, {0x00A2, 1139, 1139}, {0x00A3, 1139, 1139}, {0x00A4, 1139, 1139},
    {0x00A5, 1139, 1139}, {0x00A6, 532, 573}, {0x00A7, 1139, 1139}, {0x00A8, 682, 682},
    {0x00A9, 1509, 1509}, {0x00AA, 758, 758}, {0x00AB, 1139, 1139}, {0x00AC, 1196, 1196},
    {0x00AD, 682, 682}, {0x00AE, 1509, 1509}, {0x00AF, 1131, 1131}, {0x00B0, 819, 819},
    {0x00B1, 1124, 1124}, {0x00B2, 682, 682}, {0x00B3, 682, 682}, {0x00B4, 682, 682},
    {0x00B5, 1180, 1180}, {0x00B6, 1100, 1139}, {0x00B7, 569, 569}, {0x00B8, 682, 682},
    {0x00B9, 682, 682}, {0x00BA, 748, 748}, {0x00BB, 1139, 1139}, {0x00BC, 1708, 1708},
    {0x00BD, 1708, 1708}, {0x00BE, 1708, 1708}, {0x00BF, 1251, 1251}, {0x00C0, 1366, 1479},
    {0x00C1, 1366, 1479}, {0x00C2, 1366, 1479}, {0x00C3, 1366, 1479}, {0x00C4, 1366, 1479},
    {0x00C5, 1366, 1479}, {0x00C6, 2048, 2048}, {0x00C7, 1479, 1479}, {0x00C8, 1366, 1366},
    {0x00C9, 1366, 1366}, {0x00CA, 1366, 1366}, {0x00CB, 1366, 1366}, {0x00CC, 569, 569},
    {0x00CD, 569, 569}, {0x00CE, 569, 569}, {0x00CF, 569, 569}, {0x00D0, 1479, 1479},
    {0x00D1, 1479, 1479}, {0x00D2, 1593, 1593}, {0x00D3, 1593, 1593}, {0x00D4, 1593, 1593},
    {0x00D5, 1593, 1593}, {0x00D6, 1593, 1593}, {0x00D7, 1196, 1196}, {0x00D8, 1593, 1593},
    {0x00D9, 1479, 1479}, {0x00DA, 1479, 1479}, {0x00DB, 1479, 1479}, {0x00DC, 1479, 1479},
    {0x00DD, 1366, 1366}, {0x00DE, 1366, 1366}, {0x00DF, 1251, 1251}, {0x00E0, 1139, 1139},
    {0x00E1, 1139, 1139}, {0x00E2, 1139, 1139}, {0x00E3, 1139, 1139}, {0x00E4, 1139, 1139},
    {0x00E5, 1139, 1139}, {0x00E6, 1821, 1821}, {0x00E7, 1024, 1139}, {0x00E8, 1139, 1139},
    {0x00E9, 1139, 1139}, {0x00EA, 1139, 1139}, {0x00EB, 1139, 1139}, {0x00EC, 569, 569},
    {0x00ED, 569, 569}, {0x00EE, 569, 569}, {0x00EF, 569, 569}, {0x00F0, 1139, 1251},
    {0x00F1, 1139, 1251}, {0x00F2, 1139, 1251}, {0x00F3, 1139, 1251}, {0x00F4, 1139, 1251},
    {0x00F5, 1139, 1251}, {0x00F6, 1139, 1251}, {0x00F7, 1124, 1124}, {0x00F8, 1251, 1251},
    {0x00F9, 1139, 1251}, {0x00FA, 1139, 1251}, {0x00FB, 1139, 1251}, {0x00FC, 1139, 1251},
    {0x00FD, 1024, 1139}, {0x00FE, 1139, 1251}, {0x00FF, 1024, 1139}, {0x0100, 1366, 1479},
    {0x0101, 1139, 1139}, {0x0102, 1366, 1479}, {0x0103, 1139, 1139}, {0x0104, 1366, 1479},
    {0x0105, 1139, 1139}, {0x0106, 1479, 1479}, {0x0107, 1024, 1139}, {0x0108, 1479, 1479},
    {0x0109, 1024, 1139}, {0x010A, 1479, 1479}, {0x010B, 1024, 1139}, {0x010C, 1479, 1479},
    {0x010D, 1024, 1139}, {0x010E, 1479, 1479}, {0x010F, 1259, 1472}, {0x0110, 1479, 1479},
    {0x0111, 1139, 1251}, {0x0112, 1366, 1366}, {0x0113, 1139, 1139}, {0x0114, 1366, 1366},
    {0x0115, 1139, 1139}, {0x0116, 1366, 1366}, {0x0117, 1139, 1139}, {0x0118, 1366, 1366},
    {0x0119, 1139, 1139}, {0x011A, 1366, 1366}, {0x011B, 1139, 1139}, {0x011C, 1593, 1593},
    {0x011D, 1139, 1251}, {0x011E, 1593, 1593}, {0x011F, 1139, 1251}, {0x0120, 1593, 1593},
    {0x0121, 1139, 1251}, {0x0122, 1593, 1593}, {0x0123, 1139, 1251}, {0x0124, 1479, 1479},
    {0x0125, 1139, 1251}, {0x0126, 1479, 1479}, {0x0127, 1139, 1251}, {0x0128, 569, 569},
    {0x0129, 569, 569}, {0x012A, 569, 569}, {0x012B, 569, 569}, {0x012C, 569, 569},
    {0x012D, 569, 569}, {0x012E, 569, 569}, {0x012F, 455, 569}, {0x0130, 569, 569},
    {0x0131, 569, 569}, {0x0132, 1505, 1607}, {0x0133, 909, 1139}, {0x0134, 1024, 1139},
    {0x0135, 455, 569}, {0x0136, 1366, 1479}, {0x0137, 1024, 1139}, {0x0138, 1024, 1139},
    {0x0139, 1139, 1251}, {0x013A, 455, 569}, {0x013B, 1139, 1251}, {0x013C, 455, 569},
    {0x013D, 1139, 1251}, {0x013E, 597, 789}, {0x013F, 1139, 1251}, {0x0140, 684, 981},
    {0x0141, 1139, 1251}, {0x0142, 455, 569}, {0x0143, 1479, 1479}, {0x0144, 1139, 1251},
    {0x0145, 1479, 1479}, {0x0146, 1139, 1251}, {0x0147, 1479, 1479}, {0x0148, 1139, 1251},
    {0x0149, 1237, 1451}, {0x014A, 1481, 1481}, {0x014B, 1139, 1251}, {0x014C, 1593, 1593},
    {0x014D, 1139, 1251}, {0x014E, 1593, 1593}, {0x014F, 1139, 1251}, {0x0150, 1593, 1593},
    {0x0151, 1139, 1251}, {0x0152, 2048, 2048}, {0x0153, 1933, 1933}, {0x0154, 1479, 1479},
    {0x0155, 682, 797}, {0x0156, 1479, 1479}, {0x0157, 682, 797}, {0x0158, 1479, 1479},
    {0x0159, 682, 797}, {0x015A, 1366, 1366}, {0x015B, 1024, 1139}, {0x015C, 1366, 1366},
    {0x015D, 1024, 1139}, {0x015E, 1366, 1366}, {0x015F, 1024, 1139}, {0x0160, 1366, 1366},
    {0x0161, 1024, 1139}, {0x0162, 1251, 1251}, {0x0163, 569, 682}, {0x0164, 1251, 1251},
    {0x0165, 768, 981}, {0x0166, 1251, 1251}, {0x0167, 569, 682}, {0x0168, 1479, 1479},
    {0x0169, 1139, 1251}, {0x016A, 1479, 1479}, {0x016B, 1139, 1251}, {0x016C, 1479, 1479},
    {0x016D, 1139, 1251}, {0x016E, 1479, 1479}, {0x016F, 1139, 1251}, {0x0170, 1479, 1479},
    {0x0171, 1139, 1251}, {0x0172, 1479, 1479}, {0x0173, 1139, 1251}, {0x0174, 1933, 1933},
    {0x0175, 1479, 1593}, {0x0176, 1366, 1366}, {0x0177, 1024, 1139}, {0x0178, 1366, 1366},
    {0x0179, 1251, 1251}, {0x017A, 1024, 1024}, {0x017B, 1251, 1251}, {0x017C, 1024, 1024},
    {0x017D, 1251, 1251}, {0x017E, 1024, 1024}, {0x017F, 455, 569}, {0x0394, 1368, 1472},
    {0x03A3, 1266, 1229}, {0x03B1, 1184, 1259}, {0x03B2, 1178, 1250}, {0x03B3, 1024, 1139},
    {0x03B4, 1140, 1242}, {0x03B5, 913, 972}, {0x03BB, 1024, 1139}, {0x03BC, 1180, 1253},
    {0x03C3, 1264, 1401}, {0x2013, 1139, 1139}, {0x2014, 2048, 2048}, {0x2018, 455, 569},
    {0x2019, 455, 569}, {0x201C, 682, 1024}, {0x201D, 682, 1024}, {0x2022, 717, 717},
    {0x2026, 2048, 2048}, {0x2032, 384, 491}, {0x2212, 1196, 1196}, {0x2264, 1124, 1124},
    {0x2265, 1124, 1124},
};
// Divides a table entry into em: a regular digit is 1139 / 2048, about 0.556 em.
constexpr double ADVANCE_UNITS_PER_EM = 2048.0;

// The character's advance in em; a character the table lacks counts as an average one.
double advance_em(char32_t c, bool bold)
{
    const auto* end = std::end(SANS_ADVANCES);
    // Gives the first entry whose code point is not below c, which may be a later character's
    // entry or the end of the table, so the match has to be confirmed before it is read.
    const auto* found = std::lower_bound(std::begin(SANS_ADVANCES), end, c,
                                         [](const Advance& a, char32_t v) { return a.code_point < v; });
    // U+0080 lands on the entry for 0x00A0 and U+4E2D runs off the end; both get 0.58 em, or
    // 0.6148 em in bold.
    if (found == end || found->code_point != c) return AVERAGE_GLYPH_WIDTH_EM * (bold ? 1.06 : 1.0);
    return (bold ? found->bold : found->regular) / ADVANCE_UNITS_PER_EM;
}

}  // namespace

// Advances are simply added, without kerning or shaping. "MORB" in regular weight is 1706 + 1593 +
// 1479 + 1366 = 6144 units, exactly 3 em, so at 9 points it is 3 * 9 * 4/3 = 36 scene units wide.
double drawn_text_width(QStringView text, double font_size_points, bool bold)
{
    double widest = 0.0;
    double line = 0.0;
    // Decoding to UCS-4 joins surrogate pairs, so a character outside the basic plane is counted
    // once and not as two halves.
    for (const char32_t c : text.toUcs4()) {
        if (c == U'\n') {
            widest = std::max(widest, line);
            line = 0.0;
            continue;
        }
        line += advance_em(c, bold);
    }
    // The last line has no break after it to close it, so it is compared here; without this a
    // one-line text would measure 0.
    widest = std::max(widest, line);
    return widest * font_size_points * CSS_PX_PER_POINT;
}

TextExtent drawn_text_extent(const RenderText& item)
{
    // One more line than there are breaks: an empty text still takes one line of height, and a
    // trailing break adds an empty one.
    const double line_count = static_cast<double>(item.text.count(u'\n') + 1);
    const double font_size_px = std::max(0.0, item.font_size * CSS_PX_PER_POINT);
    // A negative font size would turn the width negative, so both sides of the box stop at 0.
    return {std::max(0.0, drawn_text_width(item.text, item.font_size, item.bold)),
            font_size_px * SVG_TEXT_LINE_HEIGHT * line_count};
}

double estimated_text_width(QStringView text, double font_size_points, bool bold)
{
    qsizetype longest_line = 0;
    qsizetype line_start = 0;
    for (;;) {
        const qsizetype line_end = text.indexOf(u'\n', line_start);
        const QStringView line =
            line_end < 0 ? text.mid(line_start) : text.mid(line_start, line_end - line_start);
        longest_line = std::max(longest_line, code_point_length(line));
        // The exit comes after the measuring, so the last line, or the only one, is counted before
        // the loop ends.
        if (line_end < 0) break;
        line_start = line_end + 1;
    }
    // The same bold factor as the fallback in advance_em; change the two together to keep the
    // models in step for characters the table lacks.
    const double weight_scale = bold ? 1.06 : 1.0;
    return static_cast<double>(longest_line) * font_size_points * CSS_PX_PER_POINT * AVERAGE_GLYPH_WIDTH_EM *
           weight_scale;
}

TextExtent unturned_text_extent(const RenderText& item)
{
    const double line_count = static_cast<double>(item.text.count(u'\n') + 1);
    const double font_size_px = std::max(0.0, item.font_size * CSS_PX_PER_POINT);
    const double width = estimated_text_width(item.text, item.font_size, item.bold);
    const double height = font_size_px * SVG_TEXT_LINE_HEIGHT * line_count;
    return {width, height};
}

// The anchor name settles each axis on its own. An unlisted name puts the anchor at the middle of
// the left edge, and "top_left" reaches the left-aligned case through the final else. For a 40 by
// 12 text at (100, 50), "right" spans x 60 to 100 and y 44 to 56, while "top" spans x 80 to 120
// and y 50 to 62.
Rect anchored_text_bounds(const RenderText& item, Point anchor_point, const TextExtent& extent)
{
    const double x = anchor_point.x;
    const double y = anchor_point.y;
    const double width = extent.width;
    const double height = extent.height;

    double left, right;
    if (item.anchor == QLatin1String("center") || item.anchor == QLatin1String("top")) {
        left = x - width / 2.0;
        right = x + width / 2.0;
    } else if (item.anchor == QLatin1String("right")) {
        left = x - width;
        right = x;
    } else {
        left = x;
        right = x + width;
    }
    double top, bottom;
    if (item.anchor == QLatin1String("top_left") || item.anchor == QLatin1String("top")) {
        top = y;
        bottom = y + height;
    } else {
        top = y - height / 2.0;
        bottom = y + height / 2.0;
    }
    return Rect{left, top, right, bottom};
}

Rect unturned_text_bounds(const RenderText& item, const std::optional<Point>& position)
{
    // A given position replaces the item's own entirely; it is not an offset from it.
    return anchored_text_bounds(item, position.value_or(item.position), unturned_text_extent(item));
}

Rect render_text_bounds(const RenderText& item, const std::optional<Point>& position)
{
    const Rect box = unturned_text_bounds(item, position);
    const auto [left, top, right, bottom] = box;
    // Unrotated text returns its box untouched by trigonometric rounding. The test is exact, so a
    // turn of 360 degrees takes the long way round.
    if (item.rotation == 0.0) return box;
    const Point anchor_point = position.value_or(item.position);
    const double x = anchor_point.x;
    const double y = anchor_point.y;

    // Rotation is in degrees. As y grows downwards here (top is less than bottom), a positive
    // angle turns the text clockwise on screen.
    const double angle = item.rotation * (std::numbers::pi / 180.0);
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    // After a turn a different corner may be the outermost on each side, so all four are carried
    // through. A box from (0, -6) to (40, 6) anchored at the origin and turned by 90 degrees spans
    // x -6 to 6 and y 0 to 40.
    const Point corners[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    double min_x = INFINITY, min_y = INFINITY, max_x = -INFINITY, max_y = -INFINITY;
    for (const Point& corner : corners) {
        // Corners are taken relative to the anchor because the text turns about that point and not
        // about its own centre.
        const double dx = corner.x - x;
        const double dy = corner.y - y;
        const double tx = x + dx * c - dy * s;
        const double ty = y + dx * s + dy * c;
        min_x = std::min(min_x, tx);
        min_y = std::min(min_y, ty);
        max_x = std::max(max_x, tx);
        max_y = std::max(max_y, ty);
    }
    return Rect{min_x, min_y, max_x, max_y};
}

namespace {

// Returns how far to move the interval along one axis, 0 when it already lies inside. With a
// canvas of 0 to 100, an interval of -5 to 35 moves by 5, and one of 10 to 130 is too long and
// moves by -20, to -10 to 110, overhanging both sides equally.
double clamp_shift(double low, double high, double canvas_low, double canvas_high)
{
    // This test has to come first. Once the interval is known to fit, it can stick out on one side
    // at most, so correcting that side cannot push it over the other.
    if (high - low > canvas_high - canvas_low) return ((canvas_low + canvas_high) - low - high) / 2.0;
    if (low < canvas_low) return canvas_low - low;
    if (high > canvas_high) return canvas_high - high;
    return 0.0;
}

}  // namespace

Point clamp_render_text_position(const RenderText& item, Point desired_position, const Rect& canvas_bounds)
{
    const Rect box = render_text_bounds(item, desired_position);
    // Moving the anchor moves the box by the same amount without changing its size, rotated or
    // not, so the shift found for the box applies directly to the position and nothing is measured
    // again.
    const double dx = clamp_shift(box.left, box.right, canvas_bounds.left, canvas_bounds.right);
    const double dy = clamp_shift(box.top, box.bottom, canvas_bounds.top, canvas_bounds.bottom);
    return Point{desired_position.x + dx, desired_position.y + dy};
}

// Breaks between words, greedily, into lines no wider than `max_width` where a word
// leaves room.
QString wrapped_words(const QString& text, double max_width, double font_size,
                      double (*width)(QStringView, double, bool))
{
    // Splitting on any white space discards line breaks already in the text as well as repeated
    // blanks; the words are rejoined with single spaces. The expression is static so that it is
    // built once and not on each call.
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = text.split(blanks, Qt::SkipEmptyParts);
    QStringList lines;
    QString line;
    for (const QString& word : words) {
        const QString tried = line.isEmpty() ? word : line + u' ' + word;
        // The check for an empty line lets a word wider than the room stand on a line of its own,
        // unbroken, and prevents a blank line before it. Widths are taken at regular weight.
        if (!line.isEmpty() && width(tried, font_size, false) > max_width) {
            lines << line;
            line = word;
        } else {
            line = tried;
        }
    }
    // The loop stores a line only when the next word overflows it, so the last one is still
    // pending. A text of blanks alone leaves nothing pending and gives an empty string.
    if (!line.isEmpty()) lines << line;
    return lines.join(u'\n');
}

QString elided_text(const QString& text, double max_width, double font_size, bool bold,
                    double (*width)(QStringView, double, bool))
{
    if (!(width(text, font_size, bold) > max_width)) return text;
    const QString ellipsis = QStringLiteral("\u2026");
    const QList<uint> codes = text.toUcs4();
    // One character cut short would only grow.
    if (codes.size() <= 1) return text;
    auto cut = [&](qsizetype kept) {
        // The count is in code points, so a cut cannot split a surrogate pair as cutting the
        // QString by index could.
        QString head = QString::fromUcs4(reinterpret_cast<const char32_t*>(codes.constData()), kept);
        while (!head.isEmpty() && head.back().isSpace()) head.chop(1);
        return head + ellipsis;
    };
    // Advances are never negative, so a longer head is never narrower: the longest
    // head that fits is found by halving.
    qsizetype low = 1;
    // The whole text is already known to be too wide, so at least one character must go.
    qsizetype high = codes.size() - 1;
    while (low < high) {
        // Rounded up on purpose: with low 3 and high 4 the middle is 4, and either outcome narrows
        // the range. Rounded down it would be 3, and a fit would set low to 3 again without end.
        const qsizetype middle = low + (high - low + 1) / 2;
        if (width(cut(middle), font_size, bold) <= max_width) low = middle;
        else high = middle - 1;
    }
    // A head of one character is not measured by the search, so it is returned with its ellipsis
    // even when they exceed the room. With estimated widths at 9 points (6.96 per character) and a
    // room of 50, "Pozo profundo" tries heads of 7, 4, 5 and 6 and ends as "Pozo p…", 48.72 wide.
    return cut(std::max<qsizetype>(1, low));
}

namespace {

QString from_codes(const QList<uint>& codes, qsizetype from, qsizetype count)
{
    // The offset and count are code points and must stay inside the list, since the pointer
    // arithmetic is not checked.
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(codes.constData()) + from, count);
}

// The text cut short so that its end from code point `kept_from` on stays whole: as much
// of its start as the room leaves, an ellipsis, then that end (after a space where the
// text has one there). When even the first character and the end are too wide, the end
// alone after an ellipsis, cut short at its own end.
QString elided_keeping_end(const QList<uint>& codes, qsizetype kept_from, double max_width, double font_size,
                           bool bold, double (*width)(QStringView, double, bool))
{
    const QString ellipsis = QStringLiteral("\u2026");
    // The space itself lies before kept_from and so outside the kept end; it is noted here and put
    // back as one plain space.
    const bool spaced = kept_from > 0 && QChar::isSpace(static_cast<char32_t>(codes[kept_from - 1]));
    const QString end = (spaced ? QStringLiteral(" ") : QString()) +
                        from_codes(codes, kept_from, codes.size() - kept_from);
    auto cut = [&](qsizetype kept) {
        QString head = from_codes(codes, 0, kept);
        while (!head.isEmpty() && head.back().isSpace()) head.chop(1);
        return head + ellipsis + end;
    };
    // Measuring one character first means the search starts from a head known to fit. With
    // kept_from at 0 or 1 no start could be shown that still leaves something out.
    if (kept_from > 1 && width(cut(1), font_size, bold) <= max_width) {
        qsizetype low = 1;
        qsizetype high = kept_from - 1;
        while (low < high) {
            const qsizetype middle = low + (high - low + 1) / 2;
            if (width(cut(middle), font_size, bold) <= max_width) low = middle;
            else high = middle - 1;
        }
        return cut(low);
    }
    const QString rest = from_codes(codes, kept_from, codes.size() - kept_from);
    // The leading ellipsis uses part of the room, so the end is shortened to what remains.
    // elided_text still returns at least one character if the room runs out.
    return ellipsis + elided_text(rest, max_width - width(ellipsis, font_size, bold), font_size, bold, width);
}

// The result is also the index of the first difference: 14 for "Pozo profundo A" and "Pozo
// profundo B". When one text begins the other, it is the shorter one's size.
qsizetype common_prefix_codes(const QList<uint>& a, const QList<uint>& b)
{
    qsizetype n = 0;
    while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
    return n;
}

bool is_space_code(uint code) { return QChar::isSpace(static_cast<char32_t>(code)); }

// A text cut short as a start, an ellipsis and an end: codes [0, head) with the spaces
// before the ellipsis dropped, and codes [tail, end) after it (after a space where the
// text has one there); no end when tail is the text's size.
struct Cut {
    // Codes in [head, tail) are the ones left out. widest_cut keeps head below tail, so the
    // ellipsis stands for at least one character.
    qsizetype head = 0;
    qsizetype tail = 0;
};

QString cut_text(const QList<uint>& codes, const Cut& cut)
{
    // Trimming happens here and not in the Cut, so fewer characters may show than head says: {5,
    // 14} on "Pozo profundo A" reads "Pozo… A".
    qsizetype head = cut.head;
    while (head > 0 && is_space_code(codes[head - 1])) --head;
    QString out = from_codes(codes, 0, head) + QStringLiteral("\u2026");
    if (cut.tail < codes.size()) {
        if (cut.tail > 0 && is_space_code(codes[cut.tail - 1])) out += u' ';
        out += from_codes(codes, cut.tail, codes.size() - cut.tail);
    }
    return out;
}

// Whether another text could be the one a cut stands for: it begins with the cut's
// start and ends with its end, with room for them both.
bool cut_fits(const QList<uint>& codes, const Cut& cut, const QList<uint>& other)
{
    // Trimmed just as cut_text does it, so that the comparison covers the start a reader actually
    // sees.
    qsizetype head = cut.head;
    while (head > 0 && is_space_code(codes[head - 1])) --head;
    const qsizetype tail = codes.size() - cut.tail;
    // Start and end may not share characters of the other text. The cut "Pozo pro… A" needs at
    // least nine, eight for the start and one for the end.
    if (other.size() < head + tail) return false;
    for (qsizetype k = 0; k < head; ++k)
        if (other[k] != codes[k]) return false;
    for (qsizetype k = 0; k < tail; ++k)
        if (other[other.size() - tail + k] != codes[cut.tail + k]) return false;
    // For that cut, "Pozo profundo B" fails on its last character, while a longer text that begins
    // "Pozo pro" and ends in "A" gets here and counts as a possible reading.
    return true;
}

}  // namespace

QStringList distinct_elided_texts(const QStringList& texts, const std::vector<double>& rooms, double font_size,
                                  bool bold, double (*width)(QStringView, double, bool))
{
    const auto room_of = [&rooms](qsizetype i) {
        // A text with no matching room gets 0, which shortens it as far as elided_text goes.
        return static_cast<std::size_t>(i) < rooms.size() ? rooms[std::size_t(i)] : 0.0;
    };
    QStringList shown;
    shown.reserve(texts.size());
    // The plain cuts are needed for all texts before any is refined: they show which texts were
    // cut at all and, later, which cuts came out the same.
    for (qsizetype i = 0; i < texts.size(); ++i) shown.append(elided_text(texts[i], room_of(i), font_size, bold, width));
    std::vector<QList<uint>> codes;
    codes.reserve(std::size_t(texts.size()));
    // Decoded once, since stands_alone compares each candidate cut with the other texts over and
    // over.
    for (const QString& text : texts) codes.push_back(text.toUcs4());
    // A cut that another of the texts could stand behind reads like it.
    const auto stands_alone = [&](qsizetype i, const Cut& cut) {
        // Equal texts are skipped, as they may read alike; counting them would rule out each cut
        // of a repeated name.
        for (qsizetype j = 0; j < texts.size(); ++j)
            if (j != i && texts[j] != texts[i] && cut_fits(codes[std::size_t(i)], cut, codes[std::size_t(j)]))
                return false;
        return true;
    };
    // The cut keeping the end from `tail` on, with as much of the start as the room
    // leaves; none when not even the first character and that end fit.
    const auto widest_cut = [&](qsizetype i, qsizetype tail) -> std::optional<Cut> {
        const QList<uint>& c = codes[std::size_t(i)];
        const double room = room_of(i);
        // A tail below 2 leaves no room for both a first character and a gap. Unlike elided_text,
        // this refuses when the smallest form is too wide, so a cut that is returned fits.
        if (tail < 2 || !(width(cut_text(c, {1, tail}), font_size, bold) <= room)) return std::nullopt;
        qsizetype low = 1;
        qsizetype high = tail - 1;
        while (low < high) {
            const qsizetype middle = low + (high - low + 1) / 2;
            if (width(cut_text(c, {middle, tail}), font_size, bold) <= room) low = middle;
            else high = middle - 1;
        }
        return Cut{low, tail};
    };
    // Results go into a copy because the loop goes on comparing entries of shown; overwriting
    // those would make the outcome depend on the order of the texts.
    QStringList distinct = shown;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        // A text that fitted whole stays as it is, even if another text's cut resembles it; it is
        // the other text that must change.
        if (shown[i] == texts[i]) continue;
        const QList<uint>& c = codes[std::size_t(i)];
        const qsizetype size = c.size();
        if (size < 2) continue;
        // As elided_text cuts it, when no other text could be behind that.
        std::optional<Cut> chosen;
        // A tail equal to the size means no end is shown. With room for eleven average characters,
        // "Pozo profundo A" and "Pozo profundo B" both become "Pozo profu…" here, so neither cut
        // stands alone.
        if (const std::optional<Cut> plain = widest_cut(i, size); plain && stands_alone(i, *plain)) chosen = plain;
        // Else its start, an ellipsis (the middle left out) and its last words, as few
        // as tell it from every other text: "Pozo prof… 2023-07 A" beside "Pozo profundo A".
        for (qsizetype tail = size - 1; !chosen && tail > 0; --tail) {
            // Accepts only the start of a word: a space before and none at the tail. Walking back
            // from the end offers the last word first, then the last two. In the example above
            // tail 14 is tried first, and a head of 8 gives "Pozo pro… A", eleven characters.
            if (!is_space_code(c[tail - 1]) || is_space_code(c[tail])) continue;
            const std::optional<Cut> cut = widest_cut(i, tail);
            if (!cut) break;  // a longer end is wider still
            if (stands_alone(i, *cut)) chosen = cut;
        }
        if (chosen) {
            distinct[i] = cut_text(c, *chosen);
            continue;
        }
        // Else the part after where it leaves the nearest text that cuts alike.
        qsizetype kept_from = -1;
        // Looks only at texts whose plain cut came out identical. The longest shared start among
        // them marks the nearest text, and keeping what follows it separates this text from that
        // one.
        for (qsizetype j = 0; j < texts.size(); ++j)
            if (j != i && shown[j] == shown[i] && texts[j] != texts[i])
                kept_from = std::max(kept_from, common_prefix_codes(c, codes[std::size_t(j)]));
        // Skipped when no plain cut matched (-1), and when this whole text is the start of
        // another, since nothing would follow the shared part.
        if (kept_from >= 0 && kept_from < size) {
            distinct[i] = elided_keeping_end(c, kept_from, room_of(i), font_size, bold, width);
            continue;
        }
        // Else the shortest end, within a word, that tells it apart.
        for (qsizetype tail = size - 1; tail > 0; --tail) {
            // Here the end may begin inside a word and grows by one character per step. With room
            // for nine average characters, "Pozo profundo" beside "Pozo profundo A" cannot keep
            // its last word, and becomes "Pozo pr…o". If no end qualifies, the entry keeps its
            // plain cut.
            const std::optional<Cut> cut = widest_cut(i, tail);
            if (!cut) break;
            if (stands_alone(i, *cut)) {
                distinct[i] = cut_text(c, *cut);
                break;
            }
        }
    }
    return distinct;
}

}  // namespace varonite

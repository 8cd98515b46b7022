/*
 * Checks the SVG and PDF writers on three levels: single elements compared with exact strings,
 * whole documents searched for the order and number of their parts, and files compared with the
 * documents in memory. Small helpers build render items with fixed colours and widths; a test then
 * changes one field at a time and compares again. Larger records feed the tests of streaming,
 * shared markers and repeatability, and writer_checks reads the finished documents or turns them
 * into pictures. Tests that write texts to a PDF or render a picture first call
 * ensure_gui_application.
 */
#include "diagrams/vector_export.h"

#include "core/diagram/diagram.h"
#include "core/errors.h"
#include "core/symbols.h"
#include "support/gui_app.h"
#include "tests/diagrams/writer_checks.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>

using namespace varonite;

namespace {

QString fixture(const char* name)
{
    return QStringLiteral(VARONITE_FIXTURES_DIR "/images/") + QString::fromLatin1(name);
}

// Style and opacity keep their defaults, a solid line with no opacity attribute, so the expected
// strings hold only what a test has set.
RenderLine make_line(QString kind, Point a, Point b)
{
    RenderLine line;
    line.kind = std::move(kind);
    line.start = a;
    line.end = b;
    line.color = QStringLiteral("#000000");
    line.width = 1.0;
    return line;
}

// Fill and edge have different colours so that a test can see which one is used: hollow shapes and
// shapes made of lines are stroked with the fill colour, filled ones with the edge colour.
RenderPoint make_point(QString kind, QString shape, Point at, double radius = 5.0)
{
    RenderPoint point;
    point.kind = std::move(kind);
    point.shape = std::move(shape);
    point.position = at;
    point.radius = radius;
    point.fill_color = QStringLiteral("#2563eb");
    point.edge_color = QStringLiteral("#111827");
    point.edge_width = 0.8;
    return point;
}

// The size of 9 is in points and is written as 9 * 96 / 72 = 12 pixels, the number that the
// expected text positions are worked out from.
RenderText make_text(QString kind, QString text, Point at, QString anchor = QStringLiteral("start"))
{
    RenderText item;
    item.kind = std::move(kind);
    item.text = std::move(text);
    item.position = at;
    item.color = QStringLiteral("#000000");
    item.font_family = QStringLiteral("Arial");
    item.font_size = 9.0;
    item.anchor = std::move(anchor);
    return item;
}

// The fill opacity of 0.5 makes the fill-opacity attribute appear, so the tests can follow where
// it is written when a pattern takes the place of the plain fill.
RenderPolygon make_polygon(QString kind, int z_order, PointList points)
{
    RenderPolygon polygon;
    polygon.kind = std::move(kind);
    polygon.z_order = z_order;
    polygon.points = std::move(points);
    polygon.fill_color = QStringLiteral("#4aa3df");
    polygon.fill_opacity = 0.5;
    polygon.border_color = QStringLiteral("#000000");
    polygon.border_width = 1.0;
    return polygon;
}

// The extended bounds equal the page, so the view box starts at 0 0 unless a test changes them.
RenderedDiagram make_record(double width, double height)
{
    RenderedDiagram rendered;
    rendered.width = width;
    rendered.height = height;
    rendered.extended_canvas_bounds = {0, 0, width, height};
    return rendered;
}

// Splitting keeps empty pieces: a line feed at the end of the document would give one more, empty
// line and fail the exact comparison of the frame.
std::vector<std::string> document_lines(const QByteArray& document)
{
    std::vector<std::string> lines;
    for (const QByteArray& line : document.split('\n')) lines.push_back(line.toStdString());
    return lines;
}

// The search goes on one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
size_t count(const std::string& text, const std::string& needle)
{
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

}  // namespace

TEST(SvgElements, NumbersAndOpacity)
{
    // Numbers have six significant digits with trailing zeros dropped: 123456.7 becomes 123457,
    // and 1234567 no longer fits and turns to an exponent. Negative zero keeps its sign, which
    // matters to callers that compare or print it.
    const std::vector<std::pair<double, std::string>> numbers = {
        {12.0, "12"},       {0.1, "0.1"},   {1.0 / 3.0, "0.333333"}, {123456.7, "123457"}, {1234567.0, "1.23457e+06"},
        {0.00001, "1e-05"}, {-0.0, "-0"},   {13.333333333333332, "13.3333"}, {15.999999999999998, "16"},
        {NAN, "nan"},       {INFINITY, "inf"}, {-INFINITY, "-inf"},
    };
    for (const auto& [value, text] : numbers) EXPECT_EQ(svg_number(value), text) << value;
    // The attribute is left out from 1 upwards and for NaN, so an opaque item stays short. Below
    // zero the value is held at 0: -2 is written as 0, not dropped.
    const std::vector<std::pair<double, std::string>> opacities = {
        {1.0, ""}, {1.7, ""}, {NAN, ""}, {0.35, " opacity=\"0.35\""}, {-2, " opacity=\"0\""}, {0.123456789, " opacity=\"0.123457\""}};
    for (const auto& [value, text] : opacities) EXPECT_EQ(svg_opacity_attr(value), text) << value;
}

TEST(SvgElements, NumbersMatchSixSignificantDigitsAcrossTheRanges)
{
    // The writer's quick digits must agree with "%g" everywhere: around every decade,
    // on rounding ties, for coordinates, and for random values of every size.
    auto general6 = [](double value) {
        // The reference is the standard library's general format with precision 6, which does not
        // depend on the locale. to_chars writes no terminating zero, so the string is built from
        // the start and end pointers.
        char buf[64];
        const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 6);
        return std::string(buf, res.ptr);
    };
    // Hand-picked edges. 999999.4 stays 999999 while 999999.5 rounds up into a seventh digit and
    // becomes 1e+06; 0.0001 is the smallest power of ten still written without an exponent;
    // 0.00099999995 rounds up to 0.001.
    std::vector<double> values = {0.5, 2.5, 0.0001, 0.000125, 1.0000005, 2.0000005, 123456.5, 999999.4, 999999.5,
                                  999999.6, 0.1234565, 12.34565, 1.5, 100000.5, 654321.5, 0.00099999995};
    // The decades from 1e-6 to 1e7 cover both places where the notation changes, below 1e-4 and at
    // 1e6. The factors put values just under and just over the point where rounding carries into
    // the next decade.
    for (int e = -6; e <= 7; ++e) {
        const double p = std::pow(10.0, e);
        for (double f : {1.0, 0.9999995, 0.99999949, 0.9999994, 1.0000005, 9.999995, 9.9999949, 5.0, 1.23456789})
            values.push_back(p * f);
        // The neighbouring doubles on both sides of the power of ten catch a digit count that is
        // taken from an inexact logarithm.
        values.push_back(std::nextafter(p, 0.0));
        values.push_back(std::nextafter(p, 1e300));
    }
    // A xorshift generator with a fixed start value gives the same numbers in each run, so a
    // mismatch can be reproduced.
    std::uint64_t state = 88172645463325252ULL;
    for (int i = 0; i < 200000; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        // The shift leaves 53 bits, as many as a double holds exactly, and the divisor is 2 to the
        // power 53, so unit lies in 0 up to but not including 1.
        const double unit = static_cast<double>(state >> 11) / 9007199254740992.0;
        // The exponent runs from -6 to 8, so small and large numbers are equally frequent; a plain
        // uniform draw would hardly give any small ones. The lowest bit chooses the sign.
        values.push_back(std::pow(10.0, unit * 14.0 - 6.0) * ((state & 1) ? -1.0 : 1.0));
        values.push_back(std::round(unit * 1e7) / 1000.0);  // three-decimal coordinates
    }
    int mismatches = 0;
    for (double v : values) {
        if (svg_number(v) == general6(v)) continue;
        // Only the first five mismatches are printed in full; the total is checked after the loop,
        // so a broad failure doesn't flood the log.
        if (++mismatches <= 5) ADD_FAILURE() << v << ": " << svg_number(v) << " vs " << general6(v);
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(SvgElements, LinesAndPolylines)
{
    RenderLine line = make_line(QStringLiteral("axis"), {0, 0}, {10, 5.5});
    EXPECT_EQ(svg_line(line), "<line class=\"axis\" x1=\"0\" y1=\"0\" x2=\"10\" y2=\"5.5\" stroke=\"#000000\" "
                              "stroke-width=\"1\" fill=\"none\" stroke-linecap=\"square\"/>");
    // Dash and opacity come after the fixed attributes, in this order, and a solid opaque line has
    // neither.
    line.line_style = QStringLiteral("dashed");
    line.opacity = 0.5;
    EXPECT_TRUE(svg_line(line).ends_with("stroke-linecap=\"square\" stroke-dasharray=\"8 5\" opacity=\"0.5\"/>"));

    RenderPolyline polyline;
    polyline.kind = QStringLiteral("user_arrow");
    polyline.points = {{0, 0}, {10, 0}};
    polyline.color = QStringLiteral("#dc2626");
    polyline.width = 2;
    // The arrow head becomes an element of its own after the line. Its tip lies on the last point
    // (10, 0) and its base two units back at x = 8, with 0.84 to either side.
    polyline.arrow_head_size = 0.5;
    // The quote in the id and the markup characters in the tooltip show that both are escaped, the
    // one as an attribute and the other as the text of a title element.
    polyline.annotation_id = QStringLiteral("a\"1");
    polyline.tooltip = QStringLiteral("a<b & c's");
    polyline.line_style = QStringLiteral("dotted");
    EXPECT_EQ(svg_polyline(polyline),
              "<polyline class=\"user_arrow\" data-annotation-id=\"a&quot;1\" points=\"0,0 10,0\" fill=\"none\" "
              "stroke=\"#dc2626\" stroke-width=\"2\" stroke-linejoin=\"round\" stroke-linecap=\"round\" "
              "stroke-dasharray=\"2 4\"><title>a&lt;b &amp; c&#x27;s</title></polyline>"
              "<polygon class=\"arrow_head\" points=\"10,0 8,0.84 8,-0.84\" fill=\"#dc2626\"/>");
    // An unknown style is drawn solid here too, not refused.
    polyline.line_style = QStringLiteral("wavy");
    // A head size of zero gives no head at all, and an empty id or tooltip leaves out its
    // attribute or title; the polyline still has a separate closing tag.
    polyline.arrow_head_size = 0.0;
    polyline.annotation_id.clear();
    polyline.tooltip.clear();
    EXPECT_EQ(svg_polyline(polyline), "<polyline class=\"user_arrow\" points=\"0,0 10,0\" fill=\"none\" stroke=\"#dc2626\" "
                                      "stroke-width=\"2\" stroke-linejoin=\"round\" stroke-linecap=\"round\"></polyline>");
}

TEST(SvgElements, PolygonsAndPatterns)
{
    RenderPolygon polygon = make_polygon(QStringLiteral("polygon_annotation"), 0, {{0, 0}, {24, 0}, {24, 24}});
    polygon.annotation_id = QStringLiteral("A");
    EXPECT_EQ(svg_polygon(polygon), "<polygon class=\"polygon_annotation\" data-annotation-id=\"A\" points=\"0,0 24,0 24,24\" "
                                    "fill=\"#4aa3df\" fill-opacity=\"0.5\" stroke=\"#000000\" stroke-width=\"1\"></polygon>");
    // The annotation id is still set here, yet the expected string has none: it was written for
    // the kind polygon_annotation and is not for "field".
    polygon.kind = QStringLiteral("field");
    // No fill at all also drops the fill opacity, unlike the empty colour tried below.
    polygon.fill_color.reset();
    polygon.border_style = QStringLiteral("dashed");
    EXPECT_EQ(svg_polygon(polygon), "<polygon class=\"field\" points=\"0,0 24,0 24,24\" fill=\"none\" stroke=\"#000000\" "
                                    "stroke-width=\"1\" stroke-dasharray=\"8 5\"></polygon>");
    // A fill that is present but empty is a case of its own: it is written as "none" as well, but
    // keeps its opacity attribute.
    polygon.fill_color = QString();
    EXPECT_NE(svg_polygon(polygon).find("fill=\"none\" fill-opacity=\"0.5\""), std::string::npos);

    struct Case {
        const char* pattern;
        double scale;
        std::string tile;
    };
    // The base tile is 12 and grows with the scale, which is held within bounds: scale 10 gives 48
    // and scale 0.1 gives 6, four times and half the base. Strokes and dots grow with the square
    // root only: at half scale 1.8 * 0.7071 = 1.27279 and 1.5 * 0.7071 = 1.06066. Case and
    // surrounding blanks in the pattern's name don't matter.
    const std::vector<Case> cases = {
        {" Grid ", 1.0, "width=\"12\" height=\"12\" patternUnits=\"userSpaceOnUse\"><rect width=\"12\" height=\"12\" "
                        "fill=\"#4aa3df\" fill-opacity=\"0.5\"/><g stroke=\"#000000\" stroke-width=\"1.8\" fill=\"#000000\">"
                        "<line x1=\"0\" y1=\"6\" x2=\"12\" y2=\"6\"/><line x1=\"6\" y1=\"0\" x2=\"6\" y2=\"12\"/></g>"},
        {"dots", 1.0, "<circle cx=\"6\" cy=\"6\" r=\"1.5\"/></g>"},
        {"diagonal_forward", 1.0, "<line x1=\"-6\" y1=\"0\" x2=\"6\" y2=\"12\"/><line x1=\"6\" y1=\"0\" x2=\"18\" y2=\"12\"/>"},
        {"dots", 10.0, "width=\"48\" height=\"48\""},
        {"dots", 0.1, "stroke-width=\"1.27279\" fill=\"#000000\"><circle cx=\"3\" cy=\"3\" r=\"1.06066\"/>"},
    };
    polygon = make_polygon(QStringLiteral("polygon_annotation"), 0, {{0, 0}, {24, 0}, {24, 24}});
    polygon.annotation_id = QStringLiteral("polygon-1");
    for (const auto& c : cases) {
        polygon.fill_pattern = QString::fromLatin1(c.pattern);
        polygon.fill_pattern_scale = c.scale;
        const std::string svg = svg_polygon(polygon);
        // The id is asked for separately and must be found both in the definition and in the fill
        // that refers to it; if the two differed, the reference would lead nowhere.
        const std::string id = svg_polygon_pattern_id(polygon);
        EXPECT_TRUE(svg.starts_with("<defs><pattern id=\"" + id + "\" ")) << svg;
        EXPECT_NE(svg.find(c.tile), std::string::npos) << c.pattern << "\n" << svg;
        EXPECT_NE(svg.find("fill=\"url(#" + id + ")\" stroke="), std::string::npos) << svg;
        // The opacity belongs to the background inside the tile. Written on the polygon as well it
        // would be applied twice.
        EXPECT_EQ(svg.find("fill-opacity=\"0.5\" stroke"), std::string::npos) << svg;
    }
    // An unknown pattern falls back to the plain polygon, with no definition in front of it.
    polygon.fill_pattern = QStringLiteral("zigzag");
    EXPECT_TRUE(svg_polygon(polygon).starts_with("<polygon"));

    // Ids: a stable name of the polygon, the pattern, the scale, the fill colour and opacity.
    polygon.fill_pattern = QStringLiteral("grid");
    polygon.fill_pattern_scale = 4.0;
    const std::string base = svg_polygon_pattern_id(polygon);
    // The prefix is followed by exactly 12 characters, whatever the length of the values that go
    // into the id.
    EXPECT_EQ(base.size(), std::string("polygon-pattern-").size() + 12);
    EXPECT_EQ(svg_polygon_pattern_id(polygon), base);
    RenderPolygon other = polygon;
    // Scale 10 is drawn with a tile of 48, four times the base, yet its id must differ from that
    // of scale 4: the id follows the scale asked for, not the one drawn.
    other.fill_pattern_scale = 10.0;
    EXPECT_NE(svg_polygon_pattern_id(other), base);
    other = polygon;
    other.fill_color = QStringLiteral("#ff0000");
    EXPECT_NE(svg_polygon_pattern_id(other), base);
    other = polygon;
    other.fill_opacity = 0.25;
    EXPECT_NE(svg_polygon_pattern_id(other), base);
    other = polygon;
    // Without a fill colour the tile has no background rectangle, so what lies below shows between
    // the strokes.
    other.fill_color.reset();
    EXPECT_EQ(svg_polygon(other).find("<rect"), std::string::npos);

    // Within one document a repeated pattern is defined once.
    SvgIdRegistry ids;
    EXPECT_NE(svg_polygon(polygon, &ids).find("<defs>"), std::string::npos);
    EXPECT_EQ(svg_polygon(polygon, &ids).find("<defs>"), std::string::npos);
}

TEST(SvgElements, Markers)
{
    // A hollow shape has no fill and is stroked with the fill colour #2563eb instead of the edge
    // colour. Being selected leaves no trace in the output.
    RenderPoint point = make_point(QStringLiteral("sample"), QStringLiteral("circle_hollow"), {100, 50});
    point.selected = true;
    EXPECT_EQ(svg_point(point), "<circle class=\"sample\" cx=\"100\" cy=\"50\" r=\"5\" fill=\"none\" stroke=\"#2563eb\" "
                                "stroke-width=\"0.8\"></circle>");
    // An unknown shape is drawn as a filled circle, with the edge colour back on the stroke.
    point.shape = QStringLiteral("no-such-shape");
    point.tooltip = QStringLiteral("S-1");
    EXPECT_EQ(svg_point(point), "<circle class=\"sample\" cx=\"100\" cy=\"50\" r=\"5\" fill=\"#2563eb\" stroke=\"#111827\" "
                                "stroke-width=\"0.8\"><title>S-1</title></circle>");
    // The radius of a square is half its side: with 5 around (100, 50) the corners lie at 95 and
    // 105, 45 and 55.
    point.shape = QStringLiteral("square");
    point.tooltip.clear();
    point.opacity = 0.5;
    EXPECT_EQ(svg_point(point), "<polygon class=\"sample\" points=\"95,45 105,45 105,55 95,55\" fill=\"#2563eb\" "
                                "stroke=\"#111827\" stroke-width=\"0.8\" opacity=\"0.5\"></polygon>");
    point.shape = QStringLiteral("triangle_up_hollow");
    EXPECT_NE(svg_point(point).find("fill=\"none\" stroke=\"#2563eb\""), std::string::npos);
    point.shape = QStringLiteral("plus");
    // A plus has no area, so it is two lines, both in the fill colour and both with the opacity.
    const std::string lines = "<line class=\"sample\" x1=\"95\" y1=\"50\" x2=\"105\" y2=\"50\" stroke=\"#2563eb\" "
                              "stroke-width=\"0.8\" stroke-linecap=\"square\" opacity=\"0.5\"/><line class=\"sample\" "
                              "x1=\"100\" y1=\"45\" x2=\"100\" y2=\"55\" stroke=\"#2563eb\" stroke-width=\"0.8\" "
                              "stroke-linecap=\"square\" opacity=\"0.5\"/>";
    EXPECT_EQ(svg_point(point), lines);
    // Two lines need a common parent to carry one tooltip, so they are wrapped in a group; without
    // a tooltip there is no group.
    point.tooltip = QStringLiteral("S-2");
    EXPECT_EQ(svg_point(point), "<g class=\"sample\"><title>S-2</title>" + lines + "</g>");
}

TEST(SvgElements, Texts)
{
    RenderText text = make_text(QStringLiteral("axis_title"), QStringLiteral("SiO2 wt%\nsecond"), {100, 50},
                                QStringLiteral("center"));
    text.background_color = QStringLiteral("#ffffff");
    EXPECT_EQ(svg_text(text),
              "<rect class=\"text_background\" x=\"72.04\" y=\"32.6\" width=\"55.92\" height=\"34.8\" fill=\"#ffffff\" "
              "stroke=\"none\"/><text class=\"axis_title\" x=\"100\" y=\"47\" text-anchor=\"middle\" "
              "style=\"font-family:Arial;font-size:12px;font-weight:400;fill:#000000\"><tspan x=\"100\" y=\"47\">SiO2 "
              "wt%</tspan><tspan x=\"100\" dy=\"14.4\">second</tspan></text>");

    struct Case {
        const char* anchor;
        const char* text_anchor;
        double y;
        std::string box;  // x, y of the background box
    };
    // One line, size 9 (12 px): box 6.24 x 14.4 before the 3-unit margin.
    const std::vector<Case> cases = {
        {"left", "start", 54.2, "x=\"97\" y=\"39.8\""},
        {"right", "end", 54.2, "x=\"90.76\" y=\"39.8\""},
        {"top", "middle", 62, "x=\"93.88\" y=\"47\""},
        {"top_left", "start", 62, "x=\"97\" y=\"47\""},
        // "start" centres its line on the anchor and its box with it.
        {"start", "start", 54.2, "x=\"97\" y=\"39.8\""},
        {"other", "start", 54.2, "x=\"97\" y=\"39.8\""},
    };
    for (const auto& c : cases) {
        RenderText item = make_text(QStringLiteral("label"), QStringLiteral("x"), {100, 50}, QString::fromLatin1(c.anchor));
        item.background_color = QStringLiteral("#eeeeee");
        const std::string svg = svg_text(item);
        EXPECT_NE(svg.find("<rect class=\"text_background\" " + c.box), std::string::npos) << c.anchor << svg;
        EXPECT_NE(svg.find("y=\"" + svg_number(c.y) + "\" text-anchor=\"" + c.text_anchor + "\""), std::string::npos)
            << c.anchor << svg;
    }

    // Rotation about the item's own position, on the text and its box; markup escaped.
    RenderText rotated = make_text(QStringLiteral("label"), QStringLiteral("<b>&"), {10, 20});
    rotated.rotation = -90;
    rotated.bold = true;
    rotated.tooltip = QStringLiteral("\"t\"");
    rotated.annotation_id = QStringLiteral("t-1");
    // An empty background colour still produces the box, with no fill. That is why the transform
    // and the id are each counted twice below, once on the box and once on the text.
    rotated.background_color = QString();
    const std::string svg = svg_text(rotated);
    EXPECT_EQ(count(svg, " transform=\"rotate(-90 10 20)\""), 2u);
    EXPECT_EQ(count(svg, " data-annotation-id=\"t-1\""), 2u);
    EXPECT_NE(svg.find("><title>&quot;t&quot;</title>&lt;b&gt;&amp;</text>"), std::string::npos) << svg;
    EXPECT_NE(svg.find("fill=\"none\" stroke=\"none\""), std::string::npos) << svg;
    EXPECT_NE(svg.find("font-weight:700"), std::string::npos);
    // Negative zero must count as no rotation; a test on the printed number would see "-0" and
    // write a useless transform.
    rotated.rotation = -0.0;
    EXPECT_EQ(svg_text(rotated).find("transform"), std::string::npos);

    // A trailing line feed is a final empty line.
    RenderText trailing = make_text(QStringLiteral("label"), QStringLiteral("a\n"), {0, 0});
    EXPECT_NE(svg_text(trailing).find("<tspan x=\"0\" dy=\"14.4\"></tspan>"), std::string::npos);
}

// Puts markup and outside references into the text fields an item carries and searches the joined
// output for what must not survive in it.
TEST(SvgElements, ProjectTextsCannotInjectMarkup)
{
    RenderText text = make_text(QStringLiteral("k\"><script>x</script>"), QStringLiteral("t"), {0, 0});
    text.font_family = QStringLiteral("Arial;fill:url(http://e/x)\"/><script>");
    text.color = QStringLiteral("red\"/><script>");
    // Escaping alone would leave this value as it is, since it has no markup characters. A style
    // would still read it as a reference, so colours and fonts need more than escaping.
    text.background_color = QStringLiteral("url(http://e/x)");
    RenderLine line = make_line(QStringLiteral("a'b"), {0, 0}, {1, 1});
    line.color = QStringLiteral("#000\" onload=\"x");
    RenderPolygon polygon = make_polygon(QStringLiteral("p<"), 0, {{0, 0}, {1, 0}, {1, 1}});
    polygon.border_color = QStringLiteral("</polygon>");
    RenderImage image;
    image.kind = QStringLiteral("img\"");
    image.source_path = QStringLiteral("/tmp/a\"b<c>.png");
    image.bounds = {0, 0, 10, 10};
    // All elements are joined into one string, so one search covers the four writers together; the
    // whole string is printed when a search fails.
    const std::string all = svg_text(text) + svg_line(line) + svg_polygon(polygon) + svg_image(image);
    EXPECT_EQ(all.find("<script"), std::string::npos) << all;
    EXPECT_EQ(all.find("url(http"), std::string::npos) << all;
    EXPECT_EQ(all.find("onload=\""), std::string::npos) << all;
    // In a file address the quote and the angle brackets are percent-encoded, %22, %3C and %3E,
    // rather than written as entities.
    EXPECT_NE(all.find("href=\"file:///tmp/a%22b%3Cc%3E.png\""), std::string::npos) << all;
}

TEST(SvgElements, EscapesTextBeforeAndAfterNonAsciiCharacters)
{
    // Markup characters on both sides of non-ASCII text, a character outside the
    // basic plane and a lone surrogate (written as UTF-8 conversion writes it).
    const QString text = QStringLiteral("a&<\u00fc>\"'") + QString::fromUcs4(U"\U0001D4B3") + QStringLiteral("&b");
    EXPECT_EQ(svg_escape(text), "a&amp;&lt;\xc3\xbc&gt;&quot;&#x27;\xf0\x9d\x92\xb3&amp;b");
    const QString lone = QStringLiteral("x<") + QChar(0xDC00) + QStringLiteral(">");
    std::string expected = "x&lt;";
    // The expected bytes come from Qt's own conversion, because a lone surrogate has no valid
    // UTF-8 form and the writer should give the same replacement as Qt.
    expected += QString(QChar(0xDC00)).toUtf8().toStdString();
    expected += "&gt;";
    EXPECT_EQ(svg_escape(lone), expected);
    RenderPoint point = make_point(QStringLiteral("sample"), QStringLiteral("circle"), {1, 2});
    point.tooltip = QStringLiteral("Probe \u00e9 <1>");
    EXPECT_NE(svg_point(point).find("<title>Probe \xc3\xa9 &lt;1&gt;</title>"), std::string::npos);
}

TEST(SvgElements, Images)
{
    RenderImage image;
    image.kind = QStringLiteral("reference_image");
    image.source_path = fixture("rgb.png");
    image.bounds = {-10.5, 0, 100, 80};
    // An image always states its opacity here, held to the range 0 to 1: 1.5 is written as 1, and
    // -0.2 further down as 0.
    image.opacity = 1.5;
    const std::string href = "file://" + QDir::cleanPath(fixture("rgb.png")).toStdString();
    EXPECT_EQ(svg_image(image), "<image class=\"reference_image\" href=\"" + href +
                                    "\" x=\"-10.5\" y=\"0\" width=\"110.5\" height=\"80\" opacity=\"1\" "
                                    "preserveAspectRatio=\"none\"/>");
    image.source_rect = Rect{0, 0, 640, 480};
    // The id is built from the bounds and the source rectangle. A minus and a decimal point become
    // "m" and "p", so -10.5 reads m10p5 and the id needs no quoting inside a reference.
    EXPECT_EQ(svg_image_clip_id(image), "image_clip_m10p5_0_100_80_0_0_640_480");
    EXPECT_NE(svg_image(image).find("width=\"110.5\""), std::string::npos);  // no size: not cropped

    image.bounds = {10, 20, 110, 70};
    // The crop is made by placing the whole image and clipping it. The part from (50, 25) to (150,
    // 75) fills the 100 by 50 bounds at scale 1, so the full 200 by 100 image starts at 10 - 50 =
    // -40 and 20 - 25 = -5.
    image.source_rect = Rect{50, 25, 150, 75};
    image.source_size = std::make_pair(200, 100);
    image.opacity = -0.2;
    const std::string id = svg_image_clip_id(image);
    EXPECT_EQ(svg_image(image), "<clipPath id=\"" + id + "\"><rect x=\"10\" y=\"20\" width=\"100\" height=\"50\"/></clipPath>"
                                "<g clip-path=\"url(#" + id + ")\"><image class=\"reference_image\" href=\"" + href +
                                "\" x=\"-40\" y=\"-5\" width=\"200\" height=\"100\" opacity=\"0\" "
                                "preserveAspectRatio=\"none\"/></g>");
    // The first call writes the clip path together with the image; the second refers to it and
    // starts with the group at once.
    SvgIdRegistry ids;
    EXPECT_NE(svg_image(image, &ids).find("<clipPath"), std::string::npos);
    EXPECT_TRUE(svg_image(image, &ids).starts_with("<g clip-path"));

    // No path gives an empty reference, not the address of a directory.
    image.source_path.clear();
    EXPECT_NE(svg_image(image).find("href=\"\""), std::string::npos);
    EXPECT_EQ(svg_image_href(QStringLiteral("/tmp/ä b.png")), QStringLiteral("file:///tmp/%C3%A4%20b.png"));
}

// Compares a whole empty document line by line: declaration, root element, background and closing
// tag. The aspect ratio is that of the figure, 12 / 9.2 = 1.30435.
TEST(SvgDocument, FrameAndEmptyRecord)
{
    RenderedDiagram rendered = make_record(864, 662.4);
    const SvgFigure figure{12.0, 9.2};
    const auto lines = document_lines(rendered_svg_document(rendered, figure));
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"864px\" height=\"662.4px\" viewBox=\"0 0 864 "
                         "662.4\" data-figure-width-cm=\"12\" data-figure-height-cm=\"9.2\" data-aspect-ratio=\"1.30435\">",
                         "<rect class=\"bg\" x=\"0\" y=\"0\" width=\"864\" height=\"662.4\" fill=\"#ffffff\"/>", "</svg>"}));

    // Empty bounds mean that none were set, so the page itself is used; otherwise the view box
    // would have no size.
    rendered.extended_canvas_bounds = Rect{};
    EXPECT_EQ(rendered_canvas_bounds(rendered), (Rect{0, 0, 864, 662.4}));
    // Width and height are the differences of the edges: 900 + 10 = 910 and 700 + 20 = 720.
    rendered.extended_canvas_bounds = {-10, -20, 900, 700};
    EXPECT_NE(rendered_svg_document(rendered, figure).indexOf("viewBox=\"-10 -20 910 720\""), -1);
    // A given view box replaces the bounds for the root and the background alike, and its numbers
    // are written as they are. Only the width is overridden, so the height still comes from the
    // record.
    const QByteArray view = rendered_svg_document(
        rendered, figure, {.view_box = std::array<double, 4>{123.4567, 0, 1.5e6, -5}, .svg_width = 400});
    EXPECT_NE(view.indexOf("width=\"400px\" height=\"662.4px\" viewBox=\"123.457 0 1.5e+06 -5\""), -1);
    EXPECT_NE(view.indexOf("<rect class=\"bg\" x=\"123.457\" y=\"0\" width=\"1.5e+06\" height=\"-5\""), -1);
}

TEST(SvgDocument, LayersAndUniqueIds)
{
    // Items are added in a mixed order and the document must sort them into layers. Legend items
    // come last, so that the legend covers the plot.
    RenderedDiagram rendered = make_record(300, 200);
    RenderImage image;
    image.kind = QStringLiteral("image");
    image.source_path = fixture("rgb.png");
    image.bounds = {10, 10, 110, 60};
    image.source_rect = Rect{0, 0, 10, 5};
    image.source_size = std::make_pair(20, 10);
    // The image and the hatched polygon are each added twice, to show that the second one refers
    // to the definition of the first.
    rendered.images = {image, image};
    rendered.lines = {make_line(QStringLiteral("legend_frame"), {0, 0}, {1, 1}), make_line(QStringLiteral("grid"), {0, 0}, {2, 2})};
    RenderPolygon hatched = make_polygon(QStringLiteral("polygon_annotation"), 0, {{20, 20}, {80, 20}, {80, 80}});
    hatched.fill_pattern = QStringLiteral("diagonal_cross");
    // Only legend_background moves to the legend's layer here. The polygon of kind legend_frame
    // stays among the plot's polygons and, with its negative z order, is drawn before the trend
    // line.
    rendered.polygons = {make_polygon(QStringLiteral("legend_background"), -5, {{0, 0}, {5, 0}, {5, 5}}),
                         hatched,
                         make_polygon(QStringLiteral("legend_frame"), -5, {{0, 0}, {6, 0}, {6, 6}}),
                         hatched};
    RenderPolyline polyline;
    polyline.kind = QStringLiteral("trend");
    polyline.points = {{0, 0}, {50, 50}};
    polyline.color = QStringLiteral("#ff0000");
    polyline.width = 1;
    rendered.polylines = {polyline};
    rendered.points = {make_point(QStringLiteral("legend_marker"), QStringLiteral("circle"), {1, 1}),
                       make_point(QStringLiteral("sample"), QStringLiteral("square"), {50, 50})};
    // "Legend_like" begins with a capital letter and is drawn with the plot's texts: the test for
    // the legend's layer is case sensitive.
    rendered.texts = {make_text(QStringLiteral("legend_label"), QStringLiteral("L"), {1, 1}),
                      make_text(QStringLiteral("Legend_like"), QStringLiteral("T"), {2, 2})};
    const QByteArray document = rendered_svg_document(rendered, {12, 8});
    const auto lines = document_lines(document);
    const std::vector<std::string> order = {"<clipPath", "<g clip-path", "<line class=\"grid\"",
                                            "<polygon class=\"legend_frame\"", "<polyline class=\"trend\"",
                                            "<defs><pattern", "<polygon class=\"polygon_annotation\"",
                                            "<polygon class=\"sample\"", "<text class=\"Legend_like\"",
                                            "<polygon class=\"legend_background\"", "<line class=\"legend_frame\"",
                                            "<circle class=\"legend_marker\"", "<text class=\"legend_label\""};
    // Four lines frame the items: three before them, which is why the items start at index 3, and
    // the closing tag after them. The size is asserted because the loop below indexes into the
    // list.
    ASSERT_EQ(lines.size(), order.size() + 4);
    for (size_t i = 0; i < order.size(); ++i) EXPECT_TRUE(lines[i + 3].starts_with(order[i])) << i << ": " << lines[i + 3];
    const std::string text = document.toStdString();
    EXPECT_EQ(count(text, "<clipPath id="), 1u);
    EXPECT_EQ(count(text, "<pattern id="), 1u);
    writer_checks::expect_valid_svg(document, "layers");
}

// Exports over an existing file, then makes an export fail and checks that the earlier file and
// the directory are as before.
TEST(SvgDocument, AtomicExport)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.svg"));
    RenderedDiagram rendered = make_record(100, 50);
    export_rendered_svg(path, rendered, {12, 6});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray first = file.readAll();
    file.close();
    EXPECT_TRUE(first.endsWith("\n</svg>"));
    writer_checks::expect_valid_svg_file(path);

    // A diagram document gives its figure size.
    DiagramFields fields;
    fields.figure_width = 12.0;
    fields.figure_height = 9.2;
    export_rendered_svg(path, rendered, Diagram(fields));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_NE(file.readAll().indexOf("data-figure-width-cm=\"12\" data-figure-height-cm=\"9.2\" data-aspect-ratio=\"1.30435\""), -1);
    file.close();
    // Writes the first version again, since the export with the diagram's figure size replaced it
    // and the last check compares with the bytes read at the start.
    export_rendered_svg(path, rendered, {12, 6});

    // A failed export leaves the earlier file as it was and nothing beside it.
    rendered.texts = {make_text(QStringLiteral("t"), QStringLiteral("x"), {0, 0})};
    EXPECT_THROW(export_rendered_svg(dir.filePath(QStringLiteral("missing/out.svg")), rendered, {12, 6}), OsError);
    EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("missing"))).exists());
    // Hidden files are listed too, so a temporary file left behind by the failed export would show
    // up.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.svg")});
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), first);
}

// Enough markers, lines and texts for an export to go to the file in several pieces,
// even with shared marker styles and a deflated page: every other marker has a colour
// of its own and is drawn in full.
RenderedDiagram many_items_record()
{
    RenderedDiagram rendered = make_record(800, 600);
    const QStringList shapes = {QStringLiteral("circle"), QStringLiteral("square"), QStringLiteral("x"),
                                QStringLiteral("star_hollow"), QStringLiteral("plus")};
    // Multiplying by a prime and taking the remainder scatters the markers without a random
    // generator. x stays between 10 and 780 and y between 20 and 545.21, inside the page. The
    // factors are long long because 29999 * 104729 is about 3.1 thousand million, more than an int
    // holds.
    for (int i = 0; i < 30000; ++i) {
        RenderPoint point = make_point(QStringLiteral("sample"), shapes[i % shapes.size()],
                                       {10.0 + (i * 7919LL % 7001) * 0.11, 20.0 + (i * 104729LL % 5003) * 0.105}, 4.0);
        // The number makes each tooltip different, so neighbouring markers can't share one; the
        // accented letter and the markup characters send each of them through the escaping.
        point.tooltip = QStringLiteral("Probe \u00e9 %1 <&>").arg(i);
        point.opacity = (i % 3 == 0) ? 0.5 : 1.0;
        // Unsigned multiplication wraps around, which is well defined, and the remainder is padded
        // with zeros to six hex digits. Even markers keep the common colour and so can share a
        // style.
        if (i % 2) point.fill_color = QStringLiteral("#%1").arg(i * 2654435761U % 0xffffffU, 6, 16, QLatin1Char('0'));
        rendered.points.push_back(point);
    }
    RenderPolyline trend;
    trend.kind = QStringLiteral("trend");
    trend.color = QStringLiteral("#16a34a");
    trend.width = 1.0;
    // One item with 3000 points makes a single long element, next to the many short ones.
    for (int i = 0; i < 3000; ++i) trend.points.push_back({i * 0.25, 300.0 + std::sin(i * 0.01) * 100.0});
    rendered.polylines.push_back(trend);
    for (int i = 0; i < 500; ++i) rendered.lines.push_back(make_line(QStringLiteral("grid"), {0, i * 1.0}, {800, i * 1.0}));
    rendered.texts.push_back(make_text(QStringLiteral("title"), QStringLiteral("Fe\u2082O\u2083"), {400, 10}));
    rendered.points.push_back(make_point(QStringLiteral("legend_marker"), QStringLiteral("circle"), {700, 20}));
    return rendered;
}

QByteArray read_file(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(SvgDocument, StreamedExportWritesTheSameBytesAsTheDocument)
{
    // The file must hold exactly the in-memory document, however it was cut up.
    const RenderedDiagram rendered = many_items_record();
    const QByteArray document = rendered_svg_document(rendered, {16, 12});
    // Guards the purpose of the test: if the writer became more compact and the document smaller
    // than 768 KiB, comparing it in pieces would prove little.
    ASSERT_GT(document.size(), 3 * 256 * 1024);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("streamed.svg"));
    export_rendered_svg(path, rendered, {16, 12});
    // The arrays are compared inside EXPECT_TRUE so that a failure doesn't print both documents.
    EXPECT_TRUE(read_file(path) == document);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("streamed.svg")});
}

TEST(PdfExport, StreamedExportWritesTheSameBytesAsTheDocument)
{
    testing_support::ensure_gui_application();
    const RenderedDiagram rendered = many_items_record();
    const QByteArray document = rendered_pdf_document(rendered);
    // The page is deflated, so it takes the many different colours of the record to pass this
    // limit; repeated markers alone would shrink too much.
    ASSERT_GT(document.size(), 3 * 256 * 1024);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("streamed.pdf"));
    export_rendered_pdf(path, rendered);
    EXPECT_TRUE(read_file(path) == document);
    writer_checks::expect_valid_pdf_file(path);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("streamed.pdf")});
}

TEST(PdfExport, PlacesItemsOnThePage)
{
    testing_support::ensure_gui_application();
    RenderedDiagram empty = make_record(100, 50);
    // A white page is not painted: only the dash resets before the polygons, the
    // markers and the legend markers.
    EXPECT_TRUE(rendered_pdf_document(empty).contains("stream\nq\n1 0 0 1 0 0 cm\n[] 0 d\n[] 0 d\n[] 0 d\nQ\nendstream"));

    // Draws single items on a page 400 high and reads the last commands. The PDF's y axis points
    // up, so each y is turned into 400 - y: the line at 20 is drawn at 380.
    SimplePdf pdf(600, 400);
    draw_pdf_line(pdf, make_line(QStringLiteral("grid"), {10, 20}, {110, 20}), 400);
    EXPECT_EQ(pdf.commands().back(), "10 380 m 110 380 l S");
    draw_pdf_point(pdf, make_point(QStringLiteral("sample"), QStringLiteral("triangle_up"), {100, 100}), 400);
    // The tip of the triangle lies above its centre by more than the radius: 400 - 100 = 300, plus
    // 1.2 * 5, gives 306.
    EXPECT_TRUE(pdf.command(pdf.command_count() - 2).starts_with("100 306 m ")) << pdf.command(pdf.command_count() - 2);
    // A radius of zero is no special case: the two strokes of the cross shrink to a point and are
    // written all the same, each with its own colour and width. The colour is #2563eb in fractions
    // of 255: 37 / 255 = 0.145098.
    RenderPoint cross = make_point(QStringLiteral("sample"), QStringLiteral("x"), {50, 50}, 0);
    draw_pdf_point(pdf, cross, 400);
    const std::vector<std::string> commands = pdf.commands();
    EXPECT_EQ(std::vector<std::string>(commands.end() - 6, commands.end()),
              (std::vector<std::string>{"0.145098 0.388235 0.921569 RG", "0.8 w", "50 350 m 50 350 l S",
                                        "0.145098 0.388235 0.921569 RG", "0.8 w", "50 350 m 50 350 l S"}));
    RenderText text = make_text(QStringLiteral("axis"), QStringLiteral("Fe"), {100, 200});
    text.rotation = 90;
    draw_pdf_text(pdf, text, 400);
    EXPECT_EQ(pdf.font_size, 12.0);  // 9 pt is 12 scene units, as laid out
    // A turn of 90 degrees is clockwise in the scene, where y points down, and therefore a
    // negative angle on the PDF page. The last two numbers are the anchor, with 400 - 200 = 200.
    EXPECT_EQ(pdf.command(pdf.command_count() - 3), "q 0 -1 1 0 100 200 cm");
    RenderPolygon translucent = make_polygon(QStringLiteral("polygon_annotation"), 0, {{0, 0}, {10, 0}, {10, 10}});
    translucent.fill_opacity = 0.3;
    draw_pdf_polygon(pdf, translucent, 400);
    // The pair holds the fill's and the stroke's opacity: a translucent fill leaves the border
    // opaque.
    EXPECT_EQ(pdf.alpha_states.back(), std::make_pair(0.3, 1.0));
}

TEST(PdfExport, LayersLegendAndBackground)
{
    testing_support::ensure_gui_application();
    RenderedDiagram rendered = make_record(600, 400);
    // A colour other than white makes the writer paint the page first. 250 / 255 = 0.980392 is the
    // number to look for.
    rendered.background_color = QStringLiteral("#fafafa");
    RenderImage image;
    image.kind = QStringLiteral("image");
    image.source_path = fixture("rgb.jpg");
    image.bounds = {50, 60, 250, 160};
    rendered.images = {image};
    RenderLine sample_line = make_line(QStringLiteral("legend_line_sample"), {0, 5}, {9, 5});
    sample_line.line_style = QStringLiteral("dashed");
    rendered.lines = {sample_line, make_line(QStringLiteral("grid"), {10, 20}, {110, 20})};
    // The three polygons have sides of 5, 7 and 8, so that the path alone tells in the page stream
    // which one is drawn.
    rendered.polygons = {make_polygon(QStringLiteral("legend_background"), -1, {{0, 0}, {5, 0}, {5, 5}}),
                         make_polygon(QStringLiteral("polygon_annotation"), 0, {{0, 0}, {7, 0}, {7, 7}}),
                         make_polygon(QStringLiteral("legend_other"), -1, {{0, 0}, {8, 0}, {8, 8}})};
    RenderPolyline arrow;
    arrow.kind = QStringLiteral("arrow");
    arrow.points = {{100, 100}, {200, 100}};
    arrow.color = QStringLiteral("#dc2626");
    arrow.width = 1;
    arrow.opacity = 0.5;
    arrow.arrow_head_size = 10;
    // An unknown line style is drawn solid, so the expected shaft has no dash in front of it.
    arrow.line_style = QStringLiteral("zigzag");
    rendered.polylines = {arrow};
    rendered.points = {make_point(QStringLiteral("legend_marker"), QStringLiteral("square"), {4, 5}),
                       make_point(QStringLiteral("sample"), QStringLiteral("circle"), {300, 300})};
    rendered.texts = {make_text(QStringLiteral("legend"), QString::fromUtf8("Basalt β"), {12, 5}),
                      make_text(QStringLiteral("axis_title"), QStringLiteral("SiO2"), {300, 390}, QStringLiteral("top"))};
    const QByteArray bytes = rendered_pdf_document(rendered);
    // The page stream may be compressed, so the text search needs the unpacked form; the validity
    // check at the end takes the original bytes.
    const std::string doc = writer_checks::pdf_with_plain_streams(bytes).toStdString();
    // Expected order: background, image, lines, polygons with a negative z order, polylines, the
    // other polygons, markers and texts, and then the same kinds for the legend. The circle at
    // (300, 300) starts at its right edge, "305 100". The dashed legend line resets the dash after
    // itself, so later strokes are solid.
    const std::vector<std::string> order = {
        "q 0.980392 0.980392 0.980392 rg 0 0 600 400 re f Q", "/Im1 Do Q", "10 380 m 110 380 l S",
        "0 400 m 8 400 l 8 392 l h B", "100 300 m 200 300 l S", "0 400 m 7 400 l 7 393 l h B", "305 100 m",
        "(SiO2) Tj", "0 400 m 5 400 l 5 395 l h B", "[8 5] 0 d\n0 395 m 9 395 l S\n[] 0 d", "h B", "/ActualText"};
    // Each search starts behind the previous hit, so a piece that is present but too early counts
    // as missing.
    size_t at = 0;
    for (const auto& piece : order) {
        const size_t found = doc.find(piece, at);
        ASSERT_NE(found, std::string::npos) << piece;
        at = found + piece.size();
    }
    // The arrow head is as translucent as its shaft; the legend marker is stroked solid.
    EXPECT_NE(doc.find("/ca 0.5 /CA 0.5"), std::string::npos);
    // The image is a unit square scaled to 200 by 100 and moved to its lower left corner, whose y
    // is 400 - 160 = 240.
    EXPECT_NE(doc.find("q 200 0 0 100 50 240 cm /Im1 Do Q"), std::string::npos);
    writer_checks::expect_valid_pdf(bytes, "layers");
}

TEST(PdfExport, AtomicExport)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.pdf"));
    RenderedDiagram rendered = make_record(100, 50);
    export_rendered_pdf(path, rendered);
    writer_checks::expect_valid_pdf_file(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray first = file.readAll();
    file.close();
    // The exact size of this small document is fixed here, so a change that makes the output
    // longer or shorter fails even when the file is still valid.
    EXPECT_EQ(first.size(), 740);

    // This failure comes from an item while the document is being written, not from the file
    // system, and must leave the file at the same path alone.
    RenderLine bad = make_line(QStringLiteral("grid"), {0, 0}, {1, 1});
    bad.color = QStringLiteral("not a colour");
    rendered.lines = {bad};
    EXPECT_THROW(export_rendered_pdf(path, rendered), InvalidValueError);
    // The bad line is removed first, so that only the NaN width can cause the next error.
    rendered.lines.clear();
    rendered.width = NAN;
    EXPECT_THROW(export_rendered_pdf(path, rendered), InvalidValueError);
    EXPECT_THROW(export_rendered_pdf(dir.filePath(QStringLiteral("missing/out.pdf")), make_record(10, 10)), OsError);
    // Directories are listed as well: the failed export may neither leave a temporary file nor
    // create the missing directory.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("out.pdf")});
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), first);
}

// Builds one record with images, all marker shapes, hatched polygons, an arrow, turned texts and
// lines, and lets the readers in writer_checks judge both formats.
TEST(VectorExport, EveryItemKindPassesRealReaders)
{
    testing_support::ensure_gui_application();
    RenderedDiagram rendered = make_record(640, 480);
    rendered.background_color = QStringLiteral("#f0f4ff");
    RenderImage image;
    image.kind = QStringLiteral("reference_image");
    image.source_path = fixture("interlaced.png");  // skipped in PDF, referenced in SVG
    image.bounds = {0, 0, 100, 50};
    rendered.images = {image};
    image.source_path = fixture("progressive.jpg");
    image.bounds = {100, 0, 200, 50};
    image.source_rect = Rect{5, 5, 30, 15};
    image.source_size = std::make_pair(40, 20);
    image.opacity = 0.6;
    rendered.images.push_back(image);
    int i = 0;
    for (const QString& shape : marker_shapes()) {
        // Kinds and opacities alternate, so plot and legend markers occur both opaque and
        // translucent. Ten markers go in a row, 25 units apart.
        RenderPoint point = make_point(i % 2 ? QStringLiteral("sample") : QStringLiteral("legend_marker"), shape,
                                       {30.0 + (i % 10) * 25.0, 80.0 + (i / 10) * 25.0}, 6);
        point.opacity = (i % 3) ? 1.0 : 0.5;
        point.tooltip = QStringLiteral("S%1 <%2>").arg(i).arg(shape);
        rendered.points.push_back(point);
        ++i;
    }
    i = 0;
    for (const char* pattern : {"none", "diagonal_forward", "diagonal_backward", "diagonal_cross", "horizontal", "vertical",
                                "grid", "dots"}) {
        // The z order alternates between 0 and -1, so that polygons are drawn both below and above
        // the polyline. The scale rises from 0.5 to 4 over the eight patterns.
        RenderPolygon polygon = make_polygon(QStringLiteral("polygon_annotation"), i % 2 ? -1 : 0,
                                             {{20.0 + i * 70, 200}, {80.0 + i * 70, 200}, {70.0 + i * 70, 260}, {30.0 + i * 70, 240}});
        polygon.fill_pattern = QString::fromLatin1(pattern);
        polygon.fill_pattern_scale = 0.5 + i * 0.5;
        polygon.border_style = i % 3 ? QStringLiteral("dashed") : QStringLiteral("dotted");
        polygon.annotation_id = QStringLiteral("poly-%1").arg(i);
        rendered.polygons.push_back(polygon);
        ++i;
    }
    RenderPolyline arrow;
    arrow.kind = QStringLiteral("user_arrow");
    arrow.points = {{20, 300}, {200, 320}, {300, 280}};
    arrow.color = QStringLiteral("#dc2626");
    arrow.width = 1.5;
    arrow.arrow_head_size = 9;
    arrow.opacity = 0.7;
    arrow.line_style = QStringLiteral("dotted");
    rendered.polylines = {arrow};
    for (const char* anchor : {"center", "left", "right", "top", "top_left", "start"}) {
        RenderText text = make_text(QStringLiteral("text_annotation"), QString::fromUtf8("Na₂O + K₂O\n(wt%) ± é"),
                                    {320.0 + rendered.texts.size() * 50.0, 380}, QString::fromLatin1(anchor));
        text.rotation = rendered.texts.size() * 30.0;
        text.background_color = QStringLiteral("#ffffcc");
        text.bold = rendered.texts.size() % 2;
        rendered.texts.push_back(text);
    }
    rendered.texts.push_back(make_text(QStringLiteral("legend_label"), QStringLiteral("Basalt & <andesite>"), {500, 40}));
    rendered.lines = {make_line(QStringLiteral("axis"), {10, 470}, {630, 470}),
                      make_line(QStringLiteral("legend_line_sample"), {480, 40}, {495, 40})};

    const QByteArray svg = rendered_svg_document(rendered, {16.9, 12.7});
    writer_checks::expect_valid_svg(svg, "everything");
    writer_checks::expect_valid_pdf(rendered_pdf_document(rendered), "everything");
    const QByteArray pdf = writer_checks::pdf_with_plain_streams(rendered_pdf_document(rendered));
    EXPECT_TRUE(pdf.contains("/ActualText"));
    // The JPEG is the second image of the record but gets the first number, since numbers go to
    // the images that are really embedded.
    EXPECT_TRUE(pdf.contains("/Im1 Do"));
    EXPECT_FALSE(pdf.contains("/Im2 Do"));  // the interlaced PNG is left out
}

// Writes the same record before and after a switch to a locale with a decimal comma. The sizes,
// positions and opacity have fractions on purpose, since whole numbers would look the same in
// both.
TEST(VectorExport, DecimalCommaLocaleWritesTheSameBytes)
{
    testing_support::ensure_gui_application();
    RenderedDiagram rendered = make_record(300.5, 200.25);
    rendered.lines = {make_line(QStringLiteral("axis"), {10.5, 20.25}, {110.125, 20.75})};
    rendered.lines[0].opacity = 0.35;
    rendered.points = {make_point(QStringLiteral("sample"), QStringLiteral("star"), {50.5, 60.5}, 4.5)};
    rendered.texts = {make_text(QStringLiteral("label"), QStringLiteral("1.5 wt%"), {80.5, 90.5})};
    rendered.texts[0].font_size = 10.5;
    const QByteArray svg = rendered_svg_document(rendered, {12.5, 8.25});
    const QByteArray pdf = rendered_pdf_document(rendered);

    const char* previous = std::setlocale(LC_ALL, nullptr);
    // The name is copied because setlocale may reuse its memory at the next call; the raw pointer
    // could then no longer restore the old locale.
    const std::string saved = previous ? previous : "C";
    // A locale that can't be set gives null and leaves the current one in place, so nothing has to
    // be restored before the skip.
    if (!std::setlocale(LC_ALL, "es_ES.UTF-8")) GTEST_SKIP() << "es_ES.UTF-8 locale is not installed";
    const QByteArray svg_comma = rendered_svg_document(rendered, {12.5, 8.25});
    const QByteArray pdf_comma = rendered_pdf_document(rendered);
    // The old locale is restored before the comparisons, so later tests run under it whatever
    // their outcome.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(svg_comma, svg);
    EXPECT_EQ(pdf_comma, pdf);
    // Makes sure that the document does hold a decimal point; without one the two comparisons
    // would prove nothing.
    EXPECT_NE(svg.indexOf("x1=\"10.5\""), -1);
}

namespace {

// Every marker shape in two colours, half of them translucent and with tooltips, each
// style used three times, and one marker whose style is used once.
RenderedDiagram repeated_markers_record()
{
    RenderedDiagram rendered = make_record(400, 300);
    // Counts the styles, not the markers: it goes up once per shape and colour, after the three
    // copies.
    int i = 0;
    for (const QString& shape : marker_shapes()) {
        for (int colour = 0; colour < 2; ++colour) {
            for (int copy = 0; copy < 3; ++copy) {
                RenderPoint point = make_point(QStringLiteral("sample"), shape,
                                               {20.0 + (i % 19) * 19.7 + copy * 3.3, 20.0 + (i / 19) * 33.1 + copy * 4.1},
                                               5.5);
                point.fill_color = colour ? QStringLiteral("#dc2626") : QStringLiteral("#2563eb");
                // The counter goes up by two per shape, so its parity follows the colour: the
                // second colour is the translucent one. That makes two styles per shape, not four.
                point.opacity = (i % 2) ? 0.5 : 1.0;
                // Only the middle copy has a tooltip, so the number of titles equals the number of
                // styles.
                if (copy == 1) point.tooltip = QStringLiteral("S%1 <%2>").arg(i).arg(shape);
                rendered.points.push_back(point);
            }
            ++i;
        }
    }
    // Its colour and radius occur nowhere else in the record, so there is nothing to share its
    // style with. It must stay the last but one point, because the test finds it by that place.
    RenderPoint once = make_point(QStringLiteral("sample"), QStringLiteral("diamond"), {380, 280}, 7.0);
    once.fill_color = QStringLiteral("#16a34a");
    rendered.points.push_back(once);
    rendered.points.push_back(make_point(QStringLiteral("legend_marker"), QStringLiteral("circle"), {395, 295}));
    return rendered;
}

}  // namespace

TEST(VectorExport, SharedMarkersDrawTheSamePictureAsFullElements)
{
    testing_support::ensure_gui_application();
    const RenderedDiagram rendered = repeated_markers_record();
    const int styles = static_cast<int>(marker_shapes().size()) * 2;
    const int shared_markers = styles * 3;

    // SVG: each style defined once and placed with <use>; the one-off marker and the
    // legend marker are drawn in full. The picture is the one of full elements.
    const QByteArray svg = rendered_svg_document(rendered, {12, 9});
    writer_checks::expect_valid_svg(svg, "shared-markers");
    EXPECT_EQ(svg.count("<defs>"), styles);
    EXPECT_EQ(svg.count("<use href=\"#mk"), shared_markers);
    EXPECT_EQ(svg.count("<title>S"), styles);  // tooltips stay with their markers
    // A marker drawn in full starts its own line and has no id, which sets it apart from the
    // shapes inside the definitions.
    EXPECT_EQ(svg.count("\n<polygon class=\"sample\" points=\""), 1);
    EXPECT_TRUE(svg.contains("\n<circle class=\"legend_marker\" cx=\"395\""));
    // Keeps the head of the real document up to the end of the background line, then adds each
    // marker with svg_point. The result shows the same markers on the same canvas with nothing
    // shared.
    QByteArray full = svg.left(svg.indexOf("\n<", svg.indexOf("<rect class=\"bg\"")));
    for (const RenderPoint& point : rendered.points) full += "\n" + QByteArray::fromStdString(svg_point(point));
    full += "\n</svg>";
    const QImage picture = writer_checks::render_svg(svg);
    ASSERT_FALSE(picture.isNull());
    // A small difference per channel is allowed, because a placed shape and one with its own
    // coordinates may be smoothed differently at the edges. The limit of 32 is well below the 64
    // that a missing marker must exceed.
    EXPECT_LE(writer_checks::max_channel_difference(picture, writer_checks::render_svg(full)), 32);
    // The measure does see one marker missing.
    const QByteArray one_off = QByteArray::fromStdString(svg_point(rendered.points[rendered.points.size() - 2]));
    QByteArray without = full;
    without.replace(one_off, "");
    EXPECT_GT(writer_checks::max_channel_difference(picture, writer_checks::render_svg(without)), 64);

    // PDF: each style one form XObject, placed per marker; the page stream is deflated.
    const QByteArray pdf = rendered_pdf_document(rendered);
    writer_checks::expect_valid_pdf(pdf, "shared-markers");
    EXPECT_TRUE(pdf.contains("/Filter /FlateDecode"));
    const QByteArray plain = writer_checks::pdf_with_plain_streams(pdf);
    EXPECT_EQ(plain.count("/Subtype /Form"), styles);
    EXPECT_EQ(plain.count(" Do Q\n"), shared_markers);
    // The first marker is at (20, 20) on a page 300 high, so its form is moved to 300 - 20 = 280.
    EXPECT_TRUE(plain.contains("q 1 0 0 1 20 280 cm /Mk1 Do Q"));
    // The comparison page is drawn marker by marker with draw_pdf_point, which doesn't go through
    // the shared forms of the document writer.
    SimplePdf drawn(rendered.width, rendered.height);
    for (const RenderPoint& point : rendered.points) draw_pdf_point(drawn, point, rendered.height);
    const QImage page = writer_checks::render_pdf_page(pdf);
    ASSERT_FALSE(page.isNull());
    EXPECT_LE(writer_checks::max_channel_difference(page, writer_checks::render_pdf_page(drawn.to_bytes())), 32);
}

TEST(VectorExport, MarkerColoursThatKeepChangingAreDrawnInFull)
{
    testing_support::ensure_gui_application();
    // A colour per pair of markers: past the shared-style limit, styles are drawn in full.
    RenderedDiagram rendered = make_record(300, 300);
    // Forty styles more than the limit, each used by two markers, so each would be worth sharing
    // if there were room.
    const int colours = static_cast<int>(MAX_SHARED_MARKER_STYLES) + 40;
    for (int i = 0; i < colours * 2; ++i) {
        RenderPoint point = make_point(QStringLiteral("sample"), QStringLiteral("square"), {5.0 + i % 290, 5.0 + i / 3});
        // Halving the index gives two neighbours the same colour, padded to six hex digits.
        point.fill_color = QStringLiteral("#%1").arg(i / 2, 6, 16, QLatin1Char('0'));
        rendered.points.push_back(point);
    }
    const QByteArray svg = rendered_svg_document(rendered, {10, 10});
    // The number of definitions stops at the limit. The styles beyond it are drawn in full, 40 * 2
    // = 80 markers, so no marker is lost.
    EXPECT_EQ(svg.count("<defs>"), static_cast<int>(MAX_SHARED_MARKER_STYLES));
    EXPECT_EQ(svg.count("<use "), static_cast<int>(MAX_SHARED_MARKER_STYLES) * 2);
    EXPECT_EQ(svg.count("\n<polygon class=\"sample\""), 40 * 2);
    const QByteArray plain = writer_checks::pdf_with_plain_streams(rendered_pdf_document(rendered));
    EXPECT_EQ(plain.count("/Subtype /Form"), static_cast<int>(MAX_SHARED_MARKER_STYLES));
    writer_checks::expect_valid_pdf(rendered_pdf_document(rendered), "changing-colours");
}

TEST(VectorExport, TwoExportsOfOneRecordAreByteIdentical)
{
    testing_support::ensure_gui_application();
    RenderedDiagram rendered = many_items_record();
    // Adds markers with shared styles to the large record, so that ids and forms are also compared
    // between the exports. The loop keeps the temporary record alive while it reads its points.
    for (const RenderPoint& point : repeated_markers_record().points) rendered.points.push_back(point);
    QTemporaryDir dir;
    for (const char* name : {"a", "b"}) {
        export_rendered_svg(dir.filePath(QString::fromLatin1(name) + ".svg"), rendered, {16, 12});
        export_rendered_pdf(dir.filePath(QString::fromLatin1(name) + ".pdf"), rendered);
    }
    EXPECT_TRUE(read_file(dir.filePath("a.svg")) == read_file(dir.filePath("b.svg")));
    EXPECT_TRUE(read_file(dir.filePath("a.pdf")) == read_file(dir.filePath("b.pdf")));
    // Ties the files to the document in memory; two exports that were wrong in the same way would
    // still equal each other.
    EXPECT_TRUE(read_file(dir.filePath("a.pdf")) == rendered_pdf_document(rendered));
}

TEST(SvgElements, TextsKeepTheirBlanks)
{
    // A key that lines up its columns with blanks keeps them; other texts are unchanged.
    struct Case {
        const char* text;
        bool preserved;
    };
    // A run of blanks, a blank at either end or a tab, on whichever line, needs the attribute,
    // because SVG otherwise joins or drops blanks. Single blanks between words and a line feed
    // don't need it.
    for (const Case& c : {Case{"1  Alkali-feldspar granite", true}, Case{" leading", true}, Case{"trailing ", true},
                          Case{"tab\there", true}, Case{"one\ntwo  columns", true}, Case{"Basalt andesite", false},
                          Case{"Na\u2082O + K\u2082O\n(wt%)", false}}) {
        const std::string svg = svg_text(make_text(QStringLiteral("key"), QString::fromUtf8(c.text), {10, 20}));
        EXPECT_EQ(svg.find(" xml:space=\"preserve\">") != std::string::npos, c.preserved) << c.text;
    }
}

TEST(SvgDocument, MarkersInARowShareTheirTooltip)
{
    // The three points of one water sample carry one tooltip between them.
    RenderedDiagram rendered = make_record(200, 100);
    for (int i = 0; i < 3; ++i) {
        rendered.points.push_back(make_point(QStringLiteral("sample"), QStringLiteral("circle"), {20.0 + i * 30, 50}));
        rendered.points.set_tooltip(rendered.points.size() - 1, QStringLiteral("W-1 <Ca>"));
    }
    // The cross has another tooltip, so it ends the run; the circle after it has none and belongs
    // to no group.
    rendered.points.push_back(make_point(QStringLiteral("sample"), QStringLiteral("x"), {120, 50}));
    rendered.points.set_tooltip(rendered.points.size() - 1, QStringLiteral("W-2"));
    rendered.points.push_back(make_point(QStringLiteral("sample"), QStringLiteral("circle"), {150, 50}));
    const QByteArray svg = rendered_svg_document(rendered, {5, 2.5});
    writer_checks::expect_valid_svg(svg, "shared-tooltips");
    EXPECT_EQ(svg.count("<title>"), 2);
    // The group opens at the first marker of the run, and the shared circle is defined inside it,
    // where it is first needed.
    EXPECT_TRUE(svg.contains("\n<g><title>W-1 &lt;Ca&gt;</title><defs><circle class=\"sample\" id=\"mk0\""));
    EXPECT_TRUE(svg.contains("<use href=\"#mk0\" x=\"80\" y=\"50\"/>\n</g><g><title>W-2</title><line class=\"sample\""));
    // The last circle stands outside both groups but still refers to the shape defined in the
    // first one, so sharing a shape doesn't depend on sharing a tooltip.
    EXPECT_TRUE(svg.contains("stroke-linecap=\"square\"/>\n</g><use href=\"#mk0\" x=\"150\" y=\"50\"/>\n</svg>"));
}

// A legend's lines lie in the legend's box, over the markers it may cover: neither writer
// cases them, while a boundary over the same marker is cased around it.
TEST(VectorExport, ALegendsLinesAreNeverCasedAndABoundaryIs)
{
    testing_support::ensure_gui_application();
    const auto record = [](bool legend_line) {
        RenderedDiagram rendered = make_record(300, 200);
        // The marker lies in the middle of the boundary, and the legend's line crosses the same
        // spot. Both lines are drawn above the samples, so only their kind can make the writers
        // treat them differently.
        rendered.points = {make_point(QStringLiteral("sample"), QStringLiteral("circle"), {150, 100}, 5.0)};
        RenderLine boundary = make_line(QStringLiteral("boundary"), {100, 100}, {200, 100});
        boundary.above_samples = true;
        rendered.lines = {boundary};
        if (legend_line) {
            RenderLine swatch = make_line(QStringLiteral("legend_line_sample"), {140, 100}, {160, 100});
            swatch.above_samples = true;
            rendered.lines.push_back(swatch);
        }
        return rendered;
    };
    // The casing's class is the line's kind with "_casing" added, so the two searches tell exactly
    // which line was cased.
    const std::string svg = rendered_svg_document(record(true), {12.0, 8.0}).toStdString();
    EXPECT_NE(svg.find("boundary_casing"), std::string::npos);
    EXPECT_EQ(svg.find("legend_line_sample_casing"), std::string::npos);
    // The PDF draws the legend's line and nothing more for it: one stroke of a segment.
    const auto strokes = [](const RenderedDiagram& rendered) {
        // Strokes of one segment end in " l S". The PDF has no class names, so the casing is found
        // by counting them.
        const QByteArray pdf = writer_checks::pdf_with_plain_streams(rendered_pdf_document(rendered));
        return pdf.count(" l S");
    };
    const qsizetype without = strokes(record(false));
    EXPECT_GT(without, 1) << "the boundary and its casing's pieces";
    // Exactly one stroke more: the legend's line itself. A casing of its own would add further
    // pieces.
    EXPECT_EQ(strokes(record(true)), without + 1);
}

/*
 * Checks the PDF writer from single numbers up to whole files. Drawing calls append operator
 * strings to a command list and register opacity states and images as they go; to_bytes then turns
 * these into numbered objects with a cross-reference table. Tests of drawing mostly compare the
 * command entries with exact strings, while tests of assembly look for fragments of the bytes and
 * pass the file to the shared PDF checks. Tests that draw build their own writers, so names such
 * as GS1 and Im1 start afresh in each.
 */
#include "diagrams/simple_pdf.h"

#include "core/errors.h"
#include "tests/diagrams/writer_checks.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

using namespace varonite;

namespace {

// Drops the "q" and "1 0 0 1 0 0 cm" that open each page, so expected lists hold only what a test
// drew. The closing Q doesn't appear either, since it is added at assembly.
std::vector<std::string> entries_after_preamble(const SimplePdf& pdf)
{
    // Both iterators must come from the same vector, so the list is held in a local.
    const std::vector<std::string> all = pdf.commands();
    return {all.begin() + 2, all.end()};
}

QString fixture(const char* name)
{
    return QStringLiteral(VARONITE_FIXTURES_DIR "/images/") + QString::fromLatin1(name);
}

}  // namespace

TEST(SimplePdfNumbers, CoordinateFormat)
{
    // At most three decimals are kept and trailing zeros go. The double nearest to 2.0005 lies
    // just above the tie, hence 2.001, and a small negative value keeps its sign as "-0".
    const std::vector<std::pair<double, std::string>> cases = {
        {12.0, "12"},        {0.5, "0.5"},    {1.23456, "1.235"},   {100.0, "100"},  {595.2756, "595.276"},
        {0.0004, "0"},       {2.0005, "2.001"}, {-0.0004, "-0"},    {500.25, "500.25"}, {2.7614, "2.761"},
        {1e20, "100000000000000000000"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(fmt(value), text) << value;
    // The quick path agrees with rounding the exact binary value everywhere.
    std::uint64_t state = 88172645463325252ull;
    // A fixed seed makes the sequence the same on each run. The values run from tiny fractions up
    // to about 8e12, as the power of two goes from -24 to 23.
    for (int i = 0; i < 200000; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        const double magnitude = std::ldexp(static_cast<double>(state % 1000003), static_cast<int>(state % 48) - 24);
        const double value = (state & 1) ? -magnitude : magnitude;
        // Rounds to a multiple of 0.0005, whose odd multiples lie halfway between two thousandths:
        // 1.23456 becomes 2469 / 2000, which is 1.2345. A quick method that scales and rounds is
        // most likely to go wrong there.
        const double tie = std::round(value * 2000.0) / 2000.0;  // values on and next to ties
        for (double v : {value, tie, std::nextafter(tie, 0.0), std::nextafter(tie, 1e300)}) {
            // Even the largest double has 309 digits before the point, so with sign, point and
            // three decimals it fits.
            char buf[400];
            auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 3);
            std::string reference(buf, res.ptr);
            while (reference.back() == '0') reference.pop_back();
            // The point stops the removal of zeros, so "100.000" becomes "100." and then "100",
            // never "1".
            if (reference.back() == '.') reference.pop_back();
            // An assertion, so the first mismatch ends the test instead of reporting up to 800000
            // of them.
            ASSERT_EQ(fmt(v), reference) << v;
        }
    }
    // Above 10^9 a thousandth is close to the spacing of doubles: full 53-bit
    // mantissas with fractional parts, up to 10^16, must keep their exact digits too.
    for (int i = 0; i < 200000; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        // A double holds 53 bits exactly, so this conversion loses nothing.
        const double mantissa = static_cast<double>(state >> 11);  // 53 bits
        const double v = std::ldexp(mantissa, -static_cast<int>(state % 40));  // up to 9e15, most with fractions
        // The sign comes from a bit that the shift above dropped, so it is not part of the
        // mantissa.
        const double signed_v = (state & 2) ? -v : v;
        char buf[400];
        auto res = std::to_chars(buf, buf + sizeof buf, signed_v, std::chars_format::fixed, 3);
        std::string reference(buf, res.ptr);
        while (reference.back() == '0') reference.pop_back();
        if (reference.back() == '.') reference.pop_back();
        ASSERT_EQ(fmt(signed_v), reference) << signed_v;
    }
    EXPECT_EQ(fmt(1234567890.1235), "1234567890.124");
    // This is 2^52 - 0.5, the largest double that still has a fraction.
    EXPECT_EQ(fmt(4503599627370495.5), "4503599627370495.5");
    // PDF has no way to write NaN or infinity, so formatting throws instead of producing a broken
    // file. The drawing calls rely on this kind of error to reject bad coordinates.
    EXPECT_THROW(fmt(std::nan("")), InvalidValueError);
    EXPECT_THROW(fmt(std::numeric_limits<double>::infinity()), InvalidValueError);
}

// This format keeps six significant digits instead of three decimals: 1234567 becomes 1234570, and
// 0.00005 is written out where the usual general format would give 5e-05. Colour components and
// line widths use more precision than coordinates need.
TEST(SimplePdfNumbers, GeneralFormatNeverWritesAnExponent)
{
    const std::vector<std::pair<double, std::string>> cases = {
        {1.0, "1"},          {0.75, "0.75"},     {0.8, "0.8"},       {128.0 / 255.0, "0.501961"},
        {37.0 / 255.0, "0.145098"}, {0.0, "0"},  {0.00005, "0.00005"}, {-0.000012345678, "-0.0000123457"},
        {1234567.0, "1234570"}, {2e6, "2000000"}, {1.8, "1.8"},     {1.8 * std::sqrt(0.5), "1.27279"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(pdf_general(value), text) << value;
}

TEST(SimplePdfNumbers, HexToRgb)
{
    // The middle value is 0x80, so 128 / 255.
    const RgbComponents orange{1.0, 0.5019607843137255, 0.0};
    for (const char* text : {"#FF8000", "ff8000", "##ff8000"}) EXPECT_EQ(hex_to_rgb(QString::fromLatin1(text)), orange);
    // With five digits the last component has a single digit, f, and reads as 15 and not as 255.
    EXPECT_EQ(hex_to_rgb(u"#fffff").blue, 15.0 / 255.0);
    // Digits after the sixth are ignored, so an alpha part has no effect on the colour.
    EXPECT_EQ(hex_to_rgb(u"#ff000080"), (RgbComponents{1.0, 0.0, 0.0}));
    // Three-digit shorthand is refused rather than expanded, and a space inside a component is an
    // error too.
    for (const char* bad : {"#fff", "", "#gg0000", "#12 456"})
        EXPECT_THROW(hex_to_rgb(QString::fromLatin1(bad)), InvalidValueError) << bad;
    EXPECT_EQ(escape_pdf("a\\b(c)"), "a\\\\b\\(c\\)");
}

TEST(SimplePdfWriter, EmptyPageIsByteExact)
{
    SimplePdf pdf(100, 50);
    const QByteArray bytes = pdf.to_bytes();
    EXPECT_EQ(bytes.size(), 719);
    EXPECT_TRUE(bytes.startsWith("%PDF-1.4\n1 0 obj\n"));
    EXPECT_TRUE(bytes.endsWith("startxref\n517\n%%EOF"));
    // The length counts "q" and its newline as 2, the matrix line with its newline as 15 and "Q"
    // as 1, which makes 18. The newline before endstream is not counted.
    EXPECT_TRUE(bytes.contains("<< /Length 18 >>\nstream\nq\n1 0 0 1 0 0 cm\nQ\nendstream"));
    EXPECT_TRUE(bytes.contains("/MediaBox [0 0 100 50] /Resources << /Font << /F1 4 0 R /F2 5 0 R >> >> /Contents 6 0 R"));
    // Each entry must be exactly 20 bytes, which is why a space stands before each newline. Object
    // 1 starts at 9, right after the header line. Any change in the length of an object moves the
    // offsets of those behind it.
    EXPECT_TRUE(bytes.contains("xref\n0 7\n0000000000 65535 f \n0000000009 00000 n \n0000000058 00000 n \n"
                               "0000000115 00000 n \n0000000250 00000 n \n0000000347 00000 n \n0000000449 00000 n \n"
                               "trailer\n<< /Size 7 /Root 1 0 R >>"));
    // Assembly changes nothing: twice gives the same bytes.
    EXPECT_EQ(pdf.to_bytes(), bytes);
    writer_checks::expect_valid_pdf(bytes, "empty");
}

TEST(SimplePdfWriter, OpacityStatesAndObjectNumbers)
{
    SimplePdf pdf(100, 50);
    pdf.line(10, 10, 90, 40, 0.5);
    // A translucent line is wrapped in q and Q so that its opacity state can't affect later
    // drawing.
    EXPECT_EQ(entries_after_preamble(pdf), (std::vector<std::string>{"q /GS1 gs", "10 10 m 90 40 l S", "Q"}));
    const QByteArray bytes = pdf.to_bytes();
    // A line is only stroked, so the fill opacity, /ca, stays 1 and only /CA is lowered. The state
    // takes number 6, and the page content moves from 6 to 7.
    EXPECT_TRUE(bytes.contains("6 0 obj\n<< /Type /ExtGState /ca 1 /CA 0.5 >>\nendobj"));
    EXPECT_TRUE(bytes.contains("/Resources << /Font << /F1 4 0 R /F2 5 0 R >> /ExtGState << /GS1 6 0 R >> >> /Contents 7 0 R"));
    EXPECT_TRUE(bytes.contains("<< /Size 8 /Root 1 0 R >>"));
    writer_checks::expect_valid_pdf(bytes, "opacity");

    // Drawing after an assembly lands before the closing "Q" of the next one.
    pdf.line(0, 0, 1, 1);
    EXPECT_TRUE(pdf.to_bytes().contains("Q\n0 0 m 1 1 l S\nQ\nendstream"));
}

TEST(SimplePdfWriter, AlphaStateKeys)
{
    SimplePdf pdf(10, 10);
    // Full opacity needs no state, so the result is empty and callers can leave out the q and Q
    // around the drawing.
    EXPECT_FALSE(pdf._alpha_state(1.0));
    // Values above 1 are clamped to 1, and NaN counts as opaque in the next check.
    EXPECT_FALSE(pdf._alpha_state(1.3, 2.0));
    EXPECT_FALSE(pdf._alpha_state(std::nan("")));
    EXPECT_EQ(pdf._alpha_state(0.5), "GS1");
    // Opacities are compared after rounding, so a difference this small reuses GS1 instead of
    // adding a state.
    EXPECT_EQ(pdf._alpha_state(0.4999999), "GS1");
    // The first value is for fills and the second for strokes. The negative one is clamped, so the
    // stored pair is 0 and 0.2.
    EXPECT_EQ(pdf._alpha_state(-0.3, 0.2), "GS2");
    // The stroke opacity defaults to 1, so this is the same pair as the first call with 0.5.
    EXPECT_EQ(pdf._alpha_state(0.5, 1.0), "GS1");
    ASSERT_EQ(pdf.alpha_states.size(), 2u);
    EXPECT_EQ(pdf.alpha_states[1], std::make_pair(0.0, 0.2));
    EXPECT_TRUE(pdf.to_bytes().contains("<< /Type /ExtGState /ca 0 /CA 0.2 >>"));
}

TEST(SimplePdfWriter, StrokeSettings)
{
    SimplePdf pdf(10, 10);
    pdf.set_stroke_hex(u"#ff8000");
    pdf.set_line_width(0.75);
    pdf.set_line_width(1.0);
    pdf.set_line_style(u"solid");
    pdf.set_line_style(u"dashed");
    pdf.set_line_style(u"dotted");
    // An unknown style is drawn solid, as in the SVG file, instead of failing the export.
    pdf.set_line_style(u"dash-dot");
    // Sets only the field that later text uses; the expected list below holds no command for it.
    pdf.set_font_size(20);
    EXPECT_EQ(entries_after_preamble(pdf), (std::vector<std::string>{"1 0.501961 0 RG", "0.75 w", "1 w", "[] 0 d",
                                                                      "[8 5] 0 d", "[2 4] 0 d", "[] 0 d"}));
    EXPECT_EQ(pdf.font_size, 20);
    const auto before = pdf.commands();
    // The colour is checked before anything is stored, so a bad one leaves the command list as it
    // was.
    EXPECT_THROW(pdf.set_stroke_hex(u"#12"), InvalidValueError);
    EXPECT_EQ(pdf.commands(), before);
}

TEST(SimplePdfDrawing, LinesAndPolylines)
{
    // Plain fields rather than the options record itself: GCC 12 warns about its
    // optional colour when a table of them is built.
    struct Case {
        const char* name;
        PdfPointList points;
        double opacity;
        double head;
        const char* color;
        std::vector<std::string> expected;
    };
    // The arrow's tip is the last point. With size 10 its base lies 10 back, at x = 190, and its
    // corners 4.2 to each side, 0.42 of the size. Sizes above 0 but below 2 are raised to 2, which
    // gives 198 and 0.84. A repeated last point is skipped when the direction is found; if all
    // points coincide there is no direction and no head. Without a colour the head is left out
    // too.
    const std::vector<Case> cases = {
        {"empty", {}, 0.3, 0.0, nullptr, {}},
        {"one point", {{1, 2}}, 0.3, 0.0, nullptr, {}},
        {"plain", {{100, 700}, {150, 700}, {200, 650}}, 1.0, 0.0, nullptr, {"100 700 m 150 700 l 200 650 l S"}},
        // The head is filled at the polyline's opacity, so the state carries it for fills too.
        {"translucent arrow",
         {{100, 400}, {200, 400}},
         0.5,
         10.0,
         "#dc2626",
         {"q /GS1 gs", "100 400 m 200 400 l S", "0.862745 0.14902 0.14902 rg", "200 400 m 190 404.2 l 190 395.8 l h f",
          "Q"}},
        {"minimum head",
         {{100, 400}, {200, 400}},
         1.0,
         1.0,
         "#000000",
         {"100 400 m 200 400 l S", "0 0 0 rg", "200 400 m 198 400.84 l 198 399.16 l h f"}},
        {"repeated last point",
         {{100, 400}, {200, 400}, {200, 400}},
         1.0,
         8.0,
         "#000000",
         {"100 400 m 200 400 l 200 400 l S", "0 0 0 rg", "200 400 m 192 403.36 l 192 396.64 l h f"}},
        {"coinciding points", {{5, 5}, {5, 5}}, 1.0, 8.0, "#000000", {"5 5 m 5 5 l S"}},
        {"no colour", {{0, 0}, {10, 0}}, 1.0, 8.0, nullptr, {"0 0 m 10 0 l S"}},
        {"no head at size 0", {{0, 0}, {10, 0}}, 1.0, 0.0, "#000000", {"0 0 m 10 0 l S"}},
        {"translucent shaft only", {{0, 0}, {10, 0}}, 0.5, 0.0, nullptr, {"q /GS1 gs", "0 0 m 10 0 l S", "Q"}},
    };
    for (const auto& c : cases) {
        PdfPolylineOptions options;
        options.opacity = c.opacity;
        options.arrow_head_size = c.head;
        // The option is left unset for a null colour, which differs from setting an empty string.
        if (c.color) options.color = QString::fromLatin1(c.color);
        SimplePdf pdf(300, 800);
        pdf.polyline(c.points, options);
        EXPECT_EQ(entries_after_preamble(pdf), c.expected) << c.name;
    }

    SimplePdf pdf(300, 800);
    pdf.polyline({{100, 400}, {200, 400}}, {.opacity = 0.5, .arrow_head_size = 10.0, .color = QStringLiteral("#dc2626")});
    pdf.polyline({{100, 400}, {200, 400}}, {.opacity = 0.5});
    // The arrow needs its opacity for the filled head as well, so it can't share a state with the
    // plain polyline, which only strokes.
    EXPECT_EQ(pdf.alpha_states, (std::vector<std::pair<double, double>>{{0.5, 0.5}, {1.0, 0.5}}));

    SimplePdf lines(300, 800);
    lines.line(72, 500.25, 144.5, 500.25);
    lines.line(72, 500.25, 144.5, 500.25, 0.35);
    // Opacity 1.7 is clamped to 1 and needs no state, while the -1 below is clamped to 0 and the
    // line is still written.
    lines.line(1, 1, 1, 1, 1.7);
    lines.line(1, 1, 2, 2, -1);
    EXPECT_EQ(entries_after_preamble(lines),
              (std::vector<std::string>{"72 500.25 m 144.5 500.25 l S", "q /GS1 gs", "72 500.25 m 144.5 500.25 l S", "Q",
                                        "1 1 m 1 1 l S", "q /GS2 gs", "1 1 m 2 2 l S", "Q"}));
    EXPECT_EQ(lines.alpha_states[1], std::make_pair(1.0, 0.0));
}

TEST(SimplePdfDrawing, Circles)
{
    SimplePdf pdf(300, 300);
    pdf.circle(100, 200, 5,
               {.fill_color = QStringLiteral("#2563eb"), .stroke_color = QStringLiteral("#111827"), .stroke_width = 0.8});
    // Four Bezier curves start at the rightmost point and go round through the top. Their control
    // points lie 0.5523 of the radius from each quarter point, so 5 gives 2.761. B fills and
    // strokes in one go.
    EXPECT_EQ(entries_after_preamble(pdf),
              (std::vector<std::string>{"0.145098 0.388235 0.921569 rg", "0.0666667 0.0941176 0.152941 RG", "0.8 w",
                                        "105 200 m 105 202.761 102.761 205 100 205 c 97.239 205 95 202.761 95 200 c 95 "
                                        "197.239 97.239 195 100 195 c 102.761 195 105 197.239 105 200 c B"}));

    SimplePdf hollow(300, 300);
    // Neither radius 0 nor width 0 suppresses the drawing. Without a fill colour the path ends in
    // S.
    hollow.circle(50, 60, 0, {.stroke_color = QStringLiteral("#000000"), .stroke_width = 0, .opacity = 0.5});
    EXPECT_EQ(entries_after_preamble(hollow),
              (std::vector<std::string>{"q /GS1 gs", "0 0 0 RG", "0 w",
                                        "50 60 m 50 60 50 60 50 60 c 50 60 50 60 50 60 c 50 60 50 60 50 60 c 50 60 50 60 "
                                        "50 60 c S",
                                        "Q"}));
    // A circle's one opacity applies to fill and stroke alike, even when only the stroke is drawn.
    EXPECT_EQ(hollow.alpha_states[0], std::make_pair(0.5, 0.5));

    SimplePdf bad(10, 10);
    // The fill colour is fine and only the stroke colour is bad, so this checks that nothing is
    // kept from the part that worked. The count of 2 is the opening pair.
    EXPECT_THROW(bad.circle(1, 1, 1, {.fill_color = QStringLiteral("#000000"), .stroke_color = QStringLiteral("x")}),
                 InvalidValueError);
    EXPECT_EQ(bad.command_count(), 2u);
}

TEST(SimplePdfDrawing, PlainPolygons)
{
    const PdfPointList square = {{0, 0}, {24, 0}, {24, 24}, {0, 24}};
    SimplePdf pdf(100, 100);
    // The early return must come before the opacity is looked up, or an unused state would end up
    // in the file.
    pdf.polygon({}, {.fill_color = QStringLiteral("#ffffff"), .fill_opacity = 0.2, .stroke_color = QStringLiteral("#000000")});
    EXPECT_TRUE(pdf.alpha_states.empty());
    // An unknown pattern name is ignored, leaving an ordinary filled polygon.
    pdf.polygon(square, {.fill_color = QStringLiteral("#4aa3df"), .fill_opacity = 0.3, .stroke_color = QStringLiteral("#000000"),
                         .stroke_width = 1.0, .line_style = QStringLiteral("dotted"), .fill_pattern = QStringLiteral("zigzag")});
    pdf.polygon({{1, 1}, {2, 2}}, {.stroke_color = QStringLiteral("#000000"), .stroke_width = 2.0});
    // The dash reset after each polygon matters when no opacity is used: there is then no Q to
    // restore the old pattern, and later lines would be dashed. Two points still make a closed
    // path.
    EXPECT_EQ(entries_after_preamble(pdf),
              (std::vector<std::string>{"q /GS1 gs", "0.290196 0.639216 0.87451 rg", "0 0 0 RG", "1 w", "[2 4] 0 d",
                                        "0 0 m 24 0 l 24 24 l 0 24 l h B", "Q", "[] 0 d", "0 0 0 RG", "2 w", "[] 0 d",
                                        "1 1 m 2 2 l h S", "[] 0 d"}));
    EXPECT_EQ(pdf.alpha_states[0], std::make_pair(0.3, 1.0));
}

TEST(SimplePdfImages, LoadersRecogniseContentNotNames)
{
    struct Case {
        const char* file;
        bool embedded;
        const char* color_space;
        const char* extra;
    };
    // In the PNG entries, Predictor 15 tells the reader that rows carry PNG filters. Finding it
    // for the file named .jpg shows that the content was examined. Palette, alpha, 16-bit and
    // interlaced PNGs are not embedded, nor are damaged files. The Decode array of the CMYK entry
    // inverts its four channels.
    const std::vector<Case> cases = {
        {"rgb.jpg", true, "DeviceRGB", ""},
        {"gray.jpg", true, "DeviceGray", ""},
        {"cmyk.jpg", true, "DeviceCMYK", "/Decode [1 0 1 0 1 0 1 0]"},
        {"progressive.jpg", true, "DeviceRGB", ""},
        {"gray.png", true, "DeviceGray", "/DecodeParms << /Predictor 15 /Colors 1 /BitsPerComponent 8 /Columns 30 >>"},
        {"rgb.png", true, "DeviceRGB", "/DecodeParms << /Predictor 15 /Colors 3 /BitsPerComponent 8 /Columns 20 >>"},
        {"rgb_png_named.jpg", true, "DeviceRGB", "/Predictor 15"},
        {"palette.png", false, "", ""},
        {"rgba.png", false, "", ""},
        {"gray16.png", false, "", ""},
        {"interlaced.png", false, "", ""},
        {"truncated.png", false, "", ""},
        {"short_ihdr.png", false, "", ""},
        {"lossless.jpg", false, "", ""},
        {"precision12.jpg", false, "", ""},
        {"tiny.gif", false, "", ""},
        {"missing.png", false, "", ""},
    };
    for (const auto& c : cases) {
        const auto image = load_pdf_image(fixture(c.file));
        // Must be an assertion, since the lines below read the image only when it is present and
        // would otherwise hide a wrong result.
        ASSERT_EQ(image.has_value(), c.embedded) << c.file;
        if (!image) continue;
        EXPECT_EQ(image->color_space, c.color_space) << c.file;
        EXPECT_NE(image->decode_params.find(c.extra), std::string::npos) << c.file << " " << image->decode_params;
        // The loader leaves the name blank; a name such as Im1 belongs to a drawing on a page.
        EXPECT_TRUE(image->name.empty());
    }
    EXPECT_FALSE(load_pdf_image(QString()));
    // A folder is not a readable image and must give no result, just like an empty path.
    EXPECT_FALSE(load_pdf_image(QStringLiteral(VARONITE_FIXTURES_DIR "/images")));
}

TEST(SimplePdfImages, JpegSizeWalksSegments)
{
    QFile file(fixture("rgb.jpg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray jpeg = file.readAll();
    EXPECT_EQ(jpeg_size(jpeg), std::make_pair(40, 20));
    // Eleven bytes end before the frame header that holds the size.
    EXPECT_FALSE(jpeg_size(jpeg.left(11)));
    // The segment length here is 0, though a valid one counts its own two bytes. A walk that
    // trusted it would make no proper progress. The size is passed explicitly because the data
    // contains zero bytes.
    EXPECT_FALSE(jpeg_size(QByteArray("\xFF\xD8\xFF\xE0\x00\x00\x00\x00\x00\x00\x00\x00\x00", 13)));
    // The JPEG goes into the object unchanged, so Length equals the size of the file.
    const auto object = load_pdf_image(fixture("rgb.jpg"))->to_object();
    EXPECT_TRUE(object.startsWith("<< /Type /XObject /Subtype /Image /Width 40 /Height 20 /ColorSpace /DeviceRGB "
                                  "/BitsPerComponent 8 /Filter /DCTDecode /Length " +
                                  QByteArray::number(jpeg.size()) + " >>\nstream\n"));
    EXPECT_TRUE(object.endsWith(jpeg.right(10) + "\nendstream"));
}

TEST(SimplePdfImages, CroppedTranslucentAndSkipped)
{
    SimplePdf pdf(300, 200);
    pdf.image(fixture("missing.png"), 0, 0, 10, 10);
    pdf.image(fixture("rgba.png"), 0, 0, 10, 10);
    // Skipped images leave only the opening pair and take no image number.
    EXPECT_EQ(pdf.command_count(), 2u);
    EXPECT_TRUE(pdf.images.empty());

    pdf.image(fixture("rgb.png"), 10, 20, 100, 50,
              {.opacity = 0.5, .source_rect = std::array<double, 4>{50, 25, 150, 75}, .source_size = std::make_pair(200, 100)});
    // The crop is 100 source pixels wide and fills 100 points, so the whole image is drawn 200 by
    // 100. Its left edge is at 10 - 50 = -40 and its bottom at 20 - (100 - 75) = -5, and the clip
    // to the box hides the rest. The clip needs its own q and Q around those of the opacity.
    EXPECT_EQ(entries_after_preamble(pdf), (std::vector<std::string>{"q 10 20 100 50 re W n", "q /GS1 gs",
                                                                      "q 200 0 0 100 -40 -5 cm /Im1 Do Q", "Q", "Q"}));
    // Without a usable crop the whole image fills the box; every drawing has its own object.
    pdf.image(fixture("rgb.png"), 10, 20, 100, 50, {.source_rect = std::array<double, 4>{5, 5, 5, 9}, .source_size = std::make_pair(20, 10)});
    // Here the source size is missing, so the rectangle can't be scaled; the call above has a
    // rectangle of zero width.
    pdf.image(fixture("rgb.png"), 10, 20, 100, 50, {.source_rect = std::array<double, 4>{0, 0, 5, 5}});
    EXPECT_EQ(pdf.commands().back(), "q 100 0 0 50 10 20 cm /Im3 Do Q");
    ASSERT_EQ(pdf.images.size(), 3u);
    EXPECT_EQ(pdf.images[1].data, pdf.images[2].data);
    pdf.image(fixture("gray.jpg"), 150, 20, 60, 30);
    pdf.image(fixture("cmyk.jpg"), 150, 120, 60, 30);
    pdf.image(fixture("gray.png"), 220, 120, 60, 30);
    // Registers a second state without drawing, which pushes the images on by one number: states
    // take 6 and 7, images start at 8.
    pdf._alpha_state(0.25);
    const QByteArray bytes = pdf.to_bytes();
    EXPECT_TRUE(bytes.contains("/XObject << /Im1 8 0 R /Im2 9 0 R"));
    EXPECT_TRUE(bytes.contains("/ExtGState << /GS1 6 0 R /GS2 7 0 R >>"));
    writer_checks::expect_valid_pdf(bytes, "images");
}

TEST(SimplePdfPatterns, HatchesAreCutToThePolygon)
{
    const PdfPointList square = {{0, 0}, {24, 0}, {24, 24}, {0, 24}};
    SimplePdf pdf(100, 100);
    pdf.polygon(square, {.fill_color = QStringLiteral("#4aa3df"), .fill_opacity = 0.5, .stroke_color = QStringLiteral("#000000"),
                         .stroke_width = 1.0, .line_style = QStringLiteral("dashed"), .fill_pattern = QStringLiteral("horizontal")});
    // Hatch lines lie 12 apart, at 0, 12 and 24, and include the edges. The outline is drawn again
    // after them so that they don't cover it, and its colour, width and dashes must be set again
    // because the hatch changed them.
    EXPECT_EQ(entries_after_preamble(pdf),
              (std::vector<std::string>{"q /GS1 gs", "0.290196 0.639216 0.87451 rg", "0 0 0 RG", "1 w", "[8 5] 0 d",
                                        "0 0 m 24 0 l 24 24 l 0 24 l h B", "Q", "[] 0 d", "0 0 0 RG 1.8 w [] 0 d",
                                        "0 0 m 24 0 l S", "0 12 m 24 12 l S", "0 24 m 24 24 l S", "0 0 0 RG", "1 w",
                                        "[8 5] 0 d", "0 0 m 24 0 l 24 24 l 0 24 l h S", "[] 0 d"}));

    SimplePdf dots(100, 100);
    // Spaces around the pattern name and its capitals are ignored.
    dots.polygon(square, {.stroke_color = QStringLiteral("#000000"), .stroke_width = 1.0, .fill_pattern = QStringLiteral(" Dots ")});
    const auto entries = entries_after_preamble(dots);
    ASSERT_EQ(entries.size(), 16u);
    EXPECT_EQ(entries[3], "0 0 m 24 0 l 24 24 l 0 24 l h S");
    EXPECT_EQ(entries[5], "0 0 0 RG 1.8 w [] 0 d");
    EXPECT_EQ(entries[6], "0 0 0 rg");
    // Dots sit in the middle of 12 by 12 cells, so at 6 and 18, with radius 1.5. The order goes up
    // one column before moving to the next.
    EXPECT_EQ(entries[7], "7.5 6 m 7.5 6.828 6.828 7.5 6 7.5 c 5.172 7.5 4.5 6.828 4.5 6 c 4.5 5.172 5.172 4.5 6 4.5 c "
                          "6.828 4.5 7.5 5.172 7.5 6 c f");
    EXPECT_TRUE(entries[8].starts_with("7.5 18 m"));
    EXPECT_TRUE(entries[9].starts_with("19.5 6 m"));
    EXPECT_TRUE(entries[10].starts_with("19.5 18 m"));

    SimplePdf diagonal(100, 100);
    diagonal.polygon(square, {.fill_color = QStringLiteral("#ffffff"), .stroke_color = QStringLiteral("#000000"),
                              .stroke_width = 1.0, .fill_pattern = QStringLiteral("diagonal_forward")});
    const auto slanted = entries_after_preamble(diagonal);
    // These lines satisfy x + y = 12, 24 and 36. Those for 0 and 48 only touch a corner and give
    // no piece.
    EXPECT_EQ(std::vector<std::string>(slanted.begin() + 7, slanted.begin() + 10),
              (std::vector<std::string>{"0 12 m 12 0 l S", "0 24 m 24 0 l S", "24 12 m 12 24 l S"}));

    // A concave shape: every hatch line is split at each crossing, none crosses the notch.
    const PdfPointList u_shape = {{0, 0}, {36, 0}, {36, 36}, {24, 36}, {24, 12}, {12, 12}, {12, 36}, {0, 36}};
    SimplePdf concave(100, 100);
    concave.polygon(u_shape, {.stroke_color = QStringLiteral("#000000"), .stroke_width = 1.0, .fill_pattern = QStringLiteral("horizontal")});
    const auto hatch = entries_after_preamble(concave);
    // The line at 12 runs along the floor of the notch and is split at its corners into three
    // pieces. At 24 the crossings are 0, 12, 24 and 36, and the stretch from 12 to 24 is left out
    // because it lies in the notch.
    EXPECT_EQ(std::vector<std::string>(hatch.begin() + 6, hatch.begin() + 14),
              (std::vector<std::string>{"0 0 m 36 0 l S", "0 12 m 12 12 l S", "12 12 m 24 12 l S", "24 12 m 36 12 l S",
                                        "0 24 m 12 24 l S", "24 24 m 36 24 l S", "0 36 m 12 36 l S", "24 36 m 36 36 l S"}));

    // Fewer than three points: the hatch settings but no piece; scale clamps to 4.
    SimplePdf two(100, 100);
    two.polygon({{1, 1}, {50, 50}}, {.stroke_color = QStringLiteral("#000000"), .stroke_width = 1.0,
                                     .fill_pattern = QStringLiteral("grid"), .fill_pattern_scale = 10});
    // The width is twice the usual 1.8 although the clamped scale is 4. The outline's colour
    // follows directly, which shows that no hatch piece was drawn.
    EXPECT_EQ(entries_after_preamble(two)[5], "0 0 0 RG 3.6 w [] 0 d");
    EXPECT_EQ(entries_after_preamble(two)[6], "0 0 0 RG");
}

TEST(SimplePdfPatterns, OnlyTheVisiblePageIsHatched)
{
    // A polygon a million units wide on a small page: the hatch covers the page only.
    SimplePdf pdf(100, 100);
    pdf.polygon({{-1e6, -1e6}, {1e6, -1e6}, {1e6, 1e6}, {-1e6, 1e6}},
                {.stroke_color = QStringLiteral("#000000"), .stroke_width = 1.0, .fill_pattern = QStringLiteral("diagonal_cross")});
    // On this page x + y runs from 0 to 200, so steps of 12 give about 17 lines in each direction.
    // Hatching the whole polygon would need over 300000 each way.
    EXPECT_LT(pdf.command_count(), 60u);
    writer_checks::expect_valid_pdf(pdf.to_bytes(), "huge-hatch");
}

TEST(SimplePdfImages, EmbeddedPixelsReadBackInTheirColours)
{
    // Each image drawn one pixel per point; a reader must show the source colours:
    // CMYK not inverted, greyscale as grey, PNG rows through the predictor.
    SimplePdf pdf(200, 100);
    pdf.image(fixture("rgb.jpg"), 0, 80, 40, 20);
    pdf.image(fixture("cmyk.jpg"), 50, 80, 40, 20);
    pdf.image(fixture("gray.jpg"), 0, 50, 40, 20);
    pdf.image(fixture("rgb.png"), 100, 90, 20, 10);
    pdf.image(fixture("gray.png"), 130, 88, 30, 12);
    const QImage page = writer_checks::render_pdf_page(pdf.to_bytes());
    // Stops before pixels are read from an image that failed to render.
    ASSERT_FALSE(page.isNull());
    ASSERT_EQ(page.width(), 200);
    auto expect_near = [&](int x, int y, int r, int g, int b, int tolerance, const char* what) {
        const QColor c = page.pixelColor(x, y);
        EXPECT_NEAR(c.red(), r, tolerance) << what;
        EXPECT_NEAR(c.green(), g, tolerance) << what;
        EXPECT_NEAR(c.blue(), b, tolerance) << what;
    };
    // Source pixel (x, y) of the 40 x 20 gradient is (255 x / 39, 255 y / 19, 128).
    expect_near(20, 10, 255 * 20 / 39, 255 * 10 / 19, 128, 14, "rgb jpeg");
    // Column 70 is 20 into this image, so the same source pixel is expected as for the RGB one,
    // with more tolerance for the CMYK conversion.
    expect_near(70, 10, 255 * 20 / 39, 255 * 10 / 19, 128, 24, "cmyk jpeg");
    // Rendered rows count from the top and PDF heights from the bottom: the image covers heights
    // 50 to 70, so rows 30 to 49, and row 40 is its source row 10.
    const QColor grey = page.pixelColor(20, 40);
    EXPECT_NEAR(grey.red(), grey.green(), 2);
    EXPECT_NEAR(grey.green(), grey.blue(), 2);
    // The expected grey is the usual luma weighting of the gradient's colour at that pixel, 130,
    // 134 and 128, which comes to about 132.
    EXPECT_NEAR(grey.red(), 0.299 * 130 + 0.587 * 134 + 0.114 * 128, 14);
    expect_near(110, 5, 255 * 10 / 19, 255 * 5 / 9, 128, 16, "rgb png");  // readers smooth by half a pixel
    expect_near(145, 6, 120, 120, 120, 8, "grey png");
}

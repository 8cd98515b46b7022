// The PDF writer's output is pinned byte for byte: a page that uses every drawing
// operation is compared with a stored file, whole and when written in small chunks.
// Any change to how commands are buffered must leave these bytes alone.

#include "diagrams/simple_pdf.h"

#include "core/errors.h"
#include "diagrams/pdf_text.h"
#include "tests/diagrams/writer_checks.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>

#include <limits>

using namespace varonite;

namespace {

// The fixtures macro is joined to "/" at compile time, so the build must define it as a string
// literal. The path is only built here; nothing checks that the file exists.
QString fixture(const char* folder, const char* name)
{
    return QStringLiteral(VARONITE_FIXTURES_DIR "/") + QString::fromLatin1(folder) + u'/' + QString::fromLatin1(name);
}

// A file that can't be opened gives an empty array and no test failure, so callers must check for
// emptiness before they compare.
QByteArray read_fixture(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// The order and arguments of these calls are part of the stored file. Stroke colour, width and
// line style set by one call stay in force for later ones, so adding, moving or changing a call
// changes the expected bytes.
void draw_every_operation(SimplePdf& pdf)
{
    pdf.paint_page(u"#fdf6e3");
    pdf.image(fixture("images", "rgb.jpg"), 20, 500, 80, 40);
    pdf.image(fixture("images", "rgb.png"), 120, 500, 80, 40,
              {.opacity = 0.5, .source_rect = std::array<double, 4>{5, 2, 30, 9}, .source_size = std::make_pair(40, 20)});
    // An image that can't be loaded adds no command and no object, so this call must leave no
    // trace in the bytes.
    pdf.image(fixture("images", "missing.png"), 0, 0, 10, 10);

    pdf.set_stroke_hex(u"#336699");
    pdf.set_line_width(0.75);
    // The last style is not one the writer knows; it is written as a solid line.
    for (const char* style : {"solid", "dashed", "dotted", "dash-dot"}) {
        pdf.set_line_style(QString::fromLatin1(style));
        pdf.line(10.0005, 20.25, 300.1234567, 20.25);
    }
    // Extreme coordinates must be written as plain digits, and -0.0004 rounds to "-0" with its
    // sign kept.
    pdf.line(-1e9, 1e12, 2.0005, -0.0004, 0.25);
    // PDF numbers have no exponent form, so a width this small must not come out as 1e-07.
    pdf.set_line_width(1e-7);

    pdf.polyline({{10, 30}, {50, 70}, {90, 30}});
    pdf.polyline({{10, 100}, {80, 140}}, {.opacity = 0.3, .arrow_head_size = 9.0, .color = QStringLiteral("#aa0000")});
    // One point makes no line, so nothing is written for it.
    pdf.polyline({{5, 5}});

    pdf.circle(200, 200, 4.5, {.fill_color = QStringLiteral("#2563eb"), .stroke_color = QStringLiteral("#111827"),
                               .stroke_width = 0.8, .opacity = 0.85});
    pdf.circle(210, 200, 3, {.stroke_color = QStringLiteral("#111827"), .stroke_width = 1.25});

    const PdfPointList square = {{300, 300}, {360, 300}, {360, 360}, {300, 360}};
    pdf.polygon(square, {.fill_color = QStringLiteral("#ff8000"), .fill_opacity = 0.4, .stroke_color = QStringLiteral("#000000"),
                         .stroke_width = 1.5, .line_style = QStringLiteral("dashed")});
    pdf.polygon(square, {.fill_color = QStringLiteral("#00ff00"), .stroke_color = QStringLiteral("#000000"), .stroke_width = 0});
    pdf.polygon(square, {.stroke_color = QStringLiteral("#000000"), .stroke_width = 1.0,
                         .fill_pattern = QStringLiteral("diagonal_cross"), .fill_pattern_scale = 1.5});
    pdf.polygon(square, {.fill_color = QStringLiteral("#cccccc"), .stroke_color = QStringLiteral("#000000"),
                         .stroke_width = 1.0, .line_style = QStringLiteral("dotted"), .stroke_opacity = 0.6,
                         .fill_pattern = QStringLiteral("dots")});
    // Without points nothing is written, even though a stroke colour is given.
    pdf.polygon({}, {.stroke_color = QStringLiteral("#000000")});

    pdf.set_font_size(10.5);
    // Parentheses and backslashes delimit or escape PDF strings, so each must be written with a
    // backslash before it.
    pdf.text(QStringLiteral("Plain (text) \\ here"), 40, 400);
    pdf.text(QStringLiteral("Two\nlines"), 40, 420, {.rotation = 90, .anchor = QStringLiteral("center"), .bold = true});
    pdf.text(QStringLiteral("Boxed"), 40, 440,
             {.rotation = 30, .anchor = QStringLiteral("right"), .color = QStringLiteral("#123456"),
              .background_color = QStringLiteral("#ffffff")});
    pdf.text(QStringLiteral("Top"), 40, 460, {.anchor = QStringLiteral("top_left"), .background_color = QStringLiteral("#eeeeee")});
    pdf.text(QStringLiteral("Tb/Yb < 0.5"), 40, 480, {.anchor = QStringLiteral("top")});
}

}  // namespace

TEST(SimplePdfBytes, EveryOperationMatchesTheStoredFile)
{
    SimplePdf pdf(595.2756, 841.8898);
    draw_every_operation(pdf);
    const QByteArray bytes = pdf.to_bytes();
    const QByteArray expected = read_fixture(fixture("pdf", "every_operation.pdf"));
    // read_fixture returns an empty array on failure; stopping here names that cause instead of
    // reporting a mismatch of the whole file.
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(bytes, expected);

    // Written through small chunks, the file is the same.
    for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
        std::string out;
        std::string spilled;
        // The callback copies each piece without clearing it, and whatever remains in out is added
        // last. The joined text therefore matches only if no byte is handed over twice or lost,
        // even with a chunk of one byte.
        pdf.write_document(out, [&spilled](std::string& piece) { spilled += piece; }, chunk);
        spilled += out;
        EXPECT_EQ(QByteArray(spilled.data(), static_cast<qsizetype>(spilled.size())), expected) << chunk;
    }
    // Equal bytes only prove agreement with the stored file, so the document is also checked as a
    // PDF.
    writer_checks::expect_valid_pdf(bytes, "every-operation");
}

TEST(SimplePdfBytes, TextOutsideTheBaseFontIsOneCommandOfOutlines)
{
    // Outlines come from the installed fonts, so they are compared with the outline
    // function's own output rather than with a stored file.
    const QString value = QStringLiteral("\u03b5Nd \u2264 0");
    SimplePdf pdf(100, 100);
    pdf.set_font_size(10);
    pdf.text(value, 20, 30, {.anchor = QStringLiteral("center")});
    const GlyphOutline outline = unicode_outline(value, false);
    const std::vector<std::string> commands = pdf.commands();
    // Six entries are the two every page starts with, the fill colour, the placement, the marked
    // outlines and the closing Q.
    ASSERT_EQ(commands.size(), 6u);
    EXPECT_EQ(commands[2], "0 0 0 rg");
    // The third number of a rotation matrix is minus the sine of the angle. With no rotation that
    // is negative zero, which the number format writes as "-0".
    EXPECT_EQ(commands[3], "q 1 0 -0 1 20 30 cm");
    // ActualText keeps the text searchable though only shapes are drawn: feff is the byte order
    // mark, then UTF-16 units follow, such as 03b5 for epsilon and 2264 for the sign. The outline
    // is scaled by the font size, 10, and centring moves it left by half its scaled advance.
    EXPECT_EQ(commands[4], "/Span << /ActualText <feff03b5004e00640020226400200030> >> BDC\nq 10 0 0 10 " +
                               fmt(-outline.advance * 10.0 / 2.0) + " -3.5 cm\n" + outline.operators + "\nQ\nEMC");
    EXPECT_EQ(commands[5], "Q");
    // The final Q is added when the content is assembled; it is not among the stored commands.
    EXPECT_EQ(pdf.content(), "q\n1 0 0 1 0 0 cm\n0 0 0 rg\n" + commands[3] + "\n" + commands[4] + "\nQ\n");
}

TEST(SimplePdfBytes, AFailedOperationLeavesTheFileAsItWas)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    SimplePdf pdf(200, 200);
    // This registers one opacity state, so a state left behind by a failing call below would show
    // up as a second one.
    pdf.line(1, 2, 3, 4, 0.5);
    const QByteArray before = pdf.to_bytes();
    // The bad value is in the second point, so the first has already been accepted when the
    // failure comes.
    const PdfPointList bad_points = {{1, 1}, {nan, 2}, {3, 3}};
    // Each of these fails part way through its command; nothing of it may remain,
    // and no opacity state may be left registered by it.
    EXPECT_THROW(pdf.line(1, 1, nan, 1, 0.2), InvalidValueError);
    EXPECT_THROW(pdf.polyline(bad_points, {.opacity = 0.3}), InvalidValueError);
    EXPECT_THROW(pdf.circle(1, 1, nan, {.stroke_color = QStringLiteral("#000000"), .opacity = 0.4}), InvalidValueError);
    EXPECT_THROW(pdf.polygon(bad_points, {.fill_color = QStringLiteral("#ff0000"), .fill_opacity = 0.7,
                                          .stroke_color = QStringLiteral("#000000"), .stroke_width = 1}),
                 InvalidValueError);
    EXPECT_THROW(pdf.polygon({{1, 1}, {2, 2}, {3, 1}}, {.stroke_color = QStringLiteral("#000000"), .stroke_width = nan}),
                 InvalidValueError);
    EXPECT_THROW(pdf.text(QStringLiteral("a\nb"), 10, nan, {.background_color = QStringLiteral("#ffffff")}),
                 InvalidValueError);
    EXPECT_THROW(pdf.text(QStringLiteral("x"), 10, 10, {.color = QStringLiteral("nope")}), InvalidValueError);
    EXPECT_EQ(pdf.alpha_states.size(), 1u);
    EXPECT_EQ(pdf.to_bytes(), before);
}

TEST(SimplePdfBytes, FormsAreDrawnOnceAndPlacedByName)
{
    SimplePdf pdf(200, 100);
    const PdfCircleOptions dot{.fill_color = QStringLiteral("#2563eb"), .stroke_color = QStringLiteral("#111827"),
                               .stroke_width = 0.8, .opacity = 0.5};
    // The callback draws on the same writer, but its commands go to the form and not to the page.
    // The circle reaches 4 plus half of 0.8, so 4.4, and fits inside the box, which ends at 5.
    const std::string name = pdf.define_form({-5, -5, 5, 5}, [&] { pdf.circle(0, 0, 4, dot); });
    EXPECT_EQ(name, "Mk1");
    pdf.place_form(name, 20, 30);
    pdf.place_form(name, 40.25, 60.5);
    EXPECT_EQ(pdf.commands(), (std::vector<std::string>{"q", "1 0 0 1 0 0 cm", "q 1 0 0 1 20 30 cm /Mk1 Do Q",
                                                         "q 1 0 0 1 40.25 60.5 cm /Mk1 Do Q"}));
    ASSERT_EQ(pdf.forms.size(), 1u);
    // The form's own content selects the opacity state, which is why the form object needs its own
    // resources entry for GS1.
    EXPECT_TRUE(pdf.forms[0].content.starts_with("q /GS1 gs\n"));
    const QByteArray before = pdf.to_bytes();

    // A form whose drawing fails, or a placement off the number line, leaves nothing.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(pdf.define_form({-5, -5, 5, 5},
                                 [&] {
                                     // This first circle succeeds and asks for a new opacity, 0.2.
                                     // The failure after it must take back that state along with
                                     // the drawing.
                                     pdf.circle(0, 0, 4, {.stroke_color = QStringLiteral("#000000"), .opacity = 0.2});
                                     pdf.circle(0, 0, nan, dot);
                                 }),
                 InvalidValueError);
    EXPECT_THROW(pdf.define_form({-5, -5, nan, 5}, [] {}), InvalidValueError);
    EXPECT_THROW(pdf.place_form(name, nan, 1), InvalidValueError);
    EXPECT_EQ(pdf.forms.size(), 1u);
    EXPECT_EQ(pdf.alpha_states.size(), 1u);
    EXPECT_EQ(pdf.to_bytes(), before);
    // Objects 1 to 5 are the same in each file, the opacity state takes 6 and the form follows as
    // 7.
    EXPECT_TRUE(before.contains("/XObject << /Mk1 7 0 R >>"));
    EXPECT_TRUE(before.contains("<< /Type /XObject /Subtype /Form /BBox [-5 -5 5 5] /Resources << /ExtGState << /GS1 6 "
                                "0 R >> >> /Length "));
    writer_checks::expect_valid_pdf(before, "forms");

    // Deflated, the file draws the same page.
    for (int i = 0; i < 100; ++i) pdf.place_form(name, 10 + i * 1.5, 50 + i % 7);
    // The hundred similar placements give the compressor enough repetition for the size comparison
    // below to be meaningful.
    const QByteArray plain = pdf.to_bytes();
    pdf.compress_streams = true;
    const QByteArray deflated = pdf.to_bytes();
    EXPECT_TRUE(deflated.contains("/Filter /FlateDecode"));
    EXPECT_LT(deflated.size(), plain.size());
    writer_checks::expect_valid_pdf(deflated, "forms-deflated");
    EXPECT_EQ(writer_checks::max_channel_difference(writer_checks::render_pdf_page(plain),
                                                    writer_checks::render_pdf_page(deflated)),
              0);
}

/*
 * Checks how label text becomes PDF content: WinAnsi string literals, glyph outlines for other
 * characters, box origins for each anchor, and the operator strings that SimplePdf::text appends.
 * Most expected strings are exact, so a change in number formatting, entry order or padding fails
 * here. The text-run tests build a page, call text and read the new entries through drawn; an
 * outlined entry holds several lines and is cut up by split_lines. Tests that ask for outlines
 * call ensure_gui_application first.
 */
#include "diagrams/pdf_text.h"
#include "diagrams/simple_pdf.h"

#include "core/errors.h"
#include "platform/fonts.h"
#include "support/gui_app.h"
#include "tests/diagrams/writer_checks.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QRegularExpression>

using namespace varonite;

namespace {

// Drops the two commands a page holds before any text is added, so index 0 is the first entry of
// the label under test. The page must hold at least two commands, or begin() + 2 passes the end.
std::vector<std::string> drawn(const SimplePdf& pdf)
{
    const std::vector<std::string> all = pdf.commands();
    return {all.begin() + 2, all.end()};
}

// Empty pieces are kept: "a\nb" gives two elements, a trailing newline adds an empty last one, and
// empty text gives one empty string. The result is never empty, so front() and back() are valid on
// it.
std::vector<std::string> split_lines(const std::string& text)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        // For the last piece end is npos, so the count exceeds what is left and substr stops at
        // the end of the text.
        out.push_back(text.substr(start, end - start));
        if (end == std::string::npos) return out;
        start = end + 1;
    }
}

}  // namespace

TEST(PdfWinAnsi, Literals)
{
    // Parentheses and backslashes have a meaning inside a PDF literal string and need a backslash;
    // control characters and bytes above ASCII become three octal digits. For example, é is byte
    // 0xE9, written \351, and € is byte 0x80, written \200.
    const std::vector<std::pair<QString, std::string>> encoded = {
        {QString(), ""},
        {QStringLiteral("SiO2 (wt%)"), "SiO2 \\(wt%\\)"},
        {QStringLiteral("a\\b"), "a\\\\b"},
        {QStringLiteral("a\nb\tc"), "a\\012b\\011c"},
        {QStringLiteral("\x7f"), "\\177"},
        {QStringLiteral("r\r"), "r\\015"},
        {QString::fromUtf8("é ² µ ° ± €"), "\\351 \\262 \\265 \\260 \\261 \\200"},
        {QString::fromUtf8("‰ Ÿ"), "\\211 \\237"},
    };
    for (const auto& [value, literal] : encoded) EXPECT_EQ(winansi_text(value), literal) << value.toStdString();
    // One character without a WinAnsi byte refuses the whole string. U+0080 is refused although it
    // is below 256, because byte 0x80 already stands for €.
    for (const char* outside : {"α", "x\u2009y", "K\u207A", "\u0080", "\u0081", "𝑥"})
        EXPECT_FALSE(winansi_text(QString::fromUtf8(outside))) << outside;
}

TEST(PdfGlyphOutlines, StructureAndCache)
{
    testing_support::ensure_gui_application();
    const GlyphOutline alpha = unicode_outline(QString::fromUtf8("α"), false);
    // The advance is in units of the font size; text multiplies it by 12 for a 12-point label.
    EXPECT_GT(alpha.advance, 0.3);
    EXPECT_LT(alpha.advance, 1.0);
    const auto lines = split_lines(alpha.operators);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_TRUE(lines.back() == "f" || lines.back() == "f*");
    EXPECT_TRUE(lines.front().ends_with(" m"));
    // Every line is one operator with its exact number of six-decimal operands.
    static const QRegularExpression number(QStringLiteral("^-?\\d+\\.\\d{6}$"));
    int curves = 0;
    // The bound leaves out the last line, the fill operator, which takes no operands.
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        const QStringList parts = QString::fromStdString(lines[i]).split(u' ');
        const QString op = parts.back();
        // A curve takes two control points and an end point, six numbers; a move or a line takes
        // one point.
        const int operands = op == u"c" ? 6 : 2;
        ASSERT_TRUE(op == u"m" || op == u"l" || op == u"c") << lines[i];
        // A wrong count has to stop the test here, because the next loop indexes parts up to
        // operands - 1.
        ASSERT_EQ(parts.size(), operands + 1) << lines[i];
        for (int k = 0; k < operands; ++k) EXPECT_TRUE(number.match(parts[k]).hasMatch()) << lines[i];
        curves += op == u"c";
    }
    EXPECT_GT(curves, 0);

    // Bold is laid out separately; the same request comes from the cache unchanged.
    const GlyphOutline bold = unicode_outline(QString::fromUtf8("α"), true);
    EXPECT_NE(bold.operators, alpha.operators);
    const GlyphOutline again = unicode_outline(QString::fromUtf8("α"), false);
    EXPECT_EQ(again.operators, alpha.operators);
    EXPECT_EQ(again.advance, alpha.advance);

    // Spaces outside WinAnsi have glyphs but no outline: nothing is drawn beyond the
    // pen's start on the baseline, whose y keeps the sign of the negated zero.
    const GlyphOutline thin = unicode_outline(QString::fromUtf8("\u2009"), false);
    EXPECT_TRUE(thin.operators == "f" || thin.operators == "f*" || thin.operators == "0.000000 -0.000000 m\nf*" ||
                thin.operators == "0.000000 -0.000000 m\nf")
        << thin.operators;
    EXPECT_GT(thin.advance, 0.0);

    // A normal return is the failure here. Catching the error by hand, instead of using
    // EXPECT_THROW, makes its message available to compare.
    try {
        unicode_outline(QString::fromUtf8("\U000F0000"), false);
        ADD_FAILURE() << "a private-use character has no glyph";
    } catch (const InvalidValueError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("A PDF label contains characters unsupported by the available fonts."));
    }
}

TEST(PdfGlyphOutlines, PlatformFindsTheSansFamilyFiles)
{
    const QStringList files = sans_font_files();
    ASSERT_FALSE(files.isEmpty());
    // The order of the list matters: the first entry must be from this family, while the others
    // need only exist as files.
    EXPECT_TRUE(QFileInfo(files.front()).fileName().startsWith(QStringLiteral("LiberationSans")));
    for (const QString& file : files) EXPECT_TRUE(QFileInfo(file).isFile());
}

TEST(PdfTextBoxes, AnchoredBoxOrigin)
{
    // The box is 50 wide and 30 high, and y grows downwards. Centred on (100, 50) it starts at 100
    // - 25 = 75 and 50 - 15 = 35; "right" puts its right edge on the anchor, 100 - 50 = 50.
    // "bottom" gives the same origin as "left".
    const std::vector<std::tuple<const char*, double, double>> cases = {
        {"center", 75, 35}, {"left", 100, 35}, {"right", 50, 35}, {"top", 75, 50}, {"top_left", 100, 50},
        // "start" centres its lines on the anchor, so its box is centred too.
        {"start", 100, 35}, {"bottom", 100, 35},
    };
    for (const auto& [anchor, left, top] : cases)
        EXPECT_EQ(anchored_text_box_origin({100, 50}, 50, 30, QString::fromLatin1(anchor)), std::make_pair(left, top))
            << anchor;
}

TEST(PdfTextRuns, WorkedExamples)
{
    SimplePdf pdf(400, 400);
    pdf.text(QStringLiteral("Fe"), 100, 200);
    // The baseline lies 0.35 of the font size below the anchor, 4.2 at 12 points. The -0 is the
    // negated sine of a zero angle, which the text matrix keeps.
    EXPECT_EQ(drawn(pdf), (std::vector<std::string>{"0 0 0 rg", "q 1 0 -0 1 100 200 cm", "BT /F1 12 Tf 0 -4.2 Td (Fe) Tj ET", "Q"}));

    SimplePdf rotated(400, 400);
    rotated.text(QStringLiteral("SiO2 (wt%)\nNa2O + K2O"), 100, 200,
                 {.rotation = 90, .anchor = QStringLiteral("center"), .bold = true, .color = QStringLiteral("#808080"),
                  .background_color = QStringLiteral("#ffffff")});
    // Bold text counts 0.55 of the font size per character, so ten characters are 66 wide and
    // start at -33. With a line height of 14.4 the first baseline is 14.4 / 2 - 4.2 = 3. The box
    // adds 2 on each side: 70 by 32.8.
    EXPECT_EQ(drawn(rotated), (std::vector<std::string>{"q 0 1 -1 0 100 200 cm 1 1 1 rg -35 -16.4 70 32.8 re f Q",
                                                         "0.501961 0.501961 0.501961 rg", "q 0 1 -1 0 100 200 cm",
                                                         "BT /F2 12 Tf -33 3 Td (SiO2 \\(wt%\\)) Tj ET",
                                                         "BT /F2 12 Tf -33 -11.4 Td (Na2O + K2O) Tj ET", "Q"}));

    SimplePdf empty(400, 400);
    empty.text(QString(), 10, 10, {.background_color = QStringLiteral("#000000")});
    // Empty text still counts as one line of zero width, so the background is only padding across
    // and 14.4 + 4 = 18.4 high.
    EXPECT_EQ(drawn(empty)[0], "q 1 0 0 1 10 10 cm 0 0 0 rg -2 -9.2 4 18.4 re f Q");
    EXPECT_EQ(drawn(empty)[3], "BT /F1 12 Tf 0 -4.2 Td () Tj ET");
}

TEST(PdfTextRuns, AnchorsPlaceLinesAndBoxes)
{
    // Regular text counts half the font size per character, whatever the glyph: "iii" is 15 wide
    // and "WWWW" 20, so centred lines start at -7.5 and -10. In a vertically centred block the
    // first baseline is 12 / 2 - 3.5 = 2.5.
    struct Case {
        const char* anchor;
        std::vector<std::string> lines;  // the base-font entries
        std::string box;                 // the background entry
    };
    // Two lines "iii" and "WWWW" at size 10: line height 12, block 20 x 24.
    const std::vector<Case> cases = {
        {"start", {"BT /F1 10 Tf 0 2.5 Td (iii) Tj ET", "BT /F1 10 Tf 0 -9.5 Td (WWWW) Tj ET"}, "-2 -14 24 28"},
        {"left", {"BT /F1 10 Tf 0 2.5 Td (iii) Tj ET", "BT /F1 10 Tf 0 -9.5 Td (WWWW) Tj ET"}, "-2 -14 24 28"},
        {"center", {"BT /F1 10 Tf -7.5 2.5 Td (iii) Tj ET", "BT /F1 10 Tf -10 -9.5 Td (WWWW) Tj ET"}, "-12 -14 24 28"},
        {"right", {"BT /F1 10 Tf -15 2.5 Td (iii) Tj ET", "BT /F1 10 Tf -20 -9.5 Td (WWWW) Tj ET"}, "-22 -14 24 28"},
        // Top anchors hang the block below the anchor: first baseline one font size down.
        {"top", {"BT /F1 10 Tf -7.5 -10 Td (iii) Tj ET", "BT /F1 10 Tf -10 -22 Td (WWWW) Tj ET"}, "-12 -26 24 28"},
        {"top_left", {"BT /F1 10 Tf 0 -10 Td (iii) Tj ET", "BT /F1 10 Tf 0 -22 Td (WWWW) Tj ET"}, "-2 -26 24 28"},
        {"elsewhere", {"BT /F1 10 Tf 0 2.5 Td (iii) Tj ET", "BT /F1 10 Tf 0 -9.5 Td (WWWW) Tj ET"}, "-2 -14 24 28"},
    };
    for (const auto& c : cases) {
        SimplePdf pdf(100, 100);
        pdf.set_font_size(10);
        pdf.text(QStringLiteral("iii\nWWWW"), 0, 0,
                 {.anchor = QString::fromLatin1(c.anchor), .background_color = QStringLiteral("#ffffff")});
        const auto entries = drawn(pdf);
        // The six entries are background, colour, opening matrix, two lines and closing Q, which
        // is why the lines sit at 3 and 4.
        ASSERT_EQ(entries.size(), 6u) << c.anchor;
        EXPECT_EQ(entries[0], "q 1 0 0 1 0 0 cm 1 1 1 rg " + c.box + " re f Q") << c.anchor;
        EXPECT_EQ(entries[3], c.lines[0]) << c.anchor;
        EXPECT_EQ(entries[4], c.lines[1]) << c.anchor;
    }
}

TEST(PdfTextRuns, OutlinedLinesCarryTheirText)
{
    testing_support::ensure_gui_application();
    SimplePdf pdf(200, 200);
    // A single character outside WinAnsi turns its whole line into outlines, as the second line
    // shows, while "plain" remains ordinary text.
    pdf.text(QString::fromUtf8("α\nβ-SiO₂\nplain"), 50, 60, {.anchor = QStringLiteral("center")});
    const auto entries = drawn(pdf);
    ASSERT_EQ(entries.size(), 6u);
    const auto first = split_lines(entries[2]);
    // ActualText is UTF-16 in big-endian order after the mark feff, so the drawn shape still
    // carries the character 03b1 for copying and searching.
    EXPECT_EQ(first.front(), "/Span << /ActualText <feff03b1> >> BDC");
    const double advance = unicode_outline(QString::fromUtf8("α"), false).advance;
    // An outlined line is centred by its real advance, not by a character count. Of three lines
    // the first baseline is one line height above the middle one: 14.4 - 4.2 = 10.2.
    EXPECT_EQ(first[1], "q 12 0 0 12 " + fmt(-advance * 12 / 2) + " " + fmt(12 * 1.2 - 4.2) + " cm");
    // Counted from the end, since the number of path operators depends on the font.
    EXPECT_TRUE(first[first.size() - 3] == "f" || first[first.size() - 3] == "f*");
    EXPECT_EQ(first[first.size() - 2], "Q");
    EXPECT_EQ(first.back(), "EMC");
    EXPECT_TRUE(entries[3].starts_with("/Span << /ActualText <feff03b2002d00530069004f2082> >> BDC\n"));
    EXPECT_EQ(entries[4], "BT /F1 12 Tf -15 -18.6 Td (plain) Tj ET");
    writer_checks::expect_valid_pdf(pdf.to_bytes(), "outlines");

    // Characters beyond the basic plane go into the span as surrogate pairs.
    SimplePdf wide(200, 200);
    // U+1D6FC less 0x10000 is 0xD6FC; its upper ten bits give d835 and its lower ten give defc.
    wide.text(QString::fromUtf8("𝛼"), 0, 0);
    EXPECT_TRUE(drawn(wide)[2].starts_with("/Span << /ActualText <feffd835defc> >> BDC\n"));
}

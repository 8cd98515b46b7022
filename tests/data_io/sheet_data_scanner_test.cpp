// The cell scanner against the Expat road, in both grid readers: on every input both
// roads give the same grid, or the same refusal word for word. The scanner reads the plain form
// itself and must leave everything else to Expat, so each case also says which road
// it expects to take.

#include "core/errors.h"
#include "data_io/readers/workbook_grid.h"
#include "data_io/readers/workbook_fast_reader.h"
#include "data_io/readers/sheet_data_scanner.h"
#include "data_io/readers/workbook_object_model.h"
#include "data_io/readers/workbook_package.h"
#include "package_builder.h"
#include "qstring_printer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <random>

using namespace varonite;
using varonite::testing::AnyReaderSheet;
using varonite::testing::for_each_fixture_workbook;
using varonite::testing::for_each_mutated_workbook;
using varonite::testing::worksheet_xml;
using varonite::testing::write_any_reader_workbook;

namespace {

// Result of one read: a grid on success, otherwise an empty grid and the text of the refusal.
struct Outcome {
    std::optional<WorkbookGrid> grid;
    QString error;  // kind and message
};

// Turns a refusal into a value so that two roads can be compared by it. Only VaroniteError is
// caught; another exception escapes and fails the running test.
Outcome outcome_of(const std::function<WorkbookGrid()>& read)
{
    Outcome out;
    try {
        out.grid = read();
    } catch (const VaroniteError& error) {
        // The kind is part of the text, so two refusals with equal messages but different kinds do
        // not compare equal.
        out.error = QString::fromLatin1(error.kind_name()) + QStringLiteral(": ") + error.message();
    }
    return out;
}

// The road a case demands of the scanner. With `any`, only the agreement of the answers is
// checked, which suits input whose road is not known beforehand.
enum class Road { scanned, handed_over, any };

// Reads `path` on both roads, expects the same answer and returns the scanner's.
Outcome expect_same_answer(const QString& path, std::int64_t limit = DEFAULT_MAX_GRID_CELLS, Road road = Road::any)
{
    // The counters are compared as a difference around the scanning read alone. The second
    // snapshot has to be taken before the Expat read and the lossless reads below, so that nothing
    // they do can enter the difference.
    const detail::SheetDataRoads before = detail::sheet_data_roads();
    const Outcome scanned = outcome_of([&] { return read_workbook_grid_fast(path, limit); });
    const detail::SheetDataRoads after = detail::sheet_data_roads();
    const Outcome expat = outcome_of([&] { return detail::read_workbook_grid_fast_expat(path, limit); });
    // These are EXPECT checks because the function returns a value, and gtest's ASSERT macros
    // return without one. Later steps therefore have to cope with a mismatch already reported.
    EXPECT_EQ(scanned.error, expat.error) << path.toStdString();
    EXPECT_EQ(scanned.grid.has_value(), expat.grid.has_value()) << path.toStdString();
    // After a refusal there is no grid to dereference. If just one road refused, the has_value
    // check above has already failed the test.
    if (scanned.grid && expat.grid) {
        EXPECT_TRUE(*scanned.grid == *expat.grid) << path.toStdString();
    }
    // The lossless reader streams its worksheets through the same scanner.
    const Outcome lossless = outcome_of([&] { return read_workbook_grid(path, limit); });
    // For the lossless reader only the agreement of its two roads is checked; `road` speaks of the
    // fast reader's counters alone.
    const Outcome lossless_expat = outcome_of([&] { return detail::read_workbook_grid_expat(path, limit); });
    EXPECT_EQ(lossless.error, lossless_expat.error) << path.toStdString();
    EXPECT_EQ(lossless.grid.has_value(), lossless_expat.grid.has_value()) << path.toStdString();
    if (lossless.grid && lossless_expat.grid) {
        EXPECT_TRUE(*lossless.grid == *lossless_expat.grid) << path.toStdString();
    }
    // `scanned` is the strict demand: at least one part scanned and none handed over.
    // `handed_over` asks only that some part went to Expat, so a workbook whose other sheets were
    // scanned meets it too.
    if (road == Road::scanned) {
        EXPECT_GT(after.scanned, before.scanned) << path.toStdString();
        EXPECT_EQ(after.handed_over, before.handed_over) << path.toStdString();
    } else if (road == Road::handed_over) {
        EXPECT_GT(after.handed_over, before.handed_over) << path.toStdString();
    }
    // Callers check this answer against known content, since agreement alone would also hold if
    // both roads went wrong in the same way.
    return scanned;
}

// The shared strings of the workbooks built here: index 0 is SiO2 and index 1 is Al2O3, so a cell
// of type "s" with any higher index points past the table.
const std::string STRINGS = "<si><t>SiO2</t></si><si><t>Al2O3</t></si>";

// Writes a workbook with the single sheet "Data" and returns its path. Mind the order: `tail`
// comes before `head` here because more cases need it, while worksheet_xml takes the head first.
QString one_sheet(const QTemporaryDir& dir, const QString& name, const std::string& sheet_data,
                  const std::string& tail = {}, const std::string& head = {})
{
    return write_any_reader_workbook(dir, name, {AnyReaderSheet{"Data", worksheet_xml(sheet_data, head, tail)}}, STRINGS);
}

}  // namespace

// Real workbooks and fuzz inputs may take either road, so the first pass asks only for equal
// answers; the second pass also demands the scanner for the named files.
TEST(SheetDataScanner, SameGridAsExpatOnEveryFixtureWorkbookAndFuzzInput)
{
    const int files = for_each_fixture_workbook([](const QString& copy) { expect_same_answer(copy); });
    // Guards against a vacuous pass: if the fixtures were not found, the callback would never run
    // and nothing would be compared.
    EXPECT_GE(files, 10);
    // The spreadsheet programs' own files go through the scanner, not around it.
    QTemporaryDir dir;
    for (const char* name : {"typed.xlsx", "typed_openpyxl.xlsx", "layouts_libreoffice.xlsx", "layouts_openpyxl.xlsx"}) {
        const QString copy = dir.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VARONITE_FIXTURES_DIR "/workbooks/") + QString::fromLatin1(name), copy));
        expect_same_answer(copy, DEFAULT_MAX_GRID_CELLS, Road::scanned);
    }
}

// Each case is a fragment of sheetData with the road it must take. The road matters as much as the
// answer: a scanner that handed everything over would still agree with Expat on every grid.
TEST(SheetDataScanner, PlainFormsAreScannedAndEverythingElseIsLeftToExpat)
{
    // `tail` has a default so that only the cases about the part after the cells need to give one.
    struct Case {
        const char* what;
        std::string sheet_data;
        Road road;
        std::string tail = {};
    };
    std::string many_types = "<row r=\"1\">";
    // Gives each cell a type of its own, x1 to x100, none of them a known one, so the types cannot
    // be covered by a short fixed list of names.
    for (int i = 1; i <= 100; ++i)
        many_types += "<c r=\"A" + std::to_string(i) + "\" t=\"x" + std::to_string(i) + "\"><v>" + std::to_string(i) + "</v></c>";
    many_types += "</row>";
    std::string deep = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is>";
    // The 300 opened elements are all closed again, so the fragment is well formed and depth alone
    // is what sends it to Expat.
    for (int i = 0; i < 300; ++i) deep += "<r>";
    for (int i = 0; i < 300; ++i) deep += "</r>";
    deep += "</is></c></row>";
    // Three groups: forms the scanner reads, forms only Expat reads or refuses, and plain forms
    // whose content is refused. The last group stays on the scanner's road because the XML is fine
    // and only a limit is broken: row 1048577 is one past 1048576, and XFE one past XFD.
    const std::vector<Case> cases{
        // Read by the scanner.
        {"numbers, shared strings, booleans, errors",
         "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>"
         "<row r=\"2\" spans=\"1:4\" x14ac:dyDescent=\"0.25\"><c r=\"A2\"><v>48.25</v></c><c r=\"B2\" t=\"b\"><v>1</v></c>"
         "<c r=\"C2\" t=\"e\"><v>#N/A</v></c><c r=\"D2\" s=\"0\"><v>1e-3</v></c></row>",
         Road::scanned},
        {"entities and character references in values and attributes",
         "<row r='1'><c r = 'A1' t=\"inlineStr\"><is><t>a&amp;b &lt;&gt; &quot;&apos; &#65;&#x42;&#xe9;&#128512;</t></is></c>"
         "<c r=\"B1\" t=\"str\"><v>x&#9;y&#13;z</v></c></row>",
         Road::scanned},
        {"white space, line ends and tabs between and inside elements",
         "\r\n  <row r=\"1\">\r\n\t<c r=\"A1\" t=\"inlineStr\"><is><t xml:space=\"preserve\"> two\r\nlines\rthree </t></is></c>\n"
         "<c\tr=\"B1\"\nt=\"str\"><v>a\tb</v></c></row>\n",
         Road::scanned},
        {"tabs and line feeds inside attribute values, read as spaces",
         "<row r=\"1\"><c r=\"A1\" t=\"x\ty\"><v>1</v></c><c r=\"B1\" t=\"p\nq\"><v>2</v></c></row>",
         Road::scanned},
        {"a line feed inside a row number that is refused", "<row r=\"x\n3\"><c><v>4</v></c></row>", Road::scanned},
        {"rich text runs, phonetic runs and formulas",
         "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><r><rPr><b/></rPr><t>Si</t></r><r><t>O2</t></r>"
         "<rPh sb=\"0\" eb=\"1\"><t>x</t></rPh></is></c><c r=\"B1\"><f>SUM(1,2)</f><v>3</v></c>"
         "<c r=\"C1\"><f t=\"shared\" ref=\"C1:C2\" si=\"0\">A1&amp;\"&lt;\"</f><v/></c><c r=\"D1\"><f/></c></row>"
         "<row r=\"2\"><c r=\"C2\"><f t=\"shared\" si=\"0\"/><v>x</v></c></row>",
         Road::scanned},
        {"rows and cells without positions, empty rows and cells",
         "<row><c><v>1</v></c><c/><c t=\"inlineStr\"/></row><row/><row><c><v>2</v></c></row>", Road::scanned},
        {"non-ASCII text", "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Sílice ₂ 石英 𝛼</t></is></c></row>",
         Road::scanned},
        {"the part after the cells", "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>", Road::scanned,
         "<mergeCells count=\"1\"><mergeCell ref=\"A1:B2\"/></mergeCells><autoFilter ref=\"A1:B2\"/>"},
        {"an empty sheetData", "", Road::scanned},
        {"a hundred unknown cell types", many_types, Road::scanned},
        // Left to Expat, which reads them.
        {"a comment", "<row r=\"1\"><!-- note --><c r=\"A1\"><v>1</v></c></row>", Road::handed_over},
        {"CDATA", "<row r=\"1\"><c r=\"A1\" t=\"str\"><v><![CDATA[a<b]]></v></c></row>", Road::handed_over},
        {"a processing instruction", "<row r=\"1\"><?pi x?><c r=\"A1\"><v>1</v></c></row>", Road::handed_over},
        {"a prefixed element", "<row r=\"1\" xmlns:m=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                               "<m:c r=\"A1\"><m:v>1</m:v></m:c></row>",
         Road::handed_over},
        {"a redeclared default namespace", "<row r=\"1\" xmlns=\"urn:other\"><c r=\"A1\"><v>1</v></c></row>",
         Road::handed_over},
        {"a noncharacter", "<row r=\"1\"><c r=\"A1\" t=\"str\"><v>\xEF\xB7\x90</v></c></row>", Road::handed_over},
        // Left to Expat, which refuses them with its own words.
        {"a mismatched end tag", "<row r=\"1\"><c r=\"A1\"><v>1</c></v></row>", Road::handed_over},
        {"an undefined entity", "<row r=\"1\"><c r=\"A1\" t=\"str\"><v>&nbsp;</v></c></row>", Road::handed_over},
        {"a reference to no character", "<row r=\"1\"><c r=\"A1\" t=\"str\"><v>&#1;</v></c></row>", Road::handed_over},
        {"a repeated attribute", "<row r=\"1\"><c r=\"A1\" r=\"B1\"><v>1</v></c></row>", Road::handed_over},
        {"attributes without space", "<row r=\"1\"><c r=\"A1\"s=\"0\"><v>1</v></c></row>", Road::handed_over},
        {"an unquoted attribute", "<row r=1><c r=\"A1\"><v>1</v></c></row>", Road::handed_over},
        {"\"<\" in an attribute", "<row r=\"1\"><c r=\"A<1\"><v>1</v></c></row>", Road::handed_over},
        {"\"]]>\" in text", "<row r=\"1\"><c r=\"A1\" t=\"str\"><v>a]]>b</v></c></row>", Road::handed_over},
        {"a control character", "<row r=\"1\"><c r=\"A1\" t=\"str\"><v>a\x01</v></c></row>", Road::handed_over},
        {"bytes that are no UTF-8", "<row r=\"1\"><c r=\"A1\" t=\"str\"><v>\xC3\x28</v></c></row>", Road::handed_over},
        {"an overlong UTF-8 form", "<row r=\"1\"><c r=\"A1\" t=\"str\"><v>\xC0\xBC</v></c></row>", Road::handed_over},
        {"an encoded surrogate", "<row r=\"1\"><c r=\"A1\" t=\"str\"><v>\xED\xA0\x80</v></c></row>", Road::handed_over},
        {"nesting past the cap", deep, Road::handed_over},
        {"an unclosed sheetData", "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData></worksheet><x>", Road::handed_over},
        {"a malformed part after the cells", "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>", Road::handed_over,
         "<mergeCells><mergeCell ref=\"A1:B2\"></mergeCells>"},
        // Refused by the handler alike on both roads, through the scanner.
        {"a row past the worksheet", "<row r=\"1048577\"><c><v>1</v></c></row>", Road::scanned},
        {"a shared string past the table", "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>7</v></c></row>", Road::scanned},
        {"a column past the worksheet", "<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>", Road::scanned},
    };
    QTemporaryDir dir;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The counter gives every case its own file, case0.xlsx onwards, in the one temporary
        // directory.
        expect_same_answer(one_sheet(dir, QStringLiteral("case%1.xlsx").arg(n++), c.sheet_data, c.tail),
                           DEFAULT_MAX_GRID_CELLS, c.road);
    }
    // A prefixed sheetData is never handed to the scanner at all.
    const QString prefixed = write_any_reader_workbook(
        dir, QStringLiteral("prefixed.xlsx"),
        {AnyReaderSheet{"Data", "<x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                                "<x:sheetData><x:row r=\"1\"><x:c r=\"A1\"><x:v>5</x:v></x:c></x:row></x:sheetData>"
                                "</x:worksheet>"}});
    const Outcome read = expect_same_answer(prefixed);
    // Without this and the count below, two equal refusals or two empty sheets would pass; the
    // prefixed cell must really have been read.
    ASSERT_TRUE(read.grid);
    EXPECT_EQ(read.grid->sheets.front().cells().size(), 1u);
}

TEST(SheetDataScanner, TokensSplitAcrossInflatedPiecesAndTheSharedCellBudget)
{
    // Large enough for many inflated pieces, with every kind of token at random places
    // across their borders; two sheets share one budget that runs out in the second.
    std::mt19937 random(37);
    std::string data;
    // 6000 rows of five cells make 30000 cells a sheet, each column in a different form: inline
    // text, number, shared string, formula and boolean.
    for (int r = 1; r <= 6000; ++r) {
        data += "<row r=\"" + std::to_string(r) + "\" spans=\"1:5\">";
        data += "<c r=\"A" + std::to_string(r) + "\" t=\"inlineStr\"><is><t>S&amp;" + std::to_string(random() % 1000)
                + " é&#x3b1;\r\n</t></is></c>";
        data += "<c r=\"B" + std::to_string(r) + "\" s=\"0\"><v>" + std::to_string(random() % 100000) + ".25</v></c>";
        data += "<c r=\"C" + std::to_string(r) + "\" t=\"s\"><v>" + std::to_string(random() % 2) + "</v></c>";
        data += "<c r=\"D" + std::to_string(r) + "\"><f>B" + std::to_string(r) + "*2</f><v>1</v></c>";
        // Up to 39 blanks before the last cell shift all that follows, so tokens meet the piece
        // borders at varying offsets.
        data += std::string(random() % 40, ' ') + "<c r=\"E" + std::to_string(r) + "\" t=\"b\"><v>0</v></c></row>";
    }
    QTemporaryDir dir;
    const QString path = write_any_reader_workbook(
        dir, QStringLiteral("big.xlsx"),
        {AnyReaderSheet{"One", worksheet_xml(data)}, AnyReaderSheet{"Two", worksheet_xml(data)}}, STRINGS);
    const Outcome whole = expect_same_answer(path, DEFAULT_MAX_GRID_CELLS, Road::scanned);
    ASSERT_TRUE(whole.grid);
    EXPECT_EQ(whole.grid->sheets.at(1).cells().size(), 30000u);
    // The first sheet takes 30000 of the 45000 cells and leaves 15000 for the second, which needs
    // 30000. A budget counted per sheet would let both through.
    const Outcome refused = expect_same_answer(path, 45000);
    // The refusal writes the limit with a thousands separator, so the plain digits would not be
    // found.
    EXPECT_TRUE(refused.error.contains(QStringLiteral("45,000"))) << refused.error.toStdString();

    // A single text longer than the scanner keeps waiting for is left to Expat whole,
    // and read, as on the scanner's road, up to what a cell holds.
    const std::string long_text(SheetDataScanner::MAX_TOKEN_BYTES + (1u << 20), 'x');
    const Outcome long_read = expect_same_answer(
        one_sheet(dir, QStringLiteral("long.xlsx"),
                  "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + long_text + "</t></is></c></row>"),
        DEFAULT_MAX_GRID_CELLS, Road::handed_over);
    ASSERT_TRUE(long_read.grid);
    // The long text is cut, not refused: exactly the number of characters a cell may hold remains.
    EXPECT_EQ(std::get<QString>(long_read.grid->sheets.front().cells().front().raw_value()).size(),
              static_cast<qsizetype>(MAX_CELL_TEXT_CHARACTERS));
}

// Damage may leave a file readable or not and on either road, so no road is demanded: the two must
// give the same grid or the same refusal.
TEST(SheetDataScanner, MutatedWorksheetsGiveTheSameAnswerOnBothRoads)
{
    // Damage of every kind at random places: single bytes changed to the characters
    // that matter to XML, bytes dropped and short pieces repeated.
    std::string data;
    // Twelve short rows hold an inline string with references, a shared string and a formula each,
    // so that most damage lands on markup rather than on filler.
    for (int r = 1; r <= 12; ++r)
        data += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r)
                + "\" t=\"inlineStr\"><is><t>a&amp;b&#x41;</t></is></c><c r=\"B" + std::to_string(r)
                + "\" t=\"s\"><v>1</v></c><c r=\"C" + std::to_string(r) + "\"><f>A1</f><v>2.5</v></c></row>";
    const std::string sheet = worksheet_xml(data, {}, "<mergeCells><mergeCell ref=\"A1:A2\"/></mergeCells>");
    // Besides markup characters it holds a control character, a lone UTF-8 continuation byte and
    // two lead bytes. The letter after \xEF must not be a hexadecimal digit, or the compiler would
    // read it as part of the escape.
    const std::string alphabet = "<>/=\"'&;#x]!?: \r\n\t\x01\x80\xC3\xEFrcvftis0A9";
    for_each_mutated_workbook(sheet, STRINGS, 3637, 400, alphabet,
                              [](const QString& path) { expect_same_answer(path); });
}

TEST(SheetDataScanner, RunsPastTheCutOfAnInlineStringArePassedOverByTheirBytes)
{
    // Enough runs past the cut to span many inflated pieces, so that tags fall across
    // their borders; the cells after the string must still be read. What the rest
    // holds decides the road: plain runs (and an end tag with blanks) are passed over
    // by the scanner, markup only a parser reads sends the part to Expat.
    std::string runs;
    // The first run gives "ab" and the next six "a&" each. Run 0 has formatting that must add no
    // text, and the entity counts as one character, not five.
    for (int i = 0; i < 60000; ++i) runs += i % 7 == 0 ? "<r><rPr><b/></rPr><t>ab</t></r>" : "<r><t>a&amp;</t></r>";
    struct Case {
        const char* name;
        std::string past_the_cut;
        std::string end_tag;
        Road road;
    };
    // In the last three cases the special markup stands between two full sets of runs, far past
    // the cut, so the scanner meets it only while passing over the rest.
    const std::vector<Case> cases{
        {"runs", runs, "</is>", Road::scanned},
        {"runs and an end tag with blanks", runs, "</is \n>", Road::scanned},
        {"a comment among the runs", runs + "<!-- note -->" + runs, "</is>", Road::handed_over},
        {"CDATA among the runs", runs + "<t><![CDATA[x]]></t>" + runs, "</is>", Road::handed_over},
        {"an element of the same name inside", runs + "<is/>" + runs, "</is>", Road::handed_over},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        // The 32760 characters leave room for seven more up to 32767. The runs fill it with "ab",
        // "a&", "a&" and the "a" of the fourth run, which gives the "aba&a&a" expected below; the
        // cut falls inside that run.
        const std::string data = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + std::string(32760, 'x') + "</t>"
                                 + c.past_the_cut + c.end_tag + "</c><c r=\"B1\"><v>2.5</v></c></row><row r=\"2\"><c "
                                   "r=\"A2\" t=\"inlineStr\"><is><t>after</t></is></c></row>";
        const QString path = one_sheet(dir, QString::fromLatin1(c.name) + ".xlsx", data);
        const Outcome read = expect_same_answer(path, DEFAULT_MAX_GRID_CELLS, c.road);
        // The lossless reader passes over the same runs and keeps the same text.
        EXPECT_EQ(std::get<QString>(read_workbook_grid(path).sheets.front().cells().front().raw_value()),
                  QString(32760, u'x') + QStringLiteral("aba&a&a"))
            << c.name;
        // Must come before the cells are touched, as a refused read has no grid; the message then
        // shows the refusal itself.
        ASSERT_TRUE(read.grid) << c.name << ": " << read.error.toStdString();
        const auto& cells = read.grid->sheets.front().cells();
        // A1, B1 and A2 in document order. The last two prove that reading resumed at the right
        // byte, both within the same row and in the next one.
        ASSERT_EQ(cells.size(), 3u) << c.name;
        EXPECT_EQ(std::get<QString>(cells[0].raw_value()), QString(32760, u'x') + QStringLiteral("aba&a&a")) << c.name;
        EXPECT_EQ(std::get<double>(cells[1].raw_value()), 2.5) << c.name;
        EXPECT_EQ(std::get<QString>(cells[2].raw_value()), QStringLiteral("after")) << c.name;
    }
}

// Hostile and careless files: every reader refuses them cleanly (the program's own
// error kind, a message that names the file, worksheet and cell) or reads them right.
// Every input is made here, small; the bounded time and memory of the big cases are
// measured in bench/, not here.

#include "core/errors.h"
#include "core/json_io.h"
#include "data_io/entry/geochem_import.h"
#include "data_io/readers/workbook_fast_reader.h"
#include "data_io/readers/workbook_grid.h"
#include "data_io/review/workbook_layout.h"
#include "data_io/readers/workbook_object_model.h"
#include "package_builder.h"
#include "qstring_printer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <functional>

using namespace varonite;
using varonite::testing::AnyReaderSheet;
using varonite::testing::worksheet_xml;
using varonite::testing::write_any_reader_workbook;
using varonite::testing::write_zip;

namespace {

// Every road that reads a workbook: the two grid readers, the light summaries and the
// light tables of the quick import.
struct Reader {
    // Goes into the failure text, so that a failed check inside a loop over the readers tells
    // which of them broke the rule.
    const char* name;
    // The lambdas stored here drop what the reader returns. These loops therefore test one thing,
    // whether the read throws and with what; checks on the content call the reader functions
    // directly.
    std::function<void(const QString&)> read;
};

// The list is built on the first call and handed out by reference, so the loops in the tests share
// one copy. A reader added here at once has to meet the refusals, and in most cases the exact
// wording, that the tests demand of all the others.
const std::vector<Reader>& every_reader()
{
    static const std::vector<Reader> readers{
        {"fast grid", [](const QString& p) { read_workbook_grid_fast(p); }},
        {"full grid", [](const QString& p) { read_workbook_grid(p); }},
        {"light summaries", [](const QString& p) { inspect_excel_workbook(p); }},
        {"light tables", [](const QString& p) { read_xlsx_tables(p); }},
    };
    return readers;
}

// The kind and message of what `f` throws; "no error" when nothing is thrown.
template <typename F>
std::pair<QString, QString> failure(F&& f)
{
    // The program's own error type is tried before std::exception, so that it is reported with its
    // kind name even if it derives from the standard type. Any other standard exception gets the
    // kind "foreign", which matches no kind a test expects: a library error that leaks through a
    // reader fails the check instead of passing as a refusal.
    try {
        f();
    } catch (const VaroniteError& e) {
        return {QString::fromLatin1(e.kind_name()), e.message()};
    } catch (const std::exception& e) {
        return {QStringLiteral("foreign"), QString::fromUtf8(e.what())};
    }
    // Reached when the call returns normally. Tests compare with this text to demand a successful
    // read, so no error class may use it as its kind name.
    return {QStringLiteral("no error"), QString()};
}

// Joins `times` copies of `piece`; zero gives an empty string. The count must not be negative,
// since the cast to an unsigned size would turn it into a huge reservation.
std::string repeat(const std::string& piece, int times)
{
    std::string out;
    // The full length is reserved once because callers ask for up to 100,000 copies; without it
    // the string would be moved again and again while it grows.
    out.reserve(piece.size() * static_cast<std::size_t>(times));
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// Both arguments go into the XML as they are, without escaping, so they must hold no '<', '&' or,
// in the reference, a quote. An empty `ref` writes r="", which the test of cells without positions
// strips out afterwards.
std::string inline_cell(const std::string& ref, const std::string& text)
{
    return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

// A small table every reader imports: a header and one sample.
std::string small_table()
{
    // Exactly four stored cells: A1, B1, A2 and B2. Tests with a cell limit count on this number,
    // for example four strings or five cells against a limit of 4, so another cell here would
    // change what they prove.
    return "<row r=\"1\">" + inline_cell("A1", "Sample") + inline_cell("B1", "SiO2") + "</row><row r=\"2\">"
           + inline_cell("A2", "S1") + "<c r=\"B2\"><v>50</v></c></row>";
}

// Writes raw bytes under the temporary folder and returns the path, which is good as long as `dir`
// lives, because the folder is deleted with it. A plain literal passed as `bytes` ends at its
// first zero byte; content with zeros needs a QByteArray built with its length.
QString write_bytes(const QTemporaryDir& dir, const char* name, const QByteArray& bytes)
{
    const QString path = dir.filePath(QString::fromUtf8(name));
    // The file object is local, so it is closed and its buffer flushed on return, before a reader
    // opens the path.
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

}  // namespace

// ---------------------------------------------------------------------------------
// Crashes and hangs

TEST(HostileWorkbooks, DeepNestingIsRefusedByEveryReader)
{
    QTemporaryDir dir;
    // The tags are balanced, 100,000 opened and 100,000 closed, so the text is well-formed XML and
    // depth is the one reason to refuse it.
    const std::string deep = repeat("<x>", 100000) + repeat("</x>", 100000);
    struct Case {
        const char* where;
        // XML placed inside the workbook part, while `sheet_data` goes into the worksheet part.
        // Each case keeps the deep text in one of the two, so a failure shows which part's parsing
        // let it through.
        std::string workbook_extra;
        std::string sheet_data;
    };
    const std::vector<Case> cases{
        {"workbook part", deep, small_table()},
        {"worksheet cell", {}, "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is>" + deep + "</is></c></row>"},
        {"worksheet data", {}, "<row r=\"1\">" + deep + "</row>"},
    };
    for (const Case& c : cases) {
        // The file is written anew for each case under the same name, because the check below
        // expects 'deep.xlsx' at the start of the message.
        const QString path = write_any_reader_workbook(dir, QStringLiteral("deep.xlsx"),
                                                       {{"Data", worksheet_xml(c.sheet_data)}}, {}, c.workbook_extra);
        for (const Reader& reader : every_reader()) {
            // The read has to happen inside the lambda, so that its exception is raised within
            // `failure` and turned into a kind and a message.
            const auto [kind, message] = failure([&] { reader.read(path); });
            EXPECT_EQ(kind, "WorkbookGridError") << c.where << ", " << reader.name;
            EXPECT_TRUE(message.startsWith(QStringLiteral("Could not read workbook 'deep.xlsx': ")))
                << reader.name << ": " << message.toStdString();
            EXPECT_TRUE(message.contains(QStringLiteral("more than 256 levels deep"))) << message.toStdString();
        }
    }
    // Nesting up to the cap is still read.
    const std::string allowed = repeat("<x>", 200) + repeat("</x>", 200);
    // The same 200 levels go into the worksheet and into the workbook part. The number stays well
    // under 256 because the elements around the fragment count as levels too.
    const QString path = write_any_reader_workbook(dir, QStringLiteral("nested.xlsx"),
                                                   {{"Data", worksheet_xml(small_table(), allowed)}}, {}, allowed);
    for (const Reader& reader : every_reader()) EXPECT_EQ(failure([&] { reader.read(path); }).first, "no error") << reader.name;
}

// For packages put together by hand with write_zip. A package needs this part: 'bare.xlsx' in the
// last test leaves it out and is refused as no complete workbook.
const std::string CONTENT_TYPES =
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Override PartName=\"/xl/workbook.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/></Types>";

// A shared-strings part is read only when the workbook's relationships name it, and
// then only up to as many strings as the workbook may have cells.
TEST(HostileWorkbooks, SharedStringsAreReadOnlyWhenNamedAndWithinTheCellLimit)
{
    QTemporaryDir dir;
    // The one relationship is the worksheet's. Nothing here names a shared-strings part, which
    // makes the 'xl/sharedStrings.xml' added below a stray that has to be ignored.
    const std::string rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                             "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                             "relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>";
    const QString stray = write_zip(
        dir, QStringLiteral("stray.xlsx"),
        {{"[Content_Types].xml", CONTENT_TYPES},
         {"xl/_rels/workbook.xml.rels", rels},
         {"xl/workbook.xml", "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                             "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                             "<sheets><sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
         {"xl/worksheets/sheet1.xml", worksheet_xml(small_table())},
         // Unnamed, and no XML at all: reading it would fail.
         {"xl/sharedStrings.xml", "<sst"}});
    // The sheet's texts are inline strings, so no cell needs the shared table and a correct reader
    // has no reason to open the broken part.
    for (const Reader& reader : every_reader()) {
        const auto [kind, message] = failure([&] { reader.read(stray); });
        EXPECT_EQ(kind, "no error") << reader.name << ": " << message.toStdString();
    }

    // Five shared strings beside a sheet of four cells. Against a limit of 4 the cells themselves
    // fit, so the refusal can come from the strings alone.
    const QString many = write_any_reader_workbook(dir, QStringLiteral("many.xlsx"), {{"Data", worksheet_xml(small_table())}},
                                                   repeat("<si><t>a</t></si>", 5));
    // The two grid readers are called directly because the limit is their second argument, and the
    // entries of every_reader() pass a path and nothing else.
    for (const auto& read : std::vector<std::function<void()>>{[&] { read_workbook_grid_fast(many, 4); },
                                                                [&] { read_workbook_grid(many, 4); }}) {
        const auto [kind, message] = failure(read);
        EXPECT_EQ(kind, "WorkbookGridError");
        EXPECT_EQ(message, "Could not read workbook 'many.xlsx': xl/sharedStrings.xml holds more than 4 shared strings, "
                           "more than the workbook may have cells")
            << message.toStdString();
    }
    // The limit is inclusive: five strings pass a limit of 5, and the same file was refused above
    // at 4. The two checks together pin the comparison to "more than".
    EXPECT_EQ(failure([&] { read_workbook_grid_fast(many, 5); }).first, "no error");
    EXPECT_EQ(failure([&] { read_workbook_grid(many, 5); }).first, "no error");
}

// A sheet whose relationship leads out of the package is refused by every reader, in
// the same words.
TEST(HostileWorkbooks, ASheetOutsideThePackageIsRefusedByEveryReader)
{
    QTemporaryDir dir;
    // A good worksheet does lie at the root of this package. A reader that dropped the surplus
    // '..' would find it and succeed, so the refusal must come from the resolved path and not from
    // a part that cannot be found.
    const QString path = write_zip(
        dir, QStringLiteral("outside.xlsx"),
        {{"[Content_Types].xml", CONTENT_TYPES},
         {"xl/_rels/workbook.xml.rels",
          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
          "worksheet\" Target=\"../../sheet1.xml\"/></Relationships>"},
         {"xl/workbook.xml", "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                             "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                             "<sheets><sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
         {"sheet1.xml", worksheet_xml(small_table())}});
    for (const Reader& reader : every_reader()) {
        const auto [kind, message] = failure([&] { reader.read(path); });
        EXPECT_EQ(kind, "WorkbookGridError") << reader.name;
        // The target is resolved against the folder of the workbook part: 'xl/' plus
        // '../../sheet1.xml' leaves '../sheet1.xml', one step above the package root. The message
        // quotes this resolved form, not the target as written.
        EXPECT_EQ(message, "Could not read workbook 'outside.xlsx': Sheet 'Data' points outside the workbook package "
                           "('../sheet1.xml'); the file is no complete workbook")
            << reader.name << ": " << message.toStdString();
    }
}

// A few bytes of XML can name a range of billions of positions. This test holds the readers to two
// rules: column ranges are cut to the worksheet and merged into one set, and the size of merges
// and links is counted against the cell limit before any position is made.
TEST(HostileWorkbooks, RangesAreClippedAndPaidForBeforeTheyAreExpanded)
{
    QTemporaryDir dir;
    // Twenty thousand whole-width hidden column ranges are one worksheet's columns.
    const QString cols = write_any_reader_workbook(
        dir, QStringLiteral("cols.xlsx"),
        {{"Data", worksheet_xml(small_table(), "<cols>" + repeat("<col min=\"1\" max=\"16384\" hidden=\"1\"/>", 20000)
                                                   + "<col min=\"0\" max=\"-5\" hidden=\"1\"/></cols>")}});
    // Both grid readers must give the same hidden columns. The braced list holds both results
    // until the loop ends, so the reference `hidden` inside the body stays valid.
    for (const WorkbookGrid& grid : {read_workbook_grid_fast(cols), read_workbook_grid(cols)}) {
        const auto& hidden = grid.sheets.at(0).hidden_columns();
        // The ranges add up to 20,000 × 16,384 = 327,680,000 columns, yet the result holds each of
        // the 16,384 once. The backward range from 0 to -5 adds nothing: the first column is still
        // 1 and the count is unchanged.
        ASSERT_EQ(hidden.size(), static_cast<std::size_t>(MAX_WORKSHEET_COLUMNS));
        EXPECT_EQ(hidden.front(), 1);
        EXPECT_EQ(hidden.back(), MAX_WORKSHEET_COLUMNS);
    }

    struct Case {
        const char* what;
        // Goes in as the third argument of worksheet_xml, for what follows the sheet's data, such
        // as merges and links. Column ranges and the dimension go in the second argument instead.
        std::string tail;
    };
    // One merge covers 2 columns by 1,000,000 rows, which is 2,000,000 positions and just at the
    // limit. A check of each range by itself would let all 1,000 pass; a running total over the
    // sheet is what stops them.
    const std::vector<Case> cases{
        // Each range alone fits the limit; together they would be a billion placeholders.
        {"overlapping merges", "<mergeCells>" + repeat("<mergeCell ref=\"A1:B1000000\"/>", 1000) + "</mergeCells>"},
        // One link over the whole worksheet would be 1.7e10 positions.
        {"whole-sheet link", "<hyperlinks><hyperlink ref=\"A1:XFD1048576\" location=\"Data!A1\"/></hyperlinks>"},
    };
    for (const Case& c : cases) {
        const QString path = write_any_reader_workbook(dir, QStringLiteral("ranges.xlsx"),
                                                       {{"Data", worksheet_xml(small_table(), {}, c.tail)}});
        for (const auto& read : std::vector<std::function<void()>>{[&] { read_workbook_grid_fast(path); },
                                                                    [&] { read_workbook_grid(path); }}) {
            const auto [kind, message] = failure(read);
            // The fast reader does not read links at all, so that case reads.
            if (kind == "no error") continue;
            // A kind of its own, apart from WorkbookGridError, marks a workbook that is too large
            // rather than damaged.
            EXPECT_EQ(kind, "WorkbookGridTooLargeError") << c.what;
            EXPECT_TRUE(message.contains(QStringLiteral("exceeding the safe analysis limit of 2,000,000")))
                << message.toStdString();
        }
        // The loop above skips a reader that reports no error, so by itself it would also pass if
        // neither reader refused anything. This line demands that the full reader refuses both
        // cases.
        EXPECT_EQ(failure([&] { read_workbook_grid(path); }).first, "WorkbookGridTooLargeError") << c.what;
    }
}

// The limit has to be kept across sheets. A counter that started again for each sheet would see
// 50,000 cells at a time and never reach 2,000,000.
TEST(HostileWorkbooks, OneCellBudgetForTheWholeWorkbook)
{
    QTemporaryDir dir;
    // Forty-one sheets of 50,000 cells each: each sheet alone is small, the workbook
    // as read is 2,050,000 cells.
    std::string rows;
    // 500 rows of 100 cells make 50,000 cells a sheet, and 41 × 50,000 = 2,050,000 is just past
    // the limit. The cells carry no reference, so they are counted by their order in the row.
    for (int r = 1; r <= 500; ++r) rows += "<row r=\"" + std::to_string(r) + "\">" + repeat("<c><v>1</v></c>", 100) + "</row>";
    const std::string part = worksheet_xml(rows);
    // Gives `count` sheets named S0, S1 and so on, each with the same XML. The warning checked
    // further down names 'S0', so the numbering from zero matters. `part` is captured by reference
    // and must outlive the lambda.
    const auto sheets = [&part](int count) {
        std::vector<AnyReaderSheet> out;
        for (int i = 0; i < count; ++i) out.push_back({"S" + std::to_string(i), part});
        return out;
    };
    const QString path = write_any_reader_workbook(dir, QStringLiteral("many.xlsx"), sheets(41));
    for (const Reader& reader : every_reader()) {
        const auto [kind, message] = failure([&] { reader.read(path); });
        EXPECT_EQ(kind, "WorkbookGridTooLargeError") << reader.name;
        EXPECT_TRUE(message.startsWith(QStringLiteral("The workbook holds more than 2,000,000 cells in all")))
            << reader.name << ": " << message.toStdString();
    }
    // Half as many sheets are read.
    const QString fewer = write_any_reader_workbook(dir, QStringLiteral("fewer.xlsx"), sheets(21));
    // 21 × 50,000 = 1,050,000 cells stay within the limit, so the refusal above is due to the
    // total and not to the number of sheets or the shape of a sheet.
    EXPECT_EQ(read_workbook_grid_fast(fewer).sheets.size(), 21u);

    // Sheet entries that all name one part read it once: the other entries are left
    // out, the first twenty named and the rest counted.
    auto entries = [](int count) {
        std::string out;
        // Starts at 1 because sheet S0 is written by the helper itself. Every extra entry points
        // at rId1, the relationship of S0, and so at the same worksheet part.
        for (int i = 1; i <= count; ++i) out += "<sheet name=\"S" + std::to_string(i) + "\" sheetId=\"9\" r:id=\"rId1\"/>";
        return out;
    };
    const QString shared = write_any_reader_workbook(dir, QStringLiteral("shared.xlsx"), sheets(1), {}, {}, entries(40));
    for (const WorkbookGrid& grid : {read_workbook_grid_fast(shared), read_workbook_grid(shared)}) {
        ASSERT_EQ(grid.sheets.size(), 1u);
        // Forty entries repeat the part: S1 to S20 get a warning each, and one last line stands
        // for the 40 - 20 = 20 others. That makes 21 warnings, so the list stays short however
        // many entries a file holds.
        ASSERT_EQ(grid.warnings.size(), 21);
        EXPECT_EQ(grid.warnings.front(), QStringLiteral("sheet 'S1' names the part 'xl/worksheets/sheet1.xml', which sheet "
                                                        "'S0' names before it; it is left out, and the other sheets are "
                                                        "read"));
        EXPECT_EQ(grid.warnings.back(),
                  QStringLiteral("20 more sheets are left out the same ways; the first 20 are named above"));
    }
    // The light readers must drop the repeated entries as well. Otherwise the quick import would
    // offer forty more copies of one table.
    EXPECT_EQ(read_xlsx_tables(shared).size(), 1u);
    EXPECT_EQ(inspect_excel_workbook(shared).size(), 1u);
}

// Positions come from the file as text and are also worked out by counting, so both ways can leave
// the worksheet or overflow. Each such number must end in an error that names the worksheet, and
// not in a wrapped or clipped position.
TEST(HostileWorkbooks, NumbersPastTheWorksheetOrSixtyFourBitsAreRefused)
{
    QTemporaryDir dir;
    struct Case {
        const char* what;
        std::string sheet_data;
        const char* expected;  // in every reader's message
    };
    // Two cases turn on counting. In the first, a row without a number follows row
    // 9223372036854775807, where adding one would overflow a signed 64-bit integer. In "row after
    // the last, counted", row 1048576 is valid and the unnumbered row after it becomes 1048577.
    // The twenty-digit number does not fit 64 bits at all, so the message can quote it only from
    // the text. XFE is column 16,385, one past XFD.
    const std::vector<Case> cases{
        {"last 64-bit row", "<row r=\"9223372036854775807\"><c><v>1</v></c></row><row><c><v>2</v></c></row>",
         "9223372036854775807"},
        {"row after the last", "<row r=\"1048577\"><c r=\"A1048577\"><v>1</v></c></row>", "1048577"},
        {"row after the last, counted", "<row r=\"1048576\"><c r=\"A1048576\"><v>1</v></c></row><row><c><v>2</v></c></row>",
         "1048577"},
        {"row zero", "<row r=\"0\"><c r=\"A1\"><v>1</v></c></row>", "0"},
        {"negative row", "<row r=\"-3\"><c r=\"A1\"><v>1</v></c></row>", "-3"},
        {"row number too long", "<row r=\"99999999999999999999\"><c r=\"A1\"><v>1</v></c></row>", "99999999999999999999"},
        {"column after the last", "<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>", "XFE1"},
    };
    for (const Case& c : cases) {
        const QString path =
            write_any_reader_workbook(dir, QStringLiteral("rows.xlsx"), {{"Data", worksheet_xml(c.sheet_data)}});
        for (const Reader& reader : every_reader()) {
            const auto [kind, message] = failure([&] { reader.read(path); });
            EXPECT_EQ(kind, "WorkbookGridError") << c.what << ", " << reader.name << ": " << message.toStdString();
            // The worksheet must be named even where the row number itself is bad and no cell has
            // been reached yet.
            EXPECT_TRUE(message.startsWith(QStringLiteral("Could not read workbook 'rows.xlsx': worksheet 'Data'")))
                << c.what << ", " << reader.name << ": " << message.toStdString();
            EXPECT_TRUE(message.contains(QString::fromUtf8(c.expected))) << c.what << ", " << reader.name;
        }
    }
    // A cell whose own reference lies outside the worksheet is named as written, not
    // by the last place read before it.
    const QString zero = write_any_reader_workbook(
        dir, QStringLiteral("zero.xlsx"),
        {{"Data", worksheet_xml("<row r=\"2\"><c r=\"B2\"><v>1</v></c></row><row r=\"3\"><c r=\"A0\"><v>1</v></c></row>")}});
    // B2 is read without trouble just before A0. A reader that reported its last good position
    // would blame cell B2, so the whole message is compared.
    EXPECT_EQ(failure([&] { read_workbook_grid(zero); }).second,
              "Could not read workbook 'zero.xlsx': worksheet 'Data', cell A0: Cell reference 'A0' lies outside the "
              "worksheet (columns A to XFD, rows 1 to 1,048,576); the file is damaged, so open it in a spreadsheet "
              "program and save it again");
    // Shifted references and durations at the 64-bit limit give errors, not wrapped numbers.
    EXPECT_EQ(shift_formula_references(QStringLiteral("A9223372036854775807+B2"), 1, 1), "#REF!+C3");
    // The reference sits in the last column and the last row, so a shift by one along either axis
    // leaves the worksheet. In the formula above, B2 moves to C3 while its neighbour becomes
    // #REF!: one bad reference does not spoil the rest.
    EXPECT_EQ(shift_formula_references(QStringLiteral("XFD1048576"), 1, 0), "#REF!");
    // The number of hours still fits a signed 64-bit integer, being its largest value, but turning
    // it into minutes or seconds would overflow. The error has to come from the conversion, not
    // from parsing the digits.
    const QString durations = write_any_reader_workbook(
        dir, QStringLiteral("span.xlsx"),
        {{"Data", worksheet_xml("<row r=\"1\"><c r=\"A1\" t=\"d\"><v>PT9223372036854775807H</v></c></row>")}});
    const auto [kind, message] = failure([&] { read_workbook_grid(durations); });
    EXPECT_EQ(kind, "WorkbookGridError");
    EXPECT_TRUE(message.contains(QStringLiteral("worksheet 'Data', cell A1: ISO duration"))) << message.toStdString();
}

// ---------------------------------------------------------------------------------
// Data lost without a word

TEST(CarelessWorkbooks, RowsAndCellsWithoutPositionsAreReadAlikeByEveryReader)
{
    QTemporaryDir dir;
    // Row 2 mixes both styles: three cells placed by counting, then one that names D2, which is
    // also where counting would put it. The empty row has to use up number 3, so that the S2
    // sample lands in row 4.
    const std::string table = "<row>" + inline_cell("", "Sample") + inline_cell("", "SiO2") + inline_cell("", "Na2O")
                              + inline_cell("", "K2O") + "</row><row>" + inline_cell("", "S1")
                              + "<c><v>50</v></c><c><v>3</v></c><c r=\"D2\"><v>1</v></c></row><row/><row>"
                              + inline_cell("", "S2") + "<c><v>51</v></c></row>";
    std::string without_r = table;
    // Removes the five characters of an empty r attribute wherever they occur. The attribute is
    // then absent rather than empty, and the reference r="D2" stays because its quotes are not
    // adjacent.
    for (std::size_t at; (at = without_r.find(" r=\"\"")) != std::string::npos;) without_r.erase(at, 5);
    const QString path =
        write_any_reader_workbook(dir, QStringLiteral("no_r.xlsx"), {{"Data", worksheet_xml(without_r)}});
    for (const WorkbookGrid& grid : {read_workbook_grid_fast(path), read_workbook_grid(path)}) {
        const SheetGrid& s = grid.sheets.at(0);
        // cell() gives a pointer, so this is an ASSERT: if the counted position is missing, the
        // test ends here instead of reading through a null pointer in the checks below.
        ASSERT_NE(s.cell(2, 2), nullptr);
        EXPECT_EQ(s.cell(1, 4)->raw_value(), WorkbookScalar(QStringLiteral("K2O")));
        // A whole number comes back as a 64-bit integer, so the expected value is built with that
        // type.
        EXPECT_EQ(s.cell(2, 2)->raw_value(), WorkbookScalar(std::int64_t{50}));
        EXPECT_EQ(s.cell(4, 1)->coordinate(), "A4");  // after the empty third row
        EXPECT_EQ(s.cell(4, 2)->raw_value(), WorkbookScalar(std::int64_t{51}));
    }
    const std::vector<ReadTable> tables = read_xlsx_tables(path);
    // The table holds S1 and S2 but no entry for the empty row, whereas the summary below still
    // reports the true row numbers 1, 2 and 4.
    ASSERT_EQ(tables.at(0).rows.size(), 2u);
    EXPECT_EQ(row_value(tables[0].rows[0], QStringLiteral("SiO2")), "50");
    EXPECT_EQ(row_value(tables[0].rows[1], QStringLiteral("SiO2")), "51");
    EXPECT_EQ(inspect_excel_workbook(path).at(0).row_numbers, (std::vector<std::int64_t>{1, 2, 4}));
    const std::vector<Dataset> datasets = import_geochem_datasets(path);
    ASSERT_EQ(datasets.at(0).samples.size(), 2u);
    EXPECT_EQ(datasets[0].samples[1]->value(QStringLiteral("SiO2")), 51.0);
}

TEST(CarelessWorkbooks, AStrayCellFarFromTheDataCostsOneCell)
{
    // Only stored cells count against the limit: a table with one stray cell at the
    // worksheet's last position, or a declared range over the whole worksheet, reads
    // in every reader and keeps its used range.
    QTemporaryDir dir;
    // The four cells of the small table plus one at the last position of the worksheet, which
    // gives the five stored cells expected below.
    const std::string stray = small_table() + "<row r=\"1048576\">" + inline_cell("XFD1048576", "note") + "</row>";
    struct Case {
        const char* what;
        std::string xml;
        // How many cells the sheet must really store. The declared dimension in the second case
        // adds none to the table's four.
        std::int64_t cells;
    };
    const std::vector<Case> cases{
        {"stray cell", worksheet_xml(stray), 5},
        {"whole-sheet dimension", worksheet_xml(small_table(), "<dimension ref=\"A1:XFD1048576\"/>"), 4},
    };
    for (const Case& c : cases) {
        const QString path = write_any_reader_workbook(dir, QStringLiteral("stray.xlsx"), {{"Data", c.xml}});
        for (const Reader& reader : every_reader()) EXPECT_EQ(failure([&] { reader.read(path); }).first, "no error") << c.what << ", " << reader.name;
        const WorkbookGrid fast = read_workbook_grid_fast(path);
        // A reference into `fast`, which therefore has to be a named variable that outlives the
        // checks on the sheet and its layout.
        const SheetGrid& sheet = fast.sheets.at(0);
        EXPECT_EQ(static_cast<std::int64_t>(sheet.cells().size()), c.cells) << c.what;
        // In the first case the used range comes from the stray cell, in the second from the
        // declared dimension alone. Code that walked max_row by max_column here would visit about
        // 17 billion positions, so work on a sheet should go by its stored cells.
        EXPECT_EQ(sheet.max_row(), MAX_WORKSHEET_ROWS) << c.what;
        EXPECT_EQ(sheet.max_column(), MAX_WORKSHEET_COLUMNS) << c.what;
        const LayoutAnalysis layout = detect_layout_candidates(sheet);
        ASSERT_NE(layout.best(), nullptr) << c.what;
        // Just the first two headers are compared, because the used range runs on to column XFD
        // and the layout may report more columns than the table has.
        EXPECT_EQ(layout.best()->composed_headers().mid(0, 2), (QStringList{"Sample", "SiO2"})) << c.what;
        const std::vector<Dataset> datasets = import_geochem_datasets(path);
        ASSERT_FALSE(datasets.empty()) << c.what;
        EXPECT_EQ(datasets.at(0).samples.at(0)->value(QStringLiteral("SiO2")), 50.0) << c.what;
    }
    // The limit still holds for what is stored: five stored cells against a limit of four.
    const QString path = write_any_reader_workbook(dir, QStringLiteral("stray.xlsx"), {{"Data", cases[0].xml}});
    for (const auto& read : std::vector<std::function<void()>>{[&] { read_workbook_grid_fast(path, 4); },
                                                                [&] { read_workbook_grid(path, 4); }}) {
        // Too many stored cells gives WorkbookGridTooLargeError, while too many shared strings,
        // tested earlier, gives the plain WorkbookGridError.
        const auto [kind, message] = failure(read);
        EXPECT_EQ(kind, "WorkbookGridTooLargeError");
        EXPECT_TRUE(message.contains(QStringLiteral("exceeding the safe analysis limit of 4"))) << message.toStdString();
    }
}

// Damage of this kind could be handled differently by each reader, for instance as an empty cell
// in one and an error in another. The test fixes one message and one way of naming sheets, so a
// preview and the import that follows it agree.
TEST(CarelessWorkbooks, OneRuleForDamagedReferencesInEveryReader)
{
    QTemporaryDir dir;
    // A shared-string index past the table names the worksheet and the cell everywhere.
    const QString shared = write_any_reader_workbook(
        dir, QStringLiteral("shared.xlsx"),
        {{"Data", worksheet_xml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>5</v></c></row>")}},
        "<si><t>Sample</t></si>");
    // The table holds one string, so index 0 is its one valid entry. A1 uses it and reads well;
    // index 5 in B1 must be reported with that cell's own position.
    for (const Reader& reader : every_reader()) {
        const auto [kind, message] = failure([&] { reader.read(shared); });
        EXPECT_EQ(kind, "WorkbookGridError") << reader.name;
        EXPECT_EQ(message, "Could not read workbook 'shared.xlsx': worksheet 'Data', cell B1: shared string 5 is named, "
                           "but the workbook's table of shared strings holds 1; the file is damaged")
            << reader.name;
    }
    // Two sheets of one name (any case) and a sheet without a name get the same names everywhere.
    const QString names = write_any_reader_workbook(dir, QStringLiteral("names.xlsx"),
                                                    {{"Data", worksheet_xml(small_table())},
                                                     {"data", worksheet_xml(small_table())},
                                                     {"Data", worksheet_xml(small_table())}});
    // Names are compared without regard to case but keep the case they were written in. The second
    // sheet, 'data', clashes with 'Data' and becomes 'data1'. For the third, 'Data1' would differ
    // from 'data1' in case alone, so it becomes 'Data2'.
    const QStringList expected{QStringLiteral("Data"), QStringLiteral("data1"), QStringLiteral("Data2")};
    for (const WorkbookGrid& grid : {read_workbook_grid_fast(names), read_workbook_grid(names)}) {
        QStringList got;
        for (const SheetGrid& s : grid.sheets) got.append(s.name());
        EXPECT_EQ(got, expected);
    }
    QStringList light;
    for (const ExcelSheetSummary& s : inspect_excel_workbook(names)) light.append(s.name);
    EXPECT_EQ(light, expected);
    // The name stored with each dataset must match the grid and the summary, since it is what ties
    // an imported dataset back to its sheet.
    QStringList imported;
    for (const Dataset& d : import_geochem_datasets(names)) imported.append(d.source_sheet_name);
    EXPECT_EQ(imported, expected);
}

TEST(CarelessTables, NonFiniteReadingsAreMissingValuesWithTheSameWarning)
{
    QTemporaryDir dir;
    // A detection limit too large for a double is no limit (it used to read as 0).
    const QByteArray huge_limit = "<1" + QByteArray(400, '0');
    // S1 to S5 each carry an SiO2 reading that is no finite number; 1e999 and a limit of 1
    // followed by 400 zeros both exceed the largest double, about 1.8e308. S6 has a good SiO2
    // value, and its infinite Depth tests the extra column.
    const QString path = write_bytes(dir, "lab.csv",
                                     "Sample,SiO2,Na2O,K2O,Depth\n"
                                     "S1,nan,1,1,1e999\nS2,inf,1,1,2\nS3,-inf,1,1,3\nS4,1e999,1,1,4\n"
                                     "S5," + huge_limit + ",1,1,5\nS6,48.5,1,1,-Infinity\n");
    const Dataset dataset = import_geochem_file(path);
    ASSERT_EQ(dataset.samples.size(), 6u);
    // In the order of samples S1 to S5, so that index i here matches samples[i]. S6 has no entry
    // because its reading is valid.
    const QString raw[] = {QStringLiteral("nan"), QStringLiteral("inf"), QStringLiteral("-inf"), QStringLiteral("1e999"),
                           QString::fromLatin1(huge_limit)};
    // S5 must not be stored as "below the limit" either: a limit that is not finite says nothing
    // about the sample.
    EXPECT_TRUE(dataset.samples[4]->censored_values.empty());
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(dataset.samples[static_cast<std::size_t>(i)]->value(QStringLiteral("SiO2")).has_value()) << raw[i].toStdString();
        // The header is row 1 of the file, so sample i stands in row i + 2 and is called S(i + 1).
        // For i = 3 the text is "Row 5: invalid SiO2 value '1e999' for sample S4." The warning
        // quotes the reading as written, so the user can find it in the file.
        const QString warning =
            QStringLiteral("Row %1: invalid SiO2 value '%2' for sample S%3.").arg(i + 2).arg(raw[i]).arg(i + 1);
        EXPECT_TRUE(dataset.warnings.contains(warning)) << warning.toStdString();
    }
    EXPECT_EQ(dataset.samples[5]->value(QStringLiteral("SiO2")), 48.5);
    // An extra column keeps its text and gets no infinite number either.
    EXPECT_FALSE(dataset.samples[0]->value(QStringLiteral("Depth")).has_value());
    EXPECT_FALSE(dataset.samples[5]->value(QStringLiteral("Depth")).has_value());
    // The number is refused but the text is kept, so nothing the user typed is lost.
    EXPECT_EQ(dataset.samples[0]->extra_values.at(QStringLiteral("Depth")), "1e999");
}

// ---------------------------------------------------------------------------------
// CSV and JSON at scale: counts from the file never multiply into memory

TEST(HostileTables, WideHeadersAndShortLinesAreBounded)
{
    QTemporaryDir dir;
    // A header of 100,000 columns over 100,000 one-character lines would be 10^10 cells.
    QByteArray wide = "Sample";
    // 'Sample' and c1 to c99999 make exactly 100,000 columns, the number the message must give.
    for (int c = 1; c < 100000; ++c) wide += ",c" + QByteArray::number(c);
    wide += '\n';
    // Fills 200,000 newlines and replaces each pair by "1" and a newline. The replacement is as
    // long as what it replaces, which leaves 100,000 lines of one character.
    const QByteArray lines = QByteArray(100000 * 2, '\n').replace("\n\n", "1\n");
    const QString path = write_bytes(dir, "wide.csv", wide + lines);
    for (const auto& read : std::vector<std::function<void()>>{[&] { import_geochem_datasets(path); },
                                                                [&] { read_csv_table(path); }}) {
        const auto [kind, message] = failure(read);
        EXPECT_EQ(kind, "InvalidValueError");
        // With 100,000 columns, 20 full rows already make 2,000,000 cells. The file itself stays
        // small because its lines are short, so the limit has to count the cells a row would be
        // filled up to, not the fields present in it.
        EXPECT_TRUE(message.startsWith(QStringLiteral("File 'wide.csv' would make more than 2,000,000 table cells "
                                                      "(100,000 columns in its header)")))
            << message.toStdString();
    }
    // Many repeated headers are renamed in one pass each, and every column is kept.
    QByteArray repeated = "Sample";
    for (int c = 0; c < 30000; ++c) repeated += ",Ba";
    // 'S1' followed by 30,000 commas gives 30,001 fields, one for each header, all but the first
    // empty.
    const QString many = write_bytes(dir, "many.csv", repeated + "\nS1" + QByteArray(30000, ',') + "\n");
    const ReadTable table = read_csv_table(many);
    ASSERT_EQ(table.rows.size(), 1u);
    EXPECT_EQ(table.rows[0].size(), 30001u);
    // The first 'Ba' keeps its name and the other 29,999 are renamed with a warning each. Their
    // numbers run from 2 to 30000, so the last one is 'Ba (30000)'.
    EXPECT_EQ(table.warnings.size(), 29999);
    EXPECT_TRUE(table.warnings.last().endsWith(QStringLiteral("imported as 'Ba (30000)'.")));
    EXPECT_EQ(import_geochem_file(many).imported_columns.size(), 30001);
}

TEST(HostileJson, ManyKeysKeepTheFirstPositionOfARepeatedKey)
{
    QByteArray text = "{";
    // Each pair ends with a comma, including the last, because the two repeated keys are added
    // straight after the loop.
    for (int k = 0; k < 100000; ++k) text += "\"k" + QByteArray::number(k) + "\": " + QByteArray::number(k) + ", ";
    text += "\"k5\": \"last\", \"k0\": null}";
    const Record record = parse_json(text);
    // 100,002 pairs are written, but k5 and k0 occur twice, so 100,000 entries remain. A repeated
    // key takes its last value and stays where it first stood.
    ASSERT_EQ(record.size(), 100000u);
    EXPECT_EQ(record.begin().key(), "k0");
    EXPECT_TRUE(record.begin().value().is_null());
    EXPECT_EQ(std::next(record.begin(), 5).key(), "k5");
    EXPECT_EQ(record.at("k5"), "last");
    // Shows that the repeats were not moved to the end: the last entry is still the last new key,
    // although k5 and k0 follow it in the text.
    EXPECT_EQ((--record.end()).key(), "k99999");
    EXPECT_EQ(parse_json(dump_json(record)), record);
}

// Bad text can come as an escape or as raw bytes, and the two get different messages. Letting
// either through would put strings into the program that cannot be written back as UTF-8.
TEST(HostileJson, TextThatIsNoUnicodeIsRefusedWithItsPosition)
{
    struct Case {
        const char* what;
        QByteArray text;
        const char* message;
    };
    const std::vector<Case> cases{
        {"lone high surrogate", "[\"a\\ud800\"]", "the escape at line 1, column 4 names only half of a character pair"},
        {"lone low surrogate", "[\"\\udc00b\"]", "the escape at line 1, column 3 names only half of a character pair"},
        {"reversed pair", "[\"\\udc00\\ud800\"]", "the escape at line 1, column 3 names only half of a character pair"},
        {"overlong slash", "[\"\xc0\xaf\"]", "the bytes at line 1, column 3 are not UTF-8 text"},
        {"overlong three bytes", "[\"\xe0\x80\xaf\"]", "the bytes at line 1, column 3 are not UTF-8 text"},
        {"overlong four bytes", "{\"\xf0\x80\x80\xaf\": 1}", "the bytes at line 1, column 3 are not UTF-8 text"},
        {"encoded surrogate", "[\"\xed\xa0\x80\"]", "the bytes at line 1, column 3 are not UTF-8 text"},
        {"above U+10FFFF", "[\"\xf4\x90\x80\x80\"]", "the bytes at line 1, column 3 are not UTF-8 text"},
        {"five-byte form", "[\"\xf8\x88\x80\x80\x80\"]", "the bytes at line 1, column 3 are not UTF-8 text"},
        {"truncated", "\n[\"ab\xe2\x82\"]", "the bytes at line 2, column 5 are not UTF-8 text"},
    };
    for (const Case& c : cases) {
        const auto [kind, message] = failure([&] { parse_json(c.text); });
        EXPECT_EQ(kind, "JsonSyntaxError") << c.what;
        EXPECT_EQ(message, QString::fromUtf8(c.message)) << c.what;
    }
    // The largest code point, a proper pair and three-byte text still read and write back.
    const Record ok = parse_json("[\"\xf4\x8f\xbf\xbf\", \"\\ud83d\\ude00\", \"\xe2\x82\xac\"]");
    EXPECT_EQ(parse_json(dump_json(ok)), ok);
    // The pair of escapes must become one code point and not two halves: 0x10000 + 0x3D × 0x400 +
    // 0x200 = 0x1F600, which UTF-8 writes in these four bytes.
    EXPECT_EQ(ok[1].get<std::string>(), "\xf0\x9f\x98\x80");
}

// ---------------------------------------------------------------------------------
// Messages a geochemist can act on

TEST(ReaderMessages, NameTheFileAndSayWhatToDo)
{
    QTemporaryDir dir;
    // A folder with a workbook's extension passes any check of the name alone, so the readers have
    // to notice it when they open the path.
    QDir(dir.path()).mkdir(QStringLiteral("folder.xlsx"));
    const QString folder = dir.filePath(QStringLiteral("folder.xlsx"));
    // Starts with the signature of a ZIP entry, then filler, so the file looks like a workbook cut
    // off early. The length 8 is given because the header holds zero bytes, at which a plain
    // literal would end.
    const QString truncated = write_bytes(dir, "cut.xlsx", QByteArray("PK\x03\x04\x14\x00\x00\x00", 8) + QByteArray(40, 'x'));
    const QString not_zip = write_bytes(dir, "text.xlsx", "Sample,SiO2\nS1,50\n");
    const QString no_types = write_zip(dir, QStringLiteral("bare.xlsx"), {{"xl/workbook.xml", "<workbook/>"}});
    struct Case {
        QString path;
        // The bare file name expected in the message; a geochemist should not have to read the
        // full temporary path.
        const char* file;
        const char* hint;
    };
    // Each hint is the part of the message that tells the user what is wrong or what to do next.
    // The wording around it may differ, so these checks look for the hint anywhere after the fixed
    // opening.
    const std::vector<Case> cases{
        {folder, "folder.xlsx", "is a folder, not a workbook file"},
        {truncated, "cut.xlsx", "save it again"},
        {not_zip, "text.xlsx", "save it again as .xlsx"},
        {no_types, "bare.xlsx", "no complete workbook"},
    };
    for (const Case& c : cases) {
        for (const Reader& reader : every_reader()) {
            const auto [kind, message] = failure([&] { reader.read(c.path); });
            EXPECT_EQ(kind, "WorkbookGridError") << c.file << ", " << reader.name;
            EXPECT_TRUE(message.startsWith(QStringLiteral("Could not read workbook '") + QString::fromUtf8(c.file)
                                           + QStringLiteral("': ")))
                << reader.name << ": " << message.toStdString();
            EXPECT_TRUE(message.contains(QString::fromUtf8(c.hint))) << reader.name << ": " << message.toStdString();
        }
    }
    // A CSV file in another encoding says how to save it.
    const QString latin1 = write_bytes(dir, "latin1.csv", "Sample,Litolog\xed" "a\nS1,basalto\n");
    // The first two bytes are the byte order mark of little-endian UTF-16. The length is passed
    // because every second byte of the letters is zero.
    const QString utf16 = write_bytes(dir, "utf16.csv", QByteArray("\xff\xfeS\0a\0", 6));
    // In UTF-8 the byte 0xED opens a sequence of three bytes, but here a plain 'a' follows, so the
    // text cannot be UTF-8. There is no byte order mark either, which leaves an older one-byte
    // encoding as the likely cause.
    EXPECT_EQ(failure([&] { import_geochem_datasets(latin1); }).second,
              "File 'latin1.csv' is not valid UTF-8 text. It looks like text in an older encoding (such as Latin-1 or "
              "Windows-1252). Save it again as \"CSV UTF-8\" and import that file.");
    EXPECT_TRUE(failure([&] { import_geochem_datasets(utf16); }).second.contains(QStringLiteral("UTF-16")));
    // The import must pass on the same kind of error as the workbook readers do, so that callers
    // can treat a bad workbook alike on either road.
    EXPECT_EQ(failure([&] { import_geochem_datasets(dir.filePath(QStringLiteral("folder.xlsx"))); }).first,
              "WorkbookGridError");
}

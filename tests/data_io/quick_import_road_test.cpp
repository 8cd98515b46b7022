// The quick import of a workbook reads its sheets straight into flat tables instead of
// header-keyed rows. Both roads must give the same datasets (samples, warnings, source
// fields) or the same refusal word for word, and the same identifier questions.

#include "core/errors.h"
#include "data_io/entry/geochem_import.h"
#include "data_io/rows/quick_sheet_table.h"
#include "package_builder.h"
#include "qstring_printer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <functional>

using namespace varonite;
using varonite::testing::AnyReaderSheet;
using varonite::testing::for_each_fixture_workbook;
using varonite::testing::for_each_mutated_workbook;
using varonite::testing::worksheet_xml;
using varonite::testing::write_any_reader_workbook;

namespace {

// Either `value` is set and `error` is empty, or a refusal left `value` empty and its text in
// `error`.
template <typename T>
struct Outcome {
    std::optional<T> value;
    QString error;  // kind and message
};

// Only VaroniteError counts as a refusal; any other exception passes through and fails the test.
// The result type has to be named at the call, as in outcome_of<Datasets>, because it cannot be
// deduced from a lambda.
template <typename T>
Outcome<T> outcome_of(const std::function<T()>& run)
{
    Outcome<T> out;
    try {
        out.value = run();
    } catch (const VaroniteError& error) {
        out.error = QString::fromLatin1(error.kind_name()) + QStringLiteral(": ") + error.message();
    }
    return out;
}

// Sample ids are handed out afresh by every import: left out of the comparison.
std::vector<Dataset> without_sample_ids(std::vector<Dataset> datasets)
{
    for (Dataset& dataset : datasets)
        for (auto& sample : dataset.samples) sample->sample_id.clear();
    return datasets;
}

// Gets the identifier questions by reading the sheets into header-keyed rows and asking about each
// table in turn. Tables that raise no question add nothing, and a refusal while reading is left to
// outcome_of in the caller.
std::vector<IdentifierFallbackRequest> requests_through_rows(const QString& path)
{
    std::vector<IdentifierFallbackRequest> out;
    for (const ReadTable& table : read_xlsx_tables(path))
        if (auto request = identifier_fallback_request_for_rows(table.rows, table.sheet_name))
            out.push_back(std::move(*request));
    return out;
}

// Imports `path` on both roads, expects the same answer and returns the direct one's.
Outcome<std::vector<Dataset>> expect_same_import(const QString& path, const std::optional<ImportOptions>& options = {})
{
    using Datasets = std::vector<Dataset>;
    // Each road runs in its own outcome_of, so a refusal on one does not keep the other from
    // running and being compared.
    const auto direct = outcome_of<Datasets>([&] { return without_sample_ids(datasets_from_xlsx(path, options)); });
    const auto rows =
        outcome_of<Datasets>([&] { return without_sample_ids(detail::datasets_from_xlsx_rows(path, options)); });
    EXPECT_EQ(direct.error, rows.error) << path.toStdString();
    EXPECT_EQ(direct.value.has_value(), rows.value.has_value()) << path.toStdString();
    if (direct.value && rows.value) {
        EXPECT_EQ(direct.value->size(), rows.value->size());
        // EXPECT lets the function go on after the sizes differ, hence the limit at the shorter
        // list.
        for (std::size_t i = 0; i < std::min(direct.value->size(), rows.value->size()); ++i) {
            const Dataset& a = (*direct.value)[i];
            const Dataset& b = (*rows.value)[i];
            // Warnings and sample counts are compared first because their failures print what
            // differs; the full comparison can only say that something does.
            EXPECT_EQ(a.warnings.join(u'\n'), b.warnings.join(u'\n')) << path.toStdString();
            EXPECT_EQ(a.samples.size(), b.samples.size()) << path.toStdString();
            EXPECT_TRUE(a == b) << path.toStdString() << " dataset " << i;
        }
    }
    using Requests = std::vector<IdentifierFallbackRequest>;
    // The questions take no `options`, and they are compared whether or not the import above was
    // refused.
    const auto asked = outcome_of<Requests>([&] { return identifier_fallback_requests(path); });
    const auto asked_through_rows = outcome_of<Requests>([&] { return requests_through_rows(path); });
    EXPECT_EQ(asked.error, asked_through_rows.error) << path.toStdString();
    EXPECT_TRUE(asked.value == asked_through_rows.value) << path.toStdString();
    return direct;
}

// Cells refer to these items by position, counted from 0: 0 is Sample, 1 is SiO2, 2 the
// below-detection text, 3 the padded basalt and 6 the "12 km". New items belong at the end, or the
// indexes used in the cases shift. Item 3 needs xml:space="preserve" to mark its blanks as part of
// the text.
const std::string STRINGS = "<si><t>Sample</t></si><si><t>SiO2</t></si><si><t>&lt;0.01</t></si>"
                            "<si><t xml:space=\"preserve\"> basalt </t></si><si><t>a_xD800_b</t></si>"
                            "<si><t>Distance (km)</t></si><si><t>12 km</t></si>";

QString one_sheet(const QTemporaryDir& dir, const QString& name, const std::string& sheet_data)
{
    return write_any_reader_workbook(dir, name, {AnyReaderSheet{"Data", worksheet_xml(sheet_data)}}, STRINGS);
}

std::string row(int r, const std::string& cells)
{
    return "<row r=\"" + std::to_string(r) + "\">" + cells + "</row>";
}
// None of these cell helpers escape or check anything: a "<" has to arrive as "&lt;", and an odd
// value such as "0x10" reaches the readers as written, which several cases rely on.
std::string num(const std::string& ref, const std::string& value) { return "<c r=\"" + ref + "\"><v>" + value + "</v></c>"; }
std::string str(const std::string& ref, const std::string& text)
{
    return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}
// `index` is not held to the range of STRINGS, so a case can point past the table, as the one with
// 99 does.
std::string shared(const std::string& ref, int index)
{
    return "<c r=\"" + ref + "\" t=\"s\"><v>" + std::to_string(index) + "</v></c>";
}

// A header the import recognises, for the cases about the data rows.
const std::string HEADER = row(1, shared("A1", 0) + shared("B1", 1) + str("C1", "Na2O") + str("D1", "K2O")
                                      + str("E1", "Rb") + str("F1", "Note"));

}  // namespace

TEST(QuickImportRoad, SameDatasetsAsThroughRowsOnEveryFixtureWorkbookAndFuzzInput)
{
    int with_samples = 0;
    const int files = for_each_fixture_workbook([&](const QString& copy) {
        const auto read = expect_same_import(copy);
        if (read.value)
            for (const Dataset& dataset : *read.value) with_samples += dataset.samples.empty() ? 0 : 1;
    });
    // A wrong fixtures folder would give no files and so no differences; the minimum catches that.
    EXPECT_GE(files, 10);
    EXPECT_GE(with_samples, 2);  // the comparison reaches samples, not only refusals
}

TEST(QuickImportRoad, CellsRowsAndHeadersAsTheRowsHoldThem)
{
    struct Case {
        const char* what;
        std::string sheet_data;
    };
    // XFD is the last column, number 16,384. One cell there in each of 130 rows makes 130 x 16,384
    // = 2,129,920 cells once every row is filled up to it, out of very little XML.
    std::string wide_rows;
    for (int r = 1; r <= 130; ++r) wide_rows += row(r, num("XFD" + std::to_string(r), "1"));
    // The cases hold no expected values: each only has to come out alike on both roads. A case
    // under "Refused alike" would therefore also pass if both roads began to accept it. In the
    // non-ASCII case the literal is split after \xB1 because the 2 that follows would otherwise be
    // read as part of the hex escape.
    const std::vector<Case> cases{
        {"numbers of every form, below-detection texts and invalid values",
         HEADER + row(2, shared("A2", 2) + num("B2", "48.25") + num("C2", " 3.5 ") + num("D2", "1e-3")
                             + shared("E2", 2) + num("F2", "1E+400"))
             + row(3, str("A3", "S-2") + str("B3", "48,5") + str("C3", "&lt;0.5") + num("D3", "-0") + str("E3", "n.d.")
                          + num("F3", ".5"))
             + row(4, str("A4", "S-3") + num("B4", "1e-400") + num("C4", "nan") + num("D4", "0x10")
                          + num("E4", "12.") + num("F4", "+3"))},
        {"booleans, errors, formula results and empty values",
         HEADER + row(2, str("A2", "S-1") + "<c r=\"B2\" t=\"b\"><v>1</v></c><c r=\"C2\" t=\"e\"><v>#N/A</v></c>"
                             + "<c r=\"D2\" t=\"str\"><f>X</f><v>4.5</v></c><c r=\"E2\"><f>Y</f></c><c r=\"F2\"><v/></c>")},
        {"repeated, blank and padded header names",
         row(1, str("A1", " Sample ") + str("B1", "SiO2") + str("C1", "SiO2") + str("E1", "SiO2 (2)") + str("F1", "  ")
                    + str("G1", "K2O"))
             + row(2, str("A2", "S-1") + num("B2", "50") + num("C2", "51") + num("D2", "9") + num("E2", "52")
                          + num("G2", "3"))},
        {"short rows, cells past the header, repeated cells and rows without positions",
         HEADER + row(2, str("A2", "S-1") + num("B2", "50") + num("B2", "55") + num("H2", "7"))
             + "<row><c><v>6</v></c><c><v>50</v></c><c/><c t=\"inlineStr\"/></row><row/>"
             + row(9, "<c r=\"B9\"><v>1</v></c>") + row(10, num("F10", "x"))},
        {"a header below blank rows, text that needs trimming and escapes",
         "<row r=\"1\"/>" + row(3, str("A3", "Sample") + str("B3", "SiO2") + str("C3", "Na2O"))
             + row(4, shared("A4", 3) + num("B4", "50") + str("C4", "a_x000D_b"))
             + row(5, shared("A5", 4) + num("B5", "51") + str("C5", "\t7 "))
             + row(6, shared("A6", 3) + num("B6", "52") + num("C6", "8"))},
        {"a distance column recognised by its values",
         row(1, shared("A1", 0) + shared("B1", 1) + str("C1", "Dist")) + row(2, str("A2", "S-1") + num("B2", "50") + shared("C2", 6))
             + row(3, str("A3", "S-2") + num("B3", "51") + num("C3", "4"))},
        {"no sample column: the identifier question",
         row(1, str("A1", "Code") + shared("B1", 1) + str("C1", "Na2O") + str("D1", "K2O"))
             + row(2, str("A2", "X-1") + num("B2", "50") + num("C2", "3") + num("D2", "1"))
             + row(3, str("A3", "X-2") + num("B3", "51") + num("C3", "3") + num("D3", "1"))},
        {"only a header", HEADER},
        {"no rows at all", ""},
        {"non-ASCII letters in cell positions", HEADER + row(2, "<c r=\"\xC4\xB1" "2\"><v>4</v></c>" + str("A2", "S-1"))},
        {"left to Expat: a comment between the cells", HEADER + "<!-- x -->" + row(2, str("A2", "S-1") + num("B2", "50"))},
        // Refused alike.
        {"a shared string past the table", HEADER + row(2, shared("A2", 99))},
        {"a shared string index that is no number", HEADER + row(2, "<c r=\"A2\" t=\"s\"><v>1.5</v></c>")},
        {"a row past the worksheet", HEADER + row(1048577, num("A1048577", "1"))},
        {"a row number that is no number", HEADER + "<row r=\"2x\"><c><v>1</v></c></row>"},
        {"a column past the worksheet", HEADER + row(2, num("XFE2", "1"))},
        {"more cells than a table may hold", wide_rows},
        {"malformed XML after the cells", HEADER + row(2, str("A2", "S-1")) + "<row>"},
    };
    QTemporaryDir dir;
    int n = 0;
    for (const Case& c : cases) {
        // The checks sit inside expect_same_import, which reports only the path; the trace adds
        // which case it was.
        SCOPED_TRACE(c.what);
        expect_same_import(one_sheet(dir, QStringLiteral("case%1.xlsx").arg(n++), c.sheet_data));
    }
    // A value that no header names cannot be imported; both roads say which column held it.
    const auto told = expect_same_import(
        one_sheet(dir, QStringLiteral("unheaded.xlsx"), HEADER + row(2, str("A2", "S-1") + num("B2", "50") + num("H2", "7"))));
    // HEADER names the columns A to F and the 7 stands in H, the eighth column, hence the 8 in the
    // warning. The empty column G is not listed. ASSERT keeps the front() calls below from running
    // on nothing.
    ASSERT_TRUE(told.value.has_value() && !told.value->empty());
    EXPECT_TRUE(told.value->front().warnings.join(u'\n').contains(
        QStringLiteral("Columns without a header hold values that were not imported: 8.")))
        << told.value->front().warnings.join(u'\n').toStdString();
}

TEST(QuickImportRoad, SheetsShareOneCellBudgetAndOptionsApplyPerSheet)
{
    QTemporaryDir dir;
    std::string data = HEADER;
    // Rows 2 to 400 make 399 samples. The remainder by 350 repeats names, with row 352 being S-2
    // again, so the count below also shows that samples of one name are not merged. Every seventh
    // row holds a below-detection text in C, which gives the censored-value option something to
    // act on.
    for (int r = 2; r <= 400; ++r) {
        const std::string n = std::to_string(r);
        data += row(r, str("A" + n, "S-" + std::to_string(r % 350)) + num("B" + n, std::to_string(40 + r % 30))
                           + (r % 7 == 0 ? shared("C" + n, 2) : num("C" + n, "3.5")) + num("D" + n, "1")
                           + num("E" + n, std::to_string(r)) + str("F" + n, "n" + std::to_string(r % 3)));
    }
    const QString path = write_any_reader_workbook(
        dir, QStringLiteral("two.xlsx"),
        {AnyReaderSheet{"One", worksheet_xml(data)}, AnyReaderSheet{"Two", worksheet_xml(data)},
         AnyReaderSheet{"Empty", worksheet_xml("")}},
        STRINGS);
    const auto plain = expect_same_import(path);
    ASSERT_TRUE(plain.value);
    // Three, because the sheet without rows still gives a dataset.
    ASSERT_EQ(plain.value->size(), 3u);
    EXPECT_EQ(plain.value->at(1).samples.size(), 399u);

    // Each of the three sheets gets a different option, so both roads have to look options up by
    // sheet name.
    ImportOptions options;
    options.censored_value_handling_by_sheet.insert_or_assign(QStringLiteral("One"), QStringLiteral("missing"));
    options.always_generate_names_by_sheet.insert(QStringLiteral("Two"));
    options.skip_sheets.insert(QStringLiteral("Empty"));
    expect_same_import(path, options);
    ImportOptions unknown_rule;
    unknown_rule.censored_value_handling_by_sheet.insert_or_assign(QStringLiteral("Two"), QStringLiteral("nonsense"));
    // An unknown handling name must be refused; expect_same_import has already checked that both
    // roads do so in the same words.
    const auto refused = expect_same_import(path, unknown_rule);
    EXPECT_FALSE(refused.error.isEmpty());

    // Two sheets of 1.2 million cells each: the second runs out of the shared budget.
    std::string bigger;
    // ABC is column 26 x 26 + 2 x 26 + 3 = 731, so 1650 rows make 1,206,150 cells a sheet and
    // 2,412,300 in all. Nearly all of them are the empty cells before ABC, which the file does not
    // write.
    for (int r = 1; r <= 1650; ++r) bigger += row(r, num("ABC" + std::to_string(r), "1"));  // 731 cells a row
    const QString heavy = write_any_reader_workbook(
        dir, QStringLiteral("heavy.xlsx"),
        {AnyReaderSheet{"A", worksheet_xml(bigger)}, AnyReaderSheet{"B", worksheet_xml(bigger)}});
    const auto exhausted = expect_same_import(heavy);
    EXPECT_FALSE(exhausted.error.isEmpty());
}

TEST(QuickImportRoad, MutatedWorksheetsGiveTheSameImport)
{
    std::string data = HEADER;
    // Each row mixes an escaped "&", plain numbers, shared strings and a formula with its stored
    // value, so the damage can fall on any of these kinds of markup.
    for (int r = 2; r <= 10; ++r) {
        const std::string n = std::to_string(r);
        data += row(r, str("A" + n, "S&amp;" + n) + num("B" + n, "4" + n + ".5") + shared("C" + n, 2)
                           + "<c r=\"D" + n + "\"><f>A1</f><v>2.5</v></c>" + num("E" + n, "7") + shared("F" + n, 3));
    }
    // The merged cells add markup after sheetData, so damage can also fall past the last row.
    const std::string sheet = worksheet_xml(data, {}, "<mergeCells><mergeCell ref=\"A1:A2\"/></mergeCells>");
    // Letters such as r, c, v and s occur in the tags and attributes of a sheet, so a swap can
    // turn one name into another as well as break the markup. A change in the length of this text
    // changes the damage that the seed leads to. Keep a character that is no hex digit after \xEF,
    // or it joins the escape.
    const std::string alphabet = "<>/=\"'&;#x]!?: \r\n\t\x01\x80\xC3\xEFrcvftis0A9,.-e";
    for_each_mutated_workbook(sheet, STRINGS, 3738, 300, alphabet,
                              [](const QString& path) { expect_same_import(path); });
}

TEST(QuickImportRoad, AWideHeaderOverShortRowsIsRefusedBeforeItsEmptyCellsAreMade)
{
    // 16,384 named columns over rows of one cell each: every row would hold 16,383
    // empty cells, a few bytes of worksheet for a hundred kilobytes of table. Their
    // budget (lowered here) is shared by the sheets of a workbook.
    std::string header = "<row r=\"1\">";
    // The cells carry no positions, so each one takes the column after the cell before it and the
    // header fills columns 1 to 16,384.
    for (int c = 0; c < 16384; ++c) header += "<c t=\"inlineStr\"><is><t>h" + std::to_string(c) + "</t></is></c>";
    header += "</row>";
    auto sheet = [&](int rows) {
        std::string data = header;
        for (int r = 0; r < rows; ++r) data += "<row><c t=\"inlineStr\"><is><t>S" + std::to_string(r) + "</t></is></c></row>";
        return worksheet_xml(data);
    };
    QTemporaryDir dir;
    const QString path = write_any_reader_workbook(
        dir, QStringLiteral("wide.xlsx"), {AnyReaderSheet{"One", sheet(4)}, AnyReaderSheet{"Two", sheet(4)}});
    // Each data row lacks 16,383 cells, and two sheets of four rows make eight such rows, so 8 x
    // 16,383 = 131,064 is exactly enough. The header row has no empty cells and is not counted in
    // `rows`.
    const std::vector<QuickSheetTable> read = read_quick_sheet_tables(path, 8 * 16383);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read.back().rows, 4u);
    EXPECT_EQ(read.back().cells.size(), 4u * 16384u);
    try {
        // One less, 131,063, gives out at the very last row: the header is row 1, so the fourth
        // data row of 'Two' is row 5. That the message names 'Two' shows the budget carrying over
        // from 'One', as each sheet alone needs only 65,532.
        read_quick_sheet_tables(path, 8 * 16383 - 1);
        ADD_FAILURE() << "a wide header over short rows was read beyond its budget";
    } catch (const WorkbookGridError& error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("worksheet 'Two', row 5"))) << error.message().toStdString();
        EXPECT_TRUE(error.message().contains(QStringLiteral("16,384 columns would hold more than 131,063 empty cells")))
            << error.message().toStdString();
    }
    // The quick import's own budget admits an ordinary sparse table of this width.
    const std::vector<Dataset> imported = datasets_from_xlsx(path);
    ASSERT_EQ(imported.size(), 2u);
    // Every named column is listed as imported, although only the first one holds values.
    EXPECT_EQ(imported.front().imported_columns.size(), 16384);
}

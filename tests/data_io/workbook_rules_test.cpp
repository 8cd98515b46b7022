// The rules the three workbook readers share: the same small workbooks go through the
// fast grid reader, the full-fidelity reader and the light reader of the quick import,
// and each must give the same answer.

#include "core/errors.h"
#include "data_io/entry/geochem_import.h"
#include "data_io/readers/workbook_fast_reader.h"
#include "data_io/readers/workbook_grid.h"
#include "data_io/readers/workbook_object_model.h"
#include "data_io/readers/workbook_rules.h"
#include "package_builder.h"
#include "qstring_printer.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace varonite;
using varonite::testing::write_zip;

namespace {

const std::string MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const std::string REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// A workbook with typed relationships, content types, styles of the given custom
// formats (style 1 is format 164, style 2 format 165, ...) and shared strings.
struct Book {
    std::string workbook_extra;
    std::string entries;  // <sheet> elements; rIdN names worksheets/sheetN.xml (chartN for chart sheets)
    std::vector<std::string> sheets;  // worksheet parts, sheet1.xml on
    std::vector<std::string> formats;
    std::string shared_items;
    bool chart_first = false;  // rId1 is a chart sheet and the worksheets start at rId2
};

QString write_book(const QTemporaryDir& dir, const Book& book, const QString& name = QStringLiteral("rules.xlsx"))
{
    std::map<std::string, std::string> members;
    members["[Content_Types].xml"] =
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Override PartName=\"/xl/workbook.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/></Types>";
    std::string rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    int id = 0;
    if (book.chart_first) {
        ++id;
        rels += "<Relationship Id=\"rId1\" Type=\"" + REL + "/chartsheet\" Target=\"chartsheets/sheet1.xml\"/>";
        members["xl/chartsheets/sheet1.xml"] = "<chartsheet xmlns=\"" + MAIN + "\"/>";
    }
    for (std::size_t i = 0; i < book.sheets.size(); ++i) {
        const std::string n = std::to_string(++id);
        rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + REL + "/worksheet\" Target=\"worksheets/sheet" + n + ".xml\"/>";
        members["xl/worksheets/sheet" + n + ".xml"] =
            "<worksheet xmlns=\"" + MAIN + "\"><sheetData>" + book.sheets[i] + "</sheetData></worksheet>";
    }
    std::string fmts, xfs = "<xf numFmtId=\"0\"/>";
    for (std::size_t i = 0; i < book.formats.size(); ++i) {
        const std::string fid = std::to_string(164 + i);
        fmts += "<numFmt numFmtId=\"" + fid + "\" formatCode=\"" + book.formats[i] + "\"/>";
        xfs += "<xf numFmtId=\"" + fid + "\" applyNumberFormat=\"1\"/>";
    }
    members["xl/styles.xml"] = "<styleSheet xmlns=\"" + MAIN + "\"><numFmts>" + fmts + "</numFmts><cellXfs>" + xfs
                               + "</cellXfs></styleSheet>";
    rels += "<Relationship Id=\"rIdStyles\" Type=\"" + REL + "/styles\" Target=\"styles.xml\"/>";
    if (!book.shared_items.empty()) {
        members["xl/sharedStrings.xml"] = "<sst xmlns=\"" + MAIN + "\">" + book.shared_items + "</sst>";
        rels += "<Relationship Id=\"rIdShared\" Type=\"" + REL + "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
    }
    members["xl/_rels/workbook.xml.rels"] = rels + "</Relationships>";
    std::string entries = book.entries;
    if (entries.empty())
        for (std::size_t i = 0; i < book.sheets.size(); ++i)
            entries += "<sheet name=\"S" + std::to_string(i + 1) + "\" sheetId=\"" + std::to_string(i + 1) + "\" r:id=\"rId"
                       + std::to_string(i + 1) + "\"/>";
    members["xl/workbook.xml"] = "<workbook xmlns=\"" + MAIN + "\" xmlns:r=\"" + REL + "\">" + book.workbook_extra
                                 + "<sheets>" + entries + "</sheets></workbook>";
    return write_zip(dir, name, members);
}

// A date-like value as (date, microsecond of day), whichever alternative a reader chose.
std::pair<QDate, std::int64_t> moment(const WorkbookScalar& value)
{
    if (const auto* d = std::get_if<QDate>(&value)) return {*d, 0};
    if (const auto* dt = std::get_if<WorkbookDateTime>(&value)) return {dt->date, dt->microsecond_of_day};
    if (const auto* t = std::get_if<WorkbookTime>(&value)) return {QDate(), t->microsecond_of_day};
    return {QDate(), -1};
}

std::vector<WorkbookGrid> both_grids(const QString& path) { return {read_workbook_grid_fast(path), read_workbook_grid(path)}; }

QString kind_of_failure(const std::function<void()>& f)
{
    try {
        f();
    } catch (const VaroniteError& e) {
        return QString::fromLatin1(e.kind_name()) + QStringLiteral(": ") + e.message();
    }
    return QStringLiteral("no error");
}

}  // namespace

TEST(WorkbookRulesAllReaders, DateSystemTruthValues)
{
    QTemporaryDir dir;
    struct Row {
        const char* attribute;  // none: no date1904 attribute
        bool is_1904;
    };
    const std::vector<Row> rows{{nullptr, false}, {"1", true}, {"true", true}, {"TRUE", true},
                                {"0", false},     {"false", false}, {"False", false}};
    for (const Row& row : rows) {
        Book book;
        book.formats = {"yyyy-mm-dd"};
        book.sheets = {"<row r=\"1\"><c r=\"A1\" s=\"1\"><v>45000</v></c></row>"};
        if (row.attribute != nullptr) book.workbook_extra = std::string("<workbookPr date1904=\"") + row.attribute + "\"/>";
        const QString path = write_book(dir, book);
        for (const WorkbookGrid& grid : both_grids(path)) {
            EXPECT_EQ(moment(grid.sheets.at(0).cell(1, 1)->raw_value()).first,
                      row.is_1904 ? QDate(2027, 3, 16) : QDate(2023, 3, 15))
                << (row.attribute ? row.attribute : "absent");
            EXPECT_TRUE(grid.date_epoch.startsWith(row.is_1904 ? QStringLiteral("1904-01-01") : QStringLiteral("1899-12-30")));
        }
        EXPECT_EQ(inspect_excel_workbook(path).at(0).columns, QStringList{QStringLiteral("45000")});
    }
    // Anything else would move every date by four years on a guess: every reader refuses.
    Book damaged;
    damaged.sheets = {"<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"};
    damaged.workbook_extra = "<workbookPr date1904=\"yes\"/>";
    const QString path = write_book(dir, damaged, QStringLiteral("damaged.xlsx"));
    const QString expected = QStringLiteral(
        "WorkbookGridError: Could not read workbook 'damaged.xlsx': the workbook's date system (date1904) is 'yes', "
        "which is neither true nor false; the file is damaged");
    EXPECT_EQ(kind_of_failure([&] { read_workbook_grid_fast(path); }), expected);
    EXPECT_EQ(kind_of_failure([&] { read_workbook_grid(path); }), expected);
    EXPECT_EQ(kind_of_failure([&] { inspect_excel_workbook(path); }), expected);
    EXPECT_EQ(kind_of_failure([&] { read_xlsx_tables(path); }), expected);
}

TEST(WorkbookRulesAllReaders, DateAndDurationFormatsGiveOneAnswer)
{
    QTemporaryDir dir;
    constexpr std::int64_t HOUR = 3600LL * 1000000;
    struct Row {
        const char* format;
        const char* serial;
        QDate date;
        std::int64_t micros;  // -1: a duration, given as text below
        const char* duration = nullptr;
    };
    const std::vector<Row> rows{
        {"d/m/y", "45000", QDate(2023, 3, 15), 0},
        {"m/d/y h:mm", "45000.5", QDate(2023, 3, 15), 12 * HOUR},
        {"mmm d", "45000", QDate(2023, 3, 15), 0},
        {"h:mm", "45000.75", QDate(2023, 3, 15), 18 * HOUR},
        {"d-mmm", "45001", QDate(2023, 3, 16), 0},
        {"yyyy-mm-dd", "59.9999999999999", QDate(1900, 2, 28), 0},  // the phantom leap day, decided once rounded
        {"yyyy-mm-dd", "60", QDate(1900, 2, 28), 0},
        {"yyyy-mm-dd", "61", QDate(1900, 3, 1), 0},
        {"[h]:mm", "1.5", QDate(), -1, "1 day, 12:00:00"},
        {"[mm]:ss", "0.5", QDate(), -1, "12:00:00"},
    };
    for (const Row& row : rows) {
        Book book;
        book.formats = {row.format};
        book.sheets = {std::string("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>") + row.serial + "</v></c></row>"};
        const QString path = write_book(dir, book);
        for (const WorkbookGrid& grid : both_grids(path)) {
            const WorkbookCell* cell = grid.sheets.at(0).cell(1, 1);
            ASSERT_NE(cell, nullptr);
            EXPECT_TRUE(cell->is_date()) << row.format;
            if (row.duration != nullptr) {
                EXPECT_EQ(cell->raw_value(), WorkbookScalar(QString::fromUtf8(row.duration))) << row.format;
            } else {
                EXPECT_EQ(moment(cell->raw_value()), std::make_pair(row.date, row.micros)) << row.format << " " << row.serial;
            }
        }
        // The light reader keeps the stored text, whatever the format.
        EXPECT_EQ(inspect_excel_workbook(path).at(0).columns, QStringList{QString::fromUtf8(row.serial)});
    }
}

TEST(WorkbookRulesAllReaders, EscapedCharactersSheetListsAndNames)
{
    QTemporaryDir dir;
    Book book;
    book.shared_items = "<si><t>SiO2_x000D_</t></si><si><r><t>Na2O_x005F_</t></r><r><t>x000D_</t></r></si>";
    book.sheets = {"<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
                   "<c r=\"C1\" t=\"inlineStr\"><is><t>K2O_x000a_wt_x0025_ _xZZZZ_ _xD800_</t></is></c></row>",
                   "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>", "<row r=\"1\"><c r=\"A1\"><v>2</v></c></row>"};
    book.chart_first = true;
    // A chart sheet first, an entry without a relationship, two worksheets; the active
    // tab counts the chart sheet.
    book.entries = "<sheet name=\"Chart\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"Data\" sheetId=\"2\" r:id=\"rId2\"/>"
                   "<sheet name=\"Lost\" sheetId=\"5\"/>"
                   "<sheet name=\"Extra\" sheetId=\"3\" r:id=\"rId3\"/><sheet name=\"data\" sheetId=\"4\" r:id=\"rId4\"/>";
    book.workbook_extra = "<bookViews><workbookView activeTab=\"1\"/></bookViews>";
    const QString path = write_book(dir, book);

    const QStringList header{QStringLiteral("SiO2\r"), QStringLiteral("Na2O_x000D_"),
                             QStringLiteral("K2O\nwt% _xZZZZ_ _xD800_")};
    const QStringList names{QStringLiteral("Data"), QStringLiteral("Extra"), QStringLiteral("data1")};
    for (const WorkbookGrid& grid : both_grids(path)) {
        QStringList got_names;
        for (const SheetGrid& s : grid.sheets) got_names.append(s.name());
        EXPECT_EQ(got_names, names);
        ASSERT_NE(grid.active_sheet(), nullptr);
        EXPECT_EQ(grid.active_sheet()->name(), "Data");
        QStringList got_header;
        for (int c = 1; c <= 3; ++c) got_header.append(scalar_text(grid.sheets[0].cell(1, c)->raw_value()));
        EXPECT_EQ(got_header, header);
    }
    const std::vector<ExcelSheetSummary> summaries = inspect_excel_workbook(path);
    ASSERT_EQ(summaries.size(), 3u);
    EXPECT_EQ(summaries[0].name, "Data");
    EXPECT_EQ(summaries[2].name, "data1");
    // Trimmed as headers: the carriage return after SiO2 goes, so the column is recognised.
    EXPECT_EQ(summaries[0].columns, (QStringList{QStringLiteral("SiO2"), QStringLiteral("Na2O_x000D_"),
                                                 QStringLiteral("K2O\nwt% _xZZZZ_ _xD800_")}));
}

TEST(WorkbookRules, EscapeDecodingAndTruthValuesOnTheirOwn)
{
    const std::vector<std::pair<const char*, const char16_t*>> escapes{
        {"plain", u"plain"},          {"_x000D_", u"\r"},           {"a_x005F_b", u"a_b"},
        {"_x005F_x000D_", u"_x000D_"}, {"_x00e9_t_x00E9_", u"\u00e9t\u00e9"}, {"_x12_", u"_x12_"},
        {"_x000D", u"_x000D"},        {"_xDC00_", u"_xDC00_"},      {"__x0041__", u"_A_"},
    };
    for (const auto& [in, out] : escapes)
        EXPECT_EQ(decode_escaped_characters(QString::fromUtf8(in)), QString::fromUtf16(out)) << in;
    for (const char* yes : {"1", "true", "TRUE", "True"}) EXPECT_EQ(workbook_truth_value(QString::fromLatin1(yes)), true);
    for (const char* no : {"0", "false", "FALSE"}) EXPECT_EQ(workbook_truth_value(QString::fromLatin1(no)), false);
    for (const char* neither : {"", "yes", "2", " 1", "t"})
        EXPECT_EQ(workbook_truth_value(QString::fromLatin1(neither)), std::nullopt) << neither;
}

TEST(WorkbookRules, APercentageIsTheNumberASheetShows)
{
    // The point moves two places in the digits as written, to the 15 significant digits a
    // sheet shows: no product of doubles adds digits the sheet never showed.
    const std::vector<std::pair<const char*, std::optional<QString>>> cases{
        {"0.501", QStringLiteral("50.1")},
        {"0.07000000000000001", QStringLiteral("7")},
        {"1", QStringLiteral("100")},
        {"-0.0325", QStringLiteral("-3.25")},
        {"1E-3", QStringLiteral("0.1")},
        {"2.5e-7", QStringLiteral("0.000025")},
        {" 0.5 ", QStringLiteral("50")},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"0.5.1", std::nullopt},
    };
    for (const auto& [stored, shown] : cases) EXPECT_EQ(shown_percentage(stored), shown) << stored;
}

/*
 * Checks the grid that read_workbook_grid builds from an xlsx file: sheets, typed cell values,
 * formulas, merges, links, comments, and the errors for input it refuses. Two kinds of input feed
 * it: saved fixture workbooks, and small packages put together here from XML strings, so that a
 * single rule can be aimed at. For the latter, sheet() wraps row XML into a worksheet part,
 * write_package() adds the content types, workbook and relationships around such parts, and the
 * resulting path goes to the reader. Tests share no state; those that write packages each own a
 * temporary directory, which must outlive the reads from it.
 */
#include "data_io/readers/workbook_object_model.h"

#include "core/errors.h"
#include "package_builder.h"
#include "qstring_printer.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace varonite;
using varonite::testing::write_zip;

namespace {

QString fixture(const char* name) { return QStringLiteral(VARONITE_FIXTURES_DIR "/workbooks/") + QString::fromUtf8(name); }

// Microseconds, the unit in which the expected times and durations are given. The LL suffix
// matters: 3600 * 1000000 is 3,600,000,000, which overflows a 32-bit int.
constexpr std::int64_t HOUR = 3600LL * 1000000;

// A package with content types, as spreadsheet programs write it, around the given
// sheet entries and parts.
QString write_package(const QTemporaryDir& dir, const std::string& sheets, const std::map<std::string, std::string>& parts,
                      const std::string& rels_extra = {}, const std::string& workbook_extra = {})
{
    // Works on a copy, since the loop below must see only the caller's parts. The three package
    // members assigned here replace any the caller supplied under the same names.
    std::map<std::string, std::string> members = parts;
    members["[Content_Types].xml"] =
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Override PartName=\"/xl/workbook.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/></Types>";
    members["xl/workbook.xml"] =
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        + workbook_extra + "<sheets>" + sheets + "</sheets></workbook>";
    std::string rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    // Relationships are derived from the part names, so a sheet entry's r:id must equal the stem
    // of its file. "xl/worksheets/rId1.xml" loses its 14-character folder prefix and gives id
    // "rId1"; "chart3.xml" gives id "chart3" and, by its prefix, the chartsheet type. Parts in a
    // _rels folder are no sheets and get no entry. Other parts, such as styles, need their
    // relationship passed in rels_extra.
    for (const auto& [name, xml] : parts)
        if (name.rfind("xl/worksheets/", 0) == 0 && name.find("_rels") == std::string::npos) {
            const std::string file = name.substr(14);
            const std::string id = file.substr(0, file.find('.'));
            rels += "<Relationship Id=\"" + id + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                    + (file.rfind("chart", 0) == 0 ? "chartsheet" : "worksheet") + "\" Target=\"worksheets/" + file + "\"/>";
        }
    members["xl/_rels/workbook.xml.rels"] = rels + rels_extra + "</Relationships>";
    // The file name is the same on each call, so a test that builds several packages in one
    // directory has to finish reading one before it writes the next.
    return write_zip(dir, QStringLiteral("model.xlsx"), members);
}

// The tail goes behind sheetData because the worksheet schema puts mergeCells and hyperlinks after
// the rows.
std::string sheet(const std::string& data, const std::string& tail = {})
{
    return "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheetData>"
           + data + "</sheetData>" + tail + "</worksheet>";
}

}  // namespace

TEST(FullFidelityReader, WorkbookSavedBySpreadsheetProgram)
{
    const WorkbookGrid grid = read_workbook_grid(fixture("typed.xlsx"));
    EXPECT_EQ(grid.date_epoch, "1899-12-30T00:00:00");
    EXPECT_EQ(grid.defined_names, (QStringList{QStringLiteral("Zeta"), QStringLiteral("alpha")}));
    ASSERT_EQ(grid.sheets.size(), 3u);
    EXPECT_EQ(grid.active_sheet_index, 2);
    const SheetGrid& data = grid.sheets[0];
    EXPECT_EQ(data.calculated_dimension(), "A1:J9");
    EXPECT_EQ(data.hidden_rows(), (std::vector<std::int64_t>{5}));
    EXPECT_EQ(data.hidden_columns(), (std::vector<std::int64_t>{8}));

    // One row of the table below. The effective value of a formula cell is its stored result,
    // while data_type still says "f": F2 yields true and G2 yields 97, yet neither reports "b" or
    // "n".
    struct Expect {
        const char* coordinate;
        WorkbookScalar effective;
        const char* data_type;
        bool is_date;
    };
    // Expected scalars are written with their exact type: 48.5 is a double, 52 an std::int64_t. B9
    // is an empty cell inside a merged range, and an empty cell reports type "n".
    const std::vector<Expect> cells{
        {"A1", QStringLiteral("Sample"), "s", false},
        {"B2", 48.5, "n", false},
        {"B3", std::int64_t{52}, "n", false},
        {"E2", WorkbookDateTime{QDate(2023, 3, 15), 0, {}}, "d", true},
        {"E3", WorkbookDateTime{QDate(2023, 3, 15), 12 * HOUR, {}}, "d", true},
        {"E4", WorkbookDateTime{QDate(1900, 1, 1), 0, {}}, "d", true},
        {"F2", true, "f", false},
        {"G2", std::int64_t{97}, "f", false},
        {"G4", 122.5, "f", false},
        {"B9", WorkbookScalar{}, "n", false},
    };
    for (const Expect& e : cells) {
        const WorkbookCell* cell = data.cell_by_coordinate(QString::fromUtf8(e.coordinate));
        // A fatal assertion, because the lines after it dereference the pointer.
        ASSERT_NE(cell, nullptr) << e.coordinate;
        EXPECT_EQ(cell->effective_value(), e.effective) << e.coordinate;
        EXPECT_EQ(cell->data_type(), QString::fromUtf8(e.data_type)) << e.coordinate;
        EXPECT_EQ(cell->is_date(), e.is_date) << e.coordinate;
    }
    // cell() takes row, then column, both counted from 1: (8, 1) is A8 and (9, 2) is B9. A covered
    // cell such as B9 reports the whole merged range, not just its anchor.
    EXPECT_TRUE(data.cell(8, 1)->is_merged_anchor());
    EXPECT_EQ(data.cell(9, 2)->merged_range(), QStringLiteral("A8:C9"));
    EXPECT_EQ(data.cell(9, 2)->number_format(), "General");
    EXPECT_EQ(data.cell(3, 10)->hyperlink(), QStringLiteral("https://example.org/rock"));
    EXPECT_EQ(data.cell(3, 10)->raw_value(), WorkbookScalar(QStringLiteral("Linked")));
    // J4 carries a comment but no value, so it must still exist in the grid.
    ASSERT_NE(data.cell(4, 10), nullptr);
    EXPECT_TRUE(data.cell(4, 10)->comment().has_value());
    EXPECT_TRUE(data.cell(4, 10)->comment()->contains(QStringLiteral("checked twice")));
    EXPECT_TRUE(is_none(data.cell(4, 10)->raw_value()));
}

TEST(FullFidelityReader, FrozenPanesAndUncachedFormulas)
{
    const WorkbookGrid grid = read_workbook_grid(fixture("typed_openpyxl.xlsx"));
    const SheetGrid& data = grid.sheets.at(0);
    EXPECT_EQ(data.freeze_panes(), QStringLiteral("B2"));
    // The formula text comes back with a leading "=", and without a stored result the effective
    // value is none rather than the formula text.
    EXPECT_EQ(data.cell(2, 7)->formula(), QStringLiteral("=B2*2"));
    EXPECT_TRUE(is_none(data.cell(2, 7)->effective_value()));
    EXPECT_EQ(data.cell(4, 10)->comment(), QStringLiteral("checked twice"));
    // A styled empty cell is kept without value.
    ASSERT_NE(data.cell(2, 10), nullptr);
    EXPECT_TRUE(is_none(data.cell(2, 10)->raw_value()));
    EXPECT_EQ(read_workbook_grid(fixture("date1904.xlsx")).date_epoch, "1904-01-01T00:00:00");
}

TEST(FullFidelityReader, FailuresMatchTheFastReader)
{
    // If no exception comes, ADD_FAILURE records it without ending the test, so the remaining
    // fixtures still run. The message has to quote the bare file name, not the full path.
    for (const char* name : {"not_a_zip.xlsx", "truncated.xlsx", "doctype.xlsx", "bomb.xlsx"}) {
        try {
            read_workbook_grid(fixture(name));
            ADD_FAILURE() << name;
        } catch (const WorkbookGridError& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Could not read workbook '") + QString::fromUtf8(name)))
                << e.message().toStdString();
        }
    }
    EXPECT_THROW(read_workbook_grid(QStringLiteral("a.csv")), WorkbookGridError);
    // The same fixture is read successfully elsewhere, so the refusal here is due to the negative
    // limit alone, and it has its own error type.
    EXPECT_THROW(read_workbook_grid(fixture("typed.xlsx"), -1), InvalidValueError);
}

TEST(FullFidelityReader, ObjectModelRules)
{
    QTemporaryDir dir;
    // The s attributes index cellXfs in the styles part below: 1 is the elapsed-time format
    // "[h]:mm:ss", 2 is "yyyy-mm-dd". Only A2 holds the text of the shared formula; A3 and A4
    // refer to it through si="0".
    const std::string cells =
        "<row r=\"1\"><c r=\"A1\"><v>2.0</v></c><c r=\"B1\"><v>2</v></c><c r=\"C1\"><v>1E3</v></c>"
        "<c r=\"D1\" t=\"b\"><v>1</v></c><c r=\"E1\" s=\"1\"><v>1.5</v></c><c r=\"F1\" s=\"2\"><v>0.75</v></c>"
        "<c r=\"G1\" s=\"2\"><v>45000.5</v></c><c r=\"H1\" s=\"2\"><v>59</v></c><c r=\"I1\" s=\"2\"><v>60</v></c>"
        "<c r=\"J1\" s=\"2\"><v>61</v></c><c r=\"K1\" t=\"s\"><v>0</v></c></row>"
        "<row r=\"2\"><c r=\"A2\"><f t=\"shared\" si=\"0\" ref=\"A2:A4\">B2*2</f></c></row>"
        "<row r=\"3\"><c r=\"A3\"><f t=\"shared\" si=\"0\"/></c></row>"
        "<row r=\"4\"><c r=\"A4\"><f t=\"shared\" si=\"0\"/></c><c r=\"C4\"><v>7</v></c></row>";
    const std::string tail =
        "<mergeCells><mergeCell ref=\"C4:D5\"/></mergeCells>"
        "<hyperlinks><hyperlink ref=\"F6\" location=\"Data!A1\"/><hyperlink ref=\"A7:B8\" location=\"Far!B2\"/></hyperlinks>";
    const std::map<std::string, std::string> parts{
        {"xl/worksheets/rId1.xml", sheet(cells, tail)},
        {"xl/worksheets/rId2.xml", sheet("")},
        {"xl/worksheets/chart3.xml", "<chartsheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"/>"},
        {"xl/worksheets/rId4.xml", sheet("")},
        {"xl/styles.xml",
         "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
         "<numFmts><numFmt numFmtId=\"164\" formatCode=\"[h]:mm:ss\"/><numFmt numFmtId=\"165\" formatCode=\"yyyy-mm-dd\"/></numFmts>"
         "<cellXfs><xf/><xf numFmtId=\"164\"/><xf numFmtId=\"165\"/></cellXfs></styleSheet>"},
        {"xl/sharedStrings.xml",
         "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>a_x005F_b</t>"
         "<rPh><t>ph</t></rPh></si></sst>"},
    };
    const std::string rels_extra =
        "<Relationship Id=\"s1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
        "Target=\"styles.xml\"/><Relationship Id=\"s2\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" Target=\"sharedStrings.xml\"/>";
    // The second name differs from the first only in case and the fourth entry has no name, which
    // makes the reader supply "data1" and "Sheet".
    const QString path = write_package(
        dir,
        "<sheet name=\"Data\" r:id=\"rId1\"/><sheet name=\"data\" r:id=\"rId2\"/><sheet name=\"Chart\" r:id=\"chart3\"/>"
        "<sheet r:id=\"rId4\"/>",
        parts, rels_extra,
        "<bookViews><workbookView activeTab=\"2\"/></bookViews>");
    const WorkbookGrid grid = read_workbook_grid(path);
    ASSERT_EQ(grid.sheets.size(), 3u);  // the chart sheet is no worksheet
    EXPECT_EQ(grid.sheets[1].name(), "data1");
    EXPECT_EQ(grid.sheets[2].name(), "Sheet");
    EXPECT_EQ(grid.active_sheet_index, 0);  // the active tab is the chart sheet

    const SheetGrid& s = grid.sheets[0];
    // The spelling of the number decides its type: "2.0" and "1E3" become doubles, "2" an integer.
    EXPECT_EQ(s.cell(1, 1)->raw_value(), WorkbookScalar(2.0));
    EXPECT_EQ(s.cell(1, 2)->raw_value(), WorkbookScalar(std::int64_t{2}));
    EXPECT_EQ(s.cell(1, 3)->raw_value(), WorkbookScalar(1000.0));
    EXPECT_EQ(s.cell(1, 4)->raw_value(), WorkbookScalar(true));
    // 1.5 days under an elapsed-time format is 36 hours, told as text. Under the date format, 0.75
    // has no whole day and becomes the time 18:00, while 45000.5 becomes a date at noon.
    EXPECT_EQ(s.cell(1, 5)->raw_value(), WorkbookScalar(QStringLiteral("1 day, 12:00:00")));
    EXPECT_EQ(s.cell(1, 6)->raw_value(), WorkbookScalar(WorkbookTime{18 * HOUR}));
    EXPECT_EQ(s.cell(1, 7)->raw_value(), WorkbookScalar(WorkbookDateTime{QDate(2023, 3, 15), 12 * HOUR, {}}));
    // Serial 60 is 29 February 1900, a day that never existed. Counting from 1899-12-30, 61 lands
    // on 1 March and 60 on 28 February, but 59 would land on 27 February, so serials below 60 need
    // one day more.
    EXPECT_EQ(s.cell(1, 8)->raw_value(), WorkbookScalar(WorkbookDateTime{QDate(1900, 2, 28), 0, {}}));
    EXPECT_EQ(s.cell(1, 9)->raw_value(), WorkbookScalar(WorkbookDateTime{QDate(1900, 2, 28), 0, {}}));
    EXPECT_EQ(s.cell(1, 10)->raw_value(), WorkbookScalar(WorkbookDateTime{QDate(1900, 3, 1), 0, {}}));
    EXPECT_EQ(s.cell(1, 11)->raw_value(), WorkbookScalar(QStringLiteral("a_b")));  // "x005F_" removed, phonetic run left out
    // A3 lies one row below the shared formula's home A2, so B2 moves to B3; A4 lies two below.
    EXPECT_EQ(s.cell(3, 1)->formula(), QStringLiteral("=B3*2"));
    EXPECT_EQ(s.cell(4, 1)->formula(), QStringLiteral("=B4*2"));
    // Covered cells of a merged range lose their content.
    EXPECT_TRUE(is_none(s.cell(5, 4)->raw_value()));
    EXPECT_EQ(s.cell(4, 3)->raw_value(), WorkbookScalar(std::int64_t{7}));
    // An empty cell under a hyperlink stays empty; the link is recorded.
    EXPECT_TRUE(is_none(s.cell(6, 6)->raw_value()));
    EXPECT_EQ(s.cell(6, 6)->hyperlink(), QStringLiteral("Data!A1"));
    for (auto [r, c] : {std::pair{7, 1}, {7, 2}, {8, 1}, {8, 2}}) EXPECT_EQ(s.cell(r, c)->hyperlink(), QStringLiteral("Far!B2"));
    // Column K comes from K1, and row 8 only from the hyperlink over A7:B8, since links widen the
    // used range too.
    EXPECT_EQ(s.calculated_dimension(), "A1:K8");

    // The limit counts what is stored and expanded (15 cells, 4 merged and 5 linked
    // positions), not the used range's 88 positions; one less is refused before the
    // ranges are expanded.
    EXPECT_THROW(read_workbook_grid(path, 23), WorkbookGridTooLargeError);
    // Row 1 stores 11 cells, A2 to A4 three and C4 one, which makes 15. C4 counts again among the
    // 4 merged positions, and 15 + 4 + 5 is 24, so a limit equal to the count is accepted.
    EXPECT_NO_THROW(read_workbook_grid(path, 24));
}

TEST(FullFidelityReader, InvalidStatesAndNames)
{
    QTemporaryDir dir;
    const std::map<std::string, std::string> parts{{"xl/worksheets/rId1.xml", sheet("")}};
    // The state attribute allows visible, hidden and veryHidden; "shown" is refused instead of
    // being taken as visible.
    EXPECT_THROW(read_workbook_grid(write_package(dir, "<sheet name=\"A\" state=\"shown\" r:id=\"rId1\"/>", parts)),
                 WorkbookGridError);
    EXPECT_THROW(read_workbook_grid(write_package(dir, "<sheet name=\"A/B\" r:id=\"rId1\"/>", parts)), WorkbookGridError);
    // Days are rounded down and the rest stays positive: minus one hour is -1 day plus 23 hours.
    EXPECT_EQ(duration_text(-HOUR), "-1 day, 23:00:00");
    EXPECT_EQ(duration_text(HOUR / 2), "0:30:00");
    EXPECT_EQ(duration_text(2 * 24 * HOUR), "2 days, 0:00:00");
    // Shifts by one row and one column. Parts pinned by $ stay, so $A1 becomes $A2 and B$2 becomes
    // C$2. The quoted "A1" is text and LOG10 a function name, although both look like cell
    // references.
    EXPECT_EQ(shift_formula_references(QStringLiteral("SUM($A1:B$2)&\"A1\"+LOG10(C3)"), 1, 1),
              "SUM($A2:C$2)&\"A1\"+LOG10(D4)");
}

TEST(FullFidelityReader, StoredResultsFollowDottedRelationshipTargets)
{
    QTemporaryDir dir;
    std::map<std::string, std::string> members;
    members["[Content_Types].xml"] =
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Override PartName=\"/xl/workbook.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/></Types>";
    members["xl/workbook.xml"] =
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<sheets><sheet name=\"Calc\" r:id=\"rId1\"/></sheets></workbook>";
    // Written by hand because write_package always produces plain targets. Relative to xl/, this
    // one resolves to xl/worksheets/sheet1.xml.
    members["xl/_rels/workbook.xml.rels"] =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
        "Target=\"./worksheets/../worksheets/sheet1.xml\"/></Relationships>";
    members["xl/worksheets/sheet1.xml"] = sheet("<row r=\"1\"><c r=\"A1\"><f>1+2</f><v>3</v></c></row>");
    const QString path = write_zip(dir, QStringLiteral("dotted.xlsx"), members);
    // The target resolves like every relationship of the workbook part, so the sheet
    // is found and its stored result read.
    const WorkbookGrid grid = read_workbook_grid(path);
    EXPECT_EQ(grid.sheets.at(0).cell(1, 1)->cached_value(), WorkbookScalar(std::int64_t{3}));
}

// One answer or one refusal: every workbook reader and both import roads of the window
// (the quick import, and the grid read for the import dialog with the recipes it
// proposes) read a file alike. Each case below is a small table of analyses (a
// header "Sample", "SiO2" and the sample S1 with 50) with one thing unusual in it: either
// every road reads the same header and sample, with the same warnings about doubtful
// cells, or every road refuses with a message that names the worksheet and the row or
// cell at fault.

#include "core/errors.h"
#include "core/interface_text.h"
#include "core/sample.h"
#include "core/value_conversions.h"
#include "data_io/rows/csv_grid.h"
#include "data_io/readers/workbook_fast_reader.h"
#include "data_io/entry/geochem_import.h"
#include "data_io/review/import_recipe.h"
#include "data_io/rows/quick_sheet_table.h"
#include "data_io/review/recipe_import.h"
#include "data_io/review/recipe_validation.h"
#include "data_io/readers/workbook_grid.h"
#include "data_io/readers/workbook_object_model.h"
#include "data_io/review/workbook_schema.h"
#include "package_builder.h"
#include "qstring_printer.h"
#include "sheet_builder.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <zip.h>

#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace varonite;
using varonite::testing::worksheet_xml;
using varonite::testing::write_zip;

namespace {

// What a road made of the file: the header texts and the first record's texts of the
// sample and SiO2 columns, or the refusal.
struct Answer {
    QStringList header;
    QString sample;
    QString silica;
    std::optional<QString> refusal;
    // The reader's warnings about doubtful cells; none from a road that gives none.
    std::optional<QStringList> warnings;
    // The sheets the reader left out, each named in one line; none from a road that
    // gives no warnings.
    std::optional<QStringList> left_out;
};

// A road refused the case's workbook with the reader's words and every expected part.
void expect_refusal_naming(const Answer& answer, const char* road, const std::vector<std::string>& parts)
{
    ASSERT_TRUE(answer.refusal) << road << " read the file";
    EXPECT_TRUE(answer.refusal->startsWith(QStringLiteral("WorkbookGridError: Could not read workbook 'case")))
        << road << ": " << answer.refusal->toStdString();
    for (const std::string& expected : parts)
        EXPECT_TRUE(answer.refusal->contains(QString::fromStdString(expected)))
            << road << " lacks \"" << expected << "\": " << answer.refusal->toStdString();
}

// The lines that tell of a sheet left out, among a table's or a dataset's warnings.
QStringList left_out_sheets(const QStringList& warnings)
{
    QStringList out;
    for (const QString& warning : warnings) {
        const QString text = warning.startsWith(QStringLiteral("[Data] ")) ? warning.mid(7) : warning;
        if (text.startsWith(QStringLiteral("sheet "))) out.append(text);
    }
    return out;
}

// The reading warnings about doubtful cells among a table's or a dataset's, without
// the sheet a dataset's are given for.
QStringList reading_warnings(const QStringList& warnings)
{
    QStringList out;
    for (const QString& warning : warnings) {
        const QString text = warning.startsWith(QStringLiteral("[Data] ")) ? warning.mid(7) : warning;
        if (text.startsWith(QStringLiteral("cell ")) || text.contains(QStringLiteral("more doubtful cells"))
            || text.startsWith(QStringLiteral("the merged range ")) || text.startsWith(QStringLiteral("the styles part ")))
            out.append(text);
    }
    return out;
}

QString cell_text(const SheetGrid& sheet, std::int64_t row, std::int64_t column)
{
    const WorkbookCell* cell = sheet.cell(row, column);
    return cell == nullptr ? QString() : scalar_text(cell->effective_value());
}

Answer from_grid(const WorkbookGrid& grid)
{
    Answer answer;
    const SheetGrid& sheet = grid.sheets.at(0);
    answer.header = {cell_text(sheet, 1, 1), cell_text(sheet, 1, 2)};
    answer.sample = cell_text(sheet, 2, 1);
    answer.silica = cell_text(sheet, 2, 2);
    answer.warnings = sheet.warnings();
    answer.left_out = grid.warnings;
    return answer;
}

Answer from_rows(const HeaderKeyedRows& rows, const QStringList& warnings)
{
    Answer answer;
    answer.warnings = reading_warnings(warnings);
    answer.left_out = left_out_sheets(warnings);
    if (rows.empty()) return answer;
    for (const auto& [key, value] : rows.front()) answer.header.append(key);
    answer.header = answer.header.mid(0, 2);
    answer.sample = row_value(rows.front(), answer.header.value(0));
    answer.silica = row_value(rows.front(), answer.header.value(1));
    return answer;
}

Answer from_datasets(const std::vector<Dataset>& datasets)
{
    Answer answer;
    if (!datasets.empty()) answer.warnings = reading_warnings(datasets.front().warnings);
    if (!datasets.empty()) answer.left_out = left_out_sheets(datasets.front().warnings);
    if (datasets.empty() || datasets.front().samples.empty()) return answer;
    const Dataset& dataset = datasets.front();
    answer.header = dataset.imported_columns.mid(0, 2);
    answer.sample = dataset.samples.front()->name;
    const std::optional<double> silica = dataset.samples.front()->value(QStringLiteral("SiO2"));
    answer.silica = silica ? QString::number(*silica) : QString();
    return answer;
}

// The window's Excel road: the grid the dialog reviews and the recipe it proposes for
// each sheet, applied to that same grid.
std::vector<Dataset> recipe_import(const QString& path)
{
    const WorkbookGrid grid = read_workbook_grid_fast(path);
    std::vector<ImportRecipe> recipes;
    for (const SheetStructureAnalysis& sheet : analyze_workbook_structure(grid).sheets)
        if (sheet.schema) recipes.push_back(import_recipe_from_schema(*sheet.schema));
    return import_excel_with_recipes(path, recipes, {.workbook = &grid});
}

struct Road {
    const char* name;
    std::function<Answer(const QString&)> read;
};

const std::vector<Road>& every_road()
{
    static const std::vector<Road> roads{
        {"fast grid", [](const QString& p) { return from_grid(read_workbook_grid_fast(p)); }},
        {"fast grid through Expat", [](const QString& p) { return from_grid(detail::read_workbook_grid_fast_expat(p)); }},
        {"full grid", [](const QString& p) { return from_grid(read_workbook_grid(p)); }},
        {"full grid through Expat", [](const QString& p) { return from_grid(detail::read_workbook_grid_expat(p)); }},
        {"light summaries",
         [](const QString& p) {
             Answer answer;
             const std::vector<ExcelSheetSummary> summaries = inspect_excel_workbook(p);
             answer.header = summaries.at(0).columns.mid(0, 2);
             return answer;
         }},
        {"light tables",
         [](const QString& p) {
             const ReadTable table = read_xlsx_tables(p).at(0);
             return from_rows(table.rows, table.warnings);
         }},
        {"quick tables",
         [](const QString& p) {
             const QuickSheetTable table = read_quick_sheet_tables(p).at(0);
             return from_rows(quick_table_rows(table), table.warnings);
         }},
        {"quick import", [](const QString& p) { return from_datasets(import_geochem_datasets(p)); }},
        {"recipe import", [](const QString& p) { return from_datasets(recipe_import(p)); }},
    };
    return roads;
}

Answer answer_of(const Road& road, const QString& path)
{
    try {
        return road.read(path);
    } catch (const VaroniteError& error) {
        return Answer{.refusal = QString::fromLatin1(error.kind_name()) + QStringLiteral(": ") + error.message()};
    } catch (const std::exception& error) {
        return Answer{.refusal = QStringLiteral("foreign: ") + QString::fromUtf8(error.what())};
    }
}

const std::string MAIN_NS = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const std::string REL_NS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

std::string inline_cell(const std::string& ref, const std::string& text)
{
    return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

std::string header_row() { return "<row r=\"1\">" + inline_cell("A1", "Sample") + inline_cell("B1", "SiO2") + "</row>"; }

// The first record, with `extra` cells after its two.
std::string record_row(const std::string& extra = {})
{
    return "<row r=\"2\">" + inline_cell("A2", "S1") + "<c r=\"B2\"><v>50</v></c>" + extra + "</row>";
}

std::string third_row(const std::string& row_attributes, const std::string& cells)
{
    return "<row" + row_attributes + ">" + cells + "</row>";
}

// How the package around the sheet is made: the usual parts, their Strict twins, a
// second sheet entry whose part is missing, the workbook part under another name (with
// a stale xl/workbook.xml beside it), the styles part under another name, or a
// workbook or worksheet part in a namespace no spreadsheet uses, a styles part of two
// formats (General, then a date), a styles part that is no well-formed XML, or one
// that holds no cell formats at all.
enum class Form { transitional, strict, missing_sheet_part, renamed_workbook_part, renamed_styles_part,
                  foreign_workbook, foreign_worksheet, styled, unreadable_styles, styles_without_formats };

struct Case {
    const char* what;
    std::string sheet_data;
    // Empty: every road reads the table. Otherwise every road refuses, with these
    // texts in its message.
    std::vector<std::string> refusal;
    std::string shared_items;  // empty: no shared-strings part
    Form form = Form::transitional;
    // When read: the warnings every road gives, and what the first record holds.
    std::vector<std::string> warnings = {};
    const char* silica = "50";
    const char* sample = "S1";
    std::string sheet_head = {};  // elements before the sheet data (a dimension)
    std::string sheet_tail = {};  // elements after it (merged cells)
};

// One sheet "Data" and, when asked, a second entry whose part is missing; in the
// Strict form every namespace of the format is its Strict twin.
std::map<std::string, std::string> case_members(const Case& c)
{
    std::map<std::string, std::string> members;
    members["[Content_Types].xml"] =
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Override PartName=\"/xl/workbook.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/></Types>";
    std::string rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                       "<Relationship Id=\"rId1\" Type=\"" + REL_NS + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>";
    std::string entries = "<sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/>";
    if (c.form == Form::missing_sheet_part) {
        rels += "<Relationship Id=\"rId2\" Type=\"" + REL_NS + "/worksheet\" Target=\"worksheets/sheet2.xml\"/>";
        entries += "<sheet name=\"More\" sheetId=\"2\" r:id=\"rId2\"/>";
    }
    if (!c.shared_items.empty()) {
        rels += "<Relationship Id=\"rIdS\" Type=\"" + REL_NS + "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
        members["xl/sharedStrings.xml"] = "<sst xmlns=\"" + MAIN_NS + "\">" + c.shared_items + "</sst>";
    }
    members["xl/_rels/workbook.xml.rels"] = rels + "</Relationships>";
    members["xl/workbook.xml"] =
        "<workbook xmlns=\"" + MAIN_NS + "\" xmlns:r=\"" + REL_NS + "\"><sheets>" + entries + "</sheets></workbook>";
    members["xl/worksheets/sheet1.xml"] = worksheet_xml(c.sheet_data, c.sheet_head, c.sheet_tail);
    if (c.form == Form::renamed_workbook_part) {
        members["xl/book.xml"] = members["xl/workbook.xml"];
        members["xl/_rels/book.xml.rels"] = members["xl/_rels/workbook.xml.rels"];
        members["_rels/.rels"] = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                 "<Relationship Id=\"rId1\" Type=\"" + REL_NS + "/officeDocument\" Target=\"xl/book.xml\"/>"
                                 "</Relationships>";
        const std::string types = members["[Content_Types].xml"];
        members["[Content_Types].xml"].replace(types.find("/xl/workbook.xml"), 16, "/xl/book.xml");
        // What an earlier save left behind: no part of the workbook any more.
        members["xl/_rels/workbook.xml.rels"] =
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" Type=\"" + REL_NS + "/worksheet\" Target=\"worksheets/stale.xml\"/></Relationships>";
        members["xl/worksheets/stale.xml"] = worksheet_xml(
            header_row() + "<row r=\"2\">" + inline_cell("A2", "STALE") + "<c r=\"B2\"><v>99.9</v></c></row>");
    }
    if (c.form == Form::renamed_styles_part) {
        std::string& rels_text = members["xl/_rels/workbook.xml.rels"];
        rels_text.insert(rels_text.size() - std::string("</Relationships>").size(),
                         "<Relationship Id=\"rIdY\" Type=\"" + REL_NS + "/styles\" Target=\"styles2.xml\"/>");
        members["xl/styles2.xml"] =
            "<styleSheet xmlns=\"" + MAIN_NS + "\"><cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs>"
            "</styleSheet>";
        // A stray part at the usual name, which no relationship names.
        members["xl/styles.xml"] = "<styleSheet xmlns=\"" + MAIN_NS + "\"><cellXfs count=\"2\"><xf numFmtId=\"0\"/>"
                                   "<xf numFmtId=\"0\"/></cellXfs></styleSheet>";
    }
    if (c.form == Form::styled || c.form == Form::unreadable_styles || c.form == Form::styles_without_formats) {
        std::string& rels_text = members["xl/_rels/workbook.xml.rels"];
        rels_text.insert(rels_text.size() - std::string("</Relationships>").size(),
                         "<Relationship Id=\"rIdY\" Type=\"" + REL_NS + "/styles\" Target=\"styles.xml\"/>");
        members["xl/styles.xml"] = "<styleSheet xmlns=\"" + MAIN_NS + "\"><cellXfs count=\"2\"><xf numFmtId=\"0\"/>"
                                   "<xf numFmtId=\"14\"/></cellXfs>"
                                   + (c.form == Form::styled ? "</styleSheet>" : "</styleShe");
        if (c.form == Form::styles_without_formats) members["xl/styles.xml"] = "<styleSheet xmlns=\"" + MAIN_NS + "\"/>";
    }
    if (c.form == Form::foreign_workbook || c.form == Form::foreign_worksheet) {
        std::string& text = members[c.form == Form::foreign_workbook ? "xl/workbook.xml" : "xl/worksheets/sheet1.xml"];
        text.replace(text.find(MAIN_NS), MAIN_NS.size(), "http://example.com/not-a-spreadsheet");
    }
    if (c.form == Form::strict) {
        const std::vector<std::pair<std::string, std::string>> twins{
            {MAIN_NS, "http://purl.oclc.org/ooxml/spreadsheetml/main"},
            {REL_NS, "http://purl.oclc.org/ooxml/officeDocument/relationships"}};
        for (auto& [member, text] : members)
            for (const auto& [from, to] : twins)
                for (std::size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, from.size(), to);
        members["xl/workbook.xml"].insert(std::string("<workbook").size(), " conformance=\"strict\"");
    }
    return members;
}

QString write_case(const QTemporaryDir& dir, const QString& name, const Case& c)
{
    return write_zip(dir, name, case_members(c));
}

TEST(ReaderAgreement, EveryRoadReadsTheSameCellsOrRefusesNamingThePlace)
{
    const std::string phonetic = "<rPh sb=\"0\" eb=\"6\"><t>SAMPURU</t></rPh><phoneticPr fontId=\"1\"/>";
    // An inline string of more characters than a cell holds, cut inside its second run
    // (a two-byte character counts as one); the runs after it are passed over.
    const auto long_inline = [](const std::string& after_cut) {
        return "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><r><t>" + std::string(20000, 'x') + "</t></r><r><t>\xc3\xa9"
               + std::string(20000, 'y') + "</t></r>" + after_cut + "</is></c><c r=\"B2\"><v>50</v></c></row>";
    };
    const std::string cut_inline = std::string(20000, 'x') + "\xc3\xa9" + std::string(12766, 'y');
    const std::vector<std::string> cut_warning{
        "cell A2: the text is longer than 32,767 characters, the most a cell holds; only its first 32,767 are read"};
    const std::vector<Case> cases{
        {"a plain table", header_row() + record_row()},
        {"an inline string longer than a cell holds", header_row() + long_inline("<r><t>zzz</t></r>"), {}, {},
         Form::transitional, cut_warning, "50", cut_inline.c_str()},
        // What the rest holds sends the light readers to Expat's road for the whole part.
        {"an inline string longer than a cell holds, with a comment past the cut",
         header_row() + long_inline("<!-- a note --><r><t>zzz</t></r>"), {}, {}, Form::transitional, cut_warning, "50",
         cut_inline.c_str()},
        // Phonetic runs are a reading aid, not part of the text.
        {"a phonetic run in a shared string",
         "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c>" + inline_cell("B1", "SiO2") + "</row>" + record_row(),
         {}, "<si><t>Sample</t>" + phonetic + "</si>"},
        {"phonetic runs in a rich shared string",
         "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>" + record_row(),
         {}, "<si><r><t>Sam</t></r><r><rPr><b/></rPr><t>ple</t></r>" + phonetic + "</si><si><t>SiO2</t>"
             "<rPh sb=\"0\" eb=\"4\"><t>X</t></rPh><rPh sb=\"0\" eb=\"4\"><t>Y</t></rPh></si>"},
        {"a phonetic run in an inline string",
         "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Sample</t>" + phonetic + "</is></c>"
             + inline_cell("B1", "SiO2") + "</row>" + record_row()},
        {"the Strict form of the format", header_row() + record_row(), {}, {}, Form::strict},
        {"the Strict form with shared strings",
         "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c>" + inline_cell("B1", "SiO2") + "</row>" + record_row(),
         {}, "<si><t>Sample</t></si>", Form::strict},
        {"true, false and a date that are what they say",
         header_row() + record_row("<c r=\"C2\" t=\"b\"><v>1</v></c><c r=\"D2\" t=\"b\"><v>0</v></c>"
                                   "<c r=\"E2\" t=\"d\"><v>2024-01-02</v></c><c r=\"F2\" t=\"d\"><v>10:30:00</v></c>")},
        // Every cell is placed by its own reference, whatever order the file stores it in.
        {"rows out of order", header_row() + third_row(" r=\"3\"", inline_cell("A3", "S2")) + record_row()},
        {"cells out of order", header_row() + "<row r=\"2\"><c r=\"B2\"><v>50</v></c>" + inline_cell("A2", "S1") + "</row>"},
        {"cells of a row stored A, C, B, D",
         header_row() + "<row r=\"2\">" + inline_cell("A2", "S1") + "<c r=\"C2\"><v>3</v></c><c r=\"B2\"><v>50</v></c>"
             "<c r=\"D2\"><v>4</v></c></row>"},
        {"a cell whose reference names another row",
         header_row() + third_row(" r=\"3\"", inline_cell("A2", "S1") + "<c r=\"B2\"><v>50</v></c>")},
        {"a row element given twice, each with cells of its own",
         header_row() + "<row r=\"2\">" + inline_cell("A2", "S1") + "</row><row r=\"2\"><c r=\"B2\"><v>50</v></c></row>"},
        {"two hidden elements of row 3",
         header_row() + record_row() + third_row(" r=\"3\" hidden=\"1\"", "") + third_row(" r=\"3\" hidden=\"1\"", "")},
        // One position given twice keeps the later cell, with a warning naming it.
        {"a cell stored twice", header_row() + record_row("<c r=\"B2\"><v>51</v></c>"), {}, {}, Form::transitional,
         {"cell B2: the cell is given more than once; the last one is kept"}, "51"},
        {"a row stored twice", header_row() + record_row() + record_row(), {}, {}, Form::transitional,
         {"cell A2: the cell is given more than once; the last one is kept",
          "cell B2: the cell is given more than once; the last one is kept"}},
        // Values their type cannot hold are read as the warning says.
        {"true/false cells holding words and numbers",
         header_row() + record_row("<c r=\"C2\" t=\"b\"><v>true</v></c><c r=\"D2\" t=\"b\"><v>TRUE</v></c>"
                                   "<c r=\"E2\" t=\"b\"><v>2</v></c><c r=\"F2\" t=\"b\"><v>false</v></c>"
                                   "<c r=\"G2\" t=\"b\"><v>yes</v></c>"),
         {}, {}, Form::transitional,
         {"cell C2: the true/false cell holds 'true'; it is read as true",
          "cell D2: the true/false cell holds 'TRUE'; it is read as true",
          "cell E2: the true/false cell holds '2'; it is read as true",
          "cell F2: the true/false cell holds 'false'; it is read as false",
          "cell G2: the true/false cell holds 'yes', which is neither true nor false; it is kept as text"}},
        {"cells of type x", header_row() + record_row("<c r=\"C2\" t=\"x\"><v>5</v></c><c r=\"D2\" t=\"x\"/>"), {}, {},
         Form::transitional,
         {"cell C2: the cell type 'x' is none a workbook uses (n, s, str, inlineStr, b, d or e); its value is read as a "
          "number's",
          "cell D2: the cell type 'x' is none a workbook uses (n, s, str, inlineStr, b, d or e); its value is read as a "
          "number's"}},
        // "f" names a formula's type in some programs' models, never a cell's in a
        // workbook: its value is a number's too, on every reader, and it is no formula.
        {"cells of type f", header_row() + record_row("<c r=\"C2\" t=\"f\"><v>5</v></c><c r=\"D2\" t=\"f\"/>"), {},
         {}, Form::transitional,
         {"cell C2: the cell type 'f' is none a workbook uses (n, s, str, inlineStr, b, d or e); its value is read as a "
          "number's",
          "cell D2: the cell type 'f' is none a workbook uses (n, s, str, inlineStr, b, d or e); its value is read as a "
          "number's"}},
        {"a silica cell of type f",
         header_row() + "<row r=\"2\">" + inline_cell("A2", "S1") + "<c r=\"B2\" t=\"f\"><v>50</v></c></row>", {}, {},
         Form::transitional,
         {"cell B2: the cell type 'f' is none a workbook uses (n, s, str, inlineStr, b, d or e); its value is read as a "
          "number's"}},
        {"a date cell that is no date", header_row() + record_row("<c r=\"C2\" t=\"d\"><v>yesterday</v></c>"), {}, {},
         Form::transitional,
         {"cell C2: the date cell holds 'yesterday', which is no date, time or duration; it is kept as text"}},
        {"number cells that are no numbers",
         header_row() + record_row("<c r=\"C2\"><v>abc</v></c><c r=\"D2\"><v>n.d.</v></c><c r=\"E2\"><v>1,5</v></c>"),
         {}, {}, Form::transitional,
         {"cell C2: the number cell holds 'abc', which is no number; it is kept as text",
          "cell D2: the number cell holds 'n.d.', which is no number; it is kept as text",
          "cell E2: the number cell holds '1,5', which is no number; it is kept as text"}},
        {"the silica of the record is no number",
         header_row() + "<row r=\"2\">" + inline_cell("A2", "S1") + "<c r=\"B2\"><v>n.d.</v></c></row>", {}, {},
         Form::transitional, {"cell B2: the number cell holds 'n.d.', which is no number; it is kept as text"}, "n.d."},
        {"a doubtful cell given twice, then a plain one",
         header_row() + record_row("<c r=\"C2\"><v>abc</v></c><c r=\"C2\"><v>5</v></c>"), {}, {}, Form::transitional,
         {"cell C2: the number cell holds 'abc', which is no number; it is kept as text",
          "cell C2: the cell is given more than once; the last one is kept"}},
        // Texts stored in the less usual ways.
        {"an inline string holding only a value",
         header_row() + "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><v>S1</v></c><c r=\"B2\"><v>50</v></c></row>"},
        {"an inline string of two texts",
         "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Sam</t><t>ple</t></is></c>" + inline_cell("B1", "SiO2")
             + "</row>" + record_row()},
        // A style the styles part does not hold costs the cell its style, not its value.
        {"style indexes the styles part does not hold",
         header_row() + record_row("<c r=\"C2\" s=\"rrr1\"><v>45292</v></c><c r=\"D2\" s=\"-1\"><v>1</v></c>"
                                   "<c r=\"E2\" s=\" 1\"><v>45292</v></c><c r=\"F2\" s=\"7\"><v>n.d.</v></c>"
                                   "<c r=\"G2\" s=\"8\"/>"),
         {}, {}, Form::styled,
         {"cell C2: the style index 'rrr1' names no style the styles part 'xl/styles.xml' holds; the cell is read as "
          "General, without a style",
          "cell D2: the style index '-1' names no style the styles part 'xl/styles.xml' holds; the cell is read as "
          "General, without a style",
          "cell F2: the style index '7' names no style the styles part 'xl/styles.xml' holds; the cell is read as "
          "General, without a style",
          "cell F2: the number cell holds 'n.d.', which is no number; it is kept as text",
          "cell G2: the style index '8' names no style the styles part 'xl/styles.xml' holds; the cell is read as "
          "General, without a style"}},
        {"a style index in a styles part without cell formats",
         header_row() + record_row("<c r=\"C2\" s=\"1\"><v>1</v></c>"), {}, {}, Form::styles_without_formats,
         {"cell C2: the style index '1' names no style the styles part 'xl/styles.xml' holds; the cell is read as "
          "General, without a style"}},
        {"a style index in a workbook without a styles part", header_row() + record_row("<c r=\"C2\" s=\"1\"><v>1</v></c>"),
         {}, {}, Form::transitional,
         {"cell C2: the style index '1' names no style, since the workbook holds no styles part; the cell is read as "
          "General, without a style"}},
        // The record's silica is date-formatted: with the styles unread it stays 50.
        {"a styles part that is no well-formed XML",
         header_row() + "<row r=\"2\">" + inline_cell("A2", "S1") + "<c r=\"B2\" s=\"1\"><v>50</v></c>"
             "<c r=\"C2\" s=\"rrr1\"><v>1</v></c></row>",
         {}, {}, Form::unreadable_styles,
         {"the styles part 'xl/styles.xml' cannot be read (xl/styles.xml is not well-formed XML: it ends in the middle "
          "of an element; the part is cut short: line 1, column 145); every cell is read as General, without its style, "
          "so dates show as numbers. To keep the formats, open the file in a spreadsheet program and save it again"}},
        // The parts the package names, wherever they stand.
        {"the workbook part under another name, beside a stale one", header_row() + record_row(), {}, {},
         Form::renamed_workbook_part},
        {"the styles part under another name", header_row() + record_row("<c r=\"C2\" s=\"1\"><v>45292</v></c>"), {},
         {}, Form::renamed_styles_part},
        {"a workbook part in a namespace no spreadsheet uses", header_row() + record_row(),
         {"the workbook part 'xl/workbook.xml' is written in the namespace 'http://example.com/not-a-spreadsheet'",
          "save it again as .xlsx"},
         {}, Form::foreign_workbook},
        {"a worksheet part in a namespace no spreadsheet uses", header_row() + record_row(),
         {"worksheet 'Data': ",
          "the worksheet part 'xl/worksheets/sheet1.xml' is written in the namespace 'http://example.com/not-a-spreadsheet'"},
         {}, Form::foreign_worksheet},
        // What the readers once read each their own way.
        {"a declared dimension far past the last row", header_row() + record_row(), {}, {}, Form::transitional, {}, "50",
         "S1", "<dimension ref=\"A1:Z100000\"/>"},
        {"a declared dimension of the whole worksheet", header_row() + record_row(), {}, {}, Form::transitional, {}, "50",
         "S1", "<dimension ref=\"A1:XFD1048576\"/>"},
        {"a declared dimension past the last worksheet row", header_row() + record_row(), {}, {}, Form::transitional, {},
         "50", "S1", "<dimension ref=\"A1:B1048577\"/>"},
        {"a declared dimension past the last worksheet column", header_row() + record_row(), {}, {}, Form::transitional, {},
         "50", "S1", "<dimension ref=\"A1:XFE2\"/>"},
        {"merged cells outside the worksheet", header_row() + record_row(), {}, {}, Form::transitional,
         {"the merged range 'C0:D0' reaches outside the worksheet; it is left out, and its cells keep what they hold",
          "the merged range 'A1:XFE1' reaches outside the worksheet; it is left out, and its cells keep what they hold",
          "the merged range 'A:B' reaches outside the worksheet; it is left out, and its cells keep what they hold"},
         "50", "S1", {}, "<mergeCells count=\"4\"><mergeCell ref=\"C0:D0\"/><mergeCell ref=\"A1:XFE1\"/>"
                         "<mergeCell ref=\"A:B\"/><mergeCell ref=\"$C$3:D4\"/></mergeCells>"},
        // Past the first twenty, doubtful cells are counted, not named: the twenty first
        // by place, whatever order the file stores them in.
        {"more doubtful cells than are named",
         header_row() + [] {
             std::string cells;
             for (int k = 25; k >= 0; --k)  // AB2 down to C2
                 cells += "<c r=\"" + (k < 24 ? std::string(1, char('C' + k)) : "A" + std::string(1, char('A' + k - 24)))
                          + "2\"><v>abc</v></c>";
             return record_row(cells);
         }(),
         {}, {}, Form::transitional,
         [] {
             std::vector<std::string> named;
             for (int k = 0; k < 20; ++k)
                 named.push_back("cell " + std::string(1, char('C' + k))
                                 + "2: the number cell holds 'abc', which is no number; it is kept as text");
             named.push_back("6 more doubtful cells are read the same ways; the first 20 are named above");
             return named;
         }()},
        // A cell holds at most 32,767 characters: a longer shared string is read that far.
        {"a shared string longer than a cell holds", header_row() + record_row("<c r=\"C2\" t=\"s\"><v>0</v></c>"), {},
         "<si><r><t>" + std::string(20000, 'x') + "</t></r><r><rPr><b/></rPr><t>" + std::string(20000, 'y')
             + "</t></r></si>",
         Form::transitional,
         {"cell C2: the text is longer than 32,767 characters, the most a cell holds; only its first 32,767 are read"}},
        // Past the cells kept for naming (eight times the named ones), every doubtful
        // cell is still counted, truth values holding 'true' or '2' among them.
        {"doubtful truth values past the cells kept for naming",
         [] {
             std::string rows = "<row r=\"1\">" + inline_cell("A1", "Sample") + inline_cell("B1", "SiO2")
                                + inline_cell("C1", "Note") + "</row>"
                                + record_row("<c r=\"C2\"><v>abc</v></c>");
             for (int r = 3; r <= 181; ++r) {
                 const std::string n = std::to_string(r);
                 rows += third_row(" r=\"" + n + "\"", "<c r=\"C" + n + "\"><v>abc</v></c>");
             }
             return rows + third_row(" r=\"182\"", "<c r=\"C182\" t=\"b\"><v>true</v></c>")
                    + third_row(" r=\"183\"", "<c r=\"C183\" t=\"b\"><v>2</v></c>")
                    + third_row(" r=\"184\"", "<c r=\"C184\" t=\"b\"><v>1</v></c>");
         }(),
         {}, {}, Form::transitional,
         [] {
             std::vector<std::string> named;
             for (int r = 2; r <= 21; ++r)
                 named.push_back("cell C" + std::to_string(r)
                                 + ": the number cell holds 'abc', which is no number; it is kept as text");
             named.push_back("162 more doubtful cells are read the same ways; the first 20 are named above");
             return named;
         }()},
        // A place outside the worksheet.
        {"a row numbered 0", header_row() + record_row() + third_row(" r=\"0\"", "<c><v>1</v></c>"),
         {"worksheet 'Data'", "Row number 0 lies outside the worksheet"}},
        {"a row past the last", header_row() + record_row() + third_row(" r=\"1048577\"", "<c><v>1</v></c>"),
         {"worksheet 'Data', row 1048577", "Row number 1048577 lies outside the worksheet"}},
        {"a cell in row 0", header_row() + record_row() + third_row(" r=\"3\"", "<c r=\"A0\"><v>1</v></c>"),
         {"worksheet 'Data', cell A0", "Cell reference 'A0' lies outside the worksheet"}},
        {"a cell past the last row",
         header_row() + record_row() + third_row(" r=\"3\"", "<c r=\"A1048577\"><v>1</v></c>"),
         {"worksheet 'Data', cell A1048577", "Cell reference 'A1048577' lies outside the worksheet"}},
        {"a row number that is no number", header_row() + record_row() + third_row(" r=\"x3\"", "<c><v>1</v></c>"),
         {"worksheet 'Data', row 3: ", "'x3' is no whole number"}},
        {"a cell past the last column", header_row() + record_row("<c r=\"XFE2\"><v>1</v></c>"),
         {"worksheet 'Data', cell XFE2: ",
          "Cell reference 'XFE2' lies outside the worksheet (columns A to XFD, rows 1 to 1,048,576); the file is damaged, "
          "so open it in a spreadsheet program and save it again"}},
        {"a cell without a reference past the last column",
         header_row() + "<row r=\"2\"><c r=\"XFD2\"><v>1</v></c><c><v>2</v></c></row>",
         {"worksheet 'Data', ", "A cell of row 2 stands past column XFD, the last of a worksheet"}},
        // XML that breaks inside a cell is named at that cell.
        {"an element closed under another name", header_row() + "<row r=\"2\"><c r=\"A2\"><v>1</c></v></row>",
         {"worksheet 'Data', cell A2: ", "an element is closed under another name than it was opened with"}},
        {"an element closed under another name in a cell without a reference",
         header_row() + "<row r=\"2\">" + inline_cell("A2", "S1") + "<c><v>1</c></v></row>",
         {"worksheet 'Data', cell B2: ", "an element is closed under another name than it was opened with"}},
        {"an entity that is not defined",
         header_row() + "<row r=\"2\"><c r=\"A2\" t=\"str\"><v>&nbsp;</v></c></row>",
         {"worksheet 'Data', cell A2: ", "it names a character by an entity (&name;) that is not defined"}},
        // A fault outside any cell names no cell: the row it stands in, or the worksheet.
        {"an element closed under another name between cells", header_row() + record_row("<x></y>"),
         {"worksheet 'Data', row 2: xl/worksheets/sheet1.xml is not well-formed XML: an element is closed"}},
        {"an element closed under another name after the sheet data", header_row() + record_row(),
         {"worksheet 'Data': xl/worksheets/sheet1.xml is not well-formed XML: an element is closed"}, {}, Form::transitional, {}, "50", "S1", {},
         "<mergeCells><mergeCell ref=\"C5:D5\"></mergeCells>"},
        {"a reference without a row", header_row() + record_row("<c r=\"C\"><v>1</v></c>"),
         {"cell C", "names no row"}},
        {"a reference without a column", header_row() + record_row() + third_row(" r=\"3\"", "<c r=\"3\"><v>1</v></c>"),
         {"worksheet 'Data', cell 3: ", "Cell reference '3' names no column"}},
        // A part the package lacks.
        {"a sheet whose part is missing", header_row() + record_row(),
         {"Sheet 'More' names the part 'xl/worksheets/sheet2.xml', which the workbook package does not hold"}, {},
         Form::missing_sheet_part},
    };
    QTemporaryDir dir;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = write_case(dir, QStringLiteral("case%1.xlsx").arg(n++), c);
        for (const Road& road : every_road()) {
            const Answer answer = answer_of(road, path);
            if (c.refusal.empty()) {
                EXPECT_FALSE(answer.refusal) << road.name << ": " << answer.refusal.value_or(QString()).toStdString();
                EXPECT_EQ(answer.header, (QStringList{QStringLiteral("Sample"), QStringLiteral("SiO2")})) << road.name;
                if (std::string(road.name) == "light summaries") continue;
                EXPECT_EQ(answer.sample, c.sample) << road.name;
                // The import reads no number from a text, so the sample has no silica.
                const bool imported = std::string(road.name).ends_with("import");
                const bool number = !QString::fromUtf8(c.silica).contains(u'.');
                EXPECT_EQ(answer.silica, imported && !number ? QString() : QString::fromUtf8(c.silica)) << road.name;
                QStringList expected;
                for (const std::string& warning : c.warnings) expected.append(QString::fromStdString(warning));
                EXPECT_EQ(answer.warnings, expected) << road.name;
                continue;
            }
            expect_refusal_naming(answer, road.name, c.refusal);
        }
    }
}

// Where the package keeps its parts, told in an odd way: either every road reads the
// sheet "Data" alike (and names, in the same line, each sheet it leaves out), or every
// road refuses the file naming the part at fault.
QString english_words(const QString& message);

TEST(ReaderAgreement, EveryRoadFindsThePartsOfAPackageAlike)
{
    using Members = std::map<std::string, std::string>;
    const std::string rel_ns = REL_NS;
    const auto relationship = [&rel_ns](const std::string& attributes, const std::string& type) {
        return "<Relationship " + attributes + " Type=\"" + rel_ns + "/" + type + "\"/>";
    };
    // Adds relationships to the workbook's and sheet entries to the workbook part.
    const auto add = [](Members& m, const std::string& rels, const std::string& entries_before,
                        const std::string& entries_after = {}) {
        std::string& r = m["xl/_rels/workbook.xml.rels"];
        r.insert(r.find("</Relationships>"), rels);
        std::string& w = m["xl/workbook.xml"];
        w.insert(w.find("<sheet "), entries_before);
        w.insert(w.find("</sheets>"), entries_after);
    };
    const auto package_rels = [&rel_ns](const std::string& target) {
        return "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
               "<Relationship Id=\"rId1\" Type=\"" + rel_ns + "/officeDocument\" Target=\"" + target + "\"/></Relationships>";
    };
    const std::string stale = worksheet_xml(header_row() + "<row r=\"2\">" + inline_cell("A2", "STALE")
                                            + "<c r=\"B2\"><v>99.9</v></c></row>");
    const std::string shared_sample =
        header_row() + "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c><c r=\"B2\"><v>50</v></c></row>";
    const auto left_out = [](const std::string& sheet, const std::string& why) {
        return "sheet '" + sheet + "' " + why + "; it is left out, and the other sheets are read";
    };

    struct PackageCase {
        const char* what;
        std::function<void(Members&)> edit;
        std::vector<std::string> refusal;  // empty: read
        std::vector<std::string> left_out = {};
        std::string sheet_data = header_row() + record_row();
        std::string shared_items = {};
    };
    const std::vector<PackageCase> cases{
        // The first shared-strings relationship in document order holds the texts,
        // whatever their ids (two orders of ids, so no order of a hash table passes both).
        {"two shared-strings relationships, the first with the later id",
         [&](Members& m) {
             std::string& r = m["xl/_rels/workbook.xml.rels"];
             r.replace(r.find("Id=\"rIdS\""), 9, "Id=\"rIdZ\"");
             add(m, relationship("Id=\"rIdA\" Target=\"strings2.xml\"", "sharedStrings"), {});
             m["xl/strings2.xml"] = "<sst xmlns=\"" + MAIN_NS + "\"><si><t>WRONG</t></si></sst>";
         },
         {}, {}, shared_sample, "<si><t>S1</t></si>"},
        {"two shared-strings relationships, the first with the earlier id",
         [&](Members& m) {
             std::string& r = m["xl/_rels/workbook.xml.rels"];
             r.replace(r.find("Id=\"rIdS\""), 9, "Id=\"rIdA\"");
             add(m, relationship("Id=\"rIdZ\" Target=\"strings2.xml\"", "sharedStrings"), {});
             m["xl/strings2.xml"] = "<sst xmlns=\"" + MAIN_NS + "\"><si><t>WRONG</t></si></sst>";
         },
         {}, {}, shared_sample, "<si><t>S1</t></si>"},
        // A sheet whose relationship names no part is left out; the others are read.
        {"a sheet relationship without a target",
         [&](Members& m) {
             add(m, relationship("Id=\"rId2\"", "worksheet"), "<sheet name=\"Broken\" sheetId=\"2\" r:id=\"rId2\"/>");
         },
         {}, {left_out("Broken", "has a relationship ('rId2') that names no part of the package")}},
        {"a sheet relationship with an empty target",
         [&](Members& m) {
             add(m, relationship("Id=\"rId2\" Target=\"\"", "worksheet"), {},
                 "<sheet name=\"Broken\" sheetId=\"2\" r:id=\"rId2\"/>");
         },
         {}, {left_out("Broken", "has a relationship ('rId2') that names no part of the package")}},
        {"a sheet entry without a relationship id beside a relationship without an id",
         [&](Members& m) {
             add(m, relationship("Target=\"worksheets/orphan.xml\"", "worksheet"), "<sheet name=\"Orphan\" sheetId=\"2\"/>");
             m["xl/worksheets/orphan.xml"] = stale;
         },
         {}, {left_out("Orphan", "names no relationship, so no part holds its cells")}},
        {"a sheet naming a relationship the workbook lacks",
         [&](Members& m) { add(m, {}, "<sheet name=\"Gone\" sheetId=\"2\" r:id=\"rId9\"/>"); },
         {}, {left_out("Gone", "names the relationship 'rId9', which the workbook's relationships do not hold")}},
        {"two sheet entries naming one part",
         [&](Members& m) {
             add(m, relationship("Id=\"rId2\" Target=\"worksheets/sheet1.xml\"", "worksheet"), {},
                 "<sheet name=\"Copy\" sheetId=\"2\" r:id=\"rId2\"/><sheet name=\"Again\" sheetId=\"3\" r:id=\"rId1\"/>");
         },
         {},
         {left_out("Copy", "names the part 'xl/worksheets/sheet1.xml', which sheet 'Data' names before it"),
          left_out("Again", "names the part 'xl/worksheets/sheet1.xml', which sheet 'Data' names before it")}},
        // Dot segments of a target from the package root are removed as a relative one's are.
        {"an absolute target with dot segments",
         [&](Members& m) {
             std::string& r = m["xl/_rels/workbook.xml.rels"];
             r.replace(r.find("Target=\"worksheets/sheet1.xml\""), 30, "Target=\"/xl/../xl/./worksheets/sheet1.xml\"");
         },
         {}},
        // What cannot be placed is refused, naming the part.
        {"a relationships part without its namespace",
         [&](Members& m) {
             std::string& r = m["xl/_rels/workbook.xml.rels"];
             r.erase(r.find(" xmlns="), std::string(" xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"").size());
         },
         {"The relationships part 'xl/_rels/workbook.xml.rels' is not written in the namespace of package relationships"}},
        {"the package's main relationship naming the shared strings",
         [&](Members& m) { m["_rels/.rels"] = package_rels("xl/sharedStrings.xml"); },
         {"The package names the part 'xl/sharedStrings.xml' as its workbook, but that part holds 'sst' rather than a "
          "workbook"},
         {}, header_row() + record_row(), "<si><t>S1</t></si>"},
        {"the package's main relationship naming a worksheet",
         [&](Members& m) { m["_rels/.rels"] = package_rels("/xl/worksheets/sheet1.xml"); },
         {"The package names the part 'xl/worksheets/sheet1.xml' as its workbook, but that part holds 'worksheet'"}},
        // A stale workbook part at the usual place is never read instead.
        {"the package's main relationship naming a missing part",
         [&](Members& m) {
             m["_rels/.rels"] = package_rels("xl/book.xml");
             m["xl/worksheets/sheet1.xml"] = stale;
         },
         {"The package names its workbook part 'xl/book.xml', which it does not hold"}},
        {"a relationship id given twice",
         [&](Members& m) {
             std::string& r = m["xl/_rels/workbook.xml.rels"];
             r.insert(r.find("<Relationship "), relationship("Id=\"rId1\" Target=\"worksheets/stale.xml\"", "worksheet"));
             m["xl/worksheets/stale.xml"] = stale;
         },
         {"Sheet 'Data' names the relationship 'rId1', which the relationships part 'xl/_rels/workbook.xml.rels' gives "
          "to 2 parts"}},
        {"a sheet naming the workbook part",
         [&](Members& m) {
             add(m, relationship("Id=\"rId2\" Target=\"workbook.xml\"", "worksheet"), {},
                 "<sheet name=\"Self\" sheetId=\"2\" r:id=\"rId2\"/>");
         },
         {"Sheet 'Self' names the part 'xl/workbook.xml', which holds the workbook's own records rather than a worksheet"}},
        {"a sheet naming the styles part",
         [&](Members& m) {
             add(m, relationship("Id=\"rIdY\" Target=\"styles.xml\"", "styles")
                        + relationship("Id=\"rId2\" Target=\"styles.xml\"", "worksheet"),
                 {}, "<sheet name=\"Styles\" sheetId=\"2\" r:id=\"rId2\"/>");
             m["xl/styles.xml"] = "<styleSheet xmlns=\"" + MAIN_NS + "\"><cellXfs count=\"1\"><xf numFmtId=\"0\"/></cellXfs></styleSheet>";
         },
         {"Sheet 'Styles' names the part 'xl/styles.xml', which holds the workbook's own records rather than a worksheet"}},
        {"a sheet naming the shared-strings part",
         [&](Members& m) {
             add(m, relationship("Id=\"rId2\" Target=\"/xl/sharedStrings.xml\"", "worksheet"), {},
                 "<sheet name=\"Texts\" sheetId=\"2\" r:id=\"rId2\"/>");
         },
         {"Sheet 'Texts' names the part 'xl/sharedStrings.xml', which holds the workbook's own records rather than a "
          "worksheet"},
         {}, header_row() + record_row(), "<si><t>S1</t></si>"},
        // A part that holds the workbook's shared strings or styles is no worksheet, whether or
        // not a relationship of its own kind names it.
        {"a sheet naming the styles part, which no styles relationship names",
         [&](Members& m) {
             add(m, relationship("Id=\"rId2\" Target=\"styles.xml\"", "worksheet"), {},
                 "<sheet name=\"Styles\" sheetId=\"2\" r:id=\"rId2\"/>");
             m["xl/styles.xml"] = "<styleSheet xmlns=\"" + MAIN_NS + "\"><cellXfs count=\"1\"><xf numFmtId=\"0\"/></cellXfs></styleSheet>";
         },
         {"Sheet 'Styles' names the part 'xl/styles.xml', which holds the workbook's own records rather than a worksheet"}},
        {"the only sheet naming the shared strings, which no shared-strings relationship names",
         [&](Members& m) {
             std::string& r = m["xl/_rels/workbook.xml.rels"];
             r.replace(r.find("worksheets/sheet1.xml"), 21, "sharedStrings.xml");
             m["xl/sharedStrings.xml"] = "<sst xmlns=\"" + MAIN_NS + "\"><si><t>S1</t></si></sst>";
         },
         {"Sheet 'Data' names the part 'xl/sharedStrings.xml', which holds the workbook's own records rather than a "
          "worksheet"}},
        {"a sheet naming the shared-strings relationship",
         [&](Members& m) { add(m, {}, {}, "<sheet name=\"Texts\" sheetId=\"2\" r:id=\"rIdS\"/>"); },
         {"Sheet 'Texts' names the part 'xl/sharedStrings.xml', which holds the workbook's own records rather than a "
          "worksheet"},
         {}, header_row() + record_row(), "<si><t>S1</t></si>"},
        // With every sheet left out the workbook would read as empty: it is refused, naming why.
        {"the only sheet's relationship without a target",
         [&](Members& m) {
             std::string& r = m["xl/_rels/workbook.xml.rels"];
             r.erase(r.find(" Target=\"worksheets/sheet1.xml\""), 31);
         },
         {"No sheet of the workbook can be read: sheet 'Data' has a relationship ('rId1') that names no part of the "
          "package; the file is damaged, so open the file in a spreadsheet program and save it again as .xlsx"}},
        {"every sheet left out",
         [&](Members& m) {
             std::string& r = m["xl/_rels/workbook.xml.rels"];
             r.erase(r.find(" Target=\"worksheets/sheet1.xml\""), 31);
             add(m, {}, "<sheet name=\"Gone\" sheetId=\"2\" r:id=\"rId9\"/><sheet name=\"Bare\" sheetId=\"3\"/>");
         },
         {"No sheet of the workbook can be read: sheet 'Gone' names the relationship 'rId9', which the workbook's "
          "relationships do not hold (and 2 more sheet(s) likewise); the file is damaged"}},
        {"a chart sheet beside the only worksheet, which is left out",
         [&](Members& m) {
             std::string& r = m["xl/_rels/workbook.xml.rels"];
             r.erase(r.find(" Target=\"worksheets/sheet1.xml\""), 31);
             add(m, relationship("Id=\"rIdC\" Target=\"charts/chart1.xml\"", "chartsheet"),
                 "<sheet name=\"Chart\" sheetId=\"2\" r:id=\"rIdC\"/>");
         },
         {"No sheet of the workbook can be read: sheet 'Data' has a relationship ('rId1') that names no part of the "
          "package;"}},
        // A shared-strings part the package lacks is named, with what to do.
        {"a missing shared-strings part",
         [&](Members& m) { m.erase("xl/sharedStrings.xml"); },
         {"worksheet 'Data', cell A2: ",
          "shared string 0 is named, but the shared-strings part 'xl/sharedStrings.xml' that should hold it is missing from "
          "the package; open the file in a spreadsheet program and save it again as .xlsx"},
         {}, shared_sample, "<si><t>S1</t></si>"},
        {"a shared string without a shared-strings part",
         [&](Members& m) {
             m.erase("xl/sharedStrings.xml");
             std::string& r = m["xl/_rels/workbook.xml.rels"];
             const std::size_t at = r.find("<Relationship Id=\"rIdS\"");
             r.erase(at, r.find("/>", at) + 2 - at);
         },
         {"worksheet 'Data', cell A2: ",
          "shared string 0 is named, but the workbook names no shared-strings part to hold it; open the file"},
         {}, shared_sample, "<si><t>S1</t></si>"},
    };
    QTemporaryDir dir;
    int n = 0;
    // What the fast reader says of each case, for the Spanish check below.
    QStringList told;
    for (const PackageCase& c : cases) {
        SCOPED_TRACE(c.what);
        Members members = case_members(Case{c.what, c.sheet_data, {}, c.shared_items});
        c.edit(members);
        const QString path = write_zip(dir, QStringLiteral("case%1.xlsx").arg(n++), members);
        try {
            told += read_workbook_grid_fast(path).warnings;
        } catch (const VaroniteError& error) {
            told.append(error.message());
        }
        for (const Road& road : every_road()) {
            const Answer answer = answer_of(road, path);
            if (c.refusal.empty()) {
                ASSERT_FALSE(answer.refusal) << road.name << ": " << answer.refusal.value_or(QString()).toStdString();
                EXPECT_EQ(answer.header, (QStringList{QStringLiteral("Sample"), QStringLiteral("SiO2")})) << road.name;
                if (std::string(road.name) == "light summaries") continue;
                EXPECT_EQ(answer.sample, QStringLiteral("S1")) << road.name;
                QStringList expected;
                for (const std::string& line : c.left_out) expected.append(QString::fromStdString(line));
                EXPECT_EQ(answer.left_out, expected) << road.name;
                continue;
            }
            expect_refusal_naming(answer, road.name, c.refusal);
        }
    }
    // Each refusal and warning reads in Spanish with only its data as written.
    for (const QString& message : told) {
        const QString spanish = translate_text(message, u"es");
        EXPECT_NE(spanish, message);
        EXPECT_EQ(english_words(spanish), QString()) << spanish.toStdString();
        EXPECT_EQ(translate_text(spanish, u"en"), message);
    }
}

// What a cell holds of a longer shared string: its first 32,767 characters, across
// its formatting runs, in both grid readers.
TEST(ReaderAgreement, ALongSharedStringIsReadUpToWhatACellHolds)
{
    QTemporaryDir dir;
    const QString path = write_case(
        dir, QStringLiteral("long.xlsx"),
        Case{"long", header_row() + record_row("<c r=\"C2\" t=\"s\"><v>0</v></c>"), {},
             "<si><r><t>" + std::string(20000, 'x') + "</t></r><r><t>\xc3\xa9" + std::string(20000, 'y')
                 + "</t></r></si>"});
    const QString expected = QString(20000, u'x') + QStringLiteral("\u00e9") + QString(12766, u'y');
    const WorkbookGrid fast = read_workbook_grid_fast(path);
    EXPECT_EQ(cell_text(fast.sheets.at(0), 2, 3), expected);
    EXPECT_EQ(cell_text(read_workbook_grid(path).sheets.at(0), 2, 3), expected);
    // The warning, and the line that counts sheets left out past the named ones, in Spanish.
    const QStringList told{fast.sheets.at(0).warnings().value(0),
                           QStringLiteral("20 more sheets are left out the same ways; the first 20 are named above")};
    for (const QString& message : told) {
        const QString spanish = translate_text(message, u"es");
        EXPECT_NE(spanish, message);
        EXPECT_EQ(english_words(spanish), QString()) << spanish.toStdString();
    }
}

// The styles part the workbook's relationships name is the one read, wherever it
// stands: its date format makes C2 a date in both grid readers, while a stray
// xl/styles.xml (which no relationship names) is left alone.
TEST(ReaderAgreement, TheStylesPartIsTheOneThePackageNames)
{
    QTemporaryDir dir;
    // D2 is date-formatted too, but names no day of the years 1 to 9999: it keeps its
    // number, shown as no date, in both readers.
    const QString path = write_case(
        dir, QStringLiteral("styles.xlsx"),
        Case{"styles", header_row() + record_row("<c r=\"C2\" s=\"1\"><v>45292</v></c><c r=\"D2\" s=\"1\"><v>1E10</v></c>"),
             {}, {}, Form::renamed_styles_part});
    const WorkbookGrid fast = read_workbook_grid_fast(path);
    const WorkbookGrid full = read_workbook_grid(path);
    for (const WorkbookGrid* grid : {&fast, &full}) {
        const WorkbookCell* cell = grid->sheets.at(0).cell(2, 3);
        ASSERT_NE(cell, nullptr);
        EXPECT_TRUE(cell->is_date());
        EXPECT_EQ(scalar_text(cell->raw_value()).left(10), "2024-01-01");
        const WorkbookCell* far = grid->sheets.at(0).cell(2, 4);
        ASSERT_NE(far, nullptr);
        EXPECT_FALSE(far->is_date());
        EXPECT_EQ(far->data_type(), "n");
    }
    EXPECT_EQ(fast.sheets.at(0).cell(2, 4)->raw_value(), full.sheets.at(0).cell(2, 4)->raw_value());
}

// The flags and merges the grid readers once read each their own way: a row hidden by
// "TRUE" is not hidden (only 1, true and True hide), and a row given twice is hidden
// once; a merged range inside the worksheet is kept beside those left out.
TEST(ReaderAgreement, HiddenRowsAndMergesReadAlike)
{
    QTemporaryDir dir;
    const QString path = write_case(
        dir, QStringLiteral("flags.xlsx"),
        Case{"flags",
             header_row() + record_row() + third_row(" r=\"3\" hidden=\"1\"", "") + third_row(" r=\"3\" hidden=\"true\"", "")
                 + third_row(" r=\"4\" hidden=\"TRUE\"", "") + third_row(" r=\"5\" hidden=\"True\"", ""),
             {}, {}, Form::transitional, {}, "50", "S1", {},
             "<mergeCells count=\"2\"><mergeCell ref=\"C0:D0\"/><mergeCell ref=\"$C$3:D4\"/></mergeCells>"});
    const WorkbookGrid fast = read_workbook_grid_fast(path);
    const WorkbookGrid full = read_workbook_grid(path);
    for (const WorkbookGrid* grid : {&fast, &full}) {
        const SheetGrid& sheet = grid->sheets.at(0);
        EXPECT_EQ(sheet.hidden_rows(), (std::vector<std::int64_t>{3, 5}));
        ASSERT_EQ(sheet.merged_ranges().size(), 1u);
        EXPECT_EQ(sheet.merged_ranges().front().min_row, 3);
        EXPECT_NE(sheet.merged_range_at(4, 4), nullptr);
    }
}

// A member that fails its checksum is a damaged archive, not a fault of the cell the
// parser had reached when the damage showed: every road names the part alone, whether
// the damage left well-formed XML or broke it, or a figure of its markup (where a
// streaming road meets the broken bytes long before the member's end, and its checksum,
// come).
TEST(ReaderAgreement, ADamagedMemberIsNamedWithoutACell)
{
    QTemporaryDir dir;
    std::string rows = header_row();
    for (int r = 2; r <= 20000; ++r) {
        const std::string n = std::to_string(r);
        rows += "<row r=\"" + n + "\">" + inline_cell("A" + n, "S" + n) + "<c r=\"B" + n + "\"><v>50</v></c></row>";
    }
    struct Damage {
        const char* what;
        bool last;
        char byte;
        const char* at = "<v>50</v>";
        int offset = 4;
    };
    for (const Damage& damage :
         {Damage{"a digit changed", true, '1'}, Damage{"a mark in the last row", true, '<'},
          Damage{"a mark in the first rows", false, '<'},
          Damage{"a row number no whole number", false, '.', "<row r=\"12\">", 9}}) {
        SCOPED_TRACE(damage.what);
        const QString path = write_case(dir, QStringLiteral("damaged.xlsx"), Case{"plain", rows});
        // Stored without compression, so that the changed byte lands in the part's text.
        {
            int error = 0;
            zip_t* archive = zip_open(QFile::encodeName(path).constData(), 0, &error);
            ASSERT_NE(archive, nullptr);
            const zip_int64_t index = zip_name_locate(archive, "xl/worksheets/sheet1.xml", 0);
            ASSERT_GE(index, 0);
            const std::string sheet = worksheet_xml(rows);
            zip_source_t* source = zip_source_buffer(archive, sheet.data(), sheet.size(), 0);
            ASSERT_EQ(zip_file_replace(archive, static_cast<zip_uint64_t>(index), source, 0), 0);
            ASSERT_EQ(zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0), 0);
            ASSERT_EQ(zip_close(archive), 0);
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        const qsizetype at = damage.last ? bytes.lastIndexOf(damage.at) : bytes.indexOf(damage.at);
        ASSERT_GT(at, 0);
        bytes[at + damage.offset] = damage.byte;
        file.seek(0);
        file.write(bytes);
        file.close();
        for (const Road& road : every_road()) {
            const Answer answer = answer_of(road, path);
            ASSERT_TRUE(answer.refusal) << road.name;
            EXPECT_TRUE(answer.refusal->contains(QStringLiteral("Item 'xl/worksheets/sheet1.xml' is damaged: CRC error")))
                << road.name << ": " << answer.refusal->toStdString();
            EXPECT_FALSE(answer.refusal->contains(QStringLiteral(", cell "))) << road.name << ": " << answer.refusal->toStdString();
            EXPECT_FALSE(answer.refusal->contains(QStringLiteral(", row "))) << road.name << ": " << answer.refusal->toStdString();
        }
    }
}

// The English words of a message, with its data (quoted names, cell and part names,
// numbers) left out: what a Spanish reader would still find untranslated.
QString english_words(const QString& message)
{
    static const QRegularExpression quoted(QStringLiteral(R"('[^']*'|"[^"]*")"));
    static const QRegularExpression word(QStringLiteral(R"(\b(the|is|of|an|and|or|cell|row|rows|column|worksheet|)"
                                                        R"(workbook|file|not|could|read|lies|stored|holds|which|)"
                                                        R"(damaged|after|outside|names|sheet|part|quote|line|never|)"
                                                        R"(opens|closed|device|pipe|choose|itself|import|type|date|)"
                                                        R"(number|whole|true|false|recipe|field|header|must|needed|here|value|element|)"
                                                        R"(closed|name|there|moved|deleted|formula|results|more|)"
                                                        R"(list|empty|infinite|character|maps|conflicting|units|populated|position|percentage|)"
                                                        R"(format|fields|same|duplicated|identifier|recognized|)"
                                                        R"(blank|table|confirmed)\b)"),
                                         QRegularExpression::CaseInsensitiveOption
                                             | QRegularExpression::UseUnicodePropertiesOption);
    QStringList found;
    const QString data_free = QString(message).remove(quoted);
    for (auto it = word.globalMatch(data_free); it.hasNext();) found << it.next().captured(1);
    return found.join(u' ');
}

// Every refusal a reader or import road gives, and the warnings of an import, reach a
// Spanish user in Spanish, with only their data as written, and an English user in the
// very words the readers wrote.
TEST(ReaderMessages, ARefusalReadsInSpanishWithOnlyItsDataLeftAsWritten)
{
    const std::vector<Case> cases{
        {"a row numbered 0", header_row() + record_row() + third_row(" r=\"0\"", "<c><v>1</v></c>")},
        {"a cell past the last row",
         header_row() + record_row() + third_row(" r=\"3\"", "<c r=\"A1048577\"><v>1</v></c>")},
        {"a reference without a row", header_row() + record_row("<c r=\"C\"><v>1</v></c>")},
        {"a cell past the last column", header_row() + record_row("<c r=\"XFE2\"><v>1</v></c>")},
        {"a cell without a reference past the last column",
         header_row() + "<row r=\"2\"><c r=\"XFD2\"><v>1</v></c><c><v>2</v></c></row>"},
        {"a row number that is no number", header_row() + record_row() + third_row(" r=\"x3\"", "<c><v>1</v></c>")},
        {"a sheet whose part is missing", header_row() + record_row(), {}, {}, Form::missing_sheet_part},
        // The XML parser's reasons, told in words.
        {"an element closed under another name", header_row() + "<row r=\"2\"><c r=\"A2\"><v>1</c></v></row>"},
        {"an entity that is not defined", header_row() + "<row r=\"2\"><c r=\"A2\" t=\"str\"><v>&nbsp;</v></c></row>"},
        {"a character no text may hold", header_row() + "<row r=\"2\"><c r=\"A2\" t=\"str\"><v>&#1;</v></c></row>"},
    };
    QTemporaryDir dir;
    std::vector<QString> messages;
    int n = 0;
    for (const Case& c : cases) {
        const QString path = write_case(dir, QStringLiteral("damaged%1.xlsx").arg(n++), c);
        for (const Road& road : every_road()) {
            try {
                road.read(path);
                ADD_FAILURE() << c.what << ": " << road.name << " read the file";
            } catch (const VaroniteError& error) {
                messages.push_back(error.message());
            }
        }
    }
    // The CSV readers' refusals, and a file that is no workbook at all.
    const auto csv = [&dir](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const std::vector<std::pair<QString, std::function<void()>>> other_roads{
        {QStringLiteral("an unclosed quote"),
         [&] { import_geochem_datasets(csv(QStringLiteral("quote.csv"), "Sample,SiO2\nS1,\"50\nS2,51\n")); }},
        {QStringLiteral("Latin-1 text"),
         [&] { import_geochem_datasets(csv(QStringLiteral("latin.csv"), "Sample,SiO2\nS\xe9,50\n")); }},
        {QStringLiteral("UTF-16 text"),
         [&] { import_geochem_datasets(csv(QStringLiteral("wide.csv"), QByteArray("\xff\xfeS\0a\0", 6))); }},
        {QStringLiteral("a folder"),
         [&] {
             const QString folder = dir.filePath(QStringLiteral("folder.csv"));
             QDir().mkpath(folder);
             import_geochem_datasets(folder);
         }},
        {QStringLiteral("a text renamed as a workbook"),
         [&] { read_workbook_grid_fast(csv(QStringLiteral("renamed.xlsx"), "Sample,SiO2\n")); }},
        {QStringLiteral("a workbook that is not there"),
         [&] { read_workbook_grid(dir.filePath(QStringLiteral("gone.xlsx"))); }},
        {QStringLiteral("a CSV file that is not there"),
         [&] { import_geochem_datasets(dir.filePath(QStringLiteral("gone.csv"))); }},
        {QStringLiteral("a workbook cut short"),
         [&] {
             QFile whole(write_case(dir, QStringLiteral("whole.xlsx"), Case{"plain", header_row() + record_row()}));
             EXPECT_TRUE(whole.open(QIODevice::ReadOnly));
             read_workbook_grid_fast(csv(QStringLiteral("cut.xlsx"), whole.readAll().left(200)));
         }},
        // A recipe the worksheet no longer fits, as the import dialog's import applies it.
        {QStringLiteral("a recipe that no longer fits"),
         [&] {
             const QString path = write_case(dir, QStringLiteral("recipe.xlsx"), Case{"plain", header_row() + record_row()});
             const WorkbookGrid grid = read_workbook_grid_fast(path);
             ImportRecipe recipe = import_recipe_from_schema(*analyze_workbook_structure(grid).sheets.at(0).schema);
             recipe.header_depth = 5;
             recipe.fields.at(0).source_header = QStringLiteral("Name");
             recipe.censored_custom_fraction = 2.0;
             recipe.censored_value_handling = QStringLiteral("custom_fraction");
             import_excel_with_recipes(path, {recipe}, {.workbook = &grid});
         }},
        // The value conversions behind stored settings.
        {QStringLiteral("a text that is no number"), [] { to_number(Record("abc")); }},
        {QStringLiteral("a list for a number"), [] { to_number(Record::array({1, 2})); }},
        {QStringLiteral("nothing for a whole number"), [] { to_integer(Record(nullptr)); }},
        {QStringLiteral("NaN for a whole number"), [] { to_integer(Record(std::nan(""))); }},
        {QStringLiteral("infinity for a whole number"), [] { to_integer(Record(HUGE_VAL)); }},
        {QStringLiteral("a whole number too large"), [] { to_integer(Record("99999999999999999999")); }},
    };
    for (const auto& [what, road] : other_roads) {
        try {
            road();
            ADD_FAILURE() << what.toStdString() << " was read";
        } catch (const VaroniteError& error) {
            messages.push_back(error.message());
        }
    }
    // Every reason the recipe checks list, formulas without results among them.
    {
        std::string rows = header_row();
        for (int r = 2; r <= 7; ++r) {
            const std::string n = std::to_string(r);
            rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"str\"><f>\"S\"&amp;ROW()</f></c><c r=\"B" + n
                    + "\"><v>50</v></c></row>";
        }
        const WorkbookGrid grid =
            read_workbook_grid_fast(write_case(dir, QStringLiteral("formulas.xlsx"), Case{"formulas", rows}));
        ImportRecipe recipe = import_recipe_from_schema(*analyze_workbook_structure(grid).sheets.at(0).schema);
        const QStringList uncached = validate_import_recipe(recipe, &grid.sheets.at(0));
        ASSERT_EQ(uncached.size(), 1);
        EXPECT_EQ(uncached.front(),
                  "Field 'Sample' contains 6 formula(s) without cached results (A2, A3, A4, A5, and 2 more).");
        messages.push_back(uncached.front());
        recipe.record_positions.resize(3);
        recipe.sheet_name = QStringLiteral("Other");
        for (const QString& message : validate_import_recipe(recipe, &grid.sheets.at(0))) messages.push_back(message);
        ImportRecipe broken;
        broken.censored_value_handling = QStringLiteral("guess");
        broken.header_depth = 4;
        broken.data_start = 9;
        broken.record_positions = {2, 2};
        broken.fields = {{.source_position = 1, .target_name = QString(), .role = QStringLiteral("sample_identifier")},
                         {.source_position = 1, .target_name = QString(), .role = QStringLiteral("sample_identifier")}};
        for (const QString& message : validate_import_recipe(broken)) messages.push_back(message);
        broken.fields.clear();
        broken.record_positions.clear();
        for (const QString& message : validate_import_recipe(broken)) messages.push_back(message);
    }
    // The notes the Excel import dialog gives about a worksheet's headers and fields:
    // conflicting variables or units, a field without a header, repeated fields, formulas
    // and percentages, and the sample identifier.
    {
        using varonite::testing::real;
        using varonite::testing::text;
        varonite::testing::SheetBuilder b(QStringLiteral("Notes"));
        for (std::int64_t r = 2; r <= 3; ++r) {
            b.row(r, 1, {text("S"), text("T"), real(1), real(2), real(3)});
            b.formula(r, 6, QStringLiteral("=C2"), real(4));
            b.set(r, 7, real(0.5), {.number_format = QStringLiteral("0.0%")});
            b.formula(r, 8, QStringLiteral("=C2"));
        }
        const SheetGrid sheet = b.build();
        const std::vector<QStringList> headers{
            {"Sample"}, {"sample"}, {"CaO wt%", "CaO ppm"}, {"SiO2", "Lithology"}, {}, {"MgO"}, {"Al2O3"}, {"Na2O"},
            {"TiO2"},   {"tio2"},   {"Lithology"},      {"litologia"},        {"Latitude"}, {"lat"}, {"Notes"}, {"notes"}};
        LayoutCandidate candidate;
        candidate.sheet_name = sheet.name();
        candidate.orientation = QStringLiteral("samples_by_rows");
        candidate.header_start = 1;
        candidate.header_depth = 1;
        candidate.data_start = 2;
        for (std::size_t i = 0; i < headers.size(); ++i)
            candidate.field_positions.push_back(static_cast<std::int64_t>(i) + 1);
        candidate.header_parts = headers;
        candidate.record_positions = {2, 3};
        QStringList codes;
        for (const ImportDiagnostic& note : normalize_layout_candidate(sheet, candidate).diagnostics) {
            codes << note.code;
            messages.push_back(note.message);
        }
        // One field, and no sample identifier among them.
        candidate.field_positions = {15};
        candidate.header_parts = {{"Notes"}};
        for (const ImportDiagnostic& note : normalize_layout_candidate(sheet, candidate).diagnostics) {
            codes << note.code;
            messages.push_back(note.message);
        }
        for (const char* code : {"conflicting_header_mapping", "conflicting_units", "blank_header",
                                 "cached_formula_values", "percentage_number_format", "formula_without_cached_result",
                                 "duplicate_canonical_mapping", "duplicate_source_header",
                                 "duplicate_sample_identifier", "missing_sample_identifier"})
            EXPECT_TRUE(codes.contains(QString::fromLatin1(code))) << code;
        // Repeated fields of every kind: identifier, chemistry, text and coordinate.
        EXPECT_EQ(codes.count(QStringLiteral("duplicate_canonical_mapping")), 4);
    }
    // A workbook of doubtful cells, with the warnings both import roads give for it.
    {
        std::string cells = "<c r=\"C2\" t=\"b\"><v>TRUE</v></c><c r=\"D2\" t=\"b\"><v>false</v></c>"
                            "<c r=\"E2\" t=\"b\"><v>yes</v></c><c r=\"F2\" t=\"x\"><v>5</v></c>"
                            "<c r=\"G2\" t=\"d\"><v>yesterday</v></c><c r=\"H2\"><v>n.d.</v></c>"
                            "<c r=\"H2\"><v>1</v></c>";
        // More doubtful cells than are named one by one.
        std::string rows = header_row() + record_row(cells);
        for (int r = 3; r <= 30; ++r) {
            const std::string n = std::to_string(r);
            rows += "<row r=\"" + n + "\">" + inline_cell("A" + n, "S" + n) + "<c r=\"B" + n + "\"><v>abc</v></c></row>";
        }
        const QString path = write_case(dir, QStringLiteral("doubtful.xlsx"), Case{"doubtful", rows});
        for (const Dataset& dataset : import_geochem_datasets(path))
            for (const QString& warning : dataset.warnings) messages.push_back(warning);
        for (const Dataset& dataset : recipe_import(path))
            for (const QString& warning : dataset.warnings) messages.push_back(warning);
    }
    // A style the workbook does not hold, with and without a styles part, and a styles
    // part that cannot be read.
    for (const Form form : {Form::transitional, Form::styled, Form::unreadable_styles}) {
        const QString path =
            write_case(dir, QStringLiteral("styles%1.xlsx").arg(static_cast<int>(form)),
                       Case{"styles", header_row() + record_row("<c r=\"C2\" s=\"9\"><v>1</v></c>"), {}, {}, form});
        for (const Dataset& dataset : import_geochem_datasets(path))
            for (const QString& warning : dataset.warnings) messages.push_back(warning);
    }
    // A note holding whole rows, and more such notes than are named one by one.
    {
        QByteArray notes = "Sample,SiO2,Notes\n";
        for (int i = 1; i <= 7; ++i) notes += "S" + QByteArray::number(i) + ",50,\"a\nT,51,b\"\n";
        for (const Dataset& dataset : import_geochem_datasets(csv(QStringLiteral("notes.csv"), notes)))
            for (const QString& warning : dataset.warnings) messages.push_back(warning);
    }
    // A file that reads, with the warnings the import gives for it.
    for (const Dataset& dataset : import_geochem_datasets(
             csv(QStringLiteral("warned.csv"), "Sample,SiO2,SiO2,MgO\nS1,50,51,x\n,52,53,1\nS1,54,55,2\n")))
        for (const QString& warning : dataset.warnings) messages.push_back(warning);
    for (const QString& message : messages) {
        SCOPED_TRACE(message.toStdString());
        EXPECT_EQ(translate_text(message, u"en"), message);
        const QString spanish = translate_text(message, u"es");
        EXPECT_NE(spanish, message);
        EXPECT_EQ(english_words(spanish), QString()) << spanish.toStdString();
        // Read back from Spanish, the message is the readers' own again.
        EXPECT_EQ(translate_text(spanish, u"en"), message);
    }
}

}  // namespace

TEST(ReaderAgreement, RepeatedTextsInNumberCellsAreCountedAlikeOnEveryReader)
{
    // Short texts that number cells repeat down a column, most of them past the cells
    // the warnings name: the fast reader reads each distinct text once and must name
    // and count the doubtful ones as the full reader does, cell by cell. "1,5" and
    // "4.5e1" read as numbers (no doubt); a date-formatted column reads its texts too.
    // Rows 7, 14, ... hold "n.d." in B.
    const char* const texts[] = {"n.d.", "abc", "1,5", "4.5e1", "&lt;0.01", "-", " 7 "};
    std::string rows = "<row r=\"1\">" + inline_cell("A1", "Sample") + inline_cell("B1", "SiO2") + inline_cell("C1", "Date")
                       + "</row>";
    for (int r = 2; r <= 400; ++r) {
        const std::string n = std::to_string(r);
        rows += "<row r=\"" + n + "\">" + inline_cell("A" + n, "S" + n) + "<c r=\"B" + n + "\"><v>" + texts[r % 7]
                + "</v></c><c r=\"C" + n + "\" s=\"1\"><v>" + texts[(r + 3) % 7] + "</v></c></row>";
    }
    QTemporaryDir dir;
    std::map<std::string, std::string> members = case_members({"repeated texts", rows});
    std::string& rels_text = members["xl/_rels/workbook.xml.rels"];
    rels_text.insert(rels_text.size() - std::string("</Relationships>").size(),
                     "<Relationship Id=\"rIdY\" Type=\"" + REL_NS + "/styles\" Target=\"styles.xml\"/>");
    members["xl/styles.xml"] = "<styleSheet xmlns=\"" + MAIN_NS + "\"><cellXfs count=\"2\"><xf numFmtId=\"0\"/>"
                               "<xf numFmtId=\"14\"/></cellXfs></styleSheet>";
    const QString path = write_zip(dir, QStringLiteral("repeated.xlsx"), members);
    const WorkbookGrid fast = read_workbook_grid_fast(path);
    const WorkbookGrid full = read_workbook_grid(path);
    ASSERT_EQ(fast.sheets.size(), 1u);
    EXPECT_EQ(fast.sheets.front().warnings(), full.sheets.front().warnings());
    // The named cells and the count of the others.
    ASSERT_FALSE(fast.sheets.front().warnings().isEmpty());
    // A text that reads as no number is kept as it is written.
    const WorkbookCell* nd = fast.sheets.front().cell(392, 2);  // "n.d." again, well past the named cells
    ASSERT_NE(nd, nullptr);
    EXPECT_EQ(std::get<QString>(nd->raw_value()), QStringLiteral("n.d."));
}

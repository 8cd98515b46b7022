#pragma once

#include "core/sample.h"
#include "data_io/review/import_recipe.h"
#include "data_io/readers/workbook_grid.h"
#include "data_io/review/workbook_layout.h"
// Small hand-made packages for the edge cases that no spreadsheet program writes:
// a workbook whose parts are given as texts, written to a temporary folder.

#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace varonite::testing {

// Writes a ZIP file with the given members (name -> bytes) and returns its path.
QString write_zip(const QTemporaryDir& dir, const QString& file_name, const std::map<std::string, std::string>& members);

// A minimal workbook: one entry per (name, sheet xml) in order, plus optional extra
// parts (shared strings, styles) and workbook extras (inside <workbook>).
struct MiniWorkbook {
    std::map<std::string, std::string> sheets_xml;  // "sheet1.xml" -> worksheet part
    std::string sheets_entries;                      // <sheet .../> elements
    std::string workbook_extra;                      // e.g. <workbookPr date1904="1"/>
    std::string workbook_tail;                       // after <sheets>: bookViews, definedNames
    std::string shared_strings;                      // empty: no part
    std::string styles;                              // empty: no part
    std::string extra_relationships;
};
QString write_mini_workbook(const QTemporaryDir& dir, const QString& file_name, const MiniWorkbook& book);

// A worksheet part around the given sheetData content and tail elements.
// Text escaped for an XML element's content ("&", "<" and ">").
std::string xml_escaped(const std::string& text);
std::string worksheet_xml(const std::string& sheet_data, const std::string& head = {}, const std::string& tail = {});

}  // namespace varonite::testing

namespace varonite::testing {

// A workbook every reader accepts: content types, typed relationships and, when
// `shared_items` is not empty, a shared-strings part holding those <si> items. Each
// entry is (name attribute, or none for an entry without one; worksheet part).
struct AnyReaderSheet {
    std::optional<std::string> name;
    std::string xml;
    bool hidden = false;  // listed with state="hidden", as a laboratory hides its QC sheet
};
QString write_any_reader_workbook(const QTemporaryDir& dir, const QString& file_name,
                                  const std::vector<AnyReaderSheet>& sheets, const std::string& shared_items = {},
                                  const std::string& workbook_extra = {}, const std::string& extra_entries = {});

// Damages a worksheet at one to three random places: a byte changed to one of
// `alphabet` (the characters that matter to XML), a few bytes dropped, or a short
// piece repeated.
std::string mutated_xml(const std::string& xml, std::mt19937& random, const std::string& alphabet);

// Hands every fixture workbook, and every file of the fuzz corpus that
// VARONITE_FUZZ_CORPUS names, to `check` as a copy under an ".xlsx" name (every reader
// refuses names without a workbook suffix). Returns how many files it handed over.
int for_each_fixture_workbook(const std::function<void(const QString&)>& check);

// Writes `rounds` workbooks whose one sheet "Data" is a damaged copy of `sheet` (with
// the given shared strings) and hands each to `check`, the damaged text traced.
void for_each_mutated_workbook(const std::string& sheet, const std::string& shared_items, unsigned seed, int rounds,
                               const std::string& alphabet, const std::function<void(const QString&)>& check);

// The same table as a one-sheet workbook ("Datos"): each CSV line a worksheet row,
// each field that holds something a cell (numbers as numbers), empty fields no cell at
// all, as a spreadsheet program saves them.
QString csv_as_workbook(const QTemporaryDir& dir, const QString& name, const std::string& csv);

// A workbook through the Excel import action with its first proposal taken as it
// is: the dataset of its one worksheet, or the errors that block it.
struct FirstProposalImport {
    Dataset dataset;
    QStringList errors;
};
FirstProposalImport import_first_proposal(const QString& path);

// What the Excel review proposes for the first worksheet of `grid`, and what importing
// that proposal from `path` gives: the first reading's recipe, and one recipe per table
// stacked under the first while that reading takes samples in rows.
struct FirstSheetReview {
    LayoutAnalysis analysis;
    std::vector<ImportRecipe> recipes;
    QStringList errors;
    std::vector<Dataset> datasets;
};
FirstSheetReview review_first_sheet(const WorkbookGrid& grid, const QString& path);

}  // namespace varonite::testing

#pragma once
// The fast workbook reader, behind every Excel import: each worksheet part streamed into
// cells as their elements close (through the cell scanner, or Expat for what it leaves),
// and the workbook read sheet by sheet on that road.

#include "data_io/readers/workbook_grid.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace varonite {

class StyleIndexRule;
class ZipPackage;

// Reads the workbook at `path` into a grid. Raises WorkbookGridError ("Unsupported
// workbook format '.xls'; expected .xlsx or .xlsm.", "Could not read workbook
// 'name': cause"), WorkbookGridTooLargeError for a worksheet that stores more than
// `max_grid_cells` cells or a workbook whose cells together exceed it (a large declared
// or used range with few stored cells reads), and InvalidValueError "max_grid_cells
// must be positive.".
WorkbookGrid read_workbook_grid_fast(const QString& path, std::int64_t max_grid_cells = DEFAULT_MAX_GRID_CELLS);

namespace detail {
// The fast reader with every worksheet read by Expat alone: the reference road the
// cell scanner is held to.
WorkbookGrid read_workbook_grid_fast_expat(const QString& path, std::int64_t max_grid_cells = DEFAULT_MAX_GRID_CELLS);
// How this thread's worksheets were read so far: by the scanner, by Expat after the
// scanner met something it leaves to Expat, or by Expat alone.
struct SheetDataRoads {
    std::int64_t scanned = 0;
    std::int64_t handed_over = 0;
    std::int64_t expat = 0;
};
SheetDataRoads& sheet_data_roads();
}  // namespace detail

struct FastSheetArguments {
    QString sheet_path;
    QString name;
    QString state;
    const std::vector<QString>* shared_strings = nullptr;
    const std::vector<QString>* number_formats = nullptr;
    // What the cells' style indexes are judged by; none judges none.
    const StyleIndexRule* styles = nullptr;
    bool date_1904 = false;
    std::int64_t max_grid_cells = DEFAULT_MAX_GRID_CELLS;
    // Shared by every sheet of one read; none gives the sheet a budget of its own.
    CellBudget* budget = nullptr;
    // Cells through the dedicated scanner (Expat for anything it leaves), or Expat alone.
    bool scan_sheet_data = true;
};
SheetGrid _read_fast_sheet_grid(ZipPackage& archive, const FastSheetArguments& arguments);

// One stored cell as the worksheet part gives it.
struct FastCellInput {
    const QString* inline_text = nullptr;  // joined <t> texts below the cell (inline strings)
    std::optional<QString> value_text;     // text of <v>, none without one
    QString data_type = QStringLiteral("n");
};

// The typed value of one stored cell. A date-formatted number whose date lies outside
// the years 1-9999 (or that is not finite) keeps its number and sets
// `*date_out_of_range`, so the caller clears the cell's date flag instead of failing
// the whole workbook. Raises InvalidValueError for a shared-string index that is no
// integer.
WorkbookScalar _fast_cell_scalar(const FastCellInput& cell, const std::vector<QString>& shared_strings,
                                 bool is_date, bool date_1904, bool* date_out_of_range = nullptr);

}  // namespace varonite

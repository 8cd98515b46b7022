#pragma once
// The full-fidelity workbook reader: the same WorkbookGrid records as the fast reader,
// read through a fuller model of the package (content types, styles with their format
// records, shared formulas, comments and hyperlinks, row and column properties), with
// the stored formula results read beside it.
//
// It differs from the fast reader on purpose in a few places: chart sheets are left
// out, the used range is the extent of the cells present (the declared dimension is
// ignored), covered cells of merged ranges lose their content, date-formatted numbers
// become dates with time (or times of day, or duration texts), numbers written with a
// point stay real numbers, shared formulas are moved to each cell, and comments and
// hyperlinks are filled.

#include "data_io/readers/workbook_grid.h"
#include "data_io/readers/workbook_rules.h"

#include <QString>

#include <map>
#include <optional>
#include <string_view>
#include <utility>

namespace varonite {

// Raises the same errors as read_workbook_grid_fast (suffix, limit, "Could not read
// workbook 'name': cause", WorkbookGridTooLargeError).
WorkbookGrid read_workbook_grid(const QString& path, std::int64_t max_grid_cells = DEFAULT_MAX_GRID_CELLS);

namespace detail {
// The same with every worksheet streamed by Expat alone: the reference road the cell
// scanner is held to.
WorkbookGrid read_workbook_grid_expat(const QString& path, std::int64_t max_grid_cells = DEFAULT_MAX_GRID_CELLS);
}  // namespace detail

// A stored formula result: "b" -> boolean, "e"/"str"/"inlineStr" -> text, otherwise a
// number when the text reads as one (a date or time when the cell is date-formatted).
WorkbookScalar _cached_formula_scalar(const QString& text, const std::optional<QString>& type, bool is_date,
                                      bool date_1904);

// Serial conversion of the object model: times of day for serials from 0 to below 1,
// else dates with time (1900 serials from above 0 to below 60 one day later); none
// outside the years 1-9999. With `duration` the value is the duration text instead.
std::optional<WorkbookScalar> object_model_serial(double serial, bool date_1904, bool duration = false);
// "1 day, 12:00:00", "0:30:00", "-1 day, 23:00:00".
QString duration_text(std::int64_t microseconds);
// Date and duration formats as the object model judges them (first section only).
bool object_model_is_date_format(const QString& format_code);
bool object_model_is_duration_format(const QString& format_code);
// Moves the relative references of a formula by whole rows and columns.
// The stored value of a literal (formula-less) cell, judged alike by every reader so
// that each reads it the same way and warns about it in the same words: a cell type no
// workbook uses (its value read as a number's), a true/false cell holding anything but
// 0 or 1, a date cell whose text is no ISO date, time or duration, and a number cell
// whose text is no number (both kept as text). `type` is the "t" attribute ("n" when
// absent); `value` the text of <v>, empty without one. None when nothing is doubtful.
std::optional<QString> literal_cell_doubt(std::string_view type, std::string_view value);
// Whether literal_cell_doubt finds the value doubtful, without wording why.
bool literal_cell_is_doubtful(std::string_view type, std::string_view value);
class CellDoubts;
// Notes a literal cell's doubt, if any, at its place: worded while it could still be
// named, only counted once it could not.
void note_literal_cell_doubt(CellDoubts& doubts, std::int64_t row, std::int64_t column, std::string_view type,
                             std::string_view value);

QString shift_formula_references(const QString& formula, std::int64_t rows, std::int64_t columns);

}  // namespace varonite

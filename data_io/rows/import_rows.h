#pragma once
// The rows and tables every reader of tables hands on: header-keyed rows, a table as
// read from a file with its reading warnings, and a block of cell texts. The CSV and
// workbook readers fill them; header recognition, the dataset builder and the
// identifier proposal read them.

#include "core/ordered_map.h"
#include "data_io/rows/decimal_marks.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace varonite {

// Header-keyed rows: a table as rows in file order, each a map from header text to
// cell text; none stands for a missing field (a CSV record shorter than its header).
// A row's entries sit in one array: the ordered map's default double-ended queue takes
// a block of half a kilobyte for the first entry, which a file of a million short
// records (",,") multiplies into a gigabyte. Rows are filled and then read, so nothing
// relies on an entry staying in place while another is added.
using HeaderKeyedRow =
    tsl::ordered_map<QString, std::optional<QString>, std::hash<QString>, std::equal_to<QString>,
                     std::allocator<std::pair<QString, std::optional<QString>>>,
                     std::vector<std::pair<QString, std::optional<QString>>>>;
using HeaderKeyedRows = std::vector<HeaderKeyedRow>;

// The one rule for reading a cell: the value under exactly `column`, trimmed of white
// space; a missing column, a none column name or a none value read as empty text.
QString row_value(const HeaderKeyedRow& row, const std::optional<QString>& column);

// One table as read from a file: its rows, and the warnings of the reading (a header
// that occurs twice and was renamed).
struct ReadTable {
    QString sheet_name;
    HeaderKeyedRows rows;
    QStringList warnings;
    // A worksheet's row number of each row, by which warnings name rows; empty for a
    // CSV file.
    std::vector<std::int64_t> row_numbers = {};
    // Of a worksheet: per header column, the formulas of its data rows that hold no
    // stored result (and so no value), in column order.
    std::vector<std::pair<QString, std::int64_t>> uncached_formula_counts = {};
    // Of a worksheet: which cells are number cells, a row's entries after another in
    // the order of its keys (1: a number cell); empty when none is.
    std::vector<char> number_cells = {};
    // Of a worksheet: the row at which another table starts under this one, its rows
    // not read under this table's header; 0 when none does.
    std::int64_t stacked_from = 0;
};

// A table whose rows all hold the same columns, as one block of cell texts row after
// row: what dataset_from_rows makes of the same rows as header-keyed rows, without a
// map a row (a million records cost tens of MB here, not hundreds).
struct TextTable {
    QStringList columns;
    std::vector<QString> cells;  // columns.size() a row
    std::size_t rows = 0;
    // Of a worksheet's cells: which are number cells (1), as `cells` lie; empty when none is.
    std::vector<char> number_cells = {};
    // What each column's text cells show of the decimal mark, gathered as the cells were
    // filled; empty when they were not.
    std::vector<DecimalMarkEvidence> marks = {};
};

// Header texts of a table, renamed so that each is unique: a later "Ba" becomes
// "Ba (2)". Returns the new names and fills `warnings` with one text per rename.
QStringList unique_header_names(const QStringList& trimmed_headers, QStringList& warnings);

// The warnings every road gives alike: a header written twice, and a header given again
// as a row of the table.
QString repeated_column_warning(const QString& header, const QString& renamed);
QString repeated_header_row_warning(const QString& row);

namespace detail {
// Trimming that hands back the same (shared) text when there is nothing to trim.
QString trimmed(const QString& text);
// trimmed of the text of UTF-8 `bytes`.
QString trimmed_text_of_bytes(std::string_view bytes);
}  // namespace detail

}  // namespace varonite

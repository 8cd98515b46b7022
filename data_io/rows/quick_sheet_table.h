#pragma once
// The quick import's own form of a worksheet: the cells under the named header
// columns as one flat grid, row after row, without a text or a map per cell. A cell is
// a span of the worksheet's raw value bytes (numbers, booleans, formula results) or an
// entry of the shared-string table or of the sheet's inline strings, so a number is
// read straight from its bytes and a text is made only when a reader asks for it.
//
// It holds exactly what the header-keyed rows of the light reader hold: the first row
// with cells is the header (trimmed, repeated names renamed), and every later row with
// cells is a data row with one value per named header column.

#include "data_io/rows/decimal_marks.h"
#include "data_io/rows/import_rows.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace varonite {

class ZipPackage;

struct QuickSheetTable {
    struct Cell {
        std::uint32_t offset = 0;  // into `bytes`, or an index into a string table
        std::uint32_t size = 0;    // bytes of the span; the top bits mark a string entry
    };
    // A worksheet part is bounded far below 1 GB (the package member cap), so byte
    // spans never reach these bits.
    static constexpr std::uint32_t kShared = 0x80000000u;
    static constexpr std::uint32_t kInline = 0x40000000u;
    static constexpr std::uint32_t kTagMask = kShared | kInline;
    // A span of value bytes that a number cell holds (the cell's type said so): its
    // value is the number, whatever its sheet's texts write. A span without it is a
    // formula's text result, an error value or a truth value.
    static constexpr std::uint32_t kNumber = 0x20000000u;

    QString sheet_name;
    QStringList keys;  // the named header columns, in order
    std::shared_ptr<const std::vector<QString>> shared_strings;
    std::vector<QString> inline_strings;
    std::string bytes;
    std::vector<Cell> cells;  // rows x keys
    std::size_t rows = 0;
    std::vector<std::int64_t> row_numbers;  // the worksheet row of each data row
    // What each key's text cells show of the decimal mark, gathered as they were read;
    // empty when the cells were not read so.
    std::vector<DecimalMarkEvidence> marks;
    QStringList warnings;  // the renamed headers
    // The worksheet row at which another table starts under this one, its rows not read
    // under this table's header; 0 when none does.
    std::int64_t stacked_from = 0;
    // Per key, the formulas of its data rows that hold no stored result, in key order.
    std::vector<std::pair<QString, std::int64_t>> uncached_formula_counts;

    std::size_t width() const { return static_cast<std::size_t>(keys.size()); }
    const Cell& at(std::size_t row, std::size_t column) const { return cells[row * width() + column]; }
    // The raw bytes of a value cell; none for a string entry.
    std::optional<std::string_view> value_bytes(const Cell& cell) const
    {
        if (cell.size & kTagMask) return std::nullopt;
        return std::string_view(bytes).substr(cell.offset, cell.size & ~kNumber);
    }
    static bool is_number(const Cell& cell) { return (cell.size & (kTagMask | kNumber)) == kNumber; }
    // The cell's text, untrimmed, as the header-keyed rows hold it.
    QString text(const Cell& cell) const
    {
        if (cell.size & kShared) return (*shared_strings)[cell.offset];
        if (cell.size & kInline) return inline_strings[cell.offset];
        const std::uint32_t size = cell.size & ~kNumber;
        if (size == 0) return {};
        return QString::fromUtf8(bytes.data() + cell.offset, static_cast<qsizetype>(size));
    }
};

// The empty cells a workbook's tables may hold where rows end before their header
// does (8 bytes each). The rows themselves are bounded by the workbook's cell budget.
inline constexpr std::int64_t QUICK_TABLE_PADDING_CELLS = 20000000;

// Every worksheet of the workbook in the quick import's form, with the same checks,
// limits and messages as read_xlsx_tables (whose rows these tables equal), and a
// bound on the empty cells that pad short rows.
std::vector<QuickSheetTable> read_quick_sheet_tables(const QString& path,
                                                    std::int64_t padding_cells = QUICK_TABLE_PADDING_CELLS);

// The header-keyed rows of one table, as read_xlsx_tables gives them.
HeaderKeyedRows quick_table_rows(const QuickSheetTable& table);

}  // namespace varonite

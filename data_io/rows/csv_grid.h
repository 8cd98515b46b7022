#pragma once
// A CSV file read as one flat grid of cells, shared by the CSV reader and the
// dataset builder.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "data_io/rows/decimal_marks.h"
#include "platform/memory_allocator.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varonite::detail {

struct MappedText;  // data_io/tables/csv_file_bytes.h

// A CSV file as one flat grid of the cells under the named columns, row after row.
// A cell is a span of the file's UTF-8 bytes (or of `unescaped`, for a quoted cell
// whose text is not one run of the file); no text is made until a reader asks for it,
// so a number is read straight from the bytes.
struct CsvGrid {
    struct Cell {
        std::uint32_t offset = 0;
        std::uint32_t size = 0;  // the top bit marks a span of `unescaped`
    };
    static constexpr std::uint32_t kUnescaped = 0x80000000u;
    static constexpr std::uint32_t kMissing = 0xFFFFFFFFu;  // offset of a cell past a short record

    using Cells = std::vector<Cell, LargeBlockAllocator<Cell>>;

    QStringList keys;
    QByteArray bytes;  // the file without its byte order mark
    // The file mapped rather than read, where `bytes` is a view of it: kept as long as
    // the grid. What the file lost while it was read (cut()) makes the reading void.
    std::shared_ptr<const MappedText> mapped;
    std::string unescaped;
    // The cells, a row of keys.size() after another: of a file read in one run, in
    // `cells`; of a large file read in pieces at once, in a list a piece, kept as read
    // rather than joined into a second copy. `row_cells` points at each row's first
    // cell in whichever list holds it.
    Cells cells;
    std::vector<Cells> pieces;
    std::vector<const Cell*, LargeBlockAllocator<const Cell*>> row_cells;
    std::size_t rows = 0;
    // What each key's cells show of the decimal mark, gathered as they are read.
    std::vector<DecimalMarkEvidence> marks;
    QStringList warnings;
    // The header's line: blank lines above it are passed over.
    std::int64_t header_line = 1;
    // The line of each row, when blank lines lie between rows (else each row's line
    // follows the header's).
    std::vector<std::int64_t> row_numbers;

    CsvGrid() = default;
    // Moving keeps every list's storage, so the row pointers stay good; a copy's
    // would point into the original.
    CsvGrid(CsvGrid&&) noexcept = default;
    CsvGrid& operator=(CsvGrid&&) noexcept = default;
    CsvGrid(const CsvGrid&) = delete;
    CsvGrid& operator=(const CsvGrid&) = delete;

    std::string_view view(const Cell& cell) const
    {
        if (cell.offset == kMissing) return {};
        if (cell.size & kUnescaped) return std::string_view(unescaped).substr(cell.offset, cell.size & ~kUnescaped);
        return std::string_view(bytes.constData() + cell.offset, cell.size);
    }
    std::string_view view(std::size_t row, std::size_t column) const { return view(row_cells[row][column]); }
    // Where the bytes that hold the cell's text end: a reader may read on to there.
    const char* readable_end(const Cell& cell) const
    {
        if (cell.offset == kMissing) return nullptr;
        if (cell.size & kUnescaped) return unescaped.data() + unescaped.size();
        return bytes.constData() + bytes.size();
    }
    QString text(std::size_t row, std::size_t column) const
    {
        const std::string_view v = view(row, column);
        return v.empty() ? QString() : QString::fromUtf8(v.data(), static_cast<qsizetype>(v.size()));
    }
};

// Gives back the grid's storage, its pieces side by side: each is a mapping of its own,
// which the system takes apart on several threads at once faster than on one. The grid
// holds nothing after.
void release_grid(CsvGrid& grid);

// The file read whole, its header made unique. Raises InvalidValueError for a file
// that is too large or no UTF-8 text.
CsvGrid read_csv_grid(const QString& path);
// The text of a file from `line` on (a table stacked under the first) read as a file of
// its own, its lines numbered as in the file; none where the line is not found.
std::optional<CsvGrid> read_csv_grid_from_line(const QString& path, std::int64_t line);
// The header's keys as read_csv_table names them, but for the columns under blank
// header cells, which only the records show to hold values ("Column 2").
QStringList read_csv_header_keys(const QString& path);

// A file read once for both steps of a quick import: the header's keys as
// read_csv_header_keys gives them, and the grid, or what reading the grid raised (an
// unclosed quote below the header, too many cells), kept for the step that asks for
// the grid. Raises what read_csv_header_keys raises.
struct CsvReading {
    QStringList keys;
    std::optional<CsvGrid> grid;
    std::exception_ptr grid_error;
};
CsvReading read_csv_once(const QString& path);

}  // namespace varonite::detail

// A CSV text's records as the reader keeps them, as csv_records.h says.

#include "data_io/tables/csv_records.h"

#include "core/errors.h"
#include "core/text_utils.h"

#include <QFileInfo>

#include <cstring>

namespace varonite::detail::csv {

// The warnings of the quoted fields that hold what reads as rows of their own.
void warn_rows_in_quotes(const QString& path, const QByteArray& bytes, const RowsInQuotes& rows, QStringList& warnings)
{
    const char* data = bytes.constData();
    const QString file = quoted_text(QFileInfo(path).fileName());
    for (const RowsInQuotes::Field& field : rows.joined) {
        const std::size_t first_line = count_lines(data, data + field.opening) + 1;
        const std::size_t joined_line = first_line + count_lines(data + field.opening, data + field.closing);
        warnings.append(QStringLiteral("File %1: the quoted field that opens on line %2 is closed only by the quote "
                                       "that opens a field on line %3, so the record of line %3 was joined to the one "
                                       "of line %2 and is no sample of its own. Close the quote (\") where the field "
                                       "on line %2 ends and import the file again.")
                            .arg(file, grouped_count(static_cast<std::int64_t>(first_line)),
                                 grouped_count(static_cast<std::int64_t>(joined_line))));
    }
    if (rows.joined_count > rows.joined.size())
        warnings.append(QStringLiteral("File %1: %2 more records were joined to the one before them by a quote left open.")
                            .arg(file, grouped_count(static_cast<std::int64_t>(rows.joined_count - rows.joined.size()))));
    const std::size_t total = rows.count;
    const std::size_t noted = rows.fields.size();
    for (std::size_t k = 0; k < noted; ++k) {
        const RowsInQuotes::Field& field = rows.fields[k];
        const std::size_t first_line = count_lines(data, data + field.opening) + 1;
        const std::size_t last_line = first_line + count_lines(data + field.opening, data + field.closing);
        warnings.append(QStringLiteral("File ") + quoted_text(QFileInfo(path).fileName())
                        + QStringLiteral(": the quoted field that opens on line %1 closes only on line %2, so every line "
                                         "between them is read into that one field. If those lines are rows of their "
                                         "own, close the quote (\") where the field ends and import the file again.")
                              .arg(grouped_count(static_cast<std::int64_t>(first_line)))
                              .arg(grouped_count(static_cast<std::int64_t>(last_line))));
    }
    if (total > noted)
        warnings.append(QStringLiteral("File ") + quoted_text(QFileInfo(path).fileName())
                        + QStringLiteral(": %1 more quoted fields hold what reads as rows of their own.")
                              .arg(grouped_count(static_cast<std::int64_t>(total - noted))));
}

// The refusal of a quoted field that is never closed, naming the line it opens on.
[[noreturn]] void throw_unclosed_quote(const QString& path, const QByteArray& bytes, const UnclosedQuote& unclosed)
{
    const char* data = bytes.constData();
    const std::size_t line = count_lines(data, data + unclosed.opening) + 1;
    throw InvalidValueError(QStringLiteral("File ") + quoted_text(QFileInfo(path).fileName())
                            + QStringLiteral(" has a quote (\") that opens a field on line %1 and is never closed, so "
                                             "every line after it would be read into that one field. Close or remove "
                                             "the quote and import the file again.")
                                  .arg(grouped_count(static_cast<std::int64_t>(line))));
}

[[noreturn]] void throw_too_many_cells(const QString& path, std::int64_t cell_limit, std::int64_t columns)
{
    throw InvalidValueError(QStringLiteral("File ") + quoted_text(QFileInfo(path).fileName())
                            + QStringLiteral(" would make more than %1 table cells (%2 columns in its header); "
                                             "split it into smaller files and import those.")
                                  .arg(grouped_count(cell_limit))
                                  .arg(grouped_count(columns)));
}

// Where the first line that holds more than separators and white space ends (the
// text's end when none does), in a text without quotes, whose lines are its records.
std::size_t end_of_first_filled_line(const char* data, std::size_t size, char delimiter)
{
    std::size_t start = 0;
    while (start < size) {
        const void* found = std::memchr(data + start, '\n', size - start);
        const std::size_t end = found ? static_cast<std::size_t>(static_cast<const char*>(found) - data) + 1 : size;
        for (std::size_t k = start; k < end; ++k) {
            const char c = data[k];
            if (c != delimiter && c != ' ' && c != '\t' && c != '\r' && c != '\n') return end;
        }
        start = end;
    }
    return size;
}

// Points each row of the grid at its first cell: the rows of `cells` come first, then
// those of each piece in order.
void point_rows_at_cells(CsvGrid& grid)
{
    const std::size_t width = static_cast<std::size_t>(grid.keys.size());
    grid.row_cells.clear();
    grid.row_cells.reserve(grid.rows);
    const auto add_rows = [&](const CsvGrid::Cells& cells) {
        if (width == 0) return;
        for (std::size_t at = 0; at + width <= cells.size(); at += width) grid.row_cells.push_back(cells.data() + at);
    };
    add_rows(grid.cells);
    for (const CsvGrid::Cells& piece : grid.pieces) add_rows(piece);
    // A grid without keys has rows but no cells to point at.
    grid.row_cells.resize(grid.rows, nullptr);
}

// The line of each row, from the rows read between blank lines: `blanks` holds, for
// each blank line below the header, how many rows came before it. Empty when no blank
// line lies between two rows, so the rows' lines follow the header's.
std::vector<std::int64_t> row_lines_around_blanks(std::int64_t first_line, std::size_t rows,
                                                  const std::vector<std::size_t>& blanks)
{
    if (blanks.empty() || blanks.front() >= rows) return {};
    std::vector<std::int64_t> lines;
    lines.reserve(rows);
    std::size_t blank = 0;
    std::int64_t line = first_line;
    for (std::size_t row = 0; row < rows; ++row) {
        while (blank < blanks.size() && blanks[blank] <= row) {
            ++line;
            ++blank;
        }
        lines.push_back(line++);
    }
    return lines;
}

// A last line without its line end that stops short of the header's width, under
// complete records, was cut short (a copy or a download ended early): its last figure
// may be cut too ("1.0" of "1.03"), and it is no record. The fields it held, or none
// where it is a record.
std::optional<std::size_t> cut_last_record(const CsvGrid::Cell* cells, std::size_t rows, std::size_t width,
                                           const QByteArray& bytes, std::size_t complete_rows_before)
{
    if (rows == 0 || rows + complete_rows_before < 2 || width < 2 || bytes.isEmpty() || bytes.back() == '\n' || bytes.back() == '\r') return std::nullopt;
    const CsvGrid::Cell* last = cells + (rows - 1) * width;
    // An empty last field is a field: only a line that ends before the header's does.
    if (last[width - 1].offset != CsvGrid::kMissing) return std::nullopt;
    // A writer that leaves out the empty fields at a line's end writes other short lines
    // too: only below lines that all reach the header's width is a short one cut.
    for (const CsvGrid::Cell* cell = cells; cell != last; ++cell)
        if (cell->offset == CsvGrid::kMissing) return std::nullopt;
    std::size_t held = 0;
    while (held < width && last[held].offset != CsvGrid::kMissing) ++held;
    return held;
}

QString cut_last_record_warning(std::size_t held, std::size_t width)
{
    return QStringLiteral("The file's last line ends without a line end and holds %1 of the header's %2 fields: it was "
                          "cut short (a copy or a download that ended early), and was not read as a record.")
        .arg(held)
        .arg(width);
}

std::optional<std::size_t> record_cut_in_quotes(const QByteArray& bytes, const UnclosedQuote& unclosed,
                                                CsvDialect& dialect)
{
    const char* data = bytes.constData();
    const std::size_t size = static_cast<std::size_t>(bytes.size());
    // A record below the header: the header itself cut is no table.
    if (unclosed.record == 0 || unclosed.record > unclosed.opening || unclosed.opening >= size) return std::nullopt;
    std::size_t end = size;
    while (end > unclosed.opening + 1 && (data[end - 1] == '\n' || data[end - 1] == '\r')) --end;
    if (std::memchr(data + unclosed.opening, '\n', end - unclosed.opening) != nullptr
        || std::memchr(data + unclosed.opening, '\r', end - unclosed.opening) != nullptr)
        return std::nullopt;
    // The fields before the open quote, and the cut one.
    std::size_t fields = 0;
    std::string unescaped;
    parse_csv(bytes, unclosed.record, unclosed.opening, dialect, unescaped,
              [&](const std::vector<CsvGrid::Cell>& record) { fields = std::max(fields, record.size()); });
    dialect.cut_quoted_line = static_cast<std::int64_t>(count_lines(data, data + unclosed.record)) + 1;
    dialect.cut_quoted_fields = std::max<std::size_t>(fields, 1);
    return unclosed.record;
}

QString cut_quoted_record_warning(const CsvDialect& dialect, std::size_t width)
{
    return QStringLiteral("The file's last line (line %1) ends inside a quoted field that is never closed and holds %2 "
                          "of the header's %3 fields: it was cut short (a copy or a download that ended early), and "
                          "was not read as a record.")
        .arg(grouped_count(dialect.cut_quoted_line))
        .arg(dialect.cut_quoted_fields)
        .arg(width);
}

}  // namespace varonite::detail::csv

#pragma once
// A CSV text's records as the reader keeps them: the columns a record fills where the
// header names none, the rows pointed at their cells and numbered around blank lines,
// a last record cut short, and the words and refusals of quoted fields that hold rows,
// a quote never closed and a table of too many cells.

#include "data_io/rows/csv_grid.h"
#include "data_io/rows/unheaded_columns.h"
#include "data_io/tables/csv_cells.h"
#include "data_io/tables/csv_tokenizer.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varonite::detail::csv {

// The warnings of the quoted fields that hold what reads as rows of their own.
void warn_rows_in_quotes(const QString& path, const QByteArray& bytes, const RowsInQuotes& rows, QStringList& warnings);

// The refusal of a quoted field that is never closed, naming the line it opens on.
[[noreturn]] void throw_unclosed_quote(const QString& path, const QByteArray& bytes, const UnclosedQuote& unclosed);

// The refusal of a file whose short lines would be padded with more cells than
// `cell_limit`.
[[noreturn]] void throw_too_many_cells(const QString& path, std::int64_t cell_limit, std::int64_t columns);

// Where the first line that holds more than separators and white space ends (the
// text's end when none does), in a text without quotes, whose lines are its records.
std::size_t end_of_first_filled_line(const char* data, std::size_t size, char delimiter);

// Notes the columns of a data record that hold a value where the header names none.
class UnheadedRecordColumns {
public:
    // Columns from `ignored_from` on (a block beside the table, told apart) are not noted.
    explicit UnheadedRecordColumns(const QStringList& header, qsizetype ignored_from = -1)
        : _width(header.size()), _ignored_from(ignored_from)
    {
        for (qsizetype k = 0; k < header.size(); ++k)
            if (header[k].isEmpty()) _blank.push_back(k);
    }
    void note(const QByteArray& bytes, const std::string& unescaped, const std::vector<CsvGrid::Cell>& record)
    {
        const auto size = static_cast<qsizetype>(record.size());
        for (qsizetype k : _blank) {
            if (k >= size) break;
            if (holds_value(cell_view(bytes, unescaped, record[static_cast<std::size_t>(k)]))) {
                columns.add(k);
                under_blank_cells.add(k);
            }
        }
        const qsizetype end = _ignored_from >= 0 ? std::min(size, _ignored_from) : size;
        for (qsizetype k = _width; k < end; ++k)
            if (holds_value(cell_view(bytes, unescaped, record[static_cast<std::size_t>(k)]))) columns.add(k);
    }

    detail::UnheadedColumns columns;
    // Of those, the columns under a blank cell of the header (not past its end).
    detail::UnheadedColumns under_blank_cells;

private:
    static bool holds_value(std::string_view text)
    {
        return std::any_of(text.begin(), text.end(), [](char c) { return c != ' ' && c != '\t' && c != '\r'; });
    }
    qsizetype _width;
    qsizetype _ignored_from;
    std::vector<qsizetype> _blank;
};

// Points each row of the grid at its first cell: the rows of `cells` come first, then
// those of each piece in order.
void point_rows_at_cells(CsvGrid& grid);

// The line of each row, from the rows read between blank lines: `blanks` holds, for
// each blank line below the header, how many rows came before it. Empty when no blank
// line lies between two rows, so the rows' lines follow the header's.
std::vector<std::int64_t> row_lines_around_blanks(std::int64_t first_line, std::size_t rows,
                                                  const std::vector<std::size_t>& blanks);

// A last line without its line end that stops short of the header's width, under
// complete records, was cut short (a copy or a download ended early): its last figure
// may be cut too ("1.0" of "1.03"), and it is no record. The fields it held, or none
// where it is a record. A grid read in pieces gives its last piece's cells, and how many
// rows the pieces before it hold, each of which the caller found to reach the header's
// width: the rule then judges the whole file as a grid read in one run is judged.
std::optional<std::size_t> cut_last_record(const CsvGrid::Cell* cells, std::size_t rows, std::size_t width,
                                           const QByteArray& bytes, std::size_t complete_rows_before = 0);
QString cut_last_record_warning(std::size_t held, std::size_t width);

// A quote never closed that opens a field of the file's last line, with no line end
// after it but at the text's very end, is a last record cut short inside its quoted
// field, as a copy or a download that ended early leaves it: where the record starts,
// and `dialect` noted with its line and the fields it held, for the text to be read
// without it. None for any other quote left open, which refuses the file.
std::optional<std::size_t> record_cut_in_quotes(const QByteArray& bytes, const UnclosedQuote& unclosed,
                                                CsvDialect& dialect);
// The warning for that record: after the records, as for a record cut outside quotes.
QString cut_quoted_record_warning(const CsvDialect& dialect, std::size_t width);

}  // namespace varonite::detail::csv

#pragma once
// A checked CSV text's cells as views and texts, whether a record is blank, and its
// lines counted as the messages name them; the counts and sizes those messages write.

#include "data_io/rows/csv_grid.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace varonite::detail::csv {

// A size in megabytes of 1,000,000 bytes, as file managers show a file's size, to one
// decimal: a file's own size rounded up and a limit rounded down, so that a file over
// the limit never reads as within it ("8.4 MB ... 8.3 MB at most").
enum class Rounding { up, down };
QString megabytes_text(qsizetype bytes, Rounding rounding);

// A count with its thousands grouped ("12,345").
QString grouped_count(std::int64_t value);

// The LF bytes from `first` to `last`.
std::size_t count_line_ends(const char* first, const char* last);

// The lines that end from `first` to `last`, counted as records end: at LF, CR LF or
// a lone CR (an old Macintosh text has no LF at all). For the lines that messages name.
std::size_t count_lines(const char* first, const char* last);

// A cell's bytes: a span of the text, or of `unescaped` for a quoted cell.
inline std::string_view cell_view(const QByteArray& bytes, const std::string& unescaped, const CsvGrid::Cell& cell)
{
    if (cell.offset == CsvGrid::kMissing) return {};
    return (cell.size & CsvGrid::kUnescaped) ? std::string_view(unescaped).substr(cell.offset, cell.size & ~CsvGrid::kUnescaped)
                                             : std::string_view(bytes.constData() + cell.offset, cell.size);
}

inline QString cell_text(const QByteArray& bytes, const std::string& unescaped, const CsvGrid::Cell& cell)
{
    const std::string_view v = cell_view(bytes, unescaped, cell);
    return QString::fromUtf8(v.data(), static_cast<qsizetype>(v.size()));
}

// Whether a record holds nothing but separators and white space (",,,," of a
// spreadsheet's empty row, or a blank line).
bool record_is_blank(const QByteArray& bytes, const std::string& unescaped, const std::vector<CsvGrid::Cell>& record);

}  // namespace varonite::detail::csv

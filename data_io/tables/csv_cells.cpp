// A checked CSV text's cells and lines, as csv_cells.h says.

#include "data_io/tables/csv_cells.h"

#include <cstring>

namespace varonite::detail::csv {

QString megabytes_text(qsizetype bytes, Rounding rounding)
{
    const qsizetype tenths = rounding == Rounding::up ? (bytes + 99'999) / 100'000 : bytes / 100'000;
    return QString::number(tenths / 10) + u'.' + QString::number(tenths % 10);
}

QString grouped_count(std::int64_t value)
{
    QString digits = QString::number(value);
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, u',');
    return digits;
}

// The LF bytes from `first` to `last`. Lines run to hundreds of bytes, which the
// library's memchr passes over many at a time; a byte-by-byte count is several times
// slower on a file of tens of megabytes.
std::size_t count_line_ends(const char* first, const char* last)
{
    std::size_t lines = 0;
    while (first < last) {
        const void* found = std::memchr(first, '\n', static_cast<std::size_t>(last - first));
        if (!found) break;
        ++lines;
        first = static_cast<const char*>(found) + 1;
    }
    return lines;
}

// The lines that end from `first` to `last`, counted as records end: at LF, CR LF or
// a lone CR (an old Macintosh text has no LF at all). For the lines that messages name.
std::size_t count_lines(const char* first, const char* last)
{
    std::size_t lines = count_line_ends(first, last);
    for (const char* at = first; at < last;) {
        const void* found = std::memchr(at, '\r', static_cast<std::size_t>(last - at));
        if (!found) break;
        const char* cr = static_cast<const char*>(found);
        if (cr + 1 >= last || cr[1] != '\n') ++lines;
        at = cr + 1;
    }
    return lines;
}

// Whether a record holds nothing but separators and white space (",,,," of a
// spreadsheet's empty row, or a blank line).
bool record_is_blank(const QByteArray& bytes, const std::string& unescaped, const std::vector<CsvGrid::Cell>& record)
{
    for (const CsvGrid::Cell& cell : record)
        for (const char c : cell_view(bytes, unescaped, cell))
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
    return true;
}

}  // namespace varonite::detail::csv

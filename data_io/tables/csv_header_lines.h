#pragma once
// The header search's use in a CSV text: the first lines parsed and handed to it
// (csv_header_search), the header's place, two grouped header lines joined into one,
// a block beside the table cut off, the columns of a file without a header named, and
// what the lines passed over above the header are said to be.

#include "data_io/layout/csv_header_search.h"
#include "data_io/tables/csv_cells.h"
#include "data_io/tables/csv_tokenizer.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace varonite::detail::csv {

// The warning for the lines above the header that were passed over: blank lines
// alone, a title among them, or lines that name fewer of the columns than the header.
void warn_lines_above_header(std::int64_t lines, const HeaderPlace& place, QStringList& warnings);

// Where the text's header is, judged on its first lines.
HeaderPlace header_place(const QByteArray& bytes, const CsvDialect& dialect);

// An instrument's export names its isotopes over groups of columns on one line and
// what each column holds on the next (grouped_two_line_header): the two lines are
// written again as one header line over an empty line, so that the columns are named
// by their group's variable and every line keeps its number. A file whose first lines
// hold a quote is left as it is.
void join_grouped_header(QByteArray& bytes, CsvDialect& dialect);

// A header one field short (HeaderPlace::short_by_one) gets a blank cell before its
// first, for the records' first field; and its warning, naming the header's line.
void name_fields_of_short_header(const HeaderPlace& place, QStringList& trimmed_header);
// The header's variables named in the unit a row of one text right over it gives
// (detail::take_the_unit_of_a_line_above), as the workbooks' readers read such a row.
void name_fields_by_the_line_above(const HeaderPlace& place, QStringList& trimmed_header);
void warn_short_header(const HeaderPlace& place, std::int64_t header_line, QStringList& warnings);

// The header cut before a block beside the table.
void cut_before_block(const HeaderPlace& place, QStringList& trimmed_header);

// Whether a record holds nothing before the block beside the table: a line of the
// block alone, which is no sample.
inline bool holds_only_the_block(const HeaderPlace& place, const QByteArray& bytes, const std::string& unescaped,
                                 const std::vector<CsvGrid::Cell>& record)
{
    if (!place.block || record.empty()) return false;
    const std::size_t end = std::min(record.size(), static_cast<std::size_t>(place.block->first_column));
    for (std::size_t k = 0; k < end; ++k)
        if (!blank_trimmed(cell_view(bytes, unescaped, record[k])).empty()) return false;
    return true;
}

// The names of the columns of a file without a header row: their places.
QStringList place_names(qsizetype width);

// The warning for a file whose first filled line is a record: no line was taken for
// the header.
QString headerless_warning(std::int64_t line, qsizetype width);

}  // namespace varonite::detail::csv

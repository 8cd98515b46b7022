#pragma once
// A table of one result per line (a sample, a parameter, its result and unit: a state
// agency's or a laboratory system's export) made a table of one analysis per sample,
// for the dataset builder to read as it reads any table. Each parameter, with its unit,
// becomes a column headed as a laboratory heads one ("Aluminum (µg/g dry)"), and the
// header recognition reads it: a parameter that names no chemistry variable so (an
// organic compound, a grain size) gives no column, and a sample none of whose lines
// gives a chemistry result gives no analysis. Every road reads such a table alike.

#include "data_io/layout/long_table_layout.h"
#include "data_io/recognition/header_recognition.h"
#include "data_io/rows/import_rows.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace varonite::detail {

class CellTable;

struct LongTablePivot {
    TextTable table;
    // The row number (as the source numbers its rows) of each analysis's first result.
    std::vector<std::int64_t> row_numbers;
    QStringList warnings;
    // Where each sample is a site's visit, named by the site and the date (and time): the
    // sentence that says so, for the report's line of the sample column.
    QString samples_named_by;
};

// Whether the table is one of one result per line, by what its cells hold
// (layout/long_table_layout), and which columns give what, by their keys. `shown`: a
// column's header as the worksheet shows it (a recipe names its fields otherwise: the
// review's "Sample" of a column of dates the sheet heads "Sampled"), whose words are
// the evidence.
std::optional<LongTableColumns> long_table_of(const CellTable& table,
                                              const std::function<QString(const QString&)>& shown);

// The table of one analysis per sample, or none where no parameter reads as a
// chemistry variable (or no column names the samples): `why` then says so, in the
// words of the report. `row_number`: the number a user sees for a row of the source,
// from 0; `shown`: a column's header as the words name it.
std::optional<LongTablePivot> pivot_long_table(const CellTable& table, const LongTableColumns& columns,
                                               const std::function<std::int64_t(std::size_t)>& row_number,
                                               const std::function<QString(const QString&)>& shown, QString& why);

}  // namespace varonite::detail

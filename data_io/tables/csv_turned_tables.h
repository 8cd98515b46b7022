#pragma once
// The tables a CSV text holds turned: one sample per column (elements down the first
// column) and one analysis written down two columns are written again as a header
// over records, before any road reads them.

#include "data_io/tables/csv_tokenizer.h"

#include <QByteArray>
#include <QString>

namespace varonite::detail::csv {

// The first sentence of the warning for a table read turned.
QString sideways_warning();

// A table laid out sideways (elements in rows, samples in columns: "Sample,BAS-1,BAS-2"
// over "SiO2,49.1,48.7") is turned into one sample per row before it is read, so every
// road reads it as the table it is. A table is sideways when its first line names no
// two chemistry columns, while its first column names at least three and more columns
// than its first line does. The text is written again with the same delimiter, quoting
// the cells that need it. Raises InvalidValueError for such a table too large to turn.
void turn_sideways_table(const QString& path, QByteArray& bytes, CsvDialect& dialect);

// One analysis written down two columns (a variable and its value on each line, under
// a head such as "Element,Concentration" or none), or three with the values' units, is
// one sample: its text is written again as a header of its variables (with their
// units) over one record.
void turn_two_column_analysis(const QString& path, QByteArray& bytes, CsvDialect& dialect);

}  // namespace varonite::detail::csv

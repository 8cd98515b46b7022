#pragma once
// A CSV file's bytes made its text: read and checked to be UTF-8 text (no workbook, no
// UTF-16, no larger than its cells can address), NUL damage left out or read as line
// ends, its delimiter found, and a grouped header joined or a turned table turned;
// and what that reading changed, said before any record's words.

#include "data_io/tables/csv_tokenizer.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <utility>

namespace varonite::detail::csv {

// The file's bytes, checked to be UTF-8, without a leading byte order mark, and its
// dialect. Raises OsError for a file that cannot be read, InvalidValueError for one
// that is no CSV text or too large.
std::pair<QByteArray, CsvDialect> read_csv_bytes(const QString& path);

// What the reading of the bytes changed before any record was read: a sideways table
// turned (and a title above it left out), NUL bytes left out.
void warn_reading_notes(const CsvDialect& dialect, QStringList& warnings);

}  // namespace varonite::detail::csv

#pragma once
// A CSV file's bytes made its text: read and checked to be UTF-8 text (no workbook, no
// UTF-16, no larger than its cells can address), NUL damage left out or read as line
// ends, its delimiter found, and a grouped header joined or a turned table turned;
// and what that reading changed, said before any record's words.

#include "data_io/tables/csv_tokenizer.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>

namespace varonite::detail {
struct MappedText;
}

namespace varonite::detail::csv {

// The file's bytes, checked to be UTF-8, without a leading byte order mark, and its
// dialect. Raises OsError for a file that cannot be read, InvalidValueError for one
// that is no CSV text or too large. Given `mapped`, a large file may be mapped rather
// than read (map_in_parts): the text is then a view that `mapped` keeps, and must not
// outlive it.
std::pair<QByteArray, CsvDialect> read_csv_bytes(const QString& path,
                                                  std::shared_ptr<const MappedText>* mapped = nullptr);

// What the reading of the bytes changed before any record was read: a sideways table
// turned (and a title above it left out), NUL bytes left out.
void warn_reading_notes(const CsvDialect& dialect, QStringList& warnings);

}  // namespace varonite::detail::csv

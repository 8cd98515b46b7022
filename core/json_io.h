#pragma once
// JSON text for the program's files: one writer (indent 2, non-ASCII kept, shortest
// float digits, non-finite numbers refused, final newline), the canonical digest text,
// a reader that also accepts NaN and ±Infinity, and atomic file replacement.

#include "core/record.h"

#include <QByteArray>
#include <QString>

namespace varonite {

// Indented document text with a final newline. Throws InvalidValueError for a
// non-finite number.
QByteArray dump_json(const Record& value);
// Compact text with keys sorted by code point and no white space (digests).
QByteArray canonical_json(const Record& value);
// Compact one-line text with ", " and ": " separators, keys in order.
QByteArray compact_json(const Record& value);

struct JsonReadOptions {
    bool allow_non_finite = true;  // NaN, Infinity, -Infinity tokens
    int max_depth = 512;           // nesting of arrays and objects
    // An integer outside the 64-bit range is refused with its position; otherwise it
    // reads as the nearest float.
    bool refuse_big_integers = false;
};

// Parses UTF-8 JSON. A repeated key keeps its last value at its first position.
// Throws JsonSyntaxError with a message that names line and column.
Record parse_json(const QByteArray& utf8, const JsonReadOptions& options = {});

// Writes `data` through a temporary file in the target folder that is flushed,
// synced and renamed over `path`; missing folders are created. On failure the
// temporary file is removed, the old file is left untouched and OsError is thrown.
void write_file_atomically(const QString& path, const QByteArray& data);

}  // namespace varonite

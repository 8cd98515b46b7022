#pragma once
// Value checks of the project file reader and the JSON-safe copies of free-form data.
//
// A check returns the value in the kind the model needs or throws ProjectFileError
// whose message is the value's path followed by a fixed phrase (" must be text.").
// The sanitisers copy free-form parts of records so that the writer can always write
// them: non-finite numbers become null.

#include "core/record.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace varonite {

// The nine checks. The Record-returning ones hand back the value itself, not a copy.
const Record& require_mapping(const Record& value, QStringView label);
const Record& require_list(const Record& value, QStringView label);
QString require_string(const Record& value, QStringView label);
std::optional<QString> optional_string(const Record& value, QStringView label);
bool require_bool(const Record& value, QStringView label);
std::optional<bool> optional_bool(const Record& value, QStringView label);
std::optional<double> optional_float(const Record& value, QStringView label);
double require_float(const Record& value, QStringView label);
// Any JSON integer (true and false refused); an integer beyond 64 bits cannot occur
// in a parsed Record.
const Record& require_int(const Record& value, QStringView label);

// Throws ProjectFileError with `label` followed directly by `phrase`.
[[noreturn]] void fail_value(QStringView label, const char* phrase);

// A key of a map in a path: ['SiO2'], ["O'Neil"] (with its backslash escapes).
QString path_key(QStringView key);

// JSON-safe copies: finite numbers, texts, booleans, integers and null unchanged,
// non-finite numbers null, arrays and objects copied element by element.
Record sanitize_json_value(const Record& value);
// `value` must be an object; a non-object gives an empty object.
Record sanitize_json_object(const Record& value);
// The same cleaning done in place (the save path owns its document).
void sanitize_json_in_place(Record& value);

// An empty object with room for `capacity` members. Members of a Record object sit in
// a vector whose growth copies (not moves) every member, nested records included, so
// writers size their objects up front.
Record new_object(std::size_t capacity);

// The value under the first of the keys present (a present null counts), or null.
const Record* first_present(const Record& record, std::initializer_list<const char*> keys);

}  // namespace varonite

#pragma once
// The value conversions every record reader uses. Each failure raises its own kind:
// WrongTypeError for null, lists and maps, InvalidValueError for texts that hold no
// number, OverflowError for an infinite number asked for as an integer.

#include "core/record.h"

#include <QString>

namespace varonite {

// A number stays (as double), true/false give 1.0/0.0, a text holding a decimal
// number (surrounding white space allowed) is parsed.
double to_number(const Record& value);
// An integer stays, a finite float is truncated toward zero, true/false give 1/0,
// a text holding an integer (white space and a sign allowed) is parsed.
long long to_integer(const Record& value);
// A text stays, an integer gives its digits, a float its shortest round-trip text
// with a decimal point ("2.0"), true/false/null give "True"/"False"/"None",
// lists and maps a compact JSON text.
QString to_text(const Record& value);
// False for false, null, zero and an empty text, list or map; true otherwise
// (a non-empty text whatever it says, NaN included).
bool truth_value(const Record& value);
// "Set": present (non-null pointer) and true by truth_value.
inline bool is_set(const Record* value) { return value != nullptr && truth_value(*value); }

// The value's kind in the words of a message to the user, as the file writes it:
// "null", "true or false", "a whole number", "a number", "a text", "a list", "a record".
QString record_kind_name(const Record& value);

// The value's kind in the words of a message to the user: "a list", "a text", ...
QString kind_in_words(const Record& value);

// The value as a message shows it: a text in its quoted form, numbers as text.
QString record_repr(const Record& value);

}  // namespace varonite

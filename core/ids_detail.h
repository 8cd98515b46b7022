#pragma once
// What the random ids are made of, for the tests.

#include <QChar>
#include <QtGlobal>

namespace varonite::detail {

inline constexpr int UUID_HEX_DIGITS = 32;

// Writes the 32 lower-case hexadecimal digits of the version-4 UUID that four random
// words make (version and variant bits set over theirs) at `out`.
void write_uuid_hex(QChar* out, const quint32 (&words)[4]);

}  // namespace varonite::detail

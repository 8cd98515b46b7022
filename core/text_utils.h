#pragma once
// Unicode text helpers shared by every subsystem: trimming with the full white-space
// set, full case folding, code-point length and ordering, compatibility decomposition
// and the quoted form of a text used in messages.

#include <QString>
#include <QStringList>
#include <QStringView>

#include <compare>

namespace varonite {

// Walks a UTF-16 text by code points; a lone surrogate stands for its own unit value.
class CodePointReader {
public:
    explicit CodePointReader(QStringView text) : _text(text) {}
    bool has_next() const noexcept { return _pos < _text.size(); }
    char32_t next() noexcept
    {
        const QChar c = _text[_pos++];
        if (c.isHighSurrogate() && _pos < _text.size() && _text[_pos].isLowSurrogate())
            return QChar::surrogateToUcs4(c, _text[_pos++]);
        return c.unicode();
    }

private:
    QStringView _text;
    qsizetype _pos = 0;
};

// The 29 white-space code points: U+0009..U+000D, U+001C..U+001F, U+0020, U+0085,
// U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
// Defined here, for the tables of a million headers that trim each text many times: a
// printable ASCII character, most of what they hold, is answered by one comparison.
bool is_white_space_beyond_ascii(char32_t c) noexcept;
inline bool is_white_space(char32_t c) noexcept
{
    if (c > 0x20 && c < 0x80) return false;
    if (c < 0x80) return (c >= 0x09 && c <= 0x0D) || c >= 0x1C;
    return is_white_space_beyond_ascii(c);
}
QString trim_text(QStringView text);
// Whether `text` holds `word` (ASCII) in any case, as QStringView::contains answers with
// Qt::CaseInsensitive: a text of ASCII alone is searched without folding each character.
bool contains_any_case(QStringView text, QLatin1StringView word) noexcept;
bool is_blank(QStringView text);
// Splits on runs of white space, dropping empty pieces.
QStringList split_white_space(QStringView text);

// Full Unicode case folding ("Straße" -> "strasse").
QString casefold(QStringView text);
bool casefold_equal(QStringView a, QStringView b);
// A name's words: its runs of letters and digits (and σ), case-folded
// ("Uncertainty_BHVO-2": "uncertainty", "bhvo", "2").
QStringList name_words(const QString& name);

// Compatibility decomposition (NFKD).
QString nfkd(QStringView text);
// NFKD with the combining marks removed.
QString strip_accents(QStringView text);

// Length in code points, and slicing by code points (Python-like indexes, clamped).
qsizetype code_point_length(QStringView text);
QString code_point_slice(QStringView text, qsizetype start, qsizetype end);

// Ordering by code point (QString's own operator< orders UTF-16 units).
std::strong_ordering compare_code_points(QStringView a, QStringView b) noexcept;
inline bool code_point_less(QStringView a, QStringView b) noexcept { return compare_code_points(a, b) < 0; }

// Printable as a text's quoted form leaves it (letters, marks, numbers, punctuation,
// symbols and the plain space).
bool is_printable(char32_t c) noexcept;

// The quoted form of a text: 'Sr', "O'Neil", with backslash escapes for
// non-printable characters.
QString quoted_text(QStringView text);

// The first `most` texts of a list, each quoted, joined with commas, and ", …" after
// them where the list holds more: a warning's list of names.
QString quoted_first(const QStringList& texts, qsizetype most);

// "True"/"False" and "None" as messages write them.
inline QString bool_text(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }
inline QString none_text() { return QStringLiteral("None"); }

}  // namespace varonite

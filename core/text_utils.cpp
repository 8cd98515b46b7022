/*
 * Supplies stateless text helpers that take UTF-16 views or strings and hand back new strings,
 * lists or plain answers. White-space handling goes through is_white_space, which settles ASCII
 * inline and leaves the rest to the first function here. casefold is the base for casefold_equal
 * and name_words, and quoted_first builds on quoted_text, which asks is_printable what to escape.
 * Where code points matter, surrogate pairs count as one and a lone surrogate counts as itself.
 */
#include "core/text_utils.h"

#include <QChar>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <vector>

namespace varonite {

// Answers only for code points from 0x80 up: a plain space or a tab gives false here, so callers
// go through is_white_space.
bool is_white_space_beyond_ascii(char32_t c) noexcept
{
    switch (c) {
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029:
    case 0x202F: case 0x205F: case 0x3000:
        return true;
    default:
        // U+200B, the zero-width space, lies just past this range, so it is not trimmed and does
        // not split a text.
        return c >= 0x2000 && c <= 0x200A;
    }
}

QString trim_text(QStringView text)
{
    // Every white-space code point lies in the BMP, so UTF-16 units can be tested directly.
    qsizetype begin = 0;
    // In a text of white space alone the first loop carries begin up to end, the second never
    // runs, and the result is empty.
    qsizetype end = text.size();
    while (begin < end && is_white_space(text[begin].unicode())) ++begin;
    while (end > begin && is_white_space(text[end - 1].unicode())) --end;
    return text.mid(begin, end - begin).toString();
}

bool contains_any_case(QStringView text, QLatin1StringView word) noexcept
{
    // One character beyond ASCII sends the whole search to Qt, because such characters can fold to
    // ASCII letters: the Kelvin sign U+212A matches "k", which the plain lowering below would
    // miss.
    for (const QChar c : text)
        if (c.unicode() >= 0x80) return text.contains(word, Qt::CaseInsensitive);
    const auto lower = [](char16_t u) { return u >= u'A' && u <= u'Z' ? static_cast<char16_t>(u + 32) : u; };
    const qsizetype n = word.size();
    // An empty word is found at once, even in an empty text; a word longer than the text never
    // enters the loop.
    for (qsizetype i = 0; i + n <= text.size(); ++i) {
        qsizetype k = 0;
        while (k < n && lower(text[i + k].unicode()) == lower(static_cast<unsigned char>(word[k].toLatin1()))) ++k;
        if (k == n) return true;
    }
    return false;
}

bool is_blank(QStringView text)
{
    for (QChar c : text)
        if (!is_white_space(c.unicode())) return false;
    // An empty text gets here without a test, so it counts as blank.
    return true;
}

QStringList split_white_space(QStringView text)
{
    QStringList parts;
    // -1 means no piece is open; otherwise this is the unit where the current piece began.
    qsizetype start = -1;
    // The extra round at i == size acts as closing white space, so a last piece is stored by the
    // same branch. For " ab c" the pieces are cut at 1..3 and 4..5.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool ws = i == text.size() || is_white_space(text[i].unicode());
        if (ws) {
            if (start >= 0) parts.append(text.mid(start, i - start).toString());
            start = -1;
        } else if (start < 0) {
            start = i;
        }
    }
    return parts;
}

QStringList name_words(const QString& name)
{
    QStringList words;
    QString word;
    // Folding comes before splitting, so the words can be compared directly with other folded
    // texts.
    const QString folded = casefold(name);
    for (qsizetype i = 0; i <= folded.size(); ++i) {
        // The extra round past the end stores the last word. A combining mark is neither letter
        // nor number, so it ends a word just as "_" or "-" does.
        if (i < folded.size() && (folded[i].isLetterOrNumber() || folded[i] == u'\u03c3')) {
            word.append(folded[i]);
            continue;
        }
        if (!word.isEmpty()) words.append(word);
        word.clear();
    }
    return words;
}

QString casefold(QStringView text)
{
    // An empty view can carry a null pointer, which is kept away from the ICU call.
    if (text.isEmpty()) return QString();
    // Full folding can grow the text (ß -> ss, ŉ -> ʼn, ΐ -> three code points).
    std::vector<UChar> out(static_cast<size_t>(text.size()) * 3 + 4);
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = u_strFoldCase(out.data(), static_cast<int32_t>(out.size()),
                                   reinterpret_cast<const UChar*>(text.utf16()),
                                   static_cast<int32_t>(text.size()), U_FOLD_CASE_DEFAULT, &status);
    // On overflow ICU still reports the full length needed, so one retry is enough. The status
    // must be reset first, since ICU functions do nothing when entered with a failure code.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.resize(static_cast<size_t>(length) + 1);
        status = U_ZERO_ERROR;
        length = u_strFoldCase(out.data(), static_cast<int32_t>(out.size()),
                               reinterpret_cast<const UChar*>(text.utf16()),
                               static_cast<int32_t>(text.size()), U_FOLD_CASE_DEFAULT, &status);
    }
    // For other ICU failures Qt's own folding is used, so callers get a text and never an error.
    if (U_FAILURE(status)) return text.toString().toCaseFolded();
    return QString(reinterpret_cast<const QChar*>(out.data()), length);
}

// Texts of different lengths can be equal ("Straße" and "STRASSE"), but nothing is normalized: a
// composed "é" differs from "e" followed by a combining accent.
bool casefold_equal(QStringView a, QStringView b) { return casefold(a) == casefold(b); }

QString nfkd(QStringView text) { return text.toString().normalized(QString::NormalizationForm_KD); }

QString strip_accents(QStringView text)
{
    // Compatibility forms change as well as accents: "é" ends as "e", and "m²" as "m2".
    const QString decomposed = nfkd(text);
    QString out;
    out.reserve(decomposed.size());
    CodePointReader it(decomposed);
    while (it.has_next()) {
        const char32_t c = it.next();
        if (u_getCombiningClass(static_cast<UChar32>(c)) != 0) continue;
        const QChar::Category cat = QChar::category(c);
        // Some non-spacing marks have combining class 0 and pass the test above, so the category
        // is checked too.
        if (cat == QChar::Mark_NonSpacing) continue;
        out.append(QString::fromUcs4(&c, 1));
    }
    return out;
}

qsizetype code_point_length(QStringView text)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Steps over the second half of a pair, so the pair adds one to the count, in agreement
        // with CodePointReader.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
        ++n;
    }
    return n;
}

QString code_point_slice(QStringView text, qsizetype start, qsizetype end)
{
    const qsizetype n = code_point_length(text);
    auto clampi = [n](qsizetype i) {
        // Negative indexes count from the end, then both ends are clamped: with n = 5, -2 becomes
        // 3, -9 becomes 0 and 9 becomes 5.
        if (i < 0) i += n;
        if (i < 0) i = 0;
        if (i > n) i = n;
        return i;
    };
    start = clampi(start);
    end = clampi(end);
    if (end <= start) return QString();
    // unit counts UTF-16 units while cp counts code points. In "a😀b" the slice 1..2 starts at unit
    // 1 and stops at unit 3, keeping both halves of the pair.
    qsizetype unit = 0, cp = 0, from = -1;
    while (unit < text.size() && cp < end) {
        if (cp == start) from = unit;
        if (text[unit].isHighSurrogate() && unit + 1 < text.size() && text[unit + 1].isLowSurrogate()) ++unit;
        ++unit;
        ++cp;
    }
    if (from < 0) from = unit;
    return text.mid(from, unit - from).toString();
}

// Differs from unit order beyond the BMP: U+FF5E sorts before U+1F600 here, though the latter's
// first unit, 0xD83D, is smaller.
std::strong_ordering compare_code_points(QStringView a, QStringView b) noexcept
{
    CodePointReader ia(a), ib(b);
    while (ia.has_next() && ib.has_next()) {
        const char32_t ca = ia.next();
        const char32_t cb = ib.next();
        if (ca != cb) {
            // A lone surrogate stands for its own unit value.
            return ca < cb ? std::strong_ordering::less : std::strong_ordering::greater;
        }
    }
    // With all shared code points equal, the longer text sorts after its own prefix.
    if (ia.has_next()) return std::strong_ordering::greater;
    if (ib.has_next()) return std::strong_ordering::less;
    return std::strong_ordering::equal;
}

bool is_printable(char32_t c) noexcept
{
    // Must come before the switch, where the space's category, Separator_Space, is refused; a
    // no-break space is therefore not printable.
    if (c == U' ') return true;
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Separator_Space:
        return false;
    default:
        return true;
    }
}

QString quoted_first(const QStringList& texts, qsizetype most)
{
    QStringList quoted;
    for (qsizetype k = 0; k < texts.size() && k < most; ++k) quoted.append(quoted_text(texts[k]));
    QString text = quoted.join(QStringLiteral(", "));
    if (texts.size() > most) text += QStringLiteral(", \u2026");
    return text;
}

QString quoted_text(QStringView text)
{
    const bool has_single = text.contains(u'\'');
    const bool has_double = text.contains(u'"');
    // Double quotes are used only when they avoid escaping; a text holding both kinds gets single
    // quotes, with its inner single quotes escaped.
    const QChar quote = (has_single && !has_double) ? QChar(u'"') : QChar(u'\'');
    QString out;
    out.reserve(text.size() + 2);
    out.append(quote);
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        // Doubling the backslash keeps a literal \n in the text distinct from the escape for a
        // line feed.
        if (c == U'\\') {
            out.append(QStringLiteral("\\\\"));
        } else if (c == quote.unicode()) {
            out.append(u'\\');
            out.append(quote);
        } else if (c == U'\t') {
            out.append(QStringLiteral("\\t"));
        } else if (c == U'\n') {
            out.append(QStringLiteral("\\n"));
        } else if (c == U'\r') {
            out.append(QStringLiteral("\\r"));
        } else if (!is_printable(c)) {
            if (c < 0x100)
                out.append(QStringLiteral("\\x%1").arg(static_cast<uint>(c), 2, 16, QChar(u'0')));
            else if (c < 0x10000)
                out.append(QStringLiteral("\\u%1").arg(static_cast<uint>(c), 4, 16, QChar(u'0')));
            else
                out.append(QStringLiteral("\\U%1").arg(static_cast<uint>(c), 8, 16, QChar(u'0')));
        } else {
            out.append(QString::fromUcs4(&c, 1));
        }
    }
    out.append(quote);
    return out;
}

}  // namespace varonite

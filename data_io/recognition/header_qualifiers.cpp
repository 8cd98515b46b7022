// The words of method, state and uncertainty around a variable's name in a header.

#include "data_io/recognition/header_qualifiers.h"
#include "data_io/vocabulary/aliases.h"
#include "data_io/vocabulary/instrument_families.h"
#include "data_io/vocabulary/isotopes.h"
#include "data_io/vocabulary/phases.h"
#include "data_io/vocabulary/qualifiers.h"
#include "data_io/recognition/column_units.h"
#include "data_io/recognition/matching_key.h"

#include "data_io/rows/import_rows.h"
#include "data_io/recognition/field_normalization.h"
#include "data_io/numbers/missing_values.h"
#include "core/errors.h"
#include "core/number_text.h"
#include "core/text_utils.h"
#include "core/water_ions.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QStringDecoder>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <map>
#include <charconv>
#include <deque>
#include <cmath>
#include <exception>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace varonite {

using detail::trimmed;
using detail::names_a_ratio;
using detail::marks_an_uncertainty;
using detail::alias_keys;
using detail::is_modal_mineral;
using detail::chemistry_of_key;
using detail::unit_endings;
using detail::UnitForm;
using detail::keys_with_units;
using detail::QualifiedForm;
using detail::qualified_form;
using detail::without_method;
using detail::measured_element;
using detail::in_plain_form;

namespace {

// Defined with the qualifiers below.
bool names_no_value(QStringView text);

// Whether a bracket's text is a normalised copy's phase word ("CN", "PM", "norm").
bool names_a_normalisation(const QString& text)
{
    static const QSet<QString> words = [] {
        QSet<QString> out;
        for (const PhaseWords& phase : known_phases())
            if (phase.kind == PhaseKind::Normalised)
                for (const char* word : phase.words) out.insert(QString::fromLatin1(word));
        return out;
    }();
    return words.contains(normalize_column(text));
}
QStringList header_words(QStringView text);

// A header without a trailing method in square brackets: "SIO2(WT%)[EMP (EPMA)]" is
// SiO2 in wt% measured by microprobe, and the method says how, not what.
QString without_bracketed_method(const QString& header)
{
    QString text = header;
    while (text.endsWith(u']')) {
        const qsizetype open = text.lastIndexOf(u'[');
        if (open <= 0 || text.indexOf(u']', open) != text.size() - 1) break;
        QString stripped = trimmed(text.left(open));
        if (stripped.isEmpty()) break;
        // An uncertainty or a limit in the brackets ("SiO2 [2SE]", "Ba [DL]") says what
        // the column holds: it is no method, and the header names no variable; nor is a
        // normalisation ("La [CN]", "La [PM]"), which the phases read.
        if (names_no_value(QStringView(text).mid(open))) break;
        if (names_a_normalisation(text.mid(open + 1, text.size() - open - 2))) break;
        text = std::move(stripped);
    }
    return text;
}

}  // namespace

namespace {

// Whether a mass is that of one of an element's isotopes found in nature
// (vocabulary/isotopes): "Ca43" and "La139" are, "Cs137" (an activity) and "Sr90" are not.
bool a_mass_of(const QString& symbol, int mass)
{
    return is_natural_isotope(reinterpret_cast<const char16_t*>(symbol.utf16()), static_cast<int>(symbol.size()), mass);
}

}  // namespace

namespace detail {

std::optional<std::pair<QString, int>> element_and_mass(const QString& header)
{
    if (header.size() > 7 || header.isEmpty()) return std::nullopt;
    const auto letter = [](char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); };
    const auto digit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    const QChar* const text = header.constData();
    qsizetype end = header.size();
    // A final line end is passed over, as a pattern's end of text is.
    if (text[end - 1] == u'\n') --end;
    const auto run = [&](qsizetype from, const auto& of_kind) {
        qsizetype to = from;
        while (to < end && of_kind(text[to].unicode())) ++to;
        return to;
    };
    const bool letters_first = letter(text[0].unicode());
    const qsizetype first_end = letters_first ? run(0, letter) : run(0, digit);
    qsizetype second = first_end;
    if (second < end && (text[second] == u'-' || text[second] == u'_' || text[second] == u' ')) ++second;
    const qsizetype second_end = letters_first ? run(second, digit) : run(second, letter);
    const qsizetype letters = letters_first ? first_end : second_end - second;
    const qsizetype digits = letters_first ? second_end - second : first_end;
    if (second_end != end || letters < 1 || letters > 2 || digits < 1 || digits > 3) return std::nullopt;
    int mass = 0;
    for (qsizetype i = letters_first ? second : 0, n = 0; n < digits; ++i, ++n) mass = mass * 10 + (text[i].unicode() - u'0');
    return std::pair{letters_first ? header.left(letters) : header.mid(second, letters), mass};
}

// An element with the mass it was measured at, as laser-ablation exports head their
// columns ("La-139", "Ca43", "139La"): the element. Only the elements of the tables
// are read so, never a mineral ("P31" is phosphorus, not plagioclase), and only at the
// mass of one of its isotopes found in nature. A sample
// named "RB10" or "PB 15" is no rubidium or lead, and a header line of such names
// never reads as a line of variables.
std::optional<QString> measured_element(const QString& header)
{
    static const QSet<QString> elements = [] {
        QSet<QString> out;
        for (const char* symbol : ELEMENT_SYMBOLS)
            out.insert(QString::fromLatin1(symbol).toLower());
        return out;
    }();
    const std::optional<std::pair<QString, int>> written = element_and_mass(header);
    if (!written) return std::nullopt;
    const QString symbol = written->first.toLower();
    const int mass = written->second;
    if (!elements.contains(symbol)) return std::nullopt;
    if (!a_mass_of(symbol, mass)) return std::nullopt;
    return symbol;
}

std::optional<EmissionLine> emission_line(const QString& header)
{
    static const QSet<QString> elements = [] {
        QSet<QString> out;
        for (const char* symbol : NATURAL_ELEMENT_SYMBOLS) out.insert(QString::fromLatin1(symbol));
        return out;
    }();
    static const QSet<QString> views = [] {
        QSet<QString> out;
        for (const char* view : emission_line_views()) out.insert(QString::fromLatin1(view));
        return out;
    }();
    // Most headers are none: an element's capital, then the line's three digits and its
    // decimals, a space or an underscore between them at most.
    static const QRegularExpression line(QStringLiteral("^\\s*([A-Z][a-z]?)[\\s_]?([0-9]{3}\\.[0-9]{1,4})(?![0-9.])"));
    if (header.size() < 6 || header.size() > 120) return std::nullopt;
    // A line's figure has its point: a header without one is no line, told without the
    // expression (a million headers of a wide table are asked).
    if (!header.contains(u'.')) return std::nullopt;
    const QRegularExpressionMatch match = line.match(header);
    if (!match.hasMatch() || !elements.contains(match.captured(1))) return std::nullopt;
    const double nm = match.captured(2).toDouble();
    if (nm < EMISSION_LINE_SHORTEST_NM || nm > EMISSION_LINE_LONGEST_NM) return std::nullopt;
    QStringView rest = QStringView(header).mid(match.capturedEnd()).trimmed();
    const auto starts_with_word = [](QStringView text, QStringView word) {
        return text.startsWith(word, Qt::CaseInsensitive)
               && (text.size() == word.size() || !text[word.size()].isLetterOrNumber());
    };
    if (starts_with_word(rest, u"nm")) rest = rest.mid(2).trimmed();
    // The view: after a hyphen, an underscore or a space, bare or in brackets.
    QStringView after = rest;
    if (!after.isEmpty() && (after.front() == u'-' || after.front() == u'_')) after = after.mid(1).trimmed();
    const qsizetype open = !after.isEmpty() && (after.front() == u'(' || after.front() == u'[' || after.front() == u'{') ? 1 : 0;
    qsizetype end = open;
    while (end < after.size() && (after[end].isLetter() || (open && after[end] == u' '))) ++end;
    const QString view = after.mid(open, end - open).trimmed().toString().toLower();
    const bool closed = !open || (end < after.size() && (after[end] == u')' || after[end] == u']' || after[end] == u'}'));
    if (!view.isEmpty() && views.contains(view) && closed) rest = after.mid(end + (open ? 1 : 0)).trimmed();
    while (!rest.isEmpty() && rest.front() == u'*') rest = rest.mid(1).trimmed();
    return EmissionLine{match.captured(1), match.captured(2), rest.toString()};
}

}  // namespace detail

namespace {

// An isotope as an instrument's export heads it: the mass before the element and the
// reaction cell's gas mode in brackets ("139  La  [ He ]", "7 Li [ No Gas ]", "139La
// [He]"), a mass shift ("139 -> 155  La  [ O2 ]"), the mass after the element in
// brackets ("La(139)") or before a gas mode ("La139 [ He ]"), and an internal standard
// ("115  In ( ISTD )  [ He ]"). Written as the element and its mass tag ("La m139"): the
// gas mode says how the isotope was measured, not what, and is left out; an internal
// standard keeps its mark, which names no value of a sample. What the column holds may
// follow, as a header of an isotope's group over its columns reads ("139  La  [ He ]
// Conc. [ ppb ]"): a unit ("La m139 (ppb)"), a word of amount alone ("Conc."), or a
// word of what else it holds ("La m139 Conc. RSD", "La m139 CPS"). None for any other
// header. The explicit forms tell a mass from a charge, so light isotopes ("7 Li") are
// read too.
// The gas mode written after an element and its mass without brackets ("Zn64 He Conc.
// [ppm]", "La139 No Gas"), in the brackets an export writes it in ("Zn64 [He] Conc.
// [ppm]"): the text as it is where none is written so.
QString with_gas_mode_bracketed(const QString& text)
{
    // Most headers are none: an element's capital, then its mass or a letter and the mass.
    if (text.size() < 5 || !(text[0] >= u'A' && text[0] <= u'Z') || !(text[1].isDigit() || text[2].isDigit()))
        return text;
    static const QRegularExpression massed(QStringLiteral("^\\s*[A-Z][a-z]?[0-9]{1,3}\\s+"));
    const QRegularExpressionMatch match = massed.match(text);
    if (!match.hasMatch()) return text;
    const qsizetype from = match.capturedEnd();
    for (const char* phrase : gas_mode_phrases()) {
        const QString mode = QString::fromLatin1(phrase);
        // The mode's words as written, parted by spaces, then the end or a space.
        qsizetype at = from;
        bool fits = true;
        for (const QString& word : mode.split(u' ')) {
            while (at < text.size() && text[at] == u' ') ++at;
            if (text.mid(at, word.size()).compare(word, Qt::CaseInsensitive) != 0) {
                fits = false;
                break;
            }
            at += word.size();
        }
        if (!fits || (at < text.size() && text[at] != u' ')) continue;
        return text.left(match.capturedEnd()).trimmed() + QStringLiteral(" [") + text.mid(from, at - from) + u']'
               + text.mid(at);
    }
    return text;
}

std::optional<QString> instrument_isotope(const QString& written, bool any_element = false)
{
    if (written.size() > 96 || written.isEmpty()) return std::nullopt;
    const QString text = with_gas_mode_bracketed(written);
    // Both forms start with the mass or with an element's capital, after any white
    // space, and the element-first form brackets its mass or a gas mode: any other
    // header is none of them without a pattern tried.
    qsizetype start = 0;
    while (start < text.size() && text[start].isSpace()) ++start;
    if (start == text.size()) return std::nullopt;
    const char16_t lead = text[start].unicode();
    if (!(lead >= u'0' && lead <= u'9')
        && !(lead >= u'A' && lead <= u'Z' && (text.contains(u'(') || text.contains(u'['))))
        return std::nullopt;
    static const QRegularExpression mass_first(
        QStringLiteral("^\\s*([0-9]{1,3})(?:\\s*->\\s*[0-9]{1,3})?\\s*([A-Z][a-z]?)\\s*(\\(\\s*ISTD\\s*\\))?\\s*"
                       "(\\[[^\\[\\]]*\\])?(?:\\s+(\\S.*?))?\\s*$"));
    static const QRegularExpression element_first(
        QStringLiteral("^\\s*([A-Z][a-z]?)\\s*(?:\\(\\s*([0-9]{1,3})\\s*\\)|([0-9]{1,3})\\s*(?=\\[))\\s*"
                       "(\\[[^\\[\\]]*\\])?(?:\\s+(\\S.*?))?\\s*$"));
    QString symbol;
    QString mass;
    QString tail;
    QString bracket;  // what the brackets after the mass hold: a gas mode, a unit or a count
    bool standard = false;
    bool explicit_form = false;
    if (const QRegularExpressionMatch match = mass_first.match(text); match.hasMatch()) {
        mass = match.captured(1);
        symbol = match.captured(2);
        standard = !match.captured(3).isEmpty();
        bracket = match.captured(4);
        tail = match.captured(5);
        // Mass and element written together ("139La") need a gas mode or a space to be
        // told from other short forms, which the forms below read.
        explicit_form = standard || !match.captured(4).isEmpty() || text.trimmed().contains(u' ');
    } else if (const QRegularExpressionMatch m = element_first.match(text); m.hasMatch()) {
        symbol = m.captured(1);
        mass = m.captured(2).isEmpty() ? m.captured(3) : m.captured(2);
        bracket = m.captured(4);
        tail = m.captured(5);
        explicit_form = true;
    }
    if (bracket.size() >= 2) bracket = bracket.mid(1, bracket.size() - 2).trimmed();
    if (!explicit_form) return std::nullopt;
    // A bracketed number below six is a charge or a count, never an isotope's mass.
    if (mass.toInt() < 6) return std::nullopt;
    // An element the tables know by its symbol ("Li", "Fe", "La"); asked of any element,
    // one found in nature at one of its isotopes' masses.
    if (any_element) {
        if (!is_natural_isotope(reinterpret_cast<const char16_t*>(symbol.utf16()), static_cast<int>(symbol.size()),
                                mass.toInt()))
            return std::nullopt;
    } else {
        const auto known = chemistry_of_key().constFind(symbol.toLower());
        if (known == chemistry_of_key().constEnd() || *known != symbol) return std::nullopt;
    }
    QString out = symbol + QStringLiteral(" m") + mass + (standard ? QStringLiteral(" ISTD") : QString());
    // The brackets hold the cell's gas mode, or what the column gives: counts ("Ti49
    // [cps]") are no concentration, and a unit ("La139 [ppb]") is the column's.
    if (!bracket.isEmpty() && names_no_value(bracket)) return out + u' ' + bracket;
    if (!bracket.isEmpty() && tail.isEmpty())
        if (const std::optional<QString> unit = unit_of_header_text(bracket)) return out + QStringLiteral(" (") + *unit + u')';
    if (tail.isEmpty()) return out;
    if (names_no_value(tail)) return out + u' ' + tail;
    if (const std::optional<QString> unit = unit_of_header_text(tail)) return out + QStringLiteral(" (") + *unit + u')';
    static const QSet<QString> amount{QStringLiteral("conc"), QStringLiteral("concentration"), QStringLiteral("content"),
                                      QStringLiteral("mean"), QStringLiteral("avg")};
    const QStringList words = header_words(tail);
    if (!words.isEmpty()
        && std::all_of(words.begin(), words.end(), [](const QString& w) { return amount.contains(w.toLower()); }))
        return out;
    return std::nullopt;
}

}  // namespace

namespace detail {

namespace {

// All iron given as one oxide, said in words after it ("Fe2O3 [total]", "FeO (total
// iron)", "FeO total iron") or as the oxide the total is written as ("Total Fe as
// FeO", "Fe total as Fe2O3", "Hierro total como Fe2O3"): the total's own name, "FeOT"
// or "Fe2O3T", never a method in brackets, a basis, nor the ferrous or ferric part.
QString with_iron_total_words(const QString& text)
{
    if (text.size() < 8 || !text.contains(QLatin1String("tot"), Qt::CaseInsensitive)
        || (!text.contains(QLatin1String("fe"), Qt::CaseInsensitive)
            && !text.contains(QLatin1String("iron"), Qt::CaseInsensitive)))
        return text;
    static const QRegularExpression words(
        QStringLiteral("^\\s*(Fe2O3|FeO)\\s*(?:[\\[(]\\s*(?:total|tot)(?:[\\s_]+iron)?\\s*[\\])]|[\\s_]+total[\\s_]+"
                       "iron\\b)"),
        QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch match = words.match(text); match.hasMatch())
        return match.captured(1) + u'T' + text.mid(match.capturedEnd());
    static const QRegularExpression as_oxide(
        QStringLiteral("^\\s*(?:(?:total|tot\\.?)[\\s_]+(?:fe|iron|hierro)|(?:fe|iron|hierro)[\\s_]*(?:[\\[(]\\s*(?:total|tot)"
                       "\\.?\\s*[\\])]|[\\s_]+(?:total|tot\\.?)))[\\s_]+(?:as|como)[\\s_]+(Fe2O3|FeO)(?![A-Za-z0-9])"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = as_oxide.match(text);
    if (!match.hasMatch()) return text;
    // The oxide as chemists write it, whatever the case it was typed in.
    const QString oxide = match.captured(1).size() == 3 ? QStringLiteral("FeO") : QStringLiteral("Fe2O3");
    return oxide + u'T' + text.mid(match.capturedEnd());
}


}  // namespace

std::optional<InstrumentElement> instrument_element(const QString& header)
{
    if (header.size() < 4 || header.size() > 120) return std::nullopt;
    // Most headers are none, told by their first characters without a text made (a table
    // of a million columns asks of each): the mass first, or an element's capital with a
    // bracket further on, or with its mass right after its symbol and a gas mode's word
    // after a space ("Zn64 He Conc.").
    qsizetype start = 0;
    while (start < header.size() && header[start].isSpace()) ++start;
    if (start + 2 >= header.size()) return std::nullopt;
    const auto ascii_digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    const char16_t lead = header[start].unicode();
    const bool mass_first = lead >= u'0' && lead <= u'9';
    const QChar second = header[start + 1];
    const bool massed = ascii_digit(second) || (second >= u'a' && second <= u'z' && ascii_digit(header[start + 2]));
    const bool element_first = lead >= u'A' && lead <= u'Z'
                               && (header.contains(u'(') || header.contains(u'[') || (massed && header.contains(u' ')));
    if (!mass_first && !element_first) return std::nullopt;
    // Written as the element, its mass tag and the unit in brackets ("V m51 (ppm)"); any
    // other word after the mass (counts, an uncertainty, "ISTD") is no concentration.
    const std::optional<QString> plain = instrument_isotope(header, true);
    if (!plain) return std::nullopt;
    const QStringList words = plain->split(u' ');
    if (words.size() < 2) return std::nullopt;
    if (words.size() == 2) return InstrumentElement{words.front(), std::nullopt};
    const QString rest = words.mid(2).join(u' ');
    if (rest.size() > 2 && rest.front() == u'(' && rest.back() == u')')
        return InstrumentElement{words.front(), rest.mid(1, rest.size() - 2)};
    return std::nullopt;
}

// A header whose first word is an element with the mass it was measured at, followed by
// more ("La139_ppm", "139La (ppm)", "Ti49 LAICPMS"), written with the mass as a word of
// its own after the element ("La m139_ppm"), as the qualified forms read it; an isotope
// as an instrument's export heads it (instrument_isotope); a unit with a negative
// exponent as its quotient ("pmol kg-1" "pmol/kg"). Any other header as it is.
QString in_plain_form(const QString& header)
{
    QString text = isotope_without_mass_resolution(with_iron_total_words(with_units_as_quotients(header)));
    if (text.size() < 4 || text.size() > 120) return text;
    if (std::optional<QString> isotope = instrument_isotope(text)) return *std::move(isotope);
    if (std::optional<EmissionLine> line = emission_line(text))
        return line->rest.isEmpty() ? line->symbol : line->symbol + u' ' + line->rest;
    // Most headers are done with at their first word: it mixes no letters and digits.
    qsizetype end = 0;
    bool digits = false;
    while (end < text.size() && end <= 6 && text[end].isLetterOrNumber()) digits = text[end++].isDigit() || digits;
    if (!digits || end == text.size() || end < 2 || end > 6) return text;
    const QString first = text.left(end);
    if (first.front().isDigit() == first.back().isDigit()) return text;
    const std::optional<QString> element = measured_element(first);
    if (!element || alias_keys().contains(normalize_column(first))) return text;
    const qsizetype digits_at = first.front().isDigit() ? 0 : element->size();
    qsizetype digits_end = digits_at;
    while (digits_end < first.size() && first[digits_end].isDigit()) ++digits_end;
    const QString mass = first.mid(digits_at, digits_end - digits_at);
    // A charge is no mass ("Ca2+ (mg/L)"), and no element of the tables is lighter than
    // sodium.
    const QChar after = text[end];
    if (after != u' ' && after != u'_' && after != u'(' && after != u'[' && after != u'.') return text;
    if (mass.toInt() < 20) return text;
    const QString symbol = first.front().isDigit() ? first.mid(digits_end) : first.left(element->size());
    return symbol + QStringLiteral(" m") + mass + text.mid(end);
}

QString without_method(const QString& header)
{
    return header.endsWith(u']') ? without_bracketed_method(header) : header;
}

}  // namespace detail

namespace {

// A header in its words: runs of letters and digits (with the marks a name keeps:
// "FeO*", "Na+", "mg/L") and a percent sign as a word of its own. Spaces, underscores,
// hyphens, full stops, commas, semicolons and brackets part them.
QStringList header_words(QStringView text)
{
    QStringList words;
    QString word;
    const auto flush = [&] {
        if (!word.isEmpty()) words.append(std::exchange(word, QString()));
    };
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (c.isLetterOrNumber() || c.isMark() || u == u'*' || u == u'+' || u == u'/' || u == u'#') {
            word.append(c);
        } else if (u == u'%') {
            flush();
            words.append(QStringLiteral("%"));
        } else {
            flush();
        }
    }
    flush();
    return words;
}

// Words beside a variable that say its column holds something other than its value:
// an uncertainty, a limit, the number of spots, a flag or a remark. A header with one
// of them names no variable ("SiO2_err", "SiO2 2SE", "SiO2 [1σ]", "Ba_RSD%", "SiO2_LOD").
const QSet<QString>& not_value_words()
{
    static const QSet<QString> words = [] {
        QSet<QString> out;
        for (const char16_t* word : no_value_words()) out.insert(QString::fromUtf16(word));
        // A mineral's formula and its sites after the variable ("Si_cation", "Ti_M2").
        for (const char16_t* word : formula_words()) out.insert(QString::fromUtf16(word));
        for (const char16_t* word : site_words()) out.insert(QString::fromUtf16(word));
        return out;
    }();
    return words;
}

// Whether a header's words (or a bracket's) hold a mark of something other than the
// value itself.
bool names_no_value(QStringView text)
{
    if (text.contains(QChar(0x00b1)) || text.contains(u"+/-")) return true;
    const QStringList words = header_words(text);
    return std::any_of(words.begin(), words.end(),
                       [](const QString& w) { return not_value_words().contains(w.toLower()); });
}

// What a qualifier says of a measurement: how it was measured (the value is the
// variable, another method's column is a further column of it), or in which state
// (measured, corrected, averaged: two such columns are one variable given twice).
enum class QualifierKind { Method, State };

struct QualifierPhrase {
    QStringList words;
    QualifierKind kind;
};

// The qualifiers, longest first so that "la icp ms" is taken before the lanthanum its
// first word spells.
const std::vector<QualifierPhrase>& qualifier_phrases()
{
    static const std::vector<QualifierPhrase> phrases = [] {
        std::vector<QualifierPhrase> out;
        const auto add = [&](QualifierKind kind, const std::vector<const char*>& items) {
            for (const char* item : items)
                out.push_back({QString::fromLatin1(item).split(u' '), kind});
        };
        add(QualifierKind::Method, method_phrases());
        add(QualifierKind::State, state_phrases());
        std::stable_sort(out.begin(), out.end(),
                         [](const QualifierPhrase& a, const QualifierPhrase& b) { return a.words.size() > b.words.size(); });
        return out;
    }();
    return phrases;
}

// The qualifiers by their first word, longest first.
const QHash<QString, std::vector<const QualifierPhrase*>>& phrases_by_first_word()
{
    static const QHash<QString, std::vector<const QualifierPhrase*>> index = [] {
        QHash<QString, std::vector<const QualifierPhrase*>> out;
        for (const QualifierPhrase& phrase : qualifier_phrases()) out[phrase.words.front()].push_back(&phrase);
        return out;
    }();
    return index;
}

// Whether a word is a unit ("ppm", "wt", "%", "mg/l", "µg/g"), and its form as the end
// of a unit form's key ("%" is written "pct").
std::optional<QString> unit_word(const QString& word)
{
    if (word == u"%") return QStringLiteral("pct");
    const bool plain = std::all_of(word.begin(), word.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
    });
    const QString key = plain ? word : normalize_column(word);
    if (key.isEmpty()) return std::nullopt;
    for (const auto& [ending, unit] : unit_endings())
        if (key == ending) return word;
    return std::nullopt;
}

// A word after a variable and its unit that is a laboratory's code of its method, as a
// survey's export writes it in capitals ("SiO2_pct_WDX", "Ca_pct_ICP60", "Au_ppb_FA_ORE"):
// letters first, then letters or digits; compared lower-cased. Words that say the column
// holds no value, or a normalised one, are read as such before.
bool is_method_code(std::u16string_view word)
{
    if (word.size() < 2 || word.size() > 12 || !(word.front() >= u'a' && word.front() <= u'z')) return false;
    return std::all_of(word.begin(), word.end(),
                       [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'); });
}

// A word that gives the mass an element was measured at, as laser-ablation exports
// write it after the element and its unit ("La_ppm_m139"): "m" and the mass.
bool is_mass_tag(std::u16string_view word)
{
    if (word.size() < 2 || word.size() > 4 || word.front() != u'm') return false;
    return std::all_of(word.begin() + 1, word.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

// Whether an ASCII header may be a qualified form: one of its words is a qualifier's
// or a unit's, one is a word of a chemistry variable's name, and every word is one of
// these. Looked at without building a string, so that a table of a million headers
// that are not ("col_1", "Sample 12 (ppm)", "sio2_pec_wt_17") costs one pass over each.
bool may_be_qualified(const QString& header)
{
    // Views of texts that live as long as the program: the tables' own, and the
    // normalized aliases kept beside them. A word is looked up without making a string.
    const auto view = [](const QString& text) {
        return std::u16string_view(reinterpret_cast<const char16_t*>(text.constData()), static_cast<std::size_t>(text.size()));
    };
    static const std::unordered_set<std::u16string_view>& triggers = *[&] {
        auto* out = new std::unordered_set<std::u16string_view>;
        for (const QualifierPhrase& phrase : qualifier_phrases())
            for (const QString& word : phrase.words) out->insert(view(word));
        for (const auto& [ending, unit] : unit_endings()) out->insert(view(ending));
        return out;
    }();
    static const std::unordered_set<std::u16string_view>& units = *[&] {
        auto* out = new std::unordered_set<std::u16string_view>;
        for (const auto& [ending, unit] : unit_endings()) out->insert(view(ending));
        return out;
    }();
    static const std::unordered_set<std::u16string_view>& names = *[&] {
        auto* out = new std::unordered_set<std::u16string_view>;
        // Held by a static of its own, so that it stays reachable for as long as the views.
        static std::deque<QString>* const kept = new std::deque<QString>;
        const auto keep = [&](QString text) { out->insert(view(kept->emplace_back(std::move(text)))); };
        for (const auto& [canonical, aliases] : CHEMISTRY_ALIASES) {
            if (is_modal_mineral(canonical)) continue;
            for (const QString& alias : aliases) {
                for (const QString& word : header_words(alias)) keep(normalize_column(word));
                keep(normalize_column(alias));
            }
        }
        return out;
    }();
    // A variable written with its unit ("sio2wt") is a name too: looked up in the table of
    // those forms itself, through a text over the word's characters, rather than copied
    // into this set (tens of thousands of forms, most never met).
    const QHash<QString, UnitForm>& forms = keys_with_units();
    char16_t word[32];
    std::size_t n = 0;
    bool long_word = false;
    bool trigger = false;
    bool name = false;
    bool other = false;  // a word that is neither
    bool unit_seen = false;
    bool capitals = true;  // the word has no lower-case letter
    const auto ends = [&] {
        if (long_word) other = true;
        if (n > 0 && !long_word) {
            const std::u16string_view text(word, n);
            const bool is_trigger = triggers.count(text) > 0 || is_mass_tag(text);
            const bool is_name =
                names.count(text) > 0 || forms.contains(QString::fromRawData(reinterpret_cast<const QChar*>(word), qsizetype(n)));
            trigger = trigger || is_trigger;
            name = name || is_name;
            if (!is_trigger && !is_name && text != u"by" && !(unit_seen && capitals && is_method_code(text)))
                other = true;
            if (units.count(text) > 0 && name) unit_seen = true;
        }
        n = 0;
        long_word = false;
        capitals = true;
    };
    for (const QChar c : header) {
        char16_t u = c.unicode();
        if (u >= 0x80) return true;  // the full reading decides
        if (u >= u'a' && u <= u'z') capitals = false;
        if (u >= u'A' && u <= u'Z') u = static_cast<char16_t>(u + 32);
        if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')) {
            if (n < std::size(word)) word[n++] = u;
            else long_word = true;
        } else if (u != u'/' && u != u'*' && u != u'+' && u != u'#') {
            ends();
            if (u == u'%') {
                trigger = true;
                unit_seen = unit_seen || name;
            }
        }
        if (other) return false;
    }
    ends();
    return trigger && name && !other;
}

}  // namespace

namespace detail {

namespace {

// The words of a name keyed one by one, parted by a space.
QString word_keys(const QStringList& words)
{
    QStringList keys;
    for (const QString& word : words) keys.append(normalize_column(word));
    return keys.join(u' ');
}

// Every chemistry alias keyed word by word.
const QSet<QString>& alias_word_keys()
{
    static const QSet<QString> keys = [] {
        QSet<QString> out;
        for (const auto& [canonical, aliases] : CHEMISTRY_ALIASES)
            for (const QString& alias : aliases) out.insert(word_keys(header_words(alias)));
        return out;
    }();
    return keys;
}

}  // namespace

std::optional<QualifiedForm> qualified_form(const QString& header)
{
    if (header.size() < 4 || header.size() > 120 || !may_be_qualified(header)) return std::nullopt;
    if (marks_an_uncertainty(header) || (header.contains(u'/') && names_a_ratio(header))) return std::nullopt;
    const QStringList words = header_words(header);
    if (words.size() < 2 || words.size() > 12) return std::nullopt;
    QStringList lower;
    lower.reserve(words.size());
    for (const QString& word : words) lower.append(word.toLower());
    if (std::any_of(lower.cbegin(), lower.cend(), [](const QString& w) { return not_value_words().contains(w); }))
        return std::nullopt;
    QStringList variable;
    QStringList units;
    QStringList spelling;
    bool qualified = false;
    // "La (ICP-MS)" is lanthanum by ICP-MS, not a laser's "LA-ICP" with "MS" left over:
    // where a method takes every word after the first, the first is the variable's.
    const bool variable_before_method = [&] {
        if (lower.size() < 2 || !chemistry_of_key().contains(lower[0])) return false;
        // "LA-ICP-MS" written as one hyphenated name is the laser's, whatever follows it.
        const qsizetype first = header.indexOf(words[0]);
        if (first >= 0 && first + words[0].size() < header.size() && header[first + words[0].size()] == u'-')
            return false;
        const auto starting = phrases_by_first_word().constFind(lower[1]);
        if (starting == phrases_by_first_word().constEnd()) return false;
        return std::any_of(starting->begin(), starting->end(), [&](const QualifierPhrase* phrase) {
            return phrase->kind == QualifierKind::Method && 1 + phrase->words.size() == lower.size()
                   && std::equal(phrase->words.cbegin(), phrase->words.cend(), lower.cbegin() + 1);
        });
    }();
    for (qsizetype i = 0; i < words.size();) {
        // "by XRF": the word before a method goes with it.
        const qsizetype at = (lower[i] == u"by" && i + 1 < words.size()) ? i + 1 : i;
        const QualifierPhrase* found = nullptr;
        if (const auto starting = phrases_by_first_word().constFind(lower[at]);
            starting != phrases_by_first_word().constEnd())
            for (const QualifierPhrase* phrase : *starting) {
                if (at + phrase->words.size() > lower.size()) continue;
                if (!std::equal(phrase->words.cbegin(), phrase->words.cend(), lower.cbegin() + at)) continue;
                if (at == 0 && variable_before_method) continue;
                found = phrase;
                break;
            }
        if (found != nullptr && (at == i || found->kind == QualifierKind::Method)) {
            const qsizetype end = at + found->words.size();
            if (found->kind == QualifierKind::Method)
                for (qsizetype k = i; k < end; ++k) spelling.append(words[k]);
            qualified = true;
            i = end;
            continue;
        }
        // The mass tells columns of one element apart, as a method does ("Ca_ppm_m43",
        // "Ca_ppm_m44" are two columns of calcium).
        if (is_mass_tag(lower[i].toStdU16String())) {
            spelling.append(words[i]);
            qualified = true;
            ++i;
            continue;
        }
        // After the variable and its unit, a laboratory's code of its method in capitals.
        if (!variable.isEmpty() && !units.isEmpty() && words[i] == words[i].toUpper()
            && is_method_code(lower[i].toStdU16String()) && !unit_word(lower[i])) {
            spelling.append(words[i]);
            qualified = true;
            ++i;
            continue;
        }
        spelling.append(words[i]);
        if (std::optional<QString> unit = unit_word(lower[i])) units.append(*unit);
        else variable.append(words[i]);
        ++i;
    }
    if (variable.isEmpty() || (!qualified && units.isEmpty())) return std::nullopt;
    // The variable's words are an alias's words, not letters that join into one: "Total
    // (K-raw)" is no "Tot_Alk".
    if (!alias_word_keys().contains(word_keys(variable))) return std::nullopt;
    QString plain = variable.join(u' ');
    if (!units.isEmpty()) plain += u' ' + units.join(QString());
    // Only a chemistry variable is read so, never a modal mineral ("P (XRF)" is no
    // plagioclase).
    const QString key = normalize_column(plain);
    const QHash<QString, UnitForm>& forms = keys_with_units();
    const auto form = forms.constFind(key);
    const QString variable_key = form != forms.constEnd() ? form->key : key;
    const auto owner = chemistry_of_key().constFind(variable_key);
    if (owner == chemistry_of_key().constEnd() || is_modal_mineral(*owner)) return std::nullopt;
    if (form == forms.constEnd() && !alias_keys().contains(key)) return std::nullopt;
    return QualifiedForm{plain, spelling.join(u' ')};
}

}  // namespace detail

bool detail::says_no_value(QStringView text) { return names_no_value(text); }

}  // namespace varonite

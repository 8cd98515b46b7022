// The matching key of a header and the look-ups over the alias tables.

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
using detail::mineral_variables;
using detail::is_modal_mineral;
using detail::chemistry_of_key;

namespace {

QString full_lower(const QString& text)
{
    if (text.isEmpty()) return text;
    UErrorCode status = U_ZERO_ERROR;
    const auto* source = reinterpret_cast<const UChar*>(text.utf16());
    const int32_t needed = u_strToLower(nullptr, 0, source, static_cast<int32_t>(text.size()), "", &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return text.toLower();
    QString out(needed, Qt::Uninitialized);
    status = U_ZERO_ERROR;
    u_strToLower(reinterpret_cast<UChar*>(out.data()), needed, source, static_cast<int32_t>(text.size()), "", &status);
    if (U_FAILURE(status)) return text.toLower();
    return out;
}

// The key of plain ASCII text, which decomposition, combining marks and full case
// mapping all leave as it is: its letters and digits, lower-cased. None for any other
// text.
std::optional<QString> ascii_matching_key(const QString& text)
{
    const char16_t* data = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size();
    QString key(n, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(key.data());
    qsizetype kept = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = data[i];
        if (c >= 0x80) return std::nullopt;
        if (c >= u'A' && c <= u'Z') out[kept++] = static_cast<char16_t>(c | 0x20);
        else if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) out[kept++] = c;
    }
    key.truncate(kept);
    return key;
}

QString compute_matching_key(const QString& text)
{
    // The feminine ordinal sign marks an abbreviation, never a letter of a name: "Tª" is
    // the temperature a laboratory measured, not tantalum.
    const QString decomposed = QString(text).remove(QChar(0x00AA)).normalized(QString::NormalizationForm_KD);
    QString kept;
    CodePointReader reader(decomposed);
    while (reader.has_next()) {
        const char32_t c = reader.next();
        if (u_getCombiningClass(static_cast<UChar32>(c)) != 0) continue;
        if (!QChar::isLetterOrNumber(c)) continue;
        if (QChar::requiresSurrogates(c)) {
            kept.append(QChar(QChar::highSurrogate(c)));
            kept.append(QChar(QChar::lowSurrogate(c)));
        } else {
            kept.append(QChar(static_cast<char16_t>(c)));
        }
    }
    return full_lower(kept);
}

// The header memo is bounded; when it is full it starts afresh, which keeps the
// cost per header at one normalisation in any realistic import.
constexpr qsizetype HEADER_MEMO_LIMIT = 16384;

// An asterisk after an iron oxide marks all iron given as that oxide ("FeO*" is
// FeOT): it reads as the "T" it stands for, so "FeO*" and "FeO" keep keys of their own.
QString with_total_iron_marks(const QString& text)
{
    static const QRegularExpression mark(QStringLiteral("(fe2o3|feo)\\s*\\*"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    out.replace(mark, QStringLiteral("\\1T"));
    return out;
}

QString normalize_unmarked_column(const QString& text)
{
    // ASCII headers, nearly all of them, cost less to key than to look up.
    if (std::optional<QString> key = ascii_matching_key(text)) return *std::move(key);
    static QMutex mutex;
    static QHash<QString, QString> memo;
    {
        QMutexLocker lock(&mutex);
        auto it = memo.constFind(text);
        if (it != memo.constEnd()) return *it;
    }
    QString key = compute_matching_key(text);
    QMutexLocker lock(&mutex);
    if (memo.size() >= HEADER_MEMO_LIMIT) memo.clear();
    memo.insert(text, key);
    return key;
}

// The keys of the bare elements' aliases, before any mark is read.
const QSet<QString>& element_keys()
{
    static const QSet<QString>& keys = *[] {
        QSet<QString> symbols;
        for (const char* symbol : ELEMENT_SYMBOLS) symbols.insert(QString::fromLatin1(symbol));
        auto* elements = new QSet<QString>;
        for (const auto& [canonical, names] : CHEMISTRY_ALIASES)
            if (symbols.contains(canonical))
                for (const QString& name : names) elements->insert(normalize_unmarked_column(name));
        return elements;
    }();
    return keys;
}

// The keys of the sample column's aliases, before any mark is read.
const QSet<QString>& sample_keys()
{
    static const QSet<QString>& keys = *[] {
        auto* out = new QSet<QString>;
        for (const QString& name : SAMPLE_COLUMN_ALIASES) out->insert(normalize_unmarked_column(name));
        return out;
    }();
    return keys;
}

}  // namespace

namespace detail {

// Whether a text gives a ratio of two chemical names ("La/Yb", "Na2O/K2O", "Eu/Eu*",
// "87Sr/86Sr", "(La/Yb)N"): a number computed from two variables, never either of them
// nor a variable whose name their letters spell ("Na2O/K2O" is no total of alkalis). A
// unit's slash ("mg/L", "MG/KG", "µg/g") has no element on both sides.
bool names_a_ratio(const QString& text)
{
    static const QRegularExpression ratio(
        QStringLiteral("(?<![A-Za-z0-9])([0-9]{0,3}(?:[A-Z][a-z]?[0-9]*)+\\*?)\\s*/\\s*([0-9]{0,3}(?:[A-Z][a-z]?[0-9]*)+\\*?)"
                       "(?![a-z])"),
        QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression symbol(QStringLiteral("[A-Z][a-z]?"));
    static const QSet<QString> elements = [] {
        QSet<QString> out;
        const char* all = "H He Li Be B C N O F Ne Na Mg Al Si P S Cl Ar K Ca Sc Ti V Cr Mn Fe Co Ni Cu Zn Ga Ge As "
                          "Se Br Kr Rb Sr Y Zr Nb Mo Tc Ru Rh Pd Ag Cd In Sn Sb Te I Xe Cs Ba La Ce Pr Nd Pm Sm Eu Gd "
                          "Tb Dy Ho Er Tm Yb Lu Hf Ta W Re Os Ir Pt Au Hg Tl Pb Bi Po At Rn Fr Ra Ac Th Pa U Np Pu";
        for (const QString& name : QString::fromLatin1(all).split(u' ')) out.insert(name);
        return out;
    }();
    const auto all_elements = [&](const QString& side) {
        QRegularExpressionMatchIterator it = symbol.globalMatch(side);
        bool any = false;
        while (it.hasNext()) {
            if (!elements.contains(it.next().captured(0))) return false;
            any = true;
        }
        return any;
    };
    QRegularExpressionMatchIterator it = ratio.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        if (all_elements(match.captured(1)) && all_elements(match.captured(2))) return true;
    }
    return false;
}

// Whether a text marks an uncertainty: a plus-minus sign, or its ASCII spelling.
bool marks_an_uncertainty(const QString& text)
{
    return text.contains(QChar(0x00b1)) || text.contains(QStringLiteral("+/-"));
}

}  // namespace detail

QString normalize_column(const QString& text)
{
    bool marks = false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'*' || u == u'#' || u == u'/' || u == 0x2211 || u == 0x00b1) {
            marks = true;
            break;
        }
    }
    if (!marks) return normalize_unmarked_column(text);
    // A ratio or an uncertainty keeps its mark in the key, as a derived number does
    // below: letters alone would read "Na2O/K2O" as the total of alkalis and "± SiO2"
    // as silica.
    if (text.contains(u'/') && names_a_ratio(text)) return normalize_unmarked_column(text) + u'/';
    if (marks_an_uncertainty(text)) return normalize_unmarked_column(text) + QChar(0x00b1);
    if (!text.contains(u'*') && !text.contains(u'#') && !text.contains(QChar(0x2211)))
        return normalize_unmarked_column(text);
    QString marked = text;
    // The n-ary summation sign is written for the capital sigma of a sum ("\u2211FeO").
    marked.replace(QChar(0x2211), QChar(0x03a3));
    if (marked.contains(u'*')) marked = with_total_iron_marks(marked);
    QString key = normalize_unmarked_column(marked);
    // A number sign makes a derived quantity of what it follows ("Mg#", "Fe#"), and an
    // asterisk after an element its interpolated value ("Eu*", "Ce*"): neither is the
    // element itself, so the mark stays in the key. Only a sample number ("Sample #")
    // reads without it.
    if (marked.contains(u'#') && !key.isEmpty() && !sample_keys().contains(key)) return key + u'#';
    if (marked.contains(u'*') && element_keys().contains(key)) return key + u'*';
    return key;
}

QStringList _normalized_alias_names(const QStringList& aliases)
{
    static QMutex mutex;
    static QHash<QStringList, QStringList> memo;
    // The alias tables' lists are asked for again and again, each time the same shared
    // list: found by where its names lie before any is hashed. Each entry holds the list
    // it was made for, so that place is never freed and given to another list while the
    // entry stands, and a list changed since has been copied elsewhere. The tables hold
    // a few hundred lists; a caller's own lists, made afresh each time, are not kept past
    // that many.
    constexpr qsizetype kPlacesKept = 2048;
    static QHash<const QString*, std::pair<QStringList, QStringList>> by_place;
    QMutexLocker lock(&mutex);
    if (const auto placed = by_place.constFind(aliases.constData());
        placed != by_place.constEnd() && placed->first.size() == aliases.size())
        return placed->second;
    auto it = memo.constFind(aliases);
    if (it == memo.constEnd()) {
        lock.unlock();
        QStringList keys;
        for (const QString& alias : aliases) keys.append(normalize_column(alias));
        lock.relock();
        it = memo.insert(aliases, keys);
    }
    if (!aliases.isEmpty() && by_place.size() < kPlacesKept) by_place.insert(aliases.constData(), {aliases, *it});
    return *it;
}

OrderedMap<QString, QString> detect_alias_columns(const OrderedMap<QString, QString>& normalized_columns,
                                                  const AliasTable& aliases)
{
    OrderedMap<QString, QString> result;
    for (const auto& [canonical, names] : aliases) {
        for (const QString& key : _normalized_alias_names(names)) {
            auto it = normalized_columns.find(key);
            if (it != normalized_columns.end()) {
                result.insert_or_assign(canonical, it->second);
                break;
            }
        }
    }
    return result;
}

namespace detail {

// Every key an alias of a recognised column has: a header with another key names no
// such column, and is passed over as soon as its key is known.
const QSet<QString>& alias_keys()
{
    static const QSet<QString> keys = [] {
        QSet<QString> out;
        for (const QString& key : _normalized_alias_names(SAMPLE_COLUMN_ALIASES)) out.insert(key);
        for (const AliasTable* table : {&CHEMISTRY_ALIASES, &TEXT_ALIASES, &COORDINATE_ALIASES})
            for (const auto& [canonical, names] : *table)
                for (const QString& key : _normalized_alias_names(names)) out.insert(key);
        return out;
    }();
    return keys;
}

// The modal and normative minerals: they take no unit form ("P_ppm" is phosphorus,
// not plagioclase) and are read in no unit.
const QSet<QString>& mineral_variables()
{
    static const QSet<QString> minerals(MODAL_MINERALS.begin(), MODAL_MINERALS.end());
    return minerals;
}

// The modal and normative minerals: a phase written after one of them would read a
// mineral's amount as a composition.
bool is_modal_mineral(const QString& canonical)
{
    return mineral_variables().contains(canonical);
}

// The chemistry variable of each alias key, the first variable that has the key.
const QHash<QString, QString>& chemistry_of_key()
{
    static const QHash<QString, QString> owners = [] {
        QHash<QString, QString> out;
        for (const auto& [canonical, names] : CHEMISTRY_ALIASES)
            for (const QString& key : _normalized_alias_names(names))
                if (!out.contains(key)) out.insert(key, canonical);
        return out;
    }();
    return owners;
}

}  // namespace detail

}  // namespace varonite

// The key a header is recognised by, through every form a header may name its
// variable in.

#include "data_io/recognition/recognition_key.h"
#include "data_io/vocabulary/phases.h"
#include "data_io/vocabulary/qualifiers.h"
#include "data_io/vocabulary/units.h"
#include "data_io/recognition/column_units.h"
#include "data_io/recognition/header_qualifiers.h"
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
using detail::alias_keys;
using detail::is_modal_mineral;
using detail::chemistry_of_key;
using detail::UnitForm;
using detail::keys_with_units;
using detail::qualified_form;
using detail::without_method;
using detail::measured_element;
using detail::in_plain_form;
using detail::phase_words;
using detail::PhaseSplit;
using detail::chemistry_phase_form;
using detail::recognised_as_it_stands;

namespace detail {

// The phases written after a variable, by their matching key (vocabulary/phases).
const QHash<QString, PhaseKind>& phase_words()
{
    static const QHash<QString, PhaseKind> words = [] {
        QHash<QString, PhaseKind> out;
        for (const PhaseWords& phase : known_phases())
            for (const char* word : phase.words) out.insert(QString::fromLatin1(word), phase.kind);
        return out;
    }();
    return words;
}

}  // namespace detail

namespace {

bool is_phase_separator(QChar c) { return c == u'_' || c == u' ' || c == u'-' || c == u'.'; }

// The head of a header without the method written after its phase ("SiO2_MI EPMA", "F_MI
// SIMS", "Na2O glass LA-ICP-MS"): the method says how the phase was measured, and the
// phase is the word before it. The head as it is where no method ends it.
QString without_trailing_method(const QString& head)
{
    static const QSet<QString>& methods = *[] {
        auto* out = new QSet<QString>;
        for (const char* phrase : method_phrases()) out->insert(QString::fromLatin1(phrase));
        return out;
    }();
    // Where each word starts, its separators before it.
    std::vector<qsizetype> starts;
    for (qsizetype i = 0; i < head.size(); ++i)
        if (!is_phase_separator(head[i]) && (i == 0 || is_phase_separator(head[i - 1]))) starts.push_back(i);
    // A method of up to three words ("LA-ICP-MS"), after two words at least: the
    // variable's and its phase's.
    for (std::size_t words = std::min<std::size_t>(3, starts.size() >= 3 ? starts.size() - 2 : 0); words >= 1; --words) {
        const qsizetype from = starts[starts.size() - words];
        QString phrase;
        for (qsizetype i = from; i < head.size(); ++i)
            phrase.append(is_phase_separator(head[i]) ? QChar(u' ') : head[i].toLower());
        if (!methods.contains(phrase.simplified())) continue;
        qsizetype cut = from;
        while (cut > 0 && is_phase_separator(head[cut - 1])) --cut;
        return head.left(cut);
    }
    return head;
}

std::optional<PhaseSplit> split_phase(const QString& text)
{
    if (text.size() < 4 || text.size() > 80) return std::nullopt;
    QString head = text;
    QString unit;
    // A unit in brackets after the phase stays with the variable; the phase itself may
    // stand in brackets ("MgO (glass)", "CaO (glass) (wt%)").
    for (int brackets = 0; brackets < 2 && (head.endsWith(u')') || head.endsWith(u']')); ++brackets) {
        const QChar open = head.endsWith(u')') ? QChar(u'(') : QChar(u'[');
        const qsizetype at = head.lastIndexOf(open);
        if (at <= 0) break;
        const QString inside = trimmed(head.mid(at + 1, head.size() - at - 2));
        // A unit is read before a phase: "Cl (g/l)" is chloride in grams per litre, not
        // chloride of a glass.
        if (!inside.isEmpty() && !is_unit_text(inside) && phase_words().contains(normalize_column(inside))) {
            QString variable = trimmed(head.left(at));
            if (variable.isEmpty()) return std::nullopt;
            if (!unit.isEmpty()) variable += u' ' + unit;
            return PhaseSplit{variable, inside, phase_words().value(normalize_column(inside))};
        }
        if (!unit.isEmpty()) break;
        unit = head.mid(at);
        head = trimmed(head.left(at));
    }
    head = without_trailing_method(head);
    qsizetype end = head.size();
    qsizetype start = end;
    while (start > 0 && head[start - 1].isLetter()) --start;
    if (start == end || start < 2 || !is_phase_separator(head[start - 1])) return std::nullopt;
    const QString phase = head.mid(start, end - start);
    const auto kind = phase_words().constFind(phase.toLower());
    if (kind == phase_words().constEnd()) return std::nullopt;
    qsizetype cut = start - 1;
    while (cut > 0 && is_phase_separator(head[cut - 1])) --cut;
    if (cut == 0) return std::nullopt;
    QString variable = head.left(cut);
    if (!unit.isEmpty()) variable += u' ' + unit;
    return PhaseSplit{variable, phase, *kind};
}

}  // namespace

namespace detail {

// The key a header has as it stands, before any phase or description is read from it.
bool recognised_as_it_stands(const QString& header, const QString& key)
{
    return alias_keys().contains(key) || keys_with_units().contains(normalize_column(header));
}

// A phase form whose variable is a chemistry variable (not a modal mineral).
std::optional<std::pair<PhaseSplit, QString>> chemistry_phase_form(const QString& header)
{
    std::optional<PhaseSplit> split = split_phase(header);
    if (!split) return std::nullopt;
    // One phase at most: "SiO2_Liq_Norm" is no form of SiO2.
    if (split_phase(split->variable_header)) return std::nullopt;
    const QString key = recognition_key(split->variable_header);
    const auto owner = chemistry_of_key().constFind(key);
    if (owner == chemistry_of_key().constEnd() || is_modal_mineral(*owner)) return std::nullopt;
    return std::pair{*std::move(split), *owner};
}

}  // namespace detail

namespace {

// Words of a description that say the column holds an amount, not which: "Na
// concentration" is sodium.
const QStringList& amount_words()
{
    static const QStringList words{QStringLiteral("concentration"), QStringLiteral("concentrations"),
                                   QStringLiteral("content"),       QStringLiteral("conc."),
                                   QStringLiteral("conc"),          QStringLiteral("dissolved"),
                                   QStringLiteral("total")};
    return words;
}

// The bracketed unit of a description in the form a unit suffix takes: a molar
// concentration (mM, µM, nM, M) per litre.
QString unit_as_suffix(const QString& unit)
{
    const QString text = trimmed(unit);
    static const QHash<QString, QString> molar = [] {
        QHash<QString, QString> out;
        for (const UnitSymbol& symbol : description_unit_symbols())
            out.insert(QString::fromUtf16(symbol.symbol), QString::fromUtf16(symbol.unit));
        return out;
    }();
    return molar.value(text, text);
}

// Names a description gives a variable by that no alias holds: chlorinity is the
// chloride a titration finds.
QString described_name(const QString& name)
{
    if (normalize_column(name) == u"chlorinity") return QStringLiteral("Cl");
    return name;
}

// The key of a header that names its variable inside a description or with a phase.
QString key_of_other_forms(const QString& header, const QString& key)
{
    if (!may_name_in_other_form(header) || alias_keys().contains(key)) return key;
    if (std::optional<QString> named = named_in_description(header)) return recognition_key(*named);
    if (recognised_as_it_stands(header, key)) return key;
    if (const auto form = chemistry_phase_form(header)) return recognition_key(form->first.variable_header);
    if (const auto form = qualified_form(header)) return recognition_key(form->plain);
    return key;
}

}  // namespace

namespace {

// A header written with an operator of calculus ("∆S/R", "√Ti") names a quantity
// computed from others: the letters its key keeps ("sr") name no variable. Minus and
// plus signs, of an ion's charge too ("Cl⁻"), are no such mark; nor is the summation
// sign, which is read as the capital sigma of a total ("∑FeO" is ΣFeO, "∑REE" names
// no variable either way).
bool written_as_a_formula(const QString& header)
{
    for (QChar c : header) {
        const char16_t u = c.unicode();
        if (u == 0x2202 || u == 0x2206 || u == 0x220F || u == 0x221A || u == 0x222B) return true;
    }
    return false;
}

// A missing-value mark written with its signs ("n.d.", "(n_d)", "N/A", "<LOD") names
// no variable, whatever letters it spells. Letters alone ("NA", "ND") are left to the
// aliases: a header row in capitals names sodium and neodymium that way.
bool written_as_a_missing_mark(const QString& header)
{
    bool sign = false;
    for (QChar c : header) {
        const char16_t u = c.unicode();
        if (u == u'.' || u == u'/' || u == u'_' || u == u'-' || u == u'(' || u == u')' || u == u'<') {
            sign = true;
            break;
        }
    }
    return sign && reads_as_missing_value(header);
}

}  // namespace

namespace {

// A header written in lower case as one variable over another ("na2o/k2o", "la/yb"):
// a ratio, as its capitals would show ("mg/l" is a unit: no variable is "l").
bool divides_two_variables(const QString& header)
{
    const QStringList sides = header.split(u'/');
    if (sides.size() != 2) return false;
    return std::all_of(sides.begin(), sides.end(), [](const QString& side) {
        const QString key = normalize_column(side);
        return !key.isEmpty() && chemistry_of_key().contains(key);
    });
}

}  // namespace

namespace {

// A header without a unit its key does not keep, written after the name in brackets or
// as its last words ("Cl (g/l)", "Ba (ppmw)", "SiO2 (weight %)", "Mg g/m3"): none where
// no unit ends it.
std::optional<QString> without_trailing_unit(const QString& header)
{
    if (header.size() < 3 || header.size() > 80) return std::nullopt;
    const QChar last = header.back();
    if (last == u')' || last == u']') {
        const qsizetype open = header.lastIndexOf(last == u')' ? u'(' : u'[');
        if (open <= 0) return std::nullopt;
        if (!is_unit_text(header.mid(open + 1, header.size() - open - 2))) return std::nullopt;
        QString head = trimmed(header.left(open));
        if (head.isEmpty()) return std::nullopt;
        return head;
    }
    // The last word, or the last two ("weight %"), as a unit of its own.
    qsizetype cut = header.size();
    for (int words = 0; words < 2; ++words) {
        cut = header.lastIndexOf(u' ', cut - 1);
        if (cut <= 0) return std::nullopt;
        if (is_unit_text(header.mid(cut + 1))) return trimmed(header.left(cut));
    }
    return std::nullopt;
}

}  // namespace

namespace {

// A name with its variable's symbol or formula in brackets after it ("Calcium(Ca)",
// "Sodium (Na+)", "Sulphate [SO4]"): the name's key, when both name one variable.
std::optional<QString> name_with_its_symbol(const QString& text)
{
    if (text.size() < 5 || text.size() > 60) return std::nullopt;
    const QChar last = text.back();
    QString name;
    QString symbol;
    if (last == u')' || last == u']') {
        const qsizetype open = text.lastIndexOf(last == u')' ? u'(' : u'[');
        if (open <= 0) return std::nullopt;
        name = normalize_column(text.left(open));
        symbol = normalize_column(text.mid(open + 1, text.size() - open - 2));
    } else {
        // The symbol or the ion's formula as the last word ("Sodium Na+", "Kalium K+").
        const qsizetype space = text.lastIndexOf(u' ');
        if (space <= 0 || !text[space + 1].isUpper()) return std::nullopt;
        name = normalize_column(text.left(space));
        symbol = normalize_column(text.mid(space + 1));
    }
    if (name.isEmpty() || symbol.isEmpty() || name == symbol) return std::nullopt;
    const auto variable = chemistry_of_key().constFind(name);
    if (variable == chemistry_of_key().constEnd() || is_modal_mineral(*variable)) return std::nullopt;
    const auto its_symbol = chemistry_of_key().constFind(symbol);
    if (its_symbol == chemistry_of_key().constEnd() || *its_symbol != *variable) return std::nullopt;
    return name;
}

}  // namespace

QString recognition_key(const QString& header)
{
    // "La (pmol kg-1)" is "La (pmol/kg)", not a name ending in "kg1"; "La139_ppm" is
    // lanthanum in ppm.
    if (QString plain = in_plain_form(header); plain != header) return recognition_key(plain);
    if (written_as_a_formula(header)) return u'=' + normalize_column(header);
    if (written_as_a_missing_mark(header)) return {};
    if (header.contains(u'/') && divides_two_variables(header)) {
        QString key = normalize_column(header);
        if (!key.endsWith(u'/')) key += u'/';
        return key;
    }
    // A unit written before its variable ("mg/L SO4--", "mg/l Cl-"), read before a basis:
    // the ion after a unit is its column's variable.
    if (const qsizetype space = header.indexOf(u' '); space > 0 && space < 12 && header.indexOf(u'/') < space
                                                         && is_unit_text(header.left(space))) {
        const QString variable = normalize_column(header.mid(space + 1));
        if (alias_keys().contains(variable) && chemistry_of_key().contains(variable)) return variable;
    }
    // A basis says of which species the figures are, not what the column is: "NO3-N" is
    // nitrate, "Alkalinity (mg/L as CaCO3)" alkalinity.
    if (const auto [rest, basis] = split_basis(header); !basis.isEmpty() && !rest.isEmpty() && rest != header)
        return recognition_key(rest);
    const QString name = without_method(header);
    QString key = normalize_column(name);
    // An oxide typed with a zero for its O ("Na20") is the oxide, not sodium at a mass of 20.
    if (!name.isEmpty() && name.back().isDigit() != name.front().isDigit() && !alias_keys().contains(key))
        if (std::optional<QString> element = measured_element(name)) return *element;
    const QHash<QString, UnitForm>& units = keys_with_units();
    if (auto it = units.constFind(key); it != units.constEnd()) return it->key;
    if (!alias_keys().contains(key)) {
        // A temperature a loss or a water was measured at ("LOI (1000°C)", "H2O- 110°C").
        static const QRegularExpression temperature(
            QString::fromUtf16(u"\\s*(?:[(\\[]\\s*)?(?:@|at)?\\s*[0-9]{2,4}\\s*(?:\u00b0\\s*C|\u2103)\\s*[)\\]]?\\s*$"),
            QRegularExpression::UseUnicodePropertiesOption);
        // Only a name with a degree sign can end in one: the expression is not run on the
        // rest (a million headers of a wide table).
        if (name.size() < 40 && (name.contains(QChar(0x00b0)) || name.contains(QChar(0x2103))))
            if (const QRegularExpressionMatch at = temperature.match(name); at.hasMatch() && at.capturedStart() > 0) {
                const QString head = name.left(at.capturedStart());
                const QString variable = recognition_key(head);
                if (variable != key && alias_keys().contains(variable)) return variable;
            }
        if (std::optional<QString> head = without_trailing_unit(name)) {
            // Only a name the tables hold as it stands: "CL2(WT%)" is no chlorine
            // measured at a mass of 2.
            const QString variable = normalize_column(*head);
            if (alias_keys().contains(variable) && chemistry_of_key().contains(variable)) return variable;
            if (std::optional<QString> named = name_with_its_symbol(*head)) return *named;
        }
        if (std::optional<QString> named = name_with_its_symbol(name)) return *named;
    }
    return key_of_other_forms(header, key);
}

bool may_name_in_other_form(QStringView header)
{
    if (header.size() < 4) return false;
    if (header.contains(u':')) return true;
    const QChar last = header.back();
    if (last == u')' || last == u']') return true;
    for (QChar c : header)
        if (is_phase_separator(c)) return true;
    return false;
}

std::optional<QString> named_in_description(const QString& header)
{
    if (!header.contains(u':') || header.size() > 400) return std::nullopt;
    // "group::description::type": the description is the one part that is neither the
    // group the export files the column under nor the type of its values.
    QStringList parts = header.split(QStringLiteral("::"));
    QString description;
    if (parts.size() >= 2) {
        static const QSet<QString> types{QStringLiteral("number"), QStringLiteral("text"), QStringLiteral("integer"),
                                         QStringLiteral("float"),  QStringLiteral("string"), QStringLiteral("date")};
        if (types.contains(trimmed(parts.back()).toLower())) parts.removeLast();
        if (parts.size() < 2) return std::nullopt;
        description = trimmed(parts.back());
    } else {
        description = trimmed(header);
    }
    // "Na concentration: IC [mM]": the variable before the colon, the method after it,
    // the unit in the last brackets.
    const qsizetype colon = description.indexOf(u':');
    if (colon <= 0) return std::nullopt;
    QString name = trimmed(description.left(colon));
    const QString method = description.mid(colon + 1);
    QString unit;
    if (const qsizetype close = method.lastIndexOf(u']'); close > 0) {
        const qsizetype open = method.lastIndexOf(u'[', close);
        if (open >= 0) unit = trimmed(method.mid(open + 1, close - open - 1));
    }
    // A description without a double colon names its column only with a unit or a
    // word of amount ("Cl concentration: titration [mM]"), never as a label ("Note: ...").
    QStringList words = name.split(u' ', Qt::SkipEmptyParts);
    bool amount = false;
    while (words.size() > 1 && amount_words().contains(words.back().toLower())) {
        words.removeLast();
        amount = true;
    }
    if (parts.size() < 2 && unit.isEmpty() && !amount) return std::nullopt;
    if (words.isEmpty()) return std::nullopt;
    name = described_name(words.join(u' '));
    const QString named = unit.isEmpty() ? name : name + u' ' + unit_as_suffix(unit);
    // Only a description whose variable the tables know is read so.
    const QString key = recognition_key(named);
    if (!chemistry_of_key().contains(key) || is_modal_mineral(chemistry_of_key().value(key))) return std::nullopt;
    return named;
}

}  // namespace varonite

// The units a chemistry column may be given in and how its values convert.

#include "data_io/recognition/column_units.h"
#include "data_io/vocabulary/aliases.h"
#include "data_io/vocabulary/bases.h"
#include "data_io/vocabulary/instrument_families.h"
#include "data_io/vocabulary/isotopes.h"
#include "data_io/vocabulary/phases.h"
#include "data_io/vocabulary/qualifiers.h"
#include "data_io/vocabulary/units.h"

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
#include <set>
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
using detail::mineral_variables;
using detail::unit_endings;
using detail::UnitForm;
using detail::keys_with_units;
using detail::alias_units;
using detail::water_species;
using detail::is_oxide;
using detail::mass_fraction_in_ppm;
using detail::molar_fraction_in_ppm;
using detail::kWtPercent;
using detail::kPpm;
using detail::kMgPerLitre;
using detail::VariableHeader;
using detail::UnitSplit;

namespace detail {

// The unit each unit ending of a key stands for.
const std::vector<std::pair<QString, QString>>& unit_endings()
{
    static const std::vector<std::pair<QString, QString>> endings = [] {
        std::vector<std::pair<QString, QString>> out;
        for (const KnownUnit& known : known_units())
            for (const char16_t* ending : known.key_endings)
                out.emplace_back(QString::fromUtf16(ending), QString::fromUtf16(known.unit));
        return out;
    }();
    return endings;
}

// The key of a header whose key ends in a unit ("Na2O_pct", "calcium_mg_l", "CE.PPM.",
// "Sodium (mg/L)") without that unit, when what is left names a variable of the
// tables. The unit says how much, not what. The modal minerals take no unit here:
// "P_ppm" is phosphorus, not plagioclase. Every such key is known beforehand, so a
// header costs one look-up, in tables of a million columns too.
const QHash<QString, UnitForm>& keys_with_units()
{
    static const QHash<QString, UnitForm> forms = [] {
        const std::vector<std::pair<QString, QString>>& endings = unit_endings();
        // The tables' every key with every ending: counted first, so that neither table
        // grows (and rehashes) on the way.
        std::vector<std::pair<const QString*, QStringList>> keys;
        qsizetype count = 0;
        for (const auto& [canonical, names] : CHEMISTRY_ALIASES) {
            if (mineral_variables().contains(canonical)) continue;
            keys.emplace_back(&canonical, _normalized_alias_names(names));
            count += keys.back().second.size() * static_cast<qsizetype>(endings.size());
        }
        QHash<QString, UnitForm> out;
        out.reserve(count);
        QSet<QString> ambiguous;
        for (const auto& [canonical, names] : keys)
            for (const QString& key : names)
                for (const auto& [ending, unit] : endings) {
                    // Written at its length: tens of thousands of forms, each made once.
                    QString form(key.size() + ending.size(), Qt::Uninitialized);
                    std::copy(key.cbegin(), key.cend(), form.begin());
                    std::copy(ending.cbegin(), ending.cend(), form.begin() + key.size());
                    // Looked up once: the entry tells which variable gave the form before.
                    UnitForm& entry = out[form];
                    if (entry.variable != nullptr && *entry.variable != *canonical) ambiguous.insert(form);
                    entry = UnitForm{key, unit, canonical};
                }
        // A form two variables could give names neither, and a form that is an alias's own
        // key names that alias's variable.
        for (const QString& form : ambiguous) out.remove(form);
        for (const QString& key : alias_keys()) out.remove(key);
        return out;
    }();
    return forms;
}

// The aliases written with their variable's own unit ("La ppm", "Na (mg/L)", "MgO
// wt%") and that unit: what is left without it is an alias of the same variable.
const QHash<QString, QString>& alias_units()
{
    static const QHash<QString, QString> units = [] {
        const std::vector<std::pair<QString, QString>>& endings = unit_endings();
        QHash<QString, QString> out;
        for (const auto& [canonical, names] : CHEMISTRY_ALIASES) {
            if (mineral_variables().contains(canonical)) continue;
            const QStringList keys = _normalized_alias_names(names);
            // An alias's key that is another of its keys and an ending takes the ending's
            // unit. Each key is asked which endings it ends in, rather than every key
            // joined with every ending; of several readings the one that key by key, then
            // ending by ending, comes last, as that order would store it last.
            QHash<QString, qsizetype> last;  // each key's last place
            for (qsizetype i = 0; i < keys.size(); ++i) last.insert(keys[i], i);
            for (auto form = last.cbegin(); form != last.cend(); ++form) {
                qsizetype best_key = -1;
                std::size_t best_ending = 0;
                for (std::size_t j = 0; j < endings.size(); ++j) {
                    const QString& ending = endings[j].first;
                    if (!form.key().endsWith(ending)) continue;
                    const auto key = last.constFind(form.key().chopped(ending.size()));
                    if (key == last.cend() || *key < best_key) continue;
                    best_key = *key;
                    best_ending = j;
                }
                if (best_key >= 0) out.insert(form.key(), endings[best_ending].second);
            }
        }
        return out;
    }();
    return units;
}

}  // namespace detail

namespace {

// A unit written with its ion and the element the ion is given as ("mg/L SO4-S", a
// units row's words for sulphate as S) is the unit and that basis: the ion is no word
// of the unit.
QString without_ion_words(const QString& unit)
{
    static const QSet<QString> ions = [] {
        QSet<QString> out;
        for (const char16_t* ion : ions_given_as_an_element()) out.insert(QString::fromUtf16(ion).toLower());
        return out;
    }();
    QStringList words = trimmed(unit).split(u' ', Qt::SkipEmptyParts);
    words.removeIf([](const QString& word) { return ions.contains(word.toLower()); });
    return words.join(u' ');
}

// A mass fraction with the words that say it was weighed dry ("mg/kg dry weight",
// "µg/g dw"): the unit without them; any other text as it is.
QString without_dry_mass_words(const QString& unit)
{
    const QString text = trimmed(unit);
    // Only a text that ends in a letter can end in such words, or in a bracket's ("(m/m)").
    if (text.size() < 5 || (!text.back().isLetter() && text.back() != u'.' && text.back() != u')')) return text;
    for (const char16_t* word : dry_mass_words()) {
        const QString words = QString::fromUtf16(word);
        if (!text.endsWith(words, Qt::CaseInsensitive)) continue;
        const qsizetype cut = text.size() - words.size();
        // A word of its own, after a unit that ends in a letter or a digit.
        if (cut < 3 || !(text[cut - 1].isSpace() || text[cut - 1] == u'_' || text[cut - 1] == u','))
            continue;
        QString head = trimmed(text.left(cut));
        while (!head.isEmpty() && (head.back() == u'_' || head.back() == u',')) head.chop(1);
        return trimmed(head);
    }
    return text;
}

}  // namespace

bool is_unit_text(const QString& text)
{
    // Every unit is written with a letter or a sign: a number ("2" of a header given
    // again, "Ba (2)") is none, without a pattern tried.
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return (c >= u'0' && c <= u'9') || c == u' '; }))
        return false;
    auto [rest, basis] = split_basis(trimmed(text));
    if (!basis.isEmpty()) rest = without_ion_words(rest);
    else if (const auto given = unit_then_species(trimmed(text))) return is_unit_text(given->first);
    const QString unit = with_units_as_quotients(without_dry_mass_words(rest));
    if (unit.isEmpty()) return !basis.isEmpty();
    if (unit == u"%") return true;
    const QString key = normalize_column(unit);
    for (const auto& [ending, name] : unit_endings())
        if (key == ending) return true;
    for (const UnitPattern& entry : detail::UNIT_PATTERNS()) {
        const QRegularExpressionMatch match = entry.pattern.match(unit);
        if (match.hasMatch()) return match.capturedStart() == 0 && match.capturedLength() == unit.size();
    }
    return false;
}

QString canonical_unit(const QString& unit)
{
    // A basis stays with its unit ("mg/l as CaCO3" is "mg/L as CaCO3").
    if (const auto [written, basis] = split_basis(trimmed(unit)); !basis.isEmpty()) {
        const QString rest = without_ion_words(written);
        const QString plain = rest.isEmpty() ? QString() : canonical_unit(rest);
        return plain.isEmpty() ? QStringLiteral("as ") + basis : plain + QStringLiteral(" as ") + basis;
    }
    if (const auto given = unit_then_species(trimmed(unit)); given && is_unit_text(given->first))
        return canonical_unit(given->first) + QStringLiteral(" as ") + given->second;
    const QString text = without_dry_mass_words(unit);
    if (text == u"%") return text;
    const QString key = normalize_column(text);
    if (key.isEmpty()) return text;
    for (const LoneUnitSpelling& lone : lone_unit_spellings())
        if ((lone.by_key ? key : text) == lone.spelling) return QString::fromUtf16(lone.unit);
    for (const auto& [ending, name] : unit_endings())
        if (key == ending) return name;
    // Units no header key ends in ("g/L", "g m-3", "mg/dm3", "g/t", "weight %"), as the
    // unit table names them.
    if (is_unit_text(text))
        if (std::optional<QString> named = unit_of_header_text(text)) return *named;
    return text;
}

namespace detail {

// The ions of a water, read in mg/L, and the species the molar masses and charges
// know each by. Potassium is a trace element too.
std::optional<QString> water_species(const QString& variable)
{
    static const QHash<QString, QString> species{
        {QStringLiteral("Na"), QStringLiteral("Na")},     {QStringLiteral("K"), QStringLiteral("K")},
        {QStringLiteral("Ca"), QStringLiteral("Ca")},     {QStringLiteral("Mg"), QStringLiteral("Mg")},
        {QStringLiteral("Cl"), QStringLiteral("Cl")},     {QStringLiteral("SO4"), QStringLiteral("SO4")},
        {QStringLiteral("HCO3"), QStringLiteral("HCO3")}, {QStringLiteral("CO3"), QStringLiteral("CO3")},
        {QStringLiteral("F-"), QStringLiteral("F")},      {QStringLiteral("NO3"), QStringLiteral("NO3")},
        {QStringLiteral("NH4"), QStringLiteral("NH4")},   {QStringLiteral("PO4"), QStringLiteral("PO4")},
        {QStringLiteral("NO2"), QStringLiteral("NO2")},
        // Sodium and potassium as one figure are counted as sodium, as their tables do.
        {QStringLiteral("Na+K"), QStringLiteral("Na")}};
    if (auto it = species.constFind(variable); it != species.constEnd()) return *it;
    return std::nullopt;
}

// The molar mass (g/mol) and charge of a water's ion: the nine the water diagrams read,
// with the masses they read them by, and the nutrients.
std::pair<double, double> ion_mass_and_charge(const QString& species)
{
    for (const NutrientIon& ion : nutrient_ions())
        if (species == ion.species) return {ion.mass, static_cast<double>(ion.charge)};
    return {molar_mass_table().at(species), static_cast<double>(ion_charge_table().at(species))};
}

// How many of a variable's ions one of a basis species stands for, and that species'
// molar mass; none where the species is no basis of the variable.
std::optional<std::pair<double, double>> ions_per_basis(const QString& variable, const QString& basis)
{
    for (const KnownBasis& known : known_bases())
        if (variable == known.variable && basis == known.species)
            return std::pair{known.ions_per_species,
                             known.species_mass > 0.0 ? known.species_mass : molar_mass_table().at(basis)};
    return std::nullopt;
}

std::pair<QString, QString> unit_and_basis(const QString& unit)
{
    const qsizetype at = unit.indexOf(QLatin1String("as "));
    if (at < 0 || (at > 0 && unit[at - 1] != u' ')) return {unit, {}};
    return {unit.left(at).trimmed(), unit.mid(at + 3).trimmed()};
}

// An oxide ("SiO2", "Fe2O3T", "Na2O + K2O") is read in wt.%.
bool is_oxide(const QString& variable)
{
    static const QRegularExpression oxide(QStringLiteral("^(?:[A-Z][a-z]?[0-9]*)+O[0-9]*T?$"));
    if (variable.contains(u'+')) {
        for (const QString& part : variable.split(u'+'))
            if (!oxide.match(trimmed(part)).hasMatch()) return false;
        return true;
    }
    return oxide.match(variable).hasMatch();
}

// Mass fractions in ppm, as (multiply, divide).
std::optional<std::pair<double, double>> mass_fraction_in_ppm(const QString& unit)
{
    static const QHash<QString, std::pair<double, double>> table = [] {
        QHash<QString, std::pair<double, double>> out;
        for (const KnownUnit& known : known_units())
            if (known.measure == UnitMeasure::mass_fraction)
                out.insert(QString::fromUtf16(known.unit), {known.multiply, known.divide});
        return out;
    }();
    if (auto it = table.constFind(unit); it != table.constEnd()) return *it;
    return std::nullopt;
}

// Molar amounts per kilogram of an element in ppm (mg/kg), as (multiply, divide): the
// element's standard atomic weight in g/mol, then the powers of a thousand.
std::optional<std::pair<double, double>> molar_fraction_in_ppm(const QString& unit, const QString& element)
{
    static const QHash<QString, double> per_kilogram = [] {
        QHash<QString, double> out;
        for (const KnownUnit& known : known_units())
            if (known.measure == UnitMeasure::molar_per_kilogram) out.insert(QString::fromUtf16(known.unit), known.divide);
        return out;
    }();
    const auto divide = per_kilogram.constFind(unit);
    if (divide == per_kilogram.constEnd()) return std::nullopt;
    const OrderedMap<QString, double>& weights = atomic_weight_table();
    const auto weight = weights.find(element);
    if (weight == weights.end()) return std::nullopt;
    return std::pair{weight->second, *divide};
}

}  // namespace detail

namespace {

// Concentrations in a water in mg/L, as (multiply, divide); the molar units only for an ion.
std::optional<std::pair<double, double>> concentration_in_mg_per_litre(const QString& unit,
                                                                      const std::optional<QString>& species)
{
    static const QHash<QString, const KnownUnit*> per_litre = [] {
        QHash<QString, const KnownUnit*> out;
        for (const KnownUnit& known : known_units())
            if (known.measure == UnitMeasure::mass_per_litre || known.measure == UnitMeasure::molar_per_litre
                || known.measure == UnitMeasure::equivalents_per_litre)
                out.insert(QString::fromUtf16(known.unit), &known);
        return out;
    }();
    const auto it = per_litre.constFind(unit);
    const KnownUnit* known = it == per_litre.constEnd() ? nullptr : *it;
    if (known != nullptr && known->measure == UnitMeasure::mass_per_litre)
        return std::pair{known->multiply, known->divide};
    if (!species) return std::nullopt;
    const auto [mass, charge] = detail::ion_mass_and_charge(*species);
    if (known == nullptr) return std::nullopt;
    if (known->measure == UnitMeasure::molar_per_litre) return std::pair{mass * known->multiply, known->divide};
    // An equivalent per litre is the molar mass over the charge; a smaller one takes the
    // mass of one charge first and then its own factor (µeq/L: ÷ 1000).
    if (known->divide == 1.0) return std::pair{mass, charge};
    return std::pair{mass / charge, known->divide};
}

}  // namespace

namespace {

// An amount per mass of a water (ppm, ppb, mg/kg, µg/kg) as mg/L, taking its density as
// 1 kg/L, as (multiply, divide); none for a percentage, which no water's amount is given
// in, and for any other unit.
std::optional<std::pair<double, double>> per_mass_of_a_water(const QString& unit)
{
    const std::optional<std::pair<double, double>> ppm = detail::mass_fraction_in_ppm(unit);
    if (!ppm || ppm->first != 1.0) return std::nullopt;
    return ppm;
}

// The standard atomic weight of an element, by its symbol.
std::optional<double> element_weight(const QString& symbol)
{
    const OrderedMap<QString, double>& traces = atomic_weight_table();
    if (const auto it = traces.find(symbol); it != traces.end()) return it->second;
    static const QHash<QString, double> weights = [] {
        QHash<QString, double> out;
        for (const ElementWeight& element : element_weights()) out.insert(QString::fromUtf16(element.symbol), element.weight);
        return out;
    }();
    if (const auto it = weights.constFind(symbol); it != weights.constEnd()) return *it;
    return std::nullopt;
}

}  // namespace

ColumnUnit column_unit(const QString& variable, const QString& unit, bool in_water, bool in_rock)
{
    ColumnUnit out;
    out.unit = canonical_unit(unit);
    // A basis: the species the figures are of. Of the ion itself it changes nothing; of
    // another it converts by the ratio of the two, and a basis that is none of the ion's
    // keeps the column apart.
    if (const auto [plain, basis] = detail::unit_and_basis(out.unit); !basis.isEmpty()) {
        const QString stated = plain.isEmpty() ? kMgPerLitre : plain;
        if (basis == variable || basis == water_species(variable))
            return column_unit(variable, stated, in_water, in_rock);
        ColumnUnit base = column_unit(variable, stated, in_water, in_rock);
        base.unit = plain.isEmpty() ? stated + QStringLiteral(" as ") + basis : out.unit;
        const std::optional<std::pair<double, double>> per = detail::ions_per_basis(variable, basis);
        if (!per || !base.converts() || base.variable_unit != kMgPerLitre) {
            base.multiply.reset();
            base.divide.reset();
            return base;
        }
        const auto measure_of = [](const QString& name) {
            for (const KnownUnit& known : known_units())
                if (name == known.unit) return known.measure;
            return UnitMeasure::none;
        };
        const UnitMeasure measure = measure_of(stated);
        if (measure == UnitMeasure::equivalents_per_litre) return base;  // an equivalent is one of any species
        *base.multiply *= per->first;
        if (measure == UnitMeasure::mass_per_litre) {
            *base.multiply *= detail::ion_mass_and_charge(*water_species(variable)).first;
            *base.divide *= per->second;
        }
        return base;
    }
    const std::optional<QString> species = water_species(variable);
    // Potassium, sodium, calcium, magnesium and chlorine are a rock's elements, in ppm, and
    // a water's ions, in mg/L; of a table that shows neither, potassium is the trace
    // element it is in most.
    const bool element_ion = std::any_of(std::begin(IONS_THAT_ARE_ELEMENTS), std::end(IONS_THAT_ARE_ELEMENTS),
                                         [&](const char* symbol) { return variable == QLatin1String(symbol); });
    const bool trace = !species || (variable == u"K" && !in_water) || (element_ion && in_rock && !in_water);
    const bool known = std::any_of(CHEMISTRY_ALIASES.begin(), CHEMISTRY_ALIASES.end(),
                                   [&](const auto& entry) { return entry.first == variable; });
    if (!known || mineral_variables().contains(variable)) {
        // No unit of its own: taken as it is.
        out.multiply = 1.0;
        out.divide = 1.0;
        return out;
    }
    // The ions of a water are no oxides, though "SO4" and "HCO3" are written alike.
    if (!species && is_oxide(variable)) {
        out.variable_unit = kWtPercent;
        if (const auto ppm = mass_fraction_in_ppm(out.unit)) {
            out.multiply = ppm->first;
            out.divide = ppm->second * 10000.0;
            if (*out.multiply == *out.divide) out.multiply = out.divide = 1.0;
        }
        return out;
    }
    if (species) {
        if (const auto mg_l = concentration_in_mg_per_litre(out.unit, species)) {
            out.variable_unit = kMgPerLitre;
            std::tie(out.multiply, out.divide) = *mg_l;
            return out;
        }
    }
    // In a water's table every amount is per litre, its trace elements' too: one key holds
    // one unit. A molar amount of an element by its atomic weight; an amount per mass
    // taking the water's density as 1 kg/L.
    if (in_water) {
        out.variable_unit = kMgPerLitre;
        if (!species)
            if (const std::optional<ColumnUnit> per_litre = element_column_unit(out.unit, true, variable)) {
                out.multiply = per_litre->multiply;
                out.divide = per_litre->divide;
                out.by_density = per_litre->by_density;
                return out;
            }
        if (const std::optional<std::pair<double, double>> by_mass = per_mass_of_a_water(out.unit)) {
            std::tie(out.multiply, out.divide) = *by_mass;
            out.by_density = true;
        }
        return out;
    }
    out.variable_unit = species && !trace ? kMgPerLitre : kPpm;
    if (trace) {
        if (const auto ppm = mass_fraction_in_ppm(out.unit)) std::tie(out.multiply, out.divide) = *ppm;
        else if (const auto molar = molar_fraction_in_ppm(out.unit, variable)) std::tie(out.multiply, out.divide) = *molar;
    }
    return out;
}

namespace {

// A unit text after an element's symbol ("ppb", "(ug/L)", "mg_kg"), as the import names it.
std::optional<QString> unit_after_symbol(QString rest)
{
    rest = trimmed(rest);
    if (rest.size() >= 2 && ((rest.front() == u'(' && rest.back() == u')') || (rest.front() == u'[' && rest.back() == u']')))
        rest = trimmed(rest.mid(1, rest.size() - 2));
    if (rest.isEmpty() || !is_unit_text(rest)) return std::nullopt;
    return canonical_unit(rest);
}

// The keys of the oxides no variable reads (vocabulary/aliases), each with its formula.
// The signs of bound and lost water stay in the key ("H2O+", "H2O-").
QString oxide_key(const QString& name)
{
    QString key = normalize_column(name);
    const QString text = trimmed(name);
    if (!key.isEmpty() && (text.endsWith(u'+') || text.endsWith(u'-'))) key += text.back();
    return key;
}

const QHash<QString, QString>& other_oxide_keys()
{
    static const QHash<QString, QString> keys = [] {
        QHash<QString, QString> out;
        for (const auto& [formula, names] : OTHER_OXIDES)
            for (const QString& name : names) {
                const QString key = oxide_key(name);
                if (!out.contains(key)) out.insert(key, formula);
            }
        return out;
    }();
    return keys;
}

bool is_separator(QChar c)
{
    return c == u' ' || c == u'_' || c == u'(' || c == u')' || c == u'[' || c == u']' || c == u',' || c == u';'
           || c == u'-';
}

// A phrase of lower-case words, as the vocabulary writes them, among `words` at `at`:
// how many words it takes, or 0.
qsizetype phrase_at(const QStringList& words, qsizetype at, const std::vector<const char*>& phrases)
{
    qsizetype best = 0;
    for (const char* phrase : phrases) {
        const QStringList parts = QString::fromLatin1(phrase).split(u' ');
        if (parts.size() <= best || at + parts.size() > words.size()) continue;
        bool same = true;
        for (qsizetype k = 0; k < parts.size() && same; ++k) same = words[at + k] == parts[k];
        if (same) best = parts.size();
    }
    return best;
}

// Whether a word begins as the units of amounts do ("ppmv", "mg/m3", "µmol/mol"): a unit
// all the same, though the import has no factor for it.
bool spells_a_unit(const QString& word)
{
    static const char16_t* const starts[] = {u"ppm", u"ppb", u"ppt", u"mg/", u"ug/", u"\u00b5g/", u"\u03bcg/", u"ng/",
                                             u"pg/", u"mmol", u"umol", u"\u00b5mol", u"nmol", u"pmol", u"mol/", u"meq",
                                             u"ueq", u"wt", u"vol", u"g/"};
    if (word.size() < 3 || word.size() > 12) return false;
    return std::any_of(std::begin(starts), std::end(starts),
                       [&](const char16_t* start) { return word.startsWith(QString::fromUtf16(start)); });
}

// What the words after an element's or an oxide's name say: its unit (none: they give
// none), the rest being a method, a mass it was measured at or the part measured. None
// where a word says anything else (an uncertainty, a limit, a phase, another name).
struct AfterName {
    std::optional<QString> unit;
    bool method = false;  // a method of measuring a solid is written ("F_SIMS", "F EPMA")
    bool any_method = false;  // a method of any kind is written ("AR", "FA", "ICP")
};
// `after_mass`: the words follow the mass the element was measured at ("Zn64 He Conc.
// [ppm]"), where a reaction cell's gas mode may stand.
// A temperature among `words` at `at` ("1000°c", "950 °c", "110℃"): how many words it
// takes, or 0.
qsizetype temperature_words(const QStringList& words, qsizetype at)
{
    const QString& w = words[at];
    qsizetype digits = w.startsWith(u'@') ? 1 : 0;
    const qsizetype from = digits;
    while (digits < w.size() && w[digits].isDigit()) ++digits;
    if (digits - from < 2 || digits - from > 4) return 0;
    const auto degrees = [](QStringView text) {
        return text == u"\u00b0c" || text == u"\u2103" || text == u"\u00b0";
    };
    if (degrees(QStringView(w).mid(digits))) return 1;
    if (digits == w.size() && at + 1 < words.size() && degrees(words[at + 1])) return 2;
    return 0;
}

std::optional<AfterName> words_after_name(const QString& written, bool after_mass = false)
{
    const QString rest = with_units_as_quotients(written);
    QStringList words;  // as written
    QString word;
    for (const QChar c : rest) {
        if (is_separator(c)) {
            if (!word.isEmpty()) words.append(std::exchange(word, QString()));
        } else if (!c.isSpace()) {
            word.append(c);
        }
    }
    if (!word.isEmpty()) words.append(word);
    if (words.isEmpty() || words.size() > 10) return std::nullopt;
    QStringList lower;
    for (const QString& w : words) lower.append(w.toLower());
    static const QSet<QString> no_value = [] {
        QSet<QString> out;
        for (const char16_t* w : no_value_words()) out.insert(QString::fromUtf16(w));
        // A mineral's formula and its sites: "Ti_M2" is no titanium measured at a mass of 2.
        for (const char16_t* w : formula_words()) out.insert(QString::fromUtf16(w));
        for (const char16_t* w : site_words()) out.insert(QString::fromUtf16(w));
        return out;
    }();
    // A mineral's phase or a normalised copy is no amount of the sample's element; the
    // liquid's, the glass's or a melt inclusion's is ("F_MI SIMS"), as the liquid gives a
    // table's variables.
    static const QSet<QString> phases = [] {
        QSet<QString> out;
        for (const PhaseWords& phase : known_phases())
            if (phase.kind != PhaseKind::Rock)
                for (const char* w : phase.words) out.insert(QString::fromLatin1(w));
        return out;
    }();
    static const QSet<QString> rock_phases = [] {
        QSet<QString> out;
        for (const PhaseWords& phase : known_phases())
            if (phase.kind == PhaseKind::Rock)
                for (const char* w : phase.words) out.insert(QString::fromLatin1(w));
        return out;
    }();
    AfterName after;
    for (qsizetype i = 0; i < words.size();) {
        // A unit of up to four words ("mg/kg dry weight", "weight %").
        qsizetype unit_words = 0;
        for (qsizetype n = std::min<qsizetype>(4, words.size() - i); n >= 1 && unit_words == 0; --n)
            if (is_unit_text(words.mid(i, n).join(u' '))) unit_words = n;
        if (unit_words > 0) {
            if (after.unit) return std::nullopt;
            after.unit = canonical_unit(words.mid(i, unit_words).join(u' '));
            i += unit_words;
            continue;
        }
        if (no_value.contains(lower[i]) || phases.contains(lower[i])) return std::nullopt;
        if (const qsizetype solid = phrase_at(lower, i, solid_method_phrases()); solid > 0) {
            after.method = true;
            after.any_method = true;
            i += solid;
            continue;
        }
        if (const qsizetype n = std::max(phrase_at(lower, i, method_phrases()), phrase_at(lower, i, fraction_phrases()));
            n > 0) {
            if (phrase_at(lower, i, method_phrases()) == n) after.any_method = true;
            i += n;
            continue;
        }
        // After a mass, as an instrument's export heads its isotopes, a word of amount
        // ("Conc.") and the cell's gas mode ("He", "No Gas"): how and what was measured,
        // never another element.
        if (after_mass && (lower[i] == u"conc" || lower[i] == u"conc." || lower[i] == u"concentration")) {
            ++i;
            continue;
        }
        if (after_mass && i == 0)
            if (const qsizetype gas = phrase_at(lower, i, gas_mode_phrases()); gas > 0) {
                i += gas;
                continue;
            }
        // The liquid's or the glass's phase only before a method or a unit ("F_MI SIMS"):
        // alone ("Zn_Liq", "Cr2O3_Liq") it stays a column of its phase.
        if (rock_phases.contains(lower[i]) && i + 1 < words.size()) {
            ++i;
            continue;
        }
        // The mass it was measured at ("m69").
        const QString& w = lower[i];
        if (w.size() >= 2 && w.size() <= 4 && w.front() == u'm'
            && std::all_of(w.begin() + 1, w.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
            ++i;
            continue;
        }
        // The temperature a loss was measured at ("LOI (1000°C)", "LOI 950 °C").
        if (const qsizetype n = temperature_words(lower, i); n > 0) {
            i += n;
            continue;
        }
        // After the unit, a laboratory's code of its method in capitals ("ICP60", "FA",
        // "ICPH2O").
        const bool code = words[i].size() >= 2 && words[i].size() <= 12
                          && std::all_of(words[i].begin(), words[i].end(), [](QChar c) {
                                 return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
                             })
                          && words[i].front().isLetter();
        if (after.unit && code) {
            ++i;
            continue;
        }
        // A unit the import does not know, in the last brackets ("Zn (ppmv)"): the
        // element's all the same, kept apart for its unit and named.
        if (!after.unit && i + 1 == words.size() && (written.trimmed().endsWith(u')') || written.trimmed().endsWith(u']'))
            && spells_a_unit(lower[i])) {
            after.unit = words[i];
            ++i;
            continue;
        }
        return std::nullopt;
    }
    return after;
}

// A name as the written-out names are compared: lower case, without its accents
// ("Arsénico", "Níquel", "Alumínio" as "arsenico", "niquel", "aluminio").
QString folded_name(QStringView name)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : QString(name.toString()).normalized(QString::NormalizationForm_D))
        if (c.category() != QChar::Mark_NonSpacing) out.append(c.toLower());
    return out;
}

const QHash<QString, QString>& written_element_names()
{
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> out;
        for (const WrittenElementName& element : ELEMENT_NAMES)
            out.insert(QString::fromLatin1(element.name).toLower(), QString::fromLatin1(element.symbol));
        return out;
    }();
    return names;
}

}  // namespace

std::optional<QString> element_name_alone(const QString& header)
{
    const QString text = trimmed(header);
    if (text.size() < 3 || text.size() > 13) return std::nullopt;
    if (!std::all_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); })) return std::nullopt;
    const auto symbol = written_element_names().constFind(folded_name(text));
    if (symbol == written_element_names().constEnd()) return std::nullopt;
    return *symbol;
}

QString isotope_without_mass_resolution(const QString& text)
{
    // Most headers write no mark: a capital R after L, M or H, and a digit.
    if (text.size() < 4 || text.size() > 60) return text;
    bool marked = false;
    for (qsizetype i = 1; i < text.size() && !marked; ++i)
        marked = text[i] == u'R' && (text[i - 1] == u'L' || text[i - 1] == u'M' || text[i - 1] == u'H');
    if (!marked) return text;
    static const std::array<QRegularExpression, 3> forms = [] {
        QStringList marks;
        for (const char* mark : mass_resolution_marks()) marks.append(QString::fromLatin1(mark));
        const QString mark = QStringLiteral("(") + marks.join(u'|') + QStringLiteral(")");
        return std::array<QRegularExpression, 3>{
            // The mark between the element and its mass: "NaMR23".
            QRegularExpression(QStringLiteral("^\\s*([A-Z][a-z]?)") + mark + QStringLiteral("([0-9]{1,3})(?![0-9])(.*)$")),
            // After the mass, in brackets or as a word: "Na23(MR)", "Na23 MR", "Na23_MR".
            QRegularExpression(QStringLiteral("^\\s*([A-Z][a-z]?)([0-9]{1,3})(?:\\s*[(\\[]\\s*") + mark
                               + QStringLiteral("\\s*[)\\]]|[\\s_-]+") + mark + QStringLiteral("(?![A-Za-z0-9]))(.*)$")),
            // The mass first: "23Na(MR)", "23Na MR".
            QRegularExpression(QStringLiteral("^\\s*([0-9]{1,3})([A-Z][a-z]?)(?:\\s*[(\\[]\\s*") + mark
                               + QStringLiteral("\\s*[)\\]]|[\\s_-]+") + mark + QStringLiteral("(?![A-Za-z0-9]))(.*)$")),
        };
    }();
    for (std::size_t form = 0; form < forms.size(); ++form) {
        const QRegularExpressionMatch match = forms[form].match(text);
        if (!match.hasMatch()) continue;
        QString symbol;
        QString mass;
        QString rest;
        if (form == 0) {
            symbol = match.captured(1);
            mass = match.captured(3);
            rest = match.captured(4);
        } else {
            symbol = form == 1 ? match.captured(1) : match.captured(2);
            mass = form == 1 ? match.captured(2) : match.captured(1);
            rest = match.captured(5);
        }
        if (!is_natural_isotope(reinterpret_cast<const char16_t*>(symbol.utf16()), static_cast<int>(symbol.size()), mass.toInt()))
            return text;
        const QString isotope = form == 2 ? mass + symbol : symbol + mass;
        rest = rest.trimmed();
        return rest.isEmpty() ? isotope : isotope + u' ' + rest;
    }
    return text;
}

bool is_element_symbol(const QString& text)
{
    static const QSet<QString> symbols = [] {
        QSet<QString> out;
        for (const char* symbol : NATURAL_ELEMENT_SYMBOLS) out.insert(QString::fromLatin1(symbol));
        return out;
    }();
    return symbols.contains(text);
}

std::optional<ElementHeader> element_header(const QString& header, bool light_masses)
{
    const QString text = trimmed(header);
    if (text.isEmpty() || text.size() > 64) return std::nullopt;
    // A header written over several lines and joined: the symbol, then its unit and the
    // row of limits under it ("Li | ppb | 0.08 ppb").
    // A monatomic ion with its charge in brackets, as an ion chromatograph writes it
    // ("Br(-)"), or with its bare charge, as a water laboratory heads it ("Br-", "Sr2+"):
    // the element, in the table's unit.
    // Headers by the million pass here (a table of a million columns): an ion's texts
    // are made only for a header that starts with its symbol.
    if (text.size() <= 8 && text.back() != u'.')
        for (const MonatomicIon& ion : monatomic_ions()) {
            if (text.front() != QLatin1Char(ion.symbol[0])) continue;
            const QLatin1StringView written_symbol(ion.symbol);
            if (!text.startsWith(written_symbol) || text.size() == written_symbol.size()) continue;
            const QString symbol = written_symbol.toString();
            const QString charge = QString::fromLatin1(ion.charge);
            const QString after = text.mid(symbol.size()).trimmed();
            if (after != u'(' + charge + u')' && after != charge) continue;
            ElementHeader element{symbol, std::nullopt};
            element.at_mass = true;
            return element;
        }
    // Most headers are one line: no list is made for them.
    const QLatin1StringView line_break(" | ");
    QStringList lines;
    if (text.contains(u'|') && text.contains(line_break)) lines = text.split(line_break);
    const QString head = isotope_without_mass_resolution(lines.isEmpty() ? text : trimmed(lines.takeFirst()));
    // The other lines: a unit, then limits (a figure with its unit).
    const auto other_lines = [&](std::optional<QString>& unit) {
        for (const QString& line : lines) {
            const QString part = trimmed(line);
            if (!unit && (unit = unit_after_symbol(part))) continue;
            if (!part.isEmpty() && (part.front().isDigit() || part.front() == u'<' || part.front() == u'.')) continue;
            return false;
        }
        return true;
    };
    qsizetype letters = 0;
    while (letters < head.size() && letters < 3 && head[letters].isLetter() && head[letters].unicode() < 128) ++letters;
    // A point between the symbol and its unit, as R writes a header's spaces and marks
    // ("Zn.ppm", "C.pct"), only before a unit alone: "C.N.ratio" names no carbon.
    const auto dotted = [&](qsizetype at) { return at + 1 < head.size() && head[at] == u'.'; };
    if (letters >= 1 && letters <= 2 && (letters == head.size() || is_separator(head[letters]) || dotted(letters))) {
        const QString written = head.left(letters);
        std::optional<QString> unit;
        bool words_fit = true;
        bool solid_method = false;
        if (letters < head.size()) {
            const bool point = dotted(letters);
            const std::optional<AfterName> after = words_after_name(head.mid(point ? letters + 1 : letters));
            // After a point, a method alone as a survey's R names write its digestions and
            // instruments ("Ag.AR", "Au.FA", "Cu.ICP"): the element as measured so, in the
            // table's unit where nothing gives its own, as its bare symbol's figures are.
            const bool method_alone = point && after && !after->unit && after->any_method;
            words_fit = after.has_value() && (!point || (after->unit && !after->method) || method_alone);
            if (after) unit = after->unit;
            solid_method = after && (after->method || method_alone);
        }
        if (words_fit && other_lines(unit)) {
            QString symbol = written.left(1).toUpper() + written.mid(1).toLower();
            const bool capitals = written != symbol && written == written.toUpper() && letters == 2;
            // In lower case a symbol is one only before its unit ("zn_ppm"): alone, "as"
            // and "in" are words.
            const bool lower_case = written != symbol && written == written.toLower() && unit.has_value();
            if ((written == symbol || capitals || lower_case) && is_element_symbol(symbol))
                return ElementHeader{std::move(symbol), std::move(unit), capitals && !unit, false, false, solid_method};
        }
    }
    // A metal with its total written on after its symbol, as a water's database heads it
    // ("Fetot", "FeTot", "Mn_tot" is read above): the element, with what follows read as
    // after its symbol. The nutrients' and the gases' elements so ("Ptot", "Ntot") are a
    // water's totals of their forms, never an element's column.
    for (qsizetype n = 1; n <= 2 && n + 3 <= head.size(); ++n) {
        // The total's word is looked for before the symbol's text is made.
        if (QStringView(head).mid(n, 3).compare(u"tot", Qt::CaseInsensitive) != 0
            || (n + 3 < head.size() && !is_separator(head[n + 3])))
            continue;
        const QString symbol = head.left(n);
        if (!is_element_symbol(symbol)) continue;
        static const QSet<QString> totals_of_forms{QStringLiteral("N"), QStringLiteral("P"), QStringLiteral("C"),
                                                   QStringLiteral("S"), QStringLiteral("O"), QStringLiteral("H")};
        if (totals_of_forms.contains(symbol)) break;
        std::optional<QString> unit;
        if (n + 3 < head.size()) {
            const std::optional<AfterName> after = words_after_name(head.mid(n + 3));
            if (!after) break;
            unit = after->unit;
        }
        if (other_lines(unit)) return ElementHeader{symbol, std::move(unit), false, false};
        break;
    }
    // An element with the mass it was measured at and no separator, as an ICP-MS export
    // heads it ("Fe56", "Zn66", "Mo95 (ppm)"): the element, read as "Fe_ppm_m56" is,
    // only at the mass of one of its isotopes found in nature ("Fe50", "Co60" are none),
    // and from sodium's mass up: the light elements' masses ("Li7", "B11", "C13",
    // "O18") head their isotope ratios as often (lithium, beryllium and boron are read at
    // theirs where `light_masses` asks), and an oxide typed with a zero ("Na20", "Li20")
    // stands at no isotope's mass.
    {
        qsizetype digits = letters;
        while (digits < head.size() && digits - letters < 3 && head[digits] >= u'0' && head[digits] <= u'9') ++digits;
        // With nothing after the mass a symbol in lower case is none ("c123"): it is told
        // by its first letter before any text is made.
        if (letters >= 1 && letters <= 2 && (digits - letters >= 2 || (light_masses && digits - letters == 1))
            && head[letters] != u'0'
            && (digits == head.size() || is_separator(head[digits])) && (digits < head.size() || head[0].isUpper())) {
            const QString written = head.left(letters);
            const int mass = head.mid(letters, digits - letters).toInt();
            const QString symbol = written.left(1).toUpper() + written.mid(1).toLower();
            std::optional<QString> unit;
            bool words_fit = true;
            if (digits < head.size()) {
                const std::optional<AfterName> after = words_after_name(head.mid(digits), true);
                words_fit = after.has_value();
                if (after) unit = after->unit;
            }
            const bool capitals = written != symbol && written == written.toUpper() && letters == 2;
            const bool lower_case = written != symbol && written == written.toLower() && unit.has_value();
            // The light elements a laser's or a mass spectrometer's export measures beside
            // the others; carbon's, nitrogen's and oxygen's masses head their ratios.
            const bool light = light_masses && (symbol == u"Li" || symbol == u"Be" || symbol == u"B");
            if ((mass >= 20 || light) && (digits - letters >= 2 || light) && words_fit
                && (written == symbol || capitals || lower_case) && is_element_symbol(symbol)
                && is_natural_isotope(reinterpret_cast<const char16_t*>(symbol.utf16()), static_cast<int>(symbol.size()), mass)
                && !other_oxide_keys().contains(oxide_key(head.left(digits))) && other_lines(unit))
                return ElementHeader{symbol, std::move(unit), false, false, true};
        }
    }
    // An element's name written out, with its unit or the part measured after it
    // ("Aluminum (µg/g dry)", "Barium_Total"): never the name alone.
    {
        qsizetype end = 0;
        while (end < head.size() && end <= 12 && head[end].isLetter()) ++end;
        const bool point = end >= 3 && dotted(end);
        if (end >= 3 && end < head.size() && (is_separator(head[end]) || point))
            if (const auto symbol = written_element_names().constFind(folded_name(head.left(end)));
                symbol != written_element_names().constEnd())
                if (const std::optional<AfterName> after = words_after_name(head.mid(point ? end + 1 : end));
                    after && (!point || after->unit)) {
                    std::optional<QString> unit = after->unit;
                    if (other_lines(unit)) return ElementHeader{*symbol, std::move(unit), false, false};
                }
    }
    // An oxide no variable reads, in any case, with or without its unit and method: its
    // name's first word is one of theirs, or the header is none.
    // Looked at without making a string: a table of a million headers that are none
    // costs one pass over each one's first word.
    static const std::set<std::u16string>& first_words = *[] {
        auto* out = new std::set<std::u16string>;
        for (const auto& [formula, names] : OTHER_OXIDES)
            for (const QString& name : names) {
                qsizetype end = 0;
                while (end < name.size() && !is_separator(name[end])) ++end;
                out->insert(normalize_column(name.left(end)).toStdU16String());
            }
        return out;
    }();
    char16_t first[12];
    std::size_t kept = 0;
    for (qsizetype i = 0; i < head.size() && !is_separator(head[i]); ++i) {
        char16_t c = head[i].unicode();
        if (c >= 0x80) {  // the full key decides
            kept = std::size(first) + 1;
            break;
        }
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
        if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))) continue;
        if (kept == std::size(first)) return std::nullopt;
        first[kept++] = c;
    }
    if (kept <= std::size(first) && !first_words.contains(std::u16string(first, kept))) return std::nullopt;
    // The shortest name first: "Loss on ignition (%)" is the loss with its unit.
    for (qsizetype cut = 1; cut <= head.size(); ++cut) {
        if (cut < head.size() && !(is_separator(head[cut]) && !is_separator(head[cut - 1]))) continue;
        const auto formula = other_oxide_keys().constFind(oxide_key(head.left(cut)));
        if (formula == other_oxide_keys().constEnd()) continue;
        std::optional<QString> unit;
        if (cut < head.size()) {
            const std::optional<AfterName> after = words_after_name(head.mid(cut));
            if (!after) continue;
            unit = after->unit;
        }
        if (other_lines(unit)) return ElementHeader{*formula, std::move(unit), false, true};
    }
    return std::nullopt;
}

std::optional<ColumnUnit> element_column_unit(const QString& unit, bool in_water, const QString& symbol, bool oxide)
{
    ColumnUnit out;
    out.unit = canonical_unit(unit);
    const auto known = std::find_if(known_units().begin(), known_units().end(),
                                    [&](const KnownUnit& k) { return out.unit == k.unit; });
    if (known == known_units().end()) return std::nullopt;
    const bool percentage = known->measure == UnitMeasure::mass_fraction && known->multiply != 1.0;
    if (in_water) {
        out.variable_unit = kMgPerLitre;
        if (known->measure == UnitMeasure::mass_per_litre) {
            out.multiply = known->multiply;
            out.divide = known->divide;
        } else if (known->measure == UnitMeasure::molar_per_litre && !oxide && !symbol.isEmpty()) {
            const std::optional<double> weight = element_weight(symbol);
            if (!weight) return std::nullopt;
            out.multiply = *weight * known->multiply;
            out.divide = known->divide;
        } else if (known->measure == UnitMeasure::mass_fraction && !percentage) {
            // A laboratory's ppb of a water is its µg/L: by a density of 1 kg/L.
            out.multiply = known->multiply;
            out.divide = known->divide;
            out.by_density = true;
        } else {
            return std::nullopt;
        }
        return out;
    }
    if (known->measure == UnitMeasure::mass_fraction) {
        // An oxide in wt.%, an element in ppm: a percentage of an element (a probe's
        // element wt.%) is ten thousand ppm.
        out.variable_unit = oxide ? kWtPercent : kPpm;
        out.multiply = known->multiply;
        out.divide = known->divide * (oxide ? 10000.0 : 1.0);
        if (*out.multiply == *out.divide) out.multiply = out.divide = 1.0;
        return out;
    }
    if (known->measure == UnitMeasure::molar_per_kilogram && !oxide && !symbol.isEmpty()) {
        const std::optional<double> weight = element_weight(symbol);
        if (!weight) return std::nullopt;
        out.variable_unit = kPpm;
        out.multiply = *weight;
        out.divide = known->divide;
        return out;
    }
    return std::nullopt;
}

QString density_note(const QStringList& headers)
{
    QStringList quoted;
    for (const QString& header : headers.mid(0, 6)) quoted.append(quoted_text(header));
    const QString listed = quoted.join(QStringLiteral(", ")) + (headers.size() > 6 ? QStringLiteral(", \u2026") : QString());
    if (headers.size() == 1)
        return QStringLiteral("Column %1 gives a water's amount per mass: it was read per litre, taking its density "
                              "as 1 kg/L.")
            .arg(listed);
    return QStringLiteral("Columns %1 give a water's amounts per mass: they were read per litre, taking its "
                          "density as 1 kg/L.")
        .arg(listed);
}

namespace {

// Whether a header names a water's alkalinity rather than its bicarbonate ion.
bool names_alkalinity(const QString& header)
{
    const QString key = normalize_column(split_basis(header).first);
    return key.contains(QLatin1String("alk")) || key.contains(QLatin1String("alcalinidad"));
}

}  // namespace

std::optional<QString> unit_of_column(const QString& header, const QString& variable, const std::optional<QString>& stated)
{
    if (variable != u"HCO3" || !names_alkalinity(header)) return stated;
    // A laboratory's alkalinity by mass is as CaCO3 unless it says of what; a titration's
    // millimoles are its equivalents, of bicarbonate.
    if (!stated) return QStringLiteral("mg/L as CaCO3");
    const QString unit = canonical_unit(*stated);
    const auto [plain, basis] = detail::unit_and_basis(unit);
    if (!basis.isEmpty()) return unit;
    for (const KnownUnit& known : known_units())
        if (plain == known.unit && known.measure == UnitMeasure::mass_per_litre) return plain + QStringLiteral(" as CaCO3");
    return unit;
}

namespace {

QString plain_number(double value)
{
    QString text = repr_double(value);
    if (text.endsWith(QStringLiteral(".0"))) text.chop(2);
    return text;
}

bool known_unit(const QString& unit)
{
    if (unit == u"%") return true;
    return std::any_of(known_units().begin(), known_units().end(),
                       [&](const KnownUnit& known) { return unit == known.unit; });
}

}  // namespace

QString converted_column_factor(const ColumnUnit& unit)
{
    QString factor;
    // A basis converts by a ratio of molar masses, shown to the five figures it is known to.
    if (!detail::unit_and_basis(unit.unit).second.isEmpty()) {
        char digits[32];
        const auto written = std::to_chars(digits, digits + sizeof digits, *unit.multiply / *unit.divide,
                                           std::chars_format::general, 5);
        factor = QStringLiteral("\u00d7 ") + QString::fromLatin1(digits, static_cast<qsizetype>(written.ptr - digits));
    } else if (*unit.divide == 1.0) factor = QStringLiteral("\u00d7 ") + plain_number(*unit.multiply);
    else if (*unit.multiply == 1.0) factor = QStringLiteral("\u00f7 ") + plain_number(*unit.divide);
    // A micro or nano form: its molar factor, then the thousands ("× 40.078 ÷ 1000").
    else if (*unit.divide >= 1000.0)
        factor = QStringLiteral("\u00d7 %1 \u00f7 %2").arg(plain_number(*unit.multiply), plain_number(*unit.divide));
    else factor = QStringLiteral("\u00d7 ") + plain_number(*unit.multiply / *unit.divide);
    return factor;
}

QString converted_column_warning(const QString& header, const QString& variable, const ColumnUnit& unit)
{
    return QStringLiteral("Column %1 gives %2 in %3: its values were converted to %4 (%5) and read as %2.")
        .arg(quoted_text(header), variable, unit.unit, unit.variable_unit, converted_column_factor(unit));
}

QString kept_apart_warning(const ColumnKeptApart& column)
{
    if (column.another_line)
        return QStringLiteral("%1 is measured on more than one emission line: column %2 is read as %1; column %3, "
                              "another line of it, was kept under its own name.")
            .arg(column.variable, quoted_text(column.variable_header), quoted_text(column.header));
    if (column.another_mass)
        return QStringLiteral("%1 is given at more than one mass: column %2 is read as %1; column %3 was kept under its "
                              "own name.")
            .arg(column.variable, quoted_text(column.variable_header), quoted_text(column.header));
    if (const QString basis = detail::unit_and_basis(column.unit.unit).second;
        !basis.isEmpty() && column.variable_header.isEmpty())
        return QStringLiteral("Column %1 gives %2 as %3, which is no species %2 is read from: it was kept under its "
                              "own name and not read as %2.")
            .arg(quoted_text(column.header), column.variable, basis);
    if (!column.variable_header.isEmpty())
        return QStringLiteral("%1 is given in two units: column %2 in %3 is read as %1; column %4 in %5 was kept "
                              "under its own name.")
            .arg(column.variable, quoted_text(column.variable_header), column.variable_header_unit,
                 quoted_text(column.header), column.unit.unit);
    if (!known_unit(column.unit.unit))
        return QStringLiteral("Column %1 gives %2 in %3, a unit the import does not convert: it was kept under its "
                              "own name and not read as %2.")
            .arg(quoted_text(column.header), column.variable, column.unit.unit);
    return QStringLiteral("Column %1 gives %2 in %3, which has no exact conversion to %4, the unit %2 is read in: it "
                          "was kept under its own name and not read as %2.")
        .arg(quoted_text(column.header), column.variable, column.unit.unit, column.unit.variable_unit);
}

detail::UnitSplit detail::split_by_unit(const QString& variable, const std::vector<VariableHeader>& headers,
                                        bool in_water, bool in_rock)
{
    UnitSplit split;
    std::vector<ColumnUnit> units;
    units.reserve(headers.size());
    for (const VariableHeader& h : headers) {
        units.push_back(h.unit ? column_unit(variable, *h.unit, in_water, in_rock)
                               : ColumnUnit{QString(), column_unit(variable, QString(), in_water, in_rock).variable_unit,
                                            1.0, 1.0});
    }
    // A header without a unit gives the variable's own, which is the unit the other
    // column would have been converted to (potassium's mg/L beside a column of meq/L).
    const auto shown_unit = [&](std::size_t chosen, std::size_t other) {
        if (!units[chosen].unit.isEmpty()) return units[chosen].unit;
        if (!units[other].variable_unit.isEmpty()) return units[other].variable_unit;
        return column_unit(variable, QString()).variable_unit;
    };
    // The variable is read from its columns in its own unit; failing those, from the
    // columns of the unit the first converting column (in header order) gives.
    std::optional<std::size_t> chosen;
    for (std::size_t i = 0; i < headers.size(); ++i)
        if (units[i].same_as_variable()) {
            chosen = i;
            break;
        }
    if (!chosen) {
        for (std::size_t i = 0; i < headers.size(); ++i)
            if (units[i].converts() && (!chosen || headers[i].position < headers[*chosen].position)) chosen = i;
    }
    // A basis is no other unit: alkalinity as CaCO3 in mg/L beside bicarbonate in mg/L
    // is one variable given twice, each column converted to the ion.
    const auto plain_unit = [&](std::size_t i) {
        const QString plain = unit_and_basis(units[i].unit).first;
        return plain.isEmpty() ? units[i].variable_unit : plain;
    };
    const auto differs_by_basis = [&](std::size_t i, std::size_t other) {
        return (!unit_and_basis(units[i].unit).second.isEmpty() || !unit_and_basis(units[other].unit).second.isEmpty())
               && plain_unit(i) == plain_unit(other);
    };
    for (std::size_t i = 0; i < headers.size(); ++i) {
        const bool read = chosen && units[i].converts()
                          && ((units[*chosen].same_as_variable() ? units[i].same_as_variable()
                                                                 : units[i].unit == units[*chosen].unit)
                              || differs_by_basis(i, *chosen));
        if (read) {
            split.read.push_back(i);
            continue;
        }
        ColumnKeptApart kept{headers[i].header, variable, units[i], QString(), QString()};
        if (units[i].converts() && chosen) {
            kept.variable_header = headers[*chosen].header;
            kept.variable_header_unit = shown_unit(*chosen, i);
        }
        split.kept_apart.emplace_back(i, std::move(kept));
    }
    return split;
}

}  // namespace varonite

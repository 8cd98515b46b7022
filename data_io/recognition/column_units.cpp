// The units a chemistry column may be given in and how its values convert.

#include "data_io/recognition/column_units.h"
#include "data_io/vocabulary/aliases.h"
#include "data_io/vocabulary/bases.h"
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
        QHash<QString, const QString*> owner;  // the variable of each form, in the alias table
        owner.reserve(count);
        QSet<QString> ambiguous;
        for (const auto& [canonical, names] : keys)
            for (const QString& key : names)
                for (const auto& [ending, unit] : endings) {
                    const QString form = key + ending;
                    const QString*& first = owner[form];
                    if (first != nullptr && *first != *canonical) ambiguous.insert(form);
                    first = canonical;
                    out.insert(form, UnitForm{key, unit});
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
        QHash<QString, QString> out;
        for (const auto& [canonical, names] : CHEMISTRY_ALIASES) {
            if (mineral_variables().contains(canonical)) continue;
            const QStringList keys = _normalized_alias_names(names);
            const QSet<QString> own(keys.begin(), keys.end());
            for (const QString& key : keys)
                for (const auto& [ending, unit] : unit_endings())
                    if (own.contains(key + ending)) out.insert(key + ending, unit);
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
    const QString unit = with_units_as_quotients(trimmed(rest));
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
    const QString text = trimmed(unit);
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
        {QStringLiteral("NH4"), QStringLiteral("NH4")},   {QStringLiteral("PO4"), QStringLiteral("PO4")}};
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

ColumnUnit column_unit(const QString& variable, const QString& unit, bool in_water)
{
    ColumnUnit out;
    out.unit = canonical_unit(unit);
    // A basis: the species the figures are of. Of the ion itself it changes nothing; of
    // another it converts by the ratio of the two, and a basis that is none of the ion's
    // keeps the column apart.
    if (const auto [plain, basis] = detail::unit_and_basis(out.unit); !basis.isEmpty()) {
        const QString stated = plain.isEmpty() ? kMgPerLitre : plain;
        if (basis == variable || basis == water_species(variable)) return column_unit(variable, stated, in_water);
        ColumnUnit base = column_unit(variable, stated, in_water);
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
    // Potassium is a rock's trace element, in ppm, and a water's ion, in mg/L.
    const bool trace = !species || (variable == u"K" && !in_water);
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

}  // namespace

std::optional<ElementHeader> element_header(const QString& header)
{
    static const QSet<QString> symbols = [] {
        QSet<QString> out;
        for (const char* symbol : NATURAL_ELEMENT_SYMBOLS) out.insert(QString::fromLatin1(symbol));
        return out;
    }();
    const QString text = trimmed(header);
    if (text.isEmpty() || text.size() > 48) return std::nullopt;
    // A header written over several lines and joined: the symbol, then its unit and the
    // row of limits under it ("Li | ppb | 0.08 ppb").
    QStringList lines = text.split(QStringLiteral(" | "));
    const QString head = trimmed(lines.takeFirst());
    qsizetype letters = 0;
    while (letters < head.size() && letters < 3 && head[letters].isLetter() && head[letters].unicode() < 128) ++letters;
    if (letters == 0 || letters > 2) return std::nullopt;
    const QString written = head.left(letters);
    const QString rest = head.mid(letters);
    std::optional<QString> unit;
    if (!rest.isEmpty()) {
        const QChar separator = rest.front();
        if (separator != u' ' && separator != u'_' && separator != u'(' && separator != u'[') return std::nullopt;
        QString after = rest;
        while (!after.isEmpty() && after.front() == u'_') after.remove(0, 1);
        if (!(unit = unit_after_symbol(after))) return std::nullopt;
    }
    for (const QString& line : lines) {
        const QString part = trimmed(line);
        if (!unit && (unit = unit_after_symbol(part))) continue;
        // A limit under the unit: a figure with its unit.
        if (!part.isEmpty() && (part.front().isDigit() || part.front() == u'<' || part.front() == u'.')) continue;
        return std::nullopt;
    }
    QString symbol = written.left(1).toUpper() + written.mid(1).toLower();
    const bool capitals = written != symbol;
    if (capitals && (written != written.toUpper() || letters != 2)) return std::nullopt;
    if (!symbols.contains(symbol)) return std::nullopt;
    return ElementHeader{std::move(symbol), std::move(unit), capitals && !unit};
}

std::optional<ColumnUnit> element_column_unit(const QString& unit, bool in_water)
{
    ColumnUnit out;
    out.unit = canonical_unit(unit);
    for (const KnownUnit& known : known_units()) {
        if (out.unit != known.unit) continue;
        // A percentage of an element is a major element's (an electron probe's Si or Fe
        // in wt.%): no trace's ppm.
        if (known.measure == UnitMeasure::mass_fraction && known.multiply == 1.0) out.variable_unit = kPpm;
        else if (in_water && known.measure == UnitMeasure::mass_per_litre) out.variable_unit = kMgPerLitre;
        else return std::nullopt;
        out.multiply = known.multiply;
        out.divide = known.divide;
        return out;
    }
    return std::nullopt;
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

QString converted_column_warning(const QString& header, const QString& variable, const ColumnUnit& unit)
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
    return QStringLiteral("Column %1 gives %2 in %3: its values were converted to %4 (%5) and read as %2.")
        .arg(quoted_text(header), variable, unit.unit, unit.variable_unit, factor);
}

QString kept_apart_warning(const ColumnKeptApart& column)
{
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
                                        bool in_water)
{
    UnitSplit split;
    std::vector<ColumnUnit> units;
    units.reserve(headers.size());
    for (const VariableHeader& h : headers) {
        units.push_back(h.unit ? column_unit(variable, *h.unit, in_water)
                               : ColumnUnit{QString(), column_unit(variable, QString(), in_water).variable_unit, 1.0, 1.0});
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

// The units a file's name gives.

#include "data_io/recognition/file_name_units.h"
#include "data_io/vocabulary/units.h"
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
using detail::mineral_variables;
using detail::unit_endings;
using detail::water_species;
using detail::is_oxide;
using detail::mass_fraction_in_ppm;
using detail::molar_fraction_in_ppm;
using detail::kWtPercent;

namespace {

// Unit spellings a file's name may hold that name something else as often: "nm" and
// "um" (lengths), "vol" (a volume of a series), "ppt" (parts per thousand or a slide
// file).
bool unit_word_of_file_name(const QString& key)
{
    static const QSet<QString> others = [] {
        QSet<QString> out;
        for (const char16_t* word : file_name_other_words()) out.insert(QString::fromUtf16(word));
        return out;
    }();
    if (key.isEmpty() || others.contains(key)) return false;
    return std::any_of(unit_endings().begin(), unit_endings().end(),
                       [&](const auto& ending) { return ending.first == key; });
}

// The unit one token (or two neighbouring tokens: "mg_L", "pmol-kg") of a file name
// spells; none for a word that is no unit.
std::optional<QString> unit_of_file_name_token(const QString& token)
{
    if (token == u"%") return token;
    const QString key = normalize_column(token);
    if (unit_word_of_file_name(key)) return canonical_unit(token);
    // A unit written with its slash or percent sign, as a name may hold it once a
    // negative exponent is read as a quotient ("g/m3", "weight%"), and grams per litre
    // with its capital ("brines_gL"; "gl" is as often a glass).
    if ((token.contains(u'/') || token.contains(u'%')) && is_unit_text(token)) return canonical_unit(token);
    if (token == u"gL") return QStringLiteral("g/L");
    return std::nullopt;
}

bool mentions_a_unit(const QString& key)
{
    static const QSet<QString> words = [] {
        QSet<QString> out;
        for (const char16_t* word : file_name_unit_mentions()) out.insert(QString::fromUtf16(word));
        return out;
    }();
    return words.contains(key);
}

std::optional<QString> group_of_word(const QString& key)
{
    for (const NameGroupWord& word : file_name_group_words())
        if (key == word.key) return QString::fromUtf16(word.group);
    return std::nullopt;
}

// Whether a variable belongs to a group a name ties its unit to.
bool in_group(const QString& variable, const QString& group)
{
    if (group.isEmpty()) return true;
    static const QSet<QString> rare_earths{
        QStringLiteral("La"), QStringLiteral("Ce"), QStringLiteral("Pr"), QStringLiteral("Nd"), QStringLiteral("Sm"),
        QStringLiteral("Eu"), QStringLiteral("Gd"), QStringLiteral("Tb"), QStringLiteral("Dy"), QStringLiteral("Ho"),
        QStringLiteral("Er"), QStringLiteral("Tm"), QStringLiteral("Yb"), QStringLiteral("Lu"), QStringLiteral("Y")};
    if (group == u"REE") return rare_earths.contains(variable);
    if (group == u"major") return !water_species(variable) && is_oxide(variable);
    if (group == u"trace") return !is_oxide(variable) && (!water_species(variable) || variable == u"K");
    return false;  // the platinum-group elements are no variables of the tables
}

// The units a variable is given in by a file that names one: an oxide in a mass
// percentage, a water's ion in an amount per litre, a trace element in a mass fraction
// below the percent, an amount per kilogram, or per litre (which keeps its columns
// apart, as in a header). Potassium is a trace element and an ion.
bool takes_file_name_unit(const QString& variable, const QString& unit)
{
    if (variable.contains(u'#') || mineral_variables().contains(variable)) return false;
    const bool known = std::any_of(CHEMISTRY_ALIASES.begin(), CHEMISTRY_ALIASES.end(),
                                   [&](const auto& entry) { return entry.first == variable; });
    if (!known) return false;
    const std::optional<QString> species = water_species(variable);
    const bool per_litre = unit.endsWith(QStringLiteral("/L"));
    if (!species && is_oxide(variable)) return unit == kWtPercent || unit == u"%";
    if (species && per_litre) return true;
    if (species && variable != u"K") return false;
    if (per_litre) return true;
    if (unit == kWtPercent || unit == u"%") return false;
    return mass_fraction_in_ppm(unit).has_value() || molar_fraction_in_ppm(unit, variable).has_value();
}

// A basis a name gives takes only the variables it is a basis of: alkalinity's CaCO3
// no calcium, sulphur sulphate, nitrogen nitrate and ammonium, phosphorus phosphate.
bool takes_name_basis(const QString& variable, const QString& basis)
{
    if (basis == u"CaCO3") return variable == u"HCO3";
    return basis == variable || detail::ions_per_basis(variable, basis).has_value();
}

// The unit a bare amount of a file name ("pmol") is, by the headers of the same file:
// the one unit they write that amount in, when they write it per one thing only.
QString amount_by_headers(const QString& token, const QString& unit,
                          const std::function<QStringList()>& header_units)
{
    if (!header_units || !normalize_column(token).endsWith(QStringLiteral("mol"))) return unit;
    const qsizetype slash = unit.indexOf(u'/');
    if (slash <= 0) return unit;
    const QString amount = unit.left(slash + 1);
    QString found;
    for (const QString& given : header_units()) {
        const std::optional<QString> named = unit_of_header_text(given);
        if (!named) continue;
        const QString canonical = canonical_unit(*named);
        if (!canonical.startsWith(amount)) continue;
        if (!found.isEmpty() && found != canonical) return unit;
        found = canonical;
    }
    return found.isEmpty() ? unit : found;
}

}  // namespace

NameUnits units_of_name(const QString& name, const std::function<QStringList()>& header_units)
{
    // A negative exponent as a quotient first, so that "g L-1" stays one unit.
    const QString text = with_units_as_quotients(name);
    static const QRegularExpression separators(QStringLiteral("[_\\-.\\s()\\[\\]]+"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    const QStringList tokens = text.split(separators, Qt::SkipEmptyParts);
    struct Found {
        QString unit;
        qsizetype first = 0, last = 0;  // the tokens it spans
    };
    std::vector<Found> units;
    qsizetype mentions = 0;
    QString basis;
    std::vector<std::pair<QString, qsizetype>> groups;  // group, token
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const QString key = normalize_column(tokens[i]);
        if ((key == u"as" || key == u"como") && i + 1 < tokens.size() && basis.isEmpty()) {
            const QString candidate = split_basis(QStringLiteral("as ") + tokens[i + 1]).second;
            if (!candidate.isEmpty()) {
                basis = candidate;
                ++i;
                continue;
            }
        }
        if (std::optional<QString> group = group_of_word(key)) {
            groups.emplace_back(*group, i);
            continue;
        }
        if (i + 1 < tokens.size()) {
            // Two words spell one unit, run together ("mg_L") or as a quotient ("g_l").
            std::optional<QString> unit = unit_of_file_name_token(tokens[i] + tokens[i + 1]);
            if (!unit && tokens[i].size() <= 3) unit = unit_of_file_name_token(tokens[i] + u'/' + tokens[i + 1]);
            if (unit) {
                units.push_back({*unit, i, i + 1});
                ++i;
                continue;
            }
        }
        if (std::optional<QString> unit = unit_of_file_name_token(tokens[i])) {
            units.push_back({amount_by_headers(tokens[i], *unit, header_units), i, i});
            continue;
        }
        if (mentions_a_unit(key)) ++mentions;
    }
    // Each unit with the group it stands beside; a name of one unit ties it to its one
    // group, wherever that stands ("REE_seawater_pmol"). Of several units, one that
    // stands beside no group is no unit the name gives any column.
    const auto beside = [&](const Found& found) -> std::optional<QString> {
        for (const auto& [group, at] : groups)
            if (at == found.first - 1 || at == found.last + 1) return group;
        return std::nullopt;
    };
    QStringList distinct;
    for (const Found& found : units)
        if (!distinct.contains(found.unit)) distinct.append(found.unit);
    NameUnits out;
    const bool one = distinct.size() == 1 && mentions == 0;
    for (const Found& found : units) {
        std::optional<QString> group = beside(found);
        if (!group && one && groups.size() == 1) group = groups.front().first;
        if (!group && !one) continue;
        NameUnit unit{found.unit, group.value_or(QString()), {}};
        if (!basis.isEmpty()) unit.basis = basis;
        if (std::none_of(out.begin(), out.end(), [&](const NameUnit& u) { return u == unit; })) out.push_back(unit);
    }
    // A basis without a unit is of the variables' own.
    if (units.empty() && mentions == 0 && !basis.isEmpty())
        out.push_back({QStringLiteral("mg/L"), groups.empty() ? QString() : groups.front().first, basis});
    return out;
}

QStringList units_of_file_name(const QString& path, const std::function<QStringList()>& header_units)
{
    QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0) name.truncate(dot);
    QStringList units;
    for (const NameUnit& unit : units_of_name(name, header_units))
        if (!units.contains(unit.unit)) units.append(unit.unit);
    return units;
}

NameUnits units_of_file_name_units(const QString& path, const std::function<QStringList()>& header_units)
{
    QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0) name.truncate(dot);
    return units_of_name(name, header_units);
}

std::optional<QString> name_unit_for(const QString& variable, const NameUnits& units)
{
    std::optional<QString> taken;
    for (const NameUnit& unit : units) {
        if (!in_group(variable, unit.group) || !takes_file_name_unit(variable, unit.unit)) continue;
        const QString with_basis = !unit.basis.isEmpty() && takes_name_basis(variable, unit.basis)
                                       ? unit.unit + QStringLiteral(" as ") + unit.basis
                                       : unit.unit;
        if (taken && *taken != with_basis) return std::nullopt;  // two units of the name fit: neither is sure
        taken = with_basis;
    }
    return taken;
}

std::optional<QString> name_unit_for_element(const QString& symbol, const NameUnits& units, bool in_water)
{
    static const QSet<QString> platinum_group{QStringLiteral("Ru"), QStringLiteral("Rh"), QStringLiteral("Pd"),
                                              QStringLiteral("Os"), QStringLiteral("Ir"), QStringLiteral("Pt")};
    std::optional<QString> taken;
    for (const NameUnit& unit : units) {
        const bool grouped = unit.group == u"PGE" ? platinum_group.contains(symbol) : in_group(symbol, unit.group);
        if (!grouped || !unit.basis.isEmpty() || !element_column_unit(unit.unit, in_water)) continue;
        if (taken && *taken != unit.unit) return std::nullopt;
        taken = unit.unit;
    }
    return taken;
}

std::optional<QString> file_name_unit_for(const QString& variable, const QStringList& file_units)
{
    NameUnits units;
    for (const QString& unit : file_units) units.push_back({unit, {}, {}});
    return name_unit_for(variable, units);
}

ImportFinding file_name_unit_finding(const QString& file_name, const ColumnUnit& unit, const QStringList& headers,
                                     bool sheet)
{
    constexpr qsizetype kHeadersNamed = 20;
    const QString listed = quoted_first(headers, kHeadersNamed);
    ImportFinding finding;
    finding.code = FindingCode::NameGivesUnit;
    finding.unit = unit.unit;
    finding.count = 1;
    if (unit.converts())
        finding.frame = sheet ? QStringLiteral("The sheet name %1 gives the unit %^2: column(s) %3, which give no unit "
                                               "of their own, were read in %^2 and converted to %^4.")
                              : QStringLiteral("The file name %1 gives the unit %^2: column(s) %3, which give no unit "
                                               "of their own, were read in %^2 and converted to %^4.");
    else
        finding.frame = sheet ? QStringLiteral("The sheet name %1 gives the unit %^2: column(s) %3, which give no unit "
                                               "of their own, have no exact conversion from %^2 to %^4: they were kept "
                                               "under their names with the unit added, not read as their variables.")
                              : QStringLiteral("The file name %1 gives the unit %^2: column(s) %3, which give no unit "
                                               "of their own, have no exact conversion from %^2 to %^4: they were kept "
                                               "under their names with the unit added, not read as their variables.");
    finding.values = {quoted_text(file_name), unit.unit, listed, unit.variable_unit};
    return finding;
}

QString file_name_unit_warning(const QString& file_name, const ColumnUnit& unit, const QStringList& headers, bool sheet)
{
    return file_name_unit_finding(file_name, unit, headers, sheet).english();
}

}  // namespace varonite

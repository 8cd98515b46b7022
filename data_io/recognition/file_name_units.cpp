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
    if (!unit_word_of_file_name(key)) return std::nullopt;
    return canonical_unit(token);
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

QStringList units_of_file_name(const QString& path, const std::function<QStringList()>& header_units)
{
    QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0) name.truncate(dot);
    static const QRegularExpression separators(QStringLiteral("[_\\-.\\s()\\[\\]]+"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    const QStringList tokens = name.split(separators, Qt::SkipEmptyParts);
    QStringList units;
    const auto add = [&](const QString& unit) {
        if (!units.contains(unit)) units.append(unit);
    };
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (i + 1 < tokens.size())
            if (std::optional<QString> unit = unit_of_file_name_token(tokens[i] + tokens[i + 1])) {
                add(*unit);
                ++i;
                continue;
            }
        if (std::optional<QString> unit = unit_of_file_name_token(tokens[i]))
            add(amount_by_headers(tokens[i], *unit, header_units));
    }
    return units;
}

std::optional<QString> file_name_unit_for(const QString& variable, const QStringList& file_units)
{
    std::optional<QString> taken;
    for (const QString& unit : file_units) {
        if (!takes_file_name_unit(variable, unit)) continue;
        if (taken) return std::nullopt;  // two units of the name fit: neither is sure
        taken = unit;
    }
    return taken;
}

QString file_name_unit_warning(const QString& file_name, const ColumnUnit& unit, const QStringList& headers)
{
    constexpr qsizetype kHeadersNamed = 20;
    QStringList named;
    for (qsizetype i = 0; i < headers.size() && i < kHeadersNamed; ++i) named.append(quoted_text(headers[i]));
    QString listed = named.join(QStringLiteral(", "));
    if (headers.size() > kHeadersNamed) listed += QStringLiteral(", \u2026");
    if (unit.converts())
        return QStringLiteral("The file name %1 gives the unit %2: column(s) %3, which give no unit of their own, were "
                              "read in %2 and converted to %4.")
            .arg(quoted_text(file_name), unit.unit, listed, unit.variable_unit);
    return QStringLiteral("The file name %1 gives the unit %2: column(s) %3, which give no unit of their own, have no "
                          "exact conversion from %2 to %4: they were kept under their names with the unit added, "
                          "not read as their variables.")
        .arg(quoted_text(file_name), unit.unit, listed, unit.variable_unit);
}

}  // namespace varonite

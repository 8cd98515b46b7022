/*
 * Decides whether a column holds kilometre distances: cells are parsed one by one, and the unit
 * may come from a cell or, failing that, from the end of the header.
 */
#include "data_io/km_distance.h"

#include "core/number_text.h"
#include "core/text_utils.h"

#include <QRegularExpression>

#include <cmath>

namespace varonite::import_detail {

namespace {

// Parses one distance text; sets `explicit_km` when the text carries the unit.
bool parse_distance(const QString& raw, bool& explicit_km)
{
    // Group 1 is the number, group 2 the unit: "12,5 km" gives "12,5" and "km". One separator at
    // most, so "1,234.5" is no distance.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*([+-]?\s*(?:\d+(?:[.,]\d*)?|[.,]\d+)(?:\s*[eE]\s*[+-]?\d+)?)\s*(km)?\s*$)"),
        QRegularExpression::UseUnicodePropertiesOption | QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(trim_text(raw));
    if (!match.hasMatch()) return false;
    QString number = match.captured(1);
    // The pattern lets spaces stand after a sign and around the exponent: "- 3 e 2" becomes
    // "-3e2".
    number.remove(QRegularExpression(QStringLiteral("\\s"), QRegularExpression::UseUnicodePropertiesOption));
    number.replace(u',', u'.');
    NumberTextOptions options;
    options.allow_non_finite = false;
    options.allow_underscores = false;
    const std::optional<double> value = parse_number_text(number, options);
    if (!value || !std::isfinite(*value)) return false;
    explicit_km = match.capturedLength(2) > 0;
    return true;
}

bool header_names_km(const QString& column)
{
    // "Distance km" and "Distance [km]" match; "Distance_km" does not, as an underscore makes no
    // word boundary.
    static const QRegularExpression pattern(
        QStringLiteral(R"((?:\bkm|\(\s*km\s*\)|\[\s*km\s*\])\s*$)"),
        QRegularExpression::UseUnicodePropertiesOption | QRegularExpression::CaseInsensitiveOption);
    return pattern.match(column).hasMatch();
}

}  // namespace

bool is_km_distance_column(const QString& column, const QStringList& raw_values)
{
    bool any_parsed = false;
    bool any_explicit = false;
    for (const QString& raw : raw_values) {
        if (is_blank(raw)) continue;
        bool explicit_km = false;
        if (parse_distance(raw, explicit_km)) {
            any_parsed = true;
            any_explicit = any_explicit || explicit_km;
        }
    }
    // Unreadable cells veto nothing, but a km header over no readable number is not enough.
    return any_parsed && (any_explicit || header_names_km(column));
}

}  // namespace varonite::import_detail

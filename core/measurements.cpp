#include "core/measurements.h"

#include "core/number_text.h"
#include "core/text_utils.h"
#include "core/value_conversions.h"

#include <QRegularExpression>

#include <cmath>

namespace varonite {

namespace {

// The 29 white-space characters of trim_text, written out: the engine's \s also
// takes U+001C..U+001F, which PCRE's Unicode \s leaves out.
#define WS "[\\x{9}-\\x{D}\\x{1C}-\\x{20}\\x{85}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}]"

const QRegularExpression& value_pattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^" WS "*([+-]?(?:(?:\\d+(?:[.,]\\d*)?)|(?:[.,]\\d+))(?:[eE][+-]?\\d+)?)" WS "*(km)?" WS "*\\z"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

const QRegularExpression& header_suffix_pattern()
{
    static const QRegularExpression pattern(QStringLiteral(WS "*(?:[\\[(]" WS "*km" WS "*[\\])]|\\bkm)" WS "*\\z"),
                                            QRegularExpression::CaseInsensitiveOption |
                                                QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

}  // namespace

DistanceKmValue parse_distance_km_value(const QString& raw_value)
{
    const QString text = trim_text(raw_value);
    const auto match = value_pattern().match(text);
    if (!match.hasMatch()) return {};
    DistanceKmValue result;
    result.explicit_unit = match.hasCaptured(2);
    QString number = match.captured(1);
    number.replace(u',', u'.');
    NumberTextOptions options;
    options.allow_underscores = false;
    options.allow_non_finite = false;
    const auto value = parse_number_text(number, options);
    if (value && std::isfinite(*value)) result.value = *value;
    return result;
}

DistanceKmValue parse_distance_km_value(double raw_value)
{
    if (!std::isfinite(raw_value)) return {};
    return parse_distance_km_value(repr_double(raw_value));
}

DistanceKmValue parse_distance_km_value(const Record& raw_value)
{
    if (raw_value.is_number_float()) return parse_distance_km_value(raw_value.get<double>());
    return parse_distance_km_value(to_text(raw_value));
}

bool has_km_header_suffix(const QString& column)
{
    return header_suffix_pattern().match(column).hasMatch();
}

QString distance_km_axis_label(const QString& column)
{
    const QString full = trim_text(column);
    QString base = full;
    const auto match = header_suffix_pattern().match(full);
    if (match.hasMatch()) base = trim_text(QStringView(full).left(match.capturedStart()));
    return (base.isEmpty() ? full : base) + QStringLiteral(" (km)");
}

namespace {
template <typename Values, typename Text, typename Parse>
bool km_column(const QString& column, const Values& values, Text text_of, Parse parse)
{
    bool has_number = false;
    bool has_unit = false;
    for (const auto& raw : values) {
        if (trim_text(text_of(raw)).isEmpty()) continue;
        const DistanceKmValue v = parse(raw);
        if (!v.value) continue;
        has_number = true;
        if (v.explicit_unit) {
            has_unit = true;
            break;
        }
    }
    return has_number && (has_unit || has_km_header_suffix(column));
}
}  // namespace

bool is_km_distance_column(const QString& column, const QStringList& raw_values)
{
    return km_column(
        column, raw_values, [](const QString& s) -> const QString& { return s; },
        [](const QString& s) { return parse_distance_km_value(s); });
}

bool is_km_distance_column_records(const QString& column, const std::vector<Record>& raw_values)
{
    return km_column(
        column, raw_values, [](const Record& r) { return to_text(r); },
        [](const Record& r) { return parse_distance_km_value(r); });
}

}  // namespace varonite

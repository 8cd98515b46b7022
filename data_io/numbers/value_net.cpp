// The values as a net under every reading that makes a choice (value_net.h).

#include "data_io/numbers/value_net.h"

#include "core/number_text.h"
#include "core/text_utils.h"

#include <cmath>
#include <limits>
#include <utility>

namespace varonite::detail {

// The unit is matched by its exact text, and a unit not listed here comes back with
// `concentration` false, which makes settle_reading hand the reading back untouched.
ValueBounds value_bounds_in(const QString& variable_unit)
{
    ValueBounds bounds;
    bounds.unit = variable_unit;
    if (variable_unit == u"wt.%") {
        bounds.concentration = true;
        bounds.most = 100.0;
    } else if (variable_unit == u"ppm") {
        bounds.concentration = true;
        bounds.most = 1e6;
    } else if (variable_unit == u"mg/L") {
        // No ceiling is set, so `most` stays infinite and no number is refused; a text left open
        // by its mark stays open when both marks give a number.
        bounds.concentration = true;
    }
    return bounds;
}

namespace {

// The value a reading gives in the variable's unit: its number, or the limit of a
// below-detection text; none when it gives nothing.
std::optional<double> value_of(const ColumnNumberReading& reading, const ValueConversion& conversion)
{
    // The record is asked first, so a below-detection text is judged by its limit, converted like
    // any number, and its `number` is not looked at.
    if (reading.record) return conversion.apply(reading.record->limit);
    if (std::isnan(reading.number)) return std::nullopt;
    return conversion.apply(reading.number);
}

// `value` is the rejected figure already in the variable's unit, kept for the warning because the
// reading itself now holds NaN. The inner braces fill the reading by position and so depend on the
// order of its members.
SettledReading refused(bool formed, double value)
{
    return {{std::numeric_limits<double>::quiet_NaN(), std::nullopt, std::nullopt, formed}, true, value};
}

}  // namespace

SettledReading settle_reading(const QString& text, ColumnNumberReading reading, DecimalMark mark,
                              const CensoringOptions& options, const ValueBounds& bounds,
                              const ValueConversion& conversion)
{
    // This comes before the test for an open mark, so an ambiguous reading of such a variable is
    // returned still ambiguous.
    if (!bounds.concentration) return {std::move(reading)};
    const auto possible = [&](const ColumnNumberReading& r) {
        const std::optional<double> value = value_of(r, conversion);
        return value && bounds.possible(*value);
    };
    if (reading.ambiguous) {
        // Nothing shows the mark: the one reading that gives a possible value is taken.
        ColumnNumberReading as_point = read_column_number(text, options, DecimalMark::point);
        ColumnNumberReading as_comma = read_column_number(text, options, DecimalMark::comma);
        // Both readings are judged before either is taken. If "1,037" reads as 1037 under the
        // point and 1.037 under the comma, a wt.% column takes 1.037, while a ppm column can hold
        // both.
        const bool point = possible(as_point);
        const bool comma = possible(as_comma);
        if (point && !comma) return {std::move(as_point)};
        if (comma && !point) return {std::move(as_comma)};
        if (!point && !comma) {
            // With neither reading possible, the point reading's value is the one reported.
            const std::optional<double> value = value_of(as_point, conversion);
            if (value) return refused(true, *value);
        }
        // Two possible readings leave the text ambiguous for the caller, as does a point reading
        // that gives no value at all.
        return {std::move(reading)};
    }
    // A figure such as 105 wt.%, read without a choice and without conversion, passes here
    // unrefused although it exceeds the bound. Equal factors, such as 1000 and 1000, count as no
    // conversion.
    if (!reading.formed && !conversion.converts()) return {std::move(reading)};
    const std::optional<double> value = value_of(reading, conversion);
    // Only an upper bound exists, so values below 0 pass too.
    if (!value || bounds.possible(*value)) return {std::move(reading)};
    // The text's other reading, where its mark decided between two.
    if (reading.formed && reading_depends_on_decimal_mark(text)) {
        for (const DecimalMark other : {DecimalMark::point, DecimalMark::comma}) {
            if (other == mark) continue;
            ColumnNumberReading alternative = read_column_number(text, options, other);
            const std::optional<double> alternative_value = value_of(alternative, conversion);
            if (alternative_value && *alternative_value != *value && bounds.possible(*alternative_value))
                return {std::move(alternative)};
        }
    }
    // Conversion alone can lead here: 150 times 10000 is 1500000, over the ppm bound of 1000000,
    // and that converted figure is what gets reported.
    return refused(reading.formed, *value);
}

// The value goes unused because a bound can be broken only from above.
QString impossible_value_reason(const ValueBounds& bounds, double /*value*/)
{
    return QStringLiteral("more than ") + format_general(bounds.most, 12) + u' ' + bounds.unit;
}

QString refused_value_warning(const QString& row, const QString& variable, const QString& raw, const QString& sample,
                              double value, const ValueBounds& bounds)
{
    // One `arg` call fills all places in a single pass, so a "%1" inside the cell's own text is
    // not replaced in turn; chained calls would lose that.
    return QStringLiteral("Row %1: %2 value %3 for sample %4 reads as %5 %6, which no %2 value can be (%7); it is left "
                          "missing.")
        .arg(row, variable, quoted_text(raw), sample, format_general(value, 12), bounds.unit,
             impossible_value_reason(bounds, value));
}

QString refused_row_sum_warning(const QString& row, const QString& variable, const QString& raw, const QString& sample,
                                double sum)
{
    return QStringLiteral("Row %1: %2 value %3 for sample %4 would make the row's major oxides add up to %5 wt.%, "
                          "which no analysis does; it is left missing.")
        .arg(row, variable, quoted_text(raw), sample, format_fixed(sum, 1));
}

QString kept_impossible_warning(const QString& row, const QString& variable, const QString& raw, const QString& sample,
                                double value, const ValueBounds& bounds)
{
    return QStringLiteral("Row %1: %2 value %3 for sample %4 is %5 %6, which no %2 value can be (%7); it was kept as "
                          "written.")
        .arg(row, variable, quoted_text(raw), sample, format_general(value, 12), bounds.unit,
             impossible_value_reason(bounds, value));
}

ImportFinding kept_row_sum_finding(const QString& row, const QString& sample, double sum)
{
    ImportFinding finding;
    finding.code = FindingCode::RowSumKept;
    // Unlike the warnings above, the sentence keeps its places unfilled, and `values` must list
    // its entries in the order of %1 to %3.
    finding.frame = QStringLiteral("Row %1: the major oxides of sample %2 add up to %3 wt.%, which no analysis does; "
                                   "they were kept as written.");
    finding.values = {row, sample, format_fixed(sum, 1)};
    return finding;
}

}  // namespace varonite::detail

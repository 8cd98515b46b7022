#pragma once
// The values as a net under every reading that makes a choice. A text whose reading
// its column's decimal mark decided (thousands or decimals), digits read as grouped, a
// dash read as a minus, and a unit's conversion are each taken only where the value
// they give is one the variable can have: an oxide or a major element at most 100
// wt.%, a trace element at most 10⁶ ppm, and a row's major oxides adding up to at most
// 120 %. A value below 0 is kept as written: a written minus has no other reading, and
// laboratories report blank-corrected values below 0 on purpose. Where a reading is refused, the text's other
// reading is taken when that one is possible; otherwise the value is left missing and
// named. The dataset builder, which every road hands its cells to, asks here for
// every value it reads.

#include "data_io/numbers/censored_values.h"
#include "data_io/numbers/decimal_scaling.h"

#include "core/import_findings.h"

#include <QString>

#include <limits>
#include <optional>

namespace varonite::detail {

// What the values of a variable can be, in the variable's own unit.
struct ValueBounds {
    bool concentration = false;  // a mass fraction or a concentration
    double most = std::numeric_limits<double>::infinity();
    QString unit;  // the variable's unit ("wt.%", "ppm", "mg/L"), as the warnings name it
    bool possible(double value) const { return !concentration || value <= most; }
};

// The bounds of a variable read in `variable_unit` ("wt.%", "ppm", "mg/L"; empty for a
// variable that has none, whose values the net never judges).
ValueBounds value_bounds_in(const QString& variable_unit);

// A row's major oxides, iron counted once, add up to at most this many wt.%.
inline constexpr double MAJOR_OXIDES_MOST = 120.0;

// A value's conversion to its variable's unit: times `multiply`, divided by `divide`.
struct ValueConversion {
    double multiply = 1.0;
    double divide = 1.0;
    bool converts() const { return multiply != divide; }
    double apply(double value) const { return converts() ? scaled_value(value, multiply, divide) : value; }
};

// A cell's reading, settled by the net, in the column's own unit; `refused` when a
// reading was there but no value the variable can have: the number is then NaN, and
// `refused_value` the value (in the variable's unit) of the reading refused.
struct SettledReading {
    ColumnNumberReading reading;
    bool refused = false;
    double refused_value = 0.0;
};

// `text` as its column reads it under `mark` (read_column_number), judged by the net:
// a reading that took a choice, or that the conversion takes out of the bounds, gives
// way to the text's other reading when that one is possible, and else to none; a text
// the mark leaves open is read the one way that gives a possible value, where only one
// does. A reading that took no choice and needs no conversion is taken as it is.
SettledReading settle_reading(const QString& text, ColumnNumberReading reading, DecimalMark mark,
                              const CensoringOptions& options, const ValueBounds& bounds,
                              const ValueConversion& conversion);

// Why a value is none its variable can have, for the warning that names it: "more
// than 100 wt.%".
QString impossible_value_reason(const ValueBounds& bounds, double value);

// The words of the warning about a value the net left missing.
QString refused_value_warning(const QString& row, const QString& variable, const QString& raw, const QString& sample,
                              double value, const ValueBounds& bounds);
QString refused_row_sum_warning(const QString& row, const QString& variable, const QString& raw, const QString& sample,
                                double sum);
// The words of the warnings about values written so that no analysis holds them, which
// no reading chose and which are kept as written (a laboratory may mean them).
QString kept_impossible_warning(const QString& row, const QString& variable, const QString& raw, const QString& sample,
                                double value, const ValueBounds& bounds);
ImportFinding kept_row_sum_finding(const QString& row, const QString& sample, double sum);

}  // namespace varonite::detail

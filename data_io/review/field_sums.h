#pragma once
// The units a sheet's fields take from what their records add up to, as the quick roads
// read them (builder/analysis_judgment.h): the halogens, sulphur and P2O5 a total beside
// the oxides adds, and the terms of a sum a field writes with its unit.

#include "data_io/builder/analysis_judgment.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace varonite {

// One field as these readings see it.
struct SummedField {
    std::int64_t position = 0;
    QString name;                     // as the sheet shows it
    std::optional<QString> variable;  // the variable it gives, if any
    bool chemistry = false;           // a chemistry field's
    std::optional<QString> unit;      // the unit it has been given
    bool identifier = false;
};
// The unit each field takes, with the field it takes it from (none: its own), and the
// words said of them, under `code`.
struct UnitFromItsSum {
    std::optional<QString> unit;
    QString source;
};
struct SummedUnits {
    QString code;
    std::vector<UnitFromItsSum> units;  // one per field
    QStringList said;
};
// Fields of halogens, sulphur and P2O5 without a unit, read in wt.% or in ppm by the
// total beside the oxides (`records` records, their figures by `number`).
SummedUnits units_by_the_total_of_fields(const std::vector<SummedField>& fields, std::size_t records,
                                         const detail::ReadNumber& number);
// Variables' fields without a unit whose figures a field that writes its unit adds up
// in each record ("NH4" under "DIN(uM)"): read in that unit.
SummedUnits units_of_written_sums_of_fields(const std::vector<SummedField>& fields, std::size_t records,
                                            const detail::ReadNumber& number);

}  // namespace varonite

#pragma once
// Kilometre-distance columns of imported tables. The import keeps the values of such
// a column (for example "Distance km" holding 12.5) out of the sample chemistry.

#include <QString>
#include <QStringList>

namespace varonite::import_detail {

// True when at least one non-blank value reads as a distance (optional sign, digits
// with "." or "," decimals, optional exponent, optional "km" in any case) and either a
// value carries "km" or the header ends with km as a word or in brackets.
bool is_km_distance_column(const QString& column, const QStringList& raw_values);

}  // namespace varonite::import_detail

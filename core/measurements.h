#pragma once
// Kilometre-distance columns: reading one cell ("12,5 km"), the one stable label of
// such a column ("Distance (km)") and recognising a column that holds distances.

#include "core/record.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace varonite {

struct DistanceKmValue {
    std::optional<double> value;  // finite, in km as written
    bool explicit_unit = false;   // the cell wrote "km"
    bool operator==(const DistanceKmValue&) const = default;
};

// A comma is always the decimal point; thousands separators are refused.
DistanceKmValue parse_distance_km_value(const QString& raw_value);
DistanceKmValue parse_distance_km_value(double raw_value);
// Any cell value through its text form (true, false, null never read as numbers).
DistanceKmValue parse_distance_km_value(const Record& raw_value);

// "Distance [KM]" -> "Distance (km)"; "km" -> "km (km)"; "" -> " (km)".
QString distance_km_axis_label(const QString& column);

// True when the header ends with a kilometre marker ("(km)", "[ KM ]", " km").
bool has_km_header_suffix(const QString& column);

// At least one readable number, and either one number written with "km" or a
// kilometre marker at the end of the (untrimmed) header.
bool is_km_distance_column(const QString& column, const QStringList& raw_values);
// The same for cells of any kind (numbers, texts, booleans, null).
bool is_km_distance_column_records(const QString& column, const std::vector<Record>& raw_values);

}  // namespace varonite

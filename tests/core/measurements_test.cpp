/*
 * Checks how distances in kilometres are read from table cells, how an axis label gets its unit,
 * and how a column is recognised as holding kilometres. Parsing gives two separate answers, the
 * number and whether a unit was written. Column recognition needs both a number and a unit, which
 * may come from the cell itself or from the column name. Text cells and Record cells are covered
 * separately, since a numeric Record carries no unit.
 */
#include <gtest/gtest.h>

#include "core/measurements.h"

#include <cmath>
#include <limits>

using namespace varonite;

TEST(DistanceKm, ParsesCells)
{
    // A comma counts as a decimal sign, so "1,234" is 1.234, but a comma and a point together are
    // refused. The unit flag does not depend on the value fitting a double: "1e400 km" overflows
    // to no value yet keeps its unit, while "KM" without a number reports neither.
    const struct {
        QString cell;
        std::optional<double> value;
        bool unit;
    } cases[] = {
        {"12,5 km", 12.5, true},   {" 3.0 Km ", 3.0, true},  {"5km", 5.0, true},
        {"+.5e-3KM", 0.0005, true}, {"1e3", 1000.0, false},   {".5", 0.5, false},
        {",5", 0.5, false},         {"5.", 5.0, false},       {"-2", -2.0, false},
        {"1,234", 1.234, false},    {"\u0663", 3.0, false},   // Arabic-Indic three
        {"1,000.5", {}, false},     {"1 000", {}, false},     {"5 kms", {}, false},
        {"KM", {}, false},          {"1.2.3", {}, false},     {"", {}, false},
        {"1e400", {}, false},       {"1e400 km", {}, true},   {"nan", {}, false},
    };
    for (const auto& c : cases) {
        const auto r = parse_distance_km_value(c.cell);
        EXPECT_EQ(r.value, c.value) << c.cell.toStdString();
        EXPECT_EQ(r.explicit_unit, c.unit) << c.cell.toStdString();
    }
    EXPECT_EQ(parse_distance_km_value(12.5), (DistanceKmValue{12.5, false}));
    EXPECT_EQ(parse_distance_km_value(Record(5)), (DistanceKmValue{5.0, false}));
    EXPECT_EQ(parse_distance_km_value(Record(1e16)), (DistanceKmValue{1e16, false}));
    // Booleans are not taken as 1 or 0, and non-finite numbers count as no value.
    for (const Record& r : {Record(true), Record(false), Record(nullptr), Record(std::nan("")),
                            Record(std::numeric_limits<double>::infinity())})
        EXPECT_EQ(parse_distance_km_value(r), DistanceKmValue{}) << r.dump();
}

TEST(DistanceKm, AxisLabels)
{
    // An underscore does not separate the unit from the name, so "Distance_km" gets a second unit,
    // and a name that is nothing but the unit is kept whole.
    const std::pair<QString, QString> cases[] = {
        {"Distance", "Distance (km)"},       {"Distance km", "Distance (km)"},
        {"Distance (km)", "Distance (km)"},  {"Distance [KM]", "Distance (km)"},
        {"Distance (km]", "Distance (km)"},  {"  Distance  KM  ", "Distance (km)"},
        {"Distance(km)", "Distance (km)"},   {"distance (Km )", "distance (km)"},
        {"Distance-km", "Distance- (km)"},   {"Distance_km", "Distance_km (km)"},
        {"Distancekm", "Distancekm (km)"},   {"Dist_km", "Dist_km (km)"},
        {"(km)", "(km) (km)"},               {"km", "km (km)"},
        {"", " (km)"},
    };
    for (const auto& [column, label] : cases) EXPECT_EQ(distance_km_axis_label(column), label) << column.toStdString();
}

TEST(DistanceKm, RecognisesColumns)
{
    EXPECT_TRUE(is_km_distance_column("Distance", {"1 km", "x"}));
    EXPECT_FALSE(is_km_distance_column("Distance", {"1", "2"}));
    EXPECT_TRUE(is_km_distance_column("Distance", {"1.5", "2", "2 km"}));
    EXPECT_TRUE(is_km_distance_column("Distance (km)", {"1", "2"}));
    EXPECT_TRUE(is_km_distance_column("Depth [KM]", {"3"}));
    EXPECT_FALSE(is_km_distance_column("Distance (km)", {"x", ""}));
    EXPECT_FALSE(is_km_distance_column("D", {"km"}));
    // One cell has a unit but no usable value and the other a value but no unit; the two halves do
    // not add up to a match.
    EXPECT_FALSE(is_km_distance_column("D", {"1e400 km", "3"}));
    EXPECT_FALSE(is_km_distance_column("Distance (km)", QStringList{}));
    EXPECT_FALSE(is_km_distance_column("Dist_km", {"4"}));
    EXPECT_TRUE(is_km_distance_column("Dist_km", {"4 km"}));
    EXPECT_TRUE(is_km_distance_column_records("Distance km", std::vector<Record>{Record(nullptr), Record(4.0)}));
    // Nothing names the unit here, and a bare number cannot.
    EXPECT_FALSE(is_km_distance_column_records("Distance", std::vector<Record>{Record(4.0), Record(true)}));
}

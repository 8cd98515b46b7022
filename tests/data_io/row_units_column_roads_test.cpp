// A wide table's column that gives each row's unit ("Units": "ug/L" on one row, "mg/L"
// on the next) is the unit of the row's figures, on every road, in a water and in a
// rock: one unit on every row, units that change from row to row, a row whose unit is
// blank, and beside them a column named so that holds no units and a table without one.

#include "qstring_printer.h"
#include "data_io/builder/row_units_column.h"
#include "table_roads.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

using namespace varonite;
using namespace varonite::testing::table_roads;

namespace {

struct Expected {
    const char* sample;
    const char* key;
    std::optional<double> value;  // none: no value stored under the key
};

struct Case {
    std::string name;
    Rows rows;
    std::vector<Expected> expected;
    std::vector<const char*> said;      // words the report says
    std::vector<const char*> not_said;  // words it must not say
};

Rows water(const char* first_unit, const char* other_unit, const char* third_unit)
{
    return {{"Sample", "Ca", "Mg", "Na", "Cl", "SO4", "Fe", "Zn", "Units"},
            {"W1", "40000", "12000", "20000", "35000", "96000", "120", "208", first_unit},
            {"W2", "41", "13", "21", "36", "97", "0.2", "0.15", other_unit},
            {"W3", "42", "14", "22", "37", "98", "0.3", "0.1", third_unit}};
}

Rows rock(const char* units_header, const char* first_unit, const char* other_unit, const char* third_unit)
{
    return {{"Sample", "SiO2", "Al2O3", "MgO", "La", "Ce", units_header},
            {"R1", "50.1", "15.2", "7.1", "12000", "25000", first_unit},
            {"R2", "49.8", "14.9", "7.3", "13", "27", other_unit},
            {"R3", "51.0", "15.0", "6.9", "14", "29", third_unit}};
}

const Sample* sample_of(const FileRoad& road, const char* name)
{
    for (const Sample* sample : samples_of(road))
        if (sample->name == QString::fromLatin1(name)) return sample;
    return nullptr;
}

void check_value(const FileRoad& road, const Expected& e)
{
    const Sample* sample = sample_of(road, e.sample);
    ASSERT_NE(sample, nullptr) << e.sample;
    const std::optional<double> value = kept(*sample, QString::fromLatin1(e.key));
    if (!e.value) {
        EXPECT_FALSE(value) << e.sample << " " << e.key;
        return;
    }
    ASSERT_TRUE(value) << e.sample << " " << e.key;
    EXPECT_NEAR(*value, *e.value, 1e-9 * std::abs(*e.value)) << e.sample << " " << e.key;
}

TEST(RowUnitsColumn, EachRowsFiguresAreInTheUnitItsUnitsColumnGives)
{
    const std::vector<Case> cases{
        {"water_one_unit",
         water("ug/L", "ug/L", "ug/L"),
         {{"W1", "Ca", 40.0}, {"W1", "SO4", 96.0}, {"W1", "Fe", 0.12}, {"W1", "Zn", 0.208}, {"W2", "Ca", 0.041}},
         {"Units taken from column 'Units', which gives the unit of every row (ug/L)"},
         {}},
        {"water_changing",
         water("ug/L", "mg/L", "mg/L"),
         {{"W1", "Ca", 40.0}, {"W1", "Na", 20.0}, {"W1", "SO4", 96.0}, {"W1", "Fe", 0.12}, {"W1", "Zn", 0.208},
          {"W2", "Ca", 41.0}, {"W2", "Fe", 0.2}, {"W2", "Zn", 0.15}},
         {"Units taken from column 'Units', which gives each row's unit (mg/L, ug/L)",
          "1 row(s) given in another unit converted to it"},
         {"(unit not given)"}},
        {"water_blank_unit",
         water("ug/L", "mg/L", ""),
         {{"W1", "Fe", 0.12}, {"W1", "SO4", 96.0}, {"W2", "Ca", 41.0}, {"W3", "Ca", std::nullopt}, {"W3", "Fe", std::nullopt}},
         {"1 row(s) give there no unit their figures convert from to ug/L (rows 4)"},
         {}},
        {"water_unknown_unit",
         water("mg/L", "mg/L", "meq/L"),
         {{"W2", "Ca", 41.0}, {"W3", "Ca", std::nullopt}},
         {"(unit not given)"},
         {}},
        {"water_unit_of_a_note",
         water("ug/L", "ug/L", "see note"),
         {{"W1", "Fe", 0.12}, {"W3", "Fe", std::nullopt}, {"W3", "Fe (unit not given)", 0.3}},
         {"(rows 4)"},
         {}},
        {"water_units_of_no_unit",
         water("Lab A", "Lab B", "Lab A"),
         {{"W1", "Fe", 120.0}, {"W2", "Ca", 41.0}},
         {},
         {"Units taken from column"}},
        {"water_per_mass_and_per_litre",
         {{"Sample", "Ca", "Mg", "Na", "Cl", "SO4", "pH", "EC", "Units"},
          {"W1", "40", "12", "20", "35", "96", "7.2", "450", "ppm"},
          {"W2", "41", "13", "21", "36", "97", "7.4", "460", "mg/L"},
          {"W3", "42", "14", "22", "37", "98", "7.1", "470", "mg/L"}},
         {{"W1", "Ca", 40.0}, {"W2", "Ca", 41.0}, {"W1", "pH", 7.2}, {"W1", "EC", 450.0}},
         {"1 row(s) give a water's amount per mass where most give one per litre"},
         {"(unit not given)"}},
        {"water_charges_on_every_row",
         {{"Sample", "Ca", "Mg", "Na", "Cl", "SO4", "HCO3", "Units"},
          {"W1", "2", "1", "1", "1", "2", "1", "meq/L"},
          {"W2", "3", "1", "2", "2", "1", "3", "meq/L"}},
         {{"W1", "Ca", 40.078}, {"W1", "Na", 22.98976928}},
         {"which gives the unit of every row (meq/L)"},
         {}},
        {"water_without_units_column",
         {{"Sample", "Ca", "Mg", "Na", "Cl", "SO4", "Fe"}, {"W1", "40", "12", "20", "35", "96", "0.12"}},
         {{"W1", "Ca", 40.0}, {"W1", "Fe", 0.12}},
         {},
         {"Units taken from column"}},
        {"rock_one_unit",
         rock("Units", "ppb", "ppb", "ppb"),
         {{"R1", "La", 12.0}, {"R1", "SiO2", 50.1}, {"R2", "La", 0.013}},
         {"Units taken from column 'Units', which gives the unit of every row (ppb)"},
         {}},
        {"rock_one_unit_headed_in_the_singular",
         rock("Unit", "ppb", "ppb", "ppb"),
         {{"R1", "La", 12.0}, {"R2", "La", 0.013}},
         {"Units taken from column 'Unit', which gives the unit of every row (ppb)"},
         {}},
        // One unit alone in the column is no units column: every row's figures stand as
        // the table reads them, none kept apart for want of a unit.
        {"water_a_lone_unit",
         water("ug/L", "", ""),
         {{"W1", "Ca", 40000.0}, {"W2", "Ca", 41.0}, {"W3", "Fe", 0.3}},
         {},
         {"Units taken from column"}},
        {"rock_a_lone_unit",
         rock("Units", "", "ppb", ""),
         {{"R1", "La", 12000.0}, {"R2", "La", 13.0}, {"R3", "Ce", 29.0}},
         {},
         {"Units taken from column"}},
        // A figure of twelve digits converted to the table's unit keeps them all.
        {"water_a_figure_of_twelve_digits",
         {{"Sample", "Ca", "Mg", "Na", "Cl", "SO4", "Units"},
          {"W1", "41234.5678901", "12000", "20000", "35000", "96000", "ug/L"},
          {"W2", "41.2345678901", "13", "21", "36", "97", "mg/L"},
          {"W3", "42", "14", "22", "37", "98", "mg/L"}},
         {{"W1", "Ca", 41.2345678901}, {"W2", "Ca", 41.2345678901}},
         {"1 row(s) given in another unit converted to it"},
         {}},
        {"rock_changing",
         rock("Units", "ppb", "ppm", "ppm"),
         {{"R1", "La", 12.0}, {"R1", "Ce", 25.0}, {"R1", "SiO2", 50.1}, {"R2", "La", 13.0}, {"R2", "SiO2", 49.8}},
         {"which gives each row's unit (ppm, ppb)"},
         {}},
        {"rock_blank_unit",
         rock("Units", "ppb", "ppm", ""),
         {{"R1", "La", 12.0}, {"R3", "La", std::nullopt}, {"R3", "SiO2", 51.0}},
         {"(unit not given)"},
         {}},
        {"rock_unknown_unit",
         rock("Units", "ppm", "ppm", "cps"),
         {{"R1", "La", 12000.0}, {"R3", "La", std::nullopt}, {"R3", "SiO2", 51.0}},
         {"(unit not given)"},
         {}},
        {"rock_per_cent",
         rock("Units", "wt%", "wt%", "wt%"),
         {{"R1", "SiO2", 50.1}, {"R1", "La", 12000.0}},
         {},
         {"'La', 'Ce' were read in it"}},
        {"rock_trace_units_beside_stated_traces",
         {{"Sample", "SiO2", "Al2O3", "MgO", "La (ppm)", "Units"},
          {"R1", "50.1", "15.2", "7.1", "12", "ppb"},
          {"R2", "49.8", "14.9", "7.3", "13", "ppm"}},
         {{"R1", "SiO2", 50.1}, {"R1", "La", 12.0}},
         {},
         {"Units taken from column"}},
        // A water's metals without an anion, most rows per litre: its ppm and mg/kg rows
        // are its mg/L, every row a sample, said so.
        {"metals_per_mass_among_per_litre",
         {{"Sample", "Fe", "Mn", "Zn", "Cu", "Units"},
          {"W1", "0.12", "0.05", "0.02", "0.003", "mg/L"},
          {"W2", "0.30", "0.07", "0.01", "0.004", "mg/L"},
          {"W3", "0.25", "0.06", "0.03", "0.002", "ppm"},
          {"W4", "0.40", "0.02", "0.05", "0.006", "mg/kg"},
          {"W5", "110", "40", "20", "1", "ug/L"}},
         {{"W3", "Fe", 0.25}, {"W4", "Fe", 0.4}, {"W4", "Cu", 0.006}, {"W5", "Fe", 0.11}, {"W1", "Fe", 0.12}},
         {"2 row(s) give a water's amount per mass where most give one per litre"},
         {"(unit not given)", "no measured value"}},
        // A row of no known unit keeps its figures apart and stays a sample.
        {"metals_with_a_row_of_no_unit",
         {{"Sample", "Fe", "Mn", "Zn", "Cu", "Units"},
          {"W1", "0.12", "0.05", "0.02", "0.003", "mg/L"},
          {"W2", "0.30", "0.07", "0.01", "0.004", "mg/L"},
          {"W3", "0.25", "0.06", "0.03", "0.002", "see note"}},
         {{"W3", "Fe", std::nullopt}, {"W3", "Fe (unit not given)", 0.25}, {"W2", "Fe", 0.3}},
         {"(rows 4)"},
         {"no measured value", "words after it"}},
        // A rock's trace elements alone, most rows in ppm: a ppb row is converted, no
        // figure read per litre.
        {"rock_traces_by_row",
         {{"Sample", "La", "Ce", "Nd", "Units"},
          {"R1", "20", "45", "22", "ppm"},
          {"R2", "21", "44", "23", "ppm"},
          {"R3", "19000", "43000", "21000", "ppb"}},
         {{"R1", "La", 20.0}, {"R3", "La", 19.0}, {"R3", "Nd", 21.0}},
         {"which gives each row's unit (ppm, ppb)"},
         {"per litre", "(unit not given)"}},
        // The same in a file whose name says ppm: the units column speaks before the name
        // on every road, the review's fields taking no unit of the name's.
        {"rock_traces_ppm",
         {{"Sample", "La", "Ce", "Nd", "Units"},
          {"R1", "20", "45", "22", "ppm"},
          {"R2", "21", "44", "23", "ppm"},
          {"R3", "19000", "43000", "21000", "ppb"}},
         {{"R1", "La", 20.0}, {"R3", "La", 19.0}, {"R3", "Nd", 21.0}},
         {"which gives each row's unit (ppm, ppb)"},
         {"per litre", "(unit not given)"}},
        // A column headed "Units" that holds the laboratories' names is text.
        {"units_of_laboratory_names",
         {{"Sample", "Fe", "Mn", "Zn", "Units"},
          {"W1", "0.12", "0.05", "0.02", "ALS"},
          {"W2", "0.30", "0.07", "0.01", "SGS Perth"},
          {"W3", "0.25", "0.06", "0.03", "ALS"}},
         {{"W1", "Fe", 0.12}, {"W3", "Zn", 0.03}},
         {},
         {"Units taken from column", "(unit not given)"}},
        {"rock_units_of_no_unit",
         rock("Units", "Upper basalt", "Lower basalt", "Upper basalt"),
         {{"R1", "La", 12000.0}, {"R2", "La", 13.0}, {"R1", "SiO2", 50.1}},
         {},
         {"Units taken from column"}},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every finding of every road reads in Spanish too.
        on_every_road(dir, c.name, c.rows, [&](const FileRoad& road) {
            ASSERT_EQ(samples_of(road).size(), c.rows.size() - 1);
            for (const Expected& e : c.expected) check_value(road, e);
            for (const char* words : c.said) EXPECT_TRUE(says(road, QString::fromUtf8(words))) << words;
            for (const char* words : c.not_said) EXPECT_FALSE(says(road, QString::fromUtf8(words))) << words;
            EXPECT_FALSE(says(road, QStringLiteral("invalid")));
        });
    }
}

// A row of no known unit keeps its figures, under headers that say so.
TEST(RowUnitsColumn, ARowOfNoKnownUnitKeepsItsFiguresApart)
{
    QTemporaryDir dir;
    const Files files = write_table(dir, QStringLiteral("blank_unit_kept"), water("ug/L", "mg/L", ""));
    for (const Road& road : every_road(files)) {
        SCOPED_TRACE(road.name + "\n" + all_warnings(road.dataset).toStdString());
        const Sample* third = sample_named(road.dataset, QStringLiteral("W3"));
        ASSERT_NE(third, nullptr);
        const std::optional<double> fe = kept(*third, QStringLiteral("Fe (unit not given)"));
        ASSERT_TRUE(fe);
        EXPECT_DOUBLE_EQ(*fe, 0.3);
        const std::optional<double> ca = kept(*third, QStringLiteral("Ca (unit not given)"));
        ASSERT_TRUE(ca);
        EXPECT_DOUBLE_EQ(*ca, 42.0);
    }
}

// A row's figure scaled to the table's unit keeps what the cell writes around it: a
// limit's sign, a flag, its decimal comma; a figure a cell alone cannot read, or one
// written with a unit of its own, is none.
TEST(RowUnitsColumn, AFigureIsScaledAsItsCellWritesIt)
{
    const struct {
        const char* text;
        double factor;
        std::optional<QString> scaled;
    } cases[] = {
        {"120", 0.001, QStringLiteral("0.12")},
        {"<0.5", 0.001, QStringLiteral("<0.0005")},
        {"< 5", 1000.0, QStringLiteral("< 5000")},
        {"0,25", 0.001, QStringLiteral("0,00025")},
        {"45.2 J", 0.001, QStringLiteral("0.0452 J")},
        {"0.5 U", 0.001, QStringLiteral("0.0005 U")},
        {"1.234,5", 0.001, std::nullopt},
        {"n.d.", 0.001, std::nullopt},
        {"120 ppb", 0.001, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(detail::scaled_figure(QString::fromLatin1(c.text), c.factor), c.scaled) << c.text;
}

}  // namespace

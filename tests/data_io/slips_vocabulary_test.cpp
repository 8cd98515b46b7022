// The words of the vocabulary where one factor, one pattern or one alias decides: a
// carbonate given as CaCO3, units a laboratory spells out, an oxide typed with a zero,
// a normalised copy's bracket and a limit's row, each in every place a table may write
// it and on every road.

#include "qstring_printer.h"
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

struct Form {
    const char* name;
    Rows rows;
    const char* variable;
    std::optional<double> stored;  // none: no value stored as the variable
};

}  // namespace

TEST(SlipsVocabulary, EachWordGivesItsVariableAndFactorOnEveryRoad)
{
    const std::vector<Form> forms{
        {"carbonate as CaCO3 in the header",
         {{"Sample", "Ca (mg/L)", "Mg (mg/L)", "Na (mg/L)", "Cl (mg/L)", "SO4 (mg/L)", "CO3 (mg/L as CaCO3)"},
          {"W-1", "40", "12", "23", "35", "48", "100"}},
         "CO3", 100.0 * 60.008 / 100.086},
        {"carbonate as CaCO3 in a units row",
         {{"Sample", "Ca", "Mg", "Na", "Cl", "SO4", "CO3"},
          {"", "mg/L", "mg/L", "mg/L", "mg/L", "mg/L", "mg/L as CaCO3"},
          {"W-1", "40", "12", "23", "35", "48", "100"}},
         "CO3", 100.0 * 60.008 / 100.086},
        {"mequiv/L in a units row",
         {{"Sample", "Ca", "Mg", "Na", "Cl"}, {"", "mequiv/L", "mequiv/L", "mequiv/L", "mequiv/L"}, {"W-1", "2", "1", "1", "1"}},
         "Ca", 40.078},
        {"mequiv/L before a word",
         {{"Sample", "Ca (mequiv/L) dissolved", "Mg (mg/L)", "Na (mg/L)", "Cl (mg/L)"}, {"W-1", "2", "12", "23", "35"}},
         "Ca", 40.078},
        {"mcg/L in a units row",
         {{"Sample", "Ca", "Mg", "Zn", "Cu"}, {"", "mg/L", "mg/L", "mcg/L", "mcg/L"}, {"W-1", "40", "12", "50", "3"}},
         "Zn", 0.05},
        {"mcg/L before a word",
         {{"Sample", "Ca (mg/L)", "Mg (mg/L)", "Zn (mcg/L) total", "Cu (mg/L)"}, {"W-1", "40", "12", "50", "3"}},
         "Zn", 0.05},
        {"ng/L in a units row",
         {{"Sample", "Ca", "Mg", "Hg", "Cu"}, {"", "mg/L", "mg/L", "ng/L", "mg/L"}, {"W-1", "40", "12", "50", "3"}},
         "Hg", 0.00005},
        {"ng/L before a word",
         {{"Sample", "Ca (mg/L)", "Mg (mg/L)", "Hg (ng/L) total", "Cu (mg/L)"}, {"W-1", "40", "12", "50", "3"}},
         "Hg", 0.00005},
        {"mcg/L with a basis in a units row",
         {{"Sample", "Ca", "Mg", "Cl", "NO3"}, {"", "mg/L", "mg/L", "mg/L", "mcg/L as N"}, {"W-1", "40", "12", "35", "2000"}},
         "NO3", 2.0 * (14.007 + 3 * 15.999) / 14.007},
        {"ng/L with a basis in a units row",
         {{"Sample", "Ca", "Mg", "Cl", "PO4"}, {"", "mg/L", "mg/L", "mg/L", "ng/L as P"}, {"W-1", "40", "12", "35", "33000"}},
         "PO4", 0.033 * (30.973762 + 4 * 15.999) / 30.973762},
        {"total iron typed with a zero",
         {{"Sample", "SiO2", "Al2O3", "Fe0T", "MgO", "CaO"}, {"R-1", "50.1", "15.2", "9.5", "7.1", "11.0"}},
         "FeO", 9.5},
        {"total iron typed with a zero beside ferrous iron",
         {{"Sample", "SiO2", "Al2O3", "Fe0", "Fe0T", "MgO", "CaO"}, {"R-1", "50.1", "15.2", "7.0", "9.5", "7.1", "11.0"}},
         "FeOT", 9.5},
        {"a primitive-mantle-normalised copy",
         {{"Sample", "SiO2", "Al2O3", "La (ppm)", "La [PM]"}, {"R-1", "50.1", "15.2", "12", "17.4"}},
         "La", 12.0},
        {"a normalised copy alone", {{"Sample", "SiO2", "Al2O3", "La [PM]"}, {"R-1", "50.1", "15.2", "17.4"}}, "La",
         std::nullopt},
    };
    for (const Form& form : forms) {
        QTemporaryDir dir;
        const Files files = write_table(dir, QStringLiteral("vocabulary"), form.rows);
        for (const Road& road : every_road(files)) {
            const std::string what = std::string(form.name) + ", " + road.name + "\n" + all_warnings(road.dataset).toStdString();
            ASSERT_EQ(road.dataset.samples.size(), 1u) << what;
            const Sample& sample = *road.dataset.samples.front();
            const std::optional<double> value = stored(sample, QString::fromUtf8(form.variable));
            ASSERT_EQ(value.has_value(), form.stored.has_value()) << what;
            if (value) {
                EXPECT_NEAR(*value, *form.stored, 1e-4 * std::abs(*form.stored)) << what;
            }
        }
    }
}

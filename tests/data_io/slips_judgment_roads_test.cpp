// The judgments at their edges as a user meets them, on every road: iron given twice only
// where four rows in five recompute it, fractions only where the rows add up to 0.85 to
// 1.15, and a spectrum's channels only among ten bare symbols or more.

#include "qstring_printer.h"
#include "table_roads.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <string>
#include <vector>

using namespace varonite;
using namespace varonite::testing::table_roads;

namespace {

Rows iron(const std::vector<std::pair<const char*, const char*>>& feo_fe2o3)
{
    Rows rows{{"Sample", "SiO2", "Al2O3", "FeO", "Fe2O3", "MgO", "CaO"}};
    int n = 0;
    for (const auto& [feo, fe2o3] : feo_fe2o3)
        rows.push_back({"S" + std::to_string(++n), "50", "15", feo, fe2o3, "7", "10"});
    return rows;
}

Rows oxides_adding_to(const char* silica)
{
    // Al2O3 0.15, FeOT 0.09, MgO 0.07, CaO 0.04, Na2O 0.02 beside the silica: 0.37.
    return {{"Sample", "SiO2", "Al2O3", "FeOT", "MgO", "CaO", "Na2O"},
            {"S1", silica, "0.15", "0.09", "0.07", "0.04", "0.02"},
            {"S2", silica, "0.15", "0.09", "0.07", "0.04", "0.02"}};
}

Rows symbols(std::vector<std::string> headers)
{
    Rows rows{{"Sample"}, {"B1"}, {"B2"}};
    int n = 0;
    for (const std::string& header : headers) {
        rows[0].push_back(header);
        rows[1].push_back(std::to_string(300 + ++n));
        rows[2].push_back(std::to_string(310 + n));
    }
    return rows;
}

}  // namespace

TEST(SlipsJudgmentRoads, EachJudgmentHoldsAtItsEdgeOnEveryRoad)
{
    struct Case {
        const char* name;
        Rows rows;
        const char* present;  // a key the first sample holds
        const char* absent;   // a key it does not
    };
    const char* const recomputed = "8.998";
    const std::vector<Case> cases{
        {"iron recomputed in four rows in five",
         iron({{recomputed, "10"}, {recomputed, "10"}, {recomputed, "10"}, {recomputed, "10"}, {"7.2", "2.1"}}),
         "FeOT", "FeO"},
        {"iron recomputed in three rows in four",
         iron({{recomputed, "10"}, {recomputed, "10"}, {recomputed, "10"}, {"7.2", "2.1"}}), "FeO", "FeOT"},
        {"iron recomputed in half the rows", iron({{recomputed, "10"}, {recomputed, "10"}, {"7.2", "2.1"}, {"6.8", "3.3"}}),
         "FeO", "FeOT"},
        {"oxides adding up to 0.86", oxides_adding_to("0.49"), "SiO2 (fraction)", "SiO2"},
        {"oxides adding up to 1.14", oxides_adding_to("0.77"), "SiO2 (fraction)", "SiO2"},
        {"oxides adding up to 0.84", oxides_adding_to("0.47"), "SiO2", "SiO2 (fraction)"},
        {"three rows in four adding up to 1",
         {{"Sample", "SiO2", "Al2O3", "FeOT", "MgO", "CaO", "Na2O"},
          {"S1", "0.50", "0.15", "0.09", "0.07", "0.10", "0.03"},
          {"S2", "0.49", "0.16", "0.09", "0.07", "0.10", "0.03"},
          {"S3", "0.51", "0.15", "0.08", "0.07", "0.10", "0.03"},
          {"S4", "50.1", "15.2", "9.1", "7.2", "10.1", "3.1"}},
         "SiO2", "SiO2 (fraction)"},
        {"ten bare symbols, technetium among them",
         symbols({"Al", "Si", "K", "Ca", "Ti", "Fe", "Rb", "Sr", "Zr", "Tc"}), "Zr (counts)", "Zr"},
        {"nine bare symbols, technetium among them", symbols({"Al", "Si", "K", "Ca", "Ti", "Fe", "Rb", "Zr", "Tc"}),
         "Zr", "Zr (counts)"},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const Files files = write_table(dir, QStringLiteral("judged"), c.rows);
        for (const Road& road : every_road(files)) {
            SCOPED_TRACE(std::string(c.name) + ", " + road.name + "\n" + all_warnings(road.dataset).toStdString());
            ASSERT_FALSE(road.dataset.samples.empty());
            const Sample& sample = *road.dataset.samples.front();
            EXPECT_TRUE(kept(sample, QString::fromUtf8(c.present)).has_value());
            EXPECT_FALSE(stored(sample, QString::fromUtf8(c.absent)).has_value());
        }
    }
}

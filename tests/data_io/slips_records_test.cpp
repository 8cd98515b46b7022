// Which rows of a table are its analyses: a limit's row under the header is none, and a
// sample whose name begins with a limit's short label ("Lodgepole", "MDL-ridge") is one,
// on every road.

#include "qstring_printer.h"
#include "table_roads.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <string>
#include <vector>

using namespace varonite;
using namespace varonite::testing::table_roads;

TEST(SlipsRecords, ALimitsRowIsNoSampleAndANameLikeItsLabelIsOne)
{
    struct Case {
        const char* name;
        Rows rows;
        QStringList samples;
    };
    const std::vector<Case> cases{
        {"a row of limits labelled DL",
         {{"Sample", "Ca (mg/L)", "Mg (mg/L)", "Na (mg/L)", "Cl (mg/L)"},
          {"DL", "0.01", "0.01", "0.05", "0.1"},
          {"W-1", "40", "12", "23", "35"},
          {"W-2", "41", "11", "22", "36"}},
         {"W-1", "W-2"}},
        {"a row of limits with their units labelled DL",
         {{"Sample", "Ca", "Mg", "Na", "Cl"},
          {"DL", "0.01 mg/L", "0.01 mg/L", "0.05 mg/L", "0.1 mg/L"},
          {"W-1", "40", "12", "23", "35"},
          {"W-2", "41", "11", "22", "36"}},
         {"W-1", "W-2"}},
        {"samples named from a limit's short labels",
         {{"Sample", "Ca (mg/L)", "Mg (mg/L)", "Na (mg/L)", "Cl (mg/L)"},
          {"Lodgepole", "40", "12", "23", "35"},
          {"Mdlcreek", "41", "11", "22", "36"},
          {"Dlugie", "39", "13", "21", "34"}},
         {"Lodgepole", "Mdlcreek", "Dlugie"}},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const Files files = write_table(dir, QStringLiteral("records"), c.rows);
        for (const Road& road : every_road(files)) {
            SCOPED_TRACE(std::string(c.name) + ", " + road.name + "\n" + all_warnings(road.dataset).toStdString());
            QStringList names;
            for (const auto& sample : road.dataset.samples) names.append(sample->name);
            EXPECT_EQ(names.join(QStringLiteral(", ")).toStdString(), c.samples.join(QStringLiteral(", ")).toStdString());
        }
    }
}

// One element by two digestions, on every road: a sediment survey's rare earths by aqua
// regia ("La.AR" ... "Lu.AR", no "Yb.AR") beside its total digest ("La.ICP" ... "Yb.ICP").
// Each sample's pattern comes from one method; the other's columns are kept under their
// own headers, and a rare earth the first gives no column of is read from the other's,
// said so: the only Yb the file gives is Yb. The neighbour, one method alone, reads every
// rare earth it gives.

#include "qstring_printer.h"
#include "table_roads.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <string>
#include <vector>

using namespace varonite;
using namespace varonite::testing::table_roads;

namespace {

TEST(RareEarthMethods, APatternIsMadeFromOneMethod)
{
    const std::vector<std::string> aqua_regia{"La", "Ce", "Nd", "Sm", "Eu", "Gd", "Dy", "Er", "Lu"};
    const std::vector<std::string> total{"La", "Ce", "Nd", "Sm", "Eu", "Gd", "Dy", "Er", "Yb"};
    Rows two{{"SAMPLEID"}};
    Rows one{{"SAMPLEID"}};
    for (const std::string& e : aqua_regia) {
        two.front().push_back(e + ".AR");
        one.front().push_back(e + ".AR");
    }
    for (const std::string& e : total) two.front().push_back(e + ".ICP");
    for (const char* name : {"S-1", "S-2"}) {
        std::vector<std::string> both{name};
        std::vector<std::string> alone{name};
        for (std::size_t k = 0; k < aqua_regia.size(); ++k) {
            both.push_back(std::to_string(10 + k));
            alone.push_back(std::to_string(10 + k));
        }
        for (std::size_t k = 0; k < total.size(); ++k) both.push_back(std::to_string(30 + k));
        two.push_back(both);
        one.push_back(alone);
    }
    QTemporaryDir dir;
    for (const Road& road : every_road(write_table(dir, QStringLiteral("two_digestions"), two))) {
        SCOPED_TRACE(road.name + "\n" + all_warnings(road.dataset).toStdString());
        const Sample* first = sample_named(road.dataset, QStringLiteral("S-1"));
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(stored(*first, QStringLiteral("La")), 10.0);
        EXPECT_EQ(stored(*first, QStringLiteral("Lu")), 18.0);
        // No Yb by aqua regia: the total digest's is the sample's Yb, and the report says
        // which method that point of the pattern is of.
        EXPECT_EQ(stored(*first, QStringLiteral("Yb")), 38.0);
        EXPECT_FALSE(stored(*first, QStringLiteral("Yb.ICP")));
        EXPECT_EQ(kept(*first, QStringLiteral("La.ICP")), 30.0);
        EXPECT_TRUE(mentions(road, QStringLiteral("No column of 'AR' gives Yb: read from the other method's ('Yb.ICP')")));
    }
    for (const Road& road : every_road(write_table(dir, QStringLiteral("one_digestion"), one))) {
        SCOPED_TRACE(road.name + "\n" + all_warnings(road.dataset).toStdString());
        const Sample* first = sample_named(road.dataset, QStringLiteral("S-1"));
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(stored(*first, QStringLiteral("Lu")), 18.0);
        for (const QString& warning : road.dataset.warnings)
            EXPECT_FALSE(warning.contains(QStringLiteral("more than one method")));
    }
}

}  // namespace

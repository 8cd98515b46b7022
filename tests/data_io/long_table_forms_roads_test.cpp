// The forms of a table of one result per line that the portals' narrow downloads write,
// on every road, each beside its sound neighbour: without a sample column a site's visit
// (its date, its time) is the sample, where a table with a sample column keeps its
// samples; the fraction measured makes two columns of one element; a line's own unit
// is its figure's (mg/l on one line, ug/l on the next); a result not detected is below
// the limit given beside it, in the limit's unit; a qualifier flags its figure.

#include "qstring_printer.h"
#include "table_roads.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <string>

using namespace varonite;
using namespace varonite::testing::table_roads;

namespace {

TEST(LongTableForms, ASiteVisitedOnSeveralDatesGivesOneSampleAVisit)
{
    QTemporaryDir dir;
    // A portal's metals: no sample column, one site visited twice, another once.
    const Files visits = write_table(dir, QStringLiteral("portal_metals"),
                                     {{"source", "unit", "location_name", "variable_name", "collected_on", "value"},
                                      {"USGS", "mg/l", "Well 7", "Calcium", "2018-06-25", "151.0"},
                                      {"USGS", "mg/l", "Well 7", "Magnesium", "2018-06-25", "20.5"},
                                      {"USGS", "mg/l", "Well 7", "Calcium", "2018-07-19", "39.3"},
                                      {"USGS", "mg/l", "Well 9", "Calcium", "2018-07-19", "41.2"}});
    for (const Road& road : every_road(visits)) {
        SCOPED_TRACE(road.name + "\n" + all_warnings(road.dataset).toStdString());
        ASSERT_EQ(road.dataset.samples.size(), 3u);
        const Sample* june = sample_named(road.dataset, QStringLiteral("Well 7 2018-06-25"));
        const Sample* july = sample_named(road.dataset, QStringLiteral("Well 7 2018-07-19"));
        ASSERT_NE(june, nullptr);
        ASSERT_NE(july, nullptr);
        EXPECT_EQ(stored(*june, QStringLiteral("Ca")), 151.0);
        EXPECT_EQ(stored(*june, QStringLiteral("Mg")), 20.5);
        EXPECT_EQ(stored(*july, QStringLiteral("Ca")), 39.3);
        EXPECT_FALSE(mentions(road, QStringLiteral("already had")));
    }
    // The neighbour: a sample column names the samples, whatever the dates say.
    const Files named = write_table(dir, QStringLiteral("lab_results"),
                                    {{"Sample ID", "Analyte", "Result", "Units", "Date"},
                                     {"S1", "Ca", "40", "mg/L", "2018-06-25"},
                                     {"S1", "Na", "25", "mg/L", "2018-06-26"},
                                     {"S2", "Ca", "30", "mg/L", "2018-06-25"}});
    for (const Road& road : every_road(named)) {
        SCOPED_TRACE(road.name + "\n" + all_warnings(road.dataset).toStdString());
        ASSERT_EQ(road.dataset.samples.size(), 2u);
        const Sample* first = sample_named(road.dataset, QStringLiteral("S1"));
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(stored(*first, QStringLiteral("Na")), 25.0);
    }
    // A site visited once is its own sample, named as the site.
    const Files once = write_table(dir, QStringLiteral("one_visit"),
                                   {{"Site", "Parameter", "Value", "Unit", "Date"},
                                    {"Spring A", "Ca", "12", "mg/L", "2020-01-02"},
                                    {"Spring A", "Mg", "3", "mg/L", "2020-01-02"},
                                    {"Spring B", "Ca", "14", "mg/L", "2020-01-03"}});
    for (const Road& road : every_road(once)) {
        SCOPED_TRACE(road.name + "\n" + all_warnings(road.dataset).toStdString());
        EXPECT_NE(sample_named(road.dataset, QStringLiteral("Spring A")), nullptr);
    }
}

TEST(LongTableForms, FractionUnitsLimitsAndQualifiersOfANarrowDownload)
{
    QTemporaryDir dir;
    const Files files = write_table(
        dir, QStringLiteral("narrow_download"),
        {{"ActivityIdentifier", "CharacteristicName", "ResultSampleFractionText", "ResultMeasureValue",
          "ResultMeasure/MeasureUnitCode", "ResultDetectionConditionText",
          "DetectionQuantitationLimitMeasure/MeasureValue", "DetectionQuantitationLimitMeasure/MeasureUnitCode",
          "MeasureQualifierCode"},
         {"A1", "Zinc", "Dissolved", "0.208", "mg/l", "", "", "", ""},
         {"A1", "Zinc", "Total", "0.25", "mg/l", "", "", "", ""},
         {"A1", "Calcium", "Dissolved", "45.2", "mg/l", "", "", "", "J"},
         {"A1", "Copper", "Dissolved", "", "", "Not Detected", "0.5", "ug/l", ""},
         {"A2", "Zinc", "Dissolved", "180", "ug/l", "", "", "", ""},
         {"A2", "Zinc", "Total", "0.3", "mg/l", "", "", "", ""},
         {"A2", "Calcium", "Dissolved", "50", "mg/l", "", "", "", ""},
         {"A2", "Copper", "Dissolved", "1.5", "ug/l", "", "", "", ""},
         {"A3", "Zinc", "Dissolved", "0.1", "mg/l", "", "", "", ""}});
    for (const Road& road : every_road(files)) {
        SCOPED_TRACE(road.name + "\n" + all_warnings(road.dataset).toStdString());
        ASSERT_EQ(road.dataset.samples.size(), 3u);
        const Sample* a1 = sample_named(road.dataset, QStringLiteral("A1"));
        const Sample* a2 = sample_named(road.dataset, QStringLiteral("A2"));
        ASSERT_NE(a1, nullptr);
        ASSERT_NE(a2, nullptr);
        // A flagged figure is its figure, told once for its column.
        EXPECT_EQ(stored(*a1, QStringLiteral("Ca")), 45.2);
        EXPECT_TRUE(mentions(road, QStringLiteral("'J' give a figure the laboratory flags as estimated")));
        // The dissolved and the total zinc are two columns: neither is the other's value.
        const std::optional<double> dissolved = kept(*a1, QStringLiteral("Zinc Dissolved (mg/l)"));
        const std::optional<double> total = kept(*a1, QStringLiteral("Zinc Total (mg/l)"));
        ASSERT_TRUE(dissolved);
        ASSERT_TRUE(total);
        EXPECT_DOUBLE_EQ(*dissolved, 0.208);
        EXPECT_DOUBLE_EQ(*total, 0.25);
        // 180 ug/l on its own line is 0.18 mg/l in the column most lines give in mg/l.
        const std::optional<double> converted = kept(*a2, QStringLiteral("Zinc Dissolved (mg/l)"));
        ASSERT_TRUE(converted);
        EXPECT_DOUBLE_EQ(*converted, 0.18);
        EXPECT_FALSE(mentions(road, QStringLiteral("given in two units")));
        // Not detected at 0.5 ug/l: a limit in the limit's unit, told as below detection.
        EXPECT_TRUE(mentions(road, QStringLiteral(": 1 of 2 populated value(s) (50.0%) were reported below detection limits")));
        EXPECT_FALSE(mentions(road, QStringLiteral("invalid")));
    }
}

}  // namespace

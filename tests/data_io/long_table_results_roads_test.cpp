// What a table of one result per line stores of each line's figure, on every road, each
// case beside its neighbour: a result the detection condition says was not detected is
// below a limit (the limit column's, in the limit's own unit, or the result's own figure
// where no limit column stands); a parameter's line in another unit than most of its
// lines is converted, a limit kept a limit; each unit of a kind by its own factor. And
// what names the samples where no column does: a site's visit by its date, with its time
// only where one day saw two visits, under the headers a portal writes for each.

#include "qstring_printer.h"
#include "table_roads.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <optional>
#include <string>
#include <vector>

using namespace varonite;
using namespace varonite::testing::table_roads;

namespace {

// The limit a sample's below-detection value of `key` was read with, or none where the
// value is no below-detection one.
std::optional<double> limit_of(const Sample& sample, const QString& key)
{
    const auto found = sample.censored_values.find(key);
    if (found == sample.censored_values.end()) return std::nullopt;
    return found->second.limit;
}

void expect_near(std::optional<double> value, double expected, const char* what)
{
    ASSERT_TRUE(value.has_value()) << what;
    EXPECT_NEAR(*value, expected, 1e-9 * std::abs(expected)) << what;
}

// Three waters' calcium, magnesium and sodium, the sodium of W1 given by `line` (its
// result, unit, detection condition, limit and the limit's unit), where `limits` stands
// a limit column with its unit.
Rows waters_with_sodium(const std::vector<std::string>& line, bool limits)
{
    Rows rows{{"Sample ID", "Analyte", "Result", "Units", "Detection condition"}};
    if (limits) {
        rows[0].push_back("Detection limit");
        rows[0].push_back("Detection limit unit");
    }
    const auto add = [&](const std::string& sample, const std::string& analyte, std::vector<std::string> cells) {
        std::vector<std::string> row{sample, analyte};
        if (!limits) cells.resize(3);
        row.insert(row.end(), cells.begin(), cells.end());
        rows.push_back(row);
    };
    for (const std::string sample : {"W1", "W2", "W3"}) {
        add(sample, "Calcium", {sample == "W2" ? "41" : "40", "mg/L", "", "", ""});
        add(sample, "Magnesium", {"12", "mg/L", "", "", ""});
        if (sample == "W1") add(sample, "Sodium", line);
        else add(sample, "Sodium", {sample == "W2" ? "20" : "22", "mg/L", "", "", ""});
    }
    return rows;
}

}  // namespace

// A line not detected: below the limit column's figure in the limit's unit; where no
// limit column stands, its own figure is the limit; a line detected beside it is its
// figure. Its neighbours: the same figure detected, a limit given in the result's unit.
TEST(LongTableResults, ALineNotDetectedIsBelowItsLimitInTheLimitsUnit)
{
    struct Case {
        std::string name;
        std::vector<std::string> line;  // result, unit, condition, limit, limit unit
        bool limits;
        std::optional<double> measured;  // W1's sodium as a figure
        std::optional<double> limit;     // W1's sodium below this limit (mg/L)
    };
    const std::vector<Case> cases{
        {"not detected, no limit column: the figure is the limit", {"0.5", "mg/L", "Not Detected"}, false, std::nullopt,
         0.5},
        {"the same figure detected", {"0.5", "mg/L", ""}, false, 0.5, std::nullopt},
        {"not detected beside a limit column's figure in ug/L", {"", "mg/L", "Not Detected", "500", "ug/L"}, true,
         std::nullopt, 0.5},
        {"not detected beside a limit in the result's unit", {"", "mg/L", "Not Detected", "0.5", "mg/L"}, true,
         std::nullopt, 0.5},
        {"not detected, the limit's unit left empty", {"", "mg/L", "Below Detection", "0.5", ""}, true, std::nullopt,
         0.5},
        {"detected beside the limit columns", {"0.7", "mg/L", "", "0.5", "mg/L"}, true, 0.7, std::nullopt},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        on_every_road(dir, "not_detected_" + std::to_string(++n), waters_with_sodium(c.line, c.limits),
                      [&](const FileRoad& road) {
                          SCOPED_TRACE(traced(road));
                          ASSERT_EQ(sample_names_of(road), (QStringList{"W1", "W2", "W3"}));
                          const Sample& w1 = *samples_of(road)[0];
                          const Sample& w2 = *samples_of(road)[1];
                          EXPECT_EQ(stored(w2, QStringLiteral("Na")), std::optional<double>(20.0));
                          EXPECT_EQ(stored(w1, QStringLiteral("Ca")), std::optional<double>(40.0));
                          if (c.limit) {
                              expect_near(limit_of(w1, QStringLiteral("Na")), *c.limit, "the limit");
                              // Below detection, never the figure of a measured value.
                              EXPECT_NE(stored(w1, QStringLiteral("Na")), std::optional<double>(*c.limit));
                          } else {
                              EXPECT_FALSE(limit_of(w1, QStringLiteral("Na")));
                              expect_near(stored(w1, QStringLiteral("Na")), *c.measured, "the figure");
                          }
                      });
    }
}

// A parameter given in several units is one column in the unit most of its lines give,
// each other line converted by its unit's own factor: per litre from grams to nanograms,
// per mass from micrograms per kilogram to milligrams; a limit in the other unit stays a
// limit, converted alike.
TEST(LongTableResults, ALineInAnotherUnitIsConvertedByItsOwnFactor)
{
    struct Case {
        std::string name;
        std::string parameter, other;  // the parameter and another beside it
        std::string main_unit;         // the unit of the parameter's other two lines
        std::string figure, unit;      // W1's line
        std::string key;               // what the samples store
        double w1, w2;                 // W1's value (or limit) and W2's as stored
        bool below = false;            // W1's value is below that limit
    };
    const std::vector<Case> cases{
        {"g/L among mg/L", "Sodium", "Calcium", "mg/L", "0.0025", "g/L", "Na", 2.5, 20.0},
        {"ug/L among mg/L", "Sodium", "Calcium", "mg/L", "2500", "ug/L", "Na", 2.5, 20.0},
        {"ng/L among mg/L", "Sodium", "Calcium", "mg/L", "2500000", "ng/L", "Na", 2.5, 20.0},
        {"mg/L among ug/L", "Sodium", "Calcium", "ug/L", "2.5", "mg/L", "Na", 2.5, 0.02},
        {"ng/L among ug/L", "Sodium", "Calcium", "ug/L", "2500", "ng/L", "Na", 0.0025, 0.02},
        {"a limit in ug/L among mg/L", "Sodium", "Calcium", "mg/L", "<500", "ug/L", "Na", 0.5, 20.0, true},
        {"a limit in ng/L among ug/L", "Sodium", "Calcium", "ug/L", "<500", "ng/L", "Na", 0.0005, 0.02, true},
        {"ug/kg among mg/kg", "Zinc", "Copper", "mg/kg", "2500", "ug/kg", "Zn", 2.5, 20.0},
        {"ppb among ppm", "Zinc", "Copper", "ppm", "2500", "ppb", "Zn", 2.5, 20.0},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string other_unit = c.main_unit.find("/L") != std::string::npos ? "mg/L" : "mg/kg";
        Rows rows{{"Sample ID", "Analyte", "Result", "Units"},
                  {"W1", c.other, "40", other_unit},
                  {"W1", c.parameter, c.figure, c.unit},
                  {"W2", c.other, "41", other_unit},
                  {"W2", c.parameter, "20", c.main_unit},
                  {"W3", c.other, "42", other_unit},
                  {"W3", c.parameter, "22", c.main_unit}};
        on_every_road(dir, "units_" + std::to_string(++n), rows, [&](const FileRoad& road) {
            SCOPED_TRACE(traced(road));
            ASSERT_EQ(sample_names_of(road), (QStringList{"W1", "W2", "W3"}));
            const Sample& w1 = *samples_of(road)[0];
            const QString key = QString::fromStdString(c.key);
            expect_near(kept(*samples_of(road)[1], key), c.w2, "W2");
            if (c.below) {
                expect_near(limit_of(w1, key), c.w1, "W1's limit");
                EXPECT_NE(kept(w1, key), std::optional<double>(c.w1));
            } else {
                EXPECT_FALSE(limit_of(w1, key));
                expect_near(kept(w1, key), c.w1, "W1");
            }
        });
    }
}

// Without a sample column a site's visit is the sample: the site alone where each was
// visited once, with the date where one was visited on several days, and with the time
// too only where one day saw two visits of a site.
TEST(LongTableResults, AVisitIsNamedByItsDateAndByItsTimeOnlyWhereOneDaySawTwo)
{
    struct Visit {
        std::string site, date, time;
    };
    struct Case {
        std::string name;
        std::vector<Visit> visits;  // each gives its calcium, the first its magnesium too
        QStringList samples;
    };
    const std::vector<Case> cases{
        {"each site visited once",
         {{"Well 7", "2018-06-25", "09:00"}, {"Well 9", "2018-07-19", "10:00"}},
         {"Well 7", "Well 9"}},
        {"a site visited on two days, once a day",
         {{"Well 7", "2018-06-25", "09:00"}, {"Well 7", "2018-07-19", "14:30"}, {"Well 9", "2018-07-19", "10:00"}},
         {"Well 7 2018-06-25", "Well 7 2018-07-19", "Well 9 2018-07-19"}},
        {"a site visited twice on one day",
         {{"Well 7", "2018-06-25", "09:00"}, {"Well 7", "2018-06-25", "15:00"}, {"Well 9", "2018-06-25", "10:00"}},
         {"Well 7 2018-06-25 09:00", "Well 7 2018-06-25 15:00", "Well 9 2018-06-25 10:00"}},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rows rows{{"Site", "Date", "Time", "Parameter", "Value", "Unit"}};
        for (std::size_t v = 0; v < c.visits.size(); ++v) {
            const Visit& visit = c.visits[v];
            rows.push_back({visit.site, visit.date, visit.time, "Calcium", std::to_string(40 + v), "mg/L"});
            if (v == 0) rows.push_back({visit.site, visit.date, visit.time, "Magnesium", "12", "mg/L"});
        }
        on_every_road(dir, "visits_" + std::to_string(++n), rows, [&](const FileRoad& road) {
            SCOPED_TRACE(traced(road));
            EXPECT_EQ(sample_names_of(road), c.samples);
            const std::vector<const Sample*> samples = samples_of(road);
            ASSERT_EQ(samples.size(), c.visits.size());
            for (std::size_t v = 0; v < samples.size(); ++v)
                EXPECT_EQ(stored(*samples[v], QStringLiteral("Ca")), std::optional<double>(40.0 + v));
            EXPECT_FALSE(says(road, QStringLiteral("already had")));
        });
    }
}

// The headers a portal or a laboratory writes for a visit's date and for a line's unit,
// each read as such: two visits of a site on two days are two samples, and a line's unit
// converts its figure.
TEST(LongTableResults, TheDateAndUnitHeadersOfPortalsAndLaboratoriesAreRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const std::string header : {"Date", "Sampling date", "Sample date", "Collection date", "Fecha de muestreo"}) {
        SCOPED_TRACE(header);
        const Rows rows{{"Site", header, "Parameter", "Value", "Unit"},
                        {"Well 7", "2018-06-25", "Calcium", "151", "mg/L"},
                        {"Well 7", "2018-06-25", "Magnesium", "20.5", "mg/L"},
                        {"Well 7", "2018-07-19", "Calcium", "39.3", "mg/L"}};
        on_every_road(dir, "date_header_" + std::to_string(++n), rows, [&](const FileRoad& road) {
            SCOPED_TRACE(traced(road));
            EXPECT_EQ(sample_names_of(road), (QStringList{"Well 7 2018-06-25", "Well 7 2018-07-19"}));
            const Sample* july = sample_named(road, QStringLiteral("Well 7 2018-07-19"));
            ASSERT_NE(july, nullptr);
            EXPECT_EQ(stored(*july, QStringLiteral("Ca")), std::optional<double>(39.3));
        });
    }
    for (const std::string header : {"Units", "Unit", "UOM", "Unit of measure", "Result unit"}) {
        SCOPED_TRACE(header);
        const Rows rows{{"Sample ID", "Analyte", "Result", header},
                        {"W1", "Calcium", "40000", "ug/L"},
                        {"W1", "Magnesium", "12000", "ug/L"},
                        {"W2", "Calcium", "41000", "ug/L"}};
        on_every_road(dir, "unit_header_" + std::to_string(++n), rows, [&](const FileRoad& road) {
            SCOPED_TRACE(traced(road));
            ASSERT_EQ(sample_names_of(road), (QStringList{"W1", "W2"}));
            expect_near(stored(*samples_of(road)[0], QStringLiteral("Ca")), 40.0, "W1's calcium in mg/L");
            expect_near(stored(*samples_of(road)[1], QStringLiteral("Ca")), 41.0, "W2's calcium in mg/L");
        });
    }
}

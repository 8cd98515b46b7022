// Which of a CSV file's first lines is its header, and where its fields begin: a record
// holding "NA" under two columns names no sodium twice, a line of units with their bases
// is no line of names, and records that each end with a separator are no sign of a
// header one field short.

#include "data_io/layout/csv_header_search.h"
#include "csv_roads.h"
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
using varonite::testing::write_csv;

namespace {

struct Expected {
    const char* variable;
    std::vector<std::optional<double>> values;  // of each sample, in order
};

void expect_values(const FileRoad& road, const std::vector<Expected>& expected)
{
    const std::vector<const Sample*> samples = samples_of(road);
    for (const Expected& e : expected) {
        ASSERT_EQ(samples.size(), e.values.size()) << e.variable;
        for (std::size_t k = 0; k < samples.size(); ++k) {
            const std::optional<double> value = samples[k]->value(QString::fromUtf8(e.variable));
            ASSERT_EQ(value.has_value(), e.values[k].has_value()) << e.variable << " of sample " << k;
            if (value) {
                EXPECT_NEAR(*value, *e.values[k], 1e-3 * std::abs(*e.values[k])) << e.variable << " of sample " << k;
            }
        }
    }
}

}  // namespace

TEST(SlipsCsvLines, TheHeaderAndTheFieldsAreFoundAsWritten)
{
    struct Case {
        const char* name;
        QByteArray text;
        std::vector<Expected> expected;
    };
    const std::vector<Case> cases{
        // A second line of units, each with its basis under its own variable: no line of
        // names, but the columns' units.
        {"units with their bases under their own variables",
         "Sample,SO4,NO3\n,SO4-S mg/L,NO3-N mg/L\nW1,16,2\nW2,8,1\n",
         {{"SO4", {16.0 * 96.06 / 32.06, 8.0 * 96.06 / 32.06}},
          {"NO3", {2.0 * (14.007 + 3 * 15.999) / 14.007, 1.0 * (14.007 + 3 * 15.999) / 14.007}}}},
        {"records that each end with a separator",
         "Sample,SiO2,Al2O3,MgO\nS1,50.1,14.5,7.2,\nS2,49.8,15.1,7.9,\n",
         {{"SiO2", {50.1, 49.8}}, {"Al2O3", {14.5, 15.1}}, {"MgO", {7.2, 7.9}}}},
    };
    QTemporaryDir dir;
    int n = 0;
    for (const Case& c : cases) {
        const QString path = write_csv(dir, QStringLiteral("lines_%1.csv").arg(++n), c.text.toStdString());
        for (const FileRoad& road : every_road_of_file(path)) {
            SCOPED_TRACE(std::string(c.name) + ", " + traced(road));
            expect_values(road, c.expected);
        }
    }
}

// The header is the first line: never a record that marks two fields "NA" under a
// header naming one variable the import knows (no sodium named twice), nor a line of
// units with their bases written under their own variables.
TEST(SlipsCsvLines, TheFirstLineIsTheHeaderOverRecordsAndUnits)
{
    const std::vector<std::pair<const char*, std::vector<QStringList>>> cases{
        {"records of two NA marks",
         {{"Ref", "Ca", "Flag", "Remark"}, {"S1", "40", "NA", "NA"}, {"S2", "41", "NA", "NA"}, {"S3", "39", "NA", "NA"}}},
        {"units with their bases, species first",
         {{"Sample", "SO4", "NO3"}, {"", "SO4-S mg/L", "NO3-N mg/L"}, {"W1", "16", "2"}, {"W2", "8", "1"}}},
        {"bases alone", {{"Sample", "SO4", "NO3"}, {"", "SO4-S", "NO3-N"}, {"W1", "16", "2"}, {"W2", "8", "1"}}},
    };
    for (const auto& [name, lines] : cases) {
        SCOPED_TRACE(name);
        const detail::HeaderPlace place = detail::header_place_in_lines(lines);
        EXPECT_EQ(place.records_before, 0);
        EXPECT_FALSE(place.headerless);
    }
}

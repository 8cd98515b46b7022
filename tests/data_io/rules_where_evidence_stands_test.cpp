// Rules that read a table by its words fire only where their own evidence stands, on
// every road: a statistics mark counts in the column that names the samples or in a
// column of labels, never as a flag value in a text column; "Y" is a northing only
// beside a bare "X"; oxides are fractions only where a rock's major oxides add up to
// about 1; the unit of a two-column analysis's value head converts its values; and a
// two-column list of samples is never one analysis turned. Each case is tested beside
// the reading its rule was written for.

#include "csv_roads.h"
#include "table_roads.h"
#include "data_io/readers/workbook_fast_reader.h"
#include "data_io/review/workbook_schema.h"
#include "qstring_printer.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

using namespace varonite;
using namespace varonite::testing;
using namespace varonite::testing::table_roads;

namespace {

// A value a sample holds: stored as a variable, or (`apart`) kept under its own header
// (a text column, or a number column of no variable: "SiO2 (fraction)").
struct Held {
    const char* sample;
    const char* key;
    std::optional<double> value;  // none: the sample holds no such value
    bool apart = false;
};

struct Case {
    const char* stem;  // the files' name: a file name may give a unit
    Rows rows;
    std::vector<std::string> samples;
    std::vector<Held> held;
    std::vector<std::string> words;   // warnings every road gives (the review in its findings)
    std::vector<std::string> absent;  // parts of warnings no road gives
};

std::optional<double> kept_apart(const Sample& sample, const QString& key)
{
    const auto it = sample.extra_values.find(key);
    if (it == sample.extra_values.end()) return stored(sample, key);
    const std::string text = it->second.toStdString();
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// A name made for a sample without one: after the file on the CSV roads, after the
// sheet ("Datos") on the workbook's.
QString on_road(const Road& road, const Case& c, const std::string& name)
{
    const std::string made = std::string(c.stem) + "_0";
    if (!road.workbook || name.rfind(made, 0) != 0) return QString::fromStdString(name);
    return QStringLiteral("Datos") + QString::fromStdString(name.substr(std::string(c.stem).size()));
}

// The review tells of a sheet's fields in its findings, or in the dataset it imports.
bool review_finds(const QString& workbook, const QString& words)
{
    const WorkbookStructureAnalysis analysis = analyze_workbook_structure(read_workbook_grid_fast(workbook));
    if (analysis.sheets.empty() || !analysis.sheets.front().schema) return false;
    const auto& found = analysis.sheets.front().schema->diagnostics;
    return std::any_of(found.begin(), found.end(), [&](const ImportDiagnostic& d) { return d.message == words; });
}

void expect_every_road_reads(const std::vector<Case>& cases)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stem);
        const Files files = write_table(dir, QString::fromUtf8(c.stem), c.rows);
        const std::vector<Road> roads = every_road(files);
        EXPECT_EQ(roads.size(), 6u);
        for (const Road& road : roads) {
            SCOPED_TRACE(road.name + "\n" + all_warnings(road.dataset).toStdString());
            QStringList names;
            for (const auto& sample : road.dataset.samples) names.append(sample->name);
            QStringList expected;
            for (const std::string& name : c.samples) expected.append(on_road(road, c, name));
            EXPECT_EQ(names.join(u',').toStdString(), expected.join(u',').toStdString());
            for (const Held& held : c.held) {
                SCOPED_TRACE(std::string(held.sample) + " " + held.key + ": " + names.join(u',').toStdString());
                const Sample* sample = sample_named(road.dataset, on_road(road, c, held.sample));
                if (sample == nullptr) {
                    ADD_FAILURE() << "no such sample";
                    continue;
                }
                const QString key = QString::fromUtf8(held.key);
                if (held.apart) {
                    EXPECT_EQ(kept_apart(*sample, key), held.value);
                } else {
                    const std::optional<double> value = stored(*sample, key);
                    EXPECT_EQ(value.has_value(), held.value.has_value());
                    if (value && held.value) {
                        EXPECT_NEAR(*value, *held.value, 1e-12 * std::abs(*held.value));
                    }
                }
            }
            for (const std::string& words : c.words) {
                const QString text = QString::fromStdString(words);
                EXPECT_TRUE(says(road, text) || (road.name == "review" && review_finds(files.workbook, text))) << words;
            }
            for (const std::string& part : c.absent)
                EXPECT_FALSE(all_warnings(road.dataset).contains(QString::fromStdString(part))) << part;
        }
    }
}

}  // namespace

// "min" and "unmin" flag a grain as mineralised or not: a text column of such flags
// holds no statistics, while a "Mean" row under the analyses, in the column that names
// the samples, is one, and so is a mark in a label column of spot numbers.
TEST(RulesWhereEvidenceStands, AStatisticsMarkCountsInTheNameColumnOrAColumnOfLabels)
{
    expect_every_road_reads({
        {"flags_beside_a_mean",
         {{"Sample", "Phase", "Mineralized", "Al", "V", "Zr", "Nb"},
          {"R-1", "Rutile", "unmin", "1130", "594", "1070", "563"},
          {"R-2", "Rutile", "min", "1800", "389", "137", "3030"},
          {"R-3", "Rutile", "unmin", "38", "205", "134", "7800"},
          {"R-4", "Rutile", "min", "50", "370", "77", "15360"},
          {"Mean", "", "", "754.5", "389.5", "354.5", "6688.25"}},
         {"R-1", "R-2", "R-3", "R-4"},
         {{"R-2", "Nb", 3030.0}, {"R-4", "Zr", 77.0}},
         {"1 row below the last analysis gives a summary statistic and was skipped: 'Mean'."},
         {"'min'"}},
        // Every flag of the column "min": a flag still, not a row of statistics each.
        {"flags_all_min",
         {{"Sample", "Mineralized", "Al", "V", "Zr", "Nb"},
          {"R-1", "min", "1130", "594", "1070", "563"},
          {"R-2", "min", "1800", "389", "137", "3030"},
          {"R-3", "min", "38", "205", "134", "7800"}},
         {"R-1", "R-2", "R-3"},
         {{"R-3", "Nb", 7800.0}},
         {},
         {"summary statistic"}},
        // A spot column of numbers whose only texts are marks: its "Avg" and "Mean" rows
        // are the averages of a sample's spots.
        {"spot_averages",
         {{"Sample", "Spot", "SiO2", "Al2O3", "Na2O", "K2O"},
          {"S-1", "1", "44.5", "30.1", "0.36", "0.01"},
          {"S-1", "2", "45.0", "29.8", "0.40", "0.02"},
          {"S-1", "Avg", "44.75", "29.95", "0.38", "0.015"},
          {"S-2", "1", "50.1", "20.0", "3.1", "1.2"},
          {"S-2", "Mean", "50.1", "20.0", "3.1", "1.2"}},
         {"S-1", "S-1__row_003", "S-2"},
         {{"S-2", "SiO2", 50.1}},
         {"Row 4 gives a summary statistic ('Avg') and was not read as a sample.",
          "1 row below the last analysis gives a summary statistic and was skipped: 'Mean'."},
         {}},
        // A laser-ablation export's blocks of spots, each closed by its average ("AVE")
        // and standard deviation in the sample column, the spot's first cell empty.
        {"laser_block_averages",
         {{"Time", "Sample", "Si29", "Ca43", "La139"},
          {"36.2", "UA-1", "1590000", "4266", "39.4"},
          {"36.2", "UA-2", "1500000", "4540", "37.0"},
          {"", "AVE", "1545000", "4403", "38.2"},
          {"", "STDEV", "63640", "194", "1.7"},
          {"36.2", "UT-1", "1550000", "3310", "36.5"},
          {"36.2", "UT-2", "1495000", "2960", "38.8"},
          {"", "AVE", "1522500", "3135", "37.65"},
          {"", "STDEV", "38890", "247", "1.6"}},
         {"UA-1", "UA-2", "UT-1", "UT-2"},
         {{"UT-1", "La", 36.5}},
         {"Row 4 gives a summary statistic ('AVE') and was not read as a sample.",
          "Row 5 gives a summary statistic ('STDEV') and was not read as a sample.",
          "2 rows below the last analysis give summary statistics and were skipped; the first: 'AVE'."},
         {}},
    });
}

// A water survey's projected position is "utm_x" and "utm_y": its "Y" is yttrium. Only
// a bare "X" makes the "Y" beside it a northing, kept with it under its header.
TEST(RulesWhereEvidenceStands, YIsANorthingOnlyBesideABareX)
{
    expect_every_road_reads({
        {"utm_and_yttrium",
         {{"Sample", "utm_x", "utm_y", "Ca", "Mg", "Na", "Y", "La"},
          {"W-1", "548785", "9523807", "40.1", "6.9", "44.3", "0.8", "0.5"},
          {"W-2", "548790", "9523850", "38.2", "7.1", "41.0", "1.2", "0.7"}},
         {"W-1", "W-2"},
         {{"W-1", "Y", 0.8}, {"W-2", "Y", 1.2}, {"W-2", "La", 0.7}},
         {},
         {}},
        {"bare_x_and_y",
         {{"Sample", "X", "Y", "Ca", "Mg", "Na", "La"},
          {"W-1", "452100", "4612300", "40.1", "6.9", "44.3", "0.5"},
          {"W-2", "452180", "4612390", "38.2", "7.1", "41.0", "0.7"}},
         {"W-1", "W-2"},
         {{"W-1", "Y", std::nullopt}, {"W-1", "Y", 4612300.0, true}, {"W-1", "X", 452100.0, true}, {"W-2", "Ca", 38.2}},
         {},
         {}},
        // A northing of its own leaves "Y" the element, a bare "X" beside it or not.
        {"own_northing",
         {{"Sample", "X", "northing", "Ca", "Mg", "Na", "Y"},
          {"W-1", "452100", "4612300", "40.1", "6.9", "44.3", "0.8"},
          {"W-2", "452180", "4612390", "38.2", "7.1", "41.0", "1.2"}},
         {"W-1", "W-2"},
         {{"W-1", "Y", 0.8}, {"W-2", "Y", 1.2}},
         {},
         {}},
    });
}

// Minor oxides in wt.% add up to about 1 as often as not: only a rock's major oxides,
// silica and alumina among them, that add up to about 1 are fractions. A units row of
// wt% is the unit of its columns whatever they add up to; a file name's "wt" says no
// more than that the values weigh something (a weight fraction is "wt" too).
TEST(RulesWhereEvidenceStands, OxidesAreFractionsOnlyWhereARocksMajorOxidesAddUpToOne)
{
    const std::vector<std::string> oxides{"Sample", "SiO2", "TiO2", "Al2O3", "FeOt", "MgO", "CaO", "Na2O", "K2O"};
    const std::vector<std::string> first{"R-1", "0.487", "0.011", "0.089", "0.082", "0.113", "0.116", "0.069", "0.014"};
    const std::vector<std::string> second{"R-2", "0.492", "0.012", "0.091", "0.079", "0.108", "0.114", "0.071", "0.015"};
    const std::string fractions_warning =
        "The major oxides 'SiO2', 'TiO2', 'Al2O3', 'FeOt', 'MgO', 'CaO', 'Na2O', 'K2O' add up to about 1 in each row: "
        "they are fractions, not wt.%, and are kept under their own headers as 'SiO2 (fraction)', 'TiO2 (fraction)', "
        "'Al2O3 (fraction)', 'FeOt (fraction)', 'MgO (fraction)', 'CaO (fraction)', 'Na2O (fraction)', "
        "'K2O (fraction)' instead of being read as the variables.";
    expect_every_road_reads({
        {"minor_oxides",
         {{"Sample", "TiO2", "MnO", "P2O5", "K2O"}, {"S1", "0.5", "0.1", "0.15", "0.3"}, {"S2", "0.45", "0.12", "0.2", "0.25"}},
         {"S1", "S2"},
         {{"S1", "TiO2", 0.5}, {"S1", "K2O", 0.3}, {"S2", "P2O5", 0.2}},
         {},
         {"fraction"}},
        {"whole_rock_wt", {oxides, first, second}, {"R-1", "R-2"},
         {{"R-1", "SiO2", std::nullopt}, {"R-1", "SiO2 (fraction)", 0.487, true}, {"R-2", "K2O (fraction)", 0.015, true}},
         {fractions_warning},
         {}},
        {"whole_rock_units_row",
         {oxides, {"", "wt%", "wt%", "wt%", "wt%", "wt%", "wt%", "wt%", "wt%"}, first, second},
         {"R-1", "R-2"},
         {{"R-1", "SiO2", 0.487}, {"R-2", "Na2O", 0.071}},
         {},
         {"fraction"}},
    });
}

// The head of a two-column analysis's values gives their unit, as a column's header does.
TEST(RulesWhereEvidenceStands, TheUnitOfATwoColumnAnalysisValueHeadConvertsItsValues)
{
    expect_every_road_reads({
        {"dyke_analysis",
         {{"Analyte", "Result (ppb)"}, {"La", "15000"}, {"Ce", "32000"}, {"Nd", "14000"}, {"Sm", "3000"}},
         {"dyke_analysis_001"},
         {{"dyke_analysis_001", "La", 15.0}, {"dyke_analysis_001", "Sm", 3.0}},
         {},
         {}},
        {"dyke_majors",
         {{"Element", "Concentration (wt%)"}, {"SiO2", "50.1"}, {"TiO2", "1.2"}, {"Al2O3", "15.3"}, {"Na2O", "3.1"}},
         {"dyke_majors_001"},
         {{"dyke_majors_001", "SiO2", 50.1}, {"dyke_majors_001", "Na2O", 3.1}},
         {},
         {}},
        {"dyke_traces",
         {{"Element", "Concentration"}, {"La", "37.5"}, {"Ce", "105.2"}, {"Nd", "66"}},
         {"dyke_traces_001"},
         {{"dyke_traces_001", "La", 37.5}},
         {},
         {}},
    });
}

// Sample names such as "Y1", "B1" and "K5" read as elements: under a header whose
// second column names a variable, they are samples all the same, each with its
// lanthanum; names written like "n.d." marks are samples beside their silica. One
// sample laid out in two columns under a line that names it is read so.
TEST(RulesWhereEvidenceStands, ATwoColumnListOfSamplesIsNeverOneAnalysisTurned)
{
    expect_every_road_reads({
        {"names_like_elements",
         {{"Sample", "La"}, {"Y1", "11"}, {"Ce", "12"}, {"B1", "13"}, {"K5", "14"}},
         {"Y1", "Ce", "B1", "K5"},
         {{"Y1", "La", 11.0}, {"Ce", "La", 12.0}, {"K5", "La", 14.0}, {"Y1", "Y", std::nullopt}, {"K5", "K", std::nullopt}},
         {},
         {"one sample per column", "one analysis down two columns"}},
        // Names written like the mark of a value not measured read as "Nd".
        {"names_like_marks",
         {{"Sample", "SiO2"}, {"_n..d.", "50.1"}, {"n..d.", "51.2"}, {"/n..d.", "49.9"}, {"-n..d.", "52.3"}},
         {"_n..d.", "n..d.", "/n..d.", "-n..d."},
         {{"/n..d.", "SiO2", 49.9}, {"n..d.", "Nd", std::nullopt}},
         {},
         {"one sample per column", "one analysis down two columns"}},
        {"one_sample_named",
         {{"Sample", "BAS-7"}, {"SiO2", "50.1"}, {"TiO2", "1.2"}, {"Al2O3", "15.3"}, {"Na2O", "3.1"}, {"K2O", "1.0"}},
         {"BAS-7"},
         {{"BAS-7", "SiO2", 50.1}, {"BAS-7", "K2O", 1.0}},
         {},
         {}},
    });
}

// A list taller than any sideways table, under a header that names its variable, is
// read by the review in rows only, as the quick roads read it: no turned reading makes
// a field of each of its records. A short list keeps its turned reading on offer.
TEST(RulesWhereEvidenceStands, TheReviewReadsATallListUnderAHeaderOfVariablesInRowsOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const std::size_t records : {std::size_t(12), std::size_t(5000)}) {
        SCOPED_TRACE(records);
        Rows rows{{"Sample", "SiO2"}};
        for (std::size_t i = 0; i < records; ++i)
            rows.push_back({(i % 2 == 0 ? "Y" : "K") + std::to_string(i), std::to_string(50 + i % 7)});
        const Files files = write_table(dir, QStringLiteral("list_%1").arg(records), rows);
        const WorkbookStructureAnalysis analysis = analyze_workbook_structure(read_workbook_grid_fast(files.workbook));
        ASSERT_EQ(analysis.sheets.size(), 1u);
        const LayoutAnalysis& layout = analysis.sheets.front().layout;
        ASSERT_NE(layout.best(), nullptr);
        EXPECT_EQ(layout.best()->orientation, QStringLiteral("samples_by_rows"));
        EXPECT_EQ(layout.best()->record_count(), static_cast<std::int64_t>(records));
        const bool turned = std::any_of(layout.candidates.begin(), layout.candidates.end(), [](const LayoutCandidate& c) {
            return c.orientation == u"samples_by_columns";
        });
        EXPECT_EQ(turned, records < 4096);
    }
}

// The rows a supplement or a laboratory writes beside its analyses, on every road: each
// kind beside its neighbour that stays an analysis. A spread's label in words no sample's
// code is, a publication's row, a grand mean of grain means, the notes under a heading, a
// laboratory's blanks and checks marked in a column of the rows' kinds, a diagram's helper
// rows under the analyses; and a trace ("tr") read as below detection.

#include "table_roads.h"

#include "core/sample.h"
#include "qstring_printer.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <string>
#include <vector>

using namespace varonite;
using namespace varonite::testing::table_roads;

namespace {

qsizetype lines_holding(const FileRoad& road, const QString& words)
{
    const QStringList lines = lines_said(road);
    return std::count_if(lines.begin(), lines.end(), [&](const QString& line) { return line.contains(words); });
}

QStringList names(const std::vector<std::string>& texts)
{
    QStringList out;
    for (const std::string& text : texts) out.append(QString::fromStdString(text));
    return out;
}

struct Case {
    std::string what;
    Rows rows;
    std::vector<std::string> samples;  // the samples' names, in order
    std::vector<std::string> said;     // words one line says
    std::vector<std::string> unsaid;   // words no line says
};

void expect_on_every_road(const std::vector<Case>& cases)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        on_every_road(dir, "case_" + std::to_string(++n), c.rows, [&](const FileRoad& road) {
            EXPECT_EQ(sample_names_of(road).join(u'|').toStdString(), names(c.samples).join(u'|').toStdString());
            for (const std::string& words : c.said) EXPECT_EQ(lines_holding(road, QString::fromStdString(words)), 1) << words;
            for (const std::string& words : c.unsaid)
                EXPECT_EQ(lines_holding(road, QString::fromStdString(words)), 0) << words;
        });
    }
}

const std::vector<std::string> kProbeHeader{"Sample", "Al2O3", "Cr2O3", "FeO", "MnO", "MgO", "SiO2", "Total"};

// A probe's standards measured as unknowns, each mean over its spread. The pure alumina's
// trace oxides spread wider than their means, as a pure standard's do.
Rows standards(const std::string& label, bool with_alumina = true)
{
    Rows rows{kProbeHeader,
              {"Std_Mg2SiO4 (n=6)", "0.0204", "0.0253", "8.88", "0.139", "50.71", "40.72", "100.52"},
              {label, "0.0072", "0.0094", "0.079", "0.011", "0.214", "0.218", "0.51"}};
    if (with_alumina) {
        rows.push_back({"Std_Al2O3 (n=6)", "101.42", "0.0027", "0.0026", "0.0019", "0", "0.0118", "101.45"});
        rows.push_back({label, "0.384", "0.0042", "0.0065", "0.0045", "0", "0.0057", "0.378"});
    }
    rows.push_back({"Std_chromit (n=6)", "23.78", "45.94", "12.64", "0.149", "16.63", "0.0245", "99.16"});
    rows.push_back({label, "0.092", "0.211", "0.054", "0.013", "0.061", "0.006", "0.110"});
    return rows;
}

}  // namespace

// A row labelled "1σ" or "StDev" under a standard's mean is its deviation, whatever its
// figures: the pure alumina's Cr2O3 spread over its mean leaves it out as the others are,
// on every road, and the report names each row it leaves out. The means stay analyses.
TEST(LaboratoryRows, ASpreadsLabelInWordsNoCodeIsDecidesAlone)
{
    const std::vector<std::string> means{"Std_Mg2SiO4 (n=6)", "Std_Al2O3 (n=6)", "Std_chromit (n=6)"};
    expect_on_every_road({
        // The last spread, under the last analysis, is told with the table's statistics.
        {"1σ under each of three standards", standards("1σ"), means,
         {"2 rows give the deviations of the rows right above them, or a block's mean above its deviation, rows 3, "
          "5 (the first '1σ')",
          "1 row below the last analysis gives a summary statistic"},
         {}},
        {"StDev under each", standards("StDev"), means, {"rows 3, 5 (the first 'StDev')"}, {}},
        {"1σ under two standards, none pure", standards("1σ", false), {"Std_Mg2SiO4 (n=6)", "Std_chromit (n=6)"},
         {"Row 3 gives the deviation of the row above it ('1σ')"}, {}},
    });
}

// An older rock analysis's "tr" (found in traces) is below detection, no invalid value,
// as a "n.d." beside it is read.
TEST(LaboratoryRows, ATraceIsBelowDetection)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Rows rows{{"Sample", "SiO2", "TiO2", "Al2O3", "MnO", "MgO", "P2O5"},
                    {"R-1", "48.2", "1.81", "15.1", "tr", "7.4", "n.d."},
                    {"R-2", "51.6", "1.20", "16.3", "0.17", "5.9", "tr."},
                    {"R-3", "49.9", "1.55", "15.8", "0.16", "6.6", "0.21"}};
    on_every_road(dir, "traces", rows, [](const FileRoad& road) {
        EXPECT_EQ(sample_names_of(road).size(), 3);
        EXPECT_FALSE(says(road, QStringLiteral("invalid")));
        const Sample* r1 = sample_named(road, QStringLiteral("R-1"));
        ASSERT_NE(r1, nullptr);
        EXPECT_FALSE(variable_value(*r1, QStringLiteral("MnO")).has_value());
        EXPECT_DOUBLE_EQ(variable_value(*r1, QStringLiteral("SiO2")).value_or(0.0), 48.2);
        EXPECT_TRUE(says(road, QStringLiteral("below a limit")));
    });
}

// A publication's row among a supplement's grain means ("Lin et al. (2023)") gives the
// published analysis: no sample, told once. A volcano's eruption named with its year, and
// a sample column of references in every row, name samples still.
TEST(LaboratoryRows, APublicationsRowBesideTheLaboratorysIsNoSample)
{
    const std::vector<std::string> header{"Sample", "Al2O3", "Cr2O3", "FeO", "MgO", "NiO", "TiO2"};
    const char* publication = "name a publication";
    expect_on_every_road({
        {"a published analysis over each sample's grain means",
         {header,
          {"Lin et al. (2023)", "60.2", "7.71", "10.58", "20.59", "0.37", "0.14"},
          {"S02_1 avg (n=5)", "58.9", "8.52", "10.65", "20.65", "0.375", "0.122"},
          {"S02_2 avg (n=5)", "59.2", "7.72", "10.57", "20.87", "0.413", "0.133"},
          {"Lin et al. (2023)", "58.61", "9.37", "10.21", "20.78", "0.39", "0.11"},
          {"S04_1 avg (n=5)", "58.4", "9.41", "10.30", "20.70", "0.386", "0.109"},
          {"S04_2 avg (n=4)", "58.6", "9.36", "10.33", "20.66", "0.391", "0.112"}},
         {"S02_1 avg (n=5)", "S02_2 avg (n=5)", "S04_1 avg (n=5)", "S04_2 avg (n=4)"},
         {"2 rows name a publication, the first row 2 ('Lin et al. (2023)')"},
         {}},
        {"the same over the references written out under the table",
         {header,
          {"Lin et al. (2023)", "60.2", "7.71", "10.58", "20.59", "0.37", "0.14"},
          {"S02_1 avg (n=5)", "58.9", "8.52", "10.65", "20.65", "0.375", "0.122"},
          {"S02_2 avg (n=5)", "59.2", "7.72", "10.57", "20.87", "0.413", "0.133"},
          {"Lin et al. (2023)", "58.61", "9.37", "10.21", "20.78", "0.39", "0.11"},
          {"S04_1 avg (n=5)", "58.4", "9.41", "10.30", "20.70", "0.386", "0.109"},
          {"S04_2 avg (n=4)", "58.6", "9.36", "10.33", "20.66", "0.391", "0.112"},
          {},
          {"References"},
          {"Lin, X., Chen, Y., et al. (2023). Spinel peridotite xenoliths of the craton's margin."},
          {"Wood, B.J. (1990). An experimental test of the spinel peridotite oxygen barometer."}},
         {"S02_1 avg (n=5)", "S02_2 avg (n=5)", "S04_1 avg (n=5)", "S04_2 avg (n=4)"},
         {"2 rows name a publication, the first row 2 ('Lin et al. (2023)')"},
         {}},
        {"one author's row",
         {header,
          {"Wood (1990)", "57.0", "9.80", "10.75", "21.41", "0.44", "0.08"},
          {"S06_1", "56.3", "12.06", "10.42", "20.51", "0.400", "0.102"},
          {"S06_2", "56.9", "11.11", "10.38", "20.60", "0.402", "0.097"}},
         {"S06_1", "S06_2"},
         {"Row 2 names a publication ('Wood (1990)')"},
         {}},
        {"eruptions named with their years",
         {header,
          {"Hekla 1991", "15.2", "0.01", "11.9", "4.1", "0.01", "1.6"},
          {"Hekla 2000", "15.4", "0.01", "11.7", "4.0", "0.01", "1.6"},
          {"Etna 2001", "16.9", "0.01", "10.5", "5.6", "0.01", "1.7"}},
         {"Hekla 1991", "Hekla 2000", "Etna 2001"},
         {},
         {publication}},
        {"a compilation named by its references in every row",
         {header,
          {"Smith et al. (2015)", "58.1", "9.4", "10.2", "20.7", "0.39", "0.11"},
          {"Chen et al. (2016)", "56.2", "12.1", "10.4", "20.5", "0.40", "0.10"},
          {"Li and Wang (2019)", "57.3", "10.6", "10.3", "20.6", "0.41", "0.12"}},
         {"Smith et al. (2015)", "Chen et al. (2016)", "Li and Wang (2019)"},
         {},
         {publication}},
    });
}

// A sample's grand mean of its grain means, each mean over its "1σ", is no analysis: its
// figures lie within the means' (a mean of all the spots weighs each grain by its runs).
// One whose figures lie outside them is an analysis named so.
TEST(LaboratoryRows, AGrandMeanOfGrainMeansIsNoSample)
{
    const std::vector<std::string> header{"Sample", "Al2O3", "Cr2O3", "FeO", "MgO", "NiO", "TiO2"};
    const auto block = [&](const std::vector<std::string>& grand) {
        return Rows{header,
                    {"S19_1 avg (n=5)", "25.58", "42.96", "14.31", "16.10", "0.186", "0.174"},
                    {"1σ", "0.14", "0.11", "0.09", "0.06", "0.010", "0.012"},
                    {"S19_2 avg (n=5)", "26.74", "41.85", "14.22", "16.31", "0.174", "0.160"},
                    {"1σ", "0.44", "0.40", "0.08", "0.07", "0.011", "0.010"},
                    {"S19_3 avg (n=5)", "25.84", "42.49", "14.40", "16.02", "0.179", "0.210"},
                    {"1σ", "0.58", "0.31", "0.07", "0.05", "0.012", "0.015"},
                    grand,
                    {"1σ", "0.89", "0.99", "0.10", "0.15", "0.005", "0.020"}};
    };
    expect_on_every_road({
        {"a grand mean within its grain means",
         block({"S19 grand avg", "26.05", "42.43", "14.30", "16.14", "0.180", "0.181"}),
         {"S19_1 avg (n=5)", "S19_2 avg (n=5)", "S19_3 avg (n=5)"},
         {"Row 8 gives the means of the replicates right above it ('S19 grand avg')"},
         {}},
        {"a grand mean beyond its grain means",
         block({"S19 grand avg", "31.05", "38.43", "12.30", "18.14", "0.280", "0.081"}),
         {"S19_1 avg (n=5)", "S19_2 avg (n=5)", "S19_3 avg (n=5)", "S19 grand avg"},
         {},
         {"means of the replicates"}},
    });
}

// The lines under a heading of references below the analyses are notes, the heading too;
// so is a note in the sample column beside a block of statistics further along ("MAX",
// "Average" over the columns after the analyses').
TEST(LaboratoryRows, NotesUnderAHeadingAndBesideStatisticsAreNoSamples)
{
    const std::vector<std::string> header{"Sample", "Li", "Sc", "Ti", "V", "Cr", "", "Ratio", "", "Difference"};
    expect_on_every_road({
        {"a heading of references over its lines",
         {header,
          {"17DSH02", "2.17", "15", "870", "69", "1166", "", "", "", ""},
          {"17DSH04", "2.34", "12", "522", "61", "1194", "", "", "", ""},
          {"b.d.l. below detection limit.", "", "", "", "", "", "", "", "", ""},
          {"References", "", "", "", "", "", "", "", "", ""},
          {"Lin, A. B., Aulbach, S. (2023). Lithospheric mantle provinces. GSA Bulletin, 135, 990-1008.", "", "", "",
           "", "", "", "", "", ""}},
         {"17DSH02", "17DSH04"},
         {"3 rows below the last analysis hold a single text"},
         {}},
        {"notes beside the statistics of the last columns",
         {header,
          {"17DSH02", "2.17", "15", "870", "69", "1166", "", "0.14", "", "0.05"},
          {"17DSH04", "2.34", "12", "522", "61", "1194", "", "0.11", "", "0.01"},
          {"Fe3+ was calculated from the probe's analyses by stoichiometry.", "", "", "", "", "", "", "0.135", "MAX",
           "0.058"},
          {"The oxygen fugacities were calculated at 1.5 GPa.", "", "", "", "", "", "", "0.020", "Average", "0.032"}},
         {"17DSH02", "17DSH04"},
         {"2 rows below the last analysis give summary statistics"},
         {}},
    });
}

// A laboratory's blanks marked so in a column of the rows' kinds ("BLANK" beside "NORM"),
// their figures near none of the waters', are no samples, told once; so are its spikes,
// its check standards and, in a column that names such checks, its duplicates. A water
// whose name holds the word ("Blank Creek 1"), a blank whose figures are a water's, a table
// of blanks alone and a duplicate in a column of how the waters were taken, naming no
// blank or check (a water sampled again), stay samples.
TEST(LaboratoryRows, ALaboratorysBlanksAndChecksBesideTheWatersAreNoSamples)
{
    const std::vector<std::string> header{"LabID", "Site", "SampleType", "Na", "K", "Mg", "Ca", "Cl", "SO4"};
    const auto water = [](const std::string& id, const std::string& site, const std::string& type, double scale) {
        const auto f = [&](double v) {
            std::string text = std::to_string(v * scale);
            text.erase(text.find_last_not_of('0') + 1);
            if (text.back() == '.') text.push_back('0');
            return text;
        };
        return std::vector<std::string>{id, site, type, f(2.4), f(0.71), f(1.2), f(5.9), f(0.9), f(3.4)};
    };
    const char* told = "laboratory's blanks or checks beside the samples";
    expect_on_every_road({
        {"a blank and a water of a creek named Blank",
         {header,
          water("FCW 1", "Joe Wright", "NORM", 1.0),
          water("FCW 2", "Blank Creek 1", "NORM", 1.1),
          water("FCW 3", "Joe Wright", "BLANK", 0.005),
          water("FCW 4", "Poudre South", "NORM", 0.9),
          water("FCW 5", "Poudre South", "Field blank", 0.002),
          water("FCW 6", "Poudre South", "DUPLICATE", 0.92),
          water("FCW 7", "Joe Wright", "NORM", 1.05)},
         {"FCW 1", "FCW 2", "FCW 4", "FCW 7"},
         {"3 rows are a laboratory's blanks or checks beside the samples, the first row 4"},
         {}},
        {"a duplicate beside a check standard, and a creek's water beside them",
         {header,
          water("FCW 1", "Joe Wright", "NORM", 1.0),
          water("FCW 2", "Joe Wright", "Lab dup", 1.01),
          water("FCW 3", "Poudre South", "NORM", 0.9),
          water("FCW 4", "QC", "LCS", 4.0),
          water("FCW 5", "Poudre South", "NORM", 1.2)},
         {"FCW 1", "FCW 3", "FCW 5"},
         {"2 rows are a laboratory's blanks or checks beside the samples, the first row 3"},
         {}},
        {"duplicates in a column of how the waters were taken",
         {{"LabID", "Site", "Record Type", "Na", "K", "Mg", "Ca", "Cl", "SO4"},
          water("W 1", "East Bear", "REG", 1.0),
          water("W 2", "East Bear", "DUP", 1.02),
          water("W 3", "West Bear", "ISCO", 0.8),
          water("W 4", "West Bear", "REG", 0.9),
          water("W 5", "West Bear", "DUPLICATE", 0.91),
          water("W 6", "East Bear", "REP", 1.1)},
         {"W 1", "W 2", "W 3", "W 4", "W 5", "W 6"},
         {},
         {told}},
        {"a spike and a check standard",
         {header,
          water("FCW 1", "Joe Wright", "NORM", 1.0),
          water("FCW 2", "Joe Wright", "Matrix spike", 6.0),
          water("FCW 3", "Poudre South", "NORM", 0.9),
          water("FCW 4", "QC", "CCV", 4.0),
          water("FCW 5", "Poudre South", "NORM", 1.2)},
         {"FCW 1", "FCW 3", "FCW 5"},
         {told},
         {}},
        {"a blank whose figures are a water's",
         {header,
          water("FCW 1", "Joe Wright", "NORM", 1.0),
          water("FCW 2", "Joe Wright", "BLANK", 0.97),
          water("FCW 3", "Poudre South", "NORM", 0.9)},
         {"FCW 1", "FCW 2", "FCW 3"},
         {},
         {told}},
        {"a table of field blanks alone",
         {header,
          water("FB 1", "Joe Wright", "BLANK", 0.01),
          water("FB 2", "Poudre South", "BLANK", 0.02),
          water("FB 3", "Poudre South", "BLANK", 0.005)},
         {"FB 1", "FB 2", "FB 3"},
         {},
         {told}},
    });
}

// Rows named by a bare figure under analyses named by texts, holding zeros alone ("-1",
// "8" with SiO2 0: a diagram's line drawn beside the analyses), are no samples; where the
// analyses are named by figures, a row of zeros named so is an analysis that measured 0.
TEST(LaboratoryRows, AHelpersRowsOfZerosNamedByFiguresAreNoSamples)
{
    expect_on_every_road({
        {"a helper line under the analyses",
         {{"Sample", "SiO2", "TiO2", "Al2O3", "FeO", "MgO", "CaO"},
          {"AZ18 WHT01", "50.61", "0.80", "17.09", "3.92", "9.26", "12.76"},
          {"AZ18 WHT02", "50.12", "0.84", "16.80", "4.11", "9.02", "12.51"},
          {"-1", "0", "", "", "", "", ""},
          {"8", "0", "", "", "", "", ""}},
         {"AZ18 WHT01", "AZ18 WHT02"},
         {"2 rows give no measured value"},
         {}},
        {"analyses numbered, one of them all 0",
         {{"Sample", "Au", "Ag", "Cu"}, {"1", "0.52", "3.1", "120"}, {"2", "0.00", "0.0", "0"}, {"3", "1.10", "4.4", "210"}},
         {"1", "2", "3"},
         {},
         {"no measured value"}},
    });
}

// A row of zeros is judged by its figures, whatever its name is written with: a rock's
// main oxides all 0, which no analysis of the table writes, are the table's code for no
// value, named "1006" or "#1006" alike; a barren interval's 0 under Au, Ag and Cu is a
// measured 0, the same under either name. Only a spreadsheet's error value ("#NUM!") is
// a failed formula's mark.
TEST(LaboratoryRows, ARowOfZerosIsJudgedAlikeWhateverMarkItsNameHas)
{
    const auto rock = [](const std::string& mark) {
        Rows rows{{"Sample", "SiO2", "Al2O3", "FeO", "MgO", "CaO", "Na2O", "K2O"}};
        const std::vector<std::vector<std::string>> figures{{"50.6", "17.1", "8.9", "7.3", "11.2", "2.6", "0.4"},
                                                            {"48.9", "15.8", "10.2", "9.1", "11.9", "2.2", "0.3"},
                                                            {"0", "0", "0", "0", "0", "0", "0"},
                                                            {"51.2", "16.4", "9.4", "6.8", "10.8", "2.9", "0.6"}};
        for (std::size_t i = 0; i < figures.size(); ++i) {
            std::vector<std::string> row{mark + std::to_string(1004 + i)};
            row.insert(row.end(), figures[i].begin(), figures[i].end());
            rows.push_back(row);
        }
        return rows;
    };
    const auto assay = [](const std::string& mark) {
        return Rows{{"Sample", "Au", "Ag", "Cu"},
                    {mark + "1004", "0.52", "3.1", "120"},
                    {mark + "1005", "0.00", "0.0", "0"},
                    {mark + "1006", "1.10", "4.4", "210"}};
    };
    expect_on_every_road({
        {"oxides all 0 named by a figure", rock(""), {"1004", "1005", "1007"}, {"Row 4 gives no measured value"}, {}},
        {"oxides all 0 named with a mark", rock("#"), {"#1004", "#1005", "#1007"}, {"Row 4 gives no measured value"}, {}},
        {"assays all 0 named by a figure", assay(""), {"1004", "1005", "1006"}, {}, {"no measured value"}},
        {"assays all 0 named with a mark", assay("#"), {"#1004", "#1005", "#1006"}, {}, {"no measured value"}},
    });
}

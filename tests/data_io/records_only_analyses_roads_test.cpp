// Only analyses become samples, on every road: each case a small table beside its sound
// neighbour. A name with a multiplication sign in it is a sample's unless its figures
// are other rows combined.

#include "table_roads.h"

#include "core/diagram/diagram.h"
#include "core/import_findings.h"
#include "core/interface_text.h"
#include "core/sample.h"
#include "data_io/readers/workbook_fast_reader.h"
#include "data_io/review/import_recipe.h"
#include "data_io/review/recipe_import.h"
#include "data_io/review/review_proposal.h"
#include "diagrams/piper_rendering.h"
#include "qstring_printer.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

using namespace varonite;
using namespace varonite::testing::table_roads;

namespace {

qsizetype lines_holding(const FileRoad& road, const QString& words)
{
    const QStringList lines = lines_said(road);
    return std::count_if(lines.begin(), lines.end(), [&](const QString& line) { return line.contains(words); });
}

struct Case {
    std::string what;
    Rows rows;
    std::vector<std::string> samples;  // the names of the samples, in order
    std::vector<std::string> said;     // words one line says, once
    std::vector<std::string> unsaid;   // words no line says
    std::size_t count = 0;             // where the names are made: how many samples
};

QStringList names(const std::vector<std::string>& texts)
{
    QStringList out;
    for (const std::string& text : texts) out.append(QString::fromStdString(text));
    return out;
}

// Every road of the case's CSV file and workbook gives its samples and says its words.
void expect_on_every_road(const std::vector<Case>& cases)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Files files = write_table(dir, QStringLiteral("case_%1").arg(++n), c.rows);
        for (const QString& path : {files.csv, files.workbook}) {
            const std::vector<FileRoad> roads = every_road_of_file(path);
            ASSERT_FALSE(roads.empty());
            for (const FileRoad& road : roads) {
                SCOPED_TRACE(traced(road));
                if (c.count > 0) EXPECT_EQ(static_cast<std::size_t>(sample_names_of(road).size()), c.count);
                else EXPECT_EQ(sample_names_of(road), names(c.samples));
                for (const std::string& words : c.said)
                    EXPECT_EQ(lines_holding(road, QString::fromStdString(words)), 1) << words;
                // What it says of the rows left out reads in Spanish too.
                for (const Dataset& dataset : road.datasets)
                    for (const ImportFinding& finding : findings_of(dataset)) {
                        if (finding.english().contains(QStringLiteral("not read as sample"))) {
                            EXPECT_NE(finding.sentence(u"es"), finding.english());
                        }
                    }
                for (const std::string& words : c.unsaid)
                    EXPECT_EQ(lines_holding(road, QString::fromStdString(words)), 0) << words;
            }
        }
    }
}

const std::vector<std::string> kBasaltHeader{"Sample", "SiO2", "TiO2", "Al2O3", "FeOT", "MgO", "CaO", "Na2O", "K2O"};

}  // namespace

// Basalts named "K*4" and "n*5", every oxide filled like the rest, are samples; a row
// whose figures are half the sum of the analyses above it, or the product of a sample's
// figures and a row of constants, is a calculation, said once.
TEST(RecordsOnlyAnalyses, AnInnerStarNamesASampleUnlessTheFiguresCombineOtherRows)
{
    const std::vector<std::string> b1{"B-1", "49.8", "1.92", "14.1", "11.8", "7.2", "10.9", "2.61", "0.41"};
    const std::vector<std::string> b2{"B-2", "50.7", "2.05", "13.9", "12.2", "6.3", "10.0", "2.93", "0.58"};
    const char* calculation = "holds a calculation beside the analyses";
    expect_on_every_road({
        {"basalts named with an inner star",
         {kBasaltHeader,
          b1,
          {"K*4", "50.3", "2.11", "13.8", "12.1", "6.5", "10.2", "2.85", "0.55"},
          {"n*5", "48.9", "1.75", "14.6", "11.2", "8.1", "11.4", "2.41", "0.32"},
          {"K*7", "51.2", "2.30", "13.5", "12.6", "5.9", "9.8", "3.02", "0.66"},
          {"n*2", "49.4", "1.81", "14.4", "11.5", "7.7", "11.1", "2.52", "0.37"},
          b2},
         {"B-1", "K*4", "n*5", "K*7", "n*2", "B-2"},
         {},
         {calculation, "calculations beside the analyses"}},
        {"a star-named sample alone among the analyses",
         {kBasaltHeader, b1, {"K*4", "50.3", "2.11", "13.8", "12.1", "6.5", "10.2", "2.85", "0.55"}, b2},
         {"B-1", "K*4", "B-2"},
         {},
         {calculation}},
        // A name with a star giving another row's figures again is that analysis written
        // twice, a sample still: no calculation of other rows.
        {"an analysis written twice, the second under a star",
         {kBasaltHeader, b1, b2, {"B*2", "50.7", "2.05", "13.9", "12.2", "6.3", "10.0", "2.93", "0.58"}},
         {"B-1", "B-2", "B*2"},
         {},
         {calculation}},
        {"half the sum of the analyses above",
         {kBasaltHeader, b1, b2, {"Sum*0.5", "50.25", "1.985", "14.0", "12.0", "6.75", "10.45", "2.77", "0.495"}},
         {"B-1", "B-2"},
         {"Row 4 holds a calculation beside the analyses"},
         {}},
        {"a sample's figures times a row of constants",
         {{"Specimen", "SiO2", "TiO2", "Al2O3", "MgO", "CaO"},
          {"S-1", "47.69", "0.04", "1.67", "40.71", "0.16"},
          {"S-2", "52.12", "0.01", "0.84", "37.71", "0.08"},
          {"Constant", "0.0961", "0.3648", "0.0877", "0.0788", "0.3314"},
          {"Spec1*Constant", "4.583", "0.0146", "0.1465", "3.2079", "0.053"},
          {"Spec2*Constant", "5.008", "0.0036", "0.0737", "2.9715", "0.0265"}},
         {"S-1", "S-2"},
         {"3 rows hold calculations beside the analyses"},
         {}},
    });
}

// Olivine spots whose sample column holds one name, or one per grain, beside a column
// that names every spot apart (by its header, "Point", or by its texts holding the
// grain's name): the samples are named from that column, said once, on every road. A
// sample column that names its rows apart, or that repeats beside no column naming the
// spots (a point number that starts again at each grain, a depth, a locality), keeps
// naming them.
TEST(RecordsOnlyAnalyses, NamesComeFromAColumnDistinctInEveryRowWhereTheSampleColumnRepeats)
{
    const std::vector<std::vector<std::string>> oxides{{"40.57", "11.14", "46.93"}, {"40.65", "10.89", "46.98"},
                                                       {"40.66", "11.13", "47.19"}, {"39.75", "13.74", "44.90"},
                                                       {"39.81", "13.52", "45.12"}, {"39.92", "13.40", "45.31"}};
    // A table of six spots: the sample's, the grain's and the spot's cells, then the oxides.
    const auto spots = [&](const std::vector<std::string>& header, const std::vector<std::vector<std::string>>& cells) {
        Rows rows{header};
        for (std::size_t r = 0; r < cells.size(); ++r) {
            std::vector<std::string> row = cells[r];
            row.insert(row.end(), oxides[r].begin(), oxides[r].end());
            rows.push_back(std::move(row));
        }
        return rows;
    };
    const char* named_from = "the samples were named from";
    expect_on_every_road({
        {"one sample name beside a point number in every row",
         spots({"Sample_number", "Comment", "Point", "SiO2", "FeO", "MgO"},
               {{"09KS_04_A", "09KS_04(A)_ol1", "1"},
                {"09KS_04_A", "09KS_04(A)_ol1", "2"},
                {"09KS_04_A", "09KS_04(A)_ol1", "3"},
                {"09KS_04_A", "09KS_04(A)_ol2", "4"},
                {"09KS_04_A", "09KS_04(A)_ol2", "5"},
                {"09KS_04_A", "09KS_04(A)_ol2", "6"}}),
         {"1", "2", "3", "4", "5", "6"},
         {"Column 'Sample_number' holds one name for every analysis, and column 'Point' a different one in each"},
         {}},
        {"a grain's name repeated beside spot names that hold it",
         spots({"Sample", "Position", "SiO2", "FeO", "MgO"},
               {{"OL-1", "OL-1 core"},
                {"OL-1", "OL-1 mantle"},
                {"OL-1", "OL-1 rim"},
                {"OL-2", "OL-2 core"},
                {"OL-2", "OL-2 mantle"},
                {"OL-2", "OL-2 rim"}}),
         {"OL-1 core", "OL-1 mantle", "OL-1 rim", "OL-2 core", "OL-2 mantle", "OL-2 rim"},
         {"Column 'Sample' repeats its names, and column 'Position' holds a different one for each analysis"},
         {}},
        {"sample names apart beside a point number",
         spots({"Sample", "Point", "SiO2", "FeO", "MgO"},
               {{"OL-1", "1"}, {"OL-2", "2"}, {"OL-3", "3"}, {"OL-4", "4"}, {"OL-5", "5"}, {"OL-6", "6"}}),
         {"OL-1", "OL-2", "OL-3", "OL-4", "OL-5", "OL-6"},
         {},
         {named_from}},
        // Names repeating in a third of the rows are the samples' own, beside a point number.
        {"a sample column repeating a third of the time beside a point number",
         spots({"Sample", "Point", "SiO2", "FeO", "MgO"},
               {{"OL-1", "1"}, {"OL-1", "2"}, {"OL-2", "3"}, {"OL-3", "4"}, {"OL-3", "5"}, {"OL-4", "6"}}),
         {"OL-1", "OL-1__row_003", "OL-2", "OL-3", "OL-3__row_006", "OL-4"},
         {},
         {named_from}},
        // A comment column of codes apart in every row names the spots by its header alone.
        {"one grain's name a row beside a comment apart in each",
         spots({"Sample", "Comment", "SiO2", "FeO", "MgO"},
               {{"OL-1", "A12"}, {"OL-1", "A13"}, {"OL-1", "A14"}, {"OL-2", "B01"}, {"OL-2", "B02"}, {"OL-2", "B03"}}),
         {"A12", "A13", "A14", "B01", "B02", "B03"},
         {"Column 'Sample' repeats its names, and column 'Comment' holds a different one for each analysis"},
         {}},
        {"a grain's name repeated beside a point number that starts again and a locality in every row",
         spots({"Sample", "Point", "Locality", "SiO2", "FeO", "MgO"},
               {{"OL-1", "1", "Kistufell north"},
                {"OL-1", "2", "Kistufell south"},
                {"OL-1", "3", "Kistufell east"},
                {"OL-2", "1", "Kistufell west"},
                {"OL-2", "2", "Dyngjuhals"},
                {"OL-2", "3", "Askja"}}),
         {"OL-1", "OL-1__row_003", "OL-1__row_004", "OL-2", "OL-2__row_006", "OL-2__row_007"},
         {},
         {named_from}},
    });
}

// A standards workbook's sheet: a secondary standard's runs, session by session under a
// label of the night or the date, each session's recoveries under its runs, and the
// standard's summary and preferred values at the end. Only the runs are samples; the
// statistics are named (those under the last run once), and the session labels once.
TEST(RecordsOnlyAnalyses, AStandardsStatisticsAndSessionLabelsAreNoSamples)
{
    const std::vector<std::string> header{"Sample", "SiO2", "TiO2", "Al2O3", "FeO", "MgO", "CaO", "Na2O", "K2O"};
    const std::vector<std::vector<std::string>> runs{
        {"VG2_1", "50.62", "1.85", "14.06", "11.84", "6.71", "11.12", "2.62", "0.19"},
        {"VG2_2", "50.91", "1.83", "14.12", "11.71", "6.75", "11.05", "2.58", "0.20"},
        {"VG2_3", "50.77", "1.86", "13.98", "11.90", "6.69", "11.18", "2.66", "0.18"},
        {"VG2_4", "50.55", "1.84", "14.02", "11.77", "6.80", "11.09", "2.60", "0.19"},
        {"VG2_5", "50.84", "1.82", "14.10", "11.86", "6.73", "11.14", "2.63", "0.20"},
        {"VG2_6", "50.70", "1.87", "14.05", "11.80", "6.77", "11.11", "2.59", "0.19"}};
    const std::vector<std::string> recovery{"Recovery", "99.6", "100.5", "99.9", "99.8", "99.7", "100.1", "98.9", "105.2"};
    const std::vector<std::string> ratio{"av/Pref", "0.996", "1.005", "0.999", "0.998", "0.997", "1.001", "0.989", "1.052"};
    const std::vector<std::string> preferred{"Preferred values", "50.81", "1.85", "14.06", "11.84", "6.71", "11.12", "2.62", "0.19"};
    const std::vector<std::string> names{"VG2_1", "VG2_2", "VG2_3", "VG2_4", "VG2_5", "VG2_6"};
    expect_on_every_road({
        {"a standard's runs alone", {header, runs[0], runs[1], runs[2], runs[3], runs[4], runs[5]}, names, {}, {"not read"}},
        {"sessions under their labels, each with its recoveries, and the standard's summary",
         {header,
          {"Mon night mid"},
          runs[0],
          runs[1],
          runs[2],
          recovery,
          ratio,
          {},
          {"2020-02-01"},
          runs[3],
          runs[4],
          runs[5],
          recovery,
          ratio,
          {},
          {"Overall recovery", "99.7", "100.4", "99.8", "99.9", "99.6", "100.2", "99.1", "104.8"},
          {"Overall precision", "0.2", "1.1", "0.4", "0.5", "0.6", "0.3", "1.2", "4.1"},
          {"std dev/average", "0.002", "0.011", "0.004", "0.005", "0.006", "0.003", "0.012", "0.041"},
          preferred},
         names,
         {"6 rows below the last analysis give summary statistics", "2 rows hold only the labels of sessions or their dates"},
         {"group's title", "groups' titles", "more than 100 wt.%"}},
    });
    // Sessions labelled in Spanish, with their accents or without, and by the day.
    const auto sessions = [&](const std::string& first, const std::string& second) {
        return Rows{header, {first}, runs[0], runs[1], runs[2], {}, {second}, runs[3], runs[4], runs[5]};
    };
    std::vector<Case> spanish;
    for (const auto& [first, second] : std::vector<std::pair<std::string, std::string>>{
             {"Sesión 1", "Sesión 2"}, {"Sesion 1", "Sesion 2"}, {"Martes", "Miércoles"}})
        spanish.push_back({"sessions " + first + ", " + second, sessions(first, second), names,
                           {"2 rows hold only the labels of sessions or their dates"}, {"group's title", "groups' titles"}});
    expect_on_every_road(spanish);
}

// A table turned on its side: elements down its first column, reference materials
// across, each followed by its uncertainty ("Uncertainty_BHVO-2", "2SE"; "1 RSD" on a
// line under the names, the column's own name blank). Only the materials are samples;
// their uncertainties are said once. The same table without uncertainty columns, and a
// table of samples in rows one of which is named "SD-1", keep every sample.
TEST(RecordsOnlyAnalyses, UncertaintyColumnsOfATurnedTableAreNoSamples)
{
    const Rows elements{{"La", "15.2", "0.4", "25.1", "0.6", "38.0", "0.9"},
                        {"Ce", "37.5", "0.8", "53.3", "1.1", "80.2", "1.7"},
                        {"Nd", "24.5", "0.5", "28.9", "0.7", "35.6", "0.8"},
                        {"Sm", "6.07", "0.15", "6.59", "0.16", "6.10", "0.14"},
                        {"Eu", "2.07", "0.05", "1.97", "0.05", "1.80", "0.04"},
                        {"Yb", "2.00", "0.06", "3.38", "0.08", "3.50", "0.09"}};
    const auto turned = [&](const std::vector<std::string>& header, bool uncertainties) {
        Rows rows{header};
        for (const std::vector<std::string>& element : elements) {
            std::vector<std::string> row{element.front()};
            for (std::size_t k = 1; k < element.size(); ++k)
                if (uncertainties || k % 2 == 1) row.push_back(element[k]);
            rows.push_back(std::move(row));
        }
        return rows;
    };
    const char* uncertainties = "give the uncertainties of the analyses beside them";
    Rows in_rows{{"Sample", "La", "Ce", "Nd", "Sm", "Eu", "Yb"},
                 {"B-1", "15.2", "37.5", "24.5", "6.07", "2.07", "2.00"},
                 {"SD-1", "14.8", "36.9", "24.1", "5.98", "2.01", "1.97"},
                 {"B-2", "25.1", "53.3", "28.9", "6.59", "1.97", "3.38"},
                 {"SD-2", "24.6", "52.8", "28.5", "6.51", "1.95", "3.31"}};
    expect_on_every_road({
        {"reference materials each beside its uncertainty",
         turned({"Element", "BHVO-2", "Uncertainty_BHVO-2", "BCR-2", "Uncertainty_BCR-2", "AGV-2", "Uncertainty_AGV-2"},
                true),
         {"BHVO-2", "BCR-2", "AGV-2"},
         {std::string("3 rows ") + uncertainties},
         {}},
        // The labels repeat down the turned names column, the names between them still
        // each a material's.
        {"reference materials each beside its 2SE",
         turned({"Element", "BHVO-2", "2SE", "BCR-2", "2SE", "AGV-2", "2SE"}, true),
         {"BHVO-2", "BCR-2", "AGV-2"},
         {std::string("3 rows ") + uncertainties},
         {}},
        {"reference materials each beside its 1σ StDev",
         turned({"Element", "BHVO-2", "1σ StDev", "BCR-2", "1σ StDev", "AGV-2", "1σ StDev"}, true),
         {"BHVO-2", "BCR-2", "AGV-2"},
         {std::string("3 rows ") + uncertainties},
         {}},
        // Under a blank corner the first line names the materials all the same.
        {"reference materials each beside its 1σ StDev under a blank corner",
         turned({"", "BHVO-2", "1σ StDev", "BCR-2", "1σ StDev", "AGV-2", "1σ StDev"}, true),
         {"BHVO-2", "BCR-2", "AGV-2"},
         {std::string("3 rows ") + uncertainties},
         {}},
        {"reference materials alone under a blank corner", turned({"", "BHVO-2", "BCR-2", "AGV-2"}, false),
         {"BHVO-2", "BCR-2", "AGV-2"},
         {},
         {uncertainties}},
        // A deviation's label ("SD", "StDev") under a material's mean: the mean is the
        // material's analysis, never a block's mean left out with it.
        {"reference materials each beside its SD",
         turned({"Element", "BHVO-2", "SD", "BCR-2", "SD", "AGV-2", "SD"}, true),
         {"BHVO-2", "BCR-2", "AGV-2"},
         {},
         {}},
        {"reference materials each beside its StDev",
         turned({"Element", "BHVO-2", "StDev", "BCR-2", "StDev", "AGV-2", "StDev"}, true),
         {"BHVO-2", "BCR-2", "AGV-2"},
         {},
         {}},
        // The material's name over its measured column alone, a line under the names
        // saying what each column holds ("1 RSD" beside each mean).
        {"reference materials each beside its RSD under a line of what the columns hold",
         [&] {
             Rows rows = turned({"Element", "BHVO-2", "", "BCR-2", "", "AGV-2", ""}, true);
             rows.insert(rows.begin() + 1, {"", "Measured", "1 RSD", "Measured", "1 RSD", "Measured", "1 RSD"});
             return rows;
         }(),
         {},
         {std::string("3 rows ") + uncertainties},
         {},
         3},
        {"reference materials alone", turned({"Element", "BHVO-2", "BCR-2", "AGV-2"}, false),
         {"BHVO-2", "BCR-2", "AGV-2"},
         {},
         {uncertainties}},
        {"samples in rows, some named SD", in_rows, {"B-1", "SD-1", "B-2", "SD-2"}, {}, {uncertainties}},
        // Each sample's deviations under it, its figures under half the sample's: no samples.
        {"each sample's SD under it",
         {in_rows[0],
          in_rows[1],
          {"SD-1", "0.4", "0.9", "0.6", "0.15", "0.05", "0.06"},
          in_rows[3],
          {"SD-2", "0.6", "1.1", "0.7", "0.16", "0.05", "0.08"}},
         {"B-1", "B-2"},
         {std::string("2 rows ") + uncertainties},
         {}},
        // Under half only in half its columns, on one row alone, or named with a word
        // of its own: samples.
        {"samples named SD under half the sample's figures in half their columns",
         {in_rows[0],
          in_rows[1],
          {"SD-1", "5.1", "12.0", "10.1", "5.98", "2.01", "1.97"},
          in_rows[3],
          {"SD-2", "8.0", "20.1", "12.0", "6.51", "1.95", "3.31"}},
         {"B-1", "SD-1", "B-2", "SD-2"},
         {},
         {uncertainties}},
        {"one sample named SD under half the figures above it",
         {in_rows[0], in_rows[1], {"SD-1", "0.4", "0.9", "0.6", "0.15", "0.05", "0.06"}, in_rows[3], in_rows[4]},
         {"B-1", "SD-1", "B-2", "SD-2"},
         {},
         {uncertainties}},
        {"samples named SD and a rock",
         {in_rows[0],
          in_rows[1],
          {"SD granite", "0.4", "0.9", "0.6", "0.15", "0.05", "0.06"},
          in_rows[3],
          {"SD basalt", "0.6", "1.1", "0.7", "0.16", "0.05", "0.08"}},
         {"B-1", "SD granite", "B-2", "SD basalt"},
         {},
         {uncertainties}},
    });
}

// A river survey's stations: a dry point's row holds its station, route and a word but
// leaves its chemistry empty, and a legend under the table holds texts alone; neither is
// an analysis beside the analyses, named or not, and the rows are told of once. A
// station whose ions were not run but whose field readings were (pH, temperature,
// conductivity) is a sample still; so is a station whose chemistry cells say "n.d.", a
// result, where "NM" (not measured) is none.
TEST(RecordsOnlyAnalyses, ARowWithNoChemistryFigureBesideAnalysesIsNoSample)
{
    const std::vector<std::string> header{"Station", "Route", "pH", "Temp (C)", "Cond (uS/cm)",
                                          "Ca (mg/L)", "Cl (mg/L)", "HCO3 (mg/L)", "Note"};
    const Rows named{header,
                     {"P-1", "1", "7.1", "25.3", "310", "32", "12", "140", ""},
                     {"P-2", "1", "6.8", "26.1", "280", "28", "10", "120", ""},
                     {"P-3", "2", "", "", "", "", "", "", "dry point"},
                     {"P-4", "2", "7.4", "24.9", "350", "<0.5", "15", "160", ""},
                     {"P-5", "3", "7.0", "25.0", "300", "", "", "", "ions not run"},
                     {"P-6", "3", "", "", "", "NM", "NM", "NM", "dry point"},
                     {"P-7", "3", "", "", "", "n.d.", "n.d.", "n.d.", ""},
                     {"Legend:", "NM:", "not measured"}};
    Rows unnamed;
    for (const std::vector<std::string>& row : named) unnamed.emplace_back(row.begin() + 1, row.end());
    const char* told = "3 rows give no measured value";
    expect_on_every_road({
        {"named stations", named, {"P-1", "P-2", "P-4", "P-5", "P-7"}, {told}, {"Legend"}},
        {"stations without names", unnamed, {}, {told}, {}, 5},
        {"the same stations, each with its figures",
         {header,
          {"P-1", "1", "7.1", "25.3", "310", "32", "12", "140", ""},
          {"P-3", "2", "7.2", "24.0", "290", "30", "11", "130", ""}},
         {"P-1", "P-3"},
         {},
         {"no measured value"}},
    });
}

// A recipe whose identifier the user chose by hand names the samples from it even where
// it repeats its names beside a column that names every spot apart; the review's own
// proposal names them from that column, as every other road does. The choice is stored
// only where made, so that recipes saved before it keep their bytes.
TEST(RecordsOnlyAnalyses, AnIdentifierChosenByHandInTheReviewIsNeverReplaced)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Rows rows{{"Sample_number", "Point", "SiO2", "FeO", "MgO"}};
    for (int r = 1; r <= 4; ++r)
        rows.push_back({"09KS_04_A", std::to_string(r), "40.6", "11.1", "46.9"});
    const Files files = write_table(dir, QStringLiteral("spots"), rows);
    const WorkbookGrid grid = read_workbook_grid_fast(files.workbook);
    std::vector<ImportRecipe> recipes = propose_workbook(grid).recipes();
    ASSERT_EQ(recipes.size(), 1u);
    const auto names_of = [&](const std::vector<ImportRecipe>& chosen) {
        QStringList names;
        for (const Dataset& dataset : import_excel_with_recipes(files.workbook, chosen, {.workbook = &grid}))
            for (const SamplePtr& sample : dataset.samples) names.append(sample->name);
        return names;
    };
    ImportRecipe& recipe = recipes.front();
    EXPECT_FALSE(recipe.identifier_chosen_by_hand);
    EXPECT_FALSE(recipe.to_dict().contains("identifierChosenByHand"));
    EXPECT_EQ(names_of(recipes), (QStringList{"1", "2", "3", "4"}));
    // The user picks the repeated sample number.
    for (FieldImportRecipe& field : recipe.fields) {
        if (field.source_header == u"Sample_number") {
            field.role = QStringLiteral("sample_identifier");
            field.target_name = QStringLiteral("Sample");
        } else if (field.role == u"sample_identifier") {
            field.role = QStringLiteral("auxiliary");
            field.target_name = field.source_header;
        }
    }
    recipe.identifier_chosen_by_hand = true;
    const ImportRecipe stored = ImportRecipe::from_dict(recipe.to_dict());
    EXPECT_EQ(stored, recipe);
    const QStringList chosen = names_of({stored});
    ASSERT_EQ(chosen.size(), 4);
    EXPECT_EQ(chosen.front(), QStringLiteral("09KS_04_A"));
    EXPECT_FALSE(chosen.contains(QStringLiteral("1")));
}

// A probe summary: spots named in the sample column, then under them each group's mean,
// labelled beside the names ("Primary"), with its standard deviation right under it
// ("stdev"). The means and deviations are no samples, said once; a named sample's mean
// keeps its name and only its deviation goes, and a sample named "SD" whose figures are
// of the analyses' size stays.
TEST(RecordsOnlyAnalyses, ABlocksDeviationUnderItsMeanIsNoSample)
{
    const std::vector<std::string> header{"Point", "Comment", "Sample", "SiO2", "MgO", "FeO", "CaO", "Al2O3", "Na2O"};
    const Rows spots{header,
                     {"1 / 1 .", "cpx core", "S-1", "52.76", "17.17", "2.706", "22.79", "3.924", "0.4795"},
                     {"2 / 1 .", "cpx rim", "S-2", "52.56", "16.83", "2.749", "22.73", "3.969", "0.4711"},
                     {"3 / 1 .", "cpx core", "S-3", "51.25", "16.84", "2.870", "22.64", "3.972", "0.4544"},
                     {"4 / 1 .", "cpx rim", "S-4", "52.24", "17.12", "2.745", "22.82", "3.913", "0.4723"}};
    Rows summary = spots;
    summary.push_back({});
    summary.push_back({"", "Primary", "", "52.57", "17.03", "2.757", "22.80", "3.900", "0.4669"});
    summary.push_back({"", "stdev", "", "0.5383", "0.162", "0.05712", "0.07317", "0.07655", "0.01303"});
    summary.push_back({"", "Secondary", "", "51.23", "16.72", "2.553", "22.75", "5.015", "0.3855"});
    summary.push_back({"", "stdev", "", "0.3859", "0.6736", "0.2237", "0.6319", "1.083", "0.108"});
    Rows named = spots;
    named.push_back({"5 / 1 .", "mean of 5", "S-5", "52.10", "17.00", "2.760", "22.70", "3.950", "0.4700"});
    named.push_back({"", "stdev", "", "0.41", "0.15", "0.06", "0.08", "0.05", "0.012"});
    named.push_back({"6 / 1 .", "cpx rim", "S-6", "52.31", "16.95", "2.731", "22.81", "3.944", "0.4688"});
    Rows sd_sample = spots;
    sd_sample.push_back({"5 / 1 .", "cpx core", "SD", "52.05", "16.91", "2.802", "22.69", "3.952", "0.4651"});
    const char* deviations = "the deviations of the rows right above them";
    expect_on_every_road({
        {"spots alone", spots, {"S-1", "S-2", "S-3", "S-4"}, {}, {"not read", "summary statistic"}},
        {"spots with each group's mean and deviation under them",
         summary,
         {"S-1", "S-2", "S-3", "S-4"},
         {std::string("4 rows give ") + deviations},
         {"summary statistic", "generated"}},
        {"a named sample's mean with its deviation",
         named,
         {"S-1", "S-2", "S-3", "S-4", "S-5", "S-6"},
         {"Row 7 gives the deviation of the row above it ('stdev')"},
         {}},
        {"a sample named SD", sd_sample, {"S-1", "S-2", "S-3", "S-4", "SD"}, {}, {"deviation"}},
    });
}

// A field workbook's waters: a row without a name right under the header whose figures
// are the columns' sums of the waters under it, rows without names under the waters that
// give each group's total and mean ("HM Total", "CH avg"), and a first row of limits
// written as limits are (one or two figures, under every water). None is a sample, each
// kind said once; the waters alone, a water named after a creek called "Mean", and a
// water without a name whose figures are its own keep every sample.
TEST(RecordsOnlyAnalyses, SumsOfRowsGroupStatisticsAndAFirstRowOfLimitsAreNoSamples)
{
    const std::vector<std::string> header{"Sample", "Site", "Ca (mg/L)", "Mg (mg/L)", "Na (mg/L)", "K (mg/L)", "Cl (mg/L)",
                                          "SO4 (mg/L)"};
    const std::vector<std::vector<std::string>> waters{
        {"W-1", "Howler", "12.27", "4.019", "9.285", "5.019", "2.125", "1.244"},
        {"W-2", "Chachagua", "7.935", "2.588", "6.217", "2.118", "2.08", "1.0"},
        {"W-3", "Howler", "9.486", "2.912", "7.428", "5.037", "2.358", "1.093"},
        {"W-4", "Chachagua", "5.817", "1.843", "4.895", "1.877", "2.003", "1.033"},
        {"W-5", "Howler", "12.98", "4.402", "9.352", "4.95", "2.22", "1.195"}};
    const std::vector<std::string> names{"W-1", "W-2", "W-3", "W-4", "W-5"};
    Rows alone{header};
    for (const auto& water : waters) alone.push_back(water);
    Rows sums{header, {"", "", "48.488", "15.764", "37.177", "19.001", "10.786", "5.565"}};
    for (const auto& water : waters) sums.push_back(water);
    Rows groups = alone;
    groups.push_back({"", "HM Total", "34.736", "11.333", "26.065", "15.006", "6.703", "3.532"});
    groups.push_back({"", "CH Total", "13.752", "4.431", "11.112", "3.995", "4.083", "2.033"});
    groups.push_back({});
    groups.push_back({"", "HM avg", "11.579", "3.778", "8.688", "5.002", "2.234", "1.177"});
    groups.push_back({"", "CH avg", "6.876", "2.216", "5.556", "1.998", "2.042", "1.017"});
    Rows limits{header, {"", "", "0.05", "0.01", "0.1", "0.1", "0.05", "0.2"}};
    for (const auto& water : waters) limits.push_back(water);
    Rows neighbours = alone;
    neighbours.push_back({"Mean Creek", "Mean", "8.1", "2.7", "6.3", "2.4", "2.2", "1.1"});
    neighbours.push_back({"", "Rio Celeste", "22.67", "5.567", "10.11", "2.445", "21.55", "46.42"});
    expect_on_every_road({
        {"the waters alone", alone, names, {}, {"not read as a sample", "not read as samples"}},
        {"the columns' sums under the header",
         sums,
         names,
         {"Row 2 gives, column by column, the sums of the rows beside it ('Ca (mg/L) 48.488')"},
         {"generated", "replaced"}},
        {"each group's total and mean under the waters",
         groups,
         names,
         {"4 rows name no sample and give groups' means or totals, the first row 7 ('HM Total')"},
         {"generated", "replaced"}},
        {"a first row of limits without a name",
         limits,
         names,
         {"Row 2 gives the columns' detection limits ('Ca (mg/L) 0.05')"},
         {"generated", "replaced"}},
        {"a creek named Mean and a water without a name",
         neighbours,
         {},
         {},
         {"groups' means", "group's mean", "sums of the rows", "limits"},
         7},
    });
}

// A group's caption: one label over the group's records, in the sample column right under
// the header ("AZ-1" under "Run", which the review once merged into the header), or beside
// it in a row without a name, with a flag its column repeats ("CPX" over the block, "yes"
// under "Ignore"), right over the group's records. It is told as a group's title, never as a sample without a name; a row
// of the flag alone stays what it was. A probe's settings: each standard's mean, labelled,
// with its deviations on the unlabelled row under it: the deviations are no samples. An
// unnamed spot whose figures are those of an analysis stays one.
TEST(RecordsOnlyAnalyses, AGroupsCaptionIsToldAsOneAndASettingsSheetsDeviationsAreNoSamples)
{
    const std::vector<std::string> runs_header{"Run", "T (°C)", "n", "SiO2", "TiO2", "Al2O3", "FeO", "MgO", "CaO", "Na2O"};
    const Rows captions_under_header{runs_header,
                                     {"AZ-1"},
                                     {"A1", "1201", "10", "47.61", "3.084", "14.59", "9.865", "9.332", "11.67", "2.427"},
                                     {"A2", "1170", "9", "48.08", "3.182", "15.11", "9.426", "7.873", "12.17", "2.718"},
                                     {},
                                     {"AZ-2"},
                                     {"B1", "1139", "15", "48.79", "3.895", "14.06", "10.31", "6.949", "11.57", "2.791"},
                                     {"B2", "1118", "15", "47.73", "5.303", "13.14", "11.76", "6.317", "10.73", "2.97"}};
    const std::vector<std::string> spots_header{"Comment", "Ignore", "Sample", "SiO2", "MgO", "FeO", "CaO", "Al2O3"};
    const Rows caption_beside_names{spots_header,
                                    {"cpx core", "yes", "S-1", "52.76", "17.17", "2.706", "22.79", "3.924"},
                                    {"cpx rim", "", "S-2", "52.56", "16.83", "2.749", "22.73", "3.969"},
                                    {"cpx core", "yes", "S-3", "51.25", "16.84", "2.870", "22.64", "3.972"},
                                    {},
                                    {"CPX", "yes"},
                                    {"cpx mantle", "", "S-4", "52.24", "17.12", "2.745", "22.82", "3.913"},
                                    {"cpx rim", "yes", "S-5", "52.05", "16.91", "2.802", "22.69", "3.952"}};
    const Rows flag_alone{spots_header,
                          {"cpx core", "yes", "S-1", "52.76", "17.17", "2.706", "22.79", "3.924"},
                          {"cpx rim", "", "S-2", "52.56", "16.83", "2.749", "22.73", "3.969"},
                          {"", "yes"},
                          {"cpx mantle", "yes", "S-4", "52.24", "17.12", "2.745", "22.82", "3.913"}};
    const std::vector<std::string> settings_header{"Material", "Standard", "n", "SiO2", "TiO2", "Al2O3", "FeO", "MgO", "CaO",
                                                   "Na2O"};
    const Rows settings{settings_header,
                        {"Glass"},
                        {"Primary standards", "", "5", "Hypersthene", "Rutile", "Disthene", "Fayalite", "Olivine", "Diopside",
                         "Jadeite"},
                        {"Secondary standard", "VG2", "106", "51.22", "1.854", "14.06", "11.7", "6.939", "10.94", "2.638"},
                        {"", "", "", "0.3252", "0.1808", "0.1805", "0.2887", "0.1274", "0.1774", "0.1169"},
                        {"On-peak count time", "", "", "7", "7", "7", "7", "7", "7", "7"},
                        {},
                        {"Olivine"},
                        {"Secondary standard", "San Carlos", "47", "40.64", "0.016", "0.030", "9.441", "49.2", "0.080", "0.008"},
                        {"", "", "", "0.2292", "0.0193", "0.0133", "0.2216", "0.1908", "0.0199", "0.0112"},
                        {"", "Kakanui augite", "75", "50.39", "0.8027", "8.19", "6.317", "16.59", "16.01", "1.315"},
                        {"", "", "", "0.1525", "0.0549", "0.076", "0.1244", "0.1004", "0.1533", "0.0246"}};
    const Rows unnamed_spots{spots_header,
                             {"cpx core", "yes", "S-1", "52.76", "17.17", "2.706", "22.79", "3.924"},
                             {"", "", "", "52.56", "16.83", "2.749", "22.73", "3.969"},
                             {"cpx rim", "", "S-3", "51.25", "16.84", "2.870", "22.64", "3.972"}};
    // Captions written as the runs' names are ("AZKS052" over "D3"), each opening its block.
    const Rows captions_like_names{runs_header,
                                   {"AZKS052"},
                                   {"D3", "1120", "12", "0.2239", "53.31", "2.378", "37.95", "5.874", "0.18", "0.02"},
                                   {"D6", "1101", "4", "0.379", "54.73", "2.13", "36.4", "6.17", "0.10", "0.03"},
                                   {},
                                   {"AZKS003"},
                                   {"F1091", "1091", "6", "0.2778", "62.22", "1.637", "29.0", "6.44", "0.24", "0.02"}};
    const char* titles = "hold one text above the records under them (groups' titles)";
    expect_on_every_road({
        {"captions written as the runs' names, each opening its block",
         captions_like_names,
         {"D3", "D6", "F1091"},
         {std::string("2 rows ") + titles},
         {"holds no values", "Run | AZKS052"}},
        {"captions under the header in the sample column",
         captions_under_header,
         {"A1", "A2", "B1", "B2"},
         {std::string("2 rows ") + titles},
         {"Run | AZ-1", "missing sample name"}},
        {"a caption beside the sample column with a flag",
         caption_beside_names,
         {"S-1", "S-2", "S-3", "S-4", "S-5"},
         {"Row 6 holds one text above the records under it ('CPX', a group's title)"},
         {"missing sample name"}},
        {"a row of a flag alone", flag_alone, {"S-1", "S-2", "S-4"}, {"Row 4: missing sample name."}, {"title"}},
        {"a probe's settings: standards' means and their deviations",
         settings,
         {},
         {"3 rows give the deviations of the rows right above them"},
         {},
         3},
        {"an unnamed spot among named ones", unnamed_spots, {}, {}, {"deviation"}, 3},
    });
}

// A standard's sessions, each under its label and the header given again, the last run's
// statistic followed by the standard's overall figures against its preferred values:
// the reference values under a block's statistics end where the next block begins (a
// session's label, the header again), so the next session's runs stay runs.
TEST(RecordsOnlyAnalyses, ReferenceValuesUnderABlockEndWhereTheNextBlockBegins)
{
    const std::vector<std::string> header{"Sample", "Na2O", "Al2O3", "SiO2", "MgO", "CaO", "FeO"};
    const Rows sessions{header,
                        {"Sat night"},
                        {"S1-1", "2.457", "13.69", "49.96", "6.782", "10.81", "11.73"},
                        {"S1-2", "2.66", "13.46", "48.95", "6.479", "10.91", "11.21"},
                        {"av/Pref", "98.74", "99.9", "98.29", "97.22", "100.2", "97.7"},
                        {"Sun after"},
                        header,
                        {"S2-1", "2.783", "13.79", "49.35", "6.74", "11.15", "11.52"},
                        {"S2-2", "2.622", "13.04", "49.28", "6.636", "10.81", "11.37"},
                        {"av/Pref", "102.3", "97.54", "98.02", "98.29", "101.2", "97.99"},
                        {"Overall average/preferred", "104.3", "98.74", "97.99", "97.91", "100.0", "98.51"},
                        {"std dev/average", "3.453", "2.106", "0.5646", "1.336", "0.9284", "2.103"}};
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Files files = write_table(dir, QStringLiteral("sessions"), sessions);
    for (const QString& path : {files.csv, files.workbook})
        for (const FileRoad& road : every_road_of_file(path)) {
            SCOPED_TRACE(traced(road));
            const QStringList names = sample_names_of(road);
            for (const char* run : {"S1-1", "S1-2", "S2-1", "S2-2"}) EXPECT_TRUE(names.contains(QString::fromUtf8(run))) << run;
            EXPECT_EQ(lines_holding(road, QStringLiteral("reference values")), 0);
        }
}

// A water table that writes 0 for what it did not measure: 0 under its chloride and
// sulphate beside a brackish water's sodium, 0 under another water's calcium and
// magnesium. There 0 is no value (said once), and on the Piper page those waters are no
// points on the triangles' edges: they are left out and the note counts them. A water
// table's single 0 under its nitrate, and an olivine's potassium of 0, are figures.
TEST(RecordsOnlyAnalyses, AWaterTableThatWritesZeroForWhatItDidNotMeasureHasNoValueThere)
{
    const std::vector<std::string> header{"Sample", "Ca", "Mg", "Na", "K", "Cl", "SO4", "HCO3", "NO3"};
    const Rows codes{header,
                     {"S1", "161.01", "117.0", "605.0", "26.0", "957.0", "140.0", "799", "8.0"},
                     {"S2", "156.0", "373.0", "2262.0", "83.0", "0.0", "0.0", "2860", "0.0"},
                     {"S3", "0", "0", "41.2", "3.1", "35.5", "12.4", "150", "2.1"},
                     {"S4", "88.4", "21.7", "63.0", "4.4", "71.0", "52.0", "310", "5.5"}};
    const Rows one_zero{header,
                        {"S1", "161.01", "117.0", "605.0", "26.0", "957.0", "140.0", "799", "8.0"},
                        {"S4", "88.4", "21.7", "63.0", "4.4", "71.0", "52.0", "310", "0"}};
    const Rows olivines{{"Sample", "SiO2", "FeO", "MgO", "CaO", "K2O"},
                        {"OL-1", "40.57", "11.14", "46.93", "0.21", "0"},
                        {"OL-2", "40.65", "10.89", "46.98", "0.19", "0"}};
    const char* zero_code = "The table writes 0 for a value it did not measure";
    const QString previous_language = active_ui_language();
    set_active_ui_language(u"en");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Files code_files = write_table(dir, QStringLiteral("codes"), codes);
    for (const QString& path : {code_files.csv, code_files.workbook})
        for (const FileRoad& road : every_road_of_file(path)) {
            SCOPED_TRACE(traced(road));
            ASSERT_EQ(road.datasets.size(), 1u);
            const Dataset& dataset = road.datasets.front();
            const Sample* s2 = sample_named(dataset, QStringLiteral("S2"));
            const Sample* s3 = sample_named(dataset, QStringLiteral("S3"));
            ASSERT_NE(s2, nullptr);
            ASSERT_NE(s3, nullptr);
            EXPECT_FALSE(stored(*s2, QStringLiteral("Cl")).has_value());
            EXPECT_FALSE(stored(*s2, QStringLiteral("SO4")).has_value());
            EXPECT_EQ(stored(*s2, QStringLiteral("Na")), 2262.0);
            EXPECT_FALSE(stored(*s3, QStringLiteral("Ca")).has_value());
            EXPECT_EQ(lines_holding(road, QString::fromUtf8(zero_code)), 1);
            std::vector<SamplePtr> samples;
            for (const auto& sample : dataset.samples) samples.push_back(sample);
            const RenderedPiperDiagram piper = render_piper_diagram(
                Diagram(DiagramFields{.id = "d", .diagram_type = QStringLiteral("PIPER"), .figure_width = 12.0,
                                      .figure_height = 9.2}),
                {.samples = samples});
            QStringList drawn;
            for (const PiperAnalysis& analysis : piper.sample_analyses) drawn.append(analysis.sample_name);
            EXPECT_EQ(drawn, (QStringList{QStringLiteral("S1"), QStringLiteral("S4")}));
            bool counted = false;
            for (const RenderText& text : piper.texts)
                counted = counted || QString(text.text).replace(u'\n', u' ').contains(QStringLiteral("the samples that lack each, of 4:"));
            EXPECT_TRUE(counted);
        }
    for (const auto& [stem, rows, key, name] :
         {std::tuple{"one_zero", one_zero, "NO3", "S4"}, std::tuple{"olivines", olivines, "K2O", "OL-2"}}) {
        const Files files = write_table(dir, QString::fromUtf8(stem), rows);
        for (const QString& path : {files.csv, files.workbook})
            for (const FileRoad& road : every_road_of_file(path)) {
                SCOPED_TRACE(std::string(stem) + ", " + traced(road));
                ASSERT_EQ(road.datasets.size(), 1u);
                const Sample* sample = sample_named(road.datasets.front(), QString::fromUtf8(name));
                ASSERT_NE(sample, nullptr);
                EXPECT_EQ(kept(*sample, QString::fromUtf8(key)), 0.0);
                EXPECT_EQ(lines_holding(road, QString::fromUtf8(zero_code)), 0);
            }
    }
    set_active_ui_language(previous_language);
}

// A workbook's model sheet beside its analyses: a crystallisation path (the liquid's
// oxides moving one way step by step as the temperature falls by 2 K) holds no analyses.
// The quick roads leave it out and say so; the review proposes it left out with why, and
// a user who ticks it by hand imports it. The glasses beside it, and a profile of real
// spots across a zoned olivine (its distance stepping by 5 µm, its FeO and MgO zoned one
// way, its other oxides scattering), are analyses.
TEST(RecordsOnlyAnalyses, AModelsOutputSheetIsLeftOutAndCanBeTickedByHand)
{
    Rows path{{"SiO2", "TiO2", "Al2O3", "FeOT", "MgO", "CaO", "Na2O", "K2O", "Temp (K)"}};
    for (int k = 0; k < 14; ++k) {
        const double f = k;
        path.push_back({std::to_string(51.46 + 0.01 * f), std::to_string(2.602 + 0.02 * f), std::to_string(13.53 + 0.09 * f),
                        std::to_string(11.11 + 0.035 * f), std::to_string(6.698 - 0.1 * f), std::to_string(10.97 - 0.08 * f),
                        std::to_string(2.407 + 0.021 * f), std::to_string(0.4838 + 0.005 * f),
                        std::to_string(1445 - 2 * k)});
    }
    Rows glasses{{"Sample", "SiO2", "TiO2", "Al2O3", "FeOT", "MgO", "CaO", "Na2O", "K2O"}};
    const double scatter[] = {0.31, -0.22, 0.08, -0.35, 0.27, -0.12, 0.19, -0.28, 0.05, -0.17, 0.33, -0.06};
    for (int k = 0; k < 12; ++k) {
        const double s = scatter[k];
        glasses.push_back({"G-" + std::to_string(k + 1), std::to_string(50.8 + s), std::to_string(2.61 - 0.1 * s),
                           std::to_string(13.6 + 0.5 * s), std::to_string(11.2 - s), std::to_string(6.9 + 0.4 * s),
                           std::to_string(11.1 - 0.3 * s), std::to_string(2.4 + 0.1 * s), std::to_string(0.45 - 0.05 * s)});
    }
    Rows profile{{"Spot", "Distance (um)", "SiO2", "FeO", "MgO", "CaO", "MnO", "NiO"}};
    for (int k = 0; k < 12; ++k) {
        const double s = scatter[k];
        profile.push_back({"P" + std::to_string(k + 1), std::to_string(5 * k), std::to_string(40.1 + s),
                           std::to_string(15.2 - 0.4 * k), std::to_string(44.1 + 0.35 * k), std::to_string(0.25 + 0.1 * s),
                           std::to_string(0.21 - 0.1 * s), std::to_string(0.30 + 0.1 * s)});
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString workbook = write_sheets(dir, QStringLiteral("model.xlsx"),
                                          {{"Glasses", glasses}, {"MELTS path", path}, {"Olivine profile", profile}});
    const char* model = "a model's output rather than analyses";
    for (const FileRoad& road : every_road_of_file(workbook)) {
        SCOPED_TRACE(traced(road));
        QStringList names = sample_names_of(road);
        EXPECT_EQ(names.size(), 24);
        EXPECT_TRUE(names.contains(QStringLiteral("G-1")));
        EXPECT_TRUE(names.contains(QStringLiteral("P12")));
        EXPECT_EQ(lines_holding(road, QString::fromUtf8(model)), 1);
        if (road.name == "review") {
            EXPECT_TRUE(std::any_of(road.left_out.begin(), road.left_out.end(), [&](const QString& line) {
                return line.startsWith(QStringLiteral("MELTS path")) && line.contains(QString::fromUtf8(model));
            })) << road.left_out.join(u'\n').toStdString();
        }
    }
    // Ticked by hand, the proposed recipe imports the path.
    const WorkbookGrid grid = read_workbook_grid_fast(workbook);
    const WorkbookProposal proposal = propose_workbook(grid);
    const auto at = std::find_if(proposal.sheets.begin(), proposal.sheets.end(),
                                 [](const SheetProposal& sheet) { return sheet.recipe && sheet.recipe->sheet_name == u"MELTS path"; });
    ASSERT_NE(at, proposal.sheets.end());
    EXPECT_FALSE(at->starts_included);
    const std::vector<Dataset> ticked = import_excel_with_recipes(workbook, {*at->recipe}, {.workbook = &grid});
    ASSERT_EQ(ticked.size(), 1u);
    EXPECT_EQ(ticked.front().samples.size(), 14u);
    // The path alone as a CSV file: every CSV road leaves it out too.
    const Files files = write_table(dir, QStringLiteral("path"), path);
    for (const FileRoad& road : every_road_of_file(files.csv)) {
        SCOPED_TRACE(traced(road));
        EXPECT_TRUE(sample_names_of(road).isEmpty());
        EXPECT_EQ(lines_holding(road, QString::fromUtf8(model)), 1);
    }
}

// An instrument's figures to seven to twelve significant digits, with a few exact 0 among
// them in a column, give 0 for a reading at or below the blank: no value there, said once,
// on every road. Its neighbours keep their zeros: the same figures rounded as a table
// prints them, a computation's full float digits (a model's input written as 0), and a
// column of 0 alone.
TEST(RecordsOnlyAnalyses, AnInstrumentsZeroAmongItsFullDigitsIsNoValue)
{
    const auto table = [](const std::vector<std::string>& zn, const std::vector<std::string>& ag) {
        Rows rows{{"Sample", "Sr88", "Ba137", "Zn66", "Ag107"}};
        for (std::size_t r = 0; r < zn.size(); ++r)
            rows.push_back({"S-" + std::to_string(r + 1), std::to_string(1300 + r) + ".195683",
                            std::to_string(400 + r) + ".9276214", zn[r], ag[r]});
        return rows;
    };
    std::vector<std::string> zn, ag, zn_short, zn_float, zeros, zn_points, zn_exponents;
    // The bounds of an instrument's digits and their neighbours: five, six, seven,
    // twelve and thirteen significant digits.
    std::vector<std::string> zn_5, zn_6, zn_7, zn_12, zn_13;
    for (int r = 0; r < 16; ++r) {
        zn.push_back(r % 4 == 1 ? "0" : std::to_string(10 + r) + ".65870691");
        // The instrument's 0 as other programs write it.
        zn_points.push_back(r % 4 == 1 ? "-0.000" : zn.back());
        zn_exponents.push_back(r % 4 == 1 ? "0E+00" : zn.back());
        ag.push_back(r == 3 ? "0" : "0.1" + std::to_string(10 + r) + "868621");
        zn_short.push_back(r % 4 == 1 ? "0" : std::to_string(10 + r) + ".7");
        zn_float.push_back(r % 4 == 1 ? "0" : std::to_string(10 + r) + ".658706913845112");
        for (const auto& [digits, decimals] : {std::pair{&zn_5, ".658"}, std::pair{&zn_6, ".6587"},
                                               std::pair{&zn_7, ".65871"}, std::pair{&zn_12, ".6587069138"},
                                               std::pair{&zn_13, ".65870691385"}})
            digits->push_back(r % 4 == 1 ? "0" : std::to_string(10 + r) + decimals);
        zeros.push_back("0");
    }
    const char* said = "readings at or below the blank, were read as missing values";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Neighbour {
        const char* what;
        Rows rows;
        bool zero_kept;
    };
    const std::vector<Neighbour> cases{{"an instrument's digits", table(zn, ag), false},
                                       {"its 0 written with a point and a sign", table(zn_points, ag), false},
                                       {"its 0 written with an exponent", table(zn_exponents, ag), false},
                                       {"rounded as a table prints them", table(zn_short, zn_short), true},
                                       {"a computation's float digits", table(zn_float, zn_float), true},
                                       {"five digits", table(zn_5, zn_5), true},
                                       {"six digits", table(zn_6, zn_6), true},
                                       {"seven digits", table(zn_7, zn_7), false},
                                       {"twelve digits", table(zn_12, zn_12), false},
                                       {"thirteen digits", table(zn_13, zn_13), true},
                                       {"a column of 0 alone", table(zeros, zeros), true}};
    int n = 0;
    for (const Neighbour& c : cases) {
        SCOPED_TRACE(c.what);
        const Files files = write_table(dir, QStringLiteral("blank_%1").arg(++n), c.rows);
        for (const QString& path : {files.csv, files.workbook})
            for (const FileRoad& road : every_road_of_file(path)) {
                SCOPED_TRACE(traced(road));
                ASSERT_EQ(road.datasets.size(), 1u);
                const Sample* s2 = sample_named(road.datasets.front(), QStringLiteral("S-2"));
                ASSERT_NE(s2, nullptr);
                if (c.zero_kept) {
                    EXPECT_EQ(stored(*s2, QStringLiteral("Zn")), 0.0);
                    EXPECT_EQ(lines_holding(road, QString::fromUtf8(said)), 0);
                } else {
                    EXPECT_FALSE(stored(*s2, QStringLiteral("Zn")).has_value());
                    EXPECT_EQ(stored(*s2, QStringLiteral("Sr")), 1301.195683);
                    EXPECT_EQ(lines_holding(road, QString::fromUtf8(said)), 1);
                }
            }
    }
}

// A compilation that writes its code for a value not measured (a water's 0, a rock's
// -999) under every column it left empty: a record that gives only a water temperature
// or a conductivity, or only an age, measured that, and is a sample; a record of codes
// alone is none, nor one giving only where it was taken (a depth). Its neighbours: the
// same column with and without its unit, in a water and a rock, and the same column
// given in every record (a sample's place, not a measurement: the record of codes
// beside it measured nothing).
TEST(RecordsOnlyAnalyses, ARecordOfAFigureBesideTheChemistrysCodesAloneIsASample)
{
    struct Kind {
        const char* what;
        std::vector<std::string> chemistry;  // headers
        std::vector<std::vector<std::string>> figures;  // per full record
        std::string code;
        std::vector<std::string> measured;  // the columns no chemistry, bare and with a unit
        std::vector<std::string> units;
        std::vector<bool> place;  // whether the column tells where the sample was taken
    };
    const std::vector<Kind> kinds{
        {"water",
         {"Ca", "Mg", "Na", "K", "Cl", "SO4", "HCO3"},
         {{"12.1", "3.1", "40.2", "2.2", "0", "0", "120"},
          {"30.5", "8.4", "61.0", "5.3", "55.0", "48.0", "210"},
          {"22.0", "6.6", "35.5", "3.9", "41.0", "0", "160"}},
         "0",
         {"TW", "EC"},
         {" (degC)", " (uS/cm)"},
         {false, false}},
        {"rock",
         {"SiO2", "Al2O3", "MgO", "CaO", "Na2O", "K2O"},
         {{"49.8", "14.2", "7.9", "11.1", "2.6", "-999"},
          {"51.2", "15.0", "6.4", "10.2", "-999", "0.55"},
          {"48.7", "13.8", "8.8", "11.9", "2.3", "0.31"}},
         "-999",
         {"Age", "Depth"},
         {" (Ma)", " (m)"},
         {false, true}}};
    std::vector<Case> cases;
    for (const Kind& kind : kinds)
        for (const bool unit : {false, true})
            for (const bool every_record : {false, true}) {
                std::vector<std::string> header{"Sample"};
                for (std::size_t m = 0; m < kind.measured.size(); ++m)
                    header.push_back(kind.measured[m] + (unit ? kind.units[m] : ""));
                header.insert(header.end(), kind.chemistry.begin(), kind.chemistry.end());
                Rows rows{header};
                const auto record = [&](const std::string& name, std::vector<std::string> measured,
                                        const std::vector<std::string>& chemistry) {
                    std::vector<std::string> row{name};
                    for (std::string& cell : measured)
                        if (every_record && cell == kind.code) cell = "17.5";
                    row.insert(row.end(), measured.begin(), measured.end());
                    row.insert(row.end(), chemistry.begin(), chemistry.end());
                    rows.push_back(row);
                };
                const std::vector<std::string> codes(kind.chemistry.size(), kind.code);
                record("A1", {"45.2", kind.code}, kind.figures[0]);
                record("A2", {kind.code, "540"}, kind.figures[1]);
                record("A3", {"98.6", kind.code}, codes);
                record("A4", {kind.code, "873"}, codes);
                record("A5", {kind.code, kind.code}, codes);
                record("A6", {"36.2", "1540"}, kind.figures[2]);
                Case c{.what = std::string(kind.what) + (unit ? ", with units" : ", bare")
                               + (every_record ? ", given in every record" : ", coded where not measured"),
                       .rows = rows};
                // Given in every record, the first column is a sample's place: the records
                // of codes beside it measured nothing.
                c.samples = {"A1", "A2"};
                if (!every_record && !kind.place[0]) c.samples.push_back("A3");
                if (!every_record && !kind.place[1]) c.samples.push_back("A4");
                c.samples.push_back("A6");
                cases.push_back(c);
            }
    expect_on_every_road(cases);
}

// Only analyses become samples, on every road: each case a small table beside its sound
// neighbour. A name with a multiplication sign in it is a sample's unless its figures
// are other rows combined.

#include "table_roads.h"

#include "core/sample.h"
#include "qstring_printer.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <optional>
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
}

// A table turned on its side: elements down its first column, reference materials
// across, each followed by its uncertainty ("Uncertainty_BHVO-2", "2SE"). Only the
// materials are samples; their uncertainties are said once. The same table without
// uncertainty columns, and a table of samples in rows one of which is named "SD-1",
// keep every sample.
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
        {"reference materials each beside its 2SE",
         turned({"Element", "BHVO-2", "2SE", "BCR-2", "2SE", "AGV-2", "2SE"}, true),
         {},
         {std::string("3 rows ") + uncertainties},
         {},
         3},
        {"reference materials alone", turned({"Element", "BHVO-2", "BCR-2", "AGV-2"}, false),
         {"BHVO-2", "BCR-2", "AGV-2"},
         {},
         {uncertainties}},
        {"samples in rows, some named SD", in_rows, {"B-1", "SD-1", "B-2", "SD-2"}, {}, {uncertainties}},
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

// Which lines are records, on every road and in the review's first proposal alike: a
// measured row without a name, a line of "NA" marks under a header of names over units,
// a first record whose numbers were stored as text, and a table under a long title.

#include "package_builder.h"
#include "table_roads.h"

#include "core/sample.h"
#include "core/text_utils.h"
#include "data_io/layout/table_layout_rules.h"
#include "data_io/rows/sample_naming.h"
#include "qstring_printer.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

using namespace varonite;
using namespace varonite::testing::table_roads;

namespace {


qsizetype warnings_holding(const FileRoad& road, const QString& words)
{
    const QStringList warnings = lines_said(road);
    return std::count_if(warnings.begin(), warnings.end(), [&](const QString& w) { return w.contains(words); });
}

}  // namespace

// Spots of a microprobe database whose sample cell is left empty below the first.
TEST(LayoutRecords, AMeasuredRowWithoutANameGetsAGeneratedNameSaidOnce)
{
    const Rows rows{
        {"Sample", "Spot", "SiO2", "TiO2", "Al2O3", "FeO", "MgO", "CaO", "Na2O", "K2O"},
        {"GL-1", "1", "50.12", "1.85", "14.2", "11.3", "6.8", "10.9", "2.91", "0.52"},
        {"", "2", "50.34", "1.82", "14.1", "11.1", "6.9", "11.0", "2.87", "0.49"},
        {"", "3", "49.98", "1.88", "14.3", "11.4", "6.7", "10.8", "2.95", "0.55"},
        {"GL-2", "1", "55.60", "1.21", "15.9", "8.7", "4.1", "7.9", "3.62", "1.21"},
        {"", "2", "55.41", "1.25", "16.0", "8.8", "4.0", "8.1", "3.58", "1.19"},
        // The spots of a spinel and a feldspar beside the glass: no SiO2 in one, no MgO
        // in the other, each an analysis all the same.
        {"", "3", "", "0.45", "62.1", "12.3", "18.9", "", "", ""},
        {"", "4", "64.8", "", "18.4", "0.12", "", "0.35", "3.1", "12.6"},
        // A row of nothing but its spot number holds no analysis: it gives no sample,
        // and is told as a row without a name.
        {"", "3", "", "", "", "", "", "", "", ""},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Files files = write_table(dir, QStringLiteral("spots"), rows);
    for (const QString& path : {files.csv, files.workbook}) {
        for (const FileRoad& road : every_road_of_file(path)) {
            SCOPED_TRACE(traced(road));
            const QString key = road.workbook ? QStringLiteral("Datos") : QStringLiteral("spots");
            EXPECT_EQ(sample_names_of(road),
                      (QStringList{QStringLiteral("GL-1"), generated_sample_name(key, 2), generated_sample_name(key, 3),
                                   QStringLiteral("GL-2"), generated_sample_name(key, 5),
                                   generated_sample_name(key, 6), generated_sample_name(key, 7)}));
            const std::vector<const Sample*> samples = samples_of(road);
            ASSERT_EQ(samples.size(), 7u);
            EXPECT_EQ(stored(*samples[1], QStringLiteral("SiO2")), 50.34);
            EXPECT_EQ(stored(*samples[4], QStringLiteral("K2O")), 1.19);
            EXPECT_EQ(stored(*samples[5], QStringLiteral("Al2O3")), 62.1);
            EXPECT_EQ(stored(*samples[5], QStringLiteral("SiO2")), std::nullopt);
            EXPECT_EQ(stored(*samples[6], QStringLiteral("K2O")), 12.6);
            EXPECT_EQ(warnings_holding(road, QStringLiteral("missing sample name")), 1);
            EXPECT_EQ(warnings_holding(road, QStringLiteral("5 rows hold values but no sample name")), 1);
        }
    }
}

// A well's sheet of visits without a name column, a row of empty cells (kept for its
// borders) between two wells' visits and a row the worksheet never stored: every
// workbook road names a visit by its row as the quick roads count the rows, a row of
// cells counting and a row not stored not, so that each sample has one name on every
// road.
TEST(LayoutRecords, GeneratedNamesCountTheRowsOfEmptyCellsOnEveryWorkbookRoad)
{
    const auto number = [](const std::string& ref, const std::string& value) {
        return "<c r=\"" + ref + "\"><v>" + value + "</v></c>";
    };
    const auto text = [](const std::string& ref, const std::string& value) {
        return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + value + "</t></is></c>";
    };
    const auto visit = [&](int row, const std::string& well, const std::string& na, const std::string& cl) {
        const std::string r = std::to_string(row);
        return "<row r=\"" + r + "\">" + text("A" + r, well) + number("B" + r, na) + number("C" + r, cl)
               + number("D" + r, "6.6") + "</row>";
    };
    const std::string sheet_data = "<row r=\"1\">" + text("A1", "WellID") + text("B1", "Na_mgL") + text("C1", "Cl_mgL")
                                   + text("D1", "pH") + "</row>" + visit(2, "AA", "106.5", "186.2")
                                   + visit(3, "AA", "109.1", "192.3")
                                   + "<row r=\"4\"><c r=\"A4\"/><c r=\"B4\"/><c r=\"C4\"/><c r=\"D4\"/></row>"
                                   + visit(5, "AB", "96.2", "165.9") + visit(7, "AB", "96.4", "165.1");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = varonite::testing::write_any_reader_workbook(
        dir, QStringLiteral("wells.xlsx"), {{"Datos", varonite::testing::worksheet_xml(sheet_data)}});
    const std::vector<FileRoad> roads = every_road_of_file(path);
    ASSERT_EQ(roads.size(), 3u);
    for (const FileRoad& road : roads) {
        SCOPED_TRACE(traced(road));
        EXPECT_EQ(sample_names_of(road), (QStringList{QStringLiteral("Datos_001"), QStringLiteral("Datos_002"),
                                                      QStringLiteral("Datos_004"), QStringLiteral("Datos_005")}));
        const Sample* last = sample_named(road, QStringLiteral("Datos_005"));
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(stored(*last, QStringLiteral("Na")), 96.4);
    }
}

// A water agency's campaign workbook: each year's sheet names its variables over a
// line of units, and its first stations have no result ("NA" everywhere, depth
// included). Those stations are records on every road and in every sheet, never a
// header, and the depth never becomes sodium ("NA"); beside the analyses they are no
// analyses where the mark says nothing was measured ("NA", "-"), and samples where it
// says nothing was detected ("n.d.").
TEST(LayoutRecords, LinesOfMissingMarksUnderANamesAndUnitsHeaderAreRecords)
{
    const std::vector<std::string> header{"ESTACAO", "DATA",     "PROFUNDIDADE", "PH", "TURBIDEZ", "CA",
                                          "MG",      "NA",       "K",            "CL", "SO4",      "HCO3"};
    const std::vector<std::string> units{"", "", "m", "", "NTU", "mg/L", "mg/L", "mg/L", "mg/L", "mg/L", "mg/L", "mg/L"};
    const auto year = [&](int first_station, int stations, const std::string& mark) {
        Rows rows{header, units};
        for (int i = 0; i < stations; ++i) {
            const std::string station = "E-" + std::to_string(first_station + i);
            if (i < 2) {
                rows.push_back({station, "2019-03-1" + std::to_string(i), mark, mark, mark, mark, mark, mark, mark, mark,
                                mark, mark});
                continue;
            }
            const std::string k = std::to_string(i);
            rows.push_back({station, "2019-05-1" + k, "8." + k, "7.1", "3.2", "38." + k, "9.5", "21." + k, "2.4", "28",
                            "19", "150"});
        }
        return rows;
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const std::string mark : {"NA", "n.d.", "-"}) {
        SCOPED_TRACE(mark);
        const QString path = write_sheets(dir, QStringLiteral("campanha_%1.xlsx").arg(QString::fromStdString(mark).size()),
                                          {{"2019", year(10, 6, mark)}, {"2020", year(20, 5, mark)}});
        for (const FileRoad& road : every_road_of_file(path)) {
            SCOPED_TRACE(traced(road));
            EXPECT_TRUE(road.blocked.isEmpty());
            ASSERT_EQ(road.datasets.size(), 2u);
            const std::size_t unmeasured = mark == "n.d." ? 0 : 2;
            ASSERT_EQ(road.datasets[0].samples.size(), 6u - unmeasured);
            ASSERT_EQ(road.datasets[1].samples.size(), 5u - unmeasured);
            for (const Dataset& dataset : road.datasets) {
                if (unmeasured == 0) EXPECT_EQ(stored(*dataset.samples[0], QStringLiteral("Na")), std::nullopt);
                else EXPECT_TRUE(dataset.warnings.join(u'\n').contains(QStringLiteral("2 rows give no measured value")));
                EXPECT_EQ(stored(*dataset.samples[2 - unmeasured], QStringLiteral("Na")), 21.2);
                EXPECT_EQ(stored(*dataset.samples[3 - unmeasured], QStringLiteral("Ca")), 38.3);
            }
        }
    }
}

// A small table whose first record's numbers were stored as text: the review reads
// that record too, as the quick roads do.
TEST(LayoutRecords, NumbersStoredAsTextNeverMakeARecordAHeaderLine)
{
    const std::vector<Rows> tables{
        {{"Sample", "SiO2", "TiO2", "Al2O3", "MgO", "CaO", "Na2O", "K2O"},
         {"T-1", "'50.1", "'1.2", "'15.3", "'7.9", "'10.8", "'2.9", "'0.6"},
         {"T-2", "52.4", "1.1", "16.0", "6.1", "9.5", "3.2", "0.9"},
         {"T-3", "55.0", "0.9", "16.6", "4.8", "8.1", "3.6", "1.3"},
         {"T-4", "61.2", "0.7", "16.9", "2.9", "5.6", "4.0", "2.1"}},
        // Two numbers as text are enough, and the other cells of the record are numbers.
        {{"Sample", "SiO2", "TiO2", "Al2O3", "MgO", "CaO", "Na2O", "K2O"},
         {"T-1", "'50.1", "1.2", "'15.3", "7.9", "10.8", "2.9", "0.6"},
         {"T-2", "52.4", "1.1", "16.0", "6.1", "9.5", "3.2", "0.9"},
         {"T-3", "55.0", "0.9", "16.6", "4.8", "8.1", "3.6", "1.3"}},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const Rows& rows : tables) {
        SCOPED_TRACE(n);
        const Files files = write_table(dir, QStringLiteral("small_%1").arg(++n), rows);
        for (const QString& path : {files.csv, files.workbook}) {
            for (const FileRoad& road : every_road_of_file(path)) {
                SCOPED_TRACE(traced(road));
                const std::vector<const Sample*> samples = samples_of(road);
                ASSERT_EQ(samples.size(), rows.size() - 1);
                EXPECT_EQ(samples[0]->name, QStringLiteral("T-1"));
                EXPECT_EQ(stored(*samples[0], QStringLiteral("SiO2")), 50.1);
                EXPECT_EQ(stored(*samples[0], QStringLiteral("Al2O3")), 15.3);
            }
        }
    }
}

// A laboratory's report: lines of titles, addresses and notes above its table. The
// table is found however many such lines stand above it.
TEST(LayoutRecords, ATableUnderAnyNumberOfTitleLinesIsRead)
{
    const Rows header{{"Muestra", "SiO2", "TiO2", "Al2O3", "Fe2O3", "MgO", "CaO", "Na2O", "K2O"}};
    Rows records;
    for (int k = 0; k < 7; ++k)
        records.push_back({"CU-0" + std::to_string(k + 1), std::to_string(48 + 3 * k) + ".2", "1.5", "15.1", "11.8",
                           "7.1", "10.2", "2." + std::to_string(k + 2), "0.7"});
    struct Case {
        const char* name;
        int lines;
    };
    const Case cases[] = {{"32 lines", 32}, {"60 lines", 60}, {"200 lines", 200}};
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rows rows;
        rows.push_back({"Laboratorio de Geoquímica"});
        for (int i = 1; i < c.lines; ++i) {
            if (i % 4 == 0) rows.push_back({});
            else rows.push_back({"Nota " + std::to_string(i) + ": los resultados se refieren a las muestras ensayadas."});
        }
        rows.insert(rows.end(), header.begin(), header.end());
        rows.insert(rows.end(), records.begin(), records.end());
        const Files files = write_table(dir, QStringLiteral("informe_%1").arg(++n), rows);
        for (const QString& path : {files.csv, files.workbook}) {
            for (const FileRoad& road : every_road_of_file(path)) {
                SCOPED_TRACE(traced(road));
                const std::vector<const Sample*> samples = samples_of(road);
                ASSERT_EQ(samples.size(), 7u);
                EXPECT_EQ(samples[0]->name, QStringLiteral("CU-01"));
                EXPECT_EQ(stored(*samples[6], QStringLiteral("SiO2")), 66.2);
                EXPECT_EQ(stored(*samples[6], QStringLiteral("Na2O")), 2.8);
            }
        }
    }
}

// A station's depth written "NA" (not measured) spells sodium, but a line holding a
// latitude is a record, never a line of the header, even among headers that name no
// known variable: no station is left out of a reading, and no depth is read as sodium.
TEST(LayoutRecords, ALineHoldingCoordinatesIsNeverALineOfTheHeader)
{
    const Rows rows{
        {"RNQA", "HIDRO", "MUNICIPIO", "CORPODAGUA", "LATITUDE", "LONGITUDE", "CHOVEU", "PROFUNDIDADE",
         "TEMPERATURA_AGUA", "PH", "TURBIDEZ", "Cloreto Total (mg/L de Cl)"},
        {"MA-1", "33403000", "Lumiar", "Paciencia", "-2.47105", "-44.11901", "no", "0.78", "25.1", "7.02", "16.1", "20"},
        {"MA-2", "33698050", "Rosario", "Itapecuru", "-3.05814", "-44.25304", "yes", "NA", "24.77", "6.74", "42.2", "15"},
        {"MA-3", "33401000", "Sao Luis", "Calhau", "-2.49149", "-44.25874", "yes", "0.72", "24.6", "6.88", "17.8", "17"},
        {"MA-4", "33693000", "Santa Rita", "Itapecuru", "-3.16104", "-44.865", "yes", "NA", "26.28", "6.9", "12.0", "14"}};
    // A campaign's sheet whose anions were not measured: "NA" in eight cells of most
    // stations, a transparency of 0.15 m where it was read. A station's record, its
    // latitude under "LATITUDE", is never the header, however many of its cells spell
    // sodium.
    const std::vector<std::string> anions{"TRANSPARENCIA_AGUA",         "Cloreto Total (mg/L de Cl)",
                                          "Fluoreto Total (mg/L de F)", "Brometo Total (mg/L de Br)",
                                          "Nitrato (mg/L de N)",        "Sulfato (mg/L de S)",
                                          "Fosfato Total (mg/L de P)",  "Nitrito Total (mg/L de N)"};
    Rows campaign{{"RNQA", "HIDRO", "MUNICIPIO", "LATITUDE", "LONGITUDE", "PH", "ALCALINIDADE"}};
    campaign.front().insert(campaign.front().end(), anions.begin(), anions.end());
    const char* transparency[] = {"0.15", "NA", "NA", "0.15", "NA"};
    for (int i = 0; i < 5; ++i) {
        std::vector<std::string> record{"MA-" + std::to_string(i + 1), "3340300" + std::to_string(i), "Lumiar",
                                        "-2.4" + std::to_string(i + 1), "-44.2" + std::to_string(i + 1), "6.6", "100",
                                        transparency[i]};
        record.insert(record.end(), anions.size() - 1, "NA");
        campaign.push_back(record);
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const Rows* table : std::vector<const Rows*>{&rows, &campaign}) {
        const Files files = write_table(dir, QStringLiteral("stations_%1").arg(++n), *table);
        QStringList stations;
        for (std::size_t r = 1; r < table->size(); ++r) stations.append(QString::fromStdString((*table)[r][0]));
        for (const QString& path : {files.csv, files.workbook}) {
            for (const FileRoad& road : every_road_of_file(path)) {
                // No header here names a variable every road knows: a road imports all the
                // stations or, saying why, none, and never a depth or a transparency as sodium.
                SCOPED_TRACE(road.name + " " + std::to_string(n));
                const QStringList names = sample_names_of(road);
                if (!names.isEmpty()) {
                    EXPECT_EQ(names, stations);
                }
                for (const Sample* sample : samples_of(road)) EXPECT_FALSE(stored(*sample, QStringLiteral("Na")));
            }
        }
    }
}

namespace {

// A table of lines that are no analysis beside the analyses they stand among, what every
// road must give of it, and the words it must say.
struct NoAnalysisCase {
    const char* what;
    Rows rows;
    // The samples, as the CSV file names them; the workbook's names its generated ones
    // after its sheet.
    std::vector<std::string> samples;
    std::vector<std::string> words;
};

QStringList expected_names(const std::vector<std::string>& names, bool workbook)
{
    QStringList out;
    for (const std::string& name : names) {
        QString text = QString::fromStdString(name);
        if (workbook && text.startsWith(QStringLiteral("case_"))) text.replace(0, 4, QStringLiteral("Datos"));
        out.append(text);
    }
    return out;
}

}  // namespace

// A record is a line that holds an analysis of the table's kind: a line that says it is
// something else (a limit, a method, an instrument's setting, a reference value under a
// block's statistics, a calculation, a group's title, a note), or whose cells hold none
// (only a row index, only zeros or the table's code for no value), is left out and named
// once per kind, on every road, while the analyses beside it, a real zero and a sample
// named like a statistic among them, are read.
TEST(LayoutRecords, LinesThatHoldNoAnalysisAreLeftOutAndNamedOncePerKind)
{
    const std::vector<NoAnalysisCase> cases{
        {"a data frame's index on its empty lines",
         {{"", "SiO2", "TiO2", "Al2O3", "MgO"},
          {"0", "50.1", "1.2", "15.1", "7.1"},
          {"1", "", "", "", ""},
          {"2", "", "", "", ""},
          {"3", "49.9", "1.1", "14.9", "7.3"},
          {"4", "", "", "", ""},
          {"5", "51.2", "1.3", "15.3", "6.9"}},
         {"case_001", "case_004", "case_006"},
         {"3 rows hold nothing but figures in columns without a header"}},
        {"stray figures in a column without a header, names generated",
         {{"SiO2", "TiO2", "Al2O3", "FeO", "MgO", "CaO", "Na2O", "K2O", ""},
          {"50.1", "1.2", "15.1", "9.1", "7.1", "11.2", "2.8", "0.5", ""},
          {"50.3", "1.3", "15.2", "9.0", "7.0", "11.1", "2.7", "0.6", ""},
          {"49.8", "1.1", "15.0", "9.2", "7.2", "11.3", "2.9", "0.4", ""},
          {},
          {"", "", "", "", "", "", "", "", "12.5"},
          {"", "", "", "", "", "", "", "", "13.1"}},
         {"case_001", "case_002", "case_003"},
         {"2 rows hold nothing but figures in columns without a header"}},
        {"a laboratory's limits and methods under its units",
         {{"Analyte Symbol", "SiO2", "Al2O3", "MgO", "Ba", "La"},
          {"Unit Symbol", "%", "%", "%", "ppm", "ppm"},
          {"Detection Limit", "0.01", "0.01", "0.01", "2", "0.05"},
          {"Analysis Method", "FUS-ICP", "FUS-ICP", "FUS-ICP", "FUS-MS", "FUS-MS"},
          {"R-1", "50.1", "15.1", "7.1", "250", "12.1"},
          {"R-2", "51.1", "15.3", "6.9", "260", "13.0"}},
         {"R-1", "R-2"},
         {"Row 3 gives the columns' detection limits ('Detection Limit')",
          "Row 4 names the columns' methods ('Analysis Method')"}},
        {"a probe's settings among its standards",
         {{"Material", "SiO2", "TiO2", "Al2O3", "FeO", "MgO"},
          {"VG2", "51.2", "1.85", "14.06", "11.7", "6.94"},
          {"On-peak count time", "7", "7", "7", "7", "7"},
          {"Background count time", "3", "3", "3", "3", "3"},
          {"Kakanui augite", "50.4", "0.80", "8.19", "6.32", "16.6"}},
         {"VG2", "Kakanui augite"},
         {"2 rows give the instrument's settings, the first row 3 ('On-peak count time')"}},
        {"zeros and a code for no value in a water table",
         {{"Station", "Ca", "Mg", "Na", "Cl", "SO4", "pH"},
          {"W-1", "38", "9.5", "21", "28", "19", "7.1"},
          {"W-2", "0", "0", "0", "0", "0", ""},
          {"W-3", "41", "-1", "-1", "30", "-1", "7.3"},
          {"W-4", "0", "0", "0", "0", "0", "7.5"},
          {"W-5", "40", "0", "22", "29", "20", "7.2"}},
         // A pH measured beside the zeros is a measurement: W-4 stays.
         {"W-1", "W-3", "W-4", "W-5"},
         {"Row 3 gives no measured value", "Column 'Mg': 1 cell(s) hold -1, the table's code for no value"}},
        {"groups' titles, notes and samples without values",
         {{"Sample", "SiO2", "TiO2", "Al2O3", "MgO", "Comment"},
          {"Basalts"},
          {"B-1", "50.1", "1.2", "15.1", "7.1", ""},
          {"B-2", "50.3", "1.3", "15.2", "7.0", ""},
          {"B-3", "", "", "", "", "not analysed"},
          {"Andesites"},
          {"A-1", "59.8", "0.8", "17.0", "3.2", ""},
          {"A-2", "60.8", "0.7", "17.1", "3.0", ""},
          {"A-3", "", "", "", "", "sample lost in transit"},
          {"Analysed at the university laboratory in 2019", "3"}},
         {"B-1", "B-2", "B-3", "A-1", "A-2", "A-3"},
         {"2 rows hold one text above the records under them (groups' titles), the first row 2 ('Basalts')",
          "Row 10, below the last analysis, holds a sentence and one figure"}},
        {"statistics among the analyses and samples named like them",
         {{"Sample", "SiO2", "TiO2", "Al2O3", "MgO"},
          {"S-1", "50.0", "1.0", "15.0", "7.0"},
          {"S-2", "52.0", "1.4", "15.4", "7.4"},
          {"Average", "51.0", "1.2", "15.2", "7.2"},
          {"S-3", "49.8", "1.1", "15.0", "7.2"},
          {"Mean", "47.3", "0.8", "16.1", "8.9"},
          {"S-5", "49.2", "1.1", "15.1", "7.3"},
          {"Max", "55.2", "1.9", "13.1", "4.1"},
          {"S-7", "49.9", "1.2", "14.8", "7.1"}},
         {"S-1", "S-2", "S-3", "Mean", "S-5", "Max", "S-7"},
         {"Row 4 gives a summary statistic ('Average')"}},
        {"a laser export's reference values under each block's statistics",
         {{"IntStd", "Sample", "Na", "Ca", "La", "Ce"},
          {"33.7", "NIST612 - 1", "98500", "83800", "36.4", "39.2"},
          {"33.7", "NIST612 - 2", "104700", "85500", "35.2", "37.0"},
          {"33.7", "NIST612 - 3", "102600", "85900", "36.0", "38.6"},
          {"", "AVE", "101933", "85067", "35.9", "38.3"},
          {"", "STDEV", "3155", "1153", "0.6", "1.1"},
          {"", "Working", "GeoReM", "85100", "35.8", "38.7"},
          {"", "values", "", "", "0.7", "1.5"},
          {"", "Percent deviation from GEOREM", "", "", "100", "99"},
          {},
          {"35.8", "UA1 - 1", "28110", "3830", "41.2", "80.3"},
          {"35.8", "UA1 - 2", "28380", "3750", "40.9", "79.8"},
          {"", "AVE", "28245", "3790", "41.1", "80.1"},
          {"", "STDEV", "191", "57", "0.2", "0.4"},
          {"35.8", "UA2 - 1", "27350", "3910", "39.9", "77.1"},
          {"35.8", "UA2 - 2", "27420", "3880", "40.1", "77.6"}},
         {"NIST612 - 1", "NIST612 - 2", "NIST612 - 3", "UA1 - 1", "UA1 - 2", "UA2 - 1", "UA2 - 2"},
         {"3 rows under blocks' summary statistics give reference values or their deviations, the first row 7 "
          "('Working')"}},
        {"an XRF form's samples in columns beside its columns of zeros and its calculation",
         {{"Specimen", "23C-06B", "23C-06C", "23C-07A", "", "", "Constant", "Spec1*Constant", "Spec2*Constant"},
          {"SiO2", "47.69", "52.12", "45.06", "", "", "0.0961", "4.583", "5.008"},
          {"TiO2", "0.04", "0.01", "0.05", "", "", "0.3648", "0.0146", "0.0036"},
          {"Al2O3", "1.67", "0.84", "2.06", "", "", "0.0877", "0.1465", "0.0737"},
          {"MgO", "40.71", "37.71", "41.25", "", "", "0.0788", "3.2079", "2.9715"},
          {"CaO", "0.16", "0.08", "0.23", "", "", "0.3314", "0.053", "0.0265"},
          {"Total", "90.27", "90.76", "88.65", "0", "0", "Constant", "Spec1*Constant", "Spec2*Constant"},
          {"Fe2O3", "8.31", "7.82", "9.06", "0", "0", "", "", ""}},
         {"23C-06B", "23C-06C", "23C-07A"},
         {"3 rows hold calculations beside the analyses", "2 rows give no measured value"}},
        // What a mineral formula is reckoned by, written under the oxides' header: no
        // analysis, though its figures would pass for one (SiO2 60.08, MgO 40.30).
        {"a probe's spots above the oxides' molar masses and their cations and oxygens",
         {{"Spot", "SiO2", "TiO2", "Al2O3", "FeO", "MgO", "CaO", "Na2O"},
          {"Ol-1", "40.57", "0.01", "0.05", "11.14", "46.93", "0.21", "0.02"},
          {"Ol-2", "40.65", "0.02", "0.04", "10.89", "46.98", "0.19", "0.01"},
          {"Molar Mass", "60.0843", "79.866", "101.96128", "71.8464", "40.3044", "56.0794", "61.97894"},
          {"# Cations", "1", "1", "2", "1", "1", "1", "2"},
          {"#Oxygen", "2", "2", "3", "1", "1", "1", "1"},
          {"Oxygen to Cation Ratio", "2", "2", "1.5", "1", "1", "1", "0.5"}},
         {"Ol-1", "Ol-2"},
         {"4 rows hold calculations beside the analyses, the first row 4 ('Molar Mass')"}},
        // A laboratory's head lines in another order: the limits and the methods above
        // the units.
        {"the limits and the methods above the units",
         {{"Sample", "SiO2", "TiO2", "MgO", "Rb"},
          {"LOD", "0.01", "0.01", "0.01", "1"},
          {"Analysis Method", "FUS-ICP", "FUS-ICP", "FUS-ICP", "FUS-MS"},
          {"Units", "%", "%", "%", "ppb"},
          {"S-1", "49.1", "1.8", "7.1", "12"},
          {"S-2", "51.3", "1.2", "6.0", "25"}},
         {"S-1", "S-2"},
         {"Row 2 gives the columns' detection limits ('LOD')", "Row 3 names the columns' methods ('Analysis Method')",
          "Row 4 gives the columns' units (%, ppb)"}},
        // The same lines in the other languages the field writes, their accents kept.
        {"a limits line and statistics in Spanish",
         {{"Muestra", "SiO2", "TiO2", "Al2O3", "MgO"},
          {"M-1", "50,1", "1,2", "15,1", "7,1"},
          {"M-2", "49,9", "1,1", "14,9", "7,3"},
          {"Límite de detección", "0,01", "0,01", "0,01", "0,01"},
          {"Promedio", "50,0", "1,15", "15,0", "7,2"},
          {"Desviación estándar", "0,14", "0,07", "0,14", "0,14"}},
         {"M-1", "M-2"},
         {"Row 4 gives the columns' detection limits ('Límite de detección')",
          "2 rows below the last analysis give summary statistics"}},
        {"a limits line and statistics in French",
         {{"Échantillon", "SiO2", "TiO2", "Al2O3", "MgO"},
          {"E-1", "50.1", "1.2", "15.1", "7.1"},
          {"E-2", "49.9", "1.1", "14.9", "7.3"},
          {"Limite de détection", "0.01", "0.01", "0.01", "0.01"},
          {"Moyenne", "50.0", "1.15", "15.0", "7.2"},
          {"Écart-type", "0.14", "0.07", "0.14", "0.14"}},
         {"E-1", "E-2"},
         {"Row 4 gives the columns' detection limits ('Limite de détection')",
          "2 rows below the last analysis give summary statistics"}},
        {"a limits line and statistics in German",
         {{"Probe", "SiO2", "TiO2", "Al2O3", "MgO"},
          {"P-1", "50,1", "1,2", "15,1", "7,1"},
          {"P-2", "49,9", "1,1", "14,9", "7,3"},
          {"Nachweisgrenze", "0,01", "0,01", "0,01", "0,01"},
          {"Mittelwert", "50,0", "1,15", "15,0", "7,2"},
          {"Standardabweichung", "0,14", "0,07", "0,14", "0,14"}},
         {"P-1", "P-2"},
         {"Row 4 gives the columns' detection limits ('Nachweisgrenze')",
          "2 rows below the last analysis give summary statistics"}},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const NoAnalysisCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Files files = write_table(dir, QStringLiteral("case"), c.rows);
        for (const QString& path : {files.csv, files.workbook}) {
            for (const FileRoad& road : every_road_of_file(path)) {
                SCOPED_TRACE(traced(road));
                EXPECT_EQ(sample_names_of(road), expected_names(c.samples, road.workbook));
                for (const std::string& words : c.words) {
                    EXPECT_TRUE(says(road, QString::fromStdString(words))) << words;
                    EXPECT_EQ(warnings_holding(road, QString::fromStdString(words)), 1) << words;
                }
            }
        }
    }
}

// A units line under the laboratory's limits line gives the columns' units on every
// road: a trace element in ppb is read in ppm, as under a units line right below the
// header.
TEST(LayoutRecords, AUnitsLineUnderTheLimitsLineGivesTheColumnsUnits)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Rows rows{{"Sample", "SiO2", "MgO", "Rb"},
                    {"Detection Limit", "0.01", "0.01", "1"},
                    {"Units", "wt%", "wt%", "ppb"},
                    {"S-1", "49.1", "7.1", "12"},
                    {"S-2", "51.3", "6.0", "25"}};
    on_every_road(dir, "limits_then_units", rows, [](const FileRoad& road) {
        SCOPED_TRACE(traced(road));
        const std::vector<const Sample*> samples = samples_of(road);
        ASSERT_EQ(samples.size(), 2u);
        EXPECT_EQ(samples[0]->value("SiO2"), 49.1);
        EXPECT_NEAR(samples[0]->value("Rb").value_or(-1), 0.012, 1e-12);
    });
}

// A units line written in the words of the field's other languages ("% en peso",
// "% em peso", "% pds", "Masse-%") gives the mass fraction on every road, as the review
// reads those words: the line is no sample, and a trace element in % is read in ppm.
TEST(LayoutRecords, AUnitsLineInAnotherLanguageGivesItsUnitsOnEveryRoad)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const char* unit : {"% en peso", "% em peso", "% pds", "Masse-%", "Gew.-%"}) {
        SCOPED_TRACE(unit);
        const Rows rows{{"Muestra", "SiO2", "Rb"}, {"Unidad", unit, unit}, {"M-1", "49.1", "0.0012"}, {"M-2", "51.3", "0.0025"}};
        on_every_road(dir, "units_" + std::to_string(++n), rows, [](const FileRoad& road) {
            SCOPED_TRACE(traced(road));
            const std::vector<const Sample*> samples = samples_of(road);
            ASSERT_EQ(samples.size(), 2u);
            EXPECT_EQ(samples[0]->name, "M-1");
            EXPECT_EQ(samples[0]->value("SiO2"), 49.1);
            EXPECT_NEAR(samples[1]->value("Rb").value_or(-1), 25.0, 1e-9);
        });
    }
}

// Bromide named in the languages of a water's laboratories is the element's figure, as the
// bare symbol is: in mg/L in a water, with its unit or without, and the bare symbol in ppm
// in a rock, where it was once kept as written for want of a unit.
TEST(LayoutRecords, BromideNamedInAnyLanguageIsBromineOnEveryRoad)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const char* head : {"Br", "Bromide", "Bromide (mg/L)", "Bromuro", "Brometo Total", "BROMETO_TOTAL",
                             "Brometo (mg/L)", "Bromures", "Bromid", "Bromuri"}) {
        SCOPED_TRACE(head);
        // The ions with their unit and without: a water either way.
        for (const bool units : {true, false}) {
            const auto ion = [&](const char* name) { return std::string(name) + (units ? " (mg/L)" : ""); };
            const Rows water{{"Sample", ion("Ca"), ion("Na"), ion("Cl"), ion("SO4"), ion("HCO3"), head},
                             {"W-1", "40", "20", "30", "10", "150", "0.12"},
                             {"W-2", "41", "21", "31", "11", "151", "0.31"}};
            on_every_road(dir, "bromide_" + std::to_string(++n), water, [](const FileRoad& road) {
                SCOPED_TRACE(traced(road));
                const std::vector<const Sample*> samples = samples_of(road);
                ASSERT_EQ(samples.size(), 2u);
                EXPECT_EQ(samples[0]->value("Br"), 0.12);
                EXPECT_EQ(samples[1]->value("Br"), 0.31);
                EXPECT_EQ(samples[1]->value("Cl"), 31.0);
            });
        }
    }
    const Rows rock{{"Sample", "SiO2", "MgO", "Rb", "Br"}, {"R-1", "49.1", "7.1", "12", "0.8"}, {"R-2", "51.3", "6.0", "15", "1.6"}};
    on_every_road(dir, "bromine_rock", rock, [](const FileRoad& road) {
        SCOPED_TRACE(traced(road));
        const std::vector<const Sample*> samples = samples_of(road);
        ASSERT_EQ(samples.size(), 2u);
        EXPECT_EQ(samples[0]->value("Br"), 0.8);
        EXPECT_EQ(samples[1]->value("Rb"), 15.0);
        EXPECT_FALSE(says(road, QStringLiteral("'Br' names an element")));
    });
}

// The samples' column headed in the field's other languages is the samples' column on
// every road, without a question: Portuguese, French, Italian, German, Spanish with a
// number sign, Chinese and Japanese.
TEST(LayoutRecords, ASampleColumnHeadedInAnotherLanguageNamesTheSamples)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const char* head : {"Amostra", "Échantillon", "N° échantillon", "Campione", "Probenname", "Proben-Nr.",
                             "Nº muestra", "Código de muestra", "样品编号", "試料名"}) {
        SCOPED_TRACE(head);
        const Rows rows{{head, "SiO2", "MgO"}, {"A-1", "49.1", "7.1"}, {"A-2", "51.3", "6.0"}, {"A-3", "52.3", "5.0"}};
        on_every_road(dir, "sample_" + std::to_string(++n), rows, [&](const FileRoad& road) {
            SCOPED_TRACE(traced(road));
            EXPECT_EQ(sample_names_of(road), (QStringList{QStringLiteral("A-1"), QStringLiteral("A-2"), QStringLiteral("A-3")}));
            EXPECT_TRUE(says(road, QStringLiteral("Detected sample column: ") + quoted_text(QString::fromUtf8(head))));
        });
    }
}

// The values beside those lines: a code for no value is none, never a negative figure
// converted, and a real zero of an analysis stays a zero.
TEST(LayoutRecords, ACodeForNoValueIsMissingAndARealZeroIsKept)
{
    const Rows rows{{"SiteName", "Ca", "Mg", "Na", "Cl", "SO4", "NO3-N"},
                    {"BH1", "438", "260", "9", "24", "2120", "0.1"},
                    {"BH2", "42", "23", "-1", "-1", "15", "-1"},
                    {"BH3", "62", "0", "25", "15", "226", "0.3"}};
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Files files = write_table(dir, QStringLiteral("boreholes"), rows);
    for (const QString& path : {files.csv, files.workbook}) {
        for (const FileRoad& road : every_road_of_file(path)) {
            SCOPED_TRACE(traced(road));
            const std::vector<const Sample*> samples = samples_of(road);
            ASSERT_EQ(samples.size(), 3u);
            EXPECT_EQ(stored(*samples[1], QStringLiteral("Ca")), 42.0);
            EXPECT_EQ(stored(*samples[1], QStringLiteral("Na")), std::nullopt);
            EXPECT_EQ(stored(*samples[1], QStringLiteral("Cl")), std::nullopt);
            EXPECT_EQ(stored(*samples[1], QStringLiteral("NO3")), std::nullopt);
            EXPECT_EQ(stored(*samples[2], QStringLiteral("Mg")), 0.0);
            EXPECT_TRUE(says(road, QStringLiteral("Column 'Na': 1 cell(s) hold -1, the table's code for no value")));
        }
    }
    // One negative figure in one column is no table's code: kept as written.
    const Files once = write_table(dir, QStringLiteral("blank_corrected"),
                                   {{"SiteName", "Ca", "Mg", "Na"}, {"BH1", "438", "260", "9"}, {"BH2", "42", "-1", "11"}});
    for (const FileRoad& road : every_road_of_file(once.csv)) {
        SCOPED_TRACE(traced(road));
        ASSERT_EQ(samples_of(road).size(), 2u);
        EXPECT_EQ(stored(*samples_of(road)[1], QStringLiteral("Mg")), -1.0);
        EXPECT_FALSE(says(road, QStringLiteral("code for no value")));
    }
}

// An analysis that measured 0 is an analysis, on every road: assays at 0.00 under Au, Ag
// and Cu (a barren interval's 0, 0, 0, or 0 beside cells left empty), a lone column's 0
// and -0. A row of zeros is no analysis only where the table writes 0 as its code for a
// value not measured: the water whose major ions are all 0 where every other water
// gives them figures, told once, while the water beside it that measured no magnesium
// keeps its 0. A row of the table's negative code alone stays no analysis.
TEST(LayoutRecords, ARowOfZerosIsAnAnalysisUnlessTheTableWritesZeroAsItsCode)
{
    struct Case {
        const char* what;
        Rows rows;
        std::vector<std::string> samples;
        std::vector<std::pair<std::string, std::string>> zeros;  // sample, variable stored as 0
        bool told;                                               // a row said to give no measured value
    };
    const std::vector<Case> cases{
        {"assays at 0.00",
         {{"Sample", "Au", "Ag", "Cu"},
          {"D1", "1.2", "5", "120"},
          {"D2", "0", "", ""},
          {"D3", "0.4", "2", "85"},
          {"D4", "0", "0", "0"},
          {"D5", "2.6", "11", "310"}},
         {"D1", "D2", "D3", "D4", "D5"},
         {{"D2", "Au"}, {"D4", "Au"}, {"D4", "Ag"}, {"D4", "Cu"}},
         false},
        {"a lone column's 0 and -0",
         {{"Sample", "SiO2"}, {"S1", "50.1"}, {"S2", "48.7"}, {"S3", "52.3"}, {"S4", "61.0"}, {"S5", "0"}, {"S6", "-0"}},
         {"S1", "S2", "S3", "S4", "S5", "S6"},
         {{"S5", "SiO2"}, {"S6", "SiO2"}},
         false},
        {"a water's major ions all 0, beside a water without magnesium",
         {{"Station", "Ca", "Mg", "Na", "Cl", "SO4"},
          {"W-1", "38", "9.5", "21", "28", "19"},
          {"W-2", "0", "0", "0", "0", "0"},
          {"W-3", "40", "0", "22", "29", "20"},
          {"W-4", "41", "8.8", "20", "30", "18"}},
         {"W-1", "W-3", "W-4"},
         {{"W-3", "Mg"}},
         true},
        {"a water whose cells all hold the table's negative code",
         {{"Station", "Ca", "Mg", "Na"}, {"W-1", "38", "9.5", "21"}, {"W-2", "-999", "-999", "-999"}, {"W-3", "40", "-999", "22"}},
         {"W-1", "W-3"},
         {},
         true},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Files files = write_table(dir, QStringLiteral("zeros"), c.rows);
        for (const QString& path : {files.csv, files.workbook}) {
            for (const FileRoad& road : every_road_of_file(path)) {
                SCOPED_TRACE(traced(road));
                EXPECT_EQ(sample_names_of(road), expected_names(c.samples, road.workbook));
                for (const auto& [name, variable] : c.zeros) {
                    const std::vector<const Sample*> samples = samples_of(road);
                    const auto sample = std::find_if(samples.begin(), samples.end(), [&](const Sample* s) {
                        return s->name == QString::fromStdString(name);
                    });
                    ASSERT_NE(sample, samples.end()) << name;
                    EXPECT_EQ(stored(**sample, QString::fromStdString(variable)), 0.0) << name << " " << variable;
                }
                EXPECT_EQ(says(road, QStringLiteral("gives no measured value")), c.told);
            }
        }
    }
}

// A workbook's data dictionary names its variables down its first column as a table of
// samples in columns does, but its columns give each variable's group, type and unit in
// words: no road turns it into samples named "Group" and "Type". Its neighbours, tables
// whose columns across hold the samples' figures (beside a column of units, or with a
// limit "<0.01" among them), are still read turned.
TEST(LayoutRecords, ADataDictionaryIsNoTableOfSamplesInColumns)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Rows dictionary{{"Column", "Group", "Type", "Unit", "Limit"},
                          {"SiO2", "Major", "Decimal", "wt%", "0.01"},
                          {"TiO2", "Major", "Decimal", "wt%", "0.01"},
                          {"Na2O", "Major", "Decimal", "wt%", "0.02"},
                          {"K2O", "Major", "Decimal", "wt%", "0.01"},
                          {"Rb", "Trace", "Decimal", "ppm", "0.5"}};
    on_every_road(dir, "dictionary", dictionary, [](const FileRoad& road) {
        SCOPED_TRACE(traced(road));
        EXPECT_TRUE(samples_of(road).empty());
    });
    const Rows with_units{{"Sample", "BAS-1", "BAS-2", "Unit"},
                          {"SiO2", "49.1", "48.7", "wt%"},
                          {"TiO2", "1.8", "1.9", "wt%"},
                          {"Na2O", "2.6", "2.5", "wt%"},
                          {"K2O", "0.4", "0.3", "wt%"},
                          {"Rb", "<0.5", "12", "ppm"}};
    on_every_road(dir, "with_units", with_units, [](const FileRoad& road) {
        SCOPED_TRACE(traced(road));
        EXPECT_EQ(sample_names_of(road), (QStringList{QStringLiteral("BAS-1"), QStringLiteral("BAS-2")}));
    });
    const Rows with_limits{{"Sample", "BAS-1", "BAS-2", "BAS-3"},
                           {"SiO2", "49.1", "48.7", "51.0"},
                           {"TiO2", "1.8", "1.9", "1.2"},
                           {"Na2O", "2.6", "2.5", "3.0"},
                           {"K2O", "<0.01", "0.3", "0.6"}};
    on_every_road(dir, "with_limits", with_limits, [](const FileRoad& road) {
        SCOPED_TRACE(traced(road));
        EXPECT_EQ(sample_names_of(road).size(), 3);
    });
    // Its figures stored as texts with a decimal comma, as a sheet written where the comma
    // is the decimal mark holds them: turned on every road, the review too, as the same
    // table in rows is read.
    const Rows with_commas{{"Sample", "BAS-1", "BAS-2", "Unit"},
                           {"SiO2", "49,1", "48,7", "wt%"},
                           {"TiO2", "1,8", "1,9", "wt%"},
                           {"Na2O", "2,6", "2,5", "wt%"},
                           {"K2O", "0,4", "0,3", "wt%"},
                           {"Rb", "<0,5", "12", "ppm"}};
    const Rows in_rows_with_commas{{"Sample", "SiO2", "TiO2", "Na2O", "K2O", "Rb"},
                                   {"BAS-1", "49,1", "1,8", "2,6", "0,4", "<0,5"},
                                   {"BAS-2", "48,7", "1,9", "2,5", "0,3", "12"}};
    for (const auto& [stem, rows] : {std::pair{"with_commas", with_commas}, std::pair{"in_rows_with_commas", in_rows_with_commas}})
        on_every_road(dir, stem, rows, [&](const FileRoad& road) {
            SCOPED_TRACE(traced(road) + " " + stem);
            const std::vector<const Sample*> samples = samples_of(road);
            ASSERT_EQ(samples.size(), 2u);
            EXPECT_EQ(samples[0]->name, "BAS-1");
            EXPECT_EQ(samples[0]->value("SiO2"), 49.1);
            EXPECT_EQ(samples[1]->value("K2O"), 0.3);
            EXPECT_EQ(samples[1]->value("Rb"), 12.0);
        });
    // Figures written with a decimal comma are figures too; words are none.
    EXPECT_TRUE(detail::sideways_columns_hold_figures(
        {{QStringLiteral("SiO2"), QStringLiteral("49,1"), QStringLiteral("48,7"), QStringLiteral("wt%")},
         {QStringLiteral("TiO2"), QStringLiteral("1,8"), QStringLiteral("<0,01"), QStringLiteral("wt%")}}));
    EXPECT_FALSE(detail::sideways_columns_hold_figures(
        {{QStringLiteral("SiO2"), QStringLiteral("Major"), QStringLiteral("Decimal"), QStringLiteral("0.01")},
         {QStringLiteral("TiO2"), QStringLiteral("Major"), QStringLiteral("Decimal"), QStringLiteral("0.01")}}));
}


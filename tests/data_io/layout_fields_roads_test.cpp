// What names a field, on every road and in the review's first proposal alike: isotope
// headers with the mass before or after the element and an instrument's gas mode, a
// second column that names the samples in any language of the alias table, and one
// analysis written down a column of variables beside a column of units.

#include "table_roads.h"

#include "core/sample.h"
#include "data_io/recognition/header_recognition.h"
#include "qstring_printer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

using namespace varonite;
using namespace varonite::testing::table_roads;

namespace {

}  // namespace

TEST(LayoutFields, IsotopeHeadersNameTheirElementWhereverTheMassAndTheGasModeStand)
{
    struct Form {
        const char* la;
        const char* ce;
    };
    const Form forms[] = {
        {"139  La  [ He ]", "140  Ce  [ He ]"},
        {"139 La [ No Gas ]", "140 Ce [ No Gas ]"},
        {"139La [He]", "140Ce [He]"},
        {"La139 [ He ]", "Ce140 [ He ]"},
        {"La 139", "Ce 140"},
        {"139La", "140Ce"},
        {"La-139", "Ce-140"},
        // A mass shift written with an arrow, as a reaction cell's mode reports it.
        {"139 -> 155  La  [ O2 ]", "140 -> 156  Ce  [ O2 ]"},
        // A sector-field instrument's mass resolution beside the mass, or between the
        // element and its mass.
        {"La139(LR)", "Ce140(LR)"},
        {"La139 MR", "Ce140 MR"},
        {"La139_HR", "Ce140_HR"},
        {"LaMR139", "CeMR140"},
        {"139La(MR)", "140Ce(MR)"},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const Form& form : forms) {
        SCOPED_TRACE(form.la);
        const Files files = write_table(
            dir, QStringLiteral("isotopes_%1").arg(++n),
            {{"Sample", form.la, form.ce, "Nd"}, {"R-1", "20.5", "45.1", "22.0"}, {"R-2", "18.2", "40.3", "19.9"}});
        for (const FileRoad& road : every_road_of_file(files.csv)) {
            SCOPED_TRACE(traced(road));
            ASSERT_EQ(sample_names_of(road), (QStringList{QStringLiteral("R-1"), QStringLiteral("R-2")}));
            EXPECT_EQ(stored(*samples_of(road)[0], QStringLiteral("La")), 20.5);
            EXPECT_EQ(stored(*samples_of(road)[1], QStringLiteral("Ce")), 40.3);
        }
        for (const FileRoad& road : every_road_of_file(files.workbook)) {
            SCOPED_TRACE(traced(road));
            ASSERT_EQ(sample_names_of(road), (QStringList{QStringLiteral("R-1"), QStringLiteral("R-2")}));
            EXPECT_EQ(stored(*samples_of(road)[0], QStringLiteral("La")), 20.5);
            EXPECT_EQ(stored(*samples_of(road)[1], QStringLiteral("Ce")), 40.3);
        }
    }
}

// A survey's samples named by letters and a number ("RB10", "PB 15") across a sideways
// table: no rubidium or lead, as no isotope of either has such a mass. The table is read
// turned, each name a sample, on every road.
TEST(LayoutFields, ASampleNamedByTheLettersOfAnElementAndANumberIsNoIsotope)
{
    const Rows rows{{"IDENT", "AK-1", "RB 2", "RB10", "PB 15", "PB 16b"},
                    {"SiO2", "40.4", "48.6", "43.3", "59.4", "56.6"},
                    {"TiO2", "0.425", "0.26", "0.33", "0.815", "0.88"},
                    {"Na2O", "1.27", "1.34", "1.16", "2.33", "1.88"},
                    {"K2O", "6.05", "1.67", "0.71", "3.39", "2.37"},
                    {"La", "1200", "140", "285", "185", "130"},
                    {"Ce", "2500", "275", "550", "500", "310"},
                    {"Nd", "1100", "115", "220", "235", "140"},
                    {"Yb", "1.45", "55", "15", "4.9", "7.5"}};
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Files files = write_table(dir, QStringLiteral("survey"), rows);
    for (const QString& path : {files.csv, files.workbook}) {
        for (const FileRoad& road : every_road_of_file(path)) {
            SCOPED_TRACE(traced(road));
            ASSERT_EQ(sample_names_of(road), (QStringList{QStringLiteral("AK-1"), QStringLiteral("RB 2"),
                                                          QStringLiteral("RB10"), QStringLiteral("PB 15"),
                                                          QStringLiteral("PB 16b")}));
            const std::vector<const Sample*> samples = samples_of(road);
            EXPECT_EQ(stored(*samples[2], QStringLiteral("SiO2")), 43.3);
            EXPECT_EQ(stored(*samples[3], QStringLiteral("K2O")), 3.39);
            EXPECT_EQ(stored(*samples[4], QStringLiteral("Yb")), 7.5);
            EXPECT_EQ(stored(*samples[1], QStringLiteral("Rb")), std::nullopt);
        }
    }
}

// An ICP-MS batch export: the isotopes head the columns on the first line, and the line
// under it names the samples' column and what each column holds, the concentration
// (with its unit) and, in groups of columns, its relative deviation. Only the
// concentration is the element, converted to ppm; the deviations are no values of it,
// and the line of what the columns hold is no record.
TEST(LayoutFields, AnInstrumentExportReadsEachConcentrationUnderItsIsotopeOnEveryRoad)
{
    struct Case {
        const char* name;
        Rows rows;
    };
    const std::vector<Case> cases{
        {"groups of a concentration and its deviation",
         {{"", "", "139  La  [ He ]", "", "140  Ce  [ He ]", "", "146  Nd  [ No Gas ]", ""},
          {"Sample Name", "Type", "Conc. [ ppb ]", "Conc. RSD", "Conc. [ ppb ]", "Conc. RSD", "Conc. [ ppb ]",
           "Conc. RSD"},
          {"W-1", "Sample", "512", "2.5", "1210", "2.1", "701", "1.9"},
          {"W-2", "Sample", "731", "3.5", "1660", "2.2", "962", "2.0"},
          {"W-3", "Sample", "1020", "4.5", "2310", "2.3", "1330", "2.4"}}},
        {"a concentration under each isotope",
         {{"Sample", "139  La  [ No Gas ]", "140  Ce  [ No Gas ]", "146  Nd  [ No Gas ]"},
          {"Sample Name", "Conc. [ ppb ]", "Conc. [ ppb ]", "Conc. [ ppb ]"},
          {"W-1", "512", "1210", "701"},
          {"W-2", "731", "1660", "962"},
          {"W-3", "1020", "2310", "1330"}}},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Files files = write_table(dir, QStringLiteral("batch_export_%1").arg(++n), c.rows);
        for (const QString& path : {files.csv, files.workbook}) {
            for (const FileRoad& road : every_road_of_file(path)) {
                SCOPED_TRACE(traced(road));
                EXPECT_TRUE(road.left_out.isEmpty());
                EXPECT_TRUE(road.blocked.isEmpty());
                ASSERT_EQ(sample_names_of(road),
                          (QStringList{QStringLiteral("W-1"), QStringLiteral("W-2"), QStringLiteral("W-3")}));
                const std::vector<const Sample*> samples = samples_of(road);
                EXPECT_EQ(stored(*samples[0], QStringLiteral("La")), 0.512);
                EXPECT_EQ(stored(*samples[1], QStringLiteral("Ce")), 1.66);
                EXPECT_EQ(stored(*samples[2], QStringLiteral("Nd")), 1.33);
                // The deviations are kept under their own headers, never as a value of
                // the element.
                for (const Sample* sample : samples)
                    for (const auto& [key, value] : sample->chemistry)
                        if (key != u"La" && key != u"Ce" && key != u"Nd") {
                            EXPECT_TRUE(key.contains(QStringLiteral("RSD"))) << key.toStdString();
                        }
            }
        }
    }
}

// The same export's metals that no variable reads ("51  V  [ He ]", "54  Fe  [ He ]"):
// each concentration is the element in its unit, in a header of one line or of two; the
// internal standard's counts and a mass no isotope of the element has are no element.
TEST(LayoutFields, AnInstrumentExportsMetalsAreTheElementsUnderTheirIsotopes)
{
    const std::vector<Rows> tables{
        {{"Sample", "51  V  [ He ]", "54  Fe  [ He ]", "139  La  [ He ]", "115  In ( ISTD )  [ He ]", "50  Fe  [ He ]"},
         {"Sample Name", "Conc. [ ppm ]", "Conc. [ ppm ]", "Conc. [ ppm ]", "CPS", "Conc. [ ppm ]"},
         {"W-1", "0.0012", "0.215", "0.51", "812345", "0.3"},
         {"W-2", "0.0016", "0.284", "0.73", "809876", "0.4"}},
        {{"Sample", "51  V  [ He ]", "54  Fe  [ He ]", "139  La  [ He ]", "115  In ( ISTD )  [ He ]", "50  Fe  [ He ]"},
         {"W-1", "0.0012", "0.215", "0.51", "812345", "0.3"},
         {"W-2", "0.0016", "0.284", "0.73", "809876", "0.4"}},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const Rows& rows : tables) {
        SCOPED_TRACE(n == 0 ? "a header of two lines" : "a header of one line");
        const Files files = write_table(dir, QStringLiteral("metals_%1").arg(++n), rows);
        for (const QString& path : {files.csv, files.workbook}) {
            for (const FileRoad& road : every_road_of_file(path)) {
                SCOPED_TRACE(traced(road));
                ASSERT_EQ(sample_names_of(road), (QStringList{QStringLiteral("W-1"), QStringLiteral("W-2")}));
                const std::vector<const Sample*> samples = samples_of(road);
                EXPECT_EQ(stored(*samples[0], QStringLiteral("V")), 0.0012);
                EXPECT_EQ(stored(*samples[1], QStringLiteral("Fe")), 0.284);
                EXPECT_EQ(stored(*samples[1], QStringLiteral("La")), 0.73);
                EXPECT_EQ(stored(*samples[0], QStringLiteral("In")), std::nullopt);
            }
        }
    }
}

// A water laboratory's report names its columns on one line and their units on the next:
// a column no variable reads ("NPOC", "TN") keeps its name beside its unit, never the unit
// alone, while the ions under theirs are read in it.
TEST(LayoutFields, ANameNoVariableReadsOverItsUnitKeepsItsName)
{
    const Rows rows{{"", "NPOC", "TN", "Ca", "Mg", "Na", "Cl", "SO4"},
                    {"Sample ID", "mg/L", "mg/L", "mg/L", "mg/L", "mg/L", "mg/L", "mg/L"},
                    {"W-1", "3.7", "2.5", "94", "97", "586", "968", "240"},
                    {"W-2", "3.6", "1.0", "58", "88", "371", "454", "73"}};
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Files files = write_table(dir, QStringLiteral("report"), rows);
    for (const QString& path : {files.csv, files.workbook}) {
        for (const FileRoad& road : every_road_of_file(path)) {
            SCOPED_TRACE(traced(road));
            ASSERT_EQ(sample_names_of(road), (QStringList{QStringLiteral("W-1"), QStringLiteral("W-2")}));
            const std::vector<const Sample*> samples = samples_of(road);
            EXPECT_EQ(stored(*samples[0], QStringLiteral("Ca")), 94);
            // Under its name and its unit, as the road joins a header's two lines
            // ("NPOC (mg/L)", the review's "NPOC | mg/L").
            const auto named = [&](const Sample& sample, const char* name) -> std::optional<double> {
                for (const auto& [key, value] : sample.chemistry)
                    if (key.startsWith(QLatin1String(name)) && key.contains(QStringLiteral("mg/L"))) return value;
                return std::nullopt;
            };
            EXPECT_EQ(named(*samples[1], "NPOC"), 3.6);
            EXPECT_EQ(named(*samples[0], "TN"), 2.5);
            EXPECT_EQ(stored(*samples[0], QStringLiteral("mg/L")), std::nullopt);
        }
    }
}

TEST(LayoutFields, ASecondColumnThatNamesTheSamplesIsKeptAsTextInEveryLanguage)
{
    const std::pair<const char*, const char*> pairs[] = {
        {"Sample", "Muestra"}, {"Muestra", "Sample"}, {"Sample", "Sample Name"},
        {"Codigo", "Muestra"}, {"Sample No", "Name"},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const auto& [first, second] : pairs) {
        SCOPED_TRACE(std::string(first) + " beside " + second);
        const Rows rows{{first, second, "Ca", "Mg", "Na", "Cl", "SO4", "HCO3"},
                        {"L-101", "P-01", "61.2", "12.4", "25.1", "30.5", "41.0", "210"},
                        {"L-102", "P-02", "55.8", "10.9", "31.4", "38.2", "35.6", "196"}};
        // The column the detector takes names the samples on every road.
        const std::optional<QString> naming =
            detect_columns({QString::fromUtf8(first), QString::fromUtf8(second)}).sample;
        ASSERT_TRUE(naming);
        const bool first_names = *naming == QString::fromUtf8(first);
        const QStringList names = first_names ? QStringList{QStringLiteral("L-101"), QStringLiteral("L-102")}
                                              : QStringList{QStringLiteral("P-01"), QStringLiteral("P-02")};
        const QString other = QString::fromUtf8(first_names ? second : first);
        const Files files = write_table(dir, QStringLiteral("two_names_%1").arg(++n), rows);
        for (const QString& path : {files.csv, files.workbook}) {
            for (const FileRoad& road : every_road_of_file(path)) {
                SCOPED_TRACE(traced(road));
                EXPECT_TRUE(road.blocked.isEmpty());
                ASSERT_EQ(sample_names_of(road), names);
                const Sample& sample = *samples_of(road).front();
                EXPECT_EQ(stored(sample, QStringLiteral("Ca")), 61.2);
                // The other column is kept as text (under its header, numbered where the
                // review's identifier takes that header).
                const QString other_name = first_names ? QStringLiteral("P-01") : QStringLiteral("L-101");
                EXPECT_TRUE(std::any_of(sample.extra_values.begin(), sample.extra_values.end(), [&](const auto& entry) {
                    return entry.first.startsWith(other) && entry.second == other_name;
                }));
            }
        }
    }
}

// A laboratory workbook whose sheets each name their waters twice is never blocked on it.
TEST(LayoutFields, EverySheetThatNamesItsSamplesTwiceIsRead)
{
    const Rows header{{"Sample", "Muestra", "Ca", "Mg", "Na", "K", "Cl", "SO4", "HCO3"}};
    Rows wells = header;
    wells.push_back({"L-101", "P-01", "61.2", "12.4", "25.1", "3.2", "30.5", "41.0", "210"});
    wells.push_back({"L-102", "P-02", "55.8", "10.9", "31.4", "2.9", "38.2", "35.6", "196"});
    Rows springs = header;
    springs.push_back({"L-201", "M-01", "42.1", "8.7", "12.3", "1.8", "14.9", "22.4", "160"});
    springs.push_back({"L-202", "M-02", "47.5", "9.2", "15.0", "2.1", "18.3", "25.1", "171"});
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = write_sheets(dir, QStringLiteral("laboratorio.xlsx"), {{"Pozos", wells}, {"Manantiales", springs}});
    for (const FileRoad& road : every_road_of_file(path)) {
        SCOPED_TRACE(traced(road));
        EXPECT_TRUE(road.blocked.isEmpty());
        ASSERT_EQ(road.datasets.size(), 2u);
        EXPECT_EQ(road.datasets[0].samples.size(), 2u);
        EXPECT_EQ(road.datasets[1].samples.size(), 2u);
    }
}

TEST(LayoutFields, OneAnalysisWithAUnitColumnIsOneSampleReadInItsUnits)
{
    struct Case {
        const char* name;
        Rows rows;
    };
    const std::vector<Case> cases{
        {"English head",
         {{"Element", "Value", "Unit"},
          {"SiO2", "50.2", "wt%"},
          {"Na2O", "3.1", "%"},
          {"K2O", "0.9", "wt.%"},
          {"La", "20", "ppm"},
          {"Ce", "45000", "ppb"},
          {"Yb", "2.1", "mg/kg"}}},
        {"Spanish head",
         {{"Elemento", "Valor", "Unidad"},
          {"SiO2", "50.2", "%"},
          {"Na2O", "3.1", "%"},
          {"K2O", "0.9", "%"},
          {"La", "20", "ppm"},
          {"Ce", "45", "ppm"},
          {"Yb", "2100", "ppb"}}},
        {"a laboratory's words",
         {{"Analyte", "Result", "Units"},
          {"SiO2", "50.2", "wt%"},
          {"Na2O", "3.1", "wt%"},
          {"K2O", "0.9", "wt%"},
          {"La", "20", "ppm"},
          {"Ce", "45", "ppm"},
          {"Yb", "2.1", "ppm"}}},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Files files = write_table(dir, QStringLiteral("unit_column_%1").arg(++n), c.rows);
        for (const QString& path : {files.csv, files.workbook}) {
            for (const FileRoad& road : every_road_of_file(path)) {
                SCOPED_TRACE(traced(road));
                const std::vector<const Sample*> samples = samples_of(road);
                ASSERT_EQ(samples.size(), 1u);
                EXPECT_EQ(stored(*samples[0], QStringLiteral("SiO2")), 50.2);
                EXPECT_EQ(stored(*samples[0], QStringLiteral("Na2O")), 3.1);
                EXPECT_EQ(stored(*samples[0], QStringLiteral("K2O")), 0.9);
                EXPECT_EQ(stored(*samples[0], QStringLiteral("La")), 20.0);
                EXPECT_EQ(stored(*samples[0], QStringLiteral("Ce")), 45.0);
                EXPECT_EQ(stored(*samples[0], QStringLiteral("Yb")), 2.1);
            }
        }
    }
}

// Names from wherever the table gives them, on every road and in the review as the
// window opens it, which blocks none of these sheets: a run naming its reference
// materials in one column and its samples in another, a column of names under an
// empty header cell (a table written by R keeps its row names so), and beside them the
// readings the rules were written for.
TEST(LayoutFields, NamesComeFromTheColumnThatGivesThemAndNoSheetIsBlockedForIt)
{
    struct Case {
        const char* name;
        Rows rows;
        QStringList names;
        const char* said;  // words of the report, on every road
        const char* kept;  // a column kept as text, with the first sample's text in it
        const char* kept_text;
    };
    const Case cases[] = {
        // The standards have a name only in SampleNo; the samples in SampleID.
        {"names split over two columns",
         {{"Time", "SampleNo", "SampleID", "La", "Ce", "Nd"},
          {"12:48", "WG-1", "", "61.2", "115", "48"},
          {"13:01", "RUN-7", "20173120729", "6.14", "11.4", "5.57"}},
         {"WG-1", "20173120729"},
         "took its name from column 'SampleNo'",
         "SampleNo",
         "WG-1"},
        // Both columns give every name: the detected one names them, the other is text.
        {"both columns give every name",
         {{"Time", "SampleNo", "SampleID", "La", "Ce", "Nd"},
          {"12:48", "WG-1", "S-1", "61.2", "115", "48"},
          {"13:01", "RUN-7", "S-2", "6.14", "11.4", "5.57"}},
         {"S-1", "S-2"},
         "also names the samples",
         "SampleNo",
         "WG-1"},
        // The header over an instrument's block names the samples, but its column holds the
        // run's warnings, sentences on some rows and nothing on the rest: the column under
        // it that names every run names the samples, and the warnings are kept as text.
        {"a run's warnings under the first header that names the samples",
         {{"Sample", "Sample Name", "La", "Ce", "Nd"},
          {"52  Cr  [ He ] :  CPS RSD value = 6.25 is over the allowed maximum = 5.00", "BHVO-2", "15.2", "37.5",
           "24.5"},
          {"", "FU-1", "6.14", "11.4", "5.57"},
          {"140  Ce  [ No Gas ] :  Concentration value = 74.25 is over the calibration range", "FU-2", "61.2", "115", "48"}},
         {"BHVO-2", "FU-1", "FU-2"},
         "the samples were named from 'Sample Name'",
         "Sample",
         "52  Cr  [ He ] :  CPS RSD value = 6.25 is over the allowed maximum = 5.00"},
        // Names in column A under an empty A1.
        {"names under an empty header cell",
         {{"", "SiO2", "TiO2", "Al2O3", "Na2O", "K2O"},
          {"MI-1", "50.1", "1.2", "15.1", "3.1", "1.2"},
          {"MI-2", "51.2", "1.1", "15.3", "3.2", "1.3"}},
         {"MI-1", "MI-2"},
         "which has no header, holds a different text in every row and gives the sample names",
         nullptr,
         nullptr},
        // A header names the samples: the column without a header is kept under the name
        // of its place, and names nothing.
        {"an unheaded column beside a named one",
         {{"Sample", "", "SiO2", "Na2O", "K2O"},
          {"A-1", "rim", "50.1", "3.1", "1.2"},
          {"A-2", "core", "51.2", "3.2", "1.3"}},
         {"A-1", "A-2"},
         "Column 2 has no header: its values were imported under the name 'Column 2'.",
         "Column 2",
         "rim"},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Files files = write_table(dir, QStringLiteral("names_%1").arg(++n), c.rows);
        for (const QString& path : {files.csv, files.workbook}) {
            for (const FileRoad& road : every_road_of_file(path)) {
                SCOPED_TRACE(traced(road));
                EXPECT_TRUE(road.blocked.isEmpty());
                EXPECT_TRUE(road.left_out.isEmpty());
                ASSERT_EQ(sample_names_of(road), c.names);
                const Sample& first = *samples_of(road).front();
                EXPECT_TRUE(first.value(QStringLiteral("SiO2")) || first.value(QStringLiteral("La")));
                EXPECT_TRUE(says(road, QString::fromUtf8(c.said)));
                if (c.kept == nullptr) continue;
                const auto kept = first.extra_values.find(QString::fromUtf8(c.kept));
                ASSERT_NE(kept, first.extra_values.end());
                EXPECT_EQ(kept->second, QString::fromUtf8(c.kept_text));
            }
        }
    }
    // Texts that repeat under an empty header cell (each row's rock type) name no
    // samples, and nothing says they differ in every row: the column is kept as text.
    const Files repeated = write_table(dir, QStringLiteral("names_repeated"),
                                       {{"", "SiO2", "Na2O", "K2O"},
                                        {"basalt", "50.1", "3.1", "1.2"},
                                        {"basalt", "51.2", "3.2", "1.3"},
                                        {"andesite", "58.3", "3.6", "1.9"}});
    for (const QString& path : {repeated.csv, repeated.workbook}) {
        for (const FileRoad& road : every_road_of_file(path)) {
            SCOPED_TRACE(traced(road));
            EXPECT_TRUE(road.blocked.isEmpty());
            const std::vector<const Sample*> samples = samples_of(road);
            ASSERT_EQ(samples.size(), 3u);
            for (const Sample* sample : samples) {
                EXPECT_FALSE(sample->name.contains(QStringLiteral("basalt")) || sample->name.contains(QStringLiteral("andesite")))
                    << sample->name.toStdString();
            }
            EXPECT_EQ(samples[2]->value(QStringLiteral("SiO2")), 58.3);
            EXPECT_FALSE(says(road, QStringLiteral("holds a different text in every row")));
        }
    }
}

// A table written by R: the empty first header cell over its row names.
TEST(LayoutFields, RowNamesOfATableWrittenByRNameTheSamples)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("r_table.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\"\",\"SiO2\",\"TiO2\",\"Al2O3\",\"Na2O\",\"K2O\"\n\"S-01\",50.1,1.2,15.1,3.1,1.2\n"
               "\"S-02\",51.2,1.1,15.3,3.2,1.3\n");
    file.close();
    for (const FileRoad& road : every_road_of_file(path)) {
        SCOPED_TRACE(traced(road));
        EXPECT_EQ(sample_names_of(road), (QStringList{QStringLiteral("S-01"), QStringLiteral("S-02")}));
        EXPECT_FALSE(says(road, QStringLiteral("not imported")));
    }
    const auto written = [&](const QString& name, const char* bytes) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    };
    // R's write.table writes spaces between its fields and, with the row names, a header
    // one field short: the names are the first field of each record.
    const QString spaced =
        written(QStringLiteral("r_spaced.csv"), "\"SiO2\" \"TiO2\" \"Al2O3\" \"Na2O\" \"K2O\"\n"
                                                "\"S-01\" 50.1 1.2 15.1 3.1 1.2\n\"S-02\" 51.2 1.1 15.3 3.2 1.3\n");
    // Without the row names, the header names every field.
    const QString plain = written(QStringLiteral("r_plain.csv"),
                                  "\"Sample\" \"SiO2\" \"TiO2\" \"Al2O3\" \"Na2O\" \"K2O\" \"locality\"\n"
                                  "\"S-01\" 50.1 1.2 15.1 3.1 1.2 \"Dee valley\"\n\"S-02\" 51.2 1.1 15.3 3.2 1.3 \"Don\"\n");
    // Written with a decimal comma (dec=","), its commas divide no field: with the empty
    // cell over the row names, and with the header one field short.
    const QString comma_named =
        written(QStringLiteral("r_comma_named.csv"), "\"\" \"SiO2\" \"TiO2\" \"Al2O3\" \"Na2O\" \"K2O\"\n"
                                                     "\"S-01\" 50,1 1,2 15,1 3,1 1,2\n\"S-02\" 51,2 1,1 15,3 3,2 1,3\n");
    const QString comma_short =
        written(QStringLiteral("r_comma_short.csv"), "\"SiO2\" \"TiO2\" \"Al2O3\" \"Na2O\" \"K2O\"\n"
                                                     "\"S-01\" 50,1 1,2 15,1 3,1 1,2\n\"S-02\" 51,2 1,1 15,3 3,2 1,3\n");
    for (const QString& file_path : {spaced, plain, comma_named, comma_short}) {
        for (const FileRoad& road : every_road_of_file(file_path)) {
            SCOPED_TRACE(traced(road));
            EXPECT_EQ(sample_names_of(road), (QStringList{QStringLiteral("S-01"), QStringLiteral("S-02")}));
            ASSERT_EQ(samples_of(road).size(), 2u);
            EXPECT_EQ(samples_of(road)[1]->value(QStringLiteral("SiO2")), 51.2);
            EXPECT_EQ(samples_of(road)[1]->value(QStringLiteral("K2O")), 1.3);
            EXPECT_EQ(says(road, QStringLiteral("names one field fewer than the records under it")),
                      file_path == spaced || file_path == comma_short);
        }
    }
    // Numbers under the empty cell (a row index) name nothing: the rows are named as
    // those of a table without a name column are.
    const Files numbered = write_table(dir, QStringLiteral("r_index"),
                                       {{"", "SiO2", "Na2O", "K2O"}, {"1", "50.1", "3.1", "1.2"}, {"2", "51.2", "3.2", "1.3"}});
    for (const FileRoad& road : every_road_of_file(numbered.csv)) {
        SCOPED_TRACE(traced(road));
        EXPECT_FALSE(says(road, QStringLiteral("gives the sample names")));
        ASSERT_EQ(samples_of(road).size(), 2u);
        EXPECT_EQ(samples_of(road).front()->value(QStringLiteral("SiO2")), 50.1);
    }
}

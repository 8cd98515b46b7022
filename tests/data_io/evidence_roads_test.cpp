// Each rule of reading speaks only where its evidence stands, on every road a table may
// take (the CSV roads, the workbook quick roads and the Excel review as the window opens
// it), beside the sound reading of the table the rule was written for: a units row
// before a sheet's name, a water judged by the columns that hold values, a mark of a
// statistic that is a sample's name, thousands in a worksheet of number cells, a
// normalised trace element, a percentage over 100 %, a record cut short, NUL bytes over
// a line end, a stray figure under a table, and values no analysis holds.

#include "table_roads.h"

#include "core/sample.h"
#include "qstring_printer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

using namespace varonite;
using namespace varonite::testing::table_roads;

namespace {

const Sample* named(const FileRoad& road, const char* name)
{
    for (const Sample* sample : samples_of(road))
        if (sample->name == QString::fromUtf8(name)) return sample;
    return nullptr;
}

// What one sample of a table stores under one key on every road.
struct Expect {
    const char* sample;
    const char* key;
    std::optional<double> value;  // none: nothing stored under the key
};

struct Case {
    const char* name;
    Rows rows;
    std::vector<Expect> expected;
    const char* said = nullptr;  // words every road gives
    const char* sheet = "Datos";
    const char* stem = nullptr;  // the files' name, where it speaks
    bool csv = true;
};

void check(const std::vector<Case>& cases)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString stem = c.stem ? QString::fromUtf8(c.stem) : QStringLiteral("evidence_%1").arg(++n);
        QTemporaryDir own;
        const Files files = write_table(own, stem, c.rows, QString::fromUtf8(c.sheet));
        QStringList paths{files.workbook};
        if (c.csv) paths.prepend(files.csv);
        for (const QString& path : paths) {
            for (const FileRoad& road : every_road_of_file(path)) {
                SCOPED_TRACE(traced(road));
                EXPECT_TRUE(road.blocked.isEmpty());
                for (const Expect& e : c.expected) {
                    const Sample* sample = named(road, e.sample);
                    ASSERT_NE(sample, nullptr) << e.sample;
                    const std::optional<double> stored = sample->value(QString::fromUtf8(e.key));
                    if (!e.value) {
                        EXPECT_FALSE(stored.has_value()) << e.key << " " << stored.value_or(0.0);
                        continue;
                    }
                    ASSERT_TRUE(stored.has_value()) << e.key;
                    EXPECT_NEAR(*stored, *e.value, 1e-9 * std::max(1.0, std::abs(*e.value))) << e.key;
                }
                if (c.said) {
                    EXPECT_TRUE(says(road, QString::fromUtf8(c.said))) << c.said;
                }
            }
        }
    }
}

}  // namespace

TEST(EvidenceRoads, AUnitsRowBeforeTheNamesAndAnElementOverItsUnit)
{
    check({
        // The sheet's name says ppb, the units row under the header ppm: the row is
        // nearer the cells.
        {"a units row before the sheet's name",
         {{"Sample", "La", "Ce"}, {"Unit", "ppm", "ppm"}, {"S1", "10", "20"}},
         {{"S1", "La", 10.0}},
         nullptr,
         "ppb",
         nullptr,
         false},
        {"the sheet's name where no units row speaks",
         {{"Sample", "La", "Ce"}, {"S1", "10", "20"}},
         {{"S1", "La", 0.01}},
         nullptr,
         "ppb",
         nullptr,
         false},
        {"a units row before the file's name",
         {{"Sample", "La", "Ce"}, {"Unit", "ppm", "ppm"}, {"S1", "10", "20"}},
         {{"S1", "La", 10.0}},
         nullptr,
         "Datos",
         "trace_ppb"},
        // A laboratory's element line over its units line: the elements keep their
        // names, and each its unit (µg/L of vanadium is converted to mg/L).
        {"an element line over a units line",
         {{"", "", "Cl-", "SO4=", "Ca", "Mg", "Na", "K", "Al", "Fe", "V"},
          {"Lab. ID", "Sample ID", "mg/l", "mg/l", "mg/L", "mg/L", "mg/L", "mg/L", "mg/L", "mg/L", "ug/L"},
          {"L1", "W-1", "12.1", "20.3", "30.1", "5.2", "10.1", "2.1", "0.05", "0.12", "3.1"}},
         {{"W-1", "Ca", 30.1}, {"W-1", "SO4", 20.3}, {"W-1", "V", 0.0031}, {"W-1", "mg/L", std::nullopt}},
         nullptr,
         "Datos",
         nullptr,
         true},
    });
}

TEST(EvidenceRoads, ABasisInAUnitsRowOrInAHeaderIsApplied)
{
    check({
        // A units row that gives the basis: sulphate as S, nitrate as N.
        {"a units row with a basis",
         {{"Sample", "SO4", "NO3"}, {"", "mg/L SO4-S", "mg/L NO3-N"}, {"W1", "16", "2"}},
         {{"W1", "SO4", 47.94011228945727}, {"W1", "NO3", 8.853287641893338}},
         nullptr},
        {"a units row without a basis",
         {{"Sample", "SO4", "NO3"}, {"", "mg/L", "mg/L"}, {"W1", "16", "2"}},
         {{"W1", "SO4", 16.0}, {"W1", "NO3", 2.0}},
         nullptr},
        // The basis in a header's own words, on the review's road too.
        {"a header's basis",
         {{"Sample", "Ca_mg_L", "Mg_mg_L", "Na_mg_L", "Cl_mg_L", "SO4_S_mg_L", "HCO3_mg_L"},
          {"W1", "40", "12", "23", "35", "16", "122"}},
         {{"W1", "SO4", 47.94011228945727}, {"W1", "Ca", 40.0}},
         nullptr},
    });
    // The units row is no sample on any road.
    QTemporaryDir dir;
    const Files files = write_table(dir, QStringLiteral("basis_row"),
                                    {{"Sample", "SO4", "NO3"}, {"", "mg/L SO4-S", "mg/L NO3-N"}, {"W1", "16", "2"}, {"W2", "8", "1"}});
    for (const QString& path : {files.csv, files.workbook})
        for (const FileRoad& road : every_road_of_file(path))
            EXPECT_EQ(sample_names_of(road), (QStringList{QStringLiteral("W1"), QStringLiteral("W2")})) << traced(road);
}

TEST(EvidenceRoads, AnElementOverItsUnitKeepsItsName)
{
    // Aluminium, in the water's own mg/L, is kept under a header that names it (the
    // quick roads join the lines as "Al (mg/L)", the review as "Al | mg/L").
    QTemporaryDir dir;
    const Files files = write_table(dir, QStringLiteral("metals"),
                                    {{"", "", "Cl-", "SO4=", "Ca", "Mg", "Na", "K", "Al", "Fe"},
                                     {"Lab. ID", "Sample ID", "mg/l", "mg/l", "mg/L", "mg/L", "mg/L", "mg/L", "mg/L", "mg/L"},
                                     {"L1", "W-1", "12.1", "20.3", "30.1", "5.2", "10.1", "2.1", "0.05", "0.12"}});
    for (const QString& path : {files.csv, files.workbook})
        for (const FileRoad& road : every_road_of_file(path)) {
            SCOPED_TRACE(traced(road));
            const Sample* water = named(road, "W-1");
            ASSERT_NE(water, nullptr);
            QStringList aluminium;
            for (const auto& [key, value] : water->chemistry)
                if (key.startsWith(u"Al") && value == 0.05) aluminium.append(key);
            EXPECT_EQ(aluminium.size(), 1) << aluminium.join(u',').toStdString();
        }
}

TEST(EvidenceRoads, AWaterIsJudgedByTheColumnsThatHoldValues)
{
    check({
        // A trace-element table in a file named ppm that heads Cl and SO4 with no value
        // in them: a rock's, and its K the rock's potassium.
        {"empty ion columns beside a rock's traces",
         {{"Sample", "K", "Rb", "Sr", "Ba", "La", "Ce", "Cl", "SO4"},
          {"B1", "4068", "9.5", "310", "120", "8.1", "19.5", "", ""},
          {"B2", "4100", "9.6", "311", "121", "8.2", "19.6", "", ""}},
         {{"B1", "K", 4068.0}},
         nullptr,
         "Datos",
         "trace_ppm"},
        // The same columns holding a water's values: its potassium is an ion.
        {"a water's ions",
         {{"Sample", "Ca", "Mg", "Na", "K", "Cl", "SO4", "HCO3"}, {"W1", "40", "12", "23", "3", "35", "48", "122"}},
         {{"W1", "K", 3.0}, {"W1", "Cl", 35.0}},
         nullptr},
    });
}

TEST(EvidenceRoads, AMarkOfAStatisticNamesARowOfStatisticsOnlyWhereItStandsAsOne)
{
    check({
        // "Ave" with analyses above and below it is a sample's name.
        {"a sample named Ave",
         {{"Sample", "SiO2", "Na2O", "K2O"}, {"Bas", "50.1", "3.1", "1.2"}, {"Ave", "51.2", "3.2", "1.3"}, {"Kil", "49.8", "3.0", "1.1"}},
         {{"Ave", "SiO2", 51.2}, {"Kil", "SiO2", 49.8}},
         nullptr},
        // A mean under the analyses, and means under groups, are statistics.
        {"a mean under the analyses",
         {{"Sample", "SiO2", "Na2O", "K2O"}, {"Bas", "50.1", "3.1", "1.2"}, {"Kil", "49.8", "3.0", "1.1"}, {"Mean", "49.95", "3.05", "1.15"}},
         {{"Bas", "SiO2", 50.1}},
         "summary statistic"},
        {"means under groups",
         {{"Sample", "SiO2", "Na2O", "K2O"},
          {"A1", "50.1", "3.1", "1.2"},
          {"A2", "50.3", "3.1", "1.2"},
          {"Mean", "50.2", "3.1", "1.2"},
          {"B1", "49.8", "3.0", "1.1"},
          {"B2", "49.6", "3.0", "1.1"},
          {"Mean", "49.7", "3.0", "1.1"}},
         {{"B1", "SiO2", 49.8}},
         "summary statistic"},
    });
    // The means are no samples.
    QTemporaryDir dir;
    const Files files = write_table(dir, QStringLiteral("groups"),
                                    {{"Sample", "SiO2", "Na2O", "K2O"},
                                     {"A1", "50.1", "3.1", "1.2"},
                                     {"A2", "50.3", "3.1", "1.2"},
                                     {"Mean", "50.2", "3.1", "1.2"},
                                     {"B1", "49.8", "3.0", "1.1"},
                                     {"B2", "49.6", "3.0", "1.1"},
                                     {"Mean", "49.7", "3.0", "1.1"}});
    for (const FileRoad& road : every_road_of_file(files.csv)) EXPECT_EQ(samples_of(road).size(), 4u) << traced(road);
}

TEST(EvidenceRoads, AThousandsCommaInAWorksheetOfNumberCellsAndANormalisedTraceElement)
{
    check({
        // No text of the worksheet writes a decimal comma, and its numbers are number
        // cells: "1,037" is a number written with its thousands comma.
        {"a worksheet of number cells",
         {{"Sample", "SiO2", "Ba"}, {"R1", "50.1", "1,037"}, {"R2", "50.2", "985"}},
         {{"R1", "Ba", 1037.0}, {"R2", "Ba", 985.0}},
         nullptr,
         "Datos",
         nullptr,
         false},
        // A worksheet whose texts write decimal commas reads the comma as decimal.
        {"a worksheet of decimal commas",
         {{"Sample", "SiO2", "Ba"}, {"R1", "45,5", "1,037"}, {"R2", "46,1", "985"}},
         {{"R1", "Ba", 1.037}, {"R1", "SiO2", 45.5}},
         nullptr,
         "Datos",
         nullptr,
         false},
        // A chondrite-normalised La is a ratio, never lanthanum; a normalised SiO2 is
        // the rock's silica recalculated.
        {"a normalised trace element",
         {{"Sample", "La norm", "SiO2"}, {"S1", "84.4", "50.1"}},
         {{"S1", "La", std::nullopt}, {"S1", "La norm", 84.4}},
         "normalised columns 'La norm'"},
        {"a normalised oxide",
         {{"Sample", "SiO2 norm", "Al2O3", "Na2O", "K2O"}, {"R-1", "50.9", "15.4", "3.2", "1.2"}},
         {{"R-1", "SiO2", 50.9}},
         nullptr},
    });
}

TEST(EvidenceRoads, ATableOfOneVariableWhoseNamesReadAsElementsIsNeverTurned)
{
    Rows rows{{"Sample", "La"}};
    const char* names[] = {"Y1", "Ce", "B1", "Nd", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho",
                           "Er", "Tm", "Yb", "Lu", "Sc", "V",  "Cr", "Co", "Ni", "Cu"};
    for (int i = 0; i < 20; ++i) rows.push_back({names[i], std::to_string(11 + i)});
    check({{"twenty samples named like elements", rows, {{"Ce", "La", 12.0}, {"Cu", "La", 30.0}}, nullptr}});
}

TEST(EvidenceRoads, APercentageOverTheWholeIsNoReading)
{
    const QString path = QStringLiteral(VARONITE_FIXTURES_DIR "/workbooks/percent_over_whole.xlsx");
    for (const FileRoad& road : every_road_of_file(path)) {
        SCOPED_TRACE(traced(road));
        ASSERT_NE(named(road, "S1"), nullptr);
        // 4.55 shown as 455 % is the number it stores; 0.501 shown as 50.1 % the
        // percentage it shows, and 1 shown as 100 % too: the whole is no more than it.
        EXPECT_EQ(named(road, "S1")->value(QStringLiteral("SiO2")), 4.55);
        EXPECT_EQ(named(road, "S2")->value(QStringLiteral("SiO2")), 50.1);
        EXPECT_EQ(named(road, "S3")->value(QStringLiteral("SiO2")), 100.0);
        EXPECT_TRUE(says(road, QStringLiteral("1 populated cell(s) shown as percentages show more than 100 %")));
    }
}

TEST(EvidenceRoads, NoRecordIsMadeOfALineCutShortOrOfNulBytesOverALineEnd)
{
    QTemporaryDir dir;
    const auto write = [&](const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(QString::fromUtf8(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    };
    const QByteArray table = "Sample,SiO2,TiO2,Al2O3,MgO\nS1,50.1,1.2,15.1,7.2\nS2,51.1,1.1,15.2,7.1\n";
    struct Cut {
        const char* name;
        QByteArray tail;
        QStringList samples;
        std::optional<double> s3_tio2;
    };
    const Cut cuts[] = {
        // Cut from "S3,46.5,1.03,14.3,2.4": its "1.0" is no figure of the file's.
        {"cut.csv", "S3,46.5,1.0", {QStringLiteral("S1"), QStringLiteral("S2")}, std::nullopt},
        {"complete.csv", "S3,46.5,1.03,14.3,2.4", {QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S3")}, 1.03},
        // A writer that leaves out empty fields at a line's end writes short lines
        // elsewhere too: its short last line is a record.
        {"ragged.csv", "S3,46.5,1.03", {QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S3")}, 1.03},
    };
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(cut.name);
        QByteArray bytes = table + cut.tail;
        if (QByteArray(cut.name) == "ragged.csv") bytes.replace("S2,51.1,1.1,15.2,7.1", "S2,51.1,1.1");
        for (const FileRoad& road : every_road_of_file(write(cut.name, bytes))) {
            SCOPED_TRACE(traced(road));
            EXPECT_EQ(sample_names_of(road), cut.samples);
            if (cut.s3_tio2) {
                EXPECT_EQ(named(road, "S3")->value(QStringLiteral("TiO2")), cut.s3_tio2);
            }
            EXPECT_EQ(says(road, QStringLiteral("was cut short")), !cut.s3_tio2.has_value());
        }
    }
    // NUL bytes over S2's last figure, its line end and S3's name: S3's values stay in a
    // record of their own, and S2 keeps no figure of S3's.
    const QString damaged = write("damaged.csv", QByteArray("Sample,SiO2,TiO2,Al2O3,MgO\nS1,50.1,1.2,15.1,7.2\nS2,51.1,1.1,15.2")
                                                     + QByteArray(10, '\0')
                                                     + QByteArray(",46.5,1.03,14.3,2.4\nS4,49.1,1.3,15.0,7.0\n"));
    for (const FileRoad& road : every_road_of_file(damaged)) {
        SCOPED_TRACE(traced(road));
        const Sample* s2 = named(road, "S2");
        ASSERT_NE(s2, nullptr);
        EXPECT_FALSE(s2->value(QStringLiteral("MgO")).has_value());
        const std::vector<const Sample*> samples = samples_of(road);
        ASSERT_EQ(samples.size(), 4u);
        EXPECT_EQ(samples[2]->value(QStringLiteral("SiO2")), 46.5);
        EXPECT_EQ(samples[3]->name, QStringLiteral("S4"));
        EXPECT_TRUE(says(road, QStringLiteral("was read as a line end")));
    }
    // A last record cut inside its quoted note is left out and named as one cut outside
    // quotes is; the complete records above it are read.
    const QString quoted_cut = write("quoted_cut.csv", QByteArray("Sample,SiO2,TiO2,Note\nS1,50.1,1.2,\"fresh, glassy\"\n"
                                                                  "S2,51.1,1.1,ok\nS3,46.5,1.03,\"alte"));
    for (const FileRoad& road : every_road_of_file(quoted_cut)) {
        SCOPED_TRACE(traced(road));
        EXPECT_EQ(sample_names_of(road), (QStringList{QStringLiteral("S1"), QStringLiteral("S2")}));
        EXPECT_TRUE(says(road, QStringLiteral("(line 4) ends inside a quoted field that is never closed")));
    }
    // A NUL byte inside a number damages that cell: it is no value (never 48.5, the
    // figures around it joined), and the damage is named.
    const QString damaged_number = write("damaged_number.csv", QByteArray("Sample,SiO2,TiO2\nS1,\"4") + QByteArray(1, '\0')
                                                                   + QByteArray("8.5\",1.2\nS2,50.3,1.3\n"));
    for (const FileRoad& road : every_road_of_file(damaged_number)) {
        SCOPED_TRACE(traced(road));
        ASSERT_EQ(samples_of(road).size(), 2u);
        EXPECT_FALSE(named(road, "S1")->value(QStringLiteral("SiO2")).has_value());
        EXPECT_EQ(named(road, "S1")->value(QStringLiteral("TiO2")), 1.2);
        EXPECT_TRUE(says(road, QStringLiteral("stood inside a number, between its figures (the first on line 2)")));
        EXPECT_TRUE(says(road, QStringLiteral("invalid SiO2 value '4?8.5'")));
    }
}

TEST(EvidenceRoads, AStrayFigureUnderATableIsNoSampleAndImpossibleValuesAreNamed)
{
    Rows table{{"Sample", "SiO2", "TiO2", "Na2O", "K2O"}};
    for (int i = 1; i <= 5; ++i) table.push_back({"S" + std::to_string(i), "50." + std::to_string(i), "1.1", "3.1", "1.2"});
    Rows stray = table;
    stray.push_back({});
    stray.push_back({});
    stray.push_back({"", "45.5"});
    // A last spot that gives one figure right under the others is an analysis.
    Rows last = table;
    last.push_back({"S6", "45.5"});
    check({
        {"a stray figure", stray, {{"S5", "SiO2", 50.5}}, "holds a single figure ('45.5') and no sample name"},
        {"a last spot of one figure", last, {{"S6", "SiO2", 45.5}}, nullptr},
        // Written so, values no analysis holds are kept as written, each named; a
        // sound SiO2 of 45 says nothing.
        {"values no analysis holds",
         {{"Sample", "SiO2", "TiO2", "Al2O3", "FeO", "MgO", "CaO", "Na2O", "K2O", "Ba"},
          {"S1", "145.2", "1.2", "15.1", "8", "7.2", "10.1", "3.1", "1.2", "300"},
          {"S2", "50.1", "1.2", "15.1", "8", "7.2", "10.1", "3.1", "1.2", "2500000"},
          {"S3", "60", "2", "20", "12", "10", "10", "4", "3", "400"},
          {"S4", "45", "1.2", "15.1", "8", "7.2", "10.1", "3.1", "1.2", "300"}},
         {{"S1", "SiO2", 145.2}, {"S2", "Ba", 2500000.0}, {"S3", "SiO2", 60.0}, {"S4", "SiO2", 45.0}},
         "SiO2 value '145.2' for sample S1 is 145.2 wt.%, which no SiO2 value can be (more than 100 wt.%); it was kept as "
         "written."},
    });
    QTemporaryDir dir;
    const Files files = write_table(dir, QStringLiteral("impossible"),
                                    {{"Sample", "SiO2", "TiO2", "Al2O3", "FeO", "MgO", "CaO", "Na2O", "K2O", "Ba"},
                                     {"S2", "50.1", "1.2", "15.1", "8", "7.2", "10.1", "3.1", "1.2", "2500000"},
                                     {"S3", "60", "2", "20", "12", "10", "10", "4", "3", "400"},
                                     {"S4", "45", "1.2", "15.1", "8", "7.2", "10.1", "3.1", "1.2", "300"}});
    for (const FileRoad& road : every_road_of_file(files.csv)) {
        const QString words = lines_said(road).join(u'\n');
        EXPECT_TRUE(words.contains(QStringLiteral("Ba value '2500000' for sample S2 is 2500000 ppm"))) << traced(road);
        EXPECT_TRUE(words.contains(QStringLiteral("the major oxides of sample S3 add up to 121.0 wt.%"))) << traced(road);
        EXPECT_FALSE(words.contains(QStringLiteral("sample S4"))) << traced(road);
    }
}

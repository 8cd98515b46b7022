// Each rule of reading speaks only where its evidence stands, on every road a table may
// take (the CSV roads, the workbook quick roads and the Excel review as the window opens
// it), beside the sound reading of the table the rule was written for: a units row
// before a sheet's name, a water judged by the columns that hold values, a mark of a
// statistic that is a sample's name, thousands in a worksheet of number cells, a
// normalised trace element, a percentage over 100 %, a record cut short, NUL bytes over
// a line end, a stray figure under a table, and values no analysis holds.

#include "table_roads.h"

#include "core/interface_text.h"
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
        // Every spelling of sulphate as S a units row writes, as a header's would be read.
        {"a basis between the mass and the volume", {{"Sample", "SO4"}, {"", "mg SO4-S/L"}, {"W1", "16"}},
         {{"W1", "SO4", 47.94011228945727}}, nullptr},
        {"an ion as its element after as", {{"Sample", "SO4"}, {"", "mg/l as SO4-S"}, {"W1", "16"}},
         {{"W1", "SO4", 47.94011228945727}}, nullptr},
        {"the element after the mass", {{"Sample", "SO4"}, {"", "mg-S/L"}, {"W1", "16"}},
         {{"W1", "SO4", 47.94011228945727}}, nullptr},
        {"the element after the unit", {{"Sample", "SO4"}, {"", "mg/L S"}, {"W1", "16"}},
         {{"W1", "SO4", 47.94011228945727}}, nullptr},
        // A units row that writes every unit with its species, chloride's its own: a
        // units row, whatever its first cell says.
        {"every unit with its species",
         {{"Sample", "SO4", "NO3", "Cl"}, {"units", "mg/L SO4-S", "mg/L NO3-N", "mg/L Cl"}, {"W1", "16", "2", "20"}},
         {{"W1", "SO4", 47.94011228945727}, {"W1", "NO3", 8.853287641893338}, {"W1", "Cl", 20.0}},
         nullptr},
        {"a units row without a basis",
         {{"Sample", "SO4", "NO3"}, {"", "mg/L", "mg/L"}, {"W1", "16", "2"}},
         {{"W1", "SO4", 16.0}, {"W1", "NO3", 2.0}},
         nullptr},
        // A word after the unit is no species: the figures are read as they stand.
        {"a unit then a word", {{"Sample", "SO4"}, {"", "mg/L total"}, {"W1", "16"}}, {{"W1", "SO4", 16.0}}, nullptr},
        // The basis in a header's own words, on the review's road too.
        {"a header's basis",
         {{"Sample", "Ca_mg_L", "Mg_mg_L", "Na_mg_L", "Cl_mg_L", "SO4_S_mg_L", "HCO3_mg_L"},
          {"W1", "40", "12", "23", "35", "16", "122"}},
         {{"W1", "SO4", 47.94011228945727}, {"W1", "Ca", 40.0}},
         nullptr},
    });
    // The units row is no sample on any road, and no second line of names: under its
    // variables alone too, without a column of names, each unit and basis stands under
    // the variable it gives.
    QTemporaryDir dir;
    const Rows named{{"Sample", "SO4", "NO3"}, {"", "mg/L SO4-S", "mg/L NO3-N"}, {"W1", "16", "2"}, {"W2", "8", "1"}};
    const Rows alone{{"SO4", "NO3"}, {"mg/L SO4-S", "mg/L NO3-N"}, {"16", "2"}, {"8", "1"}};
    for (const auto& [stem, rows] : {std::pair{"basis_row", &named}, std::pair{"basis_row_alone", &alone}}) {
        const Files files = write_table(dir, QString::fromUtf8(stem), *rows);
        for (const QString& path : {files.csv, files.workbook})
            for (const FileRoad& road : every_road_of_file(path)) {
                SCOPED_TRACE(std::string(stem) + " " + traced(road));
                const std::vector<const Sample*> samples = samples_of(road);
                ASSERT_EQ(samples.size(), 2u);
                if (rows == &named) {
                    EXPECT_EQ(sample_names_of(road), (QStringList{QStringLiteral("W1"), QStringLiteral("W2")}));
                }
                EXPECT_NEAR(samples[0]->value(QStringLiteral("SO4")).value_or(-1), 47.94011228945727, 1e-9);
                EXPECT_NEAR(samples[1]->value(QStringLiteral("NO3")).value_or(-1), 4.426643820946669, 1e-9);
                for (const Sample* sample : samples)
                    for (const auto& [key, value] : sample->chemistry) EXPECT_FALSE(key.contains(u'/')) << key.toStdString();
                // The line of names is the header, never a title over a header of units
                // (the review joins the two lines as one header of each column).
                EXPECT_FALSE(says(road, QStringLiteral("(a title)")));
                EXPECT_FALSE(says(road, QStringLiteral("Column 'mg/L SO4-S'")));
                if (road.name != "review") {
                    EXPECT_TRUE(says(road, QStringLiteral("Column 'SO4' gives SO4 in mg/L as S")));
                }
            }
    }
    // The units row is no sample on any road, in any spelling of its basis.
    QTemporaryDir spellings;
    int n = 0;
    for (const char* first : {"", "units"})
        for (const char* sulphate : {"mg/L SO4-S", "mg SO4-S/L", "mg/l as SO4-S", "mg-S/L", "mg/L S"}) {
            const Files files = write_table(spellings, QStringLiteral("basis_row_%1").arg(++n),
                                            {{"Sample", "SO4", "NO3"}, {first, sulphate, "mg/L NO3-N"}, {"W1", "16", "2"},
                                             {"W2", "8", "1"}});
            for (const QString& path : {files.csv, files.workbook})
                for (const FileRoad& road : every_road_of_file(path))
                    EXPECT_EQ(sample_names_of(road), (QStringList{QStringLiteral("W1"), QStringLiteral("W2")}))
                        << sulphate << ' ' << first << ' ' << traced(road);
        }
}

TEST(EvidenceRoads, ANoteUnderTheTableGivesTheUnitOfTheColumnsItNames)
{
    // A thesis's majors with its volatiles: the note under the table says chlorine is in
    // wt.%, and bromine in ppm, as the columns' bare figures stand. Chlorine is read in
    // mg/L, so a wt.% of it is kept under its own name with its unit, never as 0.016 of
    // the variable.
    const Rows rows{{"Sample ID", "SiO2", "Al2O3", "Na2O", "K2O", "Cl", "Br"},
                    {"R-1", "53.97", "15.86", "3.39", "1.53", "0.016", "2"},
                    {"R-2", "55.52", "18.43", "3.66", "2.46", "0.012", "3"},
                    {"", "", "", "", "", "", ""},
                    {"Notes:", "", "", "", "", "", ""},
                    {"Volatiles are reported as greater than or equal to the value listed. F, Cl, and SO3 are reported in "
                     "weight percent while Br and As are listed in parts per million.",
                     "", "", "", "", "", ""}};
    check({
        {"a note's units", rows,
         {{"R-1", "Cl", 160.0}, {"R-1", "Cl (wt.%)", std::nullopt}, {"R-1", "Br", 2.0}, {"R-1", "SiO2", 53.97}},
         "gives the unit of 'Cl': wt.%."},
        // Without the note, chlorine's figures, all below 1 beside the oxides, are its wt.% all
        // the same; bromine's stand as the header gives them.
        {"no note", Rows(rows.begin(), rows.begin() + 3), {{"R-1", "Cl", 160.0}, {"R-1", "Br", 2.0}}},
    });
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
        // Anions that fill the last fifth of the rows, and no more, hold values enough:
        // the table is a water's, whose potassium is an ion and no rock's trace: the ppm of
        // the file's name is read per litre, the water's density taken as 1 kg/L, and said so.
        {"anions in the last fifth of the rows",
         {{"Sample", "Ca", "Mg", "Na", "K", "Cl", "SO4"},
          {"W1", "40", "12", "23", "3", "", ""},
          {"W2", "41", "12", "24", "3.1", "", ""},
          {"W3", "42", "13", "25", "3.2", "", ""},
          {"W4", "43", "13", "26", "3.3", "", ""},
          {"W5", "44", "14", "27", "3.4", "35", "48"}},
         {{"W1", "K", 3.0}, {"W1", "K (ppm)", std::nullopt}, {"W1", "Ca", 40.0}, {"W5", "Cl", 35.0}},
         "it was read per litre, taking its density as 1 kg/L",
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
    // NUL bytes where a line ended: each run that stands within the header's width in a
    // line of more fields than the header is read as a line end, so each record keeps its
    // own values; a run inside a line of the header's width is no line end.
    const QByteArray header = "Sample,SiO2,TiO2,Al2O3,MgO\nS1,50.1,1.2,15.1,7.2\n";
    const QByteArray nul(10, '\0');
    struct Damage {
        const char* name;
        QByteArray bytes;
        std::vector<std::pair<const char*, std::vector<std::optional<double>>>> samples;  // each named sample's figures
        std::size_t count;  // every sample, named or not
        bool broken;        // a run was read as a line end
    };
    const Damage damages[] = {
        // Over S2's last figure, its line end and S3's name: S3's values stay in a record
        // of their own, and S2 keeps no figure of S3's.
        {"one run over a line end",
         header + "S2,51.1,1.1,15.2" + nul + ",46.5,1.03,14.3,2.4\nS4,49.1,1.3,15.0,7.0\n",
         {{"S2", {51.1, 1.1, 15.2, std::nullopt}}, {"S4", {49.1, 1.3, 15.0, 7.0}}},
         4,
         true},
        // Inside S2's line, between its figures: S2 keeps every figure.
        {"a run inside a sound line",
         header + "S2,51.1,1.1" + nul + ",15.2,7.1\nS3,49.1,1.3,15.0,7.0\n",
         {{"S2", {51.1, 1.1, 15.2, 7.1}}, {"S3", {49.1, 1.3, 15.0, 7.0}}},
         3,
         false},
        // Two runs, each over a line end: each line end stands where its run stood.
        {"two runs over two line ends",
         header + "S2,51.1,1.1,15.2" + nul + ",46.5,1.03,14.3,2.4\nS4,49.1,1.3,15.0,7.0\nS5,48.2,1.4,15.5" + nul
             + ",47.0,1.2,14.9,6.8\nS7,50.3,1.1,15.3,7.3\n",
         {{"S2", {51.1, 1.1, 15.2, std::nullopt}}, {"S5", {48.2, 1.4, 15.5, std::nullopt}}, {"S7", {50.3, 1.1, 15.3, 7.3}}},
         7,
         true},
    };
    const char* const oxides[] = {"SiO2", "TiO2", "Al2O3", "MgO"};
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        for (const FileRoad& road : every_road_of_file(write("damaged.csv", damage.bytes))) {
            SCOPED_TRACE(traced(road));
            EXPECT_EQ(samples_of(road).size(), damage.count);
            for (const auto& [name, figures] : damage.samples) {
                const Sample* sample = named(road, name);
                ASSERT_NE(sample, nullptr) << name;
                for (std::size_t i = 0; i < figures.size(); ++i)
                    EXPECT_EQ(sample->value(QString::fromLatin1(oxides[i])), figures[i]) << name << " " << oxides[i];
            }
            // No record is named by a figure of another.
            for (const Sample* sample : samples_of(road)) {
                EXPECT_FALSE(sample->name.isEmpty() || sample->name.front().isDigit()) << sample->name.toStdString();
            }
            EXPECT_EQ(says(road, QStringLiteral("was read as a line end")), damage.broken);
        }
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
    // A water's dissolved silica in mg/L is no rock's oxide: its 130.5 is stored as
    // written, and no bound of a wt.% judges it, on any road.
    const Files water = write_table(dir, QStringLiteral("silica"),
                                    {{"Sample", "Ca", "Mg", "Na", "K", "Cl", "SO4", "HCO3", "SiO2"},
                                     {"W1", "40", "10", "20", "2", "30", "20", "150", "130.5"},
                                     {"W2", "30", "8", "15", "1", "20", "10", "120", "25"}});
    for (const QString& path : {water.csv, water.workbook})
        for (const FileRoad& road : every_road_of_file(path)) {
            const Sample* w1 = named(road, "W1");
            ASSERT_NE(w1, nullptr) << traced(road);
            EXPECT_EQ(w1->value(QStringLiteral("SiO2")), 130.5) << traced(road);
            const QString words = lines_said(road).join(u'\n');
            EXPECT_FALSE(words.contains(QStringLiteral("wt.%"))) << traced(road);
        }
}

// A column a header names as a modal mineral but whose rows hold no figure, only texts
// (a "Plag" of Y and N: plagioclase present), gives no amount of it: its texts are kept
// under its header on every road, never dropped row by row as values not read. A column
// of a variable with figures beside its texts, or marks of no value, stays the variable.
TEST(EvidenceRoads, AModalMineralsColumnOfTextsAloneIsKeptAsText)
{
    QTemporaryDir dir;
    const Files files = write_table(dir, QStringLiteral("runs"),
                                    {{"Run", "SiO2", "Al2O3", "MgO", "CaO", "Na2O", "K2O", "Plag", "Ba"},
                                     {"AB11", "50.1", "15.2", "8.1", "11.2", "2.9", "0.4", "Y", "n.d."},
                                     {"AB12", "49.8", "15.0", "8.3", "11.0", "3.0", "0.5", "N", "120"},
                                     {"AB15", "50.3", "15.1", "8.0", "11.1", "3.1", "0.4", "Y", "bad"}});
    int roads = 0;
    for (const QString& path : {files.csv, files.workbook})
        for (const FileRoad& road : every_road_of_file(path)) {
            ++roads;
            SCOPED_TRACE(traced(road));
            const Sample* first = named(road, "AB11");
            const Sample* second = named(road, "AB12");
            ASSERT_NE(first, nullptr);
            ASSERT_NE(second, nullptr);
            EXPECT_FALSE(first->value(QStringLiteral("P")).has_value());
            const auto text_of = [](const Sample* sample) {
                const auto it = sample->extra_values.find(QStringLiteral("Plag"));
                return it == sample->extra_values.end() ? QString() : it->second;
            };
            EXPECT_EQ(text_of(first), QStringLiteral("Y"));
            EXPECT_EQ(text_of(second), QStringLiteral("N"));
            EXPECT_EQ(second->value(QStringLiteral("Ba")), std::optional<double>(120.0));
            EXPECT_FALSE(says(road, QStringLiteral("invalid P value")));
            if (road.name != "review") {
                const QString words = QStringLiteral("Column 'Plag' holds no figure in any row, only texts such as "
                                                     "'Y': it gives no amount of P and was kept as text under its "
                                                     "own name.");
                EXPECT_TRUE(says(road, words));
                EXPECT_EQ(translate_text(words, u"es"),
                          QStringLiteral("La columna 'Plag' no tiene ninguna cifra en ninguna fila, solo textos como "
                                         "'Y': no da cantidad alguna de P y se conservó como texto con su propio "
                                         "nombre."));
            }
        }
    EXPECT_GE(roads, 6);
    // Two runs only, beside a pressure "P" and a temperature, or beside other minerals of
    // Y and N: the first run's "Y" is that run's text, never a second header line ("Plag |
    // Y" naming yttrium), and no run is lost.
    const std::vector<Rows> beside{
        {{"Sample", "T", "P", "SiO2", "Al2O3", "MgO", "Plag"},
         {"S1", "1020", "200", "50.1", "15.2", "8.1", "Y"},
         {"S2", "1050", "200", "49.8", "15.0", "8.3", "N"}},
        {{"Sample", "SiO2", "Al2O3", "MgO", "Plag", "Ol", "Cpx"},
         {"S1", "50.1", "15.2", "8.1", "Y", "Y", "N"},
         {"S2", "49.8", "15.0", "8.3", "N", "Y", "Y"},
         {"S3", "50.3", "15.1", "8.0", "Y", "N", "Y"}}};
    int n = 0;
    for (const Rows& rows : beside) {
        const Files more = write_table(dir, QStringLiteral("runs_%1").arg(++n), rows);
        for (const QString& path : {more.csv, more.workbook})
            for (const FileRoad& road : every_road_of_file(path)) {
                SCOPED_TRACE(traced(road));
                const Sample* first = named(road, "S1");
                ASSERT_NE(first, nullptr);
                EXPECT_EQ(first->value(QStringLiteral("SiO2")), std::optional<double>(50.1));
                EXPECT_FALSE(first->value(QStringLiteral("P")).has_value());
                EXPECT_FALSE(first->value(QStringLiteral("Y")).has_value());
                const auto plag = first->extra_values.find(QStringLiteral("Plag"));
                ASSERT_NE(plag, first->extra_values.end());
                EXPECT_EQ(plag->second, QStringLiteral("Y"));
                EXPECT_EQ(samples_of(road).size(), rows.size() - 1);
            }
    }
}

// The words of a water laboratory the import reads on every road: a total hardness
// headed with thorium's letters is no thorium; molar concentrations written as their
// symbols ("uM", "mM", "nM") and equivalents written "me/l" convert by the ion's molar
// mass, and a trace element given so is kept apart with a word; a total of iron written
// as the oxide it is given as ("Total Fe as Fe2O3") is that total; a laboratory's sheet
// of metals in µg/L is imported; and a cell that is no number says nothing of how its
// column writes decimals. Each case stands beside its sound neighbour.

#include "core/interface_text.h"
#include "data_io/entry/geochem_import.h"
#include "data_io/numbers/censored_values.h"
#include "geochem/total_iron.h"
#include "qstring_printer.h"
#include "table_roads.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

using namespace varonite;
using namespace varonite::testing::table_roads;

namespace {

std::string what_of(const std::string& name, const Road& road)
{
    return name + ", " + road.name + "\n" + all_warnings(road.dataset).toStdString();
}

bool any_warning_holds(const Road& road, const QString& words)
{
    return std::any_of(road.dataset.warnings.begin(), road.dataset.warnings.end(),
                       [&](const QString& warning) { return warning.contains(words); });
}

}  // namespace

TEST(WaterQuantities, TotalHardnessHeadedWithThoriumsLettersIsNeverThorium)
{
    QTemporaryDir dir;
    const Files files = write_table(
        dir, QStringLiteral("hardness"),
        {{"Sample", "Ca", "Mg", "Na", "K", "HCO3", "Cl", "SO4", "T.H", "TH", "T.H.", "T H", "T_H", "TH (mg/L as CaCO3)"},
         {"W1", "40", "12", "23", "3", "122", "35", "48", "150", "151", "152", "153", "154", "155"}});
    for (const Road& road : every_road(files)) {
        const std::string what = what_of("hardness", road);
        const Sample* well = sample_named(road.dataset, QStringLiteral("W1"));
        ASSERT_NE(well, nullptr) << what;
        EXPECT_FALSE(well->chemistry.contains(QStringLiteral("Th"))) << what;
        for (const char* numbered : {"Th (2)", "Th (3)"}) EXPECT_FALSE(well->chemistry.contains(QString::fromUtf8(numbered))) << what;
        // The hardness is kept as a number, under a name no reading takes for thorium.
        EXPECT_EQ(stored(*well, QStringLiteral("T.H (hardness)")), 150.0) << what;
        EXPECT_EQ(stored(*well, QStringLiteral("TH (hardness)")), 151.0) << what;
        EXPECT_EQ(stored(*well, QStringLiteral("T_H (hardness)")), 154.0) << what;
        for (const char* bare : {"T.H", "TH", "T_H"}) EXPECT_FALSE(stored(*well, QString::fromUtf8(bare))) << what;
        EXPECT_EQ(stored(*well, QStringLiteral("Ca")), 40.0) << what;
        EXPECT_TRUE(any_warning_holds(road, QStringLiteral("Columns 'T.H', 'TH', 'T.H.', 'T H', 'T_H', 'TH (mg/L as "
                                                           "CaCO3)' give the water's total hardness, not thorium")))
            << what;
    }
    // Written apart, the letters are a hardness in any table, alone too; on its own the
    // word is singular.
    const Files lone = write_table(dir, QStringLiteral("lone_hardness"), {{"Sample", "T.H"}, {"W1", "150"}});
    for (const Road& road : every_road(lone)) {
        const std::string what = what_of("a hardness alone", road);
        if (road.name.find("review") != std::string::npos) continue;  // the review finds no analysis in it
        // Nor do the workbook's quick roads, which judge its sheets as the review does; a
        // CSV file is imported whatever its columns name.
        ASSERT_EQ(road.dataset.samples.size(), road.workbook ? 0u : 1u) << what;
        if (!road.workbook) {
            EXPECT_FALSE(road.dataset.samples.front()->chemistry.contains(QStringLiteral("Th"))) << what;
        }
        EXPECT_TRUE(any_warning_holds(road, QStringLiteral("Column 'T.H' gives the water's total hardness, not "
                                                           "thorium: it was kept under its own name and not read as Th.")))
            << what;
    }
}

TEST(WaterQuantities, ThoriumOfARockStaysThorium)
{
    QTemporaryDir dir;
    // A rock's thorium, as symbols are written, in a header row of capitals, and with its
    // letters apart beside a rock's oxides and no water's ion.
    for (const auto& [stem, header] : {std::pair{"th_rock", "Th"}, std::pair{"th_rock_capitals", "TH"},
                                       std::pair{"th_rock_apart", "T.H"}, std::pair{"th_rock_underscore", "T_H"},
                                       std::pair{"th_rock_space", "T H"}}) {
        const Files files = write_table(dir, QString::fromUtf8(stem),
                                        {{"Sample", "SiO2", "Na2O", "K2O", header, "La"}, {"R1", "50.1", "3.1", "1.2", "4.2", "20.1"}});
        for (const Road& road : every_road(files)) {
            const std::string what = what_of(stem, road);
            const Sample* rock = sample_named(road.dataset, QStringLiteral("R1"));
            ASSERT_NE(rock, nullptr) << what;
            EXPECT_EQ(stored(*rock, QStringLiteral("Th")), 4.2) << what;
            EXPECT_FALSE(any_warning_holds(road, QStringLiteral("hardness"))) << what;
        }
    }
    // Thorium written as its symbol beside a water's ions is a trace of the water.
    const Files water = write_table(dir, QStringLiteral("th_water"),
                                    {{"Sample", "Ca", "Mg", "Na", "Cl", "SO4", "Th"}, {"W1", "40", "12", "23", "35", "48", "0.2"}});
    for (const Road& road : every_road(water)) {
        const Sample* well = sample_named(road.dataset, QStringLiteral("W1"));
        ASSERT_NE(well, nullptr) << road.name;
        EXPECT_EQ(stored(*well, QStringLiteral("Th")), 0.2) << what_of("Th of a water", road);
    }
}

namespace {

struct MolarCase {
    const char* header;
    const char* cell;
    const char* variable;  // where the figure is stored
    double stored;         // exactly, to the last digit of the decimal product
    const char* words;     // a fragment of what every road says of the column
    // Kept apart, the review names the column by its unit as the import writes it.
    const char* review_key = nullptr;
};

// The molar masses of the water pages: Ca 40.078, Mg 24.305, Na 22.98976928, Cl 35.45,
// SO4 96.06.
const MolarCase kMolar[] = {
    {"Ca (uM)", "1250", "Ca", 50.0975, "Column 'Ca (uM)' gives Ca in \u00b5mol/L: its values were converted to mg/L"},
    {"Mg [uM]", "500", "Mg", 12.1525, "gives Mg in \u00b5mol/L"},
    {"Na (\u00b5M)", "1000", "Na", 22.98976928, "gives Na in \u00b5mol/L"},
    {"Cl (mM)", "1", "Cl", 35.45, "Column 'Cl (mM)' gives Cl in mmol/L"},
    {"Sulphate (SO4) (mM)", "0.5", "SO4", 48.03, "gives SO4 in mmol/L"},
    {"Calcium(Ca) (mM)", "1.25", "Ca", 50.0975, "gives Ca in mmol/L"},
    {"Ca (nM)", "1250000", "Ca", 50.0975, "gives Ca in nmol/L"},
    {"Ca (me/l)", "2", "Ca", 40.078, "Column 'Ca (me/l)' gives Ca in meq/L: its values were converted to mg/L"},
    {"Mg (me/L)", "1", "Mg", 12.1525, "gives Mg in meq/L"},
    // Per kilogram, an ion's moles are a mass per kilogram, and a water's mg/L needs its
    // density: kept apart, and said so.
    {"Na (mmol/kg)", "1", "Na (mmol/kg)", 1.0, "gives Na in mmol/kg, which has no exact conversion to mg/L"},
    {"K (umol/kg)", "100", "K (umol/kg)", 100.0, "gives K in \u00b5mol/kg, which has no exact conversion to mg/L",
     "K (\u00b5mol/kg)"},
};

// A water's ions in mg/L, the case's column taking the place of its variable's.
Rows water_with(const char* header, const char* cell, const char* replaces)
{
    Rows rows{{"Sample", "Ca", "Mg", "Na", "Cl", "SO4", "HCO3"}, {"W1", "40", "12", "23", "35", "48", "122"}};
    for (std::size_t c = 1; c < rows[0].size(); ++c)
        if (rows[0][c] == replaces) {
            rows[0][c] = header;
            rows[1][c] = cell;
            return rows;
        }
    rows[0].push_back(header);
    rows[1].push_back(cell);
    return rows;
}

}  // namespace

TEST(MolarUnits, EverySpellingOfAMolarUnitConvertsByTheIonsMolarMass)
{
    QTemporaryDir dir;
    int n = 0;
    for (const MolarCase& c : kMolar) {
        const QString variable = QString::fromUtf8(c.variable);
        const std::string replaces = variable.section(u' ', 0, 0).toStdString();
        const Files files =
            write_table(dir, QStringLiteral("molar%1").arg(++n), water_with(c.header, c.cell, replaces.c_str()));
        for (const Road& road : every_road(files)) {
            const std::string what = what_of(c.header, road);
            const Sample* well = sample_named(road.dataset, QStringLiteral("W1"));
            ASSERT_NE(well, nullptr) << what;
            const QString key = c.review_key != nullptr && road.name == "review" ? QString::fromUtf8(c.review_key) : variable;
            const std::optional<double> value = variable.contains(u'(') ? kept(*well, key) : stored(*well, key);
            ASSERT_TRUE(value.has_value()) << what;
            EXPECT_EQ(*value, c.stored) << what;
            EXPECT_TRUE(any_warning_holds(road, QString::fromUtf8(c.words))) << what;
        }
    }
}

TEST(MolarUnits, ATraceElementInMolesPerLitreIsReadPerLitreInAWater)
{
    QTemporaryDir dir;
    // A water's strontium is read per litre, in mg/L: its µmol/L by its atomic weight.
    // Beside a column in ppm (its mg/L by the water's density) it is kept under its own
    // name, and said so.
    const Files beside = write_table(dir, QStringLiteral("sr_beside"),
                                     {{"Sample", "Ca", "Mg", "Na", "Cl", "SO4", "Sr (uM)", "Sr (ppm)"},
                                      {"W1", "40", "12", "23", "35", "48", "50", "4.38"}});
    for (const Road& road : every_road(beside)) {
        const std::string what = what_of("Sr (uM) beside Sr (ppm)", road);
        const Sample* well = sample_named(road.dataset, QStringLiteral("W1"));
        ASSERT_NE(well, nullptr) << what;
        EXPECT_EQ(stored(*well, QStringLiteral("Sr")), 4.38) << what;
        EXPECT_EQ(kept(*well, QStringLiteral("Sr (uM)")), 50.0) << what;
        EXPECT_TRUE(any_warning_holds(road, QStringLiteral("Sr is given in two units: column 'Sr (ppm)' in ppm is read "
                                                           "as Sr; column 'Sr (uM)'")))
            << what;
    }
    const Files alone = write_table(dir, QStringLiteral("sr_alone"),
                                    {{"Sample", "Ca", "Mg", "Na", "Cl", "SO4", "Sr (uM)"}, {"W1", "40", "12", "23", "35", "48", "50"}});
    for (const Road& road : every_road(alone)) {
        const std::string what = what_of("Sr (uM) alone", road);
        const Sample* well = sample_named(road.dataset, QStringLiteral("W1"));
        ASSERT_NE(well, nullptr) << what;
        const std::optional<double> strontium = stored(*well, QStringLiteral("Sr"));
        ASSERT_TRUE(strontium.has_value()) << what;
        EXPECT_NEAR(*strontium, 4.381, 1e-12) << what;
        EXPECT_TRUE(any_warning_holds(road, QStringLiteral("Column 'Sr (uM)' gives Sr in \u00b5mol/L: its values were "
                                                           "converted to mg/L (\u00d7 87.62 \u00f7 1000) and read as Sr.")))
            << what;
    }
    // In a rock's table a molar amount per litre is no mass fraction: kept apart.
    const Files rock = write_table(dir, QStringLiteral("sr_rock"),
                                   {{"Sample", "SiO2", "Na2O", "K2O", "Sr (uM)"}, {"R1", "50", "3", "1", "50"}});
    for (const Road& road : every_road(rock)) {
        const std::string what = what_of("Sr (uM) of a rock", road);
        const Sample* sample = sample_named(road.dataset, QStringLiteral("R1"));
        ASSERT_NE(sample, nullptr) << what;
        EXPECT_FALSE(stored(*sample, QStringLiteral("Sr"))) << what;
        EXPECT_TRUE(any_warning_holds(road, QStringLiteral("Column 'Sr (uM)' gives Sr in \u00b5mol/L, which has no exact "
                                                           "conversion to ppm")))
            << what;
    }
}

// A molar symbol is one in its own case only: "MM" and "mm" in a rock's table are no
// millimoles per litre, and the columns keep their headers, beside "(mM)" converted.
TEST(MolarUnits, ASymbolWrittenInAnotherCaseIsNoMolarUnit)
{
    QTemporaryDir dir;
    const Files files = write_table(dir, QStringLiteral("rock_cases"),
                                    {{"Sample", "SiO2", "Na2O", "K2O", "Ca (MM)", "Mg (mm)", "Cl (mM)"},
                                     {"R1", "50.1", "3.1", "1.2", "3.1", "2.0", "1"}});
    for (const Road& road : every_road(files)) {
        const std::string what = what_of("(MM) and (mm) beside (mM)", road);
        const Sample* rock = sample_named(road.dataset, QStringLiteral("R1"));
        ASSERT_NE(rock, nullptr) << what;
        EXPECT_FALSE(rock->chemistry.contains(QStringLiteral("Ca"))) << what;
        EXPECT_FALSE(rock->chemistry.contains(QStringLiteral("Mg"))) << what;
        EXPECT_EQ(kept(*rock, QStringLiteral("Ca (MM)")), 3.1) << what;
        EXPECT_EQ(kept(*rock, QStringLiteral("Mg (mm)")), 2.0) << what;
        EXPECT_EQ(stored(*rock, QStringLiteral("Cl")), 35.45) << what;
        EXPECT_FALSE(any_warning_holds(road, QStringLiteral("gives Ca in"))) << what;
        EXPECT_FALSE(any_warning_holds(road, QStringLiteral("gives Mg in"))) << what;
    }
}

TEST(MolarUnits, AUnitsRowOfMolarSymbolsAndOfMeLConverts)
{
    QTemporaryDir dir;
    const Files files = write_table(dir, QStringLiteral("molar_units_row"),
                                    {{"Sample", "Ca", "Mg", "Na", "Cl"}, {"", "mM", "uM", "me/l", "mg/L"}, {"W1", "1.25", "500", "1", "35"}});
    for (const Road& road : every_road(files)) {
        const std::string what = what_of("a units row of mM, uM and me/l", road);
        ASSERT_EQ(road.dataset.samples.size(), 1u) << what;
        const Sample& well = *road.dataset.samples.front();
        EXPECT_EQ(stored(well, QStringLiteral("Ca")), 50.0975) << what;
        EXPECT_EQ(stored(well, QStringLiteral("Mg")), 12.1525) << what;
        EXPECT_EQ(stored(well, QStringLiteral("Na")), 22.98976928) << what;
        EXPECT_EQ(stored(well, QStringLiteral("Cl")), 35.0) << what;
    }
}

TEST(IronTotals, ATotalOfIronWrittenAsTheOxideItIsGivenAsIsThatTotal)
{
    QTemporaryDir dir;
    struct IronCase {
        const char* name;
        Rows rows;
        const char* total;  // the variable the column is read as
        double value;
        double total_iron_as_feo;
    };
    const IronCase cases[] = {
        // Alone, a total is the table's iron, as tables of one iron column always are.
        {"Total Fe as FeO alone",
         {{"Sample", "SiO2", "Al2O3", "Total Fe as FeO", "MgO", "Na2O", "K2O"}, {"S1", "50.1", "15.1", "10", "7.2", "3.1", "1.2"}},
         "FeO", 10.0, 10.0},
        {"Total iron as Fe2O3 (wt%) alone",
         {{"Sample", "SiO2", "Al2O3", "Total iron as Fe2O3 (wt%)", "MgO", "Na2O", "K2O"},
          {"S1", "50.1", "15.1", "11.11", "7.2", "3.1", "1.2"}},
         "Fe2O3", 11.11, 0.89981 * 11.11},
        // Beside ferrous iron, the total keeps its own name and gives total iron.
        {"Total Fe as Fe2O3 beside FeO",
         {{"Sample", "SiO2", "Al2O3", "FeO", "Total Fe as Fe2O3", "MgO", "Na2O", "K2O"},
          {"S1", "50.1", "15.1", "6", "11.11", "7.2", "3.1", "1.2"}},
         "Fe2O3T", 11.11, 0.89981 * 11.11},
        {"Fe total como FeO beside FeO",
         {{"Sample", "SiO2", "Al2O3", "FeO", "Fe total como FeO", "MgO", "Na2O", "K2O"},
          {"S1", "50.1", "15.1", "6", "10", "7.2", "3.1", "1.2"}},
         "FeOT", 10.0, 10.0},
    };
    int n = 0;
    for (const IronCase& c : cases) {
        const Files files = write_table(dir, QStringLiteral("iron%1").arg(++n), c.rows);
        for (const Road& road : every_road(files)) {
            const std::string what = what_of(c.name, road);
            ASSERT_EQ(road.dataset.samples.size(), 1u) << what;
            const Sample& rock = *road.dataset.samples.front();
            EXPECT_EQ(stored(rock, QString::fromUtf8(c.total)), c.value) << what;
            const std::optional<double> iron = total_iron_as_feo(rock);
            ASSERT_TRUE(iron.has_value()) << what;
            EXPECT_NEAR(*iron, c.total_iron_as_feo, 1e-3) << what;
            EXPECT_FALSE(any_warning_holds(road, QStringLiteral("kept under its own name"))) << what;
        }
    }
}

TEST(MetalsSheet, ALaboratorysSheetOfMetalsInMicrogramsPerLitreIsImported)
{
    QTemporaryDir dir;
    const QString path = write_sheets(
        dir, QStringLiteral("laboratory.xlsx"),
        {{"ions", {{"Sample", "Ca", "Mg", "Na", "K", "Cl", "SO4", "HCO3"}, {"W1", "40", "12", "23", "3", "35", "48", "122"}}},
         {"metals",
          {{"Sample", "Fe", "Mn", "Zn", "Sr", "Ba", "Pb", "U"},
           {"", "\u00b5g/L", "\u00b5g/L", "\u00b5g/L", "\u00b5g/L", "\u00b5g/L", "\u00b5g/L", "\u00b5g/L"},
           {"W1", "120", "30", "5", "400", "50", "1", "2"},
           {"W2", "121", "31", "6", "401", "51", "2", "3"}}}});
    for (const FileRoad& road : every_road_of_file(path)) {
        const std::string what = road.name + "\n" + road.left_out.join(u'\n').toStdString();
        EXPECT_TRUE(road.left_out.isEmpty()) << what;
        const Dataset* metals = nullptr;
        for (const Dataset& dataset : road.datasets)
            if (dataset.source_sheet_name == u"metals") metals = &dataset;
        ASSERT_NE(metals, nullptr) << what;
        const std::string words = all_warnings(*metals).toStdString();
        ASSERT_EQ(metals->samples.size(), 2u) << what << words;
        const Sample& well = *metals->samples.front();
        // Elements no variable reads, in the water's mg/L.
        EXPECT_EQ(stored(well, QStringLiteral("Fe")), 0.12) << what << words;
        EXPECT_EQ(stored(well, QStringLiteral("Zn")), 0.005) << what << words;
        // A sheet whose every element is given per litre is a water's: its strontium, barium
        // and lead are read per litre, in mg/L, as its iron is.
        EXPECT_EQ(stored(well, QStringLiteral("Sr")), 0.4) << what << words;
        EXPECT_EQ(stored(well, QStringLiteral("Pb")), 0.001) << what << words;
        EXPECT_FALSE(all_warnings(*metals).contains(QStringLiteral("no exact conversion"))) << what << words;
        EXPECT_FALSE(all_warnings(*metals).contains(QStringLiteral("No header names a chemistry variable"))) << what << words;
    }
    // A rock's trace elements beside an element per litre keep the rock's unit: the
    // litres are no rock's, and the element is kept as written.
    const Files rock = write_table(dir, QStringLiteral("rock_and_a_solution"),
                                   {{"Sample", "La", "Ce", "Zn (\u00b5g/L)"}, {"R1", "20", "45", "120"}});
    for (const Road& road : every_road(rock)) {
        const Sample* sample = sample_named(road.dataset, QStringLiteral("R1"));
        ASSERT_NE(sample, nullptr) << road.name;
        EXPECT_FALSE(sample->chemistry.contains(QStringLiteral("Zn"))) << what_of("Zn per litre in a rock", road);
    }
}

TEST(NumberForms, ACellThatIsNoNumberSaysNothingOfItsColumnsDecimalMark)
{
    QTemporaryDir dir;
    struct MarkCase {
        const char* name;
        const char* junk;  // the third sample's cell
        std::optional<double> first, second;
    };
    const MarkCase cases[] = {
        {"two points, no groups", "5.0.", 1.037, 12.345},
        {"a point and a comma, no groups", "1.2,3", 1.037, 12.345},
        // Its neighbour: digits grouped by points do show the column's decimal comma.
        {"digits grouped by points", "1.234.567", 1037.0, 12345.0},
    };
    int n = 0;
    for (const MarkCase& c : cases) {
        const Files files = write_table(dir, QStringLiteral("marks%1").arg(++n),
                                        {{"Sample", "Ba"}, {"S1", "'1.037"}, {"S2", "'12.345"}, {"S3", c.junk}});
        for (const Road& road : every_road(files)) {
            const std::string what = what_of(c.name, road);
            const Sample* first = sample_named(road.dataset, QStringLiteral("S1"));
            const Sample* second = sample_named(road.dataset, QStringLiteral("S2"));
            ASSERT_TRUE(first && second) << what;
            EXPECT_EQ(stored(*first, QStringLiteral("Ba")), c.first) << what;
            EXPECT_EQ(stored(*second, QStringLiteral("Ba")), c.second) << what;
            if (c.first == 1.037) {
                EXPECT_TRUE(any_warning_holds(road, QStringLiteral("invalid Ba value '%1'").arg(QString::fromUtf8(c.junk))))
                    << what;
            }
        }
    }
    DecimalMarkEvidence evidence;
    show_decimal_mark(evidence, QStringLiteral("5.0."));
    EXPECT_EQ(evidence, DecimalMarkEvidence{});
}

TEST(ReaderMessages, TheWordsOfHardnessAndOfMolarUnitsReadInSpanish)
{
    QTemporaryDir dir;
    const Files files = write_table(
        dir, QStringLiteral("words"),
        {{"Sample", "Ca (uM)", "Mg (me/l)", "Na", "Cl", "SO4", "HCO3", "T.H", "TH", "Sr (uM)", "Sr (ppm)", "K (mmol/kg)"},
         {"W1", "1250", "1", "23", "35", "48", "122", "150", "151", "50", "4.38", "1"}});
    const Files lone = write_table(dir, QStringLiteral("lone_words"), {{"Sample", "T.H"}, {"W1", "150"}});
    QStringList messages;
    for (const Files* table : {&files, &lone})
        for (const Road& road : every_road(*table))
            for (const QString& warning : road.dataset.warnings)
                if (!messages.contains(warning)) messages.append(warning);
    ASSERT_FALSE(messages.isEmpty());
    for (const QString& message : messages) {
        SCOPED_TRACE(message.toStdString());
        const QString spanish = translate_text(message, u"es");
        EXPECT_NE(spanish, message);
        static const QRegularExpression english(QStringLiteral("\\b(?:hardness|thorium|kept|under|converted|given|units?|"
                                                               "Columns?|which|read|exact)\\b"));
        EXPECT_FALSE(QString(spanish).remove(QRegularExpression(QStringLiteral("'[^']*'"))).contains(english))
            << spanish.toStdString();
        EXPECT_EQ(translate_text(spanish, u"en"), message);
    }
}

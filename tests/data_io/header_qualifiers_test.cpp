// Header spellings that carry more than a variable's name: a qualifier and a unit in
// machine style ("sio2_pec_wt"), a unit and a method in one bracket ("SiO2 (wt.%,
// EPMA)"), words of method or state before or after the name ("PEC-corrected SiO2",
// "SiO2_RAW"), and the columns beside a value that are no value (uncertainties, limits,
// counts, flags, ratios). Every road must read the same variable, in the same unit, or
// keep the same column under its own header.

#include "csv_roads.h"
#include "table_roads.h"
#include "data_io/entry/geochem_import.h"
#include "data_io/recognition/header_qualifiers.h"
#include "data_io/recognition/header_recognition.h"
#include "package_builder.h"
#include "qstring_printer.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

using namespace varonite;
using namespace varonite::testing;
using namespace varonite::testing::table_roads;

namespace {

// One header beside Al2O3 and MgO, and what every road makes of its one cell.
struct Spelling {
    const char* header;
    const char* cell;
    const char* variable;  // the variable the header spells
    // The value stored as the variable; none: the variable is not read, and the column
    // is kept under its own header with the cell as written.
    std::optional<double> value;
    const char* words = nullptr;  // a warning every road gives
};

}  // namespace

TEST(HeaderQualifiers, EachSpellingIsReadOrKeptApartAlikeOnEveryRoad)
{
    const Spelling spellings[] = {
        // A variable in lower case with a qualifier and a unit, as scripts name columns.
        {"sio2_pec_wt", "50.1", "SiO2", 50.1},
        {"na2o_pec_wt", "3.2", "Na2O", 3.2},
        {"k2o_wt_pct", "1.2", "K2O", 1.2},
        {"la_ppm", "20", "La", 20.0},
        {"ce_ppm_la_icpms", "40", "Ce", 40.0},
        // Alone, a total of iron is the samples' iron.
        {"feot_pec_wt", "9.5", "FeO", 9.5},
        // A unit and a method or state in one bracket; the unit converts as it would alone.
        {"Na2O (wt%, measured)", "3.1", "Na2O", 3.1},
        {"SiO2 (wt.%, EPMA)", "50.2", "SiO2", 50.2},
        {"La (ppm; LA-ICP-MS)", "21", "La", 21.0},
        {"Ba [\xc2\xb5g/g, ICP-MS]", "300", "Ba", 300.0},
        {"Ce (ppb, ICP-MS)", "40000", "Ce", 40.0,
         "Column 'Ce (ppb, ICP-MS)' gives Ce in ppb: its values were converted to ppm (\xc3\xb7 1000) and read as Ce."},
        // A unit the matching key drops or a bracket holds alone is the unit on every road.
        {"Ba [ppb]", "500", "Ba", 0.5,
         "Column 'Ba [ppb]' gives Ba in ppb: its values were converted to ppm (\xc3\xb7 1000) and read as Ba."},
        {"La %", "0.002", "La", 20.0,
         "Column 'La %' gives La in %: its values were converted to ppm (\xc3\x97 10000) and read as La."},
        {"Ca [meq/L]", "2", "Ca", 40.078},
        {"ppm La", "22", "La", 22.0},
        // Words of method or state before or after the name.
        {"Micro-probe SiO2", "50.3", "SiO2", 50.3},
        {"PEC-corrected SiO2", "50.4", "SiO2", 50.4},
        {"SiO2_RAW", "50.5", "SiO2", 50.5},
        {"SiO2 corr.", "50.6", "SiO2", 50.6},
        {"Measured SiO2", "50.7", "SiO2", 50.7},
        {"SiO2 by XRF", "50.8", "SiO2", 50.8},
        // Beside a measured analysis a normalised or anhydrous copy gives the variables
        // the analysis lacks: it is the only figure of them the table has.
        {"SiO2 (norm.)", "50.9", "SiO2", 50.9,
         "The variables no other column gives were read from their normalised copies ('SiO2 (norm.)')."},
        {"SiO2 anhydrous", "51.5", "SiO2", 51.5,
         "The variables no other column gives were read from their normalised copies ('SiO2 anhydrous')."},
        // Uncertainties, limits, counts and flags are no value of the variable.
        {"SiO2_err", "0.3", "SiO2", std::nullopt},
        {"SiO2 1\xcf\x83", "0.3", "SiO2", std::nullopt},
        {"SiO2 2SE", "0.3", "SiO2", std::nullopt},
        {"SiO2_sd", "0.3", "SiO2", std::nullopt},
        {"\xc2\xb1 SiO2", "0.3", "SiO2", std::nullopt},
        {"SiO2 +/-", "0.3", "SiO2", std::nullopt},
        {"SiO2 [2SE]", "0.3", "SiO2", std::nullopt},
        {"SiO2 DL", "0.01", "SiO2", std::nullopt},
        {"SiO2_LOD", "0.01", "SiO2", std::nullopt},
        {"SiO2_det_lim", "0.01", "SiO2", std::nullopt},
        {"Ba_RSD%", "2.5", "Ba", std::nullopt},
        {"Ba [DL]", "5", "Ba", std::nullopt},
        {"SiO2 n", "12", "SiO2", std::nullopt},
        {"SiO2_flag", "1", "SiO2", std::nullopt},
        {"SiO2_qualifier", "J", "SiO2", std::nullopt},
        {"La (ppm) err", "0.8", "La", std::nullopt},
        // Derived quantities are never their element, nor what their letters spell.
        {"Mg#", "62", "Mg", std::nullopt},
        {"Fe#", "0.4", "Fe", std::nullopt},
        {"Eu/Eu*", "0.9", "Eu", std::nullopt},
        {"La/Yb", "8.5", "La", std::nullopt},
        {"Na2O/K2O", "2.1", "Na2O + K2O", std::nullopt},
        {"(La/Yb)N", "9.1", "La", std::nullopt},
        {"na2o/k2o", "2.1", "Na2O + K2O", std::nullopt},
        // A total of one oxide says nothing a plain header does not, but in a water it
        // is not the dissolved amount: it is kept under its own name.
        {"Total SiO2", "50", "SiO2", std::nullopt},
        // An element with its unit, the mass it was measured at and the method; a bare
        // mass tag reads only an element the tables know.
        {"La_ppm_m139 LAICPMS", "20", "La", 20.0},
        {"Ce_ppm_m140 LAICPMS", "41", "Ce", 41.0},
        {"Ti47", "5000", "Ti", 5000.0},
        {"La139_ppm", "19", "La", 19.0},
        {"139La (ppm)", "18", "La", 18.0},
        {"Ti49 LAICPMS", "4900", "Ti", 4900.0},
        {"Na23", "1200", "Na", 1200.0},
        {"Li7", "30", "Li", std::nullopt},
        {"B11", "12", "B", std::nullopt},
        // In a rock's table the short forms of alkalinity are its alkalis, never a
        // water's alkalinity; "C03" is a label.
        {"Alk", "8.1", "HCO3", std::nullopt},
        {"Alk_tot", "8.1", "HCO3", std::nullopt},
        {"C03", "2", "CO3", std::nullopt},
        // A mineral's column beside a measured analysis is the mineral's, and the
        // import says so.
        {"SiO2_Amp", "45.2", "SiO2", std::nullopt,
         "The columns of 'Amp' are kept under their own headers: the variables are read from the measured columns."},
        {"SiO2_Amph", "45.2", "SiO2", std::nullopt,
         "The columns of 'Amph' are kept under their own headers: the variables are read from the measured columns."},
    };
    QTemporaryDir dir;
    int n = 0;
    for (const Spelling& s : spellings) {
        const QString header = QString::fromUtf8(s.header);
        const QString variable = QString::fromUtf8(s.variable);
        SCOPED_TRACE(s.header);
        const Files files = write_table(dir, QStringLiteral("spelling%1").arg(++n),
                                        {{"Sample", "Al2O3", "MgO", s.header}, {"S1", "15.2", "7.1", s.cell}});
        const std::vector<Road> roads = every_road(files);
        EXPECT_EQ(roads.size(), 6u);
        for (const Road& road : roads) {
            SCOPED_TRACE(road.name + "\n" + all_warnings(road.dataset).toStdString());
            ASSERT_EQ(road.dataset.samples.size(), 1u);
            const Sample& sample = *road.dataset.samples.front();
            EXPECT_EQ(stored(sample, QStringLiteral("MgO")), 7.1);
            if (s.value) {
                ASSERT_TRUE(stored(sample, variable).has_value());
                EXPECT_DOUBLE_EQ(*stored(sample, variable), *s.value);
            } else {
                EXPECT_FALSE(stored(sample, variable).has_value());
                // Under its own header: as text, or as a number of its own name ("Mg#").
                const auto kept = sample.extra_values.find(header);
                if (kept != sample.extra_values.end()) {
                    EXPECT_EQ(kept->second, QString::fromUtf8(s.cell));
                } else {
                    EXPECT_TRUE(stored(sample, header).has_value());
                }
            }
            if (s.words != nullptr) {
                EXPECT_TRUE(says(road, QString::fromUtf8(s.words)));
            }
        }
    }
}

// Two columns of one variable: the rule for a variable given twice holds whatever words
// of state stand around it (one column is read, the other is kept under the variable's
// numbered name with a warning); a measured analysis goes before a normalised copy; two
// methods, or two units of one variable, keep the rules they have as plain headers.
TEST(HeaderQualifiers, AVariableGivenTwiceWithQualifiersKeepsOneColumn)
{
    const QString twice = QStringLiteral("Column %1 names the same variable as %2 (%3); it was imported as %4.");
    struct Case {
        const char* name;
        std::vector<std::string> headers;  // after Sample, Al2O3
        std::vector<std::string> cells;
        std::vector<std::pair<const char*, std::optional<double>>> stored;
        QStringList words;
    };
    const Case cases[] = {
        {"plain then corrected", {"SiO2", "PEC-corrected SiO2"}, {"50", "51"},
         {{"SiO2", 50.0}, {"SiO2 (2)", 51.0}},
         {twice.arg("'PEC-corrected SiO2'", "'SiO2'", "SiO2", "'SiO2 (2)'")}},
        // The column written as the variable is named gives it, wherever it stands.
        {"corrected then plain", {"PEC-corrected SiO2", "SiO2"}, {"51", "50"},
         {{"SiO2", 50.0}, {"SiO2 (2)", 51.0}},
         {twice.arg("'PEC-corrected SiO2'", "'SiO2'", "SiO2", "'SiO2 (2)'")}},
        {"raw then normalised", {"SiO2_RAW", "SiO2_norm"}, {"49", "50"},
         {{"SiO2", 49.0}, {"SiO2_norm", 50.0}},
         {QStringLiteral("The columns of 'norm' are kept under their own headers: the variables are read from the "
                         "measured columns.")}},
        {"normalised then raw", {"SiO2_norm", "SiO2_RAW"}, {"50", "49"},
         {{"SiO2", 49.0}, {"SiO2_norm", 50.0}},
         {QStringLiteral("The columns of 'norm' are kept under their own headers: the variables are read from the "
                         "measured columns.")}},
        // The review used to refuse this one where every other road settles it.
        {"written alike and with its unit", {"SiO2", "sio2", "SiO2 wt%"}, {"50", "51", "52"},
         {{"SiO2", 50.0}, {"SiO2 (2)", 51.0}},
         {twice.arg("'sio2'", "'SiO2'", "SiO2", "'SiO2 (2)'"),
          QStringLiteral("SiO2 is given by more than one column; each sample takes the first of them that holds a "
                         "value: 'SiO2' (1), 'SiO2 wt%' (0).")}},
        {"two methods", {"SiO2 (wt%, EPMA)", "SiO2 (wt%, XRF)"}, {"50", "51"}, {{"SiO2", 50.0}}, {}},
        {"value and its uncertainty", {"SiO2", "SiO2_err"}, {"50", "0.3"}, {{"SiO2", 50.0}, {"SiO2 (2)", std::nullopt}},
         {}},
        {"two units", {"Ba (ppm)", "Ba [ppb]"}, {"300", "310000"}, {{"Ba", 300.0}},
         {QStringLiteral("Ba is given in two units: column 'Ba (ppm)' in ppm is read as Ba; column 'Ba [ppb]' in ppb "
                         "was kept under its own name.")}},
    };
    QTemporaryDir dir;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> header{"Sample", "Al2O3"};
        std::vector<std::string> row{"S1", "15"};
        header.insert(header.end(), c.headers.begin(), c.headers.end());
        row.insert(row.end(), c.cells.begin(), c.cells.end());
        const std::vector<Road> roads = every_road(write_table(dir, QStringLiteral("twice%1").arg(++n), {header, row}));
        EXPECT_EQ(roads.size(), 6u);
        for (const Road& road : roads) {
            SCOPED_TRACE(road.name + "\n" + all_warnings(road.dataset).toStdString());
            ASSERT_EQ(road.dataset.samples.size(), 1u);
            const Sample& sample = *road.dataset.samples.front();
            for (const auto& [key, value] : c.stored) EXPECT_EQ(stored(sample, QString::fromUtf8(key)), value) << key;
            for (const QString& words : c.words) EXPECT_TRUE(says(road, words)) << words.toStdString();
        }
    }
}

// The matching key keeps the marks that make a header no variable, so that every rule
// keyed by it (the duplicate checks, the review's memo of headers) tells them apart.
TEST(HeaderQualifiers, RatiosAndUncertaintiesKeepTheirMarkInTheKey)
{
    EXPECT_NE(normalize_column(QStringLiteral("Na2O/K2O")), normalize_column(QStringLiteral("Na2O+K2O")));
    EXPECT_NE(normalize_column(QString::fromUtf8("\xc2\xb1 SiO2")), normalize_column(QStringLiteral("SiO2")));
    EXPECT_NE(normalize_column(QStringLiteral("SiO2 +/-")), normalize_column(QStringLiteral("SiO2")));
    // A unit's slash is no ratio.
    for (const char* header : {"Na (mg/L)", "Na mg/L", "MG/KG", "Cu (ug/l)", "Alkalinity (mg/L as CaCO3)"})
        EXPECT_FALSE(normalize_column(QString::fromUtf8(header)).endsWith(u'/')) << header;
    EXPECT_EQ(detect_columns({QStringLiteral("Na (mg/L)")}).chemistry.begin()->first, QStringLiteral("Na"));
}

// A water's alkalinity under the names laboratories give it is its bicarbonate: an
// empty HCO3 cell takes it, as it takes a column of "Alkalinity", and a table without an
// HCO3 column reads it as HCO3. Given by mass, an alkalinity is as CaCO3: the bicarbonate
// is 2 × 61.0168 ÷ 100.0869 of it.
TEST(HeaderQualifiers, AWatersAlkalinityInItsShortFormsIsItsBicarbonate)
{
    struct Case {
        const char* header;
        bool beside_hco3;  // an HCO3 column, empty, stands before it
        const char* variable;
        bool alkalinity;   // read as CaCO3
    };
    const Case cases[] = {
        {"Alk", true, "HCO3", true},         {"Alk.", true, "HCO3", true},         {"Meas_Alk", true, "HCO3", true},
        {"Alk_tot", true, "HCO3", true},     {"Total Alkalinity", true, "HCO3", true}, {"Alk (mg/L)", false, "HCO3", true},
        {"HC03", false, "HCO3", false},      {"HC03 (mg/L)", false, "HCO3", false}, {"C03", false, "CO3", false},
    };
    QTemporaryDir dir;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        std::vector<std::string> header{"Sample", "Ca", "Mg", "Na", "K", "Cl", "SO4"};
        std::vector<std::string> row{"S1", "40", "12", "20", "3", "25", "30"};
        if (c.beside_hco3) {
            header.push_back("HCO3");
            row.push_back("");
        }
        header.push_back(c.header);
        row.push_back("183");
        const std::vector<Road> roads = every_road(write_table(dir, QStringLiteral("water%1").arg(++n), {header, row}));
        EXPECT_EQ(roads.size(), 6u);
        for (const Road& road : roads) {
            SCOPED_TRACE(road.name + "\n" + all_warnings(road.dataset).toStdString());
            ASSERT_EQ(road.dataset.samples.size(), 1u);
            const Sample& sample = *road.dataset.samples.front();
            const std::optional<double> value = stored(sample, QString::fromUtf8(c.variable));
            ASSERT_TRUE(value.has_value());
            EXPECT_NEAR(*value, c.alkalinity ? 183.0 * 2.0 * 61.0168 / 100.0869 : 183.0, 1e-9);
            EXPECT_EQ(stored(sample, QStringLiteral("Cl")), 25.0);
        }
    }
    // A water's dissolved silica does not make its table a rock's.
    const ColumnMap silica = detect_columns({QStringLiteral("Sample"), QStringLiteral("Ca"), QStringLiteral("Mg"),
                                             QStringLiteral("Na"), QStringLiteral("SiO2"), QStringLiteral("Alk")});
    EXPECT_NE(silica.chemistry.find(QStringLiteral("HCO3")), silica.chemistry.end());
    // Outside a water "C03" is a label: a header of sample codes names no variable.
    EXPECT_TRUE(detect_columns({QStringLiteral("Sample"), QStringLiteral("C01"), QStringLiteral("C02"),
                                QStringLiteral("C03")})
                    .chemistry.empty());
}

// An element and its mass read by hand agree with the patterns they were read by
// ("^([A-Za-z]{1,2})[-_ ]?([0-9]{1,3})$" and the mass first), over every header of up to
// five characters of letters, digits, the separators and a line end; and the isotope
// forms of an instrument's export, which are looked for only in headers that start with
// a mass or a capital, still read the headers they read.
TEST(HeaderQualifiers, AnElementAndItsMassAreReadAsTheirPatternsReadThem)
{
    const QRegularExpression mass_after(QStringLiteral("^([A-Za-z]{1,2})[-_ ]?([0-9]{1,3})$"));
    const QRegularExpression mass_before(QStringLiteral("^([0-9]{1,3})[-_ ]?([A-Za-z]{1,2})$"));
    const QString alphabet = QStringLiteral("aZ19-_ \n.");
    std::vector<qsizetype> at;
    for (qsizetype length = 1; length <= 5; ++length) {
        at.assign(static_cast<std::size_t>(length), 0);
        for (;;) {
            QString header;
            for (const qsizetype i : at) header += alphabet[i];
            std::optional<std::pair<QString, int>> expected;
            if (const QRegularExpressionMatch m = mass_after.match(header); m.hasMatch())
                expected = std::pair{m.captured(1), m.captured(2).toInt()};
            else if (const QRegularExpressionMatch b = mass_before.match(header); b.hasMatch())
                expected = std::pair{b.captured(2), b.captured(1).toInt()};
            ASSERT_EQ(detail::element_and_mass(header), expected) << header.toStdString();
            std::size_t k = 0;
            while (k < at.size() && ++at[k] == alphabet.size()) at[k++] = 0;
            if (k == at.size()) break;
        }
    }
    for (const char* header : {"La139", "139La", "Ca-43", "P 31", "Rb10", "La1390", "Lan139", "La--139"})
        EXPECT_EQ(detail::element_and_mass(QString::fromLatin1(header)).has_value(),
                  mass_after.match(QString::fromLatin1(header)).hasMatch()
                      || mass_before.match(QString::fromLatin1(header)).hasMatch())
            << header;
    EXPECT_EQ(detail::measured_element(QStringLiteral("La-139")), QStringLiteral("la"));
    EXPECT_EQ(detail::measured_element(QStringLiteral("139La")), QStringLiteral("la"));
    EXPECT_FALSE(detail::measured_element(QStringLiteral("RB10")));
    EXPECT_FALSE(detail::measured_element(QStringLiteral("c123")));
    // Headers an instrument's export writes, and some it does not, in their plain form:
    // the isotope forms read the first, and leave the others as written.
    for (const auto& [header, plain] : std::vector<std::pair<const char*, const char*>>{
             {"139  La  [ He ]", "La m139"},
             {"  139La [He]", "La m139"},
             {"7 Li [ No Gas ]", "7 Li [ No Gas ]"},
             {"La(139)", "La m139"},
             {"La139 [ He ]", "La m139"},
             {"Ti49 [cps]", "Ti m49 cps"},
             {"La139 [ppb]", "La m139 (ppb)"},
             {"NaMR23", "Na23"},
             {"Na23(MR)", "Na23"},
             {"Na23 [HR]", "Na23"},
             {"Li7_LR", "Li7"},
             {"23Na MR", "23Na"},
             // A mass no isotope of the element has, or a mark no instrument writes.
             {"CoMR60", "CoMR60"},
             {"NaXR23", "NaXR23"},
             {"Na23 MRI", "Na m23 MRI"},
             {"c123456", "c123456"},
             {"sample (ppm)", "sample (ppm)"},
             {"Sample", "Sample"}})
        EXPECT_EQ(detail::in_plain_form(QString::fromLatin1(header)), QString::fromLatin1(plain)) << header;
}

// Every unit and basis a laboratory writes, in each place a table may give it: the
// column's header, a units row under the header, the sheet's name and the file's name.
// Each form reaches the variable's own unit by the same factor on every road (the CSV
// quick import, the window's CSV road, rows built apart, the two workbook quick roads
// and the Excel review's first proposal), and the report says what was read. The
// stronger place wins where two disagree: the header, then the units row, then the
// sheet's name, then the file's.

#include "data_io/entry/geochem_import.h"
#include "data_io/recognition/header_recognition.h"
#include "qstring_printer.h"
#include "table_roads.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

using namespace varonite;
using namespace varonite::testing::table_roads;

namespace {

// Whether one warning of the road holds every fragment.
bool says_all(const Road& road, const QStringList& fragments)
{
    for (const QString& warning : road.dataset.warnings) {
        bool all = true;
        for (const QString& fragment : fragments) all = all && warning.contains(fragment);
        if (all) return true;
    }
    return false;
}

void expect_close(std::optional<double> value, double expected, const std::string& what)
{
    ASSERT_TRUE(value.has_value()) << what;
    EXPECT_NEAR(*value, expected, 1e-9 * std::max(1.0, std::abs(expected))) << what;
}

// The context of each form: a water's ions, or a rock's oxides, each with its unit
// written in its header, so that only the form's own column is read from the other
// places.
enum class Table { Water, Rock };

struct Form {
    const char* name;
    Table table;
    const char* header;        // the column's header when the header gives the form
    const char* bare;          // the column's header when another place gives it
    const char* row_unit;      // the units row's text
    const char* sheet;         // a sheet's name that gives it
    const char* file;          // a file's name (stem) that gives it
    const char* cell;          // the column's figure
    const char* variable;      // what it is stored as
    double stored;             // in the variable's own unit
    const char* words;         // the unit as the report names it; none where it is the variable's own
};

// One water (Ca 40.078, Mg 12.15, Na 22.99, Cl 35.45, SO4 48.03, HCO3 122.03 mg/L) and
// one rock (SiO2 50.1, Ba 420 ppm); each figure is chosen so that a value stored as it
// stands is plainly wrong.
const Form kForms[] = {
    // Equivalents: mval/l (German laboratories) and epm (equivalents per million, per
    // litre of a dilute water) are meq/L.
    {"mval/l", Table::Water, "Ca (mval/l)", "Ca", "mval/l", "Muestreo mval", "aguas_mval", "2", "Ca", 40.078, "meq/L"},
    {"mval/L in capitals", Table::Water, "SO4 [mval/L]", "SO4", "mval/L", "Probe mval", "wasser_mval", "1", "SO4",
     48.03, "meq/L"},
    {"epm", Table::Water, "Na (epm)", "Na", "epm", "Muestreo epm", "aguas_epm", "1", "Na", 22.98976928, "meq/L"},
    {"meq/L", Table::Water, "Ca (meq/L)", "Ca", "meq/L", "Muestreo meqL", "aguas_meqL", "2", "Ca", 40.078, "meq/L"},
    // Masses per volume: g/L is a thousand mg/L; g/m3 and mg/dm3 are mg/L.
    {"g/L", Table::Water, "Cl (g/L)", "Cl", "g/L", "Salmuera gL", "brines_gL", "0.03545", "Cl", 35.45, "g/L"},
    {"g/l", Table::Water, "Cl (g/l)", "Cl", "g/l", "Salmuera g_l", "brines_g_l", "0.03545", "Cl", 35.45, "g/L"},
    {"g L-1", Table::Water, "Na (g L-1)", "Na", "g L-1", "Salmuera g L-1", "brines_g_L-1", "0.023", "Na", 23.0, "g/L"},
    {"g.L-1", Table::Water, "Ca (g.L-1)", "Ca", "g.L-1", "Salmuera g.L-1", "brines_g.L-1", "0.040078", "Ca", 40.078,
     "g/L"},
    {"g/m3", Table::Water, "Mg (g/m3)", "Mg", "g/m3", "Muestreo g m-3", "aguas_g_m3", "12.15", "Mg", 12.15, nullptr},
    {"mg/dm3", Table::Water, "SO4 (mg/dm3)", "SO4", "mg/dm3", "Probe mg dm-3", "wasser_mg_dm3", "48.03", "SO4", 48.03,
     nullptr},
    // Mass fractions of a rock: weight % is wt.%, ppmw and g/t are ppm.
    {"weight %", Table::Rock, "SiO2 (weight %)", "SiO2", "weight %", "Roca weight %", "rocks_weight_pct", "50.1",
     "SiO2", 50.1, nullptr},
    {"ppmw", Table::Rock, "Ba (ppmw)", "Ba", "ppmw", "Trazas ppmw", "rocks_ppmw", "420", "Ba", 420.0, nullptr},
    {"g/t", Table::Rock, "Ba (g/t)", "Ba", "g/t", "Trazas g t-1", "rocks_g_t", "420", "Ba", 420.0, nullptr},
    // Bases: a value given as another species is that species' amount, turned into the
    // ion's by the ratio of their molar masses.
    {"as CaCO3", Table::Water, "Alkalinity (mg/L as CaCO3)", "Alkalinity", "mg/L as CaCO3", "Muestreo mgL as CaCO3",
     "aguas_mgL_as_CaCO3", "100.09", "HCO3", 100.09 * 2.0 * 61.0168 / 100.0869, "as CaCO3"},
    // An equivalent is one of any species: a basis on it changes nothing.
    {"meq/L as CaCO3", Table::Water, "Alkalinity (meq/L as CaCO3)", "Alkalinity", "meq/L as CaCO3",
     "Muestreo meqL as CaCO3", "aguas_meqL_as_CaCO3", "2", "HCO3", 2.0 * 61.0168, "meq/L"},
    {"as S", Table::Water, "SO4 [mg/L as S]", "SO4", "mg/L as S", "Muestreo mgL as S", "aguas_mgL_as_S", "16.03",
     "SO4", 16.03 * 96.06 / 32.06, "as S"},
    {"-S", Table::Water, "Sulfate-S", "SO4", "mg/L as S", "Muestreo mgL as S", "aguas_mgL_as_S", "16.03", "SO4",
     16.03 * 96.06 / 32.06, "as S"},
    {"NO3-N", Table::Water, "NO3-N", "NO3", "mg/L as N", "Muestreo mgL as N", "aguas_mgL_as_N", "2.26", "NO3",
     2.26 * (14.007 + 3 * 15.999) / 14.007, "as N"},
    {"NO3 as N", Table::Water, "NO3 as N", "NO3", "mg/L as N", "Muestreo mgL as N", "aguas_mgL_as_N", "2.26", "NO3",
     2.26 * (14.007 + 3 * 15.999) / 14.007, "as N"},
    {"NH4-N", Table::Water, "NH4-N", "NH4", "mg/L as N", "Muestreo mgL as N", "aguas_mgL_as_N", "0.78", "NH4",
     0.78 * (14.007 + 4 * 1.008) / 14.007, "as N"},
    {"PO4-P", Table::Water, "PO4-P", "PO4", "mg/L as P", "Muestreo mgL as P", "aguas_mgL_as_P", "0.33", "PO4",
     0.33 * (30.973762 + 4 * 15.999) / 30.973762, "as P"},
};

Rows table_with(const Form& form, const char* column, const char* row_unit)
{
    Rows rows;
    if (form.table == Table::Water) {
        rows = {{"Sample", "Ca (mg/L)", "Mg (mg/L)", "Na (mg/L)", "Cl (mg/L)", "SO4 (mg/L)", "HCO3 (mg/L)"},
                {"W-1", "40.078", "12.15", "22.99", "35.45", "48.03", "122.03"}};
    } else {
        rows = {{"Sample", "SiO2 (wt%)", "Al2O3 (wt%)", "Na2O (wt%)", "K2O (wt%)", "Sr (ppm)"},
                {"W-1", "50.1", "15.2", "3.1", "1.2", "350"}};
    }
    // The form's column takes the place of its variable's, where the context has one.
    const std::string variable = form.variable;
    std::size_t at = rows[0].size();
    for (std::size_t c = 1; c < rows[0].size(); ++c)
        if (rows[0][c].rfind(variable + " (", 0) == 0) at = c;
    if (at == rows[0].size()) {
        rows[0].push_back(column);
        rows[1].push_back(form.cell);
    } else {
        rows[0][at] = column;
        rows[1][at] = form.cell;
    }
    if (row_unit != nullptr) {
        std::vector<std::string> units(rows[0].size());
        for (std::size_t c = 1; c < rows[0].size(); ++c) {
            const std::string& header = rows[0][c];
            const std::size_t open = header.find(" (");
            units[c] = open == std::string::npos ? row_unit : header.substr(open + 2, header.size() - open - 3);
        }
        // The headers give no unit of their own under a units row.
        for (std::size_t c = 1; c < rows[0].size(); ++c) {
            const std::size_t open = rows[0][c].find(" (");
            if (open != std::string::npos) rows[0][c] = rows[0][c].substr(0, open);
        }
        rows.insert(rows.begin() + 1, units);
    }
    return rows;
}

enum class Place { Header, UnitsRow, SheetName, FileName };
const char* place_name(Place place)
{
    switch (place) {
    case Place::Header: return "header";
    case Place::UnitsRow: return "units row";
    case Place::SheetName: return "sheet name";
    case Place::FileName: return "file name";
    }
    return "";
}

}  // namespace

TEST(UnitForms, EachFormInEachPlaceIsStoredInTheVariablesUnitOnEveryRoad)
{
    QTemporaryDir dir;
    int n = 0;
    for (const Form& form : kForms) {
        for (const Place place : {Place::Header, Place::UnitsRow, Place::SheetName, Place::FileName}) {
            const char* column = place == Place::Header ? form.header : form.bare;
            const Rows rows = table_with(form, column, place == Place::UnitsRow ? form.row_unit : nullptr);
            const QString stem = place == Place::FileName ? QString::fromUtf8(form.file)
                                                          : QStringLiteral("form%1").arg(++n);
            const QString sheet = place == Place::SheetName ? QString::fromUtf8(form.sheet) : QStringLiteral("Datos");
            QTemporaryDir own;  // a file name of its own for each table
            const Files files = write_table(own, stem, rows, sheet);
            for (const Road& road : every_road(files)) {
                // A sheet's name is a workbook's alone.
                if (place == Place::SheetName && !road.workbook) continue;
                const std::string what = std::string(form.name) + " in the " + place_name(place) + ", " + road.name
                                         + "\n" + all_warnings(road.dataset).toStdString();
                const Sample* sample = sample_named(road.dataset, QStringLiteral("W-1"));
                ASSERT_NE(sample, nullptr) << what;
                ASSERT_EQ(road.dataset.samples.size(), 1u) << what;
                expect_close(stored(*sample, QString::fromUtf8(form.variable)), form.stored, what);
                if (form.words != nullptr) {
                    EXPECT_TRUE(says_all(road, {QString::fromUtf8(form.words), QStringLiteral("converted")})) << what;
                }
            }
        }
    }
}

namespace {

struct EvidenceCase {
    const char* name;
    const char* header;    // the Ca column's header
    const char* row_unit;  // the units row's text under it; none: no units row
    const char* sheet;
    const char* file;
    double stored;  // Ca of the cell 2
};

// Two places that disagree: the stronger one gives the unit.
const EvidenceCase kEvidence[] = {
    {"the header before the units row", "Ca (mg/L)", "meq/L", "Datos", "waters", 2.0},
    {"the header before the sheet's name", "Ca (mg/L)", nullptr, "Muestreo meqL", "waters", 2.0},
    {"the header before the file's name", "Ca (mg/L)", nullptr, "Datos", "waters_meqL", 2.0},
    {"the units row before the sheet's name", "Ca", "mg/L", "Muestreo meqL", "waters", 2.0},
    {"the units row before the file's name", "Ca", "mg/L", "Datos", "waters_meqL", 2.0},
    {"the sheet's name before the file's", "Ca", nullptr, "Muestreo mgL", "waters_meqL", 2.0},
    {"the file's name where nothing else speaks", "Ca", nullptr, "Datos", "waters_meqL", 40.078},
    {"the sheet's name where nothing else speaks", "Ca", nullptr, "Muestreo meqL", "waters", 40.078},
};

}  // namespace

TEST(UnitForms, AWeakerPlaceNeverOverridesAStrongerOne)
{
    for (const EvidenceCase& c : kEvidence) {
        Rows rows{{"Sample", c.header, "Mg", "Na"}, {"W-1", "2", "1", "1"}};
        if (c.row_unit != nullptr) rows.insert(rows.begin() + 1, {"", c.row_unit, "", ""});
        QTemporaryDir dir;
        const Files files = write_table(dir, QString::fromUtf8(c.file), rows, QString::fromUtf8(c.sheet));
        const bool sheet_speaks = QString::fromUtf8(c.sheet) != u"Datos";
        for (const Road& road : every_road(files)) {
            // Without a workbook there is no sheet: the file's name is what remains.
            if (sheet_speaks && !road.workbook) continue;
            const std::string what = std::string(c.name) + ", " + road.name + "\n" + all_warnings(road.dataset).toStdString();
            const Sample* sample = sample_named(road.dataset, QStringLiteral("W-1"));
            ASSERT_NE(sample, nullptr) << what;
            expect_close(stored(*sample, QStringLiteral("Ca")), c.stored, what);
        }
    }
}

TEST(UnitForms, ANamesUnitConvertsOnlyTheBareColumnsOfItsOwnKind)
{
    struct NameCase {
        const char* stem;
        Rows rows;
        const char* sample;
        const char* variable;
        double stored;
    };
    const NameCase cases[] = {
        // "meq" and "mg" are two units: neither is the name's.
        {"meq_and_mg", {{"Sample", "Ca", "Mg", "Cl (meq/L)", "SO4 (meq/L)"}, {"W-1", "40", "12", "1", "1"}}, "W-1", "Ca",
         40.0},
        // The name's ppb is the platinum-group elements', not lanthanum's.
        {"mantle_ppb_PGE", {{"Sample", "La", "Ce", "Os", "Ir"}, {"P-1", "20", "45", "3.1", "2.9"}}, "P-1", "La", 20.0},
        // Rare earths in ppb, named so: the name's unit is theirs.
        {"mantle_REE_ppb", {{"Sample", "La", "Ce", "Os", "Ir"}, {"P-1", "20", "45", "3.1", "2.9"}}, "P-1", "La", 0.02},
        // A water's unit is no unit of a rock's oxides.
        {"basalts_mgL", {{"Sample", "SiO2", "Na2O", "K2O", "Ca"}, {"R-1", "49.5", "3.1", "1.2", "40"}}, "R-1", "SiO2",
         49.5},
        {"wells_meqL", {{"Sample", "Ca", "Mg", "Na"}, {"W-1", "2", "1", "1"}}, "W-1", "Ca", 40.078},
    };
    for (const NameCase& c : cases) {
        QTemporaryDir dir;
        const Files files = write_table(dir, QString::fromUtf8(c.stem), c.rows);
        for (const Road& road : every_road(files)) {
            const std::string what = std::string(c.stem) + ", " + road.name + "\n" + all_warnings(road.dataset).toStdString();
            const Sample* sample = sample_named(road.dataset, QString::fromUtf8(c.sample));
            ASSERT_NE(sample, nullptr) << what;
            expect_close(stored(*sample, QString::fromUtf8(c.variable)), c.stored, what);
        }
    }
}

TEST(UnitForms, ANamesBasisTakesOnlyTheVariablesItIsABasisOf)
{
    // A laboratory names its alkalinity's basis once for the whole file or sheet: the
    // calcium and magnesium beside it are their own ions, in the name's mg/L.
    const Rows rows{{"Sample", "Ca", "Mg", "Na", "Cl", "SO4", "Alkalinity"},
                    {"W-1", "40.1", "12.2", "23", "35.45", "48.03", "100.09"}};
    const double hco3 = 100.09 * 2.0 * 61.0168 / 100.0869;
    for (const bool sheet_names_it : {false, true}) {
        QTemporaryDir dir;
        const Files files = write_table(dir, sheet_names_it ? QStringLiteral("aguas") : QStringLiteral("aguas_mgL_as_CaCO3"),
                                        rows, sheet_names_it ? QStringLiteral("Muestreo mgL as CaCO3") : QStringLiteral("Datos"));
        for (const Road& road : every_road(files)) {
            if (sheet_names_it && !road.workbook) continue;
            const std::string what = std::string(sheet_names_it ? "sheet, " : "file, ") + road.name + "\n"
                                     + all_warnings(road.dataset).toStdString();
            const Sample* sample = sample_named(road.dataset, QStringLiteral("W-1"));
            ASSERT_NE(sample, nullptr) << what;
            expect_close(stored(*sample, QStringLiteral("Ca")), 40.1, what);
            expect_close(stored(*sample, QStringLiteral("Mg")), 12.2, what);
            expect_close(stored(*sample, QStringLiteral("Na")), 23.0, what);
            expect_close(stored(*sample, QStringLiteral("HCO3")), hco3, what);
        }
    }
}

TEST(UnitForms, AUnitAfterAnIonIsAUnitAndAPhaseBesideItIsStillAPhase)
{
    // g/L, g/t and their kin after a variable are units; "Gl" after an oxide is the
    // glass a melt inclusion is analysed in.
    QTemporaryDir dir;
    const Files water = write_table(dir, QStringLiteral("brines"),
                                    {{"Sample", "Cl (g/l)", "Na (g L-1)", "Ca (mg/L)", "Ba (g/t)"},
                                     {"B-1", "0.4947", "0.2299", "40.08", "420"}});
    for (const Road& road : every_road(water)) {
        const std::string what = road.name + "\n" + all_warnings(road.dataset).toStdString();
        const Sample* sample = sample_named(road.dataset, QStringLiteral("B-1"));
        ASSERT_NE(sample, nullptr) << what;
        expect_close(stored(*sample, QStringLiteral("Cl")), 494.7, what);
        expect_close(stored(*sample, QStringLiteral("Na")), 229.9, what);
        expect_close(stored(*sample, QStringLiteral("Ba")), 420.0, what);
        for (const QString& warning : road.dataset.warnings) EXPECT_FALSE(warning.contains(u"phase")) << what;
    }
    const Files glass = write_table(dir, QStringLiteral("inclusions"),
                                    {{"Sample", "SiO2_Gl", "Na2O_Gl", "K2O_Gl", "SiO2_Ol", "Cl (g/l)"},
                                     {"MI-1", "50.2", "3.3", "1.1", "40.1", "0.5"}});
    for (const Road& road : every_road(glass)) {
        const std::string what = road.name + "\n" + all_warnings(road.dataset).toStdString();
        const Sample* sample = sample_named(road.dataset, QStringLiteral("MI-1"));
        ASSERT_NE(sample, nullptr) << what;
        expect_close(stored(*sample, QStringLiteral("SiO2")), 50.2, what);
        expect_close(kept(*sample, QStringLiteral("SiO2_Ol")), 40.1, what);
        EXPECT_TRUE(says_all(road, {QStringLiteral("phase"), QStringLiteral("Gl")})) << what;
    }
}

TEST(UnitForms, ABareAlkalinityInMgPerLitreIsAsCalciumCarbonateUnlessItSaysOtherwise)
{
    struct AlkalinityCase {
        const char* header;
        const char* row_unit;  // none: no units row
        double stored;         // HCO3 of the cell 100
        bool converted;
    };
    const double as_caco3 = 100.0 * 2.0 * 61.0168 / 100.0869;
    const AlkalinityCase cases[] = {
        {"Alkalinity as CaCO3", nullptr, as_caco3, true},
        {"Alk", nullptr, as_caco3, true},
        {"Meas_Alk", nullptr, as_caco3, true},
        {"Total Alkalinity", nullptr, as_caco3, true},
        {"Alcalinidad total", nullptr, as_caco3, true},
        {"Alkalinity (mg/L)", nullptr, as_caco3, true},
        {"Alkalinity", "mg/L", as_caco3, true},
        // Said to be bicarbonate: the ion as it stands.
        {"Alkalinity (mg/L as HCO3)", nullptr, 100.0, false},
        {"Alkalinity", "as mg/L HCO3", 100.0, false},
        // Equivalents have no basis: a meq of alkalinity is a meq of bicarbonate, and a
        // titration's millimoles are its equivalents.
        {"Alkalinity (meq/L)", nullptr, 100.0 * 61.0168, true},
        {"Alkalinity (mmol/L)", nullptr, 100.0 * 61.0168, true},
        // The ion's own name is the ion.
        {"HCO3", nullptr, 100.0, false},
        {"HCO3", "mg/L as CaCO3", as_caco3, true},
        // The species written between the mass and the volume, as a units row may.
        {"Alkalinity", "mg CaCO3/L", as_caco3, true},
        {"Alkalinity", "mg HCO3/L", 100.0, false},
    };
    int n = 0;
    for (const AlkalinityCase& c : cases) {
        Rows rows{{"Sample", "Ca", "Mg", "Na", "Cl", "SO4", c.header}, {"W-1", "40.08", "12.15", "23", "35.45", "48.03", "100"}};
        if (c.row_unit != nullptr) rows.insert(rows.begin() + 1, {"", "mg/L", "mg/L", "mg/L", "mg/L", "mg/L", c.row_unit});
        QTemporaryDir dir;
        const Files files = write_table(dir, QStringLiteral("alk%1").arg(++n), rows);
        for (const Road& road : every_road(files)) {
            const std::string what = std::string(c.header) + (c.row_unit ? std::string(" / ") + c.row_unit : "") + ", "
                                     + road.name + "\n" + all_warnings(road.dataset).toStdString();
            const Sample* sample = sample_named(road.dataset, QStringLiteral("W-1"));
            ASSERT_NE(sample, nullptr) << what;
            expect_close(stored(*sample, QStringLiteral("HCO3")), c.stored, what);
            EXPECT_EQ(says_all(road, {QStringLiteral("HCO3"), QStringLiteral("converted")}), c.converted) << what;
        }
    }
}

TEST(UnitForms, ABasisThatIsNoneOfTheIonsKeepsItsColumnApartAndNamed)
{
    // Sulphate given as nitrogen, alkalinity as chloride: no reading of the ion.
    QTemporaryDir dir;
    const Files files = write_table(dir, QStringLiteral("odd_bases"),
                                    {{"Sample", "Ca", "Mg", "Na", "Cl", "SO4 (mg/L as N)", "Alkalinity (mg/L as Cl)"},
                                     {"W-1", "40.08", "12.15", "23", "35.45", "16", "2"}});
    for (const Road& road : every_road(files)) {
        const std::string what = road.name + "\n" + all_warnings(road.dataset).toStdString();
        const Sample* sample = sample_named(road.dataset, QStringLiteral("W-1"));
        ASSERT_NE(sample, nullptr) << what;
        EXPECT_FALSE(stored(*sample, QStringLiteral("SO4"))) << what;
        EXPECT_FALSE(stored(*sample, QStringLiteral("HCO3"))) << what;
        expect_close(kept(*sample, QStringLiteral("SO4 (mg/L as N)")), 16.0, what);
        expect_close(kept(*sample, QStringLiteral("Alkalinity (mg/L as Cl)")), 2.0, what);
        EXPECT_TRUE(says_all(road, {QStringLiteral("'SO4 (mg/L as N)'"), QStringLiteral("kept")})) << what;
        EXPECT_TRUE(says_all(road, {QStringLiteral("'Alkalinity (mg/L as Cl)'"), QStringLiteral("kept")})) << what;
    }
}

TEST(UnitForms, WaterIonsInAMassFractionAreReadPerLitrePotassiumWithThem)
{
    // In a water's table, ppm of an ion is its mg/L by the water's density, which the
    // report says once for the table: every ion so given, potassium too, though it is a
    // trace element of a rock, and a trace element in ppb in mg/L, one key one unit.
    QTemporaryDir dir;
    const Files files =
        write_table(dir, QStringLiteral("wells_ppm"),
                    {{"Sample", "Ca (ppm)", "Mg (ppm)", "Na (ppm)", "K (ppm)", "Cl (ppm)", "SO4 (ppm)", "Sr (ppb)"},
                     {"W-1", "40.08", "12.15", "23", "3.9", "35.45", "48.03", "250"}});
    for (const Road& road : every_road(files)) {
        const std::string what = road.name + "\n" + all_warnings(road.dataset).toStdString();
        const Sample* sample = sample_named(road.dataset, QStringLiteral("W-1"));
        ASSERT_NE(sample, nullptr) << what;
        const std::pair<const char*, double> ions[] = {{"Ca", 40.08}, {"Mg", 12.15}, {"Na", 23.0},   {"K", 3.9},
                                                       {"Cl", 35.45}, {"SO4", 48.03}, {"Sr", 0.25}};
        for (const auto& [ion, figure] : ions) expect_close(stored(*sample, QString::fromLatin1(ion)), figure, what);
        EXPECT_TRUE(says_all(road, {QStringLiteral("'K (ppm)'"), QStringLiteral("'Sr (ppb)'"),
                                    QStringLiteral("per litre, taking its density as 1 kg/L")}))
            << what;
        EXPECT_TRUE(says_all(road, {QStringLiteral("'Sr (ppb)' gives Sr in ppb"), QStringLiteral("mg/L (\u00f7 1000)")}))
            << what;
        EXPECT_FALSE(says_all(road, {QStringLiteral("'K (ppm)' gives")})) << what;
    }
    // In a rock's table, potassium in ppm is the trace element.
    const Files rock = write_table(dir, QStringLiteral("rocks"),
                                   {{"Sample", "SiO2", "Na2O", "K2O", "K (ppm)"}, {"R-1", "50", "3", "1.2", "9960"}});
    for (const Road& road : every_road(rock)) {
        const Sample* sample = sample_named(road.dataset, QStringLiteral("R-1"));
        ASSERT_NE(sample, nullptr) << road.name;
        expect_close(stored(*sample, QStringLiteral("K")), 9960.0, road.name);
    }
    // A rock's compilation that names a water's ions among its volatiles is a rock's
    // table still, and a numbered repeat ("CL2") is no chlorine.
    const Files compilation =
        write_table(dir, QStringLiteral("compilation"),
                    {{"SAMPLE NAME", "SIO2(WT%)", "AL2O3(WT%)", "K2O(WT%)", "CL(WT%)", "CL2(WT%)", "SO4(WT%)", "K(PPM)"},
                     {"R-2", "55.8", "19.25", "2.16", "0.1", "0.2", "0.3", "17900"}});
    for (const Road& road : every_road(compilation)) {
        const std::string what = road.name + "\n" + all_warnings(road.dataset).toStdString();
        const Sample* sample = sample_named(road.dataset, QStringLiteral("R-2"));
        ASSERT_NE(sample, nullptr) << what;
        expect_close(stored(*sample, QStringLiteral("K")), 17900.0, what);
        expect_close(kept(*sample, QStringLiteral("CL2(WT%)")), 0.2, what);
        EXPECT_FALSE(says_all(road, {QStringLiteral("'CL2(WT%)' gives Cl")})) << what;
        EXPECT_FALSE(says_all(road, {QStringLiteral("'K(PPM)'"), QStringLiteral("kept")})) << what;
    }
}

TEST(UnitForms, ANormalisedCopyIsReadWhereNoMeasuredColumnGivesItsVariable)
{
    // "SiO2 norm" beside measured oxides that do not include SiO2: the copy is the only
    // SiO2 the table gives, and the words do not speak of a measured SiO2 column.
    QTemporaryDir dir;
    const Files files = write_table(dir, QStringLiteral("norm_only"),
                                    {{"Sample", "SiO2 norm", "Al2O3", "Na2O", "K2O"}, {"R-1", "50.9", "15.4", "3.2", "1.2"}});
    for (const Road& road : every_road(files)) {
        const std::string what = road.name + "\n" + all_warnings(road.dataset).toStdString();
        const Sample* sample = sample_named(road.dataset, QStringLiteral("R-1"));
        ASSERT_NE(sample, nullptr) << what;
        expect_close(stored(*sample, QStringLiteral("SiO2")), 50.9, what);
        expect_close(stored(*sample, QStringLiteral("Al2O3")), 15.4, what);
        for (const QString& warning : road.dataset.warnings)
            EXPECT_FALSE(warning.contains(u"read from the measured columns")) << what;
        EXPECT_TRUE(says_all(road, {QStringLiteral("'SiO2 norm'"), QStringLiteral("normalised")})) << what;
    }
    // Beside a measured SiO2 the copy stays apart, as before.
    const Files both = write_table(dir, QStringLiteral("norm_beside"),
                                   {{"Sample", "SiO2", "SiO2 norm", "Na2O", "K2O"}, {"R-1", "49.8", "50.9", "3.2", "1.2"}});
    for (const Road& road : every_road(both)) {
        const Sample* sample = sample_named(road.dataset, QStringLiteral("R-1"));
        ASSERT_NE(sample, nullptr) << road.name;
        expect_close(stored(*sample, QStringLiteral("SiO2")), 49.8, road.name);
        expect_close(kept(*sample, QStringLiteral("SiO2 norm")), 50.9, road.name);
    }
}

TEST(UnitForms, TheWatersChargeBalanceTellsTheBasisOfAnAlkalinityNothingElseNames)
{
    // Twelve waters of the same make-up at twelve strengths: Ca 2, Mg 1, Na 1, K 0.1
    // meq of cations against Cl 1 and SO4 1 meq and the alkalinity. Read as it stands,
    // an alkalinity of 122.0336 mg/L is 2 meq of bicarbonate; read as CaCO3, it would
    // hold a fifth too much of it.
    const double as_caco3 = 2.0 * 61.0168 / 100.0869;  // mg/L of HCO3 per mg/L as CaCO3
    struct BalanceCase {
        const char* name;
        const char* header;    // the alkalinity's column
        const char* row_unit;  // its units row; none: no units row
        double figure;         // of the first water, in mg/L
        bool read_as_it_stands;
        const char* file = nullptr;   // the files' name; none: one of their own
        const char* sheet = "Datos";  // the workbook's sheet
        bool residual_carbonate = false;  // an RSC column in meq/L, figured on CaCO3
    };
    const BalanceCase cases[] = {
        {"balances as bicarbonate", "Alkalinity", nullptr, 122.0336, true},
        {"balances as CaCO3", "Alkalinity", nullptr, 100.0869, false},
        // A basis the header or its units row states is the laboratory's word, which
        // no balance of the values overrules.
        {"a header's stated basis", "Alkalinity (mg/L as CaCO3)", nullptr, 122.0336, false},
        {"a units row's stated basis", "Alkalinity", "mg/L as CaCO3", 122.0336, false},
        {"a file's name's stated basis", "Alkalinity", nullptr, 122.0336, false, "aguas_mgL_as_CaCO3"},
        {"a sheet's name's stated basis", "Alkalinity", nullptr, 122.0336, false, nullptr, "Muestreo mgL as CaCO3"},
        // A name that gives the unit and no basis leaves the basis to the custom.
        {"a file's name's unit", "Alkalinity", nullptr, 122.0336, true, "aguas_mgL"},
        // Only a plainly better balance (a median error under 0.8 of the other's) turns
        // the custom: 2.41 % against 2.68 % as CaCO3 (0.9 of it) is no such thing; 2.11
        // % against 3.01 % (0.7 of it) is.
        {"a little better as bicarbonate", "Alkalinity", nullptr, 116.37, false},
        {"plainly better as bicarbonate", "Alkalinity", nullptr, 117.82, true},
        // A column headed as bicarbonate is read as it stands, unless its waters balance
        // clearly read as CaCO3 (within 1 %) and are clearly off as written (4 % and
        // more): 5.9 % off as written and 1.2 % as CaCO3 is as near as an unmeasured
        // anion leaves a water.
        {"bicarbonate that balances as it stands", "HCO3", nullptr, 122.0336, true},
        {"bicarbonate that comes near as CaCO3", "HCO3", nullptr, 100.0869, true},
        // 7.5 % as written against 3.0 % as CaCO3: no sound balance either way, and the
        // header's word stands.
        {"bicarbonate that balances loosely either way", "HCO3", nullptr, 93.13, true},
        // 4.8 % off as written and 0.3 % as CaCO3: the imbalance of many a water, no proof
        // alone; the file's own residual sodium carbonate, figured on CaCO3, is.
        {"bicarbonate a usual imbalance off that balances as CaCO3", "HCO3", nullptr, 105.09, true},
        {"bicarbonate a usual imbalance off beside its residual carbonate", "HCO3", nullptr, 105.09, false, nullptr,
         "Datos", true},
        {"bicarbonate in mg/L that comes near as CaCO3", "HCO3 (mg/L)", nullptr, 100.0869, true},
        {"bicarbonate as HCO3 that balances as CaCO3", "HCO3 (mg/L as HCO3)", nullptr, 100.0869, true},
    };
    int n = 0;
    for (const BalanceCase& c : cases) {
        Rows rows{{"Sample", "Ca", "Mg", "Na", "K", "Cl", "SO4", c.header}};
        if (c.residual_carbonate) rows.front().push_back("RSC meq/L");
        if (c.row_unit != nullptr) rows.push_back({"", "mg/L", "mg/L", "mg/L", "mg/L", "mg/L", "mg/L", c.row_unit});
        for (int i = 0; i < 12; ++i) {
            // A column beside the ions that steps by one amount would be a model's step:
            // the waters' strengths then scatter.
            const double scale = 1.0 + 0.1 * i + (c.residual_carbonate ? 0.03 * ((i * 7) % 5) : 0.0);
            rows.push_back({"W-" + std::to_string(i + 1), std::to_string(40.078 * scale), std::to_string(12.1525 * scale),
                            std::to_string(22.98976928 * scale), std::to_string(3.90983 * scale),
                            std::to_string(35.45 * scale), std::to_string(48.03 * scale),
                            std::to_string(c.figure * scale)});
            // (HCO3 + CO3) - (Ca + Mg), the alkalinity taken as CaCO3.
            if (c.residual_carbonate) rows.back().push_back(std::to_string(scale * (c.figure / 50.04 - 3.0)));
        }
        QTemporaryDir dir;
        const QString stem = c.file != nullptr ? QString::fromUtf8(c.file) : QStringLiteral("balance%1").arg(++n);
        const Files files = write_table(dir, stem, rows, QString::fromUtf8(c.sheet));
        for (const Road& road : every_road(files)) {
            // A sheet's name is a workbook's alone.
            if (files.sheet != u"Datos" && !road.workbook) continue;
            const std::string what = std::string(c.name) + ", " + road.name + "\n" + all_warnings(road.dataset).toStdString();
            const Sample* sample = sample_named(road.dataset, QStringLiteral("W-1"));
            ASSERT_NE(sample, nullptr) << what;
            expect_close(stored(*sample, QStringLiteral("HCO3")), c.read_as_it_stands ? c.figure : c.figure * as_caco3,
                         what);
            if (QString::fromUtf8(c.header).startsWith(QStringLiteral("HCO3"))) {
                EXPECT_EQ(says_all(road, {QStringLiteral("name no basis"), QStringLiteral("read as mg/L as CaCO3")}),
                          !c.read_as_it_stands)
                    << what;
                continue;
            }
            EXPECT_EQ(says_all(road, {QStringLiteral("names no basis"), QStringLiteral("balance their charges")}),
                      c.read_as_it_stands)
                << what;
        }
    }
}

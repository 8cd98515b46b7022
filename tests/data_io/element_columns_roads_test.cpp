// The columns of elements that no variable of the tables reads (Zn, Cu, Li, B …) are
// stored in the unit of the table's trace elements, converted by their unit's factor,
// whichever place gives the unit (the header, a units row, the sheet's name, the file's
// name) and on every road; a header that spells a symbol but names no element's figures
// in a unit that converts is kept as it is.

#include "data_io/readers/workbook_fast_reader.h"
#include "data_io/recognition/column_units.h"
#include "data_io/review/workbook_schema.h"
#include "qstring_printer.h"
#include "table_roads.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

using namespace varonite;
using namespace varonite::testing::table_roads;

namespace {

struct ElementCase {
    const char* name;
    bool water;            // a water's ions beside it, else a rock's trace elements
    const char* header;    // the element's column
    const char* row_unit;  // a units row's text under it (the known columns get theirs); none: no units row
    const char* sheet;     // the workbook's sheet
    const char* stem;      // the files' name
    const char* key;       // where its figure is stored
    double stored;         // of the cell "120"
    double limit;          // of the cell "<50": the limit as stored; 0: not read as a limit
    const char* words;     // what every road says of it; none: nothing
};

const ElementCase kCases[] = {
    {"ppb in the header", false, "Zn (ppb)", nullptr, "Datos", "rocks", "Zn", 0.12, 0.05,
     "gives Zn in ppb: its values were converted to ppm (\u00f7 1000) and read as Zn."},
    {"ppb as a key's ending, in capitals", false, "ZN_PPB", nullptr, "Datos", "rocks", "Zn", 0.12, 0.05,
     "gives Zn in ppb"},
    {"ppb in a units row", false, "Zn", "ppb", "Datos", "rocks", "Zn", 0.12, 0.05,
     "gives Zn in ppb: its values were converted to ppm (\u00f7 1000) and read as Zn."},
    {"ppb in a units row under capitals", false, "ZN", "ppb", "Datos", "rocks", "Zn", 0.12, 0.05,
     "gives Zn in ppb"},
    {"ppb in the sheet's name", false, "Ga", nullptr, "Trazas ppb", "rocks", "Ga", 0.12, 0.05,
     "The sheet name 'Trazas ppb' gives the unit ppb: column(s) 'Ga', which give no unit of their own, were read "
     "in ppb and converted to ppm."},
    {"ppb in the file's name", false, "Ga", nullptr, "Datos", "rocks_ppb", "Ga", 0.12, 0.05,
     "gives the unit ppb: column(s) 'Ga', which give no unit of their own, were read in ppb and converted to ppm."},
    {"µg/L in a water's header", true, "Cu (\u00b5g/L)", nullptr, "Datos", "waters", "Cu", 0.12, 0.05,
     "gives Cu in \u00b5g/L: its values were converted to mg/L (\u00f7 1000) and read as Cu."},
    {"µg/L in a water's units row", true, "Cu", "ug/L", "Datos", "waters", "Cu", 0.12, 0.05,
     "gives Cu in \u00b5g/L"},
    // In the traces' own unit, under the symbol too: no word, as "sio2" gets none.
    {"ppm, the traces' own unit", false, "Zn (ppm)", nullptr, "Datos", "rocks", "Zn", 120.0, 50.0, nullptr},
    {"ppm in lower case", false, "zn_ppm", nullptr, "Datos", "rocks", "Zn", 120.0, 50.0, nullptr},
    {"mg/kg weighed dry", false, "As (mg/kg DW)", nullptr, "Datos", "rocks", "As", 120.0, 50.0, nullptr},
    {"\u00b5g/g dw", false, "As (\u00b5g/g dw)", nullptr, "Datos", "rocks", "As", 120.0, 50.0, nullptr},
    // A unit, then a laboratory's code of its method or the mass measured.
    {"a method's code after the unit", false, "Au_ppb_FA", nullptr, "Datos", "rocks", "Au", 0.12, 0.05,
     "Column 'Au_ppb_FA' gives Au in ppb: its values were converted to ppm (\u00f7 1000) and read as Au."},
    {"a mass after the unit", false, "Ga_ppm_m69", nullptr, "Datos", "rocks", "Ga", 120.0, 50.0, nullptr},
    // A rock holds no litres: kept apart, and said so.
    {"\u00b5g/L in a rock's table", false, "Cu (\u00b5g/L)", nullptr, "Datos", "rocks", "Cu (\u00b5g/L)", 120.0, 50.0,
     "Column 'Cu (\u00b5g/L)' gives Cu in \u00b5g/L, which has no exact conversion to ppm, the unit Cu is read in: it was "
     "kept under its own name and not read as Cu."},
    // A molar amount per kilogram by the element's atomic weight.
    {"nmol/kg of an element", false, "Cu (nmol/kg)", nullptr, "Datos", "rocks", "Cu", 0.00762552, 0.0031773,
     "Column 'Cu (nmol/kg)' gives Cu in nmol/kg: its values were converted to ppm (\u00d7 63.546 \u00f7 1000000) and "
     "read as Cu."},
    // A percentage of an element (a probe's element wt.%) is ten thousand ppm.
    {"wt.% of an element", false, "Cr (wt%)", nullptr, "Datos", "rocks", "Cr", 1200000.0, 500000.0,
     "Column 'Cr (wt%)' gives Cr in wt.%: its values were converted to ppm (\u00d7 10000) and read as Cr."},
    // A water's metals per litre, in mg/L whichever way the laboratory writes the unit;
    // per mass by the water's density, said once.
    {"mg/L of a water", true, "Fe (mg/L)", nullptr, "Datos", "waters", "Fe", 120.0, 50.0, nullptr},
    {"mg/L in square brackets", true, "Fe [mg/L]", nullptr, "Datos", "waters", "Fe", 120.0, 50.0, nullptr},
    {"mg/L as a key's ending", true, "Fe_mgL", nullptr, "Datos", "waters", "Fe", 120.0, 50.0, nullptr},
    {"mg per L", true, "Fe (mg per L)", nullptr, "Datos", "waters", "Fe", 120.0, 50.0, nullptr},
    {"the part dissolved", true, "Fe, Diss (mg/L)", nullptr, "Datos", "waters", "Fe", 120.0, 50.0, nullptr},
    {"mcg/L", true, "Fe (mcg/L)", nullptr, "Datos", "waters", "Fe", 0.12, 0.05,
     "gives Fe in \u00b5g/L: its values were converted to mg/L (\u00f7 1000) and read as Fe."},
    {"\u00b5mol/L of a water's metal", true, "Fe (\u00b5mol/L)", nullptr, "Datos", "waters", "Fe", 6.7014, 2.79225,
     "gives Fe in \u00b5mol/L: its values were converted to mg/L (\u00d7 55.845 \u00f7 1000) and read as Fe."},
    {"ppb of a water", true, "Fe (ppb)", nullptr, "Datos", "waters", "Fe", 0.12, 0.05,
     "Column 'Fe (ppb)' gives a water's amount per mass: it was read per litre, taking its density as 1 kg/L."},
    // An oxide no variable reads, in any case, in wt.%.
    {"an oxide in lower case", false, "nio", nullptr, "Datos", "rocks", "NiO", 120.0, 50.0, nullptr},
    {"an oxide in ppm", false, "Cr2O3 (ppm)", nullptr, "Datos", "rocks", "Cr2O3", 0.012, 0.005,
     "Column 'Cr2O3 (ppm)' gives Cr2O3 in ppm: its values were converted to wt.% (\u00f7 10000) and read as Cr2O3."},
    // A lone letter may be the column's letter or a flag: a name's unit is not its.
    {"a lone letter under a file name's unit", false, "B", nullptr, "Datos", "rocks_ppb", "B", 120.0, 50.0, nullptr},
    {"words beside the symbol", false, "Zn 2SD (ppb)", nullptr, "Datos", "rocks", "Zn 2SD (ppb)", 120.0, 50.0,
     nullptr},
    {"a symbol in capitals under a file name's unit", false, "AS", nullptr, "Datos", "rocks_ppb", "AS", 120.0, 50.0,
     nullptr},
};

Rows table_of(const ElementCase& c)
{
    Rows rows = c.water ? Rows{{"Sample", "Ca (mg/L)", "Mg (mg/L)", "Na (mg/L)", "Cl (mg/L)", "SO4 (mg/L)", c.header},
                               {"W-1", "40", "12", "20", "35", "48", "120"},
                               {"W-2", "41", "11", "21", "36", "47", "<50"}}
                        : Rows{{"Sample", "SiO2 (wt%)", "La (ppm)", "Rb (ppm)", c.header},
                               {"W-1", "50.1", "12", "30", "120"},
                               {"W-2", "49.9", "11", "31", "<50"}};
    if (c.row_unit != nullptr) {
        // The known columns give their units in the row too.
        std::vector<std::string> units{""};
        for (std::size_t k = 1; k + 1 < rows[0].size(); ++k) {
            std::string& header = rows[0][k];
            const std::size_t open = header.find(" (");
            units.push_back(header.substr(open + 2, header.size() - open - 3));
            header.resize(open);
        }
        units.push_back(c.row_unit);
        rows.insert(rows.begin() + 1, units);
    }
    return rows;
}

void expect_close(std::optional<double> value, double expected, const std::string& what)
{
    ASSERT_TRUE(value.has_value()) << what;
    EXPECT_NEAR(*value, expected, 1e-9 * std::max(1.0, std::abs(expected))) << what;
}

}  // namespace

TEST(ElementColumns, AreStoredInTheTracesUnitFromEachPlaceOnEveryRoad)
{
    for (const ElementCase& c : kCases) {
        QTemporaryDir dir;
        const Files files = write_table(dir, QString::fromUtf8(c.stem), table_of(c), QString::fromUtf8(c.sheet));
        const bool sheet_speaks = QString::fromUtf8(c.sheet) != u"Datos";
        const QString key = QString::fromUtf8(c.key);
        for (const Road& road : every_road(files)) {
            // A sheet's name is a workbook's alone.
            if (sheet_speaks && !road.workbook) continue;
            const std::string what =
                std::string(c.name) + ", " + road.name + "\n" + all_warnings(road.dataset).toStdString();
            ASSERT_EQ(road.dataset.samples.size(), 2u) << what;
            const Sample* measured = sample_named(road.dataset, QStringLiteral("W-1"));
            const Sample* below = sample_named(road.dataset, QStringLiteral("W-2"));
            ASSERT_NE(measured, nullptr) << what;
            ASSERT_NE(below, nullptr) << what;
            expect_close(stored(*measured, key), c.stored, what);
            // Converted under its symbol, the header's own key holds no figure besides.
            if (key != QString::fromUtf8(c.header)) {
                EXPECT_FALSE(stored(*measured, QString::fromUtf8(c.header)).has_value()) << what;
            }
            // A limit converts with the figures it stands beside.
            const auto limit = below->censored_values.find(key);
            ASSERT_NE(limit, below->censored_values.end()) << what;
            EXPECT_NEAR(limit->second.limit, c.limit, 1e-9 * c.limit) << what;
            // The known traces beside it are read as before.
            if (!c.water) expect_close(stored(*measured, QStringLiteral("La")), 12.0, what);
            if (c.words != nullptr) {
                EXPECT_TRUE(all_warnings(road.dataset).contains(QString::fromUtf8(c.words))) << what;
            } else {
                EXPECT_FALSE(all_warnings(road.dataset).contains(QStringLiteral("read as ") + key)) << what;
            }
        }
    }
}

TEST(ElementColumns, AHeaderIsAnElementsOnlyWhereItsWordsAreASymbolAndAUnit)
{
    struct HeaderCase {
        const char* header;
        std::optional<ElementHeader> element;
    };
    const HeaderCase cases[] = {
        {"Zn", ElementHeader{"Zn", std::nullopt}},
        {"Cu [ug/L]", ElementHeader{"Cu", QStringLiteral("\u00b5g/L")}},
        {"Ni_mg_kg", ElementHeader{"Ni", QStringLiteral("mg/kg")}},
        {"AS(PPB)", ElementHeader{"As", QStringLiteral("ppb")}},
        {"B", ElementHeader{"B", std::nullopt}},
        {"AS", ElementHeader{"As", std::nullopt, true}},  // an element only under its units row
        {"Li | ppb | 0.08 ppb", ElementHeader{"Li", QStringLiteral("ppb")}},
        {"Li | ppb | Rb", std::nullopt},
        {"As received", std::nullopt},  // prose
        {"Zn-66", std::nullopt},        // an isotope's
        // At its mass with the resolution a sector-field instrument measured it at.
        {"ScMR45", ElementHeader{"Sc", std::nullopt, false, false, true}},
        {"Sc45(MR)", ElementHeader{"Sc", std::nullopt, false, false, true}},
        {"CoMR60", std::nullopt},       // no isotope of cobalt's found in nature
        {"Zn_err", std::nullopt},       // an uncertainty's
        {"No", std::nullopt},           // a number's column: no element a laboratory reports
        {"Xy (ppb)", std::nullopt},     // no element
        {"Zinc", std::nullopt},                                     // a name alone
        {"Aluminum (\u00b5g/g dry)", ElementHeader{"Al", QStringLiteral("\u00b5g/g")}},  // a name with its unit
        {"Barium_Total", ElementHeader{"Ba", std::nullopt}},        // and the part measured
        {"Bromide (mg/L)", ElementHeader{"Br", QStringLiteral("mg/L")}},  // a halide by its ion's name
        {"Brometo Total", ElementHeader{"Br", std::nullopt}},
        {"Iodide (ug/L)", ElementHeader{"I", QStringLiteral("\u00b5g/L")}},
        {"Bromide", std::nullopt},                                  // alone, as any name
        {"Iron Formation", std::nullopt},                           // a name in prose
        {"Tin_Can", std::nullopt},
        {"zn_ppm", ElementHeader{"Zn", QStringLiteral("ppm")}},     // lower case before its unit
        {"zn", std::nullopt},                                       // but not alone: "as", "in" are words
        {"Au_ppb_FA", ElementHeader{"Au", QStringLiteral("ppb")}},  // a method's code after the unit
        {"Ag_ppm_ICP60", ElementHeader{"Ag", QStringLiteral("ppm")}},
        {"Au_FA", ElementHeader{"Au", std::nullopt}},               // a fire assay
        {"Au_XYZ", std::nullopt},                                   // a code only after a unit
        {"Ga_ppm_m71", ElementHeader{"Ga", QStringLiteral("ppm")}},
        {"Fe, TR (ug/L)", ElementHeader{"Fe", QStringLiteral("\u00b5g/L")}},
        {"Fe_diss", ElementHeader{"Fe", std::nullopt}},
        {"Zn (ppm, ICP-MS)", ElementHeader{"Zn", QStringLiteral("ppm")}},
        {"La_ppm_CN", std::nullopt},                                // normalised, no concentration
        {"nio", ElementHeader{"NiO", std::nullopt, false, true}},
        {"CR2O3(WT%)", ElementHeader{"Cr2O3", QStringLiteral("wt.%"), false, true}},
        {"Cr2O3(Mass%)", ElementHeader{"Cr2O3", QStringLiteral("wt.%"), false, true}},
        {"Cr203", ElementHeader{"Cr2O3", std::nullopt, false, true}},  // a zero for the O
        {"LOI(WT%)[EMP (EPMA)]", ElementHeader{"LOI", QStringLiteral("wt.%"), false, true}},
        {"Loss on ignition (%)", ElementHeader{"LOI", QStringLiteral("%"), false, true}},
        {"H2O-", ElementHeader{"H2O-", std::nullopt, false, true}},
        {"H2OP", ElementHeader{"H2O+", std::nullopt, false, true}},
        {"Cr2O3_Liq", std::nullopt},                                // a phase's
        {"Cr2O3_err", std::nullopt},
    };
    for (const HeaderCase& c : cases) EXPECT_EQ(element_header(QString::fromUtf8(c.header)), c.element) << c.header;
}

TEST(ElementColumns, AColumnOfAnElementAnotherColumnNamesAlreadyIsKeptAsWritten)
{
    struct TwiceCase {
        const char* name;
        Rows rows;
        const char* converted;  // the header read under the symbol; none: neither
        const char* kept;       // the header kept with its figure as written
    };
    const TwiceCase cases[] = {
        {"two units", {{"Sample", "La (ppm)", "Zn (ppb)", "Zn (ppm)"}, {"W-1", "12", "120", "130"}}, "Zn (ppb)",
         "Zn (ppm)"},
        {"a bare column of its symbol", {{"Sample", "La (ppm)", "Zn (ppb)", "Zn"}, {"W-1", "12", "120", "130"}}, nullptr,
         "Zn (ppb)"},
    };
    for (const TwiceCase& c : cases) {
        QTemporaryDir dir;
        const Files files = write_table(dir, QStringLiteral("rocks"), c.rows);
        for (const Road& road : every_road(files)) {
            const std::string what = std::string(c.name) + ", " + road.name + "\n" + all_warnings(road.dataset).toStdString();
            ASSERT_EQ(road.dataset.samples.size(), 1u) << what;
            const Sample& sample = *road.dataset.samples.front();
            if (c.converted != nullptr) expect_close(stored(sample, QStringLiteral("Zn")), 0.12, what);
            else expect_close(stored(sample, QStringLiteral("Zn")), 130.0, what);
            const double written = QString::fromUtf8(c.kept).contains(u"ppb") ? 120.0 : 130.0;
            expect_close(stored(sample, QString::fromUtf8(c.kept)), written, what);
        }
    }
}

// A mineral's spots given only as bare symbols of elements no variable reads: a table of
// analyses all the same on every road, the review's too, and no word calls its headers
// unrecognised. Named in a column no header calls the samples' ("Spot"), the quick roads
// ask which column names them.
TEST(ElementColumns, ATableOfBareElementsAloneIsATableOfAnalyses)
{
    QTemporaryDir dir;
    const Files files = write_table(dir, QStringLiteral("magnetite"),
                                    {{"Sample", "Fe", "V", "Cr", "Co", "Mn"},
                                     {"M1", "690000", "2100", "300", "80", "1500"},
                                     {"M2", "688000", "2000", "310", "82", "1480"}});
    const Files spots = write_table(dir, QStringLiteral("magnetite_spots"),
                                    {{"Spot", "Fe", "V", "Cr", "Co", "Mn"},
                                     {"M1", "690000", "2100", "300", "80", "1500"},
                                     {"M2", "688000", "2000", "310", "82", "1480"}});
    int roads = 0;
    for (const QString& path : {files.csv, files.workbook, spots.csv})
        for (const FileRoad& road : every_road_of_file(path)) {
            ++roads;
            SCOPED_TRACE(traced(road));
            const std::vector<const Sample*> samples = samples_of(road);
            ASSERT_EQ(samples.size(), 2u);
            EXPECT_EQ(sample_names_of(road), (QStringList{"M1", "M2"}));
            expect_close(stored(*samples.front(), QStringLiteral("Fe")), 690000.0, road.name);
            expect_close(stored(*samples.back(), QStringLiteral("V")), 2000.0, road.name);
            EXPECT_FALSE(says(road, QStringLiteral("No header names a chemistry variable")));
        }
    EXPECT_EQ(roads, 9);
}

// A handheld XRF's deconvolution: bare symbols with no unit, among them channels of
// elements no laboratory reports (Tc, Fr): counts, kept as such on every road and said
// once. The same symbols without those channels are concentrations.
TEST(ElementColumns, ASpectrumsChannelsAreCountsNotConcentrations)
{
    const std::vector<std::string> symbols{"Al", "Si", "K", "Ca", "Ti", "Fe", "Rb", "Sr", "Zr", "La", "Ce", "Th"};
    const auto table = [&](bool channels) {
        Rows rows{{"Sample"}, {"B1"}, {"B2"}};
        for (std::size_t k = 0; k < symbols.size(); ++k) {
            rows[0].push_back(symbols[k]);
            rows[1].push_back(std::to_string(100 + 10 * k));
            rows[2].push_back(std::to_string(101 + 10 * k));
        }
        if (channels)
            for (const char* symbol : {"Tc", "Fr"}) {
                rows[0].push_back(symbol);
                rows[1].push_back("310");
                rows[2].push_back("305");
            }
        return rows;
    };
    QTemporaryDir dir;
    for (const bool channels : {true, false}) {
        SCOPED_TRACE(channels ? "with Tc and Fr" : "without them");
        const Files files = write_table(dir, channels ? QStringLiteral("pxrf") : QStringLiteral("traces"), table(channels));
        for (const QString& path : {files.csv, files.workbook})
            for (const FileRoad& road : every_road_of_file(path)) {
                SCOPED_TRACE(traced(road));
                const std::vector<const Sample*> samples = samples_of(road);
                ASSERT_EQ(samples.size(), 2u);
                const Sample& first = *samples.front();
                // La is the tenth symbol: 190.
                if (channels) {
                    EXPECT_EQ(stored(first, QStringLiteral("La")), std::nullopt);
                    expect_close(stored(first, QStringLiteral("La (counts)")), 190.0, road.name);
                    // The review says it on the sheet's page (its schema's findings).
                    if (road.name != "review") {
                        EXPECT_TRUE(says(road, QStringLiteral("are a spectrum's channels, not concentrations")));
                    }
                } else {
                    expect_close(stored(first, QStringLiteral("La")), 190.0, road.name);
                    EXPECT_FALSE(says(road, QStringLiteral("spectrum")));
                }
            }
        const WorkbookStructureAnalysis analysis = analyze_workbook_structure(read_workbook_grid_fast(files.workbook));
        ASSERT_FALSE(analysis.sheets.empty());
        ASSERT_TRUE(analysis.sheets.front().schema);
        bool said = false;
        for (const ImportDiagnostic& d : analysis.sheets.front().schema->diagnostics)
            said = said || d.message.contains(QStringLiteral("are a spectrum's channels"));
        EXPECT_EQ(said, channels);
    }
}

// An energy-dispersive spectrometer's oxide mode heads each oxide with its element's
// symbol: bare major elements whose figures, the oxygen not measured, add up to about 100
// in each analysis hold the oxides (as elements' wt.% an olivine's Si 40 and Mg 50 would
// be oxides adding up to 180). The same symbols are read as before where their figures
// add up as elements do, where a symbol no oxide stands for is among them (a sulphide's
// S), beside a water's anions, and beside a column that gives a major oxide itself.
TEST(ElementColumns, BareMajorElementsHoldTheirOxidesOnlyWhereTheyAddUpAsOxides)
{
    struct Case {
        const char* name;
        Rows rows;
        bool oxides;
    };
    const std::vector<Case> cases{
        {"olivine spots, one of a hydrous mineral",
         {{"Label", "Na", "Mg", "Al", "Si", "Ca", "Cr", "Mn", "Fe", "Ni", "Total"},
          {"Spectrum 5", "0", "50.01", "0", "40.36", "0", "0", "0.12", "8.91", "0.43", "99.83"},
          {"Spectrum 6", "0", "49.91", "0", "40.46", "0.05", "0", "0.11", "9", "0.42", "99.95"},
          {"Spectrum 7", "0", "40.1", "0.2", "41.2", "0", "0.1", "0.1", "4.9", "0.3", "86.9"}},
         true},
        {"elements' wt.% without the oxygen",
         {{"Label", "Mg", "Si", "Fe", "Ni", "Ca"},
          {"P1", "30.2", "18.9", "7.0", "0.3", "0.1"},
          {"P2", "30.0", "18.8", "7.1", "0.3", "0.1"}},
         false},
        {"a sulphide's elements",
         {{"Label", "Fe", "Ni", "S", "Cu", "Si"},
          {"P1", "30.5", "34.0", "33.2", "1.5", "0.1"},
          {"P2", "30.1", "34.4", "33.0", "1.6", "0.1"}},
         false},
        {"a water's cations beside its anions",
         {{"Sample", "Ca", "Na", "Mg", "K", "Si", "SO4", "HCO3"},
          {"W1", "45", "25", "12", "5", "12", "40", "180"},
          {"W2", "44", "26", "12", "5", "12", "41", "178"}},
         false},
        {"beside a column of silica",
         {{"Sample", "SiO2", "Al", "Fe", "Mg", "Ca"},
          {"R1", "50.1", "15.2", "9.8", "8.1", "11.2"},
          {"R2", "49.8", "15.0", "9.9", "8.3", "11.0"}},
         false},
    };
    QTemporaryDir dir;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Files files = write_table(dir, QStringLiteral("spots%1").arg(++n), c.rows);
        for (const QString& path : {files.csv, files.workbook})
            for (const FileRoad& road : every_road_of_file(path)) {
                SCOPED_TRACE(traced(road));
                const std::vector<const Sample*> samples = samples_of(road);
                ASSERT_EQ(samples.size(), c.rows.size() - 1);
                const Sample& first = *samples.front();
                if (c.oxides) {
                    expect_close(stored(first, QStringLiteral("SiO2")), 40.36, road.name);
                    expect_close(stored(first, QStringLiteral("MgO")), 50.01, road.name);
                    expect_close(stored(first, QStringLiteral("FeO")), 8.91, road.name);
                    expect_close(kept(first, QStringLiteral("NiO")), 0.43, road.name);
                    EXPECT_EQ(stored(first, QStringLiteral("Mg")), std::nullopt);
                    EXPECT_EQ(stored(first, QStringLiteral("Na")), std::nullopt);
                    EXPECT_TRUE(says(road, QStringLiteral("they were read as the oxides Na2O, MgO, Al2O3, SiO2, CaO, "
                                                          "Cr2O3, MnO, FeOT, NiO, in wt.%")));
                } else {
                    for (const char* oxide : {"MgO", "FeO", "FeOT", "NiO", "CaO", "Na2O", "K2O", "Al2O3"})
                        EXPECT_EQ(stored(first, QString::fromLatin1(oxide)), std::nullopt) << oxide;
                    EXPECT_FALSE(says(road, QStringLiteral("read as the oxides")));
                }
            }
    }
}

// Fluorine's letter beside a rock's oxides is the rock's fluorine, however a compilation
// cases it ("f" beside "sio2" as "F" beside "SiO2"): never a water's fluoride.
TEST(ElementColumns, FluorinesLetterBesideARocksOxidesIsNoWatersFluoride)
{
    QTemporaryDir dir;
    int n = 0;
    for (const Rows& rows :
         {Rows{{"sample", "sio2", "al2o3", "feot", "mgo", "cao", "na2o", "k2o", "f", "cl"},
               {"G1", "48.69", "13.44", "11.82", "6.81", "11.68", "2.54", "0.54", "0.152", "0.02"}},
          Rows{{"Sample", "SiO2", "Al2O3", "FeOT", "MgO", "CaO", "Na2O", "K2O", "F", "Cl"},
               {"G1", "48.69", "13.44", "11.82", "6.81", "11.68", "2.54", "0.54", "0.152", "0.02"}}}) {
        const Files files = write_table(dir, QStringLiteral("glass%1").arg(++n), rows);
        for (const QString& path : {files.csv, files.workbook})
            for (const FileRoad& road : every_road_of_file(path)) {
                SCOPED_TRACE(traced(road));
                const std::vector<const Sample*> samples = samples_of(road);
                ASSERT_EQ(samples.size(), 1u);
                EXPECT_EQ(stored(*samples.front(), QStringLiteral("F-")), std::nullopt);
                expect_close(kept(*samples.front(), QString::fromStdString(rows[0][8])), 0.152, road.name);
                expect_close(stored(*samples.front(), QStringLiteral("SiO2")), 48.69, road.name);
            }
    }
}

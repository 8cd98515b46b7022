// A header's unit is the unit of its values: a column given in another unit than the
// one its variable is read in is converted where the conversion is exact, or kept
// apart under its own name with a warning. Every road gives one answer: the CSV quick
// import, the window's CSV road, rows read and built apart, the two workbook quick
// roads and the Excel review with its proposal confirmed as it stands.

#include "core/interface_text.h"
#include "core/text_utils.h"
#include "csv_roads.h"
#include "data_io/entry/geochem_import.h"
#include "data_io/recognition/column_units.h"
#include "data_io/recognition/matching_key.h"
#include "data_io/vocabulary/aliases.h"
#include "data_io/review/recipe_import.h"
#include "data_io/review/recipe_validation.h"
#include "data_io/readers/workbook_fast_reader.h"
#include "data_io/review/workbook_layout.h"
#include "data_io/review/workbook_schema.h"
#include "geochem/piper_analysis.h"
#include "geochem/water_chemistry.h"
#include "package_builder.h"
#include "qstring_printer.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

using namespace varonite;
using namespace varonite::testing;

namespace {

struct RoadDataset {
    std::string road;
    Dataset dataset;
    QString prefix;  // a worksheet's warnings carry its name
};

// One table as a CSV file and as a one-sheet workbook ("Datos"), through every road.
std::vector<RoadDataset> through_every_road(const QTemporaryDir& dir, const QString& stem, const std::string& csv)
{
    std::vector<RoadDataset> out;
    const QString csv_path = write_csv(dir, stem + QStringLiteral(".csv"), csv);
    CsvRoads roads = through_csv_roads(csv_path);
    EXPECT_EQ(roads.import.size(), 1u) << stem.toStdString();
    EXPECT_EQ(roads.quick.size(), 1u) << stem.toStdString();
    if (!roads.import.empty()) out.push_back({"csv quick import", roads.import.front(), {}});
    if (!roads.quick.empty()) out.push_back({"window csv", roads.quick.front(), {}});
    out.push_back({"csv rows", roads.rows, {}});

    const QString book = csv_as_workbook(dir, stem + QStringLiteral(".xlsx"), csv);
    const QString sheet = QStringLiteral("[Datos] ");
    std::vector<Dataset> quick = datasets_from_xlsx(book);
    EXPECT_EQ(quick.size(), 1u);
    if (!quick.empty()) out.push_back({"workbook quick", quick.front(), sheet});
    std::vector<Dataset> rows = detail::datasets_from_xlsx_rows(book, {});
    EXPECT_EQ(rows.size(), 1u);
    if (!rows.empty()) out.push_back({"workbook rows", rows.front(), sheet});
    FirstProposalImport review = import_first_proposal(book);
    EXPECT_TRUE(review.errors.isEmpty()) << stem.toStdString() << ": " << review.errors.join(u'\n').toStdString();
    out.push_back({"review", review.dataset, sheet});
    return out;
}

std::optional<double> value_of(const Dataset& dataset, const QString& sample, const QString& key)
{
    for (const SamplePtr& s : dataset.samples)
        if (s->name == sample) return s->value(key);
    return std::nullopt;
}

std::string warnings_of(const Dataset& dataset) { return dataset.warnings.join(u'\n').toStdString(); }

// The schema of the only worksheet of a workbook, as the review shows it.
NormalizedSheetSchema review_schema(const QString& book)
{
    const WorkbookGrid grid = read_workbook_grid_fast(book);
    const LayoutAnalysis analysis = detect_layout_candidates(grid.sheets.front());
    EXPECT_TRUE(analysis.best());
    return normalize_layout_candidate(grid.sheets.front(), *analysis.best());
}

const NormalizedField* field_named(const NormalizedSheetSchema& schema, const QString& header)
{
    for (const NormalizedField& field : schema.fields)
        if (field.display_name == header) return &field;
    return nullptr;
}

struct UnitCase {
    const char* header;
    const char* figure;
    const char* variable;     // the variable the column gives
    std::optional<double> stored;  // the variable's value; none: kept apart under the header
    const char* unit;         // as the review shows it
    const char* words;        // the report's sentence
};

// Each symbol family (oxide, trace element, water ion) in each unit form the header
// reading knows; the figures are chosen so that a value stored unconverted is plainly
// wrong.
const UnitCase kUnitCases[] = {
    // Oxides, read in wt.%.
    {"TiO2_ppm", "5000", "TiO2", 0.5, "ppm",
     "Column 'TiO2_ppm' gives TiO2 in ppm: its values were converted to wt.% (\u00f7 10000) and read as TiO2."},
    {"P2O5 (ppb)", "2000000", "P2O5", 0.2, "ppb",
     "Column 'P2O5 (ppb)' gives P2O5 in ppb: its values were converted to wt.% (\u00f7 10000000) and read as P2O5."},
    {"MnO_pct", "0.15", "MnO", 0.15, "%", nullptr},
    // In the variable's own unit: read as it stands, and the review says which unit.
    {"SiO2_wt%", "49.5", "SiO2", 49.5, "wt.%", nullptr},
    {"Ba_ppm", "250", "Ba", 250.0, "ppm", nullptr},
    {"Na (mg/L)", "25", "Na", 25.0, "mg/L", nullptr},
    // An ion that is an element too, in %, in a table that shows neither a water's ions nor
    // a rock's oxides or traces; a volume fraction: no exact conversion.
    {"Mg_pct", "4.2", "Mg", std::nullopt, "%",
     "Column 'Mg_pct' gives Mg in %, which has no exact conversion to mg/L, the unit Mg is read in: it was kept "
     "under its own name and not read as Mg."},
    {"SiO2 vol%", "48", "SiO2", std::nullopt, "vol.%",
     "Column 'SiO2 vol%' gives SiO2 in vol.%, which has no exact conversion to wt.%, the unit SiO2 is read in: it "
     "was kept under its own name and not read as SiO2."},
    // Trace elements, read in ppm.
    {"Ti_pct", "0.5", "Ti", 5000.0, "%",
     "Column 'Ti_pct' gives Ti in %: its values were converted to ppm (\u00d7 10000) and read as Ti."},
    {"K_pct", "0.83", "K", 8300.0, "%",
     "Column 'K_pct' gives K in %: its values were converted to ppm (\u00d7 10000) and read as K."},
    {"Ba_wt_pct", "0.12", "Ba", 1200.0, "wt.%",
     "Column 'Ba_wt_pct' gives Ba in wt.%: its values were converted to ppm (\u00d7 10000) and read as Ba."},
    {"La_ppb", "15000", "La", 15.0, "ppb",
     "Column 'La_ppb' gives La in ppb: its values were converted to ppm (\u00f7 1000) and read as La."},
    {"Lu (ppt)", "350000", "Lu", 0.35, "ppt",
     "Column 'Lu (ppt)' gives Lu in ppt: its values were converted to ppm (\u00f7 1000000) and read as Lu."},
    {"Rb (ng/g)", "5000", "Rb", 5.0, "ng/g",
     "Column 'Rb (ng/g)' gives Rb in ng/g: its values were converted to ppm (\u00f7 1000) and read as Rb."},
    {"Zr_mg_kg", "120", "Zr", 120.0, "mg/kg",
     "Column 'Zr_mg_kg' gives Zr in mg/kg: its values were converted to ppm (\u00d7 1) and read as Zr."},
    {"Ce ug/g", "31.5", "Ce", 31.5, "\u00b5g/g",
     "Column 'Ce ug/g' gives Ce in \u00b5g/g: its values were converted to ppm (\u00d7 1) and read as Ce."},
    // A trace element given as a concentration in a water: a table whose chemistry is
    // all per litre is a water's, and its trace element is read per litre, in mg/L.
    {"U_ug_l", "3.2", "U", 0.0032, "\u00b5g/L",
     "Column 'U_ug_l' gives U in \u00b5g/L: its values were converted to mg/L (\u00f7 1000) and read as U."},
    // The ions of a water, read in mg/L.
    {"Ca (meq/L)", "2", "Ca", 40.078, "meq/L",
     "Column 'Ca (meq/L)' gives Ca in meq/L: its values were converted to mg/L (\u00d7 20.039) and read as Ca."},
    {"Na_mmol_l", "1", "Na", 22.98976928, "mmol/L",
     "Column 'Na_mmol_l' gives Na in mmol/L: its values were converted to mg/L (\u00d7 22.98976928) and read as "
     "Na."},
    {"SO4 (mmol/L)", "0.5", "SO4", 48.03, "mmol/L",
     "Column 'SO4 (mmol/L)' gives SO4 in mmol/L: its values were converted to mg/L (\u00d7 96.06) and read as "
     "SO4."},
    {"Cl (mol/L)", "0.002", "Cl", 70.9, "mol/L",
     "Column 'Cl (mol/L)' gives Cl in mol/L: its values were converted to mg/L (\u00d7 35450) and read as Cl."},
    {"HCO3_meq", "3", "HCO3", 183.0504, "meq/L",
     "Column 'HCO3_meq' gives HCO3 in meq/L: its values were converted to mg/L (\u00d7 61.0168) and read as HCO3."},
    {"Mg (ug/L)", "12500", "Mg", 12.5, "\u00b5g/L",
     "Column 'Mg (ug/L)' gives Mg in \u00b5g/L: its values were converted to mg/L (\u00f7 1000) and read as Mg."},
    {"K (meq/L)", "0.1", "K", 3.90983, "meq/L",
     "Column 'K (meq/L)' gives K in meq/L: its values were converted to mg/L (\u00d7 39.0983) and read as K."},
    // The micro and nano forms convert as their milli forms do, a thousand times smaller.
    {"Ca (\u00b5mol/L)", "500", "Ca", 20.039, "\u00b5mol/L",
     "Column 'Ca (\u00b5mol/L)' gives Ca in \u00b5mol/L: its values were converted to mg/L (\u00d7 40.078 \u00f7 1000) and "
     "read as Ca."},
    {"Mg (\u00b5M)", "1000", "Mg", 24.305, "\u00b5mol/L",
     "Column 'Mg (\u00b5M)' gives Mg in \u00b5mol/L: its values were converted to mg/L (\u00d7 24.305 \u00f7 1000) and "
     "read as Mg."},
    {"Na_umol_l", "1000", "Na", 22.98976928, "\u00b5mol/L",
     "Column 'Na_umol_l' gives Na in \u00b5mol/L: its values were converted to mg/L (\u00d7 22.98976928 \u00f7 1000) "
     "and read as Na."},
    {"K umol/L", "100", "K", 3.90983, "\u00b5mol/L",
     "Column 'K umol/L' gives K in \u00b5mol/L: its values were converted to mg/L (\u00d7 39.0983 \u00f7 1000) and "
     "read as K."},
    {"SO4_ueq_l", "1000", "SO4", 48.03, "\u00b5eq/L",
     "Column 'SO4_ueq_l' gives SO4 in \u00b5eq/L: its values were converted to mg/L (\u00d7 48.03 \u00f7 1000) and "
     "read as SO4."},
    {"HCO3 (ueq/L)", "3000", "HCO3", 183.0504, "\u00b5eq/L",
     "Column 'HCO3 (ueq/L)' gives HCO3 in \u00b5eq/L: its values were converted to mg/L (\u00d7 61.0168 \u00f7 1000) "
     "and read as HCO3."},
    {"Cl \u00b5eq_L", "500", "Cl", 17.725, "\u00b5eq/L",
     "Column 'Cl \u00b5eq_L' gives Cl in \u00b5eq/L: its values were converted to mg/L (\u00d7 35.45 \u00f7 1000) and "
     "read as Cl."},
    {"Ca (nmol/L)", "2000000", "Ca", 80.156, "nmol/L",
     "Column 'Ca (nmol/L)' gives Ca in nmol/L: its values were converted to mg/L (\u00d7 40.078 \u00f7 1000000) and "
     "read as Ca."},
    {"Mg nM", "1000000", "Mg", 24.305, "nmol/L",
     "Column 'Mg nM' gives Mg in nmol/L: its values were converted to mg/L (\u00d7 24.305 \u00f7 1000000) and read "
     "as Mg."},
    // A variable named in a description gives the unit of its brackets.
    {"pore water chemistry::Ca concentration: ICP-AES [\u00b5M]::number", "500", "Ca", 20.039, "\u00b5mol/L",
     "Column 'pore water chemistry::Ca concentration: ICP-AES [\u00b5M]::number' gives Ca in \u00b5mol/L: its values "
     "were converted to mg/L (\u00d7 40.078 \u00f7 1000) and read as Ca."},
    // A pore water's strontium, its only chemistry given per litre: read per litre, by its
    // atomic weight.
    {"pore water chemistry::Sr concentration: ICP-AES [\u00b5M]::number", "94.46", "Sr", 94.46 * 87.62 / 1000.0,
     "\u00b5mol/L",
     "Column 'pore water chemistry::Sr concentration: ICP-AES [\u00b5M]::number' gives Sr in \u00b5mol/L: its values "
     "were converted to mg/L (\u00d7 87.62 \u00f7 1000) and read as Sr."},
    // Molar amounts of a trace element per kilogram convert with its standard atomic
    // weight; per litre they are no mass fraction, as µg/L is not.
    {"La (pmol/kg)", "100", "La", 1.3890547e-5, "pmol/kg",
     "Column 'La (pmol/kg)' gives La in pmol/kg: its values were converted to ppm (\u00d7 138.90547 \u00f7 "
     "1000000000) and read as La."},
    {"Nd_nmol_kg", "2", "Nd", 2.88484e-4, "nmol/kg",
     "Column 'Nd_nmol_kg' gives Nd in nmol/kg: its values were converted to ppm (\u00d7 144.242 \u00f7 1000000) and "
     "read as Nd."},
    {"Sr (\u00b5mol/kg)", "90", "Sr", 7.8858, "\u00b5mol/kg",
     "Column 'Sr (\u00b5mol/kg)' gives Sr in \u00b5mol/kg: its values were converted to ppm (\u00d7 87.62 \u00f7 "
     "1000) and read as Sr."},
    // A unit written with a negative exponent is the quotient.
    {"La (pmol kg-1)", "100", "La", 1.3890547e-5, "pmol/kg",
     "Column 'La (pmol kg-1)' gives La in pmol/kg: its values were converted to ppm (\u00d7 138.90547 \u00f7 "
     "1000000000) and read as La."},
    {"Nd [nmol\u00b7kg\u207b\u00b9]", "2", "Nd", 2.88484e-4, "nmol/kg",
     "Column 'Nd [nmol\u00b7kg\u207b\u00b9]' gives Nd in nmol/kg: its values were converted to ppm (\u00d7 144.242 "
     "\u00f7 1000000) and read as Nd."},
    {"Mg (\u00b5mol L^-1)", "1000", "Mg", 24.305, "\u00b5mol/L",
     "Column 'Mg (\u00b5mol L^-1)' gives Mg in \u00b5mol/L: its values were converted to mg/L (\u00d7 24.305 \u00f7 "
     "1000) and read as Mg."},
    // A sea water's rare earths in pmol/L, the table's only chemistry: read per litre.
    {"Ce (pmol/L)", "200", "Ce", 200 * 140.116 / 1e9, "pmol/L",
     "Column 'Ce (pmol/L)' gives Ce in pmol/L: its values were converted to mg/L (\u00d7 140.116 \u00f7 1000000000) "
     "and read as Ce."},
    {"Yb_pmol_l", "30", "Yb", 30 * 173.045 / 1e9, "pmol/L",
     "Column 'Yb_pmol_l' gives Yb in pmol/L: its values were converted to mg/L (\u00d7 173.045 \u00f7 1000000000) "
     "and read as Yb."},
    // Mass fractions of a water ion, alone: a rock's element only beside its oxides or
    // traces, a water's amount per litre only beside its ions.
    {"Ca_mg_kg", "40", "Ca", std::nullopt, "mg/kg",
     "Column 'Ca_mg_kg' gives Ca in mg/kg, which has no exact conversion to mg/L, the unit Ca is read in: it was "
     "kept under its own name and not read as Ca."},
    {"Na_ppm", "25", "Na", std::nullopt, "ppm",
     "Column 'Na_ppm' gives Na in ppm, which has no exact conversion to mg/L, the unit Na is read in: it was kept "
     "under its own name and not read as Na."},
    // An ion that is no element of a rock, in a mass fraction: no exact conversion.
    {"SO4_ppm", "25", "SO4", std::nullopt, "ppm",
     "Column 'SO4_ppm' gives SO4 in ppm, which has no exact conversion to mg/L, the unit SO4 is read in: it was kept "
     "under its own name and not read as SO4."},
};

}  // namespace

TEST(ColumnUnits, EachUnitFormIsConvertedOrKeptApartOnEveryRoad)
{
    QTemporaryDir dir;
    int n = 0;
    for (const UnitCase& c : kUnitCases) {
        const QString header = QString::fromUtf8(c.header);
        const QString variable = QString::fromUtf8(c.variable);
        const QString stem = QStringLiteral("unit%1").arg(++n);
        const std::string csv = std::string("Sample,") + c.header + "\nS1," + c.figure + "\n";
        const double figure = QLocale::c().toDouble(QString::fromUtf8(c.figure));
        for (const RoadDataset& road : through_every_road(dir, stem, csv)) {
            const std::string what = road.road + " " + c.header + "\n" + warnings_of(road.dataset);
            ASSERT_EQ(names_of(road.dataset), QStringList{QStringLiteral("S1")}) << what;
            if (c.stored) {
                const std::optional<double> stored = value_of(road.dataset, QStringLiteral("S1"), variable);
                ASSERT_TRUE(stored.has_value()) << what;
                EXPECT_NEAR(*stored, *c.stored, std::abs(*c.stored) * 1e-12) << what;
                // The figure of the file is kept beside the value read from it.
                const auto& extras = road.dataset.samples.front()->extra_values;
                if (road.road != "review" && extras.contains(header)) {
                    EXPECT_EQ(extras.at(header), QString::fromUtf8(c.figure)) << what;
                }
            } else {
                EXPECT_FALSE(value_of(road.dataset, QStringLiteral("S1"), variable).has_value()) << what;
                EXPECT_EQ(value_of(road.dataset, QStringLiteral("S1"), header), figure) << what;
            }
            if (c.words)
                EXPECT_TRUE(road.dataset.warnings.contains(road.prefix + QString::fromUtf8(c.words))) << what;
            else
                EXPECT_FALSE(has_warning_containing(road.dataset, QStringLiteral("converted to"))) << what;
        }
        // The review shows the unit the import applies, and maps exactly what the
        // import reads as the variable.
        const NormalizedSheetSchema schema = review_schema(dir.filePath(stem + QStringLiteral(".xlsx")));
        const NormalizedField* field = field_named(schema, header);
        ASSERT_NE(field, nullptr) << c.header;
        EXPECT_EQ(field->unit, std::optional<QString>(QString::fromUtf8(c.unit))) << c.header;
        if (c.stored) {
            EXPECT_EQ(field->role, QStringLiteral("chemistry")) << c.header;
            EXPECT_EQ(field->canonical_name, std::optional<QString>(variable)) << c.header;
        } else {
            EXPECT_EQ(field->role, QStringLiteral("auxiliary")) << c.header;
            ASSERT_EQ(field->diagnostics.size(), 1u) << c.header;
            EXPECT_EQ(field->diagnostics.front().code, QStringLiteral("unit_kept_apart"));
            EXPECT_EQ(field->diagnostics.front().message, QString::fromUtf8(c.words));
        }
    }
}

TEST(ColumnUnits, ABelowDetectionLimitConvertsWithItsColumn)
{
    QTemporaryDir dir;
    const QString path = write_csv(dir, QStringLiteral("bdl.csv"), "Sample,La_ppb,Ca (meq/L)\nS1,<20,2\nS2,15000,<0.5\n");
    const std::vector<Dataset> datasets = import_geochem_datasets(path);
    ASSERT_EQ(datasets.size(), 1u);
    const Sample& s1 = *datasets.front().samples[0];
    const Sample& s2 = *datasets.front().samples[1];
    ASSERT_TRUE(s1.censored_values.contains(QStringLiteral("La")));
    ASSERT_TRUE(s2.censored_values.contains(QStringLiteral("Ca")));
    const CensoredMeasurement& la = s1.censored_values.at(QStringLiteral("La"));
    EXPECT_DOUBLE_EQ(la.limit, 0.02);
    EXPECT_EQ(la.raw_text, QStringLiteral("<20"));
    EXPECT_EQ(la.effective_value, s1.value(QStringLiteral("La")));
    EXPECT_LT(*s1.value(QStringLiteral("La")), 0.02);
    EXPECT_DOUBLE_EQ(s2.censored_values.at(QStringLiteral("Ca")).limit, 0.5 * 20.039);
}

namespace {

// One water, every ion in mg/L and in meq/L: Ca 2, Mg 1, Na 0.9, K 0.1, HCO3 3,
// Cl 0.5, SO4 0.5 and CO3 0 meq/L, so that Piper places it at Ca 50 %, HCO3 75 %
// with no charge imbalance.
struct IonPair {
    const char* mg_l_header;
    const char* mg_l;
    const char* meq_l_header;
    const char* meq_l;
    const char* variable;
    double stored;
};
const IonPair kIons[] = {
    {"Ca (mg/L)", "40.078", "Ca (meq/L)", "2", "Ca", 40.078},
    {"Mg (mg/L)", "12.1525", "Mg (meq/L)", "1", "Mg", 12.1525},
    {"Na (mg/L)", "20.690792352", "Na (meq/L)", "0.9", "Na", 20.690792352},
    {"K (mg/L)", "3.90983", "K (meq/L)", "0.1", "K", 3.90983},
    {"HCO3 (mg/L)", "183.0504", "HCO3 (meq/L)", "3", "HCO3", 183.0504},
    {"CO3 (mg/L)", "0", "CO3 (meq/L)", "0", "CO3", 0.0},
    {"Cl (mg/L)", "17.725", "Cl (meq/L)", "0.5", "Cl", 17.725},
    {"SO4 (mg/L)", "24.015", "SO4 (meq/L)", "0.5", "SO4", 24.015},
};

std::string ion_table(bool meq_first)
{
    std::string header = "Sample";
    std::string row = "W1";
    for (const IonPair& ion : kIons) {
        const char* first_header = meq_first ? ion.meq_l_header : ion.mg_l_header;
        const char* second_header = meq_first ? ion.mg_l_header : ion.meq_l_header;
        header += std::string(",") + first_header + "," + second_header;
        row += std::string(",") + (meq_first ? ion.meq_l : ion.mg_l) + "," + (meq_first ? ion.mg_l : ion.meq_l);
    }
    return header + "\n" + row + "\n";
}

void expect_piper_at(const Sample& sample, const std::string& what)
{
    const PiperAnalysisResult result = piper_analysis(sample, PiperConfig{});
    ASSERT_TRUE(result.first.has_value()) << what << " " << result.second.value_or(QString()).toStdString();
    EXPECT_NEAR(result.first->calcium_percent, 50.0, 1e-9) << what;
    EXPECT_NEAR(result.first->bicarbonate_carbonate_percent, 75.0, 1e-9) << what;
    EXPECT_NEAR(result.first->charge_balance_error_percent, 0.0, 1e-9) << what;
}

}  // namespace

TEST(ColumnUnits, AnIonInTwoUnitsIsReadFromItsMgPerLitreColumnWhicheverComesFirst)
{
    QTemporaryDir dir;
    for (const bool meq_first : {false, true}) {
        const QString stem = meq_first ? QStringLiteral("meq_first") : QStringLiteral("mg_first");
        for (const RoadDataset& road : through_every_road(dir, stem, ion_table(meq_first))) {
            const std::string what = road.road + (meq_first ? " meq/L first" : " mg/L first") + "\n" + warnings_of(road.dataset);
            ASSERT_EQ(names_of(road.dataset), QStringList{QStringLiteral("W1")}) << what;
            const Sample& sample = *road.dataset.samples.front();
            for (const IonPair& ion : kIons) {
                const QString variable = QString::fromUtf8(ion.variable);
                EXPECT_EQ(sample.value(variable), ion.stored) << what << " " << ion.variable;
                // The meq/L figure stays under its own header, as the file gives it.
                EXPECT_EQ(sample.value(QString::fromUtf8(ion.meq_l_header)), QLocale::c().toDouble(QString::fromUtf8(ion.meq_l)))
                    << what;
                EXPECT_TRUE(road.dataset.warnings.contains(
                    road.prefix
                    + QStringLiteral("%1 is given in two units: column '%2' in mg/L is read as %1; column '%3' in meq/L "
                                     "was kept under its own name.")
                          .arg(variable, QString::fromUtf8(ion.mg_l_header), QString::fromUtf8(ion.meq_l_header))))
                    << what;
            }
            EXPECT_FALSE(has_warning_containing(road.dataset, QStringLiteral("more than one column"))) << what;
            expect_piper_at(sample, what);
        }
        // The review maps the mg/L fields and lists the meq/L ones as auxiliary.
        const NormalizedSheetSchema schema = review_schema(dir.filePath(stem + QStringLiteral(".xlsx")));
        EXPECT_FALSE(schema.blocking);
        for (const IonPair& ion : kIons) {
            const NormalizedField* mg_l = field_named(schema, QString::fromUtf8(ion.mg_l_header));
            const NormalizedField* meq_l = field_named(schema, QString::fromUtf8(ion.meq_l_header));
            ASSERT_TRUE(mg_l && meq_l) << ion.variable;
            EXPECT_EQ(mg_l->canonical_name, std::optional<QString>(QString::fromUtf8(ion.variable)));
            EXPECT_EQ(mg_l->unit, std::optional<QString>(QStringLiteral("mg/L")));
            EXPECT_EQ(meq_l->role, QStringLiteral("auxiliary"));
            EXPECT_EQ(meq_l->unit, std::optional<QString>(QStringLiteral("meq/L")));
        }
    }
}

TEST(ColumnUnits, TwoUnitPairsOfEachFamily)
{
    // The column in the variable's own unit is the variable, wherever it stands; of two
    // columns that both convert, the first in the table's order is.
    struct Pair {
        const char* csv;
        const char* variable;
        double stored;
        const char* kept;
        const char* words;
    };
    const Pair pairs[] = {
        {"Sample,La_ppb,La\nS1,15000,14\n", "La", 14.0, "La_ppb",
         "La is given in two units: column 'La' in ppm is read as La; column 'La_ppb' in ppb was kept under its own "
         "name."},
        {"Sample,TiO2_ppm,TiO2 wt%\nS1,5000,0.49\n", "TiO2", 0.49, "TiO2_ppm",
         "TiO2 is given in two units: column 'TiO2 wt%' in wt.% is read as TiO2; column 'TiO2_ppm' in ppm was kept "
         "under its own name."},
        {"Sample,Na_mmol_l,Na (meq/L)\nS1,1,2\n", "Na", 22.98976928, "Na (meq/L)",
         "Na is given in two units: column 'Na_mmol_l' in mmol/L is read as Na; column 'Na (meq/L)' in meq/L was "
         "kept under its own name."},
    };
    QTemporaryDir dir;
    int n = 0;
    for (const Pair& p : pairs) {
        for (const RoadDataset& road : through_every_road(dir, QStringLiteral("pair%1").arg(++n), p.csv)) {
            const std::string what = road.road + " " + p.csv + warnings_of(road.dataset);
            ASSERT_EQ(road.dataset.samples.size(), 1u) << what;
            const Sample& sample = *road.dataset.samples.front();
            EXPECT_NEAR(sample.value(QString::fromUtf8(p.variable)).value_or(-1), p.stored, 1e-12) << what;
            EXPECT_TRUE(sample.value(QString::fromUtf8(p.kept)).has_value()) << what;
            EXPECT_TRUE(road.dataset.warnings.contains(road.prefix + QString::fromUtf8(p.words))) << what;
        }
    }
}

TEST(ColumnUnits, AWaterGivenInMeqPerLitrePlacesRightWithTheDefaultInputUnit)
{
    // Converted to mg/L at import, the values come back to the laboratory's meq/L in
    // the engine: Piper and Stiff in their default mg/L place the water where its
    // figures put it.
    std::string header = "Sample";
    std::string row = "W1";
    for (const IonPair& ion : kIons) {
        header += std::string(",") + ion.meq_l_header;
        row += std::string(",") + ion.meq_l;
    }
    QTemporaryDir dir;
    for (const RoadDataset& road : through_every_road(dir, QStringLiteral("meq_only"), header + "\n" + row + "\n")) {
        ASSERT_EQ(road.dataset.samples.size(), 1u) << road.road;
        const Sample& sample = *road.dataset.samples.front();
        expect_piper_at(sample, road.road + "\n" + warnings_of(road.dataset));
        const StiffAnalysisResult stiff = stiff_analysis(sample, StiffConfig{});
        ASSERT_TRUE(stiff.first.has_value()) << road.road;
        EXPECT_NEAR(stiff.first->calcium, 2.0, 1e-12) << road.road;
        EXPECT_NEAR(stiff.first->na_k, 1.0, 1e-12) << road.road;
    }
}

TEST(ColumnUnits, TheReportReadsInSpanish)
{
    const std::pair<const char*, const char*> sentences[] = {
        {"Column 'Ti_pct' gives Ti in %: its values were converted to ppm (\u00d7 10000) and read as Ti.",
         "La columna 'Ti_pct' da Ti en %: sus valores se convirtieron a ppm (\u00d7 10000) y se leyeron como Ti."},
        {"Ca is given in two units: column 'Ca (mg/L)' in mg/L is read as Ca; column 'Ca (meq/L)' in meq/L was kept "
         "under its own name.",
         "Ca se da en dos unidades: la columna 'Ca (mg/L)' en mg/L se lee como Ca; la columna 'Ca (meq/L)' en meq/L se "
         "conserv\u00f3 con su propio nombre."},
        {"Column 'Ca_mg_kg' gives Ca in mg/kg, which has no exact conversion to mg/L, the unit Ca is read in: it was "
         "kept under its own name and not read as Ca.",
         "La columna 'Ca_mg_kg' da Ca en mg/kg, que no tiene conversi\u00f3n exacta a mg/L, la unidad en que se lee Ca: "
         "se conserv\u00f3 con su propio nombre y no se ley\u00f3 como Ca."},
        {"Column 'SO4_ueq_l' gives SO4 in \u00b5eq/L: its values were converted to mg/L (\u00d7 48.03 \u00f7 1000) and "
         "read as SO4.",
         "La columna 'SO4_ueq_l' da SO4 en \u00b5eq/L: sus valores se convirtieron a mg/L (\u00d7 48,03 \u00f7 1000) y se "
         "leyeron como SO4."},
        {"[Datos] Column 'La_ppb' gives La in ppb: its values were converted to ppm (\u00f7 1000) and read as La.",
         "[Datos] La columna 'La_ppb' da La en ppb: sus valores se convirtieron a ppm (\u00f7 1000) y se leyeron como "
         "La."},
        {"The file name 'REE_pmolkg.csv' gives the unit pmol/kg: column(s) 'La', 'Ce', which give no unit of their "
         "own, were read in pmol/kg and converted to ppm.",
         "El nombre del archivo 'REE_pmolkg.csv' da la unidad pmol/kg: las columnas 'La', 'Ce', que no dan una unidad "
         "propia, se leyeron en pmol/kg y se convirtieron a ppm."},
        {"[Datos] The file name 'REE_pmol.xlsx' gives the unit pmol/L: column(s) 'La', which give no unit of their "
         "own, have no exact conversion from pmol/L to ppm: they were kept under their names with the unit added, not "
         "read as their variables.",
         "[Datos] El nombre del archivo 'REE_pmol.xlsx' da la unidad pmol/L: las columnas 'La', que no dan una unidad "
         "propia, no tienen conversi\u00f3n exacta de pmol/L a ppm: se conservaron con su nombre y la unidad "
         "a\u00f1adida, sin leerse como sus variables."},
    };
    for (const auto& [english, spanish] : sentences) {
        EXPECT_EQ(translate_text(QString::fromUtf8(english), u"es"), QString::fromUtf8(spanish));
        EXPECT_EQ(translate_text(QString::fromUtf8(spanish), u"en"), QString::fromUtf8(english));
    }
    const QString kept = kept_apart_warning(
        {QStringLiteral("Ni (ppmv)"), QStringLiteral("Ni"), column_unit(QStringLiteral("Ni"), QStringLiteral("ppmv")), {}, {}});
    EXPECT_FALSE(translate_text(kept, u"es").isEmpty());
}

TEST(ColumnUnits, ARecipeUnitIsTheUnitItsFieldIsReadIn)
{
    // A unit set in the review converts the field's values as a header's unit form
    // would; a unit without exact conversion keeps the field apart (a rock holds no
    // sulphate ion in ppm).
    QTemporaryDir dir;
    const QString book = csv_as_workbook(dir, QStringLiteral("edited.xlsx"), "Sample,La,SO4\nS1,15000,40\n");
    const WorkbookGrid grid = read_workbook_grid_fast(book);
    const NormalizedSheetSchema schema = review_schema(book);
    ImportRecipe recipe = import_recipe_from_schema(schema);
    for (FieldImportRecipe& field : recipe.fields) {
        if (field.target_name == u"La") field.unit = QStringLiteral("ppb");
        if (field.target_name == u"SO4") field.unit = QStringLiteral("ppm");
    }
    const std::vector<Dataset> datasets = import_excel_with_recipes(book, {recipe}, {.workbook = &grid});
    ASSERT_EQ(datasets.size(), 1u);
    const Sample& sample = *datasets.front().samples.front();
    EXPECT_EQ(sample.value(QStringLiteral("La")), 15.0);
    EXPECT_FALSE(sample.value(QStringLiteral("SO4")).has_value());
    EXPECT_EQ(sample.value(QStringLiteral("SO4 (ppm)")), 40.0);
    EXPECT_TRUE(datasets.front().warnings.contains(QStringLiteral(
        "[Datos] Column 'SO4' gives SO4 in ppm, which has no exact conversion to mg/L, the unit SO4 is read in: it was "
        "kept under its own name and not read as SO4.")))
        << warnings_of(datasets.front());
}

// A long table's analytes are read as a table's headers with their units: one analysis
// per sample, converted as any column in its unit is.
TEST(ColumnUnits, ALongTableIsOneAnalysisPerSampleOnEveryRoad)
{
    const std::string csv =
        "Analyte,Result,Units,Sample\n"
        "Ca,40,mg/L,W1\nNa,25,mg/L,W1\nMg,12,mg/L,W1\nCl,30,mg/L,W1\nSO4,20,mg/L,W1\nHCO3,150,mg/L,W1\n"
        "Ca,2.5,meq/L,W2\nNa,18,mg/L,W2\n";
    const QString words = QStringLiteral(
        "The table holds one result per row (column 'Analyte' names the parameter, 'Result' the result and 'Sample' "
        "the sample): it was read as one analysis per sample, 2 of them, each parameter a column headed with its unit "
        "('Ca (mg/L)', 'Na (mg/L)', 'Mg (mg/L)', 'Cl (mg/L)', …).");
    QTemporaryDir dir;
    for (const RoadDataset& road : through_every_road(dir, QStringLiteral("long"), csv)) {
        const std::string what = road.road + "\n" + warnings_of(road.dataset);
        EXPECT_TRUE(road.dataset.warnings.contains(road.prefix + words)) << what;
        EXPECT_FALSE(has_warning_containing(road.dataset, QStringLiteral("read turned"))) << what;
        ASSERT_EQ(road.dataset.samples.size(), 2u) << what;
        EXPECT_EQ(road.dataset.samples[0]->name, QStringLiteral("W1")) << what;
        EXPECT_EQ(road.dataset.samples[0]->value(QStringLiteral("Ca")), 40.0) << what;
        EXPECT_EQ(road.dataset.samples[0]->value(QStringLiteral("HCO3")), 150.0) << what;
        EXPECT_EQ(road.dataset.samples[1]->value(QStringLiteral("Na")), 18.0) << what;
    }
    EXPECT_EQ(translate_text(words, u"es"),
              QString::fromUtf8("La tabla tiene un resultado por fila (la columna 'Analyte' nombra el parámetro, 'Result' el "
                                "resultado y 'Sample' la muestra): se leyó como un análisis por muestra, 2 en total, cada "
                                "parámetro una columna encabezada con su unidad ('Ca (mg/L)', 'Na (mg/L)', 'Mg (mg/L)', "
                                "'Cl (mg/L)', …)."));
}

TEST(ColumnUnits, AUnitsRowUnderTheHeaderGivesItsColumnsUnitsOnEveryRoad)
{
    // The row is passed over as no sample, and its units are the units of their columns:
    // converted, or kept apart, by the rule of a header's unit.
    struct Case {
        const char* csv;
        std::vector<std::pair<const char*, double>> stored;  // variable -> value of S1
        std::vector<std::tuple<const char*, const char*, double>> kept;  // kept apart: variable, unit, value
        std::vector<const char*> words;
    };
    const Case cases[] = {
        {"Sample,Ca,Mg,Na\n,meq/L,meq/L,mg/L\nS1,2,1,25\n",
         {{"Ca", 40.078}, {"Mg", 12.1525}, {"Na", 25.0}},
         {},
         {"Column 'Ca' gives Ca in meq/L: its values were converted to mg/L (\u00d7 20.039) and read as Ca.",
          "Column 'Mg' gives Mg in meq/L: its values were converted to mg/L (\u00d7 12.1525) and read as Mg."}},
        {"Sample,Ca,Mg\n,mg/L,meq/L\nS1,40,2\n",
         {{"Ca", 40.0}, {"Mg", 24.305}},
         {},
         {"Column 'Mg' gives Mg in meq/L: its values were converted to mg/L (\u00d7 12.1525) and read as Mg."}},
        // Trace elements in ppb, an oxide in ppm, and beside a rock's oxides calcium in a mass
        // fraction: the rock's element.
        {"Sample,SiO2,TiO2,La,Ca,Cl\n,wt%,ppm,ppb,mg/kg,\u00b5mol/L\nS1,50,5000,15000,40,1000\n",
         {{"SiO2", 50.0}, {"TiO2", 0.5}, {"La", 15.0}, {"Ca", 40.0}, {"Cl", 35.45}},
         {},
         {"Column 'TiO2' gives TiO2 in ppm: its values were converted to wt.% (\u00f7 10000) and read as TiO2.",
          "Column 'La' gives La in ppb: its values were converted to ppm (\u00f7 1000) and read as La.",
          "Column 'Ca' gives Ca in mg/kg: its values were converted to ppm (\u00d7 1) and read as Ca.",
          "Column 'Cl' gives Cl in \u00b5mol/L: its values were converted to mg/L (\u00d7 35.45 \u00f7 1000) and read "
          "as Cl."}},
        // Sea water's trace elements in molar amounts per kilogram; per litre kept apart.
        {"Sample,La,Yb,Ce\n,pmol/kg,nmol/kg,pmol/L\nS1,100,2,200\n",
         {{"La", 1.3890547e-5}, {"Yb", 3.4609e-4}},
         {{"Ce", "pmol/L", 200.0}},
         {"Column 'La' gives La in pmol/kg: its values were converted to ppm (\u00d7 138.90547 \u00f7 1000000000) and "
          "read as La.",
          "Column 'Yb' gives Yb in nmol/kg: its values were converted to ppm (\u00d7 173.045 \u00f7 1000000) and read "
          "as Yb.",
          "Column 'Ce' gives Ce in pmol/L, which has no exact conversion to ppm, the unit Ce is read in: it was kept "
          "under its own name and not read as Ce."}},
        {"Sample,Mg\n,nmol/L\nS1,1000000\n",
         {{"Mg", 24.305}},
         {},
         {"Column 'Mg' gives Mg in nmol/L: its values were converted to mg/L (\u00d7 24.305 \u00f7 1000000) and read "
          "as Mg."}},
    };
    QTemporaryDir dir;
    int n = 0;
    for (const Case& c : cases) {
        for (const RoadDataset& road : through_every_road(dir, QStringLiteral("units_row%1").arg(++n), c.csv)) {
            const std::string what = road.road + " " + c.csv + warnings_of(road.dataset);
            ASSERT_EQ(names_of(road.dataset), QStringList{QStringLiteral("S1")}) << what;
            for (const auto& [variable, value] : c.stored) {
                const std::optional<double> stored = value_of(road.dataset, QStringLiteral("S1"), QString::fromUtf8(variable));
                ASSERT_TRUE(stored.has_value()) << what << " " << variable;
                EXPECT_NEAR(*stored, value, value * 1e-12) << what << " " << variable;
            }
            // A column kept apart is never its variable, though its header is the
            // variable's name: it is stored as the variable in its unit ("Ca (mg/kg)";
            // the review keeps its field's two lines, "Ca | mg/kg").
            for (const auto& [variable, unit, value] : c.kept) {
                const QString v = QString::fromUtf8(variable);
                const QString u = QString::fromUtf8(unit);
                const QString kept = road.road == "review" ? v + QStringLiteral(" | ") + u : v + QStringLiteral(" (") + u + u')';
                EXPECT_FALSE(value_of(road.dataset, QStringLiteral("S1"), v).has_value()) << what;
                EXPECT_EQ(value_of(road.dataset, QStringLiteral("S1"), kept), value) << what;
            }
            // The review heads a field by both lines ("Ca | meq/L").
            static const QRegularExpression named(QStringLiteral("^Column '([^']+)' gives (\\S+) in ([^,:]+)"));
            for (const char* words : c.words) {
                QString expected = QString::fromUtf8(words);
                if (road.road == "review") {
                    const QRegularExpressionMatch m = named.match(expected);
                    expected.replace(m.capturedStart(1), m.capturedLength(1), m.captured(1) + QStringLiteral(" | ") + m.captured(3));
                }
                EXPECT_TRUE(road.dataset.warnings.contains(road.prefix + expected)) << what << "\n" << expected.toStdString();
            }
        }
    }
}

namespace {

// A table whose headers give no unit, under a file name that may give one.
struct FileNameUnitCase {
    const char* stem;
    const char* csv;
    std::vector<std::pair<const char*, double>> stored;  // variable, value stored
    // Columns kept apart: stored under this name with the figure, never the variable.
    std::vector<std::tuple<const char*, const char*, double>> kept;  // variable, stored name, value
    std::vector<std::pair<const char*, const char*>> review_units;   // header, unit the review shows
    const char* words;  // the report's line, after the file name; none: no word of units
};

const FileNameUnitCase kFileNameUnitCases[] = {
    // A molar amount per kilogram converts each element with its own atomic weight.
    {"seawater_REE_pmolkg", "Sample,La,Ce\nS1,100,200\n",
     {{"La", 1.3890547e-5}, {"Ce", 2.80232e-5}}, {}, {{"La", "pmol/kg"}, {"Ce", "pmol/kg"}},
     " gives the unit pmol/kg: column(s) 'La', 'Ce', which give no unit of their own, were read in pmol/kg and "
     "converted to ppm."},
    // Two neighbouring words spell one unit; the oxides of a trace table keep their
    // wt.% (ppb is no unit of theirs).
    {"ICP-MS trace (ppb)", "Sample,SiO2,Lu\nS1,50.2,350\n", {{"SiO2", 50.2}, {"Lu", 0.35}}, {},
     {{"SiO2", nullptr}, {"Lu", "ppb"}},
     " gives the unit ppb: column(s) 'Lu', which give no unit of their own, were read in ppb and converted to ppm."},
    {"REE_ng_g", "Sample,Sm\nS1,4000\n", {{"Sm", 4.0}}, {}, {{"Sm", "ng/g"}},
     " gives the unit ng/g: column(s) 'Sm', which give no unit of their own, were read in ng/g and converted to ppm."},
    // The variable's own unit: read as it stands, without a word.
    {"trace_ppm", "Sample,La\nS1,15\n", {{"La", 15.0}}, {}, {{"La", "ppm"}}, nullptr},
    // A header's unit beats the file name's; the bare column beside it takes the name's.
    {"REE_ppb", "Sample,La_ppm,Ce\nS1,15,2000\n", {{"La", 15.0}, {"Ce", 2.0}}, {}, {{"La_ppm", "ppm"}, {"Ce", "ppb"}},
     " gives the unit ppb: column(s) 'Ce', which give no unit of their own, were read in ppb and converted to ppm."},
    // A unit word first, and a unit inside a word, which names none.
    {"ppb_survey2019", "Sample,Yb\nS1,2500\n", {{"Yb", 2.5}}, {}, {{"Yb", "ppb"}},
     " gives the unit ppb: column(s) 'Yb', which give no unit of their own, were read in ppb and converted to ppm."},
    {"Appbmore", "Sample,Yb\nS1,2500\n", {{"Yb", 2500.0}}, {}, {{"Yb", nullptr}}, nullptr},
    // "PM" names a primitive-mantle normalisation as often as picomolar.
    {"spider_PM", "Sample,Nb\nS1,12\n", {{"Nb", 12.0}}, {}, {{"Nb", nullptr}}, nullptr},
    // Per litre, a trace element has no exact mass fraction: kept apart, its figure
    // under the variable and the unit, as a header in that unit would be. "pmol" alone
    // is per litre, as in a header.
    {"river_REE_pmol", "Sample,La,Ce\nS1,100,200\n", {}, {{"La", "La (pmol/L)", 100.0}, {"Ce", "Ce (pmol/L)", 200.0}},
     {{"La", "pmol/L"}, {"Ce", "pmol/L"}},
     " gives the unit pmol/L: column(s) 'La', 'Ce', which give no unit of their own, have no exact conversion from "
     "pmol/L to ppm: they were kept under their names with the unit added, not read as their variables."},
    // A unit the header gives, in any of its forms or in a units row, beats the file
    // name's: the name's bare "pmol" (per litre) would keep these columns apart.
    {"x_all_pmol", "Sample,La [pmol/kg],Ce (pmol/kg),Pr_pmol_kg,Nd pmol/kg\nS1,20,10,4,18\n",
     {{"La", 20 * 138.90547e-9}, {"Ce", 10 * 140.116e-9}, {"Pr", 4 * 140.90766e-9}, {"Nd", 18 * 144.242e-9}}, {},
     {{"La [pmol/kg]", "pmol/kg"}, {"Pr_pmol_kg", "pmol/kg"}}, nullptr},
    {"x_all_pmol", "Sample,La (pmol kg-1),Ce (pmol kg-1)\nS1,20,10\n", {{"La", 20 * 138.90547e-9}, {"Ce", 10 * 140.116e-9}},
     {}, {{"La (pmol kg-1)", "pmol/kg"}}, nullptr},
    {"x_all_pmol", "Sample,La,Ce\n,pmol/kg,pmol/kg\nS1,20,10\n", {{"La", 20 * 138.90547e-9}, {"Ce", 10 * 140.116e-9}},
     {}, {}, nullptr},
    // The name's bare "pmol" is what the file's own headers write that amount per: the
    // bare columns beside siblings in pmol/kg are read in pmol/kg too.
    {"REE_seawater_pmol", "Sample,La,La_D_CONC [pmol/kg],Ce\nS1,20,,10\n",
     {{"La", 20 * 138.90547e-9}, {"Ce", 10 * 140.116e-9}}, {}, {{"Ce", "pmol/kg"}},
     " gives the unit pmol/kg: column(s) 'La', 'Ce', which give no unit of their own, were read in pmol/kg and "
     "converted to ppm."},
    // The ions of a water take an amount per litre; its trace element is kept apart.
    {"wells_umol_L", "Sample,Ca,Sr\nS1,500,2\n", {{"Ca", 20.039}}, {{"Sr", "Sr (\u00b5mol/L)", 2.0}},
     {{"Ca", "\u00b5mol/L"}, {"Sr", "\u00b5mol/L"}},
     " gives the unit \u00b5mol/L: column(s) 'Ca', which give no unit of their own, were read in \u00b5mol/L and "
     "converted to mg/L."},
};

}  // namespace

TEST(ColumnUnits, AUnitInTheFileNameIsTheUnitOfColumnsThatGiveNoneOnEveryRoad)
{
    QTemporaryDir dir;
    for (const FileNameUnitCase& c : kFileNameUnitCases) {
        const QString stem = QString::fromUtf8(c.stem);
        for (const RoadDataset& road : through_every_road(dir, stem, c.csv)) {
            const std::string what = road.road + " " + c.stem + "\n" + warnings_of(road.dataset);
            ASSERT_EQ(names_of(road.dataset), QStringList{QStringLiteral("S1")}) << what;
            for (const auto& [variable, value] : c.stored) {
                const std::optional<double> stored = value_of(road.dataset, QStringLiteral("S1"), QString::fromUtf8(variable));
                ASSERT_TRUE(stored.has_value()) << what << " " << variable;
                EXPECT_NEAR(*stored, value, value * 1e-12) << what << " " << variable;
            }
            for (const auto& [variable, name, value] : c.kept) {
                EXPECT_FALSE(value_of(road.dataset, QStringLiteral("S1"), QString::fromUtf8(variable)).has_value()) << what;
                EXPECT_EQ(value_of(road.dataset, QStringLiteral("S1"), QString::fromUtf8(name)), value) << what;
            }
            const QString file = stem + (road.road.find("csv") != std::string::npos ? QStringLiteral(".csv")
                                                                                    : QStringLiteral(".xlsx"));
            if (c.words)
                EXPECT_TRUE(road.dataset.warnings.contains(road.prefix + QStringLiteral("The file name ") + quoted_text(file)
                                                           + QString::fromUtf8(c.words)))
                    << what;
            else
                EXPECT_FALSE(has_warning_containing(road.dataset, QStringLiteral("The file name"))) << what;
            // A column read in the file name's unit is told of once, not again on its own.
            if (c.words) {
                EXPECT_FALSE(has_warning_containing(road.dataset, QStringLiteral("Column 'La' gives"))) << what;
            }
        }
        // The review shows each field in the unit the import reads it in.
        const QString book = dir.filePath(stem + QStringLiteral(".xlsx"));
        const WorkbookGrid grid = read_workbook_grid_fast(book);
        const LayoutAnalysis analysis = detect_layout_candidates(grid.sheets.front());
        ASSERT_TRUE(analysis.best()) << c.stem;
        const NormalizedSheetSchema schema = normalize_layout_candidate(grid.sheets.front(), *analysis.best(), book);
        for (const auto& [header, unit] : c.review_units) {
            const NormalizedField* field = field_named(schema, QString::fromUtf8(header));
            ASSERT_NE(field, nullptr) << c.stem << " " << header;
            EXPECT_EQ(field->unit, unit ? std::optional<QString>(QString::fromUtf8(unit)) : std::nullopt)
                << c.stem << " " << header;
        }
    }
}

// A unit is written with a letter or a sign: the number a header given again carries in
// its brackets ("Ba (2)") is none, and the units beside it stay units.
TEST(ColumnUnits, ANumberNamesNoUnit)
{
    for (const char* text : {"2", "199999", " 45 ", "007"}) EXPECT_FALSE(is_unit_text(QString::fromLatin1(text))) << text;
    for (const char* text : {"ppm", "wt%", "%", "mg/L", "mg/l as CaCO3", "g m-3"})
        EXPECT_TRUE(is_unit_text(QString::fromLatin1(text))) << text;
}

// The aliases written with their variable's own unit are found by asking each key which
// endings it ends in: the table is the one every key joined with every ending gives,
// each form with the unit that order stores last.
TEST(AliasUnitsTest, AreEveryKeyWithEveryEndingThatIsAKeyToo)
{
    QHash<QString, QString> expected;
    for (const auto& [canonical, names] : CHEMISTRY_ALIASES) {
        if (detail::mineral_variables().contains(canonical)) continue;
        const QStringList keys = _normalized_alias_names(names);
        const QSet<QString> own(keys.begin(), keys.end());
        for (const QString& key : keys)
            for (const auto& [ending, unit] : detail::unit_endings())
                if (own.contains(key + ending)) expected.insert(key + ending, unit);
    }
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(detail::alias_units(), expected);
    EXPECT_EQ(detail::alias_units().value(QStringLiteral("lappm")), QStringLiteral("ppm"));
}

// The table of every key with every ending, built with one lookup of each form, is the one
// two tables side by side give: each form with the key and unit stored last, none that two
// variables give, none that is an alias's own key.
TEST(KeysWithUnitsTest, AreEveryKeyWithEveryEndingThatOneVariableGives)
{
    QHash<QString, std::pair<QString, QString>> expected;
    QHash<QString, QString> owner;
    QSet<QString> ambiguous;
    for (const auto& [canonical, names] : CHEMISTRY_ALIASES) {
        if (detail::mineral_variables().contains(canonical)) continue;
        for (const QString& key : _normalized_alias_names(names))
            for (const auto& [ending, unit] : detail::unit_endings()) {
                const QString form = key + ending;
                if (owner.contains(form) && owner.value(form) != canonical) ambiguous.insert(form);
                owner.insert(form, canonical);
                expected.insert(form, {key, unit});
            }
    }
    for (const QString& form : ambiguous) expected.remove(form);
    for (const QString& key : detail::alias_keys()) expected.remove(key);
    const QHash<QString, detail::UnitForm>& forms = detail::keys_with_units();
    ASSERT_EQ(forms.size(), expected.size());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const auto found = forms.constFind(it.key());
        ASSERT_NE(found, forms.cend()) << it.key().toStdString();
        EXPECT_EQ(found->key, it->first) << it.key().toStdString();
        EXPECT_EQ(found->unit, it->second) << it.key().toStdString();
    }
    EXPECT_FALSE(forms.isEmpty());
}

// A list of names asked for again is answered by its place only while it is the same list:
// one changed since, or made afresh in the place of one gone, is read as it now stands.
TEST(NormalizedAliasNames, AListChangedOrMadeAfreshIsReadAsItStands)
{
    QStringList names{QStringLiteral("SiO2 wt%"), QStringLiteral("Na2O")};
    EXPECT_EQ(_normalized_alias_names(names), (QStringList{normalize_column(names[0]), normalize_column(names[1])}));
    names[0] = QStringLiteral("MgO");
    EXPECT_EQ(_normalized_alias_names(names).front(), normalize_column(QStringLiteral("MgO")));
    names.append(QStringLiteral("K2O"));
    EXPECT_EQ(_normalized_alias_names(names).size(), 3);
    for (int i = 0; i < 3000; ++i) {
        const QStringList fresh{QStringLiteral("Ba %1").arg(i), QStringLiteral("Sr")};
        ASSERT_EQ(_normalized_alias_names(fresh).front(), normalize_column(fresh.front())) << i;
    }
}

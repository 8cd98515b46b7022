// Headers that name their variable in another form than an alias: with the phase the
// value belongs to ("SiO2_Liq" beside "SiO2_Amp", "SiO2_Norm" beside "SiO2"), and inside
// a description ("pore water chemistry::Na concentration: IC [mM]::number"). Each form is
// read alike by the header recognition, the CSV quick import, the workbook quick import
// and the Excel review's proposal.

#include "data_io/entry/geochem_import.h"
#include "data_io/recognition/header_recognition.h"
#include "data_io/review/recipe_import.h"
#include "data_io/review/recipe_validation.h"
#include "data_io/readers/workbook_fast_reader.h"
#include "data_io/review/workbook_layout.h"
#include "data_io/review/workbook_schema.h"
#include "csv_roads.h"
#include "package_builder.h"
#include "qstring_printer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace varonite;
using varonite::testing::worksheet_xml;
using varonite::testing::write_any_reader_workbook;
using varonite::testing::write_csv;

namespace {

QStringList split_header(const char* header) { return QString::fromUtf8(header).split(u','); }

QString joined(const QStringList& items) { return items.join(QStringLiteral(" | ")); }

// A worksheet of inline strings and numbers: each row a list of cells, "" for none.
std::string sheet_of(const std::vector<std::vector<std::string>>& rows)
{
    std::string data;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        data += "<row r=\"" + std::to_string(r + 1) + "\">";
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const std::string& text = rows[r][c];
            if (text.empty()) continue;
            const std::string ref = std::string(1, static_cast<char>('A' + c)) + std::to_string(r + 1);
            bool number = true;
            for (char ch : text)
                if (!(std::isdigit(static_cast<unsigned char>(ch)) || ch == '.' || ch == '-')) number = false;
            if (number)
                data += "<c r=\"" + ref + "\"><v>" + text + "</v></c>";
            else
                data += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
        }
        data += "</row>";
    }
    return worksheet_xml(data);
}

// The Excel review's proposal of one worksheet, confirmed as it stands.
struct ReviewRoad {
    NormalizedSheetSchema schema;
    ImportRecipe recipe;
    QStringList errors;
    std::vector<Dataset> datasets;
};

ReviewRoad through_review(const QString& path, const QString& sheet_name)
{
    ReviewRoad road;
    const WorkbookGrid grid = read_workbook_grid_fast(path);
    const SheetGrid* sheet = grid.sheet(sheet_name);
    EXPECT_NE(sheet, nullptr);
    if (sheet == nullptr) return road;
    const LayoutAnalysis analysis = detect_layout_candidates(*sheet);
    EXPECT_TRUE(analysis.best());
    if (!analysis.best()) return road;
    road.schema = normalize_layout_candidate(*sheet, *analysis.best());
    road.recipe = import_recipe_from_schema(road.schema);
    road.errors = validate_import_recipe(road.recipe, sheet);
    if (road.errors.isEmpty()) road.datasets = import_excel_with_recipes(path, {road.recipe}, {.workbook = &grid});
    return road;
}

const FieldImportRecipe* field_of(const ImportRecipe& recipe, const QString& header)
{
    for (const FieldImportRecipe& field : recipe.fields)
        if (field.source_header == header) return &field;
    return nullptr;
}

QString extra(const Sample& sample, const QString& header)
{
    const auto it = sample.extra_values.find(header);
    return it == sample.extra_values.end() ? QStringLiteral("<none>") : it->second;
}

bool any_warning_contains(const Dataset& dataset, const QString& text)
{
    for (const QString& warning : dataset.warnings)
        if (warning.contains(text)) return true;
    return false;
}

}  // namespace

// Which phase gives the variables, table by table: a liquid beside a mineral, one phase
// alone, two minerals without a liquid, a normalised copy beside the measured value, and
// headers that only look like a phase form.
TEST(PhaseColumns, TheLiquidOrTheOnlyPhaseGivesTheVariablesAndTheOthersAreKeptApart)
{
    struct Case {
        const char* header;
        const char* chemistry;  // variable=header pairs the map gives, in its order
        const char* set_aside;
        const char* note;  // a piece of the report line; "" for none
    };
    const Case cases[] = {
        {"Sample,SiO2_Liq,Na2O_Liq,K2O_Liq,SiO2_Amp,Na2O_Amp,SiO2_Amp_cat_prop",
         "Na2O=Na2O_Liq | K2O=K2O_Liq | SiO2=SiO2_Liq", "SiO2_Amp | Na2O_Amp",
         "read from the columns of phase 'Liq' ('SiO2_Liq', 'Na2O_Liq', 'K2O_Liq'); the columns of 'Amp' are kept"},
        // The mineral first in the header does not make it the rock's.
        {"Sample,SiO2 Cpx,SiO2 glass,K2O glass", "K2O=K2O glass | SiO2=SiO2 glass", "SiO2 Cpx", "phase 'glass'"},
        {"Sample,SiO2_Liq,Na2O_Liq", "Na2O=Na2O_Liq | SiO2=SiO2_Liq", "", "read from the columns of phase 'Liq'"},
        {"Sample,SiO2_Cpx,MgO_Cpx", "MgO=MgO_Cpx | SiO2=SiO2_Cpx", "", "phase 'Cpx'"},
        {"Sample,SiO2_Cpx,SiO2_Opx", "", "SiO2_Cpx | SiO2_Opx", "the phases 'Cpx', 'Opx', none of them a liquid"},
        // A number derived from an analysis is no measured analysis: the one mineral
        // beside it still gives the variables.
        {"Sample,SiO2_Amph,Na2O_Amph,K2O_Amph,Mg#", "K2O=K2O_Amph | Mg#=Mg# | Na2O=Na2O_Amph | SiO2=SiO2_Amph", "",
         "phase 'Amph'"},
        // Beside a measured analysis, normalised copies and a mineral's columns are kept
        // apart, also for a variable the measured columns lack (FeO beside FeOT, MgO).
        {"Sample,SiO2,FeOT,Na2O,SiO2_Norm,FeO_Norm,Na2O_Norm", "FeOT=FeOT | Na2O=Na2O | SiO2=SiO2",
         "SiO2_Norm | FeO_Norm | Na2O_Norm",
         "The columns of 'Norm' are kept under their own headers: the variables are read from the measured"},
        {"Sample,SiO2,Na2O,SiO2_Cpx,MgO_Cpx", "Na2O=Na2O | SiO2=SiO2", "SiO2_Cpx | MgO_Cpx", "'Cpx' are kept"},
        {"Sample,SiO2,SiO2_Liq,MgO_Liq", "MgO=MgO_Liq | SiO2=SiO2", "SiO2_Liq", "phase 'Liq' ('MgO_Liq')"},
        {"Sample,SiO2,SiO2_Liq", "SiO2=SiO2", "SiO2_Liq", "phase 'Liq' give variables that other columns give as measured"},
        {"Sample,MgO (glass),CaO (glass) (wt%)", "MgO=MgO (glass) | CaO=CaO (glass) (wt%)", "", "phase 'glass'"},
        {"Sample,SiO2_Liq (wt%),FeOt_Liq", "FeOT=FeOt_Liq | SiO2=SiO2_Liq (wt%)", "", "phase 'Liq'"},
        // No phase: a modal mineral, a word that is no phase, a header known as it is.
        {"Sample,P_Liq,FeO total,Q norm,SiO2_wt", "Q=Q norm | FeOT=FeO total | SiO2=SiO2_wt", "", ""},
        // A quantity computed from others is no variable, though its letters spell one.
        {"Sample,\u2206S/R,\u221aTi,Cl\u207b", "Cl=Cl\u207b", "", ""},
    };
    for (const Case& c : cases) {
        const QStringList header = split_header(c.header);
        const ColumnMap map = detect_columns(header);
        QStringList chemistry;
        for (const auto& [name, column] : map.chemistry) chemistry.append(name + u'=' + column);
        chemistry.sort();
        QStringList expected = QString::fromUtf8(c.chemistry).split(QStringLiteral(" | "), Qt::SkipEmptyParts);
        expected.sort();
        EXPECT_EQ(chemistry, expected) << c.header;
        EXPECT_TRUE(map.chemistry_alternatives.empty()) << c.header;
        EXPECT_EQ(joined(read_phases(header).set_aside), QString::fromUtf8(c.set_aside)) << c.header;
        if (*c.note == '\0') {
            EXPECT_TRUE(map.notes.isEmpty()) << c.header << ": " << joined(map.notes).toStdString();
        } else {
            ASSERT_EQ(map.notes.size(), 1) << c.header;
            EXPECT_TRUE(map.notes.front().contains(QString::fromUtf8(c.note))) << map.notes.front().toStdString();
        }
    }
}

// A liquid-amphibole pair in each row, as experiment compilations give them, with an
// unnamed index column first: the CSV roads read the liquid as the sample's
// composition, keep the amphibole's columns beside it and say which phase was taken.
TEST(PhaseColumns, CsvRoadsReadTheLiquidAndKeepTheMineralsColumns)
{
    QTemporaryDir dir;
    const QString path = write_csv(dir, QStringLiteral("pairs.csv"),
                                   "Sample,T (C),SiO2_Liq,Na2O_Liq,K2O_Liq,SiO2_Amp,Na2O_Amp,K2O_Amp\n"
                                   "R1,950,55.3,2.88,1.45,41.0,2.13,0.78\n"
                                   "R2,1000,61.2,3.5,2.1,43.5,2.4,0.5\n");
    const varonite::testing::CsvRoads roads = varonite::testing::through_csv_roads(path);
    for (const std::vector<Dataset>* road : {&roads.quick, &roads.import}) {
        ASSERT_EQ(road->size(), 1u);
        const Dataset& dataset = road->front();
        ASSERT_EQ(dataset.samples.size(), 2u);
        const Sample& first = *dataset.samples.front();
        EXPECT_EQ(first.name, u"R1");
        EXPECT_EQ(first.value(QStringLiteral("SiO2")), 55.3);
        EXPECT_EQ(first.value(QStringLiteral("Na2O")), 2.88);
        EXPECT_EQ(first.value(QStringLiteral("K2O")), 1.45);
        EXPECT_EQ(extra(first, QStringLiteral("SiO2_Amp")), u"41.0");
        EXPECT_EQ(extra(first, QStringLiteral("Na2O_Amp")), u"2.13");
        EXPECT_TRUE(any_warning_contains(dataset, QStringLiteral("read from the columns of phase 'Liq'")))
            << dataset.warnings.join(u'\n').toStdString();
    }
}

// The same pair on a worksheet: the workbook quick import and the review read the liquid,
// and the review proposes the amphibole's fields under their own headers, so the sheet
// does not block on two fields imported as SiO2.
TEST(PhaseColumns, WorkbookRoadsReadTheLiquidAndTheReviewDoesNotBlock)
{
    QTemporaryDir dir;
    const QString path = write_any_reader_workbook(
        dir, QStringLiteral("pairs.xlsx"),
        {{"Pairs", sheet_of({{"Sample", "SiO2_Liq", "Na2O_Liq", "K2O_Liq", "SiO2_Amp", "Na2O_Amp", "K2O_Amp"},
                             {"R1", "55.3", "2.88", "1.45", "41.0", "2.13", "0.78"},
                             {"R2", "61.2", "3.5", "2.1", "43.5", "2.4", "0.5"}})}});
    const std::vector<Dataset> quick = datasets_from_xlsx(path);
    ASSERT_EQ(quick.size(), 1u);
    ASSERT_EQ(quick.front().samples.size(), 2u);
    EXPECT_EQ(quick.front().samples.front()->value(QStringLiteral("SiO2")), 55.3);
    EXPECT_EQ(quick.front().samples.back()->value(QStringLiteral("K2O")), 2.1);

    const ReviewRoad review = through_review(path, QStringLiteral("Pairs"));
    EXPECT_TRUE(review.errors.isEmpty()) << review.errors.join(u'\n').toStdString();
    const FieldImportRecipe* liquid = field_of(review.recipe, QStringLiteral("SiO2_Liq"));
    const FieldImportRecipe* mineral = field_of(review.recipe, QStringLiteral("SiO2_Amp"));
    ASSERT_TRUE(liquid && mineral);
    EXPECT_EQ(liquid->target_name, u"SiO2");
    EXPECT_EQ(mineral->target_name, u"SiO2_Amp");
    EXPECT_NE(mineral->role, u"chemistry");
    bool noted = false;
    for (const ImportDiagnostic& d : review.schema.diagnostics)
        if (d.code == u"phase_columns" && d.message.contains(QStringLiteral("'Amp'"))) noted = true;
    EXPECT_TRUE(noted);
    ASSERT_EQ(review.datasets.size(), 1u);
    ASSERT_EQ(review.datasets.front().samples.size(), 2u);
    EXPECT_EQ(review.datasets.front().samples.front()->value(QStringLiteral("Na2O")), 2.88);
}

// Descriptions as a laboratory database exports them: the variable and its bracketed
// unit are read (in the form a unit suffix gives them); descriptions of something else,
// and colons in ordinary headers, are not.
TEST(DescribedHeaders, TheVariableAndItsUnitAreReadFromTheDescription)
{
    struct Case {
        const char* header;
        std::optional<const char*> named;
        const char* variable;  // "" when no variable
    };
    const Case cases[] = {
        {"pore water chemistry; sample::Na concentration: IC [mM]::number", "Na mmol/L", "Na"},
        {"pore water chemistry::SO4 concentration: IC [mM]::number", "SO4 mmol/L", "SO4"},
        {"pore water chemistry::alkalinity: titrator [mM]::number", "alkalinity mmol/L", "HCO3"},
        {"pore water chemistry::chlorinity: titrator, potentiometric titration [mM]::number", "Cl mmol/L", "Cl"},
        {"Cl concentration: titration [mM]", "Cl mmol/L", "Cl"},
        {"pore water chemistry::Ca concentration: ICP-AES [mg/L]::number", "Ca mg/L", "Ca"},
        {"Alkalinity: Gran titration", std::nullopt, ""},
        {"pore water chemistry::pmH: pH electrode, attached to titrator::number", std::nullopt, ""},
        {"pore water chemistry::NH4 concentration: UV-Visible spectrophotometer [mM]::number", "NH4 mmol/L", "NH4"},
        {"pore water chemistry::comment on measurement::text", std::nullopt, ""},
        {"Note: Na by IC", std::nullopt, ""},
        {"Top Depth DSF, MSF, WSF and CSF-B [m, CMP]", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        const QString header = QString::fromUtf8(c.header);
        const std::optional<QString> named = named_in_description(header);
        EXPECT_EQ(named.has_value(), c.named.has_value()) << c.header;
        if (named && c.named) {
            EXPECT_EQ(*named, QString::fromUtf8(*c.named)) << c.header;
        }
        const ColumnMap map = detect_columns({QStringLiteral("Sample"), header});
        if (*c.variable == '\0') {
            EXPECT_TRUE(map.chemistry.empty()) << c.header;
        } else {
            ASSERT_EQ(map.chemistry.size(), 1u) << c.header;
            EXPECT_EQ(map.chemistry.begin()->first, QString::fromUtf8(c.variable)) << c.header;
            // The header is kept whole: its unit is read from it where units are read.
            EXPECT_EQ(map.chemistry.begin()->second, header) << c.header;
        }
    }
}

// A pore-water export through the CSV roads and the review: the ions named inside the
// descriptions are the samples' variables, in the unit their brackets give, and a µM
// column the import cannot read as its variable is kept as it is.
TEST(DescribedHeaders, PoreWaterExportImportsThroughEveryRoad)
{
    const std::vector<std::string> header{
        "Sample",
        "pore water chemistry::alkalinity: titrator [mM]::number",
        "pore water chemistry::chlorinity: titrator, potentiometric titration [mM]::number",
        "pore water chemistry::SO4 concentration: IC [mM]::number",
        "pore water chemistry::Na concentration: IC [mM]::number",
        "pore water chemistry::Mg concentration: IC [mM]::number",
        "pore water chemistry::Ca concentration: IC [mM]::number",
        "pore water chemistry::Sr concentration: ICP-AES [\xc2\xb5M]::number"};
    const std::vector<std::string> row1{"W1", "4.451", "556.26", "23.65", "480.36", "50.61", "8.85", "94.46"};
    const std::vector<std::string> row2{"W2", "19.006", "587.21", "1.17", "508.07", "38.96", "3.19", "101.17"};
    std::string csv;
    for (const auto* row : {&header, &row1, &row2}) {
        for (std::size_t i = 0; i < row->size(); ++i) csv += (i ? ",\"" : "\"") + (*row)[i] + "\"";
        csv += "\n";
    }
    QTemporaryDir dir;
    const QString csv_path = write_csv(dir, QStringLiteral("pore.csv"), csv);
    const varonite::testing::CsvRoads roads = varonite::testing::through_csv_roads(csv_path);
    const QString sr = QString::fromUtf8(header.back().c_str());
    for (const std::vector<Dataset>* road : {&roads.quick, &roads.import}) {
        ASSERT_EQ(road->size(), 1u);
        ASSERT_EQ(road->front().samples.size(), 2u);
        const Sample& first = *road->front().samples.front();
        // Read in mmol/L, as the bracketed unit says, and converted with each ion's molar mass.
        const std::pair<const char*, std::pair<double, double>> ions[] = {
            {"HCO3", {4.451, 61.017}}, {"Cl", {556.26, 35.453}}, {"SO4", {23.65, 96.06}},
            {"Na", {480.36, 22.990}},  {"Mg", {50.61, 24.305}},  {"Ca", {8.85, 40.078}}};
        for (const auto& [ion, given] : ions) {
            const std::optional<double> value = first.value(QString::fromLatin1(ion));
            ASSERT_TRUE(value.has_value()) << ion;
            EXPECT_NEAR(*value / given.first, given.second, 0.01) << ion;
        }
        // A water's strontium in µmol/L, by its atomic weight.
        ASSERT_TRUE(first.value(QStringLiteral("Sr")).has_value());
        EXPECT_NEAR(*first.value(QStringLiteral("Sr")), 94.46 * 87.62 / 1000.0, 1e-9);
        EXPECT_EQ(extra(first, sr), u"94.46");
    }

    const QString book = write_any_reader_workbook(dir, QStringLiteral("pore.xlsx"),
                                                   {{"Pore", sheet_of({header, row1, row2})}});
    const ReviewRoad review = through_review(book, QStringLiteral("Pore"));
    EXPECT_TRUE(review.errors.isEmpty()) << review.errors.join(u'\n').toStdString();
    ASSERT_EQ(review.datasets.size(), 1u);
    ASSERT_EQ(review.datasets.front().samples.size(), 2u);
    // The review reads the same values as the CSV roads.
    for (const char* ion : {"Na", "HCO3", "Cl", "SO4", "Mg", "Ca"}) {
        const QString name = QString::fromLatin1(ion);
        EXPECT_EQ(review.datasets.front().samples.back()->value(name), roads.quick.front().samples.back()->value(name))
            << ion;
    }
}

// A formula that failed leaves an error value in its cell: it is no number, is never
// stored as one, and the warning names it as what it is.
TEST(FormulaErrorValues, AreNamedInTheWarningsAndNeverStored)
{
    QTemporaryDir dir;
    const QString path = write_csv(dir, QStringLiteral("errors.csv"),
                                   "Sample,SiO2,Na2O,K2O\n"
                                   "A,50.1,#NUM!,1.0\n"
                                   "B,#DIV/0!,3.0,#N/A\n"
                                   "C,52.0,3.1,abc\n");
    const std::vector<Dataset> datasets = import_geochem_datasets(path);
    ASSERT_EQ(datasets.size(), 1u);
    const Dataset& dataset = datasets.front();
    ASSERT_EQ(dataset.samples.size(), 3u);
    EXPECT_FALSE(dataset.samples[0]->value(QStringLiteral("Na2O")).has_value());
    EXPECT_FALSE(dataset.samples[1]->value(QStringLiteral("SiO2")).has_value());
    EXPECT_FALSE(dataset.samples[1]->value(QStringLiteral("K2O")).has_value());
    EXPECT_TRUE(any_warning_contains(dataset, QStringLiteral("Row 2: the Na2O cell holds the error value '#NUM!'")))
        << dataset.warnings.join(u'\n').toStdString();
    EXPECT_TRUE(any_warning_contains(dataset, QStringLiteral("the SiO2 cell holds the error value '#DIV/0!'")));
    EXPECT_TRUE(any_warning_contains(dataset, QStringLiteral("the K2O cell holds the error value '#N/A'")));
    // Any other text that is no number keeps its own wording.
    EXPECT_TRUE(any_warning_contains(dataset, QStringLiteral("invalid K2O value 'abc'")));
}

// Rows of a model sheet whose formulas had no input: zeros where the inputs were empty
// and error values where the formulas divided by them. Such a row, and one whose
// chemistry is nothing but error values, is no sample, on every road; a measured 0 stays
// a sample, and a row of zeros without any error gives no measured value and is told of
// as such.
TEST(FormulaErrorValues, RowsOfFailedFormulasAreNoSamples)
{
    const std::vector<std::vector<std::string>> rows{
        {"Sample", "SiO2", "Na2O", "K2O", "H2O calc"},
        {"A", "50.1", "3.0", "1.0", "4.2"},
        {"M", "0", "3.0", "1.0", "4.0"},   // a measured 0
        {"N", "0", "0", "0", "0"},         // zeros alone: nothing measured
        {"F1", "0", "0", "0", "#NUM!"},    // formulas without input
        {"F2", "0", "", "0", "#DIV/0!"},
        {"E", "#VALUE!", "#REF!", "", ""},  // no chemistry value left
    };
    const QStringList kept{"A", "M"};
    const QString note = QStringLiteral("3 rows hold no analysis: their chemistry is only error values of failed "
                                        "formulas, or zeros beside them (rows 5 to 7), and they were not read as "
                                        "samples.");
    QTemporaryDir dir;
    std::string csv;
    for (const auto& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) csv += (i ? "," : "") + row[i];
        csv += "\n";
    }
    const QString csv_path = write_csv(dir, QStringLiteral("model.csv"), csv);
    // On the worksheet the errors are error cells of formulas, as a spreadsheet saves them.
    std::string data;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        data += "<row r=\"" + std::to_string(r + 1) + "\">";
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const std::string& cell = rows[r][c];
            const std::string ref = std::string(1, static_cast<char>('A' + c)) + std::to_string(r + 1);
            if (cell.empty()) continue;
            if (cell[0] == '#')
                data += "<c r=\"" + ref + "\" t=\"e\"><f>1/0</f><v>" + cell + "</v></c>";
            else if (r == 0 || c == 0)
                data += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + cell + "</t></is></c>";
            else
                data += "<c r=\"" + ref + "\"><f>Input!B" + std::to_string(r + 1) + "</f><v>" + cell + "</v></c>";
        }
        data += "</row>";
    }
    const QString book = write_any_reader_workbook(dir, QStringLiteral("model.xlsx"), {{"Model", worksheet_xml(data)}});

    std::vector<std::pair<const char*, std::vector<Dataset>>> roads;
    roads.emplace_back("csv", import_geochem_datasets(csv_path));
    roads.emplace_back("workbook", datasets_from_xlsx(book));
    ReviewRoad review = through_review(book, QStringLiteral("Model"));
    EXPECT_TRUE(review.errors.isEmpty()) << review.errors.join(u'\n').toStdString();
    roads.emplace_back("review", std::move(review.datasets));
    for (const auto& [road, datasets] : roads) {
        ASSERT_EQ(datasets.size(), 1u) << road;
        QStringList names;
        for (const SamplePtr& sample : datasets.front().samples) names.append(sample->name);
        EXPECT_EQ(names, kept) << road;
        EXPECT_TRUE(any_warning_contains(datasets.front(), note))
            << road << "\n" << datasets.front().warnings.join(u'\n').toStdString();
        EXPECT_TRUE(any_warning_contains(datasets.front(), QStringLiteral("Row 4 gives no measured value")))
            << road << "\n" << datasets.front().warnings.join(u'\n').toStdString();
    }
}

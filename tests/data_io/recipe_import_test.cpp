#include "data_io/review/recipe_import.h"
#include "data_io/readers/workbook_fast_reader.h"

#include "core/background_disposal.h"
#include "core/errors.h"
#include "data_io/review/recipe_validation.h"
#include "data_io/review/workbook_layout.h"
#include "data_io/review/workbook_schema.h"
#include "qstring_printer.h"
#include "sheet_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace varonite;
using namespace varonite::testing;

namespace {

QString fixture(const char* name)
{
    return QStringLiteral(VARONITE_FIXTURES_DIR "/workbooks/") + QString::fromUtf8(name);
}

ImportRecipe proposal_for(const SheetGrid& sheet)
{
    const LayoutAnalysis analysis = detect_layout_candidates(sheet);
    return import_recipe_from_schema(normalize_layout_candidate(sheet, *analysis.best()));
}

QString import_error(const QString& path, const std::vector<ImportRecipe>& recipes, const WorkbookGrid* grid)
{
    try {
        import_excel_with_recipes(path, recipes, {.workbook = grid});
    } catch (const ImportRecipeError& e) {
        return e.message();
    }
    return QStringLiteral("no error");
}

QStringList names(const Dataset& dataset)
{
    QStringList out;
    for (const SamplePtr& s : dataset.samples) out.append(s->name);
    return out;
}

WorkbookGrid grid_of(std::vector<SheetGrid> sheets)
{
    WorkbookGrid grid;
    grid.source_path = QStringLiteral("/data/book.xlsx");
    grid.sheets = std::move(sheets);
    return grid;
}

}  // namespace

TEST(RecipeImport, RowsFixtureBecomesDatasetKeepingItsRecipe)
{
    const QString path = fixture("layouts_libreoffice.xlsx");
    const WorkbookGrid grid = read_workbook_grid_fast(path);
    ImportRecipe recipe = proposal_for(*grid.sheet(QStringLiteral("Rows")));
    recipe.fields[6].percentage_handling = QStringLiteral("displayed_percent");  // MgO shown as percent
    const std::vector<Dataset> datasets = import_excel_with_recipes(path, {recipe}, {.workbook = &grid});
    ASSERT_EQ(datasets.size(), 1u);
    const Dataset& d = datasets.front();
    EXPECT_EQ(d.name, QStringLiteral("Rows"));
    EXPECT_EQ(d.source_sheet_name, QStringLiteral("Rows"));
    EXPECT_EQ(d.source_file_name, QStringLiteral("layouts_libreoffice.xlsx"));
    EXPECT_EQ(names(d), (QStringList{"R-1", "R-2", "R-3", "R-4"}));
    EXPECT_EQ(d.imported_columns, (QStringList{"Sample", "SiO2", "TiO2", "Al2O3", "Rb", "Sr", "MgO", "Lithology"}));
    EXPECT_EQ(d.import_recipe, recipe.to_dict());
    EXPECT_EQ(ImportRecipe::from_dict(d.import_recipe), recipe);

    const Sample& r1 = *d.samples[0];
    const Sample& r2 = *d.samples[1];
    EXPECT_EQ(r1.value(QStringLiteral("SiO2")), 48.5);
    EXPECT_EQ(r1.value(QStringLiteral("MgO")), 3.12);
    // The numbers the cells show, their digits unchanged (not 0.07 × 100, 7.000000000000001).
    EXPECT_EQ(r2.value(QStringLiteral("MgO")), 7.0);
    EXPECT_EQ(r2.value(QStringLiteral("TiO2")), 52.25 / 40.0);  // the stored formula result
    // Below-detection entry under the recipe's rule (half the limit).
    EXPECT_EQ(r2.value(QStringLiteral("Rb")), 0.25);
    EXPECT_EQ(r2.censored_values.at(QStringLiteral("Rb")).raw_text, QStringLiteral("<0.5"));
    EXPECT_EQ(r1.lithology, QStringLiteral("Basalt"));
}

TEST(RecipeImport, FormulasWithoutStoredResultBecomeMissingWithAWarning)
{
    const QString path = fixture("layouts_openpyxl.xlsx");
    const WorkbookGrid grid = read_workbook_grid_fast(path);
    const ImportRecipe recipe = proposal_for(*grid.sheet(QStringLiteral("Rows")));
    // Without a grid the workbook is read from the path.
    const Dataset d = import_excel_with_recipes(path, {recipe}).front();
    EXPECT_FALSE(d.samples[1]->value(QStringLiteral("TiO2")).has_value());
    EXPECT_EQ(d.warnings.back(), QStringLiteral("[Rows] 1 formula(s) in field 'Major elements (wt%) | TiO2' had no "
                                                "stored Excel result and were imported as missing values."));
    // Under "block" the same recipe is refused before anything is built.
    ImportRecipe blocking = recipe;
    blocking.fields[2].uncached_formula_handling = QStringLiteral("block");
    EXPECT_EQ(import_error(path, {blocking}, &grid),
              QStringLiteral("Recipe for 'Rows' is invalid:\n- Field 'Major elements (wt%) | TiO2' contains 1 "
                             "formula(s) without cached results (C4)."));
}

TEST(RecipeImport, SamplesInColumns)
{
    const QString path = fixture("layouts_libreoffice.xlsx");
    const WorkbookGrid grid = read_workbook_grid_fast(path);
    const ImportRecipe recipe = proposal_for(*grid.sheet(QStringLiteral("Columns")));
    const Dataset d = import_excel_with_recipes(path, {recipe}, {.workbook = &grid}).front();
    EXPECT_EQ(names(d), (QStringList{"C-1", "C-2", "C-3"}));
    EXPECT_EQ(d.samples[2]->value(QStringLiteral("Zr")), 260.0);
    EXPECT_EQ(d.samples[1]->value(QStringLiteral("Nb")), 1.0);
    EXPECT_EQ(recipe.fields[3].unit, QStringLiteral("ppm"));
}

TEST(RecipeImport, AnIdentifierFieldKeepsItsNamesWhenIdentifiersAreGenerated)
{
    SheetBuilder b(QStringLiteral("Data"));
    b.row(1, 1, {text("Sample"), text("SiO2")});
    b.row(2, 1, {text("Rock1"), real(50.5)});
    b.row(3, 1, {text("Rock2"), real(51.5)});
    const WorkbookGrid grid = grid_of({b.build()});
    const ImportRecipe proposed = proposal_for(grid.sheets.front());
    ASSERT_EQ(proposed.fields[0].role, QStringLiteral("sample_identifier"));

    // Generated identifiers are asked for while a field still maps to the identifier,
    // by its role or only by its target name (an auxiliary field named "Sample"): the
    // builder finds that column and names the samples after it.
    for (const char* role : {"sample_identifier", "auxiliary"}) {
        SCOPED_TRACE(role);
        ImportRecipe recipe = proposed;
        recipe.generate_sample_identifiers = true;
        recipe.fields[0].role = QString::fromLatin1(role);
        ASSERT_EQ(validate_import_recipe(recipe, &grid.sheets.front()), QStringList{});
        const Dataset d = import_excel_with_recipes(grid.source_path, {recipe}, {.workbook = &grid}).front();
        EXPECT_EQ(names(d), (QStringList{"Rock1", "Rock2"}));
        EXPECT_EQ(d.samples[1]->value(QStringLiteral("SiO2")), 51.5);
        EXPECT_TRUE(d.warnings.contains(QStringLiteral("[Data] Detected sample column: 'Sample'")));
        EXPECT_FALSE(d.warnings.contains(
            QStringLiteral("[Data] No identifier column detected; generated automatic row names.")));
    }

    // Without an identifier field the names are generated.
    ImportRecipe recipe = proposed;
    recipe.generate_sample_identifiers = true;
    recipe.fields[0].ignored = true;
    const Dataset plain = import_excel_with_recipes(grid.source_path, {recipe}, {.workbook = &grid}).front();
    EXPECT_EQ(names(plain), (QStringList{generated_sample_name("Data", 1), generated_sample_name("Data", 2)}));
    EXPECT_TRUE(
        plain.warnings.contains(QStringLiteral("[Data] No identifier column detected; generated automatic row names.")));
}

TEST(RecipeImport, RowsSkipEmptyRecordsAndIgnoredFields)
{
    SheetBuilder b(QStringLiteral("Data"));
    b.row(1, 1, {text("Sample"), text("SiO2"), text("Notes")});
    b.row(2, 1, {text("A"), real(50.5), text("x")});
    b.row(3, 1, {text(""), {}, text("only notes")});
    b.row(4, 1, {text("   "), {}, {}});
    b.row(5, 1, {text("C"), integer(12), {}});
    b.formula(6, 2, QStringLiteral("=B5*2"));  // a record of one formula without result
    const SheetGrid sheet = b.build();
    ImportRecipe recipe = proposal_for(sheet);
    recipe.record_positions = {2, 3, 4, 5, 6};
    recipe.fields[2].ignored = true;
    const WorkbookGrid grid = grid_of({sheet});
    const Dataset d = import_excel_with_recipes(grid.source_path, {recipe}, {.workbook = &grid}).front();
    // Row 3's only content is ignored; row 4 holds a text of blanks, no value, and is
    // counted among the rows left out.
    EXPECT_EQ(d.imported_columns, (QStringList{"Sample", "SiO2"}));
    EXPECT_EQ(d.samples.size(), 2u);
    EXPECT_TRUE(d.warnings.contains(QStringLiteral("[Data] 1 row without any value was skipped.")))
        << d.warnings.join(u'\n').toStdString();
    EXPECT_FALSE(d.warnings.contains(QStringLiteral("[Data] Row 4: missing sample name.")));
    // The dropped formula-only record still counts in the warning.
    EXPECT_EQ(d.warnings.back(), QStringLiteral("[Data] 1 formula(s) in field 'SiO2' had no stored Excel result and "
                                                "were imported as missing values."));
}

TEST(RecipeImport, FailuresDiscardEveryDataset)
{
    SheetBuilder a(QStringLiteral("A"));
    a.row(1, 1, {text("Sample"), text("SiO2")}).row(2, 1, {text("x"), real(1.5)});
    SheetBuilder b(QStringLiteral("B"));
    b.row(1, 1, {text("Sample"), text("SiO2")}).row(2, 1, {text("y"), real(2.5)});
    const WorkbookGrid grid = grid_of({a.build(), b.build()});
    const ImportRecipe ra = proposal_for(grid.sheets[0]);
    const ImportRecipe rb = proposal_for(grid.sheets[1]);
    EXPECT_TRUE(import_excel_with_recipes(grid.source_path, {}, {.workbook = &grid}).empty());
    EXPECT_EQ(import_excel_with_recipes(grid.source_path, {ra, rb}, {.workbook = &grid}).size(), 2u);
    EXPECT_EQ(import_error(grid.source_path, {ra, rb, ra}, &grid),
              QStringLiteral("More than one recipe targets sheet 'A'."));
    ImportRecipe missing = ra;
    missing.sheet_name = QStringLiteral("Rocks");
    EXPECT_EQ(import_error(grid.source_path, {ra, missing}, &grid),
              QStringLiteral("Workbook does not contain sheet 'Rocks'."));
    ImportRecipe empty = rb;
    empty.record_positions.clear();
    empty.fields[1].target_name = QString();
    EXPECT_EQ(import_error(grid.source_path, {ra, empty}, &grid),
              QStringLiteral("Recipe for 'B' is invalid:\n- The recipe contains no data records.\n- Every imported "
                             "field requires a target name."));
}

TEST(RecipeImport, CellValuesAndTexts)
{
    SheetBuilder b(QStringLiteral("Data"));
    b.formula(7, 3, QStringLiteral("=A1"));
    b.formula(8, 3, QStringLiteral("=A1"), real(2.0));
    b.set(9, 3, text("t"));
    const SheetGrid sheet = b.build();
    EXPECT_TRUE(is_none(_cell_value(nullptr)));
    EXPECT_TRUE(is_none(_cell_value(sheet.cell(7, 3), true)));
    EXPECT_EQ(_cell_value(sheet.cell(8, 3)), WorkbookScalar(2.0));
    EXPECT_EQ(_cell_value(sheet.cell(9, 3)), WorkbookScalar(QStringLiteral("t")));
    try {
        _cell_value(sheet.cell(7, 3));
        ADD_FAILURE();
    } catch (const ImportRecipeError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("C7 contains a formula without a cached result."));
    }

    struct Case {
        WorkbookScalar value;
        const char* text;
    };
    const Case cases[] = {
        {{}, ""},
        {real(12.0), "12.0"},
        {integer(12), "12"},
        {real(0.07 * 100.0), "7.000000000000001"},
        {true, "TRUE"},
        {false, "FALSE"},
        {QDate(2024, 3, 5), "2024-03-05"},
        {WorkbookDateTime{QDate(2024, 3, 5), (14 * 3600 + 30 * 60) * 1000000LL, std::nullopt}, "2024-03-05T14:30:00"},
        {WorkbookDateTime{QDate(2024, 3, 5), 1500, std::nullopt}, "2024-03-05T00:00:00.001500"},
        {WorkbookTime{(1 * 3600 + 2 * 60 + 3) * 1000000LL}, "01:02:03"},
        {text("12%"), "12%"},
    };
    for (const Case& c : cases) EXPECT_EQ(_string_value(c.value), QString::fromUtf8(c.text)) << c.text;
}

// A sheet of many records is read in stretches side by side: the samples keep the
// records' order, empty records drop out wherever they fall, and the formulas without a
// stored result are counted over every stretch.
TEST(RecipeImport, ManyRecordsKeepTheirOrderAndTheirCounts)
{
    SheetBuilder b(QStringLiteral("Data"));
    b.row(1, 1, {text("Sample"), text("SiO2")});
    constexpr int kRecords = 20000;
    for (int r = 2; r <= kRecords + 1; ++r) {
        if (r % 4999 == 0) continue;  // an empty record here and there
        if (r % 6007 == 0) {
            b.row(r, 1, {QStringLiteral("F%1").arg(r)});
            b.formula(r, 2, QStringLiteral("=B2*2"));
            continue;
        }
        b.row(r, 1, {QStringLiteral("S%1").arg(r), real(40.0 + r % 30)});
    }
    const SheetGrid sheet = b.build();
    ImportRecipe recipe = proposal_for(sheet);
    recipe.record_positions.clear();
    for (int r = 2; r <= kRecords + 1; ++r) recipe.record_positions.push_back(r);
    const WorkbookGrid grid = grid_of({sheet});
    const Dataset d = import_excel_with_recipes(grid.source_path, {recipe}, {.workbook = &grid}).front();
    QStringList expected;
    for (int r = 2; r <= kRecords + 1; ++r)
        if (r % 4999 != 0) expected.append(QString::fromLatin1(r % 6007 == 0 ? "F%1" : "S%1").arg(r));
    EXPECT_EQ(names(d), expected);
    EXPECT_EQ(d.samples[1]->value(QStringLiteral("SiO2")), 40.0 + 3 % 30);
    EXPECT_EQ(d.warnings.back(), QStringLiteral("[Data] 3 formula(s) in field 'SiO2' had no stored Excel result and "
                                                "were imported as missing values."));
}

// A grid handed over is let go of before the last dataset's samples are built: the
// datasets are those of the same grid lent, stacked tables, the workbook's own warnings
// and a text shared by a thousand cells included, and the grid is gone once the
// import and the background release are done.
TEST(RecipeImport, HandedOverGridGivesTheLentGridsDatasetsAndIsReleased)
{
    const QString shared_rock = QStringLiteral("basalt, altered");
    SheetBuilder a(QStringLiteral("A"));
    a.row(1, 1, {text("Sample"), text("SiO2"), text("Rock")});
    for (int r = 2; r <= 1201; ++r)
        a.row(r, 1, {WorkbookScalar(QStringLiteral("S") + QString::number(r)), real(40.0 + r % 17), WorkbookScalar(shared_rock)});
    SheetBuilder b(QStringLiteral("B"));
    b.row(1, 1, {text("Sample"), text("MgO")}).row(2, 1, {text("y"), real(2.5)}).row(3, 1, {text("z"), real(3.5)});
    b.row(6, 1, {text("Sample"), text("MgO")}).row(7, 1, {text("w"), real(4.5)});
    WorkbookGrid lent = grid_of({a.build(), b.build()});
    lent.warnings = {QStringLiteral("Sheet 'Chart1' is not a worksheet and was skipped.")};
    std::vector<ImportRecipe> recipes{proposal_for(lent.sheets[0])};
    const LayoutAnalysis stacked = detect_layout_candidates(lent.sheets[1]);
    ASSERT_EQ(stacked.stacked_tables.size(), 1u);
    recipes.push_back(import_recipe_from_schema(normalize_layout_candidate(lent.sheets[1], *stacked.best())));
    recipes.push_back(
        import_recipe_from_schema(normalize_layout_candidate(lent.sheets[1], stacked.stacked_tables.front())));

    const std::vector<Dataset> expected = import_excel_with_recipes(lent.source_path, recipes, {.workbook = &lent});
    auto handed = std::make_shared<const WorkbookGrid>(lent);
    const std::weak_ptr<const WorkbookGrid> watch = handed;
    const std::vector<Dataset> got =
        import_excel_with_recipes(lent.source_path, recipes, {.handed_over_workbook = std::move(handed)});
    drain_background_disposal();
    EXPECT_TRUE(watch.expired());

    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t d = 0; d < got.size(); ++d) {
        SCOPED_TRACE(got[d].name.toStdString());
        EXPECT_EQ(got[d].name, expected[d].name);
        EXPECT_EQ(got[d].warnings, expected[d].warnings);
        ASSERT_EQ(got[d].samples.size(), expected[d].samples.size());
        for (std::size_t s = 0; s < got[d].samples.size(); ++s) {
            // Equal but for the random sample id.
            Sample sample = *got[d].samples[s];
            sample.sample_id = expected[d].samples[s]->sample_id;
            EXPECT_TRUE(sample == *expected[d].samples[s]) << "sample " << s;
        }
    }
    EXPECT_EQ(got.front().warnings.front(), QStringLiteral("[A] Sheet 'Chart1' is not a worksheet and was skipped."));
    EXPECT_EQ(got.front().samples.back()->extra_values.find(QStringLiteral("Rock"))->second, shared_rock);
}

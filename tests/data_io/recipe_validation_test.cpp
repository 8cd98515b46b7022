/*
 * Checks how an import recipe is proposed from a worksheet and then validated. Sheets come either
 * from workbook fixtures or from a builder in memory; layout detection picks the best candidate,
 * the schema made from it becomes a recipe, and validation returns a list of messages that is
 * empty when the recipe can be used. Proposal tests feed each recipe back to validation with its
 * own sheet, so the two must read headers, names and positions alike. Validation tests start from
 * a small valid recipe, change it, and compare the whole message list, so wording and order both
 * count. The last test asks why a reading would hold no analyses.
 */
#include "data_io/review/recipe_validation.h"
#include "data_io/readers/workbook_fast_reader.h"

#include "data_io/review/workbook_layout.h"
#include "data_io/review/workbook_schema.h"
#include "qstring_printer.h"
#include "sheet_builder.h"

#include <gtest/gtest.h>

#include <functional>

using namespace varonite;
using namespace varonite::testing;

namespace {

QString fixture(const char* name)
{
    // The macro must expand to a string literal, since the compiler joins it to the text beside
    // it; a variable there would not compile.
    return QStringLiteral(VARONITE_FIXTURES_DIR "/workbooks/") + QString::fromUtf8(name);
}

// With `generate` left empty the proposal decides for itself whether sample names are generated;
// true or false overrides that decision.
ImportRecipe proposal_for(const SheetGrid& sheet, std::optional<bool> generate = std::nullopt)
{
    const LayoutAnalysis analysis = detect_layout_candidates(sheet);
    // The best candidate is dereferenced without a check, so a sheet passed here must yield at
    // least one layout.
    return import_recipe_from_schema(normalize_layout_candidate(sheet, *analysis.best()), generate);
}

// Unit, ignored flag and formula handling keep their defaults. A test that compares whole fields
// must set those the proposal fills in, or the comparison fails.
FieldImportRecipe field(std::int64_t position, const char* header, const char* target, const char* role)
{
    FieldImportRecipe f;
    f.source_position = position;
    f.source_header = QString::fromUtf8(header);
    f.target_name = QString::fromUtf8(target);
    f.role = QString::fromUtf8(role);
    return f;
}

// A valid two-field recipe over rows 2-3 of sheet "Data".
ImportRecipe valid_recipe()
{
    // The numbers depend on one another: the data start is header start plus depth, 1 + 1 = 2, and
    // the records begin there. A test that moves one of them alone gets a message for it.
    ImportRecipe r;
    r.sheet_name = QStringLiteral("Data");
    r.orientation = QStringLiteral("samples_by_rows");
    r.header_start = 1;
    r.header_depth = 1;
    r.data_start = 2;
    r.record_positions = {2, 3};
    r.fields = {field(1, "Sample", "Sample", "sample_identifier"), field(2, "SiO2", "SiO2", "chemistry")};
    return r;
}

}  // namespace

TEST(RecipeProposal, FieldsFollowTheSchema)
{
    const WorkbookGrid grid = read_workbook_grid_fast(fixture("layouts_openpyxl.xlsx"));
    const SheetGrid& sheet = *grid.sheet(QStringLiteral("Rows"));
    const ImportRecipe recipe = proposal_for(sheet);
    EXPECT_EQ(recipe.sheet_name, QStringLiteral("Rows"));
    EXPECT_EQ(recipe.orientation, QStringLiteral("samples_by_rows"));
    EXPECT_EQ(recipe.header_start, 1);
    EXPECT_EQ(recipe.header_depth, 2);
    EXPECT_EQ(recipe.data_start, 3);
    // Two header rows from row 1 put the first record at 1 + 2 = 3. Positions are the sheet's own
    // numbers counted from 1, not offsets into the data.
    EXPECT_EQ(recipe.record_positions, (std::vector<std::int64_t>{3, 4, 5, 6}));
    EXPECT_FALSE(recipe.generate_sample_identifiers);
    EXPECT_EQ(recipe.censored_value_handling, QStringLiteral("half_limit"));
    EXPECT_EQ(recipe.version, 1);

    // Asserted rather than expected, because the lines below index up to the eighth field.
    ASSERT_EQ(recipe.fields.size(), 8u);
    FieldImportRecipe sample = field(1, "Sample", "Sample", "sample_identifier");
    // The proposal blocks on identifier formulas that have no stored result, which is not the
    // default that `field` leaves.
    sample.uncached_formula_handling = QStringLiteral("block");
    EXPECT_EQ(recipe.fields[0], sample);
    // The source header keeps both header levels joined by " | ", while the target takes only the
    // variable's name and the unit moves to its own member, spelled "wt.%".
    FieldImportRecipe silica = field(2, "Major elements (wt%) | SiO2", "SiO2", "chemistry");
    silica.unit = QStringLiteral("wt.%");
    EXPECT_EQ(recipe.fields[1], silica);
    EXPECT_EQ(recipe.fields[7].target_name, QStringLiteral("Lithology"));
    EXPECT_EQ(recipe.fields[7].role, QStringLiteral("text"));

    // The proposal passes its own validation on the unchanged worksheet.
    EXPECT_EQ(validate_import_recipe(recipe, &sheet), QStringList{});
    // And its stored form reads back to an equal recipe.
    EXPECT_EQ(ImportRecipe::from_dict(recipe.to_dict()), recipe);

    // This sheet has an identifier column, so its own proposal says false; the explicit true still
    // wins.
    EXPECT_TRUE(proposal_for(sheet, true).generate_sample_identifiers);
    const SheetGrid& columns = *grid.sheet(QStringLiteral("Columns"));
    const ImportRecipe transposed = proposal_for(columns);
    EXPECT_EQ(transposed.orientation, QStringLiteral("samples_by_columns"));
    // In this orientation a field is a row and its header parts lie side by side in columns, yet
    // they are joined with the same separator.
    EXPECT_EQ(transposed.fields[2].source_header, QStringLiteral("Al2O3 | wt%"));
    EXPECT_EQ(validate_import_recipe(transposed, &columns), QStringList{});
    EXPECT_EQ(ImportRecipe::from_dict(transposed.to_dict()), transposed);
}

TEST(RecipeProposal, GeneratedIdentifiersAndUnnamedFields)
{
    // No identifier header: generated names proposed; a headerless column of values is
    // kept under the name of its place, and one without values is left out.
    SheetBuilder b(QStringLiteral("Data"));
    b.row(1, 1, {text("SiO2"), text("MgO"), {}});
    b.row(2, 1, {real(50.5), real(4.5), {}});
    // The third column has its only value here, in the second record. One value is enough to keep
    // the column, and its place gives the name "Column 3".
    b.row(3, 1, {real(51.5), real(3.5), real(1.0)});
    const SheetGrid sheet = b.build();
    const ImportRecipe recipe = proposal_for(sheet);
    EXPECT_TRUE(recipe.generate_sample_identifiers);
    // An explicit false is kept even though the sheet offers no identifier header.
    EXPECT_FALSE(proposal_for(sheet, false).generate_sample_identifiers);
    ASSERT_EQ(recipe.fields.size(), 3u);
    EXPECT_FALSE(recipe.fields[2].ignored);
    EXPECT_EQ(recipe.fields[2].target_name, QStringLiteral("Column 3"));
    EXPECT_EQ(validate_import_recipe(recipe, &sheet), QStringList{});

    SheetBuilder e(QStringLiteral("Data"));
    e.row(1, 1, {text("SiO2"), text("MgO"), {}, text("Note")});
    e.row(2, 1, {real(50.5), real(4.5), {}, text("a")});
    const SheetGrid empty_column = e.build();
    const ImportRecipe without_values = proposal_for(empty_column);
    // The loop accepts a field at position 3 only if it is ignored, and also accepts a recipe that
    // has no such field.
    for (const FieldImportRecipe& field : without_values.fields)
        if (field.source_position == 3) {
            EXPECT_TRUE(field.ignored);
        }
    EXPECT_EQ(validate_import_recipe(without_values, &empty_column), QStringList{});
}

TEST(RecipeProposal, RepeatedPlainHeadersGetNumberedTargets)
{
    // "Expt" over the table and again over a side table: the later one is numbered
    // past the names already taken, and the proposal passes its own validation.
    SheetBuilder b(QStringLiteral("Data"));
    // Names are compared without regard to case, so "expt" in column 5 clashes with "Expt" in
    // column 3. The suffix (2) is already the header of column 6, which comes later but still
    // counts as taken, so column 5 becomes "expt (3)" and keeps its own lower case.
    b.row(1, 1, {text("Sample"), text("SiO2"), text("Expt"), text("MgO"), text("expt"), text("Expt (2)")});
    for (std::int64_t r = 2; r <= 5; ++r)
        b.row(r, 1, {WorkbookScalar(QStringLiteral("S%1").arg(r)), real(50.0 + r), text("run"), real(3.0 + r),
                     text("side"), text("old")});
    const SheetGrid sheet = b.build();
    const ImportRecipe recipe = proposal_for(sheet);
    ASSERT_EQ(recipe.fields.size(), 6u);
    QStringList targets;
    for (const FieldImportRecipe& f : recipe.fields) targets.append(f.target_name);
    EXPECT_EQ(targets, (QStringList{"Sample", "SiO2", "Expt", "MgO", "expt (3)", "Expt (2)"}));
    EXPECT_EQ(validate_import_recipe(recipe, &sheet), QStringList{});
}

TEST(RecipeProposal, BlankMergedHeaderCellReadsAlikeInProposalAndValidation)
{
    // B1:C1 merged; C1 keeps a text of blanks, as spreadsheet programs keep the hidden
    // content of merged cells. Detection reads C1 through the merged range, and so must
    // validation, or the proposal would be refused by its own check.
    SheetBuilder b(QStringLiteral("Data"));
    b.row(1, 1, {text("Sample"), text("Major elements"), text("   ")});
    b.merge(QStringLiteral("B1:C1"));
    b.row(2, 1, {{}, text("SiO2"), text("TiO2")});
    b.row(3, 1, {text("A"), real(50.5), real(1.5)});
    b.row(4, 1, {text("B"), real(51.5), real(1.25)});
    const WorkbookGrid written = read_workbook_grid_fast(fixture("merged_blank_header.xlsx"));
    // The same sheet is tried as built in memory and as read from a file, so the reader must also
    // preserve the blank text of the hidden cell.
    for (const SheetGrid& sheet : {b.build(), *written.sheet(QStringLiteral("Data"))}) {
        // Without this the test could pass on a sheet whose C1 is simply empty, which is not the
        // case meant here.
        ASSERT_EQ(sheet.cell(1, 3)->raw_value(), WorkbookScalar(QStringLiteral("   ")));
        const ImportRecipe recipe = proposal_for(sheet);
        ASSERT_EQ(recipe.header_depth, 2);
        EXPECT_EQ(recipe.fields[2].source_header, QStringLiteral("Major elements | TiO2"));
        // Fields are indexed from 0 but positions count from 1, so `fields[2]` and position 3 are
        // the same column. This calls the header reading directly, so a disagreement shows up
        // apart from the other checks.
        EXPECT_EQ(_source_header(sheet, recipe, 3), QStringLiteral("Major elements | TiO2"));
        EXPECT_EQ(validate_import_recipe(recipe, &sheet), QStringList{});
    }
}

TEST(RecipeValidation, RecipeAloneMessages)
{
    // Each case changes a fresh valid recipe and lists every message expected, in order; an empty
    // list means the change is allowed.
    struct Case {
        const char* name;
        std::function<void(ImportRecipe&)> change;
        QStringList messages;
    };
    // A case moves dependent values together when only one message is wanted: depth 4 comes with
    // data start 1 + 4 = 5, so only the depth is refused. In the data start case 3 + 2 = 5 but 6
    // is given. Ignoring all fields gives two messages, because the identifier is lost with them.
    const Case cases[] = {
        {"valid", [](ImportRecipe&) {}, {}},
        {"handling", [](ImportRecipe& r) { r.censored_value_handling = QStringLiteral("zero"); },
         {"Unknown below-detection value handling."}},
        {"fraction 0", [](ImportRecipe& r) { r.censored_custom_fraction = 0.0; },
         {"Below-detection custom fraction must be within (0, 1]."}},
        {"fraction 1.5", [](ImportRecipe& r) { r.censored_custom_fraction = 1.5; },
         {"Below-detection custom fraction must be within (0, 1]."}},
        {"fraction 1", [](ImportRecipe& r) { r.censored_custom_fraction = 1.0; }, {}},
        {"sheet", [](ImportRecipe& r) { r.sheet_name.clear(); }, {"A source sheet is required."}},
        {"depth", [](ImportRecipe& r) { r.header_depth = 4; r.data_start = 5; },
         {"Header depth must be between one and three."}},
        {"data start", [](ImportRecipe& r) { r.header_start = 3; r.header_depth = 2; r.data_start = 6; },
         {"Data start must immediately follow the header region."}},
        {"no records", [](ImportRecipe& r) { r.record_positions.clear(); }, {"The recipe contains no data records."}},
        {"repeated record", [](ImportRecipe& r) { r.record_positions = {2, 2}; }, {"Record positions must be unique."}},
        {"all ignored", [](ImportRecipe& r) { for (auto& f : r.fields) f.ignored = true; },
         {"At least one field must be imported.", "Select a sample identifier field or enable generated identifiers."}},
        {"same position", [](ImportRecipe& r) { r.fields[1].source_position = 1; },
         {"Source field positions must be unique."}},
        {"targets by case", [](ImportRecipe& r) {
             // The headers and targets differ only in case and still clash; the message quotes
             // both headers and the later field's spelling of the target.
             r.fields.push_back(field(3, "Cr", "Cr", "chemistry"));
             r.fields.push_back(field(4, "CR", "CR", "chemistry"));
         },
         {"Imported target names must be unique: on sheet 'Data', the fields 'Cr' and 'CR' are both imported as 'CR'."}},
        {"empty targets", [](ImportRecipe& r) {
             // Two empty targets give the missing name message once and are not also reported as
             // duplicates of each other.
             r.fields.push_back(field(3, "x", "", "auxiliary"));
             r.fields.push_back(field(4, "y", "", "auxiliary"));
         },
         {"Every imported field requires a target name."}},
        {"two identifiers", [](ImportRecipe& r) { r.fields.push_back(field(3, "Code", "Sample", "auxiliary")); },
         {"Imported target names must be unique: on sheet 'Data', the fields 'Sample' and 'Code' are both imported as "
          "'Sample'.",
          "Only one sample identifier field may be selected."}},
        {"header-less field", [](ImportRecipe& r) { r.fields.push_back(field(3, "", "SiO2", "chemistry")); },
         {"Imported target names must be unique: on sheet 'Data', the fields 'SiO2' and at position 3 are both imported "
          "as 'SiO2'."}},
        {"no identifier", [](ImportRecipe& r) { r.fields[0].ignored = true; },
         {"Select a sample identifier field or enable generated identifiers."}},
        {"generated", [](ImportRecipe& r) { r.fields[0].ignored = true; r.generate_sample_identifiers = true; }, {}},
        {"ignored field unchecked", [](ImportRecipe& r) {
             // This field repeats position 1 and has neither header nor target, yet adds no
             // message: an ignored field is left out of the uniqueness and name checks.
             FieldImportRecipe f = field(1, "", "", "auxiliary");
             f.ignored = true;
             r.fields.push_back(f);
         },
         {}},
    };
    for (const Case& c : cases) {
        ImportRecipe recipe = valid_recipe();
        c.change(recipe);
        EXPECT_EQ(validate_import_recipe(recipe), c.messages) << c.name;
    }
}

TEST(RecipeValidation, WorksheetMessages)
{
    SheetBuilder b(QStringLiteral("Datos"));
    b.row(1, 1, {text("Sample"), text("SiO2"), text("Cu")});
    for (std::int64_t r = 2; r <= 7; ++r) {
        // The builder stores the formula with no cached result, which is what the messages below
        // count.
        b.formula(r, 1, QStringLiteral("=\"S\"&ROW()"));
        b.set(r, 2, real(50.0 + static_cast<double>(r)));
        b.formula(r, 3, QStringLiteral("=B2"));
    }
    const SheetGrid sheet = b.build();
    ImportRecipe recipe = valid_recipe();
    // Six records give six formulas in column A. The message names the first four cells and counts
    // the rest, 6 - 4 = 2. The identifier is reported although its handling was left at the
    // default, unlike the chemistry field.
    recipe.record_positions = {2, 3, 4, 5, 6, 7};
    recipe.fields.push_back(field(3, "Cu", "Cu", "chemistry"));
    // Under "missing" the chemistry field's formulas give nothing.
    EXPECT_EQ(validate_import_recipe(recipe, &sheet),
              (QStringList{"Recipe targets 'Data', not 'Datos'.",
                           "Field 'Sample' contains 6 formula(s) without cached results (A2, A3, A4, A5, and 2 more)."}));

    recipe.sheet_name = QStringLiteral("Datos");
    // The used range ends at row 7, so record 9 lies outside it and adds no formula to the counts.
    // The four that remain are all named, with no "more" at the end.
    recipe.record_positions = {2, 3, 4, 5, 9};
    recipe.fields[1].source_header = QStringLiteral("SiO2 | wt%");
    // Blocking makes the Cu formulas count, so they are now reported as those of the identifier
    // are.
    recipe.fields[2].uncached_formula_handling = QStringLiteral("block");
    // Column 5 lies past the last used column, 3, so its header reads as empty and the field gets
    // both a range message and a changed header message. Range messages come first, then the
    // others field by field.
    recipe.fields.push_back(field(5, "Zr", "Zr", "chemistry"));
    EXPECT_EQ(validate_import_recipe(recipe, &sheet),
              (QStringList{"A source field lies outside the worksheet used range.",
                           "A record lies outside the worksheet used range.",
                           "Field 'Sample' contains 4 formula(s) without cached results (A2, A3, A4, A5).",
                           "Source header at position 2 changed from 'SiO2 | wt%' to 'SiO2'.",
                           "Field 'Cu' contains 4 formula(s) without cached results (C2, C3, C4, C5).",
                           "Source header at position 5 changed from 'Zr' to ''."}));

    // Samples in columns: fields are rows, records columns.
    ImportRecipe transposed = valid_recipe();
    transposed.sheet_name = QStringLiteral("Datos");
    transposed.orientation = QStringLiteral("samples_by_columns");
    // The axes swap: field 8 is checked against the 7 used rows and record 4 against the 3 used
    // columns. Read as rows, record 4 would have been inside the range.
    transposed.fields = {field(8, "Sample", "Sample", "sample_identifier")};
    transposed.record_positions = {2, 4};
    EXPECT_EQ(validate_import_recipe(transposed, &sheet),
              (QStringList{"A source field lies outside the worksheet used range.",
                           "A record lies outside the worksheet used range.",
                           "Source header at position 8 changed from 'Sample' to ''."}));
    // Without a sheet no worksheet check runs.
    EXPECT_EQ(validate_import_recipe(transposed), QStringList{});
}

TEST(RecipeProposal, AReadingWithoutAnalysesSaysWhy)
{
    using varonite::testing::SheetBuilder;
    using varonite::testing::real;
    using varonite::testing::text;
    struct Case {
        const char* name;
        std::function<void(SheetBuilder&)> rows;
        const char* reason;  // nullptr: it holds analyses, or may once recalculated
    };
    // The texts are compared in full, so a change of wording in the code under test must be made
    // here too.
    const char* const kNoVariable =
        "No field of this worksheet names a chemistry variable (an element, an oxide, an ion).";
    const char* const kNoNumber = "No record of this worksheet holds a number in its chemistry fields.";
    const Case cases[] = {
        {"a list of references",
         [](SheetBuilder& b) {
             b.row(1, 1, {text("Sheet"), text("Reference"), text("Type")});
             b.row(2, 1, {text("Joy"), text("Author A (2011)"), text("Regolith")});
         },
         kNoVariable},
        {"variables over cells of text",
         [](SheetBuilder& b) {
             b.row(1, 1, {text("Sample"), text("SiO2"), text("MgO")});
             // Neither "0.0180.038 0.024", several figures run together, nor "##" counts as a
             // number, so variable names in the header are not enough.
             b.row(2, 1, {text("A"), text("0.0180.038 0.024"), text("##")});
             b.row(3, 1, {text("B"), text("n.d."), text("")});
         },
         kNoNumber},
        {"one number among them, written as text",
         [](SheetBuilder& b) {
             b.row(1, 1, {text("Sample"), text("SiO2"), text("MgO")});
             b.row(2, 1, {text("A"), text("n.d."), text("-")});
             // One readable number in one chemistry cell is enough, even when it is stored as
             // text.
             b.row(3, 1, {text("B"), text("n.d."), text("7.5")});
         },
         nullptr},
        {"a value below detection",
         [](SheetBuilder& b) {
             b.row(1, 1, {text("Sample"), text("La"), text("Ce")});
             // A value below a limit counts as a measurement here, unlike "n.d." beside it.
             b.row(2, 1, {text("A"), text("<0.5"), text("n.d.")});
         },
         nullptr},
        {"formulas without a stored result",
         [](SheetBuilder& b) {
             b.row(1, 1, {text("Sample"), text("SiO2"), text("MgO")});
             b.row(2, 1, {text("A")});
             // The formula has no result yet but may give one once recalculated, so no reason is
             // given.
             b.formula(2, 2, QStringLiteral("B5*2"));
         },
         nullptr},
        {"numbers",
         [](SheetBuilder& b) {
             b.row(1, 1, {text("Sample"), text("SiO2"), text("MgO")});
             b.row(2, 1, {text("A"), real(50.1), real(7.5)});
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SheetBuilder builder(QStringLiteral("Hoja"));
        c.rows(builder);
        const SheetGrid sheet = builder.build();
        const LayoutAnalysis analysis = detect_layout_candidates(sheet);
        // Stops the case before the pointer is dereferenced on the next line.
        ASSERT_NE(analysis.best(), nullptr);
        const ImportRecipe recipe = import_recipe_from_schema(normalize_layout_candidate(sheet, *analysis.best()));
        const std::optional<QString> reason = reading_without_analyses(recipe, sheet);
        // In the other branch the reason is streamed only when the check fails, and it fails only
        // when the optional holds a value, so the dereference there is valid.
        if (c.reason) EXPECT_EQ(reason, std::optional<QString>(QString::fromUtf8(c.reason)));
        else EXPECT_EQ(reason, std::nullopt) << reason->toStdString();
    }
}

// Records are filled with designated initializers that name only what a case needs.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include "data_io/review/import_recipe.h"

#include "core/errors.h"
#include "data_io/review/excel_preflight.h"
#include "data_io/recognition/field_normalization.h"
#include "package_builder.h"
#include "qstring_printer.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace varonite;

namespace {

// Turns the three outcomes of from_dict into one string, so that a table of cases can compare them
// as plain text. Handlers are tried in order, so an ImportRecipeError gives its bare message and
// never the "other: " prefix. An exception of neither kind leaves the helper and fails the calling
// test.
QString recipe_error(const Record& stored)
{
    try {
        ImportRecipe::from_dict(stored);
    } catch (const ImportRecipeError& e) {
        return e.message();
    } catch (const VaroniteError& e) {
        return QStringLiteral("other: ") + e.message();
    }
    return QStringLiteral("no error");
}

// Sets every member at recipe level, so that the round trip below has real values to carry. The
// first field leaves its unit and handling at their defaults while the second sets all of its
// members, which covers both the absent and the filled form.
ImportRecipe sample_recipe()
{
    ImportRecipe recipe;
    recipe.sheet_name = QStringLiteral("Datos");
    recipe.orientation = QStringLiteral("samples_by_columns");
    recipe.header_start = 2;
    recipe.header_depth = 2;
    recipe.data_start = 4;
    // Positions need not be contiguous: row 6 is left out. They start at data_start, which is
    // header_start plus header_depth, 2 + 2 = 4.
    recipe.record_positions = {4, 5, 7};
    FieldImportRecipe sample;
    sample.source_position = 1;
    // The blanks around this text are deliberate: the round trip holds only if reading leaves a
    // source header untrimmed.
    sample.source_header = QStringLiteral(" Sample ");
    sample.target_name = QStringLiteral("Sample");
    sample.role = QStringLiteral("sample_identifier");
    FieldImportRecipe sr;
    sr.source_position = 3;
    sr.source_header = QStringLiteral("Sr | ppm");
    sr.target_name = QStringLiteral("Sr");
    sr.role = QStringLiteral("chemistry");
    sr.unit = QStringLiteral("ppm");
    sr.ignored = true;
    sr.percentage_handling = QStringLiteral("displayed_percent");
    sr.uncached_formula_handling = QStringLiteral("block");
    recipe.fields = {sample, sr};
    recipe.generate_sample_identifiers = true;
    recipe.censored_value_handling = QStringLiteral("custom_fraction");
    recipe.censored_custom_fraction = 0.25;
    recipe.source_confidence = 0.786;
    return recipe;
}

}  // namespace

TEST(ImportRecipeStoredForm, RoundTripAndKeyOrder)
{
    const ImportRecipe recipe = sample_recipe();
    const Record stored = recipe.to_dict();
    std::vector<std::string> keys;
    // Collecting the keys into a vector checks their order as well as their presence. The expected
    // order is not alphabetical, so it depends on Record keeping the order of insertion; a key
    // added to to_dict, or moved in it, must be changed here too.
    for (auto it = stored.begin(); it != stored.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"version", "sheetName", "orientation", "headerStart", "headerDepth",
                                              "dataStart", "recordPositions", "fields", "generateSampleIdentifiers",
                                              "censoredValueHandling", "censoredCustomFraction", "sourceConfidence"}));
    std::vector<std::string> field_keys;
    for (auto it = stored["fields"][0].begin(); it != stored["fields"][0].end(); ++it) field_keys.push_back(it.key());
    EXPECT_EQ(field_keys, (std::vector<std::string>{"sourcePosition", "sourceHeader", "targetName", "role", "unit",
                                                    "ignored", "percentageHandling", "uncachedFormulaHandling"}));
    // An unset unit is written as an explicit null, so the field's key list stays the same whether
    // or not it has a unit.
    EXPECT_TRUE(stored["fields"][0]["unit"].is_null());
    EXPECT_EQ(ImportRecipe::from_dict(stored), recipe);
    // Comparing the stored forms as well catches a value that reads back equal but would be
    // written differently the second time.
    EXPECT_EQ(ImportRecipe::from_dict(stored).to_dict(), stored);
    // The factor follows the percentage handling: "displayed_percent" gives 100, and the default
    // of the first field gives 1.
    EXPECT_EQ(recipe.fields[1].scale_factor(), 100.0);
    EXPECT_EQ(recipe.fields[0].scale_factor(), 1.0);
}

TEST(ImportRecipeStoredForm, ReadingDefaultsAndConversions)
{
    // These five keys are enough for a record to be read; what the assertions below find in the
    // other members comes from the reader's defaults.
    Record minimal = {{"version", 1}, {"orientation", "samples_by_rows"}, {"headerStart", 1}, {"headerDepth", 1},
                      {"dataStart", 2}};
    ImportRecipe read = ImportRecipe::from_dict(minimal);
    EXPECT_EQ(read.censored_value_handling, "legacy_offset");  // stored before the rule was recorded
    // A newly built recipe starts from another rule than a stored one that lacks the key. The two
    // defaults must stay apart: with a single one, older records would silently change how their
    // censored values are treated.
    EXPECT_EQ(ImportRecipe{}.censored_value_handling, "half_limit");
    EXPECT_EQ(read.censored_custom_fraction, 0.5);
    EXPECT_TRUE(read.record_positions.empty());
    EXPECT_TRUE(read.fields.empty());

    // The version goes through a lenient conversion before it is compared: 1.9 is cut to 1, the
    // text "1" is parsed and true counts as 1. The header positions are stricter, as the refusal
    // of true for headerDepth in the next test shows.
    for (const Record& version : {Record(1.0), Record(1.9), Record("1"), Record(true)}) {
        Record r = minimal;
        r["version"] = version;
        EXPECT_EQ(recipe_error(r), "no error") << version.dump();
    }
    Record r = minimal;
    // Each entry is converted by itself: 2.7 is cut to 2 and "3" becomes 3. Order and repeats are
    // kept, which gives {2, 3, 2, 2} rather than a sorted or unique list.
    r["recordPositions"] = {2.7, "3", 2, 2};
    r["sheetName"] = "  Datos ";
    // The flag goes by truth value and does not parse the word: "false" is a non-empty text, so it
    // reads as true. The number 0 given for "ignored" below reads as false.
    r["generateSampleIdentifiers"] = "false";
    r["sourceConfidence"] = 1;
    // One field covers several rules: the target name is trimmed but the source header is not, the
    // unknown key "extra" is passed over without an error, and the absent role and handlings take
    // their defaults.
    r["fields"] = Record::array({{{"sourcePosition", 2}, {"targetName", " SiO2 "}, {"sourceHeader", " SiO2 "},
                                 {"unit", "  "}, {"ignored", 0}, {"extra", 1}}});
    read = ImportRecipe::from_dict(r);
    EXPECT_EQ(read.record_positions, (std::vector<std::int64_t>{2, 3, 2, 2}));
    EXPECT_EQ(read.sheet_name, "Datos");
    EXPECT_TRUE(read.generate_sample_identifiers);
    EXPECT_EQ(read.source_confidence, 1.0);
    const FieldImportRecipe& f = read.fields.at(0);
    EXPECT_EQ(f.role, "auxiliary");
    EXPECT_EQ(f.percentage_handling, "stored");
    EXPECT_EQ(f.uncached_formula_handling, "missing");
    EXPECT_EQ(f.target_name, "SiO2");
    EXPECT_EQ(f.source_header, " SiO2 ");
    EXPECT_EQ(f.unit, QString());  // white space only is an empty unit, not an absent one
    EXPECT_FALSE(f.ignored);
    // The confidence was given as the integer 1 but is written as a float, so the stored type does
    // not depend on how the number was first typed.
    EXPECT_TRUE(read.to_dict()["sourceConfidence"].is_number_float());
    // Absence is decided before trimming: null and "" give no unit at all, whereas the two blanks
    // above gave a unit that is present but empty.
    for (const Record& unit : {Record(nullptr), Record("")}) {
        Record field = {{"sourcePosition", 1}, {"unit", unit}};
        EXPECT_EQ(FieldImportRecipe::from_dict(field).unit, std::nullopt);
    }
}

TEST(ImportRecipeStoredForm, RefusalsWordForWord)
{
    // The base is valid as it stands, so each case that changes one key can be refused only
    // because of that key.
    const Record base = {{"version", 1}, {"orientation", "samples_by_rows"}, {"headerStart", 1}, {"headerDepth", 1},
                         {"dataStart", 2}};
    auto with = [&](const char* key, Record value) {
        // Each helper works on its own copy of the base, so no change carries over into the next
        // case.
        Record r = base;
        r[key] = std::move(value);
        return r;
    };
    auto without = [&](const char* key) {
        Record r = base;
        r.erase(key);
        return r;
    };
    // A missing key and a null are different things: without recordPositions or
    // censoredValueHandling a record is read with defaults, but an explicit null is refused, and
    // the handling's null appears in the message as 'None'. A missing version counts as 0. The
    // fraction's range leaves out 0 and takes in 1, so both 0.0 and 1.5 fail. A position given as
    // text is refused only when it is no number: "x" fails here, while "3" was converted in the
    // test above.
    const std::vector<std::pair<Record, const char*>> cases{
        {Record::array(), "Import recipe must be an object."},
        {without("version"), "Unsupported import recipe version 0."},
        {with("version", 2), "Unsupported import recipe version 2."},
        {with("orientation", "rows"), "Unknown orientation 'rows'."},
        {with("recordPositions", nullptr), "Recipe records and fields must be arrays."},
        {with("fields", Record::object()), "Recipe records and fields must be arrays."},
        {with("censoredValueHandling", nullptr), "Unknown censored-value handling 'None'."},
        {with("censoredValueHandling", "half"), "Unknown censored-value handling 'half'."},
        {with("censoredCustomFraction", 0.0), "Censored custom fraction must be within (0, 1]."},
        {with("censoredCustomFraction", 1.5), "Censored custom fraction must be within (0, 1]."},
        {without("headerStart"), "headerStart must be a positive integer."},
        {with("headerDepth", true), "headerDepth must be a positive integer."},
        {with("dataStart", 0), "dataStart must be a positive integer."},
        {with("recordPositions", Record::array({2, -1})), "recordPositions[] must be a positive integer."},
        {with("recordPositions", Record::array({"x"})), "recordPositions[] must be a positive integer."},
        {with("fields", Record::array({1})), "Field recipe must be an object."},
        {with("fields", Record::array({Record::object()})), "field.sourcePosition must be a positive integer."},
        {with("fields", Record::array({{{"sourcePosition", 1}, {"role", "rock"}}})), "Unknown field role 'rock'."},
        {with("fields", Record::array({{{"sourcePosition", 1}, {"percentageHandling", "x"}}})),
         "Unknown percentage handling 'x'."},
        {with("fields", Record::array({{{"sourcePosition", 1}, {"uncachedFormulaHandling", "skip"}}})),
         "Unknown uncached formula handling 'skip'."},
    };
    for (const auto& [stored, message] : cases) EXPECT_EQ(recipe_error(stored), message) << stored.dump();
    // A fraction that is no number fails with the conversion's own kind.
    EXPECT_TRUE(recipe_error(with("censoredCustomFraction", "half")).startsWith(QStringLiteral("other: ")));
    // Writing a position of 0 succeeds; reading it back is refused.
    ImportRecipe zero = sample_recipe();
    zero.header_start = 0;
    EXPECT_EQ(recipe_error(zero.to_dict()), "headerStart must be a positive integer.");
}

TEST(UnitDetection, HeaderTexts)
{
    // Pairs of a header and its expected unit, where nullptr means that none may be found.
    // Spellings are brought to one form: the Greek mu (U+03BC), the micro sign (U+00B5) and a
    // plain "u" all give the micro sign. Case matters for molar units, so "nM" is nmol/L but "nm"
    // is nothing. An underscore before the unit prevents a match, as in "Zr_ppm", and so does a
    // percent sign standing before a symbol, as in "%Fe". Where one text holds two units, a single
    // one is still chosen: "ppm/ppb" gives ppb.
    const std::vector<std::pair<const char16_t*, const char16_t*>> cases{
        {u"ppm/ppb", u"ppb"},          {u"wt%ppm", u"wt.%"},          {u"SiO2 (wt. %)", u"wt.%"},
        {u"% masa", u"wt.%"},          {u"weight %", u"wt.%"},        {u"% vol", u"vol.%"},
        {u"Cu (ug/l)", u"\u00b5g/L"},  {u"Cu (UG/L)", u"\u00b5g/L"},  {u"\u03bcg/L", u"\u00b5g/L"},
        {u"Fe2O3T (%)", u"%"},         {u"Al2O3%", u"%"},             {u"mmol/L", u"mmol/L"},
        {u"SiO2 wt%", u"wt.%"},        {u"Na (mg / L)", u"mg/L"},     {u"HCO3 meq/l", u"meq/L"},
        {u"Zr_ppm", nullptr},          {u"SiO2_wt%", nullptr},        {u"%Fe", nullptr},
        {u"pct", nullptr},             {u"percent", nullptr},
        // A second header line of a water's molar units or a mass fraction gives its unit.
        {u"mg/kg", u"mg/kg"},          {u"\u00b5mol/L", u"\u00b5mol/L"}, {u"umol/l", u"\u00b5mol/L"},
        {u"\u00b5M", u"\u00b5mol/L"},    {u"ueq/L", u"\u00b5eq/L"},      {u"nM", u"nmol/L"},
        {u"Sum", nullptr},             {u"nm", nullptr}};
    for (const auto& [header, unit] : cases) {
        const auto [found, source] = detect_unit(QStringList{QString::fromUtf16(header)});
        if (unit == nullptr) {
            EXPECT_EQ(found, std::nullopt) << QString::fromUtf16(header).toStdString();
        } else {
            EXPECT_EQ(found, QString::fromUtf16(unit)) << QString::fromUtf16(header).toStdString();
            // The second value is the header text in which the unit was found, unchanged, not the
            // normalized unit.
            EXPECT_EQ(source, QString::fromUtf16(header));
        }
    }
    // Parts that agree on the unit give it once, with the first part as its source.
    EXPECT_EQ(detect_unit({QStringLiteral("Cu ppm"), QStringLiteral("ICP-MS ppm")}),
              std::make_pair(std::optional<QString>(QStringLiteral("ppm")), std::optional<QString>(QStringLiteral("Cu ppm"))));
    // Parts that disagree give neither unit nor source. This differs from two units inside one
    // text, where one of them wins.
    EXPECT_EQ(detect_unit({QStringLiteral("CaO wt%"), QStringLiteral("ppm")}),
              std::make_pair(std::optional<QString>(), std::optional<QString>()));
    // The same two parts again: both units are found, in their normalized spelling, so the empty
    // result above comes from the conflict and not from a failed match.
    EXPECT_EQ(_units_in_parts({QStringLiteral("CaO wt%"), QStringLiteral("ppm")}),
              (std::set<QString>{QStringLiteral("ppm"), QStringLiteral("wt.%")}));
}

TEST(SimplePreflight, SheetVerdicts)
{
    // The counts pair a field name with its number of formulas that have no stored result.
    auto summary = [](const char* name, std::int64_t rows, QStringList columns,
                      std::vector<std::pair<QString, std::int64_t>> counts = {}) {
        return ExcelSheetSummary{QString::fromUtf8(name), rows, std::move(columns), std::move(counts)};
    };
    const QStringList good{QStringLiteral("Sample"), QStringLiteral("SiO2"), QStringLiteral("Sr")};
    // Every sheet after the first breaks one rule, and the list runs parallel to the reasons
    // below, so both must be changed together. "Si O2" and "sio2" are duplicates because blanks
    // and case do not count. "Sr" and "Strontium" are different headers but share one target. The
    // first sheet stays simple despite its two formulas, since they are not in the sample column.
    const std::vector<ExcelSheetSummary> summaries{
        summary("ok", 3, good, {{QStringLiteral("Sr"), 2}}),
        summary("norows", 0, {QStringLiteral("x")}),
        summary("one", 2, {QStringLiteral("Sample")}),
        summary("blank", 2, {QStringLiteral("Sample"), QStringLiteral("  ")}),
        summary("dupes", 2, {QStringLiteral("Sample"), QStringLiteral("Si O2"), QStringLiteral("sio2")}),
        summary("noid", 2, {QStringLiteral("Lab"), QStringLiteral("SiO2")}),
        summary("nofields", 2, {QStringLiteral("Sample"), QStringLiteral("Notes")}),
        summary("idformula", 2, good, {{QStringLiteral("sample"), 1}}),
        summary("twotargets", 2, {QStringLiteral("Sample"), QStringLiteral("Sr"), QStringLiteral("Strontium")}),
    };
    const SimpleWorkbookPreflight preflight = simple_preflight_from_summaries(summaries);
    const std::vector<const char*> reasons{
        "",
        "The worksheet contains no data rows.",
        "The worksheet does not contain at least two fields.",
        "The header contains an empty field.",
        "The header contains duplicate field names.",
        "No conventional sample identifier was recognized.",
        "No scientific or metadata field was recognized; the table may be transposed or use a custom header.",
        "The sample identifier contains formulas without stored Excel results.",
        "Two header fields would be imported under the same target name.",
    };
    // The loop indexes both lists by the same number, so a difference in length has to stop the
    // test here.
    ASSERT_EQ(preflight.sheets.size(), reasons.size());
    for (std::size_t i = 0; i < reasons.size(); ++i) {
        EXPECT_EQ(preflight.sheets[i].reason, QString::fromUtf8(reasons[i])) << i;
        EXPECT_EQ(preflight.sheets[i].simple, i == 0);
    }
    EXPECT_EQ(preflight.sheets[0].sample_column, QStringLiteral("Sample"));
    // Three columns give a count of two: the sample column is not among the recognized fields.
    EXPECT_EQ(preflight.sheets[0].recognized_field_count, 2);
    // One simple sheet among nine does not make the workbook simple.
    EXPECT_FALSE(preflight.simple());
    // Refused sheets count too: 3 rows, then 0, then seven sheets of 2 rows make 17.
    EXPECT_EQ(preflight.total_rows(), 3 + 0 + 2 * 7);
    // Warnings follow the order of the sheets and also come from a refused one. The field is named
    // as the counts spell it: 'sample' matched the column "Sample" regardless of case, yet keeps
    // its small letter here.
    EXPECT_EQ(preflight.warnings(),
              (QStringList{QStringLiteral("[ok] 2 formula(s) in field 'Sr' have no stored Excel result and will be "
                                          "imported as missing values."),
                           QStringLiteral("[idformula] 1 formula(s) in field 'sample' have no stored Excel result and "
                                          "will be imported as missing values.")}));
    // A workbook without sheets is not simple, so the verdict cannot be a bare check that no sheet
    // was refused.
    EXPECT_FALSE(simple_preflight_from_summaries({}).simple());
}

TEST(SimplePreflight, AutomaticRecipesOnImportedWorkbook)
{
    const QString path = QStringLiteral(VARONITE_FIXTURES_DIR "/workbooks/uncached.xlsx");
    const SimpleWorkbookPreflight preflight = inspect_simple_workbook(path);
    ASSERT_EQ(preflight.sheets.size(), 1u);
    // Its sample column holds a formula without a stored result.
    EXPECT_EQ(preflight.sheets[0].reason, "The sample identifier contains formulas without stored Excel results.");

    // The inspected result was refused, so a preflight marked simple is built by hand for the same
    // workbook. It gives 3 data rows but no row_numbers.
    SimpleWorkbookPreflight simple;
    simple.sheets.push_back(SimpleSheetPreflight{QStringLiteral("Calc"), 3,
                                                 {QStringLiteral("Sample"), QStringLiteral("Lithology"),
                                                  QStringLiteral("Lat"), QStringLiteral("Cu (mg/L)")},
                                                 QStringLiteral("Sample"), 2, true, QString(),
                                                 {{QStringLiteral("Cu (mg/L)"), 3}}});
    std::vector<Dataset> datasets = import_geochem_datasets(path);
    // This dataset has no sheet in the preflight; the last assertion checks that it is left
    // without a recipe.
    Dataset other;
    other.name = QStringLiteral("Other");
    datasets.push_back(other);
    // Changes the datasets in place: the recipe is put into import_recipe in its stored form, and
    // formula warnings are added to the dataset's own.
    attach_automatic_import_recipes(datasets, simple);
    // Reading the recipe through from_dict also proves that a generated recipe passes the reader's
    // checks.
    const ImportRecipe recipe = ImportRecipe::from_dict(datasets[0].import_recipe);
    // The three data rows directly after a header in row 1.
    EXPECT_EQ(recipe.record_positions, (std::vector<std::int64_t>{2, 3, 4}));
    EXPECT_EQ(recipe.source_confidence, 1.0);
    // The rule must be written out in the generated record: were the key missing, reading would
    // give "legacy_offset" instead.
    EXPECT_EQ(recipe.censored_value_handling, "half_limit");
    ASSERT_EQ(recipe.fields.size(), 4u);
    EXPECT_EQ(recipe.fields[0].role, "sample_identifier");
    EXPECT_EQ(recipe.fields[1].target_name, "Lithology");
    EXPECT_EQ(recipe.fields[1].role, "text");
    // A recognized coordinate takes its canonical name, "Lat" becoming "latitude", while the
    // auxiliary field below keeps its whole header as the name even though its unit is also stored
    // separately.
    EXPECT_EQ(recipe.fields[2].target_name, "latitude");
    EXPECT_EQ(recipe.fields[2].role, "coordinate");
    EXPECT_EQ(recipe.fields[3].role, "auxiliary");
    EXPECT_EQ(recipe.fields[3].target_name, "Cu (mg/L)");
    EXPECT_EQ(recipe.fields[3].unit, QStringLiteral("mg/L"));
    // The message is in the past tense because the import is done; the preflight's own warning
    // says "will be imported". Using last() also checks that it is appended after any earlier
    // warnings.
    EXPECT_EQ(datasets[0].warnings.last(),
              "[Calc] 3 formula(s) in field 'Cu (mg/L)' had no stored Excel result and were imported as missing values.");
    EXPECT_TRUE(datasets[1].import_recipe.empty());
}

TEST(SimplePreflight, RecipesPointAtTheWorksheetRowsRead)
{
    // The header stands in row 3 and a blank row separates the two records.
    QTemporaryDir dir;
    varonite::testing::MiniWorkbook book;
    book.sheets_entries = "<sheet name=\"Rocks\" r:id=\"rId1\"/>";
    // The r attributes decide the positions: rows 1, 2 and 5 are simply absent from the XML.
    // Inline strings keep the texts inside their cells, so the sheet needs no shared string table.
    book.sheets_xml["sheet1.xml"] = varonite::testing::worksheet_xml(
        "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>Sample</t></is></c>"
        "<c r=\"B3\" t=\"inlineStr\"><is><t>SiO2</t></is></c></row>"
        "<row r=\"4\"><c r=\"A4\" t=\"inlineStr\"><is><t>R-1</t></is></c><c r=\"B4\"><v>50</v></c></row>"
        "<row r=\"6\"><c r=\"A6\" t=\"inlineStr\"><is><t>R-2</t></is></c><c r=\"B6\"><v>51</v></c></row>");
    const QString path = varonite::testing::write_mini_workbook(dir, QStringLiteral("rows.xlsx"), book);
    const SimpleWorkbookPreflight preflight = inspect_simple_workbook(path);
    // Unlike the fixture of the previous test, this workbook passes the inspection, so the real
    // preflight is used from here on.
    ASSERT_TRUE(preflight.simple());
    // The header's row comes first and the records follow, so the recipe's record positions are
    // this list without its first entry.
    EXPECT_EQ(preflight.sheets[0].row_numbers, (std::vector<std::int64_t>{3, 4, 6}));
    std::vector<Dataset> datasets = import_geochem_datasets(path);
    attach_automatic_import_recipes(datasets, preflight);
    const ImportRecipe recipe = ImportRecipe::from_dict(datasets.at(0).import_recipe);
    EXPECT_EQ(recipe.header_start, 3);
    EXPECT_EQ(recipe.data_start, 4);
    // Counting on from data_start would give 4 and 5, and row 5 is the blank one; the second
    // record is found only through the row numbers that were read.
    EXPECT_EQ(recipe.record_positions, (std::vector<std::int64_t>{4, 6}));
}

#include "data_io/review/workbook_schema.h"
#include "data_io/readers/workbook_fast_reader.h"

#include "core/errors.h"
#include "qstring_printer.h"
#include "sheet_builder.h"

#include <gtest/gtest.h>

using namespace varonite;
using namespace varonite::testing;

namespace {

const QString ROWS = QStringLiteral("samples_by_rows");

QString fixture(const char* name)
{
    return QStringLiteral(VARONITE_FIXTURES_DIR "/workbooks/") + QString::fromUtf8(name);
}

// A samples-by-rows candidate with one header line per entry of `header_parts`' depth.
LayoutCandidate candidate_for(const SheetGrid& sheet, std::vector<QStringList> header_parts, std::int64_t depth = 1,
                              std::vector<std::int64_t> records = {}, double confidence = 0.8)
{
    LayoutCandidate c;
    c.sheet_name = sheet.name();
    c.orientation = ROWS;
    c.header_start = 1;
    c.header_depth = depth;
    c.data_start = 1 + depth;
    for (std::size_t i = 0; i < header_parts.size(); ++i) c.field_positions.push_back(static_cast<std::int64_t>(i) + 1);
    c.header_parts = std::move(header_parts);
    c.record_positions = std::move(records);
    c.confidence = confidence;
    return c;
}

QStringList codes(const std::vector<ImportDiagnostic>& diagnostics)
{
    QStringList out;
    for (const ImportDiagnostic& d : diagnostics) out.append(d.code);
    return out;
}

const ImportDiagnostic* find_code(const std::vector<ImportDiagnostic>& diagnostics, const char* code)
{
    for (const ImportDiagnostic& d : diagnostics)
        if (d.code == QLatin1String(code)) return &d;
    return nullptr;
}

}  // namespace

TEST(WorkbookSchemaParts, CanonicalFieldAndCoordinates)
{
    EXPECT_EQ(_canonical_field({}), (CanonicalField{std::nullopt, "auxiliary", {}}));
    EXPECT_EQ(_canonical_field({"Sample"}), (CanonicalField{QStringLiteral("Sample"), "sample_identifier", {}}));
    EXPECT_EQ(_canonical_field({"Trace elements (ppm)", "Rb"}), (CanonicalField{QStringLiteral("Rb"), "chemistry", {}}));
    // Two canonical names: none, deepest part's names first.
    EXPECT_EQ(_canonical_field({"SiO2", "Lithology"}),
              (CanonicalField{std::nullopt, "auxiliary", {"Lithology", "SiO2"}}));

    EXPECT_EQ(_coordinate(ROWS, 3, 2), QStringLiteral("C2"));
    EXPECT_EQ(_coordinate(QStringLiteral("samples_by_columns"), 3, 2), QStringLiteral("B3"));
    EXPECT_EQ(_coordinate(ROWS, 703, 1), QStringLiteral("AAA1"));
    try {
        _coordinate(QStringLiteral("samples_by_columns"), 3, 0);
        ADD_FAILURE();
    } catch (const InvalidValueError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Excel column indexes are one-based."));
    }
}

TEST(WorkbookSchemaFields, DiagnosticsOfOneField)
{
    SheetBuilder b(QStringLiteral("S"));
    b.row(1, 1, {text("Sample"), text("CaO wt%"), text("SiO2"), text("Cu ppm"), {}, text("Nb'"), {}});
    b.row(2, 1, {{}, text("ppm"), text("Lithology"), text("ICP-MS ppm"), {}, {}, {}});
    // Data rows 3-5: formulas without a stored result in the identifier and in Nb'.
    for (std::int64_t r = 3; r <= 5; ++r) {
        b.formula(r, 1, QStringLiteral("=\"S\"&ROW()"));
        b.set(r, 2, real(1.5));
        b.formula(r, 6, QStringLiteral("=B3"), r == 5 ? WorkbookScalar() : WorkbookScalar(real(2.0)));
    }
    b.set(3, 5, real(4.0));  // populated but headerless
    b.formula(4, 7, QStringLiteral("=B4"));
    b.formula(5, 7, QStringLiteral("=B5"));
    const SheetGrid sheet = b.build();
    const LayoutCandidate c = candidate_for(sheet,
                                            {{"Sample"}, {"CaO wt%", "CaO ppm"}, {"SiO2", "Lithology"}, {"Cu ppm", "ICP-MS ppm"},
                                             {}, {"Nb'"}, {}},
                                            2, {3, 4, 5});
    const NormalizedSheetSchema schema = normalize_layout_candidate(sheet, c);
    const auto& f = schema.fields;
    ASSERT_EQ(f.size(), 7u);

    EXPECT_EQ(f[0].role, QStringLiteral("sample_identifier"));
    EXPECT_EQ(f[0].diagnostics.front().severity, QStringLiteral("error"));
    EXPECT_EQ(f[0].diagnostics.front().message,
              QStringLiteral("3 formula cell(s) in 'Sample' have no stored Excel result and cannot safely identify samples."));
    EXPECT_EQ(f[0].diagnostics.front().coordinates, (QStringList{"A1", "A2"}));
    EXPECT_EQ(f[0].diagnostics.front().field_position, 1);

    // Two units in the header's own words: read in neither, the field is kept apart.
    EXPECT_EQ(f[1].display_name, QStringLiteral("CaO wt% | CaO ppm"));
    EXPECT_FALSE(f[1].unit.has_value());
    EXPECT_EQ(f[1].diagnostics.front().severity, QStringLiteral("warning"));
    EXPECT_EQ(f[1].diagnostics.front().message,
              QStringLiteral("Header 'CaO wt% | CaO ppm' contains conflicting units: ppm, wt.%; it was kept under its own "
                             "name, not read as a variable."));
    EXPECT_EQ(f[1].role, QStringLiteral("auxiliary"));
    EXPECT_FALSE(f[1].canonical_name.has_value());

    EXPECT_EQ(codes(f[2].diagnostics), QStringList{QStringLiteral("conflicting_header_mapping")});
    EXPECT_EQ(f[2].diagnostics.front().message,
              QStringLiteral("Header 'SiO2 | Lithology' maps to conflicting variables: Lithology, SiO2; it is imported "
                             "under its own name."));
    EXPECT_EQ(f[2].role, QStringLiteral("auxiliary"));
    EXPECT_EQ(f[2].mapping_confidence, 0.0);

    EXPECT_EQ(f[3].unit, QStringLiteral("ppm"));
    EXPECT_EQ(f[3].mapping_confidence, 0.35);
    EXPECT_EQ(f[3].unit_source, QStringLiteral("Cu ppm"));
    EXPECT_TRUE(f[3].diagnostics.empty());

    EXPECT_EQ(f[4].diagnostics.front().message,
              QStringLiteral("Populated field at position 5 has no header: it is imported as 'Column 5'."));
    EXPECT_EQ(f[4].kept_name, QStringLiteral("Column 5"));
    EXPECT_EQ(f[4].mapping_confidence, 0.0);

    // One of three formulas lacks its result: only the missing-result warning, count 1.
    EXPECT_EQ(codes(f[5].diagnostics), QStringList{QStringLiteral("formula_without_cached_result")});
    EXPECT_EQ(f[5].diagnostics.front().message,
              QStringLiteral("1 formula cell(s) in \"Nb'\" have no stored Excel result and will be imported as missing "
                             "values."));
    EXPECT_EQ(f[5].canonical_name, QStringLiteral("Nb"));
    EXPECT_EQ(f[5].mapping_confidence, 1.0);
    EXPECT_EQ(f[5].formula_count, 3);

    EXPECT_EQ(codes(f[6].diagnostics), (QStringList{"blank_header", "formula_without_cached_result"}));
    EXPECT_EQ(f[6].diagnostics.back().message,
              QStringLiteral("2 formula cell(s) in '7' have no stored Excel result and will be imported as missing "
                             "values."));

    // Order: fields in order, then group findings, then the identifier finding.
    EXPECT_EQ(codes(schema.diagnostics),
              (QStringList{"formula_without_cached_result", "conflicting_units", "conflicting_header_mapping",
                           "blank_header", "formula_without_cached_result", "blank_header",
                           "formula_without_cached_result"}));
    EXPECT_TRUE(schema.blocking);
}

TEST(WorkbookSchemaFields, CountsCachedFormulasAndPercentages)
{
    SheetBuilder b(QStringLiteral("S"));
    b.row(1, 1, {text("Sample"), text("MgO"), text("Fe2O3")});
    for (std::int64_t r = 2; r <= 4; ++r) {
        b.set(r, 1, QStringLiteral("S%1").arg(r));
        b.set(r, 2, real(0.05), CellOptions{std::nullopt, {}, QStringLiteral("0.00%")});
        b.formula(r, 3, QStringLiteral("=B2*2"), real(0.1));
    }
    b.set(5, 2, text("   "), CellOptions{std::nullopt, {}, QStringLiteral("0%")});  // not populated
    b.set(5, 1, integer(0));
    const SheetGrid sheet = b.build();
    const NormalizedSheetSchema schema =
        normalize_layout_candidate(sheet, candidate_for(sheet, {{"Sample"}, {"MgO"}, {"Fe2O3"}}, 1, {2, 3, 4, 5, 6}));
    EXPECT_EQ(schema.fields[0].populated_value_count, 4);
    EXPECT_EQ(schema.fields[1].populated_value_count, 3);
    EXPECT_EQ(schema.fields[1].percentage_formatted_count, 3);
    EXPECT_EQ(schema.fields[1].diagnostics.front().message,
              QStringLiteral("3 populated cell(s) use an Excel percentage number format: they are read as the "
                             "percentages they show (0.501 shown as 50.1% is read as 50.1)."));
    EXPECT_EQ(schema.fields[2].diagnostics.front().message,
              QStringLiteral("3 formula cell(s) will use their stored Excel result."));
    EXPECT_EQ(schema.fields[2].diagnostics.front().severity, QStringLiteral("info"));
    EXPECT_FALSE(schema.blocking);
    EXPECT_EQ(schema.sample_identifier_field(), &schema.fields[0]);
}

TEST(WorkbookSchemaFields, CountsSeeTheCellThatALookupSees)
{
    // A position stored twice: the later cell hides the earlier one, in the counts too.
    SheetGridFields fields;
    fields.name = QStringLiteral("S");
    fields.state = QStringLiteral("visible");
    fields.max_row = 2;
    fields.max_column = 2;
    auto cell = [](std::int64_t row, std::int64_t column, WorkbookScalar value, std::optional<QString> formula) {
        WorkbookCellFields f;
        f.row = row;
        f.column = column;
        f.raw_value = std::move(value);
        f.formula = std::move(formula);
        f.number_format = QStringLiteral("General");
        return WorkbookCell(std::move(f));
    };
    fields.cells = {cell(1, 1, text("Sample"), {}), cell(1, 2, text("SiO2"), {}), cell(2, 1, text("A"), {}),
                    cell(2, 2, text("=1+1"), QStringLiteral("=1+1")), cell(2, 2, real(2.0), {})};
    const SheetGrid sheet(std::move(fields));
    const NormalizedSheetSchema schema =
        normalize_layout_candidate(sheet, candidate_for(sheet, {{"Sample"}, {"SiO2"}}, 1, {2}));
    EXPECT_EQ(schema.fields[1].formula_count, 0);
    EXPECT_EQ(schema.fields[1].populated_value_count, 1);
    // A record listed twice is counted twice, as a lookup per record counts it.
    const NormalizedSheetSchema twice =
        normalize_layout_candidate(sheet, candidate_for(sheet, {{"Sample"}, {"SiO2"}}, 1, {2, 2}));
    EXPECT_EQ(twice.fields[0].populated_value_count, 2);
}

TEST(WorkbookSchemaDuplicates, GroupFindings)
{
    struct Case {
        std::vector<QStringList> headers;
        QStringList codes;
        QStringList messages;
    };
    const Case cases[] = {
        {{{"SiO2"}, {"sio2"}, {"Si O2"}},
         {"duplicate_canonical_mapping", "missing_sample_identifier"},
         {"3 fields map to the same chemistry 'SiO2'."}},
        {{{"Sample"}, {"sample"}},
         {"duplicate_canonical_mapping", "duplicate_sample_identifier"},
         {"2 fields map to the same sample identifier 'Sample'."}},
        {{{"Notes"}, {"notes"}}, {"duplicate_source_header", "missing_sample_identifier"}, {"Source header 'Notes' is duplicated."}},
        {{{"SiO2"}, {"SiO-2"}, {"Si", "O2"}, {"Rb"}},
         {"duplicate_canonical_mapping", "duplicate_source_header", "missing_sample_identifier"},
         {"2 fields map to the same chemistry 'SiO2'.", "Source header 'SiO2' is duplicated."}},
        {{{"-"}, {"--"}, {"SiO2"}}, {"missing_sample_identifier"}, {}},
    };
    for (const Case& c : cases) {
        SheetBuilder b(QStringLiteral("S"));
        const SheetGrid sheet = b.build();
        const NormalizedSheetSchema schema = normalize_layout_candidate(sheet, candidate_for(sheet, c.headers));
        EXPECT_EQ(codes(schema.diagnostics), c.codes) << c.headers.front().front().toStdString();
        for (qsizetype i = 0; i < c.messages.size(); ++i) EXPECT_EQ(schema.diagnostics[i].message, c.messages[i]);
    }
    // The three-field case lists every field of the header group through its coordinates.
    SheetGrid sheet = SheetBuilder(QStringLiteral("S")).build();
    std::vector<ImportDiagnostic> found;
    const NormalizedSheetSchema schema =
        normalize_layout_candidate(sheet, candidate_for(sheet, {{"SiO2"}, {"SiO-2"}, {"Si", "O2"}, {"Rb"}}));
    EXPECT_EQ(find_code(schema.diagnostics, "duplicate_source_header")->coordinates, (QStringList{"A1", "B1", "C1"}));
    EXPECT_EQ(find_code(schema.diagnostics, "duplicate_canonical_mapping")->coordinates, (QStringList{"A1", "B1"}));
    EXPECT_FALSE(find_code(schema.diagnostics, "duplicate_source_header")->field_position.has_value());
}

TEST(WorkbookSchemaRecords, ConfidenceAndDerivedValues)
{
    const SheetGrid sheet = SheetBuilder(QStringLiteral("S")).build();
    // Eight recognised fields (1.0), two unrecognised (0.35), one warning.
    const NormalizedSheetSchema schema = normalize_layout_candidate(
        sheet, candidate_for(sheet, {{"SiO2"}, {"TiO2"}, {"Al2O3"}, {"FeO"}, {"MgO"}, {"CaO"}, {"Na2O"}, {"K2O"},
                                     {"Remark"}, {"Comment"}}));
    EXPECT_EQ(schema.confidence, 0.786);
    EXPECT_FALSE(schema.blocking);

    const NormalizedSheetSchema empty = normalize_layout_candidate(sheet, candidate_for(sheet, {}, 1, {}, 0.5));
    EXPECT_EQ(codes(empty.diagnostics), QStringList{QStringLiteral("missing_sample_identifier")});
    EXPECT_EQ(empty.confidence, 0.315);
    EXPECT_TRUE(empty.canonical_fields().empty());

    // Fields given twice are words, not blocks: each lowers the confidence as a warning.
    const NormalizedSheetSchema bad = normalize_layout_candidate(
        sheet, candidate_for(sheet, {{"SiO2"}, {"SiO2"}, {"Sample"}, {"Sample"}}, 1, {}, 0.1));
    EXPECT_EQ(bad.confidence, 0.265);
    EXPECT_FALSE(bad.blocking);

    const NormalizedSheetSchema shared =
        normalize_layout_candidate(sheet, candidate_for(sheet, {{"SiO2"}, {"Remark"}, {"SiO2"}}));
    const auto canonical = shared.canonical_fields();
    ASSERT_EQ(canonical.size(), 1u);
    EXPECT_EQ(canonical.begin()->second.field_position, 3);

    try {
        LayoutCandidate other = candidate_for(sheet, {{"SiO2"}});
        other.sheet_name = QStringLiteral("Datos");
        normalize_layout_candidate(sheet, other);
        ADD_FAILURE();
    } catch (const InvalidValueError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Candidate belongs to 'Datos', not 'S'."));
    }
    LayoutCandidate uneven = candidate_for(sheet, {{"SiO2"}});
    uneven.field_positions.push_back(2);
    EXPECT_THROW(normalize_layout_candidate(sheet, uneven), InvalidValueError);
}

TEST(WorkbookSchemaRecords, WorkbookStructureOfFixtures)
{
    EXPECT_FALSE(analyze_workbook_structure(WorkbookGrid{}).blocking());

    const WorkbookGrid grid = read_workbook_grid_fast(fixture("layouts_openpyxl.xlsx"));
    const WorkbookStructureAnalysis analysis = analyze_workbook_structure(grid);
    ASSERT_EQ(analysis.sheets.size(), 2u);
    const NormalizedSheetSchema& rows = *analysis.sheets[0].schema;
    EXPECT_EQ(rows.fields[1].canonical_name, QStringLiteral("SiO2"));
    EXPECT_EQ(rows.fields[1].unit, QStringLiteral("wt.%"));
    EXPECT_EQ(rows.fields[1].unit_source, QStringLiteral("Major elements (wt%)"));
    EXPECT_EQ(rows.fields[1].source_coordinates, (QStringList{"B1", "B2"}));
    EXPECT_EQ(rows.fields[4].unit, QStringLiteral("ppm"));
    EXPECT_EQ(rows.fields[7].role, QStringLiteral("text"));
    EXPECT_EQ(rows.fields[7].canonical_name, QStringLiteral("Lithology"));
    // openpyxl stores no formula results: TiO2 warns, MgO's percentage format warns.
    EXPECT_EQ(codes(rows.diagnostics), (QStringList{"formula_without_cached_result", "percentage_number_format"}));
    EXPECT_FALSE(analysis.blocking());

    const NormalizedSheetSchema& columns = *analysis.sheets[1].schema;
    EXPECT_EQ(columns.fields[3].canonical_name, QStringLiteral("Zr"));
    EXPECT_EQ(columns.fields[3].unit, QStringLiteral("ppm"));
    EXPECT_EQ(columns.fields[3].source_coordinates, (QStringList{"A4", "B4"}));
    EXPECT_TRUE(columns.diagnostics.empty());

    // LibreOffice stores the results.
    const WorkbookStructureAnalysis saved =
        analyze_workbook_structure(read_workbook_grid_fast(fixture("layouts_libreoffice.xlsx")));
    EXPECT_EQ(codes(saved.sheets[0].schema->diagnostics), (QStringList{"cached_formula_values", "percentage_number_format"}));
}

// Where no header names the samples, a column of formulas without stored results is no
// column of names: its cells show the formulas' texts, different in every row, and a
// review proposing it would block the sheet. A column of texts beside it names them.
TEST(WorkbookSchemaRecords, FormulasWithoutStoredResultsAreNeverProposedAsTheSamplesNames)
{
    SheetBuilder b(QStringLiteral("S"));
    b.row(1, 1, {text("Rotulo"), text("Ponto"), text("Ca"), text("Mg"), text("Cl")});
    for (std::int64_t r = 2; r <= 5; ++r) {
        b.formula(r, 1, QStringLiteral("=B%1&\"-\"&ROW()").arg(r));
        b.set(r, 2, WorkbookScalar(QStringLiteral("MA-%1").arg(r)));
        b.row(r, 3, {real(10.0 + r), real(3.0 + r), real(20.0 + r)});
    }
    const SheetGrid sheet = b.build();
    const NormalizedSheetSchema schema =
        normalize_layout_candidate(sheet, candidate_for(sheet, {{"Rotulo"}, {"Ponto"}, {"Ca"}, {"Mg"}, {"Cl"}}, 1, {2, 3, 4, 5}));
    EXPECT_EQ(schema.proposed_identifier_position, 2);
    EXPECT_FALSE(schema.blocking);

    // Without the column of texts, no field is proposed at all.
    SheetBuilder alone(QStringLiteral("S"));
    alone.row(1, 1, {text("Rotulo"), text("Ca"), text("Mg")});
    for (std::int64_t r = 2; r <= 4; ++r) {
        alone.formula(r, 1, QStringLiteral("=\"P\"&ROW()+%1").arg(r));
        alone.row(r, 2, {real(10.0 + r), real(3.0 + r)});
    }
    const SheetGrid lone = alone.build();
    const NormalizedSheetSchema none =
        normalize_layout_candidate(lone, candidate_for(lone, {{"Rotulo"}, {"Ca"}, {"Mg"}}, 1, {2, 3, 4}));
    EXPECT_FALSE(none.proposed_identifier_position.has_value());
    EXPECT_NE(find_code(none.diagnostics, "missing_sample_identifier"), nullptr);
}

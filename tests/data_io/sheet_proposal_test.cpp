// What the Excel review proposes first for the shapes real worksheets take: a plain
// table of analyses in rows (with a text column of mineral names, under a title block,
// with a units row), two tables stacked on one sheet, and tables laid out sideways.
// Each sheet goes through the review's first proposal (the first layout, its schema,
// its proposed recipe and the recipes of the tables stacked under it) and is imported;
// a workbook of several sheets as the window opens it: which sheets start left out, and
// which hold the import.

#include "core/errors.h"
#include "core/interface_text.h"
#include "data_io/entry/geochem_import.h"
#include "data_io/review/recipe_import.h"
#include "data_io/review/recipe_validation.h"
#include "data_io/review/workbook_layout.h"
#include "data_io/review/workbook_schema.h"
#include "package_builder.h"
#include "qstring_printer.h"
#include "sheet_builder.h"
#include "table_roads.h"
#include "support/number_text.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using namespace varonite;
using namespace varonite::testing;

namespace {

// A sheet from lines of comma-separated cells, the first line on `first_row`: numbers
// as numbers, texts as texts, empty cells and empty lines left without cells.
SheetGrid sheet_of(const std::vector<std::string>& lines, std::int64_t first_row = 1)
{
    SheetBuilder builder(QStringLiteral("Datos"));
    std::int64_t row = first_row;
    for (const std::string& line : lines) {
        std::int64_t column = 1;
        std::size_t start = 0;
        for (;;) {
            const std::size_t comma = line.find(',', start);
            const std::string cell = line.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            if (!cell.empty()) {
                if (const std::optional<double> number = testing_support::number_of(cell))
                    builder.set(row, column, real(*number));
                else builder.set(row, column, WorkbookScalar(QString::fromStdString(cell)));
            }
            if (comma == std::string::npos) break;
            start = comma + 1;
            ++column;
        }
        ++row;
    }
    return builder.build();
}

// What the review does on opening a sheet: its first layout, that layout's proposed
// recipe, and one recipe per table stacked under the first, imported.
using FirstProposal = FirstSheetReview;

FirstProposal first_proposal(const SheetGrid& sheet)
{
    WorkbookGrid grid;
    grid.source_path = QStringLiteral("/data/book.xlsx");
    grid.sheets = {sheet};
    return review_first_sheet(grid, grid.source_path);
}

double value_of(const Dataset& dataset, std::size_t sample, const char* key)
{
    if (sample >= dataset.samples.size()) return std::nan("");
    const auto& chemistry = dataset.samples[sample]->chemistry;
    const auto it = chemistry.find(QString::fromLatin1(key));
    return it == chemistry.end() ? std::nan("") : it->second;
}

const char* const kMinerals[] = {"OLIVINE", "NEPHELINE", "QUARTZ", "CLINOPYROXENE", "PLAGIOCLASE", "ORTHOPYROXENE"};

// A plain table of melt inclusions: one header row, a text column of host minerals,
// `rows` analyses. `name_header` heads the column of the inclusions' names.
std::vector<std::string> melt_inclusions(int rows, const std::string& name_header)
{
    std::vector<std::string> lines{name_header + ",Host mineral,SiO2,TiO2,Al2O3,FeO,MgO,CaO,Na2O,K2O"};
    for (int i = 0; i < rows; ++i)
        lines.push_back("MI-" + std::to_string(i + 1) + "," + kMinerals[i % 6] + "," + std::to_string(45 + i % 20)
                        + ",1.2,15.5,9.1,7.5,10.2,3.1,0.8");
    return lines;
}

}  // namespace

TEST(SheetProposal, EachShapeIsProposedAsItIsLaidOut)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        const char* orientation;
        std::int64_t header_start;
        std::int64_t data_start;
        std::size_t records;  // of the first table
        std::vector<std::size_t> samples;  // per dataset
        const char* first_sample;
    };
    std::vector<std::string> titled{"Table 3. Melt inclusions of the 1257 eruption", "Analyses by electron microprobe", ""};
    for (const std::string& line : melt_inclusions(20, "Sample")) titled.push_back(line);
    std::vector<std::string> units = melt_inclusions(12, "Sample");
    units.insert(units.begin() + 1, ",,wt%,wt%,wt%,wt%,wt%,wt%,wt%,wt%");
    std::vector<std::string> stacked = melt_inclusions(5, "Sample");
    stacked.insert(stacked.end(), {"", "", "Sample,MgO,SiO2,CaO,Na2O,K2O", "B-1,8.06,50.1,11.2,2.8,0.4",
                                   "B-2,7.5,51.3,10.9,2.9,0.5", "B-3,6.9,52.2,10.1,3.1,0.6"});
    const std::vector<std::string> sideways{
        "Sample,BAS-1,BAS-2,BAS-3,AND-1,AND-2,DAC-1", "SiO2,49.1,48.7,50.2,58.3,59.1,65.2",
        "TiO2,1.8,1.9,1.7,0.9,0.8,0.5",               "Al2O3,14.2,14.5,14.1,16.8,16.5,15.9",
        "FeO,10.5,10.9,10.1,6.5,6.1,4.2",             "MgO,7.8,8.1,7.2,3.5,3.1,1.6",
        "CaO,11.2,11.5,10.8,7.1,6.8,4.1",             "Na2O,2.6,2.5,2.7,3.6,3.7,4.1",
        "K2O,0.4,0.3,0.5,1.4,1.5,2.6"};
    std::vector<std::string> sideways_with_units = sideways;
    for (std::size_t i = 0; i < sideways_with_units.size(); ++i) {
        const std::size_t comma = sideways_with_units[i].find(',');
        sideways_with_units[i].insert(comma, i == 0 ? "," : ",wt%");
    }
    std::vector<std::string> two_columns{"Mg#,Cr2O3"};
    for (int i = 0; i < 104; ++i) two_columns.push_back(std::to_string(75 + i % 10) + ".5,0.0" + std::to_string(1 + i % 9));
    // Under samples in columns, a list of their references in rows: its first column
    // repeats the samples' names, so its rows are no fields of theirs.
    const std::vector<std::string> sideways_over_references{
        "Table 1", "", "parent,S-1,S-2,15415", "SiO2,44.5,45.0,46.1", "Al2O3,30.1,29.8,28.7", "Na2O,0.36,0.40,0.41",
        "K2O,0.01,0.02,0.03", "", "References", "Sample Name,Specific,Reference", "S-1,p7,Author A (1980)",
        "S-2,,Author B (1985)", "15415,p30,Author C (1990)"};
    // An average of spots marked in the second label row, the name row naming it apart.
    const std::vector<std::string> sideways_average{"sample,S-1,S-2,A15", "split,p1,p2,Avg",
                                                    "SiO2,44.5,45.0,44.75", "Al2O3,30.1,29.8,29.95",
                                                    "Na2O,0.36,0.40,0.38", "K2O,0.01,0.02,0.015"};
    // The same with no label beside the names and the splits.
    const std::vector<std::string> sideways_unlabelled_average{",14168,15382,A15", ",p38,p9,Avg",
                                                               "SiO2,44.5,45.0,44.75", "Al2O3,30.1,29.8,29.95",
                                                               "Na2O,0.36,0.40,0.38", "K2O,0.01,0.02,0.015"};
    const std::vector<std::string> element_concentration{"Element,Concentration", "La,37.5", "Ce,105.2", "Nd,66.0",
                                                         "Sm,18.2", "Eu,1.2", "Yb,9.2", "Lu,1.3"};
    const std::vector<Case> cases{
        {"plain rows with a text column of mineral names", melt_inclusions(400, "Sample"), "samples_by_rows", 1, 2,
         400, {400}, "MI-1"},
        {"rows under a title block", titled, "samples_by_rows", 4, 5, 20, {20}, "MI-1"},
        {"a units row under the header", units, "samples_by_rows", 1, 3, 12, {12}, "MI-1"},
        {"two stacked tables", stacked, "samples_by_rows", 1, 2, 5, {5, 3}, "MI-1"},
        {"two columns of numbers under a header row", two_columns, "samples_by_rows", 1, 2, 104, {104}, nullptr},
        {"samples in columns", sideways, "samples_by_columns", 1, 2, 6, {6}, "BAS-1"},
        {"samples in columns with a units column", sideways_with_units, "samples_by_columns", 1, 3, 6, {6}, "BAS-1"},
        {"samples in columns over a list of their references", sideways_over_references, "samples_by_columns", 1, 2, 3,
         {3}, "S-1"},
        {"samples in columns with an average marked in the second label row", sideways_average, "samples_by_columns",
         1, 2, 3, {2}, "S-1"},
        {"samples in columns with an average marked on a split row without a label", sideways_unlabelled_average,
         "samples_by_columns", 1, 2, 3, {2}, nullptr},
        {"one analysis written in two columns", element_concentration, "samples_by_columns", 1, 2, 1, {1}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FirstProposal proposal = first_proposal(sheet_of(c.lines));
        ASSERT_NE(proposal.analysis.best(), nullptr);
        const LayoutCandidate& best = *proposal.analysis.best();
        EXPECT_EQ(best.orientation, QString::fromLatin1(c.orientation));
        EXPECT_EQ(best.header_start, c.header_start);
        EXPECT_EQ(best.data_start, c.data_start);
        EXPECT_EQ(best.record_count(), static_cast<std::int64_t>(c.records));
        EXPECT_TRUE(proposal.errors.isEmpty()) << proposal.errors.join(u'\n').toStdString();
        ASSERT_EQ(proposal.datasets.size(), c.samples.size());
        for (std::size_t d = 0; d < c.samples.size(); ++d)
            EXPECT_EQ(proposal.datasets[d].samples.size(), c.samples[d]) << "dataset " << d;
        if (c.first_sample != nullptr) {
            EXPECT_EQ(proposal.datasets.front().samples.front()->name, QString::fromLatin1(c.first_sample));
        }
    }
}

TEST(SheetProposal, AMineralColumnReadSidewaysCountsNoFields)
{
    // Read sideways, the host-mineral column would name a field per row (OLIVINE as
    // Ol, NEPHELINE as Ne): a name it gives on many rows is a value, not a field.
    const SheetGrid sheet = sheet_of(melt_inclusions(300, "Sample"));
    const LayoutAnalysis analysis = detect_layout_candidates(sheet);
    ASSERT_NE(analysis.best(), nullptr);
    EXPECT_EQ(analysis.best()->orientation, QStringLiteral("samples_by_rows"));
    EXPECT_EQ(analysis.best()->header_start, 1);
    EXPECT_EQ(analysis.best()->header_depth, 1);
    EXPECT_FALSE(analysis.ambiguous);
    for (const LayoutCandidate& candidate : analysis.candidates) {
        if (candidate.orientation == u"samples_by_columns") {
            EXPECT_LT(candidate.recognized_field_count, 12) << candidate.header_start;
        }
    }
    // The reading sideways stays on offer.
    EXPECT_TRUE(std::any_of(analysis.candidates.begin(), analysis.candidates.end(),
                            [](const LayoutCandidate& c) { return c.orientation == u"samples_by_columns"; }));
}

TEST(SheetProposal, AStackedTableIsReadUnderItsOwnHeader)
{
    std::vector<std::string> lines = melt_inclusions(5, "Sample");
    lines.insert(lines.end(), {"", "", "Sample,MgO,SiO2,CaO,Na2O,K2O", "B-1,8.06,50.1,11.2,2.8,0.4",
                               "B-2,7.5,51.3,10.9,2.9,0.5", "B-3,6.9,52.2,10.1,3.1,0.6"});
    const FirstProposal proposal = first_proposal(sheet_of(lines));
    ASSERT_EQ(proposal.analysis.stacked_tables.size(), 1u);
    const LayoutCandidate& second = proposal.analysis.stacked_tables.front();
    EXPECT_EQ(second.header_start, 9);
    EXPECT_EQ(second.record_positions, (std::vector<std::int64_t>{10, 11, 12}));
    // No reading in rows of the first table reaches into the second.
    for (const LayoutCandidate& candidate : proposal.analysis.candidates) {
        if (candidate.orientation == u"samples_by_rows") {
            EXPECT_LT(candidate.record_positions.back(), 9);
        }
    }
    ASSERT_EQ(proposal.datasets.size(), 2u);
    const Dataset& b = proposal.datasets[1];
    EXPECT_EQ(b.name, QStringLiteral("Datos (2)"));
    EXPECT_EQ(b.samples.front()->name, QStringLiteral("B-1"));
    // The MgO of the second table is its MgO, not the first table's SiO2 column.
    EXPECT_EQ(value_of(b, 0, "MgO"), 8.06);
    EXPECT_EQ(value_of(b, 0, "SiO2"), 50.1);
    const QString told = QStringLiteral("[Datos] The sheet holds 2 tables; this one took rows 10 to 12, under the header of row 9.");
    EXPECT_TRUE(b.warnings.contains(told)) << b.warnings.join(u'\n').toStdString();
    EXPECT_TRUE(proposal.datasets[0].warnings.contains(
        QStringLiteral("[Datos] The sheet holds 2 tables; this one took rows 2 to 6, under the header of row 1.")))
        << proposal.datasets[0].warnings.join(u'\n').toStdString();
    EXPECT_EQ(translate_text(told, u"es"),
              QStringLiteral("[Datos] La hoja tiene 2 tablas; esta tomó las filas 10 a 12, bajo el encabezado de la fila 9."));
    // A statistics row or a note under a table after a blank row starts no table.
    std::vector<std::string> noted = melt_inclusions(5, "Sample");
    noted.insert(noted.end(), {"", "Mean,,48.1,1.2,15.5,9.1,7.5,10.2,3.1,0.8", "", "Notes: FeO is total iron."});
    EXPECT_TRUE(detect_layout_candidates(sheet_of(noted)).stacked_tables.empty());
    // Recipes of one sheet still may not read the same rows twice.
    ImportRecipe twice = proposal.recipes.front();
    WorkbookGrid grid;
    grid.source_path = QStringLiteral("/data/book.xlsx");
    grid.sheets = {sheet_of(lines)};
    try {
        import_excel_with_recipes(grid.source_path, {twice, twice}, {.workbook = &grid});
        ADD_FAILURE() << "two recipes over the same rows were taken";
    } catch (const ImportRecipeError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("More than one recipe targets sheet 'Datos'."));
    }
}

TEST(SheetProposal, AColumnOfUniqueNamesIsProposedAsTheSampleColumn)
{
    for (const char* header : {"Nombre", "station", "Sample Name"}) {
        SCOPED_TRACE(header);
        const FirstProposal proposal = first_proposal(sheet_of(melt_inclusions(8, header)));
        ASSERT_EQ(proposal.recipes.size(), 1u);
        EXPECT_FALSE(proposal.recipes.front().generate_sample_identifiers);
        EXPECT_EQ(proposal.recipes.front().fields.front().role, QStringLiteral("sample_identifier"));
        ASSERT_EQ(proposal.datasets.size(), 1u);
        EXPECT_EQ(proposal.datasets.front().samples.front()->name, QStringLiteral("MI-1"));
    }
    // Names that repeat, or numbers, name no samples: generated names are proposed.
    std::vector<std::string> repeated{"Site,SiO2,Na2O,K2O", "North,50,3,1", "North,51,3,1", "South,52,3,1"};
    std::vector<std::string> numbered{"Number,SiO2,Na2O,K2O", "1,50,3,1", "2,51,3,1", "3,52,3,1"};
    for (const auto& lines : {repeated, numbered}) {
        const FirstProposal proposal = first_proposal(sheet_of(lines));
        ASSERT_EQ(proposal.recipes.size(), 1u);
        EXPECT_TRUE(proposal.recipes.front().generate_sample_identifiers);
    }
}

TEST(SheetProposal, ARecordOfValuesIsNoHeaderLineForAWordAmongIt)
{
    // The first record holds numbers and one word ("trace"): its numbers make it a
    // record, whatever the word.
    const std::vector<std::string> lines{"Sample,Na,K,Ca,Mg,Cl,SO4", ",mg/L,mg/L,mg/L,mg/L,mg/L,mg/L",
                                         "W-1,17.671,NA,12.5,3.1,trace,ND",   "W-2,18.2,2.1,13.5,3.3,25.1,40.2",
                                         "W-3,19.4,2.3,14.5,3.6,26.3,41.5",   "W-4,20.1,2.2,15.5,3.8,27.9,42.8"};
    const FirstProposal proposal = first_proposal(sheet_of(lines));
    ASSERT_NE(proposal.analysis.best(), nullptr);
    EXPECT_EQ(proposal.analysis.best()->header_start, 1);
    EXPECT_EQ(proposal.analysis.best()->data_start, 3);
    ASSERT_EQ(proposal.datasets.size(), 1u);
    EXPECT_EQ(proposal.datasets.front().samples.size(), 4u);
    EXPECT_EQ(value_of(proposal.datasets.front(), 0, "Na"), 17.671);
}

TEST(SheetProposal, SampleNamesThatReadLikeNotDeterminedNameNoNeodymium)
{
    // Distinct names made of "n", "d" and the signs a missing-value mark is written
    // with ("-nd", "(n.d", ".n_d/"): each is a missing-value mark, so no line or column
    // of them is a header that names Nd, and the sheet is read as the rows it holds.
    static const char marks[] = {'.', '-', '_', '(', ')', '/'};
    std::vector<std::string> lines{"Sample,SiO2"};
    for (int i = 1; i <= 300; ++i) {
        std::string before, after;
        for (int k = i, d = 0; k > 0; k /= 6, ++d) (d % 2 == 0 ? before : after) += marks[k % 6];
        lines.push_back(before + "n" + after.substr(0, 1) + "d" + after.substr(std::min<std::size_t>(1, after.size()))
                        + ",50.5");
    }
    const FirstProposal proposal = first_proposal(sheet_of(lines));
    ASSERT_NE(proposal.analysis.best(), nullptr);
    EXPECT_EQ(proposal.analysis.best()->orientation, QStringLiteral("samples_by_rows"));
    EXPECT_TRUE(proposal.errors.isEmpty()) << proposal.errors.join(u'\n').toStdString();
    ASSERT_EQ(proposal.datasets.size(), 1u);
    const Dataset& dataset = proposal.datasets.front();
    ASSERT_EQ(dataset.samples.size(), 300u);
    for (std::size_t s = 0; s < dataset.samples.size(); ++s) {
        EXPECT_EQ(value_of(dataset, s, "SiO2"), 50.5) << s;
        EXPECT_EQ(dataset.samples[s]->chemistry.count(QStringLiteral("Nd")), 0u) << s;
    }
    // Under the sample column's header they are the samples' names, as written.
    EXPECT_EQ(dataset.samples[0]->name, QStringLiteral("-nd"));
    EXPECT_EQ(dataset.samples[1]->name, QStringLiteral("_nd"));
}

TEST(SheetProposal, AHeaderWrittenAsAMissingValueMarkNamesNoVariable)
{
    // Written with its signs, a mark names nothing, whatever letters it spells; the
    // element symbols written alone, in any case, still name their elements.
    struct Case {
        const char* header;
        const char* variable;  // none: no chemistry variable
    };
    const std::vector<Case> cases{{"n.d.", nullptr}, {"(n_d)", nullptr}, {"N/A", nullptr}, {"n.a.", nullptr},
                                  {"<LOD", nullptr}, {"Nd", "Nd"},      {"ND", "Nd"},     {"NA", "Na"},
                                  {"Na", "Na"},      {"Nd (ppm)", "Nd"}};
    for (const Case& c : cases) {
        const ColumnMap map = detect_columns({QStringLiteral("Sample"), QStringLiteral("SiO2"), QString::fromLatin1(c.header)});
        bool named = false;
        for (const auto& [variable, header] : map.chemistry)
            if (header == QString::fromLatin1(c.header)) {
                named = true;
                EXPECT_EQ(variable, QString::fromLatin1(c.variable ? c.variable : "")) << c.header;
            }
        EXPECT_EQ(named, c.variable != nullptr) << c.header;
    }
    // Through the review, beside a real Nd column: the marks' columns keep their own
    // names, and Nd is the Nd column's alone, with no word of a second Nd.
    const FirstProposal proposal =
        first_proposal(sheet_of({"Sample,SiO2,n.d.,(n_d),Nd", "S1,50.5,1,2,30", "S2,51.5,1,2,31"}));
    EXPECT_TRUE(proposal.errors.isEmpty()) << proposal.errors.join(u'\n').toStdString();
    ASSERT_EQ(proposal.datasets.size(), 1u);
    const Dataset& dataset = proposal.datasets.front();
    ASSERT_EQ(dataset.samples.size(), 2u);
    EXPECT_EQ(value_of(dataset, 0, "Nd"), 30.0);
    EXPECT_EQ(value_of(dataset, 1, "Nd"), 31.0);
    for (const QString& warning : dataset.warnings) EXPECT_FALSE(warning.contains(QStringLiteral("Nd (2)"))) << warning.toStdString();
}

TEST(SheetProposal, OneAnalysisInTwoColumnsIsNamedByItsHeadOrByItsSheet)
{
    // The head of the column of values names the sample, unless it says what the
    // values are; without a head the sheet names it, as a sideways sheet without a name.
    struct Case {
        const char* head;  // nullptr: no head line
        const char* name;  // nullptr: a name made from the sheet's
    };
    const Case cases[] = {{"Element,Concentration", nullptr},
                          {"Element,Value (ppm)", nullptr},
                          {"Elemento,Concentración (mg/kg)", nullptr},
                          {"Element,CE5-B1", "CE5-B1"},
                          {nullptr, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.head ? c.head : "no head");
        std::vector<std::string> lines{"La,37.5", "Ce,105.2", "Nd,66.0", "Sm,18.2", "Eu,<0.5", "Yb,9.2", "Lu,n.d."};
        if (c.head) lines.insert(lines.begin(), c.head);
        const FirstProposal proposal = first_proposal(sheet_of(lines));
        ASSERT_NE(proposal.analysis.best(), nullptr);
        EXPECT_EQ(proposal.analysis.best()->orientation, QStringLiteral("samples_by_columns"));
        EXPECT_TRUE(proposal.errors.isEmpty()) << proposal.errors.join(u'\n').toStdString();
        ASSERT_EQ(proposal.datasets.size(), 1u);
        ASSERT_EQ(proposal.datasets.front().samples.size(), 1u);
        const Sample& sample = *proposal.datasets.front().samples.front();
        if (c.name) EXPECT_EQ(sample.name, QString::fromUtf8(c.name));
        else EXPECT_TRUE(sample.name.startsWith(QStringLiteral("Datos"))) << sample.name.toStdString();
        EXPECT_EQ(value_of(proposal.datasets.front(), 0, "Ce"), 105.2);
        EXPECT_TRUE(std::isnan(value_of(proposal.datasets.front(), 0, "Lu")));

        // The quick roads of the same workbook read the same sample.
        QTemporaryDir dir;
        std::string csv;
        for (const std::string& line : lines) csv += line + "\n";
        const QString workbook = csv_as_workbook(dir, QStringLiteral("one.xlsx"), csv);
        for (const std::vector<Dataset>& road : {datasets_from_xlsx(workbook), detail::datasets_from_xlsx_rows(workbook, std::nullopt)}) {
            ASSERT_EQ(road.size(), 1u);
            ASSERT_EQ(road.front().samples.size(), 1u);
            EXPECT_EQ(road.front().samples.front()->name, sample.name);
            EXPECT_EQ(value_of(road.front(), 0, "Ce"), 105.2);
            EXPECT_EQ(road.front().samples.front()->chemistry.size(), sample.chemistry.size());
        }
    }
    // A table of two variables, or of results that name a variable twice, stays in rows.
    for (const std::vector<std::string>& lines :
         {std::vector<std::string>{"SiO2,TiO2", "50.1,1.2", "51.2,1.3", "49.9,1.1", "52.0,1.0"},
          std::vector<std::string>{"Analyte,Result", "La,37.5", "Ce,105.2", "La,36.1", "Ce,101.0"}}) {
        const FirstProposal proposal = first_proposal(sheet_of(lines));
        ASSERT_NE(proposal.analysis.best(), nullptr);
        EXPECT_EQ(proposal.analysis.best()->orientation, QStringLiteral("samples_by_rows")) << lines.front();
    }
}

TEST(SheetProposal, ARecordOfSamplesInColumnsThatGivesNoSampleIsToldByItsColumn)
{
    // The average in column D is left out: the import says which and counts what the
    // review proposed against what it read.
    const FirstProposal proposal = first_proposal(sheet_of({"sample,S-1,S-2,A15", "split,p1,p2,Avg",
                                                            "SiO2,44.5,45.0,44.75", "Na2O,0.36,0.40,0.38",
                                                            "K2O,0.01,0.02,0.015"}));
    ASSERT_EQ(proposal.datasets.size(), 1u);
    const QStringList& warnings = proposal.datasets.front().warnings;
    EXPECT_TRUE(warnings.contains(QStringLiteral("[Datos] 1 row below the last analysis gives a summary statistic and "
                                                 "was skipped: 'Avg'.")))
        << warnings.join(u'\n').toStdString();
    EXPECT_TRUE(warnings.contains(QStringLiteral(
        "[Datos] 1 of the 3 records proposed on this sheet of samples in columns were not read as samples; the warnings "
        "above name each by the number of its column (column B is 2).")))
        << warnings.join(u'\n').toStdString();
    EXPECT_EQ(translate_text(QStringLiteral("1 of the 3 records proposed on this sheet of samples in columns were not "
                                            "read as samples; the warnings above name each by the number of its column "
                                            "(column B is 2)."),
                             u"es"),
              QString::fromUtf16(u"1 de los 3 registros propuestos en esta hoja de muestras en columnas no se leyeron "
                                 u"como muestras; las advertencias anteriores nombran cada uno por el número de su "
                                 u"columna (la columna B es la 2)."));
}

// A workbook of several sheets as the review first proposes it: a hidden sheet (a
// laboratory's QC runs) starts left out; a sheet whose proposal only names two fields
// alike is left out, with its reason, where another sheet is ready; a sheet blocked by
// its data (names that are formulas without stored results) stays ticked and holds the
// whole import, a field named twice beside it or not, since the window then offers none.
TEST(SheetProposal, AHiddenSheetStartsLeftOutAndABlockedSheetHoldsTheImport)
{
    namespace roads = varonite::testing::table_roads;
    using roads::FileRoad;
    using roads::Rows;
    const Rows rocks{{"Sample", "SiO2", "Na2O", "K2O"}, {"R-1", "50.1", "3.1", "1.2"}, {"R-2", "60.2", "4.1", "2.2"}};
    const Rows qc{{"Sample", "SiO2", "Na2O", "K2O"},
                  {"BHVO-2", "49.9", "2.22", "0.52"},
                  {"BHVO-2", "50.0", "2.23", "0.51"},
                  {"Blank", "0.01", "0.0", "0.0"}};
    // Two columns that each give the lithology: the proposal imports both as one.
    const Rows lithologies{{"Sample", "SiO2", "Lithology", "Litologia"},
                           {"W-1", "50.0", "basalt", "basalto"},
                           {"W-2", "51.0", "andesite", "andesita"}};
    Rows formulas = lithologies, formulas_alone{{"Sample", "SiO2", "Na2O"}, {"", "50.0", "3.0"}, {"", "51.0", "3.1"}};
    for (Rows* rows : {&formulas, &formulas_alone}) {
        (*rows)[1][0] = "=\"W-\"&1";
        (*rows)[2][0] = "=\"W-\"&2";
    }
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, Rows>> sheets;
        QStringList hidden;
        QStringList imported;  // the sheets of the datasets the review imports
        QStringList left_out;  // the sheets it leaves out with a reason
        QStringList blocked;   // the ticked sheets that block
        const char* reason;    // words of the reason a sheet is left out or blocks
    };
    const Case cases[] = {
        {"a hidden sheet of QC runs", {{"Rocas", rocks}, {"QC", qc}}, {"QC"}, {"Rocas"}, {}, {}, nullptr},
        {"a sheet whose proposal names two fields alike, beside a ready one",
         {{"Rocas", rocks}, {"Pozos", lithologies}},
         {},
         {"Rocas"},
         {"Pozos"},
         {},
         "Imported target names must be unique"},
        {"a sheet that blocks by its data, beside a ready one",
         {{"Rocas", rocks}, {"Pozos", formulas_alone}},
         {},
         {},
         {},
         {"Pozos"},
         "without cached results"},
        {"a sheet that blocks by its data and names two fields alike, beside a ready one",
         {{"Rocas", rocks}, {"Pozos", formulas}},
         {},
         {},
         {},
         {"Pozos"},
         "without cached results"},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = roads::write_sheets(dir, QStringLiteral("book_%1.xlsx").arg(++n), c.sheets, c.hidden);
        const std::vector<FileRoad> file_roads = roads::every_road_of_file(path);
        const FileRoad& review = file_roads.back();
        ASSERT_EQ(review.name, "review");
        SCOPED_TRACE(roads::traced(review));
        QStringList imported;
        for (const Dataset& dataset : review.datasets) imported.append(dataset.source_sheet_name);
        EXPECT_EQ(imported.join(u',').toStdString(), c.imported.join(u',').toStdString());
        const auto sheets_of = [](const QStringList& lines) {
            QStringList sheets;
            for (const QString& line : lines) sheets.append(line.section(QStringLiteral(": "), 0, 0));
            return sheets;
        };
        EXPECT_EQ(sheets_of(review.left_out).join(u',').toStdString(), c.left_out.join(u',').toStdString());
        EXPECT_EQ(sheets_of(review.blocked).join(u',').toStdString(), c.blocked.join(u',').toStdString());
        if (c.reason) {
            EXPECT_TRUE((review.left_out + review.blocked).join(u'\n').contains(QString::fromUtf8(c.reason)));
        }
    }
}

// Which line is the header and which rows are records, through every CSV road and
// the Excel review's first proposal of the same table: records of missing-value marks
// and flags, an empty cell among element names, a file without a header, two columns
// naming the samples, a units row over coordinates, statistics between groups, and a
// second table pasted under the first.

#include "core/interface_text.h"
#include "data_io/tables/csv_reader.h"
#include "data_io/builder/dataset_builder.h"
#include "data_io/entry/geochem_import.h"
#include "data_io/review/import_recipe.h"
#include "data_io/review/recipe_import.h"
#include "data_io/review/recipe_validation.h"
#include "data_io/readers/workbook_fast_reader.h"
#include "data_io/review/workbook_layout.h"
#include "data_io/review/workbook_schema.h"
#include "csv_roads.h"
#include "package_builder.h"
#include "qstring_printer.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <string>

using namespace varonite;
using namespace varonite::testing;

namespace {

QStringList texts(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* item : items) out.append(QString::fromUtf8(item));
    return out;
}

double value_of(const Dataset& dataset, const QString& sample, const QString& key)
{
    for (const auto& s : dataset.samples) {
        if (s->name != sample) continue;
        auto it = s->chemistry.find(key);
        return it == s->chemistry.end() ? std::nan("") : it->second;
    }
    return std::nan("");
}

QString all_warnings(const Dataset& dataset) { return dataset.warnings.join(u'\n'); }

// The run names of a table of experiments: several spell an element and a number
// ("B1", "K5", "S9"), as laboratories name their runs.
QStringList experiment_names(int rows)
{
    static const char* const prefixes[] = {"B", "C", "PC-", "S", "K"};
    QStringList out;
    for (int r = 0; r < rows; ++r) out.append(QString::fromUtf8(prefixes[r % 5]) + QString::number(r + 1));
    return out;
}

// A compilation of experiments: the run, its conditions (temperature and pressure in
// two units, the oxygen buffer), the reference, then the liquid's analysis, one run a
// row. Run `r` holds SiO2 48.1 + r % 10.
std::string experiments_csv(int rows)
{
    std::string csv = "exp. identifier,T_K,P_kbar,T (oC),P (bar),fo2 buffer,logfO2,Source of data,SiO2_Liq,TiO2_Liq,"
                      "Al2O3_Liq,FeOt_Liq,MnO_Liq,MgO_Liq,CaO_Liq,Na2O_Liq,K2O_Liq\n";
    const QStringList names = experiment_names(rows);
    for (int r = 0; r < rows; ++r) {
        const std::string t = std::to_string(1100 + 5 * r);
        csv += names[r].toStdString() + "," + std::to_string(1373 + 5 * r) + "," + std::to_string(1 + r % 10) + ".5," + t
               + "," + std::to_string(1500 + 1000 * (r % 10)) + "," + (r % 2 == 0 ? "NNO" : "QFM") + ",-"
               + std::to_string(8 + r % 3) + ".25,Lab " + std::to_string(r % 4) + "," + std::to_string(48 + r % 10)
               + ".1,1.2,15.3,9." + std::to_string(r % 9) + ",0.18,7.5,10.1,2.9,0.6\n";
    }
    return csv;
}

struct HeaderCase {
    const char* name;
    std::string csv;
    QStringList samples;
    QStringList warnings;         // parts of warnings every road gives
    QStringList absent_warnings;  // parts of warnings no road gives
    // A value every road stores: sample, variable, value.
    const char* sample = nullptr;
    const char* variable = nullptr;
    double value = 0.0;
    bool review = true;  // whether the review's first proposal is held to the same samples
    // Whether the review names the rows it leaves in the same words; it may read a
    // units row as a header line, which its proposal shows.
    bool review_words = true;
    bool two_columns = false;  // one analysis down two columns
};

}  // namespace

TEST(HeaderCases, EveryRoadReadsTheRecordsUnderTheLineThatNamesTheirColumns)
{
    const HeaderCase cases[] = {
        {"a well without results and three flag columns",
         "Sample,Ca,Mg,Na,K,Cl,SO4,HCO3,Filtered,Acidified,Duplicate\n"
         "B,NA,NA,NA,NA,NA,NA,NA,Yes,Yes,Yes\n"
         "A,10,5,20,2,30,15,100,Yes,Yes,No\n"
         "C,12,6,22,3,31,16,110,Yes,No,Yes\n",
         // The well without results is a record, of no analysis beside the analyses.
         texts({"A", "C"}),
         {},
         texts({"title"}),
         "C", "Ca", 12.0},
        {"flag columns that hold NA under a water table",
         "Sample,Ca,Mg,Na,K,Cl,SO4,HCO3,Field filtered,Lab filtered\n"
         "W1,10,5,20,2,30,15,100,Yes,N/A\n"
         "W2,NA,NA,NA,NA,NA,NA,NA,Yes,NA\n"
         "W3,12,6,22,3,31,16,110,NA,Yes\n"
         "W4,14,7,24,3,33,17,120,Yes,NA\n",
         texts({"W1", "W3", "W4"}),
         {},
         texts({"title"}),
         "W1", "Na", 20.0},
        {"missing-value marks in the first records",
         "Sample,SiO2,Na2O,K2O,La,Ce\n"
         "S1,n.d.,-,<LOD,,NA\n"
         "S2,50.1,3.1,1.2,20,40\n",
         texts({"S1", "S2"}),
         {},
         texts({"title"}),
         "S2", "SiO2", 50.1},
        // A title line that names a known column, over a header whose first record
        // holds no value: marks, or empty cells. The header names its columns still.
        {"a title naming a coordinate over a first record of missing-value marks",
         "Latitude,-33.1\nSample,SiO2,Na2O,K2O\nS1,n.d.,n.d.,n.d.\nS2,50.1,3.1,1.2\n",
         texts({"S1", "S2"}),
         {},
         {},
         "S2", "SiO2", 50.1},
        {"a title naming a coordinate over a first record of empty cells",
         "Latitude,-33.1\nSample,SiO2,Na2O,K2O\nS1,,,\nS2,50.1,3.1,1.2\n",
         texts({"S1", "S2"}),
         {},
         {},
         "S2", "SiO2", 50.1},
        // A line of "NA" (sodium's symbol too) under a header that names two of its
        // columns by laboratory codes no one knows: a record, never the header.
        {"a record of NA under laboratory codes",
         "Sample,Q1,Q2,Ca,Mg\nW0,NA,NA,NA,NA\nW1,10,5,20,2\nW2,12,6,22,3\n",
         texts({"W1", "W2"}),
         {},
         texts({"title"}),
         "W1", "Ca", 20.0},
        {"unknown words over element names with an empty cell",
         "Sample,SiO2,Cation,Anion\nW1,1,Ca,HCO3\nW2,2,,SO4\nW3,3,Na,Cl\n",
         texts({"W1", "W2", "W3"}),
         {},
         texts({"title"}),
         "W1", "SiO2", 1.0},
        // A record of names without a number under a record with one: still a record,
        // on a worksheet as in a file, where no blank row parts it from the table.
        {"element names over a record without its number",
         "Sample,SiO2,Cation,Anion\nW1,1.5,Ca,HCO3\nW2,,Mg,SO4\nW3,2.5,Na,Cl\n",
         texts({"W1", "W2", "W3"}),
         {},
         texts({"another table"}),
         "W3", "SiO2", 2.5},
        {"a sample's well and its laboratory number",
         "Sample,Sample Name,SiO2,Na2O,K2O\nW-1,L-101,50.1,3.1,1.2\nW-2,L-102,51.0,3.0,1.1\n",
         texts({"W-1", "W-2"}),
         texts({"'Sample Name' also names the samples"}),
         {},
         "W-2", "SiO2", 51.0},
        {"a units row that gives metres under the coordinates",
         "Sample,X,Y,Depth,Na,Ca,Cl,Type\n-,m,m,m,mg/L,mg/L,mg/L,text\nW1,1000,2000,5,10,20,30,well\n"
         "W2,1010,2010,6,11,21,31,spring\n",
         texts({"W1", "W2"}),
         texts({"Row 2 gives the columns' units (m, mg/L) and was not read as a sample."}),
         texts({"invalid"}),
         "W2", "Na", 11.0, true, false},
        {"an average under each of two groups of spots",
         "Sample,SiO2,TiO2,Na2O,K2O\nG1-1,50,1,3,1\nG1-2,51,1,3,1\nAverage,50.5,1,3,1\nG2-1,60,1,4,2\nG2-2,61,1,4,2\n"
         "Mean,60.5,1,4,2\n",
         texts({"G1-1", "G1-2", "G2-1", "G2-2"}),
         texts({"Row 4 gives a summary statistic ('Average') and was not read as a sample."}),
         {},
         "G2-1", "SiO2", 60.0},
        {"an average of a sample's spots marked in a second text column",
         "Sample,Spot,SiO2,Al2O3,Na2O,K2O\nS-1,1,44.5,30.1,0.36,0.01\nS-1,2,45.0,29.8,0.40,0.02\n"
         "S-1,Avg,44.75,29.95,0.38,0.015\nS-2,1,50.1,20.0,3.1,1.2\nS-2,Mean,50.1,20.0,3.1,1.2\n",
         texts({"S-1", "S-1__row_003", "S-2"}),
         texts({"Row 4 gives a summary statistic ('Avg') and was not read as a sample.",
                "1 row below the last analysis gives a summary statistic and was skipped: 'Mean'."}),
         {},
         "S-2", "SiO2", 50.1},
        {"one analysis in two columns under a head of values",
         "Element,Concentration\nLa,37.5\nCe,105.2\nNd,66.0\nSm,18.2\nEu,1.2\nYb,9.2\nLu,1.3\n",
         texts({"case%1_001"}),
         texts({"one sample per column"}),
         {},
         "case%1_001", "Ce", 105.2, false, true, true},
        {"one analysis in two columns under the sample's name",
         "Element,CE5-B1\nLa,37.5\nCe,105.2\nNd,66.0\nSm,18.2\nEu,<0.5\n",
         texts({"CE5-B1"}),
         texts({"one sample per column"}),
         {},
         "CE5-B1", "Ce", 105.2, true, false, true},
        {"a second export pasted under the first after a blank line, its columns in another order",
         "Sample,SiO2,TiO2,Na2O,K2O\nA-1,50.5,1.11,3.1,1.2\nA-2,51.5,1.21,3.2,1.3\n\nSample,TiO2,SiO2,K2O,Na2O\n"
         "B-1,1.2,48.0,1.5,2.9\n",
         texts({"A-1", "A-2"}),
         texts({"Lines 5 to 6 hold another table under its own header"}),
         texts({"invalid"}),
         "A-1", "SiO2", 50.5, false},
        {"a trace-element table pasted under a major-element table without a blank line",
         "Sample,SiO2,TiO2,Na2O,K2O\nA-1,50.5,1.11,3.1,1.2\nSample,La,Ce,Nd,Sm\nA-1,20,40,18,4\nA-2,21,41,19,4\n",
         texts({"A-1"}),
         texts({"Lines 3 to 5 hold another table under its own header"}),
         texts({"invalid"}),
         "A-1", "TiO2", 1.11, false},
        {"the header given again in capitals after a blank line",
         "Sample,SiO2,Na2O,K2O\nA,50,3,1\n\nSAMPLE,SIO2,NA2O,K2O\nB,51,3,1\n",
         texts({"A", "B"}),
         texts({"repeats the header and was not read as a sample."}),
         texts({"invalid", "another table"}),
         "B", "SiO2", 51.0, false},
        {"the same header given again after a blank line",
         "Sample,SiO2,Na2O,K2O\nA,50,3,1\n\nSample,SiO2,Na2O,K2O\nB,51,3,1\n",
         texts({"A", "B"}),
         texts({"repeats the header and was not read as a sample."}),
         texts({"invalid", "another table"}),
         "B", "SiO2", 51.0, false},
    };
    QTemporaryDir dir;
    int n = 0;
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        // A name made from the file's own ("case3_001") is written with "%1" for its number.
        QStringList samples = c.samples;
        for (QString& sample : samples) sample.replace(QStringLiteral("%1"), QString::number(n));
        const QString sample = c.sample ? QString::fromUtf8(c.sample).replace(QStringLiteral("%1"), QString::number(n))
                                        : QString();
        const QString csv_path = write_csv(dir, QStringLiteral("case%1.csv").arg(n), c.csv);
        const CsvRoads roads = through_csv_roads(csv_path);
        // A table stacked under the first is a dataset of its own; the first is judged here.
        ASSERT_GE(roads.quick.size(), 1u);
        ASSERT_EQ(roads.import.size(), roads.quick.size());
        EXPECT_EQ(roads.header_keys, roads.quick.front().imported_columns);
        std::vector<std::pair<const char*, const Dataset*>> datasets{
            {"quick", &roads.quick.front()}, {"import", &roads.import.front()}, {"rows", &roads.rows}};
        const QString xlsx_path = csv_as_workbook(dir, QStringLiteral("case%1.xlsx").arg(n), c.csv);
        const std::vector<Dataset> fast = datasets_from_xlsx(xlsx_path);
        const std::vector<Dataset> light = detail::datasets_from_xlsx_rows(xlsx_path, std::nullopt);
        ASSERT_GE(fast.size(), 1u);
        ASSERT_EQ(light.size(), fast.size());
        datasets.push_back({"workbook quick", &fast.front()});
        datasets.push_back({"workbook rows", &light.front()});
        const FirstProposalImport review = import_first_proposal(xlsx_path);
        if (c.review) {
            EXPECT_TRUE(review.errors.isEmpty()) << review.errors.join(u'\n').toStdString();
            datasets.push_back({"review", &review.dataset});
        }
        for (const auto& [road, dataset] : datasets) {
            SCOPED_TRACE(road);
            // A workbook names rows, not lines, and says more of a stacked table; the
            // names it makes come from its sheet, not from its file.
            const bool workbook = std::string(road).rfind("workbook", 0) == 0 || dataset == &review.dataset;
            const QString own_key = QStringLiteral("case%1_").arg(n);
            const auto on_road = [&](QString text) {
                if (workbook) text.replace(own_key, QStringLiteral("Datos_"));
                return text;
            };
            QStringList road_samples = samples;
            for (QString& name : road_samples) name = on_road(name);
            EXPECT_EQ(names_of(*dataset), road_samples) << all_warnings(*dataset).toStdString();
            for (QString part : c.warnings) {
                // A sheet says in its own words that it holds one analysis down two columns.
                if (workbook && part == QStringLiteral("one sample per column") && c.two_columns)
                    part = QStringLiteral("one analysis down two columns");
                if ((c.review_words || dataset != &review.dataset) && !(workbook && part.startsWith(u"Lines"))) {
                    EXPECT_TRUE(has_warning_containing(*dataset, part))
                        << part.toStdString() << "\n in: " << all_warnings(*dataset).toStdString();
                }
            }
            for (const QString& part : c.absent_warnings)
                EXPECT_FALSE(has_warning_containing(*dataset, part)) << all_warnings(*dataset).toStdString();
            if (c.sample != nullptr) {
                EXPECT_EQ(value_of(*dataset, on_road(sample), QString::fromUtf8(c.variable)), c.value);
            }
        }
        EXPECT_EQ(roads.quick.front().warnings, roads.import.front().warnings);
    }
}

TEST(HeaderCases, AFileWithoutAHeaderRowTakesNoRecordForOne)
{
    QTemporaryDir dir;
    const QString path = write_csv(dir, QStringLiteral("noheader.csv"),
                                   "1,L-ESPUSATO,50.1,3.2,1.1\n2,L-ESPUSATO,51.0,3.0,1.2\n3,L-OTRO,49.5,3.1,1.0\n");
    ImportOptions options;
    options.generate_automatic_names_by_sheet.insert(QStringLiteral("noheader"));
    const CsvRoads roads = through_csv_roads(path, options);
    const QStringList keys = texts({"Column 1", "Column 2", "Column 3", "Column 4", "Column 5"});
    EXPECT_EQ(roads.keys, keys);
    EXPECT_EQ(roads.header_keys, keys);
    EXPECT_EQ(roads.row_count, 3u);
    EXPECT_EQ(roads.first_cell, QStringLiteral("1"));
    const QString told = QStringLiteral("Line 1 names no columns and holds values like the lines below it: the file "
                                        "has no header row, so no record was taken for one. Its columns were named "
                                        "'Column 1' to 'Column 5'.");
    ASSERT_EQ(roads.quick.size(), 1u);
    ASSERT_EQ(roads.import.size(), 1u);
    for (const Dataset* dataset : {&roads.quick.front(), &roads.import.front()}) {
        EXPECT_EQ(names_of(*dataset), texts({"noheader_001", "noheader_002", "noheader_003"}))
            << all_warnings(*dataset).toStdString();
        EXPECT_TRUE(dataset->warnings.contains(told)) << all_warnings(*dataset).toStdString();
    }
    EXPECT_TRUE(roads.reading_warnings.contains(told));
    // A header of words the detector does not know is still the header.
    const QString worded = write_csv(dir, QStringLiteral("worded.csv"), "Id,Place,Depth\nA,North,1\nB,South,2\n");
    const CsvRoads worded_roads = through_csv_roads(worded);
    EXPECT_EQ(worded_roads.keys, texts({"Id", "Place", "Depth"}));
    EXPECT_EQ(worded_roads.row_count, 2u);
}

TEST(HeaderCases, UnknownWordsOverRecordsOfElementNamesWithAnEmptyCell)
{
    QTemporaryDir dir;
    const std::string csv = "Station,Cation,Anion\nW1,Ca,HCO3\nW2,,SO4\nW3,Na,Cl\n";
    const CsvRoads roads = through_csv_roads(write_csv(dir, QStringLiteral("ions.csv"), csv));
    EXPECT_EQ(roads.keys, texts({"Station", "Cation", "Anion"}));
    EXPECT_EQ(roads.header_keys, roads.keys);
    EXPECT_EQ(roads.row_count, 3u);
    EXPECT_EQ(roads.first_cell, QStringLiteral("W1"));
    // The review proposes the first row as the header, or asks: it never reads the
    // first records as header lines and calls the sheet ready.
    const QString xlsx = csv_as_workbook(dir, QStringLiteral("ions.xlsx"), csv);
    const WorkbookGrid grid = read_workbook_grid_fast(xlsx);
    const LayoutAnalysis analysis = detect_layout_candidates(grid.sheets.front());
    ASSERT_NE(analysis.best(), nullptr);
    EXPECT_TRUE(analysis.ambiguous || analysis.best()->orientation == u"samples_by_rows");
    const auto in_rows = std::find_if(analysis.candidates.begin(), analysis.candidates.end(),
                                      [](const LayoutCandidate& c) { return c.orientation == u"samples_by_rows"; });
    ASSERT_NE(in_rows, analysis.candidates.end());
    EXPECT_EQ(in_rows->header_start, 1);
    EXPECT_EQ(in_rows->header_depth, 1);
}

TEST(HeaderCases, TheReviewReadsATablePastedUnderAnotherUnderItsOwnHeader)
{
    QTemporaryDir dir;
    const std::string csv = "Sample,SiO2,TiO2,Na2O,K2O\nA-1,50.5,1.11,3.1,1.2\nA-2,51.5,1.21,3.2,1.3\n"
                            "Sample,TiO2,SiO2,K2O,Na2O\nB-1,1.2,48.0,1.5,2.9\nB-2,1.3,49.0,1.6,3.0\n";
    const QString path = csv_as_workbook(dir, QStringLiteral("pasted.xlsx"), csv);
    const WorkbookGrid grid = read_workbook_grid_fast(path);
    const LayoutAnalysis analysis = detect_layout_candidates(grid.sheets.front());
    ASSERT_EQ(analysis.stacked_tables.size(), 1u);
    EXPECT_EQ(analysis.stacked_tables.front().header_start, 4);
    ASSERT_NE(analysis.best(), nullptr);
    std::vector<ImportRecipe> recipes{import_recipe_from_schema(normalize_layout_candidate(grid.sheets.front(), *analysis.best()))};
    recipes.push_back(import_recipe_from_schema(normalize_layout_candidate(grid.sheets.front(), analysis.stacked_tables.front())));
    const std::vector<Dataset> datasets = import_excel_with_recipes(path, recipes, {.workbook = &grid});
    ASSERT_EQ(datasets.size(), 2u);
    EXPECT_EQ(names_of(datasets[0]), texts({"A-1", "A-2"}));
    EXPECT_EQ(names_of(datasets[1]), texts({"B-1", "B-2"}));
    EXPECT_EQ(value_of(datasets[1], QStringLiteral("B-1"), QStringLiteral("SiO2")), 48.0);
    EXPECT_EQ(value_of(datasets[1], QStringLiteral("B-1"), QStringLiteral("Na2O")), 2.9);
    // The quick workbook road reads the second table as a dataset of its own too.
    const std::vector<Dataset> quick = datasets_from_xlsx(path);
    ASSERT_EQ(quick.size(), 2u);
    EXPECT_EQ(names_of(quick.front()), texts({"A-1", "A-2"}));
    EXPECT_EQ(names_of(quick.back()), texts({"B-1", "B-2"}));
    EXPECT_EQ(value_of(quick.back(), QStringLiteral("B-1"), QStringLiteral("Na2O")), 2.9);
    EXPECT_TRUE(has_warning_containing(quick.front(), QStringLiteral("Rows 4 to 6 hold another table")))
        << all_warnings(quick.front()).toStdString();
}

TEST(HeaderCases, StackedTablesWithoutNamesGetNamesOfTheirOwn)
{
    QTemporaryDir dir;
    const std::string csv = "SiO2,TiO2,Na2O,K2O\n50.5,1.11,3.1,1.2\n51.5,1.21,3.2,1.3\n,,,\n"
                            "SiO2,MgO,Na2O,K2O\n48.0,8.1,2.9,1.5\n49.0,7.9,3.0,1.6\n";
    const QString path = csv_as_workbook(dir, QStringLiteral("unnamed.xlsx"), csv);
    const WorkbookGrid grid = read_workbook_grid_fast(path);
    const LayoutAnalysis analysis = detect_layout_candidates(grid.sheets.front());
    ASSERT_EQ(analysis.stacked_tables.size(), 1u);
    ASSERT_NE(analysis.best(), nullptr);
    std::vector<ImportRecipe> recipes{import_recipe_from_schema(normalize_layout_candidate(grid.sheets.front(), *analysis.best()))};
    recipes.push_back(import_recipe_from_schema(normalize_layout_candidate(grid.sheets.front(), analysis.stacked_tables.front())));
    const std::vector<Dataset> datasets = import_excel_with_recipes(path, recipes, {.workbook = &grid});
    ASSERT_EQ(datasets.size(), 2u);
    ASSERT_EQ(datasets[0].samples.size(), 2u);
    ASSERT_EQ(datasets[1].samples.size(), 2u);
    for (const auto& first : datasets[0].samples)
        for (const auto& second : datasets[1].samples) EXPECT_NE(first->name, second->name);
}

TEST(HeaderCases, TheNewWarningsReadInSpanish)
{
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"Line 1 names no columns and holds values like the lines below it: the file has no header row, so no record "
         u"was taken for one. Its columns were named 'Column 1' to 'Column 5'.",
         u"La línea 1 no nombra columnas y tiene valores como las líneas de debajo: el archivo no tiene fila de "
         u"encabezado, así que no se tomó ningún registro por él. Sus columnas se nombraron 'Columna 1' a 'Columna 5'."},
        {u"Lines 5 to 6 hold another table under its own header and were not read under the first table's header.",
         u"Las líneas 5 a 6 tienen otra tabla bajo su propio encabezado y no se leyeron bajo el encabezado de la primera "
         u"tabla."},
        {u"Row 4 gives a summary statistic ('Average') and was not read as a sample.",
         u"La fila 4 da una estadística de resumen ('Average') y no se leyó como muestra."},
        {u"Row 1 names no columns and holds values like the rows below it: the sheet has no header row, so no record "
         u"was taken for one. Its columns were named 'Column 1' to 'Column 5'.",
         u"La fila 1 no nombra columnas y tiene valores como las filas de debajo: la hoja no tiene fila de encabezado, "
         u"así que no se tomó ningún registro por él. Sus columnas se nombraron 'Columna 1' a 'Columna 5'."},
        {u"Columns 7 to 8 hold a block beside the table, after an empty column (its first text: 'Ratios'): they were "
         u"left out of the table, and no sample was read from them.",
         u"Las columnas 7 a 8 tienen un bloque junto a la tabla, tras una columna vacía (su primer texto: 'Ratios'): "
         u"se dejaron fuera de la tabla, y no se leyó ninguna muestra de ellas."},
        {u"Column H holds a block beside the table, after an empty column (its first text: 'k'): it was left out of the "
         u"table, and no sample was read from it.",
         u"La columna H tiene un bloque junto a la tabla, tras una columna vacía (su primer texto: 'k'): se dejó fuera "
         u"de la tabla, y no se leyó ninguna muestra de ella."},
        {u"The sheet holds one sample per column (its first column names the elements): it was read turned, one sample "
         u"per row.",
         u"La hoja tiene una muestra por columna (su primera columna nombra los elementos): se leyó girada, una muestra "
         u"por fila."},
        {u"Row 1 names no columns and holds values like the rows below it: the sheet has no header row, and reading row "
         u"1 as the header would lose that record. Insert a row that names the columns above it, or import the sheet "
         u"with the quick import, which names the columns by their place.",
         u"La fila 1 no nombra columnas y tiene valores como las filas de debajo: la hoja no tiene fila de encabezado, y "
         u"leer la fila 1 como encabezado perdería ese registro. Inserte encima una fila que nombre las columnas, o "
         u"importe la hoja con la importación rápida, que nombra las columnas por su posición."},
        {u"Column 'Sample Name' also names the samples: it was kept as a text column, and the names were read from "
         u"'Sample'.",
         u"La columna 'Sample Name' también nombra las muestras: se conservó como columna de texto, y los nombres se "
         u"leyeron de 'Sample'."},
    };
    for (const auto& [english, spanish] : cases) {
        EXPECT_EQ(translate_text(QString::fromUtf16(english), u"es"), QString::fromUtf16(spanish));
        EXPECT_EQ(translate_text(QString::fromUtf16(spanish), u"en"), QString::fromUtf16(english));
    }
}

namespace {

// What each road of the quick import and the review's first proposal make of one table:
// the CSV file through the window, the file import and the rows built apart, and the
// same table as a workbook through both quick workbook roads and the review.
struct EveryRoad {
    std::vector<std::pair<const char*, Dataset>> datasets;
    QStringList review_errors;
    QStringList review_blocking;  // the blocking diagnostics of the review's proposal
    QStringList review_layout;    // what the review says of the sheet's layout
};

EveryRoad through_every_road(const QTemporaryDir& dir, const QString& stem, const std::string& csv,
                             const std::optional<ImportOptions>& csv_options = {},
                             const std::optional<ImportOptions>& workbook_options = {})
{
    EveryRoad out;
    CsvRoads csv_roads = through_csv_roads(write_csv(dir, stem + QStringLiteral(".csv"), csv), csv_options);
    if (csv_roads.quick.size() == 1u) out.datasets.emplace_back("csv quick", std::move(csv_roads.quick.front()));
    if (csv_roads.import.size() == 1u) out.datasets.emplace_back("csv import", std::move(csv_roads.import.front()));
    out.datasets.emplace_back("csv rows", std::move(csv_roads.rows));
    const QString xlsx = csv_as_workbook(dir, stem + QStringLiteral(".xlsx"), csv);
    std::vector<Dataset> fast = datasets_from_xlsx(xlsx, workbook_options);
    if (fast.size() == 1u) out.datasets.emplace_back("workbook quick", std::move(fast.front()));
    std::vector<Dataset> light = detail::datasets_from_xlsx_rows(xlsx, workbook_options);
    if (light.size() == 1u) out.datasets.emplace_back("workbook rows", std::move(light.front()));
    const WorkbookStructureAnalysis structure = analyze_workbook_structure(read_workbook_grid_fast(xlsx));
    if (!structure.sheets.empty()) out.review_layout = structure.sheets.front().layout.diagnostics;
    if (!structure.sheets.empty() && structure.sheets.front().schema)
        for (const ImportDiagnostic& d : structure.sheets.front().schema->diagnostics)
            if (d.blocking()) out.review_blocking.append(d.message);
    // A proposal that blocks is not imported until the user mends it.
    if (!out.review_blocking.isEmpty()) return out;
    FirstProposalImport review = import_first_proposal(xlsx);
    out.review_errors = review.errors;
    if (review.errors.isEmpty()) out.datasets.emplace_back("review", std::move(review.dataset));
    return out;
}

}  // namespace

TEST(HeaderCases, EachLayoutGivesTheSameSamplesOnEveryRoad)
{
    struct LayoutCase {
        const char* stem;  // of the file, the table's key for generated names
        std::string csv;
        QStringList samples;
        QStringList warnings;  // parts of warnings every road gives
        QStringList absent;    // parts of warnings no road gives
        const char* sample = nullptr;
        const char* variable = nullptr;
        double value = 0.0;
        QStringList columns_absent;  // imported columns no road keeps
        bool generate_names = false;
        const char* identifier = nullptr;  // the column the user picks to name the samples
        // Whether the review gives the warnings too; it shows a turned reading as its
        // orientation instead.
        bool review_words = true;
        // A part of the diagnostic that blocks the review's proposal, when it must block.
        const char* review_blocked = nullptr;
        // A part of what the review says of the layout instead of the warnings.
        const char* review_says = nullptr;
        // Whether the table is one analysis down two columns: its sample is named when
        // the file is read, after the file or the sheet, and a sheet says so in its own words.
        bool two_columns = false;
        // Whether no column names a chemistry variable: the workbook's quick roads leave the
        // sheet out, as the review's window does (its proposal is imported here as it stands).
        bool names_no_chemistry = false;
    };
    const LayoutCase cases[] = {
        // A sideways table under a title block.
        {"sideways",
         "Table 2. Whole-rock analyses,,,\nBasalts of the north flank,,,\n,,,\nSample,BAS-1,BAS-2,AND-1\n"
         "SiO2,49.1,48.7,58.3\nTiO2,1.8,1.9,0.9\nNa2O,2.6,2.5,3.6\nK2O,0.4,0.3,1.4\n",
         texts({"BAS-1", "BAS-2", "AND-1"}),
         texts({"one sample per column"}),
         texts({"No column gives SiO2"}),
         "AND-1", "SiO2", 58.3, {}, false, nullptr, false},
        // One sample laid out sideways in two columns, under a line that names it.
        {"single",
         "Sample,BAS-7\nSiO2,50.1\nTiO2,1.2\nAl2O3,15.3\nNa2O,3.1\nK2O,1.0\n",
         texts({"BAS-7"}),
         texts({"one sample per column"}),
         texts({"No column gives SiO2", "title"}),
         "BAS-7", "K2O", 1.0, {}, false, nullptr, false, nullptr, nullptr, true},
        // The same sample under a title line.
        {"titled",
         "Whole-rock analysis of the dyke\nSample,BAS-8\nSiO2,50.1\nTiO2,1.2\nAl2O3,15.3\nNa2O,3.1\nK2O,1.0\n",
         texts({"BAS-8"}),
         texts({"one sample per column", "title"}),
         texts({"No column gives SiO2"}),
         "BAS-8", "Na2O", 3.1, texts({"Sample_2"}), false, nullptr, false, nullptr, nullptr, true},
        // Under a title of two cells, read sideways.
        {"surveyed",
         "Survey of 2024,north flank\nSample,BAS-9\nSiO2,50.1\nTiO2,1.2\nAl2O3,15.3\nNa2O,3.1\nK2O,1.0\n",
         texts({"BAS-9"}),
         texts({"one sample per column"}),
         texts({"No column gives SiO2"}),
         "BAS-9", "Na2O", 3.1, texts({"Sample_2"}), false, nullptr, false},
        // The same sample without that line.
        {"one",
         "SiO2,50.1\nTiO2,1.2\nAl2O3,15.3\nNa2O,3.1\nK2O,1.0\n",
         texts({"one_001"}),
         texts({"one sample per column"}),
         texts({"No column gives SiO2", "title"}),
         "one_001", "SiO2", 50.1, {}, true, nullptr, false, nullptr, nullptr, true},
        // An instrument export with a units row under its header: ppb read as ppm.
        {"icpms",
         "Sample,Li7,Be9,Na23,Mg24,Al27,K39,Ca43,Rb85\n,ppb,ppb,ppb,ppb,ppb,ppb,ppb,ppb\n"
         "ICP-1,12.5,0.8,15000,9800,3200,4100,22000,11.2\nICP-2,13.1,0.9,15500,9900,3300,4200,22500,11.9\n"
         "ICP-3,11.9,0.7,14800,9700,3100,4000,21800,10.8\n",
         texts({"ICP-1", "ICP-2", "ICP-3"}),
         {},
         texts({"invalid"}),
         "ICP-2", "Rb", 0.0119},
        // A worksheet without a header row: no record is taken for one.
        {"nohead",
         "1,L-ESPUSATO,50.1,3.2,1.1\n2,L-ESPUSATO,51.0,3.0,1.2\n3,L-OTRO,49.5,3.1,1.0\n",
         texts({"nohead_001", "nohead_002", "nohead_003"}),
         texts({"no header row"}),
         {},
         nullptr, nullptr, 0.0, {}, true, nullptr, true, "the sheet has no header row"},
        // A block of ratios beside the table, after an empty column, taller than the table.
        {"block",
         "Sample,SiO2,TiO2,Na2O,K2O,,Ratios,\nA-1,50.1,1.1,3.1,1.2,,Na2O/K2O,2.58\nA-2,51.0,1.2,3.0,1.1,,K/Rb,250\n"
         "A-3,52.0,1.3,3.2,1.0,,,\nA-4,49.0,1.0,3.3,1.3,,,\n,,,,,,Fe2O3/FeO,0.15\n,,,,,,LOI factor,1.02\n",
         texts({"A-1", "A-2", "A-3", "A-4"}),
         texts({"were left out of the table"}),
         texts({"missing sample name"}),
         "A-3", "SiO2", 52.0,
         texts({"Ratios"}), false, nullptr, false, nullptr, "were left out of the table"},
        // A table beside it after an empty column, on fewer lines: under a header of
        // known columns it is read with the table (the review names the samples by the
        // first of the two columns named Sample, as every road does); under unknown words
        // it is a block.
        {"besidesamples",
         "Sample,SiO2,Na2O,K2O,,Sample,MgO\nA,50.1,3.1,1.2,,A,8.1\nB,51.0,3.0,1.1,,B,7.9\nC,52.0,3.2,1.0,,,\n"
         "D,49.0,3.3,1.3,,,\n",
         texts({"A", "B", "C", "D"}),
         {},
         texts({"block beside", "missing sample name"}),
         "B", "MgO", 7.9, {}, false, nullptr, true, nullptr},
        {"besidespots",
         "Sample,SiO2,Na2O,K2O,,Spot,MgO\nA,50.1,3.1,1.2,,1,8.1\nB,51.0,3.0,1.1,,2,7.9\nC,52.0,3.2,1.0,,,\n"
         "D,49.0,3.3,1.3,,,\n",
         texts({"A", "B", "C", "D"}),
         {},
         texts({"block beside", "missing sample name"}),
         "B", "MgO", 7.9},
        {"besideunknown",
         "Sample,SiO2,Na2O,K2O,,Run,Ratio\nA,50.1,3.1,1.2,,R1,8.1\nB,51.0,3.0,1.1,,R2,7.9\nC,52.0,3.2,1.0,,,\n"
         "D,49.0,3.3,1.3,,,\n",
         texts({"A", "B", "C", "D"}),
         texts({"were left out of the table"}),
         texts({"missing sample name"}),
         "B", "SiO2", 51.0,
         texts({"Run", "Ratio"}), false, nullptr, false, nullptr, "were left out of the table"},
        // A tall compilation of experiments whose header names its conditions and the
        // liquid's oxides: one run a row however many there are, never turned for the
        // run names down its first column that spell elements.
        {"runs30", experiments_csv(30), experiment_names(30), {}, texts({"one sample per column", "title"}), "PC-3",
         "SiO2", 50.1, {}, false, "exp. identifier"},
        {"runs300", experiments_csv(300), experiment_names(300), {}, texts({"one sample per column", "title"}), "K300",
         "SiO2", 57.1, {}, false, "exp. identifier"},
        // Unknown words over ion names with an empty cell: the first line is the header.
        {"ions",
         "Station,Cation,Anion\nW1,Ca,HCO3\nW2,,SO4\nW3,Na,Cl\n",
         texts({"W1", "W2", "W3"}),
         {},
         texts({"title", "are the header"}),
         nullptr, nullptr, 0.0, {}, false, "Station", true, nullptr, nullptr, false, true},
    };
    QTemporaryDir dir;
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.stem);
        const QString stem = QString::fromUtf8(c.stem);
        std::optional<ImportOptions> csv_options;
        std::optional<ImportOptions> workbook_options;
        // The rows built apart are keyed by the builder's default dataset name.
        const QStringList csv_keys{stem, QStringLiteral("Imported dataset")};
        if (c.generate_names) {
            csv_options.emplace().generate_automatic_names_by_sheet = {csv_keys.begin(), csv_keys.end()};
            workbook_options.emplace().generate_automatic_names_by_sheet.insert(QStringLiteral("Datos"));
        }
        if (c.identifier != nullptr) {
            const QString column = QString::fromUtf8(c.identifier);
            csv_options.emplace();
            for (const QString& key : csv_keys) csv_options->sample_identifier_column_override_by_sheet.insert_or_assign(key, column);
            workbook_options.emplace().sample_identifier_column_override_by_sheet.insert_or_assign(QStringLiteral("Datos"), column);
        }
        const EveryRoad roads = through_every_road(dir, stem, c.csv, csv_options, workbook_options);
        EXPECT_TRUE(roads.review_errors.isEmpty()) << roads.review_errors.join(u'\n').toStdString();
        if (c.review_blocked != nullptr) {
            EXPECT_TRUE(std::any_of(roads.review_blocking.begin(), roads.review_blocking.end(),
                                    [&](const QString& m) { return m.contains(QString::fromUtf8(c.review_blocked)); }))
                << roads.review_blocking.join(u'\n').toStdString();
        } else {
            EXPECT_TRUE(roads.review_blocking.isEmpty()) << roads.review_blocking.join(u'\n').toStdString();
        }
        EXPECT_EQ(roads.datasets.size(), c.review_blocked != nullptr ? 5u : 6u);
        if (c.review_says != nullptr) {
            EXPECT_TRUE(roads.review_layout.join(u'\n').contains(QString::fromUtf8(c.review_says)))
                << roads.review_layout.join(u'\n').toStdString();
        }
        for (const auto& [road, dataset] : roads.datasets) {
            SCOPED_TRACE(road);
            // Generated names carry the table's key: the file's stem, the builder's
            // default name for rows built apart, or the sheet's name.
            const std::string road_name(road);
            const QString key = road_name == "csv rows" && !c.two_columns ? QStringLiteral("Imported_dataset_")
                                : road_name.rfind("csv", 0) == 0 ? stem + u'_'
                                                                 : QStringLiteral("Datos_");
            QStringList expected = c.samples;
            if (c.generate_names) expected.replaceInStrings(stem + u'_', key);
            if (c.names_no_chemistry && road_name.rfind("workbook", 0) == 0) expected.clear();
            EXPECT_EQ(names_of(dataset).join(u',').toStdString(), expected.join(u',').toStdString())
                << all_warnings(dataset).toStdString();
            for (QString part : c.warnings) {
                if (c.two_columns && road_name.rfind("csv", 0) != 0 && part == QStringLiteral("one sample per column"))
                    part = QStringLiteral("one analysis down two columns");
                if (c.review_words || road_name != "review") {
                    EXPECT_TRUE(has_warning_containing(dataset, part))
                        << part.toStdString() << "\n in: " << all_warnings(dataset).toStdString();
                }
            }
            for (const QString& part : c.absent)
                EXPECT_FALSE(has_warning_containing(dataset, part)) << all_warnings(dataset).toStdString();
            for (const QString& column : c.columns_absent)
                EXPECT_FALSE(dataset.imported_columns.contains(column)) << dataset.imported_columns.join(u',').toStdString();
            if (c.sample != nullptr) {
                QString sample = QString::fromUtf8(c.sample);
                if (c.generate_names) sample.replace(stem + u'_', key);
                const double value = value_of(dataset, sample, QString::fromUtf8(c.variable));
                EXPECT_NEAR(value, c.value, 1e-9 * std::max(1.0, std::abs(c.value)));
            }
        }
    }
}

TEST(HeaderCases, TablesThatOnlyLookTurnedHeadlessOrBlockedKeepTheirShape)
{
    struct NearMiss {
        const char* stem;
        std::string csv;
        QStringList samples;
        QStringList columns;  // imported columns every road keeps
    };
    const NearMiss cases[] = {
        // A spacer column before a text column that every record fills: no block.
        {"spacer",
         "Sample,SiO2,Na2O,K2O,,Locality\nA,50,3,1,,north\nB,51,3,1,,south\nC,52,3,1,,east\n",
         texts({"A", "B", "C"}),
         texts({"Locality"})},
        // Two columns of a table in rows: a sample and one oxide per line, not one
        // sample laid out sideways.
        {"narrow",
         "Sample,SiO2\nA,50.1\nB,51.2\nC,49.9\nD,52.3\n",
         texts({"A", "B", "C", "D"}),
         texts({"SiO2"})},
        // Years over the names: a first line of numbers is no record when names follow.
        {"years",
         "1998,,2005,,\nSample,SiO2,TiO2,Na2O,K2O\nA,50,1,3,1\nB,51,1,3,1\n",
         texts({"A", "B"}),
         texts({"SiO2", "K2O"})},
        // Numbers in the header's line that name columns: a header, not a record.
        {"numbered",
         "Sample,SiO2,87Sr/86Sr,Na2O,K2O\nA,50,0.7035,3,1\nB,51,0.7041,3,1\n",
         texts({"A", "B"}),
         texts({"SiO2"})},
    };
    QTemporaryDir dir;
    for (const NearMiss& c : cases) {
        SCOPED_TRACE(c.stem);
        const EveryRoad roads = through_every_road(dir, QString::fromUtf8(c.stem), c.csv);
        EXPECT_TRUE(roads.review_blocking.isEmpty()) << roads.review_blocking.join(u'\n').toStdString();
        EXPECT_EQ(roads.datasets.size(), 6u);
        for (const auto& [road, dataset] : roads.datasets) {
            SCOPED_TRACE(road);
            EXPECT_EQ(names_of(dataset).join(u',').toStdString(), c.samples.join(u',').toStdString())
                << all_warnings(dataset).toStdString();
            for (const QString& column : c.columns)
                EXPECT_TRUE(dataset.imported_columns.contains(column)) << dataset.imported_columns.join(u',').toStdString();
            for (const char* part : {"turned", "no header row", "block beside"})
                EXPECT_FALSE(has_warning_containing(dataset, QString::fromUtf8(part))) << all_warnings(dataset).toStdString();
        }
    }
}

TEST(HeaderCases, TheReviewProposesEachLayoutAsItIsLaidOut)
{
    struct Proposal {
        const char* name;
        std::string csv;
        const char* orientation;
        std::int64_t header_start;
        std::int64_t header_depth;
        bool may_ask;  // whether the proposal may be marked ambiguous
    };
    std::string icpms = "Sample,Li7,Be9,B11,Na23,Mg24,Al27,K39,Ca43,Ti47,V51,Cr52,Mn55,Co59,Ni60,Cu63,Zn66,Rb85,Sr88,Ba137\n"
                        ",ppb,ppb,ppb,ppb,ppb,ppb,ppb,ppb,ppb,ppb,ppb,ppb,ppb,ppb,ppb,ppb,ppb,ppb,ppb\n";
    for (int s = 1; s <= 3; ++s) {
        icpms += "ICP-" + std::to_string(s);
        for (int a = 0; a < 19; ++a) icpms += "," + std::to_string(10 * s + a) + ".5";
        icpms += "\n";
    }
    const Proposal cases[] = {
        // Isotopes over a units row: a table in rows whose header has two lines.
        {"an instrument export with a units row", icpms, "samples_by_rows", 1, 2, false},
        // Names nobody knows over ion names: the first row heads three records.
        {"unknown words over ion names", "Station,Cation,Anion\nW1,Ca,HCO3\nW2,,SO4\nW3,Na,Cl\n", "samples_by_rows", 1, 1,
         true},
        // Elements down the first column under a title: read turned, the names in column A.
        {"a sideways table under a title",
         "Table 2. Whole-rock analyses,,,\n,,,\nSample,BAS-1,BAS-2,AND-1\nSiO2,49.1,48.7,58.3\nTiO2,1.8,1.9,0.9\n"
         "Na2O,2.6,2.5,3.6\nK2O,0.4,0.3,1.4\n",
         "samples_by_columns", 1, 1, true},
        // A header of conditions and oxides over runs whose names spell elements.
        {"thirty experiments", experiments_csv(30), "samples_by_rows", 1, 1, false},
        {"three hundred experiments", experiments_csv(300), "samples_by_rows", 1, 1, false},
    };
    QTemporaryDir dir;
    int n = 0;
    for (const Proposal& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = csv_as_workbook(dir, QStringLiteral("proposal%1.xlsx").arg(++n), c.csv);
        const WorkbookGrid grid = read_workbook_grid_fast(path);
        const LayoutAnalysis analysis = detect_layout_candidates(grid.sheets.front());
        ASSERT_NE(analysis.best(), nullptr);
        EXPECT_EQ(analysis.best()->orientation, QString::fromUtf8(c.orientation));
        EXPECT_EQ(analysis.best()->header_start, c.header_start);
        EXPECT_EQ(analysis.best()->header_depth, c.header_depth);
        if (!c.may_ask) {
            EXPECT_FALSE(analysis.ambiguous) << analysis.confidence;
        }
    }
}

// Where a table of a file ends, where another begins, and which way it is read: the
// cases at the very edge of each rule, read from real files through the roads a user
// takes (the quick import, the light reading of a workbook's rows, the Excel review's
// first proposal and its import).

#include "core/errors.h"
#include "data_io/entry/geochem_import.h"
#include "data_io/review/import_recipe.h"
#include "data_io/review/recipe_import.h"
#include "data_io/review/recipe_validation.h"
#include "data_io/readers/workbook_fast_reader.h"
#include "data_io/readers/workbook_grid.h"
#include "data_io/review/workbook_layout.h"
#include "data_io/review/workbook_schema.h"
#include "csv_roads.h"
#include "package_builder.h"
#include "qstring_printer.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <utility>
#include <string>
#include <vector>

using namespace varonite;
using namespace varonite::testing;

namespace {

// What the Excel review proposes for the one sheet of a workbook, and what importing
// that proposal gives.
struct Review : FirstSheetReview {
    WorkbookGrid grid;
};

Review review_of(const QString& path)
{
    Review out;
    out.grid = read_workbook_grid_fast(path);
    static_cast<FirstSheetReview&>(out) = review_first_sheet(out.grid, path);
    return out;
}

// A workbook as the quick import and the light reading of its rows take it.
struct Road {
    const char* name;
    std::vector<Dataset> read;
};

std::vector<Road> workbook_roads(const QString& book)
{
    std::vector<Road> roads;
    roads.push_back({"the quick import of the workbook", QuickImportSource(book).datasets()});
    roads.push_back({"the light reading of the workbook's rows", detail::datasets_from_xlsx_rows(book, std::nullopt)});
    return roads;
}

double value_of(const Dataset& dataset, const QString& name, const char* key)
{
    for (const SamplePtr& sample : dataset.samples)
        if (sample->name == name) {
            const auto it = sample->chemistry.find(QString::fromLatin1(key));
            return it == sample->chemistry.end() ? std::nan("") : it->second;
        }
    return std::nan("");
}

std::string lines_text(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) text += line + '\n';
    return text;
}

const QString kStackedWarning = QStringLiteral("hold another table under its own header");

}  // namespace

// A header given again halfway down the sheet, with no blank row before it, is a
// repeated header row, not a second table: every road reads every analysis, the
// quick workbook roads as the CSV road and the review do, whether the header is given
// again as written or in other letters, and however few the records above it.
TEST(TableEdges, AHeaderRepeatedWithoutABlankRowIsNoStackedTableOnAnyRoad)
{
    const std::vector<std::string> records{"A-1,50.1,1.1,3.1,0.4", "A-2,51.2,1.2,3.2,0.5", "A-3,52.3,1.3,3.3,0.6",
                                           "A-4,53.4,1.4,3.4,0.7", "A-5,54.5,1.5,3.5,0.8"};
    const std::pair<const char*, double> analyses[] = {{"A-1", 50.1}, {"A-2", 51.2}, {"A-3", 52.3}, {"A-4", 53.4},
                                                       {"A-5", 54.5}};
    struct Case {
        std::size_t above;     // records above the repeated header
        std::size_t count;     // records in all
        const char* repeated;  // the header given again
    };
    const Case cases[] = {
        {3, 5, "Sample,SiO2,TiO2,Na2O,K2O"},
        {2, 4, "Sample,SiO2,TiO2,Na2O,K2O"},
        {2, 4, "SAMPLE,SIO2,TIO2,NA2O,K2O"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.above) + " records, then " + c.repeated);
        std::vector<std::string> lines{"Sample,SiO2,TiO2,Na2O,K2O"};
        for (std::size_t r = 0; r < c.count; ++r) {
            if (r == c.above) lines.push_back(c.repeated);
            lines.push_back(records[r]);
        }
        const std::string csv = lines_text(lines);
        // Every analysis is read, with its own values, whatever becomes of the repeated
        // header row itself.
        const auto expect_every_analysis = [&](const Dataset& read) {
            EXPECT_EQ(read.samples.size(), c.count) << names_of(read).join(u',').toStdString();
            for (std::size_t r = 0; r < c.count; ++r)
                EXPECT_EQ(value_of(read, QString::fromLatin1(analyses[r].first), "SiO2"), analyses[r].second)
                    << analyses[r].first << " among " << names_of(read).join(u',').toStdString();
        };
        QTemporaryDir dir;
        const QString stem = QStringLiteral("repeated%1").arg(++n);
        const QString book = csv_as_workbook(dir, stem + QStringLiteral(".xlsx"), csv);
        std::vector<Road> roads = workbook_roads(book);
        roads.push_back({"the quick import of the CSV",
                         QuickImportSource(write_csv(dir, stem + QStringLiteral(".csv"), csv)).datasets()});
        for (const Road& road : roads) {
            SCOPED_TRACE(road.name);
            ASSERT_EQ(road.read.size(), 1u);
            expect_every_analysis(road.read.front());
            EXPECT_FALSE(has_warning_containing(road.read.front(), kStackedWarning))
                << road.read.front().warnings.join(u'\n').toStdString();
        }
        const Review review = review_of(book);
        ASSERT_TRUE(review.errors.isEmpty()) << review.errors.join(u'\n').toStdString();
        EXPECT_TRUE(review.analysis.stacked_tables.empty());
        ASSERT_NE(review.analysis.best(), nullptr);
        EXPECT_EQ(review.analysis.best()->header_start, 1);
        ASSERT_EQ(review.datasets.size(), 1u);
        expect_every_analysis(review.datasets.front());
    }
}

// Two recipes of one sheet never read the same row, not even one: the first table's
// reading taken one row further, onto the header of the table stacked under it, is
// refused, and nothing is imported.
TEST(TableEdges, TwoRecipesOfOneSheetThatShareARowAreRefused)
{
    const std::string csv = lines_text({"Sample,SiO2,TiO2,Na2O,K2O", "A-1,50.1,1.1,3.1,0.4", "A-2,51.2,1.2,3.2,0.5",
                                        ",,,,", "Sample,MgO,SiO2,Na2O,K2O", "B-1,8.06,50.5,2.8,0.4",
                                        "B-2,7.5,51.3,2.9,0.5"});
    QTemporaryDir dir;
    const QString book = csv_as_workbook(dir, QStringLiteral("stacked.xlsx"), csv);
    const Review review = review_of(book);
    ASSERT_TRUE(review.errors.isEmpty()) << review.errors.join(u'\n').toStdString();
    ASSERT_EQ(review.recipes.size(), 2u);
    ASSERT_EQ(review.recipes[1].header_start, 5);
    ASSERT_EQ(review.datasets.size(), 2u);

    std::vector<ImportRecipe> overlapping = review.recipes;
    overlapping[0].record_positions.push_back(overlapping[1].header_start);
    ASSERT_TRUE(validate_import_recipe(overlapping[0], &review.grid.sheets.front()).isEmpty());
    try {
        const std::vector<Dataset> read = import_excel_with_recipes(book, overlapping, {.workbook = &review.grid});
        ADD_FAILURE() << "two recipes sharing row 5 were taken, giving " << read.size() << " datasets";
    } catch (const ImportRecipeError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("More than one recipe targets sheet 'Datos'."));
    }
}

// Under a blank row, a row of texts whose header names two known columns starts a table
// of its own, on every road: the quick roads read it as a dataset of its own and say
// so, as the review imports it, so its MgO is never read as the first table's SiO2. A
// row that names one known column starts none: its rows stay in the table.
TEST(TableEdges, ATableUnderABlankRowStartsWhereItsHeaderNamesTwoKnownColumnsNotOne)
{
    struct Case {
        const char* header;
        bool starts_a_table;
    };
    for (const Case& c : {Case{"Sample,MgO", true}, Case{"Sample,Remark", false}}) {
        SCOPED_TRACE(c.header);
        const std::string csv = lines_text({"Sample,SiO2,TiO2,Na2O,K2O", "A-1,50.1,1.1,3.1,0.4", "A-2,51.2,1.2,3.2,0.5",
                                            ",,,,", c.header, "B-1,8.06", "B-2,7.5"});
        QTemporaryDir dir;
        const QString book = csv_as_workbook(dir, QStringLiteral("stacked.xlsx"), csv);
        const std::vector<Road> roads = workbook_roads(book);
        for (const Road& road : roads) {
            SCOPED_TRACE(road.name);
            ASSERT_EQ(road.read.size(), c.starts_a_table ? 2u : 1u);
            const Dataset& read = road.read.front();
            if (c.starts_a_table) {
                EXPECT_EQ(value_of(road.read.back(), QStringLiteral("B-1"), "MgO"), 8.06);
            }
            EXPECT_EQ(value_of(read, QStringLiteral("A-2"), "SiO2"), 51.2);
            EXPECT_EQ(has_warning_containing(read, QStringLiteral("Rows 5 to 7 ") + kStackedWarning), c.starts_a_table)
                << read.warnings.join(u'\n').toStdString();
            EXPECT_EQ(names_of(read).contains(QStringLiteral("B-1")), !c.starts_a_table)
                << names_of(read).join(u',').toStdString();
        }
        const Review review = review_of(book);
        ASSERT_TRUE(review.errors.isEmpty()) << review.errors.join(u'\n').toStdString();
        ASSERT_FALSE(review.datasets.empty());
        EXPECT_EQ(value_of(review.datasets.front(), QStringLiteral("A-2"), "SiO2"), 51.2);
        EXPECT_EQ(names_of(review.datasets.front()).contains(QStringLiteral("B-1")), !c.starts_a_table)
            << names_of(review.datasets.front()).join(u',').toStdString();
        ASSERT_EQ(review.datasets.size(), c.starts_a_table ? 2u : 1u);
        if (c.starts_a_table) {
            const Dataset& second = review.datasets[1];
            EXPECT_EQ(names_of(second).join(u','), QStringLiteral("B-1,B-2"));
            EXPECT_EQ(value_of(second, QStringLiteral("B-1"), "MgO"), 8.06);
            EXPECT_TRUE(std::isnan(value_of(second, QStringLiteral("B-1"), "SiO2")));
        } else {
            EXPECT_TRUE(names_of(review.datasets.front()).contains(QStringLiteral("B-1")));
        }
    }
}

// A CSV whose first column happens to name as many known columns as its first line
// does (samples named Na, K, Ne, Cl under a header of four known columns) is a table in
// rows, not one laid out sideways: it is read as it stands.
TEST(TableEdges, ACsvWhoseFirstColumnNamesAsManyColumnsAsItsFirstLineIsNotTurned)
{
    const std::string csv = lines_text({"Sample,Group,Unit,SiO2,Comment", "Na,G1,U1,50.1,fresh", "K,G1,U1,51.1,fresh",
                                        "Ne,G2,U1,52.1,altered", "Cl,G2,U2,53.1,fresh"});
    QTemporaryDir dir;
    const std::vector<Dataset> read = QuickImportSource(write_csv(dir, QStringLiteral("rows.csv"), csv)).datasets();
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(names_of(read.front()).join(u','), QStringLiteral("Na,K,Ne,Cl"));
    EXPECT_EQ(value_of(read.front(), QStringLiteral("Ne"), "SiO2"), 52.1);
    EXPECT_FALSE(has_warning_containing(read.front(), QStringLiteral("read turned")))
        << read.front().warnings.join(u'\n').toStdString();
}

// A short table of two or three columns of numbers under one header row: its reading
// in rows is held less sure than a sideways one (each row a field), but by less than a
// tenth, and a reading in rows under a top header comes first there.
TEST(TableEdges, AShortTableOfNumbersUnderAHeaderRowIsProposedInRows)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;
    };
    std::vector<std::string> spinels{"Mg#,Cr2O3"};
    std::vector<std::string> with_forsterite{"Mg#,Cr2O3,Fo"};
    for (int i = 0; i < 10; ++i) {
        spinels.push_back(std::to_string(75 + i % 10) + ".5,0.0" + std::to_string(1 + i % 9));
        with_forsterite.push_back(spinels.back() + "," + std::to_string(80 + i % 7) + ".1");
    }
    for (const Case& c : {Case{"two columns, ten analyses", spinels}, Case{"three columns, ten analyses", with_forsterite}}) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const Review review = review_of(csv_as_workbook(dir, QStringLiteral("short.xlsx"), lines_text(c.lines)));
        ASSERT_NE(review.analysis.best(), nullptr);
        const LayoutCandidate& best = *review.analysis.best();
        EXPECT_EQ(best.orientation.toStdString(), "samples_by_rows");
        EXPECT_EQ(best.header_start, 1);
        EXPECT_EQ(best.record_count(), 10);
        ASSERT_TRUE(review.errors.isEmpty()) << review.errors.join(u'\n').toStdString();
        ASSERT_EQ(review.datasets.size(), 1u);
        EXPECT_EQ(review.datasets.front().samples.size(), 10u);
    }
}

// In a small table of melt inclusions in rows, each host mineral named on exactly two
// rows: read sideways that column would name a field per mineral (OLIVINE as Ol,
// NEPHELINE as Ne), but a name given on two rows is a column's value, so the table is
// proposed in rows and its eight inclusions imported.
TEST(TableEdges, ANameGivenOnTwoRowsOfASmallTableIsAValueNotAFieldName)
{
    const char* const minerals[] = {"OLIVINE", "NEPHELINE", "QUARTZ", "CLINOPYROXENE"};
    std::vector<std::string> lines{"Sample,Host mineral,SiO2,H2O"};
    for (int i = 0; i < 8; ++i)
        lines.push_back("MI-" + std::to_string(i + 1) + "," + minerals[i % 4] + "," + std::to_string(45 + i) + ".2,0."
                        + std::to_string(1 + i));
    QTemporaryDir dir;
    const Review review = review_of(csv_as_workbook(dir, QStringLiteral("inclusions.xlsx"), lines_text(lines)));
    ASSERT_NE(review.analysis.best(), nullptr);
    EXPECT_EQ(review.analysis.best()->orientation.toStdString(), "samples_by_rows");
    EXPECT_EQ(review.analysis.best()->record_count(), 8);
    ASSERT_TRUE(review.errors.isEmpty()) << review.errors.join(u'\n').toStdString();
    ASSERT_EQ(review.datasets.size(), 1u);
    EXPECT_EQ(review.datasets.front().samples.size(), 8u);
    EXPECT_EQ(value_of(review.datasets.front(), QStringLiteral("MI-8"), "SiO2"), 52.2);
}


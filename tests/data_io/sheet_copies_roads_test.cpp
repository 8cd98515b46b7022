// A worksheet that repeats another's analyses, each on several rows, is a copy: on every
// road of a workbook it is imported once, with a word naming the sheet it repeats, beside
// the sheets that only look like it (a clean copy, a sheet that shares some rows, a sheet of
// other analyses), which are read as they stand.

#include "table_roads.h"

#include "data_io/entry/geochem_import.h"
#include "data_io/kinds/sheet_copies.h"
#include "data_io/readers/workbook_fast_reader.h"
#include "data_io/review/review_proposal.h"
#include "qstring_printer.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <charconv>
#include <tuple>
#include <string>
#include <vector>

using namespace varonite;
using namespace varonite::testing::table_roads;

namespace {

const std::vector<std::string> kHeader{"Sample", "SiO2", "TiO2", "Al2O3", "MgO", "CaO"};

// Locale-free: the suite runs under a decimal-comma locale too.
std::string figure(double value, int digits = 15)
{
    char text[40];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, digits).ptr;
    return std::string(text, end);
}

// Glass means of a run: figures of many digits, as a program writes a double.
std::vector<std::string> glass(int k, int digits = 17, double off = 0.0)
{
    std::vector<std::string> row{"G-" + std::to_string(k + 1)};
    for (const double value : {47.611969189451 + 0.731 * k, 2.0837719 + 0.0123 * k, 14.30281 - 0.117 * k,
                               7.02867722446143 - 0.21 * k, 11.4003 - 0.09 * k})
        row.push_back(figure(value * (1.0 + off), digits));
    return row;
}

Rows glasses(int count)
{
    Rows rows{kHeader};
    for (int k = 0; k < count; ++k) rows.push_back(glass(k));
    return rows;
}

// A join: each glass on `times` rows, beside a cpx run of its own, the figures written
// again by another program (fifteen digits).
Rows pairs(int count, int times, bool one_of_its_own = false)
{
    Rows rows{{"Run", "Sample", "SiO2", "TiO2", "Al2O3", "MgO", "CaO", "SiO2_Cpx"}};
    for (int k = 0; k < count; ++k)
        for (int t = 0; t < times; ++t) {
            std::vector<std::string> row = glass(k, 15);
            row.insert(row.begin(), "C" + std::to_string(t + 1));
            row.push_back(figure(50.1 + t));
            rows.push_back(row);
        }
    if (one_of_its_own) rows.back()[2] = figure(55.5);
    return rows;
}

std::size_t samples_of_sheet(const FileRoad& road, const QString& sheet)
{
    std::size_t n = 0;
    for (const Dataset& dataset : road.datasets)
        if (dataset.source_sheet_name == sheet) n += dataset.samples.size();
    return n;
}

}  // namespace

TEST(SheetCopies, ASheetThatRepeatsAnothersAnalysesIsImportedOnce)
{
    struct Case {
        std::string what;
        std::vector<std::pair<std::string, Rows>> sheets;
        std::size_t pairs_samples;  // what the second sheet imports
        bool copy;
    };
    std::vector<Case> cases;
    cases.push_back({"a join of each glass on four rows", {{"Glass", glasses(6)}, {"Pairs", pairs(6, 4)}}, 0, true});
    cases.push_back({"the join before the sheet it repeats", {{"Pairs", pairs(6, 4)}, {"Glass", glasses(6)}}, 0, true});
    // The neighbours: each glass once (a clean copy), a row of its own, other analyses.
    cases.push_back({"a clean copy, each analysis once", {{"Glass", glasses(6)}, {"Pairs", pairs(6, 1)}}, 6, false});
    cases.push_back({"a join with one analysis of its own", {{"Glass", glasses(6)}, {"Pairs", pairs(6, 4, true)}}, 24,
                     false});
    Rows others{kHeader};
    for (int k = 0; k < 24; ++k) others.push_back(glass(k + 10));
    cases.push_back({"a sheet of other analyses", {{"Glass", glasses(6)}, {"Pairs", others}}, 24, false});
    // Figures that agree to the ninth digit are one analysis; to the fourth or the
    // eighth, another's.
    for (const auto& [what, off, copy] : std::vector<std::tuple<std::string, double, bool>>{
             {"a join whose figures agree to the twelfth digit", 1e-12, true},
             {"a sheet of other analyses agreeing to the eighth digit", 1e-8, false},
             {"a sheet of other analyses agreeing to the fourth digit", 1e-6, false}}) {
        Rows near{{"Run", "Sample", "SiO2", "TiO2", "Al2O3", "MgO", "CaO"}};
        for (int k = 0; k < 6; ++k)
            for (int t = 0; t < 4; ++t) {
                // The same glasses, each figure off by a share of itself.
                std::vector<std::string> row = glass(k, 17, off);
                row.insert(row.begin(), "C" + std::to_string(t + 1));
                near.push_back(row);
            }
        cases.push_back({what, {{"Glass", glasses(6)}, {"Pairs", near}}, copy ? 0u : 24u, copy});
    }
    // Analyses that share two figures alone with the other sheet's (a third key one
    // analysis gives) are no copy of them.
    {
        Rows two{{"Sample", "SiO2", "MgO", "CaO"}};
        Rows joined{{"Run", "Sample", "SiO2", "MgO", "CaO"}};
        for (int k = 0; k < 6; ++k) {
            const std::vector<std::string> g = glass(k);
            two.push_back({g[0], g[1], g[4], k == 0 ? g[5] : ""});
            for (int t = 0; t < 4; ++t) joined.push_back({"C" + std::to_string(t + 1), g[0], g[1], g[4], k == 0 ? g[5] : ""});
        }
        cases.push_back({"analyses of two figures shared", {{"Glass", two}, {"Pairs", joined}}, 24, false});
    }
    // A single sheet repeating its own analyses is no copy of another.
    cases.push_back({"the repeats alone", {{"Pairs", pairs(6, 4)}}, 24, false});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = write_sheets(dir, QStringLiteral("copies.xlsx"), c.sheets);
        for (const FileRoad& road : every_road_of_file(path)) {
            SCOPED_TRACE(traced(road));
            EXPECT_EQ(samples_of_sheet(road, QStringLiteral("Pairs")), c.pairs_samples);
            if (c.sheets.size() > 1 && c.sheets[1].first == "Pairs" && c.sheets[0].first == "Glass") {
                EXPECT_EQ(samples_of_sheet(road, QStringLiteral("Glass")), 6u);
            }
            EXPECT_EQ(says(road, QStringLiteral("repeats the analyses of worksheet 'Glass'")), c.copy);
        }
    }
}

// The word names the copy's rows and the analyses of the other sheet they give, each
// counted once.
TEST(SheetCopies, TheWordCountsTheCopysRowsAndTheAnalysesTheyGive)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = write_sheets(dir, QStringLiteral("copies.xlsx"), {{"Glass", glasses(6)}, {"Pairs", pairs(6, 4)}});
    for (const FileRoad& road : every_road_of_file(path)) {
        SCOPED_TRACE(traced(road));
        if (road.name == "review") {
            ASSERT_EQ(road.left_out.size(), 1);
            EXPECT_TRUE(road.left_out.front().contains(QStringLiteral(" 24 "))) << road.left_out.front().toStdString();
            EXPECT_TRUE(road.left_out.front().contains(QStringLiteral(" 6 "))) << road.left_out.front().toStdString();
            continue;
        }
        std::vector<ImportFinding> copies;
        for (const Dataset& dataset : road.datasets)
            for (const ImportFinding& finding : findings_of(dataset))
                if (finding.code == FindingCode::SheetCopy) copies.push_back(finding);
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(copies.front().count, 24);
        EXPECT_TRUE(copies.front().values.contains(QStringLiteral("24")));
        EXPECT_TRUE(copies.front().values.contains(QStringLiteral("6")));
        EXPECT_LT(copies.front().values.indexOf(QStringLiteral("24")), copies.front().values.indexOf(QStringLiteral("6")));
    }
}

// The user may still choose the copy: imported alone, or ticked alone in the review, it is
// read as it stands.
TEST(SheetCopies, ACopyChosenWithoutTheSheetItRepeatsIsImported)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = write_sheets(dir, QStringLiteral("copies.xlsx"), {{"Glass", glasses(6)}, {"Pairs", pairs(6, 4)}});
    std::size_t chosen = 0;
    for (const Dataset& dataset : parse_selected_excel_sheets(path, {QStringLiteral("Pairs")}))
        chosen += dataset.samples.size();
    EXPECT_EQ(chosen, 24u);

    const WorkbookGrid grid = read_workbook_grid_fast(path);
    const WorkbookProposal proposal = propose_workbook(grid);
    ASSERT_EQ(proposal.left_out_as_copies.size(), 1u);
    EXPECT_EQ(proposal.left_out_as_copies.front().first, 1u);
    EXPECT_TRUE(proposal.left_out_as_copies.front().second.contains(QStringLiteral("Include it to import it again")));
    EXPECT_FALSE(proposal.states[1].included);
    ASSERT_TRUE(proposal.sheets[0].recipe && proposal.sheets[1].recipe);
    // Ticked alone, or both ticked by the user: the review's rule asks only of what is ticked.
    EXPECT_TRUE(sheets_left_out_as_copies(grid, {nullptr, &*proposal.sheets[1].recipe}).empty());
    EXPECT_EQ(sheets_left_out_as_copies(grid, {&*proposal.sheets[0].recipe, &*proposal.sheets[1].recipe}).size(), 1u);
}

// The rule itself: figures agree to nine digits; an analysis of fewer than three figures
// shared, or one not found, makes no copy.
TEST(SheetCopies, TheRuleReadsTheFiguresBothSheetsGive)
{
    using detail::SheetFigures;
    const auto analysis = [](double a, double b, double c) {
        return std::vector<std::pair<QString, double>>{{"SiO2", a}, {"MgO", b}, {"CaO", c}};
    };
    SheetFigures original{QStringLiteral("A"), {analysis(47.1, 7.2, 11.3), analysis(48.1, 6.2, 10.3)}};
    SheetFigures join{QStringLiteral("B"), {}};
    for (int t = 0; t < 3; ++t) {
        join.analyses.push_back(analysis(47.1000000001, 7.2, 11.3));
        join.analyses.push_back(analysis(48.1, 6.2, 10.3));
    }
    auto copies = detail::tables_repeating_others({original, join});
    ASSERT_TRUE(copies[1].has_value());
    EXPECT_FALSE(copies[0].has_value());
    EXPECT_EQ(copies[1]->of, 0u);
    EXPECT_EQ(copies[1]->rows, 6);
    EXPECT_EQ(copies[1]->distinct, 2);

    // Two sheets that repeat each other: the first stays, the second is its copy.
    SheetFigures again = join;
    again.sheet = QStringLiteral("C");
    copies = detail::tables_repeating_others({join, again});
    EXPECT_FALSE(copies[0].has_value());
    ASSERT_TRUE(copies[1].has_value());
    EXPECT_EQ(copies[1]->of, 0u);
    // A copy is never the sheet another is left out for.
    copies = detail::tables_repeating_others({original, join, again});
    EXPECT_FALSE(copies[0].has_value());
    ASSERT_TRUE(copies[1].has_value() && copies[2].has_value());
    EXPECT_EQ(copies[2]->of, 0u);

    SheetFigures other_figure = join;
    other_figure.analyses.back() = analysis(48.1, 6.2, 10.4);
    EXPECT_FALSE(detail::tables_repeating_others({original, other_figure})[1].has_value());

    SheetFigures two_figures = join;
    for (auto& each : two_figures.analyses) each.pop_back();
    EXPECT_FALSE(detail::tables_repeating_others({original, two_figures})[1].has_value());
}

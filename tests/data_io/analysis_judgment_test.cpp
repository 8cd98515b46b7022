// The judgments of a reading at the edges of their bounds: bare major elements read as
// the oxides they head (the sums' band, the elements' veto, the columns and rows that
// settle it), a column of texts alone, and the units read by what analyses add up to
// (bare elements with their LOI, a probe's total, a sum written with its unit).

#include "data_io/builder/analysis_judgment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

using namespace varonite;
using namespace varonite::detail;

namespace {

struct SymbolsCase {
    const char* name;
    std::vector<const char*> symbols;
    std::vector<std::vector<double>> rows;  // NaN: no figure
    QStringList others;
    bool oxides;
};

std::optional<OxidesUnderSymbols> judged(const SymbolsCase& c)
{
    std::vector<OxideColumn> columns;
    for (std::size_t k = 0; k < c.symbols.size(); ++k)
        columns.push_back({static_cast<std::int64_t>(k), QString::fromLatin1(c.symbols[k])});
    const ReadNumber number = [&](std::size_t row, std::int64_t position) {
        return c.rows[row][static_cast<std::size_t>(position)];
    };
    return oxides_under_symbols(columns, 0, c.rows.size(), number, c.others);
}

}  // namespace

TEST(AnalysisJudgment, BareMajorElementsAreTheirOxidesOnlyWithinTheBandAndPastTheVeto)
{
    const double none = std::nan("");
    const std::vector<SymbolsCase> cases{
        {"an olivine's spot", {"Mg", "Si", "Fe", "Ni"}, {{50.01, 40.36, 8.91, 0.43}}, {}, true},
        {"the band's lower edge, 85", {"Mg", "Si", "Fe", "Ca"}, {{40.0, 40.0, 4.0, 1.0}}, {}, true},
        {"just below it", {"Mg", "Si", "Fe", "Ca"}, {{40.0, 40.0, 3.9, 1.0}}, {}, false},
        {"the band's upper edge, 105", {"Mg", "Si", "Fe", "Ca"}, {{50.0, 45.0, 9.0, 1.0}}, {}, true},
        {"just above it", {"Mg", "Si", "Fe", "Ca"}, {{50.0, 45.0, 9.1, 1.0}}, {}, false},
        // 86 as figures, but as the elements' wt.% the oxides would add up to 111, which an
        // analysis may: no evidence that they are oxides.
        {"oxides an analysis could hold as elements", {"Si", "Fe", "Mn", "Ni"}, {{1.0, 30.0, 30.0, 25.0}}, {}, false},
        {"three symbols", {"Mg", "Si", "Fe"}, {{50.0, 40.0, 9.0}}, {}, false},
        {"no silicon", {"Mg", "Al", "Fe", "Cr"}, {{15.0, 25.0, 20.0, 40.0}}, {}, false},
        // A water laboratory's cations in mg/L with its dissolved silica: no silicate's frame.
        {"a water's bare cations", {"Ca", "Mg", "Na", "K", "Si", "Fe", "Mn"}, {{46.0, 15.0, 25.0, 4.0, 8.0, 0.05, 0.01}}, {}, false},
        {"a glass's oxides with its alumina", {"Si", "Al", "Fe", "Mg", "Ca", "Na", "K"}, {{50.1, 15.2, 9.1, 8.0, 11.2, 3.0, 1.0}}, {}, true},
        {"little silica, with alumina", {"Si", "Al", "Mg", "Ca"}, {{20.0, 30.0, 20.0, 25.0}}, {}, true},
        {"a symbol no oxide stands for", {"Mg", "Si", "Fe", "S"}, {{50.0, 40.0, 9.0, 0.5}}, {}, false},
        {"beside a major oxide", {"Mg", "Si", "Fe", "Ni"}, {{50.0, 40.0, 9.0, 0.4}}, {"TiO2"}, false},
        {"beside a water's anion", {"Mg", "Si", "Fe", "Ni"}, {{50.0, 40.0, 9.0, 0.4}}, {"SO4"}, false},
        {"four rows in five within the band",
         {"Mg", "Si", "Fe", "Ni"},
         {{50.0, 40.0, 9.0, 0.4}, {49.0, 40.5, 9.1, 0.4}, {50.5, 40.1, 8.8, 0.4}, {49.8, 40.2, 9.0, 0.4}, {20.0, 20.0, 5.0, 0.1}},
         {},
         true},
        {"three rows in five",
         {"Mg", "Si", "Fe", "Ni"},
         {{50.0, 40.0, 9.0, 0.4}, {49.0, 40.5, 9.1, 0.4}, {50.5, 40.1, 8.8, 0.4}, {20.0, 20.0, 5.0, 0.1}, {20.0, 20.0, 5.0, 0.1}},
         {},
         false},
        // A row of fewer than three figures is not counted at all.
        {"a row of two figures passed over",
         {"Mg", "Si", "Fe", "Ni"},
         {{50.0, 40.0, 9.0, 0.4}, {none, 3.0, none, 0.1}},
         {},
         true},
    };
    for (const SymbolsCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<OxidesUnderSymbols> result = judged(c);
        ASSERT_EQ(result.has_value(), c.oxides);
        if (!result) continue;
        EXPECT_EQ(result->oxides.size(), static_cast<qsizetype>(c.symbols.size()));
        EXPECT_GT(result->as_elements, 120.0);
    }
    const std::optional<OxidesUnderSymbols> olivine = judged(cases.front());
    ASSERT_TRUE(olivine);
    EXPECT_EQ(olivine->oxides, (QStringList{"MgO", "SiO2", "FeOT", "NiO"}));
    EXPECT_NEAR(olivine->median, 99.71, 1e-9);
    // MgO 82.93, SiO2 86.34, FeO 11.46, NiO 0.55 of the elements' wt.%.
    EXPECT_NEAR(olivine->as_elements, 181.28, 0.05);
}

TEST(AnalysisJudgment, AColumnHoldsTextsAloneOnlyWhereNoRowGivesAFigure)
{
    struct Case {
        const char* name;
        std::vector<std::optional<std::string>> cells;  // none: empty; "#": a number cell
        bool alone;
        const char* first_text;
    };
    const std::vector<Case> cases{
        {"flags", {"Y", "N", std::nullopt, "Y"}, true, "Y"},
        {"a flag and a mark of no value: half the written cells", {"n.d.", "Y"}, true, "Y"},
        {"a flag among marks of no value", {"n.d.", "Y", "n.d."}, false, "Y"},
        {"a number cell among the texts", {"Y", "#", "N"}, false, "Y"},
        {"a figure written as text", {"Y", "0.5"}, false, "Y"},
        {"a below-detection text is a figure", {"Y", "<0.1"}, false, "Y"},
        {"a units row's unit and limit are no texts of it", {"ppb", "0.08 ppb", "n.d."}, false, ""},
        {"empty", {std::nullopt, std::nullopt}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TextsOfAColumn texts = texts_of_a_column(
            0, c.cells.size(),
            [&](std::size_t row) -> std::optional<QString> {
                if (!c.cells[row]) return std::nullopt;
                if (*c.cells[row] == "#") return QString();
                return QString::fromStdString(*c.cells[row]);
            },
            [](const QString& text) { return text == u"0.5" || text == u"<0.1"; });
        EXPECT_EQ(texts.texts_alone(), c.alone);
        if (!texts.figure) {
            EXPECT_EQ(texts.first_text, QString::fromLatin1(c.first_text));
        }
    }
}

namespace {

// A table's figures by row and column, NaN for none, as the judgments read them.
ReadNumber figures_of(const std::vector<std::vector<double>>& rows)
{
    return [&rows](std::size_t row, std::int64_t position) { return rows[row][static_cast<std::size_t>(position)]; };
}

// An element's wt.% as its oxide's, by the published atomic weights (O 15.999).
double as_oxide(double percent, double weight, int cations, int oxygens)
{
    return percent * (cations * weight + oxygens * 15.999) / (cations * weight);
}

}  // namespace

// Bare major elements with their loss on ignition: wt.% where the oxides and the LOI add
// up to 95-103 in four rows in five, nothing otherwise.
TEST(AnalysisJudgment, ElementsWhoseOxidesMakeAHundredWithTheLoiOnlyWithinTheBand)
{
    // Si 10, Al 2, Ca 30, Mg 1 as oxides: the LOI is what each row's sum needs beside them.
    const double oxides = as_oxide(10.0, 28.085, 1, 2) + as_oxide(2.0, 26.982, 2, 3) + as_oxide(30.0, 40.078, 1, 1)
                          + as_oxide(1.0, 24.305, 1, 1);
    const std::vector<OxideColumn> columns{{0, "Si"}, {1, "Al"}, {2, "Ca"}, {3, "Mg"}};
    const auto rows_summing_to = [&](std::vector<double> sums) {
        std::vector<std::vector<double>> rows;
        for (const double sum : sums) rows.push_back({10.0, 2.0, 30.0, 1.0, sum - oxides});
        return rows;
    };
    struct Case {
        const char* name;
        std::vector<double> sums;
        QStringList others;
        bool wt_percent;
    };
    const std::vector<Case> cases{
        {"just inside the lower edge, 95", {95.05, 95.05, 95.05}, {}, true},
        {"just below it", {94.95, 94.95, 94.95}, {}, false},
        {"just inside the upper edge, 103", {102.95, 102.95, 102.95}, {}, true},
        {"just above it", {103.05, 103.05, 103.05}, {}, false},
        {"four rows in five", {99.0, 99.5, 100.0, 98.7, 60.0}, {}, true},
        {"three rows in five", {99.0, 99.5, 100.0, 60.0, 60.0}, {}, false},
        {"beside a major oxide", {99.0, 99.0, 99.0}, {"TiO2"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::vector<double>> rows = rows_summing_to(c.sums);
        const auto judged = elements_of_their_oxides(columns, 4, 0, rows.size(), figures_of(rows), c.others);
        EXPECT_EQ(judged.has_value(), c.wt_percent);
    }
    // Without silicon, or with three symbols, the same sums say nothing.
    const std::vector<std::vector<double>> rows = rows_summing_to({99.0, 99.0, 99.0});
    EXPECT_FALSE(elements_of_their_oxides({{1, "Al"}, {2, "Ca"}, {3, "Mg"}, {0, "Fe"}}, 4, 0, 3, figures_of(rows), {}));
    EXPECT_FALSE(elements_of_their_oxides({{0, "Si"}, {1, "Al"}, {2, "Ca"}}, 4, 0, 3, figures_of(rows), {}));
}

// A probe's total tells a chlorine's unit only to 0.006, and only where the other unit
// does not add up.
TEST(AnalysisJudgment, ATotalTellsATermsUnitOnlyWithinItsRounding)
{
    const std::vector<OxideColumn> oxides{{0, "SiO2"}, {1, "Al2O3"}, {2, "FeO"}, {3, "MgO"}, {4, "CaO"}};
    const std::vector<OxideColumn> chlorine{{5, "Cl"}};
    const auto judged = [&](double off, double chlorine_figure) {
        std::vector<std::vector<double>> rows;
        for (const double silica : {50.0, 51.0, 49.5, 50.5})
            rows.push_back({silica, 15.0, 10.0, 8.0, 10.0, chlorine_figure, silica + 43.0 + chlorine_figure + off});
        return units_by_the_total(oxides, chlorine, 6, 0, rows.size(), figures_of(rows)).front();
    };
    EXPECT_EQ(judged(0.0055, 0.05), TotalTermUnit::wt_percent);
    EXPECT_EQ(judged(0.0065, 0.05), TotalTermUnit::undecided);
    // 500 written in ppm is 0.05 wt.%, which is what the total adds.
    EXPECT_EQ(judged(-500.0 + 0.05, 500.0), TotalTermUnit::ppm);
    // Figures too small for either unit to show in the total tell nothing.
    EXPECT_EQ(judged(0.0, 0.001), TotalTermUnit::undecided);
}

// A column that writes its unit is the sum of two others to half a per cent of itself
// (a thousandth at least), in four rows in five.
TEST(AnalysisJudgment, AWrittenSumsTermsAreItsOnlyWithinHalfAPerCent)
{
    const auto found = [](double off) {
        std::vector<std::vector<double>> rows;
        for (const double a : {4.0, 5.0, 6.0, 7.0}) rows.push_back({(a + 6.0) * (1.0 + off), a, 6.0, 3.0});
        return written_sums({0}, {1, 2, 3}, 0, rows.size(), figures_of(rows));
    };
    const std::vector<WrittenSum> inside = found(0.0049);
    ASSERT_EQ(inside.size(), 1u);
    EXPECT_EQ(inside.front().terms, (std::vector<std::size_t>{0, 1}));
    EXPECT_TRUE(found(0.0051).empty());
}

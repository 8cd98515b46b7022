// The judgments of a reading at the edges of their bounds: bare major elements read as
// the oxides they head (the sums' band, the elements' veto, the columns and rows that
// settle it), and a column of texts alone.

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

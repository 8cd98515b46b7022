// The judgments of a reading where one bound, one share or one column of iron decides:
// the bands a row's oxides add up to, the share of rows that settles a kind, the iron
// summed once, iron given twice, a spectrum's fewest channels and the veto on bare
// elements read as oxides.

#include "data_io/builder/analysis_judgment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

using namespace varonite;
using namespace varonite::detail;

namespace {

using Rows = std::vector<std::vector<double>>;

ReadNumber reader_of(const Rows& rows)
{
    return [&rows](std::size_t row, std::int64_t position) { return rows[row][static_cast<std::size_t>(position)]; };
}

std::vector<OxideColumn> columns_of(const std::vector<const char*>& variables)
{
    std::vector<OxideColumn> columns;
    for (std::size_t k = 0; k < variables.size(); ++k)
        columns.push_back({static_cast<std::int64_t>(k), QString::fromLatin1(variables[k])});
    return columns;
}

const char* name_of(OxideFigures figures)
{
    switch (figures) {
    case OxideFigures::undecided: return "undecided";
    case OxideFigures::analyses: return "analyses";
    case OxideFigures::fractions: return "fractions";
    case OxideFigures::few_percent: return "few_percent";
    case OxideFigures::other: return "other";
    }
    return "?";
}

}  // namespace

TEST(SlipsJudgment, ARowsSumFallsInOneBandWhoseEdgesHold)
{
    struct Case {
        std::vector<double> sums;
        OxideFigures figures;
    };
    const std::vector<Case> cases{
        // Fractions about 1, each edge and just past it.
        {{0.84}, OxideFigures::other},
        {{0.86}, OxideFigures::fractions},
        {{0.91, 0.88, 1.12, 1.13}, OxideFigures::fractions},
        {{1.14}, OxideFigures::fractions},
        // A few per cent: an S.D. block's 1.2 and 4.2 as much as its 19.9.
        {{1.16}, OxideFigures::few_percent},
        {{1.2, 4.2, 3.1, 2.5}, OxideFigures::few_percent},
        {{19.9}, OxideFigures::few_percent},
        {{20.0}, OxideFigures::other},
        // Analyses about 100, up to 120 and no further.
        {{79.9}, OxideFigures::other},
        {{80.0}, OxideFigures::analyses},
        {{120.0}, OxideFigures::analyses},
        {{121.0}, OxideFigures::other},
        {{123.0, 122.0, 124.0, 121.5}, OxideFigures::other},
        // Four rows in five settle a kind, three in four do not.
        {{1.0, 0.98, 1.02, 1.01, 100.0}, OxideFigures::fractions},
        {{1.0, 0.98, 1.02, 100.0}, OxideFigures::other},
        {{4.2, 3.9, 4.4, 100.0}, OxideFigures::other},
        {{99.0, 100.0, 101.0, 4.0}, OxideFigures::other},
        {{99.0, 100.0, 101.0, 98.0, 4.0}, OxideFigures::analyses},
    };
    for (const Case& c : cases) {
        OxideSums sums;
        for (const double sum : c.sums) sums.add_row(sum, 6, 2);
        std::string traced;
        for (const double sum : c.sums) traced += std::to_string(sum) + " ";
        SCOPED_TRACE(traced);
        EXPECT_STREQ(name_of(sums.figures()), name_of(c.figures));
    }
}

TEST(SlipsJudgment, ARowsIronIsSummedOnceHoweverManyColumnsGiveIt)
{
    // A basalt's FeO, Fe2O3 and FeOT: 96 wt.% with the first iron column, 127 with all three.
    const Rows rows(4, {50.0, 15.0, 10.0, 11.0, 20.0, 8.0, 10.0, 3.0});
    const auto columns = columns_of({"SiO2", "Al2O3", "FeO", "Fe2O3", "FeOT", "MgO", "CaO", "Na2O"});
    const OxideSums sums = sum_major_oxides(columns, 0, rows.size(), reader_of(rows));
    EXPECT_STREQ(name_of(sums.figures()), "analyses");
    EXPECT_DOUBLE_EQ(sums.median(), 96.0);

    // The same analyses as the other reading of an S.D. block: it gives way to them.
    const Rows beside(4, {1.2, 0.4, 0.5, 0.3, 0.2, 0.4, 0.3, 0.1, 50.0, 15.0, 10.0, 11.0, 20.0, 8.0, 10.0, 3.0});
    const auto deviations = columns_of({"SiO2", "Al2O3", "FeOT", "MgO", "CaO", "Na2O", "K2O", "TiO2"});
    std::vector<OxideColumn> phase = columns;
    for (OxideColumn& column : phase) column.position += 8;
    const OxideJudgment judged =
        judge_major_oxides(deviations, 0, beside.size(), reader_of(beside), [&] { return phase; });
    EXPECT_EQ(judged.verdict, OxideJudgment::Verdict::give_way);
    EXPECT_DOUBLE_EQ(judged.other_median, 96.0);

    // An other reading that adds up to 122 gives no analyses: the block is read as written.
    const Rows past(4, {1.2, 0.4, 0.5, 0.3, 0.2, 0.4, 0.3, 0.1, 60.0, 20.0, 16.0, 0.0, 0.0, 12.0, 11.0, 3.0});
    const OxideJudgment kept = judge_major_oxides(deviations, 0, past.size(), reader_of(past), [&] { return phase; });
    EXPECT_EQ(kept.verdict, OxideJudgment::Verdict::kept_named);
}

TEST(SlipsJudgment, IronIsGivenTwiceOnlyWhereFourRowsInFiveRecomputeIt)
{
    struct Case {
        const char* name;
        Rows rows;  // FeO, Fe2O3
        bool twice;
    };
    const double recomputed = 0.8998 * 10.0;
    const std::vector<Case> cases{
        {"every row", {{recomputed, 10.0}, {recomputed, 10.0}, {recomputed, 10.0}, {recomputed, 10.0}}, true},
        {"four rows in five", {{recomputed, 10.0}, {recomputed, 10.0}, {recomputed, 10.0}, {recomputed, 10.0}, {7.2, 2.1}}, true},
        {"three rows in four", {{recomputed, 10.0}, {recomputed, 10.0}, {recomputed, 10.0}, {7.2, 2.1}}, false},
        {"half the rows", {{recomputed, 10.0}, {recomputed, 10.0}, {7.2, 2.1}, {6.8, 3.3}}, false},
        {"two rows alone", {{recomputed, 10.0}, {recomputed, 10.0}}, false},
        {"written to hundredths", {{4.50, 5.0}, {8.10, 9.0}, {13.50, 15.0}}, true},
        {"five hundredths off", {{9.05, 10.0}, {9.05, 10.0}, {9.05, 10.0}}, false},
        {"ferrous and ferric apart", {{7.2, 2.1}, {6.8, 3.3}, {9.1, 1.5}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(iron_given_twice(0, 1, 0, c.rows.size(), reader_of(c.rows)), c.twice);
    }
}

TEST(SlipsJudgment, ASpectrumHasTenChannelsAtLeast)
{
    const QStringList ten{"Tc", "Zr", "Nb", "Mo", "Ru", "Rh", "Pd", "Ag", "Cd", "In"};
    for (qsizetype count = 4; count <= 10; ++count) {
        SCOPED_TRACE(count);
        const auto spectrum = spectrum_channels(ten.mid(0, count));
        EXPECT_EQ(spectrum.has_value(), count == 10);
        if (spectrum) {
            EXPECT_EQ(spectrum->unreported, QStringList{"Tc"});
        }
    }
    QStringList reported = ten;
    reported[0] = QStringLiteral("Sn");
    EXPECT_FALSE(spectrum_channels(reported));
}

TEST(SlipsJudgment, BareElementsAreOxidesPastTheVetoAndInFourRowsInFive)
{
    struct Case {
        const char* name;
        Rows rows;
        bool oxides;
    };
    // Si, Al, Fe, Mn, Ni: figures of 95 that would stand for 123.4 wt.% of oxides as elements.
    const std::vector<double> just_past{1.0, 1.0, 32.0, 32.0, 29.0};
    const std::vector<double> hundred{1.0, 1.0, 33.0, 33.0, 30.0};
    const std::vector<double> low{1.0, 1.0, 10.0, 10.0, 10.0};
    const std::vector<Case> cases{
        {"just past the veto", {just_past}, true},
        {"four rows in five", {hundred, hundred, hundred, hundred, low}, true},
        {"three rows in four", {hundred, hundred, hundred, low}, false},
    };
    const auto columns = columns_of({"Si", "Al", "Fe", "Mn", "Ni"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto judged = oxides_under_symbols(columns, 0, c.rows.size(), reader_of(c.rows), {});
        ASSERT_EQ(judged.has_value(), c.oxides);
        if (judged) {
            EXPECT_GT(judged->as_elements, 120.0);
        }
    }
}

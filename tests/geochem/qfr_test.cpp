/*
 * Checks how quartz, feldspar and rock-fragment amounts become a sandstone name, in two layers.
 * The Qfr tests turn a sample into components and those into a mode, a name or a warning under the
 * chosen scheme, with the config carrying scheme, mode and column names through each step. The
 * QfrGeometry tests pass percentages straight to the triangle mapping, the region lookup and the
 * diagram templates. Many cases sit exactly on a class limit, because which side owns the limit
 * decides the name.
 */
#include <gtest/gtest.h>

#include "geochem/qfr.h"
#include "geochem/qfr_geometry.h"
#include "make_sample.h"

#include <cmath>

using namespace varonite;
using varonite::testing::make_sample;

namespace {

// Keeps the default column names and changes the scheme and mode, so a sample built with Q, Fsp, R
// and Matrix still reads normally.
QfrConfig pettijohn(const QString& mode)
{
    QfrConfig c;
    c.scheme = PETTIJOHN_1975;
    c.pettijohn_mode = mode;
    return c;
}

// Builds the components directly instead of going through qfr_components, so the column lookup and
// the range check on the matrix take no part in the name. Amounts may be on any scale; leaving out
// the matrix means it is unknown, not zero.
std::optional<QString> name_of(double q, double f, double r, const QfrConfig& config,
                               std::optional<double> matrix = std::nullopt)
{
    return qfr_classification(QfrComponents{q, f, r, matrix}, config);
}

}  // namespace

TEST(Qfr, DefaultsAndComponents)
{
    const QfrConfig config;
    EXPECT_EQ(config.scheme, "folk_1970");
    EXPECT_EQ(config.pettijohn_mode, "auto");
    EXPECT_EQ(config.quartz_column, "Q");
    EXPECT_EQ(config.feldspar_column, "Fsp");
    EXPECT_EQ(config.rock_fragments_column, "R");
    EXPECT_EQ(config.matrix_column, "Matrix");

    const auto c = qfr_components(make_sample({{"Q", 6.0}, {"Fsp", 3.0}, {"R", 1.0}, {"Matrix", 12.5}}), config);
    ASSERT_TRUE(c);
    EXPECT_EQ(*c, (QfrComponents{6.0, 3.0, 1.0, 12.5}));
    // The percentages come from the three amounts alone: 6 + 3 + 1 = 10, so 6 becomes 60. The
    // matrix of 12.5 stays out of that sum.
    EXPECT_EQ(c->normalized_percent(), (std::array<double, 3>{60.0, 30.0, 10.0}));

    // A matrix outside 0..100 is dropped, the sample kept.
    for (const double bad : {120.0, -1.0})
        EXPECT_EQ(qfr_components(make_sample({{"Q", 1.0}, {"Fsp", 1.0}, {"R", 1.0}, {"Matrix", bad}}), config)->matrix,
                  std::nullopt);
    // The upper limit is inclusive: exactly 100 is kept, while 120 above is dropped.
    EXPECT_EQ(qfr_components(make_sample({{"Q", 1.0}, {"Fsp", 1.0}, {"R", 1.0}, {"Matrix", 100.0}}), config)->matrix,
              100.0);

    // Remapped columns are read instead of the defaults.
    QfrConfig mapped;
    mapped.quartz_column = "Qm";
    EXPECT_TRUE(qfr_components(make_sample({{"Qm", 1.0}, {"Fsp", 1.0}, {"R", 1.0}}), mapped));
    // With quartz mapped to Qm, a filled Q column no longer counts. The message keeps the fixed
    // text Q/Fsp/R and does not show the mapped name.
    EXPECT_EQ(qfr_warning(make_sample({{"Q", 1.0}, {"Fsp", 1.0}, {"R", 1.0}}, "S9"), mapped),
              "Sample S9 omitted from QFR: missing or invalid Q/Fsp/R.");
}

TEST(Qfr, InvalidSamplesAreLeftOutWithOneWarning)
{
    // Four ways to be unusable: quartz absent, a negative amount, a sum of zero that cannot be
    // scaled to percent, and a value that is not a number.
    const Sample cases[] = {
        make_sample({{"Fsp", 1.0}, {"R", 1.0}}, "A"),
        make_sample({{"Q", 1.0}, {"Fsp", -1.0}, {"R", 1.0}}, "A"),
        make_sample({{"Q", 0.0}, {"Fsp", 0.0}, {"R", 0.0}}, "A"),
        make_sample({{"Q", std::nan("")}, {"Fsp", 1.0}, {"R", 1.0}}, "A"),
    };
    // These samples also lack a matrix, which automatic Pettijohn mode would complain about. The
    // component message has to win there, so one sample yields one warning with the same text
    // under both schemes.
    for (const QfrConfig& config : {QfrConfig{}, pettijohn(PETTIJOHN_AUTO)}) {
        for (const Sample& s : cases) {
            EXPECT_FALSE(qfr_components(s, config));
            EXPECT_EQ(qfr_warning(s, config), "Sample A omitted from QFR: missing or invalid Q/Fsp/R.");
        }
    }
}

TEST(Qfr, FolkNamesAtTheirThresholds)
{
    // Quartz of exactly 75 still gives a Subarkose, and equal feldspar and rock fragments go to
    // the feldspar side, as in 80/10/10. With less quartz the ratio of feldspar to rock fragments
    // decides: 60/30/10 has 3 and is an Arkose, 50/25/25 has 1 and is a Lithic arkose,
    // 50/12.5/37.5 has 1/3 and is a Feldspathic litharenite, 50/10/40 has 1/4 and is a
    // Litharenite. The rows 6/3/1 and 1/1/1 show that amounts are scaled first.
    const struct {
        double q, f, r;
        const char* name;
    } cases[] = {
        {95, 5, 0, "Quartzarenite"},   {80, 10, 10, "Subarkose"},     {80, 5, 15, "Sublitharenite"},
        {75, 20, 5, "Subarkose"},      {50, 50, 0, "Arkose"},         {60, 30, 10, "Arkose"},
        {6, 3, 1, "Arkose"},           {50, 25, 25, "Lithic arkose"}, {50, 12.5, 37.5, "Feldspathic litharenite"},
        {50, 10, 40, "Litharenite"},   {1, 1, 1, "Lithic arkose"},
    };
    const QfrConfig folk;
    for (const auto& c : cases) EXPECT_EQ(name_of(c.q, c.f, c.r, folk), c.name) << c.q << ' ' << c.f << ' ' << c.r;
    // Folk ignores the matrix entirely.
    EXPECT_EQ(name_of(60, 30, 10, folk, 90.0), "Arkose");
    EXPECT_FALSE(qfr_warning(make_sample({{"Q", 60.0}, {"Fsp", 30.0}, {"R", 10.0}, {"Matrix", 90.0}}), folk));
    EXPECT_FALSE(qfr_warning(make_sample({{"Q", 60.0}, {"Fsp", 30.0}, {"R", 10.0}}), folk));
}

TEST(Qfr, AutomaticPettijohnFollowsTheMatrix)
{
    const QfrConfig config = pettijohn(PETTIJOHN_AUTO);
    // The matrix alone moves the result here, since the amounts stay at 60/30/10. Wacke owns both
    // of its limits, 15 and 75. Above 75 there is no mode, yet the name Mudstone is still returned
    // together with a warning; without a matrix there is neither mode nor name.
    const struct {
        std::optional<double> matrix;
        std::optional<QString> mode;
        std::optional<QString> name;
        const char* warning_tail;
    } cases[] = {
        {14.9, PETTIJOHN_ARENITE, "Arkosic arenite", nullptr},
        {15.0, PETTIJOHN_WACKE, "Feldspathic wacke", nullptr},
        {75.0, PETTIJOHN_WACKE, "Feldspathic wacke", nullptr},
        {75.5, std::nullopt, "Mudstone", " omitted from QFR: mudstone (>75% Matrix)."},
        {std::nullopt, std::nullopt, std::nullopt, " omitted from automatic Pettijohn mode: missing Matrix (%)."},
        // An out-of-range matrix counts as missing.
        {120.0, std::nullopt, std::nullopt, " omitted from automatic Pettijohn mode: missing Matrix (%)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.matrix ? *c.matrix : -999.0);
        Sample s = make_sample({{"Q", 60.0}, {"Fsp", 30.0}, {"R", 10.0}}, "S1");
        // The column is added just for rows that have a matrix, so the empty row tests an absent
        // column and not a stored placeholder.
        if (c.matrix) s.chemistry["Matrix"] = *c.matrix;
        const auto comps = qfr_components(s, config);
        // A missing matrix must not cost the sample its components. The assertion also guards the
        // dereferences below.
        ASSERT_TRUE(comps);
        EXPECT_EQ(effective_pettijohn_mode(*comps, config), c.mode);
        EXPECT_EQ(qfr_classification(*comps, config), c.name);
        if (c.warning_tail)
            EXPECT_EQ(qfr_warning(s, config), QStringLiteral("Sample S1") + QString::fromUtf8(c.warning_tail));
        else
            EXPECT_FALSE(qfr_warning(s, config));
    }
}

TEST(Qfr, FixedAndUnknownPettijohnModes)
{
    // A fixed mode ignores the matrix, even a mudstone one, and never warns.
    const QfrConfig arenite = pettijohn(PETTIJOHN_ARENITE);
    EXPECT_EQ(effective_pettijohn_mode(QfrComponents{1, 1, 1, 90.0}, arenite), "arenite");
    // 46 + 2 + 2 = 50, so the point is 92/4/4 after scaling, inside the quartz field of both
    // diagrams.
    EXPECT_EQ(name_of(46, 2, 2, arenite, 90.0), "Quartz arenite");
    EXPECT_EQ(name_of(46, 2, 2, pettijohn(PETTIJOHN_WACKE)), "Quartz wacke");
    EXPECT_FALSE(qfr_warning(make_sample({{"Q", 46.0}, {"Fsp", 2.0}, {"R", 2.0}, {"Matrix", 90.0}}), arenite));

    // An unknown mode text is passed through; only a mudstone matrix gets a name.
    const QfrConfig odd = pettijohn("sideways");
    EXPECT_EQ(effective_pettijohn_mode(QfrComponents{1, 1, 1, 10.0}, odd), "sideways");
    EXPECT_EQ(name_of(60, 30, 10, odd, 10.0), std::nullopt);
    EXPECT_EQ(name_of(60, 30, 10, odd, 80.0), "Mudstone");
    EXPECT_FALSE(qfr_warning(make_sample({{"Q", 60.0}, {"Fsp", 30.0}, {"R", 10.0}}), odd));
    // An unknown scheme counts as Pettijohn.
    QfrConfig unknown_scheme = arenite;
    unknown_scheme.scheme = "other";
    EXPECT_EQ(name_of(60, 30, 10, unknown_scheme), "Arkosic arenite");
}

TEST(QfrGeometry, UnitTriangleMapping)
{
    // The corners are quartz at the top, feldspar at the origin and rock fragments at x = 1. With
    // fractions, x = R + Q/2 and y = Q times half the square root of 3: for 50/25/25, x = 0.25 +
    // 0.25 = 0.5 and y = 0.433.
    const struct {
        QfrPoint point;
        QfrCartesian expected;
    } cases[] = {
        {{100, 0, 0}, {0.5, 0.8660254037844386}}, {{0, 100, 0}, {0.0, 0.0}},
        {{0, 0, 100}, {1.0, 0.0}},                {{0, 50, 50}, {0.5, 0.0}},
        {{50, 25, 25}, {0.5, 0.4330127018922193}},
    };
    for (const auto& c : cases) EXPECT_EQ(qfl_to_cartesian(c.point), c.expected);
}

TEST(QfrGeometry, PointOnSegmentTolerance)
{
    using qfr_detail::point_on_segment;
    const QfrCartesian s{0.0, 0.0}, e{1.0, 0.0};
    // The tolerance lies between the two offsets tried, 1e-12 and 1e-6. It absorbs rounding
    // without pulling in nearby points, and both end points belong to the segment.
    EXPECT_TRUE(point_on_segment({0.5, 1e-12}, s, e));
    EXPECT_TRUE(point_on_segment(s, s, e));
    EXPECT_TRUE(point_on_segment(e, s, e));
    EXPECT_FALSE(point_on_segment({0.5, 1e-6}, s, e));
    EXPECT_FALSE(point_on_segment({1.001, 0.0}, s, e));
}

TEST(QfrGeometry, PettijohnRegionsAndSharedEdges)
{
    // The quartz corner is a vertex of the first region, so points on the outline count as inside.
    EXPECT_TRUE(qfr_region_contains(pettijohn_arenite_regions()[0], {100, 0, 0}));
    // Several points lie on an edge that two regions share, where the lookup has to settle on one
    // name. At 50/25/25 and 0/50/50 feldspar equals rock fragments, and the arkosic or feldspathic
    // side takes the point.
    const struct {
        QfrPoint point;
        const char* arenite;
        const char* wacke;
    } cases[] = {
        {{92, 4, 4}, "Quartz arenite", "Quartz wacke"},
        {{90, 5, 5}, "Quartz arenite", "Quartz wacke"},
        {{85, 10, 5}, "Subarkose", "Quartz wacke"},
        {{80, 5, 15}, "Sublitharenite", "Quartz wacke"},
        {{80, 10, 10}, "Subarkose", "Quartz wacke"},
        {{70, 15, 15}, "Subarkose", "Quartz wacke"},
        {{40, 50, 10}, "Arkosic arenite", "Feldspathic wacke"},
        {{40, 10, 50}, "Lithic arenite", "Lithic wacke"},
        {{60, 25, 15}, "Arkosic arenite", "Feldspathic wacke"},
        {{60, 15, 25}, "Lithic arenite", "Lithic wacke"},
        {{50, 25, 25}, "Arkosic arenite", "Feldspathic wacke"},
        {{30, 35, 35}, "Arkosic arenite", "Feldspathic wacke"},
        {{0, 50, 50}, "Arkosic arenite", "Feldspathic wacke"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arenite);
        EXPECT_EQ(pettijohn_region_name(c.point, PETTIJOHN_ARENITE), c.arenite);
        EXPECT_EQ(pettijohn_region_name(c.point, PETTIJOHN_WACKE), c.wacke);
        // This lookup receives no matrix, so automatic mode has nothing to decide with and falls
        // back to the arenite regions.
        EXPECT_EQ(pettijohn_region_name(c.point, PETTIJOHN_AUTO), c.arenite);
    }
    // The parts still sum to 100, but negative quartz puts the point below the base of the
    // triangle, outside the regions.
    EXPECT_EQ(pettijohn_region_name({-10, 110, 0}, PETTIJOHN_ARENITE), std::nullopt);
}

TEST(QfrGeometry, TemplateChoice)
{
    // Addresses are compared, not contents: a template must refer to the shared tables rather than
    // hold copies. Folk ignores the Pettijohn mode, and an unknown scheme is treated as Pettijohn,
    // as in the classification.
    EXPECT_EQ(&qfr_template(FOLK_1970, PETTIJOHN_WACKE).boundaries, &folk_boundaries());
    EXPECT_EQ(&qfr_template(PETTIJOHN_1975, PETTIJOHN_AUTO).labels, &pettijohn_arenite_labels());
    EXPECT_EQ(&qfr_template("other", PETTIJOHN_WACKE).labels, &pettijohn_wacke_labels());
    EXPECT_EQ(folk_boundaries().size(), 5u);
    EXPECT_EQ(folk_labels().size(), 7u);
    EXPECT_EQ(pettijohn_arenite_boundaries().size(), 5u);
    EXPECT_EQ(pettijohn_wacke_boundaries().size(), 3u);
}

/*
 * Checks when a sample can be placed by its Q, A, P and F values, and what is reported when it
 * cannot. The reasons, the components and the warning text must agree: components exist exactly
 * when the list of reasons is empty. The tests run in a fixed order, missing values first, then
 * negative ones, then Q together with F, then the total, and a failure at one stage hides the
 * later ones. The last test puts the numeric limits at their exact edges.
 */
#include <gtest/gtest.h>

#include "geochem/qap.h"
#include "make_sample.h"

#include <cmath>
#include <limits>

using namespace varonite;
using varonite::testing::make_sample;

TEST(Qap, ComponentsAndNormalisation)
{
    // F may be left out and then counts as 0.0, while Q, A and P are required.
    const auto c = qap_components(make_sample({{"Q", 20.0}, {"A", 30.0}, {"P", 50.0}}));
    ASSERT_TRUE(c);
    EXPECT_EQ(*c, (QapComponents{20.0, 30.0, 50.0, 0.0}));
    EXPECT_EQ(c->normalized_percent(), (std::array<double, 4>{20.0, 30.0, 50.0, 0.0}));

    // Zeros for Q, A and P are values, not gaps. With F at 10.0 the total is 10.0, so F becomes
    // 100 percent.
    const auto foid = qap_components(make_sample({{"Q", 0.0}, {"A", 0.0}, {"P", 0.0}, {"F", 10.0}}));
    ASSERT_TRUE(foid);
    EXPECT_EQ(foid->normalized_percent(), (std::array<double, 4>{0.0, 0.0, 0.0, 100.0}));

    // The total is 4.0, so 1.0 becomes 25 percent and 2.0 becomes 50 percent.
    const auto odd = qap_components(make_sample({{"Q", 1.0}, {"A", 1.0}, {"P", 2.0}}));
    EXPECT_EQ(odd->normalized_percent(), (std::array<double, 4>{25.0, 25.0, 50.0, 0.0}));
    // A record built by hand with a zero total gives zeros, not NaN.
    EXPECT_EQ((QapComponents{0.0, 0.0, 0.0, 0.0}).normalized_percent(), (std::array<double, 4>{0.0, 0.0, 0.0, 0.0}));
}

TEST(Qap, ReasonsWarningsAndComponentsAgree)
{
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    // Reasons are codes listed in the order Q, A, P. A null warning means that the sample is
    // placed and no text is expected. NaN and infinity are reported as missing, just like an
    // absent key.
    const struct {
        Sample sample;
        QStringList reasons;
        const char* warning;
    } cases[] = {
        {make_sample({{"Q", 20.0}, {"A", 30.0}, {"P", 50.0}}, "ok"), {}, nullptr},
        {make_sample({{"Q", 0.0}, {"A", 30.0}, {"P", 50.0}, {"F", 3.0}}, "foid"), {}, nullptr},
        {make_sample({{"A", 30.0}}, "GR-12"),
         {"missing_q", "missing_p"},
         "Sample GR-12 omitted from QAPF: Q (quartz), P (plagioclase)."},
        {make_sample({}, "E"),
         {"missing_q", "missing_a", "missing_p"},
         "Sample E omitted from QAPF: Q (quartz), A (alkali feldspar), P (plagioclase)."},
        // A missing value ends the tests: the negative A is not reported.
        {make_sample({{"A", -3.0}, {"P", 5.0}}, "M"), {"missing_q"}, "Sample M omitted from QAPF: Q (quartz)."},
        {make_sample({{"Q", nan}, {"A", 1.0}, {"P", 1.0}}, "N"), {"missing_q"}, "Sample N omitted from QAPF: Q (quartz)."},
        {make_sample({{"Q", 1.0}, {"A", inf}, {"P", 1.0}}, "I"),
         {"missing_a"},
         "Sample I omitted from QAPF: A (alkali feldspar)."},
        // Negative wins over the Q/F incompatibility.
        {make_sample({{"Q", -1.0}, {"A", 1.0}, {"P", 1.0}, {"F", 3.0}}, "G"),
         {"negative_component"},
         "Sample G omitted from QAPF: negative Q/A/P/F component."},
        {make_sample({{"Q", 1.0}, {"A", 1.0}, {"P", 1.0}, {"F", -0.5}}, "H"),
         {"negative_component"},
         "Sample H omitted from QAPF: negative Q/A/P/F component."},
        {make_sample({{"Q", 5.0}, {"A", 1.0}, {"P", 1.0}, {"F", 3.0}}, "B"),
         {"q_and_f_positive"},
         "Sample B omitted from QAPF: Q and F are both positive (mineralogically incompatible)."},
        {make_sample({{"Q", 0.0}, {"A", 0.0}, {"P", 0.0}}, "Z"),
         {"nonpositive_total"},
         "Sample Z omitted from QAPF: non-positive Q + A + P + F total."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sample.name.toStdString());
        EXPECT_EQ(qap_omission_reasons(c.sample), c.reasons);
        // Ties the two functions together: a rule added to one but not to the other fails here.
        EXPECT_EQ(qap_components(c.sample).has_value(), c.reasons.isEmpty());
        const auto warning = qap_omission_warning(c.sample);
        if (c.warning)
            EXPECT_EQ(warning, QString::fromUtf8(c.warning));
        else
            EXPECT_FALSE(warning);
    }
}

TEST(Qap, SummaryCountsEachSampleOnceInTheTotal)
{
    std::vector<SamplePtr> samples{
        make_sample(make_sample({{"A", 30.0}})),
        make_sample(make_sample({{"Q", 20.0}, {"A", 30.0}, {"P", 50.0}})),
        make_sample(make_sample({{"Q", 5.0}, {"A", 1.0}, {"P", 1.0}, {"F", 3.0}})),
        make_sample(make_sample({{"Q", 0.0}, {"A", 0.0}, {"P", 0.0}})),
        make_sample(make_sample({{"Q", -1.0}, {"A", 0.0}, {"P", 0.0}})),
    };
    // Four of the five samples are omitted, yet the counts by reason add up to five, because the
    // first sample lacks both Q and P and is counted under each. The last sample has a total of
    // -1.0 but counts only as negative, since that test comes before the one on the total.
    EXPECT_EQ(summarize_qap_omissions(samples), (QapOmissionSummary{4, 1, 0, 1, 1, 1, 1}));
    EXPECT_EQ(summarize_qap_omissions(std::vector<SamplePtr>{}), QapOmissionSummary{});
}

// Each limit of the placement tests at its exact edge: "negative" is below zero
// (strict), quartz and feldspathoid exclude each other only when both are above zero
// (strict), and the total must be above zero (strict).
TEST(Qap, LimitsAtTheirExactEdges)
{
    // The smallest positive double. Any tolerance around zero in the placement tests would swallow
    // it and change the expected reasons.
    const double tiny = std::numeric_limits<double>::denorm_min();
    // Negative zero is neither below nor above zero in a comparison, so it must behave as plain
    // zero in each role. In the row with A just below zero the total is still well above zero, so
    // only the sign test can reject it. In the last row the total is the tiny F alone, and that is
    // enough to place the sample.
    const struct {
        const char* name;
        double q, a, p, f;
        QStringList reasons;
    } cases[] = {
        {"Q zero beside F", 0.0, 30.0, 50.0, 3.0, {}},
        {"Q negative zero beside F", -0.0, 30.0, 50.0, 3.0, {}},
        {"Q just above zero beside F", tiny, 30.0, 50.0, 3.0, {"q_and_f_positive"}},
        {"F negative zero beside Q", 5.0, 30.0, 50.0, -0.0, {}},
        {"A just below zero", 5.0, -tiny, 50.0, 0.0, {"negative_component"}},
        {"F just below zero", 0.0, 30.0, 50.0, -tiny, {"negative_component"}},
        {"total zero", 0.0, 0.0, 0.0, 0.0, {"nonpositive_total"}},
        {"total negative zero", -0.0, -0.0, -0.0, -0.0, {"nonpositive_total"}},
        {"total just above zero", 0.0, 0.0, 0.0, tiny, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // F is always passed here, even when zero, so these rows test its value and not the
        // default for a missing F.
        const Sample s = make_sample({{"Q", c.q}, {"A", c.a}, {"P", c.p}, {"F", c.f}}, c.name);
        EXPECT_EQ(qap_omission_reasons(s), c.reasons);
        EXPECT_EQ(qap_components(s).has_value(), c.reasons.isEmpty());
    }
}

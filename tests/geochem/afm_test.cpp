/*
 * Checks how a sample's chemistry becomes the three AFM components, why a sample is left out, and
 * how omissions are counted over a list. Samples are built in memory from oxide names and values,
 * so the expected numbers can be worked out by hand. The components, the reasons and the warning
 * are tested against one another, since a sample must have components exactly when it has no
 * reason. A reader that keeps state between samples must then match the stateless functions.
 */
#include <gtest/gtest.h>

#include "geochem/afm.h"
#include "make_sample.h"

#include <cmath>

using namespace varonite;
using varonite::testing::make_sample;

TEST(Afm, Components)
{
    // A stated total wins over its parts: 6.0 comes back although Na2O and K2O add up to 5.0.
    EXPECT_EQ(afm_total_alkalis(make_sample({{"Na2O + K2O", 6.0}, {"Na2O", 3.0}, {"K2O", 2.0}})), 6.0);
    // Without a stated total the parts are added, 3.0 + 2.0 = 5.0. A FeO of zero still counts as
    // measured, so the source names both oxides and not the fallback.
    EXPECT_EQ(afm_components(make_sample({{"Na2O", 3.0}, {"K2O", 2.0}, {"FeO", 0.0}, {"Fe2O3", 10.0}, {"MgO", 1.0}})),
              (AfmComponents{5.0, 10.0 * FE2O3_TO_FEO, 1.0, "FeO + Fe2O3"}));
    EXPECT_EQ(afm_components(make_sample({{"Na2O + K2O", 5.0}, {"Fe2O3", 10.0}, {"MgO", 1.0}})),
              (AfmComponents{5.0, 10.0 * FE2O3_TO_FEO, 1.0, "Fe2O3 fallback"}));
    // A non-finite FeO counts as missing and falls back to Fe2O3.
    EXPECT_EQ(afm_components(make_sample({{"Na2O + K2O", 5.0}, {"FeO", std::nan("")}, {"Fe2O3", 1.0}, {"MgO", 1.0}}))
                  ->iron_source,
              "Fe2O3 fallback");
}

TEST(Afm, ReasonsAndWarnings)
{
    // Missing components hide the later checks: the last row has alkalis of -3.0 + 1.0 = -2.0 yet
    // reports only the missing MgO. The row 1.0, 0.0, -1.0 also has a total of zero, but gives
    // only the negative reason.
    const struct {
        Sample sample;
        QStringList reasons;
        const char* warning;
    } cases[] = {
        {make_sample({{"Na2O + K2O", 1.0}, {"FeO", 1.0}, {"MgO", 1.0}}, "ok"), {}, nullptr},
        {make_sample({}, "S-1"),
         {"missing_alkalis", "missing_iron", "missing_mgo"},
         "Sample S-1 omitted from AFM: missing A (Na2O + K2O), F (FeO or Fe2O3), M (MgO)."},
        {make_sample({{"Na2O", 3.0}, {"FeO", 1.0}, {"MgO", 1.0}}, "S-2"),
         {"missing_alkalis"},
         "Sample S-2 omitted from AFM: missing A (Na2O + K2O)."},
        {make_sample({{"Na2O + K2O", 1.0}}, "S-1"),
         {"missing_iron", "missing_mgo"},
         "Sample S-1 omitted from AFM: missing F (FeO or Fe2O3), M (MgO)."},
        {make_sample({{"Na2O + K2O", 0.0}, {"FeO", 0.0}, {"MgO", 0.0}}, "Z"),
         {"nonpositive_total"},
         "Sample Z omitted from AFM: A + F + M must be greater than zero."},
        // Negative components (below-detection codes) are left out, checked before the total.
        {make_sample({{"Na2O + K2O", 2.0}, {"FeO", 3.0}, {"MgO", -1.0}}, "N"),
         {"negative_component"},
         "Sample N omitted from AFM: A, F and M must not be negative."},
        {make_sample({{"Na2O + K2O", 1.0}, {"FeO", 0.0}, {"MgO", -1.0}}, "N"),
         {"negative_component"},
         "Sample N omitted from AFM: A, F and M must not be negative."},
        {make_sample({{"Na2O", -3.0}, {"K2O", 1.0}, {"FeO", 5.0}}, " x "),
         {"missing_mgo"},
         "Sample  x  omitted from AFM: missing M (MgO)."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(afm_omission_reasons(c.sample), c.reasons) << c.sample.name.toStdString();
        // An empty reason list and a present set of components must go together, or a sample could
        // be dropped with no warning.
        EXPECT_EQ(afm_components(c.sample).has_value(), c.reasons.isEmpty()) << c.sample.name.toStdString();
        const auto warning = afm_omission_warning(c.sample);
        if (c.warning)
            EXPECT_EQ(warning, QString::fromUtf8(c.warning));
        else
            EXPECT_FALSE(warning);
    }
    // Read one after another by one reader (twice over, so each read starts where the
    // sample before left it), as by the functions one sample at a time; and so for
    // samples whose maps are copies of one stamped map, none of them holding a stated
    // total, total iron or Fe2O3, some a value that is not finite.
    std::vector<Sample> samples;
    for (const auto& c : cases) samples.push_back(c.sample);
    SmallOrderedMap<QString, double> stamped;
    for (const char* name : {"Na2O", "K2O", "FeO", "MgO"}) stamped.insert_or_assign(QString::fromLatin1(name), 1.0);
    stamped.stamp_keys();
    // T-2 loses its MgO to a NaN and T-4 gets a negative FeO, so the reader meets omitted samples
    // between usable ones while the set of keys stays the same.
    for (int i = 0; i < 6; ++i) {
        Sample s = make_sample({});
        s.name = QStringLiteral("T-%1").arg(i);
        s.chemistry = stamped;
        s.chemistry.insert_or_assign(QStringLiteral("MgO"), i == 2 ? std::nan("") : 2.0 + i);
        s.chemistry.insert_or_assign(QStringLiteral("FeO"), i == 4 ? -1.0 : 5.0);
        samples.push_back(s);
    }
    AfmComponentReader reader;
    for (int round = 0; round < 2; ++round)
        for (const Sample& sample : samples) {
            EXPECT_EQ(reader.components(sample), afm_components(sample)) << sample.name.toStdString();
            EXPECT_EQ(reader.omission_reasons(sample), afm_omission_reasons(sample)) << sample.name.toStdString();
            EXPECT_EQ(afm_omission_warning(sample, afm_omission_reasons(sample)), afm_omission_warning(sample));
        }
    // The last sample is T-5: alkalis 1.0 + 1.0, FeO 5.0 and MgO 2.0 + 5. With no Fe2O3 the source
    // is plain FeO.
    EXPECT_EQ(reader.components(samples.back()), (AfmComponents{2.0, 5.0, 7.0, "FeO"}));
    EXPECT_EQ(omission_reason_label("nonpositive_total"), "nonpositive_total");
    EXPECT_EQ(omission_reason_label("negative_component"), "negative_component");
    EXPECT_EQ(omission_reason_label("missing_mgo"), "M (MgO)");
}

TEST(Afm, Summaries)
{
    EXPECT_EQ(summarize_afm_omissions(std::vector<const Sample*>{}), AfmOmissionSummary{});
    EXPECT_EQ(summarize_afm_omissions_with_alkalinity_filter(std::vector<const Sample*>{}), AfmOmissionSummary{});

    const Sample subalkaline = make_sample({{"SiO2", 60.0}, {"Na2O + K2O", 3.0}, {"FeO", 5.0}, {"MgO", 4.0}});
    const Sample alkaline = make_sample({{"SiO2", 50.0}, {"Na2O + K2O", 8.0}, {"FeO", 5.0}, {"MgO", 4.0}});
    const Sample no_sio2 = make_sample({{"Na2O + K2O", 3.0}, {"FeO", 5.0}, {"MgO", 4.0}});
    const Sample outside = make_sample({{"SiO2", 30.0}, {"Na2O + K2O", 3.0}, {"FeO", 5.0}, {"MgO", 4.0}});
    const Sample bare = make_sample({{"Na2O + K2O", 3.0}});
    const Sample zero = make_sample({{"Na2O + K2O", 0.0}, {"FeO", 0.0}, {"MgO", 0.0}});
    const Sample negative = make_sample({{"Na2O + K2O", 3.0}, {"FeO", -0.5}, {"MgO", 4.0}});
    const std::vector<const Sample*> all = {&subalkaline, &alkaline, &no_sio2, &outside, &bare, &zero, &negative};

    // The total counts samples and the other fields count reasons. The sample with alkalis alone
    // lacks both iron and MgO, so three omitted samples give four reasons.
    AfmOmissionSummary plain;
    plain.total_omitted = 3;
    plain.missing_mgo = 1;
    plain.missing_iron = 1;
    plain.nonpositive_total = 1;
    plain.negative_component = 1;
    EXPECT_EQ(summarize_afm_omissions(all), plain);

    // To the three samples already out, the filter adds one alkaline sample and two that cannot be
    // classified, one without SiO2 and one with 30.0: 3 + 1 + 2 = 6. With the one plotted sample
    // this accounts for all seven.
    AfmOmissionSummary filtered = plain;
    filtered.total_omitted = 6;
    filtered.valid_afm_samples = 4;
    filtered.plotted_subalkaline_samples = 1;
    filtered.omitted_alkaline_samples = 1;
    filtered.omitted_unclassified_alkalinity_samples = 2;
    filtered.missing_sio2 = 1;
    filtered.outside_irvine_baragar_range = 1;
    EXPECT_EQ(summarize_afm_omissions_with_alkalinity_filter(all), filtered);
}

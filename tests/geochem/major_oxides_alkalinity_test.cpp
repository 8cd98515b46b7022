/*
 * Checks the oxide values derived from a sample's chemistry and the alkaline or subalkaline class
 * drawn from them. Each test builds samples from literal name and value pairs and compares results
 * with exact equality, so the expected sums repeat the arithmetic of the code under test. Total
 * iron is reached by three routes, total_iron, major_oxide_value and the column readers, and the
 * tests hold them to the same answers. The classification tests rely on the boundary values that
 * the interpolation test pins down.
 */
#include <gtest/gtest.h>

#include "core/tas_geometry.h"
#include "geochem/afm.h"
#include "geochem/alkalinity.h"
#include "geochem/derived.h"
#include "geochem/major_oxides.h"
#include "geochem/total_iron.h"
#include "make_sample.h"

#include <cmath>
#include <limits>
#include <vector>

using namespace varonite;
using varonite::testing::make_sample;

namespace {
// Non-finite inputs. A NaN is unequal even to itself, so results that may be NaN are tested with
// isnan and not with EXPECT_EQ.
const double kNan = std::nan("");
const double kInf = std::numeric_limits<double>::infinity();
}  // namespace

TEST(TotalAlkalis, SumOrNothing)
{
    EXPECT_EQ(total_alkalis(make_sample({{"Na2O", 3.1}, {"K2O", 1.2}})), 3.1 + 1.2);
    // Zero is a measured value, not an absent one: the result holds 0.0 and is not empty.
    EXPECT_EQ(total_alkalis(make_sample({{"Na2O", 0.0}, {"K2O", 0.0}})), 0.0);
    // Negative oxides are added as they stand; this function does not reject them.
    EXPECT_EQ(total_alkalis(make_sample({{"Na2O", -1.0}, {"K2O", 0.5}})), -0.5);
    EXPECT_FALSE(total_alkalis(make_sample({{"Na2O", 3.1}})));
    EXPECT_FALSE(total_alkalis(make_sample({{"Na2O", 3.1}, {"K2O", kNan}})));
    EXPECT_FALSE(total_alkalis(make_sample({{"Na2O", 3.1}, {"K2O", kInf}})));
    // Both inputs are finite, but their sum overflows to infinity. Checking the inputs alone would
    // let that through, so the sum has to be checked as well.
    EXPECT_FALSE(total_alkalis(make_sample({{"Na2O", 1e308}, {"K2O", 1e308}})));
    // The classification cases below use this same text as the chemistry key of a stored total, so
    // changing it changes which entry is read.
    EXPECT_EQ(TOTAL_ALKALIS, "Na2O + K2O");
}

TEST(MajorOxides, TotalIronAndPlainNames)
{
    EXPECT_EQ(MAJOR_OXIDE_VARIABLES.size(), 10u);
    EXPECT_EQ(MAJOR_OXIDE_VARIABLES[3], "FeO(t)");
    // An FeO of 0.0 counts as given and adds nothing, so only the converted Fe2O3 remains.
    EXPECT_EQ(major_oxide_value(make_sample({{"FeO", 0.0}, {"Fe2O3", 5.0}}), "FeO(t)"), 5.0 * FE2O3_TO_FEO);
    // With Fe2O3 alone, 2.0 times the factor must be exactly 1.7996, which fixes the factor at
    // 0.8998.
    EXPECT_EQ(major_oxide_value(make_sample({{"Fe2O3", 2.0}}), "FeO(t)"), 1.7996);
    // Spaces around the asked name are ignored, including the no-break space.
    EXPECT_EQ(major_oxide_value(make_sample({{"Fe2O3", 2.0}}), " FeO(t)\u00a0"), 1.7996);
    EXPECT_FALSE(major_oxide_value(make_sample({{"MgO", 2.0}}), "FeO(t)"));
    // The computed name is matched with its case: "feo(t)" is an ordinary key and returns the
    // stored 7.0.
    EXPECT_EQ(major_oxide_value(make_sample({{"feo(t)", 7.0}}), "feo(t)"), 7.0);
    // A chemistry entry that is itself called "FeO(t)" is passed over in favour of the value
    // computed from Fe2O3, and on its own, as in the next check, it yields nothing.
    EXPECT_EQ(major_oxide_value(make_sample({{"FeO(t)", 9.0}, {"Fe2O3", 2.0}}), "FeO(t)"), 1.7996);
    EXPECT_FALSE(major_oxide_value(make_sample({{"FeO(t)", 9.0}}), "FeO(t)"));
    EXPECT_EQ(major_oxide_value(make_sample({{"MgO", 4.0}}), " MgO"), 4.0);
    EXPECT_EQ(major_oxide_value(make_sample({{"Rb", 40.0}}), "Rb"), 40.0);
}

// One rule for total iron: a stated total wins (FeOT, then Fe2O3T as FeO); otherwise
// FeO and Fe2O3 as FeO add up, either alone when the other is not given. Non-finite
// values count as not given.
TEST(TotalIron, OneRule)
{
    const double nan = std::nan("");
    // One row for each way the total can arise. An empty total means no iron value is usable, and
    // the source in that row is only there to fill the field.
    const struct {
        std::vector<std::pair<const char*, double>> chemistry;
        std::optional<double> total;
        TotalIronSource source;
    } cases[] = {
        {{{"FeO", 7.0}, {"Fe2O3", 3.0}}, 7.0 + 3.0 * FE2O3_TO_FEO, TotalIronSource::FEO_AND_FE2O3},
        {{{"FeO", 7.0}, {"Fe2O3", 3.0}, {"FeOT", 9.7}}, 9.7, TotalIronSource::FEOT},
        {{{"FeO", 7.0}, {"FeOT", 9.7}}, 9.7, TotalIronSource::FEOT},
        {{{"Fe2O3", 3.0}, {"FeOT", 9.7}}, 9.7, TotalIronSource::FEOT},
        {{{"FeOT", 9.898}, {"Fe2O3T", 11.0}}, 9.898, TotalIronSource::FEOT},
        {{{"FeO", 7.0}, {"Fe2O3T", 11.0}}, 11.0 * FE2O3_TO_FEO, TotalIronSource::FE2O3T},
        {{{"FeO", 7.0}, {"FeOT", nan}, {"Fe2O3T", nan}}, 7.0, TotalIronSource::FEO},
        {{{"Fe2O3", 3.0}, {"FeO", nan}}, 3.0 * FE2O3_TO_FEO, TotalIronSource::FE2O3},
        {{{"FeO", 0.0}, {"Fe2O3", 0.0}}, 0.0, TotalIronSource::FEO_AND_FE2O3},
        {{{"FeO(t)", 9.0}, {"MgO", 1.0}}, std::nullopt, TotalIronSource::FEO},
    };
    for (const auto& c : cases) {
        Sample sample;
        for (const auto& [key, value] : c.chemistry) sample.chemistry[QString::fromUtf8(key)] = value;
        const std::optional<TotalIron> iron = total_iron(sample);
        EXPECT_EQ(iron.has_value(), c.total.has_value()) << c.chemistry.front().first;
        // Stops at a row without a total, and also keeps a failed has_value check from
        // dereferencing an empty optional.
        if (!iron || !c.total) continue;
        EXPECT_EQ(iron->value, *c.total) << c.chemistry.front().first;
        EXPECT_EQ(iron->source, c.source) << c.chemistry.front().first;
        // Compares whole optionals, so the named variable must give the same number as total_iron.
        EXPECT_EQ(major_oxide_value(sample, QStringLiteral("FeO(t)")), c.total);
    }
}

// The column reader guesses each key's position from the sample before; samples whose
// chemistry is ordered differently, lacks the key or holds a non-finite value must
// still get exactly what major_oxide_value gives.
TEST(MajorOxides, ColumnReaderAgreesWithSingleValues)
{
    // The third sample reverses the order and drops FeO, and the last has FeO but no Fe2O3. In the
    // fourth, FeO is NaN and so not given, 1e308 of Fe2O3 still converts to a finite total, and
    // the infinite MgO must read as absent.
    const std::vector<SamplePtr> samples = {
        std::make_shared<Sample>(make_sample({{"SiO2", 50.0}, {"FeO", 8.0}, {"Fe2O3", 2.0}, {"MgO", 4.0}})),
        std::make_shared<Sample>(make_sample({{"SiO2", 51.0}, {"FeO", 7.0}, {"Fe2O3", 3.0}, {"MgO", 5.0}})),
        std::make_shared<Sample>(make_sample({{"MgO", 6.0}, {"Fe2O3", 2.0}, {"SiO2", 52.0}})),
        std::make_shared<Sample>(make_sample({{"FeO", kNan}, {"Fe2O3", 1e308}, {"MgO", kInf}})),
        std::make_shared<Sample>(make_sample({})),
        std::make_shared<Sample>(make_sample({{"MgO", 7.0}, {"SiO2", 53.0}, {"FeO", 0.0}})),
    };
    // K2O is in none of the samples, " MgO" needs trimming, and SiO2 is asked for twice, so a
    // repeated variable must fill both of its columns.
    const std::vector<QString> variables = {"SiO2", "FeO(t)", " MgO", "Fe2O3", "K2O", "SiO2"};
    // Each column alone, and all of them in one sweep (their guesses kept apart).
    const std::vector<std::vector<double>> swept = major_oxide_columns(samples, variables);
    ASSERT_EQ(swept.size(), variables.size());
    for (std::size_t v = 0; v < variables.size(); ++v) {
        SCOPED_TRACE(variables[v].toStdString());
        for (const std::vector<double>& column : {major_oxide_values(samples, variables[v]), swept[v]}) {
            ASSERT_EQ(column.size(), samples.size());
            for (std::size_t i = 0; i < samples.size(); ++i) {
                const auto single = major_oxide_value(*samples[i], variables[v]);
                // A column of plain doubles has no empty state, so NaN marks the places where the
                // single lookup gives nothing.
                if (single) EXPECT_EQ(column[i], *single) << i;
                else EXPECT_TRUE(std::isnan(column[i])) << i;
            }
        }
    }
}

TEST(Alkalinity, BoundaryInterpolation)
{
    EXPECT_EQ(irvine_baragar_boundary_total_alkalis(50.0), 4.700005866456481);
    EXPECT_EQ(irvine_baragar_boundary_total_alkalis(60.0), 7.922153212520594);
    // Both ends of the line belong to its range. Just outside them, at 39.29 and 75.97, there is
    // no boundary, and the line is not extended.
    EXPECT_EQ(irvine_baragar_boundary_total_alkalis(39.2921), 0.003);
    EXPECT_EQ(irvine_baragar_boundary_total_alkalis(75.96), 10.2004);
    // At the line's own points the result must be the tabulated y to the last bit, with no
    // rounding left over from interpolation.
    for (const Point& p : IRVINE_BARAGAR_1971_LINE) EXPECT_EQ(irvine_baragar_boundary_total_alkalis(p.x), p.y);
    EXPECT_FALSE(irvine_baragar_boundary_total_alkalis(39.29));
    EXPECT_FALSE(irvine_baragar_boundary_total_alkalis(75.97));
    EXPECT_FALSE(irvine_baragar_boundary_total_alkalis(kNan));
    EXPECT_FALSE(irvine_baragar_boundary_total_alkalis(kInf));
}

TEST(Alkalinity, Classification)
{
    using C = AlkalinityClass;
    // The boundary at 50.0 SiO2, as checked in the test above. A total equal to it is subalkaline,
    // and the next double above it is already alkaline.
    const double on_line = 4.700005866456481;
    // The expected record is filled only as far as classification got: class, reason, SiO2, total
    // alkalis, boundary. Without alkalis it stops after SiO2, and outside the line's range it has
    // no boundary. In the row with a stored total, 4.0 lies below 4.70 and gives subalkaline,
    // while 3.0 + 3.0 = 6.0 from the oxides would have given alkaline.
    const struct {
        Sample sample;
        AlkalinityClassification expected;
    } cases[] = {
        {make_sample({}), {C::UNCLASSIFIED, "missing_sio2"}},
        {make_sample({{"SiO2", 50.0}, {"Na2O", 3.0}}), {C::UNCLASSIFIED, "missing_alkalis", 50.0}},
        {make_sample({{"SiO2", 39.29}, {"Na2O", 1.0}, {"K2O", 1.0}}),
         {C::UNCLASSIFIED, "outside_line_range", 39.29, 2.0}},
        {make_sample({{"SiO2", 50.0}, {"Na2O + K2O", on_line}}), {C::SUBALKALINE, "", 50.0, on_line, on_line}},
        {make_sample({{"SiO2", 50.0}, {"Na2O + K2O", std::nextafter(on_line, 100.0)}}),
         {C::ALKALINE, "", 50.0, std::nextafter(on_line, 100.0), on_line}},
        // A stored total wins over the two oxides.
        {make_sample({{"SiO2", 50.0}, {"Na2O + K2O", 4.0}, {"Na2O", 3.0}, {"K2O", 3.0}}),
         {C::SUBALKALINE, "", 50.0, 4.0, on_line}},
        {make_sample({{"SiO2", 45.0}, {"Na2O", 0.0}, {"K2O", 0.0}}),
         {C::SUBALKALINE, "", 45.0, 0.0, irvine_baragar_boundary_total_alkalis(45.0)}},
        {make_sample({{"SiO2", 45.0}, {"Na2O + K2O", 20.0}}),
         {C::ALKALINE, "", 45.0, 20.0, irvine_baragar_boundary_total_alkalis(45.0)}},
    };
    for (const auto& c : cases) EXPECT_EQ(classify_alkalinity_irvine_baragar(c.sample), c.expected) << c.expected.reason.toStdString();
    EXPECT_EQ(to_text(C::UNCLASSIFIED), "unclassified");
}

/*
 * Checks what a variable's text yields for a given sample: a value, or a reason with the names of
 * the parts involved. The cases go through the kinds of variable in turn, from normalised ratios
 * and distances in kilometres to sums, scalars, ratios and the Nb prime estimate. A variable can
 * be resolved directly or through a VariableResolver prepared once and reused over samples, and
 * the two must agree even when the column layout changes between calls. Results are compared as
 * whole records, so the reason text, the part names and the invalid flag are fixed along with the
 * number. That flag separates unusable data from data that is simply absent.
 */
#include <gtest/gtest.h>

#include "core/normalization.h"
#include "diagrams/render_primitives.h"
#include "geochem/generic_xy.h"
#include "make_sample.h"
#include "support/number_text.h"

#include <cmath>
#include <limits>

using namespace varonite;
using varonite::testing::make_sample;

namespace varonite {
// GoogleTest finds this by argument-dependent lookup, so it has to sit in the namespace of
// ResolvedVariable. It prints the six fields that rv sets, so a failed comparison shows which one
// differs.
void PrintTo(const ResolvedVariable& r, std::ostream* os)
{
    *os << "{value=" << (r.value ? testing_support::text_of(*r.value) : std::string("none")) << ", invalid=" << r.invalid_ratio
        << ", reason='" << r.error_reason.toStdString() << "', num='" << r.numerator.toStdString() << "', den='"
        << r.denominator.toStdString() << "', norm='" << r.normalization.toStdString() << "'}";
}
}  // namespace varonite

namespace {
const QString kPrime = QStringLiteral("\u2032");
const double kNan = std::nan("");

// Builds an expected record by position, so the argument order must follow the field order of
// ResolvedVariable. With an empty value and nothing else, it stands for a variable that gave no
// number and no explanation.
ResolvedVariable rv(std::optional<double> value, bool invalid = false, QString reason = {}, QString numerator = {},
                    QString denominator = {}, QString normalization = {})
{
    return {value, invalid, reason, numerator, denominator, normalization};
}

// Fills the text columns, which are separate from the numeric chemistry. Works on a copy of the
// sample, and a repeated heading overwrites the earlier cell.
Sample with_columns(Sample s, std::initializer_list<std::pair<const char*, const char*>> columns)
{
    for (const auto& [k, v] : columns) s.extra_values[QString::fromUtf8(k)] = QString::fromUtf8(v);
    return s;
}

// Every resolution goes through both entry points: they must agree.
ResolvedVariable resolve(const Sample& sample, const QString& variable)
{
    const ResolvedVariable direct = resolve_variable(sample, variable);
    VariableResolver prepared(variable);
    EXPECT_EQ(prepared.resolve(sample), direct) << variable.toStdString();
    // The second call on the same sample checks that whatever the resolver kept from the first
    // does not alter the answer.
    EXPECT_EQ(prepared.resolve(sample), direct) << variable.toStdString();
    return direct;
}
}  // namespace

TEST(ResolvedVariableRecord, DefaultsAndLookupByName)
{
    ResolvedVariable r;
    r.value = 2.0;
    EXPECT_FALSE(r.invalid_ratio);
    EXPECT_TRUE(r.error_reason.isEmpty() && r.numerator.isEmpty() && r.denominator.isEmpty() &&
                r.normalization.isEmpty());
    const Sample s = make_sample({{"Nb\u2032", 4.0}, {"SiO2", 50.0}, {"Cr", kNan}});
    EXPECT_EQ(sample_value_by_name(s, " sio2 "), 50.0);
    EXPECT_EQ(sample_value_by_name(s, "NB'"), 4.0);  // respelt as the derived name, stored as such
    // A stored value that is not a number is reported like an absent one.
    EXPECT_EQ(sample_value_by_name(s, "Cr"), std::nullopt);
    EXPECT_EQ(sample_value_by_name(s, "Zr"), std::nullopt);
    const Sample quoted = make_sample({{"Zr'", 3.0}});
    // The apostrophe, the quotation mark and the prime share one key, so each finds the column
    // whichever of them the sample uses.
    EXPECT_EQ(sample_value_by_name(quoted, QStringLiteral(" ZR\u2019 ")), 3.0);
    EXPECT_EQ(sample_value_by_name(quoted, QStringLiteral("zr\u2032")), 3.0);
}

TEST(NormalizedResolvers, RatiosAndConcentrations)
{
    const QString nak = "Nakamura (1974) chondrite";
    const QString c1 = "chondrite";
    // Checks run in a fixed order, and the first failure supplies the reason. Both elements must
    // be present before either is tested for being positive: La = -1 without Yb reports the
    // missing denominator, not the bad numerator. Reference values come next, and the result last,
    // where 1e308 / 1e-300 overflows. For La/Yb(n), La 6.58 normalises to 20 and Yb 0.44 to 2,
    // giving 10. Absence leaves the invalid flag unset, while the other failures set it.
    const struct {
        Sample sample;
        const char* variable;
        ResolvedVariable expected;
    } cases[] = {
        {make_sample({{"Yb", 1.0}}), "(La/Yb)c", rv({}, false, "missing numerator La", "La", "Yb", c1)},
        {make_sample({}), "(La/Yb)c", rv({}, false, "missing numerator La", "La", "Yb", c1)},
        {make_sample({{"Yb", 0.0}}), "(La/Yb)c", rv({}, false, "missing numerator La", "La", "Yb", c1)},
        {make_sample({{"La", -1.0}}), "(La/Yb)c", rv({}, false, "missing denominator Yb", "La", "Yb", c1)},
        {make_sample({{"La", 0.0}, {"Yb", 1.0}}), "(La/Yb)c", rv({}, true, "invalid numerator La", "La", "Yb", c1)},
        {make_sample({{"La", 1.0}, {"Yb", -1.0}}), "(La/Yb)c",
         rv({}, true, "invalid denominator Yb", "La", "Yb", c1)},
        {make_sample({{"Nb", 1.0}, {"Yb", 1.0}}), "(Nb/Yb)c",
         rv({}, true, "missing chondrite normalization for Nb", "Nb", "Yb", c1)},
        {make_sample({{"Nb", 1.0}, {"Ta", 1.0}}), "(Nb/Ta)c",
         rv({}, true, "missing chondrite normalization for Nb", "Nb", "Ta", c1)},
        {make_sample({{"La", 1.0}, {"Li", 1.0}}), "(La/Li)m",
         rv({}, true, "missing primitive mantle normalization for Li", "La", "Li", "primitive mantle")},
        {make_sample({{"La", 6.58}, {"Yb", 0.44}}), "La/Yb(n)", rv(10.0, false, "", "La", "Yb", nak)},
        {make_sample({{"Yb", 0.44}}), "Yb(n)", rv(2.0, false, "", "Yb", "", nak)},
        {make_sample({}), "Yb(n)", rv({}, false, "missing element Yb", "Yb", "", nak)},
        {make_sample({{"Yb", 0.0}}), "yb(n)", rv({}, true, "invalid element Yb", "Yb", "", nak)},
        {make_sample({{"Yb", 1e308}}), "Yb(n)", rv({}, true, "invalid normalized concentration", "Yb", "", nak)},
        {make_sample({{"La", 1e308}, {"Yb", 1e-300}}), "(La/Yb)c",
         rv({}, true, "invalid normalized ratio", "La", "Yb", c1)},
        {make_sample({{"La", 2.37}, {"Yb", 0.17}}), "(la/yb)C", rv((2.37 / 0.237) / (0.17 / 0.17), false, "", "La", "Yb", c1)},
        // Element names take the sample's spelling, and the table is read under that spelling.
        {make_sample({{"la", 2.37}, {"YB", 0.17}}), "(La/Yb)c",
         rv({}, true, "missing chondrite normalization for la", "la", "YB", c1)},
    };
    for (const auto& c : cases) EXPECT_EQ(resolve(c.sample, c.variable), c.expected) << c.variable;

    // The suffix takes no part in the computation.
    const Sample s = make_sample({{"La", 6.58}, {"Yb", 0.44}});
    EXPECT_EQ(resolve_normalized_ratio(s, "La", "Yb", "x", NAKAMURA_1974_CHONDRITE, nak),
              resolve_normalized_ratio(s, "La", "Yb", "n", NAKAMURA_1974_CHONDRITE, nak));
    // A table with unusable reference values.
    const NormalizationTable bad("bad", std::vector<std::pair<QString, double>>{{"La", 0.0}, {"Yb", 1.0}}, "t");
    // A reference value of zero is present but cannot be divided by, so it gets a reason of its
    // own, distinct from an element the table lacks.
    EXPECT_EQ(resolve_normalized_ratio(s, "La", "Yb", "c", bad, "bad"),
              rv({}, true, "invalid normalization value for La", "La", "Yb", "bad"));
    EXPECT_EQ(resolve_normalized_concentration(s, "La", bad, "bad"),
              rv({}, true, "invalid normalization value for La", "La", "", "bad"));
}

TEST(DistanceVariables, OfferedLabels)
{
    // The headings differ by outer blanks and still count as one column. A single readable number
    // is enough to offer it, even though the other sample holds plain text.
    const Sample a = with_columns(make_sample({}), {{"Distance (km)", "12,5"}});
    const Sample b = with_columns(make_sample({}), {{" Distance (km) ", "n.d."}});
    EXPECT_EQ(available_distance_km_variables(std::vector<const Sample*>{&a, &b}), QStringList{"Distance (km)"});

    // Runs the search over a single sample, so a result depends on nothing but the headings and
    // cells given.
    auto offered = [](std::initializer_list<std::pair<const char*, const char*>> columns) {
        const Sample s = with_columns(make_sample({}), columns);
        return available_distance_km_variables(std::vector<const Sample*>{&s});
    };
    // Two things are needed: a number in a cell, and the unit in either the heading or a cell.
    // Here the unit is absent; further down, a heading with the unit but a cell of n.d. fails for
    // want of a number.
    EXPECT_TRUE(offered({{"Distance", "1.5"}}).isEmpty());
    EXPECT_EQ(offered({{"Depth [KM]", "3"}}), QStringList{"Depth (km)"});
    EXPECT_TRUE(offered({{"Distance (km)", "n.d."}}).isEmpty());
    // After an underscore the letters km do not count as a separate unit. When the cell supplies
    // the unit instead, the heading is kept whole and the label becomes Dist_km (km).
    EXPECT_TRUE(offered({{"Dist_km", "4"}}).isEmpty());
    EXPECT_EQ(offered({{"Dist_km", "4 km"}}), QStringList{"Dist_km (km)"});
    // Removing the unit would leave nothing of this heading, so it is kept as the name.
    EXPECT_EQ(offered({{"km", "3"}}), QStringList{"km (km)"});
    EXPECT_EQ(offered({{"Distance-km", "3"}}), QStringList{"Distance- (km)"});
    EXPECT_EQ(offered({{"", "3 km"}}), QStringList{" (km)"});
    // Both headings reduce to the same label, which is offered once.
    EXPECT_EQ(offered({{"Distance km", "1"}, {"Distance (km)", "2"}}), QStringList{"Distance (km)"});
    // Sorting ignores case: by character code, C would come before b.
    EXPECT_EQ(offered({{"C", "1 km"}, {"b", "2 km"}}), (QStringList{"b (km)", "C (km)"}));
    EXPECT_EQ(offered({{"Dist", "4 \xE2\x84\xAAm"}}), QStringList{"Dist (km)"});  // Kelvin sign
    EXPECT_TRUE(offered({{"Site", "K2"}}).isEmpty());

    // Cells gathered across samples decide together.
    const Sample d1 = with_columns(make_sample({}), {{"Distance", "1.5"}});
    const Sample d2 = with_columns(make_sample({}), {{"Distance", "2 km"}});
    EXPECT_TRUE(available_distance_km_variables(std::vector<const Sample*>{&d1}).isEmpty());
    // The first sample alone has no unit. Adding one whose cell says km is enough to offer the
    // column.
    EXPECT_EQ(available_distance_km_variables(std::vector<const Sample*>{&d1, &d2}), QStringList{"Distance (km)"});
    EXPECT_TRUE(available_distance_km_variables(std::vector<const Sample*>{}).isEmpty());

    // A column keeps what its cells showed while the column layout changes between samples.
    const Sample e1 = with_columns(make_sample({}), {{"Site", "Kilauea"}, {"Distance", "1.5"}});
    const Sample e2 = with_columns(make_sample({}), {{"Distance ", "n.d."}});
    const Sample e3 = with_columns(make_sample({}), {{"Site", "K2"}, {"Distance", "2 km"}});
    // The layout switches from two columns to one and back. None of these cells mentions km, so a
    // repeated sample must not tip the decision, nor may a cell of Site be counted under Distance.
    EXPECT_TRUE(available_distance_km_variables(std::vector<const Sample*>{&e1, &e2, &e1}).isEmpty());
    EXPECT_EQ(available_distance_km_variables(std::vector<const Sample*>{&e1, &e2, &e1, &e3}),
              QStringList{"Distance (km)"});
    const Sample f = with_columns(make_sample({}), {{"Site", "2 km"}});
    // The samples share no column, so Site has to be judged by its own cell and not by its
    // position, which Distance held in the sample before.
    EXPECT_EQ(available_distance_km_variables(std::vector<const Sample*>{&e2, &f}), QStringList{"Site (km)"});
}

TEST(DistanceVariables, Resolution)
{
    // The same name exists as a number and as text. Asking with the unit reads the text cell,
    // where the comma is a decimal mark; asking without it is no distance request and reaches the
    // chemistry value of 99.
    const Sample s = with_columns(make_sample({{"Distance", 99.0}}), {{"Distance", "3,5 km"}});
    EXPECT_EQ(resolve(s, "distance (KM)"), rv(3.5));
    EXPECT_EQ(resolve(s, " Distance(km) "), rv(3.5));
    EXPECT_FALSE(resolve_distance_km_variable(s, "Distance"));
    EXPECT_EQ(resolve(s, "Distance"), rv(99.0));  // the chemistry column

    const Sample empty_cell = with_columns(make_sample({}), {{"Distance (km)", ""}});
    // The reason repeats the variable exactly as typed, outer blanks included. An unreadable cell
    // does not set the invalid flag.
    EXPECT_EQ(resolve(empty_cell, " Distance(km) "), rv({}, false, "invalid distance  Distance(km) "));
    const Sample notes = with_columns(make_sample({}), {{"Notes", "abc"}});
    EXPECT_EQ(resolve(notes, "Notes (km)"), rv({}, false, "invalid distance Notes (km)"));
    // Both headings match the request, and the first one decides even though its cell is empty;
    // the 5 in the second is not used as a substitute.
    const Sample first_wins = with_columns(make_sample({}), {{"Distance km", ""}, {"Distance (km)", "5"}});
    EXPECT_EQ(resolve(first_wins, "Distance (km)"), rv({}, false, "invalid distance Distance (km)"));

    // A lone comma is a decimal mark, so 1,234 reads as 1.234 and not as a thousand. Comma and
    // point together are refused, as are inner blanks, another unit word and a number that
    // overflows.
    const std::pair<const char*, std::optional<double>> cells[] = {
        {"-2 km", -2.0}, {"+3", 3.0},   {".5", 0.5}, {",5", 0.5},     {"3KM", 3.0},     {"1e3", 1000.0},
        {"1,234", 1.234}, {"1,234.5", {}}, {"1 234", {}}, {"3 kms", {}}, {"1e999", {}},
    };
    for (const auto& [cell, value] : cells) {
        const Sample c = with_columns(make_sample({}), {{"D (km)", cell}});
        EXPECT_EQ(resolve_distance_km_variable(c, "D (km)")->value, value) << cell;
    }
    // No column means no result at all, unlike an unreadable cell, which gives a record with a
    // reason. That difference lets the general lookup go on to the chemistry columns.
    EXPECT_FALSE(resolve_distance_km_variable(make_sample({}), "D (km)"));
}

TEST(VariableResolution, DerivedSumsScalarsAndColumns)
{
    // A listed derived sum is computed even if the sample has a column of that name: with K2O
    // absent, the stored 7 is not used. For a free sum the stored column wins, giving 10 instead
    // of 1 + 2, and it wins even when it is not a number. Addends and scaled values may be zero,
    // and addends may be negative: 1 - 2 + 3 + 4 = 6. Scalars show up in two spellings, 1e+10 in
    // the label and 10000000000.0 in the denominator field.
    const struct {
        Sample sample;
        QString variable;
        ResolvedVariable expected;
    } cases[] = {
        {make_sample({{"Na2O", 3.0}, {"K2O", 1.5}}), "na2o+k2o", rv(4.5)},
        {make_sample({{"Na2O", 3.0}, {"Na2O + K2O", 7.0}}), "Na2O + K2O", rv({})},
        {make_sample({{"Zr", 1.0}, {"Nb", 2.0}, {"Y", 3.0}}), "Zr + Nb + Ce + Y",
         rv({}, false, "missing addend Ce")},
        {make_sample({{"Zr", 1.0}, {"Nb", -2.0}, {"Ce", 3.0}, {"Y", 4.0}}), "Zr + Nb + Ce + Y", rv(6.0)},
        {make_sample({{"Zr", 1.0}, {"Nb", kNan}}), "Zr + Nb", rv({}, false, "missing addend Nb")},
        {make_sample({{"Zr", 1e308}, {"Nb", 1e308}}), "zr + nb", rv({}, true, "invalid sum Zr + Nb")},
        {make_sample({{"Zr", 1.0}, {"Nb", 2.0}, {"Zr + Nb", 10.0}}), "zr+nb", rv(10.0)},
        {make_sample({{"Zr", 1.0}, {"Nb", 2.0}, {"Zr + Nb", kNan}}), "Zr + Nb", rv({})},
        {make_sample({{"Hf", 6.0}}), "Hf/3", rv(2.0, false, "", "Hf", "3.0")},
        {make_sample({}), "Hf/3", rv({}, false, "missing numerator Hf", "Hf", "3.0")},
        {make_sample({{"Hf", 0.0}}), "hf / 3", rv(0.0, false, "", "Hf", "3.0")},
        {make_sample({{"Hf", 1e308}}), "Hf/1e-300", rv({}, true, "invalid scalar division Hf/1e-300", "Hf", "1e-300")},
        {make_sample({{"Ti", 2000.0}}), QStringLiteral("Ti \u00d7 0.001"), rv(2.0, false, "", "Ti", "0.001")},
        {make_sample({}), "Ti*2", rv({}, false, "missing factor Ti", "Ti", "2.0")},
        {make_sample({{"Ti", 1e308}}), "Ti*1e10", rv({}, true, "invalid scalar multiplication Ti*1e+10", "Ti", "10000000000.0")},
        {make_sample({{"Cr", 0.0}}), "Cr/2", rv(0.0, false, "", "Cr", "2.0")},
        {make_sample({{"SiO2", 50.0}}), "sio2", rv(50.0)},
        {make_sample({{"SiO2", kNan}}), "SiO2", rv({})},
        {make_sample({}), "whatever", rv({})},
    };
    for (const auto& c : cases) EXPECT_EQ(resolve(c.sample, c.variable), c.expected) << c.variable.toStdString();
}

TEST(VariableResolution, Ratios)
{
    // The listed ratio La/Nb reads its elements by exact name, so a column called LA counts as
    // missing. Presence is checked before sign, and a stored value that is not a number counts as
    // present but not positive. A free ratio such as Zr/Y names its missing part as long as the
    // other is there; with neither present, as for Sc/V, the record stays empty.
    const struct {
        Sample sample;
        QString variable;
        ResolvedVariable expected;
    } cases[] = {
        {make_sample({{"La", 10.0}, {"Nb", 5.0}}), "la / nb", rv(2.0, false, "", "La", "Nb")},
        {make_sample({{"La", 10.0}, {"Nb", 0.0}}), "La/Nb", rv({}, true, "non positive denominator", "La", "Nb")},
        {make_sample({{"Nb", 5.0}}), "La/Nb", rv({}, false, "missing numerator", "La", "Nb")},
        {make_sample({{"LA", 10.0}, {"Nb", 5.0}}), "La/Nb", rv({}, false, "missing numerator", "La", "Nb")},
        {make_sample({{"La", 0.0}}), "La/Nb", rv({}, false, "missing denominator", "La", "Nb")},
        {make_sample({{"La", kNan}, {"Nb", 5.0}}), "La/Nb", rv({}, true, "non positive numerator", "La", "Nb")},
        {make_sample({{"Zr", 100.0}}), "Zr/Y", rv({}, false, "missing denominator", "Zr", "Y")},
        {make_sample({{"Cr", 0.0}, {"Y", 2.0}}), "Cr/Y", rv({}, true, "non positive numerator", "Cr", "Y")},
        {make_sample({{"Zr", 100.0}, {"Y", 20.0}}), "zr/y", rv(5.0, false, "", "Zr", "Y")},
        {make_sample({{"Zr", 100.0}, {"Y", 20.0}}), "Sc/V", rv({})},
        {make_sample({{"Ti*2", 4.0}, {"Zr", 2.0}}), "Ti*2/Zr", rv(2.0, false, "", "Ti*2", "Zr")},
        // Plain quotient: neither name is a chemistry key as written.
        {make_sample({{"Hf/3", 6.0}, {"Zr", 2.0}}), "(Hf/3)/Zr", rv({})},
    };
    for (const auto& c : cases) EXPECT_EQ(resolve(c.sample, c.variable), c.expected) << c.variable.toStdString();
}

TEST(VariableResolution, RatioNamesTakeTheSamplesSpelling)
{
    // Blanks are ignored in matching, so AB finds the column A B, and the record carries the
    // sample's spelling. The first ratio is 6 / 3 = 2.
    const Sample s = make_sample({{"A B", 6.0}, {"C D", 3.0}, {"E F", 0.0}});
    EXPECT_EQ(resolve(s, "AB/CD"), rv(2.0, false, "", "A B", "C D"));
    EXPECT_EQ(resolve(s, "AB/EF"), rv({}, true, "non positive denominator", "A B", "E F"));
    EXPECT_EQ(resolve(s, "XY/ZW"), rv({}));
}

TEST(VariableResolution, Hollocher)
{
    const QString nbp = HOLLOCHER_NB_PRIME;
    const QString missing = "missing Nb and Ta for Nb" + kPrime;
    const QString invalid = "invalid Nb and Ta for Nb" + kPrime;
    // With both elements usable the estimate is the mean of Nb and 17.9 times Ta: (10 + 17.9) / 2
    // = 13.95. With one usable, that one stands alone, so Ta = 2 gives 35.8 even beside a negative
    // Nb. A value that is not a number counts as missing here, whereas zero counts as invalid. In
    // the ratios, the plain element is checked before the estimate, so La = 0 is reported although
    // Nb and Ta are absent too. Dividing 1e-300 by 1e300 underflows to zero, which is rejected.
    const struct {
        Sample sample;
        QString variable;
        ResolvedVariable expected;
    } cases[] = {
        {make_sample({{"Nb", 10.0}, {"Ta", 1.0}}), "Nb'", rv((10.0 + 17.9 * 1.0) / 2.0, false, "", "", nbp)},
        {make_sample({{"Nb", 10.0}}), QStringLiteral("nb\u2019"), rv(10.0, false, "", "", nbp)},
        {make_sample({{"Ta", 2.0}}), "Nb'", rv(17.9 * 2.0, false, "", "", nbp)},
        {make_sample({{"Nb", -1.0}, {"Ta", 2.0}}), "Nb'", rv(17.9 * 2.0, false, "", "", nbp)},
        {make_sample({{"Nb", 0.0}}), "Nb'", rv({}, true, invalid, "", nbp)},
        {make_sample({}), "Nb'", rv({}, false, missing, "", nbp)},
        {make_sample({{"Nb", kNan}}), "Nb'", rv({}, false, missing, "", nbp)},
        {make_sample({{"Nb", 1e308}, {"Ta", 1e308}}), "Nb'", rv({}, true, "invalid derived Nb" + kPrime, "", nbp)},
        {make_sample({{"Nb", 10.0}}), "Th/Nb'", rv({}, false, "missing numerator Th", "Th", nbp)},
        {make_sample({{"Th", 0.0}, {"Nb", 10.0}}), "th / nb\u2019", rv({}, true, "invalid numerator Th", "Th", nbp)},
        {make_sample({{"Th", 2.0}}), "Th/Nb'", rv({}, false, missing, "Th", nbp)},
        {make_sample({{"Th", 2.0}, {"Nb", 10.0}}), "Th/Nb'", rv(0.2, false, "", "Th", nbp)},
        {make_sample({{"Th", 1e-300}, {"Nb", 1e300}}), "Th/Nb'",
         rv({}, true, "invalid ratio Th/Nb" + kPrime, "Th", nbp)},
        {make_sample({{"La", 0.0}}), "Nb'/La", rv({}, true, "invalid denominator La", nbp, "La")},
        {make_sample({{"Nb", 5.0}}), "Nb'/La", rv({}, false, "missing denominator La", nbp, "La")},
        {make_sample({{"La", 5.0}, {"Nb", 0.0}}), "Nb'/La", rv({}, true, invalid, nbp, "La")},
        {make_sample({{"La", 5.0}, {"Nb", 10.0}}), "Nb'/La", rv(2.0, false, "", nbp, "La")},
    };
    for (const auto& c : cases) EXPECT_EQ(resolve(c.sample, c.variable), c.expected) << c.variable.toStdString();
}

TEST(VariableResolution, PreparedResolverFollowsEachSamplesNames)
{
    // Samples with different column layouts must not share a decision.
    const Sample a = make_sample({{"La", 10.0}, {"Nb", 5.0}, {"Dist (km)", 1.0}});
    const Sample b = make_sample({{"LA", 10.0}, {"Nb", 5.0}, {"dist (KM)", 3.0}});
    const Sample c = with_columns(make_sample({{"La", 10.0}}), {{"Dist", "7 km"}});
    VariableResolver ratio("la / nb");
    VariableResolver distance("Dist (km)");
    // The second round returns to the first sample after the third, so a decision remembered from
    // another layout would show.
    for (int round = 0; round < 2; ++round)
        for (const Sample* s : {&a, &b, &c}) {
            EXPECT_EQ(ratio.resolve(*s), resolve_variable(*s, "la / nb"));
            EXPECT_EQ(distance.resolve(*s), resolve_variable(*s, "Dist (km)"));
        }
    // Fixed numbers follow because agreement alone would also hold if both ways were wrong alike.
    // The ratio is 10 / 5 = 2 for the first sample; in the second, LA does not match the listed
    // name La.
    EXPECT_EQ(ratio.resolve(a).value, 2.0);
    EXPECT_EQ(ratio.resolve(b).error_reason, "missing numerator");
    EXPECT_EQ(distance.resolve(a).value, 1.0);
    EXPECT_EQ(distance.resolve(b).value, 3.0);
    EXPECT_EQ(distance.resolve(c).value, 7.0);
}

TEST(VariableResolution, OneResolverOverSamplesStampedAlikeGivesWhatEachGivesAlone)
{
    // Samples as an import lays them out: copies of a stamped template sharing its names
    // (one with a number that is not finite), a second template of another stamp that
    // lacks Nb, and samples of no stamp with the names in another order, taking turns,
    // so that a name's place from the sample before is sometimes wrong and a stamp
    // lacking a name comes back after another.
    SmallOrderedMap<QString, double> first;
    for (const auto& [name, value] : {std::pair{"Nb", 12.0}, {"Y", 30.0}, {"Zr", 150.0}, {"Ti", 6000.0}, {"Hf", 4.5},
                                      {"La", 20.0}, {"Sm", 5.0}, {"FeO", 8.0}, {"Fe2O3", 2.0}})
        first[QString::fromLatin1(name)] = value;
    PrepaidChemistryCopies stamped;
    stamped.adopt(first);
    SmallOrderedMap<QString, double> second;
    for (const auto& [name, value] : {std::pair{"Y", 25.0}, {"Zr", 0.0}, {"Ti", 5000.0}, {"La", 8.0}})
        second[QString::fromLatin1(name)] = value;
    PrepaidChemistryCopies lacking;
    lacking.adopt(second);
    std::vector<Sample> samples;
    // Takes a copy and changes values in place, leaving the set of names as it was. A name passed
    // here must already be in the template, since the result of find is dereferenced without a
    // check.
    const auto copy_of = [&](PrepaidChemistryCopies& copies, std::initializer_list<std::pair<const char*, double>> set) {
        Sample s;
        s.chemistry = copies.copy();
        for (const auto& [name, value] : set) s.chemistry.find(QString::fromLatin1(name))->second = value;
        samples.push_back(std::move(s));
    };
    // The order of these samples is part of the test: the two stamps and the unstamped samples
    // alternate, so a position learned from one sample is soon tried on a different layout.
    copy_of(stamped, {});
    copy_of(stamped, {{"Nb", kNan}, {"Hf", 9.0}});
    copy_of(lacking, {});
    samples.push_back(make_sample({{"Ti", 4000.0}, {"Zr", 100.0}, {"Y", 20.0}, {"Nb", 2.0}, {"La", 1.0}}));
    copy_of(lacking, {{"Y", -1.0}});
    copy_of(stamped, {{"Zr", 0.0}});
    samples.push_back(make_sample({{"Hf", 3.0}, {"Nb", 1.0}}));
    copy_of(stamped, {});
    // The texts reach different routes: plain names, ratios, scalars, a listed and a normalised
    // ratio, a sum, total iron and the Nb prime estimate. Sr is in none of the samples, so its
    // absence has to be found again for each layout.
    for (const char* text : {"Nb", "Nb/Y", "Zr/Ti", "Hf/3", "Ti/100", "3*Y", "Sr/2", "La/Sm", "(La/Sm)c", "Zr+Y",
                             "FeO(t)", "FeO(t)/2", "Nb'"}) {
        const QString variable = QString::fromLatin1(text);
        // One resolver serves the samples for this text in both rounds, while the expected value
        // comes from a direct call with no earlier sample behind it. The second round also brings
        // the first sample back after the last.
        VariableResolver resolver(variable);
        for (int round = 0; round < 2; ++round)
            for (std::size_t i = 0; i < samples.size(); ++i)
                EXPECT_EQ(resolver.resolve(samples[i]), resolve_variable(samples[i], variable)) << text << " sample " << i;
    }
}

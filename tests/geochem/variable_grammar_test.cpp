/*
 * Checks how the text of a variable, such as a ratio, a sum or a scaled element, is recognised and
 * respelt before a value is read. Text is compared through a key that ignores case and blanks,
 * then tried as a derived name or taken apart by one of the parsers, and canonical_variable_name
 * puts the parts back together in one standard spelling. Given a sample, it prefers the spelling
 * of that sample's own columns. The parsers have to divide the possible texts between them, so
 * many cases check that a parser declines what belongs to another.
 */
#include <gtest/gtest.h>

#include "core/normalization.h"
#include "geochem/generic_xy.h"
#include "make_sample.h"

#include <QSet>

#include <clocale>
#include <string>

using namespace varonite;
using varonite::testing::make_sample;

namespace {
// The prime character used in the derived names. A plain apostrophe or a right single quotation
// mark in the input is matched to it.
const QString kPrime = QStringLiteral("\u2032");
}

TEST(VariableGrammar, TablesAndKeys)
{
    // The list comparison fixes the order as well as the contents.
    EXPECT_EQ(SUPPORTED_DERIVED_VARIABLES,
              (QStringList{"Na2O + K2O", "Nb" + kPrime, "Nb" + kPrime + "/La", "Th/Nb" + kPrime, "Yb(n)", "La/Yb(n)",
                           "La/Nb", "La/Sm", "Ba/La", "Ba/Ta", "La/Ta", "Nb/Yb", "Th/Yb", "(La/Sm)c", "(Gd/Yb)c",
                           "(Tb/Yb)c", "(La/Yb)c", "(Nb/Yb)m", "(Th/Yb)m", "(Ba/Ta)m", "(La/Nb)m"}));
    // Collecting the keys in a set shows that no two derived names fold to the same key; a
    // collision would leave fewer than 21 and make one name unreachable.
    QSet<QString> keys;
    for (const QString& n : SUPPORTED_DERIVED_VARIABLES) keys.insert(normalized_variable_key(n));
    EXPECT_EQ(keys.size(), 21);

    EXPECT_EQ(normalized_variable_key(" Na2O + k2o "), "na2o+k2o");
    EXPECT_EQ(normalized_variable_key(QStringLiteral("NB\u2019")), "nb" + kPrime);
    // Full case folding turns the sharp s into ss, and the wide ideographic space is removed like
    // an ordinary blank.
    EXPECT_EQ(normalized_variable_key(QStringLiteral("Stra\u00dfe\u3000x")), "strassex");
}

// The names of the ratio tables agree with their entries: a normalised ratio is
// resolved by reading its name back, which must give the entry's own numerator,
// denominator and reference table.
TEST(VariableGrammar, RatioTableNamesReadBackAsTheirEntries)
{
    // The plain ratios are looked up in their table, never parsed as a free quotient.
    for (const RatioDefinition& row : DERIVED_RATIOS) {
        EXPECT_EQ(row.name.split(u'/'), (QStringList{row.numerator, row.denominator})) << row.name.toStdString();
        EXPECT_FALSE(generic_ratio_components(row.name)) << row.name.toStdString();
        EXPECT_FALSE(normalized_ratio_components(row.name)) << row.name.toStdString();
    }
    // Held by reference so that the address check below compares with the real tables; copies
    // would have other addresses.
    const struct {
        const std::vector<RatioDefinition>& rows;
        const NormalizationTable& reference;
    } normalized[] = {{NORMALIZED_C1_RATIOS, C1_CHONDRITE}, {NORMALIZED_PM_RATIOS, PRIMITIVE_MANTLE}};
    for (const auto& table : normalized) {
        for (const RatioDefinition& row : table.rows) {
            const auto parsed = normalized_ratio_components(row.name);
            ASSERT_TRUE(parsed) << row.name.toStdString();
            EXPECT_EQ(parsed->numerator, row.numerator) << row.name.toStdString();
            EXPECT_EQ(parsed->denominator, row.denominator) << row.name.toStdString();
            EXPECT_EQ(parsed->normalization, &table.reference) << row.name.toStdString();
            // The reference table holds both elements, so every offered ratio has a value.
            EXPECT_TRUE(table.reference.contains(row.numerator) && table.reference.contains(row.denominator))
                << row.name.toStdString();
        }
    }
}

TEST(VariableGrammar, CanonicalNamesWithoutSample)
{
    // Known derived names are found by key and given back in their listed spelling, so order
    // matters: K2O + Na2O is an ordinary sum. Scalars are shortened to six significant digits,
    // turning 3.1415926 into 3.14159 and 1e6 into 1e+06. A divisor that overflows, as 1e999 does,
    // leaves the text as typed. Without a sample, element names keep the case they were typed in.
    const std::pair<QString, QString> cases[] = {
        {"na2o+k2o", "Na2O + K2O"},
        {" Na2O   +  K2O ", "Na2O + K2O"},
        {"N a2O + K2O", "Na2O + K2O"},
        {"K2O + Na2O", "K2O + Na2O"},
        {"nb'", "Nb" + kPrime},
        {QStringLiteral("NB\u2019"), "Nb" + kPrime},
        {"th / nb'", "Th/Nb" + kPrime},
        {"yb(N)", "Yb(n)"},
        {"La / Yb (n)", "La/Yb(n)"},
        {"LA / SM", "La/Sm"},
        {"( la / yb ) c", "(La/Yb)c"},
        {"Zr'", "Zr'"},
        {"(la/ce)M", "(la/ce)m"},
        {"(La/Yb)n", "(La/Yb)n"},
        {"Hf / 3.0", "Hf/3"},
        {"Hf/1e3", "Hf/1000"},
        {"Hf/1e6", "Hf/1e+06"},
        {"Hf/.5", "Hf/0.5"},
        {"Hf/+2", "Hf/2"},
        {"Hf/3.1415926", "Hf/3.14159"},
        {"Hf/1e-5", "Hf/1e-05"},
        {"Hf/0", "Hf/0"},
        {"Hf/-3", "Hf/-3"},
        {"Hf/1e999", "Hf/1e999"},
        {QStringLiteral("Ti \u00d7 0.001"), "Ti*0.001"},
        {"2*Ti", "2*Ti"},
        {"Ti*2/3", "Ti*2/3"},
        // Total iron is a name of its own in a sum, brackets and all; other brackets are not.
        {"FeO(t)+MgO", "FeO(t) + MgO"},
        {"Yb(n)+MgO", "Yb(n)+MgO"},
        {"a + b - c", "a + b - c"},
        {"a + + b", "a + + b"},
        {"a/b/c", "a/b/c"},
        {"La/", "La/"},
        {"(La+Ce/Yb)c", "(La + Ce/Yb)c"},
        {"  /3", "/3"},
        {"( /Yb)c", "(/Yb)c"},
        {"", ""},
        {" \t ", ""},
        {"la", "la"},
    };
    for (const auto& [text, canonical] : cases)
        EXPECT_EQ(canonical_variable_name(text), canonical) << text.toStdString();
}

TEST(VariableGrammar, CanonicalNamesWithSample)
{
    // The sample supplies the case of the element names, while the suffix is lowered by the
    // grammar itself.
    const Sample lace = make_sample({{"La", 1.0}, {"Ce", 1.0}, {"Hf", 1.0}});
    EXPECT_EQ(canonical_variable_name("(la/ce)M", &lace), "(La/Ce)m");
    // Zero is refused as a scalar divisor, yet the numerator still takes the sample's spelling.
    EXPECT_EQ(canonical_variable_name("hf/0", &lace), "Hf/0");
    EXPECT_EQ(canonical_variable_name("hf / 2", &lace), "Hf/2");
    const Sample sio2 = make_sample({{"SiO2", 1.0}});
    // Addends are matched one by one: SiO2 is found in the sample, and the other two stay as
    // typed.
    EXPECT_EQ(canonical_variable_name("sio2 + al2o3 + cao", &sio2), "SiO2 + al2o3 + cao");
    // Both columns share one key and neither equals the text exactly, so the one stored first
    // wins.
    const Sample two = make_sample({{"LA", 1.0}, {"La", 2.0}});
    EXPECT_EQ(canonical_variable_name("la", &two), "LA");
    // The column's name comes back with its trailing blank, because it must still work as a lookup
    // key in the sample.
    const Sample blank = make_sample({{"La ", 1.0}});
    EXPECT_EQ(canonical_variable_name(" la ", &blank), "La ");
    const Sample folded = make_sample({{"Ba", 1.0}, {"Stra\u00dfe", 1.0}, {"\uff2c\uff41", 1.0}, {"Nb\u2019", 1.0}});
    EXPECT_EQ(canonical_variable_name("STRASSE", &folded), QStringLiteral("Stra\u00dfe"));
    EXPECT_EQ(canonical_variable_name("nb'", &folded), "Nb\u2032");  // a derived name first
    EXPECT_EQ(canonical_variable_name("nb \u2032 x", &folded), "nb \u2032 x");
    EXPECT_EQ(canonical_variable_name("\uff4c\uff21", &folded), QStringLiteral("\uff2c\uff41"));
    EXPECT_EQ(canonical_variable_name("b a", &folded), "Ba");
    // A name made of blanks has an empty key, so even empty text matches it.
    const Sample empty_name = make_sample({{" ", 1.0}});
    EXPECT_EQ(canonical_variable_name("", &empty_name), " ");
}

TEST(VariableGrammar, Parsers)
{
    const auto sum = generic_sum_components("a + b - c");
    ASSERT_TRUE(sum);
    // Splitting happens at plus signs; the minus stays inside the second addend as part of a name.
    EXPECT_EQ(*sum, (QStringList{"a", "b - c"}));
    EXPECT_EQ(generic_sum_components("FeO(t)+MgO"), (QStringList{"FeO(t)", "MgO"}));
    // FeO(t) is the one bracketed form accepted in these sums. Any other bracket, or an empty
    // addend as in the next case, rejects the whole text.
    EXPECT_FALSE(generic_sum_components("FeO(t)+(MgO)"));
    EXPECT_FALSE(generic_sum_components("a + + b"));
    EXPECT_FALSE(generic_sum_components("SiO2"));

    const auto div = scalar_division_components("  /3");
    ASSERT_TRUE(div);
    // An empty name is accepted at this stage, so callers cannot take a successful parse as proof
    // that there is an element to look up.
    EXPECT_EQ(div->name, "");
    EXPECT_EQ(div->label, "/3");
    // The divisor must be finite and not zero; 1e999 overflows a double.
    EXPECT_FALSE(scalar_division_components("Hf/0"));
    EXPECT_FALSE(scalar_division_components("Hf/1e999"));
    const auto ti_div = scalar_division_components("Ti*2/3");
    ASSERT_TRUE(ti_div);
    // The division is taken off first and leaves Ti*2 as a name, which is not multiplied out here.
    EXPECT_EQ(ti_div->name, "Ti*2");
    EXPECT_EQ(ti_div->scalar, 3.0);

    const auto mul = scalar_multiplication_components(QStringLiteral("Ti \u00d7 0.001"));
    ASSERT_TRUE(mul);
    EXPECT_EQ(mul->name, "Ti");
    EXPECT_EQ(mul->scalar, 0.001);
    EXPECT_EQ(mul->label, "Ti*0.001");
    // The number has to stand on the right of a single multiplication sign.
    EXPECT_FALSE(scalar_multiplication_components("2*Ti"));
    EXPECT_FALSE(scalar_multiplication_components("Ti**2"));

    // A listed derived ratio is refused when the text equals its name exactly. A leading blank is
    // enough to get past that comparison, and the label is then trimmed back to the same name.
    EXPECT_FALSE(generic_ratio_components("La/Nb"));
    const auto lanb = generic_ratio_components(" La/Nb");
    ASSERT_TRUE(lanb);
    EXPECT_EQ(lanb->label, "La/Nb");
    const auto ti = generic_ratio_components("Ti*2/Zr");
    ASSERT_TRUE(ti);
    EXPECT_EQ(ti->numerator, "Ti*2");
    EXPECT_EQ(ti->denominator, "Zr");
    // A numeric denominator belongs to the scalar parser and a bracketed ratio with a suffix to
    // the normalised one; a second slash makes the split ambiguous.
    EXPECT_FALSE(generic_ratio_components("Hf/3"));
    EXPECT_FALSE(generic_ratio_components("(La/Yb)c"));
    EXPECT_FALSE(generic_ratio_components("a/b/c"));

    const auto norm = normalized_ratio_components("(Nb/Yb)M");
    ASSERT_TRUE(norm);
    // The suffix is lowered and selects the table: m for primitive mantle, c for chondrite. The
    // letter n is not accepted on a bracketed ratio.
    EXPECT_EQ(norm->suffix, "m");
    EXPECT_EQ(norm->normalization, &PRIMITIVE_MANTLE);
    EXPECT_EQ(norm->normalization_label, "primitive mantle");
    const auto c1 = normalized_ratio_components(" (La/Yb)c ");
    ASSERT_TRUE(c1);
    EXPECT_EQ(c1->normalization, &C1_CHONDRITE);
    EXPECT_EQ(c1->normalization_label, "chondrite");
    EXPECT_FALSE(normalized_ratio_components("(La/Yb)n"));
}

TEST(VariableGrammar, NumberTextIgnoresADecimalCommaLocale)
{
    // Copied into a string because a later setlocale call may overwrite the text behind the
    // returned pointer.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "es_ES.UTF-8")) GTEST_SKIP() << "es_ES.UTF-8 locale is not installed";
    // Under a comma locale the C number functions would read or write 0,5 here, which would break
    // both the label and the lookup.
    EXPECT_EQ(canonical_variable_name("Hf/.5"), "Hf/0.5");
    EXPECT_EQ(canonical_variable_name("Hf/3.1415926"), "Hf/3.14159");
    const Sample s = make_sample({{"Hf", 1.0}});
    EXPECT_EQ(resolve_variable(s, "Hf/0.5").denominator, "0.5");
    // 1 / 0.5 = 2, so the point was read as a decimal point and not as the end of the number.
    EXPECT_EQ(resolve_variable(s, "Hf/0.5").value, 2.0);
    // The locale belongs to the whole process, so it is put back for the tests that follow. The
    // checks above do not stop the test on failure, so this is still reached.
    std::setlocale(LC_ALL, saved.c_str());
}

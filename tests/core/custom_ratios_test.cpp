/*
 * Checks custom trace-element ratios from typed text to computed number. An expression becomes a
 * numerator, a denominator and an optional normalisation table, and that spec is then evaluated
 * against a sample's chemistry or converted to a key-value record and back. Typed input fails by
 * throwing InvalidValueError with a Spanish message, evaluation fails by returning an omission
 * reason, and record reading fails by returning an empty result. Two small helpers build samples
 * and capture messages, so that most failures fit in tables of cases.
 */
#include <gtest/gtest.h>

#include "core/custom_ratios.h"
#include "core/errors.h"
#include "core/sample.h"

#include <cmath>
#include <limits>

using namespace varonite;

namespace {
// Keys go into the chemistry map exactly as spelled, so a test can supply a wrongly cased symbol.
// A key given twice keeps its last value.
Sample sample_with(std::initializer_list<std::pair<const char*, double>> values)
{
    Sample s;
    s.name = "S";
    for (const auto& [k, v] : values) s.chemistry[QString::fromUtf8(k)] = v;
    return s;
}

// Turns the exception into a comparable string. The marker returned on success matches no expected
// message, so a case that wrongly parses fails its comparison. Other exception types escape and
// fail the test.
QString parse_error(const QString& expression, const std::optional<QString>& table = std::nullopt)
{
    try {
        parse_custom_trace_ratio(expression, table);
    } catch (const InvalidValueError& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}
}  // namespace

TEST(CustomTraceRatio, IdsAndLabels)
{
    const CustomTraceElementRatio plain{"La", "Yb"};
    EXPECT_EQ(plain.id(), "ratio:La:Yb:none");
    EXPECT_EQ(plain.display_label(), "La/Yb");
    const CustomTraceElementRatio c1{"La", "Yb", NORMALIZATION_C1};
    EXPECT_EQ(c1.id(), "ratio:La:Yb:chondrite_c1");
    EXPECT_EQ(c1.display_label(), "(La/Yb)c");
    EXPECT_EQ((CustomTraceElementRatio{"La", "Yb", NORMALIZATION_PM}).display_label(), "(La/Yb)m");
    // The optional is engaged here but holds a null string. Ids and labels treat that as no table,
    // whereas parsing and evaluation reject it further down.
    const CustomTraceElementRatio empty_id{"La", "Yb", QString()};
    EXPECT_EQ(empty_id.id(), "ratio:La:Yb:none");
    EXPECT_EQ(empty_id.display_label(), "La/Yb");
    EXPECT_EQ(plain, (CustomTraceElementRatio{"La", "Yb"}));
    EXPECT_EQ(TRACE_ELEMENTS.size(), 39u);
    EXPECT_EQ(canonical_trace_element(" lA "), "La");
    EXPECT_FALSE(canonical_trace_element("K"));
    EXPECT_FALSE(canonical_trace_element("Lab"));
}

TEST(CustomTraceRatio, ParsingAcceptsAndCanonicalises)
{
    const auto r = parse_custom_trace_ratio(" la / yb ");
    EXPECT_EQ(r, (CustomTraceElementRatio{"La", "Yb"}));
    EXPECT_EQ(parse_custom_trace_ratio("La/Yb", NORMALIZATION_C1).id(), "ratio:La:Yb:chondrite_c1");
    EXPECT_EQ(parse_custom_trace_ratio("La/Yb", NORMALIZATION_PM).display_label(), "(La/Yb)m");
}

TEST(CustomTraceRatio, ParsingErrorsInTheirOrder)
{
    // The rows fix the order of checks: form, known elements, different elements, known table,
    // then a table value for each element. For example nb/NB with a bogus table reports equal
    // elements, so that check precedes the table lookup. Of two unknown symbols the numerator is
    // named, spelled as typed.
    const QString form = QStringLiteral("Por ahora, las razones personalizadas deben tener la forma Elemento/Elemento.");
    const QString equal = QStringLiteral("El numerador y el denominador deben ser elementos diferentes.");
    const QString table = QStringLiteral("Tabla de normalización no reconocida.");
    const struct {
        QString expression;
        std::optional<QString> table;
        QString message;
    } cases[] = {
        {"La/Yb(n)", {}, form},
        {"La/Yb/Lu", {}, form},
        {"Lab/Yb", {}, form},
        {"", {}, form},
        {"K/Ti", {}, QStringLiteral("El elemento \"K\" no está reconocido por Varonite.")},
        {"xq/zz", {}, QStringLiteral("El elemento \"xq\" no está reconocido por Varonite.")},
        {"La/kk", {}, QStringLiteral("El elemento \"kk\" no está reconocido por Varonite.")},
        {"Nb/Nb", {}, equal},
        {"nb/NB", QStringLiteral("bogus"), equal},
        {"La/Yb", QStringLiteral("Chondrite_C1"), table},
        {"La/Yb", QString(), table},
        {"Th/Yb", NORMALIZATION_C1, QStringLiteral("La normalización seleccionada no contiene un valor para Th.")},
        {"Li/Yb", NORMALIZATION_PM, QStringLiteral("La normalización seleccionada no contiene un valor para Li.")},
        {"Yb/Li", NORMALIZATION_PM, QStringLiteral("La normalización seleccionada no contiene un valor para Li.")},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_error(c.expression, c.table), c.message) << c.expression.toStdString();
}

TEST(CustomTraceRatio, EvaluationValuesAndReasons)
{
    const auto s = sample_with({{"La", 10.0}, {"Yb", 1.0}});
    // The raw ratio is 10/1 = 10. Dividing each element by its table value first scales it by the
    // table's Yb/La, about 0.717, which gives 7.17.
    EXPECT_EQ(evaluate_trace_element_ratio(s, {"La", "Yb", NORMALIZATION_C1}).value, 7.172995780590718);
    EXPECT_EQ(evaluate_trace_element_ratio(s, {"La", "Yb"}), (RatioEvaluation{10.0, std::nullopt}));

    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::nan("");
    using R = RatioOmissionReason;
    // Presence of both elements is checked before either value: La = 0 without Yb reports the
    // missing denominator, not the zero. Infinity and NaN share the non-positive reasons. The last
    // row has two valid inputs whose quotient, 1e308/1e-308, overflows a double.
    const struct {
        Sample sample;
        CustomTraceElementRatio spec;
        R reason;
    } cases[] = {
        {sample_with({{"Yb", 0.0}}), {"La", "Yb"}, R::MISSING_NUMERATOR},
        {sample_with({{"La", 0.0}}), {"La", "Yb"}, R::MISSING_DENOMINATOR},
        {sample_with({{"La", 0.0}, {"Yb", 1.0}}), {"La", "Yb"}, R::NON_POSITIVE_NUMERATOR},
        {sample_with({{"La", -2.0}, {"Yb", 1.0}}), {"La", "Yb"}, R::NON_POSITIVE_NUMERATOR},
        {sample_with({{"La", inf}, {"Yb", 1.0}}), {"La", "Yb"}, R::NON_POSITIVE_NUMERATOR},
        {sample_with({{"La", nan}, {"Yb", 1.0}}), {"La", "Yb"}, R::NON_POSITIVE_NUMERATOR},
        {sample_with({{"La", 1.0}, {"Yb", nan}}), {"La", "Yb"}, R::NON_POSITIVE_DENOMINATOR},
        {sample_with({{"Li", 1.0}, {"Yb", 1.0}}), {"Li", "Yb", NORMALIZATION_C1}, R::UNSUPPORTED_NORMALIZATION},
        {sample_with({{"La", 1.0}, {"Yb", 1.0}}), {"La", "Yb", QString()}, R::UNSUPPORTED_NORMALIZATION},
        {sample_with({{"La", 1e308}, {"Yb", 1e-308}}), {"La", "Yb"}, R::NON_FINITE_RESULT},
    };
    for (const auto& c : cases) {
        const auto e = evaluate_trace_element_ratio(c.sample, c.spec);
        EXPECT_FALSE(e.value);
        EXPECT_EQ(e.omission_reason, c.reason) << to_text(c.reason).toStdString();
    }
    // Keys are exact: no respelling.
    EXPECT_EQ(evaluate_trace_element_ratio(sample_with({{"LA", 1.0}, {"Yb", 1.0}}), {"La", "Yb"}).omission_reason,
              R::MISSING_NUMERATOR);
}

TEST(CustomTraceRatio, KeyValueFormRoundTripsAndReadsLeniently)
{
    const CustomTraceElementRatio r{"La", "Yb"};
    const Record d = custom_ratio_to_dict(r);
    // Compares the whole text, so key order matters as well as content. A ratio without a table
    // writes an explicit null.
    EXPECT_EQ(d.dump(), R"({"id":"ratio:La:Yb:none","kind":"trace_element_ratio","numerator":"La","denominator":"Yb","normalizationTableId":null})");
    EXPECT_EQ(custom_ratio_from_dict(d), r);
    EXPECT_EQ(custom_ratio_from_dict(custom_ratio_to_dict({"La", "Yb", NORMALIZATION_C1})),
              (CustomTraceElementRatio{"La", "Yb", NORMALIZATION_C1}));

    // The id and kind keys may be absent, and lower-case symbols are canonicalised on the way in.
    EXPECT_EQ(custom_ratio_from_dict(Record::parse(R"({"numerator":"la","denominator":"yb"})")), r);
    EXPECT_EQ(custom_ratio_from_dict(Record::parse(R"({"numerator":"la","denominator":"yb","normalizationTableId":""})")), r);
    // Bad records give an empty result instead of an exception. The last one is well formed but
    // names an element the table has no value for, so reading applies the same table check as
    // parsing.
    for (const char* bad : {R"({"kind":"other","numerator":"La","denominator":"Yb"})", R"({"numerator":"La"})",
                            R"(["La","Yb"])", R"({"numerator":"La","denominator":5})",
                            R"({"numerator":"Th","denominator":"Yb","normalizationTableId":"chondrite_c1"})"})
        EXPECT_FALSE(custom_ratio_from_dict(Record::parse(bad))) << bad;
}

/*
 * Builds, checks, stores and evaluates ratios of two trace elements, optionally normalized to one
 * of two reference tables. Text expressions and saved records both pass through
 * parse_custom_trace_ratio, so the same rules decide which ratios they yield. Parsing throws
 * InvalidValueError with a message in Spanish, while evaluation returns a reason in place of a
 * value. Another table would need its entry in normalization_table_for_id, normalization_tables,
 * the parser's check and, for a suffix of its own, display_label.
 */
#include "core/custom_ratios.h"

#include "core/errors.h"
#include "core/normalization.h"
#include "core/sample.h"
#include "core/text_utils.h"
#include "core/value_conversions.h"

#include <QRegularExpression>

#include <cmath>

namespace varonite {

QString CustomTraceElementRatio::id() const
{
    // An absent and an empty table id give the same text, so La over Yb without a table is
    // "ratio:La:Yb:none".
    const QString table = normalization_table_id && !normalization_table_id->isEmpty() ? *normalization_table_id
                                                                                     : QStringLiteral("none");
    return QStringLiteral("ratio:") + numerator + u':' + denominator + u':' + table;
}

QString CustomTraceElementRatio::display_label() const
{
    // An absent id equals neither constant and falls through to the plain form: "(La/Yb)c" or
    // "(La/Yb)m" with a table, "La/Yb" without.
    if (normalization_table_id == NORMALIZATION_C1)
        return u'(' + numerator + u'/' + denominator + QStringLiteral(")c");
    if (normalization_table_id == NORMALIZATION_PM)
        return u'(' + numerator + u'/' + denominator + QStringLiteral(")m");
    return numerator + u'/' + denominator;
}

const std::vector<QString>& trace_elements()
{
    static const std::vector<QString> elements = [] {
        std::vector<QString> out;
        for (const char* s : {"Li", "Be", "B",  "Sc", "V",  "Cr", "Co", "Ni", "Cu", "Zn", "Ga", "Rb", "Sr",
                              "Y",  "Zr", "Nb", "Mo", "Cs", "Ba", "La", "Ce", "Pr", "Nd", "Sm", "Eu", "Gd",
                              "Tb", "Dy", "Ho", "Er", "Tm", "Yb", "Lu", "Hf", "Ta", "W",  "Pb", "Th", "U"})
            out.push_back(QString::fromLatin1(s));
        return out;
    }();
    return elements;
}

QString to_text(RatioOmissionReason reason)
{
    switch (reason) {
    case RatioOmissionReason::MISSING_NUMERATOR: return QStringLiteral("missing_numerator");
    case RatioOmissionReason::MISSING_DENOMINATOR: return QStringLiteral("missing_denominator");
    case RatioOmissionReason::NON_POSITIVE_NUMERATOR: return QStringLiteral("non_positive_numerator");
    case RatioOmissionReason::NON_POSITIVE_DENOMINATOR: return QStringLiteral("non_positive_denominator");
    case RatioOmissionReason::UNSUPPORTED_NORMALIZATION: return QStringLiteral("unsupported_normalization");
    case RatioOmissionReason::NON_FINITE_RESULT: return QStringLiteral("non_finite_result");
    }
    // Reached only by a value outside the enumerators above.
    return {};
}

const NormalizationTable* normalization_table_for_id(const QString& id)
{
    if (id == NORMALIZATION_C1) return &C1_CHONDRITE;
    if (id == NORMALIZATION_PM) return &PRIMITIVE_MANTLE;
    // Null means an unknown id, so callers must check it unless they have already checked the id.
    return nullptr;
}

std::vector<std::pair<QString, const NormalizationTable*>> normalization_tables()
{
    return {{NORMALIZATION_C1, &C1_CHONDRITE}, {NORMALIZATION_PM, &PRIMITIVE_MANTLE}};
}

std::optional<QString> canonical_trace_element(const QString& value)
{
    // Runs parallel to TRACE_ELEMENTS: the index of a folded match picks the properly spelled
    // symbol, so " yb " gives "Yb".
    static const std::vector<QString> folded = [] {
        std::vector<QString> out;
        for (const QString& e : TRACE_ELEMENTS) out.push_back(casefold(e));
        return out;
    }();
    const QString key = casefold(trim_text(value));
    for (size_t i = 0; i < folded.size(); ++i)
        if (folded[i] == key) return TRACE_ELEMENTS[i];
    return std::nullopt;
}

CustomTraceElementRatio parse_custom_trace_ratio(const QString& expression,
                                                 const std::optional<QString>& normalization_table_id)
{
    // The anchors make the whole text count, so "La/Yb/Sm" fails. The option widens \s to Unicode
    // spaces such as the no-break space, while the letters stay plain ASCII.
    static const QRegularExpression form(QStringLiteral("\\A\\s*([A-Za-z]{1,2})\\s*/\\s*([A-Za-z]{1,2})\\s*\\z"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    const auto match = form.match(expression);
    if (!match.hasMatch())
        throw InvalidValueError(
            QStringLiteral("Por ahora, las razones personalizadas deben tener la forma Elemento/Elemento."));
    const QString num_text = match.captured(1);
    const QString den_text = match.captured(2);
    const auto numerator = canonical_trace_element(num_text);
    const auto denominator = canonical_trace_element(den_text);
    auto unknown = [](const QString& letters) {
        return InvalidValueError(QStringLiteral("El elemento \"") + letters +
                                 QStringLiteral("\" no está reconocido por Varonite."));
    };
    // The message quotes the letters as they were typed, and an unknown numerator is reported
    // before an unknown denominator.
    if (!numerator) throw unknown(num_text);
    if (!denominator) throw unknown(den_text);
    // Compared after both symbols took their canonical spelling, so "La/la" is refused too.
    if (*numerator == *denominator)
        throw InvalidValueError(QStringLiteral("El numerador y el denominador deben ser elementos diferentes."));
    if (normalization_table_id && *normalization_table_id != NORMALIZATION_C1 &&
        *normalization_table_id != NORMALIZATION_PM)
        throw InvalidValueError(QStringLiteral("Tabla de normalización no reconocida."));
    CustomTraceElementRatio spec{*numerator, *denominator, normalization_table_id};
    if (normalization_table_id) {
        // Cannot be null here, since the check above lets through only the two ids this lookup
        // knows.
        const NormalizationTable* table = normalization_table_for_id(*normalization_table_id);
        // Refusing an element the table lacks at this point spares the caller a ratio that would
        // be omitted for every sample.
        for (const QString& symbol : {*numerator, *denominator})
            if (!table->contains(symbol))
                throw InvalidValueError(QStringLiteral("La normalización seleccionada no contiene un valor para ") +
                                        symbol + u'.');
    }
    return spec;
}

RatioEvaluation evaluate_trace_element_ratio(const Sample& sample, const CustomTraceElementRatio& spec)
{
    // The raw stored numbers are read here, not Sample::value: a stored value that is
    // not finite is present but unusable (non-positive), unlike an absent key.
    const auto& chemistry = sample.chemistry;
    // An absent key becomes a null pointer, which keeps "missing" apart from a stored zero or NaN.
    // The pointers reach into the sample's own map and are used only during the call.
    const auto num_it = chemistry.find(spec.numerator);
    const auto den_it = chemistry.find(spec.denominator);
    return trace_element_ratio_of(num_it == chemistry.end() ? nullptr : &num_it->second,
                                  den_it == chemistry.end() ? nullptr : &den_it->second, spec);
}

RatioEvaluation trace_element_ratio_of(const double* numerator_found, const double* denominator_found,
                                       const CustomTraceElementRatio& spec)
{
    // The checks run in a fixed order and the first failure is the one reported: with both
    // elements missing, the reason is the numerator's.
    if (numerator_found == nullptr) return {std::nullopt, RatioOmissionReason::MISSING_NUMERATOR};
    if (denominator_found == nullptr) return {std::nullopt, RatioOmissionReason::MISSING_DENOMINATOR};
    double numerator = *numerator_found;
    double denominator = *denominator_found;
    // Infinity and NaN are reported under the same reason as zero and negative numbers.
    if (!std::isfinite(numerator) || !(numerator > 0.0))
        return {std::nullopt, RatioOmissionReason::NON_POSITIVE_NUMERATOR};
    if (!std::isfinite(denominator) || !(denominator > 0.0))
        return {std::nullopt, RatioOmissionReason::NON_POSITIVE_DENOMINATOR};
    if (spec.normalization_table_id) {
        // A spec can also be filled in without the parser, so an unknown id or an element without
        // a reference value is handled here again.
        const NormalizationTable* table = normalization_table_for_id(*spec.normalization_table_id);
        const auto num_ref = table ? table->value(spec.numerator) : std::nullopt;
        const auto den_ref = table ? table->value(spec.denominator) : std::nullopt;
        if (!num_ref || !den_ref) return {std::nullopt, RatioOmissionReason::UNSUPPORTED_NORMALIZATION};
        // Each element is divided by its own reference before the ratio is taken: 30 and 2 with
        // references 0.25 and 0.125 become 120 and 16, which gives 7.5 instead of 15.
        numerator = numerator / *num_ref;
        denominator = denominator / *den_ref;
    }
    const double value = numerator / denominator;
    // Two finite positive numbers can still overflow, as 1e300 / 1e-300 does.
    if (!std::isfinite(value)) return {std::nullopt, RatioOmissionReason::NON_FINITE_RESULT};
    return {value, std::nullopt};
}

Record custom_ratio_to_dict(const CustomTraceElementRatio& spec)
{
    Record out = Record::object();
    // Written for readers of the record; custom_ratio_from_dict ignores it, and id() derives it
    // again from the other fields.
    out["id"] = spec.id();
    out["kind"] = "trace_element_ratio";
    out["numerator"] = spec.numerator;
    out["denominator"] = spec.denominator;
    if (spec.normalization_table_id)
        out["normalizationTableId"] = *spec.normalization_table_id;
    else
        out["normalizationTableId"] = nullptr;
    return out;
}

std::optional<CustomTraceElementRatio> custom_ratio_from_dict(const Record& data)
{
    if (!data.is_object()) return std::nullopt;
    // A record without a kind is accepted; one that has it must carry exactly this text.
    if (const Record* kind = record_find(data, "kind"))
        if (!kind->is_string() || record_string(*kind) != QStringLiteral("trace_element_ratio")) return std::nullopt;
    // A missing key counts as the empty text; a value that is no text forms no expression.
    auto text_of = [&](const char* key) -> std::optional<QString> {
        const Record* v = record_find(data, key);
        // The empty text leaves an expression such as "/Yb", which the parser refuses, so a
        // missing element still ends in nullopt.
        if (!v) return QString();
        if (!v->is_string()) return std::nullopt;
        return record_string(*v);
    };
    const auto numerator = text_of("numerator");
    const auto denominator = text_of("denominator");
    if (!numerator || !denominator) return std::nullopt;
    std::optional<QString> table_id;
    if (const Record* t = record_find(data, "normalizationTableId"); is_set(t)) {
        if (!t->is_string()) return std::nullopt;  // never a known id
        table_id = record_string(*t);
    }
    try {
        // Joining the two texts and parsing them puts saved data through the full set of checks
        // and restores canonical spelling, so a stored "la" comes back as "La".
        return parse_custom_trace_ratio(*numerator + u'/' + *denominator, table_id);
    } catch (const InvalidValueError&) {
        // Only a refused ratio turns into nullopt; other exceptions pass on to the caller.
        return std::nullopt;
    }
}

}  // namespace varonite

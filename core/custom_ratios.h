#pragma once
// User-defined trace-element ratios (element over element, optionally normalised
// to a reference composition): the record, the elements a ratio may use, the parser
// of the user's text, the evaluation for one sample and the key-value form.

#include "core/record.h"

#include <QHashFunctions>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace varonite {

struct Sample;
class NormalizationTable;

// Normalisation ids; no id means no normalisation.
inline constexpr std::nullopt_t NORMALIZATION_NONE = std::nullopt;
inline const QString NORMALIZATION_C1 = QStringLiteral("chondrite_c1");
inline const QString NORMALIZATION_PM = QStringLiteral("primitive_mantle");

// Immutable by convention: built once and replaced, never edited.
struct CustomTraceElementRatio {
    QString numerator;
    QString denominator;
    std::optional<QString> normalization_table_id;

    // "ratio:<num>:<den>:<table id or none>"
    QString id() const;
    // "(La/Yb)c", "(La/Yb)m" or "La/Yb".
    QString display_label() const;

    bool operator==(const CustomTraceElementRatio&) const = default;
};

// The 39 element symbols a ratio may use, in canonical spelling.
const std::vector<QString>& trace_elements();
#define TRACE_ELEMENTS (::varonite::trace_elements())

enum class RatioOmissionReason {
    MISSING_NUMERATOR,
    MISSING_DENOMINATOR,
    NON_POSITIVE_NUMERATOR,
    NON_POSITIVE_DENOMINATOR,
    UNSUPPORTED_NORMALIZATION,
    NON_FINITE_RESULT,
};
QString to_text(RatioOmissionReason reason);

struct RatioEvaluation {
    std::optional<double> value;
    std::optional<RatioOmissionReason> omission_reason;
    bool operator==(const RatioEvaluation&) const = default;
};

// Table id -> table: "chondrite_c1" and "primitive_mantle".
const NormalizationTable* normalization_table_for_id(const QString& id);
std::vector<std::pair<QString, const NormalizationTable*>> normalization_tables();

// Trimmed, case-folded match against TRACE_ELEMENTS ("la" -> "La").
std::optional<QString> canonical_trace_element(const QString& value);

// Throws InvalidValueError with the user-facing message when the text is no
// "Element/Element" ratio the program can compute.
CustomTraceElementRatio parse_custom_trace_ratio(const QString& expression,
                                                 const std::optional<QString>& normalization_table_id = std::nullopt);

// Never throws for missing or unusable data: a value or the first omission reason.
RatioEvaluation evaluate_trace_element_ratio(const Sample& sample, const CustomTraceElementRatio& spec);
// The same judgement of the two stored numbers, each null where the sample lacks its
// name: for a reader that found them already.
RatioEvaluation trace_element_ratio_of(const double* numerator, const double* denominator,
                                       const CustomTraceElementRatio& spec);

Record custom_ratio_to_dict(const CustomTraceElementRatio& spec);
// Lenient reader: anything unusable gives no ratio.
std::optional<CustomTraceElementRatio> custom_ratio_from_dict(const Record& data);

}  // namespace varonite

template <>
struct std::hash<varonite::CustomTraceElementRatio> {
    size_t operator()(const varonite::CustomTraceElementRatio& r) const noexcept
    {
        return std::hash<QString>()(r.id());
    }
};

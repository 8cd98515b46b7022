#pragma once
// Variables of the generic XY diagram, the custom templates and the table columns:
// the name tables and expression grammar, resolution of one variable text for one
// sample (value or the reason why there is none), kilometre-distance variables and
// the variables a set of samples can offer.

#include "core/sample.h"

#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace varonite {

class NormalizationTable;
struct CustomTraceElementRatio;

// ---------------------------------------------------------------- result record

// A present value is finite, with invalid_ratio false and an empty reason.
// invalid_ratio marks inputs or results that were present but unusable.
struct ResolvedVariable {
    std::optional<double> value;
    bool invalid_ratio = false;
    QString error_reason;
    QString numerator;
    QString denominator;
    QString normalization;
    bool operator==(const ResolvedVariable&) const = default;
};

// ---------------------------------------------------------------- name tables

// A named ratio of two chemistry values. The name is derived from the pair ("La/Nb";
// "(La/Sm)c" for the chondrite-normalised and "(Nb/Yb)m" for the mantle-normalised
// tables), so reading the name back gives the same pair and normalisation.
struct RatioDefinition {
    QString name;
    QString numerator;
    QString denominator;
};

const std::vector<RatioDefinition>& derived_ratios();
const std::vector<RatioDefinition>& normalized_c1_ratios();
const std::vector<RatioDefinition>& normalized_pm_ratios();
#define DERIVED_RATIOS (::varonite::derived_ratios())
#define NORMALIZED_C1_RATIOS (::varonite::normalized_c1_ratios())
#define NORMALIZED_PM_RATIOS (::varonite::normalized_pm_ratios())

// The prime is U+2032.
inline const QString HOLLOCHER_NB_PRIME = QStringLiteral("Nb\u2032");
inline const QString HOLLOCHER_NB_PRIME_LA = QStringLiteral("Nb\u2032/La");
inline const QString HOLLOCHER_TH_NB_PRIME = QStringLiteral("Th/Nb\u2032");
inline constexpr double HOLLOCHER_NB_TA_FACTOR = 17.9;
inline const QString HANSEN_YB_N = QStringLiteral("Yb(n)");
inline const QString HANSEN_LA_YB_N = QStringLiteral("La/Yb(n)");

// The 21 derived names, total alkalis first.
const QStringList& supported_derived_variables();
#define SUPPORTED_DERIVED_VARIABLES (::varonite::supported_derived_variables())

// ---------------------------------------------------------------- grammar

// Quotes become primes, white space goes, letters are case-folded. Only for comparing.
QString normalized_variable_key(const QString& variable);
// The name under which a variable is shown, stored and looked up; never empty of
// meaning: at worst the trimmed text. `sample` (may be null) supplies chemistry names.
QString canonical_variable_name(const QString& variable, const Sample* sample = nullptr);

struct ScalarComponents {
    QString name;   // numerator (division) or source (multiplication)
    double scalar;  // finite, > 0
    QString label;  // "Hf/3", "Ti*0.001"
};

struct RatioComponents {
    QString numerator;
    QString denominator;
    QString label;
};

struct NormalizedRatioComponents {
    QString numerator;
    QString denominator;
    QString suffix;  // "c" or "m"
    const NormalizationTable* normalization = nullptr;
    QString normalization_label;  // "chondrite" or "primitive mantle"
};

std::optional<QStringList> generic_sum_components(const QString& variable, const Sample* sample = nullptr);
std::optional<ScalarComponents> scalar_division_components(const QString& variable, const Sample* sample = nullptr);
std::optional<ScalarComponents> scalar_multiplication_components(const QString& variable,
                                                                 const Sample* sample = nullptr);
std::optional<RatioComponents> generic_ratio_components(const QString& variable, const Sample* sample = nullptr);
std::optional<NormalizedRatioComponents> normalized_ratio_components(const QString& variable,
                                                                     const Sample* sample = nullptr);

namespace detail {
// The captures of the three expression forms for one text (exposed for tests).
struct ExpressionCaptures {
    std::optional<std::array<QString, 3>> normalized_ratio;       // numerator, denominator, suffix letter
    std::optional<std::array<QString, 2>> scalar_division;        // numerator, divisor text
    std::optional<std::array<QString, 2>> scalar_multiplication;  // source, multiplier text
};
ExpressionCaptures expression_captures(const QString& text);
}  // namespace detail

// ---------------------------------------------------------------- resolution

// The sample's finite value under the variable's canonical name.
std::optional<double> sample_value_by_name(const Sample& sample, const QString& variable);

ResolvedVariable resolve_normalized_ratio(const Sample& sample, const QString& numerator_name,
                                          const QString& denominator_name, const QString& suffix,
                                          const NormalizationTable& normalization,
                                          const QString& normalization_label);
ResolvedVariable resolve_normalized_concentration(const Sample& sample, const QString& element,
                                                  const NormalizationTable& normalization,
                                                  const QString& normalization_label);

ResolvedVariable resolve_hollocher_nb_prime(const Sample& sample);
ResolvedVariable resolve_hollocher_th_nb_prime(const Sample& sample);
ResolvedVariable resolve_hollocher_nb_prime_la(const Sample& sample);

// No value when the text names the distance label of none of the sample's text columns.
std::optional<ResolvedVariable> resolve_distance_km_variable(const Sample& sample, const QString& variable);

// Never throws for missing or unusable data.
ResolvedVariable resolve_variable(const Sample& sample, const QString& variable);

// Resolves one variable text for many samples: the text is parsed once per layout
// of chemistry and text-column names (samples of one import share it), not once per
// sample. Gives exactly what resolve_variable gives. Not for concurrent use: keep
// one per thread or call site.
class VariableResolver {
public:
    explicit VariableResolver(QString variable);
    ~VariableResolver();
    VariableResolver(VariableResolver&&) noexcept;
    VariableResolver& operator=(VariableResolver&&) noexcept;

    const QString& variable() const noexcept { return _variable; }
    ResolvedVariable resolve(const Sample& sample) const;

    struct Plan;

private:
    QString _variable;
    struct Cache;
    std::unique_ptr<Cache> _cache;
};

// ---------------------------------------------------------------- offered variables

// Distance labels of the samples' kilometre-distance text columns, sorted by their
// case-folded texts.
QStringList available_distance_km_variables(const std::vector<const Sample*>& samples);
QStringList available_distance_km_variables(const std::vector<SamplePtr>& samples);

// Chemistry names, then the derived names they make possible, then distance labels.
QStringList available_variables(const std::vector<const Sample*>& samples);
QStringList available_variables(const std::vector<SamplePtr>& samples);

// Keeps X and Y while offered; otherwise "La" / "La/Nb", then the first names.
std::pair<QString, QString> preserve_or_choose_variables(const QStringList& variables, const QString& selected_x,
                                                         const QString& selected_y);

}  // namespace varonite

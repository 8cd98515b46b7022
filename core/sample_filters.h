#pragma once
// Sample filters: range rules, filter configurations and named filter definitions,
// their stored forms, the built-in definitions and the filter that applies to a diagram.

#include "core/ordered_map.h"
#include "core/record.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace varonite {

struct Sample;
struct DiagramInstance;
class Project;
using SamplePtr = std::shared_ptr<Sample>;

inline const QString USE_LOCAL_SAMPLE_FILTER_KEY = QStringLiteral("useLocalSampleFilter");
inline const QString LOCAL_SAMPLE_FILTER_CONFIG_KEY = QStringLiteral("localSampleFilterConfig");
inline const QString LOCAL_SAMPLE_FILTER_PRESET_ID_KEY = QStringLiteral("localSampleFilterPresetId");
inline const QString LAST_LOCAL_SAMPLE_FILTER_PRESET_ID_KEY = QStringLiteral("lastLocalSampleFilterPresetId");

inline const QString BUILTIN_TAS_BASALT = QStringLiteral("builtin:tas:B");
inline const QString BUILTIN_TAS_BASALTIC_ANDESITE = QStringLiteral("builtin:tas:O1");
inline const QString BUILTIN_TAS_ANDESITE = QStringLiteral("builtin:tas:O2");
inline const QString BUILTIN_TAS_DACITE = QStringLiteral("builtin:tas:O3");
inline const QString BUILTIN_TAS_RHYOLITE = QStringLiteral("builtin:tas:R");
inline const QString BUILTIN_IUGS_PICRITE = QStringLiteral("builtin:iugs:picrite");

// One range rule on one variable (immutable value).
struct SampleRangeFilter {
    QString variable;
    double minimum = 0.0;
    double maximum = 0.0;
    bool enabled = true;

    // Variable trimmed, bounds in order (a NaN bound leaves them as they are).
    SampleRangeFilter normalized() const;
    bool operator==(const SampleRangeFilter&) const = default;
};

// One filter configuration (immutable value). The default filters nothing.
struct SampleFilterConfig {
    bool enabled_sio2_filter = false;
    double sio2_min = 0.0;
    double sio2_max = 100.0;
    std::vector<SampleRangeFilter> range_filters;
    bool filters_enabled = true;
    QString scientific_predicate_id;

    SampleFilterConfig normalized() const;
    std::vector<SampleRangeFilter> defined_filters() const;
    std::vector<SampleRangeFilter> active_filters() const;
    bool has_active_filter() const;
    // A normalised configuration whose legacy SiO2 fields mirror its first SiO2 rule.
    static SampleFilterConfig from_range_filters(const std::vector<SampleRangeFilter>& filters,
                                                 bool filters_enabled = true,
                                                 const QString& scientific_predicate_id = QString());

    bool operator==(const SampleFilterConfig&) const = default;
};

// A named, reusable filter definition (immutable value).
struct SampleFilterPreset {
    QString id;
    QString name;
    SampleFilterConfig config;
    QString description;
    QString citation;
    bool built_in = false;

    SampleFilterPreset normalized() const;
    bool operator==(const SampleFilterPreset&) const = default;
};

using SampleFilterPresetMap = OrderedMap<QString, SampleFilterPreset>;

// Comparison key of a variable name: NFKD, marks dropped, letters and digits only,
// lower-cased ("SiO₂" and "sio2 " give "sio2").
QString _normalize_column(const QString& text);
// The first chemistry entry whose key matches decides; finite values only.
std::optional<double> _sample_filter_value(const Sample& sample, const QString& variable);
// A finite number read leniently from any value, else the default.
double _float_or_default(const Record& value, double default_value);

// Stored forms.
Record sample_filter_config_to_dict(const SampleFilterConfig& config);
SampleFilterConfig sample_filter_config_from_dict(const Record& data);
Record sample_filter_preset_to_dict(const SampleFilterPreset& preset);
std::optional<SampleFilterPreset> sample_filter_preset_from_dict(const Record& data,
                                                                 const QString& fallback_id = QString());

// Built-in definitions and the catalogue.
SampleFilterPresetMap builtin_sample_filters();
SampleFilterPresetMap sample_filter_catalog(const Project& project);
std::optional<SampleFilterPreset> sample_filter_definition(const Project& project,
                                                           const std::optional<QString>& filter_id);
SampleFilterConfig sample_filter_config_for_id(const Project& project, const std::optional<QString>& filter_id);
bool is_builtin_sample_filter_id(const std::optional<QString>& filter_id);
QString scientific_filter_label(const QString& predicate_id);
// Whether a sample meets a criterion ("tas:<field>" or "iugs:picrite"); unknown ids
// let no sample pass.
bool _sample_passes_scientific_predicate(const Sample& sample, const QString& predicate_id);

// Evaluation. The counts of one test: samples without a usable value and samples
// outside its range (for the scientific criterion: samples that did not meet it).
struct SampleRangeFilterSummary {
    QString variable;
    int missing_values = 0;
    int outside_range = 0;

    int omitted() const { return missing_values + outside_range; }
    bool operator==(const SampleRangeFilterSummary&) const = default;
};

struct SampleFilterSummary {
    int total_samples = 0;
    int removed_by_sio2 = 0;
    int missing_sio2 = 0;
    int remaining_samples = 0;
    // The scientific criterion first when there is one, then the active range rules.
    std::vector<SampleRangeFilterSummary> rule_summaries;

    int omitted_by_sio2_range() const { return removed_by_sio2 - missing_sio2; }
    int omitted_samples() const { return total_samples - remaining_samples; }
    bool operator==(const SampleFilterSummary&) const = default;
};

// The samples that pass every active test, in the order given, with per-test counts.
// Every test is evaluated on every sample.
std::pair<std::vector<SamplePtr>, SampleFilterSummary> filter_samples(const std::vector<SamplePtr>& samples,
                                                                      const SampleFilterConfig& filter_config);
// filter_samples' counts alone; without an active filter no copy of the samples is made.
SampleFilterSummary sample_filter_summary(const std::vector<SamplePtr>& samples, const SampleFilterConfig& filter_config);
// Agrees with filter_samples for one sample; counts nothing.
bool sample_passes_global_filters(const Sample& sample, const SampleFilterConfig& filter_config);
std::optional<double> sample_sio2_value(const Sample& sample);
// "1 criterio: 3 omitidas; 9/12 graficadas", "Sin filtro (12 muestras)" or
// "Configuración suspendida (12 muestras)".
QString sample_filter_summary_line(const SampleFilterSummary& summary, const SampleFilterConfig& config);

// Per-diagram filters.
bool is_view_diagram_instance(const DiagramInstance* diagram_instance);
bool view_uses_local_sample_filter(const DiagramInstance* diagram_instance);
SampleFilterConfig get_effective_sample_filter_config(const Project& project,
                                                      const DiagramInstance* diagram_instance = nullptr);
SampleFilterConfig without_sample_filter_variables(const SampleFilterConfig& config, const QStringList& variables);
bool remove_sample_filter_definitions_everywhere(Project& project, const QStringList& variables);

}  // namespace varonite

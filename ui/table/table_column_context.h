#pragma once
// The sample table's columns that follow the active diagram: one display column per
// computation with its own resolver (no second copy of the sample data), a lazy cache
// of computed cells versioned per sample chemistry, the builders of each diagram's
// ordered column list, the key that tells when a list must be rebuilt, and the cache of
// built lists. No widget lives here.

#include "core/table_layout.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <any>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace varonite {

struct Sample;
class Project;
class NormalizationTable;
struct CustomDiagramTemplate;

// --- column specifications -----------------------------------------------------------------
enum class ColumnKind { Raw, Derived, Normalized, Metadata };
// "raw", "derived", "normalized", "metadata".
QString to_text(ColumnKind kind);

using ColumnValueResolver = std::function<std::optional<double>(const Sample& sample)>;

struct TableColumnSignature {
    QString key;
    QString label;
    ColumnKind kind;
    QStringList source_elements;
    bool operator==(const TableColumnSignature&) const = default;
};

// One display column, resolved on demand from a sample.
struct TableColumnSpec {
    QString key;    // the computation: the value cache's column part; a raw column's variable
    QString label;  // header text and the table model's name for the column
    ColumnKind kind;
    QStringList source_elements;
    ColumnValueResolver value_resolver;

    bool editable() const { return kind == ColumnKind::Raw || kind == ColumnKind::Metadata; }
    // Column lists are compared by signature, never by resolver.
    TableColumnSignature signature() const { return {key, label, kind, source_elements}; }
};

using TableColumnList = std::vector<TableColumnSpec>;

// `Sample.value` of the variable.
std::optional<double> _sample_value(const Sample& sample, const QString& variable);
// The value of the resolved variable, or no value when it cannot be resolved.
std::optional<double> _generic_variable_value(const Sample& sample, const QString& variable);

TableColumnSpec raw_column(const QString& element);
TableColumnSpec derived_column(const QString& key, const QString& label, const QStringList& sources,
                               ColumnValueResolver resolver);
// Key "normalized:<table name>:<element>:<reference>" (reference "None" when the table
// lacks the element), label "<element> / <suffix>".
TableColumnSpec normalized_column(const QString& element, const NormalizationTable& normalization,
                                  const QString& suffix);

// --- value cache -----------------------------------------------------------------------------
struct TableValueCacheMetrics {
    long long cache_hits = 0;
    long long cache_misses = 0;
    double resolution_seconds = 0.0;
    bool operator==(const TableValueCacheMetrics&) const = default;
};

// Computes a non-raw cell on its first request and keeps it until the sample's chemistry
// changes (invalidate_samples), the sample goes (remove_samples) or clear(). Columns are
// known by key alone. Invalidating a sample touches only its own entries.
class TableValueCache {
public:
    std::optional<double> resolve(const Sample& sample, const TableColumnSpec& column);
    void invalidate_samples(const QStringList& sample_ids);
    void remove_samples(const QStringList& sample_ids);
    void clear();
    void reset_metrics();
    TableValueCacheMetrics metrics() const { return _metrics; }

    // The chemistry version of a sample (0 when unknown) and its number of entries.
    int chemistry_version(const QString& sample_id) const;
    qsizetype entry_count(const QString& sample_id) const;

private:
    struct SampleEntries {
        int version = 0;
        // By column key, at `version`. A table shows a few dozen context columns at most,
        // so a short list beats a hash map per sample.
        std::vector<std::pair<QString, std::optional<double>>> values;
    };
    QHash<QString, SampleEntries> _samples;
    TableValueCacheMetrics _metrics;
};

// --- builders of variable-driven diagrams ------------------------------------------------------------
// The stored iron columns total iron is read from, for the project's samples by the
// total-iron rule, in the order FeO, FeOT, Fe2O3, Fe2O3T; FeO and Fe2O3 while no sample
// holds iron (the builders' default).
QStringList _total_iron_sources(const Project& project);
const QStringList& _default_total_iron_sources();
// The measured variables a variable text is computed from, under canonical names;
// total iron stands for `iron`.
QStringList _variable_sources(const QString& variable, const QStringList& iron = _default_total_iron_sources());
// The form of a variable's name under which the project's samples store it.
QString _project_variable_name(const QString& variable, const Project& project);

// One panel of a matrix diagram as the builders read it: its X and Y variables.
using PanelVariables = std::pair<QString, QString>;

TableColumnList _generic_xy_columns(const QString& x_variable, const QString& y_variable,
                                    const QStringList& iron = _default_total_iron_sources());
TableColumnList _custom_template_columns(const CustomDiagramTemplate* custom_template, const Project& project);
TableColumnList _matrix_xy_columns(const std::vector<PanelVariables>& panels,
                                   const QStringList& iron = _default_total_iron_sources());
TableColumnList _whalen_matrix_columns(const std::vector<PanelVariables>& panels,
                                       const QStringList& iron = _default_total_iron_sources());
TableColumnList _pearce_granite_matrix_columns(const std::vector<PanelVariables>& panels);
// `panels` are the panels the page shows; the iron mode is the configuration's on the
// Frost (2001) diagram and "total" on the other Frost diagram.
TableColumnList _frost_matrix_columns(const QString& diagram_type, const std::vector<PanelVariables>& panels,
                                      const QString& iron_mode, bool missing_p2o5_as_zero,
                                      const QStringList& iron = _default_total_iron_sources());
TableColumnList _multielement_columns(const QStringList& elements, const NormalizationTable& normalization,
                                      const QString& suffix, bool show_normalized);

struct WaterIonInputs;

// --- hydrochemistry lists ---------------------------------------------------------------------------------
// The settings of a Stiff or Piper configuration that decide its columns.
struct HydroColumnSettings {
    // The default ion inputs, or a configuration's.
    HydroColumnSettings();
    explicit HydroColumnSettings(const WaterIonInputs& inputs);

    QString input_unit;
    QString carbonate_mode;
    // The nine ion columns in the species order of water_ion_columns(): sodium,
    // potassium, calcium, magnesium, chloride, sulfate, bicarbonate, carbonate, fluoride.
    QStringList ion_columns;
    bool include_fluoride = false;
    bool optional_missing_as_zero = true;
};
// (analysis field, label) of the seven derived columns, in display order.
std::vector<std::pair<QString, QString>> stiff_derived_fields(bool include_fluoride);
std::vector<std::pair<QString, QString>> piper_derived_fields(bool include_fluoride);
// The resolver of one analysis field, bound to the configuration by the family code.
using HydroFieldResolverFactory = std::function<ColumnValueResolver(const QString& attribute)>;
// Raw columns of the distinct ion names, then the seven derived columns. Derived keys
// carry the input unit, the carbonate mode, the missing-as-zero switch and the source
// names, since each of them changes the computed values the value cache keeps by key.
TableColumnList _hydro_context_columns(const QString& prefix, const HydroColumnSettings& settings,
                                       const std::vector<std::pair<QString, QString>>& fields,
                                       const HydroFieldResolverFactory& resolver_for);

// --- the active diagram's columns ---------------------------------------------------------------------------
struct ActiveColumnsOptions {
    bool show_normalized = false;
};
// The ordered context columns of a diagram type and its state (a configuration record,
// a CustomDiagramTemplate or nothing, recognised by record type alone).
TableColumnList get_active_diagram_table_columns(const QString& diagram_type, const std::any& diagram_state,
                                                 const Project& project, const ActiveColumnsOptions& options = {});
// Base columns first, the context labels after them, all visible, the context labels locked.
TableLayout diagram_table_layout(const TableColumnList& context_columns);

// --- context key and column cache ---------------------------------------------------------------------------
struct TableColumnContextKey {
    QString diagram_type;
    QString generic_xy_x_variable;
    QString generic_xy_y_variable;
    QString custom_template_id;
    QString custom_template_x_variable;
    QString custom_template_y_variable;
    QStringList custom_template_component_variables;
    QStringList spider_visible_elements;
    QStringList spider_element_order;
    QStringList matrix_panel_ids;
    QString matrix_iron_mode;
    bool matrix_missing_p2o5_as_zero = false;
    QStringList stiff_signature;
    QStringList piper_signature;
    // Scheme, Pettijohn mode and the four source columns of a QFR configuration: a
    // remapped column must give a new key, or the cached QFR columns would stay.
    QStringList qfr_signature;
    bool show_normalized_values = false;
    bool sync_table_columns = false;
    // The iron columns beyond FeO that AFM's F reads in some sample ("FeOT", "Fe2O3",
    // "Fe2O3T"): each adds a raw column to the AFM table.
    QStringList afm_iron_columns;
    // The stored iron columns total iron is read from ("FeO", "FeOT", ...), on the pages
    // that name them as the sources of FeO(t) and the variables made from it.
    QStringList total_iron_sources;

    bool operator==(const TableColumnContextKey&) const = default;
};

struct TableColumnContextKeyHash {
    size_t operator()(const TableColumnContextKey& key) const noexcept;
};

// The 14 Stiff and 13 Piper values as the key holds them (flags as "True"/"False").
QStringList stiff_context_signature(const QString& variant, const HydroColumnSettings& settings);
QStringList piper_context_signature(const HydroColumnSettings& settings);
QStringList qfr_context_signature(const QString& scheme, const QString& pettijohn_mode, const QString& quartz_column,
                                  const QString& feldspar_column, const QString& rock_fragments_column,
                                  const QString& matrix_column);

struct ContextKeyOptions {
    bool show_normalized;
    bool sync_table_columns;
};
TableColumnContextKey make_table_column_context_key(const QString& diagram_type, const std::any& diagram_state,
                                                    const Project& project, const ContextKeyOptions& options);

using SharedColumnList = std::shared_ptr<const TableColumnList>;

// Column lists per context key; an entry lives until clear(). Only keys with syncing on
// are stored.
class ActiveTableColumnCache {
public:
    using Builder = std::function<TableColumnList(const QString& diagram_type, const std::any& diagram_state,
                                                  const Project& project, bool show_normalized)>;
    ActiveTableColumnCache();
    explicit ActiveTableColumnCache(Builder builder);

    // An empty list at once without syncing; a stored list as it is; else a new build.
    SharedColumnList resolve(const TableColumnContextKey& key, const std::any& diagram_state, const Project& project);
    void clear() { _columns.clear(); }
    size_t size() const { return _columns.size(); }

private:
    Builder _builder;
    std::unordered_map<TableColumnContextKey, SharedColumnList, TableColumnContextKeyHash> _columns;
};

}  // namespace varonite

#pragma once
// The editable table model of samples and the delegate that paints a sample's
// marker in the "Symbol" column.
//
// Rows refer to the Sample records of the datasets the model is given; every edit made
// through the model changes those records. Changes of which samples are rows, and of
// their order, are announced as one model reset; cell changes as dataChanged.

#include "core/ordered_map.h"
#include "core/sample.h"
#include "core/symbols.h"
#include "core/table_filters.h"
#include "core/table_layout.h"
#include "ui/kit/performance.h"
#include "ui/table/table_column_context.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QPainter;

namespace varonite {

class Project;
struct LegendScheme;
using LegendSchemePtr = std::shared_ptr<LegendScheme>;

// --- item roles and column names -----------------------------------------------------------
inline constexpr int MarkerColorRole = Qt::UserRole + 1;
inline constexpr int MarkerShapeRole = Qt::UserRole + 2;
inline constexpr int ManualStyleOverrideRole = Qt::UserRole + 3;

inline const QString SYMBOL_COLUMN = QStringLiteral("Symbol");
inline const QString HIDDEN_COLUMN = QStringLiteral("Hidden");
inline const QString STYLE_SOURCE_COLUMN = QStringLiteral("Style source");
inline const QString SYMBOL_EDGE_COLOR = QStringLiteral("#111827");
inline const QString MANUAL_STYLE_OVERRIDE_INDICATOR = QStringLiteral("M");
inline const QString MANUAL_STYLE_OVERRIDE_TOOLTIP = QStringLiteral("Manual style override");

// The two sort kinds a column can have.
inline const QString SORT_KIND_NUMERIC = QStringLiteral("numeric");
inline const QString SORT_KIND_TEXT = QStringLiteral("text");

// Per-sample marker overrides of a local sample context (a View or an independent
// diagram copy), keyed by sample id. The model shares the map with its owner.
using SampleStyleOverrideMap = OrderedMap<QString, SampleStyleOverride>;
using SampleStyleOverrideMapPtr = std::shared_ptr<SampleStyleOverrideMap>;

// MARKER_SHAPES: the 25 marker shape names in their order.
const QStringList& marker_shape_options();

// --- numbers -------------------------------------------------------------------------------
// "%.<p>g" with p = significant_digits (6 when none); no value gives the empty text. A
// whole number of up to 15 digits is written whole ("-3090", not "-3.09e+03"): every
// digit of it is exact, and a column of whole numbers reads as one.
// Locale-free: never writes a decimal comma.
QString format_optional_number(std::optional<double> value, std::optional<int> significant_digits = std::nullopt);

// The number a typed text reads as: a comma counts as the decimal point, no thousands
// separator, single underscores between digits, nan/inf/infinity in any case.
// No value for an empty or unreadable text.
std::optional<double> read_table_number(const QString& value);
// The number, or NaN (the stored missing chemistry value) when there is none.
double parse_edit_number(const QString& value);
std::optional<double> parse_optional_number_or_none(const QString& value);
// The number when it lies within [minimum, maximum]; otherwise no value.
std::optional<double> parse_optional_coordinate(const QString& value, double minimum, double maximum);

// --- timing --------------------------------------------------------------------------------
// Monotonic seconds while VARONITE_PERF_DEBUG is on, else 0.0 (no clock read).
double performance_timer_started();
// One timing line "<label>: <ms> ms name=value ..." while the switch is on.
void log_table_model_perf(const QString& label, double started, const std::vector<PerformanceDetail>& details = {});

// --- the model -----------------------------------------------------------------------------
struct SetDatasetsOptions {
    bool emit_samples_changed = true;
    bool rebuild_columns = true;
};

struct SampleLocation {
    double latitude = 0.0;
    double longitude = 0.0;
    std::optional<double> elevation;  // none keeps the sample's elevation
    QString coordinate_source = QStringLiteral("manual_map_pick");
    bool emit_samples_changed = true;
};

// The outcome of one bulk edit: cells whose stored value changed, and cells whose
// text could not be stored (an unreadable number or a coordinate out of range).
struct BulkEditResult {
    int changed = 0;
    int refused = 0;
};

// While one lasts, no cell edit reaches a sample: another thread is reading the
// samples (a save writing them). An edit committed meanwhile, as an editor closed by a
// focus change commits, is refused and leaves the stored value as it was. Holds nest.
class SampleEditHold {
public:
    SampleEditHold();
    ~SampleEditHold();
    SampleEditHold(const SampleEditHold&) = delete;
    SampleEditHold& operator=(const SampleEditHold&) = delete;
    static bool active();
};

class GeochemTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The column set of a model without a project (DEFAULT_NORMAL_COLUMNS).
    static const QStringList& DEFAULT_COLUMNS();

    explicit GeochemTableModel(Project* project = nullptr, std::vector<DatasetPtr> datasets = {},
                               bool hide_dataset_column = false, QObject* parent = nullptr);
    ~GeochemTableModel() override;

    // --- Qt model ------------------------------------------------------------------------------
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // A column's name as the header shows it, in the interface language: the system's
    // own columns and the names the import made in the language, the file's as imported.
    QString shown_column_name(const QString& column) const;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A committed cell edit (edit role) or the "Hidden" check box (check-state role).
    // An unreadable number or an out-of-range coordinate is refused (false) and the
    // stored value stays; committing the cell's current edit text changes nothing.
    // Refused while a SampleEditHold lasts.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // --- state ---------------------------------------------------------------------------------
    Project* project() const { return _project; }
    // Binds the model to another project (an opened one); its rows are emptied until
    // the window hands it the new project's datasets.
    void set_project(Project* project);
    const std::vector<DatasetPtr>& datasets() const { return _datasets; }
    bool hide_dataset_column() const { return _hide_dataset_column; }
    bool hides_dataset_column() const { return _hide_dataset_column; }
    const QStringList& columns() const { return _columns; }
    // The current rows in row order.
    const std::vector<SamplePtr>& samples() const { return _samples; }
    const std::optional<QString>& sort_column_name() const { return _sort_column_name; }
    bool sort_descending() const { return _sort_descending; }
    const TableFilterConfig& table_filter_config() const { return _table_filter_config; }
    bool table_filters_enabled() const { return _table_filters_enabled; }
    const std::vector<SamplePtr>& table_filter_reference_samples() const { return _table_filter_reference_samples; }
    const LegendSchemePtr& legend_scheme_context() const { return _legend_scheme_context; }
    // The local override map in force (an empty map when none was handed in).
    const SampleStyleOverrideMapPtr& sample_style_overrides_context() const { return _sample_style_overrides_context; }
    bool uses_local_sample_style_overrides() const { return _uses_local_sample_style_overrides; }
    const std::optional<QSet<QString>>& hidden_sample_ids_context() const { return _hidden_sample_ids_context; }
    const OrderedMap<QString, TableColumnSpec>& context_column_specs() const { return _context_column_specs; }
    const std::optional<TableColumnContextKey>& context_key() const { return _context_key; }
    TableValueCache& value_cache() const { return _value_cache; }
    bool bulk_edit_in_progress() const { return _bulk_edit_in_progress; }

    // --- columns and datasets ------------------------------------------------------------------
    QStringList available_columns(const TableColumnList& context_columns = {}) const;
    QStringList _columns_for_layout(const TableLayout& layout, const TableColumnList& context_columns = {}) const;
    QStringList _filter_columns(const QStringList& columns) const;
    // True when the columns or their specifications changed and the model was reset.
    bool set_table_layout(const TableLayout& layout, const TableColumnList& context_columns = {},
                          const std::optional<TableColumnContextKey>& context_key = std::nullopt);
    // No columns: the project's normal layout; otherwise the diagram's layout.
    bool set_context_columns(const std::optional<TableColumnList>& columns,
                             const std::optional<TableColumnContextKey>& context_key = std::nullopt);
    bool set_hide_dataset_column(bool hidden);
    void set_datasets(std::vector<DatasetPtr> datasets, const SetDatasetsOptions& options = {});
    void set_dataset(const DatasetPtr& dataset, const SetDatasetsOptions& options = {});

    // --- row lookups ---------------------------------------------------------------------------
    SamplePtr sample_at_row(int row) const;
    QSet<QString> sample_ids_for_rows(const QList<int>& rows) const;
    QSet<QString> sample_ids_for_rows(const QSet<int>& rows) const;
    // Ascending rows of the shown samples with those ids.
    QList<int> rows_for_sample_ids(const QSet<QString>& sample_ids) const;
    std::vector<SamplePtr> samples_for_ids(const QSet<QString>& sample_ids) const;
    // The row of a sample id, or -1 when it is not shown.
    int row_for_sample_id(const QString& sample_id) const;
    QSet<QString> _project_numeric_columns() const;

    // --- display -------------------------------------------------------------------------------
    ResolvedMarkerStyle resolved_style(const Sample& sample) const;

    // --- editing -------------------------------------------------------------------------------
    // Writes a map-picked position into a shown sample; false when it is not a row.
    bool set_sample_location(const QString& sample_id, const SampleLocation& location);

    bool is_bulk_editable_column(int column) const;
    // Edit texts of the column for the shown samples with those ids, in row order.
    QStringList values_for_sample_ids(const QSet<QString>& sample_ids, int column) const;
    // Gives every shown sample with those ids the value; returns the number of samples
    // whose stored value changed.
    int set_value_for_sample_ids(const QSet<QString>& sample_ids, int column, const QString& value);
    // The same, also counting the cells that refused the text.
    BulkEditResult bulk_edit_sample_ids(const QSet<QString>& sample_ids, int column, const QString& value);

    // --- sorting -------------------------------------------------------------------------------
    bool sort_by_column(int column, bool descending = false);
    bool restore_import_order();
    bool refresh_sort_order_if_affected(const QSet<QString>& columns);
    QString column_sort_kind(int column) const;
    // Over the given samples, or the import order when none are given.
    QString column_sort_kind_for_name(const QString& column, const std::vector<SamplePtr>* samples = nullptr) const;
    // (ascending label, descending label), untranslated.
    std::pair<QString, QString> sort_action_labels(int column) const;

    std::vector<SamplePtr> _unfiltered_samples_in_import_order() const;
    std::vector<SamplePtr> _samples_in_import_order() const;
    QSet<QString> _available_table_filter_columns() const;
    QVariant _sort_value_for_sample(const Sample& sample, const QString& column) const;
    static bool _sort_value_is_missing(const QVariant& value);
    static QString _text_sort_key(const QVariant& value);
    bool _column_has_numeric_semantics(const QString& column) const;

    // --- column filters ------------------------------------------------------------------------
    // Replaces the filter context and rebuilds the rows (always one reset). Without
    // reference samples the model's own samples in import order are taken.
    void set_table_filter_context(const TableFilterConfig& config, bool enabled,
                                  std::optional<std::vector<SamplePtr>> reference_samples = std::nullopt);
    QVariant table_filter_value_for_sample(const Sample& sample, const QString& column) const;

    // --- hidden, legend and override context ---------------------------------------------------
    void set_legend_context(LegendSchemePtr scheme);
    // A map switches to local overrides (shared with the caller); none returns to the
    // samples' own overrides.
    void set_sample_style_overrides_context(SampleStyleOverrideMapPtr overrides = nullptr);
    // A copy of the set is kept; none means the project's hidden ids apply.
    void set_hidden_sample_ids_context(std::optional<QSet<QString>> sample_ids = std::nullopt);
    bool clear_sample_style_override_for_group_assignment(Sample& sample);
    void apply_marker_style_to_rows(const QList<int>& rows, const QString& marker_color, const QString& marker_shape,
                                    std::optional<bool> draw_line = std::nullopt,
                                    std::optional<bool> hide_point_symbol = std::nullopt);
    int clear_marker_overrides(const std::optional<QSet<QString>>& sample_ids = std::nullopt);
    void refresh_hidden_rows(const std::optional<QList<int>>& rows = std::nullopt);
    void refresh_style_rows(const std::optional<QList<int>>& rows = std::nullopt);
    void refresh_sample_rows(const std::optional<QList<int>>& rows = std::nullopt);

    // --- removal -------------------------------------------------------------------------------
    int remove_samples_by_rows(const QList<int>& rows);
    int remove_samples_by_ids(const QSet<QString>& sample_ids);
    // Removes exactly these records (by identity).
    int remove_samples(const std::vector<SamplePtr>& targets);

    // --- queries -------------------------------------------------------------------------------
    QSet<QString> hidden_sample_ids() const;
    bool sample_is_hidden(const QString& sample_id) const;
    bool sample_has_style_override(const Sample& sample) const;
    std::optional<TableNumberFilter> table_filter_rule_for_column(const QString& column) const;
    std::vector<TableNumberFilter> table_number_filter_conditions(const QString& column) const;
    std::optional<TableTextFilter> table_text_filter_rule_for_column(const QString& column) const;
    std::vector<TableTextFilter> table_text_filter_conditions(const QString& column) const;
    bool table_valid_numeric_only(const QString& column) const;
    bool table_filter_is_active(const QString& column) const;
    bool has_table_filters() const;

Q_SIGNALS:
    void samples_changed();
    // A value stored in a sample changed through the model (a cell edit of any column,
    // a bulk edit): once for each edit, after the change.
    void samples_edited();
    void legend_assignments_changed();
    void hidden_samples_changed(const QSet<QString>& sample_ids, bool hidden);

public:
    // How a visible column is answered, decided once per column change.
    enum class ColumnRole : unsigned char {
        Dataset,
        SampleName,
        Hidden,
        Symbol,
        StyleSource,
        Context,
        Major,  // SiO2, Na2O, K2O
        TotalAlkalis,
        Unit,
        Lithology,
        Group,
        Reference,
        Latitude,
        Longitude,
        Elevation,
        CoordinateSource,
        Other,  // a chemistry variable or an imported extra column of the sample
    };

private:
    struct ColumnInfo {
        ColumnRole role = ColumnRole::Other;
        const TableColumnSpec* spec = nullptr;
        // A name the import made for a column it kept apart ("SiO2 (fraction)"): its mark
        // is shown in the interface language.
        bool import_named = false;
        // A file's own header ("latitude", "Source", "Tipo"): shown as the file wrote it,
        // never read as a text of the window's.
        bool file_named = false;
    };
    ColumnRole _column_role(const QString& column) const;
    std::function<ResolvedMarkerStyle(const Sample&)> _style_resolver() const;
    bool _datasets_have_chemistry(const QString& column) const;
    QStringList _available_columns_from(QStringList project_columns, const TableColumnList& context_columns = {}) const;
    // `imported`, where given, holds every dataset's imported columns, gathered once for a
    // refresh of every column (a table of a million columns would otherwise search each
    // dataset's list once per column).
    ColumnInfo _column_info(const QString& column, const QSet<QString>* imported = nullptr) const;
    // The header the files wrote for a column stored under another name, where every
    // dataset that says agrees (Dataset::column_headers); empty otherwise.
    QHash<QString, QString> _file_headers;
    // Those headers: a column of that name holds the cells as the file wrote them, beside
    // the variable read from them.
    QSet<QString> _read_file_headers;
    QString _title(const QString& column, const ColumnInfo& info) const;
    void _refresh_column_infos();
    void _rebuild_sample_rows();
    std::optional<std::vector<qsizetype>> _filtered_positions(const std::vector<SamplePtr>& import_order) const;
    void _refresh_id_index(const std::vector<SamplePtr>& import_order);
    void _build_id_positions() const;
    void _clear_sort_if_column_left();
    std::optional<double> _column_number(const Sample& sample, const QString& column, const ColumnInfo& info) const;
    QVariant _sort_value(const Sample& sample, const QString& column, const ColumnInfo& info) const;
    QString _sort_kind_of_values(const std::vector<QVariant>& values, const QString& column) const;
    bool _filter_column_available(const QString& column, const std::vector<SamplePtr>& base) const;
    QVariant _stored_value_state(const Sample& sample, const QString& column) const;
    QString _group_text(const Sample& sample) const;
    std::vector<SamplePtr> _context_samples() const;
    void _emit_row_changed(int row, const QList<int>& roles);

    Project* _project;
    std::vector<DatasetPtr> _datasets;
    bool _hide_dataset_column;
    std::vector<SamplePtr> _samples;
    // Row lookup by id in two steps: id -> import position (kept while the datasets'
    // sample lists stay the same lists), import position -> row (rebuilt with the rows).
    struct ImportListStamp {
        const Dataset* dataset;
        const SamplePtr* data;
        size_t size;
        bool operator==(const ImportListStamp&) const = default;
    };
    struct IdIndex {
        std::vector<ImportListStamp> stamp;
        // Watched, not held: a list whose dataset is gone is never taken for a new one
        // at the same address.
        std::vector<std::weak_ptr<Dataset>> datasets;
        std::vector<const Sample*> order;
        // Made when a row is first looked up by id (_build_id_positions).
        QHash<QString, int> position_by_id;
        QSet<QString> duplicate_ids;
        bool positions_built = false;
        bool valid = false;
    };
    // The positions by id are filled in by a lookup, hence mutable.
    mutable IdIndex _id_index;
    // The index of the lists shown before the last change: a table that goes back and
    // forth between two contexts (a page and a View) takes it up again unbuilt.
    IdIndex _previous_id_index;
    std::vector<int> _row_by_position;
    std::optional<QString> _sort_column_name;
    bool _sort_descending = false;
    TableFilterConfig _table_filter_config;
    bool _table_filters_enabled = true;
    std::vector<SamplePtr> _table_filter_reference_samples;
    LegendSchemePtr _legend_scheme_context;
    SampleStyleOverrideMapPtr _sample_style_overrides_context;
    bool _uses_local_sample_style_overrides = false;
    std::optional<QSet<QString>> _hidden_sample_ids_context;
    QStringList _columns;
    std::vector<ColumnInfo> _column_infos;
    OrderedMap<QString, TableColumnSpec> _context_column_specs;
    std::optional<TableColumnContextKey> _context_key;
    mutable TableValueCache _value_cache;
    bool _bulk_edit_in_progress = false;
    // Whether the bulk-edited column is a chemistry name of the datasets, asked once per batch.
    std::optional<bool> _bulk_column_is_chemistry;
    TableColumnSpec _default_total_alkalis_spec;
};

// --- the symbol delegate -------------------------------------------------------------------
struct SampleSymbolOptions {
    QString shape;
    QString color;
};

// The marker radius in a cell: max(4.0, 0.24 x the smaller side).
double sample_symbol_radius(const QRect& rect);
// One marker centred in rect; the painter's state is restored.
void draw_sample_symbol(QPainter* painter, const QRect& rect, const SampleSymbolOptions& options);
// The bold "M" right of the marker of a manually styled sample.
void draw_manual_style_override_indicator(QPainter* painter, const QRect& rect);

class SampleSymbolDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit SampleSymbolDelegate(QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace varonite

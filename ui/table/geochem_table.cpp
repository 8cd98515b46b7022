/*
 * Serves samples as the rows of a Qt table and writes cell edits back into them, with the number
 * parsing and formatting its cells use and the delegate that paints the Symbol column. Datasets
 * flatten into _samples, while a layout, plus a diagram's context columns where given, decides
 * _columns; _column_infos runs parallel to _columns, so data() and setData() branch on a role
 * rather than on names. Changes of rows or columns go through a model reset, and the infos must be
 * refreshed after the columns or context specs change, since they point into those specs. Edits
 * drop cached values and legend caches before signals go out, and a bulk edit holds the signals
 * back until its batch ends.
 */
#include "ui/table/geochem_table.h"
#include "ui/kit/ui_frame.h"
#include "ui/kit/ui_text.h"
#include "ui/table/geochem_table_detail.h"
#include "core/flag_guard.h"

#include "core/interface_text.h"
#include "core/legend_classification.h"
#include "core/legend_operations.h"
#include "core/legend_scheme.h"
#include "core/number_text.h"
#include "core/project.h"
#include "core/text_utils.h"
#include "diagrams/markers.h"
#include "geochem/derived.h"

#include <QApplication>
#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

namespace varonite {

using detail::kDataset;
using detail::kGroup;
using detail::kManual;

namespace {

// Column names are compared by exact text, here and against the layout's columns, so these strings
// are keys as well as headings. Translation happens when a header is worded and never changes the
// key.
const QString kSample = QStringLiteral("Sample");
const QString kSiO2 = QStringLiteral("SiO2");
const QString kNa2O = QStringLiteral("Na2O");
const QString kK2O = QStringLiteral("K2O");
const QString kTotalAlkalis = QStringLiteral("Na2O + K2O");
const QString kUnit = QStringLiteral("Unit");
const QString kLithology = QStringLiteral("Lithology");
const QString kReference = QStringLiteral("Reference");
const QString kLatitude = QStringLiteral("Latitude");
const QString kLongitude = QStringLiteral("Longitude");
const QString kElevation = QStringLiteral("Elevation");
const QString kCoordinateSource = QStringLiteral("Coordinate source");

// Role lists name what changed, so a view can skip the rest. After a cell edit the shown text, the
// editor's text and the background are announced.
const QList<int> kCellRoles{Qt::DisplayRole, Qt::EditRole, Qt::BackgroundRole};
// Covers what data() derives from the hidden state: check box, tooltip and the two greys. A role
// that starts to depend on the hidden state has to be added here, or views may keep the old look.
const QList<int> kHiddenRoles{Qt::DisplayRole, Qt::CheckStateRole, Qt::ToolTipRole, Qt::ForegroundRole,
                              Qt::BackgroundRole};
// The marker roles are the ones SampleSymbolDelegate reads. The tooltip belongs here too, because
// it changes when an override appears or goes.
const QList<int> kStyleRoles{Qt::DisplayRole, Qt::ToolTipRole, MarkerColorRole, MarkerShapeRole,
                             ManualStyleOverrideRole};
const QList<int> kSampleRoles{Qt::DisplayRole, Qt::EditRole, Qt::BackgroundRole, MarkerColorRole, MarkerShapeRole};


// Columns that setData() refuses to edit as text. The hidden flag changes through its check box,
// the symbol, style source and total are worked out from other data, and the dataset is where the
// sample came from.
bool is_protected_column(const QString& column)
{
    return column == kDataset || column == HIDDEN_COLUMN || column == SYMBOL_COLUMN || column == STYLE_SOURCE_COLUMN ||
           column == kTotalAlkalis;
}

// How a below-detection value was handled, in the words the import's report uses for it.
QString handling_label(const QString& handling)
{
    if (handling == QLatin1String("half_limit")) return ui_text(QStringLiteral("half the detection limit (L/2)"));
    if (handling == QLatin1String("sqrt2"))
        return ui_text(QString::fromUtf16(u"the detection limit divided by \u221A2 (L/\u221A2)"));
    if (handling == QLatin1String("missing")) return ui_text(QStringLiteral("missing values"));
    if (handling == QLatin1String("custom_fraction"))
        return ui_text(QStringLiteral("a custom fraction of the detection limit"));
    if (handling == QLatin1String("legacy_offset")) return ui_text(QString::fromUtf16(u"the legacy L \u2212 0.01 rule"));
    // An unknown key is shown as stored, so a tooltip still says something about a reading handled
    // in another way.
    return handling;
}

const QBrush& hidden_foreground()
{
    // Built once, at the first hidden cell, and shared from then on; data() asks for it for each
    // hidden cell it is queried about.
    static const QBrush brush{QColor(QStringLiteral("#6b7280"))};
    return brush;
}

const QBrush& hidden_background()
{
    static const QBrush brush{QColor(QStringLiteral("#f3f4f6"))};
    return brush;
}


// A number's state for change detection: NaN and missing values compare equal among
// themselves, every other value by its exact digits.
QString number_state(std::optional<double> value)
{
    // A missing value gets a word of its own, so it differs from a stored NaN. Comparing texts
    // also avoids NaN != NaN, which would report a change where there is none.
    if (!value) return QStringLiteral("none");
    return repr_double(*value);
}

// Sums up a chemistry entry as text, to be compared before and after an edit. It keeps apart an
// absent key, a stored value and the below-detection mark: a reading of 0.5 under a limit gives
// "0.5|censored", and the same number typed over it would give "0.5|plain", which counts as a
// change.
QString chemistry_state(const Sample& sample, const QString& key)
{
    const auto it = sample.chemistry.find(key);
    QString state = it == sample.chemistry.end() ? QStringLiteral("absent") : number_state(it->second);
    state += sample.censored_values.contains(key) ? QStringLiteral("|censored") : QStringLiteral("|plain");
    return state;
}

// The style source of the context in force: the legend's categories and styles, with
// the local overrides read from the shared map in place (not copied per cell).
class ContextStyleSource final : public GroupStyleSource {
public:
    // Neither argument is owned: the map is held by reference and the overrides by raw pointer, so
    // both must outlive this object. Null overrides mean that this source offers none, which the
    // resolver is told through offers_style_override_for_sample().
    ContextStyleSource(const LegendStyleMap& base, const SampleStyleOverrideMap* overrides)
        : _base(base), _overrides(overrides)
    {
    }
    const GroupStyle* style_for(const QString& category) const override { return _base.style_for(category); }
    bool offers_category_for_sample() const override { return true; }
    QString category_for_sample(const Sample& sample) const override { return _base.category_for_sample(sample); }
    bool offers_style_override_for_sample() const override { return _overrides != nullptr; }
    const SampleStyleOverride* style_override_for_sample(const Sample& sample) const override
    {
        if (!_overrides) return nullptr;
        const auto it = _overrides->find(sample.sample_id);
        // Overrides are keyed by sample id, so records that share an id share the local override.
        // A sample without an entry gives null.
        return it == _overrides->end() ? nullptr : &it->second;
    }

private:
    const LegendStyleMap& _base;
    const SampleStyleOverrideMap* _overrides;
};

// Ascending distinct rows within [0, count).
QList<int> valid_rows(const QList<int>& rows, int count)
{
    QList<int> result;
    result.reserve(rows.size());
    for (int row : rows)
        if (row >= 0 && row < count) result.append(row);
    // std::unique drops only neighbouring repeats, so the sort has to come first. With count 5,
    // the rows {4, 2, 2, -1, 9} become {2, 4}.
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

QList<int> all_rows(int count)
{
    QList<int> rows;
    rows.reserve(count);
    for (int r = 0; r < count; ++r) rows.append(r);
    return rows;
}

}  // namespace

// --- component functions -------------------------------------------------------------------

namespace detail {

const QStringList& numeric_base_columns()
{
    static const QStringList columns{kSiO2, kNa2O, kK2O, kTotalAlkalis, kLatitude, kLongitude, kElevation};
    return columns;
}

QVariant optional_number(std::optional<double> value)
{
    // A missing number becomes an invalid QVariant, not 0, so a caller can still tell the two
    // apart.
    return value ? QVariant(*value) : QVariant();
}

}  // namespace detail

const QStringList& marker_shape_options()
{
    return marker_shapes();
}

// Turns a number into cell text in three steps: whole numbers in full, numbers too large for the
// digit count rounded to a whole, and the rest with the given significant digits, 6 by default. A
// missing value gives an empty text, which setData() reads back as "clear".
QString format_optional_number(std::optional<double> value, std::optional<int> significant_digits)
{
    if (!value) return QString();
    // 52.0 shows as "52" and 1234567.0 keeps its seven digits whatever the digit count. Below 1e15
    // a double holds whole numbers exactly and the cast to qint64 cannot overflow; zero is left to
    // format_general.
    if (std::isfinite(*value) && *value == std::trunc(*value) && std::abs(*value) < 1e15 && *value != 0.0)
        return QString::number(static_cast<qint64>(*value));
    // A figure whose whole part has more digits than are shown (a projected northing,
    // 9512940.4 m) is shown whole, never in powers of ten that round it to 10 m.
    const int digits = significant_digits.value_or(6);
    // With 3 digits the limit is 10^3, so 1234.5 becomes "1235" instead of an exponent form, while
    // 12.34 stays below the limit and goes on to format_general.
    if (std::isfinite(*value) && std::abs(*value) >= std::pow(10.0, digits) && std::abs(*value) < 1e15)
        return QString::number(static_cast<qint64>(std::round(*value)));
    return format_general(*value, digits);
}

// Reads what a user types in a cell. A comma is taken as the decimal mark, never as a thousands
// separator: "1,5" is read as 1.5 and "1,234" as 1.234. Empty and unreadable texts both give
// nullopt, so a caller that treats them differently must look at the text itself.
std::optional<double> read_table_number(const QString& value)
{
    if (value.isEmpty()) return std::nullopt;
    QString text = value;
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    return parse_number_text(text);
}

// Folds an empty text and an unreadable one into NaN, for callers that want a plain double and do
// not need to know which it was.
double parse_edit_number(const QString& value)
{
    return read_table_number(value).value_or(std::numeric_limits<double>::quiet_NaN());
}

std::optional<double> parse_optional_number_or_none(const QString& value)
{
    return read_table_number(value);
}

// Gives a coordinate only when it lies within the bounds, which are themselves allowed. Unlike a
// cell edit, it does not tell a caller whether the text was empty, unreadable or out of range.
std::optional<double> parse_optional_coordinate(const QString& value, double minimum, double maximum)
{
    const std::optional<double> number = read_table_number(value);
    // NaN fails both comparisons and would pass as in range, so it is tested by name.
    if (!number || std::isnan(*number) || *number < minimum || *number > maximum) return std::nullopt;
    return number;
}

// Pairs with log_table_model_perf: the value returned here is its `started`. With performance
// logging off the clock is not read, and the 0.0 goes unused because the log call returns first.
double performance_timer_started()
{
    return performance_debug() ? performance_clock_seconds() : 0.0;
}

void log_table_model_perf(const QString& label, double started, const std::vector<PerformanceDetail>& details)
{
    if (!performance_debug()) return;
    log_performance(label, performance_clock_seconds() - started, details);
}

// --- construction, columns and datasets ----------------------------------------------------

const QStringList& GeochemTableModel::DEFAULT_COLUMNS()
{
    return default_normal_columns();
}

GeochemTableModel::GeochemTableModel(Project* project, std::vector<DatasetPtr> datasets, bool hide_dataset_column,
                                     QObject* parent)
    : QAbstractTableModel(parent), _project(project), _datasets(std::move(datasets)),
      _hide_dataset_column(hide_dataset_column),
      _sample_style_overrides_context(std::make_shared<SampleStyleOverrideMap>()),
      _default_total_alkalis_spec{kTotalAlkalis, kTotalAlkalis, ColumnKind::Derived, {kNa2O, kK2O},
                                  [](const Sample& s) { return total_alkalis(s); }}
{
    // Null datasets are dropped on entry, here and in set_datasets(), because the loops over
    // _datasets dereference their entries without a check.
    std::erase(_datasets, nullptr);
    _rebuild_sample_rows();
    _table_filter_reference_samples = _samples;
    // The rows exist before the columns are chosen, and the infos come last because they are made
    // from both _columns and the datasets. The order of these steps matters to anyone adding to
    // the constructor.
    _columns = _columns_for_layout(_project ? _project->normal_table_layout : TableLayout::default_layout());
    _refresh_column_infos();
}

GeochemTableModel::~GeochemTableModel() = default;

int GeochemTableModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent is a cell, and a cell has no children. Qt expects 0 for
    // it, here and in columnCount().
    return parent.isValid() ? 0 : static_cast<int>(_samples.size());
}

int GeochemTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(_columns.size());
}

QStringList GeochemTableModel::available_columns(const TableColumnList& context_columns) const
{
    return _available_columns_from(_project ? _project->available_table_columns() : DEFAULT_COLUMNS(),
                                   context_columns);
}

// Extends a list of columns with the context labels it lacks, appended in their given order. With
// "Sample" and "SiO2" available and the labels "SiO2", "Ratio", "Ratio", the result is "Sample",
// "SiO2", "Ratio".
QStringList GeochemTableModel::_available_columns_from(QStringList available,
                                                       const TableColumnList& context_columns) const
{
    if (_hide_dataset_column) available.removeAll(kDataset);
    if (!context_columns.empty()) {
        // The few context labels are looked up among the columns, not the columns
        // among themselves: a table may have a million of them.
        QHash<QString, bool> listed;
        // False means "not among the columns yet". The flag turns true when a column of that name
        // is met below or when the label is appended, so a label given twice is added once.
        for (const TableColumnSpec& spec : context_columns) listed.insert(spec.label, false);
        for (const QString& column : std::as_const(available))
            if (auto it = listed.find(column); it != listed.end()) *it = true;
        for (const TableColumnSpec& spec : context_columns) {
            // The lookup cannot fail, since each label of this same list was inserted above; that
            // is why the iterator is used without a check.
            auto it = listed.find(spec.label);
            if (*it) continue;
            *it = true;
            available.append(spec.label);
        }
    }
    return available;
}

QStringList GeochemTableModel::_columns_for_layout(const TableLayout& layout, const TableColumnList& context_columns) const
{
    // A layout already merged with the project's columns gives this table's columns
    // as they are: without context columns, this table lists the project's columns,
    // less "Dataset" where it hides it, which _filter_columns takes out.
    if (context_columns.empty()) {
        const QStringList project_columns = _project ? _project->available_table_columns() : DEFAULT_COLUMNS();
        if (layout.is_merged_with(project_columns)) return _filter_columns(layout.visible_in_order());
    }
    // The general path: the layout is ordered against the columns on offer, context labels
    // included. \"Dataset\" is filtered again afterwards, because a context label could bring it
    // back.
    return _filter_columns(layout.visible_order(available_columns(context_columns)));
}

QStringList GeochemTableModel::_filter_columns(const QStringList& columns) const
{
    if (!_hide_dataset_column) return columns;
    QStringList filtered = columns;
    filtered.removeAll(kDataset);
    return filtered;
}

// Forgets a sort whose column is no longer in the table. Its callers run it after _columns is
// replaced and before the rows are rebuilt, so the new rows are not built around a column that has
// gone.
void GeochemTableModel::_clear_sort_if_column_left()
{
    if (_sort_column_name && !_columns.contains(*_sort_column_name)) {
        _sort_column_name.reset();
        _sort_descending = false;
    }
}

// Swaps the columns and the context specs in one reset. It returns false, leaving the model
// untouched, when the columns, the signatures of the specs and the context key are all as before;
// this spares views a reset, which would lose their selection and current cell.
bool GeochemTableModel::set_table_layout(const TableLayout& layout, const TableColumnList& context_columns,
                                         const std::optional<TableColumnContextKey>& context_key)
{
    OrderedMap<QString, TableColumnSpec> new_specs;
    for (const TableColumnSpec& spec : context_columns) new_specs.insert_or_assign(spec.label, spec);
    const QStringList new_columns = _columns_for_layout(layout, context_columns);

    std::vector<TableColumnSignature> old_signatures;
    // A spec carries a function, which cannot be compared, so signatures stand in for the specs.
    // Their order counts: the same specs in another order are taken as a change.
    for (const auto& [label, spec] : _context_column_specs) old_signatures.push_back(spec.signature());
    std::vector<TableColumnSignature> new_signatures;
    for (const TableColumnSpec& spec : context_columns) new_signatures.push_back(spec.signature());
    if (new_columns == _columns && new_signatures == old_signatures && context_key == _context_key) return false;

    PerformanceTimer timer(QStringLiteral("table model layout reset"));
    // Everything views can ask about changes between the begin and end of the reset; a view that
    // read cells in between could index old columns with new infos.
    beginResetModel();
    _columns = new_columns;
    // The infos hold pointers into _context_column_specs. Replacing the specs leaves those
    // pointers stale until _refresh_column_infos() below has run, so nothing may read cells
    // between the two.
    _context_column_specs = std::move(new_specs);
    _context_key = context_key;
    _refresh_column_infos();
    _clear_sort_if_column_left();
    _rebuild_sample_rows();
    endResetModel();
    return true;
}

// Chooses between two modes: no list at all returns to the normal layout, while a list, even an
// empty one, gets the layout a diagram uses for its columns.
bool GeochemTableModel::set_context_columns(const std::optional<TableColumnList>& columns,
                                            const std::optional<TableColumnContextKey>& context_key)
{
    if (!columns)
        return set_table_layout(_project ? _project->normal_table_layout : TableLayout::default_layout(), {},
                                context_key);
    return set_table_layout(diagram_table_layout(*columns), *columns, context_key);
}

bool GeochemTableModel::set_hide_dataset_column(bool hidden)
{
    if (hidden == _hide_dataset_column) return false;
    const double started = performance_timer_started();
    beginResetModel();
    _hide_dataset_column = hidden;
    _columns = _columns_for_layout(_project ? _project->normal_table_layout : TableLayout::default_layout());
    _refresh_column_infos();
    _clear_sort_if_column_left();
    _rebuild_sample_rows();
    endResetModel();
    log_table_model_perf(QStringLiteral("sample table dataset-column visibility"), started,
                         {{"rows", rowCount()}, {"columns", columnCount()}, {"hidden", hidden}});
    return true;
}

// Attaches another project and empties the table. The datasets of the old project are let go here,
// the new ones arrive with a later set_datasets(), and listeners get no samples_changed for the
// step between.
void GeochemTableModel::set_project(Project* project)
{
    _project = project;
    set_datasets({}, {.emit_samples_changed = false});
}

// Replaces the rows and, if asked, the columns. The options separate two needs: a mere change of
// which datasets are shown can go without samples_changed, and a caller whose columns stay valid
// can skip rebuilding them.
void GeochemTableModel::set_datasets(std::vector<DatasetPtr> datasets, const SetDatasetsOptions& options)
{
    const double started = performance_timer_started();
    const int old_rows = rowCount();
    beginResetModel();
    _datasets = std::move(datasets);
    std::erase(_datasets, nullptr);
    if (_project && options.rebuild_columns) {
        // The legend caches depend on the samples, so they are dropped before the columns are
        // worked out, but not when the caller says that the samples themselves are the same.
        if (options.emit_samples_changed) _project->invalidate_legend_caches();
        // One walk over the project's samples serves the stored layout and the columns.
        const QStringList project_columns = _project->available_table_columns();
        // The merged layout is stored back into the project, so columns that came with new data
        // are part of it from now on, also for other users of that layout.
        _project->normal_table_layout = _project->normal_table_layout.merged_with_available(project_columns);
        // The stored layout was merged with the project's columns just now; this table's
        // columns are those, less "Dataset" where it hides it, so it is not merged again.
        _columns = _filter_columns(_project->normal_table_layout.visible_in_order());
        _refresh_column_infos();
    }
    _clear_sort_if_column_left();
    _rebuild_sample_rows();
    // Values cached for the former rows are dropped while the reset is still open; once it ends,
    // views ask for the cells again.
    _value_cache.clear();
    endResetModel();
    log_table_model_perf(QStringLiteral("sample table dataset filter/reset"), started,
                         {{"datasets", static_cast<int>(_datasets.size())},
                          {"old_rows", old_rows},
                          {"rows", rowCount()},
                          {"columns", columnCount()},
                          {"emit_samples_changed", options.emit_samples_changed},
                          {"rebuild_columns", options.rebuild_columns}});
    // Sent after the reset has ended, so a listener that reads the model finds rows and columns
    // that belong together.
    if (options.emit_samples_changed) Q_EMIT samples_changed();
}

void GeochemTableModel::set_dataset(const DatasetPtr& dataset, const SetDatasetsOptions& options)
{
    std::vector<DatasetPtr> list;
    // A null dataset leaves the list empty, which clears the table.
    if (dataset) list.push_back(dataset);
    set_datasets(std::move(list), options);
}

// --- row lookups -----------------------------------------------------------------------------

void GeochemTableModel::_refresh_id_index(const std::vector<SamplePtr>& import_order)
{
    // The id index follows the import order, which sorting and filtering leave alone:
    // it is rebuilt only when the datasets' sample lists are other lists than before.
    std::vector<ImportListStamp> stamp;
    stamp.reserve(_datasets.size());
    // A stamp is the dataset's address with the address and length of its sample list. It notices
    // a list that was replaced, grew or shrank, but not an id edited inside a record, which is why
    // row_for_sample_id() checks the row it finds.
    for (const DatasetPtr& d : _datasets) stamp.push_back({d.get(), d->samples.data(), d->samples.size()});
    if (stamp == _id_index.stamp && _id_index.valid) return;
    std::vector<const Sample*> order;
    order.reserve(import_order.size());
    for (const SamplePtr& sample : import_order) order.push_back(sample.get());
    // Stamps hold bare addresses, and memory of a deleted dataset may be given to a new one. An
    // expired weak pointer shows that a matching address no longer means the same dataset.
    const auto alive = [](const IdIndex& index) {
        return std::none_of(index.datasets.begin(), index.datasets.end(),
                            [](const std::weak_ptr<Dataset>& dataset) { return dataset.expired(); });
    };
    // One earlier index is kept, so going from datasets A to B and back to A swaps the two and
    // keeps the positions already hashed. The sample order is compared as well, because a list may
    // keep its address and length while holding other records.
    if (_previous_id_index.valid && stamp == _previous_id_index.stamp && order == _previous_id_index.order &&
        alive(_previous_id_index)) {
        std::swap(_id_index, _previous_id_index);
        return;
    }
    // The index in use becomes the previous one, pushing out whatever was kept before, and a fresh
    // one takes its place with no positions built.
    if (_id_index.valid) {
        _previous_id_index = std::move(_id_index);
        _id_index = IdIndex{};
    }
    IdIndex& index = _id_index;
    index.stamp = std::move(stamp);
    // These are weak references: the index must be able to notice that a dataset has died, not
    // keep it alive.
    index.datasets.assign(_datasets.begin(), _datasets.end());
    index.order = std::move(order);
    index.valid = true;
}

// Hashing every id is most of the index's cost and only a lookup by id needs it: an
// import or a change of context that looks no row up by id is spared it. The positions
// are made at the first lookup from the datasets' lists as they are then (the model
// holds the datasets, so every sample read is alive): the lists the index was made for
// unless a list changed without the rows being rebuilt, and a lookup checks the row it
// finds.
void GeochemTableModel::_build_id_positions() const
{
    IdIndex& index = _id_index;
    if (index.positions_built) return;
    // Marked first, so later lookups return at once; an empty table is thus also built just once.
    index.positions_built = true;
    std::size_t total = 0;
    for (const DatasetPtr& d : _datasets) total += d->samples.size();
    index.position_by_id.reserve(qsizetype(total));
    int position = 0;
    for (const DatasetPtr& d : _datasets) {
        for (const SamplePtr& sample : d->samples) {
            // operator[] inserts an unknown id, so the size tells a new id from a repeated one
            // with a single hash lookup. For a repeat the position of the first record stays and
            // the id goes into duplicate_ids, which sends its lookups to a scan.
            const qsizetype before = index.position_by_id.size();
            int& stored = index.position_by_id[sample->sample_id];
            if (index.position_by_id.size() == before)
                index.duplicate_ids.insert(sample->sample_id);
            else
                stored = position;
            // Counts each record, repeated ids included, across dataset borders: after a dataset
            // of 3 samples the next one starts at position 3. The count has to match the import
            // order that _row_by_position is indexed by.
            ++position;
        }
    }
}

// Gives null for a row outside the table. The result is a shared pointer, so the sample stays
// alive for the caller even if the row is removed meanwhile.
SamplePtr GeochemTableModel::sample_at_row(int row) const
{
    if (row < 0 || row >= rowCount()) return nullptr;
    return _samples[size_t(row)];
}

QSet<QString> GeochemTableModel::sample_ids_for_rows(const QList<int>& rows) const
{
    QSet<QString> ids;
    // Rows outside the table are passed over, and rows that share an id add it once, so the set
    // can be smaller than the list.
    for (int row : rows)
        if (const SamplePtr s = sample_at_row(row)) ids.insert(s->sample_id);
    return ids;
}

QSet<QString> GeochemTableModel::sample_ids_for_rows(const QSet<int>& rows) const
{
    return sample_ids_for_rows(QList<int>(rows.begin(), rows.end()));
}

// Finds at most one row for an id, even when several records carry it. Ids that are unknown or
// filtered out leave no trace in the result, so its size may be below that of the set.
QList<int> GeochemTableModel::rows_for_sample_ids(const QSet<QString>& sample_ids) const
{
    QList<int> rows;
    for (const QString& id : sample_ids) {
        const int row = row_for_sample_id(id);
        if (row >= 0) rows.append(row);
    }
    // A QSet has no fixed order, so the rows are sorted to give callers the same ascending list
    // each time.
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::vector<SamplePtr> GeochemTableModel::samples_for_ids(const QSet<QString>& sample_ids) const
{
    std::vector<SamplePtr> result;
    // The result follows the set's iteration order, which is arbitrary; a caller that needs table
    // order must sort it or go through rows_for_sample_ids().
    for (const QString& id : sample_ids) {
        const int row = row_for_sample_id(id);
        if (row >= 0) result.push_back(_samples[size_t(row)]);
    }
    return result;
}

// Goes from id to import position to current row: an id at position 7 is looked up in
// _row_by_position[7], which sorting and filtering keep up to date while the hashed positions
// stay. The answer is -1 for an id that is unknown or whose row is filtered out.
int GeochemTableModel::row_for_sample_id(const QString& sample_id) const
{
    _build_id_positions();
    if (_id_index.duplicate_ids.contains(sample_id)) {
        // Several records carry the id: the last row wins.
        for (size_t r = _samples.size(); r-- > 0;)
            if (_samples[r]->sample_id == sample_id) return int(r);
        return -1;
    }
    const int position = _id_index.position_by_id.value(sample_id, -1);
    // The positions come from the datasets' lists at the first lookup, while the row table dates
    // from the last rebuild. A list that grew in between could give a position past the end.
    if (position < 0 || size_t(position) >= _row_by_position.size()) return -1;
    const int row = _row_by_position[size_t(position)];
    if (row < 0) return -1;  // filtered out
    if (_samples[size_t(row)]->sample_id == sample_id) return row;
    // A record changed its id in place since the index was built.
    for (size_t r = 0; r < _samples.size(); ++r)
        if (_samples[r]->sample_id == sample_id) return int(r);
    return -1;
}

QSet<QString> GeochemTableModel::_project_numeric_columns() const
{
    QSet<QString> names;
    // Walks the datasets rather than the rows, so names found only in filtered-out samples are
    // included.
    for (const DatasetPtr& d : _datasets)
        for (const SamplePtr& s : d->samples)
            for (const auto& entry : s->chemistry) names.insert(entry.first);
    return names;
}

// --- columns as the model answers them --------------------------------------------------------

GeochemTableModel::ColumnRole GeochemTableModel::_column_role(const QString& column) const
{
    // The order of the tests decides. The five names up to the style source keep their role even
    // if a context column is labelled the same, while for the rest the context comes first: an
    // "SiO2" supplied by a diagram is read through its spec, not as a plain major.
    if (column == kDataset) return ColumnRole::Dataset;
    if (column == kSample) return ColumnRole::SampleName;
    if (column == HIDDEN_COLUMN) return ColumnRole::Hidden;
    if (column == SYMBOL_COLUMN) return ColumnRole::Symbol;
    if (column == STYLE_SOURCE_COLUMN) return ColumnRole::StyleSource;
    if (!_context_column_specs.empty() && _context_column_specs.find(column) != _context_column_specs.end())
        return ColumnRole::Context;
    if (column == kSiO2 || column == kNa2O || column == kK2O) return ColumnRole::Major;
    if (column == kTotalAlkalis) return ColumnRole::TotalAlkalis;
    if (column == kUnit) return ColumnRole::Unit;
    if (column == kLithology) return ColumnRole::Lithology;
    if (column == kGroup) return ColumnRole::Group;
    if (column == kReference) return ColumnRole::Reference;
    if (column == kLatitude) return ColumnRole::Latitude;
    if (column == kLongitude) return ColumnRole::Longitude;
    if (column == kElevation) return ColumnRole::Elevation;
    if (column == kCoordinateSource) return ColumnRole::CoordinateSource;
    return ColumnRole::Other;
}

// Works out how a column is answered and titled. `imported` is the union of the datasets' imported
// columns, passed when many columns are handled in a row; without it the datasets are searched for
// this one name.
GeochemTableModel::ColumnInfo GeochemTableModel::_column_info(const QString& column,
                                                               const QSet<QString>* imported) const
{
    ColumnInfo info;
    info.role = _column_role(column);
    // Points into _context_column_specs and does not own it, so an info is valid only until those
    // specs are replaced.
    if (info.role == ColumnRole::Context) info.spec = &_context_column_specs.find(column)->second;
    // The stored name carries the English mark, which the Spanish form differs from. A
    // column without a header is imported under its place's name ("Column 3"), which is
    // among the dataset's columns as the reader named it.
    if (info.role != ColumnRole::Other) return info;
    const bool in_a_file = imported ? imported->contains(column)
                                    : std::any_of(_datasets.begin(), _datasets.end(), [&column](const DatasetPtr& dataset) {
                                          return dataset->imported_columns.contains(column);
                                      });
    // A name whose Spanish form differs carries a mark the import gave it. It still counts as the
    // file's own if a file really has a column so named, except for place names such as "Column
    // 3", which stand among the imported columns without being a header.
    if (column_name_in_language(column, u"es") != column) info.import_named = is_place_column_name(column) || !in_a_file;
    // The two flags exclude each other; with both false the name is the program's own and is
    // translated as such.
    info.file_named = in_a_file && !info.import_named;
    return info;
}

// Rebuilds the per-column infos and the table of file headers. It must follow a change of _columns
// or of the context specs, as cells index _column_infos by column number without a check of its
// size.
void GeochemTableModel::_refresh_column_infos()
{
    _column_infos.clear();
    _column_infos.reserve(size_t(_columns.size()));
    QSet<QString> imported;
    for (const DatasetPtr& dataset : _datasets)
        for (const QString& name : dataset->imported_columns) imported.insert(name);
    for (const QString& column : _columns) _column_infos.push_back(_column_info(column, &imported));
    _file_headers.clear();
    QSet<QString> disputed;
    for (const DatasetPtr& dataset : _datasets)
        for (auto it = dataset->column_headers.cbegin(); it != dataset->column_headers.cend(); ++it) {
            // Once two files disagree on a header, the column stays without one. If K comes from
            // "K_pct" in one file and "K_wt" in the next, a third file with "K_pct" must not bring
            // the first header back.
            if (disputed.contains(it.key())) continue;
            const auto known = _file_headers.constFind(it.key());
            if (known == _file_headers.constEnd()) _file_headers.insert(it.key(), it.value());
            else if (*known != it.value()) {
                _file_headers.remove(it.key());
                disputed.insert(it.key());
            }
        }
    // A column some dataset holds under its own header has that header too: of two
    // files, one "K_pct" and one "K", neither is the column's alone.
    if (!_file_headers.isEmpty())
        for (const DatasetPtr& dataset : _datasets)
            for (const QString& name : dataset->imported_columns)
                if (_file_headers.contains(name) && !dataset->column_headers.contains(name)) _file_headers.remove(name);
    // The reverse view, by header, is made after the disputed ones are gone. _title() uses it to
    // recognise a file column that some variable was read from.
    _read_file_headers.clear();
    for (auto it = _file_headers.cbegin(); it != _file_headers.cend(); ++it) _read_file_headers.insert(it.value());
}

// The number behind a cell, unrounded. Computed columns go through the value cache; the rest are
// read straight from the sample, with coordinates taken from their own fields.
std::optional<double> GeochemTableModel::_column_number(const Sample& sample, const QString& column,
                                                        const ColumnInfo& info) const
{
    switch (info.role) {
    case ColumnRole::Context: return _value_cache.resolve(sample, *info.spec);
    case ColumnRole::Major: return sample.value(column);
    case ColumnRole::TotalAlkalis: return _value_cache.resolve(sample, _default_total_alkalis_spec);
    case ColumnRole::Latitude: return sample.latitude;
    case ColumnRole::Longitude: return sample.longitude;
    case ColumnRole::Elevation: return sample.elevation;
    default: return sample.value(column);
    }
}

QString GeochemTableModel::_group_text(const Sample& sample) const
{
    // Under a manual scheme its assignments replace the sample's own group altogether: a sample
    // without an assignment shows an empty group, not the one stored in the record.
    if (_legend_scheme_context && _legend_scheme_context->is_manual()) {
        const auto& assignments = _legend_scheme_context->sample_group_assignments;
        const auto it = assignments.find(sample.sample_id);
        return it == assignments.end() ? QString() : it->second;
    }
    return sample.group;
}

// --- display ---------------------------------------------------------------------------------

namespace {

// Where a sample's coordinates came from, as the table shows it: the import's and the
// map's keys in the language, any other text as it is.
QString coordinate_source_text(const QString& source)
{
    if (source == u"imported") return ui_text(QStringLiteral("imported"));
    if (source == u"manual_map_pick") return ui_text(QStringLiteral("picked on the map"));
    return source;
}

}  // namespace

// Answers a cell from the sample and the column's info. EditRole gives nearly the same text as
// DisplayRole, but stored words stay untranslated, so that an editor or a comparison works on what
// is stored. Numbers come out as rounded text, which setData() allows for.
QVariant GeochemTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    const Sample& sample = *_samples[size_t(index.row())];
    const QString& column = _columns.at(index.column());
    const ColumnInfo& info = _column_infos[size_t(index.column())];

    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (info.role) {
        case ColumnRole::Dataset:
            // The sheet name is what a reader recognises; the id stands in when the sample has
            // none.
            return sample.source_sheet_name.isEmpty() ? sample.dataset_id : sample.source_sheet_name;
        case ColumnRole::SampleName: return sample.name;
        case ColumnRole::Hidden:
        // Neither cell has text: one shows a check box, the other is painted by the delegate.
        case ColumnRole::Symbol: return QString();
        case ColumnRole::StyleSource: {
            // Shown in the interface language; the stored word stays for editing and sorting.
            const QString& source = sample_has_style_override(sample) ? kManual : kGroup;
            return role == Qt::DisplayRole ? ui_text(source) : source;
        }
        case ColumnRole::Context: {
            // Computed columns show 4 significant digits, so a ratio of 0.123456 reads 0.1235; raw
            // ones keep the default of 6.
            const bool computed = info.spec->kind == ColumnKind::Derived || info.spec->kind == ColumnKind::Normalized;
            return format_optional_number(_value_cache.resolve(sample, *info.spec),
                                          computed ? std::optional<int>(4) : std::nullopt);
        }
        case ColumnRole::Major: return format_optional_number(sample.value(column));
        case ColumnRole::TotalAlkalis:
            return format_optional_number(_value_cache.resolve(sample, _default_total_alkalis_spec));
        case ColumnRole::Unit: return sample.unit;
        case ColumnRole::Lithology: return sample.lithology;
        case ColumnRole::Group: return _group_text(sample);
        case ColumnRole::Reference: return sample.reference;
        // Seven digits keep about a metre in latitude and longitude: -70.123456 shows as
        // -70.12346. The default of six would lose another decimal.
        case ColumnRole::Latitude: return format_optional_number(sample.latitude, 7);
        case ColumnRole::Longitude: return format_optional_number(sample.longitude, 7);
        case ColumnRole::Elevation: return format_optional_number(sample.elevation, 3);
        case ColumnRole::CoordinateSource:
            // The stored word is a key; the cell shows what it means in the language.
            return role == Qt::DisplayRole ? coordinate_source_text(sample.coordinate_source) : sample.coordinate_source;
        case ColumnRole::Other: {
            // A measured value wins over an imported text under the same name. setData() keeps to
            // this by erasing the text when it stores a number.
            if (sample.chemistry.contains(column)) return format_optional_number(sample.value(column));
            const auto it = sample.extra_values.find(column);
            if (it != sample.extra_values.end()) return it->second;
            return {};
        }
        }
        return {};
    case Qt::CheckStateRole:
        if (info.role != ColumnRole::Hidden) return {};
        // Passed as an int, which is the form setData() compares when the box is clicked.
        return static_cast<int>(sample_is_hidden(sample.sample_id) ? Qt::Checked : Qt::Unchecked);
    case Qt::ToolTipRole: {
        // Censored readings are filed under the chemistry key. A raw context column may be
        // labelled otherwise than its key, so the key is taken from the spec; elsewhere the column
        // name is the key.
        const QString& key =
            (info.role == ColumnRole::Context && info.spec->kind == ColumnKind::Raw) ? info.spec->key : column;
        const auto censored = sample.censored_values.find(key);
        if (censored != sample.censored_values.end()) {
            const CensoredMeasurement& reading = censored->second;
            // Each line in the window's language; the cell's text as the file wrote it.
            const QString effective = reading.effective_value ? format_general(*reading.effective_value, 6)
                                                              : ui_text(QStringLiteral("no value"));
            return ui_frame(QStringLiteral("Original censored value: %1"), {reading.raw_text}) + u'\n'
                   + ui_frame(QStringLiteral("Detection limit: %1"), {format_general(reading.limit, 6)}) + u'\n'
                   + ui_frame(QStringLiteral("Handling: %1"), {handling_label(reading.handling)}) + u'\n'
                   + ui_frame(QStringLiteral("Effective value: %1"), {effective});
        }
        if (info.role == ColumnRole::Hidden)
            return ui_text(sample_is_hidden(sample.sample_id) ? QStringLiteral("Hidden from diagrams")
                                                              : QStringLiteral("Shown in diagrams"));
        if (info.role == ColumnRole::Symbol && sample_has_style_override(sample)) return MANUAL_STYLE_OVERRIDE_TOOLTIP;
        return {};
    }
    case Qt::ForegroundRole:
        // An invalid QVariant leaves the colour to the view, so shown rows follow the current
        // palette.
        return sample_is_hidden(sample.sample_id) ? QVariant(hidden_foreground()) : QVariant();
    case Qt::BackgroundRole:
        return sample_is_hidden(sample.sample_id) ? QVariant(hidden_background()) : QVariant();
    case MarkerColorRole:
        // The three marker roles are answered for the Symbol column alone; resolving a style is
        // wasted work for cells whose painter does not ask for it.
        if (info.role != ColumnRole::Symbol) return {};
        return resolved_style(sample).marker_color;
    case MarkerShapeRole:
        if (info.role != ColumnRole::Symbol) return {};
        return resolved_style(sample).marker_shape;
    case ManualStyleOverrideRole:
        if (info.role != ColumnRole::Symbol) return {};
        return sample_has_style_override(sample);
    default: return {};
    }
}

namespace {

// A column's name in the header: a name the import made in the window's language, a
// file's own as written, any other (the program's) as the window words it.
QString column_title(const QString& column, bool import_named, bool file_named)
{
    // The import's names are tested first, because they can be put into the window's language. A
    // file's own header must stay as written even if it happens to equal a word the program would
    // translate.
    if (import_named) return column_name_in_language(column, active_ui_language());
    if (file_named) return column;
    return translate_text(column, active_ui_language());
}

}  // namespace

// A column stored under another name than its file's header is shown under that header:
// a column kept as it is, alone; a variable read from it, beside it ("K_pct (K)"), and
// the file's cells it was read from told apart from it ("K_pct (as written)").
QString GeochemTableModel::_title(const QString& column, const ColumnInfo& info) const
{
    QString title = column_title(column, info.import_named, info.file_named);
    // Only chemistry majors and free columns can come from a file's header under another name; the
    // rest keep their plain title.
    if ((info.role != ColumnRole::Other && info.role != ColumnRole::Major) || _file_headers.isEmpty()) return title;
    // This column holds the file's cells as they were, while a variable read from them stands in
    // another column. The suffix keeps the two from showing the same header.
    if (info.file_named && _read_file_headers.contains(column)) return ui_frame(QStringLiteral("%1 (as written)"), {column});
    const auto header = _file_headers.constFind(column);
    // Without a known header, or with one equal to the title, a bracketed repeat such as "K (K)"
    // would say nothing new.
    if (header == _file_headers.constEnd() || *header == title) return title;
    if (info.file_named) return *header;
    return *header + QStringLiteral(" (") + title + u')';
}

QString GeochemTableModel::shown_column_name(const QString& column) const
{
    // Works the info out afresh instead of taking it from _column_infos, so it can name a column
    // that is not in the table at present.
    return _title(column, _column_info(column));
}

QVariant GeochemTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        // Row numbers count from 1 for the reader, while the model's rows count from 0.
        if (role == Qt::DisplayRole) return section + 1;
        return {};
    }
    if (section < 0 || section >= columnCount()) return {};
    const QString& column = _columns.at(section);
    if (role == Qt::DisplayRole) {
        const ColumnInfo& info = _column_infos[size_t(section)];
        QString title = _title(column, info);
        // The mark means that the column has a filter, whether or not filters are switched on; the
        // tooltip tells the two cases apart.
        if (table_filter_is_active(column)) title += QStringLiteral(" [F]");
        return title;
    }
    if (role != Qt::ToolTipRole || !table_filter_is_active(column)) return {};
    const QString logic = _table_filter_config.logic_for_column(column).toUpper();
    const auto n = static_cast<long long>(table_number_filter_conditions(column).size());
    const auto t = static_cast<long long>(table_text_filter_conditions(column).size());
    QStringList parts;
    if (n > 0) {
        QString part = QString::number(n) + QStringLiteral(" condición(es) numérica(s)");
        // With a single condition there is nothing to combine, so the logic is left out. One
        // numeric rule on SiO2 reads "Filtro de tabla activo: SiO2 (1 condición(es) numérica(s))".
        if (n > 1) part += QStringLiteral(", lógica ") + logic;
        parts.append(part);
    }
    if (t > 0) {
        QString part = QString::number(t) + QStringLiteral(" condición(es) de texto");
        if (t > 1) part += QStringLiteral(", lógica ") + logic;
        parts.append(part);
    }
    if (table_valid_numeric_only(column)) parts.append(QStringLiteral("solo datos numéricos válidos"));
    const QString state =
        _table_filters_enabled ? QStringLiteral("activo") : QStringLiteral("guardado, temporalmente inactivo");
    return QStringLiteral("Filtro de tabla ") + state + QStringLiteral(": ") + column + QStringLiteral(" (") +
           parts.join(QStringLiteral(" + ")) + QStringLiteral(")");
}

Qt::ItemFlags GeochemTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return Qt::NoItemFlags;
    const Qt::ItemFlags base = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    const QString& column = _columns.at(index.column());
    const auto spec = _context_column_specs.find(column);
    // A context spec has the first word: its editable() decides even for a name that would be
    // editable or locked in the normal table.
    if (spec != _context_column_specs.end()) return spec->second.editable() ? base | Qt::ItemIsEditable : base;
    // The hidden flag is toggled by its box and opens no text editor.
    if (column == HIDDEN_COLUMN) return base | Qt::ItemIsUserCheckable;
    if (column == kDataset || column == SYMBOL_COLUMN || column == STYLE_SOURCE_COLUMN || column == kTotalAlkalis)
        return base;
    return base | Qt::ItemIsEditable;
}

// Looks for the style in three places: the legend scheme given to this table, then the project,
// then the sample alone. Local overrides matter here only together with a legend scheme.
ResolvedMarkerStyle GeochemTableModel::resolved_style(const Sample& sample) const
{
    if (_legend_scheme_context) {
        const LegendStyleMap map(_legend_scheme_context);
        // Both the map and the source that refers to it live until the call returns, which is
        // enough because the style is returned by value.
        const ContextStyleSource source(
            map, _uses_local_sample_style_overrides ? _sample_style_overrides_context.get() : nullptr);
        return resolve_sample_style(sample, &source);
    }
    if (_project) return _project->get_sample_style(sample);
    return resolve_sample_style(sample);
}

std::function<ResolvedMarkerStyle(const Sample&)> GeochemTableModel::_style_resolver() const
{
    // resolved_style builds the style map anew for every sample; a pass over many
    // samples (a sort by the Symbol column) builds it once.
    if (_legend_scheme_context) {
        auto map = std::make_shared<const LegendStyleMap>(_legend_scheme_context);
        const SampleStyleOverrideMap* overrides =
            _uses_local_sample_style_overrides ? _sample_style_overrides_context.get() : nullptr;
        // `overrides` is a raw pointer into the shared map. Capturing the shared pointer as `keep`
        // holds that map alive, should the table be given another one while the resolver is still
        // in use.
        return [map, overrides, keep = _sample_style_overrides_context](const Sample& s) {
            const ContextStyleSource source(*map, overrides);
            return resolve_sample_style(s, &source);
        };
    }
    if (_project && _project->active_legend_scheme_id != DEFAULT_LEGEND_SCHEME_ID) {
        // The project's map is likewise built once and shared by the copies of the function.
        auto map = std::make_shared<const LegendStyleMap>(_project->active_legend_style_map());
        return [map](const Sample& s) { return resolve_sample_style(s, map.get()); };
    }
    // This one captures the model itself, so the function must not be kept beyond the model's
    // life.
    return [this](const Sample& s) { return resolved_style(s); };
}

// --- editing -----------------------------------------------------------------------------------

QVariant GeochemTableModel::_stored_value_state(const Sample& sample, const QString& column) const
{
    // Describes as text what an edit of this column could change, so that a bulk edit can compare
    // before and after. It reads the stored values, not the rounded cell text, and so sees a
    // change that the display would hide.
    const ColumnInfo info = _column_info(column);
    switch (info.role) {
    case ColumnRole::SampleName: return sample.name;
    case ColumnRole::Unit: return sample.unit;
    case ColumnRole::Lithology: return sample.lithology;
    case ColumnRole::Reference: return sample.reference;
    case ColumnRole::CoordinateSource: return sample.coordinate_source;
    case ColumnRole::Latitude: return number_state(sample.latitude);
    case ColumnRole::Longitude: return number_state(sample.longitude);
    case ColumnRole::Elevation: return number_state(sample.elevation);
    case ColumnRole::Context: return chemistry_state(sample, info.spec->key);
    case ColumnRole::Major: return chemistry_state(sample, column);
    case ColumnRole::Group:
        // Assigning a group can change the stored group, the scheme's assignment and a style
        // override, so all three are recorded. The separator is a control character, which keeps
        // neighbouring parts from running together.
        return QStringList{sample.group, _group_text(sample),
                           sample_has_style_override(sample) ? QStringLiteral("override") : QString()}
            .join(QChar(0x1f));
    case ColumnRole::Other: {
        // Both stores are described, because an edit may move a value from the extra texts to the
        // chemistry.
        const auto extra = sample.extra_values.find(column);
        return chemistry_state(sample, column) + QStringLiteral("|") +
               (extra == sample.extra_values.end() ? QStringLiteral("noextra") : QStringLiteral("extra:") + extra->second);
    }
    // Columns that are not edited as text give the same empty state before and after, and so never
    // count as changed.
    default: return QString();
    }
}

// Joins the table's samples with the reference samples of the filters, which may include samples
// from outside this table. The table's own come first in import order, and records are told apart
// by address, so two with the same id both stay.
std::vector<SamplePtr> GeochemTableModel::_context_samples() const
{
    std::vector<SamplePtr> samples = _unfiltered_samples_in_import_order();
    std::unordered_set<const Sample*> seen;
    seen.reserve(samples.size() + _table_filter_reference_samples.size());
    for (const SamplePtr& s : samples) seen.insert(s.get());
    for (const SamplePtr& s : _table_filter_reference_samples)
        if (s && seen.insert(s.get()).second) samples.push_back(s);
    return samples;
}

void GeochemTableModel::_emit_row_changed(int row, const QList<int>& roles)
{
    // Without columns the right-hand index would be column -1, which is no valid cell.
    if (columnCount() == 0) return;
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1), roles);
}

namespace {
// A count rather than a flag, so holds may overlap and editing returns when the last one ends. It
// is shared by all the models of the program and is a plain int, so holds belong on a single
// thread.
int sample_edit_holds = 0;
}  // namespace

SampleEditHold::SampleEditHold() { ++sample_edit_holds; }
SampleEditHold::~SampleEditHold() { --sample_edit_holds; }
bool SampleEditHold::active() { return sample_edit_holds > 0; }

// Takes a cell edit, stores it and tells the views and listeners. True means the value was
// accepted, which includes a text equal to the one shown, so it does not prove a change; false
// leaves the value as it was. In a bulk edit it stores but leaves the closing signals to the
// batch.
bool GeochemTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return false;
    if (SampleEditHold::active()) return false;
    const double started = performance_timer_started();
    const int row = index.row();
    // A shared pointer, a copied name and a copied info: the signals below can reach slots that
    // reset the model, and references into _samples or _columns would not survive that.
    const SamplePtr sample_ptr = _samples[size_t(row)];
    Sample& sample = *sample_ptr;
    const QString column = _columns.at(index.column());
    const ColumnInfo info = _column_infos[size_t(index.column())];

    if (role == Qt::CheckStateRole && info.role == ColumnRole::Hidden && _project) {
        // The model does not store the flag itself. It announces the wish, and whoever owns the
        // hidden set applies it.
        const bool hidden = value.toInt() == static_cast<int>(Qt::Checked);
        if (hidden == sample_is_hidden(sample.sample_id)) return true;
        Q_EMIT hidden_samples_changed({sample.sample_id}, hidden);
        if (performance_debug())
            log_table_model_perf(QStringLiteral("hidden cell setData"), started,
                                 {{"sample_id", sample.sample_id},
                                  {"hidden", hidden},
                                  {"rows", 1},
                                  {"visible_rows", rowCount()},
                                  {"hidden_samples", static_cast<int>(hidden_sample_ids().size())}});
        return true;
    }
    if (role != Qt::EditRole) return false;

    const QString text = value.isValid() ? value.toString().trimmed() : QString();
    if (is_protected_column(column)) return false;
    // Derived and normalized columns are results; an edit has to go to the values they are
    // computed from.
    if (info.role == ColumnRole::Context && info.spec->kind != ColumnKind::Raw) return false;

    // The editor starts from the shown text, which is rounded; committing it unchanged
    // must not overwrite the stored value (nor drop its below-detection reading).
    if (text == data(index, Qt::EditRole).toString().trimmed()) return true;

    const QSet<QString> sample_id_set{sample.sample_id};
    const QStringList sample_id_list{sample.sample_id};

    // A chemistry value: an empty text clears it, an unreadable one is refused.
    auto store_chemistry = [&](const QString& key) -> bool {
        // Empty and unreadable both come back as nullopt, so the text decides: "" goes on to clear
        // the value, "abc" is refused before anything is written.
        const std::optional<double> number = read_table_number(text);
        if (!text.isEmpty() && !number) return false;
        // A cleared value is stored as NaN instead of erasing the key, so the column still counts
        // as chemistry for this sample and a later number is stored in the same place.
        sample.chemistry.insert_or_assign(key, number.value_or(std::numeric_limits<double>::quiet_NaN()));
        // The below-detection reading described the former value. Left in place, its tooltip would
        // explain a number that is no longer there.
        sample.censored_values.erase(key);
        // Sums and ratios computed from this value are cached by sample, so they are dropped
        // before a view asks for them again.
        _value_cache.invalidate_samples(sample_id_list);
        return true;
    };

    if (info.role == ColumnRole::Context) {
        if (!store_chemistry(info.spec->key)) return false;
        if (_project) _project->invalidate_legend_caches();
        if (!_bulk_edit_in_progress) {
            // A re-sort that takes place brings the rows up to date itself. Otherwise the whole
            // row is announced, since other context columns may be computed from this value.
            if (!refresh_sort_order_if_affected({column})) _emit_row_changed(row, kCellRoles);
            Q_EMIT samples_changed();
            Q_EMIT samples_edited();
        }
        return true;
    }

    // A coordinate: empty or "nan" clears it; unreadable or out of bounds is refused.
    auto read_coordinate = [&](double minimum, double maximum, std::optional<double>& out) -> bool {
        if (text.isEmpty()) {
            out.reset();
            return true;
        }
        const std::optional<double> number = read_table_number(text);
        if (!number) return false;
        // "nan" parses as a number, but as a coordinate it means that there is none, so the field
        // is emptied.
        if (std::isnan(*number)) {
            out.reset();
            return true;
        }
        // The bounds themselves are allowed: a latitude of 90 is stored and 90.5 is refused with
        // the old value kept.
        if (*number < minimum || *number > maximum) return false;
        out = *number;
        return true;
    };

    switch (info.role) {
    case ColumnRole::SampleName: sample.name = text; break;
    case ColumnRole::Major:
        if (!store_chemistry(column)) return false;
        // The total is computed from the majors, so its cell needs its own signal; the closing one
        // covers just the edited cell. A bulk edit announces full rows instead.
        if (!_bulk_edit_in_progress && _columns.contains(kTotalAlkalis)) {
            const QModelIndex total = this->index(row, int(_columns.indexOf(kTotalAlkalis)));
            Q_EMIT dataChanged(total, total, {Qt::DisplayRole});
        }
        break;
    case ColumnRole::Unit: sample.unit = text; break;
    case ColumnRole::Lithology: sample.lithology = text; break;
    case ColumnRole::Reference: sample.reference = text; break;
    case ColumnRole::CoordinateSource: sample.coordinate_source = text; break;
    case ColumnRole::Latitude: {
        std::optional<double> out;
        if (!read_coordinate(-90.0, 90.0, out)) return false;
        sample.latitude = out;
        break;
    }
    case ColumnRole::Longitude: {
        std::optional<double> out;
        if (!read_coordinate(-180.0, 180.0, out)) return false;
        sample.longitude = out;
        break;
    }
    case ColumnRole::Elevation: {
        std::optional<double> out;
        const double inf = std::numeric_limits<double>::infinity();
        if (!read_coordinate(-inf, inf, out)) return false;
        // The elevation has no bounds, and infinity is not beyond infinite ones, so it is turned
        // away here.
        if (out && std::isinf(*out)) return false;
        sample.elevation = out;
        break;
    }
    case ColumnRole::Group: {
        // A manual style would hide the colour of the new group, so the override goes first and
        // the sample takes on the group's look.
        clear_sample_style_override_for_group_assignment(sample);
        if (_project) {
            if (_legend_scheme_context) {
                LegendScheme& scheme = *_legend_scheme_context;
                // Every sample of the context keeps its category, not only this table's rows.
                if (!scheme.is_manual() || scheme.is_legacy_groups_scheme)
                    materialize_legend_scheme_as_manual(scheme, _context_samples());
                // Written after the scheme has been made manual: that step fills in the
                // assignments of the context's samples, and this sample's new group has to go on
                // top of them.
                scheme.sample_group_assignments.insert_or_assign(sample.sample_id, text);
            } else {
                sample.group = text;
                // The group may be a new word, and the legend and the plots need a style for it.
                _project->ensure_group_style(text);
            }
            _project->invalidate_legend_caches();
        }
        // The symbol follows the group, so its cell is refreshed along with the edited one.
        if (!_bulk_edit_in_progress && _columns.contains(SYMBOL_COLUMN)) refresh_style_rows(QList<int>{row});
        break;
    }
    case ColumnRole::Other: {
        // A free column counts as numeric if this sample or another in the datasets holds it as
        // chemistry, so an empty cell in a numeric column still refuses "abc". In a batch the
        // search through the datasets is made once beforehand and its answer reused.
        const bool numeric = sample.chemistry.contains(column) ||
                             (_bulk_column_is_chemistry ? *_bulk_column_is_chemistry : _datasets_have_chemistry(column));
        if (numeric) {
            if (!store_chemistry(column)) return false;
            sample.extra_values.erase(column);
        } else {
            sample.extra_values.insert_or_assign(column, text);
        }
        break;
    }
    default: return false;
    }

    if (_project) _project->invalidate_legend_caches();
    // The batch sends the signals once for its rows; sending them here would make listeners
    // recompute for each row, and a re-sort would move rows under the running loop.
    if (_bulk_edit_in_progress) return true;
    QSet<QString> affected{column};
    // A table sorted by the total must be put in order again when either of its two parts changes.
    if (column == kNa2O || column == kK2O) affected.insert(kTotalAlkalis);
    if (!refresh_sort_order_if_affected(affected)) Q_EMIT dataChanged(index, index, kCellRoles);
    // Views are told first and the listeners on the samples after that, with the legend signal
    // added for a group. samples_edited closes a cell edit or a bulk edit; set_sample_location()
    // does not send it.
    Q_EMIT samples_changed();
    if (column == kGroup) Q_EMIT legend_assignments_changed();
    Q_EMIT samples_edited();
    return true;
}

// Writes a position straight to the sample, without the range checks of a cell edit, so the caller
// answers for the values. It returns false when the id has no row here, which includes a sample
// that the filters hide.
bool GeochemTableModel::set_sample_location(const QString& sample_id, const SampleLocation& location)
{
    const int row = row_for_sample_id(sample_id);
    if (row < 0) return false;
    Sample& sample = *_samples[size_t(row)];
    sample.latitude = location.latitude;
    sample.longitude = location.longitude;
    // A location without elevation keeps the sample's old one, while latitude and longitude are
    // replaced in any case.
    if (location.elevation) sample.elevation = *location.elevation;
    sample.coordinate_source = location.coordinate_source;
    if (_project) {
        _project->invalidate_legend_caches();
        // The project's columns are taken anew after the write and merged into the stored layout.
        // The table's own _columns are not touched here.
        _project->normal_table_layout =
            _project->normal_table_layout.merged_with_available(_project->available_table_columns());
    }
    if (!refresh_sort_order_if_affected({kLatitude, kLongitude, kElevation, kCoordinateSource}))
        _emit_row_changed(row, kCellRoles);
    if (location.emit_samples_changed) Q_EMIT samples_changed();
    return true;
}

// --- bulk editing ---------------------------------------------------------------------------------

bool GeochemTableModel::is_bulk_editable_column(int column) const
{
    if (column < 0 || column >= columnCount()) return false;
    const QString& name = _columns.at(column);
    const auto spec = _context_column_specs.find(name);
    // Same order as in flags(): a context spec decides for itself, and the fixed list of protected
    // names applies to the remaining columns.
    if (spec != _context_column_specs.end()) return spec->second.editable();
    return !is_protected_column(name);
}

QStringList GeochemTableModel::values_for_sample_ids(const QSet<QString>& sample_ids, int column) const
{
    QStringList values;
    // A column that cannot be edited in bulk gives an empty list, just as a set of ids without
    // rows does.
    if (!is_bulk_editable_column(column)) return values;
    for (size_t r = 0; r < _samples.size(); ++r)
        if (sample_ids.contains(_samples[r]->sample_id))
            values.append(data(index(int(r), column), Qt::EditRole).toString());
    return values;
}

int GeochemTableModel::set_value_for_sample_ids(const QSet<QString>& sample_ids, int column, const QString& value)
{
    return bulk_edit_sample_ids(sample_ids, column, value).changed;
}

// Gives one value to many samples. It notes the stored state of each target, runs setData() with
// signals held back, compares the states and then sends one round of signals. Setting "Basalt" on
// three samples of which one has it already gives changed 2 and refused 0.
BulkEditResult GeochemTableModel::bulk_edit_sample_ids(const QSet<QString>& sample_ids, int column,
                                                       const QString& value)
{
    BulkEditResult result;
    if (sample_ids.isEmpty() || !is_bulk_editable_column(column)) return result;
    const QString name = _columns.at(column);
    // An id carried by several records gives one row, so just the record that row_for_sample_id()
    // picks is edited.
    const QList<int> target_rows = rows_for_sample_ids(sample_ids);
    if (target_rows.isEmpty()) return result;

    std::vector<SamplePtr> targets;
    std::vector<QVariant> before;
    targets.reserve(size_t(target_rows.size()));
    before.reserve(size_t(target_rows.size()));
    for (int row : target_rows) {
        targets.push_back(_samples[size_t(row)]);
        // Taken before the loop, because setData() also returns true for a text that was already
        // there; the comparison afterwards is what tells a change from a mere acceptance.
        before.push_back(_stored_value_state(*targets.back(), name));
    }

    std::vector<bool> accepted(targets.size(), false);
    {
        FlagGuard guard(_bulk_edit_in_progress);
        // Decided once for the batch, since asking it again for each row would walk the datasets
        // each time.
        _bulk_column_is_chemistry = _datasets_have_chemistry(name);
        struct Reset {
            std::optional<bool>& cache;
            // Cleared by a destructor, so the answer is gone on any way out of the block and
            // cannot steer a later single edit.
            ~Reset() { cache.reset(); }
        } reset{_bulk_column_is_chemistry};
        for (size_t i = 0; i < targets.size(); ++i) {
            accepted[i] = setData(index(target_rows[qsizetype(i)], column), value, Qt::EditRole);
            if (!accepted[i]) ++result.refused;
        }
    }

    // Rows do not move inside the batch: the loop asks for no re-sort.
    std::vector<int> changed;
    for (size_t i = 0; i < targets.size(); ++i)
        if (accepted[i] && _stored_value_state(*targets[i], name) != before[i])
            changed.push_back(target_rows[qsizetype(i)]);
    result.changed = static_cast<int>(changed.size());
    // With nothing changed there is no signal, so listeners do not recompute for a batch that was
    // refused or already in place.
    if (changed.empty()) return result;

    if (_project) _project->invalidate_legend_caches();
    // The style columns are named too, because assigning a group can clear an override and so
    // change the symbol and its source.
    QSet<QString> affected{name, SYMBOL_COLUMN, STYLE_SOURCE_COLUMN};
    if (name == kNa2O || name == kK2O) affected.insert(kTotalAlkalis);
    if (!refresh_sort_order_if_affected(affected))
        for (int row : changed) _emit_row_changed(row, kCellRoles);
    Q_EMIT samples_changed();
    if (name == kGroup) Q_EMIT legend_assignments_changed();
    Q_EMIT samples_edited();
    return result;
}

// --- column filters -------------------------------------------------------------------------------

void GeochemTableModel::set_table_filter_context(const TableFilterConfig& config, bool enabled,
                                                 std::optional<std::vector<SamplePtr>> reference_samples)
{
    // The rules and their reference samples decide the rows only while there is a rule:
    // with none before and none now, the rows, their order and the headers stay as they
    // are, and the context is only taken for later.
    const bool rows_unaffected = !_table_filter_config.has_filters() && !config.has_filters();
    // The test above compares the old rules with the new ones, so it has to be made before the
    // config is overwritten below.
    if (!rows_unaffected) beginResetModel();
    _table_filter_config = config.copy();
    _table_filters_enabled = enabled;
    // Without a list from the caller the table's own unfiltered samples serve as reference, so the
    // rules do not judge against rows that a filter has already cut down.
    _table_filter_reference_samples =
        reference_samples ? std::move(*reference_samples) : _unfiltered_samples_in_import_order();
    std::erase(_table_filter_reference_samples, nullptr);
    if (rows_unaffected) return;
    _rebuild_sample_rows();
    endResetModel();
}

// --- hidden, legend and override context ------------------------------------------------------------

void GeochemTableModel::set_legend_context(LegendSchemePtr scheme)
{
    // A null scheme takes the table back to the project's styles. The sort is looked at first and
    // the style cells are refreshed after it, when the rows stand in their final order.
    _legend_scheme_context = std::move(scheme);
    refresh_sort_order_if_affected({kGroup, SYMBOL_COLUMN, STYLE_SOURCE_COLUMN});
    refresh_style_rows();
}

void GeochemTableModel::set_sample_style_overrides_context(SampleStyleOverrideMapPtr overrides)
{
    // Read before the pointer is moved away on the next statement. Null switches the table back to
    // the overrides stored in the samples, and an empty map takes its place so that the member can
    // be dereferenced without a check.
    _uses_local_sample_style_overrides = overrides != nullptr;
    _sample_style_overrides_context = overrides ? std::move(overrides) : std::make_shared<SampleStyleOverrideMap>();
    refresh_sort_order_if_affected({SYMBOL_COLUMN, STYLE_SOURCE_COLUMN});
    refresh_style_rows();
}

void GeochemTableModel::set_hidden_sample_ids_context(std::optional<QSet<QString>> sample_ids)
{
    // No set at all means that the project's hidden samples apply; an empty set means that none is
    // hidden here, whatever the project says.
    _hidden_sample_ids_context = std::move(sample_ids);
    refresh_sort_order_if_affected({HIDDEN_COLUMN});
    refresh_hidden_rows();
}

// Removes the override from the place in force, the local map or the sample itself, never from
// both. True means that there was a real one: an empty entry in the map is erased too, but gives
// false.
bool GeochemTableModel::clear_sample_style_override_for_group_assignment(Sample& sample)
{
    if (_uses_local_sample_style_overrides) {
        SampleStyleOverrideMap& map = *_sample_style_overrides_context;
        const auto it = map.find(sample.sample_id);
        if (it == map.end()) return false;
        const bool present = !it->second.is_empty();
        map.erase(it);
        return present;
    }
    if (!sample.has_style_override()) return false;
    sample.clear_marker_style_override();
    return true;
}

// Sets a manual style on the given rows, stored in the sample records. Repeated rows and rows
// outside the table are dropped, and with none left no signal is sent.
void GeochemTableModel::apply_marker_style_to_rows(const QList<int>& rows, const QString& marker_color,
                                                   const QString& marker_shape, std::optional<bool> draw_line,
                                                   std::optional<bool> hide_point_symbol)
{
    const QList<int> valid = valid_rows(rows, rowCount());
    if (valid.isEmpty()) return;
    // Normalized once before the loop, so the rows get the same stored form of colour and shape.
    const QString color = normalize_marker_color(marker_color);
    const QString shape = normalize_marker_shape(marker_shape);
    for (int row : valid) {
        Sample& s = *_samples[size_t(row)];
        s.set_marker_style(shape, color);
        s.set_line_symbol_style(draw_line, hide_point_symbol);
    }
    refresh_style_rows(valid);
    Q_EMIT samples_changed();
}

// Clears the styles stored in the samples, for the given ids or, without a set, for the rows in
// the table; samples a filter hides keep theirs. The count covers samples that really had an
// override, and at zero no signal goes out.
int GeochemTableModel::clear_marker_overrides(const std::optional<QSet<QString>>& sample_ids)
{
    QList<int> noted;
    for (size_t r = 0; r < _samples.size(); ++r) {
        Sample& s = *_samples[r];
        if (sample_ids && !sample_ids->contains(s.sample_id)) continue;
        if (!s.has_style_override()) continue;
        s.clear_marker_style_override();
        noted.append(int(r));
    }
    if (noted.isEmpty()) return 0;
    refresh_style_rows(noted);
    Q_EMIT samples_changed();
    return int(noted.size());
}

void GeochemTableModel::refresh_hidden_rows(const std::optional<QList<int>>& rows)
{
    if (rowCount() == 0 || columnCount() == 0) return;
    const double started = performance_timer_started();
    const QList<int> set = rows ? valid_rows(*rows, rowCount()) : all_rows(rowCount());
    if (set.isEmpty()) return;
    int ranges = 0;
    qsizetype start = 0;
    // Joins neighbouring rows into one signal each: {2, 3, 4, 7} gives the ranges 2 to 4 and 7 to
    // 7. The loop runs one step past the last element, so that the final run is sent as well.
    for (qsizetype i = 1; i <= set.size(); ++i) {
        if (i < set.size() && set[i] == set[i - 1] + 1) continue;
        Q_EMIT dataChanged(index(set[start], 0), index(set[i - 1], columnCount() - 1), kHiddenRoles);
        ++ranges;
        start = i;
    }
    log_table_model_perf(QStringLiteral("hidden rows dataChanged"), started,
                         {{"rows", static_cast<int>(set.size())}, {"ranges", ranges}, {"columns", columnCount()}});
}

// Announces the two style columns as one block from the first to the last given row. Rows and
// columns in between are included, which costs some repainting but needs a single signal.
void GeochemTableModel::refresh_style_rows(const std::optional<QList<int>>& rows)
{
    if (rowCount() == 0) return;
    const int symbol = int(_columns.indexOf(SYMBOL_COLUMN));
    const int source = int(_columns.indexOf(STYLE_SOURCE_COLUMN));
    if (symbol < 0 && source < 0) return;
    const QList<int> set = rows ? valid_rows(*rows, rowCount()) : all_rows(rowCount());
    if (set.isEmpty()) return;
    // An absent column is -1. With the symbol at 3 and no source column both edges become 3; plain
    // std::min would give -1 as the left edge, while std::max below needs no such care.
    const int left = symbol < 0 ? source : source < 0 ? symbol : std::min(symbol, source);
    const int right = std::max(symbol, source);
    Q_EMIT dataChanged(index(set.front(), left), index(set.back(), right), kStyleRoles);
}

void GeochemTableModel::refresh_sample_rows(const std::optional<QList<int>>& rows)
{
    if (rowCount() == 0 || columnCount() == 0) return;
    const QList<int> set = rows ? valid_rows(*rows, rowCount()) : all_rows(rowCount());
    if (set.isEmpty()) return;
    // One block over the full width, rows in between included. It suits changes that may show in
    // any column of a sample.
    Q_EMIT dataChanged(index(set.front(), 0), index(set.back(), columnCount() - 1), kSampleRoles);
}

// --- removal ----------------------------------------------------------------------------------------

int GeochemTableModel::remove_samples_by_rows(const QList<int>& rows)
{
    const QList<int> valid = valid_rows(rows, rowCount());
    if (valid.isEmpty()) return 0;
    std::vector<SamplePtr> targets;
    // Rows become samples before anything is removed, since row numbers shift with the first
    // removal.
    for (int row : valid) targets.push_back(_samples[size_t(row)]);
    return remove_samples(targets);
}

int GeochemTableModel::remove_samples_by_ids(const QSet<QString>& sample_ids)
{
    std::vector<SamplePtr> targets;
    // Takes each row that carries one of the ids, repeats included, unlike rows_for_sample_ids(),
    // which finds one row for an id. Samples hidden by a filter are not in _samples and stay.
    for (const SamplePtr& s : _samples)
        if (sample_ids.contains(s->sample_id)) targets.push_back(s);
    if (targets.empty()) return 0;
    return remove_samples(targets);
}

// Removes these very records, through the project if there is one and from the datasets otherwise.
// Ids need care because several records may share one: hidden marks and cached values are dropped
// only for ids that no remaining record carries.
int GeochemTableModel::remove_samples(const std::vector<SamplePtr>& targets)
{
    if (targets.empty()) return 0;
    QSet<QString> removed_ids;
    std::unordered_set<const Sample*> identities;
    for (const SamplePtr& s : targets) {
        if (!s) continue;
        removed_ids.insert(s->sample_id);
        identities.insert(s.get());
    }
    beginResetModel();
    int count = 0;
    if (_project) {
        // Copied before the removal, because the marks of ids that live on are put back from it
        // below.
        const QSet<QString> hidden_before = _project->hidden_sample_ids;
        count = _project->remove_samples(targets);
        _datasets = _project->datasets;
        // An id still carried by another record stays hidden and keeps its cache.
        QSet<QString> remaining;
        for (const DatasetPtr& d : _project->datasets)
            for (const SamplePtr& s : d->samples)
                if (removed_ids.contains(s->sample_id)) remaining.insert(s->sample_id);
        for (const QString& id : remaining)
            if (hidden_before.contains(id)) _project->hidden_sample_ids.insert(id);
        // What is left are the ids that have gone for good, and these are the ones taken out of
        // the value cache at the end.
        removed_ids.subtract(remaining);
    } else {
        QSet<QString> remaining;
        for (const DatasetPtr& d : _datasets) {
            std::vector<SamplePtr> kept;
            kept.reserve(d->samples.size());
            for (const SamplePtr& s : d->samples) {
                // Compared by address, so a second record with the same id stays in its dataset
                // and its id is noted as remaining.
                if (identities.count(s.get())) {
                    ++count;
                    continue;
                }
                kept.push_back(s);
                if (removed_ids.contains(s->sample_id)) remaining.insert(s->sample_id);
            }
            // The new list has another address or length than the old one, which the id index
            // notices through its stamp when the rows are rebuilt.
            d->samples = std::move(kept);
        }
        removed_ids.subtract(remaining);
    }
    _rebuild_sample_rows();
    _value_cache.remove_samples(QStringList(removed_ids.begin(), removed_ids.end()));
    endResetModel();
    // Sent after the reset, and only if a record was in fact removed.
    if (count > 0) Q_EMIT samples_changed();
    return count;
}

// --- queries ----------------------------------------------------------------------------------------

QSet<QString> GeochemTableModel::hidden_sample_ids() const
{
    // A context set replaces the project's hidden samples and is not added to them. The result is
    // a copy; for a single id sample_is_hidden() asks in place, which matters as data() does so
    // for many cells.
    if (_hidden_sample_ids_context) return *_hidden_sample_ids_context;
    if (!_project) return {};
    return _project->hidden_sample_ids;
}

bool GeochemTableModel::sample_is_hidden(const QString& sample_id) const
{
    if (_hidden_sample_ids_context) return _hidden_sample_ids_context->contains(sample_id);
    return _project && _project->hidden_sample_ids.contains(sample_id);
}

// Looks in the one place in force: with a local map the sample's own override is ignored. An entry
// with nothing set does not count, in line with what
// clear_sample_style_override_for_group_assignment() reports.
bool GeochemTableModel::sample_has_style_override(const Sample& sample) const
{
    if (_uses_local_sample_style_overrides) {
        const auto it = _sample_style_overrides_context->find(sample.sample_id);
        return it != _sample_style_overrides_context->end() && !it->second.is_empty();
    }
    return sample.has_style_override();
}

std::optional<TableNumberFilter> GeochemTableModel::table_filter_rule_for_column(const QString& column) const
{
    const auto it = _table_filter_config.rules.find(column);
    if (it == _table_filter_config.rules.end()) return std::nullopt;
    return it->second;
}

std::vector<TableNumberFilter> GeochemTableModel::table_number_filter_conditions(const QString& column) const
{
    return _table_filter_config.number_conditions(column);
}

std::optional<TableTextFilter> GeochemTableModel::table_text_filter_rule_for_column(const QString& column) const
{
    const auto it = _table_filter_config.text_rules.find(column);
    if (it == _table_filter_config.text_rules.end()) return std::nullopt;
    return it->second;
}

std::vector<TableTextFilter> GeochemTableModel::table_text_filter_conditions(const QString& column) const
{
    return _table_filter_config.text_conditions(column);
}

bool GeochemTableModel::table_valid_numeric_only(const QString& column) const
{
    return _table_filter_config.valid_numeric_columns.contains(column);
}

bool GeochemTableModel::table_filter_is_active(const QString& column) const
{
    // Says whether a rule exists for the column, not whether filtering is switched on;
    // _table_filters_enabled holds that.
    return _table_filter_config.column_has_filter(column);
}

bool GeochemTableModel::has_table_filters() const
{
    return _table_filter_config.has_filters();
}

// --- the symbol delegate ----------------------------------------------------------------------------

double sample_symbol_radius(const QRect& rect)
{
    // A cell of 56 by 24 gives 0.24 * 24 = 5.76. The floor of 4 takes over when the shorter side
    // is under about 17 pixels and would otherwise leave a dot.
    return std::max(4.0, 0.24 * std::min(rect.width(), rect.height()));
}

// Draws a marker in one of three ways, tried in turn: a circle for the default shape, a polygon
// for shapes with an outline, and single strokes for the rest. The painter's state is saved at the
// start, so each return has to restore it.
void draw_sample_symbol(QPainter* painter, const QRect& rect, const SampleSymbolOptions& options)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    const QPoint center = rect.center();
    const double radius = sample_symbol_radius(rect);
    const Point position{double(center.x()), double(center.y())};
    const QString color = normalize_marker_color(options.color);
    const QColor fill(color);
    // The colours the plots use: hollow and line markers are stroked in the sample's
    // colour, filled ones outlined in the edge colour; only hollow markers go unfilled.
    const QColor stroke(marker_stroke_color(options.shape, color, SYMBOL_EDGE_COLOR));
    const bool hollow = !marker_fill_color(options.shape, color).has_value();
    auto outline_style = [&] {
        painter->setPen(QPen(stroke, 1.0));
        painter->setBrush(hollow ? QBrush(Qt::NoBrush) : QBrush(fill));
    };
    if (marker_base_shape(options.shape) == DEFAULT_MARKER_SHAPE) {
        outline_style();
        painter->drawEllipse(QPointF(position.x, position.y), radius, radius);
        painter->restore();
        return;
    }
    // An empty outline marks a shape made of strokes, such as a cross, and is what leads on to the
    // segments below.
    const PointList outline = marker_polygon(options.shape, position, radius);
    if (!outline.empty()) {
        outline_style();
        QPolygonF polygon;
        polygon.reserve(qsizetype(outline.size()));
        for (const Point& p : outline) polygon.append(QPointF(p.x, p.y));
        painter->drawPolygon(polygon);
        painter->restore();
        return;
    }
    // Strokes have no area to fill, so they take the sample's colour with a pen twice as wide as
    // the outlines.
    painter->setPen(QPen(fill, 2.0));
    for (const Segment& segment : marker_segments(options.shape, position, radius))
        painter->drawLine(QPointF(segment.first.x, segment.first.y), QPointF(segment.second.x, segment.second.y));
    painter->restore();
}

// Writes the sign of a manual style to the right of the symbol. It works out the same radius as
// draw_sample_symbol(), so the two keep their distance at any cell size.
void draw_manual_style_override_indicator(QPainter* painter, const QRect& rect)
{
    painter->save();
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    QFont font = painter->font();
    // A cell 24 high gives 11.04, rounded to 11. At height 20 the 9 is raised to 10, and at height
    // 40 the 18 is cut to 12.
    const int pixel_size = std::clamp(static_cast<int>(std::lround(rect.height() * 0.46)), 10, 12);
    font.setPixelSize(pixel_size);
    font.setBold(true);
    painter->setFont(font);
    painter->setPen(QColor(QStringLiteral("#374151")));
    const QPoint center = rect.center();
    const double radius = sample_symbol_radius(rect);
    const double left = center.x() + radius + 3.0;
    const double right_edge = rect.right();
    // In a column narrower than the symbol the remaining width would be negative; one pixel keeps
    // the rectangle valid.
    const QRectF box(left, rect.top(), std::max(1.0, right_edge - left), rect.height());
    painter->drawText(box, Qt::AlignLeft | Qt::AlignVCenter, MANUAL_STYLE_OVERRIDE_INDICATOR);
    painter->restore();
}

SampleSymbolDelegate::SampleSymbolDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void SampleSymbolDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem cell(option);
    initStyleOption(&cell, index);
    // The text goes after initStyleOption() has filled the option from the model, so the style
    // draws the background, selection and focus and leaves the middle free for the symbol.
    cell.text = QString();
    // An option can come without a widget, and then the application's style draws the cell.
    QStyle* style = cell.widget ? cell.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);

    const QVariant color_value = index.data(MarkerColorRole);
    const QVariant shape_value = index.data(MarkerShapeRole);
    const QString color_text = color_value.toString();
    const QString shape_text = shape_value.toString();
    // A model that does not answer the marker roles yields empty texts, for which the default
    // marker is drawn.
    const QString color = normalize_marker_color(color_text.isEmpty() ? DEFAULT_MARKER_COLOR : color_text);
    const QString shape = normalize_marker_shape(shape_text.isEmpty() ? DEFAULT_MARKER_SHAPE : shape_text);
    draw_sample_symbol(painter, cell.rect, {.shape = shape, .color = color});
    if (index.data(ManualStyleOverrideRole).toBool()) draw_manual_style_override_indicator(painter, cell.rect);
}

QSize SampleSymbolDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // The same for each cell, so the column needs no measuring of its contents. It leaves room
    // beside the symbol for the sign of a manual style.
    return QSize(56, 24);
}

}  // namespace varonite

/*
 * Shows the categories of one legend as an editable table and writes edits straight into the
 * legend's live style records. Rows hold category names; style_at_row turns a row into its record
 * through _row_map, which picks the project's group styles for the legacy scheme and the scheme's
 * own styles otherwise. refresh rebuilds the names through _build_rows, so it has to follow a
 * change of project, context legend or samples. An edit through setData or apply_marker_style
 * changes the record, emits dataChanged, runs _write_back to realign the scheme, and emits
 * group_styles_changed last. The view turns right clicks on a row, left clicks on empty ground and
 * Escape into signals for its owner.
 */
#include "ui/panels/groups_legend.h"

#include "core/interface_text.h"
#include "core/legend_operations.h"
#include "core/project.h"
#include "core/symbols.h"
#include "core/text_utils.h"
#include "ui/kit/color_combo.h"
#include "ui/kit/performance.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace varonite {

namespace {

// A colour as a person names it, in the interface language: the named entry's label,
// or "Custom" for any other colour (the cell shows its swatch beside).
QString color_display_name(const QString& color)
{
    // Both sides are compared after the same normalization, so a stored colour written in another
    // form can still match a named entry.
    const QString normalized = normalize_marker_color(color);
    for (const auto& [label, value] : basic_marker_colors())
        if (normalize_marker_color(value) == normalized) return translate_text(label, active_ui_language());
    return translate_text(QStringLiteral("Custom"), active_ui_language());
}

}  // namespace

namespace {

// The sample table's marker roles; the one symbol delegate paints both tables.
constexpr int kMarkerColorRole = Qt::UserRole + 1;
constexpr int kMarkerShapeRole = Qt::UserRole + 2;

// Positions must match the captions in columns(). Draw line and Hide point symbol stay adjacent
// because setData reports them as one range, and apply_marker_style reports everything from Symbol
// to Hide point symbol.
enum Column {
    kGroup = 0,
    kSymbol,
    kColor,
    kLegendLabel,
    kSupergroup,
    kDrawLine,
    kHidePointSymbol,
    kShowInLegend,
    kOrder,
};

// A check state from an edit value; the partial state and anything else are refused.
std::optional<bool> checked_from_value(const QVariant& value)
{
    bool ok = false;
    int state = 0;
    if (value.typeId() == QMetaType::fromType<Qt::CheckState>().id()) {
        state = static_cast<int>(value.value<Qt::CheckState>());
        ok = true;
    } else if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::UInt ||
               value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::ULongLong) {
        state = value.toInt(&ok);
    }
    if (!ok) return std::nullopt;
    // Qt numbers the states 0, 1 and 2: 2 gives true, 0 gives false, and 1, the partial state,
    // falls through to the refusal below.
    if (state == Qt::Checked) return true;
    if (state == Qt::Unchecked) return false;
    return std::nullopt;
}

// An integer from an edit value: integers unchanged, fractions truncated toward zero,
// texts only when they spell an integer (blanks around allowed).
std::optional<int> order_from_value(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort: {
        bool ok = false;
        // Widened to 64 bits before the range check: 3000000000 from an unsigned value is refused
        // as too large instead of wrapping to a negative order.
        const qlonglong v = value.toLongLong(&ok);
        if (!ok || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return std::nullopt;
        return static_cast<int>(v);
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        // Truncated before the range check, so 2.9 gives 2, -2.9 gives -2, and 2147483647.9 still
        // fits as 2147483647. NaN and infinity pass through trunc and are refused by isfinite,
        // since casting them to int would be undefined.
        const double v = std::trunc(value.toDouble());
        if (!std::isfinite(v) || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
            return std::nullopt;
        return static_cast<int>(v);
    }
    case QMetaType::QString: {
        const QString text = value.toString().trimmed();
        if (text.isEmpty()) return std::nullopt;
        bool ok = false;
        // toInt takes the whole text or fails: a typed "7.5" is refused here, while the number 7.5
        // is truncated to 7 above.
        const int v = text.toInt(&ok);
        if (!ok) return std::nullopt;
        return v;
    }
    default:
        return std::nullopt;
    }
}

// Sorts by order number, then by case-folded name: with A at 2, b at 2 and C at 1 the rows are C,
// A, b. Names that fold alike compare equal, so the callers use a stable sort to keep their
// sequence.
bool row_less(const GroupStyle* a, const GroupStyle* b)
{
    if (a->order != b->order) return a->order < b->order;
    return code_point_less(casefold(a->group_name), casefold(b->group_name));
}

}  // namespace

// The rows are built without reset signals, since no view can be attached yet. A null project
// leaves the table empty.
GroupsLegendTableModel::GroupsLegendTableModel(Project* project_, QObject* parent)
    : QAbstractTableModel(parent), project(project_)
{
    _build_rows();
}

// The captions are untranslated keys; headerData translates them at display time, so the static
// list does not depend on the interface language.
const QStringList& GroupsLegendTableModel::columns()
{
    static const QStringList names = {"Group",     "Symbol",            "Color",          "Legend label", "Supergroup",
                                      "Draw line", "Hide point symbol", "Show in legend", "Order"};
    return names;
}

// Both parts of the context are replaced before the single rebuild, so rows are not built from a
// new legend with old samples. With a null scheme the project's active legend is shown and the
// samples are not consulted.
void GroupsLegendTableModel::set_legend_context(LegendSchemePtr scheme, std::optional<std::vector<SamplePtr>> samples)
{
    context_scheme = std::move(scheme);
    context_samples = std::move(samples);
    refresh();
}

// A model reset drops the view's selection and persistent indexes; a caller that needs the same
// category afterwards has to keep its name and ask row_of_group.
void GroupsLegendTableModel::refresh()
{
    PerformanceTimer timer(QStringLiteral("legend schemes category table reset"));
    beginResetModel();
    try {
        _build_rows();
    } catch (...) {
        // The reset must be ended even when the rebuild throws, or attached views would stay in
        // the middle of it. The half-built names go first, so the table is seen as empty.
        _row_names.clear();
        endResetModel();
        throw;
    }
    endResetModel();
}

// Changes the row count without announcing it, so it may run only in the constructor or between
// the reset signals of refresh.
void GroupsLegendTableModel::_build_rows()
{
    _row_names.clear();
    _rows_scheme.reset();
    _rows_legacy = false;
    if (!project) return;
    LegendSchemePtr scheme = context_scheme ? context_scheme : project->get_active_legend_scheme();
    std::vector<const GroupStyle*> rows;
    // Legacy rows are the project's group styles, even when the legacy scheme came in as the
    // context legend; _rows_legacy makes _row_map and _write_back use them too.
    if (scheme->is_legacy_groups_scheme) {
        project->ensure_group_styles_for_samples();
        _rows_legacy = true;
        rows.reserve(project->group_styles.size());
        for (const auto& entry : project->group_styles) rows.push_back(&entry.second);
    } else {
        if (!context_scheme) {
            scheme = project->update_legend_scheme_categories(scheme->id);
        } else {
            _update_context_categories();
        }
        // Held as a shared pointer, so the scheme whose records the rows name stays alive until
        // the next rebuild.
        _rows_scheme = scheme;
        rows.reserve(scheme->category_styles.size());
        for (const auto& entry : scheme->category_styles) rows.push_back(&entry.second);
    }
    std::stable_sort(rows.begin(), rows.end(), row_less);
    _row_names.reserve(rows.size());
    for (const GroupStyle* style : rows) _row_names.push_back(style->group_name);
}

// Brings the context legend's categories up to date with its samples, and skips the pass when the
// inputs and the legend itself are as the last pass left them. Needs both a context legend and a
// project.
void GroupsLegendTableModel::_update_context_categories()
{
    LegendScheme& scheme = *context_scheme;
    // The project's samples are read where they are: a copy of their list would touch
    // every sample's count twice only to take its address.
    std::vector<const Sample*> samples;
    if (context_samples) {
        samples.reserve(context_samples->size());
        for (const SamplePtr& sample : *context_samples) samples.push_back(sample.get());
    } else {
        std::size_t count = 0;
        for (const DatasetPtr& dataset : project->datasets) count += dataset->samples.size();
        samples.reserve(count);
        for (const DatasetPtr& dataset : project->datasets)
            for (const SamplePtr& sample : dataset->samples) samples.push_back(sample.get());
    }
    CategoryInputs& last = _category_inputs;
    // A manual legend's categories come from its per-sample assignments, which are not
    // kept here: it is always worked out again.
    bool unchanged = !scheme.is_manual() && last.result && last.scheme.lock() == context_scheme &&
                     last.project == project && last.generation == project->legend_cache_generation() &&
                     last.all_samples == !context_samples && last.samples == samples;
    // Reached only when the inputs match: the legend's contents are compared with the kept result,
    // so a colour edited since the last pass makes the pass run again.
    if (unchanged) with_scheme_without_assignments(scheme, [&](LegendScheme& live) { unchanged = live == *last.result; });
    if (unchanged) return;
    // Cleared before the pass, so that an exception in it leaves no kept result and the next call
    // works everything out again.
    last = {};
    update_legend_scheme_categories_for_scheme(*project, scheme, context_samples ? &*context_samples : nullptr);
    if (scheme.is_manual()) return;
    with_scheme_without_assignments(scheme, [&](LegendScheme& live) { last.result = live; });
    // A weak reference does not keep a dropped legend alive, and once that legend is gone lock()
    // gives null, so a new legend allocated at the same address is not mistaken for it.
    last.scheme = context_scheme;
    last.project = project;
    last.generation = project->legend_cache_generation();
    last.samples = std::move(samples);
    last.all_samples = !context_samples;
}

GroupStyleMap* GroupsLegendTableModel::_row_map() const
{
    if (_rows_legacy) return project ? &project->group_styles : nullptr;
    return _rows_scheme ? &_rows_scheme->category_styles : nullptr;
}

// The row's name doubles as the map key, so a record's group_name must equal the key it is stored
// under. Null covers a row out of range, no source map, and a category removed since the last
// refresh. Do not keep the pointer: _write_back replaces the whole map of a non-legacy scheme.
GroupStyle* GroupsLegendTableModel::style_at_row(int row) const
{
    if (row < 0 || row >= static_cast<int>(_row_names.size())) return nullptr;
    GroupStyleMap* map = _row_map();
    if (!map) return nullptr;
    auto it = map->find(_row_names[static_cast<size_t>(row)]);
    return it == map->end() ? nullptr : &it.value();
}

// Rows whose record has gone are skipped, so the result can be shorter than the table and a
// position in it need not be a row number.
std::vector<GroupStyle*> GroupsLegendTableModel::styles() const
{
    std::vector<GroupStyle*> result;
    result.reserve(_row_names.size());
    for (int row = 0; row < static_cast<int>(_row_names.size()); ++row) {
        if (GroupStyle* style = style_at_row(row)) result.push_back(style);
    }
    return result;
}

// The comparison is exact, unlike the case-folded sort: "Basalt" and "basalt" are two categories
// with two rows.
int GroupsLegendTableModel::row_of_group(const QString& group_name) const
{
    const auto it = std::find(_row_names.begin(), _row_names.end(), group_name);
    return it == _row_names.end() ? -1 : static_cast<int>(it - _row_names.begin());
}

int GroupsLegendTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(_row_names.size());
}

int GroupsLegendTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns().size());
}

QVariant GroupsLegendTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) return {};
    const GroupStyle* style = style_at_row(index.row());
    if (!style) return {};
    const int column = index.column();
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        switch (column) {
        // The category of samples without one carries the program's name for it.
        case kGroup:
            return role == Qt::DisplayRole && style->group_name == QLatin1String("Samples")
                       ? translate_text(style->group_name, active_ui_language())
                       : style->group_name;
        // The marker reaches the delegate through the two marker roles below, so the cell itself
        // has no text.
        case kSymbol: return QString();
        // An editor gets the stored colour value and the cell its translated name; with the name
        // in the editor, setData would receive a caption in place of a colour.
        case kColor: return role == Qt::EditRole ? QVariant(style->marker_color) : QVariant(color_display_name(style->marker_color));
        case kLegendLabel:
            return role == Qt::DisplayRole && style->legend_label == QLatin1String("Samples")
                       ? translate_text(style->legend_label, active_ui_language())
                       : style->legend_label;
        case kSupergroup: return style->supergroup.value_or(QString());
        case kOrder: return style->order;
        default: return {};
        }
    }
    if (role == Qt::CheckStateRole) {
        switch (column) {
        case kShowInLegend: return style->visible_in_legend ? Qt::Checked : Qt::Unchecked;
        case kDrawLine: return style->draw_line ? Qt::Checked : Qt::Unchecked;
        case kHidePointSymbol: return style->hide_point_symbol ? Qt::Checked : Qt::Unchecked;
        default: return {};
        }
    }
    if (column == kColor && role == Qt::DecorationRole) return color_icon(style->marker_color);
    if (column == kSymbol && role == kMarkerColorRole) return style->marker_color;
    if (column == kSymbol && role == kMarkerShapeRole) return style->marker_shape;
    return {};
}

// Group and Symbol can be selected but not edited in place: the group name is the row's key, and
// the symbol changes through apply_marker_style.
Qt::ItemFlags GroupsLegendTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    switch (index.column()) {
    case kDrawLine:
    case kShowInLegend: result |= Qt::ItemIsUserCheckable; break;
    // The point can be hidden only where a line is drawn, or the category would have neither line
    // nor point. setData and apply_marker_style keep the same rule.
    case kHidePointSymbol: {
        const GroupStyle* style = style_at_row(index.row());
        if (style && style->draw_line) result |= Qt::ItemIsUserCheckable;
        break;
    }
    case kColor:
    case kLegendLabel:
    case kSupergroup:
    case kOrder: result |= Qt::ItemIsEditable; break;
    default: break;
    }
    return result;
}

QVariant GroupsLegendTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= columns().size()) return {};
        return translate_text(columns().at(section), active_ui_language());
    }
    return section + 1;
}

// Refusals return false before anything is changed or announced. An accepted value is announced
// even if it equals the old one. The set of changed attributes names only colour, line and point
// changes, so an edit of label, supergroup, order or visibility sends it empty.
bool GroupsLegendTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.model() != this) return false;
    GroupStyle* style = style_at_row(index.row());
    if (!style) return false;
    const int column = index.column();
    QSet<QString> changed;
    if (role == Qt::CheckStateRole && column == kShowInLegend) {
        const std::optional<bool> on = checked_from_value(value);
        if (!on) return false;
        style->visible_in_legend = *on;
    } else if (role == Qt::CheckStateRole && (column == kDrawLine || column == kHidePointSymbol)) {
        const std::optional<bool> on = checked_from_value(value);
        if (!on) return false;
        if (column == kDrawLine) {
            // Remembered because switching the line off also clears the hidden-point flag:
            // unchecking the line of a category whose point is hidden reports both draw_line and
            // hide_point_symbol.
            const bool previous_hide = style->hide_point_symbol;
            if (style->draw_line != *on) changed.insert(QStringLiteral("draw_line"));
            style->draw_line = *on;
            if (!style->draw_line) style->hide_point_symbol = false;
            if (style->hide_point_symbol != previous_hide) changed.insert(QStringLiteral("hide_point_symbol"));
        } else if (style->draw_line) {
            if (style->hide_point_symbol != *on) changed.insert(QStringLiteral("hide_point_symbol"));
            style->hide_point_symbol = *on;
        } else {
            // The request is not honoured without a line, yet the edit counts as accepted, so the
            // view is told to read the unchecked state again.
            style->hide_point_symbol = false;
        }
    } else if (role == Qt::EditRole && column == kColor) {
        const QString color = normalize_marker_color(value.toString());
        if (color != style->marker_color) changed.insert(QStringLiteral("marker_color"));
        style->marker_color = color;
    } else if (role == Qt::EditRole && column == kLegendLabel) {
        const QString label = value.toString().trimmed();
        style->legend_label = label.isEmpty() ? style->group_name : label;
    } else if (role == Qt::EditRole && column == kSupergroup) {
        style->supergroup =
            normalize_supergroup(value.isNull() ? std::nullopt : std::optional<QString>(value.toString()));
    } else if (role == Qt::EditRole && column == kOrder) {
        const std::optional<int> order = order_from_value(value);
        if (!order) return false;
        style->order = *order;
    } else {
        return false;
    }

    // Copied now, because _write_back may replace the map that the record lives in, and the signal
    // after it needs the name.
    const QString group_name = style->group_name;
    QModelIndex reported = index;
    if (column == kOrder) {
        // Re-sort, and carry every persistent index (the view's selection and current
        // cell among them) to the row its category moved to, so that whatever reads the
        // selected row afterwards still finds the edited category.
        const std::vector<QString> before = _row_names;
        const QModelIndexList persistent_before = persistentIndexList();
        Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        // Records are looked up before the sort, while row numbers and names still agree.
        std::vector<std::pair<const GroupStyle*, QString>> keyed;
        keyed.reserve(_row_names.size());
        for (int row = 0; row < static_cast<int>(_row_names.size()); ++row)
            keyed.emplace_back(style_at_row(row), _row_names[static_cast<size_t>(row)]);
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
            // Rows without a record go last and compare equal among themselves, which keeps this a
            // valid ordering and keeps null away from row_less.
            if (!a.first || !b.first) return a.first && !b.first;
            return row_less(a.first, b.first);
        });
        for (size_t i = 0; i < keyed.size(); ++i) _row_names[i] = keyed[i].second;
        QModelIndexList persistent_after;
        persistent_after.reserve(persistent_before.size());
        for (const QModelIndex& old : persistent_before) {
            // With rows A, B, C and A moved past the others, the names become B, C, A; an index
            // held on row 0 finds A in the old list and moves to row 2.
            const int new_row = row_of_group(before[static_cast<size_t>(old.row())]);
            persistent_after.append(new_row < 0 ? QModelIndex() : createIndex(new_row, old.column()));
        }
        changePersistentIndexList(persistent_before, persistent_after);
        Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
        reported = createIndex(row_of_group(group_name), column);
    }
    const QList<int> roles = {Qt::CheckStateRole, Qt::DisplayRole, Qt::EditRole};
    if (column == kDrawLine)
        Q_EMIT dataChanged(reported.siblingAtColumn(kDrawLine), reported.siblingAtColumn(kHidePointSymbol), roles);
    else
        Q_EMIT dataChanged(reported, reported, roles);
    // Runs between the two signals: a receiver of group_styles_changed finds the scheme's order
    // and visibility updated, a direct receiver of dataChanged does not yet.
    _write_back();
    Q_EMIT group_styles_changed(group_name, changed);
    return true;
}

// Applies colour, shape and the optional flags as one edit with one notification. Order numbers
// are untouched, so no row moves.
bool GroupsLegendTableModel::apply_marker_style(int row, const MarkerStyleChange& change)
{
    GroupStyle* style = style_at_row(row);
    if (!style) return false;
    QSet<QString> changed;
    const QString color = normalize_marker_color(change.marker_color);
    const QString shape = normalize_marker_shape(change.marker_shape);
    if (color != style->marker_color) changed.insert(QStringLiteral("marker_color"));
    if (shape != style->marker_shape) changed.insert(QStringLiteral("marker_shape"));
    style->marker_color = color;
    style->marker_shape = shape;
    if (change.draw_line) {
        const bool previous_hide = style->hide_point_symbol;
        if (style->draw_line != *change.draw_line) changed.insert(QStringLiteral("draw_line"));
        style->draw_line = *change.draw_line;
        if (!style->draw_line) style->hide_point_symbol = false;
        if (style->hide_point_symbol != previous_hide) changed.insert(QStringLiteral("hide_point_symbol"));
    }
    if (change.hide_point_symbol) {
        // Judged against the line state set just above: line on with point hidden takes effect in
        // one call, while line off with point hidden leaves the point shown.
        const bool hide = style->draw_line && *change.hide_point_symbol;
        if (hide != style->hide_point_symbol) changed.insert(QStringLiteral("hide_point_symbol"));
        style->hide_point_symbol = hide;
    }
    const QString group_name = style->group_name;
    Q_EMIT dataChanged(index(row, kSymbol), index(row, kHidePointSymbol),
                     {Qt::DisplayRole, kMarkerColorRole, kMarkerShapeRole, Qt::CheckStateRole});
    _write_back();
    Q_EMIT group_styles_changed(group_name, changed);
    return true;
}

// Rebuilds the scheme's order, styles and visibility together from the rows, so the three agree.
// Legacy rows have the project synchronize its default legend instead.
void GroupsLegendTableModel::_write_back()
{
    if (!project) return;
    if (_rows_legacy) {
        project->sync_default_legend_scheme();
        return;
    }
    if (!_rows_scheme) return;
    LegendScheme& scheme = *_rows_scheme;
    QStringList order;
    GroupStyleMap styles_in_order;
    OrderedMap<QString, bool> visibility;
    order.reserve(static_cast<qsizetype>(_row_names.size()));
    for (int row = 0; row < static_cast<int>(_row_names.size()); ++row) {
        const GroupStyle* style = style_at_row(row);
        if (!style) continue;
        order.append(style->group_name);
        styles_in_order[style->group_name] = *style;
        visibility[style->group_name] = style->visible_in_legend;
    }
    scheme.category_order = order;
    // Replaced only after the loop, because style_at_row reads this same map while the new one is
    // filled. Entries of the old map without a row are dropped here.
    scheme.category_styles = std::move(styles_in_order);
    scheme.visibility_by_category = std::move(visibility);
}

GroupsLegendTableView::GroupsLegendTableView(QWidget* parent) : QTableView(parent) {}

void GroupsLegendTableView::mousePressEvent(QMouseEvent* event)
{
    // The event position is in viewport coordinates, as indexAt expects, while the signal carries
    // the global position, so a menu can be opened there without mapping it again.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::RightButton && index.isValid()) {
        Q_EMIT category_context_menu_requested(index.row(), event->globalPosition().toPoint());
        // The base class does not see this press, so a right click leaves the selection as it is.
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton && !index.isValid()) {
        Q_EMIT selection_clear_requested();
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void GroupsLegendTableView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        Q_EMIT selection_clear_requested();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

}  // namespace varonite

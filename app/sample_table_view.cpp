/*
 * Handles sorting, filtering and selection gestures for the sample table. A click on a column
 * header builds a menu whose actions carry a role string; the chosen role either reorders the
 * model here or goes out as a filter request signal. Reordering carries the selection across as
 * sample ids, since row numbers change. A mouse press stores a multiple selection before the base
 * class can reduce it, and the double click that follows uses it for a bulk edit. The two header
 * classes keep measured sizes until font or style changes.
 */
#include "app/sample_table_view.h"

#include <QStyle>
#include <QStyleOptionViewItem>

#include "core/table_filters.h"
#include "ui/table/geochem_table.h"
#include "ui/table/table_column_widths.h"
#include "ui/kit/ui_text.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionViewItem>

#include <algorithm>

namespace varonite {

namespace {

// One filter entry of the column menu. The text is UTF-8 and decoded when the menu is built; the
// key is a pointer to the filter constant, so the constant must outlive the static lists below.
struct OperatorEntry {
    const char* text;
    const QString* key;
};

// The list order is the menu order. The two emptiness filters use the same keys here as in the
// text list; the equality filters have separate keys for each kind.
const std::vector<OperatorEntry>& number_entries()
{
    static const std::vector<OperatorEntry> entries = {
        {"Es igual a...", &FILTER_EQUAL},          {"No es igual a...", &FILTER_NOT_EQUAL},
        {"Mayor que...", &FILTER_GREATER_THAN},    {"Menor que...", &FILTER_LESS_THAN},
        {"Entre...", &FILTER_BETWEEN},             {"10 superiores", &FILTER_TOP_10},
        {"10 inferiores", &FILTER_BOTTOM_10},      {"Superior al promedio", &FILTER_ABOVE_AVERAGE},
        {"Inferior al promedio", &FILTER_BELOW_AVERAGE}, {"Está vacío", &FILTER_IS_EMPTY},
        {"No está vacío", &FILTER_IS_NOT_EMPTY}};
    return entries;
}

const std::vector<OperatorEntry>& text_entries()
{
    static const std::vector<OperatorEntry> entries = {
        {"Es igual a...", &FILTER_TEXT_EQUAL},     {"No es igual a...", &FILTER_TEXT_NOT_EQUAL},
        {"Comienza por...", &FILTER_TEXT_STARTS_WITH}, {"Termina con...", &FILTER_TEXT_ENDS_WITH},
        {"Contiene...", &FILTER_TEXT_CONTAINS},    {"No contiene...", &FILTER_TEXT_NOT_CONTAINS},
        {"Está vacío", &FILTER_IS_EMPTY},          {"No está vacío", &FILTER_IS_NOT_EMPTY}};
    return entries;
}

// The role kept as the action's data is what handle_sort_menu_choice goes by, so a label can
// change freely while a role string must change in both places.
QAction* add_role_action(QMenu* menu, const QString& text, const QString& role)
{
    QAction* action = menu->addAction(text);
    action->setData(role);
    return action;
}

}  // namespace

// Adds 28 to the text advance and keeps the result within 72 to 180: an advance of 30 gives 58 and
// so 72, 100 gives 128, and 200 gives 228 and so 180.
int table_column_width_for_advance(int advance) { return std::max(72, std::min(180, advance + 28)); }

RowNumberHeader::RowNumberHeader(QWidget* parent) : QHeaderView(Qt::Vertical, parent)
{
    // As a table's own row header.
    setSectionsClickable(true);
    setHighlightSections(true);
}

// Measures one section for each number of digits and reuses that size for the others. With rows
// numbered 1 to 1000, four measurements serve them all: one each for one, two, three and four
// digits. Anything that is not a plain number in equally wide digits goes to the base class each
// time.
QSize RowNumberHeader::sectionSizeFromContents(int logical_index) const
{
    const QAbstractItemModel* numbers = model();
    if (!numbers) return QHeaderView::sectionSizeFromContents(logical_index);
    // A section with its own size, font or icon is measured as it is.
    for (const int role : {Qt::SizeHintRole, Qt::FontRole, Qt::DecorationRole})
        if (numbers->headerData(logical_index, orientation(), role).isValid())
            return QHeaderView::sectionSizeFromContents(logical_index);
    // Sizes belong to one font and one style. The null style that changeEvent leaves behind also
    // lands here, even when both compare equal to the last ones.
    if (!_measured_style || _measured_font != font() || _measured_style != style()) {
        _by_digits.clear();
        _measured_font = font();
        _measured_style = style();
        // Sections are measured in the header's font made bold.
        QFont bold = font();
        bold.setBold(true);
        // If digits differ in width, "11" and "88" need different sizes and the digit count alone
        // cannot serve as the key.
        _digits_alike = digits_alike_in(bold);
    }
    const QVariant shown = numbers->headerData(logical_index, orientation(), Qt::DisplayRole);
    const QString text = shown.toString();
    const bool digits_only =
        !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    // A shown sort indicator takes part in the base class's measurement, but the cache key does
    // not record it, so such sizes are neither stored nor reused.
    if (!_digits_alike || !digits_only || isSortIndicatorShown())
        return QHeaderView::sectionSizeFromContents(logical_index);
    const int digits = static_cast<int>(text.size());
    auto known = _by_digits.constFind(digits);
    if (known == _by_digits.cend()) known = _by_digits.insert(digits, QHeaderView::sectionSizeFromContents(logical_index));
    return *known;
}

void RowNumberHeader::changeEvent(QEvent* event)
{
    // A new style sheet may keep the style and change what it measures.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange) _measured_style = nullptr;
    // Comes after the reset, so a measurement made while the base class handles the event already
    // finds the old sizes invalid.
    QHeaderView::changeEvent(event);
}

ColumnNameHeader::ColumnNameHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    // As a table's own column header.
    setSectionsClickable(true);
    setHighlightSections(true);
    _fix_minimum_section_size();
}

void ColumnNameHeader::_fix_minimum_section_size()
{
    // -1 asks the header for the style's width, which is then kept as a number.
    setMinimumSectionSize(-1);
    // Works only after the -1 above: with an earlier number still set, the getter would return
    // that number and a new font or style would have no effect.
    setMinimumSectionSize(minimumSectionSize());
}

void ColumnNameHeader::changeEvent(QEvent* event)
{
    QHeaderView::changeEvent(event);
    // The stored number does not follow the font or style by itself, so it is worked out again
    // once the base class has handled the change.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange) _fix_minimum_section_size();
}

SampleTableView::SampleTableView(QWidget* parent) : QTableView(parent)
{
    setVerticalHeader(new RowNumberHeader(this));
    setHorizontalHeader(new ColumnNameHeader(this));
    horizontalHeader()->setSectionsClickable(true);
    // A name longer than its column ends in an ellipsis instead of losing both ends.
    horizontalHeader()->setTextElideMode(Qt::ElideRight);
    // The connection belongs to the header object in place now, so it has to follow
    // setHorizontalHeader; a header installed later would not open the menu.
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &SampleTableView::show_sort_menu);
}

// Holds back the column header's signals for as long as the object lives, so many column changes
// cost one layout at the end. A null view is accepted here and in the destructor.
SampleTableView::QuietColumns::QuietColumns(SampleTableView* view)
    : _view(view), _header(view ? view->horizontalHeader() : nullptr)
{
}

SampleTableView::QuietColumns::~QuietColumns()
{
    // Unblocked before the layout, so that whatever the header signals while the table is laid out
    // reaches its listeners.
    _header.unblock();
    if (!_view) return;
    // Now, not at the next paint: a table laid out while it paints has itself painted
    // again. A layout a reset left pending is done here too. A hidden table is laid
    // out when it is shown, as after any reset.
    if (_view->isVisible()) _view->doItemsLayout();
    else _view->scheduleDelayedItemsLayout();
}

// Counts only rows selected across all their columns, as selectedRows() does; a few selected cells
// do not make a row. Empty when the model is not a GeochemTableModel or there is no selection
// model.
QSet<QString> SampleTableView::_selected_row_sample_ids() const
{
    auto* model = qobject_cast<GeochemTableModel*>(this->model());
    const QItemSelectionModel* selection = selectionModel();
    if (!model || !selection) return {};
    QList<int> rows;
    for (const QModelIndex& index : selection->selectedRows()) rows.append(index.row());
    return model->sample_ids_for_rows(rows);
}

// A provider, when set, takes precedence over the rows, because the logical selection can hold
// samples that this table does not list.
QSet<QString> SampleTableView::selected_sample_ids() const
{
    if (selected_sample_ids_provider) return selected_sample_ids_provider();
    return _selected_row_sample_ids();
}

void SampleTableView::apply_table_sort(int section, bool descending)
{
    auto* model = qobject_cast<GeochemTableModel*>(this->model());
    if (!model) return;
    // Taken before the sort: afterwards the same row numbers stand for other samples. When the
    // model reports no sort, the indicator and the selection stay as they are.
    const QSet<QString> selected = selected_sample_ids();
    if (!model->sort_by_column(section, descending)) return;
    sync_sort_indicator();
    _restore_selection_after_row_order_change(selected);
}

void SampleTableView::restore_table_import_order()
{
    auto* model = qobject_cast<GeochemTableModel*>(this->model());
    if (!model) return;
    // As in apply_table_sort, the ids are read while the old row order still holds.
    const QSet<QString> selected = selected_sample_ids();
    if (!model->restore_import_order()) return;
    sync_sort_indicator();
    _restore_selection_after_row_order_change(selected);
}

void SampleTableView::_restore_selection_after_row_order_change(const QSet<QString>& sample_ids)
{
    auto* model = qobject_cast<GeochemTableModel*>(this->model());
    QItemSelectionModel* selection = selectionModel();
    if (!model || !selection) return;
    // Silent, so the window keeps samples this table does not list in its selection.
    const QSignalBlocker blocker(selection);
    selection->clearSelection();
    QItemSelection rows;
    // One cell per row is enough, since the Rows flag below widens each to its full row.
    // Collecting them first lets the selection model take them in one call.
    for (int row : model->rows_for_sample_ids(sample_ids)) rows.select(model->index(row, 0), model->index(row, 0));
    selection->select(rows, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Finds the sorted column by name among the model's present columns, so the arrow follows a column
// that has moved. It is hidden without a sort key, or when the key's column is not in the table.
void SampleTableView::sync_sort_indicator()
{
    auto* model = qobject_cast<GeochemTableModel*>(this->model());
    const std::optional<QString> key = model ? model->sort_column_name() : std::nullopt;
    const qsizetype section = key && model ? model->columns().indexOf(*key) : -1;
    if (section < 0) {
        horizontalHeader()->setSortIndicatorShown(false);
        return;
    }
    horizontalHeader()->setSortIndicator(static_cast<int>(section),
                                         model->sort_descending() ? Qt::DescendingOrder : Qt::AscendingOrder);
    horizontalHeader()->setSortIndicatorShown(true);
}

// Returns a menu owned by the view, which show_sort_menu deletes after use, or null for a section
// outside the model's columns. Ticks and enabled states are a snapshot of the model at this
// moment.
QMenu* SampleTableView::build_sort_menu(int section)
{
    auto* model = qobject_cast<GeochemTableModel*>(this->model());
    if (!model || section < 0 || section >= model->columnCount()) return nullptr;
    const QString column = model->columns().value(section);
    const auto [ascending_text, descending_text] = model->sort_action_labels(section);
    const std::optional<QString> sorted = model->sort_column_name();
    const bool descending = model->sort_descending();
    // Governs the filter conditions only. Sorting stays available with filters off, and the
    // clearing entries depend on whether there is something to clear.
    const bool enabled = model->table_filters_enabled();

    auto* menu = new QMenu(this);
    QAction* ascending = add_role_action(menu, ascending_text, QStringLiteral("sort_asc"));
    ascending->setCheckable(true);
    // With no sorted column the optional is empty and equals no name, so neither direction is
    // ticked.
    ascending->setChecked(sorted == column && !descending);
    QAction* descending_action = add_role_action(menu, descending_text, QStringLiteral("sort_desc"));
    descending_action->setCheckable(true);
    descending_action->setChecked(sorted == column && descending);
    menu->addSeparator();

    const bool numeric = model->column_sort_kind(section) == QLatin1String("numeric");
    QMenu* filters = menu->addMenu(numeric ? ui_text(QStringLiteral("Filtros de números")) : ui_text(QStringLiteral("Filtros de texto")));
    // A column can have several conditions, so each operator in use gets its tick.
    QSet<QString> active_operators;
    if (numeric) {
        for (const TableNumberFilter& condition : model->table_number_filter_conditions(column))
            active_operators.insert(condition.operator_);
        QAction* valid = add_role_action(filters, QStringLiteral("Ocultar muestras sin datos numéricos válidos"),
                                         QStringLiteral("valid_numeric"));
        valid->setCheckable(true);
        valid->setChecked(model->table_valid_numeric_only(column));
        valid->setEnabled(enabled);
        filters->addSeparator();
    } else {
        for (const TableTextFilter& condition : model->table_text_filter_conditions(column))
            active_operators.insert(condition.operator_);
    }
    for (const OperatorEntry& entry : numeric ? number_entries() : text_entries()) {
        QAction* action =
            add_role_action(filters, QString::fromUtf8(entry.text), QStringLiteral("op:") + *entry.key);
        action->setCheckable(true);
        action->setChecked(active_operators.contains(*entry.key));
        action->setEnabled(enabled);
    }
    filters->addSeparator();
    add_role_action(filters, QStringLiteral("Quitar filtros de ") + column, QStringLiteral("clear_column"))
        ->setEnabled(model->table_filter_is_active(column));
    add_role_action(filters, QStringLiteral("Quitar todos los filtros de tabla"), QStringLiteral("clear_all"))
        ->setEnabled(model->has_table_filters());
    menu->addSeparator();
    add_role_action(menu, QStringLiteral("Restaurar orden de importación"), QStringLiteral("import_order"))
        ->setEnabled(sorted.has_value());
    return menu;
}

// A dismissed menu gives a null action and nothing happens. Sorting is carried out here at once;
// filter choices are only announced by signals, and the model's filters are left to the receivers.
void SampleTableView::handle_sort_menu_choice(int section, QAction* chosen)
{
    auto* model = qobject_cast<GeochemTableModel*>(this->model());
    if (!chosen || !model) return;
    const QString role = chosen->data().toString();
    const QString column = model->columns().value(section);
    if (role == QLatin1String("sort_asc")) {
        apply_table_sort(section, false);
    } else if (role == QLatin1String("sort_desc")) {
        apply_table_sort(section, true);
    } else if (role == QLatin1String("import_order")) {
        restore_table_import_order();
    } else if (role.startsWith(QLatin1String("op:"))) {
        // The role holds the operator but not the column's kind, so the model is asked again.
        // mid(3) drops the three characters of "op:" and leaves the bare filter key.
        if (model->column_sort_kind(section) == QLatin1String("numeric"))
            Q_EMIT table_number_filter_requested(column, role.mid(3));
        else
            Q_EMIT table_text_filter_requested(column, role.mid(3));
    } else if (role == QLatin1String("valid_numeric")) {
        // A checkable action has already flipped its state when it is chosen.
        Q_EMIT table_valid_numeric_only_toggled(column, chosen->isChecked());
    } else if (role == QLatin1String("clear_column")) {
        Q_EMIT table_column_filter_clear_requested(column);
    } else if (role == QLatin1String("clear_all")) {
        Q_EMIT table_filters_clear_requested();
    }
}

void SampleTableView::show_sort_menu(int section)
{
    QMenu* menu = build_sort_menu(section);
    if (!menu) return;
    QHeaderView* header = horizontalHeader();
    // A column scrolled partly out on the left has a negative position, say -40; the menu then
    // opens at 0, the visible edge.
    const QPoint at(std::max(0, header->sectionViewportPosition(section)), header->height());
    QAction* chosen = menu->exec(header->viewport()->mapToGlobal(at));
    handle_sort_menu_choice(section, chosen);
    // Only now, because the chosen action belongs to the menu and is read by the call above.
    menu->deleteLater();
}

void SampleTableView::mousePressEvent(QMouseEvent* event)
{
    // Every press starts afresh, so a selection remembered for one row cannot reach a later double
    // click elsewhere.
    _multi_selection_before_press.clear();
    if (event->button() == Qt::LeftButton) {
        auto* model = qobject_cast<GeochemTableModel*>(this->model());
        const QModelIndex index = indexAt(event->position().toPoint());
        const QSet<QString> logical = selected_sample_ids();
        const QSet<QString> clicked =
            index.isValid() && model ? model->sample_ids_for_rows(QList<int>{index.row()}) : QSet<QString>();
        // With A, B and C selected, a press on B remembers all three, while a press on D remembers
        // none.
        if (logical.size() > 1 && clicked.intersects(logical)) _multi_selection_before_press = logical;
        QList<int> selected_rows;
        if (const QItemSelectionModel* selection = selectionModel())
            for (const QModelIndex& row : selection->selectedRows()) selected_rows.append(row.row());
        // Falls back on the table's own rows when the logical selection gave nothing, again only
        // if the pressed row is among them.
        if (_multi_selection_before_press.isEmpty() && index.isValid() && selected_rows.size() > 1 &&
            selected_rows.contains(index.row()) && model)
            _multi_selection_before_press = model->sample_ids_for_rows(selected_rows);
    }
    // A plain click reduces the selection to the clicked row in here, which is why everything
    // above is read first.
    QTableView::mousePressEvent(event);
}

void SampleTableView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    auto* model = qobject_cast<GeochemTableModel*>(this->model());
    if (event->button() == Qt::LeftButton && index.isValid() && model &&
        model->is_bulk_editable_column(index.column())) {
        const QSet<QString> current = _selected_row_sample_ids();
        // The first click of a double click has usually left one row selected, so the remembered
        // set steps in: with only B selected now and A, B and C remembered, the edit covers three
        // samples.
        const QSet<QString> ids = current.size() > 1 ? current : _multi_selection_before_press;
        if (ids.size() > 1) {
            Q_EMIT bulk_edit_requested(model, model->columns().value(index.column()), QSet<QString>(ids));
            _multi_selection_before_press.clear();
            // Returning without the base class keeps the cell's own editor from opening beside the
            // bulk edit.
            event->accept();
            return;
        }
    }
    _multi_selection_before_press.clear();
    QTableView::mouseDoubleClickEvent(event);
}

void SampleTableView::keyPressEvent(QKeyEvent* event)
{
    // Both keys stop here and the signal goes out whatever is selected, so the receiver must cope
    // with an empty selection.
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        Q_EMIT delete_pressed();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

// Writes the current cell's open editor to the model and closes it. True only when an editor was
// found; false means that nothing was committed.
bool SampleTableView::commit_open_editor()
{
    if (state() != EditingState) return false;
    const QModelIndex index = currentIndex();
    QWidget* editor = index.isValid() ? indexWidget(index) : nullptr;
    if (!editor) return false;
    // Must precede closeEditor, which by itself does not store the editor's value. NoHint keeps
    // the view from moving on to edit another cell.
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

QPoint SampleTableView::check_box_center(const QModelIndex& index)
{
    // Scrolling comes first because visualRect depends on the scroll position; the point returned
    // is in viewport coordinates and holds until the next scroll.
    scrollTo(index);
    QStyleOptionViewItem option;
    option.initFrom(viewport());
    option.rect = visualRect(index);
    // The style reserves room for a check box only when told that the item has one; the display
    // flag and the text let it place the box as it does beside a label.
    option.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = index.data().toString();
    option.widget = this;
    return style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this).center();
}

}  // namespace varonite

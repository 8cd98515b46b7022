/*
 * Holds the table in which a user decides, for each source field of a worksheet, whether it is
 * imported, under which target name and unit, and how its percentages and formulas are read. Rows
 * come in through reset_rows; the model shows them in the interface language, while target_shown
 * and target_stored translate between the words on screen and the names kept in the rows. The
 * delegate's editors commit on each change, so an edit runs from the combo box through
 * setModelData to setData and comes back to the open editor as a refresh. After a change of target
 * or tick the model works out again which imported rows share a target, and it marks those rows.
 * The role tables and the list of target names are built on first use and shared by all editors.
 */
#include "ui/dialogs/workbook_import_fields.h"

#include "core/text_frames.h"
#include "core/text_utils.h"
#include "data_io/entry/geochem_import.h"
#include "ui/kit/i18n.h"

#include <QApplication>
#include <QBrush>
#include <QColor>
#include <QHash>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStringListModel>
#include <QStyle>

#include <algorithm>

namespace varonite {

namespace {
// Rows whose target another imported row has too are written in this colour.
const QColor kSharedTargetColor(178, 34, 34);
}  // namespace

// The choices offered in the unit editor. That editor is editable and setData does not check
// against this list, so a row may hold a unit that is not in it.
const QStringList& unit_options()
{
    static const QStringList units{
        QString(),           QStringLiteral("wt.%"),   QStringLiteral("vol.%"), QStringLiteral("%"),
        QStringLiteral("ppm"), QStringLiteral("ppb"),    QStringLiteral("ppt"),   QStringLiteral("mg/L"),
        QString::fromUtf16(u"\u00B5g/L"), QStringLiteral("meq/L"), QStringLiteral("mmol/L"), QStringLiteral("mol/L")};
    return units;
}

// The known target names with their roles, in the order in which the target editor lists them.
// Built once; the returned reference stays valid until the program ends.
const std::vector<std::pair<QString, FieldRole>>& target_roles()
{
    static const std::vector<std::pair<QString, FieldRole>> roles = [] {
        std::vector<std::pair<QString, FieldRole>> out;
        // A name met again keeps its first place and takes the later role.
        const auto put = [&out](const QString& name, const QString& role) {
            const auto it = std::find_if(out.begin(), out.end(), [&](const auto& entry) { return entry.first == name; });
            if (it != out.end())
                it->second = role;
            else
                out.emplace_back(name, role);
        };
        // The order of these passes settles conflicts. A name in both the chemistry and the
        // coordinate aliases keeps the place it got in the chemistry pass but ends with the role
        // "coordinate".
        put(QStringLiteral("Sample"), QStringLiteral("sample_identifier"));
        for (const auto& entry : CHEMISTRY_ALIASES) put(entry.first, QStringLiteral("chemistry"));
        for (const auto& entry : TEXT_ALIASES) put(entry.first, QStringLiteral("text"));
        for (const auto& entry : COORDINATE_ALIASES) put(entry.first, QStringLiteral("coordinate"));
        return out;
    }();
    return roles;
}

// Finds the role by exact name, case and spaces included. A name that is not in target_roles is
// "auxiliary", which is also how the other functions here recognise a name as unknown.
FieldRole target_role(const QString& target_name)
{
    static const QHash<QString, FieldRole> lookup = [] {
        QHash<QString, FieldRole> out;
        for (const auto& entry : target_roles()) out.insert(entry.first, entry.second);
        return out;
    }();
    return lookup.value(target_name, QStringLiteral("auxiliary"));
}

// Gives the word to display for a stored target name. Place columns are tested first, as they have
// their own translation; after them, chemistry names and unknown names are returned unchanged, so
// a name made up by the user is not put through the translator.
QString target_shown(const QString& target)
{
    if (is_place_column_name(target)) return column_name_in_language(target, active_ui_language());
    const FieldRole role = target_role(target);
    if (role == u"chemistry" || role == u"auxiliary") return target;
    return translate_text(target, active_ui_language());
}

// The way back from target_shown: turns a displayed or typed word into the name the row keeps.
// Place columns go to their English name, known words to their stored name, and other text passes
// through unchanged, so free names remain possible.
QString target_stored(const QString& shown)
{
    if (is_place_column_name(shown)) return column_name_in_language(shown, u"en");
    // The names of the fields a word names, in both languages.
    static const QHash<QString, QString> stored = [] {
        QHash<QString, QString> out;
        // The map covers both languages at once, so it stays valid when the interface language is
        // switched after it was built.
        for (const auto& [name, role] : target_roles()) {
            if (role == u"chemistry") continue;
            for (const QStringView language : {QStringView(u"es"), QStringView(u"en")}) {
                const QString word = translate_text(name, language);
                // A word that is itself a known target is not mapped: if the translation of one
                // name equals another listed name, typing it means that other name. Where two
                // names share a word, the later one in target_roles wins, as the insert replaces
                // the earlier entry.
                if (word != name && target_role(word) == u"auxiliary") out.insert(word, name);
            }
        }
        return out;
    }();
    return stored.value(shown, shown);
}

namespace {

// The target names in the language: the stored names stay in the list, as every editor
// and the names a user adds share it.
class TargetNamesModel : public QStringListModel {
public:
    using QStringListModel::QStringListModel;
    // Translates on each request, so a language switch needs no rebuilt list. Both roles must give
    // the same word: an editable combo box fills its line edit from the edit role, while findText
    // in setEditorData searches the display role.
    QVariant data(const QModelIndex& index, int role) const override
    {
        const QVariant value = QStringListModel::data(index, role);
        if (role != Qt::DisplayRole && role != Qt::EditRole) return value;
        return target_shown(value.toString());
    }
};

}  // namespace

// Returns the one model behind all target editors. It has no parent, so a combo box that uses it
// does not delete it when the editor closes.
QStringListModel* shared_target_model()
{
    static QStringListModel* model = [] {
        QStringList names;
        for (const auto& entry : target_roles()) names.append(entry.first);
        return new TargetNamesModel(names);  // lives until the program ends, as every editor may hold it
    }();
    return model;
}

// Reads a cell by field and record instead of row and column; the candidate's orientation decides
// which is which. The result may be null, so callers must test it.
const WorkbookCell* field_cell(const SheetGrid& sheet, const LayoutCandidate& candidate, std::int64_t field_position,
                               std::int64_t record_position)
{
    return _oriented_cell(sheet, candidate.orientation, field_position, record_position);
}

// Joins sample values of a field for the preview column. It looks at the first five records, not
// the first five values: for "a", an empty text, "b", no value, "c", "d" it gives "a, b, c" and
// does not reach "d".
QString field_preview(const SheetGrid& sheet, const LayoutCandidate& candidate, std::int64_t field_position)
{
    QStringList parts;
    const std::size_t count = std::min<std::size_t>(5, candidate.record_positions.size());
    for (std::size_t i = 0; i < count; ++i) {
        const WorkbookCell* cell = field_cell(sheet, candidate, field_position, candidate.record_positions[i]);
        if (!cell) continue;
        // The raw value stands in only when there is no effective value at all. An effective value
        // that is an empty text does not fall back; it is skipped below.
        const WorkbookScalar& value = is_none(cell->effective_value()) ? cell->raw_value() : cell->effective_value();
        if (is_none(value)) continue;
        if (const QString* text = std::get_if<QString>(&value); text && text->isEmpty()) continue;
        parts.append(scalar_text(value));
    }
    return parts.join(QStringLiteral(", "));
}

// ---------------------------------------------------------------------------------
// Model

FieldMappingModel::FieldMappingModel(QObject* parent) : QAbstractTableModel(parent) {}

// The position of a text is the number stored in percentage_index, so changing the order changes
// the meaning of the rows. The texts are kept in English and translated where they are shown.
QStringList FieldMappingModel::percentage_texts()
{
    return {QStringLiteral("Use stored value"), QString::fromUtf16(u"Use displayed percent (\u00D7100)")};
}

// As with the percentage texts, the position is the stored choice: 0 imports as missing, 1
// requires the stored result. setData accepts just these two numbers, so a third text would need a
// wider check there.
QStringList FieldMappingModel::uncached_formula_texts()
{
    return {QStringLiteral("Import as missing (recommended)"), QStringLiteral("Require stored result")};
}

// Replaces all rows at once. The sheet and the candidate are copied into the model, so the
// caller's objects may go away afterwards; either may be null, and previews are then empty. This
// emits no field_edited, as loading rows is not an edit.
void FieldMappingModel::reset_rows(std::vector<FieldRow> rows, const SheetGrid* sheet,
                                   const LayoutCandidate* candidate)
{
    beginResetModel();
    _rows = std::move(rows);
    _sheet = sheet ? std::optional<SheetGrid>(*sheet) : std::nullopt;
    _candidate = candidate ? std::optional<LayoutCandidate>(*candidate) : std::nullopt;
    // The previews and the shared marks are indexed by row number without a check in data(), so
    // both must have the length of _rows before endResetModel lets the views read again.
    _previews.assign(_rows.size(), std::nullopt);
    _find_shared_targets();
    endResetModel();
}

// Sets _shared_with, which holds for each row the number of another imported row with the same
// target, or -1. With rows 0 to 3 ticked and targeting "SiO2", "TiO2", "sio2" and "SiO2", it
// becomes 2, -1, 0, 0.
void FieldMappingModel::_find_shared_targets()
{
    // The first imported row of each target, by its case-folded name, as the recipe's
    // check compares them.
    _shared_with.assign(_rows.size(), -1);
    QHash<QString, int> first_of_target;
    for (std::size_t r = 0; r < _rows.size(); ++r) {
        const FieldRow& row = _rows[r];
        const QString target = row.target.trimmed();
        // Unticked rows and rows without a target neither claim a name nor get a mark, so
        // unticking one of two rows in conflict clears both.
        if (!row.include || target.isEmpty()) continue;
        const QString folded = casefold(target);
        const auto it = first_of_target.constFind(folded);
        if (it == first_of_target.constEnd()) {
            first_of_target.insert(folded, static_cast<int>(r));
            continue;
        }
        const auto first = static_cast<std::size_t>(it.value());
        _shared_with[r] = it.value();
        // The first row points at the second one found and keeps it: in the example above, row 3
        // does not replace the 2 in row 0. Without this step the first row would stay unmarked.
        if (_shared_with[first] < 0) _shared_with[first] = static_cast<int>(r);
    }
}

// Recomputes the marks after one row has changed and announces the rows whose mark differs. These
// can be rows nobody touched: when row 2 is renamed, row 0 may lose its mark and must be
// repainted. It relies on the number of rows being the same before and after.
void FieldMappingModel::_refresh_shared_targets()
{
    const std::vector<int> before = _shared_with;
    _find_shared_targets();
    for (std::size_t r = 0; r < _rows.size(); ++r) {
        if (before[r] == _shared_with[r]) continue;
        Q_EMIT dataChanged(index(static_cast<int>(r), SourceHeaderColumn), index(static_cast<int>(r), TargetColumn));
    }
}

// Words the conflict of a row for its tooltip, naming the source header of the other row and the
// target as this row spells it. Returns an empty string for a row outside the table or without a
// conflict.
QString FieldMappingModel::shared_target_note(int row) const
{
    if (row < 0 || row >= rowCount()) return {};
    const int other = _shared_with[static_cast<std::size_t>(row)];
    if (other < 0) return {};
    const FieldRow& field = _rows[static_cast<std::size_t>(row)];
    const FieldRow& with = _rows[static_cast<std::size_t>(other)];
    const QString header = with.source_header.isEmpty()
                               ? translate_frame(QStringLiteral("<blank field %1>"), {QString::number(with.source_position)},
                                                 active_ui_language())
                               : with.source_header;
    return translate_frame(QStringLiteral("The field %1 is imported as %2 too; imported target names must be unique."),
                           {quoted_text(header), quoted_text(target_shown(field.target.trimmed()))}, active_ui_language());
}

// Sets a target from code. Unlike setData it takes the text as the stored name, without
// target_stored, and emits no field_edited; the marks are still refreshed. An unchanged text or a
// row out of range does nothing.
void FieldMappingModel::set_target_text(int row, const QString& text)
{
    if (row < 0 || row >= rowCount() || _rows[static_cast<std::size_t>(row)].target == text) return;
    _rows[static_cast<std::size_t>(row)].target = text;
    const QModelIndex cell = index(row, TargetColumn);
    Q_EMIT dataChanged(cell, cell);
    _refresh_shared_targets();
}

int FieldMappingModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells of a table have no children.
    return parent.isValid() ? 0 : static_cast<int>(_rows.size());
}

int FieldMappingModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant FieldMappingModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const std::size_t r = static_cast<std::size_t>(index.row());
    const FieldRow& row = _rows[r];
    switch (index.column()) {
    case ImportColumn:
        if (role == Qt::CheckStateRole) return row.include ? Qt::Checked : Qt::Unchecked;
        return {};
    case SourceHeaderColumn:
        // In a marked row the conflict note must be tested before the plain text below, which
        // answers the tooltip role too and would otherwise hide it.
        if (role == Qt::ForegroundRole && _shared_with[r] >= 0) return QBrush(kSharedTargetColor);
        if (role == Qt::ToolTipRole && _shared_with[r] >= 0) return shared_target_note(index.row());
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return row.source_header.isEmpty()
                       ? translate_frame(QStringLiteral("<blank field %1>"), {QString::number(row.source_position)},
                                         active_ui_language())
                       : row.source_header;
        return {};
    case TargetColumn:
        // Shown and edited in the language; the row keeps the stored name.
        if (role == Qt::DisplayRole || role == Qt::EditRole) return target_shown(row.target);
        if (role == Qt::ForegroundRole && _shared_with[r] >= 0) return QBrush(kSharedTargetColor);
        if (role == Qt::ToolTipRole && _shared_with[r] >= 0) return shared_target_note(index.row());
        return {};
    case UnitColumn:
        if (role == Qt::DisplayRole || role == Qt::EditRole) return unit_in_language(row.unit, active_ui_language());
        return {};
    case PercentageColumn:
        if (role == Qt::DisplayRole) return translate_text(percentage_texts().value(row.percentage_index), active_ui_language());
        // The edit role gives the number, not the text, because setEditorData selects the combo
        // box entry by it.
        if (role == Qt::EditRole) return row.percentage_index;
        return {};
    case UncachedFormulaColumn:
        if (role == Qt::DisplayRole)
            return translate_text(uncached_formula_texts().value(row.uncached_formula_index), active_ui_language());
        if (role == Qt::EditRole) return row.uncached_formula_index;
        return {};
    case PreviewColumn:
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
        // Read when first shown: a tall sheet has more fields than anyone scrolls to.
        if (!_previews[r]) {
            // An empty result is cached as well, since the optional is then set. The cache is
            // dropped only by reset_rows, which is also the only place where the sheet and the
            // candidate change.
            _previews[r] = (_sheet && _candidate) ? field_preview(*_sheet, *_candidate, row.source_position)
                                                  : QString();
        }
        return *_previews[r];
    default:
        return {};
    }
}

// The order of the texts must follow the column numbers, as the section is used directly as the
// index. A section beyond the list gives an empty text.
QVariant FieldMappingModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
    static const QStringList headers{QStringLiteral("Import"),           QStringLiteral("Source header"),
                                     QStringLiteral("Target field"),     QStringLiteral("Unit"),
                                     QStringLiteral("Percentage values"), QStringLiteral("Formulas without result"),
                                     QStringLiteral("Source preview")};
    // The language service refreshes model headers by asking again.
    return translate_text(headers.value(section), active_ui_language());
}

Qt::ItemFlags FieldMappingModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= rowCount()) return Qt::NoItemFlags;
    const FieldRow& row = _rows[static_cast<std::size_t>(index.row())];
    const Qt::ItemFlags base = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    switch (index.column()) {
    case ImportColumn:
        return base | Qt::ItemIsUserCheckable;
    case TargetColumn:
    case UnitColumn:
        return base | Qt::ItemIsEditable;
    case PercentageColumn:
        // Without the enabled flag the cell is drawn greyed and opens no editor, but can still be
        // selected. setData tests the same field again, so a write from code is refused too.
        return row.percentage_enabled ? base | Qt::ItemIsEditable : Qt::ItemIsSelectable;
    case UncachedFormulaColumn:
        return row.uncached_formula_enabled ? base | Qt::ItemIsEditable : Qt::ItemIsSelectable;
    default:
        return base;
    }
}

// Takes edits from the views and the delegate. False means that the index, role or value was
// refused; true also covers a valid value equal to the present one, which emits nothing. That
// matters because an editor can commit the same value twice.
bool FieldMappingModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= rowCount()) return false;
    FieldRow& row = _rows[static_cast<std::size_t>(index.row())];
    bool changed = false;
    switch (index.column()) {
    case ImportColumn: {
        if (role != Qt::CheckStateRole) return false;
        // The value must be the check state itself: Qt::Checked is 2, so a plain true, which
        // converts to 1, would untick the row.
        const bool include = value.toInt() == Qt::Checked;
        changed = row.include != include;
        row.include = include;
        break;
    }
    case TargetColumn:
    case UnitColumn: {
        if (role != Qt::EditRole) return false;
        QString& slot = index.column() == TargetColumn ? row.target : row.unit;
        // A shown name or unit is stored in the words the recipe keeps.
        const QString text = index.column() == TargetColumn ? target_stored(value.toString())
                                                            : unit_in_language(value.toString(), u"en");
        changed = slot != text;
        slot = text;
        break;
    }
    case PercentageColumn:
    case UncachedFormulaColumn: {
        if (role != Qt::EditRole) return false;
        const bool enabled =
            index.column() == PercentageColumn ? row.percentage_enabled : row.uncached_formula_enabled;
        const int choice = value.toInt();
        // A combo box with nothing selected reports -1, which is refused here instead of being
        // stored as an index without a text.
        if (!enabled || choice < 0 || choice > 1) return false;
        int& slot = index.column() == PercentageColumn ? row.percentage_index : row.uncached_formula_index;
        changed = slot != choice;
        slot = choice;
        break;
    }
    default:
        return false;
    }
    if (changed) {
        Q_EMIT dataChanged(index, index);
        // Only the tick and the target decide which rows share a name. The marks are brought up to
        // date before field_edited, so whoever listens to it already finds them correct.
        if (index.column() == ImportColumn || index.column() == TargetColumn) _refresh_shared_targets();
        Q_EMIT field_edited();
    }
    return true;
}

// ---------------------------------------------------------------------------------
// Delegate

QWidget* FieldMappingDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                            const QModelIndex& index) const
{
    auto* combo = new QComboBox(parent);
    switch (index.column()) {
    case FieldMappingModel::TargetColumn:
        combo->setEditable(true);
        combo->setModel(shared_target_model());
        // Connected after the model is set: setModel selects an entry of its own, and with the
        // connection in place that entry would be committed over the row's target. The const_cast
        // is needed because createEditor is const and the signal is not.
        connect(combo, &QComboBox::editTextChanged, this, [this, combo] {
            Q_EMIT const_cast<FieldMappingDelegate*>(this)->commitData(combo);
        });
        // Choosing an entry whose text is already in the line edit changes the index but not the
        // text, so the index is watched too. When both signals fire, the second commit finds
        // nothing changed.
        connect(combo, &QComboBox::currentIndexChanged, this, [this, combo] {
            Q_EMIT const_cast<FieldMappingDelegate*>(this)->commitData(combo);
        });
        return combo;
    case FieldMappingModel::UnitColumn:
        combo->setEditable(true);
        combo->addItems(unit_options());
        // Adding the first item to an empty combo box selects it, so here too the connection has
        // to come after the items.
        connect(combo, &QComboBox::currentTextChanged, this, [this, combo] {
            Q_EMIT const_cast<FieldMappingDelegate*>(this)->commitData(combo);
        });
        return combo;
    case FieldMappingModel::PercentageColumn:
    case FieldMappingModel::UncachedFormulaColumn:
        for (const QString& text : index.column() == FieldMappingModel::PercentageColumn
                                       ? FieldMappingModel::percentage_texts()
                                       : FieldMappingModel::uncached_formula_texts())
            combo->addItem(translate_text(text, active_ui_language()));
        // A switch while the editor is open rewrites its choices too.
        mark_interface_items(combo);
        connect(combo, &QComboBox::currentIndexChanged, this, [this, combo] {
            Q_EMIT const_cast<FieldMappingDelegate*>(this)->commitData(combo);
        });
        return combo;
    default:
        // Other columns have no combo box; the one made above is deleted at once, or it would stay
        // as a stray child of the view.
        delete combo;
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
}

// Loads the model's value into an editor, both when it opens and after each commit while it is
// open.
void FieldMappingDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    // Showing the model's value is no edit: nothing may be written back meanwhile.
    const QSignalBlocker blocker(combo);
    const QVariant value = index.data(Qt::EditRole);
    if (combo->isEditable()) {
        const QString text = value.toString();
        // Each keystroke is written back at once and comes back here: an editor that
        // already shows the value keeps its cursor, selection and completion.
        if (combo->currentText() == text) return;
        // For a text that is not in the list, found is -1, and selecting -1 clears the line edit.
        // The text is therefore set after the index; the other way round, a free name would
        // vanish.
        const int found = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        combo->setCurrentIndex(found);
        combo->setEditText(text);
    } else if (combo->currentIndex() != value.toInt()) {
        combo->setCurrentIndex(value.toInt());
    }
}

// Writes what setData expects for the column: the text for targets and units, which have editable
// boxes, and the entry number for the two columns with fixed choices.
void FieldMappingDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    if (combo->isEditable())
        model->setData(index, combo->currentText(), Qt::EditRole);
    else
        model->setData(index, combo->currentIndex(), Qt::EditRole);
}

void FieldMappingDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                const QModelIndex&) const
{
    editor->setGeometry(option.rect);
}

// Draws the tick box of the import column in the middle of the cell, in two passes: first the cell
// with its selection, then the box on top. Other columns use the standard drawing.
void FieldMappingDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (index.column() != FieldMappingModel::ImportColumn) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // Background and selection without the left-aligned indicator.
    item.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
    QStyleOptionViewItem check = option;
    const QSize box(style->pixelMetric(QStyle::PM_IndicatorWidth, &option, widget),
                    style->pixelMetric(QStyle::PM_IndicatorHeight, &option, widget));
    // In a 60 by 20 cell at the origin, the centre is (29, 9); a 16 by 16 box then starts at (21,
    // 1).
    check.rect = QRect(option.rect.center() - QPoint(box.width() / 2, box.height() / 2), box);
    // On and Off exclude each other, so both are cleared before one is set from the model. The
    // remaining state, such as enabled or selected, is kept for the style.
    check.state = option.state & ~(QStyle::State_HasFocus | QStyle::State_On | QStyle::State_Off);
    check.state |= index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, painter, widget);
}

// Handles the tick itself, because the standard handling looks for clicks where the style would
// place the box, not in the centre. The whole cell reacts to a left click, and the space and
// select keys work as well.
bool FieldMappingDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                       const QModelIndex& index)
{
    if (index.column() != FieldMappingModel::ImportColumn)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    if (!(index.flags() & Qt::ItemIsUserCheckable) || !(index.flags() & Qt::ItemIsEnabled)) return false;
    bool toggle = false;
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        toggle = mouse->button() == Qt::LeftButton && option.rect.contains(mouse->position().toPoint());
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        return true;  // a double click toggles once, on its release
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        toggle = key == Qt::Key_Space || key == Qt::Key_Select;
    }
    if (!toggle) return false;
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    // The toggle goes through setData, so the shared marks and field_edited follow as for other
    // edits.
    return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

}  // namespace varonite

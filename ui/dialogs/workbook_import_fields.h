#pragma once
// The field mapping table of a worksheet review page: one row per field of the chosen
// layout candidate, deciding whether the field is imported, which target it feeds, its
// unit, how percentage-formatted cells and formulas without a stored result are read,
// with a preview of the field's first values.
//
// A worksheet read in columns can have hundreds of thousands of fields, so the rows are
// plain values in a table model and the editors are made by a delegate only while a
// cell is edited; an edit is written back at once (every keystroke in a target or unit
// editor reaches the model), so the page's recipe always follows what the user sees.

#include "data_io/review/import_recipe.h"
#include "data_io/review/workbook_layout.h"
#include "data_io/readers/workbook_grid.h"

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <QStyledItemDelegate>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class QStringListModel;

namespace varonite {

struct NormalizedField;

// Units every unit editor offers, the empty text first (12 entries).
const QStringList& unit_options();
// Target name -> role, in order: "Sample", the chemistry, text and coordinate alias
// keys. Names are matched exactly; any other name is "auxiliary".
const std::vector<std::pair<QString, FieldRole>>& target_roles();
FieldRole target_role(const QString& target_name);
// A target as the page shows it: the names of the sample, text and coordinate fields and
// of a column named by its place in the interface language, a variable's as it is. The
// recipe keeps the stored name; target_stored reads a shown name (in either language)
// back to it, and leaves any other text as typed.
QString target_shown(const QString& target);
QString target_stored(const QString& shown);
// The one list of target names that every target editor of every page offers. Created
// on first use with the keys of target_roles(); a name the user confirms with Enter is
// appended and offered from then on. Its names are shown as target_shown shows them.
// Lives until the program ends (GUI thread only).
QStringListModel* shared_target_model();

// The cell at a field position and a record position under the candidate's orientation.
const WorkbookCell* field_cell(const SheetGrid& sheet, const LayoutCandidate& candidate, std::int64_t field_position,
                               std::int64_t record_position);
// The plain text of the field's first five records, blanks skipped, joined with ", ";
// a formula without a stored result shows its formula text.
QString field_preview(const SheetGrid& sheet, const LayoutCandidate& candidate, std::int64_t field_position);

// The state of one row of the table.
struct FieldRow {
    std::int64_t source_position = 0;
    QString source_header;
    QString default_target;  // the proposed target, restored when the row stops naming the samples
    bool include = true;
    QString target;
    QString unit;
    int percentage_index = 0;        // 0 "stored", 1 "displayed_percent"
    int uncached_formula_index = 0;  // 0 "missing", 1 "block"
    bool percentage_enabled = false;
    bool uncached_formula_enabled = false;
};

class FieldMappingModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        ImportColumn = 0,
        SourceHeaderColumn,
        TargetColumn,
        UnitColumn,
        PercentageColumn,
        UncachedFormulaColumn,
        PreviewColumn,
        ColumnCount
    };

    explicit FieldMappingModel(QObject* parent = nullptr);

    // Replaces every row (the previous rows and their edits are discarded). The sheet
    // and candidate feed the previews, which are read when first shown.
    void reset_rows(std::vector<FieldRow> rows, const SheetGrid* sheet, const LayoutCandidate* candidate);
    const std::vector<FieldRow>& rows() const { return _rows; }
    // Changes one row's target text without a user edit (no field_edited).
    void set_target_text(int row, const QString& text);
    // For a row whose target another imported row has too: which row that is, in words
    // of the interface language; empty otherwise.
    QString shared_target_note(int row) const;

    static QStringList percentage_texts();
    static QStringList uncached_formula_texts();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

Q_SIGNALS:
    // A user edit changed a row (include, target, unit, percentage or formula choice).
    void field_edited();

private:
    std::vector<FieldRow> _rows;
    std::optional<SheetGrid> _sheet;
    std::optional<LayoutCandidate> _candidate;
    mutable std::vector<std::optional<QString>> _previews;
    // Per row: another imported row with the same target (case-folded), or -1.
    std::vector<int> _shared_with;
    void _find_shared_targets();
    void _refresh_shared_targets();
};

// Makes the editors of the target, unit, percentage and formula columns on demand and
// writes every change back to the model at once.
class FieldMappingDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    // The import box is drawn centred and toggles on a click anywhere in its cell.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
};

}  // namespace varonite

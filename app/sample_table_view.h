#pragma once
// The sample grid of the samples panel; the window makes one for the unified table
// and one for the table of a single imported sheet. Sorting goes through the model and
// keeps the selected samples selected; a double-click inside a multi-row selection asks
// for a bulk edit of that column; a header click opens the column menu.

#include <QHash>
#include <QHeaderView>
#include <QPointer>
#include <QSet>
#include <QSignalBlocker>
#include <QString>
#include <QTableView>

#include <functional>

class QMenu;

namespace varonite {

// A column's width from its header text alone: the text's advance plus 28 pixels,
// within 72 .. 180.
int table_column_width_for_advance(int advance);

// The row numbers down the side of a sample table. Its width is that of the widest
// number among the first and last hundred rows, each measured as the style measures a
// header section: in a font whose digits are all as wide, numbers with as many digits
// take as much room, and one of each length is measured.
class RowNumberHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit RowNumberHeader(QWidget* parent = nullptr);

protected:
    QSize sectionSizeFromContents(int logical_index) const override;
    void changeEvent(QEvent* event) override;

private:
    mutable QHash<int, QSize> _by_digits;  // by the number of digits
    mutable QFont _measured_font;
    mutable const QStyle* _measured_style = nullptr;  // none: nothing measured yet
    mutable bool _digits_alike = false;
};

// The column names across the top of a sample table. Its smallest section width is
// the one the style gives, worked out again when the font or the style changes. Left
// to itself, a header works that width out anew for every section each time it lays
// its sections out, which for a table of a million columns takes seconds.
class ColumnNameHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit ColumnNameHeader(QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void _fix_minimum_section_size();
};

class SampleTableView : public QTableView {
    Q_OBJECT
public:
    explicit SampleTableView(QWidget* parent = nullptr);

    // The window's current selection, for the view's mouse handling; none until configured.
    std::function<QSet<QString>()> selected_sample_ids_provider;

    // The header menu of one column; runs it and acts on the choice.
    void show_sort_menu(int section);
    // The menu of a section, built but not run (none outside the columns), with each
    // entry's role in its data ("sort_asc", "sort_desc", "import_order", "op:<key>",
    // "valid_numeric", "clear_column", "clear_all").
    QMenu* build_sort_menu(int section);
    // Acts on an entry of build_sort_menu; nothing for none.
    void handle_sort_menu_choice(int section, QAction* chosen);
    void apply_table_sort(int section, bool descending);
    void restore_table_import_order();
    void sync_sort_indicator();
    QSet<QString> selected_sample_ids() const;
    // Commits the cell editor open in the table and closes it, as leaving the cell
    // would (a text the cell refuses leaves the stored value); false when none is open.
    bool commit_open_editor();
    // The centre of a cell's check box in viewport coordinates, the cell scrolled into
    // view first: where a click on the box lands.
    QPoint check_box_center(const QModelIndex& index);

    // Holds the column header's signals while the model is reset or the columns are
    // sized, and lays the table out once when it ends. Left to itself, a table lays
    // itself out after a reset when it is next painted, and again from a timer after
    // each section the header resized (a reset resizes the last one), which runs after
    // that paint: either has the table painted twice.
    class QuietColumns {
    public:
        explicit QuietColumns(SampleTableView* view);
        QuietColumns(const QuietColumns&) = delete;
        QuietColumns& operator=(const QuietColumns&) = delete;
        ~QuietColumns();

    private:
        QPointer<SampleTableView> _view;
        QSignalBlocker _header;
    };

    // The multi-selection remembered at the last left press, for tests.
    const QSet<QString>& multi_selection_before_press() const { return _multi_selection_before_press; }

Q_SIGNALS:
    void delete_pressed();
    void bulk_edit_requested(QObject* model, const QString& column, const QSet<QString>& sample_ids);
    void table_number_filter_requested(const QString& column, const QString& filter_operator);
    void table_text_filter_requested(const QString& column, const QString& filter_operator);
    void table_column_filter_clear_requested(const QString& column);
    void table_filters_clear_requested();
    void table_valid_numeric_only_toggled(const QString& column, bool checked);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void _restore_selection_after_row_order_change(const QSet<QString>& sample_ids);
    QSet<QString> _selected_row_sample_ids() const;

    QSet<QString> _multi_selection_before_press;
};

}  // namespace varonite

#pragma once
// The sample grid of the samples panel; the window makes one for the unified table
// and one for the table of a single imported sheet. Sorting goes through the model and
// keeps the selected samples selected; a double-click inside a multi-row selection asks
// for a bulk edit of that column; a header click opens the column menu.

#include <QSet>
#include <QString>
#include <QTableView>

#include <functional>

class QMenu;

namespace varonite {

// A column's width from its header text alone: the text's advance plus 28 pixels,
// within 72 .. 180.
int table_column_width_for_advance(int advance);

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

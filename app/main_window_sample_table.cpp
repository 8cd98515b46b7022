// The samples panel's table: view set-up, the column layout that may follow the
// active diagram, and the table option check boxes.

#include "app/main_window.h"

#include "app/sample_table_view.h"
#include "ui/geochem_table.h"

#include <QCheckBox>
#include <QHeaderView>

namespace varonite {

void VaroniteMainWindow::_configure_sample_table_view(SampleTableView* view, GeochemTableModel* model)
{
    view->setModel(model);
    view->selected_sample_ids_provider = [this] { return selected_sample_ids; };
    view->setAlternatingRowColors(true);
    view->horizontalHeader()->setStretchLastSection(true);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    const qsizetype symbol_column = model->columns().indexOf(QStringLiteral("Symbol"));
    if (symbol_column >= 0)
        view->setItemDelegateForColumn(static_cast<int>(symbol_column), new SampleSymbolDelegate(view));
    connect(view, &SampleTableView::delete_pressed, this, &VaroniteMainWindow::delete_selected_samples);
    // The header's sort indicator, the column and row context menus, bulk editing, the
    // per-column filter handlers and the table-to-context selection sync are filled
    // by the main window sample table work.
}

void VaroniteMainWindow::_show_only_plotted_samples_toggled(bool checked)
{
    if (_syncing_samples_panel_ui_state) return;
    apply_table_filters_to_plotted_check->setVisible(checked);
    // The plotted-only projection of the sample context is filled by the main
    // window sample table work.
}

void VaroniteMainWindow::_apply_table_filters_to_plotted_toggled(bool checked)
{
    if (_syncing_samples_panel_ui_state) return;
    apply_table_filters_to_plotted = checked;
    // Rebuilding the tab bar with the filters applied is filled by the main window
    // sample table work.
}

void VaroniteMainWindow::_sync_table_columns_toggled(bool checked)
{
    if (checked) _diagram_table_layout_context_key.reset();
    refresh_table_columns();
}

void VaroniteMainWindow::refresh_table_columns()
{
    if (_refreshing_table_columns) return;
    _refreshing_table_columns = true;
    // Columns that follow the active diagram or the project's normal layout are
    // filled by the main window sample table work.
    _refreshing_table_columns = false;
}

void VaroniteMainWindow::show_table_columns_dialog()
{
    // Filled by the main window sample table work.
}

}  // namespace varonite

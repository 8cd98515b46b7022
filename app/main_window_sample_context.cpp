// The active sample context: which samples, selection, hidden samples and filters
// the active diagram page works with, and how selections travel between pages,
// tables and the legend.

#include "app/main_window.h"

#include "core/project.h"
#include "ui/grouped_diagram_tabs.h"
#include "ui/multielement_graphics_view.h"
#include "ui/pearce_graphics_view.h"
#include "ui/resizable_diagram_view.h"
#include "ui/tas_graphics_view.h"

#include <QLabel>
#include <QPushButton>

namespace varonite {

std::vector<QWidget*> VaroniteMainWindow::_diagram_widgets() const
{
    std::vector<QWidget*> pages;
    for (const auto& [id, instance] : project->diagram_instances)
        if (QWidget* page = diagram_instance_widgets.value(id)) pages.push_back(page);
    for (QWidget* page : custom_template_widgets) pages.push_back(page);
    if (map_widget) pages.push_back(map_widget);
    return pages;
}

void VaroniteMainWindow::_sync_active_diagram_context_after_ui_ready()
{
    _pending_sample_context_sync = false;
    // Applying the active page's datasets, selection, hidden samples, legend and
    // table state is filled by the active sample context work.
    refresh_tas_samples();
}

void VaroniteMainWindow::_on_diagram_tab_changed()
{
    if (diagram_zoom_control) _sync_active_diagram_zoom_control();
    if (!_sample_context_sync_ready) {
        _pending_sample_context_sync = true;
        return;
    }
    // Switching the sample context to the new page is filled by the active sample
    // context work.
}

void VaroniteMainWindow::_sync_active_diagram_zoom_control()
{
    if (!diagram_zoom_control) return;
    QWidget* page = diagram_tabs ? diagram_tabs->currentWidget() : nullptr;
    QObject* view = nullptr;
    if (auto* tas = qobject_cast<TasDiagramWidget*>(page)) view = tas->view;
    // Other pages hand their view here once their families are built.
    diagram_zoom_control->set_active_view(view);
}

void VaroniteMainWindow::_install_passive_selection_clear_filters(const QList<QWidget*>& widgets)
{
    _passive_selection_targets = widgets;
    for (QWidget* widget : widgets)
        if (widget) widget->installEventFilter(this);
}

bool VaroniteMainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Which clicks on empty parts clear the transient selections is filled by the
    // active sample context work.
    return QMainWindow::eventFilter(watched, event);
}

void VaroniteMainWindow::_open_sample_filter_dialog()
{
    // Filled by the filter, search and saved-view dialogs work.
}

void VaroniteMainWindow::_global_sample_filter_changed(int index)
{
    // Filled by the active sample context work.
    (void)index;
}

void VaroniteMainWindow::_specific_sample_filter_toggled(bool enabled)
{
    // Filled by the active sample context work.
    (void)enabled;
}

void VaroniteMainWindow::_specific_sample_filter_changed(int index)
{
    // Filled by the active sample context work.
    (void)index;
}

void VaroniteMainWindow::_table_hidden_samples_changed(const QSet<QString>& sample_ids, bool hidden)
{
    // Filled by the active sample context work.
    (void)sample_ids;
    (void)hidden;
}

void VaroniteMainWindow::_update_hidden_samples_controls()
{
    if (!hidden_samples_count_label || !clear_hidden_samples_button) return;
    const auto hidden = static_cast<int>(project->existing_hidden_sample_ids().size());
    hidden_samples_count_label->setText(QStringLiteral("Hidden: ") + QString::number(hidden));
    clear_hidden_samples_button->setEnabled(hidden > 0);
}

void VaroniteMainWindow::clear_hidden_samples()
{
    // Filled by the active sample context work.
}

void VaroniteMainWindow::refresh_tas_samples()
{
    if (_refreshing_samples) return;
    _refreshing_samples = true;
    // The least the pages need: every sample of the project with the project's group
    // styles. Per-instance samples, legend styles, filters, timing and the table
    // projection are filled by the active sample context work.
    try {
        project->ensure_group_styles_for_samples();
        const std::vector<SamplePtr> samples = project->all_samples();
        for (QWidget* page : _diagram_widgets()) {
            if (auto* tas = qobject_cast<TasDiagramWidget*>(page)) {
                tas->set_samples(samples);
                tas->set_group_styles(project->group_styles);
                tas->set_selected_sample_ids(selected_sample_ids);
            }
            if (auto* pearce = qobject_cast<PearceDiagramWidget*>(page)) {
                pearce->set_samples(samples);
                pearce->set_group_styles(project->group_styles);
                pearce->set_selected_sample_ids(selected_sample_ids);
            }
            if (auto* multielement = qobject_cast<MultielementDiagramWidget*>(page)) {
                multielement->set_samples(samples);
                multielement->set_group_styles(project->group_styles);
                multielement->set_selected_sample_ids(selected_sample_ids);
            }
        }
    } catch (...) {
        _refreshing_samples = false;
        throw;
    }
    _refreshing_samples = false;
    _update_hidden_samples_controls();
}

void VaroniteMainWindow::select_sample_from_tas(const QString& sample_id, bool toggle)
{
    // Filled by the active sample context work.
    (void)sample_id;
    (void)toggle;
}

void VaroniteMainWindow::select_samples_from_rubber_band(const QSet<QString>& sample_ids, int modifiers)
{
    // Filled by the active sample context work.
    (void)sample_ids;
    (void)modifiers;
}

void VaroniteMainWindow::clear_selected_samples()
{
    // Filled by the active sample context work.
}

void VaroniteMainWindow::sync_selection_from_groups()
{
    // Filled by the active sample context work.
}

void VaroniteMainWindow::show_group_legend_context_menu(int row, const QPoint& global_position)
{
    // Filled by the active sample context work.
    (void)row;
    (void)global_position;
}

void VaroniteMainWindow::clear_group_legend_selection()
{
    // Filled by the active sample context work.
}

void VaroniteMainWindow::_sync_sample_filter_panel_to_active_diagram()
{
    // Filled by the active sample context work.
}

}  // namespace varonite

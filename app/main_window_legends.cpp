// Legends and styling: the shared page tools, the style bar and the legend panels.

#include "app/main_window.h"

#include "core/project.h"
#include "ui/diagram_page_style_host.h"
#include "ui/diagram_style_preset_controls.h"
#include "ui/diagram_tick_controls.h"
#include "ui/style_clipboard_actions.h"
#include "ui/tas_graphics_view.h"

#include <QCheckBox>
#include <QSignalBlocker>

namespace varonite {

namespace {

DiagramPageStyleHost* style_host(QWidget* widget)
{
    return dynamic_cast<DiagramPageStyleHost*>(widget);
}

}  // namespace

void VaroniteMainWindow::_install_diagram_style_clipboard_callbacks(QWidget* widget)
{
    if (DiagramPageStyleHost* host = style_host(widget)) style_actions->install_diagram_style_clipboard_callbacks(host);
}

void VaroniteMainWindow::_install_diagram_design_preset_selector(QWidget* widget)
{
    DiagramPageStyleHost* host = style_host(widget);
    if (!host) return;
    install_diagram_design_preset_selector(host, [this, host](const QString& preset_id) {
        style_actions->_apply_diagram_design_preset_to_widget(host, preset_id);
    });
}

void VaroniteMainWindow::_install_shared_tick_controls(QWidget* widget)
{
    // Every page kind but AFM carries the shared tick rows; the AFM page, once built,
    // is left alone here.
    DiagramPageStyleHost* host = style_host(widget);
    if (!host || widget == afm_widget) return;
    install_shared_tick_controls(host, [this, host] { style_actions->_shared_tick_style_changed(host); });
}

void VaroniteMainWindow::_legend_scope_changed(bool isolated, const QVariant& scheme_id)
{
    // Filled by the legends and styling work.
    (void)isolated;
    (void)scheme_id;
}

void VaroniteMainWindow::_legend_dirty_changed(bool)
{
    project_modified = true;
    update_window_title();
}

void VaroniteMainWindow::_active_legend_assignments_changed()
{
    // Filled by the legends and styling work.
}

void VaroniteMainWindow::_set_widget_group_styles(QWidget* widget)
{
    // Effective legend styles per page are filled by the legends and styling work;
    // until then the TAS page gets the project's group styles.
    if (auto* tas = qobject_cast<TasDiagramWidget*>(widget)) tas->set_group_styles(project->group_styles);
}

void VaroniteMainWindow::_update_line_symbol_controls(bool draw_line)
{
    if (!draw_line) {
        const QSignalBlocker blocker(hide_point_symbol_check);
        hide_point_symbol_check->setChecked(false);
    }
    hide_point_symbol_check->setEnabled(draw_line);
}

void VaroniteMainWindow::start_add_polygon(const QString& source)
{
    // Filled by the legends and styling work.
    (void)source;
}

void VaroniteMainWindow::select_polygon_annotation(const std::optional<QString>& annotation_id, const QString& source)
{
    // Filled by the legends and styling work.
    (void)annotation_id;
    (void)source;
}

void VaroniteMainWindow::start_generic_annotation()
{
    // Filled by the legends and styling work.
}

void VaroniteMainWindow::select_generic_annotation(const QString& kind, const std::optional<QString>& annotation_id)
{
    // Filled by the legends and styling work.
    (void)kind;
    (void)annotation_id;
}

void VaroniteMainWindow::apply_style_to_active_target()
{
    // Filled by the legends and styling work.
}

void VaroniteMainWindow::refresh_group_styles(const QString& category, const QSet<QString>& inherited_attributes)
{
    // Filled by the legends and styling work.
    (void)category;
    (void)inherited_attributes;
}

void VaroniteMainWindow::refresh_legend_schemes(const QString& change_type, const QString& scheme_id)
{
    // Filled by the legends and styling work.
    (void)change_type;
    (void)scheme_id;
}

void VaroniteMainWindow::restore_selected_sample_styles()
{
    // Filled by the legends and styling work.
}

void VaroniteMainWindow::restore_selected_legend_category_sample_styles()
{
    // Filled by the legends and styling work.
}

void VaroniteMainWindow::restore_all_sample_styles()
{
    // Filled by the legends and styling work.
}

}  // namespace varonite

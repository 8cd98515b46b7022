// The diagram workspace: tabs built from the project's diagram instances, added and
// duplicated diagrams, Views, custom-template pages and deleting samples.

#include "app/main_window.h"

#include "core/project.h"
#include "ui/custom_template_builder.h"
#include "ui/diagram_registry.h"
#include "ui/grouped_diagram_tabs.h"
#include "ui/i18n.h"
#include "ui/tas_graphics_view.h"

namespace varonite {

void VaroniteMainWindow::_rebuild_diagram_tabs_from_instances()
{
    // The fixed pages serve their project's default instances. Further instances,
    // Views, stored tab groups and the map tab are filled by the diagram workspace work.
    const QHash<QString, QWidget*> fixed_pages = {
        {QStringLiteral("tas-main"), tas_widget},
        {QStringLiteral("afm-main"), afm_widget},
        {QStringLiteral("pearce-nb-yb-th-yb-main"), pearce_widget},
        {QStringLiteral("generic-xy-main"), generic_xy_widget},
        {QStringLiteral("harker-matrix-main"), harker_widget},
        {QStringLiteral("fenner-matrix-main"), fenner_widget},
        {QStringLiteral("ree-chondrite-main"), ree_widget},
        {QStringLiteral("spider-primitive-mantle-main"), spider_widget},
    };
    while (diagram_tabs->count() > 0) diagram_tabs->removeTab(0);
    diagram_instance_widgets.clear();
    widget_diagram_instance_ids.clear();
    for (const auto& [id, instance] : project->diagram_instances) {
        QWidget* page = fixed_pages.value(id);
        if (!page) continue;
        const QString label = instance->name.isEmpty() ? diagram_display_name(instance->diagram_type) : instance->name;
        diagram_tabs->add_diagram_widget(page, label);
        diagram_instance_widgets.insert(id, page);
        widget_diagram_instance_ids.insert(page, id);
    }
    if (diagram_tabs->count() > 0) diagram_tabs->setCurrentIndex(0);
}

void VaroniteMainWindow::add_diagram_instance(const QString& diagram_type)
{
    // Filled by the diagram workspace work.
    (void)diagram_type;
}

void VaroniteMainWindow::duplicate_active_diagram()
{
    // Filled by the diagram workspace work.
}

std::shared_ptr<DiagramInstance> VaroniteMainWindow::_diagram_instance_for_widget(QWidget* widget) const
{
    const QString id = widget_diagram_instance_ids.value(widget);
    if (id.isEmpty()) return custom_template_instances.value(widget);
    const auto found = project->diagram_instances.find(id);
    return found == project->diagram_instances.end() ? nullptr : found->second;
}

void VaroniteMainWindow::register_custom_trace_ratio(const QVariant& ratio_definition, const QString& axis,
                                                     QWidget* source)
{
    // Filled by the diagram workspace work.
    (void)ratio_definition;
    (void)axis;
    (void)source;
}

void VaroniteMainWindow::rename_diagram_tab(int index)
{
    // Filled by the diagram workspace work.
    (void)index;
}

void VaroniteMainWindow::_diagram_tab_organization_changed()
{
    // Filled by the diagram workspace work.
}

void VaroniteMainWindow::_rename_diagram_tab_group(const QString& group_id)
{
    // Filled by the diagram workspace work.
    (void)group_id;
}

void VaroniteMainWindow::_dissolve_diagram_tab_group(const QString& group_id)
{
    // Filled by the diagram workspace work.
    (void)group_id;
}

void VaroniteMainWindow::_show_diagram_group_context_menu(const QString& group_id, const QPoint& global_position)
{
    // Filled by the diagram workspace work.
    (void)group_id;
    (void)global_position;
}

void VaroniteMainWindow::_show_diagram_widget_context_menu(QWidget* widget, const QPoint& global_position)
{
    // Filled by the diagram workspace work.
    (void)widget;
    (void)global_position;
}

void VaroniteMainWindow::save_current_view()
{
    // Filled by the diagram workspace work.
}

void VaroniteMainWindow::open_view(const QString& view_id)
{
    // Filled by the diagram workspace work.
    (void)view_id;
}

void VaroniteMainWindow::delete_view(const QString& view_id)
{
    // Filled by the diagram workspace work.
    (void)view_id;
}

void VaroniteMainWindow::select_single_sample_from_view(const QString& sample_id)
{
    // Filled by the diagram workspace work.
    (void)sample_id;
}

void VaroniteMainWindow::open_custom_template_builder()
{
    // A new template starts empty; the builder saves it as a file the user can open.
    CustomTemplateBuilderDialog dialog(this);
    dialog.exec();
}

void VaroniteMainWindow::open_custom_template_diagram()
{
    // Filled by the template page work.
}

void VaroniteMainWindow::_close_tab_requested(int index)
{
    // Filled by the diagram workspace work.
    (void)index;
}

void VaroniteMainWindow::_refresh_local_diagram_samples(const QString& destination_instance_id)
{
    // Filled by the diagram workspace work.
    (void)destination_instance_id;
}

void VaroniteMainWindow::delete_selected_samples()
{
    // Filled by the diagram workspace work.
}

void VaroniteMainWindow::_wire_diagram_widget(QWidget* widget)
{
    // Filled by the diagram workspace work.
    (void)widget;
}

}  // namespace varonite

// Custom-template pages: attaching a page to the window, closing it, and copying it as
// an independent View page (a duplicate or an empty View).

#include "app/custom_template_attach.h"
#include "app/diagram_pages.h"
#include "app/main_window.h"
#include "core/diagram/diagram.h"
#include "core/ids.h"
#include "core/project.h"
#include "core/project_instances.h"
#include "core/sample_filters.h"
#include "core/views.h"
#include "ui/custom_template_graphics_view.h"
#include "ui/grouped_diagram_tabs.h"
#include "ui/resizable_diagram_view.h"

#include <QCheckBox>
#include <QPointer>
#include <QSet>

namespace varonite {

CustomTemplateDiagramWidget* VaroniteMainWindow::_attach_custom_template_widget(
    CustomDiagramTemplate diagram_template, const std::optional<QString>& template_file_path,
    const CustomTemplateAttachOptions& options)
{
    const QString template_name = diagram_template.name;
    CustomTemplatePageOptions page_options;
    page_options.diagram = options.diagram;
    page_options.template_file_path = template_file_path;
    auto* page = new CustomTemplateDiagramWidget(std::move(diagram_template), page_options);
    if (options.style) page->set_style(*options.style);
    if (options.config) page->set_config(*options.config);
    if (page->diagram) page->diagram->lock_aspect_ratio = options.aspect_ratio_locked;
    if (page->lock_aspect_check) page->lock_aspect_check->setChecked(options.aspect_ratio_locked);
    _wire_diagram_widget(page);
    QPointer<QWidget> weak(page);
    connect(page, &CustomTemplateDiagramWidget::close_requested, this, [this, weak] { close_custom_diagram(weak.data()); });

    const QString label = options.tab_name.isEmpty() ? QStringLiteral("Custom: ") + template_name : options.tab_name;
    DiagramInstancePtr instance = options.view_instance;
    if (!instance) {
        instance = std::make_shared<DiagramInstance>();
        instance->id = prefixed_random_id(QStringLiteral("diagram-"));
        instance->name = label;
        instance->diagram_type = QStringLiteral("CUSTOM_TEMPLATE");
        instance->dataset_scope_mode = DATASET_SCOPE_ALL_ACTIVE;
    }
    const bool is_view = is_view_diagram_instance(instance.get());
    if (is_view) _ensure_local_legend_scheme(instance);
    custom_template_instances.insert(page, instance);
    page->setProperty(DIAGRAM_TAB_KEY_PROPERTY, instance->id);
    if (page->view) page->view->set_instance_debug_context(instance->id, instance->name, options.instance_origin);
    _install_render_membership_tracking(page);

    _set_widget_group_styles(page);
    if (is_view) {
        project->ensure_group_styles_for_samples();
        // The instance lives outside the project, so its samples are resolved from the
        // instance itself: its datasets, added samples and local copies.
        page->set_samples(resolve_table_samples_for_diagram(*project, *instance).samples);
        page->set_selected_sample_ids(QSet<QString>(instance->selected_sample_ids.begin(),
                                                    instance->selected_sample_ids.end()));
    } else {
        _push_samples_to_diagram_page(page, instance);
    }
    custom_template_widgets.append(page);
    diagram_tabs->add_diagram_widget(page, label);
    // A page whose key the stored organisation knows goes back to its group.
    _restore_diagram_tab_organization();
    refresh_diagram_tab_view_markers();
    diagram_tabs->setCurrentWidget(page);
    return page;
}

void VaroniteMainWindow::close_custom_diagram(QWidget* widget)
{
    if (!widget || !custom_template_widgets.contains(widget)) return;
    if (const int index = diagram_tabs->indexOf(widget); index >= 0) diagram_tabs->removeTab(index);
    custom_template_widgets.removeAll(widget);
    custom_template_instances.remove(widget);
    widget->deleteLater();
    refresh_diagram_tab_view_markers();
    refresh_table_columns();
    // The page's record leaves the project with it: the close question must know.
    project_modified = true;
    update_window_title();
}

DiagramInstancePtr VaroniteMainWindow::_copy_custom_template_widget_as_view(QWidget* widget, bool empty_samples)
{
    auto* source_page = qobject_cast<CustomTemplateDiagramWidget*>(widget);
    const DiagramInstancePtr source = custom_template_instances.value(widget);
    if (!source_page || !source || !custom_template_widgets.contains(widget)) return nullptr;
    const int source_position = diagram_tabs->indexOf(widget);
    if (source_position < 0) return nullptr;
    std::optional<DiagramViewCameraState> camera;
    // As for every page: a source that still fits its canvas gives the copy no camera.
    if (source_page->view && !source_page->view->follows_canvas_fit())
        camera = source_page->view->capture_camera_state();

    const SampleFilterConfig effective_filter = get_effective_sample_filter_config(*project, source.get());
    const QStringList effective_ids = effective_dataset_ids_for_diagram(*project, *source);

    auto copy = std::make_shared<DiagramInstance>(*source);
    copy->id = prefixed_random_id(QStringLiteral("custom-template-"));
    QStringList names;
    for (auto it = custom_template_instances.cbegin(); it != custom_template_instances.cend(); ++it)
        if (it.value()) names.append(it.value()->name);
    copy->name = next_duplicate_diagram_name(source->name, names);

    // The instance's config is the page's own record (its state and View keys): the copy
    // starts from it and becomes an independent View with a filter of its own.
    Record config = source->config.is_object() ? source->config : Record::object();
    config.erase("sourceViewId");
    for (const char* key : {"isViewDiagram", "isIndependentDiagramCopy", "hasLocalSampleContext", "acceptsAddedSamples",
                            "useLocalSampleFilter"})
        config[key] = true;
    config[LOCAL_SAMPLE_FILTER_CONFIG_KEY.toStdString()] = sample_filter_config_to_dict(effective_filter);
    copy->config = std::move(config);
    copy->dataset_ids = effective_ids;
    copy->dataset_scope_mode = DATASET_SCOPE_PINNED;
    // New local ids last, so the per-sample styles and legend groups just copied follow them.
    give_local_sample_copies_new_ids(*copy);

    if (empty_samples) {
        QStringList others;
        for (auto it = custom_template_instances.cbegin(); it != custom_template_instances.cend(); ++it)
            if (it.value() && it.value()->id != copy->id) others.append(it.value()->name);
        copy->name = next_empty_view_diagram_name(source->name, others);
        reset_diagram_instance_to_empty_sample_context(*copy);
    }

    CustomTemplateAttachOptions options;
    options.diagram = source_page->diagram ? std::make_shared<Diagram>(source_page->diagram->clone()) : nullptr;
    options.style = source_page->style;
    options.config = source_page->config;
    options.aspect_ratio_locked = source_page->lock_aspect_check && source_page->lock_aspect_check->isChecked();
    options.view_instance = copy;
    options.tab_name = copy->name;
    options.instance_origin = QStringLiteral("duplicated");
    CustomTemplateDiagramWidget* page =
        _attach_custom_template_widget(source_page->diagram_template, source_page->template_file_path, options);

    const int position = diagram_tabs->indexOf(page);
    if (position >= 0) diagram_tabs->removeTab(position);
    diagram_tabs->insertTab(source_position + 1, page, copy->name);
    // On screen the copy stands right after its source, inside the source's group when it has one.
    diagram_tabs->place_widget_after(page, widget);
    refresh_diagram_tab_view_markers();
    diagram_tabs->setCurrentWidget(page);
    if (camera && page->view) page->view->restore_camera_state(*camera);
    refresh_table_columns();
    project_modified = true;
    update_window_title();
    return copy;
}

}  // namespace varonite

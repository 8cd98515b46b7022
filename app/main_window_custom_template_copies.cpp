// Custom-template pages: attaching a page to the window, closing it, and copying it as
// an independent View page (a duplicate or an empty View).

#include "app/custom_template_attach.h"
#include "app/main_window.h"
#include "core/diagram/diagram.h"
#include "core/ids.h"
#include "core/project.h"
#include "core/project_instances.h"
#include "core/project_records.h"
#include "core/sample_filters.h"
#include "core/value_conversions.h"
#include "core/views.h"
#include "custom_templates/template_file.h"
#include "projects/diagram_state.h"
#include "projects/project_sections.h"
#include "ui/kit/kit_dialogs.h"
#include "ui/pages/custom_template_graphics_view.h"
#include "ui/panels/grouped_diagram_tabs.h"
#include "ui/views/resizable_diagram_view.h"

#include <QCheckBox>
#include <QPointer>
#include <QSet>

#include <exception>

namespace varonite {

namespace {

QString stored_text(const Record& state, const char* key)
{
    const Record* value = record_find(state, key);
    return value && !value->is_null() ? to_text(*value) : QString();
}

QStringList stored_id_list(const Record& state, const char* key)
{
    QStringList ids;
    const Record* value = record_find(state, key);
    if (!value || !value->is_array()) return ids;
    for (const Record& item : *value) {
        const QString id = item.is_null() ? QString() : to_text(item);
        if (!id.isEmpty()) ids.append(id);
    }
    return ids;
}

// The template of a stored page: its snapshot when the record holds one (the page shows
// what it showed at save time even when the file changed or went away), else the file
// through the capped reader. None when neither can be read.
std::optional<CustomDiagramTemplate> stored_page_template(const Record& state, const QString& path)
{
    try {
        if (const Record* snapshot = record_find(state, "customTemplateSnapshot"); snapshot && snapshot->is_object())
            return template_from_dict(*snapshot);
        if (!path.isEmpty()) return load_template(path);
    } catch (const std::exception&) {
        // Reported with the other unreadable pages by the caller.
    }
    return std::nullopt;
}

}  // namespace

void VaroniteMainWindow::_restore_custom_template_pages(const std::vector<Record>& states)
{
    // The previous project's pages go first; the tab rebuild leaves them alone.
    // Closing them is part of opening, not a change to the project being opened.
    const bool was_modified = project_modified;
    const QList<QWidget*> previous = custom_template_widgets;
    for (QWidget* page : previous) close_custom_diagram(page);
    project_modified = was_modified;

    QStringList unreadable;
    for (const Record& state : states) {
        if (!state.is_object() || stored_text(state, "type") != CUSTOM_TEMPLATE_VIEW_TYPE) continue;
        const QString path = stored_text(state, "custom_template_path");
        const auto skip = [&unreadable, &state, &path] {
            QString label = stored_text(state, "instanceName");
            if (label.isEmpty()) label = stored_text(state, "name");
            if (label.isEmpty()) label = path;
            if (label.isEmpty()) label = QStringLiteral("(sin nombre)");
            unreadable.append(label);
        };
        std::optional<CustomDiagramTemplate> diagram_template = stored_page_template(state, path);
        if (!diagram_template) {
            skip();
            continue;
        }

        auto instance = std::make_shared<DiagramInstance>();
        instance->id = stored_text(state, "customInstanceId");
        if (instance->id.isEmpty()) instance->id = prefixed_random_id(QStringLiteral("custom-template-"));
        instance->name = stored_text(state, "instanceName");
        if (instance->name.isEmpty()) instance->name = stored_text(state, "name");
        if (instance->name.isEmpty()) instance->name = QStringLiteral("Custom: ") + diagram_template->name;
        instance->diagram_type = CUSTOM_TEMPLATE_VIEW_TYPE;
        if (const Record* mode = record_find(state, "legend_mode"); mode && mode->is_string())
            instance->legend_mode = record_string(*mode);
        else if (const Record* camel = record_find(state, "legendMode"); camel && camel->is_string())
            instance->legend_mode = record_string(*camel);
        if (const Record* scheme = record_find(state, "specific_legend_scheme_id"); scheme && scheme->is_string())
            instance->specific_legend_scheme_id = record_string(*scheme);
        else if (const Record* camel = record_find(state, "specificLegendSchemeId"); camel && camel->is_string())
            instance->specific_legend_scheme_id = record_string(*camel);
        instance->config = state;
        if (const Record* filters = record_find(state, "instanceFilters"); filters && filters->is_object())
            instance->filters = *filters;
        else
            instance->filters = Record::object();
        instance->hidden_sample_ids = stored_id_list(state, "instanceHiddenSampleIds");
        instance->selected_sample_ids = stored_id_list(state, "instanceSelectedSampleIds");
        try {
            if (const Record* local = record_find(state, "instanceLocalDatasets"); local && local->is_array()) {
                long long index = 0;
                for (const Record& item : *local)
                    instance->local_datasets.push_back(std::make_shared<Dataset>(dataset_from_dict(item, index++)));
            }
        } catch (const std::exception&) {
            // A page without its own samples would show something else than was saved.
            skip();
            continue;
        }
        // A page pinned to its datasets (a View, or one saved with a pinned scope) keeps
        // them; otherwise it follows the datasets active now.
        const bool view_like = is_set(record_find(state, "isViewDiagram")) ||
                               is_set(record_find(state, "isIndependentDiagramCopy"));
        const QString stored_scope = stored_text(state, "instanceDatasetScopeMode");
        const bool pinned = stored_scope == DATASET_SCOPE_PINNED || (stored_scope.isEmpty() && view_like);
        if (pinned && record_find(state, "instanceDatasetIds")) {
            instance->dataset_ids = stored_id_list(state, "instanceDatasetIds");
        } else {
            instance->dataset_ids = project->active_dataset_ids();
        }
        instance->dataset_scope_mode = pinned ? DATASET_SCOPE_PINNED : DATASET_SCOPE_ALL_ACTIVE;

        CustomTemplateAttachOptions options;
        options.diagram = std::make_shared<Diagram>(diagram_from_state(state, CUSTOM_TEMPLATE_VIEW_TYPE));
        options.style = custom_template_style_from_state(state);
        options.config = custom_template_config_from_state(state);
        options.aspect_ratio_locked = is_set(record_find(state, "aspect_ratio_locked"));
        options.view_instance = instance;
        options.tab_name = instance->name;
        options.instance_origin = QStringLiteral("restored");
        _attach_custom_template_widget(std::move(*diagram_template),
                                       path.isEmpty() ? std::nullopt : std::optional<QString>(path), options);
    }
    if (!unreadable.isEmpty())
        show_kit_warning(this, QStringLiteral("No se pudieron abrir estas plantillas personalizadas y sus diagramas "
                                              "se omitieron:\n") +
                                   unreadable.join(QLatin1Char('\n')));
}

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
        page->set_samples(table_samples_for_diagram(*project, *instance));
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

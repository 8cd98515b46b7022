// The active sample context: which samples, selection, hidden samples and filters
// the active diagram page works with, and how selections travel between pages,
// tables and the legend.

#include "app/main_window.h"

#include "app/diagram_pages.h"

#include "app/sample_context_controller.h"
#include "app/sample_table_view.h"

#include "core/errors.h"
#include "core/interface_text.h"
#include "core/project.h"
#include "core/sample_filters.h"
#include "ui/grouped_diagram_tabs.h"
#include "ui/groups_legend.h"
#include "ui/afm_graphics_view.h"
#include "ui/multielement_graphics_view.h"
#include "ui/pearce_graphics_view.h"
#include "ui/kit_dialogs.h"
#include "ui/resizable_diagram_view.h"
#include "ui/sample_filter_dialog.h"
#include "ui/generic_xy_graphics_view.h"
#include "ui/tas_graphics_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>

namespace varonite {

namespace {

// The line under the filter panel: what the active page's filter keeps of its samples,
// hidden ones left out.
void show_sample_filter_summary(VaroniteMainWindow& window, const SampleContextController& controller,
                                const DiagramInstance* instance)
{
    if (!window.sample_filter_summary_label) return;
    const QString summary = controller.filter_summary_text(instance);
    window.sample_filter_summary_label->setText(summary);
    window._last_sample_filter_summary = summary;
}

// The window's side of the active sample context: the controller asks it for the
// current page, its instance and the table, and it hands highlights and samples to the
// pages. It lives as a child of the window and reads the window's fields live.
class WindowSampleContext : public QObject, public SampleContextHost {
public:
    explicit WindowSampleContext(VaroniteMainWindow* window)
        : QObject(window), window_(window), controller_(window->project, *this)
    {
        setObjectName(QStringLiteral("varonite-sample-context"));
    }

    QSet<QString>& shared_selection_store() override { return window_->selected_sample_ids; }

    // The controller on the window's current project and style target; `sync_back`
    // writes the target and the generation it changed into the window's fields.
    SampleContextController& begin()
    {
        if (controller_.project() != window_->project) {
            // A loaded project starts with its own context; the window already emptied
            // its selection, so only the project pointer moves.
            const QSet<QString> kept = window_->selected_sample_ids;
            controller_.set_project(window_->project);
            window_->selected_sample_ids = kept;
        }
        controller_.set_style_target(window_->active_style_target == ActiveStyleTarget::SAMPLE_SELECTION
                                         ? ContextStyleTarget::SAMPLE_SELECTION
                                     : window_->active_style_target == ActiveStyleTarget::NONE
                                         ? ContextStyleTarget::NONE
                                         : ContextStyleTarget::OTHER);
        return controller_;
    }
    void sync_back()
    {
        if (controller_.style_target() == ContextStyleTarget::SAMPLE_SELECTION)
            window_->active_style_target = ActiveStyleTarget::SAMPLE_SELECTION;
        else if (controller_.style_target() == ContextStyleTarget::NONE)
            window_->active_style_target = ActiveStyleTarget::NONE;
        window_->_hidden_visibility_generation = controller_.hidden_generation();
    }

    QObject* active_page() const override
    {
        QWidget* page = window_->diagram_tabs ? window_->diagram_tabs->currentWidget() : nullptr;
        if (!page) return nullptr;
        for (QWidget* known : window_->_diagram_widgets())
            if (known == page) return page;
        return nullptr;
    }
    std::shared_ptr<DiagramInstance> instance_for_page(QObject* page) const override
    {
        return window_->_diagram_instance_for_widget(qobject_cast<QWidget*>(page));
    }
    void set_page_selection(QObject* page, const QSet<QString>& sample_ids) override
    {
        with_diagram_page(page, [&sample_ids](auto* p) { p->set_selected_sample_ids(sample_ids); });
    }
    bool set_page_samples(QObject* page, const std::vector<SamplePtr>& samples,
                          const QSet<QString>& selection) override
    {
        return with_diagram_page(
            page, [&](auto* p) { push_page_samples(p, *window_->project, samples, selection); });
    }

    bool table_split_mode() const override
    {
        return window_->table_view_mode == QLatin1String(TABLE_VIEW_SPLIT);
    }
    // The table models do not map rows to samples yet; until they do, the table side
    // contributes no ids and takes none.
    QSet<QString> visible_table_sample_ids() const override { return {}; }
    QSet<QString> selected_table_sample_ids() const override { return {}; }
    bool table_has_selection() const override
    {
        const QItemSelectionModel* model = window_->table_view ? window_->table_view->selectionModel() : nullptr;
        return model && model->hasSelection();
    }
    QList<int> select_table_rows(const QSet<QString>& sample_ids, bool scroll_to_selection) override
    {
        (void)sample_ids;
        (void)scroll_to_selection;
        QTableView* view = window_->table_view;
        QItemSelectionModel* model = view ? view->selectionModel() : nullptr;
        if (!model) return {};
        // The flag ends false on every path, also when it was already set.
        window_->_syncing_selection = true;
        {
            const QSignalBlocker model_blocker(model);
            const QSignalBlocker view_blocker(view);
            model->clearSelection();
            model->clearCurrentIndex();
        }
        window_->_syncing_selection = false;
        view->viewport()->update();
        return {};
    }
    void hidden_count_changed(int) override
    {
        window_->_update_hidden_samples_controls();
        // The filter line counts the samples that are not hidden.
        QObject* page = active_page();
        show_sample_filter_summary(*window_, controller_, page ? instance_for_page(page).get() : nullptr);
    }
    void clear_group_legend_selection() override { window_->clear_group_legend_selection(); }

private:
    VaroniteMainWindow* window_;
    SampleContextController controller_;
};

WindowSampleContext& sample_context_of(VaroniteMainWindow* window)
{
    auto* existing = window->findChild<QObject*>(QStringLiteral("varonite-sample-context"), Qt::FindDirectChildrenOnly);
    if (auto* context = dynamic_cast<WindowSampleContext*>(existing)) return *context;
    return *new WindowSampleContext(window);
}

}  // namespace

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
    // The active page's datasets, legend and table state are switched by the table and
    // legend work; the pages and the filter panel follow the active context here.
    refresh_tas_samples();
    _sync_sample_filter_panel_to_active_diagram();
}

void VaroniteMainWindow::_on_diagram_tab_changed()
{
    // A search over the previous page's samples would jump into the wrong context.
    if (sample_search_dialog && sample_search_dialog->isVisible()) sample_search_dialog->close();
    if (diagram_zoom_control) _sync_active_diagram_zoom_control();
    if (!_sample_context_sync_ready) {
        _pending_sample_context_sync = true;
        return;
    }
    // The new page takes the hidden change it missed and its own context's selection.
    WindowSampleContext& context = sample_context_of(this);
    SampleContextController& controller = context.begin();
    controller.refresh_active_page_if_stale();
    controller.apply_selection_to_active_page();
    context.sync_back();
    _update_hidden_samples_controls();
    _sync_sample_filter_panel_to_active_diagram();
}

void VaroniteMainWindow::_sync_active_diagram_zoom_control()
{
    if (!diagram_zoom_control) return;
    QWidget* page = diagram_tabs ? diagram_tabs->currentWidget() : nullptr;
    QObject* view = nullptr;
    with_diagram_page(page, [&view](auto* p) { view = p->view; });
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
    // A left press that reaches a container itself landed on its empty background (no
    // child under the cursor took it): nothing is to stay selected. The press goes on.
    if (event && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && watched) {
        const QObject* fixed_pages[] = {tas_widget,    afm_widget,    pearce_widget, generic_xy_widget,
                                        harker_widget, fenner_widget, ree_widget,    spider_widget};
        bool passive = watched == centralWidget() || watched == diagram_tabs ||
                       (watched->isWidgetType() && watched->objectName() == QLatin1String("sampleTablePanel"));
        for (const QObject* page : fixed_pages) passive = passive || (page && watched == page);
        if (passive) {
            WindowSampleContext& context = sample_context_of(this);
            const QItemSelectionModel* rows = table_view ? table_view->selectionModel() : nullptr;
            if (!context.begin().current_selection().isEmpty() || (rows && rows->hasSelection()))
                clear_selected_samples();
            if (active_style_target == ActiveStyleTarget::GROUP_STYLE) clear_group_legend_selection();
            if (active_style_target == ActiveStyleTarget::POLYGON_ANNOTATION ||
                active_style_target == ActiveStyleTarget::LINE_ANNOTATION ||
                active_style_target == ActiveStyleTarget::TEXT_ANNOTATION) {
                for (QWidget* page : _diagram_widgets()) {
                    if (auto* tas = qobject_cast<TasDiagramWidget*>(page)) tas->view->clear_annotation_selection();
                    if (auto* afm = qobject_cast<AfmDiagramWidget*>(page)) afm->clear_annotation_selection();
                    if (auto* pearce = qobject_cast<PearceDiagramWidget*>(page)) pearce->clear_annotation_selection();
                    if (auto* generic = qobject_cast<GenericXYDiagramWidget*>(page))
                        generic->clear_annotation_selection();
                }
            }
            if (context.begin().current_selection().isEmpty() &&
                active_style_target != ActiveStyleTarget::GROUP_STYLE)
                active_style_target = ActiveStyleTarget::NONE;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

namespace {

// Drops the stored references to deleted user filters from one diagram configuration.
void forget_filter_ids(Record& config, const QStringList& deleted_ids)
{
    if (!config.is_object()) return;
    for (const QString& key : {LOCAL_SAMPLE_FILTER_PRESET_ID_KEY, LAST_LOCAL_SAMPLE_FILTER_PRESET_ID_KEY}) {
        const auto it = config.find(key.toStdString());
        if (it != config.end() && it->is_string() &&
            deleted_ids.contains(QString::fromStdString(it->get<std::string>())))
            config.erase(key.toStdString());
    }
}

}  // namespace

void VaroniteMainWindow::_open_sample_filter_dialog()
{
    // The catalogue over the samples the active page works with: a View diagram or an
    // independent copy brings its own filter copy and its own table's samples.
    try {
        const DiagramInstancePtr instance =
            diagram_tabs ? _diagram_instance_for_widget(diagram_tabs->currentWidget()) : nullptr;
        const bool local = instance && is_view_diagram_instance(instance.get());
        std::vector<SamplePtr> samples;
        std::optional<SampleFilterConfig> local_config;
        if (local) {
            for (const DatasetPtr& dataset : project->datasets_for_diagram(instance->id))
                if (dataset) samples.insert(samples.end(), dataset->samples.begin(), dataset->samples.end());
            local_config = get_effective_sample_filter_config(*project, instance.get());
        } else {
            samples = project->all_samples();
        }
        QStringList variables;
        QSet<QString> seen;
        for (const SamplePtr& sample : samples)
            for (const auto& entry : sample->chemistry)
                if (!seen.contains(entry.first)) {
                    seen.insert(entry.first);
                    variables.append(entry.first);
                }
        SampleFilterCatalogDialog dialog(project->sample_filter_presets, this,
                                         {.additional_variables = variables,
                                          .samples = samples,
                                          .current_filter_id = project->active_sample_filter_preset_id,
                                          .local_view_config = local_config});
        if (dialog.exec() != QDialog::Accepted) return;
        const QStringList deleted = dialog.deleted_filter_ids();
        project->sample_filter_presets = dialog.user_filters();
        if (project->active_sample_filter_preset_id && deleted.contains(*project->active_sample_filter_preset_id))
            project->active_sample_filter_preset_id.reset();
        for (auto& entry : project->diagram_instances)
            if (entry.second) forget_filter_ids(entry.second->config, deleted);
        for (auto& entry : project->views)
            if (entry.second) forget_filter_ids(entry.second->diagram_config, deleted);
        const std::optional<SampleFilterConfig> edited = dialog.local_view_config();
        if (local && edited && edited != local_config && instance->config.is_object())
            instance->config[LOCAL_SAMPLE_FILTER_CONFIG_KEY.toStdString()] = sample_filter_config_to_dict(*edited);
        project_modified = true;
        update_window_title();
        _sync_sample_filter_panel_to_active_diagram();
    } catch (const VaroniteError& error) {
        show_kit_warning(this, error.message());
    }
}


// Filter panel helpers: the active page's instance, a definition id that still names a
// definition, the stored rule copy of an id, and one combo box refilled in order.
namespace {

std::optional<QString> valid_filter_id(const Project& project, const QVariant& data)
{
    if (!data.isValid() || data.isNull()) return std::nullopt;
    const QString id = data.toString().trimmed();
    if (id.isEmpty() || !sample_filter_definition(project, id)) return std::nullopt;
    return id;
}

std::optional<QString> config_text(const Record& config, const QString& key)
{
    if (!config.is_object()) return std::nullopt;
    const auto it = config.find(key.toStdString());
    if (it == config.end() || !it->is_string()) return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

bool config_flag(const Record& config, const QString& key)
{
    if (!config.is_object()) return false;
    const auto it = config.find(key.toStdString());
    return it != config.end() && it->is_boolean() && it->get<bool>();
}

void populate_filter_combo(QComboBox* box, const Project& project, const std::optional<QString>& selected)
{
    if (!box) return;
    const QSignalBlocker blocker(box);
    box->clear();
    for (const SampleFilterComboEntry& entry : sample_filter_combo_entries(project, active_ui_language())) {
        if (entry.separator)
            box->insertSeparator(box->count());
        else
            box->addItem(entry.text, entry.filter_id ? QVariant(*entry.filter_id) : QVariant());
    }
    const int index = selected ? box->findData(*selected) : -1;
    box->setCurrentIndex(index >= 0 ? index : 0);
}

// Writes the rule copy and the definition id of `filter_id` into a diagram's state.
void set_local_filter(const Project& project, Record& state, const std::optional<QString>& filter_id)
{
    state[LOCAL_SAMPLE_FILTER_CONFIG_KEY.toStdString()] =
        sample_filter_config_to_dict(sample_filter_config_for_id(project, filter_id));
    if (filter_id)
        state[LOCAL_SAMPLE_FILTER_PRESET_ID_KEY.toStdString()] = filter_id->toStdString();
    else
        state.erase(LOCAL_SAMPLE_FILTER_PRESET_ID_KEY.toStdString());
}

}  // namespace

void VaroniteMainWindow::_global_sample_filter_changed(int index)
{
    (void)index;
    if (!global_sample_filter_combo) return;
    const DiagramInstancePtr instance =
        diagram_tabs ? _diagram_instance_for_widget(diagram_tabs->currentWidget()) : nullptr;
    const std::optional<QString> filter_id = valid_filter_id(*project, global_sample_filter_combo->currentData());
    if (instance && is_view_diagram_instance(instance.get())) {
        // A View keeps its own filter; the project's global filter stays.
        Record state = instance->config.is_object() ? instance->config : Record::object();
        set_local_filter(*project, state, filter_id);
        state[USE_LOCAL_SAMPLE_FILTER_KEY.toStdString()] = true;
        instance->config = state;
    } else {
        project->active_sample_filter_preset_id = filter_id;
        project->sample_filter_config = sample_filter_config_for_id(*project, filter_id);
    }
    refresh_tas_samples();
    project_modified = true;
    update_window_title();
    _sync_sample_filter_panel_to_active_diagram();
}

void VaroniteMainWindow::_specific_sample_filter_toggled(bool enabled)
{
    const DiagramInstancePtr instance =
        diagram_tabs ? _diagram_instance_for_widget(diagram_tabs->currentWidget()) : nullptr;
    if (!instance || is_view_diagram_instance(instance.get())) return;
    Record state = instance->config.is_object() ? instance->config : Record::object();
    if (enabled) {
        // Starts from the choice remembered at the last switch-off, else from the
        // global filter.
        std::optional<QString> selected;
        if (state.contains(LAST_LOCAL_SAMPLE_FILTER_PRESET_ID_KEY.toStdString())) {
            const std::optional<QString> remembered = config_text(state, LAST_LOCAL_SAMPLE_FILTER_PRESET_ID_KEY);
            selected = remembered ? valid_filter_id(*project, *remembered) : std::nullopt;
        } else {
            selected = project->active_sample_filter_preset_id;
        }
        state[USE_LOCAL_SAMPLE_FILTER_KEY.toStdString()] = true;
        set_local_filter(*project, state, selected ? valid_filter_id(*project, *selected) : std::nullopt);
    } else {
        const std::optional<QString> current = config_text(state, LOCAL_SAMPLE_FILTER_PRESET_ID_KEY);
        const std::optional<QString> remembered = current ? valid_filter_id(*project, *current) : std::nullopt;
        state[LAST_LOCAL_SAMPLE_FILTER_PRESET_ID_KEY.toStdString()] = remembered.value_or(QString()).toStdString();
        for (const QString& key : {USE_LOCAL_SAMPLE_FILTER_KEY, LOCAL_SAMPLE_FILTER_CONFIG_KEY,
                                   LOCAL_SAMPLE_FILTER_PRESET_ID_KEY})
            state.erase(key.toStdString());
    }
    instance->config = state;
    refresh_tas_samples();
    project_modified = true;
    update_window_title();
    _sync_sample_filter_panel_to_active_diagram();
}

void VaroniteMainWindow::_specific_sample_filter_changed(int index)
{
    (void)index;
    const DiagramInstancePtr instance =
        diagram_tabs ? _diagram_instance_for_widget(diagram_tabs->currentWidget()) : nullptr;
    if (!instance || is_view_diagram_instance(instance.get()) || !specific_sample_filter_check ||
        !specific_sample_filter_check->isChecked() || !specific_sample_filter_combo)
        return;
    const std::optional<QString> filter_id = valid_filter_id(*project, specific_sample_filter_combo->currentData());
    Record state = instance->config.is_object() ? instance->config : Record::object();
    set_local_filter(*project, state, filter_id);
    state[LAST_LOCAL_SAMPLE_FILTER_PRESET_ID_KEY.toStdString()] = filter_id.value_or(QString()).toStdString();
    instance->config = state;
    refresh_tas_samples();
    project_modified = true;
    update_window_title();
    _sync_sample_filter_panel_to_active_diagram();
}

void VaroniteMainWindow::_table_hidden_samples_changed(const QSet<QString>& sample_ids, bool hidden)
{
    WindowSampleContext& context = sample_context_of(this);
    context.begin().set_samples_hidden(sample_ids, hidden, QStringLiteral("table_cell"));
    context.sync_back();
}

void VaroniteMainWindow::_update_hidden_samples_controls()
{
    if (!hidden_samples_count_label || !clear_hidden_samples_button) return;
    const auto hidden = static_cast<int>(sample_context_of(this).begin().current_hidden_ids().size());
    hidden_samples_count_label->setText(QStringLiteral("Hidden: ") + QString::number(hidden));
    clear_hidden_samples_button->setEnabled(hidden > 0);
}

void VaroniteMainWindow::clear_hidden_samples()
{
    WindowSampleContext& context = sample_context_of(this);
    context.begin().clear_hidden_samples();
    context.sync_back();
}

void VaroniteMainWindow::refresh_tas_samples()
{
    if (_refreshing_samples) return;
    _refreshing_samples = true;
    // Each page gets its own instance's samples (hidden and filtered ones left out),
    // the project's group styles and its own context's selection, and is stamped fresh.
    // Per-page legend styles, timing lines and the table projection are not part of it.
    try {
        project->ensure_group_styles_for_samples();
        WindowSampleContext& context = sample_context_of(this);
        SampleContextController& controller = context.begin();
        controller.prune_selections_to_existing();
        context.sync_back();
        for (QWidget* page : _diagram_widgets()) controller.refresh_page(page);
        // Added or removed samples change what the filter line counts.
        show_sample_filter_summary(*this, controller,
                                   _diagram_instance_for_widget(diagram_tabs ? diagram_tabs->currentWidget() : nullptr).get());
    } catch (...) {
        _refreshing_samples = false;
        throw;
    }
    _refreshing_samples = false;
    _update_hidden_samples_controls();
}

void VaroniteMainWindow::select_sample_from_tas(const QString& sample_id, bool toggle)
{
    WindowSampleContext& context = sample_context_of(this);
    context.begin().sample_clicked(sample_id, toggle);
    context.sync_back();
}

void VaroniteMainWindow::select_samples_from_rubber_band(const QSet<QString>& sample_ids, int modifiers)
{
    WindowSampleContext& context = sample_context_of(this);
    context.begin().rubber_band_selected(sample_ids, modifiers);
    context.sync_back();
}

void VaroniteMainWindow::clear_selected_samples()
{
    WindowSampleContext& context = sample_context_of(this);
    context.begin().clear_selection();
    context.sync_back();
}

void VaroniteMainWindow::sync_selection_from_groups()
{
    if (_syncing_style_target) return;
    const QItemSelectionModel* rows = groups_view ? groups_view->selectionModel() : nullptr;
    if (!rows || rows->selectedRows().isEmpty()) {
        // The legend lost its row: a group target ends, any other target stays.
        selected_group_name.reset();
        if (restore_legend_category_button) restore_legend_category_button->setEnabled(false);
        if (active_style_target == ActiveStyleTarget::GROUP_STYLE) active_style_target = ActiveStyleTarget::NONE;
        return;
    }
    // Making a picked category the style target needs the legend model's row styles.
}

void VaroniteMainWindow::show_group_legend_context_menu(int row, const QPoint& global_position)
{
    // Filled by the active sample context work.
    (void)row;
    (void)global_position;
}

void VaroniteMainWindow::clear_group_legend_selection()
{
    QItemSelectionModel* rows = groups_view ? groups_view->selectionModel() : nullptr;
    if (!rows) return;
    // Clearing emits selectionChanged; the legend's own handler ignores it while the
    // flag is up, and the flag comes down on every path.
    _syncing_style_target = true;
    try {
        rows->clearSelection();
    } catch (...) {
        _syncing_style_target = false;
        throw;
    }
    _syncing_style_target = false;
    selected_group_name.reset();
    if (active_style_target == ActiveStyleTarget::GROUP_STYLE) active_style_target = ActiveStyleTarget::NONE;
}

void VaroniteMainWindow::_sync_sample_filter_panel_to_active_diagram()
{
    if (!global_sample_filter_combo) return;
    const DiagramInstancePtr instance =
        diagram_tabs ? _diagram_instance_for_widget(diagram_tabs->currentWidget()) : nullptr;
    const bool is_view = instance && is_view_diagram_instance(instance.get());
    const Record state = instance && instance->config.is_object() ? instance->config : Record::object();
    const bool uses_specific = instance && !is_view && config_flag(state, USE_LOCAL_SAMPLE_FILTER_KEY);
    const QString language = active_ui_language();
    if (global_sample_filter_caption)
        global_sample_filter_caption->setText(
            translate_text(is_view ? QStringLiteral("Filtro de esta View") : QStringLiteral("Filtro global"), language));
    if (specific_sample_filter_check) specific_sample_filter_check->setVisible(!is_view);
    if (specific_sample_filter_combo) specific_sample_filter_combo->setVisible(!is_view);
    if (view_filter_snapshot_label) view_filter_snapshot_label->setVisible(is_view);
    const std::optional<QString> local_id = config_text(state, LOCAL_SAMPLE_FILTER_PRESET_ID_KEY);
    populate_filter_combo(global_sample_filter_combo, *project,
                          is_view ? local_id : project->active_sample_filter_preset_id);
    if (specific_sample_filter_check) {
        const QSignalBlocker blocker(specific_sample_filter_check);
        specific_sample_filter_check->setChecked(uses_specific);
    }
    populate_filter_combo(specific_sample_filter_combo, *project,
                          uses_specific ? local_id : project->active_sample_filter_preset_id);
    if (specific_sample_filter_combo) specific_sample_filter_combo->setEnabled(uses_specific);
    show_sample_filter_summary(*this, sample_context_of(this).begin(), instance.get());
}

QSet<QString> VaroniteMainWindow::_current_selection_ids() { return sample_context_of(this).begin().current_selection(); }

DiagramInstancePtr VaroniteMainWindow::_active_view_sample_context_instance()
{
    return sample_context_of(this).begin().active_view_instance();
}

void VaroniteMainWindow::_refresh_diagram_page_samples(QWidget* page)
{
    if (!page) return;
    WindowSampleContext& context = sample_context_of(this);
    SampleContextController& controller = context.begin();
    controller.prune_selections_to_existing();
    controller.refresh_page(page);
    context.sync_back();
}

void VaroniteMainWindow::_refresh_active_page_after_samples_changed()
{
    project->ensure_group_styles_for_samples();
    WindowSampleContext& context = sample_context_of(this);
    SampleContextController& controller = context.begin();
    controller.samples_changed();
    context.sync_back();
    show_sample_filter_summary(*this, controller,
                               _diagram_instance_for_widget(diagram_tabs ? diagram_tabs->currentWidget() : nullptr).get());
    _update_hidden_samples_controls();
}

}  // namespace varonite

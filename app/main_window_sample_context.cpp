// The active sample context: which samples, selection, hidden samples and filters
// the active diagram page works with, and how selections travel between pages,
// tables and the legend.

#include "app/main_window.h"


#include "app/sample_context_controller.h"
#include "app/sample_table_state.h"
#include "app/sample_table_view.h"
#include "app/window_sample_context.h"
#include "ui/table/geochem_table.h"
#include "ui/kit/i18n.h"
#include "ui/kit/ui_text.h"

#include "core/errors.h"
#include "core/legend_classification.h"
#include "core/interface_text.h"
#include "core/project.h"
#include "core/sample_filters.h"
#include "core/views.h"
#include "ui/panels/grouped_diagram_tabs.h"
#include "ui/panels/groups_legend.h"
#include "ui/pages/diagram_page.h"
#include "ui/kit/kit_dialogs.h"
#include "ui/views/resizable_diagram_view.h"
#include "ui/dialogs/sample_filter_dialog.h"
#include "ui/kit/color_combo.h"
#include "ui/dialogs/sample_search_dialog.h"
#include "ui/pages/tas_graphics_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QItemSelection>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableView>

namespace varonite {

namespace {

// The line under the filter panel: what the active page's filter keeps of its samples,
// hidden ones left out.
void show_sample_filter_summary(VaroniteMainWindow& window, const SampleContextController& controller,
                                DiagramInstance* instance)
{
    if (!window.sample_filter_summary_label) return;
    // The summary line is composed in Spanish; its counted forms translate whole.
    const QString summary = ui_text(controller.filter_summary_text(instance));
    window.sample_filter_summary_label->setText(summary);
    window._last_sample_filter_summary = summary;
}

}  // namespace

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
    // The controller as it stands, its style target untouched (for reads inside a gesture).
    SampleContextController& current() { return controller_; }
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
        if (DiagramPage* diagram_page = DiagramPage::of(page)) diagram_page->set_selected_sample_ids(sample_ids);
    }
    bool set_page_samples(QObject* page, std::vector<SamplePtr> samples, const QSet<QString>& selection) override
    {
        // The page draws with the legend it uses, not only the project's group styles.
        DiagramPage* diagram_page = DiagramPage::of(page);
        if (!diagram_page) return false;
        const std::shared_ptr<LegendStyleMap> styles = window_->_effective_legend_styles(diagram_page);
        diagram_page->set_legend_source(styles);
        diagram_page->show_samples(*window_->project, std::move(samples), selection, &styles->styles());
        return true;
    }

    bool table_split_mode() const override
    {
        return window_->table_view_mode == QLatin1String(TABLE_VIEW_SPLIT);
    }
    QSet<QString> visible_table_sample_ids() const override
    {
        QSet<QString> ids;
        if (const GeochemTableModel* model = window_->table_model)
            for (int row = 0; row < model->rowCount(); ++row)
                if (const SamplePtr sample = model->sample_at_row(row)) ids.insert(sample->sample_id);
        return ids;
    }
    QSet<QString> selected_table_sample_ids() const override { return window_->_selected_ids_from_visible_table(); }
    bool table_has_selection() const override
    {
        const QItemSelectionModel* model = window_->table_view ? window_->table_view->selectionModel() : nullptr;
        return model && model->hasSelection();
    }
    QList<int> select_table_rows(const QSet<QString>& sample_ids, bool scroll_to_selection) override
    {
        QTableView* view = window_->table_view;
        GeochemTableModel* table = window_->table_model;
        QItemSelectionModel* model = view ? view->selectionModel() : nullptr;
        if (!model || !table) return {};
        const QList<int> rows = table->rows_for_sample_ids(sample_ids);
        // The flag ends false on every path, also when it was already set.
        window_->_syncing_selection = true;
        try {
            const QSignalBlocker model_blocker(model);
            const QSignalBlocker view_blocker(view);
            model->clearCurrentIndex();
            // Replacing one selection by another makes the selection model compare every
            // old range with every new one (thousands by thousands for a rubber band);
            // from an empty selection it only stores the new ranges.
            model->clearSelection();
            // Each run already spans every column: asking the model to widen the ranges
            // to rows again would copy every range once more.
            QItemSelection selection;
            const auto runs = consecutive_row_runs(rows);
            selection.reserve(static_cast<qsizetype>(runs.size()));
            const int last_column = std::max(0, table->columnCount() - 1);
            for (const auto& [first, last] : runs)
                selection.append(QItemSelectionRange(table->index(first, 0), table->index(last, last_column)));
            model->select(selection, QItemSelectionModel::ClearAndSelect);
            if (!rows.isEmpty()) {
                const QModelIndex first = table->index(rows.first(), 0);
                model->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
                if (scroll_to_selection) view->scrollTo(first);
            }
        } catch (...) {
            window_->_syncing_selection = false;
            throw;
        }
        window_->_syncing_selection = false;
        view->viewport()->update();
        return rows;
    }
    void activate_table_for_sample_ids(const QSet<QString>& sample_ids) override
    {
        window_->_activate_table_for_sample_ids(sample_ids, false);
    }
    void table_hidden_state_changed(const QSet<QString>& changed_ids, bool local_context, const QString& origin) override
    {
        if (local_context) {
            // The View's tables read its hidden ids from the context they were handed:
            // apply the context again, keeping the panel as it stands.
            window_->_store_samples_panel_ui_state();
            window_->_apply_samples_panel_state_for_active_page(true);
        } else {
            window_->_refresh_sample_table_hidden_rows(changed_ids);
            window_->_refresh_plotted_only_sample_table(origin + QStringLiteral(":rendered_samples"));
        }
        // The hidden marks are saved with the project (a View's with its page): a close
        // must ask before they are lost.
        window_->project_modified = true;
        window_->update_window_title();
    }
    void hidden_count_changed(int) override
    {
        window_->_update_hidden_samples_controls();
        // The filter line counts the samples that are not hidden.
        QObject* page = active_page();
        show_sample_filter_summary(*window_, controller_, page ? instance_for_page(page).get() : nullptr);
    }
    void clear_group_legend_selection() override { window_->clear_group_legend_selection(); }
    void sync_style_controls_from_selection() override { window_->_sync_controls_from_selected_samples(); }
    std::shared_ptr<LegendScheme> local_legend_scheme(const std::shared_ptr<DiagramInstance>& instance) override
    {
        return window_->_ensure_local_legend_scheme(instance);
    }

private:
    VaroniteMainWindow* window_;
    SampleContextController controller_;
};


namespace {



WindowSampleContext& sample_context_of(VaroniteMainWindow* window)
{
    auto* existing = window->findChild<QObject*>(QStringLiteral("varonite-sample-context"), Qt::FindDirectChildrenOnly);
    if (auto* context = dynamic_cast<WindowSampleContext*>(existing)) return *context;
    return *new WindowSampleContext(window);
}

}  // namespace

std::vector<QWidget*> VaroniteMainWindow::_diagram_widgets() const
{
    // A page an open left for later takes the project as it is when it is made: the
    // walks over the pages (samples, styles, selection, pictures) pass it by.
    std::vector<QWidget*> pages;
    for (const auto& [id, instance] : project->diagram_instances)
        if (QWidget* page = diagram_instance_widgets.value(id); page && !is_pending_diagram_page(page))
            pages.push_back(page);
    for (QWidget* page : custom_template_widgets) pages.push_back(page);
    if (map_widget) pages.push_back(map_widget);
    return pages;
}

bool push_context_samples_to_page(VaroniteMainWindow& window, QWidget* page)
{
    WindowSampleContext& context = sample_context_of(&window);
    const bool pushed = context.begin().refresh_page(page);
    context.sync_back();
    return pushed;
}

bool page_lacks_context_samples(VaroniteMainWindow& window, QWidget* page)
{
    return sample_context_of(&window).current().page_is_stale(page);
}

void VaroniteMainWindow::_sync_active_diagram_context_after_ui_ready()
{
    _pending_sample_context_sync = false;
    // The active page's datasets, legend and table state are switched by the table and
    // legend work; the pages and the filter panel follow the active context here.
    refresh_tas_samples();
    _sync_sample_filter_panel_to_active_diagram();
    _apply_samples_panel_state_for_active_page(true);
    if (diagram_tabs) _install_render_membership_tracking(diagram_tabs->currentWidget());
}

void VaroniteMainWindow::_on_diagram_tab_changed()
{
    // A page an open left for later is made before anything asks the page on screen. Its
    // legend's styles serve both its binding and the samples it is given below, as they
    // served every page of the open: nothing changes the legends in between.
    const bool making = diagram_tabs && is_pending_diagram_page(diagram_tabs->currentWidget()) &&
                        !_legend_styles_by_policy;
    if (making) _legend_styles_by_policy.emplace();
    const auto forget_styles = qScopeGuard([this, making] {
        if (making) _legend_styles_by_policy.reset();
    });
    if (diagram_tabs) _made_page(diagram_tabs->currentWidget());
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
    // A tab change changes no sample of any View: each View's valid ids are resolved
    // once for the whole switch, not at every selection read and write on the way.
    const SampleContextController::ValidIdsScope same_samples(controller);
    controller.refresh_active_page_if_stale();
    controller.apply_selection_to_active_page();
    context.sync_back();
    _update_hidden_samples_controls();
    _sync_sample_filter_panel_to_active_diagram();
    _sync_legend_panel_to_active_diagram();
    _apply_samples_panel_state_for_active_page(false);
    if (diagram_tabs) _install_render_membership_tracking(diagram_tabs->currentWidget());
    if (sync_table_columns_check && sync_table_columns_check->isChecked()) refresh_table_columns();
    _schedule_layout_debug(QStringLiteral("after diagram tab changed"));
}

QSet<QString> VaroniteMainWindow::_current_selection_ids()
{
    return sample_context_of(this).current().current_selection();
}

void VaroniteMainWindow::_clear_sample_selection_only()
{
    WindowSampleContext& context = sample_context_of(this);
    SampleContextController& controller = context.begin();
    controller.set_current_selection({});
    controller.apply_selection_to_active_page();
    controller.sync_table_selection(false);
}

void VaroniteMainWindow::_sync_active_diagram_zoom_control()
{
    if (!diagram_zoom_control) return;
    QWidget* page = diagram_tabs ? diagram_tabs->currentWidget() : nullptr;
    DiagramPage* diagram_page = DiagramPage::of(page);
    diagram_zoom_control->set_active_view(diagram_page ? diagram_page->diagram_view() : nullptr);
}

void VaroniteMainWindow::_install_passive_selection_clear_filters(const QList<QWidget*>& widgets)
{
    _passive_selection_targets = widgets;
    for (QWidget* widget : widgets)
        if (widget) widget->installEventFilter(this);
}

bool VaroniteMainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The splitter has its new height when the event arrives; the share is given before
    // it lays out its two widgets.
    if (event && event->type() == QEvent::Resize && watched && watched == main_splitter)
        _keep_splitter_share();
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
                for (QWidget* page : _diagram_widgets())
                    if (DiagramPage* diagram_page = DiagramPage::of(page)) diagram_page->clear_annotation_selection();
            }
            if (context.begin().current_selection().isEmpty() &&
                active_style_target != ActiveStyleTarget::GROUP_STYLE)
                active_style_target = ActiveStyleTarget::NONE;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

namespace {

// Drops the references to deleted user filters from one diagram configuration. A
// diagram that chose a deleted filter as its own keeps a filter of its own with no
// rules instead of falling back to the global one; a View keeps its rule copy.
void forget_filter_ids(Record& config, const QStringList& deleted_ids, bool is_view)
{
    if (!config.is_object()) config = Record::object();
    const auto names_deleted = [&config, &deleted_ids](const QString& key) {
        const auto it = config.find(key.toStdString());
        return it != config.end() && it->is_string() &&
               deleted_ids.contains(QString::fromStdString(it->get<std::string>()));
    };
    if (names_deleted(LAST_LOCAL_SAMPLE_FILTER_PRESET_ID_KEY))
        config[LAST_LOCAL_SAMPLE_FILTER_PRESET_ID_KEY.toStdString()] = std::string();
    if (names_deleted(LOCAL_SAMPLE_FILTER_PRESET_ID_KEY)) {
        config.erase(LOCAL_SAMPLE_FILTER_PRESET_ID_KEY.toStdString());
        if (!is_view)
            config[LOCAL_SAMPLE_FILTER_CONFIG_KEY.toStdString()] = sample_filter_config_to_dict(SampleFilterConfig{});
    }
}

}  // namespace

void VaroniteMainWindow::_open_sample_filter_dialog()
{
    // The catalogue over the samples the active page works with: a View brings its own
    // filter copy and previews what its own table lists (its filtered dataset copies,
    // then its local datasets), local copies included.
    try {
        const DiagramInstancePtr instance =
            diagram_tabs ? _diagram_instance_for_widget(diagram_tabs->currentWidget()) : nullptr;
        const bool local = instance && is_view_diagram_instance(instance.get());
        std::vector<SamplePtr> samples;
        std::optional<SampleFilterConfig> local_config;
        if (local) {
            const std::vector<SamplePtr> listed = table_samples_for_diagram(*project, *instance);
            for (const DatasetPtr& dataset : filtered_datasets_for_samples(*project, listed, instance->local_datasets))
                samples.insert(samples.end(), dataset->samples.begin(), dataset->samples.end());
            local_config = get_effective_sample_filter_config(*project, instance.get());
        } else {
            samples = project->all_samples();
        }
        QStringList variables;
        QSet<QString> seen;
        for (const SamplePtr& sample : samples)
            for (const auto& entry : sample->chemistry)
                if (!entry.first.isEmpty() && !seen.contains(entry.first)) {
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
        if (project->active_sample_filter_preset_id && deleted.contains(*project->active_sample_filter_preset_id)) {
            project->active_sample_filter_preset_id.reset();
            project->sample_filter_config = SampleFilterConfig{};
        }
        for (auto& entry : project->diagram_instances)
            if (entry.second)
                forget_filter_ids(entry.second->config, deleted, is_view_diagram_instance(entry.second.get()));
        for (auto& entry : project->views) {
            if (!entry.second) continue;
            Record& config = entry.second->diagram_config;
            const auto it = config.is_object() ? config.find(LOCAL_SAMPLE_FILTER_PRESET_ID_KEY.toStdString())
                                               : config.end();
            if (it != config.end() && it->is_string() &&
                deleted.contains(QString::fromStdString(it->get<std::string>())))
                config.erase(LOCAL_SAMPLE_FILTER_PRESET_ID_KEY.toStdString());
        }
        const std::optional<SampleFilterConfig> edited = dialog.local_view_config();
        if (local && edited && edited != local_config) {
            // The View now plots rules of its own that no definition names.
            if (!instance->config.is_object()) instance->config = Record::object();
            instance->config[LOCAL_SAMPLE_FILTER_CONFIG_KEY.toStdString()] = sample_filter_config_to_dict(*edited);
            instance->config.erase(LOCAL_SAMPLE_FILTER_PRESET_ID_KEY.toStdString());
        }
        project->ensure_sample_filter_presets();
        // Edited rules of the global filter's definition reach what the pages plot.
        project->sample_filter_config = sample_filter_config_for_id(*project, project->active_sample_filter_preset_id);
        refresh_tas_samples();
        refresh_diagram_tab_view_markers();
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
    hidden_samples_count_label->setText(ui_text(QStringLiteral("Hidden: ") + QString::number(hidden)));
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
        // Legend edits made through a View's table reach its instance before any page
        // is drawn from it.
        _store_active_sample_table_legend_context();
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
    _refresh_plotted_only_sample_table(QStringLiteral("sample_refresh:rendered_samples"));
    if (sync_table_columns_check && sync_table_columns_check->isChecked()) refresh_table_columns();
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
    // A picked category becomes the style target and the bar shows its style.
    const GroupStyle* style = groups_model ? groups_model->style_at_row(rows->selectedRows().first().row()) : nullptr;
    if (!style) return;
    const GroupStyle picked = *style;
    selected_group_name = picked.group_name;
    if (restore_legend_category_button)
        restore_legend_category_button->setEnabled(!_sample_style_override_ids_for_legend_category(picked.group_name).isEmpty());
    for (QWidget* page : {static_cast<QWidget*>(tas_widget), afm_widget, pearce_widget, harker_widget, fenner_widget,
                          ree_widget, spider_widget}) {
        if (DiagramPage* diagram_page = DiagramPage::of(page)) diagram_page->clear_polygon_selection();
    }
    if (DiagramPage* generic = DiagramPage::of(generic_xy_widget)) generic->clear_annotation_selection();
    _clear_sample_selection_only();
    selected_group_name = picked.group_name;
    active_style_target = ActiveStyleTarget::GROUP_STYLE;
    if (marker_color_combo) marker_color_combo->set_current_color(picked.marker_color);
    if (marker_shape_combo) select_item_data(marker_shape_combo, picked.marker_shape);
    _set_line_symbol_controls(picked.draw_line, picked.hide_point_symbol);
}

void VaroniteMainWindow::show_group_legend_context_menu(int row, const QPoint& global_position)
{
    const GroupStyle* style = groups_model ? groups_model->style_at_row(row) : nullptr;
    if (!style) return;
    const QString name = style->group_name;
    QMenu menu(this);
    const QAction* select = menu.addAction(QStringLiteral("Seleccionar muestras de esta entrada (") + name +
                                           QStringLiteral(")"));
    if (menu.exec(global_position) != select) return;
    select_visible_samples_from_legend_category(name);
}

QSet<QString> VaroniteMainWindow::_visible_sample_ids_for_legend_category(const QString& category)
{
    const GeochemTableModel* model = _all_samples_table_model();
    const std::shared_ptr<LegendStyleMap> styles =
        _effective_legend_styles(diagram_tabs ? diagram_tabs->currentWidget() : nullptr);
    if (!model || !styles) return {};
    // What the "Samples" table lists counts, hidden samples included, not what is plotted.
    std::vector<SamplePtr> listed;
    listed.reserve(static_cast<std::size_t>(model->rowCount()));
    for (int row = 0; row < model->rowCount(); ++row)
        if (SamplePtr sample = model->sample_at_row(row)) listed.push_back(std::move(sample));
    return sample_ids_in_legend_category(listed, *styles, category);
}

bool VaroniteMainWindow::select_visible_samples_from_legend_category(const QString& category)
{
    const QSet<QString> ids = _visible_sample_ids_for_legend_category(category);
    if (ids.isEmpty()) {
        show_kit_information(this, ui_text(QStringLiteral("Esta entrada no contiene muestras visibles en la tabla Samples.")));
        return false;
    }
    WindowSampleContext& context = sample_context_of(this);
    context.begin().select_legend_category_samples(ids);
    context.sync_back();
    return true;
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
    // A View shown for the first time takes its own copy of the global filter here.
    ensure_instance_sample_filter_scope(*project, instance.get());
    // Read in place: a View's configuration also holds its legend copy.
    static const Record no_state = Record::object();
    const Record& state = instance && instance->config.is_object() ? instance->config : no_state;
    const bool uses_specific = instance && !is_view && config_flag(state, USE_LOCAL_SAMPLE_FILTER_KEY);
    const QString language = active_ui_language();
    if (global_sample_filter_caption)
        global_sample_filter_caption->setText(
            translate_text(is_view ? QStringLiteral("Filtro de esta vista") : QStringLiteral("Filtro global"), language));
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

DiagramInstancePtr VaroniteMainWindow::_active_view_sample_context_instance()
{
    return sample_context_of(this).begin().active_view_instance();
}

QString VaroniteMainWindow::_apply_active_sample_table_context(bool legend_only)
{
    SampleTableContext context = sample_context_of(this).begin().table_context_for_active_page();
    if (legend_only) {
        // Same context, same overrides: only a different scheme needs a repaint.
        for (GeochemTableModel* model : {unified_table_model, split_table_model})
            if (model && model->legend_scheme_context() != context.legend_scheme)
                model->set_legend_context(context.legend_scheme);
        return context.instance_id.value_or(QString());
    }
    if (!_sample_table_state) _sample_table_state = std::make_shared<SampleTableState>();
    if (context.instance_id) {
        _sample_table_state->base_datasets = std::move(context.datasets);
        _sample_context_base_datasets = &_sample_table_state->base_datasets;
    } else {
        _sample_context_base_datasets = &project->datasets;
    }
    _sample_context_datasets = _sample_context_base_datasets;
    _sample_context_instance_id = context.instance_id;
    // One map for both models, so an override cleared in either is cleared in both.
    const SampleStyleOverrideMapPtr overrides =
        context.overrides ? std::make_shared<SampleStyleOverrideMap>(std::move(*context.overrides)) : nullptr;
    for (GeochemTableModel* model : {unified_table_model, split_table_model}) {
        if (!model) continue;
        model->set_hidden_sample_ids_context(context.hidden_ids);
        model->set_legend_context(context.legend_scheme);
        model->set_sample_style_overrides_context(overrides);
    }
    return context.instance_id.value_or(QString());
}

void VaroniteMainWindow::_sync_table_local_overrides()
{
    // Both models share one map; it follows what the active View stores.
    if (!unified_table_model || !unified_table_model->uses_local_sample_style_overrides()) return;
    const DiagramInstancePtr instance = _active_view_sample_context_instance();
    if (!instance) return;
    const SampleStyleOverrideMapPtr overrides = unified_table_model->sample_style_overrides_context();
    *overrides = local_sample_style_overrides(instance.get());
    for (GeochemTableModel* model : {unified_table_model, split_table_model})
        if (model && model->uses_local_sample_style_overrides()) model->set_sample_style_overrides_context(overrides);
}

void VaroniteMainWindow::_refresh_diagram_page_samples(QWidget* page)
{
    if (!page) return;
    _store_active_sample_table_legend_context();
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

// ---- the table's side of the selection -----------------------------------------------------------

void VaroniteMainWindow::_set_current_selection_ids(const QSet<QString>& sample_ids)
{
    sample_context_of(this).begin().set_current_selection(sample_ids);
}

QSet<QString> VaroniteMainWindow::_current_sample_context_sample_ids()
{
    QSet<QString> ids;
    for (const DatasetPtr& dataset : _current_sample_context_datasets())
        for (const SamplePtr& sample : dataset->samples)
            if (sample) ids.insert(sample->sample_id);
    return ids;
}

QSet<QString> VaroniteMainWindow::_selected_ids_from_visible_table() const
{
    const QItemSelectionModel* selection = table_view ? table_view->selectionModel() : nullptr;
    if (!selection || !table_model) return {};
    QList<int> rows;
    for (const QModelIndex& index : selection->selectedRows()) rows.append(index.row());
    return table_model->sample_ids_for_rows(rows);
}

void VaroniteMainWindow::sync_selection_from_table(const QItemSelection& selected, const QItemSelection& deselected)
{
    if (_syncing_selection || _rebuilding_sample_table_tabs || _setting_sample_table_current_tab || !table_model) return;
    const auto ids_of = [this](const QItemSelection& rows) {
        QList<int> numbers;
        for (const QItemSelectionRange& range : rows)
            for (int row = range.top(); row <= range.bottom(); ++row) numbers.append(row);
        return table_model->sample_ids_for_rows(numbers);
    };
    WindowSampleContext& context = sample_context_of(this);
    context.begin().selection_from_table(ids_of(selected), ids_of(deselected),
                                         static_cast<int>(QGuiApplication::keyboardModifiers()));
    context.sync_back();
}

void VaroniteMainWindow::sync_table_selection_to_ids(bool scroll_to_selection)
{
    sample_context_of(this).begin().sync_table_selection(scroll_to_selection);
}

void VaroniteMainWindow::select_samples_in_table(const QSet<QString>& sample_ids, bool scroll_to_selection,
                                                 const QString& source)
{
    (void)source;
    sample_context_of(this).select_table_rows(sample_ids, scroll_to_selection);
}

void VaroniteMainWindow::_apply_selection_to_active_widget(const QString& source)
{
    (void)source;
    sample_context_of(this).begin().apply_selection_to_active_page();
}

}  // namespace varonite

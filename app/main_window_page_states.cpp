// Page states: what every diagram page hands to the model when the project is saved,
// and how a stored state record brings a page, its options controls and its legend
// back when a project is opened or a page is bound to its instance.

#include "app/main_window.h"


#include "core/diagram/diagram.h"
#include "core/errors.h"
#include "core/ids.h"
#include "core/legend_operations.h"
#include "core/number_text.h"
#include "core/project.h"
#include "core/project_records.h"
#include "core/sample_filters.h"
#include "core/text_utils.h"
#include "core/value_conversions.h"
#include "core/views.h"
#include "custom_templates/template_file.h"
#include "projects/diagram_state.h"
#include "ui/kit/color_combo.h"
#include "ui/pages/custom_template_graphics_view.h"
#include "ui/pages/diagram_page.h"
#include "ui/pages/diagram_page_style_host.h"
#include "ui/views/linear_regression_controls.h"
#include "ui/panels/grouped_diagram_tabs.h"
#include "ui/kit/quiet_controls.h"
#include "ui/views/resizable_diagram_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QGraphicsScene>
#include <QTimer>

#include <cstdio>
#include <utility>

namespace varonite {

// From the project file's section writers (their header clashes with the window's).
Record dataset_to_dict(const Dataset& dataset);

namespace {

QString text_entry(const Record& state, const char* key)
{
    const Record* value = record_find(state, key);
    return value && !value->is_null() ? to_text(*value) : QString();
}

// The minor-tick box, tick-direction combo and full-frame box shared by most pages.
void sync_shared_tick_controls(DiagramPage* page)
{
    DiagramPageStyleHost* host = page->style_host();
    if (!host || !host->page_diagram()) return;
    const DiagramStyle& common = host->page_diagram()->diagram_style();
    if (host->minor_ticks_check) VaroniteMainWindow::_set_control_checked(host->minor_ticks_check, common.show_minor_ticks);
    if (host->tick_direction_combo)
        VaroniteMainWindow::_set_combo_data(host->tick_direction_combo, to_text(common.tick_direction));
    if (host->full_frame_check)
        VaroniteMainWindow::_set_control_checked(host->full_frame_check,
                                                 to_text(common.frame_mode) == QStringLiteral("full_box"));
}

// The regression switch follows the restored document; its summary follows the redraw.
void sync_regression_controls(DiagramPage* page)
{
    if (auto* host = dynamic_cast<LinearRegressionHost*>(page->diagram_view()))
        if (host->regression_enabled_check && page->document())
            VaroniteMainWindow::_set_control_checked(host->regression_enabled_check,
                                                     page->document()->linear_regression_enabled);
}

}  // namespace

// ---- control setters ----------------------------------------------------------------

void VaroniteMainWindow::_set_control_checked(QAbstractButton* control, bool checked)
{
    set_checked_quietly(control, checked);
}

void VaroniteMainWindow::_set_control_value(QSpinBox* control, int value)
{
    set_value_quietly(control, value);
}

void VaroniteMainWindow::_set_control_value(QDoubleSpinBox* control, double value)
{
    set_value_quietly(control, value);
}

void VaroniteMainWindow::_set_combo_data(QComboBox* combo, const QString& value)
{
    set_combo_data_quietly(combo, value);
}

void VaroniteMainWindow::_set_color_combo(MarkerColorComboBox* combo, const QString& color)
{
    set_color_quietly(combo, color);
}

// ---- the record of one page -----------------------------------------------------------

std::optional<Record> VaroniteMainWindow::_diagram_state_for_widget(QWidget* widget, const QString& name)
{
    DiagramPage* page = DiagramPage::of(widget);
    if (!page) return std::nullopt;
    DiagramStateOptions options;
    const DiagramInstancePtr instance = _diagram_instance_for_widget(widget);
    // A View keeps its own legend copy: its policy is the global one.
    if (instance && !is_view_diagram_instance(instance.get())) {
        options.legend_mode = instance->legend_mode.toStdString();
        options.specific_legend_scheme_id = instance->specific_legend_scheme_id
                                                ? Record(instance->specific_legend_scheme_id->toStdString())
                                                : Record(nullptr);
    }
    if (QCheckBox* lock = page->aspect_lock_check()) options.aspect_ratio_locked = lock->isChecked();
    return page->state_record(name, options);
}

bool VaroniteMainWindow::_sync_diagram_instance_from_widget(DiagramInstance& instance, QWidget* widget)
{
    std::optional<Record> state = _diagram_state_for_widget(widget, instance.name);
    if (!state) return false;
    const Record previous = instance.config.is_object() ? instance.config : Record::object();
    const bool view_instance = is_view_diagram_instance(&instance);
    const QString type = text_entry(*state, "type");
    if (!type.isEmpty()) instance.diagram_type = type;
    instance.legend_mode = text_entry(*state, "legend_mode");
    const QString scheme = text_entry(*state, "specific_legend_scheme_id");
    instance.specific_legend_scheme_id = scheme.isEmpty() ? std::nullopt : std::optional<QString>(scheme);
    instance.legend_scheme_id = scheme.isEmpty() ? project->active_legend_scheme_id : scheme;

    // The page's own sample filter stays with it.
    const Record* use_local = record_find(previous, "useLocalSampleFilter");
    (*state)["useLocalSampleFilter"] = use_local ? truth_value(*use_local) : false;
    if (const Record* config = record_find(previous, "localSampleFilterConfig"); config && config->is_object())
        (*state)["localSampleFilterConfig"] = *config;
    for (const char* key : {"localSampleFilterPresetId", "lastLocalSampleFilterPresetId"})
        if (const Record* value = record_find(previous, key)) (*state)[key] = *value;
    if (view_instance) {
        (*state)["isViewDiagram"] = true;
        const Record* source = record_find(previous, "sourceViewId");
        (*state)["sourceViewId"] = source ? *source : Record("");
        if (const Record* copy = record_find(previous, "isIndependentDiagramCopy"); copy && truth_value(*copy))
            (*state)["isIndependentDiagramCopy"] = true;
        if (const Record* table = record_find(previous, "sampleTableUiState"); table && table->is_object())
            (*state)["sampleTableUiState"] = *table;
        for (const char* key : {"localLegendScheme", "localSampleStyleOverrides"}) {
            const Record* value = record_find(previous, key);
            (*state)[key] = value ? *value : Record::object();
        }
    }
    instance.config = std::move(*state);
    return true;
}

std::vector<Record> VaroniteMainWindow::_collect_diagram_states()
{
    _store_diagram_tab_organization(false);
    std::vector<Record> states;
    // Walk the project's order, which is the order the pages were bound in.
    for (const auto& entry : project->diagram_instances) {
        const DiagramInstancePtr& instance = entry.second;
        QWidget* page = diagram_instance_widgets.value(entry.first);
        if (!instance || !page) continue;
        // A page not made since the open is still what the file holds, but for what its
        // record takes from its instance, which can change meanwhile: the name (a tab
        // renamed) and, but for a View, the legend it follows (a legend deleted).
        if (is_pending_diagram_page(page)) {
            if (instance->config.is_object()) {
                Record& config = instance->config;
                if (config.contains("name")) config["name"] = instance->name.toStdString();
                if (!is_view_diagram_instance(instance.get()) && config.contains("legend_mode")) {
                    config["legend_mode"] = normalize_legend_mode(instance->legend_mode).toStdString();
                    const QString scheme = instance->specific_legend_scheme_id
                                               ? trim_text(*instance->specific_legend_scheme_id)
                                               : QString();
                    config["specific_legend_scheme_id"] = scheme.isEmpty() ? Record(nullptr) : Record(scheme.toStdString());
                }
            }
            states.push_back(instance->config);
            continue;
        }
        if (_sync_diagram_instance_from_widget(*instance, page)) states.push_back(instance->config);
    }
    for (QWidget* widget : custom_template_widgets) {
        auto* page = qobject_cast<CustomTemplateDiagramWidget*>(widget);
        const DiagramInstancePtr instance = custom_template_instances.value(widget);
        if (!page || !instance) continue;
        const QString template_name = page->diagram_template.name;
        std::optional<Record> built = _diagram_state_for_widget(page, QStringLiteral("Custom: ") + template_name);
        if (!built) continue;
        Record record = std::move(*built);
        record["customInstanceId"] = instance->id.toStdString();
        record["instanceName"] = instance->name.toStdString();
        record["customTemplateSnapshot"] = template_to_dict(page->diagram_template);
        record["instanceFilters"] = instance->filters.is_object() ? instance->filters : Record::object();
        Record hidden = Record::array();
        for (const QString& id : instance->hidden_sample_ids) hidden.push_back(id.toStdString());
        record["instanceHiddenSampleIds"] = std::move(hidden);
        Record selected = Record::array();
        for (const QString& id : instance->selected_sample_ids) selected.push_back(id.toStdString());
        record["instanceSelectedSampleIds"] = std::move(selected);
        Record local = Record::array();
        for (const DatasetPtr& dataset : instance->local_datasets)
            if (dataset) local.push_back(dataset_to_dict(*dataset));
        record["instanceLocalDatasets"] = std::move(local);
        // A page opened from a View keeps its pinned datasets and its source View:
        // without them a reopened page would follow every active dataset instead.
        Record dataset_ids = Record::array();
        for (const QString& id : instance->dataset_ids) dataset_ids.push_back(id.toStdString());
        record["instanceDatasetIds"] = std::move(dataset_ids);
        record["instanceDatasetScopeMode"] = instance->dataset_scope_mode.toStdString();
        if (instance->config.is_object()) {
            for (const char* key : {"isViewDiagram", "isIndependentDiagramCopy", "hasLocalSampleContext",
                                    "acceptsAddedSamples", "localLegendScheme", "localSampleStyleOverrides",
                                    "sampleTableUiState", "useLocalSampleFilter", "localSampleFilterConfig",
                                    "localSampleFilterPresetId", "lastLocalSampleFilterPresetId", "sourceViewId"})
                if (const Record* value = record_find(instance->config, key)) record[key] = *value;
        }
        instance->config = record;
        states.push_back(std::move(record));
    }
    return states;
}

// ---- changes a page makes to what is saved ------------------------------------------------

void VaroniteMainWindow::_watch_page_state(QWidget* widget)
{
    DiagramPage* page = DiagramPage::of(widget);
    ResizableDiagramGraphicsViewMixin* view = page ? page->diagram_view() : nullptr;
    if (!view || !view->scene() || widget->property("varonitePageStateWatched").toBool()) return;
    widget->setProperty("varonitePageStateWatched", true);
    QPointer<QWidget> weak(widget);
    connect(view->scene(), &QGraphicsScene::changed, this, [this, weak] {
        if (!weak || _page_states_to_check.contains(weak)) return;
        const bool first = _page_states_to_check.isEmpty();
        _page_states_to_check.append(weak);
        if (first) QTimer::singleShot(0, this, [this] { _check_page_states(); });
    });
}

void VaroniteMainWindow::_check_page_states()
{
    const QList<QPointer<QWidget>> pages = std::exchange(_page_states_to_check, {});
    // An open sees every page afresh once the project is shown.
    if (_opening_project) return;
    bool changed = false;
    for (const QPointer<QWidget>& page : pages) {
        if (!page) continue;
        std::optional<Record> state;
        try {
            state = _diagram_state_for_widget(page, QString());
        } catch (...) {
            continue;  // a page that cannot describe itself now is compared at its next redraw
        }
        if (!state) continue;
        const auto seen = _page_states_seen.find(page.data());
        // A page made later at the address of a closed one starts unseen.
        if (seen == _page_states_seen.end() || seen->first != page) {
            _page_states_seen.insert(page.data(), {page, std::move(*state)});
        } else if (seen->second != *state) {
            seen->second = std::move(*state);
            changed = true;
        }
    }
    if (changed) _mark_project_modified();
}

void VaroniteMainWindow::_note_page_states()
{
    _page_states_to_check.clear();
    _page_states_seen.clear();
    _saved_settings_seen = std::make_unique<Record>(_saved_settings_record());
    for (QWidget* page : _diagram_widgets()) {
        try {
            if (std::optional<Record> state = _diagram_state_for_widget(page, QString()))
                _page_states_seen.insert(page, {QPointer<QWidget>(page), std::move(*state)});
        } catch (...) {
            // Seen at its next redraw instead.
        }
    }
}

Record VaroniteMainWindow::_saved_settings_record() const
{
    Record record = Record::object();
    if (!project) return record;
    record["normal_table_layout"] = project->normal_table_layout.to_dict();
    // The samples panel, its table switches and filters, the tab organisation.
    record["ui_state"] = project->ui_state;
    // A View keeps the state of its own table in its instance.
    Record view_tables = Record::object();
    for (const auto& [id, instance] : project->diagram_instances)
        if (instance && instance->config.is_object())
            if (const Record* table = record_find(instance->config, "sampleTableUiState"))
                view_tables[id.toStdString()] = *table;
    record["view_tables"] = std::move(view_tables);
    return record;
}

void VaroniteMainWindow::_schedule_saved_state_check()
{
    if (_saved_state_check_scheduled) return;
    _saved_state_check_scheduled = true;
    QTimer::singleShot(0, this, [this] { _check_saved_state(); });
}

void VaroniteMainWindow::_check_saved_state(bool wait_while_busy)
{
    if (wait_while_busy) _saved_state_check_scheduled = false;
    if (!project || (!wait_while_busy && _opening_project)) return;
    // A dialog still open (its changes come when it is accepted), a file step or an
    // open under way: looked at again once it is over.
    if (wait_while_busy && (_opening_project || file_step_holds_input() || QApplication::activeModalWidget())) {
        _saved_state_check_scheduled = true;
        QTimer::singleShot(50, this, [this] {
            _check_saved_state();
            // A dialog's answer is taken by its caller once the dialog is gone, which
            // may come just after this look: one more look a moment later sees it.
            QTimer::singleShot(200, this, [this] { _schedule_saved_state_check(); });
        });
        return;
    }
    // The page on screen: some of its saved settings (the aspect lock) draw nothing.
    if (QWidget* page = diagram_tabs ? diagram_tabs->currentWidget() : nullptr) {
        const QPointer<QWidget> weak(page);
        if (!_page_states_to_check.contains(weak)) _page_states_to_check.append(weak);
    }
    _check_page_states();
    Record now = _saved_settings_record();
    if (!_saved_settings_seen) {
        _saved_settings_seen = std::make_unique<Record>(std::move(now));
        return;
    }
    if (*_saved_settings_seen == now) return;
    *_saved_settings_seen = std::move(now);
    _mark_project_modified();
}

void VaroniteMainWindow::_custom_template_persistent_state_changed(QWidget* widget)
{
    auto* page = qobject_cast<CustomTemplateDiagramWidget*>(widget);
    const DiagramInstancePtr instance = custom_template_instances.value(widget);
    if (!page || !instance) return;
    std::optional<Record> built = _diagram_state_for_widget(page, instance->name);
    if (!built) return;
    Record record = std::move(*built);
    // Keys the page does not produce (a View's source, its local legend) stay with the
    // instance until the next save decides what is carried.
    if (instance->config.is_object())
        for (auto it = instance->config.begin(); it != instance->config.end(); ++it)
            if (!record.contains(it.key())) record[it.key()] = it.value();
    record["customInstanceId"] = instance->id.toStdString();
    record["instanceName"] = instance->name.toStdString();
    record["customTemplateSnapshot"] = template_to_dict(page->diagram_template);
    instance->config = std::move(record);
    project_modified = true;
    update_window_title();
}

void VaroniteMainWindow::_registered_diagram_persistent_state_changed(QWidget* widget)
{
    const DiagramInstancePtr instance = _diagram_instance_for_widget(widget);
    if (!instance) return;
    _sync_diagram_instance_from_widget(*instance, widget);
    project_modified = true;
    update_window_title();
}

// ---- restoring a page ----------------------------------------------------------------

void VaroniteMainWindow::_restore_diagram_into_widget(QWidget* widget, const Record& state, const QString& diagram_type)
{
    DiagramPage* page = DiagramPage::of(widget);
    Diagram* target = page ? page->document() : nullptr;
    if (!target) return;
    Diagram stored = diagram_from_state(state, diagram_type);
    target->id = stored.id;
    target->diagram_type = stored.diagram_type;
    target->figure_width = stored.figure_width;
    target->figure_height = stored.figure_height;
    target->lock_aspect_ratio = stored.lock_aspect_ratio;
    // Copied into the page's own common style: the page style and the view share it.
    *target->text_style = stored.diagram_style();
    target->custom_axis_range_enabled = stored.custom_axis_range_enabled;
    target->x_min = stored.x_min;
    target->x_max = stored.x_max;
    target->y_min = stored.y_min;
    target->y_max = stored.y_max;
    target->polygon_annotations = std::move(stored.polygon_annotations);
    target->line_annotations = std::move(stored.line_annotations);
    target->text_annotations = std::move(stored.text_annotations);
    target->calibrated_template_image = std::move(stored.calibrated_template_image);
    // The regression settings travel with the document too; otherwise the next save
    // would write the page's defaults over them.
    target->linear_regression_enabled = stored.linear_regression_enabled;
    target->linear_regression_styles = std::move(stored.linear_regression_styles);

    if (QCheckBox* lock = page->aspect_lock_check()) _set_control_checked(lock, target->lock_aspect_ratio);
    sync_shared_tick_controls(page);
    sync_regression_controls(page);
    page->update_size_label();
}

void VaroniteMainWindow::_apply_widget_state(QWidget* widget, const Record& state)
{
    if (!widget || !state.is_object()) return;
    if (DiagramPage* page = DiagramPage::of(widget)) {
        QString type = text_entry(state, "type");
        if (type.isEmpty() && page->document()) type = page->document()->diagram_type;
        page->begin_state_restore(state);
        _restore_diagram_into_widget(page, state, type.isEmpty() ? page->default_diagram_type() : type);
        page->restore_page_state(state);
    }
    _set_widget_group_styles(widget);
}

// ---- stored states of an opened project -------------------------------------------------

void VaroniteMainWindow::_safe_apply_diagram_state(const QString& label,
                                                   const std::function<void(const Record&)>& apply_func,
                                                   const Record& state)
{
    try {
        apply_func(state);
    } catch (const VaroniteError& error) {
        const QString line = QStringLiteral("[Varonite] Skipped invalid ") + label + QStringLiteral(" diagram state: ") +
                             QString::fromLatin1(error.kind_name()) + QStringLiteral("(") + quoted_text(error.message()) +
                             QStringLiteral(")\n");
        std::fputs(line.toUtf8().constData(), stdout);
        std::fflush(stdout);
    } catch (const std::exception& error) {
        const QString line = QStringLiteral("[Varonite] Skipped invalid ") + label + QStringLiteral(" diagram state: ") +
                             QStringLiteral("Exception(") + quoted_text(QString::fromUtf8(error.what())) +
                             QStringLiteral(")\n");
        std::fputs(line.toUtf8().constData(), stdout);
        std::fflush(stdout);
    }
}

void VaroniteMainWindow::_apply_loaded_diagram_states(const std::vector<Record>& states)
{
    QHash<QString, const Record*> by_id;
    QHash<QString, const Record*> by_type;
    for (const Record& state : states) {
        if (!state.is_object()) continue;
        const QString id = text_entry(state, "id");
        const QString type = text_entry(state, "type");
        if (!id.isEmpty()) by_id.insert(id, &state);
        if (!type.isEmpty()) by_type.insert(type, &state);
    }
    std::vector<std::pair<DiagramInstancePtr, QPointer<QWidget>>> pages;
    for (const auto& entry : project->diagram_instances)
        if (QWidget* page = diagram_instance_widgets.value(entry.first)) pages.emplace_back(entry.second, page);
    for (const auto& [instance, page] : pages) {
        if (!instance || !page) continue;
        const Record* diagram = record_find(instance->config, "diagram");
        if (diagram && diagram->is_object()) continue;
        const Record* state = by_id.value(instance->id, nullptr);
        if (!state) state = by_type.value(instance->diagram_type, nullptr);
        if (!state || !state->is_object()) continue;
        QWidget* target = page.data();
        _safe_apply_diagram_state(instance->name.isEmpty() ? instance->diagram_type : instance->name,
                                  [this, target](const Record& record) { _apply_widget_state(target, record); }, *state);
        instance->config = *state;
    }
    _restore_custom_template_pages(states);
}

}  // namespace varonite

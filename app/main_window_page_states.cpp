// Page states: what every diagram page hands to the model when the project is saved,
// and how a stored state record brings a page, its options controls and its legend
// back when a project is opened or a page is bound to its instance.

#include "app/main_window.h"

#include "app/diagram_pages.h"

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
#include "diagrams/custom_template_config.h"
#include "diagrams/custom_template_style.h"
#include "diagrams/hydro_config.h"
#include "diagrams/matrix_xy_rendering.h"
#include "diagrams/qfr_config.h"
#include "diagrams/tas_rendering.h"
#include "projects/diagram_state.h"
#include "projects/spider_state.h"
#include "ui/color_combo.h"
#include "ui/linear_regression_controls.h"
#include "ui/grouped_diagram_tabs.h"
#include "ui/piper_page.h"
#include "ui/qap_page.h"
#include "ui/qfr_page.h"
#include "ui/stiff_page.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSignalBlocker>
#include <QSpinBox>

#include <cstdio>

namespace varonite {

// From the project file's section writers (their header clashes with the window's).
Record dataset_to_dict(const Dataset& dataset);

namespace {

// The state entry under which a page's own style record is stored, by its kind.
QString style_entry_key(const AnyStyle& style)
{
    static const QHash<QString, QString> keys = {
        {QStringLiteral("TasStyle"), QStringLiteral("tas_style")},
        {QStringLiteral("AfmStyle"), QStringLiteral("afm_style")},
        {QStringLiteral("QapStyle"), QStringLiteral("qap_style")},
        {QStringLiteral("QfrStyle"), QStringLiteral("qfr_style")},
        {QStringLiteral("StiffStyle"), QStringLiteral("stiff_style")},
        {QStringLiteral("PiperStyle"), QStringLiteral("piper_style")},
        {QStringLiteral("PearceStyle"), QStringLiteral("pearce_style")},
        {QStringLiteral("GenericXYStyle"), QStringLiteral("generic_xy_style")},
        {QStringLiteral("MatrixXYStyle"), QStringLiteral("matrix_xy_style")},
        {QStringLiteral("MultielementStyle"), QStringLiteral("multielement_style")},
        {QStringLiteral("CustomTemplateStyle"), QStringLiteral("custom_template_style")},
    };
    return style ? keys.value(style.family()->class_name()) : QString();
}

QCheckBox* lock_check_of(QWidget* page)
{
    QCheckBox* check = nullptr;
    with_diagram_page(page, [&check](auto* p) {
        if constexpr (requires { p->lock_aspect_check; }) check = p->lock_aspect_check;
    });
    return check;
}

QString text_entry(const Record& state, const char* key)
{
    const Record* value = record_find(state, key);
    return value && !value->is_null() ? to_text(*value) : QString();
}

// Reads the page's style entry from the record into a changed copy of the page's
// current style, so the copy keeps sharing the page diagram's common style.
AnyStyle restored_page_style(const AnyStyle& current, const Record& state)
{
    const QString key = style_entry_key(current);
    if (key.isEmpty()) return current;
    const AnyStyle read = style_entry_from_state(state, key, *current.family());
    std::vector<std::pair<QString, Record>> changes;
    for (const QString& field : read.field_names())
        if (field != QStringLiteral("diagram_style")) changes.emplace_back(field, read.field(field));
    return current.with_fields(changes);
}

// The minor-tick box, tick-direction combo and full-frame box shared by most pages.
void sync_shared_tick_controls(QWidget* page)
{
    auto* host = dynamic_cast<DiagramPageStyleHost*>(page);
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
void sync_regression_controls(QWidget* page)
{
    with_diagram_page(page, [](auto* p) {
        if (auto* host = dynamic_cast<LinearRegressionHost*>(p->view))
            if (host->regression_enabled_check && p->diagram)
                VaroniteMainWindow::_set_control_checked(host->regression_enabled_check,
                                                         p->diagram->linear_regression_enabled);
    });
}

}  // namespace

// ---- control setters ----------------------------------------------------------------

void VaroniteMainWindow::_set_control_checked(QAbstractButton* control, bool checked)
{
    if (!control) return;
    const QSignalBlocker blocker(control);
    control->setChecked(checked);
}

void VaroniteMainWindow::_set_control_value(QSpinBox* control, int value)
{
    if (!control) return;
    const QSignalBlocker blocker(control);
    control->setValue(value);
}

void VaroniteMainWindow::_set_control_value(QDoubleSpinBox* control, double value)
{
    if (!control) return;
    const QSignalBlocker blocker(control);
    control->setValue(value);
}

void VaroniteMainWindow::_set_combo_data(QComboBox* combo, const QString& value)
{
    if (!combo) return;
    const int index = combo->findData(value);
    if (index < 0) return;
    const QSignalBlocker blocker(combo);
    combo->setCurrentIndex(index);
}

void VaroniteMainWindow::_set_color_combo(MarkerColorComboBox* combo, const QString& color)
{
    if (!combo) return;
    const QSignalBlocker blocker(combo);
    combo->set_current_color(color);
}

// ---- the record of one page -----------------------------------------------------------

std::optional<Record> VaroniteMainWindow::_diagram_state_for_widget(QWidget* widget, const QString& name)
{
    if (!widget) return std::nullopt;
    DiagramStateOptions options;
    const DiagramInstancePtr instance = _diagram_instance_for_widget(widget);
    // A View keeps its own legend copy: its policy is the global one.
    if (instance && !is_view_diagram_instance(instance.get())) {
        options.legend_mode = instance->legend_mode.toStdString();
        options.specific_legend_scheme_id = instance->specific_legend_scheme_id
                                                ? Record(instance->specific_legend_scheme_id->toStdString())
                                                : Record(nullptr);
    }
    if (QCheckBox* lock = lock_check_of(widget)) options.aspect_ratio_locked = lock->isChecked();

    if (auto* page = qobject_cast<CustomTemplateDiagramWidget*>(widget)) {
        if (!page->diagram) return std::nullopt;
        options.entries.emplace_back(QStringLiteral("custom_template_style"), AnyStyle::of(page->style));
        options.custom_template_path = page->template_file_path;
        Record state = diagram_state(name, *page->diagram, options);
        state["custom_template_config"] = page->config.to_dict();
        if (page->is_official_template) {
            state["officialTemplateDefinition"] = page->official_definition;
            state["customTemplateSnapshot"] = template_to_dict(page->diagram_template);
        }
        return state;
    }
    auto* host = dynamic_cast<DiagramPageStyleHost*>(widget);
    Diagram* diagram = host ? host->page_diagram() : nullptr;
    if (!diagram) return std::nullopt;
    const AnyStyle style = host->page_style();
    const QString key = style_entry_key(style);
    if (!key.isEmpty()) options.entries.emplace_back(key, style);
    if (auto* qfr = qobject_cast<QfrDiagramWidget*>(widget))
        options.entries.emplace_back(QStringLiteral("qfr_config"), AnyStyle::of(qfr->config));
    if (auto* piper = qobject_cast<PiperDiagramWidget*>(widget))
        options.entries.emplace_back(QStringLiteral("piper_config"), AnyStyle::of(piper->config));
    if (auto* stiff = qobject_cast<StiffDiagramWidget*>(widget))
        options.entries.emplace_back(QStringLiteral("stiff_config"), AnyStyle::of(stiff->config));
    if (auto* generic = qobject_cast<GenericXYDiagramWidget*>(widget))
        options.entries.emplace_back(QStringLiteral("generic_xy_config"), AnyStyle::of(generic->config));
    // Panel choice, per-panel ranges and the scientific switches live only in the config.
    if (auto* matrix = qobject_cast<MatrixXYDiagramWidget*>(widget))
        options.entries.emplace_back(MATRIX_XY_CONFIG_KEY, AnyStyle::of(matrix->config));
    if (auto* spider = qobject_cast<SpiderDiagramWidget*>(widget)) options.spider_config = spider_config_entry(spider->config());
    return diagram_state(name, *diagram, options);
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
    Diagram* target = nullptr;
    with_diagram_page(widget, [&target](auto* p) { target = p->diagram.get(); });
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

    if (QCheckBox* lock = lock_check_of(widget)) _set_control_checked(lock, target->lock_aspect_ratio);
    sync_shared_tick_controls(widget);
    sync_regression_controls(widget);
    with_diagram_page(widget, [](auto* p) {
        if constexpr (requires { p->update_size_label(); }) p->update_size_label();
    });
}

void VaroniteMainWindow::_apply_widget_state(QWidget* widget, const Record& state)
{
    if (!widget || !state.is_object()) return;
    QString type = text_entry(state, "type");
    if (type.isEmpty())
        with_diagram_page(widget, [&type](auto* p) {
            if (p->diagram) type = p->diagram->diagram_type;
        });
    const auto type_or = [&type](const char* fallback) { return type.isEmpty() ? QString::fromLatin1(fallback) : type; };

    if (auto* tas = qobject_cast<TasDiagramWidget*>(widget)) {
        _restore_diagram_into_widget(tas, state, type_or("TAS"));
        tas->set_page_style(restored_page_style(tas->page_style(), state));
        tas->view->set_style(tas->style);
        _sync_tas_controls(state, tas);
    } else if (auto* afm = qobject_cast<AfmDiagramWidget*>(widget)) {
        const char* fallback = qobject_cast<QapDiagramWidget*>(widget)     ? "QAP_STRECKEISEN_1967"
                               : qobject_cast<QfrDiagramWidget*>(widget)   ? "QFR_SANDSTONE_CLASSIFICATION"
                               : qobject_cast<PiperDiagramWidget*>(widget) ? "PIPER_HYDROCHEMISTRY"
                               : qobject_cast<StiffDiagramWidget*>(widget) ? "STIFF_HYDROCHEMISTRY"
                                                                           : "AFM";
        _restore_diagram_into_widget(afm, state, type_or(fallback));
        afm->set_page_style(restored_page_style(afm->page_style(), state));
        afm->view->set_style(afm->style);
        _sync_afm_controls(state, afm);
        // The page's own sync (a virtual of the AFM base) has set the QAPF controls too.
        if (auto* qfr = qobject_cast<QfrDiagramWidget*>(widget)) qfr->set_config(qfr_config_from_state(state));
        if (auto* piper = qobject_cast<PiperDiagramWidget*>(widget)) piper->set_config(piper_config_from_state(state));
        if (auto* stiff = qobject_cast<StiffDiagramWidget*>(widget)) stiff->set_config(stiff_config_from_state(state));
    } else if (auto* pearce = qobject_cast<PearceDiagramWidget*>(widget)) {
        _restore_diagram_into_widget(pearce, state, type_or("PEARCE_NB_YB_TH_YB"));
        pearce->set_page_style(restored_page_style(pearce->page_style(), state));
        if (pearce->labels_panel) pearce->labels_panel->set_labels(pearce->style.template_labels);
        pearce->refresh_view_after_style_change();
    } else if (auto* generic = qobject_cast<GenericXYDiagramWidget*>(widget)) {
        _restore_diagram_into_widget(generic, state, type_or("GENERIC_XY"));
        generic->restore_from_state(state);
    } else if (auto* matrix = qobject_cast<MatrixXYDiagramWidget*>(widget)) {
        // One row serves all six kinds: the page knows its own type.
        _restore_diagram_into_widget(matrix, state, type.isEmpty() ? matrix->diagram_type : type);
        matrix->set_page_style(restored_page_style(matrix->page_style(), state));
        matrix->config = matrix_xy_config_from_state(state);
        matrix->view->set_config(matrix->config);
        _sync_matrix_xy_controls(matrix, state);
        matrix->refresh_view_after_style_change();
    } else if (auto* multielement = qobject_cast<MultielementDiagramWidget*>(widget)) {
        auto* spider = qobject_cast<SpiderDiagramWidget*>(widget);
        _restore_diagram_into_widget(multielement, state, type_or(spider ? "SPIDER_PRIMITIVE_MANTLE" : "REE_CHONDRITE"));
        multielement->set_page_style(restored_page_style(multielement->page_style(), state));
        if (spider) spider->set_config(spider_config_from_state(state));
        multielement->refresh_view_after_style_change();
    } else if (auto* custom = qobject_cast<CustomTemplateDiagramWidget*>(widget)) {
        const Record* snapshot = record_find(state, "customTemplateSnapshot");
        const Record* definition = record_find(state, "officialTemplateDefinition");
        if (custom->is_official_template && snapshot && snapshot->is_object() && definition && definition->is_object())
            custom->set_official_template_snapshot(template_from_dict(*snapshot), *definition);
        _restore_diagram_into_widget(custom, state, type);
        CustomTemplateStyle style = custom_template_style_from_state(state);
        if (custom->is_official_template) style.show_template_image = false;
        custom->set_style(style);
        custom->set_config(custom_template_config_from_state(state));
    }
    _set_widget_group_styles(widget);
}

void VaroniteMainWindow::_sync_tas_controls(const Record& state, TasDiagramWidget* widget)
{
    (void)state;
    TasDiagramWidget* page = widget ? widget : tas_widget;
    if (!page) return;
    const Diagram& diagram = *page->diagram;
    const DiagramStyle& common = diagram.diagram_style();
    const TasStyle& style = page->style;
    const auto rounded = [](double value) { return static_cast<int>(round_half_even(value)); };
    _set_control_checked(page->lock_aspect_check, diagram.lock_aspect_ratio);
    _set_control_value(page->axis_title_size_spin, rounded(common.axis_title_font_size));
    _set_control_value(page->tick_label_size_spin, rounded(common.tick_label_font_size));
    _set_control_value(page->axis_line_width_spin, common.axis_line_width);
    _set_control_value(page->tick_line_width_spin, common.tick_line_width);
    _set_control_value(page->grid_line_width_spin, common.grid_line_width);
    _set_control_value(page->diagram_line_scale_spin, common.diagram_line_scale);
    _set_control_value(page->marker_size_spin, common.marker_size);
    _set_control_value(page->marker_edge_width_spin, common.marker_edge_width);
    _set_control_value(page->marker_opacity_spin, common.marker_opacity * 100.0);
    _set_control_checked(page->minor_ticks_check, common.show_minor_ticks);
    _set_control_value(page->major_tick_length_spin, rounded(common.major_tick_length));
    _set_control_value(page->minor_tick_length_spin, rounded(common.minor_tick_length));
    _set_combo_data(page->tick_direction_combo, to_text(common.tick_direction));
    _set_control_checked(page->full_frame_check, to_text(common.frame_mode) == QStringLiteral("full_box"));
    _set_control_checked(page->show_legend_check, common.show_legend);
    _set_control_checked(page->legend_white_background_check, common.legend_white_background);
    _set_control_value(page->legend_scale_spin, common.legend_scale);
    _set_control_value(page->legend_spacing_spin, common.legend_spacing);
    _set_control_value(page->legend_columns_spin, common.legend_columns);
    _set_control_value(page->legend_box_width_scale_spin, common.legend_box_width_scale);
    _set_control_value(page->legend_font_size_spin, common.legend_font_size);
    _set_control_value(page->legend_marker_size_spin, common.legend_marker_size);
    _set_control_value(page->legend_header_font_size_spin, common.legend_header_font_size);
    _set_combo_data(page->field_label_mode_combo, to_text(style.field_label_mode));
    _set_control_value(page->field_line_width_spin, style.field_boundary_line_width);
    _set_control_checked(page->show_irvine_baragar_check, style.show_irvine_baragar_line);
    _set_color_combo(page->irvine_baragar_color_combo, style.irvine_baragar_line_color);
    _set_control_value(page->irvine_baragar_width_spin, style.irvine_baragar_line_width);
    page->_sync_axis_range_controls();
    if (page->grid_action) page->grid_action->setChecked(common.show_grid);
    page->view->set_grid_visible(common.show_grid);
    page->view->set_domain(normalized_tas_domain(diagram, TAS_GEOMETRY));
    page->apply_diagram_size();
    page->update_size_label();
}

void VaroniteMainWindow::_sync_afm_controls(const Record& state, QWidget* widget)
{
    (void)state;
    auto* page = qobject_cast<AfmDiagramWidget*>(widget ? widget : afm_widget);
    if (!page) return;
    // The page's own sync sets every control from its records with signals blocked;
    // the aspect lock is the one control it leaves to the window.
    _set_control_checked(page->lock_aspect_check, page->diagram->lock_aspect_ratio);
    page->sync_controls_from_style();
}

void VaroniteMainWindow::_sync_matrix_xy_controls(QWidget* widget, const Record& state)
{
    (void)state;
    auto* page = qobject_cast<MatrixXYDiagramWidget*>(widget);
    if (!page || !page->diagram) return;
    // The page's own sync sets the style controls and the aspect lock, signals blocked.
    page->sync_style_controls();
    page->_update_panel_selection_label();
    page->sync_scientific_controls();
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

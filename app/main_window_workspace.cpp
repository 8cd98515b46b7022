// The diagram workspace: tabs built from the project's diagram instances, added and
// duplicated diagrams, Views, custom-template pages and deleting samples.

#include "app/main_window.h"

#include "app/window_sample_context.h"
#include "app/custom_template_attach.h"

#include "core/errors.h"
#include "core/ids.h"
#include "core/project.h"
#include "core/project_instances.h"
#include "core/sample_filters.h"
#include "core/views.h"
#include "custom_templates/template_file.h"
#include "ui/pages/custom_template_builder.h"
#include "ui/pages/custom_template_graphics_view.h"
#include "ui/kit/diagram_export_dialog.h"
#include "ui/pages/diagram_page.h"
#include "custom_templates/official_catalog.h"
#include "ui/pages/diagram_registry.h"
#include "ui/kit/file_dialog_paths.h"
#include "ui/pages/generic_xy_graphics_view.h"
#include "ui/panels/grouped_diagram_tabs.h"
#include "ui/kit/i18n.h"
#include "ui/kit/kit_dialogs.h"
#include "ui/kit/options_panel_layout.h"
#include "ui/views/render_when_shown.h"
#include "ui/views/resizable_diagram_view.h"
#include "ui/pages/tas_graphics_view.h"
#include "ui/panels/views_panel.h"
#include "ui/kit/ui_frame.h"
#include "ui/kit/ui_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QPointer>
#include <QStatusBar>
#include <QVBoxLayout>
#include <QVariantMap>

#include <optional>
#include <type_traits>

namespace varonite {

namespace {

const char* const kTabKeyProperty = "varoniteDiagramTabKey";
const char* const kPendingPageProperty = "varonitePendingDiagramPage";

// The pages the window builds once and keeps for the whole session, by instance id.
const QStringList& fixed_instance_ids()
{
    static const QStringList ids = {
        QStringLiteral("tas-main"),           QStringLiteral("afm-main"),
        QStringLiteral("pearce-nb-yb-th-yb-main"), QStringLiteral("generic-xy-main"),
        QStringLiteral("harker-matrix-main"), QStringLiteral("fenner-matrix-main"),
        QStringLiteral("ree-chondrite-main"), QStringLiteral("spider-primitive-mantle-main"),
    };
    return ids;
}

// What making the page of this type would read and could fail on, read now.
bool page_can_be_made(const QString& diagram_type)
{
    if (!diagram_registry_entry(diagram_type).factory) return false;
    if (!is_official_template_diagram_type(diagram_type)) return true;
    try {
        load_official_template(diagram_type);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

QString tab_label(const DiagramInstance& instance)
{
    // A page still under its built-in name, alone or numbered, shows that name in the
    // interface language; a name the user gave stays as typed.
    const QString built_in = diagram_display_name(instance.diagram_type);
    if (instance.name.isEmpty()) return ui_text(built_in);
    // A user template's page under its given name, "Custom: " and the template's name:
    // the word follows the language, the template's name stays as written.
    static const QString custom_prefix = QStringLiteral("Custom: ");
    if (instance.diagram_type == CUSTOM_TEMPLATE_VIEW_TYPE && instance.name.size() > custom_prefix.size() &&
        instance.name.startsWith(custom_prefix))
        return ui_frame(QStringLiteral("Custom: %1"), {instance.name.mid(custom_prefix.size())});
    static const QRegularExpression numbered(QStringLiteral("^(.*?)( \\d+)?$"),
                                             QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = numbered.match(instance.name);
    if (translate_text(match.captured(1), u"en") == translate_text(built_in, u"en"))
        return ui_text(built_in) + match.captured(2);
    return instance.name;
}

QStringList sorted_ids(const QSet<QString>& ids)
{
    QStringList sorted(ids.cbegin(), ids.cend());
    sorted.sort();
    return sorted;
}

// The zoomable view of a page, when it has one.
ResizableDiagramGraphicsViewMixin* page_view(QWidget* page)
{
    DiagramPage* diagram_page = DiagramPage::of(page);
    return diagram_page ? diagram_page->diagram_view() : nullptr;
}

std::optional<SaveViewAnswer> ask_save_view_with_dialog(QWidget* parent, const QString& name)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(ui_text(QStringLiteral("Guardar vista")));
    auto* layout = new QVBoxLayout(&dialog);
    auto* explanation = new QLabel(
        ui_text(QStringLiteral("Dynamic recomputes the samples from the saved recipe. Static keeps the exact list of "
                               "visible samples, always using the current data.")),
        &dialog);
    explanation->setWordWrap(true);
    layout->addWidget(explanation);
    auto* form = new QFormLayout();
    auto* name_edit = new QLineEdit(name, &dialog);
    mark_user_text(name_edit);
    form->addRow(ui_text(QStringLiteral("Nombre")), name_edit);
    auto* type_combo = new QComboBox(&dialog);
    type_combo->addItem(ui_text(QStringLiteral("Dynamic")), VIEW_TYPE_DYNAMIC);
    type_combo->addItem(ui_text(QStringLiteral("Static")), VIEW_TYPE_STATIC);
    form->addRow(ui_text(QStringLiteral("Tipo")), type_combo);
    auto* respect_hidden = new QCheckBox(ui_text(QStringLiteral("Respetar muestras ocultas")), &dialog);
    respect_hidden->setChecked(true);
    respect_hidden->setToolTip(ui_text(QStringLiteral(
        "If enabled, hidden samples are excluded from saved static sample lists and dynamic view recipes.")));
    form->addRow(respect_hidden);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return SaveViewAnswer{.name = name_edit->text(),
                          .view_type = type_combo->currentData().toString(),
                          .respect_hidden_samples = respect_hidden->isChecked()};
}

}  // namespace

bool is_pending_diagram_page(const QWidget* page) { return page && page->property(kPendingPageProperty).toBool(); }

void VaroniteMainWindow::_rebuild_diagram_tabs_from_instances(bool defer_hidden_pages)
{
    // Registry pages are made again from their instances' stored records; the fixed
    // pages are kept and only bound again. The page left current draws once, when
    // every page is back (before any report of pages that could not be made).
    std::optional<RenderWhenShown::Batch> render_once;
    render_once.emplace();
    _legend_styles_by_policy.emplace();
    const auto forget_legend_styles = qScopeGuard([this] { _legend_styles_by_policy.reset(); });
    for (auto it = diagram_instance_widgets.cbegin(); it != diagram_instance_widgets.cend(); ++it)
        if (!fixed_instance_ids().contains(it.key()) && it.value()) it.value()->deleteLater();
    // Emptying and refilling the tabs is no change of the user's arrangement: the stored
    // organisation stays as it is and is applied again once every page is back.
    diagram_tabs->set_organization_updates_enabled(false);
    auto reporting = qScopeGuard([this] { diagram_tabs->set_organization_updates_enabled(true); });
    // The page on screen goes last: taking out the current page shows another one,
    // which is then resized and drawn for nothing (pages being deleted among them).
    QWidget* const shown = diagram_tabs->currentWidget();
    while (diagram_tabs->count() > 0) {
        int index = diagram_tabs->count() - 1;
        if (index > 0 && diagram_tabs->widget(index) == shown) --index;
        diagram_tabs->removeTab(index);
    }
    diagram_instance_widgets.clear();
    widget_diagram_instance_ids.clear();
    project->ensure_project_model_defaults();

    // A page that cannot be made (a missing template file, a family not built yet)
    // must not take the other tabs with it: its instance stays in the project and
    // the reasons are shown together once the rest is built.
    QStringList failures;
    std::vector<DiagramInstancePtr> instances;
    instances.reserve(project->diagram_instances.size());
    for (const auto& entry : project->diagram_instances) instances.push_back(entry.second);
    for (const DiagramInstancePtr& instance : instances) {
        if (!instance || !supported_diagram_type(instance->diagram_type)) continue;
        QWidget* page = _fixed_diagram_widget_for_instance(instance->id);
        // An opened project's pages off screen are made when first shown: a project of
        // thirty pages would otherwise build and bind every one of them before it
        // answers. Only a page whose stored record is all it needs waits, and only
        // behind a tab that is not the current one (the first tab added is current).
        // A page that cannot be made (no factory, an official template missing or
        // damaged) is still reported here, with the others.
        const Record* stored = page ? nullptr : record_find(instance->config, "diagram");
        if (defer_hidden_pages && stored && stored->is_object() && diagram_tabs->count() > 0 &&
            page_can_be_made(instance->diagram_type)) {
            auto* pending = new QWidget();
            pending->setProperty(kPendingPageProperty, true);
            _place_instance_page(instance, pending);
            continue;
        }
        if (!page) {
            try {
                page = create_diagram_widget(instance->diagram_type);
            } catch (const VaroniteError& error) {
                failures << tab_label(*instance) + QStringLiteral(": ") + error.message();
                continue;
            }
            _wire_diagram_widget(page);
        }
        _attach_diagram_instance_widget(instance, page);
    }
    if (map_widget) {
        map_widget->setProperty(kTabKeyProperty, QStringLiteral("map"));
        diagram_tabs->add_diagram_widget(map_widget, QStringLiteral("Map"));
    }
    refresh_diagram_tab_view_markers();
    reporting.dismiss();
    diagram_tabs->set_organization_updates_enabled(true);
    // No current tab is chosen here: the first tab added is current unless the stored
    // organisation regroups it, and callers that want another page select it afterwards.
    _restore_diagram_tab_organization();
    _made_page(diagram_tabs->currentWidget());
    render_once.reset();
    if (!failures.isEmpty())
        show_kit_warning(this, QStringLiteral("No se pudieron crear algunos diagramas:\n") + failures.join(QLatin1Char('\n')));
}

QWidget* VaroniteMainWindow::_fixed_diagram_widget_for_instance(const QString& instance_id) const
{
    const QList<QWidget*> pages = {tas_widget,    afm_widget,    pearce_widget, generic_xy_widget,
                                   harker_widget, fenner_widget, ree_widget,    spider_widget};
    const auto position = fixed_instance_ids().indexOf(instance_id);
    return position < 0 ? nullptr : pages.at(position);
}

void VaroniteMainWindow::_push_samples_to_diagram_page(QWidget* page, const DiagramInstancePtr& instance)
{
    // While a project is being opened every page is stale anyway: the page on screen
    // is drawn once at the end and the others when they are shown.
    if (_opening_project) return;
    project->ensure_group_styles_for_samples();
    // A View page shows its own context from the first draw: its local datasets, filter,
    // hidden samples and selection, not the project's datasets and the shared selection.
    if (instance && is_view_diagram_instance(instance.get()) && _diagram_instance_for_widget(page) == instance &&
        push_context_samples_to_page(*this, page))
        return;
    if (instance && is_view_diagram_instance(instance.get())) {
        // A View the window has not mapped to this page: still its own samples and selection.
        std::vector<SamplePtr> samples = visible_samples_for_diagram(*project, *instance);
        const QSet<QString> selection(instance->selected_sample_ids.begin(), instance->selected_sample_ids.end());
        if (DiagramPage* diagram_page = DiagramPage::of(page))
            diagram_page->show_samples(*project, std::move(samples), selection);
        return;
    }
    // The fresh list is handed to the page, not copied: at a million samples each copy
    // and its release cost tens of milliseconds.
    if (DiagramPage* diagram_page = DiagramPage::of(page))
        diagram_page->show_samples(*project, project->all_samples(), selected_sample_ids);
}

bool VaroniteMainWindow::_attach_diagram_instance_widget(const DiagramInstancePtr& instance, QWidget* page,
                                                         SamplesOnAttach samples)
{
    if (!instance || !page) return false;
    // The page joins its tab before it is given its state, styles and samples: a tab
    // that is not current is hidden, so those steps only record that the page must
    // render, and it renders once, when it is shown (a reopened project renders only
    // the current tab).
    _place_instance_page(instance, page);
    return _bind_diagram_instance_page(instance, page, samples);
}

void VaroniteMainWindow::_place_instance_page(const DiagramInstancePtr& instance, QWidget* page)
{
    diagram_instance_widgets.insert(instance->id, page);
    widget_diagram_instance_ids.insert(page, instance->id);
    // The grouped tabs read the key when the tab is inserted.
    page->setProperty(kTabKeyProperty, instance->id);
    diagram_tabs->add_diagram_widget(page, tab_label(*instance));
}

bool VaroniteMainWindow::_bind_diagram_instance_page(const DiagramInstancePtr& instance, QWidget* page,
                                                     SamplesOnAttach samples)
{
    // The page shows its instance's stored record; a record the page refuses costs
    // only that page's restore. An instance that stores no document yet (a new page,
    // a project's default pages) keeps the page's own defaults, which differ by family
    // from a bare document's.
    if (const Record* stored = record_find(instance->config, "diagram"); stored && stored->is_object())
        _safe_apply_diagram_state(tab_label(*instance),
                                  [this, page](const Record& state) { _apply_widget_state(page, state); },
                                  instance->config);
    _set_widget_group_styles(page);
    // A caller that makes the page current next lets the tab change draw it from its
    // context: the project's list pushed first would only be built and released again.
    if (samples == SamplesOnAttach::NONE) return false;
    if (samples == SamplesOnAttach::UNLESS_NOT_CURRENT && diagram_tabs->currentWidget() != page) return false;
    _push_samples_to_diagram_page(page, instance);
    return true;
}

QWidget* VaroniteMainWindow::_made_page(QWidget* page)
{
    if (!is_pending_diagram_page(page) || !diagram_tabs) return page;
    // Tabs move among the bars while an organisation is applied: the page on screen at
    // its end is made then.
    if (diagram_tabs->applying_organization()) return page;
    const DiagramInstancePtr instance = _diagram_instance_for_widget(page);
    if (!instance) return page;
    // Made as the open would have made it, and drawn once: built, wired and put in its
    // tab beside the stand-in, given its state and styles there while hidden, then shown
    // in the stand-in's place. Its samples come as they came to a page of the open shown
    // later: the sample context has not seen the page and refreshes it.
    const RenderWhenShown::Batch render_once;
    QWidget* made = nullptr;
    try {
        made = create_diagram_widget(instance->diagram_type);
    } catch (const VaroniteError& error) {
        // The tab stays, and its instance with its record: nothing of the file is lost.
        show_kit_warning(this, QStringLiteral("No se pudo crear el diagrama:\n") + error.message());
        return page;
    }
    _wire_diagram_widget(made);
    diagram_instance_widgets.insert(instance->id, made);
    widget_diagram_instance_ids.remove(page);
    widget_diagram_instance_ids.insert(made, instance->id);
    diagram_tabs->replace_widget(page, made,
                                 [&] { _bind_diagram_instance_page(instance, made, SamplesOnAttach::NONE); });
    page->deleteLater();
    return made;
}

void VaroniteMainWindow::_make_every_page()
{
    if (!diagram_tabs) return;
    for (int index = 0; index < diagram_tabs->count(); ++index) _made_page(diagram_tabs->widget(index));
}

void VaroniteMainWindow::refresh_diagram_tab_view_markers()
{
    if (!diagram_tabs) return;
    const QColor view_color(QStringLiteral("#2563eb"));
    const QIcon view_icon = _view_diagram_tab_icon();
    for (int index = 0; index < diagram_tabs->count(); ++index) {
        QWidget* page = diagram_tabs->widget(index);
        const DiagramInstancePtr instance = _diagram_instance_for_widget(page);
        const bool is_view = instance && is_view_diagram_instance(instance.get());
        const Record* use_own = instance ? record_find(instance->config, USE_LOCAL_SAMPLE_FILTER_KEY) : nullptr;
        const bool own_filter = !is_view && use_own && use_own->is_boolean() && use_own->get<bool>();
        if (instance)
            diagram_tabs->setTabText(index, tab_label(*instance) + (own_filter ? QStringLiteral(" [F]") : QString()));
        diagram_tabs->setTabTextColor(index, is_view ? view_color : QColor());
        diagram_tabs->setTabIcon(index, is_view ? view_icon : QIcon());
        QString tooltip;
        if (is_view) {
            tooltip = ui_text(QStringLiteral("View diagram: local samples, legend, styles, and selection."));
        } else if (own_filter) {
            const Record* stored = record_find(instance->config, LOCAL_SAMPLE_FILTER_PRESET_ID_KEY);
            const QString preset_id = stored && stored->is_string() ? record_string(*stored) : QString();
            const std::optional<SampleFilterPreset> definition =
                preset_id.isEmpty() ? std::nullopt : sample_filter_definition(*project, preset_id);
            tooltip = ui_frame(QStringLiteral("Specific filter: %~1"),
                               {definition ? definition->name : QStringLiteral("No filter")});
        }
        diagram_tabs->setTabToolTip(index, tooltip);
    }
}

QIcon VaroniteMainWindow::_view_diagram_tab_icon()
{
    if (!_view_diagram_tab_icon_cache.isNull()) return _view_diagram_tab_icon_cache;
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(QStringLiteral("#2563eb")));
    painter.drawEllipse(QRectF(2, 2, 8, 8));
    painter.end();
    _view_diagram_tab_icon_cache = QIcon(pixmap);
    return _view_diagram_tab_icon_cache;
}

DiagramInstancePtr VaroniteMainWindow::add_diagram_instance(const QString& diagram_type)
{
    if (!supported_diagram_type(diagram_type)) {
        show_kit_warning(this, QStringLiteral("Tipo de diagrama no soportado: ") + diagram_type);
        return nullptr;
    }
    // The page takes its state, legend, samples, place and selection in several steps
    // below and draws once, after the last of them; none of them changes a sample, so
    // the groups of every sample are walked once for all of them.
    const RenderWhenShown::Batch render_once;
    const std::shared_ptr<Project> held = project;
    const Project::SampleGroupsSettled same_groups(*held);
    // The page is made first: when it cannot be made the project gains no instance
    // without a page.
    QWidget* page = nullptr;
    try {
        page = create_diagram_widget(diagram_type);
    } catch (const VaroniteError& error) {
        show_kit_warning(this, QStringLiteral("No se pudo crear el diagrama:\n") + error.message());
        return nullptr;
    }
    DiagramInstance made;
    made.id = QStringLiteral("diagram-") + random_uuid_hex();
    made.name = _next_diagram_instance_name(diagram_type);
    made.diagram_type = diagram_type;
    made.config = get_default_diagram_config(diagram_type);
    made.dataset_scope_mode = DATASET_SCOPE_ALL_ACTIVE;
    DiagramInstancePtr instance = make_diagram_instance(std::move(made));
    project->diagram_instances[instance->id] = instance;
    project->ensure_hydro_diagram_filter_isolation();
    _wire_diagram_widget(page);
    // The push makes sure of the group styles; without it, they are made sure of here.
    if (!_opening_project) project->ensure_group_styles_for_samples();
    const bool pushed = _attach_diagram_instance_widget(instance, page, SamplesOnAttach::UNLESS_NOT_CURRENT);
    // A Piper or Stiff page has just been given a filter of its own: its tab says so now,
    // as it will when the project is reopened.
    refresh_diagram_tab_view_markers();
    diagram_tabs->setCurrentWidget(page);
    // A tab change that drew nothing (the sample context not ready yet, or nothing
    // changed since it started) leaves the page the project's samples, as before.
    if (!pushed && page_lacks_context_samples(*this, page)) _push_samples_to_diagram_page(page, instance);
    refresh_table_columns();
    // A new page is part of the project: the close question must not lose it.
    project_modified = true;
    update_window_title();
    return instance;
}

QString VaroniteMainWindow::_next_diagram_instance_name(const QString& diagram_type) const
{
    const QString base = diagram_display_name(diagram_type);
    const QString prefix = base + QLatin1Char(' ');
    QSet<QString> existing;
    QSet<qulonglong> used;
    for (const auto& entry : project->diagram_instances) {
        const DiagramInstancePtr& instance = entry.second;
        if (!instance || instance->diagram_type != diagram_type) continue;
        const QString name = instance->name.trimmed();
        existing.insert(name);
        if (name == base) {
            used.insert(1);
        } else if (name.startsWith(prefix)) {
            const QString rest = name.mid(prefix.size()).trimmed();
            bool digits = !rest.isEmpty();
            for (const QChar c : rest)
                if (c < QLatin1Char('0') || c > QLatin1Char('9')) digits = false;
            bool ok = false;
            const qulonglong value = digits ? rest.toULongLong(&ok) : 0;
            if (ok) used.insert(value);
        }
    }
    qulonglong n = 1;
    while (used.contains(n) || existing.contains(prefix + QString::number(n))) ++n;
    return prefix + QString::number(n);
}

void VaroniteMainWindow::duplicate_active_diagram()
{
    duplicate_diagram_widget(diagram_tabs->currentWidget());
}

DiagramInstancePtr VaroniteMainWindow::duplicate_diagram_widget(QWidget* widget)
{
    return _copy_diagram_widget_as_view(widget, false);
}

DiagramInstancePtr VaroniteMainWindow::create_empty_view_diagram_widget(QWidget* widget)
{
    return _copy_diagram_widget_as_view(widget, true);
}

DiagramInstancePtr VaroniteMainWindow::_copy_diagram_widget_as_view(QWidget* widget, bool empty_samples)
{
    const int source_position = widget ? diagram_tabs->indexOf(widget) : -1;
    const DiagramInstancePtr source = source_position >= 0 ? _diagram_instance_for_widget(widget) : nullptr;
    if (!source) return nullptr;
    // A custom-template page's instance lives outside the project: the window copies it itself.
    if (custom_template_instances.contains(widget)) return _copy_custom_template_widget_as_view(widget, empty_samples);
    std::optional<DiagramViewCameraState> camera;
    // A source that still fits its canvas (never zoomed, or never shown at all) gives
    // no camera: the copy fits itself, instead of taking a camera measured on a view
    // that may not have been laid out yet.
    if (ResizableDiagramGraphicsViewMixin* view = page_view(widget); view && !view->follows_canvas_fit())
        camera = view->capture_camera_state();

    // The copy starts from what the source page shows now, not from its last save.
    _sync_diagram_instance_from_widget(*source, widget);
    const bool source_is_view = is_view_diagram_instance(source.get());
    // The page is made before the copy enters the project, so a page that cannot be
    // made leaves no instance without a page behind.
    QWidget* page = create_diagram_widget(source->diagram_type);
    DiagramInstancePtr copy;
    try {
        copy = empty_samples ? create_empty_view_diagram_instance(*project, source->id)
                             : duplicate_diagram_instance(*project, source->id);
    } catch (...) {
        delete page;
        throw;
    }
    if (!empty_samples && !source_is_view) {
        copy->selected_sample_ids = sorted_ids(selected_sample_ids);
        copy->hidden_sample_ids = sorted_ids(project->existing_hidden_sample_ids());
    }
    _wire_diagram_widget(page);
    _attach_diagram_instance_widget(copy, page);
    const int position = diagram_tabs->indexOf(page);
    if (position >= 0) diagram_tabs->removeTab(position);
    diagram_tabs->insertTab(source_position + 1, page, tab_label(*copy));
    // On screen the copy stands right after its source, inside the source's group when it has one.
    diagram_tabs->place_widget_after(page, widget);
    refresh_diagram_tab_view_markers();
    diagram_tabs->setCurrentWidget(page);
    if (camera)
        if (ResizableDiagramGraphicsViewMixin* view = page_view(page)) view->restore_camera_state(*camera);
    refresh_table_columns();
    project_modified = true;
    update_window_title();
    return copy;
}

bool VaroniteMainWindow::transform_diagram_widget_to_view(QWidget* widget)
{
    const DiagramInstancePtr instance = widget ? _diagram_instance_for_widget(widget) : nullptr;
    if (!instance || is_view_diagram_instance(instance.get())) return false;
    static const char* const kSamplesPanelKeys[] = {
        "samples_panel_overlay_enabled", "samples_panel_overlay_height",   "samples_panel_visible",
        "sample_table_view_mode",        "sample_table_active_dataset_id", "sample_table_sheet_tab_offset",
        "sample_table_show_only_plotted", "sample_table_filters",          "sample_table_apply_filters_to_plotted",
    };
    Record table_state = Record::object();
    if (project->ui_state.is_object())
        for (const char* key : kSamplesPanelKeys) {
            const auto found = project->ui_state.find(key);
            if (found != project->ui_state.end()) table_state[key] = *found;
        }
    ConvertToViewOptions options;
    options.selected_sample_ids = sorted_ids(selected_sample_ids);
    options.hidden_sample_ids = sorted_ids(project->existing_hidden_sample_ids());
    options.sample_table_ui_state = table_state;
    if (!convert_diagram_instance_to_view(*project, *instance, options)) return false;
    _local_legend_scheme_cache.remove(instance->id);
    _push_samples_to_diagram_page(widget, instance);
    refresh_diagram_tab_view_markers();
    if (diagram_tabs->currentWidget() == widget) _sync_active_diagram_context_after_ui_ready();
    project_modified = true;
    update_window_title();
    statusBar()->showMessage(ui_frame(QStringLiteral("'%1' is now a View diagram."), {instance->name}), 3000);
    return true;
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
    const QVariantMap fields = ratio_definition.toMap();
    CustomTraceElementRatio ratio;
    ratio.numerator = fields.value(QStringLiteral("numerator")).toString().trimmed();
    ratio.denominator = fields.value(QStringLiteral("denominator")).toString().trimmed();
    const QString table = fields.value(QStringLiteral("normalization_table_id")).toString().trimmed();
    if (!table.isEmpty() && table != QStringLiteral("none")) ratio.normalization_table_id = table;
    if (ratio.numerator.isEmpty() || ratio.denominator.isEmpty()) return;
    const QString id = ratio.id();
    const bool is_new = !project->custom_derived_variables.contains(id);
    if (is_new) project->custom_derived_variables[id] = ratio;
    for (const auto& entry : project->diagram_instances) {
        auto* generic = qobject_cast<GenericXYDiagramWidget*>(diagram_instance_widgets.value(entry.first));
        if (generic) generic->set_custom_ratio_specs(project->custom_derived_variables);
    }
    if (auto* generic = qobject_cast<GenericXYDiagramWidget*>(source)) {
        QComboBox* combo = axis == QStringLiteral("x") ? generic->x_variable_combo : generic->y_variable_combo;
        if (combo) combo->setCurrentText(project->custom_derived_variables.at(id).display_label());
    }
    // The ratio is saved with the project: the close question must not lose it.
    if (is_new) {
        project_modified = true;
        update_window_title();
    }
}

void VaroniteMainWindow::rename_diagram_tab(int index)
{
    if (index < 0) return;
    QWidget* page = diagram_tabs->widget(index);
    const DiagramInstancePtr instance = page ? _diagram_instance_for_widget(page) : nullptr;
    if (!instance) return;
    const std::optional<QString> entered = ask_kit_text({.parent = this,
                                                         .title = ui_text(QStringLiteral("Renombrar diagrama")),
                                                         .label = ui_text(QStringLiteral("Nombre:")),
                                                         .text = instance->name});
    if (!entered) return;
    const QString name = entered->trimmed();
    if (name.isEmpty()) return;
    instance->name = name;
    refresh_diagram_tab_view_markers();
    project_modified = true;
    update_window_title();
}

void VaroniteMainWindow::_show_diagram_widget_context_menu(QWidget* widget, const QPoint& global_position)
{
    QMenu* menu = _build_diagram_widget_context_menu(widget);
    if (!menu) return;
    menu->exec(global_position);
    menu->deleteLater();
}

QMenu* VaroniteMainWindow::_build_diagram_widget_context_menu(QWidget* widget)
{
    // Every entry works on the page itself (its state, its picture, its samples).
    widget = _made_page(widget);
    const DiagramInstancePtr instance = widget ? _diagram_instance_for_widget(widget) : nullptr;
    if (!instance) return nullptr;
    auto* menu = new QMenu(this);
    // The page is looked up again when an entry is chosen: the menu may outlive it.
    QPointer<QWidget> page(widget);
    menu->addAction(QStringLiteral("Renombrar"), this, [this, page] {
        if (page) rename_diagram_tab(diagram_tabs->indexOf(page));
    });
    menu->addAction(QStringLiteral("Duplicar diagrama"), this, [this, page] {
        if (page) duplicate_diagram_widget(page);
    });
    menu->addAction(QStringLiteral("Crear vista vacía desde este diagrama"), this, [this, page] {
        if (page) create_empty_view_diagram_widget(page);
    });
    if (!is_view_diagram_instance(instance.get()))
        menu->addAction(QStringLiteral("Transformar en diagrama de vista"), this, [this, page] {
            if (page) transform_diagram_widget_to_view(page);
        });
    if (_instance_accepts_local_excel_import(instance.get()))
        menu->addAction(QStringLiteral("Importar Excel en esta vista…"), this, [this, page] {
            if (!page) return;
            diagram_tabs->setCurrentWidget(page);
            import_excel_into_active_view();
        });
    menu->addSeparator();
    _add_tab_group_menu_entries(menu, page);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Cerrar"), this, [this, page] {
        if (page) _close_tab_requested(diagram_tabs->indexOf(page));
    });
    return menu;
}

void VaroniteMainWindow::save_current_view()
{
    QWidget* page = diagram_tabs->currentWidget();
    const DiagramInstancePtr instance = page ? _diagram_instance_for_widget(page) : nullptr;
    if (!instance) {
        show_kit_information(this, ui_text(QStringLiteral("Seleccione una instancia de diagrama para guardar una vista.")));
        return;
    }
    const std::optional<SaveViewAnswer> answer =
        ask_save_view ? ask_save_view(this, instance->name) : ask_save_view_with_dialog(this, instance->name);
    if (!answer) return;
    CreateViewOptions options;
    options.name = answer->name;
    options.view_type = answer->view_type.isEmpty() ? VIEW_TYPE_DYNAMIC : answer->view_type;
    options.respect_hidden_samples = answer->respect_hidden_samples;
    const CreatedView created = create_view_from_diagram_instance(*project, *instance, options);
    project->views[created.view->id] = created.view;
    if (views_panel) views_panel->refresh();
    project_modified = true;
    update_window_title();
    QString text = ui_frame(QStringLiteral("View '%1' saved with %2 sample(s)."),
                            {created.view->name, QString::number(created.view->visible_sample_ids_at_save.size())});
    // A View refers to project samples only: local copies shown on the page are not kept.
    if (!created.local_sample_ids.isEmpty())
        text += u'\n' + ui_frame(QStringLiteral("%1 local sample(s) of this View are not saved in the view."),
                                  {QString::number(created.local_sample_ids.size())});
    show_kit_information(this, text);
}

void VaroniteMainWindow::open_view(const QString& view_id)
{
    const auto found = project->views.find(view_id);
    if (found == project->views.end() || !found->second) {
        show_kit_warning(this, ui_text(QStringLiteral("La vista guardada ya no existe.")));
        return;
    }
    const ViewPtr view = found->second;
    const QString diagram_type = view->diagram_type.value_or(QString());
    // Custom-template Views open through the template pages, not through the registry.
    if (diagram_type == CUSTOM_TEMPLATE_VIEW_TYPE || !supported_diagram_type(diagram_type)) {
        show_kit_warning(this, QStringLiteral("Tipo de diagrama no soportado para la vista: ") + diagram_type);
        return;
    }
    QWidget* page = nullptr;
    try {
        page = create_diagram_widget(diagram_type);
    } catch (const VaroniteError& error) {
        show_kit_warning(this, QStringLiteral("No se pudo crear el diagrama:\n") + error.message());
        return;
    }
    const ViewResolution resolution = resolve_view_sample_ids(*project, *view);
    const DiagramInstancePtr instance = diagram_instance_for_opened_view(*view);
    instance->name = view->name;
    project->diagram_instances[instance->id] = instance;
    _wire_diagram_widget(page);
    _attach_diagram_instance_widget(instance, page);
    refresh_diagram_tab_view_markers();
    diagram_tabs->setCurrentWidget(page);
    refresh_table_columns();
    project_modified = true;
    update_window_title();
    if (!resolution.warnings.isEmpty())
        show_kit_warning(this, resolution.warnings.join(QLatin1Char('\n')));
    else if (resolution.samples.empty())
        show_kit_information(this, ui_text(QStringLiteral("La vista se abrió sin muestras resueltas.")));
}

void VaroniteMainWindow::delete_view(const QString& view_id)
{
    const auto found = project->views.find(view_id);
    if (found == project->views.end()) return;
    const QString name = found->second ? found->second->name : view_id;
    if (!ask_kit_question_default_no(this, ui_text(QStringLiteral("Eliminar vista")),
                                     ui_frame(QStringLiteral("Delete the view '%1'?"), {name})))
        return;
    project->views.erase(view_id);
    if (views_panel) views_panel->refresh();
    project_modified = true;
    update_window_title();
}

void VaroniteMainWindow::select_single_sample_from_view(const QString& sample_id)
{
    bool known = false;
    for (const SamplePtr& sample : project->all_samples())
        if (sample && sample->sample_id == sample_id) {
            known = true;
            break;
        }
    if (!known) return;
    selected_sample_ids = {sample_id};
    QWidget* page = diagram_tabs->currentWidget();
    if (DiagramPage* diagram_page = DiagramPage::of(page)) diagram_page->set_selected_sample_ids(selected_sample_ids);
}

void VaroniteMainWindow::open_custom_template_builder()
{
    // A new template starts empty; the builder saves it as a file the user can open.
    CustomTemplateBuilderDialog dialog(this);
    dialog.exec();
}

void VaroniteMainWindow::open_custom_template_diagram()
{
    const QString path = kit_dialogs().open_file(
        {.parent = this,
         .caption = ui_text(QStringLiteral("Open custom template")),
         .directory = documents_directory(),
         .filter = ui_text(QStringLiteral("Varonite custom templates (*.varonite_template)"))});
    if (path.isEmpty()) return;
    CustomDiagramTemplate opened;
    try {
        // The capped reader: regular files only, sizes, nesting and counts bounded.
        opened = load_template(path);
    } catch (const std::exception& error) {
        show_kit_warning(this, QStringLiteral("No se pudo abrir la plantilla:\n") + exception_text(error));
        return;
    }
    QWidget* page = _attach_custom_template_widget(std::move(opened), path, CustomTemplateAttachOptions{});
    diagram_tabs->setCurrentWidget(page);
    refresh_table_columns();
}

void VaroniteMainWindow::_close_tab_requested(int index)
{
    QWidget* page = index >= 0 ? diagram_tabs->widget(index) : nullptr;
    if (!page) return;
    // User custom-template pages are closed by their own operation.
    if (custom_template_widgets.contains(page)) {
        close_custom_diagram(page);
        return;
    }
    const DiagramInstancePtr instance = _diagram_instance_for_widget(page);
    if (!instance || custom_template_instances.contains(page)) return;
    if (diagram_instance_widgets.size() <= 1) {
        show_kit_information(this, ui_text(QStringLiteral("Debe quedar al menos un diagrama en el proyecto.")));
        return;
    }
    const QString text = QStringLiteral("¿Eliminar '") + instance->name + QStringLiteral("' del proyecto?");
    if (!ask_kit_question_default_no(this, QStringLiteral("Eliminar diagrama"), text)) return;
    _remove_diagram_instance(instance->id);
}

void VaroniteMainWindow::_remove_diagram_instance(const QString& instance_id)
{
    QWidget* page = diagram_instance_widgets.take(instance_id);
    if (!page) return;
    widget_diagram_instance_ids.remove(page);
    project->diagram_instances.erase(instance_id);
    const int position = diagram_tabs->indexOf(page);
    if (position >= 0) diagram_tabs->removeTab(position);
    if (!fixed_instance_ids().contains(instance_id)) page->deleteLater();
    refresh_diagram_tab_view_markers();
    refresh_table_columns();
    project_modified = true;
    update_window_title();
}

void VaroniteMainWindow::_wire_page_selection(DiagramPage* page)
{
    ResizableDiagramGraphicsViewMixin* view = page ? page->diagram_view() : nullptr;
    if (!view) return;
    using View = ResizableDiagramGraphicsViewMixin;
    connect(view, &View::sample_clicked, this, [this](const QString& id, bool toggle) { select_sample_from_tas(id, toggle); });
    connect(view, &View::empty_left_clicked, this, &VaroniteMainWindow::clear_selected_samples);
    connect(view, &View::rubber_band_selected, this,
            [this](const QSet<QString>& ids, int modifiers) { select_samples_from_rubber_band(ids, modifiers); });
    connect(view, &View::delete_selected_requested, this, &VaroniteMainWindow::delete_selected_samples);
    // The polygon source is the page's instance id, looked up when the signal arrives:
    // a page is wired before it is bound.
    QPointer<QWidget> weak(page);
    connect(view, &View::polygon_selected, this, [this, weak](const std::optional<QString>& id) {
        select_polygon_annotation(id, widget_diagram_instance_ids.value(weak.data()));
    });
    connect(page, &DiagramPage::add_polygon_started, this,
            [this, weak] { start_add_polygon(widget_diagram_instance_ids.value(weak.data())); });
    connect(page, &DiagramPage::annotation_selected, this, &VaroniteMainWindow::select_generic_annotation);
    connect(page, &DiagramPage::annotation_creation_started, this, &VaroniteMainWindow::start_generic_annotation);
}

void VaroniteMainWindow::_wire_diagram_widget(QWidget* widget)
{
    if (!widget) return;
    // A page is wired once, however often it is bound again.
    if (widget->property("varoniteWorkspaceWired").toBool()) return;
    widget->setProperty("varoniteWorkspaceWired", true);
    _install_diagram_style_clipboard_callbacks(widget);
    _install_diagram_design_preset_selector(widget);
    _install_shared_tick_controls(widget);
    // The rows added above came after the panel's first fit.
    refit_diagram_options_panels(widget);
    _wire_page_selection(DiagramPage::of(widget));
    _watch_page_state(widget);
    if (auto* generic = qobject_cast<GenericXYDiagramWidget*>(widget)) {
        QPointer<QWidget> weak(widget);
        connect(generic, &GenericXYDiagramWidget::custom_ratio_created, this,
                [this, weak](const CustomTraceElementRatio& ratio, const QString& axis) {
                    register_custom_trace_ratio(
                        QVariantMap{{QStringLiteral("numerator"), ratio.numerator},
                                    {QStringLiteral("denominator"), ratio.denominator},
                                    {QStringLiteral("normalization_table_id"),
                                     ratio.normalization_table_id.value_or(QString())}},
                        axis, weak.data());
                });
    }
    if (auto* custom = qobject_cast<CustomTemplateDiagramWidget*>(widget)) {
        QPointer<QWidget> weak(widget);
        connect(custom, &CustomTemplateDiagramWidget::persistent_state_changed, this, [this, weak] {
            if (!weak) return;
            if (custom_template_widgets.contains(weak.data()))
                _custom_template_persistent_state_changed(weak.data());
            else
                _registered_diagram_persistent_state_changed(weak.data());
        });
    }
    // Pages whose sample table columns depend on their own options report it.
    if (DiagramPage* page = DiagramPage::of(widget))
        connect(page, &DiagramPage::table_context_changed, this, [this] { refresh_table_columns(); });
    // Run-time pages come and go: they get the filter but stay out of the list of
    // fixed targets, which would otherwise keep pointers to deleted pages.
    widget->installEventFilter(this);
}

}  // namespace varonite

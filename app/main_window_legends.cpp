// Legends and styling: the shared page tools, the legend each page draws with (View-local
// copies included), the reaction to legend changes, and the style bar with its targets.

#include "app/main_window.h"

#include "app/sample_context_controller.h"
#include "app/sample_table_view.h"
#include "core/errors.h"
#include "core/legend_classification.h"
#include "core/legend_config.h"
#include "core/legend_operations.h"
#include "core/project.h"
#include "core/project_records.h"
#include "core/sample_filters.h"
#include "core/views.h"
#include "ui/kit/color_combo.h"
#include "ui/pages/diagram_page.h"
#include "ui/kit/i18n.h"
#include "ui/pages/diagram_page_style_host.h"
#include "ui/pages/diagram_style_preset_controls.h"
#include "ui/pages/diagram_tick_controls.h"
#include "ui/table/geochem_table.h"
#include "ui/panels/grouped_diagram_tabs.h"
#include "ui/panels/groups_legend.h"
#include "ui/kit/kit_dialogs.h"
#include "ui/panels/legend_schemes.h"
#include "ui/kit/performance.h"
#include "ui/pages/style_clipboard_actions.h"
#include "ui/pages/tas_graphics_view.h"
#include "ui/kit/ui_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QTableView>

#include <algorithm>

namespace varonite {

namespace {

// True when some sample of the project carries a style override record, empty or not.
// Most projects have none, and the passes that clear or list overrides classify every
// sample otherwise.
bool any_sample_carries_style_override(const Project& project)
{
    for (const DatasetPtr& dataset : project.datasets)
        for (const SamplePtr& sample : dataset->samples)
            if (sample && sample->style_override) return true;
    return false;
}

const QString kLocalLegendKey = QStringLiteral("localLegendScheme");
const QString kLocalOverridesKey = QStringLiteral("localSampleStyleOverrides");
const QString kIsViewKey = QStringLiteral("isViewDiagram");

DiagramPageStyleHost* style_host(QWidget* widget)
{
    DiagramPage* page = DiagramPage::of(widget);
    return page ? page->style_host() : nullptr;
}

bool is_view_instance(const DiagramInstancePtr& instance)
{
    return instance && is_view_diagram_instance(instance.get());
}

Record legend_policy_for(const DiagramInstancePtr& instance)
{
    Record policy = Record::object();
    if (instance && !is_view_instance(instance)) {
        policy["legend_mode"] = instance->legend_mode;
        policy["specific_legend_scheme_id"] =
            instance->specific_legend_scheme_id ? Record(*instance->specific_legend_scheme_id) : Record();
    } else {
        policy["legend_mode"] = LEGEND_MODE_GLOBAL;
        policy["specific_legend_scheme_id"] = Record();
    }
    return policy;
}

std::vector<SamplePtr> table_samples_of(const Project& project, const DiagramInstancePtr& instance)
{
    if (!instance) return project.all_samples();
    return table_samples_for_diagram(project, *instance);
}

OrderedMap<QString, SampleStyleOverride> local_overrides_of(const DiagramInstance& instance)
{
    return local_sample_style_overrides(&instance);
}

void store_local_overrides(DiagramInstance& instance, const OrderedMap<QString, SampleStyleOverride>& overrides)
{
    std::vector<std::pair<QString, const SampleStyleOverride*>> sorted;
    for (const auto& [id, override_] : overrides)
        if (!override_.is_empty()) sorted.emplace_back(id, &override_);
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    Record config = instance.config.is_object() ? instance.config : Record::object();
    Record map = Record::object();
    for (const auto& entry : sorted) map[entry.first.toStdString()] = sample_style_override_to_config(*entry.second);
    config[kLocalOverridesKey.toStdString()] = std::move(map);
    config[kIsViewKey.toStdString()] = true;
    instance.config = std::move(config);
}

// True when `stored` is what legend_scheme_to_config writes for `scheme`. The per-sample
// assignments are compared entry by entry instead of being written out (and sorted)
// again; the rest of the legend is small and is compared in its stored form.
bool stored_legend_is_current(LegendScheme& scheme, const Record* stored)
{
    if (!stored || !stored->is_object()) return false;
    const Record* assignments = record_find(*stored, "sample_group_assignments");
    if (!assignments || !assignments->is_object() || assignments->size() != scheme.sample_group_assignments.size())
        return false;
    const auto same_text = [](const QString& live, const std::string& stored) {
        // Ids and categories are mostly plain ASCII: compared unit by unit until a byte
        // that is not, then through the general comparison.
        if (static_cast<std::size_t>(live.size()) == stored.size()) {
            const QChar* units = live.constData();
            std::size_t i = 0;
            for (; i < stored.size(); ++i) {
                const auto byte = static_cast<unsigned char>(stored[i]);
                if (byte >= 0x80) break;
                if (units[i].unicode() != byte) return false;
            }
            if (i == stored.size()) return true;
        }
        return QtPrivate::equalStrings(QStringView(live), QUtf8StringView(stored.data(), qsizetype(stored.size())));
    };
    // The stored entries are sorted by id, the legend's are in its own order. Which live
    // entry pairs with each stored one is remembered from the last full comparison, so
    // the next one walks both side by side without converting or hashing an id; any
    // entry that no longer pairs up sends the whole comparison back to lookups.
    struct Pairing {
        const LegendScheme* scheme = nullptr;
        std::vector<std::size_t> live_positions;
    };
    static Pairing last;
    const auto& live_map = scheme.sample_group_assignments;
    if (last.scheme == &scheme && last.live_positions.size() == live_map.size()) {
        bool paired = true;
        std::size_t i = 0;
        for (auto it = assignments->begin(); it != assignments->end(); ++it, ++i) {
            const auto live = live_map.begin() + static_cast<std::ptrdiff_t>(last.live_positions[i]);
            if (!it->is_string()) return false;
            if (!same_text(live->first, it.key())) {
                paired = false;
                break;
            }
            if (!same_text(live->second, it->get_ref<const std::string&>())) return false;
        }
        if (!paired) last = {};
    } else {
        last = {};
    }
    if (!last.scheme) {
        Pairing found{&scheme, {}};
        found.live_positions.reserve(live_map.size());
        for (auto it = assignments->begin(); it != assignments->end(); ++it) {
            const auto live = live_map.find(QString::fromStdString(it.key()));
            if (live == live_map.end() || !it->is_string() ||
                !same_text(live->second, it->get_ref<const std::string&>()))
                return false;
            found.live_positions.push_back(static_cast<std::size_t>(live - live_map.begin()));
        }
        last = std::move(found);
    }
    Record small;
    with_scheme_without_assignments(scheme, [&](LegendScheme& live) { small = legend_scheme_to_config(live); });
    for (auto it = small.begin(); it != small.end(); ++it) {
        if (it.key() == "sample_group_assignments") continue;
        const Record* other = record_find(*stored, it.key().c_str());
        if (!other || *other != it.value()) return false;
    }
    return true;
}

LegendSchemePtr cached_scheme(const QHash<QString, QVariant>& cache, const QString& id)
{
    const auto found = cache.constFind(id);
    if (found == cache.constEnd()) return nullptr;
    return found.value().value<LegendSchemePtr>();
}

}  // namespace

// ---- shared page tools ------------------------------------------------------------------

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
    DiagramPageStyleHost* host = style_host(widget);
    if (!host) return;
    // Every page kind but the AFM family carries the shared tick rows; those pages fold
    // their options all the same.
    if (!DiagramPage::of(widget)->offers(PageControl::SharedTickRows)) {
        host->fold_secondary_options();
        return;
    }
    const bool page_owns_rows = host->minor_ticks_check && host->tick_direction_combo && host->full_frame_check;
    install_shared_tick_controls(host, [this, host] { style_actions->_shared_tick_style_changed(host); });
    // Every shared row is in the form now: the page folds what a user needs later.
    host->fold_secondary_options();
    if (!page_owns_rows || widget->property("varoniteTickRowsWatched").toBool()) return;
    widget->setProperty("varoniteTickRowsWatched", true);
    // A page with tick rows of its own applies them itself; the project still changed.
    const auto changed = [this, host] {
        if (style_actions->page_style_changed) style_actions->page_style_changed(host);
    };
    connect(host->minor_ticks_check, &QCheckBox::toggled, this, changed);
    connect(host->tick_direction_combo, &QComboBox::currentIndexChanged, this, changed);
    connect(host->full_frame_check, &QCheckBox::toggled, this, changed);
}

// ---- View-local legend copies ------------------------------------------------------------

LegendSchemePtr VaroniteMainWindow::_ensure_local_legend_scheme(const DiagramInstancePtr& instance)
{
    if (!is_view_instance(instance)) return nullptr;
    if (LegendSchemePtr cached = cached_scheme(_local_legend_scheme_cache, instance->id)) return cached;
    // The page's record but its stored legend copy (which may hold an entry per sample),
    // read where it is and written anew below, in its place.
    const std::string legend_key = kLocalLegendKey.toStdString();
    Record config = Record::object();
    Record* stored = nullptr;
    auto& members = config.get_ref<Record::object_t&>();
    // Room for the members added below too: a vector of members that grows copies them,
    // the stored legend among them.
    members.reserve((instance->config.is_object() ? instance->config.size() : 0) + 3);
    if (instance->config.is_object()) {
        for (auto it = instance->config.begin(); it != instance->config.end(); ++it) {
            if (it.key() != legend_key) {
                members.emplace_back(it.key(), it.value());
                continue;
            }
            members.emplace_back(it.key(), nullptr);
            stored = &it.value();
        }
    }
    const QString local_id = QStringLiteral("local-legend-") + instance->id;
    LegendScheme copy;
    bool read = false;
    if (stored && stored->is_object() && !stored->empty()) {
        try {
            // A stored copy mostly holds the entries of a legend of the project (the one
            // it was copied from): those are taken over, not made again.
            std::vector<const SampleAssignments*> known;
            for (auto it = project->legend_schemes.begin(); it != project->legend_schemes.end(); ++it)
                if (it->second) known.push_back(&it->second->sample_group_assignments);
            copy = legend_scheme_from_config(*stored, local_id, known);
            read = true;
        } catch (const VaroniteError&) {
            // A damaged stored copy is replaced by a fresh copy of the effective legend.
        }
    }
    if (!read) {
        Record policy = Record::object();
        policy["legend_mode"] = instance->legend_mode;
        policy["specific_legend_scheme_id"] =
            instance->specific_legend_scheme_id ? Record(*instance->specific_legend_scheme_id) : Record();
        const LegendSchemePtr source = get_effective_legend_scheme(*project, &policy);
        const QString base = instance->name.isEmpty() ? QStringLiteral("View") : instance->name;
        copy = clone_legend_scheme(*source, local_id, base + QStringLiteral(" legend"));
        copy.source_scheme_id = source->id;
    }
    // The copy is always its own legend: a stored copy that carries the id of the legend
    // it came from would otherwise be taken for that legend (or the default one).
    copy.id = local_id;
    copy.is_default = false;
    copy.is_legacy_groups_scheme = false;
    if (copy.classification_mode == LEGEND_CLASSIFICATION_NONE) {
        copy.classification_mode = LEGEND_CLASSIFICATION_MANUAL;
        copy.classification_column = LEGACY_GROUP_CLASSIFICATION_COLUMN;
        copy.supergroup_column.reset();
    }
    const std::vector<SamplePtr> samples = table_samples_of(*project, instance);
    const std::uint64_t stamp_read = copy.sample_group_assignments.stamp();
    const bool manual = copy.classification_mode == LEGEND_CLASSIFICATION_MANUAL;
    // The samples the copy has no entry for (a stored copy holds an entry per sample),
    // given theirs in the samples' order, the first of samples that share an id giving
    // it. The places found here serve the categories worked out below, and the page's,
    // while no entry is added.
    const std::shared_ptr<const SampleEntryPlaces> found = copy.sample_group_assignments.places_of(samples);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const SamplePtr& sample = samples[i];
        if (found->places[i] == SampleEntryPlaces::NO_ENTRY && !copy.sample_group_assignments.contains(sample->sample_id))
            copy.sample_group_assignments.insert_or_assign(sample->sample_id, manual ? QString() : sample->group);
    }
    const LegendSchemePtr scheme = make_legend_scheme(std::move(copy));
    update_legend_scheme_categories_for_scheme(*project, *scheme, &samples);
    const bool add_overrides = !config.contains(kLocalOverridesKey.toStdString());
    Record overrides = Record::object();
    if (add_overrides) {
        for (const SamplePtr& sample : visible_samples_for_diagram(*project, *instance)) {
            if (sample->style_override && !sample->style_override->is_empty())
                overrides[sample->sample_id.toStdString()] = sample_style_override_to_config(*sample->style_override);
        }
    }
    // Entries read from the stored copy and left as they were are taken over from it,
    // not written again; nothing after this step reads the page's old record.
    Record* entries_read =
        read && scheme->sample_group_assignments.stamp() == stamp_read ? legend_config_entries(*stored) : nullptr;
    config[legend_key] = legend_scheme_to_config(*scheme, entries_read);
    if (add_overrides) config[kLocalOverridesKey.toStdString()] = std::move(overrides);
    config[kIsViewKey.toStdString()] = true;
    instance->config = std::move(config);
    _local_legend_scheme_cache.insert(instance->id, QVariant::fromValue(scheme));
    return scheme;
}

LegendSchemePtr VaroniteMainWindow::_local_legend_scheme_for_widget(QWidget* widget)
{
    return _ensure_local_legend_scheme(_diagram_instance_for_widget(widget));
}

void VaroniteMainWindow::_store_local_legend_scheme_for_widget(QWidget* widget, const LegendSchemePtr& scheme)
{
    const DiagramInstancePtr instance = _diagram_instance_for_widget(widget);
    if (!scheme || !is_view_instance(instance)) return;
    Record config = instance->config.is_object() ? instance->config : Record::object();
    config[kLocalLegendKey.toStdString()] = legend_scheme_to_config(*scheme);
    config[kIsViewKey.toStdString()] = true;
    instance->config = std::move(config);
    _local_legend_scheme_cache.insert(instance->id, QVariant::fromValue(scheme));
}

void VaroniteMainWindow::_store_active_sample_table_legend_context(bool only_when_changed)
{
    // A View's table is coloured with the View's live local legend, so a category typed
    // into the table changes that legend at once; the instance's config, which is what
    // a save writes, takes it here. Only the context the table was handed is written:
    // between a tab change and the context switch the table still holds the previous
    // page's legend, which must not land in the new page's instance.
    if (!project || !table_model) return;
    const LegendSchemePtr scheme = table_model->legend_scheme_context();
    if (!scheme) return;
    const DiagramInstancePtr instance = _applied_sample_context_instance();
    if (!instance || scheme != cached_scheme(_local_legend_scheme_cache, instance->id)) return;
    if (only_when_changed && instance->config.is_object() &&
        stored_legend_is_current(*scheme, record_find(instance->config, "localLegendScheme")))
        return;
    const std::vector<SamplePtr> samples = table_samples_of(*project, instance);
    update_legend_scheme_categories_for_scheme(*project, *scheme, &samples);
    Record config = instance->config.is_object() ? instance->config : Record::object();
    config[kLocalLegendKey.toStdString()] = legend_scheme_to_config(*scheme);
    config[kIsViewKey.toStdString()] = true;
    instance->config = std::move(config);
}

std::shared_ptr<LegendStyleMap> VaroniteMainWindow::_effective_legend_styles(QWidget* widget)
{
    const DiagramInstancePtr instance = widget ? _diagram_instance_for_widget(widget) : nullptr;
    if (LegendSchemePtr local = _ensure_local_legend_scheme(instance))
        return std::make_shared<LocalLegendStyleMap>(local, local_overrides_of(*instance));
    const Record policy = legend_policy_for(instance);
    if (!_legend_styles_by_policy)
        return std::make_shared<LegendStyleMap>(project->effective_legend_style_map(&policy));
    const Record* mode = record_find(policy, "legend_mode");
    const Record* specific = record_find(policy, "specific_legend_scheme_id");
    const QString key = (mode && mode->is_string() ? record_string(*mode) : QString()) + QChar(0) +
                        (specific && specific->is_string() ? record_string(*specific) : QString());
    std::shared_ptr<LegendStyleMap>& styles = (*_legend_styles_by_policy)[key];
    if (!styles) styles = std::make_shared<LegendStyleMap>(project->effective_legend_style_map(&policy));
    return styles;
}

void VaroniteMainWindow::_set_widget_group_styles(QWidget* widget)
{
    if (!widget) return;
    DiagramPage* page = DiagramPage::of(widget);
    if (!page) return;
    const std::shared_ptr<LegendStyleMap> styles = _effective_legend_styles(widget);
    // A page that can classify by the legend itself gets the whole legend (its column
    // and a View's per-sample overrides); the others get its category styles.
    page->set_legend_source(styles);
    page->set_group_styles(styles->styles());
}

bool VaroniteMainWindow::_diagram_uses_legend_scheme(QWidget* widget, const QString& scheme_id,
                                                     const QString& change_type)
{
    const DiagramInstancePtr instance = _diagram_instance_for_widget(widget);
    if (is_view_instance(instance)) {
        const LegendSchemePtr local = _ensure_local_legend_scheme(instance);
        return change_type == QLatin1String("local_legend") && local && scheme_id == local->id;
    }
    const Record policy = legend_policy_for(instance);
    return legend_scheme_change_affects_diagram(*project, &policy,
                                                scheme_id.isEmpty() ? std::nullopt : std::optional<QString>(scheme_id),
                                                change_type);
}

int VaroniteMainWindow::_refresh_diagrams_for_legend_scheme(const QString& scheme_id, const QString& change_type)
{
    // Pages under the same legend policy share one style map for this pass instead of
    // each working out the same map again.
    const bool own_styles = !_legend_styles_by_policy;
    if (own_styles) _legend_styles_by_policy.emplace();
    const auto forget_styles = qScopeGuard([this, own_styles] {
        if (own_styles) _legend_styles_by_policy.reset();
    });
    int restyled = 0;
    for (QWidget* page : _diagram_widgets()) {
        if (!_diagram_uses_legend_scheme(page, scheme_id, change_type)) continue;
        _set_widget_group_styles(page);
        ++restyled;
    }
    log_performance(QStringLiteral("legend diagram style refresh fanout"), 0.0,
                    {{"scheme", scheme_id.isEmpty() ? QStringLiteral("*") : scheme_id},
                     {"change_type", change_type},
                     {"diagrams", restyled}});
    return restyled;
}

void VaroniteMainWindow::_sync_legend_panel_to_active_diagram()
{
    if (!groups_model || !legend_schemes_panel || !diagram_tabs) return;
    QWidget* page = diagram_tabs->currentWidget();
    const DiagramInstancePtr instance = page ? _diagram_instance_for_widget(page) : nullptr;
    if (LegendSchemePtr local = _ensure_local_legend_scheme(instance)) {
        const std::vector<SamplePtr> samples = table_samples_of(*project, instance);
        groups_model->set_legend_context(local, samples);
        legend_schemes_panel->set_legend_context(
            local, {.label = ui_text(QStringLiteral("Leyenda activa de esta vista")), .is_view_context = true, .samples = samples});
        return;
    }
    const bool isolated = instance && instance->legend_mode == LEGEND_MODE_SPECIFIC;
    const QString selected = isolated && instance->specific_legend_scheme_id ? *instance->specific_legend_scheme_id
                                                                            : project->active_legend_scheme_id;
    groups_model->set_legend_context(isolated ? project->get_legend_scheme(selected) : nullptr);
    // The sample table's legend context belongs to the table; it follows the active
    // page through the sample-context switch.
    legend_schemes_panel->set_legend_context(
        nullptr, {.label = ui_text(QStringLiteral("Leyenda activa")), .isolated = isolated, .selected_scheme_id = selected});
}

void VaroniteMainWindow::_refresh_diagram_legend_policy_panels()
{
    _sync_legend_panel_to_active_diagram();
}

void VaroniteMainWindow::_legend_scope_changed(bool isolated, const QVariant& scheme_id)
{
    QWidget* page = diagram_tabs ? diagram_tabs->currentWidget() : nullptr;
    const DiagramInstancePtr instance = page ? _diagram_instance_for_widget(page) : nullptr;
    if (!instance || is_view_instance(instance)) return;
    const QString id = scheme_id.isValid() ? scheme_id.toString() : QString();
    if (isolated && !id.isEmpty() && project->legend_schemes.contains(id)) {
        instance->legend_mode = LEGEND_MODE_SPECIFIC;
        instance->specific_legend_scheme_id = id;
        instance->legend_scheme_id = id;
    } else {
        instance->legend_mode = LEGEND_MODE_GLOBAL;
        instance->specific_legend_scheme_id.reset();
        instance->legend_scheme_id = project->active_legend_scheme_id;
    }
    _set_widget_group_styles(page);
    project_modified = true;
    update_window_title();
    _sync_legend_panel_to_active_diagram();
}

void VaroniteMainWindow::_legend_dirty_changed(bool)
{
    project_modified = true;
    update_window_title();
}

void VaroniteMainWindow::refresh_group_styles(const QString& category, const QSet<QString>& inherited_attributes)
{
    const LegendSchemePtr scheme = groups_model && groups_model->context_scheme ? groups_model->context_scheme
                                                                                : project->get_active_legend_scheme();
    if (!category.isEmpty() && !inherited_attributes.isEmpty()) {
        const QStringList attributes(inherited_attributes.begin(), inherited_attributes.end());
        QWidget* page = diagram_tabs ? diagram_tabs->currentWidget() : nullptr;
        const DiagramInstancePtr instance = page ? _diagram_instance_for_widget(page) : nullptr;
        if (is_view_instance(instance) && legend_schemes_panel && legend_schemes_panel->context_scheme == scheme) {
            OrderedMap<QString, SampleStyleOverride> overrides = local_overrides_of(*instance);
            clear_legend_category_override_attributes(table_samples_of(*project, instance), *scheme, category,
                                                      attributes, &overrides);
            store_local_overrides(*instance, overrides);
            _sync_table_local_overrides();
        } else if (any_sample_carries_style_override(*project)) {
            clear_legend_category_override_attributes(project->all_samples(), *scheme, category, attributes);
        }
    }
    if (legend_schemes_panel) legend_schemes_panel->mark_dirty();
    project_modified = true;
    update_window_title();
    if (legend_schemes_panel && legend_schemes_panel->context_scheme)
        refresh_legend_schemes(QStringLiteral("local_legend"), legend_schemes_panel->context_scheme->id);
    else
        refresh_legend_schemes(QStringLiteral("style"), scheme->id);
}

void VaroniteMainWindow::_active_legend_assignments_changed()
{
    // The sample table reports an edited category assignment of the legend it shows:
    // the View's copy on a View page, else the legend of the legend panel. Without a
    // legend of its own the table wrote the samples' Group, which is data the project
    // keeps (its edit marks the project): no legend question may discard it.
    const bool typed_groups = table_model && !table_model->legend_scheme_context();
    if (legend_schemes_panel) {
        if (typed_groups)
            legend_schemes_panel->keep_sample_groups();
        else
            legend_schemes_panel->mark_dirty();
    }
    QWidget* page = diagram_tabs ? diagram_tabs->currentWidget() : nullptr;
    const DiagramInstancePtr instance = page ? _diagram_instance_for_widget(page) : nullptr;
    if (LegendSchemePtr local = _ensure_local_legend_scheme(instance)) {
        // A category typed into the table drops the sample's own override from the
        // map the table shares; the View keeps what the table now shows.
        if (table_model && table_model->uses_local_sample_style_overrides())
            store_local_overrides(*instance, *table_model->sample_style_overrides_context());
        refresh_legend_schemes(QStringLiteral("local_legend"), local->id);
    } else if (legend_schemes_panel) {
        refresh_legend_schemes(QStringLiteral("classification"), legend_schemes_panel->active_scheme()->id);
    } else {
        project_modified = true;
        update_window_title();
    }
}

void VaroniteMainWindow::refresh_legend_schemes(const QString& change_type, const QString& scheme_id)
{
    project_modified = true;
    update_window_title();
    const auto repaint_legend = [this] {
        if (groups_view) groups_view->viewport()->update();
    };
    const auto refresh_table_rows = [this] {
        // Style columns of the sample tables follow the legend; they repaint from the model.
        for (QTableView* view : {static_cast<QTableView*>(table_view), static_cast<QTableView*>(unified_table_view),
                                 static_cast<QTableView*>(split_table_view)})
            if (view) view->viewport()->update();
    };
    if (change_type == QLatin1String("scheme_deleted")) {
        for (QWidget* page : _diagram_widgets()) _set_widget_group_styles(page);
        _sync_legend_panel_to_active_diagram();
        refresh_table_rows();
        if (groups_model) groups_model->refresh();
        if (legend_schemes_panel) legend_schemes_panel->refresh(true);
        repaint_legend();
        return;
    }
    if (change_type == QLatin1String("local_legend")) {
        QWidget* page = diagram_tabs ? diagram_tabs->currentWidget() : nullptr;
        LegendSchemePtr copy = legend_schemes_panel ? legend_schemes_panel->context_scheme : nullptr;
        if (!copy && page) copy = _local_legend_scheme_for_widget(page);
        if (!copy) return;
        const DiagramInstancePtr instance = page ? _diagram_instance_for_widget(page) : nullptr;
        const std::vector<SamplePtr> samples = table_samples_of(*project, instance);
        update_legend_scheme_categories_for_scheme(*project, *copy, &samples);
        _store_local_legend_scheme_for_widget(page, copy);
        if (instance && page) _push_samples_to_diagram_page(page, instance);
        _set_widget_group_styles(page);
        refresh_table_rows();
        if (groups_model) groups_model->refresh();
        if (legend_schemes_panel) legend_schemes_panel->refresh();
        repaint_legend();
        return;
    }
    const bool classification = change_type == QLatin1String("classification");
    const bool global = change_type == QLatin1String("global_scheme");
    if (classification) {
        if (!scheme_id.isEmpty() && project->legend_schemes.contains(scheme_id))
            project->update_legend_scheme_categories(scheme_id);
        else
            project->update_legend_schemes();
    } else if (!global && change_type != QLatin1String("style")) {
        project->update_legend_schemes();
    }
    if (classification || global) _refresh_diagram_legend_policy_panels();
    refresh_table_rows();
    _refresh_diagrams_for_legend_scheme(scheme_id.isEmpty() ? project->active_legend_scheme_id : scheme_id,
                                        change_type);
    if ((classification || global) && groups_model) groups_model->refresh();
    if (legend_schemes_panel) legend_schemes_panel->refresh();
    repaint_legend();
}

// ---- the style bar -------------------------------------------------------------------------

namespace {

// What the colour and shape boxes show for selected samples that differ.
const QString kMixedStyleText = QStringLiteral("mixed");

// Shows the combo without a current entry: blank, or with `placeholder` ("mixed").
void show_no_entry(QComboBox* combo, const QString& placeholder = QString())
{
    if (!combo) return;
    combo->setPlaceholderText(placeholder);
    combo->setCurrentIndex(-1);
}

}  // namespace

void VaroniteMainWindow::_set_style_controls_neutral()
{
    show_no_entry(marker_color_combo);
    show_no_entry(marker_shape_combo);
    _set_line_symbol_controls(true, false);
}

void VaroniteMainWindow::_set_line_symbol_controls(bool draw_line, bool hide_point_symbol)
{
    if (!draw_line_check || !hide_point_symbol_check) return;
    const QSignalBlocker draw_blocker(draw_line_check);
    const QSignalBlocker hide_blocker(hide_point_symbol_check);
    draw_line_check->setChecked(draw_line);
    hide_point_symbol_check->setChecked(draw_line && hide_point_symbol);
    hide_point_symbol_check->setEnabled(draw_line);
}

void VaroniteMainWindow::_update_line_symbol_controls(bool draw_line)
{
    if (!draw_line) {
        const QSignalBlocker blocker(hide_point_symbol_check);
        hide_point_symbol_check->setChecked(false);
    }
    hide_point_symbol_check->setEnabled(draw_line);
}

void VaroniteMainWindow::_sync_controls_from_selected_samples()
{
    const QSet<QString> ids = _current_selection_ids();
    if (ids.isEmpty()) return;
    QWidget* page = diagram_tabs ? diagram_tabs->currentWidget() : nullptr;
    const std::shared_ptr<LegendStyleMap> styles = _effective_legend_styles(page);
    QSet<QString> colors;
    QSet<QString> shapes;
    QSet<bool> lines;
    QSet<bool> hidden;
    // The samples of the current context: a View's selection may hold its local copies.
    for (const DatasetPtr& dataset : _base_sample_context_datasets()) {
        for (const SamplePtr& sample : dataset->samples) {
            if (!sample || !ids.contains(sample->sample_id)) continue;
            const ResolvedMarkerStyle style = resolve_sample_style(*sample, styles.get());
            colors.insert(style.marker_color);
            shapes.insert(style.marker_shape);
            lines.insert(style.draw_line);
            hidden.insert(style.hide_point_symbol);
        }
    }
    if (colors.isEmpty()) return;
    // A value the selected samples do not share shows as mixed, not as the value an
    // earlier selection left behind.
    const QString mixed = ui_text(kMixedStyleText);
    if (marker_color_combo) {
        if (colors.size() == 1)
            marker_color_combo->set_current_color(*colors.begin());
        else
            show_no_entry(marker_color_combo, mixed);
    }
    if (marker_shape_combo) {
        if (shapes.size() != 1 || !select_item_data(marker_shape_combo, *shapes.begin()))
            show_no_entry(marker_shape_combo, mixed);
    }
    if (lines.size() == 1)
        _set_line_symbol_controls(*lines.begin(), hidden.size() == 1 && *hidden.begin());
    else
        _set_line_symbol_controls(true, false);
}

void VaroniteMainWindow::apply_style_to_selected_samples()
{
    active_style_target = ActiveStyleTarget::SAMPLE_SELECTION;
    apply_style_to_active_target();
}

void VaroniteMainWindow::apply_style_to_active_target()
{
    const QString color = marker_color_combo ? marker_color_combo->current_color() : DEFAULT_MARKER_COLOR;
    const QString shape = marker_shape_combo ? marker_shape_combo->currentData().toString() : QString();
    const bool draw = draw_line_check && draw_line_check->isChecked();
    const bool hide = hide_point_symbol_check && hide_point_symbol_check->isChecked();

    if (active_style_target == ActiveStyleTarget::GROUP_STYLE && selected_group_name && !selected_group_name->isEmpty() &&
        groups_view && groups_view->selectionModel() && groups_view->selectionModel()->hasSelection()) {
        // The category is found by name: a re-sort may have moved its row.
        const int row = groups_model->row_of_group(*selected_group_name);
        if (row >= 0) {
            groups_model->apply_marker_style(
                row, {.marker_color = color, .marker_shape = shape, .draw_line = draw, .hide_point_symbol = hide});
            return;
        }
    }
    const QSet<QString> ids = _current_selection_ids();
    if (active_style_target != ActiveStyleTarget::SAMPLE_SELECTION || ids.isEmpty()) {
        show_kit_information(this, ui_text(QStringLiteral("Seleccione muestras o un grupo para aplicar estilo.")));
        return;
    }
    QWidget* page = diagram_tabs ? diagram_tabs->currentWidget() : nullptr;
    const DiagramInstancePtr instance = page ? _diagram_instance_for_widget(page) : nullptr;
    const QString normalized_color = normalize_marker_color(color);
    const QString normalized_shape = normalize_marker_shape(shape);
    if (is_view_instance(instance)) {
        OrderedMap<QString, SampleStyleOverride> overrides = local_overrides_of(*instance);
        for (const QString& id : ids) {
            SampleStyleOverride override_ = overrides.contains(id) ? overrides.at(id) : SampleStyleOverride{};
            override_.marker_color = normalized_color;
            override_.marker_shape = normalized_shape;
            override_.draw_line = draw;
            override_.hide_point_symbol = draw && hide;
            overrides.insert_or_assign(id, override_);
        }
        store_local_overrides(*instance, overrides);
        _sync_table_local_overrides();
        _set_widget_group_styles(page);
        if (groups_model) groups_model->refresh();
        if (legend_schemes_panel) legend_schemes_panel->refresh();
    } else {
        for (const SamplePtr& sample : project->all_samples()) {
            if (!ids.contains(sample->sample_id)) continue;
            sample->set_marker_style(normalized_shape, normalized_color);
            sample->set_line_symbol_style(draw, hide);
        }
        refresh_tas_samples();
    }
    if (table_view) table_view->viewport()->update();
    // The overrides are part of the project: the close question must not lose them.
    project_modified = true;
    update_window_title();
}

QSet<QString> VaroniteMainWindow::_active_sample_style_override_ids()
{
    QWidget* page = diagram_tabs ? diagram_tabs->currentWidget() : nullptr;
    const DiagramInstancePtr instance = page ? _diagram_instance_for_widget(page) : nullptr;
    QSet<QString> ids;
    if (is_view_instance(instance)) {
        for (const auto& [id, override_] : local_overrides_of(*instance)) ids.insert(id);
        return ids;
    }
    for (const DatasetPtr& dataset : project->datasets)
        for (const SamplePtr& sample : dataset->samples)
            if (sample->has_style_override()) ids.insert(sample->sample_id);
    return ids;
}

QSet<QString> VaroniteMainWindow::_sample_style_override_ids_for_legend_category(const QString& category)
{
    const LegendSchemePtr scheme = groups_model && groups_model->context_scheme ? groups_model->context_scheme
                                                                                : project->get_active_legend_scheme();
    const QSet<QString> overridden = _active_sample_style_override_ids();
    if (overridden.isEmpty()) return {};
    QWidget* page = diagram_tabs ? diagram_tabs->currentWidget() : nullptr;
    const DiagramInstancePtr instance = page ? _diagram_instance_for_widget(page) : nullptr;
    const std::vector<SamplePtr> samples =
        is_view_instance(instance) ? table_samples_of(*project, instance) : project->all_samples();
    const QString wanted = canonical_group_name(category);
    QSet<QString> members;
    for (const SamplePtr& sample : samples) {
        if (overridden.contains(sample->sample_id) && get_legend_category_for_sample(*sample, *scheme) == wanted)
            members.insert(sample->sample_id);
    }
    return members;
}

QSet<QString> VaroniteMainWindow::_restore_sample_styles_for_ids(const QSet<QString>& sample_ids)
{
    const QSet<QString> targets = sample_ids & _active_sample_style_override_ids();
    if (targets.isEmpty()) return {};
    QWidget* page = diagram_tabs ? diagram_tabs->currentWidget() : nullptr;
    const DiagramInstancePtr instance = page ? _diagram_instance_for_widget(page) : nullptr;
    if (is_view_instance(instance)) {
        OrderedMap<QString, SampleStyleOverride> overrides = local_overrides_of(*instance);
        for (const QString& id : targets) overrides.erase(id);
        store_local_overrides(*instance, overrides);
        _sync_table_local_overrides();
        _set_widget_group_styles(page);
    } else {
        for (const SamplePtr& sample : project->all_samples())
            if (targets.contains(sample->sample_id)) sample->clear_marker_style_override();
        refresh_tas_samples();
    }
    if (table_view) table_view->viewport()->update();
    project_modified = true;
    update_window_title();
    return targets;
}

void VaroniteMainWindow::restore_selected_sample_styles()
{
    const QSet<QString> ids = _current_selection_ids();
    if (ids.isEmpty()) {
        show_kit_information(this, ui_text(QStringLiteral("Seleccione una o más muestras para restaurar sus estilos.")));
        return;
    }
    _restore_sample_styles_for_ids(ids);
}

void VaroniteMainWindow::restore_selected_legend_category_sample_styles()
{
    if (!selected_group_name || selected_group_name->isEmpty()) return;
    _restore_sample_styles_for_ids(_sample_style_override_ids_for_legend_category(*selected_group_name));
    if (restore_legend_category_button) restore_legend_category_button->setEnabled(false);
}

void VaroniteMainWindow::restore_all_sample_styles()
{
    _restore_sample_styles_for_ids(_active_sample_style_override_ids());
}

// ---- annotation targets -----------------------------------------------------------------------

namespace {

// The fixed pages in the order their keys are visited, with their keys.
std::vector<std::pair<QString, QWidget*>> fixed_pages(const VaroniteMainWindow& window)
{
    return {{QStringLiteral("tas"), window.tas_page()},       {QStringLiteral("afm"), window.afm_page()},
            {QStringLiteral("pearce"), window.pearce_page()}, {QStringLiteral("harker"), window.harker_page()},
            {QStringLiteral("fenner"), window.fenner_page()}, {QStringLiteral("ree"), window.ree_page()},
            {QStringLiteral("spider"), window.spider_page()}};
}

void clear_polygon_selection_of(QWidget* page)
{
    if (DiagramPage* diagram_page = DiagramPage::of(page)) diagram_page->clear_polygon_selection();
}

}  // namespace

void VaroniteMainWindow::start_add_polygon(const QString& source)
{
    for (const auto& [key, page] : fixed_pages(*this))
        if (key != source) clear_polygon_selection_of(page);
    if (DiagramPage* generic = DiagramPage::of(generic_xy_widget)) generic->clear_annotation_selection();
    _clear_sample_selection_only();
    clear_group_legend_selection();
    active_style_target = ActiveStyleTarget::NONE;
    _set_style_controls_neutral();
}

void VaroniteMainWindow::select_polygon_annotation(const std::optional<QString>& annotation_id, const QString& source)
{
    if (!annotation_id) {
        if (active_style_target == ActiveStyleTarget::POLYGON_ANNOTATION) {
            active_style_target = ActiveStyleTarget::NONE;
            _set_style_controls_neutral();
        }
        return;
    }
    for (const auto& [key, page] : fixed_pages(*this))
        if (key != source) clear_polygon_selection_of(page);
    if (DiagramPage* generic = DiagramPage::of(generic_xy_widget)) generic->clear_annotation_selection();
    _clear_sample_selection_only();
    clear_group_legend_selection();
    active_style_target = ActiveStyleTarget::POLYGON_ANNOTATION;
    _set_style_controls_neutral();
}

void VaroniteMainWindow::start_generic_annotation()
{
    for (const auto& entry : fixed_pages(*this)) clear_polygon_selection_of(entry.second);
    _clear_sample_selection_only();
    clear_group_legend_selection();
    active_style_target = ActiveStyleTarget::NONE;
    _set_style_controls_neutral();
}

void VaroniteMainWindow::select_generic_annotation(const QString& kind, const std::optional<QString>& annotation_id)
{
    if (!annotation_id) {
        if (active_style_target == ActiveStyleTarget::POLYGON_ANNOTATION ||
            active_style_target == ActiveStyleTarget::LINE_ANNOTATION ||
            active_style_target == ActiveStyleTarget::TEXT_ANNOTATION)
            active_style_target = ActiveStyleTarget::NONE;
        return;
    }
    for (const auto& entry : fixed_pages(*this)) clear_polygon_selection_of(entry.second);
    _clear_sample_selection_only();
    clear_group_legend_selection();
    if (kind == QLatin1String("polygon"))
        active_style_target = ActiveStyleTarget::POLYGON_ANNOTATION;
    else if (kind == QLatin1String("line"))
        active_style_target = ActiveStyleTarget::LINE_ANNOTATION;
    else if (kind == QLatin1String("text"))
        active_style_target = ActiveStyleTarget::TEXT_ANNOTATION;
    _set_style_controls_neutral();
}

}  // namespace varonite

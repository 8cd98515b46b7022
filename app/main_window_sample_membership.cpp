// Which samples belong where: adding the selection to a View or to a page with a
// sample context of its own, and removing or deleting samples.

#include "app/main_window.h"

#include "app/sample_table_view.h"
#include "core/legend_config.h"
#include "core/project.h"
#include "core/text_utils.h"
#include "core/views.h"
#include "ui/pages/diagram_registry.h"
#include "ui/panels/grouped_diagram_tabs.h"
#include "ui/kit/kit_dialogs.h"
#include "ui/kit/ui_frame.h"
#include "ui/kit/ui_text.h"
#include "ui/panels/views_panel.h"

#include <QHash>
#include <QMap>

#include <algorithm>

namespace varonite {

namespace {

// Tested apart from supported_diagram_type, so Views and pages of this type stay in the list of
// destinations whatever that function answers for it.
const QString kCustomTemplateType = QStringLiteral("CUSTOM_TEMPLATE");

QString count_text(qsizetype count) { return QString::number(count); }

// Gives back something that can be indexed by key: null, text or an array becomes an empty object,
// so the sync below can set keys without checking the kind first.
Record object_copy(const Record& value) { return value.is_object() ? value : Record::object(); }

// Answers whether sourceViewId holds a usable value: a missing entry, null, an empty string and
// false all count as no source.
bool config_has_source_view(const DiagramInstance& instance)
{
    const Record* source = record_find(instance.config, "sourceViewId");
    if (!source || source->is_null()) return false;
    if (source->is_string()) return !source->get_ref<const std::string&>().empty();
    if (source->is_boolean()) return source->get<bool>();
    // Other kinds count as a source by being there, even the number 0 or an empty array.
    return true;
}

// Gives the id only when it is stored as text. For a value such as true, config_has_source_view
// says yes while this returns an empty string, so the two cannot stand in for each other.
QString config_source_view(const DiagramInstance& instance)
{
    const Record* source = record_find(instance.config, "sourceViewId");
    return source && source->is_string() ? record_string(*source) : QString();
}

// Builds a new list and leaves the input alone; the ids that remain keep their order, and repeated
// ones stay repeated.
QStringList ids_without(const QStringList& ids, const QSet<QString>& removed)
{
    QStringList kept;
    kept.reserve(ids.size());
    for (const QString& id : ids)
        if (!removed.contains(id)) kept << id;
    return kept;
}

// Items are read through their pointers without a null test, so callers leave null entries out
// before sorting.
template <typename T>
void sort_by_folded_name(std::vector<T>& items)
{
    std::stable_sort(items.begin(), items.end(), [](const T& a, const T& b) {
        const QString fa = casefold(a->name), fb = casefold(b->name);
        // The id decides only between equal folded names: "Lavas" and "lavas" compare equal here
        // and are then ordered by id, so the list looks the same each time it is built.
        if (fa != fb) return fa < fb;
        return a->id < b->id;
    });
}

}  // namespace

// ---------------------------------------------------------------- adding samples

void VaroniteMainWindow::add_selected_samples_to_view_diagram()
{
    // The window's stored selection comes first, and the rows selected in the table are asked for
    // only when it is empty. With neither, the command ends without a message.
    QSet<QString> selected = _current_selection_ids();
    if (selected.isEmpty()) selected = _selected_ids_from_visible_table();
    if (selected.isEmpty()) return;
    // A QSet has no fixed order, so the ids are sorted to hand them on in the same order on each
    // run.
    QStringList sample_ids(selected.cbegin(), selected.cend());
    std::sort(sample_ids.begin(), sample_ids.end());

    // The source is the page on screen. It stays null without tabs or when the page has no
    // instance, which a View destination tolerates and a local page does not.
    QWidget* active_page = diagram_tabs ? diagram_tabs->currentWidget() : nullptr;
    const DiagramInstancePtr source = _diagram_instance_for_widget(active_page);

    std::vector<ViewPtr> view_candidates;
    for (const auto& [id, view] : project->views) {
        if (!view) continue;
        const QString type = view->diagram_type.value_or(QString());
        if (!supported_diagram_type(type) && type != kCustomTemplateType) continue;
        // The View that the active page was opened from is no destination for samples picked on
        // that page.
        if (source && config_source_view(*source) == view->id) continue;
        view_candidates.push_back(view);
    }
    std::vector<DiagramInstancePtr> instance_candidates;
    std::vector<DiagramInstancePtr> template_instances;
    // Template instances are kept in a map of their own, keyed by page widget. They are gathered
    // once because both the candidate search and the copying of samples further down need them.
    for (auto it = custom_template_instances.cbegin(); it != custom_template_instances.cend(); ++it)
        if (it.value()) template_instances.push_back(it.value());
    // Keeps pages that hold their own samples. The active page is left out as the source, and so
    // is a page with a source View, because its member list is written from that View by
    // _sync_opened_view_instances_from_view.
    const auto consider = [&](const DiagramInstancePtr& instance) {
        if (!instance || !diagram_instance_accepts_added_samples(*instance)) return;
        if (source && instance->id == source->id) return;
        if (config_has_source_view(*instance)) return;
        instance_candidates.push_back(instance);
    };
    for (const auto& [id, instance] : project->diagram_instances) consider(instance);
    for (const DiagramInstancePtr& instance : template_instances) consider(instance);
    if (view_candidates.empty() && instance_candidates.empty()) {
        show_kit_information(this, ui_text(QStringLiteral("No View diagrams available.")));
        return;
    }

    // Exactly one of view and instance is set, and is_view tells which; read the other and it is
    // null.
    struct Option {
        bool is_view;
        ViewPtr view;
        DiagramInstancePtr instance;
        QString base_label;
    };
    std::vector<Option> options;
    // Views are listed before local pages, and each group is sorted by itself.
    sort_by_folded_name(view_candidates);
    for (const ViewPtr& view : view_candidates) {
        const QString type = view->diagram_type.value_or(QString());
        // The count is resolved at this moment, so the label shows what the View holds now and not
        // a stored figure.
        const auto count = static_cast<qsizetype>(resolve_view_sample_ids(*project, *view).samples.size());
        const QString diagram_name = supported_diagram_type(type) ? diagram_display_name(type)
                                     : type.isEmpty()             ? QStringLiteral("View")
                                                                  : type;
        options.push_back({true, view, nullptr,
                           view->name + QStringLiteral(" - ") + diagram_name + QStringLiteral(" (") +
                               count_text(count) + QStringLiteral(" samples)")});
    }
    sort_by_folded_name(instance_candidates);
    for (const DiagramInstancePtr& instance : instance_candidates) {
        const qsizetype count = static_cast<qsizetype>(table_samples_for_diagram(*project, *instance).size());
        const QString diagram_name = instance->diagram_type == kCustomTemplateType
                                         ? QStringLiteral("Custom XY")
                                         : diagram_display_name(instance->diagram_type);
        options.push_back({false, nullptr, instance,
                           instance->name + QStringLiteral(" - ") + diagram_name + QStringLiteral(" (") +
                               count_text(count) + QStringLiteral(" samples)")});
    }
    // The dialog hands back only the chosen text, so each label has to lead to one option. Two
    // Views that both read "Lavas - Map (3 samples)" with ids v1 and v2 become "... - v1" and "...
    // - v2", while a label used once stays short.
    QHash<QString, int> label_uses;
    for (const Option& option : options) ++label_uses[option.base_label];
    QStringList labels;
    QHash<QString, qsizetype> label_to_option;
    for (qsizetype i = 0; i < qsizetype(options.size()); ++i) {
        const Option& option = options[size_t(i)];
        QString label = option.base_label;
        if (label_uses.value(label) > 1)
            label += QStringLiteral(" - ") + (option.is_view ? option.view->id : option.instance->id);
        labels << label;
        label_to_option.insert(label, i);
    }
    const std::optional<QString> chosen = ask_kit_item({.parent = this,
                                                        .title = ui_text(QStringLiteral("Add samples to View diagram")),
                                                        .label = ui_text(QStringLiteral("View diagram:")),
                                                        .items = labels});
    // Cancelling gives no value. The lookup test matters too, since value() would answer 0 for an
    // unknown label and silently pick the first option.
    if (!chosen || !label_to_option.contains(*chosen)) return;
    const Option& target = options[size_t(label_to_option.value(*chosen))];

    if (target.is_view) {
        const QString view_id = target.view->id;
        // The returned list names the samples that really joined. When it is empty nothing has
        // changed, so the project is not marked as modified.
        const QStringList added = add_samples_to_view_diagram(*project, view_id, sample_ids);
        if (added.isEmpty()) {
            show_kit_information(this, ui_text(QStringLiteral("Selected samples are already in that View diagram.")));
            return;
        }
        // Pages opened from this View carry their own copy of its member list in their filters, so
        // they are brought in step before the panel is refreshed.
        _sync_opened_view_instances_from_view(view_id);
        if (views_panel) views_panel->refresh();
        // The View's new members are saved with the project: the close question must not lose them.
        project_modified = true;
        update_window_title();
        show_kit_information(this, QStringLiteral("Added ") + count_text(added.size()) +
                                       QStringLiteral(" sample(s) to View diagram."));
        return;
    }

    // Local copies are taken from the source page's context, so a source is required from here on.
    // The test waits until now because the View branch works without one.
    if (!source) {
        show_kit_information(this, ui_text(QStringLiteral("The active source does not have a local sample context.")));
        return;
    }
    const DiagramInstancePtr destination = target.instance;
    const AddSamplesResult result = add_samples_to_local_diagram_instance(
        *project, DiagramInstanceRef(source->id), DiagramInstanceRef(destination->id), sample_ids, template_instances);
    // With nothing added, the breakdown appears only if some samples were turned away; otherwise
    // the short message says it all. For five samples it could read 2 already present, 2 not found
    // and 1 incompatible.
    if (result.added_count() == 0) {
        if (result.not_added_count() != 0) {
            show_kit_information(this, QStringLiteral("No samples were added to '") + destination->name +
                                           QStringLiteral("'.\n") + count_text(result.already_present_count()) +
                                           QStringLiteral(" already present.\n") +
                                           count_text(result.not_found_sample_ids.size()) +
                                           QStringLiteral(" not found.\n") +
                                           count_text(result.incompatible_sample_ids.size()) +
                                           QStringLiteral(" incompatible."));
        } else {
            show_kit_information(this, ui_text(QStringLiteral("Selected samples are already in that View diagram.")));
        }
        return;
    }
    // Sent only after a real addition and before the summary is shown, so directly connected
    // listeners have run by the time the message appears.
    Q_EMIT local_diagram_samples_changed(destination->id);
    QStringList lines{QStringLiteral("Added ") + count_text(result.added_count()) + QStringLiteral(" sample(s) to '") +
                      destination->name + QStringLiteral("'.")};
    // Each further line appears only for a count above zero, so a plain success is a single
    // sentence.
    if (result.already_present_count() != 0)
        lines << count_text(result.already_present_count()) + QStringLiteral(" sample(s) were already present.");
    if (!result.not_found_sample_ids.isEmpty())
        lines << count_text(result.not_found_sample_ids.size()) +
                     QStringLiteral(" sample(s) were not found in the source.");
    if (!result.incompatible_sample_ids.isEmpty())
        lines << count_text(result.incompatible_sample_ids.size()) +
                     QStringLiteral(" local sample(s) were incompatible.");
    show_kit_information(this, lines.join(QLatin1Char('\n')));
}

// Finds the page and instance for an id, redraws that page and marks the project modified, even
// when the page is in the background. An id found in neither map is ignored.
void VaroniteMainWindow::_refresh_local_diagram_samples(const QString& destination_instance_id)
{
    QWidget* page = diagram_instance_widgets.value(destination_instance_id);
    const auto stored = project->diagram_instances.find(destination_instance_id);
    DiagramInstancePtr instance = stored == project->diagram_instances.end() ? nullptr : stored->second;
    // Page and instance are replaced as a pair, so they come from the same entry. Template
    // instances are searched by their own id because that map is keyed by widget.
    if (!page || !instance) {
        for (auto it = custom_template_instances.cbegin(); it != custom_template_instances.cend(); ++it) {
            if (it.value() && it.value()->id == destination_instance_id) {
                page = it.key();
                instance = it.value();
                break;
            }
        }
    }
    if (!page || !instance) return;
    _refresh_diagram_page_samples(page);
    const DiagramInstancePtr active = _diagram_instance_for_widget(diagram_tabs ? diagram_tabs->currentWidget() : nullptr);
    // The samples table shows the context of the page on screen, so it is rebuilt only when that
    // is the page that changed.
    if (active && active->id == destination_instance_id)
        _rebuild_sample_table_tabs(QStringLiteral("local_diagram_samples_changed"), true, true);
    project_modified = true;
    update_window_title();
}

// Copies the View's member list into the config and filters of each project instance that names it
// as source. It changes stored settings only; redrawing and marking the project are left to the
// caller.
void VaroniteMainWindow::_sync_opened_view_instances_from_view(const QString& view_id)
{
    const auto found = project->views.find(view_id);
    if (found == project->views.end() || !found->second) return;
    const View& view = *found->second;
    const bool is_static = view.view_type == QLatin1String("static");
    // A static View is defined by its fixed list. Other kinds contribute just the ids added by
    // hand.
    const QStringList& listed = is_static ? view.static_sample_ids : view.added_sample_ids;
    // Indexed once for the whole call, so each instance looks up its samples without walking the
    // project again.
    QHash<QString, SamplePtr> samples_by_id;
    for (const SamplePtr& sample : project->all_samples()) samples_by_id.insert(sample->sample_id, sample);

    for (const auto& [id, instance] : project->diagram_instances) {
        if (!instance || !instance->config.is_object() || config_source_view(*instance) != view_id) continue;
        // Config and filters are prepared as copies and moved back together at the end, so the
        // instance is not left half changed if a step in between throws.
        Record config = instance->config;
        config["isViewDiagram"] = true;
        config["sourceViewId"] = view.id.toStdString();

        Record filters = object_copy(instance->filters);
        Record ids = Record::array();
        for (const QString& sample_id : listed) ids.push_back(sample_id.toStdString());
        // One list is written and the other key erased, so an instance cannot carry both a static
        // and an added list after its View has changed kind.
        if (is_static) {
            filters[STATIC_SAMPLE_FILTER_KEY.toStdString()] = std::move(ids);
            filters.erase(ADDED_SAMPLE_FILTER_KEY.toStdString());
        } else {
            filters[ADDED_SAMPLE_FILTER_KEY.toStdString()] = std::move(ids);
            filters.erase(STATIC_SAMPLE_FILTER_KEY.toStdString());
        }

        // Samples that join the View bring their own marker overrides, unless the page
        // already styles them itself.
        Record overrides = object_copy(config.value("localSampleStyleOverrides", Record::object()));
        for (const QString& sample_id : listed) {
            const SamplePtr sample = samples_by_id.value(sample_id);
            const std::string key = sample_id.toStdString();
            // A listed id with no sample in the project is passed over. The style test must also
            // come before the override is dereferenced on the next line.
            if (!sample || !sample->has_style_override() || overrides.contains(key)) continue;
            overrides[key] = sample_style_override_to_config(*sample->style_override);
        }
        config["localSampleStyleOverrides"] = std::move(overrides);
        instance->config = std::move(config);
        instance->filters = std::move(filters);
    }
}

// ---------------------------------------------------------------- removing and deleting

void VaroniteMainWindow::delete_selected_samples()
{
    // The same command has two outcomes: on a page with a View context the samples only leave that
    // View, and elsewhere they are deleted from the project.
    QSet<QString> ids = _current_selection_ids();
    if (ids.isEmpty()) ids = _selected_ids_from_visible_table();
    if (const DiagramInstancePtr view_instance = _active_view_sample_context_instance()) {
        remove_samples_from_active_view(view_instance->id, ids);
        return;
    }
    delete_samples_by_ids(ids);
}

// Works only on the page on screen: if the id names another page, or the page is not a View
// diagram, nothing happens.
void VaroniteMainWindow::remove_samples_from_active_view(const QString& instance_id, const QSet<QString>& sample_ids)
{
    QWidget* page = diagram_tabs ? diagram_tabs->currentWidget() : nullptr;
    const DiagramInstancePtr instance = _diagram_instance_for_widget(page);
    if (!instance || instance->id != instance_id || !is_view_diagram_instance(instance.get())) return;
    QSet<QString> listed;
    // The request is cut down to samples the page really lists, so the question states a true
    // number: with five ids given and three listed, it asks about 3.
    for (const QString& id : resolve_table_samples_for_diagram(*project, *instance).sample_ids()) listed.insert(id);
    QStringList to_remove;
    for (const QString& id : sample_ids)
        if (listed.contains(id)) to_remove << id;
    if (to_remove.isEmpty()) return;
    std::sort(to_remove.begin(), to_remove.end());
    const QString question = to_remove.size() == 1 ? QStringLiteral("Remove %1 sample from this View?")
                                                   : QStringLiteral("Remove %1 samples from this View?");
    if (!confirm_kit_destructive(
            {.parent = this,
             .title = ui_text(QStringLiteral("Quitar de esta vista")),
             .text = ui_frame(question, {count_text(to_remove.size())}),
             .informative_text = ui_text(QStringLiteral("The samples stay available in the project, in the global "
                                                        "diagrams and in other Views.")),
             .action_text = ui_text(QStringLiteral("Quitar de esta vista")),
             .warning_icon = false}))
        return;
    // Membership changes first, and the table and page are then brought up to date from it.
    remove_samples_from_local_diagram_instance(*instance, to_remove);
    _rebuild_sample_table_tabs(QStringLiteral("remove_samples_from_view"), false, true);
    // Only the active page shows this View's context; the other pages are unchanged.
    _refresh_diagram_page_samples(diagram_tabs->currentWidget());
    // The View's membership is saved with the project: the close question must not lose it.
    project_modified = true;
    update_window_title();
}

// Deletes from the whole project after one confirmation. Ids that match no sample are ignored, and
// if none match the question is not asked.
void VaroniteMainWindow::delete_samples_by_ids(const QSet<QString>& sample_ids)
{
    const std::vector<SamplePtr> samples = project->find_samples_by_ids(sample_ids);
    if (samples.empty()) return;
    const QString noun = samples.size() == 1 ? QStringLiteral(" muestra") : QStringLiteral(" muestras");
    if (!confirm_kit_destructive(
            {.parent = this,
             .title = ui_text(QStringLiteral("Eliminar muestras del proyecto")),
             .text = QStringLiteral("¿Eliminar ") + count_text(qsizetype(samples.size())) + noun +
                     QStringLiteral(" del proyecto?"),
             .informative_text = QStringLiteral("Estas muestras se eliminarán del proyecto y desaparecerán de todos "
                                                "los diagramas y Views. Esta acción no se puede deshacer."),
             .action_text = QStringLiteral("Eliminar del proyecto"),
             .warning_icon = true}))
        return;
    // The ids come from the samples found, not from the request, so the clean-up below covers
    // exactly what was deleted.
    QSet<QString> removed;
    for (const SamplePtr& sample : samples) removed.insert(sample->sample_id);
    // The project lets go of the samples before the selection, pages and Views forget their ids;
    // the redraw comes last, when none of those lists names a deleted sample.
    project->remove_samples(samples);
    for (const QString& id : removed) selected_sample_ids.remove(id);

    // Instances and Views forget the ids; local copies made earlier from these samples
    // live in their Views' own datasets and stay.
    const QStringList removed_list(removed.cbegin(), removed.cend());
    for (const auto& [id, instance] : project->diagram_instances)
        if (instance) purge_sample_ids_from_diagram_instance(*instance, removed_list);
    for (auto it = custom_template_instances.cbegin(); it != custom_template_instances.cend(); ++it)
        if (it.value()) purge_sample_ids_from_diagram_instance(*it.value(), removed_list);
    // A View keeps three separate id lists, and an id left in one of them would still point to a
    // sample that is gone.
    for (auto& [id, view] : project->views) {
        if (!view) continue;
        view->static_sample_ids = ids_without(view->static_sample_ids, removed);
        view->added_sample_ids = ids_without(view->added_sample_ids, removed);
        view->visible_sample_ids_at_save = ids_without(view->visible_sample_ids_at_save, removed);
    }
    // Only the page on screen is redrawn now; each other page takes the change when shown.
    _refresh_active_page_after_samples_changed();
    // Selected rows may stand for deleted samples, so the selection is dropped before the rows are
    // built anew.
    if (table_view) table_view->clearSelection();
    _rebuild_sample_table_tabs();
    project_modified = true;
    update_window_title();
}

}  // namespace varonite

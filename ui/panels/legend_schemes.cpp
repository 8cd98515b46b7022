/*
 * Lets the user choose, create, edit, save and delete legends, for the whole project, one isolated
 * diagram, or a view with its own local copy. active_scheme decides which legend is in use, and
 * refresh redraws the widgets from that state. Button handlers run inside _guarded and usually
 * change the legend, emit a signal and then refresh. A baseline copy is taken whenever the
 * contents count as saved; mark_dirty records a departure from it, and discard_current_changes
 * goes back to it. Whatever would replace a legend with unsaved changes has to pass
 * _confirm_abandon_dirty first.
 */
#include "ui/panels/legend_schemes.h"

#include "core/project_records.h"
#include "core/errors.h"
#include "core/ids.h"
#include "core/legend_config.h"
#include "core/legend_operations.h"
#include "core/project.h"
#include "core/text_utils.h"
#include "platform/thread_parts.h"
#include "ui/panels/groups_legend.h"
#include "ui/kit/kit_dialogs.h"
#include "ui/dialogs/legend_scheme_dialog.h"
#include "ui/kit/ui_frame.h"
#include "ui/kit/ui_text.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <unordered_map>

namespace varonite {

namespace {

const QString kTitle = QStringLiteral("Varonite");
const QString kSourceLocalSampleKey = QStringLiteral("varonite_source_local_sample_id");

// Escape acts as Cancel, and an outcome that is neither Save nor Discard is answered as Cancel
// too, so closing the box never loses changes.
LegendSchemesPanel::PendingChangesAnswer ask_pending_changes_box(QWidget* parent, const QString& text)
{
    // The buttons carry their own words: Qt's standard buttons follow the system's
    // locale, not the interface language the user chose.
    QMessageBox box(QMessageBox::Question, kTitle, text, QMessageBox::NoButton, parent);
    QPushButton* save = box.addButton(ui_text(QStringLiteral("Save")), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(ui_text(QStringLiteral("Discard")), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(ui_text(QStringLiteral("Cancel")), QMessageBox::RejectRole);
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == save) return LegendSchemesPanel::PendingChangesAnswer::Save;
    if (box.clickedButton() == discard) return LegendSchemesPanel::PendingChangesAnswer::Discard;
    return LegendSchemesPanel::PendingChangesAnswer::Cancel;
}

// Marks the time during which refresh itself changes the widgets, and clears the mark even when
// refresh throws. The destructor sets false instead of restoring the earlier value, so guards on
// one flag must not be nested.
class RefreshingGuard {
public:
    explicit RefreshingGuard(bool& flag) : _flag(flag) { _flag = true; }
    ~RefreshingGuard() { _flag = false; }
    RefreshingGuard(const RefreshingGuard&) = delete;
    RefreshingGuard& operator=(const RefreshingGuard&) = delete;

private:
    bool& _flag;
};

// The pointer refers into the caller's optional and is valid only as long as that is neither
// changed nor destroyed. Null stands for the project's samples.
const std::vector<SamplePtr>* samples_or_null(const std::optional<std::vector<SamplePtr>>& samples)
{
    return samples ? &*samples : nullptr;
}

// An empty ID counts as none, so callers need a single test before they fall back to another
// legend.
std::optional<QString> non_empty(const std::optional<QString>& text)
{
    if (text && !text->isEmpty()) return text;
    return std::nullopt;
}

}  // namespace

namespace {

QString legend_scheme_display_name(const LegendScheme& scheme)
{
    // The legend every project starts with carries the program's name for it, which
    // follows the interface language; a name the user gave stays as written.
    if (scheme.id == DEFAULT_LEGEND_SCHEME_ID && scheme.name == QLatin1String("Groups"))
        return ui_text(scheme.name);
    return scheme.name;
}

}  // namespace

// Names what the legend classifies by: a column "Rock" with a supergroup column "Site" gives "Rock
// / Site", and without a supergroup just "Rock". The legacy scheme is labelled manual whatever its
// mode says.
QString legend_mode_label(const LegendScheme& scheme)
{
    if (scheme.classification_mode == LEGEND_CLASSIFICATION_MANUAL || scheme.is_legacy_groups_scheme)
        return ui_text(QStringLiteral("manual"));
    QString label = scheme.classification_column;
    if (scheme.supergroup_column && !scheme.supergroup_column->isEmpty())
        label += QStringLiteral(" / ") + *scheme.supergroup_column;
    return label;
}

// Overwrites the object in place, so holders of a shared pointer to the destination see the new
// contents without being told of another object. The old ID is read first, because the assignment
// overwrites it.
void replace_scheme_contents(LegendScheme& destination, const LegendScheme& source, bool preserve_id)
{
    const QString id = destination.id;
    // LegendScheme holds its maps and styles by value: the copy shares nothing.
    LegendScheme copy = source;
    destination = std::move(copy);
    if (preserve_id) destination.id = id;
}

// Both category widgets may be null; the layout then leaves their places out, and
// delete_selected_category does nothing without a view. The widgets are created before the
// connections, and refresh comes last because it uses them and takes the first baseline.
LegendSchemesPanel::LegendSchemesPanel(Project* project_, QWidget* categories_view_, QWidget* categories_controls_,
                                       QWidget* parent)
    : QWidget(parent), project(project_), categories_view(categories_view_), categories_controls(categories_controls_)
{
    // The two modal exchanges go through assignable members, so another handler can answer them
    // without a window being shown.
    run_legend_dialog = [](LegendSchemeDialog& dialog) { return dialog.exec() == QDialog::Accepted; };
    ask_pending_changes = ask_pending_changes_box;

    scheme_combo = new QComboBox();
    new_button = new QPushButton(QStringLiteral("+ Nueva leyenda"));
    edit_button = new QPushButton(QStringLiteral("Editar"));
    save_button = new QPushButton(QStringLiteral("Guardar"));
    save_as_button = new QPushButton(QString::fromUtf8("Guardar como\u2026"));
    delete_scheme_button = new QPushButton(QStringLiteral("Borrar"));
    delete_category_button = new QPushButton(QStringLiteral("Eliminar entrada"));
    delete_category_button->setToolTip(QStringLiteral("Eliminar la entrada seleccionada de la leyenda activa."));
    isolate_check = new QCheckBox(QStringLiteral("Aplicar esta leyenda solo a este diagrama"));
    active_label = new QLabel();
    active_label->setWordWrap(true);
    scheme_label = new QLabel(context_label);

    auto* scheme_row = new QHBoxLayout();
    scheme_row->addWidget(scheme_label);
    scheme_row->addWidget(scheme_combo, 1);
    for (QPushButton* button : {new_button, edit_button, save_button, save_as_button, delete_scheme_button})
        scheme_row->addWidget(button);

    // Which legend the categories below belong to and where it applies share one line,
    // so that on a laptop screen the categories keep the height for their rows.
    auto* context_row = new QHBoxLayout();
    context_row->addWidget(active_label, 1);
    context_row->addWidget(isolate_check);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(scheme_row);
    layout->addLayout(context_row);
    auto* categories_row = new QHBoxLayout();
    categories_row->setContentsMargins(0, 0, 0, 0);
    categories_row->setSpacing(6);
    if (categories_view) categories_row->addWidget(categories_view, 1);
    category_actions_widget = new QWidget();
    category_actions_widget->setObjectName(QStringLiteral("legendCategoryActions"));
    auto* actions_layout = new QVBoxLayout(category_actions_widget);
    actions_layout->setContentsMargins(0, 0, 0, 0);
    actions_layout->setSpacing(4);
    if (categories_controls) actions_layout->addWidget(categories_controls);
    actions_layout->addWidget(delete_category_button);
    actions_layout->addStretch(1);
    categories_row->addWidget(category_actions_widget, 0);
    layout->addLayout(categories_row, 1);

    connect(new_button, &QPushButton::clicked, this, [this] { _guarded([this] { create_scheme(); }); });
    connect(edit_button, &QPushButton::clicked, this, [this] { _guarded([this] { edit_selected_scheme(); }); });
    connect(save_button, &QPushButton::clicked, this, [this] { _guarded([this] { save_current_legend(false); }); });
    connect(save_as_button, &QPushButton::clicked, this, [this] { _guarded([this] { save_current_legend(true); }); });
    connect(delete_scheme_button, &QPushButton::clicked, this,
            [this] { _guarded([this] { delete_selected_scheme(); }); });
    connect(delete_category_button, &QPushButton::clicked, this,
            [this] { _guarded([this] { delete_selected_category(); }); });
    // Also fires while refresh refills the list; activate_selected_scheme ignores those calls by
    // looking at _refreshing.
    connect(scheme_combo, &QComboBox::currentIndexChanged, this,
            [this] { _guarded([this] { activate_selected_scheme(); }); });
    connect(isolate_check, &QCheckBox::toggled, this,
            [this](bool checked) { _guarded([this, checked] { _isolation_toggled(checked); }); });

    refresh(true);
}

// Entry point for the button, list and check box handlers: a VaroniteError becomes a warning, and
// other exceptions pass through. The refresh afterwards brings the widgets back to the state
// actually held, for example when the list already shows a legend that could not be activated. It
// leaves the baseline alone, so unsaved changes can still be discarded.
void LegendSchemesPanel::_guarded(const std::function<void()>& action)
{
    try {
        action();
    } catch (const VaroniteError& error) {
        show_titled_warning(this, kTitle, error.message());
        if (!_refreshing) refresh();
    }
}

// Drops the old project's context and unsaved state without asking, so a caller that wants the
// question put must call confirm_pending_changes beforehand. A null project is accepted: refresh
// then returns before it touches the list.
void LegendSchemesPanel::set_project(Project* project_)
{
    project = project_;
    context_scheme.reset();
    context_samples.reset();
    _is_view_context = false;
    _selected_scheme_id = project ? std::optional<QString>(project->active_legend_scheme_id) : std::nullopt;
    _dirty = false;
    refresh(true);
}

// Order of precedence: the context legend, then the selected ID, then the project's active legend.
// Without a context legend a project is required.
LegendSchemePtr LegendSchemesPanel::active_scheme() const
{
    if (context_scheme) return context_scheme;
    return project->get_legend_scheme(non_empty(_selected_scheme_id) ? _selected_scheme_id
                                                                    : std::optional<QString>(project->active_legend_scheme_id));
}

// The local entry stands for no catalogue legend, so it is answered with the ID of the legend it
// was copied from, which may be absent.
std::optional<QString> LegendSchemesPanel::selected_scheme_id() const
{
    if (scheme_combo->currentIndex() < 0) return std::nullopt;
    const QVariant data = scheme_combo->currentData();
    if (!data.isValid() || data.toString().isEmpty()) return std::nullopt;
    if (data.toString() == LOCAL_SCHEME_ITEM) return _local_source_scheme_id;
    return data.toString();
}

void LegendSchemesPanel::set_legend_context(LegendSchemePtr scheme, const LegendContextOptions& options)
{
    // Taken before the members below change, and used only to compare identity. Without a baseline
    // there is no earlier state to compare with.
    const LegendScheme* previous_in_use = _baseline ? active_scheme().get() : nullptr;
    bool changed = scheme != context_scheme || options.is_view_context != _is_view_context;
    context_scheme = std::move(scheme);
    context_samples = options.samples;
    context_label = options.label;
    _is_view_context = options.is_view_context;
    // A view's local legend belongs to that view already, so isolation applies only to diagrams
    // outside a view context.
    _isolated = options.isolated && !options.is_view_context;
    if (non_empty(options.selected_scheme_id))
        _selected_scheme_id = options.selected_scheme_id;
    else
        _selected_scheme_id = context_scheme ? context_scheme->id : project->active_legend_scheme_id;
    // Another legend in use is a new context too: its unsaved-changes state and
    // baseline cannot carry over from the previous legend.
    if (previous_in_use && active_scheme().get() != previous_in_use) changed = true;
    // Setting the same context again skips this block, so unsaved edits, the baseline and the link
    // to the source legend survive a mere repeat of the call.
    if (changed) {
        _dirty = false;
        _local_source_scheme_id = context_scheme ? context_scheme->source_scheme_id : std::nullopt;
    }
    refresh(changed || !_baseline);
}

// Call after each change to the legend in use. The signal goes out only on the step from saved to
// unsaved, and the refresh keeps the baseline, since that is the state Discard returns to.
void LegendSchemesPanel::mark_dirty()
{
    if (_dirty) return;
    _dirty = true;
    Q_EMIT legend_dirty_changed(true);
    refresh();
}

// The star marks the legend in use, recognized by address and not by name: an unsaved "Rocks"
// classified by "Type" reads "Rocks * (Type)".
QString LegendSchemesPanel::_display_name(const LegendScheme& scheme) const
{
    QString text = legend_scheme_display_name(scheme);
    if (_dirty && &scheme == active_scheme().get()) text += QStringLiteral(" *");
    return text + QStringLiteral(" (") + legend_mode_label(scheme) + QStringLiteral(")");
}

// Rebuilds the list, labels and buttons from the panel's state; a null project leaves them as they
// are. Pass true only where the present contents count as saved, because the baseline is then
// replaced and the earlier state can no longer be restored.
void LegendSchemesPanel::refresh(bool reset_baseline)
{
    const RefreshingGuard guard(_refreshing);
    if (!project) return;
    project->ensure_project_model_defaults();
    scheme_combo->clear();
    scheme_label->setText(context_label);
    const LegendSchemePtr in_use = active_scheme();
    // A local legend is shown in the place of its catalogue source while that source still exists.
    // Once the source is gone, or if there never was one, the local legend gets its own entry at
    // the top.
    const bool source_available = _is_view_context && context_scheme && non_empty(_local_source_scheme_id) &&
                                  project->legend_schemes.contains(*_local_source_scheme_id);
    if (_is_view_context && context_scheme && !source_available)
        scheme_combo->addItem(_display_name(*context_scheme) + ui_text(QString::fromUtf8(" \u2014 local de esta vista")),
                              LOCAL_SCHEME_ITEM);

    std::vector<LegendSchemePtr> catalogue;
    // The default legend is left out of the list unless it is the project's active legend or the
    // selected one.
    for (const auto& [id, scheme] : project->legend_schemes) {
        if (id == DEFAULT_LEGEND_SCHEME_ID && project->active_legend_scheme_id != DEFAULT_LEGEND_SCHEME_ID &&
            _selected_scheme_id != DEFAULT_LEGEND_SCHEME_ID)
            continue;
        catalogue.push_back(scheme);
    }
    std::vector<std::pair<QString, LegendSchemePtr>> keyed;
    keyed.reserve(catalogue.size());
    // Names are folded once per legend here, not at each comparison of the sort.
    for (const LegendSchemePtr& scheme : catalogue) keyed.emplace_back(casefold(scheme->name), scheme);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        const bool a_default = a.second->id == DEFAULT_LEGEND_SCHEME_ID;
        const bool b_default = b.second->id == DEFAULT_LEGEND_SCHEME_ID;
        // Puts the default legend last: when just one of the two is the default, the first sorts
        // ahead exactly if the second is the default. The remaining legends go by folded name.
        if (a_default != b_default) return b_default;
        return code_point_less(a.first, b.first);
    });
    for (const auto& entry : keyed) {
        const LegendSchemePtr& scheme = entry.second;
        const bool shows_local = source_available && scheme->id == *_local_source_scheme_id;
        // The entry carries the source's ID but the local copy's name and mode, so the list shows
        // what the view really uses.
        scheme_combo->addItem(_display_name(shows_local ? *context_scheme : *scheme), scheme->id);
    }

    QString wanted;
    if (source_available)
        wanted = *_local_source_scheme_id;
    else if (_is_view_context)
        wanted = LOCAL_SCHEME_ITEM;
    else
        wanted = non_empty(_selected_scheme_id) ? *_selected_scheme_id : project->active_legend_scheme_id;
    const int index = scheme_combo->findData(wanted);
    // If the wanted legend is not listed, the first entry is shown, or none in an empty list. This
    // changes only what is displayed, since activation is held back during a refresh.
    scheme_combo->setCurrentIndex(index >= 0 ? index : (scheme_combo->count() > 0 ? 0 : -1));

    {
        // Setting the box from code would otherwise emit toggled, and other listeners could take
        // that for a choice by the user.
        const QSignalBlocker blocker(isolate_check);
        isolate_check->setChecked(_isolated);
    }
    isolate_check->setVisible(!_is_view_context);
    // The default legend cannot be deleted. In a view the button acts on the catalogue source, so
    // it needs a source to be known.
    delete_scheme_button->setEnabled(in_use->id != DEFAULT_LEGEND_SCHEME_ID &&
                                     (!_is_view_context || non_empty(_local_source_scheme_id)));
    const QString scope = _is_view_context ? QStringLiteral("vista actual")
                          : _isolated      ? QStringLiteral("solo este diagrama")
                                           : QStringLiteral("proyecto");
    active_label->setText(ui_text(QStringLiteral("Leyenda activa (") + scope + QStringLiteral("): ") +
                                  legend_scheme_display_name(*in_use) +
                                  (_dirty ? QStringLiteral(" *") : QString()) + QString::fromUtf8(" \u2014 ") +
                                  legend_mode_label(*in_use)));
    if (reset_baseline) _capture_baseline();
}

void LegendSchemesPanel::_capture_baseline()
{
    // A full copy by value, so later edits of the live legend do not reach it.
    _baseline = *active_scheme();
    // Taken at every context change, so kept as a flat list that reuses its storage. Only
    // the default legend keeps its categories in the samples' own groups.
    _baseline_groups.ids.clear();
    _baseline_groups.group_of.clear();
    _baseline_groups.groups.clear();
    if (_baseline->id != DEFAULT_LEGEND_SCHEME_ID) return;
    keep_groups_of_samples();
}

// Keeps the sample IDs, the distinct group texts, and for each sample the place of its text in
// that list. Two passes do the work: stretches first number the texts they meet on their own, then
// the numbers are shifted to the joined list. A text may appear more than once in the list, which
// costs space but changes no result.
void LegendSchemesPanel::keep_groups_of_samples()
{
    // Read through the datasets: a list of every sample would count each one up and down.
    const SamplesOfDatasets placed(project->datasets);
    const std::size_t count = placed.size();
    BaselineGroups& kept = _baseline_groups;
    kept.ids.clear();
    kept.ids.resize(count);
    kept.group_of.resize(count);
    kept.groups.clear();
    // Stretches side by side, each listing the group texts it meets (by their storage:
    // two lists of one text differ only in where the text is kept), its places then
    // moved past the lists of the stretches before it.
    const std::size_t stretches = stretches_for(count, 65536);
    // Each stretch writes to its own list here and to its own range of the arrays sized above, so
    // no two of them touch the same element.
    std::vector<std::vector<QString>> met(stretches);
    run_in_stretches(count, stretches, [&](std::size_t stretch, std::size_t begin, std::size_t end) {
        std::vector<QString>& texts = met[stretch];
        // Looked through while they are a few, then by a table.
        constexpr std::size_t kScanned = 32;
        std::vector<const void*> storage;
        std::unordered_map<const void*, std::size_t> places;
        // Neighbouring samples often share a group, so the previous sample's place is tried first
        // and the lookup is skipped when the storage is the same.
        std::size_t last = 0;
        placed.each_run(begin, end, [&](std::size_t at, std::span<const SamplePtr> run) {
            for (const SamplePtr& sample : run) {
                kept.ids[at] = sample->sample_id;
                const void* held = sample->group.constData();
                // The size test covers the first sample of a stretch, when nothing has been listed
                // yet and place 0 does not exist.
                if (last >= storage.size() || storage[last] != held) {
                    // Up to 32 listed texts are scanned in turn; from 33 on the table answers. The
                    // table is filled from the first text onwards, so nothing is missing from it
                    // at the change.
                    if (storage.size() <= kScanned) {
                        last = static_cast<std::size_t>(std::find(storage.begin(), storage.end(), held) - storage.begin());
                    } else {
                        const auto found = places.find(held);
                        last = found == places.end() ? storage.size() : found->second;
                    }
                    if (last == storage.size()) {
                        places.emplace(held, last);
                        storage.push_back(held);
                        // This copy shares the sample's text and keeps its storage alive, so the
                        // address recorded for it cannot be taken over by another text meanwhile.
                        texts.push_back(sample->group);
                    }
                }
                kept.group_of[at++] = static_cast<std::uint32_t>(last);
            }
        });
    });
    std::vector<std::uint32_t> offsets(stretches, 0);
    for (std::size_t stretch = 0; stretch < stretches; ++stretch) {
        // If the first stretch met A and B and the second met B, the offsets are 0 and 2: place 0
        // of the second stretch becomes 2, and the joined list A, B, B has B there.
        offsets[stretch] = static_cast<std::uint32_t>(kept.groups.size());
        for (QString& text : met[stretch]) kept.groups.push_back(std::move(text));
    }
    // Must be split with the same count and number of stretches as the first pass, so that each
    // range gets the offset of the stretch that numbered it.
    run_in_stretches(count, stretches, [&](std::size_t stretch, std::size_t begin, std::size_t end) {
        if (offsets[stretch] == 0) return;
        for (std::size_t at = begin; at < end; ++at) kept.group_of[at] += offsets[stretch];
    });
}

// Takes the samples' groups again without touching the kept legend. Groups changed in the samples
// before this call are then the ones that Discard puts back, so those edits outlive it while the
// legend's styling still returns.
void LegendSchemesPanel::keep_sample_groups()
{
    if (!project || !_baseline || _baseline->id != DEFAULT_LEGEND_SCHEME_ID) return;
    keep_groups_of_samples();
}

// Puts the legend in use back to the baseline and takes a new baseline afterwards, because the
// steps for the default legend may have added categories. Other legends leave the samples' groups
// untouched.
void LegendSchemesPanel::discard_current_changes()
{
    const LegendSchemePtr in_use = active_scheme();
    // The baseline is restored only into the legend it was taken from.
    if (_baseline && _baseline->id == in_use->id) replace_scheme_contents(*in_use, *_baseline);
    if (in_use->id == DEFAULT_LEGEND_SCHEME_ID) {
        QHash<QString, QString> groups;
        groups.reserve(static_cast<qsizetype>(_baseline_groups.ids.size()));
        for (std::size_t at = 0; at < _baseline_groups.ids.size(); ++at)
            groups.insert(_baseline_groups.ids[at], _baseline_groups.groups[_baseline_groups.group_of[at]]);
        // Matched by sample ID: a sample added since the groups were kept is not found and keeps
        // its present group.
        for (const SamplePtr& sample : project->all_samples()) {
            const auto found = groups.constFind(sample->sample_id);
            if (found != groups.constEnd()) sample->group = found.value();
        }
        // The default legend mirrors the project's group styles, which its table edits:
        // they take the saved styling back too, or the next mirroring would undo this.
        if (_baseline && _baseline->id == in_use->id)
            for (const auto& [name, style] : _baseline->category_styles)
                if (project->group_styles.contains(name)) project->group_styles.insert_or_assign(name, style);
        // The order matters: the caches are dropped once groups and styles are back in place, then
        // missing group styles are added, and then the default legend is synchronized from the
        // result.
        project->invalidate_legend_caches();
        project->ensure_group_styles_for_samples();
        // A group typed into the table since is kept, so the legend lists it again.
        project->sync_default_legend_scheme();
    }
    _dirty = false;
    Q_EMIT legend_dirty_changed(false);
    Q_EMIT legend_schemes_changed(_is_view_context ? QStringLiteral("local_legend") : QStringLiteral("classification"),
                                  in_use->id);
    refresh(true);
}

// True means the caller may go on and replace the legend; false means the user cancelled, or began
// to save and did not finish.
bool LegendSchemesPanel::confirm_pending_changes()
{
    return _confirm_abandon_dirty();
}

// What Discard gives back depends on where the categories come from, so the default legend, manual
// legends and legends read from a column are described differently.
QString LegendSchemesPanel::pending_changes_text() const
{
    const LegendSchemePtr in_use = active_scheme();
    // The starting legend is named as the catalogue shows it, in the interface language.
    const QString changed = ui_frame(QStringLiteral("The legend \u2018%1\u2019 has unsaved changes."),
                                     {legend_scheme_display_name(*in_use)});
    // The default legend's categories are the samples' groups, which are data: only the
    // legend's own styling and renames go back.
    QString discarded;
    if (in_use->id == DEFAULT_LEGEND_SCHEME_ID)
        discarded = ui_text(QStringLiteral("Discard gives its colours, symbols and category names back as they were "
                                           "saved; the groups typed into the sample table are kept."));
    else if (in_use->is_manual())
        // A manual legend's categories are its own: the table's Group column writes them.
        discarded = ui_text(QStringLiteral("Discard gives the legend back as it was saved: its colours, symbols and "
                                           "categories, those assigned in the sample table too."));
    else
        discarded = ui_text(QStringLiteral("Discard gives the legend's colours and symbols back as they were saved; "
                                           "the samples' data are kept."));
    return changed + QStringLiteral("\n\n") + discarded;
}

bool LegendSchemesPanel::_confirm_abandon_dirty()
{
    if (!_dirty) return true;
    switch (ask_pending_changes(this, pending_changes_text())) {
    // Saving can fail in its turn, for instance when the name prompt is cancelled; the false is
    // passed on, so the unsaved changes are not abandoned.
    case PendingChangesAnswer::Save: return save_current_legend(false);
    case PendingChangesAnswer::Discard: discard_current_changes(); return true;
    case PendingChangesAnswer::Cancel: break;
    }
    return false;
}

// Asks about pending changes before the dialog opens, since the new legend takes the place of the
// one in use. In a view the new legend is copied into the local one and the project's active
// legend stays; otherwise it becomes the active legend.
void LegendSchemesPanel::create_scheme()
{
    if (!_confirm_abandon_dirty()) return;
    LegendSchemeDialog dialog(project, nullptr, context_samples, this);
    if (!run_legend_dialog(dialog)) return;
    const LegendSchemePtr created = dialog.save_scheme();
    if (_is_view_context && context_scheme) {
        _apply_catalog_scheme_to_local(*created, created->id);
        Q_EMIT legend_schemes_changed(QStringLiteral("local_legend"), context_scheme->id);
    } else {
        set_active_legend_scheme(*project, created->id);
        _selected_scheme_id = created->id;
        Q_EMIT legend_schemes_changed(QStringLiteral("global_scheme"), created->id);
    }
    _dirty = false;
    Q_EMIT legend_dirty_changed(false);
    refresh(true);
}

// No question about pending changes is needed, because the same legend stays in use. The dialog's
// result goes live at once but counts as unsaved, so the baseline from before the edit is still
// there for Discard.
void LegendSchemesPanel::edit_selected_scheme()
{
    const LegendSchemePtr in_use = active_scheme();
    LegendSchemeDialog dialog(project, in_use, context_samples, this);
    if (!run_legend_dialog(dialog)) return;
    dialog.save_scheme();
    mark_dirty();
    Q_EMIT legend_schemes_changed(_is_view_context ? QStringLiteral("local_legend") : QStringLiteral("classification"),
                                  in_use->id);
}

// Returns false, with the legend still unsaved, when the name prompt is cancelled, the name is
// blank, or replacing another legend is refused. A plain save of a catalogue legend asks for no
// name and keeps its ID; saving as, saving from a view and saving the default legend ask for one.
bool LegendSchemesPanel::save_current_legend(bool save_as)
{
    const LegendSchemePtr in_use = active_scheme();
    const bool is_default = in_use->id == DEFAULT_LEGEND_SCHEME_ID;
    QString name = in_use->name;
    if (save_as || _is_view_context || is_default) {
        const std::optional<QString> entered =
            ask_kit_text({.parent = this,
                          .title = ui_text(QStringLiteral("Guardar leyenda")),
                          .label = ui_text(QStringLiteral("Nombre de la leyenda:")),
                          .text = is_default ? QString() : in_use->name});
        if (!entered) return false;
        name = entered->trimmed();
        if (name.isEmpty()) {
            show_titled_warning(this, kTitle, ui_text(QStringLiteral("La leyenda necesita un nombre.")));
            return false;
        }
    }
    LegendSchemePtr replaced;
    const QString folded = casefold(name);
    for (const auto& [id, other] : project->legend_schemes) {
        // Names are compared without regard to case, so "rocks" meets an existing "Rocks". The
        // legend's own entry is passed over by ID, or a plain save would ask to replace itself.
        if (other->id != in_use->id && casefold(other->name) == folded) {
            replaced = other;
            break;
        }
    }
    if (replaced) {
        const QString question = QString::fromUtf8("Ya existe una leyenda llamada \u2018") + replaced->name +
                                 QString::fromUtf8("\u2019. \u00bfDesea reemplazarla?");
        if (!ask_kit_question_default_no(this, kTitle, question)) return false;
    }

    LegendSchemePtr saved;
    if (is_default) {
        // The copy is made from the project's active legend: while a diagram shows the
        // default legend as its own, that is the legend the user sees, not the global one.
        if (project->active_legend_scheme_id != DEFAULT_LEGEND_SCHEME_ID)
            set_active_legend_scheme(*project, DEFAULT_LEGEND_SCHEME_ID);
        saved = create_legend_scheme_from_current_legend(
            *project, name, replaced ? std::optional<QString>(replaced->id) : std::nullopt);
    } else {
        // The target is the legend's own ID for a plain save, the existing entry's ID when a name
        // is taken over, and otherwise an ID built from the name and classification mode. Taking
        // over an ID lets diagrams that refer to it find the new contents.
        QString target = in_use->id;
        if (replaced)
            target = replaced->id;
        else if (save_as || _is_view_context)
            target = stable_project_id(QStringLiteral("legend-scheme"), {name, in_use->classification_mode});
        LegendScheme copy = clone_legend_scheme(*in_use, target, name);
        // The catalogue entry stands by itself: it is neither a local copy of another legend nor
        // the default one, whatever the legend it was cloned from.
        copy.source_scheme_id.reset();
        copy.is_default = false;
        copy.is_legacy_groups_scheme = false;
        saved = make_legend_scheme(std::move(copy));
        // Stores a new object under the ID; in_use still holds the earlier one, which the steps
        // below compare with and may restore.
        project->legend_schemes.insert_or_assign(target, saved);
        update_legend_scheme_categories_for_scheme(*project, *saved, _is_view_context ? samples_or_null(context_samples)
                                                                                      : nullptr);
        // "Save as" leaves the legend that was in use as it was saved last: its unsaved
        // edits now live only in the new legend.
        if (save_as && !_is_view_context && _baseline && _baseline->id == in_use->id && in_use != saved) {
            replace_scheme_contents(*in_use, *_baseline);
            Q_EMIT legend_schemes_changed(QStringLiteral("classification"), in_use->id);
        }
    }

    if (_is_view_context && context_scheme) {
        _local_source_scheme_id = saved->id;
        replace_scheme_contents(*context_scheme, *saved);
        // The local legend keeps the identity it had at the baseline; only its contents come from
        // the saved legend.
        if (_baseline) context_scheme->id = _baseline->id;
        // Set after the contents are replaced, because that copy overwrites the link along with
        // the rest.
        context_scheme->source_scheme_id = saved->id;
        Q_EMIT legend_schemes_changed(QStringLiteral("local_legend"), context_scheme->id);
    } else {
        set_active_legend_scheme(*project, saved->id);
        _selected_scheme_id = saved->id;
        Q_EMIT legend_schemes_changed(QStringLiteral("global_scheme"), saved->id);
    }
    _dirty = false;
    Q_EMIT legend_dirty_changed(false);
    refresh(true);
    return true;
}

// Handles a choice in the list. The local entry and IDs not in the catalogue change nothing. A
// view copies the chosen legend into its own, an isolated diagram only announces the choice, and
// otherwise the project's active legend changes.
void LegendSchemesPanel::activate_selected_scheme()
{
    if (_refreshing) return;
    const QVariant data = scheme_combo->currentData();
    const QString id = data.isValid() ? data.toString() : QString();
    if (id == LOCAL_SCHEME_ITEM) return;
    const auto found = project->legend_schemes.find(id);
    if (found == project->legend_schemes.end()) return;
    // Held by its own pointer, because the question below can save the current legend and so
    // change the catalogue that the iterator points into.
    const LegendSchemePtr chosen = found->second;
    if (!_confirm_abandon_dirty()) {
        // The list already shows the refused choice; the refresh sets it back to the legend still
        // in use and keeps the unsaved state.
        refresh();
        return;
    }
    if (_is_view_context && context_scheme) {
        _apply_catalog_scheme_to_local(*chosen, id);
        Q_EMIT legend_schemes_changed(QStringLiteral("local_legend"), context_scheme->id);
    } else {
        _selected_scheme_id = id;
        // An isolated diagram leaves the project's active legend alone; the receiver of the signal
        // learns which legend the diagram should use.
        if (_isolated) {
            Q_EMIT legend_scope_changed(true, id);
        } else {
            set_active_legend_scheme(*project, id);
            Q_EMIT legend_schemes_changed(QStringLiteral("global_scheme"), id);
        }
    }
    _dirty = false;
    refresh(true);
}

// Fills the view's local legend from a catalogue legend while keeping the local ID. For a manual
// legend the assignments are rebuilt for the view's samples, whose IDs can differ from those the
// source knows. The categories are worked out last, when contents and assignments are in place.
void LegendSchemesPanel::_apply_catalog_scheme_to_local(const LegendScheme& source,
                                                        const std::optional<QString>& source_scheme_id)
{
    if (!context_scheme) return;
    LegendScheme copy = clone_legend_scheme(source, context_scheme->id, source.name);
    copy.source_scheme_id = source_scheme_id;
    if (copy.classification_mode == LEGEND_CLASSIFICATION_MANUAL) {
        auto assignment_of = [&source](const QString& sample_id) -> std::optional<QString> {
            const auto it = source.sample_group_assignments.find(sample_id);
            if (it == source.sample_group_assignments.end()) return std::nullopt;
            return it->second;
        };
        OrderedMap<QString, QString> assignments;
        if (!context_samples) {
            // Without a sample list the IDs already assigned in the local legend say which samples
            // count; the ones the source does not know get an empty category.
            for (const auto& [sample_id, category] : context_scheme->sample_group_assignments)
                assignments.insert_or_assign(sample_id, assignment_of(sample_id).value_or(QString()));
        } else {
            for (const SamplePtr& sample : *context_samples) {
                // A repeated sample ID keeps the assignment found for its first occurrence.
                if (assignments.contains(sample->sample_id)) continue;
                std::optional<QString> category = assignment_of(sample->sample_id);
                if (!category) {
                    // A sample unknown to the source is looked up by the ID stored in its extra
                    // values: if it carries "s7" there and the source assigns s7 to "Basalt", it
                    // gets "Basalt". If that fails too, its category is empty.
                    const auto origin = sample->extra_values.find(kSourceLocalSampleKey);
                    if (origin != sample->extra_values.end() && !origin->second.isEmpty())
                        category = assignment_of(origin->second);
                }
                assignments.insert_or_assign(sample->sample_id, category.value_or(QString()));
            }
        }
        copy.sample_group_assignments = std::move(assignments);
    }
    replace_scheme_contents(*context_scheme, copy);
    _local_source_scheme_id = source_scheme_id;
    update_legend_scheme_categories_for_scheme(*project, *context_scheme, samples_or_null(context_samples));
}

// Switching isolation on sends the legend's ID for this diagram; switching it off sends an invalid
// value, meaning no legend of its own.
void LegendSchemesPanel::_isolation_toggled(bool checked)
{
    if (_refreshing || _is_view_context) return;
    _isolated = checked;
    const QString id = non_empty(_selected_scheme_id) ? *_selected_scheme_id : project->active_legend_scheme_id;
    Q_EMIT legend_scope_changed(_isolated, _isolated ? QVariant(id) : QVariant());
    refresh();
}

// In a view this deletes the catalogue legend that the local one came from, while the local legend
// itself stays in use. Elsewhere it deletes the legend in use. The default legend is refused here
// as well as by the disabled button.
void LegendSchemesPanel::delete_selected_scheme()
{
    const std::optional<QString> id = _is_view_context ? _local_source_scheme_id : std::optional(active_scheme()->id);
    if (!id || id->isEmpty() || *id == DEFAULT_LEGEND_SCHEME_ID) return;
    const auto found = project->legend_schemes.find(*id);
    if (found == project->legend_schemes.end()) return;
    const QString name = found->second->name;
    // Counts the diagrams set to use exactly this legend, so the question can say how many fall
    // back to the global one; diagrams that follow the global legend are not counted.
    int users = 0;
    for (const auto& [instance_id, instance] : project->diagram_instances) {
        if (diagram_legend_mode(*instance) == LEGEND_MODE_SPECIFIC &&
            diagram_specific_legend_scheme_id(*instance) == *id)
            ++users;
    }
    QString question = QString::fromUtf8("\u00bfBorrar la leyenda \u2018") + name + QString::fromUtf8("\u2019?");
    if (users > 0)
        question += QStringLiteral("\n\n") + QString::number(users) +
                    QString::fromUtf8(" diagramas volver\u00e1n a usar la leyenda global.");
    if (!ask_kit_question_default_no(this, kTitle, question)) return;
    const QString deleted = *id;
    delete_legend_scheme(*project, deleted);
    if (_is_view_context) {
        // Without a source the next refresh lists the local legend under its own entry.
        _local_source_scheme_id.reset();
    } else {
        // Read after the deletion, so the panel follows whichever legend the project has active by
        // then.
        _selected_scheme_id = project->active_legend_scheme_id;
        _isolated = false;
    }
    Q_EMIT legend_schemes_changed(QStringLiteral("scheme_deleted"), deleted);
    refresh(true);
}

// Needs a view whose model is the categories table itself; with a proxy in between the cast gives
// null and nothing happens. Of several selected rows only the first is deleted.
void LegendSchemesPanel::delete_selected_category()
{
    auto* view = qobject_cast<QAbstractItemView*>(categories_view);
    auto* model = view ? qobject_cast<GroupsLegendTableModel*>(view->model()) : nullptr;
    QItemSelectionModel* selection = view ? view->selectionModel() : nullptr;
    if (!model || !selection) return;
    const QModelIndexList rows = selection->selectedRows();
    if (rows.isEmpty()) {
        show_kit_information(this, ui_text(QStringLiteral("Seleccione una entrada de la leyenda para eliminar.")));
        return;
    }
    const GroupStyle* style = model->style_at_row(rows.first().row());
    // The category named "Samples" is kept, and the request ends without a message.
    if (!style || style->group_name == QStringLiteral("Samples")) return;
    // Copied, because the deletion below can destroy the record that holds the name.
    const QString category = style->group_name;
    const LegendSchemePtr in_use = active_scheme();
    int count = 0;
    if (in_use->classification_mode == LEGEND_CLASSIFICATION_MANUAL) {
        for (const auto& [sample_id, assigned] : in_use->sample_group_assignments)
            if (assigned.trimmed() == category) ++count;
    }
    if (count > 0) {
        const QString question = QString::number(count) + QString::fromUtf8(" muestras usan \u2018") + category +
                                 QString::fromUtf8("\u2019. Quedar\u00e1n sin clasificaci\u00f3n. \u00bfContinuar?");
        if (!ask_kit_question_default_no(this, kTitle, question)) return;
    }
    if (_is_view_context && context_scheme)
        delete_legend_scheme_category_for_scheme(*project, *context_scheme, category, false,
                                                 samples_or_null(context_samples));
    else
        delete_legend_scheme_category(*project, in_use->id, category);
    // The deletion is an unsaved edit like the others: the baseline still has the category, and
    // Discard can bring it back.
    mark_dirty();
    Q_EMIT legend_schemes_changed(_is_view_context ? QStringLiteral("local_legend") : QStringLiteral("classification"),
                                  in_use->id);
}

}  // namespace varonite

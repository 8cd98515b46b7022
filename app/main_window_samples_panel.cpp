// The samples panel's tabs, sheet navigation and panel modes (docked, floating,
// hidden), the per-context record of that state, and the layout diagnostics switch.

#include "app/main_window.h"

#include "core/flag_guard.h"

#include "app/sample_table_state.h"
#include "app/sample_table_view.h"
#include "app/samples_panel_widgets.h"
#include "core/project.h"
#include "core/sample_filters.h"
#include "core/table_filters.h"
#include "core/value_conversions.h"
#include "ui/pages/diagram_page.h"
#include "ui/table/geochem_table.h"
#include "ui/panels/grouped_diagram_tabs.h"
#include "ui/panels/legend_schemes.h"
#include "ui/kit/polygon_style_panel.h"
#include "ui/views/resizable_diagram_view.h"
#include "ui/kit/performance.h"
#include "ui/kit/ui_text.h"
#include "ui/panels/views_panel.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>

namespace varonite {

namespace {

// Switches the samples table between one merged table and one table per sheet, and moves the panel
// between a splitter, an overlay and a hidden state. Both table modes work through table_view,
// table_model, active_sheet_dataset_id and sheet_tab_offset, which _rebuild_sample_table_tabs
// brings into line with the context's datasets and which tab and ribbon clicks then repoint.
// Docking and floating move the same diagram area and table panel between the pages of
// central_stack and the overlay host. Changes of mode or placement are written to a record held by
// the applied view instance or by the project. An unforced page change stores the outgoing record
// before the incoming one is read, and guard flags keep changes made by code from being taken for
// user actions.
const QString kSamplesKey = QStringLiteral("__samples__");

QString flag_text(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

// The caller's default applies just to an absent key, so each setting picks its own:
// samples_panel_visible is read with true, the overlay flag with false. A key that is present goes
// through truth_value and does not fall back to `missing`.
bool record_truth(const Record* value, bool missing) { return value ? truth_value(*value) : missing; }

// An integer that is not a flag (a float such as 2.0 is not an integer here).
std::optional<long long> record_integer(const Record* value)
{
    if (!value || !value->is_number_integer()) return std::nullopt;
    if (value->is_number_unsigned()) {
        const auto u = value->get<unsigned long long>();
        // An unsigned value above the signed maximum saturates instead of wrapping to a negative
        // number: 18446744073709551615 becomes 9223372036854775807, not -1. The clamps and the
        // positive-size test in _sync_samples_panel_ui_state then still see a large number.
        return u > static_cast<unsigned long long>(std::numeric_limits<long long>::max())
                   ? std::numeric_limits<long long>::max()
                   : static_cast<long long>(u);
    }
    return value->get<long long>();
}

const char* kActiveRibbonStyle =
    "QPushButton { background-color: #bfdbfe; border: 1px solid #1d4ed8; border-bottom: 2px solid #1d4ed8; "
    "padding: 4px 10px; font-weight: 600; }";
const char* kInactiveRibbonStyle = "QPushButton { background-color: #e8f2ff; border: 1px solid #bfdbfe; "
                                   "padding: 4px 10px; } QPushButton:hover { background-color: #dbeafe; }";

// _dataset_tab_label compares this text to find sheets that share a name, so the fallback order
// (sheet name, dataset name, id) decides both what a button says and which buttons need a suffix.
QString base_sheet_label(const Dataset& dataset)
{
    if (!dataset.source_sheet_name.isEmpty()) return dataset.source_sheet_name;
    if (!dataset.name.isEmpty()) return dataset.name;
    return dataset.id;
}

// An empty result means the dataset has neither a file name nor a path. The tab label then gets no
// source suffix, and datasets without a source count as having the same one.
QString source_sheet_label(const Dataset& dataset)
{
    if (!dataset.source_file_name.isEmpty()) return dataset.source_file_name;
    const QString path = dataset.source_path;
    if (path.isEmpty()) return {};
    // Both separators are searched because a path may contain either, and the later one wins. For
    // "C:\data/a.xlsx" the cut is 7 and the result "a.xlsx". With no separator both searches give
    // -1, so mid(0) returns the whole path.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

// Cuts to `keep` code points plus "..." when the text has more than `limit` of them.
QString shortened(const QString& text, int limit, int keep)
{
    // Counting UCS-4 points instead of UTF-16 units keeps the cut from splitting a surrogate pair.
    // `keep` must not exceed `limit`, since that many points are read from the buffer. With 28 and
    // 25, a name of 28 points stays whole, while one of 29 becomes 25 points plus three dots,
    // again 28 long.
    const QList<uint> points = text.toUcs4();
    if (points.size() <= limit) return text;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), keep) + QStringLiteral("...");
}

// The largest offset allowed is the one whose window ends on the last sheet. If five tabs fit, 12
// sheets allow 0 to 7, so 9 becomes 7 and -2 becomes 0. With three sheets the inner max gives 0,
// and any offset becomes 0.
int clamped_offset(int offset, int count)
{
    return std::max(0, std::min(offset, std::max(0, count - MAX_VISIBLE_SHEET_TABS)));
}

}  // namespace

// ---- tab roles, the sheet window and its labels ----------------------------------------

QPair<QString, std::optional<QString>> VaroniteMainWindow::_tab_role_for_index(int index) const
{
    // An index without an entry yields an empty role and no dataset. The tab slots do nothing for
    // such a role, and the log records print it as "unknown".
    return _sample_panel_tab_roles.value(index, {QString(), std::nullopt});
}

// Tab positions differ by mode: Legend Schemes is tab 0 in split mode and tab 1 in unified mode,
// after Samples. Code that wants a certain tab should therefore ask by role. The result -1 can be
// passed on, as _set_sample_tabs_current_index ignores negative indexes.
int VaroniteMainWindow::_tab_index_for_role(const QString& role) const
{
    if (!table_tabs) return -1;
    for (int index = 0; index < table_tabs->count(); ++index)
        if (_sample_panel_tab_roles.contains(index) && _sample_panel_tab_roles.value(index).first == role)
            return index;
    return -1;
}

std::vector<DatasetPtr> VaroniteMainWindow::_visible_sheet_datasets()
{
    const std::vector<DatasetPtr> datasets = _current_sample_context_datasets();
    const int count = static_cast<int>(datasets.size());
    // The clamped value is written back, so asking for the visible sheets also repairs an offset
    // that was restored from a record or left too high after datasets went away. If five tabs fit,
    // seven datasets with offset 4 give offset 2 and the datasets at positions 2 to 6. With no
    // datasets both iterators are begin() and the result is empty.
    sheet_tab_offset = clamped_offset(sheet_tab_offset, count);
    const int end = std::min(count, sheet_tab_offset + MAX_VISIBLE_SHEET_TABS);
    return {datasets.begin() + sheet_tab_offset, datasets.begin() + end};
}

QStringList VaroniteMainWindow::_visible_sheet_dataset_ids()
{
    QStringList ids;
    for (const DatasetPtr& dataset : _visible_sheet_datasets()) ids.append(dataset->id);
    return ids;
}

// A label depends on the other datasets in the context, so it can change when one is added or
// removed. A name used once stands alone, a shared name gets its source, and a shared name with a
// shared source also gets a number. Three sheets called "Data", two from a.xlsx and one from
// b.xlsx, become "Data - a.xlsx (1)", "Data - a.xlsx (2)" and "Data - b.xlsx".
QString VaroniteMainWindow::_dataset_tab_label(const Dataset& dataset) const
{
    const QString base = base_sheet_label(dataset);
    std::vector<const Dataset*> matching;
    for (const DatasetPtr& other : _current_sample_context_datasets())
        if (other && base_sheet_label(*other) == base) matching.push_back(other.get());
    if (matching.size() <= 1) return shortened(base, 28, 25);
    const QString source = source_sheet_label(dataset);
    QString candidate = source.isEmpty() ? base : base + QStringLiteral(" - ") + source;
    std::vector<const Dataset*> identical;
    for (const Dataset* other : matching)
        if (source_sheet_label(*other) == source) identical.push_back(other);
    if (identical.size() > 1) {
        // The search compares addresses, so `dataset` has to be the object the context holds; a
        // copy would not be found and would be numbered 1. Numbers follow the order of the
        // context's datasets.
        const auto found = std::find(identical.begin(), identical.end(), &dataset);
        const long position = found == identical.end() ? 1 : static_cast<long>(found - identical.begin()) + 1;
        candidate += QStringLiteral(" (") + QString::number(position) + QLatin1Char(')');
    }
    return shortened(candidate, 44, 41);
}

void VaroniteMainWindow::_update_sheet_nav_controls()
{
    // The ribbon needs split mode and at least two sheets, the arrows also more sheets than fit.
    // If five fit out of seven, offset 0 enables just the next arrow, offset 1 both, and offset 2
    // just the previous one. The offset is read as it stands, so it must have been clamped before
    // this runs.
    const int count = static_cast<int>(_current_sample_context_datasets().size());
    const bool ribbon = table_view_mode == QLatin1String(TABLE_VIEW_SPLIT) && count > 1;
    const bool overflow = ribbon && count > MAX_VISIBLE_SHEET_TABS;
    if (sheet_nav_widget) sheet_nav_widget->setVisible(ribbon);
    if (sheet_prev_button) {
        sheet_prev_button->setVisible(overflow);
        sheet_prev_button->setEnabled(overflow && sheet_tab_offset > 0);
    }
    if (sheet_next_button) {
        sheet_next_button->setVisible(overflow);
        sheet_next_button->setEnabled(overflow && sheet_tab_offset + MAX_VISIBLE_SHEET_TABS < count);
    }
}

void VaroniteMainWindow::_apply_sheet_tab_styles()
{
    if (table_tabs) table_tabs->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 5px 10px; }"));
}

// ---- the sheet ribbon ---------------------------------------------------------------------

void VaroniteMainWindow::_clear_sheet_ribbon_buttons()
{
    if (sheet_ribbon_button_layout) {
        // takeAt hands over the layout item but not the widget inside it, so the two are disposed
        // of separately. The stretch at the end of the row is an item without a widget and needs
        // just the delete.
        while (sheet_ribbon_button_layout->count() > 0) {
            QLayoutItem* item = sheet_ribbon_button_layout->takeAt(0);
            // Deferred: the rebuild may run from the clicked button's own signal.
            if (QWidget* widget = item->widget()) {
                // deleteLater leaves the old button alive until the event loop runs again, so
                // without hiding it could still be seen next to its replacement.
                widget->hide();
                widget->deleteLater();
            }
            delete item;
        }
    }
    // The list holds plain pointers to buttons that are now waiting for deletion. It has to be
    // empty before anything restyles or summarises the ribbon.
    sheet_ribbon_buttons.clear();
}

void VaroniteMainWindow::_style_sheet_ribbon_button(QPushButton* button, bool active)
{
    // setChecked has no effect on a button that is not checkable, so this has to come first.
    button->setCheckable(true);
    button->setChecked(active);
    button->setStyleSheet(QString::fromLatin1(active ? kActiveRibbonStyle : kInactiveRibbonStyle));
}

// A click on a checkable button flips its own checked state before any handler runs. Restyling the
// whole list makes the buttons follow active_sheet_dataset_id again, also when the user clicked
// the sheet that was already active and its button had just unchecked itself.
void VaroniteMainWindow::_refresh_sheet_ribbon_button_styles()
{
    for (const auto& [dataset_id, button] : std::as_const(sheet_ribbon_buttons))
        _style_sheet_ribbon_button(button, active_sheet_dataset_id && dataset_id == *active_sheet_dataset_id);
}

void VaroniteMainWindow::_rebuild_sheet_ribbon(const QString& reason)
{
    if (performance_debug())
        log_performance(QStringLiteral("sample sheet ribbon rebuild enter"), 0.0,
                        {{"reason", reason},
                         {"split_mode", table_view_mode},
                         {"visible_window_start", sheet_tab_offset},
                         {"active_sheet_dataset_id", active_sheet_dataset_id.value_or(QString())},
                         {"mapping_before", _sheet_ribbon_mapping_summary()}});
    // Clearing comes before the early return below, so that leaving split mode or dropping to a
    // single sheet also removes the old buttons.
    _clear_sheet_ribbon_buttons();
    if (table_view_mode != QLatin1String(TABLE_VIEW_SPLIT) || _current_sample_context_datasets().size() <= 1) {
        if (sheet_nav_widget) sheet_nav_widget->hide();
        return;
    }
    for (const DatasetPtr& dataset : _visible_sheet_datasets()) {
        auto* button = new QPushButton(_dataset_tab_label(*dataset), sheet_ribbon_button_row);
        const QString first_line = dataset->source_sheet_name.isEmpty() ? dataset->name : dataset->source_sheet_name;
        const QString provenance = !dataset->source_path.isEmpty()        ? dataset->source_path
                                   : !dataset->source_file_name.isEmpty() ? dataset->source_file_name
                                                                          : dataset->name;
        button->setToolTip(first_line + QLatin1Char('\n') + provenance + QStringLiteral("\nID: ") + dataset->id);
        // The handlers capture the id, not the dataset, and look it up again when they run. A
        // button therefore does not keep a dataset alive, and one whose dataset has left the
        // context in the meantime does nothing.
        const QString dataset_id = dataset->id;
        connect(button, &QPushButton::clicked, this, [this, dataset_id] { _sheet_ribbon_dataset_clicked(dataset_id); });
        button->setContextMenuPolicy(Qt::CustomContextMenu);
        // The captured button is also the sender of the signal, so this handler cannot run after
        // the button has been destroyed.
        connect(button, &QPushButton::customContextMenuRequested, this, [this, dataset_id, button](const QPoint& pos) {
            show_sheet_search_context_menu(dataset_id, button, pos);
        });
        _style_sheet_ribbon_button(button, active_sheet_dataset_id && dataset_id == *active_sheet_dataset_id);
        sheet_ribbon_buttons.append({dataset_id, button});
        if (sheet_ribbon_button_layout) sheet_ribbon_button_layout->addWidget(button);
    }
    // The stretch takes up the spare width, which keeps the buttons together at the start of the
    // row instead of spreading them out.
    if (sheet_ribbon_button_layout) sheet_ribbon_button_layout->addStretch(1);
    // This follows the loop because _visible_sheet_datasets may have clamped sheet_tab_offset, and
    // the arrows are enabled from that value.
    _update_sheet_nav_controls();
    if (performance_debug())
        log_performance(QStringLiteral("sample sheet ribbon rebuild"), 0.0,
                        {{"reason", reason},
                         {"split_mode", table_view_mode},
                         {"visible_window_start", sheet_tab_offset},
                         {"active_sheet_dataset_id", active_sheet_dataset_id.value_or(QString())},
                         {"mapping_after", _sheet_ribbon_mapping_summary()}});
}

void VaroniteMainWindow::_sheet_ribbon_dataset_clicked(const QString& dataset_id)
{
    const double started = performance_clock_seconds();
    if (performance_debug())
        log_performance(QStringLiteral("sample sheet ribbon clicked"), 0.0,
                        {{"dataset_id", dataset_id},
                         {"active_sheet_before", active_sheet_dataset_id.value_or(QString())},
                         {"mapping", _sheet_ribbon_mapping_summary()}});
    _activate_sheet_tab(dataset_id, false, QStringLiteral("sheet_ribbon"));
    _log_sample_tab_perf(QStringLiteral("sample sheet ribbon click"), started, QStringLiteral("sheet_ribbon"),
                         {{QStringLiteral("dataset_id"), dataset_id}});
}

// Entries read position, dataset id, button text and state, for example "0:ds1:Data:active |
// 1:ds2:Notes:inactive". The position counts within the visible window, so it is not the dataset's
// place in the context once the window has been shifted.
QString VaroniteMainWindow::_sheet_ribbon_mapping_summary() const
{
    QStringList items;
    int index = 0;
    for (const auto& [dataset_id, button] : sheet_ribbon_buttons) {
        const bool active = active_sheet_dataset_id && dataset_id == *active_sheet_dataset_id;
        items.append(QString::number(index++) + QLatin1Char(':') + dataset_id + QLatin1Char(':') + button->text() +
                     QLatin1Char(':') + (active ? QStringLiteral("active") : QStringLiteral("inactive")));
    }
    return items.join(QStringLiteral(" | "));
}

// Entries read tab index, tab text and role, followed by a dataset id when the tab has a non-empty
// one. Without a tab bar the summary is an empty string.
QString VaroniteMainWindow::_sample_tab_mapping_summary() const
{
    QStringList items;
    if (!table_tabs) return {};
    for (int index = 0; index < table_tabs->count(); ++index) {
        const auto [role, dataset_id] = _tab_role_for_index(index);
        QString item = QString::number(index) + QLatin1Char(':') + table_tabs->tabText(index) + QLatin1Char(':') +
                       (role.isEmpty() ? QStringLiteral("unknown") : role);
        if (dataset_id && !dataset_id->isEmpty()) item += QLatin1Char(':') + *dataset_id;
        items.append(item);
    }
    return items.join(QStringLiteral(" | "));
}

void VaroniteMainWindow::_log_sample_tab_perf(const QString& label, double started, const QString& reason,
                                              const std::vector<std::pair<QString, QVariant>>& details)
{
    // Leaving here keeps the walk over the context's datasets, needed for the sample total below,
    // out of normal runs where the debug switch is off.
    if (!performance_debug()) return;
    const std::vector<DatasetPtr> datasets = _current_sample_context_datasets();
    long long samples = 0;
    for (const DatasetPtr& dataset : datasets) samples += static_cast<long long>(dataset->samples.size());
    const DatasetPtr active = _dataset_for_id(active_sheet_dataset_id);
    std::vector<PerformanceDetail> record = {
        {"reason", reason},
        {"mode", table_view_mode},
        {"datasets", static_cast<long long>(datasets.size())},
        {"samples", samples},
        {"active_dataset", active_sheet_dataset_id.value_or(QString())},
        {"active_rows", active ? static_cast<long long>(active->samples.size()) : 0LL},
        {"visible_tabs", std::min<long long>(MAX_VISIBLE_SHEET_TABS, static_cast<long long>(datasets.size()))},
        {"tab_offset", sheet_tab_offset},
        {"columns", table_model ? static_cast<long long>(table_model->columns().size()) : 0LL}};
    for (const auto& [key, value] : details) {
        // Bool, int and long long details keep their type in the log. A QVariant of another type
        // is written as its text, so a double, for instance, arrives as a string.
        PerformanceDetail detail = value.typeId() == QMetaType::Bool ? PerformanceDetail(key, value.toBool())
                                   : value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong
                                       ? PerformanceDetail(key, value.toLongLong())
                                       : PerformanceDetail(key, value.toString());
        // A detail whose key matches one of the standard fields replaces that field, so a key does
        // not appear twice in a record. Passing "active_rows", for example, overrides the count
        // computed above.
        const auto existing = std::find_if(record.begin(), record.end(),
                                           [&key](const PerformanceDetail& d) { return d.key == key; });
        if (existing != record.end())
            *existing = detail;
        else
            record.push_back(detail);
    }
    log_performance(label, performance_clock_seconds() - started, record);
}

// ---- the tab bar ---------------------------------------------------------------------------

void VaroniteMainWindow::_set_sample_tabs_current_index(int index, const QString& function, const QString& reason)
{
    if (performance_debug()) {
        const auto [role, dataset_id] = _tab_role_for_index(index);
        const int current = table_tabs ? table_tabs->currentIndex() : -1;
        log_performance(QStringLiteral("sample tabs setCurrentIndex request"), 0.0,
                        {{"function", function},
                         {"requested_index", index},
                         {"requested_text", table_tabs ? table_tabs->tabText(index) : QString()},
                         {"requested_role", role.isEmpty() ? QStringLiteral("unknown") : role},
                         {"requested_dataset_id", dataset_id.value_or(QString())},
                         {"reason", reason},
                         {"current_index_before", current},
                         {"current_text_before", table_tabs ? table_tabs->tabText(current) : QString()},
                         {"active_sheet_before", active_sheet_dataset_id.value_or(QString())},
                         {"mapping", _sample_tab_mapping_summary()}});
    }
    // A role that has no tab arrives here as -1 and leaves the current tab as it is. A real change
    // makes the tab bar report it, so a caller that does not want the slots to act sets
    // _setting_sample_table_current_tab around the call.
    if (!table_tabs || index < 0) return;
    table_tabs->setCurrentIndex(index);
}

void VaroniteMainWindow::_set_sample_tabs_current_role(const QString& role, const QString& function,
                                                       const QString& reason)
{
    _set_sample_tabs_current_index(_tab_index_for_role(role), function, reason);
}

void VaroniteMainWindow::_activate_fixed_tab(const QString& role, const QString& origin)
{
    (void)origin;
    const bool unified = table_view_mode == QLatin1String(TABLE_VIEW_UNIFIED);
    if (role != QLatin1String(SAMPLE_TAB_ROLE_LEGEND_SCHEMES) && role != QLatin1String(SAMPLE_TAB_ROLE_VIEWS)) return;
    // The table pointers move to the mode's own table although the page about to be shown is not a
    // table, so code that goes through table_view still reaches the samples.
    // active_sheet_dataset_id is left alone, which lets a later ribbon click bring the same sheet
    // back without loading it again.
    table_view = unified ? unified_table_view : split_table_view;
    table_model = unified ? unified_table_model : split_table_model;
    if (!sample_content_stack) return;
    if (role == QLatin1String(SAMPLE_TAB_ROLE_LEGEND_SCHEMES))
        sample_content_stack->setCurrentWidget(legend_schemes_panel);
    else
        sample_content_stack->setCurrentWidget(views_panel);
}

void VaroniteMainWindow::_sample_table_tab_changed(int index)
{
    // Removing, adding or selecting tabs from code also changes the current index, and an emptied
    // tab bar reports -1. The two flags and the sign test let those changes pass without switching
    // tables.
    if (index < 0 || _rebuilding_sample_table_tabs || _setting_sample_table_current_tab) return;
    const double started = performance_clock_seconds();
    const QString role = _tab_role_for_index(index).first;
    if (role == QLatin1String(SAMPLE_TAB_ROLE_SAMPLES)) {
        _set_active_sample_table(kSamplesKey);
        sync_table_selection_to_ids(false);
        _log_sample_tab_perf(QStringLiteral("sample table active tab changed"), started, QStringLiteral("tab_changed"),
                             {{QStringLiteral("key"), kSamplesKey}});
        return;
    }
    if (role == QLatin1String(SAMPLE_TAB_ROLE_LEGEND_SCHEMES) || role == QLatin1String(SAMPLE_TAB_ROLE_VIEWS)) {
        _activate_fixed_tab(role, QStringLiteral("currentChanged"));
        _log_sample_tab_perf(QStringLiteral("sample fixed tab changed"), started, QStringLiteral("currentChanged"),
                             {{QStringLiteral("role"), role}});
    }
}

// Unlike currentChanged, tabBarClicked is also emitted when the clicked tab is already the current
// one. Split mode depends on that: a sheet opened from the ribbon can leave Legend Schemes or
// Views as the current tab, and clicking it again still has to bring its page back. A click on
// another tab can run both slots, which is harmless because repeating these steps gives the same
// state.
void VaroniteMainWindow::_sample_table_tab_clicked(int index)
{
    if (index < 0 || _rebuilding_sample_table_tabs || _setting_sample_table_current_tab) return;
    const double started = performance_clock_seconds();
    const QString role = _tab_role_for_index(index).first;
    if (role == QLatin1String(SAMPLE_TAB_ROLE_SAMPLES)) {
        _set_active_sample_table(kSamplesKey);
        sync_table_selection_to_ids(false);
        _log_sample_tab_perf(QStringLiteral("sample table tab clicked"), started, QStringLiteral("tabBarClicked"),
                             {{QStringLiteral("key"), kSamplesKey}});
        return;
    }
    if (role == QLatin1String(SAMPLE_TAB_ROLE_LEGEND_SCHEMES) || role == QLatin1String(SAMPLE_TAB_ROLE_VIEWS)) {
        _activate_fixed_tab(role, QStringLiteral("tabBarClicked"));
        _log_sample_tab_perf(QStringLiteral("sample fixed tab clicked"), started, QStringLiteral("tabBarClicked"),
                             {{QStringLiteral("role"), role}});
    }
}

// Brings tabs, ribbon, models and active table into line with table_view_mode and the context's
// datasets. Callers set the mode, active sheet and offset first, and the rebuild may correct all
// three: split mode with fewer than two datasets turns into unified mode, a sheet that is gone is
// replaced by the first one, and the window moves until it contains the active sheet.
void VaroniteMainWindow::_rebuild_sample_table_tabs(const QString& reason, bool refresh_columns, bool sync_selection,
                                                    bool update_split_dataset)
{
    if (!table_tabs) return;
    const double started = performance_clock_seconds();
    // Read before the models are touched, because a model reset clears the selection of the view
    // showing it. The ids that are still listed are put back near the end.
    const QSet<QString> selection_before = _current_selection_ids();
    const std::vector<DatasetPtr> datasets = _current_sample_context_datasets();
    const std::optional<QString> active_before = active_sheet_dataset_id;
    // The tables are laid out once, after their models are reset and their columns set.
    std::optional<SampleTableView::QuietColumns> quiet_unified(std::in_place, unified_table_view);
    std::optional<SampleTableView::QuietColumns> quiet_split(std::in_place, split_table_view);
    {
        // Taking tabs out and adding new ones moves the current index several times. With the tab
        // bar's signals blocked and the flag set, none of these passing states activates a table.
        const QSignalBlocker blocker(table_tabs);
        FlagGuard rebuilding(_rebuilding_sample_table_tabs);
        // Roles are keyed by tab position, so an entry left over from the other mode would give a
        // new tab the wrong role.
        _sample_panel_tab_roles.clear();
        while (table_tabs->count() > 0) table_tabs->removeTab(0);
        // Starting again from the unified entry drops the ids of sheets shown earlier. They all
        // pointed at the one split table, which is registered again below for the active sheet
        // alone.
        sample_table_views = {{kSamplesKey, unified_table_view}};
        sample_table_models = {{kSamplesKey, unified_table_model}};
        // In split mode the unified model is loaded again just when the columns are to be
        // refreshed, which spares a sheet rebuild the cost of loading all datasets. In unified
        // mode it is loaded on each rebuild.
        if (table_view_mode != QLatin1String(TABLE_VIEW_SPLIT) || refresh_columns) {
            unified_table_model->set_hide_dataset_column(false);
            unified_table_model->set_datasets(datasets, {.emit_samples_changed = false, .rebuild_columns = refresh_columns});
        }
        table_view = unified_table_view;
        table_model = unified_table_model;
        const auto add_fixed_tab = [this](const QString& text, const char* role) {
            const int index = table_tabs->addTab(ui_text(text));
            _sample_panel_tab_roles.insert(index, {QString::fromLatin1(role), std::nullopt});
        };

        if (table_view_mode == QLatin1String(TABLE_VIEW_SPLIT) && datasets.size() > 1) {
            table_tabs->setVisible(true);
            add_fixed_tab(QStringLiteral("Legend Schemes"), SAMPLE_TAB_ROLE_LEGEND_SCHEMES);
            add_fixed_tab(QStringLiteral("Views"), SAMPLE_TAB_ROLE_VIEWS);
            const QStringList window_ids = _visible_sheet_dataset_ids();
            // A missing, empty or vanished active sheet falls back to the first dataset. The split
            // model then still holds other rows, so it has to be loaded even when the caller
            // passed false for update_split_dataset.
            if (!active_sheet_dataset_id || active_sheet_dataset_id->isEmpty() ||
                !_dataset_for_id(active_sheet_dataset_id)) {
                active_sheet_dataset_id = datasets.front()->id;
                update_split_dataset = true;
            }
            // When the active sheet lies outside the window, the window moves to start at it, or
            // as close as the end of the list permits. If five tabs fit and there are 12 sheets,
            // position 9 gives offset 7, and the window 7 to 11 contains it. This must precede the
            // ribbon rebuild, which makes buttons for the window only.
            if (!window_ids.contains(*active_sheet_dataset_id)) {
                for (size_t position = 0; position < datasets.size(); ++position)
                    if (datasets[position]->id == *active_sheet_dataset_id) {
                        sheet_tab_offset = clamped_offset(static_cast<int>(position), static_cast<int>(datasets.size()));
                        break;
                    }
            }
            const DatasetPtr active = _dataset_for_id(active_sheet_dataset_id);
            if (update_split_dataset && active) {
                const double load_started = performance_clock_seconds();
                split_table_model->set_hide_dataset_column(true);
                split_table_model->set_dataset(active, {.emit_samples_changed = false, .rebuild_columns = false});
                _log_sample_tab_perf(QStringLiteral("sample sheet active dataset filter"), load_started, reason,
                                     {{QStringLiteral("rows"), static_cast<long long>(active->samples.size())}});
            }
            // _set_active_sample_table below finds its view and model through these maps and does
            // nothing for an unknown key, so the sheet has to be registered before it is
            // activated.
            sample_table_views.insert(*active_sheet_dataset_id, split_table_view);
            sample_table_models.insert(*active_sheet_dataset_id, split_table_model);
            _rebuild_sheet_ribbon(reason);
            FlagGuard setting(_setting_sample_table_current_tab);
            _set_active_sample_table(*active_sheet_dataset_id);
            if (sample_content_stack) sample_content_stack->setCurrentWidget(split_table_view);
            _refresh_sheet_ribbon_button_styles();
        } else {
            // Written back even when split mode was asked for, so that a later store records the
            // mode on screen. The sheet id and the offset have no meaning in unified mode and go
            // with it.
            table_view_mode = QString::fromLatin1(TABLE_VIEW_UNIFIED);
            active_sheet_dataset_id.reset();
            sheet_tab_offset = 0;
            // With the mode already set to unified, this call just removes the old buttons and
            // hides the navigation row.
            _rebuild_sheet_ribbon(reason);
            add_fixed_tab(QStringLiteral("Samples"), SAMPLE_TAB_ROLE_SAMPLES);
            add_fixed_tab(QStringLiteral("Legend Schemes"), SAMPLE_TAB_ROLE_LEGEND_SCHEMES);
            add_fixed_tab(QStringLiteral("Views"), SAMPLE_TAB_ROLE_VIEWS);
            unified_table_model->set_hide_dataset_column(false);
            _set_active_sample_table(kSamplesKey);
            FlagGuard setting(_setting_sample_table_current_tab);
            _set_sample_tabs_current_role(QString::fromLatin1(SAMPLE_TAB_ROLE_SAMPLES),
                                          QStringLiteral("_rebuild_sample_table_tabs"),
                                          reason + QStringLiteral(":unified_samples"));
            _update_sheet_nav_controls();
        }
        // Shared by both branches and placed after them, when the datasets have been handed to the
        // models and the active table is settled.
        _apply_table_filter_context_to_models();
    }
    _apply_sheet_tab_styles();
    if (refresh_columns && diagram_tabs) refresh_table_columns();
    // The quiet period ends here instead of at the end of the method, after the column refresh and
    // before the selection is restored and synced.
    quiet_unified.reset();
    quiet_split.reset();
    // The selection keeps the ids the table still lists; asking the model row by row
    // costs the selection's size, not the table's.
    QSet<QString> still_listed;
    // Without a listing model the set stays empty, and the selection is then replaced by an empty
    // one.
    if (const GeochemTableModel* listing = _all_samples_table_model())
        for (const QString& id : selection_before)
            if (listing->row_for_sample_id(id) >= 0) still_listed.insert(id);
    _set_current_selection_ids(still_listed);
    if (sync_selection) sync_table_selection_to_ids(false);
    _log_sample_tab_perf(QStringLiteral("sample sheet tab rebuild"), started, reason,
                         {{QStringLiteral("refresh_columns"), refresh_columns},
                          {QStringLiteral("sync_selection"), sync_selection},
                          {QStringLiteral("update_split_dataset"), update_split_dataset},
                          {QStringLiteral("split_mode"), table_view_mode},
                          {QStringLiteral("visible_window_start"), sheet_tab_offset},
                          {QStringLiteral("active_sheet_before"), active_before.value_or(QString())},
                          {QStringLiteral("active_sheet_after"), active_sheet_dataset_id.value_or(QString())},
                          {QStringLiteral("current_index_after"), table_tabs->currentIndex()},
                          {QStringLiteral("mapping_after"), _sample_tab_mapping_summary()}});
}

// ---- sheets and table switching ---------------------------------------------------------------

void VaroniteMainWindow::_set_active_sample_table(const QString& key)
{
    // The key is either kSamplesKey for the unified table or a dataset id for the split table.
    // Both lookups give null for an unknown key and the method leaves at once, so view, model and
    // active sheet change together or not at all. This does not load rows: for a dataset id, the
    // split model must already hold that sheet.
    SampleTableView* view = sample_table_views.value(key);
    GeochemTableModel* model = sample_table_models.value(key);
    if (!view || !model) return;
    table_view = view;
    table_model = model;
    if (key == kSamplesKey)
        active_sheet_dataset_id.reset();
    else
        active_sheet_dataset_id = key;
    if (sample_content_stack) sample_content_stack->setCurrentWidget(view);
}

// All sheets share one split view and one split model, so changing sheets means loading other rows
// into that model, with the columns kept as they are. An unknown id returns false before anything
// has changed. Selecting rows is left to the caller, since this method does not sync the
// selection.
bool VaroniteMainWindow::_set_split_table_dataset(const QString& dataset_id, const QString& reason)
{
    const DatasetPtr dataset = _dataset_for_id(dataset_id);
    if (!dataset) return false;
    const double started = performance_clock_seconds();
    {
        // A model reset must not narrow the context's selection to this sheet.
        FlagGuard syncing(_syncing_selection);
        split_table_model->set_hide_dataset_column(true);
        split_table_model->set_dataset(dataset, {.emit_samples_changed = false, .rebuild_columns = false});
    }
    sample_table_views.insert(dataset_id, split_table_view);
    sample_table_models.insert(dataset_id, split_table_model);
    table_view = split_table_view;
    table_model = split_table_model;
    active_sheet_dataset_id = dataset_id;
    if (sample_content_stack) sample_content_stack->setCurrentWidget(split_table_view);
    // A tab bar with tabs keeps a current tab; the slot ignores the request either way.
    if (table_tabs) table_tabs->setCurrentIndex(-1);
    // The styles are derived from active_sheet_dataset_id, so this has to come after the
    // assignment above.
    _refresh_sheet_ribbon_button_styles();
    _log_sample_tab_perf(QStringLiteral("sample sheet active dataset filter"), started, reason,
                         {{QStringLiteral("dataset_id"), dataset_id},
                          {QStringLiteral("rows"), static_cast<long long>(dataset->samples.size())}});
    return true;
}

bool VaroniteMainWindow::_activate_dataset_table_tab(const std::optional<QString>& dataset_id, bool scroll_to_selection)
{
    const double started = performance_clock_seconds();
    // Unified mode, a missing or empty id and, below, an id outside the context return false with
    // nothing changed. True means that the sheet is now the active table.
    if (table_view_mode != QLatin1String(TABLE_VIEW_SPLIT) || !dataset_id || dataset_id->isEmpty()) return false;
    const std::vector<DatasetPtr> datasets = _current_sample_context_datasets();
    int position = -1;
    for (size_t i = 0; i < datasets.size(); ++i)
        if (datasets[i]->id == *dataset_id) {
            position = static_cast<int>(i);
            break;
        }
    if (position < 0) return false;
    const int count = static_cast<int>(datasets.size());
    // A sheet that already has a button is switched without rebuilding the ribbon. The window
    // excludes its end: if five tabs fit and the offset is 2, positions 2 to 6 are handled here
    // and position 7 goes on to the code below.
    if (sheet_tab_offset <= position && position < sheet_tab_offset + MAX_VISIBLE_SHEET_TABS) {
        // Another sheet has to be loaded into the shared model. The active sheet is just shown
        // again if it is registered, and loaded if the id was set before the split table received
        // its rows.
        if (!active_sheet_dataset_id || *dataset_id != *active_sheet_dataset_id) {
            _set_split_table_dataset(*dataset_id, QStringLiteral("activate_dataset"));
        } else if (sample_table_views.contains(*dataset_id)) {
            // Brings the loaded sheet back from the legend or Views page without a reload.
            _set_active_sample_table(*dataset_id);
            _refresh_sheet_ribbon_button_styles();
        } else {
            _set_split_table_dataset(*dataset_id, QStringLiteral("show_active_dataset"));
        }
        sync_table_selection_to_ids(scroll_to_selection);
        _log_sample_tab_perf(QStringLiteral("sample sheet activate dataset"), started, QStringLiteral("activate"),
                             {{QStringLiteral("dataset_id"), *dataset_id}});
        return true;
    }
    sheet_tab_offset = clamped_offset(position, count);
    // The new buttons are first styled for the sheet that is still active.
    // _set_split_table_dataset then changes the active id and restyles them, so the right button
    // ends up checked.
    _rebuild_sheet_ribbon(QStringLiteral("activate_offscreen_dataset"));
    _set_split_table_dataset(*dataset_id, QStringLiteral("activate_offscreen_dataset"));
    _log_sample_tab_perf(QStringLiteral("sample sheet activate offscreen dataset"), started, QStringLiteral("activate"),
                         {{QStringLiteral("dataset_id"), *dataset_id}});
    return true;
}

// The work and the result are those of _activate_dataset_table_tab; this wrapper adds log records
// from before and after the switch, and `origin` appears in those records alone.
bool VaroniteMainWindow::_activate_sheet_tab(const QString& dataset_id, bool scroll_to_selection, const QString& origin)
{
    const int index_before = table_tabs ? table_tabs->currentIndex() : -1;
    const std::optional<QString> active_before = active_sheet_dataset_id;
    if (performance_debug()) {
        const auto [role, tab_dataset] = _tab_role_for_index(index_before);
        log_performance(QStringLiteral("sample sheet tab activate enter"), 0.0,
                        {{"origin", origin},
                         {"requested_dataset_id", dataset_id},
                         {"current_index_before", index_before},
                         {"current_text_before", table_tabs ? table_tabs->tabText(index_before) : QString()},
                         {"current_role_before", role.isEmpty() ? QStringLiteral("unknown") : role},
                         {"current_dataset_id_before", tab_dataset.value_or(QString())},
                         {"active_sheet_before", active_before.value_or(QString())},
                         {"mapping", _sample_tab_mapping_summary()}});
    }
    const bool activated = _activate_dataset_table_tab(dataset_id, scroll_to_selection);
    if (performance_debug()) {
        const int index_after = table_tabs ? table_tabs->currentIndex() : -1;
        const auto [role, tab_dataset] = _tab_role_for_index(index_after);
        log_performance(QStringLiteral("sample sheet tab activate exit"), 0.0,
                        {{"origin", origin},
                         {"requested_dataset_id", dataset_id},
                         {"activated", activated},
                         {"current_index_before", index_before},
                         {"current_index_after", index_after},
                         {"current_role_after", role.isEmpty() ? QStringLiteral("unknown") : role},
                         {"current_dataset_id_after", tab_dataset.value_or(QString())},
                         {"active_sheet_before", active_before.value_or(QString())},
                         {"active_sheet_after", active_sheet_dataset_id.value_or(QString())}});
    }
    return activated;
}

void VaroniteMainWindow::_activate_table_for_sample_ids(const QSet<QString>& sample_ids, bool scroll_to_selection)
{
    // In unified mode one table lists all the context's datasets, so there is no sheet to switch
    // to.
    if (table_view_mode != QLatin1String(TABLE_VIEW_SPLIT) || sample_ids.isEmpty()) return;
    // The search stops at the first sheet, in context order, that contains one of the ids. With
    // ids from the second and the fourth sheet, the second is opened and the fourth is not.
    for (const DatasetPtr& dataset : _current_sample_context_datasets())
        for (const SamplePtr& sample : dataset->samples)
            if (sample && sample_ids.contains(sample->sample_id)) {
                _activate_dataset_table_tab(dataset->id, scroll_to_selection);
                return;
            }
}

void VaroniteMainWindow::split_samples_by_imported_sheets()
{
    const std::vector<DatasetPtr> datasets = _current_sample_context_datasets();
    if (datasets.size() <= 1) return;
    table_view_mode = QString::fromLatin1(TABLE_VIEW_SPLIT);
    // A sheet that is already active is kept, otherwise the first one is chosen. The offset starts
    // at 0, and the rebuild moves the window if the active sheet lies beyond it.
    if (!active_sheet_dataset_id) active_sheet_dataset_id = datasets.front()->id;
    sheet_tab_offset = 0;
    _store_samples_panel_ui_state();
    _rebuild_sample_table_tabs();
}

void VaroniteMainWindow::merge_sample_sheets()
{
    table_view_mode = QString::fromLatin1(TABLE_VIEW_UNIFIED);
    active_sheet_dataset_id.reset();
    sheet_tab_offset = 0;
    TableLayout& layout = project->normal_table_layout;
    const QString dataset_column = QStringLiteral("Dataset");
    // Merged rows come from several datasets, so the Dataset column has to be visible to tell them
    // apart. It goes to the front just when the order does not contain it yet; a position it
    // already has is kept, and merging again does not add it twice.
    if (!layout.column_order.contains(dataset_column)) layout.column_order.prepend(dataset_column);
    layout.visible_columns.insert(dataset_column);
    _store_samples_panel_ui_state();
    _rebuild_sample_table_tabs();
}

void VaroniteMainWindow::shift_sheet_tab_window(int delta)
{
    const double started = performance_clock_seconds();
    if (table_view_mode != QLatin1String(TABLE_VIEW_SPLIT)) return;
    const int count = static_cast<int>(_current_sample_context_datasets().size());
    const int maximum = std::max(0, count - MAX_VISIBLE_SHEET_TABS);
    // A shift of any size stops where the window meets the first or last sheet. If five tabs fit
    // out of 12, offset 6 with delta 5 gives 7, and a second shift by 5 gives 7 again. That case
    // is logged as a noop and neither stores the state nor rebuilds the buttons.
    const int next = std::max(0, std::min(maximum, sheet_tab_offset + delta));
    if (next == sheet_tab_offset) {
        _log_sample_tab_perf(QStringLiteral("sample sheet ribbon shift noop"), started, QStringLiteral("shift"),
                             {{QStringLiteral("delta"), delta}});
        return;
    }
    sheet_tab_offset = next;
    _store_samples_panel_ui_state();
    // Just the buttons move. The table goes on showing the active sheet, even when its own button
    // is now outside the window.
    _rebuild_sheet_ribbon(QStringLiteral("shift"));
    _log_sample_tab_perf(QStringLiteral("sample sheet ribbon shift"), started, QStringLiteral("shift"),
                         {{QStringLiteral("delta"), delta}});
}

void VaroniteMainWindow::show_sample_tabs_context_menu(const QPoint& position)
{
    if (!table_tabs) return;
    const int index = table_tabs->tabAt(position);
    // tabAt gives -1 for a point that is not on a tab, and no menu is opened there.
    if (index < 0) return;
    const QString role = _tab_role_for_index(index).first;
    QMenu menu(this);
    QAction* search_all = nullptr;
    QAction* split = nullptr;
    QAction* merge = nullptr;
    const bool unified = table_view_mode != QLatin1String(TABLE_VIEW_SPLIT);
    if (role == QLatin1String(SAMPLE_TAB_ROLE_SAMPLES)) {
        search_all = menu.addAction(QStringLiteral("Buscar en todas las muestras…"));
        menu.addSeparator();
    }
    if (role == QLatin1String(SAMPLE_TAB_ROLE_SAMPLES) && unified) {
        split = menu.addAction(QStringLiteral("Split by imported sheets"));
        split->setEnabled(_current_sample_context_datasets().size() > 1);
    } else if (!unified) {
        merge = menu.addAction(QStringLiteral("Merge sheets"));
    }
    // In unified mode the Legend Schemes and Views tabs add no action, so there is nothing to
    // show. In split mode each tab offers the merge.
    if (menu.actions().isEmpty()) return;
    QAction* chosen = menu.exec(table_tabs->mapToGlobal(position));
    // A dismissed menu returns null, and so do the pointers of actions that were not added.
    // Without this test, cancelling would match the first missing action and run it.
    if (!chosen) return;
    if (chosen == search_all)
        show_sample_search_dialog(QStringLiteral("all"));
    else if (chosen == split)
        split_samples_by_imported_sheets();
    else if (chosen == merge)
        merge_sample_sheets();
}

void VaroniteMainWindow::show_sheet_search_context_menu(const QString& dataset_id, QWidget* button,
                                                        const QPoint& position)
{
    if (table_view_mode != QLatin1String(TABLE_VIEW_SPLIT) || !_dataset_for_id(dataset_id) || !button) return;
    QMenu menu(this);
    QAction* this_sheet = menu.addAction(QStringLiteral("Buscar en esta hoja…"));
    QAction* all = menu.addAction(QStringLiteral("Buscar en todas las muestras…"));
    QAction* chosen = menu.exec(button->mapToGlobal(position));
    // Both actions exist here, so the null of a dismissed menu matches neither and needs no test
    // of its own.
    if (chosen == this_sheet) {
        // The sheet is made active first, so the dialog opens with the table showing the sheet it
        // will search.
        _activate_sheet_tab(dataset_id, false, QStringLiteral("search_scope"));
        show_sample_search_dialog(QStringLiteral("sheet"), dataset_id);
    } else if (chosen == all) {
        show_sample_search_dialog(QStringLiteral("all"));
    }
}

// ---- panel modes and the ui-state record ----------------------------------------------------------

void VaroniteMainWindow::_overlay_samples_panel_toggled(bool checked)
{
    if (layout_debug_enabled) _layout_debug_print(QStringLiteral("Overlay samples panel toggled: ") + flag_text(checked));
    // The checkbox is where this change came from, so false is passed and it is not written back.
    _set_samples_panel_overlay_enabled(checked, false);
}

void VaroniteMainWindow::_hide_samples_panel_toggled(bool checked)
{
    if (layout_debug_enabled) _layout_debug_print(QStringLiteral("Hide samples panel toggled: ") + flag_text(checked));
    // The control says "hide" while the state says "visible", hence the negation.
    // _set_samples_panel_visible inverts it again when it updates the controls.
    _set_samples_panel_visible(!checked, false);
}

void VaroniteMainWindow::_set_samples_panel_overlay_enabled(bool enabled, bool sync_control)
{
    if (layout_debug_enabled)
        _layout_debug_print(QStringLiteral("Overlay samples panel target state: ") + flag_text(enabled) +
                            QStringLiteral(" sync_control=") + flag_text(sync_control));
    _log_samples_panel_layout(QStringLiteral("before overlay toggle"));
    // When the mode does not change, just the visibility is applied again. A panel without a
    // parent sits in neither the splitter nor the overlay, so it takes the full path below, which
    // places it.
    if (samples_panel_overlay_enabled == enabled && table_panel && table_panel->parent()) {
        _set_samples_panel_visible(samples_panel_visible, true);
        _log_samples_panel_layout(QStringLiteral("after overlay toggle no-op"));
        return;
    }
    // Has to come before the flag changes: _remember_normal_splitter_sizes returns at once in
    // overlay mode, so a later call would miss the docked sizes that are needed when the panel
    // goes back to the splitter.
    if (enabled && !samples_panel_overlay_enabled) _remember_normal_splitter_sizes();
    samples_panel_overlay_enabled = enabled;
    if (sync_control) _set_control_checked(overlay_samples_panel_check, samples_panel_overlay_enabled);
    if (samples_panel_overlay_enabled) {
        _show_full_diagram_page();
        if (samples_overlay_resize_handle) samples_overlay_resize_handle->setVisible(true);
        if (samples_panel_visible)
            overlay_host->set_overlay_panel(table_panel);
        else
            overlay_host->clear_overlay_panel();
        samples_panel_overlay_height = overlay_host->set_overlay_height(samples_panel_overlay_height);
    } else {
        overlay_host->clear_overlay_panel();
        if (samples_overlay_resize_handle) samples_overlay_resize_handle->setVisible(false);
        if (samples_panel_visible)
            _show_normal_splitter_page();
        else
            _show_full_diagram_page();
    }
    // The steps above may have given the panel a new parent, and Qt leaves a widget hidden after
    // setParent. The wanted visibility is therefore set again at the end.
    table_panel->setVisible(samples_panel_visible);
    _store_samples_panel_ui_state();
    _log_samples_panel_layout(QStringLiteral("after overlay toggle"));
    _schedule_layout_debug(QStringLiteral("after overlay toggle settled"));
}

void VaroniteMainWindow::_set_samples_panel_visible(bool visible, bool sync_control)
{
    if (layout_debug_enabled)
        _layout_debug_print(QStringLiteral("Hide samples panel target state: ") + flag_text(!visible) +
                            QStringLiteral(" sync_control=") + flag_text(sync_control));
    _log_samples_panel_layout(QStringLiteral("before samples visibility"));
    samples_panel_visible = visible;
    if (sync_control) _set_control_checked(hide_samples_panel_check, !samples_panel_visible);
    if (hide_samples_panel_action) {
        // Blocking keeps the action from reporting this change as if the user had made it. The
        // earlier blocked state is put back, not simply switched off, so a caller that had already
        // blocked the action is not undone.
        const bool was_blocked = hide_samples_panel_action->blockSignals(true);
        hide_samples_panel_action->setChecked(!samples_panel_visible);
        hide_samples_panel_action->blockSignals(was_blocked);
    }
    if (table_panel) table_panel->setVisible(samples_panel_visible);
    // There are four cases. Floating and visible puts the panel over the full diagram page, and
    // floating and hidden just hides the host. Docked and visible shows the splitter, and docked
    // and hidden gives the diagram the whole page. The control updates above also run when the
    // host or the stack does not exist.
    if (overlay_host && central_stack) {
        if (samples_panel_overlay_enabled && samples_panel_visible) {
            _show_full_diagram_page();
            overlay_host->set_overlay_panel(table_panel);
            // The height the host accepted is what the next drag starts from.
            samples_panel_overlay_height = overlay_host->set_overlay_height(samples_panel_overlay_height);
        } else if (samples_panel_overlay_enabled) {
            overlay_host->hide();
        } else if (samples_panel_visible) {
            _show_normal_splitter_page();
        } else {
            _remember_normal_splitter_sizes();
            overlay_host->clear_overlay_panel();
            _show_full_diagram_page();
        }
    }
    _store_samples_panel_ui_state();
    _log_samples_panel_layout(QStringLiteral("after samples visibility"));
    _schedule_layout_debug(QStringLiteral("after samples visibility settled"));
}

void VaroniteMainWindow::_set_samples_panel_overlay_height(int height)
{
    if (!overlay_host) return;
    samples_panel_overlay_height = overlay_host->set_overlay_height(height);
    _store_samples_panel_ui_state();
}

void VaroniteMainWindow::_remember_normal_splitter_sizes()
{
    if (samples_panel_overlay_enabled || !main_splitter) return;
    const QList<int> sizes = main_splitter->sizes();
    // QSplitter reports 0 for a hidden widget, so a pair with an empty panel is skipped and the
    // last useful sizes remain. A diagram size of 0 is raised to 1: {0, 300} is remembered as {1,
    // 300}, which leaves both parts a positive size when it is restored.
    if (sizes.size() >= 2 && sizes[1] > 0) _normal_splitter_sizes = {std::max(1, sizes[0]), std::max(1, sizes[1])};
}

void VaroniteMainWindow::_restore_normal_splitter_sizes()
{
    if (main_splitter) main_splitter->setSizes(_normal_splitter_sizes);
}

void VaroniteMainWindow::_show_full_diagram_page()
{
    if (!central_stack || !central_diagram_area) return;
    // The widgets are left alone if the diagram area already sits on the page being shown, because
    // moving it again would re-parent it for nothing.
    if (central_stack->currentWidget() == full_diagram_page && central_diagram_area->parent() == full_diagram_page)
        return;
    // Sizes are read while both widgets are still in the splitter, as there is nothing left to
    // measure once they have been taken out.
    _remember_normal_splitter_sizes();
    if (main_splitter->indexOf(central_diagram_area) >= 0) {
        // Giving up its parent is what takes a widget out of a QSplitter. The panel leaves
        // together with the diagram area, since on the full page it either floats in the overlay
        // host or is not shown.
        central_diagram_area->setParent(nullptr);
        if (main_splitter->indexOf(table_panel) >= 0) table_panel->setParent(nullptr);
    }
    if (full_diagram_page_layout->indexOf(central_diagram_area) < 0)
        full_diagram_page_layout->addWidget(central_diagram_area);
    // setParent(nullptr) above hid the diagram area, so it has to be shown explicitly after being
    // placed in its new layout.
    central_diagram_area->show();
    central_stack->setCurrentWidget(full_diagram_page);
    // Raised last so that the floating panel stays above the page that has just become current.
    overlay_host->raise();
}

void VaroniteMainWindow::_show_normal_splitter_page()
{
    if (!central_stack || !central_diagram_area) return;
    overlay_host->clear_overlay_panel();
    // Every tab change applies the panel state again: widgets already in place stay, as
    // taking them out and back re-parents every page and has the whole tree walked again.
    const bool in_place =
        main_splitter->indexOf(central_diagram_area) == 0 && main_splitter->indexOf(table_panel) == 1;
    // A splitter already on screen keeps the sizes the user dragged it to.
    const bool already_shown = in_place && central_stack->currentWidget() == normal_page;
    if (!in_place) {
        // Removing a widget from a layout does not change its parent, so the two setParent calls
        // below are still needed before the splitter takes the widgets over.
        if (full_diagram_page_layout->indexOf(central_diagram_area) >= 0)
            full_diagram_page_layout->removeWidget(central_diagram_area);
        central_diagram_area->setParent(nullptr);
        table_panel->setParent(nullptr);
        // The diagram area goes in first, so that it gets index 0 and the panel index 1. The
        // in_place test above, the stretch factors and the remembered sizes all rely on that
        // order.
        if (main_splitter->indexOf(central_diagram_area) < 0) main_splitter->insertWidget(0, central_diagram_area);
        if (main_splitter->indexOf(table_panel) < 0) main_splitter->insertWidget(1, table_panel);
    }
    central_diagram_area->show();
    table_panel->show();
    // Stretch factors are set by index, so both widgets must be in the splitter by now. They share
    // out changes in size three to one: if the splitter grows by 400 pixels, the diagram gets
    // about 300 and the panel about 100.
    main_splitter->setStretchFactor(0, 3);
    main_splitter->setStretchFactor(1, 1);
    if (!already_shown) _restore_normal_splitter_sizes();
    central_stack->setCurrentWidget(normal_page);
}

namespace {

// An empty or unknown id, an empty entry and an instance that is not a view all give null. Callers
// can thus treat null as "no view context" without checking the kind again.
std::shared_ptr<DiagramInstance> view_instance_for_id(const Project& project, const QString& instance_id)
{
    if (instance_id.isEmpty()) return nullptr;
    const auto found = project.diagram_instances.find(instance_id);
    if (found == project.diagram_instances.end() || !found->second) return nullptr;
    return is_view_diagram_instance(found->second.get()) ? found->second : nullptr;
}

}  // namespace

// Answers for the context the panel is showing, not for the page in front: during a page change
// this is the outgoing view until applied_context_id is replaced. Null means that the project's
// shared state applies.
std::shared_ptr<DiagramInstance> VaroniteMainWindow::_applied_sample_context_instance()
{
    if (!_sample_table_state) _sample_table_state = std::make_shared<SampleTableState>();
    std::shared_ptr<DiagramInstance> instance = view_instance_for_id(*project, _sample_table_state->applied_context_id);
    // A custom-template page keeps its instance outside the project's list.
    if (!instance && !_sample_table_state->applied_context_id.isEmpty())
        for (const auto& page_instance : std::as_const(custom_template_instances))
            if (page_instance && page_instance->id == _sample_table_state->applied_context_id &&
                is_view_diagram_instance(page_instance.get())) {
                instance = page_instance;
                break;
            }
    return instance;
}

// Returns a reference into the live configuration, so writing to it changes the view instance or
// the project directly. A view keeps these keys under "sampleTableUiState", while the project
// keeps them at the top level of ui_state. A value that is not an object is replaced by an empty
// one, which discards what it held.
Record& VaroniteMainWindow::_sample_context_state_target()
{
    if (const std::shared_ptr<DiagramInstance> instance = _applied_sample_context_instance()) {
        if (!instance->config.is_object()) instance->config = Record::object();
        Record& stored = instance->config["sampleTableUiState"];
        if (!stored.is_object()) stored = Record::object();
        return stored;
    }
    if (!project->ui_state.is_object()) project->ui_state = Record::object();
    return project->ui_state;
}

void VaroniteMainWindow::_apply_samples_panel_state_for_active_page(bool force)
{
    if (!project || !table_tabs) return;
    if (!_sample_table_state) _sample_table_state = std::make_shared<SampleTableState>();
    SampleTableState& state = *_sample_table_state;
    QWidget* page = diagram_tabs ? diagram_tabs->currentWidget() : nullptr;
    const std::shared_ptr<DiagramInstance> instance = page ? _diagram_instance_for_widget(page) : nullptr;
    const bool view = instance && is_view_diagram_instance(instance.get());
    const QString context_id = view ? instance->id : QString();
    // With `force` the record is applied even if the context has not changed, and the panel's
    // current state is not stored first, so the record wins over what is on screen.
    if (!force && context_id == state.applied_context_id) {
        // Another shared page may still colour its table with a scheme of its own.
        _apply_active_sample_table_context(true);
        return;
    }
    // The outgoing context keeps what it showed: placement, sheet, filters, and the
    // legend edits its table made.
    if (!force) _store_samples_panel_ui_state();
    _store_active_sample_table_legend_context(true);
    // The store above finds its target through applied_context_id. Setting the new id any earlier
    // would write the old page's sheet, filters and placement into the new page's record.
    state.applied_context_id = _apply_active_sample_table_context();
    // Taken as a copy, so the sync reads a fixed record even if its source is written to while the
    // panel state is being applied.
    const Record incoming = _sample_context_state_target();
    _sync_samples_panel_ui_state(incoming);
}

void VaroniteMainWindow::_store_samples_panel_ui_state()
{
    // While a record is being applied, the members are a mix of old and new values, and the
    // placement setters used there call this method. Storing at that point would overwrite
    // settings that have not been read yet.
    if (_syncing_samples_panel_ui_state || !project) return;
    Record& target = _sample_context_state_target();
    target["samples_panel_overlay_enabled"] = samples_panel_overlay_enabled;
    target["samples_panel_overlay_height"] = samples_panel_overlay_height;
    target["samples_panel_visible"] = samples_panel_visible;
    // Only sizes the user dragged to are kept: without them the project opens at the
    // window's 3 : 1 share.
    if (_splitter_sizes_chosen_by_user)
        target["samples_panel_splitter_sizes"] = Record::array({_normal_splitter_sizes.value(0), _normal_splitter_sizes.value(1)});
    target["sample_table_view_mode"] = table_view_mode.toStdString();
    target["sample_table_active_dataset_id"] = active_sheet_dataset_id.value_or(QString()).toStdString();
    target["sample_table_sheet_tab_offset"] = sheet_tab_offset;
    // A checkbox that does not exist is stored as false, the same value that an absent key gives
    // when the record is read.
    target["sample_table_show_only_plotted"] =
        show_only_plotted_samples_check && show_only_plotted_samples_check->isChecked();
    target["sample_table_filters"] = table_filter_config().to_dict();
    target["sample_table_apply_filters_to_plotted"] =
        apply_table_filters_to_plotted_check && apply_table_filters_to_plotted_check->isChecked();
}

// Placement is applied first, then mode, sheet and filters are read, and the tabs are rebuilt once
// from the result. The overlay height is kept between 120 and 640, so a stored 900 becomes 640 and
// a stored 50 becomes 120.
void VaroniteMainWindow::_sync_samples_panel_ui_state(const Record& ui_state)
{
    FlagGuard syncing(_syncing_samples_panel_ui_state);
    // A record that is not an object behaves like one without keys: each lookup gives null, and
    // the reading code falls back to its own default.
    const auto entry = [&ui_state](const char* key) -> const Record* {
        return ui_state.is_object() ? record_find(ui_state, key) : nullptr;
    };
    // Only an integer that is not a flag is a height; anything else keeps the current one.
    samples_panel_overlay_height = static_cast<int>(std::clamp<long long>(
        record_integer(entry("samples_panel_overlay_height")).value_or(samples_panel_overlay_height), 120, 640));
    samples_panel_visible = record_truth(entry("samples_panel_visible"), true);
    // Dragged sizes: two positive integers; anything else keeps the current sizes.
    if (const Record* stored = entry("samples_panel_splitter_sizes"); stored && stored->is_array() && stored->size() == 2) {
        const std::optional<long long> diagram = record_integer(&(*stored)[0]);
        const std::optional<long long> panel = record_integer(&(*stored)[1]);
        if (diagram && panel && *diagram > 0 && *panel > 0) {
            constexpr long long kLargest = 100000;
            // The cap is applied while the numbers are still long long, so a huge value cannot
            // overflow the conversion to int: 5000000000 becomes 100000.
            _normal_splitter_sizes = {static_cast<int>(std::min(*diagram, kLargest)),
                                      static_cast<int>(std::min(*panel, kLargest))};
            // A stored pair counts as the user's choice, so the next store writes it again instead
            // of leaving it out.
            _splitter_sizes_chosen_by_user = true;
            // _show_normal_splitter_page keeps the sizes of a splitter that is already on screen,
            // so in that case the stored pair has to be applied here.
            if (main_splitter && !samples_panel_overlay_enabled && central_stack &&
                central_stack->currentWidget() == normal_page)
                _restore_normal_splitter_sizes();
        }
    }
    _set_samples_panel_overlay_enabled(record_truth(entry("samples_panel_overlay_enabled"), false), true);
    // A real change of overlay mode does not touch the "hide" controls, so this second call is
    // what makes them match the record.
    _set_samples_panel_visible(samples_panel_visible, true);

    const Record* mode = entry("sample_table_view_mode");
    const QString mode_text = mode ? to_text(*mode) : QString::fromLatin1(TABLE_VIEW_UNIFIED);
    table_view_mode = mode_text == QLatin1String(TABLE_VIEW_SPLIT) && _current_sample_context_datasets().size() > 1
                          ? QString::fromLatin1(TABLE_VIEW_SPLIT)
                          : QString::fromLatin1(TABLE_VIEW_UNIFIED);
    const Record* active = entry("sample_table_active_dataset_id");
    // A null or otherwise false value means that no sheet is active. In split mode the rebuild
    // below then chooses the first dataset.
    const QString active_text = active && record_truth(active, false) ? to_text(*active) : QString();
    active_sheet_dataset_id = active_text.isEmpty() ? std::nullopt : std::optional<QString>(active_text);
    sheet_tab_offset = static_cast<int>(record_integer(entry("sample_table_sheet_tab_offset")).value_or(0));
    const bool plotted_only = record_truth(entry("sample_table_show_only_plotted"), false);
    const Record* filters = entry("sample_table_filters");
    try {
        table_filter_config() = TableFilterConfig::from_dict(filters ? *filters : Record::object());
    } catch (const std::exception&) {
        // Unusable stored filters read as none; the rest of the record still applies.
        table_filter_config() = TableFilterConfig();
    }
    apply_table_filters_to_plotted = record_truth(entry("sample_table_apply_filters_to_plotted"), false);
    if (show_only_plotted_samples_check) {
        // With its signals blocked the checkbox can be restored without a connected slot treating
        // it as a user's click. The rebuild below applies the restored settings together.
        const QSignalBlocker blocker(show_only_plotted_samples_check);
        show_only_plotted_samples_check->setChecked(plotted_only);
    }
    if (apply_table_filters_to_plotted_check) {
        const QSignalBlocker blocker(apply_table_filters_to_plotted_check);
        apply_table_filters_to_plotted_check->setChecked(apply_table_filters_to_plotted);
        // This option is shown just while the restored "only plotted" setting is on. Its checked
        // state is restored even when it is hidden.
        apply_table_filters_to_plotted_check->setVisible(plotted_only);
    }
    _refresh_sample_context_dataset_projection();
    // Comes last because it reads the mode, active sheet, offset and filters set above, and
    // corrects those that no longer fit the context's datasets.
    _rebuild_sample_table_tabs();
}

// Finds the options column by its position on screen, not by type or name, so the answer is
// meaningful once the page's layout has been carried out. An object that is not a widget gives
// null.
QWidget* VaroniteMainWindow::_active_diagram_right_options_widget(QObject* active_diagram)
{
    auto* page = qobject_cast<QWidget*>(active_diagram);
    if (!page) return nullptr;
    QWidget* view = nullptr;
    QWidget* polygon_panel = nullptr;
    // For a widget that is not a DiagramPage, `view` stays null, so no item of its layout is
    // excluded from the search and there is no polygon panel to fall back on.
    if (DiagramPage* diagram_page = DiagramPage::of(page)) {
        view = diagram_page->diagram_view();
        polygon_panel = diagram_page->polygon_panel();
    }
    // The rightmost widget of the page's own layout that is not its view; the first in
    // layout order among equal positions.
    QWidget* best = nullptr;
    if (QLayout* layout = page->layout()) {
        for (int i = 0; i < layout->count(); ++i) {
            QLayoutItem* item = layout->itemAt(i);
            QWidget* candidate = item ? item->widget() : nullptr;
            if (!candidate || candidate == view) continue;
            if (!best || candidate->geometry().x() > best->geometry().x()) best = candidate;
        }
    }
    if (best) return best;
    // Reached when the page has no layout or when its layout holds no widget besides the view. The
    // polygon panel's parent then stands in as the options column, and without such a panel the
    // result is null.
    return polygon_panel ? polygon_panel->parentWidget() : nullptr;
}

}  // namespace varonite

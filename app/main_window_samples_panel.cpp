// The samples panel's tabs, sheet navigation and panel modes (docked, floating,
// hidden), and the layout diagnostics switch.

#include "app/main_window.h"

#include "app/sample_table_view.h"
#include "app/samples_panel_widgets.h"

#include <QAction>
#include <QCheckBox>
#include <QSignalBlocker>
#include <QTabBar>

#include <cstdio>

namespace varonite {

namespace {

// Clears the flag on every way out, failures included.
class FlagGuard {
public:
    explicit FlagGuard(bool& flag) : _flag(flag) { _flag = true; }
    ~FlagGuard() { _flag = false; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    bool& _flag;
};

}  // namespace

void VaroniteMainWindow::_rebuild_sample_table_tabs(const QString& reason, bool refresh_columns, bool sync_selection,
                                                    bool update_split_dataset)
{
    // The unified tab set; split mode, the sheet ribbon, the model rebinding and the
    // selection sync are filled by the samples panel layout work.
    (void)reason;
    (void)sync_selection;
    (void)update_split_dataset;
    if (!table_tabs) return;
    FlagGuard rebuilding(_rebuilding_sample_table_tabs);
    const QSignalBlocker blocker(table_tabs);
    while (table_tabs->count() > 0) table_tabs->removeTab(0);
    _sample_panel_tab_roles.clear();
    sample_table_views = {{QStringLiteral("__samples__"), unified_table_view}};
    sample_table_models = {{QStringLiteral("__samples__"), unified_table_model}};
    const auto add_fixed_tab = [this](const QString& text, const char* role) {
        const int index = table_tabs->addTab(text);
        _sample_panel_tab_roles.insert(index, {QString::fromLatin1(role), std::nullopt});
    };
    add_fixed_tab(QStringLiteral("Samples"), SAMPLE_TAB_ROLE_SAMPLES);
    add_fixed_tab(QStringLiteral("Legend Schemes"), SAMPLE_TAB_ROLE_LEGEND_SCHEMES);
    add_fixed_tab(QStringLiteral("Views"), SAMPLE_TAB_ROLE_VIEWS);
    table_tabs->setCurrentIndex(0);
    if (sample_content_stack) sample_content_stack->setCurrentWidget(unified_table_view);
    if (sheet_nav_widget) sheet_nav_widget->hide();
    if (refresh_columns && diagram_tabs) refresh_table_columns();
}

void VaroniteMainWindow::_sample_table_tab_changed(int index)
{
    if (index < 0 || _rebuilding_sample_table_tabs || _setting_sample_table_current_tab) return;
    // Switches the page stack to the tab's page; re-selecting the selection and the
    // sheet tabs of split mode are filled by the samples panel layout work.
    const QString role = _sample_panel_tab_roles.value(index).first;
    if (!sample_content_stack) return;
    if (role == QLatin1String(SAMPLE_TAB_ROLE_SAMPLES))
        sample_content_stack->setCurrentWidget(unified_table_view);
    else if (role == QLatin1String(SAMPLE_TAB_ROLE_LEGEND_SCHEMES))
        sample_content_stack->setCurrentIndex(2);
    else if (role == QLatin1String(SAMPLE_TAB_ROLE_VIEWS))
        sample_content_stack->setCurrentIndex(3);
}

void VaroniteMainWindow::_sample_table_tab_clicked(int index)
{
    _sample_table_tab_changed(index);
}

void VaroniteMainWindow::shift_sheet_tab_window(int delta)
{
    // Filled by the samples panel layout work.
    (void)delta;
}

void VaroniteMainWindow::show_sample_tabs_context_menu(const QPoint& position)
{
    // Filled by the samples panel layout work.
    (void)position;
}

void VaroniteMainWindow::_overlay_samples_panel_toggled(bool checked)
{
    // Filled by the samples panel layout work: floating the panel over the diagrams.
    (void)checked;
}

void VaroniteMainWindow::_hide_samples_panel_toggled(bool checked)
{
    _set_samples_panel_visible(!checked, false);
}

void VaroniteMainWindow::_set_samples_panel_visible(bool visible, bool sync_control)
{
    samples_panel_visible = visible;
    if (sync_control && hide_samples_panel_check) {
        const QSignalBlocker blocker(hide_samples_panel_check);
        hide_samples_panel_check->setChecked(!visible);
    }
    if (hide_samples_panel_action) {
        const QSignalBlocker blocker(hide_samples_panel_action);
        hide_samples_panel_action->setChecked(!visible);
    }
    if (table_panel) table_panel->setVisible(visible);
    // Moving the diagram area between the splitter and the full-diagram page, the
    // floating mode and storing the panel state are filled by the samples panel
    // layout work.
}

void VaroniteMainWindow::_set_samples_panel_overlay_height(int height)
{
    if (overlay_host) samples_panel_overlay_height = overlay_host->set_overlay_height(height);
    // Storing the panel state is filled by the samples panel layout work.
}

void VaroniteMainWindow::_layout_debug_toggled(bool checked)
{
    layout_debug_enabled = checked;
    std::fputs(checked ? "Layout debug enabled: True\n" : "Layout debug enabled: False\n", stdout);
    std::fflush(stdout);
    // The layout geometry report is filled by the samples panel layout work.
}

}  // namespace varonite

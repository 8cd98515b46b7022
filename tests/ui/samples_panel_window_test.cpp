// The samples panel inside the main window: the three placements and their stored
// record, sheet tabs with split and merge, the header menu with sorting and filters,
// bulk editing, the search and the row menu.

#include "main_window_test_support.h"

#include "app/main_window.h"
#include "app/sample_table_state.h"
#include "app/sample_table_view.h"
#include "app/samples_panel_widgets.h"
#include "core/project.h"
#include "core/table_filters.h"
#include "projects/project_file.h"
#include "ui/table/geochem_table.h"
#include "ui/panels/grouped_diagram_tabs.h"
#include "ui/pages/multielement_graphics_view.h"
#include "ui/dialogs/sample_search_dialog.h"
#include "ui/table/table_filter_dialog.h"
#include "ui/pages/tas_graphics_view.h"
#include "ui/panels/views_panel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace varonite;


namespace {

// The name is the id in capitals, so "s0-1" appears as "S0-1" in search results. Tests look
// samples up by id and match names only in texts.
SamplePtr sample(const QString& id, const QString& dataset_id, double sio2, const QString& lithology = {})
{
    Sample made{.name = id.toUpper(), .sample_id = id, .dataset_id = dataset_id};
    made.chemistry.insert_or_assign("SiO2", sio2);
    made.lithology = lithology;
    return std::make_shared<Sample>(std::move(made));
}

// `count` sheets "s0".."sN", each with `per_sheet` samples "<sheet>-<i>" whose SiO2
// grows with the sample's place.
DatasetPtr sheet(int index, int per_sheet)
{
    const QString id = QStringLiteral("s%1").arg(index);
    Dataset dataset{.name = id, .id = id};
    dataset.source_sheet_name = QStringLiteral("Sheet %1").arg(index);
    // SiO2 is 40 + i + index / 2, and odd places are basalt: "s1-3" has 43.5 and is basalt. The
    // half step keeps the values of neighbouring sheets apart, and several row counts below are
    // worked out from these numbers.
    for (int i = 0; i < per_sheet; ++i)
        dataset.samples.push_back(sample(QStringLiteral("%1-%2").arg(id).arg(i), id, 40.0 + i + index * 0.5,
                                         i % 2 ? QStringLiteral("basalt") : QStringLiteral("andesite")));
    return make_dataset(std::move(dataset));
}

// Each test gets a new window that is built but not shown. Tests that need real geometry, mouse
// input or isVisible call show() themselves.
class SamplesPanelWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Keeps whatever the window prints while it is built out of the test log. GoogleTest
        // allows one stdout capture at a time, so this one has to end before a test body starts
        // its own.
        testing::internal::CaptureStdout();
        window = fixture.make();
        testing::internal::GetCapturedStdout();
        window->resize(1100, 760);
    }
    // Sheet ids start at "s0" on each call, so a second call in the same test would repeat ids.
    // The datasets go straight into the project, and the tabs are then rebuilt by hand so that the
    // tables show them.
    void add_sheets(int count, int per_sheet)
    {
        std::vector<DatasetPtr> datasets;
        for (int i = 0; i < count; ++i) datasets.push_back(sheet(i, per_sheet));
        window->current_project().add_datasets(datasets);
        window->_rebuild_sample_table_tabs();
    }
    QStringList tab_texts() const
    {
        QStringList texts;
        for (int i = 0; i < window->table_tabs->count(); ++i) texts << window->table_tabs->tabText(i);
        return texts;
    }
    // Lists the dataset ids of the buttons now in the ribbon. With many sheets that is only the
    // window of sheets in view, not the whole project.
    QStringList ribbon_ids() const
    {
        QStringList ids;
        for (const auto& entry : window->sheet_ribbon_buttons) ids << entry.first;
        return ids;
    }
    // Gives the place among the columns the current model shows, or -1 for a name it does not
    // list. The place changes with the layout, so it should be looked up again after a column
    // refresh.
    int column(const QString& name) const { return static_cast<int>(window->sample_table_model()->columns().indexOf(name)); }

    testing_support::MainWindowFixture fixture;
    // Declared after the fixture that makes it, so it is destroyed first.
    std::unique_ptr<VaroniteMainWindow> window;
};

// Runs `act` on the next modal dialog of type T once it is open.
template <typename T, typename Act>
void on_next_dialog(Act act)
{
    // The zero timer fires inside the dialog's own event loop, so this has to be called before the
    // line that opens the dialog. `act` must accept or reject the dialog, or the opening call does
    // not return. A modal widget of another type is left alone.
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (dialog) act(dialog);
    });
}

}  // namespace

// ---- placements and the stored record -----------------------------------------------------

TEST_F(SamplesPanelWindow, HidingAndShowingTheDockedPanelKeepsTheSplitterSizes)
{
    window->show();
    window->diagram_table_splitter()->setSizes({500, 220});
    // Read back rather than assumed to be {500, 220}, because the splitter fits the requested
    // sizes to the room it has.
    const QList<int> before = window->diagram_table_splitter()->sizes();
    // Hiding moves the diagram area out of the splitter into the full page. The splitter then no
    // longer holds both parts, so its sizes have to be remembered separately for the way back.
    window->hide_samples_panel_check->setChecked(true);
    EXPECT_FALSE(window->samples_panel_visible);
    EXPECT_EQ(window->central_stack->currentWidget(), window->full_diagram_page);
    EXPECT_EQ(window->central_diagram_area->parentWidget(), window->full_diagram_page);
    EXPECT_FALSE(window->table_panel->isVisible());
    EXPECT_TRUE(window->hide_samples_panel_action->isChecked());  // the menu follows the box
    EXPECT_EQ(window->normal_splitter_sizes(), before);

    window->hide_samples_panel_action->setChecked(false);  // and the box follows the menu
    EXPECT_TRUE(window->samples_panel_visible);
    EXPECT_FALSE(window->hide_samples_panel_check->isChecked());
    EXPECT_EQ(window->central_stack->currentWidget(), window->normal_page);
    // The diagram has to return to place 0 and the panel to place 1: splitter sizes are applied by
    // position, so a swapped order would give the panel the diagram's height.
    EXPECT_EQ(window->diagram_table_splitter()->indexOf(window->central_diagram_area), 0);
    EXPECT_EQ(window->diagram_table_splitter()->indexOf(window->table_panel), 1);
    EXPECT_EQ(window->diagram_table_splitter()->sizes(), before);
}

// Here the panel belongs to the overlay host, and hiding acts on the host alone. The panel changes
// parent only when the overlay is switched on or off.
TEST_F(SamplesPanelWindow, TheOverlayFloatsThePanelAndHidingKeepsItInTheHost)
{
    window->show();
    window->overlay_samples_panel_check->setChecked(true);
    EXPECT_TRUE(window->samples_panel_overlay_enabled);
    EXPECT_EQ(window->central_stack->currentWidget(), window->full_diagram_page);
    EXPECT_EQ(window->table_panel->parentWidget(), window->overlay_host);
    EXPECT_TRUE(window->overlay_host->isVisible());
    EXPECT_TRUE(window->samples_overlay_resize_handle->isVisible());

    // The request of 50 is raised to 120, and the record stores the accepted value, so reopening
    // gives the height that was on screen.
    window->_set_samples_panel_overlay_height(50);
    EXPECT_EQ(window->samples_panel_overlay_height, 120);
    EXPECT_EQ(window->current_project().ui_state.value("samples_panel_overlay_height", 0), 120);

    window->hide_samples_panel_check->setChecked(true);
    EXPECT_FALSE(window->overlay_host->isVisible());
    EXPECT_EQ(window->table_panel->parentWidget(), window->overlay_host);
    window->hide_samples_panel_check->setChecked(false);
    EXPECT_TRUE(window->overlay_host->isVisible());
    // Hiding and showing again goes back to the accepted 120, not to a default.
    EXPECT_EQ(window->overlay_host->height(), 120);

    window->overlay_samples_panel_check->setChecked(false);
    EXPECT_EQ(window->central_stack->currentWidget(), window->normal_page);
    EXPECT_EQ(window->diagram_table_splitter()->indexOf(window->table_panel), 1);
    EXPECT_FALSE(window->overlay_host->isVisible());
    // Docked, the panel is visible again, so the handle needs its own hidden state; it makes sense
    // only while the panel floats.
    EXPECT_FALSE(window->samples_overlay_resize_handle->isVisibleTo(window->table_panel));
}

// Each record sets at most one key, so a wrong value has to be dropped on its own and leave the
// rest at their defaults. Whole numbers are brought into range (700 to 640, 50 to 120), while a
// fraction, a string or a boolean counts as no height at all.
TEST_F(SamplesPanelWindow, StoredRecordValuesAreReadLeniently)
{
    add_sheets(1, 2);
    // One record as JSON text, with the state expected after it is read. An empty `active` means
    // no sheet is chosen, as in the unified table.
    struct Case {
        const char* json;
        int height;
        QString mode;
        std::optional<QString> active;
        int offset;
    };
    const Case cases[] = {
        {R"({})", 180, "unified", std::nullopt, 0},
        {R"({"samples_panel_overlay_height": 700})", 640, "unified", std::nullopt, 0},
        {R"({"samples_panel_overlay_height": 50})", 120, "unified", std::nullopt, 0},
        {R"({"samples_panel_overlay_height": 300.5})", 180, "unified", std::nullopt, 0},
        {R"({"samples_panel_overlay_height": "300"})", 180, "unified", std::nullopt, 0},
        {R"({"samples_panel_overlay_height": true})", 180, "unified", std::nullopt, 0},
        {R"({"sample_table_view_mode": "split"})", 180, "unified", std::nullopt, 0},  // one dataset
        {R"({"sample_table_active_dataset_id": 0})", 180, "unified", std::nullopt, 0},
        {R"({"sample_table_sheet_tab_offset": "2"})", 180, "unified", std::nullopt, 0},
        {R"({"sample_table_filters": [1, 2]})", 180, "unified", std::nullopt, 0},
        {R"({"sample_table_filters": null})", 180, "unified", std::nullopt, 0},
    };
    for (const Case& c : cases) {
        // Put back before each record, so that a height left by the record before cannot pass for
        // the default.
        window->samples_panel_overlay_height = 180;
        window->_sync_samples_panel_ui_state(Record::parse(c.json));
        EXPECT_EQ(window->samples_panel_overlay_height, c.height) << c.json;
        EXPECT_EQ(window->table_view_mode, c.mode) << c.json;
        EXPECT_EQ(window->active_sheet_dataset_id, c.active) << c.json;
        EXPECT_FALSE(window->table_filter_config().has_filters()) << c.json;
        // The flag marks a read in progress. Left on after a malformed value, it would make the
        // window take later changes by the user for part of that read.
        EXPECT_FALSE(window->syncing_samples_panel_ui_state());
        EXPECT_TRUE(window->samples_panel_visible) << c.json;
    }
    // Read as given here; the sheet window clamps the offset when it is next used.
    window->_sync_samples_panel_ui_state(Record::parse(R"({"sample_table_sheet_tab_offset": -3})"));
    EXPECT_EQ(window->sheet_tab_offset, 0);
}

TEST_F(SamplesPanelWindow, TheRecordSurvivesSaveAndReopenAndAViewKeepsItsOwn)
{
    add_sheets(3, 4);
    // Splitting makes the first sheet active, which is where the "s0" expected after reopening
    // comes from.
    window->split_samples_by_imported_sheets();
    window->_set_samples_panel_overlay_enabled(true);
    window->_set_samples_panel_overlay_height(260);
    window->table_filter_config().set_valid_numeric_only("SiO2", true);
    // The filter was set on the configuration directly, past the window's own commit, so the state
    // is written to the project explicitly before saving.
    window->_store_samples_panel_ui_state();

    // Saved to a project file and opened again.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = varonite::save_project(folder.filePath("panel.varonite"), window->current_project());
    const Project loaded = load_project(path);
    EXPECT_EQ(loaded.ui_state.value("sample_table_view_mode", ""), "split");
    EXPECT_EQ(loaded.ui_state.value("samples_panel_overlay_height", 0), 260);

    auto reopened = fixture.make();
    // The datasets go in before the record is read: a split mode is only kept when there is more
    // than one sheet to split, and the active id has to name one of them.
    reopened->current_project().add_datasets(loaded.datasets);
    reopened->_sync_samples_panel_ui_state(loaded.ui_state);
    EXPECT_EQ(reopened->table_view_mode, "split");
    EXPECT_EQ(reopened->active_sheet_dataset_id, std::optional<QString>("s0"));
    EXPECT_TRUE(reopened->samples_panel_overlay_enabled);
    EXPECT_EQ(reopened->samples_panel_overlay_height, 260);
    // Switching the condition off doubles as the check, since the call reports whether anything
    // changed. A configuration that had lost it would return false.
    EXPECT_TRUE(reopened->table_filter_config().set_valid_numeric_only("SiO2", false));  // it was set

    // A View page keeps its own panel state; the shared pages find theirs as left.
    QWidget* shared_page = window->diagram_tab_widget()->currentWidget();
    const auto view = window->create_empty_view_diagram_widget(shared_page);
    ASSERT_TRUE(view);
    // Changing the page swaps the panel state. The new View has no stored record, so it starts
    // docked and unified although the page just left was floating and split.
    window->diagram_tab_widget()->setCurrentWidget(window->instance_pages().value(view->id));
    EXPECT_FALSE(window->samples_panel_overlay_enabled);
    EXPECT_EQ(window->table_view_mode, "unified");
    // Going back has to load the shared record again. Had the View's defaults been written over
    // it, the height of 260 and the split mode would be gone.
    window->diagram_tab_widget()->setCurrentWidget(shared_page);
    EXPECT_TRUE(window->samples_panel_overlay_enabled);
    EXPECT_EQ(window->samples_panel_overlay_height, 260);
    EXPECT_EQ(window->table_view_mode, "split");
}

// ---- tabs, sheets, split and merge ------------------------------------------------------------

TEST_F(SamplesPanelWindow, SplitShowsOneSheetAtATimeAndMergeRestoresTheDatasetColumn)
{
    add_sheets(3, 4);
    EXPECT_EQ(tab_texts(), QStringList({"Muestras", "Esquemas de leyenda", "Vistas"}));
    EXPECT_EQ(window->_sample_tab_mapping_summary(),
              "0:Muestras:samples | 1:Esquemas de leyenda:legend_schemes | 2:Vistas:views");
    window->split_samples_by_imported_sheets();
    EXPECT_EQ(window->table_view_mode, "split");
    // The sheets move to the ribbon and the samples tab goes away, so tab positions shift by one:
    // place 1 is the legend tab before the split and the Views tab after it. Code that needs a
    // page should find it by role.
    EXPECT_EQ(tab_texts(), QStringList({"Esquemas de leyenda", "Vistas"}));
    EXPECT_EQ(ribbon_ids(), QStringList({"s0", "s1", "s2"}));
    EXPECT_EQ(window->sample_table(), window->split_table_view);
    EXPECT_EQ(window->sample_content_stack->currentWidget(), window->split_table_view);
    EXPECT_EQ(window->split_table_model->rowCount(), 4);
    // One sheet is on show, so a column naming its dataset would repeat one value in each row. It
    // leaves the model only, not the project's layout.
    EXPECT_FALSE(window->split_table_model->columns().contains("Dataset"));
    EXPECT_EQ(window->current_project().ui_state.value("sample_table_view_mode", ""), "split");

    // The Views page, then the active sheet's button brings its table back unreloaded.
    window->table_tabs->setCurrentIndex(1);
    EXPECT_EQ(window->sample_content_stack->currentWidget(), window->views_panel);
    // The button belongs to the sheet that is already active, so the click changes no dataset; it
    // still has to bring the content stack back from the Views page.
    window->sheet_ribbon_buttons[0].second->click();
    EXPECT_EQ(window->sample_content_stack->currentWidget(), window->split_table_view);
    window->sheet_ribbon_buttons[2].second->click();
    EXPECT_EQ(window->active_sheet_dataset_id, std::optional<QString>("s2"));
    EXPECT_TRUE(window->sheet_ribbon_buttons[2].second->isChecked());
    EXPECT_FALSE(window->sheet_ribbon_buttons[0].second->isChecked());

    // One sheet shown: a normal-mode column refresh keeps "Dataset" in the project layout.
    window->refresh_table_columns();
    EXPECT_TRUE(window->current_project().normal_table_layout.column_order.contains("Dataset"));
    EXPECT_TRUE(window->current_project().normal_table_layout.visible_columns.contains("Dataset"));

    // Merging puts a missing "Dataset" first; one already listed keeps its place.
    window->current_project().normal_table_layout.column_order.removeAll("Dataset");
    window->merge_sample_sheets();
    EXPECT_EQ(window->table_view_mode, "unified");
    EXPECT_EQ(window->current_project().normal_table_layout.column_order.first(), "Dataset");
    EXPECT_EQ(tab_texts(), QStringList({"Muestras", "Esquemas de leyenda", "Vistas"}));
    // Three sheets of four samples each.
    EXPECT_EQ(window->unified_table_model->rowCount(), 12);
    EXPECT_FALSE(window->sheet_nav_widget->isVisibleTo(window->table_panel));

    // The second merge starts from an already unified table, with the column hidden at place 3.
    // Only its visibility is mended; moving it to the front again would undo an order the user
    // chose.
    QStringList order = window->current_project().normal_table_layout.column_order;
    order.removeAll("Dataset");
    order.insert(3, "Dataset");
    window->current_project().normal_table_layout.column_order = order;
    window->current_project().normal_table_layout.visible_columns.remove("Dataset");
    window->merge_sample_sheets();
    EXPECT_EQ(window->current_project().normal_table_layout.column_order.indexOf("Dataset"), 3);
    EXPECT_TRUE(window->current_project().normal_table_layout.visible_columns.contains("Dataset"));
}

// The limit is enforced in three places: the split command, the rebuild of the tabs, and the menu
// entry. The rebuild needs it as well, because a mode can be set without passing through the
// command.
TEST_F(SamplesPanelWindow, SplitWithOneSheetStaysUnifiedAndItsMenuEntryIsDisabled)
{
    add_sheets(1, 3);
    window->split_samples_by_imported_sheets();
    EXPECT_EQ(window->table_view_mode, "unified");
    window->table_view_mode = "split";  // as a stale stored record would leave it
    window->_rebuild_sample_table_tabs();
    EXPECT_EQ(window->table_view_mode, "unified");
    EXPECT_EQ(window->table_tabs->currentIndex(), window->_tab_index_for_role("samples"));
    // The point lies outside every row, so the menu is built without a sample under the pointer.
    // The table has rows, but none of them is picked.
    std::unique_ptr<QMenu> menu(window->_build_table_context_menu(QPoint(-10, -10)));
    ASSERT_TRUE(menu);
    for (QAction* action : menu->actions()) {
        if (action->text() == "Split by imported sheets") {
            EXPECT_FALSE(action->isEnabled());
        }
    }
}

// The ribbon shows ten sheets at a time, so for 25 sheets the offset runs from 0 to 15. To show a
// sheet outside the window, the window starts at that sheet, or at 15 if that is less: "s17" gives
// 15, "s3" gives 3 and "s24" gives 15.
TEST_F(SamplesPanelWindow, TheSheetWindowFollowsTheActiveSheet)
{
    add_sheets(25, 1);
    window->table_view_mode = "split";
    window->active_sheet_dataset_id = "s17";
    // The offset is set to a window (s0 to s9) that does not hold the active sheet, so the rebuild
    // has to move it.
    window->sheet_tab_offset = 0;
    window->_rebuild_sample_table_tabs();
    EXPECT_EQ(window->sheet_tab_offset, 15);
    EXPECT_EQ(ribbon_ids().first(), "s15");
    EXPECT_EQ(ribbon_ids().size(), 10);
    EXPECT_TRUE(window->sheet_prev_button->isEnabled());
    EXPECT_FALSE(window->sheet_next_button->isEnabled());

    window->shift_sheet_tab_window(1);  // already at the end: nothing stored or rebuilt
    EXPECT_EQ(window->sheet_tab_offset, 15);
    window->shift_sheet_tab_window(-1);
    // The window now covers s14 to s23. The active sheet is chosen separately from the offset, so
    // browsing the ribbon does not load another table.
    EXPECT_EQ(window->sheet_tab_offset, 14);
    EXPECT_EQ(window->current_project().ui_state.value("sample_table_sheet_tab_offset", -1), 14);
    EXPECT_EQ(window->active_sheet_dataset_id, std::optional<QString>("s17"));  // sliding changes no sheet

    EXPECT_TRUE(window->_activate_sheet_tab("s3", false));  // outside the window: it moves
    EXPECT_EQ(window->sheet_tab_offset, 3);
    EXPECT_TRUE(window->_activate_sheet_tab("s24", false));
    EXPECT_EQ(window->sheet_tab_offset, 15);
    // An id the project does not hold is refused with false, which lets a caller report it.
    EXPECT_FALSE(window->_activate_sheet_tab("gone", false));

    // Samples picked in a diagram bring the first sheet holding one of them.
    window->_activate_table_for_sample_ids({"s20-0", "s5-0"}, false);
    // The sheets' own order decides, not the order of the ids asked for: s20 is named first, but
    // s5 comes earlier in the project.
    EXPECT_EQ(window->active_sheet_dataset_id, std::optional<QString>("s5"));
}

// The label grows only as far as needed. A sheet name used once stands alone, a repeated one adds
// its file, and the same name in the same file adds a number in project order. Names longer than
// 25 characters are cut there and given three dots.
TEST_F(SamplesPanelWindow, SheetLabelsAreShortenedAndTellEqualSheetsApart)
{
    // Makes a dataset without samples, since labels depend only on the sheet name, the file name
    // and the other datasets in the project.
    auto with = [](const QString& id, const QString& sheet_name, const QString& file) {
        Dataset dataset{.name = id, .id = id};
        dataset.source_sheet_name = sheet_name;
        dataset.source_file_name = file;
        return make_dataset(std::move(dataset));
    };
    const DatasetPtr a = with("a", "Rocas", "a.xlsx");
    const DatasetPtr b = with("b", "Rocas", "a.xlsx");
    const DatasetPtr c = with("c", "Rocas", "b.xlsx");
    const DatasetPtr d = with("d", QString(30, QLatin1Char('x')), "d.xlsx");
    window->current_project().add_datasets({a, b, c, d});
    EXPECT_EQ(window->_dataset_tab_label(*a), "Rocas - a.xlsx (1)");
    EXPECT_EQ(window->_dataset_tab_label(*b), "Rocas - a.xlsx (2)");
    EXPECT_EQ(window->_dataset_tab_label(*c), "Rocas - b.xlsx");
    EXPECT_EQ(window->_dataset_tab_label(*d), QString(25, QLatin1Char('x')) + "...");
}

// ---- header menu, sorting and filters -------------------------------------------------------------

TEST_F(SamplesPanelWindow, SortingKeepsTheSelectedSamplesAndTheHeaderShowsIt)
{
    add_sheets(1, 6);
    SampleTableView* view = window->unified_table_view;
    window->_set_current_selection_ids({"s0-1", "s0-4"});
    // The ids are the lasting record of the selection; the rows are marked from them. After a sort
    // the same step is what finds the samples at their new rows.
    window->sync_table_selection_to_ids(false);
    const int sio2 = column("SiO2");
    ASSERT_GE(sio2, 0);

    // The menu is built but not run, so no event loop waits for a click. The caller owns it, and
    // the choice is handed to the view as one of the menu's own actions.
    std::unique_ptr<QMenu> menu(view->build_sort_menu(sio2));
    ASSERT_TRUE(menu);
    const QList<QAction*> entries = menu->actions();
    EXPECT_EQ(entries[0]->text(), "Ordenar de menor a mayor");
    // The last entry restores the import order, and is disabled while no sort is in force.
    EXPECT_FALSE(entries.last()->isEnabled());  // already in import order
    view->handle_sort_menu_choice(sio2, entries[1]);  // descending

    // SiO2 rises with the place, 40 to 45, so the last of the six samples comes first in
    // descending order.
    EXPECT_EQ(window->unified_table_model->sample_at_row(0)->sample_id, "s0-5");
    EXPECT_TRUE(view->horizontalHeader()->isSortIndicatorShown());
    EXPECT_EQ(view->horizontalHeader()->sortIndicatorSection(), sio2);
    EXPECT_EQ(view->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    // Checked in both places: the rows marked in the table and the window's own set of ids. A
    // model reset that cleared the rows could otherwise empty the set too.
    EXPECT_EQ(window->_selected_ids_from_visible_table(), (QSet<QString>{"s0-1", "s0-4"}));
    EXPECT_EQ(window->selected_samples(), (QSet<QString>{"s0-1", "s0-4"}));

    // The check mark is set when the menu is built, so a menu made before the sort would not show
    // it. The reset deletes that earlier menu and its actions, which must not be used any more.
    menu.reset(view->build_sort_menu(sio2));
    EXPECT_TRUE(menu->actions()[1]->isChecked());
    view->handle_sort_menu_choice(sio2, menu->actions().last());  // back to import order
    EXPECT_EQ(window->unified_table_model->sample_at_row(0)->sample_id, "s0-0");
    EXPECT_FALSE(view->horizontalHeader()->isSortIndicatorShown());
    EXPECT_EQ(window->_selected_ids_from_visible_table(), (QSet<QString>{"s0-1", "s0-4"}));
}

TEST_F(SamplesPanelWindow, HeaderFiltersNarrowTheTableAndTheSelection)
{
    add_sheets(2, 6);
    window->_set_current_selection_ids({"s0-0", "s0-5"});
    // Setting up the project marks it as changed. The mark is cleared so that the check below can
    // only see the filter's own effect.
    window->set_project_modified(false);

    // Queued before the filter call, which blocks in the dialog until this function accepts it.
    on_next_dialog<TableFilterConditionsDialog>([](TableFilterConditionsDialog* dialog) {
        dialog->rows.front()->first_number->setValue(44.0);
        dialog->accept();
    });
    // Strictly above 44 lie 45 in the first sheet and 44.5 and 45.5 in the second, so three of the
    // twelve rows remain.
    window->_set_table_number_filter("SiO2", FILTER_GREATER_THAN);
    // SiO2 = 40 + i + sheet / 2: four rows of each sheet lie above 44.
    EXPECT_EQ(window->unified_table_model->rowCount(), 3);
    EXPECT_TRUE(window->has_unsaved_changes());
    // "s0-0" has 40 and is filtered out, while "s0-5" has 45 and stays. Keeping a hidden sample
    // selected would let a later edit reach a row the user cannot see.
    EXPECT_EQ(window->selected_samples(), (QSet<QString>{"s0-5"}));  // a hidden sample leaves the selection
    EXPECT_TRUE(window->unified_table_model->table_filter_is_active("SiO2"));
    EXPECT_TRUE(window->unified_table_model->headerData(column("SiO2"), Qt::Horizontal).toString().endsWith(" [F]"));
    // Read from the project's record and parsed again, which shows that the condition reaches what
    // is saved and not only the live table.
    const Record stored = window->current_project().ui_state.value("sample_table_filters", Record::object());
    EXPECT_FALSE(TableFilterConfig::from_dict(stored).number_conditions("SiO2").empty());

    // A second request opens the dialog with the stored condition, not a fresh row.
    std::size_t rows_seen = 0;
    // The counter is captured by reference, which holds because the dialog opens and closes within
    // the filter call below. Rejecting leaves the stored condition as it was.
    on_next_dialog<TableFilterConditionsDialog>([&rows_seen](TableFilterConditionsDialog* dialog) {
        rows_seen = dialog->rows.size();
        dialog->reject();
    });
    window->_set_table_number_filter("SiO2", FILTER_LESS_THAN);
    EXPECT_EQ(rows_seen, 1u);

    // A text filter replaces the column's number conditions.
    on_next_dialog<TableFilterConditionsDialog>([](TableFilterConditionsDialog* dialog) {
        dialog->rows.front()->text_input->setCurrentText("basalt");
        dialog->accept();
    });
    window->_set_table_text_filter("Lithology", FILTER_TEXT_EQUAL);
    // The SiO2 condition belongs to another column and stays in force. Of the three rows above 44
    // only the two at place 5 are basalt; the one at place 4 of the second sheet is andesite.
    // Basalt alone would have given six.
    EXPECT_EQ(window->unified_table_model->rowCount(), 2);

    // The plotted-only projection without "Aplicar filtros de tabla" keeps the filters but not in force.
    window->set_project_modified(false);
    // A column without a filter gives nothing to clear, so the project must not become modified.
    window->_clear_table_column_filter("Nothing");
    EXPECT_FALSE(window->has_unsaved_changes());
    window->_clear_all_table_filters();
    EXPECT_TRUE(window->has_unsaved_changes());
    EXPECT_EQ(window->unified_table_model->rowCount(), 12);
}

// The projection goes by what the current page drew, so the samples have to reach the diagram
// before the table is asked for plotted rows only. The three samples carry the oxides the page
// needs, except for the one left without SiO2.
TEST_F(SamplesPanelWindow, PlottedOnlyProjectsTheTableOnWhatTheDiagramDrew)
{
    Dataset rocks{.name = "rocks", .id = "rocks"};
    for (const char* id : {"a", "b", "c"}) {
        SamplePtr made = sample(id, "rocks", 50.0);
        made->chemistry.insert_or_assign("Na2O", 3.0);
        made->chemistry.insert_or_assign("K2O", 1.0);
        rocks.samples.push_back(made);
    }
    rocks.samples[2]->chemistry.erase("SiO2");  // the TAS page cannot place it
    window->current_project().add_datasets({make_dataset(std::move(rocks))});
    // Draws the samples first; the table then has a result to be projected on.
    window->refresh_tas_samples();
    window->_rebuild_sample_table_tabs();
    ASSERT_EQ(window->diagram_tab_widget()->currentWidget(), static_cast<QWidget*>(window->tas_page()));
    ASSERT_EQ(window->unified_table_model->rowCount(), 3);

    window->show_only_plotted_samples_check->setChecked(true);
    EXPECT_EQ(window->unified_table_model->rowCount(), 2);
    EXPECT_TRUE(window->apply_table_filters_to_plotted_check->isVisibleTo(window->table_controls_bar_widget));
    EXPECT_EQ(window->current_project().ui_state.value("sample_table_show_only_plotted", false), true);
    // While the projection is on, looking a dataset up gives a reduced one holding the two drawn
    // samples. It is a separate object, so the project's own dataset keeps all three; code that
    // changes the project must not take this one for it.
    EXPECT_EQ(window->_dataset_for_id(QStringLiteral("rocks"))->samples.size(), 2u);
    EXPECT_NE(window->_dataset_for_id(QStringLiteral("rocks")), window->current_project().datasets.front());

    // Filters stay stored but out of force until "Aplicar filtros de tabla" is ticked.
    window->table_filter_config().set_valid_numeric_only("Na2O", true);
    // No sample has SiO2 below 10, so the condition empties the table as soon as it applies. That
    // makes the difference between a stored filter and one in force easy to see: 2 rows, then 0.
    window->table_filter_config().set_number_conditions({TableNumberFilter{.column = "SiO2", .operator_ = FILTER_LESS_THAN, .value = 10.0}});
    // The configuration was changed directly, so the commit is what stores it and refreshes the
    // table.
    window->_commit_table_filter_change("test");
    EXPECT_EQ(window->unified_table_model->rowCount(), 2);
    window->apply_table_filters_to_plotted_check->setChecked(true);
    EXPECT_EQ(window->unified_table_model->rowCount(), 0);

    window->show_only_plotted_samples_check->setChecked(false);
    // With the projection off the context hands out the project's own dataset again, the same
    // pointer and not an equal copy.
    EXPECT_EQ(window->_current_sample_context_datasets().front(), window->current_project().datasets.front());
}

// A sample counts as plotted if either its line or its markers were drawn, so the count depends on
// the page's marker switch as well as on the data.
TEST_F(SamplesPanelWindow, PlottedOnlyCountsTheReePatternsByTheirLinesAndMarkers)
{
    // "full" draws a pattern; "isolated" has only elements without neighbours, so it
    // draws markers and no line; "single" has one element and is not drawn at all.
    Dataset rocks{.name = "rocks", .id = "rocks"};
    const std::pair<const char*, std::vector<const char*>> chemistry[] = {
        {"full", {"La", "Ce", "Pr", "Nd", "Sm"}}, {"isolated", {"La", "Pr", "Sm"}}, {"single", {"La"}}};
    for (const auto& [id, elements] : chemistry) {
        SamplePtr made = sample(id, "rocks", 50.0);
        for (const char* element : elements) made->chemistry.insert_or_assign(QString::fromLatin1(element), 10.0);
        rocks.samples.push_back(made);
    }
    window->current_project().add_datasets({make_dataset(std::move(rocks))});
    window->refresh_tas_samples();
    const DiagramInstancePtr added = window->add_diagram_instance(QStringLiteral("REE_CHONDRITE"));
    auto* ree = qobject_cast<ReeDiagramWidget*>(window->instance_pages().value(added->id));
    ASSERT_TRUE(ree);
    // The count follows the current page. Were the TAS page still in front, its drawing would
    // decide the rows and not the patterns.
    ASSERT_EQ(window->diagram_tab_widget()->currentWidget(), static_cast<QWidget*>(ree));
    window->_rebuild_sample_table_tabs();
    ASSERT_EQ(window->unified_table_model->rowCount(), 3);

    window->show_only_plotted_samples_check->setChecked(true);
    EXPECT_EQ(window->unified_table_model->rowCount(), 2) << "markers count as drawn";
    // The box goes off and on again around the marker change, so that the projection is taken from
    // the page as it now draws.
    window->show_only_plotted_samples_check->setChecked(false);
    ree->show_markers_check->setChecked(false);
    window->show_only_plotted_samples_check->setChecked(true);
    EXPECT_EQ(window->unified_table_model->rowCount(), 1) << "then only the line of the full pattern";
}

TEST_F(SamplesPanelWindow, SyncedColumnsFollowTheDiagramAndKeepItsRequiredColumns)
{
    add_sheets(1, 3);
    window->sync_table_columns_check->setChecked(true);
    // A reference to the window's live state, not a copy, so the checks further down see each
    // change the switch makes.
    const SampleTableState& state = *window->_sample_table_state;
    ASSERT_TRUE(state.diagram_table_layout.has_value());
    EXPECT_FALSE(state.diagram_table_layout->locked_columns.isEmpty());
    // A locked column is one the diagram needs, so it has to be in the model whatever else the
    // layout hides.
    for (const QString& locked : state.diagram_table_layout->locked_columns)
        EXPECT_TRUE(window->unified_table_model->columns().contains(locked)) << locked.toStdString();
    EXPECT_FALSE(window->show_normalized_table_values_check->isVisibleTo(window->table_controls_bar_widget));

    // An edit of the diagram layout survives a refresh with the same context.
    TableLayout edited = *state.diagram_table_layout;
    edited.set_visible("Lithology", false);
    // The edit is made on a copy and put back whole. The refresh may rebuild the layout only when
    // the diagram context changes; doing it each time would bring Lithology back at once.
    window->_sample_table_state->diagram_table_layout = edited;
    window->refresh_table_columns();
    EXPECT_FALSE(window->unified_table_model->columns().contains("Lithology"));

    // Switching the sync off drops the diagram's layout, and with it the edit. Lithology was
    // hidden only there, so the normal layout still shows it.
    window->sync_table_columns_check->setChecked(false);
    EXPECT_FALSE(state.diagram_table_layout.has_value());
    EXPECT_TRUE(window->unified_table_model->columns().contains("Lithology"));
}

TEST_F(SamplesPanelWindow, TextChoicesComeFromEveryContextSampleOnce)
{
    add_sheets(2, 4);
    // Eight samples in two sheets hold just two different values; the choices cover both sheets
    // and list each value once.
    EXPECT_EQ(window->_text_filter_choices_for_column("Lithology"), QStringList({"andesite", "basalt"}));
}

// ---- bulk edit --------------------------------------------------------------------------------------

TEST_F(SamplesPanelWindow, DoubleClickInsideAMultiSelectionBulkEditsTheColumn)
{
    add_sheets(1, 4);
    window->show();
    SampleTableView* view = window->unified_table_view;
    const int lithology = column("Lithology");
    ASSERT_GE(lithology, 0);
    // The range covers column 0 only, and the Rows flag widens it to whole rows. Three rows are
    // selected and the fourth is left out, to show that the edit stops at the selection.
    view->selectionModel()->select(
        QItemSelection(window->unified_table_model->index(0, 0), window->unified_table_model->index(2, 0)),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ASSERT_EQ(window->selected_samples(), (QSet<QString>{"s0-0", "s0-1", "s0-2"}));

    QString asked;
    QString placeholder;
    // Stands in for the input dialog, returning whether it was accepted and the value entered. It
    // also notes what the window asked for, so both directions of the exchange can be checked.
    window->ask_bulk_edit_value = [&](const QString& column, int count, const QString& initial, const QString& hint) {
        asked = QStringLiteral("%1/%2/%3").arg(column).arg(count).arg(initial);
        placeholder = hint;
        return std::pair<bool, QString>{true, QStringLiteral("dacite")};
    };
    window->set_project_modified(false);
    // A cell of row 1, inside the selected rows 0 to 2. Outside them a double-click would concern
    // that one row alone.
    const QRect cell = view->visualRect(window->unified_table_model->index(1, lithology));
    // The first click of a double-click collapses the selection to one row.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    // By now a single row is selected, so the window has to use the selection as it was before the
    // first click. Without that the count asked for would be 1, not 3.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());

    // The three cells read andesite, basalt and andesite. With no shared value the initial text
    // stays empty and the hint says that they differ.
    EXPECT_EQ(asked, "Lithology/3/");
    EXPECT_EQ(placeholder, "mixed values");
    for (const SamplePtr& s : window->current_project().datasets.front()->samples)
        EXPECT_EQ(s->lithology, s->sample_id == "s0-3" ? QString("basalt") : QString("dacite")) << s->sample_id.toStdString();
    EXPECT_TRUE(window->has_unsaved_changes());

    // The same value again changes nothing and leaves the project clean.
    window->set_project_modified(false);
    // The answer is still "dacite", which all three cells now hold. They agree, so the hint is
    // empty, and since no cell changes the project must not be marked as modified.
    window->edit_selected_sample_cells(window->unified_table_model, "Lithology", {"s0-0", "s0-1", "s0-2"});
    EXPECT_TRUE(placeholder.isEmpty());
    EXPECT_FALSE(window->has_unsaved_changes());

    // A typo is refused cell by cell, keeps the measured values and is reported.
    window->ask_bulk_edit_value = [](const QString&, int, const QString&, const QString&) {
        return std::pair<bool, QString>{true, QStringLiteral("4x")};
    };
    window->edit_selected_sample_cells(window->unified_table_model, "SiO2", {"s0-0", "s0-1"});
    // "4x" is not a number. Taking its leading digit, or clearing the cell, would destroy a
    // measured value, so a cell that refuses the text keeps what it had.
    EXPECT_EQ(window->current_project().datasets.front()->samples[0]->value("SiO2"), std::optional<double>(40.0));
    EXPECT_FALSE(window->has_unsaved_changes());
    // The report gives refused cells out of those tried, so a partly successful edit can be told
    // from a complete failure.
    EXPECT_TRUE(window->statusBar()->currentMessage().startsWith("2 of 2 cells were left unchanged"));
}

// ---- search --------------------------------------------------------------------------------------------

TEST_F(SamplesPanelWindow, FindNextWrapsAroundAndFindAllListsEveryHit)
{
    add_sheets(1, 4);
    // Opening the dialog also sets the window's pointer to it. The searches below are called
    // directly and write their results to its status label.
    window->show_sample_search_dialog("all");
    SampleSearchDialog* dialog = window->sample_search_dialog;
    ASSERT_TRUE(dialog);
    QStringList found;
    // Three steps for two hits: the odd places 1 and 3 hold basalt, so the third step has to wrap
    // round to the first and say so.
    for (int i = 0; i < 3; ++i) {
        window->_sample_search_next("basalt", false, true);
        // Each hit selects one sample, so joining the unordered set gives a predictable text.
        found << window->selected_samples().values().join(",") + "|" + dialog->status_label->text();
    }
    EXPECT_EQ(found[0], "s0-1|Coincidencia: Sheet 0 · S0-1 · Lithology.");
    EXPECT_EQ(found[1], "s0-3|Coincidencia: Sheet 0 · S0-3 · Lithology.");
    EXPECT_EQ(found[2], "s0-1|Coincidencia: Sheet 0 · S0-1 · Lithology. Se continuó desde el inicio.");
    // The current cell is the matching one, not just its row, so the hit's column is brought into
    // view too.
    EXPECT_EQ(window->sample_table()->currentIndex().column(), column("Lithology"));

    // With letter case respected the capitals match nothing, since the lithologies are in lower
    // case; the next search ignores case and finds both.
    window->_sample_search_all("BASALT", true, false);
    EXPECT_EQ(dialog->status_label->text(), "0 coincidencia(s) encontrada(s).");
    window->_sample_search_all("basalt", false, false);
    EXPECT_EQ(dialog->status_label->text(), "2 coincidencia(s) encontrada(s).");
    window->_sample_search_next("zzz", false, false);
    EXPECT_EQ(dialog->status_label->text(), "No se encontraron coincidencias en el ámbito seleccionado.");
}

// Finding a hit and showing it are separate steps, and only the second fails here. The text for a
// successful match must not then be written over the reason.
TEST_F(SamplesPanelWindow, AFailedHitNavigationKeepsItsMessage)
{
    add_sheets(2, 2);
    // A sample whose dataset the context no longer lists: its sheet cannot be shown.
    window->current_project().datasets.front()->samples.front()->dataset_id = "gone";
    window->split_samples_by_imported_sheets();
    window->show_sample_search_dialog("all");
    // "S0-0" is the sample's name in capitals. The sample itself is found, but its dataset id
    // leads to no sheet.
    window->_sample_search_next("S0-0", false, true);
    EXPECT_EQ(window->sample_search_dialog->status_label->text(), "La hoja del resultado ya no está disponible.");
}

// ---- row menu ---------------------------------------------------------------------------------------------

TEST_F(SamplesPanelWindow, TheRowMenuSelectsTheRowUnderThePointer)
{
    add_sheets(2, 3);
    // Shown so that the rows are laid out and the rectangle taken below has a real place.
    window->show();
    SampleTableView* view = window->unified_table_view;
    // Rows follow the sheets in order, so row 2 is the third sample of the first sheet, "s0-2".
    const QPoint row_two = view->visualRect(window->unified_table_model->index(2, 1)).center();
    std::unique_ptr<QMenu> menu(window->_build_table_context_menu(row_two));
    ASSERT_TRUE(menu);
    // Nothing was selected beforehand; building the menu selects the row under the point. The
    // entries act on the selection, so it has to be right before the menu opens.
    EXPECT_EQ(window->selected_samples(), (QSet<QString>{"s0-2"}));
    QStringList texts;
    for (QAction* action : menu->actions()) texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(texts, QStringList({"Add samples to View diagram...", "Restaurar seleccionadas desde la leyenda (0)", "-",
                                  "Graficar solo la selección", "Ocultar muestras seleccionadas",
                                  "Mostrar muestras seleccionadas", "Mostrar todas las muestras", "-",
                                  "Split by imported sheets", "Table Columns...", "-",
                                  "Eliminar muestras del proyecto"}));
    // The count in the entry's text is 0, since the selected sample has no style of its own to
    // restore.
    EXPECT_FALSE(menu->actions()[1]->isEnabled());
}

// ---- layout diagnostics ------------------------------------------------------------------------------------

TEST_F(SamplesPanelWindow, LayoutDumpsPrintOnlyWithTheSwitchAndCompareHiddenWithFloating)
{
    window->show();
    testing::internal::CaptureStdout();
    // Both changes of placement pass through the points that can print a dump, so the empty
    // capture shows that the switch governs them.
    window->_set_samples_panel_visible(false);  // switch off: nothing printed
    window->_set_samples_panel_visible(true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    testing::internal::CaptureStdout();
    // Ticking the action prints one dump at once, without waiting for a layout change.
    window->print_layout_geometry_action->setChecked(true);
    const QStringList lines = QString::fromStdString(testing::internal::GetCapturedStdout()).split('\n');
    ASSERT_GE(lines.size(), 19);
    EXPECT_EQ(lines[0], "Layout debug enabled: True");
    EXPECT_TRUE(lines[1].startsWith("[Varonite layout] manual Help > Debug > Print layout geometry | page="));
    const char* names[] = {"main_window",       "central_widget",       "central_stack",
                           "normal_page",       "full_diagram_page",    "central_diagram_area",
                           "main_splitter",     "diagram_tabs",         "current_diagram_widget",
                           "current_diagram_view", "right_options_panel", "overlay_host",
                           "table_panel",       "table_controls_bar",   "sample_style_bar",
                           "sample_tabs",       "samples_table"};
    for (int i = 0; i < 17; ++i)
        EXPECT_TRUE(lines[2 + i].startsWith(QStringLiteral("[Varonite layout]   ") + names[i] + ": ")) << lines[2 + i].toStdString();
    // The main window is a top-level widget, and a missing parent is printed as "NoneType".
    EXPECT_TRUE(lines[2].contains(" parent=NoneType "));

    // Hidden captures the baseline, floating compares against it.
    testing::internal::CaptureStdout();
    // The order of these three calls matters. The dump with the panel hidden records the baseline,
    // and the floating panel shown afterwards is compared with it; shown first, it would have
    // nothing to compare with.
    window->_set_samples_panel_visible(false);
    window->_set_samples_panel_overlay_enabled(true);
    window->_set_samples_panel_visible(true);
    const QString dumps = QString::fromStdString(testing::internal::GetCapturedStdout());
    EXPECT_TRUE(dumps.contains("compare hide_vs_overlay: captured hide baseline=("));
    EXPECT_TRUE(dumps.contains("compare hide_vs_overlay: hide=("));
    EXPECT_TRUE(dumps.contains("] right_options_panel: hide="));

    testing::internal::CaptureStdout();
    window->print_layout_geometry_action->setChecked(false);
    // Switching off prints its own line and no dump, which is why the whole output is compared and
    // not just its start.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Layout debug enabled: False\n");
}

// The unsaved mark follows every change the user makes to what a save writes, whatever
// road the change takes, and nothing else. Each action below is made through the real
// window (keys and clicks on its table, its menus and its pages); then the title's
// mark, the question the window's close asks and what the file holds once that
// question is answered "Guardar" are checked.

#include "app/main_window.h"
#include "app/sample_table_view.h"
#include "core/diagram/diagram.h"
#include "core/project.h"
#include "core/sample.h"
#include "projects/project_file.h"
#include "custom_templates/official_catalog.h"
#include "ui/kit/kit_dialogs.h"
#include "ui/kit/ui_text.h"
#include "ui/language/language_manager.h"
#include "ui/pages/custom_template_graphics_view.h"
#include "ui/pages/diagram_page.h"
#include "ui/pages/tas_graphics_view.h"
#include "ui/panels/grouped_diagram_tabs.h"
#include "ui/panels/groups_legend.h"
#include "ui/panels/legend_schemes.h"
#include "ui/table/geochem_table.h"

#include "main_window_test_support.h"

#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QScopeGuard>

#include <functional>
#include <memory>

namespace varonite {
namespace {

using testing_support::click_menu;
using testing_support::MainWindowFixture;
using testing_support::type_into_cell;

// Unlike a single pass over the events, the short waits also let timers of a few milliseconds fire
// and the events they queue be handled.
void settle()
{
    for (int i = 0; i < 3; ++i) QTest::qWait(10);
}

// Removes the shortcut marks, so "&Guardar" compares equal to "Guardar". A literal ampersand goes
// too. The text is taken by value because remove edits it in place.
QString plain(QString text) { return text.remove(u'&'); }

QString write_rocks(const QTemporaryDir& dir)
{
    // Twelve rows, R-0 to R-11, four to each of the groups G0, G1 and G2. Row 4 reads R-4, G1,
    // SiO2 49, TiO2 1.1, Na2O 2.9, K2O 1.1, La 20, latitude -33.4. The values typed by the tests
    // differ from these, so an edit that did not arrive shows.
    const QString path = dir.filePath(QStringLiteral("rocas.csv"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Sample,Group,SiO2,TiO2,Na2O,K2O,La,Latitude,Longitude,Lithology,Reference,Unit\n");
    for (int i = 0; i < 12; ++i)
        file.write(QStringLiteral("R-%1,G%2,%3,1.1,%4,%5,20,-33.%6,-70.5,basalto,Ref %2,U1\n")
                       .arg(i)
                       .arg(i % 3)
                       .arg(45.0 + i)
                       .arg(2.5 + i * 0.1)
                       .arg(0.5 + i * 0.15)
                       .arg(i)
                       .toUtf8());
    return path;
}

// A window that imported the rocks and saved them, all through its menus.
struct SavedWindow {
    // The dialog hooks go in before the window exists. They read the members when they are called,
    // not now, so a test can change an answer between two menu clicks.
    SavedWindow()
    {
        KitDialogs& dialogs = kit_dialogs();
        dialogs.open_file = [this](const OpenFileRequest&) { return open_answer; };
        dialogs.save_file = [this](const SaveFileRequest&) { return saved; };
        // Information messages are swallowed, since a real box would wait for a click that does
        // not come.
        dialogs.information = [](QWidget*, const QString&) {};
        dialogs.listed_message = show_listed_message_as_text;
        // A legend edited through the table is saved under this name.
        dialogs.text_input = [](const TextInputRequest&) { return std::optional<QString>(QStringLiteral("Campaña")); };
        // Errors and warnings land in one list. The tests require it to be empty, so a step that
        // failed behind a message is not taken for a success.
        dialogs.critical = [this](QWidget*, const QString& text) { errors << text; };
        dialogs.warning = [this](QWidget*, const QString& text) { errors << text; };
        window = fixture.make();
        window->resize(1366, 768);
        window->show();
        // Clicks and key presses need a window that is really up, so the constructor waits for it.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Counts how often the window asks before closing or opening, and answers that the changes
        // be saved.
        window->ask_unsaved_changes = [this](QWidget*) {
            ++questions;
            return UnsavedChangesAnswer::Save;
        };
        // Stands for a bulk edit dialog confirmed with 50.5, the value expected later in the three
        // selected rows.
        window->ask_bulk_edit_value = [](const QString&, int, const QString&, const QString&) {
            return std::make_pair(true, QStringLiteral("50.5"));
        };
        window->legend_panel()->ask_pending_changes = [](QWidget*, const QString&) {
            return LegendSchemesPanel::PendingChangesAnswer::Save;
        };
        // The saved view gets this name, and the reopened project is searched for it.
        window->ask_save_view = [](QWidget*, const QString&) {
            return std::optional<SaveViewAnswer>(SaveViewAnswer{.name = QStringLiteral("Basaltos")});
        };
        open_answer = write_rocks(dir);
        // Only the path is fixed here. The file comes into being when import_and_save saves the
        // project.
        saved = dir.filePath(QStringLiteral("rocas.varonite"));
    }
    // The hooks hold a pointer to this object, so they must not stay behind in the shared dialogs.
    ~SavedWindow() { reset_kit_dialogs(); }

    // `prepare` runs between the import and the save, so what it changes is already in the file
    // and leaves no mark. An empty function skips it.
    void import_and_save(const std::function<void(SavedWindow&)>& prepare)
    {
        click_menu(*window, QStringLiteral("Archivo"), {QStringLiteral("Importar datos")});
        if (prepare) prepare(*this);
        click_menu(*window, QStringLiteral("Archivo"), {QStringLiteral("Guardar proyecto")});
        settle();
        // From here on the open dialog returns the project instead of the CSV. This is also how a
        // second window reopens the file.
        open_answer = saved;
    }

    GeochemTableModel& model() const { return *window->sample_table_model(); }
    // Looks the row up by sample name in the model, so the result does not depend on the order of
    // the rows. A name that is not found reports a failure and gives an invalid index.
    QModelIndex cell(const QString& sample_name, const QString& column) const
    {
        const int c = static_cast<int>(model().columns().indexOf(column));
        EXPECT_GE(c, 0) << column.toStdString();
        for (int row = 0; row < model().rowCount(); ++row)
            if (model().sample_at_row(row)->name == sample_name) return model().index(row, c);
        ADD_FAILURE() << sample_name.toStdString();
        return {};
    }
    QPoint centre(const QModelIndex& index) const
    {
        // Scrolled into view first: the rectangle of a cell outside the viewport would send the
        // click to a place where the cell is not shown.
        window->sample_table()->scrollTo(index);
        return window->sample_table()->visualRect(index).center();
    }
    // F2 on the cell, the text typed over what it shows, and `end` (Return, or none).
    void type_into(const QString& sample_name, const QString& column, const QString& text,
                   Qt::Key end = Qt::Key_Return) const
    {
        SampleTableView* view = window->sample_table();
        const QModelIndex index = cell(sample_name, column);
        type_into_cell(*view, index, text);
        // The key goes to the editor, which is the widget the view keeps at that index. With
        // Key_unknown nothing is pressed and the editor stays open with its text uncommitted.
        if (end != Qt::Key_unknown) QTest::keyClick(view->indexWidget(index), end);
    }

    // Members are destroyed in reverse order, so the window goes before the directory it saved
    // into and the fixture that made it.
    MainWindowFixture fixture;
    QTemporaryDir dir;
    std::unique_ptr<VaroniteMainWindow> window;
    // The answer of the next open dialog: the CSV at first, the project once it is saved, or a
    // second sheet when a test sets it.
    QString open_answer;
    QString saved;
    QStringList errors;
    // How many times the unsaved changes question was asked. The tests expect exactly one or none.
    int questions = 0;
};

TasDiagramWidget& tas_of(VaroniteMainWindow& window) { return *window.tas_page(); }

// Returns the first sample of that name, or null. The project's shared pointer owns the object, so
// the result must not be kept beyond the project.
const Sample* sample_named(const Project& project, const QString& name)
{
    for (const SamplePtr& sample : project.all_samples())
        if (sample->name == name) return sample.get();
    return nullptr;
}

// An unknown sample and an absent value both give an empty optional. A comparison with a number
// then fails as an ordinary expectation instead of throwing.
std::optional<double> chemistry_of(const Project& project, const QString& name, const QString& key)
{
    const Sample* sample = sample_named(project, name);
    if (!sample || !sample->chemistry.contains(key)) return std::nullopt;
    return sample->chemistry.at(key);
}

// A viewport point of the TAS page that starts a field label's drag.
std::optional<QPoint> field_label_point(TasGraphicsView& view)
{
    // Probes a grid with steps of 4 pixels, starting 10 pixels from the edges, and returns the
    // first hit from the top. It asks the view's own hit test, so the point is one where a press
    // would find the label.
    for (int y = 10; y < view.viewport()->height(); y += 4)
        for (int x = 10; x < view.viewport()->width(); x += 4)
            if (view.field_label_key_at(QPoint(x, y))) return QPoint(x, y);
    return std::nullopt;
}

// Runs `inside` on the modal dialog or popup menu `act` shows, once it is up, and waits
// until it has run.
void inside_next_dialog(const std::function<void()>& act, std::function<void(QWidget&)> inside)
{
    // A modal dialog or menu runs its own event loop, so `act` may not return until it is closed.
    // The timer is therefore started before `act` and fires within that loop.
    auto done = std::make_shared<bool>(false);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&poll, done, inside = std::move(inside)] {
        // A popup is looked for first, because a menu opened over a modal dialog is the one that
        // takes the input.
        QWidget* shown = QApplication::activePopupWidget();
        if (!shown) shown = QApplication::activeModalWidget();
        // Nothing is up yet, or the work was already handed over, so this tick does nothing.
        if (!shown || *done) return;
        *done = true;
        // Stopped before `inside` runs, since `inside` may process events itself and would
        // otherwise be called again.
        poll.stop();
        inside(*shown);
    });
    poll.start(10);
    act();
    // When `act` returns at once, with the dialog merely shown, the wait gives the timer up to 3
    // seconds to find it. If nothing appears the test fails instead of hanging.
    EXPECT_TRUE(QTest::qWaitFor([&done] { return *done; }, 3000));
    poll.stop();
}

// Opens every folded group of options the window shows, as a user clicks its header.
void unfold_all(QWidget& window)
{
    // Opening a group can bring further folded groups into view, so the search is repeated, up to
    // five times.
    for (int pass = 0; pass < 5; ++pass) {
        bool opened = false;
        // A folded header is recognised as a checkable button that is unchecked and has an arrow
        // pointing right. Clicking an open one would fold it again.
        for (QToolButton* header : window.findChildren<QToolButton*>())
            if (header->isCheckable() && !header->isChecked() && header->arrowType() == Qt::RightArrow &&
                header->isVisibleTo(&window)) {
                QTest::mouseClick(header, Qt::LeftButton);
                opened = true;
            }
        // A pass that found nothing to open ends the work early.
        if (!opened) return;
        settle();
    }
}

// A right click as the window system reports it: the widget's context menu event.
void context_click(QWidget& widget, const QPoint& at)
{
    // sendEvent delivers the event before it returns and does not take ownership, so an event on
    // the stack is enough.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget.mapToGlobal(at));
    QApplication::sendEvent(&widget, &event);
}

// A click on a check box's indicator, where a user clicks it (its middle may lie past
// its text, where a click does nothing).
void click_box(QCheckBox& box)
{
    QStyleOptionButton option;
    // The style needs the box's size, state and font to work out where the indicator lies.
    option.initFrom(&box);
    const QPoint at = box.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, &box).center();
    QTest::mouseClick(&box, Qt::LeftButton, Qt::NoModifier, at);
}

// Finds the entry by its text without shortcut marks and clicks the middle of its area in the
// menu.
void click_menu_entry(QWidget& popup, const QString& text)
{
    auto* menu = qobject_cast<QMenu*>(&popup);
    ASSERT_NE(menu, nullptr);
    for (QAction* action : menu->actions())
        if (plain(action->text()) == text) {
            QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
            return;
        }
    QStringList entries;
    for (QAction* action : menu->actions()) entries << plain(action->text());
    // The menu is closed before the failure is reported. Otherwise its event loop would go on
    // waiting and the test would hang.
    menu->close();
    ADD_FAILURE() << "no entry " << text.toStdString() << " among " << entries.join(u'|').toStdString();
}

QPushButton* button_named(QWidget& root, const QString& text)
{
    // Only a visible button counts, so options in a folded group must be unfolded first. Returns
    // null when none matches.
    for (QPushButton* button : root.findChildren<QPushButton*>())
        if (plain(button->text()) == text && button->isVisible()) return button;
    return nullptr;
}

void write_second_sheet(const QTemporaryDir& dir, const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The sample names and the group G9 do not occur in the first file, so the two imports cannot
    // be confused.
    file.write("Sample,Group,SiO2,Na2O,K2O\nS-1,G9,60,4,2\nS-2,G9,61,4,2\n");
    (void)dir;
}

QModelIndex legend_label_cell(VaroniteMainWindow& window, const QString& group)
{
    // Finds the row by group and the column by its English key. If either is absent, the
    // expectation reports it and an invalid index is returned.
    GroupsLegendTableModel* model = window.legend_table_model();
    const int column = static_cast<int>(GroupsLegendTableModel::columns().indexOf(QStringLiteral("Legend label")));
    EXPECT_GE(column, 0);
    const int row = model->row_of_group(group);
    EXPECT_GE(row, 0) << group.toStdString();
    return row >= 0 && column >= 0 ? model->index(row, column) : QModelIndex();
}

// F2 on the legend label of `group` and the text typed; without `end` the editor stays open.
void type_legend_label(VaroniteMainWindow& window, const QString& group, const QString& text,
                       Qt::Key end = Qt::Key_unknown)
{
    // The default is the opposite of type_into: without a key the editor is left open, which the
    // tests of uncommitted text rely on.
    auto* view = window.findChild<GroupsLegendTableView*>();
    ASSERT_NE(view, nullptr);
    const QModelIndex index = legend_label_cell(window, group);
    type_into_cell(*view, index, text);
    if (end != Qt::Key_unknown) QTest::keyClick(view->indexWidget(index), end);
}

// The legend the reopened window's legend table shows, for `group`.
const GroupStyle* active_legend_style(VaroniteMainWindow& window, const QString& group)
{
    // A null result means that the legend has no row for the group, so callers check it before
    // reading the style.
    GroupsLegendTableModel* model = window.legend_table_model();
    return model->style_at_row(model->row_of_group(group));
}

// One row of the table walked by the test below. With `marks` and `settled_by_close` both false,
// the closing must ask nothing and leave the file byte for byte as it was, and `reopened` is not
// called. Otherwise `reopened` must be set, since it is called without a check.
struct UserAction {
    // Shown in the trace of a failure, which is how one action among many is told apart.
    const char* name;
    std::function<void(SavedWindow&)> act;
    bool marks;
    // For an action that marks: what the reopened window must show of it.
    std::function<void(VaroniteMainWindow&)> reopened = {};
    // Done before the project is saved, the action coming after.
    std::function<void(SavedWindow&)> prepare = {};
    // A change still in an open editor: no mark until the close settles it, and then
    // the close asks and the file holds it.
    bool settled_by_close = false;
};

// Returns the first custom template page among the open instances, or null when there is none.
CustomTemplateDiagramWidget* template_page_of(VaroniteMainWindow& window)
{
    for (QWidget* page : window.instance_pages())
        if (auto* custom = qobject_cast<CustomTemplateDiagramWidget*>(page)) return custom;
    return nullptr;
}

// Each action gets a new window with a saved project. The test performs the action, checks the
// mark in the title, leaves through the menu, and counts the question asked. It then compares the
// file's bytes or reopens the project in a second window.
TEST(UnsavedChanges, EveryChangeToWhatASaveWritesMarksTheProjectAndNothingElseDoes)
{
    // The directory is a setting of the whole process, so the guard below clears it again however
    // the test ends.
    set_official_template_directory(QStringLiteral(VARONITE_SOURCE_DIR "/custom_templates/official_templates"));
    const auto official = qScopeGuard([] { set_official_template_directory(QString()); });
    // The expected scale is known only once the page exists. The action writes it here and the
    // later check reads it, and both lambdas share the value.
    auto template_scale = std::make_shared<double>(0.0);
    // The starting size is read from a window of its own, so the check needs no fixed number and
    // follows a changed default.
    const int tas_axis_titles = [] {
        MainWindowFixture fixture;
        return fixture.make()->tas_page()->axis_title_size_spin->value();
    }();
    const std::vector<UserAction> actions = {
        {"SiO2 typed into its cell", [](SavedWindow& w) { w.type_into("R-1", "SiO2", "51.55"); }, true,
         [](VaroniteMainWindow& r) { EXPECT_EQ(chemistry_of(r.current_project(), "R-1", "SiO2"), 51.55); }},
        {"Na2O typed into its cell", [](SavedWindow& w) { w.type_into("R-1", "Na2O", "3.75"); }, true,
         [](VaroniteMainWindow& r) { EXPECT_EQ(chemistry_of(r.current_project(), "R-1", "Na2O"), 3.75); }},
        {"TiO2 typed into its cell", [](SavedWindow& w) { w.type_into("R-1", "TiO2", "2.25"); }, true,
         [](VaroniteMainWindow& r) { EXPECT_EQ(chemistry_of(r.current_project(), "R-1", "TiO2"), 2.25); }},
        {"La typed into its cell", [](SavedWindow& w) { w.type_into("R-1", "La", "31"); }, true,
         [](VaroniteMainWindow& r) { EXPECT_EQ(chemistry_of(r.current_project(), "R-1", "La"), 31.0); }},
        {"Latitude typed into its cell", [](SavedWindow& w) { w.type_into("R-1", "Latitude", "-34.5"); }, true,
         [](VaroniteMainWindow& r) {
             // Compared as optionals, so a latitude that was lost fails the check instead of being
             // read while empty.
             EXPECT_EQ(sample_named(r.current_project(), "R-1")->latitude, std::optional<double>(-34.5));
         }},
        {"Lithology typed into its cell", [](SavedWindow& w) { w.type_into("R-1", "Lithology", "andesita"); }, true,
         [](VaroniteMainWindow& r) { EXPECT_EQ(sample_named(r.current_project(), "R-1")->lithology, "andesita"); }},
        {"Group typed into its cell", [](SavedWindow& w) { w.type_into("R-1", "Group", "Dique"); }, true,
         [](VaroniteMainWindow& r) { EXPECT_EQ(sample_named(r.current_project(), "R-1")->group, "Dique"); }},
        {"Bulk edit of SiO2 over three rows",
         [](SavedWindow& w) {
             // The click and the shift click select the SiO2 cells of R-2 to R-4. The double click
             // inside that selection then starts the edit, and the hook answers 50.5 for the
             // original 47, 48 and 49.
             QWidget* viewport = w.window->sample_table()->viewport();
             QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, w.centre(w.cell("R-2", "SiO2")));
             QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, w.centre(w.cell("R-4", "SiO2")));
             QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, w.centre(w.cell("R-3", "SiO2")));
         },
         true,
         [](VaroniteMainWindow& r) {
             for (const char* name : {"R-2", "R-3", "R-4"})
                 EXPECT_EQ(chemistry_of(r.current_project(), name, "SiO2"), 50.5) << name;
         }},
        {"Hidden box clicked",
         [](SavedWindow& w) {
             SampleTableView* view = w.window->sample_table();
             // The click goes to the viewport at the centre of the box within the cell, not the
             // centre of the cell, where it would only select.
             QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                               view->check_box_center(w.cell("R-5", HIDDEN_COLUMN)));
         },
         true,
         [](VaroniteMainWindow& r) {
             // Hidden samples are stored by id, so the name has to be turned into an id first.
             EXPECT_TRUE(r.current_project().hidden_sample_ids.contains(
                 sample_named(r.current_project(), "R-5")->sample_id));
         }},
        {"Marker style applied to a selected row",
         [](SavedWindow& w) {
             // The style is applied to the selection, so the row has to be selected before the
             // button is clicked.
             QTest::mouseClick(w.window->sample_table()->viewport(), Qt::LeftButton, Qt::NoModifier,
                               w.centre(w.cell("R-6", "SiO2")));
             // The shape is chosen by its data key and not by its label, which changes with the
             // language.
             w.window->marker_shape_combo->setCurrentIndex(w.window->marker_shape_combo->findData("square"));
             for (QPushButton* button : w.window->findChildren<QPushButton*>())
                 if (plain(button->text()) == QStringLiteral("Aplicar estilo"))
                     QTest::mouseClick(button, Qt::LeftButton);
         },
         true,
         [](VaroniteMainWindow& r) {
             const Sample* sample = sample_named(r.current_project(), "R-6");
             // The override is optional, so it must be present before its shape is read.
             ASSERT_TRUE(sample->style_override);
             EXPECT_EQ(sample->style_override->marker_shape, std::optional<QString>("square"));
         }},
        {"TAS axis title size raised", [](SavedWindow& w) {
             QSpinBox* spin = tas_of(*w.window).axis_title_size_spin;
             // The key press needs the focus on the spin box. One press of Up raises the size by
             // one step, which gives the starting size plus 1 in the check.
             spin->setFocus();
             QTest::keyClick(spin, Qt::Key_Up);
         },
         true,
         [tas_axis_titles](VaroniteMainWindow& r) {
             EXPECT_EQ(tas_of(r).axis_title_size_spin->value(), tas_axis_titles + 1);
         }},
        {"Arrow drawn on TAS",
         [](SavedWindow& w) {
             TasDiagramWidget& tas = tas_of(*w.window);
             // The click on the tool bar button starts the drawing tool. The next two clicks on
             // the canvas give the arrow its ends, the second 40 pixels to the right and 30 up.
             QTest::mouseClick(tas.toolbar->widgetForAction(tas.add_arrow_action), Qt::LeftButton);
             const QPoint middle = tas.view->viewport()->rect().center();
             QTest::mouseClick(tas.view->viewport(), Qt::LeftButton, Qt::NoModifier, middle);
             QTest::mouseClick(tas.view->viewport(), Qt::LeftButton, Qt::NoModifier, middle + QPoint(40, -30));
         },
         true, [](VaroniteMainWindow& r) { EXPECT_EQ(tas_of(r).diagram->line_annotations.size(), 1u); }},
        {"TAS field label dragged",
         [](SavedWindow& w) {
             TasGraphicsView& view = *tas_of(*w.window).view;
             const std::optional<QPoint> from = field_label_point(view);
             ASSERT_TRUE(from);
             QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, *from);
             // A move event names no button as the one that changed. The left button is given as
             // held down, without which the move would not count as part of a drag.
             QMouseEvent move(QEvent::MouseMove, QPointF(*from + QPoint(30, 20)),
                              view.viewport()->mapToGlobal(QPointF(*from + QPoint(30, 20))), Qt::NoButton,
                              Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(view.viewport(), &move);
             QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, *from + QPoint(30, 20));
         },
         true,
         [](VaroniteMainWindow& r) { EXPECT_FALSE(tas_of(r).diagram->diagram_style().tas_field_label_offsets.empty()); }},
        {"Column filter: SiO2 valid numbers only",
         [](SavedWindow& w) {
             SampleTableView* view = w.window->sample_table();
             const int section = w.cell("R-0", "SiO2").column();
             // The menu is built but not shown, so no event loop waits for a click. The pointer
             // owns it until the choice has been handled.
             std::unique_ptr<QMenu> menu(view->build_sort_menu(section));
             QAction* chosen = nullptr;
             for (QAction* action : menu->findChildren<QAction*>())
                 if (action->data().toString() == QStringLiteral("valid_numeric")) chosen = action;
             ASSERT_NE(chosen, nullptr);
             // A click on a checkable entry flips it before the choice is handled, so the same is
             // done here before the handler is called.
             chosen->setChecked(!chosen->isChecked());
             view->handle_sort_menu_choice(section, chosen);
         },
         true, [](VaroniteMainWindow& r) { EXPECT_TRUE(r.table_filter_config().column_has_filter("SiO2")); }},
        {"View saved from the Diagramas menu",
         [](SavedWindow& w) {
             click_menu(*w.window, QStringLiteral("Diagramas"), {QStringLiteral("Guardar vista")});
         },
         true,
         [](VaroniteMainWindow& r) {
             bool found = false;
             // The views are keyed by id, which the test does not know, so they are searched by
             // name.
             for (const auto& [id, view] : r.current_project().views) found = found || view->name == "Basaltos";
             EXPECT_TRUE(found);
         }},
        {"Template page: line width scale raised",
         [template_scale](SavedWindow& w) {
             CustomTemplateDiagramWidget* page = template_page_of(*w.window);
             ASSERT_NE(page, nullptr);
             // The key press must reach a spin box that is shown, so the template page has to be
             // the current tab. It was added before the save, so adding it is not the change under
             // test.
             ASSERT_EQ(w.window->diagram_tab_widget()->currentWidget(), page);
             QDoubleSpinBox* spin = page->template_line_width_scale_spin;
             *template_scale = spin->value() + spin->singleStep();
             // The expected value was computed from the box's own step before the key press, so a
             // press that does nothing shows up after reopening.
             spin->setFocus();
             QTest::keyClick(spin, Qt::Key_Up);
         },
         true,
         [template_scale](VaroniteMainWindow& r) {
             CustomTemplateDiagramWidget* page = template_page_of(r);
             ASSERT_NE(page, nullptr);
             EXPECT_DOUBLE_EQ(page->template_line_width_scale_spin->value(), *template_scale);
         },
         [](SavedWindow& w) { ASSERT_TRUE(w.window->add_diagram_instance(PECCERILLO_TAYLOR_1976_SIO2_K2O_TYPE)); }},
        {"Table Columns dialog: Lithology unticked",
         [](SavedWindow& w) {
             // The button sits in a group of options that may be folded, and button_named accepts
             // only a visible one.
             unfold_all(*w.window);
             QPushButton* button = button_named(*w.window, ui_text(QStringLiteral("Table Columns...")));
             ASSERT_NE(button, nullptr);
             // The click does not return while the dialog is open, so the work on it is handed
             // over to run inside.
             inside_next_dialog([button] { QTest::mouseClick(button, Qt::LeftButton); }, [](QWidget& dialog) {
                 auto* tree = dialog.findChild<QTreeWidget*>();
                 ASSERT_NE(tree, nullptr);
                 // The columns may be nested under headings, so the search goes down the whole
                 // tree. It uses the translated name, as the dialog shows it.
                 const QList<QTreeWidgetItem*> found = tree->findItems(ui_text(QStringLiteral("Lithology")),
                                                                       Qt::MatchExactly | Qt::MatchRecursive, 0);
                 // Exactly one match is required, so the wrong entry cannot be unticked unnoticed.
                 ASSERT_EQ(found.size(), 1);
                 found.front()->setCheckState(0, Qt::Unchecked);
                 auto* box = dialog.findChild<QDialogButtonBox*>();
                 ASSERT_NE(box, nullptr);
                 // The change counts only once the dialog is accepted.
                 QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
             });
         },
         true,
         [](VaroniteMainWindow& r) {
             EXPECT_FALSE(r.current_project().normal_table_layout.visible_columns.contains(QStringLiteral("Lithology")));
         }},
        {"Sheets merged from the samples tab's menu",
         [](SavedWindow& w) {
             // Any sheet's tab offers the merge.
             QTabBar* tabs = w.window->table_tabs;
             ASSERT_GT(tabs->count(), 0);
             // The first tab is used, and its menu is handled from inside because it may block
             // until an entry is chosen.
             inside_next_dialog([&] { context_click(*tabs, tabs->tabRect(0).center()); },
                                [](QWidget& popup) { click_menu_entry(popup, ui_text(QStringLiteral("Merge sheets"))); });
             // Confirms that the merge took place, so a later failure is about the mark and not
             // about the menu.
             ASSERT_EQ(w.window->table_view_mode, QString::fromLatin1(TABLE_VIEW_UNIFIED));
         },
         true,
         [](VaroniteMainWindow& r) { EXPECT_EQ(r.table_view_mode, QString::fromLatin1(TABLE_VIEW_UNIFIED)); },
         [](SavedWindow& w) {
             // A merge needs sheets to merge. A second file is imported and the samples are split
             // by sheet before the save, so the file holds the split mode and the merge is a real
             // change.
             const QString second = w.dir.filePath(QStringLiteral("hoja2.csv"));
             write_second_sheet(w.dir, second);
             // Set before the menu click, since the import asks for its file at that moment.
             // import_and_save points it at the project again afterwards.
             w.open_answer = second;
             click_menu(*w.window, QStringLiteral("Archivo"), {QStringLiteral("Importar datos")});
             w.window->split_samples_by_imported_sheets();
             ASSERT_EQ(w.window->table_view_mode, QString::fromLatin1(TABLE_VIEW_SPLIT));
         }},
        {"TAS aspect lock ticked",
         [](SavedWindow& w) {
             unfold_all(*w.window);
             QCheckBox* lock = tas_of(*w.window).aspect_lock_check();
             ASSERT_NE(lock, nullptr);
             ASSERT_TRUE(lock->isVisible());
             // The lock must start unticked. If it were on already, the click would switch it off
             // and the reopened check would mean nothing.
             ASSERT_FALSE(lock->isChecked());
             click_box(*lock);
             ASSERT_TRUE(lock->isChecked());
         },
         true, [](VaroniteMainWindow& r) { EXPECT_TRUE(tas_of(r).aspect_lock_check()->isChecked()); }},
        {"Diagram/table splitter dragged",
         [](SavedWindow& w) {
             QSplitter* splitter = w.window->diagram_table_splitter();
             // Handle 0 of a QSplitter is hidden, so the one between the first two widgets has
             // number 1.
             QSplitterHandle* handle = splitter->handle(1);
             const QPoint middle = handle->rect().center();
             QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, middle);
             // The handle is moved 60 pixels up with the left button held, as in the label drag
             // above.
             QMouseEvent move(QEvent::MouseMove, QPointF(middle + QPoint(0, -60)),
                              handle->mapToGlobal(QPointF(middle + QPoint(0, -60))), Qt::NoButton, Qt::LeftButton,
                              Qt::NoModifier);
             QApplication::sendEvent(handle, &move);
             QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, middle + QPoint(0, -60));
             // Sizes that the window sets by itself are not the user's choice, so the drag must be
             // recognised as one.
             ASSERT_TRUE(w.window->splitter_sizes_chosen_by_user());
         },
         true, [](VaroniteMainWindow& r) { EXPECT_TRUE(r.splitter_sizes_chosen_by_user()); }},
        {"Show only plotted samples ticked",
         [](SavedWindow& w) {
             unfold_all(*w.window);
             ASSERT_TRUE(w.window->show_only_plotted_samples_check->isVisible());
             click_box(*w.window->show_only_plotted_samples_check);
         },
         true, [](VaroniteMainWindow& r) { EXPECT_TRUE(r.show_only_plotted_samples_check->isChecked()); }},
        {"Legend label typed, its editor left open",
         [](SavedWindow& w) { type_legend_label(*w.window, QStringLiteral("G1"), QStringLiteral("Basaltos del norte")); },
         false,
         [](VaroniteMainWindow& r) {
             // The text was not committed when the close began. It is in the file only if the
             // closing took it from the open editor before saving.
             const GroupStyle* style = active_legend_style(r, QStringLiteral("G1"));
             ASSERT_NE(style, nullptr);
             EXPECT_EQ(style->legend_label, QStringLiteral("Basaltos del norte"));
         },
         {}, true},
        {"A row selected by a click",
         [](SavedWindow& w) {
             QTest::mouseClick(w.window->sample_table()->viewport(), Qt::LeftButton, Qt::NoModifier,
                               w.centre(w.cell("R-7", "SiO2")));
             // Shows that the click did select a row, since a click that missed would leave no
             // mark either.
             ASSERT_EQ(w.window->selected_samples().size(), 1);
         },
         false},
        {"Window resized", [](SavedWindow& w) { w.window->resize(1100, 700); }, false},
        {"Project opened again", [](SavedWindow& w) {
             // The open dialog answers with the project just saved. As nothing is unsaved, this
             // must not ask a question.
             click_menu(*w.window, QStringLiteral("Archivo"), {QStringLiteral("Abrir proyecto...")});
         },
         false},
        {"Language switched to English", [](SavedWindow& w) {
             click_menu(*w.window, QStringLiteral("Preferencias"), {QStringLiteral("Idioma"), QStringLiteral("English")});
         },
         false},
        {"Another diagram tab chosen", [](SavedWindow& w) {
             QTabBar* bar = w.window->diagram_tab_widget()->tabBar();
             // The second tab is chosen and the index checked, so the test cannot pass with a
             // click that missed.
             QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(1).center());
             ASSERT_EQ(w.window->diagram_tab_widget()->currentIndex(), 1);
         },
         false},
    };
    for (const UserAction& action : actions) {
        SCOPED_TRACE(action.name);
        // A new window and directory for each action, so no change or answer carries over from the
        // one before.
        SavedWindow w;
        w.import_and_save(action.prepare);
        ASSERT_TRUE(w.errors.isEmpty()) << w.errors.join(u'\n').toStdString();
        // The mark must be gone after the save, or the check after the action would prove nothing.
        ASSERT_FALSE(w.window->windowTitle().endsWith(QStringLiteral(" *")));
        // Read before the action, as the measure for the actions that must not touch the file.
        const QByteArray saved_bytes = [&] {
            QFile file(w.saved);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();

        action.act(w);
        // The mark follows at once (after a dialog, once its answer is taken).
        const auto marked = [&w] { return w.window->windowTitle().endsWith(QStringLiteral(" *")); };
        // An expected mark ends the wait as soon as it appears. That no mark comes can only be
        // seen by waiting, so the other case takes the full 300 ms.
        if (action.marks)
            EXPECT_TRUE(QTest::qWaitFor(marked, 1000)) << w.window->windowTitle().toStdString();
        else
            QTest::qWait(300);
        EXPECT_EQ(marked(), action.marks) << w.window->windowTitle().toStdString();

        // One action switches the language, and the menu has to be found under the name it has
        // now.
        if (w.window->interface_language()->current_language == QStringLiteral("en"))
            click_menu(*w.window, QStringLiteral("File"), {QStringLiteral("Exit")});
        else
            click_menu(*w.window, QStringLiteral("Archivo"), {QStringLiteral("Salir")});
        settle();
        // Text in an open editor shows no mark beforehand but becomes a change during the close,
        // so it must bring the question too.
        const bool changed = action.marks || action.settled_by_close;
        EXPECT_EQ(w.questions, changed ? 1 : 0);
        // The window is gone only if the close went through and was not cancelled along the way.
        EXPECT_FALSE(w.window->isVisible());
        ASSERT_TRUE(w.errors.isEmpty()) << w.errors.join(u'\n').toStdString();

        QFile file(w.saved);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        if (!changed) {
            // Nothing changed, so even a rewrite with the same content but other bytes would fail
            // here.
            EXPECT_EQ(file.readAll(), saved_bytes);
            continue;
        }
        MainWindowFixture again;
        auto reopened = again.make();
        // The hooks of the first window are still in place, so this opens the file just saved
        // without a dialog.
        reopened->open_project();
        ASSERT_EQ(reopened->project_path(), w.saved);
        // Reading a project in must not itself count as a change.
        EXPECT_FALSE(reopened->windowTitle().endsWith(QStringLiteral(" *")));
        action.reopened(*reopened);
    }
}


// Changes one control as a user does: a click on a box, the up (or down) key on a spin
// box or a closed combo box. False when the control offers no change.
bool change_control(QWidget& control)
{
    if (auto* check = qobject_cast<QCheckBox*>(&control)) {
        const bool was = check->isChecked();
        click_box(*check);
        // A click need not change the box, so the two states are compared instead of assuming it.
        return check->isChecked() != was;
    }
    // Empty means that the control has no room to move. Otherwise it says whether to go up: a
    // value of 10 in a range of 0 to 10 goes down.
    std::optional<bool> up;
    if (const auto* spin = qobject_cast<QSpinBox*>(&control)) {
        if (spin->minimum() < spin->maximum()) up = spin->value() < spin->maximum();
    } else if (const auto* spin_real = qobject_cast<QDoubleSpinBox*>(&control)) {
        if (spin_real->minimum() < spin_real->maximum()) up = spin_real->value() < spin_real->maximum();
    }
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(&control)) {
        // The common base class has no value to read. A kind other than the two above therefore
        // leaves `up` empty and is passed over.
        if (!up) return false;
        spin->setFocus();
        QTest::keyClick(spin, *up ? Qt::Key_Up : Qt::Key_Down);
        // True here means that the key was sent, not that the value moved. The caller compares
        // what a save would write, so it need not know.
        return true;
    }
    if (auto* combo = qobject_cast<QComboBox*>(&control)) {
        // One entry leaves nothing to change to, and in an editable box the keys may act on its
        // text field.
        if (combo->count() < 2 || combo->isEditable()) return false;
        combo->setFocus();
        // At the last entry there is nothing below, so the selection goes up instead.
        QTest::keyClick(combo, combo->currentIndex() + 1 < combo->count() ? Qt::Key_Down : Qt::Key_Up);
        return true;
    }
    return false;
}

// Joins the class, text, shortened tool tip, object name and nearest diagram page, so a failure
// message points at one control among many similar ones.
QString control_name(const QWidget& control)
{
    QString name = QString::fromLatin1(control.metaObject()->className());
    if (const auto* button = qobject_cast<const QAbstractButton*>(&control)) name += u' ' + plain(button->text());
    if (!control.toolTip().isEmpty()) name += QStringLiteral(" [") + control.toolTip().left(60) + u']';
    if (!control.objectName().isEmpty()) name += QStringLiteral(" #") + control.objectName();
    for (const QWidget* up = control.parentWidget(); up; up = up->parentWidget())
        if (DiagramPage::of(const_cast<QWidget*>(up))) {
            name += QStringLiteral(" on ") + QString::fromLatin1(up->metaObject()->className());
            // The nearest page is enough, so the walk up the parents ends there.
            break;
        }
    return name;
}

// Not a list of chosen actions: every box, spin box and combo box the window shows, on
// every diagram tab and in the samples panel, is changed as a user changes it. The
// title's mark must come exactly when what a save would write changed.
TEST(UnsavedChanges, EveryControlMarksTheProjectExactlyWhenItChangesWhatASaveWrites)
{
    SavedWindow w;
    w.import_and_save({});
    ASSERT_TRUE(w.errors.isEmpty()) << w.errors.join(u'\n').toStdString();
    VaroniteMainWindow& window = *w.window;
    // A question some control asks (a message box of its own) is answered by closing it.
    QTimer closer;
    // The timer also fires inside the event loop of a modal dialog, so a control that opens one
    // cannot block the test. Dialogs are rejected, which takes the answer that agrees to nothing.
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        if (QWidget* modal = QApplication::activeModalWidget()) {
            if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
            else modal->close();
        }
    });
    closer.start(50);
    // Builds the record of the project and the diagram states in memory, so changes are found by
    // content without writing a file for each control.
    const auto written = [&window] {
        return project_to_dict(window.current_project(), window._collect_diagram_states());
    };
    const auto marked = [&window] { return window.windowTitle().endsWith(QStringLiteral(" *")); };
    const auto save = [&] {
        // ASSERT leaves only this lambda, so after a failed save the loop goes on with the failure
        // recorded.
        ASSERT_TRUE(window.save_project());
        settle();
    };
    QStringList faults;
    // Controls outside the diagram tabs turn up again on each tab, and this keeps them from being
    // changed twice. The pointers serve for comparison and are not followed.
    QSet<const QWidget*> probed;
    GroupedDiagramTabs* tabs = window.diagram_tab_widget();
    for (int tab = 0; tab < tabs->count(); ++tab) {
        QWidget* page = tabs->widget(tab);
        // Only the controls of the current page are visible, so each tab is brought forward before
        // its controls are collected.
        tabs->setCurrentWidget(page);
        settle();
        unfold_all(window);
        // Changing the tab or unfolding may have left a mark. It is cleared so that the next one
        // can be put down to a single control.
        if (marked()) save();
        Record before = written();
        // Changing one control can delete others, and a QPointer turns null when that happens. The
        // loop below then skips it.
        QList<QPointer<QWidget>> controls;
        for (QWidget* control : window.findChildren<QWidget*>())
            if (qobject_cast<QCheckBox*>(control) || qobject_cast<QAbstractSpinBox*>(control) ||
                qobject_cast<QComboBox*>(control))
                controls.append(control);
        for (const QPointer<QWidget>& control : controls) {
            if (!control || probed.contains(control) || !control->isVisibleTo(&window) || !control->isEnabled())
                continue;
            probed.insert(control);
            // Taken before the change, which may delete the control or alter its text.
            const QString name = control_name(*control);
            if (!change_control(*control)) continue;
            settle();
            const Record after = written();
            // Compared by content: a control that only changes what is shown leaves the record
            // equal and must leave the title alone.
            const bool changed = after != before;
            // Both directions are faults: a change that would be lost without a question, and a
            // question asked for nothing. They are collected, so one run lists them together.
            if (marked() != changed)
                faults << name + (changed ? QStringLiteral(": written, not marked") : QStringLiteral(": marked, nothing written"));
            // The control is not put back. The project is saved as it now stands and becomes the
            // new baseline, so the next control is measured from there.
            if (marked() || changed) {
                save();
                before = written();
            }
        }
    }
    closer.stop();
    // Goes into the test report, where a drop in the number shows that controls are no longer
    // being reached.
    RecordProperty("controls_probed", static_cast<int>(probed.size()));
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    EXPECT_TRUE(w.errors.isEmpty()) << w.errors.join(u'\n').toStdString();
}


// A Group typed into the table is the sample's data: a question about the legend never
// throws it away. Asked only when the legend's own styling changed too; each answer
// keeps the typed group, and only "Descartar" gives the styling back.
TEST(UnsavedChanges, ALegendQuestionNeverDiscardsAGroupTypedIntoTheTable)
{
    // One combination of edits and answer, with what must follow from it.
    struct Case {
        const char* name;
        bool styling_edited;
        std::optional<LegendSchemesPanel::PendingChangesAnswer> answer;  // none: no question expected
        // False for the cancelled question: the window then has to stay open with its changes
        // still unsaved.
        bool closes;
        QString reopened_label;  // the label of G1 in the reopened file's legend
    };
    using Answer = LegendSchemesPanel::PendingChangesAnswer;
    const std::vector<Case> cases = {
        {"group typed only", false, std::nullopt, true, QStringLiteral("G1")},
        {"styling edited too, answered Guardar", true, Answer::Save, true, QStringLiteral("Basaltos del norte")},
        {"styling edited too, answered Descartar", true, Answer::Discard, true, QStringLiteral("G1")},
        {"styling edited too, answered Cancelar", true, Answer::Cancel, false, QStringLiteral("G1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SavedWindow w;
        w.import_and_save({});
        // The answer "Guardar" must add exactly one legend to this number, and the other answers
        // none.
        const std::size_t legends_before = w.window->current_project().legend_schemes.size();
        // Categories that were there before the edits may remain without a sample, so they are
        // noted to be allowed later.
        QSet<QString> categories_before;
        for (const GroupStyle* style : w.window->legend_table_model()->styles()) categories_before.insert(style->group_name);
        QStringList legend_questions;
        // Replaces the answer set by SavedWindow, so that the question's text can be read and each
        // case can give its own answer.
        w.window->legend_panel()->ask_pending_changes = [&](QWidget*, const QString& text) {
            legend_questions << text;
            // Where no question is expected, an unexpected one is cancelled. The window then stays
            // open and the checks below fail.
            return c.answer.value_or(Answer::Cancel);
        };
        int name_prompts = 0;
        // Counts how often a name is asked for, which the hook in SavedWindow does not do.
        kit_dialogs().text_input = [&name_prompts](const TextInputRequest&) {
            ++name_prompts;
            return std::optional<QString>(QStringLiteral("Campaña"));
        };
        const QByteArray saved_bytes = [&] {
            QFile file(w.saved);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();

        if (c.styling_edited) {
            // Return commits the label, so this is a finished change of styling and not text left
            // in an editor.
            type_legend_label(*w.window, QStringLiteral("G1"), QStringLiteral("Basaltos del norte"), Qt::Key_Return);
        }
        // R-1 was in G1, which R-4, R-7 and R-10 still hold. G1 therefore stays in the legend, and
        // "Dique" comes in as a new group.
        w.type_into("R-1", "Group", "Dique");
        settle();
        ASSERT_TRUE(w.window->windowTitle().endsWith(QStringLiteral(" *")));
        click_menu(*w.window, QStringLiteral("Archivo"), {QStringLiteral("Salir")});
        settle();

        // The question about the project comes once in each case, whether or not the legend brings
        // one of its own.
        EXPECT_EQ(w.questions, 1);
        ASSERT_EQ(legend_questions.size(), c.answer ? 1 : 0);
        if (c.answer) {
            // The question says what "Descartar" gives up, and what it keeps.
            // It names the starting legend as the Spanish interface shows it.
            EXPECT_TRUE(legend_questions[0].contains(QString::fromUtf8("‘Grupos’"))) << legend_questions[0].toStdString();
            EXPECT_TRUE(legend_questions[0].contains(QStringLiteral("los grupos escritos en la tabla de muestras se conservan")))
                << legend_questions[0].toStdString();
        }
        // Only the styling of the default legend, saved, needs a legend name.
        EXPECT_EQ(name_prompts, c.answer == Answer::Save ? 1 : 0);
        EXPECT_EQ(w.window->isVisible(), !c.closes);
        // Whatever the answer, the cell shows what was typed.
        EXPECT_EQ(sample_named(w.window->current_project(), "R-1")->group, QStringLiteral("Dique"));
        if (!c.closes) {
            // A cancelled close must leave things as they were: the mark still stands and the file
            // has not been written.
            EXPECT_TRUE(w.window->windowTitle().endsWith(QStringLiteral(" *")));
            QFile file(w.saved);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), saved_bytes);
            continue;
        }
        MainWindowFixture again;
        auto reopened = again.make();
        reopened->open_project();
        ASSERT_EQ(reopened->project_path(), w.saved);
        const Project& project = reopened->current_project();
        EXPECT_EQ(sample_named(project, "R-1")->group, QStringLiteral("Dique"));
        // Saving the styling makes one new legend out of the default one. A typed group on its own
        // must not create any.
        EXPECT_EQ(project.legend_schemes.size(), legends_before + (c.answer == Answer::Save ? 1 : 0));
        const GroupStyle* g1 = active_legend_style(*reopened, QStringLiteral("G1"));
        ASSERT_NE(g1, nullptr);
        EXPECT_EQ(g1->legend_label, c.reopened_label);
        // The legend lists the typed group, and no new category that no sample holds.
        EXPECT_NE(active_legend_style(*reopened, QStringLiteral("Dique")), nullptr);
        // The groups the samples hold now, against which the rows of the legend are checked.
        QSet<QString> groups;
        for (const SamplePtr& sample : project.all_samples()) groups.insert(sample->group);
        // Each row must belong to a group in use or to a category from before the edits. A
        // category invented while the question was handled would be named here.
        for (const GroupStyle* style : reopened->legend_table_model()->styles())
            EXPECT_TRUE(groups.contains(style->group_name) || categories_before.contains(style->group_name))
                << style->group_name.toStdString();
    }
}


// A text still in an editor of any table, left without Return, is what the window shows:
// every step that takes what the project holds settles it first.
TEST(UnsavedChanges, AnOpenEditorOfEveryTableIsSettledBeforeEachFileStep)
{
    // `type` leaves text in an open editor of one table, and `holds` tells whether the project or
    // window given to it has that text.
    struct Table {
        const char* name;
        std::function<void(SavedWindow&)> type;
        std::function<bool(const Project&, VaroniteMainWindow&)> holds;
    };
    const std::vector<Table> tables = {
        {"sample table",
         [](SavedWindow& w) { w.type_into("R-2", "Lithology", "dacita", Qt::Key_unknown); },
         [](const Project& project, VaroniteMainWindow&) {
             return sample_named(project, "R-2")->lithology == QStringLiteral("dacita");
         }},
        {"legend table",
         [](SavedWindow& w) { type_legend_label(*w.window, QStringLiteral("G2"), QStringLiteral("Diques")); },
         [](const Project&, VaroniteMainWindow& window) {
             // The legend text is read from the window's legend table and not from the project. A
             // group without a row counts as not held.
             const GroupStyle* style = active_legend_style(window, QStringLiteral("G2"));
             return style && style->legend_label == QStringLiteral("Diques");
         }},
    };
    struct Step {
        const char* name;
        // The entry of the Archivo menu that starts the step.
        QStringList menu;
        // The step asks the unsaved question first (the value is then a change to save).
        bool asks;
    };
    const std::vector<Step> steps = {
        {"save", {QStringLiteral("Guardar proyecto")}, false},
        {"save as", {QStringLiteral("Guardar proyecto como...")}, false},
        {"open", {QStringLiteral("Abrir proyecto...")}, true},
        {"import", {QStringLiteral("Importar datos")}, false},
        {"close", {QStringLiteral("Salir")}, true},
    };
    // Two tables and five steps make ten runs, each with its own window, so one step cannot settle
    // an editor for the next.
    for (const Table& table : tables) {
        for (const Step& step : steps) {
            SCOPED_TRACE(std::string(table.name) + " before " + step.name);
            SavedWindow w;
            w.import_and_save({});
            // The import must be given a data file, as the open dialog would otherwise return the
            // saved project.
            if (QString::fromLatin1(step.name) == QStringLiteral("import")) {
                const QString second = w.dir.filePath(QStringLiteral("hoja2.csv"));
                write_second_sheet(w.dir, second);
                w.open_answer = second;
            }
            table.type(w);
            // The menu is used directly after typing, with no key in between that could commit the
            // text.
            click_menu(*w.window, QStringLiteral("Archivo"), step.menu);
            settle();
            // Opening and closing replace what is in the window, so they ask first, and the
            // settled text is the change they ask about. The other steps must not ask.
            EXPECT_EQ(w.questions, step.asks ? 1 : 0);
            if (QString::fromLatin1(step.name) == QStringLiteral("import")) {
                // The import went on over the settled value.
                EXPECT_EQ(w.window->current_project().datasets.size(), 2u);
                EXPECT_TRUE(table.holds(w.window->current_project(), *w.window));
                continue;
            }
            // The remaining steps each write the project, directly or through the answer to the
            // question. The file is therefore read by a separate window, which cannot have the
            // text from the old editor.
            MainWindowFixture again;
            auto reopened = again.make();
            reopened->open_project();
            // Makes sure that the file under test was opened before its contents are judged.
            ASSERT_EQ(reopened->project_path(), w.saved);
            EXPECT_TRUE(table.holds(reopened->current_project(), *reopened));
        }
    }
}

}  // namespace
}  // namespace varonite

// The menu bar, the language switch, the window title and the question about
// unsaved changes.

#include "main_window_test_support.h"

#include "core/errors.h"
#include "core/project.h"
#include "ui/pages/diagram_registry.h"
#include "ui/kit/kit_dialogs.h"
#include "ui/language/language_manager.h"
#include "ui/panels/update_notifier.h"

#include <QAction>
#include <QCoreApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

#include <gtest/gtest.h>

using namespace varonite;
using varonite::testing_support::MainWindowFixture;

namespace {

// The entries of a menu as shown: "-" for a separator, "name >" for a submenu.
QStringList entries(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions()) {
        // A separator is recognised before anything else because its text says nothing useful. An
        // entry that opens a submenu is told apart by its menu() pointer, so "Idioma" is listed as
        // "Idioma >".
        if (action->isSeparator()) texts << "-";
        else if (action->menu()) texts << action->text() + " >";
        else texts << action->text();
    }
    return texts;
}

// Menus are reached by position rather than by title, so the helper works in either language: 0 is
// Archivo or File, 3 is Diagramas or Diagrams. The index must lie within the menu bar.
QMenu* top_menu(QMainWindow& window, int index)
{
    return window.menuBar()->actions().at(index)->menu();
}

// Compares the whole text, so a hit also shows which language the menu is in. Only direct entries
// are searched, not those of submenus, and null means that no entry has that text.
QAction* find_action(const QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions())
        if (action->text() == text) return action;
    return nullptr;
}

// gtest holds stdout while the window is built, which keeps whatever that prints out of the test
// report. The capture has to be ended by GetCapturedStdout before another one can start. Without a
// feed the Help menu has no update entries.
std::unique_ptr<VaroniteMainWindow> quiet_window(MainWindowFixture& fixture, std::optional<QString> feed = {})
{
    testing::internal::CaptureStdout();
    auto window = fixture.make({}, std::move(feed));
    testing::internal::GetCapturedStdout();
    return window;
}

// Replaces the virtual save_project, so a close answered with Save runs without a dialog or a
// file. save_succeeds is the result handed back to the close logic, and saves counts the calls.
class SavingWindow : public VaroniteMainWindow {
public:
    using VaroniteMainWindow::VaroniteMainWindow;
    bool save_project() override
    {
        ++saves;
        return save_succeeds;
    }
    bool save_succeeds = true;
    int saves = 0;
};

}  // namespace

TEST(MainWindowMenus, FiveMenusEntryByEntryInSpanish)
{
    MainWindowFixture fixture;
    auto window = quiet_window(fixture);
    QStringList titles;
    for (QAction* action : window->menuBar()->actions()) titles << action->text();
    // List equality covers order and number as well as text, so an entry added, dropped or moved
    // makes these checks fail.
    EXPECT_EQ(titles, (QStringList{"Archivo", "Ver", "Preferencias", "Diagramas", "Ayuda"}));

    EXPECT_EQ(entries(top_menu(*window, 0)),
              (QStringList{"Importar datos", "Abrir proyecto...", "Guardar proyecto", "Guardar proyecto como...", "-",
                           "Exportar TAS como SVG", "Exportar vista actual del TAS como SVG", "Exportar TAS como PDF",
                           "-", "Salir"}));
    EXPECT_EQ(entries(top_menu(*window, 1)), (QStringList{"Ocultar panel de muestras"}));
    EXPECT_EQ(entries(top_menu(*window, 2)), (QStringList{"Idioma >"}));
    EXPECT_EQ(entries(top_menu(*window, 4)), (QStringList{"Depuración >", "-", "Acerca de Varonite"}));
    // No feed was given, so this action does not exist and the pointer is null. Code that uses it
    // has to test it first.
    EXPECT_FALSE(window->check_updates_at_startup_action);
    EXPECT_FALSE(window->print_layout_geometry_action->isChecked());

    QMenu* language = top_menu(*window, 2)->actions().at(0)->menu();
    EXPECT_EQ(entries(language), (QStringList{"Español", "English"}));
    EXPECT_TRUE(window->language_actions.at("es")->isChecked());
    EXPECT_FALSE(window->language_actions.at("en")->isChecked());
}

TEST(MainWindowMenus, HelpMenuGainsTheUpdateEntriesWithANotifier)
{
    MainWindowFixture fixture;
    // Stored before the window is built, so the action starts unchecked. QAction signals a toggle
    // only on a real change, so setChecked(true) below would write nothing if the action were
    // already checked.
    fixture.settings->values.insert("updates/check_at_startup", "false");
    auto window = quiet_window(fixture, QStringLiteral("https://downloads.varonite.org/feed.json"));
    EXPECT_EQ(entries(top_menu(*window, 4)),
              (QStringList{"Depuración >", "-", "Buscar actualizaciones...", "Buscar actualizaciones al iniciar", "-",
                           "Acerca de Varonite"}));
    ASSERT_TRUE(window->check_updates_at_startup_action);
    EXPECT_FALSE(window->check_updates_at_startup_action->isChecked());
    window->check_updates_at_startup_action->setChecked(true);
    EXPECT_EQ(fixture.settings->values.value("updates/check_at_startup"), "true");
}

TEST(MainWindowMenus, DiagramsMenuListsTheRegistryInSevenSubmenus)
{
    MainWindowFixture fixture;
    auto window = quiet_window(fixture);
    QMenu* diagrams = top_menu(*window, 3);
    const QList<QAction*> actions = diagrams->actions();
    // Seven submenus followed by a tail of seven actions: four entries and three separators. This
    // is an ASSERT because the loops below index the list by these positions.
    ASSERT_EQ(actions.size(), 7 + 7);
    QStringList submenus;
    int entry_count = 0;
    for (int i = 0; i < 7; ++i) {
        ASSERT_TRUE(actions[i]->menu());
        submenus << actions[i]->text();
        entry_count += static_cast<int>(actions[i]->menu()->actions().size());
    }
    EXPECT_EQ(submenus, (QStringList{"Clasificación", "Sedimentarias", "Hidrología / Hidrogeología", "Variación",
                                     "Granitoides", "REE / Spider", "Tectónicos / Ratios"}));
    // The same number as the registry has rows. The first submenu holds 7 and the last 11, which
    // leaves 11 for the five between them.
    EXPECT_EQ(entry_count, 29);
    EXPECT_EQ(entries(actions[0]->menu()),
              (QStringList{"TAS", "AFM", "QAPF (Streckeisen, 1974)", "Ewart (1982) SiO₂ vs K₂O",
                           "Peccerillo && Taylor (1976) SiO₂ vs K₂O", "Wilson (1989) Rocas plutónicas",
                           "Pearce (1996) Nb/Y vs Zr/Ti"}));
    EXPECT_EQ(entries(actions[6]->menu()).size(), 11);
    QStringList tail;
    for (int i = 7; i < actions.size(); ++i) tail << (actions[i]->isSeparator() ? "-" : actions[i]->text());
    EXPECT_EQ(tail, (QStringList{"-", "Duplicar diagrama", "-", "Guardar vista", "-",
                                 "Abrir plantilla personalizada...", "Nueva plantilla de diagrama personalizada..."}));

    // Every "&" of a registry name is shown, not read as a mnemonic.
    int ampersands = 0;
    for (int i = 0; i < 7; ++i)
        for (QAction* entry : actions[i]->menu()->actions())
            if (entry->text().contains('&')) {
                ++ampersands;
                EXPECT_TRUE(entry->text().contains("&&")) << entry->text().toStdString();
            }
    // Counts entries, not signs. Without this number the loop would pass even if no entry
    // contained an ampersand, since its inner check would then not run.
    EXPECT_EQ(ampersands, 6);

    // "Duplicar diagrama" follows the active tab each time the menu opens.
    Q_EMIT diagrams->aboutToShow();
    EXPECT_TRUE(window->duplicate_diagram_action->isEnabled());
}

TEST(MainWindowMenus, RegistryRowsAndLookups)
{
    const auto& rows = diagram_registry_entries();
    ASSERT_EQ(rows.size(), 29u);
    EXPECT_EQ(rows.front().diagram_type, "TAS");
    EXPECT_EQ(rows[15].diagram_type, "GENERIC_XY");
    EXPECT_EQ(rows.back().diagram_type, "PEARCE_1996_NB_Y_ZR_TI");
    for (const DiagramRegistryEntry& row : rows) {
        EXPECT_TRUE(row.supports_legend && row.supports_filters);
        EXPECT_FALSE(row.display_name.isEmpty());
    }
    EXPECT_EQ(diagram_display_name("TAS"), "TAS");
    // Looking up a display name does not throw: a type without a name of its own, even the empty
    // one, comes back as given. Creating a widget or asking for a default configuration throws
    // MissingKeyError for an unknown type.
    EXPECT_EQ(diagram_display_name("CUSTOM_TEMPLATE"), "CUSTOM_TEMPLATE");
    EXPECT_EQ(diagram_display_name(""), "");
    EXPECT_FALSE(supported_diagram_type("tas"));
    EXPECT_TRUE(supported_diagram_type("GENERIC_XY"));
    EXPECT_THROW(create_diagram_widget("CUSTOM_TEMPLATE"), MissingKeyError);
    EXPECT_THROW(get_default_diagram_config("map"), MissingKeyError);
    // The caller gets a copy. Writing "x" into it must not show in the next call, or one diagram's
    // settings would leak into the defaults of the next.
    Record first = get_default_diagram_config("AFM");
    first["x"] = 1;
    EXPECT_TRUE(get_default_diagram_config("AFM").empty());

    // Each call makes a new widget without a parent, so the caller owns it. Here the unique_ptr
    // deletes it.
    std::unique_ptr<QWidget> a(create_diagram_widget("TAS"));
    std::unique_ptr<QWidget> b(create_diagram_widget("TAS"));
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(a->parent(), nullptr);
}

TEST(MainWindowMenus, LanguageSwitchNormalisesTheCodeAndTranslatesTheWindow)
{
    MainWindowFixture fixture;
    auto window = quiet_window(fixture);

    // Case and region are dropped, so "EN_us" becomes "en". That short code is what the settings
    // keep and what the language actions are keyed by.
    window->set_interface_language("EN_us");
    EXPECT_EQ(window->interface_language()->current_language, "en");
    EXPECT_EQ(fixture.settings->values.value("interface/language"), "en");
    EXPECT_TRUE(window->language_actions.at("en")->isChecked());
    EXPECT_FALSE(window->language_actions.at("es")->isChecked());
    EXPECT_EQ(window->statusBar()->currentMessage(), "Interface language updated.");
    QStringList titles;
    for (QAction* action : window->menuBar()->actions()) titles << action->text();
    EXPECT_EQ(titles, (QStringList{"File", "View", "Preferences", "Diagrams", "Help"}));
    EXPECT_TRUE(find_action(top_menu(*window, 0), "Exit"));

    for (const QString& code : {QStringLiteral("fr"), QString()}) {
        // English is set first in both passes, so that Spanish afterwards comes from the fallback
        // for an unknown or empty code and not from a window that was already Spanish.
        window->set_interface_language("en");
        window->set_interface_language(code);
        EXPECT_TRUE(window->language_actions.at("es")->isChecked()) << code.toStdString();
        EXPECT_EQ(window->statusBar()->currentMessage(), "Idioma de la interfaz actualizado.");
        EXPECT_TRUE(find_action(top_menu(*window, 0), "Salir"));
    }
}

TEST(MainWindowMenus, TitleNamesProjectFileAndUnsavedMark)
{
    MainWindowFixture fixture;
    auto window = quiet_window(fixture);
    window->current_project().name = "Andes";
    window->set_project_path("/data/projects/andes.varonite");
    window->set_project_modified(true);
    window->update_window_title();
    // Only the file name of the path is shown, with the star after it. Without a path the file
    // part goes together with its dash, as the second title shows.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Varonite — Andes — andes.varonite *"));
    window->set_project_modified(false);
    window->set_project_path(std::nullopt);
    window->update_window_title();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Varonite — Andes"));
}

TEST(MainWindowMenus, ClosingAModifiedProjectAsksSaveDiscardOrCancel)
{
    // modified, answer and save_succeeds are the inputs of a row; closes, questions and saves are
    // what it expects.
    struct Case {
        const char* name;
        bool modified;
        UnsavedChangesAnswer answer;
        bool save_succeeds;
        bool closes;
        int questions;
        int saves;
    };
    // The unmodified row answers Cancel on purpose: if the question were asked after all, the
    // window would stay open and the row would fail.
    const Case cases[] = {
        {"unmodified closes without asking", false, UnsavedChangesAnswer::Cancel, true, true, 0, 0},
        {"discard closes", true, UnsavedChangesAnswer::Discard, true, true, 1, 0},
        {"cancel keeps the window", true, UnsavedChangesAnswer::Cancel, true, false, 1, 0},
        {"save that succeeds closes", true, UnsavedChangesAnswer::Save, true, true, 1, 1},
        {"save that fails keeps the window", true, UnsavedChangesAnswer::Save, false, false, 1, 1},
    };
    for (const Case& c : cases) {
        // Every row gets its own fixture and window, because a closed window and its save counter
        // cannot serve the next row.
        MainWindowFixture fixture;
        testing::internal::CaptureStdout();
        auto window = fixture.make<SavingWindow>();
        testing::internal::GetCapturedStdout();
        window->set_project_modified(c.modified);
        window->save_succeeds = c.save_succeeds;
        int questions = 0;
        // Takes the place of the question box, which would wait for a user, and checks that the
        // box would have had this window as its parent.
        window->ask_unsaved_changes = [&](QWidget* parent) {
            EXPECT_EQ(parent, window.get());
            ++questions;
            return c.answer;
        };
        // Closing is judged by isVisible(), so the window must be shown first; otherwise it would
        // count as closed in every row.
        window->show();
        // "Salir" goes through the same close as the title bar.
        find_action(top_menu(*window, 0), "Salir")->trigger();
        EXPECT_EQ(!window->isVisible(), c.closes) << c.name;
        EXPECT_EQ(questions, c.questions) << c.name;
        EXPECT_EQ(window->saves, c.saves) << c.name;
    }
}

TEST(MainWindowMenus, TitleBarCloseAndOpenProjectAskTheSameQuestion)
{
    MainWindowFixture fixture;
    auto window = quiet_window(fixture);
    window->set_project_modified(true);
    int questions = 0;
    window->ask_unsaved_changes = [&](QWidget*) {
        ++questions;
        return UnsavedChangesAnswer::Cancel;
    };
    // A QCloseEvent starts out accepted, so a refusal means that the window called ignore() on it.
    // sendEvent delivers at once, which lets the result be read on the next line.
    QCloseEvent event;
    QCoreApplication::sendEvent(window.get(), &event);
    EXPECT_FALSE(event.isAccepted());
    window->open_project();
    EXPECT_EQ(questions, 2);
    // Choosing Save and then cancelling the save dialog cannot lose the changes either.
    kit_dialogs().save_file = [](const SaveFileRequest&) { return QString(); };
    // This is the plain window, so its real save_project runs. The empty file name stands for a
    // cancelled dialog, the save fails, and the close has to be refused.
    window->ask_unsaved_changes = [](QWidget*) { return UnsavedChangesAnswer::Save; };
    QCloseEvent second;
    QCoreApplication::sendEvent(window.get(), &second);
    EXPECT_FALSE(second.isAccepted());
    // The dialog hooks are shared by the whole process and would otherwise stay in place for the
    // tests that follow.
    reset_kit_dialogs();
}

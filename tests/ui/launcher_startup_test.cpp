// The launcher: the start-up sequence, its failure report and the start-up update
// check.

#include "main_window_test_support.h"

#include "app/launcher.h"
#include "core/errors.h"
#include "core/interface_text.h"
#include "ui/kit/splash_screen.h"
#include "ui/panels/update_notifier.h"
#include "updates/updates.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QProgressBar>
#include <QSignalSpy>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace varonite;
using varonite::testing_support::MainWindowFixture;

namespace {

// Runs a test in its own working directory and with the launcher's seams reset.
class LauncherTest : public ::testing::Test {
protected:
    // The order matters: the current folder is remembered before it changes, and the hooks are
    // reset before this test's own are put in. The launcher's log is looked for in the temporary
    // folder, so the folder change must succeed before a launch, hence the ASSERT.
    void SetUp() override
    {
        _previous_dir = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(_dir.path()));
        reset_launcher_hooks();
        // The splash is a real one; only its progress bar is listened to. QProgressBar reports a
        // value when it changes, so the same percentage reported twice in a row is recorded once.
        launcher_hooks().make_splash = [this] {
            auto splash = std::make_unique<VaroniteSplashScreen>();
            QObject::connect(splash->progress_bar, &QProgressBar::valueChanged,
                             [this](int value) { progress.push_back(value); });
            return splash;
        };
        launcher_hooks().make_window = [this](StartupProgress report, std::optional<QString> feed) {
            return fixture.make(std::move(report), std::move(feed));
        };
        // No event loop runs. The 7 stands apart from the exit code 1 of a failed start, so a test
        // can tell that the loop's own result came back.
        launcher_hooks().exec = [] { return 7; };
        // Stands in for the modal box: it keeps the words and, at the moment the box would open,
        // looks for a splash still on screen. Returning true tells the launcher that the box was
        // shown, so it need not print the message.
        launcher_hooks().error_box = [this](const QString& title, const QString& text) {
            box_title = title;
            box_text = text;
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (qobject_cast<VaroniteSplashScreen*>(widget) && widget->isVisible()) splash_visible_at_box = true;
            return true;
        };
    }
    // The hooks capture this fixture, so they go before it is destroyed. The working directory is
    // put back before the members are destroyed, because QTemporaryDir removes its folder then.
    void TearDown() override
    {
        reset_launcher_hooks();
        QDir::setCurrent(_previous_dir);
    }

    // Runs the whole start-up as a program called with its name alone. The argument array is
    // writable and ends in a null pointer, as for a real main, and what the launcher prints is
    // kept in `printed`.
    int launch()
    {
        int argc = 1;
        char name[] = "varonite";
        char* argv[] = {name, nullptr};
        testing::internal::CaptureStdout();
        const int code = run_application(argc, argv);
        printed = testing::internal::GetCapturedStdout();
        return code;
    }

    // Built from the temporary folder and not from the current one, so comparing it with the box's
    // text also checks where the launcher put the file.
    QString log_path() const { return QDir(_dir.path()).filePath(STARTUP_ERROR_LOG_FILENAME); }

    MainWindowFixture fixture;
    std::vector<int> progress;
    QString box_title, box_text;
    // Set only by the error box hook, so it stays false if no box was asked for. A test that reads
    // it must also check the box's text.
    bool splash_visible_at_box = false;
    std::string printed;

private:
    QTemporaryDir _dir;
    QString _previous_dir;
};

}  // namespace

TEST_F(LauncherTest, NormalStartShowsEveryStepAndReturnsTheLoopResult)
{
    QCoreApplication* before = QCoreApplication::instance();
    EXPECT_EQ(launch(), 7);
    // The existing application object is reused, not replaced.
    EXPECT_EQ(QCoreApplication::instance(), before);
    EXPECT_EQ(QCoreApplication::applicationName(), "Varonite");
    // The whole sequence is compared, so a step added, dropped or moved fails here. The 8 comes
    // from run_application before it hands over: main called alone starts at 15.
    const std::vector<int> expected = {8, 15, 20, 30, 50, 60, 72, 82, 90, 97, 100};
    EXPECT_EQ(progress, expected);
    EXPECT_TRUE(box_text.isEmpty());
    EXPECT_FALSE(QFile::exists(log_path()));
}

TEST_F(LauncherTest, MainWithoutASplashMakesItsOwnStartingAtFifteen)
{
    // The capture only keeps the start-up's output out of the test log; its text is dropped.
    testing::internal::CaptureStdout();
    EXPECT_EQ(varonite::main(), 7);
    testing::internal::GetCapturedStdout();
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), 15);
    EXPECT_EQ(progress.back(), 100);
}

TEST_F(LauncherTest, AFailingWindowClosesTheSplashWritesTheLogAndExitsWithOne)
{
    // The window fails after one progress report, so the splash is in use when the error arrives.
    // The return type is spelled out because a lambda that only throws would otherwise be deduced
    // as returning void.
    launcher_hooks().make_window = [](StartupProgress report, std::optional<QString>)
        -> std::unique_ptr<VaroniteMainWindow> {
        report(20, "Inicializando...");
        throw InvalidValueError("page failed");
    };
    EXPECT_EQ(launch(), 1);
    // The splash has to be gone before the box opens, not merely by the end of the launch; the
    // hook looked at that moment.
    EXPECT_FALSE(splash_visible_at_box);
    EXPECT_EQ(box_title, "Varonite");
    EXPECT_TRUE(box_text.startsWith("Varonite no pudo iniciar.\n\npage failed\n\n")) << box_text.toStdString();
    EXPECT_TRUE(box_text.contains("El detalle técnico se guardó en:\n"));
    EXPECT_TRUE(box_text.endsWith(log_path())) << box_text.toStdString();
    QFile log(log_path());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The kind of error goes to the log along with its words; the box showed "page failed" without
    // the kind.
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains("InvalidValueError: page failed"));
}

TEST_F(LauncherTest, ErrorsOfEveryKindAndTheirCausesReachTheLog)
{
    launcher_hooks().make_window = [](StartupProgress, std::optional<QString>) -> std::unique_ptr<VaroniteMainWindow> {
        try {
            throw std::runtime_error("disk said no");
        } catch (...) {
            // Wraps the runtime_error being handled inside a logic_error, so the launcher must
            // unwrap the nested exception to find the first cause.
            std::throw_with_nested(std::logic_error("the table could not be built"));
        }
    };
    EXPECT_EQ(launch(), 1);
    // A library's words and the error's kind are the log's, not the reader's.
    EXPECT_TRUE(box_text.startsWith("Varonite no pudo iniciar.\n\nUn error interno lo impidió.\n\n"))
        << box_text.toStdString();
    EXPECT_FALSE(box_text.contains("logic_error")) << box_text.toStdString();
    QFile log(log_path());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString details = QString::fromUtf8(log.readAll());
    // The log is read from the cause to its effect. indexOf gives -1 for a missing text, so a
    // cause at 0 or later and an effect after it prove both that the two are there and their
    // order.
    const qsizetype cause = details.indexOf("std::runtime_error: disk said no");
    const qsizetype effect = details.indexOf("the table could not be built");
    EXPECT_GE(cause, 0);
    EXPECT_GT(effect, cause);
}

TEST_F(LauncherTest, AnUnwritableFolderStillGivesTheBoxAndSaysTheDetailWasNotSaved)
{
    launcher_hooks().make_window = [](StartupProgress, std::optional<QString>) -> std::unique_ptr<VaroniteMainWindow> {
        throw InvalidValueError("page failed");
    };
    // A folder where the log file should be cannot be replaced by a file, whoever runs
    // the test (permissions do not stop the superuser).
    ASSERT_TRUE(QDir(QFileInfo(log_path()).absolutePath()).mkdir(STARTUP_ERROR_LOG_FILENAME));
    // Failing to write the log does not change the exit code or hide the first error.
    EXPECT_EQ(launch(), 1);
    EXPECT_TRUE(box_text.startsWith("Varonite no pudo iniciar.")) << box_text.toStdString();
    EXPECT_FALSE(box_text.contains("El detalle técnico se guardó en:"));
    EXPECT_TRUE(box_text.contains("No se pudo guardar el detalle técnico en:\n"));
    // The path is named even though nothing was saved there, so the reader learns which place
    // could not be written.
    EXPECT_TRUE(box_text.endsWith(log_path()));
}

// The box in the reader's language, whatever failed: the program's own error in its
// words, a display the toolkit could not open without the toolkit's English, no error
// kind ("RuntimeError") in either language. Every sentence the message is made of.
TEST(LauncherFailureWords, TheMessageSpeaksTheReadersLanguage)
{
    // The interface language is shared by the whole process, so it is kept here and put back after
    // the cases. The loop uses EXPECT, which does not leave the test early, so a wrong text cannot
    // skip that step.
    const QString before = active_ui_language();
    // The failure is described once, before a language is chosen, and then worded in both
    // languages. The translation therefore has to happen in startup_failure_message, not when the
    // error is caught.
    const StartupFailure table_error = [] {
        try {
            throw InvalidValueError("Cell reference 'B0' names no row; the file is damaged");
        } catch (...) {
            return describe_startup_error(std::current_exception());
        }
    }();
    const StartupFailure library_error = [] {
        try {
            throw std::runtime_error("bad_alloc in QImage");
        } catch (...) {
            return describe_startup_error(std::current_exception());
        }
    }();
    const StartupFailure display = display_failure("could not connect to display :99");
    struct Case {
        const char* language;
        const StartupFailure* failure;
        // Chooses the closing paragraph: true says the detail was saved in the path, false that it
        // could not be.
        bool written;
        QString expected;
    };
    const Case cases[] = {
        {"es", &table_error, true,
         "Varonite no pudo iniciar.\n\nLa referencia de celda 'B0' no indica ninguna fila; el archivo está dañado\n\nEl "
         "detalle técnico se guardó en:\n/tmp/log"},
        {"en", &table_error, true,
         "Varonite could not start.\n\nCell reference 'B0' names no row; the file is damaged\n\nThe technical detail "
         "was saved in:\n/tmp/log"},
        {"es", &library_error, false,
         "Varonite no pudo iniciar.\n\nUn error interno lo impidió.\n\nNo se pudo guardar el detalle técnico "
         "en:\n/tmp/log"},
        {"en", &library_error, false,
         "Varonite could not start.\n\nAn internal error stopped it.\n\nThe technical detail could not be saved "
         "in:\n/tmp/log"},
        {"es", &display, true,
         "Varonite no pudo iniciar.\n\nNo se pudo abrir la pantalla de la interfaz gráfica.\n\nEl detalle técnico se "
         "guardó en:\n/tmp/log"},
        {"en", &display, true,
         "Varonite could not start.\n\nThe graphical interface could not open its display.\n\nThe technical detail "
         "was saved in:\n/tmp/log"},
    };
    for (const Case& c : cases) {
        set_active_ui_language(QString::fromLatin1(c.language));
        EXPECT_EQ(startup_failure_message(*c.failure, "/tmp/log", c.written), c.expected) << c.language;
    }
    set_active_ui_language(before);
    // The toolkit's words stay where the technical detail goes: the display's cause.
    ASSERT_EQ(display.chain.size(), 2u);
    // The chain starts with the cause, so the toolkit's own words come first and the program's
    // error follows.
    EXPECT_EQ(display.chain.front().message, "could not connect to display :99");
}

TEST_F(LauncherTest, WithoutABoxTheMessageIsPrinted)
{
    launcher_hooks().make_window = [](StartupProgress, std::optional<QString>) -> std::unique_ptr<VaroniteMainWindow> {
        throw InvalidValueError("page failed");
    };
    // False means that no box could be shown; the launcher then has to print the same message, log
    // path included.
    launcher_hooks().error_box = [](const QString&, const QString&) { return false; };
    EXPECT_EQ(launch(), 1);
    EXPECT_NE(printed.find("Varonite no pudo iniciar."), std::string::npos);
    EXPECT_NE(printed.find(log_path().toStdString()), std::string::npos);
}

TEST(LauncherUpdateCheck, RunsOnceAfterTheDelayAndOnlyWhenAllowed)
{
    struct Case {
        const char* name;
        bool with_feed;
        QString check_at_startup;
        int checks;
    };
    const Case cases[] = {
        {"no notifier", false, "true", 0},
        {"preference off", true, "false", 0},
        {"preference on", true, "true", 1},
    };
    for (const Case& c : cases) {
        MainWindowFixture fixture;
        // The preference is stored before the window is made, so the window starts with it already
        // in place.
        fixture.settings->values.insert("updates/check_at_startup", c.check_at_startup);
        testing::internal::CaptureStdout();
        auto window = fixture.make({}, c.with_feed ? std::optional<QString>("https://downloads.varonite.org/f.json")
                                                   : std::nullopt);
        testing::internal::GetCapturedStdout();
        std::vector<bool> manual_flags;
        if (window->update_notifier) {
            // A notifier whose fetch fails at once: an automatic check then shows nothing.
            delete window->update_notifier;
            // The window's pointer must be set to the new notifier, since the old one has just
            // been deleted and the start-up check goes through this member.
            window->update_notifier = new UpdateNotifier(
                window.get(), "https://downloads.varonite.org/f.json", UpdateSettings(fixture.settings),
                [](const QString&) -> UpdateFeed { throw UpdateCheckError("offline"); });
            QObject::connect(window->update_notifier, &UpdateNotifier::_feed_ready, window.get(),
                             [&manual_flags](const UpdateCheckResult&, bool manual) { manual_flags.push_back(manual); });
        }
        window->start_startup_update_check();
        // Runs only what is already due, so a check started without waiting would show up in the
        // flags here.
        QCoreApplication::processEvents();
        EXPECT_TRUE(manual_flags.empty()) << c.name << ": not before the delay";
        // Must stay longer than the start-up delay. QTest::qWait keeps the event loop running, so
        // the timer and the fetch's answer can arrive; a plain sleep would let neither through.
        QTest::qWait(1900);
        QCoreApplication::processEvents();
        EXPECT_EQ(static_cast<int>(manual_flags.size()), c.checks) << c.name;
        for (bool manual : manual_flags) EXPECT_FALSE(manual) << c.name;
    }
}

TEST(LauncherAbout, BoxNamesTheVersion)
{
    // The About text is fixed: check its first paragraph through the message it builds.
    MainWindowFixture fixture;
    testing::internal::CaptureStdout();
    auto window = fixture.make();
    testing::internal::GetCapturedStdout();
    QString shown;
    // Queued before the About box opens, because the call below does not return until the box is
    // closed. The box's own event loop runs this function, which reads the text and accepts the
    // box; without it the test would hang.
    QTimer::singleShot(0, [&shown] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                shown = box->text();
                box->accept();
            }
    });
    window->_show_about();
    EXPECT_TRUE(shown.startsWith("Varonite 1.0.2\n\nVaronite - aplicacion de escritorio Qt.\n\n")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("con importacion tabular CSV/XLSX basica."));
}

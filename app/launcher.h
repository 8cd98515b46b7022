#pragma once
// Bringing the program up and down: the launcher with its start-up failure report,
// and the entry into the main window.

#include "app/main_window.h"

#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QApplication;

namespace varonite {

class VaroniteSplashScreen;

inline constexpr char STARTUP_ERROR_LOG_FILENAME[] = "varonite_startup_error.log";

// Replaceable steps of start-up, so tests can drive the launcher without a modal box
// or an event loop. Production code leaves them empty.
struct LauncherHooks {
    std::function<std::unique_ptr<VaroniteMainWindow>(StartupProgress, std::optional<QString>)> make_window{};
    std::function<std::unique_ptr<VaroniteSplashScreen>()> make_splash{};
    // Runs the event loop and returns its result.
    std::function<int()> exec{};
    // Shows the failure box; false when no box can be shown.
    std::function<bool(const QString& title, const QString& text)> error_box{};
};
LauncherHooks& launcher_hooks();
void reset_launcher_hooks();

// One error of a start-up failure, causes first in StartupFailure::chain.
struct StartupErrorLink {
    QString type_name;
    QString message;
    // The program's own error, whose message is the window's words; any other error's
    // text is a library's.
    bool program_error = false;
};
struct StartupFailure {
    std::vector<StartupErrorLink> chain;  // the causes first, the reported error last
    const StartupErrorLink& error() const { return chain.back(); }
};
// The failure of a display the toolkit could not open, its message the cause.
StartupFailure display_failure(const QString& toolkit_message);
// Reads a caught error (and the errors nested in it).
StartupFailure describe_startup_error(std::exception_ptr error);

// The box's text, in the interface language: what failed (a program error's message,
// translated; for any other error, that an internal one stopped it) and where the
// detail was saved, or that it could not be saved there. The error's kind and a
// library's words go to the log only.
QString startup_failure_message(const StartupFailure& failure, const QString& log_path, bool log_written);

// Writes the log in the working directory and shows the box (printed on standard
// output when no box can be shown). Returns whether the log was written.
bool _report_startup_failure(const StartupFailure& failure);

// The whole start-up under one guard: 1 after a failure, else the event loop's result.
int run_application(int& argc, char** argv, const std::optional<QString>& update_feed_url = std::nullopt);

// The entry into the window: uses the given application (or the existing one),
// creates its own splash when none is given, builds and shows the window, schedules
// the update check and runs the event loop. Catches nothing.
int main(QApplication* application = nullptr, VaroniteSplashScreen* splash = nullptr,
         const std::optional<QString>& update_feed_url = std::nullopt);

}  // namespace varonite

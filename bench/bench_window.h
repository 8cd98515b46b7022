// The window as the import benchmarks start it: dialogs that answer without a user,
// and a fresh window shown at a laptop's size with nothing left to do.
#pragma once

#include "rock_csv.h"

#include "app/launcher.h"
#include "app/main_window.h"
#include "core/user_settings.h"
#include "ui/kit/kit_dialogs.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <memory>
#include <optional>

namespace varonite::bench {

// Every file the window asks for is `path`; notes pass unseen, errors are printed.
inline void answer_dialogs_with(const QString& path)
{
    KitDialogs& dialogs = kit_dialogs();
    dialogs.open_file = [path](const OpenFileRequest&) { return path; };
    dialogs.information = [](QWidget*, const QString&) {};
    dialogs.listed_message = show_listed_message_as_text;
    dialogs.warning = [](QWidget*, const QString&) {};
    dialogs.critical = [](QWidget*, const QString& text) { std::fprintf(stderr, "error: %s\n", qPrintable(text)); };
    dialogs.titled_warning = [](const TitledMessage&) {};
}

// The window's size: 1366 x 768, or VARONITE_WINDOW_SIZE's "WIDTHxHEIGHT" (1100x760,
// a small laptop's) where it reads as one.
inline QSize bench_window_size()
{
    const QStringList parts = qEnvironmentVariable("VARONITE_WINDOW_SIZE").split(u'x');
    bool wide = false, high = false;
    const int width = parts.size() == 2 ? parts[0].toInt(&wide) : 0;
    const int height = parts.size() == 2 ? parts[1].toInt(&high) : 0;
    return wide && high && width >= 320 && height >= 240 && width <= 10000 && height <= 10000 ? QSize(width, height)
                                                                                               : QSize(1366, 768);
}

// A new window at 1366 x 768 (bench_window_size), shown, that drops unsaved changes when closed.
inline std::unique_ptr<VaroniteMainWindow> shown_window()
{
    auto window = std::make_unique<VaroniteMainWindow>(
        StartupProgress{}, std::nullopt, std::make_shared<MemorySettingsBackend>());
    window->resize(bench_window_size());
    window->show();
    window->ask_unsaved_changes = [](QWidget*) { return UnsavedChangesAnswer::Discard; };
    run_until_idle();
    return window;
}

// A child's program makes its window as the program does, at 1366 x 768 and with
// settings of its own; `window` is pointed at it once made.
inline void make_child_window_into(VaroniteMainWindow*& window)
{
    launcher_hooks().make_window = [&window](StartupProgress report, std::optional<QString> feed) {
        auto made = std::make_unique<VaroniteMainWindow>(report, feed, std::make_shared<MemorySettingsBackend>());
        made->resize(bench_window_size());
        window = made.get();
        return made;
    };
}

}  // namespace varonite::bench

#pragma once
// The one QApplication of the benchmark binary, made on first use on the offscreen
// platform unless another is chosen. Never destroyed: shown windows leave input
// devices whose teardown after a static application's destructor crashes at exit.

#include "app/launcher.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <cstdlib>
#include <fstream>

namespace varonite::bench {

inline QApplication& bench_application()
{
    static int argc = 1;
    static char name[] = "varonite_bench";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication* app = [] {
        if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return existing;
        return new QApplication(argc, argv);
    }();
    return *app;
}

// For benchmarks that skip themselves when no widget application can be made.
inline bool ensure_application()
{
    bench_application();
    return true;
}

// The 1-minute load average, printed beside every figure.
inline double load_average()
{
    std::ifstream loadavg("/proc/loadavg");
    double one = 0.0;
    loadavg >> one;
    return one;
}

// Runs the action as a menu command runs: from inside the event loop, so what it
// hands to deleteLater (the pages of the project it replaces) is deleted when control
// returns to the loop, within the step's time, as in the program.
template <class F>
void from_event_loop(F&& action)
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        action();
        loop.quit();
    });
    loop.exec();
}

// A child process's whole program, as a user starts it: the launcher's hooks do the
// child's work and set `ok`, and the process ends with its answer, skipping the exit
// handlers a shown window's teardown would crash in.
[[noreturn]] inline void run_child_program(const bool& ok)
{
    int argc = 1;
    char name[] = "varonite";
    char* argv[] = {name, nullptr};
    run_application(argc, argv);
    std::_Exit(ok ? 0 : 1);
}

}  // namespace varonite::bench

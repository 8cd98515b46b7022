// Cold start of the program: a fresh process, offscreen, pinned to one core, from
// process start to the main window shown; each start-up progress step's time, and
// the memory the process holds at rest with the default project shown.
//
// The benchmark starts this same executable again with VARONITE_STARTUP_CHILD set;
// the child runs the real launcher with an event loop that returns at once.

#include "app/launcher.h"

#include <QByteArray>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sched.h>
#include <string>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double resident_megabytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return QByteArray::fromStdString(line.substr(6)).trimmed().split(' ')[0].toDouble() / 1024.0;
    return 0.0;
}

// Runs in the child before benchmark's own main: start the program, print
// "step <percent> <ms since process start>" lines, "shown <ms>" and "rss <MB>", exit.
bool run_startup_child()
{
    if (!std::getenv("VARONITE_STARTUP_CHILD")) return false;
    const Clock::time_point start = Clock::now();
    cpu_set_t one_core;
    CPU_ZERO(&one_core);
    CPU_SET(0, &one_core);
    sched_setaffinity(0, sizeof(one_core), &one_core);
    auto since_start = [start] { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); };

    std::vector<std::pair<double, double>> steps;
    varonite::launcher_hooks().make_window = [&](varonite::StartupProgress report, std::optional<QString> feed) {
        auto recording = [&, report](double value, const QString& text) {
            steps.emplace_back(value, since_start());
            report(value, text);
        };
        return std::make_unique<varonite::VaroniteMainWindow>(recording, feed);
    };
    double shown = 0.0;
    double rss = 0.0;
    varonite::launcher_hooks().exec = [&] {
        shown = since_start();
        rss = resident_megabytes();
        return 0;
    };
    int argc = 1;
    char name[] = "varonite";
    char* argv[] = {name, nullptr};
    const int code = varonite::run_application(argc, argv);
    // Written with a point: the program has set the user's locale, which printf follows,
    // and the parent reads these numbers back.
    for (const auto& [percent, ms] : steps)
        std::printf("step %s %s\n", QByteArray::number(percent, 'g', 6).constData(), QByteArray::number(ms, 'f', 3).constData());
    std::printf("shown %s\nrss %s\n", QByteArray::number(shown, 'f', 3).constData(), QByteArray::number(rss, 'f', 1).constData());
    std::fflush(stdout);
    std::_Exit(code);
}

[[maybe_unused]] const bool g_child = run_startup_child();

void BM_ColdStartToWindowShown(benchmark::State& state)
{
    std::map<std::string, double> totals;
    int runs = 0;
    for (auto _ : state) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VARONITE_STARTUP_CHILD", "1");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        child.setProcessEnvironment(env);
        child.setProgram(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget());
        const Clock::time_point spawned = Clock::now();
        child.start();
        if (!child.waitForFinished(60000) || child.exitCode() != 0) {
            state.SkipWithError("the start-up child failed");
            return;
        }
        const double wall = std::chrono::duration<double, std::milli>(Clock::now() - spawned).count();
        state.SetIterationTime(wall / 1000.0);
        for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() == 3 && parts[0] == "step") totals["step_" + parts[1].toStdString() + "_ms"] += parts[2].toDouble();
            else if (parts.size() == 2 && parts[0] == "shown") totals["shown_ms"] += parts[1].toDouble();
            else if (parts.size() == 2 && parts[0] == "rss") totals["rss_at_rest_MB"] += parts[1].toDouble();
        }
        totals["process_wall_ms"] += wall;
        ++runs;
    }
    for (const auto& [name, total] : totals) state.counters[name] = total / std::max(runs, 1);
}
BENCHMARK(BM_ColdStartToWindowShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

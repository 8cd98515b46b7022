// The whole window as a user meets it: a generated 57-column compilation of rock
// analyses (every diagram family fed; see write_compilation_csv) imported through
// "Importar datos", every type of the "Diagramas" menu added as a tab, a group colour
// changed with "Aplicar estilo", a zoom step, 1,000 rows selected, the language
// switched, the project saved and opened again, in the same window and in a freshly
// started program. Each step reports the time its call took, the time until the event
// loop fell idle after it, and the resident memory (whole process, and per sample
// above the empty window) and the heap bytes in use (what is alive, apart from what
// the allocator keeps free after a peak), and the resident memory once the window has
// settled after the step and given back what it freed (the walk waits for that before
// the next step, as a user would pause), and the highest resident memory of the
// process since the walk began.
//
// The walk runs once per file: the full compilation and a sparse one (30 % of the
// trace and REE cells empty), at 10,000 and 100,000 rows. pandas' read_csv of the same
// file is timed in the same run when /usr/bin/python3 has pandas (the best of three
// reads, the interpreter's start and pandas' import left out); it is measured beside,
// never needed. Opening in a fresh program starts this executable again with
// VARONITE_OPEN_CHILD naming the saved project: the child starts the program as
// main() does, opens the project through "Abrir proyecto" and reports when its event
// loop fell idle; the time runs from the parent's start of the process.
//
// The table goes to stderr, the main steps also become benchmark counters. A step
// whose event loop never falls idle is marked "busy" after IDLE_CAP_MS (ten times that
// at a million rows). The memory
// columns count from the walk's own empty window, but what earlier walks of the same
// process left with the allocator stays resident: for memory figures run each file in
// a process of its own (--benchmark_filter=BM_WindowWalk/100000/1).
//
// Figures (offscreen, 1366 x 768; 1-minute load average beside each run): see
// bench/window_walk.md.

#include "bench_application.h"
#include "bench_window.h"
#include "heap_in_use.h"
#include "process_status.h"
#include "rock_csv.h"

#include "app/launcher.h"
#include "app/main_window.h"
#include "core/normalization.h"
#include "core/project.h"
#include "core/symbols.h"
#include "custom_templates/official_catalog.h"
#include "data_io/rows/csv_grid.h"
#include "diagrams/multielement_rendering.h"
#include "platform/memory_allocator.h"
#include "ui/kit/color_combo.h"
#include "ui/pages/diagram_page.h"
#include "ui/pages/diagram_registry.h"
#include "ui/pages/matrix_xy_graphics_view.h"
#include "ui/panels/grouped_diagram_tabs.h"
#include "ui/panels/groups_legend.h"
#include "ui/kit/kit_dialogs.h"
#include "ui/panels/legend_schemes.h"
#include "ui/views/resizable_diagram_view.h"
#include "ui/pages/tas_graphics_view.h"

#include <QAbstractEventDispatcher>
#include <QByteArray>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define VARONITE_BENCH_CALLGRIND 1
#else
#define VARONITE_BENCH_CALLGRIND 0
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using namespace varonite;

namespace {

using varonite::bench::heap_in_use_bytes;
using varonite::bench::ms_since;
using varonite::bench::write_compilation_csv;

using Clock = std::chrono::steady_clock;
constexpr double IDLE_QUIET_MS = 50.0;
constexpr double IDLE_CAP_MS = 3000.0;
// The million-analysis walks wait longer: a first show there may paint for seconds.
double g_idle_cap_ms = IDLE_CAP_MS;

double run_until_idle() { return varonite::bench::run_until_idle(IDLE_QUIET_MS, g_idle_cap_ms); }

// Runs the event loop for a while (by default until the window's settle-time release
// of free memory, pending after the last render, has run).
void wait_until_settled(double ms = MEMORY_SETTLE_DELAY_MS + 100.0)
{
    const Clock::time_point start = Clock::now();
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    while (ms_since(start) < ms)
        if (!dispatcher->processEvents(QEventLoop::AllEvents)) QThread::msleep(1);
}

using varonite::bench::status_bytes;

double resident_bytes() { return status_bytes("VmRSS:"); }

using varonite::bench::from_event_loop;

using varonite::bench::load_average;

struct StepLine {
    std::string name;
    double call_ms;
    double idle_ms;
    double rss;
    double heap;
    double settled_rss = 0.0;
};

// The process's system time so far, in milliseconds: on a virtual machine most of it
// is the kernel clearing pages the process touches for the first time, whose speed
// varies from run to run.
double system_ms()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_stime.tv_sec * 1000.0 + usage.ru_stime.tv_usec / 1000.0;
}

// The process's user and system time so far, every thread's, in seconds.
double process_cpu_seconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

class Walk {
public:
    Walk(int samples, double baseline, double heap_baseline)
        : _samples(samples), _baseline(baseline), _heap_baseline(heap_baseline)
    {
    }

    template <class F>
    StepLine step(const std::string& name, F&& action)
    {
        const double system_before = system_ms();
        const Clock::time_point start = Clock::now();
        action();
        const double call = ms_since(start);
        const double idle = run_until_idle();
        const double system = system_ms() - system_before;
        StepLine line{name, call, idle < 0 ? -1.0 : call + idle, resident_bytes(), heap_in_use_bytes()};
        wait_until_settled();
        line.settled_rss = resident_bytes();
        const double per_sample = (line.rss - _baseline) / _samples;
        const double heap_per_sample = (line.heap - _heap_baseline) / _samples;
        char until_idle[16];
        if (line.idle_ms < 0) std::snprintf(until_idle, sizeof until_idle, "busy");
        else std::snprintf(until_idle, sizeof until_idle, "%.0f", line.idle_ms);
        std::fprintf(stderr, "%-34s %9.0f %12s %8.0f %9.0f %10.0f %9.0f %10.0f %11.0f %9.0f %6.2f\n", name.c_str(), call,
                     until_idle, system, line.rss / 1048576.0, per_sample, line.heap / 1048576.0, heap_per_sample,
                     line.settled_rss / 1048576.0, status_bytes("VmHWM:") / 1048576.0, load_average());
        lines.push_back(line);
        return line;
    }

    std::vector<StepLine> lines;

private:
    int _samples;
    double _baseline;
    double _heap_baseline;
};

// Starts the process's highest resident memory again from what it holds now.
void reset_peak_resident()
{
    std::ofstream clear_refs("/proc/self/clear_refs");
    clear_refs << "5";
}

// pandas' read_csv of `path`: the best of three reads in one interpreter, or nothing
// when no python3 with pandas is at hand.
std::optional<double> pandas_read_csv_seconds(const QString& path)
{
    static const char script[] = "import sys, time\n"
                                 "import pandas\n"
                                 "best = None\n"
                                 "for _ in range(3):\n"
                                 "    start = time.perf_counter()\n"
                                 "    frame = pandas.read_csv(sys.argv[1])\n"
                                 "    took = time.perf_counter() - start\n"
                                 "    best = took if best is None else min(best, took)\n"
                                 "    del frame\n"
                                 "print(best)\n";
    for (const QString& python : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        QProcess process;
        process.start(python, {QStringLiteral("-c"), QString::fromLatin1(script), path});
        if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            continue;
        bool ok = false;
        const double seconds = process.readAllStandardOutput().trimmed().toDouble(&ok);
        if (ok) return seconds;
    }
    return std::nullopt;
}

struct FreshOpen {
    double seconds = -1.0;
    double peak_mb = 0.0;
};

// The child of fresh_open, the only benchmark registered when VARONITE_OPEN_CHILD
// names a project (it runs after main has begun, so every static of the program is
// set up). Starts the program as main() does, opens the project as the menu does, and
// prints "idle <steady-clock ns>" when its event loop fell idle after the open, and
// "peak <MB>".
void run_open_child(benchmark::State& state)
{
    for (auto _ : state) {
    }
    const char* project = std::getenv("VARONITE_OPEN_CHILD");
    set_official_template_directory(QStringLiteral(VARONITE_SOURCE_DIR "/custom_templates/official_templates"));
    const QString path = QString::fromLocal8Bit(project);
    VaroniteMainWindow* window = nullptr;
    bench::make_child_window_into(window);
    bool opened = false;
    launcher_hooks().exec = [&] {
        KitDialogs& dialogs = kit_dialogs();
        dialogs.open_file = [&path](const OpenFileRequest&) { return path; };
        dialogs.critical = [](QWidget*, const QString& text) { std::fprintf(stderr, "error: %s\n", qPrintable(text)); };
        dialogs.warning = [](QWidget*, const QString&) {};
        dialogs.information = [](QWidget*, const QString&) {};
        dialogs.listed_message = show_listed_message_as_text;
        from_event_loop([&] { window->open_project(); });
        run_until_idle();
        const auto idle = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch());
        opened = !window->current_project().all_samples().empty();
        // The peak with a point, as the parent reads it (printf follows the user's locale).
        std::printf("idle %lld\npeak %s\n", static_cast<long long>(idle.count()),
                    QByteArray::number(status_bytes("VmHWM:") / 1048576.0, 'f', 1).constData());
        std::fflush(stdout);
        return 0;
    };
    varonite::bench::run_child_program(opened);
}

[[maybe_unused]] const bool g_open_child = [] {
    if (!std::getenv("VARONITE_OPEN_CHILD")) return false;
    benchmark::RegisterBenchmark("FreshOpenChild", run_open_child)->Iterations(1);
    return true;
}();

// Opens `project` in a freshly started program (this executable in its child mode):
// the time from starting the process to its event loop idle after the open, and the
// child's highest resident memory.
FreshOpen fresh_open(const QString& project)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VARONITE_OPEN_CHILD"), project);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProgram(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget());
    child.setArguments({QStringLiteral("--benchmark_filter=^FreshOpenChild/")});
    const Clock::time_point spawned = Clock::now();
    child.start();
    FreshOpen result;
    if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        std::fprintf(stderr, "the fresh program failed to open the project (exit %d): %s\n", child.exitCode(),
                     child.readAllStandardError().constData());
        if (const char* keep = std::getenv("VARONITE_WALK_KEEP_PROJECT")) QFile::copy(project, QString::fromLocal8Bit(keep));
        return result;
    }
    const QByteArray output = child.readAllStandardOutput();
    for (const QByteArray& line : output.split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() != 2) continue;
        if (parts[0] == "idle") {
            const Clock::time_point idle{std::chrono::nanoseconds(parts[1].toLongLong())};
            result.seconds = std::chrono::duration<double>(idle - spawned).count();
        } else if (parts[0] == "peak") {
            result.peak_mb = parts[1].toDouble();
        }
    }
    if (result.seconds < 0) std::fprintf(stderr, "the fresh program did not report: %s\n", output.constData());
    return result;
}

// Opens the project that VARONITE_FRESH_OPEN names in a freshly started program, as the
// walk's "open in a freshly started program" step does, each round in a process of its
// own: for timing the reopening of a large project (kept by VARONITE_WALK_KEEP_PROJECT)
// without walking the window again. Registered only when that variable is set.
void BM_FreshOpenProject(benchmark::State& state)
{
    const QString project = QString::fromLocal8Bit(std::getenv("VARONITE_FRESH_OPEN"));
    double slowest = 0.0;
    double peak = 0.0;
    for (auto _ : state) {
        const double load_before = load_average();
        const FreshOpen fresh = fresh_open(project);
        if (fresh.seconds < 0) return state.SkipWithError("the fresh program did not open the project");
        std::fprintf(stderr, "open in a fresh program: %.2f s, peak %.0f MB (load %.2f at the start, %.2f after)\n",
                     fresh.seconds, fresh.peak_mb, load_before, load_average());
        slowest = std::max(slowest, fresh.seconds);
        peak = std::max(peak, fresh.peak_mb);
    }
    state.counters["fresh_open_s"] = slowest;
    state.counters["fresh_open_peak_MB"] = peak;
    state.counters["load"] = load_average();
}

[[maybe_unused]] const bool g_fresh_open = [] {
    if (!std::getenv("VARONITE_FRESH_OPEN") || std::getenv("VARONITE_OPEN_CHILD")) return false;
    benchmark::RegisterBenchmark("BM_FreshOpenProject", BM_FreshOpenProject)->Iterations(1)->Unit(benchmark::kSecond);
    return true;
}();

void BM_WindowWalk(benchmark::State& state)
{
    bench::bench_application();
    const int samples = static_cast<int>(state.range(0));
    const bool sparse = state.range(1) != 0;
    g_idle_cap_ms = samples >= 1000000 ? 10 * IDLE_CAP_MS : IDLE_CAP_MS;
    set_official_template_directory(QStringLiteral(VARONITE_SOURCE_DIR "/custom_templates/official_templates"));
    QTemporaryDir dir;
    const QString csv =
        write_compilation_csv(dir.filePath(QStringLiteral("compilacion.csv")), samples, sparse ? 0.3 : 0.0);
    const std::optional<double> pandas_s = pandas_read_csv_seconds(csv);
    const QString project_path = dir.filePath(QStringLiteral("walk.varonite"));
    QString open_answer = csv;
    KitDialogs& dialogs = kit_dialogs();
    dialogs.open_file = [&open_answer](const OpenFileRequest&) { return open_answer; };
    dialogs.save_file = [&project_path](const SaveFileRequest&) { return project_path; };
    dialogs.information = [](QWidget*, const QString&) {};
    dialogs.listed_message = show_listed_message_as_text;
    dialogs.warning = [](QWidget*, const QString&) {};
    dialogs.critical = [](QWidget*, const QString& text) { std::fprintf(stderr, "error: %s\n", qPrintable(text)); };
    dialogs.question = [](const TitledMessage&) { return true; };
    dialogs.titled_warning = [](const TitledMessage& message) {
        std::fprintf(stderr, "warning: %s\n", qPrintable(message.text));
    };
    dialogs.text_input = [](const TextInputRequest& request) { return std::optional<QString>(request.text); };

    for (auto _ : state) {
        auto settings = std::make_shared<MemorySettingsBackend>();
        auto window = std::make_unique<VaroniteMainWindow>(StartupProgress{}, std::nullopt, settings);
        window->resize(1366, 768);
        window->show();
        // The save does not stop at the legend the style step left edited.
        window->legend_panel()->ask_pending_changes = [](QWidget*, const QString&) {
            return LegendSchemesPanel::PendingChangesAnswer::Discard;
        };
        window->ask_unsaved_changes = [](QWidget*) { return UnsavedChangesAnswer::Discard; };
        run_until_idle();
        const double baseline = resident_bytes();
        reset_peak_resident();
        std::fprintf(stderr, "\n%d samples, 57 columns%s; load %.2f; empty window %.0f MB; pandas read_csv %s\n",
                     samples, sparse ? ", 30 % of trace and REE cells empty" : "", load_average(),
                     baseline / 1048576.0,
                     pandas_s ? qPrintable(QString::number(*pandas_s, 'f', 3) + QStringLiteral(" s")) : "not available");
        std::fprintf(stderr, "%-34s %9s %12s %8s %9s %10s %9s %10s %11s %9s %6s\n", "step", "call ms", "until idle",
                     "sys ms", "RSS MB", "B/sample", "heap MB", "heap B/s", "settled MB", "peak MB", "load");
        Walk walk(samples, baseline, heap_in_use_bytes());

        const StepLine import = walk.step("import CSV", [&] { window->import_data(); });
        state.counters["import_s"] = import.idle_ms / 1000.0;
        if (pandas_s) {
            state.counters["pandas_read_csv_s"] = *pandas_s;
            state.counters["import_over_pandas"] = import.idle_ms / 1000.0 / *pandas_s;
        }
        double slowest_page = 0.0;
        for (const DiagramRegistryEntry& entry : diagram_registry_entries()) {
            if (!entry.factory) continue;
            const StepLine page = walk.step("page " + entry.diagram_type.toStdString(),
                                            [&] { window->add_diagram_instance(entry.diagram_type); });
            slowest_page = std::max(slowest_page, page.idle_ms < 0 ? g_idle_cap_ms : page.idle_ms);
        }
        state.counters["slowest_page_s"] = slowest_page / 1000.0;
        state.counters["pages_rss_MB"] = walk.lines.back().rss / 1048576.0;

        window->diagram_tab_widget()->setCurrentWidget(window->tas_page());
        run_until_idle();
        const StepLine style = walk.step("Aplicar estilo (group colour)", [&] {
            const int row = window->legend_table_model()->row_of_group(QStringLiteral("G1"));
            if (row < 0) return;
            window->groups_view->selectRow(row);
            window->active_style_target = ActiveStyleTarget::GROUP_STYLE;
            window->selected_group_name = QStringLiteral("G1");
            window->marker_color_combo->set_current_color(QStringLiteral("#d62728"));
            window->apply_style_to_active_target();
        });
        state.counters["style_s"] = style.idle_ms / 1000.0;
        walk.step("zoom step", [&] {
            auto* view = window->findChildren<ResizableDiagramGraphicsViewMixin*>().value(0);
            for (auto* candidate : window->findChildren<ResizableDiagramGraphicsViewMixin*>())
                if (candidate->isVisible()) view = candidate;
            if (view) view->zoom_by_factor(ZOOM_STEP_FACTOR);
        });
        walk.step("select 1,000 rows", [&] {
            QSet<QString> ids;
            for (const SamplePtr& sample : window->current_project().all_samples()) {
                if (ids.size() >= 1000) break;
                ids.insert(sample->sample_id);
            }
            window->select_samples_in_table(ids, false, QStringLiteral("bench"));
        });
        const StepLine language = walk.step("language switch", [&] { window->set_interface_language("en"); });
        state.counters["language_s"] = language.idle_ms / 1000.0;
        const StepLine save = walk.step("save", [&] { window->_save_project_to_path(project_path); });
        state.counters["save_s"] = save.idle_ms / 1000.0;
        // The peak with every type open, after the save (the open below holds two projects for a while).
        state.counters["peak_after_save_MB"] = status_bytes("VmHWM:") / 1048576.0;
        // VARONITE_WALK_KEEP_PROJECT keeps a copy of the saved project, for timing its opening apart.
        if (const char* keep = std::getenv("VARONITE_WALK_KEEP_PROJECT")) {
            QFile::remove(QString::fromLocal8Bit(keep));
            QFile::copy(project_path, QString::fromLocal8Bit(keep));
        }
        const FreshOpen fresh = fresh_open(project_path);
        state.counters["fresh_open_s"] = fresh.seconds;
        state.counters["fresh_open_peak_MB"] = fresh.peak_mb;
        std::fprintf(stderr, "%-34s %9s %12.0f %8s %9s %10s %9s %10s %11s %9.0f  (load %.2f)\n",
                     "open in a fresh program", "", fresh.seconds * 1000.0, "", "", "", "", "", "", fresh.peak_mb,
                     load_average());
        open_answer = project_path;
        window->set_project_modified(false);
        const StepLine reopen = walk.step("open project", [&] { from_event_loop([&] { window->open_project(); }); });
        state.counters["open_s"] = reopen.idle_ms / 1000.0;
        state.counters["rss_MB"] = reopen.rss / 1048576.0;
        state.counters["settled_rss_MB"] = reopen.settled_rss / 1048576.0;
        state.counters["heap_MB"] = reopen.heap / 1048576.0;
        // The peak counts the process since the empty window stood.
        state.counters["peak_rss_MB"] = status_bytes("VmHWM:") / 1048576.0;
        state.counters["load"] = load_average();
        std::fprintf(stderr, "peak resident memory since the empty window: %.0f MB (after the save %.0f MB); load %.2f\n",
                     state.counters["peak_rss_MB"].value, state.counters["peak_after_save_MB"].value, load_average());
        window->set_interface_language("es");
        window.reset();
        run_until_idle();
    }
    reset_kit_dialogs();
    set_official_template_directory(QString());
}
// The import step of the walk alone, repeated: "Importar datos" of the same
// compilation into a fresh window until the event loop falls idle (the window is made
// and closed outside the timing). The first round is the walk's import step (the
// first import of the process, the allocator's heaps still to be grown); the others
// show what a second import costs. Under load compare the first rounds of several
// processes by their minimum; pandas' time of the same file is given beside them.
void perf_control(const char* command);
void BM_WindowImportCompilation(benchmark::State& state)
{
    bench::bench_application();
    const int samples = static_cast<int>(state.range(0));
    const bool sparse = state.range(1) != 0;
    QTemporaryDir dir;
    const QString csv =
        write_compilation_csv(dir.filePath(QStringLiteral("compilacion.csv")), samples, sparse ? 0.3 : 0.0);
    // VARONITE_NO_PANDAS leaves pandas out, for profiling the import alone.
    const double pandas_s = std::getenv("VARONITE_NO_PANDAS") ? -1.0 : pandas_read_csv_seconds(csv).value_or(-1.0);
    bench::answer_dialogs_with(csv);
    double first_ms = -1.0;
    double best_ms = -1.0;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = bench::shown_window();
        state.ResumeTiming();
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        const double peak_before = status_bytes("VmHWM:");
        perf_control("enable");
        const Clock::time_point start = Clock::now();
        window->import_data();
        const double call = ms_since(start);
        const double idle = run_until_idle();
        perf_control("disable");
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        const double took = idle < 0 ? IDLE_CAP_MS + call : call + idle;
        if (first_ms < 0) first_ms = took;
        else best_ms = best_ms < 0 ? took : std::min(best_ms, took);
        state.PauseTiming();
        std::fprintf(stderr,
                     "import of %zu samples until idle: %.0f ms (call %.0f ms), %ld page faults, peak %+.0f MB, "
                     "system time %.0f ms (load %.2f)\n",
                     window->current_project().all_samples().size(), took, call, after.ru_minflt - before.ru_minflt,
                     (status_bytes("VmHWM:") - peak_before) / 1048576.0,
                     (after.ru_stime.tv_sec - before.ru_stime.tv_sec) * 1000.0
                         + (after.ru_stime.tv_usec - before.ru_stime.tv_usec) / 1000.0,
                     load_average());
        window.reset();
        run_until_idle();
        state.ResumeTiming();
    }
    state.counters["first_until_idle_s"] = first_ms / 1000.0;
    state.counters["later_best_until_idle_s"] = best_ms / 1000.0;
    if (pandas_s > 0) {
        state.counters["pandas_read_csv_s"] = pandas_s;
        state.counters["first_over_pandas"] = first_ms / 1000.0 / pandas_s;
    }
    state.counters["load"] = load_average();
    reset_kit_dialogs();
}
BENCHMARK(BM_WindowImportCompilation)
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The same step at a million analyses, once a process (a million rows take a few
// gigabytes): the window's import beside pandas' read_csv of the same file.
void BM_WindowImportMillion(benchmark::State& state) { BM_WindowImportCompilation(state); }
BENCHMARK(BM_WindowImportMillion)->Args({1000000, 0})->Args({1000000, 1})->Iterations(1)->Unit(benchmark::kMillisecond);

// The engine's part of that step: the file to datasets in hand, without the window.
void BM_CompilationToDatasets(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString csv = write_compilation_csv(dir.filePath(QStringLiteral("compilacion.csv")),
                                              static_cast<int>(state.range(0)), state.range(1) != 0 ? 0.3 : 0.0);
    bench::time_csv_to_datasets(state, csv);
}
BENCHMARK(BM_CompilationToDatasets)
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// The compilation of `rows` rows in `dir`; with VARONITE_COMPILATION_DIR, the one kept
// in that folder (written there the first time), so that runs one after another read the
// same file without writing a million rows again.
QString kept_compilation_csv(const QTemporaryDir& dir, int rows, bool sparse)
{
    const QString kept = qEnvironmentVariable("VARONITE_COMPILATION_DIR");
    if (kept.isEmpty())
        return write_compilation_csv(dir.filePath(QStringLiteral("compilacion.csv")), rows, sparse ? 0.3 : 0.0);
    const QString folder = kept + QStringLiteral("/%1-%2").arg(rows).arg(sparse ? 1 : 0);
    const QString path = folder + QStringLiteral("/compilacion.csv");
    if (QFileInfo::exists(path)) return path;
    QDir().mkpath(folder);
    return write_compilation_csv(path, rows, sparse ? 0.3 : 0.0);
}

// The file's grid alone (its bytes read, its records' cells and decimal marks), the
// first step of that import: a million rows take about a third of a gigabyte of text.
void BM_CompilationGrid(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString csv = kept_compilation_csv(dir, static_cast<int>(state.range(0)), false);
    for (auto _ : state) {
        detail::CsvGrid grid = detail::read_csv_grid(csv);
        benchmark::DoNotOptimize(grid.rows);
        state.PauseTiming();
        detail::release_grid(grid);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CompilationGrid)->Arg(100000)->Arg(1000000)->Iterations(5)->Unit(benchmark::kMillisecond);

// The engine's part of the import of the kept compilation (VARONITE_COMPILATION_DIR):
// the file to datasets in hand, a million rows at once.
void BM_KeptCompilationToDatasets(benchmark::State& state)
{
    QTemporaryDir dir;
    bench::time_csv_to_datasets(state, kept_compilation_csv(dir, static_cast<int>(state.range(0)), false));
}
BENCHMARK(BM_KeptCompilationToDatasets)->Arg(1000000)->Iterations(3)->Unit(benchmark::kMillisecond);

// VARONITE_PERF_CONTROL names the control FIFO of a `perf record --control=fifo:...
// -D -1` started around this process: the profile then holds only the timed step.
// Under `valgrind --tool=callgrind --collect-atstart=no` VARONITE_CALLGRIND_STEP=1 does
// the same for the instruction counts.
void perf_control(const char* command)
{
#if VARONITE_BENCH_CALLGRIND
    static const bool callgrind_step = std::getenv("VARONITE_CALLGRIND_STEP") != nullptr;
    if (callgrind_step) CALLGRIND_TOGGLE_COLLECT;
#endif
    const char* fifo = std::getenv("VARONITE_PERF_CONTROL");
    if (!fifo) return;
    if (std::FILE* control = std::fopen(fifo, "w")) {
        std::fputs(command, control);
        std::fputc('\n', control);
        std::fclose(control);
    }
}

// One page of the "Diagramas" menu added as a tab to a window that imported the
// compilation (outside the timing), until the event loop falls idle: the walk's page
// step alone, for profiling, and the heap and resident memory the open page holds.
// {rows, sparse, page}: the page's place in the registry; every page is registered at
// 300, 10,000, 100,000 and 1,000,000 rows, full and sparse, to be run by name, one
// process each (a million rows take about 3 GB). "call_ms" is the time the window's call took,
// "until_idle_ms" until the event loop fell idle after it, and "load" the 1-minute load
// average when the page had shown.
void BM_WindowCompilationPage(benchmark::State& state)
{
    bench::bench_application();
    QTemporaryDir dir;
    const QString csv = kept_compilation_csv(dir, static_cast<int>(state.range(0)), state.range(1) != 0);
    const std::vector<DiagramRegistryEntry>& entries = diagram_registry_entries();
    const auto page = static_cast<std::size_t>(state.range(2));
    if (page >= entries.size() || !entries[page].factory) return state.SkipWithError("no such page");
    set_official_template_directory(QStringLiteral(VARONITE_SOURCE_DIR "/custom_templates/official_templates"));
    bench::answer_dialogs_with(csv);
    state.SetLabel(entries[page].diagram_type.toStdString());
    g_idle_cap_ms = state.range(0) >= 1000000 ? 10 * IDLE_CAP_MS : IDLE_CAP_MS;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = bench::shown_window();
        window->import_data();
        run_until_idle();
        state.ResumeTiming();
        const double heap_before = heap_in_use_bytes();
        const double resident_before = resident_bytes();
        perf_control("enable");
        const Clock::time_point start = Clock::now();
        window->add_diagram_instance(entries[page].diagram_type);
        const double call = ms_since(start);
        const double idle = run_until_idle();
        perf_control("disable");
        state.counters["call_ms"] = call;
        state.counters["until_idle_ms"] = idle < 0 ? -1.0 : ms_since(start);
        state.counters["load"] = load_average();
        // What the open page holds once the window has settled and given back what the
        // first show freed, and a matrix page has let go of its panels' values (held
        // for two seconds after a render). The resident figure also counts what the
        // release gives back of the import's leftovers, so it may be below zero.
        state.PauseTiming();
        wait_until_settled(MATRIX_DATA_CACHE_HOLD_MS + MEMORY_SETTLE_DELAY_MS + 100.0);
        state.counters["page_heap_MB"] = (heap_in_use_bytes() - heap_before) / 1048576.0;
        state.counters["page_resident_MB"] = (resident_bytes() - resident_before) / 1048576.0;
        // The process's highest resident memory: the import's, or the page's on top of it.
        state.counters["peak_MB"] = status_bytes("VmHWM:") / 1048576.0;
        state.ResumeTiming();
        state.PauseTiming();
        // VARONITE_PAGE_SHOT names a PNG file: the window as the page first showed, to look at.
        if (const QString shot = qEnvironmentVariable("VARONITE_PAGE_SHOT"); !shot.isEmpty())
            window->grab().save(shot);
        // VARONITE_PAGE_SVG names an SVG file: the page exported as the menu exports it, to
        // compare two builds' drawings byte for byte.
        if (const QString svg = qEnvironmentVariable("VARONITE_PAGE_SVG"); !svg.isEmpty()) {
            kit_dialogs().save_file = [svg](const SaveFileRequest&) { return svg; };
            if (DiagramPage* shown = DiagramPage::of(window->diagram_tab_widget()->currentWidget()))
                shown->export_svg();
            else
                state.SkipWithError("the page shown is no diagram page");
        }
        window.reset();
        run_until_idle();
        state.ResumeTiming();
    }
    reset_kit_dialogs();
    set_official_template_directory(QString());
}
BENCHMARK(BM_WindowCompilationPage)
    // Every page, full and sparse: run them by name, one process each.
    ->ArgsProduct({{300, 10000, 100000, 1000000}, {0, 1}, benchmark::CreateDenseRange(0, 28, 1)})
    ->ArgNames({"rows", "sparse", "page"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// What the window's import asks of the project once the samples are built: the
// datasets added, which fits the table layout to the columns the samples hold (every
// sample's names walked once). Each round adds to a project of its own, kept alive, so
// that no round finds the last one's answer kept for its address.
void BM_CompilationAddedToProject(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString csv = write_compilation_csv(dir.filePath(QStringLiteral("compilacion.csv")),
                                              static_cast<int>(state.range(0)), state.range(1) != 0 ? 0.3 : 0.0);
    std::vector<DatasetPtr> datasets;
    for (Dataset& dataset : import_geochem_datasets(csv)) datasets.push_back(std::make_shared<Dataset>(std::move(dataset)));
    std::vector<std::unique_ptr<Project>> projects;
    for (auto _ : state) {
        state.PauseTiming();
        projects.push_back(std::make_unique<Project>());
        state.ResumeTiming();
        projects.back()->add_datasets(datasets);
        benchmark::DoNotOptimize(projects.back()->normal_table_layout);
    }
}
BENCHMARK(BM_CompilationAddedToProject)
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// The spider series of the compilation's samples as the import lays them out (built on
// several threads, each sample and its values where its thread put them): the
// normalisation a spider page's first render starts with. {rows, sparse}; wall time
// on the threads the machine gives, and the CPU time of every thread.
void BM_CompilationSpiderSeries(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString csv = kept_compilation_csv(dir, static_cast<int>(state.range(0)), state.range(1) != 0);
    std::vector<SamplePtr> samples;
    for (Dataset& dataset : import_geochem_datasets(csv))
        samples.insert(samples.end(), dataset.samples.begin(), dataset.samples.end());
    const QStringList elements = spider_diagram_elements(nullptr);
    double cpu = 0.0;
    for (auto _ : state) {
        const double before = process_cpu_seconds();
        MultielementSeriesCache cache = build_multielement_series_cache(samples, elements, PRIMITIVE_MANTLE, true);
        cpu += process_cpu_seconds() - before;
        benchmark::DoNotOptimize(cache.series.data());
        state.PauseTiming();
        cache = {};
        state.ResumeTiming();
    }
    state.counters["cpu_ms"] = benchmark::Counter(1000.0 * cpu, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CompilationSpiderSeries)
    ->Args({100000, 0})
    ->Args({1000000, 0})
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

// {rows, sparse}
// The million-analysis walks (a whole-database compilation) take minutes and several
// gigabytes: run them by name, one process each.
BENCHMARK(BM_WindowWalk)
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

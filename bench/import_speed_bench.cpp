// The import's speed on the 57-column compilation (write_compilation_csv: sample,
// group, 11 major oxides, 15 traces, the 14 REE, the QAPF and QFR modes, 8 water ions)
// at 100,000 and 1,000,000 analyses: the quick import up to the datasets in hand, and
// the window's own "Importar datos" (its check of the file, then the import and the
// samples added) until the event loop falls idle. The quick import of 10 and 10,000
// analyses too, where a process's first import pays mostly for what it builds once
// (recognition's tables, the first header search): run each in a process of its own
// (--benchmark_filter='BM_CompilationQuickImport/10/') for that first import's cost. Targets: the window's import at most
// half of pandas' read_csv of the same file, and no slower than the previous version.
//
// The file is written once into $VARONITE_BENCH_DIR (default /tmp/varonite_bench) and
// kept, so that builds of other versions time the same bytes. With
// VARONITE_BENCH_PANDAS=1 each benchmark also reports pandas' read_csv of the file
// (the best of three reads in one interpreter, its start and pandas' import left out)
// and the ratio to it. The 1-minute load average at the start is reported beside.
//
// Beside them, two project files the same builds write and read: 100,000 one-sample
// datasets opened and saved again, and a project of 100,000 group styles (about 21 MB)
// saved.
//
//     build/bench/varonite_bench --benchmark_filter='BM_Compilation(QuickImport|WindowImport)/100000/'

#include "bench_application.h"
#include "bench_window.h"
#include "rock_csv.h"

#include "app/main_window.h"
#include "core/project.h"
#include "projects/project_file.h"
#include "ui/kit/kit_dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QString>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <vector>

using namespace varonite;

namespace {

QString compilation_file(int rows)
{
    const char* env = std::getenv("VARONITE_BENCH_DIR");
    const QString dir = env != nullptr ? QString::fromUtf8(env) : QStringLiteral("/tmp/varonite_bench");
    QDir().mkpath(dir);
    const QString path = dir + QStringLiteral("/compilation_%1.csv").arg(rows);
    if (!QFileInfo::exists(path)) bench::write_compilation_csv(path, rows);
    return path;
}

using varonite::bench::load_average;

// pandas' read_csv of `path` (the best of three reads), once per file and process;
// none unless VARONITE_BENCH_PANDAS is set, or without a python3 that has pandas.
std::optional<double> pandas_seconds(const QString& path)
{
    static std::map<QString, std::optional<double>> measured;
    if (std::getenv("VARONITE_BENCH_PANDAS") == nullptr) return std::nullopt;
    if (auto it = measured.find(path); it != measured.end()) return it->second;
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
    std::optional<double> seconds;
    QProcess process;
    process.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path});
    if (process.waitForFinished(600000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0) {
        bool ok = false;
        const double value = process.readAllStandardOutput().trimmed().toDouble(&ok);
        if (ok) seconds = value;
    }
    measured[path] = seconds;
    return seconds;
}

void report(benchmark::State& state, const QString& path, double load, double mean_s)
{
    state.counters["load"] = load;
    state.counters["mean_s"] = mean_s;
    if (const std::optional<double> pandas = pandas_seconds(path)) {
        state.counters["pandas_s"] = *pandas;
        state.counters["x_pandas"] = mean_s / *pandas;
    }
}

}  // namespace

// import_geochem_datasets of the file; freeing the previous round's samples is left
// out of the timing.
static void BM_CompilationQuickImport(benchmark::State& state)
{
    const QString path = compilation_file(static_cast<int>(state.range(0)));
    const double load = load_average();
    double total_s = 0.0;
    std::vector<Dataset> previous;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::vector<Dataset> datasets = import_geochem_datasets(path);
        total_s += bench::ms_since(start) / 1000.0;
        benchmark::DoNotOptimize(datasets.front().samples.size());
        state.PauseTiming();
        previous = std::move(datasets);
        previous.clear();
        state.ResumeTiming();
    }
    report(state, path, load, total_s / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_CompilationQuickImport)->Arg(10)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// "Importar datos" into an empty window until the event loop falls idle; a fresh
// window for each round, made and closed outside the timing.
static void BM_CompilationWindowImport(benchmark::State& state)
{
    bench::bench_application();
    const int rows = static_cast<int>(state.range(0));
    const QString path = compilation_file(rows);
    KitDialogs& dialogs = kit_dialogs();
    const KitDialogs saved = dialogs;
    bench::answer_dialogs_with(path);
    const double load = load_average();
    const double cap_ms = rows >= 1000000 ? 60000.0 : 10000.0;
    double total_ms = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = bench::shown_window();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        window->import_data();
        const double call = bench::ms_since(start);
        const double idle = bench::run_until_idle(50.0, cap_ms);
        total_ms += idle < 0 ? cap_ms + call : call + idle;
        state.PauseTiming();
        window.reset();
        bench::run_until_idle();
        state.ResumeTiming();
    }
    dialogs = saved;
    report(state, path, load, total_ms / 1000.0 / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_CompilationWindowImport)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

namespace {

QString bench_path(const QString& name)
{
    const char* env = std::getenv("VARONITE_BENCH_DIR");
    const QString dir = env != nullptr ? QString::fromUtf8(env) : QStringLiteral("/tmp/varonite_bench");
    QDir().mkpath(dir);
    return dir + u'/' + name;
}

}  // namespace

// A project of 100,000 one-sample datasets (two chemistry values each), opened and
// saved again: load_project then save_project, timed together.
static void BM_ManyDatasetsReopenAndSave(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const QString path = bench_path(QStringLiteral("many_datasets_%1.varonite").arg(count));
    const QString again = bench_path(QStringLiteral("many_datasets_%1_again.varonite").arg(count));
    {
        std::vector<DatasetPtr> datasets;
        datasets.reserve(static_cast<std::size_t>(count));
        for (int n = 0; n < count; ++n) {
            Dataset dataset{.name = QStringLiteral("Survey %1").arg(n)};
            dataset.imported_columns = QStringList{QStringLiteral("SiO2"), QStringLiteral("MgO")};
            Sample s{.name = QStringLiteral("S-%1").arg(n)};
            s.chemistry[QStringLiteral("SiO2")] = 45.0 + (n % 300) / 10.0;
            s.chemistry[QStringLiteral("MgO")] = 1.0 + (n % 70) / 10.0;
            dataset.samples.push_back(make_sample(std::move(s)));
            datasets.push_back(make_dataset(std::move(dataset)));
        }
        Project project({.datasets = std::move(datasets)});
        save_project(path, project);
    }
    const double load = load_average();
    for (auto _ : state) {
        Project project = load_project(path);
        save_project(again, project);
        state.PauseTiming();
        project = Project();
        state.ResumeTiming();
    }
    state.counters["load"] = load;
    state.counters["file_MB"] = static_cast<double>(QFileInfo(path).size()) / 1e6;
}
BENCHMARK(BM_ManyDatasetsReopenAndSave)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// A project of 100,000 group styles (about 21 MB), the groups of samples no longer in
// it: saved.
static void BM_GroupStylesProjectSave(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    Project project;
    // Made as ensure_group_style makes them, without its search for the largest order.
    for (int n = 0; n < count; ++n) {
        const QString name = QStringLiteral("Group %1").arg(n);
        project.group_styles.insert_or_assign(name, normalized_group_style({.group_name = name, .order = n + 1}));
    }
    const QString path = bench_path(QStringLiteral("group_styles_%1.varonite").arg(count));
    const double load = load_average();
    for (auto _ : state) benchmark::DoNotOptimize(save_project(path, project).size());
    state.counters["load"] = load;
    state.counters["group_styles"] = static_cast<double>(project.group_styles.size());
    state.counters["file_MB"] = static_cast<double>(QFileInfo(path).size()) / 1e6;
}
BENCHMARK(BM_GroupStylesProjectSave)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Saving and loading the project of a real compilation: the 57-column file of
// write_compilation_csv (every diagram family fed), full or with 30 % of the trace and
// REE cells empty, imported as the window imports it and kept as one dataset. Targets
// at 100,000 rows: save under 1 s and load well under the 3 s that opening in a fresh
// program may take with start-up and the first page included (the window walk,
// bench/window_walk_bench.cpp, measures those two through the window).
//
//     build/bench/varonite_bench --benchmark_filter='BM_CompilationProject(Save|Load)/100000/0'
//
// The project file is made once per process (an import and a save outside the
// timing) and reused by both benchmarks; run the load alone for its memory figure.
//
// Figures at 100,000 rows (201 MB file; mean of 5 rounds, least of three processes
// run in turn with the build before the streamed number and text changes; 8 shared
// cores at a 1-minute load of 6.7-7.5):
//
// | step                  | full, before | full, now | sparse, before | sparse, now |
// |-----------------------|--------------|-----------|----------------|-------------|
// | save (wall / CPU)     | 684 / 508 ms | 482 / 351 | 690 / 544 ms   | 447 / 342   |
// | load                  | 737 ms       | 497 ms    | 811 ms         | 551 ms      |
//
// Instructions (callgrind, 10,000 rows, five rounds): save 2.98 G -> 1.47 G, load
// 3.75 G -> 2.48 G (full file).

#include "heap_in_use.h"
#include "rock_csv.h"

#include "core/project.h"
#include "data_io/entry/geochem_import.h"
#include "projects/project_file.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <utility>
#include <vector>

using namespace varonite;

namespace {

QTemporaryDir& bench_folder()
{
    static QTemporaryDir dir;
    return dir;
}

Project compilation_project(int rows, bool sparse)
{
    const QString csv = bench_folder().filePath(QStringLiteral("compilation_%1_%2.csv").arg(rows).arg(sparse ? 1 : 0));
    if (!QFile::exists(csv)) bench::write_compilation_csv(csv, rows, sparse ? 0.3 : 0.0);
    std::vector<Dataset> datasets = import_geochem_datasets(csv);
    std::vector<DatasetPtr> held;
    for (Dataset& dataset : datasets) held.push_back(make_dataset(std::move(dataset)));
    return Project({.datasets = std::move(held)});
}

// The saved file of the compilation at `rows`, made on first use.
QString compilation_project_file(int rows, bool sparse)
{
    static std::map<std::pair<int, bool>, QString> made;
    auto it = made.find({rows, sparse});
    if (it != made.end()) return it->second;
    Project project = compilation_project(rows, sparse);
    const QString path = save_project(
        bench_folder().filePath(QStringLiteral("compilation_%1_%2.varonite").arg(rows).arg(sparse ? 1 : 0)), project);
    made.emplace(std::make_pair(rows, sparse), path);
    return path;
}

void BM_CompilationProjectSave(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    const bool sparse = state.range(1) != 0;
    Project project = compilation_project(rows, sparse);
    const QString path = bench_folder().filePath(QStringLiteral("saved_%1_%2.varonite").arg(rows).arg(sparse ? 1 : 0));
    for (auto _ : state) save_project(path, project);
    state.counters["file_MB"] = static_cast<double>(QFileInfo(path).size()) / 1e6;
}
BENCHMARK(BM_CompilationProjectSave)
    ->ArgsProduct({{10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_CompilationProjectLoad(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    const QString path = compilation_project_file(rows, state.range(1) != 0);
    double heap = 0.0;
    for (auto _ : state) {
        Project project = load_project(path);
        state.PauseTiming();
        heap = bench::heap_in_use_bytes();
        benchmark::DoNotOptimize(project.datasets.data());
        // Freeing the project is no part of what a user waits for on opening.
        { Project gone = std::move(project); }
        state.ResumeTiming();
    }
    state.counters["file_MB"] = static_cast<double>(QFileInfo(path).size()) / 1e6;
    state.counters["heap_MB"] = heap / 1048576.0;
}
BENCHMARK(BM_CompilationProjectLoad)
    ->ArgsProduct({{10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// Any project file, named by VARONITE_BENCH_PROJECT (a project the window walk saved,
// say): loaded five times, for profiles of the reader on a real file.
//
//     VARONITE_BENCH_PROJECT=walk.varonite build/bench/varonite_bench --benchmark_filter=BM_NamedProject
void BM_NamedProjectLoad(benchmark::State& state)
{
    const QString path = QString::fromLocal8Bit(qgetenv("VARONITE_BENCH_PROJECT"));
    for (auto _ : state) {
        Project project = load_project(path);
        state.PauseTiming();
        { Project gone = std::move(project); }
        state.ResumeTiming();
    }
    state.counters["file_MB"] = static_cast<double>(QFileInfo(path).size()) / 1e6;
}

// The same project saved again, five times, to VARONITE_BENCH_SAVE_TO or a temporary
// file: a file this program saved comes back byte for byte.
void BM_NamedProjectSave(benchmark::State& state)
{
    Project project = load_project(QString::fromLocal8Bit(qgetenv("VARONITE_BENCH_PROJECT")));
    const QString target = qEnvironmentVariableIsEmpty("VARONITE_BENCH_SAVE_TO")
                               ? bench_folder().filePath(QStringLiteral("named.varonite"))
                               : QString::fromLocal8Bit(qgetenv("VARONITE_BENCH_SAVE_TO"));
    QString written;
    for (auto _ : state) written = save_project(target, project);
    state.counters["file_MB"] = static_cast<double>(QFileInfo(written).size()) / 1e6;
}

[[maybe_unused]] const bool g_named_project = [] {
    if (qEnvironmentVariableIsEmpty("VARONITE_BENCH_PROJECT")) return false;
    benchmark::RegisterBenchmark("BM_NamedProjectLoad", BM_NamedProjectLoad)->Unit(benchmark::kMillisecond)->Iterations(5);
    benchmark::RegisterBenchmark("BM_NamedProjectSave", BM_NamedProjectSave)->Unit(benchmark::kMillisecond)->Iterations(5);
    return true;
}();

}  // namespace

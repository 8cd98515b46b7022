// Project files at 1,000, 10,000 and 100,000 samples with 40 chemistry columns (a
// tenth of the samples with censored readings and coordinates). Targets at 100,000
// on one core: save under 1 s, load under 1.5 s, peak resident memory of a load
// under 4x the file size. Growth should be linear. bench/compare_project_json.py
// times python3's json module on the same document for comparison.

#include "core/project.h"
#include "projects/project_file.h"
#include "projects/project_file_detail.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <vector>
#include <string>

using namespace varonite;

namespace {

constexpr int COLUMNS = 40;

const QStringList& columns()
{
    static const QStringList list = [] {
        QStringList c = {"SiO2", "TiO2", "Al2O3", "Fe2O3", "FeO", "MnO", "MgO", "CaO", "Na2O", "K2O", "P2O5"};
        for (int i = static_cast<int>(c.size()); i < COLUMNS; ++i) c.append(QStringLiteral("Trace%1").arg(i));
        return c;
    }();
    return list;
}

Project make_project(int samples)
{
    Dataset dataset{.name = QStringLiteral("Survey")};
    dataset.imported_columns = columns();
    dataset.samples.reserve(static_cast<std::size_t>(samples));
    for (int n = 0; n < samples; ++n) {
        Sample s{.name = QStringLiteral("S-%1").arg(n)};
        s.group = QStringLiteral("Group %1").arg(n % 12);
        s.unit = QStringLiteral("Unit %1").arg(n % 7);
        for (int c = 0; c < COLUMNS; ++c) s.chemistry[columns()[c]] = 0.5 + ((n * 31 + c) % 9973) / 7.0;
        if (n % 10 == 0) {
            s.censored_values[QStringLiteral("Trace20")] = CensoredMeasurement{
                QStringLiteral("<0.5"), QStringLiteral("<"), 0.5, QStringLiteral("half_limit"), 0.25, QStringLiteral("Trace20")};
            s.latitude = -45.0 + (n % 900) / 10.0;
            s.longitude = 120.0 + (n % 600) / 10.0;
            s.elevation = 1200.5;
        }
        dataset.samples.push_back(make_sample(std::move(s)));
    }
    return Project({.datasets = {make_dataset(std::move(dataset))}});
}

QString bench_path(int samples)
{
    return QDir::temp().filePath(QStringLiteral("varonite-bench-%1.varonite").arg(samples));
}

// Resident sizes from /proc; the peak is reset first so it covers only what follows.
long long proc_status_kb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0) return std::stoll(line.substr(prefix.size()));
    return -1;
}
// `text` with its "source_columns_reading" entry, whatever reading it gives, replaced by
// `entry` (nothing to leave it out).
QByteArray with_reading_entry(QByteArray text, const QByteArray& entry)
{
    const QByteArray key = "\"source_columns_reading\": ";
    const qsizetype at = text.indexOf(key);
    if (at < 0) return text;
    qsizetype end = at + key.size();
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    if (entry.isEmpty() && end < text.size() && text[end] == ',') ++end;
    return text.replace(at, end - at, entry);
}

bool reset_peak_resident()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return static_cast<bool>(clear);
}

void BM_SaveProject(benchmark::State& state)
{
    const int samples = static_cast<int>(state.range(0));
    Project project = make_project(samples);
    const QString path = bench_path(samples);
    for (auto _ : state) save_project(path, project);
    const double bytes = static_cast<double>(QFileInfo(path).size());
    state.counters["file_MB"] = bytes / 1e6;
    state.counters["samples"] = samples;
}
BENCHMARK(BM_SaveProject)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The first save in a fresh process, as after opening the program: nothing the
// allocator kept from an earlier save. Run it alone (one process per figure).
void BM_SaveProjectOnce(benchmark::State& state)
{
    const int samples = static_cast<int>(state.range(0));
    Project project = make_project(samples);
    const QString path = bench_path(samples);
    for (auto _ : state) save_project(path, project);
    state.counters["file_MB"] = static_cast<double>(QFileInfo(path).size()) / 1e6;
}
BENCHMARK(BM_SaveProjectOnce)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LoadProject(benchmark::State& state)
{
    const int samples = static_cast<int>(state.range(0));
    const QString path = bench_path(samples);
    {
        Project project = make_project(samples);
        save_project(path, project);
    }
    const double bytes = static_cast<double>(QFileInfo(path).size());
    double peak_ratio = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        const bool can_measure = reset_peak_resident();
        const long long before = proc_status_kb("VmRSS");
        state.ResumeTiming();
        {
            Project project = load_project(path);
            benchmark::DoNotOptimize(project.datasets);
            state.PauseTiming();
            if (can_measure && before > 0)
                peak_ratio = std::max(peak_ratio, (proc_status_kb("VmHWM") - before) * 1024.0 / bytes);
            state.ResumeTiming();
        }
    }
    state.counters["file_MB"] = bytes / 1e6;
    state.counters["peak_rss_over_file"] = peak_ratio;
}
BENCHMARK(BM_LoadProject)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// A saved project's text rewritten as an earlier version wrote it.
void edit_saved_text(const QString& path, const std::function<QByteArray(QByteArray)>& edit)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray text = edit(file.readAll());
    file.close();
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(text);
}

// A project of waters as an earlier version saved it: the laboratory's figures kept
// unconverted beside their source headers (meq/L, "uM", "me/l", SO4-S, a hardness "T.H"
// read as thorium), without the keys that say which reading its values follow, so that
// opening it reads every value again from its source column.
void BM_LoadEarlierWaterProject(benchmark::State& state)
{
    const int samples = static_cast<int>(state.range(0));
    const QString path = QDir::temp().filePath(QStringLiteral("varonite-bench-earlier-waters-%1.varonite").arg(samples));
    {
        const QStringList headers{"Ca (meq/L)", "Mg (meq/L)", "Na (uM)", "Cl (me/l)", "SO4-S", "HCO3 (mmol/L)", "T.H"};
        const QStringList read_as{"Ca", "Mg", "Na (uM)", "Cl (me/l)", "SO4-S", "HCO3", "Th"};
        Dataset dataset{.name = QStringLiteral("Waters")};
        dataset.imported_columns = QStringList{QStringLiteral("Sample")} + headers;
        dataset.samples.reserve(static_cast<std::size_t>(samples));
        for (int n = 0; n < samples; ++n) {
            Sample s{.name = QStringLiteral("W-%1").arg(n)};
            for (qsizetype c = 0; c < headers.size(); ++c) {
                const double figure = 0.5 + ((n * 31 + static_cast<int>(c)) % 997) / 8.0;
                s.chemistry[read_as[c]] = figure;
                s.extra_values[headers[c]] = QString::number(figure, 'g', 17);
            }
            dataset.samples.push_back(make_sample(std::move(s)));
        }
        Project project({.datasets = {make_dataset(std::move(dataset))}});
        save_project(path, project);
        edit_saved_text(path, [](QByteArray text) {
            text.replace("\"source_units_read\": true,", "");
            return with_reading_entry(text, {});
        });
    }
    for (auto _ : state) {
        Project project = load_project(path);
        benchmark::DoNotOptimize(project.datasets);
    }
}
BENCHMARK(BM_LoadEarlierWaterProject)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// A small project of waters as an earlier version saved it (W3 without values, the
// reading of its source columns before this one), whose dataset names a source CSV of
// state.range(0) MB beside it, and the same project without that file. An opening reads
// the project file and nothing else: both take the same time and memory (target: under
// 50 ms and 20 MB of peak resident memory over the start), whatever the CSV's size.
void BM_OpenEarlierProjectBesideItsSource(benchmark::State& state)
{
    const QString folder = QDir::temp().filePath(QStringLiteral("varonite-bench-beside-source"));
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("waters.varonite"));
    const QString source = QDir(folder).filePath(QStringLiteral("waters.csv"));
    {
        Dataset dataset{.name = QStringLiteral("waters"), .source_path = QStringLiteral("waters.csv"),
                        .source_file_name = QStringLiteral("waters.csv")};
        for (int n = 1; n <= 5; ++n) {
            Sample s{.name = QStringLiteral("W%1").arg(n)};
            for (const char* ion : {"Ca", "Mg", "Na", "Cl", "SO4"})
                s.chemistry[QString::fromLatin1(ion)] = n == 3 ? std::nan("") : 10.0 * n;
            dataset.samples.push_back(make_sample(std::move(s)));
        }
        Project project({.datasets = {make_dataset(std::move(dataset))}});
        save_project(path, project);
        edit_saved_text(path, [](const QByteArray& text) { return with_reading_entry(text, "\"source_columns_reading\": 2"); });
    }
    const qint64 bytes = state.range(0) << 20;
    QFile::remove(source);
    if (bytes > 0) {
        QFile csv(source);
        csv.open(QIODevice::WriteOnly);
        csv.write("Sample,Ca,Mg,Na,Cl,SO4,Comment\n");
        QByteArray block;
        for (int n = 0; block.size() < (1 << 20); ++n)
            block += "W" + QByteArray::number(n) + ",40.1,12.2,23.3,35.4,48.5,\n";
        while (csv.size() < bytes) csv.write(block);
    }
    long long peak_kb = 0;
    for (auto _ : state) {
        const bool reset = reset_peak_resident();
        const long long before = proc_status_kb("VmRSS");
        Project project = load_project(path);
        benchmark::DoNotOptimize(project.datasets);
        if (reset) peak_kb = std::max(peak_kb, proc_status_kb("VmHWM") - before);
    }
    state.counters["source_MB"] = static_cast<double>(bytes >> 20);
    state.counters["peak_over_start_KB"] = static_cast<double>(peak_kb);
    QFile::remove(source);
}
BENCHMARK(BM_OpenEarlierProjectBesideItsSource)->Arg(0)->Arg(40)->Unit(benchmark::kMillisecond)->Iterations(3);

// One load of the file BM_SaveProject left behind, and nothing else (the load a user
// waits for on opening a project in a fresh program; the time includes freeing the
// project again): run alone under
// `/usr/bin/time -v` where /proc/self/clear_refs is not allowed, its peak resident
// size less that of a run that loads nothing is the load's own peak.
void BM_LoadSavedProjectOnce(benchmark::State& state)
{
    const QString path = bench_path(static_cast<int>(state.range(0)));
    if (!QFileInfo::exists(path)) {
        state.SkipWithError("run BM_SaveProject first");
        return;
    }
    for (auto _ : state) {
        Project project = load_project(path);
        benchmark::DoNotOptimize(project.datasets);
    }
    state.counters["file_MB"] = static_cast<double>(QFileInfo(path).size()) / 1e6;
}
BENCHMARK(BM_LoadSavedProjectOnce)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

// A project whose samples keep 40 columns as text, each value a short text of its
// own: the shape that costs the most memory for its file's size (every value a text
// of its own in the model, in UTF-16).
Project make_text_project(int samples)
{
    Dataset dataset{.name = QStringLiteral("Notes")};
    dataset.samples.reserve(static_cast<std::size_t>(samples));
    for (int n = 0; n < samples; ++n) {
        Sample s{.name = QStringLiteral("N-%1").arg(n)};
        for (int c = 0; c < COLUMNS; ++c)
            s.extra_values[QStringLiteral("Note%1").arg(c)] = QStringLiteral("v%1-%2").arg(n).arg(c);
        dataset.samples.push_back(make_sample(std::move(s)));
    }
    return Project({.datasets = {make_dataset(std::move(dataset))}});
}

// The memory an open takes beside the file's size, which the open's memory check must
// not underestimate (project_open_memory_need): the peak resident size of one load
// over the file's size, for samples of numbers (second argument 0) or of texts (1),
// whole (third argument 0) or cut off in their last tenth (1), which is refused only
// once nearly all of it is read. Run each case alone in a fresh process, after a first
// run made the file:
//   build/bench/varonite_bench --benchmark_filter='OpenPeakOverFile/300000/1/0'
void BM_OpenPeakOverFile(benchmark::State& state)
{
    const int samples = static_cast<int>(state.range(0));
    const bool texts = state.range(1) != 0;
    const bool cut = state.range(2) != 0;
    const QString whole = QDir::temp().filePath(
        QStringLiteral("varonite-bench-peak-%1-%2.varonite").arg(samples).arg(texts ? "texts" : "numbers"));
    const QString shortened = whole + QStringLiteral(".cut");
    // Both files are made by a run of their own, which measures nothing: what it built
    // and copied would stay in this process's memory beside the load.
    if (!QFileInfo::exists(whole) || !QFileInfo::exists(shortened)) {
        {
            Project project = texts ? make_text_project(samples) : make_project(samples);
            save_project(whole, project);
        }
        QFile source(whole);
        QFile target(shortened);
        if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            state.SkipWithError("cannot copy the file");
            return;
        }
        target.write(source.read(source.size() / 10 * 9));
        state.SkipWithError("the files were made now; run again in a fresh process to measure");
        return;
    }
    const QString path = cut ? shortened : whole;
    const double bytes = static_cast<double>(QFileInfo(path).size());
    double peak_ratio = 0.0;
    for (auto _ : state) {
        const bool can_measure = reset_peak_resident();
        const long long before = proc_status_kb("VmRSS");
        try {
            Project project = load_project(path);
            benchmark::DoNotOptimize(project.datasets);
            if (can_measure) peak_ratio = (proc_status_kb("VmHWM") - before) * 1024.0 / bytes;
        } catch (const ProjectFileError&) {
            if (can_measure) peak_ratio = (proc_status_kb("VmHWM") - before) * 1024.0 / bytes;
        }
    }
    state.counters["file_MB"] = bytes / 1e6;
    state.counters["peak_rss_over_file"] = peak_ratio;
    state.counters["estimate_over_file"] =
        static_cast<double>(project_open_memory_need(static_cast<unsigned long long>(bytes))) / bytes;
}
BENCHMARK(BM_OpenPeakOverFile)
    ->ArgsProduct({{300000}, {0, 1}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Many small datasets (one sample each): the writer splices every dataset in, so
// a save should grow linearly with their number and take about as long as a load.
// Figures beside the earlier code's: bench/project_files.md.
Project make_many_datasets(int count)
{
    std::vector<std::shared_ptr<Dataset>> datasets;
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
    return Project({.datasets = std::move(datasets)});
}

QString many_datasets_path(int count)
{
    return QDir::temp().filePath(QStringLiteral("varonite-bench-datasets-%1.varonite").arg(count));
}

void BM_SaveManyDatasets(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    Project project = make_many_datasets(count);
    const QString path = many_datasets_path(count);
    for (auto _ : state) save_project(path, project);
    state.counters["file_MB"] = static_cast<double>(QFileInfo(path).size()) / 1e6;
}
BENCHMARK(BM_SaveManyDatasets)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_LoadManyDatasets(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const QString path = many_datasets_path(count);
    {
        Project project = make_many_datasets(count);
        save_project(path, project);
    }
    for (auto _ : state) {
        Project project = load_project(path);
        benchmark::DoNotOptimize(project.datasets);
    }
    state.counters["file_MB"] = static_cast<double>(QFileInfo(path).size()) / 1e6;
}
BENCHMARK(BM_LoadManyDatasets)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A saved project whose first sample carries `extra` text values of columns of its own
// (a file that gave that many text columns), the rest as make_project's, as this
// version writes it (second argument 0) and as the version before wrote it (1: without
// the mark that its sources' units were read, so the open reads them again). The open
// must stay linear in what the file holds: a column's header is read at most once, and
// only where its figure could still convert a value. Each file is written once and
// kept in VARONITE_BENCH_DIR (default the temporary folder), so that every build reads
// the same bytes:
//   build/bench/varonite_bench --benchmark_filter='WideExtraValues/100000'
// The window's own open of the same file: BM_ReopenProjectFile (bench/reopen_bench.cpp).
QString wide_extra_path(int extra, bool earlier)
{
    const QByteArray dir = qgetenv("VARONITE_BENCH_DIR");
    const QDir folder(dir.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(dir));
    return folder.filePath(QStringLiteral("varonite-bench-extra-%1%2.varonite").arg(extra).arg(earlier ? "-earlier" : ""));
}

Project make_wide_extra_project(int extra)
{
    Project project = make_project(1000);
    Sample& first = *project.datasets.front()->samples.front();
    first.extra_values.reserve(static_cast<std::size_t>(extra));
    for (int n = 0; n < extra; ++n)
        first.extra_values[QStringLiteral("Note %1").arg(n)] = QStringLiteral("text %1").arg(n);
    return project;
}

QString wide_extra_file(int extra, bool earlier)
{
    const QString path = wide_extra_path(extra, earlier);
    if (QFileInfo::exists(path)) return path;
    const QString current = wide_extra_path(extra, false);
    if (!QFileInfo::exists(current)) {
        Project project = make_wide_extra_project(extra);
        save_project(current, project);
    }
    if (earlier) {
        QFile source(current);
        QFile target(path);
        if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
        QByteArray text = source.readAll();
        text.replace("    \"source_units_read\": true,\n", "");
        target.write(text);
    }
    return path;
}

void BM_OpenWideExtraValues(benchmark::State& state)
{
    const int extra = static_cast<int>(state.range(0));
    const QString path = wide_extra_file(extra, state.range(1) != 0);
    for (auto _ : state) {
        Project project = load_project(path);
        benchmark::DoNotOptimize(project.datasets);
    }
    state.counters["file_MB"] = static_cast<double>(QFileInfo(path).size()) / 1e6;
}
BENCHMARK(BM_OpenWideExtraValues)->ArgsProduct({{25000, 100000}, {0, 1}})->Unit(benchmark::kMillisecond);

// The same open a fixed five times, for timing whole processes side by side, and the
// project's list of the columns its samples hold, asked afresh each round of one open
// project (every extra name of the first sample met once).
void BM_OpenWideExtraValuesFiveTimes(benchmark::State& state) { BM_OpenWideExtraValues(state); }
BENCHMARK(BM_OpenWideExtraValuesFiveTimes)->Args({100000, 0})->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_AvailableColumnsWideExtraValues(benchmark::State& state)
{
    Project project = load_project(wide_extra_file(static_cast<int>(state.range(0)), false));
    for (auto _ : state) {
        project.invalidate_legend_caches();
        benchmark::DoNotOptimize(project.available_table_columns().size());
    }
}
BENCHMARK(BM_AvailableColumnsWideExtraValues)->Arg(100000)->Iterations(20)->Unit(benchmark::kMillisecond);

// Opened, then saved again: the save of what the open gave.
void BM_SaveWideExtraValues(benchmark::State& state)
{
    const int extra = static_cast<int>(state.range(0));
    Project project = load_project(wide_extra_file(extra, state.range(1) != 0));
    const QString path = QDir::temp().filePath(QStringLiteral("varonite-bench-extra-saved.varonite"));
    for (auto _ : state) save_project(path, project);
    state.counters["file_MB"] = static_cast<double>(QFileInfo(path).size()) / 1e6;
}
BENCHMARK(BM_SaveWideExtraValues)->ArgsProduct({{25000, 100000}, {0, 1}})->Unit(benchmark::kMillisecond);

// One load of the project file VARONITE_PROJECT_FILE names (a walk's saved compilation
// of 100,000 or 1,000,000 analyses, say), freeing it included: the engine's part of an
// open in the window, for comparing builds on the same bytes. Run one per process.
// read_ms and free_ms give the read and the freeing apart; parsed_ms is the text parsed
// (the samples read as it is), datasets_ms the datasets taken from it, both from the start.
void BM_LoadProjectFile(benchmark::State& state)
{
    const QByteArray path = qgetenv("VARONITE_PROJECT_FILE");
    if (path.isEmpty()) return state.SkipWithError("set VARONITE_PROJECT_FILE to a project file");
    std::size_t samples = 0;
    double read_ms = 0.0, free_ms = 0.0;
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double, std::milli>(b - a).count();
    };
    // When the read first looked whether it was cancelled in each phase: the text
    // parsed by "document", the datasets taken by "sections", the project made by
    // "project" (the last look of all, after its sections were read).
    static std::map<std::string, Clock::time_point> first_look;
    detail::set_load_check_observer([](const char* phase) {
        if (!first_look.count(phase)) first_look[phase] = Clock::now();
    });
    for (auto _ : state) {
        first_look.clear();
        const Clock::time_point start = Clock::now();
        std::optional<Project> project(load_project(QString::fromLocal8Bit(path)));
        const auto since_start = [&](const char* phase) {
            return first_look.count(phase) ? ms(start, first_look[phase]) : -1.0;
        };
        state.counters["parsed_ms"] = since_start("document");
        state.counters["datasets_ms"] = since_start("sections");
        const Clock::time_point read = Clock::now();
        samples = project->all_samples().size();
        const Clock::time_point counted = Clock::now();
        project.reset();
        read_ms = ms(start, read);
        free_ms = ms(counted, Clock::now());
    }
    detail::set_load_check_observer(nullptr);
    state.counters["samples"] = static_cast<double>(samples);
    state.counters["peak_MB"] = proc_status_kb("VmHWM") / 1024.0;
    // The read and the freeing apart: the time above is both.
    state.counters["read_ms"] = read_ms;
    state.counters["free_ms"] = free_ms;
}
BENCHMARK(BM_LoadProjectFile)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

// A 40-column CSV of rock analyses imported, alone and through the window. The
// engine part (identifier check, then the datasets) is timed up to the datasets in
// hand; the window part is "Importar datos" until the event loop falls idle, which
// is the import step of the window walk. Target: the window import of 100,000 rows
// in at most half the time pandas' read_csv takes on the same file.

#include "bench_application.h"
#include "bench_window.h"
#include "heap_in_use.h"
#include "rock_csv.h"

#include "app/main_window.h"
#include "core/user_settings.h"
#include "data_io/entry/geochem_import.h"
#include "ui/kit/kit_dialogs.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <memory>
#include <random>
#include <thread>
#include <vector>

using namespace varonite;

namespace {

QString rock_csv(int rows)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rocas_%1.csv").arg(rows));
    if (QFile::exists(path)) return path;
    return bench::write_rock_csv(path, rows);
}

}  // namespace

static void BM_RockCsvIdentifierCheck(benchmark::State& state)
{
    const QString path = rock_csv(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(identifier_fallback_requests(path).size());
}
BENCHMARK(BM_RockCsvIdentifierCheck)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

// A narrow table of a million analyses whose header names no sample column (a lab
// number "Lab", then a group, four oxides and a measured Al): the window asks which
// column names the samples, which reads the cells of every column that could. Timed:
// the file read once, the question, and the datasets with the first proposal taken.
// The counter gives the heap the import leaves in use. Target: without a sample header
// the import takes at most 1.5 times the time and peak memory of the same file headed
// "Sample" (the question reads the cells in place, no map per row).
namespace {

// `identifier`: the first header, "Lab" (no sample column) or "Sample".
QString narrow_csv(int rows, const char* identifier)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("%1_%2.csv").arg(QString::fromLatin1(identifier)).arg(rows));
    if (QFile::exists(path)) return path;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(identifier);
    file.write(",Group,SiO2,TiO2,Na2O,K2O,Al\n");
    std::string line;
    for (int row = 0; row < rows; ++row) {
        line = "L-" + std::to_string(row) + ",G" + std::to_string(row % 9) + "," + std::to_string(45 + row % 30) + ".25,1."
               + std::to_string(row % 10) + ",3." + std::to_string(row % 7) + ",1." + std::to_string(row % 5) + ",0."
               + std::to_string(1000 + row % 977) + "\n";
        file.write(line.data(), static_cast<qint64>(line.size()));
    }
    return path;
}

}  // namespace

// range(1): 0 for the header without a sample column, 1 for the same file headed "Sample",
// which asks nothing.
static void BM_CsvWithoutSampleHeaderQuestionAndImport(benchmark::State& state)
{
    const QString path = narrow_csv(static_cast<int>(state.range(0)), state.range(1) == 0 ? "Lab" : "Sample");
    double peak = 0.0;
    for (auto _ : state) {
        const double before = bench::heap_in_use_bytes();
        QuickImportSource source(path);
        const std::vector<IdentifierFallbackRequest> requests = source.identifier_fallback_requests();
        ImportOptions options;
        if (!requests.empty() && !requests.front().candidate_columns.isEmpty())
            options.sample_identifier_column_override_by_sheet.insert(
                {requests.front().sheet_name, requests.front().candidate_columns.front()});
        const double asked = bench::heap_in_use_bytes();
        std::vector<Dataset> datasets = source.datasets(options);
        benchmark::DoNotOptimize(datasets.front().samples.size());
        peak = std::max({peak, asked - before, bench::heap_in_use_bytes() - before});
    }
    state.counters["heap_MB"] = peak / 1e6;
}
BENCHMARK(BM_CsvWithoutSampleHeaderQuestionAndImport)
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

static void BM_RockCsvToDatasets(benchmark::State& state)
{
    bench::time_csv_to_datasets(state, rock_csv(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_RockCsvToDatasets)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(5);

// A produced-water table that writes 0 for what it did not measure, as a state
// database exports it: its major ions measured, K 0 in a row in twenty beside them, and
// thirty trace columns of 0 but in a row in ten. The import weighs each column's
// evidence for the code before it reads the rows.
static QString water_zero_code_csv(const QString& path, int rows)
{
    static const char* ions[] = {"Sodium (mg/L)", "Potassium (mg/L)", "Magnesium (mg/L)", "Calcium (mg/L)",
                                 "Chloride (mg/L)", "Sulfate (mg/L)", "Bicarbonate (mg/L)", "Carbonate (mg/L)"};
    static const char* traces[] = {"Li", "Fe", "Al", "Ag", "Cr", "Zn", "Pb", "Hg", "Ba", "Se", "Cd", "As", "Ra", "B", "Br",
                                   "F",  "Mn", "Be", "Si", "Sr", "Cu", "I",  "Rb", "Co", "Ni", "Mo", "V",  "Sb", "Tl", "U"};
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    std::string header = "Sample,Company,Formation,Latitude,Longitude";
    for (const char* name : ions) header += std::string(",") + name;
    for (const char* name : traces) header += std::string(",") + name + " (mg/L)";
    header += ",TDS (mg/L),pH\n";
    file.write(header.c_str());
    std::mt19937 random(31);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::string line;
    for (int row = 0; row < rows; ++row) {
        line = "49-037-" + std::to_string(20000 + row) + ",OPERATING COMPANY " + std::to_string(row % 40) + ",LEWIS";
        bench::append_number(line, 41.0 + unit(random), std::chars_format::fixed, 6);
        bench::append_number(line, -108.0 + unit(random), std::chars_format::fixed, 6);
        const double ion_values[] = {14665.0 * unit(random) + 100.0, row % 20 == 7 ? 0.0 : 572.0 * unit(random) + 5.0,
                                     165.0 * unit(random) + 2.0,      3503.0 * unit(random) + 10.0,
                                     29400.0 * unit(random) + 50.0,   row % 3 == 0 ? 0.0 : 61.0 * unit(random),
                                     646.0 * unit(random) + 20.0,     row % 5 == 0 ? 1200.0 * unit(random) : 0.0};
        for (double value : ion_values) bench::append_number(line, value, std::chars_format::fixed, 1);
        for (std::size_t t = 0; t < std::size(traces); ++t)
            bench::append_number(line, (row + static_cast<int>(t)) % 10 == 0 ? 10.0 * unit(random) : 0.0,
                                 std::chars_format::fixed, 1);
        bench::append_number(line, 48433.0 * unit(random) + 500.0, std::chars_format::fixed, 1);
        bench::append_number(line, 6.5 + 2.0 * unit(random), std::chars_format::fixed, 1);
        line += '\n';
        file.write(line.data(), static_cast<qint64>(line.size()));
    }
    return path;
}

// "zero_code" counts the datasets that read the table's 0 as its code (1 expected).
static void BM_WaterZeroCodeCsvToDatasets(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = water_zero_code_csv(dir.filePath(QStringLiteral("waters.csv")), static_cast<int>(state.range(0)));
    std::size_t coded = 0;
    for (auto _ : state) {
        std::vector<Dataset> datasets = import_geochem_datasets(path);
        state.PauseTiming();
        coded = 0;
        for (const Dataset& dataset : datasets)
            coded += std::any_of(dataset.warnings.begin(), dataset.warnings.end(), [](const QString& warning) {
                return warning.contains(QStringLiteral("writes 0 for a value it did not measure"));
            });
        datasets.clear();
        state.ResumeTiming();
    }
    state.counters["zero_code"] = static_cast<double>(coded);
}
BENCHMARK(BM_WaterZeroCodeCsvToDatasets)->Arg(5000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same, run where the window runs it: on a worker thread, whose allocations come
// from another heap than the interface thread's.
static void BM_RockCsvToDatasetsOnWorker(benchmark::State& state)
{
    const QString path = rock_csv(static_cast<int>(state.range(0)));
    std::vector<Dataset> previous;
    for (auto _ : state) {
        std::vector<Dataset> datasets;
        std::thread worker([&] { datasets = import_geochem_datasets(path); });
        worker.join();
        benchmark::DoNotOptimize(datasets.front().samples.size());
        state.PauseTiming();
        previous = std::move(datasets);
        previous.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RockCsvToDatasetsOnWorker)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// "Importar datos" into an empty window, until the event loop falls idle; a fresh
// window for each round, made and closed outside the timing.
static void BM_WindowImportRockCsv(benchmark::State& state)
{
    bench::bench_application();
    const QString path = rock_csv(static_cast<int>(state.range(0)));
    KitDialogs& dialogs = kit_dialogs();
    const KitDialogs saved = dialogs;
    bench::answer_dialogs_with(path);
    double total_ms = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = bench::shown_window();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        window->import_data();
        const double call = bench::ms_since(start);
        const double idle = bench::run_until_idle();
        total_ms += idle < 0 ? 3000.0 + call : call + idle;
        state.PauseTiming();
        window->ask_unsaved_changes = [](QWidget*) { return UnsavedChangesAnswer::Discard; };
        window.reset();
        bench::run_until_idle();
        state.ResumeTiming();
    }
    state.counters["until_idle_s"] = total_ms / 1000.0 / static_cast<double>(state.iterations());
    dialogs = saved;
}
BENCHMARK(BM_WindowImportRockCsv)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same rows, each with a note in quotes whose second line starts like a record:
// every note is judged against the table's names, which are gathered once.
static void BM_RockCsvWithNotesLikeRows(benchmark::State& state)
{
    static QTemporaryDir dir;
    const int rows = static_cast<int>(state.range(0));
    const QString path = dir.filePath(QStringLiteral("notas_%1.csv").arg(rows));
    if (!QFile::exists(path)) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return;
        file.write("Sample,SiO2,Na2O,K2O,Notes\n");
        for (int row = 0; row < rows; ++row) {
            const QByteArray n = QByteArray::number(row);
            file.write("R-" + n + ",50." + QByteArray::number(row % 10) + ",3.1,1.2,\"split\nX-" + n + ", see below\"\n");
        }
    }
    for (auto _ : state) benchmark::DoNotOptimize(import_geochem_datasets(path).front().warnings.size());
}
BENCHMARK(BM_RockCsvWithNotesLikeRows)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

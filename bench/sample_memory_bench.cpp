// What a sample costs to hold and to free. Targets: at most 400 bytes per sample with
// 10 chemistry values (ids included), and freeing the 100,000 samples of a 100,000 x 40
// CSV import in under 50 ms as the user feels it (the window's thread). Bytes are the
// allocator's in-use bytes (chunk overhead included) before and after building the
// samples, divided by their number.

#include <benchmark/benchmark.h>

#include "bench_application.h"

#include "app/main_window.h"
#include "core/background_disposal.h"
#include "core/project.h"
#include "core/sample.h"
#include "core/user_settings.h"
#include "data_io/entry/geochem_import.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <malloc.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace varonite;

namespace {

constexpr int SAMPLES = 100000;

double heap_in_use()
{
    return static_cast<double>(mallinfo2().uordblks);
}

QString bench_dir()
{
    const char* env = std::getenv("VARONITE_BENCH_DIR");
    const QString dir = env != nullptr ? QString::fromUtf8(env) : QStringLiteral("/tmp/varonite_bench");
    QDir().mkpath(dir);
    return dir;
}

// 100,000 analyses of 40 columns: an identifier, 38 numbers and one below-detection
// cell in fifty.
QString wide_csv()
{
    const QString path = bench_dir() + QStringLiteral("/samples_100k_x40.csv");
    if (QFile::exists(path)) return path;
    std::string text = "Sample,SiO2,Na2O,K2O";
    for (int c = 4; c < 40; ++c) text += ",E" + std::to_string(c);
    text += "\n";
    for (int r = 1; r <= SAMPLES; ++r) {
        text += "S-" + std::to_string(r) + ",";
        text += std::to_string(45 + r % 20) + ".5," + (r % 50 == 0 ? std::string("<0.5") : std::to_string(3 + r % 3)) +
                ",1.2";
        for (int c = 4; c < 40; ++c) text += "," + std::to_string((r * c) % 1000) + "." + std::to_string(c % 10);
        text += "\n";
    }
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(text.data(), static_cast<qint64>(text.size()));
    return path;
}

const QStringList& ten_columns()
{
    static const QStringList columns = {"SiO2", "TiO2", "Al2O3", "Fe2O3", "MnO", "MgO", "CaO", "Na2O", "K2O", "P2O5"};
    return columns;
}

// Samples as a program holds them: shared pointers, a name, the generated id, and
// ten values under column names shared by all samples.
std::vector<SamplePtr> ten_value_samples()
{
    std::vector<SamplePtr> samples;
    samples.reserve(SAMPLES);
    const QStringList& columns = ten_columns();
    for (int n = 0; n < SAMPLES; ++n) {
        Sample s{.name = QStringLiteral("S-%1").arg(n)};
        for (int c = 0; c < columns.size(); ++c) s.chemistry.insert_or_assign(columns[c], 0.5 + (n * 31 + c) % 97);
        samples.push_back(make_sample(std::move(s)));
    }
    return samples;
}

}  // namespace

static void BM_SampleBytes10Chemistry(benchmark::State& state)
{
    ten_columns();
    double per_sample = 0.0;
    for (auto _ : state) {
        std::vector<SamplePtr> samples;
        samples.reserve(SAMPLES);
        const double before = heap_in_use() + static_cast<double>(SAMPLES * sizeof(SamplePtr));
        samples = ten_value_samples();
        per_sample = (heap_in_use() - before) / SAMPLES;
        benchmark::DoNotOptimize(samples.data());
    }
    state.counters["bytes_per_sample"] = per_sample;
}
BENCHMARK(BM_SampleBytes10Chemistry)->Unit(benchmark::kMillisecond)->Iterations(1);

static void BM_FreeSamples10Chemistry(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<SamplePtr> samples = ten_value_samples();
        state.ResumeTiming();
        samples.clear();
        benchmark::DoNotOptimize(samples.data());
    }
}
BENCHMARK(BM_FreeSamples10Chemistry)->Unit(benchmark::kMillisecond)->Iterations(3);

// Bytes per sample that a 100,000 x 40 CSV import keeps once its temporaries are gone.
static void BM_SampleBytesCsvImport100kx40(benchmark::State& state)
{
    const QString path = wide_csv();
    double per_sample = 0.0;
    for (auto _ : state) {
        const double before = heap_in_use();
        std::vector<Dataset> datasets = import_geochem_datasets(path);
        malloc_trim(0);
        per_sample = (heap_in_use() - before) / static_cast<double>(datasets.front().samples.size());
        benchmark::DoNotOptimize(datasets.data());
    }
    state.counters["bytes_per_sample"] = per_sample;
}
BENCHMARK(BM_SampleBytesCsvImport100kx40)->Unit(benchmark::kMillisecond)->Iterations(1);

// Freeing the previous import's samples: what a user waits for when a new import replaces
// the old one.
static void BM_FreeSamplesOfCsvImport100kx40(benchmark::State& state)
{
    const QString path = wide_csv();
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<Dataset> datasets = import_geochem_datasets(path);
        state.ResumeTiming();
        datasets.clear();
        benchmark::DoNotOptimize(datasets.data());
    }
}
BENCHMARK(BM_FreeSamplesOfCsvImport100kx40)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same datasets handed to the background disposer: what the calling thread pays.
// The worker's freeing is waited for outside the timing.
static void BM_DisposeSamplesOfCsvImport100kx40(benchmark::State& state)
{
    const QString path = wide_csv();
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<Dataset> datasets = import_geochem_datasets(path);
        state.ResumeTiming();
        dispose_in_background(std::move(datasets));
        state.PauseTiming();
        drain_background_disposal();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DisposeSamplesOfCsvImport100kx40)->Unit(benchmark::kMillisecond)->Iterations(3);

// Replacing the window's project that holds the 100,000 x 40 import (shown on the TAS
// page and in the sample table) by an empty one, as opening a project does. Argument 0
// times the window's thread only; argument 1 also waits for the worker to free the old
// samples, which is what the window's thread paid when it freed them itself. Argument 2
// replaces a project without samples: the replacement's own cost.
static void BM_WindowReplaceProjectOfCsvImport100kx40(benchmark::State& state)
{
    varonite::bench::bench_application();
    const QString path = wide_csv();
    const bool wait_for_freeing = state.range(0) == 1;
    const bool with_samples = state.range(0) != 2;
    VaroniteMainWindow window(StartupProgress{}, std::nullopt, std::make_shared<MemorySettingsBackend>());
    window.resize(1400, 900);
    for (auto _ : state) {
        state.PauseTiming();
        if (with_samples) {
            std::vector<DatasetPtr> datasets;
            for (Dataset& dataset : import_geochem_datasets(path))
                datasets.push_back(make_dataset(std::move(dataset)));
            window.current_project().add_datasets(std::move(datasets));
        }
        window._refresh_active_page_after_samples_changed();
        window._rebuild_sample_table_tabs();
        auto replacement = std::make_shared<Project>();
        state.ResumeTiming();
        window.apply_loaded_project(std::move(replacement));
        if (wait_for_freeing) drain_background_disposal();
        state.PauseTiming();
        drain_background_disposal();
        state.ResumeTiming();
    }
    state.SetLabel(!with_samples ? "no samples" : wait_for_freeing ? "with the freeing" : "window thread");
}
BENCHMARK(BM_WindowReplaceProjectOfCsvImport100kx40)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

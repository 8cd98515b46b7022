// Project model at scale: 100,000 samples in 20 datasets with 40 chemistry columns
// each. Targets on one core: construction with completion under 1 s, completing an
// already complete project under 20 ms, a style map plus every marker under 50 ms.

#include "core/legend_operations.h"
#include "core/project.h"

#include <benchmark/benchmark.h>

using namespace varonite;

namespace {

constexpr int DATASETS = 20;
constexpr int SAMPLES_PER_DATASET = 5000;
constexpr int COLUMNS = 40;

std::vector<DatasetPtr> make_datasets()
{
    // Built once: eleven oxides, then Trace11 to Trace39 to fill the 40 columns.
    static const QStringList columns = [] {
        QStringList c = {"SiO2", "TiO2", "Al2O3", "Fe2O3", "FeO", "MnO", "MgO", "CaO", "Na2O", "K2O", "P2O5"};
        for (int i = c.size(); i < COLUMNS; ++i) c.append(QStringLiteral("Trace%1").arg(i));
        return c;
    }();
    std::vector<DatasetPtr> datasets;
    int n = 0;
    for (int d = 0; d < DATASETS; ++d) {
        Dataset dataset{.name = QStringLiteral("Sheet %1").arg(d)};
        dataset.imported_columns = columns;
        dataset.samples.reserve(SAMPLES_PER_DATASET);
        // n runs on across datasets while i starts again, so names stay unique: the second dataset
        // begins at S-5000.
        for (int i = 0; i < SAMPLES_PER_DATASET; ++i, ++n) {
            Sample s{.name = QStringLiteral("S-%1").arg(n)};
            // Twelve groups and seven units share no factor, so all 84 pairings occur before one
            // repeats.
            s.group = QStringLiteral("Group %1").arg(n % 12);
            s.unit = QStringLiteral("Unit %1").arg(n % 7);
            for (int c = 0; c < COLUMNS; ++c) s.chemistry[columns[c]] = 0.5 + (n * 31 + c) % 97;
            // Gives 2,000 samples a marker of their own, so style resolution meets samples both
            // with and without one.
            if (n % 50 == 0) s.set_marker_style(QStringLiteral("square"));
            dataset.samples.push_back(make_sample(std::move(s)));
        }
        datasets.push_back(make_dataset(std::move(dataset)));
    }
    return datasets;
}

// Built on the first call and kept until exit. The benchmarks using it change the same object, so
// each must set or restore the state it depends on.
Project& shared_project()
{
    static Project project({.datasets = make_datasets()});
    return project;
}

void BM_ProjectConstruction(benchmark::State& state)
{
    for (auto _ : state) {
        // Construction takes the datasets over by move, so each pass needs new ones; the pause
        // keeps making them out of the figure. The project is destroyed at the end of the pass
        // with the clock running.
        state.PauseTiming();
        std::vector<DatasetPtr> datasets = make_datasets();
        state.ResumeTiming();
        Project project({.datasets = std::move(datasets)});
        benchmark::DoNotOptimize(project.normal_table_layout);
    }
}
BENCHMARK(BM_ProjectConstruction)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_EnsureModelDefaultsOnCompleteProject(benchmark::State& state)
{
    Project& project = shared_project();
    for (auto _ : state) project.ensure_project_model_defaults();
}
BENCHMARK(BM_EnsureModelDefaultsOnCompleteProject)->Unit(benchmark::kMillisecond);

// One pass builds the map anew and resolves each sample against it, so the time is for all 100,000
// markers: 50 ms means 0.5 microseconds apiece. The sample list is fetched once, outside the
// timing.
void resolve_all(benchmark::State& state, Project& project)
{
    const std::vector<SamplePtr> samples = project.all_samples();
    for (auto _ : state) {
        const LegendStyleMap map = project.active_legend_style_map();
        for (const SamplePtr& s : samples) benchmark::DoNotOptimize(resolve_sample_style(*s, &map));
    }
    state.counters["markers"] = static_cast<double>(samples.size());
}

void BM_StyleMapAndAllMarkers_GroupsLegend(benchmark::State& state)
{
    Project& project = shared_project();
    // Set explicitly, so the result does not depend on which benchmark used the shared project
    // before.
    project.active_legend_scheme_id = DEFAULT_LEGEND_SCHEME_ID;
    resolve_all(state, project);
}
BENCHMARK(BM_StyleMapAndAllMarkers_GroupsLegend)->Unit(benchmark::kMillisecond);

void BM_StyleMapAndAllMarkers_ColumnLegend(benchmark::State& state)
{
    Project& project = shared_project();
    // The Unit column holds seven distinct values, against twelve groups in the benchmark above.
    // The scheme is made before the loop, so its creation is not timed.
    const LegendSchemePtr scheme = create_legend_scheme_from_column(project, QStringLiteral("Unit"));
    project.set_active_legend_scheme(scheme->id);
    resolve_all(state, project);
    // Puts the default scheme back, because the project outlives this function.
    project.active_legend_scheme_id = DEFAULT_LEGEND_SCHEME_ID;
}
BENCHMARK(BM_StyleMapAndAllMarkers_ColumnLegend)->Unit(benchmark::kMillisecond);

}  // namespace

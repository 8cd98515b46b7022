// Sample table filters, diagram sample resolution and the context-column caches at
// 1,000, 10,000 and 100,000 samples. Targets at 100,000 (one core): filter_table_rows,
// distinct_text_filter_values, filter_samples and each plotted resolution under 50 ms;
// a second pass of a derived column through TableValueCache under 20 ms; the AFM
// context key (full scan) under 10 ms.

#include <benchmark/benchmark.h>

#include "core/project.h"
#include "core/sample_filters.h"
#include "core/table_filters.h"
#include "core/views.h"
#include "ui/table/table_column_context.h"

#include <QString>

#include <any>

using namespace varonite;

namespace {

const QStringList kChemistry{"SiO2", "TiO2", "Al2O3", "FeO", "MnO", "MgO", "CaO", "Na2O", "K2O", "P2O5", "La", "Yb"};
const QStringList kRocks{"Basalt", "Andesite", "Dacite", "Rhyolite", "Tholeiite"};

// Builds n samples whose content depends only on their index, so runs are comparable. The ids
// "sample-N" and the dataset id "d1" are repeated by hand in the project and resolution benchmarks
// below; change them together, or the hidden and static id lists match nothing.
std::vector<SamplePtr> make_samples(int n)
{
    std::vector<SamplePtr> samples;
    samples.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        Sample s;
        s.name = QStringLiteral("S%1").arg(i);
        s.sample_id = QStringLiteral("sample-%1").arg(i);
        s.dataset_id = QStringLiteral("d1");
        // The rock and the number both follow from i % 5000, so there are at most 5,000 different
        // texts: samples 7 and 5007 are both "Dacite 7".
        s.lithology = kRocks[i % kRocks.size()] + QStringLiteral(" %1").arg(i % 5000);
        for (qsizetype k = 0; k < kChemistry.size(); ++k)
            s.chemistry.insert_or_assign(kChemistry[k], 1.0 + double((i * 37 + k * 11) % 1000) / 13.0);
        samples.push_back(make_sample(std::move(s)));
    }
    return samples;
}

// Lithology is a field of its own and is read directly; other columns go through value(). A
// missing value becomes an invalid QVariant rather than zero.
QVariant cell(const SamplePtr& s, const QString& column)
{
    if (column == QLatin1String("Lithology")) return s->lithology;
    if (auto v = s->value(column)) return *v;
    return {};
}

void BM_filter_table_rows(benchmark::State& state)
{
    const auto samples = make_samples(int(state.range(0)));
    // The generated values run from 1.0 to about 77.8 and repeat every 1,000 samples, so the SiO2
    // range 5 to 60 fits roughly 716 of each 1,000. The text "salt" occurs only in the Basalt
    // names, one sample in five.
    TableFilterConfig config;
    config.set_rule({"SiO2", "between", 5.0, 60.0});
    config.set_rule({"MgO", "top_10", {}, {}});
    config.set_number_conditions({{"MgO", "top_10", {}, {}}, {"MgO", "greater_than", 3.0, {}}}, "or");
    config.set_text_rule({"Lithology", "text_contains", QString("salt")});
    // Wrapping the function once out here keeps the construction of the resolver out of the
    // timing.
    const ValueResolver<SamplePtr> resolver = cell;
    for (auto _ : state) benchmark::DoNotOptimize(filter_table_rows(samples, config, resolver));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_filter_table_rows)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

// At 1,000 samples every lithology is different; at 10,000 and 100,000 there are 5,000 texts, so
// the largest run mostly meets values it has already seen.
void BM_distinct_text_filter_values(benchmark::State& state)
{
    const auto samples = make_samples(int(state.range(0)));
    const ValueResolver<SamplePtr> resolver = cell;
    for (auto _ : state) benchmark::DoNotOptimize(distinct_text_filter_values(samples, "Lithology", resolver));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_distinct_text_filter_values)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_filter_samples(benchmark::State& state)
{
    const auto samples = make_samples(int(state.range(0)));
    // All three columns are present in every sample, so no sample is decided by a missing value.
    // K2O's lower bound equals the smallest generated value, which leaves its upper bound to do
    // the narrowing.
    const SampleFilterConfig config = SampleFilterConfig::from_range_filters(
        {{"SiO2", 5.0, 70.0, true}, {"MgO", 2.0, 60.0, true}, {"K2O", 1.0, 70.0, true}}, true, "tas:B");
    for (auto _ : state) benchmark::DoNotOptimize(filter_samples(samples, config));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_filter_samples)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

Project make_project(int n)
{
    ProjectFields fields;
    fields.datasets.push_back(make_dataset(Dataset{.name = "d1", .id = "d1", .samples = make_samples(n)}));
    return Project(std::move(fields));
}

void BM_resolve_plotted_ordinary(benchmark::State& state)
{
    Project project = make_project(int(state.range(0)));
    // Both ids exist even at the smallest size, so the hidden check has something to find in every
    // run.
    project.hidden_sample_ids = {"sample-3", "sample-7"};
    const DiagramInstance instance{.id = "tas", .name = "TAS", .diagram_type = "TAS"};
    for (auto _ : state) benchmark::DoNotOptimize(resolve_visible_samples_for_diagram(project, instance));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_resolve_plotted_ordinary)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_resolve_plotted_view(benchmark::State& state)
{
    Project project = make_project(int(state.range(0)));
    DiagramInstance instance{.id = "view", .name = "View", .diagram_type = "TAS"};
    instance.config["isViewDiagram"] = true;
    Record ids = Record::array();
    // Lists the even samples, so 100,000 samples give 50,000 static ids. The hidden sample-4 is
    // one of them, which makes the list and the page's own hidden set overlap.
    for (int i = 0; i < state.range(0); i += 2) ids.push_back(QStringLiteral("sample-%1").arg(i));
    instance.filters["staticSampleIds"] = ids;
    instance.hidden_sample_ids = {"sample-4"};
    for (auto _ : state) benchmark::DoNotOptimize(resolve_visible_samples_for_diagram(project, instance));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_resolve_plotted_view)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_value_cache_second_pass(benchmark::State& state)
{
    const auto samples = make_samples(int(state.range(0)));
    // The column names two inputs, but its function only reads Na2O. Such a cheap calculation
    // keeps the focus on the cache itself.
    const TableColumnSpec column =
        derived_column("AFM:A", "A", {"Na2O", "K2O"}, [](const Sample& s) { return s.value("Na2O"); });
    TableValueCache cache;
    // This untimed first pass fills the cache; the loop below then asks for the same samples and
    // column again.
    for (const SamplePtr& s : samples) cache.resolve(*s, column);
    for (auto _ : state)
        for (const SamplePtr& s : samples) benchmark::DoNotOptimize(cache.resolve(*s, column));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_value_cache_second_pass)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_afm_context_key(benchmark::State& state)
{
    // The project is built once, while the key is made afresh in every iteration.
    const Project project = make_project(int(state.range(0)));  // every sample has FeO: a full scan
    for (auto _ : state)
        benchmark::DoNotOptimize(make_table_column_context_key("AFM", std::any(), project, {false, true}));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_afm_context_key)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

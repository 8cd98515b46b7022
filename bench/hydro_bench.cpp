// Water chemistry at scale: every sample resolved by the major-ion engine and placed
// on the Piper diagram, at 1,000, 10,000 and 100,000 samples. Target: linear growth,
// 100,000 samples under 100 ms on one core.

#include "diagrams/piper_geometry.h"
#include "geochem/piper_analysis.h"
#include "geochem/water_chemistry.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace varonite;

namespace {

std::vector<SamplePtr> waters(int count)
{
    static const QStringList columns = {"Na", "K", "Ca", "Mg", "Cl", "SO4", "HCO3", "CO3", "F-", "pH", "EC", "NO3"};
    std::vector<SamplePtr> samples;
    samples.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        Sample s{.name = QStringLiteral("W-%1").arg(i)};
        for (int c = 0; c < columns.size(); ++c) s.chemistry.insert_or_assign(columns[c], 1.0 + (i * 31 + c * 7) % 97);
        samples.push_back(make_sample(std::move(s)));
    }
    return samples;
}

void BM_StiffAnalysis(benchmark::State& state)
{
    const std::vector<SamplePtr> samples = waters(static_cast<int>(state.range(0)));
    const StiffConfig config;
    for (auto _ : state)
        for (const SamplePtr& s : samples) benchmark::DoNotOptimize(stiff_analysis(*s, config));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_StiffAnalysis)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_PiperAnalysisAndCoordinates(benchmark::State& state)
{
    const std::vector<SamplePtr> samples = waters(static_cast<int>(state.range(0)));
    const PiperConfig config;
    for (auto _ : state)
        for (const SamplePtr& s : samples) {
            const auto [analysis, warning] = piper_analysis(*s, config);
            if (analysis) benchmark::DoNotOptimize(piper_geometry::piper_coordinates(*analysis));
        }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PiperAnalysisAndCoordinates)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

#include <benchmark/benchmark.h>

#include "diagrams/linear_regression.h"

#include <memory>
#include <vector>

using namespace varonite;

// Per-category regression of n samples in eight categories: part of every XY
// render, so it must stay well inside the renderers' budget at 100,000 samples.
// {samples, every how many a sample has no point (none: 0)}: a page draws only the
// samples that hold its values, so its observations may leave some samples out.
static void BM_build_regression_lines(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const int left_out_every = static_cast<int>(state.range(1));
    std::vector<SamplePtr> samples;
    std::vector<RegressionObservation> observations;
    samples.reserve(n);
    observations.reserve(n);
    for (int i = 0; i < n; ++i) {
        auto s = std::make_shared<Sample>();
        s->group = QStringLiteral("Group %1").arg(i % 8);
        const double x = 40.0 + (i % 997) * 0.03;
        if (left_out_every == 0 || i % left_out_every != 0)
            observations.push_back({s.get(), x, 0.3 * x - 10.0 + (i % 13) * 0.01});
        samples.push_back(std::move(s));
    }
    const RegressionStyleMap styles;
    for (auto _ : state) {
        auto out = build_regression_lines({.settings = {.enabled = true, .styles = &styles},
                                           .samples = samples,
                                           .observations = observations,
                                           .x_label = QStringLiteral("SiO2"),
                                           .y_label = QStringLiteral("Na2O+K2O"),
                                           .data_to_scene = [](const Point& p) { return Point{p.x * 10, 500 - p.y * 10}; },
                                           .scene_bounds = Rect{0, 0, 800, 600}});
        benchmark::DoNotOptimize(out);
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_build_regression_lines)
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({1000000, 0})
    ->Args({1000000, 50})
    ->Unit(benchmark::kMillisecond);

#include "bench_application.h"
#include "heap_in_use.h"

#include <benchmark/benchmark.h>

#include "core/diagram/diagram.h"
#include "diagrams/matrix_xy_vector_export.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdlib>
#include <string_view>
#include <vector>

using namespace varonite;

namespace {

using varonite::bench::heap_in_use_bytes;

// Granite-like analyses in four legend categories with every oxide and trace element the
// six matrix kinds read (or the major oxides only, as a rock compilation without trace
// elements).
std::vector<SamplePtr> matrix_samples(int count, bool trace_elements = true)
{
    static const QString groups[] = {QStringLiteral("Lavas"), QStringLiteral("Dykes"), QStringLiteral("Tuffs"),
                                     QStringLiteral("Plutons")};
    struct Spread {
        const char* name;
        double base;
        double step;
        int prime;
    };
    static const Spread spreads[] = {
        {"SiO2", 45.0, 0.003, 10007}, {"TiO2", 0.1, 0.0002, 9973},  {"Al2O3", 12.0, 0.0007, 9967},
        {"FeO", 0.5, 0.0009, 9949},   {"Fe2O3", 0.2, 0.0004, 9941}, {"MnO", 0.01, 0.00002, 9931},
        {"MgO", 0.1, 0.0008, 10009},  {"CaO", 0.3, 0.0009, 9929},   {"Na2O", 2.0, 0.0003, 9923},
        {"K2O", 1.0, 0.0005, 9907},   {"P2O5", 0.01, 0.00005, 9901}, {"Ga", 10.0, 0.002, 9887},
        {"Zr", 50.0, 0.04, 9883},     {"Nb", 2.0, 0.005, 9871},     {"Ce", 10.0, 0.02, 9859},
        {"Y", 5.0, 0.008, 9857},      {"Zn", 20.0, 0.01, 9851},     {"Rb", 20.0, 0.05, 9839},
        {"Yb", 0.5, 0.0008, 9833},    {"Ta", 0.1, 0.0005, 9829},
    };
    std::vector<SamplePtr> samples;
    samples.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        Sample s;
        s.sample_id = QStringLiteral("S%1").arg(i);
        s.name = s.sample_id;
        s.group = groups[i % 4];
        for (const Spread& spread : spreads) {
            if (!trace_elements && std::string_view(spread.name) == "Ga") break;
            s.chemistry.insert_or_assign(QString::fromLatin1(spread.name),
                                         spread.base + (static_cast<long long>(i) * 7919 % spread.prime) * spread.step);
        }
        samples.push_back(make_sample(std::move(s)));
    }
    return samples;
}

Diagram bench_diagram(const QString& type)
{
    Diagram diagram(DiagramFields{.id = QStringLiteral("bench"), .diagram_type = type});
    diagram.diagram_style().show_legend = true;
    return diagram;
}

// Render with the data cache built inside the call, as a page's first draw does.
void render_bench(benchmark::State& state, const QString& type)
{
    varonite::bench::bench_application();
    const auto samples = matrix_samples(static_cast<int>(state.range(0)));
    const Diagram diagram = bench_diagram(type);
    for (auto _ : state) {
        auto rendered = render_matrix_xy_diagram(diagram, {.samples = samples});
        benchmark::DoNotOptimize(rendered.points);
    }
    state.SetComplexityN(state.range(0));
}

void BM_MatrixRenderHarker(benchmark::State& state) { render_bench(state, HARKER_MATRIX_TYPE); }
void BM_MatrixRenderWhalen(benchmark::State& state) { render_bench(state, WHALEN_1987_MATRIX_TYPE); }

// A live-resize step: the values come from the cache of the first draw.
void BM_MatrixRenderHarkerCached(benchmark::State& state)
{
    varonite::bench::bench_application();
    const auto samples = matrix_samples(static_cast<int>(state.range(0)));
    const Diagram diagram = bench_diagram(HARKER_MATRIX_TYPE);
    const MatrixXYConfig config;
    const MatrixXYDataCache cache = build_matrix_xy_data_cache(HARKER_MATRIX_TYPE, samples, &config);
    for (auto _ : state) {
        auto rendered = render_matrix_xy_diagram(diagram, {.config = &config, .samples = samples, .data_cache = &cache});
        benchmark::DoNotOptimize(rendered.points);
    }
}

// The page's render: the same, with the sample markers as flat records and without
// per-marker tooltips (the view names the sample under the pointer when asked).
void view_render_bench(benchmark::State& state, const QString& type)
{
    varonite::bench::bench_application();
    const auto samples = matrix_samples(static_cast<int>(state.range(0)));
    const Diagram diagram = bench_diagram(type);
    for (auto _ : state) {
        auto rendered = render_matrix_xy_diagram(
            diagram, {.samples = samples, .marker_tooltips = false, .compact_sample_markers = true});
        benchmark::DoNotOptimize(rendered.sample_markers.data());
    }
    state.SetComplexityN(state.range(0));
}

void BM_MatrixRenderHarkerView(benchmark::State& state) { view_render_bench(state, HARKER_MATRIX_TYPE); }
// Nine of the twelve catalogue panels drawn; the data cache computes all twelve.
void BM_MatrixRenderWhalenView(benchmark::State& state) { view_render_bench(state, WHALEN_1987_MATRIX_TYPE); }

void BM_MatrixDataCache(benchmark::State& state)
{
    const auto samples = matrix_samples(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto cache = build_matrix_xy_data_cache(HARKER_MATRIX_TYPE, samples);
        benchmark::DoNotOptimize(cache.legacy_x_values.data());
    }
}

// What the Whalen page holds for analyses without trace elements, where every sample
// is left out of every panel: the data cache and the page's render. "held_MB" is their
// heap; "warnings_as_text_MB" what the omission lines weigh when held as texts.
void BM_MatrixWhalenOmissionsHeld(benchmark::State& state)
{
    varonite::bench::bench_application();
    const auto samples = matrix_samples(static_cast<int>(state.range(0)), false);
    const Diagram diagram = bench_diagram(WHALEN_1987_MATRIX_TYPE);
    double held = 0.0;
    double as_text = 0.0;
    std::size_t lines = 0;
    for (auto _ : state) {
        const double before = heap_in_use_bytes();
        const MatrixXYDataCache cache = build_matrix_xy_data_cache(WHALEN_1987_MATRIX_TYPE, samples);
        auto rendered = render_matrix_xy_diagram(diagram, {.samples = samples, .data_cache = &cache,
                                                           .marker_tooltips = false, .compact_sample_markers = true});
        held = heap_in_use_bytes() - before;
        lines = rendered.warnings.size();
        state.PauseTiming();
        const double text_before = heap_in_use_bytes();
        {
            const std::vector<QString> texts(rendered.warnings.begin(), rendered.warnings.end());
            as_text = heap_in_use_bytes() - text_before;
            benchmark::DoNotOptimize(texts.data());
        }
        state.ResumeTiming();
    }
    state.counters["held_MB"] = held / 1048576.0;
    state.counters["warnings_as_text_MB"] = as_text / 1048576.0;
    state.counters["warning_lines"] = static_cast<double>(lines);
}

void BM_MatrixExport(benchmark::State& state)
{
    varonite::bench::bench_application();
    const auto samples = matrix_samples(10000);
    const Diagram diagram = bench_diagram(HARKER_MATRIX_TYPE);
    QTemporaryDir dir;
    const bool pdf = state.range(0) == 1;
    const QString path = dir.filePath(pdf ? QStringLiteral("m.pdf") : QStringLiteral("m.svg"));
    for (auto _ : state) {
        if (pdf)
            export_matrix_xy_pdf(path, {.diagram = &diagram, .samples = samples});
        else
            export_matrix_xy_svg(path, {.diagram = &diagram, .samples = samples});
    }
    state.SetLabel(pdf ? "pdf, 10000 samples" : "svg, 10000 samples");
}

}  // namespace

BENCHMARK(BM_MatrixRenderHarker)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_MatrixRenderWhalen)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatrixRenderHarkerCached)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatrixRenderHarkerView)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_MatrixRenderWhalenView)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_MatrixWhalenOmissionsHeld)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatrixDataCache)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
// Named by format, so that bench/compare_matrix_xy_export.py finds each one.
BENCHMARK(BM_MatrixExport)->Name("BM_MatrixExport_svg")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatrixExport)->Name("BM_MatrixExport_pdf")->Arg(1)->Unit(benchmark::kMillisecond);

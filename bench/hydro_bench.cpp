// Water chemistry at scale: every sample resolved by the major-ion engine and placed
// on the Piper diagram, and both diagrams rendered, at 1,000, 10,000 and 100,000
// samples. Targets: linear growth, 100,000 samples under 100 ms on one core; render +
// SVG and + PDF of 10,000 samples at least 10x faster than the matplotlib drawing of
// bench/compare_hydro_export.py.

#include "bench_application.h"
#include "export_file_size.h"
#include "rock_csv.h"

#include "core/diagram/diagram.h"
#include "diagrams/hydro_vector_export.h"
#include "diagrams/piper_geometry.h"
#include "geochem/piper_analysis.h"
#include "geochem/water_chemistry.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QTemporaryDir>

#include "ui/pages/piper_page.h"

#include <vector>

using namespace varonite;
using varonite::bench::ensure_application;

namespace {

// Builds `count` synthetic samples whose content depends only on the index, so every run and every
// benchmark of one size works on identical data. A count of 0 gives an empty vector.
std::vector<SamplePtr> waters(int count)
{
    // The position in this list is the `c` of the value formula below, so reordering or inserting
    // names changes the chemistry of all samples and makes earlier timings incomparable.
    static const QStringList columns = {"Na", "K", "Ca", "Mg", "Cl", "SO4", "HCO3", "CO3", "F-", "pH", "EC", "NO3"};
    std::vector<SamplePtr> samples;
    samples.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        static const QString groups[] = {QStringLiteral("Springs"), QStringLiteral("Wells"), QStringLiteral("Rivers"),
                                         QStringLiteral("Lakes")};
        Sample s;
        s.name = QStringLiteral("W-%1").arg(i);
        s.sample_id = QStringLiteral("W%1").arg(i);
        // The groups cycle with the index, so their number stays at four however many samples
        // there are: samples 0, 4 and 8 are all Springs.
        s.group = groups[i % 4];
        // The remainder is taken in integers before 1.0 is added, so values run from 1 to 97 and
        // no ion is ever zero or absent. Sample 3 gets Ca (c = 2) as 1 + (93 + 14) % 97 = 11. The
        // pattern repeats every 97 samples; at 100,000 samples the product i * 31 is about 3.1
        // million, well within an int.
        for (int c = 0; c < columns.size(); ++c) s.chemistry.insert_or_assign(columns[c], 1.0 + (i * 31 + c * 7) % 97);
        samples.push_back(make_sample(std::move(s)));
    }
    return samples;
}

// One iteration analyses the whole set, so the reported time is for all samples together; divide
// it by the argument for the cost of one.
void BM_StiffAnalysis(benchmark::State& state)
{
    const std::vector<SamplePtr> samples = waters(static_cast<int>(state.range(0)));
    const StiffConfig config;
    for (auto _ : state)
        for (const SamplePtr& s : samples) benchmark::DoNotOptimize(stiff_analysis(*s, config));
    // Gives the sample count as N to the Complexity() fit in the registration, which needs it from
    // each size to judge whether growth is linear.
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_StiffAnalysis)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_PiperAnalysisAndCoordinates(benchmark::State& state)
{
    const std::vector<SamplePtr> samples = waters(static_cast<int>(state.range(0)));
    const PiperConfig config;
    for (auto _ : state)
        for (const SamplePtr& s : samples) {
            // The analysis can come back empty, so it is tested before being dereferenced. A
            // sample without one costs only the analysis here, which would make the time per
            // sample look lower.
            const auto [analysis, warning] = piper_analysis(*s, config);
            if (analysis) benchmark::DoNotOptimize(piper_geometry::piper_coordinates(*analysis));
        }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PiperAnalysisAndCoordinates)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

// Shared by the render and export benchmarks, so that they all draw with the same style and differ
// only in diagram type and output.
Diagram hydro_diagram(const QString& type)
{
    Diagram diagram(DiagramFields{.id = QStringLiteral("bench"), .diagram_type = type});
    diagram.diagram_style().show_legend = true;
    return diagram;
}

void BM_render_piper(benchmark::State& state)
{
    // Must come before any drawing, since Qt's font classes need an application object to exist.
    ensure_application();
    const std::vector<SamplePtr> samples = waters(static_cast<int>(state.range(0)));
    const Diagram diagram = hydro_diagram(PIPER_DIAGRAM_TYPE);
    for (auto _ : state) {
        // The result is local to the iteration, so its destruction is timed along with the render.
        RenderedPiperDiagram rendered = render_piper_diagram(diagram, {.samples = samples});
        benchmark::DoNotOptimize(rendered.points);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_render_piper)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

// The Piper render of the 57-column compilation's analyses, full and sparse (30 % of
// the trace and REE cells empty): the ions stand at other places in every sample of
// the sparse file.
void BM_render_piper_compilation(benchmark::State& state)
{
    ensure_application();
    QTemporaryDir dir;
    // The second argument is a flag, not a percentage: 0 writes the full file and any other value
    // leaves 30 % empty. Writing and importing both happen before the loop and stay out of the
    // timing.
    const QString csv = bench::write_compilation_csv(dir.filePath(QStringLiteral("compilacion.csv")),
                                                     static_cast<int>(state.range(0)), state.range(1) != 0 ? 0.3 : 0.0);
    std::vector<SamplePtr> samples;
    // Joins the samples of all the datasets the import returns into one list, in import order, so
    // that a single render covers the whole file.
    for (Dataset& dataset : import_geochem_datasets(csv))
        samples.insert(samples.end(), dataset.samples.begin(), dataset.samples.end());
    const Diagram diagram = hydro_diagram(PIPER_DIAGRAM_TYPE);
    for (auto _ : state) {
        RenderedPiperDiagram rendered = render_piper_diagram(diagram, {.samples = samples});
        benchmark::DoNotOptimize(rendered.points);
    }
}
// Both runs have the same size, so there is no complexity fit; the pair is meant to be compared
// with each other.
BENCHMARK(BM_render_piper_compilation)->Args({100000, 0})->Args({100000, 1})->Unit(benchmark::kMillisecond);

// Every sample is analysed; at most 12 panels are drawn.
void BM_render_stiff(benchmark::State& state)
{
    ensure_application();
    const std::vector<SamplePtr> samples = waters(static_cast<int>(state.range(0)));
    const Diagram diagram = hydro_diagram(STIFF_DIAGRAM_TYPE);
    StiffConfig config;
    config.max_panels = MAX_STIFF_PANELS;
    for (auto _ : state) {
        // The configuration is passed by address, so it has to outlive the call; declared outside
        // the loop, it serves every iteration.
        RenderedStiffDiagram rendered = render_stiff_diagram(diagram, {.config = &config, .samples = samples});
        benchmark::DoNotOptimize(rendered.polygons.data());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_render_stiff)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

// range(0): samples. The file's size is reported beside the time.
void BM_piper_svg_export(benchmark::State& state)
{
    ensure_application();
    const auto samples = waters(static_cast<int>(state.range(0)));
    const Diagram diagram = hydro_diagram(PIPER_DIAGRAM_TYPE);
    // The directory and its contents are removed when this object is destroyed, so the file size
    // has to be read before the function returns.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("piper.svg"));
    // Each iteration writes to the same path, so one file remains at the end and the size reported
    // below is that of the last export.
    for (auto _ : state) export_piper_svg(path, {.diagram = &diagram, .samples = samples});
    varonite::bench::report_file_size(state, path);
}
BENCHMARK(BM_piper_svg_export)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Same samples, diagram and sizes as the SVG benchmark, so the two times and file sizes can be
// compared directly.
void BM_piper_pdf_export(benchmark::State& state)
{
    ensure_application();
    const auto samples = waters(static_cast<int>(state.range(0)));
    const Diagram diagram = hydro_diagram(PIPER_DIAGRAM_TYPE);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("piper.pdf"));
    for (auto _ : state) export_piper_pdf(path, {.diagram = &diagram, .samples = samples});
    varonite::bench::report_file_size(state, path);
}
BENCHMARK(BM_piper_pdf_export)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// No StiffConfig is passed here, unlike in BM_render_stiff, so the panel limit set there does not
// carry over to this export.
void BM_stiff_svg_10000_samples(benchmark::State& state)
{
    ensure_application();
    const auto samples = waters(10000);
    const Diagram diagram = hydro_diagram(STIFF_DIAGRAM_TYPE);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stiff.svg"));
    for (auto _ : state) export_stiff_svg(path, {.diagram = &diagram, .samples = samples});
}
BENCHMARK(BM_stiff_svg_10000_samples)->Unit(benchmark::kMillisecond);

// Repeats the SVG case with only the output format changed.
void BM_stiff_pdf_10000_samples(benchmark::State& state)
{
    ensure_application();
    const auto samples = waters(10000);
    const Diagram diagram = hydro_diagram(STIFF_DIAGRAM_TYPE);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stiff.pdf"));
    for (auto _ : state) export_stiff_pdf(path, {.diagram = &diagram, .samples = samples});
}
BENCHMARK(BM_stiff_pdf_10000_samples)->Unit(benchmark::kMillisecond);

// The Piper view offscreen with 10,000 samples: one full redraw, and one change of a
// configuration switch on the page (which redraws through the view).
void BM_piper_view_redraw_10000_samples(benchmark::State& state)
{
    // Without an application no widget can be built, so the benchmark ends here with an error
    // instead of a time.
    if (!ensure_application()) return state.SkipWithError("needs a QApplication");
    std::unique_ptr<PiperDiagramWidget> page(make_afm_page<PiperDiagramWidget>());
    page->resize(1300, 850);
    // The page gets its size and samples before the loop, so the timing covers redraws of a page
    // already filled.
    page->set_samples(waters(10000));
    for (auto _ : state) benchmark::DoNotOptimize(page->view->redraw().get());
}
BENCHMARK(BM_piper_view_redraw_10000_samples)->Unit(benchmark::kMillisecond);

void BM_piper_view_config_change_10000_samples(benchmark::State& state)
{
    if (!ensure_application()) return state.SkipWithError("needs a QApplication");
    std::unique_ptr<PiperDiagramWidget> page(make_afm_page<PiperDiagramWidget>());
    page->resize(1300, 850);
    page->set_samples(waters(10000));
    bool on = false;
    // A QCheckBox signals a toggle only when its state really changes, so the value is flipped
    // each time: true, false, true. Passing the same value twice would time an iteration that does
    // nothing. The mean therefore mixes redraws with the switch on and off.
    for (auto _ : state) page->show_projection_check->setChecked(on = !on);
}
BENCHMARK(BM_piper_view_config_change_10000_samples)->Unit(benchmark::kMillisecond);

}  // namespace

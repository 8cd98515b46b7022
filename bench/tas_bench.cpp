/*
 * Times rendering a TAS diagram, with and without a legend scheme, and exporting it to SVG and
 * PDF. The benchmarks share one sample generator and one diagram set-up, both run before the timed
 * loop. Exports write to the same path in a temporary directory each time, and the size of the
 * file left at the end is reported.
 */
#include <benchmark/benchmark.h>

#include "export_file_size.h"

#include "core/diagram/diagram.h"
#include "core/legend_classification.h"
#include "diagrams/tas_export.h"

#include <QGuiApplication>
#include <QSet>
#include <QTemporaryDir>

using namespace varonite;

namespace {

// Samples spread over the TAS range in four legend categories, the same points the
// comparison script hands to matplotlib.
std::vector<SamplePtr> tas_samples(int count)
{
    static const QString groups[] = {QStringLiteral("Lavas"), QStringLiteral("Dykes"), QStringLiteral("Tuffs"),
                                     QStringLiteral("Plutons")};
    std::vector<SamplePtr> samples;
    samples.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        Sample s;
        s.sample_id = QStringLiteral("S%1").arg(i);
        s.name = s.sample_id;
        s.group = groups[i % 4];
        // 7919 and 10007 share no factor, so 10,007 samples in a row get different SiO2 values
        // before the pattern repeats. They lie between 37.0 and about 79.03; sample 1 gets 37.0 +
        // 7919 * 0.0042, about 70.26.
        const double sio2 = 37.0 + (i * 7919 % 10007) * 0.0042;
        const double alkalis = 0.5 + (i * 104729 % 10009) * 0.0014;
        s.chemistry.insert_or_assign(QStringLiteral("SiO2"), sio2);
        // The 60 to 40 split keeps Na2O + K2O equal to alkalis: 5.0 becomes 3.0 and 2.0.
        s.chemistry.insert_or_assign(QStringLiteral("Na2O"), alkalis * 0.6);
        s.chemistry.insert_or_assign(QStringLiteral("K2O"), alkalis * 0.4);
        samples.push_back(make_sample(std::move(s)));
    }
    return samples;
}

Diagram bench_diagram()
{
    Diagram diagram(DiagramFields{.id = QStringLiteral("bench"), .diagram_type = QStringLiteral("TAS")});
    diagram.diagram_style().show_legend = true;
    return diagram;
}

void BM_render_tas(benchmark::State& state)
{
    const auto samples = tas_samples(static_cast<int>(state.range(0)));
    const Diagram diagram = bench_diagram();
    for (auto _ : state) {
        // The result lives inside the loop, so freeing it is timed along with the rendering.
        RenderedTasDiagram rendered = render_tas_diagram(diagram, {.samples = samples});
        benchmark::DoNotOptimize(rendered.points);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_render_tas)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// The page's render: categories from the project's default legend (the samples'
// groups), a tenth of the samples selected.
void BM_render_tas_with_legend(benchmark::State& state)
{
    const auto samples = tas_samples(static_cast<int>(state.range(0)));
    const Diagram diagram = bench_diagram();
    LegendScheme scheme;
    scheme.id = QStringLiteral("groups");
    scheme.is_default = true;
    scheme.is_legacy_groups_scheme = true;
    const LegendStyleMap legend(make_legend_scheme(std::move(scheme)));
    QSet<QString> selected;
    // Groups repeat every four samples, so the multiples of ten fall only on Lavas and Tuffs;
    // Dykes and Plutons have no selected sample.
    for (std::size_t i = 0; i < samples.size(); i += 10) selected.insert(samples[i]->sample_id);
    for (auto _ : state) {
        // The legend and the selection are passed by address and must outlive the call.
        RenderedTasDiagram rendered = render_tas_diagram(
            diagram, {.samples = samples, .group_style_source = &legend, .selected_sample_ids = &selected});
        benchmark::DoNotOptimize(rendered.points);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_render_tas_with_legend)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// range(0): samples. The file's size is reported beside the time.
void BM_tas_svg_export(benchmark::State& state)
{
    const auto samples = tas_samples(static_cast<int>(state.range(0)));
    const Diagram diagram = bench_diagram();
    // The directory is deleted when this object goes out of scope, so the size has to be read
    // before the function returns.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tas.svg"));
    for (auto _ : state) export_tas_svg(path, {.diagram = &diagram, .samples = samples});
    varonite::bench::report_file_size(state, path);
}
BENCHMARK(BM_tas_svg_export)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_tas_pdf_export(benchmark::State& state)
{
    // The axis titles hold subscripts, drawn as glyph outlines through Qt's fonts.
    if (!QGuiApplication::instance()) {
        // QGuiApplication keeps referring to argc and argv for as long as it lives, hence the
        // statics. The application is not deleted here, so later benchmarks find it through
        // instance().
        static int argc = 1;
        static char name[] = "varonite_bench";
        static char* argv[] = {name, nullptr};
        new QGuiApplication(argc, argv);
    }
    const auto samples = tas_samples(static_cast<int>(state.range(0)));
    const Diagram diagram = bench_diagram();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tas.pdf"));
    for (auto _ : state) export_tas_pdf(path, {.diagram = &diagram, .samples = samples});
    varonite::bench::report_file_size(state, path);
}
BENCHMARK(BM_tas_pdf_export)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

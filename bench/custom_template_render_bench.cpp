// Custom template diagrams: rendering an official Cartesian template with overlays
// (Wilson) and a ternary one (Pearce & Cann Ti-Zr-Y) with 1,000 to 100,000 samples,
// and render + SVG / render + PDF of 10,000 samples (peer script:
// bench/compare_custom_template_export.py).
#include "bench_application.h"
#include "rock_csv.h"

#include <benchmark/benchmark.h>

#include "core/diagram/diagram.h"
#include "custom_templates/template_file.h"
#include "diagrams/custom_template_vector_export.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

using namespace varonite;
using varonite::bench::ensure_application;

namespace {

// Ends with a slash, so file names are appended directly.
const QString kOfficial = QStringLiteral(VARONITE_SOURCE_DIR "/custom_templates/official_templates/");

// Loads the template on the first call and hands out the same object afterwards. The benchmarks
// call it before their loops, which keeps reading the file out of the measured time.
const CustomDiagramTemplate& wilson()
{
    static const CustomDiagramTemplate t = load_template(kOfficial + "wilson_1989_plutonic_rocks_v2.varonite_template");
    return t;
}

const CustomDiagramTemplate& pearce_cann()
{
    static const CustomDiagramTemplate t = load_template(kOfficial + "pearce_cann_1973_ti_zr_y_v1.varonite_template");
    return t;
}

const char* const kGroups[] = {"Lavas", "Dykes", "Tuffs", "Plutons"};

// The same deterministic scatter as bench/compare_custom_template_export.py.
std::vector<SamplePtr> rock_samples(int count)
{
    std::vector<SamplePtr> samples;
    samples.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        Sample s;
        s.sample_id = QStringLiteral("s%1").arg(i);
        s.name = s.sample_id;
        s.group = QString::fromLatin1(kGroups[i % 4]);
        // SiO2 and Ti follow the same sequence and so rise together: sample 1 gets 40 + 7919 *
        // 0.0034 = 66.92 and 3000 + 7919 * 0.9 = 10127.1.
        s.chemistry.insert_or_assign(QStringLiteral("SiO2"), 40.0 + (i * 7919 % 10007) * 0.0034);
        s.chemistry.insert_or_assign(QStringLiteral("Na2O"), 0.5 + (i * 104729 % 10009) * 0.0006);
        s.chemistry.insert_or_assign(QStringLiteral("K2O"), 0.2 + (i * 15485863 % 10037) * 0.0004);
        s.chemistry.insert_or_assign(QStringLiteral("Ti"), 3000.0 + (i * 7919 % 10007) * 0.9);
        s.chemistry.insert_or_assign(QStringLiteral("Zr"), 50.0 + (i * 104729 % 10009) * 0.02);
        s.chemistry.insert_or_assign(QStringLiteral("Y"), 10.0 + (i * 15485863 % 10037) * 0.004);
        samples.push_back(make_sample(std::move(s)));
    }
    return samples;
}

// The diagram carries just an id and a type; the template is passed separately to the render and
// export calls.
Diagram bench_diagram()
{
    return Diagram(DiagramFields{.id = QStringLiteral("bench"), .diagram_type = CUSTOM_TEMPLATE_DIAGRAM_TYPE});
}

// The first argument is the number of samples, the second picks the template: 0 for the Cartesian
// one, 1 for the ternary one.
void BM_render_custom_template(benchmark::State& state)
{
    ensure_application();
    const auto samples = rock_samples(static_cast<int>(state.range(0)));
    const Diagram diagram = bench_diagram();
    const CustomDiagramTemplate& t = state.range(1) == 0 ? wilson() : pearce_cann();
    for (auto _ : state) {
        // The result lives for one iteration, so the time includes freeing it as well as building
        // it.
        RenderedCustomTemplateDiagram rendered = render_custom_template_diagram(diagram, t, {.samples = samples});
        benchmark::DoNotOptimize(rendered.points);
    }
    state.SetComplexityN(state.range(0));
}
// The product of the two lists gives six runs, each sample count with each template.
BENCHMARK(BM_render_custom_template)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->ArgNames({"samples", "ternary"})
    ->Unit(benchmark::kMillisecond);

// Samples, diagram and template are ready before the loop, so an iteration covers the export call
// alone, file writing included.
void BM_custom_template_svg_10000(benchmark::State& state)
{
    ensure_application();
    const auto samples = rock_samples(10000);
    const Diagram diagram = bench_diagram();
    // Removed with its contents when the function returns. The iterations share one path, so files
    // do not pile up during a long run.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("template.svg"));
    const CustomDiagramTemplate& t = state.range(0) == 0 ? wilson() : pearce_cann();
    // The request holds the addresses of the diagram and the template, so both must outlive the
    // call; here they last for the whole loop.
    for (auto _ : state) export_custom_template_svg(path, {.diagram = &diagram, .diagram_template = &t, .samples = samples});
}
BENCHMARK(BM_custom_template_svg_10000)->Arg(0)->Arg(1)->ArgName("ternary")->Unit(benchmark::kMillisecond);

// Same setup as the SVG benchmark with the same samples and templates, so the two times differ by
// the output format alone.
void BM_custom_template_pdf_10000(benchmark::State& state)
{
    ensure_application();
    const auto samples = rock_samples(10000);
    const Diagram diagram = bench_diagram();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("template.pdf"));
    const CustomDiagramTemplate& t = state.range(0) == 0 ? wilson() : pearce_cann();
    for (auto _ : state) export_custom_template_pdf(path, {.diagram = &diagram, .diagram_template = &t, .samples = samples});
}
BENCHMARK(BM_custom_template_pdf_10000)->Arg(0)->Arg(1)->ArgName("ternary")->Unit(benchmark::kMillisecond);

// The three Pearce template pages over the window walk's compilation of {rows}
// analyses: render + SVG of each, written to $VARONITE_EXPORT_DIR when it is set (to
// compare what two builds draw, file by file).
void BM_pearce_templates_svg_of_compilation(benchmark::State& state)
{
    ensure_application();
    QTemporaryDir dir;
    // The CSV is written and imported before the loop, so neither step is part of the reported
    // time.
    const QString csv = bench::write_compilation_csv(dir.filePath(QStringLiteral("compilacion.csv")),
                                              static_cast<int>(state.range(0)));
    // Gathers the samples of all imported datasets into one list, since an export takes a single
    // list whatever number of datasets the import returns.
    std::vector<SamplePtr> samples;
    for (Dataset& dataset : import_geochem_datasets(csv))
        for (const SamplePtr& sample : dataset.samples) samples.push_back(sample);
    // An empty variable counts as unset. The fallback directory disappears at the end of the run,
    // so the drawings can be kept only by setting the variable.
    const QString out = qEnvironmentVariableIsEmpty("VARONITE_EXPORT_DIR") ? dir.path()
                                                                            : qEnvironmentVariable("VARONITE_EXPORT_DIR");
    // Creates missing parent directories too, and does nothing harmful when the directory already
    // exists.
    QDir().mkpath(out);
    const Diagram diagram = bench_diagram();
    for (auto _ : state)
        for (const char* name : {"pearce_cann_1973_ti_zr_y_v1", "pearce_cann_1973_ti_zr_sr_v1", "pearce_1996_nb_y_zr_ti_v1"}) {
            // Loaded inside the loop, so unlike in the benchmarks above, reading the template
            // counts in the time.
            const CustomDiagramTemplate t = load_template(kOfficial + QString::fromLatin1(name) + ".varonite_template");
            // The file name holds the template but not the row count, so runs of both sizes into
            // one export directory write to the same three paths. To keep the drawings of one
            // size, filter the benchmark to that size.
            export_custom_template_svg(out + u'/' + QString::fromLatin1(name) + QStringLiteral(".svg"),
                                       {.diagram = &diagram, .diagram_template = &t, .samples = samples});
        }
}
// One iteration per size, so each template is loaded and exported once and the time is the sum for
// the three.
BENCHMARK(BM_pearce_templates_svg_of_compilation)->Arg(100000)->Arg(1000000)->ArgName("rows")->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

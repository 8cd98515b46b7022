#include "bench_application.h"
#include "export_file_size.h"

#include <benchmark/benchmark.h>

#include "core/diagram/diagram.h"
#include "core/normalization.h"
#include "diagrams/multielement_export.h"
#include "ui/multielement_graphics_view.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cmath>

using namespace varonite;
using varonite::bench::ensure_application;

namespace {

// Patterns falling from La to Lu, each sample scaled by its own factor, in four legend
// categories; bench/compare_multielement_export.py draws the same values. Every 50th
// sample lacks Eu, so line runs and warnings are exercised.
std::vector<SamplePtr> multielement_samples(int count, const QStringList& elements)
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
        const long long k = i;
        const double scale = std::pow(10.0, static_cast<double>(k * 7919 % 10007) * 0.0002);
        for (int e = 0; e < elements.size(); ++e) {
            if (i % 50 == 0 && elements[e] == QLatin1String("Eu")) continue;
            s.chemistry.insert_or_assign(elements[e], scale * (120.0 - 7.5 * e));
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

// range(0): samples; range(1): 0 REE, 1 spider; range(2): 1 with a series cache reused.
void BM_render_multielement(benchmark::State& state)
{
    ensure_application();
    const bool spider = state.range(1) != 0;
    const QStringList elements = spider ? SPIDER_DEFAULT_ELEMENT_ORDER : REE_ELEMENTS;
    const auto samples = multielement_samples(static_cast<int>(state.range(0)), elements);
    const Diagram diagram = bench_diagram(spider ? SPIDER_PRIMITIVE_MANTLE_TYPE : REE_CHONDRITE_TYPE);
    std::optional<MultielementSeriesCache> cache;
    if (state.range(2) != 0)
        cache = build_multielement_series_cache(samples, elements, spider ? PRIMITIVE_MANTLE : C1_CHONDRITE);
    for (auto _ : state) {
        const MultielementRenderOptions options{.samples = samples, .series_cache = cache ? &*cache : nullptr};
        RenderedMultielementDiagram rendered =
            spider ? render_spider_diagram(diagram, options) : render_ree_diagram(diagram, options);
        benchmark::DoNotOptimize(rendered.points);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_render_multielement)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}, {0, 1}})
    ->ArgNames({"samples", "spider", "cached"})
    ->Unit(benchmark::kMillisecond);

// range(0): samples. The file's size is reported beside the time.
void BM_ree_svg_export(benchmark::State& state)
{
    ensure_application();
    const auto samples = multielement_samples(static_cast<int>(state.range(0)), REE_ELEMENTS);
    const Diagram diagram = bench_diagram(REE_CHONDRITE_TYPE);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ree.svg"));
    for (auto _ : state) export_ree_svg(path, {.diagram = &diagram, .samples = samples});
    varonite::bench::report_file_size(state, path);
}
BENCHMARK(BM_ree_svg_export)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ree_pdf_export(benchmark::State& state)
{
    ensure_application();
    const auto samples = multielement_samples(static_cast<int>(state.range(0)), REE_ELEMENTS);
    const Diagram diagram = bench_diagram(REE_CHONDRITE_TYPE);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ree.pdf"));
    for (auto _ : state) export_ree_pdf(path, {.diagram = &diagram, .samples = samples});
    varonite::bench::report_file_size(state, path);
}
BENCHMARK(BM_ree_pdf_export)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The REE page with 10,000 samples: one full view redraw, and one selection change
// (only the halo layer follows).
void BM_ree_view_redraw_10000_samples(benchmark::State& state)
{
    if (!ensure_application()) return state.SkipWithError("needs a QApplication");
    ReeDiagramWidget page;
    page.resize(1400, 900);
    page.set_samples(multielement_samples(10000, REE_ELEMENTS));
    for (auto _ : state) benchmark::DoNotOptimize(page.view->redraw().get());
}
BENCHMARK(BM_ree_view_redraw_10000_samples)->Unit(benchmark::kMillisecond);

void BM_ree_view_selection_change_10000_samples(benchmark::State& state)
{
    if (!ensure_application()) return state.SkipWithError("needs a QApplication");
    ReeDiagramWidget page;
    page.resize(1400, 900);
    const auto samples = multielement_samples(10000, REE_ELEMENTS);
    page.set_samples(samples);
    int step = 0;
    for (auto _ : state) {
        QSet<QString> selection;
        for (int i = step % 7; i < 10000; i += 97) selection.insert(samples[static_cast<std::size_t>(i)]->sample_id);
        ++step;
        page.set_selected_sample_ids(selection);
    }
}
BENCHMARK(BM_ree_view_selection_change_10000_samples)->Unit(benchmark::kMillisecond);

// One live step of a resize drag with 10,000 samples: the width alternates, the series
// and legend caches are kept, and the scene items are moved in place.
void BM_ree_view_resize_step_10000_samples(benchmark::State& state)
{
    if (!ensure_application()) return state.SkipWithError("needs a QApplication");
    ReeDiagramWidget page;
    page.resize(1400, 900);
    page.set_samples(multielement_samples(10000, REE_ELEMENTS));
    MultielementGraphicsView* view = page.view;
    const double width = page.diagram->figure_width;
    int step = 0;
    view->is_interactive_resize_preview = true;
    for (auto _ : state) {
        page.diagram->figure_width = width * (step++ % 2 == 0 ? 1.1 : 1.0);
        benchmark::DoNotOptimize(view->redraw().get());
    }
    view->is_interactive_resize_preview = false;
    if (view->last_redraw_route_reason != QLatin1String("none")) state.SkipWithError("the step was not in place");
}
BENCHMARK(BM_ree_view_resize_step_10000_samples)->Unit(benchmark::kMillisecond);

// Picking on lines only (markers hidden) scans every sample line.
void BM_ree_view_line_pick_10000_samples(benchmark::State& state)
{
    if (!ensure_application()) return state.SkipWithError("needs a QApplication");
    ReeDiagramWidget page;
    page.resize(1400, 900);
    page.set_samples(multielement_samples(10000, REE_ELEMENTS));
    MultielementStyle style = page.style;
    style.show_markers = false;
    page.view->set_style(style);
    const QPoint centre = page.view->viewport()->rect().center();
    for (auto _ : state) benchmark::DoNotOptimize(page.view->_sample_at(centre).get());
}
BENCHMARK(BM_ree_view_line_pick_10000_samples)->Unit(benchmark::kMillisecond);

}  // namespace

#include "bench_application.h"
#include "export_file_size.h"
#include "heap_in_use.h"

#include <benchmark/benchmark.h>

#include "core/diagram/diagram.h"
#include "core/normalization.h"
#include "diagrams/multielement_export.h"
#include "ui/pages/multielement_graphics_view.h"
#include "ui/views/multielement_sample_lines_item.h"
#include "ui/views/sample_batch_item.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QColor>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cmath>
#include <memory>
#include <span>
#include <utility>
#include <vector>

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

// The stroke layer of a REE page on its own: range(0) lines of 14 points, random
// patterns across a plot of 700 x 430 pixels, stroked 2 pixels wide (one look).
void BM_sample_lines_stroke(benchmark::State& state)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    std::vector<QPointF> points;
    std::vector<std::uint32_t> starts;
    std::uint32_t random = 47;
    const auto next = [&random] {
        random = random * 1664525u + 1013904223u;
        return static_cast<double>(random >> 8) / static_cast<double>(1u << 24);
    };
    for (std::size_t line = 0; line < count; ++line) {
        starts.push_back(static_cast<std::uint32_t>(points.size()));
        for (int e = 0; e < 14; ++e) points.emplace_back(25.0 + e * 50.0, 20.0 + 390.0 * next());
    }
    starts.push_back(static_cast<std::uint32_t>(points.size()));
    StrokeCoverage coverage(700, 430);
    for (auto _ : state) {
        coverage.stroke(points, starts, 1.0);
        benchmark::DoNotOptimize(coverage.at(350, 200));
    }
}
BENCHMARK(BM_sample_lines_stroke)->Arg(1000)->Arg(11000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The stroke layer of a spider page at the window's zoom: 100,000 samples in nine
// looks, each pattern broken into runs of 2 to 12 points, random values across a plot
// of 356 x 265 pixels, stroked range(0) hundredths of a pixel wide, so thinner than a
// pixel where the window shows the whole canvas.
void BM_sample_lines_thin_looks(benchmark::State& state)
{
    const int width = 356, height = 265, slots = 28;
    std::vector<Point> points;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> spans;
    std::uint32_t random = 91;
    const auto next = [&random] {
        random = random * 1664525u + 1013904223u;
        return static_cast<double>(random >> 8) / static_cast<double>(1u << 24);
    };
    std::vector<std::vector<std::size_t>> lines_of_look(9);
    for (int sample = 0; sample < 100000; ++sample) {
        for (int e = 0; e < slots;) {
            const int count = std::min(slots - e, 2 + static_cast<int>(next() * 11.0));
            lines_of_look[static_cast<std::size_t>(sample % 9)].push_back(spans.size());
            spans.emplace_back(static_cast<std::uint32_t>(points.size()), static_cast<std::uint32_t>(count));
            for (int i = 0; i < count; ++i, ++e)
                points.push_back({6.0 + e * (width - 12.0) / (slots - 1), 30.0 + (height - 60.0) * next()});
            e += 1;
        }
    }
    std::vector<StrokeCoverage::StrokeLook> looks(9);
    for (std::size_t k = 0; k < looks.size(); ++k) {
        StrokeCoverage::StrokeLook& look = looks[k];
        look.half_width = static_cast<double>(state.range(0)) / 200.0;
        look.color = QColor::fromHsv(static_cast<int>(k) * 40, 200, 200);
        for (std::size_t index : lines_of_look[k]) {
            const std::span<const Point> line(points.data() + spans[index].first, spans[index].second);
            float top = INFINITY, bottom = -INFINITY;
            for (const Point& p : line) {
                top = std::min(top, static_cast<float>(p.y));
                bottom = std::max(bottom, static_cast<float>(p.y));
            }
            look.lines.push_back(line);
            look.rows.emplace_back(top, bottom);
        }
    }
    QImage layer(width, height, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        layer.fill(Qt::transparent);
        StrokeCoverage(width, height).paint_looks(looks, layer);
        benchmark::DoNotOptimize(layer.pixel(width / 2, height / 2));
    }
}
BENCHMARK(BM_sample_lines_thin_looks)->Arg(80)->Arg(101)->Arg(102)->Arg(104)->Arg(106)->Arg(108)->Arg(150)->Arg(300)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same nine looks laid line over line in the order the samples come (as the view
// lays opaque looks of one width), against range(0) as above.
void BM_sample_lines_stacked_looks(benchmark::State& state)
{
    const int width = 356, height = 265, slots = 28;
    std::vector<Point> points;
    std::vector<StrokeCoverage::StackedLine> lines;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> spans;
    std::vector<std::uint32_t> look_of;
    std::uint32_t random = 91;
    const auto next = [&random] {
        random = random * 1664525u + 1013904223u;
        return static_cast<double>(random >> 8) / static_cast<double>(1u << 24);
    };
    for (int sample = 0; sample < 100000; ++sample) {
        for (int e = 0; e < slots;) {
            const int count = std::min(slots - e, 2 + static_cast<int>(next() * 11.0));
            look_of.push_back(static_cast<std::uint32_t>(sample % 9));
            spans.emplace_back(static_cast<std::uint32_t>(points.size()), static_cast<std::uint32_t>(count));
            for (int i = 0; i < count; ++i, ++e)
                points.push_back({6.0 + e * (width - 12.0) / (slots - 1), 30.0 + (height - 60.0) * next()});
            e += 1;
        }
    }
    for (std::size_t index = 0; index < spans.size(); ++index) {
        const std::span<const Point> line(points.data() + spans[index].first, spans[index].second);
        lines.push_back({line, look_of[index]});
    }
    std::vector<StrokeCoverage::StrokeLook> looks(9);
    for (std::size_t k = 0; k < looks.size(); ++k) {
        looks[k].half_width = static_cast<double>(state.range(0)) / 200.0;
        looks[k].color = QColor::fromHsv(static_cast<int>(k) * 40, 200, 200);
    }
    QImage layer(width, height, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        layer.fill(Qt::transparent);
        StrokeCoverage(width, height).paint_stacked(looks, lines, layer);
        benchmark::DoNotOptimize(layer.pixel(width / 2, height / 2));
    }
}
BENCHMARK(BM_sample_lines_stacked_looks)->Arg(80)->Arg(101)->Arg(150)->Arg(300)->Unit(benchmark::kMillisecond)->UseRealTime();

// The process's user and system time so far, every thread's, in milliseconds: the work
// a step does on every core, which a busy machine stretches less than its wall time.
std::pair<double, double> process_cpu_ms()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return {ms(usage.ru_utime), ms(usage.ru_stime)};
}

// Samples as the rock CSV of the window walk holds them: 25 trace elements (no Cs, K
// or Ti, so each spider pattern breaks into runs and every sample carries a warning),
// nine groups. Sparse: 30 % of the trace cells left empty, at random, as compilations
// hold them, so that the samples leave out different elements.
std::vector<SamplePtr> rock_samples(int count, bool sparse = false)
{
    std::uint32_t random = 17;
    static const char* traces[] = {"Rb", "Sr", "Ba", "Y",  "Zr", "Nb", "Th", "U",  "La", "Ce", "Pr", "Nd", "Sm",
                                   "Eu", "Gd", "Tb", "Dy", "Ho", "Er", "Tm", "Yb", "Lu", "Hf", "Ta", "Pb"};
    std::vector<SamplePtr> samples;
    samples.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        Sample s;
        s.sample_id = QStringLiteral("R-%1").arg(i);
        s.name = s.sample_id;
        s.group = QStringLiteral("G%1").arg(i % 9);
        for (int t = 0; t < 25; ++t) {
            random = random * 1664525u + 1013904223u;
            if (sparse && (random >> 8) % 10 < 3) continue;
            s.chemistry.insert_or_assign(QString::fromLatin1(traces[t]),
                                         0.5 + 200.0 * static_cast<double>((i * 7919 + t * 104729) % 10007) /
                                                   10007.0 / (1 + t % 7));
        }
        samples.push_back(make_sample(std::move(s)));
    }
    return samples;
}

// Runs the event loop until nothing happened for 50 ms; the time of the last event
// handled, or -1 when still busy after 10 s.
double ms_until_idle()
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    Clock::time_point last = start;
    auto since = [](Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); };
    while (since(last) < 50.0) {
        if (since(start) > 10000.0) return -1.0;
        if (QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents)) last = Clock::now();
        else QThread::msleep(1);
    }
    return std::chrono::duration<double, std::milli>(last - start).count();
}

// The spider series of 100,000 rock samples, full or sparse: the normalisation every
// render without a series cache starts with. CPU time of every thread, user and system.
void BM_spider_series_cache(benchmark::State& state)
{
    const auto samples = rock_samples(100000, state.range(0) != 0);
    const QStringList elements = spider_diagram_elements(nullptr);
    double user = 0.0, system = 0.0;
    for (auto _ : state) {
        const auto [user_before, system_before] = process_cpu_ms();
        MultielementSeriesCache cache = build_multielement_series_cache(samples, elements, PRIMITIVE_MANTLE);
        benchmark::DoNotOptimize(cache.series.data());
        cache = {};
        const auto [user_after, system_after] = process_cpu_ms();
        user += user_after - user_before;
        system += system_after - system_before;
    }
    state.counters["user_ms"] = benchmark::Counter(user, benchmark::Counter::kAvgIterations);
    state.counters["sys_ms"] = benchmark::Counter(system, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_spider_series_cache)->ArgName("sparse")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A page's first show with 100,000 rock samples, as a tab of the window would show it:
// the samples are handed over while the page is hidden, then it is shown. Reports the
// call, the time until the event loop is idle, and the heap the shown page holds.
// range(0): samples; range(1): 0 REE, 1 spider; range(2): the page's width, 1366 (a
// full screen: lines over a pixel wide) or 900 (a tab of the window beside its panels:
// the plot is drawn at about half size and its lines are thinner than a pixel).
void BM_multielement_page_first_show(benchmark::State& state)
{
    if (!ensure_application()) return state.SkipWithError("needs a QApplication");
    const auto samples = rock_samples(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const double heap_before = varonite::bench::heap_in_use_bytes();
        std::unique_ptr<MultielementDiagramWidget> page;
        if (state.range(1) != 0) page = std::make_unique<SpiderDiagramWidget>();
        else page = std::make_unique<ReeDiagramWidget>();
        page->resize(static_cast<int>(state.range(2)), state.range(2) >= 1366 ? 768 : 520);
        const auto [user_before, system_before] = process_cpu_ms();
        const auto render_started = std::chrono::steady_clock::now();
        page->set_samples(samples);
        const auto [user_rendered, system_rendered] = process_cpu_ms();
        const auto started = std::chrono::steady_clock::now();
        page->show();
        const double call = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        const double idle = ms_until_idle();
        const auto [user_after, system_after] = process_cpu_ms();
        // The samples handed over (the render and the scene built), then the first show
        // until idle (the paint); CPU time of every thread, user and system.
        state.counters["samples_set_ms"] = std::chrono::duration<double, std::milli>(started - render_started).count();
        state.counters["samples_set_user_ms"] = user_rendered - user_before;
        state.counters["samples_set_sys_ms"] = system_rendered - system_before;
        state.counters["shown_user_ms"] = user_after - user_rendered;
        state.counters["shown_sys_ms"] = system_after - system_rendered;
        state.counters["show_ms"] = call;
        state.counters["until_idle_ms"] = idle < 0 ? -1.0 : call + idle;
        state.counters["heap_MB"] = (varonite::bench::heap_in_use_bytes() - heap_before) / 1048576.0;
        // The marker layer's own paint and how many stamps it laid.
        for (QGraphicsItem* item : page->view->scene()->items()) {
            const auto* layer = dynamic_cast<const SampleBatchItem*>(item);
            if (!layer || layer->marker_count() == 0) continue;
            state.counters["marker_paint_ms"] = layer->last_paint_seconds * 1000.0;
            state.counters["markers_stamped"] = static_cast<double>(layer->last_stamped_count);
        }
    }
}
BENCHMARK(BM_multielement_page_first_show)
    ->ArgsProduct({{100000}, {0, 1}, {1366, 900}})
    ->ArgNames({"samples", "spider", "width"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);


// A selection change on a shown REE page of 100,000 rock samples, painted: the halos
// change, the kept line and marker layers are laid again.
void BM_ree_page_selection_repaint_100000_samples(benchmark::State& state)
{
    if (!ensure_application()) return state.SkipWithError("needs a QApplication");
    const auto samples = rock_samples(100000);
    ReeDiagramWidget page;
    page.resize(1366, 768);
    page.set_samples(samples);
    page.show();
    ms_until_idle();
    int step = 0;
    for (auto _ : state) {
        QSet<QString> selection;
        for (int i = step % 7; i < 100000; i += 997) selection.insert(samples[static_cast<std::size_t>(i)]->sample_id);
        ++step;
        page.set_selected_sample_ids(selection);
        page.view->viewport()->repaint();
    }
}
BENCHMARK(BM_ree_page_selection_repaint_100000_samples)->Unit(benchmark::kMillisecond);

// The first hit test on a marker layer of 2.5 million markers (a spider page of 100,000
// samples): the layer builds its search index then. Each round sets one of two marker
// lists (untimed), so every timed hit test finds the index to be built.
void BM_marker_layer_first_hit_test(benchmark::State& state)
{
    if (!ensure_application()) return state.SkipWithError("needs a QApplication");
    std::vector<RenderPoint> looks(9);
    for (std::size_t i = 0; i < looks.size(); ++i) {
        looks[i].shape = i % 2 ? QStringLiteral("circle") : QStringLiteral("square");
        looks[i].radius = 3.0;
        looks[i].fill_color = QColor::fromHsv(static_cast<int>(i) * 40, 200, 200).name();
    }
    std::vector<LookedMarker> lists[2];
    for (int list = 0; list < 2; ++list) {
        lists[list].reserve(2500000);
        for (std::uint32_t i = 0; i < 2500000; ++i)
            lists[list].push_back({QPointF(40.0 + (i * 7919u % 100003u) * 0.01 + list * 0.5,
                                           30.0 + (i * 104729u % 65537u) * 0.01),
                                   i / 25u % 9u});
    }
    SampleBatchItem layer({}, {}, Rect{0.0, 0.0, 1100.0, 720.0});
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        layer.set_looked_markers(looks, lists[round++ % 2], Rect{0.0, 0.0, 1100.0, 720.0});
        state.ResumeTiming();
        benchmark::DoNotOptimize(layer.marker_at(QPointF(500.0, 300.0), 1.0));
    }
}
BENCHMARK(BM_marker_layer_first_hit_test)->Unit(benchmark::kMillisecond)->UseRealTime();

// The marker layer of a spider page of 100,000 samples as the view paints it into its
// device cache: 2.8 million markers in nine looks on 28 element columns, stamped in
// strips on threads over a 900 x 520 viewport.
void BM_marker_layer_stamped_in_strips(benchmark::State& state)
{
    if (!ensure_application()) return state.SkipWithError("needs a QApplication");
    std::vector<RenderPoint> looks(9);
    for (std::size_t i = 0; i < looks.size(); ++i) {
        looks[i].kind = "sample";
        looks[i].shape = i % 2 ? QStringLiteral("circle") : QStringLiteral("square");
        looks[i].radius = 2.5;
        looks[i].fill_color = QColor::fromHsv(static_cast<int>(i) * 40, 200, 200).name();
        looks[i].edge_color = QStringLiteral("#111827");
        looks[i].edge_width = 0.5;
        looks[i].opacity = 1.0;
    }
    const Rect bounds{0.0, 0.0, 900.0, 520.0};
    std::vector<LookedMarker> markers;
    markers.reserve(2800000);
    std::uint32_t random = 29;
    for (std::uint32_t sample = 0; sample < 100000; ++sample) {
        double y = 120.0;
        for (int e = 0; e < 28; ++e) {
            random = random * 1664525u + 1013904223u;
            y = std::clamp(y + (static_cast<double>(random >> 8) / (1u << 24) - 0.5) * 60.0, 20.0, 500.0);
            markers.push_back({QPointF(20.0 + e * 31.0, y), sample % 9u});
        }
    }
    QGraphicsScene scene;
    auto* layer = new SampleBatchItem({}, {}, bounds);
    layer->set_looked_markers(looks, std::move(markers), bounds);
    layer->setCacheMode(QGraphicsItem::DeviceCoordinateCache);
    scene.addItem(layer);
    QGraphicsView view(&scene);
    view.resize(904, 524);
    view.setSceneRect(0.0, 0.0, 900.0, 520.0);
    for (auto _ : state) {
        layer->update();
        benchmark::DoNotOptimize(view.viewport()->grab());
    }
    state.counters["on_threads"] = layer->last_stamped_on_threads ? 1.0 : 0.0;
    state.counters["stamped"] = static_cast<double>(layer->last_stamped_count);
}
BENCHMARK(BM_marker_layer_stamped_in_strips)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

#include "bench_application.h"

#include <benchmark/benchmark.h>

#include "ui/pages/matrix_xy_graphics_view.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace varonite;

namespace {

std::vector<SamplePtr> page_samples(int count)
{
    static const char* const groups[] = {"Lavas", "Dykes", "Tuffs", "Plutons"};
    struct Spread {
        const char* name;
        double base;
        double step;
        int prime;
    };
    static const Spread spreads[] = {
        {"SiO2", 45.0, 0.003, 10007}, {"TiO2", 0.1, 0.0002, 9973}, {"Al2O3", 12.0, 0.0007, 9967},
        {"FeO", 0.5, 0.0009, 9949},   {"Fe2O3", 0.2, 0.0004, 9941}, {"MnO", 0.01, 0.00002, 9931},
        {"MgO", 0.1, 0.0008, 10009},  {"CaO", 0.3, 0.0009, 9929},   {"Na2O", 2.0, 0.0003, 9923},
        {"K2O", 1.0, 0.0005, 9907},   {"P2O5", 0.01, 0.00005, 9901},
    };
    std::vector<SamplePtr> samples;
    samples.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        Sample s;
        s.sample_id = QStringLiteral("S%1").arg(i);
        s.name = s.sample_id;
        s.group = QString::fromLatin1(groups[i % 4]);
        for (const Spread& spread : spreads)
            s.chemistry.insert_or_assign(QString::fromLatin1(spread.name),
                                         spread.base + (static_cast<long long>(i) * 7919 % spread.prime) * spread.step);
        samples.push_back(make_sample(std::move(s)));
    }
    return samples;
}

void paint_frame(MatrixXYDiagramWidget& page)
{
    static QImage* image = new QImage;
    const QSize size = page.view->viewport()->size();
    if (image->size() != size) *image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(image);
    page.view->render(&painter, QRectF(QPointF(0, 0), QSizeF(size)), page.view->viewport()->rect());
}

// A Harker page with its samples, shown and painted once.
struct HarkerBenchPage {
    explicit HarkerBenchPage(int count)
    {
        page.resize(1400, 900);
        page.show();
        QCoreApplication::processEvents();
        page.set_samples(page_samples(count));
        QCoreApplication::processEvents();
        paint_frame(page);
    }
    QApplication* application = &varonite::bench::bench_application();  // before the page
    HarkerMatrixDiagramWidget page;
};

}  // namespace

// A full redraw (render and scene rebuild) until the frame is painted.
static void BM_matrix_page_redraw(benchmark::State& state)
{
    HarkerBenchPage bench(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        bench.page.view->redraw();
        paint_frame(bench.page);
    }
    state.SetLabel(std::to_string(bench.page.view->rendered_sample_points().size()) + " markers");
}
BENCHMARK(BM_matrix_page_redraw)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The same after a marker-size change: every marker is drawn anew, so the batched layer
// is refilled and its stamps made again.
static void BM_matrix_page_redraw_marker_change(benchmark::State& state)
{
    HarkerBenchPage bench(static_cast<int>(state.range(0)));
    DiagramStyle& style = bench.page.diagram->diagram_style();
    const double size = style.marker_size;
    int step = 0;
    for (auto _ : state) {
        style.marker_size = size + (++step % 2) * 0.5;
        bench.page.view->redraw();
        paint_frame(bench.page);
    }
    style.marker_size = size;
}
BENCHMARK(BM_matrix_page_redraw_marker_change)->Arg(10000)->Unit(benchmark::kMillisecond);

// Selecting 1,000 of the samples and clearing again: rings only, painted.
static void BM_matrix_page_select_1000(benchmark::State& state)
{
    HarkerBenchPage bench(10000);
    QSet<QString> chosen;
    for (int i = 0; i < 1000; ++i) chosen.insert(QStringLiteral("S%1").arg(i * 7));
    bool on = false;
    for (auto _ : state) {
        on = !on;
        bench.page.set_selected_sample_ids(on ? chosen : QSet<QString>{});
        paint_frame(bench.page);
    }
}
BENCHMARK(BM_matrix_page_select_1000)->Unit(benchmark::kMillisecond);

// One live-resize preview step of the canvas grip (cached panel data and legend).
static void BM_matrix_page_resize_step(benchmark::State& state)
{
    HarkerBenchPage bench(10000);
    MatrixXYGraphicsView* view = bench.page.view;
    int step = 0;
    for (auto _ : state) {
        view->diagram->figure_width = 24.0 + (++step % 2) * 0.5;
        view->_render_resize_state(true);
        paint_frame(bench.page);
    }
}
BENCHMARK(BM_matrix_page_resize_step)->Unit(benchmark::kMillisecond);

// A matrix page made, shown and painted for the first time: range(0) picks the page
// (Harker, Fenner, Whalen, Frost 2001, Frost & Frost 2008, Pearce granite), range(1)
// the number of samples (0 is the empty page, whose reference lines and labels remain).
static void BM_matrix_page_first_show(benchmark::State& state)
{
    QApplication* application = &varonite::bench::bench_application();
    (void)application;
    const std::vector<SamplePtr> samples = page_samples(static_cast<int>(state.range(1)));
    auto make_page = [](std::int64_t which) -> std::unique_ptr<MatrixXYDiagramWidget> {
        switch (which) {
        case 0: return std::make_unique<HarkerMatrixDiagramWidget>();
        case 1: return std::make_unique<FennerMatrixDiagramWidget>();
        case 2: return std::make_unique<WhalenMatrixDiagramWidget>();
        case 3: return std::make_unique<Frost2001MatrixDiagramWidget>();
        case 4: return std::make_unique<FrostFrost2008MatrixDiagramWidget>();
        default: return std::make_unique<Pearce1984GraniteMatrixDiagramWidget>();
        }
    };
    for (auto _ : state) {
        std::unique_ptr<MatrixXYDiagramWidget> page = make_page(state.range(0));
        page->resize(1366, 768);
        if (!samples.empty()) page->set_samples(samples);
        page->show();
        QCoreApplication::processEvents();
        paint_frame(*page);
    }
}
BENCHMARK(BM_matrix_page_first_show)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 100000}})
    ->Unit(benchmark::kMillisecond);

#include "bench_application.h"

#include <benchmark/benchmark.h>

#include "core/diagram/diagram.h"
#include "diagrams/axis_titles.h"
#include "diagrams/resize_handle.h"
#include "diagrams/text_metrics.h"
#include "diagrams/xy_rendering.h"
#include "ui/views/resizable_diagram_view.h"

#include <QApplication>
#include <QGraphicsEllipseItem>
#include <QGraphicsScene>

#include <cstdlib>
#include <memory>

using namespace varonite;
using varonite::bench::bench_application;

namespace {

// A TAS-sized record: 10,000 sample markers, the field boundaries, field labels, the
// axis titles and a legend, drawn the way the diagram views draw them.
std::shared_ptr<RenderedDiagram> tas_like_record(const Diagram& diagram)
{
    auto record = std::make_shared<RenderedDiagram>();
    const double width = diagram.figure_width * DISPLAY_UNITS_PER_CM;
    const double height = diagram.figure_height * DISPLAY_UNITS_PER_CM;
    record->original_diagram_canvas_bounds = Rect{0.0, 0.0, width, height};
    record->legend_bounds = Rect{width + 10.0, 20.0, width + 150.0, 220.0};
    record->extended_canvas_bounds = Rect{0.0, 0.0, width + 160.0, height};
    record->resize_handle_position = resize_handle_geometry(record->original_diagram_canvas_bounds).first;
    const QString kind = QStringLiteral("sample");
    const QString fill = QStringLiteral("#dc2626");
    const QString edge = QStringLiteral("#111827");
    const QString shape = QStringLiteral("circle");
    for (int i = 0; i < 10000; ++i) {
        const Point position{60.0 + (i % 100) * 7.5, 40.0 + (i / 100) * 5.5};
        record->points.push_back(
            RenderPoint{kind, QStringLiteral("s-%1").arg(i), position, 4.0, fill, edge, 1.0, shape});
    }
    for (int i = 0; i < 40; ++i) {
        record->lines.push_back(RenderLine{QStringLiteral("boundary"), {60.0 + i * 18.0, 40.0},
                                           {80.0 + i * 17.0, 600.0}, QStringLiteral("#000000"), 1.0});
    }
    for (int i = 0; i < 15; ++i) {
        RenderText label;
        label.kind = QStringLiteral("field_label");
        label.text = QStringLiteral("Field %1").arg(i);
        label.position = {80.0 + i * 45.0, 300.0};
        label.font_size = 9.0;
        label.anchor = QStringLiteral("center");
        record->texts.push_back(label);
    }
    record->texts.push_back(axis_title_text(X_AXIS_TITLE, QStringLiteral("SiO2 (wt%)"), {width / 2.0, height - 20.0},
                                            diagram.diagram_style(), record->original_diagram_canvas_bounds,
                                            QStringLiteral("#000000"), QStringLiteral("Arial"), 10.0, false,
                                            QStringLiteral("center")));
    return record;
}

class BenchDiagramView : public ResizableDiagramGraphicsViewMixin {
public:
    explicit BenchDiagramView(Diagram& diagram) : _diagram(diagram)
    {
        auto* own_scene = new QGraphicsScene(this);
        // Items are rebuilt on every redraw: a spatial index would be rebuilt with them.
        own_scene->setItemIndexMethod(QGraphicsScene::NoIndex);
        setScene(own_scene);
        resize(1000, 800);
        initialize_diagram_resize(diagram);
        redraw();
    }

    RenderedDiagramPtr redraw() override
    {
        scene()->clear();
        _clear_axis_title_items();
        std::shared_ptr<RenderedDiagram> record = tas_like_record(_diagram);
        _rendered = record;
        _rendered_points = record->points.values();
        set_rendered_canvas(*record);
        const double scale = current_view_scale();
        for (const RenderLine& line : record->lines) {
            scene()->addLine(QLineF(line.start.x, line.start.y, line.end.x, line.end.y), QPen(QColor(line.color)));
        }
        for (const RenderPoint& point : record->points) {
            const double r = point.radius / scale;
            auto* marker = scene()->addEllipse(QRectF(point.position.x - r, point.position.y - r, 2 * r, 2 * r),
                                               QPen(QColor(point.edge_color)), QBrush(QColor(point.fill_color)));
            marker->setToolTip(point.sample_id);
        }
        for (const RenderText& text : record->texts) {
            auto* item = scene()->addSimpleText(text.text);
            item->setPos(text.position.x, text.position.y);
            _register_axis_title_item(item, text);
        }
        _add_diagram_resize_handle(*record);
        return record;
    }

    void drag_grip(int step)
    {
        _continue_diagram_resize(_grip + QPoint(step % 50, step % 30));
    }

    void start_grip_drag()
    {
        _grip = mapFromScene(QPointF(_rendered->resize_handle_position.x, _rendered->resize_handle_position.y));
        _begin_diagram_resize(_grip);
    }

private:
    Diagram& _diagram;
    QPoint _grip;
};

}  // namespace

// One full redraw of a view holding 10,000 samples: render record, scene rebuild.
static void BM_diagram_view_redraw_10k_samples(benchmark::State& state)
{
    bench_application();
    Diagram diagram(DiagramFields{.id = QStringLiteral("bench"), .diagram_type = QStringLiteral("tas")});
    BenchDiagramView view(diagram);
    for (auto _ : state) {
        benchmark::DoNotOptimize(view.redraw().get());
        // The event loop runs between two pointer moves; it polishes the new items, so
        // the next clear does not search a list of 10,000 unpolished ones.
        QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_diagram_view_redraw_10k_samples)->Unit(benchmark::kMillisecond);

// One grip move that is due a live preview (the throttle interval has passed): the
// size update and the preview redraw together must fit inside the 20 ms interval.
static void BM_diagram_view_resize_preview_step_10k_samples(benchmark::State& state)
{
    bench_application();
    Diagram diagram(DiagramFields{.id = QStringLiteral("bench"), .diagram_type = QStringLiteral("tas")});
    BenchDiagramView view(diagram);
    view.resize_preview_interval_ms = 0;  // every move redraws, as a move after the interval does
    view.start_grip_drag();
    int step = 0;
    for (auto _ : state) {
        view.drag_grip(++step);
        QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_diagram_view_resize_preview_step_10k_samples)->Unit(benchmark::kMillisecond);

// ---- the real TAS page, painted offscreen ---------------------------------------------

#include "core/sample.h"
#include "ui/pages/tas_graphics_view.h"

#include <QDoubleSpinBox>
#include <QImage>
#include <QPainter>

#include <malloc.h>

namespace {

std::vector<SamplePtr> tas_bench_samples(int count)
{
    std::vector<SamplePtr> samples;
    samples.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        Sample s;
        s.sample_id = QStringLiteral("s-%1").arg(i);
        s.name = s.sample_id;
        s.group = QStringLiteral("Group %1").arg(i % 6);
        // Spread over the field with a cheap deterministic sequence.
        const double u = static_cast<double>((i * 7919) % 10007) / 10007.0;
        const double v = static_cast<double>((i * 104729) % 10009) / 10009.0;
        s.chemistry.insert_or_assign(QStringLiteral("SiO2"), 38.0 + 38.0 * u);
        s.chemistry.insert_or_assign(QStringLiteral("Na2O"), 0.5 + 7.0 * v);
        s.chemistry.insert_or_assign(QStringLiteral("K2O"), 0.2 + 4.0 * u * v);
        samples.push_back(make_sample(std::move(s)));
    }
    return samples;
}

// Paints what the viewport shows now, as the window system would on the next frame.
void paint_frame(TasDiagramWidget& page)
{
    // Kept for the whole run (never destroyed after the application).
    static QImage* image = new QImage;
    const QSize size = page.view->viewport()->size();
    if (image->size() != size) *image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(image);
    page.view->render(&painter, QRectF(QPointF(0, 0), QSizeF(size)), page.view->viewport()->rect());
}

struct TasBenchPage {
    explicit TasBenchPage(int count)
    {
        page.resize(1400, 900);
        page.show();
        QCoreApplication::processEvents();
        page.set_samples(tas_bench_samples(count));
        QCoreApplication::processEvents();
        paint_frame(page);
    }
    QApplication& application = bench_application();  // before the page
    TasDiagramWidget page;
};

long long heap_in_use() { return static_cast<long long>(mallinfo2().uordblks); }

}  // namespace

// A common-style change (marker size) until the frame is painted.
static void BM_tas_page_style_change(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    TasBenchPage bench(count);
    int step = 0;
    for (auto _ : state) {
        bench.page.marker_size_spin->setValue((++step % 2) ? 5.0 : 4.5);
        QCoreApplication::processEvents();
        paint_frame(bench.page);
    }
    state.SetComplexityN(count);
}
BENCHMARK(BM_tas_page_style_change)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// One zoom step of the wheel or the zoom bar until the frame is painted.
static void BM_tas_page_zoom_step(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    TasBenchPage bench(count);
    int step = 0;
    for (auto _ : state) {
        bench.page.view->zoom_by_factor((++step % 2) ? ZOOM_STEP_FACTOR : 1.0 / ZOOM_STEP_FACTOR);
        QCoreApplication::processEvents();
        paint_frame(bench.page);
    }
    state.SetComplexityN(count);
}
BENCHMARK(BM_tas_page_zoom_step)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Selecting a tenth of the samples (alternating with another tenth) until painted.
static void BM_tas_page_select_tenth(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    TasBenchPage bench(count);
    QSet<QString> first;
    QSet<QString> second;
    for (int i = 0; i < count; i += 10) {
        first.insert(QStringLiteral("s-%1").arg(i));
        second.insert(QStringLiteral("s-%1").arg(i + 1));
    }
    int step = 0;
    for (auto _ : state) {
        bench.page.set_selected_sample_ids((++step % 2) ? first : second);
        QCoreApplication::processEvents();
        paint_frame(bench.page);
    }
    state.SetComplexityN(count);
}
BENCHMARK(BM_tas_page_select_tenth)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Opening a page with the samples until its first frame is painted; the counter
// reports what the page's scene and records hold per sample.
static void BM_tas_page_first_paint(benchmark::State& state)
{
    bench_application();
    const int count = static_cast<int>(state.range(0));
    const std::vector<SamplePtr> samples = tas_bench_samples(count);
    double bytes_per_sample = 0.0;
    for (auto _ : state) {
        TasDiagramWidget page;
        page.resize(1400, 900);
        page.show();
        QCoreApplication::processEvents();
        const long long before = heap_in_use();
        page.set_samples(samples);
        QCoreApplication::processEvents();
        paint_frame(page);
        bytes_per_sample = static_cast<double>(heap_in_use() - before) / count;
    }
    state.counters["scene_bytes_per_sample"] = bytes_per_sample;
    state.SetComplexityN(count);
}
BENCHMARK(BM_tas_page_first_paint)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);

/*
 * Times three pieces of drawing work without opening a window: filling point records, tracing
 * marker outlines and laying out a legend. Inputs are built before each timed loop, so the loops
 * measure the work and the containers it fills. Results go to DoNotOptimize so the compiler cannot
 * drop the calls, and the two marker benchmarks also report a rate per marker.
 */
#include <benchmark/benchmark.h>

#include "core/diagram/diagram_style.h"
#include "diagrams/legend_rendering.h"
#include "diagrams/markers.h"
#include "diagrams/render_primitives.h"
#include "diagrams/xy_rendering.h"

#include <vector>

using namespace varonite;

// A renderer's sample layer: 100,000 markers placed through the Cartesian transform.
// Kinds, colours and shapes are shared texts, so each point costs only its record.
static void BM_build_100k_render_points(benchmark::State& state)
{
    // The axis ranges enclose every generated point: x reaches 99.9 of 100 and y 49.9 of 50.
    const XYPlotSpec spec{XYAxisSpec{QStringLiteral("x"), 0.0, 100.0}, XYAxisSpec{QStringLiteral("y"), 0.0, 50.0}};
    const Rect plot = xy_plot_rect(864.0, 662.4);
    const QString kind = QStringLiteral("sample");
    const QString fill = QStringLiteral("#dc2626");
    const QString edge = QStringLiteral("#111827");
    const QString shape = QStringLiteral("triangle_up");
    std::vector<QString> ids;
    ids.reserve(100000);
    for (int i = 0; i < 100000; ++i) ids.push_back(QStringLiteral("s-%1").arg(i));
    for (auto _ : state) {
        // Created anew each round, so its allocation and release are timed; reserving first keeps
        // regrowth out of the figure.
        std::vector<RenderPoint> points;
        points.reserve(ids.size());
        for (size_t i = 0; i < ids.size(); ++i) {
            // Point 1234 lies at x = 234 * 0.1 = 23.4 and y = 234 * 0.1 = 23.4; the positions
            // repeat every 1000 points.
            const Point scene = data_to_scene_xy({double(i % 1000) * 0.1, double(i % 500) * 0.1}, spec, plot);
            points.push_back(RenderPoint{kind, ids[i], scene, 4.0, fill, edge, 1.0, shape});
        }
        benchmark::DoNotOptimize(points.data());
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_build_100k_render_points)->Unit(benchmark::kMillisecond);

// What a writer does for each drawn marker.
static void BM_marker_outlines_100k(benchmark::State& state)
{
    const QString shapes[] = {QStringLiteral("triangle_up"), QStringLiteral("star_hollow"), QStringLiteral("x"),
                              QStringLiteral("circle")};
    for (auto _ : state) {
        size_t vertices = 0;
        for (int i = 0; i < 100000; ++i) {
            // The shapes take turns, so each gets 25,000 of the 100,000 markers.
            const QString& shape = shapes[i % 4];
            // Both outline functions run for every shape, and the summed sizes keep their results
            // in use.
            vertices += marker_polygon(shape, {double(i), 10.0}, 4.0).size();
            vertices += marker_segments(shape, {double(i), 10.0}, 4.0).size();
        }
        benchmark::DoNotOptimize(vertices);
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_marker_outlines_100k)->Unit(benchmark::kMillisecond);

// A large legend split into the maximum number of columns.
static void BM_legend_layout_500_rows_20_columns(benchmark::State& state)
{
    std::vector<RenderLegendEntry> rows;
    // Gives 50 headers and 500 categories, 550 entries in all.
    for (int g = 0; g < 50; ++g) {
        const QString group = QStringLiteral("Suite %1").arg(g);
        rows.push_back(RenderLegendEntry::header(group));
        for (int i = 0; i < 10; ++i) {
            RenderLegendEntry entry;
            entry.label = QStringLiteral("Category %1-%2").arg(g).arg(i);
            entry.fill_color = QStringLiteral("#16a34a");
            entry.edge_color = QStringLiteral("#000000");
            entry.shape = QStringLiteral("square");
            entry.supergroup_label = group;
            rows.push_back(entry);
        }
    }
    DiagramStyle style;
    style.legend_columns = 20;
    for (auto _ : state) benchmark::DoNotOptimize(legend_layout(rows, style));
}
BENCHMARK(BM_legend_layout_500_rows_20_columns)->Unit(benchmark::kMillisecond);

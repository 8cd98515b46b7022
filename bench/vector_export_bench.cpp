/*
 * Times the SVG and PDF exporters on one synthetic plot held in memory. Each benchmark builds the
 * plot and its temporary directory before its loop, so that work stays outside the timing, and
 * every iteration writes to the same path again. The directory and its file go away when the
 * benchmark function returns.
 */
#include <benchmark/benchmark.h>

#include "diagrams/vector_export.h"

#include <QDir>
#include <QTemporaryDir>

using namespace varonite;

namespace {

// A plot of 10,000 sample markers in four colours with a frame, the shape of what
// the exporters write for a large data set.
RenderedDiagram ten_thousand_markers()
{
    RenderedDiagram rendered;
    rendered.width = 864;
    rendered.height = 662.4;
    rendered.extended_canvas_bounds = {0, 0, 864, 662.4};
    static const QString colours[] = {QStringLiteral("#2563eb"), QStringLiteral("#dc2626"), QStringLiteral("#16a34a"),
                                      QStringLiteral("#9333ea")};
    rendered.points.reserve(10000);
    for (int i = 0; i < 10000; ++i) {
        RenderPoint point;
        point.kind = QStringLiteral("sample");
        point.sample_id = QStringLiteral("S%1").arg(i);
        // Scatters the markers the same way on each run. Both moduli are primes above 10000, so no
        // two markers share an x or a y: i = 1 gives 7919 and 4639, hence (677.682, 309.062). The
        // largest product, 9999 * 104729, still fits a 32-bit int.
        point.position = {60.0 + (i * 7919 % 10007) * 0.078, 40.0 + (i * 104729 % 10009) * 0.058};
        point.radius = 4.0;
        point.fill_color = colours[i % 4];
        point.edge_color = QStringLiteral("#111827");
        point.edge_width = 0.8;
        point.shape = QStringLiteral("circle");
        rendered.points.push_back(std::move(point));
    }
    for (int i = 0; i < 4; ++i) {
        RenderLine frame;
        frame.kind = QStringLiteral("frame");
        // The comparisons count as 0 or 1 and pick the corners: i = 0 runs from (60, 40) to (840,
        // 40), 1 is the right side, 2 the edge at y = 620, 3 the left side.
        frame.start = {60.0 + (i == 1) * 780.0, 40.0 + (i == 2) * 580.0};
        frame.end = {60.0 + (i != 3) * 780.0, 40.0 + (i != 0) * 580.0};
        frame.color = QStringLiteral("#000000");
        frame.width = 1.0;
        rendered.lines.push_back(frame);
    }
    return rendered;
}

void BM_svg_export_10000_markers(benchmark::State& state)
{
    const RenderedDiagram rendered = ten_thousand_markers();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("markers.svg"));
    for (auto _ : state) export_rendered_svg(path, rendered, {12.0, 9.2});
}
BENCHMARK(BM_svg_export_10000_markers)->Unit(benchmark::kMillisecond);

void BM_pdf_export_10000_markers(benchmark::State& state)
{
    const RenderedDiagram rendered = ten_thousand_markers();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("markers.pdf"));
    for (auto _ : state) export_rendered_pdf(path, rendered);
}
BENCHMARK(BM_pdf_export_10000_markers)->Unit(benchmark::kMillisecond);

}  // namespace

// Custom template files and geometry editing: loading and digesting the official
// templates, hit testing and one drag step on a 1,000-object template, saving and
// loading 10,000 objects, and refusing a file over the size cap.
#include <benchmark/benchmark.h>

#include "custom_templates/geometry_editing.h"
#include "custom_templates/official_catalog.h"
#include "custom_templates/template_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>

using namespace varonite;

namespace {

CustomAxisCalibration bench_axis(double min, double max, PointInput origin, PointInput end)
{
    return CustomAxisCalibration::from_points({.label = QStringLiteral("axis"),
                                               .variable = QStringLiteral("SiO2"),
                                               .min_value = min,
                                               .max_value = max,
                                               .origin_scene_point = std::move(origin),
                                               .end_scene_point = std::move(end)});
}

// `objects` objects spread over X 0..100 and Y 0..100: a third smooth lines of ten
// Bezier segments, a third polygons, a third texts.
CustomDiagramTemplate bench_template(int objects)
{
    auto t = CustomDiagramTemplate::create({.name = QStringLiteral("bench")});
    // Data 0..100 spans scene x 100..1100, 10 scene units to one of data, and scene y from 900 up
    // to 100, 8 to one, as scene y grows downwards.
    t.x_axis = bench_axis(0, 100, {100, 900}, {1100, 900});
    t.y_axis = bench_axis(0, 100, {100, 900}, {100, 100});
    auto& g = *t.template_geometry;
    for (int i = 0; i < objects; ++i) {
        // The two step sizes scatter the objects without a random generator, so every run gets the
        // same template. Both coordinates start in 5..90: object 12 gets x = 5 + (87.72 - 85) =
        // 7.72. A line reaches 9 further right and at most 1 up or down, so its points stay inside
        // 0..100.
        const double x = 5.0 + std::fmod(i * 7.31, 85.0);
        const double y = 5.0 + std::fmod(i * 3.17, 85.0);
        switch (i % 3) {
        case 0: {
            std::vector<AnnotationPoint> points;
            // The 31 points are one start and three more for each of the ten cubic segments; the
            // count has to stay 3n + 1 for whole segments.
            for (int k = 0; k <= 30; ++k) points.push_back({x + k * 0.3, y + std::sin(k * 0.5)});
            g.lines.emplace_back(LineAnnotationFields{.points = std::move(points), .path_kind = "cubic_bezier"});
            break;
        }
        case 1:
            g.polygons.emplace_back(PolygonAnnotationFields{.vertices = {{x, y}, {x + 4, y}, {x + 4, y + 4}, {x, y + 4}}});
            break;
        default:
            g.texts.emplace_back(TextAnnotationFields{.text = QStringLiteral("label"), .x = x, .y = y});
        }
    }
    return t;
}

void BM_official_template_load_and_digest(benchmark::State& state)
{
    set_official_template_directory(QStringLiteral(VARONITE_SOURCE_DIR "/custom_templates/official_templates"));
    const auto& definitions = official_template_definitions();
    // The index runs on across passes and wraps at the end of the list, so the figure is a mean
    // over the templates, not the cost of one.
    std::size_t index = 0;
    for (auto _ : state) {
        const QString& type = definitions[index++ % definitions.size()].diagram_type;
        benchmark::DoNotOptimize(official_template_default_config(type));
    }
    state.SetLabel("one entry per iteration, all 13 in turn; target < 5 ms");
}
BENCHMARK(BM_official_template_load_and_digest)->Unit(benchmark::kMillisecond);

void BM_hit_test_1000_objects(benchmark::State& state)
{
    const auto t = bench_template(1000);
    const CustomTemplateTransform transform = custom_template_transform(t);
    // Asks at the middle of the plot: scene (600, 500) is data (50, 50). The transform is worked
    // out once, outside the timing.
    for (auto _ : state)
        benchmark::DoNotOptimize(hit_test_template_geometry({600, 500}, 1.0, t.geometry(), transform));
    state.SetLabel("target < 5 ms");
}
BENCHMARK(BM_hit_test_1000_objects)->Unit(benchmark::kMillisecond);

void BM_drag_step_1000_objects(benchmark::State& state)
{
    auto t = bench_template(1000);
    const CustomTemplateTransform transform = custom_template_transform(t);
    auto& geometry = *t.template_geometry;
    // Of 1,000 objects 334 are lines (i = 0, 3, ... 999), so this picks index 167, the middle of
    // the list.
    const GeometrySelection selection{GeometryKind::LINE, geometry.lines[geometry.lines.size() / 2].id};
    const auto snapshot = capture_geometry_drag_snapshot(geometry, selection);
    double dx = 0.0;
    for (auto _ : state) {
        // Offsets run 0.5, 1.0 ... 5.5, then 0 and round again. Each is applied with the one
        // snapshot taken before the loop, as a drag measured from its press, so the moves do not
        // add up over many passes.
        dx = dx > 5.0 ? 0.0 : dx + 0.5;
        benchmark::DoNotOptimize(apply_scene_delta_from_snapshot(geometry, *snapshot, transform, {dx, 0.0}));
    }
    state.SetLabel("target < 5 ms");
}
BENCHMARK(BM_drag_step_1000_objects)->Unit(benchmark::kMillisecond);

void BM_save_template_10000_objects(benchmark::State& state)
{
    const auto t = bench_template(10000);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.varonite_template"));
    for (auto _ : state) benchmark::DoNotOptimize(save_template(path, t));
    state.counters["bytes"] = static_cast<double>(QFile(path).size());
}
BENCHMARK(BM_save_template_10000_objects)->Unit(benchmark::kMillisecond);

void BM_load_template_10000_objects(benchmark::State& state)
{
    QTemporaryDir dir;
    // Building and saving stay outside the timing. The loop reads the path save_template gives
    // back, as the name passed in has no extension.
    const QString path = save_template(dir.filePath(QStringLiteral("bench")), bench_template(10000));
    for (auto _ : state) benchmark::DoNotOptimize(load_template(path));
}
BENCHMARK(BM_load_template_10000_objects)->Unit(benchmark::kMillisecond);

void BM_refuse_file_over_cap(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("huge.varonite_template"));
    {
        // The file has a block of its own so that it is flushed and closed before the loop reads
        // it.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return;
        // A real file over the cap, written out (not sparse), so a reader that
        // slurped it first would show in the figure.
        const QByteArray block(1 << 20, ' ');
        // Adds whole 1 MiB blocks until the total is past the cap: a cap of exactly n blocks gets
        // n + 1.
        for (long long written = 0; written <= MAX_TEMPLATE_FILE_BYTES; written += block.size()) file.write(block);
    }
    for (auto _ : state) {
        // The refusal arrives as an exception, so throwing and catching it is part of the figure.
        try {
            load_template(path);
        } catch (const CustomTemplateFileError&) {
        }
    }
    state.SetLabel("target < 100 ms");
}
BENCHMARK(BM_refuse_file_over_cap)->Unit(benchmark::kMillisecond);

}  // namespace

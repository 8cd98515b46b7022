/*
 * Times two costs of the template builder dialog when it holds 1,000 objects: a full redraw, and
 * one drag step on a polygon. Each benchmark builds its own fixture untimed and calls the dialog's
 * handlers directly instead of sending mouse events. The application has to exist before the
 * fixture, which creates widgets.
 */
#include "bench_application.h"

#include <benchmark/benchmark.h>

#include "ui/pages/custom_template_builder.h"
#include "ui/views/custom_template_canvas.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTransform>

#include <memory>

using namespace varonite;
using varonite::bench::ensure_application;

namespace {

// A traced 1200 x 900 guide (data equal to scene units) holding 1,000 objects: 250 each of
// polygons, plain lines, Bézier curves and texts, with a Bézier curve selected so its
// handles are drawn too.
struct BuilderFixture {
    // Declared before the dialog and so destroyed after it: the folder with the guide image
    // outlasts the dialog.
    QTemporaryDir dir;
    std::unique_ptr<CustomTemplateBuilderDialog> builder;

    BuilderFixture()
    {
        QImage image(1200, 900, QImage::Format_RGB32);
        image.fill(Qt::white);
        const QString path = dir.filePath("guide.png");
        image.save(path);
        builder = std::make_unique<CustomTemplateBuilderDialog>();
        builder->resize(1400, 900);
        builder->show();
        builder->_load_image_path(path, true);
        // Each axis line is as long as its side of the image, and the maxima set below equal that
        // length, which gives one data unit per scene unit.
        builder->_store_axis_line("x", 0, 0, 1200, 0, 0.0);
        builder->_store_axis_line("y", 0, 0, 0, 900, 90.0);
        builder->x_fields->max_edit->setText("1200");
        builder->y_fields->max_edit->setText("900");
        CustomTemplateGeometry& geometry = *builder->template_geometry;
        for (int i = 0; i < 250; ++i) {
            // A grid of 25 columns by 10 rows; the row comes from an integer division. Object 27
            // sits at x = 20 + 2 * 45 = 110, y = 20 + 1 * 85 = 105.
            const double x = 20 + (i % 25) * 45.0;
            const double y = 20 + (i / 25) * 85.0;
            geometry.polygons.push_back(
                PolygonAnnotation({.vertices = {{x, y}, {x + 30, y}, {x + 30, y + 30}, {x, y + 30}},
                                   .id = QStringLiteral("polygon_%1").arg(i)}));
            geometry.lines.push_back(LineAnnotation(
                {.points = {{x, y + 40}, {x + 35, y + 45}}, .id = QStringLiteral("line_%1").arg(i)}));
            geometry.lines.push_back(LineAnnotation({.points = {{x, y + 50}, {x + 10, y + 60}, {x + 20, y + 50},
                                                                {x + 30, y + 60}},
                                                     .id = QStringLiteral("curve_%1").arg(i),
                                                     .path_kind = QStringLiteral("cubic_bezier")}));
            geometry.texts.push_back(
                TextAnnotation({.text = QStringLiteral("F%1").arg(i), .x = x, .y = y + 70,
                                .id = QStringLiteral("text_%1").arg(i)}));
        }
        builder->select_geometry(QStringLiteral("polygon"), QStringLiteral("polygon_0"));
        builder->_redraw_template_geometry();
        // Lets pending show and paint events run now, not inside the timed loop.
        QApplication::processEvents();
    }
};

void BM_BuilderRedraw1000Objects(benchmark::State& state)
{
    if (!ensure_application()) return;
    BuilderFixture fixture;
    for (auto _ : state) {
        fixture.builder->_redraw_template_geometry();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BuilderRedraw1000Objects)->Unit(benchmark::kMillisecond);

// One step of dragging the selected polygon: the move from the press snapshot and
// the full redraw that follows it.
void BM_BuilderGeometryDragStep1000Objects(benchmark::State& state)
{
    if (!ensure_application()) return;
    BuilderFixture fixture;
    CustomTemplateBuilderDialog& b = *fixture.builder;
    b._view->setTransform(QTransform());
    b.buttons.at(QStringLiteral("select"))->click();
    // Presses at the centre of polygon_0, which spans 20..50 both ways.
    b._handle_geometry_click(35, 35, 0);
    int step = 0;
    for (auto _ : state) {
        // The offset cycles through 0..19 across and half that down: step 7 ends at (42, 38.5).
        // The press point passed in stays the same throughout.
        const double dx = double(step++ % 20);
        b._handle_geometry_drag(35, 35, 35 + dx, 35 + dx / 2);
    }
    // A press that caught nothing would leave the loop with no move to time, so the run ends in an
    // error instead of a figure.
    if (!b._drag_snapshot) state.SkipWithError("no object was grabbed");
}
BENCHMARK(BM_BuilderGeometryDragStep1000Objects)->Unit(benchmark::kMillisecond);

}  // namespace

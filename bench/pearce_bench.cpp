/*
 * Times the Pearce diagram in two ways: by calling the renderer and the SVG and PDF exporters
 * directly, and by sending wheel, mouse and spin-box steps to a complete page widget. Both draw on
 * the same generated samples, so the figures can be set side by side. Samples, diagram and page
 * are built before the timing loop, which leaves only the loop body in the result. The application
 * object has to exist before any page is made, so each benchmark asks for it first.
 */
#include "bench_application.h"

#include <benchmark/benchmark.h>

#include "core/diagram/diagram.h"
#include "diagrams/pearce_export.h"
#include "diagrams/pearce_geometry.h"
#include "ui/pages/pearce_graphics_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGraphicsItem>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <cmath>

using namespace varonite;
using varonite::bench::ensure_application;

namespace {

// Basalts spread log-uniformly over the Pearce domain in four legend categories; the
// comparison script draws the same ratios.
std::vector<SamplePtr> pearce_samples(int count)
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
        const long long k = i;  // the products below overflow an int
        // Multiplying and taking the remainder scatters the samples without a random generator, so
        // each run gets the same data. Yb runs from 1.0 to 4.0108; for i = 1 the remainder is 8809
        // and Yb is 3.6427.
        const double yb = 1.0 + static_cast<double>(k * 15485863 % 10037) * 0.0003;
        // The even spread is in the exponent, which makes the ratio log-uniform: Nb/Yb covers
        // about 0.126 to 80, and Th/Yb below about 0.0126 to 8. The three moduli differ, so the
        // values do not repeat in step.
        const double nb_yb = std::pow(10.0, -0.9 + static_cast<double>(k * 7919 % 10007) * 0.00028);
        const double th_yb = std::pow(10.0, -1.9 + static_cast<double>(k * 104729 % 10009) * 0.00028);
        // Stored as concentrations, not ratios: dividing by Yb gives back the ratio drawn above.
        // For i = 1, a ratio of about 20.8 times 3.6427 stores Nb as about 75.6.
        s.chemistry.insert_or_assign(QStringLiteral("Nb"), nb_yb * yb);
        s.chemistry.insert_or_assign(QStringLiteral("Th"), th_yb * yb);
        s.chemistry.insert_or_assign(QStringLiteral("Yb"), yb);
        samples.push_back(make_sample(std::move(s)));
    }
    return samples;
}

Diagram bench_diagram(bool regressions = false)
{
    Diagram diagram(DiagramFields{.id = QStringLiteral("bench"), .diagram_type = PEARCE_NB_YB_TH_YB_TYPE});
    diagram.diagram_style().show_legend = true;
    diagram.linear_regression_enabled = regressions;
    return diagram;
}

void BM_render_pearce(benchmark::State& state)
{
    ensure_application();
    const auto samples = pearce_samples(static_cast<int>(state.range(0)));
    const Diagram diagram = bench_diagram(state.range(1) != 0);
    for (auto _ : state) {
        // The result lives inside the loop body, so freeing it is timed along with the rendering.
        RenderedPearceDiagram rendered = render_pearce_diagram(diagram, {.samples = samples});
        benchmark::DoNotOptimize(rendered.points);
    }
    state.SetComplexityN(state.range(0));
}
// Three sample counts times two regression settings give six runs.
BENCHMARK(BM_render_pearce)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->ArgNames({"samples", "regressions"})
    ->Unit(benchmark::kMillisecond);

void BM_pearce_svg_10000_samples(benchmark::State& state)
{
    ensure_application();
    const auto samples = pearce_samples(10000);
    const Diagram diagram = bench_diagram();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pearce.svg"));
    // Each pass writes to the same path, so file output is part of the time. The options hold the
    // diagram by address, so it must outlive the call.
    for (auto _ : state) export_pearce_svg(path, {.diagram = &diagram, .samples = samples});
}
BENCHMARK(BM_pearce_svg_10000_samples)->Unit(benchmark::kMillisecond);

void BM_pearce_pdf_10000_samples(benchmark::State& state)
{
    ensure_application();
    const auto samples = pearce_samples(10000);
    const Diagram diagram = bench_diagram();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pearce.pdf"));
    for (auto _ : state) export_pearce_pdf(path, {.diagram = &diagram, .samples = samples});
}
BENCHMARK(BM_pearce_pdf_10000_samples)->Unit(benchmark::kMillisecond);

// The Pearce page with 10,000 samples: one full view redraw, one wheel step, one step of
// a template-label drag (the page stores the labels and the view redraws) and one step
// of an options spin box.
struct PageFixture {
    // Needs a running QApplication, since Qt cannot create widgets without one. Each fixture has
    // its own Diagram, so a label moved or a width changed in one benchmark does not reach the
    // next. The fixed size keeps the drawing area comparable between runs.
    PageFixture()
    {
        page = std::make_unique<PearceDiagramWidget>(std::make_shared<Diagram>(bench_diagram()));
        page->resize(1300, 800);
        page->set_samples(pearce_samples(10000));
    }
    std::unique_ptr<PearceDiagramWidget> page;
};

void BM_pearce_view_redraw_10000_samples(benchmark::State& state)
{
    // Returns before the fixture is built; the run is then reported as an error instead of a time.
    if (!ensure_application()) return state.SkipWithError("needs a QApplication");
    PageFixture f;
    for (auto _ : state) benchmark::DoNotOptimize(f.page->view->redraw().get());
}
BENCHMARK(BM_pearce_view_redraw_10000_samples)->Unit(benchmark::kMillisecond);

void BM_pearce_view_wheel_step_10000_samples(benchmark::State& state)
{
    if (!ensure_application()) return state.SkipWithError("needs a QApplication");
    PageFixture f;
    PearceGraphicsView* view = f.page->view;
    const QPointF at(400, 300);
    int step = 0;
    for (auto _ : state) {
        // One wheel notch is 120 units in Qt. Alternating the sign cancels the input over each
        // pair of passes, so the view is not driven ever further one way.
        const int delta = (step++ % 2 == 0) ? 120 : -120;
        QWheelEvent event(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // sendEvent runs the handler before it returns, so its work falls inside the pass; a
        // posted event would wait for an event loop.
        QApplication::sendEvent(view->viewport(), &event);
    }
}
BENCHMARK(BM_pearce_view_wheel_step_10000_samples)->Unit(benchmark::kMillisecond);

void BM_pearce_label_drag_step_10000_samples(benchmark::State& state)
{
    if (!ensure_application()) return state.SkipWithError("needs a QApplication");
    PageFixture f;
    PearceGraphicsView* view = f.page->view;
    QPoint start;
    // Finds the OIB label by its value and converts its centre from scene to viewport pixels, the
    // coordinates mouse events use. With no match, start stays at (0, 0).
    for (auto it = view->_template_label_items.cbegin(); it != view->_template_label_items.cend(); ++it)
        if (it.value() == OIB_LABEL) start = view->mapFromScene(it.key()->sceneBoundingRect().center());
    QWidget* viewport = view->viewport();
    // button is the one that changed and buttons those still held: a move passes NoButton with
    // LeftButton held, a release the reverse.
    auto send = [viewport](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), viewport->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    int step = 0;
    // Offsets run from 1 to 20 pixels and then start again at 1, so consecutive moves always
    // differ and none falls back on the press point.
    for (auto _ : state) send(QEvent::MouseMove, start + QPoint(1 + step++ % 20, 0), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, start, Qt::LeftButton, Qt::NoButton);
    // Without a selected label the moves would have timed something other than a drag. The check
    // comes after the release, so it relies on the selection outlasting it.
    if (!view->selected_template_label_key) state.SkipWithError("the press did not reach the label");
}
BENCHMARK(BM_pearce_label_drag_step_10000_samples)->Unit(benchmark::kMillisecond);

void BM_pearce_spin_step_10000_samples(benchmark::State& state)
{
    if (!ensure_application()) return state.SkipWithError("needs a QApplication");
    PageFixture f;
    int step = 0;
    for (auto _ : state) {
        // Up and down alternate so that the value does not climb to the spin box's maximum, where
        // further steps would change nothing.
        if (step++ % 2 == 0) f.page->field_line_width_spin->stepUp();
        else f.page->field_line_width_spin->stepDown();
    }
}
BENCHMARK(BM_pearce_spin_step_10000_samples)->Unit(benchmark::kMillisecond);

}  // namespace

/*
 * Times the AFM diagram at three levels: rendering alone, export to SVG and PDF, and the
 * interactive view. All of them draw the same computed samples, built before the timed loop so
 * that their cost stays out of the figures. The view benchmarks need the shared QApplication
 * first, then build a fresh view and send it events directly, so that the handling of each event
 * falls inside the iteration that sent it.
 */
#include "bench_application.h"

#include <benchmark/benchmark.h>

#include "core/diagram/diagram.h"
#include "diagrams/afm_vector_export.h"

#include "ui/pages/afm_graphics_view.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QTemporaryDir>

using namespace varonite;
using varonite::bench::ensure_application;

namespace {

// Samples spread over the triangle in four legend categories, with SiO2 so that the
// subalkaline filter classifies every one; the comparison script draws the same points.
std::vector<SamplePtr> afm_samples(int count)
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
        // Multiplying by a large number and taking the remainder scatters the values while keeping
        // them the same in every run. For i = 1 this gives alkalis 6.8352, FeO 6.5668 and MgO
        // 8.4281; the added constants keep every value above zero even at i = 0.
        const long long k = i;  // the products below overflow an int
        const double alkalis = 0.5 + static_cast<double>(k * 7919 % 10007) * 0.0008;
        const double feo = 1.0 + static_cast<double>(k * 104729 % 10009) * 0.0012;
        const double mgo = 0.5 + static_cast<double>(k * 15485863 % 10037) * 0.0009;
        // The two shares add up to 1, so Na2O and K2O together give back the alkali total.
        s.chemistry.insert_or_assign(QStringLiteral("Na2O"), alkalis * 0.6);
        s.chemistry.insert_or_assign(QStringLiteral("K2O"), alkalis * 0.4);
        s.chemistry.insert_or_assign(QStringLiteral("FeO"), feo);
        s.chemistry.insert_or_assign(QStringLiteral("MgO"), mgo);
        // Runs from 45.0 to 74.9 in steps of 0.1 and repeats every 300 samples.
        s.chemistry.insert_or_assign(QStringLiteral("SiO2"), 45.0 + (i % 300) * 0.1);
        samples.push_back(make_sample(std::move(s)));
    }
    return samples;
}

Diagram bench_diagram()
{
    Diagram diagram(DiagramFields{.id = QStringLiteral("bench"), .diagram_type = AFM_DIAGRAM_TYPE});
    diagram.diagram_style().axis_title_font_size = AFM_DEFAULT_AXIS_TITLE_FONT_SIZE;
    diagram.diagram_style().show_legend = true;
    return diagram;
}

void BM_render_afm(benchmark::State& state)
{
    const auto samples = afm_samples(static_cast<int>(state.range(0)));
    const Diagram diagram = bench_diagram();
    AfmStyle style;
    style.plot_subalkaline_samples_only = state.range(1) != 0;
    for (auto _ : state) {
        RenderedAfmDiagram rendered = render_afm_diagram(diagram, {.style = &style, .samples = samples});
        // Keeps the compiler from dropping a render whose result is otherwise unused.
        benchmark::DoNotOptimize(rendered.points);
    }
    state.SetComplexityN(state.range(0));
}
// Every sample count is paired with both filter settings, which makes six runs; the first argument
// is range(0) and the second range(1).
BENCHMARK(BM_render_afm)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->ArgNames({"samples", "filter"})
    ->Unit(benchmark::kMillisecond);

void BM_afm_svg_10000_samples(benchmark::State& state)
{
    const auto samples = afm_samples(10000);
    const Diagram diagram = bench_diagram();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("afm.svg"));
    // Each iteration writes the same path again, so the time includes the file output; the
    // temporary directory goes with its contents when the function ends.
    for (auto _ : state) export_afm_svg(path, {.diagram = &diagram, .samples = samples});
}
BENCHMARK(BM_afm_svg_10000_samples)->Unit(benchmark::kMillisecond);

void BM_afm_pdf_10000_samples(benchmark::State& state)
{
    ensure_application();
    const auto samples = afm_samples(10000);
    const Diagram diagram = bench_diagram();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("afm.pdf"));
    for (auto _ : state) export_afm_pdf(path, {.diagram = &diagram, .samples = samples});
}
BENCHMARK(BM_afm_pdf_10000_samples)->Unit(benchmark::kMillisecond);

// The AFM view with 10,000 samples: one full redraw, one wheel step (which redraws at
// the new zoom) and one step of a field-label drag (which stores the offset and redraws).
struct ViewFixture {
    // Creates a widget, so ensure_application must have run before a fixture is made. The view has
    // no parent and is deleted by the unique_ptr.
    ViewFixture()
    {
        auto diagram = std::make_shared<Diagram>(bench_diagram());
        view.reset(make_afm_view<AfmGraphicsView>(diagram, TernaryStyle()));
        view->resize(1000, 760);
        view->set_samples(afm_samples(10000));
    }
    std::unique_ptr<AfmGraphicsView> view;
};

void BM_afm_view_redraw_10000_samples(benchmark::State& state)
{
    if (!ensure_application()) return state.SkipWithError("needs a QApplication");
    ViewFixture f;
    for (auto _ : state) benchmark::DoNotOptimize(f.view->redraw().get());
}
BENCHMARK(BM_afm_view_redraw_10000_samples)->Unit(benchmark::kMillisecond);

void BM_afm_view_wheel_step_10000_samples(benchmark::State& state)
{
    if (!ensure_application()) return state.SkipWithError("needs a QApplication");
    ViewFixture f;
    const QPointF at(500, 380);
    int step = 0;
    for (auto _ : state) {
        // 120 is one notch of an ordinary wheel. Notches alternate in direction, so the zoom does
        // not run off to one end however many iterations the library chooses.
        const int delta = (step++ % 2 == 0) ? 120 : -120;
        QWheelEvent event(at, f.view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // sendEvent returns after the event has been handled, which puts the work inside the
        // iteration and lets the event live on the stack.
        QApplication::sendEvent(f.view->viewport(), &event);
    }
}
BENCHMARK(BM_afm_view_wheel_step_10000_samples)->Unit(benchmark::kMillisecond);

void BM_afm_view_label_drag_step_10000_samples(benchmark::State& state)
{
    if (!ensure_application()) return state.SkipWithError("needs a QApplication");
    ViewFixture f;
    const RenderedDiagram* rendered = f.view->rendered();
    QPoint start;
    for (const RenderText& text : rendered->texts)
        if (text.text_id == AFM_FIELD_LABEL_THOLEIITIC)
            start = f.view->mapFromScene(QPointF(text.position.x, text.position.y));
    QWidget* viewport = f.view->viewport();
    auto send = [viewport](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), viewport->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    };
    // Press and release stay outside the loop, so only the moves between them are timed.
    send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    int step = 0;
    // The offset cycles through 0 to 19 pixels, so successive moves always differ and the label
    // stays near its start. A move names no button of its own; the left one appears only among
    // those held down.
    for (auto _ : state) send(QEvent::MouseMove, start + QPoint(step++ % 20, 0), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, start, Qt::LeftButton, Qt::NoButton);
}
BENCHMARK(BM_afm_view_label_drag_step_10000_samples)->Unit(benchmark::kMillisecond);

}  // namespace

/*
 * Measures how long QAP and QFR diagrams take to render, to export as SVG and PDF, and to redraw
 * inside a widget. The samples are computed from their index by modular arithmetic, so every run
 * draws the same data. Each benchmark builds its samples, configuration and page before its loop,
 * so that only the render, export, redraw or mouse move is timed. The view benchmarks need a
 * running application before they create a page, and are skipped without one.
 */
#include "bench_application.h"

#include <benchmark/benchmark.h>

#include "core/diagram/diagram.h"
#include "diagrams/qap_vector_export.h"
#include "diagrams/qfr_vector_export.h"
#include "ui/pages/qap_page.h"
#include "ui/pages/qfr_page.h"

#include <QApplication>
#include <QMouseEvent>

#include <QTemporaryDir>

using namespace varonite;
using varonite::bench::ensure_application;

namespace {

// Both generators pick an entry with i % 4, so the modulus there has to change along with the
// number of names here.
const QString GROUPS[] = {QStringLiteral("Granites"), QStringLiteral("Syenites"), QStringLiteral("Sandstones"),
                          QStringLiteral("Gabbros")};

// Spread over both triangles; every twentieth sample lacks P and is left out.
std::vector<SamplePtr> qap_samples(int count)
{
    std::vector<SamplePtr> samples;
    samples.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        Sample s;
        s.sample_id = QStringLiteral("Q%1").arg(i);
        s.name = s.sample_id;
        s.group = GROUPS[i % 4];
        // The products below outgrow a 32-bit int (k * 15485863 does from k = 139), so the index
        // is widened first.
        const long long k = i;
        // Every third sample gets Q = 0 and an F value, the others get Q and no F, so no sample
        // has both above zero. Sample 3, for instance, has Q 0, A 5, P 34 and F 22.
        const bool foid = i % 3 == 0;
        s.chemistry.insert_or_assign(QStringLiteral("Q"), foid ? 0.0 : static_cast<double>(k * 7919 % 101));
        // The added 1 keeps A in 1..97, so the parts of a sample never sum to zero, even where Q,
        // P and F all come out as 0 or absent.
        s.chemistry.insert_or_assign(QStringLiteral("A"), static_cast<double>(k * 104729 % 97) + 1.0);
        // 20 is a multiple of 4, so the samples without P all fall in the first group; of 10,000
        // samples, 500 lack it.
        if (i % 20 != 0) s.chemistry.insert_or_assign(QStringLiteral("P"), static_cast<double>(k * 15485863 % 89));
        if (foid) s.chemistry.insert_or_assign(QStringLiteral("F"), static_cast<double>(k * 31 % 71));
        samples.push_back(make_sample(std::move(s)));
    }
    return samples;
}

// Matrix spread over 0..90, so automatic Pettijohn places both kinds and warns
// about some mudstones.
std::vector<SamplePtr> qfr_samples(int count)
{
    std::vector<SamplePtr> samples;
    samples.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        Sample s;
        s.sample_id = QStringLiteral("R%1").arg(i);
        s.name = s.sample_id;
        s.group = GROUPS[i % 4];
        const long long k = i;
        // Q runs over 1..101, so Q, Fsp and R cannot all be zero, not even for sample 0, where the
        // other two are.
        s.chemistry.insert_or_assign(QStringLiteral("Q"), static_cast<double>(k * 7919 % 101) + 1.0);
        s.chemistry.insert_or_assign(QStringLiteral("Fsp"), static_cast<double>(k * 104729 % 97));
        s.chemistry.insert_or_assign(QStringLiteral("R"), static_cast<double>(k * 15485863 % 89));
        // 131 and 91 share no factor, so each run of 91 samples takes every whole value from 0 to
        // 90 once: 0, 40, 80, 29 and so on.
        s.chemistry.insert_or_assign(QStringLiteral("Matrix"), static_cast<double>(k * 131 % 91));
        samples.push_back(make_sample(std::move(s)));
    }
    return samples;
}

Diagram diagram_of(const QString& type)
{
    return Diagram(DiagramFields{.id = QStringLiteral("bench"), .diagram_type = type});
}

void BM_render_qap(benchmark::State& state)
{
    const std::vector<SamplePtr> samples = qap_samples(static_cast<int>(state.range(0)));
    const Diagram diagram = diagram_of(QAP_DIAGRAM_TYPE);
    for (auto _ : state) benchmark::DoNotOptimize(render_qap_diagram(diagram, {.samples = samples}));
}
BENCHMARK(BM_render_qap)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Argument 1: 0 Folk, 1 automatic Pettijohn.
void BM_render_qfr(benchmark::State& state)
{
    const std::vector<SamplePtr> samples = qfr_samples(static_cast<int>(state.range(0)));
    const Diagram diagram = diagram_of(QFR_DIAGRAM_TYPE);
    // Declared outside the loop because the render is given its address, which must stay valid for
    // each call.
    const QfrConfig config =
        state.range(1) == 0 ? QfrConfig{} : QfrConfig{PETTIJOHN_1975, PETTIJOHN_AUTO};
    for (auto _ : state) benchmark::DoNotOptimize(render_qfr_diagram(diagram, {.config = &config, .samples = samples}));
}
// The product of both lists gives six runs, with names such as
// BM_render_qfr/samples:1000/pettijohn:0.
BENCHMARK(BM_render_qfr)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->ArgNames({"samples", "pettijohn"})
    ->Unit(benchmark::kMillisecond);

void BM_qap_svg_10000_samples(benchmark::State& state)
{
    const std::vector<SamplePtr> samples = qap_samples(10000);
    // Made before the loop and removed with its contents after it, so neither is timed. Each
    // iteration writes to the same path, and the time includes writing the file.
    QTemporaryDir dir;
    for (auto _ : state) export_qap_svg(dir.filePath(QStringLiteral("qap.svg")), {.samples = samples});
}
BENCHMARK(BM_qap_svg_10000_samples)->Unit(benchmark::kMillisecond);

void BM_qap_pdf_10000_samples(benchmark::State& state)
{
    const std::vector<SamplePtr> samples = qap_samples(10000);
    QTemporaryDir dir;
    for (auto _ : state) export_qap_pdf(dir.filePath(QStringLiteral("qap.pdf")), {.samples = samples});
}
BENCHMARK(BM_qap_pdf_10000_samples)->Unit(benchmark::kMillisecond);

void BM_qfr_svg_10000_samples(benchmark::State& state)
{
    const std::vector<SamplePtr> samples = qfr_samples(10000);
    const QfrConfig config{PETTIJOHN_1975, PETTIJOHN_AUTO};
    QTemporaryDir dir;
    for (auto _ : state)
        export_qfr_svg(dir.filePath(QStringLiteral("qfr.svg")), {.config = &config, .samples = samples});
}
BENCHMARK(BM_qfr_svg_10000_samples)->Unit(benchmark::kMillisecond);

void BM_qfr_pdf_10000_samples(benchmark::State& state)
{
    const std::vector<SamplePtr> samples = qfr_samples(10000);
    const QfrConfig config{PETTIJOHN_1975, PETTIJOHN_AUTO};
    QTemporaryDir dir;
    for (auto _ : state)
        export_qfr_pdf(dir.filePath(QStringLiteral("qfr.pdf")), {.config = &config, .samples = samples});
}
BENCHMARK(BM_qfr_pdf_10000_samples)->Unit(benchmark::kMillisecond);

// ---- Views ----------------------------------------------------------------------------

// A page of either kind with its samples in a window-sized view.
template <typename Page>
std::unique_ptr<Page> page_with(std::vector<SamplePtr> samples)
{
    // The unique_ptr takes ownership of the page, so the view taken from it is usable only while
    // the caller keeps the result.
    std::unique_ptr<Page> page(make_afm_page<Page>());
    page->resize(1400, 900);
    page->set_samples(std::move(samples));
    return page;
}

void BM_qap_view_redraw_10000_samples(benchmark::State& state)
{
    // Qt widgets cannot be created without a QApplication, so this check has to come before the
    // page is made.
    if (!ensure_application()) return state.SkipWithError("needs a QApplication");
    auto page = page_with<QapDiagramWidget>(qap_samples(10000));
    for (auto _ : state) benchmark::DoNotOptimize(page->view->redraw().get());
}
BENCHMARK(BM_qap_view_redraw_10000_samples)->Unit(benchmark::kMillisecond);

// Automatic Pettijohn: two triangles, both kinds of sandstone.
void BM_qfr_view_redraw_10000_samples(benchmark::State& state)
{
    if (!ensure_application()) return state.SkipWithError("needs a QApplication");
    auto page = page_with<QfrDiagramWidget>(qfr_samples(10000));
    // Set before the loop, so that the timed redraws all use this configuration.
    page->set_config(QfrConfig{PETTIJOHN_1975, PETTIJOHN_AUTO});
    for (auto _ : state) benchmark::DoNotOptimize(page->view->redraw().get());
}
BENCHMARK(BM_qfr_view_redraw_10000_samples)->Unit(benchmark::kMillisecond);

// One mouse move of a field-label drag: the offset is stored and the view redraws.
template <typename Page>
void label_drag_steps(benchmark::State& state, Page& page)
{
    AfmGraphicsView* view = page.view;
    // Without this check, begin() on an empty container would be dereferenced below.
    if (view->_afm_field_label_bounds.empty()) return state.SkipWithError("no field label");
    // The box is copied, so it does not depend on the container's entry once the drag starts
    // redrawing.
    const Rect box = view->_afm_field_label_bounds.begin()->second;
    // The bounds are in scene coordinates while mouse events need viewport pixels, so the centre
    // of the label is mapped before it is pressed.
    const QPoint start = view->mapFromScene(QPointF((box.left + box.right) / 2.0, (box.top + box.bottom) / 2.0));
    QWidget* viewport = view->viewport();
    auto send = [viewport](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), viewport->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
        // sendEvent runs the handlers before it returns, so the work done for a move falls inside
        // the timed iteration, and moves are not merged as queued ones can be.
        QApplication::sendEvent(viewport, &event);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    int step = 0;
    // The pointer runs 0 to 19 pixels right of the start and then jumps back, so successive moves
    // differ in position while the label stays near its place however many iterations run. A move
    // reports no button of its own, but the left one as held.
    for (auto _ : state) send(QEvent::MouseMove, start + QPoint(step++ % 20, 0), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, start, Qt::LeftButton, Qt::NoButton);
}

void BM_qap_view_label_drag_step_10000_samples(benchmark::State& state)
{
    if (!ensure_application()) return state.SkipWithError("needs a QApplication");
    auto page = page_with<QapDiagramWidget>(qap_samples(10000));
    label_drag_steps(state, *page);
}
BENCHMARK(BM_qap_view_label_drag_step_10000_samples)->Unit(benchmark::kMillisecond);

void BM_qfr_view_label_drag_step_10000_samples(benchmark::State& state)
{
    if (!ensure_application()) return state.SkipWithError("needs a QApplication");
    auto page = page_with<QfrDiagramWidget>(qfr_samples(10000));
    page->set_config(QfrConfig{PETTIJOHN_1975, PETTIJOHN_AUTO});
    label_drag_steps(state, *page);
}
BENCHMARK(BM_qfr_view_label_drag_step_10000_samples)->Unit(benchmark::kMillisecond);

}  // namespace

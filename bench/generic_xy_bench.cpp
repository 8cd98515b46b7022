/*
 * Times a generic X-Y diagram from the list of offered variables through rendering and SVG or PDF
 * export to the live page. The cases share one generator of synthetic samples and, where a diagram
 * is needed, one diagram setup, both prepared outside the timed loops. The cases on the page go
 * through ViewFixture, which shows a widget with 10,000 samples and one text note before timing
 * starts. An application object has to exist before the widget is made, and the export cases
 * create it first too.
 */
#include "bench_application.h"

#include <benchmark/benchmark.h>

#include "core/diagram/diagram.h"
#include "diagrams/generic_xy_vector_export.h"
#include "geochem/generic_xy.h"
#include "ui/pages/generic_xy_graphics_view.h"

#include <QApplication>
#include <cstdlib>

#include <QGuiApplication>
#include <QTemporaryDir>

using namespace varonite;

namespace {

// SiO2 and MgO spread in four legend categories (the same points the comparison script
// hands to matplotlib), with trace elements for the ratio variables.
std::vector<SamplePtr> generic_xy_samples(int count)
{
    static const QString groups[] = {QStringLiteral("Lavas"), QStringLiteral("Dykes"), QStringLiteral("Tuffs"),
                                     QStringLiteral("Plutons")};
    std::vector<SamplePtr> samples;
    samples.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        Sample s;
        // The ids run "S0", "S1" and so on without gaps. The selection benchmark builds the same
        // texts to pick samples, so the two patterns must change together.
        s.sample_id = QStringLiteral("S%1").arg(i);
        s.name = s.sample_id;
        s.group = groups[i % 4];
        // Multiplying by one prime and reducing by another scatters neighbouring samples while
        // every run gets the same data. Sample 1 gets 40 + 7919 * 0.0035 = 67.72, sample 2 gets 40
        // + 5831 * 0.0035 = 60.41. No SiO2 value returns before sample 10007.
        s.chemistry.insert_or_assign(QStringLiteral("SiO2"), 40.0 + (i * 7919 % 10007) * 0.0035);
        s.chemistry.insert_or_assign(QStringLiteral("MgO"), 0.5 + (i * 104729 % 10009) * 0.0012);
        s.chemistry.insert_or_assign(QStringLiteral("La"), 5.0 + (i * 31 % 997) * 0.05);
        // Yb never falls below 0.5 and Nb never below 2.0, so the ratios that divide by them have
        // no zero denominator. For sample 0, Th/Nb is 0.5 / 2.0 = 0.25.
        s.chemistry.insert_or_assign(QStringLiteral("Yb"), 0.5 + (i * 17 % 991) * 0.004);
        s.chemistry.insert_or_assign(QStringLiteral("Th"), 0.5 + (i * 13 % 983) * 0.01);
        s.chemistry.insert_or_assign(QStringLiteral("Nb"), 2.0 + (i * 11 % 977) * 0.03);
        samples.push_back(make_sample(std::move(s)));
    }
    return samples;
}

// Legend and regression line are both switched on, so the renders and exports that use this
// diagram include their cost.
Diagram bench_diagram()
{
    Diagram diagram(DiagramFields{.id = QStringLiteral("bench"), .diagram_type = GENERIC_XY_TYPE});
    diagram.diagram_style().show_legend = true;
    diagram.linear_regression_enabled = true;
    return diagram;
}

// The variables offered for a compilation: six text columns beside the chemistry,
// none of them distances, so every cell is looked at once.
void BM_generic_xy_offered_variables(benchmark::State& state)
{
    static const QString sites[] = {QStringLiteral("Kilauea 1959"), QStringLiteral("Etna"),
                                    QStringLiteral("Mauna Kea"), QStringLiteral("  Hekla ")};
    std::vector<SamplePtr> samples = generic_xy_samples(static_cast<int>(state.range(0)));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // The sample is copied, extended and wrapped anew, then put in the old one's place,
        // instead of being changed through the shared pointer.
        Sample s = *samples[i];
        s.extra_values[QStringLiteral("Site")] = sites[i % 4];
        // The reference texts repeat every 97 samples and the sites every 4, while the rock type
        // is the same throughout, so the columns differ in how many distinct texts they hold.
        s.extra_values[QStringLiteral("Reference")] = QStringLiteral("Smith et al. (2001), p. %1").arg(i % 97);
        s.extra_values[QStringLiteral("Rock type")] = QStringLiteral("basalt");
        s.extra_values[QStringLiteral("Lat")] = QString::number(19.0 + (i % 100) * 0.01);
        s.extra_values[QStringLiteral("Lon")] = QString::number(-155.0 + (i % 100) * 0.01);
        s.extra_values[QStringLiteral("Distance")] = QString::number(i % 50);
        samples[i] = make_sample(std::move(s));
    }
    for (auto _ : state) benchmark::DoNotOptimize(available_variables(samples));
}
BENCHMARK(BM_generic_xy_offered_variables)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_render_generic_xy_sio2_mgo(benchmark::State& state)
{
    const auto samples = generic_xy_samples(static_cast<int>(state.range(0)));
    const Diagram diagram = bench_diagram();
    for (auto _ : state) {
        // No variables are named, so the axes come from the config's defaults. The result lives
        // inside the loop, so its destruction is part of the time as well.
        RenderedGenericXYDiagram rendered = render_generic_xy_diagram(diagram, GenericXYConfig{}, {.samples = samples});
        benchmark::DoNotOptimize(rendered.points);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_render_generic_xy_sio2_mgo)
    ->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_render_generic_xy_ratios(benchmark::State& state)
{
    const auto samples = generic_xy_samples(static_cast<int>(state.range(0)));
    const Diagram diagram = bench_diagram();
    // Both axes are computed from two columns each instead of being read from one, which is the
    // difference from the render benchmark above. The config is built once, outside the timing.
    const GenericXYConfig config{.x_variable = QStringLiteral("Th/Nb"), .y_variable = QStringLiteral("La/Yb(n)")};
    for (auto _ : state) {
        RenderedGenericXYDiagram rendered = render_generic_xy_diagram(diagram, config, {.samples = samples});
        benchmark::DoNotOptimize(rendered.points);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_render_generic_xy_ratios)
    ->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_generic_xy_svg_10000_samples(benchmark::State& state)
{
    // Qt needs an application object for fonts and text, so it is created before anything is
    // drawn.
    varonite::bench::bench_application();
    const auto samples = generic_xy_samples(10000);
    const Diagram diagram = bench_diagram();
    // The folder is removed when the object goes out of scope, after the loop. Each pass writes to
    // the same path, so all but the first find a file already there.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("generic_xy.svg"));
    for (auto _ : state) export_generic_xy_svg(path, {.diagram = &diagram, .samples = samples});
}
BENCHMARK(BM_generic_xy_svg_10000_samples)->Unit(benchmark::kMillisecond);

void BM_generic_xy_pdf_10000_samples(benchmark::State& state)
{
    varonite::bench::bench_application();
    const auto samples = generic_xy_samples(10000);
    const Diagram diagram = bench_diagram();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("generic_xy.pdf"));
    for (auto _ : state) export_generic_xy_pdf(path, {.diagram = &diagram, .samples = samples});
}
BENCHMARK(BM_generic_xy_pdf_10000_samples)->Unit(benchmark::kMillisecond);

// ---- view ------------------------------------------------------------------------------

struct ViewFixture {
    // The member initialisers run before the constructor body, so diagram and samples exist before
    // the application does. The page is a widget and has to wait, which is why it starts as null
    // and is created in the body.
    std::shared_ptr<Diagram> diagram = std::make_shared<Diagram>(bench_diagram());
    GenericXYDiagramWidget* page = nullptr;
    std::vector<SamplePtr> samples = generic_xy_samples(10000);

    ViewFixture()
    {
        varonite::bench::bench_application();
        page = new GenericXYDiagramWidget(diagram);
        // Error texts are discarded, so a problem the view reports would not appear in the
        // benchmark's output.
        page->view->error_reporter = [](const QString&) {};
        // A fixed size keeps the drawing area equal from run to run, so the redraw times can be
        // compared.
        page->resize(1300, 800);
        page->show();
        page->set_samples(samples);
        // The note is added straight to the diagram's list, past the view, so a redraw has to
        // follow for the view to take it up. Its id and position are used again by the drag
        // benchmark.
        page->diagram->text_annotations.push_back(
            TextAnnotation({.text = QStringLiteral("note"), .x = 55.0, .y = 6.0, .id = QStringLiteral("t1")}));
        page->view->redraw();
    }
    // The fixture owns the page. Deleting it in the destructor body ends the widget before the
    // diagram and samples, which are destroyed after the body.
    ~ViewFixture() { delete page; }
};

void BM_generic_xy_view_redraw_10000(benchmark::State& state)
{
    ViewFixture f;
    for (auto _ : state) benchmark::DoNotOptimize(f.page->view->redraw().get());
}
BENCHMARK(BM_generic_xy_view_redraw_10000)->Unit(benchmark::kMillisecond);

void BM_generic_xy_view_selection_change_10000(benchmark::State& state)
{
    ViewFixture f;
    int i = 0;
    for (auto _ : state) {
        // The counter wraps at 10000, the fixture's sample count, so the id always belongs to an
        // existing sample and each pass selects a different one from the last.
        f.page->set_selected_sample_ids({QStringLiteral("S%1").arg(i++ % 10000)});
        // The renderer also learns the selection: a full redraw, as the page does on demand.
        f.page->view->redraw();
    }
}
BENCHMARK(BM_generic_xy_view_selection_change_10000)->Unit(benchmark::kMillisecond);

void BM_generic_xy_view_drag_step_10000(benchmark::State& state)
{
    ViewFixture f;
    GenericXYGraphicsView* view = f.page->view;
    // The move calls below act on the selected annotation, so the note has to be selected first.
    view->select_annotation(QStringLiteral("text"), QStringLiteral("t1"));
    // The sign flips after each pass: the pointer goes from 55.0 to 55.01, then from 55.0 to
    // 54.99. Opposite steps keep the note near its place however many passes are run.
    double step = 0.01;
    for (auto _ : state) {
        const Point anchor{55.0, 6.0};
        const Point current{55.0 + step, 6.0};
        if (view->_can_move_selected(anchor, current)) view->_move_selected(anchor, current);
        view->redraw();
        step = -step;
    }
}
BENCHMARK(BM_generic_xy_view_drag_step_10000)->Unit(benchmark::kMillisecond);

void BM_generic_xy_page_set_samples_10000(benchmark::State& state)
{
    ViewFixture f;
    // The same list is handed over each time, so the figure is for replacing the samples with an
    // equal set, not for a change of data.
    for (auto _ : state) f.page->set_samples(f.samples);
}
BENCHMARK(BM_generic_xy_page_set_samples_10000)->Unit(benchmark::kMillisecond);

}  // namespace

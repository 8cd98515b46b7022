/*
 * Times three interactions with one official template page on screen: a plain redraw, a label drag
 * and a change of selection. Each benchmark first makes sure an application exists, then gets from
 * one helper a shown page filled with generated samples, so building it stays outside the timed
 * loop. The drag goes through synthetic mouse events sent to the viewport, while the other two
 * call the page or its view directly.
 */
#include "bench_application.h"

#include <benchmark/benchmark.h>

#include "core/diagram/diagram.h"
#include "custom_templates/official_catalog.h"
#include "ui/pages/custom_template_graphics_view.h"

#include <QApplication>
#include <QGraphicsTextItem>
#include <QMouseEvent>

#include <memory>

using namespace varonite;
using varonite::bench::ensure_application;

namespace {

// Samples spread over the SiO2 versus K2O frame of the Peccerillo and Taylor template, in four groups.
std::vector<SamplePtr> sio2_k2o_samples(int count)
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
        // Widened so that the products below stay exact for large counts: i * 104729 would pass
        // the 32-bit limit from i = 20506.
        const long long k = i;
        // Stays within 45.5 and about 77.5; sample 1 gets 45.5 + 7919 * 0.0032 = 70.84. As 10007
        // is prime, no value repeats within the first 10007 samples.
        s.chemistry.insert_or_assign(QStringLiteral("SiO2"), 45.5 + static_cast<double>(k * 7919 % 10007) * 0.0032);
        s.chemistry.insert_or_assign(QStringLiteral("K2O"), 0.1 + static_cast<double>(k * 104729 % 10009) * 0.00068);
        samples.push_back(make_sample(std::move(s)));
    }
    return samples;
}

std::unique_ptr<CustomTemplateDiagramWidget> official_page(int samples)
{
    // Comes before the page is created, so that its template is looked up in the source tree.
    set_official_template_directory(QStringLiteral(VARONITE_SOURCE_DIR "/custom_templates/official_templates"));
    std::unique_ptr<CustomTemplateDiagramWidget> page(create_official_template_diagram_widget(PECCERILLO_TAYLOR_1976_SIO2_K2O_TYPE));
    page->resize(1400, 900);
    page->show();
    page->set_samples(sio2_k2o_samples(samples));
    // Handles the pending show and layout events here, so they do not fall into the first timed
    // iteration.
    QApplication::processEvents();
    return page;
}

void send(QWidget* viewport, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(at), viewport->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
}

// Target: under 50 ms with 10,000 samples.
void BM_CustomTemplatePageRedraw(benchmark::State& state)
{
    if (!ensure_application()) return state.SkipWithError("no application");
    auto page = official_page(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(page->view->redraw());
    state.counters["plotted"] = static_cast<double>(page->view->rendered()->points.size());
}
BENCHMARK(BM_CustomTemplatePageRedraw)->Arg(10000)->Unit(benchmark::kMillisecond);

// Target: under 100 ms per drag step (each step is a full redraw).
void BM_CustomTemplateLabelDragStep(benchmark::State& state)
{
    if (!ensure_application()) return state.SkipWithError("no application");
    auto page = official_page(static_cast<int>(state.range(0)));
    auto* view = page->view;
    QPoint start;
    bool found = false;
    for (QGraphicsItem* item : view->scene()->items()) {
        auto* text = dynamic_cast<QGraphicsTextItem*>(item);
        if (!text) continue;
        // The hit test and the mouse events take view coordinates, not scene ones.
        start = view->mapFromScene(text->sceneBoundingRect().center());
        if (view->_template_label_key_at(start)) {
            found = true;
            break;
        }
    }
    if (!found) return state.SkipWithError("no template label on screen");
    send(view->viewport(), QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    int step = 0;
    for (auto _ : state) {
        ++step;
        // Offsets count from the press point and do not add up, so the label stays within 19 by 12
        // pixels of it: step 20 gives (0, 7). A move carries no button of its own, just the held
        // one.
        send(view->viewport(), QEvent::MouseMove, start + QPoint(step % 20, step % 13), Qt::NoButton, Qt::LeftButton);
    }
    send(view->viewport(), QEvent::MouseButtonRelease, start, Qt::LeftButton, Qt::NoButton);
}
BENCHMARK(BM_CustomTemplateLabelDragStep)->Arg(10000)->Unit(benchmark::kMillisecond);

// Target: under 100 ms per selection change.
void BM_CustomTemplateSelectionChange(benchmark::State& state)
{
    if (!ensure_application()) return state.SkipWithError("no application");
    auto page = official_page(static_cast<int>(state.range(0)));
    QSet<QString> first, second;
    // Two disjoint sets, S0 to S499 and S500 to S999, so each swap deselects 500 samples and
    // selects 500 others.
    for (int i = 0; i < 500; ++i) {
        first.insert(QStringLiteral("S%1").arg(i));
        second.insert(QStringLiteral("S%1").arg(i + 500));
    }
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        page->set_selected_sample_ids(flip ? first : second);
        // Paints at once instead of queueing an update, so the painting counts in the time.
        page->view->viewport()->repaint();
    }
}
BENCHMARK(BM_CustomTemplateSelectionChange)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

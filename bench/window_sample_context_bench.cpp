// The active sample context on the real main window: 20 datasets, the eight pages of a
// new window with three of them turned into Views, and the unified table listing every
// sample. Measured at 1,000, 10,000 and 100,000 samples:
// - a selection change in the table reaching the active page's highlight;
// - a rubber band of up to 10,000 ids on a page going back into table rows;
// - a tab switch between an ordinary page and a View page (every page is fresh, so no
//   stale page is redrawn on the way);
// - the full refresh of every page, for reference.
// Targets: each of the first three under 100 ms at 100,000 samples.

#include "bench_application.h"

#include "app/main_window.h"
#include "core/project.h"
#include "core/user_settings.h"
#include "ui/table/geochem_table.h"
#include "ui/panels/grouped_diagram_tabs.h"
#include "ui/pages/tas_graphics_view.h"
#include "app/sample_table_view.h"

#include <QCoreApplication>
#include <QItemSelectionModel>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using namespace varonite;
using varonite::bench::ensure_application;

namespace {

constexpr int DATASETS = 20;
// The pages whose instances become Views; the TAS page stays ordinary.
const char* const VIEW_INSTANCE_IDS[] = {"afm-main", "pearce-nb-yb-th-yb-main", "spider-primitive-mantle-main"};

struct WindowContext {
    std::unique_ptr<VaroniteMainWindow> window;
    std::vector<QString> ids;  // every sample id, in the project's order
    QWidget* ordinary = nullptr;
    QWidget* view = nullptr;
    int count = 0;
};

std::unique_ptr<WindowContext> build_context(int count)
{
    std::fflush(stdout);
    auto context = std::make_unique<WindowContext>();
    context->count = count;
    context->window = std::make_unique<VaroniteMainWindow>(StartupProgress{}, std::nullopt,
                                                           std::make_shared<MemorySettingsBackend>());
    VaroniteMainWindow& window = *context->window;
    std::vector<DatasetPtr> datasets;
    for (int d = 0; d < DATASETS; ++d) {
        const QString dataset_id = QStringLiteral("D%1").arg(d, 2, 10, QLatin1Char('0'));
        Dataset dataset{.name = dataset_id, .id = dataset_id};
        for (int i = d; i < count; i += DATASETS) {
            const QString id = QStringLiteral("S%1").arg(i, 6, 10, QLatin1Char('0'));
            Sample sample{.name = id, .sample_id = id, .dataset_id = dataset_id};
            sample.group = QStringLiteral("Group %1").arg(i % 8);
            const double t = (i % 997) / 997.0;
            sample.chemistry.insert_or_assign(QStringLiteral("SiO2"), 42.0 + 30.0 * t);
            sample.chemistry.insert_or_assign(QStringLiteral("TiO2"), 0.5 + t);
            sample.chemistry.insert_or_assign(QStringLiteral("Al2O3"), 13.0 + 4.0 * t);
            sample.chemistry.insert_or_assign(QStringLiteral("FeO"), 12.0 - 8.0 * t);
            sample.chemistry.insert_or_assign(QStringLiteral("MgO"), 9.0 - 7.0 * t);
            sample.chemistry.insert_or_assign(QStringLiteral("CaO"), 10.0 - 7.0 * t);
            sample.chemistry.insert_or_assign(QStringLiteral("Na2O"), 2.5 + 2.0 * t);
            sample.chemistry.insert_or_assign(QStringLiteral("K2O"), 0.3 + 4.0 * t);
            dataset.samples.push_back(std::make_shared<Sample>(std::move(sample)));
        }
        datasets.push_back(make_dataset(std::move(dataset)));
    }
    window.current_project().add_datasets(datasets);
    for (const char* id : VIEW_INSTANCE_IDS) {
        const auto found = window.current_project().diagram_instances.find(QString::fromLatin1(id));
        if (found == window.current_project().diagram_instances.end() || !found->second) continue;
        // A View over every dataset: its table lists every sample too.
        found->second->config["isViewDiagram"] = true;
        found->second->dataset_scope_mode = QStringLiteral("explicit");
        for (const DatasetPtr& dataset : datasets) found->second->dataset_ids.append(dataset->id);
    }
    for (const SamplePtr& sample : window.current_project().all_samples()) context->ids.push_back(sample->sample_id);
    context->ordinary = window.tas_page();
    context->view = window.afm_page();
    window.refresh_tas_samples();
    window._rebuild_sample_table_tabs();
    QCoreApplication::processEvents();
    return context;
}

// One window at a time: the 100,000-sample window is large and slow to build.
WindowContext& context_for(int count)
{
    static std::unique_ptr<WindowContext> cached;
    if (!cached || cached->count != count) {
        cached.reset();
        cached = build_context(count);
    }
    return *cached;
}

void show_page(WindowContext& context, QWidget* page)
{
    if (context.window->diagram_tab_widget()->currentWidget() != page) context.window->diagram_tab_widget()->setCurrentWidget(page);
    QCoreApplication::processEvents();
}

// Every `step`th id from `offset`, at most `limit` of them.
QSet<QString> every_nth(const WindowContext& context, int offset, int step, int limit)
{
    QSet<QString> ids;
    for (std::size_t i = static_cast<std::size_t>(offset); i < context.ids.size() && ids.size() < limit;
         i += static_cast<std::size_t>(step))
        ids.insert(context.ids[i]);
    return ids;
}

// A click on a table row (or a Shift-click spanning `rows` rows): the table's selection
// reaches the context and the active page's highlight.
void BM_WindowTableSelectionToPage(benchmark::State& state, int samples, bool on_view, int rows)
{
    if (!ensure_application()) return state.SkipWithError("needs a QApplication");
    WindowContext& context = context_for(samples);
    const int span = std::min(rows, context.count / 2);
    show_page(context, on_view ? context.view : context.ordinary);
    VaroniteMainWindow& window = *context.window;
    GeochemTableModel* model = window.sample_table_model();
    QItemSelectionModel* selection = window.sample_table()->selectionModel();
    const int last_column = std::max(0, model->columnCount() - 1);
    int first = 0;
    for (auto _ : state) {
        first = first == 0 ? model->rowCount() / 2 : 0;
        const QItemSelection rows(model->index(first, 0), model->index(first + span - 1, last_column));
        selection->select(rows, QItemSelectionModel::ClearAndSelect);
        QCoreApplication::processEvents();
    }
    state.counters["selected"] = static_cast<double>(window._current_selection_ids().size());
}

// A rubber band on the active page: up to 10,000 ids, every other sample (the worst case
// for row runs), selected in the table as row runs.
void BM_WindowRubberBandToTableRows(benchmark::State& state, int samples, bool on_view)
{
    if (!ensure_application()) return state.SkipWithError("needs a QApplication");
    WindowContext& context = context_for(samples);
    show_page(context, on_view ? context.view : context.ordinary);
    const QSet<QString> bands[] = {every_nth(context, 0, 2, 10000), every_nth(context, 1, 2, 10000)};
    int next = 0;
    for (auto _ : state) {
        context.window->select_samples_from_rubber_band(bands[next], 0);
        QCoreApplication::processEvents();
        next = 1 - next;
    }
    state.counters["band"] = static_cast<double>(bands[0].size());
    state.counters["table_rows"] =
        static_cast<double>(context.window->sample_table()->selectionModel()->selectedRows().size());
}

// A tab switch onto a View page (direction 1) or back onto an ordinary page (0): the
// outgoing panel state, the filtered dataset copies, legend, hidden and override context,
// the table reset and the selection push. The way back runs outside the timing.
void BM_WindowTabSwitch(benchmark::State& state, int samples, bool onto_view)
{
    if (!ensure_application()) return state.SkipWithError("needs a QApplication");
    WindowContext& context = context_for(samples);
    QWidget* from = onto_view ? context.ordinary : context.view;
    QWidget* to = onto_view ? context.view : context.ordinary;
    // Both contexts hold a selection, so the switch has highlights and rows to carry.
    show_page(context, context.view);
    context.window->select_samples_from_rubber_band(every_nth(context, 0, 7, 1000), 0);
    show_page(context, context.ordinary);
    context.window->select_samples_from_rubber_band(every_nth(context, 3, 7, 1000), 0);
    show_page(context, from);
    for (auto _ : state) {
        context.window->diagram_tab_widget()->setCurrentWidget(to);
        QCoreApplication::processEvents();
        state.PauseTiming();
        show_page(context, from);
        state.ResumeTiming();
    }
    state.counters["table_rows"] = context.window->sample_table_model()->rowCount();
}

// The full refresh of every page (samples, legend styles, selection), for reference.
void BM_WindowFullRefresh(benchmark::State& state, int samples)
{
    if (!ensure_application()) return state.SkipWithError("needs a QApplication");
    WindowContext& context = context_for(samples);
    show_page(context, context.ordinary);
    for (auto _ : state) {
        context.window->refresh_tas_samples();
        QCoreApplication::processEvents();
    }
}

// Registered size by size, so each window is built once for all four measurements.
[[maybe_unused]] const bool registered = [] {
    for (const int samples : {1000, 10000, 100000}) {
        const QString suffix = QStringLiteral("/samples:%1").arg(samples);
        for (const int view : {0, 1})
            for (const int rows : {1, 10000})
                benchmark::RegisterBenchmark(
                    QStringLiteral("BM_WindowTableSelectionToPage%1/view:%2/rows:%3").arg(suffix).arg(view).arg(rows)
                        .toStdString().c_str(),
                    [samples, view, rows](benchmark::State& state) {
                        BM_WindowTableSelectionToPage(state, samples, view != 0, rows);
                    })
                    ->Unit(benchmark::kMillisecond);
        for (const int view : {0, 1})
            benchmark::RegisterBenchmark(
                QStringLiteral("BM_WindowRubberBandToTableRows%1/view:%2").arg(suffix).arg(view).toStdString().c_str(),
                [samples, view](benchmark::State& state) { BM_WindowRubberBandToTableRows(state, samples, view != 0); })
                ->Unit(benchmark::kMillisecond);
        for (const int onto_view : {0, 1})
            benchmark::RegisterBenchmark(
                QStringLiteral("BM_WindowTabSwitch%1/onto_view:%2").arg(suffix).arg(onto_view).toStdString().c_str(),
                [samples, onto_view](benchmark::State& state) { BM_WindowTabSwitch(state, samples, onto_view != 0); })
                ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((QStringLiteral("BM_WindowFullRefresh") + suffix).toStdString().c_str(),
                                     [samples](benchmark::State& state) { BM_WindowFullRefresh(state, samples); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
    return true;
}();

}  // namespace

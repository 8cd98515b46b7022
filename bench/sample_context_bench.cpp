/*
 * Times how SampleContextController reacts to clicks, rubber bands, tab switches and hiding,
 * against a stub host instead of a real window. BenchContext builds the project, pages and
 * controller; the host answers from lookup tables filled there, and its page-drawing calls only
 * read a size. Assigning host.page is what changes the active page. Fixtures are built before the
 * timed loop, so controller state carries over from one iteration to the next.
 */
#include <benchmark/benchmark.h>

#include "app/sample_context_controller.h"
#include "core/project.h"

#include <QHash>
#include <QObject>

#include <map>

using namespace varonite;

namespace {

// Pages 5 to 7 of 0 to 7 become View pages, so pages.front() is ordinary and pages.back() is a
// View page. The benchmarks rely on both, which needs 0 < VIEW_PAGES < PAGES.
constexpr int DATASETS = 20;
constexpr int PAGES = 8;
constexpr int VIEW_PAGES = 3;

// A window stand-in whose table lists every sample, one row each, and turns a
// selection into row runs as the real table does.
class BenchHost : public SampleContextHost {
public:
    QObject* page = nullptr;
    // The keys are borrowed: BenchContext::pages owns the objects. A page not listed here yields a
    // null instance.
    std::map<QObject*, DiagramInstancePtr> instances;
    QHash<QString, int> rows;
    std::size_t last_runs = 0;

    QObject* active_page() const override { return page; }
    DiagramInstancePtr instance_for_page(QObject* p) const override
    {
        const auto it = instances.find(p);
        return it == instances.end() ? nullptr : it->second;
    }
    void set_page_selection(QObject*, const QSet<QString>& ids) override { benchmark::DoNotOptimize(ids.size()); }
    bool set_page_samples(QObject*, std::vector<SamplePtr> samples, const QSet<QString>&) override
    {
        benchmark::DoNotOptimize(samples.size());
        return true;
    }
    bool table_split_mode() const override { return false; }
    QSet<QString> visible_table_sample_ids() const override { return {}; }
    QSet<QString> selected_table_sample_ids() const override { return {}; }
    bool table_has_selection() const override { return false; }
    // Ids without a row are dropped. Rows come out in the set's hash order, not ascending, and the
    // run count is kept for the rubber band benchmark to report.
    QList<int> select_table_rows(const QSet<QString>& ids, bool) override
    {
        QList<int> selected;
        selected.reserve(ids.size());
        for (const QString& id : ids)
            if (const auto it = rows.constFind(id); it != rows.constEnd()) selected.append(it.value());
        last_runs = consecutive_row_runs(selected).size();
        return selected;
    }
};

// Members are destroyed in reverse order, so the controller goes before the pages, host and
// project it was built on.
struct BenchContext {
    std::shared_ptr<Project> project;
    BenchHost host;
    std::vector<std::unique_ptr<QObject>> pages;
    std::unique_ptr<SampleContextController> controller;
    QStringList ids;

    explicit BenchContext(int count)
    {
        ProjectFields fields;
        for (int d = 0; d < DATASETS; ++d) {
            Dataset dataset{.name = QStringLiteral("D%1").arg(d), .id = QStringLiteral("D%1").arg(d)};
            // Deals samples out in turn: with 1,000 samples, dataset 3 receives 3, 23, 43 and so
            // on up to 983, 50 in all.
            for (int i = d; i < count; i += DATASETS) {
                const QString id = QStringLiteral("S%1").arg(i, 6, 10, QLatin1Char('0'));
                dataset.samples.push_back(
                    std::make_shared<Sample>(Sample{.name = id, .sample_id = id, .dataset_id = dataset.id}));
            }
            fields.datasets.push_back(make_dataset(std::move(dataset)));
        }
        project = std::make_shared<Project>(std::move(fields));
        // Rows and ids are filled in the same walk, so ids[k] sits in row k.
        int row = 0;
        for (const SamplePtr& sample : project->all_samples()) {
            host.rows.insert(sample->sample_id, row++);
            ids.append(sample->sample_id);
        }
        for (int p = 0; p < PAGES; ++p) {
            DiagramInstance instance{.id = QStringLiteral("page%1").arg(p), .diagram_type = "TAS"};
            if (p >= PAGES - VIEW_PAGES) instance.config["isViewDiagram"] = true;
            DiagramInstancePtr made = make_diagram_instance(std::move(instance));
            project->diagram_instances.insert_or_assign(made->id, made);
            pages.push_back(std::make_unique<QObject>());
            host.instances[pages.back().get()] = made;
        }
        host.page = pages.front().get();
        controller = std::make_unique<SampleContextController>(project, host);
    }
};

void BM_SampleContextClick(benchmark::State& state)
{
    BenchContext context(static_cast<int>(state.range(0)));
    // The same middle sample is clicked in every iteration, so all clicks after the first are
    // repeats.
    const QString id = context.ids[context.ids.size() / 2];
    for (auto _ : state) context.controller->sample_clicked(id, false);
}
BENCHMARK(BM_SampleContextClick)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A rubber band of up to 10,000 ids back into table rows, on an ordinary and a View page.
void BM_SampleContextRubberBand(benchmark::State& state)
{
    BenchContext context(static_cast<int>(state.range(0)));
    if (state.range(1) != 0) context.host.page = context.pages.back().get();
    QSet<QString> band;
    // Taking every second id leaves no two rows adjacent, so each row is a run of its own. 1,000
    // samples give 500 ids, 10,000 give 5,000, and 100,000 stop at 10,000, taken from the first
    // 20,000 rows.
    for (int i = 0; i < context.ids.size() && band.size() < 10000; i += 2) band.insert(context.ids[i]);
    for (auto _ : state) context.controller->rubber_band_selected(band, 0);
    state.counters["runs"] = static_cast<double>(context.host.last_runs);
}
BENCHMARK(BM_SampleContextRubberBand)
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond);

// The controller's part of a tab switch onto a View page: the stale check and the push
// of that page's selection (the stale page's own redraw is measured apart).
void BM_SampleContextTabSwitch(benchmark::State& state)
{
    BenchContext context(static_cast<int>(state.range(0)));
    QObject* ordinary = context.pages.front().get();
    QObject* view = context.pages.back().get();
    for (QObject* page : {ordinary, view}) context.controller->stamp_page(page);
    for (auto _ : state) {
        // The page must change before the calls below, which act on the active page. The first
        // iteration goes to the View page and the next one back, so the time averages both
        // directions.
        context.host.page = context.host.page == view ? ordinary : view;
        context.controller->refresh_active_page_if_stale();
        context.controller->apply_selection_to_active_page();
        context.controller->sync_table_selection(false);
    }
}
BENCHMARK(BM_SampleContextTabSwitch)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Hiding one sample and redrawing the active page with its resolved samples.
void BM_SampleContextHideOne(benchmark::State& state)
{
    BenchContext context(static_cast<int>(state.range(0)));
    const QSet<QString> one{context.ids.front()};
    bool hidden = true;
    for (auto _ : state) {
        context.controller->set_samples_hidden(one, hidden, QStringLiteral("table_cell"));
        // Flipping the flag makes each iteration a real change; the time averages hiding and
        // showing again.
        hidden = !hidden;
    }
}
BENCHMARK(BM_SampleContextHideOne)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

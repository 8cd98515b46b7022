// The filter catalogue's live preview, the Views panel, the search dialog's hit list
// and the column conditions dialog. Run with QT_QPA_PLATFORM=offscreen.

#include "bench_application.h"

#include "core/project.h"
#include "core/sample_filters.h"
#include "core/views.h"
#include "ui/dialogs/sample_search_dialog.h"
#include "ui/table/table_filter_dialog.h"
#include "ui/panels/views_panel.h"

#include <QApplication>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

using namespace varonite;
using varonite::bench::ensure_application;

namespace {

// Each sample depends on one number x that climbs from 0 to 996/997 and starts again every 997
// samples. All five oxides rise with x: sample 0 has SiO2 40.0, sample 996 about 74.96, and sample
// 997 has 40.0 again. No sample_id is set here; views_project reads it from the finished samples.
std::vector<SamplePtr> make_samples(int count)
{
    std::vector<SamplePtr> samples;
    samples.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        Sample sample{.name = QStringLiteral("S%1").arg(i), .dataset_id = QStringLiteral("ds")};
        const double x = double(i % 997) / 997.0;
        sample.chemistry.insert_or_assign(QStringLiteral("SiO2"), 40.0 + 35.0 * x);
        sample.chemistry.insert_or_assign(QStringLiteral("MgO"), 1.0 + 10.0 * x);
        sample.chemistry.insert_or_assign(QStringLiteral("K2O"), 0.1 + 4.0 * x);
        sample.chemistry.insert_or_assign(QStringLiteral("Na2O"), 1.0 + 5.0 * x);
        sample.chemistry.insert_or_assign(QStringLiteral("TiO2"), 0.2 + 2.0 * x);
        samples.push_back(std::make_shared<Sample>(std::move(sample)));
    }
    return samples;
}

void BM_CataloguePreviewFiveRules(benchmark::State& state)
{
    const std::vector<SamplePtr> samples = make_samples(int(state.range(0)));
    // In terms of x, the SiO2 range starts last (5/35, about 0.143) and the MgO range ends first
    // (8/10 = 0.8). Samples whose i % 997 lies between 143 and 797 are therefore inside all five
    // ranges: 655 of every 997, so neither the kept nor the dropped side is trivial.
    const SampleFilterConfig config = SampleFilterConfig::from_range_filters({{"SiO2", 45, 70, true},
                                                                              {"MgO", 2, 9, true},
                                                                              {"K2O", 0.5, 3.5, true},
                                                                              {"Na2O", 1.5, 5.5, true},
                                                                              {"TiO2", 0.3, 2.0, true}});
    // Samples and rules are built before the loop, so only the filtering is timed. DoNotOptimize
    // keeps the compiler from dropping a result that nobody reads.
    for (auto _ : state) benchmark::DoNotOptimize(filter_samples(samples, config).second.remaining_samples);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CataloguePreviewFiveRules)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// 20 Views over 100,000 samples: 10 dynamic ones (every sample) and 10 static ones of
// `static_size` hand-picked samples each.
std::unique_ptr<Project> views_project(int static_size = 1000)
{
    std::vector<SamplePtr> samples = make_samples(100000);
    QStringList ids;
    // The ids must be gathered before the next lines move the sample list into the dataset, as the
    // local vector is not to be read after that.
    for (const SamplePtr& sample : samples) ids.append(sample->sample_id);
    ProjectFields fields;
    fields.datasets = {make_dataset(Dataset{.name = "ds", .id = "ds", .samples = std::move(samples)})};
    auto project = std::make_unique<Project>(std::move(fields));
    for (int i = 0; i < 20; ++i) {
        const bool dynamic = i % 2 == 0;
        // A static_size that covers the whole list gives each static View all the ids; a smaller
        // one takes a slice starting at i * 1000. With 1000, view-1 holds ids 1000 to 1999 and
        // view-19 ids 19000 to 19999, so no two static Views share a sample. The padded seconds
        // give each View its own creation time, 00 to 19.
        View view{.id = QStringLiteral("view-%1").arg(i), .name = QStringLiteral("View %1").arg(i),
                  .view_type = dynamic ? QStringLiteral("dynamic") : QStringLiteral("static"),
                  .diagram_type = QStringLiteral("TAS"), .active_dataset_ids = {"ds"},
                  .static_sample_ids = dynamic ? QStringList() : (static_size >= ids.size() ? ids : ids.mid(i * 1000, static_size)),
                  .created_at = QStringLiteral("2026-01-01T00:00:%1Z").arg(i, 2, 10, QLatin1Char('0'))};
        // Copied first, because the next line moves the View away in the same call that needs its
        // id as the key.
        const QString id = view.id;
        project->views.insert_or_assign(id, make_view(std::move(view)));
    }
    return project;
}

void BM_ViewsPanelRefresh20Views(benchmark::State& state)
{
    if (!ensure_application()) return state.SkipWithError("needs a QApplication");
    auto project = views_project(int(state.range(0)));
    // The panel keeps a plain pointer to the project. Declared after it, the panel is destroyed
    // first and does not outlive what it points to.
    ViewsPanel panel(project.get());
    for (auto _ : state) panel.refresh();
}
BENCHMARK(BM_ViewsPanelRefresh20Views)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ViewsPanelSelectLargeView(benchmark::State& state)
{
    if (!ensure_application()) return state.SkipWithError("needs a QApplication");
    auto project = views_project(int(state.range(0)));
    ViewsPanel panel(project.get());
    // Two Views of 100,000 samples (dynamic, or static when every sample was picked), in turn.
    const int offset = state.range(0) == 100000 ? 1 : 0;
    // Dynamic and static Views alternate by number, so two items that lie two places apart are of
    // the same kind while the tree keeps that alternation.
    QTreeWidgetItem* first = panel.views_tree->topLevelItem(offset);
    QTreeWidgetItem* second = panel.views_tree->topLevelItem(offset + 2);
    if (!first || !second) return state.SkipWithError("missing Views");
    bool flip = false;
    for (auto _ : state) {
        // Qt reports a change of current item only when the item differs. Swapping between two
        // items makes every pass a real selection change; selecting the same one again would time
        // next to nothing.
        panel.views_tree->setCurrentItem(flip ? first : second);
        flip = !flip;
    }
    state.counters["rows"] = panel.sample_model->rowCount();
}
BENCHMARK(BM_ViewsPanelSelectLargeView)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The engine's share of the two above: one static and one dynamic View of 100,000 samples.
void BM_ResolveViewOf100kSamples(benchmark::State& state)
{
    auto project = views_project(100000);
    // The argument is the View's number: view-0 is dynamic and view-1 static. The project was
    // built with a static_size of 100,000, so both stand for the full sample list, and the label
    // tells the two results apart.
    const View& view = *project->views.at(QStringLiteral("view-%1").arg(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(resolve_view_sample_ids(*project, view).samples.size());
    state.SetLabel(view.view_type.toStdString());
}
BENCHMARK(BM_ResolveViewOf100kSamples)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SearchDialogShowsCappedHits(benchmark::State& state)
{
    if (!ensure_application()) return state.SkipWithError("needs a QApplication");
    std::vector<TableSearchHit> hits;
    // The list is filled exactly to the search limit, the longest one the dialog is meant to show.
    // Values cycle through 40 to 69.
    for (int i = 0; i < MAX_TABLE_SEARCH_RESULTS; ++i)
        hits.push_back({QStringLiteral("s%1").arg(i), "ds", "Hoja 1", QStringLiteral("Muestra %1").arg(i), "SiO2",
                        QString::number(40 + i % 30), i});
    SampleSearchDialog dialog;
    // One dialog serves all passes, so after the first pass each call meets a dialog that already
    // holds hits.
    for (auto _ : state) dialog.set_results(hits, true);
}
BENCHMARK(BM_SearchDialogShowsCappedHits)->Unit(benchmark::kMillisecond);

void BM_ConditionsDialogOpensWithThousandChoices(benchmark::State& state)
{
    if (!ensure_application()) return state.SkipWithError("needs a QApplication");
    QStringList choices;
    for (int i = 0; i < MAX_TEXT_FILTER_CHOICES; ++i) choices.append(QStringLiteral("Grupo %1").arg(i));
    // Three conditions exist beforehand, so the dialog has rows to restore as well as choices to
    // offer. The "is empty" test compares with nothing and carries no value.
    const std::vector<TableFilterCondition> existing = {TableTextFilter{"Group", FILTER_TEXT_CONTAINS, "a"},
                                                        TableTextFilter{"Group", FILTER_TEXT_EQUAL, "b"},
                                                        TableTextFilter{"Group", FILTER_IS_EMPTY, std::nullopt}};
    for (auto _ : state) {
        // Built inside the loop on purpose: the figure covers making the dialog and destroying it
        // again.
        TableFilterConditionsDialog dialog("Group", FILTER_KIND_TEXT, text_filter_operator_options(),
                                           FILTER_TEXT_CONTAINS, existing, FILTER_LOGIC_AND, nullptr, choices);
        benchmark::DoNotOptimize(dialog.rows.size());
    }
}
BENCHMARK(BM_ConditionsDialogOpensWithThousandChoices)->Unit(benchmark::kMillisecond);

}  // namespace

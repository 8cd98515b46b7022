// Legend category table, legend baseline and style bar on large projects.

#include "bench_application.h"

#include "app/main_window.h"
#include "core/legend_operations.h"
#include "core/project.h"
#include "core/user_settings.h"
#include "ui/kit/color_combo.h"
#include "ui/panels/groups_legend.h"
#include "ui/panels/legend_schemes.h"

#include <QApplication>
#include <QComboBox>
#include <QItemSelectionModel>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using namespace varonite;
using varonite::bench::ensure_application;

namespace {

// `count` samples spread over `categories` lithologies and groups, with TAS oxides.
DatasetPtr samples_dataset(int count, int categories)
{
    Dataset dataset{.name = "bench", .id = "bench"};
    dataset.samples.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const QString category = QStringLiteral("C%1").arg(i % categories);
        Sample s{.name = QStringLiteral("S%1").arg(i),
                 .sample_id = QStringLiteral("s%1").arg(i),
                 .dataset_id = "bench",
                 .lithology = category,
                 .group = category};
        s.chemistry.insert_or_assign("SiO2", 45.0 + (i % 300) * 0.1);
        s.chemistry.insert_or_assign("Na2O", 2.0 + (i % 50) * 0.05);
        s.chemistry.insert_or_assign("K2O", 0.5 + (i % 40) * 0.05);
        dataset.samples.push_back(make_sample(std::move(s)));
    }
    return make_dataset(std::move(dataset));
}

std::unique_ptr<VaroniteMainWindow> quiet_window()
{
    std::fflush(stdout);
    auto window = std::make_unique<VaroniteMainWindow>(StartupProgress{}, std::nullopt,
                                                       std::make_shared<MemorySettingsBackend>());
    return window;
}

void BM_LegendCategoryTableRefresh(benchmark::State& state)
{
    if (!ensure_application()) return state.SkipWithError("no application");
    Project project;
    project.add_datasets({samples_dataset(100000, 50)});
    Record options = Record::object();
    options["name"] = "Rocks";
    project.set_active_legend_scheme(create_legend_scheme_from_column(project, "lithology", &options)->id);
    GroupsLegendTableModel model(&project);
    for (auto _ : state) {
        model.refresh();
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.counters["rows"] = model.rowCount();
}
BENCHMARK(BM_LegendCategoryTableRefresh)->Unit(benchmark::kMillisecond);

// The same after the samples changed: the categories are counted again from every sample.
void BM_LegendCategoryTableRefreshAfterSampleChange(benchmark::State& state)
{
    if (!ensure_application()) return state.SkipWithError("no application");
    Project project;
    project.add_datasets({samples_dataset(100000, 50)});
    Record options = Record::object();
    options["name"] = "Rocks";
    project.set_active_legend_scheme(create_legend_scheme_from_column(project, "lithology", &options)->id);
    GroupsLegendTableModel model(&project);
    for (auto _ : state) {
        project.invalidate_legend_caches();
        model.refresh();
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(BM_LegendCategoryTableRefreshAfterSampleChange)->Unit(benchmark::kMillisecond);

void BM_LegendBaselineCapture(benchmark::State& state)
{
    if (!ensure_application()) return state.SkipWithError("no application");
    Project project;
    project.add_datasets({samples_dataset(100000, 50)});
    // A manual legend holds one assignment per sample: the largest legend to copy.
    OrderedMap<QString, QString> assignments;
    for (const SamplePtr& sample : project.all_samples()) assignments.insert_or_assign(sample->sample_id, sample->group);
    project.set_active_legend_scheme(create_manual_legend_scheme(project, "Hand", {.assignments = &assignments})->id);
    auto* view = new GroupsLegendTableView();
    LegendSchemesPanel panel(&project, view);
    for (auto _ : state) {
        // A refresh with a new baseline: the catalogue, the deep copy and every sample's group.
        panel.refresh(true);
        benchmark::DoNotOptimize(panel.baseline());
    }
}
BENCHMARK(BM_LegendBaselineCapture)->Unit(benchmark::kMillisecond);

// A manual legend's categories over every sample of a project of N, as a reopened
// project's first refresh works them out: the project's caches dropped before each
// round, the assignments' ids texts of their own (as the file's reading leaves them),
// in the samples' order or shuffled ("order:0"). "kept" rounds ask again with nothing
// changed: the summary worked out once is found by the samples' identity.
void BM_ManualLegendSummary(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const bool in_order = state.range(1) != 0;
    const bool kept = state.range(2) != 0;
    Project project;
    project.add_datasets({samples_dataset(count, 13)});
    LegendScheme scheme{.id = "hand", .name = "Hand", .classification_mode = "manual"};
    std::vector<SamplePtr> order = project.all_samples();
    if (!in_order)
        for (std::size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[(i * 7919u) % i]);
    for (const SamplePtr& sample : order)
        scheme.sample_group_assignments.insert_or_assign(QString(sample->sample_id.constData(), sample->sample_id.size()),
                                                         sample->group);
    for (auto _ : state) {
        if (!kept) project.invalidate_legend_caches();
        benchmark::DoNotOptimize(update_legend_scheme_categories_for_scheme(project, scheme).categories.size());
    }
    state.counters["categories"] = static_cast<double>(scheme.categories.size());
}
BENCHMARK(BM_ManualLegendSummary)
    ->ArgNames({"samples", "order", "kept"})
    ->ArgsProduct({{100000, 1000000}, {1, 0}, {0}})
    ->Args({1000000, 1, 1})
    ->Unit(benchmark::kMillisecond);

void BM_LegendRestyleCategoryOnDefaultPages(benchmark::State& state)
{
    if (!ensure_application()) return state.SkipWithError("no application");
    auto window = quiet_window();
    // One category of 10,000 samples beside a few small ones.
    window->current_project().add_datasets({samples_dataset(10000, 1), samples_dataset(0, 1)});
    window->refresh_tas_samples();
    window->legend_table_model()->refresh();
    const int row = window->legend_table_model()->row_of_group("C0");
    if (row < 0) return state.SkipWithError("category missing");
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        window->legend_table_model()->apply_marker_style(
            row, {.marker_color = flip ? "#aa0000" : "#00aa00", .marker_shape = flip ? "square" : "circle"});
    }
    state.counters["pages"] = static_cast<double>(window->_diagram_widgets().size());
}
BENCHMARK(BM_LegendRestyleCategoryOnDefaultPages)->Unit(benchmark::kMillisecond);

void BM_StyleBarOnSelectedSamples(benchmark::State& state)
{
    if (!ensure_application()) return state.SkipWithError("no application");
    auto window = quiet_window();
    window->current_project().add_datasets({samples_dataset(1000, 10)});
    window->refresh_tas_samples();
    QSet<QString> ids;
    for (const SamplePtr& sample : window->current_project().all_samples()) ids.insert(sample->sample_id);
    window->select_samples_from_rubber_band(ids, 0);
    if (window->active_style_target != ActiveStyleTarget::SAMPLE_SELECTION) return state.SkipWithError("no selection");
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        window->marker_color_combo->set_current_color(flip ? "#aa0000" : "#00aa00");
        window->apply_style_to_active_target();
    }
}
BENCHMARK(BM_StyleBarOnSelectedSamples)->Unit(benchmark::kMillisecond);

}  // namespace

// The samples panel with 10,000 samples: selecting a selection again in the table
// (after a diagram pick or a reload) and switching the sheet shown in split mode.
// Target: each under 100 ms.

#include "bench_application.h"

#include "app/main_window.h"
#include "core/project.h"
#include "core/user_settings.h"
#include "ui/table/geochem_table.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using namespace varonite;
using varonite::bench::ensure_application;

namespace {

// A window whose project holds `sheets` datasets sharing 10,000 samples.
std::unique_ptr<VaroniteMainWindow> make_window(int sheets)
{
    std::fflush(stdout);
    auto window = std::make_unique<VaroniteMainWindow>(StartupProgress{}, std::nullopt,
                                                       std::make_shared<MemorySettingsBackend>());
    const int per_sheet = 10000 / sheets;
    std::vector<DatasetPtr> datasets;
    for (int s = 0; s < sheets; ++s) {
        const QString id = QStringLiteral("sheet%1").arg(s);
        Dataset dataset{.name = id, .id = id};
        for (int i = 0; i < per_sheet; ++i) {
            Sample sample{.name = QStringLiteral("S%1-%2").arg(s).arg(i),
                          .sample_id = QStringLiteral("%1-%2").arg(id).arg(i),
                          .dataset_id = id};
            sample.chemistry.insert_or_assign(QStringLiteral("SiO2"), 45.0 + (i % 300) * 0.1);
            sample.chemistry.insert_or_assign(QStringLiteral("Na2O"), 3.0);
            sample.chemistry.insert_or_assign(QStringLiteral("K2O"), 1.0);
            dataset.samples.push_back(std::make_shared<Sample>(std::move(sample)));
        }
        datasets.push_back(make_dataset(std::move(dataset)));
    }
    window->current_project().add_datasets(datasets);
    window->_rebuild_sample_table_tabs();
    return window;
}

// Every other sample selected: the worst case for row runs.
void BM_SamplesPanelSelectionSync10k(benchmark::State& state)
{
    if (!ensure_application()) return state.SkipWithError("needs a QApplication");
    auto window = make_window(1);
    QSet<QString> ids;
    for (int i = 0; i < 10000; i += 2) ids.insert(QStringLiteral("sheet0-%1").arg(i));
    window->_set_current_selection_ids(ids);
    for (auto _ : state) window->sync_table_selection_to_ids(false);
    state.counters["selected_rows"] = static_cast<double>(window->_selected_ids_from_visible_table().size());
}
BENCHMARK(BM_SamplesPanelSelectionSync10k)->Unit(benchmark::kMillisecond);

// Two sheets of 5,000 samples: every iteration shows the other sheet.
void BM_SamplesPanelSheetSwitch10k(benchmark::State& state)
{
    if (!ensure_application()) return state.SkipWithError("needs a QApplication");
    auto window = make_window(2);
    window->split_samples_by_imported_sheets();
    QSet<QString> ids;
    for (int i = 0; i < 5000; i += 5) ids << QStringLiteral("sheet0-%1").arg(i) << QStringLiteral("sheet1-%1").arg(i);
    window->_set_current_selection_ids(ids);
    int next = 1;
    for (auto _ : state) {
        window->_activate_sheet_tab(QStringLiteral("sheet%1").arg(next), false, QStringLiteral("bench"));
        next = 1 - next;
    }
    state.counters["rows"] = window->sample_table_model()->rowCount();
}
BENCHMARK(BM_SamplesPanelSheetSwitch10k)->Unit(benchmark::kMillisecond);

}  // namespace

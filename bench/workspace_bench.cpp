// The diagram workspace at scale: tab groups over 40 pages, adding a page to a
// project of 10,000 samples, offering the Views of a large project, deleting samples.

#include "bench_application.h"

#include "app/main_window.h"
#include "core/project.h"
#include "core/user_settings.h"
#include "ui/panels/grouped_diagram_tabs.h"
#include "ui/kit/kit_dialogs.h"

#include <QLabel>

#include <benchmark/benchmark.h>

#include <memory>

using namespace varonite;
using varonite::bench::bench_application;

namespace {

constexpr int kPages = 40;

// The tab set that the three tab benchmarks start from. It holds widgets, so bench_application()
// must have run before one is made. The page pointers are kept beside the tabs so that a benchmark
// can take pages out and put the same ones back.
struct FortyTabs {
    GroupedDiagramTabs tabs;
    std::vector<QWidget*> pages;
    FortyTabs()
    {
        tabs.resize(1400, 800);
        for (int i = 0; i < kPages; ++i) {
            auto* page = new QLabel(QString::number(i));
            // The key is set before addTab(), so the page already carries it when the tabs receive
            // it.
            page->setProperty(DIAGRAM_TAB_KEY_PROPERTY, QStringLiteral("page-%1").arg(i));
            pages.push_back(page);
            tabs.addTab(page, QStringLiteral("Page %1").arg(i));
        }
        // Eight groups of four, the rest at the top level.
        for (int g = 0; g < 8; ++g) {
            // Group g takes pages 4g to 4g + 3, its first page creating it: group 7 holds pages 28
            // to 31, and pages 32 to 39 stay ungrouped.
            const auto id = tabs.create_group_with_widget(pages[size_t(g * 4)], QStringLiteral("Group %1").arg(g));
            for (int k = 1; k < 4; ++k) tabs.move_widget_to_group(pages[size_t(g * 4 + k)], *id);
        }
    }
};

void BM_TabGroups_RebuildAndApply40(benchmark::State& state)
{
    bench_application();
    FortyTabs t;
    // Taken once, while the groups are intact; the loop empties the tabs, so every pass restores
    // this same arrangement.
    const Record organization = t.tabs.organization_state();
    for (auto _ : state) {
        // Updates stay off while the tabs are emptied and refilled one at a time, and are on again
        // before the arrangement is applied.
        t.tabs.set_organization_updates_enabled(false);
        while (t.tabs.count() > 0) t.tabs.removeTab(0);
        // The same widgets go back in, which relies on removeTab() leaving its page alive.
        for (int i = 0; i < kPages; ++i) t.tabs.addTab(t.pages[size_t(i)], QStringLiteral("Page %1").arg(i));
        t.tabs.set_organization_updates_enabled(true);
        t.tabs.apply_organization_state(organization);
        // No event loop runs here, so objects given to deleteLater() would pile up from pass to
        // pass; their deletion is part of the timed work.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(BM_TabGroups_RebuildAndApply40)->Unit(benchmark::kMillisecond);

// Applies the arrangement to tabs that already have it, without the emptying and refilling that
// BM_TabGroups_RebuildAndApply40 also times.
void BM_TabGroups_Apply40(benchmark::State& state)
{
    bench_application();
    FortyTabs t;
    const Record organization = t.tabs.organization_state();
    for (auto _ : state) {
        t.tabs.apply_organization_state(organization);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(BM_TabGroups_Apply40)->Unit(benchmark::kMillisecond);

void BM_TabGroups_DragReorder40(benchmark::State& state)
{
    bench_application();
    FortyTabs t;
    // The drops are aimed with tabRect(), so the bar is shown first to have its tabs laid out.
    t.tabs.show();
    auto* master = static_cast<DiagramDragTabBar*>(t.tabs.tabBar());
    // The token is read once and names the same tab in both drops, wherever the tab stands by
    // then.
    const QString token = master->tabData(master->count() - 1).toString();
    for (auto _ : state) {
        // The last top-level tab to the front and back again.
        t.tabs._tab_drop_requested(token, master->tabRect(0).topLeft() + QPoint(1, 1), master);
        // Measured after the first drop, which has moved the tabs; the second drop aims just
        // inside the right edge of the last one.
        const QRect last = master->tabRect(master->count() - 1);
        t.tabs._tab_drop_requested(token, QPoint(last.right() - 1, last.center().y()), master);
    }
}
BENCHMARK(BM_TabGroups_DragReorder40)->Unit(benchmark::kMillisecond);

// Identifiers run from "s-0" to "s-(count - 1)"; add_views() and the benchmarks build the same
// strings to refer to samples, so the form must stay alike in all of them.
std::vector<SamplePtr> make_samples(int count)
{
    std::vector<SamplePtr> samples;
    samples.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        Sample made{.name = QStringLiteral("S%1").arg(i), .sample_id = QStringLiteral("s-%1").arg(i), .dataset_id = "ds"};
        // The remainders cycle at different lengths, so a full set of five values repeats only
        // after 8,400 samples. SiO2 runs from 45.0 to 74.9: sample 301 gets 45.1.
        made.chemistry.insert_or_assign("SiO2", 45.0 + (i % 300) * 0.1);
        made.chemistry.insert_or_assign("Na2O", 2.0 + (i % 40) * 0.05);
        made.chemistry.insert_or_assign("K2O", 0.5 + (i % 30) * 0.05);
        made.chemistry.insert_or_assign("MgO", 1.0 + (i % 80) * 0.1);
        made.chemistry.insert_or_assign("FeOT", 3.0 + (i % 70) * 0.1);
        samples.push_back(std::make_shared<Sample>(std::move(made)));
    }
    return samples;
}

std::unique_ptr<VaroniteMainWindow> window_with(int samples)
{
    bench_application();
    auto window = std::make_unique<VaroniteMainWindow>(StartupProgress{}, std::nullopt,
                                                       std::make_shared<MemorySettingsBackend>());
    // The dataset goes straight into the project, so the window is told to refresh its samples
    // afterwards.
    window->current_project().add_datasets({make_dataset(Dataset{.name = "ds", .id = "ds", .samples = make_samples(samples)})});
    window->refresh_tas_samples();
    return window;
}

void BM_Workspace_AddPage10k(benchmark::State& state)
{
    auto window = window_with(10'000);
    for (auto _ : state) {
        const auto instance = window->add_diagram_instance(QStringLiteral("AFM"));
        state.PauseTiming();
        // Taking the page out again, untimed, lets each pass add to a window with the same number
        // of pages.
        if (instance) window->_remove_diagram_instance(instance->id);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Workspace_AddPage10k)->Unit(benchmark::kMillisecond);

void add_views(VaroniteMainWindow& window, int views, int samples)
{
    for (int v = 0; v < views; ++v) {
        auto view = std::make_shared<View>();
        view->id = QStringLiteral("view-%1").arg(v);
        view->name = QStringLiteral("View %1").arg(v);
        view->diagram_type = QStringLiteral("TAS");
        view->view_type = QStringLiteral("static");
        // View v takes every seventh sample from v on: view 0 holds s-0, s-7 and so on, 14,286 of
        // 100,000. Views 0 to 6 share out all samples; view 7 repeats view 0 without s-0.
        for (int i = v; i < samples; i += 7) view->static_sample_ids << QStringLiteral("s-%1").arg(i);
        window.current_project().views.insert_or_assign(view->id, view);
    }
}

void BM_Workspace_OfferViews20Of100k(benchmark::State& state)
{
    auto window = window_with(100'000);
    add_views(*window, 20, 100'000);
    window->set_selected_samples({QStringLiteral("s-1")});
    // Answers the choice with nothing picked, so no dialog waits for a user and the loop can
    // repeat the same offer.
    kit_dialogs().choose_item = [](const ItemChoiceRequest&) { return std::optional<QString>(); };
    for (auto _ : state) window->add_selected_samples_to_view_diagram();
    // The replaced answers are shared by the whole process and would otherwise reach the
    // benchmarks that follow.
    reset_kit_dialogs();
}
BENCHMARK(BM_Workspace_OfferViews20Of100k)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Workspace_Delete10kOf100k(benchmark::State& state)
{
    kit_dialogs().confirm_destructive = [](const DestructiveConfirmation&) { return true; };
    for (auto _ : state) {
        state.PauseTiming();
        // Deleting uses up the project, so each pass builds a new window, with the clock stopped.
        auto window = window_with(100'000);
        add_views(*window, 20, 100'000);
        for (int i = 0; i < 32; ++i) window->add_diagram_instance(QStringLiteral("TAS"));
        QSet<QString> doomed;
        // Every tenth sample, s-0 to s-99990, makes 10,000; view 0 loses those whose number is a
        // multiple of 70, 1,429 in all.
        for (int i = 0; i < 100'000; i += 10) doomed.insert(QStringLiteral("s-%1").arg(i));
        state.ResumeTiming();
        window->delete_samples_by_ids(doomed);
        state.PauseTiming();
        // The window and its pending deletions are finished off before the clock restarts, so they
        // count neither in this pass nor in the next.
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    reset_kit_dialogs();
}
BENCHMARK(BM_Workspace_Delete10kOf100k)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

// Opening and saving a 100,000-sample project through the main window, with the eight
// default pages. Targets: open (read, install, restore every page, samples pushed and
// the current page drawn) under 3 s; save (page states collected, file written) under
// 1.5 s.

#include "bench_application.h"

#include "app/main_window.h"
#include "core/project.h"
#include "core/user_settings.h"
#include "projects/project_file.h"
#include "ui/panels/grouped_diagram_tabs.h"
#include "ui/kit/kit_dialogs.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QPixmap>

#include <memory>

using varonite::bench::bench_application;

namespace varonite {
namespace {

constexpr int kSamples = 100000;

// Built on the first call and returned by reference, because fill_project asks for it inside its
// innermost loop.
const QStringList& columns()
{
    static const QStringList list = {"SiO2", "TiO2", "Al2O3", "Fe2O3", "FeO", "MnO", "MgO", "CaO", "Na2O", "K2O",
                                     "P2O5", "Nb", "Yb", "Th", "La", "Ce", "Nd", "Sm", "Eu", "Zr"};
    return list;
}

void fill_project(Project& project)
{
    Dataset dataset{.name = QStringLiteral("Survey")};
    dataset.imported_columns = columns();
    dataset.samples.reserve(kSamples);
    for (int n = 0; n < kSamples; ++n) {
        Sample s{.name = QStringLiteral("S-%1").arg(n)};
        s.group = QStringLiteral("Group %1").arg(n % 12);
        // Gives values from 0.5 to 50.36; n = 1 and c = 2 give 33 / 200 + 0.5 = 0.665.
        for (int c = 0; c < columns().size(); ++c) s.chemistry[columns()[c]] = 0.5 + ((n * 31 + c) % 9973) / 200.0;
        // These three must follow the loop, which would otherwise overwrite them. Sample 4321 gets
        // SiO2 48.21, Na2O 4.21 and K2O 3.71.
        s.chemistry[QStringLiteral("SiO2")] = 40.0 + (n % 3500) / 100.0;
        s.chemistry[QStringLiteral("Na2O")] = 1.0 + (n % 500) / 100.0;
        s.chemistry[QStringLiteral("K2O")] = 0.5 + (n % 400) / 100.0;
        dataset.samples.push_back(make_sample(std::move(s)));
    }
    project.add_datasets({make_dataset(std::move(dataset))});
}

// Both benchmarks share this path, but the open benchmark writes the file itself first and so does
// not depend on the order of runs.
QString bench_file() { return QDir::temp().filePath(QStringLiteral("varonite-bench-window.varonite")); }

std::unique_ptr<VaroniteMainWindow> make_window()
{
    bench_application();
    auto window = std::make_unique<VaroniteMainWindow>(StartupProgress{}, std::nullopt,
                                                       std::make_shared<MemorySettingsBackend>());
    window->resize(1400, 900);
    return window;
}

// Replaces the dialog hooks so that no box waits for a click. The path is captured by value
// because the hooks outlive this call; reset_kit_dialogs ends their use.
void quiet_dialogs(const QString& path)
{
    KitDialogs& dialogs = kit_dialogs();
    dialogs.information = [](QWidget*, const QString&) {};
    dialogs.critical = [](QWidget*, const QString& text) { std::fprintf(stderr, "%s\n", qPrintable(text)); };
    dialogs.open_file = [path](const OpenFileRequest&) { return path; };
    dialogs.save_file = [path](const SaveFileRequest&) { return path; };
}

void BM_WindowSaveProject(benchmark::State& state)
{
    auto window = make_window();
    fill_project(window->current_project());
    // fill_project changes the project without going through the window, so the refresh is called
    // by hand, before timing starts.
    window->refresh_tas_samples();
    quiet_dialogs(bench_file());
    for (auto _ : state) benchmark::DoNotOptimize(window->_save_project_to_path(bench_file()));
    // Here a megabyte is 1,000,000 bytes, while status_mb divides by 1048576.
    state.counters["file_MB"] = static_cast<double>(QFile(bench_file()).size()) / 1e6;
    reset_kit_dialogs();
}
BENCHMARK(BM_WindowSaveProject)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WindowOpenProjectToFirstRender(benchmark::State& state)
{
    {
        // The inner scope destroys the writing window before the measured one is built, so two
        // filled windows never exist together.
        auto writer = make_window();
        fill_project(writer->current_project());
        quiet_dialogs(bench_file());
        writer->_save_project_to_path(bench_file());
    }
    auto window = make_window();
    window->show();
    quiet_dialogs(bench_file());
    for (auto _ : state) {
        // Gets its path from the open_file hook. The first pass opens into a new window, the next
        // two over the project already loaded.
        window->open_project();
        // The current page drawn once: what the user sees first.
        QWidget* page = window->diagram_tab_widget()->currentWidget();
        // grab paints into a pixmap at once, so the drawing is timed without waiting for the
        // window system.
        if (page) benchmark::DoNotOptimize(page->grab());
        // Handles events left pending by the opening within the same pass, so their cost is not
        // carried into the next.
        QCoreApplication::processEvents();
    }
    // Should read 100000; another figure means the file was not loaded as written.
    state.counters["samples"] = static_cast<double>(window->current_project().all_samples().size());
    reset_kit_dialogs();
}
BENCHMARK(BM_WindowOpenProjectToFirstRender)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace varonite

// The whole window as a user meets it: a synthetic 40-column CSV of rock analyses
// imported through "Importar datos", every type of the "Diagramas" menu added as a
// tab, a group colour changed with "Aplicar estilo", a zoom step, 1,000 rows selected,
// the language switched, the project saved and opened again. Each step reports the
// time its call took, the time until the event loop fell idle after it, and the
// resident memory (whole process, and per sample above the empty window) and the heap
// bytes in use (what is alive, apart from what the allocator keeps free after a peak),
// and the resident memory once the window has settled after the step and given back
// what it freed (the walk waits for that before the next step, as a user would pause),
// and the highest resident memory of the process so far.
//
// The walk runs once per size; the table goes to stderr, the main steps also become
// benchmark counters. A step whose event loop never falls idle is marked "busy" after
// IDLE_CAP_MS.

#include "bench_application.h"
#include "heap_in_use.h"
#include "rock_csv.h"

#include "app/main_window.h"
#include "core/project.h"
#include "core/symbols.h"
#include "custom_templates/official_catalog.h"
#include "platform/memory_allocator.h"
#include "ui/color_combo.h"
#include "ui/diagram_registry.h"
#include "ui/grouped_diagram_tabs.h"
#include "ui/groups_legend.h"
#include "ui/kit_dialogs.h"
#include "ui/legend_schemes.h"
#include "ui/resizable_diagram_view.h"
#include "ui/tas_graphics_view.h"

#include <QAbstractEventDispatcher>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QItemSelectionModel>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using namespace varonite;

namespace {

using varonite::bench::heap_in_use_bytes;
using varonite::bench::ms_since;
using varonite::bench::write_rock_csv;

using Clock = std::chrono::steady_clock;
constexpr double IDLE_QUIET_MS = 50.0;
constexpr double IDLE_CAP_MS = 3000.0;

double run_until_idle() { return varonite::bench::run_until_idle(IDLE_QUIET_MS, IDLE_CAP_MS); }

// Runs the event loop for a while, so that the window's settle-time release of free
// memory, pending after the last render, has run.
void wait_until_settled()
{
    const Clock::time_point start = Clock::now();
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    while (ms_since(start) < MEMORY_SETTLE_DELAY_MS + 100.0)
        if (!dispatcher->processEvents(QEventLoop::AllEvents)) QThread::msleep(1);
}

// A line of /proc/self/status in bytes: "VmRSS:" now, "VmHWM:" the highest so far.
double status_bytes(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(key);
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::stod(line.substr(length)) * 1024.0;
    return 0.0;
}

double resident_bytes() { return status_bytes("VmRSS:"); }

// Runs the action as a menu command runs: from inside the event loop, so what it
// hands to deleteLater (the pages of the project it replaces) is deleted when control
// returns to the loop, within the step's time, as in the program.
template <class F>
void from_event_loop(F&& action)
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        action();
        loop.quit();
    });
    loop.exec();
}

struct StepLine {
    std::string name;
    double call_ms;
    double idle_ms;
    double rss;
    double heap;
    double settled_rss = 0.0;
};

class Walk {
public:
    Walk(int samples, double baseline, double heap_baseline)
        : _samples(samples), _baseline(baseline), _heap_baseline(heap_baseline)
    {
    }

    template <class F>
    StepLine step(const std::string& name, F&& action)
    {
        const Clock::time_point start = Clock::now();
        action();
        const double call = ms_since(start);
        const double idle = run_until_idle();
        StepLine line{name, call, idle < 0 ? -1.0 : call + idle, resident_bytes(), heap_in_use_bytes()};
        wait_until_settled();
        line.settled_rss = resident_bytes();
        const double per_sample = (line.rss - _baseline) / _samples;
        const double heap_per_sample = (line.heap - _heap_baseline) / _samples;
        char until_idle[16];
        if (line.idle_ms < 0) std::snprintf(until_idle, sizeof until_idle, "busy");
        else std::snprintf(until_idle, sizeof until_idle, "%.0f", line.idle_ms);
        std::fprintf(stderr, "%-34s %9.0f %12s %9.0f %10.0f %9.0f %10.0f %11.0f %9.0f\n", name.c_str(), call,
                     until_idle, line.rss / 1048576.0, per_sample, line.heap / 1048576.0, heap_per_sample,
                     line.settled_rss / 1048576.0, status_bytes("VmHWM:") / 1048576.0);
        lines.push_back(line);
        return line;
    }

    std::vector<StepLine> lines;

private:
    int _samples;
    double _baseline;
    double _heap_baseline;
};

void BM_WindowWalk(benchmark::State& state)
{
    bench::bench_application();
    const int samples = static_cast<int>(state.range(0));
    set_official_template_directory(QStringLiteral(VARONITE_SOURCE_DIR "/custom_templates/official_templates"));
    QTemporaryDir dir;
    const QString csv = write_rock_csv(dir.filePath(QStringLiteral("rocas.csv")), samples);
    const QString project_path = dir.filePath(QStringLiteral("walk.varonite"));
    QString open_answer = csv;
    KitDialogs& dialogs = kit_dialogs();
    dialogs.open_file = [&open_answer](const OpenFileRequest&) { return open_answer; };
    dialogs.save_file = [&project_path](const SaveFileRequest&) { return project_path; };
    dialogs.information = [](QWidget*, const QString&) {};
    dialogs.warning = [](QWidget*, const QString&) {};
    dialogs.critical = [](QWidget*, const QString& text) { std::fprintf(stderr, "error: %s\n", qPrintable(text)); };
    dialogs.question = [](const TitledMessage&) { return true; };
    dialogs.titled_warning = [](const TitledMessage& message) {
        std::fprintf(stderr, "warning: %s\n", qPrintable(message.text));
    };
    dialogs.text_input = [](const TextInputRequest& request) { return std::optional<QString>(request.text); };

    for (auto _ : state) {
        auto settings = std::make_shared<MemorySettingsBackend>();
        auto window = std::make_unique<VaroniteMainWindow>(StartupProgress{}, std::nullopt, settings);
        window->resize(1366, 768);
        window->show();
        // The save does not stop at the legend the style step left edited.
        window->legend_panel()->ask_pending_changes = [](QWidget*, const QString&) {
            return LegendSchemesPanel::PendingChangesAnswer::Discard;
        };
        window->ask_unsaved_changes = [](QWidget*) { return UnsavedChangesAnswer::Discard; };
        run_until_idle();
        const double baseline = resident_bytes();
        std::fprintf(stderr, "\n%d samples; empty window %.0f MB\n", samples, baseline / 1048576.0);
        std::fprintf(stderr, "%-34s %9s %12s %9s %10s %9s %10s %11s %9s\n", "step", "call ms", "until idle", "RSS MB",
                     "B/sample", "heap MB", "heap B/s", "settled MB", "peak MB");
        Walk walk(samples, baseline, heap_in_use_bytes());

        const StepLine import = walk.step("import CSV", [&] { window->import_data(); });
        state.counters["import_s"] = import.idle_ms / 1000.0;
        double slowest_page = 0.0;
        for (const DiagramRegistryEntry& entry : diagram_registry_entries()) {
            if (!entry.factory) continue;
            const StepLine page = walk.step("page " + entry.diagram_type.toStdString(),
                                            [&] { window->add_diagram_instance(entry.diagram_type); });
            slowest_page = std::max(slowest_page, page.idle_ms < 0 ? IDLE_CAP_MS : page.idle_ms);
        }
        state.counters["slowest_page_s"] = slowest_page / 1000.0;
        state.counters["pages_rss_MB"] = walk.lines.back().rss / 1048576.0;

        window->diagram_tab_widget()->setCurrentWidget(window->tas_page());
        run_until_idle();
        const StepLine style = walk.step("Aplicar estilo (group colour)", [&] {
            const int row = window->legend_table_model()->row_of_group(QStringLiteral("G1"));
            if (row < 0) return;
            window->groups_view->selectRow(row);
            window->active_style_target = ActiveStyleTarget::GROUP_STYLE;
            window->selected_group_name = QStringLiteral("G1");
            window->marker_color_combo->set_current_color(QStringLiteral("#d62728"));
            window->apply_style_to_active_target();
        });
        state.counters["style_s"] = style.idle_ms / 1000.0;
        walk.step("zoom step", [&] {
            auto* view = window->findChildren<ResizableDiagramGraphicsViewMixin*>().value(0);
            for (auto* candidate : window->findChildren<ResizableDiagramGraphicsViewMixin*>())
                if (candidate->isVisible()) view = candidate;
            if (view) view->zoom_by_factor(ZOOM_STEP_FACTOR);
        });
        walk.step("select 1,000 rows", [&] {
            QSet<QString> ids;
            for (const SamplePtr& sample : window->current_project().all_samples()) {
                if (ids.size() >= 1000) break;
                ids.insert(sample->sample_id);
            }
            window->select_samples_in_table(ids, false, QStringLiteral("bench"));
        });
        const StepLine language = walk.step("language switch", [&] { window->set_interface_language("en"); });
        state.counters["language_s"] = language.idle_ms / 1000.0;
        const StepLine save = walk.step("save", [&] { window->_save_project_to_path(project_path); });
        state.counters["save_s"] = save.idle_ms / 1000.0;
        open_answer = project_path;
        window->set_project_modified(false);
        const StepLine reopen = walk.step("open project", [&] { from_event_loop([&] { window->open_project(); }); });
        state.counters["open_s"] = reopen.idle_ms / 1000.0;
        state.counters["rss_MB"] = reopen.rss / 1048576.0;
        state.counters["settled_rss_MB"] = reopen.settled_rss / 1048576.0;
        state.counters["heap_MB"] = reopen.heap / 1048576.0;
        // The peak counts the whole process so far (the CSV written before the walk too).
        state.counters["peak_rss_MB"] = status_bytes("VmHWM:") / 1048576.0;
        std::fprintf(stderr, "peak resident memory of the process so far: %.0f MB\n", state.counters["peak_rss_MB"].value);
        window->set_interface_language("es");
        window.reset();
        run_until_idle();
    }
    reset_kit_dialogs();
    set_official_template_directory(QString());
}
BENCHMARK(BM_WindowWalk)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

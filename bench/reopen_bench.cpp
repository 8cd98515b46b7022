// Reopening a project as a user waits for it: a freshly started program opens a saved
// project through "Abrir proyecto", and the wait runs from the open until the window
// answers, that is until its event loop has nothing left to do (no bound: the pages
// brought back and drawn after the open's own call are part of the wait, however long
// they take). Beside it: the open's own call, the longest the event loop was held by
// one step after the call (a click waits that long at worst), the time from the
// process's start, and the child's highest resident memory.
//
// BM_ReopenEveryPage/rows:N/sparse:S opens a project of the generated compilation
// (bench/rock_csv.h) with every type of the "Diagramas" menu open. The project is made
// once per size, by a process of its own, and kept in VARONITE_BENCH_DIR (default the
// temporary folder), so that every build reads the same file; each round is a fresh
// process:
//   VARONITE_BENCH_DIR=/tmp/bench build/bench/varonite_bench
//       --benchmark_filter='ReopenEveryPage/rows:1000000/sparse:0'
// BM_ReopenUserProject/rows:N opens the same project as a user leaves it before saving:
// the AFM page filtering its own samples, a View of the TAS page saved and opened as a
// tab, one group's colour changed through "Aplicar estilo" and, when the save asks
// about the edited legend, the legend saved under a name (so that the project holds a
// manual legend with every sample's category, and the View its own copy of it).
// BM_ReopenProjectFile opens the project VARONITE_REOPEN_FILE names the same way, and
// BM_ImportKeptCompilation imports the compilation itself.
// With VARONITE_REOPEN_EVERY_PAGE set, the child then shows every page brought back,
// tab after tab, each until the window answers again: the wait until every page is
// drawn ("every_page_s", from the open), the slowest first show, and each page's
// first show on a line of its own. With
// VARONITE_REOPEN_SAVE_TO naming a file, the child then saves the project there
// through the window, timed until the window answers again ("save_s").
// Figures: bench/window_walk.md; the project a user saves: bench/project_files.md.

#include "bench_application.h"
#include "bench_window.h"
#include "rock_csv.h"
#include "process_status.h"

#include "app/launcher.h"
#include "app/main_window.h"
#include "core/project.h"
#include "core/sample_filters.h"
#include "core/views.h"
#include "custom_templates/official_catalog.h"
#include "ui/kit/color_combo.h"
#include "ui/kit/kit_dialogs.h"
#include "ui/pages/diagram_registry.h"
#include "ui/pages/tas_graphics_view.h"
#include "ui/panels/grouped_diagram_tabs.h"
#include "ui/panels/groups_legend.h"
#include "ui/panels/legend_schemes.h"

#include <QAbstractEventDispatcher>
#include <QByteArray>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

using namespace varonite;

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kQuietMs = 50.0;
// A bound only against a program that never settles; the wait itself has none.
constexpr double kGiveUpMs = 600000.0;

double ms_between(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

using varonite::bench::status_mb;

using varonite::bench::load_average;

using varonite::bench::from_event_loop;

struct Settled {
    Clock::time_point last_work;  // the end of the last step that did anything
    double longest_step_ms = 0.0;
    bool gave_up = false;
};

// Runs the event loop until it has had nothing to do for kQuietMs.
Settled run_until_settled()
{
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    const Clock::time_point start = Clock::now();
    Settled settled{start};
    for (;;) {
        const Clock::time_point before = Clock::now();
        if (ms_between(settled.last_work, before) >= kQuietMs) return settled;
        if (ms_between(start, before) > kGiveUpMs) {
            settled.gave_up = true;
            return settled;
        }
        if (dispatcher->processEvents(QEventLoop::AllEvents)) {
            settled.last_work = Clock::now();
            settled.longest_step_ms = std::max(settled.longest_step_ms, ms_between(before, settled.last_work));
        } else {
            QThread::msleep(1);
        }
    }
}

QString bench_folder()
{
    const QByteArray dir = qgetenv("VARONITE_BENCH_DIR");
    return dir.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(dir);
}

QString every_page_project(int rows, bool sparse)
{
    return QDir(bench_folder())
        .filePath(QStringLiteral("reopen-every-page-%1%2.varonite").arg(rows).arg(sparse ? "-sparse" : ""));
}

QString user_project(int rows)
{
    return QDir(bench_folder()).filePath(QStringLiteral("reopen-user-%1.varonite").arg(rows));
}

// What a user does to the project before saving it, each step until the window answers:
// the AFM page given a sample filter of its own, a dynamic View of the TAS page saved
// and opened, one group's colour changed through "Aplicar estilo" on the TAS page. The
// save that follows asks about the edited legend, and the answer saves it under a name.
void shape_as_a_user(VaroniteMainWindow& window)
{
    GroupedDiagramTabs* tabs = window.diagram_tab_widget();
    tabs->setCurrentWidget(window.afm_page());
    bench::run_until_idle(50.0, kGiveUpMs);
    // The check and the list of the filter panel, found as a user finds them.
    for (QCheckBox* check : window.findChildren<QCheckBox*>())
        if (check->text() == QStringLiteral("Usar filtro específico en este diagrama")) check->setChecked(true);
    bench::run_until_idle(50.0, kGiveUpMs);
    for (QComboBox* filters : window.findChildren<QComboBox*>()) {
        if (filters == window.global_sample_filter_combo || !filters->isEnabled()) continue;
        const int basalts = filters->findData(BUILTIN_TAS_BASALT);
        if (basalts >= 0) filters->setCurrentIndex(basalts);
    }
    bench::run_until_idle(50.0, kGiveUpMs);

    tabs->setCurrentWidget(window.tas_page());
    bench::run_until_idle(50.0, kGiveUpMs);
    window.ask_save_view = [](QWidget*, const QString& name) {
        return std::optional<SaveViewAnswer>(SaveViewAnswer{name + QStringLiteral(" (vista)"), VIEW_TYPE_DYNAMIC, true});
    };
    const QStringList views_before = [&] {
        QStringList ids;
        for (const auto& [id, view] : window.current_project().views) ids.append(id);
        return ids;
    }();
    window.save_current_view();
    bench::run_until_idle(50.0, kGiveUpMs);
    for (const auto& [id, view] : window.current_project().views)
        if (!views_before.contains(id)) window.open_view(id);
    bench::run_until_idle(50.0, kGiveUpMs);

    tabs->setCurrentWidget(window.tas_page());
    bench::run_until_idle(50.0, kGiveUpMs);
    const int row = window.legend_table_model()->row_of_group(QStringLiteral("G1"));
    if (row >= 0) {
        window.groups_view->selectRow(row);
        window.active_style_target = ActiveStyleTarget::GROUP_STYLE;
        window.selected_group_name = QStringLiteral("G1");
        window.marker_color_combo->set_current_color(QStringLiteral("#d62728"));
        window.apply_style_to_active_target();
        bench::run_until_idle(50.0, kGiveUpMs);
    }
    window.legend_panel()->ask_pending_changes = [](QWidget*, const QString&) {
        return LegendSchemesPanel::PendingChangesAnswer::Save;
    };
    kit_dialogs().text_input = [](const TextInputRequest&) {
        return std::optional<QString>(QStringLiteral("Leyenda del estudio"));
    };
}

// The child that makes the project: the compilation imported through "Importar datos",
// every page added as a tab (with VARONITE_REOPEN_MAKE_USER, then shaped as a user
// does), saved through the window.
void make_every_page_project(benchmark::State& state)
{
    for (auto _ : state) {
    }
    bench::bench_application();
    const int rows = std::atoi(std::getenv("VARONITE_REOPEN_MAKE_ROWS"));
    const bool sparse = std::getenv("VARONITE_REOPEN_MAKE_SPARSE") != nullptr;
    const bool shaped = std::getenv("VARONITE_REOPEN_MAKE_USER") != nullptr;
    const QString target = QString::fromLocal8Bit(std::getenv("VARONITE_REOPEN_MAKE"));
    set_official_template_directory(QStringLiteral(VARONITE_SOURCE_DIR "/custom_templates/official_templates"));
    const QString csv = target + QStringLiteral(".csv");
    bench::write_compilation_csv(csv, rows, sparse ? 0.3 : 0.0);
    bench::answer_dialogs_with(csv);
    kit_dialogs().save_file = [&target](const SaveFileRequest&) { return target; };
    kit_dialogs().question = [](const TitledMessage&) { return true; };
    auto window = bench::shown_window();
    window->legend_panel()->ask_pending_changes = [](QWidget*, const QString&) {
        return LegendSchemesPanel::PendingChangesAnswer::Discard;
    };
    window->import_data();
    bench::run_until_idle(50.0, kGiveUpMs);
    for (const DiagramRegistryEntry& entry : diagram_registry_entries()) {
        if (!entry.factory) continue;
        window->add_diagram_instance(entry.diagram_type);
        bench::run_until_idle(50.0, kGiveUpMs);
    }
    if (shaped) shape_as_a_user(*window);
    const bool saved = window->_save_project_to_path(target);
    bench::run_until_idle(50.0, kGiveUpMs);
    QFile::remove(csv);
    const Project& made = window->current_project();
    std::fprintf(stderr, "made %s: %zu samples, %zu legend schemes, %zu Views, %s\n", qPrintable(target),
                 made.all_samples().size(), made.legend_schemes.size(), made.views.size(), saved ? "saved" : "NOT saved");
    std::fflush(stderr);
    std::_Exit(saved ? 0 : 1);
}

// The child that opens the project: the program started as main() does, the project
// opened as the menu does, the figures printed one a line as "name value".
void open_in_fresh_program(benchmark::State& state)
{
    for (auto _ : state) {
    }
    const QString path = QString::fromLocal8Bit(std::getenv("VARONITE_REOPEN_CHILD"));
    set_official_template_directory(QStringLiteral(VARONITE_SOURCE_DIR "/custom_templates/official_templates"));
    VaroniteMainWindow* window = nullptr;
    bench::make_child_window_into(window);
    bool opened = false;
    launcher_hooks().exec = [&] {
        bench::answer_dialogs_with(path);
        // The program's start is over once its window has settled.
        const Settled started = run_until_settled();
        const Clock::time_point open = Clock::now();
        Clock::time_point call_end;
        from_event_loop([&] {
            window->open_project();
            call_end = Clock::now();
        });
        const Settled settled = run_until_settled();
        opened = !window->current_project().all_samples().empty() && !settled.gave_up;
        const auto since_epoch = [](Clock::time_point t) {
            return static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count());
        };
        std::printf("started %lld\nopen_call_ms %.1f\nanswers_ms %.1f\nlongest_step_ms %.1f\nanswered %lld\npeak_mb %s\n",
                    since_epoch(started.last_work), ms_between(open, call_end), ms_between(open, settled.last_work),
                    std::max(ms_between(open, call_end), settled.longest_step_ms), since_epoch(settled.last_work),
                    QByteArray::number(status_mb("VmHWM:"), 'f', 1).constData());
        // Then every page brought back is shown, tab after tab, as a user goes through
        // them: each until the window answers again.
        if (std::getenv("VARONITE_REOPEN_EVERY_PAGE")) {
            GroupedDiagramTabs* tabs = window->diagram_tab_widget();
            QWidget* first = tabs->currentWidget();
            double pages_ms = 0.0;
            double slowest_ms = 0.0;
            QString slowest;
            int shown = 0;
            for (int i = 0; i < tabs->count(); ++i) {
                QWidget* page = tabs->widget(i);
                if (!page || page == first) continue;
                const Clock::time_point show = Clock::now();
                tabs->setCurrentWidget(page);
                const Settled drawn = run_until_settled();
                const double ms = ms_between(show, drawn.last_work);
                pages_ms += ms;
                ++shown;
                // Each page's first show, one a line, for the parent to print.
                std::printf("page_ms %s=%.1f\n", qPrintable(tabs->tabText(i).simplified().replace(u' ', u'_')), ms);
                if (ms > slowest_ms) {
                    slowest_ms = ms;
                    // One word, as the parent reads the lines.
                    slowest = tabs->tabText(i).simplified().replace(u' ', u'_');
                }
            }
            std::printf("pages %d\npages_ms %.1f\nslowest_page_ms %.1f\nslowest_page %s\nevery_page_peak_mb %s\n",
                        shown, pages_ms, slowest_ms, qPrintable(slowest),
                        QByteArray::number(status_mb("VmHWM:"), 'f', 1).constData());
        }
        // VARONITE_REOPEN_SAVE_TO: the opened project saved again through the window,
        // until it answers.
        if (const char* save_to = std::getenv("VARONITE_REOPEN_SAVE_TO")) {
            const Clock::time_point save = Clock::now();
            bool saved = false;
            from_event_loop([&] { saved = window->_save_project_to_path(QString::fromLocal8Bit(save_to)); });
            const Settled after_save = run_until_settled();
            opened = opened && saved;
            std::printf("save_ms %.1f\n", ms_between(save, after_save.last_work));
        }
        std::fflush(stdout);
        return 0;
    };
    varonite::bench::run_child_program(opened);
}

[[maybe_unused]] const bool g_children = [] {
    if (std::getenv("VARONITE_REOPEN_MAKE"))
        benchmark::RegisterBenchmark("ReopenMakeChild", make_every_page_project)->Iterations(1);
    else if (std::getenv("VARONITE_REOPEN_CHILD"))
        benchmark::RegisterBenchmark("ReopenChild", open_in_fresh_program)->Iterations(1);
    else
        return false;
    return true;
}();

QString this_program() { return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(); }

bool run_child(const QMap<QString, QString>& variables, const QString& filter, QByteArray* output, QByteArray* errors)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (auto it = variables.begin(); it != variables.end(); ++it) env.insert(it.key(), it.value());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProgram(this_program());
    child.setArguments({QStringLiteral("--benchmark_filter=^") + filter + QStringLiteral("/")});
    child.start();
    const bool finished = child.waitForFinished(static_cast<int>(kGiveUpMs) * 2);
    if (output) *output = child.readAllStandardOutput();
    if (errors) *errors = child.readAllStandardError();
    return finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
}

// Opens `path` in fresh programs, one a round, and reports the figures.
void reopen_rounds(benchmark::State& state, const QString& path)
{
    std::map<std::string, double> last;
    for (auto _ : state) {
        const double load_before = load_average();
        const Clock::time_point spawned = Clock::now();
        QByteArray output, errors;
        if (!run_child({{QStringLiteral("VARONITE_REOPEN_CHILD"), path}}, QStringLiteral("ReopenChild"), &output, &errors)) {
            std::fprintf(stderr, "%s\n", errors.constData());
            state.SkipWithError("the fresh program did not open the project");
            return;
        }
        std::map<std::string, double> figures;
        std::string slowest_page;
        for (const QByteArray& line : output.split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() != 2) continue;
            const std::string key = parts[0].toStdString();
            if (key == "page_ms") {
                std::fprintf(stderr, "first show %s ms\n", parts[1].constData());
                continue;
            }
            if (key == "slowest_page") {
                slowest_page = parts[1].toStdString();
            } else if (key == "started" || key == "answered") {
                const Clock::time_point at{std::chrono::nanoseconds(parts[1].toLongLong())};
                figures[key + "_s"] = std::chrono::duration<double>(at - spawned).count();
            } else {
                figures[key] = parts[1].toDouble();
            }
        }
        std::fprintf(stderr,
                     "open until the window answers %.2f s (its call %.2f s, longest step %.2f s); started %.2f s and "
                     "answered %.2f s after the process began; peak %.0f MB; load %.2f at the start, %.2f after",
                     figures["answers_ms"] / 1000.0, figures["open_call_ms"] / 1000.0, figures["longest_step_ms"] / 1000.0,
                     figures["started_s"], figures["answered_s"], figures["peak_mb"], load_before, load_average());
        if (figures.count("pages_ms"))
            std::fprintf(stderr,
                         "; then %.0f pages shown in %.2f s, the slowest %s %.2f s: usable with every page drawn %.2f s "
                         "after the open (peak %.0f MB)",
                         figures["pages"], figures["pages_ms"] / 1000.0, slowest_page.c_str(),
                         figures["slowest_page_ms"] / 1000.0, (figures["answers_ms"] + figures["pages_ms"]) / 1000.0,
                         figures["every_page_peak_mb"]);
        if (figures.count("save_ms")) std::fprintf(stderr, "; saved again in %.2f s", figures["save_ms"] / 1000.0);
        std::fprintf(stderr, "\n");
        last = figures;
    }
    state.counters["answers_s"] = last["answers_ms"] / 1000.0;
    state.counters["open_call_s"] = last["open_call_ms"] / 1000.0;
    state.counters["longest_step_s"] = last["longest_step_ms"] / 1000.0;
    state.counters["from_start_s"] = last["answered_s"];
    state.counters["peak_MB"] = last["peak_mb"];
    if (last.count("save_ms")) state.counters["save_s"] = last["save_ms"] / 1000.0;
    if (last.count("pages_ms")) {
        state.counters["every_page_s"] = (last["answers_ms"] + last["pages_ms"]) / 1000.0;
        state.counters["slowest_page_s"] = last["slowest_page_ms"] / 1000.0;
        state.counters["every_page_peak_MB"] = last["every_page_peak_mb"];
    }
    state.counters["load"] = load_average();
}

// Makes the project at `path` by a process of its own unless it is there already.
bool made_once(benchmark::State& state, const QString& path, int rows, bool sparse, bool shaped)
{
    if (QFileInfo::exists(path)) return true;
    QMap<QString, QString> variables{{QStringLiteral("VARONITE_REOPEN_MAKE"), path},
                                     {QStringLiteral("VARONITE_REOPEN_MAKE_ROWS"), QString::number(rows)}};
    if (sparse) variables.insert(QStringLiteral("VARONITE_REOPEN_MAKE_SPARSE"), QStringLiteral("1"));
    if (shaped) variables.insert(QStringLiteral("VARONITE_REOPEN_MAKE_USER"), QStringLiteral("1"));
    QByteArray errors;
    const bool made = run_child(variables, QStringLiteral("ReopenMakeChild"), nullptr, &errors);
    std::fprintf(stderr, "%s", errors.constData());
    if (made && QFileInfo::exists(path)) return true;
    state.SkipWithError("the project could not be made");
    return false;
}

void BM_ReopenEveryPage(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    const bool sparse = state.range(1) != 0;
    const QString path = every_page_project(rows, sparse);
    if (made_once(state, path, rows, sparse, false)) reopen_rounds(state, path);
}
BENCHMARK(BM_ReopenEveryPage)
    ->ArgNames({"rows", "sparse"})
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

void BM_ReopenUserProject(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    const QString path = user_project(rows);
    if (made_once(state, path, rows, false, true)) reopen_rounds(state, path);
}
BENCHMARK(BM_ReopenUserProject)
    ->ArgName("rows")
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

void BM_ReopenProjectFile(benchmark::State& state)
{
    const QByteArray path = qgetenv("VARONITE_REOPEN_FILE");
    if (path.isEmpty()) return state.SkipWithError("set VARONITE_REOPEN_FILE to a project file");
    reopen_rounds(state, QString::fromLocal8Bit(path));
}
BENCHMARK(BM_ReopenProjectFile)->Iterations(1)->Unit(benchmark::kSecond);

// "Importar datos" of the compilation of N rows (written once into VARONITE_BENCH_DIR,
// so that every build reads the same file) in a fresh window, until the window answers;
// one process per figure, beside the open and the save above.
void BM_ImportKeptCompilation(benchmark::State& state)
{
    bench::bench_application();
    const int rows = static_cast<int>(state.range(0));
    const QString csv = QDir(bench_folder()).filePath(QStringLiteral("reopen-compilation-%1.csv").arg(rows));
    if (!QFileInfo::exists(csv)) bench::write_compilation_csv(csv, rows, 0.0);
    set_official_template_directory(QStringLiteral(VARONITE_SOURCE_DIR "/custom_templates/official_templates"));
    bench::answer_dialogs_with(csv);
    double answers_ms = 0.0;
    std::size_t samples = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = bench::shown_window();
        state.ResumeTiming();
        const Clock::time_point start = Clock::now();
        window->import_data();
        const Settled settled = run_until_settled();
        answers_ms = ms_between(start, settled.last_work);
        state.PauseTiming();
        samples = window->current_project().all_samples().size();
        state.ResumeTiming();
    }
    state.counters["answers_s"] = answers_ms / 1000.0;
    state.counters["samples"] = static_cast<double>(samples);
    state.counters["peak_MB"] = status_mb("VmHWM:");
    state.counters["load"] = load_average();
    set_official_template_directory(QString());
}
BENCHMARK(BM_ImportKeptCompilation)->ArgName("rows")->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

// The long file steps as a user meets them in the real window (offscreen, 1366 x 768):
// "Importar datos" of a generated compilation, "Guardar proyecto" and "Abrir proyecto"
// of the project that holds it, at 100,000 and 200,000 analyses (and 15 analyses
// imported first, so that the table has rows to click while the big import runs).
// For each step: when each progress dialog appeared and went, counted from the start of
// the step, how long the step lasted, and what a click on the "Oculto" box of the
// table's first row, made 500 ms into the step through the window system as a mouse
// gives it, did to the project, the title and the file.
//
// Run: QT_QPA_PLATFORM=offscreen build/bench/varonite_bench --benchmark_filter=BM_FileStepDialogs
// Figures: bench/file_step_dialogs.md.

#include "bench_application.h"
#include "bench_window.h"
#include "rock_csv.h"

#include "app/main_window.h"
#include "app/sample_table_view.h"
#include "core/project.h"
#include "projects/project_file.h"
#include "ui/kit/kit_dialogs.h"
#include "ui/panels/legend_schemes.h"
#include "ui/table/geochem_table.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QEventLoop>
#include <QProgressDialog>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

using namespace varonite;
using varonite::bench::write_compilation_csv;

namespace {

constexpr int CLICK_AT_MS = 500;

using varonite::bench::load_average;

// Notes every progress dialog that shows or hides, with the time since the step began.
class DialogWatch : public QObject {
public:
    QElapsedTimer clock;
    std::vector<std::string> seen;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show && event->type() != QEvent::Hide) return false;
        auto* dialog = qobject_cast<QProgressDialog*>(watched);
        if (!dialog) return false;
        char line[160];
        std::snprintf(line, sizeof line, "%s %s at %lld ms", qPrintable(dialog->labelText()),
                      event->type() == QEvent::Show ? "shown" : "hidden", static_cast<long long>(clock.elapsed()));
        seen.emplace_back(line);
        return false;
    }
};

// The "Oculto" box of the table's first row, in the window's coordinates.
QPoint hidden_box_in_window(VaroniteMainWindow& window)
{
    SampleTableView* view = window.sample_table();
    const int column = static_cast<int>(window.sample_table_model()->columns().indexOf(HIDDEN_COLUMN));
    return view->viewport()->mapTo(&window, view->check_box_center(view->model()->index(0, column)));
}

struct StepReport {
    double step_ms = 0.0;
    double click_ms = -1.0;
    std::vector<std::string> dialogs;
    // When each worker step's work began.
    std::vector<long long> work_began;
};

// Runs `action` from inside the event loop, as a menu command runs, with the click
// `CLICK_AT_MS` into it; `after_click` looks at the window right after the click.
template <class Action, class AfterClick>
StepReport timed_step(VaroniteMainWindow& window, Action&& action, AfterClick&& after_click)
{
    DialogWatch watch;
    QCoreApplication::instance()->installEventFilter(&watch);
    StepReport report;
    // Each worker step notes when its work began, on its own thread.
    std::mutex began_mutex;
    std::vector<long long> began;
    progress_work_hook() = [&] {
        const std::lock_guard<std::mutex> lock(began_mutex);
        began.push_back(watch.clock.elapsed());
    };
    const QPoint box = hidden_box_in_window(window);
    QEventLoop loop;
    QTimer click;
    click.setSingleShot(true);
    click.setTimerType(Qt::PreciseTimer);
    QObject::connect(&click, &QTimer::timeout, &window, [&] {
        report.click_ms = static_cast<double>(watch.clock.elapsed());
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, box);
        after_click();
    });
    QTimer::singleShot(0, &loop, [&] {
        watch.clock.start();
        click.start(CLICK_AT_MS);
        action();
        report.step_ms = static_cast<double>(watch.clock.elapsed());
        loop.quit();
    });
    loop.exec();
    click.stop();
    progress_work_hook() = nullptr;
    QCoreApplication::instance()->removeEventFilter(&watch);
    report.dialogs = std::move(watch.seen);
    const std::lock_guard<std::mutex> lock(began_mutex);
    report.work_began = std::move(began);
    return report;
}

void print_step(const char* name, int samples, const StepReport& report, const std::string& effect)
{
    std::string dialogs;
    for (const std::string& line : report.dialogs) dialogs += (dialogs.empty() ? "" : "; ") + line;
    std::string began;
    for (const long long ms : report.work_began) began += (began.empty() ? "" : ", ") + std::to_string(ms) + " ms";
    std::fprintf(stderr,
                 "%-7s %7d  step %6.0f ms  worker steps began at %s\n        dialogs: %s\n        click at %.0f ms: %s  "
                 "(load %.2f)\n",
                 name, samples, report.step_ms, began.c_str(), dialogs.empty() ? "none" : dialogs.c_str(),
                 report.click_ms, effect.c_str(), load_average());
}

void settle()
{
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 300)
        if (!dispatcher->processEvents(QEventLoop::AllEvents)) QThread::msleep(1);
}

void BM_FileStepDialogs(benchmark::State& state)
{
    bench::bench_application();
    const int samples = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    const QString first = write_compilation_csv(dir.filePath(QStringLiteral("primeras.csv")), 15);
    const QString big = write_compilation_csv(dir.filePath(QStringLiteral("compilacion.csv")), samples);
    const QString project_path = dir.filePath(QStringLiteral("pasos.varonite"));
    bench::answer_dialogs_with(first);
    QString open_answer = first;
    kit_dialogs().open_file = [&open_answer](const OpenFileRequest&) { return open_answer; };
    kit_dialogs().save_file = [&project_path](const SaveFileRequest&) { return project_path; };
    for (auto _ : state) {
        auto window = bench::shown_window();
        window->legend_panel()->ask_pending_changes = [](QWidget*, const QString&) {
            return LegendSchemesPanel::PendingChangesAnswer::Discard;
        };
        window->import_data();
        settle();
        Project& before_import = window->current_project();
        const QString clicked = before_import.all_samples().front()->sample_id;

        open_answer = big;
        bool hidden_at_click = false;
        const StepReport import = timed_step(*window, [&] { window->import_data(); }, [&] {
            hidden_at_click = window->current_project().hidden_sample_ids.contains(clicked);
        });
        const bool hidden_after_import = window->current_project().hidden_sample_ids.contains(clicked);
        print_step("import", samples, import,
                   std::string(hidden_at_click ? "hid the sample at once" : "nothing at once") + "; after the import " +
                       (hidden_after_import ? "the sample is hidden" : "no sample is hidden") + ", title " +
                       (window->windowTitle().endsWith(QStringLiteral(" *")) ? "marked" : "unmarked"));
        settle();

        window->set_project_modified(false);
        hidden_at_click = false;
        const StepReport save = timed_step(*window, [&] { window->save_project(); }, [&] {
            hidden_at_click = window->current_project().hidden_sample_ids.contains(clicked);
        });
        const bool hidden_after_save = window->current_project().hidden_sample_ids.contains(clicked);
        const bool marked_after_save = window->windowTitle().endsWith(QStringLiteral(" *"));
        const auto file_hidden = load_project(project_path).hidden_sample_ids.size();
        print_step("save", samples + 15, save,
                   std::string(hidden_at_click ? "hid the sample at once" : "nothing at once") + "; after the save " +
                       (hidden_after_save ? "the sample is hidden" : "no sample is hidden") + ", title " +
                       (marked_after_save ? "marked \"*\"" : "unmarked") + ", file holds " +
                       std::to_string(file_hidden) + " hidden (" +
                       std::to_string(QFileInfo(project_path).size() / 1048576) + " MB)");
        settle();

        window->current_project().hidden_sample_ids.clear();
        window->set_project_modified(false);
        open_answer = project_path;
        bool old_changed = false;
        bool marked_at_click = false;
        const StepReport open = timed_step(*window, [&] { window->open_project(); }, [&] {
            old_changed = window->current_project().hidden_sample_ids.contains(clicked);
            marked_at_click = window->has_unsaved_changes();
        });
        print_step("open", samples + 15, open,
                   std::string(old_changed || marked_at_click ? "changed the project being replaced"
                                                              : "nothing to the project being replaced") +
                       "; opened project has " + std::to_string(window->current_project().all_samples().size()) +
                       " analyses, " + std::to_string(window->current_project().hidden_sample_ids.size()) +
                       " hidden, title " +
                       (window->windowTitle().endsWith(QStringLiteral(" *")) ? "marked" : "unmarked"));
        state.counters["import_s"] = import.step_ms / 1000.0;
        state.counters["save_s"] = save.step_ms / 1000.0;
        state.counters["open_s"] = open.step_ms / 1000.0;
        state.counters["load"] = load_average();
        window.reset();
        settle();
    }
    reset_kit_dialogs();
}
BENCHMARK(BM_FileStepDialogs)->Arg(100000)->Arg(200000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

// Importing data and opening and saving projects.

#include "app/main_window.h"

#include "app/identifier_column_dialog.h"
#include "app/sample_table_state.h"
#include "app/sample_table_view.h"
#include "app/window_sample_context.h"
#include "ui/kit/ui_frame.h"
#include "ui/kit/ui_text.h"

#include "core/background_disposal.h"
#include "core/errors.h"
#include "core/project.h"
#include "core/project_records.h"
#include "core/sample_filters.h"
#include "core/text_utils.h"
#include "core/value_conversions.h"
#include "core/views.h"
#include "data_io/builder/row_warnings.h"
#include "data_io/entry/geochem_import.h"
#include "data_io/readers/workbook_fast_reader.h"
#include "data_io/review/recipe_import.h"
#include "data_io/readers/workbook_grid.h"
#include "platform/memory_allocator.h"
#include "core/diagram/diagram.h"
#include "projects/project_file.h"
#include "ui/pages/diagram_page.h"
#include "ui/kit/file_dialog_paths.h"
#include "ui/table/geochem_table.h"
#include "ui/panels/groups_legend.h"
#include "ui/kit/kit_dialogs.h"
#include "ui/panels/grouped_diagram_tabs.h"
#include "ui/panels/legend_schemes.h"
#include "ui/kit/performance.h"
#include "ui/views/resizable_diagram_view.h"
#include "ui/kit/ui_text.h"
#include "ui/dialogs/workbook_import_dialog.h"
#include "ui/pages/tas_graphics_view.h"
#include "ui/panels/views_panel.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPointer>
#include <QRegularExpression>
#include <QCoreApplication>
#include <QProgressDialog>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <utility>

namespace varonite {

namespace {

// The findings of one import: every warning its datasets gave, dataset by dataset.
std::vector<ImportFinding> import_findings(const std::vector<DatasetPtr>& datasets)
{
    std::vector<ImportFinding> findings;
    for (const DatasetPtr& dataset : datasets) {
        if (!dataset) continue;
        std::vector<ImportFinding> own = findings_of(*dataset);
        findings.insert(findings.end(), std::make_move_iterator(own.begin()), std::make_move_iterator(own.end()));
    }
    return findings;
}

// Whether a finding tells what was read as it should be (the column that names the
// samples, or the columns that name a site's visits), which a report gives as
// information, never among its warnings.
bool is_information(const ImportFinding& finding)
{
    static const QRegularExpression detected(
        QStringLiteral(R"(\A(?:\[[^\]]*\] )?(?:Detected sample column: |The samples are the visits of the sites: ))"));
    return finding.code == FindingCode::Sentence && detected.match(finding.english()).hasMatch();
}

// An import's report: its summary, then the import's own warnings, all of them, in a
// list the user can scroll and copy, worded in the window's language (the cells of one
// text that give no number in one line); a report without warnings is a plain box,
// which tells what was read as it should beside the summary, under no heading of
// warnings. The heading counts every warning the lines stand for, and the lines where
// they are fewer.
void show_import_report(QWidget* parent, const QString& given_summary, const std::vector<ImportFinding>& all_findings,
                        bool failed, const QString& note = {})
{
    QString summary = given_summary;
    std::vector<ImportFinding> findings = all_findings;
    if (!failed && std::all_of(findings.begin(), findings.end(), is_information)) {
        if (!findings.empty())
            summary += QStringLiteral("\n\n") + report_lines(findings, active_ui_language()).join(u'\n');
        findings.clear();
    }
    if (findings.empty()) {
        const QString text = note.isEmpty() ? summary : summary + QStringLiteral("\n\n") + note;
        if (failed) show_kit_critical(parent, text);
        else show_kit_information(parent, text);
        return;
    }
    QStringList lines = report_lines(findings, active_ui_language());
    const std::int64_t given = findings_given(findings);
    const QString title =
        given == lines.size()
            ? ui_frame(QStringLiteral("Warnings of this import (%#1):"), {QString::number(given)})
            : ui_frame(QStringLiteral("Warnings of this import (%#1, in %#2 lines):"),
                       {QString::number(given), QString::number(lines.size())});
    show_kit_listed_message({.parent = parent,
                             .text = summary,
                             .list_title = title,
                             .lines = std::move(lines),
                             .note = note,
                             .critical = failed});
}

// Whether an import that gave no samples gave none because the user skipped every
// table it read: a choice, not a fault.
bool skipped_by_user(const std::vector<DatasetPtr>& datasets)
{
    return !datasets.empty() && std::all_of(datasets.begin(), datasets.end(), [](const DatasetPtr& dataset) {
        return dataset && dataset->samples.empty() && holds_finding(*dataset, FindingCode::SkippedByUser);
    });
}

QString error_text(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const VaroniteError& e) {
        return e.message();
    } catch (const std::bad_alloc&) {
        // Named in words the user can act on, never by the exception's own name.
        return ui_text(QStringLiteral("There was not enough memory for this file. Close other programs, or split the "
                                      "file into smaller ones, and try again."));
    } catch (const std::length_error&) {
        return ui_text(QStringLiteral("The file holds more data than can be read at once. Split it into smaller files "
                                      "and try again."));
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

std::pair<IdentifierFallbackChoice, std::optional<QString>> ask_with_dialog(QWidget* parent,
                                                                            const IdentifierFallbackRequest& request)
{
    IdentifierColumnDialog dialog(request, parent);
    if (dialog.exec() != QDialog::Accepted) return {IdentifierFallbackChoice::CANCEL, std::nullopt};
    return {dialog.choice, dialog.selected_column};
}

std::optional<std::vector<ImportRecipe>> review_with_dialog(QWidget* parent, const WorkbookGrid& grid,
                                                            const QString& title)
{
    const auto started = std::chrono::steady_clock::now();
    WorkbookImportPreviewDialog dialog(grid, parent, {.title = title});
    log_performance(QStringLiteral("Excel review dialog construction"),
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(),
                    {{"sheets", static_cast<long long>(grid.sheets.size())}});
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.recipes();
}

bool is_workbook_path(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QStringLiteral("xlsx") || suffix == QStringLiteral("xlsm");
}

std::vector<DatasetPtr> shared_datasets(std::vector<Dataset> datasets)
{
    std::vector<DatasetPtr> shared;
    shared.reserve(datasets.size());
    for (Dataset& dataset : datasets) shared.push_back(std::make_shared<Dataset>(std::move(dataset)));
    return shared;
}

// Lets go of a project the window no longer shows. Its samples are the bulk of it and
// take a noticeable time to free, so the datasets go to the background disposer; the
// rest of the project (records and styles) is small and goes here. The window's other
// holders (pages, tables, projections) have moved on by now, so the disposer holds the
// last references. A project someone else still holds (the one open_project keeps for
// a rollback) is only let go of here: its last holder releases it.
void release_project(std::shared_ptr<Project> released)
{
    if (!released || released.use_count() > 1) return;
    std::vector<DatasetPtr> datasets = released->datasets;
    for (const auto& [id, instance] : released->diagram_instances)
        if (instance) datasets.insert(datasets.end(), instance->local_datasets.begin(), instance->local_datasets.end());
    released.reset();
    if (!datasets.empty()) dispose_in_background(std::move(datasets));
}

// Pictures of pages that are not on screen, let go of before another project is read:
// the read would otherwise hold the new samples on top of every hidden page's render
// of the old ones. Pages let go from the last tab back until the heap has given back
// `wanted_bytes` (all hidden pages where the heap cannot be measured), so the read
// mostly reuses that memory. Each page let go draws nothing now and keeps its state;
// it draws again when shown, from whichever project is open by then. The answer lists
// the pages that let go.
std::vector<QWidget*> release_hidden_page_pictures(VaroniteMainWindow& window, std::size_t wanted_bytes)
{
    std::vector<QWidget*> released;
    const std::optional<std::size_t> heap_before = heap_bytes_in_use();
    const auto freed_enough = [&] {
        const std::optional<std::size_t> heap_now = heap_bytes_in_use();
        return heap_before && heap_now && *heap_now < *heap_before && *heap_before - *heap_now >= wanted_bytes;
    };
    const std::vector<QWidget*> pages = window._diagram_widgets();
    for (auto it = pages.rbegin(); it != pages.rend(); ++it) {
        QWidget* page = *it;
        if (freed_enough()) break;
        DiagramPage* diagram_page = DiagramPage::of(page);
        ResizableDiagramGraphicsViewMixin* view = diagram_page ? diagram_page->diagram_view() : nullptr;
        if (!view || view->isVisibleTo(&window)) continue;
        // Listed first: a page that fails halfway is given its samples back as well.
        released.push_back(page);
        try {
            diagram_page->set_samples({});
            view->render_deferred_now();
        } catch (...) {
            // Letting go only saves memory: a page that cannot keeps its picture, and
            // the open goes on.
        }
    }
    return released;
}

// After a read that failed: the pages that let go take the open project's samples
// again (with their legend and selection), and draw them when shown.
void restore_hidden_page_pictures(VaroniteMainWindow& window, const std::vector<QWidget*>& pages)
{
    for (QWidget* page : pages) push_context_samples_to_page(window, page);
}

}  // namespace

// ---- holding input off while a file step runs ----------------------------------------

namespace {

// A step's own dialog, and whether the user may press its Cancel.
struct HeldDialog {
    QPointer<QWidget> dialog;
    bool takes_input = false;
};

bool is_input_event(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::Gesture:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// The top-level widget an event goes to: the widget's window, the widget whose
// window-system window it is, or the window of the widget that owns a shortcut or an
// action (a dialog's Escape arrives as the shortcut event of its Cancel). None for
// objects of no window.
QWidget* top_level_of(QObject* object)
{
    if (const auto* window = qobject_cast<QWindow*>(object)) {
        const QWidgetList tops = QApplication::topLevelWidgets();
        for (QWidget* top : tops)
            if (top->windowHandle() == window) return top;
        return nullptr;
    }
    for (QObject* owner = object; owner; owner = owner->parent())
        if (owner->isWidgetType()) return static_cast<QWidget*>(owner)->window();
    return nullptr;
}

// The text a step's dialog shows; the note of a close asked meanwhile is added to it.
constexpr char kStepLabelProperty[] = "varoniteStepLabel";

void show_close_note(QProgressDialog& dialog)
{
    const QVariant label = dialog.property(kStepLabelProperty);
    if (!label.isValid()) return;
    dialog.setLabelText(label.toString() + QStringLiteral("\n\n") +
                        ui_text(QStringLiteral("La ventana se cerrará cuando termine este paso.")));
}

// Every step dialog on `window` says that the window closes once the step is over.
void note_close_on_step_dialogs(const std::vector<HeldDialog>& dialogs, QWidget* window)
{
    for (const HeldDialog& held : dialogs) {
        auto* progress = qobject_cast<QProgressDialog*>(held.dialog.data());
        if (progress && progress->parentWidget() && progress->parentWidget()->window() == window)
            show_close_note(*progress);
    }
}

// One filter on the application, installed while any hold lasts: it swallows every
// input event and lets painting, timers and the work's own signals through, so the
// window goes on painting and answers nothing. What still takes input: the progress
// dialog of the innermost step when it has a Cancel, and any modal question the step
// itself asks meanwhile.
class InputHoldFilter : public QObject {
public:
    std::vector<HeldDialog> dialogs;
    // The windows the user asked to close meanwhile: each is closed once the step ends.
    std::vector<QPointer<QWidget>> closes_asked;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        const bool close = type == QEvent::Close && event->spontaneous();
        if (!close && !is_input_event(type)) return false;
        QWidget* top = top_level_of(watched);
        if (cancels_step(type, event, top)) return true;
        if (takes_input(top)) return false;
        // Swallowed where it arrives: accepted, so that no parent is offered it; a
        // refused close keeps the window open (until the step ends), a refused drag is
        // not dropped.
        if (close && top && std::find(closes_asked.begin(), closes_asked.end(), top) == closes_asked.end()) {
            closes_asked.emplace_back(top);
            note_close_on_step_dialogs(dialogs, top);
        }
        if (close || type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop)
            event->ignore();
        else
            event->accept();
        return true;
    }

private:
    // Escape cancels the step whose dialog shows a Cancel, wherever the key arrives: the
    // window system gives it to the active window, which need not be the dialog (a
    // desktop without a window manager activates no window it shows), and the dialog's
    // own Escape works only while it is active. A question the step asks keeps its Escape.
    bool cancels_step(QEvent::Type type, QEvent* event, QWidget* top) const
    {
        if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) return false;
        if (!static_cast<QKeyEvent*>(event)->matches(QKeySequence::Cancel)) return false;
        if (dialogs.empty() || !dialogs.back().takes_input) return false;
        auto* step = qobject_cast<QProgressDialog*>(dialogs.back().dialog.data());
        if (!step || !step->isVisible()) return false;
        if (top && top != step && top->isModal() && top->isVisible()) return false;
        // Claimed when offered as a shortcut, so that no other shortcut takes it; the
        // press that follows cancels, as the dialog's Cancel button does (its signal,
        // which the dialog itself answers by noting the cancel).
        if (type == QEvent::KeyPress && !static_cast<QKeyEvent*>(event)->isAutoRepeat()) Q_EMIT step->canceled();
        event->accept();
        return true;
    }

    bool takes_input(QWidget* top) const
    {
        if (!top) return false;
        for (const HeldDialog& held : dialogs)
            if (held.dialog == top) return held.takes_input && &held == &dialogs.back();
        // A question the step puts up is answered as usual: the step waits for it.
        return top->isModal() && top->isVisible() && top->windowType() == Qt::Dialog;
    }
};

InputHoldFilter*& input_hold_filter()
{
    static InputHoldFilter* filter = nullptr;
    return filter;
}

// The windows whose close was held off by a hold that has ended, not yet closed.
std::vector<QPointer<QWidget>>& closes_asked_during_holds()
{
    static std::vector<QPointer<QWidget>> closes;
    return closes;
}

// True when a close of `window` was asked during this step or an earlier one of the
// same action, not yet carried out.
bool close_pending_for(const QWidget* window)
{
    if (!window) return false;
    const auto asked = [window](const std::vector<QPointer<QWidget>>& closes) {
        return std::any_of(closes.begin(), closes.end(),
                           [window](const QPointer<QWidget>& close) { return close.data() == window; });
    };
    const InputHoldFilter* filter = input_hold_filter();
    return asked(closes_asked_during_holds()) || (filter && asked(filter->closes_asked));
}

// True (and forgotten) when a close of `window` was asked while input was held.
bool take_close_asked(QWidget* window)
{
    std::vector<QPointer<QWidget>>& closes = closes_asked_during_holds();
    const auto found = std::find(closes.begin(), closes.end(), window);
    if (found == closes.end()) return false;
    closes.erase(found);
    return true;
}

// From its construction to its end, no input reaches the application's windows but a
// Cancel press on `dialog` when `dialog_takes_input`, and no cell edit reaches a sample
// (an editor that a focus change closes meanwhile commits nothing). Holds nest. An outermost hold
// without a dialog of its own (one that spans work done on this thread, when no input
// is read) ends by taking the input the window system queued meanwhile (a click made
// while pages were rebuilt) and dropping it, so that nothing of it lands on what the
// step left behind.
class InputHold {
public:
    explicit InputHold(QWidget* dialog = nullptr, bool dialog_takes_input = false)
        : _uncaught(std::uncaught_exceptions()), _drops_queued_input(dialog == nullptr)
    {
        InputHoldFilter*& filter = input_hold_filter();
        if (!filter) {
            filter = new InputHoldFilter;
            QCoreApplication::instance()->installEventFilter(filter);
        }
        _outermost = filter->dialogs.empty();
        filter->dialogs.push_back({dialog, dialog_takes_input});
    }
    ~InputHold()
    {
        InputHoldFilter*& filter = input_hold_filter();
        if (_outermost && _drops_queued_input && std::uncaught_exceptions() == _uncaught)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        filter->dialogs.pop_back();
        if (filter->dialogs.empty()) {
            QCoreApplication::instance()->removeEventFilter(filter);
            std::vector<QPointer<QWidget>>& closes = closes_asked_during_holds();
            for (QPointer<QWidget>& asked : filter->closes_asked)
                if (asked && std::find(closes.begin(), closes.end(), asked) == closes.end()) closes.push_back(asked);
            delete filter;
            filter = nullptr;
        }
    }
    InputHold(const InputHold&) = delete;
    InputHold& operator=(const InputHold&) = delete;

private:
    SampleEditHold _edits;
    int _uncaught;
    bool _drops_queued_input;
    bool _outermost = false;
};

// At the end of a file step, a close the user asked for while it ran is carried out, as
// the title bar's button carries it out: asking first only when something is unsaved.
class CloseAskedDuringStep {
public:
    explicit CloseAskedDuringStep(QWidget& window) : _window(&window) {}
    ~CloseAskedDuringStep()
    {
        if (_window && take_close_asked(_window))
            QTimer::singleShot(0, _window.data(), [window = _window] {
                if (window) window->close();
            });
    }
    CloseAskedDuringStep(const CloseAskedDuringStep&) = delete;
    CloseAskedDuringStep& operator=(const CloseAskedDuringStep&) = delete;

private:
    QPointer<QWidget> _window;
};

}  // namespace

bool file_step_holds_input() { return input_hold_filter() != nullptr; }

void VaroniteMainWindow::_settle_open_editors()
{
    // An editor's text is in no sample or legend until it is committed: committed here,
    // as Return would commit it, so that the step that follows sees what the window
    // shows. Every table of the window and of its dialogs: the sample tables, the
    // legend table, the Views panel's table.
    const QList<QAbstractItemView*> views = findChildren<QAbstractItemView*>();
    for (QAbstractItemView* view : views) {
        if (auto* samples = qobject_cast<SampleTableView*>(view)) {
            samples->commit_open_editor();
            continue;
        }
        const QModelIndex index = view->currentIndex();
        QWidget* editor = index.isValid() ? view->indexWidget(index) : nullptr;
        QAbstractItemDelegate* delegate = editor ? view->itemDelegateForIndex(index) : nullptr;
        if (!delegate) continue;
        // The delegate's own signals, which the view answers by writing the editor's
        // value into the model and closing it.
        Q_EMIT delegate->commitData(editor);
        Q_EMIT delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

// ---- work off the interface thread ---------------------------------------------------

// From about 30,000 analyses on, rebuilding the pages of an opened project takes long
// enough to be seen.
constexpr unsigned long long SHOWING_DIALOG_FILE_BYTES = 64ull << 20;

std::function<void(QProgressDialog&)>& import_progress_hook()
{
    static std::function<void(QProgressDialog&)> hook;
    return hook;
}

std::function<void()>& progress_work_hook()
{
    static std::function<void()> hook;
    return hook;
}

namespace {

// The workers of cancelled steps still running, on the window's thread only.
QList<QPointer<QThread>>& cancelled_workers()
{
    static QList<QPointer<QThread>> workers;
    return workers;
}

}  // namespace

void wait_for_cancelled_workers()
{
    // A worker that outlived the program would read tables already torn down at its exit.
    for (const QPointer<QThread>& worker : std::exchange(cancelled_workers(), {}))
        if (worker) worker->wait();
}

// Runs `work` in a worker thread behind a window-modal progress dialog; the window goes
// on painting meanwhile. Input is held off from the first moment, and the dialog shows
// once the work has lasted PROGRESS_DIALOG_DELAY_MS. (QProgressDialog's own delay counts
// from a first value, which a dialog without steps never gets, so it would wait its
// default four seconds.) With `cancellable`, the dialog has a Cancel button, and no
// value comes back when the user cancelled: the worker's result, when it comes, is
// dropped, so nothing of it reaches the project. Without, the dialog waits for the work
// whatever is pressed (a save must end before the project may change again).
// `cancelled`, when given, is set on a cancel, for work that can stop early instead of
// running out. `counted_from`, when given, is when the user's wait began (the action's
// start, or a step before this one with no question between them): the dialog shows
// the delay after that moment, at once when the wait has lasted that long. An error of
// the work is raised here.
template <typename Result>
std::optional<Result> run_with_progress(QWidget* parent, const QString& label, std::function<Result()> work,
                                        bool cancellable = true,
                                        const std::shared_ptr<std::atomic<bool>>& cancelled_flag = nullptr,
                                        std::chrono::steady_clock::time_point counted_from = {})
{
    // What the work allocates reuses what earlier work freed.
    const FreeMemoryHold hold;
    struct Shared {
        std::mutex mutex;
        std::optional<Result> result;
        std::exception_ptr error;
    };
    auto shared = std::make_shared<Shared>();
    QThread* thread = QThread::create([shared, work = std::move(work), before = progress_work_hook()] {
        try {
            if (before) before();
            Result result = work();
            const std::lock_guard<std::mutex> lock(shared->mutex);
            shared->result = std::move(result);
        } catch (...) {
            const std::lock_guard<std::mutex> lock(shared->mutex);
            shared->error = std::current_exception();
        }
    });
    QProgressDialog dialog(ui_text(label), ui_text(QStringLiteral("Cancelar")), 0, 0, parent);
    if (!cancellable) dialog.setCancelButton(nullptr);
    dialog.setWindowTitle(QStringLiteral("Varonite"));
    // Not modal: the input hold keeps every click off the window already, and a modal
    // dialog would make the window system drop a close of the window (its title bar,
    // Alt+F4) before the hold could keep it for the step's end.
    dialog.setWindowModality(Qt::NonModal);
    dialog.setProperty(kStepLabelProperty, ui_text(label));
    if (parent && close_pending_for(parent->window())) show_close_note(dialog);
    dialog.setAutoReset(false);
    dialog.setAutoClose(false);
    const InputHold input(&dialog, cancellable);
    QTimer show_later;
    show_later.setSingleShot(true);
    show_later.setTimerType(Qt::PreciseTimer);
    // Shown as the active window while the user's own window was, or none was: a desktop
    // without a window manager gives the keyboard to no window it maps, and keys typed
    // with the pointer off every window would reach none of the program's, so Escape
    // could not cancel. A window of another program that is active keeps the keyboard;
    // once the dialog is gone the window system gives it back as it gives it after any
    // dialog.
    QObject::connect(&show_later, &QTimer::timeout, &dialog, [&dialog, parent] {
        const QWidget* active = QApplication::activeWindow();
        dialog.show();
        if (active == nullptr || (parent != nullptr && active == parent->window())) dialog.activateWindow();
    });
    QEventLoop loop;
    // Told on this thread, so the wait below never misses an end that came early.
    bool finished = false;
    QObject::connect(thread, &QThread::finished, &loop, [&finished, &loop] {
        finished = true;
        loop.quit();
    });
    if (cancellable) QObject::connect(&dialog, &QProgressDialog::canceled, &loop, &QEventLoop::quit);
    // A cancelled worker runs out on its own and then removes itself.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    long long delay = PROGRESS_DIALOG_DELAY_MS;
    if (counted_from != std::chrono::steady_clock::time_point{})
        delay -= std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - counted_from)
                     .count();
    show_later.start(static_cast<int>(std::clamp<long long>(delay, 0, PROGRESS_DIALOG_DELAY_MS)));
    if (import_progress_hook()) import_progress_hook()(dialog);
    const auto cancelled = [&] { return cancellable && dialog.wasCanceled(); };
    while (!finished && !cancelled()) loop.exec();
    show_later.stop();
    dialog.hide();
    if (cancelled()) {
        if (cancelled_flag) cancelled_flag->store(true);
        if (!finished) {
            QList<QPointer<QThread>>& workers = cancelled_workers();
            workers.removeIf([](const QPointer<QThread>& worker) { return worker.isNull(); });
            workers.append(thread);
        }
        return std::nullopt;
    }
    const std::lock_guard<std::mutex> lock(shared->mutex);
    if (shared->error) std::rethrow_exception(shared->error);
    return std::move(shared->result);
}

// ---- import ------------------------------------------------------------------------------

std::optional<ImportOptions> VaroniteMainWindow::_ask_identifier_columns(
    const std::vector<IdentifierFallbackRequest>& requests)
{
    OrderedMap<QString, QString> selected_columns;
    QSet<QString> automatic_names;
    QSet<QString> skipped_sheets;
    for (const IdentifierFallbackRequest& request : requests) {
        const auto [choice, column] =
            ask_identifier_column ? ask_identifier_column(this, request) : ask_with_dialog(this, request);
        if (choice == IdentifierFallbackChoice::CANCEL) return std::nullopt;
        if (choice == IdentifierFallbackChoice::USE_COLUMN && column && !column->isEmpty())
            selected_columns[request.sheet_name] = *column;
        else if (choice == IdentifierFallbackChoice::GENERATE)
            automatic_names.insert(request.sheet_name);
        else if (choice == IdentifierFallbackChoice::SKIP)
            skipped_sheets.insert(request.sheet_name);
    }
    ImportOptions options;
    options.sample_identifier_column_override_by_sheet = std::move(selected_columns);
    options.generate_automatic_names_by_sheet = std::move(automatic_names);
    options.skip_sheets = std::move(skipped_sheets);
    return options;
}

bool VaroniteMainWindow::_add_imported_datasets(std::vector<DatasetPtr> datasets)
{
    long long imported = 0;
    for (const DatasetPtr& dataset : datasets)
        if (dataset) imported += static_cast<long long>(dataset->samples.size());
    if (imported == 0 && skipped_by_user(datasets)) {
        // The user's own answer to the identifier question: said plainly, no fault.
        QStringList skipped;
        for (const DatasetPtr& dataset : datasets)
            skipped.append(quoted_text(dataset->source_sheet_name.isEmpty() ? dataset->source_file_name
                                                                           : dataset->source_sheet_name));
        const bool file = datasets.front()->source_sheet_name.isEmpty();
        show_kit_information(
            this, ui_frame(file ? QStringLiteral("File %1 was skipped, as chosen: nothing was imported and the project "
                                                 "was not changed.")
                                : QStringLiteral("Sheet(s) %1 skipped, as chosen: nothing was imported and the project "
                                                 "was not changed."),
                           {skipped.join(QStringLiteral(", "))}));
        return false;
    }
    const std::vector<ImportFinding> new_findings = import_findings(datasets);
    if (imported == 0) {
        show_import_report(this, QStringLiteral("No se importaron muestras. El proyecto no fue modificado."),
                           new_findings, true);
        return false;
    }
    const long long previous_count = static_cast<long long>(project->datasets.size());
    // The warnings the project held before stay with their datasets; the report counts
    // them after this import's own.
    std::int64_t earlier_warnings = 0;
    for (const DatasetPtr& dataset : project->datasets) earlier_warnings += findings_given(findings_of(*dataset));
    const long long new_count = static_cast<long long>(datasets.size());
    // The page, the tables and the project's lists take a few hundred bytes a sample
    // in arrays of one entry a sample, all of it on this thread: heap pages marked for
    // large pages and faulted in now, on a few threads at once, spare faulting each of
    // those arrays in a small page at a time (a million samples fill more than the
    // most it faults in).
    advise_large_pages_for_heap_growth(static_cast<std::size_t>(imported) * 320, true);
    {
        // The pages and tables are rebuilt on this thread, seconds for a large import:
        // a click made meanwhile is dropped, not applied to what the rebuild leaves.
        const InputHold input;
        // Nothing here changes a sample once the datasets are added: the project, the
        // page, the tables and the legends walk every sample's group once between them,
        // as the project adds the datasets.
        const std::shared_ptr<Project> held = project;
        const Project::SampleGroupsSettled same_groups(*held);
        project->add_datasets(std::move(datasets));
        // The page on screen is drawn now; the others catch up when they are shown.
        _refresh_active_page_after_samples_changed();
        _rebuild_sample_table_tabs();
        // The rebuild refreshes the columns itself where there are diagram pages.
        if (!diagram_tabs) refresh_table_columns();
        _size_table_columns_from_headers();
        // The legend table lists the new samples' categories with the page that draws them.
        if (groups_model) groups_model->refresh();
        // A legend without edits of its own takes the new categories as its starting
        // point: what "Descartar" gives back.
        if (legend_schemes_panel && !legend_schemes_panel->is_dirty()) legend_schemes_panel->refresh(true);
        // The new data is part of the project: closing must not lose it unasked.
        project_modified = true;
        update_window_title();
    }

    // Counted by dataset: a list of every sample would be a million handles copied for
    // one number.
    long long total = 0;
    for (const DatasetPtr& dataset : project->datasets) total += static_cast<long long>(dataset->samples.size());
    // One sample is "1 sample", any other count takes the plural; the counts are written
    // as the report's heading writes its own, grouped in the window's language.
    const auto counted = [](long long samples, long long datasets, const char* one, const char* many) {
        return ui_frame(QString::fromLatin1(samples == 1 ? one : many),
                        {QString::number(samples), QString::number(datasets)});
    };
    QString text = counted(imported, new_count, "Imported data: %#1 sample in %2 new dataset(s).",
                           "Imported data: %#1 samples in %2 new dataset(s).") +
                   u'\n' +
                   counted(total, static_cast<long long>(project->datasets.size()),
                           "Project total: %#1 sample in %2 dataset(s).",
                           "Project total: %#1 samples in %2 dataset(s).");
    if (previous_count > 0)
        text += QStringLiteral("\n\n") + ui_frame(QStringLiteral("Kept %1 previously loaded dataset(s)."),
                                                  {QString::number(previous_count)});
    const QString earlier = earlier_warnings == 0
                                ? QString()
                                : ui_frame(QStringLiteral("Earlier imports left %#1 warning(s) in the project."),
                                           {QString::number(earlier_warnings)});
    show_import_report(this, text, new_findings, false, earlier);
    return true;
}

std::optional<std::vector<DatasetPtr>> VaroniteMainWindow::_confirmed_excel_datasets(const QString& import_path,
                                                                                    const QString& title)
{
    // The grid is read once, off the interface thread, and handed on to the recipes.
    std::shared_ptr<const WorkbookGrid> grid;
    try {
        const auto started = std::chrono::steady_clock::now();
        std::optional<std::shared_ptr<const WorkbookGrid>> read = run_with_progress<std::shared_ptr<const WorkbookGrid>>(
            this, ui_text(QStringLiteral("Leyendo el libro Excel...")), [import_path] {
                return std::shared_ptr<const WorkbookGrid>(
                    std::make_shared<WorkbookGrid>(read_workbook_grid_fast(import_path)));
            });
        if (!read) return std::nullopt;
        grid = std::move(*read);
        log_performance(QStringLiteral("Excel review OOXML read"),
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(),
                        {{"sheets", static_cast<long long>(grid->sheets.size())}});
    } catch (...) {
        show_kit_critical(this, QStringLiteral("No se pudo revisar el libro Excel:\n") + error_text(std::current_exception()));
        return std::nullopt;
    }
    std::optional<std::vector<ImportRecipe>> recipes;
    try {
        recipes = review_workbook ? review_workbook(this, *grid, title) : review_with_dialog(this, *grid, title);
    } catch (...) {
        show_kit_critical(this, QStringLiteral("No se pudo revisar el libro Excel:\n") + error_text(std::current_exception()));
        return std::nullopt;
    }
    // The review's pages and tables are gone; what they took goes back to the system
    // rather than staying resident beside the samples about to be built.
    release_free_memory();
    if (!recipes || recipes->empty()) return std::nullopt;
    try {
        // The import is handed the only hold on the grid: it lets go of the cells once
        // it has read them, before the samples are built.
        std::optional<std::vector<Dataset>> datasets = run_with_progress<std::vector<Dataset>>(
            this, ui_text(QStringLiteral("Importando datos...")),
            [import_path, grid = std::move(grid), recipes = std::move(*recipes)]() mutable {
                return import_excel_with_recipes(import_path, recipes, {.handed_over_workbook = std::move(grid)});
            });
        if (!datasets) return std::nullopt;
        // Likewise the table of texts the samples were read from, before the pages and
        // tables are built for them.
        release_free_memory();
        return shared_datasets(std::move(*datasets));
    } catch (...) {
        show_kit_critical(this, QStringLiteral("No se pudo aplicar la receta de importación:\n") +
                                    error_text(std::current_exception()));
        return std::nullopt;
    }
}

void VaroniteMainWindow::import_data()
{
    _settle_open_editors();
    const CloseAskedDuringStep close_after(*this);
    const QString path = kit_dialogs().open_file(
        {.parent = this,
         .caption = ui_text(QStringLiteral("Importar datos geoquímicos")),
         .directory = documents_directory(),
         .filter = ui_text(QStringLiteral("Datos geoquímicos (*.csv *.xlsx *.xlsm);;CSV (*.csv);;Excel (*.xlsx *.xlsm)"))});
    if (path.isEmpty()) return;

    if (is_workbook_path(path)) {
        std::optional<std::vector<DatasetPtr>> datasets =
            _confirmed_excel_datasets(path, QStringLiteral("Revisar importación Excel"));
        if (datasets) _add_imported_datasets(std::move(*datasets));
        return;
    }

    // The file is read once: the check keeps what it read for the import.
    struct Checked {
        std::shared_ptr<QuickImportSource> source;
        std::vector<IdentifierFallbackRequest> requests;
    };
    std::shared_ptr<QuickImportSource> source;
    std::vector<IdentifierFallbackRequest> requests;
    const auto wait_began = std::chrono::steady_clock::now();
    try {
        std::optional<Checked> found =
            run_with_progress<Checked>(this, ui_text(QStringLiteral("Revisando el archivo...")), [path] {
                auto read = std::make_shared<QuickImportSource>(path);
                std::vector<IdentifierFallbackRequest> asked = read->identifier_fallback_requests();
                return Checked{std::move(read), std::move(asked)};
            });
        if (!found) return _note_cancelled_import(path);
        source = std::move(found->source);
        requests = std::move(found->requests);
    } catch (...) {
        show_kit_critical(this, QStringLiteral("No se pudo revisar el archivo:\n") + error_text(std::current_exception()));
        return;
    }
    std::optional<ImportOptions> options = _ask_identifier_columns(requests);
    if (!options) return;
    // Without a question between them, the check and the import are one wait for the user.
    const auto import_counted_from = requests.empty() ? wait_began : std::chrono::steady_clock::now();

    std::vector<DatasetPtr> datasets;
    try {
        std::optional<std::vector<Dataset>> imported = run_with_progress<std::vector<Dataset>>(
            this, ui_text(QStringLiteral("Importando datos...")),
            [source, options = *options] { return source->datasets(options); }, true, nullptr, import_counted_from);
        if (!imported) return _note_cancelled_import(path);
        datasets = shared_datasets(std::move(*imported));
    } catch (...) {
        show_kit_critical(this, QStringLiteral("No se pudo importar el archivo:\n") + error_text(std::current_exception()));
        return;
    }
    _add_imported_datasets(std::move(datasets));
}

// A cancelled import adds nothing and asks nothing; the status bar still says what became
// of the file, so that no one is left to wonder whether part of it came in.
void VaroniteMainWindow::_note_cancelled_import(const QString& path)
{
    statusBar()->showMessage(
        ui_frame(QStringLiteral("Import cancelled: nothing was added from %1."), {QFileInfo(path).fileName()}), 10000);
}

bool VaroniteMainWindow::_instance_accepts_local_excel_import(const DiagramInstance* instance)
{
    if (!instance || !instance->config.is_object()) return false;
    const Record* view = record_find(instance->config, "isViewDiagram");
    return view && truth_value(*view);
}

void VaroniteMainWindow::import_excel_into_active_view()
{
    QWidget* page = diagram_tabs ? diagram_tabs->currentWidget() : nullptr;
    const DiagramInstancePtr instance = page ? _diagram_instance_for_widget(page) : nullptr;
    if (!instance || !is_view_diagram_instance(instance.get()) || !_instance_accepts_local_excel_import(instance.get()))
        return;
    const QString path = kit_dialogs().open_file({.parent = this,
                                                  .caption = ui_text(QStringLiteral("Importar Excel en esta vista")),
                                                  .directory = documents_directory(),
                                                  .filter = QStringLiteral("Excel Workbook (*.xlsx *.xlsm)")});
    if (path.isEmpty()) return;
    _settle_open_editors();
    const CloseAskedDuringStep close_after(*this);
    std::optional<std::vector<DatasetPtr>> datasets =
        _confirmed_excel_datasets(path, ui_frame(QStringLiteral("Review Excel for View: %1"), {instance->name}));
    if (!datasets) return;
    // The page and the tables take the new data with input held off; the report follows.
    std::optional<InputHold> input(std::in_place);
    const auto [dataset_count, sample_count] = append_local_datasets_to_diagram_instance(*instance, *datasets);
    _rebuild_sample_table_tabs(QStringLiteral("import_excel_into_view"), true, true);
    _push_samples_to_diagram_page(page, instance);
    _set_widget_group_styles(page);
    long long warnings = 0;
    for (const DatasetPtr& dataset : *datasets)
        if (dataset) warnings += findings_given(findings_of(*dataset));
    // The page's local data is saved with the project: closing must not lose it unasked.
    project_modified = true;
    update_window_title();
    input.reset();
    show_import_report(this,
                       QStringList{ui_frame(QStringLiteral("Import completed in \"%1\""), {instance->name}), QString(),
                                   ui_frame(QStringLiteral("%1 sheets imported"), {QString::number(dataset_count)}),
                                   ui_frame(QStringLiteral("%#1 samples added"), {QString::number(sample_count)}),
                                   ui_frame(QStringLiteral("%#1 warnings"), {QString::number(warnings)})}
                           .join(u'\n'),
                       import_findings(*datasets), false);
}

// ---- open ----------------------------------------------------------------------------------

void VaroniteMainWindow::apply_loaded_project(std::shared_ptr<Project> loaded)
{
    // Tabs come and go while the pages are rebuilt: none of them is drawn with the new
    // samples until the end, when only the page on screen is.
    struct OpeningGuard {
        VaroniteMainWindow& window;
        bool was_ready;
        explicit OpeningGuard(VaroniteMainWindow& w) : window(w), was_ready(w._sample_context_sync_ready)
        {
            window._opening_project = true;
            window._sample_context_sync_ready = false;
        }
        ~OpeningGuard()
        {
            window._opening_project = false;
            window._sample_context_sync_ready = was_ready;
            window._pending_sample_context_sync = false;
        }
    } opening(*this);
    // The kept pages drop the previous project's samples first, so restoring their
    // states does not draw those samples again.
    for (QWidget* page : _diagram_widgets())
        if (DiagramPage* diagram_page = DiagramPage::of(page)) diagram_page->set_samples({});
    // Kept until every holder below has moved to the new project, then let go of off
    // this thread.
    std::shared_ptr<Project> replaced = std::exchange(project, std::move(loaded));
    _local_legend_scheme_cache.clear();
    project_modified = false;
    selected_sample_ids.clear();
    selected_group_name.reset();
    active_style_target = ActiveStyleTarget::NONE;
    if (DiagramPage* generic = DiagramPage::of(generic_xy_widget); generic && generic->document()) {
        generic->document()->line_annotations.clear();
        generic->document()->text_annotations.clear();
    }
    for (QWidget* page : {static_cast<QWidget*>(tas_widget), afm_widget, pearce_widget, ree_widget, spider_widget,
                          generic_xy_widget, harker_widget, fenner_widget}) {
        DiagramPage* diagram_page = DiagramPage::of(page);
        if (!diagram_page) continue;
        if (Diagram* diagram = diagram_page->document()) diagram->polygon_annotations.clear();
        diagram_page->clear_polygon_selection();
    }
    if (table_view && table_view->selectionModel()) table_view->selectionModel()->clearSelection();
    if (groups_view && groups_view->selectionModel()) groups_view->selectionModel()->clearSelection();
    if (unified_table_model) unified_table_model->set_project(project.get());
    if (split_table_model) split_table_model->set_project(project.get());
    table_model = unified_table_model;
    table_view = unified_table_view;
    _sample_context_base_datasets = &project->datasets;
    _sample_context_datasets = &project->datasets;
    _sample_context_instance_id.reset();
    // The projected and View lists were the previous project's; nothing points at them now.
    if (_sample_table_state) {
        _sample_table_state->current_datasets.clear();
        _sample_table_state->base_datasets.clear();
    }
    if (groups_model) groups_model->set_project(project.get());
    if (legend_schemes_panel) legend_schemes_panel->set_project(project.get());
    if (views_panel) views_panel->set_project(project.get());

    _rebuild_diagram_tabs_from_instances(true);
    // Pages restored here must not count as the user reorganising the tabs.
    diagram_tabs->set_organization_updates_enabled(false);
    try {
        _apply_loaded_diagram_states(project->diagram_states);
    } catch (...) {
        diagram_tabs->set_organization_updates_enabled(true);
        throw;
    }
    diagram_tabs->set_organization_updates_enabled(true);
    _restore_diagram_tab_organization();
    // The samples panel takes the placement and table state the project was saved with,
    // and its tables are built once, for that state.
    _apply_samples_panel_state_for_active_page(true);
    _opening_project = false;
    _sample_context_sync_ready = opening.was_ready;
    _refresh_active_page_after_samples_changed();
    _sync_sample_filter_panel_to_active_diagram();
    // Pages that now show what the file holds are unchanged from it.
    _note_page_states();
    release_project(std::move(replaced));
}

void VaroniteMainWindow::open_project()
{
    const CloseAskedDuringStep close_after(*this);
    // Leaving the current project follows the same road as closing the window.
    if (!_confirm_unsaved_changes()) return;
    if (legend_schemes_panel && !legend_schemes_panel->confirm_pending_changes()) return;
    const QString path = kit_dialogs().open_file({.parent = this,
                                                  .caption = ui_text(QStringLiteral("Abrir proyecto Varonite")),
                                                  .directory = documents_directory(),
                                                  .filter = ui_text(QStringLiteral("Proyecto Varonite (*.varonite)"))});
    if (path.isEmpty()) return;

    // From the first moment of the open until the project is shown, no input reaches
    // the window: a change made meanwhile would land in the project about to be
    // replaced, unasked. Released before any message.
    std::optional<InputHold> input(std::in_place);
    const auto wait_began = std::chrono::steady_clock::now();
    std::shared_ptr<Project> loaded;
    const auto read_notes = std::make_shared<ProjectReadNotes>();
    const auto file_bytes = static_cast<unsigned long long>(std::max<qint64>(QFileInfo(path).size(), 0));
    const std::vector<QWidget*> released =
        release_hidden_page_pictures(*this, static_cast<std::size_t>(project_open_memory_need(file_bytes)));
    try {
        // Off the interface thread, behind the progress dialog: a large project takes
        // seconds, and "Cancelar" leaves the window as it was.
        // A cancelled read stops within a few thousand samples rather than running out.
        auto cancelled = std::make_shared<std::atomic<bool>>(false);
        std::optional<std::shared_ptr<Project>> read = run_with_progress<std::shared_ptr<Project>>(
            this, ui_text(QStringLiteral("Abriendo el proyecto...")),
            [path, cancelled, read_notes] {
                return std::make_shared<Project>(load_project(path, cancelled.get(), read_notes.get()));
            },
            true, cancelled, wait_began);
        if (!read) {
            restore_hidden_page_pictures(*this, released);
            return;
        }
        loaded = std::move(*read);
    } catch (...) {
        restore_hidden_page_pictures(*this, released);
        input.reset();
        show_kit_critical(this, QStringLiteral("No se pudo abrir el proyecto:\n") + error_text(std::current_exception()));
        return;
    }

    // What the window shows now is written into the current instances first, so that a
    // failure while the new project is installed can bring every page back.
    std::shared_ptr<Project> previous = project;
    const std::optional<QString> previous_path = current_project_path;
    const bool previous_modified = project_modified;
    const QSet<QString> previous_selection = selected_sample_ids;
    std::vector<Record> previous_states;
    try {
        previous_states = _collect_diagram_states();
    } catch (...) {
        // A page that cannot describe itself keeps its instance's last record.
    }
    // The pages are rebuilt on this thread, seconds for a large project: a dialog stays
    // up meanwhile, so the window does not look hung after the file was read.
    std::optional<QProgressDialog> showing;
    std::optional<InputHold> showing_input;
    if (file_bytes >= SHOWING_DIALOG_FILE_BYTES) {
        showing.emplace(ui_text(QStringLiteral("Mostrando el proyecto...")), QString(), 0, 0, this);
        showing->setCancelButton(nullptr);
        showing->setWindowTitle(QStringLiteral("Varonite"));
        // Not modal, as a step's dialog (see run_with_progress).
        showing->setWindowModality(Qt::NonModal);
        showing->setProperty(kStepLabelProperty, showing->labelText());
        if (close_pending_for(this)) show_close_note(*showing);
        showing->setMinimumDuration(0);
        // It has nothing to press: a key that would close it is held off too.
        showing_input.emplace(&*showing, false);
        showing->show();
        // Painted before the work starts: nothing but paint and layout is handled here.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    const auto close_showing = [&] {
        showing_input.reset();
        showing.reset();
    };
    try {
        apply_loaded_project(loaded);
        close_showing();
    } catch (...) {
        close_showing();
        const QString message = error_text(std::current_exception());
        // The previous custom-template pages come back as they were a moment ago, not as
        // last saved: their fresh records stand in for the stored ones during the rollback.
        std::vector<Record> stored_states = previous->diagram_states;
        std::vector<Record> rollback_states;
        for (const Record& state : stored_states)
            if (!state.is_object() || state.value("type", Record()) != Record("CUSTOM_TEMPLATE"))
                rollback_states.push_back(state);
        for (const Record& state : previous_states)
            if (state.is_object() && state.value("type", Record()) == Record("CUSTOM_TEMPLATE"))
                rollback_states.push_back(state);
        previous->diagram_states = std::move(rollback_states);
        try {
            apply_loaded_project(previous);
        } catch (...) {
            // The previous project was whole before; what could be put back is back.
        }
        previous->diagram_states = std::move(stored_states);
        current_project_path = previous_path;
        project_modified = previous_modified;
        selected_sample_ids = previous_selection;
        update_window_title();
        release_project(std::move(loaded));
        input.reset();
        show_kit_critical(this, QStringLiteral("No se pudo abrir el proyecto:\n") + message);
        return;
    }
    current_project_path = path;
    update_window_title();
    release_project(std::move(previous));
    input.reset();
    // What the file could not tell about its iron is said once, with the opening.
    QStringList opened{ui_text(QStringLiteral("Proyecto abierto correctamente."))};
    for (const QString& note : project_read_notes_text(*read_notes)) opened.append(ui_text(note));
    show_kit_information(this, opened.join(QStringLiteral("\n\n")));
}

// ---- save ----------------------------------------------------------------------------------

bool VaroniteMainWindow::save_project()
{
    if (!current_project_path) return save_project_as();
    return _save_project_to_path(*current_project_path);
}

bool VaroniteMainWindow::save_project_as()
{
    _settle_open_editors();
    const QString suggested =
        current_project_path ? *current_project_path : document_file_path(project->name + VARONITE_PROJECT_EXTENSION);
    const QString path = kit_dialogs().save_file({.parent = this,
                                                  .caption = ui_text(QStringLiteral("Guardar proyecto Varonite")),
                                                  .path = suggested,
                                                  .filter = ui_text(QStringLiteral("Proyecto Varonite (*.varonite)"))});
    if (path.isEmpty()) return false;
    return _save_project_to_path(path);
}

bool VaroniteMainWindow::_save_project_to_path(const QString& path)
{
    // What an open cell editor shows is what the file is to hold.
    _settle_open_editors();
    const CloseAskedDuringStep close_after(*this);
    // Unsaved edits of the legend in use are saved or dropped first. Cancelling that
    // question, or the legend's name, saves nothing; the user is told so, since the
    // save they asked for would otherwise end without a word.
    if (legend_schemes_panel && !legend_schemes_panel->confirm_pending_changes()) {
        const QString message =
            ui_text(QStringLiteral("The project was not saved: the legend in use has unsaved changes."));
        statusBar()->showMessage(message, 10000);
        show_kit_warning(this, message);
        return false;
    }
    // A read-only project file is never replaced behind the user's back (the new file
    // would take its place, writable): they are told, and may save under another name.
    if (const QFileInfo target(project_file_path(path)); project_file_is_read_only(target.filePath())) {
        if (ask_kit_question(this, QStringLiteral("Varonite"),
                             ui_text(QStringLiteral("The project file is read-only, so it was not saved:")) +
                                 QStringLiteral("\n") + QDir::toNativeSeparators(target.filePath()) +
                                 QStringLiteral("\n\n") + ui_text(QStringLiteral("Save it under another name (Save as)?"))))
            return save_project_as();
        statusBar()->showMessage(ui_text(QStringLiteral("The project was not saved: its file is read-only.")), 10000);
        return false;
    }
    // From here until the file is written no input reaches the window: the writer on
    // the other thread reads the project's samples, and what was changed meanwhile
    // would be reported as saved without being in the file. Released before any message.
    std::optional<InputHold> input(std::in_place);
    const auto wait_began = std::chrono::steady_clock::now();
    // What the active View's table changed in its legend is part of what is saved.
    _store_active_sample_table_legend_context();
    QString written;
    // The count of changes when the copy that is written was taken.
    unsigned long long changes_in_file = 0;
    try {
        // All that touches the project is done here; the writer on the other thread only
        // reads its samples, so the window may paint from them meanwhile. A save cannot
        // stop half-way, so its dialog has no Cancel.
        const auto save = std::make_shared<const PreparedProjectSave>(path, *project, _collect_diagram_states());
        // The pages as written: a later change of one is a change to the file.
        _note_page_states();
        changes_in_file = project_modified.changes();
        std::optional<QString> saved = run_with_progress<QString>(
            this, ui_text(QStringLiteral("Guardando el proyecto...")), [save] { return save->write(); }, false, nullptr,
            wait_began);
        written = saved.value_or(QString());
    } catch (...) {
        input.reset();
        show_kit_critical(this, QStringLiteral("No se pudo guardar el proyecto:\n") + error_text(std::current_exception()));
        return false;
    }
    current_project_path = written;
    // Anything that changed the project while the file was written is not in it: the
    // mark stays, and the next save writes the change.
    if (project_modified.changes() == changes_in_file) project_modified = false;
    // The legend as written is what a later "Descartar" of its edits gives back.
    if (legend_schemes_panel && !legend_schemes_panel->is_dirty()) legend_schemes_panel->refresh(true);
    update_window_title();
    input.reset();
    show_kit_information(this, ui_text(QStringLiteral("Proyecto guardado correctamente.")));
    return true;
}

}  // namespace varonite

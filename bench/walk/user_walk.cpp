// A walk through the window as a user takes it, for a person to look at afterwards:
// the program started as main() starts it (its settings kept in memory, in the
// language asked for), a rock table imported through "Importar datos", every entry
// of the "Diagramas" menu opened, a group's colour and marker changed with "Aplicar
// estilo", the project saved (the edited legend saved with it), a water table
// imported beside it, the pages exported as SVG and PDF, one more change and the
// window closed. Every dialog the program shows is real: a watcher picks it up, takes
// its picture, writes down its texts and answers it as a user would (a file dialog
// gets the next path of the walk, a question its accepting button).
//
// Each step writes to OUT/walk.log the time until the event loop fell idle, the
// longest the event loop was held meanwhile (how long a click would have waited),
// the resident and peak memory, and a picture of the window (OUT/NN-step.png). Each
// picture's visible texts are checked for text cut off by its widget, widgets that
// overlap their siblings and interface texts of the other language.
//
//   user_walk --out DIR --rock FILE [--water FILE] [--lang es|en] [--size 1100x760]
//             [--cancel-import-after MS] [--open PROJECT] [--pages N] [--export-pages N]
//             [--no-export] [--changes]
//
// --cancel-import-after MS clicks Cancel on the import's (or the open's) progress once it
// has shown that long.
//
// --open PROJECT starts the program, opens the project through "Abrir proyecto" and
// shows each of its tabs (the reopen of a fresh program), then closes.

#include "../process_status.h"

#include "app/launcher.h"
#include "app/main_window.h"
#include "app/sample_table_view.h"
#include "core/interface_text.h"
#include "core/project.h"
#include "core/language.h"
#include "core/user_settings.h"
#include "custom_templates/official_catalog.h"
#include "platform/memory_allocator.h"
#include "ui/kit/color_combo.h"
#include "ui/kit/i18n.h"
#include "ui/kit/ui_text.h"
#include "ui/panels/grouped_diagram_tabs.h"
#include "ui/panels/groups_legend.h"
#include "ui/pages/tas_graphics_view.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QSpinBox>
#include <QGroupBox>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabBar>
#include <QTextEdit>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <string>

using namespace varonite;

namespace {

using Clock = std::chrono::steady_clock;
double ms_between(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

using varonite::bench::status_mb;

struct Options {
    QString out;
    QString rock;
    QString water;
    QString open;
    QString language = QStringLiteral("es");
    QSize size{1100, 760};
    // Negative means no cancel. Zero is a real delay: the button is then clicked at the first tick
    // that finds the dialog already recorded.
    int cancel_import_after_ms = -1;
    // Caps the "Diagramas" entries opened, and with --open the tabs shown; 0 shows none of them.
    int pages = 1000;
    bool exports = true;
    bool changes = false;
    int export_pages = 1000;
};

// Opened by main before the first note and shared by Walk and the free functions below.
FILE* g_log = nullptr;
void note(const QString& text)
{
    std::fprintf(g_log, "%s\n", qPrintable(text));
    // Flushed line by line, so the log can be followed during a long step and keeps its last line
    // if the process is killed.
    std::fflush(g_log);
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

// The watcher's ticks: the longest gap between two of them is the longest the event
// loop was held (a click waits that long).
struct Ticks {
    Clock::time_point last = Clock::now();
    double longest_ms = 0.0;
    void reset()
    {
        last = Clock::now();
        longest_ms = 0.0;
    }
    void tick()
    {
        const Clock::time_point now = Clock::now();
        // Ticks at 0, 20 and 320 ms leave 300 here. Since the watcher's timer runs at 20 ms, a
        // value near 20 means that nothing held the loop.
        longest_ms = std::max(longest_ms, ms_between(last, now));
        last = now;
    }
};

// Drives the window from the GUI thread alone. step() posts an action to the event loop, watch()
// runs from a timer and answers the dialogs that action opens, even while a modal dialog runs its
// own loop, and settle() waits until work and dialogs are over. The answers are queues: whoever
// starts a step puts its paths and buttons in first, in the order the dialogs will ask.
class Walk {
public:
    explicit Walk(Options options) : _options(std::move(options)) {}

    // Not owned. Null until the make_window hook in main has built the window; shot() does nothing
    // on null, but run_walk dereferences it.
    VaroniteMainWindow* window = nullptr;
    QStringList file_answers;     // the paths the next file dialogs get, in turn
    QStringList box_answers;      // the next message boxes' buttons, by text (empty: accept)
    // Set just before the step whose progress is to be cancelled and put back to -1 after it, so
    // later progress dialogs run to their end.
    int cancel_progress_after_ms = -1;
    Ticks ticks;

    void start_watching()
    {
        auto* timer = new QTimer(qApp);
        timer->setInterval(20);
        // The slot holds a bare pointer to this Walk, so the Walk has to live as long as the event
        // loop runs.
        QObject::connect(timer, &QTimer::timeout, [this] { watch(); });
        timer->start();
    }

    // Until the event loop had nothing to do for 150 ms (dialogs answered meanwhile).
    double settle(double cap_ms = 600000.0)
    {
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
        const Clock::time_point start = Clock::now();
        Clock::time_point last_work = start;
        Clock::time_point told = start;
        for (;;) {
            const Clock::time_point now = Clock::now();
            if (ms_between(told, now) > 15000.0) {
                told = now;
                note(QStringLiteral("  ... not settled after %1 s: %2").arg(ms_between(start, now) / 1000.0, 0, 'f', 0).arg(top_levels()));
            }
            // Quiet alone is not enough: a dialog waits at least 150 ms for its answer, a pause in
            // which the loop may well be idle. Counting the open dialogs keeps the wait going
            // until they are answered and closed. A visible progress dialog counts too.
            if (ms_between(last_work, now) >= 150.0 && _open_dialogs() == 0) break;
            if (ms_between(start, now) > cap_ms) {
                note(QStringLiteral("  open: %1").arg(top_levels()));
                note(QStringLiteral("  ! never settled within %1 ms").arg(cap_ms));
                break;
            }
            // The watcher's timer fires every 20 ms; anything else is work.
            if (dispatcher->processEvents(QEventLoop::AllEvents)) {
                // processEvents also returns true for the watcher's own tick, so a round counts as
                // work by its length: one of 0.2 ms leaves last_work alone, one of 30 ms moves it
                // to its end. Without the 1 ms limit the ticks would keep the loop busy for ever.
                if (ms_between(now, Clock::now()) > 1.0) last_work = Clock::now();
            } else {
                QThread::msleep(1);
            }
        }
        // The quiet wait is not part of the result: work that ends at 400 ms lets the loop end
        // near 550 ms, and 400 is returned. With no work at all it is 0.
        return ms_between(start, last_work);
    }

    // Runs `action` from the event loop, as a click does, and waits until the window
    // answers again; writes the step's figures and picture.
    void step(const QString& name, const std::function<void()>& action)
    {
        note(QStringLiteral("== %1").arg(name));
        ticks.reset();
        const Clock::time_point start = Clock::now();
        bool done = false;
        // The lambda uses action and done by reference, so step() must not return before it has
        // run; the loop below sees to that. An action that runs a modal dialog comes back only
        // after the dialog closes, so the time the watcher takes to answer is part of the call
        // time.
        QTimer::singleShot(0, qApp, [&] {
            action();
            done = true;
        });
        Clock::time_point told = start;
        while (!done) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
            if (ms_between(told, Clock::now()) > 15000.0) {
                told = Clock::now();
                note(QStringLiteral("  ... still in the step after %1 s: %2").arg(ms_between(start, told) / 1000.0, 0, 'f', 0).arg(top_levels()));
            }
        }
        const double call_ms = ms_between(start, Clock::now());
        const double idle_ms = settle();
        // The idle figure counts from the start of the step: a call of 300 ms followed by 400 ms
        // of settling is written as 700. The peak, VmHWM, belongs to the whole process and not to
        // the step, so it may have been reached in an earlier one.
        note(QStringLiteral("  call %1 ms, idle after %2 ms, longest hold %3 ms, rss %4 MB, peak %5 MB")
                 .arg(call_ms, 0, 'f', 0)
                 .arg(call_ms + idle_ms, 0, 'f', 0)
                 .arg(ticks.longest_ms, 0, 'f', 0)
                 .arg(status_mb("VmRSS:"), 0, 'f', 0)
                 .arg(status_mb("VmHWM:"), 0, 'f', 0));
        // Taken after the figures are written, so this picture and its text checks cost the step
        // nothing. Pictures of dialogs are taken inside watch() and do count, in the step's times
        // and in its longest hold.
        shot(name, window);
    }

    void shot(const QString& name, QWidget* widget)
    {
        if (!widget) return;
        // One counter numbers the pictures of steps, dialogs and progress alike, so the files sort
        // in the order taken: a progress dialog pictured third becomes 03-progress.png.
        const QString file =
            QDir(_options.out).filePath(QStringLiteral("%1-%2.png").arg(++_shots, 2, 10, QChar(u'0')).arg(slug(name)));
        widget->grab().save(file);
        note(QStringLiteral("  picture %1").arg(QFileInfo(file).fileName()));
        check_texts(widget);
    }

    // Keeps ASCII letters and digits and turns each other character into one underscore: "TAS
    // marker size 4 -> 7" becomes "tas_marker_size_4____7". Names that agree in their first 40
    // characters give the same slug; the pictures differ by their number, while the export targets
    // in run_walk are named by the slug alone.
    static QString slug(QString text)
    {
        text = text.toLower();
        QString out;
        for (QChar c : text) out += c.isLetterOrNumber() && c.unicode() < 128 ? c : u'_';
        return out.left(40);
    }

    // Visible texts cut off by their widget, overlapping siblings, and texts of the other
    // language's interface.
    void check_texts(QWidget* root)
    {
        const QString other = _options.language == QLatin1String("es") ? QStringLiteral("en") : QStringLiteral("es");
        // Filled at the first call and kept for the rest of the run. A text that serves both
        // languages is left out of both sets, since seeing it says nothing about the language
        // shown.
        static std::set<QString> es_only, en_only;
        if (es_only.empty()) {
            std::set<QString> es, en;
            for (const auto& [english, spanish] : interface_text_pairs()) {
                es.insert(spanish);
                en.insert(english);
            }
            for (const QString& text : es)
                if (!en.count(text)) es_only.insert(text);
            for (const QString& text : en)
                if (!es.count(text)) en_only.insert(text);
        }
        const std::set<QString>& foreign = other == QLatin1String("en") ? en_only : es_only;
        // Visibility is asked relative to root, so widgets on a tab page that is not in front drop
        // out, as do those with no area.
        const auto visible = [root](QWidget* w) { return w->isVisibleTo(root) && w->width() > 0 && w->height() > 0; };
        const auto report = [this](const QString& kind, QWidget* w, const QString& text, const QString& more = {}) {
            // A finding is written once in the whole walk, by kind and text. The log therefore
            // shows it under the first picture that has it, and its absence under a later picture
            // does not mean it is gone.
            const QString key = kind + u'|' + text;
            if (_reported.contains(key)) return;
            _reported.insert(key);
            note(QStringLiteral("  %1 [%2 %3] \"%4\" %5")
                     .arg(kind, QString::fromLatin1(w->metaObject()->className()), w->objectName(), text.left(80), more));
        };
        const auto check_foreign = [&](QWidget* w, QString text) {
            // Mnemonic marks and outer spaces are dropped before the lookup, which takes whole
            // texts: a foreign word inside a longer sentence is not found.
            text.remove(u'&');
            text = text.trimmed();
            if (!text.isEmpty() && foreign.count(text)) report(QStringLiteral("OTHER-LANGUAGE"), w, text);
        };
        for (QWidget* w : root->findChildren<QWidget*>()) {
            if (!visible(w)) continue;
            if (auto* label = qobject_cast<QLabel*>(w)) {
                const QString text = QString(label->text()).remove(u'&');
                check_foreign(w, text);
                // Wrapped, rich and multi-line labels are passed over, because the width of the
                // text set on one line says nothing about whether they fit.
                if (!text.isEmpty() && !label->wordWrap() && !Qt::mightBeRichText(text) && !text.contains(u'\n')) {
                    const int need = label->fontMetrics().horizontalAdvance(text);
                    // An indent that was never set reads as -1 in Qt and so adds a pixel here.
                    // With a contents width of 100 and no margin, have is 101, and a text is
                    // reported from 103 px on.
                    const int have = label->contentsRect().width() - 2 * label->margin() - label->indent();
                    if (need > have + 1) report(QStringLiteral("CUT"), w, text, QStringLiteral("needs %1 px, has %2").arg(need).arg(have));
                }
            } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
                check_foreign(w, button->text());
                // A button is judged by its size hint, which also covers its icon and the padding
                // of the style, and not by the text's width alone.
                if (!button->text().isEmpty() && button->sizeHint().width() > button->width() + 1)
                    report(QStringLiteral("CUT"), w, button->text(),
                           QStringLiteral("needs %1 px, has %2").arg(button->sizeHint().width()).arg(button->width()));
            } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
                check_foreign(w, group->title());
            } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
                for (int i = 0; i < combo->count(); ++i) check_foreign(w, combo->itemText(i));
            } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
                for (int i = 0; i < tabs->count(); ++i) check_foreign(w, tabs->tabText(i));
            }
            // Siblings laid over one another (scroll bars and stacked pages aside).
            if (w->parentWidget() && qobject_cast<QAbstractButton*>(w)) {
                // The search starts from buttons and compares them with sibling buttons, labels
                // and combo boxes. Two buttons that overlap are met from both sides and give two
                // reports when their texts differ.
                for (QObject* o : w->parentWidget()->children()) {
                    auto* s = qobject_cast<QWidget*>(o);
                    if (!s || s == w || !visible(s) || !(qobject_cast<QAbstractButton*>(s) || qobject_cast<QLabel*>(s) ||
                                                         qobject_cast<QComboBox*>(s)))
                        continue;
                    const QRect overlap = w->geometry().intersected(s->geometry());
                    // More than 3 px are needed in both directions: 4 by 4 is reported, 20 by 3 is
                    // taken as touching edges.
                    if (overlap.width() > 3 && overlap.height() > 3)
                        report(QStringLiteral("OVERLAP"), w, qobject_cast<QAbstractButton*>(w)->text(),
                               QStringLiteral("with %1 \"%2\"")
                                   .arg(QString::fromLatin1(s->metaObject()->className()),
                                        qobject_cast<QAbstractButton*>(s) ? qobject_cast<QAbstractButton*>(s)->text()
                                        : qobject_cast<QLabel*>(s)       ? qobject_cast<QLabel*>(s)->text()
                                                                         : QString()));
                }
            }
        }
        // An action's visible flag does not depend on its menu being open, so the texts of closed
        // menus are checked too. Their findings name root as the widget.
        for (QAction* action : root->findChildren<QAction*>())
            if (action->isVisible()) check_foreign(root, action->text());
    }

    static QString texts_of(QWidget* dialog)
    {
        QStringList texts;
        for (QLabel* label : dialog->findChildren<QLabel*>())
            if (label->isVisible() && !label->text().isEmpty()) texts << label->text().simplified();
        // Lists and texts are cut at 1500 characters and put on one line, so a long import report
        // stays a single entry of the log.
        for (QPlainTextEdit* edit : dialog->findChildren<QPlainTextEdit*>())
            if (edit->isVisible()) texts << QStringLiteral("[list] ") + edit->toPlainText().left(1500).replace(u'\n', QStringLiteral(" / "));
        for (QTextEdit* edit : dialog->findChildren<QTextEdit*>())
            if (edit->isVisible()) texts << QStringLiteral("[text] ") + edit->toPlainText().left(1500).replace(u'\n', QStringLiteral(" / "));
        QStringList buttons;
        for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
            if (button->isVisible() && !button->text().isEmpty()) buttons << button->text();
        return texts.join(QStringLiteral(" | ")) + QStringLiteral("  buttons: ") + buttons.join(u',');
    }

    static QString top_levels()
    {
        QStringList names;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                names << QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()), w->windowTitle());
        return names.join(QStringLiteral(", "));
    }

private:
    int _open_dialogs() const
    {
        int open = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && qobject_cast<QDialog*>(w)) ++open;
        return open;
    }

    // Runs at each tick of the timer, also inside the nested loops of modal dialogs. A dialog is
    // recorded at its first sight, then pictured and answered at a later tick, once it has been up
    // long enough.
    void watch()
    {
        // Measured before anything else, so the work done in this tick falls into the gap that the
        // next tick measures.
        ticks.tick();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(w);
            if (!dialog || !dialog->isVisible()) continue;
            Seen& seen = _seen[dialog];
            const Clock::time_point now = Clock::now();
            // The pointer is null for a fresh entry and also once the dialog recorded under this
            // address has been destroyed. In both cases the record starts anew, so marks of the
            // old dialog cannot keep the new one from being answered.
            if (!seen.dialog) {
                // A new dialog (perhaps where an earlier one stood in memory).
                seen = Seen{};
                seen.dialog = dialog;
                seen.since = now;
                continue;
            }
            const double shown_ms = ms_between(seen.since, now);
            if (auto* progress = qobject_cast<QProgressDialog*>(dialog)) {
                // A progress that is gone within 200 ms leaves no picture and no line in the log.
                if (!seen.pictured && shown_ms > 200) {
                    seen.pictured = true;
                    note(QStringLiteral("  progress \"%1\" (%2)").arg(progress->labelText(), progress->windowTitle()));
                    shot(QStringLiteral("progress"), dialog);
                }
                // The mark allows one click per dialog: the cancelled work may take a while to
                // stop, and the ticks meanwhile must not click again.
                if (cancel_progress_after_ms >= 0 && shown_ms > cancel_progress_after_ms && !seen.answered) {
                    seen.answered = true;
                    for (QPushButton* button : dialog->findChildren<QPushButton*>())
                        if (button->isVisible()) {
                            note(QStringLiteral("  clicks \"%1\" after %2 ms").arg(button->text()).arg(shown_ms, 0, 'f', 0));
                            button->click();
                            break;
                        }
                }
                // Progress dialogs never reach the general answer below; accepting one would close
                // it while its work still runs.
                continue;
            }
            if (seen.answered || shown_ms < 150) continue;
            // Marked before the answer is posted, so the ticks that come while the answer waits,
            // or while it runs a loop of its own, pass this dialog by.
            seen.answered = true;
            note(QStringLiteral("  dialog %1 \"%2\": %3")
                     .arg(QString::fromLatin1(dialog->metaObject()->className()), dialog->windowTitle(), texts_of(dialog)));
            shot(QStringLiteral("dialog"), dialog);
            // The dialog may be gone when the posted answer runs, hence the guarded pointer.
            // Posting matters because Qt does not fire a timer again while its slot is still
            // running: a second dialog opened by an answer given here would find no watcher.
            QPointer<QDialog> held(dialog);
            // Answered from the event loop, not from inside this tick.
            QTimer::singleShot(0, qApp, [this, held] {
                if (held) answer(held);
            });
        }
    }

    // The path typed into the dialog's name field, then Enter, as a user does.
    static void type_path(QFileDialog* files, const QString& path)
    {
        // This is the object name that Qt's own file dialog gives its name field. Where no such
        // field exists the path is selected and the dialog accepted directly.
        auto* edit = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!edit) {
            files->selectFile(path);
            // QFileDialog makes accept() protected, so it is called through the base class; being
            // virtual, it still runs the file dialog's own version.
            static_cast<QDialog*>(files)->accept();
            return;
        }
        edit->setFocus();
        edit->setText(path);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        // sendEvent delivers before it returns, so the events can live on the stack and the dialog
        // may already have closed at the next line.
        QCoreApplication::sendEvent(edit, &press);
        QCoreApplication::sendEvent(edit, &release);
    }

    // The kinds are tried from the most specific to the most general: file dialog, text input, a
    // queued button text, the accepting button of a message box, that of any button box, and at
    // last accept() itself.
    void answer(QDialog* dialog)
    {
        if (auto* files = qobject_cast<QFileDialog*>(dialog)) {
            // A file dialog nobody prepared a path for is cancelled, since it would otherwise stay
            // open and hold the walk until the cap of settle().
            if (file_answers.isEmpty()) {
                note(QStringLiteral("  file dialog cancelled (no path left)"));
                files->reject();
                return;
            }
            const QString path = file_answers.takeFirst();
            note(QStringLiteral("  file dialog gets %1").arg(path));
            type_path(files, path);
            // The dialog lists its folder in the background; if it took the path before
            // that, it is typed again.
            QPointer<QFileDialog> held(files);
            // The path was taken from the queue once and is kept in the lambda, so typing it again
            // uses up no path meant for a later dialog. It is retried once.
            QTimer::singleShot(1500, qApp, [held, path] {
                if (!held || !held->isVisible()) return;
                note(QStringLiteral("  file dialog still open; the path typed again"));
                type_path(held, path);
            });
            return;
        }
        if (auto* input = qobject_cast<QInputDialog*>(dialog)) {
            // Each input dialog gets this same text, whatever it asks for.
            input->setTextValue(QStringLiteral("Leyenda del paseo"));
            note(QStringLiteral("  input gets \"Leyenda del paseo\""));
            input->accept();
            return;
        }
        QList<QAbstractButton*> buttons;
        for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
            if (button->isVisible() && qobject_cast<QPushButton*>(button)) buttons << button;
        if (!box_answers.isEmpty()) {
            // The queued text is spent even when no button carries it. The dialog is then answered
            // by role like any other, so a wrong text shows as a marked line in the log and does
            // not stop the walk.
            const QString wanted = box_answers.takeFirst();
            for (QAbstractButton* button : buttons)
                if (QString(button->text()).remove(u'&') == wanted) {
                    note(QStringLiteral("  clicks \"%1\"").arg(wanted));
                    button->click();
                    return;
                }
            note(QStringLiteral("  ! no button \"%1\"").arg(wanted));
        }
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
            for (QAbstractButton* button : box->buttons()) {
                // The role decides and not the text, so this works in both languages. A box with
                // neither an accepting nor a yes button falls through to the cases below.
                const QMessageBox::ButtonRole role = box->buttonRole(button);
                if (role == QMessageBox::AcceptRole || role == QMessageBox::YesRole) {
                    note(QStringLiteral("  clicks \"%1\"").arg(button->text()));
                    button->click();
                    return;
                }
            }
        }
        for (QDialogButtonBox* box : dialog->findChildren<QDialogButtonBox*>())
            for (QAbstractButton* button : box->buttons())
                if (box->buttonRole(button) == QDialogButtonBox::AcceptRole ||
                    box->buttonRole(button) == QDialogButtonBox::YesRole) {
                    note(QStringLiteral("  clicks \"%1\"").arg(button->text()));
                    button->click();
                    return;
                }
        note(QStringLiteral("  accepts the dialog"));
        dialog->accept();
    }

    // What the watcher remembers of one dialog. The time counts from the tick that first saw it,
    // which can be a little after it appeared.
    struct Seen {
        QPointer<QDialog> dialog;
        Clock::time_point since;
        bool pictured = false;
        bool answered = false;
    };
    Options _options;
    // Entries of destroyed dialogs stay behind. Their keys are bare addresses used for lookup and
    // never dereferenced; whether a dialog still lives is told by the guarded pointer in the
    // entry.
    std::map<QDialog*, Seen> _seen;
    QSet<QString> _reported;
    int _shots = 0;
};

// Finds an entry by its exact text without mnemonic marks, so "Guardar proyecto" does not match
// "Guardar proyecto como...". It looks at the menu's own entries and not into submenus. An empty
// entry text gives the menu's action in the bar. found_menu is set as soon as the menu matches,
// even when the entry is missing and null is returned.
QAction* menu_action(QMenuBar* bar, const QString& menu_text, const QString& entry_text, QMenu** found_menu = nullptr)
{
    const auto plain = [](QString text) { return text.remove(u'&'); };
    for (QAction* top : bar->actions()) {
        if (plain(top->text()) != menu_text || !top->menu()) continue;
        if (found_menu) *found_menu = top->menu();
        if (entry_text.isEmpty()) return top;
        for (QAction* action : top->menu()->actions())
            if (plain(action->text()) == entry_text) return action;
    }
    return nullptr;
}

// Hidden buttons are passed over, so the page that holds the button has to be in front first. With
// several matches the first in the widget tree is taken.
QPushButton* button_with_text(QWidget* root, const QString& text)
{
    for (QPushButton* button : root->findChildren<QPushButton*>())
        if (button->isVisible() && QString(button->text()).remove(u'&') == text) return button;
    return nullptr;
}

// Flattens the menu: entries of submenus join the list in menu order, while the submenu's own
// action is not added. The skipped texts apply to entries at every depth.
void collect_diagram_actions(QMenu* menu, QList<QAction*>& out, const QStringList& skip)
{
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) continue;
        if (action->menu()) {
            collect_diagram_actions(action->menu(), out, skip);
            continue;
        }
        if (!skip.contains(QString(action->text()).remove(u'&'))) out << action;
    }
}


// The field a form label names on `root` ("Tamaño de marcadores"), or none.
QWidget* field_of_label(QWidget* root, const QString& text)
{
    for (QFormLayout* form : root->findChildren<QFormLayout*>())
        for (int row = 0; row < form->rowCount(); ++row) {
            // A row may lack a label or a field, and a field may be a layout instead of a widget;
            // such rows are passed over.
            QLayoutItem* label = form->itemAt(row, QFormLayout::LabelRole);
            QLayoutItem* field = form->itemAt(row, QFormLayout::FieldRole);
            auto* shown = label ? qobject_cast<QLabel*>(label->widget()) : nullptr;
            if (shown && field && field->widget() && QString(shown->text()).remove(u'&').simplified() == text)
                return field->widget();
        }
    return nullptr;
}

// Compares with the header as shown, so a column whose header is translated has to be asked for
// through ui_text. Gives -1 when there is none.
int column_named(QAbstractItemModel* model, const QString& name)
{
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal).toString() == name) return c;
    return -1;
}

// What the project holds of the changes the walk makes, to compare before and after a
// reopen.
QString held_state(VaroniteMainWindow& w)
{
    QStringList parts;
    QWidget* tas = w.tas_page();
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(field_of_label(tas, ui_text(QStringLiteral("Tamaño de marcadores")))))
        parts << QStringLiteral("TAS marker size %1").arg(spin->text());
    QAbstractItemModel* model = w.sample_table() ? w.sample_table()->model() : nullptr;
    if (model && model->rowCount() > 0) {
        // The rows named 1 and 2 in the text are the model's rows 0 and 1, the same ones
        // run_changes edits.
        const int silica = column_named(model, QStringLiteral("SiO2"));
        const int hidden = column_named(model, ui_text(QStringLiteral("Oculto")));
        parts << QStringLiteral("row 1 SiO2 %1").arg(silica >= 0 ? model->index(0, silica).data().toString() : QStringLiteral("?"));
        parts << QStringLiteral("row 2 hidden %1").arg(hidden >= 0 ? model->index(1, hidden).data(Qt::CheckStateRole).toInt() : -1);
    }
    GroupedDiagramTabs* tabs = w.diagram_tab_widget();
    QStringList names;
    // Three names are enough to show the changes made to the second and third tab. Tabs A, B, C, D
    // with B renamed to X and C closed read as "tabs 3: A | X | D".
    for (int i = 0; i < tabs->count() && i < 3; ++i) names << tabs->tabText(i);
    parts << QStringLiteral("tabs %1: %2").arg(tabs->count()).arg(names.join(QStringLiteral(" | ")));
    return parts.join(QStringLiteral("; "));
}

// Makes one change at a time and saves after each, noting the unsaved mark before and after the
// save, so a change that fails to set the mark or a save that fails to clear it can be told by
// name. The file left behind can be given to a later run with --open.
void run_changes(Walk& walk, const Options& options, VaroniteMainWindow& w)
{
    QMenuBar* bar = w.menuBar();
    const QString file_menu = ui_text(QStringLiteral("Archivo"));
    const QString project = QDir(options.out).filePath(QStringLiteral("changes.varonite"));
    // Removed first, so the file dialog has no reason to ask about overwriting and the sizes noted
    // later belong to this run.
    QFile::remove(project);
    walk.file_answers << project;
    walk.step(QStringLiteral("save project as"), [&] { menu_action(bar, file_menu, ui_text(QStringLiteral("Guardar proyecto como...")))->trigger(); });
    note(QStringLiteral("  unsaved %1; %2").arg(w.has_unsaved_changes() ? "yes" : "no", held_state(w)));
    GroupedDiagramTabs* tabs = w.diagram_tab_widget();
    QAbstractItemModel* model = w.sample_table()->model();
    const std::vector<std::pair<QString, std::function<void()>>> changes = {
        {QStringLiteral("TAS marker size 4 -> 7"),
         [&] {
             tabs->setCurrentWidget(w.tas_page());
             // The field is set to 7 whatever it held before; the 4 in the step's name is not
             // checked. Integer and decimal spin boxes are both tried, because their setValue
             // belongs to each class and not to their common base.
             if (auto* spin = qobject_cast<QSpinBox*>(field_of_label(w.tas_page(), ui_text(QStringLiteral("Tamaño de marcadores"))))) spin->setValue(7);
             else if (auto* dspin = qobject_cast<QDoubleSpinBox*>(field_of_label(w.tas_page(), ui_text(QStringLiteral("Tamaño de marcadores"))))) dspin->setValue(7);
             else note(QStringLiteral("  ! no marker size field"));
         }},
        {QStringLiteral("row 1 SiO2 edited to 50.5"),
         [&] {
             const int column = column_named(model, QStringLiteral("SiO2"));
             if (column < 0) return note(QStringLiteral("  ! no SiO2 column"));
             // Goes through the model with the role an editor uses when it commits a cell; the
             // hidden mark below uses the role of a check box.
             model->setData(model->index(0, column), QStringLiteral("50.5"), Qt::EditRole);
         }},
        {QStringLiteral("row 2 hidden"),
         [&] {
             const int column = column_named(model, ui_text(QStringLiteral("Oculto")));
             if (column < 0) return note(QStringLiteral("  ! no hidden column"));
             model->setData(model->index(1, column), Qt::Checked, Qt::CheckStateRole);
         }},
        {QStringLiteral("zoom in"),
         [&] {
             // The page must be in front, or the search for a visible button would miss its "+".
             tabs->setCurrentWidget(w.tas_page());
             if (QPushButton* plus = button_with_text(&w, QStringLiteral("+"))) plus->click();
             else note(QStringLiteral("  ! no + button"));
         }},
        {QStringLiteral("second tab renamed"), [&] { w.rename_diagram_tab(1); }},
        {QStringLiteral("third tab closed"), [&] { w._close_tab_requested(2); }},
    };
    // The order matters for the tabs: renaming index 1 and then closing index 2 leaves the renamed
    // tab in its place.
    for (const auto& [name, change] : changes) {
        walk.step(QStringLiteral("change: ") + name, change);
        note(QStringLiteral("  unsaved %1; %2").arg(w.has_unsaved_changes() ? "yes" : "no", held_state(w)));
        walk.step(QStringLiteral("save after ") + name, [&] { menu_action(bar, file_menu, ui_text(QStringLiteral("Guardar proyecto")))->trigger(); });
        note(QStringLiteral("  unsaved %1 after the save, file %2 bytes").arg(w.has_unsaved_changes() ? "yes" : "no").arg(QFileInfo(project).size()));
    }
    // To be compared with the "state reopened" line of a run that opens this file.
    note(QStringLiteral("  state saved: %1").arg(held_state(w)));
}

// The whole walk runs inside one callback of the event loop, and each step spins the loop itself.
// The steps build on one another: the pages need the imported rock table, the saved project holds
// the restyled group, and the close needs a change made after the save.
void run_walk(Walk& walk, const Options& options)
{
    VaroniteMainWindow& w = *walk.window;
    QMenuBar* bar = w.menuBar();
    const QString file_menu = ui_text(QStringLiteral("Archivo"));
    // An empty action, so that the figures and the picture are those of the window's own start.
    walk.step(QStringLiteral("start"), [] {});

    if (!options.open.isEmpty()) {
        walk.file_answers << options.open;
        walk.cancel_progress_after_ms = options.cancel_import_after_ms;
        walk.step(QStringLiteral("open project"), [&] { menu_action(bar, file_menu, ui_text(QStringLiteral("Abrir proyecto...")))->trigger(); });
        walk.cancel_progress_after_ms = -1;
        GroupedDiagramTabs* tabs = w.diagram_tab_widget();
        note(QStringLiteral("  samples %1, tabs %2, title \"%3\"")
                 .arg(w.current_project().all_samples().size())
                 .arg(tabs->count())
                 .arg(w.windowTitle()));
        for (int i = 0; i < tabs->count() && i < options.pages; ++i)
            walk.step(QStringLiteral("reopened tab %1").arg(tabs->tabText(i)), [tabs, i] { tabs->setCurrentIndex(i); });
        // Opening a project and looking at its tabs makes no change of the walk's own, so a "yes"
        // here points to a page that marks the project as changed by being shown.
        note(QStringLiteral("  unsaved after reopen and showing every tab: %1").arg(w.has_unsaved_changes() ? "yes" : "no"));
        note(QStringLiteral("  state reopened: %1").arg(held_state(w)));
        return;
    }

    // The rock table.
    walk.file_answers << options.rock;
    walk.cancel_progress_after_ms = options.cancel_import_after_ms;
    walk.step(QStringLiteral("import rock"), [&] { menu_action(bar, file_menu, ui_text(QStringLiteral("Importar datos")))->trigger(); });
    walk.cancel_progress_after_ms = -1;
    note(QStringLiteral("  samples %1, unsaved %2, title \"%3\", status \"%4\"")
             .arg(w.current_project().all_samples().size())
             .arg(w.has_unsaved_changes() ? "yes" : "no")
             .arg(w.windowTitle(), w.statusBar()->currentMessage()));
    if (options.cancel_import_after_ms >= 0) {
        // After a cancel the window must take the next import as if nothing happened.
        walk.file_answers << options.rock;
        walk.step(QStringLiteral("import rock again"), [&] { menu_action(bar, file_menu, ui_text(QStringLiteral("Importar datos")))->trigger(); });
        note(QStringLiteral("  samples %1").arg(w.current_project().all_samples().size()));
    }

    // With --changes the pages, the exports and the water table are left out.
    if (options.changes) return run_changes(walk, options, w);

    // Every entry of the "Diagramas" menu.
    QMenu* diagrams = nullptr;
    menu_action(bar, ui_text(QStringLiteral("Diagramas")), QString(), &diagrams);
    QList<QAction*> entries;
    // The skipped entries are commands and not diagrams: they would copy or save the page in
    // front, or start a custom template.
    if (diagrams)
        collect_diagram_actions(diagrams, entries, QStringList
                                {ui_text(QStringLiteral("Duplicar diagrama")), ui_text(QStringLiteral("Guardar vista")),
                                 ui_text(QStringLiteral("Open custom template...")),
                                 ui_text(QStringLiteral("New custom diagram template..."))});
    int opened = 0;
    for (QAction* action : entries) {
        // The count is compared before it is raised: with --pages 2 the entries 0 and 1 are opened
        // and the third ends the loop.
        if (opened++ >= options.pages) break;
        const QString name = QString(action->text()).remove(u'&');
        walk.step(QStringLiteral("page ") + name, [action] { action->trigger(); });
    }

    // A group restyled on the TAS page: its row clicked in the legend, another colour
    // and marker, "Aplicar estilo".
    GroupedDiagramTabs* tabs = w.diagram_tab_widget();
    walk.step(QStringLiteral("back to TAS"), [&] { tabs->setCurrentWidget(w.tas_page()); });
    walk.step(QStringLiteral("restyle G1"), [&] {
        const int row = w.legend_table_model()->row_of_group(QStringLiteral("G1"));
        note(QStringLiteral("  legend row of G1: %1").arg(row));
        // Without a group G1 in the legend the step leaves the styles alone, and the walk goes on.
        if (row < 0) return;
        w.groups_view->selectRow(row);
        w.marker_color_combo->set_current_color(QStringLiteral("#d62728"));
        if (w.marker_shape_combo && w.marker_shape_combo->count() > 2) w.marker_shape_combo->setCurrentIndex(2);
        if (QPushButton* apply = button_with_text(&w, ui_text(QStringLiteral("Aplicar estilo")))) apply->click();
        else note(QStringLiteral("  ! no visible \"Aplicar estilo\" button"));
    });
    note(QStringLiteral("  unsaved %1, title \"%2\"").arg(w.has_unsaved_changes() ? "yes" : "no", w.windowTitle()));

    // The project saved; the save asks about the edited legend and saves it.
    const QString project = QDir(options.out).filePath(QStringLiteral("walk.varonite"));
    QFile::remove(project);
    walk.file_answers << project;
    walk.step(QStringLiteral("save project as"), [&] { menu_action(bar, file_menu, ui_text(QStringLiteral("Guardar proyecto como...")))->trigger(); });
    note(QStringLiteral("  saved %1 bytes, unsaved %2, title \"%3\", legends %4")
             .arg(QFileInfo(project).size())
             .arg(w.has_unsaved_changes() ? "yes" : "no", w.windowTitle())
             .arg(w.current_project().legend_schemes.size()));

    // The water table added to the project.
    if (!options.water.isEmpty()) {
        walk.file_answers << options.water;
        walk.step(QStringLiteral("import water"), [&] { menu_action(bar, file_menu, ui_text(QStringLiteral("Importar datos")))->trigger(); });
        note(QStringLiteral("  samples %1, unsaved %2").arg(w.current_project().all_samples().size()).arg(w.has_unsaved_changes() ? "yes" : "no"));
        for (int i = 0; i < tabs->count(); ++i) {
            // Looks among the tabs already open, so a water diagram left out by --pages is not
            // shown here.
            const QString text = tabs->tabText(i);
            if (text.contains(QStringLiteral("Piper")) || text.contains(QStringLiteral("Stiff")))
                walk.step(QStringLiteral("water page ") + text, [tabs, i] { tabs->setCurrentIndex(i); });
        }
    }

    // Each page's own "Exportar SVG" and "Exportar PDF".
    if (options.exports) {
        const QString svg = ui_text(QStringLiteral("Exportar SVG"));
        const QString pdf = ui_text(QStringLiteral("Exportar PDF"));
        for (int i = 0; i < tabs->count() && i < options.export_pages; ++i) {
            QWidget* page = tabs->widget(i);
            const QString name = tabs->tabText(i);
            tabs->setCurrentIndex(i);
            // Lets the page finish drawing outside of any step, so the first export's figures do
            // not include the cost of showing the tab.
            walk.settle();
            for (QAction* action : page->findChildren<QAction*>()) {
                const QString text = QString(action->text()).remove(u'&');
                if (text != svg && text != pdf) continue;
                // A tab called "TAS" gives tas.svg and tas.pdf in the output folder.
                const QString target = QDir(options.out).filePath(Walk::slug(name) + (text == svg ? ".svg" : ".pdf"));
                QFile::remove(target);
                walk.file_answers << target;
                walk.step(QStringLiteral("export %1 %2").arg(name, text), [action] { action->trigger(); });
                note(QStringLiteral("  %1: %2 bytes").arg(QFileInfo(target).fileName()).arg(QFileInfo(target).size()));
                // If the export asked for no file, its path would still be queued and the next
                // file dialog would get it.
                walk.file_answers.clear();
            }
        }
    }

    // Another change, then the window closed: the close must ask about it.
    walk.step(QStringLiteral("restyle G2"), [&] {
        tabs->setCurrentWidget(w.tas_page());
        const int row = w.legend_table_model()->row_of_group(QStringLiteral("G2"));
        if (row < 0) return;
        w.groups_view->selectRow(row);
        w.marker_color_combo->set_current_color(QStringLiteral("#2ca02c"));
        if (QPushButton* apply = button_with_text(&w, ui_text(QStringLiteral("Aplicar estilo")))) apply->click();
    });
    note(QStringLiteral("  unsaved %1").arg(w.has_unsaved_changes() ? "yes" : "no"));
    // Queued before the close, because the question comes up while close() is still running.
    // Pressing Cancel there should keep the window, which the note after the step tells.
    walk.box_answers << ui_text(QStringLiteral("Cancelar"));
    walk.step(QStringLiteral("close with a change (cancelled)"), [&] { w.close(); });
    note(QStringLiteral("  window still open: %1").arg(w.isVisible() ? "yes" : "no"));
}

}  // namespace

int main(int argc, char** argv)
{
    tune_memory_allocator();
    Options options;
    // Options are read in pairs of key and value. The two flags without a value step back by one:
    // in "--no-export --lang en" the loop first takes "--lang" as a value, ignores it, and then
    // reads it again as the next key.
    for (int i = 1; i < argc; i += 2) {
        const QString key = QString::fromLocal8Bit(argv[i]);
        const QString value = i + 1 < argc ? QString::fromLocal8Bit(argv[i + 1]) : QString();
        if (key == QLatin1String("--out")) options.out = value;
        else if (key == QLatin1String("--rock")) options.rock = value;
        else if (key == QLatin1String("--water")) options.water = value;
        else if (key == QLatin1String("--open")) options.open = value;
        else if (key == QLatin1String("--lang")) options.language = value;
        else if (key == QLatin1String("--cancel-import-after")) options.cancel_import_after_ms = value.toInt();
        else if (key == QLatin1String("--pages")) options.pages = value.toInt();
        else if (key == QLatin1String("--export-pages")) options.export_pages = value.toInt();
        else if (key == QLatin1String("--no-export")) { options.exports = false; --i; }
        else if (key == QLatin1String("--changes")) { options.changes = true; --i; }
        else if (key == QLatin1String("--size")) {
            const QStringList parts = value.split(u'x');
            // Anything but two parts around the x keeps the default of 1100 by 760.
            if (parts.size() == 2) options.size = QSize(parts[0].toInt(), parts[1].toInt());
        }
    }
    if (options.out.isEmpty() || (options.rock.isEmpty() && options.open.isEmpty())) {
        std::fprintf(stderr, "usage: user_walk --out DIR --rock FILE [--water FILE] [--lang es|en] [--size WxH]\n");
        return 2;
    }
    // Comes before the log is opened, since fopen does not create missing folders. An earlier
    // walk.log in the same folder is overwritten.
    QDir().mkpath(options.out);
    g_log = std::fopen(qPrintable(QDir(options.out).filePath(QStringLiteral("walk.log"))), "w");
    // The source folder is fixed at compile time, so the templates are looked for in the tree the
    // program was built from.
    set_official_template_directory(QStringLiteral(VARONITE_SOURCE_DIR "/custom_templates/official_templates"));

    Walk walk(options);
    auto settings = std::make_shared<MemorySettingsBackend>();
    // Stored before the window is made, which receives these settings in its constructor. They
    // live in memory, so a walk neither reads nor changes the settings of the user who runs it.
    settings->setValue(QString::fromLatin1(LANGUAGE_SETTINGS_KEY), options.language);
    // Both hooks have to be in place before run_application is called below. The window belongs to
    // whoever receives the returned pointer; the walk keeps a plain one beside it.
    launcher_hooks().make_window = [&](StartupProgress report, std::optional<QString> feed) {
        auto made = std::make_unique<VaroniteMainWindow>(report, feed, settings);
        made->resize(options.size);
        walk.window = made.get();
        return made;
    };
    int result = 0;
    launcher_hooks().exec = [&] {
        // Started here and not earlier, because the timer is a child of qApp and needs the
        // application to exist.
        walk.start_watching();
        // Posted, so that the walk begins once exec() below is running the event loop.
        QTimer::singleShot(0, qApp, [&] {
            note(QStringLiteral("walk: lang %1, size %2x%3, screen %4, load %5")
                     .arg(options.language)
                     .arg(walk.window->width())
                     .arg(walk.window->height())
                     .arg(QGuiApplication::platformName())
                     .arg(QString::fromLatin1(QByteArray([] {
                         // The machine's load at the start, to judge whether other processes
                         // disturbed the times. /proc exists on Linux; elsewhere the text stays
                         // empty.
                         std::ifstream in("/proc/loadavg");
                         std::string s;
                         std::getline(in, s);
                         return QByteArray::fromStdString(s);
                     }()))));
            run_walk(walk, options);
            note(QStringLiteral("walk: done, peak %1 MB").arg(status_mb("VmHWM:"), 0, 'f', 0));
            std::fflush(g_log);
            // Ends the process on the spot, without destructors or exit handlers, so the window
            // with its unsaved change is not asked to close again. _Exit need not flush open
            // streams, hence the flush before it. After a full walk exec() therefore never
            // returns.
            std::_Exit(0);
        });
        return QApplication::exec();
    };
    // The application gets a command line of its own, so the walk's options do not reach it. Qt
    // keeps references to both values and may alter them, so they are writable locals of main that
    // outlive the application.
    int app_argc = 1;
    char name[] = "varonite";
    char* app_argv[] = {name, nullptr};
    result = run_application(app_argc, app_argv);
    return result;
}

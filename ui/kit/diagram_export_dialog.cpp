#include "ui/kit/diagram_export_dialog.h"

#include "core/errors.h"
#include "diagrams/export_progress.h"
#include "ui/kit/file_dialog_paths.h"
#include "ui/kit/kit_dialogs.h"
#include "ui/kit/ui_text.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProgressDialog>

#include <limits>

namespace varonite {

std::function<void(QProgressDialog&)>& export_progress_hook()
{
    static std::function<void(QProgressDialog&)> hook;
    return hook;
}

namespace {

// How long an export runs before its dialog shows, and how often the window is let
// paint and answer meanwhile.
constexpr int EXPORT_DIALOG_DELAY_MS = 300;
constexpr std::chrono::milliseconds EXPORT_TICK{30};

// While an export writes, a window's close asked of the window system (which the held
// input lets through) is refused: the window and its page stay until the writer is done.
// The progress dialog's own close is its Cancel, and stands.
class CloseRefusal : public QObject {
public:
    explicit CloseRefusal(const QWidget* dialog) : _dialog(dialog) { QCoreApplication::instance()->installEventFilter(this); }
    ~CloseRefusal() override { QCoreApplication::instance()->removeEventFilter(this); }
    CloseRefusal(const CloseRefusal&) = delete;
    CloseRefusal& operator=(const CloseRefusal&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Close || watched == _dialog || !watched->isWidgetType()) return false;
        // A tooltip's or a menu's close is its own hiding, no window's.
        const Qt::WindowType type = static_cast<QWidget*>(watched)->windowType();
        if (type != Qt::Window && type != Qt::Dialog) return false;
        event->ignore();
        return true;
    }

private:
    const QWidget* _dialog;
};

// Runs `write` on this thread with a progress dialog that has a Cancel: every checkpoint
// of the writer lets the window paint, and a cancel stops the writer there. Until the
// dialog shows, no input is handled, so nothing reaches the page while it is written;
// once shown it is application-modal, so only its Cancel answers. False when cancelled.
bool write_with_progress(QWidget* parent, const std::function<void()>& write)
{
    QProgressDialog dialog(ui_text(QStringLiteral("Exportando...")), ui_text(QStringLiteral("Cancelar")), 0, 0,
                           parent);
    dialog.setWindowTitle(QStringLiteral("Varonite"));
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setAutoReset(false);
    dialog.setAutoClose(false);
    // The dialog's own delay counts from a first value, which a dialog without steps
    // never gets; it is shown here instead.
    dialog.setMinimumDuration(std::numeric_limits<int>::max());
    dialog.hide();
    QElapsedTimer clock;
    clock.start();
    const CloseRefusal refusal(&dialog);
    const std::function<void(QProgressDialog&)> hook = export_progress_hook();
    const ExportWatch watch(
        [&] {
            if (!dialog.isVisible() && clock.elapsed() >= EXPORT_DIALOG_DELAY_MS) dialog.show();
            QCoreApplication::processEvents(dialog.isVisible() ? QEventLoop::AllEvents
                                                               : QEventLoop::ExcludeUserInputEvents);
            if (hook) hook(dialog);
            if (dialog.wasCanceled()) throw ExportCancelled();
        },
        hook ? std::chrono::milliseconds{0} : EXPORT_TICK);
    try {
        write();
    } catch (const ExportCancelled&) {
        return false;
    }
    return true;
}

}  // namespace

QString with_default_extension(const QString& path, const QString& extension)
{
    if (!QFileInfo(path).suffix().isEmpty()) return path;
    return path + extension;
}

QString exception_text(const std::exception& error)
{
    if (const auto* own = dynamic_cast<const VaroniteError*>(&error)) return own->message();
    return QString::fromLocal8Bit(error.what());
}

bool run_diagram_export(QWidget* parent, const DiagramExportRequest& request,
                        const std::function<void(const QString&)>& write)
{
    QString path = kit_dialogs().save_file({.parent = parent,
                                            .caption = request.caption,
                                            .path = document_file_path(request.file_name),
                                            .filter = request.filter});
    if (path.isEmpty()) return false;
    path = with_default_extension(path, request.extension);
    try {
        return write_with_progress(parent, [&] { write(path); });
    } catch (const std::exception& error) {
        show_kit_warning(parent, exception_text(error));
        return false;
    }
}

}  // namespace varonite

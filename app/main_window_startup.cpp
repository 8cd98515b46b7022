// The window's start-up operations: progress while it is built, the update check
// after it is shown, and the About box.

#include "app/main_window.h"

#include "core/app_version.h"
#include "ui/panels/update_notifier.h"

#include <QMessageBox>
#include <QPointer>
#include <QTimer>

namespace varonite {

void VaroniteMainWindow::_report_startup_progress(double value, const QString& status)
{
    // Attached only while the constructor runs; an error of the callback reaches the
    // constructor and so the launcher's guard.
    if (_startup_progress_callback) _startup_progress_callback(value, status);
}

void VaroniteMainWindow::start_startup_update_check()
{
    if (!update_notifier) return;
    if (!update_notifier->settings.check_at_startup()) return;
    QPointer<VaroniteMainWindow> self(this);
    QTimer::singleShot(1500, this, [self] {
        // Read anew: the notifier is the window's at the moment the timer fires.
        if (self && self->update_notifier) self->update_notifier->check(false);
    });
}

void VaroniteMainWindow::_show_about()
{
    const QString text = QStringLiteral("Varonite ") + QString::fromLatin1(APP_VERSION) +
                         QStringLiteral("\n\nVaronite - aplicacion de escritorio Qt.\n\n"
                                        "Modulos actuales: diagramas TAS, AFM y Pearce Nb/Yb vs Th/Yb vectoriales, "
                                        "con importacion tabular CSV/XLSX basica.");
    QMessageBox::information(this, QStringLiteral("Varonite"), text);
}

}  // namespace varonite

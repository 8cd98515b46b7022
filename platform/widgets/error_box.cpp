#include "platform/widgets/error_box.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>

namespace varonite {

namespace {

// A box can be answered only on a platform that shows windows to someone: the
// offscreen and minimal platforms (headless runs, tests) would wait in exec() forever.
bool has_real_display()
{
    const QString platform = QGuiApplication::platformName();
    return !platform.isEmpty() && platform != QStringLiteral("offscreen") && platform != QStringLiteral("minimal")
           && platform != QStringLiteral("minimalegl");
}

}  // namespace

bool show_native_error_box(const QString& title, const QString& text)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
    if (!has_real_display()) return false;
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok);
    box.exec();
    return true;
}

}  // namespace varonite

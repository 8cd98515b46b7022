#include "platform/widgets/error_box.h"

#include <QApplication>
#include <QMessageBox>

namespace varonite {

bool show_native_error_box(const QString& title, const QString& text)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok);
    box.exec();
    return true;
}

}  // namespace varonite

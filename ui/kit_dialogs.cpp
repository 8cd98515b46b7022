/*
 * Keeps one program-wide set of dialog callbacks, filled with Qt's modal dialogs on first use. The
 * show functions look their callback up at each call, so a replacement takes effect with the next
 * message.
 */
#include "ui/kit_dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace varonite {

namespace {

KitDialogs standard_dialogs()
{
    KitDialogs dialogs;
    dialogs.warning = [](QWidget* parent, const QString& text) {
        QMessageBox::warning(parent, QStringLiteral("Varonite"), text);
    };
    dialogs.information = [](QWidget* parent, const QString& text) {
        QMessageBox::information(parent, QStringLiteral("Varonite"), text);
    };
    dialogs.open_file = [](const OpenFileRequest& request) {
        return QFileDialog::getOpenFileName(request.parent, request.caption, request.directory, request.filter);
    };
    dialogs.save_file = [](const SaveFileRequest& request) {
        return QFileDialog::getSaveFileName(request.parent, request.caption, request.path, request.filter);
    };
    return dialogs;
}

}  // namespace

KitDialogs& kit_dialogs()
{
    static KitDialogs dialogs = standard_dialogs();
    return dialogs;
}

// Assigns into the same object, so references taken earlier from kit_dialogs() stay valid.
void reset_kit_dialogs() { kit_dialogs() = standard_dialogs(); }

void show_kit_warning(QWidget* parent, const QString& text)
{
    // Calling an empty std::function throws std::bad_function_call; with the presenter cleared,
    // the message is dropped instead.
    if (kit_dialogs().warning) kit_dialogs().warning(parent, text);
}

}  // namespace varonite

namespace varonite {

void show_kit_information(QWidget* parent, const QString& text)
{
    if (kit_dialogs().information) kit_dialogs().information(parent, text);
}

}  // namespace varonite

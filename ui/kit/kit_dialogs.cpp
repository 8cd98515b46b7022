#include "ui/kit/kit_dialogs.h"

#include "ui/kit/file_dialog_paths.h"
#include "ui/kit/ui_text.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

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
    dialogs.critical = [](QWidget* parent, const QString& text) {
        QMessageBox::critical(parent, QStringLiteral("Varonite"), text);
    };
    dialogs.open_file = [](const OpenFileRequest& request) {
        return QFileDialog::getOpenFileName(request.parent, request.caption,
                                            existing_dialog_start(request.directory, /*is_file=*/false), request.filter);
    };
    dialogs.save_file = [](const SaveFileRequest& request) {
        return QFileDialog::getSaveFileName(request.parent, request.caption,
                                            existing_dialog_start(request.path, /*is_file=*/true), request.filter);
    };
    dialogs.titled_warning = [](const TitledMessage& message) {
        QMessageBox::warning(message.parent, message.title, message.text);
    };
    dialogs.question = [](const TitledMessage& message) {
        const QMessageBox::StandardButton default_button =
            message.default_no ? QMessageBox::No : QMessageBox::NoButton;
        return QMessageBox::question(message.parent, message.title, message.text,
                                     QMessageBox::Yes | QMessageBox::No, default_button) == QMessageBox::Yes;
    };
    dialogs.text_input = [](const TextInputRequest& request) -> std::optional<QString> {
        bool ok = false;
        const QString text =
            QInputDialog::getText(request.parent, request.title, request.label, QLineEdit::Normal, request.text, &ok);
        if (!ok) return std::nullopt;
        return text;
    };
    dialogs.confirm_destructive = [](const DestructiveConfirmation& request) {
        QMessageBox box(request.parent);
        box.setWindowTitle(request.title);
        box.setText(request.text);
        box.setInformativeText(request.informative_text);
        if (request.warning_icon) box.setIcon(QMessageBox::Warning);
        QPushButton* cancel = box.addButton(ui_text(QStringLiteral("Cancelar")), QMessageBox::RejectRole);
        QPushButton* action = box.addButton(request.action_text, QMessageBox::DestructiveRole);
        box.setDefaultButton(cancel);
        box.setEscapeButton(cancel);
        box.exec();
        return box.clickedButton() == action;
    };
    dialogs.choose_item = [](const ItemChoiceRequest& request) -> std::optional<QString> {
        bool ok = false;
        const QString item =
            QInputDialog::getItem(request.parent, request.title, request.label, request.items, 0, false, &ok);
        if (!ok) return std::nullopt;
        return item;
    };
    return dialogs;
}

}  // namespace

KitDialogs& kit_dialogs()
{
    static KitDialogs dialogs = standard_dialogs();
    return dialogs;
}

void reset_kit_dialogs() { kit_dialogs() = standard_dialogs(); }

// Messages are shown in the interface language: a text of either language, or one put
// together from data whose lines have sentence frames in the table.
void show_kit_warning(QWidget* parent, const QString& text)
{
    if (kit_dialogs().warning) kit_dialogs().warning(parent, ui_text(text));
}

}  // namespace varonite

namespace varonite {

void show_kit_information(QWidget* parent, const QString& text)
{
    if (kit_dialogs().information) kit_dialogs().information(parent, ui_text(text));
}

}  // namespace varonite

namespace varonite {

void show_titled_warning(QWidget* parent, const QString& title, const QString& text)
{
    if (kit_dialogs().titled_warning) kit_dialogs().titled_warning({parent, ui_text(title), ui_text(text)});
}

bool ask_kit_question(QWidget* parent, const QString& title, const QString& text)
{
    return kit_dialogs().question && kit_dialogs().question({.parent = parent, .title = title, .text = text});
}

bool ask_kit_question_default_no(QWidget* parent, const QString& title, const QString& text)
{
    return kit_dialogs().question &&
           kit_dialogs().question({.parent = parent, .title = title, .text = text, .default_no = true});
}

std::optional<QString> ask_kit_text(const TextInputRequest& request)
{
    if (!kit_dialogs().text_input) return std::nullopt;
    return kit_dialogs().text_input(request);
}

}  // namespace varonite

namespace varonite {

bool confirm_kit_destructive(const DestructiveConfirmation& request)
{
    return kit_dialogs().confirm_destructive && kit_dialogs().confirm_destructive(request);
}

std::optional<QString> ask_kit_item(const ItemChoiceRequest& request)
{
    if (!kit_dialogs().choose_item) return std::nullopt;
    return kit_dialogs().choose_item(request);
}

}  // namespace varonite

namespace varonite {

void show_kit_critical(QWidget* parent, const QString& text)
{
    if (kit_dialogs().critical) kit_dialogs().critical(parent, ui_text(text));
}

}  // namespace varonite

/*
 * Routes modal prompts through one shared table of replaceable functions, filled with Qt dialogs
 * on first use. Callers go through the show, ask and confirm functions, which look up the
 * presenter in kit_dialogs() at each call, so a replacement takes effect at once. An empty
 * presenter is skipped: messages are dropped, questions answer false and inputs give no value,
 * just like a cancel. The message functions translate their texts with ui_text() first, except
 * show_listed_message_as_text(); the question and input functions pass theirs on unchanged.
 */
#include "ui/kit/kit_dialogs.h"

#include "ui/kit/file_dialog_paths.h"
#include "ui/kit/ui_text.h"

#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace varonite {

namespace {

// The label is created without a parent; the layout it is added to hands it to the box, which then
// deletes it.
QLabel* plain_label(const QString& text)
{
    auto* label = new QLabel(text);
    // Messages quote file names and headers: shown as written, never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// The box of a listed message: the text beside its icon, the list in a read-only view
// that scrolls (its lines can be selected and copied, or all copied at once), OK last.
void show_listed_message_box(const ListedMessage& message)
{
    // The box lives on the stack and exec() blocks until it closes, so the widgets its layouts
    // adopt go with it, and `message` outlives the Copy handler that captures it by reference.
    QDialog box(message.parent);
    box.setWindowTitle(QStringLiteral("Varonite"));
    auto* layout = new QVBoxLayout(&box);
    auto* top = new QHBoxLayout();
    auto* icon = new QLabel();
    const int icon_size = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
    icon->setPixmap(box.style()
                        ->standardIcon(message.critical ? QStyle::SP_MessageBoxCritical : QStyle::SP_MessageBoxInformation,
                                       nullptr, &box)
                        .pixmap(icon_size, icon_size));
    icon->setAlignment(Qt::AlignTop);
    top->addWidget(icon);
    top->addWidget(plain_label(message.text), 1);
    layout->addLayout(top);
    QLabel* heading = plain_label(message.list_title);
    layout->addWidget(heading);
    auto* list = new QPlainTextEdit();
    list->setObjectName(QStringLiteral("listed_message_lines"));
    list->setReadOnly(true);
    list->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    list->setPlainText(message.lines.join(u'\n'));
    // Heights are counted in lines of the list's own font. The line count is held between 4 and
    // 12: 2 lines count as 4, 7 as 7 and 30 as 12, so the resize at the end adds 0, 3 or 8 line
    // heights to the size hint.
    const QFontMetrics metrics(list->font());
    // Room for a few lines at once, and for all of a short list.
    const auto shown_lines = static_cast<int>(std::clamp<qsizetype>(message.lines.size(), 4, 12));
    list->setMinimumHeight(metrics.lineSpacing() * 4 + 12);
    heading->setBuddy(list);
    layout->addWidget(list, 1);
    if (!message.note.isEmpty()) layout->addWidget(plain_label(message.note));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    // The action role neither accepts nor rejects, so the box stays open after copying.
    QPushButton* copy = buttons->addButton(ui_text(QStringLiteral("Copy")), QDialogButtonBox::ActionRole);
    // Without this, Enter would press Copy rather than OK while Copy has the focus.
    copy->setAutoDefault(false);
    QObject::connect(copy, &QPushButton::clicked, &box,
                     [&message] { QGuiApplication::clipboard()->setText(listed_message_text(message)); });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    layout->addWidget(buttons);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    // Wide enough that a warning of a line or two reads without scrolling sideways,
    // tall enough for the list's first lines.
    box.resize(std::max(box.sizeHint().width(), metrics.averageCharWidth() * 90),
               box.sizeHint().height() + metrics.lineSpacing() * (shown_lines - 4));
    box.exec();
}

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
    // The directory is passed as a folder, while save_file passes its path as a file; the is_file
    // flag tells existing_dialog_start() which of the two it gets.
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
        // NoButton leaves the choice of default to QMessageBox.
        const QMessageBox::StandardButton default_button =
            message.default_no ? QMessageBox::No : QMessageBox::NoButton;
        // Comparing with Yes turns every other way of closing the box into a no.
        return QMessageBox::question(message.parent, message.title, message.text,
                                     QMessageBox::Yes | QMessageBox::No, default_button) == QMessageBox::Yes;
    };
    dialogs.text_input = [](const TextInputRequest& request) -> std::optional<QString> {
        bool ok = false;
        const QString text =
            QInputDialog::getText(request.parent, request.title, request.label, QLineEdit::Normal, request.text, &ok);
        // The flag, not the text, tells a cancel apart: accepting an empty field gives an empty
        // string, which is still a value.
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
        // Closing the box from its title bar also counts as the escape button.
        box.setEscapeButton(cancel);
        box.exec();
        // With custom buttons the result of exec() is no standard button code, so the clicked
        // button itself is compared, while the box that owns both buttons is still alive.
        return box.clickedButton() == action;
    };
    dialogs.choose_item = [](const ItemChoiceRequest& request) -> std::optional<QString> {
        bool ok = false;
        // The first item is preselected (index 0) and the list is not editable (false).
        const QString item =
            QInputDialog::getItem(request.parent, request.title, request.label, request.items, 0, false, &ok);
        if (!ok) return std::nullopt;
        return item;
    };
    dialogs.listed_message = show_listed_message_box;
    return dialogs;
}

}  // namespace

QString listed_message_text(const ListedMessage& message)
{
    // Parts are separated by a blank line, while the heading stays directly above its lines. Text
    // "A", heading "L", lines "x" and "y" and no note give "A", a blank line, then "L", "x", "y".
    // Without lines the heading is left out too, and an empty note adds no trailing blank line.
    QStringList parts{message.text};
    if (!message.lines.isEmpty()) parts.append(message.list_title + u'\n' + message.lines.join(u'\n'));
    if (!message.note.isEmpty()) parts.append(message.note);
    return parts.join(QStringLiteral("\n\n"));
}

KitDialogs& kit_dialogs()
{
    // Built on the first call and kept for the whole run. Callers get a reference, so assigning to
    // a member replaces that presenter for everyone.
    static KitDialogs dialogs = standard_dialogs();
    return dialogs;
}

// Assigns into the same object, so references to the table stay valid. Do not call it from inside
// a running presenter, as that would destroy the function being executed.
void reset_kit_dialogs() { kit_dialogs() = standard_dialogs(); }

// Messages are shown in the interface language: a text of either language, or one put
// together from data whose lines have sentence frames in the table.
void show_kit_warning(QWidget* parent, const QString& text)
{
    // Calling an empty std::function throws std::bad_function_call, hence the test here and in the
    // functions below.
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
    // The braces fill parent, title and text in declaration order; default_no keeps its false. A
    // new member placed before these in TitledMessage would shift them.
    if (kit_dialogs().titled_warning) kit_dialogs().titled_warning({parent, ui_text(title), ui_text(text)});
}

bool ask_kit_question(QWidget* parent, const QString& title, const QString& text)
{
    // The && stops before the call when no presenter is set, so the answer is then false. Title
    // and text must already be in the interface language.
    return kit_dialogs().question && kit_dialogs().question({.parent = parent, .title = title, .text = text});
}

bool ask_kit_question_default_no(QWidget* parent, const QString& title, const QString& text)
{
    return kit_dialogs().question &&
           kit_dialogs().question({.parent = parent, .title = title, .text = text, .default_no = true});
}

std::optional<QString> ask_kit_text(const TextInputRequest& request)
{
    // No presenter reads as a cancel, so callers need to handle only one kind of missing answer.
    if (!kit_dialogs().text_input) return std::nullopt;
    return kit_dialogs().text_input(request);
}

}  // namespace varonite

namespace varonite {

bool confirm_kit_destructive(const DestructiveConfirmation& request)
{
    // False covers both a refusal and a missing presenter; only an explicit confirmation gives
    // true.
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

void show_listed_message_as_text(const ListedMessage& message)
{
    // Both presenters have the same type, so the reference binds to the one in the table without a
    // copy. Texts are not translated here: installed as the listed_message presenter, this
    // function receives them already translated by show_kit_listed_message().
    const auto& presenter = message.critical ? kit_dialogs().critical : kit_dialogs().information;
    if (presenter) presenter(message.parent, listed_message_text(message));
}

void show_kit_listed_message(const ListedMessage& message)
{
    if (!kit_dialogs().listed_message) return;
    // The copy carries over parent and critical, and leaves the caller's message untouched while
    // the texts are replaced.
    ListedMessage shown = message;
    shown.text = ui_text(message.text);
    shown.list_title = ui_text(message.list_title);
    // Each line is translated separately, so one built from data can match its own sentence frame,
    // which the joined list would not.
    for (QString& line : shown.lines) line = ui_text(line);
    shown.note = ui_text(message.note);
    kit_dialogs().listed_message(shown);
}

}  // namespace varonite

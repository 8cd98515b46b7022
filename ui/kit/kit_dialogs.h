#pragma once
// Modal prompts of the diagram kit behind replaceable presenters, so that the pages
// and panels can be driven by tests without a modal loop. Production code leaves
// the presenters alone; a test sets them and restores them with reset_kit_dialogs().

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace varonite {

struct OpenFileRequest {
    QWidget* parent = nullptr;
    QString caption{};
    QString directory{};
    QString filter{};
};

struct SaveFileRequest {
    QWidget* parent = nullptr;
    QString caption{};
    QString path{};  // suggested file, folder included
    QString filter{};
};

// A message box with a title of its own (warnings and Yes/No questions).
struct TitledMessage {
    QWidget* parent = nullptr;
    QString title{};
    QString text{};
    // For questions: No is the default button, so Enter cannot confirm a destructive step.
    bool default_no = false;
};

// The toolkit's one-line text input.
struct TextInputRequest {
    QWidget* parent = nullptr;
    QString title{};
    QString label{};
    QString text{};  // initial text
};

// A destructive step confirmed by its own button; "Cancelar" comes first, rejects and is
// the default, so Enter, Escape and closing the box all leave everything as it was.
struct DestructiveConfirmation {
    QWidget* parent = nullptr;
    QString title{};
    QString text{};
    QString informative_text{};
    QString action_text{};
    bool warning_icon = false;
};

// One text chosen from a fixed, non-editable list.
struct ItemChoiceRequest {
    QWidget* parent = nullptr;
    QString title{};
    QString label{};
    QStringList items{};
};

// A message with a list under it (an import's warnings): the list stands in a read-only
// view that scrolls, and a "Copiar" button copies the whole message as text.
struct ListedMessage {
    QWidget* parent = nullptr;
    QString text{};        // what stands above the list
    QString list_title{};  // the list's heading
    QStringList lines{};
    QString note{};        // a line under the list, or nothing
    bool critical = false;  // an action failed (critical icon), else information
};

// The message as one text, in the order the box shows it: what its "Copiar" copies.
QString listed_message_text(const ListedMessage& message);

struct KitDialogs {
    // Title "Varonite", warning icon.
    std::function<void(QWidget* parent, const QString& text)> warning{};
    // Title "Varonite", information icon.
    std::function<void(QWidget* parent, const QString& text)> information{};
    // Title "Varonite", critical icon: an action failed.
    std::function<void(QWidget* parent, const QString& text)> critical{};
    // The chosen path, or an empty text when cancelled.
    std::function<QString(const OpenFileRequest&)> open_file{};
    std::function<QString(const SaveFileRequest&)> save_file{};
    // Warning icon, the toolkit's OK button.
    std::function<void(const TitledMessage&)> titled_warning{};
    // Question icon, the standard Yes and No buttons, no default button; true only for Yes.
    std::function<bool(const TitledMessage&)> question{};
    // The entered text, or no value when cancelled.
    std::function<std::optional<QString>(const TextInputRequest&)> text_input{};
    // True only when the destructive button was clicked.
    std::function<bool(const DestructiveConfirmation&)> confirm_destructive{};
    // The chosen item, or no value when cancelled.
    std::function<std::optional<QString>(const ItemChoiceRequest&)> choose_item{};
    // Title "Varonite"; the texts come in the interface language.
    std::function<void(const ListedMessage&)> listed_message{};
};

// The presenters in use (the Qt dialogs unless a test replaced them).
KitDialogs& kit_dialogs();
void reset_kit_dialogs();

void show_kit_warning(QWidget* parent, const QString& text);
void show_kit_information(QWidget* parent, const QString& text);
void show_kit_critical(QWidget* parent, const QString& text);
// The message in the interface language: its text, heading, each line and note.
void show_kit_listed_message(const ListedMessage& message);
// A listed message shown as one text through the information or critical presenter in
// use: for callers whose presenters take texts only (tests, benchmarks).
void show_listed_message_as_text(const ListedMessage& message);
void show_titled_warning(QWidget* parent, const QString& title, const QString& text);
bool ask_kit_question(QWidget* parent, const QString& title, const QString& text);
// The same question with No as the default button.
bool ask_kit_question_default_no(QWidget* parent, const QString& title, const QString& text);
std::optional<QString> ask_kit_text(const TextInputRequest& request);
bool confirm_kit_destructive(const DestructiveConfirmation& request);
std::optional<QString> ask_kit_item(const ItemChoiceRequest& request);

}  // namespace varonite

#pragma once
// Modal prompts of the diagram kit behind replaceable presenters, so that the pages
// and panels can be driven by tests without a modal loop. Production code leaves
// the presenters alone; a test sets them and restores them with reset_kit_dialogs().

#include <QString>

#include <functional>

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

struct KitDialogs {
    // Title "Varonite", warning icon.
    std::function<void(QWidget* parent, const QString& text)> warning{};
    // Title "Varonite", information icon.
    std::function<void(QWidget* parent, const QString& text)> information{};
    // The chosen path, or an empty text when cancelled.
    std::function<QString(const OpenFileRequest&)> open_file{};
    std::function<QString(const SaveFileRequest&)> save_file{};
};

// The presenters in use (the Qt dialogs unless a test replaced them).
KitDialogs& kit_dialogs();
void reset_kit_dialogs();

void show_kit_warning(QWidget* parent, const QString& text);
void show_kit_information(QWidget* parent, const QString& text);

}  // namespace varonite

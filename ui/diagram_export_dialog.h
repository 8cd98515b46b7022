#pragma once
// The save step that every diagram page's exports share: ask for the file (starting
// in the Documents folder), add the format's extension when the typed name has none,
// write, and show a failure as a warning. A failed write leaves the page as it was.

#include <QString>

#include <exception>
#include <functional>

class QWidget;

namespace varonite {

struct DiagramExportRequest {
    QString caption{};
    QString file_name{};  // suggested name, placed in the Documents folder
    QString filter{};
    QString extension{};  // ".svg", ".pdf": added when the typed name has no suffix
};

// The typed name, with the extension added when the user gave none.
QString with_default_extension(const QString& path, const QString& extension);

// The readable message of an engine error (its own message) or of any other exception.
QString exception_text(const std::exception& error);

// True when the file was written; false when the user cancelled or the write failed
// (the failure has then been shown).
bool run_diagram_export(QWidget* parent, const DiagramExportRequest& request,
                        const std::function<void(const QString&)>& write);

}  // namespace varonite

#include "ui/kit/diagram_export_dialog.h"

#include "core/errors.h"
#include "ui/kit/file_dialog_paths.h"
#include "ui/kit/kit_dialogs.h"

#include <QFileInfo>

namespace varonite {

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
        write(path);
    } catch (const std::exception& error) {
        show_kit_warning(parent, exception_text(error));
        return false;
    }
    return true;
}

}  // namespace varonite

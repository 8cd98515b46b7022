/*
 * Finds the icon files by trying a list of folders in order, and applies names, icon and taskbar
 * identity to the application. Each path function goes through the same lookup, which throws when
 * no folder has the file, so a returned path named an existing file at that moment.
 */
#include "ui/kit/application_icon.h"

#include "core/errors.h"
#include "platform/app_identity.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>

namespace varonite {

QStringList asset_lookup_folders()
{
    QStringList folders;
#ifdef VARONITE_ASSET_DIR
    // canonicalFilePath gives an empty string for a folder that does not exist; find_asset_file
    // skips such entries.
    folders << QFileInfo(QStringLiteral(VARONITE_ASSET_DIR)).canonicalFilePath();
#endif
    const QString executable = QCoreApplication::applicationFilePath();
    // Links are resolved before the folder is taken, so a program started through a link searches
    // beside the real executable, not beside the link.
    if (!executable.isEmpty()) folders << QFileInfo(QFileInfo(executable).canonicalFilePath()).absolutePath();
    folders << QDir::currentPath();
    return folders;
}

QString find_asset_file(const QString& file_name, const QStringList& folders, const QString& missing_prefix)
{
    for (const QString& folder : folders) {
        if (folder.isEmpty()) continue;
        const QFileInfo candidate(QDir(folder).filePath(file_name));
        // isFile follows links: a link to a file counts, a folder of that name does not.
        if (candidate.exists() && candidate.isFile()) return candidate.canonicalFilePath();
    }
    throw FileNotFoundError(missing_prefix + QLatin1Char('\'') + file_name + QStringLiteral("'."));
}

QString _asset_path(const QString& file_name)
{
    return find_asset_file(file_name, asset_lookup_folders(), QStringLiteral("No se encontró el recurso requerido "));
}

QString varonite_icon_png_path()
{
    return _asset_path(QString::fromUtf8(APPLICATION_ICON_PNG_FILENAME));
}

QString varonite_windows_icon_path()
{
    return _asset_path(QString::fromUtf8(APPLICATION_ICON_ICO_FILENAME));
}

QIcon varonite_application_icon()
{
    QIcon icon(varonite_icon_png_path());
    // QIcon loads lazily; asking for its sizes reads the file now.
    if (icon.isNull() || icon.availableSizes().isEmpty())
        throw InvalidValueError(QStringLiteral("No se pudo cargar el icono oficial '") +
                                QString::fromUtf8(APPLICATION_ICON_PNG_FILENAME) + QStringLiteral("'."));
    return icon;
}

QIcon configure_varonite_application(QApplication& application)
{
    application.setApplicationName(QStringLiteral("Varonite"));
    application.setApplicationDisplayName(QStringLiteral("Varonite"));
    application.setOrganizationName(QStringLiteral("Varonite"));
    // Loading can throw; the names are then already set, but the window icon and the taskbar
    // identity are not.
    QIcon icon = varonite_application_icon();
    application.setWindowIcon(icon);
    set_taskbar_identity(QString::fromUtf8(WINDOWS_APP_USER_MODEL_ID));
    return icon;
}

}  // namespace varonite

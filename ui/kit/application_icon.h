#pragma once
// The program's identity (names, window icon, taskbar id) and the lookup of the
// artwork files that live beside the program.

#include <QString>
#include <QStringList>

class QApplication;
class QIcon;

namespace varonite {

inline constexpr char APPLICATION_ICON_PNG_FILENAME[] = "icono varonite.png";
inline constexpr char APPLICATION_ICON_ICO_FILENAME[] = "icono varonite.ico";
inline constexpr char WINDOWS_APP_USER_MODEL_ID[] = "Varonite.Geochemistry";

// The three places an artwork file is looked for, in order: the artwork folder of
// the source tree (fixed when the program is built), the executable's folder, the
// working directory.
QStringList asset_lookup_folders();

// The first existing regular file of that name in the folders, absolute with links
// resolved. None: FileNotFoundError "<missing_prefix>'<name>'.".
QString find_asset_file(const QString& file_name, const QStringList& folders, const QString& missing_prefix);

// The lookup over asset_lookup_folders(); "No se encontró el recurso requerido '...'." when missing.
QString _asset_path(const QString& file_name);
QString varonite_icon_png_path();
QString varonite_windows_icon_path();

// Loads the icon anew on each call; an unreadable file gives InvalidValueError
// "No se pudo cargar el icono oficial 'icono varonite.png'.".
QIcon varonite_application_icon();

// Names, window icon and taskbar identity; applying it twice changes nothing more.
QIcon configure_varonite_application(QApplication& application);

}  // namespace varonite

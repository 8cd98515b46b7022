/*
 * Crosses a fixed set of file names with a cleaned list of folders and keeps the paths that exist.
 * Nothing is cached, so each call looks at the disk again; the list is empty when no file is
 * found.
 */
#include "platform/fonts.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace varonite {

QString sans_font_family()
{
    return QStringLiteral("Arial");
}

QStringList sans_font_file_names()
{
    return {QStringLiteral("LiberationSans-Regular.ttf"), QStringLiteral("LiberationSans-Bold.ttf"),
            QStringLiteral("DejaVuSans.ttf"), QStringLiteral("DejaVuSans-Bold.ttf")};
}

QStringList font_search_folders()
{
    QStringList folders = QStandardPaths::standardLocations(QStandardPaths::FontsLocation);
    // The lookup does not descend into subfolders, so each folder holding the files directly is
    // named.
    for (const QString& extra : {QStringLiteral("/usr/share/fonts/truetype/liberation2"),
                                 QStringLiteral("/usr/share/fonts/truetype/liberation"),
                                 QStringLiteral("/usr/share/fonts/liberation-sans"),
                                 QStringLiteral("/usr/share/fonts/truetype/dejavu"),
                                 QStringLiteral("/usr/share/fonts/dejavu")})
        folders.append(extra);
    QStringList unique;
    for (const QString& folder : folders) {
        // Makes "/usr/share/fonts/dejavu/" equal "/usr/share/fonts/dejavu"; symbolic links stay
        // unresolved.
        const QString clean = QDir::cleanPath(folder);
        if (!clean.isEmpty() && !unique.contains(clean)) unique.append(clean);
    }
    return unique;
}

QStringList sans_font_files()
{
    QStringList files;
    const QStringList names = sans_font_file_names();
    // Name order holds only within a folder: DejaVu in an earlier folder precedes Liberation in a
    // later one.
    for (const QString& folder : font_search_folders()) {
        for (const QString& name : names) {
            const QString path = QDir(folder).filePath(name);
            if (QFileInfo(path).isFile() && !files.contains(path)) files.append(path);
        }
    }
    return files;
}

}  // namespace varonite

/*
 * Works out start paths for file dialogs from the Documents folder and from what exists on disk;
 * it creates no folders.
 */
#include "ui/kit/file_dialog_paths.h"

#include "core/text_utils.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace varonite {

QString documents_directory()
{
    const QString location = trim_text(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    if (!location.isEmpty()) return location;
    return QDir(QDir::homePath()).filePath(QStringLiteral("Documents"));
}

QString document_file_path(const QString& file_name)
{
    // Both separators count, so a name typed on either platform loses its folders.
    QString name = file_name;
    // lastIndexOf gives -1 when a separator is absent, so the later one wins: "a/b\c.svg" becomes
    // "c.svg". A name ending in a separator becomes empty and yields the folder itself.
    const qsizetype cut = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    if (cut >= 0) name = name.mid(cut + 1);
    const QString folder = documents_directory();
    const QString joined = name.isEmpty() ? folder : QDir(folder).filePath(name);
    return QDir::toNativeSeparators(joined);
}

QString existing_dialog_start(const QString& path, bool is_file)
{
    if (path.isEmpty()) return path;
    const QFileInfo info(path);
    QString folder = is_file ? info.path() : info.filePath();
    if (QFileInfo(folder).isDir()) return path;
    while (!folder.isEmpty() && !QFileInfo(folder).isDir()) {
        const QString parent = QFileInfo(folder).path();
        // A root is its own parent, so the climb must stop there.
        if (parent == folder) break;
        folder = parent;
    }
    if (!QFileInfo(folder).isDir()) folder = QDir::homePath();
    // With only /home/u existing, /home/u/x/y/a.svg climbs to /home/u and gives /home/u/a.svg.
    const QString start = is_file ? QDir(folder).filePath(info.fileName()) : folder;
    return QDir::toNativeSeparators(start);
}

}  // namespace varonite

#include "core/file_errors.h"

#include <QFileDevice>
#include <QFileInfo>

namespace varonite {

QString file_error_reason(const QFileDevice& file)
{
    const QFileInfo info(file.fileName());
    if (!info.exists()) return QStringLiteral("the file is not there (was it moved or deleted?)");
    if (info.isDir()) return QStringLiteral("it is a folder, not a file");
    if (!info.isReadable()) return QStringLiteral("there is no permission to read the file");
    switch (file.error()) {
    case QFileDevice::ReadError: return QStringLiteral("the file could not be read from its disk or folder");
    case QFileDevice::ResourceError:
        return QStringLiteral("the computer ran out of room (memory, disk space or open files)");
    case QFileDevice::OpenError:
        return QStringLiteral("the file could not be opened (is it readable, and not in use by another program?)");
    default: return QStringLiteral("the file could not be read");
    }
}

}  // namespace varonite

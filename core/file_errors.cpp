/*
 * Turns failed file operations into readable reasons, mostly with advice on what to do next.
 * Reading and writing each have a function that maps a saved errno value, and both fall back on
 * one shared test for network disks. Two others look at the file system itself, at the time of the
 * call, so they describe the state after the failure. The texts start in lower case and have no
 * closing full stop, so they can be placed inside a longer message.
 */
#include "core/file_errors.h"

#include <cerrno>

#include <QFileDevice>
#include <QFileInfo>

namespace varonite {

namespace {

// The errors of a disk reached over the network that stopped answering.
bool is_network_disk_error(int error)
{
    switch (error) {
    case ESTALE:
    case ETIMEDOUT:
    case ENOTCONN:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case ENETDOWN:
    case ECONNRESET:
    case ENOLINK: return true;
    default: return false;
    }
}

}  // namespace

QString file_error_reason(const QFileDevice& file)
{
    // The state of the path is tested before the device's own error, as it gives a more exact
    // reason. The order counts: a missing file is also unreadable, so testing permission first
    // would report the wrong cause.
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

// Takes the error as an argument and does not read errno itself, so the caller must save errno
// before another call can overwrite it.
QString write_error_reason(int error)
{
    switch (error) {
    case ENOSPC: return QStringLiteral("the disk is full. Free some space on it, or save to another disk or folder");
    case EDQUOT: return QStringLiteral("the disk space allowed to this account is used up. Free some space, or save to another disk or folder");
    // Both codes mean a refusal, so they share one text; the same pairing is used for reading.
    case EACCES:
    case EPERM:
        return QStringLiteral("there is no permission to write in that folder. Save to another folder, or ask for "
                              "permission to write there");
    case EROFS: return QStringLiteral("the disk is read-only. Save to another disk or folder");
    // When writing, the file itself may well not exist yet, so this code is put down to the
    // folder. read_error_reason gives the same code a different text, about the file.
    case ENOENT: return QStringLiteral("the folder is not there (was it moved or deleted?). Save to another folder");
    case ENOTDIR: return QStringLiteral("a part of the path is a file, not a folder. Save to another folder");
    case EISDIR: return QStringLiteral("a folder of that name stands there. Save under another name");
    case ENAMETOOLONG: return QStringLiteral("the name or the path is too long. Save under a shorter name or in another folder");
    case EIO: return QStringLiteral("the disk reported a read or write failure. Check the disk, or save to another one");
    case EMFILE:
    case ENFILE: return QStringLiteral("too many files are open. Close some programs and save again");
    case EBUSY:
    case ETXTBSY: return QStringLiteral("another program is using the file. Close it there and save again");
    case EFBIG:
        return QStringLiteral("the file would be larger than the disk or this account allows for one file. Save to "
                              "another disk, or split the project into smaller ones");
    case ELOOP:
        return QStringLiteral("the path leads through a loop of links (a link that leads back to itself). Correct or "
                              "remove the link, or save to another folder");
    // A rename cannot cross from one file system to another, which is what this code reports.
    case EXDEV:
        return QStringLiteral("the file could not be moved into place on that disk. Save to another folder");
    case EEXIST: return QStringLiteral("another file took that name meanwhile. Save again");
    case ENOMEM: return QStringLiteral("the computer ran out of memory. Close other programs and save again");
    // Case labels need distinct values. On Linux EWOULDBLOCK equals EAGAIN, so adding it to this
    // switch would not compile.
    case EAGAIN:
    case EINTR: return QStringLiteral("the system was busy for a moment. Save again");
    case ENXIO:
    case ENODEV:
        return QStringLiteral("a device or another special file stands there, not a file. Save under another name");
    case EINVAL:
        return QStringLiteral("the disk does not take that name (it may hold a character the disk refuses). Save "
                              "under another name");
    default:
        // Network codes have no case of their own above: ETIMEDOUT, for example, arrives here and
        // gets the network text. A code that is not in that list either keeps its number in the
        // message, so that it can still be looked up.
        if (is_network_disk_error(error))
            return QStringLiteral("the network disk did not answer. Check the connection to it, or save to another disk");
        return QStringLiteral("the system refused it (error %1). Save to another folder, or check the free space "
                              "and the permission to write there")
            .arg(error);
    }
}

// Has fewer cases than the writing side. Codes such as ENOSPC or EROFS are not listed and would
// end in the general text with their number.
QString read_error_reason(int error)
{
    switch (error) {
    case ENOENT: return QStringLiteral("the file is not there (was it moved or deleted?)");
    case ENOTDIR: return QStringLiteral("a part of the path is a file, not a folder (was a folder moved or renamed?)");
    case EACCES:
    case EPERM: return QStringLiteral("there is no permission to read the file");
    case ELOOP:
        return QStringLiteral("the path leads through a loop of links (a link that leads back to itself). Correct or "
                              "remove the link, and open the file again");
    case ENAMETOOLONG: return QStringLiteral("the name or the path is too long. Move the file to a shorter path and open it again");
    case EIO: return QStringLiteral("the disk reported a read failure. Check the disk, or open a copy of the file");
    case EMFILE:
    case ENFILE: return QStringLiteral("too many files are open. Close some programs and open the file again");
    case ENOMEM: return QStringLiteral("the computer ran out of memory. Close other programs and open the file again");
    default:
        if (is_network_disk_error(error))
            return QStringLiteral("the network disk did not answer. Check the connection to it, and open the file again");
        return QStringLiteral("the system refused to read it (error %1). Check the file and the permission to read it")
            .arg(error);
    }
}

QString removal_error_reason(const QString& path)
{
    // No error code is passed in, so the reason is worked out from the path alone. A link whose
    // target is gone also counts as not there, because exists() follows links.
    const QFileInfo info(path);
    if (!info.exists()) return QStringLiteral("the file is not there (was it moved or deleted?)");
    // Deleting a file changes its folder, so on Unix systems the folder's write permission
    // matters, not the file's. The absolute path lets a bare file name be checked against the
    // current folder.
    if (!QFileInfo(info.absolutePath()).isWritable())
        return QStringLiteral("there is no permission to change that folder. Ask for permission to write there, or "
                              "delete the file in another program");
    return QStringLiteral("the system refused it. Close any program that uses the file and try again");
}

}  // namespace varonite

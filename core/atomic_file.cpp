#include "core/atomic_file.h"

#include "core/errors.h"
#include "core/file_errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace varonite {

namespace {

// The system's reason in words of our own, so that it follows the interface language
// and says what to do.
QString error_text(int error)
{
    return write_error_reason(error);
}

// The process's file mode mask. Read from the system's status of the process where it
// tells it: asking umask() sets the mask too, for a moment in which a file made on
// another thread (a save runs off the interface thread) would be made without it.
mode_t file_mode_mask()
{
    if (QFile status(QStringLiteral("/proc/self/status")); status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (!line.startsWith("Umask:")) continue;
            bool ok = false;
            const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
            if (ok) return static_cast<mode_t>(mask);
        }
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// The folder part of a native path, and its last component.
QByteArray folder_of(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray(slash == 0 ? "/" : ".") : path.left(slash);
}

QByteArray name_of(const QByteArray& path) { return path.mid(path.lastIndexOf('/') + 1); }

// The file a save of `path` replaces: where its symbolic links lead, one after the
// other, or `path` itself. A link's relative target is read from the link's folder;
// the components are left as they are, for the system to resolve as it would when
// opening the link ("..", links to folders).
QByteArray replaced_file(const QString& path)
{
    QByteArray current = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    // As many links as the system itself follows before it gives up.
    constexpr int kMostLinks = 40;
    for (int links = 0; links <= kMostLinks; ++links) {
        struct stat status {};
        if (::lstat(current.constData(), &status) != 0 || !S_ISLNK(status.st_mode)) return current;
        QByteArray target(static_cast<qsizetype>(status.st_size > 0 ? status.st_size : 255) + 1, Qt::Uninitialized);
        ssize_t n = 0;
        for (;;) {
            n = ::readlink(current.constData(), target.data(), static_cast<std::size_t>(target.size()));
            if (n < 0) throw OsError(QStringLiteral("Could not read the link ") + path + QStringLiteral(": ") + error_text(errno));
            if (n < target.size()) break;
            target.resize(target.size() * 2);  // the link changed since it was measured
        }
        target.truncate(n);
        current = target.startsWith('/') ? target : folder_of(current) + '/' + target;
    }
    throw OsError(QStringLiteral("Could not replace ") + path + QStringLiteral(": ") + error_text(ELOOP));
}

}  // namespace

bool file_is_read_only(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() || info.isDir()) return false;
    return !info.isWritable() || !(info.permissions() & QFileDevice::WriteOwner);
}

AtomicFileWriter::AtomicFileWriter(const QString& path) : _path(path), _target(replaced_file(path))
{
    const QByteArray native_folder = folder_of(_target);
    const QString folder = QFile::decodeName(native_folder);
    if (!QDir().mkpath(folder))
        throw OsError(QStringLiteral("Could not create the folder ") + folder +
                      QStringLiteral(": a file may stand where a folder of the path should be, or there is no "
                                     "permission to write there. Save to another folder"));
    _temporary = native_folder + "/." + name_of(_target) + ".tmp-XXXXXX";
    _fd = ::mkstemp(_temporary.data());
    if (_fd < 0)
        throw OsError(QStringLiteral("Could not create a temporary file in ") + folder + QStringLiteral(": ") +
                      error_text(errno));
}

AtomicFileWriter::~AtomicFileWriter()
{
    if (_fd < 0) return;
    ::close(_fd);
    ::unlink(_temporary.constData());
}

void AtomicFileWriter::fail(const QString& what, int error)
{
    if (_fd >= 0) ::close(_fd);
    _fd = -1;
    ::unlink(_temporary.constData());
    throw OsError(what + QStringLiteral(": ") + error_text(error));
}

void AtomicFileWriter::write(std::string_view bytes)
{
    if (_fd < 0) throw OsError(QStringLiteral("Could not write ") + _path + QStringLiteral(": file is closed"));
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(_fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(QStringLiteral("Could not write ") + _path, errno);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
        _written += n;
    }
#ifdef __linux__
    // A large file goes to the disk while the rest of it is still being made, instead
    // of all at the sync in commit(), which then waits only for the last part. This
    // only starts the writing (it waits for nothing); commit() still syncs the whole.
    constexpr long long kWriteBackStep = 8LL << 20;
    if (_written - _written_back >= kWriteBackStep) {
        ::sync_file_range(_fd, _written_back, _written - _written_back, SYNC_FILE_RANGE_WRITE);
        _written_back = _written;
    }
#endif
}

void AtomicFileWriter::commit()
{
    if (_fd < 0) throw OsError(QStringLiteral("Could not sync ") + _path + QStringLiteral(": file is closed"));
    if (::fsync(_fd) != 0) fail(QStringLiteral("Could not finish writing ") + _path + QStringLiteral(" to the disk"), errno);
    // The permissions of the file replaced, or those an ordinary new file would get.
    struct stat replaced {};
    if (::stat(_target.constData(), &replaced) == 0 && S_ISREG(replaced.st_mode)) {
        ::fchmod(_fd, replaced.st_mode & 0777);
    } else {
        ::fchmod(_fd, 0666 & ~file_mode_mask());
    }
    const int fd = _fd;
    _fd = -1;
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(_temporary.constData());
        throw OsError(QStringLiteral("Could not finish writing ") + _path + QStringLiteral(" to the disk: ") + error_text(err));
    }
    if (::rename(_temporary.constData(), _target.constData()) != 0) {
        const int err = errno;
        ::unlink(_temporary.constData());
        throw OsError(QStringLiteral("Could not replace ") + _path + QStringLiteral(": ") + error_text(err));
    }
}

}  // namespace varonite

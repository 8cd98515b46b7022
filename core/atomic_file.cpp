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

}  // namespace

AtomicFileWriter::AtomicFileWriter(const QString& path) : _path(path)
{
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    if (!QDir().mkpath(folder))
        throw OsError(QStringLiteral("Could not create the folder ") + folder +
                      QStringLiteral(": a file may stand where a folder of the path should be, or there is no "
                                     "permission to write there. Save to another folder"));
    _temporary = QFile::encodeName(folder + QStringLiteral("/.") + info.fileName() + QStringLiteral(".tmp-XXXXXX"));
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
    // Keep the permissions an ordinary new file would get.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(_fd, 0666 & ~mask);
    const int fd = _fd;
    _fd = -1;
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(_temporary.constData());
        throw OsError(QStringLiteral("Could not finish writing ") + _path + QStringLiteral(" to the disk: ") + error_text(err));
    }
    if (::rename(_temporary.constData(), QFile::encodeName(QFileInfo(_path).absoluteFilePath()).constData()) != 0) {
        const int err = errno;
        ::unlink(_temporary.constData());
        throw OsError(QStringLiteral("Could not replace ") + _path + QStringLiteral(": ") + error_text(err));
    }
}

}  // namespace varonite

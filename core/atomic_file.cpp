#include "core/atomic_file.h"

#include "core/errors.h"
#include "core/file_errors.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <signal.h>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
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

// The words for what stands at `target` when it is no regular file, or nothing when a
// save may replace it (a regular file, or nothing there yet).
std::optional<QString> unreplaceable_reason(const QByteArray& target)
{
    struct stat status {};
    if (::stat(target.constData(), &status) != 0 || S_ISREG(status.st_mode)) return std::nullopt;
    if (S_ISDIR(status.st_mode)) return write_error_reason(EISDIR);
    // A device, a pipe or a socket: the readers never take one, and renaming over it
    // would put a plain file in place of, say, a system device.
    return write_error_reason(ENODEV);
}

// The most bytes a name may have in `folder`.
long longest_name(const QByteArray& folder)
{
    errno = 0;
    const long most = ::pathconf(folder.constData(), _PC_NAME_MAX);
    if (most > 0) return most;
#ifdef NAME_MAX
    return NAME_MAX;
#else
    return 255;
#endif
}

constexpr char kTemporaryMark[] = ".tmp-";
constexpr int kTemporaryRandom = 6;  // random letters and digits
constexpr int kTemporaryCheck = 6;   // hexadecimal digits of a digest of the name before them

// The start of the temporary names of a save of the file `name`: a dot, the name and
// ".tmp-", followed by six random letters or digits and six check digits. A name so
// long that this would pass the file system's limit keeps as much of its beginning as
// fits (whole UTF-8 characters), then "~" and a digest of the whole name, so that the
// temporaries of two long names that begin alike still differ.
QByteArray temporary_prefix(const QByteArray& folder, const QByteArray& name)
{
    const long most = longest_name(folder);
    const qsizetype fixed = 1 + qsizetype(sizeof(kTemporaryMark) - 1) + kTemporaryRandom + kTemporaryCheck;
    if (name.size() + fixed <= most) return '.' + name + kTemporaryMark;
    const QByteArray digest = QCryptographicHash::hash(name, QCryptographicHash::Sha256).toHex().left(8);
    qsizetype keep = std::max<qsizetype>(0, most - fixed - 1 - digest.size());
    keep = std::min(keep, name.size());
    // Not in the middle of a character: continuation bytes are 10xxxxxx.
    while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    return '.' + name.left(keep) + '~' + digest + kTemporaryMark;
}

// The check digits that end a temporary name: the start of a digest of the name before
// them. A later save takes for its own only a name whose digits agree, never a file
// that is merely named alike (a user's ".survey.varonite.tmp-backup").
QByteArray temporary_check(const QByteArray& prefix, const char* random)
{
    QCryptographicHash digest(QCryptographicHash::Sha256);
    digest.addData(prefix);
    digest.addData(QByteArrayView(random, kTemporaryRandom));
    return digest.result().toHex().left(kTemporaryCheck);
}

// A new temporary name after `prefix`: random letters and digits, then their check.
QByteArray new_temporary_name(const QByteArray& prefix)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    char random[kTemporaryRandom];
    for (char& c : random) c = kAlphabet[QRandomGenerator::system()->bounded(int(sizeof(kAlphabet) - 1))];
    return prefix + QByteArray(random, kTemporaryRandom) + temporary_check(prefix, random);
}

// Whether `entry` is a name new_temporary_name() gives after `prefix`, exactly: nothing
// before or after it, and check digits that agree with the rest.
bool is_temporary_name(const char* entry, const QByteArray& prefix)
{
    const std::size_t length = std::strlen(entry);
    const auto start = static_cast<std::size_t>(prefix.size());
    if (length != start + kTemporaryRandom + kTemporaryCheck) return false;
    if (std::memcmp(entry, prefix.constData(), start) != 0) return false;
    for (std::size_t i = start; i < start + kTemporaryRandom; ++i) {
        const char c = entry[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    }
    return temporary_check(prefix, entry + start) == QByteArrayView(entry + start + kTemporaryRandom, kTemporaryCheck);
}

// Whether a program holds a POSIX (fcntl) lock on any part of the open file `fd`. Such
// locks and those of flock() never meet, so a file held this way passes the test of
// flock(). Asked for the file's own open description, so that a lock this process
// holds counts as well; where the system cannot tell, the file counts as held.
bool posix_lock_held(int fd)
{
    const auto query = [fd](int command) -> std::optional<bool> {
        struct flock lock {};
        lock.l_type = F_WRLCK;  // met by a lock of either kind
        lock.l_whence = SEEK_SET;
        lock.l_start = 0;
        lock.l_len = 0;  // to the end of the file, however it grows
        if (::fcntl(fd, command, &lock) != 0) return std::nullopt;
        return lock.l_type != F_UNLCK;
    };
#ifdef F_OFD_GETLK
    if (const auto held = query(F_OFD_GETLK)) return *held;
#endif
    return query(F_GETLK).value_or(true);
}

// How long a temporary file must have been left unchanged before a later save takes it
// for one whose save died. A live save keeps a lock on its temporary file, which is
// what guards it; the wait only spares a writer that takes no lock.
constexpr std::time_t kAbandonedAfterSeconds = 60;

// Removes the temporary files that earlier saves of the same target left when their
// process ended before the rename: files of this save's own naming, in the target's
// folder, owned by this user, locked by no one (neither by a live save, which holds a
// flock() lock, nor by another program's POSIX lock) and unchanged for a while.
// Anything unexpected leaves the file where it is; this never fails the save.
void remove_abandoned_temporaries(const QByteArray& folder, const QByteArray& prefix)
{
    DIR* entries = ::opendir(folder.constData());
    if (!entries) return;
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(entries)) {
        if (!is_temporary_name(entry->d_name, prefix)) continue;
        const QByteArray path = folder + '/' + entry->d_name;
        // Only a regular file is opened: opening a device may do something of its own.
        struct stat seen {};
        if (::lstat(path.constData(), &seen) != 0 || !S_ISREG(seen.st_mode)) continue;
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat status {};
        if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid() &&
            status.st_nlink > 0 && now - status.st_mtime >= kAbandonedAfterSeconds && !posix_lock_held(fd) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // Still the file examined (not replaced under the name meanwhile).
            struct stat named {};
            if (::lstat(path.constData(), &named) == 0 && named.st_dev == status.st_dev && named.st_ino == status.st_ino)
                ::unlink(path.constData());
        }
        ::close(fd);
    }
    ::closedir(entries);
}

// A write past the file-size limit (ulimit -f) would end the process by its signal,
// with the user's unsaved work, where it should fail the save with EFBIG and say so.
// The program writes its files through here, so the signal is set aside at the first
// write unless someone chose another handling.
void write_past_size_limit_fails()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction current {};
        if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL &&
            !(current.sa_flags & SA_SIGINFO)) {
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            sigemptyset(&ignore.sa_mask);
            ::sigaction(SIGXFSZ, &ignore, nullptr);
        }
    });
}

}  // namespace

void refuse_unreplaceable_target(const QString& path)
{
    const QByteArray target = replaced_file(path);
    if (const auto reason = unreplaceable_reason(target))
        throw OsError(QStringLiteral("Could not replace ") + path + QStringLiteral(": ") + *reason);
}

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
    if (const auto reason = unreplaceable_reason(_target))
        throw OsError(QStringLiteral("Could not replace ") + _path + QStringLiteral(": ") + *reason);
    write_past_size_limit_fails();
    const QByteArray prefix = temporary_prefix(native_folder, name_of(_target));
    remove_abandoned_temporaries(native_folder, prefix);
    // The temporary file is locked while this save lives, so that a save of the same
    // target in another process never takes it for abandoned. The lock is checked to
    // hold the file still under its name: another save may have removed it between
    // its making and the lock (it was then unlocked and looked abandoned).
    // A name taken already (by chance, or a save in another process) is tried again
    // with other random characters, as often as mkstemp() would.
    constexpr int kMostAttempts = 100;
    for (int attempt = 0;; ++attempt) {
        _temporary = native_folder + '/' + new_temporary_name(prefix);
        _fd = ::open(_temporary.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (_fd < 0) {
            const int error = errno;
            if (error == EEXIST && attempt < kMostAttempts) continue;
            throw OsError(QStringLiteral("Could not create a temporary file in ") + folder + QStringLiteral(": ") +
                          error_text(error));
        }
        struct stat own {};
        struct stat named {};
        if (::flock(_fd, LOCK_EX) == 0 && ::fstat(_fd, &own) == 0 && own.st_nlink > 0 &&
            ::lstat(_temporary.constData(), &named) == 0 && named.st_dev == own.st_dev && named.st_ino == own.st_ino)
            break;
        ::close(_fd);
        _fd = -1;
        if (attempt >= kMostAttempts)
            throw OsError(QStringLiteral("Could not create a temporary file in ") + folder + QStringLiteral(": ") +
                          error_text(EAGAIN));
    }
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
    // What stands at the target may have changed while the file was written.
    if (const auto reason = unreplaceable_reason(_target)) {
        ::close(_fd);
        _fd = -1;
        ::unlink(_temporary.constData());
        throw OsError(QStringLiteral("Could not replace ") + _path + QStringLiteral(": ") + *reason);
    }
    // Renamed while still open and locked, so that no other save takes it for
    // abandoned in between; the sync above already made its content safe.
    const int fd = _fd;
    _fd = -1;
    if (::rename(_temporary.constData(), _target.constData()) != 0) {
        const int err = errno;
        ::close(fd);
        ::unlink(_temporary.constData());
        throw OsError(QStringLiteral("Could not replace ") + _path + QStringLiteral(": ") + error_text(err));
    }
    ::close(fd);
}

}  // namespace varonite

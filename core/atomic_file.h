#pragma once
// A file written piece by piece that replaces its target only when complete: the
// pieces go to a temporary file in the target folder, which is synced and renamed
// over the target by commit(). A writer destroyed before commit() removes its
// temporary file, so a failure part-way leaves the earlier file untouched.
//
// A save keeps what it replaces: through a symbolic link (or a chain of them) it
// writes the file the link points to, in that file's folder, and the link stays; the
// replaced file's permissions carry over to the new one. What stands there must be a
// regular file (or nothing): a folder, a device, a pipe or a socket is never replaced.
//
// The temporary file is named after the target (".<name>.tmp-", six random characters
// and six hexadecimal digits that check them; a name too long for that is shortened
// and given a digest) and is locked while its save lives. A save removes the
// temporaries of its own target that a save which died left behind: named exactly so,
// with digits that agree, locked by no one (flock or POSIX lock), owned by this user
// and unchanged for a minute. A file merely named alike is never taken for one.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <string_view>

namespace varonite {

// True when a file exists at `path` (through its links) and is read-only: marked so,
// whoever reads it (an administrator may write any file), or not writable by this
// user. A save never replaces it, since the new file would come back writable.
bool file_is_read_only(const QString& path);

// Throws OsError, in words, when what stands at `path` (through its links) is no
// regular file a save may replace: a folder, a device, a pipe or a socket. A missing
// file passes.
void refuse_unreplaceable_target(const QString& path);

class AtomicFileWriter {
public:
    // Creates missing folders and the temporary file. Throws OsError, also for a chain
    // of links that never ends.
    explicit AtomicFileWriter(const QString& path);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Appends bytes to the temporary file. Throws OsError.
    void write(std::string_view bytes);
    // Syncs, closes and renames the temporary file over the target. Throws OsError.
    void commit();

private:
    [[noreturn]] void fail(const QString& what, int error);

    QString _path;
    QByteArray _target;  // the file replaced: `_path`, or where its links lead
    QByteArray _temporary;
    int _fd = -1;
    long long _written = 0;      // bytes in the temporary file
    long long _written_back = 0;  // bytes whose writing to the disk has been started
};

}  // namespace varonite

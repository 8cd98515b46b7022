// A save never replaces a read-only file: one marked read-only (which root could still
// write) and one this user may not write (marked writable for its owner only) are both
// taken as read-only, whoever runs the suite. As root the second is checked by a child
// process that runs as an ordinary user.

#include "core/atomic_file.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace varonite;

namespace {

constexpr uid_t kNobody = 65534;

bool write_file(const QString& path, mode_t mode)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("{}") != 2) return false;
    file.close();
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// file_is_read_only(path) as an ordinary user sees it: in a child that gives up root,
// or in this process when it is not root. -1 when the child could not be run.
int read_only_for_ordinary_user(const QString& path)
{
    if (::geteuid() != 0) return file_is_read_only(path) ? 1 : 0;
    const QByteArray native = QFile::encodeName(path);
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(3);
        ::_exit(file_is_read_only(QFile::decodeName(native)) ? 1 : 0);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) > 1) return -1;
    return WEXITSTATUS(status);
}

}  // namespace

TEST(ReadOnlyFiles, MarkedReadOnlyOrNotWritableByThisUserBothCount)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The child must be able to reach the files.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);

    const QString marked = dir.filePath("marked.varonite");
    const QString owners = dir.filePath("owners.varonite");
    const QString everyones = dir.filePath("everyones.varonite");
    ASSERT_TRUE(write_file(marked, 0444));
    ASSERT_TRUE(write_file(owners, 0644));
    ASSERT_TRUE(write_file(everyones, 0666));

    // As this user: the marked file is read-only, the others are not.
    EXPECT_TRUE(file_is_read_only(marked));
    EXPECT_FALSE(file_is_read_only(owners));
    EXPECT_FALSE(file_is_read_only(everyones));
    EXPECT_FALSE(file_is_read_only(dir.filePath("missing.varonite")));
    EXPECT_FALSE(file_is_read_only(dir.path()));

    if (::geteuid() != 0) {
        // An ordinary user meets another user's file marked writable for its owner.
        struct stat info {};
        if (::stat("/etc/passwd", &info) == 0 && info.st_uid != ::geteuid() && (info.st_mode & S_IWUSR) &&
            !(info.st_mode & S_IWOTH)) {
            EXPECT_TRUE(file_is_read_only(QStringLiteral("/etc/passwd")));
        }
        return;
    }
    // As another user: the owner's file cannot be written although it is marked
    // writable, the marked one is read-only too, and a file anyone may write is not.
    EXPECT_EQ(read_only_for_ordinary_user(owners), 1);
    EXPECT_EQ(read_only_for_ordinary_user(marked), 1);
    EXPECT_EQ(read_only_for_ordinary_user(everyones), 0);
}

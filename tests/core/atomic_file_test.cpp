#include "core/atomic_file.h"

#include "core/errors.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

using namespace varonite;

namespace {

QByteArray read_all(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void write_through(const QString& path, const char* text)
{
    AtomicFileWriter writer(path);
    writer.write(text);
    writer.commit();
}

bool make_link(const char* target, const QString& link)
{
    return ::symlink(target, QFile::encodeName(link).constData()) == 0;
}

QStringList folder_entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

}  // namespace

TEST(AtomicFileWriter, PiecesReplaceTheTargetOnlyOnCommit)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("out.svg"));
    {
        AtomicFileWriter first(path);
        first.write("old ");
        first.write("file");
        first.commit();
    }
    EXPECT_EQ(read_all(path), "old file");

    {
        AtomicFileWriter writer(path);
        writer.write("half of a new ");
        // Until commit the target keeps its earlier bytes; the pieces sit beside it.
        EXPECT_EQ(read_all(path), "old file");
        EXPECT_EQ(folder_entries(dir.path()).size(), 2);
        writer.write("file");
        writer.commit();
        EXPECT_THROW(writer.write("more"), OsError);
    }
    EXPECT_EQ(read_all(path), "half of a new file");
    EXPECT_EQ(folder_entries(dir.path()), QStringList{QStringLiteral("out.svg")});
}

TEST(AtomicFileWriter, AbandonedOrFailedWritesLeaveTheEarlierFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("out.svg"));
    {
        AtomicFileWriter writer(path);
        writer.write("kept");
        writer.commit();
    }
    // A writer given up part-way (an exception while the document was being made)
    // removes its temporary file.
    try {
        AtomicFileWriter writer(path);
        writer.write("partial");
        throw InvalidValueError(QStringLiteral("renderer failed"));
    } catch (const InvalidValueError&) {
    }
    EXPECT_EQ(read_all(path), "kept");
    EXPECT_EQ(folder_entries(dir.path()), QStringList{QStringLiteral("out.svg")});

    // A target that is a folder cannot be replaced: refused before anything is written.
    const QString folder_target = dir.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir(folder_target).mkpath(QStringLiteral("inner")));
    EXPECT_THROW(AtomicFileWriter{folder_target}, OsError);
    EXPECT_EQ(folder_entries(dir.path()), QStringList{QStringLiteral("out.svg")});

    // One that turns into a folder while the file is written: the commit fails and
    // cleans up.
    const QString late = dir.filePath(QStringLiteral("late"));
    AtomicFileWriter writer(late);
    writer.write("x");
    ASSERT_TRUE(QDir(late).mkpath(QStringLiteral("inner")));
    EXPECT_THROW(writer.commit(), OsError);
    EXPECT_EQ(folder_entries(dir.path()), QStringList{QStringLiteral("out.svg")});
}

// A save keeps what it replaces: through a link, or a chain of them, relative or
// absolute, it writes the file the link leads to, in that file's folder, and the links
// stay; a link to no file yet makes that file. The replaced file's mode carries over.
TEST(AtomicFileWriter, ThroughALinkTheLinkStaysAndItsTargetChanges)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("real/deeper")));
    const QString real = dir.filePath(QStringLiteral("real/deeper/file.txt"));
    write_through(real, "first");
    const QString link = dir.filePath(QStringLiteral("link.txt"));
    const QString chain = dir.filePath(QStringLiteral("real/chain.txt"));
    ASSERT_TRUE(make_link("real/chain.txt", link));
    ASSERT_TRUE(make_link("deeper/../deeper/file.txt", chain));

    write_through(link, "second");
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo(chain).isSymLink());
    EXPECT_EQ(read_all(real), "second");
    EXPECT_EQ(read_all(link), "second");
    EXPECT_EQ(folder_entries(dir.path()), QStringList{QStringLiteral("link.txt")});
    EXPECT_EQ(folder_entries(dir.filePath(QStringLiteral("real/deeper"))), QStringList{QStringLiteral("file.txt")});

    // An absolute link, and the replaced file's own mode kept.
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0640), 0);
    const QString absolute = dir.filePath(QStringLiteral("absolute.txt"));
    ASSERT_TRUE(make_link(QFile::encodeName(real).constData(), absolute));
    write_through(absolute, "third");
    EXPECT_TRUE(QFileInfo(absolute).isSymLink());
    EXPECT_EQ(read_all(real), "third");
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);

    // A link to a file not made yet makes it where the link points.
    const QString dangling = dir.filePath(QStringLiteral("dangling.txt"));
    ASSERT_TRUE(make_link("real/new.txt", dangling));
    write_through(dangling, "new");
    EXPECT_TRUE(QFileInfo(dangling).isSymLink());
    EXPECT_EQ(read_all(dir.filePath(QStringLiteral("real/new.txt"))), "new");

    // A new file takes the mode an ordinary new file would get under the process's mask.
    const mode_t mask = ::umask(027);
    const QString fresh = dir.filePath(QStringLiteral("fresh.txt"));
    write_through(fresh, "fresh");
    ::umask(mask);
    ASSERT_EQ(::stat(QFile::encodeName(fresh).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);

    // A loop of links is refused, and nothing is written.
    const QString loop_a = dir.filePath(QStringLiteral("loop_a"));
    ASSERT_TRUE(make_link("loop_b", loop_a));
    ASSERT_TRUE(make_link("loop_a", dir.filePath(QStringLiteral("loop_b"))));
    EXPECT_THROW(write_through(loop_a, "never"), OsError);
    EXPECT_TRUE(QFileInfo(loop_a).isSymLink());
}

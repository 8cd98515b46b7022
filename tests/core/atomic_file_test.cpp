#include "core/atomic_file.h"

#include "core/errors.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace varonite;

namespace {

QByteArray read_all(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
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

    // A target that is a folder cannot be replaced: the commit fails and cleans up.
    const QString folder_target = dir.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir(folder_target).mkpath(QStringLiteral("inner")));
    AtomicFileWriter writer(folder_target);
    writer.write("x");
    EXPECT_THROW(writer.commit(), OsError);
    EXPECT_EQ(folder_entries(dir.path()), QStringList{QStringLiteral("out.svg")});
}

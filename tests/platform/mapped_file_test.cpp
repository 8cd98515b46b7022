// The read-only file view behind project loading: same bytes as the file, nothing
// for what it cannot map, and a file that shrinks or grows underneath marks the view
// instead of ending the process.

#include "platform/mapped_file.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#if defined(__linux__)
#include <csignal>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace varonite {
namespace {

#if defined(__linux__)

// Three pages and a bit, so that a shrunken file leaves whole pages of the view unbacked.
QByteArray sample_text()
{
    QByteArray text;
    for (int i = 0; text.size() < 3 * 4096 + 100; ++i) text += "{\"n\": " + QByteArray::number(i) + "}\n";
    return text;
}

QString write_file(const QTemporaryDir& dir, const char* name, const QByteArray& text)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) return QString();
    return path;
}

// Reads every byte of the view, as the parser would.
QByteArray read_all(const MappedFile& view) { return QByteArray(view.data(), static_cast<qsizetype>(view.size())); }

TEST(MappedFileTest, GivesTheFileBytesOrNothing)
{
    QTemporaryDir dir;
    const QByteArray text = sample_text();
    const QString path = write_file(dir, "view.varonite", text);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));

    const auto view = MappedFile::map(file.handle(), static_cast<std::size_t>(text.size()));
    ASSERT_TRUE(view);
    EXPECT_EQ(read_all(*view), text);
    EXPECT_TRUE(view->intact());
    // A reader lets the pages it has read go while it reads on: every byte, read before
    // or after, stays the file's.
    const QByteArray first_half(view->data(), text.size() / 2);
    view->release_resident_pages();
    EXPECT_EQ(first_half + QByteArray(view->data() + text.size() / 2, text.size() - text.size() / 2), text);
    view->release_resident_pages();
    EXPECT_EQ(read_all(*view), text);
    EXPECT_TRUE(view->intact());

    // What it cannot map it leaves to the ordinary read.
    EXPECT_FALSE(MappedFile::map(file.handle(), static_cast<std::size_t>(text.size()) + 1)) << "another size";
    EXPECT_FALSE(MappedFile::map(file.handle(), 0)) << "nothing to map";
    EXPECT_FALSE(MappedFile::map(-1, 10)) << "no descriptor";
    QFile empty(write_file(dir, "empty.varonite", QByteArray()));
    ASSERT_TRUE(empty.open(QIODevice::ReadOnly));
    EXPECT_FALSE(MappedFile::map(empty.handle(), 0));
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    EXPECT_FALSE(MappedFile::map(pipe_ends[0], 10)) << "not a regular file";
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
}

// A file out of the system's cache is read into it ahead of the reader, whose bytes stay
// the file's; a view that goes at once, its read-ahead barely begun, goes without waiting
// for the file, and one over a file already cached asks for nothing.
TEST(MappedFileTest, AFileReadAheadIsTheFileAndAViewThatGoesStopsTheReading)
{
    QTemporaryDir dir;
    QByteArray text;
    while (text.size() < (qsizetype(8) << 20)) text += sample_text();
    const QString path = write_file(dir, "ahead.varonite", text);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto out_of_the_cache = [&] {
        ::fdatasync(file.handle());
        ::posix_fadvise(file.handle(), 0, 0, POSIX_FADV_DONTNEED);
    };
    for (const bool read_first : {true, false}) {
        out_of_the_cache();
        auto view = MappedFile::map(file.handle(), static_cast<std::size_t>(text.size()));
        ASSERT_TRUE(view);
        view->read_ahead();
        view->read_ahead();  // asked again: one reading
        if (read_first) {
            EXPECT_EQ(read_all(*view), text);
            EXPECT_TRUE(view->intact());
        }
        view.reset();
    }
    const auto cached = MappedFile::map(file.handle(), static_cast<std::size_t>(text.size()));
    ASSERT_TRUE(cached);
    EXPECT_EQ(read_all(*cached), text);
    cached->read_ahead();
    EXPECT_EQ(read_all(*cached), text);
}

TEST(MappedFileTest, AFileChangedUnderneathMarksTheViewInsteadOfEndingTheProcess)
{
    QTemporaryDir dir;
    const QByteArray text = sample_text();
    const QString path = write_file(dir, "changing.varonite", text);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));

    {
        const auto view = MappedFile::map(file.handle(), static_cast<std::size_t>(text.size()));
        ASSERT_TRUE(view);
        // Shrunk by another writer: the pages past the new end can no longer be read.
        ASSERT_TRUE(QFile::resize(path, 10));
        const QByteArray seen = read_all(*view);
        EXPECT_EQ(seen.left(10), text.left(10));
        EXPECT_EQ(seen.mid(2 * 4096, 4096), QByteArray(4096, '\0'));
        EXPECT_FALSE(view->intact());
        // Pages let go of read the same again, and the view stays marked.
        view->release_resident_pages();
        EXPECT_EQ(read_all(*view), seen);
        EXPECT_FALSE(view->intact());
    }
    {
        // Two views at once, one of them damaged: the other stays intact.
        const QByteArray other_text = sample_text();
        const QString other_path = write_file(dir, "other.varonite", other_text);
        QFile other(other_path);
        ASSERT_TRUE(other.open(QIODevice::ReadOnly));
        const auto kept = MappedFile::map(other.handle(), static_cast<std::size_t>(other_text.size()));
        ASSERT_TRUE(kept);
        ASSERT_TRUE(QFile::resize(path, text.size()));
        const auto view = MappedFile::map(file.handle(), static_cast<std::size_t>(text.size()));
        ASSERT_TRUE(view);
        ASSERT_TRUE(QFile::resize(path, 0));
        read_all(*view);
        EXPECT_FALSE(view->intact());
        EXPECT_EQ(read_all(*kept), other_text);
        EXPECT_TRUE(kept->intact());
    }
    {
        // Grown: the view no longer holds the whole file.
        ASSERT_TRUE(QFile::resize(path, text.size()));
        const auto view = MappedFile::map(file.handle(), static_cast<std::size_t>(text.size()));
        ASSERT_TRUE(view);
        ASSERT_TRUE(QFile::resize(path, text.size() + 1));
        EXPECT_FALSE(view->intact());
    }
}

// A bus error anywhere else still goes where it would without views: to the handler
// installed before (a sanitizer's, which aborts) or to the default, which ends the
// process. Either way the process dies instead of reading on.
TEST(MappedFileDeathTest, ABusErrorOutsideAViewStillEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QByteArray text = sample_text();
    // The child dies of the fault, so it runs no destructor: it makes its files in the
    // statement and takes them off the disk before touching the shortened mapping.
    EXPECT_EXIT(
        {
            QTemporaryDir dir;
            const QString viewed = write_file(dir, "viewed.varonite", text);
            const QString other = write_file(dir, "other.bin", text);
            QFile file(viewed);
            if (viewed.isEmpty() || other.isEmpty() || !file.open(QIODevice::ReadOnly)) std::_Exit(2);
            const auto view = MappedFile::map(file.handle(), static_cast<std::size_t>(text.size()));
            if (!view) std::_Exit(3);
            const int descriptor = ::open(QFile::encodeName(other).constData(), O_RDWR);
            void* data = ::mmap(nullptr, static_cast<std::size_t>(text.size()), PROT_READ, MAP_PRIVATE, descriptor, 0);
            if (data == MAP_FAILED || ::ftruncate(descriptor, 0) != 0) std::_Exit(4);
            if (!dir.remove()) std::_Exit(5);
            volatile const char* bytes = static_cast<const char*>(data);
            [[maybe_unused]] const char late = bytes[2 * 4096];
            std::_Exit(0);
        },
        [](int status) { return WIFSIGNALED(status) && (WTERMSIG(status) == SIGBUS || WTERMSIG(status) == SIGABRT); }, "");
}

#endif

}  // namespace
}  // namespace varonite

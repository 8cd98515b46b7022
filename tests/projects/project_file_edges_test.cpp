// Project files at the edges: what an open needs of the machine and when it can be
// stopped, targets that are no file, long names, temporary files left by a save that
// died, the system's refusals and the reader's refusals in words.

#include "core/atomic_file.h"
#include "support/file_bytes.h"
#include "core/errors.h"
#include "core/interface_text.h"
#include "core/json_io.h"
#include "core/project.h"
#include "platform/memory_allocator.h"
#include "projects/project_file.h"
#include "projects/project_file_detail.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <cmath>
#include <csignal>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <memory>
#include <pwd.h>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace varonite {
namespace {

using testing_support::read_all;
using testing_support::write_all;


QStringList entries_of(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

QByteArray native(const QString& path) { return QFile::encodeName(path); }

Project survey(int samples, int columns = 40)
{
    Dataset dataset{.name = QStringLiteral("Survey")};
    for (int n = 0; n < samples; ++n) {
        Sample s{.name = QStringLiteral("S-%1").arg(n)};
        for (int c = 0; c < columns; ++c) s.chemistry[QStringLiteral("E%1").arg(c)] = 0.25 + ((n * 37 + c) % 9973) / 7.0;
        dataset.samples.push_back(make_sample(std::move(s)));
    }
    return Project({.datasets = {make_dataset(std::move(dataset))}});
}

// The message of whatever `action` throws.
QString message_of(const std::function<void()>& action)
{
    try {
        action();
    } catch (const VaroniteError& error) {
        return error.message();
    }
    return QStringLiteral("<no error>");
}

// A message reads in Spanish through the window's translation and back, and the
// Spanish holds none of the English sentence.
void expect_spanish_reading(const QString& english, const QString& english_part)
{
    const QString spanish = translate_text(english, u"es");
    EXPECT_NE(spanish, english);
    EXPECT_FALSE(spanish.contains(english_part)) << spanish.toStdString();
    EXPECT_EQ(translate_text(spanish, u"en"), english) << spanish.toStdString();
}

struct MachineStandIn {
    explicit MachineStandIn(std::uint64_t bytes) { detail::set_machine_memory_for_tests(bytes); }
    ~MachineStandIn() { detail::set_machine_memory_for_tests(0); }
};

// ---- memory ------------------------------------------------------------------------

// An open needs up to 3.6 times its file (bench BM_OpenPeakOverFile measures it:
// samples of short texts read from a file that cannot be mapped cost the most). Both the open and the save compare that need, not the
// file's size, with the machine: a machine that holds the file one and a half times
// over cannot open it, so it is neither opened nor written there; one that holds the
// need does both.
TEST(ProjectFileMemory, OpenAndSaveCompareWhatOpeningNeedsWithTheMachine)
{
    QTemporaryDir dir;
    Project project = survey(3000);
    const QString target = save_project(dir.filePath(QStringLiteral("survey")), project);
    const QByteArray before = read_all(target);
    const auto size = static_cast<unsigned long long>(before.size());
    ASSERT_GT(size, 1'000'000u);
    EXPECT_GE(project_open_memory_need(size), size * 36 / 10);

    {
        const MachineStandIn machine(size * 3 / 2);
        EXPECT_TRUE(message_of([&] { load_project(target); })
                        .startsWith(QStringLiteral("Could not read project file: opening the file needs about ")));
        project.name = QStringLiteral("changed");
        const QString refused = message_of([&] { save_project(target, project); });
        EXPECT_TRUE(refused.startsWith(QStringLiteral("The project was not saved: its file would pass "))) << refused.toStdString();
        EXPECT_EQ(read_all(target), before);
        EXPECT_EQ(entries_of(dir.path()), QStringList{QStringLiteral("survey.varonite")});
    }
    {
        // A little more than the need of the file the save writes.
        const MachineStandIn machine(project_open_memory_need(size + 4096));
        EXPECT_EQ(message_of([&] { save_project(target, project); }), QStringLiteral("<no error>"));
        EXPECT_EQ(load_project(target).name, QStringLiteral("changed"));
    }
}

// ---- cancel ------------------------------------------------------------------------

std::set<std::string> g_phases_seen;
std::string g_cancel_in;
std::atomic<bool> g_cancelled{false};

void observe_phase(const char* phase)
{
    g_phases_seen.insert(phase);
    if (g_cancel_in == phase) g_cancelled = true;
}

struct ObserverInstalled {
    ObserverInstalled() { detail::set_load_check_observer(&observe_phase); }
    ~ObserverInstalled() { detail::set_load_check_observer(nullptr); }
};

// A read looks for a cancel in every phase, the conversion of the samples after the
// parse and the building of the project included, and a cancel in any one of them
// stops it with nothing kept. The same file then opens.
TEST(ProjectFileCancel, ACancelInEveryPhaseOfAnOpenIsHeeded)
{
    QTemporaryDir dir;
    Project project = survey(6000, 4);
    const QString target = save_project(dir.filePath(QStringLiteral("phases")), project);
    const ObserverInstalled observer;
    g_phases_seen.clear();
    g_cancel_in.clear();
    g_cancelled = false;
    ASSERT_EQ(load_project(target, &g_cancelled).datasets[0]->samples.size(), 6000u);
    const std::set<std::string> phases = {"parse", "document", "datasets", "samples", "sections", "project"};
    EXPECT_EQ(g_phases_seen, phases);
    for (const std::string& phase : phases) {
        SCOPED_TRACE(phase);
        g_cancel_in = phase;
        g_cancelled = false;
        EXPECT_THROW(load_project(target, &g_cancelled), ProjectLoadCancelled);
    }
    g_cancel_in.clear();
    g_cancelled = false;
    EXPECT_EQ(load_project(target, &g_cancelled).datasets[0]->samples.size(), 6000u);
}

// ---- targets that are no file ------------------------------------------------------

// A save never replaces what is no regular file, whether it stands at the path or at
// the end of a link: the pipe, the folder or the device stays, and nothing is left
// beside it. (The system's own /dev/null is tried only where the suite cannot change
// it: as an administrator a slip would replace it.)
TEST(ProjectFileTargets, ASaveRefusesATargetThatIsNoRegularFile)
{
    QTemporaryDir dir;
    Project project = survey(3, 2);
    const QString pipe = dir.filePath(QStringLiteral("pipe.varonite"));
    ASSERT_EQ(::mkfifo(native(pipe).constData(), 0644), 0);
    const QString folder = dir.filePath(QStringLiteral("folder.varonite"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString pipe_link = dir.filePath(QStringLiteral("to_pipe.varonite"));
    ASSERT_EQ(::symlink("pipe.varonite", native(pipe_link).constData()), 0);
    const QString null_link = dir.filePath(QStringLiteral("to_null.varonite"));
    ASSERT_EQ(::symlink("/dev/null", native(null_link).constData()), 0);

    struct Case {
        QString path;
        const char* reason;
    };
    std::vector<Case> cases = {
        {pipe, "a device or another special file stands there, not a file. Save under another name"},
        {pipe_link, "a device or another special file stands there, not a file. Save under another name"},
        {folder, "a folder of that name stands there. Save under another name"},
    };
    if (::geteuid() != 0)
        cases.push_back({null_link, "a device or another special file stands there, not a file. Save under another name"});
    const QStringList before = entries_of(dir.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const QString message = message_of([&] { save_project(c.path, project); });
        EXPECT_EQ(message, QStringLiteral("Could not replace ") + c.path + QStringLiteral(": ") + QString::fromUtf8(c.reason));
        expect_spanish_reading(message, QString::fromUtf8(c.reason));
        // The writer below the project refuses it as well.
        EXPECT_THROW(
            {
                AtomicFileWriter writer(c.path);
                writer.write("x");
                writer.commit();
            },
            OsError);
    }
    struct stat status {};
    ASSERT_EQ(::stat(native(pipe).constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    ASSERT_EQ(::stat("/dev/null", &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(QFileInfo(pipe_link).isSymLink());
    EXPECT_EQ(entries_of(dir.path()), before);
}

// An administrator's save could replace a device. A null device of the suite's own, in
// its temporary folder (where a slip harms no device of the system), is refused at the
// path and at the end of links, relative, absolute or in a chain, as is a block device;
// each stays as it was and nothing is left beside them.
TEST(ProjectFileTargets, AnAdministratorsSaveRefusesADevice)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only an administrator can make a device, and only an administrator's save could replace "
                        "one (the test above tries the system's null device)";
    QTemporaryDir dir;
    const QString null_device = dir.filePath(QStringLiteral("null.varonite"));
    const QString block_device = dir.filePath(QStringLiteral("block.varonite"));
    const dev_t null_number = makedev(1, 3);
    const dev_t block_number = makedev(7, 0);
    if (::mknod(native(null_device).constData(), S_IFCHR | 0666, null_number) != 0)
        GTEST_SKIP() << "no device can be made here: " << std::strerror(errno);
    ASSERT_EQ(::mknod(native(block_device).constData(), S_IFBLK | 0600, block_number), 0) << std::strerror(errno);
    const QString relative = dir.filePath(QStringLiteral("to_null.varonite"));
    ASSERT_EQ(::symlink("null.varonite", native(relative).constData()), 0);
    const QString absolute = dir.filePath(QStringLiteral("absolute.varonite"));
    ASSERT_EQ(::symlink(native(null_device).constData(), native(absolute).constData()), 0);
    const QString chain = dir.filePath(QStringLiteral("chain.varonite"));
    ASSERT_EQ(::symlink("to_null.varonite", native(chain).constData()), 0);
    const QString to_block = dir.filePath(QStringLiteral("to_block.varonite"));
    ASSERT_EQ(::symlink("block.varonite", native(to_block).constData()), 0);

    const QStringList before = entries_of(dir.path());
    const QString reason = QStringLiteral("a device or another special file stands there, not a file. Save under another name");
    Project project = survey(3, 2);
    for (const QString& path : {null_device, relative, absolute, chain, block_device, to_block}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(message_of([&] { save_project(path, project); }).toStdString(),
                  (QStringLiteral("Could not replace ") + path + QStringLiteral(": ") + reason).toStdString());
        EXPECT_THROW(
            {
                AtomicFileWriter writer(path);
                writer.write("x");
                writer.commit();
            },
            OsError);
    }
    struct stat status {};
    ASSERT_EQ(::lstat(native(null_device).constData(), &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode));
    EXPECT_EQ(status.st_rdev, null_number);
    ASSERT_EQ(::lstat(native(block_device).constData(), &status), 0);
    EXPECT_TRUE(S_ISBLK(status.st_mode));
    EXPECT_EQ(status.st_rdev, block_number);
    for (const QString& link : {relative, absolute, chain, to_block}) EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(entries_of(dir.path()), before);
}

// ---- long names --------------------------------------------------------------------

// A file whose name is as long as the file system allows (255 bytes, in ASCII or in
// characters of two bytes) is saved over like any other: the temporary name is kept
// within the limit.
TEST(ProjectFileTargets, AFileNameOfTheLongestLengthIsSavedOver)
{
    QTemporaryDir dir;
    const long most = ::pathconf(native(dir.path()).constData(), _PC_NAME_MAX);
    if (most != 255) GTEST_SKIP() << "the file system's name limit is " << most;
    const QString extension = QStringLiteral(".varonite");
    const QStringList names = {QString(255 - extension.size(), u'n') + extension,
                               QString((255 - extension.size()) / 2, QChar(0x00E9)) + extension};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString target = dir.filePath(name);
        ASSERT_LE(native(name).size(), 255);
        Project project = survey(2, 2);
        ASSERT_EQ(save_project(target, project), target);
        project.name = QStringLiteral("second");
        EXPECT_EQ(message_of([&] { save_project(target, project); }), QStringLiteral("<no error>"));
        EXPECT_EQ(load_project(target).name, QStringLiteral("second"));
        EXPECT_EQ(entries_of(dir.path()), QStringList{name});
        QFile::remove(target);
    }
}

// ---- temporary files left behind ---------------------------------------------------

void age(const QString& path, int seconds)
{
    struct stat status {};
    ASSERT_EQ(::lstat(native(path).constData(), &status), 0);
    const struct timespec times[2] = {{status.st_atime - seconds, 0}, {status.st_mtime - seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, native(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// The name of the temporary file a save of `target` leaves when its process ends before
// the rename, as when it is killed mid-write: made by a save in a child process that
// ends at once. Empty when no such file was left.
QString dead_save_temporary(const QString& target)
{
    const QString folder = QFileInfo(target).absolutePath();
    const QStringList before = entries_of(folder);
    const pid_t child = ::fork();
    if (child < 0) return {};
    if (child == 0) {
        AtomicFileWriter writer(target);
        writer.write("{\"half\": ");
        ::_exit(0);  // no commit and no clean-up
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    QStringList left = entries_of(folder);
    for (const QString& name : before) left.removeOne(name);
    return left.size() == 1 ? left[0] : QString();
}

// Another program, in a process of its own, holding a POSIX (fcntl) lock of `type` on
// the whole of the file at `path` while this lives.
class PosixLockHolder {
public:
    PosixLockHolder(const QString& path, short type)
    {
        const QByteArray file = native(path);
        int ready[2];
        if (::pipe(ready) != 0) return;
        _child = ::fork();
        if (_child == 0) {
            // Only calls that are safe in the child of a process with threads.
            ::close(ready[0]);
            const int fd = ::open(file.constData(), type == F_WRLCK ? O_RDWR : O_RDONLY);
            struct flock lock {};
            lock.l_type = type;
            lock.l_whence = SEEK_SET;
            const char answer = fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0 ? 'y' : 'n';
            if (::write(ready[1], &answer, 1) != 1) ::_exit(1);
            for (;;) ::pause();  // until ended (pipes would be shared with the next holder)
        }
        ::close(ready[1]);
        char answer = 'n';
        if (_child > 0 && ::read(ready[0], &answer, 1) == 1) _held = answer == 'y';
        ::close(ready[0]);
    }
    ~PosixLockHolder()
    {
        if (_child <= 0) return;
        ::kill(_child, SIGKILL);
        ::waitpid(_child, nullptr, 0);
    }
    PosixLockHolder(const PosixLockHolder&) = delete;
    PosixLockHolder& operator=(const PosixLockHolder&) = delete;
    bool held() const { return _held; }

private:
    pid_t _child = -1;
    bool _held = false;
};

// A save removes the temporary file that a save of the same target left when it died
// (unlocked, unchanged for a while), and nothing else: not a temporary of another
// target, not a name that only looks alike (a longer or shorter one, the user's own
// ".survey.varonite.tmp-backup", one whose check digits disagree), not a link, not one
// changed a moment ago, not one a live save holds locked, and not one another program
// holds with a POSIX lock, shared or exclusive.
TEST(ProjectFileTemporaries, ASaveRemovesOnlyItsOwnTargetsAbandonedTemporaries)
{
    QTemporaryDir dir;
    Project project = survey(3, 2);
    const QString target = save_project(dir.filePath(QStringLiteral("survey")), project);
    const QString other = save_project(dir.filePath(QStringLiteral("other")), project);
    enum class Hold { None, Save, PosixShared, PosixExclusive };
    struct Case {
        QString name;
        int age_seconds;
        bool removed;
        Hold hold = Hold::None;
    };
    std::vector<Case> cases;
    // Names real saves left, each a different random name. (Each of those saves would
    // remove the files below, so all are made first.)
    const auto dead = [&](const QString& of) {
        const QString name = dead_save_temporary(of);
        EXPECT_FALSE(name.isEmpty());
        QFile::remove(dir.filePath(name));
        return name;
    };
    const QString link = dir.filePath(dead(target));
    const QString left = dead(target);
    ASSERT_FALSE(left.isEmpty());
    const qsizetype random_at = left.size() - 12;  // six random characters, six check digits
    ASSERT_EQ(left.left(random_at), QStringLiteral(".survey.varonite.tmp-"));
    QString wrong_random = left;
    wrong_random[random_at] = left[random_at] == u'a' ? u'b' : u'a';
    QString wrong_check = left;
    wrong_check[left.size() - 1] = left.back() == u'0' ? u'1' : u'0';
    cases.push_back({left, 3600, true});
    cases.push_back({dead(target), 120, true});
    cases.push_back({dead(target), 0, false});
    cases.push_back({dead(target), 3600, false, Hold::Save});
    cases.push_back({dead(target), 3600, false, Hold::PosixShared});
    cases.push_back({dead(target), 3600, false, Hold::PosixExclusive});
    cases.push_back({dead(other), 3600, false});
    cases.push_back({left + u'e', 3600, false});
    cases.push_back({left + QStringLiteral(".bak"), 3600, false});
    cases.push_back({left.chopped(1), 3600, false});
    cases.push_back({left.mid(1), 3600, false});
    cases.push_back({wrong_random, 3600, false});
    cases.push_back({wrong_check, 3600, false});
    cases.push_back({QStringLiteral(".survey.varonite.tmp-backup"), 3600, false});
    cases.push_back({QStringLiteral(".survey.varonite.tmp-Ab12Cd"), 3600, false});
    for (const Case& c : cases) {
        write_all(dir.filePath(c.name), QByteArray(4096, 'x'));
        age(dir.filePath(c.name), c.age_seconds);
    }
    ASSERT_EQ(::symlink("survey.varonite", native(link).constData()), 0);
    age(link, 3600);
    // A save in another process holds its temporary file locked while it writes; other
    // programs lock files their own way.
    std::vector<int> saves;
    std::vector<std::unique_ptr<PosixLockHolder>> programs;
    for (const Case& c : cases) {
        const QString path = dir.filePath(c.name);
        if (c.hold == Hold::Save) {
            saves.push_back(::open(native(path).constData(), O_RDWR));
            ASSERT_GE(saves.back(), 0);
            ASSERT_EQ(::flock(saves.back(), LOCK_EX), 0);
        } else if (c.hold != Hold::None) {
            programs.push_back(std::make_unique<PosixLockHolder>(path, c.hold == Hold::PosixShared ? F_RDLCK : F_WRLCK));
            ASSERT_TRUE(programs.back()->held());
        }
    }

    project.name = QStringLiteral("again");
    save_project(target, project);
    for (const int fd : saves) ::close(fd);
    programs.clear();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(QFileInfo::exists(dir.filePath(c.name)), !c.removed);
    }
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(load_project(target).name, QStringLiteral("again"));
}

// Another user's temporary file is never taken for a dead save of this user, whatever
// its age, even where this user may remove it: an administrator's save leaves another
// user's file, and that user's save leaves the administrator's, in a folder open to
// both (and without the sticky bit, which would guard the file anyway). Only an
// administrator can give a file to another user.
TEST(ProjectFileTemporaries, AnotherUsersTemporaryIsNeverRemoved)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs an administrator, to give a file to another user";
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr || nobody->pw_uid == 0) GTEST_SKIP() << "this system has no user 'nobody'";
    const uid_t their_uid = nobody->pw_uid;
    const gid_t their_gid = nobody->pw_gid;
    QTemporaryDir dir;
    ASSERT_EQ(::chmod(native(dir.path()).constData(), 0777), 0);
    const QString target = dir.filePath(QStringLiteral("shared.varonite"));
    constexpr int kYear = 365 * 24 * 3600;
    struct stat status {};
    Project project = survey(2, 2);

    // The administrator's save, in front of the other user's file.
    const QString theirs = dir.filePath(dead_save_temporary(target));
    ASSERT_EQ(::chown(native(theirs).constData(), their_uid, their_gid), 0);
    ASSERT_EQ(::chmod(native(theirs).constData(), 0644), 0);
    age(theirs, kYear);
    save_project(target, project);
    EXPECT_EQ(::lstat(native(theirs).constData(), &status), 0) << "the administrator's save removed the other user's file";
    QFile::remove(theirs);

    // The other user's save, in front of the administrator's file, which that user may
    // read and, in this folder, remove.
    const QString mine = dir.filePath(dead_save_temporary(target));
    ASSERT_EQ(::chmod(native(mine).constData(), 0644), 0);
    age(mine, kYear);
    const QByteArray folder = native(dir.path());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(their_gid) != 0 || ::setuid(their_uid) != 0) ::_exit(3);
        if (::access(folder.constData(), W_OK | X_OK) != 0) ::_exit(2);
        try {
            AtomicFileWriter writer(target);
            writer.write("{}\n");
            writer.commit();
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    int exit_status = 0;
    ASSERT_EQ(::waitpid(child, &exit_status, 0), child);
    ASSERT_TRUE(WIFEXITED(exit_status));
    if (WEXITSTATUS(exit_status) == 2) GTEST_SKIP() << "the user 'nobody' cannot reach " << folder.constData();
    ASSERT_EQ(WEXITSTATUS(exit_status), 0) << "the other user's save failed";
    ASSERT_EQ(::lstat(native(target).constData(), &status), 0);
    EXPECT_EQ(status.st_uid, their_uid);  // that user's save did run
    EXPECT_EQ(::lstat(native(mine).constData(), &status), 0) << "the other user's save removed the administrator's file";
}

// A save whose process ended before its rename (killed mid-write) leaves its temporary
// file; the next save of the same target removes it, for a short name as for one of
// the longest length, whose temporary name is shortened.
TEST(ProjectFileTemporaries, TheTemporaryOfAKilledSaveIsRemovedByTheNextSave)
{
    QTemporaryDir dir;
    const long most = ::pathconf(native(dir.path()).constData(), _PC_NAME_MAX);
    const QString extension = QStringLiteral(".varonite");
    for (const QString& name : {QStringLiteral("killed.varonite"), QString(most - extension.size(), u'k') + extension}) {
        SCOPED_TRACE(name.size());
        const QString target = dir.filePath(name);
        Project project = survey(20, 4);
        save_project(target, project);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            AtomicFileWriter writer(target);
            writer.write("{\"half\": ");
            ::_exit(0);  // no commit and no clean-up, as when the process is killed
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        QStringList left = entries_of(dir.path());
        left.removeAll(name);
        ASSERT_EQ(left.size(), 1);
        age(dir.filePath(left[0]), 3600);
        save_project(target, project);
        EXPECT_EQ(entries_of(dir.path()), QStringList{name});
        QFile::remove(target);
    }
}

// Two saves of one target at the same moment: the later one leaves the earlier one's
// temporary file alone, however long it has been unchanged, and both complete.
TEST(ProjectFileTemporaries, ASaveRunningMeanwhileIsNotHarmed)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("shared.varonite"));
    AtomicFileWriter first(target);
    first.write("{\"first\": ");
    QStringList temporaries = entries_of(dir.path());
    ASSERT_EQ(temporaries.size(), 1);
    age(dir.filePath(temporaries[0]), 3600);

    Project project = survey(2, 2);
    save_project(target, project);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(temporaries[0])));
    first.write("true}\n");
    EXPECT_NO_THROW(first.commit());
    EXPECT_EQ(read_all(target), "{\"first\": true}\n");
    EXPECT_EQ(entries_of(dir.path()), QStringList{QStringLiteral("shared.varonite")});
}

// ---- the system's refusals ---------------------------------------------------------

// What the system refuses reaches the user in words, with what to do, in either
// language; never as a bare error number. Each case is one the suite can make for
// itself whoever runs it, an administrator included.
TEST(ProjectFileSystemErrors, TheSystemsRefusalsAreSaidInWords)
{
    QTemporaryDir dir;
    Project project = survey(400, 40);
    const QString loop = dir.filePath(QStringLiteral("loop.varonite"));
    ASSERT_EQ(::symlink("loop_b.varonite", native(loop).constData()), 0);
    ASSERT_EQ(::symlink("loop.varonite", native(dir.filePath(QStringLiteral("loop_b.varonite"))).constData()), 0);
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    write_all(blocker, "x");

    struct Case {
        const char* what;
        std::function<QString()> action;
        const char* reason;
    };
    const Case cases[] = {
        {"a save past the file-size limit",
         [&] {
             // The limit applies to an administrator too. Its signal would end the
             // process (this test with it) unless the writer sets it aside.
             struct rlimit saved {};
             ::getrlimit(RLIMIT_FSIZE, &saved);
             struct rlimit small = saved;
             small.rlim_cur = 64 * 1024;
             ::setrlimit(RLIMIT_FSIZE, &small);
             const QString message = message_of([&] { save_project(dir.filePath(QStringLiteral("big")), project); });
             ::setrlimit(RLIMIT_FSIZE, &saved);
             return message;
         },
         "the file would be larger than the disk or this account allows for one file. Save to another disk, or split "
         "the project into smaller ones"},
        {"a save through a loop of links", [&] { return message_of([&] { save_project(loop, project); }); },
         "the path leads through a loop of links (a link that leads back to itself). Correct or remove the link, or "
         "save to another folder"},
        {"an open through a loop of links", [&] { return message_of([&] { load_project(loop); }); },
         "the path leads through a loop of links (a link that leads back to itself). Correct or remove the link, and "
         "open the file again"},
        {"a name longer than the file system takes",
         [&] { return message_of([&] { save_project(dir.filePath(QString(300, u'n')), project); }); },
         "the name or the path is too long. Save under a shorter name or in another folder"},
        {"a folder of the path that is a file",
         [&] { return message_of([&] { load_project(blocker + QStringLiteral("/p.varonite")); }); },
         "No such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString message = c.action();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.reason))) << message.toStdString();
        EXPECT_FALSE(message.contains(QStringLiteral("error "))) << message.toStdString();
        expect_spanish_reading(message, QString::fromUtf8(c.reason));
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("big.varonite"))));
    EXPECT_EQ(entries_of(dir.path()), (QStringList{QStringLiteral("blocker"), QStringLiteral("loop.varonite"),
                                                   QStringLiteral("loop_b.varonite")}));
}

// ---- the reader's refusals ---------------------------------------------------------

Record document_with(const char* project_json)
{
    Record document = Record::object();
    document["format"] = "varonite_project";
    document["version"] = 2;
    document["project"] = parse_json(QByteArray(project_json));
    return document;
}

const QString kAdvice = QStringLiteral(
    "\nCorrect that entry in the file with a text editor, or open a copy of the project saved before.");

// A refusal names the sample, dataset or record by its name and the entry of the file
// in words, says what to do, and reads whole in Spanish; no path of fields is shown.
TEST(ProjectFileRefusals, RefusalsNameTheSampleInWordsInEitherLanguage)
{
    struct Case {
        const char* project;
        const char* english;
        const char* spanish;
    };
    const Case cases[] = {
        {R"({"datasets": [{"name": "Basalts", "samples": [{"sample_id": "x", "name": "BAS-01", "chemistry": {"SiO2": "50"}}]}]})",
         "Sample 'BAS-01' of dataset 'Basalts' holds a value for 'SiO2' that is not a number.",
         "La muestra 'BAS-01' del conjunto de datos 'Basalts' tiene para 'SiO2' un valor que no es un número."},
        {R"({"datasets": [{"name": "Basalts", "samples": [{"sample_id": "x", "name": "BAS-01", "chemistry": {"SiO2": 1e999}}]}]})",
         "Sample 'BAS-01' of dataset 'Basalts' holds a value for 'SiO2' beyond the range of numbers.",
         "La muestra 'BAS-01' del conjunto de datos 'Basalts' tiene para 'SiO2' un valor fuera del rango de los números."},
        {R"({"datasets": [{"name": "B", "samples": [{"sample_id": "a", "name": "b", "latitude": Infinity}]}]})",
         "Sample 'b' of dataset 'B' has an entry 'latitude' that is not a finite number.",
         "La muestra 'b' del conjunto de datos 'B' tiene una entrada 'latitude' que no es un número finito."},
        {R"({"datasets": [{"samples": [{"name": "y"}]}]})",
         "Sample 'y' of dataset #1 has an entry 'sample_id' that is missing or is not text.",
         "La muestra 'y' del conjunto de datos #1 tiene una entrada 'sample_id' que falta o no es texto."},
        {R"({"datasets": [{"name": "D", "samples": [{}, 5]}]})",
         "Sample #1 of dataset 'D' has an entry 'sample_id' that is missing or is not text.",
         "La muestra #1 del conjunto de datos 'D' tiene una entrada 'sample_id' que falta o no es texto."},
        {R"({"datasets": [{"name": "D", "samples": [{"sample_id": "a", "name": "b"}, 5]}]})",
         "Sample #2 of dataset 'D' is not a record of named entries.",
         "La muestra #2 del conjunto de datos 'D' no es un registro de entradas con nombre."},
        {R"({"datasets": [{"samples": [{"sample_id": "a", "name": "b", "censored_values": {"Th": {}}}]}]})",
         "Sample 'b' of dataset #1 has an entry 'censored_values' \u203a 'Th' \u203a 'limit' that is missing.",
         "La muestra 'b' del conjunto de datos #1 tiene una entrada 'censored_values' \u203a 'Th' \u203a 'limit' que falta."},
        {R"({"datasets": [{"name": "Lavas", "imported_columns": [1]}]})",
         "Dataset 'Lavas' has a list 'imported_columns' with an element that is missing or is not text.",
         "El conjunto de datos 'Lavas' tiene una lista 'imported_columns' con un elemento que falta o no es texto."},
        {R"({"datasets": [{"name": "Lavas", "active": 1}]})",
         "Dataset 'Lavas' has an entry 'active' that is not true or false.",
         "El conjunto de datos 'Lavas' tiene una entrada 'active' que no es verdadero ni falso."},
        {R"({"datasets": [{}, 7]})", "Dataset #2 is not a record of named entries.",
         "El conjunto de datos #2 no es un registro de entradas con nombre."},
        {R"({"datasets": null})", "The project's section 'datasets' is not a list.",
         "La sección 'datasets' del proyecto no es una lista."},
        {R"({"hidden_sample_ids": ["a", 1]})",
         "The project's section 'hidden_sample_ids' has an element that is missing or is not text.",
         "La sección 'hidden_sample_ids' del proyecto tiene un elemento que falta o no es texto."},
        {R"({"views": {"view-1": []}})", "Entry 'view-1' of the project's section 'views' is not a record of named entries.",
         "La entrada 'view-1' de la sección 'views' del proyecto no es un registro de entradas con nombre."},
        {R"({"diagram_instances": {"d": {"id": 5}}})",
         "Entry 'd' of the project's section 'diagram_instances' has an entry 'id' that is missing or is not text.",
         "La entrada 'd' de la sección 'diagram_instances' del proyecto tiene una entrada 'id' que falta o no es texto."},
        {R"({"group_styles": {"Basalt": {"order": 1.5}}})",
         "Entry 'Basalt' of the project's section 'group_styles' has an entry 'order' that is not a whole number.",
         "La entrada 'Basalt' de la sección 'group_styles' del proyecto tiene una entrada 'order' que no es un número entero."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.project);
        const QString message = message_of([&] { project_from_dict(document_with(c.project)); });
        EXPECT_EQ(message, QString::fromUtf8(c.english) + kAdvice);
        EXPECT_FALSE(message.contains(QStringLiteral("project."))) << message.toStdString();
        const QString spanish = translate_text(message, u"es");
        EXPECT_EQ(spanish.section(u'\n', 0, 0), QString::fromUtf8(c.spanish));
        EXPECT_TRUE(spanish.section(u'\n', 1).startsWith(QStringLiteral("Corrija "))) << spanish.toStdString();
        EXPECT_EQ(translate_text(spanish, u"en"), message);
    }
    // The document itself, in one language each.
    const QString not_object = message_of([] { project_from_dict(parse_json(QByteArray("[]"))); });
    EXPECT_EQ(not_object.section(u'\n', 0, 0),
              QStringLiteral("The file holds JSON text, but no project: a project file is a record of named entries."));
    EXPECT_EQ(translate_text(not_object, u"es").section(u'\n', 0, 0),
              QStringLiteral("El archivo contiene texto JSON, pero ningún proyecto: un archivo de proyecto es un registro "
                             "de entradas con nombre."));
}

// A chemistry value beyond the range of numbers (1e999, -1e999, Infinity) is never read
// as an infinity: the file is refused, naming the sample, on both roads of the reader:
// the one that takes samples straight from the text, and the record reader, which
// reads a sample the first gives up on (here, one whose name is given twice). NaN stays
// the missing value it stands for.
TEST(ProjectFileRefusals, AChemistryValueBeyondTheRangeOfNumbersIsRefused)
{
    QTemporaryDir dir;
    Project project = survey(3000, 3);
    const QString target = save_project(dir.filePath(QStringLiteral("survey")), project);
    const QByteArray text = read_all(target);
    const QByteArray name = "\"name\": \"S-2999\"";
    ASSERT_EQ(text.count(name), 1);
    QByteArray named_twice = text;
    named_twice.replace(name, name + ", " + name);
    const std::pair<const char*, QByteArray> roads[] = {{"streamed", text}, {"record", named_twice}};
    const QString file = dir.filePath(QStringLiteral("changed.varonite"));
    for (const auto& [road, original] : roads) {
        SCOPED_TRACE(road);
        // The last sample's value of E1, up to the comma after it.
        const qsizetype at = original.lastIndexOf("\"E1\": ");
        ASSERT_GT(at, 0);
        const QByteArray written = original.mid(at, original.indexOf(',', at) - at);
        write_all(file, original);
        const Project as_written = load_project(file);
        EXPECT_EQ(as_written.datasets[0]->samples.back()->name, QStringLiteral("S-2999"));
        EXPECT_EQ(as_written.datasets[0]->samples.back()->chemistry.at(QStringLiteral("E1")),
                  project.datasets[0]->samples.back()->chemistry.at(QStringLiteral("E1")));
        for (const char* value : {"1e999", "-1e999", "Infinity", "-Infinity"}) {
            SCOPED_TRACE(value);
            QByteArray changed = original;
            changed.replace(at, written.size(), "\"E1\": " + QByteArray(value));
            write_all(file, changed);
            EXPECT_EQ(message_of([&] { load_project(file); }).toStdString(),
                      (QStringLiteral("Sample 'S-2999' of dataset 'Survey' holds a value for 'E1' beyond the range of "
                                      "numbers.") + kAdvice).toStdString());
        }
        QByteArray missing = original;
        missing.replace(at, written.size(), "\"E1\": NaN");
        write_all(file, missing);
        const Project loaded = load_project(file);
        EXPECT_TRUE(std::isnan(loaded.datasets[0]->samples.back()->chemistry.at(QStringLiteral("E1"))));
    }
}

// A section the format keeps (the datasets, a dataset's samples, a sample's chemistry)
// whose key one damaged byte has turned into another ("sampLes", "sample", "chemistrY")
// would open the project without it, in silence: the file is refused naming the place,
// on both roads of the reader, in either language, and is left as it was. The file
// unchanged, and one with a key of its own beside the sections, opens whole.
TEST(ProjectFileRefusals, AStructuralKeyDamagedByOneByteIsRefusedWithItsPlace)
{
    QTemporaryDir dir;
    Project project = survey(30, 3);
    const QByteArray text = read_all(save_project(dir.filePath(QStringLiteral("survey")), project));
    const QByteArray name = "\"name\": \"S-29\"";
    ASSERT_EQ(text.count(name), 1);
    QByteArray named_twice = text;
    named_twice.replace(name, name + ", " + name);
    struct Case {
        const char* key;
        const char* damaged;
        const char* english;
    };
    const Case cases[] = {
        {"\"datasets\"", "\"datasetS\"",
         "The project has no entry 'datasets', and holds 'datasetS' in its place: the file was damaged there, and "
         "opening it would leave out every dataset."},
        {"\"samples\"", "\"sampLes\"",
         "Dataset 'Survey' has no entry 'samples', and holds 'sampLes' in its place: the file was damaged there, and "
         "opening it would leave out the dataset's samples."},
        {"\"samples\"", "\"sample\"",
         "Dataset 'Survey' has no entry 'samples', and holds 'sample' in its place: the file was damaged there, and "
         "opening it would leave out the dataset's samples."},
        {"\"chemistry\"", "\"chemistrY\"",
         "Sample 'S-29' of dataset 'Survey' has no entry 'chemistry', and holds 'chemistrY' in its place: the file was "
         "damaged there, and opening it would leave out the sample's values."},
        {"\"chemistry\"", "\"CHEMISTRY\"",
         "Sample 'S-29' of dataset 'Survey' has no entry 'chemistry', and holds 'CHEMISTRY' in its place: the file was "
         "damaged there, and opening it would leave out the sample's values."},
    };
    const QString file = dir.filePath(QStringLiteral("damaged.varonite"));
    const std::pair<const char*, QByteArray> roads[] = {{"streamed", text}, {"record", named_twice}};
    for (const auto& [road, original] : roads) {
        SCOPED_TRACE(road);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.damaged);
            // The key at its last place: the last sample's chemistry.
            const qsizetype at = original.lastIndexOf(c.key);
            ASSERT_GT(at, 0);
            QByteArray changed = original;
            changed.replace(at, qsizetype(std::strlen(c.key)), c.damaged);
            write_all(file, changed);
            const QString message = message_of([&] { load_project(file); });
            EXPECT_EQ(message.toStdString(), (QString::fromUtf8(c.english) + kAdvice).toStdString());
            expect_spanish_reading(message, message.section(u'\n', 0, 0));
            EXPECT_EQ(read_all(file), changed);
        }
        // Sound: as saved, and with an entry of its own beside the last sample's chemistry.
        QByteArray beside = original;
        beside.replace(original.lastIndexOf("\"chemistry\""), 0, "\"chemistry note\": \"x\", ");
        for (const QByteArray& sound : {original, beside}) {
            write_all(file, sound);
            const Project loaded = load_project(file);
            ASSERT_EQ(loaded.datasets.size(), 1u);
            ASSERT_EQ(loaded.datasets[0]->samples.size(), 30u);
            EXPECT_EQ(loaded.datasets[0]->samples.back()->chemistry, project.datasets[0]->samples.back()->chemistry);
        }
    }
}

}  // namespace
}  // namespace varonite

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
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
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

// A save removes the temporary file that a save of the same target left when it died
// (unlocked, unchanged for a while), and nothing else: not a temporary of another
// target, not a name that only looks alike, not a link, not one changed a moment ago,
// and not one a live save holds locked.
TEST(ProjectFileTemporaries, ASaveRemovesOnlyItsOwnTargetsAbandonedTemporaries)
{
    QTemporaryDir dir;
    Project project = survey(3, 2);
    const QString target = save_project(dir.filePath(QStringLiteral("survey")), project);
    struct Case {
        const char* name;
        int age_seconds;
        bool removed;
    };
    const Case cases[] = {
        {".survey.varonite.tmp-Ab12Cd", 3600, true},
        {".survey.varonite.tmp-zzzzzz", 120, true},
        {".survey.varonite.tmp-Fresh1", 0, false},
        {".other.varonite.tmp-Ab12Cd", 3600, false},
        {".survey.varonite.tmp-Ab12C", 3600, false},
        {".survey.varonite.tmp-Ab12Cde", 3600, false},
        {".survey.varonite.tmp-Ab-2Cd", 3600, false},
        {"survey.varonite.tmp-Ab12Cd", 3600, false},
        {".survey.varonite.tmp-Locked", 3600, false},
    };
    for (const Case& c : cases) {
        write_all(dir.filePath(QString::fromLatin1(c.name)), QByteArray(4096, 'x'));
        age(dir.filePath(QString::fromLatin1(c.name)), c.age_seconds);
    }
    const QString link = dir.filePath(QStringLiteral(".survey.varonite.tmp-Link00"));
    ASSERT_EQ(::symlink("survey.varonite", native(link).constData()), 0);
    age(link, 3600);
    // A save in another process holds its temporary file locked while it writes.
    const int held = ::open(native(dir.filePath(QStringLiteral(".survey.varonite.tmp-Locked"))).constData(), O_RDWR);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    project.name = QStringLiteral("again");
    save_project(target, project);
    ::close(held);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QFileInfo::exists(dir.filePath(QString::fromLatin1(c.name))), !c.removed);
    }
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(load_project(target).name, QStringLiteral("again"));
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
// as an infinity: the file is refused, naming the sample, through the reader that
// takes samples straight from the text as through the record reader. NaN stays the
// missing value it stands for.
TEST(ProjectFileRefusals, AChemistryValueBeyondTheRangeOfNumbersIsRefused)
{
    QTemporaryDir dir;
    Project project = survey(3000, 3);
    const QString target = save_project(dir.filePath(QStringLiteral("survey")), project);
    const QByteArray text = read_all(target);
    // The last sample's value of E1, up to the comma after it.
    const qsizetype at = text.lastIndexOf("\"E1\": ");
    ASSERT_GT(at, 0);
    const QByteArray written = text.mid(at, text.indexOf(',', at) - at);
    for (const char* value : {"1e999", "-1e999", "Infinity", "-Infinity"}) {
        SCOPED_TRACE(value);
        QByteArray changed = text;
        changed.replace(at, written.size(), "\"E1\": " + QByteArray(value));
        const QString file = dir.filePath(QStringLiteral("changed.varonite"));
        write_all(file, changed);
        EXPECT_EQ(message_of([&] { load_project(file); }),
                  QStringLiteral("Sample 'S-2999' of dataset 'Survey' holds a value for 'E1' beyond the range of "
                                 "numbers.") + kAdvice);
    }
    QByteArray missing = text;
    missing.replace(at, written.size(), "\"E1\": NaN");
    write_all(dir.filePath(QStringLiteral("nan.varonite")), missing);
    const Project loaded = load_project(dir.filePath(QStringLiteral("nan.varonite")));
    EXPECT_TRUE(std::isnan(loaded.datasets[0]->samples.back()->chemistry.at(QStringLiteral("E1"))));
}

}  // namespace
}  // namespace varonite

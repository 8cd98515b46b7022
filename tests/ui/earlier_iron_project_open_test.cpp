// Opening, through the window, a project saved before FeO and total iron were kept
// apart: the window says once what the file cannot tell, in the language shown, and
// changes no number; the project saved again opens without a word on iron.

#include "main_window_test_support.h"
#include "core/project.h"
#include "core/record.h"
#include "core/sample.h"
#include "projects/project_file.h"
#include "ui/kit/kit_dialogs.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace varonite;
using namespace varonite::testing_support;

namespace {

// One dataset as the previous version saved it: a total stored as FeO beside Fe2O3
// (its source column kept under its header), and a sample whose FeO the file cannot
// place.
const char kEarlierProject[] = R"({"format": "varonite_project", "version": 2, "project": {"name": "Antiguo",
  "datasets": [{"id": "d", "name": "d", "samples": [
    {"sample_id": "s1", "name": "S1", "chemistry": {"SiO2": 50.0, "FeO": 10.0, "Fe2O3": 4.0, "MgO": 5.0},
     "extra_values": {"FeOT": "10"}},
    {"sample_id": "s2", "name": "S2", "chemistry": {"SiO2": 51.0, "FeO": 6.0, "Fe2O3": 3.0, "MgO": 5.0}}]}]}})";

std::optional<double> value_of(const Project& project, const char* id, const char* key)
{
    for (const SamplePtr& sample : project.all_samples())
        if (sample->sample_id == QLatin1String(id)) return sample->value(QString::fromLatin1(key));
    return std::nullopt;
}

}  // namespace

TEST(EarlierIronProjectOpen, TheWindowTellsOnceAndKeepsTheNumbers)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("antiguo.varonite"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kEarlierProject);
    }
    MainWindowFixture fixture;
    testing::internal::CaptureStdout();
    auto window = fixture.make();
    testing::internal::GetCapturedStdout();
    QStringList told;
    kit_dialogs().information = [&](QWidget*, const QString& text) { told.append(text); };
    kit_dialogs().open_file = [&](const OpenFileRequest&) { return path; };
    window->set_project_modified(false);
    window->open_project();
    ASSERT_EQ(told.size(), 1);
    // The window speaks Spanish unless set otherwise.
    EXPECT_TRUE(told[0].startsWith(QStringLiteral("Proyecto abierto correctamente."))) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains(QStringLiteral("1 muestra(s) tienen FeO y Fe2O3"))) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains(QStringLiteral("importe de nuevo el archivo de origen"))) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains(QStringLiteral("1 muestra(s) de este proyecto"))) << told[0].toStdString();
    const std::shared_ptr<Project> opened = window->project_handle().lock();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(value_of(*opened, "s1", "FeOT"), 10.0);
    EXPECT_EQ(value_of(*opened, "s1", "Fe2O3"), 4.0);
    EXPECT_EQ(value_of(*opened, "s2", "FeO"), 6.0);
    EXPECT_EQ(value_of(*opened, "s2", "Fe2O3"), 3.0);

    // Saved by this version and opened again: nothing left to tell.
    const QString again = save_project(dir.filePath(QStringLiteral("nuevo")), *opened);
    kit_dialogs().open_file = [&](const OpenFileRequest&) { return again; };
    told.clear();
    window->set_project_modified(false);
    window->open_project();
    EXPECT_EQ(told, QStringList{QStringLiteral("Proyecto abierto correctamente.")});
    reset_kit_dialogs();
}

#pragma once
// A main window on screen that imported a small file of rock analyses through
// "Importar datos", with the import's dialogs answered.

#include "main_window_test_support.h"

#include "custom_templates/official_catalog.h"
#include "ui/kit/kit_dialogs.h"

#include <QFile>
#include <QSize>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

#include <gtest/gtest.h>

namespace varonite::testing_support {

// Answers the import's file dialog and swallows its report box.
struct ImportAnswers {
    explicit ImportAnswers(QString path)
    {
        kit_dialogs().open_file = [path](const OpenFileRequest&) { return path; };
        kit_dialogs().information = [](QWidget*, const QString&) {};
        kit_dialogs().listed_message = show_listed_message_as_text;
        kit_dialogs().critical = [this](QWidget*, const QString& text) { errors << text; };
        kit_dialogs().warning = [](QWidget*, const QString&) {};
    }
    ~ImportAnswers() { reset_kit_dialogs(); }
    QStringList errors;
};

struct OfficialTemplatesFromSource {
    OfficialTemplatesFromSource()
    {
        set_official_template_directory(QStringLiteral(VARONITE_SOURCE_DIR "/custom_templates/official_templates"));
    }
    ~OfficialTemplatesFromSource() { set_official_template_directory(QString()); }
};

inline QString write_rock_csv(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("rocas.csv"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Sample,Group,SiO2,TiO2,Al2O3,FeOt,MgO,CaO,Na2O,K2O,La,Ce,Nd,Sm,Yb,Nb,Th,Y,Zr\n");
    for (int i = 0; i < 24; ++i) {
        const double silica = 45.0 + i;
        file.write(QStringLiteral("R-%1,G%2,%3,1.1,15,%4,%5,8,%6,%7,20,45,22,5,2,12,4,25,150\n")
                       .arg(i)
                       .arg(i % 3)
                       .arg(silica)
                       .arg(12.0 - i * 0.3)
                       .arg(8.0 - i * 0.25)
                       .arg(2.5 + i * 0.1)
                       .arg(0.5 + i * 0.15)
                       .toUtf8());
    }
    return path;
}

// A window on screen at a laptop's size that has imported the small rock file.
struct ImportedWindow {
    explicit ImportedWindow(QSize size = {1366, 768})
    {
        testing::internal::CaptureStdout();
        window = fixture.make();
        window->resize(size);
        window->show();
        answers.emplace(write_rock_csv(dir));
        window->import_data();
    }
    MainWindowFixture fixture;
    std::unique_ptr<VaroniteMainWindow> window;
    QTemporaryDir dir;
    std::optional<ImportAnswers> answers;
};

}  // namespace varonite::testing_support

// Where the file dialogs start when the folder they are pointed at does not exist.

#include "ui/kit/file_dialog_paths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

using namespace varonite;

TEST(FileDialogStart, AMissingFolderGivesWayToItsNearestExistingAncestor)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path();
    ASSERT_TRUE(QDir(home).mkpath(QStringLiteral("Datos")));
    // Rewritten paths are expected with native separators, untouched ones exactly as passed in.
    const auto native = [](const QString& path) { return QDir::toNativeSeparators(path); };
    struct Case {
        QString path;
        bool is_file;
        QString expected;
    };
    const std::vector<Case> cases = {
        {home + "/Documents", false, native(home)},
        {home + "/Documents/a/b", false, native(home)},
        {home + "/Datos", false, home + "/Datos"},  // existing: untouched
        {home + "/Documents/tas.svg", true, native(home + "/tas.svg")},
        {home + "/Datos/tas.svg", true, home + "/Datos/tas.svg"},
        {QStringLiteral("tas.svg"), true, QStringLiteral("tas.svg")},
        {QString(), false, QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(existing_dialog_start(c.path, c.is_file), c.expected) << c.path.toStdString();
}

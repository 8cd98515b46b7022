// Project files too large to be held whole: the text is written to the temporary file
// a few megabytes at a time and read back through a mapping. The bytes must be those
// of the whole-document writer, and a failure after the first pieces have gone out
// must still leave the old file as it was and no temporary file.

#include "core/diagram/diagram_style.h"
#include "core/errors.h"
#include "core/json_io.h"
#include "core/project.h"
#include "projects/project_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>

namespace varonite {
namespace {

QByteArray read_all(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

QStringList files_in(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// About 2 kB of text per sample: 6,000 samples run to several pieces of the writer.
Project large_project(int samples)
{
    Dataset dataset{.name = QStringLiteral("Survey")};
    for (int n = 0; n < samples; ++n) {
        Sample s{.name = QStringLiteral("S-%1").arg(n)};
        s.group = QStringLiteral("Group %1").arg(n % 5);
        for (int c = 0; c < 40; ++c) s.chemistry[QStringLiteral("E%1").arg(c)] = 0.25 + ((n * 37 + c) % 9973) / 7.0;
        if (n % 10 == 0) s.latitude = -45.0 + (n % 900) / 10.0;
        dataset.samples.push_back(make_sample(std::move(s)));
    }
    return Project({.datasets = {make_dataset(std::move(dataset))}});
}

TEST(LargeProjectFileTest, SavesTheWholeDocumentTextAndReadsItBack)
{
    QTemporaryDir dir;
    Project project = large_project(6000);
    const QString target = save_project(dir.filePath(QStringLiteral("large")), project);
    const QByteArray text = read_all(target);
    ASSERT_GT(text.size(), 10 << 20);
    EXPECT_EQ(text, dump_json(project_to_dict(project)));
    EXPECT_EQ(files_in(dir.path()), QStringList{"large.varonite"});

    Project loaded = load_project(target);
    ASSERT_EQ(loaded.datasets.size(), 1u);
    ASSERT_EQ(loaded.datasets[0]->samples.size(), 6000u);
    EXPECT_EQ(save_project(dir.filePath(QStringLiteral("again")), loaded), dir.filePath(QStringLiteral("again.varonite")));
    EXPECT_EQ(read_all(dir.filePath(QStringLiteral("again.varonite"))), text);
}

TEST(LargeProjectFileTest, AFailureAfterTheFirstPiecesLeavesTheOldFileAndNoTemporaryFile)
{
    QTemporaryDir dir;
    Project project = large_project(6000);
    const QString target = save_project(dir.filePath(QStringLiteral("keep")), project);
    const QByteArray before = read_all(target);

    // The style comes after the samples in the document: megabytes are out by then.
    project.name = QStringLiteral("changed");
    project.ensure_project_style().diagram_style->axis_line_width = std::nan("");
    EXPECT_THROW(save_project(target, project), InvalidValueError);
    EXPECT_EQ(read_all(target), before);
    EXPECT_EQ(files_in(dir.path()), QStringList{"keep.varonite"});

    // A small document that cannot be written touches nothing, not even its folder.
    const QString missing = dir.filePath(QStringLiteral("missing"));
    EXPECT_THROW(write_json_file_atomically(missing + QStringLiteral("/x.json"), Record::array({1.0, std::nan("")}), {}),
                 InvalidValueError);
    EXPECT_FALSE(QDir(missing).exists());
}

}  // namespace
}  // namespace varonite

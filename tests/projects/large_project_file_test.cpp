// Project files too large to be held whole: the text is written to the temporary file
// a few megabytes at a time and read back through a mapping. The bytes must be those
// of the whole-document writer, and a failure after the first pieces have gone out
// must still leave the old file as it was and no temporary file.

#include "core/diagram/diagram_style.h"
#include "support/file_bytes.h"
#include "core/errors.h"
#include "core/json_io.h"
#include "core/interface_text.h"
#include "core/project.h"
#include "platform/memory_allocator.h"
#include "projects/project_file.h"
#include "projects/project_file_detail.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace varonite {
namespace {

using testing_support::read_all;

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

// A cancelled read stops with ProjectLoadCancelled while its samples are read, and the
// same file opens uncancelled.
TEST(LargeProjectFileTest, ACancelledReadStopsAndKeepsNothing)
{
    QTemporaryDir dir;
    Project project = large_project(6000);
    const QString target = save_project(dir.filePath(QStringLiteral("read")), project);
    std::atomic<bool> cancelled{true};
    EXPECT_THROW(load_project(target, &cancelled), ProjectLoadCancelled);
    cancelled = false;
    EXPECT_EQ(load_project(target, &cancelled).datasets[0]->samples.size(), 6000u);
}

// What the writer writes, the reader reads, past any fixed size: a project whose file
// passes a gibibyte (1,100 samples citing one reference of a mebibyte, so it costs the
// disk and not the memory) saves and opens again whole.
TEST(LargeProjectFileTest, AProjectPastAGibibyteSavesAndOpens)
{
    QTemporaryDir dir;
    const QString reference = QString(1 << 20, u'r');
    constexpr int kSamples = 1100;
    Dataset dataset{.name = QStringLiteral("Compilation")};
    for (int n = 0; n < kSamples; ++n) {
        Sample s{.name = QStringLiteral("S-%1").arg(n), .reference = reference};
        s.chemistry[QStringLiteral("SiO2")] = 40.0 + n % 30;
        dataset.samples.push_back(make_sample(std::move(s)));
    }
    Project project({.datasets = {make_dataset(std::move(dataset))}});
    const QString target = save_project(dir.filePath(QStringLiteral("whole")), project);
    EXPECT_GT(QFileInfo(target).size(), 1LL << 30);
    EXPECT_EQ(files_in(dir.path()), QStringList{"whole.varonite"});

    const Project loaded = load_project(target);
    ASSERT_EQ(loaded.datasets.size(), 1u);
    const auto& samples = loaded.datasets[0]->samples;
    ASSERT_EQ(samples.size(), static_cast<std::size_t>(kSamples));
    EXPECT_EQ(samples.front()->reference, reference);
    EXPECT_EQ(samples.back()->reference, reference);
    EXPECT_EQ(samples.back()->name, QStringLiteral("S-1099"));
    EXPECT_EQ(samples.back()->chemistry.at(QStringLiteral("SiO2")), 59.0);
}

// Where memory is the limit, a file this machine could not open is neither opened nor
// written: the save stops before the earlier file is replaced, and says why. A smaller
// machine stands in for this one.
TEST(LargeProjectFileTest, AFileTooLargeForThisMachinesMemoryIsNeitherOpenedNorWritten)
{
    QTemporaryDir dir;
    Project project = large_project(6000);
    const QString target = save_project(dir.filePath(QStringLiteral("kept")), project);
    const QByteArray before = read_all(target);
    ASSERT_GT(before.size(), 10 << 20);

    struct StandIn {
        StandIn() { detail::set_machine_memory_for_tests(8'000'000); }
        ~StandIn() { detail::set_machine_memory_for_tests(0); }
    } small_machine;
    const auto message_of = [](const auto& action) {
        try {
            action();
        } catch (const VaroniteError& error) {
            return error.message();
        }
        return QStringLiteral("<no error>");
    };
    const QString need = QString::number((project_open_memory_need(before.size()) + 999999) / 1000000);
    const QString read_message = message_of([&] { load_project(target); });
    EXPECT_EQ(read_message, QStringLiteral("Could not read project file: opening the file needs about ") + need +
                                QStringLiteral(" MB of memory and this computer has 8 MB: '") + target + u'\'');

    project.name = QStringLiteral("changed");
    const QString save_message = message_of([&] { save_project(target, project); });
    EXPECT_TRUE(save_message.startsWith(QStringLiteral("The project was not saved: its file would pass ")))
        << save_message.toStdString();
    EXPECT_TRUE(save_message.endsWith(QStringLiteral(" MB, and opening it again would need more memory than this "
                                                     "computer has (8 MB). The earlier file is kept.")))
        << save_message.toStdString();
    EXPECT_EQ(read_all(target), before);
    EXPECT_EQ(files_in(dir.path()), QStringList{"kept.varonite"});

    // Both are told in Spanish too.
    for (const QString& message : {read_message, save_message}) {
        const QString spanish = translate_text(message, u"es");
        EXPECT_NE(spanish, message);
        EXPECT_EQ(translate_text(spanish, u"en"), message);
    }

    // What fits the machine still saves and opens.
    Project small = large_project(100);
    const QString fits = save_project(dir.filePath(QStringLiteral("fits")), small);
    EXPECT_EQ(load_project(fits).datasets[0]->samples.size(), 100u);
}

// Samples read in parts side by side are made in the reading threads' pools: they
// outlive the reading and the project, are edited, copied and freed on any thread as
// samples from anywhere are, and what is kept of them is what the file holds.
TEST(LargeProjectFileTest, SamplesReadInPartsOutliveTheReadingAndChangeAsAnyOther)
{
    QTemporaryDir dir;
    Project project = large_project(3000);
    const QString target = save_project(dir.filePath(QStringLiteral("kept")), project);
    const Project at_once = load_project(target);
    std::vector<SamplePtr> kept;
    {
        detail::set_sample_read_part_bytes(64 << 10);
        std::optional<Project> in_parts(load_project(target));
        detail::set_sample_read_part_bytes(std::ptrdiff_t(8) << 20);
        const auto& samples = in_parts->datasets.at(0)->samples;
        ASSERT_EQ(samples.size(), 3000u);
        for (const std::size_t n : {0u, 1u, 1499u, 2999u}) kept.push_back(samples[n]);
        in_parts.reset();
    }
    const auto& expected = at_once.datasets.at(0)->samples;
    for (const std::size_t k : {0u, 1u, 2u, 3u}) {
        const std::size_t n = std::array<std::size_t, 4>{0, 1, 1499, 2999}[k];
        SCOPED_TRACE(n);
        EXPECT_EQ(kept[k]->name, expected[n]->name);
        ASSERT_EQ(kept[k]->chemistry.size(), 40u);
        for (const auto& [name, value] : expected[n]->chemistry) EXPECT_EQ(kept[k]->chemistry.at(name), value);
    }
    // Grown past its block, a value taken out, copied: the others are untouched.
    for (int c = 0; c < 100; ++c) kept[0]->chemistry[QStringLiteral("Added %1").arg(c)] = c;
    kept[1]->chemistry.erase(QStringLiteral("E0"));
    Sample copy = *kept[2];
    kept[2]->chemistry[QStringLiteral("E1")] = -1.0;
    EXPECT_EQ(kept[0]->chemistry.size(), 140u);
    EXPECT_EQ(kept[0]->chemistry.at(QStringLiteral("Added 99")), 99.0);
    EXPECT_EQ(kept[1]->chemistry.size(), 39u);
    EXPECT_EQ(copy.chemistry.at(QStringLiteral("E1")), expected[1499]->chemistry.at(QStringLiteral("E1")));
    EXPECT_EQ(kept[3]->chemistry.at(QStringLiteral("E39")), expected[2999]->chemistry.at(QStringLiteral("E39")));
    // The last of them freed on another thread than the one that read them.
    std::thread([moved = std::move(kept)]() mutable { moved.clear(); }).join();
}

TEST(LargeProjectFileTest, ReadInPartsSideBySideItIsTheSameProject)
{
    QTemporaryDir dir;
    Project project = large_project(6000);
    // Kept texts, a rock name that appears only late, and samples of another layout.
    for (std::size_t n = 0; n < 6000; ++n) {
        Sample& sample = *project.datasets[0]->samples[n];
        if (n % 3 == 0) sample.extra_values[QStringLiteral("Site")] = QStringLiteral("Site %1").arg(n % 4);
        if (n > 5000) sample.lithology = QStringLiteral("Basalt");
        if (n % 997 == 0) sample.chemistry[QStringLiteral("Late")] = 1.5;
    }
    const QString target = save_project(dir.filePath(QStringLiteral("parts")), project);
    // What one reading from the start gives, saved again, against the same read in parts.
    Project at_once = load_project(target);
    save_project(dir.filePath(QStringLiteral("once")), at_once);
    detail::set_sample_read_part_bytes(256 << 10);
    Project in_parts = load_project(target);
    detail::set_sample_read_part_bytes(std::ptrdiff_t(8) << 20);
    ASSERT_EQ(in_parts.datasets.size(), 1u);
    ASSERT_EQ(in_parts.datasets[0]->samples.size(), 6000u);
    save_project(dir.filePath(QStringLiteral("parts again")), in_parts);
    EXPECT_TRUE(read_all(dir.filePath(QStringLiteral("parts again.varonite"))) ==
                read_all(dir.filePath(QStringLiteral("once.varonite"))));
    // The samples share their repeated texts as one reading from the start shares them,
    // whichever part read them: one text per group, rock name and kept site.
    QSet<const void*> groups, lithologies, sites;
    for (const SamplePtr& sample : in_parts.datasets[0]->samples) {
        groups.insert(sample->group.constData());
        if (!sample->lithology.isEmpty()) lithologies.insert(sample->lithology.constData());
        if (const auto site = sample->extra_values.find(QStringLiteral("Site")); site != sample->extra_values.end())
            sites.insert(site->second.constData());
    }
    EXPECT_EQ(groups.size(), 5);
    EXPECT_EQ(lithologies.size(), 1);
    EXPECT_EQ(sites.size(), 4);
}

// Forty thousand samples of a dataset, read in stretches side by side, each take the
// dataset's texts (its file's name from its path), except the dataset a sample names
// itself; a sample of a member the reader does not stream, and one whose value beyond
// the range of numbers a repeated name replaced, are read in order as before. Of two
// samples with a value beyond the range, the first is the one refused.
TEST(LargeProjectFileTest, EverySampleOfALargeDatasetTakesItsTexts)
{
    constexpr int kSamples = 40000;
    const auto document = [](const std::set<int>& beyond) {
        QByteArray text("{\n  \"format\": \"varonite_project\",\n  \"version\": 2,\n  \"project\": {\n"
                        "    \"datasets\": [\n      {\n        \"id\": \"d1\",\n        \"name\": \"Survey\",\n"
                        "        \"source_file_path\": \"/data/survey.csv\",\n        \"source_file_name\": \"\",\n"
                        "        \"source_sheet_name\": \"Majors\",\n        \"samples\": [\n");
        for (int n = 0; n < kSamples; ++n) {
            const QByteArray id = "s" + QByteArray::number(n);
            text += "          {\n            \"sample_id\": \"" + id + "\",\n            \"name\": \"" + id + "\",\n";
            if (n % 7 == 0) text += "            \"dataset_id\": \"own\",\n";
            if (n == 16384) text += "            \"remark\": \"kept apart\",\n";
            const QByteArray value = beyond.contains(n) ? "1e999" : QByteArray::number(n) + ".5";
            text += "            \"chemistry\": {\"SiO2\": " + value +
                    (n == 20001 ? ", \"SiO2\": 2.5" : "") + "}\n          }" + (n + 1 < kSamples ? ",\n" : "\n");
        }
        return text + "        ]\n      }\n    ]\n  }\n}\n";
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("many.varonite"));
    testing_support::write_all(path, document({20001}));
    const Project project = load_project(path);
    const auto& samples = project.datasets.at(0)->samples;
    ASSERT_EQ(samples.size(), std::size_t{kSamples});
    for (int n = 0; n < kSamples; ++n) {
        const Sample& sample = *samples[static_cast<std::size_t>(n)];
        if (sample.dataset_id != (n % 7 == 0 ? QStringLiteral("own") : QStringLiteral("d1")) ||
            sample.source_file_path != QStringLiteral("/data/survey.csv") ||
            sample.source_file_name != QStringLiteral("survey.csv") || sample.source_sheet_name != QStringLiteral("Majors"))
            FAIL() << "sample " << n << ": " << sample.dataset_id.toStdString() << ", "
                   << sample.source_file_path.toStdString() << ", " << sample.source_file_name.toStdString() << ", "
                   << sample.source_sheet_name.toStdString();
    }
    EXPECT_EQ(samples[20001]->chemistry.at(QStringLiteral("SiO2")), 2.5);
    EXPECT_EQ(samples[39999]->chemistry.at(QStringLiteral("SiO2")), 39999.5);

    testing_support::write_all(path, document({30001, 35000}));
    try {
        load_project(path);
        ADD_FAILURE() << "a value beyond the range of numbers was read";
    } catch (const ProjectFileError& error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("s30001"))) << error.message().toStdString();
        EXPECT_FALSE(error.message().contains(QStringLiteral("s35000"))) << error.message().toStdString();
    }
}

}  // namespace
}  // namespace varonite

// A project opens with each value as it was saved: a long integer read exactly by the
// reader's fast pass, a value edited since the import kept whatever its source now
// holds, and a figure an earlier version kept written without its leading zero read as
// the figure it is.

#include "core/json_io.h"
#include "core/project.h"
#include "core/sample.h"
#include "projects/project_file.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

using namespace varonite;

namespace {

QString earlier(const char* name)
{
    return QStringLiteral(VARONITE_FIXTURES_DIR "/projects/earlier_readings/") + QString::fromLatin1(name);
}

Record document_of(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return parse_json(file.readAll());
}

Record& sample_record(Record& document, const char* dataset, const char* name)
{
    for (Record& set : document["project"]["datasets"])
        if (set["id"] == dataset)
            for (Record& sample : set["samples"])
                if (sample["name"] == name) return sample;
    throw std::runtime_error("no such sample");
}

const Sample* sample_of(const Project& project, const char* dataset, const char* name)
{
    for (const DatasetPtr& set : project.datasets)
        if (set->id == QString::fromLatin1(dataset))
            for (const SamplePtr& sample : set->samples)
                if (sample->name == QString::fromLatin1(name)) return sample.get();
    return nullptr;
}

void write_file(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

}  // namespace

TEST(SlipsProjectReading, IntegersOfEveryLengthAreReadExactly)
{
    Dataset dataset;
    dataset.id = QStringLiteral("d-long");
    dataset.name = QStringLiteral("Long figures");
    dataset.imported_columns = {QStringLiteral("Sample"), QStringLiteral("Zr")};
    Sample sample;
    sample.sample_id = QStringLiteral("s-1");
    sample.name = QStringLiteral("S-1");
    sample.dataset_id = dataset.id;
    sample.chemistry[QStringLiteral("Zr")] = 7.25;
    dataset.samples.push_back(make_sample(std::move(sample)));
    Project project(ProjectFields{.datasets = {make_dataset(std::move(dataset))}});
    QTemporaryDir dir;
    QFile saved(save_project(dir.filePath(QStringLiteral("long")), project));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray text = saved.readAll();
    ASSERT_EQ(text.count("\"Zr\": 7.25"), 1);
    // 18 digits, 19 past 2^63 (a whole number of 64 bits without a sign), 19 below it,
    // a negative 19, and 20.
    for (const char* written : {"999999999999999999", "9999999999999999999", "9223372036854775807",
                                "-999999999999999999", "-9223372036854775807", "12345678901234567890"}) {
        SCOPED_TRACE(written);
        QByteArray edited = text;
        edited.replace("\"Zr\": 7.25", QByteArray("\"Zr\": ") + written);
        const QString path = dir.filePath(QStringLiteral("edited.varonite"));
        write_file(path, edited);
        const Project loaded = load_project(path);
        ASSERT_EQ(loaded.datasets.size(), 1u);
        ASSERT_EQ(loaded.datasets[0]->samples.size(), 1u);
        EXPECT_EQ(loaded.datasets[0]->samples[0]->value(QStringLiteral("Zr")), std::strtod(written, nullptr));
    }
}

// A project saved before a units row was read in every spelling, its source beside it:
// a value edited since the import stays as edited, whether the source still holds the
// same samples or others now.
TEST(SlipsProjectReading, AnEditedValueSurvivesWhateverItsSourceHolds)
{
    const QByteArray same = "Sample,Ca,Cl,SO4,NO3\n,mg/L,mg/L,mg SO4-S/L,mg/L NO3-N\nW1,40,20,16,2\nW2,30,10,8,1\n";
    const QByteArray others = "Sample,Ca,Cl,SO4,NO3\n,mg/L,mg/L,mg SO4-S/L,mg/L NO3-N\nW7,41,22,12,3\nW8,33,11,9,1\n";
    for (const QByteArray& source : {same, others}) {
        QTemporaryDir dir;
        Record document = document_of(earlier("units_row_basis.varonite"));
        sample_record(document, "units_row_basis", "W1")["chemistry"]["Cl"] = 21.5;
        const QString path = dir.filePath(QStringLiteral("units_row_basis.varonite"));
        write_file(path, dump_json(document));
        write_file(dir.filePath(QStringLiteral("units_row_basis.csv")), source);
        const Project project = load_project(path);
        SCOPED_TRACE(source.toStdString());
        const Sample* w1 = sample_of(project, "units_row_basis", "W1");
        const Sample* w2 = sample_of(project, "units_row_basis", "W2");
        ASSERT_NE(w1, nullptr);
        ASSERT_NE(w2, nullptr);
        EXPECT_EQ(w1->value(QStringLiteral("Cl")), 21.5);
        EXPECT_EQ(w1->value(QStringLiteral("SO4")), 16.0);
        EXPECT_EQ(w2->value(QStringLiteral("Cl")), 10.0);
        EXPECT_EQ(project.datasets[0]->samples.size(), 3u);
    }
}

// An earlier version kept potassium's figure in meq/L as the source wrote it, ".5", and
// its value unconverted: opened, it is read in mg/L as the import reads "K (meq/L)".
TEST(SlipsProjectReading, AKeptFigureWithoutItsLeadingZeroIsReadAsItsFigure)
{
    Record document = document_of(QStringLiteral(VARONITE_FIXTURES_DIR "/projects/earlier_units/earlier_units.varonite"));
    Record& sample = sample_record(document, "waters_meq", "W-1");
    sample["chemistry"]["K"] = 0.5;
    sample["extra_values"]["K (meq/L)"] = ".5";
    // Saved by the version that read the source columns as now, but not yet the units.
    document["project"]["source_columns_reading"] = 4;
    const Project project = project_from_dict(document);
    const Sample* read = sample_of(project, "waters_meq", "W-1");
    ASSERT_NE(read, nullptr);
    ASSERT_TRUE(read->value(QStringLiteral("K")).has_value());
    EXPECT_NEAR(*read->value(QStringLiteral("K")), 0.5 * 39.0983, 1e-9);
}

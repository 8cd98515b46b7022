#include "diagrams/sample_warnings.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <vector>

namespace varonite {
namespace {

SamplePtr named(const QString& name)
{
    Sample sample;
    sample.name = name;
    return make_sample(std::move(sample));
}

// Lines about samples are written by the maker when read, plain lines as given, in
// the order added, whether read by index, in sequence or as a list.
TEST(SampleWarnings, LinesReadInOrderWrittenWhenRead)
{
    SampleWarnings warnings([](const Sample& sample) { return QStringLiteral("Sample ") + sample.name + u'.'; });
    EXPECT_TRUE(warnings.isEmpty());
    warnings.add(named("A"));
    warnings.append(QStringLiteral("plain"));
    warnings.add(named("B"));
    const QStringList expected = {"Sample A.", "plain", "Sample B."};
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_EQ(warnings[1], "plain");
    EXPECT_EQ(warnings.to_list(), expected);
    EXPECT_TRUE(warnings == expected);
    std::vector<QString> read(warnings.begin(), warnings.end());
    EXPECT_EQ(read, (std::vector<QString>(expected.begin(), expected.end())));

    // Equality is by the lines read, not by how they are kept.
    SampleWarnings written;
    for (const QString& line : expected) written.append(line);
    EXPECT_TRUE(written == warnings);
    written.append(QStringLiteral("more"));
    EXPECT_FALSE(written == warnings);
    EXPECT_FALSE(warnings == QStringList({"Sample A.", "plain", "Sample C."}));

    // A detail maker gets the detail each line was added with; lines share equal details.
    SampleWarnings detailed(SampleWarnings::DetailMaker(
        [](const Sample& sample, const QString& detail) { return sample.name + u':' + detail; }));
    detailed.add(named("D"), QStringLiteral(" missing X"));
    detailed.add(named("E"), QStringLiteral(" missing Y"));
    detailed.add(named("F"), QStringLiteral(" missing X"));
    detailed.add(named("G"));
    EXPECT_EQ(detailed.to_list(), (QStringList{"D: missing X", "E: missing Y", "F: missing X", "G:"}));

    // Without a maker a line about a sample reads empty rather than failing.
    SampleWarnings bare;
    bare.add(named("C"));
    EXPECT_EQ(bare[0], QString());
}

}  // namespace
}  // namespace varonite

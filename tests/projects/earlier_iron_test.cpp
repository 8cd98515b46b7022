// Projects written before ferrous iron and total iron were kept apart: their file says
// nothing of it, and a total column was stored as FeO even beside Fe2O3. Opening one
// tells the user once, reads as a total what the file shows came from one, and changes
// no number; a save records that the four iron variables are apart.

#include "core/project.h"
#include "core/record.h"
#include "core/sample.h"
#include "core/total_iron_rule.h"
#include "geochem/afm.h"
#include "projects/project_file.h"
#include "data_io/qstring_printer.h"

#include <gtest/gtest.h>

#include <optional>

using namespace varonite;

namespace {

Record json(const char* text) { return Record::parse(text); }

// The layout the previous version wrote: version 2, no word on iron.
Record earlier_document()
{
    Record document = Record::object();
    document["format"] = "varonite_project";
    document["version"] = 2;
    document["project"] = json(R"({"datasets": [
        {"id": "quick", "name": "quick", "samples": [
            {"sample_id": "s1", "name": "total beside ferric",
             "chemistry": {"FeO": 10.0, "Fe2O3": 4.0, "MgO": 5.0}, "extra_values": {"FeOT": "10"}},
            {"sample_id": "s2", "name": "ferrous and ferric", "chemistry": {"FeO": 6.0, "Fe2O3": 3.0, "MgO": 5.0}},
            {"sample_id": "s3", "name": "ferrous alone", "chemistry": {"FeO": 7.0, "MgO": 5.0}},
            {"sample_id": "s4", "name": "ferrous by its unit", "chemistry": {"FeO": 6.5, "Fe2O3": 2.5},
             "extra_values": {"FeO wt%": "6.5"}},
            {"sample_id": "s5", "name": "ferrous and ferric beside totals of other numbers",
             "chemistry": {"FeO": 6.0, "Fe2O3": 3.0, "MgO": 5.0, "Na2O": 3.0, "K2O": 1.0},
             "extra_values": {"FeOT": "9.5", "Fe2O3T": "10.6"}}]},
        {"id": "review", "name": "review",
         "import_recipe": {"fields": [{"source_header": "FeO*", "target_name": "FeO"},
                                      {"source_header": "Fe2O3", "target_name": "Fe2O3"}]},
         "samples": [{"sample_id": "r1", "name": "star", "chemistry": {"FeO": 9.0, "Fe2O3": 2.0}}]}]})");
    return document;
}

std::optional<double> value_of(const Project& project, const char* sample_id, const char* key)
{
    for (const SamplePtr& sample : project.all_samples())
        if (sample->sample_id == QLatin1String(sample_id)) return sample->value(QString::fromLatin1(key));
    return std::nullopt;
}

}  // namespace

TEST(EarlierIronProjects, OpeningTellsOnceAndKeepsEveryNumber)
{
    ProjectReadNotes notes;
    Project project = project_from_dict(earlier_document(), &notes);
    // Read as the total their file shows they were, with the same numbers.
    EXPECT_EQ(value_of(project, "s1", "FeOT"), 10.0);
    EXPECT_FALSE(value_of(project, "s1", "FeO"));
    EXPECT_EQ(value_of(project, "s1", "Fe2O3"), 4.0);
    EXPECT_EQ(value_of(project, "r1", "FeOT"), 9.0);
    EXPECT_EQ(value_of(project, "r1", "Fe2O3"), 2.0);
    // The file cannot tell what the FeO of s2 held: it stays as stored, and is told.
    EXPECT_EQ(value_of(project, "s2", "FeO"), 6.0);
    EXPECT_EQ(value_of(project, "s2", "Fe2O3"), 3.0);
    EXPECT_EQ(value_of(project, "s3", "FeO"), 7.0);
    EXPECT_EQ(value_of(project, "s4", "FeO"), 6.5);
    // A total column whose numbers are not the stored ones is not where they came from:
    // the ferrous and ferric values stay apart, and AFM counts both.
    EXPECT_EQ(value_of(project, "s5", "FeO"), 6.0);
    EXPECT_EQ(value_of(project, "s5", "Fe2O3"), 3.0);
    EXPECT_FALSE(value_of(project, "s5", "FeOT"));
    EXPECT_FALSE(value_of(project, "s5", "Fe2O3T"));
    for (const SamplePtr& sample : project.all_samples())
        if (sample->sample_id == u"s5") {
            const std::optional<AfmComponents> afm = afm_components(*sample);
            ASSERT_TRUE(afm);
            EXPECT_DOUBLE_EQ(afm->f, 6.0 + FE2O3_TO_FEO * 3.0);
        }
    EXPECT_EQ(notes.doubtful_iron_samples, 2);
    EXPECT_EQ(notes.iron_read_as_source_total, 2);
    const QStringList words = project_read_notes_text(notes);
    ASSERT_EQ(words.size(), 2);
    EXPECT_TRUE(words[0].contains(QStringLiteral("2 sample(s) hold both FeO and Fe2O3")));
    EXPECT_TRUE(words[0].contains(QStringLiteral("import the source file again")));
    EXPECT_TRUE(words[1].startsWith(QStringLiteral("2 sample(s) of this project")));
    EXPECT_TRUE(project_read_notes_text(ProjectReadNotes{}).isEmpty());

    // Saved again, the file says the iron variables are apart: nothing is guessed or
    // told on the next opening, and the version older programs read is kept.
    const Record saved = project_to_dict(project);
    EXPECT_EQ(saved.at("version"), 2);
    EXPECT_EQ(saved.at("project").at("total_iron_kept_apart"), true);
    ProjectReadNotes again;
    const Project reopened = project_from_dict(saved, &again);
    EXPECT_EQ(again.doubtful_iron_samples, 0);
    EXPECT_EQ(again.iron_read_as_source_total, 0);
    EXPECT_EQ(value_of(reopened, "s1", "FeOT"), 10.0);
    EXPECT_EQ(value_of(reopened, "s2", "FeO"), 6.0);
    EXPECT_EQ(value_of(reopened, "s2", "Fe2O3"), 3.0);
}

// New ids for a copied instance's local samples, and everything keyed by sample id
// following them.

#include "core/project_instances.h"
#include "core/sample.h"

#include <gtest/gtest.h>

using namespace varonite;

// Project ids and ids of the copy's own samples stand side by side in every list and map below, so
// a renaming that touched too much would show as clearly as one that missed a place.
TEST(LocalSampleCopyIds, EverythingKeyedBySampleIdFollowsTheNewIdsAndTheSourceKeepsItsOwn)
{
    // Both samples start with the old dataset id, because the samples' back reference has to move
    // together with the dataset's own id.
    auto sample = [](const QString& id) {
        Sample s;
        s.sample_id = id;
        s.dataset_id = "view-local:src:dataset:old";
        return make_sample(std::move(s));
    };
    auto dataset = std::make_shared<Dataset>();
    dataset->id = "view-local:src:dataset:old";
    dataset->samples = {sample("view-local:src:a"), sample("view-local:src:b")};

    DiagramInstance copy;
    copy.id = "custom-template-0123";
    copy.local_datasets = {dataset};  // still shared with the source
    copy.selected_sample_ids = {"project-1", "view-local:src:a", "view-local:src:b"};
    copy.hidden_sample_ids = {"view-local:src:b", "project-2"};
    copy.config = Record::object();
    copy.config["localSampleStyleOverrides"] =
        Record::object({{"view-local:src:a", Record::object({{"marker_color", "#ff0000"}})},
                        {"project-1", Record::object({{"marker_color", "#00ff00"}})}});
    // The two spellings of the assignment map each hold a different local sample, so skipping
    // either spelling loses a group that is checked below.
    copy.config["localLegendScheme"] = Record::object(
        {{"sample_group_assignments", Record::object({{"view-local:src:a", "A"}, {"project-1", "B"}})},
         {"sampleGroupAssignments", Record::object({{"view-local:src:b", "C"}})}});

    give_local_sample_copies_new_ids(copy);

    ASSERT_EQ(copy.local_datasets.size(), 1u);
    const DatasetPtr& renamed = copy.local_datasets.front();
    // The pointer must differ, or the checks below would be reading the source's dataset itself,
    // renamed in place.
    ASSERT_NE(renamed, dataset);
    EXPECT_TRUE(renamed->id.startsWith("view-local:custom-template-0123:dataset:"));
    // The new dataset id is the prefix built from the instance id plus 32 more characters.
    EXPECT_EQ(renamed->id.size(), QStringLiteral("view-local:custom-template-0123:dataset:").size() + 32);
    ASSERT_EQ(renamed->samples.size(), 2u);
    const QString a = renamed->samples[0]->sample_id;
    const QString b = renamed->samples[1]->sample_id;
    for (const SamplePtr& s : renamed->samples) {
        EXPECT_TRUE(s->sample_id.startsWith("view-local:custom-template-0123:"));
        EXPECT_EQ(s->dataset_id, renamed->id);
    }
    EXPECT_NE(a, b);

    // Order and length kept; project ids untouched.
    EXPECT_EQ(copy.selected_sample_ids, QStringList({"project-1", a, b}));
    // This list named the second sample first, so its new id has to stay in front.
    EXPECT_EQ(copy.hidden_sample_ids, QStringList({b, "project-2"}));
    const Record& styles = copy.config["localSampleStyleOverrides"];
    EXPECT_EQ(styles[a.toStdString()]["marker_color"], "#ff0000");
    EXPECT_EQ(styles["project-1"]["marker_color"], "#00ff00");
    // The entry is moved to the new key, with nothing left under the old one.
    EXPECT_FALSE(styles.contains("view-local:src:a"));
    const Record& legend = copy.config["localLegendScheme"];
    EXPECT_EQ(legend["sample_group_assignments"][a.toStdString()], "A");
    EXPECT_EQ(legend["sample_group_assignments"]["project-1"], "B");
    EXPECT_EQ(legend["sampleGroupAssignments"][b.toStdString()], "C");

    // The source's dataset and samples were copied, not renamed in place.
    EXPECT_EQ(dataset->id, "view-local:src:dataset:old");
    EXPECT_EQ(dataset->samples[0]->sample_id, "view-local:src:a");
    EXPECT_EQ(dataset->samples[1]->dataset_id, "view-local:src:dataset:old");
}

#include "core/sample_list.h"

#include <gtest/gtest.h>

namespace varonite {
namespace {

std::vector<SamplePtr> make_samples(int count)
{
    std::vector<SamplePtr> samples;
    for (int i = 0; i < count; ++i) samples.push_back(std::make_shared<Sample>());
    return samples;
}

// Pages that show the same samples hold one list between them; a page that shows other
// samples, or the same ones in another order, holds its own, and a list nobody holds
// any more is not kept.
TEST(SampleList, SharesOnlyTheSameSamplesInTheSameOrder)
{
    const std::vector<SamplePtr> samples = make_samples(3);
    const SampleList first = SampleList::shared(samples);
    const SampleList second = SampleList::shared(samples);
    EXPECT_TRUE(first.shares_with(second));
    EXPECT_EQ(second.vector(), samples);

    std::vector<SamplePtr> reversed(samples.rbegin(), samples.rend());
    const SampleList other_order = SampleList::shared(reversed);
    EXPECT_FALSE(other_order.shares_with(first));
    EXPECT_EQ(other_order.vector(), reversed);
    EXPECT_FALSE(SampleList::shared({samples[0], samples[1]}).shares_with(first));
    // Equal samples that are other objects are other samples.
    EXPECT_FALSE(SampleList::shared(make_samples(3)).shares_with(first));

    std::weak_ptr<Sample> dropped;
    {
        std::vector<SamplePtr> alone = make_samples(2);
        dropped = alone[0];
        const SampleList held = SampleList::shared(std::move(alone));
    }
    EXPECT_TRUE(dropped.expired());
    EXPECT_TRUE(SampleList::shared({}).empty());
}

// A page handed a copy of samples another page already shows takes that page's list;
// the copy's handles are let go (side by side, for many), each sample held again only
// by the lists and the caller.
TEST(SampleList, ACopyOfSharedSamplesIsLetGoWhateverItsSize)
{
    for (const int count : {5, 300000}) {
        const std::vector<SamplePtr> samples = make_samples(count);
        const SampleList first = SampleList::shared(samples);
        const SampleList second = SampleList::shared(std::vector<SamplePtr>(samples));
        EXPECT_TRUE(first.shares_with(second));
        for (const SamplePtr& sample : samples) ASSERT_EQ(sample.use_count(), 2);
    }
}

// Every dataset's samples, in the datasets' order, each the very sample: whether they
// are few or are copied in stretches side by side, and wherever an empty dataset stands
// (first, between, last) or a stretch begins.
TEST(SampleList, TheSamplesOfDatasetsStandInTheirOrder)
{
    for (const std::vector<int>& sizes : {std::vector<int>{}, std::vector<int>{0, 3, 0, 2, 0},
                                          std::vector<int>{0, 70000, 0, 1, 90000, 0}, std::vector<int>{140000}}) {
        std::vector<DatasetPtr> datasets;
        std::vector<SamplePtr> expected;
        for (const int size : sizes) {
            auto dataset = std::make_shared<Dataset>();
            dataset->samples = make_samples(size);
            expected.insert(expected.end(), dataset->samples.begin(), dataset->samples.end());
            datasets.push_back(std::move(dataset));
        }
        const std::vector<SamplePtr> samples = samples_of_datasets(datasets);
        ASSERT_EQ(samples.size(), expected.size());
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < samples.size(); ++i) wrong += samples[i] != expected[i] || samples[i].use_count() != 3;
        EXPECT_EQ(wrong, 0u) << sizes.size() << " datasets";
    }
}

}  // namespace
}  // namespace varonite

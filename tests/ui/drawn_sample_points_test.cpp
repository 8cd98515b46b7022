#include "ui/views/drawn_sample_points.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace varonite {
namespace {

// The drawn points read as the owner's points they refer to, in the order referred,
// whether those follow one another in the owner or not.
TEST(DrawnSamplePoints, ReadTheOwnersPointsReferredTo)
{
    auto owner = std::make_shared<RenderedDiagram>();
    for (int i = 0; i < 8; ++i)
        owner->points.push_back(RenderPoint{.kind = i < 6 ? QStringLiteral("sample") : QStringLiteral("legend_marker"),
                                            .sample_id = QStringLiteral("s%1").arg(i),
                                            .position = {double(i), 2.0 * i},
                                            .radius = 3.0});
    const std::vector<std::vector<std::size_t>> cases = {
        {}, {0, 1, 2, 3, 4, 5}, {2, 3, 4}, {0, 1, 5, 6}, {4, 2, 3}, {7}, {1, 1},
    };
    for (const std::vector<std::size_t>& referred : cases) {
        DrawnSamplePoints drawn{std::shared_ptr<const RenderedDiagram>(owner)};
        for (std::size_t index : referred) drawn.refer(index);
        ASSERT_EQ(drawn.size(), referred.size());
        EXPECT_EQ(drawn.empty(), referred.empty());
        std::vector<RenderPoint> expected;
        for (std::size_t index : referred) expected.push_back(owner->points[index]);
        EXPECT_EQ(drawn.values(), expected);
        for (std::size_t i = 0; i < referred.size(); ++i) {
            EXPECT_EQ(drawn.position(i), owner->points.position(referred[i]));
            EXPECT_EQ(drawn.sample_id(i), owner->points.sample_id(referred[i]));
        }
        drawn.clear();
        EXPECT_TRUE(drawn.empty());
    }
    // Points given as values are held by the list itself.
    const std::vector<RenderPoint> given = owner->points.values();
    EXPECT_EQ(DrawnSamplePoints(given).values(), given);
}

}  // namespace
}  // namespace varonite

#include <gtest/gtest.h>

#include "diagrams/spider_config.h"
#include "geochem/multielement.h"

#include <algorithm>

namespace varonite {
namespace {

QStringList all_but(const QStringList& excluded)
{
    QStringList result;
    for (const QString& symbol : SPIDER_DEFAULT_ELEMENT_ORDER)
        if (!excluded.contains(symbol)) result << symbol;
    return result;
}

TEST(SpiderConfig, DefaultShowsEveryElementInTheDefaultOrder)
{
    const SpiderConfig config;
    EXPECT_EQ(config.element_order(), SPIDER_DEFAULT_ELEMENT_ORDER);
    EXPECT_EQ(config.visible_elements().size(), 28);
    EXPECT_EQ(config.effective_elements(), SPIDER_DEFAULT_ELEMENT_ORDER);
}

TEST(SpiderConfig, RepairsOrderAndVisibleSet)
{
    struct Case {
        const char* what;
        QStringList order;
        QStringList visible;
        QStringList expected_order;
        QStringList expected_effective;
    };
    QStringList custom = SPIDER_DEFAULT_ELEMENT_ORDER;
    std::reverse(custom.begin(), custom.end());
    const Case cases[] = {
        {"empty order: every element is new, so all visible", {}, {"La", "Ce"}, SPIDER_DEFAULT_ELEMENT_ORDER,
         SPIDER_DEFAULT_ELEMENT_ORDER},
        {"partial order: appended elements come back visible", {"Lu", "La"}, {"La", "Lu"},
         QStringList{"Lu", "La"} + all_but({"Lu", "La"}), QStringList{"Lu", "La"} + all_but({"Lu", "La"})},
        {"effective follows the order, not the set", SPIDER_DEFAULT_ELEMENT_ORDER, {"La", "Nb"},
         SPIDER_DEFAULT_ELEMENT_ORDER, {"Nb", "La"}},
        {"one visible: all visible", SPIDER_DEFAULT_ELEMENT_ORDER, {"La"}, SPIDER_DEFAULT_ELEMENT_ORDER,
         SPIDER_DEFAULT_ELEMENT_ORDER},
        {"only unknown or wrongly cased symbols", SPIDER_DEFAULT_ELEMENT_ORDER, {"Xx", "la", " La"},
         SPIDER_DEFAULT_ELEMENT_ORDER, SPIDER_DEFAULT_ELEMENT_ORDER},
        {"repeats keep the first position, unknown dropped", QStringList{"La", "La", "Ce", "Xx"} + SPIDER_DEFAULT_ELEMENT_ORDER,
         {"Ce", "La"}, QStringList{"La", "Ce"} + all_but({"La", "Ce"}), {"La", "Ce"}},
        {"custom full order keeps exactly the chosen two", custom, {"La", "Ce"}, custom, {"Ce", "La"}},
        {"custom full order with one visible", custom, {"La"}, custom, custom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SpiderConfig config(c.order, c.visible);
        EXPECT_EQ(config.element_order(), c.expected_order);
        EXPECT_EQ(config.effective_elements(), c.expected_effective);
        // Repairing a repaired record changes nothing.
        EXPECT_EQ(SpiderConfig(config.element_order(), config.sorted_visible_elements()), config);
    }
}

TEST(SpiderConfig, EqualityIgnoresTheOrderOfTheVisibleSet)
{
    EXPECT_EQ(SpiderConfig(SPIDER_DEFAULT_ELEMENT_ORDER, {"La", "Nb"}),
              SpiderConfig(SPIDER_DEFAULT_ELEMENT_ORDER, {"Nb", "La", "Nb"}));
    EXPECT_FALSE(SpiderConfig(SPIDER_DEFAULT_ELEMENT_ORDER, {"La", "Nb"}) ==
                 SpiderConfig(QStringList{"La"} + all_but({"La"}), {"La", "Nb"}));
    EXPECT_EQ(SpiderConfig(SPIDER_DEFAULT_ELEMENT_ORDER, {"Nb", "La", "Ce"}).sorted_visible_elements(),
              (QStringList{"Ce", "La", "Nb"}));
}

TEST(SpiderConfig, HasMinimumVisibleCountsDistinctKnownSymbols)
{
    EXPECT_TRUE(SpiderConfig::has_minimum_visible({"La", "Ce"}));
    EXPECT_FALSE(SpiderConfig::has_minimum_visible({"La", "Xx"}));
    EXPECT_FALSE(SpiderConfig::has_minimum_visible({"La", "La"}));
    EXPECT_FALSE(SpiderConfig::has_minimum_visible({}));
    EXPECT_TRUE(SpiderConfig::has_minimum_visible(SPIDER_DEFAULT_ELEMENT_ORDER));
}

}  // namespace
}  // namespace varonite

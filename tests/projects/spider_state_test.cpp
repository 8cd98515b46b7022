#include <gtest/gtest.h>

#include "core/errors.h"
#include "geochem/multielement.h"
#include "core/diagram/diagram.h"
#include "projects/spider_state.h"

#include <algorithm>
#include <string>

namespace varonite {
namespace {

Record state_with(const char* spider_config)
{
    return Record::parse(std::string(R"({"spider_config": )") + spider_config + "}");
}

TEST(SpiderConfigFromState, UnusableEntriesGiveTheDefault)
{
    for (const Record& state : {Record::parse("{}"), state_with("null"), state_with("[\"La\", \"Ce\"]"),
                                state_with("\"LaCe\""), state_with("{}")})
        EXPECT_EQ(spider_config_from_state(state), SpiderConfig());
}

TEST(SpiderConfigFromState, StoredListsGoThroughTheRepair)
{
    // Order La, Ce with La visible: Ce is the only element hidden.
    SpiderConfig config = spider_config_from_state(state_with(R"({"element_order": ["La", "Ce"], "visible_elements": ["La"]})"));
    QStringList expected_order = {"La", "Ce"};
    for (const QString& symbol : SPIDER_DEFAULT_ELEMENT_ORDER)
        if (symbol != "La" && symbol != "Ce") expected_order << symbol;
    EXPECT_EQ(config.element_order(), expected_order);
    EXPECT_EQ(config.visible_elements().size(), 27);
    EXPECT_FALSE(config.visible_elements().contains("Ce"));

    // Visible La and Ce with no stored order: every element is appended, so all visible.
    config = spider_config_from_state(state_with(R"({"visible_elements": ["La", "Ce"]})"));
    EXPECT_EQ(config, SpiderConfig());

    // A full stored order keeps exactly the two chosen elements.
    QStringList reversed = SPIDER_DEFAULT_ELEMENT_ORDER;
    std::reverse(reversed.begin(), reversed.end());
    Record stored = Record::object();
    stored["element_order"] = reversed;
    stored["visible_elements"] = QStringList{"Ce", "La"};
    Record state = Record::object();
    state["spider_config"] = stored;
    config = spider_config_from_state(state);
    EXPECT_EQ(config.element_order(), reversed);
    EXPECT_EQ(config.effective_elements(), (QStringList{"Ce", "La"}));
}

TEST(SpiderConfigFromState, TextsAndMapsAreWalkedAsItems)
{
    // "LaCe" walks as L, a, C, e: nothing known, so the default order; a map walks by keys.
    const SpiderConfig config = spider_config_from_state(
        state_with(R"({"element_order": "LaCe", "visible_elements": {"Nb": 1, "Ta": null}})"));
    EXPECT_EQ(config.element_order(), SPIDER_DEFAULT_ELEMENT_ORDER);
    EXPECT_EQ(config.effective_elements(), SPIDER_DEFAULT_ELEMENT_ORDER);  // every element new: all visible
    const SpiderConfig by_keys = spider_config_from_state(state_with(
        R"({"element_order": {"Ta": 0, "Nb": 0}, "visible_elements": {"Nb": 1, "Ta": null}})"));
    EXPECT_EQ(by_keys.element_order().mid(0, 2), (QStringList{"Ta", "Nb"}));
    EXPECT_TRUE(by_keys.visible_elements().contains("Nb"));
    // Items are taken by their text form: a number never names an element.
    EXPECT_EQ(spider_config_from_state(state_with(R"({"element_order": [1, "La"]})")).element_order().first(), "La");
}

TEST(SpiderConfigFromState, NonSequenceListsFailTheRead)
{
    for (const char* entry : {R"({"element_order": null})", R"({"visible_elements": 3})",
                              R"({"element_order": [], "visible_elements": true})"})
        EXPECT_THROW(spider_config_from_state(state_with(entry)), WrongTypeError) << entry;
    EXPECT_THROW(spider_config_from_state(Record::array()), NotARecordError);
}

TEST(SpiderConfigFromState, WrittenStateReadsBackTheSameSelection)
{
    QStringList order = SPIDER_DEFAULT_ELEMENT_ORDER;
    std::reverse(order.begin(), order.end());
    const SpiderConfig config(order, {"Nb", "La", "Ce"});
    Diagram diagram(DiagramFields{.id = "spider_primitive_mantle-main", .diagram_type = "SPIDER_PRIMITIVE_MANTLE"});
    const Record state = diagram_state("Spider", diagram, {.spider_config = spider_config_entry(config)});
    EXPECT_EQ(state["spider_config"]["visible_elements"], Record::parse(R"(["Ce", "La", "Nb"])"));
    EXPECT_EQ(spider_config_from_state(state), config);
}

}  // namespace
}  // namespace varonite

/*
 * Pins how stored Stiff and Piper settings are turned back into config structs. Each test builds a
 * small record, wraps it under the key its reader looks up, and compares the fields of the result
 * with expected values. The readers mostly repair bad input, by falling back to a default or
 * clamping to a range, but some Stiff numbers throw instead. A round trip through style_to_dict
 * ties the readers to the stored form. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "core/errors.h"
#include "diagrams/hydro_config.h"
#include "projects/diagram_state.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace varonite;

namespace {

// The readers take the whole diagram state, not the entry itself. A wrong key here would look like
// a missing entry, which reads as all defaults, so tests that expect defaults would still pass.
Record stiff_state(Record entry) { return Record{{"stiff_config", std::move(entry)}}; }
Record piper_state(Record entry) { return Record{{"piper_config", std::move(entry)}}; }

}  // namespace

TEST(StiffConfigReader, UnusableEntriesGiveEveryDefault)
{
    EXPECT_EQ(stiff_config_from_state(Record::object()), StiffConfig{});
    // Null, a list, text and a number all stand in for the expected object. Each must read like a
    // missing entry, without throwing; the dump names the one that failed.
    for (const Record& entry : {Record(nullptr), Record::array({1, 2}), Record("text"), Record(5)}) {
        EXPECT_EQ(stiff_config_from_state(stiff_state(entry)), StiffConfig{}) << entry.dump();
        EXPECT_EQ(piper_config_from_state(piper_state(entry)), PiperConfig{}) << entry.dump();
    }
    EXPECT_EQ(piper_config_from_state(Record::object()), PiperConfig{});
}

TEST(StiffConfigReader, ChoicesMustMatchExactly)
{
    // Near misses are not accepted: upper case or a shortened name falls back to the default,
    // field by field.
    const StiffConfig c = stiff_config_from_state(
        stiff_state({{"variant", "USGS_ALTERNATIVE"}, {"input_unit", "mg/l"}, {"carbonate_mode", "alkalinity"}}));
    EXPECT_EQ(c.variant, STIFF_CONVENTIONAL);
    EXPECT_EQ(c.input_unit, STIFF_UNIT_MG_L);
    EXPECT_EQ(c.carbonate_mode, STIFF_CARBONATE_SPECIES);
    EXPECT_EQ(stiff_config_from_state(stiff_state({{"variant", " conventional"}})).variant, STIFF_CONVENTIONAL);
    // The variant and unit here differ from the fallbacks above, so a reader that ignored its
    // input would fail.
    const StiffConfig good = stiff_config_from_state(stiff_state(
        {{"variant", "usgs_alternative"}, {"input_unit", "meq/L"}, {"carbonate_mode", "alkalinity_as_caco3"}}));
    EXPECT_EQ(good.variant, STIFF_USGS_ALTERNATIVE);
    EXPECT_EQ(good.input_unit, STIFF_UNIT_MEQ_L);
    EXPECT_EQ(good.carbonate_mode, STIFF_ALKALINITY_AS_CACO3);
}

TEST(StiffConfigReader, SelectionColoursAndOpacities)
{
    // Repeats are dropped, first-seen order is kept and numbers become text: s1, s2, s1, 7 gives
    // s1, s2, "7".
    EXPECT_EQ(stiff_config_from_state(stiff_state({{"selected_sample_ids", Record::array({"s1", "s2", "s1", 7})}}))
                  .selected_sample_ids,
              (QStringList{"s1", "s2", "7"}));
    // Of id0 to id14 only the first twelve stay, so the last is id11. A max_panels of 3 does not
    // shorten the selection further.
    Record fifteen = Record::array();
    for (int i = 0; i < 15; ++i) fifteen.push_back("id" + std::to_string(i));
    const StiffConfig many = stiff_config_from_state(stiff_state({{"selected_sample_ids", fifteen}, {"max_panels", 3}}));
    EXPECT_EQ(many.selected_sample_ids.size(), 12);
    EXPECT_EQ(many.selected_sample_ids.back(), "id11");
    EXPECT_EQ(many.max_panels, 3);
    // Bare text is not taken as a list of one id.
    EXPECT_TRUE(stiff_config_from_state(stiff_state({{"selected_sample_ids", "s1"}})).selected_sample_ids.isEmpty());

    // Colours are kept as text without checking that they name a colour. Opacities are clamped to
    // 0 to 1 (1.7 gives 1.0, -0.2 gives 0.0) and numeric text is parsed; "abc" and null are
    // dropped, so five entries leave three.
    const StiffConfig fills = stiff_config_from_state(stiff_state(
        {{"sample_fill_colors", {{"a", 5}, {"b", "not a colour"}}},
         {"sample_fill_opacities", {{"a", 1.7}, {"b", -0.2}, {"c", "0.4"}, {"d", "abc"}, {"e", nullptr}}}}));
    EXPECT_EQ(fills.sample_fill_colors.at("a"), "5");
    EXPECT_EQ(fills.sample_fill_colors.at("b"), "not a colour");
    EXPECT_EQ(fills.sample_fill_opacities.size(), 3u);
    EXPECT_EQ(fills.sample_fill_opacities.at("a"), 1.0);
    EXPECT_EQ(fills.sample_fill_opacities.at("b"), 0.0);
    EXPECT_EQ(fills.sample_fill_opacities.at("c"), 0.4);
}

TEST(StiffConfigReader, CountsAndNumbers)
{
    struct Case {
        Record stored;
        int expected;
    };
    // Columns are held to 1 to 4. A fraction is cut, not rounded, so 2.9 gives 2, while
    // whole-number text such as "3" is parsed.
    for (const Case& c : {Case{0, 1}, Case{9, 4}, Case{2.9, 2}, Case{"3", 3}})
        EXPECT_EQ(stiff_config_from_state(stiff_state({{"panel_columns", c.stored}})).panel_columns, c.expected)
            << c.stored.dump();
    // The panel limit is held to 1 to 12.
    EXPECT_EQ(stiff_config_from_state(stiff_state({{"max_panels", 40}})).max_panels, 12);
    EXPECT_EQ(stiff_config_from_state(stiff_state({{"max_panels", -5}})).max_panels, 1);
    // A value with no whole-number reading throws instead of taking the default. The text "3.5" is
    // refused although the number 2.9 is accepted.
    for (const Record& bad : {Record("3.5"), Record("abc"), Record(nullptr), Record::array()})
        EXPECT_THROW(stiff_config_from_state(stiff_state({{"panel_columns", bad}})), VaroniteError) << bad.dump();
    EXPECT_THROW(stiff_config_from_state(stiff_state({{"scale_max", "abc"}})), VaroniteError);

    // Zero and negative scales are raised to a tiny positive floor, so the scale stays above zero.
    EXPECT_EQ(stiff_config_from_state(stiff_state({{"scale_max", 0}})).scale_max, 1e-9);
    EXPECT_EQ(stiff_config_from_state(stiff_state({{"scale_max", -3}})).scale_max, 1e-9);
    EXPECT_EQ(stiff_config_from_state(stiff_state({{"scale_max", "2.5"}})).scale_max, 2.5);
    EXPECT_EQ(stiff_config_from_state(stiff_state({{"charge_balance_warning_percent", -1}})).charge_balance_warning_percent,
              0.0);
    // The warning limit has a floor of 0 but no cap at 100.
    EXPECT_EQ(stiff_config_from_state(stiff_state({{"charge_balance_warning_percent", 500}})).charge_balance_warning_percent,
              500.0);
    // Infinite values would make the next project save fail: they keep the defaults.
    for (const Record& infinite : {Record("inf"), Record(std::numeric_limits<double>::infinity())}) {
        const StiffConfig c = stiff_config_from_state(
            stiff_state({{"scale_max", infinite}, {"charge_balance_warning_percent", infinite}}));
        EXPECT_EQ(c.scale_max, 10.0);
        EXPECT_EQ(c.charge_balance_warning_percent, 10.0);
    }
    // The text "false" leaves the flag on; the number 0 turns it off.
    EXPECT_TRUE(stiff_config_from_state(stiff_state({{"include_fluoride", "false"}})).include_fluoride);
    EXPECT_FALSE(stiff_config_from_state(stiff_state({{"include_fluoride", 0}})).include_fluoride);
    EXPECT_EQ(stiff_config_from_state(stiff_state({{"sodium_column", ""}, {"fluoride_column", 4}})).sodium_column, "");
}

TEST(StiffConfigReader, StoredFormRoundTrips)
{
    // The values set here lie inside the accepted ranges, such as 2 columns and opacity 0.25. One
    // that the reader clamps would come back changed and break the equality below.
    StiffConfig c;
    c.variant = STIFF_USGS_ALTERNATIVE;
    c.sodium_column = "Na_mgL";
    c.panel_columns = 2;
    c.selected_sample_ids = {"a", "b"};
    c.auto_scale = false;
    c.scale_max = 7.5;
    c.sample_fill_colors.insert_or_assign("a", "#ff0000");
    c.sample_fill_opacities.insert_or_assign("b", 0.25);
    const Record stored = style_to_dict(AnyStyle::of(c));
    // The key count catches a field the writer omits while it holds its default, which the
    // equality check alone would miss. Update it when a stored field is added or removed.
    EXPECT_EQ(stored.size(), 23u);
    EXPECT_EQ(stiff_config_from_state(stiff_state(stored)), c);

    PiperConfig p;
    p.input_unit = STIFF_UNIT_MEQ_L;
    p.show_projection_lines = true;
    p.calcium_column = "Ca2+";
    const Record piper = style_to_dict(AnyStyle::of(p));
    EXPECT_EQ(piper.size(), 18u);
    EXPECT_EQ(piper_config_from_state(piper_state(piper)), p);
}

// Both readers apply one warning limit: a stored not-a-number is no limit, 0.0.
TEST(HydroConfigReaders, ShareOneChargeBalanceWarningLimit)
{
    // Not-a-number is tried both as text and as a real value. Unlike infinity, it does not keep
    // the default of 10.0.
    for (const Record& stored : {Record("nan"), Record(std::numeric_limits<double>::quiet_NaN())}) {
        EXPECT_EQ(stiff_config_from_state(stiff_state({{"charge_balance_warning_percent", stored}}))
                      .charge_balance_warning_percent,
                  0.0)
            << stored.dump();
        EXPECT_EQ(piper_config_from_state(piper_state({{"charge_balance_warning_percent", stored}}))
                      .charge_balance_warning_percent,
                  0.0)
            << stored.dump();
    }
    for (const double value : {-1.0, 0.0, 12.5, 500.0}) {
        // Both readers are held to the same expected value: -1 becomes 0, while 12.5 and 500 pass
        // through.
        const double expected = std::max(value, 0.0);
        EXPECT_EQ(stiff_config_from_state(stiff_state({{"charge_balance_warning_percent", value}}))
                      .charge_balance_warning_percent,
                  expected);
        EXPECT_EQ(piper_config_from_state(piper_state({{"charge_balance_warning_percent", value}}))
                      .charge_balance_warning_percent,
                  expected);
    }
}

TEST(PiperConfigReader, RepairsUnitsModesAndLimit)
{
    EXPECT_EQ(piper_config_from_state(piper_state({{"input_unit", 5}})).input_unit, STIFF_UNIT_MG_L);
    // A valid unit inside a list is not unwrapped; the default is used.
    EXPECT_EQ(piper_config_from_state(piper_state({{"input_unit", Record::array({"meq/L"})}})).input_unit,
              STIFF_UNIT_MG_L);
    EXPECT_EQ(piper_config_from_state(piper_state({{"carbonate_mode", "CaCO3"}})).carbonate_mode,
              STIFF_CARBONATE_SPECIES);
    // Unreadable text gives the default here, whereas the Stiff reader throws for the same text in
    // scale_max.
    EXPECT_EQ(piper_config_from_state(piper_state({{"charge_balance_warning_percent", "abc"}}))
                  .charge_balance_warning_percent,
              10.0);
    // A negative limit is still a readable number, so it is clamped to 0 and not replaced by the
    // default of 10.0.
    EXPECT_EQ(piper_config_from_state(piper_state({{"charge_balance_warning_percent", -3}}))
                  .charge_balance_warning_percent,
              0.0);
    EXPECT_EQ(piper_config_from_state(piper_state({{"charge_balance_warning_percent", "inf"}}))
                  .charge_balance_warning_percent,
              10.0);
    EXPECT_FALSE(piper_config_from_state(piper_state({{"show_grid", 0}})).show_grid);
}

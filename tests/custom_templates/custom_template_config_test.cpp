/*
 * Feeds stored state records to the readers of the custom template configuration and style and
 * checks what comes out. The readers are expected to be forgiving: a bad value falls back to a
 * default, is clamped into range or is dropped from its map, and its valid neighbours survive. The
 * normalisers are also called directly for key order and repeated ids, and a configuration written
 * by to_dict must read back equal.
 */
#include "diagrams/custom_template_config.h"

#include "core/json_io.h"

#include <gtest/gtest.h>

#include <functional>

using namespace varonite;

namespace {

// Wraps the JSON under the state key the reader looks up, so each case needs to spell out only the
// configuration itself.
CustomTemplateConfig read(const char* json)
{
    return custom_template_config_from_state(Record::object({{"custom_template_config", parse_json(QByteArray(json))}}));
}

TEST(CustomTemplateConfigReader, MissingOrUnusableConfigGivesDefaults)
{
    // A missing key and a value that is not a map must be treated alike.
    for (const Record& state : {Record::object(), Record::object({{"custom_template_config", Record::array({1})}})}) {
        const auto config = custom_template_config_from_state(state);
        CustomTemplateConfig expected;
        // Without a usable configuration the mode reads as legacy-unspecified, whereas an
        // unrecognised mode inside a map reads as custom.
        expected.canvas_initialization_mode = CANVAS_MODE_LEGACY_UNSPECIFIED;
        EXPECT_EQ(config, expected);
    }
}

// The state reader's cases, one row each: the stored configuration and what it reads as.
TEST(CustomTemplateConfigReader, EdgeCases)
{
    // The check is a predicate, not a whole expected configuration, so a row states only the
    // fields it is about and says nothing of the rest.
    struct Case { const char* stored; std::function<bool(const CustomTemplateConfig&)> holds; };
    // Conversion differs by field. Grid counts truncate (7.9 gives 7) and fall back to 5, while
    // axis bounds ignore numeric text that label positions, widths, offsets and the line scale
    // accept. Clamping applies to font size (100 gives 40), overlay widths (0.5 to 8) and line
    // scale (0.1 to 5). Visibility takes 1 and 0.0 but drops 2 and "true", and an offset needs
    // exactly two finite numbers. The NaN and Infinity rows rely on parse_json accepting those
    // literals, which standard JSON does not have.
    const Case cases[] = {
        {R"({"canvas_initialization_mode": "conventional"})", [](auto& c) { return c.canvas_initialization_mode == "conventional"; }},
        {R"({"canvas_initialization_mode": "legacy_raster"})", [](auto& c) { return c.canvas_initialization_mode == "legacy_raster"; }},
        {R"({"canvas_initialization_mode": "raster"})", [](auto& c) { return c.canvas_initialization_mode == "custom"; }},
        {R"({"canvas_initialization_mode": 3})", [](auto& c) { return c.canvas_initialization_mode == "custom"; }},
        {R"({"canvas_initialization_mode": null})", [](auto& c) { return c.canvas_initialization_mode == "custom"; }},
        {R"({"canvas_initialization_mode": [1]})", [](auto& c) { return c.canvas_initialization_mode == "custom"; }},
        {R"({"x_grid_count": "abc"})", [](auto& c) { return c.x_grid_count == 5; }},
        {R"({"x_grid_count": 7.9})", [](auto& c) { return c.x_grid_count == 7; }},
        {R"({"x_grid_count": Infinity, "y_grid_count": NaN})", [](auto& c) { return c.x_grid_count == 5 && c.y_grid_count == 5; }},
        {R"({"x_min": 1.5, "x_max": "3", "y_min": NaN, "y_max": -Infinity})",
         [](auto& c) { return c.x_min == 1.5 && !c.x_max && !c.y_min && !c.y_max; }},
        {R"({"auto_x_range": 1, "auto_y_range": ""})", [](auto& c) { return c.auto_x_range && !c.auto_y_range; }},
        {R"({"template_label_overrides": {" t1 ": {"x": "3", "font_size": 100, "colour": "red"}}})",
         [](auto& c) { return c.template_label_overrides.size() == 1 &&
                              *c.template_label_overrides.find("t1") == TemplateLabelOverride{3.0, std::nullopt, 40.0}; }},
        {R"({"template_label_overrides": {"t1": {"x": "abc"}, "t2": 5, "t3": {"y": NaN}}})",
         [](auto& c) { return c.template_label_overrides.empty(); }},
        {R"({"scientific_overlay_colors": {"o1": " #A1B2C3 ", "o2": "#abc", "o3": "red", "o4": "a1b2c3"}})",
         [](auto& c) { return c.scientific_overlay_colors.size() == 1 && *c.scientific_overlay_colors.find("o1") == "#a1b2c3"; }},
        {R"({"scientific_overlay_widths": {"o1": 10, "o2": "0.1", "o3": "wide", "o4": NaN}})",
         [](auto& c) { return c.scientific_overlay_widths.size() == 2 && *c.scientific_overlay_widths.find("o1") == 8.0 &&
                              *c.scientific_overlay_widths.find("o2") == 0.5; }},
        {R"({"schematic_overlay_visibility": {"o1": 1, "o2": 0.0, "o3": "true", "o4": 2}})",
         [](auto& c) { return c.schematic_overlay_visibility.size() == 2 && *c.schematic_overlay_visibility.find("o1") &&
                              !*c.schematic_overlay_visibility.find("o2"); }},
        {R"({"schematic_overlay_offsets": {"o1": [1, "2"], "o2": [1, 2, 3], "o3": [1], "o4": {"x": 1}, "o5": "ab", "o6": [Infinity, 1]}})",
         [](auto& c) { return c.schematic_overlay_offsets.size() == 1 &&
                              *c.schematic_overlay_offsets.find("o1") == std::make_pair(1.0, 2.0); }},
        {R"({"template_line_width_scale": "3"})", [](auto& c) { return c.template_line_width_scale == 3.0; }},
        {R"({"template_line_width_scale": 0})", [](auto& c) { return c.template_line_width_scale == 0.1; }},
        {R"({"template_line_width_scale": 9})", [](auto& c) { return c.template_line_width_scale == 5.0; }},
        {R"({"template_line_width_scale": "x"})", [](auto& c) { return c.template_line_width_scale == 1.0; }},
        {R"({"template_line_width_scale": null})", [](auto& c) { return c.template_line_width_scale == 1.0; }},
        {R"({"template_line_width_scale": Infinity})", [](auto& c) { return c.template_line_width_scale == 1.0; }},
    };
    for (const auto& c : cases) {
        // Prints the stored JSON on failure, as the predicate alone yields only true or false.
        SCOPED_TRACE(c.stored);
        EXPECT_TRUE(c.holds(read(c.stored)));
    }
}

TEST(CustomTemplateConfigNormalisers, OrderAndRepeatedIds)
{
    // Three keys trim to "a". The first claims the leading position, "a " replaces its colour with
    // #222222 without moving it, and the last has an invalid colour, so it is dropped and does not
    // erase the earlier value.
    const Record value = parse_json(QByteArray(R"({" a": "#000000", "b": "#111111", "a ": "#222222", "a": "bad"})"));
    const auto colours = normalize_scientific_overlay_colors(value);
    ASSERT_EQ(colours.size(), 2u);
    EXPECT_EQ(colours.entries[0], std::make_pair(QString("a"), QString("#222222")));
    EXPECT_EQ(colours.entries[1].first, "b");
    for (const Record& not_a_map : {Record(nullptr), Record::array({1}), Record("x"), Record(3)})
        EXPECT_TRUE(normalize_scientific_overlay_widths(not_a_map).empty());
    // False counts as the number 0 and is clamped up to 0.1, unlike null, which gives the default
    // of 1.0.
    EXPECT_EQ(normalize_template_line_width_scale(Record(false)), 0.1);
    EXPECT_EQ(normalize_template_line_width_scale(Record(" 2.5 ")), 2.5);

    // The label override leaves x unset, so the round trip also has to preserve an absent optional
    // field. The values are already in range, so clamping cannot hide a difference.
    CustomTemplateConfig config = read(R"({"template_label_overrides": {"t": {"font_size": 12, "y": 2}},
        "schematic_overlay_offsets": {"o": [0.1, -0.05]}, "canvas_initialization_mode": "custom"})");
    // What the record writes reads back equal.
    EXPECT_EQ(custom_template_config_from_state(Record::object({{"custom_template_config", config.to_dict()}})), config);
}

}  // namespace

#include "diagrams/custom_template_style.h"

namespace {

TEST(CustomTemplateStyleReader, StoredFieldsAndDefaults)
{
    EXPECT_EQ(custom_template_style_from_state(Record::object()), CustomTemplateStyle{});
    // Only two fields are stored; grid_color is left out to show that a partial record keeps the
    // defaults for the rest.
    const auto style = custom_template_style_from_state(Record::object(
        {{"custom_template_style", Record::object({{"show_template_image", false}, {"axis_color", "#ff0000"}})}}));
    EXPECT_FALSE(style.show_template_image);
    EXPECT_EQ(style.axis_color, "#ff0000");
    EXPECT_EQ(style.grid_color, "#d7dce2");
}

}  // namespace

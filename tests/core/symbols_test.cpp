/*
 * Checks how raw marker and group text is normalised, how a group's order picks its default style,
 * and how a sample's final style is resolved. Text passes through the normalisers first, and
 * unusable input falls back to a fixed default instead of failing. Group styles then form the base
 * on which a sample's own override is laid. One rule recurs in the setters, the normaliser and the
 * resolver: a style that draws no line cannot also hide its points.
 */
#include "core/legend_classification.h"
#include "core/sample.h"
#include "core/symbols.h"

#include <gtest/gtest.h>

using namespace varonite;

TEST(MarkerVocabulary, ShapesAndHollowForms)
{
    // A fatal assertion, because front() and back() below are undefined on an empty list.
    ASSERT_EQ(marker_shapes().size(), 25);
    EXPECT_EQ(marker_shapes().front(), "circle_hollow");
    EXPECT_EQ(marker_shapes().back(), "x_thick");
    EXPECT_EQ(hollow_marker_shapes().size(), 10);
    EXPECT_EQ(normalize_marker_shape("  Star_Hollow "), "star_hollow");
    EXPECT_EQ(normalize_marker_shape("blob"), "circle");
    EXPECT_EQ(normalize_marker_shape(""), "circle");
    EXPECT_EQ(marker_base_shape("  Star_Hollow "), "star");
    // Only the hollow ending is stripped; "_thick" belongs to the base shape's name.
    EXPECT_EQ(marker_base_shape("cross_thick"), "cross_thick");
    EXPECT_EQ(marker_base_shape("blob"), "circle");
    EXPECT_TRUE(marker_is_hollow("CIRCLE_HOLLOW"));
    EXPECT_FALSE(marker_is_hollow("cross"));
    EXPECT_FALSE(marker_is_hollow("blob"));
}

TEST(MarkerVocabulary, ColourNormaliser)
{
    // Exactly six hex digits pass, with or without "#", and come out in lower case. Three or eight
    // digits and colour names give the default.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"2563EB", "#2563eb"}, {"  2563EB  ", "#2563eb"}, {"#ABCDEF", "#abcdef"}, {"#abc", "#2563eb"},
        {"red", "#2563eb"},    {"#11223344", "#2563eb"},  {"#12345g", "#2563eb"}, {"", "#2563eb"},
        {"   ", "#2563eb"},
    };
    for (const auto& c : cases) EXPECT_EQ(normalize_marker_color(c.in), c.out) << c.in;
}

TEST(MarkerVocabulary, GroupNamesAndGroupStyleNormalisation)
{
    EXPECT_EQ(canonical_group_name(std::nullopt), "Samples");
    EXPECT_EQ(canonical_group_name(QString("   ")), "Samples");
    EXPECT_EQ(canonical_group_name(QString(" Basalt ")), "Basalt");
    // The default name is not matched without case, so "samples" stays a separate group.
    EXPECT_EQ(canonical_group_name(QString("samples")), "samples");
    EXPECT_FALSE(normalize_supergroup(QString("  ")).has_value());
    EXPECT_EQ(normalize_supergroup(QString(" Arc ")), "Arc");

    GroupStyle raw;
    raw.group_name = "  ";
    raw.legend_label = " ";
    raw.marker_shape = "SQUARE";
    raw.marker_color = "bad";
    raw.draw_line = false;
    raw.hide_point_symbol = true;
    raw.order = 7;
    raw.visible_in_legend = false;
    raw.supergroup = "  ";
    // The blank name becomes "Samples" and the blank label then takes that name. With draw_line
    // false, the hide flag is cleared.
    const GroupStyle s = normalized_group_style(raw);
    EXPECT_EQ(s.group_name, "Samples");
    EXPECT_EQ(s.legend_label, "Samples");
    EXPECT_EQ(s.marker_shape, "square");
    EXPECT_EQ(s.marker_color, "#2563eb");
    EXPECT_FALSE(s.hide_point_symbol);
    EXPECT_EQ(s.order, 7);
    EXPECT_FALSE(s.visible_in_legend);
    EXPECT_FALSE(s.supergroup.has_value());
}

TEST(MarkerVocabulary, DeterministicStyleTable)
{
    // From order 1, shapes repeat after 11 and colours after 10: order 12 is the first shape with
    // the second colour, and 111 is the first to repeat order 1's pair. Orders below 1 use the
    // first pair but keep their own number.
    const struct {
        int order;
        const char* shape;
        const char* color;
    } rows[] = {{-3, "circle", "#dc2626"}, {0, "circle", "#dc2626"},   {1, "circle", "#dc2626"},
                {2, "square", "#16a34a"},  {10, "plus", "#000000"},    {11, "x", "#dc2626"},
                {12, "circle", "#16a34a"}, {111, "circle", "#dc2626"}};
    for (const auto& r : rows) {
        const GroupStyle s = deterministic_group_style("Basalt", r.order);
        EXPECT_EQ(s.marker_shape, r.shape) << r.order;
        EXPECT_EQ(s.marker_color, r.color) << r.order;
        EXPECT_EQ(s.order, r.order);
        EXPECT_EQ(s.legend_label, "Basalt");
    }
    // The default group ignores the requested order, so 7 becomes 0.
    const GroupStyle def = deterministic_group_style("Samples", 7);
    EXPECT_EQ(def.order, 0);
    EXPECT_EQ(def.marker_color, "#2563eb");
    EXPECT_EQ(deterministic_group_style("  ", 4), def);
}

TEST(SampleMarkerStyle, SettersAndOverrideState)
{
    Sample s{.name = "a"};
    // Creates an override object with no attribute set, so the optional holding a value does not
    // mean there is an override.
    s.set_marker_style();
    ASSERT_TRUE(s.style_override.has_value());
    EXPECT_FALSE(s.has_style_override());
    EXPECT_FALSE(s.marker_shape().has_value());
    s.set_marker_style(QString(" SQUARE "));
    // The setter stores the text as given; the accessor normalises it on reading.
    EXPECT_EQ(*s.style_override->marker_shape, " SQUARE ");
    EXPECT_EQ(*s.marker_shape(), "square");
    EXPECT_FALSE(s.style_override->marker_color.has_value());

    Sample t{.name = "b"};
    t.set_line_symbol_style(false, true);
    EXPECT_EQ(t.style_override->draw_line, false);
    EXPECT_EQ(t.style_override->hide_point_symbol, false);
    Sample u{.name = "c"};
    // An unset draw_line is not the same as false, so the hide flag survives here.
    u.set_line_symbol_style(std::nullopt, true);
    EXPECT_FALSE(u.style_override->draw_line.has_value());
    EXPECT_EQ(u.style_override->hide_point_symbol, true);
    u.set_line_symbol_style(true, true);
    u.set_line_symbol_style(false);
    EXPECT_EQ(u.style_override->hide_point_symbol, false);
    u.clear_marker_style_override();
    EXPECT_FALSE(u.style_override.has_value());

    SampleStyleOverride o{.marker_color = "#ff0000"};
    // Repeated and unknown names are tolerated; the result tells whether an attribute was really
    // cleared.
    EXPECT_TRUE(clear_sample_style_override_attributes(o, {"marker_color", "marker_color", "bogus"}));
    EXPECT_FALSE(clear_sample_style_override_attributes(o, {"marker_color"}));
    EXPECT_TRUE(o.is_empty());
}

TEST(SampleMarkerStyle, Coordinates)
{
    Sample s{.name = "a"};
    // Both limits are inclusive.
    s.latitude = 90.0;
    s.longitude = -180.0;
    EXPECT_TRUE(s.has_valid_coordinates());
    s.latitude = 90.0001;
    EXPECT_FALSE(s.has_valid_coordinates());
    s.latitude = std::nan("");
    EXPECT_FALSE(s.has_valid_coordinates());
    s.latitude.reset();
    EXPECT_FALSE(s.has_valid_coordinates());
}

TEST(ResolveSampleStyle, CategoryStyleOverrideAndSwitches)
{
    Sample blank{.name = "a"};
    EXPECT_EQ(resolve_sample_style(blank), (ResolvedMarkerStyle{"circle", "#2563eb", true, false}));
    Sample basalt{.name = "b", .group = "  Basalt "};
    EXPECT_EQ(resolve_sample_style(basalt), (ResolvedMarkerStyle{"circle", "#dc2626", true, false}));

    GroupStyleMap styles;
    GroupStyle arc = deterministic_group_style("Basalt", 3);
    arc.draw_line = false;
    styles["Basalt"] = arc;
    // The flags are reconciled after merging: draw_line false comes from the category and hiding
    // from the sample, so the points stay visible.
    basalt.style_override = SampleStyleOverride{.marker_color = "nonsense", .hide_point_symbol = true};
    const ResolvedMarkerStyle r = resolve_sample_style(basalt, styles);
    EXPECT_EQ(r.marker_shape, "triangle_up");
    EXPECT_EQ(r.marker_color, "#2563eb");  // a bad override colour gives the default, not the category's
    EXPECT_FALSE(r.draw_line);
    EXPECT_FALSE(r.hide_point_symbol);

    GroupStyle hidden = deterministic_group_style("Basalt", 3);
    hidden.hide_point_symbol = true;
    Sample plain{.name = "c", .group = "Basalt"};
    EXPECT_TRUE(resolved_hide_point_symbol(plain, hidden));
    plain.style_override = SampleStyleOverride{.draw_line = false};
    EXPECT_FALSE(resolved_draw_line(plain, hidden));
    EXPECT_FALSE(resolved_hide_point_symbol(plain, hidden));
}

TEST(ResolveSampleStyle, LocalMapIsTheOnlySourceOfOverrides)
{
    auto scheme = std::make_shared<LegendScheme>();
    scheme->id = "s";
    scheme->category_styles["Basalt"] = deterministic_group_style("Basalt", 2);
    const LocalLegendStyleMap map(scheme);
    Sample s{.name = "a", .group = "Basalt"};
    s.style_override = SampleStyleOverride{.marker_shape = "star", .draw_line = false};
    // The sample's star and missing line are both ignored when a local map is passed; the square
    // and the line come from the scheme.
    const ResolvedMarkerStyle r = resolve_sample_style(s, &map);
    EXPECT_EQ(r, (ResolvedMarkerStyle{"square", "#16a34a", true, false}));
}

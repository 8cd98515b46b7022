#include <gtest/gtest.h>

#include "core/diagram/diagram_style.h"
#include "diagrams/stiff_labels.h"

using namespace varonite;

namespace {

const Rect CANVAS{0.0, 0.0, 864.0, 662.4};

RenderText label(const DiagramStyle& style, const QString& key, Point default_position, Rect canvas = CANVAS)
{
    return detail::movable_stiff_text({.diagram_style = style,
                                       .canvas_bounds = canvas,
                                       .key = key,
                                       .kind = "stiff_panel_title",
                                       .text = "W-1",
                                       .default_position = default_position,
                                       .color = "#111827",
                                       .font_family = "Arial",
                                       .font_size = 11.0});
}

}  // namespace

TEST(StiffLabels, Clamp)
{
    const struct {
        Point position;
        Rect bounds;
        Point expected;
    } cases[] = {
        {{10, 20}, CANVAS, {10, 20}},
        {{864, 0}, CANVAS, {864, 0}},           // on the edge
        {{-5, 700}, CANVAS, {0, 662.4}},        // left of and below
        {{5, 5}, {10, 10, 0, 0}, {10, 10}},    // inverted: left and top win
    };
    for (const auto& c : cases) EXPECT_EQ(clamped_stiff_label_position(c.position, c.bounds), c.expected);
}

TEST(StiffLabels, DraggingStoresOrRemovesOffsets)
{
    DiagramStyle style;
    style.tas_field_label_offsets.insert_or_assign("tas", PointOffset{1, 1});

    EXPECT_EQ(set_stiff_label_position(style, "a", {100, 100}, {130, 90}, CANVAS), (Point{130, 90}));
    EXPECT_EQ(style.stiff_label_offsets.at("a"), (PointOffset{30, -10}));

    // Beyond the right edge: the clamped position's offset.
    EXPECT_EQ(set_stiff_label_position(style, "a", {100, 100}, {2000, 100}, CANVAS), (Point{864, 100}));
    EXPECT_EQ(style.stiff_label_offsets.at("a"), (PointOffset{764, 0}));

    // Back onto the default (within 1e-9 on both axes) removes the key.
    set_stiff_label_position(style, "a", {100, 100}, {100 + 5e-10, 100 - 5e-10}, CANVAS);
    EXPECT_FALSE(style.stiff_label_offsets.contains("a"));
    set_stiff_label_position(style, "missing", {100, 100}, {100, 100}, CANVAS);  // no error

    // Within 1e-9 on one axis only: stored, tiny component included.
    set_stiff_label_position(style, "b", {100, 100}, {100 + 5e-10, 150}, CANVAS);
    EXPECT_NEAR(style.stiff_label_offsets.at("b").x, 5e-10, 1e-12);
    EXPECT_EQ(style.stiff_label_offsets.at("b").y, 50);

    reset_stiff_label_offsets(style);
    EXPECT_TRUE(style.stiff_label_offsets.empty());
    EXPECT_EQ(style.tas_field_label_offsets.at("tas"), (PointOffset{1, 1}));
}

TEST(StiffLabels, MovableTextAppliesTheClampedOffset)
{
    DiagramStyle style;
    style.stiff_label_offsets.insert_or_assign("a", PointOffset{300, 0});

    RenderText t = label(style, "a", {500, 100});
    EXPECT_EQ(t.position, (Point{800, 100}));
    EXPECT_EQ(t.manual_offset, (Point{300, 0}));
    EXPECT_EQ(t.role, STIFF_LABEL_ROLE);
    EXPECT_EQ(t.text_id, "a");
    EXPECT_TRUE(t.draggable);
    EXPECT_FALSE(t.bold);
    EXPECT_EQ(t.anchor, "center");
    EXPECT_EQ(t.default_position, (Point{500, 100}));

    // Another key gets no offset.
    EXPECT_EQ(label(style, "b", {500, 100}).manual_offset, (Point{0, 0}));

    // A smaller canvas holds the label back without shortening the stored offset.
    t = label(style, "a", {500, 100}, {0, 0, 600, 400});
    EXPECT_EQ(t.position, (Point{600, 100}));
    EXPECT_EQ(t.manual_offset, (Point{100, 0}));
    EXPECT_EQ(style.stiff_label_offsets.at("a"), (PointOffset{300, 0}));
    EXPECT_EQ(label(style, "a", {500, 100}).position, (Point{800, 100}));

    // A default outside the canvas is clamped onto it with no offset stored.
    t = label(style, "c", {-20, 700});
    EXPECT_EQ(t.position, (Point{0, 662.4}));
    EXPECT_EQ(t.manual_offset.x, 20);
}

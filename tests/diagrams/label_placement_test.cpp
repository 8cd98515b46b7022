#include <gtest/gtest.h>

#include "diagrams/label_placement.h"
#include "diagrams/text_metrics.h"
#include "platform/fonts.h"

#include <QFont>
#include <QRawFont>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace varonite;

namespace {

RenderText label(const QString& text, Point position, double rotation = 0.0)
{
    RenderText t;
    t.kind = QStringLiteral("field_label");
    t.text = text;
    t.position = position;
    t.font_size = 9.0;
    t.anchor = QStringLiteral("center");
    t.rotation = rotation;
    return t;
}

bool crosses_any(const RenderText& text, const std::vector<LabelSegment>& lines)
{
    for (const LabelSegment& line : lines)
        if (label_box_crosses(label_box(text), line)) return true;
    return false;
}

const Rect FRAME{0.0, 0.0, 400.0, 300.0};

}  // namespace

TEST(LabelBoxes, FollowTheTextsTurnAndTouchIsNoOverlap)
{
    // A word turned upright along a vertical line beside it is clear of the line; the
    // same word lying flat crosses it.
    const LabelSegment line{{100.0, 0.0}, {100.0, 300.0}};
    EXPECT_FALSE(label_box_crosses(label_box(label("Volcanic arc", {110.0, 150.0}, -90.0)), line));
    EXPECT_TRUE(label_box_crosses(label_box(label("Volcanic arc", {110.0, 150.0})), line));
    // Boxes that only share an edge do not overlap; a hair more and they do.
    const RenderText a = label("ab", {50.0, 50.0});
    const LabelBox corners = label_box(a);
    const Rect r{corners[0].x, corners[0].y, corners[2].x, corners[2].y};
    RenderText b = a;
    b.position.x += r.width();
    EXPECT_FALSE(label_boxes_overlap(label_box(a), label_box(b)));
    b.position.x -= 0.1;
    EXPECT_TRUE(label_boxes_overlap(label_box(a), label_box(b)));
    // A segment through two opposite corners passes through the inside.
    EXPECT_TRUE(label_box_crosses(label_box(a), {{r.left, r.top}, {r.right, r.bottom}}));
}

TEST(LabelPlacement, MovesOffLinesAndNeighboursWithinTheField)
{
    // A vertical field boundary through the label's asked position, and a second
    // label asked at the same point on the same side.
    const std::vector<LabelSegment> lines{{{200.0, 0.0}, {200.0, 300.0}}};
    std::vector<RenderText> texts{label("Sub-arkose", {190.0, 150.0}), label("Sub-litharenite", {190.0, 150.0})};
    const std::vector<LabelPlacementItem> items{{.text_index = 0}, {.text_index = 1}};
    const LabelPlacementResult result = place_labels(texts, items, lines, {.frame = FRAME});
    EXPECT_TRUE(result.numbered.empty());
    ASSERT_TRUE(result.crowded.empty());
    EXPECT_FALSE(crosses_any(texts[0], lines));
    EXPECT_FALSE(crosses_any(texts[1], lines));
    EXPECT_FALSE(label_boxes_overlap(label_box(texts[0]), label_box(texts[1])));
    // Both stay left of the boundary, in the field they name, at full size where room allows.
    EXPECT_LT(texts[0].position.x, 200.0);
    EXPECT_LT(texts[1].position.x, 200.0);
    EXPECT_EQ(texts[0].font_size, 9.0);
}

TEST(LabelPlacement, ShrinksThenNumbersAndKeysWhatDoesNotFit)
{
    // A narrow wedge between two lines: a short name fits once shrunk, a long one only
    // as a number, which the key then names.
    const std::vector<LabelSegment> lines{{{0.0, 100.0}, {400.0, 100.0}}, {{0.0, 114.0}, {400.0, 114.0}},
                                          {{180.0, 0.0}, {180.0, 300.0}}, {{220.0, 0.0}, {220.0, 300.0}}};
    std::vector<RenderText> texts{label("Quartz arenite", {200.0, 107.0}), label("Qa", {200.0, 50.0})};
    texts[1].font_size = 14.0;
    const std::vector<LabelPlacementItem> items{{.text_index = 0, .may_be_numbered = true},
                                                {.text_index = 1, .may_be_numbered = true}};
    const LabelPlacementResult result = place_labels(texts, items, lines, {.frame = FRAME, .first_number = 7});
    ASSERT_EQ(result.numbered.size(), 1u);
    EXPECT_EQ(result.numbered[0].item, 0u);
    EXPECT_EQ(texts[0].text, "7");
    EXPECT_GT(texts[0].position.y, 100.0);
    EXPECT_LT(texts[0].position.y, 114.0);
    EXPECT_FALSE(crosses_any(texts[0], lines));
    EXPECT_EQ(texts[1].text, "Qa");  // room enough above
    // The key finds the first free place from the top-left corner: above the wedge,
    // left of the first vertical line, clear of "Qa".
    RenderText like = label(QString(), {});
    like.kind = QStringLiteral("field_key");
    EXPECT_EQ(result.numbered[0].text_index, 0u);
    ASSERT_TRUE(add_label_key(texts, result, like, lines, {.frame = FRAME}));
    ASSERT_EQ(texts.size(), 3u);
    const RenderText* key = &texts[2];
    EXPECT_EQ(key->text, "7  Quartz arenite");
    EXPECT_EQ(key->kind, "field_key");
    EXPECT_EQ(key->anchor, "top_left");
    EXPECT_EQ(key->font_size, 9.0);
    const Rect key_box = render_text_bounds(*key);
    EXPECT_LE(key_box.right, 180.0);
    EXPECT_LE(key_box.bottom, 100.0);
    EXPECT_FALSE(crosses_any(*key, lines));
    EXPECT_FALSE(add_label_key(texts, {}, like, lines, {.frame = FRAME}));
    EXPECT_EQ(texts.size(), 3u);
    // With no room clear of the lines, the key still names the number: clear of the
    // texts, else in the frame's top-left corner at the floor size.
    std::vector<RenderText> cramped{label("7", {200.0, 107.0}), label("Qa", {200.0, 50.0})};
    const Rect small{150.0, 40.0, 250.0, 120.0};
    EXPECT_TRUE(add_label_key(cramped, result, like, lines, {.frame = small}));
    ASSERT_EQ(cramped.size(), 3u);
    EXPECT_EQ(cramped[0].text, "7");
    EXPECT_EQ(cramped[2].text, "7  Quartz arenite");
    const Rect cramped_box = render_text_bounds(cramped[2]);
    EXPECT_GE(cramped_box.left, small.left);
    EXPECT_GE(cramped_box.top, small.top);

    // Never below the floor: a name that fits nowhere and may not be numbered stays as
    // asked and is reported.
    std::vector<RenderText> crowded{label("Dacite", {60.0, 60.0}), label("Quartz arenite", {200.0, 107.0}),
                                    label("Trachyte", {300.0, 250.0})};
    const std::vector<LabelPlacementItem> all{{.text_index = 0}, {.text_index = 1}, {.text_index = 2}};
    const LabelPlacementResult left = place_labels(crowded, all, lines, {.frame = FRAME});
    EXPECT_EQ(left.crowded, (std::vector<std::size_t>{1}));
    ASSERT_EQ(crowded.size(), 3u);
    EXPECT_EQ(crowded[1].position, (Point{200.0, 107.0}));
    EXPECT_EQ(crowded[1].font_size, 9.0);
}

TEST(LabelPlacement, ANumberWithNoRoomInItsFieldStandsOutsideOnALeader)
{
    // A field 6 units square: not even a number fits inside.
    const std::vector<LabelSegment> lines{{{197.0, 147.0}, {203.0, 147.0}}, {{203.0, 147.0}, {203.0, 153.0}},
                                          {{203.0, 153.0}, {197.0, 153.0}}, {{197.0, 153.0}, {197.0, 147.0}}};
    std::vector<RenderText> texts{label("Quartz arenite", {200.0, 150.0})};
    const std::vector<LabelPlacementItem> items{{.text_index = 0, .may_be_numbered = true}};
    const LabelPlacementResult result = place_labels(texts, items, lines, {.frame = FRAME});
    ASSERT_EQ(result.numbered.size(), 1u);
    ASSERT_TRUE(result.numbered[0].leader);
    EXPECT_EQ(result.numbered[0].leader->start, (Point{200.0, 150.0}));
    EXPECT_EQ(texts[0].text, "1");
    EXPECT_FALSE(crosses_any(texts[0], lines));
    std::vector<RenderLine> drawn;
    add_label_leaders(drawn, result, RenderLine{.kind = QStringLiteral("leader"), .width = 0.5});
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].start, (Point{200.0, 150.0}));
    // The leader ends at the number's box.
    const Rect box = render_text_bounds(texts[0]);
    EXPECT_GE(drawn[0].end.x, box.left - 1.0 - 1e-9);
    EXPECT_LE(drawn[0].end.x, box.right + 1.0 + 1e-9);
    EXPECT_GE(drawn[0].end.y, box.top - 1.0 - 1e-9);
    EXPECT_LE(drawn[0].end.y, box.bottom + 1.0 + 1e-9);
}

TEST(LabelPlacement, HeldLabelsStayAndOthersGiveWay)
{
    std::vector<RenderText> texts{label("Dacite", {100.0, 100.0}), label("Rhyolite", {100.0, 100.0})};
    texts[0].default_position = Point{96.0, 100.0};
    texts[0].manual_offset = {4.0, 0.0};
    const std::vector<LabelPlacementItem> items{{.text_index = 0}, {.text_index = 1, .held = true}};
    place_labels(texts, items, {}, {.frame = FRAME});
    EXPECT_EQ(texts[1].position, (Point{100.0, 100.0}));
    EXPECT_NE(texts[0].position, (Point{100.0, 100.0}));
    EXPECT_FALSE(label_boxes_overlap(label_box(texts[0]), label_box(texts[1])));
    // The moved label keeps its default place; its offset is the whole way from there.
    EXPECT_EQ(texts[0].default_position, (Point{96.0, 100.0}));
    EXPECT_EQ(texts[0].manual_offset, (Point{texts[0].position.x - 96.0, texts[0].position.y - 100.0}));
}

TEST(LabelPlacement, ArrayLabelsSitBesideTheirTurnedLine)
{
    // A label turned along a diagonal line it was asked to sit on ends beside it,
    // still turned with it.
    const std::vector<LabelSegment> lines{{{0.0, 300.0}, {400.0, 0.0}}};
    std::vector<RenderText> texts{label("Volcanic arc array", {200.0, 150.0}, -36.8699)};
    const std::vector<LabelPlacementItem> items{{.text_index = 0, .stay_in_field = false}};
    const LabelPlacementResult result = place_labels(texts, items, lines, {.frame = FRAME});
    EXPECT_TRUE(result.crowded.empty());
    EXPECT_FALSE(crosses_any(texts[0], lines));
    EXPECT_DOUBLE_EQ(texts[0].rotation, -36.8699);
    EXPECT_EQ(texts[0].font_size, 9.0);
    // Close beside it: within a line height or two of where it was asked.
    EXPECT_LT(std::hypot(texts[0].position.x - 200.0, texts[0].position.y - 150.0), 30.0);
}

TEST(LabelPlacement, ItemsForKindsFlagTheDraggedOnes)
{
    std::vector<RenderText> texts{label("A", {}), label("B", {}), label("C", {})};
    texts[1].kind = QStringLiteral("vertex_label");
    texts[0].text_id = QStringLiteral("a");
    texts[2].text_id = QStringLiteral("c");
    PointOffsetMap offsets;
    offsets.insert_or_assign(QStringLiteral("c"), PointOffset{1.0, 2.0});
    const std::vector<LabelPlacementItem> items = label_items(
        texts, {{.kind = QStringLiteral("vertex_label")},
                {.kind = QStringLiteral("field_label"), .offsets = &offsets, .may_be_numbered = true}});
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].text_index, 1u);
    EXPECT_FALSE(items[0].may_be_numbered);
    EXPECT_EQ(items[1].text_index, 0u);
    EXPECT_FALSE(items[1].held);
    EXPECT_TRUE(items[2].held);
    EXPECT_TRUE(items[2].may_be_numbered);
    EXPECT_EQ(single_line_label(QStringLiteral("Quartz alkali-\nfeldspar syenite")),
              "Quartz alkali-feldspar syenite");
}

TEST(LabelPlacement, NamesOfOneKindShrinkTogether)
{
    // "Sub-litharenite" fits its narrow band only shrunk; "Quartz arenite" has room at
    // full size, yet takes the same size, and a name of another kind keeps its own.
    const std::vector<LabelSegment> lines{{{0.0, 100.0}, {400.0, 100.0}}, {{0.0, 112.0}, {400.0, 112.0}}};
    std::vector<RenderText> texts{label("Sub-litharenite", {200.0, 106.0}), label("Quartz arenite", {200.0, 50.0}),
                                  label("Q", {20.0, 20.0})};
    texts[2].kind = QStringLiteral("vertex_label");
    const std::vector<LabelPlacementItem> items{
        {.text_index = 0, .may_be_numbered = true}, {.text_index = 1, .may_be_numbered = true}, {.text_index = 2}};
    const LabelPlacementResult result = place_labels(texts, items, lines, {.frame = FRAME});
    EXPECT_TRUE(result.numbered.empty());
    EXPECT_EQ(texts[0].text, "Sub-litharenite");
    EXPECT_LT(texts[0].font_size, 9.0);
    EXPECT_GE(texts[0].font_size, 9.0 * 0.7);
    EXPECT_EQ(texts[1].font_size, texts[0].font_size);
    EXPECT_EQ(texts[2].font_size, 9.0);
    EXPECT_EQ(result.scale, texts[0].font_size / 9.0);
    EXPECT_FALSE(crosses_any(texts[0], lines));
    EXPECT_GT(texts[0].position.y, 100.0);
    EXPECT_LT(texts[0].position.y, 112.0);
    // Asked for one size, every label takes it.
    std::vector<RenderText> fixed{label("Dacite", {100.0, 50.0}), label("Rhyolite", {300.0, 50.0})};
    place_labels(fixed, std::vector<LabelPlacementItem>{{.text_index = 0}, {.text_index = 1}}, {},
                 {.frame = FRAME, .fixed_scale = 0.8});
    EXPECT_DOUBLE_EQ(fixed[0].font_size, 9.0 * 0.8);
    EXPECT_DOUBLE_EQ(fixed[1].font_size, 9.0 * 0.8);
}

TEST(LabelPlacement, AFieldNameIsNeverLeftOut)
{
    // Lines every few units across the whole frame: not even the number finds free
    // room, inside its field or out. It stands where the name was asked, and the key
    // names it.
    const Rect tight{150.0, 135.0, 250.0, 165.0};
    std::vector<LabelSegment> lines;
    for (double x = 150.0; x <= 250.0; x += 5.0) lines.push_back({{x, 135.0}, {x, 165.0}});
    for (double y = 135.0; y <= 165.0; y += 5.0) lines.push_back({{150.0, y}, {250.0, y}});
    std::vector<RenderText> texts{label("Quartz arenite", {197.5, 147.5})};
    const std::vector<LabelPlacementItem> items{{.text_index = 0, .may_be_numbered = true}};
    std::vector<RenderLine> drawn;
    const LabelPlacementResult result = place_numbered_field_labels(
        texts, drawn, items, lines, {.frame = tight},
        {.key_kind = QStringLiteral("field_key"), .font_family = QStringLiteral("Arial"), .font_size = 9.0});
    ASSERT_EQ(result.numbered.size(), 1u);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "1");
    EXPECT_EQ(texts[0].position, (Point{197.5, 147.5}));
    EXPECT_EQ(texts[1].kind, "field_key");
    EXPECT_EQ(texts[1].text, "1  Quartz arenite");
}

TEST(LabelPlacement, ALabelKeepsToItsOwnFrame)
{
    // Two panels side by side: a label asked at the shared edge stays in its panel.
    const Rect left{0.0, 0.0, 200.0, 300.0};
    const Rect right{200.0, 0.0, 400.0, 300.0};
    std::vector<RenderText> texts{label("Within-plate", {198.0, 150.0}), label("Volcanic arc", {202.0, 150.0})};
    const std::vector<LabelPlacementItem> items{{.text_index = 0, .frame = left}, {.text_index = 1, .frame = right}};
    const LabelPlacementResult result = place_labels(texts, items, {}, {.frame = FRAME});
    EXPECT_TRUE(result.crowded.empty());
    EXPECT_LE(label_box(texts[0])[1].x, left.right);
    EXPECT_GE(label_box(texts[1])[0].x, right.left);
}

// A box over one quarter of a marker covers a quarter of it, whichever quarter, upright
// or turned a little; a box over all of it covers all, one beside it none.
TEST(MarkerCover, ABoxOverOneQuarterCoversAQuarter)
{
    const LabelMarker marker{{100.0, 100.0}, 4.0};
    struct Case {
        const char* quarter;
        Rect box;
    };
    const Case cases[] = {
        {"top-right", {100.0, 90.0, 110.0, 100.0}},
        {"top-left", {90.0, 90.0, 100.0, 100.0}},
        {"bottom-right", {100.0, 100.0, 110.0, 110.0}},
        {"bottom-left", {90.0, 100.0, 100.0, 110.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quarter);
        const LabelBox upright{Point{c.box.left, c.box.top}, Point{c.box.right, c.box.top},
                               Point{c.box.right, c.box.bottom}, Point{c.box.left, c.box.bottom}};
        const double share = marker_cover(upright, marker);
        EXPECT_GT(share, 0.2);
        EXPECT_LT(share, 0.36);
        // The same box turned by a hair about the marker's centre asks the general road.
        LabelBox turned = upright;
        const double a = 1e-6;
        for (Point& p : turned) {
            const double dx = p.x - 100.0, dy = p.y - 100.0;
            p = {100.0 + dx * std::cos(a) - dy * std::sin(a), 100.0 + dx * std::sin(a) + dy * std::cos(a)};
        }
        EXPECT_NEAR(marker_cover(turned, marker), share, 0.1);
    }
    const LabelBox whole{Point{90.0, 90.0}, Point{110.0, 90.0}, Point{110.0, 110.0}, Point{90.0, 110.0}};
    EXPECT_EQ(marker_cover(whole, marker), 1.0);
    const LabelBox beside{Point{105.0, 90.0}, Point{120.0, 90.0}, Point{120.0, 110.0}, Point{105.0, 110.0}};
    EXPECT_EQ(marker_cover(beside, marker), 0.0);
    // The left half of a marker is half of it.
    const LabelBox left{Point{90.0, 90.0}, Point{100.0, 90.0}, Point{100.0, 110.0}, Point{90.0, 110.0}};
    EXPECT_NEAR(marker_cover(left, marker), 0.5, 0.08);
}

// A name's box is as wide as the letters the writers draw: the sum of the drawing
// family's advances, so capitals take their width and narrow letters theirs.
TEST(LabelBoxes, AreMeasuredWithTheDrawingFont)
{
    QFont font(sans_font_family());
    font.setPixelSize(1000);
    const QRawFont raw = QRawFont::fromFont(font);
    ASSERT_TRUE(raw.isValid());
    auto drawn = [&](const QString& text, double points) {
        const QList<quint32> glyphs = raw.glyphIndexesForString(text);
        double width = 0.0;
        for (const QPointF& advance : raw.advancesForGlyphIndexes(glyphs)) width += advance.x();
        return width / 1000.0 * points * CSS_PX_PER_POINT;
    };
    for (const char* name : {"WPG", "WPB", "MORB", "E-MORB", "IAT", "Sub-litharenite", "ill", "Tholeiite Series"}) {
        SCOPED_TRACE(name);
        const RenderText text = label(QString::fromLatin1(name), {200.0, 150.0});
        const LabelBox box = label_box(text);
        const double width = box[1].x - box[0].x;
        EXPECT_NEAR(width, drawn(text.text, text.font_size), 0.01 * width + 0.05);
    }
    // Capitals are wider than the average letter, narrow letters narrower.
    EXPECT_GT(drawn_text_width(u"MORB", 9.0), estimated_text_width(u"MORB", 9.0));
    EXPECT_LT(drawn_text_width(u"ill", 9.0), estimated_text_width(u"ill", 9.0));
    // The widest line of several; a bold name is wider.
    EXPECT_DOUBLE_EQ(drawn_text_width(u"Calc-alkaline\nSeries", 10.0), drawn_text_width(u"Calc-alkaline", 10.0));
    EXPECT_GT(drawn_text_width(u"Basalt", 10.0, true), drawn_text_width(u"Basalt", 10.0));
}

namespace {

// A square field whose centre is filled with markers, room left in one far corner.
struct CrowdedField {
    std::vector<LabelSegment> sides{{{0.0, 0.0}, {400.0, 0.0}},
                                    {{400.0, 0.0}, {400.0, 300.0}},
                                    {{400.0, 300.0}, {0.0, 300.0}},
                                    {{0.0, 300.0}, {0.0, 0.0}},
                                    // A second field beyond a divide, empty.
                                    {{300.0, 0.0}, {300.0, 300.0}}};
    std::vector<LabelMarker> markers;
    explicit CrowdedField(int step)
    {
        for (int y = 2; y < 300; y += step)
            for (int x = 2; x < 300; x += step) {
                // The corner at the top left is free.
                if (x < 120 && y < 50) continue;
                markers.push_back({{static_cast<double>(x), static_cast<double>(y)}, 3.0});
            }
    }
};

}  // namespace

// Over dense data a name looks over its whole field for free room, however far from
// where it was asked to stand, and takes it; it never crosses into the empty field
// beside it to avoid the data, nor touches a line.
TEST(LabelPlacement, ANameOverDenseDataFindsTheFreeRoomOfItsField)
{
    for (int step : {4, 6}) {
        SCOPED_TRACE(step);
        const CrowdedField field(step);
        std::vector<RenderText> texts{label("Calc-Alkaline", {150.0, 200.0})};
        const std::vector<LabelPlacementItem> items{{.text_index = 0}};
        place_labels(texts, items, field.sides, {.frame = FRAME, .markers = field.markers});
        const LabelBox box = label_box(texts[0]);
        double covered = 0.0;
        for (const LabelMarker& m : field.markers) covered += marker_cover(box, m);
        EXPECT_EQ(covered, 0.0) << texts[0].position.x << ", " << texts[0].position.y;
        EXPECT_LT(box[1].x, 300.0);
        EXPECT_FALSE(crosses_any(texts[0], field.sides));
        EXPECT_EQ(texts[0].halo_opacity, 1.0);
    }
}

// A quarter of a million markers are counted in slices side by side: the name still
// finds the free room, and keeps off the two rows of markers the list ends with across
// it, which the last slice files among the others' cells.
TEST(LabelPlacement, ANameOverAQuarterOfAMillionMarkersKeepsOffTheFewAmongThem)
{
    const CrowdedField field(1);
    std::vector<LabelMarker> markers;
    for (int copy = 0; copy < 3; ++copy) markers.insert(markers.end(), field.markers.begin(), field.markers.end());
    ASSERT_GT(markers.size(), 240000u);
    // A row along the free room's top and another near its foot.
    for (const double y : {8.0, 42.0})
        for (double x = 4.0; x < 120.0; x += 8.0) markers.push_back({{x, y}, 3.0});
    std::vector<RenderText> texts{label("Calc-Alkaline", {150.0, 200.0})};
    const std::vector<LabelPlacementItem> items{{.text_index = 0}};
    place_labels(texts, items, field.sides, {.frame = FRAME, .markers = markers});
    const LabelBox box = label_box(texts[0]);
    double covered = 0.0;
    for (const LabelMarker& m : markers) covered += marker_cover(box, m);
    EXPECT_EQ(covered, 0.0) << texts[0].position.x << ", " << texts[0].position.y;
    EXPECT_LT(box[1].x, 120.0);
    EXPECT_LT(box[2].y, 50.0);
}

// A name that names a point (a reference composition) stays beside it and does not
// roam its field, even over data.
TEST(LabelPlacement, ANameThatStaysNearDoesNotRoam)
{
    const CrowdedField field(4);
    std::vector<RenderText> texts{label("N-MORB", {150.0, 200.0})};
    const std::vector<LabelPlacementItem> items{{.text_index = 0, .stays_near = true}};
    place_labels(texts, items, field.sides, {.frame = FRAME, .markers = field.markers});
    EXPECT_LT(std::hypot(texts[0].position.x - 150.0, texts[0].position.y - 200.0), 60.0);
    EXPECT_LT(texts[0].halo_opacity, 1.0);
}

// The placer counts the markers under every part of a name's box, at the box's right
// and bottom edges too: markers under the last column or row of the cells a box
// reaches, markers just past those edges (within half a marker, as the raster counts),
// and markers of a grid that the box lies just beyond (their discs reaching into it),
// whether few (asked one by one) or many (counted in the raster), and for a turned box.
// Each case asks for the name at a dozen places 0.7 units apart, so that the edges fall
// in every part of the fine and the coarse cells; with room elsewhere, the name moves
// off the markers.
TEST(LabelPlacement, CountsTheMarkersUnderABoxsRightAndBottomEdges)
{
    const RenderText asked = label("Calc-Alkaline", {200.0, 150.0});
    enum class Where { Under, Past, Beyond };
    struct Case {
        const char* where;
        bool many;        // a block of markers the raster counts, else a few asked one by one
        Where at;         // inside the edge, just past it, or outside the box's other side
        bool bottom;      // along the bottom edge, else the right
        double rotation;  // of the name
    };
    const Case cases[] = {
        {"few under the right edge", false, Where::Under, false, 0.0},
        {"few under the bottom edge", false, Where::Under, true, 0.0},
        {"few beyond the grid's right", false, Where::Beyond, false, 0.0},
        {"few beyond the grid's foot", false, Where::Beyond, true, 0.0},
        {"many under the right edge", true, Where::Under, false, 0.0},
        {"many under the bottom edge", true, Where::Under, true, 0.0},
        {"many just past the right edge", true, Where::Past, false, 0.0},
        {"many just past the bottom edge", true, Where::Past, true, 0.0},
        {"many beyond the grid's right", true, Where::Beyond, false, 0.0},
        {"many beyond the grid's foot", true, Where::Beyond, true, 0.0},
        {"many under a turned box's right edge", true, Where::Under, false, -90.0},
        {"many under a turned box's bottom edge", true, Where::Under, true, -90.0},
        {"many just past a turned box's right edge", true, Where::Past, false, -90.0},
        {"many just past a turned box's bottom edge", true, Where::Past, true, -90.0},
    };
    for (const Case& c : cases)
        for (int shift = 0; shift < 12; ++shift) {
            SCOPED_TRACE(std::string(c.where) + ", shifted " + std::to_string(0.7 * shift));
            RenderText text = asked;
            text.rotation = c.rotation;
            (c.bottom ? text.position.y : text.position.x) += 0.7 * shift;
            const double halo = text_halo_width(text.font_size) / 2.0;
            const LabelBox box = grown_label_box(label_box(text), halo);
            double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
            for (const Point& p : box) {
                left = std::min(left, p.x);
                top = std::min(top, p.y);
                right = std::max(right, p.x);
                bottom = std::max(bottom, p.y);
            }
            const double radius = c.many ? 3.0 : 5.0;
            // A line of markers along the edge (close together, where many): inside it
            // by a unit, past it by a third of a marker, or outside the other side with
            // the discs reaching in.
            const double beyond = c.many ? 0.3 * radius : 2.0;
            auto across = [&](double inner, double outer_far, double outer_near) {
                return c.at == Where::Under ? inner : c.at == Where::Past ? outer_near : outer_far;
            };
            std::vector<LabelMarker> markers;
            const double step = c.many ? 0.2 : 8.0;
            if (c.bottom) {
                const double y = across(bottom - 1.0, top - beyond, bottom + 0.3 * radius);
                for (double x = left + 2.0; x <= right - 2.0; x += step) markers.push_back({{x, y}, radius});
            } else {
                const double x = across(right - 1.0, left - beyond, right + 0.3 * radius);
                for (double y = top + 1.0; y <= bottom - 1.0; y += step) markers.push_back({{x, y}, radius});
            }
            // Beyond the box the markers are the grid's last; elsewhere the grid reaches
            // across the frame.
            markers.push_back({{5.0, 5.0}, radius});
            if (c.at != Where::Beyond) markers.push_back({{395.0, 295.0}, radius});
            else if (!c.bottom) markers.push_back({{5.0, 295.0}, radius});
            std::vector<RenderText> texts{text};
            const std::vector<LabelPlacementItem> items{{.text_index = 0}};
            place_labels(texts, items, {}, {.frame = FRAME, .markers = markers});
            const LabelBox placed = grown_label_box(label_box(texts[0]), halo);
            if (c.many) {
                // Counted as the raster counts: no centre within half a marker of it.
                const LabelBox reach = grown_label_box(placed, 0.5 * radius);
                const auto under = std::ranges::count_if(markers, [&](const LabelMarker& m) {
                    return marker_cover(reach, {m.centre, 0.0}) > 0.0;
                });
                EXPECT_EQ(under, 0) << "at " << texts[0].position.x << ", " << texts[0].position.y;
            } else {
                double covered = 0.0;
                for (const LabelMarker& m : markers) covered += marker_cover(placed, m);
                EXPECT_EQ(covered, 0.0) << "at " << texts[0].position.x << ", " << texts[0].position.y;
            }
        }
}

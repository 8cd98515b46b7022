#include "diagrams/polygon_geometry.h"
#include "core/sample.h"
#include "diagrams/render_primitives.h"
#include "diagrams/text_metrics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

namespace varonite {
namespace {

void expect_points(const PointList& actual, const PointList& expected, double tolerance = 1e-12)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i].x, expected[i].x, tolerance) << "vertex " << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, tolerance) << "vertex " << i;
    }
}

TEST(ArrowHeadPolygon, HeadsOnTheFinalSegment)
{
    struct Case {
        PointList polyline;
        double size;
        PointList head;
    };
    const Case cases[] = {
        {{{0, 0}, {10, 0}}, 5.0, {{10, 0}, {5, 2.1}, {5, -2.1}}},
        {{{0, 0}, {0, 10}}, 5.0, {{0, 10}, {-2.1, 5}, {2.1, 5}}},
        {{{0, 0}, {10, 0}, {10, 0}}, 5.0, {{10, 0}, {5, 2.1}, {5, -2.1}}},  // trailing copies skipped
        {{{0, 0}, {10, 0}}, 1.0, {{10, 0}, {8, 0.84}, {8, -0.84}}},        // minimum head length 2
        {{{0, 0}, {3, 4}}, 10.0, {{3, 4}, {-6.36, -1.48}, {0.36, -6.52}}}, // reaches past the start
    };
    for (const Case& c : cases) expect_points(arrow_head_polygon(c.polyline, c.size), c.head, 1e-12);
}

TEST(ArrowHeadPolygon, NoHead)
{
    EXPECT_TRUE(arrow_head_polygon({}, 5.0).empty());
    EXPECT_TRUE(arrow_head_polygon({{1, 1}}, 5.0).empty());
    EXPECT_TRUE(arrow_head_polygon({{0, 0}, {10, 0}}, 0.0).empty());
    EXPECT_TRUE(arrow_head_polygon({{0, 0}, {10, 0}}, -3.0).empty());
    EXPECT_TRUE(arrow_head_polygon({{0, 0}, {10, 0}}, NAN).empty());
    EXPECT_TRUE(arrow_head_polygon({{2, 2}, {2, 2}, {2, 2}}, 5.0).empty());
    EXPECT_TRUE(arrow_head_polygon({{0, 0}, {1e-10, 0}}, 5.0).empty());
}

TEST(RenderRecords, DefaultsEqualityAndConsumerReadings)
{
    const RenderLine a{QStringLiteral("xy_grid"), {0, 0}, {1, 1}, QStringLiteral("#000000"), 1.0};
    const RenderLine b{QStringLiteral("xy_grid"), {0, 0}, {1, 1}, QStringLiteral("#000000"), 1.0};
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.line_style, "solid");
    EXPECT_EQ(a.opacity, 1.0);

    const RenderPolygon polygon{QString(), {{0, 0}, {1, 0}, {0, 1}}, QStringLiteral("#ff0000"), 0.5,
                                QStringLiteral("#000000"), 1.0, 0};
    EXPECT_TRUE(polygon.tooltip.isEmpty());
    EXPECT_EQ(polygon.kind, "polygon_annotation");
    EXPECT_EQ(polygon.border_style, "solid");
    EXPECT_EQ(polygon.fill_pattern, "none");
    EXPECT_EQ(polygon.fill_pattern_scale, 1.0);

    RenderImage image{QStringLiteral("template_image"), QStringLiteral("a.png"), {0, 0, 100, 100}};
    image.source_rect = Rect{0, 0, 10, 10};
    EXPECT_FALSE(image.crops());  // no source size
    image.source_size = std::pair{20, 20};
    EXPECT_TRUE(image.crops());
    image.source_rect = Rect{5, 0, 5, 10};
    EXPECT_FALSE(image.crops());  // zero crop width

    EXPECT_FALSE(line_style_dash_pattern(QStringLiteral("dash-dot")));
    EXPECT_EQ(line_style_dash_pattern(QStringLiteral("dashed")), (std::pair{8.0, 5.0}));
    EXPECT_EQ(line_style_dash_pattern(QStringLiteral("dotted")), (std::pair{2.0, 4.0}));
    EXPECT_EQ(normalized_fill_pattern(QStringLiteral(" Diagonal_Cross")), "diagonal_cross");
    EXPECT_EQ(normalized_fill_pattern(QStringLiteral("zigzag")), "none");
    EXPECT_EQ(normalized_fill_pattern_scale(9.0), 4.0);
    EXPECT_EQ(normalized_fill_pattern_scale(0.1), 0.5);
    EXPECT_EQ(normalized_fill_pattern_scale(NAN), 1.0);
    EXPECT_TRUE(is_legend_kind(QStringLiteral("legend_background")));
    EXPECT_FALSE(is_legend_kind(QStringLiteral("sample")));

    const RenderLegendEntry header = RenderLegendEntry::header(QStringLiteral("Volcanic"));
    EXPECT_TRUE(header.is_header());
    EXPECT_FALSE(header.fill_color || header.edge_color || header.shape || header.line_color || header.supergroup_label);
}

RenderText text_item(const QString& text, double size, const QString& anchor, double rotation = 0.0)
{
    RenderText item;
    item.kind = QStringLiteral("t");
    item.text = text;
    item.position = {100, 50};
    item.font_size = size;
    item.anchor = anchor;
    item.rotation = rotation;
    return item;
}

TEST(TextMetrics, EstimatedWidth)
{
    EXPECT_EQ(estimated_text_width(u"", 10.0), 0.0);
    EXPECT_EQ(estimated_text_width(u"ab", 10.0), 15.466666666666665);
    EXPECT_EQ(estimated_text_width(u"ab", 10.0, true), 16.394666666666666);
    EXPECT_EQ(estimated_text_width(u"abc\nde", 12.0), 27.839999999999996);
    EXPECT_EQ(estimated_text_width(u"a\r\nb", 10.0), 15.466666666666665);
    // Code points, not UTF-16 units: one astral character and one accented letter.
    EXPECT_EQ(estimated_text_width(QString::fromUtf8("\xF0\x9D\x90\x80\xC3\xA9"), 10.0), 15.466666666666665);
}

// A text cut to a width: whole when it fits; else the longest head that fits with
// its ellipsis, cut between code points (an astral letter is never split), without a
// space before the ellipsis, and never below its first letter.
TEST(TextMetrics, ElidedTextFitsItsWidth)
{
    const double size = 10.0;
    const QString astral = QString::fromUtf8("\xF0\x9D\x90\x80\xF0\x9D\x90\x81\xF0\x9D\x90\x82\xF0\x9D\x90\x83");
    struct Case {
        QString text;
        double width;
        QString expected;  // empty: any head that fits
    };
    const double ab = drawn_text_width(u"ab", size, false);
    for (const Case& c : {Case{"Pozo", 1000.0, "Pozo"}, Case{"", 0.0, ""}, Case{"W", 0.0, "W"},
                          Case{"Pozo profundo", 0.0, QStringLiteral("P\u2026")},
                          Case{"ab cd", drawn_text_width(QStringLiteral("ab \u2026"), size, false), QStringLiteral("ab\u2026")},
                          Case{"abcdef", ab + drawn_text_width(QStringLiteral("\u2026"), size, false) + 1e-9,
                               QStringLiteral("ab\u2026")},
                          Case{astral, drawn_text_width(astral, size, false) - 0.01, {}}}) {
        SCOPED_TRACE(c.text.toStdString());
        const QString cut = elided_text(c.text, c.width, size, false, drawn_text_width);
        if (!c.expected.isEmpty() || c.text.isEmpty()) {
            EXPECT_EQ(cut, c.expected);
        }
        if (cut == c.text) continue;
        EXPECT_TRUE(cut.endsWith(u'\u2026'));
        EXPECT_TRUE(c.text.startsWith(cut.chopped(1)));
        EXPECT_FALSE(cut.chopped(1).back().isHighSurrogate());
        if (cut.toUcs4().size() > 2) {
            EXPECT_LE(drawn_text_width(cut, size, false), c.width);
        }
    }
}

namespace {
// One unit a code point: the cases below read as the characters they keep.
double one_a_character(QStringView text, double, bool) { return double(text.toUcs4().size()); }
}  // namespace

// Texts cut short side by side never read alike: a cut that would read like another
// text keeps, after an ellipsis, the part from where it leaves that text, cut short
// itself when even that is too wide; texts that fit, or cuts already distinct, are
// left as elided_text gives them.
TEST(TextMetrics, CutsShortTextsSoThatNoTwoReadAlike)
{
    struct Case {
        QStringList texts;
        double room;
        QStringList expected;
    };
    const QString e = QStringLiteral("\u2026");
    const Case cases[] = {
        // Two wells that both cut to "Pozo profun…" keep their start and each its letter.
        {{"Pozo profundo A", "Pozo profundo B"}, 12.0, {"Pozo prof" + e + " A", "Pozo prof" + e + " B"}},
        // Distinct cuts stay as they are; a text that fits stays whole.
        {{"Pozo norte", "Pozo sur", "W-1"}, 7.0, {"Pozo n" + e, "Pozo s" + e, "W-1"}},
        // A difference far along, in a narrow room: the differing end, cut at its end.
        {{"Manantial 17 antiguo", "Manantial 17 nuevo"}, 6.0, {e + "anti" + e, e + "nuevo"}},
        // The difference inside a word: no space is added before it.
        {{"MuestraA1", "MuestraB1"}, 6.0, {"Mue" + e + "A1", "Mue" + e + "B1"}},
        // Two of three alike: those two keep what tells them apart, the third stays.
        {{"Río Tinto 1", "Río Tinto 2", "Río Odiel"}, 8.0, {"Río T" + e + " 1", "Río T" + e + " 2", "Río Odi" + e}},
        // The same name twice cannot be told apart: both as elided_text cuts them.
        {{"Pozo profundo", "Pozo profundo"}, 8.0, {"Pozo pr" + e, "Pozo pr" + e}},
        // A cut that a shorter name could stand behind keeps its last words: the
        // differing middle is left out, not the end.
        {{"Pozo profundo A", "Pozo profundo B", "Pozo profundo Estancia San Martín 2023-07 A",
          "Pozo profundo Estancia San Martín 2023-07 B", "Manantial termal Quebrada del Toro norte"},
         20.0,
         {"Pozo profundo A", "Pozo profundo B", "Pozo profundo Est" + e + " A", "Pozo profundo Est" + e + " B",
          "Manantial termal Qu" + e}},
        {{"Pozo profundo A", "Pozo profundo B", "Pozo profundo Estancia San Martín 2023-07 A",
          "Pozo profundo Estancia San Martín 2023-07 B", "Manantial termal Quebrada del Toro norte"},
         14.0,
         {"Po" + e + " profundo A", "Po" + e + " profundo B", "Poz" + e + " 2023-07 A", "Poz" + e + " 2023-07 B",
          "Manantial ter" + e}},
        // A name shown whole that a cut could stand for: the cut keeps what the whole lacks.
        {{"Río Tinto", "Río Tinto 2"}, 9.0, {"Río Tinto", "Río Ti" + e + " 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.texts.join(u'|').toStdString());
        const std::vector<double> rooms(std::size_t(c.texts.size()), c.room);
        const QStringList shown = distinct_elided_texts(c.texts, rooms, 10.0, false, one_a_character);
        EXPECT_EQ(shown, c.expected);
        for (const QString& text : shown) EXPECT_LE(one_a_character(text, 10.0, false), c.room) << text.toStdString();
    }
}

TEST(TextMetrics, BoundsForEachAnchor)
{
    struct Case {
        const char* anchor;
        Rect bounds;
    };
    const Case cases[] = {
        {"center", {92.26666666666667, 42.0, 107.73333333333333, 58.0}},
        {"top", {92.26666666666667, 50, 107.73333333333333, 66.0}},
        {"top_left", {100, 50, 115.46666666666667, 66.0}},
        {"right", {84.53333333333333, 42.0, 100, 58.0}},
        {"start", {100, 42.0, 115.46666666666667, 58.0}},
        {"left", {100, 42.0, 115.46666666666667, 58.0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(render_text_bounds(text_item("ab", 10.0, c.anchor)), c.bounds) << c.anchor;
    }
    EXPECT_EQ(render_text_bounds(text_item("ab\ncd", 10.0, "start")), (Rect{100, 34.0, 115.46666666666667, 66.0}));
    EXPECT_EQ(render_text_bounds(text_item("", 10.0, "start")).height(), 16.0);
    EXPECT_EQ(render_text_bounds(text_item("ab", 0.0, "center")), (Rect{100, 50, 100, 50}));
    // A given position replaces the item's own.
    const Rect moved = render_text_bounds(text_item("ab", 10.0, "top_left"), Point{0, 0});
    EXPECT_EQ(moved.left, 0.0);
    EXPECT_EQ(moved.top, 0.0);
    EXPECT_NEAR(moved.right, 15.466666666666667, 1e-12);
    EXPECT_NEAR(moved.bottom, 16.0, 1e-12);
    for (double rotation : {90.0, -90.0}) {
        const Rect turned = render_text_bounds(text_item("ab", 10.0, "center", rotation));
        EXPECT_NEAR(turned.left, 92.0, 1e-12);
        EXPECT_NEAR(turned.top, 42.266666666666666, 1e-12);
        EXPECT_NEAR(turned.right, 108.0, 1e-12);
        EXPECT_NEAR(turned.bottom, 57.733333333333334, 1e-12);
    }
}

TEST(TextMetrics, ClampKeepsTheWholeBoxOnTheCanvas)
{
    struct Case {
        const char* anchor;
        double rotation;
        Rect canvas;
        Point desired;
        Point expected;
    };
    const Case cases[] = {
        {"center", 0, {0, 0, 200, 100}, {5, 50}, {7.7333333333333325, 50.0}},
        {"center", 0, {0, 0, 200, 100}, {198, 99}, {192.26666666666668, 92.0}},
        {"center", 0, {0, 0, 200, 100}, {50, 50}, {50.0, 50.0}},
        {"top", 0, {0, 0, 200, 100}, {100, 95}, {100.0, 84.0}},
        {"start", 90, {0, 0, 200, 100}, {5, 2}, {8.0, 2.0}},
        {"center", 0, {0, 0, 10, 100}, {3, 50}, {5.0, 50.0}},    // wider than the canvas: centred
        {"center", 0, {0, 0, 200, 10}, {100, 50}, {100.0, 5.0}}, // taller than the canvas: centred
    };
    for (const Case& c : cases) {
        const Point p = clamp_render_text_position(text_item("ab", 10.0, c.anchor, c.rotation), c.desired, c.canvas);
        EXPECT_NEAR(p.x, c.expected.x, 1e-12) << c.anchor;
        EXPECT_NEAR(p.y, c.expected.y, 1e-12) << c.anchor;
    }
}

TEST(PointInPolygon, HalfOpenEvenOddRule)
{
    const PointList square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const PointList variants[] = {
        square,
        {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}},
        {{0, 10}, {10, 10}, {10, 0}, {0, 0}},
        {{10, 10}, {0, 10}, {0, 0}, {10, 0}},
    };
    const std::pair<Point, bool> square_cases[] = {
        {{5, 5}, true},   {{0, 5}, true},   {{10, 5}, false}, {{5, 0}, true},  {{5, 10}, false},
        {{0, 0}, true},   {{10, 0}, false}, {{10, 10}, false}, {{0, 10}, false}, {{-1, 5}, false},
        {{11, 5}, false},
    };
    for (const PointList& polygon : variants) {
        for (const auto& [point, inside] : square_cases) {
            EXPECT_EQ(point_in_polygon(point, polygon), inside) << point.x << "," << point.y;
        }
    }
    const PointList triangle{{0, 0}, {10, 0}, {5, 10}};
    EXPECT_TRUE(point_in_polygon({2.5, 5}, triangle));
    EXPECT_FALSE(point_in_polygon({7.5, 5}, triangle));
    EXPECT_FALSE(point_in_polygon({5, 10}, triangle));
    EXPECT_TRUE(point_in_polygon({5, 0}, triangle));

    const PointList bow_tie{{0, 0}, {10, 10}, {10, 0}, {0, 10}};
    EXPECT_TRUE(point_in_polygon({2, 5}, bow_tie));
    EXPECT_TRUE(point_in_polygon({8, 5}, bow_tie));
    EXPECT_FALSE(point_in_polygon({5, 2}, bow_tie));
    EXPECT_FALSE(point_in_polygon({5, 8}, bow_tie));

    PointList star;
    for (int i = 0; i < 5; ++i) {
        const double angle = -M_PI / 2 + (i * 2) % 5 * 2 * M_PI / 5;
        star.push_back({100 * std::cos(angle), 100 * std::sin(angle)});
    }
    EXPECT_FALSE(point_in_polygon({0, 0}, star));
    EXPECT_TRUE(point_in_polygon({0, -90}, star));

    EXPECT_FALSE(point_in_polygon({0, 0}, {{-1, -1}, {1, 1}}));
    EXPECT_FALSE(point_in_polygon({0, 0}, {}));
}


RenderPoint listed_point(const QString& kind, Point position, const QString& fill, double radius, bool selected,
                         const QString& id, const QString& tooltip)
{
    return RenderPoint{.kind = kind, .sample_id = id, .position = position, .radius = radius, .fill_color = fill,
                       .edge_color = QStringLiteral("#000000"), .edge_width = 0.5, .shape = QStringLiteral("circle"),
                       .selected = selected, .tooltip = tooltip};
}

// Every point reads back exactly as given, whether its look is shared with others,
// differs in one field only, carries NaN, or has no texts; field reads agree.
TEST(RenderPointList, PointsReadBackAsGiven)
{
    const double nan = std::nan("");
    const std::vector<RenderPoint> given = {
        listed_point("legend_marker", {1, 2}, "#ff0000", 4.0, false, "", ""),
        listed_point("sample", {3, 4}, "#ff0000", 4.0, false, "a", "A"),
        listed_point("sample", {5, 6}, "#ff0000", 4.0, false, "b", "B"),
        listed_point("sample", {7, 8}, "#ff0000", 4.0, true, "c", ""),  // selected: a look of its own
        listed_point("sample", {9, 10}, "#00ff00", 4.0, false, "d", "D"),
        listed_point("sample", {11, 12}, "#ff0000", nan, false, "e", "E"),
        listed_point("sample", {13, 14}, "#ff0000", nan, false, "f", "F"),
        listed_point("sample", {15, 16}, "#ff0000", -0.0, false, "g", "G"),
        listed_point("sample", {17, 18}, "#ff0000", 0.0, false, "h", "H"),
        listed_point("legend_marker", {19, 20}, "#ff0000", 4.0, false, "", ""),
    };
    const RenderPointList list(given);
    ASSERT_EQ(list.size(), given.size());
    std::size_t read = 0;
    for (const RenderPoint& point : list) {
        const RenderPoint& expected = given[read];
        EXPECT_EQ(point.kind, expected.kind) << read;
        EXPECT_EQ(point.position, expected.position) << read;
        EXPECT_EQ(point.fill_color, expected.fill_color) << read;
        EXPECT_EQ(point.selected, expected.selected) << read;
        EXPECT_EQ(point.sample_id, expected.sample_id) << read;
        EXPECT_EQ(point.tooltip, expected.tooltip) << read;
        EXPECT_EQ(std::signbit(point.radius), std::signbit(expected.radius)) << read;
        EXPECT_EQ(std::isnan(point.radius), std::isnan(expected.radius)) << read;
        EXPECT_EQ(list.position(read), expected.position) << read;
        EXPECT_EQ(list.kind(read), expected.kind) << read;
        EXPECT_EQ(list.sample_id(read), expected.sample_id) << read;
        EXPECT_TRUE(list.look(read).tooltip.isEmpty()) << read;
        ++read;
    }
    EXPECT_EQ(read, given.size());
    EXPECT_EQ(list.values().size(), given.size());
    EXPECT_EQ(list[1], given[1]);
    EXPECT_EQ(list.back(), given.back());
    EXPECT_THROW(list.at(given.size()), std::out_of_range);

    // Equal lists compare equal (point by point, as RenderPoint does: NaN is never
    // equal); one changed point makes them differ.
    const std::vector<RenderPoint> finite(given.begin(), given.begin() + 5);
    const RenderPointList same(finite);
    RenderPointList other(finite);
    EXPECT_TRUE(other == same);
    EXPECT_FALSE(RenderPointList(given) == list);
    other.set(2, listed_point("sample", {5, 6}, "#ff0000", 4.0, true, "b", "B"));
    EXPECT_FALSE(other == same);
    EXPECT_TRUE(other[2].selected);
    EXPECT_EQ(other[2].tooltip, "B");
    other.set_tooltip(0, QStringLiteral("legend"));
    EXPECT_EQ(other[0].tooltip, "legend");
    EXPECT_EQ(other[1].tooltip, "A");
}

struct NumberedTooltips final : PointTooltipSource {
    QString tooltip(std::uint32_t key) const override { return QStringLiteral("made ") + QString::number(key); }
};

// A point that keeps a key has its tooltip made when read, also after the list is
// copied or appended elsewhere; setting a text replaces the made one.
TEST(RenderPointList, MadeTooltipsAreWrittenWhenRead)
{
    RenderPointList list;
    auto source = std::make_shared<NumberedTooltips>();
    list.set_tooltip_source(source);
    list.push_back(listed_point("sample", {1, 1}, "#ff0000", 4.0, false, "a", "ignored"), 7);
    list.push_back(listed_point("legend_marker", {2, 2}, "#ff0000", 4.0, false, "", "own"));
    list.push_back(listed_point("sample", {3, 3}, "#ff0000", 4.0, false, "b", ""), 9);
    EXPECT_EQ(list[0].tooltip, "made 7");
    EXPECT_EQ(list[1].tooltip, "own");
    EXPECT_EQ(list.tooltip(2), "made 9");

    RenderPointList appended;
    appended.push_back(listed_point("legend_marker", {0, 0}, "#ff0000", 4.0, false, "", "first"));
    append_all(appended, list);
    ASSERT_EQ(appended.size(), 4u);
    EXPECT_EQ(appended[0].tooltip, "first");
    EXPECT_EQ(appended[1].tooltip, "made 7");
    EXPECT_EQ(appended[2].tooltip, "own");
    EXPECT_EQ(appended[3].tooltip, "made 9");

    const RenderPointList copy = list;
    EXPECT_TRUE(copy == list);
    list.set_tooltip(0, QStringLiteral("set"));
    EXPECT_EQ(list[0].tooltip, "set");
    EXPECT_EQ(copy[0].tooltip, "made 7");
}

// A point pushed for its sample reads the sample's id (and its name as tooltip, unless a
// key makes the tooltip) whether the list refers to the samples or holds copies; both
// lists read alike, keep reading after the caller's samples are gone, and a point set
// or given a tooltip afterwards holds its own texts.
TEST(RenderPointList, PointsOfSamplesReadTheirSamples)
{
    auto samples = std::make_shared<std::vector<SamplePtr>>();
    for (const char* name : {"first", "second"}) {
        auto sample = std::make_shared<Sample>();
        sample->name = QString::fromUtf8(name);
        samples->push_back(sample);
    }
    const QString first_id = (*samples)[0]->sample_id;
    const QString second_id = (*samples)[1]->sample_id;
    auto build = [&](bool refer) {
        RenderPointList list;
        if (refer) list.refer_to_samples(samples);
        list.set_tooltip_source(std::make_shared<NumberedTooltips>());
        list.push_back(listed_point("legend_marker", {0, 0}, "#ff0000", 4.0, false, "", "legend"));
        const RenderPoint look = listed_point("sample", {}, "#00ff00", 4.0, false, "", "");
        list.push_back(Point{1, 1}, list.look_of(look), *(*samples)[0]);
        list.push_back(listed_point("sample", {2, 2}, "#00ff00", 4.0, true, "", ""), *(*samples)[1]);
        list.push_back(listed_point("sample", {3, 3}, "#00ff00", 4.0, false, "", ""), 5, *(*samples)[1]);
        return list;
    };
    RenderPointList referring = build(true);
    const RenderPointList holding = build(false);
    samples.reset();
    for (const RenderPointList* list : {static_cast<const RenderPointList*>(&referring), &holding}) {
        ASSERT_EQ(list->size(), 4u);
        EXPECT_EQ((*list)[0].tooltip, "legend");
        EXPECT_TRUE(list->sample_id(0).isEmpty());
        EXPECT_EQ(list->sample_id(1), first_id);
        EXPECT_EQ((*list)[1].tooltip, "first");
        EXPECT_EQ((*list)[1].position, (Point{1, 1}));
        EXPECT_EQ((*list)[2].sample_id, second_id);
        EXPECT_EQ((*list)[2].tooltip, "second");
        EXPECT_TRUE((*list)[2].selected);
        EXPECT_EQ((*list)[3].sample_id, second_id);
        EXPECT_EQ((*list)[3].tooltip, "made 5");
    }
    EXPECT_TRUE(referring == holding);

    referring.set_tooltip(1, QStringLiteral("own"));
    EXPECT_EQ(referring[1].tooltip, "own");
    EXPECT_EQ(referring.sample_id(1), first_id);
    referring.set(2, listed_point("sample", {4, 4}, "#00ff00", 4.0, false, "other", "text"));
    EXPECT_EQ(referring[2].sample_id, "other");
    EXPECT_EQ(referring[2].tooltip, "text");
    EXPECT_EQ(referring[3].sample_id, second_id);
}

}  // namespace
}  // namespace varonite

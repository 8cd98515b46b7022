/*
 * Pins down how an AFM diagram is turned into display lists: the style record and its stored form,
 * the triangle geometry, field labels, side ticks, drawing order, warnings and the omission texts.
 * Small builders make a diagram and samples, the render call returns lists of lines, polylines,
 * polygons, texts and points, and the tests compare these with numbers worked out for the default
 * 864 by 662.4 canvas. Many checks go by index, so the order in which the renderer fills its lists
 * is part of what is tested. Scene y grows downwards, so "up" means a smaller y. Helper functions
 * such as the tick and label builders are also called directly, to reach inputs that the renderer
 * would clamp first.
 */
#include <gtest/gtest.h>

#include "core/diagram/diagram.h"
#include "core/errors.h"
#include "core/style_fields.h"
#include "core/style_fields_table.h"
#include "diagrams/afm_geometry.h"
#include "diagrams/afm_rendering.h"
#include "diagrams/afm_style_fields.h"
#include "diagrams/axis_titles.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace varonite;

namespace {

// Serves two purposes here: it marks an oxide as absent in the sample builder, and it is a bad
// number fed to the style and tick code.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

// The legend is switched off because it would add its own texts, lines and markers and could widen
// the canvas. Tests that need it switch it on again.
Diagram afm_diagram()
{
    Diagram d(DiagramFields{.id = "afm", .diagram_type = "AFM"});
    d.diagram_style().axis_title_font_size = 16.0;
    d.diagram_style().show_legend = false;
    return d;
}

// NaN leaves an oxide out.
SamplePtr afm_sample(const QString& id, double na2o, double k2o, double feo, double mgo, double sio2 = NaN,
                     const QString& group = {})
{
    Sample s;
    s.sample_id = id;
    s.name = "S" + id;
    s.group = group;
    const std::pair<const char*, double> values[] = {
        {"Na2O", na2o}, {"K2O", k2o}, {"FeO", feo}, {"MgO", mgo}, {"SiO2", sio2}};
    // A NaN oxide gets no key at all, so the code under test meets a missing entry and not a
    // stored NaN.
    for (const auto& [key, value] : values)
        if (!std::isnan(value)) s.chemistry.insert_or_assign(QString::fromLatin1(key), value);
    return make_sample(std::move(s));
}

void expect_point_near(Point actual, Point expected, double tolerance = 1e-9)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

// Works for any display list whose items have a kind, and keeps the list order so that orders can
// be compared as string lists.
template <typename T>
QStringList kinds(const std::vector<T>& items)
{
    QStringList out;
    for (const T& item : items) out << item.kind;
    return out;
}

// The corners come in the order A (lower left), F (top), M (lower right). They sit at 13, 50 and
// 87 percent of the width and at 92 and 8 percent of the height: 0.13 × 864 = 112.32 and 0.92 ×
// 662.4 = 609.408.
const std::array<Point, 3> DEFAULT_TRIANGLE = triangle_vertices(864.0, 662.4);

// A style derived from AfmStyle, as the Piper and QAPF styles are.
struct DerivedTernaryStyle : AfmStyle {
    double extra_width = 3.0;
    // Without this, the inherited operator would be used and two styles differing only in
    // extra_width would compare equal.
    bool operator==(const DerivedTernaryStyle& o) const
    {
        return AfmStyle::operator==(o) && extra_width == o.extra_width;
    }
};

// The overload is picked by the pointer's type and the pointer is never read, so null is a fine
// argument. The table is built on the first call and kept until the program ends, which keeps the
// returned reference valid.
const StyleFamily& style_family(const DerivedTernaryStyle*)
{
    static const auto* table = [] {
        auto* t = new StyleFieldTable<DerivedTernaryStyle>(QStringLiteral("DerivedTernaryStyle"), false);
        // The shared fields go in before the extra one, so the derived table starts with the same
        // fields as the plain style.
        add_afm_style_fields(*t);
        t->number("extra_width", &DerivedTernaryStyle::extra_width);
        return t;
    }();
    return *table;
}

}  // namespace

// ---- Style ---------------------------------------------------------------------------

TEST(AfmStyle, DefaultsAndFieldTableOrder)
{
    const AfmStyle style;
    EXPECT_FALSE(style.diagram_style);
    EXPECT_EQ(style, AfmStyle{});
    EXPECT_EQ(style.field_label_font_size, 14.0);
    EXPECT_EQ(style.side_tick_length, 10.0);
    EXPECT_EQ(style.side_tick_width, 1.2);
    EXPECT_EQ(style.side_tick_spacing_percent, 10.0);
    EXPECT_TRUE(style.show_irvine_baragar_line);
    EXPECT_EQ(style.irvine_baragar_line_color, "#d81b60");
    // Seventeen names, compared in order: a field moved or inserted in the table fails this even
    // if nothing else changes.
    const QStringList expected{"diagram_style",
                               "axis_color",
                               "text_color",
                               "font_family",
                               "vertex_label_font_size",
                               "field_boundary_line_width",
                               "sample_color",
                               "sample_edge_color",
                               "sample_shape",
                               "show_irvine_baragar_line",
                               "irvine_baragar_line_color",
                               "irvine_baragar_line_width",
                               "plot_subalkaline_samples_only",
                               "field_label_font_size",
                               "side_tick_length",
                               "side_tick_width",
                               "side_tick_spacing_percent"};
    EXPECT_EQ(style_family(static_cast<const AfmStyle*>(nullptr)).field_names(), expected);
    // The addresses are compared: the lookup by name must hand out the very same table as the
    // typed overload, not an equal one.
    EXPECT_EQ(find_style_family(u"AfmStyle"), &style_family(static_cast<const AfmStyle*>(nullptr)));
}

TEST(AfmStyle, StoredFormRoundTripsAndReadsTheOlderWidthKey)
{
    AfmStyle style;
    style.diagram_style = std::make_shared<DiagramStyle>();
    style.side_tick_spacing_percent = 2.5;
    style.plot_subalkaline_samples_only = true;
    const Record stored = style.to_dict();
    EXPECT_FALSE(stored.contains("diagram_style"));
    // The table has 17 fields, and the shared diagram style is not written, which leaves 16.
    EXPECT_EQ(stored.size(), 16u);
    AfmStyle back = AfmStyle::from_dict(stored);
    EXPECT_FALSE(back.diagram_style);
    // The stored form drops the shared diagram style, so it is put back by hand before the two
    // records are compared.
    back.diagram_style = style.diagram_style;
    EXPECT_EQ(back, style);

    // The older key is read only when the new one is absent.
    EXPECT_EQ(AfmStyle::from_dict(Record{{"triangle_line_width", 3.0}}).field_boundary_line_width, 3.0);
    // With both keys present the newer one wins whatever their order: 2.0 is read and 3.0 is
    // ignored.
    EXPECT_EQ(AfmStyle::from_dict(Record{{"triangle_line_width", 3.0}, {"field_boundary_line_width", 2.0}})
                  .field_boundary_line_width,
              2.0);
    // An unreadable or non-finite entry keeps its default; the others are read.
    const AfmStyle partial = AfmStyle::from_dict(
        Record{{"side_tick_length", "long"}, {"side_tick_width", NaN}, {"axis_color", "#ff0000"}});
    EXPECT_EQ(partial.side_tick_length, 10.0);
    EXPECT_EQ(partial.side_tick_width, 1.2);
    EXPECT_EQ(partial.axis_color, "#ff0000");
    // A bad entry inside a record falls back to its default, but input that is no record at all
    // raises.
    EXPECT_THROW(AfmStyle::from_dict(Record::array()), NotARecordError);
}

TEST(TernaryStyle, ChangedCopyKeepsItsKindAndSharedDiagramStyle)
{
    DerivedTernaryStyle derived;
    derived.diagram_style = std::make_shared<DiagramStyle>();
    derived.extra_width = 7.0;
    const TernaryStyle style(derived);
    // The unknown name is skipped without an error and does not stop the known field from being
    // set. The change is made in a new object.
    const TernaryStyle changed = style.with_fields({{"side_tick_spacing_percent", 2.5}, {"no_such_field", 1.0}});
    ASSERT_NE(changed.as<DerivedTernaryStyle>(), nullptr);
    EXPECT_EQ(changed.as<DerivedTernaryStyle>()->extra_width, 7.0);
    EXPECT_EQ(changed->side_tick_spacing_percent, 2.5);
    EXPECT_EQ(style->side_tick_spacing_percent, 10.0);  // the original is unchanged
    // The pointer is compared: the changed copy shares the diagram style with its source, so a
    // later edit of that style is seen through both.
    EXPECT_EQ(changed->diagram_style.get(), derived.diagram_style.get());
    // The cast asks for the exact kind. A derived style does not answer as its base, although it
    // can still be read through the arrow.
    EXPECT_EQ(changed.as<AfmStyle>(), nullptr);

    // A record of another kind is not taken over.
    const TernaryStyle plain = TernaryStyle(AfmStyle{}).with_any(changed.any());
    // The plain style stays as it was, with a spacing of 10 and not the 2.5 of the record offered
    // to it.
    EXPECT_EQ(plain.as<DerivedTernaryStyle>(), nullptr);
    EXPECT_EQ(plain->side_tick_spacing_percent, 10.0);
}

// ---- Geometry ------------------------------------------------------------------------

TEST(AfmGeometry, DividingLineTable)
{
    // The length is asserted, not just expected, because the loop and the front and back reads
    // depend on a filled table.
    ASSERT_EQ(AFM_IRVINE_BARAGAR_1971_LINE.size(), 18u);
    EXPECT_EQ(AFM_IRVINE_BARAGAR_1971_LINE.front(), (AfmPoint{62.1, 32.9, 5.0}));
    EXPECT_EQ(AFM_IRVINE_BARAGAR_1971_LINE.back(), (AfmPoint{12.3, 31.7, 56.0}));
    for (std::size_t i = 0; i < AFM_IRVINE_BARAGAR_1971_LINE.size(); ++i) {
        const AfmPoint& p = AFM_IRVINE_BARAGAR_1971_LINE[i];
        EXPECT_NEAR(p.a + p.f + p.m, 100.0, 1e-9);
        // M rises by 3 per row, from 5 to 5 + 3 × 17 = 56. These are small whole numbers, which a
        // double holds exactly, so no tolerance is needed; the sum above does need one, as its
        // parts have decimals.
        EXPECT_EQ(p.m, 5.0 + 3.0 * static_cast<double>(i));
    }
}

TEST(AfmRenderer, DefaultFigureGeometryAndTitles)
{
    const RenderedAfmDiagram r = render_afm_diagram(afm_diagram());
    expect_point_near(r.triangle_vertices[0], {112.32, 609.408});
    expect_point_near(r.triangle_vertices[1], {432.0, 52.992});
    expect_point_near(r.triangle_vertices[2], {751.68, 609.408});
    // The plot area is the box around the triangle: left and right come from A and M, the top from
    // F.
    EXPECT_NEAR(r.plot_area.left, 112.32, 1e-9);
    EXPECT_NEAR(r.plot_area.top, 52.992, 1e-9);
    EXPECT_NEAR(r.plot_area.right, 751.68, 1e-9);
    EXPECT_NEAR(r.plot_area.bottom, 609.408, 1e-9);
    EXPECT_EQ(r.original_diagram_canvas_bounds, (Rect{0.0, 0.0, 864.0, 662.4}));
    // The two are the same rectangle even when a legend or another item has made the canvas larger
    // than the original figure.
    EXPECT_EQ(r.canvas_bounds(), r.extended_canvas_bounds);

    ASSERT_GE(r.texts.size(), 5u);
    const QString keys[] = {AFM_A_TITLE, AFM_F_TITLE, AFM_M_TITLE};
    // The titles stand outside the corners. F is moved 15.2 straight up (52.992 - 15.2 = 37.792);
    // A and M are moved 15.2 outwards and 12.92 down.
    const Point title_positions[] = {{97.12, 622.328}, {432.0, 37.792}, {766.88, 622.328}};
    for (int i = 0; i < 3; ++i) {
        const RenderText& t = r.texts[static_cast<std::size_t>(i)];
        EXPECT_EQ(t.text_id, keys[i]);
        EXPECT_EQ(t.kind, "afm_vertex_label");
        EXPECT_EQ(t.role, AXIS_TITLE_ROLE);
        EXPECT_TRUE(t.bold);
        EXPECT_EQ(t.font_size, 16.0);
        expect_point_near(t.position, title_positions[i]);
    }
    EXPECT_EQ(r.texts[3].text, "Tholeiitic");
    EXPECT_EQ(r.texts[4].text, "Calc-Alkaline");
    // "Tholeiitic" stands above the dividing line, in the Fe-rich field it names, where
    // it has room as asked.
    expect_point_near(r.texts[3].position, {387.2448, 264.43008}, 1e-6);
    expect_point_near(*r.texts[3].default_position, {387.2448, 264.43008});
    // This spot is A 52, F 20, M 28 in the triangle: y = 609.408 - 0.20 × 556.416 = 498.1248. The
    // other label stands at A 26, F 62, M 12.
    expect_point_near(r.texts[4].position, {355.2768, 498.1248});
    expect_point_near(r.texts[3].manual_offset, {0.0, 0.0}, 1e-6);
    EXPECT_FALSE(r.texts[3].bold);
    EXPECT_EQ(r.texts[3].role, AFM_FIELD_LABEL_ROLE);
    EXPECT_EQ(r.texts[3].text_id, AFM_FIELD_LABEL_THOLEIITIC);

    // No samples: no markers, no warnings, a zero summary.
    EXPECT_TRUE(r.points.empty());
    EXPECT_TRUE(r.warnings.isEmpty());
    EXPECT_EQ(r.omission_summary, AfmOmissionSummary{});
    // The grip is at the lower right corner of the figure, which is the canvas corner as long as
    // nothing widens the canvas.
    EXPECT_EQ(r.resize_handle_position, (Point{864.0, 662.4}));
}

// ---- Field labels ---------------------------------------------------------------------

TEST(AfmFieldLabels, OffsetsAreClampedIntoTheCanvasAndStoredOnlyWhenReal)
{
    DiagramStyle ds;
    const Rect canvas{0.0, 0.0, 864.0, 662.4};
    ds.afm_field_label_offsets.insert_or_assign(AFM_FIELD_LABEL_THOLEIITIC, PointOffset{0.0, -1000.0});
    const auto labels = afm_field_label_texts(DEFAULT_TRIANGLE, ds, canvas, AfmStyle{});
    ASSERT_EQ(labels.size(), 2u);
    expect_point_near(labels[0].position, {387.2448, 0.0});
    // The stored offset asks for y = 264.43008 - 1000, far above the canvas. The label stops at y
    // = 0, and the offset reported with it is the distance really moved, not the one asked for.
    EXPECT_NEAR(labels[0].manual_offset.y, -264.43008, 1e-9);
    EXPECT_EQ(ds.afm_field_label_offsets.at(AFM_FIELD_LABEL_THOLEIITIC).y, -1000.0);  // drawing changes nothing

    const Point def{0.0, 320.0};
    struct Case {
        // The limit is 1e-9: a shift below it counts as no shift, one equal to it is stored. The
        // default x is 0, so the sums are exactly 5e-10 and 1e-9; added to a larger x they would
        // be rounded and could fall on the wrong side.
        Point desired;
        bool stored;
    } cases[] = {{def, false}, {{def.x + 5e-10, def.y}, false}, {{def.x + 1e-9, def.y}, true}, {{def.x + 3, def.y}, true}};
    for (const Case& c : cases) {
        DiagramStyle s;
        // An offset is there beforehand, so the unstored cases show that moving a label back to
        // its default removes the old entry and does not merely skip adding one.
        s.afm_field_label_offsets.insert_or_assign("afm_field_label_tholeiitic", PointOffset{9.0, 9.0});
        set_afm_field_label_position(s, AFM_FIELD_LABEL_THOLEIITIC, def, c.desired, canvas);
        EXPECT_EQ(s.afm_field_label_offsets.contains(AFM_FIELD_LABEL_THOLEIITIC), c.stored) << c.desired.x;
    }
    DiagramStyle s;
    const Point placed = set_afm_field_label_position(s, AFM_FIELD_LABEL_CALC_ALKALINE, def, {900.0, -5.0}, canvas);
    EXPECT_EQ(placed, (Point{864.0, 0.0}));
    // The clamped point is what gets stored, as a difference from the default: (864 - 0, 0 - 320).
    // The raw target of (900, -5) leaves no trace.
    EXPECT_EQ(s.afm_field_label_offsets.at(AFM_FIELD_LABEL_CALC_ALKALINE), (PointOffset{864.0, -320.0}));
    reset_afm_field_label_offsets(s);
    EXPECT_TRUE(s.afm_field_label_offsets.empty());

    // The rectangle is left, top, right, bottom, and each axis is clamped by itself: -10 goes up
    // to 0 and 500 comes down to 300.
    EXPECT_EQ(clamped_afm_field_label_position({-10.0, 500.0}, {0.0, 0.0, 400.0, 300.0}), (Point{0.0, 300.0}));
    // Inverted bounds: the upper limit is applied first, so left and top win.
    EXPECT_EQ(clamped_afm_field_label_position({50.0, 50.0}, {100.0, 100.0, 0.0, 0.0}), (Point{100.0, 100.0}));
}

// ---- Side ticks ----------------------------------------------------------------------

TEST(AfmSideTicks, DefaultTicksRunInwardsFromEachSide)
{
    DiagramStyle ds;
    ds.diagram_line_scale = 1.5;
    const auto ticks = afm_side_ticks(DEFAULT_TRIANGLE, AfmStyle{}, ds);
    // A spacing of 10 percent puts ticks at 10 to 90 percent of a side, nine for each of three
    // sides. The corners get none.
    ASSERT_EQ(ticks.size(), 27u);
    for (const RenderLine& t : ticks) {
        EXPECT_EQ(t.kind, "afm_side_tick");
        EXPECT_NEAR(std::hypot(t.end.x - t.start.x, t.end.y - t.start.y), 10.0, 1e-9);
        // The diagram's line scale acts on the width, 1.2 × 1.5 = 1.8, but not on the length,
        // which stays 10.
        EXPECT_NEAR(t.width, 1.2 * 1.5, 1e-12);
        EXPECT_EQ(t.color, "#111827");
    }
    // The first tick lies a tenth of the way from A to F: x = 112.32 + 0.1 × 319.68 and y =
    // 609.408 - 0.1 × 556.416.
    expect_point_near(ticks[0].start, {144.288, 553.7664});
    expect_point_near(ticks[0].end, {152.9588, 558.7481}, 1e-4);
    // Index 18 opens the third side, the base, which runs from M to A: 751.68 - 0.1 × 639.36 =
    // 687.744. Its ticks point straight up.
    expect_point_near(ticks[18].start, {687.744, 609.408});
    expect_point_near(ticks[18].end, {687.744, 599.408});
    for (std::size_t i = 18; i < 27; ++i) EXPECT_NEAR(ticks[i].end.y - ticks[i].start.y, -10.0, 1e-9);

    // The normal points inside whatever the order of the corners.
    const Point centroid{432.0, 423.936};
    // Swapping the corners turns the side's direction round, and with it the perpendicular. The
    // inner point decides which way is kept, so both calls must give ticks going up from the base.
    const auto forward = afm_ticks_on_side(DEFAULT_TRIANGLE[2], DEFAULT_TRIANGLE[0], centroid, 10.0, "#000", 1.0, 10.0);
    const auto backward = afm_ticks_on_side(DEFAULT_TRIANGLE[0], DEFAULT_TRIANGLE[2], centroid, 10.0, "#000", 1.0, 10.0);
    ASSERT_EQ(forward.size(), 9u);
    ASSERT_EQ(backward.size(), 9u);
    EXPECT_LT(forward[0].end.y, forward[0].start.y);
    EXPECT_LT(backward[0].end.y, backward[0].start.y);
}

TEST(AfmSideTicks, SpacingIsClampedAndNeverLoops)
{
    struct Case {
        double spacing;
        // Through the style, zero and negative spacings are raised to a small positive one, and
        // NaN and infinity still leave one tick per side. A tick must fall short of the far
        // corner: 33.3 gives 33.3, 66.6 and 99.9, so three, while a third of 100 reaches the
        // corner on its third step and gives two.
        std::size_t per_side;
    } cases[] = {{0.0, 99}, {-5.0, 99}, {-INF, 99}, {60.0, 1}, {12.5, 7}, {33.3, 3}, {100.0 / 3.0, 2}, {NaN, 1}, {INF, 1}};
    for (const Case& c : cases) {
        AfmStyle style;
        style.side_tick_spacing_percent = c.spacing;
        // The spacing is printed on failure, since the cases share this one check.
        EXPECT_EQ(afm_side_ticks(DEFAULT_TRIANGLE, style, DiagramStyle{}).size(), 3 * c.per_side) << c.spacing;
    }
    // Called directly, a spacing that cannot reach the far corner gives nothing, and
    // a tiny one stops at the per-side cap.
    const Point a{0, 0}, b{100, 0}, c{50, 50};
    for (double spacing : {0.0, -1.0, NaN, INF, -INF})
        EXPECT_TRUE(afm_ticks_on_side(a, b, c, 5.0, "#000", 1.0, spacing).empty()) << spacing;
    // Steps this small would take practically forever to cross the side; the cap ends the loop at
    // 99.
    EXPECT_EQ(afm_ticks_on_side(a, b, c, 5.0, "#000", 1.0, 1e-300).size(), 99u);
    // No length, no width, no line scale or coincident corners: no ticks.
    EXPECT_TRUE(afm_ticks_on_side(a, b, c, 0.0, "#000", 1.0, 10.0).empty());
    EXPECT_TRUE(afm_ticks_on_side(a, b, c, 5.0, "#000", -1.0, 10.0).empty());
    EXPECT_TRUE(afm_ticks_on_side(a, a, c, 5.0, "#000", 1.0, 10.0).empty());
    DiagramStyle unscaled;
    // A line scale of zero makes the tick width zero, and the ticks are then left out, not drawn
    // with no width.
    unscaled.diagram_line_scale = 0.0;
    EXPECT_TRUE(afm_side_ticks(DEFAULT_TRIANGLE, AfmStyle{}, unscaled).empty());
}

// ---- Display lists ---------------------------------------------------------------------

TEST(AfmRenderer, DisplayListOrders)
{
    Diagram d = afm_diagram();
    d.diagram_style().show_legend = true;
    d.diagram_style().legend_position = LegendPosition::RIGHT;
    d.diagram_style().legend_white_background = true;
    // The count takes the first so many of three fixed corners, so it must not exceed 3. A
    // Cartesian polygon ignores it and gets its own two-coordinate vertices.
    auto polygon = [](const QString& id, long long z, const QString& system, int count, bool visible = true) {
        std::vector<AnnotationPoint> vertices;
        const AnnotationPoint all[] = {{60.0, 20.0, 20.0}, {20.0, 60.0, 20.0}, {20.0, 20.0, 60.0}};
        for (int i = 0; i < count; ++i) vertices.push_back(all[i]);
        if (system == ANNOTATION_CARTESIAN) vertices = {{0.0, 0.0}, {1.0, 0.0}, {1.0, 1.0}};
        PolygonAnnotation p({.vertices = vertices, .id = id, .visible = visible, .z_order = z, .coordinate_system = system});
        return p;
    };
    // Added in the order b, a, 0 on purpose: the result must be sorted by z order first and then
    // by id, so p-0 with z 0 comes out ahead of p-a and p-b, which share z 1.
    d.polygon_annotations.push_back(polygon("p-b", 1, ANNOTATION_TERNARY, 3));
    d.polygon_annotations.push_back(polygon("p-a", 1, ANNOTATION_TERNARY, 3));
    d.polygon_annotations.push_back(polygon("p-0", 0, ANNOTATION_TERNARY, 3));
    d.polygon_annotations.push_back(polygon("p-hidden", 0, ANNOTATION_TERNARY, 3, false));
    // Neither the hidden polygon nor this Cartesian one may appear in the result, as only visible
    // ternary annotations belong on a triangle.
    d.polygon_annotations.push_back(polygon("p-cart", 0, ANNOTATION_CARTESIAN, 3));
    d.line_annotations.push_back(LineAnnotation(
        {.points = {{50.0, 25.0, 25.0}, {25.0, 25.0, 50.0}}, .id = "line-1", .coordinate_system = ANNOTATION_TERNARY}));
    d.text_annotations.push_back(TextAnnotation({.text = "note",
                                                 .id = "text-1",
                                                 .coordinate_system = ANNOTATION_TERNARY,
                                                 .data_position = AnnotationPoint{30.0, 30.0, 40.0}}));
    // Two different groups give the legend something to list; its markers follow the samples in
    // the point list.
    const std::vector<SamplePtr> samples{afm_sample("1", 2, 1, 10, 5, NaN, "g1"), afm_sample("2", 3, 1, 8, 4, NaN, "g2")};
    AfmStyle style;
    const RenderedAfmDiagram r = render_afm_diagram(d, {.style = &style, .samples = samples});

    QStringList line_kinds = kinds(r.lines);
    EXPECT_EQ(line_kinds.mid(0, 3), QStringList({"afm_triangle", "afm_triangle", "afm_triangle"}));
    // The 3 sides come first, then 27 ticks, so index 30 is where the legend's lines may begin.
    EXPECT_EQ(line_kinds.mid(3, 27), QStringList(27, "afm_side_tick"));
    for (const QString& k : line_kinds.mid(30)) EXPECT_TRUE(k.startsWith("legend")) << k.toStdString();
    ASSERT_EQ(r.polylines.size(), 2u);
    EXPECT_EQ(r.polylines[0].kind, "afm_irvine_baragar_1971");
    EXPECT_EQ(r.polylines[0].points.size(), 18u);
    EXPECT_EQ(r.polylines[0].width, 2.5);
    EXPECT_EQ(r.polylines[1].annotation_id, "line-1");
    QStringList text_ids;
    // Falls back to the kind where a text has no id of its own, which is why the note appears
    // below as text_annotation and not as text-1.
    for (const RenderText& t : r.texts) text_ids << (t.text_id.isEmpty() ? t.kind : t.text_id);
    EXPECT_EQ(text_ids.mid(0, 6), QStringList({AFM_A_TITLE, AFM_F_TITLE, AFM_M_TITLE, AFM_FIELD_LABEL_THOLEIITIC,
                                               AFM_FIELD_LABEL_CALC_ALKALINE, "text_annotation"}));
    for (const QString& k : kinds(r.texts).mid(6)) EXPECT_TRUE(k.startsWith("legend")) << k.toStdString();
    QStringList polygon_ids;
    for (const RenderPolygon& p : r.polygons) polygon_ids << (p.annotation_id.isEmpty() ? p.kind : p.annotation_id);
    // The legend's background comes last among the polygons, so it is painted over the annotations
    // and not under them.
    EXPECT_EQ(polygon_ids, QStringList({"p-0", "p-a", "p-b", "legend_background"}));
    ASSERT_GE(r.points.size(), 2u);
    EXPECT_EQ(r.points[0].sample_id, "1");
    EXPECT_EQ(r.points[1].sample_id, "2");
    for (std::size_t i = 2; i < r.points.size(); ++i) EXPECT_EQ(r.points[i].kind, "legend_marker");
    // The legend widens the canvas; the grip stays on the figure's own corner.
    EXPECT_GT(r.width, 864.0);
    EXPECT_EQ(r.resize_handle_position, (Point{864.0, 662.4}));

    // With the line hidden its polyline is gone from the list altogether, and the annotation moves
    // up to index 0.
    style.show_irvine_baragar_line = false;
    const RenderedAfmDiagram hidden = render_afm_diagram(d, {.style = &style, .samples = samples});
    ASSERT_FALSE(hidden.polylines.empty());
    EXPECT_EQ(hidden.polylines[0].annotation_id, "line-1");
}

TEST(AfmRenderer, MarkersSelectionAndTextScale)
{
    Diagram d = afm_diagram();
    const std::vector<SamplePtr> samples{afm_sample("1", 2, 1, 10, 5)};
    // An id that belongs to no sample is ignored: it adds no point and raises nothing.
    const QSet<QString> selected{"1", "ghost"};
    const RenderedAfmDiagram r = render_afm_diagram(d, {.samples = samples, .selected_sample_ids = &selected});
    ASSERT_EQ(r.points.size(), 1u);
    const RenderPoint& p = r.points[0];
    EXPECT_TRUE(p.selected);
    EXPECT_EQ(p.tooltip, "S1");
    EXPECT_EQ(p.edge_color, "#111827");
    // The alkalis are summed before placing: Na2O 2 + K2O 1 gives A = 3, with FeO 10 and MgO 5
    // taken as they are.
    expect_point_near(p.position, *afm_to_scene(3, 10, 5, DEFAULT_TRIANGLE));
    const QSet<QString> none;
    EXPECT_FALSE(render_afm_diagram(d, {.samples = samples, .selected_sample_ids = &none}).points[0].selected);

    const RenderedAfmDiagram half = render_afm_diagram(d, {.samples = samples, .view_scale = 2.0, .scale_text_for_view = true});
    // Font sizes are divided by the view scale, 16 / 2 = 8 and 14 / 2 = 7, so text keeps its size
    // on a screen zoomed by two. Marker radius and title position stay put.
    EXPECT_EQ(half.texts[0].font_size, 8.0);
    EXPECT_EQ(half.texts[3].font_size, 7.0);
    EXPECT_EQ(half.points[0].radius, r.points[0].radius);
    expect_point_near(half.texts[0].position, r.texts[0].position);  // the gap does not follow the text scale
    // The scale alone changes nothing; the flag must be set as well.
    const RenderedAfmDiagram ignored = render_afm_diagram(d, {.samples = samples, .view_scale = 2.0});
    EXPECT_EQ(ignored.texts[0].font_size, 16.0);
    const RenderedAfmDiagram zero = render_afm_diagram(d, {.view_scale = 0.0, .scale_text_for_view = true});
    // A zero scale is replaced by a floor of 1e-9 before dividing, which gives a huge but finite
    // size, 14 / 1e-9, and no infinity.
    EXPECT_DOUBLE_EQ(zero.texts[3].font_size, 14.0 * 1e9);
}

// ---- Warnings and the subalkaline filter ------------------------------------------------

TEST(AfmRenderer, WarningsAndSubalkalineFilter)
{
    Diagram d = afm_diagram();
    const std::vector<SamplePtr> samples{
        afm_sample("sub", 2.0, 0.5, 10, 6, 50.0),         // subalkaline
        afm_sample("alk", 6.0, 4.0, 10, 6, 50.0),         // alkaline
        afm_sample("nosi", 2.0, 0.5, 10, 6),              // no SiO2
        afm_sample("nomg", 2.0, 0.5, 10, NaN, 50.0),      // not on the AFM diagram
        afm_sample("far", 2.0, 0.5, 10, 6, 90.0),         // outside the line's range
    };
    const RenderedAfmDiagram all = render_afm_diagram(d, {.samples = samples});
    // Without the filter, missing or out-of-range SiO2 does not matter: four of the five are
    // drawn, and just the one without MgO is left out.
    EXPECT_EQ(all.points.size(), 4u);
    ASSERT_EQ(all.warnings.size(), 1);
    EXPECT_TRUE(all.warnings[0].startsWith("Sample Snomg omitted from AFM")) << all.warnings[0].toStdString();
    EXPECT_EQ(all.omission_summary.total_omitted, 1);
    EXPECT_EQ(all.omission_summary.missing_mgo, 1);

    AfmStyle filter;
    filter.plot_subalkaline_samples_only = true;
    const RenderedAfmDiagram kept = render_afm_diagram(d, {.style = &filter, .samples = samples});
    ASSERT_EQ(kept.points.size(), 1u);
    EXPECT_EQ(kept.points[0].sample_id, "sub");
    // The warnings about the triangle come first, followed by those of the filter in sample order.
    // The exact order is compared.
    const QStringList expected{
        all.warnings[0],
        "Sample Salk omitted from AFM subalkaline filter: alkaline by TAS Irvine & Baragar line.",
        "Sample Snosi omitted from AFM subalkaline filter: missing SiO2 for TAS classification.",
        "Sample Sfar omitted from AFM subalkaline filter: SiO2 outside TAS Irvine & Baragar line range.",
    };
    EXPECT_EQ(kept.warnings, expected);
    const AfmOmissionSummary& s = kept.omission_summary;
    // The counts must add up: 4 valid samples are 1 plotted, 1 alkaline and 2 unclassified, namely
    // the one without SiO2 and the one at 90 percent.
    EXPECT_EQ(s.valid_afm_samples, 4);
    EXPECT_EQ(s.plotted_subalkaline_samples, 1);
    EXPECT_EQ(s.omitted_alkaline_samples, 1);
    EXPECT_EQ(s.omitted_unclassified_alkalinity_samples, 2);
    EXPECT_EQ(s.missing_sio2, 1);
    // The renderer counts in its own pass; the counts are those of the summary functions.
    std::vector<SamplePtr> mixed = samples;
    // These add a negative oxide, a total of zero and a sample with no chemistry, so the two ways
    // of counting are also compared on input that cannot be placed.
    mixed.push_back(afm_sample("neg", 2.0, 0.5, -1.0, 6, 50.0));
    mixed.push_back(afm_sample("zero", 0.0, 0.0, 0.0, 0.0, 50.0));
    mixed.push_back(afm_sample("none", NaN, NaN, NaN, NaN));
    EXPECT_EQ(render_afm_diagram(d, {.samples = mixed}).omission_summary, summarize_afm_omissions(mixed));
    EXPECT_EQ(render_afm_diagram(d, {.style = &filter, .samples = mixed}).omission_summary,
              summarize_afm_omissions_with_alkalinity_filter(mixed));

    // The filter on its own: missing alkalis for the classification.
    Sample no_alkalis;
    no_alkalis.name = "X";
    no_alkalis.chemistry.insert_or_assign("SiO2", 50.0);
    // The components are handed over ready made, so the sample gets to the filter even though its
    // chemistry holds SiO2 alone. The classification reads the chemistry again and finds no
    // alkalis.
    const AfmFilterResult r = filter_subalkaline_afm_samples({{make_sample(no_alkalis), AfmComponents{1, 1, 1, "FeO"}}});
    EXPECT_TRUE(r.kept.empty());
    EXPECT_EQ(r.warnings, QStringList{"Sample X omitted from AFM subalkaline filter: missing Na2O + K2O for TAS classification."});
}

TEST(AfmOmissionLabel, TextsForEachState)
{
    // No summary reads the same as an empty one, even with the filter flag set.
    EXPECT_EQ(afm_omission_label_text(nullptr, true), "0 sample(s) omitted from AFM");
    AfmOmissionSummary none;
    EXPECT_EQ(afm_omission_label_text(&none, false), "0 sample(s) omitted from AFM");
    // The total is given, not summed by the text: 1 + 1 + 0 + 1 = 3 here, and it still reads 3
    // below after one part is set to zero.
    AfmOmissionSummary base{.total_omitted = 3, .missing_mgo = 1, .missing_iron = 1, .missing_alkalis = 0,
                            .nonpositive_total = 1};
    EXPECT_EQ(afm_omission_label_text(&base, false),
              "3 sample(s) omitted from AFM:\n- missing MgO: 1\n- missing FeO/Fe2O3: 1\n- missing Na2O or K2O: 0\n"
              "- non-positive A + F + M: 1");
    // The non-positive line appears only when its count is above zero, while the three lines for
    // missing oxides are printed even at 0.
    base.nonpositive_total = 0;
    EXPECT_EQ(afm_omission_label_text(&base, false),
              "3 sample(s) omitted from AFM:\n- missing MgO: 1\n- missing FeO/Fe2O3: 1\n- missing Na2O or K2O: 0");
    // The four main counts are always listed with the filter on. The detailed reasons are zero
    // here and so have no lines.
    AfmOmissionSummary filtered{.valid_afm_samples = 5, .plotted_subalkaline_samples = 2, .omitted_alkaline_samples = 1,
                                .omitted_unclassified_alkalinity_samples = 2};
    EXPECT_EQ(afm_omission_label_text(&filtered, true),
              "AFM subalkaline filter:\n- valid AFM samples: 5\n- plotted subalkaline samples: 2\n"
              "- omitted alkaline samples: 1\n- omitted unclassified alkalinity samples: 2");
    filtered.missing_sio2 = 1;
    filtered.missing_alkalinity_alkalis = 1;
    filtered.outside_irvine_baragar_range = 1;
    // One non-zero base count is enough to add the closing line, which then lists all four base
    // counts, zeros included.
    filtered.missing_iron = 2;
    EXPECT_EQ(afm_omission_label_text(&filtered, true),
              "AFM subalkaline filter:\n- valid AFM samples: 5\n- plotted subalkaline samples: 2\n"
              "- omitted alkaline samples: 1\n- omitted unclassified alkalinity samples: 2\n- missing SiO2: 1\n"
              "- missing Na2O/K2O or alkalis: 1\n- outside TAS Irvine & Baragar line range: 1\n"
              "Base AFM omissions: MgO 0; FeO/Fe2O3 2; Na2O/K2O 0; non-positive 0");
}

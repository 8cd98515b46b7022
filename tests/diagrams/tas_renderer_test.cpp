/*
 * Renders TAS diagrams in memory and inspects the lists of lines, texts, points, polygons and
 * images that come back. Items carry a kind string, and the helpers filter by it or reduce a list
 * to its sequence of kinds, so the tests can check content and drawing order without painting.
 * Options passed to the renderer override parts of the diagram, such as the visible range, the
 * style or the geometry. Expected coordinates follow from the default canvas of 864 by 662.4
 * units.
 */
#include <gtest/gtest.h>

#include "core/diagram/diagram.h"
#include "core/errors.h"
#include "core/legend_classification.h"
#include "diagrams/legend_rendering.h"
#include "tests/support/render_points.h"
#include "diagrams/tas_geometry_helpers.h"
#include "diagrams/tas_rendering.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

using namespace varonite;

namespace {

// Fields left out keep their defaults, among them the 12 by 9.2 figure that the expected
// coordinates are based on.
Diagram tas_diagram()
{
    return Diagram(DiagramFields{.id = "d", .diagram_type = "TAS"});
}

// A NaN oxide is stored like any other value, which lets a test build a sample whose alkali sum
// cannot be computed.
SamplePtr tas_sample(const QString& id, double sio2, double na2o, double k2o, const QString& group = {})
{
    Sample s;
    s.sample_id = id;
    s.name = "Sample " + id;
    s.group = group;
    s.chemistry.insert_or_assign("SiO2", sio2);
    s.chemistry.insert_or_assign("Na2O", na2o);
    s.chemistry.insert_or_assign("K2O", k2o);
    return make_sample(std::move(s));
}

// The pointers refer to the elements of the vector passed in, so that vector must outlive the
// result and must not be resized meanwhile. List order is kept, which lets tests address items by
// index.
template <typename T>
std::vector<const T*> of_kind(const std::vector<T>& items, const QString& kind)
{
    std::vector<const T*> out;
    for (const T& item : items)
        if (item.kind == kind) out.push_back(&item);
    return out;
}
// Points live in their own list type, not a std::vector, so they need this overload. It returns
// optionals holding values; callers still write -> as they do with the pointers.
inline std::vector<std::optional<RenderPoint>> of_kind(const RenderPointList& items, const QString& kind)
{
    return testing_support::points_of_kind(items, kind);
}

// Pointers into a temporary would dangle once the statement ends: name the result first.
template <typename T>
std::vector<const T*> of_kind(const std::vector<T>&& items, const QString& kind) = delete;

// Only neighbouring repeats are merged. A kind that came back later would appear twice, so
// comparing with a short list proves both the order and that each kind forms one unbroken block.
template <typename T>
std::vector<QString> kinds(const std::vector<T>& items)
{
    std::vector<QString> out;
    for (const T& item : items)
        if (out.empty() || out.back() != item.kind) out.push_back(item.kind);
    return out;
}

// The stacking order comes before the vertices so that it stands out at the call sites, where it
// decides the expected sequence.
PolygonAnnotation polygon(const QString& id, long long z, std::vector<AnnotationPoint> vertices)
{
    return PolygonAnnotation(PolygonAnnotationFields{.vertices = std::move(vertices), .id = id, .z_order = z});
}

}  // namespace

TEST(TasRenderer, DefaultDiagramCanvasItemsAndOrder)
{
    const Diagram diagram = tas_diagram();
    // This copy is taken before rendering and compared at the end, to show that rendering leaves
    // its input unchanged.
    const Diagram before = diagram.clone();
    const RenderedTasDiagram r = render_tas_diagram(diagram);

    // The figure size is multiplied by 72: 12 * 72 = 864 and 9.2 * 72 = 662.4.
    EXPECT_EQ(r.width, 864.0);
    EXPECT_NEAR(r.height, 662.4, 1e-9);
    // Without a legend nothing is added around the diagram, so the original and extended bounds
    // coincide.
    EXPECT_EQ(r.original_diagram_canvas_bounds, r.extended_canvas_bounds);
    EXPECT_EQ(r.canvas_bounds(), r.extended_canvas_bounds);
    EXPECT_FALSE(r.legend_bounds);
    // The plot ends 79.488 units above the canvas bottom, which is 12 percent of 662.4.
    EXPECT_NEAR(r.plot_area.bottom, 582.912, 1e-9);
    EXPECT_EQ(r.resize_handle_position, (Point{864.0, r.height}));
    // The handle is a 12 unit square whose lower right corner is the handle position.
    EXPECT_EQ(r.resize_handle_bounds, (Rect{852.0, r.height - 12.0, 864.0, r.height}));
    EXPECT_EQ(r.background_color, "#ffffff");

    // Drawing order of the frame: grid, axes, ticks, then the field boundaries.
    EXPECT_EQ(kinds(r.lines), (std::vector<QString>{"grid", "axis", "tick", "boundary"}));
    // 11 vertical and 8 horizontal lines make 19, one for each tick.
    EXPECT_EQ(of_kind(r.lines, "grid").size(), 19u);
    EXPECT_EQ(of_kind(r.lines, "grid")[10]->start.x, of_kind(r.lines, "grid")[10]->end.x);  // 11 vertical first
    EXPECT_EQ(of_kind(r.lines, "grid")[11]->start.y, of_kind(r.lines, "grid")[11]->end.y);
    EXPECT_EQ(of_kind(r.lines, "tick").size(), 19u);
    EXPECT_EQ(of_kind(r.lines, "boundary").size(), TAS_GEOMETRY.segments.size());
    EXPECT_EQ(kinds(r.texts), (std::vector<QString>{"tick", "axis_label", "field_label"}));
    EXPECT_EQ(of_kind(r.texts, "tick").size(), 19u);
    EXPECT_EQ(of_kind(r.texts, "field_label").size(), 15u);
    EXPECT_TRUE(r.points.empty());
    EXPECT_TRUE(r.polylines.empty());
    EXPECT_TRUE(r.polygons.empty());
    EXPECT_TRUE(r.images.empty());

    const auto titles = of_kind(r.texts, "axis_label");
    ASSERT_EQ(titles.size(), 2u);
    // Default positions are optional, and the renderer has to fill them for titles; a drag is
    // measured against them.
    EXPECT_NEAR(titles[0]->default_position->x, 462.24, 1e-9);
    EXPECT_NEAR(titles[1]->default_position->y, 304.704, 1e-9);
    EXPECT_EQ(titles[0]->text_id, "x_axis_title");
    EXPECT_EQ(titles[1]->rotation, -90.0);
    EXPECT_TRUE(titles[0]->bold && titles[0]->draggable);
    EXPECT_EQ(titles[0]->font_size, 12.0);

    const RenderText* first_x_label = of_kind(r.texts, "tick").front();
    EXPECT_EQ(first_x_label->text, "37");
    EXPECT_EQ(first_x_label->anchor, "top");
    EXPECT_NEAR(first_x_label->position.y, 582.912 + 10.0, 1e-9);
    // X labels come first at indices 0 to 10, so index 11 is the first y label, which is anchored
    // on its right side.
    EXPECT_EQ(of_kind(r.texts, "tick")[11]->anchor, "right");

    const RenderText* basalt = of_kind(r.texts, "field_label")[1];
    EXPECT_EQ(basalt->text, "B");
    EXPECT_EQ(basalt->tooltip, "Basalt");
    EXPECT_EQ(basalt->role, TAS_FIELD_LABEL_ROLE);
    EXPECT_EQ(basalt->text_id, "tas_field_label_B");
    // With no stored offset the label sits exactly on its default position.
    EXPECT_EQ(basalt->position, *basalt->default_position);
    EXPECT_EQ(basalt->font_size, 16.0);

    EXPECT_TRUE(diagram == before);  // nothing read was changed
}

TEST(TasRenderer, SamplesLegendSelectionAndCounts)
{
    Diagram diagram = tas_diagram();
    diagram.diagram_style().show_legend = true;
    const std::vector<SamplePtr> samples{
        tas_sample("a", 50, 3, 2, "Lavas"), tas_sample("b", 60, 4, 3, "Dykes"), tas_sample("c", 30, 1, 1, "Xenoliths"),
        tas_sample("d", 72, 4, 4, "Lavas"), tas_sample("e", 55, std::nan(""), 1, "Lavas")};
    // c is selected although it lies outside the range, which checks that selection does not bring
    // a hidden sample back.
    const QSet<QString> selected{"b", "c"};
    const RenderedTasDiagram r =
        render_tas_diagram(diagram, {.samples = samples, .selected_sample_ids = &selected});

    const auto markers = of_kind(r.points, "sample");
    // Skipped samples leave no gap, so the marker indices below follow the plotted samples a, b
    // and d, not the input list.
    ASSERT_EQ(markers.size(), 3u);  // c lies outside the range, e has no alkalis
    EXPECT_EQ(markers[0]->sample_id, "a");
    EXPECT_EQ(markers[1]->sample_id, "b");
    EXPECT_EQ(markers[2]->sample_id, "d");
    EXPECT_FALSE(markers[0]->selected);
    EXPECT_TRUE(markers[1]->selected);
    EXPECT_EQ(markers[0]->tooltip, "Sample a");
    EXPECT_EQ(markers[0]->radius, 4.0);
    EXPECT_NE(markers[0]->fill_color, markers[1]->fill_color);  // two categories
    EXPECT_EQ(markers[0]->fill_color, markers[2]->fill_color);

    // The legend lists the plotted categories only, widens the canvas and keeps the plot.
    ASSERT_TRUE(r.legend_bounds);
    // Lavas and Dykes remain; Xenoliths has only c, which is not plotted.
    EXPECT_EQ(r.legend_entries.size(), 2u);
    EXPECT_GT(r.width, 864.0);
    // The original bounds and the resize handle still describe the diagram without the legend, so
    // resizing works on the figure size and not on the widened canvas.
    EXPECT_EQ(r.original_diagram_canvas_bounds, (Rect{0, 0, 864.0, diagram.figure_height * 72.0}));
    EXPECT_EQ(r.resize_handle_position.x, 864.0);
    EXPECT_EQ(of_kind(r.points, "legend_marker").size(), 2u);
    EXPECT_EQ(of_kind(r.texts, "legend_label").size(), 2u);
    EXPECT_EQ(of_kind(r.lines, "legend_frame").size(), 4u);
    // Legend items come at the end of each list, after the plot items they must not disturb.
    EXPECT_TRUE(r.lines.back().kind.startsWith("legend"));
    EXPECT_EQ(r.points.front().kind, "sample");

    // A sample's own style wins over its category's, also among many of that category.
    std::vector<SamplePtr> with_override = samples;
    // f gets its own style, and g follows in the same category without one. If f's look were kept
    // for the category, g would come out green too.
    with_override.push_back(tas_sample("f", 52, 3, 2, "Lavas"));
    with_override.back()->set_marker_style(QString("square"), QString("#00ff00"));
    with_override.push_back(tas_sample("g", 53, 3, 2, "Lavas"));
    const RenderedTasDiagram with_own_style = render_tas_diagram(diagram, {.samples = with_override});
    const auto overridden = of_kind(with_own_style.points, "sample");
    // a, b, d, f and g are plotted, so index 3 is f and index 4 is g.
    ASSERT_EQ(overridden.size(), 5u);
    EXPECT_EQ(overridden[3]->fill_color, "#00ff00");
    EXPECT_EQ(overridden[3]->shape, "square");
    EXPECT_EQ(overridden[4]->fill_color, markers[0]->fill_color);

    diagram.diagram_style().show_legend = false;
    const RenderedTasDiagram plain = render_tas_diagram(diagram, {.samples = samples});
    // The legend takes its room beside the diagram, so switching it off must not move or resize
    // the plot.
    EXPECT_EQ(plain.plot_area, r.plot_area);
    for (const auto* list : {&plain.texts}) EXPECT_TRUE(of_kind(*list, "legend_label").empty());
    EXPECT_TRUE(of_kind(plain.points, "legend_marker").empty());
    EXPECT_EQ(plain.width, 864.0);
}

// Markers share their look by category and selection; each must still be drawn as
// its own sample would be alone: interleaved categories, selected and unselected
// samples of one category, a sample styled on its own and a View's per-sample override.
TEST(TasRenderer, EachMarkerHasItsSamplesOwnLook)
{
    Diagram diagram = tas_diagram();
    std::vector<SamplePtr> samples;
    // Groups repeat every three samples as Lavas, Dykes and none. SiO2 runs from 45 to 56 and
    // alkalis from 4.0 to 5.1, so all twelve are plotted and marker i belongs to sample i.
    for (int i = 0; i < 12; ++i)
        samples.push_back(tas_sample(QString("s%1").arg(i), 45.0 + i, 3.0, 1.0 + 0.1 * i,
                                     i % 3 == 0 ? "Lavas" : (i % 3 == 1 ? "Dykes" : "")));
    samples[7]->set_marker_style(QString("diamond"), QString("#123456"));
    // s0 and s9 are selected Lavas, s4 and s7 selected Dykes, while other samples of both groups
    // stay unselected, so each category occurs in both states.
    const QSet<QString> selected{"s0", "s4", "s7", "s9"};

    LegendScheme scheme;
    scheme.id = "groups";
    scheme.name = "Groups";
    scheme.classification_column = "group";
    scheme.categories = {"Lavas", "Dykes"};
    scheme.category_styles["Lavas"] =
        normalized_group_style({.group_name = "Lavas", .marker_shape = "square", .marker_color = "#aa0000", .order = 1});
    scheme.category_styles["Dykes"] =
        normalized_group_style({.group_name = "Dykes", .marker_shape = "triangle", .marker_color = "#00aa00", .order = 2});
    const auto shared_scheme = make_legend_scheme(std::move(scheme));
    OrderedMap<QString, SampleStyleOverride> overrides;
    // s3 is a Lavas sample without a style of its own, so the only thing that can turn it into a
    // blue star is this override.
    overrides["s3"] = SampleStyleOverride{.marker_shape = QString("star"), .marker_color = QString("#0000aa")};
    const LegendStyleMap plain_legend(shared_scheme);
    const LocalLegendStyleMap view_legend(shared_scheme, overrides);

    // Both maps are seen through their common base, because the braces need one element type. They
    // are passed as raw pointers and must stay alive during rendering.
    for (const GroupStyleSource* source : {static_cast<const GroupStyleSource*>(&plain_legend),
                                           static_cast<const GroupStyleSource*>(&view_legend)}) {
        const RenderedTasDiagram r = render_tas_diagram(
            diagram, {.samples = samples, .group_style_source = source, .selected_sample_ids = &selected});
        const auto markers = of_kind(r.points, "sample");
        ASSERT_EQ(markers.size(), samples.size());
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const Sample& sample = *samples[i];
            // The expected marker is built from this sample alone, using the rendered position, so
            // the comparison covers the look and the sample data but not the placement.
            const RenderPoint expected = sample_render_point(
                sample, markers[i]->position,
                resolve_sample_style(sample, source, sample_legend_category(sample, source)),
                diagram.diagram_style(), TasStyle{}.sample_edge_color, selected.contains(sample.sample_id));
            EXPECT_EQ(*markers[i], expected) << sample.sample_id.toStdString();
        }
        // Under a View's legend only the View's overrides count.
        EXPECT_EQ(markers[7]->fill_color, source == &view_legend ? "#00aa00" : "#123456");
        // s3 takes the override colour with the view legend and the Lavas colour with the plain
        // one.
        EXPECT_EQ(markers[3]->fill_color, source == &view_legend ? "#0000aa" : "#aa0000");
    }
}

TEST(TasRenderer, FrameSwitchesWidthsAndTextScale)
{
    Diagram diagram = tas_diagram();
    // This is a reference into the diagram, so the doubled line scale also applies to the later
    // renders in this test.
    DiagramStyle& ds = diagram.diagram_style();
    ds.show_minor_ticks = true;
    ds.frame_mode = FrameMode::FULL_BOX;
    ds.diagram_line_scale = 2.0;
    TasStyle style;
    style.show_irvine_baragar_line = true;
    const RenderedTasDiagram r = render_tas_diagram(diagram, {.style = style, .include_grid = false});

    EXPECT_TRUE(of_kind(r.lines, "grid").empty());
    // Minor ticks fill the gaps between major ticks: 10 gaps with three each on x give 30, and 7
    // gaps with one each on y give 7.
    EXPECT_EQ(of_kind(r.lines, "minor_tick").size(), 30u + 7u);
    EXPECT_EQ(of_kind(r.lines, "opposite_minor_tick").size(), 37u);
    EXPECT_EQ(of_kind(r.lines, "opposite_tick").size(), 19u);
    const auto frame = of_kind(r.lines, "opposite_axis");
    // The full box adds two sides to the two axes.
    ASSERT_EQ(frame.size(), 2u);
    // A line scale of 2 doubles each base width: 1.4 to 2.8 for axes, 1.2 to 2.4 for ticks and 1.6
    // to 3.2 for boundaries.
    EXPECT_NEAR(frame[0]->width, 2.8, 1e-12);
    EXPECT_NEAR(of_kind(r.lines, "tick")[0]->width, 2.4, 1e-12);
    EXPECT_NEAR(of_kind(r.lines, "boundary")[0]->width, 3.2, 1e-12);
    // Every opposite tick follows its partner.
    for (std::size_t i = 0; i + 1 < r.lines.size(); ++i)
        if (r.lines[i].kind == "tick") {
            EXPECT_EQ(r.lines[i + 1].kind, "opposite_tick");
        }
    const RenderLine* tick = of_kind(r.lines, "tick")[0];
    // Canvas y grows downwards, so a positive difference means that the x tick points away from
    // the plot.
    EXPECT_EQ(tick->end.y - tick->start.y, 7.0);  // outside, unscaled length

    const auto ib = of_kind(r.polylines, "irvine_baragar_1971");
    ASSERT_EQ(ib.size(), 1u);
    // The number at the end of the id counts the visible runs from 0, so an uncut line has only
    // run 0.
    EXPECT_EQ(ib[0]->annotation_id, "irvine_baragar_1971_0");
    EXPECT_EQ(ib[0]->width, 2.0);  // the dividing line is not scaled

    // Cropped, the line keeps the visible run only, ending on the crop's top edge.
    // (The line rises throughout, so a rectangle meets it in one run at most; the
    // splitting into several runs is checked on the clipper itself.)
    const RenderedTasDiagram cropped =
        render_tas_diagram(diagram, {.domain = Domain{39, 80, 0, 2.5}, .style = style});
    const auto cropped_runs = of_kind(cropped.polylines, "irvine_baragar_1971");
    ASSERT_EQ(cropped_runs.size(), 1u);
    EXPECT_EQ(cropped_runs[0]->annotation_id, "irvine_baragar_1971_0");
    // Fewer points than the full line show that the part outside the crop was removed and not
    // merely squeezed into the plot.
    EXPECT_LT(cropped_runs[0]->points.size(), ib[0]->points.size());
    const RenderedTasDiagram outside =
        render_tas_diagram(diagram, {.domain = Domain{30, 38, 0, 2.5}, .style = style});
    EXPECT_TRUE(of_kind(outside.polylines, "irvine_baragar_1971").empty());
    // Whole-unit majors leave no minor y tick.
    const RenderedTasDiagram dense = render_tas_diagram(diagram, {.domain = Domain{40, 70, 0, 12}});
    for (const RenderLine* line : of_kind(dense.lines, "minor_tick")) EXPECT_EQ(line->start.x, line->end.x);

    const RenderedTasDiagram scaled = render_tas_diagram(diagram, {.view_scale = 2.0, .scale_text_for_view = true});
    // Text is divided by the view scale, 9 to 4.5, 12 to 6 and 16 to 8, so it keeps its size on
    // screen at a zoom of 2.
    EXPECT_EQ(of_kind(scaled.texts, "tick")[0]->font_size, 4.5);
    EXPECT_EQ(of_kind(scaled.texts, "axis_label")[0]->font_size, 6.0);
    EXPECT_EQ(of_kind(scaled.texts, "field_label")[0]->font_size, 8.0);
    // Line widths ignore the view scale; 2.4 comes from the diagram's own line scale alone.
    EXPECT_NEAR(of_kind(scaled.lines, "tick")[0]->width, 2.4, 1e-12);
    // Without the text switch the view scale leaves the font sizes alone.
    const RenderedTasDiagram unscaled = render_tas_diagram(diagram, {.view_scale = 2.0});
    EXPECT_EQ(of_kind(unscaled.texts, "tick")[0]->font_size, 9.0);

    // A style with its own diagram style overrides the diagram's completely.
    TasStyle own;
    // The new style starts from defaults, so the minor ticks and the doubled lines of the
    // diagram's style must vanish; the axis returns to 1.4.
    own.diagram_style = std::make_shared<DiagramStyle>();
    own.diagram_style->show_grid = false;
    const RenderedTasDiagram overridden = render_tas_diagram(diagram, {.style = own});
    EXPECT_TRUE(of_kind(overridden.lines, "minor_tick").empty());
    EXPECT_TRUE(of_kind(overridden.lines, "grid").empty());
    EXPECT_EQ(of_kind(overridden.lines, "axis")[0]->width, 1.4);
}

TEST(TasRenderer, CroppedRangeClipsBoundariesAndLabels)
{
    Diagram diagram = tas_diagram();
    // The crop covers SiO2 50 to 60 and alkalis 2 to 8, so some boundaries drop out and others are
    // cut at its edges.
    const Domain crop{50, 60, 2, 8};
    const RenderedTasDiagram r = render_tas_diagram(diagram, {.domain = crop});
    const Rect& plot = r.plot_area;
    const auto boundaries = of_kind(r.lines, "boundary");
    EXPECT_LT(boundaries.size(), TAS_GEOMETRY.segments.size());
    for (const RenderLine* line : boundaries)
        for (Point p : {line->start, line->end}) {
            // The 1e-9 margin allows for rounding when a cut point is mapped from data units to
            // the canvas.
            EXPECT_GE(p.x, plot.left - 1e-9);
            EXPECT_LE(p.x, plot.right + 1e-9);
            EXPECT_GE(p.y, plot.top - 1e-9);
            EXPECT_LE(p.y, plot.bottom + 1e-9);
        }
    EXPECT_EQ(of_kind(r.texts, "tick")[0]->text, "50");
    // Only O1, O2, S2 and S3 anchor inside.
    auto labels = of_kind(r.texts, "field_label");
    // Labels keep the order of the geometry after filtering, which is why O1 comes first and S3
    // last.
    ASSERT_EQ(labels.size(), 4u);
    EXPECT_EQ(labels[0]->text, "O1");
    EXPECT_EQ(labels[3]->text, "S3");

    // A label with a stored offset is shown even outside, clamped to the pre-legend canvas.
    diagram.diagram_style().tas_field_label_offsets[tas_field_label_id("R")] = PointOffset{0.0, 2e-09};
    // The offset for R is far too small to see, so it tests that a stored offset counts by being
    // present and not by its size. The one for B would carry the label far beyond the left edge.
    diagram.diagram_style().tas_field_label_offsets[tas_field_label_id("B")] = PointOffset{-5000.0, 0.0};
    const RenderedTasDiagram offset_labels = render_tas_diagram(diagram, {.domain = crop});
    labels = of_kind(offset_labels.texts, "field_label");
    // The four labels anchored inside plus R and B, which are shown because of their offsets.
    ASSERT_EQ(labels.size(), 6u);
    EXPECT_EQ(labels.back()->text, "R");
    const RenderText* basalt = labels[0];
    EXPECT_EQ(basalt->text, "B");
    EXPECT_EQ(basalt->position.x, 0.0);
    // The reported offset is the one in effect after clamping, so default position plus offset
    // gives 0 and not a point 5000 units away.
    EXPECT_EQ(basalt->manual_offset.x, -basalt->default_position->x);

    // A damaged stored offset leaves the label at its default position.
    diagram.diagram_style().tas_field_label_offsets[tas_field_label_id("O1")] = PointOffset{std::nan(""), 4.0};
    // O1 is anchored inside the crop, so it is expected to appear whatever its offset says.
    const RenderedTasDiagram damaged_offset = render_tas_diagram(diagram, {.domain = crop});
    labels = of_kind(damaged_offset.texts, "field_label");
    EXPECT_EQ(labels[1]->text, "O1");
    EXPECT_EQ(labels[1]->position, *labels[1]->default_position);

    // The same offset moves the label in the full-name format; hidden makes none.
    TasStyle full;
    full.field_label_mode = FieldLabelMode::FULL;
    const RenderedTasDiagram full_names = render_tas_diagram(diagram, {.style = full});
    const auto full_labels = of_kind(full_names.texts, "field_label");
    EXPECT_EQ(full_labels[1]->text, "Basalt");
    // Offsets are stored under the field id and not the displayed text, so B's clamped position
    // carries over to the full name.
    EXPECT_EQ(full_labels[1]->position.x, 0.0);
    TasStyle hidden;
    hidden.field_label_mode = FieldLabelMode::HIDDEN;
    const RenderedTasDiagram no_labels = render_tas_diagram(diagram, {.style = hidden});
    EXPECT_TRUE(of_kind(no_labels.texts, "field_label").empty());
}

TEST(TasRenderer, PolygonAndPointAnnotations)
{
    Diagram diagram = tas_diagram();
    diagram.polygon_annotations.push_back(polygon("p2", 2, {{50.0, 5.0}, {60.0, 5.0}, {55.0, 10.0}}));
    // p1b is added before p1a with the same z-order, so the expected sequence shows that ties are
    // settled by id and not by insertion.
    diagram.polygon_annotations.push_back(polygon("p1b", 1, {{40.0, 1.0}, {90.0, 1.0}, {90.0, 8.0}}));
    diagram.polygon_annotations.push_back(polygon("p1a", 1, {{40.0, 1.0}, {45.0, 1.0}, {45.0, 4.0}}));
    diagram.polygon_annotations.push_back(polygon("outside", 0, {{90.0, 1.0}, {95.0, 1.0}, {95.0, 4.0}}));
    PolygonAnnotation hollow = polygon("hollow", 3, {{40.0, 1.0}, {45.0, 1.0}, {45.0, 4.0}});
    // With the fill switched off the polygon must still be drawn as an outline; only its fill
    // colour is absent.
    hollow.fill_enabled = false;
    diagram.polygon_annotations.push_back(hollow);
    PolygonAnnotation hidden = polygon("hidden", 0, {{40.0, 1.0}, {45.0, 1.0}, {45.0, 4.0}});
    hidden.visible = false;
    diagram.polygon_annotations.push_back(hidden);
    diagram.line_annotations.push_back(LineAnnotation(LineAnnotationFields{
        .points = {{45.0, 2.0}, {60.0, 10.0}}, .id = "arrow", .name = QString("flow"), .arrow_head_size = 8.0}));
    diagram.line_annotations.push_back(
        LineAnnotation(LineAnnotationFields{.points = {{45.0, 2.0}, {90.0, 10.0}}, .id = "leaves"}));
    diagram.text_annotations.push_back(TextAnnotation(TextAnnotationFields{.text = "note", .x = 50, .y = 12, .id = "t"}));

    const RenderedTasDiagram r = render_tas_diagram(diagram, {.view_scale = 1.0, .scale_text_for_view = true});
    // The polygon outside the range and the invisible one are dropped, which leaves p1a, p1b, p2
    // and hollow.
    ASSERT_EQ(r.polygons.size(), 4u);
    EXPECT_EQ(r.polygons[0].annotation_id, "p1a");
    EXPECT_EQ(r.polygons[1].annotation_id, "p1b");
    EXPECT_EQ(r.polygons[2].annotation_id, "p2");
    EXPECT_FALSE(r.polygons[3].fill_color);
    EXPECT_EQ(r.polygons[3].fill_opacity, 0.25);
    // Cut at the right edge of the range in data units: the outline ends on the plot edge.
    double max_x = 0.0;
    // p1b reaches x = 90 but the range ends at 80, so its sloping side is cut at y = 1 + 7 * 40 /
    // 50 = 6.6 and the cut edge becomes the rightmost part of the outline.
    for (Point p : r.polygons[1].points) max_x = std::max(max_x, p.x);
    EXPECT_NEAR(max_x, r.plot_area.right, 1e-9);

    // Lines are treated differently from polygons: the one that runs to x = 90 is left out as a
    // whole instead of being cut.
    ASSERT_EQ(r.polylines.size(), 1u);
    EXPECT_EQ(r.polylines[0].kind, "arrow_annotation");
    // The annotation's name serves as its tooltip.
    EXPECT_EQ(r.polylines[0].tooltip, "flow");
    ASSERT_EQ(of_kind(r.texts, "text_annotation").size(), 1u);
}

TEST(TasRenderer, RegressionLinesAndResults)
{
    Diagram diagram = tas_diagram();
    diagram.linear_regression_enabled = true;
    std::vector<SamplePtr> samples;
    // SiO2 rises by 4 and alkalis by 0.5 per sample, from (45, 3) to (61, 5), so the points of A
    // lie on one straight line.
    for (int i = 0; i < 5; ++i) samples.push_back(tas_sample(QString("a%1").arg(i), 45.0 + 4 * i, 2.0 + 0.5 * i, 1.0, "A"));
    // The only sample of B has SiO2 20, below the range, so B has nothing to fit.
    samples.push_back(tas_sample("off", 20, 1, 1, "B"));
    const RenderedTasDiagram r = render_tas_diagram(diagram, {.samples = samples});
    EXPECT_EQ(of_kind(r.lines, "linear_regression").size(), 1u);
    ASSERT_EQ(r.regression_results.size(), 2u);  // category B has no plotted sample but a result
    // Results keep the unavailable category, so a caller can report it, while a line is drawn only
    // for A.
    EXPECT_TRUE(r.regression_results[0].available);
    EXPECT_EQ(r.regression_results[0].x_label, "SiO2");
    EXPECT_FALSE(r.regression_results[1].available);
}

TEST(TasRenderer, CalibratedImageIsCutToTheVisibleRange)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ref.png");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The content is not a real image. The renderer places it by the stored source size and only
    // needs the file to exist.
    file.write("png");
    file.close();
    Diagram diagram = tas_diagram();
    diagram.calibrated_template_image = DiagramCalibratedImage(DiagramCalibratedImageFields{
        .image_path = path, .source_image_size = ImageSize{900, 320}, .x_min = 35, .x_max = 80, .y_min = 0, .y_max = 16});
    const RenderedTasDiagram full = render_tas_diagram(diagram);
    ASSERT_EQ(full.images.size(), 1u);
    EXPECT_EQ(full.images[0].kind, "calibrated_template_image");
    EXPECT_EQ(full.images[0].bounds.left, full.plot_area.left);
    // The calibration spans the same range as the plot, so the whole source image is used.
    EXPECT_EQ(full.images[0].source_rect, (Rect{0, 0, 900, 320}));

    const RenderedTasDiagram cropped = render_tas_diagram(diagram, {.domain = Domain{57.5, 80, 0, 8}});
    ASSERT_EQ(cropped.images.size(), 1u);
    // The image has 900 / 45 = 20 pixels per unit of x and 320 / 16 = 20 per unit of y. Starting
    // at 57.5 skips 22.5 * 20 = 450 columns, and y from 0 to 8 is the lower half, rows 160 to 320,
    // because image rows count downwards.
    EXPECT_EQ(cropped.images[0].source_rect, (Rect{450, 160, 900, 320}));

    // The range 81 to 90 has no overlap with the calibrated 35 to 80, so no image is produced
    // rather than one with an empty source.
    EXPECT_TRUE(render_tas_diagram(diagram, {.domain = Domain{81, 90, 0, 8}}).images.empty());
    diagram.calibrated_template_image->image_path = dir.filePath("missing.png");
    // A file that no longer exists leaves the image out without an error, so the rest of the
    // diagram still renders.
    EXPECT_TRUE(render_tas_diagram(diagram).images.empty());
}

TEST(TasRenderer, UnusableInputFailsClearlyOrIsSkipped)
{
    Diagram diagram = tas_diagram();
    // A stored custom range of absurd size renders without ticks instead of hanging.
    diagram.custom_axis_range_enabled = true;
    diagram.x_min = 0;
    diagram.x_max = 1e12;
    const RenderedTasDiagram huge = render_tas_diagram(diagram);
    EXPECT_TRUE(of_kind(huge.texts, "tick").size() <= 17u);
    diagram.x_max = std::numeric_limits<double>::infinity();
    // The plot rectangle does not depend on the data range, so an infinite limit must give the
    // same one as the huge range.
    EXPECT_EQ(render_tas_diagram(diagram).plot_area, huge.plot_area);

    // Margins that leave no plot height fail like any zero span would.
    TasStyle squashed;
    squashed.top_margin = 0.5;
    squashed.bottom_margin = 0.5;
    // The odd limits stay stored in the diagram; clearing the flag takes them out of use for the
    // renders below.
    diagram.custom_axis_range_enabled = false;
    const auto ticks_only = render_tas_diagram(diagram, {.style = squashed});
    EXPECT_EQ(ticks_only.plot_area.top, ticks_only.plot_area.bottom);

    // A geometry that names an unknown point fails with the lookup's error.
    TasGeometry broken = TAS_GEOMETRY;
    // The work is done on a copy, so the shared geometry stays intact for other tests. The first
    // id is known and the second is not, so it is the second lookup that throws.
    broken.segments.push_back({"x", "p41_0", "nowhere"});
    EXPECT_THROW(render_tas_diagram(diagram, {.geometry = &broken}), MissingKeyError);
    // A geometry whose full range is empty cannot be mapped.
    TasGeometry flat = TAS_GEOMETRY;
    // Equal limits make the y span zero, and mapping a value into the plot divides by that span.
    flat.y_axis.maximum = flat.y_axis.minimum;
    EXPECT_THROW(render_tas_diagram(diagram, {.geometry = &flat}), ZeroDivisionError);
}

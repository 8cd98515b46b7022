// Template geometry, labels, overlays and the two template renderers.

#include <gtest/gtest.h>

#include "core/diagram/diagram_style.h"
#include "core/errors.h"
#include "core/json_io.h"
#include "core/style_fields.h"
#include "diagrams/custom_template_rendering.h"
#include "tests/diagrams/custom_template_test_support.h"

#include <cmath>

using namespace varonite;
using namespace varonite::custom_template_testing;

namespace {

// Points are in data coordinates. A head size of 0 means no arrow head.
LineAnnotation line(const QString& id, std::vector<AnnotationPoint> points, double head = 0.0, long long z = 0)
{
    return LineAnnotation(LineAnnotationFields{.points = std::move(points), .id = id, .z_order = z, .arrow_head_size = head});
}

// The text equals the id, and the position is in data coordinates.
TextAnnotation label(const QString& id, double x, double y, long long z = 0)
{
    return TextAnnotation(TextAnnotationFields{.text = id, .x = x, .y = y, .id = id, .z_order = z});
}

// Wraps the Cartesian transform in the type that can also hold a ternary one, which is what the
// geometry functions take.
CustomTemplateTransform xy(const CustomDiagramTemplate& t) { return CustomXYTransform(t, false); }

TEST(CustomTemplateGeometry, LinesAreCutAndKeepTheirHeadOnlyAtTheirOwnEnd)
{
    // Both axes of the square template run from 0 to 10 over a scene of 100 by 100 with y pointing
    // down, so data (x, y) lands at (10x, 100 - 10y); (1, 1) becomes (10, 90).
    auto t = square_template();
    auto& lines = t.template_geometry->lines;
    // The head belongs to the point (15, 5). The piece that remains ends at the frame, x 10, and
    // must not show a head there.
    lines.push_back(line("tip_cut", pts({{5, 5}, {15, 5}}), 8.0));
    // Here the start is cut and the real tip at (5, 6) is inside, so the head stays.
    lines.push_back(line("tip_inside", pts({{-5, 6}, {5, 6}}), 8.0));
    // Gives two pieces, (5, 2) to (10, 2) and (10, 8) to (5, 8). Only the second contains the
    // line's own end and so carries the head.
    lines.push_back(line("out_and_back", pts({{5, 2}, {15, 2}, {15, 8}, {5, 8}}), 8.0));
    lines.push_back(line("outside", pts({{20, 20}, {30, 30}})));
    lines.push_back(line("z_first", pts({{1, 1}, {2, 2}, {2, 2}, {3, 3}}), 0.0, -1));
    CustomTemplateConfig config;
    config.template_line_width_scale = 10;  // counts as 5
    const auto items = template_polylines(t, xy(t), &config);
    // One piece each from z_first, tip_cut and tip_inside, two from out_and_back and none from the
    // line outside.
    ASSERT_EQ(items.size(), 5u);
    // Added last but drawn first because of its z order of -1. The lines with equal z order keep
    // the order in which they were added, not that of their ids.
    EXPECT_EQ(items[0].annotation_id, "z_first");
    EXPECT_EQ(items[0].points, (PointList{{10, 90}, {20, 80}, {30, 70}}));  // a repeated point adds nothing
    EXPECT_EQ(items[1].annotation_id, "tip_cut");
    EXPECT_EQ(items[1].points, (PointList{{50, 50}, {100, 50}}));
    EXPECT_EQ(items[1].arrow_head_size, 0.0);
    EXPECT_EQ(items[2].annotation_id, "tip_inside");
    EXPECT_EQ(items[2].arrow_head_size, 8.0);
    EXPECT_EQ(items[3].annotation_id, "out_and_back");
    EXPECT_EQ(items[3].arrow_head_size, 0.0);
    EXPECT_EQ(items[4].annotation_id, "out_and_back");
    EXPECT_EQ(items[4].points, (PointList{{100, 20}, {50, 20}}));
    EXPECT_EQ(items[4].arrow_head_size, 8.0);
    // The base width of 1.5 times the limited scale gives 7.5.
    EXPECT_EQ(items[4].width, 1.5 * 5.0);

    // A corner touch that continues outside is a piece of two equal points.
    const auto touch = detail::clip_polyline_to_scene_rect({{-10, -10}, {0, 0}, {-10, 10}}, {0, 0, 100, 100});
    ASSERT_EQ(touch.size(), 1u);
    EXPECT_EQ(touch[0], (PointList{{0, 0}, {0, 0}}));
}

TEST(CustomTemplateGeometry, PolygonsAreDroppedWholeAndSortedById)
{
    auto t = square_template();
    auto& polygons = t.template_geometry->polygons;
    polygons.emplace_back(PolygonAnnotationFields{.vertices = pts({{1, 1}, {5, 1}, {5, 5}}), .id = "b", .fill_enabled = false});
    polygons.emplace_back(PolygonAnnotationFields{.vertices = pts({{1, 1}, {5, 1}, {5, 5}}), .id = "a", .name = "Field"});
    // A single vertex at 10.5, just past the maximum of 10, is enough to lose the whole polygon.
    // Lines are cut instead.
    polygons.emplace_back(PolygonAnnotationFields{.vertices = pts({{1, 1}, {10.5, 1}, {5, 5}}), .id = "outside"});
    polygons.emplace_back(PolygonAnnotationFields{.vertices = pts({{1, 1}, {5, 1}, {5, 5}}), .id = "hidden", .visible = false});
    const auto items = template_polygons(t, xy(t));
    ASSERT_EQ(items.size(), 2u);
    // "a" comes before "b" although it was added after it.
    EXPECT_EQ(items[0].annotation_id, "a");
    // The name of the annotation serves as the tooltip.
    EXPECT_EQ(items[0].tooltip, "Field");
    EXPECT_EQ(items[0].points, (PointList{{10, 90}, {50, 90}, {50, 50}}));
    EXPECT_EQ(items[0].kind, "custom_template_polygon");
    // A polygon without fill has no colour at all, rather than a transparent one, and its item is
    // still there.
    EXPECT_FALSE(items[1].fill_color.has_value());
}

TEST(CustomTemplateGeometry, LabelsWithOverrides)
{
    auto t = square_template();
    auto& texts = t.template_geometry->texts;
    texts.push_back(label("high", 2, 2, 3));
    texts.push_back(label("low", 4, 4, 1));
    texts.push_back(label("moved", 5, 5));
    const CustomTemplateStyle style;
    CustomTemplateConfig config;
    // Only x is overridden; y stays 5. Since 12 is past the axis maximum of 10, the label is left
    // out rather than moved to the edge.
    config.template_label_overrides.set("moved", {.x = 12.0});  // outside: the label disappears
    config.template_label_overrides.set("low", {.font_size = 100.0});
    const auto items = template_texts(t, xy(t), style, 3.0, &config);
    ASSERT_EQ(items.size(), 2u);
    // Drawing order follows z order, 1 before 3, not the order of insertion.
    EXPECT_EQ(items[0].annotation_id, "low");
    // The override asks for 100 and is limited to 40.
    EXPECT_EQ(items[0].font_size, 40.0);
    EXPECT_EQ(items[0].position, (Point{40, 60}));
    EXPECT_EQ(items[1].annotation_id, "high");
    EXPECT_EQ(items[1].font_size, 10.0);

    // Setting the same id again replaces the earlier override, so the label is back inside the
    // frame and the count below rises to three.
    config.template_label_overrides.set("moved", {.x = 7.0});
    const TextAnnotation moved = custom_template_text_with_override(texts[2], &config);
    EXPECT_EQ(moved.x, 7.0);
    EXPECT_EQ(moved.y, 5.0);
    // The data position has to follow the override as well, with the y that was not overridden.
    EXPECT_EQ(moved.data_position, (AnnotationPoint{7.0, 5.0}));
    EXPECT_EQ(custom_template_text_with_override(texts[0], nullptr), texts[0]);
    EXPECT_EQ(template_texts(t, xy(t), style, 1.0, &config).size(), 3u);

    const RenderText highlighted = render_custom_template_text(texts[0], xy(t), style, {.color = QString("#f59e0b")});
    EXPECT_EQ(highlighted.color, "#f59e0b");
    // A null colour string counts as no override, and the text keeps its own colour.
    EXPECT_EQ(render_custom_template_text(texts[0], xy(t), style, {.color = QString()}).color, texts[0].color);
}

TEST(CustomTemplateOverlays, ScientificOverlaysOfferDrawAndSkipBadPoints)
{
    auto t = square_template();
    // The logarithmic axis gives the overlay point with y -1 no place in the scene.
    t.y_axis = axis("MgO", 1, 100, {0, 100}, {0, 0}, CustomAxisScale::LOG);
    t.metadata = parse_json(QByteArray(R"({"data_coordinate_overlays": [
        {"id": " trend ", "label": " Trend ", "default_color": "#FF8800 ", "default_width": 12,
         "points": [[1, 2], [3, "4"], [5], [6, null], ["x", 7], [8, 9, 10], [4, -1], [15, 10], [20, 10], [5, 50]]},
        {"id": "bad_points", "label": "Bad", "default_visible": true, "points": 7},
        {"id": "no_label", "default_visible": true, "points": [[1, 2], [3, 4]]},
        {"id": "bad_colour", "label": "C", "default_color": "red"},
        {"id": "nan_width", "label": "W", "default_width": "nan"},
        {"id": "trend", "label": "Again", "default_width": 1, "points": [[1, 1], [2, 2]]}
    ]})"));
    const auto definitions = data_coordinate_overlay_definitions(t);
    // "trend" and "bad_points" remain. A missing label, an unusable colour or an unusable width
    // costs an entry its definition, and a repeated id adds no second one.
    ASSERT_EQ(definitions.size(), 2u);
    // The id, label and colour are trimmed, the colour is also put in lower case, and the width of
    // 12 is limited to 8. Without a default_visible entry the overlay is off.
    EXPECT_EQ(definitions[0], (DataCoordinateOverlayDefinition{"trend", "Trend", false, "#ff8800", 8.0}));
    // Bad points do not remove the definition; the overlay is still listed but has nothing to
    // draw.
    EXPECT_EQ(definitions[1].id, "bad_points");

    const CustomXYTransform transform(t, false);
    // "bad_points" and "no_label" ask to be visible, yet the first has no usable points and the
    // second has no definition, so neither draws.
    EXPECT_TRUE(render_data_coordinate_overlays(t, transform).empty());  // off by default
    CustomTemplateConfig config;
    // Settings are looked up by the trimmed id "trend", not by " trend " as stored in the
    // metadata.
    config.scientific_overlay_visibility.set("trend", true);
    config.scientific_overlay_widths.set("trend", 3.0);
    const auto items = render_data_coordinate_overlays(t, transform, &config);
    // Points (1, 2) and (3, 4) then, past a refused point, out of the frame and back in;
    // the repeated id draws with the first definition's style.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].annotation_id, "trend");
    // The tooltip takes the label as stored, with its spaces, unlike the definition.
    EXPECT_EQ(items[0].tooltip, " Trend ");
    // Further pieces of one entry get a numbered suffix; the first keeps the plain id.
    EXPECT_EQ(items[1].annotation_id, "trend-1");
    EXPECT_EQ(items[0].color, "#ff8800");
    // The configured width replaces the default of 8.
    EXPECT_EQ(items[0].width, 3.0);
    EXPECT_EQ(items[2].annotation_id, "trend");  // the repeating entry's own pieces
}

TEST(CustomTemplateOverlays, SchematicBlocksPlaceByFractionsAndSkipBadPrimitives)
{
    auto t = square_template();
    t.metadata = parse_json(QByteArray(R"({"plot_relative_overlays": [
        {"id": "key", "label": "Key", "polylines": [
            {"id": "p1", "points": [[0.1, 0.1], [2, 2], [0.9, 0.9]], "width": 0, "arrow_head_size": -3},
            {"id": "bad_width", "points": [[0, 0], [1, 1]], "width": "wide"},
            {"id": "bad_points", "points": 5},
            {"id": "one", "points": [[0.5, 0.5]]}],
         "texts": [{"text": "", "position": [0.5, "0.25"], "bold": "no", "font_size": 0.5},
                   {"text": "bad", "position": [0.5, 0.5], "rotation": "spin"},
                   {"text": "lost"}]},
        {"id": "hidden", "label": "Hidden", "default_visible": false, "polylines": [{"points": [[0, 0], [1, 1]]}]},
        {"id": "unlisted", "polylines": {"points": [[0, 0], [1, 1]]}, "texts": [{"text": "x", "position": [0, 0]}]},
        3
    ]})"));
    const auto definitions = plot_relative_overlay_definitions(t);
    // "key" and "hidden" are listed. The entry without a label has no definition, and the bare
    // number is skipped.
    ASSERT_EQ(definitions.size(), 2u);
    EXPECT_FALSE(definitions[1].default_visible);

    // The values are left, top, right and bottom, so the plot is 400 wide and 300 high.
    const Rect plot{100, 50, 500, 350};
    const CustomTemplateStyle style;
    CustomTemplateConfig config;
    config.schematic_overlay_offsets.set("key", {0.1, -0.05});
    // Visibility is only looked up for overlays with a definition, so this setting cannot hide the
    // texts of "unlisted".
    config.schematic_overlay_visibility.set("unlisted", false);  // no definition: ignored
    const auto items = render_plot_relative_overlays(t, plot, style, &config, 2.0);
    // From "key" only p1 is left: one line has an unreadable width, one has no point list and one
    // has a single point. The polylines of "unlisted" are an object instead of a list and draw
    // nothing.
    ASSERT_EQ(items.polylines.size(), 1u);
    // The point (2, 2) is outside the fractions 0 to 1 and is dropped; its neighbours are joined.
    // With the offset, (0.1, 0.1) becomes (0.2, 0.05), which is 100 + 0.2 * 400 = 180 and 50 +
    // 0.05 * 300 = 65.
    EXPECT_EQ(items.polylines[0].points, (PointList{{180, 65}, {500, 305}}));
    // A width of 0 is raised to 0.1 and the negative head size to 0, whereas a value that is not a
    // number drops the line.
    EXPECT_EQ(items.polylines[0].width, 0.1);
    EXPECT_EQ(items.polylines[0].arrow_head_size, 0.0);
    EXPECT_EQ(items.polylines[0].group_id, "key");
    ASSERT_EQ(items.texts.size(), 2u);
    // The string "0.25" is read as a number and an empty text is still placed: (0.6, 0.2) gives
    // 340 and 110.
    EXPECT_EQ(items.texts[0].position, (Point{340, 110}));
    // The string "no" counts as true, because it is not empty.
    EXPECT_TRUE(items.texts[0].bold);
    EXPECT_EQ(items.texts[0].font_size, 2.0);
    EXPECT_EQ(items.texts[1].group_id, "unlisted");

    EXPECT_EQ(detail::plot_fraction_to_scene(parse_json("[0.5, 0.5]"), plot, {0.1, -0.05}), (Point{340, 185}));
    EXPECT_EQ(detail::plot_fraction_to_scene(parse_json("[0.95, 0.5]"), plot), (Point{480, 200}));
    for (const char* bad : {"[0.5, 1.2]", "[-0.1, 0.5]", "[0.5]", "[0.5, null]"})
        EXPECT_FALSE(detail::valid_plot_fraction_point(parse_json(QByteArray(bad)))) << bad;
}

TEST(CustomTemplateRenderer, CartesianOmissionWarningsAndCounters)
{
    auto t = square_template();
    // Zero and negative MgO values cannot be placed on this axis, which the sample no_x makes use
    // of with its 0.0.
    t.y_axis = axis("MgO", 0.1, 10, {0, 100}, {0, 0}, CustomAxisScale::LOG);
    t.template_geometry->lines.push_back(line("l", pts({{1, 1}, {9, 9}})));
    const Diagram diagram = template_diagram();
    const std::vector<SamplePtr> samples{
        sample("far", {{"SiO2", 9.5}, {"MgO", 9.5}}),
        sample("no_x", {{"MgO", 0.0}}),
        sample("inf", {{"SiO2", INFINITY}, {"MgO", 1.0}}),
        sample("ok", {{"SiO2", 5.0}, {"MgO", 1.0}}, "Lavas"),
    };
    CustomTemplateConfig config;
    config.x_max = 8.0;
    config.y_max = 5.0;
    // The selection is passed by pointer and must outlive the call. The omitted no_x is also
    // selected, which adds no marker.
    const QSet<QString> selected{"ok", "no_x"};
    const auto rendered = render_custom_template_diagram(
        diagram, t, {.samples = samples, .selected_sample_ids = &selected, .config = config});
    ASSERT_EQ(rendered.warnings.size(), 3u);
    // One warning collects the reasons for a sample. Samples whose values cannot be used are
    // reported before those out of range, so "far" comes last although it is first in the list.
    EXPECT_EQ(rendered.warnings[0], "Sample no_x omitted from square: missing X variable SiO2, "
                                    "non-positive Y on log axis (MgO).");
    // An infinite stored value resolves to nothing but is stored: an invalid value, not a missing one.
    EXPECT_EQ(rendered.warnings[1], "Sample inf omitted from square: invalid ratio denominator for X variable SiO2.");
    EXPECT_EQ(rendered.warnings[2], "Sample far omitted from square: outside X range SiO2, outside Y range MgO.");
    // The total counts samples and the other fields count reasons: no_x adds to missing_x and
    // log_y_nonpositive, while "far" adds one to outside_domain and one for each axis.
    const CustomTemplateOmissionSummary expected{.total_omitted = 3, .missing_x = 1, .invalid_x = 1,
                                                 .log_y_nonpositive = 1, .outside_domain = 1, .outside_x = 1,
                                                 .outside_y = 1};
    EXPECT_EQ(rendered.omission_summary, expected);
    const auto markers = of_kind(rendered.points, "sample");
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_TRUE(markers[0]->selected);
    EXPECT_EQ(markers[0]->tooltip, "ok");
    // The returned template carries the configured limits, and the lower limits that were not set
    // stay at 0 and 0.1.
    EXPECT_EQ(rendered.diagram_template.x_axis->max_value, 8.0);
    EXPECT_EQ(rendered.diagram_template.y_axis->max_value, 5.0);
    // The transform maps the lower corner of the ranges to the start of both axes.
    const auto& shown = std::get<CustomXYTransform>(*rendered.transform);
    const TemplatePoint corner = shown.data_to_scene(0.0, 0.1);
    EXPECT_NEAR(corner.x, rendered.diagram_template.y_axis->origin_scene_point.x, 1e-9);
    EXPECT_NEAR(corner.y, rendered.diagram_template.y_axis->origin_scene_point.y, 1e-9);
    // Only "ok" is plotted, so omitted samples add no legend entry.
    EXPECT_EQ(rendered.legend_entries.size(), 1u);
    EXPECT_EQ(rendered.lines.front().kind, "custom_grid");
    EXPECT_EQ(rendered.canvas_bounds(), rendered.extended_canvas_bounds);
    EXPECT_EQ(rendered.resize_handle_position, (Point{864, 662.4}));
}

TEST(CustomTemplateRenderer, NarrowAutomaticRangeStillRenders)
{
    const auto t = square_template();
    // The values differ by 1e-7 only, so the automatic ranges become extremely narrow.
    const std::vector<SamplePtr> samples{sample("a", {{"SiO2", 5.0}, {"MgO", 5.0}}),
                                         sample("b", {{"SiO2", 5.0000001}, {"MgO", 5.0000001}})};
    CustomTemplateConfig config;
    config.auto_x_range = true;
    config.auto_y_range = true;
    const auto rendered = render_custom_template_diagram(template_diagram(), t, {.samples = samples, .config = config});
    // Confirms that the data really reach the case under test, an axis shorter than the usual
    // minimum; otherwise the checks below would prove nothing.
    EXPECT_LT(rendered.diagram_template.x_axis->length, MIN_AXIS_LENGTH);
    EXPECT_EQ(of_kind(rendered.points, "sample").size(), 2u);
    EXPECT_TRUE(rendered.warnings.empty());

    config.auto_x_range = false;
    // The samples lie outside this manual range, so only the absence of an exception is checked.
    config.x_min = 4.0;
    config.x_max = 4.0000001;
    EXPECT_NO_THROW(render_custom_template_diagram(template_diagram(), t, {.samples = samples, .config = config}));
}

TEST(CustomTemplateRenderer, TernaryComponentsAndOmissions)
{
    auto t = ternary_template();
    const std::vector<SamplePtr> samples{
        sample("small", {{"SiO2", 2}, {"MgO", 3}, {"FeO", 5}}),
        sample("large", {{"SiO2", 20}, {"MgO", 30}, {"FeO", 50}}),
        sample("bad", {{"MgO", 3}, {"FeO", -1}}),
        sample("zero", {{"SiO2", 0}, {"MgO", 0}, {"FeO", 0}}),
        sample("two_missing", {{"SiO2", 1}}),
    };
    CustomTemplateConfig config;
    config.y_grid_count = 9;
    config.auto_x_range = true;
    const auto rendered = render_custom_template_diagram(template_diagram(), t, {.samples = samples, .config = config});
    const auto markers = of_kind(rendered.points, "sample");
    ASSERT_EQ(markers.size(), 2u);
    // 2:3:5 and 20:30:50 are the same proportions, and components are scaled to a total of 100
    // before they are placed.
    EXPECT_EQ(markers[0]->position, markers[1]->position);
    const auto& ternary = std::get<CustomTernaryTransform>(*rendered.transform);
    // The transform takes the first two components as percentages; the third, 50, follows from
    // them.
    const TemplatePoint expected = ternary.data_to_scene(20.0, 30.0);
    EXPECT_EQ(markers[0]->position, (Point{expected.x, expected.y}));
    ASSERT_EQ(rendered.warnings.size(), 3u);
    EXPECT_EQ(rendered.warnings[0],
              "Sample bad omitted from tri: missing component SiO2, invalid component FeO.");
    EXPECT_EQ(rendered.warnings[1], "Sample zero omitted from tri: component total is not positive.");
    // The second and third components share the y counters. "two_missing" lacks both, giving
    // missing_y 2, and invalid_y 2 comes from the negative FeO of "bad" and the zero total of
    // "zero".
    const CustomTemplateOmissionSummary summary{.total_omitted = 3, .missing_x = 1, .missing_y = 2, .invalid_y = 2};
    EXPECT_EQ(rendered.omission_summary, summary);
    EXPECT_TRUE(rendered.regression_results.empty());
    EXPECT_EQ(rendered.lines.front().kind, "custom_ternary_axis");
    // The drawn template is the fitted one: its raster size is the rounded plot size.
    EXPECT_EQ(rendered.diagram_template.source_image_size, (ImagePixelSize{717, 530}));
}

TEST(CustomTemplateRenderer, TextScaleAndGuideImage)
{
    auto t = square_template();
    t.source_image_path = QStringLiteral("/nonexistent/guide.png");
    // An unreadable guide path costs only the image; the rest is rendered as usual.
    const auto base = render_custom_template_diagram(template_diagram(), t, {.view_scale = -2.0});
    const auto scaled =
        render_custom_template_diagram(template_diagram(), t, {.view_scale = -2.0, .scale_text_for_view = true});
    EXPECT_TRUE(base.images.empty());
    // The view scale of -2 is raised to 0.5 before it is applied to the text, so a negative scale
    // never gives a negative font size.
    EXPECT_EQ(scaled.texts[1].font_size, base.texts[1].font_size * 0.5);

    t.source_image_path = QStringLiteral("/dev/null");  // not a regular file
    EXPECT_TRUE(render_custom_template_diagram(template_diagram(), t).images.empty());

    // The pointer is null and only its type selects the family. Comparing addresses shows that the
    // lookup by name returns the same object, not an equal copy.
    const StyleFamily& family = style_family(static_cast<const CustomTemplateStyle*>(nullptr));
    EXPECT_EQ(find_style_family(u"CustomTemplateStyle"), &family);
}

TEST(CustomTemplateRenderer, IncompleteTemplateFails)
{
    auto t = square_template();
    t.y_axis.reset();
    // The exporters let this same exception through, and their tests depend on it.
    EXPECT_THROW(render_custom_template_diagram(template_diagram(), t), CustomTemplateError);
}

}  // namespace

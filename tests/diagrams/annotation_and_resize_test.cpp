/*
 * Checks how a diagram's stored line and text annotations become drawable polylines and texts, and
 * how dragging the resize grip changes the figure size. Small helpers build the annotations and a
 * set of options whose callbacks decide visibility and turn data points into scene points. The
 * annotation tests fill a fresh diagram, render it through such callbacks and compare the order,
 * position and style of the returned items. The resize test runs a table of drags and also checks
 * that the new size is stored in the diagram.
 */
#include "core/diagram/diagram.h"
#include "core/errors.h"
#include "diagrams/annotation_rendering.h"
#include "diagrams/resize_handle.h"

#include <gtest/gtest.h>

namespace varonite {
namespace {

// An arrow size above zero makes the rendered kind arrow_annotation; the default of 0.0 leaves it
// a line_annotation.
LineAnnotation line(QString id, std::vector<AnnotationPoint> points, long long z_order = 0, double arrow = 0.0)
{
    LineAnnotationFields fields;
    fields.points = std::move(points);
    fields.id = std::move(id);
    fields.z_order = z_order;
    fields.arrow_head_size = arrow;
    return LineAnnotation(std::move(fields));
}

TextAnnotation text(QString id, double x, double y, QString system = "cartesian",
                    std::optional<AnnotationPoint> data_position = std::nullopt)
{
    TextAnnotationFields fields;
    fields.data_position = std::move(data_position);
    // The label has to be built before the next statement moves the id away, or the id could be
    // missing from the text.
    fields.text = "label " + id;
    fields.id = std::move(id);
    fields.x = x;
    fields.y = y;
    fields.coordinate_system = std::move(system);
    return TextAnnotation(std::move(fields));
}

// Scene = data times ten; points with x above 100 are outside the shown domain, and
// points with x equal to 13 cannot be placed.
PointAnnotationOptions cartesian_options(int* conversions = nullptr)
{
    return PointAnnotationOptions{
        .coordinate_system = "cartesian",
        .data_to_scene = [conversions](const AnnotationPoint& p) -> std::optional<Point> {
            // Counted before the refusal below, so a point that cannot be placed still counts. The
            // pointer is captured by value, which means the counter must outlive the options.
            if (conversions) ++*conversions;
            const double x = std::get<double>(p[0]);
            if (x == 13.0) return std::nullopt;
            return Point{x * 10.0, std::get<double>(p[1]) * 10.0};
        },
        .point_visible = [](const AnnotationPoint& p) { return std::get<double>(p[0]) <= 100.0; },
        .font_family = "Arial",
    };
}

TEST(PointAnnotations, LinesInStackingOrderAndWholeOrNotAtAll)
{
    Diagram diagram{DiagramFields{}};
    EXPECT_TRUE(render_diagram_point_annotations(diagram, cartesian_options()).polylines.empty());

    // line-b is added before line-a with the same z_order, so the expected order of a before b
    // shows that ties are settled by id and not by insertion.
    diagram.line_annotations.push_back(line("line-b", {{1.0, 1.0}, {2.0, 2.0}}));
    diagram.line_annotations.push_back(line("line-a", {{1.0, 1.0}, {3.0, 3.0}}, 0, 6.0));
    diagram.line_annotations.push_back(line("line-z", {{1.0, 1.0}, {4.0, 4.0}}, -1));
    diagram.line_annotations.push_back(line("single", {{1.0, 1.0}}));
    // One point at x = 101 drops the whole line, although its other point is visible. The check
    // comes before any conversion, so this line adds nothing to the count.
    diagram.line_annotations.push_back(line("outside", {{1.0, 1.0}, {101.0, 1.0}}));
    // x = 13 passes the visibility test, so this line is dropped only when its conversion returns
    // no point.
    diagram.line_annotations.push_back(line("unplaceable", {{13.0, 1.0}, {2.0, 1.0}}));
    LineAnnotation hidden = line("hidden", {{1.0, 1.0}, {2.0, 2.0}});
    hidden.visible = false;
    diagram.line_annotations.push_back(hidden);
    LineAnnotation ternary = line("ternary", {{1.0, 1.0}, {2.0, 2.0}});
    ternary.coordinate_system = "ternary";
    diagram.line_annotations.push_back(ternary);
    // Index 0 is line-b in insertion order, which is drawn last, so the name is looked for on
    // polylines[2].
    diagram.line_annotations[0].name = QStringLiteral("Trend");

    int conversions = 0;
    const PointAnnotationItems items = render_diagram_point_annotations(diagram, cartesian_options(&conversions));
    ASSERT_EQ(items.polylines.size(), 3u);
    EXPECT_EQ(items.polylines[0].annotation_id, "line-z");
    EXPECT_EQ(items.polylines[1].annotation_id, "line-a");
    EXPECT_EQ(items.polylines[2].annotation_id, "line-b");
    EXPECT_EQ(items.polylines[1].kind, "arrow_annotation");
    EXPECT_EQ(items.polylines[1].arrow_head_size, 6.0);
    EXPECT_EQ(items.polylines[2].kind, "line_annotation");
    EXPECT_EQ(items.polylines[2].tooltip, "Trend");
    EXPECT_TRUE(items.polylines[0].tooltip.isEmpty());
    EXPECT_EQ(items.polylines[2].points, (PointList{{10, 10}, {20, 20}}));
    EXPECT_EQ(items.polylines[2].width, 1.5);
    // Three drawn lines of two points, plus both points of the unplaceable one.
    EXPECT_EQ(conversions, 8);
}

TEST(PointAnnotations, TextsPlacedFromTheirCoordinateSystem)
{
    Diagram diagram{DiagramFields{}};
    TextAnnotation plain = text("text-b", 1.0, 2.0);
    plain.data_position = AnnotationPoint{50.0, 50.0};  // ignored for "cartesian"
    // Only the colour is set and background_enabled keeps its default, so the rendered text is
    // expected to have no background. The boxed text below sets both and keeps its colour.
    plain.background_color = "#ff0000";
    diagram.text_annotations.push_back(plain);
    // Added second but expected first, because its id sorts before text-b.
    TextAnnotation boxed = text("text-a", 3.0, 4.0);
    boxed.background_enabled = true;
    boxed.background_color = "#fef3c7";
    boxed.bold = true;
    boxed.rotation = 30.0;
    diagram.text_annotations.push_back(boxed);
    diagram.text_annotations.push_back(text("text-c", 200.0, 1.0));  // outside the domain

    PointAnnotationOptions options = cartesian_options();
    options.text_scale = 0.5;
    const PointAnnotationItems items = render_diagram_point_annotations(diagram, options);
    ASSERT_EQ(items.texts.size(), 2u);
    const RenderText& first = items.texts[0];
    EXPECT_EQ(first.annotation_id, "text-a");
    EXPECT_EQ(first.kind, "text_annotation");
    EXPECT_EQ(first.position, (Point{30.0, 40.0}));
    EXPECT_EQ(first.font_size, 5.0);
    // No name was given to this text, and its own label serves as the tooltip.
    EXPECT_EQ(first.tooltip, first.text);
    EXPECT_EQ(first.background_color, QStringLiteral("#fef3c7"));
    EXPECT_TRUE(first.bold);
    EXPECT_EQ(first.rotation, 30.0);
    EXPECT_EQ(first.anchor, "top_left");
    EXPECT_FALSE(first.draggable);
    // Taken from x = 1 and y = 2 times ten; the data position of 50, 50 would have given 500, 500.
    EXPECT_EQ(items.texts[1].position, (Point{10.0, 20.0}));
    EXPECT_FALSE(items.texts[1].background_color);

    // A ternary text is placed from its data position.
    Diagram ternary_diagram{DiagramFields{}};
    // x and y are left at zero so that a text placed from them would land elsewhere. The callback
    // below takes the second and third components, so 20, 30, 50 becomes the point 30, 50.
    ternary_diagram.text_annotations.push_back(text("t", 0.0, 0.0, "ternary", AnnotationPoint{20.0, 30.0, 50.0}));
    const PointAnnotationItems ternary_items = render_diagram_point_annotations(
        ternary_diagram, {.coordinate_system = "ternary",
                          .data_to_scene = [](const AnnotationPoint& p) -> std::optional<Point> {
                              return Point{std::get<double>(p[1]), std::get<double>(p[2])};
                          },
                          .point_visible = [](const AnnotationPoint&) { return true; }});
    ASSERT_EQ(ternary_items.texts.size(), 1u);
    EXPECT_EQ(ternary_items.texts[0].position, (Point{30.0, 50.0}));
}

TEST(PointAnnotations, CallerErrorsReachTheCaller)
{
    Diagram diagram{DiagramFields{}};
    diagram.line_annotations.push_back(line("a", {{1.0, 1.0}, {2.0, 2.0}}));
    PointAnnotationOptions options = cartesian_options();
    // Returning no point merely drops the line, whereas an exception from the callback has to pass
    // through the renderer unchanged.
    options.data_to_scene = [](const AnnotationPoint&) -> std::optional<Point> {
        throw InvalidValueError("Logarithmic axis values must be positive");
    };
    EXPECT_THROW(render_diagram_point_annotations(diagram, options), InvalidValueError);
}

TEST(ResizeFromHandle, ClampsAndLocks)
{
    struct Case {
        double w, h, dw, dh;
        bool lock;
        double ew, eh;
    };
    // The rows keep width at or below 40 and height at or above 3. With the ratio locked, the
    // larger absolute drag sets the scale and a tie goes to the width: 12 x 9 dragged by 1, 3
    // scales by 12/9 to 16 x 12. A limit on one side then holds back both: 40 x 5 dragged by -38
    // stops at height 3, a scale of 0.6, giving 24 x 3.
    const Case cases[] = {
        {12.0, 9.2, 2.0, 1.0, false, 14.0, 10.2},   {12.0, 9.2, 40.0, -10.0, false, 40.0, 3.0},
        {12.0, 9.0, 3.0, 1.0, true, 15.0, 11.25},   {12.0, 9.0, 1.0, 3.0, true, 16.0, 12.0},
        {12.0, 9.0, 2.0, -2.0, true, 14.0, 10.5},   {12.0, 9.0, -2.0, 2.0, true, 10.0, 7.5},
        {12.0, 9.0, 40.0, 0.0, true, 40.0, 30.0},   {40.0, 5.0, -38.0, 0.0, true, 24.0, 3.0},
        {40.0, 3.0, 0.0, 30.0, true, 40.0, 3.0},    {12.0, 9.2, 0.0, 0.0, true, 12.0, 9.2},
        {12.0, 9.2, 0.0, 0.0, false, 12.0, 9.2},
    };
    for (const Case& c : cases) {
        // A new diagram for each row, so that no size carries over from the row before.
        Diagram diagram{DiagramFields{}};
        const auto result = resize_diagram_from_handle(diagram, c.w, c.h, c.dw, c.dh, {.lock_aspect_ratio = c.lock});
        EXPECT_DOUBLE_EQ(result.first, c.ew) << c.w << " " << c.h << " " << c.dw << " " << c.dh;
        EXPECT_DOUBLE_EQ(result.second, c.eh) << c.w << " " << c.h << " " << c.dw << " " << c.dh;
        EXPECT_EQ(result, (std::pair{diagram.figure_width, diagram.figure_height}));
    }
    Diagram diagram{DiagramFields{}};
    // A starting height of zero is refused before anything is stored, so the diagram keeps its
    // default size of 12 x 9.2.
    EXPECT_THROW(resize_diagram_from_handle(diagram, 12.0, 0.0, 1.0, 1.0), InvalidValueError);
    EXPECT_EQ(diagram.figure_width, 12.0);
    EXPECT_EQ(diagram.figure_height, 9.2);
}

}  // namespace
}  // namespace varonite

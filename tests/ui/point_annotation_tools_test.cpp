/*
 * Exercises picking, moving and adding point annotations. The hit tests build render items by hand
 * and ask point_annotation_hit which annotation lies under a point. The move tests change a
 * Diagram in place through move_point_annotation, which takes a start and an end position in the
 * annotation's own coordinate system, and several of them check that a refusal leaves the stored
 * points alone. The prompt tests run the real modal dialog and answer it from a timer queued
 * beforehand, while the text tool gets its answer from a function passed in.
 */
#include "ui/views/point_annotation_tools.h"

#include "core/errors.h"
#include "diagrams/text_metrics.h"

#include <QApplication>
#include <QTest>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace varonite {
namespace {

// With the top_left anchor the box extends right and down from position, so a test can aim a few
// units past that point and land inside the text.
RenderText annotation_text_item(const QString& id, Point position, const QString& text = QStringLiteral("Label"))
{
    RenderText item;
    item.kind = QStringLiteral("text_annotation");
    item.text = text;
    item.position = position;
    item.font_size = 10.0;
    item.anchor = QStringLiteral("top_left");
    item.annotation_id = id;
    return item;
}

RenderPolyline annotation_line(const QString& id, PointList points, double width = 1.5,
                               const QString& kind = QStringLiteral("line_annotation"))
{
    RenderPolyline line;
    line.kind = kind;
    line.points = std::move(points);
    line.width = width;
    line.annotation_id = id;
    return line;
}

// Joins kind and id, as in "text:upper", so that one comparison checks both. A miss stays nullopt,
// which compares unequal to an expected string instead of being dereferenced.
std::optional<QString> hit_id(const std::optional<PointAnnotationHit>& hit)
{
    return hit ? std::optional<QString>(hit->kind + QLatin1Char(':') + hit->annotation_id) : std::nullopt;
}

TEST(PointAnnotationHit, TextsTopmostFirstExactBeforeTolerance)
{
    const RenderText lower = annotation_text_item(QStringLiteral("lower"), {100, 100});
    const RenderText upper = annotation_text_item(QStringLiteral("upper"), {110, 100});
    const Rect lower_box = render_text_bounds(lower);
    const Rect upper_box = render_text_bounds(upper);
    // Box widths come from text metrics, so the overlap is confirmed first. Without it the next
    // check would not show which of two covering texts wins.
    ASSERT_GT(lower_box.right, upper_box.left);

    // Overlap: the later text wins.
    EXPECT_EQ(hit_id(point_annotation_hit({upper_box.left + 1, 105}, {lower, upper}, {}, 8.0)), QStringLiteral("text:upper"));
    // Inside the lower one only, within the tolerance of a later one: exact containment first.
    const RenderText far_upper = annotation_text_item(QStringLiteral("upper"), {lower_box.right + 4.0, 100});
    // The point is 1 unit inside the lower box and 5 units left of the later text, which is within
    // the tolerance of 8. A single topmost-first pass with tolerance would wrongly return the
    // later text.
    EXPECT_EQ(hit_id(point_annotation_hit({lower_box.right - 1, 105}, {lower, far_upper}, {}, 8.0)),
              QStringLiteral("text:lower"));
    // Exactly on the edge.
    EXPECT_EQ(hit_id(point_annotation_hit({lower_box.left, lower_box.top}, {lower}, {}, 0.0)), QStringLiteral("text:lower"));
    // Other kinds are never hit; nothing gives none.
    RenderText title = lower;
    // Position and annotation id stay those of a text that can be hit, so the kind alone causes
    // the miss.
    title.kind = QStringLiteral("axis_title");
    EXPECT_FALSE(point_annotation_hit({105, 105}, {title}, {}, 8.0));
    EXPECT_FALSE(point_annotation_hit({105, 105}, {}, {}, 8.0));
}

TEST(PointAnnotationHit, TextBoxShrinksWithTheViewScale)
{
    const RenderText text = annotation_text_item(QStringLiteral("t"), {0, 0}, QStringLiteral("A wide label"));
    const Rect box = render_text_bounds(text);
    const double half = box.right / 2.0;
    // At view scale 2 the text covers half its nominal width in scene units. With zero tolerance,
    // half a unit either side of that halfway mark separates a hit from a miss.
    EXPECT_TRUE(point_annotation_hit({half - 0.5, 1.0}, {text}, {}, 0.0, {.view_scale = 2.0}));
    EXPECT_FALSE(point_annotation_hit({half + 0.5, 1.0}, {text}, {}, 0.0, {.view_scale = 2.0}));
}

TEST(PointAnnotationHit, LinesAreHitAlongTheirDrawnPath)
{
    // An L-shaped line: its corner is far from the chord between its ends.
    const RenderPolyline l_shape = annotation_line(QStringLiteral("L"), {{0, 0}, {100, 0}, {100, 100}});
    EXPECT_EQ(hit_id(point_annotation_hit({100, 3}, {}, {l_shape}, 4.0)), QStringLiteral("line:L"));
    // The point is 3 units right of the vertical leg, inside the tolerance of 4. The next point,
    // (50, 50), lies on the straight line between the two ends but 50 units from either leg.
    EXPECT_EQ(hit_id(point_annotation_hit({103, 50}, {}, {l_shape}, 4.0)), QStringLiteral("line:L"));
    EXPECT_FALSE(point_annotation_hit({50, 50}, {}, {l_shape}, 4.0)) << "the chord is not drawn";

    // Width beats a smaller tolerance; a degenerate line is hit around its point.
    const RenderPolyline wide = annotation_line(QStringLiteral("w"), {{0, 0}, {100, 0}}, 5.0,
                                                QStringLiteral("arrow_annotation"));
    // The reach is the larger of tolerance and full line width, here 5 rather than 2. A distance
    // of exactly 5 still counts and 5.1 does not.
    EXPECT_TRUE(point_annotation_hit({50, 5}, {}, {wide}, 2.0));
    EXPECT_FALSE(point_annotation_hit({50, 5.1}, {}, {wide}, 2.0));
    const RenderPolyline dot = annotation_line(QStringLiteral("d"), {{10, 10}, {10, 10}});
    // The offset (3, 4) gives a distance of exactly 5. Both ends coincide, so the segment has zero
    // length and the distance must be taken to the point itself.
    EXPECT_TRUE(point_annotation_hit({13, 14}, {}, {dot}, 5.0));

    // A text under the point wins over a line, even one passing exactly through it.
    const RenderText text = annotation_text_item(QStringLiteral("t"), {45, -5});
    // The line is at distance 0 here and the text is merely underneath the pointer, so texts are
    // decided before any line distance is compared.
    EXPECT_EQ(hit_id(point_annotation_hit({50, 0}, {text}, {wide}, 8.0)), QStringLiteral("text:t"));
    RenderPolyline boundary = wide;
    boundary.kind = QStringLiteral("boundary");
    EXPECT_FALSE(point_annotation_hit({50, 0}, {}, {boundary}, 8.0));
}

TEST(PointAnnotationHit, BezierLinesAreHitAlongTheCurve)
{
    // The render line carries control points but no path kind. The hit test gets the diagram as an
    // option and can find the cubic_bezier annotation there by the shared id "curve".
    Diagram diagram(DiagramFields{.id = QStringLiteral("d"), .diagram_type = QStringLiteral("tas")});
    diagram.line_annotations.push_back(LineAnnotation({.points = {{0.0, 0.0}, {0.0, 1.0}, {1.0, 1.0}, {1.0, 0.0}},
                                                       .id = QStringLiteral("curve"),
                                                       .path_kind = QStringLiteral("cubic_bezier")}));
    // Control points of an arch; its top lies at y = -75 for controls at y = -100.
    const RenderPolyline arch = annotation_line(QStringLiteral("curve"), {{0, 0}, {0, -100}, {100, -100}, {100, 0}});
    // Halfway along the curve, y is 3/8 of -100 counted twice, which is -75, and x is 50. The
    // second point is 1 unit from the control polygon but about 24 below the arch's top, well
    // outside the tolerance of 3.
    EXPECT_TRUE(point_annotation_hit({50, -75}, {}, {arch}, 3.0, {.diagram = &diagram}));
    EXPECT_FALSE(point_annotation_hit({50, -99}, {}, {arch}, 3.0, {.diagram = &diagram}))
        << "the control polygon is not the drawn path";
    EXPECT_NEAR(_distance_to_segment({5, 5}, {0, 0}, {10, 0}), 5.0, 1e-12);
    // The nearest point on the endless line would be (-3, 0), at distance 4. Clamping to the
    // segment's end at (0, 0) gives 5 instead.
    EXPECT_NEAR(_distance_to_segment({-3, 4}, {0, 0}, {10, 0}), 5.0, 1e-12);
}

Diagram diagram_with(std::vector<TextAnnotation> texts, std::vector<LineAnnotation> lines)
{
    Diagram diagram(DiagramFields{.id = QStringLiteral("d"), .diagram_type = QStringLiteral("tas")});
    diagram.text_annotations = std::move(texts);
    diagram.line_annotations = std::move(lines);
    return diagram;
}

TEST(PointAnnotationMove, EachCoordinateSystemMovesItsOwnWay)
{
    {
        Diagram d = diagram_with({TextAnnotation({.text = QStringLiteral("t"), .x = 1, .y = 2, .id = QStringLiteral("t")})}, {});
        // The move adds the difference between the two positions: (1, 2) plus (1, 2) gives (2, 4).
        // The text keeps its place both in data_position and in x and y, and the two must stay
        // equal.
        EXPECT_TRUE(move_point_annotation(d, QStringLiteral("text"), QStringLiteral("t"), {5.0, 5.0}, {6.0, 7.0}));
        EXPECT_EQ(d.text_annotations[0].data_position, (AnnotationPoint{2.0, 4.0}));
        EXPECT_EQ(std::make_pair(d.text_annotations[0].x, d.text_annotations[0].y), std::make_pair(2.0, 4.0));
    }
    {
        Diagram d = diagram_with({}, {LineAnnotation({.points = {{10.0, 100.0}}, .id = QStringLiteral("l"),
                                                      .coordinate_system = ANNOTATION_LOG_XY})});
        // On log axes the move multiplies by the ratio of end to start, which keeps the drawn
        // shape. Here x doubles from 10 to 20 and y halves from 100 to 50.
        EXPECT_TRUE(move_point_annotation(d, QStringLiteral("line"), QStringLiteral("l"), {1.0, 10.0}, {2.0, 5.0}));
        EXPECT_EQ(d.line_annotations[0].points, (std::vector<AnnotationPoint>{{20.0, 50.0}}));
        // A start of 0 has no ratio or logarithm, so the call throws, and it must do so before it
        // has written any point.
        EXPECT_THROW(move_point_annotation(d, QStringLiteral("line"), QStringLiteral("l"), {0.0, 10.0}, {2.0, 5.0}),
                     InvalidValueError);
        EXPECT_EQ(d.line_annotations[0].points, (std::vector<AnnotationPoint>{{20.0, 50.0}}));
    }
    {
        Diagram d = diagram_with({}, {LineAnnotation({.points = {{QStringLiteral("P1"), 1.0, 2.0}},
                                                      .id = QStringLiteral("l"),
                                                      .coordinate_system = ANNOTATION_HARKER_FENNER_PANEL})});
        // Values from different panels share no axes, so a drag from P1 to P2 is refused. Within
        // P1 the values shift by plain addition.
        EXPECT_FALSE(move_point_annotation(d, QStringLiteral("line"), QStringLiteral("l"),
                                           {QStringLiteral("P1"), 0.0, 0.0}, {QStringLiteral("P2"), 1.0, 1.0}));
        EXPECT_TRUE(move_point_annotation(d, QStringLiteral("line"), QStringLiteral("l"),
                                          {QStringLiteral("P1"), 0.0, 0.0}, {QStringLiteral("P1"), 1.0, 1.0}));
        EXPECT_EQ(d.line_annotations[0].points, (std::vector<AnnotationPoint>{{QStringLiteral("P1"), 2.0, 3.0}}));
    }
    {
        const QStringList elements{QStringLiteral("La"), QStringLiteral("Ce"), QStringLiteral("Pr"), QStringLiteral("Nd")};
        Diagram d = diagram_with({}, {LineAnnotation({.points = {{QStringLiteral("Ce"), 10.0}, {QStringLiteral("Nd"), 20.0}},
                                                      .id = QStringLiteral("far"),
                                                      .coordinate_system = ANNOTATION_MULTIELEMENT_LOG}),
                                      LineAnnotation({.points = {{QStringLiteral("La"), 10.0}, {QStringLiteral("Ce"), 20.0}},
                                                      .id = QStringLiteral("near"),
                                                      .coordinate_system = ANNOTATION_MULTIELEMENT_LOG})});
        const AnnotationPoint from{QStringLiteral("Ce"), 10.0};
        const AnnotationPoint to{QStringLiteral("Pr"), 20.0};
        // Ce to Pr is one step along the element list, and every point of the line must be able to
        // take that step. "far" ends at Nd, the last element, so the whole move is refused.
        EXPECT_FALSE(move_point_annotation(d, QStringLiteral("line"), QStringLiteral("far"), from, to, elements));
        // La and Ce each advance one element, while the values are multiplied by 20 / 10, turning
        // 10 and 20 into 20 and 40.
        EXPECT_TRUE(move_point_annotation(d, QStringLiteral("line"), QStringLiteral("near"), from, to, elements));
        EXPECT_EQ(d.line_annotations[1].points,
                  (std::vector<AnnotationPoint>{{QStringLiteral("Ce"), 20.0}, {QStringLiteral("Pr"), 40.0}}));
        // Without an element list there is no order to step through, so the move is refused.
        EXPECT_FALSE(move_point_annotation(d, QStringLiteral("line"), QStringLiteral("near"), from, to, {}));
    }
    {
        Diagram d = diagram_with({}, {LineAnnotation({.points = {{10.0, 20.0, 70.0}}, .id = QStringLiteral("l"),
                                                      .coordinate_system = ANNOTATION_TERNARY})});
        // The difference is (-10, +10, 0), so the parts still sum to 100. A part may reach exactly
        // 0, as the first one does here.
        EXPECT_TRUE(move_point_annotation(d, QStringLiteral("line"), QStringLiteral("l"), {30.0, 30.0, 40.0},
                                          {20.0, 40.0, 40.0}));
        EXPECT_EQ(d.line_annotations[0].points, (std::vector<AnnotationPoint>{{0.0, 30.0, 70.0}}));
        // One more unit would take the first part from 0 to -1, so the move is refused instead of
        // being clamped.
        EXPECT_FALSE(move_point_annotation(d, QStringLiteral("line"), QStringLiteral("l"), {30.0, 30.0, 40.0},
                                           {29.0, 31.0, 40.0}));
        EXPECT_EQ(d.line_annotations[0].points, (std::vector<AnnotationPoint>{{0.0, 30.0, 70.0}}));
    }
}

TEST(PointAnnotationMove, RefusalsChangeNothing)
{
    Diagram d = diagram_with({TextAnnotation({.text = QStringLiteral("t"), .x = 1, .y = 2, .id = QStringLiteral("t"),
                                              .locked = true})},
                             {LineAnnotation({.points = {{1.0, 1.0}}, .id = QStringLiteral("l")})});
    // A locked annotation and an unknown id are both quiet refusals that return false. Text where
    // a number belongs is an invalid value and throws.
    EXPECT_FALSE(move_point_annotation(d, QStringLiteral("text"), QStringLiteral("t"), {0.0, 0.0}, {1.0, 1.0}));
    EXPECT_FALSE(move_point_annotation(d, QStringLiteral("text"), QStringLiteral("missing"), {0.0, 0.0}, {1.0, 1.0}));
    EXPECT_FALSE(move_point_annotation(d, QStringLiteral(""), QStringLiteral("l"), {0.0, 0.0}, {1.0, 1.0, 1.0}));
    EXPECT_THROW(move_point_annotation(d, QStringLiteral("line"), QStringLiteral("l"), {QStringLiteral("x"), 0.0},
                                       {1.0, 1.0}),
                 InvalidValueError);
    EXPECT_EQ(d.text_annotations[0].x, 1.0);
    EXPECT_EQ(d.line_annotations[0].points, (std::vector<AnnotationPoint>{{1.0, 1.0}}));
}

// Fills the prompt once it is open and presses OK or Cancel.
void answer_prompt(const QString& text, bool accept)
{
    // Call this before opening the prompt, because the modal dialog blocks its caller. The zero
    // timer fires once the dialog's own event loop runs. The lambda outlives this function, so it
    // captures text and accept by value.
    QTimer::singleShot(0, [text, accept] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QPlainTextEdit*>(MULTILINE_TEXT_EDITOR_NAME)->setPlainText(text);
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        buttons->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    });
}

TEST(TextPrompt, ReturnsTheTrimmedTextAndWhetherItCounts)
{
    // Only the outer whitespace goes; the inner line break stays. Accepting blank text gives ok =
    // false, and so does Cancel, although Cancel still hands back what was typed. Callers must
    // therefore test ok and not the text.
    const struct {
        QString typed;
        bool accept;
        QString text;
        bool ok;
    } cases[] = {
        {QStringLiteral("  first\nsecond  \n"), true, QStringLiteral("first\nsecond"), true},
        {QStringLiteral(" \n \n"), true, QString(), false},
        {QStringLiteral("word"), false, QStringLiteral("word"), false},
    };
    for (const auto& c : cases) {
        answer_prompt(c.typed, c.accept);
        const auto [text, ok] = request_multiline_text(nullptr, {.title = QStringLiteral("Edit text"), .initial_text = {}});
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(ok, c.ok);
    }
    // The dialog has no parent to delete it, so the unique_ptr owns it. It is never shown, which
    // lets its defaults be read without a timer.
    std::unique_ptr<QDialog> dialog(create_multiline_text_dialog(nullptr, {.initial_text = QStringLiteral("old")}));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Add text"));
    EXPECT_EQ(dialog->findChild<QPlainTextEdit*>(MULTILINE_TEXT_EDITOR_NAME)->toPlainText(), QStringLiteral("old"));
}

TEST(TextPrompt, EnterAddsALineInsteadOfClosingTheDialog)
{
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* editor = dialog->findChild<QPlainTextEdit*>(MULTILINE_TEXT_EDITOR_NAME);
        QTest::keyClicks(editor, QStringLiteral("one"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClicks(editor, QStringLiteral("two"));
        // Return would close the dialog here if it triggered a default button. Only the click on
        // OK may end it.
        EXPECT_TRUE(dialog->isVisible());
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    const auto [text, ok] = request_multiline_text(nullptr);
    EXPECT_EQ(text, QStringLiteral("one\ntwo"));
    EXPECT_TRUE(ok);
}

TEST(TextPrompt, TextToolAddsOnlyAcceptedTexts)
{
    Diagram d = diagram_with({}, {});
    // Builds a prompt function that ignores its parent and options and answers at once, so no
    // dialog or event loop is involved.
    auto answer = [](QString text, bool ok) {
        return [text, ok](QWidget*, const MultilineTextOptions&) { return std::make_pair(text, ok); };
    };
    // A declined prompt yields nullptr and must leave no empty annotation behind.
    EXPECT_EQ(request_text_annotation(nullptr, d, {1.0, 2.0}, ANNOTATION_CARTESIAN, answer(QString(), false)), nullptr);
    EXPECT_TRUE(d.text_annotations.empty());

    TextAnnotation* added =
        request_text_annotation(nullptr, d, {50.0, 2.0}, ANNOTATION_CARTESIAN, answer(QStringLiteral("Basalt"), true));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->text, QStringLiteral("Basalt"));
    EXPECT_EQ(std::make_pair(added->x, added->y), std::make_pair(50.0, 2.0));
    EXPECT_TRUE(added->id.startsWith(QStringLiteral("text-")));

    // The prompt was accepted, but -1 cannot be placed on a log axis. The count below stays at 1,
    // so the failed text was not left in the diagram.
    EXPECT_THROW(request_text_annotation(nullptr, d, {-1.0, 2.0}, ANNOTATION_LOG_XY, answer(QStringLiteral("x"), true)),
                 InvalidValueError);
    EXPECT_EQ(d.text_annotations.size(), 1u);
}

TEST(ArrowCompletion, TwoPointsMakeTheNextNumberedArrow)
{
    // Of these two lines only the second sets an arrow head size, and it is hidden. The expected
    // name "Arrow 2" means one existing line is counted, so hidden arrows keep their number while
    // plain lines take none.
    Diagram d = diagram_with({}, {LineAnnotation({.points = {{0.0, 0.0}, {1.0, 1.0}}}),
                                  LineAnnotation({.points = {{0.0, 0.0}, {1.0, 1.0}}, .visible = false,
                                                  .arrow_head_size = 8.0})});
    // An arrow needs exactly two points; one or three give nullptr and add nothing.
    EXPECT_EQ(complete_arrow_annotation(d, {{1.0, 1.0}}, ANNOTATION_CARTESIAN), nullptr);
    EXPECT_EQ(complete_arrow_annotation(d, {{1.0, 1.0}, {2.0, 2.0}, {3.0, 3.0}}, ANNOTATION_CARTESIAN), nullptr);
    EXPECT_EQ(d.line_annotations.size(), 2u);
    LineAnnotation* arrow = complete_arrow_annotation(d, {{1.0, 1.0}, {2.0, 3.0}}, ANNOTATION_CARTESIAN);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->name, QStringLiteral("Arrow 2"));
    // The new arrow uses its own head size and does not copy the 8.0 of the existing one.
    EXPECT_EQ(arrow->arrow_head_size, 12.0);
    EXPECT_EQ(arrow->points, (std::vector<AnnotationPoint>{{1.0, 1.0}, {2.0, 3.0}}));
    EXPECT_EQ(arrow->line_color, QStringLiteral("#1f2937"));
}

}  // namespace
}  // namespace varonite

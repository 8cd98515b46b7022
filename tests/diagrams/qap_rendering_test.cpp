#include <gtest/gtest.h>

#include "core/diagram/diagram.h"
#include "core/diagram/diagram_style.h"
#include "core/style_fields.h"
#include "diagrams/label_placement.h"
#include "diagrams/qap_geometry.h"
#include "diagrams/qap_rendering.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <string_view>

using namespace varonite;

namespace {

// A 10 x 10 cm figure: a 720 x 720 canvas.
Diagram qap_diagram(bool legend = false)
{
    Diagram d(DiagramFields{.id = "qap", .diagram_type = QAP_DIAGRAM_TYPE});
    d.figure_width = 10.0;
    d.figure_height = 10.0;
    d.diagram_style().axis_title_font_size = 16.0;
    d.diagram_style().show_legend = legend;
    return d;
}

SamplePtr qap_sample(const QString& id, std::initializer_list<std::pair<const char*, double>> values)
{
    Sample s;
    s.sample_id = id;
    s.name = id;
    for (const auto& kv : values) s.chemistry.insert_or_assign(QString::fromLatin1(kv.first), kv.second);
    return make_sample(std::move(s));
}

void expect_near(Point actual, Point expected, double tolerance = 1e-6)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

const RenderText* text_by_id(const RenderedQapDiagram& r, const QString& id)
{
    for (const RenderText& t : r.texts)
        if (t.text_id == id) return &t;
    return nullptr;
}

}  // namespace

TEST(QapGeometry, TablesHoldTogether)
{
    ASSERT_EQ(qap_boundaries().size(), 17u);
    for (std::size_t i = 0; i < qap_boundaries().size(); ++i) EXPECT_EQ(qap_boundaries()[i].dashed, i == 7) << i;
    const auto& outline = qap_outer_boundaries();
    for (std::size_t i = 0; i < outline.size(); ++i) EXPECT_EQ(outline[i].end, outline[(i + 1) % 4].start);
    const auto& labels = qap_field_labels();
    ASSERT_EQ(labels.size(), 33u);
    QSet<QString> ids;
    int rotated = 0;
    for (const auto& l : labels) {
        EXPECT_TRUE(l.id.startsWith("qap-"));
        ids.insert(l.id);
        rotated += l.rotation != 0.0;
    }
    EXPECT_EQ(ids.size(), 33);
    EXPECT_EQ(rotated, 4);
}

TEST(QapStyleRecord, DefaultsAndRegisteredTable)
{
    const QapStyle s;
    EXPECT_EQ(s.field_boundary_line_width, 1.5);
    EXPECT_EQ(s.field_label_font_size, 10.0);
    EXPECT_FALSE(s.show_irvine_baragar_line);
    EXPECT_EQ(s.sample_shape, "circle");
    EXPECT_EQ(s.axis_color, AfmStyle{}.axis_color);
    EXPECT_EQ(s.vertex_label_font_size, AfmStyle{}.vertex_label_font_size);
    const StyleFamily& family = style_family(static_cast<const QapStyle*>(nullptr));
    EXPECT_EQ(&family, find_style_family(u"QapStyle"));
}

TEST(QapRendering, GeometryAndMappingOnASquareCanvas)
{
    const auto [v, plot] = qapf_geometry(720.0, 720.0);
    expect_near(v[0], {122.4, 360.0});
    expect_near(v[1], {360.0, 64.8});
    expect_near(v[2], {597.6, 360.0});
    expect_near(v[3], {360.0, 655.2});
    EXPECT_NEAR(plot.left, 122.4, 1e-9);
    EXPECT_NEAR(plot.bottom, 655.2, 1e-9);
    expect_near(qap_to_triangle({50.0, QAP_FRAME_HEIGHT}, v), v[1], 1e-9);
    expect_near(qap_to_triangle({50.0, -QAP_FRAME_HEIGHT}, v), v[3], 1e-9);
    expect_near(qap_to_triangle({50.0, 80.0}, v), {360.0, 87.306}, 1e-3);
    // A 12 x 9.2 cm figure stretches the triangles.
    const auto [w, plot2] = qapf_geometry(864.0, 662.4);
    EXPECT_NEAR(w[2].x - w[0].x, 570.24, 1e-9);
    EXPECT_NEAR(w[0].y - w[1].y, 271.584, 1e-9);
    EXPECT_NEAR(plot2.top, w[1].y, 1e-12);
}

TEST(QapRendering, ItemsTitlesAndKeyLabels)
{
    const RenderedQapDiagram r = render_qap_diagram(qap_diagram());
    EXPECT_EQ(r.lines.size(), 4u);
    ASSERT_EQ(r.polylines.size(), 17u);
    EXPECT_EQ(r.polylines[7].line_style, "dashed");
    EXPECT_EQ(r.polylines[6].line_style, "solid");
    ASSERT_EQ(r.texts.size(), 38u);  // with the key to the fields numbered for want of room
    EXPECT_TRUE(r.points.empty());
    EXPECT_TRUE(r.warnings.isEmpty());
    EXPECT_EQ(r.omission_summary, QapOmissionSummary{});
    EXPECT_FALSE(r.legend_bounds);
    EXPECT_EQ(r.width, 720.0);

    const struct {
        const char* text;
        Point at;
        const char* anchor;
    } titles[] = {{"Alkali\nfeldspar", {107.2, 372.92}, "right"},
                  {"Quartz", {360.0, 49.6}, "center"},
                  {"Plagioclase", {612.8, 372.92}, "left"},
                  {"Feldspathoid", {360.0, 670.4}, "center"}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r.texts[i].text, titles[i].text);
        // The default position; the title box itself is then kept on the canvas.
        expect_near(*r.texts[i].default_position, titles[i].at);
        EXPECT_EQ(r.texts[i].anchor, titles[i].anchor);
    }
    // "Alkali feldspar" has no room on one line between the canvas margin and its
    // corner: it breaks after its first word and keeps the full size, as do the others.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(r.texts[i].font_size, 16.0);
    const struct {
        const char* id;
        double x, y;
        const char* anchor;
    } keys[] = {{"qap-key-1", 16.0, 652.667, "left"},  {"qap-key-4", 16.0, 688.0, "left"},
                {"qap-key-2", 704.0, 582.0, "right"},   {"qap-key-3", 704.0, 617.333, "right"},
                {"qap-key-5", 704.0, 652.667, "right"}, {"qap-key-6", 704.0, 688.0, "right"}};
    // The printed key stands 12 pt (16 units) in from the canvas edges, as a margin of
    // a printed figure, stacked in the lower corners, clear of the corner titles.
    for (const auto& k : keys) {
        const RenderText* t = text_by_id(r, k.id);
        ASSERT_TRUE(t) << k.id;
        EXPECT_EQ(t->default_position->x, k.anchor == std::string_view("left") ? 16.0 : 704.0) << k.id;
        EXPECT_NEAR(t->default_position->y, k.y, 1e-3) << k.id;
    }
    for (const auto& k : keys) {
        const RenderText* t = text_by_id(r, k.id);
        ASSERT_TRUE(t) << k.id;
        // Each row stays by its edge of the canvas, at the names' one size.
        EXPECT_NEAR(t->position.x, k.x, 8.0) << k.id;
        EXPECT_EQ(t->font_size, text_by_id(r, "qap-syenite")->font_size) << k.id;
        EXPECT_EQ(t->anchor, k.anchor);
        EXPECT_EQ(t->role, QAP_FIELD_LABEL_ROLE);
    }
    EXPECT_EQ(text_by_id(r, "qap-syenite")->anchor, "center");

    // Text follows the view scale only when asked; positions never do.
    const RenderedQapDiagram zoomed =
        render_qap_diagram(qap_diagram(), {.view_scale = 2.0, .scale_text_for_view = true});
    EXPECT_EQ(zoomed.texts[0].font_size, 8.0);
    expect_near(*zoomed.texts[0].default_position, {107.2, 372.92});
    for (const auto& k : keys)
        expect_near(*text_by_id(zoomed, k.id)->default_position, *text_by_id(r, k.id)->default_position);
    EXPECT_LE(text_by_id(zoomed, "qap-syenite")->font_size, 5.0);
}

// On the smallest figure most fields show numbers: every field is still named, each
// number once, by the key (7 onwards, no gaps) or, for fields 1 to 6, by the printed
// key; those keep their own digits and never get a second number.
TEST(QapRendering, SmallestFigureNamesEveryFieldOnce)
{
    Diagram d = qap_diagram();
    d.figure_width = MIN_FIGURE_WIDTH_CM;
    d.figure_height = MIN_FIGURE_HEIGHT_CM;
    const RenderedQapDiagram r = render_qap_diagram(d);
    const auto key = std::ranges::find(r.texts, QStringLiteral("qap_field_key"), &RenderText::kind);
    ASSERT_NE(key, r.texts.end());
    const QStringList rows = key->text.split(u'\n');
    ASSERT_GE(rows.size(), 2);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QStringList parts = rows[i].split(QStringLiteral("  "));
        ASSERT_EQ(parts.size(), 2) << rows[i].toStdString();
        EXPECT_EQ(parts[0].toInt(), 7 + i) << rows[i].toStdString();
        bool number = false;
        parts[1].toInt(&number);
        EXPECT_FALSE(number) << rows[i].toStdString();
    }
    const auto& labels = qap_field_labels();
    for (const QapFieldLabel& label : labels) {
        if (label.id.startsWith(QStringLiteral("qap-key-"))) continue;
        const RenderText* t = text_by_id(r, label.id);
        ASSERT_TRUE(t) << label.id.toStdString();
        if (t->text == label.text) continue;  // named in its field
        const int number = t->text.toInt();
        ASSERT_GE(number, 7) << label.id.toStdString() << " shows " << t->text.toStdString();
        EXPECT_EQ(rows[number - 7].section(QStringLiteral("  "), 1), single_line_label(label.text))
            << label.id.toStdString();
    }
}

TEST(QapRendering, SamplesTrianglesTooltipsAndWarnings)
{
    const std::vector<SamplePtr> samples{
        qap_sample("base", {{"Q", 0.0}, {"A", 40.0}, {"P", 60.0}}),
        qap_sample("foid", {{"Q", 0.0}, {"A", 30.0}, {"P", 40.0}, {"F", 30.0}}),
        qap_sample("GR-1", {{"Q", 1.0}, {"A", 1.0}, {"P", 2.0}}),
        qap_sample("top", {{"Q", 100.0}, {"A", 0.0}, {"P", 0.0}}),
        qap_sample("GR-12", {{"A", 3.0}}),
        qap_sample("bad", {{"Q", 2.0}, {"A", 3.0}, {"P", 1.0}, {"F", 1.0}}),
    };
    const QSet<QString> selected{"foid"};
    const RenderedQapDiagram r = render_qap_diagram(qap_diagram(), {.samples = samples, .selected_sample_ids = &selected});
    ASSERT_EQ(r.points.size(), 4u);
    expect_near(r.points[0].position, {407.52, 360.0});
    expect_near(r.points[1].position, {383.76, 448.56});
    expect_near(r.points[3].position, {360.0, 64.8});
    EXPECT_EQ(r.points[2].tooltip, "GR-1: Q=25.00, A=25.00, P=50.00, F=0.00");
    EXPECT_TRUE(r.points[1].selected);
    EXPECT_FALSE(r.points[0].selected);
    EXPECT_EQ(r.warnings, (QStringList{"Sample GR-12 omitted from QAPF: Q (quartz), P (plagioclase).",
                                       "Sample bad omitted from QAPF: Q and F are both positive (mineralogically "
                                       "incompatible)."}));
    EXPECT_EQ(r.omission_summary, summarize_qap_omissions(samples));
}

// A sample whose composition sits exactly on a field edge is drawn on that edge as
// the boundary tables draw it: the corners where the Q, F and ratio lines meet.
TEST(QapRendering, SamplesOnFieldEdgesLieOnTheDrawnBoundaries)
{
    const struct {
        const char* id;
        double q, a, p, f;
        QapPoint frame;  // where the boundary tables put this composition
    } cases[] = {
        {"Q20 ratio35", 20.0, 52.0, 28.0, 0.0, {38.0, 17.32050808}},      // end of the ratio 35 % line, dashed beyond
        {"Q60 ratio10", 60.0, 36.0, 4.0, 0.0, {34.0, 51.96152423}},       // top of the ratio 10 % line
        {"Q5 ratio10", 5.0, 85.5, 9.5, 0.0, {12.0, 4.33012702}},          // the Q = 5 % line crosses ratio 10 %
        {"Q90", 90.0, 5.0, 5.0, 0.0, {50.0, 77.94228634}},                // on the Q = 90 % line
        {"base ratio35", 0.0, 65.0, 35.0, 0.0, {35.0, 0.0}},             // neither Q nor F: the shared base
        {"F10 ratio65", 0.0, 31.5, 58.5, 10.0, {63.5, -8.66025404}},      // end of the ratio 65 % line below
        {"F10 ratio50", 0.0, 45.0, 45.0, 10.0, {50.0, -8.66025404}},      // start of the ratio 50 % line
        {"F60 ratio50", 0.0, 20.0, 20.0, 60.0, {50.0, -51.96152423}},     // its end on the F = 60 % line
        {"F60 ratio90", 0.0, 4.0, 36.0, 60.0, {66.0, -51.96152423}},      // end of the ratio 90 % line below
    };
    std::vector<SamplePtr> samples;
    for (const auto& c : cases)
        samples.push_back(qap_sample(QString::fromLatin1(c.id), {{"Q", c.q}, {"A", c.a}, {"P", c.p}, {"F", c.f}}));
    const RenderedQapDiagram r = render_qap_diagram(qap_diagram(), {.samples = samples});
    ASSERT_EQ(r.points.size(), std::size(cases));
    const auto vertices = qapf_geometry(720.0, 720.0).first;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].id);
        // The tables round the heights to eight decimals: well under a millionth of a unit on this canvas.
        expect_near(r.points[i].position, qap_to_triangle(cases[i].frame, vertices), 1e-6);
    }
}

TEST(QapRendering, DraggedLabelsAreClampedToTheCanvasWithoutTheLegend)
{
    Diagram d = qap_diagram(true);
    const RenderedQapDiagram before = render_qap_diagram(d);
    const RenderText* label = text_by_id(before, "qap-syenite");
    ASSERT_TRUE(label);
    DiagramStyle& ds = d.diagram_style();
    const Rect canvas = before.original_diagram_canvas_bounds;

    // A drop beyond the right edge stores only what keeps the label on the canvas.
    set_qap_field_label_position(ds, "qap-syenite", *label->default_position, {canvas.right + 50.0, 100.0}, canvas);
    EXPECT_EQ(ds.qap_field_label_offsets.at("qap-syenite").x, canvas.right - label->default_position->x);
    // A drop on the default position keeps a zero entry.
    set_qap_field_label_position(ds, "qap-monzonite", {10.0, 10.0}, {10.0, 10.0}, canvas);
    EXPECT_TRUE(ds.qap_field_label_offsets.contains("qap-monzonite"));

    // A stored offset past the edge is clamped at render time.
    ds.qap_field_label_offsets.insert_or_assign("qap-syenite", PointOffset{900.0, 0.0});
    const RenderedQapDiagram after = render_qap_diagram(d);
    const RenderText* moved = text_by_id(after, "qap-syenite");
    EXPECT_EQ(moved->position.x, 720.0);
    EXPECT_EQ(moved->manual_offset.x, 720.0 - moved->default_position->x);

    ds.afm_field_label_offsets.insert_or_assign("x", PointOffset{1.0, 1.0});
    reset_qap_field_label_offsets(ds);
    EXPECT_TRUE(ds.qap_field_label_offsets.empty());
    EXPECT_EQ(ds.afm_field_label_offsets.size(), 1u);
}

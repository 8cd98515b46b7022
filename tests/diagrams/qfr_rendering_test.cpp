/*
 * Checks how QFR ternary diagrams are configured, laid out and drawn, mostly by comparing exact
 * coordinates, item counts and texts. Settings are read from a state record into a config, the
 * layout turns canvas size, config and font size into triangles, and rendering places samples,
 * labels and titles on them. Small builders supply the diagram, config and samples, so each test
 * states what it varies. Many expected numbers depend on the default figure of 864 by 662.4 units,
 * so changing the builder's defaults shifts them.
 */
#include <gtest/gtest.h>

#include "core/diagram/diagram.h"
#include "core/style_fields.h"
#include "diagrams/qfr_config.h"
#include "diagrams/qfr_rendering.h"

#include <cmath>

using namespace varonite;

namespace {

Diagram qfr_diagram(double width_cm = 12.0, double height_cm = 9.2)
{
    Diagram d(DiagramFields{.id = "qfr", .diagram_type = QFR_DIAGRAM_TYPE});
    d.figure_width = width_cm;
    d.figure_height = height_cm;
    d.diagram_style().show_legend = false;
    return d;
}

QfrConfig config_of(const QString& scheme, const QString& mode)
{
    QfrConfig c;
    c.scheme = scheme;
    c.pettijohn_mode = mode;
    return c;
}

// Without a matrix value no "Matrix" entry is written at all, which lets tests tell a missing
// matrix from one of zero.
SamplePtr qfr_sample(const QString& id, double q, double f, double r, std::optional<double> matrix = std::nullopt)
{
    Sample s;
    s.sample_id = id;
    s.name = id;
    s.chemistry.insert_or_assign("Q", q);
    s.chemistry.insert_or_assign("Fsp", f);
    s.chemistry.insert_or_assign("R", r);
    if (matrix) s.chemistry.insert_or_assign("Matrix", *matrix);
    return make_sample(std::move(s));
}

// The tolerance is absolute and applies to each axis separately. A mismatch is recorded without
// stopping the test.
void expect_near(Point actual, Point expected, double tolerance = 1e-6)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

// The result points into r.texts, so the diagram must outlive it; a temporary diagram lasts just
// to the end of the full expression. An unknown id gives null.
const RenderText* text_by_id(const RenderedQfrDiagram& r, const QString& id)
{
    for (const RenderText& t : r.texts)
        if (t.text_id == id) return &t;
    return nullptr;
}

}  // namespace

TEST(QfrStyleRecord, DefaultsAndRegisteredTables)
{
    const QfrStyle s;
    EXPECT_EQ(s.field_boundary_line_width, 1.5);
    EXPECT_EQ(s.field_label_font_size, 10.0);
    EXPECT_FALSE(s.show_irvine_baragar_line);
    // Compared with a fresh AfmStyle rather than a literal, so the two defaults must change
    // together.
    EXPECT_EQ(s.font_family, AfmStyle{}.font_family);
    // The null pointer carries just a type to select the overload. Comparing addresses on the next
    // line requires both lookups to return the same registered object, not equal copies.
    const StyleFamily& family = style_family(static_cast<const QfrStyle*>(nullptr));
    EXPECT_EQ(&family, find_style_family(u"QfrStyle"));
}

TEST(QfrConfigReader, LenientAndTextsKeptAsStored)
{
    for (const Record& entry : {Record(nullptr), Record::array({1, 2}), Record("text"), Record(5)})
        EXPECT_EQ(qfr_config_from_state(Record{{"qfr_config", entry}}), QfrConfig{}) << entry.dump();
    EXPECT_EQ(qfr_config_from_state(Record::object()), QfrConfig{});
    // A partial entry keeps defaults for what it lacks, and the unknown key "x" is ignored. The
    // scheme keeps its upper case.
    const QfrConfig c = qfr_config_from_state(Record{{"qfr_config", {{"scheme", "PETTIJOHN_1975"}, {"x", 1}}}});
    EXPECT_EQ(c.scheme, "PETTIJOHN_1975");
    EXPECT_EQ(c.pettijohn_mode, "auto");
    const QfrConfig full = qfr_config_from_state(Record{{"qfr_config",
                                                         {{"scheme", "pettijohn_1975"},
                                                          {"pettijohn_mode", "sideways"},
                                                          {"quartz_column", "Qm"},
                                                          {"feldspar_column", ""},
                                                          {"rock_fragments_column", "L t"},
                                                          {"matrix_column", "Mx"}}}});
    // Neither the unknown mode nor the empty column name is replaced by a default, so code using
    // the config has to cope with both.
    EXPECT_EQ(full, (QfrConfig{"pettijohn_1975", "sideways", "Qm", "", "L t", "Mx"}));
}

TEST(QfrLayout, OneTriangleAndTheAutomaticPair)
{
    const QfrLayout folk = qfr_layout(864.0, 662.4, QfrConfig{}, 12.0);
    ASSERT_EQ(folk.triangles.size(), 1u);
    // Corners run bottom left, top, bottom right, with y growing downwards. The base is 715.2 -
    // 93.12 = 622.08 and the height 543.168 - 66.24 = 476.928, each 0.72 of its canvas dimension,
    // so the triangle stretches with the figure and need not be equilateral.
    expect_near(folk.triangles[0][0], {93.12, 543.168});
    expect_near(folk.triangles[0][1], {404.16, 66.24});
    expect_near(folk.triangles[0][2], {715.2, 543.168});
    EXPECT_DOUBLE_EQ(folk.outer_label_padding, 12.0);
    EXPECT_FALSE(folk.central_separator);
    EXPECT_EQ(qfr_layout(864.0, 662.4, config_of(PETTIJOHN_1975, PETTIJOHN_WACKE), 12.0).triangles, folk.triangles);

    const QfrLayout pair = qfr_layout(864.0, 662.4, config_of(PETTIJOHN_1975, PETTIJOHN_AUTO), 12.0);
    ASSERT_EQ(pair.triangles.size(), 2u);
    expect_near(pair.triangles[0][0], {86.24, 529.92});
    expect_near(pair.triangles[0][1], {172.16, 92.736});
    expect_near(pair.triangles[1][2], {722.08, 529.92});
    EXPECT_EQ(pair.inner_r_text, "R\nRock fragments");
    EXPECT_NEAR(*pair.central_separator, 432.0, 1e-9);

    const QfrLayout compact = qfr_layout(504.0, 300.0, config_of(PETTIJOHN_1975, PETTIJOHN_AUTO), 12.0);
    EXPECT_EQ(compact.outer_r_text, "R\nRock\nfragments");
    EXPECT_NEAR(compact.triangles[1][0].x, 370.24, 1e-9);
    EXPECT_NEAR(*compact.central_separator, 252.0, 1e-9);

    // The narrowest case scales the margins down and keeps a 16-unit side.
    const QfrLayout tiny = qfr_layout(288.0, 216.0, config_of(PETTIJOHN_1975, PETTIJOHN_AUTO), 12.0);
    expect_near(tiny.triangles[0][0], {4.8586, 172.8}, 1e-4);
    expect_near(tiny.triangles[1][2], {282.6186, 172.8}, 1e-4);
    EXPECT_DOUBLE_EQ(tiny.outer_label_padding, 0.0);
    // Half of 288 would be 144, so the separator can't be assumed to sit at mid-canvas as it does
    // in the two wider layouts.
    EXPECT_NEAR(*tiny.central_separator, 148.3786, 1e-4);

    const QfrLayout big_font = qfr_layout(288.0, 216.0, QfrConfig{}, 20.0);
    EXPECT_EQ(big_font.outer_r_text, "R\nRock\nfragments");
    EXPECT_NEAR(big_font.triangles[0][2].x - big_font.triangles[0][0].x, 16.0, 1e-9);
    EXPECT_NEAR(big_font.outer_label_padding, 3.932, 1e-3);
}

TEST(QfrRendering, ItemCountsKeysAndTitles)
{
    const struct {
        QString scheme, mode;
        std::size_t lines, polylines, texts;
    } cases[] = {
        // Fields too small for their names show numbers, named by one key text; a number
        // with no room inside its field stands beside it on a leader line.
        {FOLK_1970, PETTIJOHN_AUTO, 3, 5, 11},
        {PETTIJOHN_1975, PETTIJOHN_ARENITE, 3, 5, 10},
        {PETTIJOHN_1975, PETTIJOHN_WACKE, 3, 3, 7},
        {PETTIJOHN_1975, PETTIJOHN_AUTO, 7, 8, 17},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.scheme + "/" + c.mode).toStdString());
        const QfrConfig config = config_of(c.scheme, c.mode);
        // The options hold the config's address, so it has to be a named object that lives through
        // the call.
        const RenderedQfrDiagram r = render_qfr_diagram(qfr_diagram(), {.config = &config});
        EXPECT_EQ(r.lines.size(), c.lines);
        EXPECT_EQ(r.polylines.size(), c.polylines);
        EXPECT_EQ(r.texts.size(), c.texts);
        EXPECT_TRUE(r.points.empty());
        EXPECT_TRUE(r.warnings.isEmpty());
    }

    const RenderedQfrDiagram folk = render_qfr_diagram(qfr_diagram());
    const RenderText* q_label = text_by_id(folk, "qfr-folk-q-vertex");
    ASSERT_TRUE(q_label);
    // The label is centred over the top corner and 22 units above it: 66.24 - 22 = 44.24.
    expect_near(*q_label->default_position, {404.16, 44.24});
    const RenderText* fsp_label = text_by_id(folk, "qfr-folk-fsp-vertex");
    // The 12-unit label padding moves this label left of its corner: 93.12 - 12 = 81.12.
    expect_near(*fsp_label->default_position, {81.12, 560.968});
    EXPECT_EQ(fsp_label->anchor, "right");
    EXPECT_EQ(text_by_id(folk, "qfr-folk-r-vertex")->text, "R\nRock fragments");

    const QfrConfig automatic = config_of(PETTIJOHN_1975, PETTIJOHN_AUTO);
    const RenderedQfrDiagram pair = render_qfr_diagram(qfr_diagram(), {.config = &automatic});
    const RenderText* arenites = text_by_id(pair, "qfr-pettijohn-arenite-panel-title");
    ASSERT_TRUE(arenites);
    EXPECT_EQ(arenites->text, "Arenites (Matrix < 15%)");
    expect_near(*arenites->default_position, {172.16, 36.736});
    EXPECT_EQ(text_by_id(pair, "qfr-pettijohn-wacke-panel-title")->text, "Wackes (Matrix 15-75%)");
    // The plot area reaches the right corner of the second triangle, so it covers both panels.
    EXPECT_NEAR(pair.plot_area.right, 722.08, 1e-9);

    // Panels too narrow for their titles break them before their parenthesis (on a
    // small figure the titles shrink with it, so here text follows a zoomed-out view).
    const RenderedQfrDiagram small = render_qfr_diagram(
        qfr_diagram(8.0, 6.0), {.config = &automatic, .view_scale = 0.5, .scale_text_for_view = true});
    EXPECT_EQ(text_by_id(small, "qfr-pettijohn-arenite-panel-title")->text, "Arenites\n(Matrix < 15%)");
    EXPECT_EQ(text_by_id(small, "qfr-pettijohn-wacke-panel-title")->text, "Wackes\n(Matrix 15-75%)");

    // A fixed mode's title never rises above y 10.
    const QfrConfig arenite = config_of(PETTIJOHN_1975, PETTIJOHN_ARENITE);
    EXPECT_NEAR(text_by_id(render_qfr_diagram(qfr_diagram(), {.config = &arenite}),
                           "qfr-pettijohn-arenite-panel-title")
                    ->default_position->y,
                10.24, 1e-9);
    // The title sits 56 units above the top corner. At 9.0 cm the canvas is 648 high and that
    // corner is at 64.8, which would put the title at 8.8, so the limit of 10 applies; at 9.2 cm
    // 66.24 - 56 = 10.24 is left alone.
    EXPECT_EQ(text_by_id(render_qfr_diagram(qfr_diagram(12.0, 9.0), {.config = &arenite}),
                         "qfr-pettijohn-arenite-panel-title")
                  ->default_position->y,
              10.0);
}

TEST(QfrRendering, SamplesPanelsTooltipsAndWarnings)
{
    const QfrConfig automatic = config_of(PETTIJOHN_1975, PETTIJOHN_AUTO);
    // Matrix values probe the panel limits: 10 and 12.5 are arenites, exactly 15 already counts as
    // a wacke, and 80 is above the 75 limit. N has no matrix, so automatic mode can't choose a
    // panel for it.
    const std::vector<SamplePtr> samples{
        qfr_sample("A", 60, 30, 10, 10.0), qfr_sample("W", 60, 30, 10, 15.0), qfr_sample("N", 60, 30, 10),
        qfr_sample("M", 60, 30, 10, 80.0), qfr_sample("S1", 50, 30, 20, 12.5),
    };
    const QSet<QString> selected{"W"};
    const RenderedQfrDiagram r =
        render_qfr_diagram(qfr_diagram(), {.config = &automatic, .samples = samples, .selected_sample_ids = &selected});
    // Omitted samples leave no gap, so the points are A, W and S1, and index 2 is S1 here.
    ASSERT_EQ(r.points.size(), 3u);
    EXPECT_LT(r.points[0].position.x, 432.0);
    EXPECT_GT(r.points[1].position.x, 432.0);
    EXPECT_TRUE(r.points[1].selected);
    EXPECT_EQ(r.points[0].tooltip, "A: Q=60.00, Fsp=30.00, R=10.00, Matrix=10.00%; Arkosic arenite");
    EXPECT_EQ(r.points[2].tooltip, "S1: Q=50.00, Fsp=30.00, R=20.00, Matrix=12.50%; Arkosic arenite");
    // Warnings follow the order of the samples, N before M.
    EXPECT_EQ(r.warnings, (QStringList{"Sample N omitted from automatic Pettijohn mode: missing Matrix (%).",
                                       "Sample M omitted from QFR: mudstone (>75% Matrix)."}));

    // Folk places every sample in its only triangle and names it without a matrix.
    const RenderedQfrDiagram folk = render_qfr_diagram(qfr_diagram(), {.samples = samples});
    ASSERT_EQ(folk.points.size(), 5u);
    EXPECT_EQ(folk.points[2].tooltip, "N: Q=60.00, Fsp=30.00, R=10.00; Arkose");
    // An unknown mode text plots, but has no rock name.
    const QfrConfig odd = config_of(PETTIJOHN_1975, "sideways");
    const RenderedQfrDiagram unknown = render_qfr_diagram(qfr_diagram(), {.config = &odd, .samples = samples});
    EXPECT_TRUE(unknown.points[0].tooltip.endsWith("; Unclassified"));
}

TEST(QfrRendering, FieldLabelOffsetsAreClampedAndZeroOffsetsRemoved)
{
    Diagram d = qfr_diagram();
    DiagramStyle& ds = d.diagram_style();
    const Rect canvas{0.0, 0.0, 864.0, 662.4};
    // An offset of 1e-10 on both axes counts as zero and is not stored, while 1e-9 on one axis is
    // kept.
    set_qfr_field_label_position(ds, "k", {0.0, 0.0}, {1e-10, 1e-10}, canvas);
    EXPECT_FALSE(ds.qfr_field_label_offsets.contains("k"));
    set_qfr_field_label_position(ds, "k", {0.0, 0.0}, {1e-9, 0.0}, canvas);
    EXPECT_EQ(ds.qfr_field_label_offsets.at("k").x, 1e-9);
    set_qfr_field_label_position(ds, "k", {800.0, 10.0}, {900.0, 10.0}, canvas);
    // The wanted x of 900 is first limited to the canvas edge at 864, and the stored offset is
    // what remains from the default position: 864 - 800 = 64.
    EXPECT_EQ(ds.qfr_field_label_offsets.at("k").x, 64.0);
    // Moving a label back to its default position erases the entry stored by the previous call.
    set_qfr_field_label_position(ds, "k", {800.0, 10.0}, {800.0, 10.0}, canvas);
    EXPECT_FALSE(ds.qfr_field_label_offsets.contains("k"));

    // Writing to the map directly bypasses the setter's clamping, so the renderer has to limit the
    // label itself.
    ds.qfr_field_label_offsets.insert_or_assign("qfr-folk-arkose", PointOffset{900.0, 0.0});
    d.diagram_style().show_legend = true;
    const RenderedQfrDiagram r = render_qfr_diagram(d, {.samples = std::vector<SamplePtr>{qfr_sample("A", 1, 1, 1)}});
    const RenderText* moved = text_by_id(r, "qfr-folk-arkose");
    EXPECT_EQ(moved->position.x, 864.0);
    // The reported offset is the one in effect after clamping, not the stored 900.
    EXPECT_EQ(moved->manual_offset.x, 864.0 - moved->default_position->x);
    EXPECT_GT(r.width, 864.0);
    // The legend adds to the rendered width, but the resize handle stays at the corner of the
    // figure proper.
    EXPECT_EQ(r.resize_handle_position, (Point{864.0, 662.4}));
    reset_qfr_field_label_offsets(ds);
    EXPECT_TRUE(ds.qfr_field_label_offsets.empty());
}

/*
 * Tests the matrix XY diagrams from layout arithmetic up to exported files. The first tests call
 * the layout functions directly with hand-computed numbers; the later ones render whole diagrams
 * and inspect the resulting panels, lines, texts, points and warnings, mostly by panel index, so
 * they depend on the fixed panel order of each type. Exports are checked by rasterising the SVG
 * and the PDF and comparing the two pictures. The last test walks the axes of every rendered panel
 * and reports the first fault found in each as a readable string.
 */
#include <gtest/gtest.h>

#include "core/diagram/diagram.h"
#include "diagrams/matrix_xy_rendering.h"
#include "diagrams/matrix_xy_vector_export.h"
#include "diagrams/text_metrics.h"
#include "geochem/frost.h"
#include "tests/diagrams/writer_checks.h"
#include "support/sample_builders.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

using namespace varonite;

namespace {

// The name serves as the sample's ID too: the tests below find "A" and "B" again in
// plotted_sample_ids.
SamplePtr sample(const QString& name, std::initializer_list<std::pair<const char*, double>> chemistry)
{
    return testing_support::chemistry_sample(name, chemistry);
}

// At 72 units per inch, 12.0 x 9.2 gives the 864 x 662.4 canvas of the layout test, so its left
// margin of 100.68 can be expected in rendered diagrams as well.
Diagram matrix_diagram(const QString& type)
{
    Diagram d(DiagramFields{.id = "m", .diagram_type = type, .figure_width = 12.0, .figure_height = 9.2});
    return d;
}

// The pointers lead into r.texts, so the diagram must outlive the returned vector. Texts keep
// their drawing order, which lets callers pair the i-th Y title with the i-th panel.
std::vector<const RenderText*> texts_of(const RenderedMatrixXYDiagram& r, const char* kind)
{
    std::vector<const RenderText*> out;
    for (const RenderText& t : r.texts)
        if (t.kind == QLatin1String(kind)) out.push_back(&t);
    return out;
}

std::size_t count_lines(const RenderedMatrixXYDiagram& r, const char* kind)
{
    return static_cast<std::size_t>(
        std::count_if(r.lines.begin(), r.lines.end(), [&](const RenderLine& l) { return l.kind == QLatin1String(kind); }));
}

// Rasterises the SVG with the external program rsvg-convert, which writes a PNG next to it, so the
// path must lie in a writable directory. If the program is absent, fails or takes over 30 seconds,
// the result is a null image, whose size then differs from the PDF page's.
QImage svg_picture(const QString& path, int width)
{
    const QString png = path + ".png";
    QProcess process;
    // Only the width is given, so the height follows from the picture's proportions. The white
    // background keeps transparent areas from counting as ink.
    process.start("rsvg-convert", {"-w", QString::number(width), "-b", "white", "-o", png, path});
    if (!process.waitForFinished(30000) || process.exitCode() != 0) return {};
    return QImage(png).convertToFormat(QImage::Format_Grayscale8);
}

// Share of the inked pixels inked in one picture only, at a quarter of the size so that
// antialiasing and glyph hinting do not count.
double mismatch(const QImage& full_a, const QImage& full_b)
{
    const QImage a = full_a.scaled(full_a.size() / 4, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage b = full_b.scaled(full_b.size() / 4, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    int differing = 0;
    int dark = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const bool da = qGray(a.pixel(x, y)) < 200;
            const bool db = qGray(b.pixel(x, y)) < 200;
            dark += da || db;
            differing += da != db;
        }
    // Two pictures without ink score 1.0, a full mismatch, so a pair of blank pages cannot pass as
    // equal. This also avoids a division by zero.
    return dark == 0 ? 1.0 : static_cast<double>(differing) / dark;
}

AnnotationPoint pp(const char* panel, double x, double y) { return {QString::fromLatin1(panel), x, y}; }

}  // namespace

TEST(MatrixLayout, DefaultAreaAndPanelRectangles)
{
    const DiagramStyle style;
    const Rect area = matrix_plot_area(864.0, 662.4, style);
    EXPECT_NEAR(area.left, 100.68, 1e-9);
    EXPECT_NEAR(area.top, 39.744, 1e-9);
    EXPECT_NEAR(area.right, 829.44, 1e-9);
    EXPECT_NEAR(area.bottom, 596.16, 1e-9);

    const auto nine = matrix_panel_rects(area, style, 9);
    ASSERT_EQ(nine.size(), 9u);
    // The pieces add up to the area: three widths of 177.133 and two gaps of 98.68 make 728.76,
    // and three heights of 159.50592 with two gaps of 38.94912 make 556.416.
    EXPECT_NEAR(nine[0].right - nine[0].left, 177.13333333333333, 1e-9);
    EXPECT_NEAR(nine[0].bottom - nine[0].top, 159.50592, 1e-9);
    EXPECT_NEAR(nine[1].left - nine[0].right, 98.68, 1e-9);
    EXPECT_NEAR(nine[3].top - nine[0].bottom, 38.94912, 1e-9);
    EXPECT_NEAR(nine[8].right, area.right, 1e-9);
    EXPECT_NEAR(nine[8].bottom, area.bottom, 1e-9);

    const auto pearce = matrix_panel_rects(area, style, 4, PEARCE_1984_GRANITE_MATRIX_TYPE);
    // Four Pearce panels stand two by two, so rectangle 2 opens the second row. Their row gap is
    // 62.8 instead of 38.95, because each of these panels has an X title of its own.
    EXPECT_NEAR(pearce[2].top - pearce[0].bottom, 62.8, 1e-9);
    // Three Frost panels share a single row and take the full height of the area.
    EXPECT_EQ(matrix_panel_rects(area, style, 3, FROST_2001_MATRIX_TYPE)[0].bottom, area.bottom);
    EXPECT_EQ(matrix_panel_rects(area, style, 3).size(), 3u);
    EXPECT_TRUE(matrix_panel_rects(area, style, 0).empty());
    // The grid holds nine panels at most; a larger count is cut to nine rather than refused.
    EXPECT_EQ(matrix_panel_rects(area, style, 12).size(), 9u);

    const std::vector<double> ticks = {0.0, 0.5, 100.0};
    // The widest of these labels has three characters, and 3 x 7.44 = 22.32. An empty tick list
    // still reserves the width of one character.
    EXPECT_NEAR(matrix_tick_label_width(ticks, 9.0), 22.32, 1e-9);
    EXPECT_NEAR(matrix_tick_label_width({}, 9.0), 7.44, 1e-9);
    EXPECT_NEAR(matrix_axis_label_padding(24.0), 11.2, 1e-9);
    // A tiny canvas keeps 45 % of its width for the panels, centred.
    const Rect small = matrix_plot_area(100.0, 100.0, style);
    EXPECT_NEAR(small.right - small.left, 45.0, 1e-9);
}

TEST(MatrixLayout, PanelFrameLinesAndTexts)
{
    DiagramStyle style;
    const MatrixXYStyle matrix_style;
    const Rect plot{100.0, 50.0, 300.0, 250.0};
    XYPlotSpec spec;
    spec.x_axis = {"SiO2", 40.0, 80.0, AxisScale::LINEAR, {40.0, 50.0, 60.0, 70.0, 80.0}};
    spec.y_axis = {"MgO", 0.0, 20.0, AxisScale::LINEAR, {0.0, 5.0, 10.0, 15.0, 20.0}};

    auto lines = panel_lines(plot, spec, matrix_style, style, 1.4, 1.2, 1.0);
    // Five ticks on each axis give 10 grid lines, then come 2 axis lines and 10 ticks. That order
    // puts the first tick at index 12; it starts on the bottom edge at 250 and points 7 units
    // outwards to 257.
    ASSERT_EQ(lines.size(), 10u + 2u + 10u);
    EXPECT_EQ(lines[10].kind, "matrix_axis");
    EXPECT_EQ(lines[12].start, (Point{100.0, 250.0}));
    EXPECT_EQ(lines[12].end, (Point{100.0, 257.0}));

    style.show_grid = false;
    style.frame_mode = FrameMode::FULL_BOX;
    style.tick_direction = TickDirection::INSIDE;
    lines = panel_lines(plot, spec, matrix_style, style, 1.4, 1.2, 1.0);
    // Without the grid there are 4 frame lines, 10 ticks and 10 opposite ticks. Each opposite tick
    // follows its own tick, so index 5 is the partner of the first one, running inwards from the
    // top edge at 50 to 57.
    ASSERT_EQ(lines.size(), 4u + 20u);
    EXPECT_EQ(lines[0].kind, "matrix_axis");
    EXPECT_EQ(lines[5].kind, "matrix_opposite_tick");
    EXPECT_EQ(lines[5].end, (Point{100.0, 57.0}));

    const auto texts = panel_texts(plot, spec, matrix_style, 12.0, 9.0, 7.0, true);
    // The order is five X labels, five Y labels, the Y title and the X title. Labels stand 11
    // units off the plot, the 7 of the tick plus 4 more: 250 + 11 = 261 and 100 - 11 = 89.
    ASSERT_EQ(texts.size(), 12u);
    EXPECT_EQ(texts[0].position, (Point{100.0, 261.0}));
    EXPECT_EQ(texts[5].position, (Point{89.0, 250.0}));
    EXPECT_NEAR(texts[10].position.x, 100.0 - 47.68, 1e-9);
    EXPECT_EQ(texts[10].rotation, -90.0);
    EXPECT_NEAR(texts[11].position.y, 250.0 + 33.2, 1e-9);
    // The last argument decides about the X title, so with false one text drops out.
    EXPECT_EQ(panel_texts(plot, spec, matrix_style, 12.0, 9.0, 7.0, false).size(), 11u);
}

// Follows three samples through the nine Harker panels. C has no K2O and none of the samples has
// the other seven oxides, so the counts of plotted and omitted points can be worked out by hand.
TEST(MatrixRenderer, HarkerSharedRangeTitlesAndCounts)
{
    const std::vector<SamplePtr> samples = {
        sample("A", {{"SiO2", 50.0}, {"MgO", 8.0}, {"K2O", 0.5}}),
        sample("B", {{"SiO2", 60.0}, {"MgO", 4.0}, {"K2O", 1.5}}),
        sample("C", {{"SiO2", 70.0}, {"MgO", 1.0}}),
    };
    Diagram d = matrix_diagram(HARKER_MATRIX_TYPE);
    d.diagram_style().show_legend = true;
    const auto r = render_matrix_xy_diagram(d, {.samples = samples});
    ASSERT_EQ(r.panels.size(), 9u);
    for (const auto& p : r.panels) {
        // SiO2 runs from 50 to 70 and gets 5 % of that span on each side, hence 49 to 71. The
        // range is shared by all panels, even those in which nothing is plotted.
        EXPECT_EQ(p.spec.x_axis.minimum, 49.0);
        EXPECT_EQ(p.spec.x_axis.maximum, 71.0);
    }
    const auto& mgo = r.panels[4];
    EXPECT_EQ(mgo.panel.id, "harker_mgo");
    EXPECT_EQ(r.plotted_sample_ids(4), (std::vector<QString>{"A", "B", "C"}));
    EXPECT_EQ(r.plotted_sample_ids(7), (std::vector<QString>{"A", "B"}));
    // Three markers in the MgO panel and two in the K2O panel.
    EXPECT_EQ(r.omission_summary.plotted_points, 5);  // sample markers only, not the legend's
    EXPECT_GT(r.points.size(), 5u);
    EXPECT_EQ(r.omission_summary.missing_y, 3 * 7 + 1);  // seven oxides nobody has, K2O of C
    // MgO is the first panel in order that has any data, so its marker for A opens the point list.
    EXPECT_EQ(r.points[0].tooltip, "A (MgO vs SiO2)");
    // Nine Y titles, but only three X titles: panels sharing the X variable leave it to the lowest
    // panel of their column.
    EXPECT_EQ(texts_of(r, "matrix_axis_label").size(), 9u + 3u);

    // Five panels on 2 x 3: the third has no panel below it and keeps its X title.
    MatrixXYConfig five;
    // The last two of the five fill the second row's first two columns. Their X titles and that of
    // the third panel above the empty cell make three.
    five.selected_panel_ids = {"harker_al2o3", "harker_tio2", "harker_feot", "harker_mno", "harker_mgo"};
    const auto r5 = render_matrix_xy_diagram(d, {.config = &five, .samples = samples});
    const auto titles = texts_of(r5, "matrix_axis_label");
    const auto x_titles = std::count_if(titles.begin(), titles.end(), [](const RenderText* t) { return t->rotation == 0.0; });
    EXPECT_EQ(x_titles, 3);

    // A stored panel setting switches every panel to its own X range.
    MatrixXYConfig own;
    own.panel_configs.insert_or_assign("harker_mgo", MatrixPanelConfig{.panel_id = "harker_mgo", .x_auto_range = false,
                                                                       .x_min = 55.0, .x_max = 65.0});
    const auto r_own = render_matrix_xy_diagram(d, {.config = &own, .samples = samples});
    EXPECT_EQ(r_own.panels[4].spec.x_axis.minimum, 55.0);
    // Of the SiO2 values 50, 60 and 70 only B's 60 lies within 55 to 65.
    EXPECT_EQ(r_own.plotted_sample_ids(4), (std::vector<QString>{"B"}));
    // C has no K2O and does not count here, so the range comes from 50 and 60: 50 - 5 % of 10 =
    // 49.5.
    EXPECT_EQ(r_own.panels[7].spec.x_axis.minimum, 49.5);  // own automatic range from its values
}

// A column that holds one value (MnO 0.15 in every analysis) stands in the middle of its
// panel's axis, and a positive quantity's axis never runs below zero.
TEST(MatrixRenderer, AConstantColumnKeepsItsAxisOnItsOwnSideOfZero)
{
    std::vector<SamplePtr> samples;
    for (int i = 0; i < 20; ++i)
        samples.push_back(sample(QStringLiteral("S%1").arg(i), {{"SiO2", 48.0 + i}, {"MnO", 0.15}, {"TiO2", 2.0},
                                                                 {"MgO", 8.0 - 0.3 * i}}));
    Diagram d = matrix_diagram(HARKER_MATRIX_TYPE);
    const auto r = render_matrix_xy_diagram(d, {.samples = samples});
    auto y_axis = [&](const char* id) {
        for (const RenderedMatrixPanel& p : r.panels)
            if (p.panel.id == id) return p.spec.y_axis;
        // A fatal ASSERT returns without a value and cannot be used in a lambda that returns an
        // axis, so the failure is recorded and an empty axis handed back.
        ADD_FAILURE() << "no panel " << id;
        return XYAxisSpec{};
    };
    struct Case {
        const char* panel;
        double minimum, maximum;
    };
    // 0.15 lies closer to zero than half a unit, so its axis reaches only 0.15 each way, from 0 to
    // 0.3. For 2.0 the half unit fits: 1.5 to 2.5.
    for (const Case& c : {Case{"harker_mno", 0.0, 0.3}, Case{"harker_tio2", 1.5, 2.5}}) {
        SCOPED_TRACE(c.panel);
        const XYAxisSpec axis = y_axis(c.panel);
        EXPECT_NEAR(axis.minimum, c.minimum, 1e-12);
        EXPECT_NEAR(axis.maximum, c.maximum, 1e-12);
        ASSERT_FALSE(axis.major_ticks.empty());
        EXPECT_GE(axis.major_ticks.front(), c.minimum - 1e-12);
    }
    // A constant negative quantity gets no positive axis, a column of zeros keeps half a
    // unit each side, and a varying one its 5 % margins.
    EXPECT_EQ(matrix_xy::automatic_range(std::vector<double>{-0.2, -0.2}), std::pair(-0.4, 0.0));
    EXPECT_EQ(matrix_xy::automatic_range(std::vector<double>{0.0, 0.0}), std::pair(-0.5, 0.5));
    const XYAxisSpec mgo = y_axis("harker_mgo");
    // MgO falls from 8.0 to 2.3, a span of 5.7. The margin of 0.285 puts the minimum at 2.015.
    EXPECT_NEAR(mgo.minimum, 8.0 - 0.3 * 19 - 0.05 * 0.3 * 19, 1e-9);
}

// One line per sample and drawn panel that leaves it out, in panel order, whether read
// by position or in sequence, and the same for the page's compact render.
TEST(MatrixRenderer, OmissionWarningsPerSampleAndPanel)
{
    const std::vector<SamplePtr> samples = {
        sample("A", {{"SiO2", 50.0}, {"TiO2", 1.0}, {"Al2O3", 15.0}, {"FeO", 8.0}, {"MnO", 0.1}, {"MgO", 8.0},
                     {"CaO", 7.0}, {"Na2O", 3.0}, {"K2O", 0.5}, {"P2O5", 0.2}}),
        sample("B & Co", {{"MgO", 4.0}}),
        sample("C", {{"SiO2", 70.0}, {"TiO2", 0.5}, {"Al2O3", 14.0}, {"FeO", 2.0}, {"MnO", 0.05}, {"MgO", 1.0},
                     {"CaO", 2.0}, {"Na2O", 4.0}, {"P2O5", 0.1}}),
    };
    const Diagram d = matrix_diagram(HARKER_MATRIX_TYPE);
    const auto r = render_matrix_xy_diagram(d, {.samples = samples});
    // "B & Co" has no SiO2 and is left out of all nine panels; C lacks only K2O, which makes ten.
    // A is complete and causes no warning.
    ASSERT_EQ(r.warnings.size(), 10u);
    EXPECT_EQ(static_cast<int>(r.warnings.size()), r.omission_summary.total_panel_omissions);
    // Copies the warnings through their iterators, so the loop below can hold that reading against
    // access by index.
    const std::vector<QString> read_in_sequence(r.warnings.begin(), r.warnings.end());
    ASSERT_EQ(read_in_sequence.size(), 10u);
    for (std::size_t i = 0; i < read_in_sequence.size(); ++i) EXPECT_EQ(r.warnings[i], read_in_sequence[i]) << i;
    EXPECT_EQ(r.warnings[0], "Sample B & Co omitted from Al2O3 vs SiO2: missing X SiO2, missing Y Al2O3.");
    EXPECT_EQ(r.warnings[2], "Sample B & Co omitted from FeO(t) vs SiO2: missing X SiO2, missing Y FeO(t).");
    EXPECT_EQ(r.warnings[4], "Sample B & Co omitted from MgO vs SiO2: missing X SiO2.");
    EXPECT_EQ(r.warnings[7], "Sample B & Co omitted from K2O vs SiO2: missing X SiO2, missing Y K2O.");
    EXPECT_EQ(r.warnings[8], "Sample C omitted from K2O vs SiO2: missing Y K2O.");
    EXPECT_EQ(r.warnings[9], "Sample B & Co omitted from P2O5 vs SiO2: missing X SiO2, missing Y P2O5.");

    const auto compact = render_matrix_xy_diagram(
        d, {.samples = samples, .marker_tooltips = false, .compact_sample_markers = true});
    EXPECT_EQ(compact.warnings, r.warnings);

    // Only the drawn panels speak.
    MatrixXYConfig k2o_only;
    k2o_only.selected_panel_ids = {"harker_k2o"};
    const auto one = render_matrix_xy_diagram(d, {.config = &k2o_only, .samples = samples});
    EXPECT_EQ(std::vector<QString>(one.warnings.begin(), one.warnings.end()),
              (std::vector<QString>{read_in_sequence[7], read_in_sequence[8]}));
    EXPECT_FALSE(one.warnings == r.warnings);

    // Sample A alone has both SiO2 and K2O, so no warning arises and the sequence must be empty
    // for iteration too.
    const auto none = render_matrix_xy_diagram(d, {.config = &k2o_only, .samples = std::span(samples).first(1)});
    EXPECT_TRUE(none.warnings.empty());
    EXPECT_TRUE(none.warnings.begin() == none.warnings.end());
}

// A range the user typed keeps its bounds, so Y tick labels can run to a dozen
// characters. The layout widens the left margin and the column gaps for them: every Y
// title stays on the canvas, clear of its own tick labels and of the panel on its left.
TEST(MatrixRenderer, LongYTickLabelsKeepTitlesOnTheCanvas)
{
    const std::vector<SamplePtr> long_labels = {
        sample("A", {{"SiO2", 45.3123}, {"MgO", 1.2345678}, {"Al2O3", 13.111}, {"TiO2", 0.1234567}}),
        sample("B", {{"SiO2", 75.9871}, {"MgO", 8.7654321}, {"Al2O3", 17.987}, {"TiO2", 2.7654321}}),
    };
    const std::vector<SamplePtr> round_labels = {
        sample("A", {{"SiO2", 40.0}, {"MgO", 0.0}}),
        sample("B", {{"SiO2", 80.0}, {"MgO", 10.0}}),
    };
    const Diagram d = matrix_diagram(HARKER_MATRIX_TYPE);
    // Y titles are turned by 90 degrees, so their text height is what they take up across the
    // page.
    const double title_half = matrix_text_height(12.0) / 2.0;

    // Round labels leave the default layout alone.
    const auto plain = render_matrix_xy_diagram(d, {.samples = round_labels});
    EXPECT_NEAR(plain.panels[0].plot_area.left, 100.68, 1e-9);

    MatrixXYConfig typed;
    // Ticks between 10000000 and 10000010 need at least eight characters each, however round their
    // step is.
    typed.panel_configs.insert_or_assign("harker_mgo", MatrixPanelConfig{.panel_id = "harker_mgo",
                                                                         .y_auto_range = false,
                                                                         .y_min = 10000000.0,
                                                                         .y_max = 10000010.0});
    const auto r = render_matrix_xy_diagram(d, {.config = &typed, .samples = long_labels});
    ASSERT_EQ(r.panels.size(), 9u);
    // The long labels belong to MgO in the middle column, yet the left margin of the first column
    // grows too.
    EXPECT_GT(r.panels[0].plot_area.left, 100.68);
    const auto y_titles = [&] {
        std::vector<const RenderText*> out;
        for (const RenderText* t : texts_of(r, "matrix_axis_label"))
            if (t->rotation != 0.0) out.push_back(t);
        return out;
    }();
    ASSERT_EQ(y_titles.size(), 9u);
    for (std::size_t i = 0; i < r.panels.size(); ++i) {
        const RenderedMatrixPanel& p = r.panels[i];
        // Index i serves both lists, which relies on exactly one Y title per panel in panel order;
        // the size check above guards the count.
        const double title_left = y_titles[i]->position.x - title_half;
        const double title_right = y_titles[i]->position.x + title_half;
        EXPECT_GE(title_left, 0.0) << p.panel.id.toStdString();
        // The 11.0 is the tick length of 7 plus the space of 4 between tick and label, the same
        // offset as in the panel frame test.
        const double labels_left =
            p.plot_area.left - 11.0 - matrix_tick_label_width(p.spec.y_axis.major_ticks, 9.0);
        EXPECT_LE(title_right, labels_left + 1e-9) << p.panel.id.toStdString();
        // Panels run row by row, so the left neighbour of any panel outside the first column is
        // the previous one.
        if (p.column > 0) {
            EXPECT_GT(title_left, r.panels[i - 1].plot_area.right) << p.panel.id.toStdString();
        }
    }
    // Something in the fixture does produce labels longer than the seven characters kept by default.
    const auto labels = texts_of(r, "matrix_tick_label");
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](const RenderText* t) { return t->text.size() > 7; }));
}

// Reference lines and labels do not depend on samples, so everything here is rendered without any.
// Only the Zr panel gets a typed range; the other eight Whalen panels keep their defaults.
TEST(MatrixRenderer, ReferenceGeometryFollowsRangesAndIronMode)
{
    Diagram d = matrix_diagram(WHALEN_1987_MATRIX_TYPE);
    MatrixXYConfig config = default_matrix_xy_config(WHALEN_1987_MATRIX_TYPE);
    config.panel_configs.insert_or_assign("whalen_ga_al_zr",
                                          MatrixPanelConfig{.panel_id = "whalen_ga_al_zr", .x_auto_range = false,
                                                            .x_min = 1.0, .x_max = 2.0, .y_auto_range = false,
                                                            .y_min = 10.0, .y_max = 5000.0});
    const auto r = render_matrix_xy_diagram(d, {.config = &config});
    ASSERT_EQ(r.panels.size(), 9u);
    const RenderedMatrixPanel& zr = r.panels[6];
    ASSERT_EQ(zr.panel.id, "whalen_ga_al_zr");
    // The boundary at Ga/Al 2.6 lies outside 1..2: only the horizontal part at 250 stays.
    EXPECT_EQ(count_lines(r, "matrix_reference"), 2u * 3u + 6u * 2u + 1u);
    // Labels outside the current ranges ("A" at Ga/Al 3.75) are not drawn over neighbours.
    const auto labels = texts_of(r, "matrix_reference_label");
    EXPECT_EQ(labels.size(), 3u + 3u + 2u * 7u - 1u);
    for (const RenderText* t : labels) {
        EXPECT_TRUE(std::any_of(r.panels.begin(), r.panels.end(), [&](const RenderedMatrixPanel& p) {
            return p.plot_area.left <= t->position.x && t->position.x <= p.plot_area.right &&
                   p.plot_area.top <= t->position.y && t->position.y <= p.plot_area.bottom;
        })) << t->text.toStdString();
    }

    Diagram frost = matrix_diagram(FROST_2001_MATRIX_TYPE);
    MatrixXYConfig ferrous;
    ferrous.iron_mode = FROST_IRON_FERROUS;
    // With no config given, the iron mode is the total-iron one, to be compared with the ferrous
    // render.
    const auto total = render_matrix_xy_diagram(frost, {});
    const auto fer = render_matrix_xy_diagram(frost, {.config = &ferrous});
    ASSERT_EQ(total.panels.size(), 3u);
    EXPECT_EQ(total.panels[0].row, 0);
    EXPECT_EQ(total.panels[2].column, 2);
    const RenderLine& first_total = *std::find_if(total.lines.begin(), total.lines.end(),
                                                  [](const RenderLine& l) { return l.kind == u"matrix_reference"; });
    const RenderLine& first_fer = *std::find_if(fer.lines.begin(), fer.lines.end(),
                                                [](const RenderLine& l) { return l.kind == u"matrix_reference"; });
    // Scene Y grows downwards, so the higher boundary value has the smaller coordinate.
    EXPECT_LT(first_total.start.y, first_fer.start.y);  // 0.716 sits higher than 0.676
    EXPECT_EQ(texts_of(total, "matrix_reference_label").size(), texts_of(fer, "matrix_reference_label").size());
}

TEST(MatrixRenderer, PanelAnnotationsAreDrawnWholeOrNotAtAll)
{
    Diagram d = matrix_diagram(HARKER_MATRIX_TYPE);
    // The shared X range is fixed at 40 to 80, so positions can be computed without samples and 90
    // is certain to lie outside.
    MatrixXYConfig config{.auto_x_range = false, .x_min = 40.0, .x_max = 80.0};
    auto line = [](std::vector<AnnotationPoint> points, const char* id, double head = 0.0) {
        return LineAnnotation(LineAnnotationFields{.points = std::move(points), .id = id,
                                                   .coordinate_system = MATRIX_POLYGON_COORDINATE_SYSTEM,
                                                   .arrow_head_size = head});
    };
    // Only this line has two points in one drawn panel and inside its ranges. The next four each
    // break one condition: points in two panels, a point beyond X 80, a single point, and a panel
    // that a Harker diagram does not contain.
    d.line_annotations.push_back(line({pp("harker_mgo", 45.0, 0.2), pp("harker_mgo", 60.0, 0.8)}, "ok", 8.0));
    d.line_annotations.push_back(line({pp("harker_mgo", 45.0, 0.2), pp("harker_cao", 60.0, 0.8)}, "two-panels"));
    d.line_annotations.push_back(line({pp("harker_mgo", 45.0, 0.2), pp("harker_mgo", 90.0, 0.8)}, "outside"));
    d.line_annotations.push_back(line({pp("harker_mgo", 45.0, 0.2)}, "one-point"));
    d.line_annotations.push_back(line({pp("fenner_sio2", 45.0, 0.2), pp("fenner_sio2", 46.0, 0.2)}, "not-drawn"));
    TextAnnotationFields text_fields{.text = "here"};
    text_fields.coordinate_system = MATRIX_POLYGON_COORDINATE_SYSTEM;
    text_fields.data_position = pp("harker_cao", 50.0, 0.5);
    d.text_annotations.push_back(TextAnnotation(text_fields));
    const auto r = render_matrix_xy_diagram(d, {.config = &config});
    ASSERT_EQ(r.polylines.size(), 1u);
    EXPECT_EQ(r.polylines[0].annotation_id, "ok");
    // The arrow head size of 8 makes the line an arrow.
    EXPECT_EQ(r.polylines[0].kind, "arrow_annotation");
    const Rect& mgo = r.panels[4].plot_area;
    // X 45 on an axis from 40 to 80 lies 5/40, or one eighth, of the plot width from the left.
    EXPECT_NEAR(r.polylines[0].points[0].x, mgo.left + (mgo.right - mgo.left) * 5.0 / 40.0, 1e-9);
    const auto texts = texts_of(r, "text_annotation");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(r.panels[5].plot_area.left < texts[0]->position.x);

    // Text follows the view only when asked.
    const auto halved = render_matrix_xy_diagram(d, {.config = &config, .view_scale = 2.0, .scale_text_for_view = true});
    // At a view scale of 2 the font is halved, so the text keeps its apparent size when the scene
    // is enlarged twofold. Without the flag below, the scale changes no text.
    EXPECT_EQ(texts_of(halved, "matrix_axis_label")[0]->font_size, d.diagram_style().axis_title_font_size / 2.0);
    const auto same = render_matrix_xy_diagram(d, {.config = &config, .view_scale = 2.0});
    EXPECT_EQ(same.texts, r.texts);
}

// The range spans 600 decades. Ticks must be thinned while they are made, and the result stays
// between two and six, the latter being five divisions.
TEST(MatrixRenderer, HugeStoredRangesRenderAtOnce)
{
    Diagram d = matrix_diagram(PEARCE_1984_GRANITE_MATRIX_TYPE);
    MatrixXYConfig config;
    config.panel_configs.insert_or_assign("pearce1984_nb_y",
                                          MatrixPanelConfig{.panel_id = "pearce1984_nb_y", .x_auto_range = false,
                                                            .x_min = 1e-300, .x_max = 1e300, .y_auto_range = false,
                                                            .y_min = 1e-300, .y_max = 1e300});
    const auto r = render_matrix_xy_diagram(d, {.config = &config});
    ASSERT_EQ(r.panels.size(), 4u);
    // Decades thinned to the grid count, not 601 labels on one another.
    EXPECT_GE(r.panels[1].spec.x_axis.major_ticks.size(), 2u);
    EXPECT_LE(r.panels[1].spec.x_axis.major_ticks.size(), 6u);
    // Four Y titles and four X titles.
    EXPECT_EQ(texts_of(r, "matrix_axis_label").size(), 8u);  // every Pearce panel has its X title
}

TEST(MatrixExport, EveryTypeWritesValidSvgAndPdf)
{
    QTemporaryDir dir;
    // One analysis with major and trace elements serves all six diagram types.
    const std::vector<SamplePtr> samples = {
        sample("G1", {{"SiO2", 70.0}, {"TiO2", 0.3}, {"Al2O3", 14.0}, {"FeO", 1.5}, {"Fe2O3", 1.2}, {"MnO", 0.05},
                      {"MgO", 0.5}, {"CaO", 1.5}, {"Na2O", 3.5}, {"K2O", 4.5}, {"P2O5", 0.1}, {"Ga", 20.0},
                      {"Zr", 200.0}, {"Nb", 15.0}, {"Ce", 60.0}, {"Y", 30.0}, {"Rb", 150.0}, {"Yb", 3.0},
                      {"Ta", 1.5}, {"Zn", 50.0}})};
    for (const QString& type : {HARKER_MATRIX_TYPE, FENNER_MATRIX_TYPE, WHALEN_1987_MATRIX_TYPE,
                                FROST_2001_MATRIX_TYPE, FROST_FROST_2008_MATRIX_TYPE,
                                PEARCE_1984_GRANITE_MATRIX_TYPE}) {
        SCOPED_TRACE(type.toStdString());
        const QString svg = dir.filePath(type + ".svg");
        const QString pdf = dir.filePath(type + ".pdf");
        export_matrix_xy_svg(svg, {.diagram_type = type, .samples = samples});
        export_matrix_xy_pdf(pdf, {.diagram_type = type, .samples = samples});
        writer_checks::expect_valid_svg_file(svg);
        writer_checks::expect_valid_pdf_file(pdf);
        QFile pdf_file(pdf);
        ASSERT_TRUE(pdf_file.open(QIODevice::ReadOnly));
        const QImage page = writer_checks::render_pdf_page(pdf_file.readAll()).convertToFormat(QImage::Format_Grayscale8);
        ASSERT_FALSE(page.isNull());
        // The SVG is drawn at the page's pixel width, because the comparison needs equal sizes. A
        // failed conversion gives a null image and stops at the size check.
        const QImage picture = svg_picture(svg, page.width());
        ASSERT_EQ(picture.size(), page.size());
        // Same picture apart from antialiasing and glyphs, which weigh more in these
        // thin-lined, label-dense panels; a blank page is far from either.
        EXPECT_LT(mismatch(page, picture), 0.4);
        QImage blank(page.size(), QImage::Format_Grayscale8);
        blank.fill(Qt::white);
        EXPECT_GT(mismatch(page, blank), 0.9);
    }
    const QString plain = dir.filePath("plain.svg");
    // Called without options, the export must still write a drawing from its defaults.
    export_matrix_xy_svg(plain);
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("<svg"));
}

// A panel whose X variable is not the one titled at the foot of its column names its
// own: Whalen's two top-left panels plot Zr + Nb + Ce + Y over columns titled Ga/Al.
TEST(MatrixRenderer, EveryPanelsXVariableIsTitledWhereItIsPlotted)
{
    const std::vector<SamplePtr> samples = {
        sample("G1", {{"SiO2", 72.0}, {"Al2O3", 13.0}, {"Ga", 20.0}, {"Zr", 250.0}, {"Nb", 20.0}, {"Ce", 80.0},
                      {"Y", 40.0}, {"FeO", 2.0}, {"MgO", 0.3}, {"Na2O", 3.5}, {"K2O", 4.5}, {"CaO", 1.0}}),
    };
    const auto r = render_matrix_xy_diagram(matrix_diagram(WHALEN_1987_MATRIX_TYPE), {.samples = samples});
    ASSERT_GE(r.panels.size(), 4u);
    std::vector<const RenderText*> x_titles;
    for (const RenderText* t : texts_of(r, "matrix_axis_label"))
        if (t->rotation == 0.0) x_titles.push_back(t);
    for (const RenderedMatrixPanel& p : r.panels) {
        // The title right under the panel, before the next row begins.
        const auto own = std::find_if(x_titles.begin(), x_titles.end(), [&](const RenderText* t) {
            // The window reaches 40 units below the plot, enough for the title, which stands 33.2
            // below in the panel frame test, while the horizontal limits keep out titles of other
            // columns.
            return t->position.x > p.plot_area.left && t->position.x < p.plot_area.right &&
                   t->position.y > p.plot_area.bottom && t->position.y < p.plot_area.bottom + 40.0;
        });
        // A panel is the foot of its column when no panel of that column lies in a lower row. Feet
        // are told apart because they carry the column's shared title.
        const bool foot = std::none_of(r.panels.begin(), r.panels.end(), [&](const RenderedMatrixPanel& q) {
            return q.column == p.column && q.row > p.row;
        });
        // These two panels plot a different X variable from the foot of their column, so they need
        // a title of their own although panels follow below.
        if (p.row == 0 && p.column < 2) {
            ASSERT_NE(own, x_titles.end()) << p.panel.id.toStdString();
            EXPECT_EQ((*own)->text, "Zr + Nb + Ce + Y");
        } else if (!foot) {
            EXPECT_EQ(own, x_titles.end()) << p.panel.id.toStdString();  // the column's foot names it
        }
    }
    // The titled rows keep room: the title ends above the next row's panels.
    const auto& top_left = r.panels[0];
    const auto& below = r.panels[3];
    for (const RenderText* t : x_titles) {
        if (t->text == "Zr + Nb + Ce + Y" && t->position.x < top_left.plot_area.right) {
            // Panel 3 stands directly under panel 0. The lower edge of the text is compared, not
            // its anchor, so the whole title has to fit into the row gap.
            EXPECT_LT(render_text_bounds(*t).bottom, below.plot_area.top);
        }
    }
}

namespace {

// 1, 2, 2.5 or 5 times a power of ten.
bool is_round_step(double step)
{
    // Written as a negation so that NaN is refused along with zero and negative steps.
    if (!(step > 0.0)) return false;
    const double mantissa = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    return std::ranges::any_of(std::initializer_list<double>{1.0, 2.0, 2.5, 5.0},
                               [&](double m) { return std::abs(mantissa - m) < 1e-6; });
}

// The ticks of a linear axis: evenly spaced by a round step, each a multiple of it,
// inside the range, no more divisions than `count`; of a log axis: 1, 2 or 5 times a
// power of ten, inside the range.
QString tick_fault(const XYAxisSpec& axis, int count)
{
    const std::vector<double>& ticks = axis.major_ticks;
    QStringList values;
    for (double t : ticks) values << format_tick_label(t);
    const QString named = axis.label + QStringLiteral(" [") + values.join(u' ') + u']';
    // Also protects the step below, which reads the first two ticks.
    if (ticks.size() < 2) return named + QStringLiteral(": fewer than two ticks");
    // The tolerance is relative to each bound and vanishes for a bound of zero, so a tick below a
    // minimum of 0 counts as outside even by rounding error.
    for (double t : ticks)
        if (t < axis.minimum - 1e-9 * std::abs(axis.minimum) || t > axis.maximum + 1e-9 * std::abs(axis.maximum))
            return named + QStringLiteral(": a tick outside the range");
    if (axis.scale == AxisScale::LOG10) {
        // Decades, or 1, 2 and 5 times a power of ten; within a narrow range a round
        // linear ladder (200, 300, 400) as on a linear axis.
        const bool one_two_five = std::ranges::all_of(ticks, [](double t) {
            const double mantissa = t / std::pow(10.0, std::floor(std::log10(t) + 1e-9));
            return std::abs(mantissa - 1.0) < 1e-6 || std::abs(mantissa - 2.0) < 1e-6 || std::abs(mantissa - 5.0) < 1e-6;
        });
        // Ticks such as 1, 2, 5, 10 are unevenly spaced and must not reach the step checks. A
        // ladder like 200, 300, 400 fails the test because of 300 and goes on to be judged as a
        // linear axis with step 100.
        if (one_two_five) return {};
    } else if (static_cast<int>(ticks.size()) > count + 1) {
        return named + QStringLiteral(": more ticks than the grid count");
    }
    const double step = ticks[1] - ticks[0];
    if (!is_round_step(step)) return named + QStringLiteral(": the step is not round");
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        // Even spacing alone is not enough: 1.5, 2.5, 3.5 has the round step 1, but its ticks are
        // 1.5, 2.5 and 3.5 steps from zero and are refused.
        const double k = ticks[i] / step;
        if (std::abs(k - std::round(k)) > 1e-6) return named + QStringLiteral(": not a multiple of the step");
        if (i > 0 && std::abs(ticks[i] - ticks[i - 1] - step) > 1e-9 * std::max(1.0, step))
            return named + QStringLiteral(": uneven steps");
    }
    return {};
}

}  // namespace

// The fixed ranges of the matrix panels keep their ends and are ticked at round values
// (Frost 2001 printed 0.78, 1.06, 1.34; Frost & Frost 54.4, 60.8, 67.2), on every
// panel of every type, with their stored ranges and with automatic ones.
TEST(MatrixRenderer, EveryPanelAxisIsTickedAtRoundValues)
{
    // The two analyses differ in every column except Lc, Ne and Kp, so automatic ranges have a
    // real span in the other variables.
    const std::vector<SamplePtr> samples{
        sample("a", {{"SiO2", 52.0}, {"TiO2", 1.2}, {"Al2O3", 16.0}, {"FeO", 8.0}, {"Fe2O3", 2.0}, {"MnO", 0.15},
                     {"MgO", 6.0}, {"CaO", 9.0}, {"Na2O", 3.0}, {"K2O", 1.0}, {"P2O5", 0.2}, {"Ga", 18.0},
                     {"Zr", 120.0}, {"Nb", 8.0}, {"Ce", 30.0}, {"Y", 25.0}, {"Zn", 80.0}, {"Rb", 30.0},
                     {"Yb", 2.5}, {"Ta", 0.5}, {"Q", 5.0}, {"Lc", 0.0}, {"Ne", 0.0}, {"Kp", 0.0}}),
        sample("b", {{"SiO2", 71.0}, {"TiO2", 0.3}, {"Al2O3", 13.5}, {"FeO", 1.5}, {"Fe2O3", 0.8}, {"MnO", 0.05},
                     {"MgO", 0.5}, {"CaO", 1.2}, {"Na2O", 3.6}, {"K2O", 4.6}, {"P2O5", 0.08}, {"Ga", 22.0},
                     {"Zr", 300.0}, {"Nb", 25.0}, {"Ce", 90.0}, {"Y", 45.0}, {"Zn", 60.0}, {"Rb", 180.0},
                     {"Yb", 4.0}, {"Ta", 2.0}, {"Q", 30.0}, {"Lc", 0.0}, {"Ne", 0.0}, {"Kp", 0.0}})};
    for (const QString& type : {HARKER_MATRIX_TYPE, FENNER_MATRIX_TYPE, WHALEN_1987_MATRIX_TYPE,
                                PEARCE_1984_GRANITE_MATRIX_TYPE, FROST_2001_MATRIX_TYPE, FROST_FROST_2008_MATRIX_TYPE}) {
        // The first pass keeps the stored ranges, the second lets both axes follow the samples.
        for (bool automatic : {false, true}) {
            MatrixXYConfig config = default_matrix_xy_config(type);
            // The new map is built aside and moved in after the loop, since the loop's own map is
            // made from config.
            MatrixPanelConfigMap panel_configs;
            for (const auto& [id, stored] : complete_matrix_panel_configs(type, &config)) {
                MatrixPanelConfig pc = stored;
                pc.x_auto_range = automatic;
                pc.y_auto_range = automatic;
                panel_configs.insert_or_assign(id, pc);
            }
            config.panel_configs = std::move(panel_configs);
            const RenderedMatrixXYDiagram r =
                render_matrix_xy_diagram(matrix_diagram(type), {.config = &config, .samples = samples});
            ASSERT_FALSE(r.panels.empty());
            for (const RenderedMatrixPanel& panel : r.panels) {
                // The completed map has an entry for every panel, which this lookup needs: at()
                // throws for an unknown ID.
                const MatrixPanelConfig& pc = config.panel_configs.at(panel.panel.id);
                // Each axis is paired with its own grid count, by pointer, so the axis that was
                // rendered is checked without a copy.
                for (const auto& [axis, count] : {std::pair{&panel.spec.x_axis, pc.x_grid_count},
                                                  std::pair{&panel.spec.y_axis, pc.y_grid_count}}) {
                    const QString fault = tick_fault(*axis, count);
                    EXPECT_TRUE(fault.isEmpty()) << type.toStdString() << " " << panel.panel.id.toStdString()
                                                 << (automatic ? " (automatic): " : ": ") << fault.toStdString();
                }
            }
        }
    }
}

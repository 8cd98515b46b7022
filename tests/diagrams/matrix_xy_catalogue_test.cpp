/*
 * Pins the matrix diagrams from their fixed panel catalogues to the data and settings drawn with
 * them. A matrix type picks a catalogue, a configuration picks and orders panels from it, and the
 * cache builder turns samples into points, omission counts and warnings for each panel. Stored
 * settings come in through matrix_xy_config_from_state, which repairs or drops bad values, and go
 * out through style_to_dict. Range and tick helpers have tests of their own, because they must
 * stay bounded for whatever numbers reach them. Many cases sit in tables whose rows hold an input
 * beside its expected result.
 */
#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/json_io.h"
#include "core/style_fields.h"
#include "diagrams/matrix_xy_rendering.h"
#include "geochem/frost.h"
#include "projects/diagram_state.h"
#include "support/sample_builders.h"

#include <cmath>
#include <limits>

using namespace varonite;

namespace {

SamplePtr sample(const QString& name, std::initializer_list<std::pair<const char*, double>> chemistry)
{
    return testing_support::chemistry_sample(name, chemistry);
}

Record parse(const char* json) { return parse_json(QByteArray(json)); }

// Panels are handled as pointers into the catalogues; turning them into ids lets a test compare
// both choice and order, and makes a mismatch readable.
QStringList ids(const std::vector<const MatrixPanel*>& panels)
{
    QStringList out;
    for (const MatrixPanel* p : panels) out.append(p->id);
    return out;
}

// Nine of the twelve catalogue panels, in drawing order. Nine is also the most that a selection
// may hold, so this default fills the grid completely.
const QStringList WHALEN_DEFAULT = {"whalen_sum_feot_mgo",   "whalen_sum_alkali_cao", "whalen_ga_al_alkalis",
                                    "whalen_ga_al_alkali_cao", "whalen_ga_al_k2o_mgo", "whalen_ga_al_feot_mgo",
                                    "whalen_ga_al_zr",       "whalen_ga_al_nb",       "whalen_ga_al_ce"};

}  // namespace

// ---- catalogues --------------------------------------------------------------------------

TEST(MatrixCatalogue, TypesFindTheirCataloguesAndUnknownTextsFallBackToHarker)
{
    // Addresses are compared, not contents: the lookup must hand out the one shared catalogue and
    // not a copy, since the selected panels are pointers into it.
    EXPECT_EQ(&matrix_panels(""), &HARKER_PANELS());
    EXPECT_EQ(&matrix_panels("TAS"), &HARKER_PANELS());
    EXPECT_EQ(&matrix_panels("fenner_matrix"), &HARKER_PANELS());
    EXPECT_EQ(&matrix_panels(FENNER_MATRIX_TYPE), &FENNER_PANELS());
    EXPECT_EQ(matrix_panels(WHALEN_1987_MATRIX_TYPE).size(), 12u);
    EXPECT_EQ(matrix_panels(FROST_2001_MATRIX_TYPE).size(), 3u);
    EXPECT_EQ(matrix_panels(FROST_FROST_2008_MATRIX_TYPE).size(), 4u);
    EXPECT_EQ(matrix_panels(PEARCE_1984_GRANITE_MATRIX_TYPE).size(), 4u);
    EXPECT_EQ(HARKER_PANELS()[2].id, "harker_feot");
    EXPECT_EQ(FENNER_PANELS()[0].x_variable, "MgO");
    EXPECT_EQ(FENNER_PANELS()[0].y_variable, "SiO2");
    EXPECT_EQ(WHALEN_1987_PANELS().back().id, "whalen_ga_al_agpaitic");
    // U+2013 is the en dash; a plain hyphen, or a source file read in the wrong encoding, would
    // fail here.
    EXPECT_TRUE(WHALEN_1987_CITATION.contains(QChar(0x2013)));
}

TEST(MatrixCatalogue, WhalenAndPearceGeometry)
{
    const auto& w = WHALEN_1987_PANELS();
    for (std::size_t i = 0; i < w.size(); ++i) {
        SCOPED_TRACE(w[i].id.toStdString());
        EXPECT_EQ(w[i].x_scale, AxisScale::LOG10);
        EXPECT_EQ(w[i].y_scale, AxisScale::LOG10);
        // The first two panels carry a solid and a dashed line each. The other ten have a single
        // polyline of three points, that is, two joined sides of a boundary.
        if (i < 2) {
            ASSERT_EQ(w[i].reference_lines.size(), 2u);
            EXPECT_EQ(w[i].reference_lines[0].line_style, "solid");
            EXPECT_EQ(w[i].reference_lines[1].line_style, "dashed");
        } else {
            ASSERT_EQ(w[i].reference_lines.size(), 1u);
            EXPECT_EQ(w[i].reference_lines[0].points.size(), 3u);
        }
    }
    // These pairs of panels share the same boundary, yet the first pair needs different label
    // texts or positions, so lines and labels have to be kept apart when one is edited.
    EXPECT_EQ(w[3].reference_lines, w[5].reference_lines);
    EXPECT_EQ(w[8].reference_lines, w[10].reference_lines);
    EXPECT_NE(w[3].reference_labels, w[5].reference_labels);
    EXPECT_EQ(w[2].reference_labels[1].text, "I & S");
    EXPECT_EQ(w[11].reference_labels[1].position, (MatrixPoint{1.7, 0.65}));

    const auto& p = PEARCE_1984_GRANITE_PANELS();
    const std::size_t counts[] = {5, 4, 5, 6};
    for (std::size_t i = 0; i < p.size(); ++i) {
        ASSERT_EQ(p[i].reference_lines.size(), counts[i]);
        for (std::size_t j = 0; j < counts[i]; ++j) {
            // Only the second and fourth panels end with a dashed line: index 3 of 4 and index 5
            // of 6. Every line before it, and every line of the other two panels, is solid, so the
            // order within reference_lines matters.
            const bool last_dashed = (i == 1 || i == 3) && j + 1 == counts[i];
            EXPECT_EQ(p[i].reference_lines[j].line_style, last_dashed ? "dashed" : "solid") << i << " " << j;
        }
    }
    EXPECT_EQ(p[1].reference_labels[1].text, "VAG +\nsyn-COLG");
}

TEST(MatrixCatalogue, FrostCurvesAndFerrousBoundary)
{
    const auto points = detail::curve_points(50.0, 77.0, [](double x) { return x; });
    // The range is cut into 160 equal steps, which gives 161 points with both ends included. One
    // step is 27 / 160 = 0.16875, so index 80 falls on the middle, 50 + 80 * 0.16875 = 63.5.
    ASSERT_EQ(points.size(), 161u);
    EXPECT_EQ(points[80].first, 63.5);
    EXPECT_EQ(points.back().first, 77.0);

    const auto mali = detail::mali_lines(50.0, 77.0);
    ASSERT_EQ(mali.size(), 3u);
    EXPECT_NEAR(mali[0].points.front().second, -0.56, 1e-9);
    EXPECT_NEAR(mali[0].points.back().second, 9.85012, 1e-9);
    EXPECT_NEAR(mali[2].points.front().second, -5.82, 1e-9);
    EXPECT_NEAR(mali[2].points.back().second, 6.65427, 1e-9);
    // SiO2 60 is index 59.2593 of the 50..77 sampling: evaluate the curves there directly.
    const auto at60 = detail::mali_lines(60.0, 61.0);
    EXPECT_NEAR(at60[0].points.front().second, 4.268, 1e-9);
    EXPECT_NEAR(at60[1].points.front().second, 1.948, 1e-9);
    EXPECT_NEAR(at60[2].points.front().second, -0.474, 1e-9);

    const MatrixPanel& fe2001 = FROST_2001_PANELS()[0];
    // The call returns a reference, and both results are held at once here, so the second call
    // must not overwrite the storage behind the first.
    const auto& total = matrix_panel_reference_lines(FROST_2001_MATRIX_TYPE, fe2001, FROST_IRON_TOTAL);
    const auto& ferrous = matrix_panel_reference_lines(FROST_2001_MATRIX_TYPE, fe2001, FROST_IRON_FERROUS);
    ASSERT_EQ(total.size(), 1u);
    ASSERT_EQ(ferrous.size(), 1u);
    EXPECT_NEAR(total[0].points.front().second, 0.716, 1e-12);
    EXPECT_NEAR(total[0].points.back().second, 0.8402, 1e-12);
    // The ferrous boundary is the total-iron one lowered by 0.04 at both ends: 0.716 becomes 0.676
    // and 0.8402 becomes 0.8002. The slope therefore stays the same.
    EXPECT_NEAR(ferrous[0].points.front().second, 0.676, 1e-12);
    EXPECT_NEAR(ferrous[0].points.back().second, 0.8002, 1e-12);
    EXPECT_EQ(ferrous[0].points.size(), 161u);

    const MatrixPanel& fe2008 = FROST_FROST_2008_PANELS()[0];
    const auto& l2008 = matrix_panel_reference_lines(FROST_FROST_2008_MATRIX_TYPE, fe2008, FROST_IRON_FERROUS);
    // For the 2008 set the iron mode has no effect on the boundary: the panel's own lines come
    // back, the very same object, even when ferrous iron is asked for.
    EXPECT_EQ(&l2008, &fe2008.reference_lines);
    EXPECT_NEAR(l2008[0].points.front().second, 0.7, 1e-12);
    EXPECT_NEAR(l2008[0].points.back().second, 0.835, 1e-12);
    EXPECT_EQ(FROST_FROST_2008_PANELS()[1].x_range, (MatrixPoint{50.0, 80.0}));
    const auto& fssi = FROST_FROST_2008_PANELS()[3].reference_labels;
    ASSERT_EQ(fssi.size(), 6u);
    EXPECT_EQ(fssi[4].rotation, -90.0);
    EXPECT_EQ(fssi[5].rotation, -90.0);
    EXPECT_EQ(fssi[3].rotation, 0.0);
}

// A label outside its panel's default ranges would be drawn over a neighbouring panel.
TEST(MatrixCatalogue, EveryReferenceLabelLiesInsideItsPanelsDefaultRanges)
{
    for (const QString& type : {HARKER_MATRIX_TYPE, FENNER_MATRIX_TYPE, WHALEN_1987_MATRIX_TYPE,
                                FROST_2001_MATRIX_TYPE, FROST_FROST_2008_MATRIX_TYPE,
                                PEARCE_1984_GRANITE_MATRIX_TYPE}) {
        for (const MatrixPanel& panel : matrix_panels(type)) {
            for (const MatrixReferenceLabel& label : panel.reference_labels) {
                // The ranges are optional and are dereferenced just below, so a missing one has to
                // end the test. Panels without labels never get here and may leave their ranges
                // unset.
                ASSERT_TRUE(panel.x_range && panel.y_range) << panel.id.toStdString();
                const auto [x, y] = label.position;
                EXPECT_TRUE(panel.x_range->first <= x && x <= panel.x_range->second &&
                            panel.y_range->first <= y && y <= panel.y_range->second)
                    << panel.id.toStdString() << " " << label.text.toStdString();
            }
        }
    }
}

// ---- configuration ---------------------------------------------------------------------

TEST(MatrixConfig, DefaultsAndWhalenSelection)
{
    EXPECT_EQ(default_matrix_xy_config(WHALEN_1987_MATRIX_TYPE).selected_panel_ids, WHALEN_DEFAULT);
    EXPECT_TRUE(default_matrix_xy_config("nonsense").selected_panel_ids.isEmpty());
    const MatrixXYConfig whalen = default_matrix_xy_config(WHALEN_1987_MATRIX_TYPE);
    // Leaving the configuration out must select the same panels as passing the default one, or a
    // new diagram would change as soon as its settings were stored.
    EXPECT_EQ(ids(selected_matrix_panels(WHALEN_1987_MATRIX_TYPE, &whalen)),
              ids(selected_matrix_panels(WHALEN_1987_MATRIX_TYPE)));
    const MatrixReferenceLabel label{.text = "x", .position = {1.0, 2.0}};
    EXPECT_EQ(label.rotation, 0.0);
    EXPECT_EQ(label.anchor, "center");
    EXPECT_EQ(MatrixReferenceLine{}.line_style, "solid");
}

TEST(MatrixConfig, SelectedPanelsTable)
{
    QStringList all_whalen;
    // Prepending reverses the catalogue order. The row that uses this list can then show that the
    // order of the selection wins, and that twelve ids are cut to the first nine.
    for (const MatrixPanel& p : WHALEN_1987_PANELS()) all_whalen.prepend(p.id);
    struct Case {
        QString type;
        QStringList selection;
        QStringList expected;
    };
    // The first row drops a repeated id, an id from another catalogue and an unknown one, and
    // keeps the rest in the order selected. When nothing usable is left, as with "x" and "y", the
    // whole catalogue is used; for the Whalen type the nine defaults stand in for it.
    const std::vector<Case> cases = {
        {HARKER_MATRIX_TYPE,
         {"harker_mgo", "harker_mgo", "fenner_sio2", "nothing", "harker_al2o3"},
         {"harker_mgo", "harker_al2o3"}},
        {FENNER_MATRIX_TYPE, {"x", "y"}, [] {
             QStringList l;
             for (const MatrixPanel& p : FENNER_PANELS()) l.append(p.id);
             return l;
         }()},
        {FROST_2001_MATRIX_TYPE, {}, {"frost2001_fe_number", "frost2001_mali", "frost2001_shand"}},
        {PEARCE_1984_GRANITE_MATRIX_TYPE, {}, {"pearce1984_rb_y_nb", "pearce1984_nb_y", "pearce1984_rb_yb_ta",
                                               "pearce1984_ta_yb"}},
        {WHALEN_1987_MATRIX_TYPE, all_whalen, all_whalen.mid(0, 9)},
        {WHALEN_1987_MATRIX_TYPE, {}, WHALEN_DEFAULT},
    };
    for (const Case& c : cases) {
        MatrixXYConfig config;
        config.selected_panel_ids = c.selection;
        EXPECT_EQ(ids(selected_matrix_panels(c.type, &config)), c.expected) << c.type.toStdString();
    }
    EXPECT_EQ(ids(selected_matrix_panels(WHALEN_1987_MATRIX_TYPE, nullptr)).last(), "whalen_ga_al_ce");
}

TEST(MatrixConfig, PanelDefaultsRepairAndCompletion)
{
    const MatrixPanel& al2o3 = HARKER_PANELS()[0];
    EXPECT_EQ(default_matrix_panel_config(al2o3), (MatrixPanelConfig{.panel_id = "harker_al2o3"}));
    // This panel has no ranges of its own, so the diagram-wide x range is carried over into its
    // defaults. A Whalen panel does have ranges, and these switch the automatic range off on both
    // axes.
    const MatrixXYConfig fixed{.auto_x_range = false, .x_min = 40.0, .x_max = 80.0};
    EXPECT_EQ(default_matrix_panel_config(al2o3, &fixed),
              (MatrixPanelConfig{.panel_id = "harker_al2o3", .x_auto_range = false, .x_min = 40.0, .x_max = 80.0}));
    EXPECT_EQ(default_matrix_panel_config(WHALEN_1987_PANELS()[0]),
              (MatrixPanelConfig{.panel_id = "whalen_sum_feot_mgo", .x_auto_range = false, .x_min = 50.0,
                                 .x_max = 5000.0, .y_auto_range = false, .y_min = 1.0, .y_max = 500.0}));

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        // The first four numbers and grid go in; the fields starting with e are what must come
        // out. Both axes get the same grid count.
        double x_min, x_max, y_min, y_max;
        int grid;
        double ex_min, ex_max, ey_min, ey_max;
        int egrid;
    };
    // Each axis is repaired on its own: 5..5 turns into 0..1 while 2..3 beside it stays. Equal,
    // reversed and NaN limits are all replaced by 0..1, never swapped, and grid counts are clamped
    // to 1..20, so -3 gives 1 and 25 gives 20.
    const Case cases[] = {
        {5, 5, 2, 3, 0, 0, 1, 2, 3, 1},     {10, 2, 2, 3, -3, 0, 1, 2, 3, 1},
        {nan, 2, 2, 3, 25, 0, 1, 2, 3, 20}, {40, 80, 3, 2, 7, 40, 80, 0, 1, 7},
        // Unbounded stored ranges would reach the tick loops.
        {-inf, inf, 1, inf, 5, 0, 1, 0, 1, 5},
    };
    for (const Case& c : cases) {
        const MatrixPanelConfig in{.panel_id = "own", .x_auto_range = false, .x_min = c.x_min, .x_max = c.x_max,
                                   .y_min = c.y_min, .y_max = c.y_max, .x_grid_count = c.grid, .y_grid_count = c.grid};
        // With no id passed in, the configuration keeps its own; an id that is passed in replaces
        // it, as the check after the loop shows.
        const MatrixPanelConfig out = sanitize_matrix_panel_config(in, QString());
        EXPECT_EQ(out.panel_id, "own");
        EXPECT_FALSE(out.x_auto_range);
        EXPECT_EQ(std::pair(out.x_min, out.x_max), std::pair(c.ex_min, c.ex_max)) << c.x_min;
        EXPECT_EQ(std::pair(out.y_min, out.y_max), std::pair(c.ey_min, c.ey_max)) << c.y_min;
        EXPECT_EQ(out.x_grid_count, c.egrid);
        EXPECT_EQ(out.y_grid_count, c.egrid);
    }
    EXPECT_EQ(sanitize_matrix_panel_config(MatrixPanelConfig{.panel_id = "own"}, QString("p")).panel_id, "p");

    MatrixXYConfig stored;
    // This entry is wrong in three ways: its panel_id disagrees with its key, its x range is
    // reversed and its grid count is too large. Completion must repair each of them and still keep
    // both automatic flags off.
    stored.panel_configs.insert_or_assign("harker_mgo", MatrixPanelConfig{.panel_id = "wrong", .x_auto_range = false,
                                                                          .x_min = 80, .x_max = 40,
                                                                          .y_auto_range = false, .x_grid_count = 50});
    stored.panel_configs.insert_or_assign("fenner_sio2", MatrixPanelConfig{.panel_id = "fenner_sio2"});
    const MatrixPanelConfigMap done = complete_matrix_panel_configs(HARKER_MATRIX_TYPE, &stored);
    // The result has one entry for each Harker panel, whatever was stored: the Fenner entry is
    // dropped, and panels that had none are filled in.
    ASSERT_EQ(done.size(), 9u);
    EXPECT_EQ(done.begin()->first, "harker_al2o3");
    EXPECT_FALSE(done.contains("fenner_sio2"));
    const MatrixPanelConfig& mgo = done.at("harker_mgo");
    EXPECT_EQ(mgo.panel_id, "harker_mgo");
    EXPECT_EQ(std::pair(mgo.x_min, mgo.x_max), std::pair(0.0, 1.0));
    EXPECT_EQ(mgo.x_grid_count, 20);
    EXPECT_FALSE(mgo.x_auto_range);
    EXPECT_FALSE(mgo.y_auto_range);
    // A panel without a stored entry gets its defaults with the stored diagram-wide settings
    // applied, not bare defaults.
    EXPECT_EQ(done.at("harker_k2o"), default_matrix_panel_config(HARKER_PANELS()[7], &stored));
}

TEST(MatrixConfig, GridShapes)
{
    struct Case {
        int count;
        QString type;
        std::pair<int, int> shape;
    };
    // The grid grows with the number of panels and may leave cells free: three panels get 2 by 2,
    // five get 2 by 3. Zero still gives one cell, and twelve stays at 3 by 3 because at most nine
    // panels are drawn. Three panels of the 2001 Frost set are the exception, with a single row of
    // 1 by 3.
    const Case cases[] = {{0, {}, {1, 1}},   {1, {}, {1, 1}},   {2, {}, {1, 2}},  {3, {}, {2, 2}},
                          {4, {}, {2, 2}},   {5, {}, {2, 3}},   {6, {}, {2, 3}},  {7, {}, {3, 3}},
                          {12, {}, {3, 3}},  {3, FROST_2001_MATRIX_TYPE, {1, 3}},
                          {4, FROST_FROST_2008_MATRIX_TYPE, {2, 2}}, {2, FROST_2001_MATRIX_TYPE, {1, 2}}};
    for (const Case& c : cases) EXPECT_EQ(matrix_grid_shape(c.count, c.type), c.shape) << c.count;
}

// ---- ranges and ticks ------------------------------------------------------------------

TEST(MatrixRanges, GridCountsAndLinearTicks)
{
    using namespace matrix_xy;
    EXPECT_EQ(validated_grid_count(0), 1);
    EXPECT_EQ(validated_grid_count(-3), 1);
    // Fractions are cut off, not rounded, so 5.9 gives 5. NaN has no usable integer value and
    // throws instead of being clamped.
    EXPECT_EQ(validated_grid_count(5.9), 5);
    EXPECT_EQ(validated_grid_count(20), 20);
    EXPECT_EQ(validated_grid_count(25), 20);
    EXPECT_THROW(validated_grid_count(std::numeric_limits<double>::quiet_NaN()), InvalidValueError);

    // The count is the number of intervals, so 5 gives six ticks. The comparison is exact:
    // 0.6000000000000001 is what 3 * 0.2 gives in doubles, whereas 3.0 / 5 would give 0.6, so a
    // change in the arithmetic shows up here.
    EXPECT_EQ(linear_ticks(0.0, 1.0, 5), (std::vector<double>{0.0, 0.2, 0.4, 0.6000000000000001, 0.8, 1.0}));
    EXPECT_EQ(linear_ticks(0.0, 10.0, 0), (std::vector<double>{0.0, 10.0}));
    // A range without width still yields count + 1 ticks, all equal, and a reversed range yields
    // falling ticks; neither is repaired at this level.
    EXPECT_EQ(linear_ticks(2.0, 2.0, 3), (std::vector<double>(4, 2.0)));
    const auto reversed = linear_ticks(10.0, 0.0, 2);
    EXPECT_EQ(reversed, (std::vector<double>{10.0, 5.0, 0.0}));
}

TEST(MatrixRanges, AutomaticAndValidatedRanges)
{
    using namespace matrix_xy;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::vector<double> values;
        std::pair<double, double> expected;
    };
    // Non-finite values are ignored, and 0..1 is used when none remain. Otherwise five percent of
    // the width is added at each end: 40..80 is 40 wide and becomes 38..82. Equal values have no
    // width, so the margin comes from the value itself but is at least 0.5: 100 gets 5 each way,
    // while 5 and 0 get 0.5.
    const std::vector<Case> cases = {{{}, {0.0, 1.0}},           {{nan, inf, -inf}, {0.0, 1.0}},
                                     {{5.0}, {4.5, 5.5}},         {{0.0}, {-0.5, 0.5}},
                                     {{100.0, 100.0}, {95.0, 105.0}}, {{40.0, 80.0}, {38.0, 82.0}},
                                     {{40.0, nan, 80.0}, {38.0, 82.0}}};
    for (const Case& c : cases) EXPECT_EQ(automatic_range(c.values), c.expected);

    EXPECT_EQ(validated_range(2, 10), std::pair(2.0, 10.0));
    EXPECT_EQ(validated_range(5, 5), std::pair(0.0, 1.0));
    EXPECT_EQ(validated_range(10, 2), std::pair(0.0, 1.0));
    EXPECT_EQ(validated_range(nan, 1), std::pair(0.0, 1.0));
    EXPECT_EQ(validated_range(-inf, 1), std::pair(0.0, 1.0));

    const std::vector<double> hundred = {100.0};
    // On a log axis the margin is taken in exponents. A lone 100 is 10^2 and gets half a decade
    // each way, from 10^1.5 to 10^2.5.
    EXPECT_EQ(automatic_axis_range(hundred, AxisScale::LOG10), std::pair(31.622776601683793, 316.22776601683796));
    const std::vector<double> wide = {1.0, 1000.0};
    const auto log_range = automatic_axis_range(wide, AxisScale::LOG10);
    // The span from 1 to 1000 is three decades, and five percent of that is 0.15, which gives
    // 10^-0.15 and 10^3.15. The ticks below still fall on whole powers of ten inside the widened
    // range.
    EXPECT_EQ(log_range, std::pair(0.7079457843841379, 1412.537544622754));
    EXPECT_EQ(axis_ticks(AxisScale::LOG10, log_range.first, log_range.second, 5),
              (std::vector<double>{1.0, 10.0, 100.0, 1000.0}));
    const std::vector<double> unusable = {0.0, -3.0, nan};
    EXPECT_EQ(automatic_axis_range(unusable, AxisScale::LOG10), std::pair(1.0, 10.0));
    // Zero has no logarithm, so the same limits that are valid on a linear axis are replaced by
    // 1..10 on a log axis.
    EXPECT_EQ(validated_axis_range(0.0, 10.0, AxisScale::LOG10), std::pair(1.0, 10.0));
    EXPECT_EQ(validated_axis_range(0.0, 10.0, AxisScale::LINEAR), std::pair(0.0, 10.0));
}

TEST(MatrixRanges, DecadeTicksAndHugeRanges)
{
    using namespace matrix_xy;
    // No power of ten lies between 2 and 8, so the two limits serve as ticks. From 10 to 50 there
    // is one, and it stands alone.
    EXPECT_EQ(axis_ticks(AxisScale::LOG10, 2.0, 8.0, 5), (std::vector<double>{2.0, 8.0}));
    EXPECT_EQ(axis_ticks(AxisScale::LOG10, 1.0, 10000.0, 5).size(), 5u);
    EXPECT_EQ(axis_ticks(AxisScale::LOG10, 10.0, 50.0, 5), (std::vector<double>{10.0}));
    // Whatever a project file holds, ticks stay bounded and come at once.
    EXPECT_EQ(axis_ticks(AxisScale::LOG10, 1e-300, 1e300, 5).size(), 601u);
    EXPECT_EQ(axis_ticks(AxisScale::LINEAR, 1e-300, 1e300, 5).size(), 6u);
    // A lower limit of zero has no exponent to start from, so the result is empty.
    EXPECT_TRUE(axis_ticks(AxisScale::LOG10, 0.0, 10.0, 5).empty());
}

// ---- data cache ------------------------------------------------------------------------

TEST(MatrixData, OmissionsWarningsAndSharedXValues)
{
    // Each sample lacks something different: the first has no K2O, the second has MgO alone, and
    // the third has iron only as Fe2O3.
    const std::vector<SamplePtr> samples = {
        sample("AB-12", {{"SiO2", 55.0}, {"TiO2", 1.0}, {"Al2O3", 16.0}, {"FeO", 8.0}, {"MnO", 0.1}, {"MgO", 4.0},
                         {"CaO", 7.0}, {"Na2O", 3.0}, {"P2O5", 0.2}}),
        sample("S1", {{"MgO", 4.0}}),
        sample("FE3", {{"SiO2", 60.0}, {"Fe2O3", 10.0}}),
    };
    const MatrixXYDataCache cache = build_matrix_xy_data_cache(HARKER_MATRIX_TYPE, samples);
    // The second sample has no SiO2 and adds no x value here. The list is shared by the whole
    // diagram, so a sample counts even if a given panel omits it for a missing y.
    EXPECT_EQ(cache.legacy_x_values, (std::vector<double>{55.0, 60.0}));
    EXPECT_EQ(cache.panel_data.size(), 9u);
    const MatrixPanelData& k2o = cache.panel_data.at("harker_k2o");
    ASSERT_EQ(k2o.warnings.size(), 3u);
    EXPECT_EQ(k2o.warnings[0], "Sample AB-12 omitted from K2O vs SiO2: missing Y K2O.");
    EXPECT_EQ(k2o.warnings[1], "Sample S1 omitted from K2O vs SiO2: missing X SiO2, missing Y K2O.");
    // Omitted samples are counted once, but one sample can lack both axes: S1 is in missing_x and
    // missing_y, which is why 1 + 3 is more than the 3 omitted.
    EXPECT_EQ(k2o.omitted, 3);
    EXPECT_EQ(k2o.missing_x, 1);
    EXPECT_EQ(k2o.missing_y, 3);
    const MatrixPanelData& feot = cache.panel_data.at("harker_feot");
    ASSERT_EQ(feot.values.size(), 2u);
    EXPECT_EQ(feot.values[1].sample, samples[2].get());
    // The third sample has no FeO, so its Fe2O3 is converted with the factor 0.8998: 10 becomes
    // 8.998. Without the conversion it would have been omitted from this panel.
    EXPECT_DOUBLE_EQ(feot.values[1].y, 10.0 * 0.8998);
    EXPECT_EQ(cache.panel_data.at("harker_mgo").values.size(), 1u);
    EXPECT_TRUE(cache.fits(HARKER_MATRIX_TYPE, samples, FROST_IRON_TOTAL, false));
    // A cache built for three samples must be refused for the first two, or points of a removed
    // sample would still be drawn.
    EXPECT_FALSE(cache.fits(HARKER_MATRIX_TYPE, std::span(samples).first(2), FROST_IRON_TOTAL, false));

    const auto fenner = build_matrix_xy_data_cache(FENNER_MATRIX_TYPE, samples);
    // The Fenner x variable is MgO. Equal values are kept, one for each sample that has it, and
    // the third sample has none.
    EXPECT_EQ(fenner.legacy_x_values, (std::vector<double>{4.0, 4.0}));
}

TEST(MatrixData, IronModeMovesOnlyTheOlderFrostValues)
{
    const std::vector<SamplePtr> samples = {sample(
        "G1", {{"SiO2", 70.0}, {"TiO2", 0.3}, {"Al2O3", 14.0}, {"FeO", 1.5}, {"Fe2O3", 1.2}, {"MnO", 0.05},
               {"MgO", 0.5}, {"CaO", 1.5}, {"Na2O", 3.5}, {"K2O", 4.5}, {"P2O5", 0.1}})};
    MatrixXYConfig ferrous;
    ferrous.iron_mode = FROST_IRON_FERROUS;
    const auto total2001 = build_matrix_xy_data_cache(FROST_2001_MATRIX_TYPE, samples);
    const auto ferrous2001 = build_matrix_xy_data_cache(FROST_2001_MATRIX_TYPE, samples, &ferrous);
    const auto total2008 = build_matrix_xy_data_cache(FROST_FROST_2008_MATRIX_TYPE, samples);
    const auto ferrous2008 = build_matrix_xy_data_cache(FROST_FROST_2008_MATRIX_TYPE, samples, &ferrous);
    // The at() calls throw when the panel or its first point is absent, so the test fails there
    // instead of reading past the end.
    auto fe_y = [](const MatrixXYDataCache& c, const char* id) { return c.panel_data.at(id).values.at(0).y; };
    EXPECT_NE(fe_y(total2001, "frost2001_fe_number"), fe_y(ferrous2001, "frost2001_fe_number"));
    EXPECT_EQ(fe_y(total2008, "frost2008_fe_number"), fe_y(ferrous2008, "frost2008_fe_number"));
    // The mode is recorded in the cache even though it leaves the 2008 iron values unchanged.
    EXPECT_EQ(ferrous2008.iron_mode, FROST_IRON_FERROUS);
}

// ---- stored configuration --------------------------------------------------------------

TEST(MatrixState, PanelEntriesTable)
{
    // The text is the panel_configs object alone; kept tells whether its entry survives reading,
    // and expected is compared only if it does.
    struct Case {
        const char* panel_configs;
        bool kept;
        MatrixPanelConfig expected;
    };
    // Rows fall into three groups. Values that can be read but make no sense are repaired: 50..10
    // becomes 0..1 and a grid count of 7.9 becomes 7. Non-finite numbers, written as numbers or as
    // text, leave the default in place. Text that is no number, a list in place of a number, or an
    // entry that is not an object drops the whole entry.
    const Case cases[] = {
        {R"({"p1": {"x_min": 40, "x_max": 80, "y_max": 4}})", true,
         {.panel_id = "p1", .x_min = 40, .x_max = 80, .y_max = 4}},
        {R"({"p1": {"x_min": 50, "x_max": 10}})", true, {.panel_id = "p1", .x_min = 0, .x_max = 1}},
        {R"({"p1": {"y_min": 2, "y_max": 2}})", true, {.panel_id = "p1", .y_min = 0, .y_max = 1}},
        {R"({"p1": {"x_grid_count": 0}})", true, {.panel_id = "p1", .x_grid_count = 1}},
        {R"({"p1": {"x_grid_count": 50}})", true, {.panel_id = "p1", .x_grid_count = 20}},
        {R"({"p1": {"x_grid_count": 7.9}})", true, {.panel_id = "p1", .x_grid_count = 7}},
        {R"({"p1": {"panel_id": "other", "x_auto_range": false}})", true, {.panel_id = "p1", .x_auto_range = false}},
        // Non-finite numbers keep their defaults so that the page can be saved again.
        {R"({"p1": {"x_max": NaN, "y_min": "inf", "x_grid_count": Infinity, "y_grid_count": "nan"}})", true,
         {.panel_id = "p1"}},
        {R"({"p1": {"x_grid_count": "abc"}})", false, {}},
        {R"({"p1": {"x_min": [1]}})", false, {}},
        {R"({"p1": [1, 2]})", false, {}},
    };
    for (const Case& c : cases) {
        // The iron mode is added after every fragment, so each row also shows that a bad panel
        // entry does not stop the settings beside it from being read. The joined string lives
        // until the end of this statement, long enough for parse to copy it.
        const Record state = parse((std::string(R"({"matrix_xy_config": {"panel_configs": )") + c.panel_configs +
                                    R"(, "iron_mode": "ferrous"}})")
                                       .c_str());
        const MatrixXYConfig config = matrix_xy_config_from_state(state);
        EXPECT_EQ(config.iron_mode, FROST_IRON_FERROUS) << c.panel_configs;
        if (!c.kept) {
            EXPECT_TRUE(config.panel_configs.empty()) << c.panel_configs;
            continue;
        }
        ASSERT_EQ(config.panel_configs.size(), 1u) << c.panel_configs;
        EXPECT_EQ(config.panel_configs.at("p1"), c.expected) << c.panel_configs;
    }
    const MatrixXYConfig empty_key =
        matrix_xy_config_from_state(parse(R"({"matrix_xy_config": {"panel_configs": {"": {"panel_id": "p9"},
                                                                  "bad": {"x_min": "x"}, "p2": {}}}})"));
    // Only the entry with the unreadable x_min is dropped, so two of the three remain. The first
    // keeps the panel_id it carries, unlike the p1 rows above, where the key replaces it.
    ASSERT_EQ(empty_key.panel_configs.size(), 2u);
    EXPECT_EQ(empty_key.panel_configs.at("").panel_id, "p9");
    EXPECT_TRUE(empty_key.panel_configs.contains("p2"));
}

TEST(MatrixState, TopLevelTable)
{
    const MatrixXYConfig defaults;
    EXPECT_EQ(matrix_xy_config_from_state(parse("{}")), defaults);
    EXPECT_EQ(matrix_xy_config_from_state(parse(R"({"matrix_xy_config": [1]})")), defaults);

    const MatrixXYConfig read = matrix_xy_config_from_state(parse(
        R"({"matrix_xy_config": {"selected_panel_ids": ["a", "b", "a", 3, "c", "d", "e", "f", "g", "h", "i", "j"],
            "iron_mode": "Ferrous", "auto_x_range": false, "x_min": "40", "x_max": 80.5, "x_grid_count": 8,
            "y_grid_count": 3.2, "missing_p2o5_as_zero": 1}})"));
    // The repeated "a" is dropped and the number 3 becomes text. The list is then cut at nine
    // entries, so "i" and "j" are lost.
    EXPECT_EQ(read.selected_panel_ids, (QStringList{"a", "b", "3", "c", "d", "e", "f", "g", "h"}));
    // The iron mode is matched with regard to case: "Ferrous" is not recognised and gives the
    // total-iron mode.
    EXPECT_EQ(read.iron_mode, FROST_IRON_TOTAL);
    EXPECT_FALSE(read.auto_x_range);
    // Numbers written as text are accepted, so "40" is read as 40.0.
    EXPECT_EQ(std::pair(read.x_min, read.x_max), std::pair(40.0, 80.5));
    EXPECT_EQ(read.x_grid_count, 8);
    EXPECT_EQ(read.y_grid_count, 3);
    EXPECT_TRUE(read.missing_p2o5_as_zero);

    // A plain string must not be taken for a list of its letters, which would select "a" and "b".
    EXPECT_TRUE(matrix_xy_config_from_state(parse(R"({"matrix_xy_config": {"selected_panel_ids": "ab"}})"))
                    .selected_panel_ids.isEmpty());
    // A non-finite top-level number keeps its default and the rest is read.
    const MatrixXYConfig nan_read = matrix_xy_config_from_state(
        parse(R"({"matrix_xy_config": {"x_min": NaN, "x_max": "-inf", "x_grid_count": Infinity,
                                        "iron_mode": "ferrous"}})"));
    EXPECT_EQ(nan_read.x_min, 0.0);
    EXPECT_EQ(nan_read.x_max, 100.0);
    EXPECT_EQ(nan_read.x_grid_count, 5);
    EXPECT_EQ(nan_read.iron_mode, FROST_IRON_FERROUS);
    // An unusable top-level value loses the selection and the iron mode, not the panels.
    const MatrixXYConfig fallback = matrix_xy_config_from_state(parse(
        R"({"matrix_xy_config": {"panel_configs": {"p1": {}}, "selected_panel_ids": ["a"], "iron_mode": "ferrous",
            "x_min": "forty"}})"));
    // Unlike "-inf" above, "forty" cannot be read as a number at all, so every top-level setting
    // goes back to its default. Panel entries are read separately and survive.
    EXPECT_TRUE(fallback.selected_panel_ids.isEmpty());
    EXPECT_EQ(fallback.iron_mode, FROST_IRON_TOTAL);
    EXPECT_EQ(fallback.panel_configs.size(), 1u);
}

TEST(MatrixState, StyleTablesAreRegisteredAndTheWriterRoundTrips)
{
    EXPECT_NE(find_style_family(u"MatrixXYStyle"), nullptr);
    EXPECT_NE(find_style_family(u"MatrixXYConfig"), nullptr);
    MatrixXYConfig config = default_matrix_xy_config(WHALEN_1987_MATRIX_TYPE);
    config.auto_x_range = false;
    config.x_min = 45.5;
    config.iron_mode = FROST_IRON_FERROUS;
    config.missing_p2o5_as_zero = true;
    // The values have to be ones the reader leaves alone, with ordered ranges and a grid count
    // within 1..20; otherwise it would repair them and the comparison of the whole configuration
    // below would fail.
    config.panel_configs.insert_or_assign(
        "whalen_ga_al_zr", MatrixPanelConfig{.panel_id = "whalen_ga_al_zr", .x_auto_range = false, .x_min = 1.5,
                                             .x_max = 30.0, .y_min = 5.0, .y_max = 900.0, .y_grid_count = 9});
    const Record stored = style_to_dict(AnyStyle::of(config));
    EXPECT_EQ(stored["panel_configs"]["whalen_ga_al_zr"]["y_grid_count"], 9);
    // The reader expects the configuration under its key inside a larger state record, so the
    // written record is wrapped before it is read back.
    Record state = Record::object();
    state["matrix_xy_config"] = stored;
    EXPECT_EQ(matrix_xy_config_from_state(state), config);

    const MatrixXYStyle style{.axis_color = "#000000", .reference_line_width = 2.5};
    const Record style_record = style_to_dict(AnyStyle::of(style));
    EXPECT_EQ(style_record["reference_line_width"], 2.5);
    // A field that was not set is still written, with its default, so a stored style does not
    // depend on the defaults in force when it is read.
    EXPECT_EQ(style_record["sample_shape"], DEFAULT_MARKER_SHAPE.toStdString());
}

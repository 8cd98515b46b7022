/*
 * Tests the path from sample chemistry to a drawn multielement diagram: values are divided by a
 * normalization table into series, the series are placed on element slots and a log axis, and the
 * result is a record of lines, markers, texts, legend entries and warnings. The first tests pin
 * the coordinate and tick arithmetic with exact numbers. The series tests then compare shortcuts,
 * such as a prebuilt cache or flat sample lines, with the slower full path, which must give the
 * same picture. Two of them use 40000 samples, with expected results worked out one sample after
 * another in the test itself. The rest covers the renderer, annotations and the stored style.
 */
#include <gtest/gtest.h>

#include "core/background_disposal.h"
#include "core/diagram/diagram.h"
#include "core/errors.h"
#include "core/legend_classification.h"
#include "core/normalization.h"
#include "core/style_fields.h"
#include "diagrams/legend_rendering.h"
#include "diagrams/multielement_rendering.h"
#include "projects/multielement_state.h"
#include "tests/support/gui_app.h"

#include <cmath>
#include <memory>
#include <string>

namespace varonite {
namespace {

using Range = std::pair<double, double>;
using testing_support::ensure_gui_application;
using TableValues = std::vector<std::pair<QString, double>>;

// The id doubles as the name, so tooltips and warnings read the same whichever of the two they
// show. An element listed twice keeps its last value.
SamplePtr sample_with(const QString& id, std::initializer_list<std::pair<const char*, double>> values,
                      const QString& group = {})
{
    Sample s;
    s.sample_id = id;
    s.name = id;
    s.group = group;
    for (const auto& [element, value] : values) s.chemistry.insert_or_assign(QString::fromLatin1(element), value);
    return make_sample(std::move(s));
}

Diagram ree_diagram()
{
    return Diagram(DiagramFields{.id = QStringLiteral("ree-main"), .diagram_type = REE_CHONDRITE_TYPE});
}

// Keeps the drawing order, so a comparison with an expected list checks both which items exist and
// what is painted before what.
QStringList kinds_of(const std::vector<RenderLine>& items)
{
    QStringList kinds;
    for (const auto& item : items) kinds << item.kind;
    return kinds;
}

template <typename Items>
int count_kind(const Items& items, const QString& kind)
{
    // Works on anything whose items have a kind, such as lines, polylines or markers. The cast to
    // int lets callers compare with plain integer literals without a signedness warning.
    return static_cast<int>(std::count_if(items.begin(), items.end(), [&](const auto& i) { return i.kind == kind; }));
}

// Every marker's scene position, in order.
std::vector<Point> positions_of(const MultielementMarkers& markers)
{
    std::vector<Point> out;
    for (std::size_t i = 0; i < markers.size(); ++i) out.push_back(markers.position(i));
    return out;
}

// The record's flat sample markers as full items, tooltips included.
std::vector<RenderPoint> sample_points(const RenderedMultielementDiagram& rendered)
{
    std::vector<RenderPoint> out;
    for (std::size_t i = 0; i < rendered.sample_markers.size(); ++i) out.push_back(rendered.sample_markers.at(i));
    return out;
}

// ---- Frame --------------------------------------------------------------------

TEST(MultielementFrame, SlotsAndValuesMapOntoThePlot)
{
    // The domain runs from half a slot before the first element to half a slot after the last: 14
    // elements give -0.5 to 13.5. No elements count as one, so the width is not zero. A negative
    // padding is treated as none, which turns five slots with -1.0 into 0 to 4.
    EXPECT_EQ(categorical_x_domain(0), Range(-0.5, 0.5));
    EXPECT_EQ(categorical_x_domain(1), Range(-0.5, 0.5));
    EXPECT_EQ(categorical_x_domain(14), Range(-0.5, 13.5));
    EXPECT_EQ(categorical_x_domain(28), Range(-0.5, 27.5));
    EXPECT_EQ(categorical_x_domain(5, -1.0), Range(0.0, 4.0));

    const Rect plot{100, 20, 500, 420};
    // Two slots span a domain of 2 over a plot 400 wide. Slot 0 lies 0.5 into it, so x = 100 + 0.5
    // / 2 x 400 = 200, and slot 1 gives 100 + 1.5 / 2 x 400 = 400.
    EXPECT_DOUBLE_EQ(element_to_scene_x(0, 2, plot), 200.0);
    EXPECT_DOUBLE_EQ(element_to_scene_x(1, 2, plot), 400.0);
    // A single element sits in the middle of the plot, at 300, even with an index of 7 and a
    // padding of 3 that would put it outside.
    EXPECT_DOUBLE_EQ(element_to_scene_x(7, 1, plot, 3.0), 300.0);
    EXPECT_NEAR(element_to_scene_x(3, 14, plot), 200.0, 1e-9);

    // Four decades share a height of 400, so one decade takes 100. The value 1 is one decade above
    // the bottom at 420, hence 320.
    const Range range{0.1, 1000};
    EXPECT_NEAR(normalized_to_scene_y(0.1, range, plot), 420.0, 1e-9);
    EXPECT_NEAR(normalized_to_scene_y(1, range, plot), 320.0, 1e-9);
    EXPECT_NEAR(normalized_to_scene_y(1000, range, plot), 20.0, 1e-9);
    // Values outside the range are placed and not clipped: 10000 is five decades up, so y = 420 -
    // 500 = -80. Callers that want them hidden have to test the range themselves.
    EXPECT_NEAR(normalized_to_scene_y(10000, range, plot), -80.0, 1e-9);
    // A logarithm needs positive input, so a zero value and a zero lower limit both throw.
    EXPECT_THROW(normalized_to_scene_y(0.0, range, plot), InvalidValueError);
    EXPECT_THROW(normalized_to_scene_y(1.0, {0.0, 10.0}, plot), InvalidValueError);

    const QStringList elements{"La", "Ce", "Pr", "Nd"};
    // Unlike the direct conversion, this one returns no point for a value of zero or below, or for
    // an element that is not in the list. Symbols are matched by exact case, so "la" is not "La".
    EXPECT_FALSE(multielement_data_to_scene("La", 0.0, elements, range, plot));
    EXPECT_FALSE(multielement_data_to_scene("La", -2.0, elements, range, plot));
    EXPECT_FALSE(multielement_data_to_scene("Lu", 1.0, elements, range, plot));
    EXPECT_FALSE(multielement_data_to_scene("la", 1.0, elements, range, plot));
    const auto la = multielement_data_to_scene("La", 1.0, elements, range, plot);
    ASSERT_TRUE(la);
    EXPECT_NEAR(la->x, 150.0, 1e-9);
    EXPECT_NEAR(la->y, 320.0, 1e-9);
}

TEST(MultielementFrame, SceneToDataSnapsToSlots)
{
    const QStringList elements{"La", "Ce", "Pr", "Nd"};
    const Range range{0.1, 1000};
    const Rect plot{100, 20, 500, 420};
    // Four slots of 100 put their centres at x = 150, 250, 350 and 450. The height stays at 320,
    // well inside the plot, so only x decides the answer here.
    auto element_at = [&](double x, bool inside = true) {
        const auto data = scene_to_multielement_data({x, 320}, elements, range, plot, 0.5, inside);
        return data ? data->element : QStringLiteral("none");
    };
    EXPECT_EQ(element_at(100), "La");
    EXPECT_EQ(element_at(149.99), "La");
    EXPECT_EQ(element_at(150), "La");
    EXPECT_EQ(element_at(200), "Ce");  // halfway goes to the higher slot
    // The right edge lies halfway past the last slot, where rounding up would name a fifth
    // element. The result is held to the list, so it stays Nd.
    EXPECT_EQ(element_at(500), "Nd");
    EXPECT_EQ(element_at(50), "none");
    EXPECT_EQ(element_at(600), "none");
    // With the inside test switched off, positions beyond the plot snap to the nearest end slot
    // instead of giving no answer.
    EXPECT_EQ(element_at(50, false), "La");
    EXPECT_EQ(element_at(600, false), "Nd");
    auto value_at = [&](double y, bool inside = true) {
        // Reads the answer without testing that there is one, so this helper may only be given
        // heights that are expected to yield a value.
        return scene_to_multielement_data({300, y}, elements, range, plot, 0.5, inside)->value;
    };
    EXPECT_NEAR(value_at(320), 1.0, 1e-12);
    EXPECT_NEAR(value_at(20), 1000.0, 1e-9);
    EXPECT_NEAR(value_at(420), 0.1, 1e-12);
    // Ten units above the top is a tenth of a decade, and 1000 x 10^0.1 is 1258.93.
    EXPECT_NEAR(value_at(10, false), 1258.93, 0.01);
    // An empty element list has no slot to snap to and gives no answer, while a single element
    // takes the whole width of the plot.
    EXPECT_FALSE(scene_to_multielement_data({300, 320}, {}, range, plot));
    EXPECT_EQ(scene_to_multielement_data({480, 100}, {"Nb"}, range, plot)->element, "Nb");
    // Far outside the plot the value overflows or underflows: no answer, not infinity or zero.
    EXPECT_FALSE(scene_to_multielement_data({300, -1e9}, elements, range, plot, 0.5, false));
    EXPECT_FALSE(scene_to_multielement_data({300, 1e9}, elements, range, plot, 0.5, false));
    // Left and right are both 100 here. A plot without width cannot turn x into a slot, so the
    // result is empty even with the inside test off.
    EXPECT_FALSE(scene_to_multielement_data({300, 300}, elements, range, Rect{100, 20, 100, 420}, 0.5, false));
}

TEST(MultielementFrame, PlotRectangleAndLabelRows)
{
    const MultielementStyle style;
    DiagramStyle diagram_style;
    diagram_style.major_tick_length = 7.0;
    // At this size the margins are shares of the canvas: 0.09 x 864 = 77.76 on the left, 0.06 x
    // 662.4 = 39.744 at the top, and the right and bottom edges at 0.96 and 0.86 of the size.
    const Rect rect = multielement_plot_rect(864, 662.4, &style, {"0.1", "1", "10", "100", "1000"}, &diagram_style);
    EXPECT_NEAR(rect.left, 77.76, 1e-9);
    EXPECT_NEAR(rect.top, 39.744, 1e-9);
    EXPECT_NEAR(rect.right, 829.44, 1e-9);
    EXPECT_NEAR(rect.bottom, 569.664, 1e-9);
    // On a small canvas the labels need more than the share. Five characters take 16 + 5 x 12 x
    // 0.62 + 7 + 24 = 84.2, which beats 0.09 x 288 = 25.92. The bottom edge likewise keeps 57.4
    // free below the plot: 216 - 57.4 = 158.6 instead of 185.76.
    const Rect small = multielement_plot_rect(288, 216, &style, {"10000"}, &diagram_style);
    EXPECT_NEAR(small.left, 84.2, 1e-9);
    EXPECT_NEAR(small.top, 12.96, 1e-9);
    EXPECT_NEAR(small.right, 276.48, 1e-9);
    EXPECT_NEAR(small.bottom, 158.6, 1e-9);
    // No labels count as one character.
    EXPECT_NEAR(multielement_plot_rect(2000, 662.4, &style, {}, &diagram_style).left,
                std::max(180.0, 16.0 + 12.0 * 0.62 + 7.0 + 24.0), 1e-9);

    // Labels alternate between two rows, with even places in the row nearer the axis. The rows are
    // 16.2 apart here. A last argument of 6 spreads them to 24.2 and one of -10 narrows them to
    // 12.6, in both cases about the same centre, 523.1.
    EXPECT_NEAR(element_label_y(0, 500, 9, 7), 515.0, 1e-9);
    EXPECT_NEAR(element_label_y(1, 500, 9, 7), 531.2, 1e-9);
    EXPECT_NEAR(element_label_y(2, 500, 9, 7, 6), 511.0, 1e-9);
    EXPECT_NEAR(element_label_y(3, 500, 9, 7, 6), 535.2, 1e-9);
    EXPECT_NEAR(element_label_y(0, 500, 9, 7, -10), 516.8, 1e-9);
    EXPECT_NEAR(element_label_y(1, 500, 9, 7, -10), 529.4, 1e-9);
}

// ---- Log axis -------------------------------------------------------------------

TEST(MultielementLogAxis, AutomaticAndManualRanges)
{
    struct Case {
        std::vector<double> values;
        Range expected;
    };
    // The limits are rounded outwards to powers of ten: 0.5 and 20 give 0.1 to 100. If both land
    // on the same power, as with a lone 10, the range is widened by a decade on either side, to 1
    // and 100. Without values the range is 0.1 to 10.
    const Case cases[] = {{{}, {0.1, 10.0}},          {{1.0}, {0.1, 10.0}},      {{10.0}, {1, 100}},
                          {{0.1, 0.1}, {0.01, 1}},    {{5, 5}, {1, 10}},         {{1, 100}, {1, 100}},
                          {{0.5, 20}, {0.1, 100}},    {{0.003, 250}, {0.001, 1000}},
                          {{0.00001, 3000000}, {0.00001, 10000000}}};
    for (const Case& c : cases) {
        const Range range = automatic_log_range(c.values);
        EXPECT_DOUBLE_EQ(range.first, c.expected.first) << c.values.size();
        EXPECT_DOUBLE_EQ(range.second, c.expected.second) << c.values.size();
    }
    EXPECT_EQ(validated_log_range(0.1, 1000), Range(0.1, 1000));
    // A range set by hand is kept as given and is not rounded to whole decades.
    EXPECT_EQ(validated_log_range(0.5, 500), Range(0.5, 500));
    const double nan = std::nan("");
    const double inf = INFINITY;
    // NaN is tried on both sides because comparisons with it are false, so a plain test for min >=
    // max would let it through. Infinity is refused although 1 to infinity is increasing.
    for (const Range& bad : {Range{0, 10}, Range{-1, 10}, Range{10, 0}, Range{5, 5}, Range{nan, 10}, Range{1, inf},
                             Range{1, nan}}) {
        try {
            validated_log_range(bad.first, bad.second);
            // Reached only when no error was thrown. The try block stands in for EXPECT_THROW
            // because the message has to be compared as well.
            ADD_FAILURE() << bad.first << " " << bad.second;
        } catch (const InvalidValueError& error) {
            EXPECT_EQ(error.message(), "Multielement Y range must be positive and increasing");
        }
    }
}

TEST(MultielementLogAxis, DecadeAndMinorTicks)
{
    EXPECT_EQ(logarithmic_ticks(0.1, 1000).size(), 5u);
    // Major ticks are the powers of ten inside the range, and the limits themselves get none
    // unless they are such powers. A range within one decade, such as 2 to 5, therefore has no
    // major tick.
    EXPECT_EQ(logarithmic_ticks(0.5, 500), (std::vector<double>{1, 10, 100}));
    EXPECT_EQ(logarithmic_ticks(0.5, 5), (std::vector<double>{1}));
    EXPECT_TRUE(logarithmic_ticks(2, 5).empty());
    EXPECT_THROW(logarithmic_ticks(0, 5), InvalidValueError);
    EXPECT_THROW(logarithmic_ticks(1, INFINITY), InvalidValueError);

    const auto full = multielement_log_minor_ticks(0.1, 1000);
    // Each of the four decades has the multiples 2 to 9, so 4 x 8 = 32.
    ASSERT_EQ(full.size(), 32u);
    EXPECT_DOUBLE_EQ(full.front(), 0.2);
    EXPECT_DOUBLE_EQ(full.back(), 900.0);
    // Minor ticks lying on a limit are left out: 0.2 and 500 are dropped, so the list starts at 3
    // x 0.1 and ends at 400.
    const auto bounded = multielement_log_minor_ticks(0.2, 500);
    EXPECT_DOUBLE_EQ(bounded.front(), 0.30000000000000004);
    EXPECT_DOUBLE_EQ(bounded.back(), 400.0);
    EXPECT_EQ(multielement_log_minor_ticks(2, 5), (std::vector<double>{3, 4}));
    // 3 x 0.1 lies a little above 0.3, so it is kept on (0.3, 3).
    const auto partial = multielement_log_minor_ticks(0.3, 3);
    // The eight are 3 x 0.1, the six from 0.4 to 0.9, and 2. The upper limit 3 is left out.
    ASSERT_EQ(partial.size(), 8u);
    // Compared exactly, because EXPECT_DOUBLE_EQ allows a few units in the last place and could
    // not tell 3 x 0.1 from 0.3.
    EXPECT_EQ(partial.front(), 3 * 0.1);
    EXPECT_EQ(partial.back(), 2.0);
}

TEST(MultielementLogAxis, LabelTexts)
{
    // Labels have six significant digits. Exponent form starts below 0.0001 and from 1000000
    // upwards, so 100000 is still written out while 1234567 is shortened to 1.23457e+06.
    const std::pair<double, const char*> cases[] = {
        {0.00001, "1e-05"}, {0.0001, "0.0001"}, {0.001, "0.001"}, {0.1, "0.1"},         {1, "1"},
        {2.5, "2.5"},       {10, "10"},         {1000, "1000"},   {100000, "100000"}, {1000000, "1e+06"},
        {1234567, "1.23457e+06"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(format_log_value(value), text) << text;
}

// ---- Series -----------------------------------------------------------------------

TEST(MultielementSeries, ALargeSetIsNormalisedAsEachSampleOnItsOwn)
{
    // Enough samples to be shared out in chunks: every series, in sample order, is the
    // one its sample gives alone, whatever it misses, and each point's logarithm sits
    // at its place. Samples change the order of their values now and then, and some
    // entries are absent, zero or not a number.
    const NormalizationTable table("T", TableValues{{"La", 0.3}, {"Ce", 0.8}, {"Nd", 0.6}, {"Sm", 0.2}, {"Yb", 0.0}},
                                   "test");
    // Eu has no entry in the table and the divisor for Yb is zero, so both kinds of normalization
    // problem occur along with missing and non-positive values.
    const QStringList elements{"La", "Ce", "Nd", "Sm", "Eu", "Yb"};
    std::vector<SamplePtr> samples;
    for (int i = 0; i < 20000; ++i) {
        Sample s;
        s.sample_id = QString::number(i);
        s.name = s.sample_id;
        // Every thousandth sample enters its values from Sm onwards and then wraps round to La. A
        // lookup that assumed the same order in neighbouring samples would take the wrong value
        // there.
        const int first = i % 1000 == 0 ? 3 : 0;
        for (int k = 0; k < elements.size(); ++k) {
            const int e = (first + k) % static_cast<int>(elements.size());
            if ((i + e) % 7 == 0) continue;
            // Sample 10 shows the mixture: Ce has 10 + 1 = 11 and becomes zero, Sm has 10 + 3 = 13
            // and becomes NaN, and Eu has 10 + 4 = 14, so the line above leaves it out. The
            // remaining values lie between 1 and 97.
            const double value = (i + e) % 11 == 0 ? 0.0 : (i + e) % 13 == 0 ? std::nan("") : 1.0 + (i * 31 + e) % 97;
            s.chemistry.insert_or_assign(elements[e], value);
        }
        // Samples 17, 5017, 10017 and 15017 are null. They still take a place in the list, because
        // the series are matched to samples by index.
        samples.push_back(i % 5000 == 17 ? nullptr : make_sample(std::move(s)));
    }
    const MultielementSeriesCache cache = build_multielement_series_cache(samples, elements, table);
    ASSERT_EQ(cache.series.size(), samples.size());
    ASSERT_TRUE(cache.has_log_values());
    // A null sample has to give the same series as a sample without chemistry, so this empty one
    // stands in for it in the comparison.
    const Sample none;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const MultielementSeries alone = normalized_series(samples[i] ? *samples[i] : none, elements, table);
        const CachedMultielementSeries& series = cache.series[i];
        if (samples[i]) {
            EXPECT_EQ(series.sample, samples[i].get()) << i;
        }
        ASSERT_EQ(std::vector<NormalizedPoint>(series.points.begin(), series.points.end()), alone.points) << i;
        EXPECT_EQ(series.lists().missing_elements, alone.missing_elements) << i;
        EXPECT_EQ(series.lists().nonpositive_elements, alone.nonpositive_elements) << i;
        EXPECT_EQ(series.lists().missing_normalization, alone.missing_normalization) << i;
        EXPECT_EQ(series.lists().invalid_normalization, alone.invalid_normalization) << i;
        // Each sample has a block of elements.size() logarithms, however many points it kept. The
        // k-th entry belongs to the k-th valid point, not to the k-th element: the block of sample
        // 2 starts at 2 x 6 = 12.
        for (std::size_t k = 0; k < series.points.size(); ++k)
            EXPECT_EQ(cache.log_values[i * static_cast<std::size_t>(elements.size()) + k], std::log10(series.points[k].value))
                << i;
    }
    // Built for one render, the cache holds the same series, no sample pointers and no
    // logarithms.
    const MultielementSeriesCache lean = build_multielement_series_cache(samples, elements, table, true);
    EXPECT_TRUE(lean.samples.empty());
    EXPECT_FALSE(lean.has_log_values());
    ASSERT_EQ(lean.series.size(), cache.series.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        ASSERT_TRUE(std::ranges::equal(lean.series[i].points, cache.series[i].points)) << i;
}

TEST(MultielementSeries, WarningsListIssuesInFixedOrder)
{
    const NormalizationTable table("T", TableValues{{"La", 1.0}, {"Ce", 1.0}, {"Nb", 1.0}, {"Ta", 1.0}, {"Eu", 1.0},
                                         {"Zr", 0.0}},
                                   "test");
    const QStringList elements{"Zr", "Hf", "Eu", "La", "Nb", "Ta", "Ce"};
    // Hf is measured but absent from the table, and Zr is measured but has a divisor of zero. The
    // warning therefore names them under normalization and not as missing.
    const SamplePtr bh12 = sample_with("BH-12", {{"La", 5}, {"Ce", 8}, {"Eu", 0}, {"Zr", 3}, {"Hf", 2}});
    const SamplePtr clean = sample_with("ok", {{"La", 5}, {"Ce", 8}});
    const SamplePtr lone = sample_with("lone", {{"La", 5}});
    const auto cache = build_multielement_series_cache(std::vector<SamplePtr>{bh12, clean, lone}, elements, table);
    ASSERT_EQ(cache.series.size(), 3u);
    // The groups come in a fixed order whatever the element order, while names inside a group
    // follow the list: Zr is the first element here but is named last. Groups without names are
    // skipped, as the next case shows.
    EXPECT_EQ(series_warning(cache.series[0]),
              "Sample BH-12: missing Nb, Ta; non-positive Eu; no normalization for Hf; invalid normalization for Zr.");
    // The cache is a temporary that lives until the end of the whole expression, so its series can
    // be read inside the call.
    EXPECT_EQ(series_warning(build_multielement_series_cache(std::vector<SamplePtr>{bh12}, {"La", "Nb", "Ta", "Eu", "Ce"},
                                                             table)
                                 .series[0]),
              "Sample BH-12: missing Nb, Ta; non-positive Eu.");
    EXPECT_EQ(series_warning(build_multielement_series_cache(std::vector<SamplePtr>{clean}, {"La", "Ce"}, table).series[0]),
              "");
    EXPECT_EQ(series_warning(build_multielement_series_cache(std::vector<SamplePtr>{lone}, {"La"}, table).series[0]),
              "Sample lone: fewer than two valid normalized elements; sample omitted.");
    // No elements at all means nothing is missing, so the text has the omission alone.
    EXPECT_EQ(series_warning(build_multielement_series_cache(std::vector<SamplePtr>{clean}, {}, table).series[0]),
              "Sample ok: fewer than two valid normalized elements; sample omitted.");
    EXPECT_TRUE(build_multielement_series_cache({}, elements, table).series.empty());
}

TEST(MultielementSeries, LineRunsBreakAtGapsUnlessConnected)
{
    // Builds points from slot numbers. The runs are split by these numbers, so the name and the
    // value of 1.0 are filler.
    auto points_at = [](std::initializer_list<int> indexes) {
        std::vector<NormalizedPoint> points;
        for (int i : indexes) points.push_back({i, QString::number(i), 1.0});
        return points;
    };
    auto sizes = [](const std::vector<std::vector<NormalizedPoint>>& runs) {
        std::vector<std::size_t> result;
        for (const auto& run : runs) result.push_back(run.size());
        return result;
    };
    // Slot 2 is absent, so 0, 1 and 3, 4, 5 form runs of two and three points.
    EXPECT_EQ(sizes(multielement_line_runs(points_at({0, 1, 3, 4, 5}), false)), (std::vector<std::size_t>{2, 3}));
    // A point with gaps on both sides still comes back as a run of one. Dropping runs too short
    // for a line is left to the caller.
    EXPECT_EQ(sizes(multielement_line_runs(points_at({0, 2, 4}), false)), (std::vector<std::size_t>{1, 1, 1}));
    EXPECT_EQ(sizes(multielement_line_runs(points_at({0, 2, 4}), true)), (std::vector<std::size_t>{3}));
    EXPECT_EQ(sizes(multielement_line_runs(points_at({2}), true)), (std::vector<std::size_t>{1}));
    EXPECT_TRUE(multielement_line_runs({}, true).empty());
    EXPECT_TRUE(multielement_line_runs({}, false).empty());
}

TEST(MultielementSeries, CacheIsUsedOnlyForTheSameKey)
{
    const SamplePtr a = sample_with("a", {{"La", 10}, {"Ce", 20}});
    const SamplePtr b = sample_with("b", {{"La", 1}, {"Ce", 2}});
    const std::vector<SamplePtr> samples{a, b};
    const QStringList elements{"La", "Ce"};
    const auto cache = build_multielement_series_cache(samples, elements, C1_CHONDRITE);
    EXPECT_TRUE(cache.matches(samples, elements, C1_CHONDRITE.name()));
    // Sample order and element order are both part of the key, because series are found by index
    // and points by slot.
    EXPECT_FALSE(cache.matches(std::vector<SamplePtr>{b, a}, elements, C1_CHONDRITE.name()));
    EXPECT_FALSE(cache.matches(samples, {"Ce", "La"}, C1_CHONDRITE.name()));
    EXPECT_FALSE(cache.matches(samples, elements, PRIMITIVE_MANTLE.name()));
    // An equal copy matches; a sample edited in place still equals itself.
    EXPECT_TRUE(cache.matches(std::vector<SamplePtr>{make_sample(*a), b}, elements, C1_CHONDRITE.name()));
    // The cache was built from this same object, so after the edit the sample is compared with
    // itself and the key still matches. The stored points keep the old value.
    a->chemistry.insert_or_assign("La", 99.0);
    EXPECT_TRUE(cache.matches(samples, elements, C1_CHONDRITE.name()));

    // A render given a matching cache draws the cached (stale) values; a mismatched one is rebuilt.
    ensure_gui_application();
    const Diagram diagram = ree_diagram();
    const auto with_cache = render_multielement_diagram(diagram, elements, C1_CHONDRITE,
                                                        {.samples = samples, .series_cache = &cache});
    const auto fresh = render_multielement_diagram(diagram, elements, C1_CHONDRITE, {.samples = samples});
    ASSERT_EQ(with_cache.sample_markers.size(), fresh.sample_markers.size());
    // The cached La is 10 / 0.237 = 42.19, while the fresh render uses 99 / 0.237 = 417.72.
    EXPECT_NE(with_cache.sample_markers.position(0), fresh.sample_markers.position(0));
    // The table's name differs from the cached one, so the series are built anew from the edited
    // sample. With a divisor of 1.0 the tooltip shows the plain 99.
    const auto other_table = render_multielement_diagram(
        diagram, elements, NormalizationTable("Other", TableValues{{"La", 1.0}, {"Ce", 1.0}}, ""), {.samples = samples,
                                                                                        .series_cache = &cache});
    EXPECT_EQ(other_table.sample_markers.tooltip(0), "a: La = 99");

    // A copy holds the series' points on its own once the cache it was taken from is gone.
    auto original = std::make_unique<MultielementSeriesCache>(build_multielement_series_cache(samples, elements, C1_CHONDRITE));
    const MultielementSeriesCache copy = *original;
    const auto from_original =
        render_multielement_diagram(diagram, elements, C1_CHONDRITE, {.samples = samples, .series_cache = &*original});
    // Destroying the original before the second render matters: a copy whose points still referred
    // to the old cache would read freed memory here.
    original.reset();
    const auto from_copy =
        render_multielement_diagram(diagram, elements, C1_CHONDRITE, {.samples = samples, .series_cache = &copy});
    EXPECT_EQ(positions_of(from_copy.sample_markers), positions_of(from_original.sample_markers));
    EXPECT_EQ(from_copy.sample_markers.values, from_original.sample_markers.values);
}

// The series a render builds for itself go with it; the record must hold everything
// it shows, and nothing may keep the samples alive afterwards.
TEST(MultielementSeries, ARenderKeepsNeitherItsSeriesNorItsSamples)
{
    ensure_gui_application();
    std::vector<SamplePtr> samples{sample_with("a", {{"La", 10}, {"Ce", 20}, {"Nd", 5}}),
                                   sample_with("b", {{"La", 1}, {"Ce", 2}})};
    // Weak pointers watch the samples without owning them, so they cannot keep alive what the test
    // expects to be gone.
    const std::vector<std::weak_ptr<Sample>> watched(samples.begin(), samples.end());
    const QStringList elements{"La", "Ce", "Nd"};
    const auto rendered = render_multielement_diagram(ree_diagram(), elements, C1_CHONDRITE,
                                                      {.samples = samples, .flat_sample_lines = true});
    samples.clear();
    // Has to come before the check, as expired() turns true only once the last shared owner
    // anywhere has let go.
    drain_background_disposal();
    for (const auto& sample : watched) EXPECT_TRUE(sample.expired());
    ASSERT_EQ(rendered.sample_markers.size(), 5u);
    // The tooltip is asked for after the samples are gone, so the name, element and value must
    // come from the record itself.
    EXPECT_TRUE(rendered.sample_markers.tooltip(2).startsWith("a: Nd = "));
    EXPECT_EQ(rendered.sample_lines.size(), 2u);
    // Ce and Nd are neighbours in this three-element list, so the three points of the first sample
    // form one unbroken line.
    EXPECT_EQ(rendered.sample_line_points(0).size(), 3u);
}

// A marker names its element by its place in the list: places past a byte's range name
// the right element, on either road, and a list longer than a render draws is refused.
TEST(MultielementSeries, MarkersNameElementsFarDownALongList)
{
    ensure_gui_application();
    QStringList elements;
    TableValues table;
    for (int k = 0; k < 300; ++k) {
        elements << QStringLiteral("E%1").arg(k);
        table.emplace_back(elements.back(), 2.0);
    }
    const NormalizationTable normalization("Long", table, "");
    Sample s;
    s.sample_id = s.name = QStringLiteral("a");
    // The places 255 and 256 lie on either side of what a byte can hold: an index kept in one
    // would turn 256 into 0 and name E0. With a divisor of 2, place 256 shows 10 x 257 / 2 = 1285.
    for (const int k : {3, 255, 256, 299}) s.chemistry.insert_or_assign(elements[k], 10.0 * (k + 1));
    const std::vector<SamplePtr> samples{make_sample(std::move(s))};
    for (const bool flat : {false, true}) {
        const auto rendered = render_multielement_diagram(ree_diagram(), elements, normalization,
                                                          {.samples = samples, .flat_sample_lines = flat});
        ASSERT_EQ(rendered.sample_markers.size(), 4u) << flat;
        EXPECT_EQ(rendered.sample_markers.tooltip(0), "a: E3 = 20") << flat;
        EXPECT_EQ(rendered.sample_markers.tooltip(1), "a: E255 = 1280") << flat;
        EXPECT_EQ(rendered.sample_markers.tooltip(2), "a: E256 = 1285") << flat;
        EXPECT_EQ(rendered.sample_markers.tooltip(3), "a: E299 = 1500") << flat;
    }
    QStringList too_many;
    // The <= makes the list one element longer than the limit.
    for (int k = 0; k <= MULTIELEMENT_MOST_ELEMENTS; ++k) too_many << QStringLiteral("E%1").arg(k);
    EXPECT_THROW(render_multielement_diagram(ree_diagram(), too_many, normalization, {.samples = samples}),
                 InvalidValueError);
}

TEST(MultielementSeries, ShortcutsDrawExactlyWhatTheFullPathDraws)
{
    // Cached logarithms and one sample per group for the legend must give the very
    // same record: groups with stray spaces, an empty group, a missing sample, a group
    // first seen on a sample that is not drawn, and samples of groups taking turns.
    ensure_gui_application();
    const std::vector<SamplePtr> samples{
        sample_with("t0", {{"La", 5}}, "Tuffs"),
        sample_with("l1", {{"La", 10}, {"Ce", 20}, {"Nd", 9}}, "Lavas"),
        nullptr,
        sample_with("d2", {{"La", 3}, {"Ce", 4}}, "Dykes"),
        sample_with("l3", {{"La", 0.5}, {"Ce", 0.7}, {"Pr", 0.1}}, " Lavas "),
        sample_with("n4", {{"La", 1}, {"Ce", 2}}, ""),
        sample_with("t5", {{"La", 7}, {"Ce", 8}}, "Tuffs"),
        sample_with("d6", {{"La", 2}, {"Ce", 1e4}}, "Dykes"),
    };
    const QStringList& elements = REE_ELEMENTS;
    Diagram diagram = ree_diagram();
    diagram.diagram_style().show_legend = true;
    const MultielementSeriesCache cache = build_multielement_series_cache(samples, elements, C1_CHONDRITE);
    ASSERT_TRUE(cache.has_log_values());
    // The copy still matches the samples, so the render accepts it, but with the logarithms
    // emptied it has to compute them itself. That makes it the slow reference.
    MultielementSeriesCache without_logs = cache;
    without_logs.log_values.clear();

    const auto fast = render_multielement_diagram(diagram, elements, C1_CHONDRITE, {.samples = samples, .series_cache = &cache});
    const auto slow =
        render_multielement_diagram(diagram, elements, C1_CHONDRITE, {.samples = samples, .series_cache = &without_logs});
    EXPECT_EQ(fast.polylines, slow.polylines);
    EXPECT_EQ(positions_of(fast.sample_markers), positions_of(slow.sample_markers));
    EXPECT_EQ(fast.y_range, slow.y_range);

    // The styles come from all samples present, the legend rows from those with enough valid
    // elements. "t0" has a single element, so it counts for the first list and not for the second.
    std::vector<SamplePtr> present, drawn;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (!samples[i]) continue;
        present.push_back(samples[i]);
        if (cache.series[i].is_plottable()) drawn.push_back(samples[i]);
    }
    const GroupStyleMap styles = inferred_group_styles(present);
    const auto expected = build_legend_entries(drawn, styles, MultielementStyle{}.sample_edge_color,
                                               {.represent_lines = true, .line_width = 1.5, .line_style = QStringLiteral("solid")});
    // The eight entries give four rows: the default group of "n4", Tuffs, Lavas and Dykes. " Lavas
    // " is trimmed and joins "Lavas".
    ASSERT_EQ(fast.legend_entries.size(), 4u);
    EXPECT_EQ(fast.legend_entries, expected);
    // After the default group, "Tuffs" comes first: its first sample is not drawn,
    // but it still settles the group's style and place.
    EXPECT_EQ(fast.legend_entries[1].label, "Tuffs");
}

TEST(MultielementSeries, FlatSampleLinesAreThePolylinesOfAFullRender)
{
    // The flat form holds the very lines the writers get, in order: gaps split a
    // pattern, a sample of one point draws none, looks are shared per colour, and the
    // user's own lines stay among the polylines.
    ensure_gui_application();
    const std::vector<SamplePtr> samples{
        sample_with("a", {{"La", 10}, {"Ce", 20}, {"Nd", 8}, {"Sm", 3}}, "Lavas"),
        sample_with("b", {{"La", 5}}, "Dykes"),
        nullptr,
        sample_with("c", {{"La", 3}, {"Ce", 4}, {"Pr", 2}}, "Dykes"),
        sample_with("d", {{"Ce", 7}, {"Nd", 8}, {"Eu", 1}, {"Gd", 2}}, "Lavas"),
    };
    Diagram diagram = ree_diagram();
    diagram.diagram_style().marker_opacity = 0.6;
    diagram.line_annotations.push_back(LineAnnotation(
        {.points = {AnnotationPoint{QStringLiteral("La"), 1.0}, AnnotationPoint{QStringLiteral("Lu"), 10.0}},
         .id = QStringLiteral("arrow-1"),
         .coordinate_system = ANNOTATION_MULTIELEMENT_LOG}));
    for (const bool connect : {false, true}) {
        MultielementStyle style;
        style.connect_across_missing_elements = connect;
        // A fixed range keeps both ends of the user's line, at 1 and 10, visible whatever the
        // samples hold.
        style.auto_y_range = false;
        style.y_min = 0.1;
        style.y_max = 1000.0;
        const auto full = render_ree_diagram(diagram, {.style = style, .samples = samples});
        const auto flat = render_ree_diagram(diagram, {.style = style, .samples = samples, .flat_sample_lines = true});
        std::vector<RenderPolyline> full_lines, other_lines;
        // Sorts the polylines of the full render into sample lines and the rest, because the flat
        // form moves just the first kind elsewhere.
        for (const RenderPolyline& line : full.polylines)
            (line.kind == QLatin1String("sample_line") ? full_lines : other_lines).push_back(line);
        std::vector<RenderPolyline> flat_lines;
        for (std::size_t i = 0; i < flat.sample_lines.size(); ++i) flat_lines.push_back(flat.sample_line(i));
        // Sample "a" breaks at Pr into two lines, "c" has one, and "d" has one from Eu to Gd,
        // since its Ce and Nd stand alone. That makes four. Connected across gaps, the three
        // samples give one line each.
        ASSERT_EQ(full_lines.size(), connect ? 3u : 4u) << connect;
        EXPECT_EQ(flat_lines, full_lines) << connect;
        EXPECT_EQ(flat.polylines, other_lines) << connect;
        EXPECT_EQ(other_lines.size(), 1u);
        // The owners are "a", "c" and "d"; "b" has one point and draws nothing. They belong to two
        // groups and so share two looks.
        EXPECT_EQ(flat.sample_lines.owners.size(), 3u);
        EXPECT_EQ(flat.sample_lines.looks.size(), 2u);
        // Every sample with a line draws its markers: the lines run through their positions.
        EXPECT_TRUE(flat.sample_lines.points.empty());
        EXPECT_TRUE(flat.draws_samples());
        EXPECT_EQ(positions_of(flat.sample_markers), positions_of(full.sample_markers));
        EXPECT_EQ(flat.points, full.points);
        EXPECT_EQ(flat.texts, full.texts);
        EXPECT_EQ(flat.lines, full.lines);
    }
    MultielementStyle no_lines;
    no_lines.show_lines = false;
    const auto bare = render_ree_diagram(diagram, {.style = no_lines, .samples = samples, .flat_sample_lines = true});
    EXPECT_EQ(bare.sample_lines.size(), 0u);
    EXPECT_TRUE(bare.sample_lines.points.empty());
    // Without markers, or for a group whose symbol is hidden, a line keeps its own points.
    MultielementStyle no_markers;
    no_markers.show_markers = false;
    const auto full = render_ree_diagram(diagram, {.style = no_markers, .samples = samples});
    const auto flat = render_ree_diagram(diagram, {.style = no_markers, .samples = samples, .flat_sample_lines = true});
    std::vector<RenderPolyline> full_lines, flat_lines;
    for (const RenderPolyline& line : full.polylines)
        if (line.kind == QLatin1String("sample_line")) full_lines.push_back(line);
    for (std::size_t i = 0; i < flat.sample_lines.size(); ++i) flat_lines.push_back(flat.sample_line(i));
    EXPECT_EQ(flat_lines, full_lines);
    // The points stored are the two pairs of "a", the three of "c" and the pair Eu and Gd of "d".
    // The lone Ce and Nd of "d" take no space.
    EXPECT_EQ(flat.sample_lines.points.size(), 2u + 2u + 3u + 2u);
    GroupStyleMap hidden_lavas{{QStringLiteral("Lavas"), GroupStyle{.marker_color = "#123456", .hide_point_symbol = true}},
                               {QStringLiteral("Dykes"), GroupStyle{.marker_color = "#654321"}}};
    const auto mixed_full = render_ree_diagram(diagram, {.samples = samples, .group_styles = &hidden_lavas});
    const auto mixed = render_ree_diagram(diagram, {.samples = samples, .group_styles = &hidden_lavas, .flat_sample_lines = true});
    full_lines.clear();
    flat_lines.clear();
    for (const RenderPolyline& line : mixed_full.polylines)
        if (line.kind == QLatin1String("sample_line")) full_lines.push_back(line);
    for (std::size_t i = 0; i < mixed.sample_lines.size(); ++i) flat_lines.push_back(mixed.sample_line(i));
    EXPECT_EQ(flat_lines, full_lines);
    ASSERT_EQ(mixed.sample_lines.owners.size(), 3u);
    // The symbols of Lavas are hidden, so there are no markers for the line of "a" to run through
    // and it stores its points. The Dykes sample "c" has markers and reuses them.
    EXPECT_TRUE(mixed.sample_lines.owners[0].own_points) << "a Lavas sample";
    EXPECT_FALSE(mixed.sample_lines.owners[1].own_points) << "a Dykes sample";
}

TEST(MultielementSeries, FlatSampleLinesOfTensOfThousandsOfSamplesKeepTheirOrder)
{
    // Enough samples to be written in many stretches side by side: every owner, line,
    // look and marker lands where drawing them one after another puts it, among groups
    // whose symbols are hidden (their lines keep points of their own), patterns split by
    // a gap, samples of one point, samples missing from the list and selected ones.
    ensure_gui_application();
    const QStringList groups{QStringLiteral("Lavas"), QStringLiteral("Dykes"), QStringLiteral("Tuffs"),
                             QStringLiteral("Sills"), QStringLiteral("Plutons")};
    std::vector<SamplePtr> samples;
    QSet<QString> selected;
    for (int i = 0; i < 40000; ++i) {
        if (i % 997 == 5) {
            samples.push_back(nullptr);
            continue;
        }
        Sample s;
        s.sample_id = QStringLiteral("S-%1").arg(i);
        s.name = QStringLiteral("Sample %1").arg(i);
        // Groups come in runs of a few samples, then change: a new group's look first
        // appears deep in the list.
        s.group = groups[(i / 3 + i / 5000) % (i < 20000 ? 3 : 5)];
        // One element is too few for a pattern, so every eleventh sample is left out of the
        // drawing.
        const int elements = i % 11 == 0 ? 1 : static_cast<int>(REE_ELEMENTS.size());
        for (int k = 0; k < elements; ++k) {
            // Leaving out the fifth of 14 elements splits the line into parts of four and nine
            // points.
            if (i % 7 == 0 && k == 4) continue;  // a gap splits the pattern
            s.chemistry.insert_or_assign(REE_ELEMENTS[k], 1.0 + (i * 31 + k * 17) % 97);
        }
        if (i % 1009 == 0) selected.insert(s.sample_id);
        // Samples of a colour of their own, more colours than a look is looked for among.
        if (i % 1009 != 0 && i % 211 == 13)
            s.style_override = SampleStyleOverride{.marker_color = QStringLiteral("#%1").arg(i % 150 * 97, 6, 16, QChar('0'))};
        samples.push_back(make_sample(std::move(s)));
    }
    // The groups cover the combinations that matter: line without symbols, symbols without line,
    // and both. Dykes and Plutons share a colour although only the Dykes show symbols.
    GroupStyleMap styles{{QStringLiteral("Lavas"), GroupStyle{.marker_color = "#123456", .hide_point_symbol = true}},
                         {QStringLiteral("Dykes"), GroupStyle{.marker_color = "#654321"}},
                         {QStringLiteral("Tuffs"), GroupStyle{.marker_color = "#aa0000"}},
                         {QStringLiteral("Sills"), GroupStyle{.marker_color = "#00aa00", .draw_line = false}},
                         {QStringLiteral("Plutons"), GroupStyle{.marker_color = "#654321", .hide_point_symbol = true}}};
    const Diagram diagram = ree_diagram();
    const auto full =
        render_ree_diagram(diagram, {.samples = samples, .group_styles = &styles, .selected_sample_ids = &selected});
    const auto flat = render_ree_diagram(
        diagram, {.samples = samples, .group_styles = &styles, .selected_sample_ids = &selected, .flat_sample_lines = true});
    std::vector<RenderPolyline> full_lines;
    for (const RenderPolyline& line : full.polylines)
        if (line.kind == QLatin1String("sample_line")) full_lines.push_back(line);
    ASSERT_EQ(flat.sample_lines.size(), full_lines.size());
    // The Sills draw markers without lines: a line through markers is named by its own run
    // even where runs without lines come before it.
    ASSERT_GT(full_lines.size(), 35000u);
    // ASSERT stops at the first difference, so a shift early in the list does not print tens of
    // thousands of failures.
    for (std::size_t i = 0; i < full_lines.size(); ++i) ASSERT_EQ(flat.sample_line(i), full_lines[i]) << i;
    // Four group colours (two groups share one) and the samples' own, each once.
    EXPECT_GT(flat.sample_lines.looks.size(), 4u);
    EXPECT_LE(flat.sample_lines.looks.size(), 4u + 150u);
    std::size_t own_points = 0;
    // The flag is added as 0 or 1, which counts the owners that store points of their own.
    for (const MultielementSampleLines::Owner& owner : flat.sample_lines.owners) own_points += owner.own_points;
    EXPECT_GT(own_points, 10000u);
    ASSERT_EQ(flat.sample_markers.runs.size(), full.sample_markers.runs.size());
    // Runs are compared by look and by the index of their first marker, so a run that starts in
    // the wrong place is found even when the markers themselves agree.
    for (std::size_t i = 0; i < full.sample_markers.runs.size(); ++i) {
        ASSERT_EQ(flat.sample_markers.run_look(i), full.sample_markers.run_look(i)) << i;
        ASSERT_EQ(flat.sample_markers.runs[i].first, full.sample_markers.runs[i].first) << i;
    }
    // The samples of a group share its look; a sample of its own colour has a look of
    // its own (one look may stand twice past the first few, never a group's).
    EXPECT_EQ(flat.sample_markers.looks, full.sample_markers.looks);
    const auto own_colours = static_cast<std::size_t>(std::count_if(
        samples.begin(), samples.end(), [](const SamplePtr& s) { return s && s->style_override; }));
    EXPECT_GT(own_colours, 150u);
    EXPECT_GT(flat.sample_markers.looks.size(), 64u);
    // The 3 stands for Dykes, Tuffs and Sills, the groups whose symbols are shown. Samples with a
    // colour of their own add at most one look each.
    EXPECT_LE(flat.sample_markers.looks.size(), 3 + own_colours);
    EXPECT_EQ(positions_of(flat.sample_markers), positions_of(full.sample_markers));
    EXPECT_EQ(flat.sample_markers.values, full.sample_markers.values);
    EXPECT_EQ(flat.sample_markers.element_indices, full.sample_markers.element_indices);
    EXPECT_EQ(std::count_if(flat.sample_markers.runs.begin(), flat.sample_markers.runs.end(),
                            [](const MultielementMarkers::Run& run) { return run.selected; }),
              std::count_if(selected.begin(), selected.end(), [&](const QString& id) {
                  // Strips the "S-" from the id and repeats the group formula used when the sample
                  // was made; the two must stay in step. One-element samples and the groups with
                  // hidden symbols, 0 and 4, have no markers to mark as selected.
                  const int i = id.mid(2).toInt();
                  const int group = (i / 3 + i / 5000) % (i < 20000 ? 3 : 5);
                  return i % 11 != 0 && group != 0 && group != 4;
              }));
}

TEST(MultielementSeries, TensOfThousandsOfSamplesWarnInOrderAndListEveryCategoryDrawn)
{
    // Enough samples to be counted in many stretches side by side: the warnings follow
    // the samples, and the legend lists every category drawn, those first met deep in
    // the list or in one stretch only included.
    ensure_gui_application();
    const QStringList rocks{QStringLiteral("basalt"), QStringLiteral("andesite"), QStringLiteral("dacite"),
                            QStringLiteral("rhyolite"), QStringLiteral("trachyte")};
    // The order of the tests matters, since the rare rocks override the common ones. Trachyte
    // occurs once, at 39990, and rhyolite at 17, 9018, 18019, 27020 and 36021. The rest alternate
    // in threes between basalt and andesite, with dacite mixed in after 30010.
    const auto rock_of = [&](int i) -> const QString& {
        if (i == 39990) return rocks[4];
        if (i % 9001 == 17) return rocks[3];
        if (i > 30010 && i % 4 == 1) return rocks[2];
        return rocks[(i / 3) % 2];
    };
    std::vector<SamplePtr> samples;
    QStringList expected_warned;
    QStringList expected_order;
    int omitted = 0;
    for (int i = 0; i < 40000; ++i) {
        if (i % 997 == 5) {
            samples.push_back(nullptr);
            // A null sample still warns, under an empty name, and counts as omitted, so the
            // expected list needs an entry for it.
            expected_warned << QString();
            ++omitted;
            continue;
        }
        Sample s;
        s.sample_id = QStringLiteral("S-%1").arg(i);
        s.name = QStringLiteral("R%1").arg(i);
        s.lithology = rock_of(i);
        // A sample of one element is left out; a gap leaves one element missing.
        const bool lone = i % 11 == 0 || i == 3;
        const int elements = lone ? 1 : static_cast<int>(REE_ELEMENTS.size());
        for (int k = 0; k < elements; ++k) {
            if (i % 7 == 0 && k == 4) continue;
            s.chemistry.insert_or_assign(REE_ELEMENTS[k], 1.0 + (i * 31 + k * 17) % 97);
        }
        // A sample that is both alone and has a gap, such as 77, is added once, because a sample's
        // problems share one warning.
        if (lone || i % 7 == 0) expected_warned << s.name;
        if (lone) ++omitted;
        else if (!expected_order.contains(s.lithology)) expected_order << s.lithology;
        samples.push_back(make_sample(std::move(s)));
    }
    LegendScheme scheme;
    scheme.id = "rocks";
    scheme.name = "Rocks";
    scheme.classification_column = "lithology";
    scheme.categories = rocks;
    // Each rock gets its place in the scheme as its order. The colour is a multiple of 0x102030,
    // which reaches 0x50a0f0 at the fifth and so stays within six hex digits.
    for (int k = 0; k < rocks.size(); ++k)
        scheme.category_styles[rocks[k]] = normalized_group_style(
            {.group_name = rocks[k], .marker_color = QStringLiteral("#%1").arg(0x102030 * (k + 1), 6, 16, QLatin1Char('0')),
             .order = k + 1});
    const LocalLegendStyleMap legend(make_legend_scheme(std::move(scheme)));
    Diagram diagram = ree_diagram();
    diagram.diagram_style().show_legend = true;
    const auto rendered =
        render_ree_diagram(diagram, {.samples = samples, .group_style_source = &legend, .flat_sample_lines = true});

    QStringList warned;
    for (const QString& warning : rendered.warnings) {
        if (!warning.startsWith(QLatin1String("Sample "))) continue;
        // "Sample " is seven characters long, so the name starts at 7 and ends before the first ":
        // ". For a null sample the colon follows at once and the name is empty.
        warned << warning.mid(7, warning.indexOf(QLatin1String(": ")) - 7);
    }
    EXPECT_EQ(warned, expected_warned);
    EXPECT_EQ(rendered.diagnostics.total_samples, 40000);
    EXPECT_EQ(rendered.diagnostics.omitted_samples, omitted);
    QStringList labels;
    for (const RenderLegendEntry& entry : rendered.legend_entries)
        if (!entry.is_header()) labels << entry.label;
    // Rhyolite first at 17 and then once a stretch or so, dacite past 30010 and
    // trachyte once, in the very last stretch: each is listed, in the legend's order.
    ASSERT_EQ(expected_order,
              (QStringList{rocks[0], rocks[1], rocks[3], rocks[2], rocks[4]}));
    // The rocks are first met with rhyolite before dacite, but the legend follows the scheme.
    // Joining the labels to one plain string makes a failure easy to read.
    EXPECT_EQ(labels.join(u',').toStdString(), rocks.join(u',').toStdString());
}

// ---- Renderer -----------------------------------------------------------------------

TEST(MultielementRenderer, EmptyRenderHasTheFrameAndZeroCounts)
{
    ensure_gui_application();
    Diagram diagram = ree_diagram();
    const auto rendered = render_ree_diagram(diagram);
    // A default-built record has all counts at zero, so this one comparison covers them together.
    EXPECT_EQ(rendered.diagnostics, MultielementDiagnostics{});
    EXPECT_EQ(rendered.y_range, Range(0.1, 10.0));
    EXPECT_EQ(rendered.x_domain, Range(-0.5, 13.5));
    EXPECT_EQ(rendered.elements, REE_ELEMENTS);
    EXPECT_FALSE(rendered.legend_bounds);
    // Without a legend nothing extends the canvas, so the current bounds equal those of the
    // diagram alone.
    EXPECT_EQ(rendered.canvas_bounds(), rendered.original_diagram_canvas_bounds);
    EXPECT_DOUBLE_EQ(rendered.width, diagram.figure_width * 72.0);
    // The handle sits at the bottom-right corner of the canvas, in scene units of 72 per unit of
    // figure size.
    EXPECT_EQ(rendered.resize_handle_position, (Point{diagram.figure_width * 72.0, diagram.figure_height * 72.0}));
    EXPECT_EQ(rendered.texts.back().kind, "multielement_y_axis_label");
    EXPECT_EQ(rendered.texts.back().text, "Sample / C1 chondrite");
    EXPECT_EQ(rendered.texts.back().rotation, -90.0);
    EXPECT_TRUE(rendered.texts.back().bold);
    const auto spider = render_spider_diagram(diagram);
    EXPECT_EQ(spider.elements, SPIDER_DEFAULT_ELEMENT_ORDER);
    EXPECT_EQ(spider.texts.back().text, "Sample / Primitive mantle");
    // A spider with a chosen selection draws exactly its effective elements.
    const auto chosen = render_spider_diagram(
        diagram, {.config = std::make_shared<SpiderConfig>(SPIDER_DEFAULT_ELEMENT_ORDER, QStringList{"La", "Nb"})});
    EXPECT_EQ(chosen.elements, (QStringList{"Nb", "La"}));
    // Both presets are the renderer with their elements and table.
    EXPECT_EQ(render_multielement_diagram(diagram, REE_ELEMENTS, C1_CHONDRITE).lines, rendered.lines);
}

TEST(MultielementRenderer, ItemKindsAndOrderFollowTheFrameMode)
{
    ensure_gui_application();
    Diagram diagram = ree_diagram();
    diagram.diagram_style().show_grid = true;
    const QStringList elements{"La", "Ce"};
    MultielementStyle style;
    style.auto_y_range = false;
    // The minors are seven in the first decade, eight in the second and one at 20, so 16. The
    // upper limit 30 is left out although it is a multiple of ten.
    style.y_min = 0.3;
    style.y_max = 30;  // decades 1 and 10; minors 3 x 0.1, 0.4..0.9, 2..9, 20
    // Captures by reference, so changes made to the diagram and the style further down take effect
    // at the next call.
    auto render = [&] { return render_multielement_diagram(diagram, elements, C1_CHONDRITE, {.style = style}); };
    const auto left_bottom = render();
    // The grid comes first so that the axes and ticks are painted over it. There is one grid line
    // for each of the decades 1 and 10.
    QStringList expected{"multielement_grid", "multielement_grid", "multielement_axis", "multielement_axis",
                                  "multielement_x_tick", "multielement_x_tick", "multielement_y_tick",
                                  "multielement_y_tick"};
    for (int i = 0; i < 16; ++i) expected.push_back("multielement_y_minor_tick");
    EXPECT_EQ(kinds_of(left_bottom.lines), expected);

    diagram.diagram_style().frame_mode = FrameMode::FULL_BOX;
    diagram.diagram_style().show_grid = false;
    const auto full = render();
    // In the full box each tick is followed at once by its twin on the opposite side, while the
    // two main axes come before the two opposite ones.
    expected = {"multielement_axis", "multielement_axis", "multielement_opposite_axis", "multielement_opposite_axis",
                "multielement_x_tick", "multielement_opposite_x_tick", "multielement_x_tick",
                "multielement_opposite_x_tick", "multielement_y_tick", "multielement_opposite_y_tick",
                "multielement_y_tick", "multielement_opposite_y_tick"};
    for (int i = 0; i < 16; ++i) {
        expected.push_back("multielement_y_minor_tick");
        expected.push_back("multielement_opposite_y_minor_tick");
    }
    EXPECT_EQ(kinds_of(full.lines), expected);
    // Texts: element labels, tick labels, then the title.
    ASSERT_EQ(full.texts.size(), 5u);
    EXPECT_EQ(full.texts[0].kind, "multielement_element_label");
    EXPECT_EQ(full.texts[0].anchor, "top");
    EXPECT_EQ(full.texts[2].text, "1");
    EXPECT_EQ(full.texts[2].anchor, "right");
    // Anchored on the right, the label ends 8 units left of the tick's outer end, so longer labels
    // grow away from the plot.
    EXPECT_NEAR(full.texts[2].position.x, full.plot_area.left - diagram.diagram_style().major_tick_length - 8.0, 1e-9);
    style.show_log_minor_ticks = false;
    EXPECT_EQ(count_kind(render().lines, "multielement_y_minor_tick"), 0);
}

TEST(MultielementRenderer, SamplesLinesMarkersAndSelection)
{
    ensure_gui_application();
    Diagram diagram = ree_diagram();
    diagram.diagram_style().show_legend = true;
    // La, Ce, Nd valid, Pr missing: runs (La, Ce) and (Nd, Sm).
    const SamplePtr gappy = sample_with("g", {{"La", 10}, {"Ce", 20}, {"Nd", 8}, {"Sm", 3}}, "A");
    const SamplePtr twin = sample_with("t", {{"La", 10}, {"Ce", 20}, {"Nd", 8}, {"Sm", 3}}, "A");
    const SamplePtr omitted = sample_with("o", {{"La", 10}}, "B");
    const std::vector<SamplePtr> samples{gappy, twin, omitted};
    const QStringList elements{"La", "Ce", "Pr", "Nd", "Sm"};
    const QSet<QString> selection{"g"};
    MultielementStyle style;
    // A width of zero is raised to 0.1, so the line stays visible; the check on the first polyline
    // shows it.
    style.sample_line_width = 0.0;
    auto render = [&](const MultielementStyle& s) {
        return render_multielement_diagram(diagram, elements, C1_CHONDRITE,
                                           {.style = s, .samples = samples, .selected_sample_ids = &selection});
    };
    const auto rendered = render(style);
    EXPECT_EQ(rendered.diagnostics.total_samples, 3);
    EXPECT_EQ(rendered.diagnostics.omitted_samples, 1);
    // The first two samples lack Pr, and the third lacks four of the five elements: 1 + 1 + 4.
    // Omitted samples count here too.
    EXPECT_EQ(rendered.diagnostics.missing_values, 1 + 1 + 4);
    ASSERT_EQ(count_kind(rendered.polylines, "sample_line"), 4);
    EXPECT_EQ(rendered.polylines[0].points.size(), 2u);
    EXPECT_EQ(rendered.polylines[0].width, 0.1);
    EXPECT_EQ(rendered.polylines[0].tooltip, "g");
    EXPECT_EQ(rendered.polylines[0].annotation_id, "g");
    const std::vector<RenderPoint> markers = sample_points(rendered);
    // Sample markers have their own flat store and do not appear among the record's points.
    EXPECT_EQ(count_kind(rendered.points, "sample"), 0);
    ASSERT_EQ(count_kind(markers, "sample"), 8);
    EXPECT_TRUE(markers[0].selected);
    EXPECT_FALSE(markers[4].selected);
    // The twin differs only in the selection flag.
    RenderPoint unselected = markers[0];
    unselected.selected = false;
    unselected.sample_id = "t";
    unselected.tooltip = markers[4].tooltip;
    EXPECT_EQ(unselected, markers[4]);
    EXPECT_TRUE(markers[0].tooltip.startsWith("g: La = "));
    // Each marker names its own element and value; the run of the twin starts at 4.
    EXPECT_EQ(markers[3].tooltip, "g: Sm = 19.6078");  // 3 / 0.153
    EXPECT_EQ(markers[4].tooltip, "t: La = 42.1941");  // 10 / 0.237
    // Warnings: the omitted sample; the legend holds only the plotted category.
    ASSERT_EQ(rendered.warnings.size(), 3u);
    EXPECT_EQ(rendered.warnings[2], "Sample o: missing Ce, Pr, Nd, Sm; fewer than two valid normalized elements; "
                                    "sample omitted.");
    // Group B has just the omitted sample, so it gets no row.
    ASSERT_EQ(rendered.legend_entries.size(), 1u);
    EXPECT_EQ(rendered.legend_entries[0].label, "A");
    EXPECT_TRUE(rendered.legend_entries[0].draw_line);

    style.connect_across_missing_elements = true;
    EXPECT_EQ(count_kind(render(style).polylines, "sample_line"), 2);
    style.show_lines = false;
    style.show_markers = false;
    const auto bare = render(style);
    EXPECT_EQ(count_kind(bare.polylines, "sample_line"), 0);
    EXPECT_EQ(bare.sample_markers.size(), 0u);
    // Hiding lines and markers does not touch the legend, whose rows stay as they were.
    EXPECT_EQ(bare.legend_entries, rendered.legend_entries);

    // An empty legend cache draws no legend rows; text follows the view scale only when asked.
    const std::vector<RenderLegendEntry> no_entries;
    const auto cached = render_multielement_diagram(
        diagram, elements, C1_CHONDRITE,
        {.samples = samples, .view_scale = -2.0, .scale_text_for_view = true, .legend_entries_cache = &no_entries});
    EXPECT_TRUE(cached.legend_entries.empty());
    // The magnitude of the view scale counts, so 9 / 2 = 4.5 even with a scale of -2.
    EXPECT_EQ(cached.texts[0].font_size, 4.5);
    const auto zero_scale = render_multielement_diagram(
        diagram, elements, C1_CHONDRITE, {.view_scale = 0.0, .scale_text_for_view = true});
    // A scale of zero is replaced by 1e-9 before dividing, which gives 9 / 1e-9 = 9e9 and not
    // infinity.
    EXPECT_DOUBLE_EQ(zero_scale.texts[0].font_size, 9.0e9);
}

TEST(MultielementRenderer, ManualRangeErrorAndDiagramStyleFollowing)
{
    ensure_gui_application();
    Diagram diagram = ree_diagram();
    MultielementStyle style;
    style.auto_y_range = false;
    style.y_min = 5;
    style.y_max = 5;
    EXPECT_THROW(render_ree_diagram(diagram, {.style = style}), InvalidValueError);
    // With no diagram style of its own the style follows the diagram's.
    const MultielementStyle plain;
    const auto before = render_ree_diagram(diagram, {.style = plain});
    diagram.diagram_style().axis_line_width = 4.0;
    const auto after = render_ree_diagram(diagram, {.style = plain});
    auto axis_width = [](const RenderedMultielementDiagram& r) {
        // Takes the first axis line without checking that one was found, so it needs a render that
        // draws its frame.
        return std::find_if(r.lines.begin(), r.lines.end(), [](const RenderLine& l) {
                   return l.kind == "multielement_axis";
               })->width;
    };
    EXPECT_EQ(axis_width(after), 4.0 * diagram.diagram_style().diagram_line_scale);
    EXPECT_NE(axis_width(before), axis_width(after));
}

TEST(MultielementRenderer, LineAndTextAnnotationsNeedTheirAnchorsInRange)
{
    ensure_gui_application();
    Diagram diagram = ree_diagram();
    auto line = [](const QString& id, std::vector<AnnotationPoint> points, double head = 0.0) {
        LineAnnotationFields f;
        f.id = id;
        f.coordinate_system = ANNOTATION_MULTIELEMENT_LOG;
        f.points = std::move(points);
        f.arrow_head_size = head;
        return LineAnnotation(std::move(f));
    };
    MultielementStyle style;
    style.auto_y_range = false;
    style.y_min = 0.1;
    style.y_max = 100;
    // The ends of "a" lie exactly on the limits 0.1 and 100, which count as inside. Line "b" goes
    // past the top by 0.001 and is dropped as a whole, not clipped. Line "c" has a head size above
    // zero and becomes an arrow.
    diagram.line_annotations = {line("a", {{QString("La"), 0.1}, {QString("Lu"), 100.0}}),
                                line("b", {{QString("La"), 1.0}, {QString("Lu"), 100.001}}),
                                line("c", {{QString("La"), 1.0}, {QString("Lu"), 10.0}}, 8.0)};
    TextAnnotationFields t;
    t.id = "t";
    t.text = "Eu anomaly";
    t.coordinate_system = ANNOTATION_MULTIELEMENT_LOG;
    t.data_position = AnnotationPoint{QString("Eu"), 2.0};
    diagram.text_annotations = {TextAnnotation(t)};
    const auto rendered = render_ree_diagram(diagram, {.style = style});
    ASSERT_EQ(rendered.polylines.size(), 2u);
    EXPECT_EQ(rendered.polylines[0].kind, "line_annotation");
    EXPECT_EQ(rendered.polylines[1].kind, "arrow_annotation");
    EXPECT_EQ(rendered.polylines[1].arrow_head_size, 8.0);
    EXPECT_EQ(rendered.texts.back().kind, "text_annotation");
    EXPECT_EQ(rendered.texts.back().font_family, "Arial");
}

// ---- Polygons ----------------------------------------------------------------------

PolygonAnnotation me_polygon(const QString& id, std::vector<std::pair<QString, double>> vertices,
                             std::optional<QString> name = std::nullopt, long long z = 0)
{
    // The vertices are element and value pairs in log coordinates. The dashed border is set so
    // that a test can see it carried through to the drawn item.
    PolygonAnnotationFields f;
    f.id = id;
    f.name = std::move(name);
    f.z_order = z;
    f.coordinate_system = ANNOTATION_MULTIELEMENT_LOG;
    f.border_style = QStringLiteral("dashed");
    for (const auto& v : vertices) f.vertices.push_back({v.first, v.second});
    return PolygonAnnotation(std::move(f));
}

TEST(MultielementPolygons, DrawnOrWarnedInStackingOrder)
{
    Diagram diagram = ree_diagram();
    // "p1" touches both limits and is still drawn. "two" has too few vertices for an area and
    // disappears without a warning. "gone" uses Nb twice, but the warning names it once.
    diagram.polygon_annotations = {
        me_polygon("p2", {{"La", 1}, {"Ce", 10}, {"Pr", 1}}),
        me_polygon("p1", {{"La", 0.1}, {"Ce", 100}, {"Pr", 1}}, QString("Field")),
        me_polygon("two", {{"La", 1}, {"Ce", 10}}),
        me_polygon("gone", {{"Nb", 1}, {"Ta", 10}, {"Nb", 1000}}, QString()),
        me_polygon("high", {{"La", 1}, {"Ce", 1000}, {"Pr", 1}}, std::nullopt, 5),
    };
    const QStringList elements{"La", "Ce", "Pr"};
    const auto items = render_multielement_annotations(diagram, elements, {0.1, 100}, Rect{0, 0, 300, 300});
    ASSERT_EQ(items.polygons.size(), 2u);
    EXPECT_EQ(items.polygons[0].annotation_id, "p1");  // equal z: by id
    EXPECT_EQ(items.polygons[0].tooltip, "Field");
    EXPECT_EQ(items.polygons[0].border_style, "dashed");
    // A polygon without a name shows its id in the tooltip.
    EXPECT_EQ(items.polygons[1].tooltip, "p2");
    // Warnings come in stacking order, so "high" with z 5 follows "gone" with z 0. Both are named
    // by id.
    EXPECT_EQ(items.warnings, (std::vector<QString>{
                                  "Polygon gone hidden: unavailable element anchor(s) Nb, Ta.",
                                  "Polygon high hidden: Y anchor outside the visible log range.",
                              }));
}

TEST(MultielementPolygons, MovesAreAllOrNothing)
{
    const QStringList elements{"La", "Ce", "Pr", "Nd"};
    const Range range{0.1, 100};
    PolygonAnnotation polygon = me_polygon("p", {{"La", 1}, {"Ce", 10}, {"Pr", 1}});
    const auto original = polygon.vertices;
    // One slot right, values times ten: Ce 10 -> 100 lands on the maximum, allowed.
    EXPECT_TRUE(move_multielement_polygon(polygon, {"La", 1}, {"Ce", 10}, elements, range));
    EXPECT_EQ(annotation_text(polygon.vertices[2], 0), "Nd");
    EXPECT_DOUBLE_EQ(annotation_number(polygon.vertices[1], 1), 100.0);
    // Another slot right would leave the list; higher would leave the range: nothing moves.
    const auto moved = polygon.vertices;
    EXPECT_FALSE(move_multielement_polygon(polygon, {"La", 1}, {"Ce", 1}, elements, range));
    // The factor 1.01 would lift the middle vertex from 100 to 101, past the maximum, so the two
    // others stay where they are as well.
    EXPECT_FALSE(move_multielement_polygon(polygon, {"La", 1}, {"La", 1.01}, elements, range));
    EXPECT_EQ(polygon.vertices, moved);
    // Without a range only positivity bounds Y.
    EXPECT_TRUE(move_multielement_polygon(polygon, {"La", 1}, {"La", 1000}, elements));
    // Both ends of the move need a listed element and a positive value: an unknown start gives no
    // slot to shift from, and a start at zero gives no factor.
    EXPECT_FALSE(move_multielement_polygon(polygon, {"Xx", 1}, {"La", 1}, elements));
    EXPECT_FALSE(move_multielement_polygon(polygon, {"La", 0}, {"La", 1}, elements));
    polygon.locked = true;
    // The lock is refused even for a move that would change nothing.
    EXPECT_FALSE(move_multielement_polygon(polygon, {"La", 1}, {"La", 1}, elements));
    PolygonAnnotation still = me_polygon("s", {{"La", 1}, {"Ce", 10}, {"Pr", 1}});
    // Here the result means that the move was accepted, not that something changed. The shift is 0
    // and the factor 3 / 3 = 1, so the vertices remain exactly equal.
    EXPECT_TRUE(move_multielement_polygon(still, {"Ce", 3}, {"Ce", 3}, elements, range));
    EXPECT_EQ(still.vertices, original);
}

// ---- Style record ---------------------------------------------------------------------

TEST(MultielementStyleRecord, DefaultsRoundTripAndStateReader)
{
    const MultielementStyle defaults;
    EXPECT_FALSE(defaults.diagram_style);
    EXPECT_EQ(defaults.sample_shape, "circle");
    const Record stored = defaults.to_dict();
    // An unset diagram style is left out of the record, so reading it back leaves it unset and the
    // round trip compares equal.
    EXPECT_FALSE(stored.contains("diagram_style"));
    EXPECT_EQ(stored.size(), 19u);
    EXPECT_EQ(MultielementStyle::from_dict(stored), defaults);
    // The addresses are compared, so looking the family up by name must give the very same object.
    // The null pointer carries just the type.
    EXPECT_EQ(find_style_family(u"MultielementStyle"), &style_family(static_cast<const MultielementStyle*>(nullptr)));

    Diagram diagram = ree_diagram();
    const Record state = Record::parse(
        R"({"multielement_style": {"y_min": -3, "auto_y_range": false, "sample_line_width": "thick",
            "font_family": "Liberation Sans", "diagram_style": {"axis_line_width": 9}}})");
    const MultielementStyle read = multielement_style_from_state(state, diagram);
    // The stored diagram style, with its axis width of 9, is passed over: the style takes the one
    // that belongs to the diagram.
    EXPECT_EQ(read.diagram_style, diagram.text_style);
    EXPECT_FALSE(read.auto_y_range);
    EXPECT_EQ(read.y_min, -3.0);  // kept as stored: the page reports the range
    // "thick" is not a number, so this field falls back to its default of 1.5 while its neighbours
    // keep their stored values.
    EXPECT_EQ(read.sample_line_width, 1.5);
    EXPECT_EQ(read.font_family, "Liberation Sans");
    // A list where an object is expected is ignored as a whole, which leaves the default maximum
    // of 1000.
    EXPECT_EQ(multielement_style_from_state(Record::parse(R"({"multielement_style": [1]})"), diagram).y_max, 1000.0);
}

}  // namespace
}  // namespace varonite

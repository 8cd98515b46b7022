/*
 * Checks the least-squares fit, segment clipping, equation text, style lookup and the building of
 * regression lines, from plain arithmetic up to a diagram's own settings. The first tests feed
 * number pairs straight into the fit. Later ones go through Fixture, which holds samples,
 * observations and style entries and hands them to build_regression_lines with an identity scene
 * mapping, so line ends can be read in data units. Two tests use the fit as their own reference:
 * they gather each category's pairs separately, fit them alone and demand equal doubles, so they
 * must keep the pairs in observation order.
 */
#include "diagrams/linear_regression.h"

#include "core/diagram/diagram.h"
#include "core/symbols.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace varonite;

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();

using Pairs = std::vector<std::pair<double, double>>;

// Sets just the three fields the style and ordering tests depend on; the others keep the defaults
// of GroupStyle.
GroupStyle group_style(const QString& name, int order, const QString& color = DEFAULT_MARKER_COLOR)
{
    GroupStyle style;
    style.group_name = name;
    style.order = order;
    style.marker_color = color;
    return style;
}

// Taking Pairs by const reference lets a test write its points as a braced list. An empty optional
// means that no line could be fitted.
std::optional<LeastSquaresFit> fit(const Pairs& values) { return ordinary_least_squares(values); }

}  // namespace

// ---------------------------------------------------------------------------
// Least-squares fit

TEST(OrdinaryLeastSquaresTest, ExactLinesAndFiltering)
{
    // The expected fields are slope, intercept, R², smallest x and largest x. For y = 2x + 1 over
    // x = 1 to 3 that is 2, 1, 1, 1, 3, and the comparison is exact because these small integers
    // bring no rounding.
    EXPECT_EQ(fit({{1, 3}, {2, 5}, {3, 7}}), (LeastSquaresFit{2.0, 1.0, 1.0, 1.0, 3.0}));
    // Non-finite pairs are dropped; three usable points remain.
    EXPECT_EQ(fit({{1, 2}, {nan_value, 3}, {2, 4}, {3, 6}, {4, inf}}), (LeastSquaresFit{2.0, 0.0, 1.0, 1.0, 3.0}));
    // All y equal: a flat line that explains everything.
    EXPECT_EQ(fit({{1, 5}, {2, 5}, {3, 5}}), (LeastSquaresFit{0.0, 5.0, 1.0, 1.0, 3.0}));
    // The extent is over the points in any order.
    EXPECT_EQ(fit({{3, 7}, {1, 3}, {2, 5}}), (LeastSquaresFit{2.0, 1.0, 1.0, 1.0, 3.0}));
}

TEST(OrdinaryLeastSquaresTest, ScatteredPoints)
{
    // Worked by hand: the means are 1.5 and 0.5, the squared x deviations sum to 5, the products
    // to 1 and the squared y deviations to 1. So the slope is 1/5 = 0.2, the intercept 0.5 - 0.2 *
    // 1.5 = 0.2 and R² = 1 / (5 * 1) = 0.2.
    const auto f = fit({{0, 0}, {1, 1}, {2, 0}, {3, 1}});
    ASSERT_TRUE(f);
    EXPECT_NEAR(f->slope, 0.2, 1e-15);
    EXPECT_NEAR(f->intercept, 0.2, 1e-15);
    EXPECT_NEAR(f->r_squared, 0.2, 1e-15);
    EXPECT_EQ(f->x_min, 0.0);
    EXPECT_EQ(f->x_max, 3.0);
}

TEST(OrdinaryLeastSquaresTest, DegenerateInputGivesNoFit)
{
    EXPECT_FALSE(fit({}));
    // A fit needs three usable pairs. Two would always give a perfect line, and the next case
    // shows that the count is taken after non-finite pairs are dropped.
    EXPECT_FALSE(fit({{1, 2}, {2, 3}}));
    EXPECT_FALSE(fit({{1, 2}, {nan_value, 3}, {2, 3}}));
    // With a single x value the squared x deviations sum to zero and no slope exists. The next
    // case mixes 0.0 and -0.0, which compare equal and so count as one x value too.
    EXPECT_FALSE(fit({{2, 1}, {2, 5}, {2, 9}}));
    EXPECT_FALSE(fit({{0.0, 1}, {-0.0, 5}, {0.0, 9}}));
    // Distinct x values whose squared deviations vanish in double precision.
    EXPECT_FALSE(fit({{1e-170, 1}, {std::nextafter(1e-170, 1.0), 2}, {1e-170, 3}}));
    // Overflowing sums are refused instead of returning infinities.
    EXPECT_FALSE(fit({{-1e300, 1}, {0, 2}, {1e300, 3}}));
}

TEST(OrdinaryLeastSquaresTest, CompensatedSums)
{
    // A plain left-to-right sum loses the small terms entirely.
    const std::vector<double> v = {1e16, 1.0, -1e16, 1.0};
    // Doubles near 1e16 are 2 apart, so 1e16 + 1.0 rounds back to 1e16 and that 1.0 is gone from a
    // running sum. A compensated sum carries the lost part along and reaches the exact 2.0.
    EXPECT_EQ(compensated_sum(v), 2.0);
    const std::vector<double> overflow = {1e308, 1e308};
    // Overflow has to come out as infinity and not as NaN. A compensation step that subtracts
    // infinity from infinity would turn the result into NaN, so this case guards the overflow
    // path.
    EXPECT_EQ(compensated_sum(overflow), inf);
    // The means of such points come out exact, so the fit does too.
    const auto f = fit({{1e16, 1e16}, {1.0, 1.0}, {-1e16, -1e16}, {1.0, 1.0}});
    ASSERT_TRUE(f);
    // All points lie on y = x, so the slope is exactly 1.0 and needs no tolerance.
    EXPECT_EQ(f->slope, 1.0);
}

// ---------------------------------------------------------------------------
// Segment clipping

TEST(ClipSegmentToRectTest, Cases)
{
    using Seg = std::optional<std::pair<Point, Point>>;
    // The expected value is empty when no part of the segment lies in the rectangle. The text in
    // what is printed on failure, because the loop below would otherwise not tell which row broke.
    struct Case {
        const char* what;
        Point start, end;
        Rect rect;
        Seg expected;
    };
    const Rect r10{0, 0, 10, 10};
    // Ends are compared exactly, rounding included: 0.2 + (0.9 - 0.2) is 0.8999999999999999 in
    // doubles, which is the end the first row expects. The rows also fix that edges belong to the
    // rectangle and that a single point is a valid result. In the "misses" row the segment reaches
    // x = 0 only at y = 13, below the bottom edge at 10. In the last row 11 + 1e-15 is stored as
    // the next double above 11, about 1.8e-15 away, so dx is tiny but not zero.
    const Case cases[] = {
        {"inside", {0.1, 0.2}, {0.7, 0.9}, r10, Seg{{{0.1, 0.2}, {0.7, 0.8999999999999999}}}},
        {"enters left", {-10, 5}, {10, 5}, {0, 0, 20, 10}, Seg{{{0, 5}, {10, 5}}}},
        {"reversed keeps its direction", {10, 5}, {-10, 5}, {0, 0, 20, 10}, Seg{{{10, 5}, {0, 5}}}},
        {"parallel above", {-5, -1}, {5, -1}, r10, std::nullopt},
        {"on the top boundary line", {-5, 0}, {5, 0}, r10, Seg{{{0, 0}, {5, 0}}}},
        {"touches a corner", {-1, 1}, {1, -1}, r10, Seg{{{0, 0}, {0, 0}}}},
        {"point inside", {3, 4}, {3, 4}, r10, Seg{{{3, 4}, {3, 4}}}},
        {"point on the edge", {10, 4}, {10, 4}, r10, Seg{{{10, 4}, {10, 4}}}},
        {"point outside", {11, 4}, {11, 4}, r10, std::nullopt},
        {"crosses both sides", {-5, -5}, {15, 15}, r10, Seg{{{0, 0}, {10, 10}}}},
        {"misses", {-5, 8}, {5, 18}, r10, std::nullopt},
        {"dx of 1e-15 counts as vertical", {11, 1}, {11 + 1e-15, 9}, r10, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(clip_segment_to_rect(c.start, c.end, c.rect), c.expected) << c.what;

    // With dx of 1e-14 the left/right test runs: the segment starting on the right edge
    // is kept (entering stays 0), as is its steep path.
    const auto steep = clip_segment_to_rect({10, 1}, {10 - 1e-14, 9}, r10);
    // Stops the test here when nothing came back, since the next line dereferences the optional.
    ASSERT_TRUE(steep);
    EXPECT_EQ(steep->first, (Point{10, 1}));
}

// ---------------------------------------------------------------------------
// Equation and summary

namespace {

// Builds a result as if a fit had succeeded. The count n is only text for the equation, so values
// such as n = 2 are accepted here although no real fit has so few points.
RegressionResult result_with(double slope, double intercept, double r2, int n)
{
    RegressionResult r;
    r.group_name = QStringLiteral("Basalt");
    r.x_label = QStringLiteral("SiO2");
    r.y_label = QStringLiteral("K2O");
    r.slope = slope;
    r.intercept = intercept;
    r.r_squared = r2;
    r.sample_count = n;
    r.available = true;
    return r;
}

}  // namespace

TEST(RegressionResultTest, EquationText)
{
    // The sign of the intercept becomes the operator, written as U+2212 before the absolute value,
    // so -5.5 reads "− 5.5" and not "+ -5.5". A negative slope keeps an ordinary hyphen, as the
    // first table row below shows.
    EXPECT_EQ(result_with(0.5, -5.5, 0.9, 12).equation(),
              QStringLiteral("K2O = 0.5\u00b7SiO2 \u2212 5.5; R\u00b2 = 0.9; n = 12"));
    auto logged = result_with(0.5, -5.5, 0.9, 12);
    logged.x_label = QStringLiteral("Nb/Yb");
    logged.y_label = QStringLiteral("Th/Yb");
    // The log flags only wrap the labels in log10(...). The coefficients stay as they are, since
    // they already belong to the fit of the logged values.
    logged.x_log = logged.y_log = true;
    EXPECT_EQ(logged.equation(),
              QStringLiteral("log10(Th/Yb) = 0.5\u00b7log10(Nb/Yb) \u2212 5.5; R\u00b2 = 0.9; n = 12"));

    struct Case {
        double slope, intercept, r2;
        const char* expected;
    };
    // Numbers are printed with five significant digits: 123456.7 becomes 1.2346e+05 and an R² of
    // 0.999996 rounds to 1. An intercept of -0.0 must print as "+ 0", so its sign bit may not
    // choose the minus sign.
    const Case cases[] = {
        {-2, 1, 1, "K2O = -2\u00b7SiO2 + 1; R\u00b2 = 1; n = 3"},
        {3.0, 0.0, 0.25, "K2O = 3\u00b7SiO2 + 0; R\u00b2 = 0.25; n = 3"},
        {3.0, -0.0, 0.25, "K2O = 3\u00b7SiO2 + 0; R\u00b2 = 0.25; n = 3"},
        {1e6, 123456.7, 0.999996, "K2O = 1e+06\u00b7SiO2 + 1.2346e+05; R\u00b2 = 1; n = 3"},
        {0.000123456, -0.00001, 0.5, "K2O = 0.00012346\u00b7SiO2 \u2212 1e-05; R\u00b2 = 0.5; n = 3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(result_with(c.slope, c.intercept, c.r2, 3).equation(), QString::fromUtf8(c.expected));

    // Either condition alone is enough to withhold the equation: the available flag being off with
    // all numbers present, or the flag being on while R² is missing.
    RegressionResult none = result_with(1, 1, 1, 2);
    none.available = false;
    EXPECT_EQ(none.equation(), QStringLiteral("no disponible"));
    none = result_with(1, 1, 1, 2);
    none.r_squared.reset();
    EXPECT_EQ(none.equation(), QStringLiteral("no disponible"));
}

TEST(RegressionResultTest, SummaryNamesPanelAndCategory)
{
    // The panel name starts out empty and is then left out together with its dash; once it is set
    // it comes before the category.
    auto r = result_with(2, 1, 1, 3);
    EXPECT_EQ(r.summary(), QStringLiteral("Basalt: ") + r.equation());
    r.panel_name = QStringLiteral("Harker");
    r.group_name = QStringLiteral("A");
    EXPECT_EQ(r.summary(), QStringLiteral("Harker \u2014 A: ") + r.equation());
}

// ---------------------------------------------------------------------------
// Styles

TEST(RegressionStyleTest, EntryValuesAndInheritedColours)
{
    GroupStyleMap map;
    map.insert_or_assign(QStringLiteral("Basalt"), group_style(QStringLiteral("Basalt"), 0, QStringLiteral("#00ff00")));
    const PlainGroupStyles styles(map);

    // Without an entry of its own a category is visible, 2.0 wide and takes the marker colour of
    // its group.
    EXPECT_EQ(regression_style(nullptr, QStringLiteral("Basalt"), &styles),
              (RegressionStyle{true, QStringLiteral("#00ff00"), 2.0}));
    // When no group colour can be found, the category named "Samples" gets blue and any other name
    // gets red. A category missing from the map is treated like one with no map at all.
    EXPECT_EQ(regression_style(nullptr, QStringLiteral("Samples"), nullptr).color, QStringLiteral("#2563eb"));
    EXPECT_EQ(regression_style(nullptr, QStringLiteral("Dacite"), &styles).color, QStringLiteral("#dc2626"));

    struct Case {
        const char* entry;
        RegressionStyle expected;
    };
    // A bad value in an entry falls back field by field and never discards the rest. Visibility
    // follows truthiness, so null hides the line while the non-empty string "false" shows it. An
    // empty colour inherits the group's. Widths are held between 0.1 and 20, numeric text is
    // accepted with spaces around it, and text that is no number gives 2.0. The text "nan" does
    // parse, and ends at the upper limit of 20.
    const Case cases[] = {
        {R"({"visible": false, "color": "#123456", "line_width": 3})", {false, "#123456", 3.0}},
        {R"({"visible": null, "color": ""})", {false, "#00ff00", 2.0}},
        {R"({"visible": "false"})", {true, "#00ff00", 2.0}},
        {R"({"line_width": 50})", {true, "#00ff00", 20.0}},
        {R"({"line_width": 0})", {true, "#00ff00", 0.1}},
        {R"({"line_width": " 3.5 "})", {true, "#00ff00", 3.5}},
        {R"({"line_width": "thick"})", {true, "#00ff00", 2.0}},
        {R"({"line_width": null})", {true, "#00ff00", 2.0}},
        {R"({"line_width": [1]})", {true, "#00ff00", 2.0}},
        {R"({"line_width": "nan"})", {true, "#00ff00", 20.0}},
        {R"("not a record")", {true, "#00ff00", 2.0}},
    };
    for (const Case& c : cases) {
        // The parsed entry must live in a variable, because regression_style is given a pointer to
        // it.
        const Record entry = Record::parse(c.entry);
        EXPECT_EQ(regression_style(&entry, QStringLiteral("Basalt"), &styles), c.expected) << c.entry;
    }
}

// ---------------------------------------------------------------------------
// Lines and results

namespace {

SamplePtr sample(const QString& group)
{
    auto s = std::make_shared<Sample>();
    s->name = group + QStringLiteral(" sample");
    s->group = group;
    return s;
}

// Stands in for the mapping from data to scene, so the scene coordinates of a line equal its data
// coordinates.
Point identity(const Point& p) { return p; }

// Owns the inputs of one call. Observations refer to samples by raw pointer, so a sample must stay
// in the samples vector for as long as its observations are used.
struct Fixture {
    std::vector<SamplePtr> samples;
    std::vector<RegressionObservation> observations;
    RegressionStyleMap styles;

    // Each call makes a new sample, even for a group already present. Calling it twice with "A"
    // therefore gives one category spread over two samples, and an empty point list gives a
    // category without observations.
    void add(const QString& group, const Pairs& points)
    {
        auto s = sample(group);
        samples.push_back(s);
        for (const auto& [x, y] : points) observations.push_back({s.get(), x, y});
    }

    // Reads the current members on each call, so a test can change styles between two runs and
    // compare the results. The designated initialisers have to follow the declaration order of the
    // fields.
    RegressionLines run(bool enabled = true, const GroupStyleSource* group_styles = nullptr,
                        std::optional<Rect> bounds = std::nullopt, bool x_log = false)
    {
        return build_regression_lines({.settings = {.enabled = enabled, .styles = &styles},
                                       .samples = samples,
                                       .observations = observations,
                                       .group_styles = group_styles,
                                       .x_label = QStringLiteral("x"),
                                       .y_label = QStringLiteral("y"),
                                       .data_to_scene = identity,
                                       .x_log = x_log,
                                       .scene_bounds = bounds});
    }
};

}  // namespace

TEST(BuildRegressionLinesTest, EmptyAndUnavailableCategories)
{
    Fixture empty;
    const auto none = empty.run();
    EXPECT_TRUE(none.lines.empty());
    EXPECT_TRUE(none.results.empty());

    Fixture f;
    // A category exists because a sample has it, not because it has observations: A gets a result
    // with count 0. B has two points, one short of a fit, so its count is 2 but its slope stays
    // empty.
    f.add(QStringLiteral("A"), {});
    f.add(QStringLiteral("B"), {{1, 1}, {2, 2}});
    const auto out = f.run();
    EXPECT_TRUE(out.lines.empty());
    ASSERT_EQ(out.results.size(), 2u);
    EXPECT_EQ(out.results[0].sample_count, 0);
    EXPECT_FALSE(out.results[0].available);
    EXPECT_EQ(out.results[1].sample_count, 2);
    EXPECT_FALSE(out.results[1].available);
    EXPECT_FALSE(out.results[1].slope.has_value());
    EXPECT_EQ(out.results[1].summary(), QStringLiteral("B: no disponible"));
}

TEST(BuildRegressionLinesTest, FitsPerCategoryAndDrawsOverTheCategoryExtent)
{
    Fixture f;
    f.add(QStringLiteral("A"), {{1, 3}, {2, 5}});
    // The second sample of A adds (3, 7) to the points of the first; the NaN pair is left out of
    // the count as well as the fit, which gives 3.
    f.add(QStringLiteral("A"), {{3, 7}, {nan_value, 1}});
    f.add(QStringLiteral("B"), {{0, 0}, {10, -10}, {5, -5}});
    const auto out = f.run();
    ASSERT_EQ(out.results.size(), 2u);
    EXPECT_EQ(out.results[0].group_name, QStringLiteral("A"));
    EXPECT_EQ(out.results[0].sample_count, 3);
    EXPECT_EQ(out.results[0].slope, 2.0);
    EXPECT_EQ(out.results[0].color, QStringLiteral("#dc2626"));
    ASSERT_EQ(out.lines.size(), 2u);
    EXPECT_EQ(out.lines[0], (RenderLine{.kind = QStringLiteral("linear_regression"),
                                        .start = {1, 3},
                                        .end = {3, 7},
                                        .color = QStringLiteral("#dc2626"),
                                        .width = 2.0}));
    EXPECT_EQ(out.lines[1].start, (Point{0, 0}));
    // B's last observation is x = 5, but the line runs to the largest x, 10, where the fit -x
    // gives -10.
    EXPECT_EQ(out.lines[1].end, (Point{10, -10}));

    // Switch off: results keep the fit, no lines.
    const auto off = f.run(false);
    EXPECT_TRUE(off.lines.empty());
    EXPECT_EQ(off.results[0].slope, 2.0);
    EXPECT_EQ(off.results[0].r_squared, 1.0);

    // A hidden category keeps its full result but draws nothing.
    f.styles.insert_or_assign(QStringLiteral("A"), Record{{"visible", false}, {"line_width", 4}});
    const auto hidden = f.run();
    ASSERT_EQ(hidden.lines.size(), 1u);
    EXPECT_EQ(hidden.lines[0].start, (Point{0, 0}));
    EXPECT_FALSE(hidden.results[0].visible);
    EXPECT_EQ(hidden.results[0].line_width, 4.0);
    EXPECT_EQ(hidden.results[0].slope, 2.0);
}

TEST(BuildRegressionLinesTest, ClipsToTheSceneBounds)
{
    Fixture f;
    f.add(QStringLiteral("A"), {{1, 3}, {2, 5}, {3, 7}});
    f.add(QStringLiteral("B"), {{100, 100}, {101, 101}, {102, 102}});
    // A's line y = 2x + 1 would run to (3, 7) but is cut at the right edge x = 2, where y = 5. B
    // lies wholly outside and loses its line, yet its fit remains available.
    const auto out = f.run(true, nullptr, Rect{0, 0, 2, 20});
    ASSERT_EQ(out.lines.size(), 1u);
    EXPECT_EQ(out.lines[0].start, (Point{1, 3}));
    EXPECT_EQ(out.lines[0].end, (Point{2, 5}));
    EXPECT_EQ(out.results.size(), 2u);
    EXPECT_TRUE(out.results[1].available);
}

TEST(BuildRegressionLinesTest, LogarithmicAxisFitsLogValues)
{
    Fixture f;
    // The point at x = 0 has no logarithm and is dropped. The others become (0, 1), (1, 2) and (2,
    // 3), so slope and intercept are both 1. The line's ends are turned back into data units, 10^0
    // = 1 and 10^2 = 100, and are compared within a few ulps because of the logarithm and power.
    f.add(QStringLiteral("A"), {{0, 5}, {1, 1}, {10, 2}, {100, 3}});
    const auto out = f.run(true, nullptr, std::nullopt, true);
    ASSERT_EQ(out.results.size(), 1u);
    EXPECT_EQ(out.results[0].sample_count, 3);
    EXPECT_DOUBLE_EQ(*out.results[0].slope, 1.0);
    EXPECT_TRUE(out.results[0].equation().startsWith(QStringLiteral("y = 1\u00b7log10(x) + 1")));
    ASSERT_EQ(out.lines.size(), 1u);
    EXPECT_DOUBLE_EQ(out.lines[0].start.x, 1.0);
    EXPECT_DOUBLE_EQ(out.lines[0].end.x, 100.0);
}

TEST(BuildRegressionLinesTest, CategoryOrderAndDefaultCategory)
{
    GroupStyleMap map;
    map.insert_or_assign(QStringLiteral("Basalt"), group_style(QStringLiteral("Basalt"), 2));
    map.insert_or_assign(QStringLiteral("andesite"), group_style(QStringLiteral("andesite"), 1));
    const PlainGroupStyles styles(map);

    Fixture f;
    f.add(QStringLiteral("Dacite"), {});
    f.add(QStringLiteral("Basalt"), {});
    f.add(QStringLiteral("andesite"), {});
    // A group name of blanks only counts as no group and lands in the default category "Samples".
    f.add(QStringLiteral("   "), {});
    const auto names = [](const RegressionLines& out) {
        QStringList n;
        for (const auto& r : out.results) n << r.group_name;
        return n;
    };
    // With styles, their order values lead (andesite 1, Basalt 2) and categories without a style
    // follow.
    EXPECT_EQ(names(f.run(true, &styles)),
              (QStringList{"andesite", "Basalt", "Dacite", "Samples"}));
    // Without styles the names are sorted regardless of case. Plain code-point order would put
    // "andesite" last, as lower-case letters come after upper-case ones.
    EXPECT_EQ(names(f.run(true, nullptr)), (QStringList{"andesite", "Basalt", "Dacite", "Samples"}));

    const auto out = f.run(true, nullptr);
    EXPECT_EQ(out.results[3].color, QStringLiteral("#2563eb"));
    EXPECT_EQ(out.results[2].color, QStringLiteral("#dc2626"));
}

// A caller may hand over the categories it worked out, as texts or as indices into its
// list of names: either gives what working them out here gives, null samples skipped.
TEST(BuildRegressionLinesTest, GivenCategoriesAsTextsOrIndicesAgree)
{
    Fixture f;
    f.add(QStringLiteral("B"), {{1, 3}, {2, 5}});
    f.samples.push_back(nullptr);
    f.add(QStringLiteral("A"), {{0, 0}, {4, 8}});
    f.add(QStringLiteral("B"), {{3, 7}});
    f.add(QStringLiteral("A"), {{2, 4}, {6, 12}});
    const RegressionLines worked_out = f.run();
    const auto with = [&](std::span<const QString> texts, std::span<const std::uint32_t> indices,
                          std::span<const QString> names) {
        return build_regression_lines({.settings = {.enabled = true, .styles = &f.styles},
                                       .samples = f.samples,
                                       .observations = f.observations,
                                       .sample_categories = texts,
                                       .sample_category_indices = indices,
                                       .category_names = names,
                                       .x_label = QStringLiteral("x"),
                                       .y_label = QStringLiteral("y"),
                                       .data_to_scene = [](const Point& p) { return p; }});
    };
    // Texts and indices run parallel to samples, so the null sample needs a place of its own too.
    // Its index 7 lies outside the two names and must not matter, because null samples are
    // skipped.
    const std::vector<QString> texts{QStringLiteral("B"), QString(), QStringLiteral("A"), QStringLiteral("B"),
                                     QStringLiteral("A")};
    const std::vector<QString> names{QStringLiteral("B"), QStringLiteral("A")};
    const std::vector<std::uint32_t> indices{0, 7, 1, 0, 1};
    for (const RegressionLines& given : {with(texts, {}, {}), with({}, indices, names)}) {
        ASSERT_EQ(given.results.size(), 2u);
        EXPECT_EQ(given.lines, worked_out.lines);
        for (std::size_t i = 0; i < given.results.size(); ++i) {
            EXPECT_EQ(given.results[i].group_name, worked_out.results[i].group_name);
            EXPECT_EQ(given.results[i].sample_count, worked_out.results[i].sample_count);
            EXPECT_EQ(given.results[i].slope, worked_out.results[i].slope);
        }
    }
}

// Enough points that the categories are fitted side by side: each category's fit is
// the fit of its own points in the observations' order, whatever the others hold,
// with points that are not finite (or not positive on a log axis) left out.
TEST(BuildRegressionLinesTest, ManyPointsFitEachCategoryAsItsOwnPointsAlone)
{
    const QStringList groups{QStringLiteral("G3"), QStringLiteral("G1"), QStringLiteral("G2"), QStringLiteral("Lone")};
    for (const bool x_log : {false, true}) {
        Fixture f;
        std::vector<Pairs> own(groups.size());
        for (const QString& group : groups) f.samples.push_back(sample(group));
        for (int i = 0; i < 120001; ++i) {
            // The last group gets two points only: no fit.
            const std::size_t g = i < 2 ? 3 : static_cast<std::size_t>(i % 3);
            // Every 7th x is negative, every 11th x is NaN and every 13th y is infinite, so the
            // filters are hit in all large categories. For example i = 8 gives g = 2, x = 1 + 8 *
            // 0.37 = 3.96 and y = 4 * 3.96 + sin(0.8), about 16.56. Observation 0 is NaN, which
            // leaves "Lone" with a single usable pair.
            const double x = (i % 7 == 0 ? -1.0 : 1.0) * (1.0 + (i % 101) * 0.37) + (i % 11 == 0 ? nan_value : 0.0);
            const double y = (2.0 + static_cast<double>(g)) * x + std::sin(i * 0.1) + (i % 13 == 0 ? inf : 0.0);
            f.observations.push_back({f.samples[g].get(), x, y});
            // Repeats the filter and the log transform under test. The pairs are added in
            // observation order so that the sums round alike and the doubles below can be compared
            // exactly.
            if (std::isfinite(x) && std::isfinite(y) && (!x_log || x > 0.0))
                own[g].emplace_back(x_log ? std::log10(x) : x, y);
        }
        const RegressionLines out = f.run(true, nullptr, std::nullopt, x_log);
        ASSERT_EQ(out.results.size(), groups.size());
        for (const RegressionResult& result : out.results) {
            // indexOf gives -1 for an unknown name, which the cast turns into a huge value, so the
            // range check below catches it before own is indexed.
            const std::size_t g = static_cast<std::size_t>(groups.indexOf(result.group_name));
            ASSERT_LT(g, own.size()) << result.group_name.toStdString();
            const std::optional<LeastSquaresFit> expected = fit(own[g]);
            EXPECT_EQ(result.sample_count, static_cast<int>(own[g].size()));
            EXPECT_EQ(result.available, expected.has_value());
            // Comparing optionals checks both sides at once: equal numbers where a fit exists, and
            // no number at all where it does not.
            EXPECT_EQ(result.slope, expected ? std::optional<double>(expected->slope) : std::nullopt);
            EXPECT_EQ(result.intercept, expected ? std::optional<double>(expected->intercept) : std::nullopt);
            EXPECT_EQ(result.r_squared, expected ? std::optional<double>(expected->r_squared) : std::nullopt);
        }
        EXPECT_EQ(out.lines.size(), 3u);
    }
}

// A page's observations leave out the samples it cannot place, a few at a time or a
// long run of them, and may come back to an earlier sample: each observation joins its
// own sample's category all the same.
TEST(BuildRegressionLinesTest, ObservationsThatLeaveSamplesOutJoinTheirSamplesCategories)
{
    const QStringList groups{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    Fixture f;
    std::vector<Pairs> own(groups.size());
    for (int i = 0; i < 400; ++i) f.samples.push_back(sample(groups[i % 3]));
    // Records the same pair in the observations and in the reference list of its category, so the
    // two cannot drift apart in content or order.
    const auto observe = [&](int i) {
        const double x = 1.0 + i * 0.5;
        const double y = (1.0 + i % 3) * x + (i % 5) * 0.01;
        f.observations.push_back({f.samples[static_cast<std::size_t>(i)].get(), x, y});
        own[static_cast<std::size_t>(i % 3)].emplace_back(x, y);
    };
    for (int i = 0; i < 400; ++i)
        if (i % 7 != 0 && (i < 150 || i >= 300)) observe(i);
    // Sample 4 was already observed, so its pair counts twice in B, both here and in the
    // reference. Sample 200 falls in the skipped run from 150 to 299 and is seen for the first
    // time, after sample 399, in C.
    observe(4);
    observe(200);
    const RegressionLines out = f.run();
    ASSERT_EQ(out.results.size(), groups.size());
    for (const RegressionResult& result : out.results) {
        const std::size_t g = static_cast<std::size_t>(groups.indexOf(result.group_name));
        ASSERT_LT(g, own.size());
        const std::optional<LeastSquaresFit> expected = fit(own[g]);
        ASSERT_TRUE(expected.has_value());
        EXPECT_EQ(result.sample_count, static_cast<int>(own[g].size()));
        EXPECT_EQ(result.slope, expected->slope);
        EXPECT_EQ(result.intercept, expected->intercept);
    }
}

TEST(BuildRegressionLinesTest, ObservationsOfUnknownCategoriesAreIgnored)
{
    Fixture f;
    f.add(QStringLiteral("A"), {{1, 1}, {2, 2}, {3, 3}});
    // The stranger is not among the fixture's samples, so its category Z gets no result and its
    // point must not slip into A, whose count stays 3. The local pointer keeps it alive during the
    // run.
    auto stranger = sample(QStringLiteral("Z"));
    f.observations.push_back({stranger.get(), 4, 4});
    const auto out = f.run();
    ASSERT_EQ(out.results.size(), 1u);
    EXPECT_EQ(out.results[0].sample_count, 3);
}

TEST(BuildRegressionLinesTest, ReadsTheDiagramsSwitchAndStyles)
{
    Diagram diagram({.id = QStringLiteral("d"), .diagram_type = QStringLiteral("GENERIC_XY")});
    diagram.linear_regression_styles.insert_or_assign(QStringLiteral("A"), Record{{"color", "#abcdef"}});
    diagram.linear_regression_styles.insert_or_assign(QStringLiteral("B"), Record("not a record"));
    EXPECT_EQ(regression_style(diagram, QStringLiteral("A"), nullptr).color, QStringLiteral("#abcdef"));
    EXPECT_EQ(regression_style(diagram, QStringLiteral("B"), nullptr).color, QStringLiteral("#dc2626"));

    Fixture f;
    f.add(QStringLiteral("A"), {{1, 1}, {2, 2}, {3, 3}});
    // Fetches the settings from the diagram on each call, so the switch changed between the two
    // calls takes effect. It is off in a new diagram, hence no lines at first.
    const auto run = [&] {
        return build_regression_lines({.settings = regression_settings(diagram),
                                       .samples = f.samples,
                                       .observations = f.observations,
                                       .data_to_scene = identity});
    };
    EXPECT_TRUE(run().lines.empty());
    diagram.linear_regression_enabled = true;
    const auto out = run();
    ASSERT_EQ(out.lines.size(), 1u);
    EXPECT_EQ(out.lines[0].color, QStringLiteral("#abcdef"));
}

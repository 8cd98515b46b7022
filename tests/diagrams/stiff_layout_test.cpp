#include <gtest/gtest.h>

#include "diagrams/stiff_layout.h"

#include <cmath>

using namespace varonite;
using namespace varonite::detail;

namespace {

SamplePtr water(const QString& name, double sodium = 22.98976928, const QString& id = {})
{
    Sample s;
    s.name = name;
    if (!id.isEmpty()) s.sample_id = id;
    s.chemistry = {{"Ca", 40.078}, {"Mg", 24.305}, {"Cl", 35.45}, {"SO4", 96.06}, {"HCO3", 61.0168}};
    if (!std::isnan(sodium)) s.chemistry.insert_or_assign("Na", sodium);
    return make_sample(std::move(s));
}

QStringList names(const StiffSelection& selection)
{
    QStringList out;
    for (const StiffPair& pair : selection.pairs) out << pair.sample->name;
    return out;
}

void expect_rect(const Rect& actual, const Rect& expected)
{
    EXPECT_NEAR(actual.left, expected.left, 1e-9);
    EXPECT_NEAR(actual.top, expected.top, 1e-9);
    EXPECT_NEAR(actual.right, expected.right, 1e-9);
    EXPECT_NEAR(actual.bottom, expected.bottom, 1e-9);
}

}  // namespace

TEST(StiffSelection, OrderLimitAndWarnings)
{
    EXPECT_TRUE(stiff_selected_analyses({}, {}).pairs.empty());
    EXPECT_TRUE(stiff_selected_analyses({}, {}).warnings.isEmpty());

    // Unusable samples give only their warnings.
    const std::vector<SamplePtr> bad = {water("B1", std::nan("")), water("B2", -1.0)};
    const StiffSelection none = stiff_selected_analyses(bad, {});
    EXPECT_TRUE(none.pairs.empty());
    EXPECT_EQ(none.warnings, (QStringList{"Sample B1 omitted from Stiff: missing Na (Na).",
                                          "Sample B2 omitted from Stiff: negative Na (Na)."}));

    std::vector<SamplePtr> thirteen;
    for (int i = 1; i <= 13; ++i) thirteen.push_back(water(QStringLiteral("W%1").arg(i)));
    thirteen.insert(thirteen.begin() + 1, water("Bad", std::nan("")));
    StiffConfig twelve;
    twelve.max_panels = 12;
    const StiffSelection limited = stiff_selected_analyses(thirteen, twelve);
    EXPECT_EQ(limited.pairs.size(), 12u);
    EXPECT_EQ(limited.pairs.back().sample->name, "W12");
    EXPECT_EQ(limited.warnings,
              (QStringList{"Sample Bad omitted from Stiff: missing Na (Na).",
                           "Stiff displays 12 of 13 valid samples; select visible samples or increase the panel limit."}));

    for (const auto& [max_panels, shown] : {std::pair{0, 1}, {-3, 1}, {20, 12}, {9, 9}}) {
        StiffConfig c;
        c.max_panels = max_panels;
        EXPECT_EQ(stiff_selected_analyses(thirteen, c).pairs.size(), static_cast<std::size_t>(shown)) << max_panels;
    }
}

TEST(StiffSelection, SelectedIdsAndSharedIds)
{
    const std::vector<SamplePtr> samples = {water("A", 22.98976928, "a"), water("B", 22.98976928, "b"),
                                            water("A2", 2 * 22.98976928, "a")};
    // Without a choice: sample order, every sample of a shared id giving the last pair.
    EXPECT_EQ(names(stiff_selected_analyses(samples, {})), (QStringList{"A2", "B", "A2"}));

    StiffConfig chosen;
    chosen.selected_sample_ids = {"b", "ghost", "a", "b"};
    const StiffSelection s = stiff_selected_analyses(samples, chosen);
    EXPECT_EQ(names(s), (QStringList{"B", "A2", "B"}));
    EXPECT_EQ(s.pairs[1].analysis.na_k, 2.0);

    // Chosen ids that are all unusable give no pairs, though other samples are usable.
    chosen.selected_sample_ids = {"ghost"};
    EXPECT_TRUE(stiff_selected_analyses(samples, chosen).pairs.empty());

    // An unusable sample whose id a usable one shares takes that one's panel, and counts
    // among the samples the limit leaves out; each id counts once as valid.
    const std::vector<SamplePtr> shared = {water("A", 22.98976928, "a"), water("Bad", std::nan(""), "a"),
                                           water("B", 22.98976928, "b"), water("C", 22.98976928, "c")};
    StiffConfig two;
    two.max_panels = 2;
    const StiffSelection limited = stiff_selected_analyses(shared, two);
    EXPECT_EQ(names(limited), (QStringList{"A", "A"}));
    EXPECT_EQ(limited.valid_samples, 3u);
    EXPECT_EQ(limited.warnings,
              (QStringList{"Sample Bad omitted from Stiff: missing Na (Na).",
                           "Stiff displays 2 of 4 valid samples; select visible samples or increase the panel limit."}));
}

TEST(StiffPanels, Rectangles)
{
    EXPECT_TRUE(stiff_panel_rectangles(1080, 720, 0, 3).empty());
    EXPECT_TRUE(stiff_panel_rectangles(1080, 720, -2, 3).empty());

    auto nine = stiff_panel_rectangles(1080, 720, 9, 3);
    ASSERT_EQ(nine.size(), 9u);
    expect_rect(nine.front(), {34.56, 32.4, 34.56 + 294.29333333333335, 32.4 + 179.73333333333335});
    expect_rect(nine.back(), {751.1466666666667, 507.8666666666667, 1045.44, 687.6});

    auto four = stiff_panel_rectangles(1080, 720, 4, 3);
    expect_rect(four[3], {34.56, 389.0, 328.85333333333335, 687.6});
    EXPECT_NEAR(four[0].height(), 298.6, 1e-9);

    // One panel fills the canvas between the margins.
    expect_rect(stiff_panel_rectangles(1080, 720, 1, 3)[0], {34.56, 32.4, 1045.44, 687.6});

    // Ten requested columns give four; the fifth panel starts the second row.
    auto five = stiff_panel_rectangles(1080, 720, 5, 10);
    EXPECT_EQ(five[4].left, five[0].left);
    EXPECT_GT(five[4].top, five[3].top);
    EXPECT_EQ(five[3].top, five[0].top);
    // No or negative columns give one.
    EXPECT_EQ(stiff_panel_rectangles(1080, 720, 2, 0)[1].left, stiff_panel_rectangles(1080, 720, 2, 0)[0].left);

    // The smallest figure: least panel sizes, the grid running past the canvas.
    auto small = stiff_panel_rectangles(288, 216, 12, 4);
    for (const Rect& r : small) {
        EXPECT_EQ(r.width(), 40.0);
        EXPECT_EQ(r.height(), 55.0);
    }
    expect_rect(small.back(), {336.0, 256.0, 376.0, 311.0});

    expect_rect(*panel_extent(nine), {34.56, 32.4, 1045.44, 687.6});
    EXPECT_FALSE(panel_extent({}));
}

TEST(StiffPanels, FillAndNumbers)
{
    Sample s;
    s.sample_id = "s1";
    StiffConfig c;
    EXPECT_EQ(stiff_sample_fill(s, c, 0.55, GroupStyleMap{}).second, 0.55);
    s.set_marker_style(std::nullopt, "#FF0000");
    EXPECT_EQ(stiff_sample_fill(s, c, 0.55, GroupStyleMap{}).first, "#ff0000");

    c.sample_fill_colors.insert_or_assign("s1", "#00ff00");
    c.sample_fill_opacities.insert_or_assign("s1", 1.7);
    EXPECT_EQ(stiff_sample_fill(s, c, 0.55, GroupStyleMap{}), (std::pair<QString, double>{"#00ff00", 1.0}));
    c.sample_fill_opacities.insert_or_assign("s1", -0.2);
    EXPECT_EQ(stiff_sample_fill(s, c, 0.55, GroupStyleMap{}).second, 0.0);
    // An unusable override gives the default colour, not the inherited one.
    c.sample_fill_colors.insert_or_assign("s1", "not a colour");
    EXPECT_EQ(stiff_sample_fill(s, c, 0.55, GroupStyleMap{}).first, DEFAULT_MARKER_COLOR);

    const std::pair<double, const char*> numbers[] = {
        {0.0, "0"},      {0.5, "0.5"},   {1.0, "1"},       {2.25, "2.25"}, {10.0, "10.0"}, {12.34, "12.3"},
        {100.0, "100"},  {1234.56, "1235"}, {150.5, "150"}, {0.004, "0"},  {99.95, "100.0"}, {9.999, "10"},
        {-2.5, "-2.5"},
    };
    for (const auto& [value, text] : numbers) EXPECT_EQ(stiff_format_value(value), text) << value;
}

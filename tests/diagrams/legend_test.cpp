/*
 * Checks the legend's settings, row heights, column layout and width measurement against worked
 * numbers. Small builders make entry rows and group headers, each test passes them with a style to
 * the layout code, and the resulting columns are read back as label lists, widths, offsets and
 * heights. Most expected sizes build on the default style: 13.5 for a row, 8 between rows and 12
 * of padding on each side. Sizes are compared exactly, so a change in rounding or in the order of
 * additions can fail a test even when the drawing looks the same.
 */
#include "core/diagram/diagram_style.h"
#include "core/errors.h"
#include "diagrams/legend_rendering.h"
#include "diagrams/text_metrics.h"

#include <gtest/gtest.h>

#include <cmath>

namespace varonite {
namespace {

// Leaving the group out matters: a list in which no row names a group is laid out by its headers'
// positions, while a single named group switches the whole list to explicit grouping.
RenderLegendEntry row(const QString& label, std::optional<QString> group = std::nullopt, bool draw_line = false)
{
    RenderLegendEntry entry;
    entry.label = label;
    entry.fill_color = QStringLiteral("#dc2626");
    entry.edge_color = QStringLiteral("#000000");
    entry.shape = QStringLiteral("square");
    entry.draw_line = draw_line;
    entry.supergroup_label = std::move(group);
    return entry;
}

RenderLegendEntry header(const QString& label)
{
    return RenderLegendEntry::header(label);
}

QStringList labels(const std::vector<RenderLegendEntry>& rows)
{
    QStringList out;
    // Headers come back in brackets, so one list comparison checks order, grouping and repeated
    // headers together.
    for (const auto& r : rows) out << (r.is_header() ? QStringLiteral("[") + r.label + QStringLiteral("]") : r.label);
    return out;
}

TEST(LegendSettings, NormalisersClampAfterConverting)
{
    // Scale and spacing are held to 0.5 to 2.5 and the box width to 0.1 to 3.0. Text is converted
    // first, surrounding blanks allowed. NaN compares false with both bounds, and the expected
    // result for it is the upper one, not an error.
    EXPECT_EQ(normalized_legend_scale(0.2), 0.5);
    EXPECT_EQ(normalized_legend_scale(Record(3)), 2.5);
    EXPECT_EQ(normalized_legend_scale(Record(" 1.25 ")), 1.25);
    EXPECT_EQ(normalized_legend_scale(NAN), 2.5);
    EXPECT_EQ(normalized_legend_scale(-INFINITY), 0.5);
    EXPECT_EQ(normalized_legend_spacing(INFINITY), 2.5);
    EXPECT_EQ(normalized_legend_box_width_scale(5.0), 3.0);
    EXPECT_EQ(normalized_legend_box_width_scale(0.05), 0.1);
    EXPECT_THROW(normalized_legend_scale(Record()), WrongTypeError);
    EXPECT_THROW(normalized_legend_spacing(Record("wide")), InvalidValueError);

    // Numbers are cut toward zero and then held to 1 to 20, so 2.9 gives 2 and -3.7 gives 1. A
    // value as large as 1e30 must still reach the clamp without overflowing an int. Text has to be
    // a whole number already, and NaN and infinity fail with different errors.
    EXPECT_EQ(normalized_legend_columns(0.0), 1);
    EXPECT_EQ(normalized_legend_columns(Record(25)), 20);
    EXPECT_EQ(normalized_legend_columns(2.9), 2);
    EXPECT_EQ(normalized_legend_columns(-3.7), 1);
    EXPECT_EQ(normalized_legend_columns(1e30), 20);
    EXPECT_EQ(normalized_legend_columns(Record("3")), 3);
    EXPECT_THROW(normalized_legend_columns(Record("2.5")), InvalidValueError);
    EXPECT_THROW(normalized_legend_columns(NAN), InvalidValueError);
    EXPECT_THROW(normalized_legend_columns(Record(INFINITY)), OverflowError);
}

TEST(LegendSettings, RowHeight)
{
    DiagramStyle style;
    style.legend_header_font_size = 12.0;
    // A row is 1.5 times its font size high, 12 giving 18, unless the marker needs more: below,
    // font 4 asks for 6 but marker size 10 asks for 20, and the larger wins.
    EXPECT_EQ(legend_row_height(header("H"), style), 18.0);
    EXPECT_EQ(legend_row_height(row("a"), style), 13.5);
    style.legend_font_size = 4.0;
    style.legend_marker_size = 10.0;
    EXPECT_EQ(legend_row_height(row("a"), style), 20.0);
}

TEST(LegendLayout, EmptyAndHeaderOnly)
{
    const DiagramStyle style;
    // A header with no entries is dropped, so both lists give the same legend: one empty column,
    // never zero columns, with room kept for a single row (13.5 + 24 = 37.5).
    for (const auto& entries : {std::vector<RenderLegendEntry>{}, std::vector<RenderLegendEntry>{header("H")}}) {
        const LegendLayout layout = legend_layout(entries, style);
        ASSERT_EQ(layout.columns.size(), 1u);
        EXPECT_TRUE(layout.columns[0].entries.empty());
        EXPECT_EQ(layout.columns[0].width, 0.0);
        EXPECT_EQ(layout.columns[0].content_height, 0.0);
        EXPECT_EQ(layout.natural_width, 24.0);
        EXPECT_EQ(layout.height, 37.5);
    }
}

TEST(LegendLayout, BalancedPlainColumns)
{
    const std::vector<RenderLegendEntry> abcd{row("A"), row("B"), row("C"), row("D")};
    // The column widths below rest on this estimate: 6.96 of text plus 20 for the marker and its
    // gap makes 26.96.
    EXPECT_EQ(estimated_text_width(u"A", 9.0), 6.959999999999999);
    struct Case {
        const char* name;
        int columns;
        double scale;
        bool line_on_a;
        QStringList shown;
        std::vector<double> widths;
        std::vector<double> offsets;
        double natural_width;
        double height;
    };
    // The second column starts at 26.96 + 24 = 50.96, and the full width is 50.96 + 26.96 + 24 =
    // 101.92. Two rows and a gap make 35, plus 24 of padding 59. A line sample widens only its own
    // column, by 4. Scale 2 doubles text, gaps and padding alike.
    const Case cases[] = {
        {"two columns", 2, 1.0, false, {"A", "B", "C", "D"}, {26.96, 26.96}, {0.0, 50.96}, 101.92, 59.0},
        {"line sample", 2, 1.0, true, {"A", "B", "C", "D"}, {30.96, 26.96}, {0.0, 54.96}, 105.92, 59.0},
        {"scaled", 2, 2.0, false, {"A", "B", "C", "D"}, {53.92, 53.92}, {0.0, 101.92}, 203.84, 118.0},
    };
    for (const Case& c : cases) {
        DiagramStyle style;
        style.legend_columns = c.columns;
        style.legend_scale = c.scale;
        auto entries = abcd;
        entries[0].draw_line = c.line_on_a;
        const LegendLayout layout = legend_layout(entries, style);
        ASSERT_EQ(layout.columns.size(), 2u) << c.name;
        EXPECT_EQ(labels(layout.columns[0].entries), (QStringList{"A", "B"})) << c.name;
        EXPECT_EQ(labels(layout.columns[1].entries), (QStringList{"C", "D"})) << c.name;
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(layout.columns[i].width, c.widths[i]) << c.name;
            EXPECT_EQ(layout.columns[i].offset_x, c.offsets[i]) << c.name;
            EXPECT_EQ(layout.columns[i].content_height, 35.0 * c.scale) << c.name;
        }
        EXPECT_EQ(layout.natural_width, c.natural_width) << c.name;
        EXPECT_EQ(layout.height, c.height) << c.name;
    }
}

TEST(LegendLayout, TiesColumnLimitsAndGroups)
{
    DiagramStyle style;
    style.legend_columns = 2;
    // Without gaps, one row against two and two against one are equally uneven, 13.5 and 27, which
    // makes this a true tie.
    style.legend_entry_gap = 0.0;
    LegendLayout layout = legend_layout({row("A"), row("B"), row("C")}, style);
    EXPECT_EQ(labels(layout.columns[0].entries), (QStringList{"A"}));  // the tie goes to the shorter column
    EXPECT_EQ(labels(layout.columns[1].entries), (QStringList{"B", "C"}));

    style = DiagramStyle{};
    // Columns never outnumber entries: five asked for, three made, each taking 50.96 with its
    // padding.
    style.legend_columns = 5;
    layout = legend_layout({row("A"), row("B"), row("C")}, style);
    ASSERT_EQ(layout.columns.size(), 3u);
    EXPECT_EQ(layout.columns[2].offset_x, 101.92);
    EXPECT_EQ(layout.natural_width, 152.88);
    EXPECT_EQ(layout.height, 37.5);

    // Explicit groups: the header is repeated at the top of the continued column.
    style = DiagramStyle{};
    style.legend_columns = 2;
    // Breaking after b leaves two entries in each column. The second is 86 high: four rows of
    // 13.5, three gaps of 8, and 8 more above a header that follows other rows. Breaking after c
    // would give 78 and 35, so the layout expected here is not the one of least height.
    layout = legend_layout({header("Volcanic"), row("a", "Volcanic"), row("b", "Volcanic"), row("c", "Volcanic"),
                            header("Plutonic"), row("d", "Plutonic")},
                           style);
    ASSERT_EQ(layout.columns.size(), 2u);
    EXPECT_EQ(labels(layout.columns[0].entries), (QStringList{"[Volcanic]", "a", "b"}));
    EXPECT_EQ(labels(layout.columns[1].entries), (QStringList{"[Volcanic]", "c", "[Plutonic]", "d"}));
    EXPECT_EQ(layout.columns[0].content_height, 56.5);
    EXPECT_EQ(layout.columns[1].content_height, 86.0);
    EXPECT_EQ(layout.height, 110.0);

    // Legacy groups: rows join the nearest header above them.
    style = DiagramStyle{};
    layout = legend_layout({header("H1"), header("H2"), row("A")}, style);
    EXPECT_EQ(labels(layout.columns[0].entries), (QStringList{"[H2]", "A"}));
    // A row above the first header stays ungrouped at the top. The height is three rows, two gaps
    // and the extra 8 before H1.
    layout = legend_layout({row("A"), header("H1"), row("B")}, style);
    EXPECT_EQ(labels(layout.columns[0].entries), (QStringList{"A", "[H1]", "B"}));
    EXPECT_EQ(layout.height, 64.5 + 24.0);
    EXPECT_EQ(layout.columns[0].content_height, 64.5);

    // Explicit mode: a row without a group stays outside, even below a header.
    layout = legend_layout({header("X"), row("free"), row("x", "X")}, style);
    EXPECT_EQ(labels(layout.columns[0].entries), (QStringList{"free", "[X]", "x"}));

    // A group that returns is headed again; a label without a header row gets a new one.
    layout = legend_layout({row("a", "X"), row("b", "Y"), row("c", "X")}, style);
    EXPECT_EQ(labels(layout.columns[0].entries), (QStringList{"[X]", "a", "[Y]", "b", "[X]", "c"}));
    EXPECT_EQ(layout.columns[0].content_height, 137.0);
    // The header made for a missing one carries no swatch colour.
    EXPECT_FALSE(layout.columns[0].entries[0].fill_color);
}

TEST(LegendLayout, ColumnsNeverEndWithAHeaderAndHoldAnEntryEach)
{
    std::vector<RenderLegendEntry> entries;
    // Groups of 1, 2, 3 and 4 entries give 10 in total, which caps the column count and puts
    // breaks both inside groups and between them.
    for (int g = 0; g < 4; ++g) {
        const QString group = QStringLiteral("G%1").arg(g);
        entries.push_back(header(group));
        for (int i = 0; i <= g; ++i) entries.push_back(row(group + QString::number(i), group));
    }
    for (int columns = 1; columns <= 20; ++columns) {
        DiagramStyle style;
        style.legend_columns = columns;
        const LegendLayout layout = legend_layout(entries, style);
        EXPECT_EQ(layout.columns.size(), static_cast<size_t>(std::min(columns, 10)));
        size_t shown_entries = 0;
        for (const auto& column : layout.columns) {
            ASSERT_FALSE(column.entries.empty());
            EXPECT_FALSE(column.entries.back().is_header());
            // Headers may repeat across columns, so only entries are counted; the total shows that
            // none is lost or drawn twice.
            shown_entries += std::count_if(column.entries.begin(), column.entries.end(),
                                           [](const RenderLegendEntry& e) { return !e.is_header(); });
        }
        EXPECT_EQ(shown_entries, 10u);
    }
}

TEST(LegendLayout, ContentWidths)
{
    const std::vector<RenderLegendEntry> ab{row("A"), row("B")};
    const std::vector<RenderLegendEntry> cd{row("C"), row("D")};
    EXPECT_EQ(legend_columns_content_width({ab, cd}, 9.0, 4.0, 9.0, 12.0), 101.92);
    EXPECT_EQ(legend_columns_content_width({}, 9.0, 4.0, 9.0, 12.0), 24.0);
    EXPECT_EQ(legend_content_width(ab, 9.0, 4.0, 9.0, 12.0), 50.96);
    EXPECT_EQ(legend_content_width({}, 9.0, 4.0, 9.0, 12.0), 24.0);
    // Headers are drawn bold, so they are measured bold: a long header is as wide as
    // its bold text, not the narrower regular estimate.
    const QString title = QStringLiteral("Subalkaline volcanic rocks");
    // A column's width excludes padding, and a header adds no marker space to its text. The legend
    // width below adds 12 on each side, and it measures a lone header that the layout itself would
    // drop.
    EXPECT_EQ(legend_column_content_width({header(title), row("a", title)}, 9.0, 4.0, 9.0, 12.0),
              estimated_text_width(title, 9.0, true));
    EXPECT_EQ(legend_content_width({header(title)}, 9.0, 4.0, 9.0, 12.0),
              24.0 + estimated_text_width(title, 9.0, true));
}

}  // namespace
}  // namespace varonite

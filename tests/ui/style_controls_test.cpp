/*
 * Checks the spin box factories and the mapping between a page's controls and the common style
 * fields. The factories are judged by the text they show, which covers range, rounding and suffix
 * together. The mapping is then collected from a page object and written into a style, first for
 * one changed control and then for all of them, with untouched fields compared to a default style.
 */
#include "ui/kit/style_controls.h"

#include "core/diagram/diagram_style.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <memory>

namespace varonite {
namespace {

TEST(StyleSpinBoxes, RangesStepsAndShownValues)
{
    // Each row gives a factory, the value passed in, the text expected and the step. Line width
    // 7.0 is clamped to 5, 0.1 is raised to 0.25, and 1.234 is rounded to two decimals. Opacity is
    // given as a fraction and shown as a percentage: 0.85 becomes 85 %, while 1.7 would be 170 and
    // stops at 100 %.
    const struct {
        QDoubleSpinBox* (*factory)(double);
        double given;
        QString shown;
        double step;
    } cases[] = {
        {line_width_spin, 7.0, QStringLiteral("5"), 0.25},
        {line_width_spin, 0.1, QStringLiteral("0.25"), 0.25},
        {line_width_spin, 1.234, QStringLiteral("1.23"), 0.25},
        {marker_edge_width_spin, 0.05, QStringLiteral("0.1"), 0.1},
        {marker_edge_width_spin, 6.0, QStringLiteral("5"), 0.1},
        {marker_opacity_spin, 0.85, QStringLiteral("85 %"), 5.0},
        {marker_opacity_spin, 1.7, QStringLiteral("100 %"), 5.0},
        {marker_opacity_spin, -0.3, QStringLiteral("0 %"), 5.0},
        {legend_spacing_spin, 3.0, QStringLiteral("2.5"), 0.1},
        {legend_spacing_spin, 0.2, QStringLiteral("0.5"), 0.1},
    };
    for (const auto& c : cases) {
        std::unique_ptr<QDoubleSpinBox> spin(c.factory(c.given));
        EXPECT_EQ(spin->text(), c.shown) << c.given;
        EXPECT_DOUBLE_EQ(spin->singleStep(), c.step);
        // No parent is set, so the unique_ptr is the only owner; a parent would delete the box
        // too.
        EXPECT_EQ(spin->parent(), nullptr);
        EXPECT_TRUE(spin->toolTip().isEmpty());
    }
    // The column count stays within 1 to 20: 0 is raised to 1, 25 is cut to 20 and 3 passes
    // unchanged.
    for (const auto& [given, shown] : {std::pair{0, 1}, std::pair{25, 20}, std::pair{3, 3}}) {
        std::unique_ptr<QSpinBox> spin(legend_columns_spin(given));
        EXPECT_EQ(spin->value(), shown);
        EXPECT_EQ(spin->toolTip(), LEGEND_COLUMNS_TOOLTIP);
    }
}

// A page with some common-style controls under the usual names, one of another kind
// (an integer axis title size) and one under another name.
struct PageWithStyleRows {
    QCheckBox* show_legend_check = new QCheckBox();
    QSpinBox* axis_title_size_spin = new QSpinBox();
    // The `varonite::` prefix is needed because the member has the same name as the factory and
    // hides it inside the struct.
    QDoubleSpinBox* marker_opacity_spin = varonite::marker_opacity_spin(0.5);
    QSpinBox* legend_columns_spin = varonite::legend_columns_spin(2);
    QDoubleSpinBox* grid_width_spin = line_width_spin(1.0);
    ~PageWithStyleRows()
    {
        const std::initializer_list<QWidget*> widgets{show_legend_check, axis_title_size_spin, marker_opacity_spin,
                                                      legend_columns_spin, grid_width_spin};
        // The widgets are created without a parent, so the struct has to delete them itself.
        for (QWidget* widget : widgets) delete widget;
    }
};

TEST(CommonStyleControls, PageControlsAreFoundByNameAndKindAndWriteOnlyTheirFields)
{
    PageWithStyleRows page;
    // The grid box has a name the lookup does not know, so it is passed explicitly.
    const CommonStyleControls controls = page_common_style_controls(page, {.grid_line_width = page.grid_width_spin});
    EXPECT_EQ(controls.show_legend, page.show_legend_check);
    EXPECT_EQ(controls.axis_title_size, nullptr);  // an integer box is not taken for a decimal field
    EXPECT_EQ(controls.marker_opacity, page.marker_opacity_spin);
    EXPECT_EQ(controls.legend_columns, page.legend_columns_spin);
    EXPECT_EQ(controls.grid_line_width, page.grid_width_spin);
    EXPECT_EQ(controls.legend_scale, nullptr);

    // Set to the opposite of the default, so that a write is visible as a difference from
    // `before`.
    page.show_legend_check->setChecked(!DiagramStyle{}.show_legend);
    page.marker_opacity_spin->setValue(35.0);
    page.legend_columns_spin->setValue(4);
    page.grid_width_spin->setValue(2.5);
    const DiagramStyle before;
    DiagramStyle style = before;
    // Only the control that changed writes.
    write_common_style(style, controls, page.legend_columns_spin);
    EXPECT_EQ(style.legend_columns, 4);
    EXPECT_EQ(style.show_legend, before.show_legend);
    EXPECT_DOUBLE_EQ(style.marker_opacity, before.marker_opacity);
    EXPECT_DOUBLE_EQ(style.grid_line_width, before.grid_line_width);
    // Without a changed control every given control writes; fields without one keep their value.
    write_common_style(style, controls);
    EXPECT_NE(style.show_legend, before.show_legend);
    // The box holds 35 percent and the style a fraction, so the write divides by 100.
    EXPECT_DOUBLE_EQ(style.marker_opacity, 0.35);
    EXPECT_DOUBLE_EQ(style.grid_line_width, 2.5);
    EXPECT_DOUBLE_EQ(style.axis_title_font_size, before.axis_title_font_size);
    EXPECT_DOUBLE_EQ(style.legend_scale, before.legend_scale);
}

}  // namespace
}  // namespace varonite

#include "ui/style_controls.h"

#include <QDoubleSpinBox>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <memory>

namespace varonite {
namespace {

TEST(StyleSpinBoxes, RangesStepsAndShownValues)
{
    const struct {
        QDoubleSpinBox* (*factory)(double);
        double given;
        QString shown;
        double step;
    } cases[] = {
        {line_width_spin, 7.0, QStringLiteral("5.00"), 0.25},
        {line_width_spin, 0.1, QStringLiteral("0.25"), 0.25},
        {line_width_spin, 1.234, QStringLiteral("1.23"), 0.25},
        {marker_edge_width_spin, 0.05, QStringLiteral("0.10"), 0.1},
        {marker_edge_width_spin, 6.0, QStringLiteral("5.00"), 0.1},
        {marker_opacity_spin, 0.85, QStringLiteral("85 %"), 5.0},
        {marker_opacity_spin, 1.7, QStringLiteral("100 %"), 5.0},
        {marker_opacity_spin, -0.3, QStringLiteral("0 %"), 5.0},
        {legend_spacing_spin, 3.0, QStringLiteral("2.50"), 0.1},
        {legend_spacing_spin, 0.2, QStringLiteral("0.50"), 0.1},
    };
    for (const auto& c : cases) {
        std::unique_ptr<QDoubleSpinBox> spin(c.factory(c.given));
        EXPECT_EQ(spin->text(), c.shown) << c.given;
        EXPECT_DOUBLE_EQ(spin->singleStep(), c.step);
        EXPECT_EQ(spin->parent(), nullptr);
        EXPECT_TRUE(spin->toolTip().isEmpty());
    }
    for (const auto& [given, shown] : {std::pair{0, 1}, std::pair{25, 20}, std::pair{3, 3}}) {
        std::unique_ptr<QSpinBox> spin(legend_columns_spin(given));
        EXPECT_EQ(spin->value(), shown);
        EXPECT_EQ(spin->toolTip(), LEGEND_COLUMNS_TOOLTIP);
    }
}

}  // namespace
}  // namespace varonite

#include "ui/style_controls.h"

#include "core/diagram/diagram_style.h"

#include <QDoubleSpinBox>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

namespace varonite {

namespace {

QDoubleSpinBox* double_spin(double minimum, double maximum, double step, int decimals)
{
    auto* spin = new QDoubleSpinBox();
    spin->setRange(minimum, maximum);
    spin->setSingleStep(step);
    spin->setDecimals(decimals);
    return spin;
}

}  // namespace

QDoubleSpinBox* line_width_spin(double value)
{
    QDoubleSpinBox* spin = double_spin(0.25, 5.0, 0.25, 2);
    spin->setValue(value);
    return spin;
}

QDoubleSpinBox* marker_edge_width_spin(double value)
{
    QDoubleSpinBox* spin = double_spin(0.1, 5.0, 0.1, 2);
    spin->setValue(value);
    return spin;
}

QDoubleSpinBox* marker_opacity_spin(double value)
{
    QDoubleSpinBox* spin = double_spin(0.0, 100.0, 5.0, 0);
    spin->setSuffix(QStringLiteral(" %"));
    // A missing opacity shows as fully opaque rather than as an arbitrary number.
    const double fraction = std::isnan(value) ? 1.0 : std::max(0.0, std::min(1.0, value));
    spin->setValue(fraction * 100.0);
    return spin;
}

QDoubleSpinBox* legend_spacing_spin(double value)
{
    QDoubleSpinBox* spin = double_spin(0.5, 2.5, 0.1, 2);
    spin->setValue(value);
    return spin;
}

QSpinBox* legend_columns_spin(int value)
{
    auto* spin = new QSpinBox();
    spin->setRange(MIN_LEGEND_COLUMNS, MAX_LEGEND_COLUMNS);
    spin->setSingleStep(1);
    spin->setValue(value);
    spin->setToolTip(LEGEND_COLUMNS_TOOLTIP);
    return spin;
}

}  // namespace varonite

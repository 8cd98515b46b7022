#pragma once
// Spin boxes of the style fields that every diagram options form shares, so one
// field has the same range, step and precision on every page. Each is returned
// without a parent and without connections.

#include <QString>

class QDoubleSpinBox;
class QSpinBox;

namespace varonite {

inline const QString LEGEND_COLUMNS_TOOLTIP =
    QStringLiteral("Número solicitado de columnas; si hay menos entradas, se usan solo las necesarias");

QDoubleSpinBox* line_width_spin(double value);          // 0.25 .. 5.0, step 0.25, 2 decimals
QDoubleSpinBox* marker_edge_width_spin(double value);   // 0.1 .. 5.0, step 0.1, 2 decimals
QDoubleSpinBox* marker_opacity_spin(double value);      // fraction shown as 0 .. 100 " %", step 5
QDoubleSpinBox* legend_spacing_spin(double value);      // 0.5 .. 2.5, step 0.1, 2 decimals
QSpinBox* legend_columns_spin(int value);               // MIN_LEGEND_COLUMNS .. MAX_LEGEND_COLUMNS

}  // namespace varonite

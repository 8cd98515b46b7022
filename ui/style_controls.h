#pragma once
// Spin boxes of the style fields that every diagram options form shares, so one
// field has the same range, step and precision on every page. Each is returned
// without a parent and without connections.

#include <QString>

class QCheckBox;
class QDoubleSpinBox;
class QObject;
class QSpinBox;

namespace varonite {

struct DiagramStyle;

inline const QString LEGEND_COLUMNS_TOOLTIP =
    QStringLiteral("Número solicitado de columnas; si hay menos entradas, se usan solo las necesarias");

QDoubleSpinBox* line_width_spin(double value);          // 0.25 .. 5.0, step 0.25, 2 decimals
QDoubleSpinBox* marker_edge_width_spin(double value);   // 0.1 .. 5.0, step 0.1, 2 decimals
QDoubleSpinBox* marker_opacity_spin(double value);      // fraction shown as 0 .. 100 " %", step 5
QDoubleSpinBox* legend_spacing_spin(double value);      // 0.5 .. 2.5, step 0.1, 2 decimals
QSpinBox* legend_columns_spin(int value);               // MIN_LEGEND_COLUMNS .. MAX_LEGEND_COLUMNS

// A page's controls of the common style fields; the ones a page does not have stay null.
struct CommonStyleControls {
    QCheckBox* show_legend = nullptr;
    QCheckBox* legend_white_background = nullptr;
    QCheckBox* full_frame = nullptr;
    QCheckBox* show_grid = nullptr;
    QDoubleSpinBox* axis_title_size = nullptr;
    QDoubleSpinBox* axis_number_size = nullptr;
    QDoubleSpinBox* axis_line_width = nullptr;
    QDoubleSpinBox* tick_line_width = nullptr;
    QDoubleSpinBox* grid_line_width = nullptr;
    QDoubleSpinBox* marker_size = nullptr;
    QDoubleSpinBox* marker_edge_width = nullptr;
    QDoubleSpinBox* marker_opacity = nullptr;  // in percent, as marker_opacity_spin shows it
    QDoubleSpinBox* legend_scale = nullptr;
    QDoubleSpinBox* legend_spacing = nullptr;
    QSpinBox* legend_columns = nullptr;
    QDoubleSpinBox* legend_font_size = nullptr;
    QDoubleSpinBox* legend_marker_size = nullptr;
    QDoubleSpinBox* legend_header_font_size = nullptr;
    QDoubleSpinBox* legend_box_width_scale = nullptr;
};

// Writes each control's value into its field of `style`. With `changed`, only that
// control writes: a stored value that a box shows clamped or rounded is not rewritten
// by a neighbour's change.
void write_common_style(DiagramStyle& style, const CommonStyleControls& controls, const QObject* changed = nullptr);

}  // namespace varonite

#include "ui/style_controls.h"

#include "core/diagram/diagram_style.h"
#include "ui/ui_text.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QSignalBlocker>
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

void write_common_style(DiagramStyle& style, const CommonStyleControls& controls, const QObject* changed)
{
    const auto writes = [changed](const QObject* control) { return control && (!changed || changed == control); };
    const auto check = [&](QCheckBox* control, bool& field) {
        if (writes(control)) field = control->isChecked();
    };
    const auto spin = [&](QDoubleSpinBox* control, double& field) {
        if (writes(control)) field = control->value();
    };
    check(controls.show_legend, style.show_legend);
    check(controls.legend_white_background, style.legend_white_background);
    if (writes(controls.full_frame))
        style.frame_mode = controls.full_frame->isChecked() ? FrameMode::FULL_BOX : FrameMode::LEFT_BOTTOM;
    check(controls.show_grid, style.show_grid);
    spin(controls.axis_title_size, style.axis_title_font_size);
    spin(controls.axis_number_size, style.tick_label_font_size);
    spin(controls.axis_line_width, style.axis_line_width);
    spin(controls.tick_line_width, style.tick_line_width);
    spin(controls.grid_line_width, style.grid_line_width);
    spin(controls.marker_size, style.marker_size);
    spin(controls.marker_edge_width, style.marker_edge_width);
    if (writes(controls.marker_opacity))
        style.marker_opacity = std::clamp(controls.marker_opacity->value() / 100.0, 0.0, 1.0);
    spin(controls.legend_scale, style.legend_scale);
    spin(controls.legend_spacing, style.legend_spacing);
    if (writes(controls.legend_columns)) style.legend_columns = controls.legend_columns->value();
    spin(controls.legend_font_size, style.legend_font_size);
    spin(controls.legend_marker_size, style.legend_marker_size);
    spin(controls.legend_header_font_size, style.legend_header_font_size);
    spin(controls.legend_box_width_scale, style.legend_box_width_scale);
}

void show_common_style(const DiagramStyle& style, const CommonStyleControls& controls)
{
    const auto check = [](QCheckBox* control, bool value) {
        if (!control) return;
        const QSignalBlocker block(control);
        control->setChecked(value);
    };
    const auto spin = [](auto* control, auto value) {
        if (!control) return;
        const QSignalBlocker block(control);
        control->setValue(value);
    };
    check(controls.show_legend, style.show_legend);
    check(controls.legend_white_background, style.legend_white_background);
    check(controls.full_frame, style.frame_mode == FrameMode::FULL_BOX);
    check(controls.show_grid, style.show_grid);
    spin(controls.axis_title_size, style.axis_title_font_size);
    spin(controls.axis_number_size, style.tick_label_font_size);
    spin(controls.axis_line_width, style.axis_line_width);
    spin(controls.tick_line_width, style.tick_line_width);
    spin(controls.grid_line_width, style.grid_line_width);
    spin(controls.marker_size, style.marker_size);
    spin(controls.marker_edge_width, style.marker_edge_width);
    spin(controls.marker_opacity, std::clamp(style.marker_opacity, 0.0, 1.0) * 100.0);
    spin(controls.legend_scale, style.legend_scale);
    spin(controls.legend_spacing, style.legend_spacing);
    spin(controls.legend_columns, style.legend_columns);
    spin(controls.legend_font_size, style.legend_font_size);
    spin(controls.legend_marker_size, style.legend_marker_size);
    spin(controls.legend_header_font_size, style.legend_header_font_size);
    spin(controls.legend_box_width_scale, style.legend_box_width_scale);
}

void add_legend_size_rows(QFormLayout* form, const CommonStyleControls& controls, const QString& marker_size_label)
{
    form->addRow(ui_text(QStringLiteral("Legend size")), controls.legend_scale);
    form->addRow(ui_text(QStringLiteral("Legend spacing")), controls.legend_spacing);
    form->addRow(ui_text(QStringLiteral("Legend columns")), controls.legend_columns);
    form->addRow(ui_text(QStringLiteral("Legend text size")), controls.legend_font_size);
    form->addRow(ui_text(marker_size_label), controls.legend_marker_size);
    form->addRow(ui_text(QStringLiteral("Legend title size")), controls.legend_header_font_size);
    form->addRow(ui_text(QStringLiteral("Legend box width")), controls.legend_box_width_scale);
}

}  // namespace varonite

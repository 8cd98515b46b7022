#include "ui/kit/style_controls.h"

#include "core/diagram/diagram_style.h"
#include "ui/kit/decimal_spin_box.h"
#include "ui/kit/ui_text.h"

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
    auto* spin = new DecimalSpinBox();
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

QDoubleSpinBox* value_spin(double minimum, double maximum, double step, double value, int decimals)
{
    QDoubleSpinBox* spin = double_spin(minimum, maximum, step, decimals);
    spin->setValue(value);
    return spin;
}

QDoubleSpinBox* legend_scale_spin(double value) { return value_spin(0.5, 2.5, 0.1, value, 2); }
QDoubleSpinBox* legend_font_size_spin(double value) { return value_spin(5.0, 24.0, 0.5, value, 1); }
QDoubleSpinBox* legend_marker_size_spin(double value) { return value_spin(1.0, 20.0, 0.5, value, 1); }
QDoubleSpinBox* legend_header_font_size_spin(double value) { return value_spin(5.0, 28.0, 0.5, value, 1); }
QDoubleSpinBox* legend_box_width_scale_spin(double value) { return value_spin(0.1, 3.0, 0.1, value, 2); }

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

namespace {

// Each control that shows a style field as it is, with its field: the one list that
// writing and showing walk. The frame switch and the opacity in percent are converted,
// so the callers handle them themselves.
template <class Style, class Visit>
void for_each_plain_control(const CommonStyleControls& controls, Style& style, Visit&& visit)
{
    visit(controls.show_legend, style.show_legend);
    visit(controls.legend_white_background, style.legend_white_background);
    visit(controls.show_grid, style.show_grid);
    visit(controls.axis_title_size, style.axis_title_font_size);
    visit(controls.axis_number_size, style.tick_label_font_size);
    visit(controls.axis_line_width, style.axis_line_width);
    visit(controls.tick_line_width, style.tick_line_width);
    visit(controls.grid_line_width, style.grid_line_width);
    visit(controls.marker_size, style.marker_size);
    visit(controls.marker_edge_width, style.marker_edge_width);
    visit(controls.legend_scale, style.legend_scale);
    visit(controls.legend_spacing, style.legend_spacing);
    visit(controls.legend_columns, style.legend_columns);
    visit(controls.legend_font_size, style.legend_font_size);
    visit(controls.legend_marker_size, style.legend_marker_size);
    visit(controls.legend_header_font_size, style.legend_header_font_size);
    visit(controls.legend_box_width_scale, style.legend_box_width_scale);
}

bool control_value(const QCheckBox* control) { return control->isChecked(); }
double control_value(const QDoubleSpinBox* control) { return control->value(); }
int control_value(const QSpinBox* control) { return control->value(); }

void show_value(QCheckBox* control, bool value) { control->setChecked(value); }
void show_value(QDoubleSpinBox* control, double value) { control->setValue(value); }
void show_value(QSpinBox* control, int value) { control->setValue(value); }

}  // namespace

void write_common_style(DiagramStyle& style, const CommonStyleControls& controls, const QObject* changed)
{
    const auto writes = [changed](const QObject* control) { return control && (!changed || changed == control); };
    for_each_plain_control(controls, style, [&](auto* control, auto& field) {
        if (writes(control)) field = control_value(control);
    });
    if (writes(controls.full_frame))
        style.frame_mode = controls.full_frame->isChecked() ? FrameMode::FULL_BOX : FrameMode::LEFT_BOTTOM;
    if (writes(controls.marker_opacity))
        style.marker_opacity = std::clamp(controls.marker_opacity->value() / 100.0, 0.0, 1.0);
}

void show_common_style(const DiagramStyle& style, const CommonStyleControls& controls)
{
    const auto show = [](auto* control, auto value) {
        if (!control) return;
        const QSignalBlocker block(control);
        show_value(control, value);
    };
    for_each_plain_control(controls, style, show);
    show(controls.full_frame, style.frame_mode == FrameMode::FULL_BOX);
    show(controls.marker_opacity, std::clamp(style.marker_opacity, 0.0, 1.0) * 100.0);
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

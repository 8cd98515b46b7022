#pragma once
// Spin boxes of the style fields that every diagram options form shares, so one
// field has the same range, step and precision on every page. Each is returned
// without a parent and without connections.

#include <QString>

#include <type_traits>

class QCheckBox;
class QDoubleSpinBox;
class QFormLayout;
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
QDoubleSpinBox* legend_scale_spin(double value);        // 0.5 .. 2.5, step 0.1, 2 decimals
QDoubleSpinBox* legend_font_size_spin(double value);    // 5 .. 24, step 0.5, 1 decimal
QDoubleSpinBox* legend_marker_size_spin(double value);  // 1 .. 20, step 0.5, 1 decimal
QDoubleSpinBox* legend_header_font_size_spin(double value);  // 5 .. 28, step 0.5, 1 decimal
QDoubleSpinBox* legend_box_width_scale_spin(double value);   // 0.1 .. 3.0, step 0.1, 2 decimals
// A spin box over the range with the step, the decimals and the value.
QDoubleSpinBox* value_spin(double minimum, double maximum, double step, double value, int decimals);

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
// Shows each field of `style` in its control, with the control's signals blocked.
void show_common_style(const DiagramStyle& style, const CommonStyleControls& controls);
// The legend's size rows in their usual order: size, spacing, columns, text size, the
// symbol size (under `marker_size_label`), title size and box width.
void add_legend_size_rows(QFormLayout* form, const CommonStyleControls& controls,
                          const QString& marker_size_label = QStringLiteral("Legend symbol size"));

// The page's controls of the common style fields under their usual member names
// (`show_legend_check`, `axis_title_size_spin`, `legend_columns_spin`, ...) of the
// usual control kind, added to `controls` where it has none yet. The frame and grid
// switches and controls under other names are given in `controls`.
template <class Page>
CommonStyleControls page_common_style_controls(const Page& page, CommonStyleControls controls = {})
{
    const auto take = []<class Control, class Member>(Control*& slot, Member* member) {
        if constexpr (std::is_same_v<std::remove_const_t<Member>, Control>) {
            if (!slot) slot = member;
        }
    };
    if constexpr (requires { page.show_legend_check; }) take(controls.show_legend, page.show_legend_check);
    if constexpr (requires { page.legend_white_background_check; })
        take(controls.legend_white_background, page.legend_white_background_check);
    if constexpr (requires { page.axis_title_size_spin; }) take(controls.axis_title_size, page.axis_title_size_spin);
    if constexpr (requires { page.axis_number_size_spin; }) take(controls.axis_number_size, page.axis_number_size_spin);
    if constexpr (requires { page.axis_line_width_spin; }) take(controls.axis_line_width, page.axis_line_width_spin);
    if constexpr (requires { page.tick_line_width_spin; }) take(controls.tick_line_width, page.tick_line_width_spin);
    if constexpr (requires { page.grid_line_width_spin; }) take(controls.grid_line_width, page.grid_line_width_spin);
    if constexpr (requires { page.marker_size_spin; }) take(controls.marker_size, page.marker_size_spin);
    if constexpr (requires { page.marker_edge_width_spin; })
        take(controls.marker_edge_width, page.marker_edge_width_spin);
    if constexpr (requires { page.marker_opacity_spin; }) take(controls.marker_opacity, page.marker_opacity_spin);
    if constexpr (requires { page.legend_scale_spin; }) take(controls.legend_scale, page.legend_scale_spin);
    if constexpr (requires { page.legend_spacing_spin; }) take(controls.legend_spacing, page.legend_spacing_spin);
    if constexpr (requires { page.legend_columns_spin; }) take(controls.legend_columns, page.legend_columns_spin);
    if constexpr (requires { page.legend_font_size_spin; }) take(controls.legend_font_size, page.legend_font_size_spin);
    if constexpr (requires { page.legend_marker_size_spin; })
        take(controls.legend_marker_size, page.legend_marker_size_spin);
    if constexpr (requires { page.legend_header_font_size_spin; })
        take(controls.legend_header_font_size, page.legend_header_font_size_spin);
    if constexpr (requires { page.legend_box_width_scale_spin; })
        take(controls.legend_box_width_scale, page.legend_box_width_scale_spin);
    return controls;
}

}  // namespace varonite

#pragma once
// The controls that every family's page builds under the same names: the window, the
// shared style rows and the tests reach them there. A page derives from the groups it
// has, next to DiagramPage; each control stays null until the page builds it.

class QAction;
class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QToolBar;

namespace varonite {

class ArrowStylePanel;
class PolygonStylePanel;
class TextStylePanel;

struct DiagramPageControls {
    // The annotation tools and the style panels of what they draw.
    QAction* add_polygon_action = nullptr;
    QAction* add_text_action = nullptr;
    QAction* add_arrow_action = nullptr;
    PolygonStylePanel* polygon_style_panel = nullptr;
    TextStylePanel* text_style_panel = nullptr;
    ArrowStylePanel* arrow_style_panel = nullptr;

    // The sample markers.
    QDoubleSpinBox* marker_size_spin = nullptr;
    QDoubleSpinBox* marker_edge_width_spin = nullptr;
    QDoubleSpinBox* marker_opacity_spin = nullptr;

    // The legend.
    QCheckBox* show_legend_check = nullptr;
    QCheckBox* legend_white_background_check = nullptr;
    QDoubleSpinBox* legend_scale_spin = nullptr;
    QDoubleSpinBox* legend_spacing_spin = nullptr;
    QSpinBox* legend_columns_spin = nullptr;
    QDoubleSpinBox* legend_font_size_spin = nullptr;
    QDoubleSpinBox* legend_marker_size_spin = nullptr;
    QDoubleSpinBox* legend_header_font_size_spin = nullptr;
    QDoubleSpinBox* legend_box_width_scale_spin = nullptr;

    // The canvas: the aspect lock and the "Size: …" readout.
    QCheckBox* lock_aspect_check = nullptr;
    QLabel* size_label = nullptr;
};

// The page's toolbar and its three export actions.
struct DiagramPageExportActions {
    QToolBar* toolbar = nullptr;
    QAction* export_svg_action = nullptr;
    QAction* export_view_svg_action = nullptr;
    QAction* export_pdf_action = nullptr;
};

// The axis ranges, automatic or typed, and the grid line counts of a page that plots
// chosen ranges.
struct DiagramPageAxisRangeControls {
    QCheckBox* auto_x_check = nullptr;
    QCheckBox* auto_y_check = nullptr;
    QDoubleSpinBox* x_min_spin = nullptr;
    QDoubleSpinBox* x_max_spin = nullptr;
    QDoubleSpinBox* y_min_spin = nullptr;
    QDoubleSpinBox* y_max_spin = nullptr;
    QSpinBox* x_grid_count_spin = nullptr;
    QSpinBox* y_grid_count_spin = nullptr;
};

// The rows of the linear regression over the samples.
struct DiagramPageRegressionControls {
    QCheckBox* regression_enabled_check = nullptr;
    QPushButton* regression_button = nullptr;
    QLabel* regression_summary_label = nullptr;
};

}  // namespace varonite

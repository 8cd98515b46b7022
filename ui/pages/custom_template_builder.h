#pragma once
// The template builder: load a guide image, trace two calibrated axes (Cartesian) or
// three triangle sides (ternary), draw the template's lines, arrows, polylines, Bézier
// curves, polygons and texts over it, and open, save or delete template files.
//
// Scene units are guide-image pixels (y down); template geometry lives in data units
// of the calibration being traced, and `_template_transform` is the only bridge. The
// builder works on its own deep copy of a template: closing it without saving changes
// nothing outside.

#include "custom_templates/geometry_editing.h"
#include "custom_templates/model.h"
#include "diagrams/custom_template_style.h"
#include "diagrams/render_primitives.h"

#include <QDialog>
#include <QImage>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class QAction;
class QButtonGroup;
class QComboBox;
class QGraphicsLineItem;
class QGraphicsPixmapItem;
class QGraphicsScene;
class QGraphicsTextItem;
class QLabel;
class QLineEdit;
class QPainterPath;
class QPen;
class QPushButton;
class QScrollArea;
class QSplitter;
class QToolBar;

namespace varonite {

class ArrowStylePanel;
class CustomTemplateGraphicsView;
class LineStylePanel;
class PolygonStylePanel;
class TextStylePanel;

// Guide images larger than this are refused before decoding.
inline constexpr long long MAX_GUIDE_IMAGE_BYTES = 256LL * 1024 * 1024;
// How near (in screen pixels) a press must be to a Bézier point to grab it.
inline constexpr double BEZIER_HANDLE_HIT_TOLERANCE_PX = 9.0;
inline const QString TEMPLATE_GEOMETRY_ITEM_TAG = QStringLiteral("template_geometry");

using TracedLine = std::pair<TemplatePoint, TemplatePoint>;

// One Cartesian axis: title, variable or formula, limits as typed, scale.
class AxisForm : public QWidget {
    Q_OBJECT
public:
    AxisForm(const QString& title, const QString& label, const QString& variable, const QString& min_value,
             const QString& max_value, QWidget* parent = nullptr);

    // The calibration of a traced line with this form's values (CustomTemplateError
    // for limits that are not numbers, and the model's own checks). Tick settings
    // are kept only while they fit the chosen scale.
    CustomAxisCalibration axis_from_line(const TracedLine& line) const;
    // Shows a calibration; limits in their shortest round-trip text so that reading
    // the form back gives the same numbers.
    void set_axis(const CustomAxisCalibration& axis);

    QLineEdit* label_edit = nullptr;
    QLineEdit* variable_edit = nullptr;
    QLineEdit* min_edit = nullptr;
    QLineEdit* max_edit = nullptr;
    QComboBox* scale_combo = nullptr;

    // Tick settings of the axis last shown, carried into the next calibration built
    // while its scale is unchanged (the form has no controls of its own for them).
    std::optional<double> major_tick_interval{};
    std::optional<double> minor_tick_interval{};
    std::optional<double> tick_origin{};
    std::optional<CustomAxisScale> tick_scale{};
};

// One ternary vertex: label and variable or formula.
class TernaryComponentForm : public QWidget {
    Q_OBJECT
public:
    TernaryComponentForm(const QString& title, const QString& label, const QString& variable,
                         QWidget* parent = nullptr);
    QString label() const;
    QString variable() const;
    void set_component(const QString& label, const QString& variable);

    QLineEdit* label_edit = nullptr;
    QLineEdit* variable_edit = nullptr;
};

// The painter path of a Bézier line given in scene points (1 + 3n of them).
QPainterPath _bezier_scene_path(const std::vector<TemplatePoint>& points);
// "dashed" and "dotted" dash the pen; anything else makes it solid (shared with the
// template page, which defines it).
void _apply_pen_style(QPen& pen, const QString& line_style);

class CustomTemplateBuilderDialog : public QDialog {
    Q_OBJECT

public:
    // The template is copied, geometry included: the caller's template never changes.
    explicit CustomTemplateBuilderDialog(QWidget* parent = nullptr,
                                         const CustomDiagramTemplate* diagram_template = nullptr,
                                         std::optional<QString> template_path = std::nullopt);
    ~CustomTemplateBuilderDialog() override;

    // ---- guide image, type and calibration ----
    QString _diagram_type() const;
    void _diagram_type_changed();
    void _sync_diagram_type_controls();
    std::set<QString> _required_calibration_keys() const;
    CustomTernaryCalibration _ternary_calibration() const;
    void load_image();
    // Decodes first: an unreadable file is reported and changes nothing. With
    // `reset_template` the traced lines and geometry are dropped once the image loads.
    bool _load_image_path(const QString& path, bool reset_template = false);
    void _set_tool(const std::optional<QString>& axis);
    void _store_axis_line(const QString& axis, double x0, double y0, double x1, double y1, double angle);
    void _draw_axis_line(const QString& axis, const TracedLine& line);

    // ---- geometry creation ----
    void _set_geometry_tool(const std::optional<QString>& tool);
    CustomTemplateTransform _template_transform() const;
    std::optional<TemplatePoint> _scene_to_data_point(const TemplatePoint& point);
    void _validate_data_point(const TemplatePoint& point) const;
    void _handle_geometry_click(double scene_x, double scene_y, int modifiers = 0);
    void finish_geometry_creation();
    void cancel_geometry_creation();
    LineAnnotation& add_line_annotation(const std::vector<TemplatePoint>& points, bool arrow = false);
    LineAnnotation& add_bezier_annotation(const std::vector<TemplatePoint>& anchors);
    PolygonAnnotation& add_polygon_annotation(const std::vector<TemplatePoint>& points);
    TextAnnotation& add_text_annotation(const QString& text, double x, double y);

    // ---- selection, dragging, deletion ----
    void select_geometry(const std::optional<QString>& kind, const std::optional<QString>& annotation_id = std::nullopt);
    std::optional<GeometrySelection> select_geometry_at_scene_point(const TemplatePoint& point);
    void _handle_geometry_drag(double old_x, double old_y, double new_x, double new_y);
    void _handle_geometry_drag_finished();
    void delete_selected_geometry();
    void _handle_annotation_style_changed();
    std::optional<GeometrySelection> _current_selection() const;
    bool _is_selected(const QString& kind, const QString& annotation_id) const;
    bool _selection_exists(const std::optional<GeometrySelection>& selection) const;
    LineAnnotation* _selected_line() const;
    PolygonAnnotation* _selected_polygon() const;
    TextAnnotation* _selected_text() const;
    void _clear_drag_state();
    void _debug_selection(const QString& action, const std::optional<GeometrySelection>& selection) const;

    // ---- Bézier editing and drawing ----
    void _add_bezier_handles(const std::vector<TemplatePoint>& scenes, long long z_order);
    std::optional<int> _selected_bezier_handle_at_scene(const TemplatePoint& point) const;
    void _redraw_template_geometry();
    QGraphicsTextItem* _add_template_text(const RenderText& text);

    // ---- files ----
    CustomDiagramTemplate _build_template();
    void _apply_template(const CustomDiagramTemplate& diagram_template);
    void open_template();
    // Reads and applies one template file; false (reported, nothing changed) when it
    // cannot be read.
    bool _open_template_path(const QString& path);
    void save_template();
    void save_template_as();
    // True when the file was written.
    bool _save_template_to_path(const QString& path);
    void delete_saved_template();

    std::optional<QString> _template_id;
    std::optional<QString> _template_created_at;
    std::optional<QString> _template_path;
    QGraphicsScene* _scene = nullptr;
    CustomTemplateGraphicsView* _view = nullptr;
    QGraphicsPixmapItem* _image_item = nullptr;
    std::optional<QString> _source_image_path;
    std::optional<ImagePixelSize> _source_image_size;
    std::map<QString, TracedLine> _axis_lines;
    std::map<QString, QGraphicsLineItem*> _line_items;
    std::shared_ptr<CustomTemplateGeometry> template_geometry = std::make_shared<CustomTemplateGeometry>();
    std::optional<QString> _selected_geometry_kind;
    std::optional<QString> _selected_geometry_id;
    std::optional<QString> _active_geometry_tool;
    std::vector<TemplatePoint> _pending_geometry_points;
    std::optional<GeometrySelection> _drag_target;
    std::optional<GeometryDragSnapshot> _drag_snapshot;
    std::optional<std::pair<QString, int>> _bezier_handle_drag;
    bool _drag_blocked = false;
    CustomTemplateStyle _render_style{};
    QString _current_diagram_type = CUSTOM_XY_DIAGRAM_TYPE;
    // Free values of the template being edited (overlays, tick switches), written
    // back on save; dropped when the calibration kind changes.
    Record _template_metadata = Record::object();

    QLineEdit* name_edit = nullptr;
    QComboBox* diagram_type_combo = nullptr;
    QLabel* angle_label = nullptr;
    AxisForm* x_fields = nullptr;
    AxisForm* y_fields = nullptr;
    TernaryComponentForm* a_fields = nullptr;
    TernaryComponentForm* b_fields = nullptr;
    TernaryComponentForm* c_fields = nullptr;
    QPushButton* set_x_button = nullptr;
    QPushButton* set_y_button = nullptr;
    QPushButton* set_ab_button = nullptr;
    QPushButton* set_bc_button = nullptr;
    QPushButton* set_ca_button = nullptr;
    QButtonGroup* _tool_buttons = nullptr;
    QToolBar* tool_bar = nullptr;
    std::map<QString, QAction*> _axis_toolbar_actions;
    PolygonStylePanel* polygon_style_panel = nullptr;
    LineStylePanel* line_style_panel = nullptr;
    TextStylePanel* text_style_panel = nullptr;
    ArrowStylePanel* arrow_style_panel = nullptr;
    QScrollArea* side_scroll = nullptr;
    QSplitter* main_splitter = nullptr;
    // Every toolbar button by key: "pan", the axis keys, the geometry tool keys,
    // "delete", "load", "open", "save", "save_as", "delete_file".
    std::map<QString, QPushButton*> buttons;

    // Asks for the text of a new text object (tests replace it).
    std::function<std::pair<QString, bool>(QWidget*)> text_prompt;

private:
    // The constructor's steps: the view's signals, the tool and file buttons, the tool
    // bar, and the side panel (returned, to go into its scroll area).
    void _connect_view();
    void _create_buttons();
    void _build_tool_bar();
    QWidget* _build_side_panel();
    std::optional<QImage> _read_guide_image(const QString& path);
    void _show_guide_image(const QImage& image, const QString& path);
    void _clear_scene();
    std::optional<TemplatePoint> _map_to_scene(const CustomTemplateTransform& transform, double x, double y) const;
    double _view_scale() const;
};

}  // namespace varonite

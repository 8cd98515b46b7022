#pragma once
// The template builder: load a guide image, trace two calibrated axes (Cartesian) or
// three triangle sides (ternary), draw the template's lines, arrows, polylines,
// polygons and texts over it, and open, save or delete template files. The builder
// works on its own deep copy of a template: cancelling it changes nothing outside.

#include "custom_templates/geometry_editing.h"
#include "custom_templates/model.h"

#include <QDialog>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QComboBox;
class QGraphicsPixmapItem;
class QGraphicsScene;
class QLabel;
class QLineEdit;
class QPushButton;

namespace varonite {

class CustomTemplateGraphicsView;

// One Cartesian axis: title, variable or formula, limits as typed, scale.
class AxisForm : public QWidget {
    Q_OBJECT
public:
    AxisForm(const QString& title, const QString& label, const QString& variable, const QString& min_value,
             const QString& max_value, QWidget* parent = nullptr);
    QLineEdit* label_edit = nullptr;
    QLineEdit* variable_edit = nullptr;
    QLineEdit* min_edit = nullptr;
    QLineEdit* max_edit = nullptr;
    QComboBox* scale_combo = nullptr;
};

// One ternary vertex: label and variable or formula.
class TernaryComponentForm : public QWidget {
    Q_OBJECT
public:
    TernaryComponentForm(const QString& title, const QString& label, const QString& variable, QWidget* parent = nullptr);
    QLineEdit* label_edit = nullptr;
    QLineEdit* variable_edit = nullptr;
};

class CustomTemplateBuilderDialog : public QDialog {
    Q_OBJECT

public:
    explicit CustomTemplateBuilderDialog(QWidget* parent = nullptr,
                                         const CustomDiagramTemplate* diagram_template = nullptr,
                                         std::optional<QString> template_path = std::nullopt);

    // Decodes first; the traced axes and geometry are reset only when the image loads.
    bool load_image(const QString& path);
    void _store_axis_line(const QString& axis, double x0, double y0, double x1, double y1);
    void _set_tool(const std::optional<QString>& axis);
    void _set_geometry_tool(const std::optional<QString>& tool);
    void _handle_geometry_click(double x, double y);
    bool finish_geometry_creation();
    void cancel_geometry_creation();
    void _handle_geometry_drag(double x0, double y0, double x1, double y1);
    void _handle_geometry_drag_finished();
    bool delete_selected_geometry();
    // The template the forms and traces describe; CustomTemplateError when incomplete.
    CustomDiagramTemplate build_template() const;
    void _apply_template(const CustomDiagramTemplate& diagram_template);
    bool save_template_to(const QString& path);
    bool open_template_from(const QString& path);
    bool delete_template_file();
    void _redraw_template_geometry();
    QString _diagram_type() const;

    std::optional<QString> _template_id;
    std::optional<QString> _template_created_at;
    std::optional<QString> _template_path;
    QGraphicsScene* _scene = nullptr;
    CustomTemplateGraphicsView* _view = nullptr;
    QGraphicsPixmapItem* _image_item = nullptr;
    std::optional<QString> _source_image_path;
    std::optional<ImagePixelSize> _source_image_size;
    std::map<QString, std::pair<TemplatePoint, TemplatePoint>> _axis_lines;
    std::shared_ptr<CustomTemplateGeometry> template_geometry = std::make_shared<CustomTemplateGeometry>();
    std::optional<GeometrySelection> _selection;
    std::optional<QString> _active_geometry_tool;
    std::vector<TemplatePoint> _pending_geometry_points;
    std::optional<GeometryDragSnapshot> _drag_snapshot;
    std::optional<TemplatePoint> _drag_origin;
    bool _drag_blocked = false;

    QLineEdit* name_edit = nullptr;
    QComboBox* diagram_type_combo = nullptr;
    QLabel* angle_label = nullptr;
    AxisForm* x_fields = nullptr;
    AxisForm* y_fields = nullptr;
    TernaryComponentForm* a_fields = nullptr;
    TernaryComponentForm* b_fields = nullptr;
    TernaryComponentForm* c_fields = nullptr;
    std::map<QString, QPushButton*> tool_buttons;

    // Asks for a text object's text (tests replace it).
    std::function<std::pair<QString, bool>(QWidget*)> text_prompt;
    // Errors go here (a warning box by default).
    std::function<void(const QString&)> error_reporter;

private:
    void _sync_diagram_type_controls();
    std::optional<CustomTemplateTransform> _transform() const;
    void _report(const QString& message);
};

}  // namespace varonite

#pragma once
// A calibrated raster guide image behind an XY diagram: the options panel that adds,
// recalibrates, shows, fades and removes it; the dialog in which the user traces the
// picture's X and Y axis lines and types their data ranges; and the placement of the
// rendered images in a view's scene.

#include "core/diagram/calibrated_image.h"
#include "diagrams/render_primitives.h"

#include <QDialog>
#include <QGroupBox>
#include <QHash>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QDoubleSpinBox;
class QFormLayout;
class QGraphicsLineItem;
class QGraphicsScene;
class QLabel;
class QPushButton;

namespace varonite {

struct Diagram;
class CustomTemplateGraphicsView;

// A traced axis must span at least this many pixels of the picture.
inline constexpr double MIN_CALIBRATION_AXIS_LENGTH = 10.0;
// X and Y lines closer than this to parallel (sine of the angle between them) give
// no usable calibration.
inline constexpr double MIN_CALIBRATION_AXIS_SINE = 0.0174524064372835;  // sin 1 degree

// (x_min, x_max, y_min, y_max) in data units.
using DataBounds = std::array<double, 4>;
using AxisLines = QHash<QString, ImageAxisLine>;

// Numbers as the status line writes them: six significant digits, trailing zeros dropped.
QString guide_image_number_text(double value);

// ---- Calibration dialog ------------------------------------------------------------

struct CalibrationDialogOptions {
    QString image_path{};
    QString x_label{};
    QString y_label{};
    QString x_scale = QStringLiteral("linear");
    QString y_scale = QStringLiteral("linear");
    DataBounds bounds{0.0, 1.0, 0.0, 1.0};
    AxisLines axis_lines{};
};

QDoubleSpinBox* _coordinate_spin(double value);

class CalibratedTemplateImageDialog : public QDialog {
    Q_OBJECT

public:
    CalibratedTemplateImageDialog(QWidget* parent, const CalibrationDialogOptions& options);

    DataBounds bounds() const;
    // The stored line of "x" or "y"; none while that axis has no line.
    std::optional<ImageAxisLine> axis_line(const QString& axis) const;

    void _store_axis_line(const QString& axis, double x0, double y0, double x1, double y1, double angle);
    void _accept_if_valid();
    // The first reason the current values cannot be accepted, or an empty text.
    QString validation_problem() const;

    QString x_scale;
    QString y_scale;
    QHash<QString, ImageAxisLine> _axis_lines;
    QHash<QString, QGraphicsLineItem*> _line_items;
    QGraphicsScene* scene = nullptr;
    CustomTemplateGraphicsView* view = nullptr;
    QButtonGroup* _tool_buttons = nullptr;
    QPushButton* pan_button = nullptr;
    QPushButton* draw_x_button = nullptr;
    QPushButton* draw_y_button = nullptr;
    QDoubleSpinBox* x_min_spin = nullptr;
    QDoubleSpinBox* x_max_spin = nullptr;
    QDoubleSpinBox* y_min_spin = nullptr;
    QDoubleSpinBox* y_max_spin = nullptr;
};

// ---- Options panel -------------------------------------------------------------------

struct CalibratedTemplateImagePanelOptions {
    QString x_label{};
    QString y_label{};
    QString x_scale = QStringLiteral("linear");
    QString y_scale = QStringLiteral("linear");
    std::function<DataBounds()> default_bounds_getter{};
};

// What one run of the calibration step returns when the user accepted it.
struct CalibrationOutcome {
    DataBounds bounds{};
    ImageAxisLine x_axis_line{};
    ImageAxisLine y_axis_line{};
};

class CalibratedTemplateImagePanel : public QGroupBox {
    Q_OBJECT

public:
    // Runs the calibration dialog; tests replace it to avoid the modal loop.
    using CalibrationRunner =
        std::function<std::optional<CalibrationOutcome>(QWidget* parent, const CalibrationDialogOptions&)>;

    CalibratedTemplateImagePanel(std::shared_ptr<Diagram> diagram, CalibratedTemplateImagePanelOptions options);

    void sync_from_diagram();
    void add_or_replace_template();
    void recalibrate_template();
    void remove_template();

    void _visibility_changed(bool visible);
    void _opacity_changed(double percent);
    void _edit_template(const QString& path, const std::optional<ImageSize>& source_size, bool new_file);
    DataBounds _current_or_default_bounds() const;
    AxisLines _current_axis_lines() const;

    static CalibrationRunner& calibration_runner();
    static void reset_calibration_runner();

    std::shared_ptr<Diagram> diagram;
    QString x_label;
    QString y_label;
    QString x_scale;
    QString y_scale;
    std::function<DataBounds()> default_bounds_getter;
    QCheckBox* show_check = nullptr;
    QDoubleSpinBox* opacity_spin = nullptr;
    QPushButton* add_button = nullptr;
    QPushButton* recalibrate_button = nullptr;
    QPushButton* remove_button = nullptr;
    QLabel* status_label = nullptr;
    // Holds the opacity row, shown only while there is an image.
    QFormLayout* opacity_form = nullptr;

Q_SIGNALS:
    void template_changed();
};

// ---- Scene placement -----------------------------------------------------------------

// One pixmap item per usable image (z -100, stretched into its bounds, cropped to its
// source rectangle); unreadable files and empty crops are skipped silently.
void add_render_images_to_scene(QGraphicsScene* scene, const std::vector<RenderImage>& images);

}  // namespace varonite

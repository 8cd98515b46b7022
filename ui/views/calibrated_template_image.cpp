/*
 * Lets the user lay a picture under a diagram and tie it to the diagram's coordinates, then draws
 * such pictures in a scene. The panel edits one optional image record held by the diagram:
 * choosing or recalibrating a picture runs a modal dialog, whose accepted ranges and axis lines
 * become a new record. After each change the panel refreshes its widgets from that record and then
 * emits template_changed. The dialog keeps the traced lines in picture coordinates and closes with
 * OK only once they pass its checks. Placing pictures in a scene is separate and works from render
 * images alone.
 */
#include "ui/views/calibrated_template_image.h"

#include "core/diagram/diagram.h"
#include "core/number_text.h"
#include "diagrams/calibrated_template_image.h"
#include "ui/views/custom_template_canvas.h"
#include "ui/kit/decimal_spin_box.h"
#include "ui/kit/kit_dialogs.h"
#include "ui/kit/options_panel_layout.h"
#include "ui/kit/ui_text.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGraphicsLineItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace varonite {

namespace {

QString file_name_of(const QString& path)
{
    // QFileInfo gives an empty name for a path that ends in a slash, such as "maps/"; the whole
    // path is then shown so that the label isn't blank.
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? path : name;
}

double line_length(const ImageAxisLine& line)
{
    return std::hypot(line.second.x - line.first.x, line.second.y - line.first.y);
}

// |sin| of the angle between the two lines (0 for parallel ones).
double axes_sine(const ImageAxisLine& x_line, const ImageAxisLine& y_line)
{
    // Each line is reduced to its direction vector, so where the lines lie, and whether they
    // cross, plays no part in the result.
    const double ax = x_line.second.x - x_line.first.x;
    const double ay = x_line.second.y - x_line.first.y;
    const double bx = y_line.second.x - y_line.first.x;
    const double by = y_line.second.y - y_line.first.y;
    const double lengths = std::hypot(ax, ay) * std::hypot(bx, by);
    // A line of zero length has no direction. Returning 0 makes it count as parallel and avoids a
    // division by zero; the negated test also catches NaN lengths.
    if (!(lengths > 0.0)) return 0.0;
    // The cross product divided by both lengths is the sine. Directions (100, 0) and (0, -50) give
    // 5000 / 5000 = 1, a right angle; (100, 0) and (100, 1) give about 0.01. The absolute value
    // makes the drawing direction irrelevant.
    return std::abs(ax * by - ay * bx) / lengths;
}

}  // namespace

QString guide_image_number_text(double value) { return format_general(value, 6); }

// ---- Calibration dialog ------------------------------------------------------------

QDoubleSpinBox* _coordinate_spin(double value)
{
    // The box is created without a parent; the dialog's form layout gives it one, and with that an
    // owner.
    auto* spin = new DecimalSpinBox();
    spin->setRange(-1000000000000.0, 1000000000000.0);
    spin->setDecimals(8);
    spin->setSingleStep(1.0);
    // The value goes in after the range and decimals, because a spin box clamps and rounds on
    // entry. Under Qt's defaults of 0 to 99.99 with two decimals, 1500.125 would be cut to 99.99.
    spin->setValue(value);
    return spin;
}

// Builds the whole dialog from the options, including lines traced earlier. The scales are kept
// only for the positivity check on logarithmic axes; the drawing surface itself works in picture
// coordinates whatever the scale.
CalibratedTemplateImageDialog::CalibratedTemplateImageDialog(QWidget* parent, const CalibrationDialogOptions& options)
    : QDialog(parent), x_scale(options.x_scale), y_scale(options.y_scale)
{
    setWindowTitle(ui_text(QStringLiteral("Calibrate template image")));
    auto* layout = new QVBoxLayout(this);

    auto* instructions = new QLabel(
        QFileInfo(options.image_path).fileName() + u'\n' +
        QStringLiteral("Draw the X axis line and Y axis line over the real plot area, then enter their scientific "
                       "values."));
    instructions->setWordWrap(true);
    layout->addWidget(instructions);

    scene = new QGraphicsScene(this);
    view = new CustomTemplateGraphicsView(this);
    view->setScene(scene);
    // A finished stroke arrives here with the axis key that was active, so the dialog needs no
    // drawing state of its own.
    connect(view, &CustomTemplateGraphicsView::axis_drawn, this, &CalibratedTemplateImageDialog::_store_axis_line);

    const QPixmap pixmap(options.image_path);
    if (!pixmap.isNull()) {
        // The picture sits unscaled at the scene origin, so scene coordinates serve directly as
        // image points. Moving or scaling this item would put both stored and newly drawn lines
        // out of step with it.
        QGraphicsPixmapItem* raster = scene->addPixmap(pixmap);
        raster->setZValue(-10);
        scene->setSceneRect(raster->boundingRect());
        view->fitInView(scene->sceneRect(), Qt::KeepAspectRatio);
    }
    // Each earlier line goes into two maps under the same key: the coordinates for validation and
    // the result, and the scene item so that a new stroke can replace it.
    for (auto it = options.axis_lines.cbegin(); it != options.axis_lines.cend(); ++it) {
        const ImageAxisLine& line = it.value();
        _axis_lines.insert(it.key(), line);
        QGraphicsLineItem* item = scene->addLine(line.first.x, line.first.y, line.second.x, line.second.y,
                                                 _axis_pen(it.key()));
        // Lines lie above the picture, which is at -10; otherwise it would cover them.
        item->setZValue(10);
        _line_items.insert(it.key(), item);
    }

    auto* tools = new QHBoxLayout();
    pan_button = new QPushButton(ui_text(QStringLiteral("Pan")));
    draw_x_button = new QPushButton(ui_text(QStringLiteral("Draw X axis line")));
    draw_y_button = new QPushButton(ui_text(QStringLiteral("Draw Y axis line")));
    _tool_buttons = new QButtonGroup(this);
    // Exclusive buttons keep exactly one tool on. Qt unchecks the old button before the new one
    // reports being checked, so going from X to Y sends no axis first and "y" last, which leaves
    // the right axis active.
    _tool_buttons->setExclusive(true);
    for (QPushButton* button : {pan_button, draw_x_button, draw_y_button}) {
        button->setCheckable(true);
        _tool_buttons->addButton(button);
        tools->addWidget(button);
    }
    pan_button->setChecked(true);
    connect(pan_button, &QPushButton::toggled, this, [this](bool checked) {
        if (checked) view->set_active_axis(std::nullopt);
    });
    connect(draw_x_button, &QPushButton::toggled, this, [this](bool checked) {
        view->set_active_axis(checked ? std::optional<QString>(QStringLiteral("x")) : std::nullopt);
    });
    connect(draw_y_button, &QPushButton::toggled, this, [this](bool checked) {
        view->set_active_axis(checked ? std::optional<QString>(QStringLiteral("y")) : std::nullopt);
    });
    tools->addStretch(1);
    layout->addLayout(tools);
    layout->addWidget(view, 1);

    auto* form = new QFormLayout();
    // The bounds are ordered x min, x max, y min, y max. The same order is used in bounds(), in
    // the validation and when the panel stores the result.
    x_min_spin = _coordinate_spin(options.bounds[0]);
    x_max_spin = _coordinate_spin(options.bounds[1]);
    y_min_spin = _coordinate_spin(options.bounds[2]);
    y_max_spin = _coordinate_spin(options.bounds[3]);
    form->addRow(options.x_label + QStringLiteral(" min"), x_min_spin);
    form->addRow(options.x_label + QStringLiteral(" max"), x_max_spin);
    form->addRow(options.y_label + QStringLiteral(" min"), y_min_spin);
    form->addRow(options.y_label + QStringLiteral(" max"), y_max_spin);
    layout->addLayout(form);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // OK goes through the validation instead of straight to accept, so a failed check leaves the
    // dialog open with the user's lines and numbers intact.
    connect(buttons, &QDialogButtonBox::accepted, this, &CalibratedTemplateImageDialog::_accept_if_valid);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

DataBounds CalibratedTemplateImageDialog::bounds() const
{
    return {x_min_spin->value(), x_max_spin->value(), y_min_spin->value(), y_max_spin->value()};
}

// Gives a copy of the line for "x" or "y", or nothing while that axis has not been drawn.
std::optional<ImageAxisLine> CalibratedTemplateImageDialog::axis_line(const QString& axis) const
{
    const auto it = _axis_lines.constFind(axis);
    if (it == _axis_lines.cend()) return std::nullopt;
    return it.value();
}

void CalibratedTemplateImageDialog::_store_axis_line(const QString& axis, double x0, double y0, double x1, double y1,
                                                     double /*angle*/)
{
    // Inserting under an existing key overwrites it, so an axis has at most one line and the
    // latest stroke wins.
    _axis_lines.insert(axis, ImageAxisLine{ImagePoint{x0, y0}, ImagePoint{x1, y1}});
    // take also removes the map entry, so no pointer to the deleted item stays behind. It gives
    // null on an axis's first stroke, when there is nothing to remove.
    if (QGraphicsLineItem* old = _line_items.take(axis)) {
        scene->removeItem(old);
        // removeItem hands ownership back to the caller, so the item has to be deleted here.
        delete old;
    }
    QGraphicsLineItem* item = scene->addLine(x0, y0, x1, y1, _axis_pen(axis));
    item->setZValue(10);
    _line_items.insert(axis, item);
}

// Returns the first problem found, or an empty string when the input can be used. The order
// matters: both lines must exist before they are measured, and the range must be ascending before
// the logarithmic check.
QString CalibratedTemplateImageDialog::validation_problem() const
{
    const DataBounds b = bounds();
    const auto x_line = axis_line(QStringLiteral("x"));
    const auto y_line = axis_line(QStringLiteral("y"));
    if (!x_line || !y_line) return QStringLiteral("Draw both the X axis line and Y axis line before confirming.");
    // A line of a few pixels, or two lines along one direction, cannot place the
    // picture: the renderer would divide by (almost) nothing.
    if (line_length(*x_line) < MIN_CALIBRATION_AXIS_LENGTH || line_length(*y_line) < MIN_CALIBRATION_AXIS_LENGTH) {
        return QStringLiteral("Axis line must be at least 10 scene units long.");
    }
    // The limit is on the sine, so lines running in nearly opposite directions are refused just
    // like those running the same way.
    if (axes_sine(*x_line, *y_line) < MIN_CALIBRATION_AXIS_SINE) {
        return QStringLiteral("Custom XY axes cannot be parallel or nearly parallel.");
    }
    // Equal limits are refused too, since they would leave the axis with no extent.
    if (b[0] >= b[1] || b[2] >= b[3]) return QStringLiteral("Axis minimum values must be smaller than maximum values.");
    // Testing the minimum is enough: the maximum is already known to be larger. A range of 0 to
    // 100 passes on a linear axis but fails on a logarithmic one.
    if ((x_scale == QLatin1String("log") && b[0] <= 0.0) || (y_scale == QLatin1String("log") && b[2] <= 0.0)) {
        return QStringLiteral("Logarithmic template axes require positive coordinate values.");
    }
    return QString();
}

void CalibratedTemplateImageDialog::_accept_if_valid()
{
    const QString problem = validation_problem();
    if (!problem.isEmpty()) {
        show_kit_warning(this, problem);
        return;
    }
    accept();
}

// ---- Options panel -------------------------------------------------------------------

namespace {

std::optional<CalibrationOutcome> run_calibration_dialog(QWidget* parent, const CalibrationDialogOptions& options)
{
    // The dialog lives only for this call, so the outcome holds copies of its bounds and lines.
    // Cancelling gives nothing.
    CalibratedTemplateImageDialog dialog(parent, options);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const auto x_line = dialog.axis_line(QStringLiteral("x"));
    const auto y_line = dialog.axis_line(QStringLiteral("y"));
    if (!x_line || !y_line) return std::nullopt;
    return CalibrationOutcome{dialog.bounds(), *x_line, *y_line};
}

}  // namespace

CalibratedTemplateImagePanel::CalibrationRunner& CalibratedTemplateImagePanel::calibration_runner()
{
    // One runner is shared by all panels, and it is returned by reference so that callers can
    // assign another in place of the modal dialog. reset_calibration_runner puts the dialog back.
    static CalibrationRunner runner = run_calibration_dialog;
    return runner;
}

void CalibratedTemplateImagePanel::reset_calibration_runner() { calibration_runner() = run_calibration_dialog; }

CalibratedTemplateImagePanel::CalibratedTemplateImagePanel(std::shared_ptr<Diagram> diagram_,
                                                           CalibratedTemplateImagePanelOptions options)
    : diagram(std::move(diagram_)),
      x_label(std::move(options.x_label)),
      y_label(std::move(options.y_label)),
      x_scale(std::move(options.x_scale)),
      y_scale(std::move(options.y_scale)),
      default_bounds_getter(std::move(options.default_bounds_getter))
{
    setTitle(ui_text(QStringLiteral("Calibrated template image")));
    show_check = new QCheckBox(ui_text(QStringLiteral("Show template image")));
    opacity_spin = new DecimalSpinBox();
    opacity_spin->setRange(0.0, 100.0);
    opacity_spin->setSingleStep(5.0);
    opacity_spin->setSuffix(QStringLiteral(" %"));
    add_button = new QPushButton(ui_text(QStringLiteral("Add calibrated template image...")));
    recalibrate_button = new QPushButton(ui_text(QStringLiteral("Recalibrate template...")));
    remove_button = new QPushButton(ui_text(QStringLiteral("Remove template image")));
    status_label = new QLabel(ui_text(QStringLiteral("No template image")));
    status_label->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(show_check);
    opacity_form = new QFormLayout();
    opacity_form->addRow(ui_text(QStringLiteral("Opacity")), opacity_spin);
    layout->addLayout(opacity_form);
    auto* row = new QHBoxLayout();
    row->addWidget(add_button);
    row->addWidget(recalibrate_button);
    layout->addLayout(row);
    layout->addWidget(remove_button);
    layout->addWidget(status_label);

    connect(show_check, &QCheckBox::toggled, this, &CalibratedTemplateImagePanel::_visibility_changed);
    connect(opacity_spin, &QDoubleSpinBox::valueChanged, this, &CalibratedTemplateImagePanel::_opacity_changed);
    connect(add_button, &QPushButton::clicked, this, &CalibratedTemplateImagePanel::add_or_replace_template);
    connect(recalibrate_button, &QPushButton::clicked, this, &CalibratedTemplateImagePanel::recalibrate_template);
    connect(remove_button, &QPushButton::clicked, this, &CalibratedTemplateImagePanel::remove_template);
    // Brings the new widgets into line with the diagram, which may be null or already hold an
    // image.
    sync_from_diagram();
}

// Copies the diagram's state into the widgets and never the other way, so it can be called after
// any change to the record. A null diagram is treated like one without an image.
void CalibratedTemplateImagePanel::sync_from_diagram()
{
    const std::optional<DiagramCalibratedImage>* image = diagram ? &diagram->calibrated_template_image : nullptr;
    const bool has_image = image && image->has_value();
    {
        // Without the blockers, setting these values would fire the change handlers, which write
        // to the diagram, call this method again and emit template_changed although the user
        // changed nothing.
        const QSignalBlocker block_check(show_check);
        const QSignalBlocker block_spin(opacity_spin);
        show_check->setChecked(has_image && (*image)->visible);
        // The record holds opacity as a fraction and the box as a percentage. With no image the
        // box rests at 55, and _edit_template reads it from there, so a first image starts at
        // 0.55.
        opacity_spin->setValue(has_image ? (*image)->opacity * 100.0 : 0.55 * 100.0);
    }
    show_check->setEnabled(has_image);
    opacity_spin->setEnabled(has_image);
    recalibrate_button->setEnabled(has_image);
    remove_button->setEnabled(has_image);
    // Without an image only "add" is of use: the rest takes no room in the options panel.
    if (show_check->isHidden() == has_image) {
        show_check->setVisible(has_image);
        opacity_form->setRowVisible(opacity_spin, has_image);
        recalibrate_button->setVisible(has_image);
        remove_button->setVisible(has_image);
        refit_enclosing_options_panel(this);
    }
    if (!has_image) {
        status_label->setText(ui_text(QStringLiteral("No template image")));
        // Leaving here also protects the double dereference below, which needs both a diagram and
        // an image.
        return;
    }
    const DiagramCalibratedImage& record = **image;
    status_label->setText(file_name_of(record.image_path) + QStringLiteral("\nX ") +
                          guide_image_number_text(record.x_min) + u'-' + guide_image_number_text(record.x_max) +
                          QStringLiteral(", Y ") + guide_image_number_text(record.y_min) + u'-' +
                          guide_image_number_text(record.y_max));
}

void CalibratedTemplateImagePanel::add_or_replace_template()
{
    const QString path = kit_dialogs().open_file({.parent = this,
                                                  .caption = ui_text(QStringLiteral("Add calibrated template image")),
                                                  .directory = QString(),
                                                  .filter = ui_text(QStringLiteral("Images (*.png *.jpg *.jpeg)"))});
    if (path.isEmpty()) return;
    // The picture is loaded here to prove that it can be read and to learn its pixel size; the
    // record keeps only the path and the size.
    const QPixmap pixmap(path);
    if (pixmap.isNull()) {
        show_kit_warning(this, QStringLiteral("Could not load image:\n") + path);
        return;
    }
    // Comparing QFileInfo objects compares the files rather than the text, so the stored path with
    // native separators still matches the one from the file dialog. Choosing the same file again
    // keeps its traced lines.
    const bool same_file = diagram && diagram->calibrated_template_image &&
                           QFileInfo(diagram->calibrated_template_image->image_path) == QFileInfo(path);
    _edit_template(path, ImageSize{pixmap.width(), pixmap.height()}, !same_file);
}

void CalibratedTemplateImagePanel::recalibrate_template()
{
    if (!diagram || !diagram->calibrated_template_image) {
        // With nothing to recalibrate, the call turns into adding an image.
        add_or_replace_template();
        return;
    }
    const DiagramCalibratedImage& image = *diagram->calibrated_template_image;
    _edit_template(image.image_path, image.source_image_size, false);
}

// Picks the starting ranges for the dialog: those of the present image first, then the owner's
// default getter, and 0 to 1 on both axes when neither exists.
DataBounds CalibratedTemplateImagePanel::_current_or_default_bounds() const
{
    if (diagram && diagram->calibrated_template_image) {
        const DiagramCalibratedImage& image = *diagram->calibrated_template_image;
        return {image.x_min, image.x_max, image.y_min, image.y_max};
    }
    if (default_bounds_getter) return default_bounds_getter();
    return {0.0, 1.0, 0.0, 1.0};
}

AxisLines CalibratedTemplateImagePanel::_current_axis_lines() const
{
    AxisLines lines;
    if (!diagram || !diagram->calibrated_template_image) return lines;
    const DiagramCalibratedImage& image = *diagram->calibrated_template_image;
    // Each line is optional in the record, so the dialog may open with both, one or none; a
    // missing one must be drawn before OK is accepted.
    if (image.x_axis_line_image_points) lines.insert(QStringLiteral("x"), *image.x_axis_line_image_points);
    if (image.y_axis_line_image_points) lines.insert(QStringLiteral("y"), *image.y_axis_line_image_points);
    return lines;
}

void CalibratedTemplateImagePanel::_edit_template(const QString& path, const std::optional<ImageSize>& source_size,
                                                  bool new_file)
{
    if (!diagram) return;
    // Lines traced on another picture mean nothing on this one: a new file starts
    // with no lines (the ranges still help as a starting point).
    const CalibrationDialogOptions options{.image_path = path,
                                           .x_label = x_label,
                                           .y_label = y_label,
                                           .x_scale = x_scale,
                                           .y_scale = y_scale,
                                           .bounds = _current_or_default_bounds(),
                                           .axis_lines = new_file ? AxisLines() : _current_axis_lines()};
    // An empty runner counts as a cancelled dialog. In both cases the diagram stays as it was and
    // no signal is sent.
    const std::optional<CalibrationOutcome> outcome =
        calibration_runner() ? calibration_runner()(this, options) : std::nullopt;
    if (!outcome) return;
    const DataBounds& b = outcome->bounds;
    // The record is replaced as a whole, which also makes a hidden image visible again while the
    // opacity in the box carries over. When recalibrating, path refers into the old record; it is
    // read before the assignment overwrites it, so it must not be used afterwards.
    diagram->calibrated_template_image = calibrated_image_from_bounds({.image_path = QDir::toNativeSeparators(path),
                                                                  .source_image_size = source_size,
                                                                  .x_min = b[0],
                                                                  .x_max = b[1],
                                                                  .y_min = b[2],
                                                                  .y_max = b[3],
                                                                  .x_scale = x_scale,
                                                                  .y_scale = y_scale,
                                                                  .visible = true,
                                                                  .opacity = opacity_spin->value() / 100.0,
                                                                  .x_axis_line_image_points = outcome->x_axis_line,
                                                                  .y_axis_line_image_points = outcome->y_axis_line});
    // The panel is refreshed before the signal, so listeners find its widgets already matching the
    // diagram.
    sync_from_diagram();
    Q_EMIT template_changed();
}

void CalibratedTemplateImagePanel::remove_template()
{
    // With no image there is nothing to remove, and no change is announced.
    if (!diagram || !diagram->calibrated_template_image) return;
    diagram->calibrated_template_image.reset();
    sync_from_diagram();
    Q_EMIT template_changed();
}

void CalibratedTemplateImagePanel::_visibility_changed(bool visible)
{
    // The check box can be toggled only while an image exists, but the test is still needed before
    // the optional is dereferenced.
    if (!diagram || !diagram->calibrated_template_image) return;
    diagram->calibrated_template_image->visible = visible;
    sync_from_diagram();
    Q_EMIT template_changed();
}

void CalibratedTemplateImagePanel::_opacity_changed(double percent)
{
    if (!diagram || !diagram->calibrated_template_image) return;
    // 55 percent is stored as 0.55; the clamp keeps the record between 0 and 1 whatever the caller
    // passes.
    diagram->calibrated_template_image->opacity = std::max(0.0, std::min(1.0, percent / 100.0));
    sync_from_diagram();
    Q_EMIT template_changed();
}

// ---- Scene placement -----------------------------------------------------------------

void add_render_images_to_scene(QGraphicsScene* scene, const std::vector<RenderImage>& images)
{
    // Adds one item per usable image and removes nothing, so a repeated call on the same scene
    // stacks further copies. An image that can't be loaded or cropped is skipped and the rest
    // still go in.
    for (const RenderImage& image : images) {
        QPixmap pixmap(image.source_path);
        if (pixmap.isNull()) continue;
        if (image.source_rect) {
            const Rect& crop = *image.source_rect;  // (x0, y0, x1, y1)
            // The size is rounded from the difference, not from the two edges. Edges at 10.4 and
            // 20.6 give a width of 10, whereas rounding each edge first would give 21 - 10 = 11.
            const int width = static_cast<int>(round_half_even(crop.right - crop.left));
            const int height = static_cast<int>(round_half_even(crop.bottom - crop.top));
            if (width <= 0 || height <= 0) continue;
            const int x = static_cast<int>(round_half_even(crop.left));
            const int y = static_cast<int>(round_half_even(crop.top));
            // Only the part inside the raster is copied; a crop wholly outside it shows nothing.
            const QRect inside = QRect(x, y, width, height).intersected(pixmap.rect());
            if (inside.isEmpty()) continue;
            pixmap = pixmap.copy(inside);
            if (pixmap.isNull()) continue;
        }
        const Rect& bounds = image.bounds;
        QGraphicsPixmapItem* item = scene->addPixmap(pixmap);
        item->setOffset(0.0, 0.0);
        // An opacity that is NaN counts as fully opaque; other values are clamped, so 1.4 becomes
        // 1 and -0.2 becomes 0.
        const double opacity = std::isnan(image.opacity) ? 1.0 : std::max(0.0, std::min(1.0, image.opacity));
        item->setOpacity(opacity);
        // The low depth keeps the picture behind scene items left at Qt's default depth of 0.
        item->setZValue(-100.0);
        item->setTransformOriginPoint(0.0, 0.0);
        // With no offset, the pixmap's top left corner is the item's local origin. Scaling leaves
        // that point in place, so the position alone fixes the corner.
        item->setPos(bounds.left, bounds.top);
        const QRectF rect = pixmap.rect();
        if (rect.width() > 0 && rect.height() > 0) {
            item->setScale(1.0);
            // Width and height are scaled separately, so the pixmap fills the bounds exactly even
            // if its proportions change. A 400 by 200 pixmap in bounds of 800 by 300 is scaled by
            // 2 and 1.5. The size used is that of the pixmap after any crop.
            item->setTransform(item->transform().scale(bounds.width() / rect.width(), bounds.height() / rect.height()));
        }
    }
}

}  // namespace varonite

/*
 * Lets a user trace axes over a guide image, draw geometry on top and save both as a template
 * file. The view reports traces, clicks and drags in scene coordinates; traces go to _axis_lines,
 * and build_template joins them with the form texts. _transform derives the mapping between scene
 * and data from that template anew on each use, so no stale copy exists. Geometry is held in data
 * coordinates in template_geometry, and _redraw_template_geometry has to follow a change to it,
 * because it rebuilds the scene from this state.
 */
#include "ui/custom_template_builder.h"

#include "core/errors.h"
#include "core/number_text.h"
#include "custom_templates/template_file.h"
#include "custom_templates/transform.h"
#include "diagrams/custom_template_rendering.h"
#include "ui/diagram_export_dialog.h"
#include "ui/custom_template_canvas.h"
#include "ui/kit_dialogs.h"
#include "ui/ui_text.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QHBoxLayout>
#include <QImageReader>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSplitter>
#include <QVBoxLayout>

#include <variant>

namespace varonite {

namespace {

// Guide images larger than this are refused before decoding.
constexpr qint64 MAX_GUIDE_IMAGE_BYTES = 256LL * 1024 * 1024;

double form_number(const QLineEdit* edit, const QString& what)
{
    bool ok = false;
    const double value = edit->text().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value)) throw CustomTemplateError(what + QStringLiteral(" must be a finite number."));
    return value;
}

// The keys serve as identifiers: they index tool_buttons, the five axis keys also index
// _axis_lines, and the rest, pan aside, go to the view as geometry tools. Buttons appear in this
// order.
const std::vector<std::pair<QString, QString>>& tool_rows()
{
    static const std::vector<std::pair<QString, QString>> rows = {
        {QStringLiteral("pan"), QStringLiteral("Pan")},
        {QStringLiteral("x"), QStringLiteral("Set X axis")},
        {QStringLiteral("y"), QStringLiteral("Set Y axis")},
        {QStringLiteral("ab"), QStringLiteral("Trace A-B side")},
        {QStringLiteral("bc"), QStringLiteral("Trace B-C side")},
        {QStringLiteral("ca"), QStringLiteral("Trace C-A side")},
        {QStringLiteral("select"), QStringLiteral("Select/move")},
        {QStringLiteral("line"), QStringLiteral("Add line")},
        {QStringLiteral("arrow"), QStringLiteral("Add arrow")},
        {QStringLiteral("polyline"), QStringLiteral("Add polyline")},
        {QStringLiteral("polygon"), QStringLiteral("Add polygon/domain")},
        {QStringLiteral("text"), QStringLiteral("Add text")},
    };
    return rows;
}

bool is_axis_key(const QString& key)
{
    return key == QLatin1String("x") || key == QLatin1String("y") || key == QLatin1String("ab") ||
           key == QLatin1String("bc") || key == QLatin1String("ca");
}

}  // namespace

// Holds the entries as plain text. Nothing is checked while typing; build_template converts the
// range and throws when it is no number.
AxisForm::AxisForm(const QString& title, const QString& label, const QString& variable, const QString& min_value,
                   const QString& max_value, QWidget* parent)
    : QWidget(parent)
{
    auto* form = new QFormLayout(this);
    form->addRow(new QLabel(ui_text(title)));
    label_edit = new QLineEdit(label);
    label_edit->setToolTip(ui_text(QStringLiteral("Visible axis title text.")));
    variable_edit = new QLineEdit(variable);
    min_edit = new QLineEdit(min_value);
    max_edit = new QLineEdit(max_value);
    scale_combo = new QComboBox();
    // The order counts: _apply_template selects linear by index 0 and log by index 1.
    // build_template passes on the data string, not the translated text.
    scale_combo->addItem(ui_text(QStringLiteral("Linear")), QStringLiteral("linear"));
    scale_combo->addItem(ui_text(QStringLiteral("Log10")), QStringLiteral("log"));
    form->addRow(ui_text(QStringLiteral("Label")), label_edit);
    form->addRow(ui_text(QStringLiteral("Variable/formula")), variable_edit);
    form->addRow(ui_text(QStringLiteral("Min")), min_edit);
    form->addRow(ui_text(QStringLiteral("Max")), max_edit);
    form->addRow(ui_text(QStringLiteral("Scale")), scale_combo);
}

// Has no range or scale, as a ternary calibration is built from the three traced sides and these
// texts alone.
TernaryComponentForm::TernaryComponentForm(const QString& title, const QString& label, const QString& variable,
                                           QWidget* parent)
    : QWidget(parent)
{
    auto* form = new QFormLayout(this);
    form->addRow(new QLabel(ui_text(title)));
    label_edit = new QLineEdit(label);
    label_edit->setToolTip(ui_text(QStringLiteral("Visible text at this ternary vertex.")));
    variable_edit = new QLineEdit(variable);
    variable_edit->setToolTip(ui_text(QStringLiteral("Chemical variable or formula for this ternary component.")));
    form->addRow(ui_text(QStringLiteral("Label")), label_edit);
    form->addRow(ui_text(QStringLiteral("Variable/formula")), variable_edit);
}

// The order of the steps matters. Form fields come first, because checking the pan button already
// redraws and so runs build_template. The type list is connected after its entries are added, as
// the first one changes the current index. The given template is applied last, when the widgets it
// fills exist.
CustomTemplateBuilderDialog::CustomTemplateBuilderDialog(QWidget* parent, const CustomDiagramTemplate* diagram_template,
                                                         std::optional<QString> template_path)
    : QDialog(parent), _template_path(std::move(template_path))
{
    setWindowTitle(ui_text(QStringLiteral("Custom diagram template builder")));
    resize(980, 700);
    setMinimumSize(620, 440);
    _scene = new QGraphicsScene(this);
    _view = new CustomTemplateGraphicsView(this);
    _view->setScene(_scene);

    name_edit = new QLineEdit(QStringLiteral("Custom XY template"));
    diagram_type_combo = new QComboBox();
    diagram_type_combo->addItem(ui_text(QStringLiteral("Cartesian XY")), CUSTOM_XY_DIAGRAM_TYPE);
    diagram_type_combo->addItem(ui_text(QStringLiteral("Ternary")), CUSTOM_TERNARY_DIAGRAM_TYPE);
    angle_label = new QLabel(ui_text(QStringLiteral("Angle: -")));
    angle_label->setWordWrap(true);
    x_fields = new AxisForm(QStringLiteral("X axis"), "X", "X", "0", "1");
    y_fields = new AxisForm(QStringLiteral("Y axis"), "Y", "Y", "0", "1");
    a_fields = new TernaryComponentForm(QStringLiteral("A vertex"), "A", "A");
    b_fields = new TernaryComponentForm(QStringLiteral("B vertex"), "B", "B");
    c_fields = new TernaryComponentForm(QStringLiteral("C vertex"), "C", "C");

    auto* tools = new QButtonGroup(this);
    // With exclusive buttons a change sends two toggled signals, one for the button released and
    // one for the button pressed. The handler acts on the second kind only.
    tools->setExclusive(true);
    auto* tool_row = new QHBoxLayout();
    for (const auto& [key, label] : tool_rows()) {
        auto* button = new QPushButton(ui_text(label));
        button->setCheckable(true);
        tools->addButton(button);
        tool_row->addWidget(button);
        tool_buttons[key] = button;
        const QString bound = key;
        connect(button, &QPushButton::toggled, this, [this, bound](bool checked) {
            if (!checked) return;
            // Axis tracing and geometry drawing exclude each other, so each branch clears one tool
            // before setting the other. Since _set_geometry_tool also drops pending points,
            // changing tools abandons a half-drawn shape.
            if (bound == QLatin1String("pan")) {
                _set_tool(std::nullopt);
                _set_geometry_tool(std::nullopt);
            } else if (is_axis_key(bound)) {
                _set_geometry_tool(std::nullopt);
                _set_tool(bound);
            } else {
                _set_tool(std::nullopt);
                _set_geometry_tool(bound);
            }
        });
    }
    tool_buttons.at(QStringLiteral("pan"))->setChecked(true);

    auto* load_button = new QPushButton(ui_text(QStringLiteral("Load image...")));
    auto* open_button = new QPushButton(ui_text(QStringLiteral("Open template...")));
    auto* save_button = new QPushButton(ui_text(QStringLiteral("Save")));
    auto* delete_button = new QPushButton(ui_text(QStringLiteral("Delete template file")));
    auto* close_button = new QPushButton(ui_text(QStringLiteral("Close")));
    connect(load_button, &QPushButton::clicked, this, [this] {
        const QString path = kit_dialogs().open_file({.parent = this,
                                                      .caption = ui_text(QStringLiteral("Load image...")),
                                                      .filter = QStringLiteral("Images (*.png *.jpg *.jpeg)")});
        if (!path.isEmpty()) load_image(path);
    });
    connect(open_button, &QPushButton::clicked, this, [this] {
        const QString path = kit_dialogs().open_file({.parent = this,
                                                      .caption = ui_text(QStringLiteral("Open template...")),
                                                      .filter = QStringLiteral("Templates (*.varonite_template *.json)")});
        if (!path.isEmpty()) open_template_from(path);
    });
    connect(save_button, &QPushButton::clicked, this, [this] {
        // A template that already has a file is saved there without asking; otherwise the dialog
        // proposes the name with the template suffix.
        QString path = _template_path.value_or(QString());
        if (path.isEmpty())
            path = kit_dialogs().save_file({.parent = this,
                                            .caption = ui_text(QStringLiteral("Save")),
                                            .path = name_edit->text() + QStringLiteral(".varonite_template"),
                                            .filter = QStringLiteral("Templates (*.varonite_template)")});
        if (!path.isEmpty()) save_template_to(path);
    });
    connect(delete_button, &QPushButton::clicked, this, [this] { delete_template_file(); });
    connect(close_button, &QPushButton::clicked, this, &QDialog::reject);

    connect(_view, &CustomTemplateGraphicsView::axis_drawn, this,
            [this](const QString& axis, double x0, double y0, double x1, double y1, double) {
                _store_axis_line(axis, x0, y0, x1, y1);
            });
    connect(_view, &CustomTemplateGraphicsView::angle_changed, this, [this](double angle) {
        angle_label->setText(ui_text(QStringLiteral("Angle: ")) + QString::number(angle, 'f', 1) + QStringLiteral(" deg"));
    });
    connect(_view, &CustomTemplateGraphicsView::geometry_clicked, this,
            [this](double x, double y, int) { _handle_geometry_click(x, y); });
    connect(_view, &CustomTemplateGraphicsView::geometry_double_clicked, this,
            [this] { finish_geometry_creation(); });
    connect(_view, &CustomTemplateGraphicsView::geometry_dragged, this,
            &CustomTemplateBuilderDialog::_handle_geometry_drag);
    connect(_view, &CustomTemplateGraphicsView::geometry_drag_finished, this,
            &CustomTemplateBuilderDialog::_handle_geometry_drag_finished);
    connect(_view, &CustomTemplateGraphicsView::cancel_requested, this,
            &CustomTemplateBuilderDialog::cancel_geometry_creation);
    connect(_view, &CustomTemplateGraphicsView::delete_requested, this,
            [this] { delete_selected_geometry(); });
    connect(_view, &CustomTemplateGraphicsView::zoom_changed, this,
            &CustomTemplateBuilderDialog::_redraw_template_geometry);
    connect(diagram_type_combo, &QComboBox::currentIndexChanged, this, [this] {
        // Another calibration kind: traces and geometry of the old one do not apply.
        _axis_lines.clear();
        // A fresh object instead of clearing the old one, so whoever still holds the shared
        // pointer keeps the geometry it was built with.
        template_geometry = std::make_shared<CustomTemplateGeometry>();
        _selection.reset();
        _pending_geometry_points.clear();
        _sync_diagram_type_controls();
        _redraw_template_geometry();
    });

    auto* side = new QWidget();
    auto* side_layout = new QVBoxLayout(side);
    auto* form = new QFormLayout();
    form->addRow(ui_text(QStringLiteral("Name")), name_edit);
    form->addRow(ui_text(QStringLiteral("Diagram type")), diagram_type_combo);
    side_layout->addLayout(form);
    for (QWidget* widget : std::initializer_list<QWidget*>{x_fields, y_fields, a_fields, b_fields, c_fields, angle_label,
                                                           load_button, open_button, save_button, delete_button,
                                                           close_button})
        side_layout->addWidget(widget);
    side_layout->addStretch(1);
    auto* side_scroll = new QScrollArea();
    side_scroll->setWidgetResizable(true);
    side_scroll->setWidget(side);
    side_scroll->setMinimumWidth(255);
    side_scroll->setMaximumWidth(390);
    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(_view);
    splitter->addWidget(side_scroll);
    splitter->setStretchFactor(0, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tool_row);
    layout->addWidget(splitter, 1);

    _sync_diagram_type_controls();
    if (diagram_template) _apply_template(*diagram_template);
}

QString CustomTemplateBuilderDialog::_diagram_type() const { return diagram_type_combo->currentData().toString(); }

// Shows the fields and tracing tools of the chosen kind and hides the others. The at() lookups
// throw for an unknown key, so the buttons must exist before the first call.
void CustomTemplateBuilderDialog::_sync_diagram_type_controls()
{
    const bool ternary = _diagram_type() == CUSTOM_TERNARY_DIAGRAM_TYPE;
    x_fields->setVisible(!ternary);
    y_fields->setVisible(!ternary);
    for (TernaryComponentForm* form : {a_fields, b_fields, c_fields}) form->setVisible(ternary);
    for (const char* key : {"x", "y"}) tool_buttons.at(QString::fromLatin1(key))->setVisible(!ternary);
    for (const char* key : {"ab", "bc", "ca"}) tool_buttons.at(QString::fromLatin1(key))->setVisible(ternary);
}

// The message lands in the label in any case. A set error_reporter takes the place of the warning
// box, so a caller can run the dialog without it stopping for an answer.
void CustomTemplateBuilderDialog::_report(const QString& message)
{
    angle_label->setText(message);
    if (error_reporter) error_reporter(message);
    else show_kit_warning(this, message);
}

// Both refusals come before the first change, so a failed load leaves picture, traces and geometry
// as they were. After a success the old traces are dropped, since they are pixel positions in the
// previous image.
bool CustomTemplateBuilderDialog::load_image(const QString& path)
{
    const QFileInfo info(path);
    // Only regular files under the size cap are opened (no devices, FIFOs or folders).
    if (!info.isFile() || info.size() > MAX_GUIDE_IMAGE_BYTES) {
        _report(ui_text(QStringLiteral("Could not load image: ")) + path);
        return false;
    }
    QImageReader reader(path);
    const QImage image = reader.read();  // Qt's allocation limit stays in force
    if (image.isNull()) {
        // Nothing changes: the traces and geometry belong to the image still shown.
        _report(ui_text(QStringLiteral("Could not load image: ")) + path);
        return false;
    }
    if (_image_item) {
        _scene->removeItem(_image_item);
        delete _image_item;
    }
    _image_item = _scene->addPixmap(QPixmap::fromImage(image));
    _image_item->setZValue(-10);
    // One scene unit is one image pixel: an 800 by 600 picture gives the rectangle (0, 0, 800,
    // 600), and traces are stored in these units.
    _scene->setSceneRect(image.rect());
    // Absolute, so the stored path does not depend on the working directory.
    _source_image_path = info.absoluteFilePath();
    _source_image_size = ImagePixelSize{image.width(), image.height()};
    _axis_lines.clear();
    template_geometry = std::make_shared<CustomTemplateGeometry>();
    _selection.reset();
    _pending_geometry_points.clear();
    _view->fit_scene();
    _redraw_template_geometry();
    return true;
}

// Tracing an axis again replaces its earlier line. For x the direction also goes to the view: a
// trace from (10, 200) to (410, 200) gives the vector (400, 0).
void CustomTemplateBuilderDialog::_store_axis_line(const QString& axis, double x0, double y0, double x1, double y1)
{
    _axis_lines[axis] = {TemplatePoint{x0, y0}, TemplatePoint{x1, y1}};
    if (axis == QLatin1String("x")) _view->set_x_axis_vector(std::pair{x1 - x0, y1 - y0});
    _redraw_template_geometry();
}

void CustomTemplateBuilderDialog::_set_tool(const std::optional<QString>& axis) { _view->set_active_axis(axis); }

// Points belong to the tool they were clicked with, so they are dropped when another one takes
// over; the redraw removes their dashed preview.
void CustomTemplateBuilderDialog::_set_geometry_tool(const std::optional<QString>& tool)
{
    _active_geometry_tool = tool;
    _pending_geometry_points.clear();
    _view->set_geometry_tool(tool);
    _redraw_template_geometry();
}

// Assembles a template without changing the dialog. Throws when a trace is missing or a range is
// no number. Saving shows that error, while _transform takes it as "not calibrated yet".
CustomDiagramTemplate CustomTemplateBuilderDialog::build_template() const
{
    const bool ternary = _diagram_type() == CUSTOM_TERNARY_DIAGRAM_TYPE;
    NewTemplateOptions options{.name = name_edit->text().trimmed(),
                               .source_image_path = _source_image_path,
                               .source_image_size = _source_image_size,
                               .diagram_type = _diagram_type(),
                               .template_geometry = template_geometry};
    if (ternary) {
        for (const char* key : {"ab", "bc", "ca"})
            if (!_axis_lines.count(QString::fromLatin1(key)))
                throw CustomTemplateError(QStringLiteral("Trace the A-B, B-C and C-A sides before editing geometry."));
        const auto side = [this](const char* key) {
            const auto& line = _axis_lines.at(QString::fromLatin1(key));
            return SideInput{point_input(line.first), point_input(line.second)};
        };
        options.ternary_calibration = CustomTernaryCalibration::from_sides(
            {.component_labels = {a_fields->label_edit->text(), b_fields->label_edit->text(), c_fields->label_edit->text()},
             .component_variables = {a_fields->variable_edit->text(), b_fields->variable_edit->text(),
                                     c_fields->variable_edit->text()},
             .side_ab = side("ab"),
             .side_bc = side("bc"),
             .side_ca = side("ca")});
    } else {
        for (const char* key : {"x", "y"})
            if (!_axis_lines.count(QString::fromLatin1(key)))
                throw CustomTemplateError(QStringLiteral("Trace the X and Y axes before editing geometry."));
        // Pairs the form with the trace of the same key. The first point drawn goes in as the
        // origin and the last as the end, so the direction of tracing matters, not just the line's
        // position.
        const auto axis = [this](const char* key, const AxisForm* fields) {
            const auto& line = _axis_lines.at(QString::fromLatin1(key));
            return CustomAxisCalibration::from_points(
                {.label = fields->label_edit->text(),
                 .variable = fields->variable_edit->text(),
                 .min_value = form_number(fields->min_edit, fields->label_edit->text() + QStringLiteral(" min")),
                 .max_value = form_number(fields->max_edit, fields->label_edit->text() + QStringLiteral(" max")),
                 .scale = fields->scale_combo->currentData().toString(),
                 .origin_scene_point = point_input(line.first),
                 .end_scene_point = point_input(line.second)});
        };
        options.x_axis = axis("x", x_fields);
        options.y_axis = axis("y", y_fields);
    }
    CustomDiagramTemplate made = CustomDiagramTemplate::create(options);
    // create() makes a new id. Putting back the remembered id and creation time keeps a reopened
    // or already saved template the same template.
    if (_template_id) made.id = *_template_id;
    if (_template_created_at) made.created_at = *_template_created_at;
    return made;
}

// Called for clicks, drag steps and redraws, so it reflects the present fields. An unfinished
// calibration is normal while editing, therefore a standard exception turns into an empty result.
std::optional<CustomTemplateTransform> CustomTemplateBuilderDialog::_transform() const
{
    try {
        return custom_template_transform(build_template(), false);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Converts a click into data coordinates and hands it to the active tool. Without a usable
// calibration nothing can be placed or even selected, as the hit test needs the transform too.
void CustomTemplateBuilderDialog::_handle_geometry_click(double x, double y)
{
    const std::optional<CustomTemplateTransform> transform = _transform();
    if (!transform || !_active_geometry_tool) {
        _report(ui_text(_diagram_type() == CUSTOM_TERNARY_DIAGRAM_TYPE
                            ? QStringLiteral("Trace the A-B, B-C and C-A sides before editing geometry.")
                            : QStringLiteral("Trace the X and Y axes before editing geometry.")));
        return;
    }
    const QString tool = *_active_geometry_tool;
    if (tool == QLatin1String("select")) {
        _selection = hit_test_template_geometry({x, y}, _view->transform().m11(), *template_geometry, *transform);
        // Taken at the press, before anything moves. _handle_geometry_drag measures from this
        // snapshot and the origin stored next.
        _drag_snapshot = capture_geometry_drag_snapshot(*template_geometry, _selection);
        _drag_origin = TemplatePoint{x, y};
        _drag_blocked = false;
        _redraw_template_geometry();
        return;
    }
    const TemplatePoint data =
        std::visit([&](const auto& t) { return t.scene_to_data({x, y}); }, *transform);
    // Clicks are checked against the calibrated domain before they become points.
    CustomDiagramTemplate probe = build_template();
    // The finite tests come first, so the domain check sees real numbers only. A miss changes just
    // the label; points already pending stay.
    if (!std::isfinite(data.x) || !std::isfinite(data.y) || !point_in_template_domain(data, probe)) {
        angle_label->setText(ui_text(QStringLiteral("Point outside the calibrated domain.")));
        return;
    }
    if (tool == QLatin1String("text")) {
        // A set text_prompt stands in for the input dialog and returns the text and whether it was
        // accepted. The empty default is overwritten in the branch below.
        auto [text, accepted] = text_prompt ? text_prompt(this) : std::pair{QString(), false};
        if (!text_prompt) {
            bool ok = false;
            text = QInputDialog::getMultiLineText(this, ui_text(QStringLiteral("Add text")), ui_text(QStringLiteral("Text:")),
                                                  QString(), &ok);
            accepted = ok;
        }
        // Blank text is dropped, but accepted text is kept untrimmed, line breaks included.
        if (!accepted || text.trimmed().isEmpty()) return;
        template_geometry->texts.push_back(TextAnnotation(
            {.text = text, .x = data.x, .y = data.y, .id = generate_geometry_id(GeometryKind::TEXT, template_geometry.get())}));
        _redraw_template_geometry();
        return;
    }
    _pending_geometry_points.push_back(data);
    // Line and arrow are complete at the second point. Polyline and polygon go on collecting until
    // a double click calls finish_geometry_creation.
    if ((tool == QLatin1String("line") || tool == QLatin1String("arrow")) && _pending_geometry_points.size() >= 2)
        finish_geometry_creation();
    else
        _redraw_template_geometry();
}

// Turns the pending points into one annotation. With too few points, fewer than 3 for a polygon or
// 2 for a line, it returns false and keeps them, so the user can go on clicking. Select and text
// have nothing to finish and also return false.
bool CustomTemplateBuilderDialog::finish_geometry_creation()
{
    if (!_active_geometry_tool) return false;
    const QString tool = *_active_geometry_tool;
    std::vector<AnnotationPoint> points;
    for (const TemplatePoint& p : _pending_geometry_points) points.push_back(AnnotationPoint{p.x, p.y});
    if (tool == QLatin1String("polygon")) {
        if (points.size() < 3) return false;
        template_geometry->polygons.push_back(PolygonAnnotation(
            {.vertices = std::move(points), .id = generate_geometry_id(GeometryKind::POLYGON, template_geometry.get())}));
    } else if (tool == QLatin1String("line") || tool == QLatin1String("arrow") || tool == QLatin1String("polyline")) {
        if (points.size() < 2) return false;
        // Arrows and polylines are stored as lines too; an arrow differs by its head size of 10
        // instead of 0.
        template_geometry->lines.push_back(
            LineAnnotation({.points = std::move(points),
                            .id = generate_geometry_id(GeometryKind::LINE, template_geometry.get()),
                            .arrow_head_size = tool == QLatin1String("arrow") ? 10.0 : 0.0}));
    } else {
        return false;
    }
    _pending_geometry_points.clear();
    _redraw_template_geometry();
    return true;
}

void CustomTemplateBuilderDialog::cancel_geometry_creation()
{
    _pending_geometry_points.clear();
    _redraw_template_geometry();
}

// Moves the selection by the whole distance from the press, not from the last step. After a press
// at x 100, moves to 110 and 130 apply 10 and then 30 to the snapshot, so the object ends 30
// further, not 40, and rounding does not pile up.
void CustomTemplateBuilderDialog::_handle_geometry_drag(double, double, double x1, double y1)
{
    const std::optional<CustomTemplateTransform> transform = _transform();
    if (!_drag_snapshot || !_drag_origin || !transform) return;
    try {
        // From the press snapshot: a refused step leaves the last accepted place.
        apply_scene_delta_from_snapshot(*template_geometry, *_drag_snapshot, *transform,
                                        {x1 - _drag_origin->x, y1 - _drag_origin->y});
    } catch (const CustomTemplateError& error) {
        // One drag can be refused at many steps; the flag lets only the first refusal write its
        // message and is cleared when the drag ends.
        if (!_drag_blocked) angle_label->setText(error.message());
        _drag_blocked = true;
        return;
    }
    _redraw_template_geometry();
}

// The geometry already has its final place. Dropping the snapshot and origin makes further drag
// signals do nothing until a new press with the select tool.
void CustomTemplateBuilderDialog::_handle_geometry_drag_finished()
{
    _drag_snapshot.reset();
    _drag_origin.reset();
    _drag_blocked = false;
}

// The selection is cleared even when nothing was removed, so it cannot point at an object that is
// gone.
bool CustomTemplateBuilderDialog::delete_selected_geometry()
{
    const bool removed = delete_geometry_selection(*template_geometry, _selection);
    _selection.reset();
    _redraw_template_geometry();
    return removed;
}

// Fills the dialog from a template, for the constructor and open_template_from. The id and
// creation time are remembered so that build_template can give them back.
void CustomTemplateBuilderDialog::_apply_template(const CustomDiagramTemplate& source)
{
    // A deep copy: the caller's template and geometry stay untouched.
    _template_id = source.id;
    _template_created_at = source.created_at;
    name_edit->setText(source.name);
    {
        // Without the blocker, changing the type would run the handler that wipes traces and
        // geometry and redraws while the dialog is half filled. The controls are therefore
        // switched by hand below.
        const QSignalBlocker block(diagram_type_combo);
        diagram_type_combo->setCurrentIndex(source.diagram_type == CUSTOM_TERNARY_DIAGRAM_TYPE ? 1 : 0);
    }
    _sync_diagram_type_controls();
    template_geometry = std::make_shared<CustomTemplateGeometry>(
        source.template_geometry ? *source.template_geometry : CustomTemplateGeometry{});
    _axis_lines.clear();
    // An absent axis leaves its fields alone and gets no trace, as _axis_lines was emptied above.
    const auto fill_axis = [this](const char* key, const std::optional<CustomAxisCalibration>& axis, AxisForm* fields) {
        if (!axis) return;
        _axis_lines[QString::fromLatin1(key)] = {axis->origin_scene_point, axis->end_scene_point};
        fields->label_edit->setText(axis->label);
        fields->variable_edit->setText(axis->variable);
        // The shortest round-trip text, so open-and-save keeps the calibration.
        fields->min_edit->setText(repr_double(axis->min_value));
        fields->max_edit->setText(repr_double(axis->max_value));
        fields->scale_combo->setCurrentIndex(axis->scale == CustomAxisScale::LOG ? 1 : 0);
    };
    fill_axis("x", source.x_axis, x_fields);
    fill_axis("y", source.y_axis, y_fields);
    if (source.ternary_calibration) {
        const CustomTernaryCalibration& c = *source.ternary_calibration;
        _axis_lines[QStringLiteral("ab")] = {c.side_ab.start, c.side_ab.end};
        _axis_lines[QStringLiteral("bc")] = {c.side_bc.start, c.side_bc.end};
        _axis_lines[QStringLiteral("ca")] = {c.side_ca.start, c.side_ca.end};
        TernaryComponentForm* forms[] = {a_fields, b_fields, c_fields};
        for (int i = 0; i < 3; ++i) {
            forms[i]->label_edit->setText(c.component_labels.value(i));
            forms[i]->variable_edit->setText(c.component_variables.value(i));
        }
    }
    // Kept even if the picture cannot be read below, so saving again does not lose the reference.
    _source_image_path = source.source_image_path;
    _source_image_size = source.source_image_size;
    if (_image_item) {
        _scene->removeItem(_image_item);
        delete _image_item;
        _image_item = nullptr;
    }
    if (source.source_image_path) {
        const QFileInfo info(*source.source_image_path);
        QImageReader reader(*source.source_image_path);
        // The same file and size tests as in load_image, but a failure stays silent: traces and
        // geometry can be used without the picture.
        const QImage image = info.isFile() && info.size() <= MAX_GUIDE_IMAGE_BYTES ? reader.read() : QImage();
        if (!image.isNull()) {
            _image_item = _scene->addPixmap(QPixmap::fromImage(image));
            _image_item->setZValue(-10);
        }
    }
    // The stored size restores the original pixel frame, which the traces refer to, also when the
    // image itself is not there.
    if (source.source_image_size)
        _scene->setSceneRect(0, 0, double(source.source_image_size->first), double(source.source_image_size->second));
    _view->fit_scene();
    _redraw_template_geometry();
}

// Path, id and creation time are taken over only after save_template has returned, so a failed
// save leaves the dialog tied to its former file.
bool CustomTemplateBuilderDialog::save_template_to(const QString& path)
{
    try {
        CustomDiagramTemplate made = build_template();
        made.validate_complete();
        // Saving under another file makes another template.
        if (_template_path && QFileInfo(*_template_path).absoluteFilePath() != QFileInfo(path).absoluteFilePath()) {
            // A throwaway template supplies a new id. Absolute paths are compared, so a relative
            // and a full spelling of one file do not count as different.
            made.id = CustomDiagramTemplate::create({.name = made.name}).id;
            made.created_at = utc_timestamp_now();
        }
        _template_path = save_template(path, made);
        _template_id = made.id;
        _template_created_at = made.created_at;
        angle_label->setText(ui_text(QStringLiteral("Template saved: ")) + *_template_path);
        return true;
    } catch (const std::exception& error) {
        _report(ui_text(QStringLiteral("Could not save template: ")) + exception_text(error));
        return false;
    }
}

// The file is loaded before the dialog changes, so an unreadable one leaves the present work
// alone. The path is remembered last, once the content is in place.
bool CustomTemplateBuilderDialog::open_template_from(const QString& path)
{
    try {
        const CustomDiagramTemplate opened = load_template(path);
        _apply_template(opened);
        _template_path = path;
        return true;
    } catch (const std::exception& error) {
        _report(exception_text(error));
        return false;
    }
}

// Removes the file but leaves the content on screen. Without a path the next Save asks where to
// write.
bool CustomTemplateBuilderDialog::delete_template_file()
{
    if (!_template_path) return false;
    if (!QFile::remove(*_template_path)) {
        _report(ui_text(QStringLiteral("Could not delete template file: ")) + *_template_path);
        return false;
    }
    _template_path.reset();
    return true;
}

// Deletes everything but the guide image and draws it again, so a change to traces, geometry,
// selection or pending points shows only after this call.
void CustomTemplateBuilderDialog::_redraw_template_geometry()
{
    for (QGraphicsItem* item : _scene->items())
        if (item != _image_item) {
            _scene->removeItem(item);
            delete item;
        }
    QPen axis_pen(QColor(QStringLiteral("#dc2626")));
    // A cosmetic pen keeps its width in screen pixels at any zoom.
    axis_pen.setCosmetic(true);
    axis_pen.setWidthF(2.0);
    for (const auto& [key, line] : _axis_lines) {
        auto* item = _scene->addLine(QLineF(line.first.x, line.first.y, line.second.x, line.second.y), axis_pen);
        item->setZValue(10);
    }
    const std::optional<CustomTemplateTransform> transform = _transform();
    // The traces above are drawn first and stay visible while the calibration is incomplete; the
    // rest is in data coordinates and needs the transform.
    if (!transform) return;
    const auto to_scene = [&](double x, double y) -> std::optional<QPointF> {
        try {
            const TemplatePoint p = std::visit([&](const auto& t) { return t.data_to_scene(x, y); }, *transform);
            return QPointF(p.x, p.y);
        } catch (const CustomTemplateError&) {
            return std::nullopt;  // an object the frame cannot map is skipped, the rest still drawn
        }
    };
    // A coordinate may be missing or hold something other than a number; it then becomes NAN
    // instead of an access error.
    const auto point_of = [](const AnnotationPoint& p, std::size_t i) {
        return i < p.size() && std::holds_alternative<double>(p[i]) ? std::get<double>(p[i]) : NAN;
    };
    const auto selected = [this](GeometryKind kind, const QString& id) {
        return _selection && _selection->kind == kind && _selection->annotation_id == id;
    };
    for (const PolygonAnnotation& polygon : template_geometry->polygons) {
        QPolygonF shape;
        bool ok = true;
        for (const AnnotationPoint& v : polygon.vertices) {
            const auto p = to_scene(point_of(v, 0), point_of(v, 1));
            if (!p) ok = false;
            else shape.append(*p);
        }
        // One vertex that cannot be mapped drops the whole polygon, since joining the remaining
        // ones would show a false outline.
        if (!ok) continue;
        QPen pen(QColor(selected(GeometryKind::POLYGON, polygon.id) ? QStringLiteral("#dc2626") : polygon.border_color));
        pen.setCosmetic(true);
        pen.setWidthF(std::max(1.0, polygon.border_width));
        QColor fill(polygon.fill_color);
        fill.setAlphaF(polygon.fill_enabled ? polygon.fill_opacity : 0.0);
        _scene->addPolygon(shape, pen, QBrush(fill));
    }
    for (const LineAnnotation& line : template_geometry->lines) {
        QPainterPath path;
        bool ok = true;
        for (std::size_t i = 0; i < line.points.size(); ++i) {
            const auto p = to_scene(point_of(line.points[i], 0), point_of(line.points[i], 1));
            if (!p) {
                ok = false;
                break;
            }
            if (i == 0) path.moveTo(*p);
            else path.lineTo(*p);
        }
        if (!ok) continue;
        QPen pen(QColor(selected(GeometryKind::LINE, line.id) ? QStringLiteral("#dc2626") : line.line_color));
        pen.setCosmetic(true);
        pen.setWidthF(line.line_width);
        _scene->addPath(path, pen);
    }
    for (const TextAnnotation& text : template_geometry->texts) {
        const auto p = to_scene(text.x, text.y);
        if (!p) continue;
        auto* item = _scene->addText(text.text);
        item->setDefaultTextColor(QColor(selected(GeometryKind::TEXT, text.id) ? QStringLiteral("#dc2626") : text.color));
        // The mapped point becomes the top left corner of the text.
        item->setPos(*p);
    }
    QPen draft(QColor(QStringLiteral("#2563eb")));
    draft.setCosmetic(true);
    draft.setStyle(Qt::DashLine);
    // Joins each pending point to the last one that could be mapped. The dashed preview disappears
    // when the points are finished or cancelled.
    std::optional<QPointF> previous;
    for (const TemplatePoint& point : _pending_geometry_points) {
        const auto p = to_scene(point.x, point.y);
        if (!p) continue;
        if (previous) _scene->addLine(QLineF(*previous, *p), draft);
        _scene->addEllipse(p->x() - 3, p->y() - 3, 6, 6, draft);
        previous = p;
    }
}

}  // namespace varonite

#include "ui/pages/custom_template_builder.h"

#include "core/errors.h"
#include "core/file_errors.h"
#include "core/number_text.h"
#include "custom_templates/bezier_geometry.h"
#include "custom_templates/template_file.h"
#include "custom_templates/transform.h"
#include "diagrams/custom_template_rendering.h"
#include "ui/views/annotation_drawing.h"
#include "ui/views/annotation_style_panels.h"
#include "ui/views/custom_template_canvas.h"
#include "ui/kit/diagram_export_dialog.h"
#include "ui/kit/i18n.h"
#include "ui/kit/kit_dialogs.h"
#include "ui/views/point_annotation_tools.h"
#include "ui/kit/polygon_brush.h"
#include "ui/kit/polygon_style_panel.h"
#include "ui/views/text_annotation_drawing.h"
#include "ui/kit/ui_text.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QGraphicsPathItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainterPath>
#include <QPen>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSizePolicy>
#include <QSplitter>
#include <QTextDocument>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <variant>

namespace varonite {

namespace {

const QString kXyDefaultName = QStringLiteral("Custom XY template");
const QString kTernaryDefaultName = QStringLiteral("Custom ternary template");
const QString kTemplateFilter = QStringLiteral("Varonite custom templates (*.varonite_template)");
const QString kBlockedDragText = QStringLiteral("Object cannot move outside calibrated axes");
const QString kExamples =
    QStringLiteral("Examples: SiO2, MgO, Na2O + K2O, CaO + MgO, Nb/Yb, Th/Yb, Th/Nb′, (La/Sm)c, (Nb/Yb)m");

constexpr double kSelectedWidthExtra = 1.5;
constexpr double kSelectedMinWidth = 2.5;
const QString kSelectedColor = QStringLiteral("#f59e0b");
const QString kPreviewColor = QStringLiteral("#9333ea");

bool is_set(const std::optional<QString>& text) { return text && !text->isEmpty(); }

TemplatePoint data_point(const AnnotationPoint& point)
{
    return {annotation_number(point, 0), annotation_number(point, 1)};
}

AnnotationPoint annotation_point(const TemplatePoint& point) { return AnnotationPoint{point.x, point.y}; }

std::vector<AnnotationPoint> annotation_points(const std::vector<TemplatePoint>& points)
{
    std::vector<AnnotationPoint> out;
    out.reserve(points.size());
    for (const TemplatePoint& p : points) out.push_back(annotation_point(p));
    return out;
}

std::optional<double> parse_form_number(const QString& text)
{
    NumberTextOptions options;
    options.allow_underscores = false;
    options.allow_unicode_digits = false;
    return parse_number_text(text, options);
}

// Restores the cursor however a save attempt ends.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { restore(); }
    void restore()
    {
        if (_active) QApplication::restoreOverrideCursor();
        _active = false;
    }
    void again()
    {
        if (!_active) QApplication::setOverrideCursor(Qt::WaitCursor);
        _active = true;
    }

private:
    bool _active = true;
};

QString absolute_target(const QString& path) { return QFileInfo(template_file_target_path(path)).absoluteFilePath(); }

}  // namespace

// ---------------------------------------------------------------------------
// Forms

AxisForm::AxisForm(const QString& title, const QString& label, const QString& variable, const QString& min_value,
                   const QString& max_value, QWidget* parent)
    : QWidget(parent)
{
    auto* form = new QFormLayout(this);
    form->addRow(new QLabel(ui_text(title)));
    label_edit = new QLineEdit(label);
    label_edit->setToolTip(ui_text(QStringLiteral("Visible axis title text.")));
    variable_edit = new QLineEdit(variable);
    variable_edit->setToolTip(ui_text(QStringLiteral("Chemical variable or formula used for plotting. ") + kExamples));
    min_edit = new QLineEdit(min_value);
    max_edit = new QLineEdit(max_value);
    scale_combo = new QComboBox();
    // The scale's stored text is the item data; the name follows the interface language.
    scale_combo->addItem(ui_text(QStringLiteral("Linear")), to_text(CustomAxisScale::LINEAR));
    scale_combo->addItem(ui_text(QStringLiteral("Logarithmic")), to_text(CustomAxisScale::LOG));
    mark_interface_items(scale_combo);
    auto* examples = new QLabel(ui_text(kExamples));
    examples->setWordWrap(true);
    form->addRow(ui_text(QStringLiteral("Label")), label_edit);
    form->addRow(ui_text(QStringLiteral("Variable/formula")), variable_edit);
    form->addRow(examples);
    form->addRow(ui_text(QStringLiteral("Min")), min_edit);
    form->addRow(ui_text(QStringLiteral("Max")), max_edit);
    form->addRow(ui_text(QStringLiteral("Scale")), scale_combo);
}

CustomAxisCalibration AxisForm::axis_from_line(const TracedLine& line) const
{
    const std::optional<double> min_value = parse_form_number(min_edit->text());
    const std::optional<double> max_value = min_value ? parse_form_number(max_edit->text()) : std::nullopt;
    if (!min_value || !max_value) throw CustomTemplateError(QStringLiteral("Axis minimum and maximum must be numeric."));
    const QString scale = scale_combo->currentData().toString();
    const bool keep_ticks = tick_scale && parse_custom_axis_scale(scale) == tick_scale;
    return CustomAxisCalibration::from_points({.label = label_edit->text().trimmed(),
                                               .variable = variable_edit->text().trimmed(),
                                               .min_value = *min_value,
                                               .max_value = *max_value,
                                               .scale = scale,
                                               .origin_scene_point = point_input(line.first),
                                               .end_scene_point = point_input(line.second),
                                               .major_tick_interval = keep_ticks ? major_tick_interval : std::nullopt,
                                               .minor_tick_interval = keep_ticks ? minor_tick_interval : std::nullopt,
                                               .tick_origin = keep_ticks ? tick_origin : std::nullopt});
}

void AxisForm::set_axis(const CustomAxisCalibration& axis)
{
    label_edit->setText(axis.label);
    variable_edit->setText(axis.variable);
    min_edit->setText(repr_double(axis.min_value));
    max_edit->setText(repr_double(axis.max_value));
    select_item_data(scale_combo, to_text(axis.scale));
    major_tick_interval = axis.major_tick_interval;
    minor_tick_interval = axis.minor_tick_interval;
    tick_origin = axis.tick_origin;
    tick_scale = axis.scale;
}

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

QString TernaryComponentForm::label() const { return label_edit->text().trimmed(); }
QString TernaryComponentForm::variable() const { return variable_edit->text().trimmed(); }

void TernaryComponentForm::set_component(const QString& label, const QString& variable)
{
    label_edit->setText(label);
    variable_edit->setText(variable);
}

// ---------------------------------------------------------------------------
// Component functions

QPainterPath _bezier_scene_path(const std::vector<TemplatePoint>& points)
{
    const std::vector<BezierSegment> segments = cubic_bezier_segments(points);
    QPainterPath path(QPointF(segments.front()[0].x, segments.front()[0].y));
    for (const BezierSegment& s : segments)
        path.cubicTo(QPointF(s[1].x, s[1].y), QPointF(s[2].x, s[2].y), QPointF(s[3].x, s[3].y));
    return path;
}

// ---------------------------------------------------------------------------
// Construction

CustomTemplateBuilderDialog::CustomTemplateBuilderDialog(QWidget* parent, const CustomDiagramTemplate* diagram_template,
                                                         std::optional<QString> template_path)
    : QDialog(parent)
{
    setWindowTitle(ui_text(QStringLiteral("Custom diagram template builder")));
    resize(980, 700);
    if (diagram_template) {
        _template_id = diagram_template->id;
        _template_created_at = diagram_template->created_at;
    }
    _template_path = std::move(template_path);
    _scene = new QGraphicsScene(this);
    _view = new CustomTemplateGraphicsView(this);
    _view->setScene(_scene);
    _connect_view();

    name_edit = new QLineEdit(kXyDefaultName);
    diagram_type_combo = new QComboBox();
    diagram_type_combo->addItem(ui_text(QStringLiteral("Cartesian XY")), CUSTOM_XY_DIAGRAM_TYPE);
    diagram_type_combo->addItem(ui_text(QStringLiteral("Ternary")), CUSTOM_TERNARY_DIAGRAM_TYPE);
    mark_interface_items(diagram_type_combo);
    _current_diagram_type = CUSTOM_XY_DIAGRAM_TYPE;
    angle_label = new QLabel(QStringLiteral("Angle: -"));
    x_fields = new AxisForm(QStringLiteral("X axis"), "X", "X", "0", "1");
    y_fields = new AxisForm(QStringLiteral("Y axis"), "Y", "Y", "0", "1");
    a_fields = new TernaryComponentForm(QStringLiteral("A vertex"), "A", "A");
    b_fields = new TernaryComponentForm(QStringLiteral("B vertex"), "B", "B");
    c_fields = new TernaryComponentForm(QStringLiteral("C vertex"), "C", "C");

    _create_buttons();
    _build_tool_bar();

    QWidget* side = _build_side_panel();

    side_scroll = new QScrollArea();
    side_scroll->setWidgetResizable(true);
    side_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    side_scroll->setWidget(side);
    side_scroll->setMinimumWidth(255);
    side_scroll->setMaximumWidth(390);
    _view->setMinimumSize(0, 0);
    main_splitter = new QSplitter(Qt::Horizontal);
    main_splitter->setChildrenCollapsible(false);
    main_splitter->addWidget(_view);
    main_splitter->addWidget(side_scroll);
    main_splitter->setStretchFactor(0, 1);
    main_splitter->setStretchFactor(1, 0);
    main_splitter->setSizes({700, 280});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tool_bar);
    layout->addWidget(main_splitter, 1);
    setMinimumSize(620, 440);

    connect(diagram_type_combo, &QComboBox::currentIndexChanged, this,
            &CustomTemplateBuilderDialog::_diagram_type_changed);
    _sync_diagram_type_controls();
    text_prompt = [](QWidget* parent) { return request_multiline_text(parent, {.title = ui_text(QStringLiteral("Add text")), .initial_text = QString()}); };
    if (diagram_template) _apply_template(*diagram_template);
}

void CustomTemplateBuilderDialog::_connect_view()
{
    connect(_view, &CustomTemplateGraphicsView::axis_drawn, this, &CustomTemplateBuilderDialog::_store_axis_line);
    connect(_view, &CustomTemplateGraphicsView::angle_changed, this, [this](double angle) {
        angle_label->setText(QStringLiteral("Angle: ") + format_fixed(angle, 1) + QStringLiteral(" deg"));
    });
    connect(_view, &CustomTemplateGraphicsView::geometry_clicked, this,
            &CustomTemplateBuilderDialog::_handle_geometry_click);
    connect(_view, &CustomTemplateGraphicsView::geometry_double_clicked, this,
            &CustomTemplateBuilderDialog::finish_geometry_creation);
    connect(_view, &CustomTemplateGraphicsView::geometry_dragged, this,
            &CustomTemplateBuilderDialog::_handle_geometry_drag);
    connect(_view, &CustomTemplateGraphicsView::geometry_drag_finished, this,
            &CustomTemplateBuilderDialog::_handle_geometry_drag_finished);
    connect(_view, &CustomTemplateGraphicsView::delete_requested, this,
            &CustomTemplateBuilderDialog::delete_selected_geometry);
    connect(_view, &CustomTemplateGraphicsView::cancel_requested, this,
            &CustomTemplateBuilderDialog::cancel_geometry_creation);
    connect(_view, &CustomTemplateGraphicsView::zoom_changed, this,
            &CustomTemplateBuilderDialog::_redraw_template_geometry);
}

void CustomTemplateBuilderDialog::_create_buttons()
{
    const auto push_button = [this](const QString& key, const QString& text, bool checkable) {
        auto* button = new QPushButton(ui_text(text));
        button->setCheckable(checkable);
        buttons[key] = button;
        return button;
    };
    const struct {
        const char* key;
        const char* text;
        void (CustomTemplateBuilderDialog::*operation)();
    } file_rows[] = {
        {"load", "Load image...", &CustomTemplateBuilderDialog::load_image},
        {"open", "Open template...", &CustomTemplateBuilderDialog::open_template},
        {"save", "Save", &CustomTemplateBuilderDialog::save_template},
        {"save_as", "Save template...", &CustomTemplateBuilderDialog::save_template_as},
        {"delete_file", "Delete saved template", &CustomTemplateBuilderDialog::delete_saved_template},
    };
    for (const auto& row : file_rows) {
        QPushButton* button = push_button(QString::fromLatin1(row.key), QString::fromUtf8(row.text), false);
        connect(button, &QPushButton::clicked, this, row.operation);
    }

    QPushButton* pan = push_button(QStringLiteral("pan"), QStringLiteral("Pan"), true);
    pan->setChecked(true);
    set_x_button = push_button(QStringLiteral("x"), QStringLiteral("Set X axis"), true);
    set_y_button = push_button(QStringLiteral("y"), QStringLiteral("Set Y axis"), true);
    set_ab_button = push_button(QStringLiteral("ab"), QStringLiteral("Trace A-B side"), true);
    set_bc_button = push_button(QStringLiteral("bc"), QStringLiteral("Trace B-C side"), true);
    set_ca_button = push_button(QStringLiteral("ca"), QStringLiteral("Trace C-A side"), true);
    const std::pair<const char*, const char*> tool_rows[] = {
        {"select", "Select/move"}, {"line", "Add line"},  {"arrow", "Add arrow"},
        {"polyline", "Add polyline"}, {"bezier", "Add Bézier"}, {"polygon", "Add polygon/domain"},
        {"text", "Add text"},
    };
    for (const auto& [key, text] : tool_rows) push_button(QString::fromLatin1(key), QString::fromUtf8(text), true);
    buttons.at(QStringLiteral("bezier"))
        ->setToolTip(ui_text(QStringLiteral("Click two or more anchors, then press Enter or double-click. Select the "
                                            "curve to drag orange anchors or white control handles.")));
    QPushButton* delete_selected = push_button(QStringLiteral("delete"), QStringLiteral("Delete selected"), false);
    connect(delete_selected, &QPushButton::clicked, this, &CustomTemplateBuilderDialog::delete_selected_geometry);

    _tool_buttons = new QButtonGroup(this);
    _tool_buttons->setExclusive(true);
    const char* const checkable_keys[] = {"pan",    "x",    "y",     "ab",       "bc",     "ca",      "select",
                                          "line",   "arrow", "polyline", "bezier", "polygon", "text"};
    for (const char* key : checkable_keys) _tool_buttons->addButton(buttons.at(QString::fromLatin1(key)));
    // "Pan" was checked before this, so construction runs no tool operation.
    connect(pan, &QPushButton::toggled, this, [this](bool checked) {
        if (checked) _set_tool(std::nullopt);
    });
    for (const char* key : {"x", "y", "ab", "bc", "ca"}) {
        const QString axis = QString::fromLatin1(key);
        connect(buttons.at(axis), &QPushButton::toggled, this, [this, axis](bool checked) {
            _set_tool(checked ? std::optional<QString>(axis) : std::nullopt);
        });
    }
    for (const auto& row : tool_rows) {
        const QString tool = QString::fromLatin1(row.first);
        connect(buttons.at(tool), &QPushButton::toggled, this, [this, tool](bool checked) {
            _set_geometry_tool(checked ? std::optional<QString>(tool) : std::nullopt);
        });
    }
}

void CustomTemplateBuilderDialog::_build_tool_bar()
{
    tool_bar = new QToolBar(QStringLiteral("Custom diagram tools"), this);
    tool_bar->setMovable(false);
    tool_bar->setFloatable(false);
    tool_bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _axis_toolbar_actions.clear();
    for (const char* key : {"load", "open", "save", "save_as", "delete_file"})
        tool_bar->addWidget(buttons.at(QString::fromLatin1(key)));
    tool_bar->addSeparator();
    for (const char* key : {"pan", "x", "y", "ab", "bc", "ca", "select", "line", "arrow", "polyline", "bezier",
                            "polygon", "text", "delete"}) {
        const QString name = QString::fromLatin1(key);
        QAction* action = tool_bar->addWidget(buttons.at(name));
        if (name == QLatin1String("x") || name == QLatin1String("y") || name == QLatin1String("ab") ||
            name == QLatin1String("bc") || name == QLatin1String("ca"))
            _axis_toolbar_actions[name] = action;
    }
    tool_bar->addSeparator();
    tool_bar->addWidget(angle_label);
}

QWidget* CustomTemplateBuilderDialog::_build_side_panel()
{
    auto* side = new QWidget();
    auto* side_layout = new QVBoxLayout(side);
    side_layout->addWidget(new QLabel(ui_text(QStringLiteral("Template"))));
    auto* form = new QFormLayout();
    form->addRow(ui_text(QStringLiteral("Name")), name_edit);
    form->addRow(ui_text(QStringLiteral("Diagram type")), diagram_type_combo);
    side_layout->addLayout(form);
    for (QWidget* widget : std::initializer_list<QWidget*>{x_fields, y_fields, a_fields, b_fields, c_fields})
        side_layout->addWidget(widget);
    polygon_style_panel = new PolygonStylePanel();
    // Read at each call: the geometry record is replaced by opening and type changes.
    polygon_style_panel->set_annotations_provider([this] { return &template_geometry->polygons; });
    line_style_panel = new LineStylePanel();
    text_style_panel = new TextStylePanel();
    arrow_style_panel = new ArrowStylePanel();
    connect(polygon_style_panel, &PolygonStylePanel::annotation_changed, this,
            &CustomTemplateBuilderDialog::_handle_annotation_style_changed);
    connect(line_style_panel, &LineStylePanel::annotation_changed, this,
            &CustomTemplateBuilderDialog::_handle_annotation_style_changed);
    connect(text_style_panel, &TextStylePanel::annotation_changed, this,
            &CustomTemplateBuilderDialog::_handle_annotation_style_changed);
    connect(arrow_style_panel, &ArrowStylePanel::annotation_changed, this,
            &CustomTemplateBuilderDialog::_handle_annotation_style_changed);
    for (QWidget* widget : std::initializer_list<QWidget*>{polygon_style_panel, line_style_panel, text_style_panel,
                                                           arrow_style_panel})
        side_layout->addWidget(widget);
    side_layout->addStretch(1);
    return side;
}

CustomTemplateBuilderDialog::~CustomTemplateBuilderDialog()
{
    // The panels hold records of the geometry: let go of them before it goes.
    polygon_style_panel->set_annotation(nullptr);
    line_style_panel->set_annotation(nullptr);
    arrow_style_panel->set_annotation(nullptr);
    text_style_panel->set_annotation(nullptr);
}

// ---------------------------------------------------------------------------
// Guide image, diagram type and calibration

QString CustomTemplateBuilderDialog::_diagram_type() const { return diagram_type_combo->currentData().toString(); }

void CustomTemplateBuilderDialog::_diagram_type_changed()
{
    const QString type = _diagram_type();
    const bool has_geometry = !_axis_lines.empty() || !template_geometry->lines.empty() ||
                              !template_geometry->polygons.empty() || !template_geometry->texts.empty();
    if (type != _current_diagram_type && has_geometry &&
        !ask_kit_question_default_no(this, QStringLiteral("Change diagram type"),
                                     QStringLiteral("Changing between Cartesian and ternary calibration removes the "
                                                    "traced axes and template geometry. Continue?"))) {
        const QSignalBlocker block(diagram_type_combo);
        diagram_type_combo->setCurrentIndex(diagram_type_combo->findData(_current_diagram_type));
        return;
    }
    _current_diagram_type = type;
    _axis_lines.clear();
    template_geometry = std::make_shared<CustomTemplateGeometry>();
    // Overlays and tick settings belong to the calibration kind being dropped.
    _template_metadata = Record::object();
    for (AxisForm* form : {x_fields, y_fields}) form->tick_scale.reset();
    select_geometry(std::nullopt);
    _view->set_x_axis_vector(std::nullopt);
    if (type == CUSTOM_TERNARY_DIAGRAM_TYPE) {
        if (name_edit->text() == kXyDefaultName) name_edit->setText(kTernaryDefaultName);
        angle_label->setText(QStringLiteral("Trace the A-B, B-C and C-A triangle sides"));
    } else if (name_edit->text() == kTernaryDefaultName) {
        name_edit->setText(kXyDefaultName);
    }
    _sync_diagram_type_controls();
    // An image that can no longer be read leaves an empty scene, not stale traces.
    if (!is_set(_source_image_path) || !_load_image_path(*_source_image_path)) _clear_scene();
}

void CustomTemplateBuilderDialog::_sync_diagram_type_controls()
{
    const bool ternary = _diagram_type() == CUSTOM_TERNARY_DIAGRAM_TYPE;
    x_fields->setVisible(!ternary);
    y_fields->setVisible(!ternary);
    for (TernaryComponentForm* form : {a_fields, b_fields, c_fields}) form->setVisible(ternary);
    for (QPushButton* button : {set_x_button, set_y_button}) button->setVisible(!ternary);
    for (QPushButton* button : {set_ab_button, set_bc_button, set_ca_button}) button->setVisible(ternary);
    for (const char* key : {"x", "y", "ab", "bc", "ca"}) {
        const auto found = _axis_toolbar_actions.find(QString::fromLatin1(key));
        if (found == _axis_toolbar_actions.end()) continue;
        const bool axis_key = key[0] == 'x' || key[0] == 'y';
        found->second->setVisible(axis_key ? !ternary : ternary);
    }
}

std::set<QString> CustomTemplateBuilderDialog::_required_calibration_keys() const
{
    if (_diagram_type() == CUSTOM_TERNARY_DIAGRAM_TYPE)
        return {QStringLiteral("ab"), QStringLiteral("bc"), QStringLiteral("ca")};
    return {QStringLiteral("x"), QStringLiteral("y")};
}

CustomTernaryCalibration CustomTemplateBuilderDialog::_ternary_calibration() const
{
    for (const QString& key : _required_calibration_keys())
        if (!_axis_lines.count(key))
            throw CustomTemplateError(QStringLiteral("Trace the A-B, B-C and C-A sides before editing geometry."));
    const auto side = [this](const char* key) {
        const TracedLine& line = _axis_lines.at(QString::fromLatin1(key));
        return SideInput{point_input(line.first), point_input(line.second)};
    };
    return CustomTernaryCalibration::from_sides(
        {.component_labels = {a_fields->label(), b_fields->label(), c_fields->label()},
         .component_variables = {a_fields->variable(), b_fields->variable(), c_fields->variable()},
         .side_ab = side("ab"),
         .side_bc = side("bc"),
         .side_ca = side("ca")});
}

std::optional<QImage> CustomTemplateBuilderDialog::_read_guide_image(const QString& path)
{
    const QFileInfo info(path);
    QImage image;
    // Only regular files under the size cap are opened (no devices, FIFOs or folders);
    // Qt's image allocation limit stays in force while decoding.
    if (info.isFile() && info.size() <= MAX_GUIDE_IMAGE_BYTES) {
        QImageReader reader(path);
        image = reader.read();
    }
    if (image.isNull()) {
        show_kit_warning(this, QStringLiteral("Could not load image:\n") + path);
        return std::nullopt;
    }
    return image;
}

void CustomTemplateBuilderDialog::_show_guide_image(const QImage& image, const QString& path)
{
    _source_image_path = path;
    _source_image_size = ImagePixelSize{image.width(), image.height()};
    _scene->clear();
    _line_items.clear();
    _image_item = _scene->addPixmap(QPixmap::fromImage(image));
    _image_item->setZValue(-10);
    _scene->setSceneRect(_image_item->boundingRect());
    _view->fit_scene();
    for (const auto& [key, line] : _axis_lines) _draw_axis_line(key, line);
    _redraw_template_geometry();
}

void CustomTemplateBuilderDialog::_clear_scene()
{
    _scene->clear();
    _line_items.clear();
    _image_item = nullptr;
}

void CustomTemplateBuilderDialog::load_image()
{
    const QString path = kit_dialogs().open_file({.parent = this,
                                                  .caption = ui_text(QStringLiteral("Load guide image")),
                                                  .filter = ui_text(QStringLiteral("Images (*.png *.jpg *.jpeg)"))});
    if (path.isEmpty()) return;
    _load_image_path(path, true);
}

bool CustomTemplateBuilderDialog::_load_image_path(const QString& path, bool reset_template)
{
    // Decode first: traces and geometry belong to the image on screen until another loads.
    const std::optional<QImage> image = _read_guide_image(path);
    if (!image) return false;
    if (reset_template) {
        _axis_lines.clear();
        template_geometry = std::make_shared<CustomTemplateGeometry>();
        select_geometry(std::nullopt);
        _view->set_x_axis_vector(std::nullopt);
    }
    _show_guide_image(*image, path);
    return true;
}

void CustomTemplateBuilderDialog::_set_tool(const std::optional<QString>& axis)
{
    _active_geometry_tool.reset();
    cancel_geometry_creation();
    _clear_drag_state();
    _view->set_geometry_tool(std::nullopt);
    _view->set_active_axis(axis);
}

void CustomTemplateBuilderDialog::_store_axis_line(const QString& axis, double x0, double y0, double x1, double y1,
                                                   double angle)
{
    const TracedLine line{TemplatePoint{x0, y0}, TemplatePoint{x1, y1}};
    _axis_lines[axis] = line;
    if (axis == QLatin1String("x")) _view->set_x_axis_vector(std::pair{x1 - x0, y1 - y0});
    angle_label->setText(axis.toUpper() + QStringLiteral(" angle: ") + format_fixed(angle, 1) + QStringLiteral(" deg"));
    _draw_axis_line(axis, line);
}

void CustomTemplateBuilderDialog::_draw_axis_line(const QString& axis, const TracedLine& line)
{
    if (const auto found = _line_items.find(axis); found != _line_items.end()) {
        if (found->second && found->second->scene() == _scene) {
            _scene->removeItem(found->second);
            delete found->second;
        }
        _line_items.erase(found);
    }
    QGraphicsLineItem* item =
        _scene->addLine(QLineF(line.first.x, line.first.y, line.second.x, line.second.y), _axis_pen(axis));
    item->setZValue(10);
    _line_items[axis] = item;
}

// ---------------------------------------------------------------------------
// Geometry creation

void CustomTemplateBuilderDialog::_set_geometry_tool(const std::optional<QString>& tool)
{
    _view->set_active_axis(std::nullopt);
    _active_geometry_tool = tool;
    cancel_geometry_creation();
    _clear_drag_state();
    _redraw_template_geometry();
    _view->set_geometry_tool(tool);
    if (tool && *tool == QLatin1String("bezier"))
        angle_label->setText(QStringLiteral("Bézier: click anchors; Enter or double-click to finish"));
}

CustomTemplateTransform CustomTemplateBuilderDialog::_template_transform() const
{
    NewTemplateOptions options{.name = name_edit->text().trimmed(),
                               .source_image_path = _source_image_path,
                               .source_image_size = _source_image_size};
    if (_diagram_type() == CUSTOM_TERNARY_DIAGRAM_TYPE) {
        if (options.name.isEmpty()) options.name = kTernaryDefaultName;
        options.diagram_type = CUSTOM_TERNARY_DIAGRAM_TYPE;
        options.ternary_calibration = _ternary_calibration();
    } else {
        if (!_axis_lines.count(QStringLiteral("x")) || !_axis_lines.count(QStringLiteral("y")))
            throw CustomTemplateError(QStringLiteral("Set both X and Y axes before editing geometry."));
        if (options.name.isEmpty()) options.name = kXyDefaultName;
        options.x_axis = x_fields->axis_from_line(_axis_lines.at(QStringLiteral("x")));
        options.y_axis = y_fields->axis_from_line(_axis_lines.at(QStringLiteral("y")));
    }
    return custom_template_transform(CustomDiagramTemplate::create(options));
}

std::optional<TemplatePoint> CustomTemplateBuilderDialog::_scene_to_data_point(const TemplatePoint& point)
{
    try {
        const CustomTemplateTransform transform = _template_transform();
        const TemplatePoint data = std::visit([&](const auto& t) { return t.scene_to_data(point); }, transform);
        _validate_data_point(data);
        return data;
    } catch (const CustomTemplateError& error) {
        show_kit_warning(this, error.message());
        return std::nullopt;
    }
}

void CustomTemplateBuilderDialog::_validate_data_point(const TemplatePoint& point) const
{
    if (_diagram_type() == CUSTOM_TERNARY_DIAGRAM_TYPE) {
        const CustomTernaryCalibration calibration = _ternary_calibration();
        constexpr double tolerance = 1e-7;
        if (!(point.x >= -tolerance) || !(point.y >= -tolerance) || !(point.x + point.y <= calibration.total + tolerance))
            throw CustomTemplateError(QStringLiteral("Geometry point is outside the calibrated ternary triangle."));
        return;
    }
    if (!_axis_lines.count(QStringLiteral("x")) || !_axis_lines.count(QStringLiteral("y")))
        throw CustomTemplateError(QStringLiteral("Set both X and Y axes before editing geometry."));
    const CustomAxisCalibration x_axis = x_fields->axis_from_line(_axis_lines.at(QStringLiteral("x")));
    const CustomAxisCalibration y_axis = y_fields->axis_from_line(_axis_lines.at(QStringLiteral("y")));
    if (!(x_axis.min_value <= point.x && point.x <= x_axis.max_value && y_axis.min_value <= point.y &&
          point.y <= y_axis.max_value))
        throw CustomTemplateError(QStringLiteral("Geometry point is outside the calibrated template domain."));
    if (x_axis.scale == CustomAxisScale::LOG && point.x <= 0.0)
        throw CustomTemplateError(QStringLiteral("Geometry point has a non-positive X value on a log axis."));
    if (y_axis.scale == CustomAxisScale::LOG && point.y <= 0.0)
        throw CustomTemplateError(QStringLiteral("Geometry point has a non-positive Y value on a log axis."));
}

void CustomTemplateBuilderDialog::_handle_geometry_click(double scene_x, double scene_y, int)
{
    if (!_active_geometry_tool) return;
    const QString tool = *_active_geometry_tool;
    const TemplatePoint scene_point{scene_x, scene_y};
    if (tool == QLatin1String("select")) {
        const std::optional<int> handle = _selected_bezier_handle_at_scene(scene_point);
        if (handle && _selected_geometry_id) {
            _bezier_handle_drag = std::pair{*_selected_geometry_id, *handle};
            _drag_target.reset();
            _drag_snapshot.reset();
            return;
        }
        _drag_target = select_geometry_at_scene_point(scene_point);
        _drag_snapshot = capture_geometry_drag_snapshot(*template_geometry, _drag_target);
        _drag_blocked = false;
        if (_drag_target) _debug_selection(QStringLiteral("drag target"), _drag_target);
        return;
    }
    const std::optional<TemplatePoint> data = _scene_to_data_point(scene_point);
    if (!data) return;
    if (tool == QLatin1String("text")) {
        const auto [text, accepted] = text_prompt(this);
        if (accepted && !text.isEmpty()) add_text_annotation(text, data->x, data->y);
    } else if (tool == QLatin1String("line") || tool == QLatin1String("arrow")) {
        _pending_geometry_points.push_back(*data);
        if (_pending_geometry_points.size() == 2) {
            const std::vector<TemplatePoint> points = std::move(_pending_geometry_points);
            _pending_geometry_points.clear();
            add_line_annotation(points, tool == QLatin1String("arrow"));
        }
    } else if (tool == QLatin1String("polyline") || tool == QLatin1String("polygon") ||
               tool == QLatin1String("bezier")) {
        _pending_geometry_points.push_back(*data);
        _redraw_template_geometry();
    }
}

void CustomTemplateBuilderDialog::finish_geometry_creation()
{
    const QString tool = _active_geometry_tool.value_or(QString());
    const std::vector<TemplatePoint> points = _pending_geometry_points;
    _pending_geometry_points.clear();
    if (tool == QLatin1String("polyline") && points.size() >= 2) add_line_annotation(points);
    else if (tool == QLatin1String("bezier") && points.size() >= 2) add_bezier_annotation(points);
    else if (tool == QLatin1String("polygon") && points.size() >= 3) add_polygon_annotation(points);
    _redraw_template_geometry();
}

void CustomTemplateBuilderDialog::cancel_geometry_creation()
{
    _pending_geometry_points.clear();
    _redraw_template_geometry();
}

LineAnnotation& CustomTemplateBuilderDialog::add_line_annotation(const std::vector<TemplatePoint>& points, bool arrow)
{
    const QString id = generate_geometry_id(GeometryKind::LINE, template_geometry.get());
    template_geometry->lines.push_back(LineAnnotation({.points = annotation_points(points),
                                                       .id = id,
                                                       .name = arrow ? QStringLiteral("Custom arrow")
                                                                     : QStringLiteral("Custom line"),
                                                       .arrow_head_size = arrow ? 12.0 : 0.0}));
    select_geometry(QStringLiteral("line"), id);
    _debug_selection(QStringLiteral("object created"), GeometrySelection{GeometryKind::LINE, id});
    _redraw_template_geometry();
    return *_selected_line();
}

LineAnnotation& CustomTemplateBuilderDialog::add_bezier_annotation(const std::vector<TemplatePoint>& anchors)
{
    const QString id = generate_geometry_id(GeometryKind::LINE, template_geometry.get());
    template_geometry->lines.push_back(LineAnnotation({.points = annotation_points(cubic_bezier_from_anchors(anchors)),
                                                       .id = id,
                                                       .name = QStringLiteral("Custom Bézier curve"),
                                                       .path_kind = QStringLiteral("cubic_bezier")}));
    select_geometry(QStringLiteral("line"), id);
    _debug_selection(QStringLiteral("Bézier created"), GeometrySelection{GeometryKind::LINE, id});
    _redraw_template_geometry();
    return *_selected_line();
}

PolygonAnnotation& CustomTemplateBuilderDialog::add_polygon_annotation(const std::vector<TemplatePoint>& points)
{
    const QString id = generate_geometry_id(GeometryKind::POLYGON, template_geometry.get());
    const long long z_order = next_polygon_z_order(template_geometry->polygons);
    template_geometry->polygons.push_back(PolygonAnnotation({.vertices = annotation_points(points),
                                                             .id = id,
                                                             .name = QStringLiteral("Custom domain"),
                                                             .z_order = z_order,
                                                             .coordinate_system = ANNOTATION_CARTESIAN}));
    select_geometry(QStringLiteral("polygon"), id);
    _debug_selection(QStringLiteral("object created"), GeometrySelection{GeometryKind::POLYGON, id});
    _redraw_template_geometry();
    return *_selected_polygon();
}

TextAnnotation& CustomTemplateBuilderDialog::add_text_annotation(const QString& text, double x, double y)
{
    const QString id = generate_geometry_id(GeometryKind::TEXT, template_geometry.get());
    template_geometry->texts.push_back(TextAnnotation({.text = text, .x = x, .y = y, .id = id}));
    select_geometry(QStringLiteral("text"), id);
    _debug_selection(QStringLiteral("object created"), GeometrySelection{GeometryKind::TEXT, id});
    _redraw_template_geometry();
    return *_selected_text();
}

// ---------------------------------------------------------------------------
// Selection, dragging and deletion

std::optional<GeometrySelection> CustomTemplateBuilderDialog::_current_selection() const
{
    if (!is_set(_selected_geometry_kind) || !is_set(_selected_geometry_id)) return std::nullopt;
    const std::optional<GeometryKind> kind = parse_geometry_kind(*_selected_geometry_kind);
    if (!kind) return std::nullopt;
    return GeometrySelection{*kind, *_selected_geometry_id};
}

bool CustomTemplateBuilderDialog::_is_selected(const QString& kind, const QString& annotation_id) const
{
    const std::optional<GeometrySelection> selection = _current_selection();
    return selection && to_text(selection->kind) == kind && selection->annotation_id == annotation_id;
}

bool CustomTemplateBuilderDialog::_selection_exists(const std::optional<GeometrySelection>& selection) const
{
    return geometry_selection_exists(*template_geometry, selection);
}

LineAnnotation* CustomTemplateBuilderDialog::_selected_line() const
{
    if (_selected_geometry_kind != QStringLiteral("line") || !_selected_geometry_id) return nullptr;
    for (LineAnnotation& line : template_geometry->lines)
        if (line.id == *_selected_geometry_id) return &line;
    return nullptr;
}

PolygonAnnotation* CustomTemplateBuilderDialog::_selected_polygon() const
{
    if (_selected_geometry_kind != QStringLiteral("polygon") || !_selected_geometry_id) return nullptr;
    for (PolygonAnnotation& polygon : template_geometry->polygons)
        if (polygon.id == *_selected_geometry_id) return &polygon;
    return nullptr;
}

TextAnnotation* CustomTemplateBuilderDialog::_selected_text() const
{
    if (_selected_geometry_kind != QStringLiteral("text") || !_selected_geometry_id) return nullptr;
    for (TextAnnotation& text : template_geometry->texts)
        if (text.id == *_selected_geometry_id) return &text;
    return nullptr;
}

void CustomTemplateBuilderDialog::select_geometry(const std::optional<QString>& kind,
                                                  const std::optional<QString>& annotation_id)
{
    std::optional<QString> next_kind = kind;
    std::optional<QString> next_id = annotation_id;
    if (is_set(next_kind) && is_set(next_id)) {
        const std::optional<GeometryKind> parsed = parse_geometry_kind(*next_kind);
        if (!parsed || !_selection_exists(GeometrySelection{*parsed, *next_id})) {
            next_kind.reset();
            next_id.reset();
        }
    }
    const std::optional<GeometrySelection> previous = _current_selection();
    _selected_geometry_kind = next_kind;
    _selected_geometry_id = is_set(next_kind) && is_set(next_id) ? next_id : std::nullopt;
    const std::optional<GeometrySelection> now = _current_selection();
    if (now != previous) {
        if (!now) _debug_selection(QStringLiteral("cleared selection"), previous);
        else _debug_selection(QStringLiteral("selected"), now);
    }
    _clear_drag_state();
    polygon_style_panel->set_annotation(_selected_polygon());
    LineAnnotation* line = _selected_line();
    line_style_panel->set_annotation(line && line->arrow_head_size <= 0.0 ? line : nullptr);
    arrow_style_panel->set_annotation(line && line->arrow_head_size > 0.0 ? line : nullptr);
    text_style_panel->set_annotation(_selected_text());
    _redraw_template_geometry();
}

std::optional<GeometrySelection> CustomTemplateBuilderDialog::select_geometry_at_scene_point(const TemplatePoint& point)
{
    std::optional<CustomTemplateTransform> transform;
    try {
        transform = _template_transform();
    } catch (const CustomTemplateError& error) {
        show_kit_warning(this, error.message());
        return std::nullopt;
    }
    const std::optional<GeometrySelection> hit =
        hit_test_template_geometry(point, _view->transform().m11(), *template_geometry, *transform);
    if (!hit) {
        select_geometry(std::nullopt);
        return std::nullopt;
    }
    select_geometry(to_text(hit->kind), hit->annotation_id);
    return _current_selection();
}

void CustomTemplateBuilderDialog::_handle_geometry_drag(double old_x, double old_y, double new_x, double new_y)
{
    if (_bezier_handle_drag) {
        const auto [line_id, index] = *_bezier_handle_drag;
        LineAnnotation* line = nullptr;
        for (LineAnnotation& candidate : template_geometry->lines)
            if (candidate.id == line_id) {
                line = &candidate;
                break;
            }
        if (!line || line->locked || line->path_kind != QLatin1String("cubic_bezier") || index < 0 ||
            index >= int(line->points.size())) {
            _clear_drag_state();
            return;
        }
        const std::optional<TemplatePoint> pointer = _scene_to_data_point({new_x, new_y});
        if (!pointer) return;
        std::vector<AnnotationPoint> moved = line->points;
        const TemplatePoint previous = data_point(moved[std::size_t(index)]);
        if (index % 3 == 0) {
            const double dx = pointer->x - previous.x;
            const double dy = pointer->y - previous.y;
            for (int j : {index - 1, index + 1}) {
                if (j < 0 || j >= int(moved.size())) continue;
                const TemplatePoint p = data_point(moved[std::size_t(j)]);
                moved[std::size_t(j)] = annotation_point({p.x + dx, p.y + dy});
            }
        }
        moved[std::size_t(index)] = annotation_point(*pointer);
        // The carried control points must stay where the calibration can draw them
        // (a log axis has nothing at or below zero): such a step is refused whole.
        try {
            const CustomTemplateTransform transform = _template_transform();
            for (const AnnotationPoint& p : moved) {
                const TemplatePoint data = data_point(p);
                const TemplatePoint scene =
                    std::visit([&](const auto& t) { return t.data_to_scene(data.x, data.y); }, transform);
                if (!std::isfinite(scene.x) || !std::isfinite(scene.y))
                    throw CustomTemplateError(kBlockedDragText);
            }
        } catch (const CustomTemplateError&) {
            if (!_drag_blocked) angle_label->setText(kBlockedDragText);
            _drag_blocked = true;
            return;
        }
        _drag_blocked = false;
        line->points = std::move(moved);
        _redraw_template_geometry();
        return;
    }
    if (!_drag_target || !_drag_snapshot) return;
    if (_drag_target != _current_selection() || !_selection_exists(_drag_target)) {
        _clear_drag_state();
        return;
    }
    bool moved = false;
    try {
        const CustomTemplateTransform transform = _template_transform();
        moved = apply_scene_delta_from_snapshot(*template_geometry, *_drag_snapshot, transform,
                                                {new_x - old_x, new_y - old_y});
    } catch (const CustomTemplateError&) {
        if (!_drag_blocked) {
            angle_label->setText(kBlockedDragText);
            _drag_blocked = true;
        }
        return;
    }
    if (!moved) return;
    _drag_blocked = false;
    _redraw_template_geometry();
}

void CustomTemplateBuilderDialog::_handle_geometry_drag_finished() { _clear_drag_state(); }

void CustomTemplateBuilderDialog::_clear_drag_state()
{
    _drag_target.reset();
    _drag_snapshot.reset();
    _bezier_handle_drag.reset();
    _drag_blocked = false;
}

void CustomTemplateBuilderDialog::delete_selected_geometry()
{
    const std::optional<GeometrySelection> selection = _current_selection();
    if (!delete_geometry_selection(*template_geometry, selection)) return;
    _debug_selection(QStringLiteral("deleted"), selection);
    select_geometry(std::nullopt);
    _clear_drag_state();
    _redraw_template_geometry();
}

void CustomTemplateBuilderDialog::_handle_annotation_style_changed() { _redraw_template_geometry(); }

void CustomTemplateBuilderDialog::_debug_selection(const QString& action,
                                                   const std::optional<GeometrySelection>& selection) const
{
    // Read at every call, so switching it while the dialog is open takes effect.
    if (qgetenv("VARONITE_TEMPLATE_DEBUG") != "1") return;
    QString line = QStringLiteral("custom_template_builder ") + action;
    if (selection)
        line += QStringLiteral(": kind=") + to_text(selection->kind) + QStringLiteral(" id=") + selection->annotation_id;
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// ---------------------------------------------------------------------------
// Bézier editing

double CustomTemplateBuilderDialog::_view_scale() const { return std::max(std::abs(_view->transform().m11()), 1e-6); }

void CustomTemplateBuilderDialog::_add_bezier_handles(const std::vector<TemplatePoint>& scenes, long long z_order)
{
    QPen connector{QColor(QStringLiteral("#64748b"))};
    connector.setWidthF(1.0);
    connector.setStyle(Qt::DashLine);
    const double z = double(z_order);
    for (std::size_t i = 0; i + 3 < scenes.size(); i += 3) {
        for (const auto& [a, b] : {std::pair{scenes[i], scenes[i + 1]}, std::pair{scenes[i + 2], scenes[i + 3]}}) {
            QGraphicsLineItem* item = _scene->addLine(QLineF(a.x, a.y, b.x, b.y), connector);
            item->setData(0, TEMPLATE_GEOMETRY_ITEM_TAG);
            item->setZValue(z + 60);
        }
    }
    const double scale = _view_scale();
    for (std::size_t i = 0; i < scenes.size(); ++i) {
        const bool anchor = i % 3 == 0;
        const double r = (anchor ? 5.0 : 4.0) / scale;
        QPen border{QColor(anchor ? QStringLiteral("#b45309") : QStringLiteral("#475569"))};
        border.setWidthF(1.2 / scale);
        const QBrush fill{QColor(anchor ? QStringLiteral("#f59e0b") : QStringLiteral("#ffffff"))};
        QGraphicsEllipseItem* item = _scene->addEllipse(scenes[i].x - r, scenes[i].y - r, 2 * r, 2 * r, border, fill);
        item->setData(0, TEMPLATE_GEOMETRY_ITEM_TAG);
        item->setData(1, anchor ? QStringLiteral("bezier_anchor") : QStringLiteral("bezier_control"));
        item->setData(2, int(i));
        item->setZValue(z + 61);
    }
}

std::optional<int> CustomTemplateBuilderDialog::_selected_bezier_handle_at_scene(const TemplatePoint& point) const
{
    const LineAnnotation* line = _selected_line();
    if (!line || line->locked || line->path_kind != QLatin1String("cubic_bezier")) return std::nullopt;
    std::optional<CustomTemplateTransform> transform;
    try {
        transform = _template_transform();
    } catch (const CustomTemplateError&) {
        return std::nullopt;
    }
    const double tolerance = BEZIER_HANDLE_HIT_TOLERANCE_PX / _view_scale();
    double best = std::numeric_limits<double>::infinity();
    int best_index = -1;
    for (std::size_t i = 0; i < line->points.size(); ++i) {
        const TemplatePoint data = data_point(line->points[i]);
        // A point the calibration cannot place (not positive on a log axis) offers no handle.
        const std::optional<TemplatePoint> scene = _map_to_scene(*transform, data.x, data.y);
        if (!scene) continue;
        const double distance = std::hypot(scene->x - point.x, scene->y - point.y);
        if (distance < best) {
            best = distance;
            best_index = int(i);
        }
    }
    if (best_index < 0 || !(best <= tolerance)) return std::nullopt;
    return best_index;
}

// ---------------------------------------------------------------------------
// Drawing

std::optional<TemplatePoint> CustomTemplateBuilderDialog::_map_to_scene(const CustomTemplateTransform& transform,
                                                                        double x, double y) const
{
    try {
        const TemplatePoint p = std::visit([&](const auto& t) { return t.data_to_scene(x, y); }, transform);
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
        return p;
    } catch (const CustomTemplateError&) {
        return std::nullopt;
    }
}

QGraphicsTextItem* CustomTemplateBuilderDialog::_add_template_text(const RenderText& text)
{
    QGraphicsTextItem* item = _scene->addText(text.text);
    QFont font = item->font();
    font.setPointSizeF(std::clamp(text.font_size, 1.0, 4096.0));
    font.setFamily(text.font_family);
    font.setBold(text.bold);
    item->setFont(font);
    item->setDefaultTextColor(QColor(text.color));
    const QRectF bounds = item->boundingRect();
    const QPointF corner = anchored_corner(text.position, bounds.width(), bounds.height(), text.anchor);
    item->setTransformOriginPoint(bounds.center());
    item->setRotation(text.rotation);
    item->setPos(corner);
    add_text_background(item, text);
    return item;
}

void CustomTemplateBuilderDialog::_redraw_template_geometry()
{
    for (const QString& key : _required_calibration_keys())
        if (!_axis_lines.count(key)) return;
    if (const std::optional<GeometrySelection> selection = _current_selection();
        selection && !_selection_exists(selection)) {
        select_geometry(std::nullopt);
        return;
    }
    // Collect first: deleting a tagged item also deletes its untagged children.
    std::vector<QGraphicsItem*> tagged;
    for (QGraphicsItem* item : _scene->items())
        if (item->data(0).toString() == TEMPLATE_GEOMETRY_ITEM_TAG) tagged.push_back(item);
    for (QGraphicsItem* item : tagged) {
        _scene->removeItem(item);
        delete item;
    }
    std::optional<CustomTemplateTransform> transform;
    try {
        transform = _template_transform();
    } catch (const CustomTemplateError&) {
        return;
    }
    const auto tag = [](QGraphicsItem* item, double z) {
        item->setData(0, TEMPLATE_GEOMETRY_ITEM_TAG);
        item->setZValue(z);
    };
    // Objects the calibration cannot place (a non-positive value on a log axis, say)
    // are left out; the rest of the template is still drawn.
    const auto scene_points = [&](const std::vector<AnnotationPoint>& points) -> std::optional<std::vector<TemplatePoint>> {
        std::vector<TemplatePoint> out;
        out.reserve(points.size());
        for (const AnnotationPoint& p : points) {
            const std::optional<TemplatePoint> mapped =
                _map_to_scene(*transform, annotation_number(p, 0), annotation_number(p, 1));
            if (!mapped) return std::nullopt;
            out.push_back(*mapped);
        }
        return out;
    };
    const double view_scale = std::max(0.05, std::abs(_view->transform().m11()));

    for (const PolygonAnnotation& polygon : template_geometry->polygons) {
        const auto points = scene_points(polygon.vertices);
        if (!points) continue;
        QPolygonF shape;
        for (const TemplatePoint& p : *points) shape.append(QPointF(p.x, p.y));
        QPen pen{QColor(polygon.border_color)};
        pen.setWidthF(polygon.border_width);
        _apply_pen_style(pen, polygon.border_style);
        if (_is_selected(QStringLiteral("polygon"), polygon.id)) {
            pen.setColor(QColor(kSelectedColor));
            pen.setWidthF(std::max(polygon.border_width + kSelectedWidthExtra, kSelectedMinWidth));
        }
        const QBrush brush = polygon_fill_brush(polygon.fill_enabled ? std::optional(polygon.fill_color) : std::nullopt,
                                                polygon.fill_opacity, polygon.fill_pattern, polygon.fill_pattern_scale,
                                                view_scale);
        tag(_scene->addPolygon(shape, pen, brush), 20.0 + double(polygon.z_order));
    }

    for (const LineAnnotation& line : template_geometry->lines) {
        if (line.points.size() < 2) continue;
        const auto points = scene_points(line.points);
        if (!points) continue;
        const double z = 30.0 + double(line.z_order);
        const bool selected = _is_selected(QStringLiteral("line"), line.id);
        QPen pen{QColor(line.line_color)};
        pen.setWidthF(line.line_width);
        _apply_pen_style(pen, line.line_style);
        if (selected) {
            pen.setColor(QColor(kSelectedColor));
            pen.setWidthF(std::max(line.line_width + kSelectedWidthExtra, kSelectedMinWidth));
        }
        if (line.path_kind == QLatin1String("cubic_bezier")) {
            QPainterPath path;
            try {
                path = _bezier_scene_path(*points);
            } catch (const InvalidValueError&) {
                continue;
            }
            tag(_scene->addPath(path, pen), z);
            if (selected) _add_bezier_handles(*points, line.z_order);
        } else if (line.arrow_head_size > 0.0) {
            RenderPolyline polyline{.kind = QStringLiteral("arrow_annotation"),
                                    .color = line.line_color,
                                    .width = line.line_width,
                                    .line_style = line.line_style,
                                    .annotation_id = line.id,
                                    .tooltip = line.name.value_or(QString()),
                                    .arrow_head_size = line.arrow_head_size};
            for (const TemplatePoint& p : *points) polyline.points.push_back(Point{p.x, p.y});
            // An unknown stored line style is drawn solid rather than stopping the redraw.
            if (polyline.line_style != QLatin1String("dashed") && polyline.line_style != QLatin1String("dotted"))
                polyline.line_style = QStringLiteral("solid");
            for (QGraphicsItem* item : add_annotation_polyline(_scene, polyline, {.selected = selected})) tag(item, z);
        } else {
            for (std::size_t i = 0; i + 1 < points->size(); ++i) {
                const TemplatePoint& a = (*points)[i];
                const TemplatePoint& b = (*points)[i + 1];
                tag(_scene->addLine(QLineF(a.x, a.y, b.x, b.y), pen), z);
            }
        }
    }

    for (const TextAnnotation& text : template_geometry->texts) {
        RenderText rendered;
        try {
            rendered = render_custom_template_text(
                text, *transform, _render_style,
                {.color = _is_selected(QStringLiteral("text"), text.id) ? std::optional(kSelectedColor) : std::nullopt});
        } catch (const CustomTemplateError&) {
            continue;
        }
        if (!std::isfinite(rendered.position.x) || !std::isfinite(rendered.position.y)) continue;
        tag(_add_template_text(rendered), 40.0 + double(text.z_order));
    }

    if (_pending_geometry_points.empty()) return;
    QPen preview{QColor(kPreviewColor)};
    preview.setWidthF(1.5);
    _apply_pen_style(preview, QStringLiteral("dashed"));
    if (_active_geometry_tool == QStringLiteral("bezier") && _pending_geometry_points.size() >= 2) {
        std::vector<TemplatePoint> scenes;
        for (const TemplatePoint& p : cubic_bezier_from_anchors(_pending_geometry_points)) {
            const std::optional<TemplatePoint> mapped = _map_to_scene(*transform, p.x, p.y);
            if (!mapped) return;
            scenes.push_back(*mapped);
        }
        QGraphicsPathItem* item = _scene->addPath(_bezier_scene_path(scenes), preview);
        tag(item, 50.0);
        return;
    }
    std::optional<TemplatePoint> previous;
    for (const TemplatePoint& p : _pending_geometry_points) {
        const std::optional<TemplatePoint> mapped = _map_to_scene(*transform, p.x, p.y);
        if (mapped && previous) tag(_scene->addLine(QLineF(previous->x, previous->y, mapped->x, mapped->y), preview), 50.0);
        previous = mapped;
    }
}

// ---------------------------------------------------------------------------
// Files

CustomDiagramTemplate CustomTemplateBuilderDialog::_build_template()
{
    const bool ternary = _diagram_type() == CUSTOM_TERNARY_DIAGRAM_TYPE;
    for (const QString& key : _required_calibration_keys())
        if (!_axis_lines.count(key))
            throw CustomTemplateError(ternary ? QStringLiteral("Trace the A-B, B-C and C-A sides before saving.")
                                              : QStringLiteral("Set both X and Y axes before saving."));
    const CustomDiagramTemplate fresh = CustomDiagramTemplate::create({.name = QStringLiteral("temporary")});
    CustomDiagramTemplate made;
    made.id = is_set(_template_id) ? *_template_id : fresh.id;
    made.name = name_edit->text().trimmed();
    if (made.name.isEmpty()) made.name = ternary ? kTernaryDefaultName : kXyDefaultName;
    made.diagram_type = _diagram_type();
    made.source_image_path = _source_image_path;
    made.source_image_size = _source_image_size;
    if (!ternary) {
        made.x_axis = x_fields->axis_from_line(_axis_lines.at(QStringLiteral("x")));
        made.y_axis = y_fields->axis_from_line(_axis_lines.at(QStringLiteral("y")));
    } else {
        made.ternary_calibration = _ternary_calibration();
    }
    made.template_geometry = std::make_shared<CustomTemplateGeometry>(*template_geometry);
    made.created_at = is_set(_template_created_at) ? *_template_created_at : fresh.created_at;
    made.metadata = _template_metadata;
    made.validate_complete();
    return made;
}

void CustomTemplateBuilderDialog::_apply_template(const CustomDiagramTemplate& source)
{
    _template_id = source.id;
    _template_created_at = source.created_at;
    name_edit->setText(source.name);
    {
        const QSignalBlocker block(diagram_type_combo);
        diagram_type_combo->setCurrentIndex(diagram_type_combo->findData(source.diagram_type));
    }
    _current_diagram_type = source.diagram_type;
    _sync_diagram_type_controls();
    _source_image_path = source.source_image_path;
    _source_image_size = source.source_image_size;
    if (source.diagram_type == CUSTOM_TERNARY_DIAGRAM_TYPE && source.ternary_calibration) {
        const CustomTernaryCalibration& c = *source.ternary_calibration;
        _axis_lines = {{QStringLiteral("ab"), {c.side_ab.start, c.side_ab.end}},
                       {QStringLiteral("bc"), {c.side_bc.start, c.side_bc.end}},
                       {QStringLiteral("ca"), {c.side_ca.start, c.side_ca.end}}};
        TernaryComponentForm* forms[] = {a_fields, b_fields, c_fields};
        for (int i = 0; i < 3; ++i) forms[i]->set_component(c.component_labels.value(i), c.component_variables.value(i));
    } else if (source.x_axis && source.y_axis) {
        _axis_lines = {{QStringLiteral("x"), {source.x_axis->origin_scene_point, source.x_axis->end_scene_point}},
                       {QStringLiteral("y"), {source.y_axis->origin_scene_point, source.y_axis->end_scene_point}}};
        x_fields->set_axis(*source.x_axis);
        y_fields->set_axis(*source.y_axis);
    } else {
        _axis_lines.clear();
    }
    // A deep copy: edits here never reach the caller's template.
    template_geometry = std::make_shared<CustomTemplateGeometry>(source.geometry());
    _template_metadata = source.metadata.is_object() ? source.metadata : Record::object();
    // The panels held records of the geometry just replaced.
    select_geometry(_selected_geometry_kind, _selected_geometry_id);

    bool loaded = false;
    if (is_set(source.source_image_path)) {
        if (QFileInfo::exists(*source.source_image_path)) {
            loaded = _load_image_path(*source.source_image_path);
        } else {
            show_kit_warning(this, ui_text(QStringLiteral("The template was opened, but its guide image path no longer exists.")));
        }
    }
    if (!loaded) {
        // The previous template's image and traces must not stay under the new ones.
        _clear_scene();
        for (const auto& [key, line] : _axis_lines) _draw_axis_line(key, line);
        _scene->setSceneRect(_scene->itemsBoundingRect());
        _redraw_template_geometry();
        _view->fit_scene();
    }
    if (source.diagram_type != CUSTOM_TERNARY_DIAGRAM_TYPE && source.x_axis)
        _view->set_x_axis_vector(std::pair{source.x_axis->end_scene_point.x - source.x_axis->origin_scene_point.x,
                                           source.x_axis->end_scene_point.y - source.x_axis->origin_scene_point.y});
    else
        _view->set_x_axis_vector(std::nullopt);
}

void CustomTemplateBuilderDialog::open_template()
{
    const QString path = kit_dialogs().open_file(
        {.parent = this, .caption = ui_text(QStringLiteral("Open custom template")), .filter = kTemplateFilter});
    if (path.isEmpty()) return;
    _open_template_path(path);
}

bool CustomTemplateBuilderDialog::_open_template_path(const QString& path)
{
    CustomDiagramTemplate opened;
    try {
        // The capped reader: regular files only, sizes and counts bounded before use.
        opened = load_template(path);
    } catch (const std::exception& error) {
        show_kit_warning(this, QStringLiteral("Could not open the template:\n") + exception_text(error));
        return false;
    }
    _apply_template(opened);
    _template_path = path;
    return true;
}

void CustomTemplateBuilderDialog::save_template()
{
    if (!_template_path) save_template_as();
    else _save_template_to_path(*_template_path);
}

void CustomTemplateBuilderDialog::save_template_as()
{
    QString name = name_edit->text().trimmed();
    if (name.isEmpty()) name = _diagram_type() == CUSTOM_TERNARY_DIAGRAM_TYPE ? kTernaryDefaultName : kXyDefaultName;
    const QString file_name = name + VARONITE_CUSTOM_TEMPLATE_EXTENSION;
    QString proposal = file_name;
    if (_template_path && !file_name.contains(QLatin1Char('/')) && !file_name.contains(QDir::separator()))
        proposal = QFileInfo(*_template_path).dir().filePath(file_name);
    const QString chosen = kit_dialogs().save_file(
        {.parent = this, .caption = ui_text(QStringLiteral("Save custom template")), .path = proposal, .filter = kTemplateFilter});
    if (chosen.isEmpty()) return;
    // Another file is another template: it gets an id and a creation time of its own,
    // so two files never claim to be the same template.
    if (_template_path && absolute_target(chosen) != absolute_target(*_template_path)) {
        _template_id.reset();
        _template_created_at.reset();
    }
    _save_template_to_path(chosen);
}

bool CustomTemplateBuilderDialog::_save_template_to_path(const QString& path)
{
    // A read-only template file is never replaced behind the user's back (the new file
    // would take its place, writable): they are told, and may save under another name.
    if (template_file_is_read_only(path)) {
        angle_label->setText(QStringLiteral("Template was not saved"));
        if (ask_kit_question(this, QStringLiteral("Varonite"),
                             ui_text(QStringLiteral("The template file is read-only, so it was not saved:")) +
                                 QStringLiteral("\n") + QDir::toNativeSeparators(template_file_target_path(path)) +
                                 QStringLiteral("\n\n") + ui_text(QStringLiteral("Save it under another name (Save as)?")))) {
            const std::optional<QString> before = _template_path;
            save_template_as();
            return _template_path != before;
        }
        return false;
    }
    WaitCursor cursor;
    angle_label->setText(QStringLiteral("Saving template..."));
    QApplication::processEvents();
    const QString failed_status = QStringLiteral("Template was not saved");
    CustomDiagramTemplate made;
    try {
        made = _build_template();
    } catch (const CustomTemplateError& error) {
        cursor.restore();
        angle_label->setText(failed_status);
        show_kit_warning(this, QStringLiteral("Could not save template:\n") + error.message());
        return false;
    }
    _template_id = made.id;
    _template_created_at = made.created_at;
    const QString warning = generic_axis_variable_warning(made);
    if (!warning.isEmpty()) {
        cursor.restore();
        show_kit_warning(this, warning);
        cursor.again();
    }
    QString written;
    try {
        written = varonite::save_template(path, made);
    } catch (const CustomTemplateError& error) {
        cursor.restore();
        angle_label->setText(failed_status);
        show_kit_warning(this, QStringLiteral("Could not save template:\n") + error.message());
        return false;
    } catch (const std::exception& error) {
        cursor.restore();
        angle_label->setText(failed_status);
        show_kit_warning(this, QStringLiteral("No se pudo guardar la plantilla:\n") + exception_text(error) +
                                   QStringLiteral("\n\nEl archivo anterior y el trabajo sin guardar se conservan; "
                                                  "puede volver a intentar guardar con la misma definición."));
        return false;
    }
    cursor.restore();
    _template_path = written;
    _template_id = made.id;
    _template_created_at = made.created_at;
    angle_label->setText(QStringLiteral("Template saved successfully"));
    show_kit_information(this, ui_text(QStringLiteral("Template saved successfully")));
    return true;
}

void CustomTemplateBuilderDialog::delete_saved_template()
{
    if (!_template_path || !QFileInfo(*_template_path).isFile()) {
        show_kit_information(this, ui_text(QStringLiteral("No hay una plantilla guardada para eliminar.")));
        return;
    }
    if (!ask_kit_question_default_no(this, QStringLiteral("Eliminar plantilla personalizada"),
                                     QStringLiteral("¿Eliminar el archivo de plantilla?\n") + *_template_path))
        return;
    QFile file(*_template_path);
    if (!file.remove()) {
        show_kit_warning(this, QStringLiteral("No se pudo eliminar la plantilla:\n") + removal_error_reason(*_template_path));
        return;
    }
    _template_path.reset();
    _template_id.reset();
    _template_created_at.reset();
    show_kit_information(this, ui_text(QStringLiteral("Plantilla eliminada.")));
}

}  // namespace varonite

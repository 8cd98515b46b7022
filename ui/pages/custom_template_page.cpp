// The page around the template view: construction, configuration and style controls,
// overlays, template reloads and snapshots, canvas size and exports.

#include "ui/kit/diagram_export_dialog.h"
#include "ui/pages/custom_template_graphics_view.h"

#include "core/errors.h"
#include "core/number_text.h"
#include "custom_templates/official_catalog.h"
#include "custom_templates/template_file.h"
#include "diagrams/custom_template_config.h"
#include "diagrams/custom_template_style.h"
#include "diagrams/custom_template_vector_export.h"
#include "projects/diagram_state.h"
#include "ui/views/annotation_style_panels.h"
#include "ui/kit/color_combo.h"
#include "ui/pages/custom_template_builder.h"
#include "ui/kit/file_dialog_paths.h"
#include "ui/kit/i18n.h"
#include "ui/kit/kit_dialogs.h"
#include "ui/kit/options_panel_layout.h"
#include "ui/kit/polygon_style_panel.h"
#include "ui/kit/style_controls.h"
#include "ui/kit/ui_frame.h"
#include "ui/kit/ui_text.h"
#include "ui/kit/warning_tooltip.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace varonite {

namespace {

// Formats without the locale, in the shortest digits that read back as the same double: 12.0 gives
// "12" and 12.5 gives "12.5". to_chars writes no terminating zero, so the length comes from
// result.ptr. The shortest form of a double fits easily in 64 bytes, which is why the error code
// is not looked at.
QString general_number(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general);
    return QString::fromLatin1(buffer, static_cast<qsizetype>(result.ptr - buffer));
}

// Turns a record value into text whatever its stored type: the string "3" and the integer 3 both
// give "3". A record that is not an object, a missing key and a null all give an empty string, so
// callers can't tell these cases apart. set_official_template_snapshot relies on that when it
// treats an empty id as no id.
QString record_text(const Record& record, const char* key)
{
    if (!record.is_object()) return {};
    const auto found = record.find(key);
    if (found == record.end() || found->is_null()) return {};
    if (found->is_string()) return QString::fromStdString(found->get<std::string>());
    if (found->is_number_integer()) return QString::number(found->get<long long>());
    if (found->is_number_float()) return repr_double(found->get<double>());
    // Booleans, arrays and nested objects come out as their JSON text, for example true.
    return QString::fromStdString(found->dump());
}

// The page's one test for ternary against XY. The control rows, the axis texts and the notes under
// the options all branch on it.
bool is_ternary(const CustomDiagramTemplate& diagram_template)
{
    return diagram_template.diagram_type == CUSTOM_TERNARY_DIAGRAM_TYPE;
}

}  // namespace

// Returns the minimum box first and the maximum box second. They start at 0.0 and 1.0, so an
// untouched pair already passes the minimum-below-maximum check in _update_config_from.
std::pair<QDoubleSpinBox*, QDoubleSpinBox*> CustomTemplateDiagramWidget::_range_spins()
{
    return {value_spin(-1e12, 1e12, 0.1, 0.0, 6), value_spin(-1e12, 1e12, 0.1, 1.0, 6)};
}

// Builds one tool button of the exclusive group. The button starts disabled and stays so until
// set_template_editing_enabled turns it on. edit_tool_group must exist before this is called,
// because the action joins it here.
QAction* CustomTemplateDiagramWidget::_edit_tool_action(QToolBar* toolbar, const QString& label, const QString& tool)
{
    auto* action = new QAction(ui_text(label), this);
    action->setCheckable(true);
    action->setEnabled(false);
    edit_tool_group->addAction(action);
    toolbar->addAction(action);
    // Checking sends the tool's name to the view, and unchecking sends nullopt, so clearing a
    // button in code is enough to drop the tool. The name is captured by value, since the
    // parameter refers to a temporary string of the caller.
    connect(action, &QAction::toggled, this, [this, tool](bool checked) {
        view->set_template_edit_tool(checked ? std::optional<QString>(tool) : std::nullopt);
    });
    return action;
}

// Builds the page in dependency order: diagram, view, toolbar, option rows, side panels, then the
// first synchronisation of the notes and switches. A non-empty official definition is what makes
// the page official. is_official_template is computed from the official_definition member, so that
// member has to stay declared before it in the class: members are initialised in declaration
// order, whatever the order of this list.
CustomTemplateDiagramWidget::CustomTemplateDiagramWidget(CustomDiagramTemplate diagram_template_,
                                                         CustomTemplatePageOptions options, QWidget* parent)
    : FamilyDiagramPage(parent),
      diagram_template(std::move(diagram_template_)),
      template_file_path(std::move(options.template_file_path)),
      official_definition(options.official_definition.is_object() ? options.official_definition : Record::object()),
      label_size_groups(std::move(options.label_size_groups)),
      show_ungrouped_label_size_controls(options.show_ungrouped_label_size_controls),
      field_line_width_control_label(options.field_line_width_control_label.trimmed()),
      is_official_template(!official_definition.empty())
{
    diagram = std::move(options.diagram);
    // Without a diagram from the caller, one is made from the template, with minor ticks on.
    // create_official_template_diagram_widget passes its own, already set up, and skips this
    // branch.
    if (!diagram) {
        diagram = custom_template_diagram(diagram_template);
        diagram->diagram_style().show_minor_ticks = true;
    }
    style.show_template_image = !is_official_template;
    // The view has to exist before the toolbar and the option rows, which connect to its signals
    // and hand it to the install functions. It starts with the default config; a stored one
    // arrives later through restore_page_state.
    view = new template_page::CustomTemplateGraphicsView(diagram, diagram_template, style, config, this);
    // A render that was put off while the page was hidden runs outside the setters here, so the
    // notes and range boxes are refreshed from this callback. set_group_styles counts on it when
    // it skips its own refresh.
    view->after_deferred_render([this] { _sync_render_state(); });
    view->template_geometry_immutable = is_official_template;

    QToolBar* toolbar = _build_toolbar();

    // An official template's options carry its published name, like the other diagrams' pages.
    auto* options_group = new QGroupBox(
        is_official_template && !diagram_template.name.trimmed().isEmpty()
            ? escape_mnemonics(ui_frame(QStringLiteral("%~1 Options"), {diagram_template.name}))
            : ui_text(QStringLiteral("Custom Template Options")));
    options_form = new QFormLayout(options_group);
    // The order of these calls matters. The controls get their values, then their connections,
    // then their form rows; _sync_template_coordinate_controls comes after that because it looks
    // up the row labels in the form and touches the regression controls, which
    // _add_style_and_canvas_rows creates.
    _add_template_rows();
    _create_style_controls();
    _connect_style_controls();
    _add_style_and_canvas_rows();
    _sync_template_coordinate_controls();
    _create_style_panels();

    lay_out_diagram_page(this, toolbar, view,
                         {polygon_style_panel, line_style_panel, text_style_panel, arrow_style_panel,
                          template_labels_panel, options_group},
                         {.minimum_width = 240});

    // From here on all the controls and panels exist, which these calls need.
    // _apply_official_read_only_mode, for example, hides the side panels made by
    // _create_style_panels, and the warning texts go into labels made with the canvas rows.
    _sync_render_state();
    _update_range_enabled();
    _update_historical_canvas_warning();
    set_template_editing_enabled(false);
    _apply_official_read_only_mode();
    view->refresh_diagram_size_controls();
    connect(view, &template_page::CustomTemplateGraphicsView::template_geometry_changed, this,
            &CustomTemplateDiagramWidget::persistent_state_changed);
}

// Creates the actions and joins the view's signals to the page. Changes made on the canvas, such
// as moved labels or overlays, come back through the page's own setters, so the config has one
// path for them and the page can announce the change.
QToolBar* CustomTemplateDiagramWidget::_build_toolbar()
{
    auto* toolbar = new QToolBar(ui_text(QStringLiteral("Custom template")), this);
    toolbar->setMovable(false);
    edit_tool_group = new QActionGroup(this);
    edit_tool_group->setExclusive(true);
    select_template_action = _edit_tool_action(toolbar, QStringLiteral("Select/move template object"), QStringLiteral("select"));
    add_polygon_action = _edit_tool_action(toolbar, QStringLiteral("Add polygon"), QStringLiteral("polygon"));
    add_line_action = _edit_tool_action(toolbar, QStringLiteral("Add line"), QStringLiteral("line"));
    add_arrow_action = _edit_tool_action(toolbar, QStringLiteral("Add arrow"), QStringLiteral("arrow"));
    add_polyline_action = _edit_tool_action(toolbar, QStringLiteral("Add polyline"), QStringLiteral("polyline"));
    add_text_action = _edit_tool_action(toolbar, QStringLiteral("Add text"), QStringLiteral("text"));
    // This action stays out of edit_tool_group and is shown on official pages alone. There the
    // geometry tools are hidden, yet the user may still add a text of their own beside the fixed
    // template.
    add_user_text_action = new QAction(ui_text(QStringLiteral("Add text annotation")), this);
    add_user_text_action->setCheckable(true);
    add_user_text_action->setVisible(is_official_template);
    connect(add_user_text_action, &QAction::toggled, view,
            [this](bool checked) { view->set_user_text_annotation_mode(checked); });
    // When the view reports that the annotation is finished, the button is released, and its
    // toggled signal then switches the view's annotation mode off. Each new annotation therefore
    // needs the button pressed again.
    connect(view, &template_page::CustomTemplateGraphicsView::user_text_annotation_finished, this,
            [this] { add_user_text_action->setChecked(false); });
    connect(view, &template_page::CustomTemplateGraphicsView::template_label_overrides_changed, this,
            &CustomTemplateDiagramWidget::set_template_label_overrides);
    connect(view, &template_page::CustomTemplateGraphicsView::schematic_overlay_offsets_changed, this,
            &CustomTemplateDiagramWidget::set_schematic_overlay_offsets);
    connect(view, &template_page::CustomTemplateGraphicsView::diagram_annotation_changed, this,
            &CustomTemplateDiagramWidget::persistent_state_changed);
    connect(view, &template_page::CustomTemplateGraphicsView::template_geometry_selected, this,
            &CustomTemplateDiagramWidget::_template_geometry_selected);
    toolbar->addAction(add_user_text_action);
    const std::vector<std::pair<QString, std::function<void()>>> plain_actions = {
        {QStringLiteral("Restablecer vista"), [this] { view->reset_view(); }},
        {QStringLiteral("Exportar SVG"), [this] { export_svg(); }},
        {QStringLiteral("Exportar vista SVG"), [this] { export_current_view_svg(); }},
        {QStringLiteral("Exportar PDF"), [this] { export_pdf(); }},
        {QStringLiteral("Edit template..."), [this] { edit_template(); }},
        {QStringLiteral("Reload template"), [this] { reload_template(); }},
        {QStringLiteral("Save template changes"), [this] { save_template_changes(); }},
    };
    // The comparison uses the source text of the label, not the translated one, so it works in any
    // interface language. The matching actions go into template_file_actions, which
    // _apply_official_read_only_mode hides. Rewording one of these labels in the list above means
    // rewording it here too, or the action stays visible on official pages.
    for (const auto& [label, run] : plain_actions) {
        auto* action = new QAction(ui_text(label), this);
        connect(action, &QAction::triggered, this, run);
        toolbar->addAction(action);
        if (label == QLatin1String("Edit template...") || label == QLatin1String("Reload template") ||
            label == QLatin1String("Save template changes"))
            template_file_actions << action;
    }
    return toolbar;
}

// Adds the top rows of the options form. It runs before _create_style_controls, so nothing here
// may fire a handler that touches the style controls or the warning label.
void CustomTemplateDiagramWidget::_add_template_rows()
{
    show_image_check = new QCheckBox(ui_text(QStringLiteral("Show template image")));
    // The state is set before the connection is made. Otherwise toggled would run
    // _update_style_from now, while the common style controls it reads have not been created.
    show_image_check->setChecked(!is_official_template);
    connect(show_image_check, &QCheckBox::toggled, this, [this] { _update_style_from(show_image_check); });
    options_form->addRow(show_image_check);
    // Made only where it is shown: a label no form holds would outlive the page.
    if (is_official_template) {
        official_definition_label = new QLabel();
        official_definition_label->setWordWrap(true);
        // Plain text keeps a citation that contains characters such as < or & from being read as
        // rich text.
        official_definition_label->setTextFormat(Qt::PlainText);
        official_definition_label->setText(
            ui_frame(QStringLiteral("Unalterable official diagram\n%1\nDefinition version %2"),
                     {record_text(official_definition, "citation"), record_text(official_definition, "version")}));
        options_form->addRow(official_definition_label);
    }
    // The group and its layout are made once and kept. The rebuild method refills the layout, here
    // and again whenever replace_template brings a template with other overlays.
    schematic_overlays_group = new QGroupBox(ui_text(QStringLiteral("Elementos esquemáticos")));
    schematic_overlays_layout = new QVBoxLayout(schematic_overlays_group);
    options_form->addRow(schematic_overlays_group);
    _rebuild_schematic_overlay_controls();
    scientific_overlays_group = new QGroupBox(ui_text(QStringLiteral("Referencias científicas")));
    scientific_overlays_layout = new QFormLayout(scientific_overlays_group);
    options_form->addRow(scientific_overlays_group);
    _rebuild_scientific_overlay_controls();
    enable_template_editing_check = new QCheckBox(ui_text(QStringLiteral("Enable template geometry editing")));
    connect(enable_template_editing_check, &QCheckBox::toggled, this,
            &CustomTemplateDiagramWidget::set_template_editing_enabled);
    options_form->addRow(enable_template_editing_check);
}

// Creates the controls with their starting values and connects nothing. Ranges, grid counts and
// the template line scale come from config; the rest comes from the diagram's own style. That same
// split decides later whether a control reports to _update_config_from or _update_style_from.
void CustomTemplateDiagramWidget::_create_style_controls()
{
    const DiagramStyle& common = diagram->diagram_style();
    auto_x_check = new QCheckBox(ui_text(QStringLiteral("Auto X range")));
    auto_x_check->setChecked(config.auto_x_range);
    auto_y_check = new QCheckBox(ui_text(QStringLiteral("Auto Y range")));
    auto_y_check->setChecked(config.auto_y_range);
    x_scale_label = new QLabel();
    y_scale_label = new QLabel();
    std::tie(x_min_spin, x_max_spin) = _range_spins();
    std::tie(y_min_spin, y_max_spin) = _range_spins();
    x_grid_count_spin = new QSpinBox();
    x_grid_count_spin->setRange(2, 20);
    x_grid_count_spin->setValue(static_cast<int>(config.x_grid_count));
    y_grid_count_spin = new QSpinBox();
    y_grid_count_spin->setRange(2, 20);
    y_grid_count_spin->setValue(static_cast<int>(config.y_grid_count));
    // Needs the two scale labels made above, as it writes their text straight away.
    _update_axis_scale_labels();
    axis_title_size_spin = value_spin(6.0, 40.0, 0.5, common.axis_title_font_size, 1);
    axis_number_size_spin = value_spin(5.0, 30.0, 0.5, common.tick_label_font_size, 1);
    axis_line_width_spin = line_width_spin(common.axis_line_width);
    axis_line_width_spin->setToolTip(ui_text(QStringLiteral("Grosor de los ejes principales")));
    tick_line_width_spin = line_width_spin(common.tick_line_width);
    tick_line_width_spin->setToolTip(ui_text(QStringLiteral("Grosor de las marcas de graduacion")));
    template_line_width_scale_spin = value_spin(0.1, 5.0, 0.1, config.template_line_width_scale, 2);
    template_line_width_scale_spin->setToolTip(
        ui_text(QStringLiteral("Multiplicador visual del grosor original de todos los límites oficiales")));
    full_frame_check = new QCheckBox(ui_text(QStringLiteral("Full frame")));
    // The box knows two states: FULL_BOX shows as checked, and any other frame mode as unchecked.
    full_frame_check->setChecked(common.frame_mode == FrameMode::FULL_BOX);
    grid_visible_check = new QCheckBox(ui_text(QStringLiteral("Mostrar grilla")));
    grid_visible_check->setChecked(common.show_grid);
    grid_line_width_spin = line_width_spin(common.grid_line_width);
    marker_size_spin = value_spin(1.0, 20.0, 0.25, common.marker_size, 2);
    // The varonite:: prefix is needed here and on the similar lines below. Inside the class the
    // member pointer of the same name hides the free function that builds the box.
    marker_edge_width_spin = varonite::marker_edge_width_spin(common.marker_edge_width);
    marker_opacity_spin = varonite::marker_opacity_spin(std::clamp(common.marker_opacity, 0.0, 1.0));
    show_legend_check = new QCheckBox(ui_text(QStringLiteral("Show legend")));
    show_legend_check->setChecked(common.show_legend);
    legend_white_background_check = new QCheckBox(ui_text(QStringLiteral("White legend background")));
    legend_white_background_check->setChecked(common.legend_white_background);
    legend_scale_spin = varonite::legend_scale_spin(common.legend_scale);
    legend_spacing_spin = varonite::legend_spacing_spin(common.legend_spacing);
    legend_columns_spin = varonite::legend_columns_spin(common.legend_columns);
    legend_font_size_spin = varonite::legend_font_size_spin(common.legend_font_size);
    legend_marker_size_spin = varonite::legend_marker_size_spin(common.legend_marker_size);
    legend_header_font_size_spin = varonite::legend_header_font_size_spin(common.legend_header_font_size);
    legend_box_width_scale_spin = varonite::legend_box_width_scale_spin(common.legend_box_width_scale);
}

// Each handler passes on the control that fired, so the update methods can write that control's
// field alone. The loop variable is captured by value, because the handlers run long after the
// loops have ended. A new control must be added to the list that matches where its value is
// stored, config or style.
void CustomTemplateDiagramWidget::_connect_style_controls()
{
    // Every control holds its value before it is connected: building writes nothing back.
    for (QCheckBox* check : {auto_x_check, auto_y_check})
        connect(check, &QCheckBox::toggled, this, [this, check] { _update_config_from(check); });
    for (QDoubleSpinBox* spin : {x_min_spin, x_max_spin, y_min_spin, y_max_spin, template_line_width_scale_spin})
        connect(spin, &QDoubleSpinBox::valueChanged, this, [this, spin] { _update_config_from(spin); });
    for (QSpinBox* spin : {x_grid_count_spin, y_grid_count_spin})
        connect(spin, &QSpinBox::valueChanged, this, [this, spin] { _update_config_from(spin); });
    for (QCheckBox* check : {full_frame_check, grid_visible_check, show_legend_check, legend_white_background_check})
        connect(check, &QCheckBox::toggled, this, [this, check] { _update_style_from(check); });
    for (QDoubleSpinBox* spin : {axis_title_size_spin, axis_number_size_spin, axis_line_width_spin, tick_line_width_spin,
                                 grid_line_width_spin, marker_size_spin, marker_edge_width_spin, marker_opacity_spin,
                                 legend_scale_spin, legend_spacing_spin, legend_font_size_spin, legend_marker_size_spin,
                                 legend_header_font_size_spin, legend_box_width_scale_spin})
        connect(spin, &QDoubleSpinBox::valueChanged, this, [this, spin] { _update_style_from(spin); });
    connect(legend_columns_spin, &QSpinBox::valueChanged, this, [this] { _update_style_from(legend_columns_spin); });
}

// Fills the form in the order the user sees. Adding a row gives the control its parent and
// therefore its owner, and the row label created with it is what
// _sync_template_coordinate_controls later finds by its control.
void CustomTemplateDiagramWidget::_add_style_and_canvas_rows()
{
    options_form->addRow(auto_x_check);
    options_form->addRow(ui_text(QStringLiteral("X scale")), x_scale_label);
    options_form->addRow(ui_text(QStringLiteral("X min")), x_min_spin);
    options_form->addRow(ui_text(QStringLiteral("X max")), x_max_spin);
    options_form->addRow(auto_y_check);
    options_form->addRow(ui_text(QStringLiteral("Y scale")), y_scale_label);
    options_form->addRow(ui_text(QStringLiteral("Y min")), y_min_spin);
    options_form->addRow(ui_text(QStringLiteral("Y max")), y_max_spin);
    options_form->addRow(ui_text(QStringLiteral("Axis title size")), axis_title_size_spin);
    reset_axis_title_positions_button = install_axis_title_position_controls(options_form, view);
    options_form->addRow(ui_text(QStringLiteral("Axis number size")), axis_number_size_spin);
    options_form->addRow(ui_text(QStringLiteral("Axis line width")), axis_line_width_spin);
    options_form->addRow(ui_text(QStringLiteral("Tick line width")), tick_line_width_spin);
    // The box is needed even when no row shows it: set_config and the design presets set its value
    // and _update_config_from reads it. Without a row it would have no parent, so it is given the
    // page as its owner and hidden.
    if (!field_line_width_control_label.isEmpty())
        options_form->addRow(ui_text(field_line_width_control_label), template_line_width_scale_spin);
    else
        template_line_width_scale_spin->setParent(this), template_line_width_scale_spin->hide();
    options_form->addRow(full_frame_check);
    options_form->addRow(grid_visible_check);
    options_form->addRow(ui_text(QStringLiteral("Grid line width")), grid_line_width_spin);
    options_form->addRow(ui_text(QStringLiteral("X grid count")), x_grid_count_spin);
    options_form->addRow(ui_text(QStringLiteral("Y grid count")), y_grid_count_spin);
    options_form->addRow(ui_text(QStringLiteral("Marker size")), marker_size_spin);
    options_form->addRow(ui_text(QStringLiteral("Marker edge width")), marker_edge_width_spin);
    options_form->addRow(ui_text(QStringLiteral("Marker opacity")), marker_opacity_spin);
    options_form->addRow(show_legend_check);
    options_form->addRow(legend_white_background_check);
    reset_legend_position_button = install_legend_position_controls(options_form, view);
    add_legend_size_rows(options_form, _common_style_controls());
    // Structured bindings make new local names, so the two pointers are copied into the members
    // afterwards. The resize callback below reads lock_aspect_check through the page each time it
    // is called.
    const auto [lock, size] = install_diagram_resize_controls(options_form, view, *diagram);
    lock_aspect_check = lock;
    size_label = size;
    std::tie(regression_enabled_check, regression_button, regression_summary_label) =
        install_linear_regression_controls(options_form, view, diagram.get());
    reset_conventional_canvas_button = new QPushButton(ui_text(QStringLiteral("Restablecer tamaño convencional del canvas")));
    reset_conventional_canvas_button->setToolTip(
        ui_frame(QStringLiteral("Use %1 x %2 cm without changing calibration or content"),
                 {general_number(DEFAULT_FIGURE_WIDTH_CM), general_number(DEFAULT_FIGURE_HEIGHT_CM)}));
    connect(reset_conventional_canvas_button, &QPushButton::clicked, this,
            &CustomTemplateDiagramWidget::reset_conventional_canvas_size);
    options_form->addRow(reset_conventional_canvas_button);
    historical_canvas_warning = new QLabel();
    historical_canvas_warning->setWordWrap(true);
    options_form->addRow(historical_canvas_warning);
    // The first callback lets the view ask whether the aspect ratio is locked; the second tells
    // the page that the size was changed by hand, which moves the canvas mode to custom.
    view->configure_diagram_resize([this] { return lock_aspect_check->isChecked(); },
                                   [this] { _manual_canvas_size_changed(); });
    warning_label = new QLabel(ui_text(CUSTOM_TEMPLATE_OMITTED_NONE));
    warning_label->setWordWrap(true);
    // The notes hold template names, variable names and text such as "log <= 0", which must be
    // shown as they are and not parsed as markup.
    warning_label->setTextFormat(Qt::PlainText);
    options_form->addRow(warning_label);
    close_button = new QPushButton(ui_text(QStringLiteral("Close custom diagram")));
    // The page does not close or delete itself. It emits the request with its own pointer and
    // leaves the rest to whoever listens.
    connect(close_button, &QPushButton::clicked, this, [this] { Q_EMIT close_requested(this); });
    options_form->addRow(close_button);
}

// Creates the side panels. The geometry panels are later given pointers to objects inside
// diagram_template, so an edit in a panel changes the page's template in place, and the handlers
// below only have to bring the picture up to date.
void CustomTemplateDiagramWidget::_create_style_panels()
{
    polygon_style_panel = new PolygonStylePanel();
    // The list is looked up at each call and not stored, so after replace_template the panel gets
    // the polygons of the current template. The template must have its geometry by the time the
    // panel asks.
    polygon_style_panel->set_annotations_provider([this] { return &diagram_template.template_geometry->polygons; });
    line_style_panel = new LineStylePanel();
    text_style_panel = new TextStylePanel();
    arrow_style_panel = new ArrowStylePanel();
    template_labels_panel = new CustomTemplateLabelsPanel(diagram_template, config.template_label_overrides,
                                                          label_size_groups, show_ungrouped_label_size_controls);
    // The labels panel is for official pages, where label size and position are kept as overrides
    // in config and the template's own texts stay unchanged. It exists on the other pages too,
    // hidden, because set_config and replace_template write to it without asking.
    template_labels_panel->setVisible(is_official_template);
    connect(template_labels_panel, &CustomTemplateLabelsPanel::overrides_changed, this,
            &CustomTemplateDiagramWidget::set_template_label_overrides);
    connect(polygon_style_panel, &PolygonStylePanel::annotation_changed, view, [this] { view->redraw(); });
    connect(line_style_panel, &LineStylePanel::annotation_changed, view, [this] { view->redraw(); });
    connect(arrow_style_panel, &ArrowStylePanel::annotation_changed, view, [this] { view->redraw(); });
    // A text edit takes a longer way than a polygon, line or arrow edit: the template is handed to
    // the view again, the notes are refreshed and the change is announced.
    connect(text_style_panel, &TextStylePanel::annotation_changed, this, [this] {
        view->set_template(diagram_template);
        _sync_render_state();
        Q_EMIT persistent_state_changed();
    });
}

// ---- samples and labels ------------------------------------------------------------------

std::optional<Record> CustomTemplateDiagramWidget::state_record(const QString& name, const DiagramStateOptions& given)
{
    // A page without a diagram has no state to store, which nullopt tells the caller.
    if (!diagram) return std::nullopt;
    // The caller's options are copied before the page adds its own style entry and file path, so
    // the same options object can be used again for the next page without collecting entries.
    DiagramStateOptions options = given;
    options.entries.emplace_back(QStringLiteral("custom_template_style"), AnyStyle::of(style));
    options.custom_template_path = template_file_path;
    Record state = diagram_state(name, *diagram, options);
    state["custom_template_config"] = config.to_dict();
    // Official pages also store their definition and the complete template. begin_state_restore
    // reads both under these same key names and ignores the snapshot when either is missing, so
    // the two places must change together.
    if (is_official_template) {
        state["officialTemplateDefinition"] = official_definition;
        state["customTemplateSnapshot"] = template_to_dict(diagram_template);
    }
    return state;
}

// Must run before restore_page_state. Setting the snapshot goes through replace_template, which
// rebuilds the overlay controls; restore_page_state then fills those new controls from the stored
// config. A state without both records, or a page that is not official, keeps its current
// template. A snapshot that fails the checks raises an exception, which is not caught here.
void CustomTemplateDiagramWidget::begin_state_restore(const Record& state)
{
    // An official template's stored snapshot replaces the catalogue's before the
    // document is restored onto it.
    const Record* snapshot = record_find(state, "customTemplateSnapshot");
    const Record* definition = record_find(state, "officialTemplateDefinition");
    if (is_official_template && snapshot && snapshot->is_object() && definition && definition->is_object())
        set_official_template_snapshot(template_from_dict(*snapshot), *definition);
}

// Applies the stored style and then the stored config. Neither step emits persistent_state_changed
// from here, so opening a document does not count as editing it.
void CustomTemplateDiagramWidget::restore_page_state(const Record& state)
{
    CustomTemplateStyle restored = custom_template_style_from_state(state);
    // The image switch of an official page is hidden, so a stored true could not be turned off by
    // the user. It is forced to false whatever the state says.
    if (is_official_template) restored.show_template_image = false;
    set_style(restored);
    set_config(custom_template_config_from_state(state));
}

// The notes are refreshed after the view has its new samples, because the plotted and omitted
// counts are read from the view's render record.
void CustomTemplateDiagramWidget::set_samples(std::vector<SamplePtr> samples)
{
    view->set_samples(std::move(samples));
    _sync_render_state();
}

void CustomTemplateDiagramWidget::set_group_styles(GroupStyleMap styles)
{
    view->set_group_styles(std::move(styles));
    // A hidden page only records the change; its notes follow the render it runs when
    // shown, so reading the old record again here would be work thrown away.
    if (!view->has_deferred_render()) _sync_render_state();
}

void CustomTemplateDiagramWidget::clear_annotation_selection()
{
    view->clear_template_geometry_selection();
    // A label selection alone still redraws once, so its highlight goes away.
    view->clear_template_label_selection(true);
    view->clear_schematic_overlay_selection();
}

// Receives label changes from both sides, the labels panel and the canvas. The overrides are
// brought to their normal form through a record before they are compared, so two spellings of the
// same settings count as equal. An equal result ends here without a redraw or a change signal,
// which also stops the panel and the view from answering each other in circles.
void CustomTemplateDiagramWidget::set_template_label_overrides(const TemplateLabelOverrides& overrides)
{
    const TemplateLabelOverrides normalized =
        normalize_template_label_overrides(template_label_overrides_record(overrides));
    if (normalized == config.template_label_overrides) {
        // The panel may still show what the user typed, so it is given the normalised values even
        // though config stays as it is.
        template_labels_panel->set_overrides(normalized);
        return;
    }
    CustomTemplateConfig next = config;
    next.template_label_overrides = normalized;
    config = next;
    template_labels_panel->set_overrides(normalized);
    view->set_config(config);
    _sync_render_state();
    Q_EMIT persistent_state_changed();
}

// ---- overlays ---------------------------------------------------------------------------

void CustomTemplateDiagramWidget::_store_config(CustomTemplateConfig next)
{
    // The shared ending for the overlay setters. The page's config is stored first, the view gets
    // it second, and the notes are read third because they come from the view's render. The change
    // signal goes last, so a listener that asks for state_record gets the new config.
    config = std::move(next);
    view->set_config(config);
    _sync_render_state();
    Q_EMIT persistent_state_changed();
}

// Records the choice in config and leaves the check box alone, because the box is what normally
// calls this. Code that needs the boxes to follow a new config uses set_config.
void CustomTemplateDiagramWidget::set_schematic_overlay_visibility(const QString& overlay_id, bool visible)
{
    CustomTemplateConfig next = config;
    next.schematic_overlay_visibility.set(overlay_id, visible);
    _store_config(std::move(next));
}

// Takes the complete set of offsets, not one overlay's move, so an id missing from the argument
// loses its stored offset. If nothing differs, the method returns before the redraw and the change
// signal.
void CustomTemplateDiagramWidget::set_schematic_overlay_offsets(const OrderedTextMap<std::pair<double, double>>& offsets)
{
    CustomTemplateConfig next = config;
    next.schematic_overlay_offsets = offsets;
    if (next == config) return;
    _store_config(std::move(next));
}

void CustomTemplateDiagramWidget::set_scientific_overlay_visibility(const QString& overlay_id, bool visible)
{
    CustomTemplateConfig next = config;
    next.scientific_overlay_visibility.set(overlay_id, visible);
    _store_config(std::move(next));
}

// Stores a colour for this one overlay id. Its visibility and width sit in separate maps of the
// config and keep their values.
void CustomTemplateDiagramWidget::set_scientific_overlay_color(const QString& overlay_id, const QString& color)
{
    CustomTemplateConfig next = config;
    next.scientific_overlay_colors.set(overlay_id, color);
    _store_config(std::move(next));
}

void CustomTemplateDiagramWidget::set_scientific_overlay_width(const QString& overlay_id, double width)
{
    CustomTemplateConfig next = config;
    next.scientific_overlay_widths.set(overlay_id, width);
    _store_config(std::move(next));
}

// Replaces the check boxes with those of the current template. Deleting a widget also takes it out
// of its layout and its parent, so clearing the map is all that remains. It must not be called
// from a box's own toggled handler, as that would delete the sender while its signal is still
// being delivered; the setters here store the config and do not rebuild.
void CustomTemplateDiagramWidget::_rebuild_schematic_overlay_controls()
{
    for (auto& [id, check] : schematic_overlay_checks) delete check;
    schematic_overlay_checks.clear();
    const auto visibility = effective_schematic_overlay_visibility(diagram_template, &config);
    for (const PlotRelativeOverlayDefinition& overlay : plot_relative_overlay_definitions(diagram_template)) {
        auto* check = new QCheckBox(escape_mnemonics(ui_text(overlay.label)));
        const bool* visible = visibility.find(overlay.id);
        // A stored choice wins over the overlay's default. The state is set before the connection,
        // so building the boxes does not write the defaults into config as if the user had chosen
        // them.
        check->setChecked(visible ? *visible : overlay.default_visible);
        // The handler outlives the list of definitions this loop runs over, so it keeps its own
        // copy of the id.
        const QString id = overlay.id;
        connect(check, &QCheckBox::toggled, this, [this, id](bool on) { set_schematic_overlay_visibility(id, on); });
        schematic_overlays_layout->addWidget(check);
        schematic_overlay_checks[id] = check;
    }
    // A template without such overlays shows no empty group.
    schematic_overlays_group->setVisible(!schematic_overlay_checks.empty());
}

// Refills the form with three rows for each overlay: visibility, colour and width. As the loop
// below shows, the form is emptied row by row; removeRow also deletes the widgets of the row.
void CustomTemplateDiagramWidget::_rebuild_scientific_overlay_controls()
{
    while (scientific_overlays_layout->rowCount() > 0) scientific_overlays_layout->removeRow(0);
    // The maps now point to deleted widgets and must be cleared before anything reads them. All
    // three hold the same ids, and set_config depends on it: it walks the check boxes and looks up
    // the colour and width controls by the same id.
    scientific_overlay_checks.clear();
    scientific_overlay_color_combos.clear();
    scientific_overlay_width_spins.clear();
    const auto styles = effective_scientific_overlay_styles(diagram_template, &config);
    for (const DataCoordinateOverlayDefinition& overlay : data_coordinate_overlay_definitions(diagram_template)) {
        const ScientificOverlayStyle* found = styles.find(overlay.id);
        // An overlay with no effective style falls back to the visibility, colour and width of its
        // definition.
        const ScientificOverlayStyle shown =
            found ? *found : ScientificOverlayStyle{overlay.default_visible, overlay.default_color, overlay.default_width};
        auto* check = new QCheckBox(escape_mnemonics(ui_text(overlay.label)));
        check->setChecked(shown.visible);
        auto* color = new MarkerColorComboBox();
        color->set_current_color(shown.color);
        QDoubleSpinBox* width = value_spin(0.1, 10.0, 0.1, shown.width, 2);
        const QString id = overlay.id;
        connect(check, &QCheckBox::toggled, this, [this, id](bool on) { set_scientific_overlay_visibility(id, on); });
        // The signal carries an index, while config stores a colour, so the handler asks the combo
        // for its current colour.
        connect(color, &MarkerColorComboBox::currentIndexChanged, this,
                [this, id, color] { set_scientific_overlay_color(id, color->current_color()); });
        connect(width, &QDoubleSpinBox::valueChanged, this,
                [this, id](double value) { set_scientific_overlay_width(id, value); });
        scientific_overlays_layout->addRow(check);
        scientific_overlays_layout->addRow(ui_text(QStringLiteral("Color")), color);
        scientific_overlays_layout->addRow(ui_text(QStringLiteral("Width")), width);
        scientific_overlay_checks[id] = check;
        scientific_overlay_color_combos[id] = color;
        scientific_overlay_width_spins[id] = width;
    }
    scientific_overlays_group->setVisible(!scientific_overlay_checks.empty());
}

// ---- style ------------------------------------------------------------------------------

void CustomTemplateDiagramWidget::update_style() { _update_style_from(nullptr); }

// Moves values from the controls into the diagram's style and the page's template style, then
// redraws. The argument is the control that fired; nullptr, as update_style passes, writes them
// all. With marker_size_spin as the argument, for instance, the marker size is written and the
// template image switch is left as stored.
void CustomTemplateDiagramWidget::_update_style_from(QObject* changed)
{
    // set_style is filling the controls at this moment, and the signals it causes must not be
    // written back.
    if (_syncing) return;
    // Only the control that changed writes its field (all of them on a direct call): a
    // stored 0.333 that a box shows as 0.33 is not rewritten by a neighbour's change.
    write_common_style(diagram->diagram_style(), _common_style_controls(), changed);
    CustomTemplateStyle next = style;
    if (!changed || changed == show_image_check) next.show_template_image = show_image_check->isChecked();
    style = next;
    view->set_style(style);
    _sync_render_state();
}

// Gathers the controls that the common style functions work on. Writing, showing and the legend
// rows all use this one set, so a control included here is both stored and displayed.
CommonStyleControls CustomTemplateDiagramWidget::_common_style_controls() const
{
    return page_common_style_controls(*this, {.full_frame = full_frame_check, .show_grid = grid_visible_check});
}

// Shows a style in the controls without reading it back. The argument holds the template part
// only; the common values are taken from the diagram's own style, so code that changes that style
// directly calls this afterwards to bring the boxes up to date.
void CustomTemplateDiagramWidget::set_style(const CustomTemplateStyle& style_)
{
    style = style_;
    {
        // Without the flag, each box that changes would fire _update_style_from. A stored 0.333
        // shown in a box with two decimals would then come back as 0.33 and replace the exact
        // value.
        _syncing = true;
        const QSignalBlocker block(show_image_check);
        show_image_check->setChecked(style.show_template_image);
        show_common_style(diagram->diagram_style(), _common_style_controls());
        _syncing = false;
    }
    view->set_style(style);
    _sync_render_state();
}

// Applies a preset's field label size and field line width. Each text of the template gets an
// override with the new size, while a position already stored in its override is kept. The
// template must have its geometry. It emits no persistent_state_changed, so announcing the change
// is up to the caller.
void CustomTemplateDiagramWidget::apply_template_design_preset(const DesignPreset& preset)
{
    TemplateLabelOverrides overrides =
        normalize_template_label_overrides(template_label_overrides_record(config.template_label_overrides));
    for (const TextAnnotation& text : diagram_template.template_geometry->texts) {
        const TemplateLabelOverride* found = overrides.find(text.id);
        TemplateLabelOverride changed = found ? *found : TemplateLabelOverride{};
        changed.font_size = preset.field_label_font_size;
        overrides.set(text.id, changed);
    }
    // Config stores a multiplier, not a width, so the preset's width is divided by the base width:
    // a preset twice as wide as the base gives 2.0. template_design_matches_preset computes the
    // same expression, and the two must stay alike.
    const double scale =
        normalize_template_line_width_scale(Record(preset.field_line_width / CUSTOM_TEMPLATE_BASE_FIELD_LINE_WIDTH));
    CustomTemplateConfig next = config;
    next.template_label_overrides = overrides;
    next.template_line_width_scale = scale;
    config = next;
    {
        // The box shows two decimals. Unblocked, a scale of 1.333 would come back from it as 1.33
        // and be stored in config, and the preset would then no longer compare as equal.
        const QSignalBlocker block(template_line_width_scale_spin);
        template_line_width_scale_spin->setValue(scale);
    }
    template_labels_panel->set_overrides(overrides);
    view->set_config(config);
    _sync_render_state();
}

// Takes back what a preset set: the font size of each label and the line scale. Positions the user
// gave are kept. An override with a position and a size keeps its position, while one that held a
// size alone is dropped, so the config does not fill up with empty entries.
void CustomTemplateDiagramWidget::reset_template_design_preset()
{
    TemplateLabelOverrides overrides =
        normalize_template_label_overrides(template_label_overrides_record(config.template_label_overrides));
    TemplateLabelOverrides kept;
    for (const auto& [id, entry] : overrides.entries) {
        TemplateLabelOverride changed = entry;
        changed.font_size.reset();
        if (changed.x || changed.y) kept.set(id, changed);
    }
    CustomTemplateConfig next = config;
    next.template_label_overrides = kept;
    next.template_line_width_scale = 1.0;
    config = next;
    {
        const QSignalBlocker block(template_line_width_scale_spin);
        template_line_width_scale_spin->setValue(1.0);
    }
    template_labels_panel->set_overrides(kept);
    view->set_config(config);
    _sync_render_state();
}

// Tells whether the page still looks as the preset would leave it. For a restore_defaults preset
// that means a scale of 1.0 and no label size override, the result of
// reset_template_design_preset; for others it means the preset's scale and size on all the
// template's texts. A template without texts is judged by the scale alone.
bool CustomTemplateDiagramWidget::template_design_matches_preset(const DesignPreset& preset) const
{
    const TemplateLabelOverrides overrides =
        normalize_template_label_overrides(template_label_overrides_record(config.template_label_overrides));
    const double expected =
        preset.restore_defaults
            ? 1.0
            : normalize_template_line_width_scale(Record(preset.field_line_width / CUSTOM_TEMPLATE_BASE_FIELD_LINE_WIDTH));
    // An exact comparison of doubles works here because both sides come from the same calculation,
    // and the scale box is blocked while a preset is applied.
    if (config.template_line_width_scale != expected) return false;
    if (preset.restore_defaults) {
        for (const auto& entry : overrides.entries)
            if (entry.second.font_size) return false;
        return true;
    }
    for (const TextAnnotation& text : diagram_template.template_geometry->texts) {
        const TemplateLabelOverride* found = overrides.find(text.id);
        // A label without an override, or with one that holds only a position, still has its
        // template size and so does not count as matching.
        if (!found || !found->font_size || *found->font_size != preset.field_label_font_size) return false;
    }
    return true;
}

// ---- configuration ----------------------------------------------------------------------

void CustomTemplateDiagramWidget::update_config() { _update_config_from(nullptr); }

void CustomTemplateDiagramWidget::_update_config_from(QObject* changed)
{
    // set_config is filling the controls, and config already holds the values they are being
    // given.
    if (_syncing) return;
    // An axis is checked only when its range is manual, and equal bounds are refused as well: 5
    // and 5 describe no interval. The return comes before anything is stored, so config and
    // drawing keep the last valid range while the user is still typing the second bound.
    if ((!auto_x_check->isChecked() && x_min_spin->value() >= x_max_spin->value()) ||
        (!auto_y_check->isChecked() && y_min_spin->value() >= y_max_spin->value())) {
        warning_label->setText(ui_text(INVALID_MANUAL_RANGE_MESSAGE));
        return;
    }
    // One control writes its own field; the range spins write their axis' pair, since
    // turning a range manual keeps the drawn range.
    const auto writes = [changed](std::initializer_list<QObject*> controls) {
        // No named control means a direct call, which writes all the fields. Otherwise a field is
        // written if the control that fired is in its list, so a change of the grid count leaves a
        // stored line scale of 1.333 alone although its box shows 1.33.
        if (!changed) return true;
        return std::find(controls.begin(), controls.end(), changed) != controls.end();
    };
    CustomTemplateConfig next = config;
    // On a ternary page these boxes are disabled, so this branch is reached there only by a direct
    // update.
    if (writes({auto_x_check, x_min_spin, x_max_spin})) {
        next.auto_x_range = auto_x_check->isChecked();
        next.x_min = x_min_spin->value();
        next.x_max = x_max_spin->value();
    }
    if (writes({auto_y_check, y_min_spin, y_max_spin})) {
        next.auto_y_range = auto_y_check->isChecked();
        next.y_min = y_min_spin->value();
        next.y_max = y_max_spin->value();
    }
    if (writes({x_grid_count_spin})) next.x_grid_count = x_grid_count_spin->value();
    if (writes({y_grid_count_spin})) next.y_grid_count = y_grid_count_spin->value();
    if (writes({template_line_width_scale_spin}))
        next.template_line_width_scale = template_line_width_scale_spin->value();
    config = next;
    // Follows the auto switches: the minimum and maximum boxes open for input when their axis
    // becomes manual and close when it becomes automatic.
    _update_range_enabled();
    view->set_config(config);
    _sync_render_state();
}

// Shows a complete config in all the controls and then draws it. It is the opposite direction of
// _update_config_from, so _syncing is held while the boxes change, and most of them are blocked as
// well. The page's config is assigned first because the effective overlay values below are worked
// out from it.
void CustomTemplateDiagramWidget::set_config(const CustomTemplateConfig& config_)
{
    config = config_;
    _syncing = true;
    template_labels_panel->set_overrides(config.template_label_overrides);
    const auto visibility = effective_schematic_overlay_visibility(diagram_template, &config);
    for (auto& [id, check] : schematic_overlay_checks) {
        const QSignalBlocker block(check);
        const bool* visible = visibility.find(id);
        // An id without an effective visibility is shown as off.
        check->setChecked(visible && *visible);
    }
    const auto styles = effective_scientific_overlay_styles(diagram_template, &config);
    for (auto& [id, check] : scientific_overlay_checks) {
        // An overlay without an effective style keeps what its controls show; the map lookups
        // below are reached for ids that have all three controls.
        const ScientificOverlayStyle* found = styles.find(id);
        if (!found) continue;
        const QSignalBlocker block_check(check);
        check->setChecked(found->visible);
        const QSignalBlocker block_color(scientific_overlay_color_combos[id]);
        scientific_overlay_color_combos[id]->set_current_color(found->color);
        const QSignalBlocker block_width(scientific_overlay_width_spins[id]);
        scientific_overlay_width_spins[id]->setValue(found->width);
    }
    {
        const QSignalBlocker bx(auto_x_check), by(auto_y_check);
        auto_x_check->setChecked(config.auto_x_range);
        auto_y_check->setChecked(config.auto_y_range);
    }
    const std::pair<QDoubleSpinBox*, std::optional<double>> bounds[] = {
        {x_min_spin, config.x_min}, {x_max_spin, config.x_max}, {y_min_spin, config.y_min}, {y_max_spin, config.y_max}};
    // A bound the config does not set leaves its box as it is. _sync_render_state later fills in
    // the bounds that were actually drawn.
    for (const auto& [spin, value] : bounds) {
        if (!value) continue;
        const QSignalBlocker block(spin);
        spin->setValue(*value);
    }
    {
        const QSignalBlocker bx(x_grid_count_spin), by(y_grid_count_spin), bs(template_line_width_scale_spin);
        // The clamp works on the wide integer before the cast. A stored 3000000000 becomes 20;
        // cast to a 32-bit int first, it would turn into -1294967296 and end up as 2. Only the box
        // is limited, config keeps the stored number.
        x_grid_count_spin->setValue(static_cast<int>(std::clamp<long long>(config.x_grid_count, 2, 20)));
        y_grid_count_spin->setValue(static_cast<int>(std::clamp<long long>(config.y_grid_count, 2, 20)));
        template_line_width_scale_spin->setValue(config.template_line_width_scale);
    }
    // The flag goes down before the view draws. The range boxes that _sync_render_state fills
    // afterwards have their own signal blockers and do not need it.
    _syncing = false;
    _update_range_enabled();
    view->set_config(config);
    _sync_render_state();
    // The config also carries the canvas mode, which takes part in deciding whether the warning is
    // shown.
    _update_historical_canvas_warning();
}

// Decides which range controls accept input, from the template's type and the auto switches. On a
// ternary page the X grid count stays enabled, since it serves there as the number of ternary
// divisions.
void CustomTemplateDiagramWidget::_update_range_enabled()
{
    if (is_ternary(diagram_template)) {
        for (QWidget* control : std::initializer_list<QWidget*>{auto_x_check, auto_y_check, x_min_spin, x_max_spin,
                                                                y_min_spin, y_max_spin, y_grid_count_spin})
            control->setEnabled(false);
        return;
    }
    // After a ternary template is replaced by an XY one, the switches work again.
    for (QWidget* control : std::initializer_list<QWidget*>{auto_x_check, auto_y_check, y_grid_count_spin})
        control->setEnabled(true);
    // A manual axis can be typed in; on an automatic one the boxes are disabled and just show the
    // range that was drawn.
    x_min_spin->setEnabled(!auto_x_check->isChecked());
    x_max_spin->setEnabled(!auto_x_check->isChecked());
    y_min_spin->setEnabled(!auto_y_check->isChecked());
    y_max_spin->setEnabled(!auto_y_check->isChecked());
}

// Names the scale of each axis. _sync_render_state copies the text of these labels into its notes,
// so after a change of template this must run before the notes are written.
void CustomTemplateDiagramWidget::_update_axis_scale_labels()
{
    if (is_ternary(diagram_template)) {
        x_scale_label->setText(ui_text(QStringLiteral("Ternary")));
        y_scale_label->setText(ui_text(QStringLiteral("Closed to total")));
        return;
    }
    const auto scale_text = [](const std::optional<CustomAxisCalibration>& axis) {
        // An axis without a calibration is named linear.
        return axis && axis->scale == CustomAxisScale::LOG ? ui_text(QStringLiteral("Logarithmic"))
                                                            : ui_text(QStringLiteral("Linear"));
    };
    x_scale_label->setText(scale_text(diagram_template.x_axis));
    y_scale_label->setText(scale_text(diagram_template.y_axis));
}

// Hides or shows a control together with the label of its row. Rows that hold a check box alone
// have no label, for which labelForField returns null.
void CustomTemplateDiagramWidget::_set_row_visible(QWidget* control, bool visible)
{
    control->setVisible(visible);
    if (QWidget* label = options_form->labelForField(control)) label->setVisible(visible);
}

// Adapts the form to the template's type, and is called again by replace_template, so each setting
// made for one type is also undone for the other. XY pages show the ranges, the Y grid count, the
// frame and the regression controls; ternary pages hide them and show the grid switch instead.
void CustomTemplateDiagramWidget::_sync_template_coordinate_controls()
{
    const bool ternary = is_ternary(diagram_template);
    for (QWidget* control : std::initializer_list<QWidget*>{auto_x_check, auto_y_check, x_min_spin, x_max_spin,
                                                            y_min_spin, y_max_spin, y_grid_count_spin, full_frame_check})
        _set_row_visible(control, !ternary);
    grid_visible_check->setVisible(ternary);
    // The row itself stays, but its name changes, because the X grid count box sets the ternary
    // divisions as well. The two scale rows below are renamed in the same way.
    if (auto* label = qobject_cast<QLabel*>(options_form->labelForField(x_grid_count_spin)))
        label->setText(ui_text(ternary ? ui_text(QStringLiteral("Ternary grid divisions")) : ui_text(QStringLiteral("X grid count"))));
    if (auto* label = qobject_cast<QLabel*>(options_form->labelForField(x_scale_label)))
        label->setText(ui_text(ternary ? ui_text(QStringLiteral("Coordinate system")) : ui_text(QStringLiteral("X scale"))));
    if (auto* label = qobject_cast<QLabel*>(options_form->labelForField(y_scale_label)))
        label->setText(ui_text(ternary ? ui_text(QStringLiteral("Normalization")) : ui_text(QStringLiteral("Y scale"))));
    // The regression controls are checked for null before use, as they come from an install
    // function and not from this class.
    for (QWidget* control : std::initializer_list<QWidget*>{regression_enabled_check, regression_button, regression_summary_label})
        if (control) _set_row_visible(control, !ternary);
    _update_axis_scale_labels();
    _update_range_enabled();
}

// ---- template editing and official mode ---------------------------------------------------

void CustomTemplateDiagramWidget::set_template_editing_enabled(bool enabled)
{
    // An official page can't be switched to editing, whatever the caller asks for.
    const bool on = enabled && !is_official_template;
    for (QAction* action : {select_template_action, add_polygon_action, add_line_action, add_arrow_action,
                            add_polyline_action, add_text_action}) {
        // The button is unchecked before it is disabled, so that its toggled signal takes the tool
        // away from the view. Merely disabling it would leave the view with an active tool and the
        // user without a way to end it.
        if (!on && action->isChecked()) action->setChecked(false);
        action->setEnabled(on);
    }
    view->set_template_geometry_editing_enabled(on);
}

// Hands the selected object to the panel that edits it. All four panels are set each time and at
// most one of the pointers is filled, so the previous panel is cleared by the same call. An empty
// id, as when the selection ends, clears all four.
void CustomTemplateDiagramWidget::_template_geometry_selected(const QString& kind, const QString& object_id)
{
    PolygonAnnotation* polygon = nullptr;
    LineAnnotation* line = nullptr;
    LineAnnotation* arrow = nullptr;
    TextAnnotation* text = nullptr;
    if (diagram_template.template_geometry && !object_id.isEmpty()) {
        try {
            if (const auto found = find_geometry_by_id(*diagram_template.template_geometry, object_id)) {
                // Both the reported kind and the type actually found must agree before an object
                // reaches the polygon or text panel.
                if (kind == to_text(GeometryKind::POLYGON) && std::holds_alternative<PolygonAnnotation*>(found->object))
                    polygon = std::get<PolygonAnnotation*>(found->object);
                else if (kind == to_text(GeometryKind::TEXT) && std::holds_alternative<TextAnnotation*>(found->object))
                    text = std::get<TextAnnotation*>(found->object);
                else if (std::holds_alternative<LineAnnotation*>(found->object)) {
                    LineAnnotation* chosen = std::get<LineAnnotation*>(found->object);
                    (chosen->arrow_head_size > 0.0 ? arrow : line) = chosen;
                }
            }
        } catch (const std::exception& error) {
            show_kit_warning(this, exception_text(error));
        }
    }
    polygon_style_panel->set_annotation(polygon);
    line_style_panel->set_annotation(line);
    arrow_style_panel->set_annotation(arrow);
    text_style_panel->set_annotation(text);
}

// Puts another template on the page. validate_complete raises an exception before anything has
// been touched, so a bad template leaves the page as it was. Config is kept: label overrides and
// overlay choices stored under ids that also occur in the new template go on applying.
void CustomTemplateDiagramWidget::replace_template(CustomDiagramTemplate next)
{
    next.validate_complete();
    diagram_template = std::move(next);
    view->set_template(diagram_template);
    template_labels_panel->set_template(diagram_template);
    // Both rebuilds come after the new template is in place, since they read the overlay
    // definitions from it. The coordinate controls follow before the notes, which quote the scale
    // labels.
    _rebuild_schematic_overlay_controls();
    _rebuild_scientific_overlay_controls();
    _sync_template_coordinate_controls();
    _sync_render_state();
    _update_historical_canvas_warning();
}

void CustomTemplateDiagramWidget::edit_template()
{
    if (is_official_template) return;
    // The builder works on its own deep copy and writes only files: the page keeps its
    // template, including in-place edits not yet saved, until the user reloads it.
    CustomTemplateBuilderDialog dialog(this, &diagram_template, template_file_path);
    // builder_runner, when set, takes the place of the modal exec and receives the ready dialog.
    if (builder_runner) builder_runner(dialog);
    else dialog.exec();
    // The hint mentions reloading, which needs a file, so a page without a path shows none.
    if (template_file_path)
        show_kit_information(this, QStringLiteral("Template editing finished. Use Reload template to update this open "
                                                  "custom diagram after saving."));
}

void CustomTemplateDiagramWidget::reload_template()
{
    if (!template_file_path) return;
    // One handler covers both reading and validation. In either case the user sees the reason and
    // the old template stays.
    try {
        // Read and check first: a damaged file leaves the page as it was.
        replace_template(load_template(*template_file_path));
    } catch (const std::exception& error) {
        show_kit_warning(this, exception_text(error));
    }
}

void CustomTemplateDiagramWidget::save_template_changes()
{
    if (!template_file_path || is_official_template) return;
    // A read-only template file is never replaced (the new file would take its place,
    // writable): the user is told, and may save the template under another name, as a
    // template of its own (an id and a creation time of its own, as the builder gives).
    if (template_file_is_read_only(*template_file_path)) {
        const QString target = template_file_target_path(*template_file_path);
        if (!ask_kit_question(this, QStringLiteral("Varonite"),
                              ui_text(QStringLiteral("The template file is read-only, so it was not saved:")) +
                                  QStringLiteral("\n") + QDir::toNativeSeparators(target) + QStringLiteral("\n\n") +
                                  ui_text(QStringLiteral("Save it under another name (Save as)?"))))
            return;
        const QString chosen = kit_dialogs().save_file(
            {.parent = this,
             .caption = ui_text(QStringLiteral("Save custom template")),
             .path = target,
             .filter = QStringLiteral("Varonite custom templates (*.varonite_template)")});
        if (chosen.isEmpty()) return;
        // The new id and creation time are given to a copy, taken from a throwaway template with
        // the same name. The page takes them over below, after the file has been written; if
        // saving fails, it keeps its old identity and its old path, because the assignment of the
        // returned path never happens.
        CustomDiagramTemplate copy = diagram_template;
        const CustomDiagramTemplate fresh = CustomDiagramTemplate::create({.name = copy.name});
        copy.id = fresh.id;
        copy.created_at = fresh.created_at;
        try {
            template_file_path = save_template(chosen, copy);
        } catch (const std::exception& error) {
            show_kit_warning(this, exception_text(error));
            return;
        }
        // From here the page belongs to the new file: its id and creation time match what was
        // written, and the next save or reload uses the new path.
        diagram_template.id = copy.id;
        diagram_template.created_at = copy.created_at;
        return;
    }
    // A writable file is saved under its own identity. The path is taken from the result of
    // save_template and stays unchanged when that raises.
    try {
        template_file_path = save_template(*template_file_path, diagram_template);
    } catch (const std::exception& error) {
        show_kit_warning(this, exception_text(error));
    }
}

void CustomTemplateDiagramWidget::set_official_template_snapshot(const CustomDiagramTemplate& snapshot,
                                                                 const Record& definition_state)
{
    if (!is_official_template)
        throw InvalidValueError(QStringLiteral("Only official template widgets accept official snapshots."));
    // The snapshot must carry this page's definition id and match its own digest;
    // everything is checked before the page changes.
    const QString expected = record_text(official_definition, "definition_id");
    const QString given = record_text(snapshot.metadata, "official_definition_id");
    // The empty case is refused on its own. Without that test, a page and a snapshot that both
    // lack an id would compare as equal.
    if (expected.isEmpty() || expected != given)
        throw InvalidValueError(QStringLiteral("Official template snapshot identity does not match this diagram."));
    validate_official_template_snapshot(snapshot, definition_state);
    // Checks are done, so the stored definition is exchanged together with the template.
    // state_record writes the two side by side and has to find a matching pair.
    official_definition = definition_state;
    replace_template(snapshot);
}

// Turns off what could change an official template. The controls are hidden and not left out,
// because methods such as set_template_editing_enabled and _template_geometry_selected use these
// pointers without testing for null. It runs last in the constructor's setup for the same reason.
void CustomTemplateDiagramWidget::_apply_official_read_only_mode()
{
    if (!is_official_template) return;
    for (QAction* action : {select_template_action, add_polygon_action, add_line_action, add_arrow_action,
                            add_polyline_action, add_text_action}) {
        action->setChecked(false);
        action->setEnabled(false);
        action->setVisible(false);
    }
    for (QAction* action : template_file_actions) {
        action->setEnabled(false);
        action->setVisible(false);
    }
    show_image_check->setChecked(false);
    show_image_check->setVisible(false);
    enable_template_editing_check->setChecked(false);
    enable_template_editing_check->setVisible(false);
    close_button->setVisible(false);
    for (QWidget* panel : std::initializer_list<QWidget*>{polygon_style_panel, line_style_panel, text_style_panel,
                                                          arrow_style_panel})
        panel->setVisible(false);
    // The view is locked as well, not just the buttons, so the geometry stays fixed however an
    // edit might reach the canvas.
    view->template_geometry_immutable = true;
    view->set_template_geometry_editing_enabled(false);
}

// ---- render state -----------------------------------------------------------------------

void CustomTemplateDiagramWidget::_sync_render_state()
{
    // Brings the notes and the range boxes in line with the last render. The record comes from the
    // view, so this is called after the view was given its new data. Before the first render there
    // is none, and the current texts stay.
    const RenderedCustomTemplateDiagram* rendered = view->rendered_template();
    if (!rendered) return;
    const CustomTemplateOmissionSummary& summary = rendered->omission_summary;
    const QStringList warnings = tooltip_warning_lines(rendered->warnings);
    // The rendered points can be of other kinds too, so only those marked as samples are counted.
    std::size_t plotted = 0;
    for (std::size_t i = 0; i < rendered->points.size(); ++i)
        if (rendered->points.kind(i) == QLatin1String("sample")) ++plotted;
    // The page is named by its template ("Ewart (1982) SiO₂ vs K₂O"); an unnamed one by its kind.
    const QString template_name =
        diagram_template.name.trimmed().isEmpty()
            ? (is_ternary(diagram_template) ? QStringLiteral("Custom ternary template") : QStringLiteral("Custom template"))
            : diagram_template.name;
    const QString omitted_line = ui_frame(QStringLiteral("%1 sample(s) omitted from %~2"),
                                          {QString::number(summary.total_omitted), template_name});
    const QString plotted_line = ui_frame(QStringLiteral("plotted samples: %1"), {QString::number(plotted)});
    if (is_ternary(diagram_template) && diagram_template.ternary_calibration) {
        QStringList lines{ui_text(QStringLiteral("Ternary components:"))};
        const CustomTernaryCalibration& calibration = *diagram_template.ternary_calibration;
        // Each component gives one line, for example "A: FeO" for the label A and the variable
        // FeO. If there are fewer variables than labels, value(i) gives an empty text and does not
        // read past the end.
        for (qsizetype i = 0; i < calibration.component_labels.size(); ++i)
            lines << calibration.component_labels[i] + QStringLiteral(": ") +
                         calibration.component_variables.value(i);
        lines << plotted_line << omitted_line;
        warning_label->setText(lines.join(u'\n'));
        warning_label->setToolTip(warnings.join(u'\n'));
        // Ternary notes end here: the X and Y counts and the range boxes below belong to XY axes.
        return;
    }
    const QString x_variable = diagram_template.x_axis ? diagram_template.x_axis->variable : QString();
    const QString y_variable = diagram_template.y_axis ? diagram_template.y_axis->variable : QString();
    // The counts per axis help find out why samples are missing. The two logarithm counts are
    // added together: 2 on X and 1 on Y read as "log <= 0: 3".
    warning_label->setText(
        QStringList{ui_frame(QStringLiteral("X variable: %1 (%~2)"), {x_variable, x_scale_label->text()}),
                    ui_frame(QStringLiteral("Y variable: %1 (%~2)"), {y_variable, y_scale_label->text()}),
                    plotted_line, omitted_line,
                    ui_frame(QStringLiteral("missing X: %1; missing Y: %2; invalid X: %3; invalid Y: %4; log <= 0: %5; "
                                            "outside X/Y: %6/%7"),
                             {QString::number(summary.missing_x), QString::number(summary.missing_y),
                              QString::number(summary.invalid_x), QString::number(summary.invalid_y),
                              QString::number(summary.log_x_nonpositive + summary.log_y_nonpositive),
                              QString::number(summary.outside_x), QString::number(summary.outside_y)})}
            .join(u'\n') +
        // A sample beyond both ranges counts once here.
        (summary.outside_domain > 0 ? u'\n' + ui_frame(QStringLiteral("%1 sample(s) outside the range shown"),
                                                       {QString::number(summary.outside_domain)})
                                    : QString()));
    warning_label->setToolTip(warnings.join(u'\n'));
    // The rendered template carries the range that was actually drawn, which for an automatic axis
    // is the computed one. Showing it in the boxes means that switching to manual starts from the
    // picture on screen, because _update_config_from stores the box values at that moment. An axis
    // without calibration shows 0 to 1.
    const CustomDiagramTemplate& drawn = rendered->diagram_template;
    const std::pair<QDoubleSpinBox*, double> values[] = {
        {x_min_spin, drawn.x_axis ? drawn.x_axis->min_value : 0.0},
        {x_max_spin, drawn.x_axis ? drawn.x_axis->max_value : 1.0},
        {y_min_spin, drawn.y_axis ? drawn.y_axis->min_value : 0.0},
        {y_max_spin, drawn.y_axis ? drawn.y_axis->max_value : 1.0}};
    for (const auto& [spin, value] : values) {
        // Without the blocker, showing a value would run _update_config_from, which writes it into
        // config, redraws and comes back here.
        const QSignalBlocker block(spin);
        spin->setValue(value);
    }
}

// ---- canvas size ------------------------------------------------------------------------

void CustomTemplateDiagramWidget::reset_conventional_canvas_size()
{
    // Restores the default figure size and records it as the conventional mode. The mode goes
    // straight into the view's copy of the config, and the redraw asked for here follows the
    // resize, so it sees both the new mode and the new size.
    CustomTemplateConfig next = config;
    next.canvas_initialization_mode = CANVAS_MODE_CONVENTIONAL;
    config = next;
    view->config = config;
    diagram->resize(DEFAULT_FIGURE_WIDTH_CM, DEFAULT_FIGURE_HEIGHT_CM);
    view->redraw();
    // The view is fitted and the size fields refreshed after the resize, as both depend on the new
    // dimensions.
    view->reset_view();
    view->refresh_diagram_size_controls();
    _update_historical_canvas_warning();
    Q_EMIT persistent_state_changed();
}

void CustomTemplateDiagramWidget::_manual_canvas_size_changed()
{
    // Called by the view after a resize by hand. The size itself is already changed there; what
    // remains is to record the mode as custom, so that the canvas is no longer taken for a
    // conventional one, and to refresh the size fields and the warning.
    CustomTemplateConfig next = config;
    next.canvas_initialization_mode = CANVAS_MODE_CUSTOM;
    config = next;
    view->config = config;
    view->refresh_diagram_size_controls();
    _update_historical_canvas_warning();
    Q_EMIT persistent_state_changed();
}

void CustomTemplateDiagramWidget::_update_historical_canvas_warning()
{
    // The answer depends on the diagram's size, the template and the canvas mode, so this is
    // called again whenever one of them changes. A hidden label is emptied as well.
    const bool historical = uses_historical_raster_canvas_size(*diagram, diagram_template, &config);
    historical_canvas_warning->setVisible(historical);
    historical_canvas_warning->setText(
        historical ? ui_text(QStringLiteral("Este Custom XY conserva dimensiones históricas derivadas de la resolución "
                                            "de la imagen; puede restablecer solamente esta instancia al canvas "
                                            "convencional."))
                   : QString());
}

// ---- exports ------------------------------------------------------------------------------

CustomTemplateExportOptions CustomTemplateDiagramWidget::_export_options() const
{
    // Collects what an export draws: the page's style and config with the view's samples, group
    // styles and selection. Several entries are plain pointers into the page and its view, so the
    // result is meant for immediate use and must not outlive them.
    return {.diagram = diagram.get(),
            .diagram_template = &diagram_template,
            .style = style,
            .config = config,
            .samples = view->samples,
            .group_styles = &view->group_styles,
            .group_style_source = view->group_style_source.get(),
            .selected_sample_ids = &view->selected_sample_ids};
}

PageExportTexts CustomTemplateDiagramWidget::export_texts(PageExport kind) const
{
    // The writers replace the target atomically: after a failure an earlier file stays as it was.
    PageExportTexts texts{.failure_prefix = ui_text(QStringLiteral("No se pudo completar la exportación:\n")),
                          .require_content = true};
    // Each kind supplies its own caption, suggested file name and success message. A new
    // PageExport value needs a case here, otherwise its dialog would get empty texts.
    switch (kind) {
    case PageExport::Svg:
        texts.caption = ui_text(QStringLiteral("Exportar plantilla personalizada como SVG"));
        texts.file_name = QStringLiteral("varonite-custom-template.svg");
        texts.success = ui_text(QStringLiteral("SVG de plantilla personalizada exportado correctamente."));
        break;
    case PageExport::CurrentViewSvg:
        texts.caption = ui_text(QStringLiteral("Exportar vista de plantilla personalizada como SVG"));
        texts.file_name = QStringLiteral("varonite-custom-template-vista.svg");
        texts.success = ui_text(QStringLiteral("Vista de plantilla personalizada exportada correctamente."));
        break;
    case PageExport::Pdf:
        texts.caption = ui_text(QStringLiteral("Exportar plantilla personalizada como PDF"));
        texts.file_name = QStringLiteral("varonite-custom-template.pdf");
        texts.success = ui_text(QStringLiteral("PDF de plantilla personalizada exportado correctamente."));
        break;
    }
    return texts;
}

void CustomTemplateDiagramWidget::write_export(PageExport kind, const QString& path) const
{
    // The page contributes its options, its view and the two writers. Choosing between them by
    // kind, and handling the current view, is left to write_family_export.
    write_family_export(kind, path, _export_options(), *view, &export_custom_template_svg,
                        &export_custom_template_pdf);
}

// ---- factories ------------------------------------------------------------------------------

CustomTemplateDiagramWidget* create_official_template_diagram_widget(const QString& diagram_type)
{
    // Builds an official page from the catalogue. The diagram is made here and not in the
    // constructor, because it needs the official type and the template's grid setting before the
    // page reads its style into the controls.
    const OfficialTemplateDefinition& definition = official_template_definition(diagram_type);
    CustomDiagramTemplate diagram_template = load_official_template(diagram_type);
    std::shared_ptr<Diagram> diagram = custom_template_diagram(diagram_template);
    // Replaces the type that custom_template_diagram gave, so the diagram is known by its official
    // one.
    diagram->diagram_type = diagram_type;
    diagram->diagram_style().show_minor_ticks = true;
    const auto grid = diagram_template.metadata.find("default_show_grid");
    // The grid is turned off by an explicit false alone. A missing entry, or one that is not a
    // boolean, leaves the diagram's own setting.
    if (grid != diagram_template.metadata.end() && grid->is_boolean() && !grid->get<bool>())
        diagram->diagram_style().show_grid = false;
    CustomTemplatePageOptions options;
    options.diagram = diagram;
    // This non-empty definition is what makes the constructor treat the page as official. It is
    // worked out from the template, so it has to come before the template is moved away in the
    // return below.
    options.official_definition = official_template_definition_state(diagram_type, &diagram_template);
    for (const OfficialLabelSizeGroup& group : definition.label_size_groups)
        options.label_size_groups.emplace_back(group.id, group.display_name, group.label_ids);
    options.show_ungrouped_label_size_controls = definition.show_ungrouped_label_size_controls;
    options.field_line_width_control_label = definition.field_line_width_control_label;
    // The page is created without a parent, so the caller takes ownership of it.
    return new CustomTemplateDiagramWidget(std::move(diagram_template), std::move(options));
}

}  // namespace varonite

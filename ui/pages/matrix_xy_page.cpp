// The matrix XY page: toolbar with the annotation tools and exports, the options form,
// the annotation style editors, and the six preset pages.

#include "core/errors.h"
#include "geochem/frost.h"
#include "diagrams/matrix_xy_vector_export.h"
#include "ui/views/annotation_style_panels.h"
#include "projects/diagram_state.h"
#include "ui/kit/diagram_export_dialog.h"
#include "ui/pages/diagram_page_state.h"
#include "ui/kit/i18n.h"
#include "ui/kit/kit_dialogs.h"
#include "ui/pages/matrix_xy_graphics_view.h"
#include "ui/kit/options_panel_layout.h"
#include "ui/kit/polygon_style_panel.h"
#include "ui/kit/style_controls.h"
#include "ui/kit/ui_frame.h"
#include "ui/kit/ui_text.h"
#include "ui/kit/warning_tooltip.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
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

namespace varonite {

namespace {

// Stops at the first panel of the type's catalogue that carries reference lines; an empty
// catalogue gives false. The answer decides whether the field line and field label spins get form
// rows or are kept as unplaced controls.
bool catalogue_has_reference_lines(const QString& diagram_type)
{
    for (const MatrixPanel& panel : matrix_panels(diagram_type))
        if (!panel.reference_lines.empty()) return true;
    return false;
}

// These two types share the missing P2O5 switch, so this test guards both its form row and
// update_scientific_options. The iron combo is narrower: it has a row for the 2001 type alone.
bool is_frost_type(const QString& type) { return type == FROST_2001_MATRIX_TYPE || type == FROST_FROST_2008_MATRIX_TYPE; }

// A slot must not let an error escape into the event loop: it is shown, and the
// previous picture stays (a redraw renders before it touches the scene).
template <typename F>
auto guarded(QWidget* parent, F action)
{
    // The wrapper captures the parent and the action by value, because the connection stores it
    // and calls it long after guarded() has returned. An action that captures `this` still needs
    // the page to be alive, which using the page as the connection's context object ensures.
    return [parent, action] {
        try {
            action();
        } catch (const std::exception& error) {
            // The handler catches std::exception and what derives from it, so an action passed to
            // guarded() must not throw other types.
            show_kit_warning(parent, exception_text(error));
        }
    };
}

}  // namespace

// The initialisers of diagram and config read the diagram_type member, since the parameter has
// already been moved from. That works while diagram_type is declared ahead of both in the class. A
// null diagram is replaced by a fresh one: a type spelled ABC would get the id abc-main.
MatrixXYDiagramWidget::MatrixXYDiagramWidget(QString diagram_type_, QString title_, std::shared_ptr<Diagram> diagram_)
    : FamilyDiagramPage(nullptr),
      diagram_type(std::move(diagram_type_)),
      title(std::move(title_)),
      diagram(diagram_ ? std::move(diagram_)
                       : std::make_shared<Diagram>(DiagramFields{.id = diagram_type.toLower() + QStringLiteral("-main"),
                                                                 .diagram_type = diagram_type})),
      config(default_matrix_xy_config(diagram_type))
{
    // The view comes first because the toolbar connects to it and the form helpers take it as an
    // argument. It keeps its own config and style, so later changes on the page have to be pushed
    // into it.
    view = new MatrixXYGraphicsView(diagram, diagram_type, config, style);
    // A render that was put off makes its record after the call that asked for it has returned,
    // when that caller's own _sync_render_state has already run. This hook brings the omission
    // text up to date once the record exists.
    view->after_deferred_render([this] { _sync_render_state(); });

    // The controls receive their starting values before they are connected. With the order
    // reversed, filling them in could run update_style while later spins are still unset pointers.
    _build_toolbar();
    _create_option_controls();
    _connect_option_controls();

    QGroupBox* options_group = _build_options_form();

    _lay_out(options_group);
    _update_panel_selection_label();
}

// The tool actions are checkable members of one exclusive group, so picking a tool releases the
// one before it. The view outlives no assumption here: it must exist already, because both tool
// handlers and export wiring talk to it.
void MatrixXYDiagramWidget::_build_toolbar()
{
    toolbar = new QToolBar(title);
    toolbar->setMovable(false);
    tool_group = new QActionGroup(this);
    tool_group->setExclusive(true);
    add_polygon_action = new QAction(ui_text(QStringLiteral("Add polygon")), this);
    add_polygon_action->setCheckable(true);
    tool_group->addAction(add_polygon_action);
    toolbar->addAction(add_polygon_action);
    connect(add_polygon_action, &QAction::toggled, this, &MatrixXYDiagramWidget::_add_polygon_toggled);
    add_text_action = new QAction(ui_text(QStringLiteral("Add text")), this);
    add_arrow_action = new QAction(ui_text(QStringLiteral("Add arrow")), this);
    // Text and arrow share one handler that sets or drops the view's tool. The polygon action has
    // its own slot because it also announces the start with add_polygon_started.
    for (const auto& [action, tool] : {std::pair{add_text_action, MatrixXYTool::ADD_TEXT},
                                       std::pair{add_arrow_action, MatrixXYTool::ADD_ARROW}}) {
        action->setCheckable(true);
        tool_group->addAction(action);
        toolbar->addAction(action);
        // The slot runs long after the loop has ended, so it captures a copy of the tool and not
        // the loop's reference into a temporary list.
        const MatrixXYTool bound = tool;
        connect(action, &QAction::toggled, this,
                [this, bound](bool checked) { view->set_active_tool(checked ? bound : MatrixXYTool::SELECT); });
    }
    reset_view_action = new QAction(ui_text(QStringLiteral("Restablecer vista")), this);
    export_svg_action = new QAction(ui_text(QStringLiteral("Exportar SVG")), this);
    export_view_svg_action = new QAction(ui_text(QStringLiteral("Exportar vista SVG")), this);
    export_pdf_action = new QAction(ui_text(QStringLiteral("Exportar PDF")), this);
    // The view is the context object here, so the connection ends with the view, on which the
    // lambda calls reset_view.
    connect(reset_view_action, &QAction::triggered, view, [this] { view->reset_view(); });
    connect_export_actions();
    for (QAction* action : {reset_view_action, export_svg_action, export_view_svg_action, export_pdf_action})
        toolbar->addAction(action);
    // When the view has finished a shape, the matching toolbar action is still checked;
    // finish_active_tool releases it.
    connect(view, &MatrixXYGraphicsView::creation_finished, this, &MatrixXYDiagramWidget::finish_active_tool);
    // The page passes the selection on under the same name. _lay_out connects the view's signal a
    // second time, to the style target, and receivers run in connection order, so listeners of the
    // page hear of a new selection before the polygon panel is retargeted.
    connect(view, &MatrixXYGraphicsView::polygon_selected, this, &MatrixXYDiagramWidget::polygon_selected);
}

// Starting values come from two places: the diagram's common style, and the page's matrix style
// for the reference line width and label size. update_style writes back to the same two places, so
// a new control has to be added on both sides.
void MatrixXYDiagramWidget::_create_option_controls()
{
    const DiagramStyle& common = diagram->diagram_style();
    axis_label_size_spin = value_spin(6.0, 40.0, 0.5, common.axis_title_font_size, 1);
    axis_number_size_spin = value_spin(5.0, 30.0, 0.5, common.tick_label_font_size, 1);
    marker_size_spin = value_spin(1.0, 20.0, 0.25, common.marker_size, 2);
    // The qualifier is needed: inside a member function the member of the same name hides the free
    // function that builds the spin. The legend spins below are qualified for the same reason.
    marker_edge_width_spin = varonite::marker_edge_width_spin(common.marker_edge_width);
    marker_opacity_spin = varonite::marker_opacity_spin(common.marker_opacity);
    axis_line_width_spin = line_width_spin(common.axis_line_width);
    axis_line_width_spin->setToolTip(ui_text(QStringLiteral("Grosor de los ejes principales")));
    tick_line_width_spin = line_width_spin(common.tick_line_width);
    tick_line_width_spin->setToolTip(ui_text(QStringLiteral("Grosor de las marcas de graduacion")));
    grid_visible_check = new QCheckBox(ui_text(QStringLiteral("Grid visible")));
    grid_visible_check->setChecked(common.show_grid);
    grid_width_spin = line_width_spin(common.grid_line_width);
    field_line_width_spin = line_width_spin(style.reference_line_width);
    field_line_width_spin->setToolTip(
        ui_text(QStringLiteral("Grosor de los límites de clasificación y curvas de referencia internas")));
    field_label_size_spin = value_spin(5.0, 30.0, 0.5, style.reference_label_font_size, 1);
    field_label_size_spin->setToolTip(
        ui_text(QStringLiteral("Tamaño conjunto de las etiquetas científicas de los campos internos")));
    configure_panels_button = new QPushButton(ui_text(QStringLiteral("Configure panel ranges...")));
    connect(configure_panels_button, &QPushButton::clicked, this, guarded(this, [this] { configure_panel_ranges(); }));
    select_panels_button = new QPushButton(ui_text(QStringLiteral("Seleccionar y ordenar paneles...")));
    connect(select_panels_button, &QPushButton::clicked, this, guarded(this, [this] { configure_visible_panels(); }));
    // One short line: a wrapped field of a form row is measured at the row's width and
    // would lose its second line.
    panel_selection_label = new QLabel();
    // The legend controls are created for every matrix type; _build_options_form places them
    // without asking for the type.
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
    // A placeholder until the first record exists; _sync_render_state replaces it with the real
    // counts.
    warning_label = new QLabel(ui_text(QStringLiteral("0 panel omissions")));
    warning_label->setWordWrap(true);
    iron_mode_combo = new QComboBox();
    // The item data holds the value stored in config.iron_mode, while the visible text is
    // translated. Lookups go through the data, so a change of language does not affect saved
    // states.
    iron_mode_combo->addItem(ui_text(QStringLiteral("Hierro total como FeO")), FROST_IRON_TOTAL);
    iron_mode_combo->addItem(ui_text(QStringLiteral("Solo FeO ferroso")), FROST_IRON_FERROUS);
    mark_interface_items(iron_mode_combo);
    // findData gives -1 for a mode that is not in the list; max(0, -1) then selects the first
    // entry, total iron, where an index of -1 would leave the combo blank.
    iron_mode_combo->setCurrentIndex(std::max(0, iron_mode_combo->findData(config.iron_mode)));
    iron_mode_combo->setToolTip(ui_text(QString::fromUtf8(
        "Hierro total = FeOT si se da; si no, 0,8998\u00b7Fe\u2082O\u2083T; si no, FeO + 0,8998\u00b7Fe\u2082O\u2083. "
        "La alternativa usa exclusivamente la columna FeO.")));
    missing_p2o5_zero_check = new QCheckBox(ui_text(QString::fromUtf8("Tratar P\u2082O\u2085 ausente como 0")));
    missing_p2o5_zero_check->setChecked(config.missing_p2o5_as_zero);
}

// One slot serves all the appearance controls, because update_style reads the full set again
// whichever of them changed. The scientific switches go to their own slot, which changes the
// config and not the style.
void MatrixXYDiagramWidget::_connect_option_controls()
{
    connect(iron_mode_combo, &QComboBox::currentIndexChanged, this, guarded(this, [this] { update_scientific_options(); }));
    connect(missing_p2o5_zero_check, &QCheckBox::toggled, this, guarded(this, [this] { update_scientific_options(); }));
    for (QDoubleSpinBox* spin :
         {axis_label_size_spin, axis_number_size_spin, marker_size_spin, marker_edge_width_spin, marker_opacity_spin,
          axis_line_width_spin, tick_line_width_spin, grid_width_spin, field_line_width_spin, field_label_size_spin,
          legend_scale_spin, legend_spacing_spin, legend_font_size_spin, legend_marker_size_spin})
        connect(spin, &QDoubleSpinBox::valueChanged, this, guarded(this, [this] { update_style(); }));
    // The column count is a whole number in a QSpinBox, whose valueChanged is a different signal
    // from that of the QDoubleSpinBox loops, so it is connected by itself.
    connect(legend_columns_spin, &QSpinBox::valueChanged, this, guarded(this, [this] { update_style(); }));
    for (QDoubleSpinBox* spin : {legend_header_font_size_spin, legend_box_width_scale_spin})
        connect(spin, &QDoubleSpinBox::valueChanged, this, guarded(this, [this] { update_style(); }));
    for (QCheckBox* check : {grid_visible_check, show_legend_check, legend_white_background_check})
        connect(check, &QCheckBox::toggled, this, guarded(this, [this] { update_style(); }));
}

// Builds the form rows in display order and returns the group, which gets its place on the page in
// _lay_out. The order is more than looks: fold_secondary_rows marks its runs by the first row and
// the row that follows, so moving a row across such a bound changes what is folded.
QGroupBox* MatrixXYDiagramWidget::_build_options_form()
{
    // A group box reads an ampersand in its title as a shortcut mark. Without the escape, "Frost &
    // Frost (2008)" would lose its ampersand.
    auto* options_group = new QGroupBox(escape_mnemonics(ui_text(title + QStringLiteral(" Options"))));
    _options_form = new QFormLayout(options_group);
    QFormLayout* form = _options_form;
    form->addRow(ui_text(QStringLiteral("Axis label size")), axis_label_size_spin);
    form->addRow(ui_text(QStringLiteral("Axis number size")), axis_number_size_spin);
    form->addRow(ui_text(QStringLiteral("Marker size")), marker_size_spin);
    form->addRow(ui_text(QStringLiteral("Marker edge width")), marker_edge_width_spin);
    form->addRow(ui_text(QStringLiteral("Marker opacity")), marker_opacity_spin);
    form->addRow(ui_text(QStringLiteral("Axis line width")), axis_line_width_spin);
    form->addRow(ui_text(QStringLiteral("Tick line width")), tick_line_width_spin);
    form->addRow(grid_visible_check);
    form->addRow(ui_text(QStringLiteral("Grid width")), grid_width_spin);
    // Kept for the end of the method, where the same answer sends the two field spins to the
    // unplaced controls.
    const bool field_rows = catalogue_has_reference_lines(diagram_type);
    if (field_rows) {
        form->addRow(ui_text(QStringLiteral("Field line width")), field_line_width_spin);
        form->addRow(ui_text(QStringLiteral("Field label size")), field_label_size_spin);
    }
    if (diagram_type == FROST_2001_MATRIX_TYPE)
        form->addRow(ui_text(QString::fromUtf8("\u00cdndice de Fe")), iron_mode_combo);
    if (is_frost_type(diagram_type)) form->addRow(missing_p2o5_zero_check);
    if (diagram_type == FROST_FROST_2008_MATRIX_TYPE) {
        auto* note = new QLabel(ui_text(QStringLiteral(
            "Fe-index: hierro total. FSSI requiere columnas normativas importadas Q, Lc, Ne y Kp; Varonite no calcula CIPW.")));
        note->setWordWrap(true);
        form->addRow(note);
    }
    if (diagram_type == PEARCE_1984_GRANITE_MATRIX_TYPE) {
        auto* note = new QLabel(ui_text(QString::fromUtf8(
            "Campos tect\u00f3nicos de Pearce, Harris & Tindle (1984). Interpretar junto con la geolog\u00eda, edad y "
            "contexto regional; los granitoides postcolisionales pueden ser ambiguos.")));
        note->setWordWrap(true);
        // The note contains an ampersand between the authors' names; plain text keeps the label
        // from guessing at markup.
        note->setTextFormat(Qt::PlainText);
        form->addRow(note);
    }
    const bool whalen = diagram_type == WHALEN_1987_MATRIX_TYPE;
    if (whalen) {
        form->addRow(select_panels_button);
        form->addRow(ui_text(QStringLiteral("Matriz visible")), panel_selection_label);
    }
    form->addRow(configure_panels_button);
    form->addRow(show_legend_check);
    form->addRow(legend_white_background_check);
    reset_legend_position_button = install_legend_position_controls(form, view);
    add_legend_size_rows(form, _common_style_controls(), QStringLiteral("Legend marker size"));
    // The helper makes the lock box and the size label and adds their rows. The page keeps the
    // pointers because sync_style_controls sets the lock and the legend fold ends at its row.
    const auto [lock, size] = install_diagram_resize_controls(form, view, *diagram);
    lock_aspect_check = lock;
    size_label = size;
    const auto [regression_check, regression_configure, regression_label] =
        install_linear_regression_controls(form, view, diagram.get());
    // The regression check box is kept as the start of the run that fold_regression_rows folds,
    // and warning_label, added right after these rows, marks its end.
    regression_enabled_check = regression_check;
    regression_button = regression_configure;
    regression_summary_label = regression_label;
    form->addRow(warning_label);
    // Controls this type does not show stay with the page, unshown.
    if (!field_rows) {
        // update_style and sync_style_controls use the field spins for every type, so they must
        // stay alive even where they have no row. They keep the style's own values, and writing
        // them back changes nothing visible.
        _unplaced_controls.emplace_back(field_line_width_spin);
        _unplaced_controls.emplace_back(field_label_size_spin);
    }
    // The iron combo is still synced from the config for types that do not show it, so it is kept
    // and not deleted.
    if (diagram_type != FROST_2001_MATRIX_TYPE) _unplaced_controls.emplace_back(iron_mode_combo);
    if (!is_frost_type(diagram_type)) _unplaced_controls.emplace_back(missing_p2o5_zero_check);
    if (!whalen) {
        _unplaced_controls.emplace_back(select_panels_button);
        _unplaced_controls.emplace_back(panel_selection_label);
    }
    return options_group;
}

// Creates the three annotation editors, ties them to the view's selection signals and stacks them
// above the options group. The toolbar, the view and the group must already be built.
void MatrixXYDiagramWidget::_lay_out(QGroupBox* options_group)
{
    polygon_style_panel = new PolygonStylePanel();
    // The provider is asked for the list when the panel needs it and takes the address from the
    // current diagram, so the page hands out no pointer that could go stale.
    polygon_style_panel->set_annotations_provider([this] { return &diagram->polygon_annotations; });
    // An editor changes the annotation in the diagram directly, so a redraw is enough to show it;
    // the page has no copy to update.
    connect(polygon_style_panel, &PolygonStylePanel::annotation_changed, view, [this] { view->redraw(); });
    connect(view, &MatrixXYGraphicsView::polygon_selected, this, &MatrixXYDiagramWidget::_set_polygon_style_target);
    text_style_panel = new TextStylePanel();
    arrow_style_panel = new ArrowStylePanel();
    connect(text_style_panel, &TextStylePanel::annotation_changed, view, [this] { view->redraw(); });
    connect(arrow_style_panel, &ArrowStylePanel::annotation_changed, view, [this] { view->redraw(); });
    connect(view, &MatrixXYGraphicsView::annotation_selected, this,
            &MatrixXYDiagramWidget::_set_point_annotation_style_target);

    lay_out_diagram_page(this, toolbar, view, {polygon_style_panel, text_style_panel, arrow_style_panel, options_group},
                         {.minimum_width = 270, .narrow_margins = false});
}

// A style of another kind is ignored and the present one stays. Nothing is redrawn here: the
// caller has to follow with refresh_view_after_style_change, as restore_page_state does.
void MatrixXYDiagramWidget::set_page_style(const AnyStyle& new_style)
{
    if (const MatrixXYStyle* matrix = new_style.as<MatrixXYStyle>()) style = *matrix;
}

// A pair names the first row to fold and the row at which the run stops, which stays outside. The
// legend run goes from the position button to the aspect lock, taking in the legend size rows that
// _build_options_form adds between them.
void MatrixXYDiagramWidget::fold_secondary_rows(QFormLayout& form)
{
    // Axis text, markers, grid, fields and the type's own rows stay in view; regressions
    // in use stay unfolded. Each run ends at a row still in place when it is folded.
    fold_form_rows(&form, ui_text(QStringLiteral("Legend options")),
                   {{reset_legend_position_button, lock_aspect_check}});
    // The window's shared tick rows stand above the page's own rows.
    fold_form_rows(&form, ui_text(QStringLiteral("Lines and ticks")),
                   {{DiagramPageStyleHost::minor_ticks_check, axis_label_size_spin},
                    {axis_line_width_spin, grid_visible_check}});
    // A diagram with regression switched on gets its rows left open, so a user who reopens it sees
    // the settings in force.
    fold_regression_rows(&form, regression_enabled_check, warning_label, diagram->linear_regression_enabled);
}

// The controls are synced first, with signals blocked, and then the view gets the style. The
// resize caches go before the redraw, so it cannot reuse anything made under the old style, and
// the omission text is read last from the new record.
void MatrixXYDiagramWidget::refresh_view_after_style_change()
{
    sync_style_controls();
    view->style = style;
    view->_invalidate_resize_render_caches();
    view->redraw();
    _sync_render_state();
}

// One mapping of controls to common style fields serves reading, writing and the legend size rows,
// so showing a style and saving it cannot disagree about which spin holds which field.
CommonStyleControls MatrixXYDiagramWidget::_common_style_controls() const
{
    return page_common_style_controls(*this, {.show_grid = grid_visible_check,
                                              .axis_title_size = axis_label_size_spin,
                                              .grid_line_width = grid_width_spin});
}

void MatrixXYDiagramWidget::sync_style_controls()
{
    // Without the blockers, setting the line width would call update_style, which copies the label
    // size still shown in its spin into the style. With 12 restored and 9 on screen, the style
    // would fall back to 9 before its own setValue is reached.
    const QSignalBlocker b1(field_line_width_spin), b2(field_label_size_spin), b3(lock_aspect_check);
    show_common_style(diagram->diagram_style(), _common_style_controls());
    field_line_width_spin->setValue(style.reference_line_width);
    field_label_size_spin->setValue(style.reference_label_font_size);
    lock_aspect_check->setChecked(diagram->lock_aspect_ratio);
}

// ---- inputs ----------------------------------------------------------------------------

void MatrixXYDiagramWidget::add_state_entries(DiagramStateOptions& options) const
{
    // Panel choice, per-panel ranges and the scientific switches live only in the config.
    options.entries.emplace_back(MATRIX_XY_CONFIG_KEY, AnyStyle::of(config));
}

// The style and config are replaced first, since the label and the controls synced below are
// filled from them. The scientific controls are set with signals blocked, so a restore does not
// pass through update_scientific_options.
void MatrixXYDiagramWidget::restore_page_state(const Record& state)
{
    set_page_style(restored_page_style(page_style(), state));
    config = matrix_xy_config_from_state(state);
    view->set_config(config);
    if (diagram) {
        // The page's own sync sets the style controls and the aspect lock, signals blocked.
        sync_style_controls();
        _update_panel_selection_label();
        sync_scientific_controls();
    }
    refresh_view_after_style_change();
}

// The samples are moved into the view, which is their holder from then on; _export_options reads
// them back from there.
void MatrixXYDiagramWidget::set_samples(std::vector<SamplePtr> samples)
{
    view->set_samples(std::move(samples));
    _sync_render_state();
}

// For callers that have changed the page's config themselves: the view has its own config and
// shows nothing new until it is given this one.
void MatrixXYDiagramWidget::update_config()
{
    view->set_config(config);
    _sync_render_state();
}

void MatrixXYDiagramWidget::update_scientific_options()
{
    // The switches are connected on pages of every type, but the config's iron and P2O5 fields are
    // left alone outside the Frost types.
    if (!is_frost_type(diagram_type)) return;
    MatrixXYConfig changed = config;
    // The 2008 scheme always works with total iron, whatever the hidden combo holds.
    changed.iron_mode = diagram_type == FROST_2001_MATRIX_TYPE ? iron_mode_combo->currentData().toString()
                                                                : FROST_IRON_TOTAL;
    changed.missing_p2o5_as_zero = missing_p2o5_zero_check->isChecked();
    config = std::move(changed);
    view->set_config(config);
    _sync_render_state();
    // Sent after the config has reached the view, so a listener reads the new state. A change of
    // visible panels sends it too; a change of panel ranges does not.
    Q_EMIT table_context_changed();
}

void MatrixXYDiagramWidget::sync_scientific_controls()
{
    // With a live signal, setting the combo would run update_scientific_options, which copies the
    // check box's old state into the config before the last line here reads it. Blocking both
    // keeps the restored values.
    const QSignalBlocker combo(iron_mode_combo);
    const QSignalBlocker check(missing_p2o5_zero_check);
    iron_mode_combo->setCurrentIndex(std::max(0, iron_mode_combo->findData(config.iron_mode)));
    missing_p2o5_zero_check->setChecked(config.missing_p2o5_as_zero);
}

int MatrixXYDiagramWidget::_run_dialog(QDialog& dialog)
{
    // A runner, when one is set, takes the place of the modal loop, and its return value is
    // treated as the dialog's result code.
    if (dialog_runner) return dialog_runner(dialog);
    return dialog.exec();
}

void MatrixXYDiagramWidget::configure_panel_ranges()
{
    // The preview callback passes trial ranges to the view alone; the page's config stays as it
    // was until the dialog is accepted.
    MatrixPanelSettingsDialog dialog(diagram_type, config, this,
                                     [this](const MatrixXYConfig& preview) { _preview_panel_config(preview); });
    if (_run_dialog(dialog) != QDialog::Accepted) return;
    // The dialog receives the current config as the base of its result, and the outcome replaces
    // the page's config as a whole.
    config = dialog.result_config(config);
    view->set_config(config);
    _sync_render_state();
}

void MatrixXYDiagramWidget::_preview_panel_config(const MatrixXYConfig& preview)
{
    view->set_config(preview);
    _sync_render_state();
}

void MatrixXYDiagramWidget::configure_visible_panels()
{
    MatrixPanelSelectionDialog dialog(diagram_type, config, this);
    if (_run_dialog(dialog) != QDialog::Accepted) return;
    // The copy carries the ranges and scientific switches over, so that accepting a new selection
    // changes nothing but the panel ids and their order.
    MatrixXYConfig changed = config;
    changed.selected_panel_ids = dialog.selected_panel_ids();
    config = std::move(changed);
    view->set_config(config);
    _update_panel_selection_label();
    _sync_render_state();
    Q_EMIT table_context_changed();
}

// Common fields are written straight into the diagram's own style, while the matrix fields go
// through a copy that is assigned when complete. The view then gets that style, and its caches are
// dropped before it redraws.
void MatrixXYDiagramWidget::update_style()
{
    write_common_style(diagram->diagram_style(), _common_style_controls());
    MatrixXYStyle changed = style;
    changed.reference_line_width = field_line_width_spin->value();
    changed.reference_label_font_size = field_label_size_spin->value();
    style = std::move(changed);
    view->style = style;
    view->_invalidate_resize_render_caches();
    view->redraw();
    _sync_render_state();
}

void MatrixXYDiagramWidget::_sync_render_state()
{
    const RenderedMatrixXYDiagram* rendered = view->rendered_matrix();
    // Until the view has a record there is nothing to count, and the label keeps its earlier text.
    if (!rendered) return;
    const MatrixXYOmissionSummary& summary = rendered->omission_summary;
    QString text = ui_frame(QStringLiteral("%1 panel omission(s); missing X: %2; missing Y: %3; plotted points: %4"),
                            {QString::number(summary.total_panel_omissions), QString::number(summary.missing_x),
                             QString::number(summary.missing_y), QString::number(summary.plotted_points)});
    // Points beyond a panel's fixed ranges are not drawn: say how many.
    if (rendered->outside_range > 0)
        text += u'\n' + ui_frame(QStringLiteral("%1 point(s) outside the panels' ranges"),
                                 {QString::number(rendered->outside_range)});
    warning_label->setText(text);
    warning_label->setToolTip(tooltip_warning_lines(rendered->warnings).join(QLatin1Char('\n')));
    // Repeated here because the config may have changed along with the record, by a route that
    // does not touch this label itself.
    _update_panel_selection_label();
}

void MatrixXYDiagramWidget::_update_panel_selection_label()
{
    // Other types have the label among their unplaced controls, so filling it would show nothing.
    // For the Whalen type, six panels chosen from a catalogue of ten would read "6 of 10 panels",
    // followed by the limit.
    if (diagram_type != WHALEN_1987_MATRIX_TYPE) return;
    panel_selection_label->setText(ui_frame(QStringLiteral("%1 of %2 panels; at most %3 at a time."),
                                            {QString::number(selected_matrix_panels(diagram_type, &config).size()),
                                             QString::number(matrix_panels(diagram_type).size()),
                                             QString::number(MAX_MATRIX_PANELS)}));
}

// ---- tools -------------------------------------------------------------------------------

void MatrixXYDiagramWidget::_add_polygon_toggled(bool checked)
{
    if (checked) {
        // The tool is set before the signal goes out, so a listener that looks at the view finds
        // it ready to take vertices.
        view->set_active_tool(MatrixXYTool::ADD_POLYGON);
        Q_EMIT add_polygon_started();
    } else {
        view->set_active_tool(MatrixXYTool::SELECT);
    }
}

// Clicking the checked action of an exclusive group leaves it checked, so the toolbar gets back to
// having no active tool through this method.
void MatrixXYDiagramWidget::finish_active_tool()
{
    // The view has already gone back to the select tool and selected what it made:
    // the actions are unchecked without their handlers, which would switch the tool
    // again and drop that selection.
    tool_group->setExclusive(false);
    for (QAction* action : tool_group->actions()) {
        const QSignalBlocker block(action);
        action->setChecked(false);
    }
    // Exclusivity is restored for the next pick; without it two tool actions could be checked
    // together.
    tool_group->setExclusive(true);
}

void MatrixXYDiagramWidget::clear_polygon_selection() { view->clear_polygon_selection(); }

// The style panels edit annotations through pointers, so they are emptied together with the view's
// selection. Otherwise a control could go on changing an annotation that is no longer selected.
void MatrixXYDiagramWidget::clear_annotation_selection()
{
    view->clear_annotation_selection();
    text_style_panel->set_annotation(nullptr);
    arrow_style_panel->set_annotation(nullptr);
}

void MatrixXYDiagramWidget::_set_polygon_style_target(const std::optional<QString>& annotation_id)
{
    // Both an absent id and an empty one mean that nothing is selected, and the null pointer
    // empties the panel.
    PolygonAnnotation* polygon =
        annotation_id && !annotation_id->isEmpty() ? diagram->polygon_annotation(*annotation_id) : nullptr;
    polygon_style_panel->set_annotation(polygon);
}

void MatrixXYDiagramWidget::_set_point_annotation_style_target(const QString& kind,
                                                               const std::optional<QString>& annotation_id)
{
    const bool has_id = annotation_id && !annotation_id->isEmpty();
    // Both panels are set on each call, so selecting a text empties the arrow panel and selecting
    // an arrow empties the text panel.
    text_style_panel->set_annotation(kind == QLatin1String("text") && has_id ? diagram->text_annotation(*annotation_id)
                                                                             : nullptr);
    LineAnnotation* line = kind == QLatin1String("line") && has_id ? diagram->line_annotation(*annotation_id) : nullptr;
    // Arrows and plain lines share the line annotation type and differ by head size. A line with a
    // head size of 0 leaves the arrow panel empty.
    arrow_style_panel->set_annotation(line && line->arrow_head_size > 0.0 ? line : nullptr);
}

// ---- exports -------------------------------------------------------------------------------

MatrixXYExportOptions MatrixXYDiagramWidget::_export_options() const
{
    // The diagram and group styles are passed as plain pointers into the page and its view, so the
    // options are for immediate use and must not outlive either. The config is the page's, so
    // trial ranges that are being previewed in the view do not enter it.
    return {.diagram = diagram.get(),
            .diagram_type = diagram_type,
            .config = config,
            .style = style,
            .samples = view->samples,
            .group_styles = &view->group_styles,
            .group_style_source = view->group_style_source.get()};
}

// The texts name the page's title and type; they are shown as they are built.
PageExportTexts MatrixXYDiagramWidget::export_texts(PageExport kind) const
{
    // The lower-case type goes into the suggested name: a type spelled ABC would give
    // varonite-abc.
    PageExportTexts texts =
        named_page_export_texts(kind, title, QStringLiteral("varonite-") + diagram_type.toLower(), false);
    texts.failure_prefix = ui_text(QStringLiteral("No se pudo completar la exportación:\n"));
    texts.require_content = true;
    return texts;
}

void MatrixXYDiagramWidget::write_export(PageExport kind, const QString& path) const
{
    // The SVG and PDF writers receive the same options, so both formats are drawn from one set of
    // samples and settings; the kind picks the writer.
    write_family_export(kind, path, _export_options(), *view, &export_matrix_xy_svg, &export_matrix_xy_pdf);
}

// ---- presets -------------------------------------------------------------------------------

HarkerMatrixDiagramWidget::HarkerMatrixDiagramWidget(std::shared_ptr<Diagram> diagram)
    : MatrixXYDiagramWidget(HARKER_MATRIX_TYPE, QStringLiteral("Harker Matrix"), std::move(diagram))
{
}

// The presets pass a type and a title and add no behaviour. Rows, notes and scientific switches
// follow from the type in _build_options_form, so a new preset that needs a row of its own also
// needs a branch there.
FennerMatrixDiagramWidget::FennerMatrixDiagramWidget(std::shared_ptr<Diagram> diagram)
    : MatrixXYDiagramWidget(FENNER_MATRIX_TYPE, QStringLiteral("Fenner Matrix"), std::move(diagram))
{
}

// This type brings out the panel selection button and the label that counts the visible panels.
WhalenMatrixDiagramWidget::WhalenMatrixDiagramWidget(std::shared_ptr<Diagram> diagram)
    : MatrixXYDiagramWidget(WHALEN_1987_MATRIX_TYPE, QStringLiteral("Whalen et al. (1987)"), std::move(diagram))
{
}

Frost2001MatrixDiagramWidget::Frost2001MatrixDiagramWidget(std::shared_ptr<Diagram> diagram)
    : MatrixXYDiagramWidget(FROST_2001_MATRIX_TYPE, QStringLiteral("Frost et al. (2001)"), std::move(diagram))
{
}

// The ampersand in this title is why the options group escapes its caption.
FrostFrost2008MatrixDiagramWidget::FrostFrost2008MatrixDiagramWidget(std::shared_ptr<Diagram> diagram)
    : MatrixXYDiagramWidget(FROST_FROST_2008_MATRIX_TYPE, QStringLiteral("Frost & Frost (2008)"), std::move(diagram))
{
}

Pearce1984GraniteMatrixDiagramWidget::Pearce1984GraniteMatrixDiagramWidget(std::shared_ptr<Diagram> diagram)
    : MatrixXYDiagramWidget(PEARCE_1984_GRANITE_MATRIX_TYPE, QStringLiteral("Pearce, Harris & Tindle (1984)"),
                            std::move(diagram))
{
}

}  // namespace varonite

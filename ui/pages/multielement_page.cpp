// The REE and spider pages: toolbar, options, style panels and exports around the
// multi-element view.
#include "ui/pages/multielement_graphics_view.h"
#include "ui/pages/annotation_page_tools.h"

#include "core/errors.h"
#include "core/normalization.h"
#include "projects/diagram_state.h"
#include "projects/spider_state.h"
#include "ui/views/annotation_style_panels.h"
#include "ui/kit/diagram_export_dialog.h"
#include "ui/pages/diagram_page_state.h"
#include "ui/kit/file_dialog_paths.h"
#include "ui/kit/i18n.h"
#include "ui/kit/kit_dialogs.h"
#include "ui/kit/options_panel_layout.h"
#include "ui/kit/polygon_style_panel.h"
#include "ui/kit/style_controls.h"
#include "ui/views/text_annotation_drawing.h"
#include "ui/kit/ui_text.h"
#include "ui/kit/warning_tooltip.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>

namespace varonite {

// The steps depend on each other: the style must point at the diagram's own text_style before the
// view is made from it, the view must exist before the options panel hands it to its helpers, and
// the controls must exist before they are laid out and connected. The view gets a copy of options,
// so both hold the same shared config.
MultielementDiagramWidget::MultielementDiagramWidget(const QString& diagram_type, const QString& title_,
                                                     MultielementRenderer renderer,
                                                     MultielementSvgExporter svg_exporter_,
                                                     MultielementPdfExporter pdf_exporter_,
                                                     MultielementPageOptions options_, QWidget* parent)
    : FamilyDiagramPage(parent),
      title(title_),
      diagram(std::make_shared<Diagram>(
          DiagramFields{.id = diagram_type.toLower() + QStringLiteral("-main"), .diagram_type = diagram_type})),
      options(std::move(options_)),
      svg_exporter(svg_exporter_),
      pdf_exporter(pdf_exporter_)
{
    // Inside ticks before the view draws for the first time.
    diagram->diagram_style().tick_direction = TickDirection::INSIDE;
    // One box switches the log axis's minor ticks: both fields a save writes say what
    // it shows from the start, not only after the first change of any control.
    diagram->diagram_style().show_minor_ticks = style.show_log_minor_ticks;
    style.diagram_style = diagram->text_style;
    // The page is passed as Qt parent and so owns the view; the other methods use this pointer
    // without a null check.
    view = new MultielementGraphicsView(diagram, style, renderer, options, this);
    // _sync_diagnostics uses the range boxes and warning label as soon as the view has a record,
    // so this callback must not run before _build_controls has made them.
    view->after_deferred_render([this] { _sync_diagnostics(); });
    _build_toolbar();
    _build_controls();
    _build_options_panel();
    // Values are all set; only now the handlers are connected.
    _connect_controls();
    view->refresh_diagram_size_controls();
    // The auto-range box got its value before its signal was connected, so no handler has set the
    // enabled state of the Y boxes yet.
    _update_range_enabled();
    _sync_diagnostics();
}

// Creates the actions without any behaviour; _connect_controls attaches the handlers later. The
// page is the parent of the toolbar and its actions, so they live as long as it does.
void MultielementDiagramWidget::_build_toolbar()
{
    toolbar = new QToolBar(ui_text(title), this);
    toolbar->setMovable(false);
    // Only this action is checkable, so it can show an on state; the text and arrow actions are
    // plain triggers.
    add_polygon_action = new QAction(ui_text(QStringLiteral("Add polygon")), this);
    add_polygon_action->setCheckable(true);
    add_text_action = new QAction(ui_text(QStringLiteral("Add text")), this);
    add_arrow_action = new QAction(ui_text(QStringLiteral("Add arrow")), this);
    reset_view_action = new QAction(ui_text(QStringLiteral("Restablecer vista")), this);
    export_svg_action = new QAction(ui_text(QStringLiteral("Exportar SVG")), this);
    export_view_svg_action = new QAction(ui_text(QStringLiteral("Exportar vista SVG")), this);
    export_pdf_action = new QAction(ui_text(QStringLiteral("Exportar PDF")), this);
    // The order of this list is the order of the buttons on the toolbar.
    for (QAction* action : {add_polygon_action, add_text_action, add_arrow_action, reset_view_action, export_svg_action,
                            export_view_svg_action, export_pdf_action})
        toolbar->addAction(action);
}

// Makes the option controls with their starting values, taken from the shared DiagramStyle or from
// the page's own style. Nothing is connected yet, so setting a value here cannot start
// update_style. The controls have no parent until _build_options_panel adds them to the form.
void MultielementDiagramWidget::_build_controls()
{
    const DiagramStyle& common = diagram->diagram_style();
    marker_size_spin = value_spin(1.0, 20.0, 0.25, common.marker_size, 2);
    // The varonite:: prefix is needed in these calls: inside a member function the bare name would
    // find the member pointer of the same name, not the free function that makes the box.
    marker_edge_width_spin = varonite::marker_edge_width_spin(common.marker_edge_width);
    // The style holds opacity as a fraction from 0 to 1 while the box shows percent; update_style
    // divides by 100 and sync_controls_from_style multiplies by it.
    marker_opacity_spin = varonite::marker_opacity_spin(common.marker_opacity);
    line_width_spin = value_spin(0.1, 10.0, 0.1, style.sample_line_width, 2);
    axis_line_width_spin = varonite::line_width_spin(common.axis_line_width);
    axis_line_width_spin->setToolTip(ui_text(QStringLiteral("Grosor de los ejes principales")));
    tick_line_width_spin = varonite::line_width_spin(common.tick_line_width);
    tick_line_width_spin->setToolTip(ui_text(QStringLiteral("Grosor de las marcas de graduacion")));
    tick_direction_combo = new QComboBox();
    // The second argument is the text that to_text and parse_tick_direction exchange with the
    // style. Only the label is translated; a changed data text would no longer be found by
    // findData.
    tick_direction_combo->addItem(ui_text(QStringLiteral("Outside")), QStringLiteral("outside"));
    tick_direction_combo->addItem(ui_text(QStringLiteral("Inside")), QStringLiteral("inside"));
    tick_direction_combo->addItem(ui_text(QStringLiteral("Both")), QStringLiteral("both"));
    mark_interface_items(tick_direction_combo);
    tick_direction_combo->setCurrentIndex(tick_direction_combo->findData(to_text(common.tick_direction)));
    grid_line_width_spin = varonite::line_width_spin(common.grid_line_width);
    grid_line_width_spin->setToolTip(ui_text(QStringLiteral("Grosor de la grilla")));
    show_markers_check = new QCheckBox(ui_text(QStringLiteral("Show markers")));
    show_markers_check->setChecked(style.show_markers);
    show_lines_check = new QCheckBox(ui_text(QStringLiteral("Show lines")));
    show_lines_check->setChecked(style.show_lines);
    show_log_minor_ticks_check = new QCheckBox(ui_text(QStringLiteral("Show minor ticks")));
    show_log_minor_ticks_check->setToolTip(
        ui_text(QStringLiteral("Show logarithmic intermediate ticks on the normalized Y axis.")));
    show_log_minor_ticks_check->setChecked(style.show_log_minor_ticks);
    // Both pointers name one widget, so reading either gives the same answer. update_style copies
    // its state into show_minor_ticks and show_log_minor_ticks, which keeps the two fields equal.
    minor_ticks_check = show_log_minor_ticks_check;
    connect_across_missing_check = new QCheckBox(ui_text(QStringLiteral("Connect across missing elements")));
    connect_across_missing_check->setChecked(style.connect_across_missing_elements);
    auto_y_check = new QCheckBox(ui_text(QStringLiteral("Auto Y range")));
    auto_y_check->setChecked(style.auto_y_range);
    // The lower bound keeps both limits above zero, so update_style only has to check that they
    // increase. Six decimals are needed as well: with fewer, the box would round its minimum of
    // 0.000001 down to 0.
    y_min_spin = value_spin(1e-06, 1e12, 0.1, style.y_min, 6);
    y_max_spin = value_spin(1e-06, 1e12, 1.0, style.y_max, 6);
    y_axis_title_size_spin = value_spin(6.0, 40.0, 0.5, style.y_axis_title_font_size, 1);
    x_element_label_size_spin = value_spin(5.0, 30.0, 0.5, style.x_element_label_font_size, 1);
    // The lowest spacing is -0.3 times the element label size: a size of 10 allows -3.0, a size of
    // 20 allows -6.0. update_style and sync_controls_from_style work it out again with the same
    // factor, so the three places must stay in step.
    element_label_row_spacing_spin =
        value_spin(-0.3 * style.x_element_label_font_size, 30.0, 0.5, common.element_label_row_spacing, 1);
    element_label_row_spacing_spin->setToolTip(ui_text(QStringLiteral(
        "Negative values bring alternating rows closer; the minimum follows the label size to prevent overlap.")));
    y_number_size_spin = value_spin(5.0, 30.0, 0.5, style.y_tick_label_font_size, 1);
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

    warning_label = new QLabel();
    warning_label->setWordWrap(true);
    // Plain text keeps Qt from reading characters in a message as rich text markup.
    warning_label->setTextFormat(Qt::PlainText);

    // _build_options_panel places the polygon, text and arrow panels in the page, so they have to
    // be made before it runs.
    create_annotation_style_panels();
}

// Adds the rows in the order they are shown. That order also matters to fold_secondary_rows, which
// folds whole stretches between two named rows: a row moved or added here falls into whatever
// section encloses its new place.
void MultielementDiagramWidget::_build_options_panel()
{
    // A group box title treats an ampersand as a shortcut marker; escaping makes one in the page
    // title appear as written.
    auto* options_group = new QGroupBox(escape_mnemonics(ui_text(title + QStringLiteral(" Options"))));
    // Giving the layout its group box at once means that widgets added as rows become children of
    // that box.
    _options_form = new QFormLayout(options_group);
    _options_form->addRow(ui_text(QStringLiteral("Marker size")), marker_size_spin);
    _options_form->addRow(ui_text(QStringLiteral("Marker edge width")), marker_edge_width_spin);
    _options_form->addRow(ui_text(QStringLiteral("Marker opacity")), marker_opacity_spin);
    _options_form->addRow(ui_text(QStringLiteral("Sample line width")), line_width_spin);
    _options_form->addRow(ui_text(QStringLiteral("Axis line width")), axis_line_width_spin);
    _options_form->addRow(ui_text(QStringLiteral("Tick line width")), tick_line_width_spin);
    _options_form->addRow(ui_text(QStringLiteral("Tick direction")), tick_direction_combo);
    _options_form->addRow(ui_text(QStringLiteral("Grid line width")), grid_line_width_spin);
    _options_form->addRow(show_markers_check);
    _options_form->addRow(show_lines_check);
    _options_form->addRow(show_log_minor_ticks_check);
    _options_form->addRow(connect_across_missing_check);
    _options_form->addRow(auto_y_check);
    _options_form->addRow(ui_text(QStringLiteral("Y min")), y_min_spin);
    _options_form->addRow(ui_text(QStringLiteral("Y max")), y_max_spin);
    _options_form->addRow(ui_text(QStringLiteral("Y-axis title size")), y_axis_title_size_spin);
    reset_axis_title_positions_button = install_axis_title_position_controls(_options_form, view);
    _options_form->addRow(ui_text(QStringLiteral("X element label size")), x_element_label_size_spin);
    _options_form->addRow(ui_text(QStringLiteral("X label row spacing")), element_label_row_spacing_spin);
    _options_form->addRow(ui_text(QStringLiteral("Y number size")), y_number_size_spin);
    _options_form->addRow(show_legend_check);
    _options_form->addRow(legend_white_background_check);
    reset_legend_position_button = install_legend_position_controls(_options_form, view);
    _options_form->addRow(ui_text(QStringLiteral("Legend size")), legend_scale_spin);
    _options_form->addRow(ui_text(QStringLiteral("Legend spacing")), legend_spacing_spin);
    _options_form->addRow(ui_text(QStringLiteral("Legend columns")), legend_columns_spin);
    _options_form->addRow(ui_text(QStringLiteral("Legend text size")), legend_font_size_spin);
    _options_form->addRow(ui_text(QStringLiteral("Legend symbol size")), legend_marker_size_spin);
    _options_form->addRow(ui_text(QStringLiteral("Legend title size")), legend_header_font_size_spin);
    _options_form->addRow(ui_text(QStringLiteral("Legend box width")), legend_box_width_scale_spin);
    const auto [lock, size] = install_diagram_resize_controls(_options_form, view, *diagram);
    // fold_secondary_rows uses this box as the end of the legend and axis text sections, so it has
    // to be set and sit below those rows.
    lock_aspect_check = lock;
    size_label = size;
    // Placed after the aspect lock row, where no folded section reaches it, so the diagnostics
    // stay visible.
    _options_form->addRow(warning_label);

    options_scroll = lay_out_diagram_page(this, toolbar, view,
                                          {polygon_style_panel, text_style_panel, arrow_style_panel, options_group},
                                          {.minimum_width = 270});
}

// The option controls share one handler, update_style, which reads them all again whichever one
// changed. A new option therefore needs four things: a connection here, a read in update_style,
// and both a signal blocker and a setter in sync_controls_from_style.
void MultielementDiagramWidget::_connect_controls()
{
    connect_annotation_tools(*this);
    // Naming the view as context object makes Qt drop the connection when the view is destroyed,
    // so the lambda cannot run on a dead view.
    connect(reset_view_action, &QAction::triggered, view, [this] { view->reset_view(); });
    connect_export_actions();
    for (QDoubleSpinBox* spin :
         {marker_size_spin, marker_edge_width_spin, marker_opacity_spin, line_width_spin, axis_line_width_spin,
          tick_line_width_spin, grid_line_width_spin, y_min_spin, y_max_spin, y_axis_title_size_spin,
          x_element_label_size_spin, element_label_row_spacing_spin, y_number_size_spin, legend_scale_spin,
          legend_spacing_spin, legend_font_size_spin, legend_marker_size_spin, legend_header_font_size_spin,
          legend_box_width_scale_spin})
        connect(spin, &QDoubleSpinBox::valueChanged, this, [this] { update_style(); });
    // The toggled signal also fires when code changes a box, not only on a click, which is why
    // sync_controls_from_style blocks signals while it sets them.
    for (QCheckBox* check : {show_markers_check, show_lines_check, show_log_minor_ticks_check,
                             connect_across_missing_check, auto_y_check, show_legend_check,
                             legend_white_background_check})
        connect(check, &QCheckBox::toggled, this, [this] { update_style(); });
    // The column count is a whole number in a QSpinBox, a different class from the boxes in the
    // list above, so it is connected on its own.
    connect(legend_columns_spin, &QSpinBox::valueChanged, this, [this] { update_style(); });
    connect(tick_direction_combo, &QComboBox::currentIndexChanged, this, [this] { update_style(); });
}

// Carries values from the controls to the styles and on to the view; sync_controls_from_style is
// the opposite direction. The range check comes before any write, so a refused call leaves both
// styles and the picture as they were.
void MultielementDiagramWidget::update_style()
{
    // While sync_controls_from_style is filling the controls some still hold old values, and
    // reading them now would write those back over the new style.
    if (_syncing) return;
    // Equal limits are refused too, since they span no range: 10 to 10 and 10 to 1 both stop here,
    // 1 to 10 passes. The boxes keep what was typed, and the next call that passes picks up the
    // other controls as well.
    if (!auto_y_check->isChecked() && y_min_spin->value() >= y_max_spin->value()) {
        warning_label->setText(ui_text(MULTIELEMENT_RANGE_MESSAGE));
        return;
    }
    // Must come before the spacing is read below, because raising the minimum can change the
    // value: going from label size 20 to 10 lifts the minimum from -6 to -3, and a spacing of -5
    // becomes -3. That change signals and enters update_style again, but the inner call finds the
    // minimum already set, so it goes no deeper.
    element_label_row_spacing_spin->setMinimum(-0.3 * x_element_label_size_spin->value());
    // The diagram's one DiagramStyle is changed in place, so every holder (this page's
    // style, the view, stored state) sees the same values.
    DiagramStyle& common = diagram->diagram_style();
    common.marker_size = marker_size_spin->value();
    common.marker_edge_width = marker_edge_width_spin->value();
    // Percent back to a fraction: 75 in the box is stored as 0.75.
    common.marker_opacity = std::clamp(marker_opacity_spin->value() / 100.0, 0.0, 1.0);
    common.axis_line_width = axis_line_width_spin->value();
    common.tick_line_width = tick_line_width_spin->value();
    common.show_minor_ticks = show_log_minor_ticks_check->isChecked();
    common.tick_direction = parse_tick_direction(Record(tick_direction_combo->currentData().toString()));
    common.grid_line_width = grid_line_width_spin->value();
    common.element_label_row_spacing = element_label_row_spacing_spin->value();
    common.show_legend = show_legend_check->isChecked();
    common.legend_white_background = legend_white_background_check->isChecked();
    common.legend_scale = legend_scale_spin->value();
    common.legend_spacing = legend_spacing_spin->value();
    common.legend_columns = legend_columns_spin->value();
    common.legend_font_size = legend_font_size_spin->value();
    common.legend_marker_size = legend_marker_size_spin->value();
    common.legend_header_font_size = legend_header_font_size_spin->value();
    common.legend_box_width_scale = legend_box_width_scale_spin->value();
    // Starting from a copy keeps the style fields that have no control on this page; only the ones
    // assigned below change.
    MultielementStyle next = style;
    next.diagram_style = diagram->text_style;
    next.sample_line_width = line_width_spin->value();
    next.show_markers = show_markers_check->isChecked();
    next.show_lines = show_lines_check->isChecked();
    next.show_log_minor_ticks = show_log_minor_ticks_check->isChecked();
    next.connect_across_missing_elements = connect_across_missing_check->isChecked();
    next.auto_y_range = auto_y_check->isChecked();
    // The disabled boxes show the automatic range, which is not a stored choice.
    if (next.auto_y_range) {
        next.y_min = style.y_min;
        next.y_max = style.y_max;
    } else {
        // Until now the boxes may have been showing the automatic range. Unticking the auto box
        // therefore starts the manual range from the axis as last shown: if it ran from 0.1 to
        // 1000, those become the stored limits.
        next.y_min = y_min_spin->value();
        next.y_max = y_max_spin->value();
    }
    next.y_axis_title_font_size = y_axis_title_size_spin->value();
    next.x_element_label_font_size = x_element_label_size_spin->value();
    next.y_tick_label_font_size = y_number_size_spin->value();
    style = std::move(next);
    // The diagnostics are read after this call because they come from the view's record and its
    // range_fallback flag, both of which a new drawing replaces.
    view->set_style(style);
    _update_range_enabled();
    _sync_diagnostics();
}

void MultielementDiagramWidget::_update_range_enabled()
{
    const bool manual = !auto_y_check->isChecked();
    y_min_spin->setEnabled(manual);
    y_max_spin->setEnabled(manual);
}

// Copies what the last drawing found out back into the page: the range in use, the warnings and
// the counts of left-out data. It reads the auto-range box, so callers that load a new style must
// set the controls first.
void MultielementDiagramWidget::_sync_diagnostics()
{
    const RenderedMultielementDiagram* rendered = view->rendered_multielement();
    // There is no record before the first successful drawing; the label and boxes then stay as
    // they are.
    if (!rendered) return;
    // While the range is automatic (or a stored one could not be drawn) the disabled
    // boxes show the range the axis uses, not the stored manual one.
    if ((auto_y_check->isChecked() || view->range_fallback) && rendered->y_range.first > 0.0 &&
        rendered->y_range.first < rendered->y_range.second) {
        // Without the blockers each setValue would run update_style, which redraws and comes back
        // here; with a fallback range it would also store the automatic limits as the user's
        // manual ones.
        const QSignalBlocker block_min(y_min_spin), block_max(y_max_spin);
        y_min_spin->setValue(rendered->y_range.first);
        y_max_spin->setValue(rendered->y_range.second);
    }
    // Set before the fallback branch returns, so the renderer's warnings can be read in the
    // tooltip in both cases.
    warning_label->setToolTip(plain_tooltip(tooltip_warning_lines(rendered->warnings).join(u'\n')));
    if (view->range_fallback) {
        // A stored manual range that cannot be drawn: the view used the automatic one.
        warning_label->setText(ui_text(MULTIELEMENT_RANGE_MESSAGE));
        return;
    }
    const MultielementDiagnostics& d = rendered->diagnostics;
    // Samples whose values are all detection limits are left out, and the note says how
    // many of the omitted ones that is.
    const QString omitted =
        d.below_detection_samples > 0
            ? QString::number(d.omitted_samples) + QStringLiteral(" sample(s) omitted (")
                  + QString::number(d.below_detection_samples)
                  + QStringLiteral(" with only below-detection values); ")
            : QString::number(d.omitted_samples) + QStringLiteral(" sample(s) omitted; ");
    // With 5 samples omitted, 2 of them below detection, 3 missing values and 1 non-positive, the
    // text reads "5 sample(s) omitted (2 with only below-detection values); 3 missing and 1
    // non-positive value(s)."
    warning_label->setText(ui_text(omitted + QString::number(d.missing_values) + QStringLiteral(" missing and ") +
                                   QString::number(d.nonpositive_values) + QStringLiteral(" non-positive value(s).")));
}

// Fills the controls from the styles when these changed by another route than the controls, such
// as a restored state. It does not touch the view; the caller passes the style on.
void MultielementDiagramWidget::sync_controls_from_style()
{
    _syncing = true;
    const DiagramStyle& common = diagram->diagram_style();
    // The blockers last until the function returns, so no control signals while the set is half
    // old and half new. The _syncing flag is a second guard inside update_style itself.
    const QSignalBlocker b1(marker_size_spin), b2(marker_edge_width_spin), b3(marker_opacity_spin),
        b4(line_width_spin), b5(axis_line_width_spin), b6(tick_line_width_spin), b7(tick_direction_combo),
        b8(grid_line_width_spin), b9(show_markers_check), b10(show_lines_check), b11(show_log_minor_ticks_check),
        b12(connect_across_missing_check), b13(auto_y_check), b14(y_min_spin), b15(y_max_spin),
        b16(y_axis_title_size_spin), b17(x_element_label_size_spin), b18(element_label_row_spacing_spin),
        b19(y_number_size_spin), b20(show_legend_check), b21(legend_white_background_check), b22(legend_scale_spin),
        b23(legend_spacing_spin), b24(legend_columns_spin), b25(legend_font_size_spin), b26(legend_marker_size_spin),
        b27(legend_header_font_size_spin), b28(legend_box_width_scale_spin);
    marker_size_spin->setValue(common.marker_size);
    marker_edge_width_spin->setValue(common.marker_edge_width);
    marker_opacity_spin->setValue(std::clamp(common.marker_opacity, 0.0, 1.0) * 100.0);
    line_width_spin->setValue(style.sample_line_width);
    axis_line_width_spin->setValue(common.axis_line_width);
    tick_line_width_spin->setValue(common.tick_line_width);
    tick_direction_combo->setCurrentIndex(tick_direction_combo->findData(to_text(common.tick_direction)));
    grid_line_width_spin->setValue(common.grid_line_width);
    show_markers_check->setChecked(style.show_markers);
    show_lines_check->setChecked(style.show_lines);
    show_log_minor_ticks_check->setChecked(style.show_log_minor_ticks);
    connect_across_missing_check->setChecked(style.connect_across_missing_elements);
    auto_y_check->setChecked(style.auto_y_range);
    // These are the stored manual limits. With an automatic range, the _sync_diagnostics call that
    // follows in refresh_view_after_style_change replaces them with the limits of the drawn axis.
    y_min_spin->setValue(style.y_min);
    y_max_spin->setValue(style.y_max);
    y_axis_title_size_spin->setValue(style.y_axis_title_font_size);
    x_element_label_size_spin->setValue(style.x_element_label_font_size);
    // The minimum has to move before the value is set. Coming from label size 10 (minimum -3) to a
    // style with size 20 and spacing -5, the old minimum would cut the value to -3.
    element_label_row_spacing_spin->setMinimum(-0.3 * style.x_element_label_font_size);
    element_label_row_spacing_spin->setValue(common.element_label_row_spacing);
    y_number_size_spin->setValue(style.y_tick_label_font_size);
    show_legend_check->setChecked(common.show_legend);
    legend_white_background_check->setChecked(common.legend_white_background);
    legend_scale_spin->setValue(common.legend_scale);
    legend_spacing_spin->setValue(common.legend_spacing);
    legend_columns_spin->setValue(common.legend_columns);
    legend_font_size_spin->setValue(common.legend_font_size);
    legend_marker_size_spin->setValue(common.legend_marker_size);
    legend_header_font_size_spin->setValue(common.legend_header_font_size);
    legend_box_width_scale_spin->setValue(common.legend_box_width_scale);
    // The blocked toggled signal could not switch the Y boxes, so it is done here.
    _update_range_enabled();
    _syncing = false;
}

// Gathers the less used rows into three titled sections. A run is named by its first row and by
// the row after its last, which itself stays out of the section.
void MultielementDiagramWidget::fold_secondary_rows(QFormLayout& form)
{
    // The markers, sample lines and the Y range stay in view. Each run ends at a row
    // still in place when it is folded.
    fold_form_rows(&form, ui_text(QStringLiteral("Legend options")), {{show_legend_check, lock_aspect_check}});
    // The legend rows also lie between the axis title size and the aspect lock. Folding them first
    // takes them out of this run, leaving the title, element label and Y number settings; the
    // order of the two calls therefore matters.
    fold_form_rows(&form, ui_text(QStringLiteral("Axis text")), {{y_axis_title_size_spin, lock_aspect_check}});
    // The page's own tick rows, and the window's full-frame box where the shared rows
    // put it (above the page's rows): a run of that one row.
    QWidget* below_full_frame = nullptr;
    // The full-frame box may be absent, in which case below_full_frame stays null; it also stays
    // null when no row follows the box.
    if (full_frame_check) {
        int row = -1;
        QFormLayout::ItemRole role{};
        form.getWidgetPosition(full_frame_check, &row, &role);
        // A row with a label keeps its widget in the field role, while a widget added alone spans
        // both columns, so both roles are tried to find the next row's widget.
        for (const QFormLayout::ItemRole next : {QFormLayout::FieldRole, QFormLayout::SpanningRole})
            if (QLayoutItem* item = row >= 0 ? form.itemAt(row + 1, next) : nullptr; item && item->widget())
                below_full_frame = item->widget();
    }
    // The second run takes the axis, tick and grid line rows up to the marker box; the third takes
    // just the minor ticks row. The marker and line boxes between them stay in the open form.
    fold_form_rows(&form, ui_text(QStringLiteral("Lines and ticks")),
                   {{full_frame_check, below_full_frame},
                    {axis_line_width_spin, show_markers_check},
                    {show_log_minor_ticks_check, connect_across_missing_check}});
}

void MultielementDiagramWidget::refresh_view_after_style_change()
{
    // The page's own field rules the box; a file written before both fields agreed
    // (the common one false, the page's true) reads as the box showed it.
    diagram->diagram_style().show_minor_ticks = style.show_log_minor_ticks;
    // Controls first, view second, diagnostics last: _sync_diagnostics asks the auto-range box
    // which limits to show and then overwrites the Y boxes set here.
    sync_controls_from_style();
    view->set_style(style);
    _sync_diagnostics();
}

// Works in two steps: the saved state is merged with the current page style and set on the page,
// then the refresh brings the controls and the view in line with it.
void MultielementDiagramWidget::restore_page_state(const Record& state)
{
    set_page_style(restored_page_style(page_style(), state));
    refresh_view_after_style_change();
}

// The page keeps no sample list of its own; the view holds the samples, and _export_options reads
// them from there. The counts in the warning label depend on the samples, so they are refreshed
// too.
void MultielementDiagramWidget::set_samples(std::vector<SamplePtr> samples)
{
    view->set_samples(std::move(samples));
    _sync_diagnostics();
}

void MultielementDiagramWidget::set_group_styles(GroupStyleMap group_styles)
{
    view->set_group_styles(std::move(group_styles));
    _sync_diagnostics();
}

void MultielementDiagramWidget::clear_polygon_selection()
{
    view->clear_polygon_selection();
    polygon_style_panel->set_annotation(nullptr);
}

// The selected annotation can be a polygon, a text or an arrow, so the three panels are all
// detached from whatever they were showing.
void MultielementDiagramWidget::clear_annotation_selection()
{
    view->clear_annotation_selection();
    polygon_style_panel->set_annotation(nullptr);
    text_style_panel->set_annotation(nullptr);
    arrow_style_panel->set_annotation(nullptr);
}

// The panel is given the diagram's own annotation, found by id, and not a copy. A missing or empty
// id detaches it.
void MultielementDiagramWidget::sync_polygon_style_controls(const std::optional<QString>& annotation_id)
{
    polygon_style_panel->set_annotation(annotation_id && !annotation_id->isEmpty()
                                            ? diagram->polygon_annotation(*annotation_id)
                                            : nullptr);
}

// The diagram, the group styles and their source go out as plain pointers to things the page and
// its view own, so the result is for immediate use and must not outlive them.
MultielementExportOptions MultielementDiagramWidget::_export_options() const
{
    return {.diagram = diagram.get(),
            .style = style,
            .samples = view->samples,
            .group_styles = &view->group_styles,
            .group_style_source = view->group_style_source.get(),
            .config = options.config};
}

PageExportTexts MultielementDiagramWidget::export_texts(PageExport kind) const
{
    // The suggested file name comes from the diagram type in lower case: REE_CHONDRITE gives
    // varonite-ree_chondrite.
    return named_page_export_texts(kind, title, QStringLiteral("varonite-") + diagram->diagram_type.toLower(), false);
}

void MultielementDiagramWidget::write_export(PageExport kind, const QString& path) const
{
    // Any kind but Pdf ends up in the SVG writer with the options for the whole diagram. The
    // current view needs a view box on top of these, which export_current_view_svg adds in its own
    // writer.
    if (kind == PageExport::Pdf) pdf_exporter(path, _export_options());
    else svg_exporter(path, _export_options());
}

// The current view is written at the size of the scene region shown when the export
// was asked for.
void MultielementDiagramWidget::export_current_view_svg()
{
    const QRectF shown = view->current_scene_view_box();
    run_page_export(this, PageExport::CurrentViewSvg, export_texts(PageExport::CurrentViewSvg),
                    [this, shown](const QString& path) {
                        MultielementExportOptions export_options = _export_options();
                        // The view box and the file size use the same numbers, so a shown region
                        // of 400 by 300 gives a 400 by 300 file with one scene unit per SVG unit.
                        export_options.view_box = std::array<double, 4>{shown.x(), shown.y(), shown.width(), shown.height()};
                        export_options.svg_width = shown.width();
                        export_options.svg_height = shown.height();
                        export_options.view_scale = view->current_view_scale();
                        export_options.scale_text_for_view = true;
                        svg_exporter(path, export_options);
                    });
}

// =====================================================================================
// REE and spider pages

ReeDiagramWidget::ReeDiagramWidget(QWidget* parent)
    : MultielementDiagramWidget(REE_CHONDRITE_TYPE, QStringLiteral("REE Chondrite"), &render_ree_diagram,
                                &export_ree_svg, &export_ree_pdf, {}, parent)
{
}

// The config must never be null, because config() and configure_elements dereference it without a
// check; a default SpiderConfig stands there until set_config replaces it.
SpiderDiagramWidget::SpiderDiagramWidget(QWidget* parent)
    : MultielementDiagramWidget(SPIDER_PRIMITIVE_MANTLE_TYPE, QStringLiteral("Spider Primitive Mantle"),
                                &render_spider_diagram, &export_spider_svg, &export_spider_pdf,
                                {.config = std::make_shared<const SpiderConfig>()}, parent)
{
    configure_elements_button = new QPushButton(ui_text(QStringLiteral("Configure elements...")));
    connect(configure_elements_button, &QPushButton::clicked, this, &SpiderDiagramWidget::configure_elements);
    // The base constructor has already filled the form, so row 0 puts the button on top. Pushing
    // the other rows down does no harm, since folding finds rows by their widgets and not by
    // number.
    options_form()->insertRow(0, configure_elements_button);
}

// Writes the element selection into the saved state; restore_page_state gets it back through
// spider_config_from_state.
void SpiderDiagramWidget::add_state_entries(DiagramStateOptions& options) const
{
    options.spider_config = spider_config_entry(config());
}

void SpiderDiagramWidget::restore_page_state(const Record& state)
{
    set_page_style(restored_page_style(page_style(), state));
    // The selection is replaced before the refresh, so the drawing made with the restored style
    // also uses the restored elements.
    set_config(spider_config_from_state(state));
    refresh_view_after_style_change();
}

// Makes a new constant object instead of editing the old one, so anyone still holding the previous
// config sees it unchanged. The copy is finished before the old one is let go, so passing the
// page's own config() is fine. No signal is sent; configure_elements does that itself.
void SpiderDiagramWidget::set_config(const SpiderConfig& config)
{
    // One record for the page, its view and its exports.
    options.config = std::make_shared<const SpiderConfig>(config);
    // The view has its own copy of the options struct and would keep the old pointer, so it must
    // be handed the new one. Exports need no such step, as they read options.config when they are
    // written.
    view->set_renderer_options(options);
    _sync_diagnostics();
}

void SpiderDiagramWidget::configure_elements()
{
    SpiderElementsDialog dialog(*options.config, this);
    // A set dialog_runner replaces the modal loop and must return a QDialog result code; anything
    // but Accepted leaves the selection as it was.
    const int result = dialog_runner ? dialog_runner(dialog) : dialog.exec();
    if (result != QDialog::Accepted) return;
    set_config(dialog.config());
    // Sent only after set_config, because listeners that ask table_context_state get the current
    // config and must find the new selection there.
    Q_EMIT table_context_changed();
}

}  // namespace varonite

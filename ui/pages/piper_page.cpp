/*
 * Builds the Piper diagram page for water analyses on top of the AFM page and view, and provides
 * the detail helpers for column choosers, tooltips, export dialogs and new documents. The page
 * holds a PiperConfig and a style, and its controls write into one or the other. A config edit is
 * copied to the view, which redraws, after which the warning label is refilled from the new
 * record. Loading stored values into the controls runs under a flag or signal blockers, so that it
 * is not taken for an edit. Exports read the page's config and style together with the view's
 * samples and group styles.
 */
#include "geochem/water_chemistry.h"
#include "ui/kit/i18n.h"
#include "ui/pages/piper_page.h"

#include "ui/pages/afm_family_page.h"
#include "ui/kit/decimal_spin_box.h"

#include "diagrams/hydro_config.h"
#include "projects/diagram_state.h"

#include "core/errors.h"
#include "core/chemistry_key_run.h"
#include "core/sample.h"
#include "diagrams/hydro_vector_export.h"
#include "ui/views/annotation_style_panels.h"
#include "ui/kit/color_combo.h"
#include "ui/kit/diagram_export_dialog.h"
#include "ui/kit/kit_dialogs.h"
#include "ui/views/marker_drawing.h"
#include "ui/kit/polygon_style_panel.h"
#include "ui/views/sample_batch_item.h"
#include "ui/views/text_annotation_drawing.h"
#include "ui/kit/ui_text.h"
#include "ui/kit/warning_tooltip.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>
#include <set>

namespace varonite {

// ---- Shared helpers ------------------------------------------------------------------

namespace detail {

// The map is built on the first call from default-constructed inputs and kept for the life of the
// program, so callers may hold on to the returned reference.
const std::vector<std::pair<QString, QString>>& hydro_ion_default_columns()
{
    static const std::vector<std::pair<QString, QString>> columns = water_ion_column_map(WaterIonInputs{});
    return columns;
}

// The configured column is listed first and selected even when no sample has it. With "Mg"
// configured and keys Ca, Mg, Na the list reads Mg, Ca, Na.
void fill_column_combo(QComboBox* combo, const QString& configured, const QStringList& sorted_keys)
{
    // Clearing and refilling change the current index several times. Unblocked, each change would
    // reach the connected handlers as if the user had picked another column.
    const QSignalBlocker blocker(combo);
    combo->clear();
    combo->addItem(configured);
    for (const QString& key : sorted_keys)
        if (key != configured) combo->addItem(key);
    combo->setCurrentIndex(0);
    // With the configured column alone there is nothing to choose from, so the combo is greyed
    // out.
    combo->setEnabled(combo->count() > 1);
}

// Selects a column in a combo that is already filled, keeping the order of its list. The match
// respects case, so "ca" does not select "Ca" but is inserted as an entry of its own.
void select_configured_column(QComboBox* combo, const QString& column)
{
    const QSignalBlocker blocker(combo);
    int index = combo->findText(column, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) {
        // A restored mapping names a column the offered samples lack: it stays the
        // mapping (shown first) instead of being replaced by whatever is shown.
        combo->insertItem(0, column);
        index = 0;
        // The count now includes the inserted entry: a combo that was empty has one entry and
        // stays disabled, one that had a single other column becomes a real choice.
        combo->setEnabled(combo->count() > 1);
    }
    combo->setCurrentIndex(index);
}

// Collects each chemistry key once over the whole sample list, in ascending order. No samples, or
// only null ones, give an empty list.
QStringList sorted_chemistry_keys(const std::vector<SamplePtr>& samples)
{
    std::set<QString> keys;  // QString orders by UTF-16 code units: character-code order
    ChemistryKeyRun run;
    KeyTextSet met;
    for (const SamplePtr& sample : samples) {
        // The null test has to come first because repeats() takes the sample by reference. Samples
        // it reports as repeats are passed over without walking their keys.
        if (!sample || run.repeats(*sample)) continue;
        // The met set filters out keys seen before, so the ordered set is searched only for a
        // key's first appearance.
        for (const auto& entry : sample->chemistry)
            if (met.insert(entry.first)) keys.insert(entry.first);
    }
    QStringList out;
    out.reserve(static_cast<qsizetype>(keys.size()));
    for (const QString& key : keys) out.append(key);
    return out;
}

QString plain_tooltip(const QStringList& lines)
{
    // The namespace must be spelled out: inside detail the bare name finds this very function,
    // which hides the one taking a single string.
    return varonite::plain_tooltip(lines.join(u'\n'));
}

// Asks for a path and hands it to the writer, which reports failure by throwing. The writer runs
// before this function returns, so it may capture the page and locals by reference.
void run_export(QWidget* page, const QString& caption, const QString& file_name, const QString& filter,
                const std::function<void(const QString&)>& write)
{
    // The path goes to the writer as the dialog gave it; no success box follows.
    const QString path = kit_dialogs().save_file({.parent = page, .caption = caption, .path = file_name, .filter = filter});
    // An empty path means the dialog was cancelled, which is not an error and shows nothing.
    if (path.isEmpty()) return;
    try {
        write(path);
    } catch (const std::exception& error) {
        // The program's own errors carry a QString message that can be shown as it is. Any other
        // standard exception has only the bytes of what(), which are read in the local 8-bit
        // encoding.
        const auto* own = dynamic_cast<const VaroniteError*>(&error);
        const QString message = own ? own->message() : QString::fromLocal8Bit(error.what());
        show_kit_warning(page, ui_text(QStringLiteral("No se pudo completar la exportación:\n")) + message);
    }
}

// A document that is passed in comes back untouched, with its own size and legend setting. The
// remaining arguments apply only when a new one is made.
std::shared_ptr<Diagram> hydro_page_document(std::shared_ptr<Diagram> given, const QString& id, const QString& type,
                                             bool show_legend, double width_cm, double height_cm)
{
    if (given) return given;
    auto made = std::make_shared<Diagram>(DiagramFields{.id = id, .diagram_type = type});
    made->diagram_style().show_legend = show_legend;
    made->resize(width_cm, height_cm);
    return made;
}

HydroSvgView shown_view_export(const ResizableDiagramGraphicsViewMixin& view)
{
    return varonite::shown_view_export(HydroSvgView{}, view);
}

void select_data(QComboBox* combo, const QString& value)
{
    // findData gives -1 for an unknown value, which would leave the combo with no selection. The
    // maximum turns that into 0, the first entry.
    combo->setCurrentIndex(std::max(0, combo->findData(value)));
}

// Text of spaces only counts as empty and gives the fallback. Otherwise the text is returned
// without its outer spaces, so " Ca " becomes "Ca".
QString column_or(const QComboBox* combo, const QString& fallback)
{
    const QString text = combo->currentText().trimmed();
    return text.isEmpty() ? fallback : text;
}

}  // namespace detail

// ---- View ----------------------------------------------------------------------------

PiperGraphicsView::PiperGraphicsView(std::shared_ptr<Diagram> diagram_, TernaryStyle style_, QWidget* parent)
    : AfmGraphicsView(std::move(diagram_), std::move(style_), parent)
{
}

// The view keeps its own copy of the config, so a change to the page's config shows up only after
// it is passed in here.
void PiperGraphicsView::set_config(PiperConfig config_)
{
    config = std::move(config_);
    redraw();
}

// Null when no record is held yet or when the record is of another kind, so callers have to test
// the result.
const RenderedPiperDiagram* PiperGraphicsView::rendered_piper() const
{
    return dynamic_cast<const RenderedPiperDiagram*>(_rendered.get());
}

RenderedDiagramPtr PiperGraphicsView::render_record()
{
    // The fallback has to live in this scope: family_style may return a pointer to it, and the
    // renderer reads through that pointer below.
    PiperStyle fallback;
    const PiperStyle* piper = family_style(fallback);
    // The options mostly hold pointers to the view's own members, which is enough because the
    // render finishes within this statement. The current view scale goes in as a plain value.
    return std::make_shared<RenderedPiperDiagram>(render_piper_diagram(*diagram, {.style = piper,
                                                                                  .config = &config,
                                                                                  .samples = samples,
                                                                                  .samples_owner = samples.owner(),
                                                                                  .group_styles = &group_styles,
                                                                                  .group_style_source = group_style_source.get(),
                                                                                  .selected_sample_ids = &selected_sample_ids,
                                                                                  .view_scale = current_view_scale()}));
}

// A Piper record has more than one plotting area, while the caller expects a single triangle. The
// cation triangle stands for it, and there is none without a Piper record.
std::optional<std::array<Point, 3>> PiperGraphicsView::rendered_triangle() const
{
    if (const RenderedPiperDiagram* piper = rendered_piper()) return piper->cation_triangle;
    return std::nullopt;
}

bool PiperGraphicsView::is_sample_marker_kind(const QString& kind) const
{
    // All three markers of a sample are picked, selected and ringed as the sample.
    return kind == QLatin1String("piper_cation_sample") || kind == QLatin1String("piper_anion_sample") ||
           kind == QLatin1String("piper_diamond_sample");
}

// Finds the marker under a widget position and returns a copy of its point with the tooltip filled
// in. The search yields an index rather than a point, because the record looks up the tooltip by
// index.
std::optional<RenderPoint> PiperGraphicsView::_sample_point_at(const QPoint& position) const
{
    const QPointF scene_position = mapToScene(position);
    std::optional<std::size_t> index;
    const SampleBatchItem* batch = _sample_layers.markers();
    // An index from the batch item can be used on _rendered_points only if both hold the same
    // number of markers. Otherwise the nearest point is searched for in the list itself.
    if (batch && batch->marker_count() == _rendered_points.size()) {
        index = batch->marker_at(scene_position, current_view_scale());
    } else if (const std::optional<RenderPoint> nearest =
                   nearest_drawn_point(_rendered_points, Point{scene_position.x(), scene_position.y()},
                                        current_view_scale())) {
        // The first marker that matches is the one the search picked (it keeps the earlier one on a tie).
        const auto it = std::find_if(_rendered_points.begin(), _rendered_points.end(), [&](const RenderPoint& p) {
            // The kind is compared as well as the sample id, because one sample can have a cation,
            // an anion and a diamond marker.
            return p.position == nearest->position && p.sample_id == nearest->sample_id && p.kind == nearest->kind;
        });
        if (it != _rendered_points.end()) index = static_cast<std::size_t>(it - _rendered_points.begin());
    }
    // Covers both a miss and an index beyond the list, so the access below stays in range.
    if (!index || *index >= _rendered_points.size()) return std::nullopt;
    // The tooltip is written into a copy, which leaves the stored points as they were rendered.
    RenderPoint point = _rendered_points[*index];
    // The drawn markers are the record's sample markers, in the record's order.
    if (const RenderedPiperDiagram* rendered = rendered_piper()) point.tooltip = rendered->point_tooltip(*index);
    return point;
}

// ---- Page ----------------------------------------------------------------------------

namespace {

// A page opened without a document gets a new one, 16 by 13.5 cm with the legend shown. A given
// document keeps its own settings.
AfmPageOptions piper_page_options(std::shared_ptr<Diagram> given)
{
    return afm_family_page_options<PiperStyle, PiperGraphicsView>(
        detail::hydro_page_document(std::move(given), QStringLiteral("piper-main"), PIPER_DIAGRAM_TYPE, true, 16.0, 13.5),
        QStringLiteral("Piper"));
}

// The box is returned without a parent, so the caller has to place it in a form. The step is 1
// whatever the number of decimals.
QDoubleSpinBox* spin(double minimum, double maximum, int decimals, const QString& suffix = {})
{
    auto* box = new DecimalSpinBox();
    box->setRange(minimum, maximum);
    box->setDecimals(decimals);
    box->setSingleStep(1.0);
    box->setSuffix(suffix);
    return box;
}

}  // namespace

PiperDiagramWidget::PiperDiagramWidget(std::shared_ptr<Diagram> diagram_, QWidget* parent)
    : AfmDiagramWidget(piper_page_options(std::move(diagram_)), parent)
{
    // Rows are inserted before base rows are hidden: a form that hides rows first lays
    // out rows inserted above them with too little height.
    _build_piper_controls();
    // The controls take their first values before the connections below exist, so filling them
    // cannot trigger an update.
    _sync_config_controls();
    auto changed = [this] { update_piper_config(); };
    connect_water_inputs(this, changed);
    for (QCheckBox* check : {show_piper_grid_check, show_dominance_check, show_projection_check, show_cbe_tooltip_check})
        connect(check, &QCheckBox::toggled, this, changed);
    connect(balance_warning_spin, &QDoubleSpinBox::valueChanged, this, changed);
    // Each style control passes itself along, which is how update_style knows the one field to
    // write.
    connect(projection_width_spin, &QDoubleSpinBox::valueChanged, this, [this] { update_style(projection_width_spin); });
    connect(projection_opacity_spin, &QDoubleSpinBox::valueChanged, this,
            [this] { update_style(projection_opacity_spin); });
    connect(dominance_color_combo, &MarkerColorComboBox::color_changed, this,
            [this] { update_style(dominance_color_combo); });
    for (QDoubleSpinBox* own : {dominance_width_spin, component_label_size_spin, heading_size_spin})
        connect(own, &QDoubleSpinBox::valueChanged, this, [this, own] { update_style(own); });
    _sync_warning_label();
}

const PiperStyle& PiperDiagramWidget::piper_style() const
{
    return afm_family_style<PiperStyle>(style);
}

// Gives an empty string when the field's row has no label or the label is not a QLabel.
QString PiperDiagramWidget::form_label_text(QWidget* field) const
{
    auto* label = qobject_cast<QLabel*>(options_form()->labelForField(field));
    return label ? label->text() : QString();
}

// Refuses the listed controls and leaves the rest to the AFM page, so a control added to the enum
// later follows the base page's answer until it is listed here.
bool PiperDiagramWidget::offers(PageControl control) const
{
    switch (control) {
    case PageControl::AnnotationTools:
    case PageControl::DividingLine:
    case PageControl::SideTicks:
    case PageControl::FieldLabelReset:
    case PageControl::FieldLineWidth:
    case PageControl::FieldLabelSize:
    case PageControl::AxisTitleSize: return false;
    default: return AfmDiagramWidget::offers(control);
    }
}

// Creates the controls and places their rows but sets no values; _sync_config_controls does that
// afterwards and needs all of them to exist.
void PiperDiagramWidget::_build_piper_controls()
{
    build_water_inputs();
    show_piper_grid_check = new QCheckBox(ui_text(QStringLiteral("Show 20% grid")));
    show_dominance_check = new QCheckBox(ui_text(QStringLiteral("Show 50% dominance guides")));
    show_projection_check = new QCheckBox(ui_text(QStringLiteral("Show triangle-to-diamond projections")));
    show_cbe_tooltip_check = new QCheckBox(ui_text(QStringLiteral("Include charge balance in tooltips")));
    balance_warning_spin = spin(0.0, 100.0, 1, QStringLiteral(" %"));
    projection_width_spin = spin(0.1, 10.0, 1);
    // The box shows percent while the style stores a fraction, so values are multiplied by 100 on
    // the way in and divided by 100 on the way out.
    projection_opacity_spin = spin(0.0, 100.0, 0, QStringLiteral(" %"));
    dominance_color_combo = new MarkerColorComboBox();

    // The water input rows come first and the Piper rows follow, and the whole block goes above
    // the rows the form already has.
    std::vector<std::pair<QString, QWidget*>> rows = water_input_rows();
    rows.insert(rows.end(), {{QString(), show_piper_grid_check},
                             {QString(), show_dominance_check},
                             {QString(), show_projection_check},
                             {QString(), show_cbe_tooltip_check},
                             {QStringLiteral("CBE warning"), balance_warning_spin},
                             {QStringLiteral("Projection width"), projection_width_spin},
                             {QStringLiteral("Projection opacity"), projection_opacity_spin},
                             {QStringLiteral("Dominance guide color"), dominance_color_combo}});
    detail::insert_rows_at_top(options_form(), rows);
    const FamilyStyleRows own = add_family_style_rows(*this, {.line_width = QStringLiteral("Dominance guide width"),
                                                              .label_size = QStringLiteral("Component label size"),
                                                              .title_size = QStringLiteral("Heading size")});
    // The shared helper creates these three spin boxes. They are kept as members because the sync
    // and update methods address them by name.
    dominance_width_spin = own.line_width;
    component_label_size_spin = own.label_size;
    heading_size_spin = own.title_size;
    reset_axis_title_positions_button->setText(ui_text(QStringLiteral("Reset Piper label positions")));
}

// Loads every Piper control from the config and the style.
void PiperDiagramWidget::_sync_config_controls()
{
    // While the flag is set, update_piper_config and update_style return at once. Without it the
    // first changed check box would make update_piper_config read the controls not yet loaded and
    // overwrite the config with their old values.
    _syncing_piper_controls = true;
    show_water_inputs(config);
    show_piper_grid_check->setChecked(config.show_grid);
    show_dominance_check->setChecked(config.show_dominance_guides);
    show_projection_check->setChecked(config.show_projection_lines);
    show_cbe_tooltip_check->setChecked(config.show_charge_balance_in_tooltip);
    balance_warning_spin->setValue(config.charge_balance_warning_percent);
    const PiperStyle& s = piper_style();
    projection_width_spin->setValue(s.projection_line_width);
    projection_opacity_spin->setValue(s.projection_line_opacity * 100.0);
    dominance_color_combo->set_current_color(s.dominance_line_color);
    dominance_width_spin->setValue(s.dominance_line_width);
    component_label_size_spin->setValue(s.component_label_font_size);
    heading_size_spin->setValue(s.heading_font_size);
    _syncing_piper_controls = false;
}

void PiperDiagramWidget::sync_controls_from_style()
{
    AfmDiagramWidget::sync_controls_from_style();
    // The base page may call this before the Piper controls have been created; the projection
    // width spin serves as the sign that they exist.
    if (!projection_width_spin) return;
    const PiperStyle& s = piper_style();
    // A spin box rounds to its decimals and would report the rounded value as an edit. A stored
    // opacity of 0.333 is shown as 33 %, and an unblocked signal would write 0.33 back into the
    // style.
    const QSignalBlocker a(dominance_width_spin), b(component_label_size_spin), c(heading_size_spin),
        d(projection_width_spin), e(projection_opacity_spin);
    dominance_width_spin->setValue(s.dominance_line_width);
    component_label_size_spin->setValue(s.component_label_font_size);
    heading_size_spin->setValue(s.heading_font_size);
    projection_width_spin->setValue(s.projection_line_width);
    projection_opacity_spin->setValue(s.projection_line_opacity * 100.0);
    dominance_color_combo->set_current_color(s.dominance_line_color);
}

// Runs after an edit of a water input, a Piper check box or the warning limit, and rebuilds the
// config from all of them together.
void PiperDiagramWidget::update_piper_config()
{
    if (_syncing_piper_controls) return;
    // Starting from the current config keeps the values of fields that have no control here.
    PiperConfig next = config;
    read_water_inputs(next);
    next.show_grid = show_piper_grid_check->isChecked();
    next.show_dominance_guides = show_dominance_check->isChecked();
    next.show_projection_lines = show_projection_check->isChecked();
    next.show_charge_balance_in_tooltip = show_cbe_tooltip_check->isChecked();
    next.charge_balance_warning_percent = balance_warning_spin->value();
    config = std::move(next);
    piper_view()->set_config(config);
    // The label reads the warnings of the view's record, so it has to follow the redraw that
    // set_config starts. Listeners are told last, when config, picture and label agree.
    _sync_warning_label();
    Q_EMIT table_context_changed();
}

void PiperDiagramWidget::set_samples(std::vector<SamplePtr> samples)
{
    // The columns are read from the samples first, because the next line moves the list away.
    offer_sample_columns(config, samples);
    AfmDiagramWidget::set_samples(std::move(samples));
}

// Replaces the config from code, for example on restoring a state. Controls, view and label
// follow, but unlike a user's edit this does not emit table_context_changed.
void PiperDiagramWidget::set_config(PiperConfig config_)
{
    config = std::move(config_);
    _sync_config_controls();
    piper_view()->set_config(config);
    _sync_warning_label();
}

void PiperDiagramWidget::update_style(QObject* changed)
{
    // Until the Piper controls exist, a style change can only concern the base page.
    if (!projection_width_spin) {
        AfmDiagramWidget::update_style(changed);
        return;
    }
    if (_syncing_piper_controls) return;
    // Only the changed control's field is written, so values a control shows more
    // coarsely than the style stores are not rounded by an unrelated edit.
    std::vector<std::pair<QString, Record>> fields;
    // Each branch yields the single field that belongs to the changed control. The opacity returns
    // to a fraction here: 35 in the box is stored as 0.35.
    if (changed == projection_width_spin) fields.emplace_back("projection_line_width", projection_width_spin->value());
    else if (changed == projection_opacity_spin)
        fields.emplace_back("projection_line_opacity", projection_opacity_spin->value() / 100.0);
    else if (changed == dominance_color_combo)
        fields.emplace_back("dominance_line_color", Record(dominance_color_combo->current_color()));
    else
        add_family_style_row_fields({dominance_width_spin, component_label_size_spin, heading_size_spin},
                                    {QStringLiteral("dominance_line_width"), QStringLiteral("component_label_font_size"),
                                     QStringLiteral("heading_font_size")},
                                    changed, common_style(), fields);
    // No field collected means that the change did not come from a Piper style control, so the
    // base page handles it.
    if (fields.empty()) {
        AfmDiagramWidget::update_style(changed);
        return;
    }
    // The collected field is applied to a copy of the current style, so its other fields carry
    // over.
    set_style_quietly(style.with_fields(fields));
    _sync_warning_label();
}

// Shows the number of warnings in the label and their texts in its tooltip. Three warnings give "3
// Piper warning(s)" before translation.
void PiperDiagramWidget::_sync_warning_label()
{
    const RenderedPiperDiagram* rendered = piper_view() ? piper_view()->rendered_piper() : nullptr;
    // The empty list is static so that the reference below can bind to it when there is no record,
    // which then counts as zero warnings.
    static const SampleWarnings no_warnings;
    const SampleWarnings& warnings = rendered ? rendered->warnings : no_warnings;
    QString text = ui_text(QString::number(warnings.size()) + QStringLiteral(" Piper warning(s)"));
    QStringList lines = tooltip_warning_lines(warnings);
    // Sodium and potassium given as one figure are plotted as Na + K: the page says so.
    add_warning_note(text, lines, combined_sodium_note(view ? samples_taking_combined_sodium(view->samples, config) : 0));
    warning_label->setText(text);
    warning_label->setToolTip(detail::plain_tooltip(lines));
}

// Collects what the exports share. Much of it is pointers into the page and its view, so the
// result is meant for immediate use and not for keeping. The samples come from the view, and its
// selection is not passed on.
PiperExportOptions PiperDiagramWidget::_export_options() const
{
    return {.diagram = diagram.get(),
            .style = &piper_style(),
            .config = &config,
            .samples = view->samples,
            .group_styles = &view->group_styles,
            .group_style_source = view->group_style_source.get()};
}

void PiperDiagramWidget::export_svg()
{
    detail::run_export(this, QStringLiteral("Export Piper as SVG"), QStringLiteral("varonite-piper.svg"),
                       QStringLiteral("SVG (*.svg)"), [this](const QString& path) {
                           // The options are gathered inside the callback, so only once a path has
                           // been chosen; a cancelled dialog costs nothing.
                           export_piper_svg(path, _export_options());
                       });
}

void PiperDiagramWidget::export_current_view_svg()
{
    detail::run_export(this, QStringLiteral("Export Piper view as SVG"), QStringLiteral("varonite-piper-view.svg"),
                       QStringLiteral("SVG (*.svg)"), [this](const QString& path) {
                           PiperExportOptions options = _export_options();
                           // This one field sets the export apart from export_svg: it adds the
                           // state of the view as currently shown to the common options.
                           options.view = detail::shown_view_export(*view);
                           export_piper_svg(path, options);
                       });
}

void PiperDiagramWidget::export_pdf()
{
    detail::run_export(this, QStringLiteral("Export Piper as PDF"), QStringLiteral("varonite-piper.pdf"),
                       QStringLiteral("PDF (*.pdf)"), [this](const QString& path) {
                           export_piper_pdf(path, _export_options());
                       });
}

// Stores the config under the key "piper_config", as the counterpart of restore_page_state.
void PiperDiagramWidget::add_state_entries(DiagramStateOptions& options) const
{
    options.entries.emplace_back(QStringLiteral("piper_config"), AnyStyle::of(config));
}

void PiperDiagramWidget::restore_page_state(const Record& state)
{
    // The base state goes first, so that the redraw started by set_config already works with what
    // the base page restored.
    AfmDiagramWidget::restore_page_state(state);
    set_config(piper_config_from_state(state));
}

}  // namespace varonite

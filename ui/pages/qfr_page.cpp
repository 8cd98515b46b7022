/*
 * Shows sandstone compositions in the QFR diagram and lets the user choose the classification
 * scheme and the sample columns that feed it. A change in a selector is gathered into a new
 * configuration, which goes to the view, whose redraw makes a new record, and then the omission
 * count is read from that record. A restored configuration takes the opposite way, from the stored
 * values into the selectors with their signals blocked. Page and view each hold a copy of the
 * configuration: the drawing uses the view's, the exports and the saved state use the page's, so
 * the two have to be set together.
 */
#include "ui/kit/i18n.h"
#include "ui/pages/qfr_page.h"

#include "ui/pages/afm_family_page.h"

#include "diagrams/qfr_config.h"
#include "projects/diagram_state.h"

#include "diagrams/qfr_vector_export.h"
#include "ui/views/annotation_style_panels.h"
#include "ui/kit/diagram_export_dialog.h"
#include "ui/kit/kit_dialogs.h"
#include "ui/kit/color_combo.h"
#include "ui/pages/piper_page.h"
#include "ui/kit/polygon_style_panel.h"
#include "ui/kit/ui_text.h"
#include "ui/kit/warning_tooltip.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

namespace varonite {

namespace {

// These texts are kept untranslated and go through `ui_text` where they are set, so the lookup
// happens when a tooltip is assigned and not at program start.
const QString COLUMN_TOOLTIP_INITIAL =
    QStringLiteral("Select a numeric sample-table column. Choices are populated from the active samples.");
const QString COLUMN_TOOLTIP_CHOICE = QStringLiteral("Select a numeric sample-table column.");
const QString COLUMN_TOOLTIP_NO_CHOICE =
    QStringLiteral("No alternative numeric columns are available in the active samples.");

// The component keys in selector order; each key is also its column's fallback name.
const QStringList& component_keys()
{
    static const QStringList keys = {QStringLiteral("Q"), QStringLiteral("Fsp"), QStringLiteral("R"),
                                     QStringLiteral("Matrix")};
    return keys;
}

// Call this after the selector has been filled, since it judges by the item count: a list holding
// just "Q" gets the no-choice text, one holding "Q" and "Quartz" gets the other.
void set_choice_tooltip(QComboBox* combo)
{
    combo->setToolTip(ui_text(combo->count() > 1 ? COLUMN_TOOLTIP_CHOICE : COLUMN_TOOLTIP_NO_CHOICE));
}

// A given document is used as it is; a new one gets just an id and a type, so its other fields
// keep their defaults.
AfmPageOptions qfr_page_options(std::shared_ptr<Diagram> given)
{
    std::shared_ptr<Diagram> diagram = std::move(given);
    if (!diagram)
        diagram = std::make_shared<Diagram>(
            DiagramFields{.id = QStringLiteral("qfr-main"), .diagram_type = QFR_DIAGRAM_TYPE});
    // `qfr_view()` is used throughout the page to reach the configuration and the QFR record, so
    // the view created from these options has to be a QfrGraphicsView.
    return afm_family_page_options<QfrStyle, QfrGraphicsView>(std::move(diagram), QStringLiteral("QFR"));
}

}  // namespace

// ---- View ----------------------------------------------------------------------------

QfrGraphicsView::QfrGraphicsView(std::shared_ptr<Diagram> diagram_, TernaryStyle style_, QWidget* parent)
    : AfmGraphicsView(std::move(diagram_), std::move(style_), parent)
{
}

// Redraws synchronously from the caller's point of view and without comparing old and new values.
// The page relies on this order when it reads the omission count right after the call.
void QfrGraphicsView::set_config(QfrConfig config_)
{
    config = std::move(config_);
    redraw();
}

// Null when nothing has been rendered or the record is of another type. The pointer belongs to
// `_rendered` and should not be kept across a redraw.
const RenderedQfrDiagram* QfrGraphicsView::rendered_qfr() const
{
    return dynamic_cast<const RenderedQfrDiagram*>(_rendered.get());
}

RenderedDiagramPtr QfrGraphicsView::render_record()
{
    QfrStyle fallback;
    // The result may point at `fallback`, so that local has to live until the render call below is
    // done.
    const QfrStyle* qfr = family_style(fallback);
    // The renderer reads the view's own `config`, not the page's, so a page change that is not
    // passed on through `set_config` does not reach the drawing.
    return std::make_shared<RenderedQfrDiagram>(render_qfr_diagram(*diagram, {.style = qfr,
                                                                              .config = &config,
                                                                              .samples = samples,
                                                                              .samples_owner = samples.owner(),
                                                                              .group_styles = &group_styles,
                                                                              .group_style_source = group_style_source.get(),
                                                                              .selected_sample_ids = &selected_sample_ids,
                                                                              .view_scale = current_view_scale()}));
}

std::optional<std::array<Point, 3>> QfrGraphicsView::rendered_triangle() const
{
    // Without a record there are no vertices yet, so the answer is nullopt.
    if (const RenderedQfrDiagram* qfr = rendered_qfr()) return qfr->triangle_vertices;
    return std::nullopt;
}

// Changes the style it is given and starts no redraw in this body.
void QfrGraphicsView::_set_field_label_position(DiagramStyle& style_, const QString& key, Point default_position,
                                                Point desired_position, const Rect& canvas_bounds)
{
    set_qfr_field_label_position(style_, key, default_position, desired_position, canvas_bounds);
}

void QfrGraphicsView::_reset_field_label_offsets(DiagramStyle& style_) { reset_qfr_field_label_offsets(style_); }

// ---- Page ----------------------------------------------------------------------------

QfrDiagramWidget::QfrDiagramWidget(std::shared_ptr<Diagram> diagram_, QWidget* parent)
    : AfmDiagramWidget(qfr_page_options(std::move(diagram_)), parent)
{
    // Rows are inserted before base rows are hidden: a form that hides rows first lays
    // out rows inserted above them with too little height.
    _build_qfr_controls();
    // The base rows keep their widgets and connections; only their captions are changed to suit
    // this diagram.
    _set_form_label(field_label_size_spin, QStringLiteral("Rock field labels size"));
    _set_form_label(field_line_width_spin, QStringLiteral("Internal field line width"));
    _set_form_label(axis_title_size_spin, QStringLiteral("Vertex labels size"));
    reset_afm_field_label_positions_button->setText(ui_text(QStringLiteral("Reset QFR field labels")));
    reset_afm_field_label_positions_button->setToolTip(
        ui_text(QStringLiteral("Restore all Folk and Pettijohn rock-field labels to their template positions.")));
    reset_axis_title_positions_button->setText(ui_text(QStringLiteral("Reset QFR titles / vertex labels")));
    reset_axis_title_positions_button->setToolTip(ui_text(
        QStringLiteral("Restore panel titles and Q, Fsp, and R vertex labels to their responsive default positions.")));

    // Connected only now, so filling the choices above ran nothing.
    connect(scheme_combo, &QComboBox::currentIndexChanged, this, [this] { update_qfr_config(); });
    // The mode selector is connected even though it is disabled outside the Pettijohn scheme; its
    // value is still read on each update.
    connect(pettijohn_mode_combo, &QComboBox::currentIndexChanged, this, [this] { update_qfr_config(); });
    for (const auto& entry : column_combos)
        connect(entry.second, &QComboBox::currentTextChanged, this, [this] { update_qfr_config(); });
    // Runs after the connections, yet does not trigger an update, because the selectors' signals
    // are blocked while they are set.
    _sync_config_controls();
}

// Creates the selectors and puts their rows above the base rows. It has to run before the
// selectors are connected or synchronised, as both use the pointers set here.
void QfrDiagramWidget::_build_qfr_controls()
{
    scheme_combo = new QComboBox();
    // The scheme constant is stored as item data and read back from there, so translating the
    // visible text does not alter the saved configuration.
    scheme_combo->addItem(ui_text(QStringLiteral("Folk et al. (1970)")), FOLK_1970);
    scheme_combo->addItem(ui_text(QStringLiteral("Pettijohn (1975)")), PETTIJOHN_1975);
    mark_interface_items(scheme_combo);
    pettijohn_mode_combo = new QComboBox();
    // As with the scheme, the mode is carried in the item data. This first item is also what
    // `select_data` falls back to when a stored mode is unknown.
    pettijohn_mode_combo->addItem(ui_text(QStringLiteral("Automatic from Matrix")), PETTIJOHN_AUTO);
    pettijohn_mode_combo->addItem(ui_text(QStringLiteral("Arenite")), PETTIJOHN_ARENITE);
    pettijohn_mode_combo->addItem(ui_text(QStringLiteral("Wacke")), PETTIJOHN_WACKE);
    mark_interface_items(pettijohn_mode_combo);
    // A column selector starts with its own key as the single entry and disabled, so reading it
    // before samples arrive yields the default column, such as "Fsp".
    for (const QString& key : component_keys()) {
        auto* combo = new QComboBox();
        combo->setEditable(false);
        combo->addItem(key);
        combo->setEnabled(false);
        combo->setToolTip(ui_text(COLUMN_TOOLTIP_INITIAL));
        // The key is stored beside the selector because `column_combo` finds it by that key; the
        // visible text may be any column name.
        column_combos.emplace_back(key, combo);
    }
    std::vector<std::pair<QString, QWidget*>> rows = {{QStringLiteral("Scheme"), scheme_combo},
                                                      {QStringLiteral("Pettijohn mode"), pettijohn_mode_combo}};
    // Captions are built from the key, giving "Q column", "Fsp column" and "Matrix column"; "R"
    // alone gets a spelled-out caption.
    for (const auto& [key, combo] : column_combos)
        rows.emplace_back(key == QLatin1String("R") ? QStringLiteral("Rock fragments column")
                                                    : key + QStringLiteral(" column"),
                          combo);
    detail::insert_rows_at_top(options_form(), rows);
}

bool QfrDiagramWidget::offers(PageControl control) const
{
    switch (control) {
    // The renderer draws no user annotations: texts, arrows and polygons added here
    // would be saved but never shown, picked or deleted, so their tools are not offered.
    case PageControl::AnnotationTools:
    // These two fall through to the same refusal as the annotation tools.
    case PageControl::DividingLine:
    case PageControl::SideTicks: return false;
    // Other controls are left to the base, which may still refuse them.
    default: return AfmDiagramWidget::offers(control);
    }
}

void QfrDiagramWidget::_set_form_label(QWidget* field, const QString& text)
{
    set_form_label(options_form(), field, text);
}

QString QfrDiagramWidget::form_label_text(QWidget* field) const
{
    // Both a field without a label and a label that is not a QLabel end as null here, hence the
    // empty text.
    auto* label = qobject_cast<QLabel*>(options_form()->labelForField(field));
    return label ? label->text() : QString();
}

const QfrStyle& QfrDiagramWidget::qfr_style() const
{
    // The export options store the address of this result, so it must stay a reference to storage
    // that outlives the call.
    return afm_family_style<QfrStyle>(style);
}

// Callers in this class use the result without a null test, so the keys they pass must be among
// those of `component_keys()`.
QComboBox* QfrDiagramWidget::column_combo(const QString& key) const
{
    for (const auto& entry : column_combos)
        if (entry.first == key) return entry.second;
    return nullptr;
}

// Ties each selector key to its configuration field. The names are copied, so the list stays valid
// while selectors change. A new component needs an entry here, in `component_keys()` and in
// `update_qfr_config`.
std::vector<std::pair<QString, QString>> QfrDiagramWidget::_config_columns() const
{
    return {{QStringLiteral("Q"), config.quartz_column},
            {QStringLiteral("Fsp"), config.feldspar_column},
            {QStringLiteral("R"), config.rock_fragments_column},
            {QStringLiteral("Matrix"), config.matrix_column}};
}

void QfrDiagramWidget::set_samples(std::vector<SamplePtr> samples)
{
    // Read before the vector is moved into the base call at the end; afterwards its content can no
    // longer be relied on.
    const QStringList keys = detail::sorted_chemistry_keys(samples);
    for (const auto& [key, column] : _config_columns()) {
        QComboBox* combo = column_combo(key);
        // The configured column leads the list even if the samples lack it. With "Qz" configured
        // and sorted keys Fsp, Q, Qz, R, the choices are Qz, Fsp, Q, R.
        detail::fill_column_combo(combo, column, keys);
        set_choice_tooltip(combo);
    }
    AfmDiagramWidget::set_samples(std::move(samples));
}

// For a configuration that comes from outside the selectors. Unlike `update_qfr_config` it does
// not emit `table_context_changed`, so a caller that needs the table refreshed has to arrange that
// itself.
void QfrDiagramWidget::set_config(QfrConfig config_)
{
    config = std::move(config_);
    _sync_config_controls();
    // Passes a copy, leaving the page's `config` intact for the exports and the saved state.
    qfr_view()->set_config(config);
    // The count follows the drawing just made, so a restored mapping never shows the
    // previous mapping's omissions.
    _sync_warning_label();
}

void QfrDiagramWidget::_sync_config_controls()
{
    // The blockers last until the function returns. Without them, selecting the scheme would run
    // `update_qfr_config` while the other selectors still show old values, and those would
    // overwrite the configuration being shown.
    const QSignalBlocker scheme_blocker(scheme_combo);
    const QSignalBlocker mode_blocker(pettijohn_mode_combo);
    // A scheme that matches no item makes the first one, Folk, appear selected, while `config`
    // keeps the stored value until the next change of a selector.
    detail::select_data(scheme_combo, config.scheme);
    detail::select_data(pettijohn_mode_combo, config.pettijohn_mode);
    for (const auto& [key, column] : _config_columns()) {
        QComboBox* combo = column_combo(key);
        // Must be asked before the selection call below, which inserts a missing column and would
        // make the answer true. The match is case-sensitive: "q" does not count as "Q".
        const bool present = combo->findText(column, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0;
        // A configured column that no choice names is added first and selected, so the
        // next change of another control stores it again instead of the shown item.
        detail::select_configured_column(combo, column);
        // An insertion raises the item count, for example from one to two, so the tooltip may have
        // to change from no choice to choice.
        if (!present) set_choice_tooltip(combo);
    }
    // The mode has a meaning for the Pettijohn scheme alone, so it is greyed out for Folk.
    pettijohn_mode_combo->setEnabled(config.scheme == PETTIJOHN_1975);
}

// Rebuilds the whole configuration from the selectors, whichever of them changed. A field not read
// here would therefore return to its default on the next change.
void QfrDiagramWidget::update_qfr_config()
{
    QfrConfig next;
    next.scheme = scheme_combo->currentData().toString();
    // Read even when the selector is disabled, so switching to Folk and back keeps the chosen
    // mode.
    next.pettijohn_mode = pettijohn_mode_combo->currentData().toString();
    // A blank selector falls back to the component key: a text of spaces gives "Q", not an empty
    // column name.
    next.quartz_column = detail::column_or(column_combo(QStringLiteral("Q")), QStringLiteral("Q"));
    next.feldspar_column = detail::column_or(column_combo(QStringLiteral("Fsp")), QStringLiteral("Fsp"));
    next.rock_fragments_column = detail::column_or(column_combo(QStringLiteral("R")), QStringLiteral("R"));
    next.matrix_column = detail::column_or(column_combo(QStringLiteral("Matrix")), QStringLiteral("Matrix"));
    config = std::move(next);
    pettijohn_mode_combo->setEnabled(config.scheme == PETTIJOHN_1975);
    // The view redraws inside this call, so the label after it counts the omissions of the new
    // mapping.
    qfr_view()->set_config(config);
    _sync_warning_label();
    // Emitted last, so listeners find the page, the drawing and the count already up to date.
    Q_EMIT table_context_changed();
}

void QfrDiagramWidget::_sync_warning_label()
{
    const RenderedQfrDiagram* rendered = qfr_view() ? qfr_view()->rendered_qfr() : nullptr;
    // Gives the reference below something lasting to bind to when there is no record; the label
    // then reads zero and the tooltip is empty.
    static const SampleWarnings no_warnings;
    const SampleWarnings& warnings = rendered ? rendered->warnings : no_warnings;
    // The number is the count of warning entries in the record, not a separate tally.
    warning_label->setText(ui_text(QString::number(warnings.size()) + QStringLiteral(" sample(s) omitted from QFR")));
    // Sample names are shown as written, never read as markup.
    warning_label->setToolTip(detail::plain_tooltip(tooltip_warning_lines(warnings)));
}

void QfrDiagramWidget::export_svg()
{
    _export(QStringLiteral("Export QFR as SVG"), QStringLiteral("varonite-qfr.svg"), QStringLiteral("SVG (*.svg)"),
            QStringLiteral(".svg"), QStringLiteral("QFR SVG exported."), [this](const QString& path) {
                // Uses the page's `config` but the view's samples and group styles, which matches
                // the screen as long as both configurations are set together.
                export_qfr_svg(path, {.diagram = diagram.get(),
                                      .style = &qfr_style(),
                                      .config = &config,
                                      .samples = view->samples,
                                      .group_styles = &view->group_styles,
                                      .group_style_source = view->group_style_source.get()});
            });
}

void QfrDiagramWidget::export_current_view_svg()
{
    // Calls the export dialog helper directly, passing no success message, and therefore
    // translates the caption itself.
    run_diagram_export(this,
                       {.caption = ui_text(QStringLiteral("Export QFR view as SVG")),
                        .file_name = QStringLiteral("varonite-qfr-view.svg"),
                        .filter = QStringLiteral("SVG (*.svg)"),
                        .extension = QStringLiteral(".svg")},
                       [this](const QString& path) {
                           // The same options as in the full export, first adapted by
                           // `shown_view_export` to what the view shows now.
                           export_qfr_svg(path,
                                          shown_view_export(QfrExportOptions{.diagram = diagram.get(),
                                                                             .style = &qfr_style(),
                                                                             .config = &config,
                                                                             .samples = view->samples,
                                                                             .group_styles = &view->group_styles,
                                                                             .group_style_source =
                                                                                 view->group_style_source.get()},
                                                            *view));
                       });
}

void QfrDiagramWidget::export_pdf()
{
    run_diagram_export(this,
                       {.caption = ui_text(QStringLiteral("Export QFR as PDF")),
                        .file_name = QStringLiteral("varonite-qfr.pdf"),
                        .filter = QStringLiteral("PDF (*.pdf)"),
                        .extension = QStringLiteral(".pdf")},
                       [this](const QString& path) {
                           // The lambda reads the page's state when it is called with the path, so
                           // the options hold the style and configuration of that moment.
                           export_qfr_pdf(path, {.diagram = diagram.get(),
                                                 .style = &qfr_style(),
                                                 .config = &config,
                                                 .samples = view->samples,
                                                 .group_styles = &view->group_styles,
                                                 .group_style_source = view->group_style_source.get()});
                       });
}

void QfrDiagramWidget::add_state_entries(DiagramStateOptions& options) const
{
    // Saves the page's copy of the configuration, which includes the Pettijohn mode even while
    // Folk is selected.
    options.entries.emplace_back(QStringLiteral("qfr_config"), AnyStyle::of(config));
}

void QfrDiagramWidget::restore_page_state(const Record& state)
{
    // The base restores its part first; the configuration follows, so the last redraw and the
    // omission count are made with the restored columns.
    AfmDiagramWidget::restore_page_state(state);
    set_config(qfr_config_from_state(state));
}

}  // namespace varonite

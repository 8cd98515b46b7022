/*
 * Draws the QAPF diagram on screen, reports which samples it left out and writes it to SVG or PDF.
 * The view turns the document, style, samples and selection into one record, and that record feeds
 * both the triangle lookup and the omission label, so a redraw has to come before the label is
 * refreshed. The exports bypass the record and hand the document, the style and the view's samples
 * and group styles to the QAPF writers. Moved rock-field labels are kept in the diagram style,
 * which the position and reset hooks change.
 */
#include "ui/pages/qap_page.h"

#include "ui/pages/afm_family_page.h"

#include "diagrams/qap_vector_export.h"
#include "ui/kit/color_combo.h"
#include "ui/kit/diagram_export_dialog.h"
#include "ui/pages/piper_page.h"
#include "ui/views/text_annotation_drawing.h"
#include "ui/kit/ui_frame.h"
#include "ui/kit/ui_text.h"
#include "ui/kit/warning_tooltip.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>

namespace varonite {

// ---- View ----------------------------------------------------------------------------

QapGraphicsView::QapGraphicsView(std::shared_ptr<Diagram> diagram_, TernaryStyle style_, QWidget* parent)
    : AfmGraphicsView(std::move(diagram_), std::move(style_), parent)
{
}

// The pointer is borrowed from `_rendered`: use it at once and do not keep it across a redraw,
// which can replace the record.
const RenderedQapDiagram* QapGraphicsView::rendered_qap() const
{
    // A dynamic_cast of a null pointer gives null, so an empty `_rendered` needs no test of its
    // own; a record of another type gives null as well.
    return dynamic_cast<const RenderedQapDiagram*>(_rendered.get());
}

RenderedDiagramPtr QapGraphicsView::render_record()
{
    // `family_style` receives this local by reference and may hand back its address, so it has to
    // stay in scope until the renderer has returned.
    QapStyle fallback;
    const QapStyle* qap = family_style(fallback);
    // Selection and view scale are inputs of the screen record, so a change to either shows up
    // only after a new render. The plain SVG and PDF exports pass neither.
    return std::make_shared<RenderedQapDiagram>(render_qap_diagram(*diagram, {.style = qap,
                                                                              .samples = samples,
                                                                              .samples_owner = samples.owner(),
                                                                              .group_styles = &group_styles,
                                                                              .group_style_source = group_style_source.get(),
                                                                              .selected_sample_ids = &selected_sample_ids,
                                                                              .view_scale = current_view_scale()}));
}

std::optional<std::array<Point, 3>> QapGraphicsView::rendered_triangle() const
{
    // Before the first render there is no geometry to report, and callers get nullopt instead of a
    // made-up triangle.
    if (const RenderedQapDiagram* qap = rendered_qap()) return qap->triangle_vertices;
    return std::nullopt;
}

// Works on the style passed in rather than on the view's own state, and this body starts no
// redraw.
void QapGraphicsView::_set_field_label_position(DiagramStyle& style_, const QString& key, Point default_position,
                                                Point desired_position, const Rect& canvas_bounds)
{
    set_qap_field_label_position(style_, key, default_position, desired_position, canvas_bounds);
}

void QapGraphicsView::_reset_field_label_offsets(DiagramStyle& style_) { reset_qap_field_label_offsets(style_); }

// With total_omitted 3, missing_q 2 and negative_component 1, the text starts "3 sample(s) omitted
// from QAPF:", then lists "- missing Q: 2" and "- negative component: 1" among four reasons that
// read 0.
QString qap_omission_label_text(const QapOmissionSummary* summary)
{
    // The count travels apart from the frame, so the frame text is the same constant for any
    // number.
    const auto line = [](const char* frame, int count) {
        return ui_frame(QString::fromLatin1(frame), {QString::number(count)});
    };
    // The null test comes first and short-circuits, so `total_omitted` is not read without a
    // summary. This short form has no colon because no reasons follow it.
    if (!summary || summary->total_omitted == 0) return line("%1 sample(s) omitted from QAPF", 0);
    // Reasons with a zero count are kept, which holds the label at seven lines whenever something
    // was omitted.
    const QStringList lines = {line("%1 sample(s) omitted from QAPF:", summary->total_omitted),
                               line("- missing Q: %1", summary->missing_q),
                               line("- missing A: %1", summary->missing_a),
                               line("- missing P: %1", summary->missing_p),
                               line("- negative component: %1", summary->negative_component),
                               line("- Q and F both positive: %1", summary->q_and_f_positive),
                               line("- non-positive Q + A + P + F: %1", summary->nonpositive_total)};
    return lines.join(u'\n');
}

// ---- Page ----------------------------------------------------------------------------

namespace {

// A given document passes through unchanged, so a reopened diagram keeps its own title size; the
// default below is for a new document alone.
AfmPageOptions qap_page_options(std::shared_ptr<Diagram> given)
{
    std::shared_ptr<Diagram> diagram = std::move(given);
    if (!diagram) {
        diagram = std::make_shared<Diagram>(
            DiagramFields{.id = QStringLiteral("qap-main"), .diagram_type = QAP_DIAGRAM_TYPE});
        diagram->diagram_style().axis_title_font_size = QAP_DEFAULT_AXIS_TITLE_FONT_SIZE;
    }
    // `qap_view()` static_casts the page's view without a check, so the view type named here has
    // to stay QapGraphicsView or a class derived from it.
    return afm_family_page_options<QapStyle, QapGraphicsView>(std::move(diagram), QStringLiteral("QAPF"));
}

}  // namespace

// The base constructor has already made the spin boxes, buttons and warning label used below.
// Virtual calls made while it ran could not reach this class's overrides, so the QAPF texts are
// set in this body.
QapDiagramWidget::QapDiagramWidget(std::shared_ptr<Diagram> diagram_, QWidget* parent)
    : AfmDiagramWidget(qap_page_options(std::move(diagram_)), parent)
{
    _set_form_label(field_line_width_spin, QStringLiteral("Field line width"));
    _set_form_label(field_label_size_spin, QStringLiteral("Rock field labels size"));
    field_line_width_spin->setToolTip(ui_text(QStringLiteral("Grosor conjunto de las delimitaciones de campos QAPF")));
    field_label_size_spin->setToolTip(
        ui_text(QStringLiteral("Tamaño conjunto de los nombres de campos litológicos QAPF")));
    reset_afm_field_label_positions_button->setText(ui_text(QStringLiteral("Reset QAPF field labels")));
    reset_afm_field_label_positions_button->setToolTip(
        ui_text(QStringLiteral("Restablecer las posiciones originales de todas las etiquetas QAPF")));
    axis_title_size_spin->setToolTip(
        ui_text(QStringLiteral("Tamaño conjunto de Quartz, Alkali feldspar, Plagioclase y Feldspathoid")));
    // The view has not rendered yet (initialize() does that); the label starts at zero.
    _sync_warning_label();
}

const QapStyle& QapDiagramWidget::qap_style() const
{
    // The exports take the address of this result, so it has to remain a reference to lasting
    // storage and not to a temporary.
    return afm_family_style<QapStyle>(style);
}

QString QapDiagramWidget::form_label_text(QWidget* field) const
{
    // `labelForField` gives null for a field without a label, and qobject_cast passes null on or
    // yields it for a label widget that is not a QLabel; either way the text is empty.
    auto* label = qobject_cast<QLabel*>(options_form()->labelForField(field));
    return label ? label->text() : QString();
}

void QapDiagramWidget::_set_form_label(QWidget* field, const QString& text)
{
    set_form_label(options_form(), field, text);
}

bool QapDiagramWidget::offers(PageControl control) const
{
    // The dividing line and side ticks rows stay connected but are not offered: their
    // values are simply never changed by the user.
    return control != PageControl::DividingLine && control != PageControl::SideTicks &&
           AfmDiagramWidget::offers(control);
}

void QapDiagramWidget::_sync_warning_label()
{
    // A missing view and a view without a record are treated alike: the label shows zero and the
    // tooltip is empty.
    const RenderedQapDiagram* rendered = qap_view() ? qap_view()->rendered_qap() : nullptr;
    warning_label->setText(ui_text(qap_omission_label_text(rendered ? &rendered->omission_summary : nullptr)));
    // Sample names are shown as written, never read as markup.
    warning_label->setToolTip(detail::plain_tooltip(rendered ? tooltip_warning_lines(rendered->warnings) : QStringList()));
}

void QapDiagramWidget::export_svg()
{
    // The writer lambda captures just `this`, so document, style and samples are read when it is
    // called with the path, not when the export starts.
    _export(QStringLiteral("Exportar QAPF como SVG"), QStringLiteral("varonite-qapf.svg"),
            QStringLiteral("SVG (*.svg)"), QStringLiteral(".svg"), QStringLiteral("SVG QAPF exportado correctamente."),
            [this](const QString& path) {
                export_qap_svg(path, {.diagram = diagram.get(),
                                      .style = &qap_style(),
                                      .samples = view->samples,
                                      .group_styles = &view->group_styles,
                                      .group_style_source = view->group_style_source.get()});
            });
}

void QapDiagramWidget::export_current_view_svg()
{
    _export(QStringLiteral("Exportar vista QAPF como SVG"), QStringLiteral("varonite-qapf-vista.svg"),
            QStringLiteral("SVG (*.svg)"), QStringLiteral(".svg"), QStringLiteral("Vista QAPF exportada correctamente."),
            [this](const QString& path) {
                // The options are named first because the view's scale has to be worked into them
                // before the writer sees them; the full export passes them directly.
                const QapExportOptions options{.diagram = diagram.get(),
                                               .style = &qap_style(),
                                               .samples = view->samples,
                                               .group_styles = &view->group_styles,
                                               .group_style_source = view->group_style_source.get()};
                export_qap_svg(path, shown_view_export(options, *view));
            });
}

void QapDiagramWidget::export_pdf()
{
    _export(QStringLiteral("Exportar QAPF como PDF"), QStringLiteral("varonite-qapf.pdf"),
            QStringLiteral("PDF (*.pdf)"), QStringLiteral(".pdf"), QStringLiteral("PDF QAPF exportado correctamente."),
            [this](const QString& path) {
                // The option pointers are borrowed from the page and its view, which must both
                // outlive the write.
                export_qap_pdf(path, {.diagram = diagram.get(),
                                      .style = &qap_style(),
                                      .samples = view->samples,
                                      .group_styles = &view->group_styles,
                                      .group_style_source = view->group_style_source.get()});
            });
}

}  // namespace varonite

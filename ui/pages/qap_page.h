#pragma once
// The QAPF page: the ternary page base showing the QAPF double triangle. It hides the
// AFM-only rows, counts the omitted samples by reason under its options and exports
// through the QAPF writers; its view draws render_qap_diagram's record and drags the
// rock-field labels into the QAPF offset map.

#include "diagrams/qap_rendering.h"
#include "ui/pages/afm_graphics_view.h"

#include <QString>

#include <memory>

namespace varonite {

class QapGraphicsView : public AfmGraphicsView {
    Q_OBJECT

public:
    QapGraphicsView(std::shared_ptr<Diagram> diagram, TernaryStyle style, QWidget* parent = nullptr);

    // The last QAPF record; null before the first render.
    const RenderedQapDiagram* rendered_qap() const;

    QString field_label_role() const override { return QAP_FIELD_LABEL_ROLE; }
    void _set_field_label_position(DiagramStyle& style, const QString& key, Point default_position,
                                   Point desired_position, const Rect& canvas_bounds) override;
    void _reset_field_label_offsets(DiagramStyle& style) override;

protected:
    RenderedDiagramPtr render_record() override;
    // User annotations live in the upper (A, Q, P) triangle.
    std::optional<std::array<Point, 3>> rendered_triangle() const override;
};

// The seven-line text of the QAPF warning label; "0 sample(s) omitted from QAPF"
// without a summary or without omissions.
QString qap_omission_label_text(const QapOmissionSummary* summary);

class QapDiagramWidget : public AfmDiagramWidget {
    Q_OBJECT

public:
    // None: a new "qap-main" QAPF diagram with 16-point vertex titles.
    explicit QapDiagramWidget(std::shared_ptr<Diagram> diagram = nullptr, QWidget* parent = nullptr);

    QString default_diagram_type() const override { return QStringLiteral("QAP_STRECKEISEN_1967"); }
    bool offers(PageControl control) const override;

    void _sync_warning_label() override;
    void export_svg() override;
    void export_current_view_svg() override;
    void export_pdf() override;

    const QapStyle& qap_style() const;
    QapGraphicsView* qap_view() const { return static_cast<QapGraphicsView*>(view); }
    // Label text of a control in the options form; empty when it has none.
    QString form_label_text(QWidget* field) const;

private:
    void _set_form_label(QWidget* field, const QString& text);
};

}  // namespace varonite

#pragma once
// The QFR page: the ternary page base showing the Folk or Pettijohn sandstone
// triangles. Its options choose the scheme and Pettijohn mode and map Q, Fsp, R and
// matrix onto sample columns; its view draws render_qfr_diagram's record and drags
// the rock-field labels into the QFR offset map.

#include "diagrams/qfr_rendering.h"
#include "ui/pages/afm_graphics_view.h"

#include <QString>

#include <memory>
#include <utility>
#include <vector>

class QComboBox;

namespace varonite {

class QfrGraphicsView : public AfmGraphicsView {
    Q_OBJECT

public:
    QfrGraphicsView(std::shared_ptr<Diagram> diagram, TernaryStyle style, QWidget* parent = nullptr);

    // Stores the configuration and redraws, also when it equals the current one.
    void set_config(QfrConfig config);
    // The last QFR record; null before the first render.
    const RenderedQfrDiagram* rendered_qfr() const;

    QString field_label_role() const override { return QFR_FIELD_LABEL_ROLE; }
    void _set_field_label_position(DiagramStyle& style, const QString& key, Point default_position,
                                   Point desired_position, const Rect& canvas_bounds) override;
    void _reset_field_label_offsets(DiagramStyle& style) override;

    QfrConfig config;

protected:
    RenderedDiagramPtr render_record() override;
    std::optional<std::array<Point, 3>> rendered_triangle() const override;
};

class QfrDiagramWidget : public AfmDiagramWidget {
    Q_OBJECT

public:
    // None: a new "qfr-main" QFR diagram with every default.
    explicit QfrDiagramWidget(std::shared_ptr<Diagram> diagram = nullptr, QWidget* parent = nullptr);

    QString default_diagram_type() const override { return QStringLiteral("QFR_SANDSTONE_CLASSIFICATION"); }
    bool offers(PageControl control) const override;
    void restore_page_state(const Record& state) override;
    // The configuration decides the sample table's context columns.
    std::any table_context_state() const override { return config; }

    // Offers the samples' columns in the four column choices, then draws the samples.
    void set_samples(std::vector<SamplePtr> samples) override;
    // A restored configuration: shown (a column no choice names is added and
    // selected), handed to the view and counted in the warning label; no table signal.
    void set_config(QfrConfig config);
    // The slot of the six QFR controls: a new configuration from them, drawn, counted
    // and reported through table_context_changed.
    void update_qfr_config();
    void _sync_config_controls();
    void _sync_warning_label() override;
    void export_svg() override;
    void export_current_view_svg() override;
    void export_pdf() override;

    const QfrStyle& qfr_style() const;
    QfrGraphicsView* qfr_view() const { return static_cast<QfrGraphicsView*>(view); }
    QComboBox* column_combo(const QString& key) const;
    // Label text of a control in the options form; empty when it has none.
    QString form_label_text(QWidget* field) const;
    // The configured column of each component key, in key order.
    std::vector<std::pair<QString, QString>> _config_columns() const;

    QfrConfig config;
    QComboBox* scheme_combo = nullptr;
    QComboBox* pettijohn_mode_combo = nullptr;
    std::vector<std::pair<QString, QComboBox*>> column_combos;  // "Q", "Fsp", "R", "Matrix"

protected:
    void add_state_entries(DiagramStateOptions& options) const override;

private:
    void _build_qfr_controls();
    void _set_form_label(QWidget* field, const QString& text);
};

}  // namespace varonite

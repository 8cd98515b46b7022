#pragma once
// The Piper page: the ternary page base adapted to water chemistry. Its options panel
// maps the ion columns, chooses units and carbonate source and switches the grid,
// guides and projections; its view draws render_piper_diagram's record.

#include "diagrams/hydro_vector_export.h"
#include "diagrams/piper_rendering.h"
#include "ui/pages/afm_graphics_view.h"
#include "ui/pages/water_input_rows.h"

#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;

namespace varonite {

class MarkerColorComboBox;

class PiperGraphicsView : public AfmGraphicsView {
    Q_OBJECT

public:
    PiperGraphicsView(std::shared_ptr<Diagram> diagram, TernaryStyle style, QWidget* parent = nullptr);

    // Stores the configuration and redraws, also when it equals the current one.
    void set_config(PiperConfig config);
    // The last Piper record; null before the first render.
    const RenderedPiperDiagram* rendered_piper() const;
    // The marker under the position with its tooltip, which the record writes only now.
    std::optional<RenderPoint> _sample_point_at(const QPoint& position) const override;

    PiperConfig config;

protected:
    RenderedDiagramPtr render_record() override;
    std::optional<std::array<Point, 3>> rendered_triangle() const override;
    bool is_sample_marker_kind(const QString& kind) const override;
};

class PiperDiagramWidget : public AfmDiagramWidget, public WaterInputRows {
    Q_OBJECT

public:
    // None: a new "piper-main" diagram of 16 x 13.5 cm that draws its legend.
    explicit PiperDiagramWidget(std::shared_ptr<Diagram> diagram = nullptr, QWidget* parent = nullptr);

    QString default_diagram_type() const override { return QStringLiteral("PIPER_HYDROCHEMISTRY"); }
    bool offers(PageControl control) const override;
    void restore_page_state(const Record& state) override;
    // The configuration decides the sample table's context columns.
    std::any table_context_state() const override { return config; }

    void set_samples(std::vector<SamplePtr> samples) override;
    // A restored or pasted configuration: shown, handed to the view; no table signal.
    void set_config(PiperConfig config);
    void _sync_config_controls();
    void update_piper_config();
    void update_style(QObject* changed) override;
    void sync_controls_from_style() override;
    void _sync_warning_label() override;
    void export_svg() override;
    void export_current_view_svg() override;
    void export_pdf() override;

    const PiperStyle& piper_style() const;
    PiperGraphicsView* piper_view() const { return static_cast<PiperGraphicsView*>(view); }
    // Label text of a control in the options form; empty when it has none.
    QString form_label_text(QWidget* field) const;

    PiperConfig config;
    bool _syncing_piper_controls = false;
    QCheckBox* show_piper_grid_check = nullptr;
    QCheckBox* show_dominance_check = nullptr;
    QCheckBox* show_projection_check = nullptr;
    QCheckBox* show_cbe_tooltip_check = nullptr;
    QDoubleSpinBox* balance_warning_spin = nullptr;
    QDoubleSpinBox* projection_width_spin = nullptr;
    QDoubleSpinBox* projection_opacity_spin = nullptr;
    MarkerColorComboBox* dominance_color_combo = nullptr;
    // The page's own rows where the base has field line width, field label size and
    // axis title size.
    QDoubleSpinBox* dominance_width_spin = nullptr;
    QDoubleSpinBox* component_label_size_spin = nullptr;
    QDoubleSpinBox* heading_size_spin = nullptr;

protected:
    void add_state_entries(DiagramStateOptions& options) const override;

private:
    void _build_piper_controls();
    // What the three exports write: the page's document, style, configuration and samples.
    PiperExportOptions _export_options() const;
};

namespace detail {
// The nine ion keys with the default column of each, in selector order.
const std::vector<std::pair<QString, QString>>& hydro_ion_default_columns();
// Refills a column selector: the configured column first, then every other sample
// key in character-code order; enabled only when there is a choice.
void fill_column_combo(QComboBox* combo, const QString& configured, const QStringList& sorted_keys);
// Makes `column` present (inserted first when missing) and selected, signals blocked.
void select_configured_column(QComboBox* combo, const QString& column);
// Every chemistry key of the samples, sorted by character code.
QStringList sorted_chemistry_keys(const std::vector<SamplePtr>& samples);
// The plain-text tooltip of a list of warnings (names never read as markup).
QString plain_tooltip(const QStringList& lines);
// Asks for a target and writes it; a writer error is shown in the failed-export box
// (the writer's message under a fixed first line). A cancelled dialog writes nothing.
void run_export(QWidget* page, const QString& caption, const QString& file_name, const QString& filter,
                const std::function<void(const QString&)>& write);
// A new water-chemistry page document (none given): the id and type, the legend shown
// or not, the figure size in cm. A given document is kept as it is.
std::shared_ptr<Diagram> hydro_page_document(std::shared_ptr<Diagram> given, const QString& id, const QString& type,
                                             bool show_legend, double width_cm, double height_cm);
// What the view shows now, for an export of the current view whose texts follow its scale.
HydroSvgView shown_view_export(const ResizableDiagramGraphicsViewMixin& view);
// Selects the item carrying `value`, or the first item.
void select_data(QComboBox* combo, const QString& value);
// The combo's text without surrounding blanks, or `fallback` when that is empty.
QString column_or(const QComboBox* combo, const QString& fallback);
}  // namespace detail

}  // namespace varonite

#pragma once
// The Stiff page: the ternary page base adapted to Stiff panels. Its options panel
// maps the ion columns, lays out and scales the panels, chooses the panel samples and
// overrides a sample's fill; its view draws render_stiff_diagram's record and makes
// each sample's polygon the target of clicks and rubber bands.

#include "diagrams/hydro_vector_export.h"
#include "diagrams/stiff_rendering.h"
#include "ui/pages/afm_graphics_view.h"
#include "ui/pages/water_input_rows.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSpinBox;

namespace varonite {

class MarkerColorComboBox;

class StiffGraphicsView : public AfmGraphicsView {
    Q_OBJECT

public:
    StiffGraphicsView(std::shared_ptr<Diagram> diagram, TernaryStyle style, QWidget* parent = nullptr);

    // Stores the configuration and redraws, also when it equals the current one.
    void set_config(StiffConfig config);
    void reset_stiff_label_positions();
    // Also keeps the sample polygons of the drawn record for the hit tests.
    RenderedDiagramPtr redraw() override;
    // The panels' texts are laid out at the view's scale.
    bool picture_follows_view_scale() const override { return true; }
    // The figure rings a selected sample's polygon itself: a new selection redraws.
    bool show_selection_halos() override { return false; }
    // The last Stiff record; null before the first render.
    const RenderedStiffDiagram* rendered_stiff() const;

    QString field_label_role() const override { return STIFF_LABEL_ROLE; }
    void _set_field_label_position(DiagramStyle& style, const QString& key, Point default_position,
                                   Point desired_position, const Rect& canvas_bounds) override;
    void _reset_field_label_offsets(DiagramStyle& style) override;
    // The sample whose polygon lies under the point (the last drawn wins), as a point
    // at the polygon's vertex mean.
    std::optional<RenderPoint> _sample_point_at(const QPoint& position) const override;
    // A panel name cut short in the figure is given whole over its text; elsewhere the
    // sample polygon's tooltip.
    QString tooltip_at(const QPoint& position) const override;
    void iter_visible_sample_scene_points(
        const std::function<void(const QString&, const QPointF&)>& visit) const override;

    StiffConfig config;
    // The samples whose panels fix the grid and the shared scale while samples are hidden.
    std::vector<SamplePtr> layout_samples;
    std::vector<RenderPolygon> _stiff_sample_polygons;

protected:
    RenderedDiagramPtr render_record() override;
    bool is_sample_marker_kind(const QString& kind) const override;
};

class StiffSampleSelectionDialog : public QDialog {
    Q_OBJECT

public:
    StiffSampleSelectionDialog(const std::vector<SamplePtr>& samples, const QStringList& selected_sample_ids,
                               int maximum, QWidget* parent = nullptr);

    // The ids of the ticked items, top to bottom.
    QStringList selected_sample_ids() const;
    void _selection_changed();

    int maximum = 1;
    QListWidget* list_widget = nullptr;
    QLabel* status = nullptr;
    QDialogButtonBox* buttons = nullptr;
};

class StiffDiagramWidget : public AfmDiagramWidget, public WaterInputRows {
    Q_OBJECT

public:
    // None: a new "stiff-main" diagram of 15 x 10 cm without legend.
    explicit StiffDiagramWidget(std::shared_ptr<Diagram> diagram = nullptr, QWidget* parent = nullptr);

    QString default_diagram_type() const override { return QStringLiteral("STIFF_HYDROCHEMISTRY"); }
    bool offers(PageControl control) const override;
    void restore_page_state(const Record& state) override;
    // The configuration decides the sample table's context columns.
    std::any table_context_state() const override { return config; }

    void set_samples(std::vector<SamplePtr> samples) override;
    void set_samples_preserving_layout(std::vector<SamplePtr> samples);
    void _set_stiff_samples(std::vector<SamplePtr> samples, bool preserve_previous_layout);
    // A restored or pasted configuration: shown, handed to the view; no table signal.
    void set_config(StiffConfig config);
    void _sync_config_controls();
    void update_stiff_config();
    void update_style(QObject* changed) override;
    void sync_controls_from_style() override;
    void select_visible_samples();
    SamplePtr _selected_override_sample() const;
    void _sync_sample_override_controls();
    void _set_sample_fill_color(const QString& color);
    void _set_sample_fill_opacity(double value);
    void _clear_sample_fill_override();
    void set_group_styles(GroupStyleMap group_styles) override;
    void _sync_warning_label() override;
    void export_svg() override;
    void export_current_view_svg() override;
    void export_pdf() override;

    const StiffStyle& stiff_style() const;
    StiffGraphicsView* stiff_view() const { return static_cast<StiffGraphicsView*>(view); }
    // The modal run of the selection dialog (tests replace it): accepted or not.
    std::function<bool(StiffSampleSelectionDialog&)> dialog_runner;

    StiffConfig config;
    bool _syncing_stiff_controls = false;
    QComboBox* variant_combo = nullptr;
    QSpinBox* panel_columns_spin = nullptr;
    QSpinBox* max_panels_spin = nullptr;
    QPushButton* select_samples_button = nullptr;
    QCheckBox* auto_scale_check = nullptr;
    QCheckBox* preserve_hidden_layout_check = nullptr;
    QDoubleSpinBox* manual_scale_spin = nullptr;
    QDoubleSpinBox* balance_warning_spin = nullptr;
    QCheckBox* show_values_check = nullptr;
    QCheckBox* show_balance_check = nullptr;
    QCheckBox* show_grid_check = nullptr;
    QDoubleSpinBox* fill_opacity_spin = nullptr;
    QComboBox* sample_override_combo = nullptr;
    MarkerColorComboBox* sample_fill_color_combo = nullptr;
    QDoubleSpinBox* sample_fill_opacity_spin = nullptr;
    QPushButton* clear_sample_fill_button = nullptr;
    QPushButton* reset_stiff_label_positions_button = nullptr;
    // The page's own rows where the base has field line width, field label size and
    // axis title size.
    QDoubleSpinBox* polygon_border_width_spin = nullptr;
    QDoubleSpinBox* ion_label_size_spin = nullptr;
    QDoubleSpinBox* header_size_spin = nullptr;
    // Above the panels: how many valid samples have no panel, while any has none.
    QLabel* undrawn_note_label = nullptr;

protected:
    void add_state_entries(DiagramStateOptions& options) const override;

private:
    void _build_stiff_controls();
    // What the three exports write: the page's document, style, configuration and samples.
    StiffExportOptions _export_options() const;
};

}  // namespace varonite

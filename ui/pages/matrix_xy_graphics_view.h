#pragma once
// The matrix XY pages (Harker, Fenner, Whalen et al. 1987, Frost et al. 2001, Frost &
// Frost 2008, Pearce, Harris & Tindle 1984): the interactive view that draws up to
// nine panels with one batched marker layer, the panel selection and panel settings
// dialogs, the page around the view and its six presets.
//
// Everything the user places lives in the data coordinates of one panel: a panel
// point is (panel id, x, y) with raw values, also on log10 axes.

#include "core/diagram/diagram.h"
#include "core/sample.h"
#include "core/symbols.h"
#include "diagrams/matrix_xy_rendering.h"
#include "ui/pages/diagram_page_style_host.h"
#include "ui/pages/family_page_style_host.h"
#include "ui/pages/diagram_page.h"
#include "ui/pages/family_diagram_page.h"
#include "ui/views/diagram_style_context_menu.h"
#include "ui/views/linear_regression_controls.h"
#include "ui/views/diagram_tool_view.h"
#include "ui/views/resizable_diagram_view.h"
#include "ui/views/sample_diagram_view.h"
#include "ui/views/sample_marker_layers.h"

#include <QDialog>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

class QTimer;

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QActionGroup;
class QComboBox;
class QDialogButtonBox;
class QFormLayout;
class QGroupBox;
class QListWidget;
class QListWidgetItem;
class QTableWidget;

namespace varonite {

struct MatrixXYExportOptions;

struct CommonStyleControls;

struct MatrixRedrawTimings;

inline const QString DRAFT_COLOR = QStringLiteral("#2563eb");
inline const QString SELECTION_COLOR = QStringLiteral("#dc2626");
inline constexpr int MATRIX_FULL_DETAIL_RESIZE_PREVIEW_INTERVAL_MS = 50;
// How long the panels' values stay held after the last render that used them.
inline constexpr int MATRIX_DATA_CACHE_HOLD_MS = 2000;

enum class MatrixXYTool { SELECT, ADD_POLYGON, ADD_TEXT, ADD_ARROW };
// "select", "add_polygon", "add_text", "add_arrow".
QString to_text(MatrixXYTool tool);

// The panel points of an annotation moved by the pointer's step inside one panel: an
// added difference on a linear axis, the pointer's ratio on a log10 axis (so shapes
// keep their form in decades). None when a point names another panel or would leave
// the panel's current ranges: the step is refused whole.
std::optional<std::vector<AnnotationPoint>> moved_panel_points(const std::vector<AnnotationPoint>& points,
                                                               const RenderedMatrixPanel& panel,
                                                               const MatrixPanelPoint& from,
                                                               const MatrixPanelPoint& to);

// =====================================================================================
// The view

class MatrixXYGraphicsView : public SampleDiagramView, public ViewRegressionHost<MatrixXYGraphicsView> {
    Q_OBJECT

public:
    MatrixXYGraphicsView(std::shared_ptr<Diagram> diagram, QString diagram_type, MatrixXYConfig config,
                         MatrixXYStyle style, QWidget* parent = nullptr);
    ~MatrixXYGraphicsView() override;

    RenderedDiagramPtr redraw() override;
    void reset_view() override { fit_canvas_in_view(); }

    void set_config(MatrixXYConfig config);
    // Only the rings follow a selection change: no render, no scene rebuild.
    void set_selected_sample_ids(const QSet<QString>& sample_ids) override;
    void _invalidate_resize_render_caches();

    // ---- tools and annotation selection ----
    void set_active_tool(MatrixXYTool tool);
    void _add_polygon_point(const Point& scene_point);
    bool finish_polygon();
    void clear_polygon_selection();
    void clear_annotation_selection() override;
    bool delete_selected_annotation();

    // ---- hit tests ----
    // (sample id, panel id of the sample's own position; "" outside every panel).
    std::optional<std::pair<QString, QString>> _hit_sample(const Point& scene_point) const;
    std::optional<QString> _hit_polygon(const Point& scene_point) const;
    std::optional<MatrixPanelPoint> panel_point_at(const Point& scene_point) const;

    const RenderedMatrixXYDiagram* rendered_matrix() const { return _rendered_matrix.get(); }
    // The drawn sample markers as points (made on first use after each redraw).
    const std::vector<RenderPoint>& rendered_sample_points() const;
    // The drawn markers of one sample, one per panel that plots it.
    std::vector<RenderPoint> sample_points(const QString& sample_id) const;
    // Number of selection rings in the scene.
    std::size_t halo_item_count() const;
    // "<name> (<Y> vs <X>)" of the sample marker under a viewport position, or "".
    QString sample_tooltip_at(const QPoint& position) const;
    SampleMarkerLayers& sample_layers() { return _sample_layers; }

    QString diagram_type;
    MatrixXYConfig config;
    MatrixXYStyle style;
    MatrixXYTool active_tool = MatrixXYTool::SELECT;
    std::optional<QString> _pending_panel_id;
    std::vector<MatrixPanelPoint> _pending_points;
    std::optional<MatrixPanelPoint> _polygon_drag_last;
    std::optional<MatrixPanelPoint> _annotation_drag_last;
    // The panels' values for the renders that follow one another (a first show, a zoom
    // or resize); released once renders pause, since they weigh some 30 bytes per
    // sample and panel.
    std::optional<MatrixXYDataCache> _data_cache;
    QTimer* _data_cache_release = nullptr;
    std::optional<std::vector<RenderLegendEntry>> _resize_legend_entries_cache;
    QString _rubber_band_pending_panel_id;
    // Redraws since construction; tests read it.
    int redraw_count = 0;


Q_SIGNALS:
    void sample_panel_clicked(const QString& sample_id, const QString& panel_id, bool toggle);
    void creation_finished();

protected:
    void _emit_deferred_sample_click(const QString& sample_id, bool toggle) override;
    void sample_inputs_changed() override { _invalidate_resize_render_caches(); }
    std::optional<QString> sample_id_at(const QPoint& position) const override;
    bool handle_host_drag(QMouseEvent* event) override;
    bool update_host_hover(const QPoint& position) override;
    bool handle_host_release(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    QString tooltip_at(const QPoint& position) const override { return sample_tooltip_at(position); }
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void iter_visible_sample_scene_points(
        const std::function<void(const QString&, const QPointF&)>& visit) const override;

private:
    template <typename F>
    void _guard(F&& action);
    void _press(QMouseEvent* event);
    void _log_redraw_performance(const RenderedMatrixXYDiagram& rendered, const MatrixRedrawTimings& timings) const;
    void _add_polygon(const RenderPolygon& polygon);
    void _add_pending();
    void _add_text(const RenderText& text);
    bool _drag_annotation(const MatrixPanelPoint& current);
    // A text or arrow just made is selected, and the tool goes back to select (the id is
    // copied: the listeners may change the document).
    void _select_created_annotation(const QString& kind, QString annotation_id);
    bool _drag_polygon(const MatrixPanelPoint& current);
    // The drawn marker under a scene point (nearest first) as a "sample" point.
    std::optional<RenderPoint> _marker_point_at(const QPointF& scene_point) const;
    // Rings around the drawn markers of the selected samples.
    void _update_halos();

    std::shared_ptr<const RenderedMatrixXYDiagram> _rendered_matrix;
    // The markers live in the record as flat records; points are made only when asked.
    mutable std::optional<std::vector<RenderPoint>> _sample_points_cache;
};

// =====================================================================================
// Dialogs

class MatrixPanelSelectionDialog : public QDialog {
    Q_OBJECT

public:
    MatrixPanelSelectionDialog(const QString& diagram_type, const MatrixXYConfig& config, QWidget* parent = nullptr);

    // The ids of the checked entries, top to bottom.
    QStringList selected_panel_ids() const;
    void _selection_changed();
    void _move_current(int offset);
    void _apply_preset(const QStringList& panel_ids);

    std::vector<MatrixPanel> panels;
    QHash<QString, const MatrixPanel*> panel_by_id;
    bool _syncing = false;
    QListWidget* list_widget = nullptr;
    QLabel* status_label = nullptr;
    QDialogButtonBox* buttons = nullptr;
    // The preset buttons in order: "Paneles 1–6", "Paneles 7–12", "Mayores", "Trazas",
    // "Predeterminado".
    std::vector<QPushButton*> preset_buttons;
};

class MatrixPanelSettingsDialog : public QDialog {
    Q_OBJECT

public:
    using LiveApply = std::function<void(const MatrixXYConfig&)>;

    MatrixPanelSettingsDialog(const QString& diagram_type, const MatrixXYConfig& config, QWidget* parent = nullptr,
                              LiveApply live_apply = {});

    // `base` with the panel settings of this dialog: the stored entries it was opened
    // with, replaced by the rows the user changed.
    MatrixXYConfig result_config(const MatrixXYConfig& base) const;

    void _build_rows();
    static QDoubleSpinBox* _range_spin(double value);
    static QSpinBox* _grid_spin(int value);
    void _row_changed(int row);
    MatrixPanelConfig _config_from_row(int row, const MatrixPanel& panel) const;
    void _set_row_enabled(int row);
    void _reset_all_to_auto();
    void _apply_x_range_to_all();
    void _apply_grid_to_all();
    void _accept_if_valid();
    void reject() override;
    bool _row_config_is_valid(const MatrixPanel& panel, const MatrixPanelConfig& config, bool show_dialog = false);
    void _refresh_working_config();
    void _apply_working_config_once();
    void _clear_feedback();
    // The panel settings a configuration handed out carries (see result_config).
    MatrixPanelConfigMap _effective_panel_configs() const;

    QString diagram_type;
    std::vector<MatrixPanel> panels;
    MatrixXYConfig original_config;
    MatrixXYConfig working_config;
    MatrixPanelConfigMap panel_configs;
    LiveApply _live_apply;
    std::optional<MatrixXYConfig> _last_applied_config;
    bool _accepted = false;
    bool _syncing = false;
    QTableWidget* table = nullptr;
    QLabel* feedback_label = nullptr;
    QPushButton* reset_button = nullptr;
    QPushButton* apply_x_range_button = nullptr;
    QPushButton* apply_grid_button = nullptr;
    QDialogButtonBox* button_box = nullptr;

private:
    // What each row showed when the dialog opened, read back from its widgets.
    MatrixPanelConfigMap _opening_rows;
};

// =====================================================================================
// The page

class MatrixXYDiagramWidget : public FamilyDiagramPage<MatrixXYDiagramWidget>,
                              public FamilyPageStyleHost<MatrixXYDiagramWidget, MatrixXYStyle>,
                              public DiagramPageExportActions,
                              public DiagramPageRegressionControls {
    Q_OBJECT

public:
    MatrixXYDiagramWidget(QString diagram_type, QString title, std::shared_ptr<Diagram> diagram = nullptr);

    // DiagramPage
    QString default_diagram_type() const override { return diagram_type; }
    void restore_page_state(const Record& state) override;
    // The panels, iron mode and P2O5 option decide the sample table's context columns.
    std::any table_context_state() const override { return config; }

    // DiagramPageStyleHost
    void set_page_style(const AnyStyle& style) override;
    void refresh_view_after_style_change() override;

    void set_samples(std::vector<SamplePtr> samples) override;
    void update_config();
    void update_scientific_options();
    void sync_scientific_controls();
    void configure_panel_ranges();
    void configure_visible_panels();
    void _preview_panel_config(const MatrixXYConfig& config);
    void update_style();
    // Sets every style control from the diagram style and the page style, signals blocked.
    void sync_style_controls();
    void _sync_render_state();
    void _update_panel_selection_label();
    void _add_polygon_toggled(bool checked);
    void finish_active_tool();
    void clear_polygon_selection() override;
    void clear_annotation_selection() override;
    void _set_polygon_style_target(const std::optional<QString>& annotation_id);
    void _set_point_annotation_style_target(const QString& kind, const std::optional<QString>& annotation_id);

    // What the three exports read and write.
    PageExportTexts export_texts(PageExport kind) const;
    void write_export(PageExport kind, const QString& path) const;


    QString diagram_type;
    QString title;
    std::shared_ptr<Diagram> diagram;
    MatrixXYConfig config;
    MatrixXYStyle style;
    MatrixXYGraphicsView* view = nullptr;
    QActionGroup* tool_group = nullptr;
    QAction* reset_view_action = nullptr;
    QDoubleSpinBox* axis_label_size_spin = nullptr;
    QDoubleSpinBox* axis_number_size_spin = nullptr;
    QDoubleSpinBox* axis_line_width_spin = nullptr;
    QDoubleSpinBox* tick_line_width_spin = nullptr;
    QCheckBox* grid_visible_check = nullptr;
    QDoubleSpinBox* grid_width_spin = nullptr;
    QDoubleSpinBox* field_line_width_spin = nullptr;
    QDoubleSpinBox* field_label_size_spin = nullptr;
    QPushButton* configure_panels_button = nullptr;
    QPushButton* select_panels_button = nullptr;
    QLabel* panel_selection_label = nullptr;
    QLabel* warning_label = nullptr;
    QComboBox* iron_mode_combo = nullptr;
    QCheckBox* missing_p2o5_zero_check = nullptr;
    QPushButton* reset_legend_position_button = nullptr;

    // Runs a panel dialog modally and answers its result; tests replace it.
    std::function<int(QDialog&)> dialog_runner;

Q_SIGNALS:
    void polygon_selected(const std::optional<QString>& annotation_id);

protected:
    void fold_secondary_rows(QFormLayout& form) override;
    void add_state_entries(DiagramStateOptions& options) const override;

private:
    // The constructor's steps: the toolbar, the option controls and their connections,
    // the options form (its group is returned) and the page layout.
    // What every export of the page writes; the current-view export adds the view.
    MatrixXYExportOptions _export_options() const;
    void _build_toolbar();
    void _create_option_controls();
    void _connect_option_controls();
    QGroupBox* _build_options_form();
    void _lay_out(QGroupBox* options_group);
    // The page's common-style controls, for writing them into the style and showing it.
    CommonStyleControls _common_style_controls() const;
    int _run_dialog(QDialog& dialog);

    // Controls the page's type leaves out of the form; owned here.
    std::vector<std::unique_ptr<QWidget>> _unplaced_controls;
};

class HarkerMatrixDiagramWidget : public MatrixXYDiagramWidget {
    Q_OBJECT
public:
    explicit HarkerMatrixDiagramWidget(std::shared_ptr<Diagram> diagram = nullptr);
};

class FennerMatrixDiagramWidget : public MatrixXYDiagramWidget {
    Q_OBJECT
public:
    explicit FennerMatrixDiagramWidget(std::shared_ptr<Diagram> diagram = nullptr);
};

class WhalenMatrixDiagramWidget : public MatrixXYDiagramWidget {
    Q_OBJECT
public:
    explicit WhalenMatrixDiagramWidget(std::shared_ptr<Diagram> diagram = nullptr);
};

class Frost2001MatrixDiagramWidget : public MatrixXYDiagramWidget {
    Q_OBJECT
public:
    explicit Frost2001MatrixDiagramWidget(std::shared_ptr<Diagram> diagram = nullptr);
};

class FrostFrost2008MatrixDiagramWidget : public MatrixXYDiagramWidget {
    Q_OBJECT
public:
    explicit FrostFrost2008MatrixDiagramWidget(std::shared_ptr<Diagram> diagram = nullptr);
};

class Pearce1984GraniteMatrixDiagramWidget : public MatrixXYDiagramWidget {
    Q_OBJECT
public:
    explicit Pearce1984GraniteMatrixDiagramWidget(std::shared_ptr<Diagram> diagram = nullptr);
};

}  // namespace varonite

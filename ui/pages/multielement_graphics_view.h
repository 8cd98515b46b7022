#pragma once
// The REE and spider pages: the interactive multi-element view (tools, selection,
// polygon, text and arrow drawing anchored to (element, value) pairs), the page around
// it (toolbar, options, style panels, exports), the two concrete pages and the spider
// elements dialog. The renderer computes every position; the view draws the record.

#include "core/diagram/diagram.h"
#include "core/sample.h"
#include "core/symbols.h"
#include "diagrams/multielement_export.h"
#include "diagrams/multielement_rendering.h"
#include "ui/pages/diagram_page_style_host.h"
#include "ui/pages/family_page_style_host.h"
#include "ui/pages/diagram_page.h"
#include "ui/pages/family_diagram_page.h"
#include "ui/views/diagram_style_context_menu.h"
#include "ui/views/diagram_view_items.h"
#include "ui/views/annotation_tool_view.h"
#include "ui/views/diagram_tool_view.h"
#include "ui/views/resizable_diagram_view.h"

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class QComboBox;
class QDialogButtonBox;
class QFormLayout;
class QGraphicsItem;
class QGraphicsLineItem;
class QGraphicsPathItem;
class QPainterPath;
class QGraphicsTextItem;
class QListWidget;
class QResizeEvent;
class QShowEvent;
class QScrollArea;

namespace varonite {

class MultielementSampleLinesItem;
class SampleBatchItem;
struct PerformanceDetail;

// Pick distance for sample lines, in viewport pixels.
inline constexpr double SAMPLE_HIT_TOLERANCE_PX = 10.0;

inline const QString MULTIELEMENT_RANGE_MESSAGE = QStringLiteral("Manual Y range must be positive and increasing.");

// What a page hands its renderer and writers beyond the style: the spider's element
// selection, held once and shared by the page, its view and its exports.
struct MultielementPageOptions {
    std::shared_ptr<const SpiderConfig> config{};
};

using MultielementSvgExporter = void (*)(const QString&, const MultielementExportOptions&);
using MultielementPdfExporter = void (*)(const QString&, const MultielementExportOptions&);

class MultielementGraphicsView : public AnnotationToolView<MultielementGraphicsView>,
                                 public SampleToolState<ActiveDiagramTool, MultielementDataPoint> {
    Q_OBJECT

public:
    MultielementGraphicsView(std::shared_ptr<Diagram> diagram, const MultielementStyle& style,
                             MultielementRenderer renderer, MultielementPageOptions renderer_options = {},
                             QWidget* parent = nullptr);
    ~MultielementGraphicsView() override;

    // Renders first; only a successful render replaces the scene, the record and the
    // hit-test lists. A failure is reported and the previous picture stays. A manual
    // range that cannot be drawn is drawn with the automatic range instead and noted
    // in range_fallback.
    RenderedDiagramPtr redraw() override;
    void reset_view() override { fit_canvas_in_view(); }

    void set_style(const MultielementStyle& style);
    void set_renderer_options(MultielementPageOptions options);
    void set_active_tool(ActiveDiagramTool tool);

    bool finish_pending_polygon();

    std::optional<RenderPoint> _sample_point_at(const QPoint& position) const override;
    // The sample under the position: its marker first, else the nearest of its lines
    // within SAMPLE_HIT_TOLERANCE_PX (ties go to the smaller sample id).
    SamplePtr _sample_at(const QPoint& position) const;
    // The sample line within the pick tolerance of the position, nearest first.
    std::optional<RenderPolyline> _sample_line_at(const QPoint& position) const;
    // Shortest scene distance from the point to the line; infinity below two points.
    static double _distance_to_polyline(const Point& point, const RenderPolyline& line);
    static double _distance_to_polyline(const Point& point, const LinePoints& line);
    // The sample lines of the shown record in render order, as full items made when asked.
    std::size_t sample_line_count() const;
    RenderPolyline sample_line(std::size_t index) const;
    // The (element, value) under the position, from the last rendering.
    std::optional<MultielementDataPoint> _data_point_at(const QPoint& position, bool require_inside) const;
    const RenderedMultielementDiagram* rendered_multielement() const { return rendered_as<RenderedMultielementDiagram>(); }
    // The sample markers as drawn and picked (no tooltips), made from the shown record
    // when asked: the view keeps no point record per marker of its own.
    std::vector<RenderPoint> drawn_sample_points() const;
    void iter_visible_sample_scene_points(
        const std::function<void(const QString&, const QPointF&)>& visit) const override;

    MultielementStyle style;
    MultielementRenderer renderer = nullptr;
    MultielementPageOptions renderer_options;
    // True when the last drawing replaced a manual range that cannot be drawn.
    bool range_fallback = false;

    // Live only during a resize drag: the normalised series and the legend entries are
    // made once per drag, not once per preview step.
    std::optional<MultielementSeriesCache> _resize_series_cache;
    std::optional<std::vector<RenderLegendEntry>> _resize_legend_entries_cache;
    MultielementSeriesCache _build_resize_series_cache() const;
    void _invalidate_resize_render_caches();

    // What a resize preview step did: moved the existing items, or why it rebuilt.
    struct ResizeUpdateOutcome {
        bool updated = false;
        QString fallback_reason;
        double signature_validation_seconds = 0.0;
        double line_update_seconds = 0.0;
        double polygon_update_seconds = 0.0;
        double path_update_seconds = 0.0;
        double marker_update_seconds = 0.0;
        double text_update_seconds = 0.0;
        double batched_sample_update_seconds = 0.0;
        double halo_update_seconds = 0.0;
        double handle_update_seconds = 0.0;
        int reused_items = 0;
    };
    // The stretches and item counts of one full rebuild, for the timing record.
    struct RebuildTimings {
        double scene_clear_seconds = 0.0;
        double index_seconds = 0.0;
        double scene_rect_seconds = 0.0;
        double background_seconds = 0.0;
        double item_creation_seconds = 0.0;
        double line_seconds = 0.0;
        double polygon_seconds = 0.0;
        double polyline_seconds = 0.0;
        double point_seconds = 0.0;
        double batched_seconds = 0.0;
        double text_seconds = 0.0;
        double halo_seconds = 0.0;
        long long line_items = 0;
        long long polygon_items = 0;
        long long polyline_items = 0;
        long long point_items = 0;
        long long text_items = 0;
        long long batched_items = 0;  // sample lines and markers handed to the batched item
    };
    // A digest of everything a resize cannot change (kinds, styles, counts, the
    // selection, the pending polygon), never a position: equal signatures mean the
    // scene items still pair one to one with the new record.
    std::string _resize_incremental_signature(const RenderedMultielementDiagram& rendered) const;
    // The view's part of a signature: what is selected and how many vertices the
    // pending polygon has.
    struct SignatureState {
        std::optional<QString> selected_polygon_id;
        std::optional<QString> selected_annotation_id;
        std::size_t pending_polygon_vertices = 0;
    };
    SignatureState _signature_state() const;
    std::string _resize_incremental_signature(const RenderedMultielementDiagram& rendered,
                                              const SignatureState& state) const;
    // The signature of the last full rebuild, worked out when a resize step first asks
    // for it from that rebuild's record and view state: hashing a hundred thousand
    // samples' looks at every rebuild would slow each one for a drag that may never
    // come. None once that record is gone.
    const std::optional<std::string>& _scene_signature();
    // Moves and reshapes the items of the last full rebuild for the new record. On a
    // fallback nothing has been changed and the caller rebuilds the scene.
    ResizeUpdateOutcome _try_resize_incremental_update(const std::shared_ptr<RenderedMultielementDiagram>& record);
    // The reason the last redraw took, "none" after an in-place update.
    QString last_redraw_route_reason;


protected:
    bool handle_tool_press(QMouseEvent* event) override;
    bool handle_host_press(QMouseEvent* event) override;
    std::optional<QString> sample_id_at(const QPoint& position) const override;
    bool handle_host_background_press(QMouseEvent* event) override;
    bool handle_host_drag(QMouseEvent* event) override;
    QString tooltip_at(const QPoint& position) const override;
    bool show_selection_halos() override;
    void sample_inputs_changed() override { _invalidate_resize_render_caches(); }

private:
    // What one redraw found out, for its timing record.
    struct RedrawReport {
        std::chrono::steady_clock::time_point started{};
        bool preview = false;
        bool fell_back = false;
        double render_seconds = 0.0;
        double signature_seconds = 0.0;
        double viewport_seconds = 0.0;
        qsizetype previous_items = 0;
    };
    RenderedMultielementDiagram _render(bool& fell_back, bool preview) const;
    // The new record (the resize caches made or dropped first); none after a failure,
    // which has been reported.
    std::shared_ptr<RenderedMultielementDiagram> _render_for_redraw(RedrawReport& report);
    // A resize step that moves the existing items; false when the scene must be rebuilt.
    bool _update_in_place(const std::shared_ptr<RenderedMultielementDiagram>& record, RedrawReport& report);
    void _add_common_details(std::vector<PerformanceDetail>& out, const RenderedMultielementDiagram& record,
                             const RedrawReport& report) const;
    void _add_view_details(std::vector<PerformanceDetail>& out, const RedrawReport& report) const;
    void _log_resize_update(const RenderedMultielementDiagram& record, const ResizeUpdateOutcome& outcome,
                            double incremental_seconds, const RedrawReport& report) const;
    void _log_full_rebuild(const RenderedMultielementDiagram& record, const RebuildTimings& timings,
                           const RedrawReport& report) const;
    void _show_record(const std::shared_ptr<RenderedMultielementDiagram>& record, RebuildTimings* timings = nullptr);
    // Makes the record the view's own and rebuilds the hit and halo indexes from it.
    void _store_rendered_indexes(const std::shared_ptr<RenderedMultielementDiagram>& record);
    // Hands the shown record's sample markers to the batched layer by position and
    // look; the layer keeps its cached stamps when they did not change.
    void _place_sample_markers(const Rect& canvas);
    // How many sample markers the shown record draws: its flat markers, then any
    // "sample" point listed among its points.
    std::size_t _drawn_sample_point_count() const;
    // Drawn marker `index` (in that order) without its tooltip.
    RenderPoint _drawn_sample_point(std::size_t index) const;
    QList<QGraphicsItem*> _add_annotation_line(const RenderPolyline& polyline);
    void _update_selection_halos();
    QGraphicsTextItem* _add_text(const RenderText& text);
    QList<QGraphicsItem*> _add_polygon(const RenderPolygon& polygon);
    // Hands the record's flat sample lines to their layer and puts it in the scene.
    void _place_sample_lines(const std::shared_ptr<RenderedMultielementDiagram>& record);
    void _add_pending_polygon();

    SampleBatchItem* _sample_batch_item = nullptr;
    MultielementSampleLinesItem* _sample_lines_item = nullptr;
    SampleBatchItem* _halo_batch_item = nullptr;
    // "sample" points the shown record lists among its points (drawn after its flat
    // markers); the flat markers themselves are read from the record.
    std::vector<const RenderPoint*> _listed_sample_points;

    // The items of the last full rebuild, paired by position with the record's lists;
    // an in-place resize update reshapes them.
    std::optional<std::string> _incremental_scene_signature;
    std::weak_ptr<const RenderedMultielementDiagram> _incremental_scene_record;
    SignatureState _incremental_scene_state;
    std::vector<QGraphicsLineItem*> _incremental_line_items;
    std::vector<QList<QGraphicsItem*>> _incremental_polygon_items;
    std::vector<QList<QGraphicsItem*>> _incremental_polyline_items;
    std::vector<QList<QGraphicsItem*>> _incremental_point_items;
    std::vector<QGraphicsTextItem*> _incremental_text_items;
    QGraphicsItem* _incremental_resize_handle_item = nullptr;
    void _reset_incremental_scene_items();
};

class MultielementDiagramWidget : public FamilyDiagramPage<MultielementDiagramWidget>,
                                  public FamilyPageStyleHost<MultielementDiagramWidget, MultielementStyle>,
                                  public DiagramPageExportActions {
    Q_OBJECT

public:
    MultielementDiagramWidget(const QString& diagram_type, const QString& title, MultielementRenderer renderer,
                              MultielementSvgExporter svg_exporter, MultielementPdfExporter pdf_exporter,
                              MultielementPageOptions options = {}, QWidget* parent = nullptr);

    // DiagramPage
    QString default_diagram_type() const override { return QStringLiteral("REE_CHONDRITE"); }
    void restore_page_state(const Record& state) override;

    // DiagramPageStyleHost
    void refresh_view_after_style_change() override;


    // Builds both styles from the controls and redraws; a manual range that is not
    // increasing is refused with a message and changes nothing.
    void update_style();
    void _update_range_enabled();
    void _sync_diagnostics();
    // Sets every option control from the styles, without writing back.
    void sync_controls_from_style();

    void set_samples(std::vector<SamplePtr> samples) override;
    void set_group_styles(GroupStyleMap group_styles) override;
    void clear_polygon_selection() override;
    void clear_annotation_selection() override;
    // The polygon panel shows the polygon of the id the view announced.
    void sync_polygon_style_controls(const std::optional<QString>& annotation_id);

    // What the three exports read and write; the current view is the page's own.
    PageExportTexts export_texts(PageExport kind) const;
    void write_export(PageExport kind, const QString& path) const;
    void export_current_view_svg() override;

    QString title;
    std::shared_ptr<Diagram> diagram;
    MultielementStyle style;
    MultielementPageOptions options;
    MultielementSvgExporter svg_exporter = nullptr;
    MultielementPdfExporter pdf_exporter = nullptr;
    MultielementGraphicsView* view = nullptr;

    QAction* reset_view_action = nullptr;

    QDoubleSpinBox* line_width_spin = nullptr;
    QDoubleSpinBox* axis_line_width_spin = nullptr;
    QDoubleSpinBox* tick_line_width_spin = nullptr;
    // The tick direction is the host's tick_direction_combo, and the minor-ticks box its
    // minor_ticks_check: the page builds them, so the window's shared tick rows add
    // only the full-frame box beside them, and each control has one saved field.
    QDoubleSpinBox* grid_line_width_spin = nullptr;
    QCheckBox* show_markers_check = nullptr;
    QCheckBox* show_lines_check = nullptr;
    QCheckBox* show_log_minor_ticks_check = nullptr;
    QCheckBox* connect_across_missing_check = nullptr;
    QCheckBox* auto_y_check = nullptr;
    QDoubleSpinBox* y_min_spin = nullptr;
    QDoubleSpinBox* y_max_spin = nullptr;
    QDoubleSpinBox* y_axis_title_size_spin = nullptr;
    QDoubleSpinBox* x_element_label_size_spin = nullptr;
    QDoubleSpinBox* element_label_row_spacing_spin = nullptr;
    QDoubleSpinBox* y_number_size_spin = nullptr;
    QPushButton* reset_axis_title_positions_button = nullptr;
    QPushButton* reset_legend_position_button = nullptr;
    QLabel* warning_label = nullptr;
    QScrollArea* options_scroll = nullptr;

protected:
    MultielementExportOptions _export_options() const;
    void fold_secondary_rows(QFormLayout& form) override;

private:
    // The constructor's steps, in order.
    void _build_toolbar();
    void _build_controls();
    void _build_options_panel();
    void _connect_controls();

    bool _syncing = false;
};

class ReeDiagramWidget : public MultielementDiagramWidget {
    Q_OBJECT

public:
    explicit ReeDiagramWidget(QWidget* parent = nullptr);

    bool plots_normalized_values() const override { return true; }
};

class SpiderDiagramWidget : public MultielementDiagramWidget {
    Q_OBJECT

public:
    explicit SpiderDiagramWidget(QWidget* parent = nullptr);

    QString default_diagram_type() const override { return QStringLiteral("SPIDER_PRIMITIVE_MANTLE"); }
    bool plots_normalized_values() const override { return true; }
    std::any table_context_state() const override { return config(); }
    void restore_page_state(const Record& state) override;

    const SpiderConfig& config() const { return *options.config; }
    // Replaces the selection everywhere it is held (page, view, exports) and redraws.
    void set_config(const SpiderConfig& config);
    void configure_elements();

    QPushButton* configure_elements_button = nullptr;
    // Tests answer the dialog here; none runs it modally.
    std::function<int(class SpiderElementsDialog&)> dialog_runner;

Q_SIGNALS:
protected:
    void add_state_entries(DiagramStateOptions& options) const override;

};

class SpiderElementsDialog : public QDialog {
    Q_OBJECT

public:
    explicit SpiderElementsDialog(const SpiderConfig& config, QWidget* parent = nullptr);

    SpiderConfig config() const;
    void _populate(const QStringList& order, const QSet<QString>& visible);
    void _move_current(int delta);
    void _select_all();
    void _reset_default();
    QStringList _visible() const;
    void _update_validity();

    QListWidget* element_list = nullptr;
    QLabel* validation_label = nullptr;
    QDialogButtonBox* buttons = nullptr;
    QPushButton* move_up_button = nullptr;
    QPushButton* move_down_button = nullptr;
    QPushButton* select_all_button = nullptr;
    QPushButton* reset_default_button = nullptr;
};

}  // namespace varonite

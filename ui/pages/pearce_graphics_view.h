#pragma once
// The Pearce Th/Yb versus Nb/Yb page: its interactive view (tools, selection, polygon,
// text and arrow drawing in log space, draggable template labels), the template labels
// panel and the page around them (toolbar, options, style panels, guide image,
// regression lines, exports). The page owns the controls and the document; the view
// draws the rendered record; the renderer computes every position.

#include "core/diagram/diagram.h"
#include "core/sample.h"
#include "core/symbols.h"
#include "diagrams/pearce_rendering.h"
#include "ui/pages/diagram_page_style_host.h"
#include "ui/pages/family_page_style_host.h"
#include "ui/pages/diagram_page.h"
#include "ui/pages/family_diagram_page.h"
#include "ui/views/diagram_style_context_menu.h"
#include "ui/views/diagram_view_items.h"
#include "ui/views/linear_regression_controls.h"
#include "ui/views/annotation_tool_view.h"
#include "ui/views/diagram_tool_view.h"
#include "ui/views/resizable_diagram_view.h"
#include "ui/views/sample_marker_layers.h"

#include <QGroupBox>
#include <QHash>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

class QFormLayout;
class QGraphicsItem;
class QGraphicsTextItem;
class QLineEdit;
class QScrollArea;

namespace varonite {

struct PearceExportOptions;

class CalibratedTemplateImagePanel;

inline const QString PEARCE_TEMPLATE_LABEL_TOOLTIP = QStringLiteral("Pearce template label: drag to move");
// The polygon being drawn on this page is blue, unlike the other families' draft colour.
inline const QString PEARCE_DRAFT_POLYGON_COLOR = QStringLiteral("#2563eb");
// The text colour of the selected template label.
inline const QString PEARCE_SELECTED_LABEL_COLOR = QStringLiteral("#2563eb");
inline const QString PEARCE_OMITTED_NONE = QStringLiteral("0 sample(s) omitted from Pearce");

class PearceGraphicsView : public AnnotationToolView<PearceGraphicsView>,
                           public SampleToolState<ActiveDiagramTool, Point>,
                           public ViewRegressionHost<PearceGraphicsView> {
    Q_OBJECT

public:
    PearceGraphicsView(std::shared_ptr<Diagram> diagram, const PearceStyle& style, QWidget* parent = nullptr);
    ~PearceGraphicsView() override;

    // Renders first; only a successful render replaces the scene, the record and the
    // hit-test lists. A failure is reported and the previous picture stays.
    RenderedDiagramPtr redraw() override;
    void reset_view() override { fit_canvas_in_view(); }

    // ---- state setters ----
    void set_style(const PearceStyle& style);
    void set_active_tool(ActiveDiagramTool tool);

    // ---- selection and editing ----
    // Also lets go of a selected template label.
    void clear_annotation_selection() override;
    void clear_template_label_selection();
    void select_annotation(const QString& kind, const QString& annotation_id);
    void select_polygon(const std::optional<QString>& annotation_id);
    bool finish_pending_polygon();

    // ---- hit tests ----
    // The data point (Nb/Yb, Th/Yb) under the position; with require_inside, none
    // outside the plot area or the domain. None before the first render.
    std::optional<Point> _data_point_at(const QPoint& position, bool require_inside) const;
    std::optional<QString> _template_label_key_at(const QPoint& position) const;

    const RenderedPearceDiagram* rendered_pearce() const { return rendered_as<RenderedPearceDiagram>(); }


    PearceStyle style;
    std::optional<QString> selected_template_label_key;
    // The polygon drag's last point is in log space: (log10 Nb/Yb, log10 Th/Yb).
    std::optional<Point>& _polygon_drag_last_log = _polygon_drag_last;  // (log10 Nb/Yb, log10 Th/Yb)
    bool _template_label_dragging = false;
    QHash<const QGraphicsItem*, QString> _template_label_items;

    // Tests replace the renderer to make it fail; none renders the diagram.
    std::function<RenderedPearceDiagram()> render_override;

Q_SIGNALS:
    void template_labels_changed(const varonite::PearceTemplateLabels& labels);

protected:
    bool handle_tool_press(QMouseEvent* event) override;
    bool handle_host_press(QMouseEvent* event) override;
    bool handle_host_background_press(QMouseEvent* event) override;
    bool handle_host_drag(QMouseEvent* event) override;
    bool handle_host_release(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    QString tooltip_at(const QPoint& position) const override;

private:
    void _show_record(const std::shared_ptr<RenderedPearceDiagram>& record);
    QGraphicsTextItem* _add_text(const RenderText& text);
    void _add_polygon(const RenderPolygon& polygon);
    void _add_polyline(const RenderPolyline& polyline);
    void _add_pending_polygon();
    bool _drag_template_label(const QPoint& position);
    bool _drag_polygon(const QPoint& position);
};

// The editor of the five template labels: text, size and visibility per label, and a
// reset to the default. Positions are dragged in the view.
class PearceLabelsPanel : public QGroupBox {
    Q_OBJECT

public:
    explicit PearceLabelsPanel(PearceTemplateLabels labels, QWidget* parent = nullptr);

    const PearceTemplateLabels& labels() const { return _labels; }
    // Shows the sequence without announcing it.
    void set_labels(const PearceTemplateLabels& labels);
    void _update_text(const QString& key);
    void _update_label(const QString& key, const PearceLabelChanges& changes);
    // Back to the default label, always announced.
    void reset_label(const QString& key);

    struct Controls {
        QLineEdit* text = nullptr;
        QDoubleSpinBox* font_size = nullptr;
        QCheckBox* visible = nullptr;
    };
    std::map<QString, Controls> _controls;

Q_SIGNALS:
    void labels_changed(const varonite::PearceTemplateLabels& labels);

private:
    PearceTemplateLabels _labels;
};

class PearceDiagramWidget : public FamilyDiagramPage<PearceDiagramWidget>,
                            public FamilyPageStyleHost<PearceDiagramWidget, PearceStyle>,
                            public DiagramPageExportActions,
                            public DiagramPageRegressionControls {
    Q_OBJECT

public:
    explicit PearceDiagramWidget(std::shared_ptr<Diagram> diagram = nullptr, QWidget* parent = nullptr);

    // DiagramPage
    QString default_diagram_type() const override { return QStringLiteral("PEARCE_NB_YB_TH_YB"); }
    void restore_page_state(const Record& state) override;

    // DiagramPageStyleHost
    void refresh_view_after_style_change() override;

    // Writes the control that changed (every control when called directly) into the
    // two styles, then redraws and refreshes the warning.
    void update_style();
    void set_template_labels(const PearceTemplateLabels& labels);
    // Sets every option control and the labels panel from the styles, without writing back.
    void sync_controls_from_style();

    void set_samples(std::vector<SamplePtr> samples) override;
    void _update_warning();
    void clear_polygon_selection() override;
    // A selected polygon with an empty id stands for none.
    PolygonAnnotation* selected_polygon_annotation() const;

    // What the three exports read and write.
    PageExportTexts export_texts(PageExport kind) const;
    void write_export(PageExport kind, const QString& path) const;

    std::shared_ptr<Diagram> diagram;
    PearceStyle style;
    PearceGraphicsView* view = nullptr;
    QAction* reset_view_action = nullptr;
    QCheckBox* show_morb_oib_check = nullptr;
    QCheckBox* show_volcanic_arc_check = nullptr;
    QCheckBox* show_references_check = nullptr;
    QDoubleSpinBox* axis_title_size_spin = nullptr;
    QDoubleSpinBox* axis_number_size_spin = nullptr;
    QDoubleSpinBox* axis_line_width_spin = nullptr;
    QDoubleSpinBox* tick_line_width_spin = nullptr;
    QDoubleSpinBox* grid_line_width_spin = nullptr;
    QDoubleSpinBox* field_line_width_spin = nullptr;
    QLabel* warning_label = nullptr;
    CalibratedTemplateImagePanel* template_image_panel = nullptr;
    PearceLabelsPanel* labels_panel = nullptr;
    QPushButton* reset_axis_title_positions_button = nullptr;
    QPushButton* reset_legend_position_button = nullptr;
    QScrollArea* options_scroll = nullptr;

protected:
    void fold_secondary_rows(QFormLayout& form) override;

private:
    void _update_style_from(QObject* changed);
    // What every export of the page writes; the current-view export adds the view.
    PearceExportOptions _export_options() const;

    bool _syncing = false;
};

}  // namespace varonite

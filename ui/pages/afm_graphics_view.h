#pragma once
// The ternary diagram page and its scene view: the AFM page as it stands, and the
// base that the Piper, Stiff, QAPF and QFR pages and views extend.
//
// Two-phase construction. The base page and view call operations that subclasses
// replace (redraw, field_label_role, the label offset hooks, update_style, the
// warning label), and a C++ constructor would only reach the base versions. So the
// constructors only build members and widgets, taking every piece of subclass
// configuration as constructor arguments; one initialize() step, run once the
// most-derived object is complete, renders, fits, fills the controls and connects
// them. make_afm_page<Page>(...) and make_afm_view<View>(...) do both steps; a page
// initializes its own view.
//
// Styles. The page and view hold their style as a TernaryStyle: the record of the
// page's own kind (an AfmStyle, or a Piper style derived from it) shared and
// immutable. A control change writes only its own field into a changed copy made by
// the kind's field table, so a Piper style stays a Piper style, and the DiagramStyle
// stays the diagram's one shared object.

#include "core/diagram/diagram.h"
#include "core/ordered_map.h"
#include "core/sample.h"
#include "core/symbols.h"
#include "diagrams/afm_rendering.h"
#include "ui/pages/diagram_page_style_host.h"
#include "ui/pages/diagram_page.h"
#include "ui/pages/family_diagram_page.h"
#include "ui/views/diagram_style_context_menu.h"
#include "ui/views/diagram_view_items.h"
#include "ui/views/diagram_tool_view.h"
#include "ui/views/field_label_drag.h"
#include "ui/views/resizable_diagram_view.h"
#include "ui/views/sample_diagram_view.h"
#include "ui/views/sample_marker_layers.h"

#include <QSet>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QFormLayout;
class QGraphicsTextItem;
class QGroupBox;
class QMenu;

namespace varonite {

class MarkerColorComboBox;

inline const QString AFM_FIELD_LABEL_DRAG_TOOLTIP = QStringLiteral("Drag field label");

// Point size of a text item: the rendered size rounded half to even, at least 1.
int afm_text_point_size(double font_size);

class AfmGraphicsView : public SampleDiagramView,
                        public SampleToolState<ActiveDiagramTool, TernaryPoint>,
                        public FieldLabelDrag::Host {
    Q_OBJECT

public:
    // Builds members and the scene only; call initialize() before use.
    AfmGraphicsView(std::shared_ptr<Diagram> diagram, TernaryStyle style, QWidget* parent = nullptr);

    // Second phase: renders, fits the canvas and renders at the fitted scale. Runs
    // once; later calls do nothing.
    void initialize();
    bool is_initialized() const { return _initialized; }

    // Renders the diagram and rebuilds the scene from the new record. The render
    // comes first: when it fails, the error is reported and the scene, the record,
    // the hit-test lists and the registries stay as they were.
    RenderedDiagramPtr redraw() override;
    void reset_view() override;

    // The role of the rendered texts this view drags as field labels.
    virtual QString field_label_role() const { return AFM_FIELD_LABEL_ROLE; }

    // ---- state setters ----
    void set_style(TernaryStyle style);
    void set_active_tool(ActiveDiagramTool tool);

    // ---- selection and deletion ----
    void clear_polygon_selection();
    void clear_annotation_selection() override;
    void select_annotation(const QString& kind, const QString& annotation_id);
    void select_polygon(const std::optional<QString>& annotation_id);
    bool finish_polygon_creation();
    void cancel_polygon_creation();
    bool delete_selected_polygon();
    bool delete_selected_annotation();

    // ---- field labels (registered with the core as they are drawn) ----
    std::optional<QString> field_label_key_at(const QPoint& position) const override;
    std::optional<RenderText> rendered_field_label(const QString& key) const override;
    void move_field_label(const QString& key, const RenderText& text, Point desired) override;
    void reset_afm_field_label_positions();
    // Where a drag stores a label's offset; subclasses with their own offset map replace both.
    virtual void _set_field_label_position(DiagramStyle& style, const QString& key, Point default_position,
                                           Point desired_position, const Rect& canvas_bounds);
    virtual void _reset_field_label_offsets(DiagramStyle& style);

    // ---- hit tests ----
    std::optional<TernaryPoint> _ternary_at(const QPoint& position) const;

    // The last AFM record; null before the first render and for views whose renderer
    // makes another kind of record.
    const RenderedAfmDiagram* rendered_afm() const { return rendered_as<RenderedAfmDiagram>(); }

    TernaryStyle style;
    // The core's registry of the drawn field labels, by the name the family gives it.
    OrderedMap<QString, Rect>& _afm_field_label_bounds = _field_label_bounds;

protected:
    // The renderer call of redraw(); subclasses with their own renderer replace it.
    virtual RenderedDiagramPtr render_record();
    // Whether the picture changes with the view's scale. The ternary renderers scale
    // their texts for the view only for an export of the current view, so a refit
    // on show or resize keeps the drawn record; a family whose layout follows the
    // scale says so and is drawn again.
    virtual bool picture_follows_view_scale() const { return false; }
    // The style as the family's own record. A style of another kind keeps its ternary
    // fields in `fallback`, whose family fields stay at their defaults.
    template <class FamilyStyle>
    const FamilyStyle* family_style(FamilyStyle& fallback) const
    {
        if (const FamilyStyle* own = style.template as<FamilyStyle>()) return own;
        static_cast<AfmStyle&>(fallback) = style.base();
        return &fallback;
    }
    // Rebuilds the scene from a record that rendered successfully.
    void show_record(RenderedDiagramPtr record);
    // The triangle corners (A, F, M) of the last record, for placing ternary input.
    virtual std::optional<std::array<Point, 3>> rendered_triangle() const;

    QGraphicsTextItem* _add_text(const RenderText& text);
    void _add_polygon(const RenderPolygon& polygon);
    void _add_polylines(const std::vector<RenderPolyline>& polylines);
    void _add_polyline(const RenderPolyline& polyline);
    void _add_pending_polygon();
    void _add_point(const RenderPoint& point);
    void _add_selection_ring(const RenderPoint& point);

    bool handle_tool_press(QMouseEvent* event) override;
    bool handle_host_press(QMouseEvent* event) override;
    bool handle_host_background_press(QMouseEvent* event) override;
    bool handle_host_drag(QMouseEvent* event) override;
    bool handle_host_release(QMouseEvent* event) override;
    bool releases_host_first() const override { return true; }
    QString tooltip_at(const QPoint& position) const override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Fitting on show and resize starts once the view is initialized.
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool _initialized = false;
};

using AfmViewFactory = std::function<AfmGraphicsView*(std::shared_ptr<Diagram>, TernaryStyle)>;

// What a page is built from: none gives a new AFM document, an AfmStyle over its
// diagram style, and an AfmGraphicsView.
struct AfmPageOptions {
    std::shared_ptr<Diagram> diagram{};
    std::optional<TernaryStyle> initial_style{};
    AfmViewFactory view_factory{};
    QString toolbar_name = QStringLiteral("AFM");
    QString options_name = QStringLiteral("AFM Options");
};

// The ternary diagram page. Subclass pages pass their own diagram, style, view
// factory and titles to the constructor, replace the virtual hooks, and are made with
// make_afm_page.
class AfmDiagramWidget : public FamilyDiagramPage<AfmDiagramWidget>,
                         public DiagramPageStyleHost,
                         public DiagramPageExportActions {
    Q_OBJECT

public:
    using Options = AfmPageOptions;

    // Builds the document, view, toolbar, controls and layout; call initialize().
    explicit AfmDiagramWidget(Options options = {}, QWidget* parent = nullptr);

    // DiagramPage
    QString default_diagram_type() const override { return QStringLiteral("AFM"); }
    // The AFM family keeps its own tick rows.
    bool offers(PageControl control) const override { return control != PageControl::SharedTickRows; }
    void restore_page_state(const Record& state) override;

    // Second phase: hides the base controls the page does not offer, initializes the
    // view, shows the style in the controls, then connects them. Runs once.
    void initialize();
    bool is_initialized() const { return _initialized; }

    // A control changed: writes that control's field only (into a changed copy of the
    // style, or into the diagram style), hands the style to the view and refreshes
    // the warning label. Subclasses handle their own controls and pass the others on.
    virtual void update_style(QObject* changed);
    // Sets every control from the style without writing anything back.
    virtual void sync_controls_from_style();
    void set_samples(std::vector<SamplePtr> samples) override;
    virtual void _sync_warning_label();
    // What the three exports read and write.
    PageExportTexts export_texts(PageExport kind) const;
    void write_export(PageExport kind, const QString& path) const;

    void clear_polygon_selection() override;
    // Unchecks the polygon action with its toggle handler running.
    void finish_add_polygon_mode();
    void sync_point_annotation_style_controls(const QString& kind, const std::optional<QString>& annotation_id);

    // DiagramPageStyleHost
    Diagram* page_diagram() const override { return diagram.get(); }
    AnyStyle page_style() const override { return style.any(); }
    void set_page_style(const AnyStyle& style) override;
    bool has_diagram_view() const override { return view != nullptr; }
    void set_style_clipboard_callbacks(const DiagramStyleClipboardCallbacks& callbacks) override;
    void refresh_view_after_style_change() override;
    void redraw_view() override;
    void fold_secondary_options() override;

    std::shared_ptr<Diagram> diagram;
    TernaryStyle style;
    AfmGraphicsView* view = nullptr;
    QAction* reset_view_action = nullptr;
    QCheckBox* show_line_check = nullptr;
    QCheckBox* plot_subalkaline_only_check = nullptr;
    MarkerColorComboBox* line_color_combo = nullptr;
    QDoubleSpinBox* line_width_spin = nullptr;
    QDoubleSpinBox* field_line_width_spin = nullptr;
    QDoubleSpinBox* field_label_size_spin = nullptr;
    QDoubleSpinBox* side_tick_length_spin = nullptr;
    QDoubleSpinBox* side_tick_width_spin = nullptr;
    QDoubleSpinBox* side_tick_spacing_spin = nullptr;
    QDoubleSpinBox* axis_title_size_spin = nullptr;
    QLabel* warning_label = nullptr;
    QGroupBox* options_group = nullptr;
    QPushButton* reset_afm_field_label_positions_button = nullptr;
    QPushButton* reset_legend_position_button = nullptr;
    QPushButton* reset_axis_title_positions_button = nullptr;

protected:
    // Every style control, for connecting and signal blocking; subclasses append theirs.
    virtual QList<QWidget*> style_controls() const;
    // One export of a page built on this one, with its own texts and writer.
    void _export(const QString& caption, const QString& file_name, const QString& filter, const QString& extension,
                 const QString& success_message, const std::function<void(const QString&)>& write);
    void set_style_quietly(TernaryStyle new_style);
    // The diagram style the page's style shares (the diagram's own when it has none).
    DiagramStyle& common_style() const;

private:
    // Hides what the page says it does not offer (after a page built on this one has
    // inserted its own rows: a form that hides rows first lays out rows inserted
    // above them with too little height).
    void _hide_controls_not_offered();
    void _connect_style_control(QWidget* control);

    bool _initialized = false;
    bool _syncing = false;
    bool _secondary_options_folded = false;
};

template <typename View, typename... Args>
View* make_afm_view(Args&&... args)
{
    auto* view = new View(std::forward<Args>(args)...);
    view->initialize();
    return view;
}

template <typename Page = AfmDiagramWidget, typename... Args>
Page* make_afm_page(Args&&... args)
{
    auto* page = new Page(std::forward<Args>(args)...);
    page->initialize();
    return page;
}

}  // namespace varonite

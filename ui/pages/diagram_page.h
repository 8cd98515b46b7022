#pragma once
// What the main window knows of a diagram page: every family's page (TAS, AFM and the
// pages built on it, Pearce, generic XY, multielement, matrix XY, custom template)
// derives from DiagramPage, and the window holds pages through it alone. A page answers
// what it can; an operation a family does not have keeps the default here.

#include "core/sample.h"
#include "core/symbols.h"

#include <nlohmann/json_fwd.hpp>

#include <QSet>
#include <QString>
#include <QWidget>

#include <any>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QToolBar;

namespace varonite {

class DiagramPageStyleHost;
class PolygonStylePanel;
class Project;
class ResizableDiagramGraphicsViewMixin;
struct Diagram;
struct DiagramStateOptions;
using Record = nlohmann::ordered_json;

// Controls a page may leave out of what its family's base page builds (it says so
// through `offers`, and the base does not build them), and the window's shared rows.
enum class PageControl {
    SharedTickRows,   // the window's minor-tick, tick-direction and full-frame rows
    AnnotationTools,  // the add polygon, text and arrow tools and their style panels
    DividingLine,     // the ternary family's dividing line rows (shown, colour, width, filter)
    SideTicks,        // the ternary family's side tick rows
    FieldLabelReset,  // the button that puts the field labels back
    AxisTitleReset,   // the button that puts the axis titles back
    MarkerRows,       // the marker size, edge and opacity rows
    FieldLineWidth,   // the ternary family's field line width row
    FieldLabelSize,   // the ternary family's field label size row
    AxisTitleSize,    // the axis title size row
};

class DiagramPage : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;
    ~DiagramPage() override;

    // The page as a DiagramPage, or none (a placeholder, the map, any other widget).
    static DiagramPage* of(QObject* widget);

    // ---- what the page shows -------------------------------------------------------
    // The page's zoomable view (none while it has not built one).
    virtual ResizableDiagramGraphicsViewMixin* diagram_view() const = 0;
    // The page's document (none while it has none).
    virtual Diagram* document() const = 0;
    // The page's style rows and style actions, when it takes the shared ones.
    virtual DiagramPageStyleHost* style_host() { return nullptr; }
    // The type a stored state without one restores to.
    virtual QString default_diagram_type() const = 0;

    // ---- samples and styles in ---------------------------------------------------------
    virtual void set_samples(std::vector<SamplePtr> samples) = 0;
    virtual void set_group_styles(GroupStyleMap group_styles) = 0;
    // The whole legend the page classifies its samples by (its own column, a View's
    // per-sample overrides); given before the group styles.
    virtual void set_legend_source(std::shared_ptr<const GroupStyleSource> source);
    // What the page takes from the project besides samples (the generic XY page's
    // custom ratios); given before the samples.
    virtual void take_project_context(const Project& project) {}
    // The project context, the samples, the group styles (the project's unless others
    // are given) and the selection, in that order.
    void show_samples(const Project& project, std::vector<SamplePtr> samples, const QSet<QString>& selection,
                      const GroupStyleMap* group_styles = nullptr);

    // ---- selection in (selection out: the view's and the signals below) --------------
    virtual void set_selected_sample_ids(const QSet<QString>& sample_ids) = 0;
    virtual void clear_annotation_selection() {}
    // Pages without polygon annotations of their own clear their annotations instead.
    virtual void clear_polygon_selection() { clear_annotation_selection(); }

    // ---- exports ----------------------------------------------------------------------
    virtual void export_svg() = 0;
    virtual void export_current_view_svg() = 0;
    virtual void export_pdf() = 0;

    // ---- the state record -------------------------------------------------------------
    // The page's state record under the name (none while it has no document); the
    // options carry what the window decides (legend policy, aspect lock).
    virtual std::optional<Record> state_record(const QString& name, const DiagramStateOptions& options);
    // A stored state is restored in three steps: this (what must come before the
    // document), the window's restore of the document, then restore_page_state (the
    // page's own style, configuration and controls).
    virtual void begin_state_restore(const Record& state) {}
    virtual void restore_page_state(const Record& state) {}

    // ---- the table context ------------------------------------------------------------
    // The configuration the sample table's context columns read (empty when none).
    virtual std::any table_context_state() const { return {}; }
    // Whether the page plots normalised values.
    virtual bool plots_normalized_values() const { return false; }

    // ---- toolbar and options ----------------------------------------------------------
    // Whether the page offers a control its family's base page would build.
    virtual bool offers(PageControl control) const { return true; }
    virtual QToolBar* page_toolbar() const { return nullptr; }
    virtual QCheckBox* aspect_lock_check() const { return nullptr; }
    virtual PolygonStylePanel* polygon_panel() const { return nullptr; }
    // Refreshes the "Size: …" readout.
    virtual void update_size_label() {}

protected:
    // The configuration entries of the page's state record; state_record adds the
    // page's style entry before them.
    virtual void add_state_entries(DiagramStateOptions& options) const {}

Q_SIGNALS:
    void add_polygon_started();
    void annotation_selected(const QString& kind, const std::optional<QString>& annotation_id);
    void annotation_creation_started();
    // The page's options that the sample table's context columns depend on changed.
    void table_context_changed();
};

}  // namespace varonite

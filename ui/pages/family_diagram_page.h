#pragma once
// The part of DiagramPage that every family's page answers the same way, from the
// members it has under the same names: its `view` and `diagram`, the shared controls,
// and, where the page has them, the toolbar and the style host. A page derives from it
// in place of DiagramPage:
//     class TasDiagramWidget : public FamilyDiagramPage<TasDiagramWidget>, ...
// and keeps what is its own (its default type, its state, its controls).
//
// The three exports run here too: the page says what each one's dialog and messages
// read (`export_texts`) and writes the file (`write_export`, most often through
// `write_family_export` with its family's two writers).

#include "core/diagram/diagram.h"
#include "ui/pages/annotation_page_tools.h"
#include "ui/pages/diagram_page.h"
#include "ui/pages/diagram_page_controls.h"
#include "ui/pages/diagram_page_style_host.h"
#include "ui/kit/polygon_style_panel.h"
#include "ui/views/annotation_style_panels.h"
#include "ui/views/resizable_diagram_view.h"

#include "ui/kit/diagram_export_dialog.h"

#include <QObject>
#include <QSet>
#include <QString>

class QScrollArea;

#include <functional>
#include <initializer_list>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace varonite {

enum class PageExport { Svg, CurrentViewSvg, Pdf };

// What one export of a page reads: the file dialog's caption, the suggested file name,
// and, where the page has them, the message after a written file and the words put
// before a failure. Each text is given as it is shown (translated or not, as the page
// has it). With require_content, a file written empty is a failure.
struct PageExportTexts {
    QString caption{};
    QString file_name{};
    QString success{};
    QString failure_prefix{};
    bool require_content = false;
};

// The texts of a page whose exports say its name: "Exportar AFM como SVG" and "SVG AFM
// exportado correctamente." for name "AFM", the file "<stem>.svg", "<stem>-vista.svg" or
// "<stem>.pdf". With `translated`, each whole text goes through the language switch;
// without it, the sentence is framed around the name, an interface text that follows
// the language ("Exportar Matriz de Harker como SVG" for "Harker Matrix").
PageExportTexts named_page_export_texts(PageExport kind, const QString& name, const QString& stem, bool translated);

// Asks for the file (SVG or PDF after the kind), writes it and shows a failure, then
// the success message; true when the file was written.
bool run_page_export(QWidget* page, PageExport kind, const PageExportTexts& texts,
                     const std::function<void(const QString&)>& write);

// Writes the kind of export with a family's SVG and PDF writers; the current-view SVG
// takes what the view shows.
template <class Options, class View>
void write_family_export(PageExport kind, const QString& path, Options options, const View& view,
                         void (*svg)(const QString&, const Options&), void (*pdf)(const QString&, const Options&))
{
    if (kind == PageExport::Pdf) pdf(path, options);
    else if (kind == PageExport::CurrentViewSvg) svg(path, shown_view_export(std::move(options), view));
    else svg(path, options);
}

// How the options column of a page is framed: its smallest and (when not zero) largest
// width, and whether its content keeps a narrow margin rather than the style's.
struct PageOptionsColumn {
    int minimum_width = 260;
    int maximum_width = 0;
    bool narrow_margins = true;
};

// Lays the page out: the toolbar above, the view beside the options column (the
// widgets top down, stretched below them, in a scroll area). Returns the scroll area.
QScrollArea* lay_out_diagram_page(QWidget* page, QToolBar* toolbar, QWidget* view,
                                  std::initializer_list<QWidget*> column, PageOptionsColumn frame = {});

template <class Page>
class FamilyDiagramPage : public DiagramPage, public DiagramPageControls {
public:
    explicit FamilyDiagramPage(QWidget* parent = nullptr) : DiagramPage(parent) {}

    ResizableDiagramGraphicsViewMixin* diagram_view() const override { return page().view; }
    Diagram* document() const override { return page().diagram.get(); }
    // The page itself, when it takes the shared style rows.
    DiagramPageStyleHost* style_host() override
    {
        if constexpr (std::is_base_of_v<DiagramPageStyleHost, Page>) return &page();
        else return nullptr;
    }
    QToolBar* page_toolbar() const override
    {
        if constexpr (std::is_base_of_v<DiagramPageExportActions, Page>) return page().toolbar;
        else return nullptr;
    }
    QCheckBox* aspect_lock_check() const override { return lock_aspect_check; }
    PolygonStylePanel* polygon_panel() const override { return polygon_style_panel; }

    // The samples, their styles and the selection go to the view as they are; a page
    // that keeps something of its own beside them replaces these.
    void set_samples(std::vector<SamplePtr> samples) override { page().view->set_samples(std::move(samples)); }
    void set_group_styles(GroupStyleMap group_styles) override
    {
        page().view->set_group_styles(std::move(group_styles));
    }
    void set_selected_sample_ids(const QSet<QString>& sample_ids) override
    {
        page().view->set_selected_sample_ids(sample_ids);
    }
    void clear_annotation_selection() override { page().view->clear_annotation_selection(); }

    // ---- the polygon, text and arrow tools (pages that have them) ----------------------
    void set_add_polygon_mode(bool enabled) { set_page_polygon_tool(page(), enabled); }
    void finish_add_polygon_mode() { release_page_polygon_action(page()); }
    // The document's polygon the view has selected; none when none is.
    PolygonAnnotation* selected_polygon_annotation() const
    {
        const Page& self = page();
        if (!self.view->selected_polygon_id) return nullptr;
        return self.diagram->polygon_annotation(*self.view->selected_polygon_id);
    }
    // The polygon panel shows the polygon the view has selected.
    void sync_polygon_style_controls(const std::optional<QString>& = std::nullopt)
    {
        polygon_style_panel->set_annotation(page().selected_polygon_annotation());
    }
    void sync_point_annotation_style_controls(const QString& kind, const std::optional<QString>& annotation_id)
    {
        show_point_annotation_in_panels(*page().diagram, kind, annotation_id, text_style_panel, arrow_style_panel);
    }

    void export_svg() override { _run_export(PageExport::Svg); }
    void export_current_view_svg() override { _run_export(PageExport::CurrentViewSvg); }
    void export_pdf() override { _run_export(PageExport::Pdf); }

protected:
    // The style panels of the polygon, text and arrow tools; the polygon panel reads the
    // document's polygons at each call.
    void create_annotation_style_panels()
    {
        polygon_style_panel = new PolygonStylePanel();
        polygon_style_panel->set_annotations_provider([this] { return &page().diagram->polygon_annotations; });
        text_style_panel = new TextStylePanel();
        arrow_style_panel = new ArrowStylePanel();
    }

    // The toolbar's three export actions run the three exports.
    void connect_export_actions()
    {
        Page& self = page();
        QObject::connect(self.export_svg_action, &QAction::triggered, this, [this] { export_svg(); });
        QObject::connect(self.export_view_svg_action, &QAction::triggered, this, [this] { export_current_view_svg(); });
        QObject::connect(self.export_pdf_action, &QAction::triggered, this, [this] { export_pdf(); });
    }

private:
    void _run_export(PageExport kind)
    {
        run_page_export(this, kind, page().export_texts(kind),
                        [this, kind](const QString& path) { page().write_export(kind, path); });
    }

    Page& page() { return static_cast<Page&>(*this); }
    const Page& page() const { return static_cast<const Page&>(*this); }
};

}  // namespace varonite

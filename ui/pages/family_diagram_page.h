#pragma once
// The part of DiagramPage that every family's page answers the same way, from the
// members it has under the same names: its `view` and `diagram`, the shared controls,
// and, where the page has them, the toolbar and the style host. A page derives from it
// in place of DiagramPage:
//     class TasDiagramWidget : public FamilyDiagramPage<TasDiagramWidget>, ...
// and keeps what is its own (its default type, its state, its controls).

#include "core/diagram/diagram.h"
#include "ui/pages/diagram_page.h"
#include "ui/pages/diagram_page_controls.h"
#include "ui/pages/diagram_page_style_host.h"
#include "ui/views/resizable_diagram_view.h"

#include <type_traits>

namespace varonite {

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

private:
    Page& page() { return static_cast<Page&>(*this); }
    const Page& page() const { return static_cast<const Page&>(*this); }
};

}  // namespace varonite

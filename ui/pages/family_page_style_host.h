#pragma once
// The style-host answers every diagram page with one style record of its own and one
// view gives the same way: the page's document, its style record read and replaced
// (a replaced record shares the document's common style again), the view's style
// clipboard callbacks and its redraw. A page derives from it next to DiagramPage:
//     class TasDiagramWidget : public DiagramPage, public FamilyPageStyleHost<TasDiagramWidget, TasStyle>
// and has the public members `diagram`, `style` and `view`.

#include "core/diagram/diagram.h"
#include "ui/pages/diagram_page_style_host.h"

namespace varonite {

template <class Page, class Style>
class FamilyPageStyleHost : public DiagramPageStyleHost {
public:
    Diagram* page_diagram() const override { return page().diagram.get(); }
    AnyStyle page_style() const override { return AnyStyle::of(page().style); }
    bool has_diagram_view() const override { return page().view != nullptr; }
    void set_style_clipboard_callbacks(const DiagramStyleClipboardCallbacks& callbacks) override
    {
        page().view->style_callbacks = callbacks;
    }
    void redraw_view() override { page().view->redraw(); }
    // A record of another kind is ignored.
    void set_page_style(const AnyStyle& style) override
    {
        const Style* own = style.template as<Style>();
        if (!own) return;
        Page& self = page();
        self.style = *own;
        if constexpr (requires { self.style.diagram_style = self.diagram->text_style; }) {
            self.style.diagram_style = self.diagram->text_style;
        }
    }

private:
    Page& page() { return static_cast<Page&>(*this); }
    const Page& page() const { return static_cast<const Page&>(*this); }
};

}  // namespace varonite

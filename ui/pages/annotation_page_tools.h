#pragma once
// How a page wires its three creation tools (polygon, text, arrow) and their style
// panels to its view, the same on every page that has them.
//
// The page has the actions `add_polygon_action`, `add_text_action` and
// `add_arrow_action`, the panels `polygon_style_panel`, `text_style_panel` and
// `arrow_style_panel`, the view `view`, and set_add_polygon_mode,
// finish_add_polygon_mode, sync_polygon_style_controls and
// sync_point_annotation_style_controls.

#include "ui/views/annotation_style_panels.h"
#include "ui/views/diagram_view_items.h"
#include "ui/kit/polygon_style_panel.h"

#include <QAction>
#include <QObject>
#include <QSignalBlocker>
#include <QString>

#include <optional>
#include <type_traits>
#include <utility>

namespace varonite {

// The view's tool follows the page's polygon action; starting the tool tells the window.
template <typename Page>
void set_page_polygon_tool(Page& page, bool enabled)
{
    page.view->set_active_tool(enabled ? ActiveDiagramTool::ADD_POLYGON : ActiveDiagramTool::SELECT);
    if (enabled) Q_EMIT page.add_polygon_started();
}

// Unchecks the page's polygon action without running its toggle handler: the view has
// already left the tool.
template <typename Page>
void release_page_polygon_action(Page& page)
{
    const QSignalBlocker block(page.add_polygon_action);
    page.add_polygon_action->setChecked(false);
}

template <typename Page>
void connect_annotation_tools(Page& page)
{
    using View = std::remove_pointer_t<decltype(page.view)>;
    QObject::connect(page.add_polygon_action, &QAction::toggled, &page, &Page::set_add_polygon_mode);
    // The creation tools exclude each other: choosing text or arrow leaves polygon drawing.
    for (const auto& [action, tool] : {std::pair{page.add_text_action, ActiveDiagramTool::ADD_TEXT},
                                       std::pair{page.add_arrow_action, ActiveDiagramTool::ADD_ARROW}}) {
        QObject::connect(action, &QAction::triggered, &page, [&page, tool] {
            page.finish_add_polygon_mode();
            page.view->set_active_tool(tool);
        });
    }
    QObject::connect(page.view, &View::polygon_creation_finished, &page, &Page::finish_add_polygon_mode);
    QObject::connect(page.view, &View::polygon_selected, &page,
                     [&page](const std::optional<QString>& id) { page.sync_polygon_style_controls(id); });
    QObject::connect(page.view, &View::annotation_selected, &page, &Page::sync_point_annotation_style_controls);
    const auto redraw = [&page] { page.view->redraw(); };
    QObject::connect(page.polygon_style_panel, &PolygonStylePanel::annotation_changed, page.view, redraw);
    QObject::connect(page.text_style_panel, &TextStylePanel::annotation_changed, page.view, redraw);
    QObject::connect(page.arrow_style_panel, &ArrowStylePanel::annotation_changed, page.view, redraw);
}

}  // namespace varonite

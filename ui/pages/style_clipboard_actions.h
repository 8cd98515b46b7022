#pragma once
// The main window's side of the shared styling actions of the diagram pages: one
// window-level style clipboard with the copy and paste callbacks of every page's
// view, design presets applied to a page, and the shared tick rows written into the
// page's style and set back from it.

#include "core/diagram_style_clipboard.h"
#include "ui/views/diagram_style_context_menu.h"

#include <QString>

#include <functional>
#include <optional>

namespace varonite {

class DiagramPageStyleHost;

class DiagramStyleActions {
public:
    // Status bar message (text, milliseconds).
    std::function<void(const QString&, int)> show_status_message{};
    // The page's state changed: store it in its diagram instance and mark the project modified.
    std::function<void(DiagramPageStyleHost*)> page_style_changed{};
    // Copies a page (with its samples); installed as the duplicate callback.
    std::function<void(DiagramPageStyleHost*)> duplicate_page{};

    // The last copied style; none until the first copy, then kept for the window's life.
    std::optional<DiagramStyleSnapshot> _diagram_style_clipboard{};

    // The callbacks for the page's view, bound to that page; a page without a view gets none.
    void install_diagram_style_clipboard_callbacks(DiagramPageStyleHost* page);
    DiagramStyleClipboardCallbacks callbacks_for(DiagramPageStyleHost* page);
    // Selector at row 0, then (when `with_tick_rows`) the tick rows below it.
    void install_style_rows(DiagramPageStyleHost* page, bool with_tick_rows);

    void copy_diagram_style_from_widget(DiagramPageStyleHost* page);
    void paste_diagram_style_to_widget(DiagramPageStyleHost* page);
    void _apply_diagram_design_preset_to_widget(DiagramPageStyleHost* page, const QString& preset_id);
    void _shared_tick_style_changed(DiagramPageStyleHost* page);
    void _sync_shared_tick_controls(DiagramPageStyleHost* page);
    void _refresh_diagram_after_style_paste(DiagramPageStyleHost* page);
};

}  // namespace varonite

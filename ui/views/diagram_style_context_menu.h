#pragma once
// "Copy diagram style" and "Paste diagram style" entries of a view's context menu,
// wired to callbacks that the main window installs on the view.

#include <functional>

class QMenu;

namespace varonite {

// The owner callbacks a diagram view carries; an empty function counts as absent.
struct DiagramStyleClipboardCallbacks {
    std::function<void()> copy_diagram_style_callback{};
    std::function<void()> paste_diagram_style_callback{};
    std::function<bool()> can_paste_diagram_style_callback{};
    std::function<void()> duplicate_diagram_callback{};
};

// Appends the entries (after a separator when the menu already holds some). The
// paste entry is enabled only when the can-paste callback answers true now. False,
// with the menu untouched, when the owner has no copy, paste or duplicate callback.
bool add_diagram_style_clipboard_actions(QMenu* menu, const DiagramStyleClipboardCallbacks& owner);

}  // namespace varonite

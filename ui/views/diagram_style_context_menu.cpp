/*
 * Adds the style clipboard entries to a menu that the caller owns and runs, and ties each entry to
 * its owner callback.
 */
#include "ui/views/diagram_style_context_menu.h"

#include "ui/kit/ui_text.h"

#include <QAction>
#include <QMenu>

namespace varonite {

bool add_diagram_style_clipboard_actions(QMenu* menu, const DiagramStyleClipboardCallbacks& owner)
{
    if (!owner.copy_diagram_style_callback && !owner.paste_diagram_style_callback && !owner.duplicate_diagram_callback) {
        return false;
    }
    if (!menu->actions().isEmpty()) menu->addSeparator();
    if (owner.copy_diagram_style_callback) {
        QAction* copy = menu->addAction(ui_text(QStringLiteral("Copy diagram style")));
        // The lambda holds its own copy of the callback, so it does not depend on the owner struct
        // staying alive. With the menu as context, the connection ends when the menu is destroyed.
        QObject::connect(copy, &QAction::triggered, menu, [callback = owner.copy_diagram_style_callback] { callback(); });
    }
    if (owner.paste_diagram_style_callback) {
        QAction* paste = menu->addAction(ui_text(QStringLiteral("Paste diagram style")));
        // Asked once, while the menu is being built; a missing can-paste callback leaves the entry
        // disabled.
        paste->setEnabled(owner.can_paste_diagram_style_callback && owner.can_paste_diagram_style_callback());
        QObject::connect(paste, &QAction::triggered, menu,
                         [callback = owner.paste_diagram_style_callback] { callback(); });
    }
    return true;
}

}  // namespace varonite

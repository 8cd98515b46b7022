/*
 * Builds the context menu for one target on the stack, runs it and tells the caller whether the
 * remove entry was chosen; the removal itself is left to the caller. Style entries act through
 * their own callbacks.
 */
#include "ui/views/diagram_view_context_menu.h"

#include "ui/kit/ui_text.h"

#include <QAction>
#include <QMenu>

namespace varonite {

bool run_diagram_context_menu(QWidget* parent, const QPoint& global_position, const DiagramContextMenuRequest& request)
{
    QMenu menu(parent);
    const auto run = [&]() -> QAction* {
        return request.runner ? request.runner(&menu, global_position) : menu.exec(global_position);
    };
    // The empty set stands in when the request has no callbacks; it must outlive the reference
    // below, which may bind to it.
    const DiagramStyleClipboardCallbacks no_callbacks;
    const DiagramStyleClipboardCallbacks& callbacks = request.style_callbacks ? *request.style_callbacks : no_callbacks;
    QAction* remove = nullptr;
    switch (request.target) {
    case DiagramMenuTarget::ANNOTATION:
        remove = menu.addAction(ui_text(QStringLiteral("Eliminar anotacion")));
        break;
    case DiagramMenuTarget::SELECTED_SAMPLE:
        remove = menu.addAction(ui_text(request.delete_samples_text.isEmpty()
                                            ? QStringLiteral("Eliminar muestras del proyecto")
                                            : request.delete_samples_text));
        add_diagram_style_clipboard_actions(&menu, callbacks);
        break;
    case DiagramMenuTarget::POLYGON:
        remove = menu.addAction(ui_text(QStringLiteral("Eliminar poligono")));
        add_diagram_style_clipboard_actions(&menu, callbacks);
        break;
    case DiagramMenuTarget::BACKGROUND:
        // Nothing pops up when there are no style callbacks, and there is no remove entry to
        // report.
        if (add_diagram_style_clipboard_actions(&menu, callbacks)) run();
        return false;
    }
    // A dismissed menu yields null, which never equals remove, since every case that gets here has
    // set it.
    return run() == remove;
}

}  // namespace varonite

#pragma once
// The context menu of a diagram view at the pointer. What lies there decides the
// menu: a text or arrow annotation ("Eliminar anotacion"), a selected sample (the
// delete-samples entry and the style clipboard), a user polygon ("Eliminar poligono"
// and the style clipboard), or the background (the style clipboard alone, shown only
// when it has entries).

#include "ui/views/diagram_style_context_menu.h"

#include <QString>

#include <functional>

class QAction;
class QMenu;
class QPoint;
class QWidget;

namespace varonite {

enum class DiagramMenuTarget { ANNOTATION, SELECTED_SAMPLE, POLYGON, BACKGROUND };

struct DiagramContextMenuRequest {
    DiagramMenuTarget target = DiagramMenuTarget::BACKGROUND;
    // Text of the delete-samples entry; "Eliminar muestras del proyecto" when empty.
    QString delete_samples_text{};
    const DiagramStyleClipboardCallbacks* style_callbacks = nullptr;
    // Runs the menu and returns the chosen action; QMenu::exec when empty.
    std::function<QAction*(QMenu*, const QPoint&)> runner{};
};

// Shows the menu; true when the user chose its remove entry.
bool run_diagram_context_menu(QWidget* parent, const QPoint& global_position, const DiagramContextMenuRequest& request);

}  // namespace varonite

#pragma once
// The base of the diagram views that have creation tools: the middle button pans
// before any other press, move or release is looked at; the style clipboard and the
// delete-samples text their context menus offer; the text prompt of a new text
// annotation; the tooltip of what lies under the pointer. Everything else goes on to
// the resizable view's handlers.

#include "ui/views/diagram_style_context_menu.h"
#include "ui/views/resizable_diagram_view.h"

#include <QPoint>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class QAction;
class QEvent;
class QMenu;
class QMouseEvent;
class QWidget;

namespace varonite {

class DiagramToolView : public ResizableDiagramGraphicsViewMixin {
    Q_OBJECT

public:
    using ResizableDiagramGraphicsViewMixin::ResizableDiagramGraphicsViewMixin;

    DiagramStyleClipboardCallbacks style_callbacks;
    // Text of the sample menu's delete entry; "Eliminar muestras del proyecto" without it.
    std::function<QString()> delete_samples_action_text_callback;
    // Asks for the text of a new text annotation (tests replace it).
    std::function<std::pair<QString, bool>(QWidget*)> text_prompt;
    // Runs a context menu and returns the chosen action; QMenu::exec when empty (tests replace it).
    std::function<QAction*(QMenu*, const QPoint&)> menu_runner;
    // The pointer position while a middle-button pan runs.
    std::optional<QPoint> _pan_last;

protected:
    // The tooltip (already safe to show as rich text) of what lies under the viewport
    // position; empty when nothing there has one.
    virtual QString tooltip_at(const QPoint&) const { return {}; }
    // Views whose own release (a field-label drag, an annotation drag) ends before the
    // grip, legend and rubber band look at the release.
    virtual bool releases_host_first() const { return false; }

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
};

}  // namespace varonite

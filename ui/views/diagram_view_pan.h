#pragma once
// Middle-button panning of a diagram view. `last` holds the pointer position while a
// pan runs; a pan that moves hands the camera to the user, so the view stops
// refitting the canvas until it is fitted again.

#include <QPoint>

#include <optional>

class QMouseEvent;

namespace varonite {

class ResizableDiagramGraphicsViewMixin;

// Each returns true when it handled (and accepted) the event.
bool begin_view_pan(ResizableDiagramGraphicsViewMixin* view, std::optional<QPoint>& last, QMouseEvent* event);
bool continue_view_pan(ResizableDiagramGraphicsViewMixin* view, std::optional<QPoint>& last, QMouseEvent* event);
bool finish_view_pan(ResizableDiagramGraphicsViewMixin* view, std::optional<QPoint>& last, QMouseEvent* event);

}  // namespace varonite

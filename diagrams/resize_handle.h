#pragma once
// The resize grip at the bottom-right corner of a diagram's pre-legend canvas.

#include "diagrams/render_primitives.h"

#include <utility>

namespace varonite {

struct Diagram;

inline constexpr double RESIZE_HANDLE_SIZE = 12.0;

// (anchor at the canvas's bottom-right corner, the 12 x 12 square inside the canvas
// ending there). Only right and bottom are read.
std::pair<Point, Rect> resize_handle_geometry(const Rect& original_canvas_bounds);

struct ResizeFromHandleOptions {
    bool lock_aspect_ratio = false;
};

// Replaces the diagram's figure size by the size a drag of the bottom-right corner
// asks for, clamped to the figure limits, and returns (figure_width, figure_height).
// Always called with the size at the start of the drag and the whole displacement.
// A start height of zero raises InvalidValueError and
// leaves the diagram unchanged.
std::pair<double, double> resize_diagram_from_handle(Diagram& diagram, double start_width_cm,
                                                     double start_height_cm, double delta_width_cm,
                                                     double delta_height_cm,
                                                     const ResizeFromHandleOptions& options = {});

}  // namespace varonite

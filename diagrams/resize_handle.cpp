#include "diagrams/resize_handle.h"

#include "core/diagram/diagram.h"
#include "core/errors.h"

namespace varonite {

std::pair<Point, Rect> resize_handle_geometry(const Rect& original_canvas_bounds)
{
    const double right = original_canvas_bounds.right;
    const double bottom = original_canvas_bounds.bottom;
    return {Point{right, bottom}, Rect{right - RESIZE_HANDLE_SIZE, bottom - RESIZE_HANDLE_SIZE, right, bottom}};
}

std::pair<double, double> resize_diagram_from_handle(Diagram& diagram, double start_width_cm,
                                                     double start_height_cm, double delta_width_cm,
                                                     double delta_height_cm, const ResizeFromHandleOptions& options)
{
    // The start aspect ratio is computed on every call, locked or not; a zero height
    // must fail rather than store a size made of infinities.
    if (start_height_cm == 0.0) {
        throw InvalidValueError(QStringLiteral("The figure height at the start of a resize must not be zero"));
    }
    const auto [width, height] = resize_figure_from_corner(start_width_cm, start_height_cm, delta_width_cm,
                                                           delta_height_cm, ResizeCorner::BOTTOM_RIGHT,
                                                           options.lock_aspect_ratio);
    diagram.resize(width, height);
    return {diagram.figure_width, diagram.figure_height};
}

}  // namespace varonite

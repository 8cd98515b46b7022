#include "diagrams/resize_handle.h"

namespace varonite {

std::pair<Point, Rect> resize_handle_geometry(const Rect& original_canvas_bounds)
{
    const double right = original_canvas_bounds.right;
    const double bottom = original_canvas_bounds.bottom;
    return {Point{right, bottom}, Rect{right - RESIZE_HANDLE_SIZE, bottom - RESIZE_HANDLE_SIZE, right, bottom}};
}

}  // namespace varonite

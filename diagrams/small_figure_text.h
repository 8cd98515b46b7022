#pragma once
// Text on a figure smaller than the one its names were laid out for.

#include "core/diagram/diagram_style.h"

#include <algorithm>

namespace varonite {

// The share of their full size that a figure's names, titles and keys keep on a
// canvas smaller than `full_width` × `full_height` (scene units), the smallest canvas
// on which they stand clear at full size: below it they shrink with the figure, so
// that the small figure reads as the full one drawn smaller instead of piling its
// names onto one another. 1.0 on any canvas at least that large.
inline double small_figure_text_share(double canvas_width, double canvas_height, double full_width,
                                      double full_height)
{
    if (!(full_width > 0.0) || !(full_height > 0.0)) return 1.0;
    const double share = std::min(canvas_width / full_width, canvas_height / full_height);
    return share >= 1.0 || !(share > 0.0) ? 1.0 : share;
}

// The style with a frame's tick labels, axis titles and ticks at `share` of their size,
// for a figure smaller than the one its frame was laid out for.
inline DiagramStyle small_figure_frame_style(DiagramStyle style, double share)
{
    if (share >= 1.0 || !(share > 0.0)) return style;
    style.axis_title_font_size *= share;
    style.tick_label_font_size *= share;
    style.major_tick_length *= share;
    style.minor_tick_length *= share;
    return style;
}

}  // namespace varonite

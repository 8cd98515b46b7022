#pragma once
// The AfmStyle fields of a style field table, for AfmStyle itself and for every style
// derived from it (Piper, Stiff, QAPF, QFR): a derived family adds these first, in
// this order, then its own. Include only from the .cpp that builds a family's table.

#include "core/style_fields_table.h"
#include "diagrams/afm_rendering.h"

#include <concepts>

namespace varonite {

template <typename T>
    requires std::derived_from<T, AfmStyle>
void add_afm_style_fields(StyleFieldTable<T>& t)
{
    t.shared_record("diagram_style", static_cast<std::shared_ptr<DiagramStyle> T::*>(&AfmStyle::diagram_style));
    t.text("axis_color", static_cast<QString T::*>(&AfmStyle::axis_color));
    t.text("text_color", static_cast<QString T::*>(&AfmStyle::text_color));
    t.text("font_family", static_cast<QString T::*>(&AfmStyle::font_family));
    t.number("vertex_label_font_size", static_cast<double T::*>(&AfmStyle::vertex_label_font_size));
    t.number("field_boundary_line_width", static_cast<double T::*>(&AfmStyle::field_boundary_line_width))
        .older_keys({QStringLiteral("triangle_line_width")});
    t.text("sample_color", static_cast<QString T::*>(&AfmStyle::sample_color));
    t.text("sample_edge_color", static_cast<QString T::*>(&AfmStyle::sample_edge_color));
    t.text("sample_shape", static_cast<QString T::*>(&AfmStyle::sample_shape));
    t.boolean("show_irvine_baragar_line", static_cast<bool T::*>(&AfmStyle::show_irvine_baragar_line));
    t.text("irvine_baragar_line_color", static_cast<QString T::*>(&AfmStyle::irvine_baragar_line_color));
    t.number("irvine_baragar_line_width", static_cast<double T::*>(&AfmStyle::irvine_baragar_line_width));
    t.boolean("plot_subalkaline_samples_only", static_cast<bool T::*>(&AfmStyle::plot_subalkaline_samples_only));
    t.number("field_label_font_size", static_cast<double T::*>(&AfmStyle::field_label_font_size));
    t.number("side_tick_length", static_cast<double T::*>(&AfmStyle::side_tick_length));
    t.number("side_tick_width", static_cast<double T::*>(&AfmStyle::side_tick_width));
    t.number("side_tick_spacing_percent", static_cast<double T::*>(&AfmStyle::side_tick_spacing_percent));
}


}  // namespace varonite

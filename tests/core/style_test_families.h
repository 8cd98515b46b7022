#pragma once
// Small diagram-family style records that exist only in the tests: they stand for the
// real family styles when the field tables, presets and clipboard are exercised.

#include "core/diagram/diagram_style.h"
#include "core/style_fields.h"

#include <QString>

#include <memory>

namespace varonite_test {

using varonite::DiagramStyle;
using varonite::StyleFamily;

// A field-diagram style: some of the preset candidate names, a field without a
// declared default, the shared common style and a construction check.
struct FieldDiagramStyle {
    double field_boundary_line_width = 1.5;
    double field_label_font_size = 10.0;
    double value_font_size = 7.5;
    double projection_line_width = 1.0;
    bool show_log_minor_ticks = true;
    double side_tick_width = 0.6;  // declares no default in its table
    long long label_columns = 2;
    QString title = QStringLiteral("Fields");
    std::shared_ptr<DiagramStyle> diagram_style = std::make_shared<DiagramStyle>();

    bool operator==(const FieldDiagramStyle& o) const
    {
        return field_boundary_line_width == o.field_boundary_line_width &&
               field_label_font_size == o.field_label_font_size && value_font_size == o.value_font_size &&
               projection_line_width == o.projection_line_width && show_log_minor_ticks == o.show_log_minor_ticks &&
               side_tick_width == o.side_tick_width && label_columns == o.label_columns && title == o.title &&
               (diagram_style == o.diagram_style || (diagram_style && o.diagram_style && *diagram_style == *o.diagram_style));
    }
};
const StyleFamily& style_family(const FieldDiagramStyle*);

// Stand-ins named like the families whose fields the clipboard never pastes.
struct AfmStyle {
    double field_boundary_line_width = 1.5;
    bool plot_subalkaline_samples_only = false;
    bool operator==(const AfmStyle&) const = default;
};
const StyleFamily& style_family(const AfmStyle*);

struct QfrStyle {
    double field_boundary_line_width = 1.5;
    bool plot_subalkaline_samples_only = false;
    bool operator==(const QfrStyle&) const = default;
};
const StyleFamily& style_family(const QfrStyle*);

struct MultielementStyle {
    double y_min = 0.1;
    double y_max = 1000.0;
    bool auto_y_range = true;
    double x_element_label_font_size = 9.0;
    double line_width = 1.2;
    bool operator==(const MultielementStyle&) const = default;
};
const StyleFamily& style_family(const MultielementStyle*);

// A family style without any of the fields the design presets set.
struct PaletteStyle {
    QString palette = QStringLiteral("viridis");
    bool operator==(const PaletteStyle&) const = default;
};
const StyleFamily& style_family(const PaletteStyle*);

}  // namespace varonite_test

#pragma once
// The colours, font family, sample-marker fallbacks and the guide-image switch of a
// custom template diagram (Cartesian and ternary alike). Sizes, widths, the frame and
// the legend come from the diagram's DiagramStyle, not from this record.

#include "core/record.h"
#include "core/symbols.h"

#include <QString>

namespace varonite {

class StyleFamily;

struct CustomTemplateStyle {
    QString axis_color = QStringLiteral("#111827");
    QString grid_color = QStringLiteral("#d7dce2");
    QString text_color = QStringLiteral("#111827");
    QString font_family = QStringLiteral("Arial");
    QString sample_color = QStringLiteral("#2563eb");
    QString sample_edge_color = QStringLiteral("#111827");
    QString sample_shape = DEFAULT_MARKER_SHAPE;
    bool show_template_image = true;

    bool operator==(const CustomTemplateStyle&) const = default;
};

const StyleFamily& style_family(const CustomTemplateStyle*);

// The style stored under "custom_template_style" of a diagram state record;
// defaults for whatever is missing or unusable.
CustomTemplateStyle custom_template_style_from_state(const Record& state);

}  // namespace varonite

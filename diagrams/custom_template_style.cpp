/*
 * Ties CustomTemplateStyle to the generic style machinery: a field table names its members, and a
 * diagram's state record is read through that table into a style that starts from its defaults.
 */
#include "diagrams/custom_template_style.h"

#include "core/style_fields_table.h"

namespace varonite {

// The pointer only selects the overload by type; it is never dereferenced.
const StyleFamily& style_family(const CustomTemplateStyle*)
{
    // Built on the first call and never deleted, so the returned reference stays valid until the
    // program ends.
    static const auto* table = [] {
        auto* t = new StyleFieldTable<CustomTemplateStyle>(QStringLiteral("CustomTemplateStyle"));
        t->text("axis_color", &CustomTemplateStyle::axis_color);
        t->text("grid_color", &CustomTemplateStyle::grid_color);
        t->text("text_color", &CustomTemplateStyle::text_color);
        t->text("font_family", &CustomTemplateStyle::font_family);
        t->text("sample_color", &CustomTemplateStyle::sample_color);
        t->text("sample_edge_color", &CustomTemplateStyle::sample_edge_color);
        t->text("sample_shape", &CustomTemplateStyle::sample_shape);
        t->boolean("show_template_image", &CustomTemplateStyle::show_template_image);
        return t;
    }();
    return *table;
}

// A missing entry, or one that is not an object, yields the default style.
CustomTemplateStyle custom_template_style_from_state(const Record& state)
{
    CustomTemplateStyle style;
    const Record* stored = record_find(state, "custom_template_style");
    if (stored && stored->is_object()) style_record_from_dict(style_family(&style), &style, *stored);
    return style;
}

}  // namespace varonite

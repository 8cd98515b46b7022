/*
 * Each overload builds the field table of one test style on its first call and returns that same
 * object afterwards. The pointer argument only picks the overload. Tables are allocated with new
 * and kept for the life of the program, so returned references stay valid. The order of the field
 * calls is the order in which the family lists its fields.
 */
#include "style_test_families.h"

#include "core/errors.h"
#include "core/style_fields_table.h"

namespace varonite_test {

using namespace varonite;

const StyleFamily& style_family(const FieldDiagramStyle*)
{
    static const auto* table = [] {
        using S = FieldDiagramStyle;
        auto* t = new StyleFieldTable<S>(QStringLiteral("FieldDiagramStyle"), false);
        // Values read from a record are forced into this range, so 99 becomes 20.0.
        t->number("field_boundary_line_width", &S::field_boundary_line_width).clamp(0.1, 20.0);
        // Records that carry only the older key still load; the current key takes precedence.
        t->number("field_label_font_size", &S::field_label_font_size).older_keys({QStringLiteral("label_font_size")});
        t->number("value_font_size", &S::value_font_size);
        t->number("projection_line_width", &S::projection_line_width);
        t->boolean("show_log_minor_ticks", &S::show_log_minor_ticks);
        t->number("side_tick_width", &S::side_tick_width).no_default();
        t->integer("label_columns", &S::label_columns);
        t->text("title", &S::title);
        // The nested style is written as a record of its own under this key, while with_fields
        // passes the pointer on.
        t->shared_record("diagram_style", &S::diagram_style);
        // Runs on the finished record, so replacing title with an empty text through with_fields
        // throws.
        t->finish_with([](S& s) {
            if (s.title.isEmpty()) throw InvalidValueError(QStringLiteral("A field diagram style needs a title"));
        });
        return t;
    }();
    return *table;
}

const StyleFamily& style_family(const AfmStyle*)
{
    static const auto* table = [] {
        auto* t = new StyleFieldTable<AfmStyle>(QStringLiteral("AfmStyle"), false);
        // Key and member are paired by hand; the compiler would not notice a key set against
        // another double member.
        t->number("field_boundary_line_width", &AfmStyle::field_boundary_line_width);
        t->boolean("plot_subalkaline_samples_only", &AfmStyle::plot_subalkaline_samples_only);
        return t;
    }();
    return *table;
}

const StyleFamily& style_family(const QfrStyle*)
{
    // Same keys as AfmStyle, but a family belongs to one struct type, so the table cannot be
    // shared.
    static const auto* table = [] {
        auto* t = new StyleFieldTable<QfrStyle>(QStringLiteral("QfrStyle"), false);
        t->number("field_boundary_line_width", &QfrStyle::field_boundary_line_width);
        t->boolean("plot_subalkaline_samples_only", &QfrStyle::plot_subalkaline_samples_only);
        return t;
    }();
    return *table;
}

const StyleFamily& style_family(const MultielementStyle*)
{
    static const auto* table = [] {
        using S = MultielementStyle;
        auto* t = new StyleFieldTable<S>(QStringLiteral("MultielementStyle"), false);
        t->number("y_min", &S::y_min);
        t->number("y_max", &S::y_max);
        t->boolean("auto_y_range", &S::auto_y_range);
        t->number("x_element_label_font_size", &S::x_element_label_font_size);
        t->number("line_width", &S::line_width);
        return t;
    }();
    return *table;
}

const StyleFamily& style_family(const PaletteStyle*)
{
    static const auto* table = [] {
        auto* t = new StyleFieldTable<PaletteStyle>(QStringLiteral("PaletteStyle"), false);
        t->text("palette", &PaletteStyle::palette);
        return t;
    }();
    return *table;
}

}  // namespace varonite_test

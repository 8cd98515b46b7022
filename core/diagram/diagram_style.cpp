/*
 * Converts the common diagram style to key-value records and back, along with the enumeration
 * texts, parsers and limits this needs. One field table, built on first use, ties record keys to
 * style members together with their limits or special readers. Writing, reading and the style
 * family handed to other code all go through that table, so a member without an entry there is
 * neither saved nor loaded. Unknown enumeration texts fall back to a default member, while numeric
 * input may still raise a conversion error.
 */
#include "core/diagram/diagram_style.h"

#include "core/errors.h"
#include "core/number_text.h"
#include "core/style_fields_table.h"
#include "core/text_utils.h"
#include "core/value_conversions.h"

#include <cmath>

namespace varonite {

QString to_text(TickDirection value)
{
    // OUTSIDE leaves the switch and shares the final return, so a value outside the enumeration
    // also yields "outside" and every path returns a text.
    switch (value) {
    case TickDirection::INSIDE: return QStringLiteral("inside");
    case TickDirection::BOTH: return QStringLiteral("both");
    case TickDirection::OUTSIDE: break;
    }
    return QStringLiteral("outside");
}

QString to_text(FrameMode value)
{
    return value == FrameMode::FULL_BOX ? QStringLiteral("full_box") : QStringLiteral("left_bottom");
}

QString to_text(LegendPosition value)
{
    return value == LegendPosition::FREE ? QStringLiteral("free") : QStringLiteral("right");
}

TickDirection parse_tick_direction(const Record& value)
{
    // Matching goes through to_text, so writer and parser cannot drift apart. The comparison is
    // case-sensitive: "inside" gives INSIDE, but "Inside" or a number gives OUTSIDE.
    if (value.is_string()) {
        const QString text = record_string(value);
        for (TickDirection member : {TickDirection::OUTSIDE, TickDirection::INSIDE, TickDirection::BOTH})
            if (to_text(member) == text) return member;
    }
    return TickDirection::OUTSIDE;
}

FrameMode parse_frame_mode(const Record& value)
{
    // The type is tested first, so record_string only ever sees a string record here.
    if (value.is_string() && record_string(value) == to_text(FrameMode::FULL_BOX)) return FrameMode::FULL_BOX;
    return FrameMode::LEFT_BOTTOM;
}

LegendPosition parse_legend_position(const Record& value)
{
    if (value.is_string() && record_string(value) == to_text(LegendPosition::FREE)) return LegendPosition::FREE;
    return LegendPosition::RIGHT;
}

double clamp(double value, double minimum, double maximum)
{
    // The comparison must stay `value < maximum`: it is false for NaN, which leaves m at the
    // maximum. With limits 6 and 40, 50 gives 40, 2 gives 6 and NaN gives 40.
    double m = maximum;
    if (value < maximum) m = value;
    double result = minimum;
    if (m > minimum) result = m;
    return result;
}

int parse_legend_columns(const Record& value)
{
    // The count is compared as a real so that integers of any size take part:
    // every count above the limit gives the limit.
    double n = DEFAULT_LEGEND_COLUMNS;
    // Each case only replaces n when it finds a usable number; the limits are applied once, after
    // the switch.
    switch (value.type()) {
    // False becomes 0 here and is then raised to 1 by the final clamp.
    case Record::value_t::boolean: n = value.get<bool>() ? 1.0 : 0.0; break;
    case Record::value_t::number_integer: n = static_cast<double>(value.get<long long>()); break;
    case Record::value_t::number_unsigned: n = static_cast<double>(value.get<unsigned long long>()); break;
    case Record::value_t::number_float: {
        const double d = value.get<double>();
        // Only an infinite real raises; an integer text too large to parse is limited instead.
        if (std::isinf(d)) throw OverflowError(QStringLiteral("cannot convert float infinity to integer"));
        // Fractions are cut towards zero, so 2.9 gives 2 columns. NaN leaves the default in place.
        if (!std::isnan(d)) n = std::trunc(d);
        break;
    }
    case Record::value_t::string: {
        const QString text = record_string(value);
        bool overflow = false;
        // Text whose integer overflows still counts as very large or very small: its sign picks
        // the infinity, which the clamp turns into 20 or 1. Trimming keeps leading spaces from
        // hiding the minus sign. Text that is no integer keeps the default.
        if (auto parsed = parse_integer_text(text, &overflow))
            n = static_cast<double>(*parsed);
        else if (overflow)
            n = trim_text(text).startsWith(u'-') ? -HUGE_VAL : HUGE_VAL;
        break;
    }
    // Null, arrays and objects keep the default count.
    default: break;
    }
    // The clamp has to come before the cast, because converting a real outside the range of int is
    // undefined behaviour.
    return static_cast<int>(clamp(n, MIN_LEGEND_COLUMNS, MAX_LEGEND_COLUMNS));
}

bool operator==(const PointOffsetMap& a, const PointOffsetMap& b)
{
    // With equal sizes and unique keys, finding every entry of `a` in `b` is enough; no second
    // pass over `b` is needed.
    if (a.size() != b.size()) return false;
    for (const auto& [key, offset] : a) {
        auto it = b.find(key);
        if (it == b.end() || !(it->second == offset)) return false;
    }
    return true;
}

void DiagramStyle::set_font_sizes(double axis_title, double tick_labels)
{
    // Both sizes are limited independently, with the same constants the field table uses when
    // reading. A request for 100 and 2 stores 40 and 5.
    axis_title_font_size = clamp(axis_title, MIN_AXIS_TITLE_FONT_SIZE, MAX_AXIS_TITLE_FONT_SIZE);
    tick_label_font_size = clamp(tick_labels, MIN_TICK_LABEL_FONT_SIZE, MAX_TICK_LABEL_FONT_SIZE);
}

namespace {

using Table = StyleFieldTable<DiagramStyle>;

// Writes each offset as a two-element array, x before y, under its label key; offsets_from_record
// relies on that order.
Record offsets_to_record(const PointOffsetMap& offsets)
{
    Record result = Record::object();
    for (const auto& [key, offset] : offsets) result[key.toStdString()] = Record::array({offset.x, offset.y});
    return result;
}

PointOffsetMap offsets_from_record(const Record& value)
{
    PointOffsetMap result;
    // Anything but an object reads as an empty map rather than an error.
    if (!value.is_object()) return result;
    for (auto it = value.begin(); it != value.end(); ++it) {
        const Record& pair = it.value();
        // A malformed entry is skipped alone, and the others are still read. The size check also
        // guards the two index accesses below.
        if (!pair.is_array() || pair.size() != 2) continue;
        result.insert_or_assign(QString::fromStdString(it.key()), PointOffset{to_number(pair[0]), to_number(pair[1])});
    }
    return result;
}

// Registers a map member with its own getter and setter, since the plain number, text and choice
// entries do not fit it. The lambdas capture the member pointer by value because they outlive this
// call inside the table. Setting replaces the whole map; it does not merge.
void add_offset_map(Table& table, const char* name, PointOffsetMap DiagramStyle::*member)
{
    table.value(
        name, StyleFieldKind::OffsetMap, [member](const DiagramStyle& s) { return offsets_to_record(s.*member); },
        [member](DiagramStyle& s, const Record& v) { s.*member = offsets_from_record(v); });
}

const Table& diagram_style_table()
{
    // The table is built once, on the first call, and is never deleted, so references to it stay
    // valid until the program ends.
    static const Table* table = [] {
        auto* t = new Table(QStringLiteral("DiagramStyle"));
        using S = DiagramStyle;
        t->number("diagram_line_scale", &S::diagram_line_scale);
        // The two axis font sizes are read after the other plain values, as the
        // font-size setter stores them.
        t->number("axis_title_font_size", &S::axis_title_font_size)
            .clamp(MIN_AXIS_TITLE_FONT_SIZE, MAX_AXIS_TITLE_FONT_SIZE)
            .phase(1);
        t->number("tick_label_font_size", &S::tick_label_font_size)
            .clamp(MIN_TICK_LABEL_FONT_SIZE, MAX_TICK_LABEL_FONT_SIZE)
            .phase(1);
        t->number("element_label_row_spacing", &S::element_label_row_spacing)
            .clamp(MIN_ELEMENT_LABEL_ROW_SPACING, MAX_ELEMENT_LABEL_ROW_SPACING);
        t->number("axis_line_width", &S::axis_line_width);
        t->number("tick_line_width", &S::tick_line_width);
        t->boolean("show_minor_ticks", &S::show_minor_ticks);
        t->number("major_tick_length", &S::major_tick_length);
        t->number("minor_tick_length", &S::minor_tick_length);
        // These texts are a second copy of those in to_text, so a changed spelling has to be
        // changed in both places.
        t->choice("tick_direction", &S::tick_direction,
                  {{TickDirection::OUTSIDE, "outside"}, {TickDirection::INSIDE, "inside"}, {TickDirection::BOTH, "both"}});
        t->choice("frame_mode", &S::frame_mode, {{FrameMode::LEFT_BOTTOM, "left_bottom"}, {FrameMode::FULL_BOX, "full_box"}});
        t->number("frame_line_width", &S::frame_line_width);
        t->number("grid_line_width", &S::grid_line_width);
        t->boolean("show_grid", &S::show_grid);
        t->number("marker_size", &S::marker_size);
        t->number("marker_edge_width", &S::marker_edge_width);
        // Opacity is limited on reading only; assigning the member directly bypasses this.
        t->number("marker_opacity", &S::marker_opacity).clamp(0.0, 1.0);
        t->text("background_color", &S::background_color);
        t->boolean("show_legend", &S::show_legend);
        t->boolean("legend_white_background", &S::legend_white_background);
        t->choice("legend_position", &S::legend_position,
                  {{LegendPosition::RIGHT, "right"}, {LegendPosition::FREE, "free"}});
        t->number("legend_x", &S::legend_x);
        t->number("legend_y", &S::legend_y);
        t->number("legend_offset_x", &S::legend_offset_x);
        t->number("legend_offset_y", &S::legend_offset_y);
        t->number("legend_width", &S::legend_width);
        t->number("legend_gap", &S::legend_gap);
        t->number("legend_padding", &S::legend_padding);
        t->number("legend_entry_gap", &S::legend_entry_gap);
        t->number("legend_font_size", &S::legend_font_size);
        // Older records had one marker size and one legend font size for everything.
        t->number("legend_marker_size", &S::legend_marker_size).older_keys({QStringLiteral("marker_size")});
        t->number("legend_header_font_size", &S::legend_header_font_size)
            .older_keys({QStringLiteral("legend_font_size")});
        t->number("legend_scale", &S::legend_scale);
        t->number("legend_box_width_scale", &S::legend_box_width_scale);
        t->number("legend_spacing", &S::legend_spacing);
        // The custom reader sends the raw record through parse_legend_columns, so a stored 50
        // loads as 20 and the text "3" can load as 3.
        t->integer("legend_columns", &S::legend_columns).reader([](const Record& v) {
            return Record(parse_legend_columns(v));
        });
        add_offset_map(*t, "axis_title_offsets", &S::axis_title_offsets);
        add_offset_map(*t, "tas_field_label_offsets", &S::tas_field_label_offsets);
        add_offset_map(*t, "afm_field_label_offsets", &S::afm_field_label_offsets);
        add_offset_map(*t, "qap_field_label_offsets", &S::qap_field_label_offsets);
        add_offset_map(*t, "qfr_field_label_offsets", &S::qfr_field_label_offsets);
        add_offset_map(*t, "stiff_label_offsets", &S::stiff_label_offsets);
        return t;
    }();
    return *table;
}

}  // namespace

// The pointer only selects the overload and is never dereferenced, which is why
// diagram_style_family can pass null.
const StyleFamily& style_family(const DiagramStyle*) { return diagram_style_table(); }

Record DiagramStyle::to_dict() const { return diagram_style_table().to_dict(*this); }

DiagramStyle DiagramStyle::from_dict(const Record& data) { return diagram_style_table().from_dict(data); }

}  // namespace varonite

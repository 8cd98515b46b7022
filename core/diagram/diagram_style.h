#pragma once
// The visual style every diagram owns, the component's constants (figure size and
// its limits, style defaults, font-size and legend-column limits), the style's
// enumerations and parsers, and `clamp`.

#include "core/ordered_map.h"
#include "core/record.h"

#include <QString>

namespace varonite {

class StyleFamily;

inline constexpr double DEFAULT_FIGURE_WIDTH_CM = 12.0;
inline constexpr double DEFAULT_FIGURE_HEIGHT_CM = 9.2;
inline constexpr double MIN_FIGURE_WIDTH_CM = 4.0;
inline constexpr double MAX_FIGURE_WIDTH_CM = 40.0;
inline constexpr double MIN_FIGURE_HEIGHT_CM = 3.0;
inline constexpr double MAX_FIGURE_HEIGHT_CM = 30.0;
inline constexpr double DEFAULT_AXIS_TITLE_FONT_SIZE = 12.0;
inline constexpr double MIN_AXIS_TITLE_FONT_SIZE = 6.0;
inline constexpr double MAX_AXIS_TITLE_FONT_SIZE = 40.0;
inline constexpr double DEFAULT_TICK_LABEL_FONT_SIZE = 9.0;
inline constexpr double MIN_TICK_LABEL_FONT_SIZE = 5.0;
inline constexpr double MAX_TICK_LABEL_FONT_SIZE = 30.0;
inline constexpr double DEFAULT_AXIS_LINE_WIDTH = 1.4;
inline constexpr double DEFAULT_TICK_LINE_WIDTH = 1.2;
inline constexpr double DEFAULT_FRAME_LINE_WIDTH = 1.4;
inline constexpr double DEFAULT_GRID_LINE_WIDTH = 1.0;
inline constexpr double DEFAULT_MARKER_SIZE = 4.0;
inline constexpr double DEFAULT_MARKER_EDGE_WIDTH = 1.0;
inline constexpr double DEFAULT_MARKER_OPACITY = 1.0;
inline constexpr double DEFAULT_MAJOR_TICK_LENGTH = 7.0;
inline constexpr double DEFAULT_MINOR_TICK_LENGTH = 4.0;
inline constexpr double DEFAULT_LEGEND_WIDTH = 150.0;
inline constexpr double DEFAULT_LEGEND_GAP = 18.0;
inline constexpr double DEFAULT_LEGEND_PADDING = 12.0;
inline constexpr double DEFAULT_LEGEND_ENTRY_GAP = 8.0;
inline constexpr double DEFAULT_LEGEND_FONT_SIZE = 9.0;
inline constexpr double DEFAULT_LEGEND_MARKER_SIZE = DEFAULT_MARKER_SIZE;
inline constexpr double DEFAULT_LEGEND_HEADER_FONT_SIZE = DEFAULT_LEGEND_FONT_SIZE;
inline constexpr double DEFAULT_LEGEND_SCALE = 1.0;
inline constexpr double DEFAULT_LEGEND_BOX_WIDTH_SCALE = 1.0;
inline constexpr double DEFAULT_LEGEND_SPACING = 1.0;
inline constexpr int DEFAULT_LEGEND_COLUMNS = 1;
inline constexpr int MIN_LEGEND_COLUMNS = 1;
inline constexpr int MAX_LEGEND_COLUMNS = 20;
// The reader holds the element label row spacing within this range.
inline constexpr double MIN_ELEMENT_LABEL_ROW_SPACING = -30.0;
inline constexpr double MAX_ELEMENT_LABEL_ROW_SPACING = 30.0;

enum class TickDirection { OUTSIDE, INSIDE, BOTH };
enum class FrameMode { LEFT_BOTTOM, FULL_BOX };
enum class LegendPosition { RIGHT, FREE };

QString to_text(TickDirection value);
QString to_text(FrameMode value);
QString to_text(LegendPosition value);

// The member whose text equals the value's text exactly (a text, or a member); the
// default member (OUTSIDE, LEFT_BOTTOM, RIGHT) for anything else. Never fail.
TickDirection parse_tick_direction(const Record& value);
inline TickDirection parse_tick_direction(TickDirection value) { return value; }
FrameMode parse_frame_mode(const Record& value);
inline FrameMode parse_frame_mode(FrameMode value) { return value; }
LegendPosition parse_legend_position(const Record& value);
inline LegendPosition parse_legend_position(LegendPosition value) { return value; }
// The integer form of the value held within MIN_LEGEND_COLUMNS..MAX_LEGEND_COLUMNS;
// DEFAULT_LEGEND_COLUMNS when the value has no integer form. An infinite real raises
// OverflowError.
int parse_legend_columns(const Record& value);

// max(minimum, min(maximum, value)), the maximum compared first: a NaN value gives
// the maximum, and minimum > maximum gives the minimum.
double clamp(double value, double minimum, double maximum);

// How far a draggable label was moved from the place its renderer computes, in
// drawing units (y grows downwards).
struct PointOffset {
    double x = 0.0;
    double y = 0.0;
    bool operator==(const PointOffset&) const = default;
};

// Label key to offset, in insertion order; compared by content, whatever the order.
class PointOffsetMap : public OrderedMap<QString, PointOffset> {
public:
    using OrderedMap<QString, PointOffset>::OrderedMap;
    friend bool operator==(const PointOffsetMap& a, const PointOffsetMap& b);
};

// Deterministic visual style shared by every scientific diagram.
struct DiagramStyle {
    double diagram_line_scale = 1.0;
    double axis_title_font_size = DEFAULT_AXIS_TITLE_FONT_SIZE;
    double tick_label_font_size = DEFAULT_TICK_LABEL_FONT_SIZE;
    double element_label_row_spacing = 0.0;
    double axis_line_width = DEFAULT_AXIS_LINE_WIDTH;
    double tick_line_width = DEFAULT_TICK_LINE_WIDTH;
    bool show_minor_ticks = false;
    double major_tick_length = DEFAULT_MAJOR_TICK_LENGTH;
    double minor_tick_length = DEFAULT_MINOR_TICK_LENGTH;
    TickDirection tick_direction = TickDirection::OUTSIDE;
    FrameMode frame_mode = FrameMode::LEFT_BOTTOM;
    double frame_line_width = DEFAULT_FRAME_LINE_WIDTH;
    double grid_line_width = DEFAULT_GRID_LINE_WIDTH;
    bool show_grid = true;
    double marker_size = DEFAULT_MARKER_SIZE;
    double marker_edge_width = DEFAULT_MARKER_EDGE_WIDTH;
    double marker_opacity = DEFAULT_MARKER_OPACITY;
    QString background_color = QStringLiteral("#ffffff");
    bool show_legend = false;
    bool legend_white_background = false;
    LegendPosition legend_position = LegendPosition::RIGHT;
    double legend_x = 0.0;
    double legend_y = 0.0;
    double legend_offset_x = 0.0;
    double legend_offset_y = 0.0;
    double legend_width = DEFAULT_LEGEND_WIDTH;
    double legend_gap = DEFAULT_LEGEND_GAP;
    double legend_padding = DEFAULT_LEGEND_PADDING;
    double legend_entry_gap = DEFAULT_LEGEND_ENTRY_GAP;
    double legend_font_size = DEFAULT_LEGEND_FONT_SIZE;
    double legend_marker_size = DEFAULT_LEGEND_MARKER_SIZE;
    double legend_header_font_size = DEFAULT_LEGEND_HEADER_FONT_SIZE;
    double legend_scale = DEFAULT_LEGEND_SCALE;
    double legend_box_width_scale = DEFAULT_LEGEND_BOX_WIDTH_SCALE;
    double legend_spacing = DEFAULT_LEGEND_SPACING;
    int legend_columns = DEFAULT_LEGEND_COLUMNS;
    PointOffsetMap axis_title_offsets{};
    PointOffsetMap tas_field_label_offsets{};
    PointOffsetMap afm_field_label_offsets{};
    PointOffsetMap qap_field_label_offsets{};
    PointOffsetMap qfr_field_label_offsets{};
    PointOffsetMap stiff_label_offsets{};

    // Stores both font sizes, each held within its limits.
    void set_font_sizes(double axis_title, double tick_labels);

    // The style record: all 42 keys in field order.
    Record to_dict() const;
    // Missing keys take their defaults; the two axis font sizes, the element label
    // row spacing, the marker opacity and the legend columns are held in range; a
    // present value that is no number fails with the conversion's error, and `data`
    // that is no key-value record with NotARecordError.
    static DiagramStyle from_dict(const Record& data);

    bool operator==(const DiagramStyle&) const = default;
};

// The same record under its older name.
using DiagramTextStyle = DiagramStyle;

// The field table of DiagramStyle (see core/style_fields.h).
const StyleFamily& style_family(const DiagramStyle*);
inline const StyleFamily& diagram_style_family() { return style_family(static_cast<const DiagramStyle*>(nullptr)); }

}  // namespace varonite

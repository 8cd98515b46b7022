#pragma once
// Where the names printed on a diagram go: every family's field, vertex and array
// labels pass through here, so that no two of them overlap and none is struck
// through by a line it does not name. The boxes come from the same text metrics the
// writers and views use, and follow a label's rotation.

#include "core/diagram/diagram_style.h"
#include "diagrams/render_primitives.h"

#include <QString>

#include <array>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

namespace varonite {

struct LabelSegment {
    Point start{};
    Point end{};
};

// The four corners of a text's box (anchored, multi-line, turned with the text), as
// if it stood at its position: top-left, top-right, bottom-right, bottom-left before
// the turn.
using LabelBox = std::array<Point, 4>;
LabelBox label_box(const RenderText& text);

// True when the two boxes share more than a touching edge.
bool label_boxes_overlap(const LabelBox& a, const LabelBox& b);
// True when the segment passes through the inside of the box.
bool label_box_crosses(const LabelBox& box, const LabelSegment& segment);
// The box grown by `margin` on every side, along its own axes.
LabelBox grown_label_box(const LabelBox& box, double margin);

// Every straight piece of the lines and polylines whose kind `wanted` accepts.
template <typename Accept>
std::vector<LabelSegment> label_segments(const RenderedDiagram& rendered, Accept wanted)
{
    std::vector<LabelSegment> out;
    for (const RenderLine& line : rendered.lines)
        if (wanted(line.kind)) out.push_back({line.start, line.end});
    for (const RenderPolyline& line : rendered.polylines) {
        if (!wanted(line.kind)) continue;
        for (std::size_t i = 1; i < line.points.size(); ++i) out.push_back({line.points[i - 1], line.points[i]});
    }
    return out;
}

// A sample marker that names keep off where their field leaves them room: the disc
// it covers, its outline included.
struct LabelMarker {
    Point centre{};
    double radius = 0.0;
};
// The markers of a render's points (legend swatches left out).
std::vector<LabelMarker> label_markers(const RenderPointList& points);
// The share of the marker's disc that the box covers, 0 to 1.
double marker_cover(const LabelBox& box, const LabelMarker& marker);
// The halo of a name that could not keep off every marker: light enough that a marker
// beneath it still shows through.
inline constexpr double LIGHT_HALO_OPACITY = 0.55;

struct LabelPlacementItem {
    std::size_t text_index = 0;  // into the texts being placed
    // A field's name: when no size down to the floor fits, it is printed as a number
    // that the diagram's key then names. Such a name is never left out.
    bool may_be_numbered = false;
    // The label stays on its own side of every line: the way from where it was asked
    // to stand to where it is put crosses none. Field labels stay in their field so.
    bool stay_in_field = true;
    // Held where it stands, as a label the user dragged or a row of a printed key:
    // it is not moved and only takes its room.
    bool held = false;
    // The label only moves along its own baseline: a row's name stays level with the
    // row it names.
    bool level = false;
    // The label names a point or a line beside it rather than a field: it keeps to the
    // places near where it was asked to stand and never looks over the whole field
    // for room.
    bool stays_near = false;
    // A name with no room as it reads may read up its field, turned a quarter, before
    // it falls back to its number (a tall, narrow field).
    bool may_turn = false;
    // The frame this label stays in, where it is not the options' one (the panel of
    // a matrix whose labels are placed together).
    std::optional<Rect> frame{};
};

// The free room kept between the halos of two names that are drawn with halos, in
// scene units: enough that the names read apart.
inline constexpr double LABEL_HALO_GAP = 2.0;

struct LabelPlacementOptions {
    Rect frame{};                     // no label leaves it
    double minimum_scale = 0.7;       // smallest size, as a share of the asked size
    double clearance = 0.5;           // scene units kept free around each label
    std::vector<LabelBox> occupied{};  // boxes the labels keep clear of (titles, keys)
    int first_number = 1;             // the number the first numbered label gets
    // Every label at this share of its asked size instead of the size the placer
    // finds (labels placed in several calls that must share one size).
    std::optional<double> fixed_scale{};
    // The sample markers drawn under the labels: of the free positions near where a
    // label was asked to stand, it takes the nearest that covers none (its halo
    // included), else the one that covers least; a name that would still cover a
    // quarter of a marker or more looks over its whole field for the nearest place that
    // covers none; one left over markers gets a light halo.
    std::span<const LabelMarker> markers{};
    // The labels are drawn with a halo (text_halo_width of their size): each label's
    // halo, and this much free room besides, stays clear of every other label's halo,
    // so that two names never touch through their halos. None: only the letters' boxes
    // and the clearance count.
    std::optional<double> halo_gap{};
};

struct NumberedLabel {
    std::size_t item = 0;        // index into the items
    std::size_t text_index = 0;  // where the number stands in the texts after placing
    int number = 0;
    QString name{};  // the label's text on one line
    Point asked{};   // where the name was asked to stand, in its field
    // A field too small even for its number has it just outside, with a thin line
    // from the number to where the name was asked to stand.
    std::optional<LabelSegment> leader{};
};

struct LabelPlacementResult {
    std::vector<NumberedLabel> numbered{};  // labels printed as their number, in order
    std::vector<std::size_t> crowded{};     // items no free position fitted
    double scale = 1.0;                     // the smallest share of the asked size used
    // Names printed as their numbers because, on a small set, the name would have
    // covered an analysis where its number covers none.
    int numbered_over_data = 0;
};

// Which texts a family hands to the placer: those of `kind`, held as dragged when
// their text id has an entry in `offsets` (none: never held).
struct LabelKindRule {
    QString kind{};
    const PointOffsetMap* offsets = nullptr;
    bool may_be_numbered = false;
    bool stay_in_field = true;
};
// The items for the texts the rules name: every text of the first rule's kind, then
// of the second, and so on.
std::vector<LabelPlacementItem> label_items(const std::vector<RenderText>& texts,
                                            std::initializer_list<LabelKindRule> rules);

// Places the items in order. A held label stays where it is and only occupies its
// box. Every other label tries its asked position, then nearby positions (nearest
// first; with markers, the nearest free one that covers the fewest); the labels of one text kind share one size, the largest from the full size
// down to the floor at which all of them find room. A field's name that finds none
// is printed as its number, in its field where there is room, else just outside on a
// leader, else where the name was asked to stand; no name is left out, and the texts
// keep their indices.
// The texts' positions, sizes and texts change; their default positions do not, and
// a moved text's manual offset becomes the whole way from its default position. A
// label larger than the frame itself, and any other name that fits nowhere, stays as
// asked and is reported as crowded.
LabelPlacementResult place_labels(std::vector<RenderText>& texts, std::span<const LabelPlacementItem> items,
                                  std::span<const LabelSegment> lines, const LabelPlacementOptions& options);

// The leaders of the numbers that stand outside their fields, drawn like `like`.
void add_label_leaders(std::vector<RenderLine>& lines, const LabelPlacementResult& result, const RenderLine& like);

// The key to the numbered labels: one text, a line "7  Quartz syenite" each, drawn
// like `like` (kind, colour, font, size), top-left anchored at the first place,
// scanning the frame row by row from its top-left corner, where it crosses no line
// and covers none of `texts` (first in the field of a name it lists, and clear of the
// options' markers), down to the floor size; then where it covers no text;
// last in the frame's top-left corner. Appended to `texts`. True when a key was added
// (there were numbers to name).
bool add_label_key(std::vector<RenderText>& texts, const LabelPlacementResult& result, const RenderText& like,
                   std::span<const LabelSegment> lines, const LabelPlacementOptions& options);

// How a family draws the key to its numbered fields and the leaders of numbers that
// stand outside their fields.
struct NumberedFieldKeyStyle {
    QString key_kind{};
    QString leader_kind{};
    QString text_color{};
    QString font_family{};
    double font_size = 0.0;  // the key's, typographic points
    QString line_color{};
    double line_width = 0.0;  // the leaders'
};

// A family's field names with numbers to fall back on: places the items, then adds
// the key to the numbered ones and, when the key found room, their leaders.
LabelPlacementResult place_numbered_field_labels(std::vector<RenderText>& texts, std::vector<RenderLine>& lines,
                                                 std::span<const LabelPlacementItem> items,
                                                 std::span<const LabelSegment> segments,
                                                 const LabelPlacementOptions& options,
                                                 const NumberedFieldKeyStyle& style);

// A multi-line label on one line: "alkali-\nfeldspar" joins without a space.
QString single_line_label(const QString& text);

}  // namespace varonite

#pragma once
// Font-free text extents: every renderer, writer and view gets the same numbers on
// every machine, with no font engine consulted (the drawn widths come from a table of
// the drawing family's advances, not from the fonts a machine has).

#include "diagrams/render_primitives.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

namespace varonite {

inline constexpr double CSS_PX_PER_POINT = 4.0 / 3.0;  // scene units per typographic point
inline constexpr double SVG_TEXT_LINE_HEIGHT = 1.2;     // line pitch, times the font size in scene units
inline constexpr double AVERAGE_GLYPH_WIDTH_EM = 0.58;

// Width of the widest line ("\n" splits; characters are code points), in scene units.
double estimated_text_width(QStringView text, double font_size_points, bool bold = false);

// Box of the anchored, multi-line text before its rotation (which turns it about the
// anchor point), as if it stood at `position` when one is given.
Rect unturned_text_bounds(const RenderText& item, const std::optional<Point>& position = std::nullopt);

// The two halves of unturned_text_bounds: the text's size, which does not depend on
// where it stands, and its box anchored at a point. A caller trying one text at many
// places measures it once.
struct TextExtent {
    double width = 0.0;
    double height = 0.0;
};
TextExtent unturned_text_extent(const RenderText& item);

// The width of the widest line as the sans-serif family draws it: the sum of its
// characters' advance widths (a character outside the family's table counts as an
// average one), in scene units. Where the names go is judged by these, so that a box
// holds the capitals of "MORB" as they are printed, not an average of letters.
double drawn_text_width(QStringView text, double font_size_points, bool bold = false);
// The text's size with that width and the usual line pitch.
TextExtent drawn_text_extent(const RenderText& item);
Rect anchored_text_bounds(const RenderText& item, Point anchor_point, const TextExtent& extent);

// Axis-aligned box of the anchored, multi-line, rotated text, as if it stood at
// `position` when one is given.
Rect render_text_bounds(const RenderText& item, const std::optional<Point>& position = std::nullopt);

// The anchor point nearest to `desired_position` that keeps the whole box inside the
// canvas; centred on the canvas along an axis on which the box does not fit.
Point clamp_render_text_position(const RenderText& item, Point desired_position, const Rect& canvas_bounds);

// Breaks between words, greedily, into lines no wider than `max_width` where a word
// leaves room, each line measured by `width` (estimated_text_width or drawn_text_width).
QString wrapped_words(const QString& text, double max_width, double font_size,
                      double (*width)(QStringView, double, bool));

// The text cut short with an ellipsis ("…") so that it is no wider than `max_width`,
// measured by `width`; the text itself when it fits. Cut between code points, never
// below its first one, with any space before the ellipsis dropped.
QString elided_text(const QString& text, double max_width, double font_size, bool bold,
                    double (*width)(QStringView, double, bool));

// The texts cut short as elided_text cuts them, each to its own room (`rooms[i]` for
// `texts[i]`), so that two different texts never read alike: a cut that another of the
// texts could stand behind (that text begins and ends as the cut shows) keeps its start
// and, after an ellipsis where the middle is left out, its last words, as few as tell it
// from every other ("Pozo profundo A" and "Pozo profundo B" read "Pozo pro… A" and
// "Pozo pro… B", not both "Pozo profun…"; "Pozo profundo Estancia San Martín 2023-07 A"
// beside "Pozo profundo A" reads "Pozo pro… 2023-07 A"). Where no last words fit, the
// part from where it leaves the nearest text, cut short at its end too when even that
// is too wide, or the fewest last characters that tell it apart.
QStringList distinct_elided_texts(const QStringList& texts, const std::vector<double>& rooms, double font_size,
                                  bool bold, double (*width)(QStringView, double, bool));

}  // namespace varonite

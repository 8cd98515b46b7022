#pragma once
// The two ways the PDF writer puts one line of text on a page: a WinAnsi literal for
// the page's Helvetica fonts, or filled glyph outlines for any other text. Also the
// anchoring of a text's background box, shared by the SVG and PDF writers.

#include <QString>
#include <QStringView>

#include <optional>
#include <string>
#include <utility>

namespace varonite {

// Body of a PDF literal string (without the parentheses) for a text that
// Windows-1252 can encode, printable ASCII only; no value otherwise.
std::optional<std::string> winansi_text(QStringView value);

struct GlyphOutline {
    double advance = 0.0;   // in em
    std::string operators;  // path operators in em, one per line, ending with "f" or "f*"
};
// Glyph outlines of one line of text in the sans-serif family at 1000 px, converted
// to em units (y upwards, origin at the baseline start). Results are kept in a
// 512-entry least-recently-used cache. Throws InvalidValueError when no font is
// available or a character has no glyph in any font.
GlyphOutline unicode_outline(const QString& value, bool bold);

// Top-left corner (y downwards) of a box of the given size placed on `position` by
// `anchor`: "center", "left", "right", "top", "top_left"; "start" and any other value
// centre the box vertically on the position, as the text itself is centred.
std::pair<double, double> anchored_text_box_origin(std::pair<double, double> position, double width,
                                                   double height, QStringView anchor);

}  // namespace varonite

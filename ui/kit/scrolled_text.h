#pragma once
// A label of many lines (a list of reasons, one per worksheet) held within a few lines'
// height and scrolled beyond, so a dialog that shows it never outgrows the screen.

class QLabel;
class QScrollArea;
class QWidget;

namespace varonite {

// Puts `label` in a frameless scroll area no taller than `most_lines` of its text and
// returns the area, which the caller lays out in the label's place.
QScrollArea* scrolled_text(QLabel* label, int most_lines, QWidget* parent);

}  // namespace varonite

#pragma once
// Notes that say why a panel or a diagram shows no sample: drawn on the canvas in the
// interface language, never written to an SVG or PDF file (a figure for a journal
// carries no such remark).

#include "diagrams/render_primitives.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <span>

namespace varonite {

struct Sample;
struct WaterIonInputs;

// The kind of a note's text.
extern const QString EMPTY_NOTE_KIND;

// Whether a text is for the screen only: the export writers leave it out.
bool is_screen_only_kind(const QString& kind);

// "Needs SiO2 and MgO: 3 of 9 samples lack them." in the interface language.
QString missing_columns_note(const QStringList& columns, qsizetype lacking, qsizetype total);

// "2 of 9 samples lie outside the range shown." in the interface language: the note of
// a page or panel whose samples all fall beyond its fixed range.
QString outside_range_note(qsizetype outside, qsizetype total);

// "Needs SiO2, Na2O and K2O: …" and the samples outside the range, as one note, for a
// page or panel that draws none of `total` samples; empty when there is nothing to say.
QString nothing_drawn_note(const QStringList& columns, qsizetype lacking, qsizetype outside, qsizetype total);

// The note of a water page whose samples lack ions: which of `columns` they lack, each
// counted, "Needs Ca, Mg, Na, HCO3, SO4 and Cl; the samples that lack each, of 90: HCO3
// 90, SO4 10." Where the samples hold every column (a value left out for its sign), lack
// every one, or are one, the note of missing_columns_note with `lacking`.
QString missing_ions_note(const QStringList& columns, std::span<const std::shared_ptr<Sample>> samples,
                          qsizetype lacking);

// The columns a water sample must hold to be drawn: the six required ions, and the
// optional ones that are read and not taken as zero when missing.
QStringList water_note_columns(const WaterIonInputs& inputs);

// The note as a centred, grey text at `center`, wrapped to lines no wider than
// `max_width` scene units where the text has room to break.
RenderText empty_note_text(const QString& text, Point center, double max_width, const QString& font_family,
                           double font_size);

// Moves each note of `rendered` to the place nearest where it was asked to stand,
// inside the frame that holds it (the first of `frames` that does), where it crosses
// no line but a grid line or a tick and covers no other text: there it needs no patch of background, and hides
// no boundary or name. A note with no such place stays, without the patch and with a
// light halo, so that the figure under it still reads.
void place_empty_notes(RenderedDiagram& rendered, std::span<const Rect> frames);

}  // namespace varonite

#pragma once
// The ways an analysis writes a value that was not measured or lies below detection
// ("n.d.", "NA", "bdl", "-", "<0.01", "<LOD"). Such a text is a record's value, never a
// column's name, whatever header it also spells: the header search of every road and
// the review's layout proposal read it through this one rule.
//
// Beside them, the codes a laboratory writes in a number's place: a limit it names
// without its figure ("<MDL", "<PQL"), a value not measured or not sampled ("UNK",
// "NSS", "---"), a figure over the range ("> 1000"), flagged ("45.2 J", "0.5 U") or
// marked ("*0.76"). Each is read as what it says (vocabulary/missing_marks), never as a
// figure written wrong.

#include "data_io/vocabulary/missing_marks.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace varonite {

// Whether a cell text is a missing-value mark or a below-detection value. "Na" and
// "Nd", written as the element symbols they also spell, are headers; a blank text is a
// missing value.
bool reads_as_missing_value(QStringView shown);

// A laboratory's code, as read from a cell.
struct LaboratoryCodeReading {
    LaboratoryCodeMeaning meaning = LaboratoryCodeMeaning::not_measured;
    // The figure the code gives, as written ("45.2" of "45.2 J", "1000" of ">1000"),
    // empty where it gives none ("<MDL", "UNK").
    QString figure;
    // The code as a report names it: the whole text where there is no figure ("<MDL"),
    // else the flag or the sign ("J", ">", "*").
    QString code;
};

// The code a cell's text is, or none: a plain number or a below-detection figure
// ("<0.5") is none, as is any text no laboratory writes for a value.
std::optional<LaboratoryCodeReading> read_laboratory_code(QStringView shown);

// What a report says of a column's cells that hold codes of a meaning: "say the value
// was not measured: read as no value".
QString laboratory_code_meaning_words(LaboratoryCodeMeaning meaning);

}  // namespace varonite

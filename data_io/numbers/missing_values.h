#pragma once
// The ways an analysis writes a value that was not measured or lies below detection
// ("n.d.", "NA", "bdl", "-", "<0.01", "<LOD"). Such a text is a record's value, never a
// column's name, whatever header it also spells: the header search of every road and
// the review's layout proposal read it through this one rule.

#include <QStringView>

namespace varonite {

// Whether a cell text is a missing-value mark or a below-detection value. "Na" and
// "Nd", written as the element symbols they also spell, are headers; a blank text is a
// missing value.
bool reads_as_missing_value(QStringView shown);

}  // namespace varonite

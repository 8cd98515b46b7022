#pragma once
// Projects saved before the import read every unit and basis a column's header may give
// ("Ca (meq/L)", "Alkalinity (mg/L as CaCO3)", "La_ppb", "Sulfate-S"): such a file holds
// the laboratory's figures unconverted. A sample keeps each column's source header and
// figure beside the value read from it (the quick import stores the cell's text under its
// header when the header is not the variable's name), so the value can be read again as
// the import reads it now: where it still equals its figure, it is converted, the limit
// of a value below detection with it. Samples whose unit only their file's or sheet's
// name gave cannot be told apart from values already converted: they are counted and
// left as stored.

#include "core/sample.h"
#include "projects/project_file.h"

#include <vector>

namespace varonite::detail {

void read_units_of_an_earlier_version(const std::vector<DatasetPtr>& datasets, ProjectReadNotes& found);

}  // namespace varonite::detail

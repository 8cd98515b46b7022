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

// Projects saved before the import read the columns it reads now: a basis or a unit it
// did not know (SO4-S, "Ca (mval/l)", "Ca (uM)", "Na (me/l)"), a second spelling of a
// total of iron kept apart as "FeOT (2)", a total written as the oxide it is given as
// ("Total Fe as FeO"), a water's hardness read as thorium ("T.H") and an amount in moles
// of a trace element read as its mass ("Sr (uM)"). The whole header of each dataset is
// read as the import reads it now, and each sample's figures as the project kept them
// (its source texts, and the columns kept under their own or numbered names): a variable
// not read then is read from them, one kept as the figure it was given in is converted,
// and one a column never gave is kept under that column's name instead. A value that
// matches none of these (edited since, or read through a units row or a name the project
// does not keep) stays as stored, and its sample is named to be imported again.
void read_source_columns_of_an_earlier_version(const std::vector<DatasetPtr>& datasets, ProjectReadNotes& found);

// Projects saved before a units row was read in every spelling a header's unit is read
// ("mg SO4-S/L", "mg/l as SO4-S", "mg-S/L", "mg/L S", "mg/L Cl"): the row became the
// first sample of its dataset, named as the import names a row without a name and
// without a value, and the columns' figures stayed as the file wrote them. The project
// keeps none of the row's texts, so nothing can be converted: every value and sample
// stays as saved (that sample is the user's to delete), and each such dataset, and each
// that `named_before` marks (an earlier opening found its row, since deleted), is named
// and keeps `source_columns_reading` 2 so that the next opening names it again. Every
// other dataset is given 0. Reads nothing but the project.
void find_units_rows_of_an_earlier_version(const std::vector<DatasetPtr>& datasets,
                                           const std::vector<bool>& named_before, ProjectReadNotes& found);

}  // namespace varonite::detail

#pragma once
// What the row right above a sheet's header says of the fields under it, as the quick
// roads read such a row: a group row's units, the blocks of a probe's settings and
// limits under repeated element names, a title that says the figures are normalised.

#include "data_io/review/normalized_field.h"

#include <vector>

namespace varonite {

// A group row right above a table's header gives each variable under one of its texts
// that text's unit, where the field's own header gives none.
void take_the_units_of_a_group_row_above(const SheetGrid& sheet, const LayoutCandidate& candidate,
                                        std::vector<NormalizedField>& fields, std::vector<ImportDiagnostic>& diagnostics);
// A row of groups whose text says its block holds no value of the elements under it
// keeps that block's fields apart, under their names and the group's.
void keep_the_blocks_of_groups_of_no_value_apart(const SheetGrid& sheet, const LayoutCandidate& candidate,
                                                 std::vector<NormalizedField>& fields,
                                                 std::vector<ImportDiagnostic>& diagnostics);
// A title right above the header that says the figures are divided by a reference keeps
// the trace elements apart as their normalised columns.
void take_the_normalisation_of_a_title_above(const SheetGrid& sheet, const LayoutCandidate& candidate,
                                             std::vector<NormalizedField>& fields,
                                             std::vector<ImportDiagnostic>& diagnostics);

}  // namespace varonite

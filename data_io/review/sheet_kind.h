#pragma once
// A sheet's kind, judged from the review's fields.

#include "data_io/review/workbook_schema.h"

#include <utility>

namespace varonite {

struct ColumnMap;

// Whether the sheet whose chemistry fields `variables` names is a water's (by its ions,
// or by every chemistry field's unit per litre) and whether a rock's or a mineral's
// (its oxides and trace elements, or a soil's elements in per cent), as the import
// judges a table's headers.
std::pair<bool, bool> water_or_rock_sheet(const NormalizedSheetSchema& schema, const ColumnMap& variables);

}  // namespace varonite

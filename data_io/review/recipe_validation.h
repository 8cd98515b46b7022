#pragma once
// Recipe proposal and validation.
//
// import_recipe_from_schema proposes the default recipe of a worksheet from its sheet
// schema; validate_import_recipe lists every reason a recipe cannot be applied
// reproducibly, first from the recipe alone, then against the current worksheet.
// Validation reads a field's current header through the same header rule as layout
// detection (merged cells included), so a proposal always passes its own check on an
// unchanged worksheet.

#include "core/import_findings.h"
#include "data_io/review/import_recipe.h"
#include "data_io/readers/workbook_grid.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace varonite {

struct NormalizedSheetSchema;

// `generate_sample_identifiers` none: generated exactly when the schema has no sample
// identifier field.
ImportRecipe import_recipe_from_schema(const NormalizedSheetSchema& schema,
                                       std::optional<bool> generate_sample_identifiers = std::nullopt);

// The messages, in the order the checks first produce them, without repeats; empty
// for a valid recipe. With a sheet the used range, header texts and formulas without
// stored results are checked too. Never raises for a faulty recipe.
QStringList validate_import_recipe(const ImportRecipe& recipe, const SheetGrid* sheet = nullptr);
// The same faults as findings, the ones the review decides by with their codes (two
// fields under one target, two sample fields, a count of more of those).
std::vector<ImportFinding> recipe_faults(const ImportRecipe& recipe, const SheetGrid* sheet = nullptr);

// Why a reading of a worksheet holds no analyses, so that the review leaves the sheet
// out unless the user includes it: no active field names a chemistry variable (a list
// of references, model output under names of its own), or no record holds a number in
// any of them (cells of text where the values should be). None when it holds at least
// one analysis. The reason is an interface text.
std::optional<QString> reading_without_analyses(const ImportRecipe& recipe, const SheetGrid& sheet);

// The current header text of a field under the recipe's header lines: the distinct
// non-empty line texts joined with " | ".
QString _source_header(const SheetGrid& sheet, const ImportRecipe& recipe, std::int64_t field_position);
// The value a header cell shows, looking through merged ranges.
WorkbookScalar _header_value(const SheetGrid& sheet, const WorkbookCell* cell);

// An active field that names the samples: role "sample_identifier" or target "Sample".
bool _is_identifier_field(const FieldImportRecipe& field);

}  // namespace varonite

#pragma once
// Recipe application: confirmed import recipes turn worksheets of a workbook grid into
// datasets that keep their recipe's stored form.
//
// Every recipe is validated again against its worksheet before its dataset is built;
// any failing recipe fails the whole call with ImportRecipeError and no dataset of the
// call survives. Records become rows of a table of texts whose columns are the target
// names, handed to the same dataset builder that CSV import uses.

#include "data_io/review/import_recipe.h"
#include "data_io/readers/workbook_grid.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace varonite {

struct ImportExcelWithRecipesOptions {
    // The grid the review was made on; without one the workbook at the path is read.
    const WorkbookGrid* workbook = nullptr;
    // The same grid handed over by a caller that keeps no other hold on it (used when
    // `workbook` is null): it is let go of once the last recipe's records are read,
    // before that dataset's samples are built, so that a large sheet's cells and its
    // samples are not held at once.
    std::shared_ptr<const WorkbookGrid> handed_over_workbook;
};

// One dataset per recipe, in recipe order. Raises ImportRecipeError: "More than one
// recipe targets sheet 'X'.", "Workbook does not contain sheet 'X'.", "Recipe for 'X'
// is invalid:" followed by one "- message" line per validation fault. Reading the
// workbook passes the grid reader's errors on unchanged.
std::vector<Dataset> import_excel_with_recipes(const QString& path, const std::vector<ImportRecipe>& recipes,
                                               ImportExcelWithRecipesOptions options = {});

// The dataset of one recipe that passed validation against `sheet`.
// `date_1904`: the workbook counts its dates from 1904. `generated_names_base`: what
// names made for records without one start with (empty: the sheet's name).
Dataset _dataset_from_recipe(const QString& path, const SheetGrid& sheet, const ImportRecipe& recipe,
                             bool date_1904 = false, const QString& generated_names_base = {});
// The value a cell contributes: literal value, or the stored result of a formula. A
// formula without a stored result gives none when `allow_uncached`, else raises
// ImportRecipeError "C7 contains a formula without a cached result.".
WorkbookScalar _cell_value(const WorkbookCell* cell, bool allow_uncached = false);
// A value as row text: ISO dates ("2024-03-05", "2024-03-05T14:30:00"), "TRUE"/"FALSE",
// shortest round-trip numbers ("12.0", "7.000000000000001"), texts unchanged.
QString _string_value(const WorkbookScalar& value);

}  // namespace varonite

#pragma once
// The import package's public surface: what the rest of the program uses from the
// import components, in one include.
//
// - workbook_grid.h: DEFAULT_MAX_GRID_CELLS, MergedCellRange, SheetGrid, WorkbookCell,
//   WorkbookGrid, WorkbookGridError, WorkbookGridTooLargeError (core/errors.h),
//   number_format_uses_percentage, read_workbook_grid_fast
// - workbook_object_model.h: read_workbook_grid
// - geochem_import.h: IdentifierFallbackRequest, ExcelSheetSummary, ImportOptions,
//   CensoredValueHandling, DEFAULT_CENSORED_CUSTOM_FRACTION, DEFAULT_CENSORED_VALUE_HANDLING,
//   identifier_fallback_requests, import_geochem_datasets, import_geochem_file, QuickImportSource,
//   inspect_excel_workbook, parse_number_with_censoring, parse_selected_excel_sheets
// - excel_preflight.h: SimpleSheetPreflight, SimpleWorkbookPreflight,
//   attach_automatic_import_recipes, inspect_simple_workbook, simple_preflight_from_summaries
// - import_recipe.h: IMPORT_RECIPE_VERSION, FieldImportRecipe, ImportRecipe,
//   ImportRecipeError (core/errors.h)
// - field_normalization.h: detect_unit
// The layout detection, schema normalisation and recipe application of the workbook
// recipe import add their headers here as they arrive.

#include "core/errors.h"
#include "data_io/excel_preflight.h"
#include "data_io/workbook_fast_reader.h"
#include "data_io/field_normalization.h"
#include "data_io/geochem_import.h"
#include "data_io/import_recipe.h"
#include "data_io/workbook_grid.h"
#include "data_io/workbook_object_model.h"

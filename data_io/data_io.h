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
// - workbook_schema.h, recipe_validation.h, recipe_import.h: the Excel review's sheet
//   schemas, its recipes proposed and checked, and their application
// - review_proposal.h: what the review proposes as first opened and what blocks it

#include "core/errors.h"
#include "data_io/review/excel_preflight.h"
#include "data_io/readers/workbook_fast_reader.h"
#include "data_io/recognition/field_normalization.h"
#include "data_io/entry/geochem_import.h"
#include "data_io/review/import_recipe.h"
#include "data_io/review/recipe_import.h"
#include "data_io/review/recipe_validation.h"
#include "data_io/review/review_proposal.h"
#include "data_io/review/workbook_schema.h"
#include "data_io/readers/workbook_grid.h"
#include "data_io/readers/workbook_object_model.h"

#pragma once
// Simple workbook preflight: is a workbook simple enough for the quick import (one
// header row at the top, one sample per row below it), and automatic import recipes
// for the datasets of its simple worksheets.
//
// The verdict comes from the light sheet summaries (inspect_excel_workbook), not from
// cell grids; each worksheet gets at most one reason, and the workbook is simple when
// it has worksheets and every one of them is simple.

#include "data_io/entry/geochem_import.h"
#include "data_io/review/import_recipe.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace varonite {

struct SimpleSheetPreflight {
    QString name;
    std::int64_t row_count = 0;
    QStringList columns;
    std::optional<QString> sample_column;
    std::int64_t recognized_field_count = 0;
    bool simple = false;
    QString reason;
    std::vector<std::pair<QString, std::int64_t>> uncached_formula_counts;
    // Copied from the summary: worksheet rows of the header and the records.
    std::vector<std::int64_t> row_numbers;
    bool operator==(const SimpleSheetPreflight&) const = default;
};

struct SimpleWorkbookPreflight {
    std::vector<SimpleSheetPreflight> sheets;

    // False without sheets; otherwise true when every sheet is simple.
    bool simple() const;
    std::int64_t total_rows() const;
    // "[Sheet] 2 formula(s) in field 'Sr' have no stored Excel result and will be
    // imported as missing values." per field with such formulas, every sheet.
    QStringList warnings() const;
    bool operator==(const SimpleWorkbookPreflight&) const = default;
};

SimpleWorkbookPreflight inspect_simple_workbook(const QString& path);
SimpleWorkbookPreflight simple_preflight_from_summaries(const std::vector<ExcelSheetSummary>& summaries);
// Stores a row-oriented recipe (its map form) on every dataset of a simple sheet and
// appends one warning per field whose formulas had no stored result.
void attach_automatic_import_recipes(std::vector<Dataset>& datasets, const SimpleWorkbookPreflight& preflight);
FieldImportRecipe _automatic_field_recipe(std::int64_t position, const QString& header);

}  // namespace varonite

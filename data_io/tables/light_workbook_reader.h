#pragma once
// The light workbook reader: cell texts straight from the package, sheet by sheet, as
// header-keyed rows or text matrices, with the sheet summaries the import review
// starts from.

#include "data_io/rows/import_rows.h"
#include "data_io/tables/light_sheet_parsing.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace varonite {

class ZipPackage;

struct ExcelSheetSummary {
    QString name;
    std::int64_t row_count = 0;
    QStringList columns;
    std::vector<std::pair<QString, std::int64_t>> uncached_formula_counts;
    // Worksheet row number of the header and of each data row, in order (one more
    // entry than row_count when the sheet has rows). Automatic recipes point at these
    // rows, so a header below row 1 or blank rows between records stay right.
    std::vector<std::int64_t> row_numbers;
    bool operator==(const ExcelSheetSummary&) const = default;
};

using TextMatrix = std::vector<QStringList>;
using FormulaCountMap = std::map<std::int64_t, std::int64_t>;

std::vector<std::pair<QString, HeaderKeyedRows>> read_xlsx_sheets(const QString& path);
// The same, with the reading warnings of each sheet.
std::vector<ReadTable> read_xlsx_tables(const QString& path);
// The table of one sheet from worksheet row `first_row` on (a table stacked under the
// sheet's first), read as the rows road reads a sheet; none where the sheet has no such
// row.
std::optional<ReadTable> read_xlsx_sheet_table_from_row(const QString& path, const QString& sheet_name,
                                                       std::int64_t first_row);
std::vector<ExcelSheetSummary> inspect_excel_workbook(const QString& path);
HeaderKeyedRows read_xlsx_sheet_rows(ZipPackage& archive, const QString& sheet_path,
                                     const std::vector<QString>& shared_strings, QStringList* warnings = nullptr);
TextMatrix read_xlsx_sheet_matrix(ZipPackage& archive, const QString& sheet_path,
                                  const std::vector<QString>& shared_strings,
                                  FormulaCountMap* uncached_formula_columns = nullptr);

// Header-keyed rows from a text matrix: the first row is the header.
HeaderKeyedRows rows_from_matrix(const TextMatrix& matrix, QStringList* warnings = nullptr);

}  // namespace varonite

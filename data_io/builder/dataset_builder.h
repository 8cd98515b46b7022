#pragma once
// The dataset builder: the rows of a table become the samples of one dataset. Sample
// names are read or made, cell texts become numbers or below-detection records, and
// every problem of a table (a missing name, a repeated identifier, an invalid value,
// notes, statistics and separator rows under it) becomes a warning of its dataset;
// only invalid below-detection settings raise.

#include "core/ordered_map.h"
#include "core/sample.h"
#include "data_io/numbers/censored_values.h"
#include "data_io/rows/import_rows.h"
#include "data_io/builder/row_units_column.h"
#include "data_io/builder/row_warnings.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace varonite {

// Per-table choices, keyed by the table's sheet key (the worksheet name, or for a CSV
// file its name without the last suffix).
struct ImportOptions {
    OrderedMap<QString, QString> sample_identifier_column_override_by_sheet;
    QSet<QString> generate_automatic_names_by_sheet;
    QSet<QString> skip_sheets;
    OrderedMap<QString, CensoredValueHandling> censored_value_handling_by_sheet;
    OrderedMap<QString, double> censored_custom_fraction_by_sheet;
    // Sheets whose samples get generated names even where an identifier column is
    // recognised; that column is then kept as an ordinary field.
    QSet<QString> always_generate_names_by_sheet;
};

struct DatasetFromRowsArguments {
    std::optional<QString> path;
    QString dataset_name = QStringLiteral("Imported dataset");
    QString sheet_name;
    std::optional<ImportOptions> options;
    // Warnings that open the dataset's list, before any the table gives (a reader's,
    // already worded): placed first rather than prepended to a list of millions.
    QStringList leading_warnings = {};
    // The row number a user sees for the first row of the table (the header's, plus
    // one), by which every warning names a row and a repeated name is told apart.
    std::int64_t first_row_number = 2;
    // Or, when given, the row number of each row (a worksheet's rows, where blank rows
    // between the records are no rows of the table).
    std::vector<std::int64_t> row_numbers = {};
    // Where given, the number each row's generated name carries ("Hoja_1_050"): a
    // worksheet's rows under the header as the quick roads count them, where the table
    // holds only the rows of records. Else the row's place in the table.
    std::vector<std::int64_t> name_indices = {};
    // Set by a confirmed recipe: columns that are never read as a variable (the
    // review's auxiliary fields), the unit each variable's column is given in (which
    // converts as a header's unit form would), and the header each column had in the
    // worksheet, by which the report names it.
    QSet<QString> columns_kept_apart = {};
    OrderedMap<QString, QString> column_units = {};
    OrderedMap<QString, QString> column_sources = {};
    // What the names made for rows without one start with; empty: the sheet key. A
    // table stacked under another on one sheet takes its dataset's own name, so that no
    // two datasets of the sheet hand out the same names.
    QString generated_names_base = {};
    // Whether a unit the file's name gives ("REE_ppb.csv") is the unit of the variables'
    // columns whose headers give none. A confirmed recipe says each field's unit itself.
    bool read_file_name_units = true;
    // Whether a matrix of correlations, or a model's output, is read as rows of samples:
    // a confirmed recipe reads the sheet the user ticked; every other road leaves such a
    // table out.
    bool reads_correlation_matrices = false;
    // Whether a table no column of which names a chemistry variable is left out, its rows
    // no samples (a workbook's sheet of derived ratios or of an inventory, beside its
    // sheets of analyses): the workbook roads ask it, judging each sheet as the review does.
    bool leaves_out_tables_naming_no_chemistry = false;
    // Where a road reads the rest of its source as a table of its own: set to the line
    // (or worksheet row) at which another table starts under this one, when one does.
    std::int64_t* another_table_at = nullptr;
    // Whether the column that names the samples was chosen by hand (in the review): it
    // names them even where it repeats its names beside a column that names each apart.
    bool keeps_its_identifier = false;
    // The column that names the samples where the table itself says which (the sample
    // column of a table of one result per line, turned into analyses), whatever its
    // header reads as.
    std::optional<QString> sample_column = std::nullopt;
    // Where that table's samples are the visits of its sites: the words that say which
    // columns name them (the site's, the date's), said in the place of the sample column.
    QString samples_named_by = {};
    // Where a column gives each row's unit and the table was written again with every
    // row's figures in one unit: what that column said, whose unit the figures now are.
    std::optional<detail::RowUnitsReading> rows_in_one_unit = std::nullopt;
};

// Builds one dataset from a table. Raises InvalidValueError only for an unknown
// below-detection rule or a fraction outside (0, 1] of the table.
//
// Each kind of row warning (a missing name, an empty identifier replaced, a duplicate
// identifier, an invalid value of one column) names its first ROW_WARNINGS_NAMED_PER_KIND
// rows; past those, one line after the row warnings counts the rest of that kind and
// gives the last row ("… and 1,200 more rows with invalid SiO2 values, up to row 2201.").
// No value is lost: only the messages are left out.
Dataset dataset_from_rows(const HeaderKeyedRows& rows, const DatasetFromRowsArguments& arguments = {});
// The same, of a worksheet's rows: `number_cells` tells which cells are number cells
// (ReadTable::number_cells).
Dataset dataset_from_rows(const HeaderKeyedRows& rows, const std::vector<char>& number_cells,
                          const DatasetFromRowsArguments& arguments);
Dataset dataset_from_text_table(const TextTable& table, const DatasetFromRowsArguments& arguments = {});


namespace detail {
class CellTable;
// The dataset of a table read through its cells (a CSV grid, a worksheet's quick table).
Dataset dataset_from_table(CellTable& table, const DatasetFromRowsArguments& arguments);
}  // namespace detail

}  // namespace varonite

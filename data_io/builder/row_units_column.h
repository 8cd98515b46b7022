#pragma once
// A wide table's column that gives each row's unit ("Units": "µg/L" on one row, "mg/L"
// on the next) is the unit of that row's figures. Where every row gives one unit it is
// its columns' unit, as a units row's is; where the rows give several, the table is
// written again with each row's figures in the unit most rows give, and read so. A row
// whose unit is blank, unknown or of another kind keeps its figures apart under
// headers of their own, never read in a unit the row does not give.

#include "data_io/rows/import_rows.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace varonite::detail {

class CellTable;

// What a column that gives each row's unit says of a table's figures.
struct RowUnitsReading {
    QString column;   // the units column's key
    QString unit;     // the unit most rows give, as they write it
    QStringList columns;  // the keys of the figures' columns it is the unit of
    // Where the rows give more than one unit: each unit as written with its rows, most
    // first; the rows converted to `unit`.
    std::vector<std::pair<QString, std::int64_t>> rows_by_unit;
    std::int64_t converted_rows = 0;
    // Of those, the rows of a water whose amount per mass was read per litre (or the
    // other way), its density taken as 1 kg/L.
    std::int64_t rows_by_density = 0;
    // The rows (as a user numbers them) whose unit is blank, unknown or of another kind
    // and that hold figures; and the columns that keep those figures, each with the key
    // of the column its figures are of.
    std::vector<std::int64_t> unknown_rows;
    std::vector<std::pair<QString, QString>> apart;
    bool operator==(const RowUnitsReading&) const = default;
};

// The headers that head a column of each row's unit ("Units", "Unit").
bool heads_row_units(const QString& header);

// The key under which the figures of a column whose rows give no unit are kept.
QString figures_without_unit_key(const QString& column);

// A table's column at `position` read as each row's unit, for the figures of the
// columns at `figure_positions`, from the row `from` on. None where the column is no
// column of units (its cells are no units, or fewer than two rows give one).
// `row_number`: the number a user sees for a row, from 0. In a water (`in_water`) an
// amount per mass and one per litre are one kind, its density taken as 1 kg/L, as a
// water's columns are read.
struct RowUnitsPlan {
    RowUnitsReading reading;
    // Each row's factor to `reading.unit`, 1 where it gives it; none where its unit is
    // unknown; a row of no figures takes 1.
    std::vector<std::optional<double>> factors;
    // Whether every row reads as it stands, in `reading.unit`.
    bool one_unit = true;
};
std::optional<RowUnitsPlan> plan_row_units(const CellTable& table, int position, const std::vector<int>& figure_positions,
                                           std::size_t from, bool in_water,
                                           const std::function<std::int64_t(std::size_t)>& row_number);

// The table written again with each row's figures in the plan's unit, the figures of the
// rows of no known unit moved to columns of their own (named in the plan's `apart`).
TextTable table_in_one_unit(const CellTable& table, const std::vector<int>& figure_positions, RowUnitsPlan& plan);

// A figure, or a limit ("<0.5"), written in a unit, times `factor`, written as the cell
// writes its figures (its decimal comma kept); none where the text holds no such figure.
std::optional<QString> scaled_figure(const QString& text, double factor);

}  // namespace varonite::detail

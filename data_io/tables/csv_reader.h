#pragma once
// CSV files as header-keyed rows (UTF-8, optional byte-order mark, delimiter "," ";"
// tab or "|"). The grid form that the quick import reads is in csv_grid.h.

#include "data_io/rows/import_rows.h"

#include <QString>

namespace varonite {

HeaderKeyedRows read_csv_rows(const QString& path);
ReadTable read_csv_table(const QString& path);

}  // namespace varonite

#pragma once
// The parts of a workbook the light readers read before its worksheets: the sheets and
// their parts, the shared strings, and a cell reference's column.

#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

namespace varonite {

class ZipPackage;

std::vector<QString> read_shared_strings(ZipPackage& archive);
std::vector<std::pair<QString, QString>> workbook_sheets(ZipPackage& archive);
QString workbook_target_path(const QString& target);
std::int64_t xlsx_column_index(const QString& cell_ref);

}  // namespace varonite

#pragma once
// What every CSV road of the quick import makes of one file, for the tests that hold
// the roads to one answer: the window's quick import, the file import, and the rows
// read and built apart.

#include "core/sample.h"
#include "data_io/builder/dataset_builder.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace varonite::testing {

QString write_text(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes);
QString write_csv(const QTemporaryDir& dir, const QString& name, const std::string& text);
QStringList names_of(const Dataset& dataset);
bool has_warning_containing(const Dataset& dataset, const QString& text);

struct CsvRoads {
    std::vector<Dataset> quick;
    std::vector<Dataset> import;
    Dataset rows;
    QStringList reading_warnings;  // of the rows' reading
    QStringList keys;              // of the first row read
    QStringList header_keys;       // as the identifier question reads them
    std::size_t row_count = 0;
    QString first_cell;  // the first row's value under the first key
};
CsvRoads through_csv_roads(const QString& path, const std::optional<ImportOptions>& options = {});

// Every road gives `samples`, each warning of `warnings` and no warning holding a part
// of `absent_warnings`; the two quick imports give the same warnings.
void expect_every_csv_road_gives(const CsvRoads& roads, const QStringList& samples, const QStringList& warnings,
                                 const QStringList& absent_warnings);

}  // namespace varonite::testing

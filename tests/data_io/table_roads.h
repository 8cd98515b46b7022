#pragma once
// One small table written as a CSV file and as a one-sheet workbook ("Datos") of the
// same cells, and read through every road a user's file may take: the window's CSV
// import, the file import, the rows built apart, the workbook's quick import and its
// general road, and the Excel review's first proposal taken as it is.

#include "core/sample.h"

#include <QString>
#include <QTemporaryDir>

#include <optional>
#include <string>
#include <vector>

namespace varonite::testing::table_roads {

using Rows = std::vector<std::vector<std::string>>;

struct Files {
    QString csv;
    QString workbook;
    QString sheet = QStringLiteral("Datos");
};

// Fields quoted where they must be; numbers written as plain ASCII digits become number
// cells of the workbook, read without any locale. The workbook's one sheet is `sheet`.
Files write_table(const QTemporaryDir& dir, const QString& stem, const Rows& rows,
                  const QString& sheet = QStringLiteral("Datos"));

struct Road {
    std::string name;
    Dataset dataset;
    bool workbook = false;
    QString sheet;  // a workbook road's sheet, whose name its warnings carry
};

std::vector<Road> every_road(const Files& files);

std::optional<double> stored(const Sample& sample, const QString& key);
QString all_warnings(const Dataset& dataset);
// Whether a road's warnings hold these words (a workbook's under its sheet's name).
bool says(const Road& road, const QString& words);

}  // namespace varonite::testing::table_roads

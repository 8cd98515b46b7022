#pragma once
// One small table written as a CSV file and as a one-sheet workbook ("Datos") of the
// same cells, and read through every road a user's file may take: the window's CSV
// import, the file import, the rows built apart, the workbook's quick import and its
// general road, and the Excel review's first proposal taken as it is.

#include "core/sample.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <map>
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
// cells of the workbook, read without any locale, and such a number written after an
// apostrophe ("'50.1") a text cell of its digits (the CSV file holds the digits alone). A
// field written as a formula ("=A1&\"-1\"") is a formula cell without a stored result, as
// a program that never calculated the workbook saves it. The workbook's one sheet is
// `sheet`.
Files write_table(const QTemporaryDir& dir, const QString& stem, const Rows& rows,
                  const QString& sheet = QStringLiteral("Datos"));

// A workbook of several sheets, each (name, rows) written as write_table writes its one;
// those named in `hidden` are hidden sheets.
QString write_sheets(const QTemporaryDir& dir, const QString& file_name,
                     const std::vector<std::pair<std::string, Rows>>& sheets, const QStringList& hidden = {});

struct Road {
    std::string name;
    Dataset dataset;
    bool workbook = false;
    QString sheet;  // a workbook road's sheet, whose name its warnings carry
};

std::vector<Road> every_road(const Files& files);

// Every road of a file as a user takes it, with every dataset each gives: a CSV file
// through the window's quick import, the file import and its rows built apart; a
// workbook through the quick import, its general road, and the Excel review as the
// window opens it (each sheet with a reading ticked unless that reading holds no
// analyses, with the tables stacked under it). The identifier questions are answered
// as the window proposes.
struct FileRoad {
    std::string name;
    std::vector<Dataset> datasets;
    bool workbook = false;
    // The review only: the sheets it leaves out, with the reason given ("sheet: reason"),
    // and the errors that block a ticked sheet.
    QStringList left_out;
    QStringList blocked;
    // The review only: what the layout proposal of each sheet says ("sheet: text").
    QStringList diagnostics;
};
// Every road of a file; each finding it says is expected to read in Spanish too.
std::vector<FileRoad> every_road_of_file(const QString& path);
// Every line a road gives of a file: its datasets' warnings, the sheets it left out and
// blocked, and the review's diagnostics.
QStringList lines_said(const FileRoad& road);
// Whether one of those lines holds `words`.
bool says(const FileRoad& road, const QString& words);
// The road's name over those lines, to trace a failing check.
std::string traced(const FileRoad& road);

// The samples of every dataset of a road, in order.
std::vector<const Sample*> samples_of(const FileRoad& road);
// The names of a road's samples, in order.
QStringList sample_names_of(const FileRoad& road);
// The first sample of a road named `name`, or none.
const Sample* sample_named(const FileRoad& road, const QString& name);

// The sample of `dataset` named `name`, or none.
const Sample* sample_named(const Dataset& dataset, const QString& name);
std::optional<double> stored(const Sample& sample, const QString& key);
// A value stored as the variable, or else kept under `key` as an extra column.
std::optional<double> kept(const Sample& sample, const QString& key);
QString all_warnings(const Dataset& dataset);
// Whether a road's warnings hold these words (a workbook's under its sheet's name).
bool says(const Road& road, const QString& words);
// Whether one of a road's warnings holds these words anywhere in it.
bool mentions(const Road& road, const QString& words);

// Runs `check` on every road of a table written as a CSV file and as a workbook.
void on_every_road(const QTemporaryDir& dir, const std::string& stem, const Rows& rows,
                   const std::function<void(const FileRoad&)>& check);

// What a road stored of its first sample: every finite chemistry value, the texts kept
// under their own names, how many samples it imported and the words of its report.
struct FirstSample {
    std::string road;
    std::map<QString, double> chemistry;
    std::map<QString, QString> extra;
    std::size_t samples = 0;
    QString words;
};
// Each road's first sample of `rows`, written as a CSV file and a workbook named after
// `stem` (its letters and digits, the rest as "_").
std::vector<FirstSample> first_samples(const QTemporaryDir& dir, const std::string& stem, const Rows& rows);

// What one sample stores under one key; none: nothing stored under it.
struct StoredValue {
    std::string sample;
    std::string key;
    std::optional<double> value;
    double tolerance = 1e-9;  // relative
};
// A table and what every road stores and says of it.
struct RoadCase {
    std::string name;
    Rows rows;
    std::vector<StoredValue> expected;
    std::string said;      // words every road gives; none: not asked
    std::string not_said;  // words no road gives
    // Samples of a table stacked under the first, which the CSV rows built apart (one
    // table, as a caller hands them on) do not hold.
    std::vector<std::string> stacked = {};
};
// Every road of each case's table, written as a CSV file and as a workbook under
// `stem` and its number, blocks nothing, stores what `expected` says (read by `read`: a
// variable's value, or `kept` a column kept under its name too) and says `said`, never
// `not_said`.
void check_every_road(const std::vector<RoadCase>& cases, const QString& stem,
                      std::optional<double> (*read)(const Sample&, const QString&));
// A sample's value of a variable, as Sample::value gives it.
std::optional<double> variable_value(const Sample& sample, const QString& key);

}  // namespace varonite::testing::table_roads

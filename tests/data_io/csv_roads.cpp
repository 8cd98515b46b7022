/*
 * Puts test bytes on disk, takes the resulting CSV path through three import routes and checks the
 * datasets against one expectation. The routes share nothing but the path and the options; their
 * results, along with what the bare table reading gave, are gathered in one CsvRoads. The check
 * then reads that record without importing again.
 */
#include "csv_roads.h"

#include "data_io/rows/csv_grid.h"
#include "data_io/tables/csv_reader.h"
#include "data_io/entry/geochem_import.h"
#include "qstring_printer.h"

#include <gtest/gtest.h>

#include <QFile>

namespace varonite::testing {

QString write_text(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    // Without QIODevice::Text the line ends reach the disk as given, so "\r\n" stays two bytes on
    // every platform. A failed open marks the test as failed but doesn't stop it.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // QFile's destructor flushes and closes the file on return, so the caller can read the path at
    // once.
    return path;
}

QString write_csv(const QTemporaryDir& dir, const QString& name, const std::string& text)
{
    return write_text(dir, name, QByteArray::fromStdString(text));
}

QStringList names_of(const Dataset& dataset)
{
    QStringList names;
    for (const auto& sample : dataset.samples) names.append(sample->name);
    return names;
}

bool has_warning_containing(const Dataset& dataset, const QString& text)
{
    for (const QString& warning : dataset.warnings)
        if (warning.contains(text)) return true;
    return false;
}

CsvRoads through_csv_roads(const QString& path, const std::optional<ImportOptions>& options)
{
    CsvRoads roads;
    roads.quick = QuickImportSource(path).datasets(options);
    roads.import = import_geochem_datasets(path, options);
    const ReadTable table = read_csv_table(path);
    roads.reading_warnings = table.warnings;
    roads.row_count = table.rows.size();
    if (!table.rows.empty()) {
        for (const auto& [key, value] : table.rows.front()) roads.keys.append(key);
        roads.first_cell = table.rows.front().begin()->second.value_or(QString());
    }
    roads.header_keys = detail::read_csv_header_keys(path);
    DatasetFromRowsArguments arguments;
    arguments.path = path;
    // The reading's warnings are handed on here because this route reads and builds in separate
    // steps.
    arguments.leading_warnings = table.warnings;
    arguments.row_numbers = table.row_numbers;
    // With no options given, this route keeps the default of the arguments, while the other two
    // receive the empty optional itself.
    if (options) arguments.options = *options;
    roads.rows = dataset_from_rows(table.rows, arguments);
    return roads;
}

void expect_every_csv_road_gives(const CsvRoads& roads, const QStringList& samples, const QStringList& warnings,
                                 const QStringList& absent_warnings)
{
    // ASSERT leaves this function on a mismatch, which keeps the front() calls below off an empty
    // vector.
    ASSERT_EQ(roads.quick.size(), 1u);
    ASSERT_EQ(roads.import.size(), 1u);
    for (const Dataset* dataset : {&roads.quick.front(), &roads.import.front(), &roads.rows}) {
        EXPECT_EQ(names_of(*dataset), samples) << dataset->warnings.join(u'\n').toStdString();
        // Expected warnings must match a whole entry, while absent ones are searched for as
        // substrings.
        for (const QString& warning : warnings)
            EXPECT_TRUE(dataset->warnings.contains(warning))
                << warning.toStdString() << "\n in: " << dataset->warnings.join(u'\n').toStdString();
        for (const QString& part : absent_warnings)
            EXPECT_FALSE(has_warning_containing(*dataset, part)) << dataset->warnings.join(u'\n').toStdString();
    }
    EXPECT_EQ(roads.quick.front().warnings, roads.import.front().warnings);
}

}  // namespace varonite::testing

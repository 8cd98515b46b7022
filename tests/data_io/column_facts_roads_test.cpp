// What became of each column, told once: a variable given by several columns (a
// laboratory's methods side by side, another unit beside them) is one line of the report
// naming each column read and each kept, and a column stored under another name than the
// file's keeps the file's header, so that the table shows it as written.

#include "core/import_findings.h"
#include "core/interface_text.h"
#include "core/project.h"
#include "core/record.h"
#include "core/sample.h"
#include "data_io/builder/row_warnings.h"
#include "projects/project_file.h"
#include "qstring_printer.h"
#include "table_roads.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <string>
#include <vector>

using namespace varonite;
using namespace varonite::testing::table_roads;

namespace {

QString joined(const QStringList& lines) { return lines.join(u'\n'); }

// The findings of several columns of one variable, by their English frames.
bool of_several_columns(const QString& line)
{
    return line.contains(QStringLiteral("given by more than one column"))
        || line.contains(QStringLiteral("given in two units"));
}

// A laboratory's export: La and Ce by two methods in ppm and once in ppb (a water's
// leach), Zn by two methods, and an over-range '>10000' in La's first method.
Rows methods_table()
{
    Rows rows{{"Sample", "La_ppm_ICP60", "La_ppm_AR", "La_ppb_H2O", "Ce_ppm_ICP60", "Ce_ppm_AR", "Ce_ppb_H2O",
               "Zn_ppm_ICP60", "Zn_ppm_ICP61"}};
    for (int r = 1; r <= 6; ++r) {
        const std::string n = std::to_string(r);
        rows.push_back({"S" + n, r == 2 ? ">10000" : "2" + n, r == 3 ? "" : "3" + n, "40" + n, "5" + n, "6" + n,
                        "70" + n, "8" + n, "9" + n});
    }
    return rows;
}

}  // namespace

// One line says what became of every column of the variables given more than once, in
// both languages and on every road; each column keeps its own sentence in the dataset's
// warnings. The over-range cell is told once, as over the range, never as invalid.
TEST(ColumnFacts, AVariableOfSeveralColumnsIsOneLine)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Files files = write_table(dir, QStringLiteral("methods"), methods_table());
    for (const Road& road : every_road(files)) {
        SCOPED_TRACE(road.name);
        const std::vector<ImportFinding> findings = findings_of(road.dataset);
        const QStringList english = report_lines(findings, u"en");
        const QStringList spanish = report_lines(findings, u"es");
        ASSERT_EQ(spanish.size(), english.size());
        const QStringList several = english.filter(QStringLiteral("more than one column"));
        ASSERT_EQ(several.size(), 1) << joined(english).toStdString();
        EXPECT_EQ(english.filter(QStringLiteral("given in two units")).size(), 0) << joined(english).toStdString();
        const QString& line = several.front();
        // Each variable once, each of its columns named: those read and those kept.
        for (const char* column : {"'La_ppm_ICP60'", "'La_ppm_AR'", "'La_ppb_H2O'", "'Ce_ppm_ICP60'", "'Ce_ppm_AR'",
                                   "'Ce_ppb_H2O'", "'Zn_ppm_ICP60'", "'Zn_ppm_ICP61'"})
            EXPECT_EQ(line.count(QString::fromLatin1(column)), 1) << column << ": " << line.toStdString();
        EXPECT_TRUE(line.contains(QStringLiteral("La: 'La_ppm_ICP60' ("))) << line.toStdString();
        EXPECT_TRUE(line.contains(QStringLiteral(", kept 'La_ppb_H2O'"))) << line.toStdString();
        EXPECT_TRUE(line.contains(QStringLiteral("the other 3 columns"))) << line.toStdString();
        // The Spanish line says the same of the same columns, in its own words throughout.
        const QString& es = spanish.at(english.indexOf(line));
        EXPECT_TRUE(es.contains(QStringLiteral("variables vienen de más de una columna"))) << es.toStdString();
        EXPECT_TRUE(es.contains(QStringLiteral("La: 'La_ppm_ICP60' ("))) << es.toStdString();
        EXPECT_TRUE(es.contains(QStringLiteral(", conservadas 'La_ppb_H2O'"))) << es.toStdString();
        EXPECT_TRUE(es.contains(QStringLiteral("las otras 3 columnas"))) << es.toStdString();
        for (const char* english_word : {"kept", "given", "columns", "sample"})
            EXPECT_FALSE(es.contains(QString::fromLatin1(english_word))) << english_word << ": " << es.toStdString();
        // The cell over the range: one line, as such.
        EXPECT_EQ(english.filter(QStringLiteral("over the range")).size(), 1) << joined(english).toStdString();
        EXPECT_EQ(english.filter(QStringLiteral("invalid")).size(), 0) << joined(english).toStdString();
        EXPECT_EQ(spanish.filter(QStringLiteral("no válido")).size(), 0) << joined(spanish).toStdString();
        // The dataset keeps a sentence a column; the report's line counts them all.
        qsizetype kept = 0;
        for (const QString& warning : road.dataset.warnings)
            if (of_several_columns(warning)) ++kept;
        EXPECT_GE(kept, 4);
        EXPECT_EQ(findings_given(findings), road.dataset.warnings.size());
    }
    // Beside it, one variable of two columns alone keeps its own sentence.
    const Files few = write_table(dir, QStringLiteral("few"),
                                  {{"Sample", "Zn_ppm_ICP60", "Zn_ppm_ICP61"}, {"S1", "11", "12"}, {"S2", "13", "14"}});
    for (const Road& road : every_road(few)) {
        SCOPED_TRACE(road.name);
        const QStringList english = report_lines(findings_of(road.dataset), u"en");
        EXPECT_EQ(english.filter(QStringLiteral("kept under its own name")).size(), 1) << joined(english).toStdString();
        EXPECT_EQ(english.filter(QStringLiteral("variables are given")).size(), 0) << joined(english).toStdString();
    }
}

namespace {

// Every key a dataset's samples hold, besides the program's own fields.
QSet<QString> stored_keys(const Dataset& dataset)
{
    QSet<QString> keys;
    for (const SamplePtr& sample : dataset.samples) {
        for (const auto& [key, value] : sample->chemistry) keys.insert(key);
        for (const auto& [key, value] : sample->extra_values) keys.insert(key);
    }
    return keys;
}

}  // namespace

// A column stored under another name than the file wrote (a variable read from it, an
// element's figures converted under its symbol, a name the review made) names the
// file's header, on every road, in a water's table and in a rock's; a column under the
// file's own header names none. A project keeps them, and one saved before opens as it
// did.
TEST(ColumnFacts, AColumnUnderAnotherNameKeepsTheFilesHeader)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Rows water{{"Sample", "Ca_pct", "Mg_pct", "Al_pct", "Fe_pct", "K_pct"},
                     {"S1", "1.2", "0.5", "7.1", "3.2", "1.1"},
                     {"S2", "2.2", "0.7", "6.9", "4.1", "0.9"},
                     {"S3", "0.8", "0.3", "8.1", "2.5", "1.4"}};
    Rows rock = water;
    rock[0].insert(rock[0].begin() + 1, {"SiO2", "Na2O"});
    for (std::size_t r = 1; r < rock.size(); ++r) rock[r].insert(rock[r].begin() + 1, {"50.1", "3.1"});
    Dataset saved;
    for (const auto& [stem, rows] : {std::pair{"water", water}, std::pair{"rock", rock}}) {
        const Files files = write_table(dir, QString::fromLatin1(stem), rows);
        QSet<QString> headers;
        for (const std::string& header : rows.front()) headers.insert(QString::fromStdString(header));
        for (const Road& road : every_road(files)) {
            SCOPED_TRACE(std::string(stem) + " " + road.name);
            const Dataset& dataset = road.dataset;
            ASSERT_EQ(dataset.samples.size(), 3u);
            for (const QString& key : stored_keys(dataset)) {
                if (headers.contains(key)) {
                    EXPECT_FALSE(dataset.column_headers.contains(key)) << key.toStdString();
                    continue;
                }
                ASSERT_TRUE(dataset.column_headers.contains(key)) << key.toStdString();
                EXPECT_TRUE(headers.contains(dataset.column_headers.value(key)))
                    << key.toStdString() << " <- " << dataset.column_headers.value(key).toStdString();
            }
            // K is read as the variable in either table, from the file's K_pct.
            EXPECT_EQ(dataset.column_headers.value(QStringLiteral("K")), QStringLiteral("K_pct"));
            if (road.name == "review" && std::string(stem) == "water") saved = dataset;
        }
    }
    ASSERT_FALSE(saved.column_headers.isEmpty());

    // Saved and opened again, the headers come back; a project saved before they were
    // kept opens with none, its samples as they were.
    Project project;
    project.datasets.push_back(make_dataset(saved));
    const QString path = save_project(dir.filePath(QStringLiteral("headers")), project);
    const Project loaded = load_project(path);
    ASSERT_EQ(loaded.datasets.size(), 1u);
    EXPECT_EQ(loaded.datasets.front()->column_headers, saved.column_headers);
    EXPECT_EQ(loaded.datasets.front()->samples.size(), saved.samples.size());

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    Record document = Record::parse(file.readAll().toStdString());
    file.close();
    Record& dataset_record = document["project"]["datasets"][0];
    ASSERT_TRUE(dataset_record.contains("column_headers"));
    dataset_record.erase("column_headers");
    const QString earlier = dir.filePath(QStringLiteral("earlier.varonite"));
    QFile out(earlier);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QByteArray::fromStdString(document.dump(2)));
    out.close();
    const Project opened = load_project(earlier);
    ASSERT_EQ(opened.datasets.size(), 1u);
    EXPECT_TRUE(opened.datasets.front()->column_headers.isEmpty());
    ASSERT_EQ(opened.datasets.front()->samples.size(), saved.samples.size());
    for (std::size_t s = 0; s < saved.samples.size(); ++s)
        EXPECT_EQ(*opened.datasets.front()->samples[s], *loaded.datasets.front()->samples[s]);
}

// One answer from every CSV road: the row table, the quick import and the window's
// quick import read a file alike, warn alike about quotes that swallow rows or join
// records, and refuse alike what cannot be read (a quote never closed, too many empty
// cells, a device or a pipe).

#include "core/errors.h"
#include "core/sample.h"
#include "data_io/rows/csv_grid.h"
#include "data_io/tables/csv_file_bytes.h"
#include "data_io/entry/geochem_import.h"
#include "data_io/rows/import_rows.h"
#include "qstring_printer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace varonite;

namespace {

// A quote that opens a field and never closes would swallow every later line into that
// field: the CSV readers refuse the file and name the line where the quote opened.
TEST(CsvReaderAgreement, AQuoteThatNeverClosesIsRefusedNamingItsLine)
{
    QTemporaryDir dir;
    struct Case {
        const char* what;
        QByteArray text;
        const char* line;  // none: the file reads
    };
    QByteArray many = "Sample,SiO2,Notes\nS1,50,\"open\n";
    for (int i = 2; i < 1000; ++i) many += "S" + QByteArray::number(i) + ",51,x\n";
    // A quote that opens on the file's last line and runs to its end is a record cut
    // short, not refused (ARecordCutInsideItsQuotedFieldIsLeftOutAndNamed).
    const std::vector<Case> cases{
        {"a quote before a thousand lines", many, "line 2"},
        {"a quote two lines above the end", "Sample,SiO2,Notes\nS1,50,\"open\nS2,51,x\nS3,52,y\n", "line 2"},
        {"in the header", "Sample,\"SiO2\nS1,50\n", "line 1"},
        // Lines are counted as records end: an old Macintosh text ends them with CR
        // alone, a Windows one with CR LF, and a file may mix them.
        {"CR line ends, in the header", "Sample,SiO2,\"Notes\rS1,50\r", "line 1"},
        {"CR line ends, above the last line", "Sample,SiO2,Notes\rS1,50,x\r\"S2,51,x\rS3,52,y", "line 3"},
        {"mixed line ends", "Sample,SiO2\r\nS1,50\rS2,51\nS3,52\rS4,\"53\r\nS5,54\r", "line 5"},
        // Read last: the check below reads the file it leaves.
        {"closed on a later line", "Sample,SiO2,Notes\nS1,50,\"two\nlines\"\nS2,51,x\n", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QStringLiteral("quote.csv"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.text);
        file.close();
        // The row road, the import, the identifier question and the window's quick
        // import (its check, then its datasets).
        const std::vector<std::pair<const char*, std::function<void()>>> roads{
            {"rows", [&] { read_csv_table(path); }},
            {"import", [&] { import_geochem_datasets(path); }},
            {"identifier question", [&] { identifier_fallback_requests(path); }},
            {"quick import",
             [&] {
                 QuickImportSource source(path);
                 source.identifier_fallback_requests();
                 source.datasets();
             }},
        };
        for (const auto& [road_name, road] : roads) {
            QString message;
            try {
                road();
            } catch (const InvalidValueError& error) {
                message = error.message();
            }
            if (c.line == nullptr) {
                EXPECT_TRUE(message.isEmpty()) << road_name << ": " << message.toStdString();
                continue;
            }
            EXPECT_TRUE(message.startsWith(QStringLiteral("File 'quote.csv' has a quote (\") that opens a field on ")
                                           + QString::fromUtf8(c.line) + QStringLiteral(" and is never closed")))
                << road_name << ": " << message.toStdString();
        }
    }
    // What closes on a later line is one field holding the line end.
    const QString path = dir.filePath(QStringLiteral("quote.csv"));
    EXPECT_EQ(read_csv_table(path).rows.size(), 2u);
}

// A last record cut short inside its quoted field (a copy or a download that ended
// early) is left out and named, as one cut outside quotes is: the complete records above
// it are read on every road. Its line is counted as records end (LF, CR, CR LF).
TEST(CsvReaderAgreement, ARecordCutInsideItsQuotedFieldIsLeftOutAndNamed)
{
    QTemporaryDir dir;
    struct Case {
        const char* what;
        QByteArray text;
        std::size_t records;
        const char* said;
    };
    const std::vector<Case> cases{
        {"the last field of the file", "Sample,SiO2\nS1,50\nS2,\"51", 1, "(line 3) ends inside a quoted field"},
        {"a note after an escaped quote, a line end after it", "Sample,SiO2,Notes\nS1,50,x\nS2,50,\"say \"\"hi\n", 1,
         "(line 3) ends inside a quoted field that is never closed and holds 3 of the header's 3 fields"},
        {"CR line ends", "Sample,SiO2\rS1,50\rS2,\"51", 1, "(line 3) ends inside a quoted field"},
        {"CR line ends, at the start of a line", "Sample,SiO2,Notes\rS1,50,x\r\"S2,51,x", 1,
         "(line 3) ends inside a quoted field that is never closed and holds 1 of the header's 3 fields"},
        {"CR LF line ends", "Sample,SiO2\r\nS1,50\r\nS2,51\r\nS3,\"52", 2, "(line 4) ends inside a quoted field"},
        {"after a closed field holding CR line ends", "Sample,SiO2,Notes\rS1,50,\"a\rb\"\rS2,51,x\rS3,52,\"open\r", 2,
         "(line 5) ends inside a quoted field"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QStringLiteral("cut.csv"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.text);
        file.close();
        const auto said = [&](const QStringList& warnings) {
            return std::count_if(warnings.begin(), warnings.end(),
                                 [&](const QString& w) { return w.contains(QString::fromUtf8(c.said)); });
        };
        const ReadTable table = read_csv_table(path);
        EXPECT_EQ(table.rows.size(), c.records);
        EXPECT_EQ(said(table.warnings), 1);
        const std::vector<Dataset> imported = import_geochem_datasets(path);
        ASSERT_EQ(imported.size(), 1u);
        EXPECT_EQ(imported.front().samples.size(), c.records);
        EXPECT_EQ(said(imported.front().warnings), 1);
        QuickImportSource source(path);
        source.identifier_fallback_requests();
        const std::vector<Dataset> quick = source.datasets();
        ASSERT_EQ(quick.size(), 1u);
        EXPECT_EQ(quick.front().samples.size(), c.records);
        EXPECT_EQ(said(quick.front().warnings), 1);
    }
}

// Every CSV road reads the file at `path` into `samples` records and gives, of its
// warnings that hold `mark`, exactly `expected`.
void expect_csv_roads(const QString& path, std::size_t samples, const QString& mark, const QStringList& expected)
{
    const auto ours = [&](const QStringList& warnings) {
        QStringList out;
        for (const QString& warning : warnings)
            if (warning.contains(mark)) out.append(warning);
        return out;
    };
    const ReadTable table = read_csv_table(path);
    EXPECT_EQ(table.rows.size(), samples);
    EXPECT_EQ(ours(table.warnings), expected) << "row road";
    const std::vector<Dataset> quick = import_geochem_datasets(path);
    ASSERT_EQ(quick.size(), 1u);
    EXPECT_EQ(quick.front().samples.size(), samples);
    EXPECT_EQ(ours(quick.front().warnings), expected) << "quick import";
    QuickImportSource source(path);
    source.identifier_fallback_requests();
    EXPECT_EQ(ours(source.datasets().front().warnings), expected) << "the window's quick import";
}

// A quote closed far below the line it opens on is legal CSV, but it is what a quote
// left open by mistake looks like: the rows between are read into one field. Every CSV
// road reads the file as the format says and warns, naming the first and last line.
TEST(CsvReaderAgreement, AQuotedFieldHoldingRowsIsReadWithAWarningNamingItsLines)
{
    QTemporaryDir dir;
    struct Case {
        const char* what;
        QByteArray text;
        std::size_t samples;
        std::vector<std::pair<int, int>> lines;  // first and last line of each warned field
    };
    QByteArray closed_far = "Sample,SiO2,Notes\nS1,50,\"open\n";
    for (int i = 2; i < 899; ++i) closed_far += "S" + QByteArray::number(i) + ",51,x\n";
    closed_far += "S899,51,closes\" here\n";
    for (int i = 900; i <= 999; ++i) closed_far += "S" + QByteArray::number(i) + ",51,x\n";
    QByteArray escaped_at_line_end = "Sample,SiO2,Notes\nS1,50,\"size 5\"\"\n";
    for (int i = 2; i <= 49; ++i) escaped_at_line_end += "S" + QByteArray::number(i) + ",51,x\n";
    escaped_at_line_end += "S50,51,\"x\"\n";
    // Seven notes in turn holding two short rows and five lines of a note: the first
    // five in file order are named, the other two counted.
    QByteArray seven = "Sample,SiO2,Notes\n";
    std::vector<std::pair<int, int>> seven_lines;
    for (int i = 0, line = 2; i < 7; ++i) {
        const QByteArray n = QByteArray::number(i);
        const int breaks = i % 2 == 0 ? 2 : 4;
        seven += i % 2 == 0 ? "S" + n + ",50,\"open\nT" + n + ",52\nU" + n + ",53\"\n" : "S" + n + ",50,\"a\nb\nc\nd\ne\"\n";
        seven_lines.emplace_back(line, line + breaks);
        line += breaks + 1;
    }
    const std::vector<Case> cases{
        {"seven notes holding rows", seven, 7, seven_lines},
        {"a quote that row 899 closes", closed_far, 101, {{2, 900}}},
        {"an escaped quote at the end of a line", escaped_at_line_end, 1, {{2, 51}}},
        {"a whole row inside a note", "Sample,SiO2,Notes\nS1,50,\"a\nS2,51,b\"\nS3,52,c\n", 2, {{2, 3}}},
        {"a note of two lines", "Sample,SiO2,Notes\nS1,50,\"two\nlines\"\nS2,51,x\n", 2, {}},
        {"a note of four short lines", "Sample,SiO2,Notes\nS1,50,\"a\nb\nc\nd\"\nS2,51,x\n", 2, {}},
        {"a note of five short lines", "Sample,SiO2,Notes\nS1,50,\"a\nb\nc\nd\ne\"\nS2,51,x\n", 2, {{2, 6}}},
        // Rows shorter than the header, swallowed by a quote closed three line breaks on.
        {"short rows inside a note", "Sample,SiO2,Notes\nS1,50\nS2,51,\"open\nS3,52\nS4,53\nS5,54\"\nS6,55\n", 3,
         {{3, 6}}},
        {"short rows inside a note, the sample column second",
         "Lab,Sample,SiO2,Notes\nL1,S1,50\nL1,S2,51,\"open\nL1,S3,52\nL1,S4,53\"\nL1,S5,54\n", 3, {{3, 5}}},
        // The header's last field swallowing two records into a column name.
        {"rows inside the header", "Sample,SiO2,\"Notes\nS1,50,x\nS2,51,y\"\nS3,52,z\n", 1, {{1, 3}}},
        {"a two-line column name", "Sample,\"SiO2\n(wt%)\",Notes\nS1,50,x\n", 1, {}},
        // Lines that do not start a record of their own: a blank first field, a first
        // field in quotes, a sample the table holds, a blank sample column.
        {"a note line opening with a comma", "Sample,SiO2,Notes\nS1,50,\"see\n, page 4\"\nS2,51,x\n", 2, {}},
        {"a note line opening with a quoted word",
         "Sample,SiO2,Notes\nS1,50,\"see\n\"\"S2\"\", page 4\"\nS2,51,x\n", 2, {}},
        {"a note line naming a sample of the table", "Sample,SiO2,Notes\nS1,50,\"finer than\nS2, below\"\nS2,51,x\n", 2,
         {}},
        // Replicate standards come back through a laboratory's run: a record swallowed
        // by a note is one whatever name it gives.
        {"replicate standards inside a note",
         "Sample,SiO2,TiO2,Operator,Notes\nBHVO-2,49.9,2.73,A,\nBCR-2,54.1,2.26,A,\nS1,50.1,1.1,A,\nS2,50.2,1.2,A,\n"
         "S3,50.3,1.3,A,\nS4,50.4,1.4,A,\nS5,50.5,1.5,A,\"open\nBHVO-2,53.0,1.08\nBCR-2,54.0,1.09\nBHVO-2,55.0,1.10,ok\"\n"
         "S6,50.6,1.6,A,\nBHVO-2,49.8,2.72,A,\nBCR-2,54.2,2.27,A,\n",
         10, {{8, 11}}},
        {"a note line giving words after its first comma",
         "Sample,SiO2,Notes\nS1,50,\"compare\nBHVO-2, the standard\"\nS2,51,x\nBHVO-2,49.9,y\n", 3, {}},
        {"a note line leaving the sample column blank",
         "Lab,Sample,SiO2,Notes\nL1,S1,50,\"run\nL1,,again\"\nL1,S2,51,x\n", 2, {}},
        {"a one-column file", "Sample\n\"S1\nS2,S3\"\nS4\n", 2, {}},
        // Line ends as records end them: CR alone and CR LF count once each.
        {"CR line ends, short rows inside a note",
         "Sample,SiO2,Notes\rS1,50\rS2,51,\"open\rS3,52\rS4,53\"\rS5,55\r", 3, {{3, 5}}},
        {"CR line ends, a quote that a later row closes",
         "Sample,SiO2,Notes\rS1,50,\"open\rS2,51,x\rS3,52,closes\" here\rS4,53,x\r", 2, {{2, 4}}},
        {"CR line ends, a quote closed at the start of a line",
         "Sample,SiO2,Notes\rS1,50,x\rS2,51,\"open\rS3,52\rS4,53\r\"\rS5,55\r", 3, {{3, 6}}},
        {"CR LF line ends, a note of three lines",
         "Sample,SiO2,Notes\r\nS1,50,\"one\r\ntwo\r\nthree\"\r\nS2,51,x\r\n", 2, {}},
        {"CR LF line ends, a note of four lines",
         "Sample,SiO2,Notes\r\nS1,50,\"a\r\nb\r\nc\r\nd\"\r\nS2,51,x\r\n", 2, {}},
        {"CR LF line ends, a note of five lines",
         "Sample,SiO2,Notes\r\nS1,50,\"a\r\nb\r\nc\r\nd\r\ne\"\r\nS2,51,x\r\n", 2, {{2, 6}}},
        {"CR LF line ends, short rows inside a note",
         "Sample,SiO2,Notes\r\nS1,50\r\nS2,51,\"open\r\nS3,52\r\nS4,53\"\r\nS5,55\r\n", 3, {{3, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QStringLiteral("notes.csv"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.text);
        file.close();
        QStringList expected;
        for (const auto& [first, last] : std::vector(c.lines.begin(), c.lines.begin() + std::min<std::size_t>(c.lines.size(), 5)))
            expected.append(QStringLiteral("File 'notes.csv': the quoted field that opens on line %1 closes only on line "
                                           "%2, so every line between them is read into that one field. If those lines "
                                           "are rows of their own, close the quote (\") where the field ends and import "
                                           "the file again.")
                                .arg(first)
                                .arg(last));
        if (c.lines.size() > 5)
            expected.append(QStringLiteral("File 'notes.csv': %1 more quoted fields hold what reads as rows of their own.")
                                .arg(c.lines.size() - 5));
        expect_csv_roads(path, c.samples, QStringLiteral("quoted field"), expected);
    }
}

// In a file whose every text is quoted, a note that lacks its closing quote is closed
// by the quote that opens the next line's first field: that record joins the one
// before as further columns. Every CSV road warns, naming both lines.
TEST(CsvReaderAgreement, ARecordJoinedByANoteLeftOpenIsWarnedAboutNamingItsLine)
{
    QTemporaryDir dir;
    const auto quoted_file = [](std::initializer_list<int> open_notes) {
        QByteArray text = "\"Sample\",\"SiO2\",\"TiO2\",\"Notes\"\n";
        for (int i = 1; i <= 20; ++i) {
            const QByteArray n = QByteArray::number(i);
            const bool open = std::find(open_notes.begin(), open_notes.end(), i) != open_notes.end();
            text += "\"S" + n + "\",\"5" + n + ".0\",\"1." + n + "\",\"" + (open ? "see below\n" : "ok\"\n");
        }
        return text;
    };
    struct Case {
        const char* what;
        QByteArray text;
        std::size_t samples;
        std::vector<std::pair<int, int>> lines;  // the line a field opens on, the line joined to it
    };
    const std::vector<Case> cases{
        {"one note left open", quoted_file({5}), 19, {{6, 7}}},
        {"three notes left open", quoted_file({5, 9, 14}), 17, {{6, 7}, {10, 11}, {15, 16}}},
        {"every note closed", quoted_file({}), 20, {}},
        // A quote escaped inside a note, then text after the closing quote on the same
        // line, joins nothing.
        {"text after a closing quote on its own line", "Sample,Notes\nS1,\"size 5\"\" or\"more\nS2,x\n", 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QStringLiteral("quoted.csv"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.text);
        file.close();
        QStringList expected;
        for (const auto& [opens, joined] : c.lines)
            expected.append(QStringLiteral("File 'quoted.csv': the quoted field that opens on line %1 is closed only by "
                                           "the quote that opens a field on line %2, so the record of line %2 was joined "
                                           "to the one of line %1 and is no sample of its own. Close the quote (\") where "
                                           "the field on line %1 ends and import the file again.")
                                .arg(opens)
                                .arg(joined));
        expect_csv_roads(path, c.samples, QStringLiteral("was joined to"), expected);
    }
}

// The empty cells that pad short lines have a budget of 2,000,000 a file: both CSV
// readers read a file that needs exactly that many and refuse one that needs one more,
// in the same words. A large file is read in pieces at once, which share the budget.
TEST(CsvReaderAgreement, ThePaddingBudgetHoldsAtItsEdgeInBothReaders)
{
    QTemporaryDir dir;
    QByteArray header = "Sample";
    for (int k = 2; k <= 1001; ++k) header += ",C" + QByteArray::number(k);
    header += '\n';
    // 2,000 lines of one field each: 1,000 empty cells apiece, 2,000,000 in all.
    const auto file = [&](const QString& name, int field_bytes, bool one_more) {
        QByteArray text = header;
        const QByteArray field(field_bytes, 'x');
        for (int i = 0; i < 2000; ++i) text += "S" + QByteArray::number(i) + field + '\n';
        if (one_more) {
            // 1,000 fields of 1,001: one empty cell more.
            text += "T";
            for (int k = 2; k <= 1000; ++k) text += ",1";
            text += '\n';
        }
        const QString path = dir.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
        return path;
    };
    const QString refusal = QStringLiteral(" would make more than 2,000,000 table cells (1,001 columns in its header); "
                                           "split it into smaller files and import those.");
    // Short lines are read in one run; lines of 600 bytes make a file read in pieces.
    for (const int field_bytes : {1, 600}) {
        SCOPED_TRACE(field_bytes);
        const QString edge = file(QStringLiteral("edge.csv"), field_bytes, false);
        EXPECT_EQ(read_csv_table(edge).rows.size(), 2000u);
        EXPECT_EQ(detail::read_csv_grid(edge).rows, 2000u);
        const QString past = file(QStringLiteral("past.csv"), field_bytes, true);
        for (const auto& road : std::vector<std::function<void()>>{[&] { read_csv_table(past); },
                                                                   [&] { detail::read_csv_grid(past); }}) {
            QString message;
            try {
                road();
            } catch (const InvalidValueError& error) {
                message = error.message();
            }
            EXPECT_EQ(message, QStringLiteral("File 'past.csv'") + refusal);
        }
    }
}

// A column without a name holds no cells on either road, so the lines it leaves short
// take nothing of the padding budget: both roads read this file, or both refuse it.
TEST(CsvReaderAgreement, UnnamedColumnTakesNoPadding)
{
    QTemporaryDir dir;
    QByteArray text = "Sample,";
    for (int k = 3; k <= 1001; ++k) text += ",C" + QByteArray::number(k);
    text += '\n';
    // 2,001 lines of one field: 999 named cells apiece left empty, 1,998,999 in all,
    // and 2,001,000 if the unnamed column counted.
    for (int i = 0; i < 2001; ++i) text += "S" + QByteArray::number(i) + '\n';
    const QString path = dir.filePath(QStringLiteral("unnamed.csv"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(text);
    out.close();
    const ReadTable table = read_csv_table(path);
    ASSERT_EQ(table.rows.size(), 2001u);
    EXPECT_EQ(detail::read_csv_grid(path).rows, 2001u);
    EXPECT_EQ(table.rows.front().size(), 1000u);
    EXPECT_EQ(row_value(table.rows.back(), QStringLiteral("Sample")), QStringLiteral("S2000"));
    EXPECT_FALSE(table.rows.back().at(QStringLiteral("C3")).has_value());
}

// Each key's cells and what they show of the decimal mark are the same whether every
// field of the header is a key in its place or a column without a name (and without a
// value) stands between them, in a file read in one run (it holds a quote) and in one
// read in pieces at once: rows of the header's width, short rows padded, long rows whose
// last fields have no key, empty cells, points, commas and open texts.
TEST(CsvReaderAgreement, EachKeysCellsAreTheSameWhetherTheKeysStandInPlaceOrNot)
{
    detail::set_large_file_cuts_for_tests(detail::LargeFileCuts{.parted_read_bytes = qsizetype(64) << 10,
                                                                .smallest_read_part = qsizetype(16) << 10,
                                                                .smallest_piece = std::size_t(4) << 10,
                                                                .most_parts = 8});
    QTemporaryDir dir;
    const std::vector<QByteArray> fields{"Sample", "SiO2", "Al2O3", "Note"};
    const std::vector<std::vector<QByteArray>> rows{{"S1", "50.1", "1.037", "a"},
                                                    {"S2", "45,5", "", "b"},
                                                    {"S3", "", "12"},
                                                    {"S4"},
                                                    {"S5", "1,234", "7.25", "c", "beyond", "the header"},
                                                    {"S6", "0.5", "3", ""}};
    const auto text = [&](bool unnamed_column, bool quoted) {
        const auto line = [&](const std::vector<QByteArray>& cells) {
            QByteArray out;
            for (std::size_t k = 0; k < cells.size(); ++k) {
                if (k > 0) out += ';';
                if (k == 1 && unnamed_column) out += ';';
                out += cells[k];
            }
            // A short row still leaves the unnamed column empty.
            if (cells.size() == 1 && unnamed_column) out += ';';
            return out + '\n';
        };
        QByteArray out = line(fields);
        for (int copy = 0; copy < 4000; ++copy)
            for (std::size_t r = 0; r < rows.size(); ++r) {
                std::vector<QByteArray> cells = rows[r];
                cells[0] += "-" + QByteArray::number(copy);
                if (quoted && copy == 0 && r == 0) cells[3] = "\"a; quoted\"";
                out += line(cells);
            }
        return out;
    };
    int file_number = 0;
    const auto grid_of = [&](const QByteArray& bytes) {
        const QString path = dir.filePath(QStringLiteral("keys%1.csv").arg(++file_number));
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        out.close();
        return detail::read_csv_grid(path);
    };
    for (const bool quoted : {false, true}) {
        SCOPED_TRACE(quoted ? "one run" : "in pieces");
        const detail::CsvGrid in_place = grid_of(text(false, quoted));
        const detail::CsvGrid apart = grid_of(text(true, quoted));
        ASSERT_EQ(in_place.keys, apart.keys);
        ASSERT_EQ(in_place.keys.size(), 4);
        ASSERT_EQ(in_place.rows, rows.size() * 4000);
        ASSERT_EQ(apart.rows, in_place.rows);
        EXPECT_EQ(in_place.marks, apart.marks);
        for (std::size_t row = 0; row < in_place.rows; ++row)
            for (std::size_t key = 0; key < 4; ++key)
                ASSERT_EQ(in_place.view(row, key), apart.view(row, key)) << row << " " << key;
        EXPECT_EQ(in_place.view(3, 1), std::string_view());
        EXPECT_EQ(in_place.view(4, 1), "1,234");
        EXPECT_EQ(in_place.view(4, 3), "c");
    }
    detail::set_large_file_cuts_for_tests(std::nullopt);
}

// A CSV cell's text is made from its bytes at once when they are plain ASCII with
// nothing to trim: the same text as decoding them and trimming, whatever byte stands at
// either end or inside (white space of ASCII or beyond it, a NUL, a lone byte that is no
// UTF-8).
TEST(CsvReaderAgreement, ACellsTextFromItsBytesIsItsDecodedTextTrimmed)
{
    std::vector<std::string> texts;
    for (const char* text : {"", "62.194", "C-12", " S1", "S1 ", "\tx\r", "\x1c" "a", "a\x1f", "   ",
                             "\xc2\xa0" "5\xc2\xa0", "\xe2\x80\x83" "5", "5,0\xc2\xb5", "\x85", "a\x85" "b"})
        texts.emplace_back(text);
    texts.emplace_back("a\0b", 3);
    texts.emplace_back("a text longer than the short ones, beyond ASCII at its end \xc3\xa9");
    for (int c = 0; c < 256; ++c) {
        const char byte = static_cast<char>(c);
        texts.push_back(std::string(1, byte) + "ab");
        texts.push_back("ab" + std::string(1, byte));
        texts.push_back("a" + std::string(1, byte) + "b");
    }
    for (const std::string& text : texts) {
        // An empty cell is no text at all, as the grid has always read it.
        const QString expected =
            text.empty() ? QString()
                         : detail::trimmed(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        const QString made = detail::trimmed_text_of_bytes(text);
        EXPECT_EQ(made, expected) << QByteArray::fromStdString(text).toHex().toStdString();
        EXPECT_EQ(made.isNull(), expected.isNull()) << QByteArray::fromStdString(text).toHex().toStdString();
    }
}

// Only a regular file is read: a device or a pipe passes no size check and may never end.
TEST(CsvReaderAgreement, DevicesAndPipesAreRefused)
{
    QTemporaryDir dir;
    const QString pipe = dir.filePath(QStringLiteral("pipe.csv"));
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString device = dir.filePath(QStringLiteral("zero.csv"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), device));
    for (const QString& path : {device, pipe}) {
        QString message;
        try {
            import_geochem_datasets(path);
        } catch (const VaroniteError& error) {
            message = error.message();
        }
        EXPECT_TRUE(message.contains(QStringLiteral("it is a device or a pipe, not a file"))) << message.toStdString();
    }
}

}  // namespace

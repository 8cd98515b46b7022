// A CSV file that cannot be read as a table is refused, or read with a warning, in
// words that say what it is: a sideways table too large to turn, a title that runs
// past the header search, UTF-16 without a byte order mark, a workbook under a .csv
// name, NUL bytes left by damage.

#include "core/errors.h"
#include "core/sample.h"
#include "data_io/tables/csv_reader.h"
#include "data_io/tables/csv_file_bytes.h"
#include "data_io/entry/geochem_import.h"
#include "csv_roads.h"
#include "package_builder.h"
#include "qstring_printer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <memory>

using namespace varonite;
using varonite::testing::expect_every_csv_road_gives;
using varonite::testing::CsvRoads;
using varonite::testing::has_warning_containing;
using varonite::testing::names_of;
using varonite::testing::through_csv_roads;
using varonite::testing::write_csv;
using varonite::testing::write_text;

namespace {

// The refusal every CSV road gives: the window's quick import (which reads the file
// when it is opened), the file import and the rows' reading.
void expect_every_road_refuses(const QString& path, const QString& message)
{
    const std::vector<std::pair<const char*, std::function<void()>>> roads{
        {"quick import", [&] { QuickImportSource(path).datasets(); }},
        {"file import", [&] { import_geochem_datasets(path); }},
        {"rows", [&] { read_csv_table(path); }},
    };
    for (const auto& [road, run] : roads) {
        SCOPED_TRACE(road);
        try {
            run();
            ADD_FAILURE() << "no refusal";
        } catch (const InvalidValueError& error) {
            EXPECT_EQ(error.message().toStdString(), message.toStdString());
        }
    }
}

std::string sideways_table(int samples)
{
    std::string text = "Sample";
    for (int s = 1; s <= samples; ++s) text += ",BAS-" + std::to_string(s);
    text += '\n';
    for (const char* oxide : {"SiO2", "TiO2", "Al2O3", "FeO", "MgO", "CaO", "Na2O", "K2O"}) {
        text += oxide;
        for (int s = 1; s <= samples; ++s) text += ",4" + std::to_string(s % 10) + ".5";
        text += '\n';
    }
    return text;
}

TEST(WholeFileLosses, ASidewaysTableTooLargeToTurnIsRefusedForWhatItIs)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Eight lines of 200,000 samples: about 10 MB.
    const std::string text = sideways_table(200000);
    ASSERT_GT(text.size(), std::size_t(8) << 20);
    const QString path = write_csv(dir, QStringLiteral("wide.csv"), text);
    expect_every_road_refuses(
        path, QStringLiteral("File 'wide.csv' holds one sample per column (its first column names the elements), and at "
                             "10.1 MB it is too large to be turned into one sample per row (8.3 MB at most). Save it "
                             "with one sample per row (transposed) and import that file."));
}

TEST(WholeFileLosses, ASidewaysTableJustOverTheLimitIsSaidAtItsOwnSize)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // 8,388,609 bytes, one over the limit: said as file managers show it, never as the
    // limit itself or below it.
    std::string text = sideways_table(166000);
    ASSERT_LT(text.size(), std::size_t(8) << 20);
    text.insert(text.size() - 1, (std::size_t(8) << 20) + 1 - text.size(), ' ');
    ASSERT_EQ(text.size(), (std::size_t(8) << 20) + 1);
    expect_every_road_refuses(
        write_csv(dir, QStringLiteral("wide.csv"), text),
        QStringLiteral("File 'wide.csv' holds one sample per column (its first column names the elements), and at "
                       "8.4 MB it is too large to be turned into one sample per row (8.3 MB at most). Save it with "
                       "one sample per row (transposed) and import that file."));
}

TEST(WholeFileLosses, ASidewaysTableUnderATitleIsTurned)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const std::string title : {"Whole-rock analyses, 2024 campaign\n", "Report,Laboratory X\n\n"}) {
        SCOPED_TRACE(title);
        const auto roads = through_csv_roads(write_csv(dir, QStringLiteral("turned.csv"), title + sideways_table(3)));
        expect_every_csv_road_gives(
            roads, {QStringLiteral("BAS-1"), QStringLiteral("BAS-2"), QStringLiteral("BAS-3")},
            {QStringLiteral("The file holds one sample per column (its first column names the elements): it was read "
                            "turned, one sample per row. Line 1 above the table names no columns (a title) and was "
                            "skipped.")},
            {QStringLiteral("invalid")});
        EXPECT_EQ(roads.quick.front().samples.front()->value(QStringLiteral("MgO")), std::optional<double>(41.5));
    }
}

TEST(WholeFileLosses, TheHeaderSearchReachesThirtyTwoLinesAndSaysSo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto file_with_title = [](int lines, bool labelled) {
        std::string text;
        for (int k = 1; k <= lines; ++k)
            text += labelled ? "Note " + std::to_string(k) + ",of the laboratory's report\n"
                             : "Note " + std::to_string(k) + " of the laboratory's report\n";
        return text + "Sample,SiO2,TiO2\nA-1,50.1,1.2\nA-2,51.3,1.1\n";
    };
    // A header on line 32 is the last the search reaches.
    const auto found = through_csv_roads(write_csv(dir, QStringLiteral("t31.csv"), file_with_title(31, true)));
    expect_every_csv_road_gives(found, {QStringLiteral("A-1"), QStringLiteral("A-2")},
                                {QStringLiteral("Lines 1 to 31 name no columns (a title) and were skipped; the header "
                                                "was read from line 32.")},
                                {QStringLiteral("None of the first")});
    // A title of lines of one cell is passed over however far it reaches.
    const auto titled = through_csv_roads(write_csv(dir, QStringLiteral("t40.csv"), file_with_title(40, false)));
    expect_every_csv_road_gives(titled, {QStringLiteral("A-1"), QStringLiteral("A-2")},
                                {QStringLiteral("Lines 1 to 40 name no columns (a title) and were skipped; the header "
                                                "was read from line 41.")},
                                {QStringLiteral("None of the first")});
    // One line of labelled notes further down it is out of reach, and the answer says
    // how far it looked.
    const auto past = through_csv_roads(write_csv(dir, QStringLiteral("t32.csv"), file_with_title(32, true)));
    for (const Dataset* dataset : {&past.quick.front(), &past.import.front(), &past.rows}) {
        EXPECT_TRUE(dataset->warnings.contains(
            QStringLiteral("None of the first 32 lines names a column the import knows, so the first line was read as "
                           "the header (the header is looked for in the first 32 lines).")))
            << dataset->warnings.join(u'\n').toStdString();
        EXPECT_FALSE(names_of(*dataset).contains(QStringLiteral("A-1")));
    }
}

TEST(WholeFileLosses, TextThatIsNoCsvTextIsNamed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString table = QStringLiteral("Sample,SiO2,TiO2\nA-1,50.1,1.2\nA-2,51.3,1.1\n");
    const QString utf16 = QStringLiteral(
        " is not valid UTF-8 text. It looks like UTF-16 (\"Unicode\") text. Save it again as \"CSV UTF-8\" and import "
        "that file.");
    // UTF-16 without a byte order mark, in either byte order, and with one.
    QByteArray little;
    QByteArray big;
    for (const QChar c : table) {
        little.append(static_cast<char>(c.unicode() & 0xFF)).append('\0');
        big.append('\0').append(static_cast<char>(c.unicode() & 0xFF));
    }
    expect_every_road_refuses(write_text(dir, QStringLiteral("le.csv"), little), QStringLiteral("File 'le.csv'") + utf16);
    expect_every_road_refuses(write_text(dir, QStringLiteral("be.csv"), big), QStringLiteral("File 'be.csv'") + utf16);
    expect_every_road_refuses(write_text(dir, QStringLiteral("bom.csv"), QByteArray("\xff\xfe") + little),
                              QStringLiteral("File 'bom.csv'") + utf16);

    // A workbook saved or renamed with a .csv name.
    const QString book = varonite::testing::write_any_reader_workbook(
        dir, QStringLiteral("book.csv"),
        {varonite::testing::AnyReaderSheet{"Data", varonite::testing::worksheet_xml("")}});
    expect_every_road_refuses(book, QStringLiteral("File 'book.csv' is a workbook or another ZIP package, not CSV text, "
                                                   "though its name ends in .csv. If it is an Excel workbook, give it "
                                                   "the .xlsx ending and import it again."));
    expect_every_road_refuses(
        write_text(dir, QStringLiteral("old.csv"), QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, '\0')),
        QStringLiteral("File 'old.csv' is an older Excel workbook (.xls) or another Office document, not CSV text. "
                       "Open it in a spreadsheet program, save it as \"CSV UTF-8\" or as an .xlsx workbook, and import "
                       "that file."));
}

TEST(WholeFileLosses, NulBytesAreNamedAndAnEndMarkIsNoSample)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray head("Sample,SiO2,TiO2\nA-1,50.1,1.2\n");
    const QByteArray tail("A-2,51.3,1.1\n");
    const QStringList samples{QStringLiteral("A-1"), QStringLiteral("A-2")};

    // 512 NULs before a record: the record keeps its name, and the damage is named.
    const auto nuls_before = through_csv_roads(
        write_text(dir, QStringLiteral("nul.csv"), head + QByteArray(512, '\0') + tail));
    expect_every_csv_road_gives(nuls_before, samples,
                                {QStringLiteral("The file holds 512 NUL byte(s), the first on line 3: such bytes are "
                                                "damage (a save or a copy cut short), not text, and were left out. "
                                                "Check the values around them.")},
                                {});
    // A run of NULs filling the end of the file is no sample either.
    const auto nuls_after = through_csv_roads(
        write_text(dir, QStringLiteral("nul_end.csv"), head + tail + QByteArray(4096, '\0')));
    expect_every_csv_road_gives(nuls_after, samples, {QStringLiteral("The file holds 4,096 NUL byte(s), the first on "
                                                                     "line 4: such bytes are damage (a save or a copy "
                                                                     "cut short), not text, and were left out. Check "
                                                                     "the values around them.")},
                                {});
    // The end-of-file mark of old programs, after the last line or on it.
    for (const QByteArray& end : {QByteArray("\x1A"), QByteArray("\x1A\x1A")}) {
        const auto marked = through_csv_roads(write_text(dir, QStringLiteral("eof.csv"), head + tail + end));
        expect_every_csv_road_gives(marked, samples, {}, {QStringLiteral("NUL"), QStringLiteral("invalid")});
        const auto on_line = through_csv_roads(write_text(dir, QStringLiteral("eof2.csv"), head + tail.chopped(1) + end));
        expect_every_csv_road_gives(on_line, samples, {}, {QStringLiteral("NUL"), QStringLiteral("invalid")});
    }
}

// A file of several megabytes is read in parts side by side: what lies in its last part
// (damage, a character beyond ASCII, a byte that is no UTF-8) is found there as in a
// small file, the line of the damage counted from the file's start.
// A large text is looked through for a byte (a quote, which keeps a file from being
// read in pieces) in stretches side by side: the byte is found at either end of any
// stretch, and only there.
TEST(WholeFileLosses, AByteIsFoundAtEveryStretchEnd)
{
    std::string text(std::size_t(5) << 20, 'a');
    const auto holds = [&] { return detail::holds_byte(text.data(), static_cast<qsizetype>(text.size()), '"'); };
    EXPECT_FALSE(holds());
    for (std::size_t stretches = 2; stretches <= 16; ++stretches)
        for (std::size_t k = 1; k < stretches; ++k)
            for (const std::size_t at : {text.size() * k / stretches - 1, text.size() * k / stretches}) {
                text[at] = '"';
                EXPECT_TRUE(holds()) << stretches << " " << k << " " << at;
                text[at] = 'a';
            }
    text.back() = '"';
    EXPECT_TRUE(holds());
    EXPECT_FALSE(detail::holds_byte(text.data(), static_cast<qsizetype>(text.size()) - 1, '"'));
}

TEST(WholeFileLosses, ALargeFileReadInPartsIsLookedAtToItsLastByte)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray body("Sample,SiO2,TiO2\n");
    constexpr int kRows = 400000;  // about 8 MB
    for (int r = 1; r <= kRows; ++r) body += "R-" + QByteArray::number(r) + ",50.1,1.2\n";
    ASSERT_GT(body.size(), 6 << 20);
    const auto every_road = [](const CsvRoads& roads, const std::function<void(const Dataset&)>& check) {
        ASSERT_EQ(roads.quick.size(), 1u);
        ASSERT_EQ(roads.import.size(), 1u);
        for (const auto& [road, dataset] : {std::pair<const char*, const Dataset*>{"quick import", &roads.quick[0]},
                                            {"file import", &roads.import[0]},
                                            {"rows", &roads.rows}}) {
            SCOPED_TRACE(road);
            ASSERT_EQ(dataset->samples.size(), std::size_t(kRows + 1));
            check(*dataset);
        }
    };

    every_road(through_csv_roads(write_text(dir, QStringLiteral("nul.csv"), body + QByteArray(3, '\0') + "Z-1,49.0,1.0\n")),
               [](const Dataset& dataset) {
                   EXPECT_EQ(dataset.samples.back()->name, QStringLiteral("Z-1"));
                   EXPECT_EQ(dataset.samples.back()->chemistry.at(QStringLiteral("SiO2")), 49.0);
                   EXPECT_TRUE(has_warning_containing(
                       dataset, QStringLiteral("The file holds 3 NUL byte(s), the first on line 400,002:")));
               });
    every_road(through_csv_roads(write_text(dir, QStringLiteral("wide.csv"), body + "Pe\xC3\xB1" "a-1,49.0,1.0\n")),
               [](const Dataset& dataset) {
                   EXPECT_EQ(dataset.samples.back()->name, QString::fromUtf16(u"Pe\u00f1a-1"));
               });
    for (const QByteArray& end : {QByteArray("Pe\xF1" "a-1,49.0,1.0\n"), QByteArray("Z-1,49.0,1.0\n\xC3")}) {
        const QString path = write_text(dir, QStringLiteral("bad.csv"), body + end);
        try {
            import_geochem_datasets(path);
            ADD_FAILURE() << "no refusal";
        } catch (const InvalidValueError& error) {
            EXPECT_TRUE(error.message().startsWith(QStringLiteral("File 'bad.csv' is not valid UTF-8 text.")))
                << error.message().toStdString();
        }
    }
}

// Cuts a file of a few hundred kilobytes as one of many megabytes is cut: read and
// checked in up to eight parts, parsed in up to eight pieces, whatever the processors.
struct CutLikeALargeFile {
    explicit CutLikeALargeFile(detail::LargeFileCuts cuts = {.parted_read_bytes = qsizetype(64) << 10,
                                                            .smallest_read_part = qsizetype(16) << 10,
                                                            .smallest_piece = std::size_t(4) << 10,
                                                            .most_parts = 8})
    {
        detail::set_large_file_cuts_for_tests(cuts);
    }
    ~CutLikeALargeFile() { detail::set_large_file_cuts_for_tests(std::nullopt); }
    CutLikeALargeFile(const CutLikeALargeFile&) = delete;
    CutLikeALargeFile& operator=(const CutLikeALargeFile&) = delete;
};

// Every CSV road of `roads` gives one dataset of `rows` samples, each checked.
void expect_every_csv_road(const CsvRoads& roads, std::size_t rows, const std::function<void(const Dataset&)>& check)
{
    ASSERT_EQ(roads.quick.size(), 1u);
    ASSERT_EQ(roads.import.size(), 1u);
    for (const auto& [road, dataset] : {std::pair<const char*, const Dataset*>{"quick import", &roads.quick[0]},
                                        {"file import", &roads.import[0]},
                                        {"rows", &roads.rows}}) {
        SCOPED_TRACE(road);
        ASSERT_EQ(dataset->samples.size(), rows) << dataset->warnings.mid(0, 4).join(u'\n').toStdString();
        check(*dataset);
    }
}

// A file of many megabytes is read in parts of a few megabytes each, and each part's
// megabytes looked through for a NUL and a wide byte as they come in: the first of each
// is found wherever it lies (a part's first bytes, the later megabytes of a part, the
// last byte), or none is.
TEST(WholeFileLosses, AFileReadInPartsFindsItsFirstNulAndWideByteWhereverTheyLie)
{
    const CutLikeALargeFile cut({.parted_read_bytes = qsizetype(1) << 20,
                                 .smallest_read_part = qsizetype(5) << 20,
                                 .smallest_piece = std::size_t(1) << 20,
                                 .most_parts = 2});
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    constexpr qsizetype kSize = qsizetype(10) << 20;  // two parts of 5 MiB
    constexpr qsizetype kMiB = qsizetype(1) << 20;
    struct Case {
        qsizetype nul;   // -1: none
        qsizetype wide;  // -1: none
    };
    for (const Case c : {Case{-1, -1}, Case{100, 200}, Case{6 * kMiB + 7, 9 * kMiB + 3}, Case{5 * kMiB, 4 * kMiB + 3},
                         Case{kSize - 1, kSize - 1 - 8}, Case{9 * kMiB, -1}}) {
        SCOPED_TRACE(std::to_string(c.nul) + " " + std::to_string(c.wide));
        QByteArray body(kSize, 'a');
        for (qsizetype at = 63; at < kSize; at += 64) body[at] = '\n';
        if (c.nul >= 0) body[c.nul] = '\0';
        if (c.wide >= 0) body[c.wide] = char(0xC3);
        const QString path = write_text(dir, QStringLiteral("parts.csv"), body);
        QByteArray bytes(kSize, Qt::Uninitialized);
        const std::optional<detail::BytesLookedAt> looked = detail::read_in_parts(path, bytes);
        ASSERT_TRUE(looked.has_value());
        EXPECT_EQ(bytes, body);
        EXPECT_EQ(looked->first_nul, c.nul);
        EXPECT_EQ(looked->first_wide, c.wide >= 0 ? c.wide : kSize);
        // Mapped instead of read, it is looked at alike, and a zero byte follows it.
        QByteArray view;
        std::shared_ptr<const detail::MappedText> mapped;
        const std::optional<detail::BytesLookedAt> seen = detail::map_in_parts(path, kSize, view, mapped);
        ASSERT_TRUE(seen.has_value());
        ASSERT_TRUE(mapped);
        EXPECT_EQ(view, body);
        EXPECT_EQ(view.constData()[kSize], '\0');
        EXPECT_EQ(seen->first_nul, c.nul);
        EXPECT_EQ(seen->first_wide, looked->first_wide);
    }
}

// A large file's text is mapped rather than read: every change the reading makes to it
// (a byte order mark, a NUL left out, end-of-file marks, a grouped header joined) is made
// on a copy of its own, and every road reads what it reads from the same file read in
// one run. Files of whole pages end as the others do.
TEST(WholeFileLosses, AMappedFileReadsAsTheSameFileReadInOneRun)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray rows;
    for (int r = 1; r <= 8000; ++r) rows += "M-" + QByteArray::number(r) + ",50." + QByteArray::number(r % 10) + ",1.2\n";
    // A last line without its line end that fills the last page to its end.
    QByteArray whole_pages = "Sample,SiO2,TiO2\n" + rows;
    whole_pages += "Z-" + QByteArray((4096 - (whole_pages.size() + 11) % 4096) % 4096, 'x') + ",50.1,1.2";
    const std::pair<const char*, QByteArray> cases[] = {
        {"plain", "Sample,SiO2,TiO2\n" + rows},
        {"byte order mark", "\xEF\xBB\xBFSample,SiO2,TiO2\n" + rows},
        {"end-of-file marks", "Sample,SiO2,TiO2\n" + rows + "\x1A\x1A"},
        {"a NUL inside", "Sample,SiO2,TiO2\n" + rows.left(2000) + QByteArray(3, '\0') + rows.mid(2000)},
        {"whole pages, no line end", whole_pages},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        if (std::string_view(name).starts_with("whole")) {
            ASSERT_EQ(text.size() % 4096, 0);
        }
        const QString path = write_text(dir, QStringLiteral("mapped.csv"), text);
        const CsvRoads read = through_csv_roads(path);
        CsvRoads mapped;
        {
            const CutLikeALargeFile cut;
            const detail::CsvGrid grid = detail::read_csv_grid(path);
            EXPECT_TRUE(grid.mapped) << "mapped as a large file is";
            mapped = through_csv_roads(path);
        }
        ASSERT_EQ(mapped.import.size(), read.import.size());
        for (const auto& [road, one, other] :
             {std::tuple<const char*, const Dataset*, const Dataset*>{"file import", &mapped.import[0], &read.import[0]},
              {"quick import", &mapped.quick[0], &read.quick[0]},
              {"rows", &mapped.rows, &read.rows}}) {
            SCOPED_TRACE(road);
            ASSERT_EQ(names_of(*one), names_of(*other));
            EXPECT_EQ(one->warnings, other->warnings);
            // The same values under the same names, a missing value (NaN) as missing.
            for (std::size_t k = 0; k < one->samples.size(); ++k) {
                const auto& mine = one->samples[k]->chemistry;
                const auto& theirs = other->samples[k]->chemistry;
                ASSERT_EQ(mine.size(), theirs.size()) << k;
                for (auto a = mine.begin(), b = theirs.begin(); a != mine.end(); ++a, ++b) {
                    ASSERT_EQ(a->first, b->first) << k;
                    ASSERT_TRUE(a->second == b->second || (std::isnan(a->second) && std::isnan(b->second)))
                        << k << " " << a->first.toStdString();
                }
            }
        }
    }
}

// Another program cuts a large file short while it is read from its mapping: the bytes
// past the cut read as zeros instead of ending the program, and the reading is refused
// rather than imported. A file that only grew meanwhile keeps the bytes read.
TEST(WholeFileLosses, AMappedFileCutShortWhileReadIsRefusedNotImported)
{
    const CutLikeALargeFile cut;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray body("Sample,SiO2,TiO2\n");
    for (int r = 1; r <= 4000; ++r) body += "K-" + QByteArray::number(r) + ",50.1,1.03\n";
    const QString path = write_text(dir, QStringLiteral("cortado.csv"), body);
    {
        const detail::CsvGrid grid = detail::read_csv_grid(path);
        ASSERT_TRUE(grid.mapped);
        EXPECT_NO_THROW(detail::refuse_text_cut_short(grid, path));
        ASSERT_TRUE(QFile::resize(path, 100));
        // Every cell read again, as the samples are built: no bus error.
        std::size_t zeros = 0;
        for (std::size_t row = 0; row < grid.rows; ++row)
            for (qsizetype column = 0; column < grid.keys.size(); ++column)
                for (const char c : grid.view(row, static_cast<std::size_t>(column))) zeros += c == '\0';
        EXPECT_GT(zeros, 0u);
        try {
            detail::refuse_text_cut_short(grid, path);
            ADD_FAILURE() << "no refusal";
        } catch (const OsError& error) {
            EXPECT_TRUE(error.message().startsWith(QStringLiteral("File 'cortado.csv' was cut short while it was read")))
                << error.message().toStdString();
        }
    }
    write_text(dir, QStringLiteral("cortado.csv"), body);
    const detail::CsvGrid grid = detail::read_csv_grid(path);
    ASSERT_TRUE(grid.mapped);
    QFile grown(path);
    ASSERT_TRUE(grown.open(QIODevice::Append));
    ASSERT_GT(grown.write("K-4001,50.2,1.04\n"), 0);
    grown.close();
    EXPECT_NO_THROW(detail::refuse_text_cut_short(grid, path));
    EXPECT_EQ(grid.rows, 4000u);
}

// Text of two-, three- and four-byte characters nearly throughout: wherever the parts
// of the UTF-8 check begin, and the stretches each part is decoded in, they begin
// inside a character unless moved to its start.
TEST(WholeFileLosses, AFileCheckedInPartsIsUtf8WhereverThePartsWouldCutACharacter)
{
    const CutLikeALargeFile cut;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray body("Sample,SiO2,Localidad\n");
    constexpr int kRows = 8000;  // parts of more than the 64 KiB a part is decoded in at once
    const QByteArray place = QString::fromUtf16(u"Pe\u00f1a \u20ac\u00e9\U0001F30B\u00e7\u20ac\u00f1\U0001F30B\u00fc").toUtf8();
    for (int r = 1; r <= kRows; ++r) body += "R-" + QByteArray::number(r) + ",50.1," + place + place + place + "\n";
    ASSERT_GT(body.size(), 8 * (80 << 10));
    expect_every_csv_road(through_csv_roads(write_text(dir, QStringLiteral("utf8.csv"), body)), kRows,
                          [&](const Dataset& dataset) {
                              EXPECT_EQ(dataset.samples.back()->extra_values.at(QStringLiteral("Localidad")),
                                        QString::fromUtf8(place + place + place));
                          });
}

// A comma file whose decimal comma shows only in its first rows: the later rows write
// "1,234", which reads either way. Read in pieces, every piece's evidence is the
// file's, as it is when the file is read in one run.
TEST(WholeFileLosses, ADecimalMarkShownInAFilesFirstPieceIsEveryPiecesMark)
{
    const CutLikeALargeFile cut;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray body("Sample;Ba;Sr\n");
    constexpr int kRows = 4000;
    constexpr int kShown = 400;  // the rows that show the mark: a tenth of the file
    for (int r = 1; r <= kRows; ++r)
        body += "B-" + QByteArray::number(r) + (r <= kShown ? ";350,5;120,25\n" : ";1,234;2,345\n");
    expect_every_csv_road(through_csv_roads(write_text(dir, QStringLiteral("marca.csv"), body)), kRows,
                          [](const Dataset& dataset) {
                              EXPECT_EQ(dataset.samples.front()->chemistry.at(QStringLiteral("Ba")), 350.5);
                              for (const std::size_t row : {std::size_t(kShown), std::size_t(kRows / 2), std::size_t(kRows - 1)}) {
                                  SCOPED_TRACE(row);
                                  const Sample& sample = *dataset.samples[row];
                                  ASSERT_TRUE(sample.value(QStringLiteral("Ba")).has_value())
                                      << dataset.warnings.mid(0, 4).join(u'\n').toStdString();
                                  EXPECT_EQ(*sample.value(QStringLiteral("Ba")), 1.234);
                                  EXPECT_EQ(sample.value(QStringLiteral("Sr")), std::optional<double>(2.345));
                              }
                          });
}

// A large file whose copy ended early: its last line, read in the last piece, stops in
// TiO2's "1.03" short of the header's width. It is no record, and said so; the same line
// ended whole is one.
TEST(WholeFileLosses, ALargeFilesLastRecordCutShortIsNoRecordInItsLastPiece)
{
    const CutLikeALargeFile cut;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray body("Sample,SiO2,TiO2,Al2O3\n");
    constexpr int kRows = 4000;
    for (int r = 1; r <= kRows; ++r) body += "C-" + QByteArray::number(r) + ",50.1,1.03,15.2\n";
    ASSERT_GT(body.size(), 8 * (4 << 10));
    const QByteArray last = "C-" + QByteArray::number(kRows + 1) + ",49.8,1.03,15.4";
    expect_every_csv_road(through_csv_roads(write_text(dir, QStringLiteral("cut.csv"), body + last.left(last.size() - 8))),
                          kRows, [](const Dataset& dataset) {
                              EXPECT_EQ(dataset.samples.back()->name, QStringLiteral("C-4000"));
                              EXPECT_TRUE(has_warning_containing(
                                  dataset, QStringLiteral("The file's last line ends without a line end and holds 3 of "
                                                          "the header's 4 fields: it was cut short")));
                          });
    expect_every_csv_road(through_csv_roads(write_text(dir, QStringLiteral("whole.csv"), body + last)), kRows + 1,
                          [](const Dataset& dataset) {
                              EXPECT_EQ(dataset.samples.back()->value(QStringLiteral("TiO2")), 1.03);
                              EXPECT_FALSE(has_warning_containing(dataset, QStringLiteral("cut short")));
                          });
}

// A large file whose copy ended inside the quotes of its last line, its only quote: the
// line is no record, and said so on every road, read in pieces as the rest of the text
// without that quote is, or in one run (a quoted name above).
TEST(WholeFileLosses, ALargeFilesLastLineCutInsideItsQuotesIsSaidWhereverItIsRead)
{
    const CutLikeALargeFile cut;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    constexpr int kRows = 4000;
    for (const bool quoted : {false, true}) {
        SCOPED_TRACE(quoted ? "one run" : "in pieces");
        QByteArray body("Sample,SiO2,TiO2,Note\n");
        body += quoted ? "\"C-1\",50.1,1.03,a\n" : "C-1,50.1,1.03,a\n";
        for (int r = 2; r <= kRows; ++r) body += "C-" + QByteArray::number(r) + ",50.1,1.03,a\n";
        ASSERT_GT(body.size(), 8 * (4 << 10));
        body += "C-" + QByteArray::number(kRows + 1) + ",49.8,1.07,\"cut in";
        expect_every_csv_road(through_csv_roads(write_text(dir, QStringLiteral("quote%1.csv").arg(int(quoted)), body)),
                              kRows, [](const Dataset& dataset) {
                                  EXPECT_EQ(dataset.samples.back()->name, QStringLiteral("C-4000"));
                                  EXPECT_TRUE(has_warning_containing(
                                      dataset, QStringLiteral("The file's last line (line 4,002) ends inside a quoted "
                                                              "field that is never closed and holds 4 of the header's 4 "
                                                              "fields: it was cut short")))
                                      << dataset.warnings.join(u'\n').toStdString();
                              });
    }
}

// A writer that leaves out the empty fields at a line's end writes a short line near the
// file's start, in its first piece, and a short last line without its line end. The last
// line is then a record on every road, read in pieces or in one run (a quoted name), as
// the lines of the whole file say, not those of the last piece alone.
TEST(WholeFileLosses, AShortLastLineIsARecordWhereAnEarlierPieceHoldsShortLinesToo)
{
    const CutLikeALargeFile cut;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    constexpr int kRows = 4000;
    for (const bool quoted : {false, true}) {
        SCOPED_TRACE(quoted ? "one run" : "in pieces");
        QByteArray body("Sample,SiO2,TiO2,Al2O3\n");
        body += quoted ? "\"C-1\",50.1,1.03\n" : "C-1,50.1,1.03\n";
        for (int r = 2; r <= kRows; ++r) body += "C-" + QByteArray::number(r) + ",50.1,1.03,15.2\n";
        ASSERT_GT(body.size(), 8 * (4 << 10));
        body += "C-" + QByteArray::number(kRows + 1) + ",49.8,1.07";
        expect_every_csv_road(through_csv_roads(write_text(dir, QStringLiteral("short%1.csv").arg(int(quoted)), body)),
                              kRows + 1, [](const Dataset& dataset) {
                                  const Sample& last = *dataset.samples.back();
                                  EXPECT_EQ(last.name, QStringLiteral("C-4001"));
                                  EXPECT_EQ(last.value(QStringLiteral("TiO2")), 1.07);
                                  EXPECT_FALSE(last.value(QStringLiteral("Al2O3")).has_value());
                                  EXPECT_FALSE(has_warning_containing(dataset, QStringLiteral("cut short")));
                              });
    }
}

// Quoted notes of several lines in every row: most of the file's line ends lie inside
// quotes, where no piece may begin. Such a file is read in one run.
TEST(WholeFileLosses, LineBreaksInsideQuotesAreNeverWherePiecesBegin)
{
    const CutLikeALargeFile cut;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray body("Sample,SiO2,Notes\n");
    constexpr int kRows = 3000;
    for (int r = 1; r <= kRows; ++r)
        body += "Q-" + QByteArray::number(r) + ",50.1,\"collected at dawn\nsplit in two\nsawn on the " +
                QByteArray::number(r) + "th\"\n";
    ASSERT_GT(body.size(), 128 << 10);
    expect_every_csv_road(through_csv_roads(write_text(dir, QStringLiteral("notas.csv"), body)), kRows,
                          [](const Dataset& dataset) {
                              const Sample& last = *dataset.samples.back();
                              EXPECT_EQ(last.name, QStringLiteral("Q-3000"));
                              EXPECT_EQ(last.value(QStringLiteral("SiO2")), std::optional<double>(50.1));
                              EXPECT_EQ(last.extra_values.at(QStringLiteral("Notes")),
                                        QStringLiteral("collected at dawn\nsplit in two\nsawn on the 3000th"));
                          });
}

}  // namespace

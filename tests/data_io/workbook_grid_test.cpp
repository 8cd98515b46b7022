/*
 * Checks how .xlsx packages become grids of typed cells, from small lookups and text conversions
 * up to reading whole workbooks. The early tests call single functions with literal inputs, and
 * the later ones read stored fixtures or packages built from XML fragments in a temporary folder.
 * Refusals are mostly checked through one helper that turns an exception into its message, so
 * wording and exception type are pinned together. Rows and columns are one-based throughout, while
 * sheet and shared string indexes are zero-based. The last test compares counters taken before and
 * after a read, so it depends on the differences and not on their absolute values.
 */
#include "data_io/readers/workbook_grid.h"
#include "data_io/readers/workbook_rules.h"
#include "data_io/readers/workbook_shared_parts.h"
#include "data_io/readers/workbook_fast_reader.h"

#include "core/errors.h"
#include "data_io/readers/package_reader.h"
#include "package_builder.h"
#include "qstring_printer.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <limits>
#include <optional>

using namespace varonite;
using varonite::testing::MiniWorkbook;
using varonite::testing::worksheet_xml;
using varonite::testing::write_mini_workbook;
using varonite::testing::write_zip;

namespace {

// VARONITE_FIXTURES_DIR has to expand to a string literal, because it is joined to "/workbooks/"
// by literal concatenation at compile time. A variable or function call in its place would not
// compile.
QString fixture(const char* name) { return QStringLiteral(VARONITE_FIXTURES_DIR "/workbooks/") + QString::fromUtf8(name); }

// Runs the callable and returns the message of the expected exception, so a test can compare text
// and type in one assertion. Error can't be deduced and must be named by the caller. A callable
// that throws nothing yields "no error", which then shows up as the actual value of a failed
// comparison.
template <typename Error, typename F>
QString error_message(F&& f)
{
    try {
        f();
    } catch (const Error& e) {
        // This handler stands before the std::exception one because the first matching handler
        // wins. In the other order an Error derived from std::exception would be reported as the
        // wrong kind.
        return e.message();
    } catch (const std::exception& e) {
        // The text of the unexpected exception is kept behind a prefix, so a failed comparison
        // shows what was thrown instead. Something that is no std::exception is not caught here
        // and passes on to the test framework.
        return QStringLiteral("wrong kind: ") + QString::fromUtf8(e.what());
    }
    return QStringLiteral("no error");
}

// Builds a General-format cell whose coordinate agrees with its position: row 2, column 3 gives
// "C2". The column must be at least 1, since _column_name throws for 0 and below.
WorkbookCell cell_at(std::int64_t row, std::int64_t column, WorkbookScalar value = {})
{
    WorkbookCellFields f;
    f.row = row;
    f.column = column;
    f.coordinate = _column_name(column) + QString::number(row);
    f.raw_value = std::move(value);
    f.data_type = QStringLiteral("n");
    f.number_format = QStringLiteral("General");
    return WorkbookCell(std::move(f));
}

// Unlike cell_at, this takes the coordinate as given and doesn't compare it with row and column,
// which lets a test build a cell whose parts disagree. The raw and cached values are also
// independent of each other here.
WorkbookCell make_cell(std::int64_t row, std::int64_t column, QString coordinate, WorkbookScalar raw,
                       std::optional<QString> formula, WorkbookScalar cached)
{
    WorkbookCellFields f;
    f.row = row;
    f.column = column;
    f.coordinate = std::move(coordinate);
    f.raw_value = std::move(raw);
    // The type follows from the presence of a formula alone: "f" with one, "n" without, whatever
    // kind of value raw holds.
    f.data_type = formula ? QStringLiteral("f") : QStringLiteral("n");
    f.formula = std::move(formula);
    f.cached_value = std::move(cached);
    return WorkbookCell(std::move(f));
}

}  // namespace

// ---------------------------------------------------------------------------------
// Records and lookups

TEST(WorkbookGridRecords, ColumnLettersRoundTripAndErrors)
{
    // The pairs sit where the number of letters grows or the last letter wraps: 26 is Z and 27 is
    // AA, 702 (26 * 26 + 26) is ZZ and 703 is AAA. XFD is 24 * 676 + 6 * 26 + 4 = 16384, the last
    // column of a worksheet.
    const std::vector<std::pair<std::int64_t, const char*>> cases{
        {1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"}, {702, "ZZ"}, {703, "AAA"}, {16384, "XFD"}};
    for (const auto& [number, letters] : cases) {
        EXPECT_EQ(_column_name(number), QString::fromUtf8(letters));
        EXPECT_EQ(_column_index(QString::fromUtf8(letters)), number);
    }
    // The step of 37 shares no factor with 26, so the last letter runs through the whole alphabet.
    // The loop goes past 16384 on purpose of range: the two conversions are inverse to each other
    // and are not bound to the worksheet's last column.
    for (std::int64_t c = 1; c < 20000; c += 37) EXPECT_EQ(_column_index(_column_name(c)), c);
    // Outer spaces are dropped and lower case is accepted: a is 1 and b is 2, so 1 * 26 + 2 = 28.
    // A space between letters is still refused, as "A B" below shows.
    EXPECT_EQ(_column_index(QStringLiteral(" ab ")), 28);
    EXPECT_EQ(error_message<InvalidValueError>([] { _column_name(0); }), "Excel column indexes are one-based.");
    EXPECT_EQ(error_message<InvalidValueError>([] { _column_name(-3); }), "Excel column indexes are one-based.");
    for (const char* bad : {"", "A1", "$A", "A B"})
        EXPECT_EQ(error_message<InvalidValueError>([&] { _column_index(QString::fromUtf8(bad)); }),
                  QStringLiteral("Invalid Excel column name '") + QString::fromUtf8(bad) + QStringLiteral("'."));
    // A name too long for 64 bits is refused instead of wrapping around.
    EXPECT_EQ(error_message<InvalidValueError>([] { _column_index(QString(30, u'Z')); }),
              QStringLiteral("Excel column name '") + QString(30, u'Z') + QStringLiteral("' is too long."));
}

TEST(WorkbookGridRecords, PercentageFormats)
{
    // A percent sign counts unless it is quoted or escaped with a backslash. In the format \"0%
    // the backslash escapes the quote, so no quoted part begins and the sign counts. Square
    // brackets don't hide it, and a sign in the second section, as in 0;0%, is enough. No format
    // and an empty one both give false.
    const std::vector<std::pair<std::optional<QString>, bool>> cases{
        {QStringLiteral("0%"), true},        {QStringLiteral("0.00%"), true},   {QStringLiteral("General"), false},
        {QStringLiteral("0.00"), false},     {QStringLiteral("@"), false},      {std::nullopt, false},
        {QString(), false},                  {QStringLiteral("0\"%\""), false}, {QStringLiteral("0\\%"), false},
        {QStringLiteral("\\\"0%"), true},    {QStringLiteral("[%]0"), true},    {QStringLiteral("0;0%"), true}};
    for (const auto& [format, expected] : cases)
        EXPECT_EQ(number_format_uses_percentage(format), expected) << (format ? format->toStdString() : "none");
}

TEST(WorkbookGridRecords, SheetLookupsFollowCellOrder)
{
    SheetGridFields fields;
    fields.name = QStringLiteral("S");
    fields.state = QStringLiteral("visible");
    // Two cells share position (1, 1) so that the rule for duplicates shows: the lookup by
    // position returns the later one, while row_cells keeps both and reports two.
    fields.cells = {cell_at(1, 1, QStringLiteral("first")), cell_at(2, 3, std::int64_t{5}),
                    cell_at(1, 1, QStringLiteral("second"))};
    // The numbers after the reference are first row, first column, last row, last column. The two
    // ranges overlap in B2 only, which is the position used below to see which of them is found.
    fields.merged_ranges = {MergedCellRange{QStringLiteral("A1:B2"), 1, 1, 2, 2},
                            MergedCellRange{QStringLiteral("B2:C3"), 2, 2, 3, 3}};
    const SheetGrid sheet(std::move(fields));
    ASSERT_NE(sheet.cell(1, 1), nullptr);
    EXPECT_EQ(std::get<QString>(sheet.cell(1, 1)->raw_value()), "second");
    EXPECT_EQ(sheet.row_cells(1).size(), 2u);
    EXPECT_TRUE(sheet.row_cells(7).empty());
    EXPECT_EQ(sheet.column_cells(3).size(), 1u);
    EXPECT_EQ(sheet.cell(9, 9), nullptr);
    // The comparison is between pointers, so each spelling must lead to the very same stored cell.
    // Letter case and dollar signs don't matter.
    for (const char* coordinate : {"C2", "c2", "$C$2"}) EXPECT_EQ(sheet.cell_by_coordinate(QString::fromUtf8(coordinate)), sheet.cell(2, 3));
    // A coordinate lacking its letters or its row, or naming row 0, is answered with a null
    // pointer and not with an exception, so callers can pass on text without checking it first.
    for (const char* coordinate : {"C", "2", "", "A0"}) EXPECT_EQ(sheet.cell_by_coordinate(QString::fromUtf8(coordinate)), nullptr);
    ASSERT_NE(sheet.merged_range_at(2, 2), nullptr);
    EXPECT_EQ(sheet.merged_range_at(2, 2)->reference, "A1:B2");  // overlapping: the first listed wins
    EXPECT_EQ(sheet.merged_range_at(3, 3)->reference, "B2:C3");
    // Row 4 is one below the last row of B2:C3, so the upper bounds are inclusive and end there.
    EXPECT_EQ(sheet.merged_range_at(4, 3), nullptr);
    EXPECT_EQ((MergedCellRange{QStringLiteral("AB2"), 2, 28, 2, 28}.anchor_coordinate()), "AB2");
    EXPECT_FALSE(sheet.is_hidden());

    SheetGridFields hidden;
    // An empty state already makes a sheet hidden, so is_hidden does not rest on the word
    // "hidden".
    hidden.state = QString();
    EXPECT_TRUE(SheetGrid(hidden).is_hidden());

    WorkbookGrid grid;
    grid.sheets = {sheet, sheet};
    // With two sheets the valid indexes are 0 and 1. Both 2, one past the end, and -1 give a null
    // pointer, so a caller has to test the result before using it.
    grid.active_sheet_index = 2;
    EXPECT_EQ(grid.active_sheet(), nullptr);
    grid.active_sheet_index = -1;
    EXPECT_EQ(grid.active_sheet(), nullptr);
    // Both sheets carry the name "S" and the first is returned, the opposite of duplicate cells,
    // where the last one wins. Sheet names are matched with their letter case, unlike cell
    // coordinates.
    EXPECT_EQ(grid.sheet(QStringLiteral("S")), &grid.sheets[0]);
    EXPECT_EQ(grid.sheet(QStringLiteral("s")), nullptr);
}

TEST(WorkbookGridRecords, EffectiveValueOfFormulaCells)
{
    // The raw value of this cell is the formula's text, yet the effective value is none: a formula
    // cell answers with its cached result or with nothing, and does not fall back to the formula's
    // text.
    const WorkbookCell uncached = make_cell(1, 1, QStringLiteral("A1"), QStringLiteral("=B1"), QStringLiteral("=B1"), {});
    EXPECT_TRUE(is_none(uncached.effective_value()));
    EXPECT_FALSE(uncached.has_cached_formula_result());
    // Without a formula the cached 9 is ignored: the effective value is the raw 3, and the cell
    // does not claim to have a cached formula result.
    const WorkbookCell literal = make_cell(1, 1, QStringLiteral("A1"), std::int64_t{3}, std::nullopt, std::int64_t{9});
    EXPECT_EQ(literal.effective_value(), WorkbookScalar(std::int64_t{3}));
    EXPECT_FALSE(literal.has_cached_formula_result());
    // A coordinate stored in another form is kept as written.
    const WorkbookCell odd = make_cell(5, 2, QStringLiteral("B7"), {}, std::nullopt, {});
    // Row 5, column 2 would be B5, so this shows that the coordinate is not worked out again from
    // the position when one was given.
    EXPECT_EQ(odd.coordinate(), "B7");
}

TEST(WorkbookGridRecords, CompactCellsKeepEveryFieldExactly)
{
    // Positions and style ids past 32 bits, and texts no cell shares, move to the
    // cell's shared part; every field reads back as given, in copies too, and a copy
    // outlives the cell it came from.
    struct Case {
        // Label printed with a failed check, since the loop below runs the same assertions for
        // every entry.
        const char* what;
        WorkbookCellFields fields;
    };
    // The values are picked to pass the compact widths: row 5000000000 exceeds 2^32 (4294967296),
    // style 1 << 40 does as well, and 70000 exceeds 65535. Negative numbers have to survive too.
    // Designated initializers must follow the order in which WorkbookCellFields declares its
    // members, so reordering that struct stops this table from compiling.
    const std::vector<Case> cases{
        {"plain", {.row = 3, .column = 2, .coordinate = QStringLiteral("B3"), .raw_value = 1.5, .data_type = QStringLiteral("n"),
                   .number_format = QStringLiteral("0.00"), .style_id = 4}},
        {"wide row", {.row = 5000000000LL, .column = 1, .coordinate = QStringLiteral("A5000000000"),
                      .raw_value = std::int64_t{7}, .data_type = QStringLiteral("n"), .style_id = 1}},
        {"negative column", {.row = 1, .column = -3, .raw_value = QStringLiteral("x"), .data_type = QStringLiteral("str")}},
        {"wide style", {.row = 2, .column = 2, .coordinate = QStringLiteral("B2"), .data_type = QStringLiteral("n"),
                        .style_id = 1LL << 40}},
        {"style past 16 bits", {.row = 2, .column = 3, .coordinate = QStringLiteral("C2"), .data_type = QStringLiteral("n"),
                                .style_id = 70000}},
        {"everything", {.row = 4, .column = 4, .coordinate = QStringLiteral("$D$4"), .raw_value = QStringLiteral("=A1"),
                        .data_type = QStringLiteral("odd type"), .formula = QStringLiteral("=A1"),
                        .cached_value = true, .number_format = QStringLiteral("[h]:mm"), .style_id = -2, .is_date = true,
                        .merged_range = QStringLiteral("D4:E5"), .is_merged_anchor = true,
                        .comment = QStringLiteral("note"), .hyperlink = QStringLiteral("Far!A1")}},
    };
    for (const Case& c : cases) {
        // Declared outside the inner block so that it is still alive after the cell it was copied
        // from has been destroyed. The checks after the block would otherwise say nothing about
        // lifetime.
        WorkbookCell copy;
        {
            const WorkbookCell cell(c.fields);
            copy = cell;
            EXPECT_EQ(cell.row(), c.fields.row) << c.what;
            EXPECT_EQ(cell.column(), c.fields.column) << c.what;
            EXPECT_EQ(cell.style_id(), c.fields.style_id) << c.what;
            EXPECT_EQ(cell.data_type(), c.fields.data_type) << c.what;
            EXPECT_EQ(cell.number_format(), c.fields.number_format) << c.what;
            EXPECT_EQ(cell.formula(), c.fields.formula) << c.what;
            EXPECT_EQ(cell.cached_value(), c.fields.cached_value) << c.what;
            EXPECT_EQ(cell.comment(), c.fields.comment) << c.what;
            EXPECT_EQ(cell.is_merged_anchor(), c.fields.is_merged_anchor) << c.what;
        }
        // Goes the full way from cell to fields and back to a cell. A field that fields() dropped
        // or changed would make the rebuilt cell differ from the copy.
        const WorkbookCell again(copy.fields());
        EXPECT_EQ(again, copy) << c.what;
        EXPECT_EQ(copy.row(), c.fields.row) << c.what;
        EXPECT_EQ(copy.data_type(), c.fields.data_type) << c.what;
        EXPECT_EQ(copy.number_format(), c.fields.number_format) << c.what;
        EXPECT_EQ(copy.hyperlink(), c.fields.hyperlink) << c.what;
    }
    // The two ways of making a plain cell, from texts and from texts interned beforehand, must
    // give equal cells. Code that reads many cells can then intern a type or format once without
    // changing the result.
    EXPECT_EQ(WorkbookCell::plain(1, 1, {}, QStringLiteral("n"), QStringLiteral("General"), 0, false),
              WorkbookCell::plain_interned(1, 1, {}, WorkbookCell::intern_text(QStringLiteral("n")),
                                           WorkbookCell::intern_text(QStringLiteral("General")), 0, false));
}

// ---------------------------------------------------------------------------------
// Cell values and dates

TEST(WorkbookCellValues, TypesAndNumbers)
{
    const std::vector<QString> shared{QStringLiteral("zero"), QStringLiteral("one"), QStringLiteral("two")};
    // Builds the smallest input for one cell and converts it. The two false arguments switch off
    // date conversion and the 1904 date system, which SerialDates covers. Passing std::nullopt
    // stands for a cell without a value, which is different from an empty text.
    auto value = [&](const char* type, std::optional<QString> text) {
        FastCellInput input;
        input.data_type = QString::fromUtf8(type);
        input.value_text = std::move(text);
        return _fast_cell_scalar(input, shared, false, false);
    };
    // Shared string indexes start at 0, so with three entries 2 is the last valid one and 3 is
    // already refused.
    EXPECT_EQ(value("s", QStringLiteral("0")), WorkbookScalar(QStringLiteral("zero")));
    // An index outside the table is a damaged workbook, refused like in every reader.
    EXPECT_EQ(error_message<InvalidValueError>([&] { value("s", QStringLiteral("3")); }),
              "shared string 3 is named, but the workbook's table of shared strings holds 3; the file is damaged");
    EXPECT_EQ(error_message<InvalidValueError>([&] { value("s", QStringLiteral("-1")); }),
              "shared string -1 is named, but the workbook's table of shared strings holds 3; the file is damaged");
    // A missing value is no damaged index: the cell is simply empty.
    EXPECT_TRUE(is_none(value("s", std::nullopt)));
    // The index must be written as a whole number. "3.0" is refused here, although a numeric cell
    // reads "1.0" as the integer 1 further down.
    EXPECT_EQ(error_message<InvalidValueError>([&] { value("s", QStringLiteral("3.0")); }),
              "'3.0' is no whole number");
    EXPECT_EQ(error_message<InvalidValueError>([&] { value("s", QStringLiteral("x")); }),
              "'x' is no whole number");
    EXPECT_EQ(value("b", QStringLiteral("1")), WorkbookScalar(true));
    // What the text plainly says: the words in any case, and a whole number other than 0.
    for (const char* text : {"true", "TRUE", "2", "-1"}) EXPECT_EQ(value("b", QString::fromUtf8(text)), WorkbookScalar(true));
    for (const char* text : {"0", "false", "FALSE"}) EXPECT_EQ(value("b", QString::fromUtf8(text)), WorkbookScalar(false));
    // A text that is no truth value is kept as text, so what the file said is not lost and the
    // read does not fail.
    EXPECT_EQ(value("b", QStringLiteral("yes")), WorkbookScalar(QStringLiteral("yes")));
    // Error texts are passed through with their surrounding spaces, without trimming.
    EXPECT_EQ(value("e", QStringLiteral(" #N/A ")), WorkbookScalar(QStringLiteral(" #N/A ")));
    EXPECT_EQ(value("str", QStringLiteral("abc")), WorkbookScalar(QStringLiteral("abc")));
    // Numbers whose value is whole become 64-bit integers however they are written: "4.20E1" is 42
    // and "1.0" is 1. "-0" gives the integer 0, so its sign is gone. Other numbers, such as 0.1,
    // stay doubles.
    EXPECT_EQ(value("n", QStringLiteral("42")), WorkbookScalar(std::int64_t{42}));
    EXPECT_EQ(value("n", QStringLiteral("4.20E1")), WorkbookScalar(std::int64_t{42}));
    EXPECT_EQ(value("n", QStringLiteral("1.0")), WorkbookScalar(std::int64_t{1}));
    EXPECT_EQ(value("n", QStringLiteral("-0")), WorkbookScalar(std::int64_t{0}));
    EXPECT_EQ(value("n", QStringLiteral("0.1")), WorkbookScalar(0.1));
    EXPECT_EQ(value("", QStringLiteral("1E-3")), WorkbookScalar(0.001));
    EXPECT_EQ(value("n", QStringLiteral("INF")), WorkbookScalar(std::numeric_limits<double>::infinity()));
    // NaN is unequal to itself, so the value is taken out as a double and tested with isnan
    // instead of being compared.
    EXPECT_TRUE(std::isnan(std::get<double>(value("n", QStringLiteral("NaN")))));
    // Text that does not parse as a number comes back unchanged. The comma is not read as a
    // decimal sign, and an empty text gives an empty string, not an empty cell.
    for (const char* text : {"abc", "1,5", ""}) EXPECT_EQ(value("n", QString::fromUtf8(text)), WorkbookScalar(QString::fromUtf8(text)));
    // An ISO date without a time becomes a date-time at microsecond 0, not a bare QDate as a whole
    // serial number does. A missing offset is nullopt.
    EXPECT_EQ(value("d", QStringLiteral("2024-01-02")),
              WorkbookScalar(WorkbookDateTime{QDate(2024, 1, 2), 0, std::nullopt}));
    // The time is held in microseconds since midnight: 10:30 is 10 * 3600 + 30 * 60 = 37800
    // seconds. The Z is kept as offset 0, which is distinct from having no offset.
    EXPECT_EQ(value("d", QStringLiteral("2024-01-02T10:30:00Z")),
              WorkbookScalar(WorkbookDateTime{QDate(2024, 1, 2), 37800LL * 1000000, 0}));
    EXPECT_EQ(value("d", QStringLiteral("yesterday")), WorkbookScalar(QStringLiteral("yesterday")));

    const QString inline_text = QStringLiteral("abcd");
    FastCellInput inline_cell;
    inline_cell.data_type = QStringLiteral("inlineStr");
    // The input only points at the text, so inline_text must stay alive until the conversion has
    // run.
    inline_cell.inline_text = &inline_text;
    EXPECT_EQ(_fast_cell_scalar(inline_cell, shared, false, false), WorkbookScalar(inline_text));
    // An inline string cell without any text reads as an empty string, whereas a shared string
    // cell without a value reads as none.
    inline_cell.inline_text = nullptr;
    EXPECT_EQ(_fast_cell_scalar(inline_cell, shared, false, false), WorkbookScalar(QString()));
}

TEST(WorkbookCellValues, SerialDates)
{
    // Converts a serial number with date conversion switched on and returns the value together
    // with the out-of-range flag. The flag starts as false, so a true result was set by the
    // conversion.
    auto date = [](double serial, bool date_1904 = false) {
        FastCellInput input;
        // Seventeen significant digits are enough to write any finite double so that it reads back
        // exactly. With fewer, the cases close to a rounding border would test another number.
        input.value_text = QString::number(serial, 'g', 17);
        bool out_of_range = false;
        WorkbookScalar v = _fast_cell_scalar(input, {}, true, date_1904, &out_of_range);
        return std::make_pair(v, out_of_range);
    };
    // A serial without a fraction gives a plain date and one with a fraction gives a date-time:
    // 0.25 of a day is 6 hours, 0.5 is 12 hours.
    EXPECT_EQ(date(45000).first, WorkbookScalar(QDate(2023, 3, 15)));
    EXPECT_EQ(date(45000.25).first, WorkbookScalar(WorkbookDateTime{QDate(2023, 3, 15), 6LL * 3600 * 1000000, {}}));
    EXPECT_EQ(date(45000.5).first, WorkbookScalar(WorkbookDateTime{QDate(2023, 3, 15), 12LL * 3600 * 1000000, {}}));
    // The 1904 system places the same serial 1462 days later: four years from 15 March 2023 is
    // 1461 days, and one more day leads to 16 March 2027.
    EXPECT_EQ(date(45000, true).first, WorkbookScalar(QDate(2027, 3, 16)));
    // Serial 0 is 30 December 1899 and negative serials count back from there. Between 0 and 1 the
    // date moves by two days, because serials from 1 to 59 are shifted to match what spreadsheet
    // programs show.
    EXPECT_EQ(date(0).first, WorkbookScalar(QDate(1899, 12, 30)));
    EXPECT_EQ(date(-1).first, WorkbookScalar(QDate(1899, 12, 29)));
    EXPECT_EQ(date(0.5).first, WorkbookScalar(WorkbookDateTime{QDate(1899, 12, 30), 12LL * 3600 * 1000000, {}}));
    // Serials below 60 are the days spreadsheet programs show: 1 is 1 January 1900.
    EXPECT_EQ(date(1).first, WorkbookScalar(QDate(1900, 1, 1)));
    EXPECT_EQ(date(59).first, WorkbookScalar(QDate(1900, 2, 28)));
    // Serial 60 stands for 29 February 1900, a day that did not exist, and is mapped to 28
    // February like 59. From 61 on the plain count from 30 December 1899 is right again: 61 days
    // later is 1 March 1900.
    EXPECT_EQ(date(60).first, WorkbookScalar(QDate(1900, 2, 28)));
    EXPECT_EQ(date(61).first, WorkbookScalar(QDate(1900, 3, 1)));
    // The 1904 system begins with serial 0 on 1 January 1904, so 1 is 2 January. The adjustment
    // for small serials does not apply to it.
    EXPECT_EQ(date(1, true).first, WorkbookScalar(QDate(1904, 1, 2)));
    // The phantom leap day is decided on the rounded value: a hair below 60 is 60.
    EXPECT_EQ(date(59.9999999999999).first, WorkbookScalar(QDate(1900, 2, 28)));
    // Times round to the microsecond: 10:00 is not 09:59:59.999999.
    EXPECT_EQ(date(45000 + 10.0 / 24).first, WorkbookScalar(WorkbookDateTime{QDate(2023, 3, 15), 10LL * 3600 * 1000000, {}}));
    // A date beyond the year 9999 keeps its number and is flagged, not a failure.
    const auto [far, flagged] = date(1e10);
    // The number falls back to the ordinary rule for numeric cells, so the whole value 1e10 comes
    // back as an integer.
    EXPECT_EQ(far, WorkbookScalar(std::int64_t{10000000000}));
    EXPECT_TRUE(flagged);
    EXPECT_TRUE(date(std::numeric_limits<double>::infinity()).second);
}

TEST(WorkbookCellValues, DateFormatTest)
{
    // Letters in quotes, after a backslash or after an underscore are not date codes, which is why
    // 0.0_m is false. Brackets count only for elapsed time such as [h] or [ss]: the d in [Red]
    // does not make a date, and a locale mark like [$-409] is passed over. In 0.00;[Red]dd the
    // date code stands only in the second section and does not count, unlike a percent sign there.
    const std::vector<std::pair<const char*, bool>> cases{
        {"General", false},  {"0.00", false},      {"0%", false},       {"@", false},         {"", false},
        {"mm-dd-yy", true},  {"d-mmm-yy", true},   {"[h]:mm:ss", true}, {"mm:ss", true},      {"mmss.0", true},
        {"yyyy-mm-dd", true}, {"DD/MM/YYYY", true}, {"[$-409]dd/mm/yyyy", true}, {"0.00\"dd\"", false},
        {"dd\"ss\"", true}, {"hh:mm", true},
        // Formats spreadsheet programs show as dates and times, beyond doubled letters.
        {"d-mmm", true}, {"h:mm", true}, {"[h]:mm", true}, {"[ss]", true}, {"d/m/y", true}, {"m/d/y h:mm", true},
        {"mmm d", true}, {"h:mm AM/PM", true}, {"0.0_m", false}, {"\\d0", false}, {"[Red]0.00", false},
        {"0.00;[Red]dd", false}};
    for (const auto& [format, expected] : cases)
        EXPECT_EQ(_number_format_is_date(QString::fromUtf8(format)), expected) << format;
    EXPECT_FALSE(_number_format_is_date(std::nullopt));
}

TEST(WorkbookGridParts, RelationshipTargetsAndReferences)
{
    const QString source = QStringLiteral("xl/workbook.xml");
    // Targets are resolved against the folder of the source part, here xl, while a leading slash
    // starts at the package root. Single dots and doubled slashes disappear. Stepping above the
    // root is not cut off: from xl, ../../other.xml leaves one step over and gives ../other.xml.
    // An empty target gives the folder itself.
    const std::vector<std::pair<const char*, const char*>> targets{
        {"worksheets/sheet1.xml", "xl/worksheets/sheet1.xml"},
        {"./worksheets//sheet2.xml", "xl/worksheets/sheet2.xml"},
        {"../xl/worksheets/sheet3.xml", "xl/worksheets/sheet3.xml"},
        {"/xl/worksheets/sheet4.xml", "xl/worksheets/sheet4.xml"},
        {"//xl/worksheets/sheet5.xml", "xl/worksheets/sheet5.xml"},
        {"../../other.xml", "../other.xml"},
        {"", "xl"},
        {"/", ""}};
    for (const auto& [target, expected] : targets)
        EXPECT_EQ(_relationship_target(source, QString::fromUtf8(target)), QString::fromUtf8(expected)) << target;

    using Extent = std::pair<std::int64_t, std::int64_t>;
    // The result is the last row and the last column, taken from the end of the reference: B3:D10
    // gives (10, 4), and the start B3 plays no part. A missing row or column counts as 1, and row
    // 0 is raised to 1, so the extent is at least (1, 1).
    EXPECT_EQ(_dimension_extent(QStringLiteral("B3:D10")), Extent(10, 4));
    EXPECT_EQ(_dimension_extent(QStringLiteral("D10")), Extent(10, 4));
    EXPECT_EQ(_dimension_extent(QStringLiteral("C")), Extent(1, 3));
    EXPECT_EQ(_dimension_extent(QStringLiteral("7")), Extent(7, 1));
    EXPECT_EQ(_dimension_extent(QStringLiteral("A0")), Extent(1, 1));
    EXPECT_EQ(_dimension_extent(QString()), Extent(1, 1));

    // Corners in the wrong order are kept and not swapped. The range then begins at row 3 and ends
    // at row 1, so no position can lie in it.
    const MergedCellRange reversed = _merged_range_from_reference(QStringLiteral("C3:A1"));
    EXPECT_FALSE(reversed.contains(2, 2));
    EXPECT_EQ(_merged_range_from_reference(QStringLiteral("$A$1:$B$2")).reference, "$A$1:$B$2");
    // Merged ranges are read strictly, in contrast to dimensions: both corners need letters and a
    // row. "A:B" fails on its empty row number and "1:2" on its empty column name, which is why
    // the two messages differ.
    EXPECT_EQ(error_message<InvalidValueError>([] { _merged_range_from_reference(QStringLiteral("A:B")); }),
              "'' is no whole number");
    EXPECT_EQ(error_message<InvalidValueError>([] { _merged_range_from_reference(QStringLiteral("1:2")); }),
              "Invalid Excel column name ''.");
}

// ---------------------------------------------------------------------------------
// Fast reader over workbooks written by real programs

TEST(FastWorkbookReader, WorkbookSavedBySpreadsheetProgram)
{
    const WorkbookGrid grid = read_workbook_grid_fast(fixture("typed.xlsx"));
    EXPECT_EQ(grid.source_format, "xlsx");
    EXPECT_EQ(grid.date_epoch, "1899-12-30");
    // A fatal check, because the sheets are accessed by index below without bounds checking.
    ASSERT_EQ(grid.sheets.size(), 3u);
    EXPECT_EQ(grid.sheets[0].name(), "Data");
    EXPECT_EQ(grid.sheets[1].state(), "hidden");
    EXPECT_TRUE(grid.sheets[1].is_hidden());
    EXPECT_EQ(grid.active_sheet_index, 2);
    // Sorted by code point; the sheet-scoped filter name is a defined name too.
    EXPECT_EQ(grid.defined_names, (QStringList{QStringLiteral("Zeta"), QStringLiteral("_xlnm._FilterDatabase"),
                                                QStringLiteral("alpha")}));

    const SheetGrid& data = grid.sheets[0];
    EXPECT_EQ(data.calculated_dimension(), "A1:J9");
    EXPECT_EQ(data.max_row(), 9);
    EXPECT_EQ(data.max_column(), 10);
    // Hidden rows and columns are listed by one-based number, so 8 is column H.
    EXPECT_EQ(data.hidden_rows(), (std::vector<std::int64_t>{5}));
    EXPECT_EQ(data.hidden_columns(), (std::vector<std::int64_t>{8}));
    EXPECT_EQ(data.auto_filter_reference(), QStringLiteral("A1:H4"));

    struct Expect {
        const char* coordinate;
        WorkbookScalar effective;
        const char* data_type;
        bool is_date;
    };
    // The dates keep the type "n" from the file and are told apart by is_date alone. Formula cells
    // report "f" whatever kind of result they hold, and their expected value here is the cached
    // one. B9 lies inside the merged range A8:C9 and carries no value.
    const std::vector<Expect> cells{
        {"A1", QStringLiteral("Sample"), "s", false},
        {"B2", 48.5, "n", false},
        {"B3", std::int64_t{52}, "n", false},
        {"C3", QStringLiteral("<0.5"), "s", false},
        {"E2", QDate(2023, 3, 15), "n", true},
        {"E3", WorkbookDateTime{QDate(2023, 3, 15), 12LL * 3600 * 1000000, {}}, "n", true},
        {"E4", QDate(1900, 1, 1), "n", true},
        {"F2", true, "f", false},
        {"G2", std::int64_t{97}, "f", false},
        {"G4", 122.5, "f", false},
        {"H2", 0.25, "n", false},
        {"A8", QStringLiteral("Merged title"), "s", false},
        {"B9", WorkbookScalar{}, "n", false},
    };
    for (const Expect& e : cells) {
        const WorkbookCell* cell = data.cell_by_coordinate(QString::fromUtf8(e.coordinate));
        // Stops the test at a missing cell, since the lines below follow the pointer. The
        // coordinate printed with it tells which table entry was concerned.
        ASSERT_NE(cell, nullptr) << e.coordinate;
        EXPECT_EQ(cell->effective_value(), e.effective) << e.coordinate;
        EXPECT_EQ(cell->data_type(), QString::fromUtf8(e.data_type)) << e.coordinate;
        EXPECT_EQ(cell->is_date(), e.is_date) << e.coordinate;
    }
    const WorkbookCell* formula = data.cell_by_coordinate(QStringLiteral("G2"));
    EXPECT_EQ(formula->formula(), QStringLiteral("=B2*2"));
    // For a formula cell the raw value is the formula's text with its equals sign, and the
    // computed 97 is reached only through the cached or effective value.
    EXPECT_EQ(formula->raw_value(), WorkbookScalar(QStringLiteral("=B2*2")));
    EXPECT_TRUE(formula->has_cached_formula_result());
    EXPECT_TRUE(data.cell_by_coordinate(QStringLiteral("H3"))->uses_percentage_number_format());
    // The backslashes belong to the format code as stored in the file. The code is handed on as
    // written, not tidied to yyyy-mm-dd.
    EXPECT_EQ(data.cell_by_coordinate(QStringLiteral("E2"))->number_format(), "yyyy\\-mm\\-dd");

    // The anchor is the top left cell of the merged range. The other cells of the range name the
    // same reference but are not anchors, as C9 shows below.
    const WorkbookCell* anchor = data.cell(8, 1);
    EXPECT_TRUE(anchor->is_merged_anchor());
    EXPECT_EQ(anchor->merged_range(), QStringLiteral("A8:C9"));
    EXPECT_FALSE(data.cell(9, 3)->is_merged_anchor());
    EXPECT_EQ(data.cell(9, 3)->merged_range(), QStringLiteral("A8:C9"));
    EXPECT_EQ(data.cell(3, 10)->hyperlink(), std::nullopt);  // the fast reader reads no links

    // Cells come in row-major order.
    const auto& all = data.cells();
    // Starts at 1 because each cell is compared with the one before it. The comparison is strict,
    // so it also rules out two cells at the same position.
    for (std::size_t i = 1; i < all.size(); ++i)
        EXPECT_TRUE(all[i - 1].row() < all[i].row() || (all[i - 1].row() == all[i].row() && all[i - 1].column() < all[i].column()));
}

TEST(FastWorkbookReader, InlineStringsFrozenPanesAndUncachedFormulas)
{
    const WorkbookGrid written = read_workbook_grid_fast(fixture("typed_openpyxl.xlsx"));
    const SheetGrid& data = written.sheets.at(0);
    EXPECT_EQ(data.freeze_panes(), QStringLiteral("B2"));
    EXPECT_EQ(data.cell(1, 1)->raw_value(), WorkbookScalar(QStringLiteral("Sample")));
    EXPECT_EQ(data.cell(1, 1)->data_type(), "inlineStr");
    // Row 2, column 7 is G2. The formula is read although the file stores no result for it, and
    // the effective value stays none: nothing is calculated while reading.
    const WorkbookCell* g2 = data.cell(2, 7);
    EXPECT_EQ(g2->formula(), QStringLiteral("=B2*2"));
    EXPECT_TRUE(is_none(g2->effective_value()));
    EXPECT_FALSE(g2->has_cached_formula_result());
    // A style-only cell (a fill, no value) is a cell without value.
    ASSERT_NE(data.cell(2, 10), nullptr);
    EXPECT_TRUE(is_none(data.cell(2, 10)->raw_value()));

    const WorkbookGrid uncached = read_workbook_grid_fast(fixture("uncached.xlsx"));
    const SheetGrid& calc = uncached.sheets.at(0);
    EXPECT_EQ(calc.name(), "Calc");
    for (std::int64_t row = 2; row <= 4; ++row) {
        EXPECT_TRUE(calc.cell(row, 4)->formula().has_value());
        EXPECT_FALSE(calc.cell(row, 4)->has_cached_formula_result());
    }
    // The quotes and the ampersand appear as plain characters, so XML escapes in a formula have
    // been resolved by the time it is stored.
    EXPECT_EQ(calc.cell(4, 1)->formula(), QStringLiteral("=\"C\"&\"1\""));
}

TEST(FastWorkbookReader, DateSystem1904)
{
    const WorkbookGrid grid = read_workbook_grid_fast(fixture("date1904.xlsx"));
    EXPECT_EQ(grid.date_epoch, "1904-01-01");
    const SheetGrid& sheet = grid.sheets.at(0);
    // Serial 45000 in the 1904 system, the same pair as in SerialDates. The cell below it holds
    // the same number and stays an integer, so the date system alone does not turn numbers into
    // dates.
    EXPECT_EQ(sheet.cell(2, 1)->raw_value(), WorkbookScalar(QDate(2027, 3, 16)));
    EXPECT_EQ(sheet.cell(3, 1)->raw_value(), WorkbookScalar(std::int64_t{45000}));
}

TEST(FastWorkbookReader, FailuresAreReadableAndNamed)
{
    // The path does not exist, yet the message is about the format: the extension is checked
    // before the file is opened. A name without an extension is reported with an empty one.
    EXPECT_EQ(error_message<WorkbookGridError>([] { read_workbook_grid_fast(QStringLiteral("/nowhere/data.xls")); }),
              "Unsupported workbook format '.xls'; expected .xlsx or .xlsm.");
    EXPECT_EQ(error_message<WorkbookGridError>([] { read_workbook_grid_fast(QStringLiteral("/nowhere/data")); }),
              "Unsupported workbook format ''; expected .xlsx or .xlsm.");
    // A limit of 0 is refused as an invalid argument, with another exception type than the one
    // used for workbooks that can't be read.
    EXPECT_EQ(error_message<InvalidValueError>([] { read_workbook_grid_fast(fixture("typed.xlsx"), 0); }),
              "max_grid_cells must be positive.");
    // The extension is compared without regard to letter case, so .XLSX gets as far as opening the
    // file. The message names the file alone, without its folder.
    EXPECT_TRUE(error_message<WorkbookGridError>([] { read_workbook_grid_fast(QStringLiteral("/nowhere/Book.XLSX")); })
                    .startsWith(QStringLiteral("Could not read workbook 'Book.XLSX': ")));
    // Whatever goes wrong inside the package, whether the archive or the XML in it, is wrapped in
    // one exception type whose message starts with the file's name.
    for (const char* name : {"not_a_zip.xlsx", "truncated.xlsx", "doctype.xlsx", "bomb.xlsx"}) {
        const QString message = error_message<WorkbookGridError>([&] { read_workbook_grid_fast(fixture(name)); });
        EXPECT_TRUE(message.startsWith(QStringLiteral("Could not read workbook '") + QString::fromUtf8(name) + QStringLiteral("': ")))
            << message.toStdString();
    }
    EXPECT_TRUE(error_message<WorkbookGridError>([] { read_workbook_grid_fast(fixture("doctype.xlsx")); })
                    .contains(QStringLiteral("document type declaration")));
    EXPECT_TRUE(error_message<WorkbookGridError>([] { read_workbook_grid_fast(fixture("bomb.xlsx")); })
                    .contains(QStringLiteral("safe limit")));
    // A declared range of two million positions over sixteen stored cells reads; the
    // limit counts stored cells.
    const SheetGrid declared_large = read_workbook_grid_fast(fixture("too_large.xlsx")).sheets.at(0);
    EXPECT_EQ(declared_large.cells().size(), 16u);
    // 2001 rows times 1000 columns is 2001000, just above the default limit of 2000000, which
    // shows that the product of the declared range is not what is compared.
    EXPECT_EQ(declared_large.max_row() * declared_large.max_column(), 2001000);
    // Sixteen stored cells exceed the limit of 15. The message describes the used range of
    // 2,001,000 positions and does not give the number of stored cells that triggered it.
    EXPECT_EQ(error_message<WorkbookGridTooLargeError>([] { read_workbook_grid_fast(fixture("too_large.xlsx"), 15); }),
              "Worksheet 'Calc' reports a used range of 2,001 rows x 1,000 columns (2,001,000 cells), exceeding the "
              "safe analysis limit of 15.");
}

TEST(ZipPackageLimits, MemberCapHoldsWhileInflating)
{
    // The declared size passes a generous cap for one member, but the package cap
    // (smaller than the member) stops the read as soon as it is crossed.
    ZipPackage small_total(fixture("typed.xlsx"), PackageLimits{.max_member_bytes = 1 << 20, .max_total_bytes = 2000});
    // The member cap is 1 << 20, that is 1048576 bytes, while the package cap is only 2000, so the
    // smaller package cap is the one that stops this member.
    EXPECT_NE(error_message<InvalidValueError>([&] { small_total.read(QStringLiteral("xl/styles.xml")); }), "no error");
    ZipPackage normal(fixture("typed.xlsx"));
    EXPECT_FALSE(normal.read(QStringLiteral("xl/workbook.xml")).isEmpty());
    EXPECT_TRUE(error_message<InvalidValueError>([&] { normal.read(QStringLiteral("xl/missing.xml")); })
                    .startsWith(QStringLiteral("There is no item named 'xl/missing.xml' in the archive; ")));
}

// ---------------------------------------------------------------------------------
// Hand-made packages for what no spreadsheet program writes

class FastReaderEdgeCases : public ::testing::Test {
protected:
    // The framework makes a new fixture object for each test, so every test has its own folder,
    // which is removed together with the object.
    QTemporaryDir dir;

    // Writes the book and reads it back through the normal entry point. The file name is the same
    // each time, so messages name 'edge.xlsx' and a test may change its book and call this again
    // to read the new contents.
    WorkbookGrid read(const MiniWorkbook& book, std::int64_t limit = DEFAULT_MAX_GRID_CELLS)
    {
        return read_workbook_grid_fast(write_mini_workbook(dir, QStringLiteral("edge.xlsx"), book), limit);
    }
    // Shortcut for tests that need a single sheet. Note the argument order: the rows come first,
    // then head for elements such as dimension, views and columns, then tail for merges. The sheet
    // is returned by value because the grid it is taken from ends with the statement.
    SheetGrid read_sheet(const std::string& sheet_data, const std::string& head = {}, const std::string& tail = {})
    {
        MiniWorkbook book;
        book.sheets_xml["sheet1.xml"] = worksheet_xml(sheet_data, head, tail);
        return read(book).sheets.at(0);
    }
};

TEST_F(FastReaderEdgeCases, UsedRangeFromDimensionCellsAndMerges)
{
    // The declared range A1:C3 is too small for the cell in E20, so the used range grows to 20
    // rows and 5 columns. The declaration is a starting point and not a bound.
    SheetGrid s = read_sheet("<row r=\"20\"><c r=\"E20\"><v>1</v></c></row>", "<dimension ref=\"A1:C3\"/>");
    EXPECT_EQ(s.max_row(), 20);
    EXPECT_EQ(s.max_column(), 5);
    // Merges widen the used range as well: F30:G31 ends at row 31 and column 7 (G). The calculated
    // dimension does not follow them and stays A1 for a sheet without cells.
    s = read_sheet("", "", "<mergeCells><mergeCell ref=\"F30:G31\"/></mergeCells>");
    EXPECT_EQ(s.max_row(), 31);
    EXPECT_EQ(s.max_column(), 7);
    EXPECT_EQ(s.calculated_dimension(), "A1");
    // ALL is column 676 + 12 * 26 + 12 = 1000, so 2000 rows make 2000000 positions.
    s = read_sheet("", "<dimension ref=\"A1:ALL2000\"/>");  // exactly the limit passes
    EXPECT_EQ(s.max_row() * s.max_column(), DEFAULT_MAX_GRID_CELLS);
}

TEST_F(FastReaderEdgeCases, WholeSheetDimensionCountsStoredCellsWithGroupedNumbers)
{
    MiniWorkbook book;
    book.sheets_xml["sheet1.xml"] =
        worksheet_xml("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><v>2</v></c></row>", "<dimension ref=\"A1:XFD1048576\"/>");
    EXPECT_EQ(read(book).sheets.at(0).cells().size(), 2u);
    // Two stored cells exceed a limit of 1. The size in the message is 2^20 * 2^14 = 2^34, which
    // does not fit in 32 bits, so the product has to be computed in 64 bits.
    EXPECT_EQ(error_message<WorkbookGridTooLargeError>([&] { read(book, 1); }),
              "Worksheet 'Sheet1' reports a used range of 1,048,576 rows x 16,384 columns (17,179,869,184 cells), "
              "exceeding the safe analysis limit of 1.");
    // Positions beyond the worksheet's bounds are a read failure, never an overflow.
    book.sheets_xml["sheet1.xml"] = worksheet_xml("<row r=\"9999999999999\"><c r=\"A1\"><v>1</v></c></row>");
    EXPECT_TRUE(error_message<WorkbookGridError>([&] { read(book); }).contains(QStringLiteral("lies outside the worksheet")));
}

TEST_F(FastReaderEdgeCases, RowsCellsAndPlaceholders)
{
    // Covers rows and cells that leave out their position, a styled cell without a value, and a
    // merge without a reference, which is passed over without harm to the merge beside it.
    const SheetGrid s = read_sheet(
        "<row><c r=\"A1\"><v>9</v></c></row>"
        "<row r=\"2\" hidden=\"1\"/><row r=\"3\" hidden=\"true\"/><row r=\"4\" hidden=\"TRUE\"/>"
        "<row r=\"5\"><c><v>1</v></c><c r=\"B5\"><v>2</v></c><c r=\"C5\" s=\"1\"/></row>"
        "<row r=\"6\"><c r=\"A6\" t=\"str\"><v>x</v></c></row>",
        "", "<mergeCells><mergeCell ref=\"A6:C7\"/><mergeCell/></mergeCells>");
    // Row 4 says "TRUE" and is not hidden: for this attribute only "1" and the lower-case "true"
    // hide the row here. The date1904 attribute in WorkbookLevelRules is read more loosely.
    EXPECT_EQ(s.hidden_rows(), (std::vector<std::int64_t>{2, 3}));
    // A row without a number follows the previous row; a cell without one follows
    // the previous cell of its row.
    EXPECT_EQ(s.cell(1, 1)->raw_value(), WorkbookScalar(std::int64_t{9}));
    EXPECT_EQ(s.cell(5, 1)->raw_value(), WorkbookScalar(std::int64_t{1}));
    const WorkbookCell* b = s.cell(5, 2);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->coordinate(), "B5");
    EXPECT_EQ(b->raw_value(), WorkbookScalar(std::int64_t{2}));
    EXPECT_TRUE(is_none(s.cell(5, 3)->raw_value()));
    EXPECT_TRUE(s.cell(6, 1)->is_merged_anchor());
    // A6:C7 covers six positions, but the file stores only A6. The others are filled with
    // valueless cells that name the range, even in row 7, which the file doesn't have at all. The
    // lookup therefore finds a cell at each position tried here.
    for (auto [r, c] : {std::pair{6, 2}, {6, 3}, {7, 1}, {7, 3}}) {
        const WorkbookCell* placeholder = s.cell(r, c);
        ASSERT_NE(placeholder, nullptr);
        EXPECT_EQ(placeholder->merged_range(), QStringLiteral("A6:C7"));
        EXPECT_FALSE(placeholder->is_merged_anchor());
        EXPECT_EQ(placeholder->data_type(), "n");
    }
}

TEST_F(FastReaderEdgeCases, ColumnsPanesAndFormulas)
{
    const SheetGrid s = read_sheet(
        "<row r=\"1\"><c r=\"A1\"><f>SUM(A2:A3)</f><v>3</v></c><c r=\"B1\"><f t=\"shared\" si=\"0\"/><v>4</v></c>"
        "<c r=\"C1\" t=\"str\"><f>\"a\"&amp;\"bc\"</f><v>abc</v></c><c r=\"D1\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c></row>",
        "<sheetViews><sheetView><pane state=\"split\" topLeftCell=\"C3\"/></sheetView></sheetViews>"
        "<cols><col min=\"2\" max=\"4\" hidden=\"1\"/><col min=\"6\" hidden=\"true\"/><col min=\"9\" max=\"8\" hidden=\"1\"/>"
        "<col min=\"16000\" max=\"99999999\" hidden=\"1\"/></cols>");
    // The pane has a top left cell, but its state is "split", and a split pane is not reported as
    // frozen.
    EXPECT_EQ(s.freeze_panes(), std::nullopt);
    // Columns 2 to 4 give three, a missing max makes the range just column 6, and 9 to 8 is
    // reversed and gives none. The last range ends at 16384 instead of 99999999, so it adds 16384
    // - 16000 + 1 = 385. Without the clamp the list would hold almost a hundred million entries.
    EXPECT_EQ(s.hidden_columns().size(), 3u + 1u + 385u);  // the last range is clamped to the worksheet
    EXPECT_EQ(s.hidden_columns().back(), MAX_WORKSHEET_COLUMNS);
    EXPECT_EQ(s.cell(1, 1)->cached_value(), WorkbookScalar(std::int64_t{3}));
    // A shared formula that only refers to its group has no text of its own. The cell still counts
    // as a formula cell, with the equals sign alone as its formula.
    EXPECT_EQ(s.cell(1, 2)->formula(), QStringLiteral("="));
    EXPECT_EQ(s.cell(1, 3)->cached_value(), WorkbookScalar(QStringLiteral("abc")));
    EXPECT_EQ(s.cell(1, 4)->cached_value(), WorkbookScalar(QStringLiteral("#DIV/0!")));
    // The file marks this cell as an error, but a formula takes precedence and the type becomes
    // "f". The stored type still decides how the cached result is read, here as the text #DIV/0!.
    EXPECT_EQ(s.cell(1, 4)->data_type(), "f");
}

TEST_F(FastReaderEdgeCases, WorkbookLevelRules)
{
    MiniWorkbook book;
    book.sheets_xml["sheet1.xml"] = worksheet_xml("");
    book.sheets_xml["sheet2.xml"] = worksheet_xml("");
    // The first entry names a relationship that does not exist and is skipped; the
    // active tab (2) still names the second worksheet read.
    book.sheets_entries =
        "<sheet name=\"Gone\" r:id=\"rId9\"/><sheet r:id=\"rId1\" state=\"veryHidden\"/><sheet name=\"Two\" r:id=\"rId2\"/>";
    book.workbook_extra = "<workbookPr date1904=\"TRUE\"/>";
    book.workbook_tail =
        "<bookViews><workbookView activeTab=\"2\"/></bookViews>"
        "<definedNames><definedName name=\"b\">x</definedName><definedName name=\"\">y</definedName>"
        "<definedName name=\"b\" localSheetId=\"0\">z</definedName><definedName name=\"A\">w</definedName></definedNames>";
    const WorkbookGrid grid = read(book);
    ASSERT_EQ(grid.sheets.size(), 2u);
    // A sheet entry without a name is given its relationship id as its name.
    EXPECT_EQ(grid.sheets[0].name(), "rId1");
    EXPECT_EQ(grid.sheets[0].state(), "veryHidden");
    // The tab number counts the entries as written, including the skipped one. Entry 2 is "Two",
    // which is the second sheet read and so has index 1. Using the 2 directly would point past the
    // end of the list.
    EXPECT_EQ(grid.active_sheet_index, 1);
    EXPECT_EQ(grid.date_epoch, "1904-01-01");  // "TRUE" is a truth value in any letter case
    // The empty name is dropped, while the repeated "b", once for the workbook and once for a
    // sheet, is kept twice.
    EXPECT_EQ(grid.defined_names, (QStringList{QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("b")}));

    // A tab number that is not whole makes the workbook unreadable, whereas a whole one that fits
    // no sheet, such as 7 below, falls back to the first sheet.
    book.workbook_tail = "<bookViews><workbookView activeTab=\"1.5\"/></bookViews>";
    EXPECT_TRUE(error_message<WorkbookGridError>([&] { read(book); }).startsWith(QStringLiteral("Could not read workbook 'edge.xlsx': ")));
    book.workbook_tail = "<bookViews><workbookView activeTab=\"7\"/></bookViews>";
    EXPECT_EQ(read(book).active_sheet_index, 0);
}

TEST_F(FastReaderEdgeCases, SharedStringsAndNumberFormats)
{
    MiniWorkbook book;
    // The texts of rich runs are joined, so item 0 is "abcd". The empty item must still take its
    // place in the table: if it were skipped, index 2 would no longer lead to the third item.
    book.shared_strings =
        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<si><r><t>ab</t></r><r><t>cd</t></r></si><si/><si><t xml:space=\"preserve\"> x </t><rPh><t>ph</t></rPh></si></sst>";
    // Cells refer to the entries of cellXfs by position, and those refer to formats by id. Style 0
    // leads to id 14, which is redefined above, and style 4 to id 10. Format 200 is declared
    // without a code.
    book.styles =
        "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<numFmts><numFmt numFmtId=\"14\" formatCode=\"dd/mm/yyyy\"/><numFmt numFmtId=\"200\"/></numFmts>"
        "<cellXfs><xf numFmtId=\"14\"/><xf numFmtId=\"11\"/><xf/><xf numFmtId=\"200\"/><xf numFmtId=\"10\"/></cellXfs>"
        "</styleSheet>";
    // The list holds five styles, 0 to 4. F1 names style 7 and H1 a style that is no number, and
    // neither may stop the read. H1 carries 45000 so that a fallback to style 0 would show up as a
    // date.
    book.sheets_xml["sheet1.xml"] = worksheet_xml(
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c><c r=\"C1\" t=\"s\"><v>2</v></c>"
        "<c r=\"D1\" s=\"1\"><v>1</v></c><c r=\"E1\" s=\"4\"><v>0.5</v></c><c r=\"F1\" s=\"7\"><v>1</v></c>"
        "<c r=\"G1\" s=\"0\"><v>45000</v></c><c r=\"H1\" s=\"x\"><v>45000</v></c></row>");
    const SheetGrid s = read(book).sheets.at(0);
    EXPECT_EQ(s.cell(1, 1)->raw_value(), WorkbookScalar(QStringLiteral("abcd")));
    EXPECT_EQ(s.cell(1, 2)->raw_value(), WorkbookScalar(QString()));
    EXPECT_EQ(s.cell(1, 3)->raw_value(), WorkbookScalar(QStringLiteral(" x ")));  // the phonetic run left out
    EXPECT_EQ(s.cell(1, 4)->number_format(), "General");
    EXPECT_EQ(s.cell(1, 5)->number_format(), "0.00%");
    // A style the list does not hold is General, not the first style (a date here).
    EXPECT_EQ(s.cell(1, 6)->number_format(), "General");
    EXPECT_EQ(s.cell(1, 8)->number_format(), "General");
    EXPECT_EQ(s.cell(1, 8)->raw_value(), WorkbookScalar(std::int64_t{45000}));
    EXPECT_EQ(s.warnings().size(), 2);
    // The redefined code still counts as a date format, so 45000 in this cell becomes a date,
    // while the same number in H1 stays an integer.
    EXPECT_EQ(s.cell(1, 7)->number_format(), "dd/mm/yyyy");  // custom definition wins over built-in 14
    EXPECT_EQ(s.cell(1, 7)->raw_value(), WorkbookScalar(QDate(2023, 3, 15)));
}

TEST_F(FastReaderEdgeCases, DateOutsideTheCalendarKeepsItsNumber)
{
    MiniWorkbook book;
    book.styles =
        "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs></styleSheet>";
    book.sheets_xml["sheet1.xml"] = worksheet_xml(
        "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>1E10</v></c><c r=\"B1\" s=\"1\"><v>45000</v></c></row>");
    // One unreadable date does not make the workbook unreadable.
    const SheetGrid s = read(book).sheets.at(0);
    EXPECT_EQ(s.cell(1, 1)->raw_value(), WorkbookScalar(std::int64_t{10000000000}));
    // The cell has a date style, but is_date describes the value that was actually kept. Code that
    // relies on is_date then does not look for a date where a number is stored.
    EXPECT_FALSE(s.cell(1, 1)->is_date());
    EXPECT_EQ(s.cell(1, 2)->raw_value(), WorkbookScalar(QDate(2023, 3, 15)));
    EXPECT_TRUE(s.cell(1, 2)->is_date());
}

TEST_F(FastReaderEdgeCases, EmptyWorkbooksChartSheetsAndMissingTargets)
{
    MiniWorkbook none;
    const WorkbookGrid empty = read(none);
    EXPECT_TRUE(empty.sheets.empty());
    // The index is 0 although there is no sheet to go with it, so the list must be checked for
    // being empty before the index is used.
    EXPECT_EQ(empty.active_sheet_index, 0);

    MiniWorkbook chart;
    chart.sheets_xml["chart1.xml"] = "<chartsheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"/>";
    // Kept in a named variable because the reference on the next line points into it.
    const WorkbookGrid chart_grid = read(chart);
    const SheetGrid& sheet = chart_grid.sheets.at(0);
    EXPECT_EQ(sheet.max_row(), 1);
    EXPECT_EQ(sheet.max_column(), 1);
    EXPECT_TRUE(sheet.cells().empty());
    EXPECT_EQ(sheet.calculated_dimension(), "A1");

    // A relationship without a target names no part: with that sheet left out the
    // workbook holds none to read, so it is refused, naming the sheet and why.
    MiniWorkbook untargeted;
    // The only sheet uses the relationship without a target, so nothing readable is left. In
    // WorkbookLevelRules one unusable entry is merely skipped, because other sheets remain.
    untargeted.sheets_entries = "<sheet name=\"X\" r:id=\"rIdX\"/>";
    untargeted.extra_relationships = "<Relationship Id=\"rIdX\" Type=\"x\"/>";
    EXPECT_EQ(error_message<WorkbookGridError>([&] { read(untargeted); }),
              QStringLiteral("Could not read workbook 'edge.xlsx': No sheet of the workbook can be read: sheet 'X' has a "
                             "relationship ('rIdX') that names no part of the package; the file is damaged, so open the "
                             "file in a spreadsheet program and save it again as .xlsx"));
}

// Cells keep their values in a packed form: every kind of value, including the ones
// that do not pack (a date-time with an offset or outside the packed days), reads back
// unchanged, through copies and moves too.
TEST(WorkbookCellValues, EveryValueKindReadsBackThroughCopiesAndMoves)
{
    const QDate day(2024, 1, 2);
    // Besides ordinary values this lists the borders of each kind: both ends of the 64-bit
    // integers, the null date, the last microsecond of a day (24 * 3600 * 1000000 - 1 =
    // 86399999999), a negative time and a day before the start of the Julian count. A packed form
    // that cut bits or used one of these as a marker would return something else.
    const std::vector<WorkbookScalar> values = {
        std::monostate{},
        QStringLiteral("SiO2"),
        QString(),
        std::int64_t{0},
        std::numeric_limits<std::int64_t>::min(),
        std::numeric_limits<std::int64_t>::max(),
        -0.0,
        1.5e-300,
        true,
        false,
        day,
        QDate(),
        QDate(1, 1, 1),
        WorkbookDateTime{day, 37800000000LL, std::nullopt},
        WorkbookDateTime{day, 86399999999LL, std::nullopt},
        WorkbookDateTime{day, 37800000000LL, 3600},
        WorkbookDateTime{QDate(), 5, std::nullopt},
        WorkbookDateTime{day, -1, std::nullopt},
        WorkbookDateTime{QDate::fromJulianDay(-5), 0, std::nullopt},
        WorkbookTime{0},
        WorkbookTime{86399999999LL},
    };
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The values have no label, so the index is attached to each failure inside the loop.
        SCOPED_TRACE(i);
        const WorkbookCell plain = WorkbookCell::plain(3, 2, values[i], QStringLiteral("n"), QString(), 7, false);
        EXPECT_EQ(plain.raw_value(), values[i]);
        // A plain cell has no formula, so its effective value must be the raw value for every
        // kind.
        EXPECT_EQ(plain.effective_value(), values[i]);
        // A cell with rare fields keeps its value beside them.
        const WorkbookCell linked(WorkbookCellFields{.row = 3, .column = 2, .coordinate = QStringLiteral("B3"),
                                                     .raw_value = values[i], .data_type = QStringLiteral("n"),
                                                     .style_id = 70000, .hyperlink = QStringLiteral("https://x")});
        EXPECT_EQ(linked.raw_value(), values[i]);
        EXPECT_EQ(linked.style_id(), 70000);
        WorkbookCell copy = linked;
        // The copy is moved from here and assigned to again two lines below, so a cell must remain
        // assignable after a move.
        WorkbookCell moved = std::move(copy);
        EXPECT_EQ(moved, linked);
        copy = plain;
        EXPECT_EQ(copy.raw_value(), values[i]);
        // fields() takes the value out by a different path from raw_value(), so both are compared
        // with the original.
        EXPECT_EQ(copy.fields().raw_value, values[i]);
    }
    // A long-lived copy outlives its source.
    std::optional<WorkbookCell> source =
        WorkbookCell::plain(1, 1, QStringLiteral("kept"), QStringLiteral("s"), QString(), 0, false);
    // A separate object and not a reference, because reset() below destroys the source while the
    // text must stay readable.
    const WorkbookCell survivor = *source;
    source.reset();
    EXPECT_EQ(survivor.raw_value(), WorkbookScalar(QStringLiteral("kept")));
}

// Every use of one shared string reads its text, next to other kinds of cells, by
// both roads of the fast reader; an index outside the table stays an error.
TEST(WorkbookGridFast, SharedStringsUsedByManyCellsReadAlikeByBothRoads)
{
    QTemporaryDir dir;
    MiniWorkbook book;
    // The second text is written with an escape, so the expected "<0.01" also shows that entities
    // are resolved in the table.
    book.shared_strings =
        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>Sample</t></si>"
        "<si><t>&lt;0.01</t></si></sst>";
    std::string rows;
    // Four rows with four cells each: column B alternates between the two strings, column C puts a
    // number between the shared strings, and column D always names the second string.
    for (int r = 1; r <= 4; ++r) {
        // Appended piece by piece: one long chain of operator+ sets off a false
        // -Warray-bounds in GCC 12.
        const std::string n = std::to_string(r);
        rows.append("<row r=\"").append(n).append("\"><c r=\"A").append(n).append("\" t=\"s\"><v>0</v></c>");
        rows.append("<c r=\"B").append(n).append("\" t=\"s\"><v>").append(std::to_string(r % 2)).append("</v></c>");
        rows.append("<c r=\"C").append(n).append("\"><v>").append(n).append(".5</v></c>");
        // The index has a space in front of it on purpose: " 1" must be read as 1 by both roads.
        rows.append("<c r=\"D").append(n).append("\" t=\"s\"><v> 1</v></c></row>");
    }
    book.sheets_xml["sheet1.xml"] = worksheet_xml(rows);
    const QString path = write_mini_workbook(dir, QStringLiteral("shared.xlsx"), book);
    const WorkbookGrid fast = read_workbook_grid_fast(path);
    // Compares the complete grids, so any difference between the two roads in any field fails
    // here, beyond the values picked out below.
    EXPECT_EQ(fast, detail::read_workbook_grid_fast_expat(path));
    const SheetGrid& sheet = fast.sheets.at(0);
    ASSERT_EQ(sheet.cells().size(), 16u);
    for (int r = 1; r <= 4; ++r) {
        EXPECT_EQ(sheet.cell(r, 1)->raw_value(), WorkbookScalar(QStringLiteral("Sample")));
        // Odd rows use index 1 and even rows index 0, because r % 2 was written as the index.
        EXPECT_EQ(sheet.cell(r, 2)->raw_value(),
                  WorkbookScalar(r % 2 == 1 ? QStringLiteral("<0.01") : QStringLiteral("Sample")));
        EXPECT_EQ(sheet.cell(r, 2)->data_type(), QStringLiteral("s"));
        EXPECT_EQ(sheet.cell(r, 4)->raw_value(), WorkbookScalar(QStringLiteral("<0.01")));
        EXPECT_EQ(sheet.cell(r, 3)->raw_value(), WorkbookScalar(r + 0.5));
    }

    // The table holds two strings, so 1 is the last valid index and 2 is one too far. The valid
    // cell before it does not rescue the read.
    book.sheets_xml["sheet1.xml"] = worksheet_xml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c>"
                                                  "<c r=\"B1\" t=\"s\"><v>2</v></c></row>");
    const QString damaged = write_mini_workbook(dir, QStringLiteral("damaged.xlsx"), book);
    EXPECT_THROW(read_workbook_grid_fast(damaged), VaroniteError);
}

// A shared string longer than a cell holds has the rest of its item passed over by a
// search of its raw bytes for the item's end: wherever that end falls among the pieces
// the member is inflated in, whatever prefix its elements carry, and whatever the rest
// holds (a comment or a CDATA section is left to the parser's own road), the strings
// read are the same.
TEST(SharedStringsPassedOver, EveryItemReadsAlikeWhereverItsEndFalls)
{
    const std::string ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    // What remains of each long text: the first 32767 characters, the most a cell holds.
    const QString cut = QString(32767, u'a');
    struct Case {
        std::string what;
        std::string items;  // inside <sst>
        std::vector<QString> strings;
        std::int64_t raw_passes;  // items passed over by their raw bytes; -1: left to Expat's road
    };
    std::vector<Case> cases;
    // The end tag of the long item across the boundary of the first inflated piece
    // (262,144 bytes), at each split.
    const std::string head = "<sst xmlns=\"" + ns + "\">";
    // The lengths before the end tag add up to 262144 - k, so the tag starts k bytes before the
    // border. It is seven bytes long, spaces included: with k = 0 it lies wholly in the second
    // piece, with 7 wholly in the first, and from 1 to 6 it is split at each possible place. A
    // change to head or to the opening tags is followed automatically, because their sizes are
    // subtracted.
    for (int k = 0; k <= 7; ++k) {
        const std::size_t text = 262144 - head.size() - std::string("<si><t>").size() - std::string("</t>").size() - k;
        cases.push_back({"end tag split " + std::to_string(k), "<si><t>" + std::string(text, 'a') + "</t></si  ><si><t>next</t></si>",
                         {cut, QStringLiteral("next")}, 1});
    }
    // The limit is reached in the first run, so the second run belongs to the part passed over and
    // its text must not be added.
    cases.push_back({"runs", "<si><r><t>" + std::string(40000, 'a') + "</t></r><r><rPr><b/></rPr><t>bbb</t></r></si><si><t>next</t></si>",
                     {cut, QStringLiteral("next")}, 1});
    // Both texts exceed 32767 characters, so the search has to work again after it has resumed
    // normal parsing once, which gives two passes.
    cases.push_back({"two long items", "<si><t>" + std::string(40000, 'a') + "</t></si><si><r><t>" + std::string(33000, 'a')
                                           + "</t></r></si><si><t>next</t></si>",
                     {cut, cut, QStringLiteral("next")}, 2});
    cases.push_back({"a phonetic reading after the cut", "<si><t>" + std::string(40000, 'a') + "</t><rPh><t>PH</t></rPh></si><si><t>x</t></si>",
                     {cut, QStringLiteral("x")}, 1});
    // The comment contains an end tag and a whole false item. A search that stopped at the first
    // </si> would put WRONG into the table and shift every later index.
    cases.push_back({"a comment naming the end", "<si><t>" + std::string(40000, 'a') + "</t><!-- </si><si><t>WRONG</t></si> --></si><si><t>next</t></si>",
                     {cut, QStringLiteral("next")}, -1});
    cases.push_back({"a CDATA section naming the end", "<si><t>" + std::string(40000, 'a') + "<![CDATA[</si><si>]]></t></si><si><t>next</t></si>",
                     {cut, QStringLiteral("next")}, -1});
    // At exactly 32767 characters nothing is left over, so no item is passed over and the count is
    // 0.
    cases.push_back({"exactly what a cell holds", "<si><t>" + std::string(32767, 'a') + "</t></si><si><t>next</t></si>",
                     {cut, QStringLiteral("next")}, 0});
    QTemporaryDir dir;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The counter in the name gives each case its own file in the shared folder. The head must
        // come first in the part, because the split cases count their bytes from its beginning.
        const QString path = write_zip(dir, QStringLiteral("s%1.xlsx").arg(n++), {{"sst.xml", head + c.items + "</sst>"}});
        ZipPackage archive(path);
        // The counters keep growing from one read to the next, so they are taken right before and
        // after the call and only the difference is checked.
        const detail::PassedOver before = detail::passed_over();
        const std::vector<QString> strings = _fast_shared_strings(archive, QStringLiteral("sst.xml"), 100);
        EXPECT_EQ(strings, c.strings);
        const detail::PassedOver after = detail::passed_over();
        if (c.raw_passes >= 0) {
            // Comparing the strings alone would not show which road was taken, since both give the
            // same result. The counters prove that the raw search ran as often as expected and did
            // not give up.
            EXPECT_EQ(after.raw - before.raw, c.raw_passes);
            EXPECT_EQ(after.handed_over, before.handed_over);
        } else {
            EXPECT_EQ(after.handed_over, before.handed_over + 1);
        }
    }
    // The same with every element prefixed.
    const std::string prefixed = "<x:sst xmlns:x=\"" + ns + "\"><x:si><x:t>" + std::string(40000, 'a')
                                 + "</x:t></x:si><x:si><x:t>next</x:t></x:si></x:sst>";
    // With a prefix the item ends in </x:si>, so the search has to use the name as the document
    // writes it. Looking for a fixed </si> would miss the end.
    ZipPackage archive(write_zip(dir, QStringLiteral("prefixed.xlsx"), {{"sst.xml", prefixed}}));
    EXPECT_EQ(_fast_shared_strings(archive, QStringLiteral("sst.xml"), 100), (std::vector<QString>{cut, QStringLiteral("next")}));

    // A fault after the passed-over part is named where it stands in the part.
    const std::string broken = head + "<si><t>" + std::string(40000, 'a') + "</t></si>\n<si><t>x</si></sst>";
    ZipPackage damaged(write_zip(dir, QStringLiteral("broken.xlsx"), {{"sst.xml", broken}}));
    try {
        _fast_shared_strings(damaged, QStringLiteral("sst.xml"), 100);
        // Reached only if no exception was thrown. Without it a read that wrongly succeeds would
        // let the test pass.
        ADD_FAILURE() << "read";
    } catch (const InvalidValueError& error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("sst.xml is not well-formed XML")));
        EXPECT_TRUE(error.message().contains(QStringLiteral(": line 2, column "))) << error.message().toStdString();
    }
}

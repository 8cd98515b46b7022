#include "data_io/review/workbook_layout.h"
#include "data_io/readers/workbook_fast_reader.h"

#include "core/errors.h"
#include "core/number_text.h"
#include "qstring_printer.h"
#include "sheet_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using namespace varonite;
using namespace varonite::testing;

namespace {

const QString ROWS = QStringLiteral("samples_by_rows");
const QString COLUMNS = QStringLiteral("samples_by_columns");

QString fixture(const char* name)
{
    return QStringLiteral(VARONITE_FIXTURES_DIR "/workbooks/") + QString::fromUtf8(name);
}

// A table of `records` sample rows under one header row at row 1.
SheetBuilder table(const QStringList& headers, std::int64_t records)
{
    SheetBuilder b;
    for (qsizetype c = 0; c < headers.size(); ++c) b.set(1, c + 1, headers[c]);
    for (std::int64_t r = 0; r < records; ++r)
        for (qsizetype c = 0; c < headers.size(); ++c) {
            if (c == 0)
                b.set(r + 2, 1, QStringLiteral("R-%1").arg(r + 1));
            else
                b.set(r + 2, c + 1, 40.0 + static_cast<double>(r) + 0.5 * static_cast<double>(c));
        }
    return b;
}

}  // namespace

TEST(WorkbookLayoutAccess, BlankObservableValuesAndContent)
{
    const SheetGrid sheet = SheetBuilder()
                                .set(1, 1, text(" \t\u00a0"))
                                .set(1, 2, integer(0))
                                .set(1, 3, real(0.0))
                                .set(1, 4, false)
                                .formula(2, 1, QStringLiteral("=B1*2"))
                                .formula(2, 2, QStringLiteral("=B1*2"), real(4.5))
                                .build();
    EXPECT_TRUE(_is_blank(_observable_value(sheet.cell(1, 1))));
    EXPECT_TRUE(_is_blank(_observable_value(nullptr)));
    for (int column = 2; column <= 4; ++column)
        EXPECT_FALSE(_is_blank(_observable_value(sheet.cell(1, column)))) << column;
    // A formula without a stored result reads as its formula text; with one, as the result.
    EXPECT_EQ(_observable_value(sheet.cell(2, 1)), WorkbookScalar(QStringLiteral("=B1*2")));
    EXPECT_EQ(_observable_value(sheet.cell(2, 2)), WorkbookScalar(4.5));

    EXPECT_FALSE(_content_bounds(SheetBuilder().set(1, 1, text("   ")).build()).has_value());
    EXPECT_TRUE(_content_fields_by_axis(SheetBuilder().build(), ROWS).empty());
}

TEST(WorkbookLayoutAccess, ContentBoundsAndFieldsFollowOrientation)
{
    const SheetGrid sheet = SheetBuilder().set(2, 2, text("a")).set(7, 4, integer(3)).set(3, 2, integer(1)).build();
    EXPECT_EQ(_content_bounds(sheet), (ContentBounds{2, 7, 2, 4}));
    const SheetGrid with_c9 = SheetBuilder().set(2, 2, text("a")).set(7, 4, integer(3)).set(9, 3, integer(1)).build();
    EXPECT_EQ(_content_bounds(with_c9), (ContentBounds{2, 9, 2, 4}));

    const SheetGrid one = SheetBuilder().set(3, 2, integer(5)).build();
    EXPECT_EQ(_content_fields_by_axis(one, ROWS), (std::map<std::int64_t, std::vector<std::int64_t>>{{3, {2}}}));
    EXPECT_EQ(_content_fields_by_axis(one, COLUMNS), (std::map<std::int64_t, std::vector<std::int64_t>>{{2, {3}}}));
    EXPECT_EQ(_oriented_cell(one, ROWS, 2, 3), one.cell(3, 2));
    EXPECT_EQ(_oriented_cell(one, COLUMNS, 3, 2), one.cell(3, 2));
}

TEST(WorkbookLayoutAccess, HeaderPartsResolveMergedCells)
{
    const SheetGrid sheet = SheetBuilder()
                                .set(1, 1, text("Sample"))
                                .merge(QStringLiteral("A1:A2"))
                                .set(1, 3, text("Major elements"))
                                .merge(QStringLiteral("C1:E1"))
                                .set(2, 3, text("SiO2"))
                                .set(2, 4, text("TiO2"))
                                .set(1, 6, integer(87))
                                .set(2, 6, real(2.5))
                                .set(3, 6, true)
                                .set(1, 7, text("Cu"))
                                .set(2, 7, text(" Cu "))
                                .build();
    EXPECT_EQ(_header_parts(sheet, ROWS, 1, 1, 2), QStringList{QStringLiteral("Sample")});
    EXPECT_EQ(_header_parts(sheet, ROWS, 3, 1, 2), (QStringList{"Major elements", "SiO2"}));
    EXPECT_EQ(_header_parts(sheet, ROWS, 4, 1, 2), (QStringList{"Major elements", "TiO2"}));
    EXPECT_EQ(_header_parts(sheet, ROWS, 5, 1, 2), QStringList{QStringLiteral("Major elements")});
    EXPECT_EQ(_header_parts(sheet, ROWS, 6, 1, 3), (QStringList{"87", "2.5", "True"}));
    // A text repeated on two lines is taken once; a missing line adds nothing.
    EXPECT_EQ(_header_parts(sheet, ROWS, 7, 1, 3), QStringList{QStringLiteral("Cu")});
    EXPECT_TRUE(_header_parts(sheet, ROWS, 9, 1, 3).isEmpty());
}

TEST(WorkbookLayoutAccess, RecognitionAndStatistics)
{
    EXPECT_EQ(_recognized_headers({}), (std::pair<std::int64_t, bool>{0, false}));
    // The part nearest the data decides: chemistry below a sample header is chemistry.
    EXPECT_EQ(_recognized_headers({{"Sample", "SiO2"}, {"Remark"}, {}}), (std::pair<std::int64_t, bool>{1, false}));
    EXPECT_EQ(_recognized_headers({{"SiO2", "Sample"}, {"Notes", "Rb"}}), (std::pair<std::int64_t, bool>{2, true}));

    const SheetGrid sheet =
        SheetBuilder().set(2, 1, real(12.5)).set(2, 2, text("12.5")).set(3, 1, true).set(3, 2, text("  ")).build();
    EXPECT_EQ(_data_statistics(sheet, ROWS, {1, 2}, {}), (std::pair<double, double>{0.0, 0.0}));
    EXPECT_EQ(_data_statistics(sheet, ROWS, {1, 2, 3}, {2, 3}), (std::pair<double, double>{1.0 / 3.0, 3.0 / 6.0}));
    EXPECT_EQ(_data_statistics(sheet, ROWS, {4}, {2, 3}), (std::pair<double, double>{0.0, 0.0}));
}

// Only letters and digits make a header's key: a long run of anything else before an
// alias still leaves the alias, while a long text of letters is settled as no header.
TEST(WorkbookLayoutAccess, LongHeaderTextsAreJudgedByTheirKey)
{
    const QString padded = QString(500, u'-') + QStringLiteral(" SiO2 ") + QString(500, u' ');
    EXPECT_EQ(_detect_header(padded).chemistry.at(QStringLiteral("SiO2")), padded.trimmed());
    EXPECT_EQ(_detect_header(QString(200, u'a') + QStringLiteral("SiO2")), ColumnMap{});
    EXPECT_EQ(_detect_header(QString(200, u'a') + QString::fromUtf16(u"\u00e9SiO2")), ColumnMap{});
}

TEST(WorkbookLayoutDetection, LimitsAreCheckedFirst)
{
    const SheetGrid sheet = SheetBuilder().build();
    struct Case {
        LayoutLimits limits;
        const char* message;
    };
    const Case cases[] = {
        {{.max_header_depth = 0}, "max_header_depth must be between 1 and 3."},
        {{.max_header_depth = 4}, "max_header_depth must be between 1 and 3."},
        {{.header_scan_limit = 0}, "Scan and preview limits must be positive."},
        {{.preview_record_limit = 0}, "Scan and preview limits must be positive."},
    };
    for (const Case& c : cases) {
        try {
            detect_layout_candidates(sheet, c.limits);
            ADD_FAILURE() << c.message;
        } catch (const InvalidValueError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
    }
}

TEST(WorkbookLayoutDetection, SheetsWithoutTable)
{
    const LayoutAnalysis blank = detect_layout_candidates(SheetBuilder().set(1, 1, text(" ")).build());
    EXPECT_TRUE(blank.candidates.empty());
    EXPECT_EQ(blank.best(), nullptr);
    EXPECT_EQ(blank.confidence, 0.0);
    EXPECT_FALSE(blank.ambiguous);
    EXPECT_EQ(blank.diagnostics, QStringList{QStringLiteral("Worksheet contains no observable values.")});

    for (const SheetGrid& sheet : {SheetBuilder().set(4, 4, integer(1)).build(),
                                   SheetBuilder().row(1, 1, {integer(1), integer(2), integer(3)}).build(),
                                   SheetBuilder().set(1, 1, integer(1)).set(2, 1, integer(2)).build()}) {
        const LayoutAnalysis a = detect_layout_candidates(sheet);
        EXPECT_TRUE(a.candidates.empty());
        EXPECT_FALSE(a.ambiguous);
        EXPECT_EQ(a.diagnostics, QStringList{QStringLiteral("No candidate contains both fields and data records.")});
    }
}

TEST(WorkbookLayoutDetection, TwoByTwoBlockGivesOneCandidatePerOrientation)
{
    const SheetGrid sheet = SheetBuilder().row(3, 3, {integer(1), integer(2)}).row(4, 3, {integer(3), integer(4)}).build();
    const LayoutAnalysis a = detect_layout_candidates(sheet);
    ASSERT_EQ(a.candidates.size(), 2u);
    // Equal in every key: generation order keeps samples in rows first.
    EXPECT_EQ(a.candidates[0].orientation, ROWS);
    EXPECT_EQ(a.candidates[1].orientation, COLUMNS);
    for (const LayoutCandidate& c : a.candidates) {
        EXPECT_EQ(c.header_start, 3);
        EXPECT_EQ(c.header_depth, 1);
        EXPECT_EQ(c.data_start, 4);
        EXPECT_EQ(c.record_positions, std::vector<std::int64_t>{4});
        EXPECT_EQ(c.field_positions, (std::vector<std::int64_t>{3, 4}));
        EXPECT_EQ(c.score, a.candidates[0].score);
    }
    // Nothing recognised: always ambiguous, both diagnostics, the ambiguity first.
    EXPECT_TRUE(a.ambiguous);
    EXPECT_EQ(a.diagnostics, (QStringList{"Layout inference is ambiguous and requires explicit confirmation.",
                                          "No known scientific or metadata headers were recognized."}));
}

TEST(WorkbookLayoutDetection, CloseRunnerUpOfTheOtherOrientationIsAmbiguous)
{
    // Reads the same either way: headers recognised in both orientations, equal scores.
    const SheetGrid sheet =
        SheetBuilder().row(1, 1, {text("Sample"), text("SiO2")}).row(2, 1, {text("MgO"), real(1.0)}).build();
    const LayoutAnalysis a = detect_layout_candidates(sheet);
    ASSERT_EQ(a.candidates.size(), 2u);
    EXPECT_EQ(a.candidates[0].orientation, ROWS);
    EXPECT_EQ(a.candidates[0].score, 51.35);
    EXPECT_EQ(a.candidates[1].score, 51.35);
    EXPECT_EQ(a.candidates[0].confidence, 0.79);
    // 0.553 is not below 0.55: the other orientation's close score is what makes it ambiguous.
    EXPECT_EQ(a.confidence, 0.553);
    EXPECT_TRUE(a.ambiguous);
    EXPECT_EQ(a.diagnostics, QStringList{QStringLiteral("Layout inference is ambiguous and requires explicit confirmation.")});
}

TEST(WorkbookLayoutDetection, WorkedExampleScores)
{
    // Ten columns, eight recognised (one the sample identifier), 90% numeric, 30 rows.
    const QStringList headers{"Sample", "SiO2", "TiO2", "Al2O3", "FeO", "MgO", "CaO", "Na2O", "Remark", "Comment"};
    const LayoutAnalysis a = detect_layout_candidates(table(headers, 30).build());
    ASSERT_GE(a.candidates.size(), 2u);
    const LayoutCandidate& best = a.candidates[0];
    EXPECT_EQ(best.orientation, ROWS);
    EXPECT_EQ(best.header_start, 1);
    EXPECT_EQ(best.header_depth, 1);
    EXPECT_EQ(best.score, 131.8);
    EXPECT_EQ(best.confidence, 1.0);
    EXPECT_EQ(best.recognized_field_count, 8);
    EXPECT_TRUE(best.has_sample_identifier);
    EXPECT_EQ(best.numeric_data_ratio, 0.9);
    EXPECT_EQ(best.data_density, 1.0);
    EXPECT_EQ(best.record_count(), 30);
    EXPECT_EQ(best.evidence, (QStringList{"8 recognized header(s)", "90% numeric populated cells", "100% data density",
                                          "30 data record(s)"}));
    EXPECT_EQ(best.composed_headers().front(), QStringLiteral("Sample"));

    const LayoutCandidate& runner_up = a.candidates[1];
    EXPECT_EQ(runner_up.orientation, ROWS);
    EXPECT_EQ(runner_up.header_depth, 2);
    EXPECT_EQ(runner_up.score, 131.2);
    EXPECT_EQ(runner_up.header_parts.front(), (QStringList{"Sample", "R-1"}));
    EXPECT_EQ(a.confidence, 0.701);
    EXPECT_FALSE(a.ambiguous);
    EXPECT_TRUE(a.diagnostics.isEmpty());
}

TEST(WorkbookLayoutDetection, OnlyTheFirstRecordsAreMeasured)
{
    // 40 records: after the 25th every data cell is text, which the measurements never see.
    SheetBuilder b = table({"Sample", "SiO2", "MgO"}, 40);
    for (std::int64_t r = 27; r <= 41; ++r) {
        // "n.d." would read as Nd; "?" is a text no header matches.
        b.set(r, 2, text("?"));
        b.set(r, 3, text("?"));
    }
    const LayoutCandidate best = detect_layout_candidates(b.build()).candidates.front();
    EXPECT_EQ(best.record_count(), 40);
    EXPECT_EQ(best.numeric_data_ratio, round_to_decimals(50.0 / 75.0, 3));
    EXPECT_EQ(best.evidence.back(), QStringLiteral("40 data record(s)"));
    // Record count term capped at 20 records, field term at 12 fields.
    EXPECT_EQ(best.score, round_to_decimals(12.0 * 3 + 10.0 + 7.0 + 7.0 * (50.0 / 75.0) + 6.0 + 0.35 * 3 + 0.15 * 20, 3));
}

TEST(WorkbookLayoutDetection, HeaderStartsAndFieldsFollowContent)
{
    // Content from C5: row 5 and column C are the first starts tried, without penalty.
    SheetBuilder b;
    b.row(5, 3, {text("Sample"), text("SiO2")});
    b.row(6, 3, {text("X-1"), real(50.5)});
    b.row(8, 3, {text("X-2"), real(51.5)});
    const LayoutAnalysis a = detect_layout_candidates(b.build());
    const LayoutCandidate& best = a.candidates.front();
    EXPECT_EQ(best.orientation, ROWS);
    EXPECT_EQ(best.header_start, 5);
    // The blank row 7 is never a record.
    EXPECT_EQ(best.record_positions, (std::vector<std::int64_t>{6, 8}));
    bool columns_start_at_c = false;
    for (const LayoutCandidate& c : a.candidates) {
        if (c.orientation != COLUMNS) continue;
        EXPECT_GE(c.header_start, 3);
        if (c.header_start == 3) columns_start_at_c = true;
    }
    EXPECT_TRUE(columns_start_at_c);

    // A blank line between header and data: depth 1 and depth 2 over the blank line.
    SheetBuilder gap;
    gap.row(1, 1, {text("Sample"), text("SiO2")});
    gap.row(3, 1, {text("X-1"), real(50.5)});
    gap.row(4, 1, {text("X-2"), real(51.5)});
    const LayoutAnalysis g = detect_layout_candidates(gap.build());
    const LayoutCandidate* depth1 = nullptr;
    const LayoutCandidate* depth2 = nullptr;
    for (const LayoutCandidate& c : g.candidates)
        if (c.orientation == ROWS && c.header_start == 1 && c.header_depth <= 2)
            (c.header_depth == 1 ? depth1 : depth2) = &c;
    ASSERT_TRUE(depth1 && depth2);
    EXPECT_EQ(depth1->record_positions, depth2->record_positions);
    EXPECT_EQ(depth1->field_positions, depth2->field_positions);
    EXPECT_NEAR(depth1->score - depth2->score, 0.6, 1e-9);

    // A title in a column the table does not use counts only for starts at or above it.
    SheetBuilder titled = table({"Sample", "SiO2"}, 3);
    titled.set(1, 4, text("Survey 2024"));
    for (const LayoutCandidate& c : detect_layout_candidates(titled.build()).candidates) {
        if (c.orientation != ROWS) continue;
        const bool has_title_column = c.field_positions.back() == 4;
        EXPECT_EQ(has_title_column, c.header_start == 1) << c.header_start;
    }
}

TEST(WorkbookLayoutDetection, ScanLimitBoundsHeaderStarts)
{
    SheetBuilder b = table({"Sample", "SiO2", "MgO"}, 30);
    const SheetGrid sheet = b.build();
    for (const LayoutCandidate& c : detect_layout_candidates(sheet, {.header_scan_limit = 1}).candidates)
        EXPECT_EQ(c.header_start, 1);
    const LayoutAnalysis all = detect_layout_candidates(sheet);
    std::int64_t rows = 0;
    for (const LayoutCandidate& c : all.candidates) {
        if (c.orientation == ROWS) ++rows;
        EXPECT_LE(c.header_start, 15);
    }
    EXPECT_EQ(rows, 45);
    EXPECT_LE(all.candidates.size(), 90u);
}

TEST(WorkbookLayoutDetection, FixtureWorkbooksInBothOrientations)
{
    struct Case {
        const char* name;
        double rows_score;         // the formula in C4 has a stored result only in LibreOffice's file
        double rows_runner_score;  // depth 3, one record less
        const char* numeric_evidence;
    };
    const Case cases[] = {
        {"layouts_openpyxl.xlsx", 126.612, 125.717, "69% numeric populated cells"},
        {"layouts_libreoffice.xlsx", 126.831, 126.008, "72% numeric populated cells"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const WorkbookGrid grid = read_workbook_grid_fast(fixture(k.name));
        const LayoutAnalysis rows = detect_layout_candidates(*grid.sheet(QStringLiteral("Rows")));
        const LayoutCandidate& r = rows.candidates.front();
        EXPECT_EQ(r.score, k.rows_score);
        EXPECT_EQ(r.confidence, 1.0);
        EXPECT_EQ(r.evidence, (QStringList{"8 recognized header(s)", k.numeric_evidence, "100% data density",
                                           "4 data record(s)"}));
        EXPECT_EQ(rows.candidates[1].score, k.rows_runner_score);
        EXPECT_EQ(rows.candidates[1].header_depth, 3);
        EXPECT_EQ(rows.candidates.size(), 30u);
        EXPECT_EQ(rows.confidence, 0.702);
        EXPECT_EQ(r.orientation, ROWS);
        EXPECT_EQ(r.header_start, 1);
        EXPECT_EQ(r.header_depth, 2);
        EXPECT_EQ(r.record_positions, (std::vector<std::int64_t>{3, 4, 5, 6}));
        EXPECT_EQ(r.field_positions, (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6, 7, 8}));
        EXPECT_EQ(r.composed_headers(),
                  (QStringList{"Sample", "Major elements (wt%) | SiO2", "Major elements (wt%) | TiO2",
                               "Major elements (wt%) | Al2O3", "Trace elements (ppm) | Rb",
                               "Trace elements (ppm) | Sr", "MgO", "Lithology"}));
        EXPECT_EQ(r.recognized_field_count, 8);
        EXPECT_TRUE(r.has_sample_identifier);
        EXPECT_FALSE(rows.ambiguous);

        const LayoutAnalysis columns = detect_layout_candidates(*grid.sheet(QStringLiteral("Columns")));
        const LayoutCandidate& c = columns.candidates.front();
        EXPECT_EQ(c.orientation, COLUMNS);
        EXPECT_EQ(c.header_start, 1);
        EXPECT_EQ(c.header_depth, 2);
        EXPECT_EQ(c.data_start, 3);
        EXPECT_EQ(c.record_positions, (std::vector<std::int64_t>{3, 4, 5}));
        EXPECT_EQ(c.composed_headers(), (QStringList{"Sample", "SiO2 | wt%", "Al2O3 | wt%", "Zr | ppm", "Nb | ppm"}));
        // The units column completes the header: 1.6 more than the second line's
        // depth would give.
        EXPECT_EQ(c.score, 91.333);
        EXPECT_EQ(c.numeric_data_ratio, 0.733);
        EXPECT_EQ(columns.candidates[1].header_depth, 1);
        EXPECT_EQ(columns.candidates[1].score, 89.103);
        EXPECT_EQ(columns.confidence, 0.707);
        EXPECT_FALSE(columns.ambiguous);
    }
}

// Candidates read their header parts from a table shared by the whole reading, made into
// texts only when read: every entry must equal what the one header rule reads, in both
// orientations, with merged headers, numbers, dates and truth values on header lines,
// and after the worksheet the detection read has gone.
TEST(WorkbookLayoutDetection, SharedHeaderPartsMatchTheHeaderRule)
{
    std::optional<LayoutAnalysis> analysis;
    std::vector<std::vector<QStringList>> expected;
    std::vector<std::pair<std::int64_t, bool>> expected_recognition;
    {
        SheetBuilder b;
        b.set(1, 1, text("Sample")).merge(QStringLiteral("A1:A2"));
        b.set(1, 2, text("Major elements")).merge(QStringLiteral("B1:C1"));
        b.set(2, 2, text("SiO2")).set(2, 3, text(" TiO2 "));
        b.set(1, 4, integer(87)).set(2, 4, real(2.5)).set(1, 5, true).set(2, 5, QDate(2024, 3, 1));
        for (int r = 3; r <= 8; ++r) {
            b.set(r, 1, QStringLiteral("R-%1").arg(r));
            for (int c = 2; c <= 5; ++c) b.set(r, c, 10.0 * r + c);
        }
        const SheetGrid sheet = b.build();
        analysis = detect_layout_candidates(sheet);
        for (const LayoutCandidate& c : analysis->candidates) {
            std::vector<QStringList> parts;
            for (std::int64_t field : c.field_positions)
                parts.push_back(_header_parts(sheet, c.orientation, field, c.header_start, c.header_depth));
            expected_recognition.push_back(_recognized_headers(parts));
            expected.push_back(std::move(parts));
        }
    }
    ASSERT_FALSE(analysis->candidates.empty());
    bool saw_columns = false;
    for (std::size_t i = 0; i < analysis->candidates.size(); ++i) {
        const LayoutCandidate& c = analysis->candidates[i];
        saw_columns = saw_columns || c.orientation == COLUMNS;
        EXPECT_EQ(c.header_parts.to_vector(), expected[i]) << c.orientation.toStdString() << ' ' << c.header_start;
        EXPECT_EQ(c.header_parts, expected[i]);
        EXPECT_EQ((std::pair<std::int64_t, bool>{c.recognized_field_count, c.has_sample_identifier}),
                  expected_recognition[i]);
    }
    EXPECT_TRUE(saw_columns);
    const auto two_lines = std::find_if(analysis->candidates.begin(), analysis->candidates.end(),
                                        [](const LayoutCandidate& c) {
                                            return c.orientation == ROWS && c.header_start == 1 && c.header_depth == 2;
                                        });
    ASSERT_NE(two_lines, analysis->candidates.end());
    EXPECT_EQ(two_lines->composed_headers(),
              (QStringList{"Sample", "Major elements | SiO2", "Major elements | TiO2", "87 | 2.5", "True | 2024-03-01"}));
}

// A small table whose first record holds a missing value ("n.d.", the key of Nd, or
// "bdl", "<0.01", or nothing) keeps that record: it is no second header line, however
// much cleaner the records below it read. A units line under the header still is one.
TEST(WorkbookLayoutDetection, AFirstRecordOfMissingValuesIsNoHeaderLine)
{
    struct Case {
        const char* what;
        WorkbookScalar first_nd;  // the first record's Nd cell; none leaves it empty
        WorkbookScalar first_mgo;
    };
    const std::vector<Case> cases{
        {"n.d. under Nd", text("n.d."), real(2.5)},
        {"N.D. under Nd", text("N.D."), real(2.5)},
        {"bdl under Nd", text("bdl"), real(2.5)},
        {"a limit under Nd", text("<0.01"), real(2.5)},
        {"an empty Nd cell", WorkbookScalar(), real(2.5)},
        {"n.d. and an empty cell", text("n.d."), WorkbookScalar()},
    };
    for (const Case& c : cases) {
        for (std::int64_t records = 1; records <= 6; ++records) {
            SCOPED_TRACE(std::string(c.what) + ", records " + std::to_string(records));
            SheetBuilder b;
            b.row(1, 1, {text("Sample"), text("SiO2"), text("Nd"), text("MgO")});
            b.row(2, 1, {text("S1"), real(50.0), c.first_nd, c.first_mgo});
            for (std::int64_t r = 3; r <= records + 1; ++r)
                b.row(r, 1, {WorkbookScalar(QStringLiteral("S%1").arg(r - 1)), real(50.0 + r), real(10.0 + r), real(3.0)});
            const LayoutAnalysis a = detect_layout_candidates(b.build());
            ASSERT_FALSE(a.candidates.empty());
            const LayoutCandidate& best = a.candidates.front();
            EXPECT_EQ(best.orientation, ROWS);
            EXPECT_EQ(best.header_start, 1);
            EXPECT_EQ(best.header_depth, 1);
            EXPECT_EQ(best.record_count(), records);
            EXPECT_EQ(best.recognized_field_count, 4);
            // No candidate from the header on takes the first record into its header.
            for (const LayoutCandidate& candidate : a.candidates) {
                if (candidate.orientation == ROWS && candidate.header_start == 1) {
                    EXPECT_EQ(candidate.header_depth, 1);
                }
            }
        }
    }

    // A units line keeps its place as the header's second line, an empty unit under
    // the sample's header included.
    SheetBuilder units;
    units.row(1, 1, {text("Sample"), text("SiO2"), text("Nd"), text("MgO")});
    units.row(2, 1, {WorkbookScalar(), text("wt%"), text("ppm"), text("wt%")});
    units.row(3, 1, {text("S1"), real(50.0), real(12.0), real(2.5)});
    const LayoutCandidate best = detect_layout_candidates(units.build()).candidates.front();
    EXPECT_EQ(best.header_depth, 2);
    EXPECT_EQ(best.record_count(), 1);
}

// A missing value below a recognised header is no header evidence: "n.d." under an
// unknown header text recognises nothing, so the deeper candidate gains no field.
TEST(WorkbookLayoutDetection, AMissingValueIsNoHeaderEvidenceBelowAKnownHeader)
{
    SheetBuilder b;
    b.row(1, 1, {text("Sample"), text("SiO2"), text("Nd")});
    b.row(2, 1, {text("S1"), real(50.0), text("n.d.")});
    b.row(3, 1, {text("S2"), real(51.0), real(12.0)});
    const LayoutAnalysis a = detect_layout_candidates(b.build());
    for (const LayoutCandidate& candidate : a.candidates) {
        if (candidate.orientation == ROWS && candidate.header_start == 1) {
            EXPECT_EQ(candidate.header_depth, 1) << "a first record taken for a header line";
        }
    }
    // Even as a first header line, a mark written with its signs names nothing: only
    // "Sample" is known there.
    EXPECT_EQ(_recognized_headers(HeaderPartList({QStringList{"n.d."}, QStringList{"Sample"}})).first, 1);

    // Sample names that read like "n.d." down the column under "Sample" are samples,
    // not thirty headers of Nd in a sheet of samples in columns.
    SheetBuilder names;
    names.row(1, 1, {text("Sample"), text("SiO2")});
    const QStringList spellings{"n.d.", "N.D.", "(n.d.)", "n-d", "n_d", "nd."};
    for (std::int64_t r = 2; r <= 31; ++r)
        names.row(r, 1, {WorkbookScalar(spellings[(r - 2) % spellings.size()]), real(50.0 + r)});
    const LayoutCandidate best = detect_layout_candidates(names.build()).candidates.front();
    EXPECT_EQ(best.orientation, ROWS);
    EXPECT_EQ(best.header_depth, 1);
    EXPECT_EQ(best.record_count(), 30);
}

// Element symbols among the values of a text column, or the oxide names of a side table
// beside the main one, are records: taking the lines that hold them for header lines
// gave two fields the same header and the import was refused.
TEST(WorkbookLayoutDetection, ElementSymbolsAmongTextDataAreNoHeaderLine)
{
    // A column of geology codes, some of which spell "P", beside a phosphorus column.
    SheetBuilder codes;
    const QStringList elements{"Ca", "Mg", "Na", "K", "Fe", "Si", "Al", "S", "P", "Li", "Sr", "Ba"};
    codes.row(1, 1, {text("localization"), text("geology")});
    for (qsizetype c = 0; c < elements.size(); ++c) codes.set(1, c + 3, WorkbookScalar(elements[c]));
    const QStringList geology{"Sandstones", "P", "P", "Plc", "Plc", "SW", "P", "Kilindini"};
    for (qsizetype r = 0; r < geology.size(); ++r) {
        codes.row(r + 2, 1, {WorkbookScalar(QStringLiteral("Site %1").arg(r + 1)), WorkbookScalar(geology[r])});
        for (qsizetype c = 0; c < elements.size(); ++c)
            codes.set(r + 2, c + 3, real(20.0 / static_cast<double>(c + 1) + 0.1 * static_cast<double>(r)));
    }

    // A main table (samples in rows, with summary lines under it) and, one empty column
    // to its right, the same analyses transposed: oxide names down its first column.
    SheetBuilder side;
    const QStringList oxides{"SiO2", "Al2O3", "Na2O", "K2O", "CaO", "FeO", "MgO", "TiO2", "A_CNK", "A_NK"};
    side.set(1, 2, text("Expt"));
    for (qsizetype c = 0; c < oxides.size(); ++c) side.set(1, c + 3, WorkbookScalar(oxides[c]));
    const std::int64_t side_column = oxides.size() + 4;
    side.set(1, side_column, text("Expt"));
    const std::int64_t samples = 12;
    for (std::int64_t s = 0; s < samples; ++s) {
        const QString name = QStringLiteral("SpDis_%1").arg(s + 10);
        side.set(s + 2, 1, WorkbookScalar(s + 1));
        side.set(s + 2, 2, WorkbookScalar(name));
        side.set(1, side_column + 1 + s, WorkbookScalar(name));
        for (qsizetype c = 0; c < oxides.size(); ++c) {
            const double value = 70.0 / static_cast<double>(c + 1) + 0.1 * static_cast<double>(s);
            side.set(s + 2, c + 3, real(value));
            side.set(c + 2, side_column + 1 + s, real(value));
        }
    }
    for (qsizetype c = 0; c < oxides.size(); ++c) side.set(c + 2, side_column, WorkbookScalar(oxides[c]));
    const QStringList summary{"Avg.", "Min.", "Max."};
    for (qsizetype r = 0; r < summary.size(); ++r) {
        side.set(samples + 2 + r, 2, WorkbookScalar(summary[r]));
        for (qsizetype c = 0; c < oxides.size(); ++c) side.set(samples + 2 + r, c + 3, real(60.0 + c));
    }

    struct Case {
        const char* what;
        SheetGrid sheet;
        std::int64_t records;
    };
    const std::vector<Case> cases{{"geology codes", codes.build(), 8},
                                  {"side table", side.build(), samples + 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LayoutAnalysis a = detect_layout_candidates(c.sheet);
        ASSERT_FALSE(a.candidates.empty());
        const LayoutCandidate& best = a.candidates.front();
        EXPECT_EQ(best.orientation, ROWS);
        EXPECT_EQ(best.header_start, 1);
        EXPECT_EQ(best.header_depth, 1);
        EXPECT_EQ(best.record_count(), c.records);
        for (const QString& header : best.composed_headers()) EXPECT_FALSE(header.contains(u'|')) << header.toStdString();
    }
}

// A header row of variables written with their phase ("SiO2_Liq") or a trailing method
// names them as the detector reads them: the reading in rows counts every one, and comes
// before a turned reading of the run names down the first column ("B1", "K2"); the
// turned readings stay on offer after the readings under that header row.
TEST(WorkbookLayoutDetection, VariablesWrittenWithAPhaseOrMethodAreRecognisedAcross)
{
    const QStringList headers{"exp. identifier", "T_K", "logfO2", "SiO2_Liq", "TiO2_Liq", "Al2O3_Liq",
                              "MgO_Liq", "Na2O(wt%)[EMP]", "K2O_Liq"};
    const QStringList runs{"B1", "K2", "C3", "S4", "B5", "K6", "C7", "S8", "B9", "K10", "C11", "S12"};
    for (const qsizetype count : {qsizetype(4), runs.size()}) {
        SCOPED_TRACE(count);
        SheetBuilder b;
        for (qsizetype c = 0; c < headers.size(); ++c) b.set(1, c + 1, headers[c]);
        for (qsizetype r = 0; r < count; ++r) {
            b.set(r + 2, 1, runs[r]);
            for (qsizetype c = 1; c < headers.size(); ++c)
                b.set(r + 2, c + 1, real(10.0 * static_cast<double>(c) + 0.1 * static_cast<double>(r)));
        }
        const LayoutAnalysis a = detect_layout_candidates(b.build());
        ASSERT_FALSE(a.candidates.empty());
        const LayoutCandidate& best = a.candidates.front();
        EXPECT_EQ(best.orientation, ROWS);
        EXPECT_EQ(best.header_start, 1);
        EXPECT_EQ(best.header_depth, 1);
        EXPECT_EQ(best.recognized_field_count, 6);
        EXPECT_FALSE(a.ambiguous) << a.confidence;
        const auto first_turned = std::find_if(a.candidates.begin(), a.candidates.end(),
                                               [](const LayoutCandidate& c) { return c.orientation == COLUMNS; });
        ASSERT_NE(first_turned, a.candidates.end());
        EXPECT_TRUE(std::none_of(first_turned, a.candidates.end(), [](const LayoutCandidate& c) {
            return c.orientation == ROWS && c.header_start == 1;
        }));
    }
}

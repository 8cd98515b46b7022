// Options are filled with designated initializers that name only what a case needs.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include "data_io/entry/geochem_import.h"

#include "core/errors.h"
#include "core/interface_text.h"
#include "data_io/builder/cell_table.h"
#include "data_io/builder/row_rules.h"
#include "data_io/numbers/decimal_sign.h"
#include "data_io/rows/csv_grid.h"
#include "data_io/rows/sample_naming.h"
#include "data_io/readers/package_reader.h"
#include "data_io/readers/workbook_grid.h"
#include "package_builder.h"
#include "qstring_printer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>

using namespace varonite;
using varonite::testing::MiniWorkbook;
using varonite::testing::worksheet_xml;
using varonite::testing::write_mini_workbook;

namespace {

QString csv_fixture(const char* name) { return QStringLiteral(VARONITE_FIXTURES_DIR "/csv/") + QString::fromUtf8(name); }
QString workbook_fixture(const char* name)
{
    return QStringLiteral(VARONITE_FIXTURES_DIR "/workbooks/") + QString::fromUtf8(name);
}

QStringList Q(std::initializer_list<const char16_t*> items)
{
    QStringList out;
    for (const char16_t* item : items) out.append(QString::fromUtf16(item));
    return out;
}

// Rows from a header and records of texts (each row keyed by the header).
HeaderKeyedRows table(const QStringList& header, const std::vector<QStringList>& records)
{
    HeaderKeyedRows rows;
    for (const QStringList& record : records) {
        HeaderKeyedRow row;
        for (qsizetype k = 0; k < header.size(); ++k) row.insert_or_assign(header[k], record.value(k));
        rows.push_back(std::move(row));
    }
    return rows;
}

template <typename F>
QString invalid_value_message(F&& f)
{
    try {
        f();
    } catch (const InvalidValueError& e) {
        return e.message();
    }
    return QStringLiteral("no error");
}

QString write_text(const QTemporaryDir& dir, const char* name, const QByteArray& bytes)
{
    const QString path = dir.filePath(QString::fromUtf8(name));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}


// Every text of up to `length` characters over `alphabet`, the empty one first, handed to
// `check`; the walk stops at the first fatal failure.
void for_every_text(const std::string& alphabet, std::size_t length, const std::function<void(const std::string&)>& check)
{
    std::string text;
    const std::function<void(std::size_t)> every = [&](std::size_t left) {
        check(text);
        if (::testing::Test::HasFatalFailure() || left == 0) return;
        for (const char c : alphabet) {
            text.push_back(c);
            every(left - 1);
            text.pop_back();
            if (::testing::Test::HasFatalFailure()) return;
        }
    };
    every(length);
}

}  // namespace

// ---------------------------------------------------------------------------------
// Column recognition

TEST(ColumnRecognition, MatchingKeys)
{
    const std::vector<std::pair<const char16_t*, const char16_t*>> cases{
        {u"SiO\u2082", u"sio2"},        {u"Litolog\u00eda", u"litologia"}, {u"Na2O + K2O", u"na2ok2o"},
        {u"SO4 2-", u"so42"},           {u"sample_id", u"sampleid"},        {u"Sample ID", u"sampleid"},
        {u"FeO(total%)", u"feototal"}, {u" F ", u"f"},                      {u"F-", u"f"}};
    for (const auto& [header, key] : cases) EXPECT_EQ(normalize_column(QString::fromUtf16(header)), QString::fromUtf16(key));
}

TEST(ColumnRecognition, DetectColumns)
{
    ColumnMap map = detect_columns(Q({u"SiO\u2082", u" Na2O ", u"k2o", u"Lat.", u"LONG", u"Altitud", u"Litolog\u00eda"}));
    EXPECT_EQ(map.chemistry.at(QStringLiteral("SiO2")), QString::fromUtf16(u"SiO\u2082"));
    EXPECT_EQ(map.chemistry.at(QStringLiteral("Na2O")), "Na2O");
    EXPECT_EQ(map.chemistry.at(QStringLiteral("K2O")), "k2o");
    EXPECT_EQ(map.coordinates.at(QStringLiteral("latitude")), "Lat.");
    EXPECT_EQ(map.coordinates.at(QStringLiteral("longitude")), "LONG");
    EXPECT_EQ(map.coordinates.at(QStringLiteral("elevation")), "Altitud");
    EXPECT_EQ(map.text.at(QStringLiteral("Lithology")), QString::fromUtf16(u"Litolog\u00eda"));
    EXPECT_FALSE(map.sample.has_value());

    EXPECT_EQ(detect_columns(Q({u"SiO2", u"sio2"})).chemistry.at(QStringLiteral("SiO2")), "SiO2");
    EXPECT_EQ(detect_columns(Q({u"Name", u"Sample"})).sample, QStringLiteral("Sample"));
    EXPECT_EQ(detect_columns(Q({u"Sample", u"Name"})).sample, QStringLiteral("Sample"));
    EXPECT_EQ(detect_columns(Q({u"sample_id", u"Sample ID"})).sample, QStringLiteral("sample_id"));
    // A laboratory's sample numbers name the samples, after every other name.
    for (const char16_t* header : {u"SampNo", u"Sample No.", u"Sample_Number", u"Sample Nr"})
        EXPECT_EQ(detect_columns(Q({u"SiO2", header})).sample, QString::fromUtf16(header));
    EXPECT_EQ(detect_columns(Q({u"SampNo", u"Name"})).sample, QStringLiteral("Name"));
    EXPECT_EQ(detect_columns(Q({u"SiO2 wt%"})).chemistry.at(QStringLiteral("SiO2")), "SiO2 wt%");
    EXPECT_EQ(detect_columns(Q({u"MgO wt%", u"FeO(t)"})).chemistry.size(), 2u);
    EXPECT_EQ(detect_columns({}), ColumnMap{});
    EXPECT_EQ(detect_columns(Q({u"  ", u""})), ColumnMap{});
}

TEST(ColumnRecognition, FluorideAndFoidHeaders)
{
    EXPECT_TRUE(detect_columns(Q({u"F"})).chemistry.empty());
    EXPECT_EQ(detect_columns(Q({u"f"})).chemistry.at(QStringLiteral("F-")), "f");
    EXPECT_EQ(detect_columns(Q({u"F modal"})).chemistry.at(QStringLiteral("F")), "F modal");
    // A bare "F" beside a fluoride column leaves the fluoride column recognised.
    EXPECT_EQ(detect_columns(Q({u"F-", u"F"})).chemistry.at(QStringLiteral("F-")), "F-");
    EXPECT_EQ(detect_columns(Q({u"F", u"F-"})).chemistry.at(QStringLiteral("F-")), "F-");
}

TEST(ColumnRecognition, IdentifierCandidatesRanking)
{
    const QStringList header = Q({u"SiO2", u"MgO", u"Unit", u"latitude", u"Code", u"Field no", u"Notes", u"Empty"});
    std::vector<QStringList> records;
    for (int i = 0; i < 12; ++i)
        records.push_back({QStringLiteral("50"), QStringLiteral("3"), QStringLiteral("U"), QString::number(40 + i),
                           i < 10 ? QStringLiteral("C%1").arg(i) : QString(), QStringLiteral("F%1").arg(i),
                           QStringLiteral("same"), QString()});
    const HeaderKeyedRows rows = table(header, records);
    // Distinct texts first (the fuller first), then texts that repeat, then numbers.
    EXPECT_EQ(identifier_candidate_columns(rows, detect_columns(header)),
              Q({u"Field no", u"Code", u"Notes", u"latitude"}));
    const HeaderKeyedRows two = table(Q({u"Beta", u"alpha"}), {{QStringLiteral("1"), QStringLiteral("1")}});
    EXPECT_EQ(identifier_candidate_columns(two, detect_columns({})), Q({u"alpha", u"Beta"}));
    EXPECT_TRUE(column_values_are_unique(table(Q({u"X"}), {{QString()}, {QString()}}), QStringLiteral("X")));
    EXPECT_FALSE(column_values_are_unique(table(Q({u"X"}), {{QStringLiteral("X1")}, {QStringLiteral("X1")}}),
                                          QStringLiteral("X")));
}

// ---------------------------------------------------------------------------------
// Below-detection values and numbers

TEST(BelowDetection, SubstitutionRulesAndNumbers)
{
    struct Case {
        const char16_t* text;
        const char* rule;
        double fraction;
        double number;  // NaN compares by isnan
        bool record;
        std::optional<double> effective;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Case> cases{
        {u" 12,5 ", "half_limit", 0.5, 12.5, false, {}},
        {u"-3.2e-1", "half_limit", 0.5, -0.32, false, {}},
        {u"1,000", "half_limit", 0.5, 1.0, false, {}},
        {u"1,234.5", "half_limit", 0.5, nan, false, {}},
        {u"inf", "half_limit", 0.5, nan, false, {}},  // no finite reading is a value
        {u"-1e999", "half_limit", 0.5, nan, false, {}},
        {u"<0.5 ppm", "half_limit", 0.5, nan, false, {}},  // a limit with more after it is no limit
        {u"<0.5x", "half_limit", 0.5, nan, false, {}},
        {u"<0.5", "half_limit", 0.5, 0.25, true, 0.25},
        {u"< 0,5", "sqrt2", 0.5, 0.35355339059327373, true, 0.35355339059327373},
        {u"<.5", "missing", 0.5, nan, true, std::nullopt},
        {u"<2", "custom_fraction", 0.25, 0.5, true, 0.5},
        {u"<0.03", "legacy_offset", 0.5, 0.02, true, 0.02},
        {u"<0.01", "legacy_offset", 0.5, nan, true, std::nullopt},
        {u"<0", "half_limit", 0.5, 0.0, true, 0.0},
        {u"<5.", "half_limit", 0.5, nan, false, {}},
        {u"<\u0665", "half_limit", 0.5, 2.5, true, 2.5},  // Arabic-Indic five
        {u"<LOD", "half_limit", 0.5, nan, false, {}},
        {u"1.0", "half_limit", 1.0, 1.0, false, {}},
    };
    for (const Case& c : cases) {
        const auto [number, record] =
            parse_number_with_censoring(QString::fromUtf16(c.text), {QString::fromUtf8(c.rule), c.fraction});
        if (std::isnan(c.number))
            EXPECT_TRUE(std::isnan(number)) << QString::fromUtf16(c.text).toStdString();
        else
            EXPECT_EQ(number, c.number) << QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(record.has_value(), c.record) << QString::fromUtf16(c.text).toStdString();
        if (record) {
            EXPECT_EQ(record->effective_value, c.effective);
            EXPECT_EQ(record->raw_text, QString::fromUtf16(c.text).trimmed());
            EXPECT_EQ(record->qualifier, "<");
        }
    }
    EXPECT_TRUE(std::isnan(parse_number_with_censoring(QStringLiteral("  "), {QStringLiteral("half"), 9.0}).first));
    EXPECT_EQ(invalid_value_message([] { parse_number(QStringLiteral("1.0"), {QStringLiteral("half"), 0.5}); }),
              "Unknown censored-value handling 'half'.");
    EXPECT_EQ(invalid_value_message([] { parse_number(QStringLiteral("1.0"), {QStringLiteral("half_limit"), 0.0}); }),
              "Censored-value custom fraction must be within (0, 1].");
    EXPECT_EQ(parse_number_with_detection_status(QStringLiteral("<0.5")), std::make_pair(0.25, true));
    EXPECT_EQ(parse_number_with_detection_status(QStringLiteral("12,5")), std::make_pair(12.5, false));
    // Words are no figure; an exponent, a sign, an underscore or another script's digits are.
    for (const char16_t* word : {u"nan", u"-Infinity", u"inf", u"12 ppm", u"TINDALL OPERATING", u"6/11/1982", u"x1"})
        EXPECT_TRUE(std::isnan(parse_number(QString::fromUtf16(word)))) << QString::fromUtf16(word).toStdString();
    for (const auto& [text, figure] : std::vector<std::pair<const char16_t*, double>>{
             {u"1e5", 1e5}, {u" 2.5E-3 ", 2.5e-3}, {u"+7", 7.0}, {u"1_000", 1000.0}, {u"\u0661\u0662", 12.0}})
        EXPECT_EQ(parse_number(QString::fromUtf16(text)), figure) << QString::fromUtf16(text).toStdString();
    EXPECT_EQ(_censored_handling_label(QStringLiteral("legacy_offset")), QString::fromUtf16(u"the legacy L \u2212 0.01 rule"));
}

// The exact reading of short decimals gives from_chars' double to the last bit, and
// leaves every other text to it.
TEST(BelowDetection, ShortDecimalsReadAsFromChars)
{
    const auto from_chars_reading = [](std::string text) -> std::optional<double> {
        std::replace(text.begin(), text.end(), ',', '.');
        double value = 0.0;
        const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
        return value;
    };
    const auto same_bits = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (const char* text : {"0", "-0", "12.5", "48,5", ".5", "-.5", "3.", "-0.000", "007.25", "0.1", "0.3",
                             "9007199254740992", "1234567.012345678", "0.000000000000000001"}) {
        SCOPED_TRACE(text);
        const std::optional<double> expected = from_chars_reading(text);
        ASSERT_TRUE(expected);
        const std::optional<double> fast = detail::short_decimal(text);
        ASSERT_TRUE(fast);
        EXPECT_TRUE(same_bits(*fast, *expected));
        EXPECT_TRUE(same_bits(*detail::fast_plain_number_ascii(text), *expected));
        EXPECT_TRUE(same_bits(parse_number(QString::fromLatin1(text)), *expected));
    }
    for (const char* text : {"", "-", ".", ",", "1e5", "+1", "1.2.3", "1,2.3", "--1", "1-", " 1", "12345678901234567890",
                             "9007199254740993"})
        EXPECT_FALSE(detail::short_decimal(text)) << text;
    // Digits and separator places at random, to 19 digits.
    std::mt19937_64 random(7);
    for (int k = 0; k < 200000; ++k) {
        const int digits = 1 + static_cast<int>(random() % 19);
        std::string text = random() % 2 ? "-" : "";
        const int separator = static_cast<int>(random() % (digits + 1));
        for (int d = 0; d < digits; ++d) {
            if (d == separator) text += random() % 2 ? '.' : ',';
            text += static_cast<char>('0' + random() % 10);
        }
        const std::optional<double> fast = detail::short_decimal(text);
        const std::optional<double> expected = from_chars_reading(text);
        ASSERT_TRUE(expected) << text;
        if (fast) {
            ASSERT_TRUE(same_bits(*fast, *expected)) << text;
        }
        ASSERT_TRUE(same_bits(*detail::fast_plain_number_ascii(text), *expected)) << text;
        ASSERT_TRUE(same_bits(parse_number(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()))), *expected))
            << text;
    }
}

// A cell's bytes may name a statistic exactly where its text, read character by
// character, may: every text of up to five bytes over the openings of labels ("sd",
// "1s", "mi"), other letters and digits, separators and a byte beyond ASCII; the
// labels themselves as written; and texts whose key grows past the longest label's
// before or after such a byte.
TEST(StatisticsLabels, ACellsBytesMayNameAStatisticAsItsTextMay)
{
    const auto agree = [](const std::string& bytes) {
        const QString text = QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
        ASSERT_EQ(detail::may_read_as_statistics(std::string_view(bytes)), detail::may_read_as_statistics(QStringView(text)))
            << bytes;
    };
    for_every_text({'s', 'd', '1', '2', 'm', 'i', 'n', 'A', 'v', 'g', 'C', '6', '-', '.', ' ', '\xc3'}, 5, agree);
    for (const std::string label : {"Mean", "Std. dev.", "2SD", "1 sigma", "%RSD", "Avg", "Min", "Total", "Promedio",
                                    "Desv. est.", "overall recovery", "C-12", "62.194", "G5"}) {
        agree(label);
        agree(label + "\xc3\xa9");
        agree("\xcf\x83" + label);
    }
    const std::string long_key(23, 'x');
    for (const std::string& text : {long_key, long_key + "y", long_key + "\xc3", long_key + "y\xc3", "ab" + long_key + "\xc3",
                                    "mean" + long_key + "\xc3", std::string("-- 62.1 \xc3")})
        agree(text);
}

// A text read eight bytes at once, where the bytes after it may be read, reads as read
// byte by byte: every text of up to five bytes over digits, both separators, a minus
// and the bytes just outside the digits, and longer ones at random, each followed by
// digits or by junk.
TEST(BelowDetection, ShortDecimalsReadEightBytesAtOnceAsOneByOne)
{
    const std::string alphabet = {'0', '1', '5', '9', '.', ',', '-', '/', ':', 'e', ' ', '\xc3'};
    const auto same_bits = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    std::string buffer(32, '\0');
    const auto check = [&](const std::string& text, char after) {
        std::fill(buffer.begin(), buffer.end(), after);
        std::copy(text.begin(), text.end(), buffer.begin());
        const std::string_view in_place(buffer.data(), text.size());
        char open_in_place = 'x', open = 'x';
        const std::optional<double> read = detail::short_decimal(in_place, buffer.data() + buffer.size(), &open_in_place);
        const std::optional<double> expected = detail::short_decimal(text, &open);
        // Read in one word, every text of digits with one separator at most is read, as
        // it reads byte by byte; and as a column reads it that takes an open text of one
        // separator as a decimal, the same, or nothing where the text is open by the other.
        if (!text.empty() && text.size() <= 8) {
            const std::size_t digits = std::count_if(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
            const std::size_t separators = std::count(text.begin(), text.end(), '.') + std::count(text.begin(), text.end(), ',');
            double in_word = 0.0;
            char open_in_word = 'x';
            const bool word = detail::short_decimal_in_word(buffer.data(), text.size(), in_word, open_in_word);
            ASSERT_EQ(word, digits > 0 && separators <= 1 && digits + separators == text.size()) << text;
            if (word) {
                ASSERT_TRUE(expected && same_bits(in_word, *expected)) << text;
                ASSERT_EQ(open_in_word, open) << text;
            }
            for (const char decimal : {'.', ','}) {
                double by_column = 0.0;
                const bool taken = detail::short_decimal_in_word(buffer.data(), text.size(), decimal, by_column);
                ASSERT_EQ(taken, word && (open == 0 || open == decimal)) << text << " by " << decimal;
                if (taken) {
                    ASSERT_TRUE(same_bits(by_column, in_word)) << text << " by " << decimal;
                }
            }
        }
        ASSERT_EQ(read.has_value(), expected.has_value()) << text;
        if (!read) return;
        ASSERT_TRUE(same_bits(*read, *expected)) << text;
        ASSERT_EQ(open_in_place, open) << text;
    };
    for_every_text(alphabet, 5, [&](const std::string& text) {
        for (const char after : {'7', '.', '\0'}) check(text, after);
    });
    // Every text of six to eight bytes over a few digits, both separators and a byte
    // beyond ASCII, whose carry reaches the next byte.
    for_every_text({'0', '1', '9', '.', ',', '\xc3'}, 8, [&](const std::string& text) {
        if (text.size() >= 6 && !HasFatalFailure()) check(text, '5');
    });
    std::string text;
    std::mt19937_64 random(11);
    for (int k = 0; k < 300000 && !HasFatalFailure(); ++k) {
        text.assign(6 + random() % 4, '0');
        for (char& c : text) c = random() % 4 ? static_cast<char>('0' + random() % 10) : alphabet[random() % alphabet.size()];
        check(text, random() % 2 ? '3' : 'x');
    }
    // Where fewer than eight bytes may be read, the text is read byte by byte.
    char tail[3] = {'4', '.', '5'};
    EXPECT_EQ(detail::short_decimal(std::string_view(tail, 3), tail + 3, nullptr), 4.5);
}

// The sign a plain decimal is told by from its characters is the sign of its reading,
// a finite figure, both as the CSV's bytes are read in place and as a text: every text
// of up to five characters over digits, both separators, a minus and their neighbours,
// and longer ones at random.
TEST(BelowDetection, PlainDecimalSignIsItsReadingsSign)
{
    const std::string alphabet = {'0', '4', '.', ',', '-', '+', 'e', ' ', 'x', '/'};
    const auto sign_of = [](double value) { return value == 0.0 ? 0 : value > 0.0 ? 1 : -1; };
    int told = 0;
    const auto check = [&](const std::string& text) {
        const QString as_text = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
        const std::optional<int> sign = detail::plain_decimal_sign(std::string_view(text));
        ASSERT_EQ(sign, detail::plain_decimal_sign(as_text)) << text;
        if (!sign) return;
        ++told;
        const double read = parse_number(as_text);
        ASSERT_TRUE(std::isfinite(read)) << text;
        ASSERT_EQ(sign_of(read), *sign) << text;
        std::string padded = text + std::string(8, '7');
        char open = 0;
        std::optional<double> in_place =
            detail::short_decimal(std::string_view(padded.data(), text.size()), padded.data() + padded.size(), &open);
        if (!in_place) in_place = detail::fast_plain_number_ascii(text);
        ASSERT_TRUE(in_place && std::isfinite(*in_place)) << text;
        ASSERT_EQ(sign_of(*in_place), *sign) << text;
    };
    for_every_text(alphabet, 5, check);
    std::string text;
    std::mt19937_64 random(13);
    for (int k = 0; k < 100000 && !HasFatalFailure(); ++k) {
        text.assign(6 + random() % 22, '0');
        for (char& c : text) c = random() % 8 ? static_cast<char>('0' + random() % 10) : alphabet[random() % 4];
        if (random() % 3 == 0) text.front() = '-';
        check(text);
    }
    EXPECT_GT(told, 10000);
    for (const char* text : {"", "-", ".", ",", "-.", "1e5", "+1", "1.2.3", "1,2.3", "--1", " 1", "1 ", "0x1",
                             "1234567890123456789012345"})
        EXPECT_FALSE(detail::plain_decimal_sign(std::string_view(text))) << text;
}

// A cell's sign told in place is its reading's, on a CSV grid, on header-keyed rows and on
// a block of texts alike; a cell it cannot tell (white space around it, a unit, a quoted
// text with a quote in it) is left to the reading.
TEST(BelowDetection, ACellsPlainSignInPlaceIsItsReadingsOnEveryForm)
{
    std::vector<QString> texts{
        QStringLiteral("0"),        QStringLiteral("0.0"),       QStringLiteral("14665.0"),  QStringLiteral("-12"),
        QStringLiteral("1,037"),    QStringLiteral("0,000"),     QStringLiteral("12345678"), QStringLiteral("123456789.5"),
        QStringLiteral("5."),       QStringLiteral(".5"),        QStringLiteral("-0"),       QStringLiteral(" 7"),
        QStringLiteral("0 "),       QStringLiteral(""),          QStringLiteral("n/a"),      QStringLiteral("1e5"),
        QStringLiteral("."),        QStringLiteral("12 mg/L"),   QStringLiteral("<0.5"),     QStringLiteral("a\"b"),
        QStringLiteral("00000000"), QStringLiteral("0000000.1")};
    // And every text of up to four characters over digits, both separators, a minus and
    // a letter.
    std::vector<QString> all = texts;
    const std::function<void(const QString&, int)> every = [&](const QString& text, int length) {
        if (!text.isEmpty()) all.push_back(text);
        if (length == 0) return;
        for (const char16_t c : {u'0', u'7', u'.', u',', u'-', u'x'}) every(text + QChar(c), length - 1);
    };
    every(QString(), 4);
    texts = all;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("signs.csv"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Sample,x\n");
        for (std::size_t k = 0; k < texts.size(); ++k) {
            QString quoted = texts[k];
            quoted.replace(u'"', QStringLiteral("\"\""));
            file.write(QStringLiteral("S%1,\"%2\"\n").arg(k).arg(quoted).toUtf8());
        }
    }
    const detail::CsvGrid grid = detail::read_csv_grid(path);
    ASSERT_EQ(grid.rows, texts.size());
    HeaderKeyedRows rows;
    TextTable block{{QStringLiteral("Sample"), QStringLiteral("x")}, {}, texts.size()};
    for (std::size_t k = 0; k < texts.size(); ++k) {
        HeaderKeyedRow row;
        row[QStringLiteral("Sample")] = QStringLiteral("S%1").arg(k);
        row[QStringLiteral("x")] = texts[k];
        rows.push_back(row);
        block.cells.push_back(QStringLiteral("S%1").arg(k));
        block.cells.push_back(texts[k]);
    }
    using Sign = detail::CellTable::PlainSign;
    const detail::CellTable forms[] = {detail::CellTable(grid), detail::CellTable(rows), detail::CellTable(block)};
    for (const detail::CellTable& table : forms) {
        const int x = table.column(QStringLiteral("x"));
        ASSERT_GE(x, 0);
        for (std::size_t k = 0; k < texts.size(); ++k) {
            SCOPED_TRACE(texts[k].toStdString());
            const QString cell = table.cell(k, x, QStringLiteral("x"));
            const Sign sign = table.plain_sign(k, x);
            if (sign == Sign::unread) {
                EXPECT_TRUE(texts[k] != texts[k].trimmed() || !detail::plain_decimal_sign(texts[k])) << "a plain decimal left unread";
                continue;
            }
            if (sign == Sign::empty) {
                EXPECT_TRUE(cell.isEmpty());
                continue;
            }
            const double read = parse_number(cell);
            ASSERT_TRUE(std::isfinite(read));
            EXPECT_EQ(static_cast<int>(sign), read == 0.0 ? 0 : read > 0.0 ? 1 : -1);
        }
    }
}

// ---------------------------------------------------------------------------------
// Dataset builder

// A large file's text is looked at for "km" in stretches side by side: a pair split
// by any stretch's end is found, and a byte beyond ASCII at the very end counts too.
TEST(DatasetBuilder, KmLookedForAcrossEveryStretchEnd)
{
    std::string text(std::size_t(5) << 20, 'a');
    EXPECT_FALSE(detail::text_may_mention_km(text));
    for (std::size_t stretches = 2; stretches <= 16; ++stretches)
        for (std::size_t k = 1; k < stretches; ++k) {
            const std::size_t end = text.size() * k / stretches;
            text[end - 1] = 'K';
            EXPECT_FALSE(detail::text_may_mention_km(text)) << stretches << " " << k;
            text[end] = 'm';
            EXPECT_TRUE(detail::text_may_mention_km(text)) << stretches << " " << k;
            text[end - 1] = text[end] = 'a';
        }
    text.back() = 'k';
    EXPECT_FALSE(detail::text_may_mention_km(text));
    text.back() = '\xc3';
    EXPECT_TRUE(detail::text_may_mention_km(text));
}

TEST(DatasetBuilder, KmLookedForAtEveryPlaceOfAShortText)
{
    // Wherever the letters and a byte past ASCII fall among the bytes read at once.
    std::mt19937 random(11);
    const char letters[] = {'a', 'k', 'K', 'm', 'M', 'j', '\xc3', ' '};
    std::uniform_int_distribution<int> letter(0, 5);
    std::uniform_int_distribution<int> length(0, 70);
    std::uniform_int_distribution<int> wide(0, 9);
    for (int round = 0; round < 20000; ++round) {
        std::string text(static_cast<std::size_t>(length(random)), 'a');
        for (char& c : text) c = letters[letter(random) + (wide(random) == 0 ? 2 : 0)];
        bool expected = false;
        for (std::size_t i = 0; i < text.size(); ++i)
            expected = expected || static_cast<unsigned char>(text[i]) >= 0x80
                       || ((text[i] | 0x20) == 'k' && i + 1 < text.size() && (text[i + 1] | 0x20) == 'm');
        ASSERT_EQ(detail::text_may_mention_km(text), expected) << "\"" << text << "\"";
    }
}

TEST(DatasetBuilder, EmptySkippedAndUnnamedTables)
{
    Dataset empty = dataset_from_rows({}, {.dataset_name = QStringLiteral("D"), .sheet_name = QStringLiteral("Hoja1"),
                                           .options = ImportOptions{.censored_value_handling_by_sheet = {{QStringLiteral("Hoja1"), QStringLiteral("bad")}}}});
    EXPECT_EQ(empty.warnings, Q({u"[Hoja1] No rows found in imported file."}));
    EXPECT_TRUE(empty.imported_columns.isEmpty());

    const HeaderKeyedRows lab = table(Q({u"Lab", u"SiO2", u"Na2O", u"K2O"}),
                                      {{QStringLiteral("L1"), QStringLiteral("50")}});
    EXPECT_EQ(dataset_from_rows(lab).warnings.last(), "Missing sample name column.");
    ImportOptions skip;
    skip.skip_sheets.insert(QStringLiteral("Imported dataset"));
    // A table of no worksheet is a file's, skipped as one; the finding says it was the user's choice.
    const Dataset skipped = dataset_from_rows(lab, {.options = skip});
    EXPECT_EQ(skipped.warnings, Q({u"File skipped by user."}));
    EXPECT_TRUE(holds_finding(skipped, FindingCode::SkippedByUser));
    // Invalid settings fail even for a skipped table.
    skip.censored_custom_fraction_by_sheet.insert({QStringLiteral("Imported dataset"), 1.5});
    EXPECT_EQ(invalid_value_message([&] { dataset_from_rows(lab, {.options = skip}); }),
              "Censored-value custom fraction must be within (0, 1].");
}

TEST(DatasetBuilder, NamesOverridesAndDuplicates)
{
    const HeaderKeyedRows rows = table(Q({u"Sample", u"SiO2", u"Na2O", u"K2O"}),
                                       {{QStringLiteral("A"), QStringLiteral("50")},
                                        {QString(), QStringLiteral("51")},
                                        {QStringLiteral("A"), QStringLiteral("52")},
                                        {QStringLiteral("A__row_004"), QStringLiteral("53")}});
    const Dataset d = dataset_from_rows(rows);
    ASSERT_EQ(d.samples.size(), 4u);
    EXPECT_EQ(d.samples[0]->name, "A");
    // A measured row without a name is named as a row of a table without a name column.
    EXPECT_EQ(d.samples[1]->name, generated_sample_name(QStringLiteral("Imported dataset"), 2));
    // The suffix names the row the warning names.
    EXPECT_EQ(d.samples[2]->name, "A__row_004");
    // A later row literally named like a resolved name still gets a name of its own.
    EXPECT_EQ(d.samples[3]->name, "A__row_004__row_005");
    EXPECT_TRUE(d.warnings.contains(QStringLiteral("Row 3 holds values but no sample name and was named %1.")
                                        .arg(generated_sample_name(QStringLiteral("Imported dataset"), 2))));
    EXPECT_TRUE(d.warnings.contains(QStringLiteral("Row 4: duplicate identifier 'A' resolved as A__row_004.")));
    EXPECT_TRUE(d.warnings.contains(
        QStringLiteral("Row 5: duplicate identifier 'A__row_004' resolved as A__row_004__row_005.")));

    const HeaderKeyedRows lab = table(Q({u"Lab", u"SiO2", u"Na2O", u"K2O"}),
                                      {{QStringLiteral("1")}, {QStringLiteral("2")}, {QStringLiteral("3")},
                                       {QString(), QStringLiteral("50")}});
    ImportOptions options;
    options.sample_identifier_column_override_by_sheet.insert({QStringLiteral("rocas"), QStringLiteral("Lab")});
    const Dataset overridden = dataset_from_rows(lab, {.dataset_name = QStringLiteral("rocas"), .options = options});
    EXPECT_TRUE(overridden.warnings.contains(
        QStringLiteral("No identifier column detected; user selected 'Lab' as row identifier.")));
    EXPECT_EQ(overridden.samples.at(3)->name, "rocas_004");
    EXPECT_TRUE(overridden.warnings.contains(QStringLiteral("Row 5: empty row identifier replaced with rocas_004.")));
    EXPECT_EQ(overridden.samples.at(0)->chemistry.at(QStringLiteral("Lab")), 1.0);  // numeric identifiers plot

    ImportOptions generate;
    generate.generate_automatic_names_by_sheet.insert(QStringLiteral("Hoja 1"));
    const Dataset generated =
        dataset_from_rows(lab, {.dataset_name = QStringLiteral("Hoja 1"), .sheet_name = QStringLiteral("Hoja 1"), .options = generate});
    EXPECT_EQ(generated.samples.at(1)->name, "Hoja_1_002");

    EXPECT_EQ(generated_sample_name(QStringLiteral("Datos (2024)"), 1), "Datos_2024_001");
    EXPECT_EQ(generated_sample_name(QStringLiteral("  "), 12), "Sheet_012");
    EXPECT_EQ(generated_sample_name(QStringLiteral("rocas"), 1234), "rocas_1234");
    EXPECT_EQ(generated_sample_name(QStringLiteral("__"), 3), "Sheet_003");
    EXPECT_EQ(generated_sample_name(QString::fromUtf16(u"An\u00e1lisis"), 1), QString::fromUtf16(u"An\u00e1lisis_001"));
}

TEST(DatasetBuilder, ChemistryCoordinatesAndExtras)
{
    const HeaderKeyedRows rows = table(
        Q({u"Sample", u"SiO\u2082", u"Na2O", u"K2O", u"Latitude", u"Elevation", u"Cu ppm", u"Distance km", u"Notes"}),
        {{QStringLiteral("R-1"), QStringLiteral("n.d."), QStringLiteral("<0.5"), QString(), QStringLiteral("N40"),
          QStringLiteral("<10"), QStringLiteral("12,5"), QStringLiteral("3.5"), QStringLiteral("traces")},
         {QStringLiteral("R-2"), QStringLiteral("50"), QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("40,5"),
          QStringLiteral("100"), QStringLiteral("7"), QStringLiteral("4"), QString()}});
    const Dataset d = dataset_from_rows(rows, {.path = QStringLiteral("/data/rocas.csv"), .dataset_name = QStringLiteral("rocas")});
    ASSERT_EQ(d.samples.size(), 2u);
    const Sample& r1 = *d.samples[0];
    EXPECT_TRUE(std::isnan(r1.chemistry.at(QStringLiteral("SiO2"))));
    EXPECT_EQ(r1.extra_values.at(QString::fromUtf16(u"SiO\u2082")), "n.d.");
    EXPECT_EQ(r1.chemistry.at(QStringLiteral("Na2O")), 0.25);
    EXPECT_EQ(r1.censored_values.at(QStringLiteral("Na2O")),
              (CensoredMeasurement{QStringLiteral("<0.5"), QStringLiteral("<"), 0.5, QStringLiteral("half_limit"), 0.25,
                                   QStringLiteral("Na2O")}));
    EXPECT_TRUE(r1.extra_values.find(QStringLiteral("Na2O")) == r1.extra_values.end());
    EXPECT_EQ(r1.latitude, std::nullopt);
    EXPECT_EQ(r1.elevation, std::nullopt);  // "<10" is no coordinate
    // An element no variable reads, in the unit of the table's traces, under its symbol.
    EXPECT_EQ(r1.chemistry.at(QStringLiteral("Cu")), 12.5);
    EXPECT_TRUE(r1.chemistry.find(QStringLiteral("Distance km")) == r1.chemistry.end());
    EXPECT_TRUE(r1.chemistry.find(QStringLiteral("Notes")) == r1.chemistry.end());
    EXPECT_EQ(r1.extra_values.at(QStringLiteral("Notes")), "traces");
    EXPECT_EQ(r1.coordinate_source, "imported");
    EXPECT_EQ(r1.source_file_name, "rocas.csv");
    EXPECT_EQ(d.samples[1]->latitude, 40.5);
    // "n.d." is a laboratory's word for a value below its limit, never a figure written wrong.
    EXPECT_TRUE(d.warnings.contains(QString::fromUtf8("Column 'SiO\u2082': 1 cell(s) written 'n.d.' say the value lies below a "
                                                   "limit the laboratory names without its figure: read as below "
                                                   "detection, without a value (row 2).")))
        << d.warnings.join(u'\n').toStdString();
    EXPECT_TRUE(d.warnings.contains(QStringLiteral("Row 2: invalid latitude value 'N40' for sample R-1.")));
    EXPECT_TRUE(d.warnings.contains(QStringLiteral("Row 2: invalid elevation value '<10' for sample R-1.")));
    EXPECT_EQ(d.warnings.filter(QStringLiteral("Missing")).size(), 0);
    EXPECT_EQ(d.warnings.last(),
              "Na2O: censored values exceed 15% of populated results; simple substitution can bias statistics and ratios.");
    EXPECT_TRUE(d.warnings.contains(QStringLiteral(
        "Na2O: 1 of 2 populated value(s) (50.0%) were reported below detection limits and handled as half the detection "
        "limit (L/2); original qualifiers and limits were preserved.")));
}

// A table of thousands of rows is built in blocks side by side: the samples, their
// names and every warning still come in the order of the rows, each row's name
// warnings first, the counts behind the summary cover every block, and a repeated text
// is one text. The same rows are read through the header-keyed rows and from a CSV
// file's bytes in place.
TEST(DatasetBuilder, RowsBuiltInBlocksKeepTheOrderOfTheRows)
{
    constexpr int kRows = 3000;
    const auto name_of = [](int r) {
        if (r == 10 || r == 2047) return QString();                  // no name
        if (r == 1500) return QStringLiteral("S3");                  // a name seen in another block
        if (r == 2600) return QStringLiteral("S3__row_1502");        // a name handed out before
        if (r == 2900) return QStringLiteral("S2999");               // a later row's own name
        return QStringLiteral("S%1").arg(r);
    };
    const auto silica_of = [](int r) { return r % 700 == 5 || r == 1500 ? QStringLiteral("x") : QStringLiteral("%1").arg(40 + r % 30); };
    const auto soda_of = [](int r) { return r % 100 == 0 ? QStringLiteral("<0.5") : QStringLiteral("3"); };
    std::vector<QStringList> records;
    QByteArray csv = "Sample,SiO2,Na2O,Group\n";
    for (int r = 0; r < kRows; ++r) {
        const QString group = QStringLiteral("G%1").arg(r % 12);
        records.push_back({name_of(r), silica_of(r), soda_of(r), group});
        csv += name_of(r).toUtf8() + "," + silica_of(r).toUtf8() + "," + soda_of(r).toUtf8() + "," + group.toUtf8() + "\n";
    }
    // What reading the rows one after another gives. A row without a name is named as
    // a row of a table without a name column, after its table.
    QStringList expected_rows;
    QStringList expected_names;
    for (int r = 0; r < kRows; ++r) {
        const QString row = QStringLiteral("Row %1: ").arg(r + 2);
        if (name_of(r).isEmpty()) {
            expected_names.append(QStringLiteral("%_") + QString::number(r + 1));
            continue;
        }
        QString name = name_of(r);
        // The suffix names the row the warning names.
        if (r == 1500) name = QStringLiteral("S3__row_1502");
        if (r == 2600) name = QStringLiteral("S3__row_1502__row_2602");
        if (r == 2999) name = QStringLiteral("S2999__row_3001");
        if (name != name_of(r))
            expected_rows.append(row + QStringLiteral("duplicate identifier '%1' resolved as %2.").arg(name_of(r), name));
        if (silica_of(r) == u"x") expected_rows.append(row + QStringLiteral("invalid SiO2 value 'x' for sample %1.").arg(name));
        expected_names.append(name);
    }
    QTemporaryDir dir;
    const Dataset from_rows = dataset_from_rows(table(Q({u"Sample", u"SiO2", u"Na2O", u"Group"}), records));
    const Dataset from_file = import_geochem_file(write_text(dir, "blocks.csv", csv));
    for (const Dataset* d : {&from_rows, &from_file}) {
        SCOPED_TRACE(d == &from_rows ? "rows" : "file");
        const QString base = d == &from_rows ? QStringLiteral("Imported dataset") : QStringLiteral("blocks");
        QStringList names;
        for (const SamplePtr& sample : d->samples) names.append(sample->name);
        QStringList expected;
        for (const QString& name : expected_names)
            expected.append(name.startsWith(u'%') ? generated_sample_name(base, name.section(u'_', -1).toInt()) : name);
        EXPECT_EQ(names, expected);
        EXPECT_EQ(d->warnings.filter(QRegularExpression(QStringLiteral("^Row "))), expected_rows);
        EXPECT_TRUE(d->warnings.contains(
            QStringLiteral("2 rows hold values but no sample name and were given generated names, from %1 (row 12) to "
                           "%2 (row 2049).")
                .arg(generated_sample_name(base, 11), generated_sample_name(base, 2048))));
        ASSERT_EQ(d->samples.size(), static_cast<std::size_t>(kRows));
        EXPECT_EQ(d->samples[2000]->value(QStringLiteral("SiO2")), 40.0 + 2000 % 30);  // row 2000, after a gap
        // 30 censored cells of 3,000 populated ones.
        EXPECT_TRUE(d->warnings.contains(QStringLiteral(
            "Na2O: 30 of 3000 populated value(s) (1.0%) were reported below detection limits and handled as half the "
            "detection limit (L/2); original qualifiers and limits were preserved.")));
        EXPECT_TRUE(d->warnings.last().startsWith(QStringLiteral("Na2O: 30 of 3000")));
    }
    // Read from the file's bytes, the rows of a group share one text, whichever
    // thread built them.
    std::map<QString, const QChar*> first_text;
    for (const SamplePtr& sample : from_file.samples) {
        const QChar* first = first_text.emplace(sample->group, sample->group.constData()).first->second;
        EXPECT_EQ(sample->group.constData(), first) << sample->name.toStdString();
    }
    EXPECT_EQ(first_text.size(), 12u);
}

// A table whose rows all give the same kind of warning names the first rows of each
// kind, in row order whichever block a thread built them in, and then one line counts
// the rest and gives the last row; a kind at the bound or under it has no such line.
TEST(DatasetBuilder, ManyRowWarningsOfAKindNameTheFirstAndCountTheRest)
{
    constexpr int kRows = 6000;  // rows 2 to 6001
    const QString named = QString::number(ROW_WARNINGS_NAMED_PER_KIND);
    struct Case {
        const char* what;
        QStringList header;
        std::function<QStringList(int)> record;
        std::function<QString(int)> warning_of;  // the row's warning, or none
        QString summary;                         // none when every warning is named
        QString spanish;
        QString sheet = {};
        QString override_column = {};
    };
    const auto number = [](int r) { return QStringLiteral("S%1").arg(r); };
    const std::vector<Case> cases{
        // Rows of a spot's number alone: no name and no measurement.
        {"missing names", Q({u"Sample", u"Spot", u"SiO2"}),
         [](int r) { return QStringList{QString(), QString::number(r), QString()}; },
         [](int r) { return QStringLiteral("Row %1: missing sample name.").arg(r + 2); },
         QStringLiteral("… and 5,000 more rows missing a sample name, up to row 6001."),
         QStringLiteral("… y 5000 filas más sin nombre de muestra, hasta la fila 6001.")},
        {"empty identifiers replaced", Q({u"Lab", u"SiO2"}),
         [](int r) { return QStringList{r < 5000 ? QString() : QStringLiteral("L%1").arg(r), QStringLiteral("50")}; },
         [](int r) {
             return r < 5000 ? QStringLiteral("[Hoja1] Row %1: empty row identifier replaced with Hoja1_%2.")
                                   .arg(r + 2)
                                   .arg(r + 1, 3, 10, QLatin1Char('0'))
                             : QString();
         },
         QStringLiteral("[Hoja1] … and 4,000 more empty row identifiers replaced, up to row 5001."),
         QStringLiteral("[Hoja1] … y 4000 identificadores de fila vacíos más reemplazados, hasta la fila 5001."),
         QStringLiteral("Hoja1"), QStringLiteral("Lab")},
        {"duplicate names", Q({u"Sample", u"SiO2"}), [](int) { return QStringList{QStringLiteral("R"), QStringLiteral("50")}; },
         [](int r) {
             return r == 0 ? QString()
                           : QStringLiteral("Row %1: duplicate identifier 'R' resolved as R__row_%2.")
                                 .arg(r + 2)
                                 .arg(r + 2, 3, 10, QLatin1Char('0'));
         },
         QStringLiteral("… and 4,999 more duplicate identifiers resolved, up to row 6001."),
         QStringLiteral("… y 4999 identificadores duplicados más resueltos, hasta la fila 6001.")},
        // Every fifth row, so that the bound falls in a block built after others.
        {"invalid latitudes far apart", Q({u"Sample", u"Latitude"}),
         [=](int r) { return QStringList{number(r), r % 5 == 3 ? QStringLiteral("N40") : QStringLiteral("40")}; },
         [=](int r) {
             return r % 5 == 3 ? QStringLiteral("Row %1: invalid latitude value 'N40' for sample %2.").arg(r + 2).arg(number(r))
                               : QString();
         },
         QStringLiteral("… and 200 more rows with invalid latitude values, up to row 6000."),
         QStringLiteral("… y 200 filas más con valores de latitud no válidos, hasta la fila 6000.")},
        // One past the bound, and the bound itself.
        {"one invalid SiO2 too many", Q({u"Sample", u"SiO2"}),
         [=](int r) { return QStringList{number(r), r <= 1000 ? QStringLiteral("abc") : QStringLiteral("50")}; },
         [=](int r) {
             return r <= 1000 ? QStringLiteral("Row %1: invalid SiO2 value 'abc' for sample %2.").arg(r + 2).arg(number(r))
                              : QString();
         },
         QStringLiteral("… and 1 more rows with invalid SiO2 values, up to row 1002."),
         QStringLiteral("… y 1 filas más con valores de SiO2 no válidos, hasta la fila 1002.")},
        {"as many invalid SiO2 as named", Q({u"Sample", u"SiO2"}),
         [=](int r) { return QStringList{number(r), r < 1000 ? QStringLiteral("abc") : QStringLiteral("50")}; },
         [=](int r) {
             return r < 1000 ? QStringLiteral("Row %1: invalid SiO2 value 'abc' for sample %2.").arg(r + 2).arg(number(r))
                             : QString();
         },
         QString(), QString()},
    };
    ASSERT_EQ(named, "1000");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<QStringList> records;
        QStringList every_warning;
        for (int r = 0; r < kRows; ++r) {
            records.push_back(c.record(r));
            if (const QString warning = c.warning_of(r); !warning.isEmpty()) every_warning.append(warning);
        }
        ImportOptions options;
        if (!c.override_column.isEmpty())
            options.sample_identifier_column_override_by_sheet.insert({c.sheet, c.override_column});
        const Dataset d = dataset_from_rows(table(c.header, records), {.sheet_name = c.sheet, .options = options});
        const QStringList rows = d.warnings.filter(QRegularExpression(QStringLiteral("^(\\[Hoja1\\] )?Row ")));
        EXPECT_EQ(rows, every_warning.mid(0, ROW_WARNINGS_NAMED_PER_KIND));
        const QStringList counted = d.warnings.filter(QStringLiteral("… and "));
        if (c.summary.isEmpty()) {
            EXPECT_TRUE(counted.isEmpty()) << counted.join(u'\n').toStdString();
            continue;
        }
        ASSERT_EQ(counted, QStringList{c.summary});
        // After the rows it counts on from.
        EXPECT_GT(d.warnings.indexOf(c.summary), d.warnings.indexOf(rows.last()));
        // The finding behind it counts the rows it stands for, and the whole report counts them.
        const std::vector<ImportFinding> findings = findings_of(d);
        const auto summary = std::find_if(findings.begin(), findings.end(), [](const ImportFinding& finding) {
            return finding.code == FindingCode::RowsNotNamed;
        });
        ASSERT_NE(summary, findings.end());
        EXPECT_EQ(summary->english(), c.summary);
        EXPECT_EQ(summary->count, every_warning.size() - ROW_WARNINGS_NAMED_PER_KIND);
        EXPECT_EQ(findings_given(findings), d.warnings.size() - 1 + every_warning.size() - ROW_WARNINGS_NAMED_PER_KIND);
        EXPECT_EQ(translate_text(c.summary, u"es"), c.spanish);
        EXPECT_EQ(translate_text(c.spanish, u"en"), c.summary);
    }
}

// Two kinds in the same rows are bounded each on its own, their rows still interleaved
// in row order, and each counted by its own line in the order of the kinds.
TEST(DatasetBuilder, EachKindOfRowWarningIsBoundedOnItsOwn)
{
    std::vector<QStringList> records(2600, QStringList{QStringLiteral("R"), QStringLiteral("abc")});
    const Dataset d = dataset_from_rows(table(Q({u"Sample", u"SiO2"}), records));
    ASSERT_EQ(d.samples.size(), 2600u);
    const QStringList rows = d.warnings.filter(QRegularExpression(QStringLiteral("^Row ")));
    ASSERT_EQ(rows.size(), 2 * ROW_WARNINGS_NAMED_PER_KIND);
    EXPECT_EQ(rows.mid(0, 3), (QStringList{QStringLiteral("Row 2: invalid SiO2 value 'abc' for sample R."),
                                           QStringLiteral("Row 3: duplicate identifier 'R' resolved as R__row_003."),
                                           QStringLiteral("Row 3: invalid SiO2 value 'abc' for sample R__row_003.")}));
    EXPECT_EQ(rows.last(), "Row 1002: duplicate identifier 'R' resolved as R__row_1002.");
    EXPECT_EQ(d.warnings.filter(QStringLiteral("… and ")),
              (QStringList{QStringLiteral("… and 1,599 more duplicate identifiers resolved, up to row 2601."),
                           QStringLiteral("… and 1,600 more rows with invalid SiO2 values, up to row 2601.")}));
    // The values behind the left-out messages are all read.
    EXPECT_EQ(d.samples.back()->name, "R__row_2601");
    EXPECT_TRUE(std::isnan(d.samples.back()->chemistry.at(QStringLiteral("SiO2"))));
}

TEST(DatasetBuilder, CensoredSummaryThreshold)
{
    for (const auto& [censored, expect_warning] : {std::pair{3, false}, std::pair{4, true}}) {
        std::vector<QStringList> records;
        for (int i = 0; i < 20; ++i)
            records.push_back({QStringLiteral("S%1").arg(i), i < censored ? QStringLiteral("<1") : QStringLiteral("50")});
        const Dataset d = dataset_from_rows(table(Q({u"Sample", u"SiO2"}), records));
        const QString summary = d.warnings.filter(QStringLiteral("SiO2: ")).first();
        EXPECT_TRUE(summary.contains(censored == 3 ? QStringLiteral("(15.0%)") : QStringLiteral("(20.0%)")));
        EXPECT_EQ(d.warnings.last().contains(QStringLiteral("exceed 15%")), expect_warning);
    }
}

// ---------------------------------------------------------------------------------
// CSV reader and entry points

TEST(CsvImport, DelimitersBomAndQuotes)
{
    const Dataset semicolon = import_geochem_file(csv_fixture("rocas_semicolon.csv"));
    EXPECT_EQ(semicolon.name, "rocas_semicolon");
    ASSERT_EQ(semicolon.samples.size(), 2u);
    EXPECT_EQ(semicolon.samples[0]->chemistry.at(QStringLiteral("SiO2")), 48.5);
    EXPECT_EQ(semicolon.samples[0]->latitude, 40.5);
    EXPECT_EQ(semicolon.warnings.first(), "Detected sample column: 'Muestra'");

    const Dataset bom = import_geochem_file(csv_fixture("bom_comma.csv"));
    EXPECT_EQ(bom.imported_columns.first(), "Sample");
    EXPECT_EQ(bom.samples.size(), 2u);

    const HeaderKeyedRows tabbed = read_csv_rows(csv_fixture("tabbed.csv"));
    ASSERT_EQ(tabbed.size(), 2u);
    EXPECT_EQ(row_value(tabbed[1], QStringLiteral("Sample")), "T-2");
    EXPECT_EQ(row_value(tabbed[1], QStringLiteral("K2O")), "2");

    const HeaderKeyedRows quoted = read_csv_rows(csv_fixture("lab_no_identifier.csv"));
    ASSERT_EQ(quoted.size(), 3u);
    EXPECT_EQ(row_value(quoted[0], QStringLiteral("Notes")), "first, with comma");
    EXPECT_EQ(row_value(quoted[1], QStringLiteral("Notes")), "two\nlines");
}

TEST(CsvImport, DuplicateHeadersAreKeptUnderNewNames)
{
    const Dataset d = import_geochem_file(csv_fixture("bar_duplicate_header.csv"));
    EXPECT_EQ(d.imported_columns, Q({u"Sample", u"SiO2", u"Na2O", u"K2O", u"Ba", u"Ba (2)"}));
    EXPECT_EQ(d.warnings.first(), "Column 'Ba' appears more than once; the later column was imported as 'Ba (2)'.");
    EXPECT_EQ(d.samples.at(0)->chemistry.at(QStringLiteral("Ba")), 400.0);
    EXPECT_EQ(d.samples.at(0)->chemistry.at(QStringLiteral("Ba (2)")), 410.0);
}

TEST(CsvImport, ShapesOfSmallFiles)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QByteArray bytes;
        std::size_t rows;
        QStringList columns;
    };
    const std::vector<Case> cases{
        {"single.csv", "Sample\nA\nB\n", 2, Q({u"Sample"})},
        {"empty.csv", "", 0, {}},
        {"header.csv", "Sample,SiO2\n", 0, {}},
        {"short.csv", "Sample,SiO2 ,Na2O\nA,1,2,3\nB\n\n,,\n", 3, Q({u"Sample", u"SiO2", u"Na2O"})},
        {"blank_first.csv", "\nA,1\n", 0, {}},
    };
    for (const Case& c : cases) {
        const QString path = write_text(dir, c.name, c.bytes);
        const HeaderKeyedRows rows = read_csv_rows(path);
        EXPECT_EQ(rows.size(), c.rows) << c.name;
        const Dataset d = import_geochem_file(path);
        EXPECT_EQ(d.imported_columns, c.columns) << c.name;
    }
    const HeaderKeyedRows short_rows = read_csv_rows(dir.filePath(QStringLiteral("short.csv")));
    EXPECT_EQ(row_value(short_rows[0], QStringLiteral("SiO2")), "1");
    EXPECT_EQ(row_value(short_rows[1], QStringLiteral("Na2O")), "");
    const Dataset empty = import_geochem_file(dir.filePath(QStringLiteral("empty.csv")));
    EXPECT_EQ(empty.warnings, Q({u"No rows found in imported file."}));
    const Dataset blank = import_geochem_file(dir.filePath(QStringLiteral("blank_first.csv")));
    // A blank first line is passed over, and "A,1" is the header.
    EXPECT_EQ(blank.warnings, Q({u"Line 1 holds no values and was skipped; the header was read from line 2.",
                                 u"No rows found in imported file."}));
    // Under a blank header cell the values are a column named by its place; past the
    // header's end they have no column, and the warning says so. Blank cells are no values.
    const QString past = write_text(dir, "past_header.csv", "Sample,,SiO2\nA, ,50,7\nB,x,51\n");
    const Dataset past_header = import_geochem_file(past);
    EXPECT_TRUE(past_header.warnings.contains(QStringLiteral("Column 2 has no header: its values were imported under the name 'Column 2'.")))
        << past_header.warnings.join(u'\n').toStdString();
    EXPECT_TRUE(past_header.warnings.contains(QStringLiteral("Columns without a header hold values that were not imported: 4.")))
        << past_header.warnings.join(u'\n').toStdString();
    ASSERT_EQ(past_header.samples.size(), 2u);
    const auto column_2 = past_header.samples[1]->extra_values.find(QStringLiteral("Column 2"));
    ASSERT_NE(column_2, past_header.samples[1]->extra_values.end());
    EXPECT_EQ(column_2->second, "x");
    const QString invalid = write_text(dir, "latin1.csv", QByteArray("Sample\nR\xe9\n"));
    EXPECT_TRUE(invalid_value_message([&] { read_csv_rows(invalid); })
                    .startsWith(QStringLiteral("File 'latin1.csv' is not valid UTF-8 text. It looks like text in an older encoding")));

    EXPECT_EQ(invalid_value_message([] { import_geochem_datasets(QStringLiteral("datos.txt")); }),
              "Unsupported geochemical data format: .txt");
    EXPECT_EQ(invalid_value_message([] { import_geochem_datasets(QStringLiteral("datos")); }),
              "Unsupported geochemical data format: ");
    EXPECT_TRUE(identifier_fallback_requests(QStringLiteral("datos.txt")).empty());
    const QString upper = write_text(dir, "ROCAS.CSV", "Sample,SiO2\nA,1\n");
    EXPECT_EQ(import_geochem_file(upper).name, "ROCAS");
}

// Every sample stores its chemistry and extra values in the same key order whether or
// not the row has every value; rows with gaps must not shift the keys of full rows.
TEST(DatasetBuilder, KeyOrderWithAndWithoutGaps)
{
    const HeaderKeyedRows rows = table(Q({u"Sample", u"SiO\u2082", u"X1", u"X2", u"Notes"}),
                                       {{QStringLiteral("A"), QStringLiteral("50"), QString(), QStringLiteral("3"),
                                         QStringLiteral("x")},
                                        {QStringLiteral("B"), QStringLiteral("51"), QStringLiteral("2"),
                                         QStringLiteral("4"), QStringLiteral("y")},
                                        {QStringLiteral("C"), QString(), QStringLiteral("<1"), QStringLiteral("5"),
                                         QString()}});
    const Dataset d = dataset_from_rows(rows);
    ASSERT_EQ(d.samples.size(), 3u);
    auto keys = [](const auto& map) {
        QStringList out;
        for (const auto& [key, value] : map) out.append(key);
        return out;
    };
    const QStringList extras = Q({u"SiO\u2082", u"X1", u"X2", u"Notes"});
    EXPECT_EQ(keys(d.samples[0]->chemistry), Q({u"SiO2", u"X2"}));
    EXPECT_EQ(keys(d.samples[1]->chemistry), Q({u"SiO2", u"X1", u"X2"}));
    EXPECT_EQ(keys(d.samples[2]->chemistry), Q({u"SiO2", u"X1", u"X2"}));
    EXPECT_EQ(d.samples[1]->chemistry.at(QStringLiteral("X1")), 2.0);
    EXPECT_EQ(d.samples[2]->chemistry.at(QStringLiteral("X1")), 0.5);
    for (const SamplePtr& sample : d.samples) EXPECT_EQ(keys(sample->extra_values), extras);
    EXPECT_EQ(d.samples[1]->extra_values.at(QStringLiteral("Notes")), "y");
    EXPECT_EQ(d.samples[2]->extra_values.at(QString::fromUtf16(u"SiO\u2082")), "");
}

// Each sample stores the keys of the values its own row holds, in column order, with
// the row's own numbers, however the rows with and without gaps alternate.
// The samples' maps share their key texts with counts taken for many copies at once:
// thousands of rows of one gap pattern among sixteen others (more than are kept at a
// time) keep every value in place, and once the samples are gone so is every count,
// so that the name's text is made afresh.
TEST(DatasetBuilder, SharedKeyCountsBalanceOverManyPatterns)
{
    QTemporaryDir dir;
    QByteArray text = "Sample,SiO2,Pq1,Pq2,Pq3,Pq4\n";
    constexpr int rows = 9000;
    for (int r = 0; r < rows; ++r) {
        const int pattern = r % 7 == 0 ? (r / 7) % 16 : 15;
        text += "S" + QByteArray::number(r) + "," + QByteArray::number(40 + r % 30);
        for (int k = 0; k < 4; ++k) text += "," + ((pattern >> k) & 1 ? QByteArray::number(r * 10 + k) : QByteArray());
        text += "\n";
    }
    {
        const Dataset many = import_geochem_file(write_text(dir, "patterns.csv", text));
        ASSERT_EQ(many.samples.size(), static_cast<std::size_t>(rows));
        for (const int r : {0, 1, 7, 4096, 4097, 8999}) {
            SCOPED_TRACE(r);
            const Sample& sample = *many.samples[static_cast<std::size_t>(r)];
            const int pattern = r % 7 == 0 ? (r / 7) % 16 : 15;
            EXPECT_EQ(sample.value(QStringLiteral("SiO2")), 40.0 + r % 30);
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(sample.value(QStringLiteral("Pq%1").arg(k + 1)),
                          (pattern >> k) & 1 ? std::optional<double>(r * 10.0 + k) : std::nullopt);
        }
    }
    for (const char* name : {"Pq1", "Pq4"}) {
        detail::SharedKeyText* key = detail::acquire_key_text(QString::fromUtf8(name));
        EXPECT_EQ(key->refs.load(), 1u) << name;
        detail::release_key_text(key);
    }
}

TEST(DatasetBuilder, ChemistryKeysFollowEachRowsGaps)
{
    QTemporaryDir dir;
    // Row r holds X(k+1) when bit k of r is set; the 16 gap patterns come twice.
    QByteArray text = "Sample,SiO2,X1,X2,X3,X4\n";
    for (int r = 0; r < 32; ++r) {
        text += "S" + QByteArray::number(r) + "," + QByteArray::number(40 + r);
        for (int k = 0; k < 4; ++k) text += "," + ((r >> k) & 1 ? QByteArray::number(r * 10 + k) : QByteArray());
        text += "\n";
    }
    const Dataset gaps = import_geochem_file(write_text(dir, "gaps.csv", text));
    ASSERT_EQ(gaps.samples.size(), 32u);
    for (int r = 0; r < 32; ++r) {
        SCOPED_TRACE(r);
        QStringList keys;
        std::vector<double> values;
        for (const auto& [key, value] : gaps.samples[static_cast<std::size_t>(r)]->chemistry) {
            keys.append(key);
            values.push_back(value);
        }
        QStringList expected_keys{QStringLiteral("SiO2")};
        std::vector<double> expected_values{40.0 + r};
        for (int k = 0; k < 4; ++k) {
            if (!((r >> k) & 1)) continue;
            expected_keys.append(QStringLiteral("X%1").arg(k + 1));
            expected_values.push_back(r * 10.0 + k);
        }
        EXPECT_EQ(keys, expected_keys);
        EXPECT_EQ(values, expected_values);
    }

    struct Case {
        const char* name;
        QByteArray text;
        std::vector<QStringList> keys;  // per sample
    };
    const std::vector<Case> cases = {
        // A numeric name is stored after the chemistry; a name that is no number is not,
        // and an empty recognised column still stores its missing value.
        {"names", "Sample,SiO2,X1\n7,50,1\n8,,2\nx9,51,\n",
         {Q({u"SiO2", u"Sample", u"X1"}), Q({u"SiO2", u"Sample", u"X1"}), Q({u"SiO2"})}},
        // "km" made only by the text after a closing quote still marks the distance
        // column, whose numbers are then kept out of the chemistry.
        {"distance", "Sample,SiO2,Dist\nA,50,3\nB,51,\"4 k\"m\n", {Q({u"SiO2"}), Q({u"SiO2"})}},
        {"no distance", "Sample,SiO2,Dist\nA,50,3\nB,51,\"4 k\"\n", {Q({u"SiO2", u"Dist"}), Q({u"SiO2"})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Dataset d = import_geochem_file(write_text(dir, "case.csv", c.text));
        ASSERT_EQ(d.samples.size(), c.keys.size());
        for (std::size_t s = 0; s < c.keys.size(); ++s) {
            QStringList keys;
            for (const auto& [key, value] : d.samples[s]->chemistry) keys.append(key);
            EXPECT_EQ(keys, c.keys[s]);
        }
    }
}

// Texts that repeat down a column are read once and shared, without changing a value.
TEST(DatasetBuilder, RepeatedTextFieldsKeepTheirValues)
{
    QTemporaryDir dir;
    const Dataset d = import_geochem_file(write_text(
        dir, "groups.csv", "Sample,Group,Lithology,SiO2\nA, G1 ,basalt,50\nB,G1,basalt,51\nC, G1 ,,52\nD,\"G1\",\"basalt \",53\n"));
    ASSERT_EQ(d.samples.size(), 4u);
    for (const SamplePtr& sample : d.samples) EXPECT_EQ(sample->group, "G1");
    EXPECT_EQ(d.samples[0]->lithology, "basalt");
    EXPECT_EQ(d.samples[1]->lithology, "basalt");
    EXPECT_EQ(d.samples[2]->lithology, "");
    EXPECT_EQ(d.samples[3]->lithology, "basalt");
}

namespace {

// The dataset of the direct CSV road equals the one built from the header-keyed rows,
// the reading's warnings first.
void expect_same_import(const Dataset& direct, const QStringList& read_warnings, const Dataset& expected)
{
    EXPECT_EQ(direct.warnings, read_warnings + expected.warnings);
    EXPECT_EQ(direct.imported_columns, expected.imported_columns);
    ASSERT_EQ(direct.samples.size(), expected.samples.size());
    for (std::size_t s = 0; s < direct.samples.size(); ++s) {
        const Sample& a = *direct.samples[s];
        const Sample& b = *expected.samples[s];
        EXPECT_EQ(a.name, b.name);
        ASSERT_EQ(a.chemistry.size(), b.chemistry.size());
        for (auto i = a.chemistry.begin(), j = b.chemistry.begin(); i != a.chemistry.end(); ++i, ++j) {
            EXPECT_EQ(i->first, j->first);
            EXPECT_TRUE(i->second == j->second || (std::isnan(i->second) && std::isnan(j->second)));
        }
        EXPECT_TRUE(std::equal(a.extra_values.begin(), a.extra_values.end(), b.extra_values.begin(),
                               b.extra_values.end()));
        EXPECT_TRUE(std::equal(a.censored_values.begin(), a.censored_values.end(), b.censored_values.begin(),
                               b.censored_values.end()));
        EXPECT_EQ(a.latitude, b.latitude);
        EXPECT_EQ(a.group, b.group);
        EXPECT_EQ(a.lithology, b.lithology);
        EXPECT_EQ(a.unit, b.unit);
        EXPECT_EQ(a.reference, b.reference);
        EXPECT_EQ(a.dataset_id, b.dataset_id);
        EXPECT_EQ(a.source_file_path, b.source_file_path);
        EXPECT_EQ(a.source_file_name, b.source_file_name);
        EXPECT_EQ(a.source_sheet_name, b.source_sheet_name);
        EXPECT_EQ(a.source_sheet_name.isNull(), b.source_sheet_name.isNull());
        EXPECT_EQ(a.coordinate_source, b.coordinate_source);
    }
}

}  // namespace

// A CSV file imported directly gives the very dataset built from its header-keyed rows.
TEST(CsvImport, DirectImportMatchesHeaderKeyedRows)
{
    QTemporaryDir dir;
    const std::vector<QByteArray> files = {
        "\xEF\xBB\xBFSample;SiO2;Na2O;K2O;Dist km;Notes\r\nR1;50,5;<0.5;1;3;\"a;b\"\r\n\r\nR2;51;;\"\";4 km\r\nR1; 52 ;x;2;5;;extra\n",
        "Sample,SiO2,,Zr,Zr,Lat\n S1 ,1,2,3,4,40.5\n,2,3\nS3,\"3\"\"\",,,,N40\n",
        "Id\tCu ppm\n1\t5\n2\t<2\n",
        // Numbers in place and through the text: spaces, decimal commas, a no-break space,
        // out-of-range values, quoted numbers and a canonical column under another name.
        "Sample,SiO2,TiO2,SiO\xE2\x82\x82,Rb\rA, 48,5 ,\"0.5\",1,1e999\rB,\xC2\xA0""50.5,+1,\"2\"\"\",-0\rC,nan,.5,,<0,01\r",
    };
    for (std::size_t k = 0; k < files.size(); ++k) {
        SCOPED_TRACE(k);
        const QString path = write_text(dir, "t.csv", files[k]);
        const Dataset direct = import_geochem_datasets(path, ImportOptions{.generate_automatic_names_by_sheet = {QStringLiteral("t")}}).front();
        const ReadTable read = read_csv_table(path);
        const Dataset expected = dataset_from_rows(
            read.rows, {.path = path, .dataset_name = QStringLiteral("t"),
                        .options = ImportOptions{.generate_automatic_names_by_sheet = {QStringLiteral("t")}},
                        .row_numbers = read.row_numbers});
        expect_same_import(direct, read.warnings, expected);
    }
}

// A CSV file large enough to be read in pieces at once gives the grid the one reading
// gives: blank lines, CR LF and lone CR endings, short and long records anywhere; and
// its samples, built on several threads a block of rows at a time, what the rows give.
TEST(CsvImport, LargeFileReadInPiecesMatchesHeaderKeyedRows)
{
    QTemporaryDir dir;
    // Twenty columns of numbers over tens of thousands of rows: many blocks of rows.
    QByteArray text = "Sample,SiO2,Na2O,K2O,Group,Notes";
    for (int k = 1; k <= 16; ++k) text += ",E" + QByteArray::number(k);
    text += "\r\n";
    const char* endings[] = {"\n", "\r\n", "\r", "\n\n", "\r\n\r\n"};
    for (int r = 0; text.size() < (9 << 19); ++r) {
        text += "S" + QByteArray::number(r % 60000);  // names come back: duplicates to resolve
        if (r % 97 == 5) {
            text += ",1";  // short record
        } else {
            text += "," + QByteArray::number(40 + r % 30) + "." + QByteArray::number(r % 7) + ",<0.5,x" +
                    QByteArray::number(r % 3) + ",G" + QByteArray::number(r % 9) + ",n" + QByteArray::number(r);
            for (int k = 1; k <= 16; ++k) text += (r + k) % 53 == 0 ? ",<1" : (r + k) % 61 == 0 ? ",x" : "," + QByteArray::number((r + k) % 10);
            if (r % 89 == 3) text += ",extra,cells";
        }
        text += endings[r % 11 == 0 ? (r / 11) % 5 : 0];
    }
    const QString path = write_text(dir, "big.csv", text);
    const Dataset direct = import_geochem_datasets(path).front();
    const ReadTable read = read_csv_table(path);
    const Dataset expected =
        dataset_from_rows(read.rows, {.path = path, .dataset_name = QStringLiteral("big"), .row_numbers = read.row_numbers});
    ASSERT_GT(direct.samples.size(), 40000u);
    expect_same_import(direct, read.warnings, expected);
    // Each thread's samples hold the dataset's texts, one text each for the whole
    // dataset, and the column's group texts, whichever thread met a text first.
    std::set<QString> groups;
    const Sample& first = *direct.samples.front();
    for (const SamplePtr& sample : direct.samples) {
        ASSERT_EQ(sample->dataset_id, QStringLiteral("big"));
        ASSERT_EQ(sample->dataset_id.constData(), first.dataset_id.constData());
        ASSERT_EQ(sample->source_file_name, QStringLiteral("big.csv"));
        ASSERT_EQ(sample->source_file_path, path);
        ASSERT_EQ(sample->source_file_path.constData(), first.source_file_path.constData());
        ASSERT_TRUE(sample->source_sheet_name.isNull());
        groups.insert(sample->group);
    }
    EXPECT_EQ(groups, (std::set<QString>{QString(), "G0", "G1", "G2", "G3", "G4", "G5", "G6", "G7", "G8"}));
    // Only the pieces take room for the rows' cells: the list of a file read in one run
    // is left empty, not sized for every line as well.
    const detail::CsvGrid grid = detail::read_csv_grid(path);
    EXPECT_GT(grid.pieces.size(), 1u);
    EXPECT_EQ(grid.cells.capacity(), 0u);

    // Padding past the budget is refused with the one reading's message, wherever it lies.
    QByteArray short_records = "Sample";
    for (int k = 0; k < 60; ++k) short_records += ",C" + QByteArray::number(k);
    short_records += "\n";
    while (short_records.size() < (9 << 19)) short_records += "s\n";
    const QString padded = write_text(dir, "padded.csv", short_records);
    const QString message = invalid_value_message([&] { read_csv_table(padded); });
    EXPECT_TRUE(message.contains(QStringLiteral("would make more than 2,000,000 table cells"))) << message.toStdString();
    EXPECT_EQ(invalid_value_message([&] { import_geochem_datasets(padded); }), message);

    // A very wide header over millions of blank lines holds no row, and takes no room.
    QByteArray blank = "Sample";
    for (int k = 0; k < 50000; ++k) blank += ",C" + QByteArray::number(k);
    blank += "\n" + QByteArray(9 << 19, '\n');
    const QString blank_path = write_text(dir, "blank.csv", blank);
    const Dataset empty = import_geochem_datasets(blank_path).front();
    EXPECT_TRUE(empty.samples.empty());
    EXPECT_EQ(empty.warnings, QStringList{QStringLiteral("No rows found in imported file.")});
}

TEST(CsvImport, IdentifierFallbackRequests)
{
    const std::vector<IdentifierFallbackRequest> requests =
        identifier_fallback_requests(csv_fixture("lab_no_identifier.csv"));
    ASSERT_EQ(requests.size(), 1u);
    const IdentifierFallbackRequest& r = requests[0];
    EXPECT_EQ(r.sheet_name, "lab_no_identifier");
    EXPECT_EQ(r.columns, Q({u"Lab", u"SiO2", u"Na2O", u"Notes"}));
    EXPECT_EQ(r.chemistry_columns, Q({u"SiO2", u"Na2O"}));
    EXPECT_EQ(r.candidate_columns, Q({u"Lab", u"Notes"}));
    EXPECT_EQ(r.candidate_preview.at(QStringLiteral("Lab")), Q({u"L1", u"L2", u"L3"}));

    // The answer stored under the request's key reaches the import of the same file.
    ImportOptions options;
    options.sample_identifier_column_override_by_sheet.insert({r.sheet_name, QStringLiteral("Lab")});
    const Dataset d = import_geochem_file(csv_fixture("lab_no_identifier.csv"), options);
    EXPECT_EQ(d.samples.size(), 3u);
    EXPECT_EQ(d.samples[2]->name, "L3");

    EXPECT_FALSE(identifier_fallback_request_for_rows(table(Q({u"Sample", u"SiO2", u"Na2O"}), {{}}), QStringLiteral("x")));
    EXPECT_FALSE(identifier_fallback_request_for_rows(table(Q({u"Lab", u"SiO2"}), {{}}), QStringLiteral("x")));
    const auto bare = identifier_fallback_request_for_rows(table(Q({u"SiO2", u"Na2O"}), {{QStringLiteral("1")}}),
                                                           QStringLiteral("x"));
    ASSERT_TRUE(bare.has_value());
    EXPECT_TRUE(bare->candidate_columns.isEmpty());
}

TEST(CsvImport, IdentifierCheckDecidesFromTheHeaderWhereItCan)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto write = [&dir](const QString& name, const QByteArray& text) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return file.fileName();
    };
    // Far past the part of the file the header is read from.
    QByteArray named = "Sample,SiO2\n";
    QByteArray unnamed = "Lab,SiO2,Na2O\n";
    for (int i = 0; i < 20000; ++i) {
        named += "R-" + QByteArray::number(i) + ",50\n";
        unnamed += "L-" + QByteArray::number(i) + ",50,3\n";
    }
    EXPECT_TRUE(identifier_fallback_requests(write("named.csv", named)).empty());
    const auto asked = identifier_fallback_requests(write("unnamed.csv", unnamed));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].candidate_columns, Q({u"Lab"}));
    EXPECT_EQ(asked[0].candidate_preview.at(QStringLiteral("Lab")).size(), 5);

    // A header longer than that part (a quoted name with line breaks) is read whole.
    QByteArray long_header = "\"Muestra\n" + QByteArray(70000, 'x') + "\",SiO2,Sample\nR-1,50,S-1\n";
    EXPECT_TRUE(identifier_fallback_requests(write("long.csv", long_header)).empty());
    QByteArray long_unnamed = "\"Lab\n" + QByteArray(70000, 'x') + "\",SiO2,Na2O\nL-1,50,3\n";
    const auto long_asked = identifier_fallback_requests(write("long_unnamed.csv", long_unnamed));
    ASSERT_EQ(long_asked.size(), 1u);
    EXPECT_EQ(long_asked[0].columns.size(), 3);

    // A header of one line longer than that part, with a name repeated, and one whose
    // quoted name holds that part's last line end: the keys the table has.
    QByteArray wide = "Sample";
    for (int c = 0; c < 20000; ++c) wide += ",c" + QByteArray::number(c);
    wide += ",c5\nS-1" + QByteArray(20001, ',') + "\n";
    QByteArray quoted = "Sample,\"" + QByteArray(70000, 'x') + "\n" + QByteArray(10, 'y') + "\",SiO2\nS-1,a,50\n";
    for (const auto& [name, text] : {std::pair{"wide.csv", wide}, std::pair{"quoted.csv", quoted}}) {
        const QString path = write(QString::fromLatin1(name), text);
        const ReadTable table = read_csv_table(path);
        QStringList table_keys;
        for (const auto& [key, value] : table.rows.front()) table_keys.append(key);
        EXPECT_EQ(detail::read_csv_header_keys(path), table_keys) << name;
    }
}

// ---------------------------------------------------------------------------------
// Light workbook reader

TEST(LightWorkbookReader, SheetsRowsAndSummaries)
{
    const auto sheets = read_xlsx_sheets(workbook_fixture("typed.xlsx"));
    ASSERT_EQ(sheets.size(), 3u);
    EXPECT_EQ(sheets[0].first, "Data");
    const HeaderKeyedRows& rows = sheets[0].second;
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(row_value(rows[0], QStringLiteral("Sample")), "R-1");
    // A number shown as a date is the date, as the Excel review reads it; other texts as stored.
    EXPECT_EQ(row_value(rows[0], QStringLiteral("Date")), "2023-03-15");
    EXPECT_EQ(row_value(rows[0], QStringLiteral("Flag")), "1");
    EXPECT_EQ(row_value(rows[1], QStringLiteral("Na2O")), "<0.5");

    const std::vector<ExcelSheetSummary> summaries = inspect_excel_workbook(workbook_fixture("uncached.xlsx"));
    ASSERT_EQ(summaries.size(), 1u);
    EXPECT_EQ(summaries[0].name, "Calc");
    EXPECT_EQ(summaries[0].row_count, 3);
    EXPECT_EQ(summaries[0].columns, Q({u"Sample", u"SiO2", u"Na2O", u"Total"}));
    EXPECT_EQ(summaries[0].uncached_formula_counts,
              (std::vector<std::pair<QString, std::int64_t>>{{QStringLiteral("Sample"), 1}, {QStringLiteral("Total"), 3}}));

    EXPECT_EQ(invalid_value_message([] { inspect_excel_workbook(QStringLiteral("data.xls")); }),
              "Unsupported Excel workbook format: .xls");
    EXPECT_EQ(invalid_value_message([] { inspect_excel_workbook(QStringLiteral("data")); }),
              "Unsupported Excel workbook format: ");
    // Refusals of the package layer name the file and what went wrong.
    const QString bomb = invalid_value_message([] { inspect_excel_workbook(workbook_fixture("bomb.xlsx")); });
    EXPECT_TRUE(bomb.startsWith(QStringLiteral("Could not read workbook 'bomb.xlsx': ")) && bomb.contains(QStringLiteral("safe limit")))
        << bomb.toStdString();
    const QString doctype = invalid_value_message([] { inspect_excel_workbook(workbook_fixture("doctype.xlsx")); });
    EXPECT_TRUE(doctype.startsWith(QStringLiteral("Could not read workbook 'doctype.xlsx': "))
                && doctype.contains(QStringLiteral("document type declaration")))
        << doctype.toStdString();
}

TEST(LightWorkbookReader, MatrixRulesOnHandMadeSheets)
{
    QTemporaryDir dir;
    MiniWorkbook book;
    book.shared_strings =
        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>Sample</t></si>"
        "<si><r><t>Si</t></r><r><t>O2</t></r></si></sst>";
    book.sheets_xml["sheet1.xml"] = worksheet_xml(
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"str\"><v> </v></c><c r=\"C1\" t=\"s\"><v>1</v></c>"
        "<c r=\"D1\" t=\"inlineStr\"><is><t>SiO2 </t></is></c><c r=\"E1\" t=\"inlineStr\"><is/></c></row>"
        "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>S1</t></is></c><c r=\"C2\"><v>50</v></c>"
        "<c r=\"D2\"><v>51</v></c><c r=\"F2\"><f>1+1</f></c></row>"
        "<row r=\"3\"/>"
        "<row r=\"5\"><c r=\"A5\"><f>A2</f><v></v></c><c r=\"B5\" t=\"b\"><v>1</v></c><c r=\"C5\"><v>1.5E-2</v></c></row>");
    book.sheets_xml["sheet2.xml"] = worksheet_xml("");
    book.sheets_entries = "<sheet name=\"Data\" r:id=\"rId1\"/><sheet r:id=\"rId2\" state=\"hidden\"/><sheet name=\"X\" r:id=\"rId7\"/>";
    const QString path = write_mini_workbook(dir, QStringLiteral("light.xlsx"), book);

    ZipPackage archive(path);
    const std::vector<QString> shared = read_shared_strings(archive);
    EXPECT_EQ(shared, (std::vector<QString>{QStringLiteral("Sample"), QStringLiteral("SiO2")}));
    FormulaCountMap counts;
    const TextMatrix matrix = read_xlsx_sheet_matrix(archive, QStringLiteral("xl/worksheets/sheet1.xml"), shared, &counts);
    ASSERT_EQ(matrix.size(), 3u);  // the row without cells leaves no gap
    EXPECT_EQ(matrix[0].size(), 5);
    EXPECT_EQ(matrix[0][4], "");  // an inline string without text
    EXPECT_EQ(matrix[1], Q({u"S1", u"", u"50", u"51", u"", u""}));
    EXPECT_EQ(matrix[2], Q({u"", u"1", u"1.5E-2"}));
    EXPECT_EQ(counts, (FormulaCountMap{{0, 1}, {5, 1}}));

    QStringList warnings;
    const HeaderKeyedRows rows = rows_from_matrix(matrix, &warnings);
    ASSERT_EQ(rows.size(), 2u);
    // "SiO2" and "SiO2 " are one header after trimming: both survive, the later renamed.
    EXPECT_EQ(row_value(rows[0], QStringLiteral("SiO2")), "50");
    EXPECT_EQ(row_value(rows[0], QStringLiteral("SiO2 (2)")), "51");
    // B5 holds a value under a blank header: it is keyed by its place, and said so.
    EXPECT_EQ(row_value(rows[1], QStringLiteral("Column 2")), "1");
    EXPECT_EQ(warnings, Q({u"Column 2 has no header: its values were imported under the name 'Column 2'.",
                           u"Column 'SiO2' appears more than once; the later column was imported as 'SiO2 (2)'."}));

    const auto sheets = workbook_sheets(archive);
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(sheets[1].first, "rId2");
    const std::vector<ExcelSheetSummary> summaries = inspect_excel_workbook(path);
    EXPECT_EQ(summaries[0].uncached_formula_counts,
              (std::vector<std::pair<QString, std::int64_t>>{{QStringLiteral("Sample"), 1}}));
    EXPECT_EQ(summaries[1].row_count, 0);
    EXPECT_TRUE(summaries[1].columns.isEmpty());

    const std::vector<Dataset> datasets = import_geochem_datasets(path);
    ASSERT_EQ(datasets.size(), 2u);
    EXPECT_EQ(datasets[1].warnings, Q({u"[rId2] Empty sheet skipped."}));
    // The entry naming no relationship the workbook holds is left out, and said so.
    ASSERT_GE(datasets[0].warnings.size(), 2);
    EXPECT_EQ(datasets[0].warnings[0], "[Data] sheet 'X' names the relationship 'rId7', which the workbook's "
                                       "relationships do not hold; it is left out, and the other sheets are read");
    EXPECT_TRUE(datasets[0].warnings.contains(
        QStringLiteral("[Data] Column 'SiO2' appears more than once; the later column was imported as 'SiO2 (2)'.")));
    EXPECT_EQ(parse_selected_excel_sheets(path, Q({u"Data"})).size(), 1u);
    EXPECT_TRUE(parse_selected_excel_sheets(path, Q({u"data"})).empty());

    EXPECT_EQ(xlsx_column_index(QStringLiteral("A1")), 0);
    EXPECT_EQ(xlsx_column_index(QStringLiteral("$AB$3")), 27);
    EXPECT_EQ(xlsx_column_index(QStringLiteral("b2")), 1);
    EXPECT_EQ(xlsx_column_index(QString()), 0);
    EXPECT_EQ(invalid_value_message([] { xlsx_column_index(QStringLiteral("ZZZZZZZZZZ1")); }),
              "Cell reference 'ZZZZZZZZZZ1' lies outside the worksheet (columns A to XFD, rows 1 to 1,048,576); the file "
              "is damaged, so open it in a spreadsheet program and save it again");
    EXPECT_EQ(workbook_target_path(QStringLiteral("/xl/worksheets/sheet1.xml")), "xl/worksheets/sheet1.xml");
    EXPECT_EQ(workbook_target_path(QStringLiteral("./worksheets/../worksheets/sheet1.xml")), "xl/worksheets/sheet1.xml");
}

// The reader works on the file's bytes: quoted fields, every line end, text after a
// closing quote and multi-byte characters must read as the text they stand for, and the
// UTF-8 check must see a character split across the pieces it is checked in.
TEST(CsvImport, BytesReadAsTheirText)
{
    QTemporaryDir dir;
    const QString path = write_text(dir, "q.csv",
                                    "Sample,SiO2,Notes\r\n"
                                    "\"\xC3\x91" "and\xC3\xBA\",\" 48,5 \",\"say \"\"hi\"\"\"!\r"
                                    "B,50,\"two,\r\nlines\"\n"
                                    "C,1e999,\"open\"");
    const HeaderKeyedRows rows = read_csv_rows(path);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(row_value(rows[0], QStringLiteral("Sample")), QString::fromUtf16(u"\u00d1and\u00fa"));
    EXPECT_EQ(row_value(rows[0], QStringLiteral("Notes")), "say \"hi\"!");
    EXPECT_EQ(row_value(rows[1], QStringLiteral("Notes")), "two,\r\nlines");
    EXPECT_EQ(row_value(rows[2], QStringLiteral("Notes")), "open");
    const Dataset d = import_geochem_file(path);
    ASSERT_EQ(d.samples.size(), 3u);
    EXPECT_EQ(d.samples[0]->name, QString::fromUtf16(u"\u00d1and\u00fa"));
    EXPECT_EQ(d.samples[0]->chemistry.at(QStringLiteral("SiO2")), 48.5);
    EXPECT_EQ(d.samples[1]->chemistry.at(QStringLiteral("SiO2")), 50.0);
    EXPECT_TRUE(std::isnan(d.samples[2]->chemistry.at(QStringLiteral("SiO2"))));
    EXPECT_TRUE(d.warnings.contains(QStringLiteral("Row 4: invalid SiO2 value '1e999' for sample C.")));

    // 65,535 ASCII bytes put a two-byte character across the first piece's end.
    QByteArray split = "Sample\n" + QByteArray(65535 - 7, 'a') + "\xC3\xA9\n";
    EXPECT_EQ(read_csv_rows(write_text(dir, "split.csv", split)).size(), 1u);
    for (const QByteArray& bad : {split + "x\xC3", split + "\xFF\n", QByteArray("Sample\n\xED\xA0\x80\n")})
        EXPECT_TRUE(invalid_value_message([&] { read_csv_rows(write_text(dir, "bad.csv", bad)); })
                        .startsWith(QStringLiteral("File 'bad.csv' is not valid UTF-8 text.")));
}

// The window's import reads a file once for both of its steps. Each step must answer
// what reading the file again would: the same questions, the same datasets, and each
// refusal at the same step with the same message.
TEST(QuickImportSource, AnswersAsTwoReadingsWouldAtEachStep)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QByteArray bytes;
        bool refused_at_check;
        bool refused_at_import;
    };
    const std::vector<Case> cases{
        {"named.csv", "Sample,SiO2,Na2O,K2O,Ba\nA,50,3,1,<5\nA,51,3.1,1.2,700\n,52,3,1,\n", false, false},
        {"unnamed.csv", "Code,SiO2,Na2O,K2O\nX1,50,3,1\nX2,51,3,1\n", false, false},
        {"bom_quoted.csv", "\xEF\xBB\xBFSample;SiO2;Note\n\"A\";\"50,5\";\"a \"\"b\"\"\"\n", false, false},
        {"duplicate_header.csv", "Sample,Ba,Ba\nA,1,2\n", false, false},
        {"empty.csv", "", false, false},
        {"header_only.csv", "Sample,SiO2\n", false, false},
        // A small file is parsed whole for its header; past 64 KiB only the start is.
        {"quote_below_header.csv", "Sample,SiO2\nA,1\n\"B,2\nC,3\n", true, false},
        {"quote_far_below_header.csv", "Sample,SiO2\n" + QByteArray("A,1\n").repeated(20000) + "\"B,2\nC,3\n", false,
         true},
        // Records that end at CR alone are records all the same.
        {"quote_far_below_header_cr.csv", "Sample,SiO2\r" + QByteArray("A,1\r").repeated(20000) + "\"B,2\rC,3\r", false,
         true},
        {"quote_in_header.csv", "Sample,\"SiO2\nA,1\n", true, false},
        {"latin1.csv", "Sample\nR\xe9\n", true, false},
        {"datos.txt", "Sample\nA\n", false, true},
    };
    for (const Case& c : cases) {
        const QString path = write_text(dir, c.name, c.bytes);
        const QString before_check = invalid_value_message([&] { identifier_fallback_requests(path); });
        std::optional<QuickImportSource> source;
        const QString at_check = invalid_value_message([&] { source.emplace(path); });
        EXPECT_EQ(at_check, before_check) << c.name;
        EXPECT_EQ(at_check != "no error", c.refused_at_check) << c.name;
        if (!source) continue;
        EXPECT_TRUE(source->identifier_fallback_requests() == identifier_fallback_requests(path)) << c.name;

        std::vector<Dataset> expected;
        const QString before_import = invalid_value_message([&] { expected = import_geochem_datasets(path); });
        std::vector<Dataset> got;
        const QString at_import = invalid_value_message([&] { got = source->datasets(); });
        EXPECT_EQ(at_import, before_import) << c.name;
        EXPECT_EQ(at_import != "no error", c.refused_at_import) << c.name;
        ASSERT_EQ(got.size(), expected.size()) << c.name;
        for (std::size_t i = 0; i < got.size(); ++i) {
            // Sample ids are handed out afresh by every import.
            ASSERT_EQ(got[i].samples.size(), expected[i].samples.size()) << c.name;
            for (std::size_t s = 0; s < got[i].samples.size(); ++s)
                got[i].samples[s]->sample_id = expected[i].samples[s]->sample_id;
            EXPECT_TRUE(got[i] == expected[i]) << c.name;
        }
    }

    // The datasets come from the text the check read, whatever the file holds by then.
    const QString path = write_text(dir, "changed.csv", "Sample,SiO2\nA,50\n");
    QuickImportSource source(path);
    write_text(dir, "changed.csv", "Sample,SiO2\nB,60\nC,61\n");
    const std::vector<Dataset> datasets = source.datasets();
    ASSERT_EQ(datasets.size(), 1u);
    ASSERT_EQ(datasets[0].samples.size(), 1u);
    EXPECT_EQ(datasets[0].samples[0]->name, "A");
}

// The recipe road hands its records over as one block of texts: every table must give
// the dataset its header-keyed rows give, warnings and their order included.
TEST(DatasetBuilder, ABlockOfTextsBuildsWhatItsRowsBuild)
{
    const auto text_table = [](const QStringList& header, const std::vector<QStringList>& records) {
        TextTable texts;
        texts.columns = header;
        texts.rows = records.size();
        for (const QStringList& record : records)
            for (qsizetype k = 0; k < header.size(); ++k) texts.cells.push_back(record.value(k));
        return texts;
    };
    std::vector<QStringList> many;
    for (int i = 0; i < 2500; ++i)
        many.push_back({i % 3 == 0 ? QStringLiteral("n.d.") : QStringLiteral("S%1").arg(i), QStringLiteral("abc"),
                        i % 2 ? QStringLiteral("<0.5") : QStringLiteral(" 3,5 "), QStringLiteral("Unit %1").arg(i % 4)});
    ImportOptions generated;
    generated.generate_automatic_names_by_sheet.insert(QStringLiteral("Hoja1"));
    generated.censored_value_handling_by_sheet.insert({QStringLiteral("Hoja1"), QStringLiteral("custom_fraction")});
    generated.censored_custom_fraction_by_sheet.insert({QStringLiteral("Hoja1"), 0.25});
    const struct {
        QStringList header;
        std::vector<QStringList> records;
        std::optional<ImportOptions> options;
    } cases[] = {
        {Q({u"Sample", u"SiO2"}), {}, std::nullopt},
        {Q({u"Sample", u"SiO2", u"Na2O", u"K2O", u"Latitude", u"Elevation", u"Unit"}),
         {{QStringLiteral(" A "), QStringLiteral("50.5"), QStringLiteral("<0.01"), QStringLiteral("bdl"),
           QStringLiteral("-33,4"), QStringLiteral("1.2 km"), QStringLiteral("Granite")},
          {QString(), QStringLiteral("51"), QString(), QStringLiteral("2"), QString(), QStringLiteral("300"), QString()},
          {QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("1e-3"), QStringLiteral("TRUE"),
           QStringLiteral("95"), QString(), QStringLiteral("Granite")}},
         std::nullopt},
        {Q({u"Lab", u"SiO2", u"Na2O", u"K2O"}), {{QStringLiteral("L1"), QStringLiteral("50")}, {QStringLiteral("L1")}},
         generated},
        {Q({u"Sample", u"SiO2", u"Na2O", u"Unit"}), many, generated},
        {Q({u"Sample", u"SiO2", u"Na2O", u"Unit"}), many, std::nullopt},
    };
    for (const auto& c : cases) {
        const DatasetFromRowsArguments arguments{.path = QStringLiteral("/data/book.xlsx"),
                                                 .dataset_name = QStringLiteral("Hoja1"),
                                                 .sheet_name = QStringLiteral("Hoja1"),
                                                 .options = c.options,
                                                 .leading_warnings = Q({u"[Hoja1] read first"})};
        const Dataset from_rows = dataset_from_rows(table(c.header, c.records), arguments);
        Dataset from_texts = dataset_from_text_table(text_table(c.header, c.records), arguments);
        // Identifiers are drawn fresh for every dataset and sample.
        from_texts.id = from_rows.id;
        ASSERT_EQ(from_texts.samples.size(), from_rows.samples.size());
        for (std::size_t i = 0; i < from_texts.samples.size(); ++i) {
            from_texts.samples[i]->sample_id = from_rows.samples[i]->sample_id;
            from_texts.samples[i]->dataset_id = from_rows.samples[i]->dataset_id;
        }
        EXPECT_EQ(from_texts.warnings, from_rows.warnings) << c.header.join(u',').toStdString() << " " << c.records.size();
        EXPECT_EQ(from_texts.imported_columns, from_rows.imported_columns);
        EXPECT_TRUE(from_texts == from_rows) << c.header.join(u',').toStdString() << " " << c.records.size();
    }
}

// Numbers as a table writes them: thousands grouped with a comma, a point or a space,
// either decimal mark, and a minus pasted as a dash. Every road (the CSV roads, the
// workbook's quick and light roads, the Excel review) stores the value as written or
// names the cell; none stores a value a thousand times off without a word, nor one a
// concentration cannot have. In the workbook the plain numbers are number cells, which
// show nothing of how the sheet's texts write numbers.

#include "data_io/numbers/censored_values.h"
#include "data_io/entry/geochem_import.h"
#include "csv_roads.h"
#include "package_builder.h"
#include "qstring_printer.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <cstring>
#include <random>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace varonite;
using varonite::testing::AnyReaderSheet;
using varonite::testing::through_csv_roads;
using varonite::testing::worksheet_xml;
using varonite::testing::write_any_reader_workbook;
using varonite::testing::write_csv;

namespace {

const double kMissing = std::numeric_limits<double>::quiet_NaN();

// One table of four samples: S1's Ba is the case's text; the others' Ba and every
// sample's SiO2 give the column's and the file's other numbers.
struct Form {
    const char* ba;           // S1's Ba as written (UTF-8)
    const char* other_ba;     // S2's Ba
    const char* silica;       // both samples' SiO2
    char delimiter;           // of the CSV file
    double stored;            // S1's Ba; NaN: none stored, and `warning` names the cell
    const char* warning;      // a part of the warning about S1's Ba, or nothing
    std::optional<double> limit = std::nullopt;  // the detection limit of a below-detection text
    // Where the workbook roads read S1's Ba otherwise: what they store, and their warning.
    std::optional<double> workbook = std::nullopt;
    const char* workbook_warning = nullptr;
    std::optional<double> workbook_limit = std::nullopt;
};

const char* const kNoBaValue = "which no Ba value can be";

const std::vector<Form>& forms()
{
    static const std::vector<Form> table{
        // A comma before three digits in a file of decimal points groups thousands. In
        // the workbook the points are number cells', and no text writes a decimal comma:
        // the text is written as the sheet shows its numbers, with a thousands comma.
        {"1,037", "985", "12.5", ',', 1037.0, nullptr},
        {"12,345", "985", "12.5", ',', 12345.0, nullptr},
        // A lead of three digits groups as a lead of one does.
        {"123,456", "985", "12.5", ',', 123456.0, nullptr},
        {"<1,000", "985", "12.5", ',', 500.0, nullptr, 1000.0},
        {"234,567,000", "985", "12.5", ',', kMissing, kNoBaValue},
        {"1,234.5", "985", "12.5", ',', 1234.5, nullptr},
        // A minus is kept whichever mark groups: it has no other reading.
        {"-1,037", "985", "12.5", ',', -1037.0, nullptr},
        // Spaces that group digits, whatever the decimal mark.
        {"1 037", "985", "12.5", ',', 1037.0, nullptr},
        {"1\u00a0037", "985", "45,5", ';', 1037.0, nullptr},
        {"12\u202f345,5", "985", "45,5", ';', 12345.5, nullptr},
        // A point before three digits in a file of decimal commas groups thousands; a
        // number cell is its number.
        {"1.037", "985", "45,5", ';', 1037.0, nullptr, std::nullopt, 1.037},
        {"1.234,5", "985", "45,5", ';', 1234.5, nullptr},
        {"<1.000", "985", "45,5", ';', 500.0, nullptr, 1000.0},
        {"123.456", "985", "45,5", ';', 123456.0, nullptr, std::nullopt, 123.456},
        // The same separator as the file's decimal mark is a decimal mark.
        {"1,037", "985", "45,5", ';', 1.037, nullptr},
        {"1.037", "985", "12.5", ',', 1.037, nullptr},
        // The column's own numbers outweigh the file's.
        {"1,037", "0,5", "12.5", ';', 1.037, nullptr},
        // Forms that cannot group thousands are decimals.
        {"0,125", "985", "12.5", ',', 0.125, nullptr},
        {"1,2345", "985", "12.5", ',', 1.2345, nullptr},
        {"1234,567", "985", "12.5", ',', 1234.567, nullptr},
        // Nothing in the file shows the mark: the cell is named, not stored a thousand
        // times off; in a workbook too, whose number cells hold no fraction that would
        // write the point.
        {"1,037", "985", "50", ',', kMissing, "reads as the decimal 1.037 or as the whole number 1037"},
        {"<1,000", "985", "50", ',', kMissing, "reads as the decimal <1.0 or as the whole number <1000"},
        {"123,456", "985", "50", ',', kMissing, "reads as the decimal 123.456 or as the whole number 123456"},
        // Groups that are no groups.
        {"1,23,456", "985", "12.5", ',', kMissing, "invalid Ba value '1,23,456'"},
        {"1 03", "985", "12.5", ',', kMissing, "invalid Ba value '1 03'"},
        // A minus pasted as the minus sign or a dash reads as a minus, as an ASCII minus
        // does: blank-corrected values below 0 are a laboratory's own.
        {"\u22120.5", "985", "12.5", ',', -0.5, nullptr},
        {"\u20132.5", "985", "12.5", ',', -2.5, nullptr},
        {"\u20143", "985", "12.5", ',', -3.0, nullptr},
        {"\ufe631.5", "985", "12.5", ',', -1.5, nullptr},
        {"\uff0d1.5", "985", "12.5", ',', -1.5, nullptr},
        {"\u22121,5", "985", "45,5", ';', -1.5, nullptr},
        // A dash alone is no number.
        {"\u2014", "985", "12.5", ',', kMissing, "invalid Ba value '\u2014'"},
    };
    return table;
}

std::string csv_of(const Form& form)
{
    const std::string d(1, form.delimiter);
    const auto field = [&](const std::string& text) {
        return text.find(form.delimiter) != std::string::npos ? "\"" + text + "\"" : text;
    };
    std::string text = "Sample" + d + "SiO2" + d + "Ba\n" + "S1" + d + field(form.silica) + d + field(form.ba) + "\n";
    for (const char* name : {"S2", "S3", "S4"}) text += name + d + field(form.silica) + d + field(form.other_ba) + "\n";
    return text;
}

// The same table as a workbook: plain numbers as number cells, any other text as a
// text cell, as a spreadsheet holds a pasted text.
QString workbook_of(const QTemporaryDir& dir, const QString& name, const Form& form)
{
    const auto cell = [](const std::string& ref, const std::string& text) {
        const bool number = !text.empty() && text.find_first_not_of("0123456789.") == std::string::npos
                            && text.find('.') == text.rfind('.');
        if (number) return "<c r=\"" + ref + "\"><v>" + text + "</v></c>";
        std::string escaped;
        for (const char c : text) escaped += c == '<' ? std::string("&lt;") : c == '&' ? std::string("&amp;") : std::string(1, c);
        return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + escaped + "</t></is></c>";
    };
    const std::string rows = "<row r=\"1\">" + cell("A1", "Sample") + cell("B1", "SiO2") + cell("C1", "Ba") + "</row>"
                             + "<row r=\"2\">" + cell("A2", "S1") + cell("B2", form.silica) + cell("C2", form.ba)
                             + "</row>";
    std::string more;
    for (int r = 3; r <= 5; ++r) {
        const std::string n = std::to_string(r);
        more += "<row r=\"" + n + "\">" + cell("A" + n, "S" + std::to_string(r - 1)) + cell("B" + n, form.silica)
                + cell("C" + n, form.other_ba) + "</row>";
    }
    return write_any_reader_workbook(dir, name, {AnyReaderSheet{"Data", worksheet_xml(rows + more)}});
}

const Sample* sample_named(const Dataset& dataset, const QString& name)
{
    for (const auto& sample : dataset.samples)
        if (sample->name == name) return sample.get();
    return nullptr;
}

void expect_form_read(const Dataset& dataset, Form form, const char* road, bool workbook = false)
{
    SCOPED_TRACE(road);
    if (workbook && form.workbook) {
        form.stored = *form.workbook;
        form.warning = form.workbook_warning;
        if (form.workbook_limit) form.limit = form.workbook_limit;
        if (std::isnan(form.stored)) form.limit.reset();
    }
    const QString warnings = dataset.warnings.join(u'\n');
    const Sample* s1 = sample_named(dataset, QStringLiteral("S1"));
    ASSERT_NE(s1, nullptr) << warnings.toStdString() << "\nsamples: "
                           << varonite::testing::names_of(dataset).join(u',').toStdString();
    const std::optional<double> ba = s1->value(QStringLiteral("Ba"));
    if (std::isnan(form.stored)) {
        EXPECT_FALSE(ba) << *ba;
    } else {
        ASSERT_TRUE(ba) << warnings.toStdString();
        EXPECT_DOUBLE_EQ(*ba, form.stored);
    }
    if (form.warning) {
        EXPECT_TRUE(warnings.contains(QString::fromUtf8(form.warning))) << warnings.toStdString();
    } else {
        EXPECT_FALSE(warnings.contains(QStringLiteral("Ba value"))) << warnings.toStdString();
    }
    const auto censored = s1->censored_values.find(QStringLiteral("Ba"));
    EXPECT_EQ(censored != s1->censored_values.end(), form.limit.has_value());
    if (form.limit && censored != s1->censored_values.end()) {
        EXPECT_DOUBLE_EQ(censored->second.limit, *form.limit);
    }
    // S2's plain Ba is read as written beside it.
    const Sample* s2 = sample_named(dataset, QStringLiteral("S2"));
    ASSERT_NE(s2, nullptr);
    const double other = QString::fromUtf8(form.other_ba).replace(u',', u'.').toDouble();
    EXPECT_EQ(s2->value(QStringLiteral("Ba")), std::optional<double>(other));
}

TEST(NumberForms, EveryRoadReadsANumberAsWrittenOrNamesIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int k = 0;
    for (const Form& form : forms()) {
        SCOPED_TRACE(std::string("Ba ") + form.ba + " beside " + form.other_ba + ", SiO2 " + form.silica);
        const QString stem = QStringLiteral("form%1").arg(++k);
        const auto roads = through_csv_roads(write_csv(dir, stem + QStringLiteral(".csv"), csv_of(form)));
        ASSERT_EQ(roads.quick.size(), 1u);
        ASSERT_EQ(roads.import.size(), 1u);
        expect_form_read(roads.quick.front(), form, "CSV quick import");
        expect_form_read(roads.import.front(), form, "CSV file import");
        expect_form_read(roads.rows, form, "CSV rows");

        const QString book = workbook_of(dir, stem + QStringLiteral(".xlsx"), form);
        const std::vector<Dataset> quick = import_geochem_datasets(book);
        ASSERT_EQ(quick.size(), 1u);
        expect_form_read(quick.front(), form, "workbook quick import", true);
        const std::vector<Dataset> light = detail::datasets_from_xlsx_rows(book, std::nullopt);
        ASSERT_EQ(light.size(), 1u);
        expect_form_read(light.front(), form, "workbook light road", true);
        const varonite::testing::FirstProposalImport review = varonite::testing::import_first_proposal(book);
        ASSERT_TRUE(review.errors.isEmpty()) << review.errors.join(u'\n').toStdString();
        expect_form_read(review.dataset, form, "Excel review", true);
    }
}

// The reading of one text under each decimal mark, and what a text shows of the mark.
TEST(NumberForms, ATextReadsByTheColumnsMark)
{
    const CensoringOptions options;
    struct Case {
        const char16_t* text;
        DecimalMark mark;
        double number;  // NaN: none
        bool ambiguous;
    };
    const std::vector<Case> cases{
        {u"1,037", DecimalMark::point, 1037.0, false},   {u"1,037", DecimalMark::comma, 1.037, false},
        {u"1,037", DecimalMark::unknown, kMissing, true}, {u"1,037", DecimalMark::both, kMissing, true},
        {u"1.037", DecimalMark::comma, 1037.0, false},   {u"1.037", DecimalMark::point, 1.037, false},
        {u"1.037", DecimalMark::unknown, 1.037, false},   {u"1.037", DecimalMark::both, kMissing, true},
        {u"123,456", DecimalMark::point, 123456.0, false}, {u"123.456", DecimalMark::comma, 123456.0, false},
        {u"123,456", DecimalMark::unknown, kMissing, true}, {u"1234,567", DecimalMark::point, 1234.567, false},
        {u"1.037e2", DecimalMark::comma, 103.7, false},   {u"1,5e-3", DecimalMark::point, 0.0015, false},
        {u"1_000", DecimalMark::unknown, 1000.0, false},  {u"n.d.", DecimalMark::point, kMissing, false},
        {u"1,234,567.25", DecimalMark::comma, 1234567.25, false},
        {u"1.234.567", DecimalMark::point, 1234567.0, false},
        {u"\u2212\u0661,\u0665", DecimalMark::unknown, -1.5, false},  // Arabic-Indic digits
        {u"1e999", DecimalMark::point, kMissing, false},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        const ColumnNumberReading reading = read_column_number(text, options, c.mark);
        if (std::isnan(c.number)) {
            EXPECT_TRUE(std::isnan(reading.number)) << reading.number;
        } else {
            EXPECT_DOUBLE_EQ(reading.number, c.number);
        }
        EXPECT_EQ(reading.ambiguous.has_value(), c.ambiguous);
    }
    // "<5." stays no limit; a grouped limit under the legacy rule subtracts exactly.
    EXPECT_FALSE(read_column_number(QStringLiteral("<5."), options, DecimalMark::point).record);
    const ColumnNumberReading legacy =
        read_column_number(QStringLiteral("<1,000"), {QStringLiteral("legacy_offset"), 0.5}, DecimalMark::point);
    ASSERT_TRUE(legacy.record);
    EXPECT_EQ(legacy.number, 999.99);
    EXPECT_EQ(legacy.record->raw_text, QStringLiteral("<1,000"));

    const auto shown = [](std::initializer_list<const char16_t*> texts) {
        DecimalMarkEvidence evidence;
        for (const char16_t* text : texts) show_decimal_mark(evidence, QString::fromUtf16(text));
        return evidence.mark();
    };
    EXPECT_EQ(shown({u"1,037", u"985", u"1.037", u"n.d.", u"<1,000", u"123,456", u"-123.456"}), DecimalMark::unknown);
    EXPECT_EQ(shown({u"1234,567"}), DecimalMark::comma);
    EXPECT_EQ(shown({u"12.5"}), DecimalMark::point);
    EXPECT_EQ(shown({u"0,125"}), DecimalMark::comma);
    EXPECT_EQ(shown({u"<0,5"}), DecimalMark::comma);
    EXPECT_EQ(shown({u"1.234,5"}), DecimalMark::comma);
    EXPECT_EQ(shown({u"1,234,567"}), DecimalMark::point);
    EXPECT_EQ(shown({u"12.5", u"45,5"}), DecimalMark::both);
    EXPECT_EQ(column_decimal_mark({}, {.point = true}), DecimalMark::point);
    EXPECT_EQ(column_decimal_mark({.comma = true}, {.point = true}), DecimalMark::comma);
    // A file that shows both marks leaves a column that shows none open.
    EXPECT_EQ(column_decimal_mark({}, {.point = true, .comma = true}), DecimalMark::unknown);
}

}  // namespace


namespace {

// What a cell shows of its column's mark is the same read in one word, as the CSV reader
// reads it, whatever the bytes after it hold, as read from its text.
TEST(NumberForms, ACellShowsTheSameMarkReadInOneWord)
{
    std::mt19937_64 random(11);
    const std::string alphabet = "0123456789.,-< e+a";
    const auto check = [](const std::string& text, const std::string& after,
                          const DecimalMarkEvidence& before = DecimalMarkEvidence{}) {
        SCOPED_TRACE("'" + text + "' before '" + after + "'");
        const std::string buffer = text + after;
        DecimalMarkEvidence word = before;
        show_decimal_mark(word, buffer.data(), text.size(), buffer.data() + buffer.size());
        DecimalMarkEvidence whole = before;
        show_decimal_mark(whole, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        // A column that shows one mark learns only of the other in one word.
        if (before.point != before.comma) {
            whole.open_point = word.open_point;
            whole.open_comma = word.open_comma;
        }
        EXPECT_EQ(word, whole);
    };
    for (const char* text : {"0", "5.", ".5", "12.5", "48,5", "1.037", "1,037", "012.345", "12345678", "1234.567",
                             "1.234.567", "1,234.5", "<0,8", "-1,037", "1 037", "n.d.", "1e5", "."}) {
        check(text, "");
        check(text, "9.9,9.9,9");
        check(text, "\xff\xfe\x80zz");
        check(text, "", {.point = true});
        check(text, "12345678", {.comma = true});
    }
    for (int k = 0; k < 100000; ++k) {
        std::string text;
        for (std::size_t i = random() % 10; i > 0; --i) {
            const std::uint64_t pick = random() % 20;
            text += pick < 12 ? static_cast<char>('0' + pick % 10) : alphabet[10 + (pick - 12)];
        }
        std::string after;
        for (std::uint64_t i = random() % 9; i > 0; --i) after += alphabet[random() % alphabet.size()];
        check(text, after, DecimalMarkEvidence{.point = random() % 4 == 0, .comma = random() % 4 == 0});
    }
}

// A CSV file's common cells, short plain decimals, are read from its bytes in place;
// its rows built apart take the whole road for every cell. Both store the same values
// to the last bit, with the same below-detection records, kept texts and warnings: in
// a column of decimal points and one of decimal commas, each with open texts of both
// separators ("1.037", "1,037"), in a column whose unit converts and one whose header
// is not the variable's name, with values no analysis holds, a row of major oxides
// over any analysis's sum, and the file's last cell at the very end of its bytes.
TEST(NumberForms, CellsReadInPlaceStoreWhatTheWholeRoadStores)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string text =
        "Sample,SiO2,Al2O3,Ba,Sr,Rb (ppb),Ce (ppm),Nd\n"
        "S1,62.194,13.5,13054,\"45,5\",120,31.5,7\n"
        "S2,145.2,0,1.037,\"1,037\",1.037,\"1,037\",12345678\n"
        "S3,100,30.25,\"1,037\",1.037,,.5,123456789\n"
        "S4,0.123,5.,007.25,-12.345,<0.5,1e5,.\n"
        "S5,<0.5,,99999999,\"0,123\",0.000001,0,\"12,5\"\n"
        "S6,9,0.5,.1234567,\"12,5\",5,00000000,1.5";
    const auto roads = through_csv_roads(write_csv(dir, QStringLiteral("in_place.csv"), text));
    ASSERT_EQ(roads.import.size(), 1u);
    const Dataset& in_place = roads.import.front();
    const Dataset& whole = roads.rows;
    const auto same_bits = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    ASSERT_EQ(varonite::testing::names_of(whole), varonite::testing::names_of(in_place));
    EXPECT_EQ(whole.warnings, in_place.warnings);
    for (std::size_t k = 0; k < in_place.samples.size(); ++k) {
        const Sample& read = *in_place.samples[k];
        const Sample& expected = *whole.samples[k];
        SCOPED_TRACE(read.name.toStdString());
        ASSERT_EQ(read.chemistry.size(), expected.chemistry.size());
        for (auto a = read.chemistry.begin(), b = expected.chemistry.begin(); a != read.chemistry.end(); ++a, ++b) {
            EXPECT_EQ(a->first, b->first);
            EXPECT_TRUE(same_bits(a->second, b->second))
                << a->first.toStdString() << ": " << a->second << " against " << b->second;
        }
        EXPECT_TRUE(read.extra_values == expected.extra_values);
        EXPECT_TRUE(read.censored_values == expected.censored_values);
    }
    // The table is read as its columns write it: the readings above are the right ones.
    const auto value = [&](const char* sample, const char* key) {
        const Sample* found = sample_named(in_place, QString::fromLatin1(sample));
        return found == nullptr ? std::nullopt : found->value(QString::fromLatin1(key));
    };
    EXPECT_EQ(value("S1", "SiO2"), 62.194);
    EXPECT_EQ(value("S2", "SiO2"), 145.2);
    EXPECT_EQ(value("S2", "Ba"), 1.037);
    EXPECT_EQ(value("S3", "Ba"), 1037.0);
    EXPECT_EQ(value("S2", "Sr"), 1.037);
    EXPECT_EQ(value("S5", "Sr"), 0.123);
    EXPECT_EQ(value("S6", "Ba"), 0.1234567);
    EXPECT_EQ(value("S6", "Nd"), 1.5);
    EXPECT_TRUE(varonite::testing::has_warning_containing(in_place, QStringLiteral("145.2")));
}

}  // namespace

/*
 * Pins the exact results of the shared helpers for numbers as text, value conversion, text, ids,
 * JSON, file writing, ordered maps and errors. Most tests feed literal input to one helper and
 * compare the outcome with a literal, so a changed digit, quote or exception type shows up here.
 * The layers lean on each other: the JSON writer is held to the same number forms as repr_double,
 * and the reader must take back what the writer gives. The locale test changes process-wide state
 * and puts it back. The id test with several threads joins them all before it reads what they
 * made.
 */
#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/ids.h"
#include "core/ids_detail.h"
#include "core/json_io.h"
#include "core/number_text.h"
#include "core/ordered_map.h"
#include "core/text_utils.h"
#include "core/value_conversions.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QUuid>

#include <clocale>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

using namespace varonite;

// Whole values keep a ".0" so that they still read as floating point. The form switches to an
// exponent at 1e16 and below 0.0001: 1e15 is written out in full and 1e-05 is not, with at least
// two exponent digits.
TEST(NumberText, ReprDoubleGivesShortestRoundTripForms)
{
    const std::pair<double, const char*> cases[] = {
        {1.0, "1.0"},         {100000.0, "100000.0"}, {0.0001, "0.0001"}, {1e-05, "1e-05"},
        {1e16, "1e+16"},      {1e15, "1000000000000000.0"}, {1.5e16, "1.5e+16"}, {0.1, "0.1"},
        {-0.0, "-0.0"},       {2.0 / 3.0, "0.6666666666666666"}, {123.456, "123.456"},
        {1e-300, "1e-300"},   {-2.5e-7, "-2.5e-07"}, {7.172995780590718, "7.172995780590718"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(repr_double(value), QString::fromLatin1(text)) << text;
    EXPECT_EQ(repr_double(std::nan("")), "nan");
    EXPECT_EQ(repr_double(-HUGE_VAL), "-inf");
}

TEST(NumberText, GeneralAndFixedFormsAndRounding)
{
    // The second argument counts significant digits, not decimals: 1234567 at six becomes
    // 1.23457e+06. Trailing zeros and a bare point are dropped, so 100.0 gives "100".
    EXPECT_EQ(format_general(1234567.0, 6), "1.23457e+06");
    EXPECT_EQ(format_general(0.5, 10), "0.5");
    EXPECT_EQ(format_general(100.0, 10), "100");
    // An exact tie goes to the even neighbour, so 2.5 gives 2 while 3.5 gives 4; values that are
    // not ties, such as -3.7, go to the nearest whole number.
    EXPECT_EQ(format_fixed(2.5, 0), "2");
    EXPECT_EQ(round_half_even(2.5), 2.0);
    EXPECT_EQ(round_half_even(3.5), 4.0);
    EXPECT_EQ(round_half_even(-2.5), -2.0);
    EXPECT_EQ(round_half_even(-3.7), -4.0);
    EXPECT_EQ(round_to_decimals(2.675, 2), 2.67);  // the binary value lies below the tie
    EXPECT_EQ(round_to_decimals(0.125, 2), 0.12);  // an exact tie goes to even
    EXPECT_EQ(round_to_decimals(1.23456789, 9), 1.23456789);
}

TEST(NumberText, ParsesNumbersLikeAGeneralFloatReader)
{
    EXPECT_EQ(parse_number_text(u" 12.5 "), 12.5);
    EXPECT_EQ(parse_number_text(u"\u00a0-3e2\u3000"), -300.0);
    // A single underscore is accepted between digits only; the refused list below holds the
    // doubled, leading and trailing ones.
    EXPECT_EQ(parse_number_text(u"1_000.5"), 1000.5);
    EXPECT_EQ(parse_number_text(u".5"), 0.5);
    EXPECT_EQ(parse_number_text(u"5."), 5.0);
    EXPECT_EQ(parse_number_text(u"\u0661\u0662"), 12.0);  // Arabic-Indic digits
    EXPECT_TRUE(std::isinf(*parse_number_text(u"-Infinity")));
    EXPECT_TRUE(std::isnan(*parse_number_text(u"nan")));
    // A number too large for a double reads as infinity and one too small as zero; neither counts
    // as malformed text.
    EXPECT_EQ(*parse_number_text(u"1e400"), HUGE_VAL);
    EXPECT_EQ(*parse_number_text(u"1e-400"), 0.0);
    for (const char16_t* bad : {u"", u" ", u"1,5", u"1__0", u"_1", u"1_", u"e5", u"1e", u"--1", u"0x10", u"1.2.3"})
        EXPECT_FALSE(parse_number_text(bad).has_value()) << QString::fromUtf16(bad).toStdString();
    // The same word reads as a number by default, so callers that need finite values must ask for
    // the refusal.
    EXPECT_FALSE(parse_number_text(u"nan", {.allow_non_finite = false}).has_value());

    // The flag tells a well-formed integer that does not fit from text that is no integer, since
    // both return no value. Twenty nines exceed the 64-bit range.
    bool overflow = false;
    EXPECT_EQ(parse_integer_text(u" -42 "), -42);
    EXPECT_FALSE(parse_integer_text(u"4.2").has_value());
    EXPECT_FALSE(parse_integer_text(u"99999999999999999999", &overflow).has_value());
    EXPECT_TRUE(overflow);
}

TEST(NumberText, DecimalCommaLocaleChangesNothing)
{
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // The text is copied because a later setlocale call may overwrite the storage the returned
    // pointer refers to.
    const std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_ALL, "es_ES.UTF-8")) GTEST_SKIP() << "es_ES.UTF-8 locale is not installed";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", 1.5);
    EXPECT_STREQ(buf, "1,5");  // the locale really writes a comma
    EXPECT_EQ(repr_double(1.5), "1.5");
    EXPECT_EQ(format_general(1234.5, 10), "1234.5");
    EXPECT_EQ(format_fixed(0.25, 3), "0.250");
    EXPECT_EQ(parse_number_text(u"1.5"), 1.5);
    EXPECT_FALSE(parse_number_text(u"1,5").has_value());
    EXPECT_EQ(dump_json(Record(0.5)), "0.5\n");
    EXPECT_EQ(parse_json("[2.25]")[0].get<double>(), 2.25);
    // The locale belongs to the whole process, so it is restored for the tests that follow. The
    // checks above are EXPECTs, which let the test reach this line after a failure.
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(ValueConversions, NumberIntegerTextAndTruth)
{
    EXPECT_EQ(to_number(Record(true)), 1.0);
    EXPECT_EQ(to_number(Record(" 2.5 ")), 2.5);
    EXPECT_EQ(to_number(Record(3)), 3.0);
    // Text that does not hold a number is an invalid value, while null and arrays are the wrong
    // type altogether; callers can tell the two apart by the exception.
    EXPECT_THROW(to_number(Record("abc")), InvalidValueError);
    EXPECT_THROW(to_number(Record(nullptr)), WrongTypeError);
    EXPECT_THROW(to_number(Record::array()), WrongTypeError);

    // A floating value is cut toward zero, so -2.9 gives -2 and not -3. Text is stricter: "1.5" is
    // refused below rather than cut.
    EXPECT_EQ(to_integer(Record(-2.9)), -2);
    EXPECT_EQ(to_integer(Record(" +7 ")), 7);
    EXPECT_EQ(to_integer(Record(false)), 0);
    EXPECT_THROW(to_integer(Record(std::nan(""))), InvalidValueError);
    EXPECT_THROW(to_integer(Record(HUGE_VAL)), OverflowError);
    EXPECT_THROW(to_integer(Record("1.5")), InvalidValueError);
    EXPECT_THROW(to_integer(Record(nullptr)), WrongTypeError);

    EXPECT_EQ(to_text(Record(2.0)), "2.0");
    EXPECT_EQ(to_text(Record(12)), "12");
    EXPECT_EQ(to_text(Record(true)), "True");
    EXPECT_EQ(to_text(Record(nullptr)), "None");

    for (const Record& falsy : {Record(false), Record(nullptr), Record(0), Record(0.0), Record(""), Record::array(), Record::object()})
        EXPECT_FALSE(truth_value(falsy)) << falsy.dump();
    // Text and arrays are judged by being non-empty, not by content: "false", a lone space and an
    // array holding one zero all count as true. NaN does too, as it is not zero.
    for (const Record& truthy : {Record("false"), Record(" "), Record(std::nan("")), Record(-1), Record::array({0})})
        EXPECT_TRUE(truth_value(truthy)) << truthy.dump();
}

TEST(TextUtils, TrimCaseFoldAndOrder)
{
    EXPECT_EQ(trim_text(u"\u2028\u00a0 Sr \u3000\u001f"), "Sr");
    EXPECT_EQ(trim_text(u"\u200b x"), QString::fromUtf16(u"\u200b x"));  // zero-width space is not white space
    // Folding can lengthen the text: the six letters of "Straße" become seven, so positions in the
    // folded form do not match the source.
    EXPECT_EQ(casefold(u"Straße"), "strasse");
    EXPECT_TRUE(casefold_equal(u"Straße", u"STRASSE"));
    // The last capital sigma folds to the ordinary small sigma, not the word-final one, so the
    // result does not depend on a letter's place in the word.
    EXPECT_EQ(casefold(u"ΣΊΣΥΦΟΣ"), QString::fromUtf16(u"σίσυφοσ"));
    EXPECT_EQ(strip_accents(u"Éxito"), "Exito");
    // U+10000 is above U+FF61 by code point, below it by UTF-16 units.
    const QString astral = QString::fromUcs4(U"\U00010000");
    EXPECT_TRUE(code_point_less(QString::fromUtf16(u"\uff61"), astral));
    EXPECT_EQ(code_point_length(astral + "a"), 2);
    // Positions count code points and the end is excluded. Counted in UTF-16 units, 1 to 3 would
    // begin in the middle of the surrogate pair.
    EXPECT_EQ(code_point_slice(astral + "ab", 1, 3), "ab");
}

TEST(TextUtils, QuotedForm)
{
    EXPECT_EQ(quoted_text(u"Sr"), "'Sr'");
    // Double quotes are used only when the text has a single quote and no double one; with both
    // present, single quotes stay and the inner one is escaped.
    EXPECT_EQ(quoted_text(u"O'Neil"), "\"O'Neil\"");
    EXPECT_EQ(quoted_text(u"a'b\"c"), "'a\\'b\"c'");
    EXPECT_EQ(quoted_text(u"tab\there\nx\\"), "'tab\\there\\nx\\\\'");
    // Unprintable characters take the shortest escape that fits: two hex digits below U+0100, four
    // up to U+FFFF, eight above. Printable ones such as é stay as they are.
    EXPECT_EQ(quoted_text(u"\u00a0\u200b\x01"), "'\\xa0\\u200b\\x01'");
    EXPECT_EQ(quoted_text(u"SiO₂ é"), QString::fromUtf16(u"'SiO₂ é'"));
    EXPECT_EQ(quoted_text(QString::fromUcs4(U"\U000E0001")), "'\\U000e0001'");
}

TEST(Ids, StableProjectIdSlugAndDigest)
{
    // Without any part that has visible text there is nothing to digest, and the prefix alone is
    // the id.
    EXPECT_EQ(stable_project_id("legend-scheme", {}), "legend-scheme");
    EXPECT_EQ(stable_project_id("legend-scheme", {"  ", ""}), "legend-scheme");
    const QString id = stable_project_id("legend-scheme", {" Lithology "});
    EXPECT_TRUE(id.startsWith("legend-scheme-lithology-"));
    EXPECT_EQ(id.size(), QString("legend-scheme-lithology-").size() + 10);
    // Parts are trimmed and blank ones skipped before the digest is taken, so stray spaces or
    // empty fields do not change an id.
    EXPECT_EQ(id, stable_project_id("legend-scheme", {"", "Lithology", " "}));
    EXPECT_NE(id, stable_project_id("legend-scheme", {"lithology"}));  // same slug, other digest
    // The boundary between parts counts: "a b" as one part and "a", "b" as two must not meet in
    // one id.
    EXPECT_NE(stable_project_id("p", {"a b"}), stable_project_id("p", {"a", "b"}));
    EXPECT_TRUE(stable_project_id("p", {"Straße"}).startsWith("p-strasse-"));
    // These letters leave nothing for the slug, so the id is "p-" and the ten digest characters.
    const QString only_symbols = stable_project_id("p", {"éé"});
    EXPECT_EQ(only_symbols.size(), 2 + 10);
    // The slug would be 47 letters, a hyphen and "b". The cut falls after the hyphen, which stays,
    // and the digest's own separator makes the second one.
    const QString long_id = stable_project_id("p", {QString(47, 'a') + " b"});
    EXPECT_TRUE(long_id.startsWith("p-" + QString(47, 'a') + "--"));
    const QString a = next_sample_id(), b = next_sample_id();
    EXPECT_NE(a, b);
    EXPECT_EQ(a.size(), 39);
    EXPECT_EQ(a.capacity(), a.size());  // held for a project's life: no growth margin
    EXPECT_TRUE(a.startsWith("sample-"));
}

// The digits written in place are those of the UUID the same random words make, for
// every digit value at every place (each word all one nibble, and the sixteen values
// in turn across the words, both ways round) and for many random words.
TEST(Ids, RandomIdDigitsAreThoseOfTheVersionFourUuidOfTheirWords)
{
    // A bare array cannot be a vector's element, so the four words are wrapped in a struct.
    struct Words {
        quint32 w[4];
    };
    std::vector<Words> cases = {{0u, 0u, 0u, 0u},
                                {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
                                {0x01234567u, 0x89ABCDEFu, 0x01234567u, 0x89ABCDEFu},
                                {0xFEDCBA98u, 0x76543210u, 0xFEDCBA98u, 0x76543210u},
                                {0x0123ABCDu, 0x89ABCDEFu, 0x7F00FF01u, 0x00000A0Bu}};
    for (quint32 nibble = 0; nibble < 16; ++nibble) {
        // Multiplying repeats the digit in all eight places: 0xA gives 0xAAAAAAAA, and 15 gives
        // 0xFFFFFFFF without overflowing.
        const quint32 word = nibble * 0x11111111u;
        cases.push_back({{word, word, word, word}});
    }
    // The fixed seed gives the same words on every run, so a failure can be repeated.
    QRandomGenerator generator(20240611u);
    for (int i = 0; i < 2000; ++i) {
        Words words;
        generator.fillRange(words.w);
        cases.push_back(words);
    }
    for (const Words& each : cases) {
        const auto& words = each.w;
        // The expected UUID overwrites six random bits: the third group's top digit becomes 4, and
        // the top two bits of the next byte become binary 10. With all bits set, 0xFFFF turns into
        // 0x4FFF and 0xFF into 0xBF.
        const QUuid uuid(words[0], static_cast<ushort>(words[1] >> 16), static_cast<ushort>((words[1] & 0x0FFFu) | 0x4000u),
                         static_cast<uchar>(((words[2] >> 24) & 0x3Fu) | 0x80u), static_cast<uchar>(words[2] >> 16),
                         static_cast<uchar>(words[2] >> 8), static_cast<uchar>(words[2]),
                         static_cast<uchar>(words[3] >> 24), static_cast<uchar>(words[3] >> 16),
                         static_cast<uchar>(words[3] >> 8), static_cast<uchar>(words[3]));
        // Written between guards: the digits fill their place exactly.
        QString written(detail::UUID_HEX_DIGITS + 2, u'?');
        detail::write_uuid_hex(written.data() + 1, words);
        ASSERT_EQ(written, u'?' + uuid.toString(QUuid::Id128) + u'?')
            << std::hex << words[0] << ' ' << words[1] << ' ' << words[2] << ' ' << words[3];
    }
    const QString id = prefixed_random_id(QStringLiteral("filter-"));
    EXPECT_TRUE(id.startsWith(QStringLiteral("filter-")));
    EXPECT_EQ(id.size(), 7 + 32);
    EXPECT_EQ(random_uuid_hex().size(), 32);
}

// Each thread draws from a generator of its own: threads building rows side by side
// never hand out the same id.
TEST(Ids, IdsMadeOnSeveralThreadsAtOnceAreAllDistinct)
{
    constexpr int kThreads = 4;
    constexpr int kEach = 20000;
    // The outer vector has its full size before any thread starts and each thread appends only to
    // its own inner vector, so no lock is needed.
    std::vector<std::vector<QString>> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&made, t] {
            for (int i = 0; i < kEach; ++i) made[static_cast<std::size_t>(t)].push_back(next_sample_id());
        });
    for (std::thread& thread : threads) thread.join();
    QSet<QString> distinct;
    for (const std::vector<QString>& ids : made)
        for (const QString& id : ids) {
            EXPECT_EQ(id.size(), 39);
            distinct.insert(id);
        }
    // A set drops repeats, so one id handed out twice would leave fewer than 80000.
    EXPECT_EQ(distinct.size(), kThreads * kEach);
}

TEST(JsonIo, WriterLayoutAndRefusals)
{
    Record doc = Record::object();
    doc["name"] = "Basalt ñ ₂";
    doc["values"] = Record::array({1, 2.0, 1e-05, true, nullptr});
    doc["empty_list"] = Record::array();
    doc["empty_map"] = Record::object();
    doc["quote"] = "a\"b\\c\n\x01";
    const QByteArray expected =
        "{\n"
        "  \"name\": \"Basalt ñ ₂\",\n"
        "  \"values\": [\n"
        "    1,\n"
        "    2.0,\n"
        "    1e-05,\n"
        "    true,\n"
        "    null\n"
        "  ],\n"
        "  \"empty_list\": [],\n"
        "  \"empty_map\": {},\n"
        "  \"quote\": \"a\\\"b\\\\c\\n\\u0001\"\n"
        "}\n";
    EXPECT_EQ(dump_json(doc), expected);
    // JSON has no form for NaN, so the writer throws instead of producing text that strict readers
    // refuse.
    EXPECT_THROW(dump_json(Record::array({std::nan("")})), InvalidValueError);
    Record unordered = Record::object();
    unordered["b"] = 1;
    unordered["a"] = Record::object({{"z", 1.5}, {"y", "é"}});
    // The canonical form sorts keys at every level and has no spacing or final newline, so
    // insertion order leaves no trace in it.
    EXPECT_EQ(canonical_json(unordered), "{\"a\":{\"y\":\"é\",\"z\":1.5},\"b\":1}");
}

TEST(JsonIo, ReaderAcceptsNonFiniteKeepsKindsAndRepeatedKeys)
{
    const Record r = parse_json(R"({"a": 1, "b": NaN, "c": -Infinity, "a": 2.5, "d": "\u00e9\ud83d\ude00", "e": 1.0})");
    ASSERT_TRUE(r.is_object());
    // A repeated key keeps its first place but takes its last value: "a" still comes first and
    // holds 2.5.
    EXPECT_EQ(r.begin().key(), "a");
    EXPECT_EQ(r["a"].get<double>(), 2.5);
    EXPECT_TRUE(std::isnan(r["b"].get<double>()));
    EXPECT_EQ(r["c"].get<double>(), -HUGE_VAL);
    EXPECT_EQ(QString::fromStdString(r["d"].get<std::string>()), QString::fromUcs4(U"é\U0001F600"));
    EXPECT_TRUE(r["e"].is_number_float());
    EXPECT_TRUE(parse_json("7").is_number_integer());
    EXPECT_THROW(parse_json("NaN", {.allow_non_finite = false}), JsonSyntaxError);
    for (const char* bad : {"", "{", "[1,]", "{\"a\" 1}", "\"x", "01", "[1] 2", "\"\x01\"", "tru"})
        EXPECT_THROW(parse_json(bad), JsonSyntaxError) << bad;
    // The brackets balance, so depth is the only ground for refusal; the reader must report it as
    // a syntax error rather than exhaust the stack.
    const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
    EXPECT_THROW(parse_json(deep), JsonSyntaxError);
    try {
        parse_json("{\n  \"a\": ?}");
        FAIL();
    } catch (const JsonSyntaxError& e) {
        // Lines and columns count from 1: on the second line two spaces, the quoted key, the colon
        // and a space fill columns 1 to 7.
        EXPECT_EQ(e.message(), "the text at line 2, column 8 is not a value (a number, a text in double quotes, true, "
                               "false or null): '?'");
    }
}

TEST(JsonIo, RoundTripThroughReaderAndWriter)
{
    Record doc = Record::object();
    // The sum is not the double nearest 0.3, so a writer that rounded its digits would fail the
    // exact comparison below.
    doc["x"] = 0.1 + 0.2;
    doc["big"] = 12345678901234LL;
    doc["neg"] = -0.0;
    const Record back = parse_json(dump_json(doc));
    EXPECT_EQ(back["x"].get<double>(), 0.1 + 0.2);
    EXPECT_TRUE(back["big"].is_number_integer());
    // Negative zero compares equal to zero, so only the sign bit shows whether it survived.
    EXPECT_TRUE(std::signbit(back["neg"].get<double>()));
}

TEST(JsonIo, AtomicWriteReplacesOrLeavesTheOldFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("nested/folder/file.json");
    // The folders in this path do not exist yet; the write has to create them.
    write_file_atomically(path, "first\n");
    write_file_atomically(path, "second\n");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "second\n");
    // Hidden files are listed too, so a leftover temporary file would raise the count above one.
    EXPECT_EQ(QDir(dir.filePath("nested/folder")).entryList(QDir::Files | QDir::Hidden).size(), 1);
    // A target that is a folder cannot be replaced: error, no stray temporary file.
    QDir(dir.path()).mkpath("target_is_folder/inner");
    EXPECT_THROW(write_file_atomically(dir.filePath("target_is_folder"), "x"), OsError);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);
}

TEST(OrderedMapAndErrors, InsertionOrderAndKinds)
{
    OrderedMap<QString, int> m;
    m["b"] = 1;
    m["a"] = 2;
    // Storing under a key already present changes the value but not its place, so "b" stays first.
    m["b"] = 3;
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m.begin()->first, "b");
    EXPECT_EQ(m.begin()->second, 3);

    const WorkbookGridTooLargeError e("too big");
    // Read through the base class, the error must still name its own kind, since handlers catch by
    // base type.
    const InvalidValueError& base = e;
    EXPECT_STREQ(base.kind_name(), "WorkbookGridTooLargeError");
    EXPECT_EQ(error_representation(base), "WorkbookGridTooLargeError('too big')");
}

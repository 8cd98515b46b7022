#include "core/errors.h"
#include "core/interface_text.h"
#include "core/json_io.h"
#include "core/number_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace varonite {
namespace {

// The number writer works on the digits of to_chars itself; repr_double is the
// reference form every stored number must keep.
TEST(JsonNumbers, FloatsAreWrittenInTheReferenceForm)
{
    std::vector<double> values{0.0, -0.0, 1.0, -1.0, 0.1, 0.5, 2.5, 100.0, 1e-4, 9.999e-5, 1e-5, 0.00012345,
                               1e15, 9999999999999998.0, 1e16, 1.5e16, 123456789012345.6, 1e100, 1e-100,
                               5e-324, 2.2250738585072014e-308, std::numeric_limits<double>::max(),
                               -std::numeric_limits<double>::max(), 1.0 / 3.0, 0.1 + 0.2, 1200.5, 7e22, 1e21};
    std::mt19937_64 random(20261217);
    for (int i = 0; i < 20000; ++i) {
        const double value = std::bit_cast<double>(random());
        if (std::isfinite(value)) values.push_back(value);
        values.push_back(static_cast<double>(random() % 2000000) / 7.0 - 100000.0);
    }
    for (const double value : values) {
        const QByteArray written = dump_json(Record(value));
        ASSERT_EQ(written, QByteArray::fromStdString(repr_double_std(value)) + '\n') << repr_double_std(value);
        const Record back = parse_json(written);
        ASSERT_TRUE(back.is_number_float()) << written.constData();
        ASSERT_EQ(std::bit_cast<std::uint64_t>(back.get<double>()), std::bit_cast<std::uint64_t>(value)) << written.constData();
    }
}

// Measured values are short decimals; both the writer and the reader take them by a
// road of their own, which must give exactly what the general one gives: the same
// shortest text, and the correctly rounded double, whether read as a record or by an
// array reader straight into a model.
TEST(JsonNumbers, ShortDecimalsWriteAndReadExactly)
{
    std::vector<std::string> texts{"0.0001", "0.00010000000000000002", "0.1", "0.3", "-2.5", "1200.5", "7.0",
                                   "999999999999999.9", "99999999999999.99", "100000000000000.0", "0.30000000000000004",
                                   "123456789012345.6", "1234567890.12345678", "9007199254740993.5", "-0.0", "0.0",
                                   "-0", "12", "-7", "0.000099999", "5.0000000000000001", "4.35", "2.675", "1e-05"};
    std::mt19937_64 random(57);
    for (int i = 0; i < 60000; ++i) {
        // 1 to 19 digits with the point anywhere among them, now and then a sign.
        const int digits = 1 + static_cast<int>(random() % 19);
        std::string text = random() % 4 == 0 ? "-" : "";
        std::string body;
        for (int d = 0; d < digits; ++d) body += static_cast<char>('0' + random() % 10);
        body.erase(0, std::min(body.find_first_not_of('0'), body.size() - 1));
        const std::size_t point = random() % body.size();
        text += point == 0 ? "0." + body : body.substr(0, point) + "." + body.substr(point);
        texts.push_back(text);
    }

    // Reads the array at "values" straight into doubles, as the project reader does.
    struct Straight final : JsonArrayReader {
        std::vector<double> values;
        const std::vector<std::string_view>& route() const override
        {
            static const std::vector<std::string_view> keys = {"values"};
            return keys;
        }
        Record read_array(JsonCursor& cursor, int depth) override
        {
            cursor.read_array(depth, [](JsonCursor& c, int d, void* self) {
                double value = 0.0;
                if (!c.read_number(value)) value = c.read_value(d).get<double>();
                static_cast<Straight*>(self)->values.push_back(value);
            }, this);
            return Record(nullptr);
        }
    };

    QByteArray document = "{\"values\": [";
    for (const std::string& text : texts) document += QByteArray::fromStdString(text) + ",\n    ";
    document += "null]}";
    Straight straight;
    parse_json(document, {.array_reader = &straight});
    ASSERT_EQ(straight.values.size(), texts.size() + 1);
    EXPECT_TRUE(std::isnan(straight.values.back()));

    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string& text = texts[i];
        double expected = 0.0;
        const auto parsed = std::from_chars(text.data(), text.data() + text.size(), expected);
        ASSERT_EQ(parsed.ptr, text.data() + text.size()) << text;
        // An integer reads as an integer record; its double drops the sign of zero.
        const Record read = parse_json(QByteArray::fromStdString(text));
        const double value = read.get<double>();
        if (read.is_number_float()) {
            ASSERT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(expected)) << text;
        } else {
            ASSERT_EQ(value, expected) << text;
        }
        ASSERT_EQ(std::bit_cast<std::uint64_t>(straight.values[i]), std::bit_cast<std::uint64_t>(value)) << text;
        if (read.is_number_float()) {
            ASSERT_EQ(dump_json(read), QByteArray::fromStdString(repr_double_std(value)) + '\n') << text;
        }
    }
}

TEST(JsonNumbers, IntegersAtTheEdgesOf64Bits)
{
    struct Case {
        const char* text;
        bool is_unsigned;
    };
    for (const Case& c : {Case{"9223372036854775807", false}, Case{"-9223372036854775808", false},
                          Case{"9223372036854775808", true}, Case{"18446744073709551615", true}, Case{"0", false},
                          Case{"-0", false}}) {
        for (const bool refuse : {false, true}) {
            const Record value = parse_json(c.text, {.refuse_big_integers = refuse});
            EXPECT_TRUE(value.is_number_integer()) << c.text;
            EXPECT_EQ(value.is_number_unsigned(), c.is_unsigned) << c.text;
            EXPECT_EQ(dump_json(value), QByteArray(c.text == QByteArray("-0") ? "0" : c.text) + '\n');
        }
    }
    // Past the range: refused with its position when asked, else the nearest float.
    struct Big {
        const char* text;
        const char* message;
        double nearest;
    };
    for (const Big& c : {Big{"18446744073709551616", "the whole number at line 1, column 1 is beyond the 64-bit range: '18446744073709551616'", 18446744073709551616.0},
                         Big{"[1, -9223372036854775809]", "the whole number at line 1, column 5 is beyond the 64-bit range: '-9223372036854775809'", -9223372036854775809.0},
                         Big{"{\"a\":\n 1" "000000000000000000000000000000000000}", "the whole number at line 2, column 2 is beyond the 64-bit range: '100000000000000000000000…'", 1e36}}) {
        try {
            parse_json(c.text, {.refuse_big_integers = true});
            ADD_FAILURE() << c.text;
        } catch (const JsonSyntaxError& error) {
            EXPECT_EQ(error.message(), QString::fromUtf8(c.message));
        }
        const Record lenient = parse_json(c.text);
        const Record& number = lenient.is_array() ? lenient[1] : lenient.is_object() ? lenient["a"] : lenient;
        EXPECT_TRUE(number.is_number_float()) << c.text;
        EXPECT_EQ(number.get<double>(), c.nearest) << c.text;
    }
    // Decimals out of the float range read as the general reader reads them.
    EXPECT_EQ(parse_json("1e999").get<double>(), HUGE_VAL);
    EXPECT_EQ(parse_json("-1e999").get<double>(), -HUGE_VAL);
    EXPECT_EQ(parse_json("1e-400").get<double>(), 0.0);
    EXPECT_TRUE(parse_json("1E+2").is_number_float());
}

// A text that is no JSON is told where a text editor shows the place (line, and column
// in characters) and in words a user can act on, with what stands there; each message
// has its row in the interface language and reads back.
TEST(JsonText, SyntaxErrorsAreToldByLineAndColumnInWords)
{
    const char* not_a_value = " is not a value (a number, a text in double quotes, true, false or null): ";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"{\"x\": 1,\n \"y\": +49.2}", "the value at line 2, column 7 is not a number: '+49.2'"},
        {"[.5]", "the value at line 1, column 2 is not a number: '.5'"},
        {"[\"\xc3\xa9\", tru]", std::string("the text at line 1, column 7") + not_a_value + "'tru'"},
        {"{'a': 1}", "a name in double quotes should stand at line 1, column 2 (a comma after the last entry leaves "
                     "one missing): \"'a'\""},
        {"[None]", std::string("the text at line 1, column 2") + not_a_value + "'None'"},
        {"[1,]", "a value is missing at line 1, column 4"},
        {"", "the file ends at line 1, column 1, where a value should follow; it may have been cut short"},
        {"{\"a\": [1,\n", "the file ends at line 2, column 1, where a value should follow; it may have been cut short"},
        {"{", "the file ends at line 1, column 2 before every list and record is closed; it may have been cut short"},
        {"{\"a\" 1}", "a colon should follow the name at line 1, column 6: '1'"},
        {"[1 2]", "a comma or a closing bracket should stand at line 1, column 4: '2'"},
        {"{\"a\": 1,}", "a name in double quotes should stand at line 1, column 9 (a comma after the last entry leaves "
                        "one missing): '}'"},
        {"[1] 2", "more text follows the end of the data at line 1, column 5: '2'"},
        {"01", "more text follows the end of the data at line 1, column 2: '1'"},
        {"\"x", "a text in double quotes is not closed before the file ends at line 1, column 3"},
        {"\"\x01\"", "a text in double quotes holds a line break or another control character at line 1, column 2"},
        {"[\"\\q\"]", "a backslash in a text stands before a character it cannot escape at line 1, column 4: 'q'"},
        {"[\"\\u12\"]", "the escape at line 1, column 5 needs four hexadecimal digits after \\u"},
        {std::string(600, '['), "the lists and records nest too deeply at line 1, column 513"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text.substr(0, 40));
        QString message;
        try {
            parse_json(QByteArray::fromStdString(text));
            ADD_FAILURE() << "read without an error";
            continue;
        } catch (const JsonSyntaxError& error) {
            message = error.message();
        }
        EXPECT_EQ(message, QString::fromStdString(expected));
        // No parser's words and no byte offset.
        EXPECT_FALSE(message.contains(QStringLiteral("Expecting")));
        EXPECT_FALSE(message.contains(QStringLiteral("char ")));
        const QString spanish = translate_text(message, u"es");
        EXPECT_NE(spanish, message);
        EXPECT_TRUE(spanish.contains(QStringLiteral("línea"))) << spanish.toStdString();
        EXPECT_EQ(translate_text(spanish, u"en"), message);
    }
}

// The line of an error far into a large text is counted over stretches of it, with
// a call after each (a mapped file lets its pages go there); the line and column are
// those of a plain count, a line break at a stretch's edge included.
TEST(JsonText, TheLineOfAnErrorFarIntoALargeTextIsCountedInStretches)
{
    constexpr int kLines = 400000;
    std::string text = "[\n";
    for (int i = 0; i < kLines; ++i) text += "  12345678901234567,\n";  // 21 bytes a line
    text += "  tru]";
    int calls = 0;
    JsonReadOptions options;
    options.after_scanned_stretch = [](void* context) { ++*static_cast<int*>(context); };
    options.scanned_stretch_context = &calls;
    QString message;
    try {
        parse_json(QByteArray::fromStdString(text), options);
    } catch (const JsonSyntaxError& error) {
        message = error.message();
    }
    EXPECT_TRUE(message.startsWith(QStringLiteral("the text at line %1, column 3").arg(kLines + 2))) << message.toStdString();
    EXPECT_EQ(calls, static_cast<int>(text.size() / (8 << 20)));
}

TEST(JsonText, StringsKeepTextAndEscapeOnlyWhatJsonNeeds)
{
    std::string all_controls;
    for (char c = 1; c < 0x20; ++c) all_controls += c;
    const Record value = Record::array({"plain", "", "°C ñ ₂ 😀", "a\"b\\c/d", all_controls, std::string(1, '\0'), "\x7f"});
    const QByteArray written = dump_json(value);
    EXPECT_TRUE(written.contains("\"°C ñ ₂ 😀\""));
    EXPECT_TRUE(written.contains("\"a\\\"b\\\\c/d\""));
    EXPECT_TRUE(written.contains("\"\\u0001\\u0002\\u0003\\u0004\\u0005\\u0006\\u0007\\b\\t\\n\\u000b\\f\\r\\u000e"));
    EXPECT_TRUE(written.contains("\\u001f\""));
    EXPECT_TRUE(written.contains("\"\\u0000\""));
    EXPECT_TRUE(written.contains("\"\x7f\""));
    EXPECT_EQ(parse_json(written), value);
    // Escapes mixed with long plain runs read back whole.
    const std::string long_text = std::string(5000, 'x') + "\"\n" + std::string(3, 'y') + "é" + std::string(70, 'z');
    EXPECT_EQ(parse_json(dump_json(Record(long_text))).get<std::string>(), long_text);
    // Texts are scanned several bytes at a time: each kind of byte that ends a plain
    // run, at every place in and around a word, and the last bytes of the document.
    for (const std::string& stop : std::vector<std::string>{"\"", "\\", "\n", std::string(1, '\x1f'), std::string(1, '\0'), "é", "\x7f", " "}) {
        for (std::size_t at = 0; at <= 17; ++at) {
            const std::string text = std::string(at, 'a') + stop + std::string(17 - at, 'b');
            ASSERT_EQ(parse_json(dump_json(Record(text))).get<std::string>(), text) << at;
            const Record key = Record::object({{text, 1}});
            ASSERT_EQ(parse_json(compact_json(key)), key) << at;
        }
    }
    // Bytes a text may not hold are refused wherever they stand in a word.
    for (std::size_t at = 0; at <= 17; ++at) {
        for (const char bad : {'\x01', '\x1f', '\xff', '\xc0'}) {
            const QByteArray text = "\"" + QByteArray(static_cast<qsizetype>(at), 'a') + bad + QByteArray(17, 'b') + "\"";
            EXPECT_THROW(parse_json(text), JsonSyntaxError) << at << " " << int(bad);
        }
    }
}

// White space is skipped several bytes at a time: runs of every length and mix, at
// the end of the text too, and a byte that is no JSON white space still stops it.
TEST(JsonText, WhiteSpaceRunsOfAnyLength)
{
    std::mt19937 random(7);
    const char blanks[] = {' ', ' ', ' ', '\n', '\t', '\r'};
    const auto run = [&](int length) {
        QByteArray text;
        for (int i = 0; i < length; ++i) text += blanks[random() % sizeof blanks];
        return text;
    };
    for (int length = 0; length <= 24; ++length) {
        const QByteArray text = run(length) + "{" + run(length) + "\"a\"" + run(length) + ":" + run(length) + "[" +
                                run(length) + "1.5" + run(length) + "," + run(length) + "\"x y\"" + run(length) + "]" +
                                run(length) + "}" + run(length);
        ASSERT_EQ(parse_json(text), Record::parse(R"({"a": [1.5, "x y"]})")) << length;
        for (const char stray : {'\v', '\f', '\0', '\xa0'}) {
            QByteArray broken = run(length) + "[" + QByteArray(9, ' ');
            broken += stray;
            broken += QByteArray(9, ' ') + "1]";
            EXPECT_THROW(parse_json(broken), JsonSyntaxError) << length << " " << int(stray);
        }
    }
}

// Objects are gathered on one stack shared by every open object; repeated keys must
// still be found in small and hashed objects alike after nested objects moved it.
TEST(JsonText, RepeatedKeysAcrossNestedObjectsKeepFirstPositionAndLastValue)
{
    for (const int width : {3, 15, 16, 17, 40, 300}) {
        QByteArray text = "{";
        Record expected = Record::object();
        for (int k = 0; k < width; ++k) {
            const std::string key = "key " + std::to_string(k);
            text += "\"" + QByteArray::fromStdString(key) + "\": {";
            Record inner = Record::object();
            for (int j = 0; j < width; ++j) {
                const std::string inner_key = "i" + std::to_string(j);
                text += "\"" + QByteArray::fromStdString(inner_key) + "\": " + QByteArray::number(j) + ", ";
                inner[inner_key] = j;
            }
            text += "\"i0\": \"again\"}, ";
            inner["i0"] = "again";
            expected[key] = inner;
        }
        text += "\"key 0\": [], \"key " + QByteArray::number(width - 1) + "\": null}";
        expected["key 0"] = Record::array();
        expected[std::string("key ") + std::to_string(width - 1)] = nullptr;
        const Record read = parse_json(text);
        ASSERT_EQ(read, expected) << width;
        EXPECT_EQ(read.begin().key(), "key 0");
        EXPECT_EQ(dump_json(parse_json(dump_json(read))), dump_json(read));
    }
}

}  // namespace
}  // namespace varonite

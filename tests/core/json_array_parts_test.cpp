// An array read in parts of its text side by side gives what one reading from its
// start gives: the same elements in order, the same failure at the same place.
#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/json_io.h"

#include <QByteArray>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace varonite;

namespace {

// Reads the array at "items" into one text per element (its record, compactly written),
// in parts of at least `smallest` bytes, or at once when `smallest` is none.
struct Items final : JsonArrayReader, JsonArrayParts {
    std::optional<std::ptrdiff_t> smallest;
    std::vector<std::vector<std::string>> parts{1};
    std::vector<std::string> read;
    std::size_t parts_begun = 0;

    const std::vector<std::string_view>& route() const override
    {
        static const std::vector<std::string_view> keys = {"items"};
        return keys;
    }
    Record read_array(JsonCursor& cursor, int depth) override
    {
        parts.assign(1, {});
        if (!smallest) {
            cursor.read_array(depth, [](JsonCursor& c, int d, void* self) {
                static_cast<Items*>(self)->element(c, d, 0);
            }, this);
            read = parts[0];
            return Record(nullptr);
        }
        const std::size_t used = cursor.read_array_in_parts(depth, *this, 6, *smallest);
        read.clear();
        for (std::size_t k = 0; k < used; ++k) read.insert(read.end(), parts[k].begin(), parts[k].end());
        return Record(nullptr);
    }
    void element(JsonCursor& cursor, int depth, std::size_t part) override
    {
        const Record value = cursor.read_value(depth);
        // The element named "give up" leaves the array to the ordinary reader.
        if (value.is_object() && value.contains("name") && value["name"] == "give up") JsonCursor::give_up();
        parts[part].push_back(compact_json(value).toStdString());
    }
    void begin_parts(std::size_t count) override
    {
        parts.resize(count);
        parts_begun = count;
    }
};

// What reading the document gives: the elements, or the failure's message.
struct Outcome {
    std::vector<std::string> elements;
    std::string failure;
    bool gave_up = false;
    std::size_t parts = 0;
};

Outcome read(const QByteArray& document, std::optional<std::ptrdiff_t> smallest)
{
    Items items;
    items.smallest = smallest;
    Outcome outcome;
    try {
        const Record whole = parse_json(document, {.array_reader = &items});
        outcome.gave_up = whole.contains("items") && !whole["items"].is_null();
        outcome.elements = outcome.gave_up ? std::vector<std::string>{} : items.read;
        if (outcome.gave_up)
            for (const Record& element : whole["items"]) outcome.elements.push_back(compact_json(element).toStdString());
    } catch (const JsonSyntaxError& error) {
        outcome.failure = error.message().toStdString();
    }
    outcome.parts = items.parts_begun;
    return outcome;
}

// An array of `count` objects written as the project writer writes them, one member a
// line; `element(i)` may give an element's text of its own.
QByteArray document_of(int count, const std::function<std::string(int)>& element = {})
{
    std::string text = "{\n  \"before\": [1, 2],\n  \"items\": [\n";
    for (int i = 0; i < count; ++i) {
        std::string own = element ? element(i) : std::string();
        if (own.empty())
            own = "    {\n      \"name\": \"s" + std::to_string(i) + "\",\n      \"values\": {\n        \"a\": " +
                  std::to_string(i) + ".5,\n        \"b\": null\n      }\n    }";
        text += own + (i + 1 < count ? ",\n" : "\n");
    }
    text += "  ],\n  \"after\": {\"x\": [\n    {\"y\": 1}\n  ]}\n}\n";
    return QByteArray::fromStdString(text);
}

void expect_same(const QByteArray& document, const char* what)
{
    const Outcome whole = read(document, std::nullopt);
    for (const std::ptrdiff_t smallest : {std::ptrdiff_t(64), std::ptrdiff_t(700), std::ptrdiff_t(1) << 20}) {
        const Outcome parts = read(document, smallest);
        EXPECT_EQ(parts.elements, whole.elements) << what << ", parts of " << smallest << " bytes";
        EXPECT_EQ(parts.failure, whole.failure) << what << ", parts of " << smallest << " bytes";
        EXPECT_EQ(parts.gave_up, whole.gave_up) << what << ", parts of " << smallest << " bytes";
    }
}

TEST(JsonArrayParts, PartsGiveTheElementsOfOneReading)
{
    const QByteArray plain = document_of(400);
    expect_same(plain, "plain");
    EXPECT_GT(read(plain, 700).parts, 1u);
    expect_same(document_of(0), "empty");
    expect_same(document_of(1), "one element");
    expect_same(document_of(2), "two elements");
    // Lines that look like an element's start inside elements: an array of objects in
    // an element, braces and commas in texts, and line ends with carriage returns.
    expect_same(document_of(300, [](int i) -> std::string {
        if (i % 7 == 3)
            return "    {\n      \"name\": \"n" + std::to_string(i) + "\",\n      \"list\": [\n        {\"z\": 1},\n" +
                   "        {\"z\": 2},\n        {\n          \"z\": 3\n        }\n      ]\n    }";
        if (i % 11 == 5) return "    {\"name\": \",\\n    {\\\"x\\\": 1}\", \"t\": \"{,}\"}";
        if (i % 13 == 6) return "    {\r\n      \"name\": \"crlf\"\r\n    }";
        return {};
    }), "look-alike lines");
    // Every element holding such lines: most places taken for a part lie inside one.
    const auto nested = [](int i) {
        return "    {\n      \"name\": \"n" + std::to_string(i) + "\",\n      \"list\": [\n        {\"z\": 1},\n" +
               "        {\n          \"z\": 2\n        },\n        {\n          \"z\": 3\n        }\n      ]\n    }";
    };
    expect_same(document_of(300, nested), "look-alike lines in every element");
    // Elements that are no objects between objects.
    expect_same(document_of(200, [](int i) -> std::string {
        if (i % 9 == 4) return "    [1, {\"q\": 2}]";
        if (i % 9 == 5) return "    \"text\"";
        return {};
    }), "other values");
}

TEST(JsonArrayParts, AnArrayFollowedByMoreTextThanItsOwnIsReadWhole)
{
    // The parts are spread over the rest of the text, most of it past the array's end:
    // there, lines that look like elements' starts (an array of objects, one a line) and
    // long stretches without any.
    const auto with_tail = [](int count, const std::string& tail) {
        QByteArray document = document_of(count);
        document.chop(2);  // the closing brace and line end
        return document + QByteArray::fromStdString(",\n  \"tail\": " + tail + "\n}\n");
    };
    std::string objects = "[\n";
    for (int i = 0; i < 3000; ++i) objects += "    {\"y\": " + std::to_string(i) + "}" + (i < 2999 ? ",\n" : "\n");
    objects += "  ]";
    std::string entries = "{\n";
    for (int i = 0; i < 3000; ++i)
        entries += "    \"sample-" + std::to_string(i) + "\": \"G1\"" + (i < 2999 ? ",\n" : "\n");
    entries += "  }";
    for (const int count : {2, 40, 300}) {
        expect_same(with_tail(count, objects), "a tail of objects one a line");
        expect_same(with_tail(count, entries), "a tail of one entry a line");
        expect_same(with_tail(count, "[" + entries + ", " + objects + "]"), "both");
    }
    const Outcome read_in_parts = read(with_tail(300, objects), 64);
    EXPECT_EQ(read_in_parts.elements.size(), 300u);
    EXPECT_GT(read_in_parts.parts, 1u);
}

TEST(JsonArrayParts, AFailureIsTheOneReadingMeetsFirst)
{
    // A fault early and one late: the early one is told, with its line and column.
    const QByteArray two_faults = document_of(300, [](int i) -> std::string {
        if (i == 40) return "    {\"name\": \"s\", \"a\": 1.5.5}";
        if (i == 250) return "    {\"name\" \"t\"}";
        return {};
    });
    const Outcome whole = read(two_faults, std::nullopt);
    ASSERT_FALSE(whole.failure.empty());
    EXPECT_NE(whole.failure.find("line"), std::string::npos) << whole.failure;
    expect_same(two_faults, "two faults");
    // A fault in the last part only, a missing comma between elements, and a text cut short.
    expect_same(document_of(300, [](int i) -> std::string { return i == 290 ? "    {\"name\": tru}" : ""; }),
                "late fault");
    QByteArray no_comma = document_of(300);
    no_comma.replace(no_comma.indexOf("},\n    {\n      \"name\": \"s200\""), 2, "}\n");
    expect_same(no_comma, "missing comma");
    const QByteArray whole_text = document_of(300);
    expect_same(whole_text.left(whole_text.size() * 2 / 3), "cut short");
    // An element that gives up, early or late: the array is read as records.
    for (const int at : {3, 150, 299})
        expect_same(document_of(300, [at](int i) -> std::string { return i == at ? "    {\"name\": \"give up\"}" : ""; }),
                    "given up");
}

}  // namespace

namespace {

// What parse_json gives of `document`: its record written compactly, or the failure.
std::string parsed(const QByteArray& document)
{
    try {
        return compact_json(parse_json(document)).toStdString();
    } catch (const JsonSyntaxError& error) {
        return "failed: " + error.message().toStdString();
    }
}

// The document read with its large objects and arrays cut into parts of a few sizes gives
// what reading it in turn gives, record or failure.
void expect_read_as_one(const QByteArray& document, const char* what)
{
    detail::set_object_part_cuts_for_tests(std::nullopt);
    const std::string whole = parsed(document);
    for (const std::ptrdiff_t smallest : {std::ptrdiff_t(64), std::ptrdiff_t(900), std::ptrdiff_t(1) << 20}) {
        detail::set_object_part_cuts_for_tests(detail::ObjectPartCuts{5, smallest});
        EXPECT_EQ(parsed(document), whole) << what << ", parts of " << smallest << " bytes";
    }
    detail::set_object_part_cuts_for_tests(std::nullopt);
}

// An object of `count` members written one a line, as a manual legend's entries are,
// inside a document with members before and after it; `member(i)` may give a member's
// text of its own.
// `head`, then `count` lines, each `own(i)` where it gives one and else `plain(i)`, then `tail`.
QByteArray lines_document(const std::string& head, int count, const std::function<std::string(int)>& plain,
                          const std::function<std::string(int)>& own, const std::string& tail)
{
    std::string text = head;
    for (int i = 0; i < count; ++i) {
        std::string line = own ? own(i) : std::string();
        if (line.empty()) line = plain(i);
        text += line + (i + 1 < count ? ",\n" : "\n");
    }
    return QByteArray::fromStdString(text + tail);
}

QByteArray object_document_of(int count, const std::function<std::string(int)>& member = {})
{
    return lines_document(
        "{\n  \"before\": {\"a\": 1},\n  \"entries\": {\n", count,
        [](int i) { return "    \"sample-" + std::to_string(i) + "\": \"G" + std::to_string(i % 12) + "\""; }, member,
        "  },\n  \"after\": [\n    {\"y\": 1}\n  ]\n}\n");
}

}  // namespace

TEST(JsonObjectParts, AnObjectReadInPartsIsTheObjectReadInTurn)
{
    const auto expect_same = expect_read_as_one;
    expect_same(object_document_of(3000), "plain");
    expect_same(object_document_of(6), "as many members as are read in turn");
    // A name given again, in an earlier part and a later one, and twice near the end:
    // the first place, the last value.
    expect_same(object_document_of(3000, [](int i) -> std::string {
        if (i == 2900) return "    \"sample-17\": \"again\"";
        if (i == 2998) return "    \"sample-2\": \"late\"";
        if (i == 2999) return "    \"sample-2\": \"last\"";
        return {};
    }), "names given again");
    // Lines that look like a member's start inside values, braces and quotes in texts,
    // escapes, and line ends with carriage returns.
    expect_same(object_document_of(3000, [](int i) -> std::string {
        if (i % 7 == 3)
            return "    \"n" + std::to_string(i) + "\": {\n      \"x\": 1,\n      \"y\": [\n        2,\n        {\"z\": 3}\n      ]\n    }";
        if (i % 11 == 5) return "    \"q" + std::to_string(i) + "\\\",\\n  \\\"x\": \"}{,\\\\\"";
        if (i % 13 == 6) return "    \"crlf" + std::to_string(i) + "\": \"v\"\r";
        return {};
    }), "look-alike lines");
    // Names and texts ending in runs of backslashes, escaping their quote or not, at every
    // place of a sixteen-byte stretch, with brackets and accented letters beside them; and
    // a text whose last quote a backslash escapes, which runs on into the next line.
    expect_same(object_document_of(3000, [](int i) -> std::string {
        if (i % 3 != 1) return {};
        const std::string pad(static_cast<std::size_t>(i % 17), 'x');
        const std::string run(static_cast<std::size_t>(2 * (i % 4)), '\\');
        return "    \"b" + std::to_string(i) + pad + run + "\": \"\\\"]}\xC3\xA9{" + run + "\"";
    }), "runs of backslashes");
    expect_same(object_document_of(3000, [](int i) -> std::string {
        return i == 2000 ? "    \"open\": \"ends in a backslash\\\"" : std::string();
    }), "a quote escaped at a text's end");
    // Every member's value such an object: most places taken for a part lie inside one.
    expect_same(object_document_of(3000, [](int i) {
        return "    \"m" + std::to_string(i) + "\": {\n      \"x\": 1,\n      \"y\": 2,\n      \"z\": 3\n    }";
    }), "look-alike lines in every member");
    // Failures inside a part, and an object the text never closes.
    expect_same(object_document_of(3000, [](int i) -> std::string {
        return i == 2100 ? "    \"broken\" \"no colon\"" : std::string();
    }), "a member without its colon");
    expect_same(object_document_of(3000, [](int i) -> std::string {
        return i == 1500 ? "    \"bad\": tru" : std::string();
    }), "a value that is none");
    QByteArray cut = object_document_of(3000);
    cut.chop(40);
    expect_same(cut, "cut short");
}

namespace {

// An array of `count` elements written one a line, as a View's list of sample ids is,
// inside a document with members before and after it; `element(i)` may give an
// element's text of its own.
QByteArray list_document_of(int count, const std::function<std::string(int)>& element = {})
{
    return lines_document("{\n  \"before\": [1, 2],\n  \"ids\": [\n", count,
                          [](int i) { return "    \"sample-" + std::to_string(i) + "\""; }, element,
                          "  ],\n  \"after\": {\"x\": [\n    1\n  ]}\n}\n");
}

}  // namespace

TEST(JsonArrayParts, AListReadInPartsIsTheListReadInTurn)
{
    const auto expect_same = expect_read_as_one;
    expect_same(list_document_of(3000), "plain");
    expect_same(list_document_of(6), "as many elements as are read in turn");
    expect_same(list_document_of(7), "one more");
    // Lines that look like an element's start inside elements: objects of members one a
    // line, nested lists, commas and brackets in texts, escapes, carriage returns.
    expect_same(list_document_of(3000, [](int i) -> std::string {
        if (i % 7 == 3) return "    {\n      \"x\": 1,\n      \"y\": [\n        2,\n        \"z\"\n      ]\n    }";
        if (i % 11 == 5) return "    \"q" + std::to_string(i) + "\\\",\\n  \\\"x], [\"";
        if (i % 13 == 6) return "    \"crlf" + std::to_string(i) + "\"\r";
        if (i % 17 == 8) return "    [\n      1,\n      2\n    ]";
        if (i % 19 == 9) return "    -1.5e3";
        return {};
    }), "look-alike lines");
    // Texts ending in runs of backslashes beside brackets, at every place of a stretch.
    expect_same(list_document_of(3000, [](int i) -> std::string {
        if (i % 3 != 1) return {};
        const std::string run(static_cast<std::size_t>(2 * (i % 4)), '\\');
        return "    \"" + std::string(static_cast<std::size_t>(i % 17), 'y') + "]\\\"[" + run + "\"";
    }), "runs of backslashes");
    // Every element a list of lines: most places taken for a part lie inside one.
    expect_same(list_document_of(3000, [](int i) {
        return "    [\n      \"a" + std::to_string(i) + "\",\n      \"b\",\n      \"c\"\n    ]";
    }), "look-alike lines in every element");
    // Lines inside elements indented as the elements are, and elements on lines of their own
    // after others on one line.
    expect_same(list_document_of(3000, [](int i) -> std::string {
        if (i % 5 == 2) return "    [\n    1,\n    {\n    \"k\": 2\n    }\n    ]";
        if (i % 9 == 4) return "    1, 2, \"three\"";
        return {};
    }), "lines inside elements at the elements' indent");
    // Failures inside a part, and a list the text never closes.
    expect_same(list_document_of(3000, [](int i) -> std::string { return i == 2100 ? "    \"a\" \"b\"" : std::string(); }),
                "a missing comma");
    expect_same(list_document_of(3000, [](int i) -> std::string { return i == 1500 ? "    tru" : std::string(); }),
                "a value that is none");
    expect_same(list_document_of(3000, [](int i) -> std::string { return i == 2999 ? "    \"last\"," : std::string(); }),
                "a comma before the bracket");
    QByteArray cut = list_document_of(3000);
    cut.chop(60);
    expect_same(cut, "cut short");
}

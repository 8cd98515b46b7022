// Value checks, sanitisers and the small records of the project file.

#include "core/errors.h"
#include "core/json_io.h"
#include "projects/project_sections.h"
#include "projects/project_values.h"

#include "data_io/qstring_printer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace varonite {
namespace {

// Parses with the default options, so an integer too long for 64 bits arrives as a float and is
// not refused here; the rows with twenty or more digits rely on that.
Record json(const char* text) { return parse_json(QByteArray(text)); }

// The message of the ProjectFileError `action` throws, or "<no error>".
QString message_of(const std::function<void()>& action)
{
    // Only ProjectFileError is turned into its message. An exception of an unrelated type leaves
    // this function and fails the calling test, so a wrong kind of error cannot pass for a wrong
    // message.
    try {
        action();
    } catch (const ProjectFileError& error) {
        return error.message();
    }
    return QStringLiteral("<no error>");
}

// Each row is parsed, handed to the check it names under the path "p", and judged by the whole
// message, so a change of wording fails as surely as a change of verdict.
TEST(ProjectValueChecks, AcceptAndRefuseByKindWithThePathAndPhraseOnly)
{
    struct Case {
        const char* check;
        const char* value;
        const char* message;  // nullptr: accepted
    };
    // Kinds are not converted into one another: 3.0 is no integer although it is whole, 0 and 1
    // are no booleans, and true is no number. The required float words null as "must be numeric.",
    // while a text or an infinity gets the same words as in the optional check.
    const Case cases[] = {
        {"int", "3", nullptr},
        {"int", "3.0", "p must be an integer."},
        {"int", "true", "p must be an integer."},
        {"int", "\"3\"", "p must be an integer."},
        {"int", "null", "p must be an integer."},
        {"int", "123456789012345678901", "p must be an integer."},  // read as a float, no big numbers
        {"optional_float", "null", nullptr},
        {"optional_float", "2", nullptr},
        {"optional_float", "true", "p must be numeric or null."},
        {"optional_float", "\"1.5\"", "p must be numeric or null."},
        {"optional_float", "NaN", "p must be finite or null."},
        {"optional_float", "-Infinity", "p must be finite or null."},
        {"float", "null", "p must be numeric."},
        {"float", "Infinity", "p must be finite or null."},
        {"float", "\"x\"", "p must be numeric or null."},
        {"bool", "0", "p must be true or false."},
        {"bool", "1", "p must be true or false."},
        {"optional_bool", "null", nullptr},
        {"string", "\"\"", nullptr},
        {"string", "null", "p must be text."},
        {"optional_string", "null", nullptr},
        {"optional_string", "5", "p must be text."},
        {"mapping", "[]", "p must be a JSON object."},
        {"list", "{}", "p must be a JSON array."},
    };
    for (const Case& c : cases) {
        const Record value = json(c.value);
        const QString check = QString::fromLatin1(c.check);
        // The name picks the check. A name that matches no branch runs nothing and yields "<no
        // error>", so a new kind of check needs a branch here as well as its rows.
        const QString got = message_of([&] {
            if (check == "int") require_int(value, u"p");
            else if (check == "optional_float") optional_float(value, u"p");
            else if (check == "float") require_float(value, u"p");
            else if (check == "bool") require_bool(value, u"p");
            else if (check == "optional_bool") optional_bool(value, u"p");
            else if (check == "string") require_string(value, u"p");
            else if (check == "optional_string") optional_string(value, u"p");
            else if (check == "mapping") require_mapping(value, u"p");
            else if (check == "list") require_list(value, u"p");
        });
        EXPECT_EQ(got, c.message ? QString::fromLatin1(c.message) : QStringLiteral("<no error>"))
            << c.check << " " << c.value;
    }
    // The table sees messages and not results, so the returned values are looked at here: an
    // integer 2 comes back as the number 2.0, and a text keeps its outer spaces.
    EXPECT_EQ(optional_float(json("2"), u"p"), 2.0);
    EXPECT_EQ(require_string(json("\" a \""), u"p"), QStringLiteral(" a "));  // never trimmed
}

TEST(ProjectValueChecks, SanitisersReplaceNonFiniteNumbersAndLeaveTheInputAlone)
{
    // The non-finite values stand both directly in the list and inside a nested object, so the
    // sanitiser has to descend to replace them all.
    const Record input = json(R"([1, NaN, {"a": Infinity}, true, -Infinity, "x", 2.5])");
    const Record clean = sanitize_json_value(input);
    EXPECT_EQ(clean, json(R"([1, null, {"a": null}, true, null, "x", 2.5])"));
    EXPECT_TRUE(clean[3].is_boolean());
    // The input must still hold its NaN after the copying form has run. NaN equals nothing, itself
    // included, so isnan is needed where a comparison would fail.
    EXPECT_TRUE(std::isnan(input[1].get<double>()));
    // A value that is not an object, here a list, gives an empty object instead of an error.
    EXPECT_EQ(sanitize_json_object(json("[1]")), Record::object());

    // The in-place form changes its argument, so it works on a copy and must arrive at the same
    // record as the copying form.
    Record in_place = input;
    sanitize_json_in_place(in_place);
    EXPECT_EQ(in_place, clean);
    EXPECT_NO_THROW(dump_json(clean));
}

TEST(ProjectValueChecks, PathKeysUseTheQuotedForm)
{
    EXPECT_EQ(path_key(u"SiO2"), QStringLiteral("['SiO2']"));
    // An apostrophe in the name switches the surrounding quotes to double ones and is itself left
    // unescaped.
    EXPECT_EQ(path_key(u"O'Neil"), QStringLiteral("[\"O'Neil\"]"));
    // A tab and a backslash are written as two-character escapes, so the key stays on one line and
    // can be read back without doubt.
    EXPECT_EQ(path_key(u"a\tb\\"), QStringLiteral("['a\\tb\\\\']"));
}

// An object written past the room it was made with, as a writer that miscounts its
// members would: every member stays, in the order put, and the records already in it
// are moved to the larger room, not copied (a copy of a project's datasets and styles
// doubled the memory of a save).
TEST(ProjectRecordWriting, MembersPutPastAnObjectsRoomKeepTheirOrderAndAreNotCopied)
{
    // The object ends with 41 members, so each of these rooms is outgrown: room 0 by the first
    // put, room 1 by "key 0", room 3 by "key 2".
    for (const std::size_t room : {std::size_t{0}, std::size_t{1}, std::size_t{3}}) {
        Record object = new_object(room);
        put(object, "datasets", json(R"([{"name": "A", "samples": [1, 2]}, "B"])"));
        // The list's elements live in storage of their own. Moving the list record hands that
        // storage over and leaves this address valid, while a copy would place the elements
        // elsewhere.
        const Record* first_dataset = &object.at("datasets")[0];
        std::string expected = R"({"datasets":[{"name":"A","samples":[1,2]},"B"])";
        for (int n = 0; n < 40; ++n) {
            const std::string key = "key " + std::to_string(n);
            // Odd numbers put a plain integer and even ones a nested object, so records with and
            // without storage of their own go through the growth.
            put(object, key.c_str(), n % 2 ? Record(n) : json(R"({"nested": [true]})"));
            // The expected text grows in step with the puts, which makes the final comparison
            // check the order of the members too; n = 1 adds ,"key 1":1 to it.
            expected += ",\"" + key + "\":" + (n % 2 ? std::to_string(n) : std::string(R"({"nested":[true]})"));
        }
        expected += "}";
        EXPECT_EQ(object.dump(), expected) << "room " << room;
        EXPECT_EQ(&object.at("datasets")[0], first_dataset) << "room " << room;
    }
}

TEST(UiStateRecord, NormalisesEveryKeyToItsFixedShape)
{
    const Record defaults = ui_state_to_dict(Record::object());
    // Compared as text, so the order of the keys is fixed along with the default values.
    EXPECT_EQ(QString::fromStdString(compact_json(defaults).toStdString()),
              QStringLiteral(R"({"samples_panel_overlay_enabled": false, "samples_panel_overlay_height": 180, )"
                             R"("samples_panel_visible": true, "sample_table_view_mode": "unified", )"
                             R"("sample_table_active_dataset_id": "", "sample_table_sheet_tab_offset": 0, )"
                             R"("sample_table_show_only_plotted": false, "sample_table_filters": )"
                             R"({"number_groups": [], "valid_numeric_columns": []}, )"
                             R"("sample_table_apply_filters_to_plotted": false})"));

    struct Case {
        const char* key;
        const char* stored;
        const char* expected;
    };
    // An integer height is clamped to 120..640, so 100 gives 120 and 1000 gives 640, while a value
    // of another kind gives the default 180; 2.5 is not rounded. A negative tab offset becomes 0.
    // View modes are matched by exact case. Flags go by truthiness: null and "" count as false
    // even where the default is true, and the text "false" is true because it is not empty. The
    // dataset id becomes text, but 0 counts as empty.
    const Case cases[] = {
        {"samples_panel_overlay_height", "100", "120"},
        {"samples_panel_overlay_height", "1000", "640"},
        {"samples_panel_overlay_height", "300", "300"},
        {"samples_panel_overlay_height", "2.5", "180"},
        {"samples_panel_overlay_height", "\"300\"", "180"},
        {"samples_panel_overlay_height", "true", "180"},
        {"samples_panel_overlay_height", "99999999999999999999", "180"},
        {"sample_table_sheet_tab_offset", "-3", "0"},
        {"sample_table_sheet_tab_offset", "25", "25"},
        {"sample_table_sheet_tab_offset", "false", "0"},
        {"sample_table_view_mode", "\"split\"", "\"split\""},
        {"sample_table_view_mode", "\"Split\"", "\"unified\""},
        {"sample_table_view_mode", "null", "\"unified\""},
        {"sample_table_active_dataset_id", "0", "\"\""},
        {"sample_table_active_dataset_id", "12", "\"12\""},
        {"samples_panel_visible", "null", "false"},
        {"samples_panel_visible", "\"\"", "false"},
        {"samples_panel_overlay_enabled", "\"false\"", "true"},
    };
    for (const Case& c : cases) {
        Record state = Record::object();
        state[c.key] = json(c.stored);
        EXPECT_EQ(ui_state_to_dict(state)[c.key], json(c.expected)) << c.key << " " << c.stored;
    }
    Record extra = Record::object();
    extra["unknown"] = 1;
    // The result is built from the known keys, so a key from elsewhere does not survive a pass
    // through the normaliser.
    EXPECT_FALSE(ui_state_to_dict(extra).contains("unknown"));
}

// The splitter's sizes are kept only as the user dragged them: two heights of at least
// a pixel; a record without them, or with anything else, leaves the key out.
TEST(UiStateRecord, DraggedSplitterSizesAreKeptOnlyWhenWellFormed)
{
    struct Case {
        const char* stored;
        const char* expected;  // nullptr: the key is left out
    };
    // Two integers are each clamped to 1..100000, so [0, -5] becomes [1, 1]. A wrong count or a
    // member that is no integer drops the whole key; nothing is repaired in part.
    const Case cases[] = {
        {"[420, 300]", "[420, 300]"},
        {"[0, -5]", "[1, 1]"},
        {"[2000000, 300]", "[100000, 300]"},
        {"[420]", nullptr},
        {"[420, 300, 10]", nullptr},
        {"[420, \"300\"]", nullptr},
        {"[420, true]", nullptr},
        {"[420.5, 300]", nullptr},
        {"{\"a\": 1}", nullptr},
        {"null", nullptr},
    };
    for (const Case& c : cases) {
        Record state = Record::object();
        state["samples_panel_splitter_sizes"] = json(c.stored);
        const Record normalised = ui_state_to_dict(state);
        if (c.expected)
            EXPECT_EQ(normalised["samples_panel_splitter_sizes"], json(c.expected)) << c.stored;
        else
            EXPECT_FALSE(normalised.contains("samples_panel_splitter_sizes")) << c.stored;
    }
    // Unlike the keys with defaults, this one is not filled in when it is absent.
    EXPECT_FALSE(ui_state_to_dict(Record::object()).contains("samples_panel_splitter_sizes"));
}

TEST(UiStateRecord, TabOrganisationKeepsOnlyWellFormedEntries)
{
    // At the top level "Tab" fails by its case, one group by its empty id, and "tab" by being no
    // object. The repeated tab "a" stays, as does the repeated child "x": duplicates are not
    // removed. In the groups, g2 is no object and goes, while g3 stays although no top-level entry
    // names it. An empty name becomes "Grupo", but one of two spaces is kept.
    Record state = json(R"({"diagram_tab_organization": {
        "version": 0,
        "topLevel": [{"kind": "tab", "id": "a"}, {"kind": "Tab", "id": "b"}, {"kind": "group", "id": ""},
                     "tab", {"kind": "group", "id": "g1"}, {"kind": "tab", "id": "a"}],
        "groups": {"g1": {"name": "", "children": ["x", "", 3, "x"], "activeChild": 5},
                   "g2": [1], "g3": {"name": "  "}}}})");
    const Record organisation = ui_state_to_dict(state)["diagram_tab_organization"];
    EXPECT_EQ(organisation, json(R"({"version": 1,
        "topLevel": [{"kind": "tab", "id": "a"}, {"kind": "group", "id": "g1"}, {"kind": "tab", "id": "a"}],
        "groups": {"g1": {"name": "Grupo", "children": ["x", "x"], "activeChild": ""},
                   "g3": {"name": "  ", "children": [], "activeChild": ""}}})"));

    // An empty object is filled out to the full shape, whereas a value that is no object leaves
    // the key out altogether.
    EXPECT_EQ(ui_state_to_dict(json(R"({"diagram_tab_organization": {}})"))["diagram_tab_organization"],
              json(R"({"version": 1, "topLevel": [], "groups": {}})"));
    EXPECT_FALSE(ui_state_to_dict(json(R"({"diagram_tab_organization": []})")).contains("diagram_tab_organization"));
    // A version that is not a positive integer falls back to 1; a higher one, such as 3 below, is
    // kept and not lowered.
    for (const char* version : {"true", "\"2\"", "1.5", "-2"})
        EXPECT_EQ(diagram_tab_organization_to_dict(json((std::string(R"({"version": )") + version + "}").c_str()))["version"], 1);
    EXPECT_EQ(diagram_tab_organization_to_dict(json(R"({"version": 3})"))["version"], 3);
}

TEST(UiStateRecord, TableFiltersGoThroughTheInstalledNormaliser)
{
    // The table's own rules read the stored filters: a condition without an operator
    // is dropped, and the result is the normalised stored form.
    Record state = json(R"({"sample_table_filters": {"number_groups": [{"column": "SiO2", "v": NaN}]}})");
    EXPECT_EQ(ui_state_to_dict(state)["sample_table_filters"],
              json(R"({"number_groups": [], "valid_numeric_columns": []})"));
    // The installed function takes over the reading of the stored filters, and its result is
    // stored as it returns it.
    set_table_filter_normalizer([](const Record&) { return Record(json(R"({"normalised": true})")); });
    EXPECT_EQ(ui_state_to_dict(state)["sample_table_filters"], json(R"({"normalised": true})"));
    set_table_filter_normalizer(nullptr);
    EXPECT_EQ(ui_state_to_dict(Record::object())["sample_table_filters"],
              json(R"({"number_groups": [], "valid_numeric_columns": []})"));
}

TEST(DiagramStatesSection, SettlesIdentityTypeNameAndLock)
{
    struct Case {
        const char* state;
        const char* expected;
    };
    // Keys already present keep their place, and missing ones follow in the order id, type, name,
    // lock. The type falls back to diagram_type, and a missing name to the type and then the id,
    // so {"id": 7} is named "7". A name that is present but empty stays empty. A null id becomes
    // the text "None", and the lock is settled by truthiness.
    const Case cases[] = {
        {"{}", R"({"id": "diagram", "type": "", "name": "diagram", "aspect_ratio_locked": false})"},
        {R"({"name": "N"})", R"({"name": "N", "id": "diagram", "type": "", "aspect_ratio_locked": false})"},
        {R"({"diagram_type": "AFM"})",
         R"({"diagram_type": "AFM", "id": "diagram", "type": "AFM", "name": "AFM", "aspect_ratio_locked": false})"},
        {R"({"type": "TAS", "diagram_type": "AFM"})",
         R"({"type": "TAS", "diagram_type": "AFM", "id": "diagram", "name": "TAS", "aspect_ratio_locked": false})"},
        {R"({"id": null, "name": "", "aspect_ratio_locked": "x"})",
         R"({"id": "None", "name": "", "aspect_ratio_locked": true, "type": ""})"},
        {R"({"id": 7, "aspect_ratio_locked": 0})", R"({"id": "7", "aspect_ratio_locked": false, "type": "", "name": "7"})"},
    };
    for (const Case& c : cases) {
        const Record sanitized = sanitize_diagram_state(json(c.state));
        // Comparing the text makes the order of the members count.
        EXPECT_EQ(compact_json(sanitized), compact_json(json(c.expected))) << c.state;
    }

    // A missing list means no diagrams, but a null one is refused. The path in a refusal counts
    // from 0, so the third entry is diagrams[2].
    EXPECT_EQ(diagram_states_from_project_data(json("{}")).size(), 0u);
    EXPECT_EQ(message_of([] { diagram_states_from_project_data(json(R"({"diagrams": null})")); }),
              QStringLiteral("project.diagrams must be a JSON array."));
    EXPECT_EQ(message_of([] { diagram_states_from_project_data(json(R"({"diagrams": [{}, {}, "x"]})")); }),
              QStringLiteral("project.diagrams[2] must be a JSON object."));
    // A repeated id is no error here, and both states are kept.
    const auto states = diagram_states_from_project_data(json(R"({"diagrams": [{"id": "a"}, {"id": "a"}]})"));
    EXPECT_EQ(states.size(), 2u);
}


// A legend of many entries is read a block at a time, the next block's texts made while
// the last are stored: it is the legend read in turn, its entries in the record's order,
// a repeated id keeping its first place and its last category, and a failure the one of
// the first entry that fails.
TEST(LegendSchemeRecord, ALegendOfManyEntriesIsReadAsInTurn)
{
    constexpr int kEntries = 200000;
    // Builds a legend whose entry i has the id "s<i>" and the category value(i). Each pair in
    // `again` adds one more member named "s5" right after the entry at that position.
    const auto legend_of = [](const std::function<Record(int)>& value, std::vector<std::pair<int, std::string>> again = {}) {
        Record entries = Record::object();
        auto& members = entries.get_ref<Record::object_t&>();
        for (int i = 0; i < kEntries; ++i) {
            // Appending to the object's own sequence does no lookup by name, so the repeated "s5"
            // stays a second member; setting it by key would overwrite the first before the reader
            // saw it.
            members.emplace_back("s" + std::to_string(i), value(i));
            for (const auto& [at, category] : again)
                if (at == i) members.emplace_back("s5", category);
        }
        return Record{{"sample_group_assignments", std::move(entries)}, {"classification_mode", "manual"}};
    };
    const LegendScheme read = legend_scheme_from_dict(
        legend_of([](int i) { return Record("G" + std::to_string(i % 5)); }, {{70000, "later"}, {150000, "last"}}), "l");
    const SampleAssignments& entries = read.sample_group_assignments;
    // The record holds 200002 members, and the two repeats must not add entries.
    ASSERT_EQ(entries.size(), static_cast<std::size_t>(kEntries));
    int at = 0;
    for (const auto& [id, category] : entries) {
        ASSERT_EQ(id, QStringLiteral("s%1").arg(at));
        // Entry 5 starts as "G0", becomes "later" after entry 70000 and "last" after entry 150000,
        // yet is still met at position 5.
        ASSERT_EQ(category, at == 5 ? QStringLiteral("last") : QStringLiteral("G%1").arg(at % 5)) << at;
        ++at;
    }
    // Entries that are no texts in two blocks, and one in the first block too.
    for (const std::vector<int>& wrong : {std::vector<int>{140000, 70000}, std::vector<int>{199999, 131072, 65536},
                                          std::vector<int>{3, 100000}}) {
        // The positions are not listed in order, so the entry that must be reported is the
        // smallest: for {140000, 70000} it is s70000.
        const int first = *std::min_element(wrong.begin(), wrong.end());
        const QString message = message_of([&] {
            try {
                (void)legend_scheme_from_dict(legend_of([&](int i) {
                    return std::find(wrong.begin(), wrong.end(), i) != wrong.end() ? Record(i) : Record("G");
                }), "l");
            } catch (const ProjectValueError& error) {
                // message_of reads a ProjectFileError, so the value error is put into words and
                // thrown again as one.
                throw ProjectFileError(project_value_error_in_words(error));
            }
        });
        // The quotes are part of the search, so 's3' cannot match inside a longer id such as
        // 's3000'.
        EXPECT_TRUE(message.contains(QStringLiteral("'s%1'").arg(first))) << first << ": " << message.toStdString();
        for (const int other : wrong) {
            if (other == first) continue;
            EXPECT_FALSE(message.contains(QStringLiteral("'s%1'").arg(other))) << message.toStdString();
        }
    }
}

}  // namespace
}  // namespace varonite

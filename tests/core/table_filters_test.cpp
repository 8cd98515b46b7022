// Column filters of the sample table: conditions, configuration, stored form, row
// filtering, text-filter choices, and the table search cell test.

#include "core/errors.h"
#include "core/table_filters.h"
#include "core/table_search.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <map>
#include <string>

using namespace varonite;

namespace {

using Row = std::map<QString, QVariant>;

// A missing column gives an invalid QVariant, which the filters treat as an empty cell. The lookup
// uses find() because operator[] is not available on a const map.
const ValueResolver<Row> kResolver = [](const Row& row, const QString& column) {
    auto it = row.find(column);
    return it == row.end() ? QVariant() : it->second;
};

// Builds one single-cell row per value, keeping order and duplicates, so results can be compared
// by position.
std::vector<Row> column_rows(const QString& column, const std::vector<QVariant>& values)
{
    std::vector<Row> rows;
    for (const QVariant& v : values) rows.push_back(Row{{column, v}});
    return rows;
}

// Reads the cells back through the same resolver the filters use, which turns a filtered row list
// into a plain list of values for comparison.
QVariantList column_values(const std::vector<Row>& rows, const QString& column)
{
    QVariantList out;
    for (const Row& row : rows) out.append(kResolver(row, column));
    return out;
}

TableFilterConfig single(const TableNumberFilter& rule)
{
    TableFilterConfig config;
    config.set_rule(rule);
    return config;
}

// Returns the message instead of letting the exception out, so that a table of cases can compare
// plain strings. Only InvalidValueError is caught; another exception type would escape and fail
// the test.
std::string message_of(const std::function<void()>& action)
{
    try {
        action();
    } catch (const InvalidValueError& error) {
        return error.message().toStdString();
    }
    return "no error";
}

const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

}  // namespace

// --- conditions and configuration ---------------------------------------------------------

TEST(TableFilterConditions, NormalisationMessages)
{
    struct Case {
        std::function<void()> action;
        std::string message;
    };
    // Shared by all the cases that capture it, so a condition stored by one of them before its
    // throw would still be there at the final check.
    TableFilterConfig config;
    const TableNumberFilter a{"SiO2", "greater_than", 1.0, {}};
    // Operator names are trimmed but matched with case: " greater_than " is recognised and fails
    // only on its value, while "Equal" is unknown. NaN and infinity count as missing values, a
    // no-break space counts as blank, and column names differ by case, so "sio2" is not "SiO2".
    const std::vector<Case> cases{
        {[] { (void)TableNumberFilter{"  ", "equal", 1.0, {}}.normalized(); }, "Invalid table number filter"},
        {[] { (void)TableNumberFilter{"SiO2", "Equal", 1.0, {}}.normalized(); }, "Invalid table number filter"},
        {[] { (void)TableNumberFilter{"SiO2", "text_equal", 1.0, {}}.normalized(); }, "Invalid table number filter"},
        {[] { (void)TableNumberFilter{"SiO2", "greater_than", {}, {}}.normalized(); },
         "greater_than requires one finite value"},
        {[] { (void)TableNumberFilter{"SiO2", " greater_than ", kNan, {}}.normalized(); },
         "greater_than requires one finite value"},
        {[] { (void)TableNumberFilter{"SiO2", "between", 1.0, kInf}.normalized(); },
         "between requires two finite values"},
        {[] { (void)TableTextFilter{"Rock", "Text_equal", QString("x")}.normalized(); }, "Invalid table text filter"},
        {[] { (void)TableTextFilter{"Rock", "text_contains", QString(" \t\u00a0")}.normalized(); },
         "Text filter requires a value"},
        {[&] { config.set_number_conditions({}); }, "A numeric column requires one to three conditions"},
        {[&] { config.set_number_conditions({a, a, a, a}); }, "A numeric column requires one to three conditions"},
        {[&] { config.set_number_conditions({a, TableNumberFilter{"sio2", "equal", 1.0, {}}}); },
         "All numeric conditions must target the same column"},
        {[&] { config.set_text_conditions({}); }, "A text column requires one to three conditions"},
        {[&] {
             // is_empty needs no value, so both conditions are valid alone and only the differing
             // columns can raise the error.
             config.set_text_conditions({TableTextFilter{"A", "is_empty", {}}, TableTextFilter{"B", "is_empty", {}}});
         },
         "All text conditions must target the same column"},
        // With four conditions of which one is invalid, that condition's own error wins.
        {[&] { config.set_number_conditions({a, TableNumberFilter{"SiO2", "less_than", {}, {}}, a, a}); },
         "less_than requires one finite value"},
    };
    for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(message_of(cases[i].action), cases[i].message) << "case " << i;
    EXPECT_FALSE(config.has_filters());  // every failing call left it unchanged
}

TEST(TableFilterConditions, NormalisedValues)
{
    // The bounds are put in ascending order: 10 and 2 are stored as 2 and 10. Equal bounds are
    // allowed.
    const auto between = TableNumberFilter{" SiO2 ", " between ", 10.0, 2.0}.normalized();
    EXPECT_EQ(between, (TableNumberFilter{"SiO2", "between", 2.0, 10.0}));
    // The extra parentheses are needed because the preprocessor splits macro arguments at commas
    // inside braces.
    EXPECT_NO_THROW((void)(TableNumberFilter{"SiO2", "between", 3.0, 3.0}.normalized()));
    // An operator without operands loses stray values, which makes it equal to one built without
    // them. "equal" is different and keeps its second value.
    EXPECT_EQ((TableNumberFilter{"x", "top_10", 1.0, 2.0}.normalized()), (TableNumberFilter{"x", "top_10", {}, {}}));
    EXPECT_EQ((TableNumberFilter{"x", "equal", 1.0, 7.0}.normalized().second_value), 7.0);
    // The outer spaces go but the letter case stays, since folding is left to the comparison with
    // the cells.
    EXPECT_EQ((TableTextFilter{"Rock", "text_contains", QString("  BaSalt ")}.normalized().value), QString("BaSalt"));
    EXPECT_FALSE((TableTextFilter{"Rock", "is_empty", QString("x")}.normalized().value.has_value()));

    // Only values of a numeric type count. A boolean or the text "5" is not converted, and the
    // same holds for JSON values.
    EXPECT_EQ(finite_number_or_none(QVariant(5)), 5.0);
    EXPECT_FALSE(finite_number_or_none(QVariant(true)));
    EXPECT_FALSE(finite_number_or_none(QVariant(QString("5"))));
    EXPECT_FALSE(finite_number_or_none(QVariant(kNan)));
    EXPECT_FALSE(finite_number_or_none(Record(true)));
    EXPECT_EQ(finite_number_or_none(Record(5)), 5.0);
}

TEST(TableFilterConfig, NormalisationDropsAndReconciles)
{
    // The members are filled directly, past the setters, to build states the setters would refuse
    // or reconcile. normalized() has to repair them all.
    TableFilterConfig raw;
    // Invalid first number condition: the column loses its conditions and logic, keeps its mark.
    raw.rules.insert_or_assign("MgO", TableNumberFilter{"MgO", "greater_than", {}, {}});
    // This condition is valid in itself, so its disappearance shows that a column cannot live on
    // additional conditions once its first one is dropped.
    raw.additional_rules.insert_or_assign("MgO", std::vector<TableNumberFilter>{{"MgO", "equal", 1.0, {}}});
    raw.column_logics.insert_or_assign("MgO", "or");
    // The mark is stored with spaces and must come out under the trimmed name.
    raw.valid_numeric_columns.insert(" MgO ");
    // Four stored additional conditions: only the first two are looked at.
    raw.rules.insert_or_assign("SiO2", TableNumberFilter{"SiO2", "greater_than", 1.0, {}});
    // The cut to two happens before validation: "bad" is dropped and 8.0 does not move up into its
    // place. The column ends with greater_than 1 and less_than 9, two conditions in all.
    raw.additional_rules.insert_or_assign(
        "SiO2", std::vector<TableNumberFilter>{{"SiO2", "bad", 1.0, {}},
                                               {"SiO2", "less_than", 9.0, {}},
                                               {"SiO2", "less_than", 8.0, {}},
                                               {"SiO2", "less_than", 7.0, {}}});
    // Only the exact text "or" selects that logic, so this one becomes "and".
    raw.column_logics.insert_or_assign("SiO2", "OR");
    // Both kinds on one column: text wins and the mark goes.
    raw.rules.insert_or_assign("Rock", TableNumberFilter{"Rock", "equal", 1.0, {}});
    raw.text_rules.insert_or_assign("Rock", TableTextFilter{"Rock", "text_equal", QString("x")});
    raw.valid_numeric_columns.insert("Rock");
    // A logic without conditions disappears; an additional condition of another column too.
    raw.column_logics.insert_or_assign("Nowhere", "or");
    // The first text condition is valid and stays; only the additional one, which names another
    // column, goes.
    raw.text_rules.insert_or_assign("Unit", TableTextFilter{"Unit", "is_empty", {}});
    raw.additional_text_rules.insert_or_assign("Unit",
                                               std::vector<TableTextFilter>{{"Other", "is_empty", {}}});

    const TableFilterConfig n = raw.normalized();
    EXPECT_FALSE(n.rules.contains("MgO"));
    EXPECT_FALSE(n.additional_rules.contains("MgO"));
    EXPECT_FALSE(n.column_logics.contains("MgO"));
    EXPECT_TRUE(n.valid_numeric_columns.contains("MgO"));
    EXPECT_EQ(n.number_conditions("SiO2").size(), 2u);
    EXPECT_EQ(n.number_conditions("SiO2")[1].value, 9.0);
    EXPECT_EQ(n.logic_for_column("SiO2"), "and");
    EXPECT_FALSE(n.rules.contains("Rock"));
    EXPECT_TRUE(n.text_rules.contains("Rock"));
    EXPECT_FALSE(n.valid_numeric_columns.contains("Rock"));
    EXPECT_FALSE(n.column_logics.contains("Nowhere"));
    EXPECT_FALSE(n.additional_text_rules.contains("Unit"));
    // Normalising twice must give the same result as normalising once, as the stored form is
    // compared with a normalised configuration.
    EXPECT_EQ(n.normalized(), n);
    EXPECT_EQ(n.copy(), n);
}

TEST(TableFilterConfig, EditingOperationsReportChanges)
{
    TableFilterConfig config;
    // The return value tells whether something changed, so clearing an empty configuration gives
    // false.
    EXPECT_FALSE(config.clear());
    // Names are trimmed before they are stored, so the second call finds the mark already set.
    // Removing an absent mark or passing a blank name changes nothing either.
    EXPECT_TRUE(config.set_valid_numeric_only(" SiO2 ", true));
    EXPECT_FALSE(config.set_valid_numeric_only("SiO2", true));
    EXPECT_FALSE(config.set_valid_numeric_only("MgO", false));
    EXPECT_FALSE(config.set_valid_numeric_only("   ", true));

    // Number conditions replace text conditions and keep the mark; text removes the mark.
    const TableNumberFilter gt{" SiO2", "greater_than", 1.0, {}};
    config.set_text_rule(TableTextFilter{"SiO2", "is_empty", {}});
    EXPECT_TRUE(config.set_valid_numeric_only("SiO2", true));  // the text rule took the mark away
    // The conditions name " SiO2" but are stored under "SiO2", which is why the exact lookups
    // below find them only by the trimmed name.
    config.set_number_conditions({gt, gt}, "or");
    EXPECT_TRUE(config.text_conditions("SiO2").empty());
    EXPECT_EQ(config.number_conditions("SiO2").size(), 2u);  // identical conditions both kept
    EXPECT_EQ(config.logic_for_column("SiO2"), "or");
    EXPECT_TRUE(config.valid_numeric_columns.contains("SiO2"));
    EXPECT_TRUE(config.number_conditions(" SiO2").empty());  // readers look names up exactly
    // Setting text conditions replaces the number conditions and their mark. The unknown logic
    // "xor" is stored as "and".
    config.set_text_conditions({TableTextFilter{"SiO2", "text_contains", QString("a")}}, "xor");
    EXPECT_FALSE(config.valid_numeric_columns.contains("SiO2"));
    // Reads the map itself, because logic_for_column() also answers "and" for a column that has no
    // entry.
    EXPECT_EQ(config.column_logics.at("SiO2"), "and");

    // Looks only at number conditions. The text conditions took their place above, so there is
    // nothing to remove.
    EXPECT_FALSE(config.remove_rule("SiO2"));
    EXPECT_TRUE(config.column_logics.contains("SiO2"));  // the text conditions keep the logic
    // With the last conditions gone, the column's logic entry has to go as well.
    EXPECT_TRUE(config.remove_text_rule("SiO2"));
    EXPECT_FALSE(config.column_logics.contains("SiO2"));

    // A mark without conditions is enough for remove_column() and clear() to report a change.
    config.set_valid_numeric_only("MgO", true);
    EXPECT_TRUE(config.remove_column("MgO"));
    EXPECT_FALSE(config.remove_column("MgO"));
    config.set_valid_numeric_only("MgO", true);
    EXPECT_TRUE(config.clear());
    EXPECT_EQ(config, TableFilterConfig{});
}

// --- stored form ----------------------------------------------------------------------------

TEST(TableFilterStoredForm, Writing)
{
    // number_groups is written even when empty. Its presence matters on reading, because an empty
    // group list makes the reader ignore a flat "rules" list. text_groups is left out when there
    // are no text conditions.
    EXPECT_EQ(TableFilterConfig{}.to_dict().dump(), R"({"number_groups":[],"valid_numeric_columns":[]})");

    TableFilterConfig config;
    // The columns are added out of order on purpose, so the order of the output can only come from
    // sorting.
    config.set_rule({"SiO2", "equal", 5.0, {}});
    config.set_rule({"sample", "top_10", {}, {}});
    config.set_number_conditions({{"MgO", "between", 10.0, 2.0}, {"MgO", "is_not_empty", {}, {}}}, "or");
    config.set_text_rule({"Rock", "is_empty", {}});
    const Record out = config.to_dict();
    EXPECT_EQ(out["number_groups"][0]["column"], "MgO");
    EXPECT_EQ(out["number_groups"][1]["column"], "SiO2");
    EXPECT_EQ(out["number_groups"][2]["column"], "sample");  // upper case before lower case
    // Comparing the dumped text also fixes the order of the keys: column, logic, conditions is not
    // alphabetical, so they must come out as written. The bounds 10 and 2 are already swapped, and
    // an operand that is not set leaves no key at all.
    EXPECT_EQ(out["number_groups"][0].dump(),
              R"({"column":"MgO","logic":"or","conditions":[{"column":"MgO","operator":"between","value":2.0,)"
              R"("second_value":10.0},{"column":"MgO","operator":"is_not_empty"}]})");
    // A whole number such as 5.0 must stay a floating-point value in the stored form and not turn
    // into an integer.
    EXPECT_TRUE(out["number_groups"][1]["conditions"][0]["value"].is_number_float());
    EXPECT_EQ(out["number_groups"][2]["conditions"][0].dump(), R"({"column":"sample","operator":"top_10"})");
    EXPECT_EQ(out["text_groups"][0]["conditions"][0].dump(), R"({"column":"Rock","operator":"is_empty"})");

    // What is written reads back to the same configuration.
    EXPECT_EQ(TableFilterConfig::from_dict(out), config.normalized());
}

TEST(TableFilterStoredForm, ReadingGroupsAndFlatLists)
{
    auto read = [](const char* json) { return TableFilterConfig::from_dict(Record::parse(json)); };
    // A valid condition used as a building block: the cases repeat it to reach the number of
    // conditions they need. Its integer value is accepted as a number.
    const char* cond = R"({"column":"SiO2","operator":"greater_than","value":1})";

    struct Case {
        std::string json;
        size_t sio2_conditions;
        QString logic;
    };
    // Where the setters throw, reading skips quietly. Invalid conditions are dropped first and the
    // rest are counted: four valid ones exceed the limit of three and lose the whole group, while
    // four with two invalid leave two and pass. A column without conditions reports "and", which
    // is why the skipped groups expect it.
    const std::vector<Case> cases{
        // four valid conditions skip the group
        {std::string(R"({"number_groups":[{"conditions":[)") + cond + "," + cond + "," + cond + "," + cond + "]}]}",
         0, "and"},
        // four of which two are invalid keep the other two
        {std::string(R"({"number_groups":[{"logic":"or","conditions":[)") + cond + "," + cond +
             R"(,{"column":"SiO2","operator":"equal","value":"5"},{"column":"SiO2","operator":"Equal","value":5}]}]})",
         2, "or"},
        // "OR" and "or " read as "and"
        {std::string(R"({"number_groups":[{"logic":"OR","conditions":[)") + cond + "]}]}", 1, "and"},
        {std::string(R"({"number_groups":[{"logic":"or ","conditions":[)") + cond + "]}]}", 1, "and"},
        // the group's own column is not consulted
        {std::string(R"({"number_groups":[{"column":"MgO","conditions":[)") + cond + "]}]}", 1, "and"},
        // a text as conditions skips the group
        {R"({"number_groups":[{"conditions":"abc"}]})", 0, "and"},
        // flat rules: the later one on a column replaces the earlier
        {R"({"rules":[{"column":"SiO2","operator":"equal","value":1},{"column":"SiO2","operator":"less_than","value":2}]})",
         1, "and"},
        // an empty group list ignores the flat rules
        {std::string(R"({"number_groups":[],"rules":[)") + cond + "]}", 0, "and"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const TableFilterConfig c = read(cases[i].json.c_str());
        EXPECT_EQ(c.number_conditions("SiO2").size(), cases[i].sio2_conditions) << "case " << i;
        EXPECT_EQ(c.logic_for_column("SiO2"), cases[i].logic) << "case " << i;
    }
    // Refers to the flat-rules case by its position in the table, so a case added before it must
    // move this index. The size check above cannot tell which of the two rules survived; the
    // operator can.
    EXPECT_EQ(read(cases[6].json.c_str()).number_conditions("SiO2")[0].operator_, "less_than");

    // Conditions of two columns in one group: skipped.
    EXPECT_FALSE(read(R"({"number_groups":[{"conditions":[{"column":"SiO2","operator":"is_empty"},)"
                      R"({"column":"MgO","operator":"is_empty"}]}]})")
                     .has_filters());
    // A column in a number group, a text group and the valid-numeric list ends with its text group.
    const TableFilterConfig both =
        read(R"({"number_groups":[{"conditions":[{"column":"Rock","operator":"is_empty"}]}],)"
             R"("valid_numeric_columns":[" Rock ","",5,"MgO"],)"
             R"("text_groups":[{"conditions":[{"column":"Rock","operator":"text_equal","value":"  Basalt "}]}]})");
    // The group's condition is valid, so it is the text group on the same column that displaces
    // it.
    EXPECT_TRUE(both.number_conditions("Rock").empty());
    EXPECT_EQ(both.text_conditions("Rock").at(0).value, QString("Basalt"));
    // " Rock " is trimmed and then loses its mark to the text group; the empty name and the number
    // 5 are not column names. Only "MgO" is left.
    EXPECT_EQ(both.valid_numeric_columns, QSet<QString>{"MgO"});
    // A single text in place of the list is not taken as one column name; it gives no marks.
    EXPECT_TRUE(read(R"({"valid_numeric_columns":"SiO2"})").valid_numeric_columns.isEmpty());
    EXPECT_FALSE(read("null").has_filters());

    // "conditions" that cannot be walked fail the whole reading.
    for (const char* bad : {R"({"number_groups":[{"conditions":null}]})", R"({"text_groups":[{"conditions":5}]})"})
        EXPECT_THROW(read(bad), WrongTypeError) << bad;
}

TEST(TableFilterStoredForm, ReadingConditions)
{
    // from_dict() returns an optional: a condition that cannot be used gives no value instead of
    // an exception, which lets a group drop it and keep the others.
    auto number = [](const char* json) { return TableNumberFilter::from_dict(Record::parse(json)); };
    auto text = [](const char* json) { return TableTextFilter::from_dict(Record::parse(json)); };
    // Reading normalises too, so stored bounds in the wrong order come back swapped.
    EXPECT_EQ(number(R"({"column":"x","operator":"between","value":10,"second_value":2})"),
              (TableNumberFilter{"x", "between", 2.0, 10.0}));
    EXPECT_EQ(number(R"({"column":"x","operator":"top_10","value":3})"), (TableNumberFilter{"x", "top_10", {}, {}}));
    EXPECT_EQ(number(R"({"column":"x","operator":"equal","value":5,"second_value":6})")->second_value, 6.0);
    // JSON texts and booleans are not converted to numbers, and operator names must match in case.
    // An array or a bare text in place of the object is dropped in the same way.
    for (const char* dropped : {R"({"column":"x","operator":"equal","value":"5"})",
                                R"({"column":"x","operator":"equal","value":true})",
                                R"({"column":"x","operator":"Equal","value":5})", R"([1])", R"("x")"})
        EXPECT_FALSE(number(dropped).has_value()) << dropped;
    // The number 5 is not turned into the text "5", and an operator that needs a text is dropped
    // without one.
    EXPECT_FALSE(text(R"({"column":"x","operator":"text_equal","value":5})").has_value());
    EXPECT_FALSE(text(R"({"column":"x","operator":"text_equal"})").has_value());
    EXPECT_EQ(text(R"({"column":"x","operator":"is_empty","value":"v"})")->to_dict().dump(),
              R"({"column":"x","operator":"is_empty"})");
}

// --- row filtering ---------------------------------------------------------------------------------

TEST(TableRowFiltering, NumberOperators)
{
    // The text "5" and the boolean sit among the numbers to show that number operators do not
    // convert them; neither appears in an expected list. 0.30000000000000004 is the double next to
    // 0.3 and checks that equality is exact, without a tolerance.
    const std::vector<QVariant> cells{QVariant(),          QVariant(QString("  ")), QVariant(QString("5")),
                                      QVariant(true),      QVariant(kNan),          QVariant(5),
                                      QVariant(2.0),       QVariant(10.0),          QVariant(0.30000000000000004),
                                      QVariant(0.3),       QVariant(11.0)};
    const auto rows = column_rows("v", cells);
    struct Case {
        TableNumberFilter rule;
        QVariantList kept;
    };
    // between includes both bounds, so 2 and 10 pass with 5, while less_than 0.3 leaves out 0.3
    // itself. not_equal still requires a number: of the eleven cells, the two blanks, the text,
    // the boolean, NaN and 5 fall away, leaving five. is_empty counts NaN as empty.
    const std::vector<Case> cases{
        {{"v", "greater_than", 5.0, {}}, {10.0, 11.0}},
        {{"v", "between", 10.0, 2.0}, {5, 2.0, 10.0}},
        {{"v", "equal", 0.3, {}}, {0.3}},
        {{"v", "not_equal", 5.0, {}}, {2.0, 10.0, 0.30000000000000004, 0.3, 11.0}},
        {{"v", "is_empty", {}, {}}, {QVariant(), QVariant(QString("  ")), QVariant(kNan)}},
        {{"v", "less_than", 0.3, {}}, {}},
    };
    for (const Case& c : cases) {
        const auto kept = filter_table_rows(rows, single(c.rule), kResolver);
        const QVariantList values = column_values(kept, "v");
        // Fatal on a mismatch, because the loop below indexes both lists with the same position.
        ASSERT_EQ(values.size(), c.kept.size()) << c.rule.operator_.toStdString();
        for (qsizetype i = 0; i < values.size(); ++i) {
            // NaN does not compare equal to itself, so the third kept cell is tested with isnan()
            // instead.
            if (c.rule.operator_ == "is_empty" && i == 2) {
                EXPECT_TRUE(std::isnan(values[i].toDouble()));
                continue;
            }
            EXPECT_EQ(values[i], c.kept[i]) << c.rule.operator_.toStdString() << " #" << i;
        }
    }
}

TEST(TableRowFiltering, ValidNumericOnlyAndEmptyTest)
{
    // Only 3 and 4.5 are finite values of a numeric type; infinity is refused along with the text,
    // the boolean and the missing cell.
    const auto rows = column_rows("v", {QVariant(), QVariant(QString("5")), QVariant(true), QVariant(kInf),
                                        QVariant(3), QVariant(4.5)});
    TableFilterConfig config;
    config.set_valid_numeric_only("v", true);
    EXPECT_EQ(column_values(filter_table_rows(rows, config, kResolver), "v"), (QVariantList{3, 4.5}));
    // set_rule() leaves the mark in place, and a row must then satisfy both. An empty cell is
    // never a valid number, so no row can pass.
    config.set_rule({"v", "is_empty", {}, {}});
    EXPECT_TRUE(filter_table_rows(rows, config, kResolver).empty());
}

TEST(TableRowFiltering, DynamicThresholds)
{
    std::vector<QVariant> one_to_25;
    for (int i = 1; i <= 25; ++i) one_to_25.push_back(double(i));
    const auto rows = column_rows("v", one_to_25);
    // The tenth largest of 1 to 25 is 16, and the values from 16 to 25 are exactly ten. The kept
    // rows stay in their given order, so the first one is 16 and not 25.
    const auto top = filter_table_rows(rows, single({"v", "top_10", {}, {}}), kResolver);
    ASSERT_EQ(top.size(), 10u);
    EXPECT_EQ(top.front().at("v"), 16.0);
    EXPECT_EQ(dynamic_threshold(TableNumberFilter{"v", "top_10", {}, {}}, rows, kResolver), 16.0);
    // The mirror case: the tenth smallest value is 10.
    EXPECT_EQ(dynamic_threshold(TableNumberFilter{"v", "bottom_10", {}, {}}, rows, kResolver), 10.0);

    // Ties at the tenth place both pass.
    auto tied = rows;
    // With a second 16 the tenth largest is still 16. Nine values lie above it and two are equal
    // to it, so eleven rows pass.
    tied.push_back(Row{{"v", 16.0}});
    EXPECT_EQ(filter_table_rows(tied, single({"v", "top_10", {}, {}}), kResolver).size(), 11u);

    // Fewer than ten numeric cells: every numeric row passes.
    const auto few = column_rows("v", {1.0, 2.0, QVariant(QString("x"))});
    // The text cell is neither counted nor kept, which leaves two of the three rows.
    EXPECT_EQ(filter_table_rows(few, single({"v", "top_10", {}, {}}), kResolver).size(), 2u);
    EXPECT_EQ(filter_table_rows(few, single({"v", "bottom_10", {}, {}}), kResolver).size(), 2u);

    // The average is 2.0 and both comparisons are strict, so the middle row passes neither filter.
    const auto three = column_rows("v", {1.0, 2.0, 3.0});
    EXPECT_EQ(column_values(filter_table_rows(three, single({"v", "above_average", {}, {}}), kResolver), "v"),
              QVariantList{3.0});
    EXPECT_EQ(column_values(filter_table_rows(three, single({"v", "below_average", {}, {}}), kResolver), "v"),
              QVariantList{1.0});
    // Ten values of 0.1 average to exactly 0.1 with compensated summation: none is above.
    const auto tenths = column_rows("v", std::vector<QVariant>(10, QVariant(0.1)));
    EXPECT_TRUE(filter_table_rows(tenths, single({"v", "above_average", {}, {}}), kResolver).empty());

    // Thresholds come from the reference rows; an empty reference gives none.
    std::vector<QVariant> hundred;
    for (int i = 1; i <= 100; ++i) hundred.push_back(double(i));
    const auto reference = column_rows("v", hundred);
    const auto small = column_rows("v", {1.0, 2.0, 3.0, 4.0, 5.0});
    FilterRowsOptions<Row> options;
    // The options hold a pointer, so the reference rows must outlive the call. The tenth largest
    // of 1 to 100 is 91, which none of the five small rows reaches; measured against themselves,
    // all five would pass.
    options.reference_rows = &reference;
    EXPECT_TRUE(filter_table_rows(small, single({"v", "top_10", {}, {}}), kResolver, options).empty());
    const std::vector<Row> none;
    // Without a threshold the condition fails for each row; it is not skipped.
    options.reference_rows = &none;
    EXPECT_TRUE(filter_table_rows(small, single({"v", "bottom_10", {}, {}}), kResolver, options).empty());
}

// Blank cells take no part in a threshold: counted as 0 they would pull the average
// down and fill the bottom ten. Both filter roads (rows, and row indices over a source)
// are held to it.
TEST(TableRowFiltering, DynamicThresholdsLeaveBlankCellsOut)
{
    for (const QVariant& blank : {QVariant(), QVariant(QString()), QVariant(QString("  "))}) {
        SCOPED_TRACE(blank.toString().toStdString());
        // The average of 2, 3 and 4 is 3, so only 4 is above it. With the blank counted as 0 the
        // average would be 9 / 4 = 2.25, and 3 would pass too.
        const auto some = column_rows("v", {2.0, 3.0, blank, 4.0});
        EXPECT_EQ(column_values(filter_table_rows(some, single({"v", "above_average", {}, {}}), kResolver), "v"),
                  QVariantList{4.0});
        // Nine blanks followed by three numbers: if blanks counted as 0, the tenth smallest value
        // would be 5, and 6 and 7 would be lost.
        std::vector<QVariant> cells(9, blank);
        for (double v : {5.0, 6.0, 7.0}) cells.push_back(v);
        const auto mostly_blank = column_rows("v", cells);
        EXPECT_EQ(column_values(filter_table_rows(mostly_blank, single({"v", "bottom_10", {}, {}}), kResolver), "v"),
                  (QVariantList{5.0, 6.0, 7.0}));
        // The source is a row count plus a callback that reads one cell by row index. The callback
        // captures the rows by reference, so they must live as long as the source.
        const TableRowSource source{static_cast<qsizetype>(mostly_blank.size()), [&](qsizetype i, const QString& c) {
                                        return kResolver(mostly_blank[size_t(i)], c);
                                    }};
        EXPECT_EQ(filter_table_row_indices(source, single({"v", "bottom_10", {}, {}})),
                  (std::vector<qsizetype>{9, 10, 11}));
        const TableRowSource few{static_cast<qsizetype>(some.size()),
                                 [&](qsizetype i, const QString& c) { return kResolver(some[size_t(i)], c); }};
        // Index 3 is the position of 4.0 in the full source; the blank at index 2 still takes up
        // its place in the numbering.
        EXPECT_EQ(filter_table_row_indices(few, single({"v", "above_average", {}, {}})), (std::vector<qsizetype>{3}));
    }
}

TEST(TableRowFiltering, TextOperatorsAndLogic)
{
    // Covers padding, a letter that folds to two ("ß" to "ss"), a number, a blank and a boolean,
    // all of which are compared through their text form.
    const auto rows = column_rows("t", {QVariant(QString("  BASALT ")), QVariant(QString("Straße")),
                                        QVariant(12.0), QVariant(QString(" ")), QVariant(false),
                                        QVariant(QString("andesite"))});
    struct Case {
        std::vector<TableTextFilter> conditions;
        QString logic;
        size_t kept;
    };
    // Both sides are compared without outer spaces and without case. The negative operators still
    // need a text: of the six cells, not_equal loses the matching one and the blank, leaving four,
    // and not_contains "zzz" loses only the blank. "sal" and "and" occur in different cells, so
    // "or" keeps two rows and "and" none.
    const std::vector<Case> cases{
        {{{"t", "text_equal", QString("basalt")}}, "and", 1},
        {{{"t", "text_equal", QString("strasse")}}, "and", 1},
        {{{"t", "text_equal", QString("12")}}, "and", 0},  // 12.0 reads "12.0"
        {{{"t", "text_starts_with", QString("12")}}, "and", 1},
        {{{"t", "text_not_equal", QString("basalt")}}, "and", 4},  // the blank cell never matches
        {{{"t", "text_not_contains", QString("zzz")}}, "and", 5},
        {{{"t", "is_empty", {}}}, "and", 1},
        {{{"t", "text_ends_with", QString("FALSE")}}, "and", 1},
        {{{"t", "text_contains", QString("sal")}, {"t", "text_contains", QString("and")}}, "or", 2},
        {{{"t", "text_contains", QString("sal")}, {"t", "text_contains", QString("and")}}, "and", 0},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        TableFilterConfig config;
        config.set_text_conditions(cases[i].conditions, cases[i].logic);
        EXPECT_EQ(filter_table_rows(rows, config, kResolver).size(), cases[i].kept) << "case " << i;
    }
    // A group without conditions restricts nothing, so it matches even under "or".
    EXPECT_TRUE(condition_group_matches({}, "or"));
    // "OR" is not the exact text "or", so the group is judged as "and" and one false is enough to
    // fail it.
    EXPECT_FALSE(condition_group_matches({true, false}, "OR"));
}

TEST(TableRowFiltering, FiltersOutsideAvailableColumnsResolveNothing)
{
    std::vector<std::shared_ptr<Row>> rows{std::make_shared<Row>(Row{{"v", 1.0}}),
                                           std::make_shared<Row>(Row{{"v", 9.0}})};
    rows.push_back(rows[1]);  // a row handed twice is listed twice
    int calls = 0;
    // Counts every cell read, so the test can tell a filter that was skipped from one that ran and
    // let every row pass.
    const ValueResolver<std::shared_ptr<Row>> counting = [&](const std::shared_ptr<Row>& row, const QString& c) {
        ++calls;
        return kResolver(*row, c);
    };
    const TableFilterConfig config = single({"v", "greater_than", 5.0, {}});
    FilterRowsOptions<std::shared_ptr<Row>> options;
    // An empty set means that no column is available, so the filter on "v" is dropped and all
    // three rows pass. Left unset, as in the last call below, the option does not restrict the
    // filters.
    options.available_columns = QSet<QString>{};
    EXPECT_EQ(filter_table_rows(rows, config, counting, options).size(), 3u);
    EXPECT_EQ(filter_table_rows(rows, TableFilterConfig{}, counting).size(), 3u);
    // Must stand before the next call, which really filters and so reads cells.
    EXPECT_EQ(calls, 0);
    const auto kept = filter_table_rows(rows, config, counting);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].get(), rows[1].get());  // the same row objects, not copies
    EXPECT_EQ(kept[1].get(), rows[1].get());
}

TEST(TableRowFiltering, DistinctTextChoices)
{
    // "DACITE" and " dacite " are one choice, shown in the trimmed spelling met first; blank and
    // missing cells give none. The accented word sorts next to its plain form and before "Fels",
    // where plain code point order would put it last.
    const auto rows =
        column_rows("t", {QVariant(QString("Fels")), QVariant(QString("\u00c9clogite")), QVariant(QString(" dacite ")),
                          QVariant(QString("Eclogite")), QVariant(QString("DACITE")), QVariant(), QVariant(QString(" ")),
                          QVariant(12.0)});
    EXPECT_EQ(distinct_text_filter_values(rows, "t", kResolver),
              (QStringList{"12.0", "dacite", "Eclogite", "\u00c9clogite", "Fels"}));
    // The limit cuts the sorted list. Taken in row order, the first two would have been "Fels" and
    // the accented word.
    EXPECT_EQ(distinct_text_filter_values(rows, "t", kResolver, 2), (QStringList{"12.0", "dacite"}));
    int calls = 0;
    const ValueResolver<Row> counting = [&](const Row& r, const QString& c) {
        ++calls;
        return kResolver(r, c);
    };
    // A limit of zero or less returns at once without reading a cell, as the counter below
    // confirms.
    EXPECT_TRUE(distinct_text_filter_values(rows, "t", counting, 0).isEmpty());
    EXPECT_TRUE(distinct_text_filter_values(rows, "t", counting, -3).isEmpty());
    EXPECT_EQ(calls, 0);

    // 1500 distinct texts, given in reverse: the first 1000 of the sort order come back.
    std::vector<QVariant> many;
    // Padding to four digits makes text order equal to number order. The reversed input would
    // expose a cut made before sorting, which would return the texts from w1499 downwards.
    for (int i = 1499; i >= 0; --i) many.push_back(QString("w%1").arg(i, 4, 10, QChar('0')));
    // The request for 5000 is itself capped at 1000.
    const QStringList limited = distinct_text_filter_values(column_rows("t", many), "t", kResolver, 5000);
    ASSERT_EQ(limited.size(), 1000);
    EXPECT_EQ(limited.front(), "w0000");
    EXPECT_EQ(limited.back(), "w0999");
}

TEST(TableRowFiltering, TextFormsIgnoreTheDecimalCommaLocale)
{
    // Copied into a string because the returned pointer refers to storage that a later setlocale()
    // call may overwrite.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // A failed setlocale() changes nothing, so the test can be skipped here without restoring the
    // locale.
    if (!std::setlocale(LC_ALL, "es_ES.UTF-8")) GTEST_SKIP() << "es_ES.UTF-8 locale is not installed";
    // In this locale the C library's number formatting writes "12,5", so these checks show that
    // the text form does not depend on it.
    EXPECT_EQ(table_value_text(QVariant(12.5)), "12.5");
    EXPECT_EQ(table_value_text(QVariant(1e-05)), "1e-05");
    EXPECT_EQ(table_value_text(QVariant(1e16)), "1e+16");
    EXPECT_EQ(table_value_text(QVariant(-7)), "-7");
    // The search compares against the same text form, so a query with a decimal point must still
    // find the cell.
    EXPECT_TRUE(table_search_text_matches(QVariant(0.5), "0.5"));
    // The locale belongs to the whole process and would carry over into later tests. The checks
    // above are non-fatal for that reason too: a fatal one would return before this line.
    std::setlocale(LC_ALL, saved.c_str());
}

// --- search ---------------------------------------------------------------------------------------

TEST(TableSearch, CellTest)
{
    struct Case {
        QVariant cell;
        QString query;
        bool match_case;
        bool whole_cell;
        bool expected;
    };
    // An empty query matches nothing, not even an empty cell. The query is not trimmed, so "SiO2 "
    // fails in both modes. Ignoring case uses full folding, which makes "STRASSE" equal to
    // "Straße" over the whole cell. Numbers are searched in their text form, so 12.0 is found as
    // "12.0".
    const std::vector<Case> cases{
        {QVariant(), "", false, false, false},
        {QVariant(QString("")), "", false, false, false},
        {QVariant(QString("SiO2")), "sio2", false, false, true},
        {QVariant(QString("SiO2")), "sio2", true, false, false},
        {QVariant(QString("SiO2")), "Si", false, false, true},
        {QVariant(QString("SiO2")), "Si", false, true, false},
        {QVariant(QString("SiO2")), "SiO2", false, true, true},
        {QVariant(QString("SiO2")), "SiO2 ", false, false, false},
        {QVariant(QString("SiO2")), "SiO2 ", false, true, false},
        {QVariant(QString("Straße")), "STRASSE", false, true, true},
        {QVariant(12.0), "12.0", false, true, true},
    };
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(table_search_text_matches(cases[i].cell, cases[i].query, cases[i].match_case, cases[i].whole_cell),
                  cases[i].expected)
            << "case " << i;
}

TEST(TableSearch, OrdinalsAndTheHitLimit)
{
    // The expected 6 is 1 * 4 + 2.
    EXPECT_EQ(table_search_ordinal(1, 4, 2), 6);
    // The two counts sit on either side of the limit: exactly 5000 hits are complete, and only one
    // more marks the result as truncated.
    for (int matches : {5000, 5001}) {
        TableSearchCollector collector;
        int walked = 0;
        for (int i = 0; i < matches; ++i, ++walked)
            if (!collector.add(TableSearchHit{"s", "d", "d", "n", "c", "x", i})) break;
        EXPECT_EQ(collector.hits().size(), 5000u);
        EXPECT_EQ(collector.truncated(), matches == 5001);
        // Ordinals count from 0, so the last stored hit is 4999 in both runs; the extra match is
        // noted but not stored.
        EXPECT_EQ(collector.hits().back().ordinal, 4999);
    }
}

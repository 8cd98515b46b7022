// Column filter dialogs: the number input, the value dialogs, the condition row and the
// conditions dialog with its one-to-three rows and logic.

#include "core/errors.h"
#include "ui/table/table_filter_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace varonite;
using detail::FilterConditionRow;

namespace {

// Finds the entry by its item data rather than its visible label, so the tests don't depend on the
// displayed wording. Changing the index goes through the combo's own signals, which is how editors
// and validity get updated. A failed ASSERT_GE returns from this helper only; the calling test
// carries on with the operator unchanged.
void choose_operator(FilterConditionRow* row, const QString& key)
{
    const int index = row->operator_combo->findData(key);
    ASSERT_GE(index, 0) << key.toStdString();
    row->operator_combo->setCurrentIndex(index);
}

// Reads the state of the real Ok button, so a test sees whether a change in a row has reached the
// dialog, not just whether the row counts itself valid.
bool ok_enabled(const TableFilterConditionsDialog& dialog)
{
    return dialog.buttons->button(QDialogButtonBox::Ok)->isEnabled();
}

}  // namespace

TEST(TableFilterValueDialogs, NumberInputAndNumericDialog)
{
    // The box is created without a parent here, so the unique_ptr has to delete it. The input 1e20
    // lies above the box's range and is clamped to 1e18.
    std::unique_ptr<QDoubleSpinBox> big(NumericTableFilterValueDialog::_number_input(1e20));
    EXPECT_EQ(big->value(), 1e18);
    // The box keeps twelve decimals, so 0.1234567890123456 is rounded to 0.123456789012.
    std::unique_ptr<QDoubleSpinBox> fine(NumericTableFilterValueDialog::_number_input(0.1234567890123456));
    EXPECT_DOUBLE_EQ(fine->value(), 0.123456789012);
    // With keyboard tracking off, valueChanged is not emitted for each digit typed, only once the
    // entry is finished.
    EXPECT_FALSE(fine->keyboardTracking());
    std::unique_ptr<QDoubleSpinBox> none(NumericTableFilterValueDialog::_number_input(std::nullopt));
    EXPECT_EQ(none->value(), 0.0);

    NumericTableFilterValueDialog between("SiO2", "Entre", FILTER_BETWEEN);
    EXPECT_EQ(between.windowTitle(), QStringLiteral("Filtro numérico: SiO2"));
    ASSERT_NE(between.second_value, nullptr);
    // Values entered in descending order come back as entered, 9 then 3. This dialog does not sort
    // the bounds, unlike number_conditions() of the conditions dialog.
    between.first_value->setValue(9);
    between.second_value->setValue(3);
    EXPECT_EQ(between.values(), (std::pair<double, std::optional<double>>{9.0, 3.0}));

    // The given filter carries a second number, 7.0, but this operator takes one. No second box is
    // created, and values() returns 4.0 with an empty second part.
    NumericTableFilterValueDialog single("SiO2", "Mayor que", FILTER_GREATER_THAN,
                                         TableNumberFilter{"SiO2", FILTER_GREATER_THAN, 4.0, 7.0});
    EXPECT_EQ(single.second_value, nullptr);
    EXPECT_EQ(single.values(), (std::pair<double, std::optional<double>>{4.0, std::nullopt}));
}

TEST(TableFilterValueDialogs, TextDialogEnablesOkOnlyForNonBlankText)
{
    TextTableFilterValueDialog dialog("Group", "Contiene");
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Filtro de texto: Group"));
    EXPECT_EQ(dialog.text_value->placeholderText(), QStringLiteral("Texto"));
    QPushButton* ok = dialog.buttons->button(QDialogButtonBox::Ok);
    EXPECT_FALSE(ok->isEnabled());
    dialog.text_value->setText(QStringLiteral("   "));
    EXPECT_FALSE(ok->isEnabled());
    // Surrounding blanks neither block Ok nor reach the result: value() gives the trimmed text.
    dialog.text_value->setText(QStringLiteral("  basalt "));
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_EQ(dialog.value(), QStringLiteral("basalt"));

    // Ok must already be enabled when an existing filter fills the field, before any edit has
    // happened.
    TextTableFilterValueDialog existing("Group", "Contiene", TableTextFilter{"Group", FILTER_TEXT_CONTAINS, "x"});
    EXPECT_TRUE(existing.buttons->button(QDialogButtonBox::Ok)->isEnabled());
    existing.text_value->clear();
    EXPECT_FALSE(existing.buttons->button(QDialogButtonBox::Ok)->isEnabled());
}

TEST(FilterConditionRow, EditorsFollowTheOperator)
{
    // One kind and operator with the editors expected to be visible for them; second also stands
    // for the "and" label between the two numbers.
    struct Case {
        QString kind;
        QString op;
        bool text, first, second;
    };
    const std::vector<Case> cases = {
        {FILTER_KIND_TEXT, FILTER_TEXT_CONTAINS, true, false, false},
        {FILTER_KIND_TEXT, FILTER_IS_EMPTY, false, false, false},
        {FILTER_KIND_NUMERIC, FILTER_BETWEEN, false, true, true},
        {FILTER_KIND_NUMERIC, FILTER_EQUAL, false, true, false},
        {FILTER_KIND_NUMERIC, FILTER_TOP_10, false, false, false},
        {FILTER_KIND_NUMERIC, FILTER_IS_NOT_EMPTY, false, false, false},
        {QStringLiteral("other"), FILTER_EQUAL, false, false, false},
    };
    for (const Case& c : cases) {
        // Every kind except text gets the numeric operators. The "other" case therefore uses the
        // same options and operator as the numeric FILTER_EQUAL case, and its hidden editors are
        // due to the kind alone.
        const FilterOperatorOptions& options =
            c.kind == FILTER_KIND_TEXT ? text_filter_operator_options() : number_filter_operator_options();
        FilterConditionRow row(c.kind, options, c.op);
        // isVisible() is false for children of a window that has not been shown, so without this
        // call every expected true would fail.
        row.show();
        const std::string name = (c.kind + " " + c.op).toStdString();
        EXPECT_EQ(row.text_input->isVisible(), c.text) << name;
        EXPECT_EQ(row.first_number->isVisible(), c.first) << name;
        EXPECT_EQ(row.second_number->isVisible(), c.second) << name;
        EXPECT_EQ(row.and_label->isVisible(), c.second) << name;
        EXPECT_TRUE(row.remove_button->isVisible());
    }
}

TEST(FilterConditionRow, TextValidityAndUnknownOperator)
{
    // An operator key missing from the options falls back to FILTER_TEXT_EQUAL. The suggestions
    // fill the drop-down list, but the edit field stays empty instead of taking the first one.
    FilterConditionRow row(FILTER_KIND_TEXT, text_filter_operator_options(), QStringLiteral("nope"), {}, std::nullopt,
                           nullptr, {"Alpha", "Beta"});
    EXPECT_EQ(row.operator_(), FILTER_TEXT_EQUAL);
    EXPECT_EQ(row.text_input->currentText(), QString());
    EXPECT_EQ(row.text_input->lineEdit()->placeholderText(), QStringLiteral("Texto"));
    EXPECT_FALSE(row.is_valid());
    row.text_input->setEditText(QStringLiteral("   "));
    EXPECT_FALSE(row.is_valid());
    // Text outside the suggestions is valid, and typing it does not add it to the list, which
    // stays at two entries.
    row.text_input->setEditText(QStringLiteral("gamma"));
    EXPECT_TRUE(row.is_valid());
    EXPECT_EQ(row.text_input->count(), 2);
    // The text is emptied first so that the row can only become valid through an operator that
    // needs no text.
    row.text_input->setEditText(QString());
    choose_operator(&row, FILTER_IS_EMPTY);
    EXPECT_TRUE(row.is_valid());

    // Bounds in descending order are kept and still count as valid at row level; ordering them is
    // left to the dialog.
    FilterConditionRow numeric(FILTER_KIND_NUMERIC, number_filter_operator_options(), FILTER_BETWEEN, 12.5, 3.0);
    EXPECT_EQ(numeric.first_number->value(), 12.5);
    EXPECT_EQ(numeric.second_number->value(), 3.0);
    EXPECT_TRUE(numeric.is_valid());
}

TEST(TableFilterConditionsDialog, NumberRowsGiveNormalisedConditions)
{
    TableFilterConditionsDialog dialog("MgO", FILTER_KIND_NUMERIC, number_filter_operator_options(), FILTER_BETWEEN);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Filtro numérico: MgO"));
    ASSERT_EQ(dialog.rows.size(), 1u);
    EXPECT_TRUE(ok_enabled(dialog));
    // The only row cannot be removed, so its button starts disabled.
    EXPECT_FALSE(dialog.rows[0]->remove_button->isEnabled());
    dialog.rows[0]->first_number->setValue(10);
    dialog.rows[0]->second_number->setValue(5);
    dialog.add_button->click();
    ASSERT_EQ(dialog.rows.size(), 2u);
    choose_operator(dialog.rows[1], FILTER_TOP_10);
    // FILTER_TOP_10 takes no number, so the 99 left in the hidden editor must not appear in the
    // condition.
    dialog.rows[1]->first_number->setValue(99);
    // The bounds 10 and 5 come out as 5 and 10 in the condition, while the editors keep what was
    // entered.
    const std::vector<TableNumberFilter> conditions = dialog.number_conditions();
    EXPECT_EQ(conditions, (std::vector<TableNumberFilter>{{"MgO", FILTER_BETWEEN, 5.0, 10.0},
                                                          {"MgO", FILTER_TOP_10, std::nullopt, std::nullopt}}));
    // A value operator reads the first number only.
    choose_operator(dialog.rows[0], FILTER_GREATER_THAN);
    // The result is 10 and not 5 because the earlier sorting was never written back to the row's
    // editors.
    EXPECT_EQ(dialog.number_conditions()[0], (TableNumberFilter{"MgO", FILTER_GREATER_THAN, 10.0, std::nullopt}));

    // At most three rows; at least one.
    dialog.add_button->click();
    EXPECT_EQ(dialog.rows.size(), 3u);
    EXPECT_FALSE(dialog.add_button->isEnabled());
    // Calling the method directly bypasses the disabled button, which shows that _add_row enforces
    // the limit itself.
    dialog._add_row(FILTER_EQUAL);
    EXPECT_EQ(dialog.rows.size(), 3u);
    dialog.rows[2]->remove_button->click();
    EXPECT_EQ(dialog.rows.size(), 2u);
    EXPECT_TRUE(dialog.add_button->isEnabled());
    // The pointer is taken before the removals. Removing the second row leaves this one as the
    // last, and the request to remove it is then ignored.
    detail::FilterConditionRow* first = dialog.rows[0];
    dialog._remove_row(dialog.rows[1]);
    dialog._remove_row(first);
    EXPECT_EQ(dialog.rows.size(), 1u);
    EXPECT_EQ(dialog.logic(), FILTER_LOGIC_AND);
}

TEST(TableFilterConditionsDialog, ExistingConditionsLogicAndTextValidity)
{
    // Four conditions are passed in for a dialog that holds three rows, so the last one, "y", is
    // dropped.
    const std::vector<TableFilterCondition> existing = {
        TableTextFilter{"Group", FILTER_TEXT_CONTAINS, "ba"}, TableTextFilter{"Group", FILTER_IS_EMPTY, std::nullopt},
        TableTextFilter{"Group", FILTER_TEXT_EQUAL, "x"}, TableTextFilter{"Group", FILTER_TEXT_EQUAL, "y"}};
    TableFilterConditionsDialog dialog("Group", FILTER_KIND_TEXT, text_filter_operator_options(), FILTER_TEXT_EQUAL,
                                       existing, FILTER_LOGIC_OR, nullptr, {"basalt", "andesite"});
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Filtro de texto: Group"));
    ASSERT_EQ(dialog.rows.size(), 3u);
    EXPECT_EQ(dialog.logic(), FILTER_LOGIC_OR);
    EXPECT_EQ(dialog.logic_combo->itemText(1), QStringLiteral("Cualquiera de las condiciones (O)"));
    EXPECT_TRUE(ok_enabled(dialog));
    // A single blank row is enough to disable Ok, even though the other two remain valid.
    dialog.rows[0]->text_input->setEditText(QStringLiteral("  "));
    EXPECT_FALSE(ok_enabled(dialog));
    dialog.rows[0]->text_input->setEditText(QStringLiteral("  lava  "));
    EXPECT_TRUE(ok_enabled(dialog));
    const std::vector<TableTextFilter> conditions = dialog.text_conditions();
    EXPECT_EQ(conditions, (std::vector<TableTextFilter>{{"Group", FILTER_TEXT_CONTAINS, "lava"},
                                                        {"Group", FILTER_IS_EMPTY, std::nullopt},
                                                        {"Group", FILTER_TEXT_EQUAL, "x"}}));

    // An unknown logic selects "and"; a new text row starts invalid.
    TableFilterConditionsDialog fresh("Group", FILTER_KIND_TEXT, text_filter_operator_options(), FILTER_TEXT_CONTAINS,
                                      {}, QStringLiteral("xor"));
    EXPECT_EQ(fresh.logic(), FILTER_LOGIC_AND);
    EXPECT_EQ(fresh.logic_combo->currentText(), QStringLiteral("Todas las condiciones (Y)"));
    EXPECT_FALSE(ok_enabled(fresh));
    // Switching to an operator without a value enables Ok with the text still empty, so validity
    // is rechecked on operator changes as well as on text edits.
    choose_operator(fresh.rows[0], FILTER_IS_NOT_EMPTY);
    EXPECT_TRUE(ok_enabled(fresh));
    // The row's own text input is typed into like a user would.
    choose_operator(fresh.rows[0], FILTER_TEXT_CONTAINS);
    fresh.show();
    QTest::keyClicks(fresh.rows[0]->text_input->lineEdit(), QStringLiteral("ande"));
    EXPECT_TRUE(ok_enabled(fresh));
}

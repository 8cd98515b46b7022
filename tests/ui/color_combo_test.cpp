/*
 * Pins down how the colour combo maps colour strings to list entries and when it reports a change.
 * Programmatic calls to set_current_color are followed through to the selected index and item
 * data, while user choices are imitated by making an entry current and then emitting activated.
 * The last entry opens a colour prompt, replaced here by a lambda, and a signal spy separates
 * silent updates from reported ones.
 */
#include "ui/kit/color_combo.h"

#include "core/interface_text.h"

#include <QColor>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace varonite {
namespace {

TEST(MarkerColorCombo, NewComboListsTheNamedColoursAndShowsBlue)
{
    MarkerColorComboBox combo;
    EXPECT_EQ(combo.count(), 12);
    EXPECT_EQ(combo.currentText(), QStringLiteral("Azul"));
    EXPECT_EQ(combo.current_color(), QStringLiteral("#2563eb"));
    EXPECT_EQ(combo.previous_index(), 6);
    EXPECT_EQ(combo.itemText(11), CUSTOM_COLOR_LABEL);
    EXPECT_EQ(combo.itemData(11).toString(), CUSTOM_COLOR_DATA);
    EXPECT_EQ(combo.iconSize(), QSize(14, 14));
}

TEST(MarkerColorCombo, SetCurrentColorSelectsOrKeepsOneCustomEntry)
{
    MarkerColorComboBox combo;
    QSignalSpy changed(&combo, &MarkerColorComboBox::color_changed);
    // Spaces, capitals and a missing # are tolerated: both spellings reach the entry at index 2,
    // and the count of 12 shows that no custom entry was added.
    for (const QString& red : {QStringLiteral("  #DC2626 "), QStringLiteral("dc2626")}) {
        combo.set_current_color(red);
        EXPECT_EQ(combo.currentIndex(), 2);
        EXPECT_EQ(combo.count(), 12);
    }
    // An unlisted colour gets its own entry at index 11, which pushes the prompt entry to 12.
    combo.set_current_color(QStringLiteral("#123abc"));
    EXPECT_EQ(combo.currentIndex(), 11);
    // Named "Custom" in the interface language, the colour shown by its swatch alone.
    EXPECT_EQ(combo.itemText(11), QStringLiteral("Personalizado"));
    EXPECT_EQ(translate_text(combo.itemText(11), u"en"), QStringLiteral("Custom"));
    EXPECT_FALSE(combo.itemIcon(11).isNull());
    EXPECT_EQ(combo.itemData(11).toString(), QStringLiteral("#123abc"));
    EXPECT_EQ(combo.itemText(12), CUSTOM_COLOR_LABEL);
    EXPECT_EQ(combo.current_color(), QStringLiteral("#123abc"));
    // A second custom colour overwrites entry 11, so the count stays at 13.
    combo.set_current_color(QStringLiteral("#00ff00"));
    EXPECT_EQ(combo.count(), 13);
    EXPECT_EQ(combo.itemText(11), QStringLiteral("Personalizado"));
    EXPECT_EQ(combo.itemData(11).toString(), QStringLiteral("#00ff00"));
    combo.set_current_color(QStringLiteral("#123abc"));
    EXPECT_EQ(combo.count(), 13);
    EXPECT_EQ(combo.current_color(), QStringLiteral("#123abc"));
    // QColor itself would accept "red", but the combo does not and falls back to Azul.
    for (const QString& unusable : {QString(), QStringLiteral("red")}) {
        combo.set_current_color(unusable);
        EXPECT_EQ(combo.currentText(), QStringLiteral("Azul"));
    }
    EXPECT_EQ(changed.count(), 0);
}

TEST(MarkerColorCombo, UserChoicesEmitAndTheDialogStartsAtThePreviousColour)
{
    MarkerColorComboBox combo;
    QSignalSpy changed(&combo, &MarkerColorComboBox::color_changed);
    QColor asked_with;
    QColor answer;
    combo.set_color_prompt([&](const QColor& initial, QWidget*, const QString& title) {
        EXPECT_EQ(title, QStringLiteral("Seleccionar color de símbolo"));
        asked_with = initial;
        return answer;
    });

    // Qt does not emit activated for setCurrentIndex, hence the separate emission.
    combo.setCurrentIndex(5);  // the list makes the chosen entry current, then reports it
    Q_EMIT combo.activated(5);  // "Verde"
    Q_EMIT combo.activated(5);  // again: still reported
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.at(1).at(0).toString(), QStringLiteral("#16a34a"));

    combo.set_current_color(QStringLiteral("#123abc"));
    // The prompt entry is now current, so the starting colour has to come from the entry that was
    // selected before it.
    combo.setCurrentIndex(12);
    answer = QColor();  // cancelled
    Q_EMIT combo.activated(12);
    EXPECT_EQ(asked_with, QColor(QStringLiteral("#123abc")));
    EXPECT_EQ(combo.currentIndex(), 11);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(combo.count(), 13);

    combo.set_current_color(QStringLiteral("#000000"));
    combo.setCurrentIndex(12);
    // set_current_color would pick index 2 for this value; an answer from the prompt goes to entry
    // 11 instead.
    answer = QColor(QStringLiteral("#dc2626"));  // equal to a named colour: still the custom entry
    Q_EMIT combo.activated(12);
    EXPECT_EQ(asked_with, QColor(Qt::black));
    EXPECT_EQ(combo.currentIndex(), 11);
    EXPECT_EQ(combo.itemText(11), QStringLiteral("Personalizado"));
    EXPECT_EQ(combo.itemData(11).toString(), QStringLiteral("#dc2626"));
    // Two reports came from Verde and one from the accepted prompt; the cancelled one added none.
    ASSERT_EQ(changed.count(), 3);
    EXPECT_EQ(changed.at(2).at(0).toString(), QStringLiteral("#dc2626"));
}

}  // namespace
}  // namespace varonite

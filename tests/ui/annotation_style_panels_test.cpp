/*
 * Runs the arrow and text style panels against records owned by the tests, editing through the
 * panels' own widgets. A panel takes a pointer to a record, fills its controls without signalling,
 * then writes a changed control straight into that record and emits annotation_changed. The checks
 * therefore compare what a control shows, what the record holds and how many signals came. A null
 * pointer detaches the panel, which disables and hides itself.
 */
#include "ui/views/annotation_style_panels.h"
#include "ui/kit/color_combo.h"

#include "core/diagram/annotations.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace varonite;

namespace {

// The default width of 12 lies above the 10 that the width spin box can show, so a panel that
// wrote its displayed value back would alter the record.
LineAnnotation arrow(double head, double width = 12.0)
{
    return LineAnnotation(LineAnnotationFields{.points = {}, .line_color = "#FF0000", .line_width = width,
                                               .arrow_head_size = head});
}

}  // namespace

TEST(AnnotationStylePanels, LoadingWritesNothingAndEachControlWritesItsOwnField)
{
    LineAnnotation record = arrow(2.0);
    const LineAnnotation before = record;
    ArrowStylePanel panel;
    EXPECT_FALSE(panel.isEnabled());
    // Connected before the record is loaded, so a signal sent while the controls are being filled
    // would be counted too.
    QSignalSpy changed(&panel, &ArrowStylePanel::annotation_changed);
    panel.set_annotation(&record);
    EXPECT_TRUE(panel.isEnabled());
    EXPECT_EQ(panel.width_spin->value(), 10.0);     // clamped for display only
    EXPECT_EQ(panel.head_size_spin->value(), 4.0);  // likewise
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(record, before);

    // Another control changes: the width and head size the spin boxes could not
    // show stay as stored, and so does the colour's spelling.
    panel.style_combo->setCurrentIndex(panel.style_combo->findData("dashed"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(record.line_style, "dashed");
    EXPECT_EQ(record.line_width, 12.0);
    EXPECT_EQ(record.arrow_head_size, 2.0);
    EXPECT_EQ(record.line_color, "#FF0000");

    // The spin box rounds to two decimals before the write, so 6.456 reaches the record as 6.46.
    panel.head_size_spin->setValue(6.456);
    EXPECT_EQ(record.arrow_head_size, 6.46);
    panel.color_combo->set_current_color("#16a34a");  // programmatic: no signal
    EXPECT_EQ(record.line_color, "#FF0000");
    // Raised by hand to act as a user's pick, because the silent setter above leaves the record
    // untouched.
    Q_EMIT panel.color_combo->color_changed(panel.color_combo->current_color());
    EXPECT_EQ(record.line_color, "#16a34a");
    EXPECT_EQ(changed.count(), 3);

    panel.set_annotation(nullptr);
    EXPECT_FALSE(panel.isEnabled());
    panel.width_spin->setValue(1.0);
    EXPECT_EQ(changed.count(), 3);
}

TEST(AnnotationStylePanels, TextPanelBackgroundRowAndSmallFonts)
{
    TextAnnotation record(TextAnnotationFields{.text = "Basalt", .font_size = 2.0, .rotation = 270.0});
    TextStylePanel panel;
    QSignalSpy changed(&panel, &TextStylePanel::annotation_changed);
    panel.set_annotation(&record);
    EXPECT_EQ(panel.font_size_spin->value(), 2.0);  // the record's lower limit is shown as it is
    EXPECT_EQ(panel.rotation_spin->value(), 180.0);
    EXPECT_FALSE(panel.background_color_combo->isEnabled());

    panel.background_check->setChecked(true);
    EXPECT_TRUE(record.background_enabled);
    EXPECT_TRUE(panel.background_color_combo->isEnabled());
    // The spin box shows 180 for the stored 270, and ticking another control must not write that
    // clamped angle back.
    EXPECT_EQ(record.rotation, 270.0);
    panel.bold_check->setChecked(true);
    EXPECT_TRUE(record.bold);
    EXPECT_EQ(changed.count(), 2);
}

TEST(AnnotationStylePanels, EditTextKeepsInnerLineBreaksAndIgnoresNoChange)
{
    TextAnnotation record(TextAnnotationFields{.text = "Basalt"});
    TextStylePanel panel;
    panel.set_annotation(&record);
    QSignalSpy changed(&panel, &TextStylePanel::annotation_changed);
    // Captured by reference in the prompt below, so assigning a new pair changes the reply to the
    // next click. The bool tells whether the prompt was accepted.
    std::pair<QString, bool> answer{"", false};
    annotation_text_prompt() = [&](QWidget*, const QString& title, const QString& initial) {
        EXPECT_EQ(initial, record.text);
        return answer;
    };
    panel.edit_text_button->click();  // cancelled
    answer = {"Basalt", true};        // unchanged
    panel.edit_text_button->click();
    EXPECT_EQ(changed.count(), 0);
    answer = {"Picro-\nbasalt", true};
    panel.edit_text_button->click();
    EXPECT_EQ(record.text, "Picro-\nbasalt");
    EXPECT_EQ(changed.count(), 1);
    // The prompt hook is global and its lambda refers to locals of this test, so it must be put
    // back before they go out of scope.
    reset_annotation_text_prompt();
}

TEST(AnnotationStylePanels, APanelTakesRoomInItsPageOnlyWhileItHasAnAnnotation)
{
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    auto* arrows = new ArrowStylePanel;
    auto* texts = new TextStylePanel;
    layout->addWidget(arrows);
    layout->addWidget(texts);
    page.show();
    EXPECT_FALSE(arrows->isVisible());
    EXPECT_FALSE(texts->isVisible());

    LineAnnotation record = arrow(6.0);
    arrows->set_annotation(&record);
    EXPECT_TRUE(arrows->isVisible());
    EXPECT_TRUE(arrows->isEnabled());
    EXPECT_FALSE(texts->isVisible());
    arrows->set_annotation(nullptr);
    EXPECT_FALSE(arrows->isVisible());
}

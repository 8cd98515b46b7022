/*
 * Checks the helpers that add diagram style entries to a context menu and design preset and tick
 * rows to a page's options form. FakePage supplies the form and the diagram the installers ask
 * for, and either can be left out to reach the refusals. Most page tests install first, then work
 * the returned widgets as a user would and count the owner's callbacks. The callbacks here only
 * record the call, so a test that needs a changed style edits the page's diagram itself.
 */
#include "ui/pages/diagram_page_style_host.h"
#include "ui/views/diagram_style_context_menu.h"
#include "ui/pages/diagram_style_preset_controls.h"
#include "ui/pages/diagram_tick_controls.h"
#include "ui_language_guard.h"

#include "core/diagram/diagram.h"
#include "core/diagram_style_presets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QMenu>
#include <QWidget>

#include <gtest/gtest.h>

using namespace varonite;

namespace {

// Flattens a menu into one list so that order, labels and separators are compared at once; a
// separator reads as "|", whatever text it carries.
QStringList action_texts(const QMenu& menu)
{
    QStringList texts;
    for (QAction* action : menu.actions()) texts << (action->isSeparator() ? QStringLiteral("|") : action->text());
    return texts;
}

// A page with an options form and a TAS diagram.
class FakePage : public QWidget, public DiagramPageStyleHost {
public:
    // The form starts with one row, so the row counts below include it. A part left out makes its
    // getter return null, which is how the installers meet an incomplete page.
    explicit FakePage(bool with_form = true, bool with_diagram = true)
    {
        if (with_form) {
            form = new QFormLayout(this);
            form->addRow(QStringLiteral("Existing"), new QWidget());
        }
        if (with_diagram) diagram = std::make_shared<Diagram>(DiagramFields{.id = "d", .diagram_type = "TAS"});
    }
    QFormLayout* options_form() const override { return form; }
    Diagram* page_diagram() const override { return diagram.get(); }

    QFormLayout* form = nullptr;
    std::shared_ptr<Diagram> diagram;
};

}  // namespace

TEST(DiagramStyleContextMenu, EntriesFollowTheOwnerCallbacks)
{
    // The labels compared below are the English ones, so the guard comes before any menu is
    // filled.
    testing_support::EnglishInterface english;
    int copies = 0, pastes = 0;
    {
        QMenu menu;
        menu.addAction("Delete");
        // With no callback set there is nothing to offer: the answer is false and the menu gets no
        // entry and no stray separator.
        EXPECT_FALSE(add_diagram_style_clipboard_actions(&menu, {}));
        EXPECT_EQ(action_texts(menu), QStringList{"Delete"});
    }
    {
        QMenu menu;
        DiagramStyleClipboardCallbacks owner{.copy_diagram_style_callback = [&] { ++copies; },
                                             .paste_diagram_style_callback = [&] { ++pastes; },
                                             .can_paste_diagram_style_callback = [] { return false; }};
        // The menu was empty, so no separator comes first; it appears only after entries that were
        // there before.
        EXPECT_TRUE(add_diagram_style_clipboard_actions(&menu, owner));
        EXPECT_EQ(action_texts(menu), (QStringList{"Copy diagram style", "Paste diagram style"}));
        EXPECT_FALSE(menu.actions()[1]->isEnabled());
        // Copy does not depend on the can-paste answer: it can be triggered while paste is
        // disabled.
        menu.actions()[0]->trigger();
        EXPECT_EQ(copies, 1);
    }
    {
        QMenu menu;
        menu.addAction("Delete");
        DiagramStyleClipboardCallbacks owner{.paste_diagram_style_callback = [&] { ++pastes; },
                                             .can_paste_diagram_style_callback = [] { return true; }};
        // Without a copy callback the copy entry is left out, not shown disabled, so paste follows
        // the separator directly at index 2.
        EXPECT_TRUE(add_diagram_style_clipboard_actions(&menu, owner));
        EXPECT_EQ(action_texts(menu), (QStringList{"Delete", "|", "Paste diagram style"}));
        EXPECT_TRUE(menu.actions()[2]->isEnabled());
        menu.actions()[2]->trigger();
        EXPECT_EQ(pastes, 1);
    }
    {
        QMenu menu;
        menu.addAction("Delete");
        EXPECT_TRUE(add_diagram_style_clipboard_actions(&menu, {.paste_diagram_style_callback = [] {}}));
        EXPECT_FALSE(menu.actions().back()->isEnabled());  // no can-paste answer: disabled
        QMenu only_duplicate;
        only_duplicate.addAction("Delete");
        // The duplicate callback alone is enough for a true answer and the separator, but this
        // helper adds no entry of its own for it.
        EXPECT_TRUE(add_diagram_style_clipboard_actions(&only_duplicate, {.duplicate_diagram_callback = [] {}}));
        EXPECT_EQ(action_texts(only_duplicate), (QStringList{"Delete", "|"}));
    }
}

TEST(DesignPresetSelector, InstallsOnceShowsMatchAndCallsOnlyOnUserChoice)
{
    testing_support::EnglishInterface english;
    FakePage page;
    QStringList applied;
    QComboBox* combo = install_diagram_design_preset_selector(&page, [&](const QString& id) { applied << id; });
    ASSERT_NE(combo, nullptr);
    // The new row goes above the existing one: the count rises from 1 to 2 and the combo is the
    // field of row 0.
    EXPECT_EQ(page.form->rowCount(), 2);
    EXPECT_EQ(page.form->itemAt(0, QFormLayout::FieldRole)->widget(), combo);
    // The neutral entry at index 0 plus six presets. Texts are for show; the preset id travels in
    // the item data and is what the callback receives.
    EXPECT_EQ(combo->count(), 7);
    EXPECT_EQ(combo->itemText(0), "Custom / select preset");
    EXPECT_EQ(combo->itemData(4).toString(), "minimal_clean");
    EXPECT_EQ(combo->itemData(1, Qt::ToolTipRole).toString(),
              "Restore the standard visual metrics for the active diagram family.");
    // An untouched style matches the default preset at index 1, and selecting it during the
    // install does not count as a user choice.
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_TRUE(applied.isEmpty());
    // A second install must hand back the first combo and not connect its callback again; a double
    // connection would show below as two "minimal_clean" entries from one choice.
    EXPECT_EQ(install_diagram_design_preset_selector(&page, [&](const QString& id) { applied << id; }), combo);
    EXPECT_EQ(page.form->rowCount(), 2);

    combo->setCurrentIndex(4);
    EXPECT_EQ(applied, QStringList{"minimal_clean"});
    combo->setCurrentIndex(4);  // no change: no call
    combo->setCurrentIndex(0);  // the neutral entry applies nothing
    EXPECT_EQ(applied, QStringList{"minimal_clean"});

    // The owner applies the preset; the sync then shows it without calling back.
    apply_diagram_design_preset("minimal_clean", page.diagram->diagram_style(), {.diagram_type = "TAS"});
    // Signals are blocked beforehand to prove that the sync puts back the state it found; one that
    // simply unblocked them at its end would fail the next check.
    combo->blockSignals(true);
    EXPECT_EQ(sync_diagram_design_preset_selector(&page), "minimal_clean");
    EXPECT_TRUE(combo->signalsBlocked());
    combo->blockSignals(false);
    EXPECT_EQ(combo->currentIndex(), 4);

    page.diagram->diagram_style() = DiagramStyle();
    // Signals are live again here, so a sync that moves the combo from 4 to another entry would
    // reach the callback if it did not silence the combo itself.
    EXPECT_EQ(sync_diagram_design_preset_selector(&page), "varonite_default");
    // This hook refuses a match only when its third argument is true. The style is still the
    // default one, so only the hook can make the answer differ from the line before.
    page.template_design_matches_preset = [](double, double, bool restore) { return !restore; };
    const QString second = sync_diagram_design_preset_selector(&page);
    EXPECT_NE(second, "varonite_default");  // vetoed by the template's own values
    EXPECT_EQ(applied, QStringList{"minimal_clean"});
}

TEST(DesignPresetSelector, PagesWithoutFormOrDiagram)
{
    FakePage no_form(false, true);
    // Without a form the install stops before it stores anything on the host: the default style
    // stays unset.
    EXPECT_EQ(install_diagram_design_preset_selector(&no_form, [](const QString&) {}), nullptr);
    EXPECT_FALSE(no_form._varonite_default_diagram_style.has_value());

    FakePage no_diagram(true, false);
    QComboBox* combo = install_diagram_design_preset_selector(&no_diagram, [](const QString&) {});
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentIndex(), 1);
    // With no diagram there is no style to compare, so the sync names no preset and leaves the
    // selection at index 1.
    EXPECT_EQ(sync_diagram_design_preset_selector(&no_diagram), "");
    EXPECT_EQ(combo->currentIndex(), 1);
}

TEST(SharedTickControls, InitialValuesRowsAndCallbacks)
{
    testing_support::EnglishInterface english;
    FakePage page;
    // Both values are set before the install, because the controls take their starting state from
    // the style at that moment.
    page.diagram->diagram_style().tick_direction = TickDirection::BOTH;
    page.diagram->diagram_style().frame_mode = FrameMode::FULL_BOX;
    install_diagram_design_preset_selector(&page, [](const QString&) {});
    int calls = 0;
    const auto controls = install_shared_tick_controls(&page, [&] { ++calls; });
    ASSERT_TRUE(controls.has_value());
    auto [minor, direction, frame] = *controls;
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(minor->isChecked());
    EXPECT_EQ(direction->currentText(), "Both");
    EXPECT_TRUE(frame->isChecked());
    // The preset selector keeps row 0 and the tick controls follow it at rows 1 to 3, ahead of the
    // page's own row. The check boxes span both columns; only the direction has a label.
    EXPECT_EQ(page.form->itemAt(1, QFormLayout::SpanningRole)->widget(), minor);
    EXPECT_EQ(page.form->itemAt(2, QFormLayout::FieldRole)->widget(), direction);
    EXPECT_EQ(page.form->itemAt(3, QFormLayout::SpanningRole)->widget(), frame);

    // Two toggles and one real change of direction make three calls; choosing index 2 again adds
    // none, since a combo signals only a changed index.
    minor->toggle();
    frame->toggle();
    direction->setCurrentIndex(2);  // already shown: nothing
    direction->setCurrentIndex(0);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(direction->currentData().toString(), "outside");

    const int rows = page.form->rowCount();
    // Asking again returns the same three widgets and adds no rows.
    EXPECT_EQ(install_shared_tick_controls(&page, [&] { ++calls; }), controls);
    EXPECT_EQ(page.form->rowCount(), rows);
}

TEST(SharedTickControls, ReusesThePagesOwnControlAndRefusesIncompletePages)
{
    FakePage page;
    auto* own = new QCheckBox("mine", &page);
    // Setting the host's pointer before the install is what marks the control as already present.
    // It gets no new row, so the form ends with its first row and two more.
    page.minor_ticks_check = own;
    int calls = 0;
    const auto controls = install_shared_tick_controls(&page, [&] { ++calls; });
    ASSERT_TRUE(controls.has_value());
    EXPECT_EQ(std::get<0>(*controls), own);
    EXPECT_EQ(page.form->rowCount(), 3);  // combo and frame only
    own->toggle();
    EXPECT_EQ(calls, 0);  // the page's own control keeps its own wiring

    FakePage no_diagram(true, false);
    // A refused install must also leave the host's pointers null, or a later install would take
    // them for controls the page already has.
    EXPECT_FALSE(install_shared_tick_controls(&no_diagram, [] {}).has_value());
    EXPECT_EQ(no_diagram.minor_ticks_check, nullptr);
}

#include "ui/pages/diagram_page_style_host.h"
#include "ui/pages/style_clipboard_actions.h"
#include "ui_language_guard.h"

#include "core/diagram/diagram.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QWidget>

#include <gtest/gtest.h>

using namespace varonite;

namespace {

class StylePage : public QWidget, public DiagramPageStyleHost {
public:
    explicit StylePage(const QString& type, bool with_form = true)
        : diagram(std::make_shared<Diagram>(DiagramFields{.id = type, .diagram_type = type}))
    {
        // The layout is created on the widget, which then owns it. With `with_form` false,
        // `options_form()` returns null, so the page stands for one without an options form.
        if (with_form) form = new QFormLayout(this);
    }
    QFormLayout* options_form() const override { return form; }
    Diagram* page_diagram() const override { return diagram.get(); }
    bool has_diagram_view() const override { return true; }
    void set_style_clipboard_callbacks(const DiagramStyleClipboardCallbacks& c) override { callbacks = c; }
    void refresh_view_after_style_change() override { ++refreshes; }
    void redraw_view() override { ++redraws; }

    QFormLayout* form = nullptr;
    std::shared_ptr<Diagram> diagram;
    DiagramStyleClipboardCallbacks callbacks;
    int refreshes = 0;
    int redraws = 0;
};

}  // namespace

TEST(DiagramStyleActions, CopyAndPasteThroughTheViewCallbacks)
{
    // The expected status texts are English literals, so the guard must exist before the calls
    // that build them.
    testing_support::EnglishInterface english;
    DiagramStyleActions actions;
    QStringList messages;
    QList<int> durations;
    int changes = 0;
    actions.show_status_message = [&](const QString& text, int ms) {
        messages << text;
        durations << ms;
    };
    actions.page_style_changed = [&](DiagramPageStyleHost*) { ++changes; };
    // The target has another diagram type and no form: neither may stop the callbacks from being
    // installed or the style from being pasted.
    StylePage source("TAS"), target("Pearce", false);
    actions.install_diagram_style_clipboard_callbacks(&source);
    actions.install_diagram_style_clipboard_callbacks(&target);
    ASSERT_TRUE(target.callbacks.can_paste_diagram_style_callback);
    EXPECT_FALSE(target.callbacks.can_paste_diagram_style_callback());
    target.callbacks.paste_diagram_style_callback();  // empty clipboard: nothing
    EXPECT_EQ(target.refreshes, 0);

    source.diagram->diagram_style().show_minor_ticks = true;
    source.callbacks.copy_diagram_style_callback();
    source.diagram->diagram_style().show_minor_ticks = false;  // the copy is a snapshot
    EXPECT_TRUE(target.callbacks.can_paste_diagram_style_callback());
    target.callbacks.paste_diagram_style_callback();
    EXPECT_TRUE(target.diagram->diagram_style().show_minor_ticks);
    EXPECT_EQ(target.refreshes, 1);
    EXPECT_EQ(changes, 1);
    // Exactly two messages: the earlier paste from the empty clipboard must have stayed silent as
    // well as leaving the view alone.
    EXPECT_EQ(messages, (QStringList{"Diagram style copied", "Compatible diagram style applied"}));
    EXPECT_EQ(durations, (QList<int>{2500, 2500}));
}

TEST(DiagramStyleActions, PresetAndTickRowsWriteTheStyleAndResync)
{
    testing_support::EnglishInterface english;
    DiagramStyleActions actions;
    StylePage page("TAS");
    actions.install_style_rows(&page, true);
    ASSERT_NE(page.design_preset_combo, nullptr);
    ASSERT_NE(page.full_frame_check, nullptr);

    page.full_frame_check->setChecked(true);
    page.tick_direction_combo->setCurrentIndex(1);
    EXPECT_EQ(page.diagram->diagram_style().frame_mode, FrameMode::FULL_BOX);
    EXPECT_EQ(page.diagram->diagram_style().tick_direction, TickDirection::INSIDE);
    // One redraw for the check box and one for the combo. These edits run before
    // `show_status_message` is assigned, so they must work with that hook empty.
    EXPECT_EQ(page.redraws, 2);

    QStringList messages;
    QList<int> durations;
    actions.show_status_message = [&](const QString& text, int ms) {
        messages << text;
        durations << ms;
    };
    const int presentation = page.design_preset_combo->findData("presentation");
    page.design_preset_combo->setCurrentIndex(presentation);
    // A preset goes through a full refresh, counted apart from the redraws of the tick rows.
    EXPECT_EQ(page.refreshes, 1);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Design preset applied: "));
    EXPECT_EQ(durations, (QList<int>{3000}));
    EXPECT_EQ(page.design_preset_combo->currentIndex(), presentation);

    // Restoring the default preset brings the stored defaults back and the selector follows.
    page.design_preset_combo->setCurrentIndex(page.design_preset_combo->findData("varonite_default"));
    EXPECT_EQ(page.design_preset_combo->currentData().toString(), "varonite_default");

    // The tick rows follow a style changed elsewhere without running their handler.
    page.diagram->diagram_style().tick_direction = TickDirection::BOTH;
    // Taken just before the sync because the preset changes above may have added redraws; only the
    // difference matters.
    const int redraws = page.redraws;
    actions._sync_shared_tick_controls(&page);
    EXPECT_EQ(page.tick_direction_combo->currentData().toString(), "both");
    EXPECT_EQ(page.redraws, redraws);
}

// A page nobody has restyled reads "Varonite default" in its design preset box, on
// every diagram family; choosing that preset brings back the family's own defaults.

#include "imported_window_support.h"

#include "core/diagram/diagram.h"
#include "core/diagram_style_presets.h"
#include "core/project_records.h"
#include "diagrams/afm_rendering.h"
#include "ui/pages/diagram_page.h"
#include "ui/pages/diagram_page_style_host.h"
#include "ui/pages/diagram_registry.h"

#include <QComboBox>
#include <QTest>

#include <gtest/gtest.h>

using namespace varonite;
using varonite::testing_support::MainWindowFixture;
using varonite::testing_support::OfficialTemplatesFromSource;

TEST(DesignPresetDefaults, AnUnchangedPageOfEveryFamilyReadsTheDefaultPreset)
{
    // Declared first, so destroyed last: the template folder stays set until the window and its
    // fixture are gone.
    OfficialTemplatesFromSource templates;
    MainWindowFixture fixture;
    // What is printed while the pages are made is held back, and the matching call at the end
    // drops it.
    testing::internal::CaptureStdout();
    auto window = fixture.make();
    int checked = 0;
    for (const DiagramRegistryEntry& entry : diagram_registry_entries()) {
        if (!entry.factory) continue;
        SCOPED_TRACE(entry.diagram_type.toStdString());
        const DiagramInstancePtr instance = window->add_diagram_instance(entry.diagram_type);
        ASSERT_TRUE(instance);
        // The cast gives null both for a page that isn't a style host and for an id with no page;
        // such pages are passed over and not counted.
        auto* host = dynamic_cast<DiagramPageStyleHost*>(window->instance_pages().value(instance->id));
        if (!host || !host->design_preset_combo) continue;
        ++checked;
        // The item's data is compared, not its visible text, so the wording shown in the box
        // doesn't matter.
        EXPECT_EQ(host->design_preset_combo->currentData().toString(), VARONITE_DEFAULT_PRESET_ID);
    }
    // As pages can be passed over, this keeps the loop from succeeding after checking few or none.
    EXPECT_GT(checked, 10);

    // The default preset on a restyled AFM page gives back the AFM page's own axis titles.
    const DiagramInstancePtr afm = window->add_diagram_instance(QStringLiteral("AFM"));
    ASSERT_TRUE(afm);
    QWidget* page = window->instance_pages().value(afm->id);
    auto* host = dynamic_cast<DiagramPageStyleHost*>(page);
    ASSERT_TRUE(host && host->design_preset_combo);
    QComboBox* presets = host->design_preset_combo;
    // Another preset is chosen first and has to change the font size; otherwise finding the
    // default size at the end would prove nothing.
    presets->setCurrentIndex(presets->findData(QStringLiteral("presentation")));
    Diagram* document = DiagramPage::of(page)->document();
    ASSERT_TRUE(document);
    EXPECT_NE(document->diagram_style().axis_title_font_size, AFM_DEFAULT_AXIS_TITLE_FONT_SIZE);
    // Going back through the box runs the same path as a user's choice, and the style is read
    // again from the document afterwards.
    presets->setCurrentIndex(presets->findData(VARONITE_DEFAULT_PRESET_ID));
    EXPECT_EQ(document->diagram_style().axis_title_font_size, AFM_DEFAULT_AXIS_TITLE_FONT_SIZE);
    EXPECT_EQ(presets->currentData().toString(), VARONITE_DEFAULT_PRESET_ID);
    testing::internal::GetCapturedStdout();
}

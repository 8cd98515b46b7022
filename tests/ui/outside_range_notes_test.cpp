// A page whose range is fixed says, beside its omission notes, how many samples it
// leaves out for lying beyond that range, in the interface language, and the note
// follows a language switch.

#include "core/interface_text.h"
#include "core/user_settings.h"
#include "custom_templates/official_catalog.h"
#include "ui/language/language_manager.h"
#include "ui/pages/custom_template_graphics_view.h"
#include "ui/pages/generic_xy_graphics_view.h"
#include "ui/pages/matrix_xy_graphics_view.h"
#include "ui/pages/pearce_graphics_view.h"
#include "ui/pages/tas_graphics_view.h"
#include "support/sample_builders.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace varonite;

namespace {

SamplePtr sample(const QString& name, std::initializer_list<std::pair<const char*, double>> chemistry)
{
    return testing_support::chemistry_sample(name, chemistry);
}

// Both callables in a row must name the same page class. note_label uses an unchecked static_cast,
// so building one class and casting to another is undefined behaviour. The lambdas run in the loop
// below, not when the table is built.
struct PageCase {
    const char* page;
    std::function<QWidget*()> make;                       // the page, its samples given
    std::function<const QLabel*(QWidget*)> note_label;    // where its notes are
    const char* english;
    const char* spanish;
};

// Handles the events already posted, such as layout requests, so that labels are read after the
// page has reacted.
void settle() { QApplication::processEvents(); }

}  // namespace

TEST(OutsideRangeNotes, FixedRangePagesSayHowManySamplesLieBeyondTheirRangeInBothLanguages)
{
    const QString previous = active_ui_language();
    set_active_ui_language(u"en");
    set_official_template_directory(QStringLiteral(VARONITE_SOURCE_DIR "/custom_templates/official_templates"));
    // The guard also runs when a failed ASSERT_NE returns early, so the directory does not carry
    // over into later tests.
    const auto reset = qScopeGuard([] { set_official_template_directory(QString()); });
    const PageCase cases[] = {
        {"TAS",
         [] {
             auto* page = new TasDiagramWidget();
             // Plotted as Na2O + K2O against SiO2, b1 gives 3.2 and b2 4.0, while p1 gives 17.8
             // and p2 19.0. The two high sums are the 2 samples the note must count.
             page->set_samples({sample("b1", {{"SiO2", 49.0}, {"Na2O", 2.8}, {"K2O", 0.4}}),
                                sample("b2", {{"SiO2", 51.0}, {"Na2O", 3.1}, {"K2O", 0.9}}),
                                sample("p1", {{"SiO2", 55.0}, {"Na2O", 11.8}, {"K2O", 6.0}}),
                                sample("p2", {{"SiO2", 56.0}, {"Na2O", 12.5}, {"K2O", 6.5}})});
             return page;
         },
         [](QWidget* w) -> const QLabel* { return static_cast<TasDiagramWidget*>(w)->view->range_note_label; },
         "2 sample(s) outside the range shown", "2 muestra(s) fuera del rango mostrado"},
        {"Pearce",
         [] {
             auto* page = new PearceDiagramWidget();
             // The axes are Nb/Yb and Th/Yb. Sample a plots at 5 and 0.5; b has Nb/Yb 500 and c
             // has Th/Yb 50, so one sample leaves the range along each axis.
             page->set_samples({sample("a", {{"Nb", 10.0}, {"Th", 1.0}, {"Yb", 2.0}}),
                                sample("b", {{"Nb", 500.0}, {"Th", 1.0}, {"Yb", 1.0}}),
                                sample("c", {{"Nb", 10.0}, {"Th", 50.0}, {"Yb", 1.0}})});
             return page;
         },
         [](QWidget* w) -> const QLabel* { return static_cast<PearceDiagramWidget*>(w)->warning_label; },
         "2 sample(s) outside the range shown", "2 muestra(s) fuera del rango mostrado"},
        {"Harker",
         [] {
             auto* page = new HarkerMatrixDiagramWidget();
             // The fixed range is in place before the samples arrive. SiO2 45 lies within 40 to
             // 60, while 72 and 75 do not. Each sample has one other oxide, so two samples outside
             // make two points.
             page->config.auto_x_range = false;
             page->config.x_min = 40.0;
             page->config.x_max = 60.0;
             page->update_config();
             page->set_samples({sample("a", {{"SiO2", 45.0}, {"Al2O3", 15.0}}),
                                sample("b", {{"SiO2", 72.0}, {"Al2O3", 13.0}}),
                                sample("c", {{"SiO2", 75.0}, {"Al2O3", 12.0}})});
             return page;
         },
         [](QWidget* w) -> const QLabel* { return static_cast<HarkerMatrixDiagramWidget*>(w)->warning_label; },
         "2 point(s) outside the panels' ranges", "2 punto(s) fuera de los rangos de los paneles"},
        {"Generic XY",
         [] {
             auto* page = new GenericXYDiagramWidget();
             page->set_samples({sample("a", {{"SiO2", 50.0}, {"MgO", 5.0}}),
                                sample("b", {{"SiO2", 75.0}, {"MgO", 2.0}}),
                                sample("c", {{"SiO2", 55.0}, {"MgO", 12.0}})});
             {
                 // Blocking the signals keeps slots from acting on a half-set range, such as a new
                 // minimum beside an old maximum. The blockers end with the braces.
                 const QSignalBlocker x(page->auto_x_check), y(page->auto_y_check);
                 const QSignalBlocker a(page->x_min_spin), b(page->x_max_spin), c(page->y_min_spin),
                     d(page->y_max_spin);
                 page->auto_x_check->setChecked(false);
                 page->auto_y_check->setChecked(false);
                 page->x_min_spin->setValue(40.0);
                 page->x_max_spin->setValue(70.0);
                 page->y_min_spin->setValue(0.0);
                 page->y_max_spin->setValue(10.0);
             }
             // As the signals were blocked, the page is told once, here, that its controls
             // changed. Sample b then lies past 70 in SiO2 and c past 10 in MgO, which makes 2.
             page->update_config();
             return page;
         },
         [](QWidget* w) -> const QLabel* { return static_cast<GenericXYDiagramWidget*>(w)->warning_label; },
         "2 sample(s) outside the range shown", "2 muestra(s) fuera del rango mostrado"},
        {"Peccerillo & Taylor",
         [] {
             CustomTemplateDiagramWidget* page =
                 create_official_template_diagram_widget(PECCERILLO_TAYLOR_1976_SIO2_K2O_TYPE);
             page->set_samples({sample("a", {{"SiO2", 50.0}, {"K2O", 1.0}}),
                                sample("b", {{"SiO2", 60.0}, {"K2O", 9.0}}),
                                sample("c", {{"SiO2", 85.0}, {"K2O", 9.5}})});
             return page;
         },
         [](QWidget* w) -> const QLabel* { return static_cast<CustomTemplateDiagramWidget*>(w)->warning_label; },
         "2 sample(s) outside the range shown", "2 muestra(s) fuera del rango mostrado"},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.page);
        set_active_ui_language(u"en");
        std::unique_ptr<QWidget> page(c.make());
        page->resize(1300, 850);
        page->show();
        settle();
        // The same pointer is read again after both switches below, so a page must reword its
        // label on a language switch, not replace it.
        const QLabel* label = c.note_label(page.get());
        ASSERT_NE(label, nullptr);
        // The label may hold several notes, one to a line. Comparing whole lines lets others stand
        // beside the expected one, yet a line starting with "12 sample(s)" cannot pass for "2
        // sample(s)".
        EXPECT_TRUE(label->text().split(u'\n').contains(QString::fromUtf8(c.english))) << label->text().toStdString();
        // Declared after the page, so it is destroyed first and the registered root outlives it.
        // Its settings backend is new on each turn, so no language choice carries over.
        ApplicationLanguageManager manager{LanguageSettings(std::make_shared<MemorySettingsBackend>())};
        manager.register_root(page.get());
        manager.set_language(QStringLiteral("es"), false);
        settle();
        EXPECT_TRUE(label->text().split(u'\n').contains(QString::fromUtf8(c.spanish))) << label->text().toStdString();
        manager.set_language(QStringLiteral("en"), false);
        settle();
        EXPECT_TRUE(label->text().split(u'\n').contains(QString::fromUtf8(c.english))) << label->text().toStdString();
    }
    set_active_ui_language(previous);
}

// With every sample inside, the TAS note says none lies beyond; a cropped range that
// leaves some out counts them. The note is in view whether the range rows are folded
// or not.
TEST(OutsideRangeNotes, TheTasNoteFollowsACroppedRange)
{
    const QString previous = active_ui_language();
    set_active_ui_language(u"en");
    TasDiagramWidget page;
    page.fold_secondary_options();
    page.resize(1300, 850);
    page.show();
    page.set_samples({sample("b1", {{"SiO2", 49.0}, {"Na2O", 2.8}, {"K2O", 0.4}}),
                      sample("b2", {{"SiO2", 51.0}, {"Na2O", 3.1}, {"K2O", 0.9}}),
                      sample("r1", {{"SiO2", 72.0}, {"Na2O", 3.5}, {"K2O", 4.5}})});
    settle();
    // Seen in the options with the range rows folded away, as with a cropped range on.
    EXPECT_FALSE(page.custom_axis_range_check->isVisibleTo(&page));
    EXPECT_TRUE(page.view->range_note_label->isVisibleTo(&page));
    EXPECT_EQ(page.view->range_note_label->text(), "0 sample(s) outside the range shown");
    // The bound is written before the check box turns the custom range on. With 60 as the maximum,
    // r1 at SiO2 72 falls outside while 49 and 51 stay, so the count goes from 0 to 1.
    page.x_max_spin->setValue(60.0);
    page.custom_axis_range_check->setChecked(true);
    settle();
    EXPECT_TRUE(page.view->range_note_label->isVisibleTo(&page));
    EXPECT_EQ(page.view->range_note_label->text(), "1 sample(s) outside the range shown");
    // click() does nothing on a disabled button, so the reset must be enabled while a custom range
    // is on.
    page.reset_full_tas_button->click();
    settle();
    EXPECT_EQ(page.view->range_note_label->text(), "0 sample(s) outside the range shown");
    set_active_ui_language(previous);
}

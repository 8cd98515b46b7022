// An opened project makes the pages behind its hidden tabs when they are first needed:
// until then a tab holds a stand-in, and nothing the user sees or saves may tell.

#include "app/main_window.h"
#include "core/diagram/diagram.h"
#include "core/legend_operations.h"
#include "core/project.h"
#include "custom_templates/official_catalog.h"
#include "diagrams/render_primitives.h"
#include "ui/kit/kit_dialogs.h"
#include "ui/kit/ui_text.h"
#include "ui/pages/custom_template_graphics_view.h"
#include "ui/pages/diagram_page.h"
#include "ui/pages/tas_graphics_view.h"
#include "ui/panels/grouped_diagram_tabs.h"
#include "ui/views/render_when_shown.h"
#include "ui/views/resizable_diagram_view.h"

#include "main_window_test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QMenu>
#include <QStackedWidget>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace varonite {
namespace {

using testing_support::MainWindowFixture;
using testing_support::write_file;

class DeferredPagesTest : public ::testing::Test {
protected:
    DeferredPagesTest()
    {
        KitDialogs& dialogs = kit_dialogs();
        dialogs.open_file = [this](const OpenFileRequest&) { return open_answer; };
        dialogs.save_file = [this](const SaveFileRequest&) { return save_answer; };
        dialogs.information = [](QWidget*, const QString&) {};
        dialogs.listed_message = [](const ListedMessage&) {};
        dialogs.critical = [this](QWidget*, const QString& text) { problems.push_back(text); };
        dialogs.warning = [this](QWidget*, const QString& text) { problems.push_back(text); };
        set_official_template_directory(QStringLiteral(VARONITE_SOURCE_DIR "/custom_templates/official_templates"));
    }
    ~DeferredPagesTest() override
    {
        reset_kit_dialogs();
        set_official_template_directory(QString());
    }

    // The pages of a saved file as it stores them: the same file read twice gives the same.
    static nlohmann::json stored_pages(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return nullptr;
        const nlohmann::json whole = nlohmann::json::parse(file.readAll().toStdString());
        return whole.at("project").at("diagram_instances");
    }

    // A window on screen, as a user has it.
    std::unique_ptr<VaroniteMainWindow> shown_window()
    {
        auto window = fixture.make();
        window->resize(1200, 700);
        window->show();
        return window;
    }

    // A window on screen with three rocks imported.
    std::unique_ptr<VaroniteMainWindow> window_with_rocks()
    {
        auto window = shown_window();
        open_answer = write_file(dir, QStringLiteral("rocas.csv"),
                                 "Sample,SiO2,Na2O,K2O\nR-1,48.5,3.1,1.2\nR-2,52,3,1\nR-3,61,4.2,2.5\n");
        window->import_data();
        return window;
    }

    // A page of each type added to the window; a failure for each that could not be made.
    std::vector<DiagramInstancePtr> add_pages(VaroniteMainWindow& window, std::initializer_list<const char*> types)
    {
        std::vector<DiagramInstancePtr> added;
        for (const char* type : types) {
            added.push_back(window.add_diagram_instance(QString::fromLatin1(type)));
            EXPECT_TRUE(added.back()) << type << ": " << (problems.empty() ? std::string() : problems.back().toStdString());
        }
        return added;
    }

    // A fresh window that has opened the project at path.
    std::unique_ptr<VaroniteMainWindow> reopened_from(const QString& path)
    {
        auto window = shown_window();
        open_answer = path;
        window->open_project();
        QCoreApplication::processEvents();
        return window;
    }

    MainWindowFixture fixture;
    QTemporaryDir dir;
    QString open_answer;
    QString save_answer;
    std::vector<QString> problems;
};

int index_of_instance(GroupedDiagramTabs& tabs, VaroniteMainWindow& window, const QString& id)
{
    for (int index = 0; index < tabs.count(); ++index)
        if (const DiagramInstancePtr instance = window._diagram_instance_for_widget(tabs.widget(index));
            instance && instance->id == id)
            return index;
    return -1;
}

TEST_F(DeferredPagesTest, HiddenPagesAreMadeWhenShownAndSaveWhatTheFileHolds)
{
    auto window = window_with_rocks();
    ASSERT_TRUE(problems.empty()) << problems.front().toStdString();
    const std::vector<DiagramInstancePtr> added =
        add_pages(*window, {"TAS", "PIPER_HYDROCHEMISTRY", "QAP_STRECKEISEN_1967", "WOOD_1980_HF_3_TH_TA", "AFM"});
    if (HasFailure()) return;
    const DiagramInstancePtr &second_tas = added[0], &piper = added[1], &qap = added[2], &wood = added[3],
                             &afm = added[4];
    auto* tas_page = qobject_cast<TasDiagramWidget*>(window->instance_pages().value(second_tas->id));
    ASSERT_TRUE(tas_page);
    tas_page->diagram->diagram_style().axis_title_font_size = 13.5;
    tas_page->diagram->diagram_style().marker_opacity = 0.4;
    tas_page->refresh_view_after_style_change();
    const Record tas_state = *window->_diagram_state_for_widget(tas_page, second_tas->name);
    // Two of them in a group, the second one the group's shown page.
    GroupedDiagramTabs& tabs = *window->diagram_tab_widget();
    const std::optional<QString> group =
        tabs.create_group_with_widget(window->instance_pages().value(piper->id), QStringLiteral("Aguas"));
    ASSERT_TRUE(group);
    ASSERT_TRUE(tabs.move_widget_to_group(window->instance_pages().value(qap->id), *group));
    tabs.setCurrentWidget(window->tas_page());
    QCoreApplication::processEvents();
    const Record organization = tabs.organization_state();

    save_answer = dir.filePath(QStringLiteral("paginas.varonite"));
    ASSERT_TRUE(window->save_project());
    ASSERT_TRUE(problems.empty()) << problems.front().toStdString();

    auto reopened = reopened_from(save_answer);
    ASSERT_TRUE(problems.empty()) << problems.front().toStdString();
    GroupedDiagramTabs& opened = *reopened->diagram_tab_widget();
    ASSERT_EQ(opened.count(), tabs.count());
    // The arrangement, the tab names and the page on screen are the file's; only the page
    // on screen is made.
    EXPECT_EQ(opened.organization_state(), organization);
    for (int index = 0; index < tabs.count(); ++index)
        EXPECT_EQ(opened.tabText(index), tabs.tabText(index)) << index;
    QWidget* const shown = opened.currentWidget();
    ASSERT_TRUE(DiagramPage::of(shown));
    for (const DiagramInstancePtr& instance : {second_tas, piper, qap, wood, afm}) {
        QWidget* page = opened.widget(index_of_instance(opened, *reopened, instance->id));
        EXPECT_EQ(is_pending_diagram_page(page), page != shown) << instance->id.toStdString();
    }

    // Saved before any of them is shown, the pages are what the file holds.
    save_answer = dir.filePath(QStringLiteral("otra_vez.varonite"));
    ASSERT_TRUE(reopened->save_project_as());
    EXPECT_EQ(stored_pages(save_answer), stored_pages(dir.filePath(QStringLiteral("paginas.varonite"))));

    // Shown, a page is made in its tab's place with its stored state and the samples.
    const int tas_index = index_of_instance(opened, *reopened, second_tas->id);
    opened.setCurrentIndex(tas_index);
    QCoreApplication::processEvents();
    auto* made = qobject_cast<TasDiagramWidget*>(opened.currentWidget());
    ASSERT_TRUE(made);
    EXPECT_EQ(opened.indexOf(made), tas_index);
    ASSERT_TRUE(reopened->_diagram_instance_for_widget(made));
    EXPECT_EQ(reopened->_diagram_instance_for_widget(made)->id, second_tas->id);
    EXPECT_EQ(*reopened->_diagram_state_for_widget(made, second_tas->name), tas_state);
    ASSERT_TRUE(made->view->rendered());
    EXPECT_TRUE(made->view->rendered()->draws_samples());

    // A page of a group is made in the group, which keeps its pages in their order.
    const int piper_index = index_of_instance(opened, *reopened, piper->id);
    ASSERT_TRUE(is_pending_diagram_page(opened.widget(piper_index)));
    opened.setCurrentIndex(piper_index);
    QCoreApplication::processEvents();
    QWidget* grouped = opened.currentWidget();
    ASSERT_TRUE(DiagramPage::of(grouped));
    EXPECT_EQ(opened.indexOf(grouped), piper_index);
    EXPECT_EQ(opened.group_id_for_widget(grouped), group);
    const std::string group_key = group->toStdString();
    EXPECT_EQ(opened.organization_state().at("groups").at(group_key).at("children"),
              organization.at("groups").at(group_key).at("children"));
    EXPECT_EQ(opened.organization_state().at("topLevel"), organization.at("topLevel"));

    // A tab's menu works on the page itself.
    const int wood_index = index_of_instance(opened, *reopened, wood->id);
    ASSERT_TRUE(is_pending_diagram_page(opened.widget(wood_index)));
    QMenu* menu = reopened->_build_diagram_widget_context_menu(opened.widget(wood_index));
    ASSERT_TRUE(menu);
    delete menu;
    EXPECT_TRUE(DiagramPage::of(opened.widget(wood_index)));
    EXPECT_NE(opened.currentWidget(), opened.widget(wood_index));

    // Dropped into the group on screen, a page still waiting is made there, in the drop's place.
    ASSERT_TRUE(is_pending_diagram_page(opened.widget(index_of_instance(opened, *reopened, afm->id))));
    DiagramTabGroupPage* group_page = opened.group_page(*group);
    ASSERT_TRUE(group_page);
    const int children = group_page->stack->count();
    opened._tab_drop_requested(QStringLiteral("tab:") + afm->id, QPoint(1, 1), group_page->tab_bar);
    QCoreApplication::processEvents();
    QWidget* dropped = opened.widget(index_of_instance(opened, *reopened, afm->id));
    EXPECT_TRUE(DiagramPage::of(dropped));
    EXPECT_EQ(opened.currentWidget(), dropped);
    EXPECT_EQ(opened.group_id_for_widget(dropped), group);
    EXPECT_EQ(group_page->stack->count(), children + 1);
    EXPECT_EQ(group_page->stack->indexOf(dropped), group_page->tab_bar->currentIndex());
    EXPECT_EQ(opened.count(), tabs.count());

    // Only the drop is a change to the project.
    EXPECT_TRUE(reopened->has_unsaved_changes());
    EXPECT_TRUE(problems.empty());
}

// What happens to the project while a page waits reaches the page when it is made: the
// language, a sample hidden, a page closed.
TEST_F(DeferredPagesTest, APageMadeLaterTakesWhatChangedMeanwhile)
{
    auto window = window_with_rocks();
    ASSERT_TRUE(problems.empty()) << problems.front().toStdString();
    const std::vector<DiagramInstancePtr> added = add_pages(*window, {"TAS", "WOOD_1980_HF_3_TH_TA", "AFM"});
    if (HasFailure()) return;
    const DiagramInstancePtr &second_tas = added[0], &wood = added[1], &afm = added[2];
    // The AFM page follows a legend of its own.
    const LegendSchemePtr own = create_manual_legend_scheme(window->current_project(), QStringLiteral("Propia"));
    window->diagram_tab_widget()->setCurrentWidget(window->instance_pages().value(afm->id));
    window->_legend_scope_changed(true, own->id);
    ASSERT_EQ(afm->legend_mode, LEGEND_MODE_SPECIFIC);
    window->diagram_tab_widget()->setCurrentWidget(window->tas_page());
    save_answer = dir.filePath(QStringLiteral("cambios.varonite"));
    ASSERT_TRUE(window->save_project());

    auto reopened = reopened_from(save_answer);
    ASSERT_TRUE(problems.empty()) << problems.front().toStdString();
    GroupedDiagramTabs& tabs = *reopened->diagram_tab_widget();
    ASSERT_EQ(tabs.currentWidget(), reopened->tas_page());
    const auto guard = qScopeGuard([&] { reopened->set_interface_language(QStringLiteral("es")); });

    // Made after a switch of language, the page speaks the new one.
    reopened->set_interface_language(QStringLiteral("en"));
    tabs.setCurrentIndex(index_of_instance(tabs, *reopened, wood->id));
    QCoreApplication::processEvents();
    auto* template_page = qobject_cast<CustomTemplateDiagramWidget*>(tabs.currentWidget());
    ASSERT_TRUE(template_page);
    ASSERT_TRUE(template_page->grid_visible_check);
    EXPECT_NE(template_page->grid_visible_check->text(), QStringLiteral("Mostrar grilla"));
    EXPECT_EQ(template_page->grid_visible_check->text(), ui_text(QStringLiteral("Mostrar grilla")));

    // A sample hidden meanwhile is not drawn.
    const QString first_sample = reopened->current_project().all_samples().front()->sample_id;
    reopened->_table_hidden_samples_changed({first_sample}, true);
    tabs.setCurrentIndex(index_of_instance(tabs, *reopened, second_tas->id));
    QCoreApplication::processEvents();
    auto* made = qobject_cast<TasDiagramWidget*>(tabs.currentWidget());
    ASSERT_TRUE(made);
    tabs.setCurrentWidget(reopened->tas_page());
    QCoreApplication::processEvents();
    ASSERT_TRUE(made->view->rendered());
    ASSERT_TRUE(reopened->tas_page()->view->rendered());
    EXPECT_EQ(made->view->rendered()->points.size(), reopened->tas_page()->view->rendered()->points.size());
    EXPECT_EQ(made->view->rendered()->points.size(), 2u);

    // A tab renamed before its page is made is saved under its new name, and a legend it
    // followed, deleted meanwhile, is no longer the one it follows.
    kit_dialogs().text_input = [](const TextInputRequest&) { return std::optional<QString>(QStringLiteral("Basaltos")); };
    const int wood_index = index_of_instance(tabs, *reopened, wood->id);
    tabs.setCurrentWidget(reopened->tas_page());
    ASSERT_TRUE(is_pending_diagram_page(tabs.widget(index_of_instance(tabs, *reopened, afm->id))));
    reopened->rename_diagram_tab(index_of_instance(tabs, *reopened, afm->id));
    EXPECT_EQ(tabs.tabText(index_of_instance(tabs, *reopened, afm->id)), QStringLiteral("Basaltos"));
    EXPECT_EQ(stored_pages(save_answer).at(afm->id.toStdString()).at("config").at("legend_mode"), LEGEND_MODE_SPECIFIC.toStdString());
    delete_legend_scheme(reopened->current_project(), own->id);
    reopened->refresh_legend_schemes(QStringLiteral("scheme_deleted"), own->id);
    save_answer = dir.filePath(QStringLiteral("renombrada.varonite"));
    ASSERT_TRUE(reopened->save_project_as());
    const nlohmann::json renamed = stored_pages(save_answer).at(afm->id.toStdString());
    EXPECT_EQ(renamed.at("name"), "Basaltos");
    EXPECT_EQ(renamed.at("config").at("name"), "Basaltos");
    EXPECT_EQ(renamed.at("legend_mode"), LEGEND_MODE_GLOBAL.toStdString());
    EXPECT_EQ(renamed.at("config").at("legend_mode"), LEGEND_MODE_GLOBAL.toStdString());
    EXPECT_TRUE(renamed.at("config").at("specific_legend_scheme_id").is_null());
    EXPECT_EQ(index_of_instance(tabs, *reopened, wood->id), wood_index);

    // A page closed before it was made leaves the tabs and the saved file.
    const int count = tabs.count();
    ASSERT_TRUE(is_pending_diagram_page(tabs.widget(index_of_instance(tabs, *reopened, afm->id))));
    reopened->_remove_diagram_instance(afm->id);
    EXPECT_EQ(tabs.count(), count - 1);
    EXPECT_LT(index_of_instance(tabs, *reopened, afm->id), 0);
    save_answer = dir.filePath(QStringLiteral("sin_afm.varonite"));
    ASSERT_TRUE(reopened->save_project_as());
    const nlohmann::json pages = stored_pages(save_answer);
    EXPECT_FALSE(pages.contains(afm->id.toStdString()));
    EXPECT_TRUE(pages.contains(second_tas->id.toStdString()));
    EXPECT_TRUE(pages.contains(wood->id.toStdString()));
    EXPECT_TRUE(problems.empty());
}

// A page made at its first show is drawn no more often than a page the open made: at a
// million samples each drawing is a second.
TEST_F(DeferredPagesTest, APageMadeWhenShownIsDrawnAsOftenAsOneTheOpenMade)
{
    auto window = window_with_rocks();
    ASSERT_TRUE(problems.empty()) << problems.front().toStdString();
    const std::vector<DiagramInstancePtr> added = add_pages(*window, {"AFM"});
    if (HasFailure()) return;
    window->diagram_tab_widget()->setCurrentWidget(window->tas_page());
    save_answer = dir.filePath(QStringLiteral("dibujos.varonite"));
    ASSERT_TRUE(window->save_project());
    auto reopened = reopened_from(save_answer);
    ASSERT_TRUE(problems.empty()) << problems.front().toStdString();
    GroupedDiagramTabs& tabs = *reopened->diagram_tab_widget();
    const auto renders_to_show = [&](int index) {
        const long long before = RenderWhenShown::render_count();
        tabs.setCurrentIndex(index);
        QCoreApplication::processEvents();
        return RenderWhenShown::render_count() - before;
    };
    const long long made_by_the_open = renders_to_show(tabs.indexOf(reopened->afm_page()));
    const int index = index_of_instance(tabs, *reopened, added[0]->id);
    ASSERT_TRUE(is_pending_diagram_page(tabs.widget(index)));
    EXPECT_LE(renders_to_show(index), made_by_the_open);
    EXPECT_TRUE(DiagramPage::of(tabs.currentWidget()));
}

}  // namespace
}  // namespace varonite

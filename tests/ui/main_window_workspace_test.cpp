// The diagram workspace of the main window: adding pages from the registry, naming,
// renaming and closing them, and rebuilding the tabs from the project's instances.

#include "core/text_frames.h"
#include "main_window_test_support.h"
#include "kit_dialog_recorder.h"

#include "core/diagram/diagram.h"
#include "core/project.h"
#include "core/project_records.h"
#include "core/sample_filters.h"
#include "core/views.h"
#include "custom_templates/official_catalog.h"
#include "custom_templates/template_file.h"
#include "ui/pages/custom_template_graphics_view.h"
#include "ui/pages/afm_graphics_view.h"
#include "ui/pages/diagram_page.h"
#include "ui/pages/diagram_registry.h"
#include "ui/pages/generic_xy_graphics_view.h"
#include "ui/panels/grouped_diagram_tabs.h"
#include "ui/pages/piper_page.h"
#include "ui/pages/stiff_page.h"
#include "ui/pages/tas_graphics_view.h"
#include "ui/kit/ui_text.h"

#include <QCoreApplication>
#include <QComboBox>
#include <QMenu>
#include <QPointer>
#include <QScopeGuard>
#include <QTabBar>
#include <QStackedWidget>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace varonite;
using varonite::testing_support::KitDialogRecorder;
using varonite::testing_support::MainWindowFixture;

namespace {

std::unique_ptr<VaroniteMainWindow> quiet_window(MainWindowFixture& fixture)
{
    testing::internal::CaptureStdout();
    auto window = fixture.make();
    testing::internal::GetCapturedStdout();
    return window;
}

// Records the warnings and information boxes of the kit besides its questions.
struct BoxRecorder : KitDialogRecorder {
    BoxRecorder()
    {
        kit_dialogs().warning = [this](QWidget*, const QString& text) { plain_warnings << text; };
        kit_dialogs().information = [this](QWidget*, const QString& text) { informations << text; };
    }
    QStringList plain_warnings;
    QStringList informations;
};

QStringList tab_texts(const GroupedDiagramTabs* tabs)
{
    QStringList texts;
    for (int i = 0; i < tabs->count(); ++i) texts << tabs->tabText(i);
    return texts;
}

DiagramInstancePtr add_named(Project& project, const QString& id, const QString& type, const QString& name)
{
    DiagramInstance made;
    made.id = id;
    made.name = name;
    made.diagram_type = type;
    DiagramInstancePtr instance = make_diagram_instance(std::move(made));
    project.diagram_instances[id] = instance;
    return instance;
}

SamplePtr sample_with_oxides(const QString& id)
{
    auto sample = std::make_shared<Sample>();
    sample->sample_id = id;
    sample->chemistry = {{QStringLiteral("SiO2"), 50.0}, {QStringLiteral("Na2O"), 3.0}, {QStringLiteral("K2O"), 1.0}};
    return sample;
}

}  // namespace

TEST(DiagramWorkspace, NextNameTakesTheSmallestFreeNumber)
{
    struct Case {
        QStringList tas_names;
        QString expected;
    };
    const std::vector<Case> cases = {
        {{"TAS"}, "TAS 2"},
        {{"TAS", "TAS 2", "TAS 4"}, "TAS 3"},
        {{"TAS 3"}, "TAS 1"},
        {{"TAS", "My TAS", "TAS 2b"}, "TAS 2"},
        {{"TAS", "TAS 007"}, "TAS 2"},
        {{"TAS", " TAS 2 ", "TAS 3"}, "TAS 4"},
        {{"TAS", "TAS 99999999999999999999999"}, "TAS 2"},
    };
    MainWindowFixture fixture;
    auto window = quiet_window(fixture);
    for (const Case& c : cases) {
        window->current_project().diagram_instances.clear();
        int n = 0;
        for (const QString& name : c.tas_names) add_named(window->current_project(), QString("t%1").arg(n++), "TAS", name);
        // Pages of other types never count.
        add_named(window->current_project(), "other", "AFM", "TAS 2");
        EXPECT_EQ(window->_next_diagram_instance_name("TAS"), c.expected) << c.tas_names.join('|').toStdString();
    }
    window->current_project().diagram_instances.clear();
    EXPECT_EQ(window->_next_diagram_instance_name("QAP_STRECKEISEN_1967"), "QAPF (Streckeisen, 1974) 1");
}

TEST(DiagramWorkspace, AddingEachBuiltTypeMakesItsOwnCurrentTabWithTheProjectsSamples)
{
    // The official templates are read from the source tree, not from beside the test program.
    set_official_template_directory(QStringLiteral(VARONITE_SOURCE_DIR "/custom_templates/official_templates"));
    struct ResetTemplates {
        ~ResetTemplates() { set_official_template_directory(QString()); }
    } reset_templates;
    MainWindowFixture fixture;
    auto window = quiet_window(fixture);
    window->current_project().datasets.clear();
    auto dataset = std::make_shared<Dataset>();
    dataset->id = "d1";
    dataset->name = "d1";
    dataset->samples = {sample_with_oxides("s1"), sample_with_oxides("s2")};
    window->current_project().add_datasets({dataset});
    window->set_project_modified(false);

    const int before = window->diagram_tab_widget()->count();
    const QStringList types = {"TAS", "AFM",
                               "PEARCE_NB_YB_TH_YB", "GENERIC_XY",
                               "PIPER_HYDROCHEMISTRY", "STIFF_HYDROCHEMISTRY",
                               "REE_CHONDRITE", "SPIDER_PRIMITIVE_MANTLE",
                               "PECCERILLO_TAYLOR_1976_SIO2_K2O", "WOOD_1980_HF_3_TH_TA"};
    for (const QString& type : types) {
        const DiagramInstancePtr instance = window->add_diagram_instance(type);
        ASSERT_TRUE(instance) << type.toStdString();
        EXPECT_TRUE(instance->id.startsWith("diagram-"));
        EXPECT_EQ(instance->diagram_type, type);
        EXPECT_EQ(instance->dataset_scope_mode, DATASET_SCOPE_ALL_ACTIVE);
        // Stored last, bound both ways, current, and not one of the fixed pages.
        EXPECT_EQ(window->current_project().diagram_instances.back().first, instance->id);
        QWidget* page = window->instance_pages().value(instance->id);
        ASSERT_TRUE(page);
        EXPECT_EQ(window->widget_diagram_instance_ids.value(page), instance->id);
        EXPECT_EQ(window->diagram_tab_widget()->currentWidget(), page);
        EXPECT_EQ(page->property("varoniteDiagramTabKey").toString(), instance->id);
        EXPECT_NE(page, window->tas_page());
        EXPECT_NE(page, window->afm_page());
        // The stored name keeps the registry's form; the tab shows it in the interface language,
        // and a Piper or Stiff page marks at once the filter of its own it is given.
        const QString base = diagram_display_name(type);
        ASSERT_TRUE(instance->name.startsWith(base));
        const QString marker = hydro_diagram_types().contains(type) ? QStringLiteral(" [F]") : QString();
        EXPECT_EQ(window->diagram_tab_widget()->tabText(window->diagram_tab_widget()->indexOf(page)),
                  ui_text(base) + instance->name.mid(base.size()) + marker);
    }
    EXPECT_EQ(window->diagram_tab_widget()->count(), before + types.size());
    EXPECT_TRUE(window->has_unsaved_changes());
    EXPECT_TRUE(window->windowTitle().endsWith(" *"));

    // The second TAS page is "TAS 2" and shows the project's samples.
    const DiagramInstancePtr tas2 = window->current_project().diagram_instances.at(
        window->widget_diagram_instance_ids.value(window->diagram_tab_widget()->widget(before)));
    EXPECT_EQ(tas2->name, "TAS 2");
    auto* tas_page = qobject_cast<TasDiagramWidget*>(window->diagram_tab_widget()->widget(before));
    ASSERT_TRUE(tas_page);
    EXPECT_EQ(tas_page->view->samples.size(), 2u);
}

// Every row the "Diagramas" menu offers makes a page of its own type (not a sibling
// family's page under another name) whose tab shows the row's name.
TEST(DiagramWorkspace, EveryRegistryRowOpensAPageOfItsType)
{
    set_official_template_directory(QStringLiteral(VARONITE_SOURCE_DIR "/custom_templates/official_templates"));
    const auto reset_templates = qScopeGuard([] { set_official_template_directory(QString()); });
    MainWindowFixture fixture;
    auto window = quiet_window(fixture);
    BoxRecorder boxes;
    ASSERT_EQ(diagram_registry_entries().size(), 29u);
    for (const DiagramRegistryEntry& entry : diagram_registry_entries()) {
        SCOPED_TRACE(entry.diagram_type.toStdString());
        const DiagramInstancePtr instance = window->add_diagram_instance(entry.diagram_type);
        ASSERT_TRUE(instance) << boxes.plain_warnings.join('\n').toStdString();
        QWidget* widget = window->instance_pages().value(instance->id);
        DiagramPage* page = DiagramPage::of(widget);
        ASSERT_TRUE(page);
        ASSERT_TRUE(page->document());
        EXPECT_EQ(page->document()->diagram_type, entry.diagram_type);
        // A built-in page also restores a stored state without a type to its own type;
        // a template page takes its type from the template it shows.
        if (!is_official_template_diagram_type(entry.diagram_type)) {
            EXPECT_EQ(page->default_diagram_type(), entry.diagram_type);
        }
        EXPECT_EQ(window->diagram_tab_widget()->currentWidget(), widget);
        EXPECT_TRUE(instance->name.startsWith(entry.display_name)) << instance->name.toStdString();
        const QString tab_text = window->diagram_tab_widget()->tabText(window->diagram_tab_widget()->indexOf(widget));
        EXPECT_TRUE(tab_text.startsWith(ui_text(entry.display_name))) << tab_text.toStdString();
    }
    EXPECT_TRUE(boxes.plain_warnings.isEmpty()) << boxes.plain_warnings.join('\n').toStdString();
}

TEST(DiagramWorkspace, TableContextOfAnAddedPageReachesTheTableRefresh)
{
    MainWindowFixture fixture;
    auto window = quiet_window(fixture);
    const DiagramInstancePtr instance = window->add_diagram_instance("PIPER_HYDROCHEMISTRY");
    ASSERT_TRUE(instance);
    auto* piper = qobject_cast<PiperDiagramWidget*>(window->instance_pages().value(instance->id));
    ASSERT_TRUE(piper);
    Q_EMIT piper->table_context_changed();  // reaches the window without fault
    // Disconnecting succeeds only when the window listens to the page.
    EXPECT_TRUE(QObject::disconnect(piper, &PiperDiagramWidget::table_context_changed, window.get(), nullptr));
}

TEST(DiagramWorkspace, UnknownOrUnbuiltTypeAddsNothing)
{
    MainWindowFixture fixture;
    auto window = quiet_window(fixture);
    BoxRecorder boxes;
    const auto instances = window->current_project().diagram_instances.size();
    const int tabs = window->diagram_tab_widget()->count();
    QWidget* current = window->diagram_tab_widget()->currentWidget();

    EXPECT_FALSE(window->add_diagram_instance("NOT_A_TYPE"));
    ASSERT_EQ(boxes.plain_warnings.size(), 1);
    EXPECT_EQ(boxes.plain_warnings.at(0), "Tipo de diagrama no soportado: NOT_A_TYPE");

    // A registered type whose page cannot be made (its official template file is
    // missing): the error is shown, nothing is added.
    set_official_template_directory(QStringLiteral("/nonexistent-varonite-templates"));
    const auto restore = qScopeGuard([] { set_official_template_directory(QString()); });
    EXPECT_FALSE(window->add_diagram_instance(HOLLOCHER_LA_YB_TH_NB_PRIME_TYPE));
    ASSERT_EQ(boxes.plain_warnings.size(), 2);
    EXPECT_TRUE(boxes.plain_warnings.at(1).startsWith("No se pudo crear el diagrama:\n"));

    EXPECT_EQ(window->current_project().diagram_instances.size(), instances);
    EXPECT_EQ(window->diagram_tab_widget()->count(), tabs);
    EXPECT_EQ(window->diagram_tab_widget()->currentWidget(), current);
}

TEST(DiagramWorkspace, RenameTrimsAndIgnoresBlankOrCancelled)
{
    MainWindowFixture fixture;
    auto window = quiet_window(fixture);
    BoxRecorder boxes;
    const DiagramInstancePtr instance = window->add_diagram_instance("TAS");
    ASSERT_TRUE(instance);
    const int index = window->diagram_tab_widget()->indexOf(window->instance_pages().value(instance->id));

    boxes.text_answer = "  Basaltos  ";
    window->set_project_modified(false);
    window->rename_diagram_tab(index);
    ASSERT_EQ(boxes.text_requests.size(), 1u);
    EXPECT_EQ(boxes.text_requests[0].title, "Renombrar diagrama");
    EXPECT_EQ(boxes.text_requests[0].label, "Nombre:");
    EXPECT_EQ(boxes.text_requests[0].text, "TAS 2");
    EXPECT_EQ(instance->name, "Basaltos");
    EXPECT_EQ(window->diagram_tab_widget()->tabText(index), "Basaltos");
    EXPECT_TRUE(window->has_unsaved_changes());

    for (const std::optional<QString>& answer : {std::optional<QString>("   "), std::optional<QString>()}) {
        boxes.text_answer = answer;
        window->rename_diagram_tab(index);
        EXPECT_EQ(instance->name, "Basaltos");
    }
    const auto asked = boxes.text_requests.size();
    window->rename_diagram_tab(-1);
    window->rename_diagram_tab(999);
    EXPECT_EQ(boxes.text_requests.size(), asked);

    // The freed number is taken again.
    EXPECT_EQ(window->_next_diagram_instance_name("TAS"), "TAS 2");
}

TEST(DiagramWorkspace, ClosingAsksWithNoAsDefaultAndNeverClosesTheLastPage)
{
    MainWindowFixture fixture;
    auto window = quiet_window(fixture);
    BoxRecorder boxes;
    const DiagramInstancePtr added = window->add_diagram_instance("TAS");
    ASSERT_TRUE(added);
    QPointer<QWidget> page = window->instance_pages().value(added->id);

    boxes.answer_yes = false;
    window->_close_tab_requested(window->diagram_tab_widget()->indexOf(page));
    ASSERT_EQ(boxes.questions.size(), 1u);
    EXPECT_EQ(boxes.questions[0].title, "Eliminar diagrama");
    EXPECT_EQ(boxes.questions[0].text, "¿Eliminar 'TAS 2' del proyecto?");
    EXPECT_TRUE(boxes.questions[0].default_no);
    EXPECT_TRUE(window->current_project().diagram_instances.contains(added->id));

    boxes.answer_yes = true;
    window->set_project_modified(false);
    window->_close_tab_requested(window->diagram_tab_widget()->indexOf(page));
    EXPECT_FALSE(window->current_project().diagram_instances.contains(added->id));
    EXPECT_EQ(window->diagram_tab_widget()->indexOf(page), -1);
    EXPECT_TRUE(window->has_unsaved_changes());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(page.isNull());

    // Close down to the fixed TAS page: it survives without a tab.
    while (window->instance_pages().size() > 1) {
        QWidget* other = window->diagram_tab_widget()->widget(0);
        if (other == window->tas_page()) other = window->diagram_tab_widget()->widget(1);
        window->_close_tab_requested(window->diagram_tab_widget()->indexOf(other));
    }
    const auto questions = boxes.questions.size();
    window->_close_tab_requested(window->diagram_tab_widget()->indexOf(window->tas_page()));
    EXPECT_EQ(boxes.questions.size(), questions);
    ASSERT_EQ(boxes.informations.size(), 1);
    EXPECT_EQ(boxes.informations.at(0), "Debe quedar al menos un diagrama en el proyecto.");
    EXPECT_EQ(window->current_project().diagram_instances.size(), 1u);

    window->_close_tab_requested(-1);
    window->_remove_diagram_instance("no-such-page");
    EXPECT_EQ(window->current_project().diagram_instances.size(), 1u);
}

TEST(DiagramWorkspace, RebuildKeepsFixedPagesAndRemakesRegistryPages)
{
    MainWindowFixture fixture;
    auto window = quiet_window(fixture);
    BoxRecorder boxes;
    const DiagramInstancePtr added = window->add_diagram_instance("AFM");
    ASSERT_TRUE(added);
    QPointer<QWidget> old_page = window->instance_pages().value(added->id);
    // A page that cannot be made and an unknown type: the rest is still built.
    set_official_template_directory(QStringLiteral("/nonexistent-varonite-templates"));
    const auto restore = qScopeGuard([] { set_official_template_directory(QString()); });
    add_named(window->current_project(), "qfr-2", HOLLOCHER_LA_YB_TH_NB_PRIME_TYPE, "QFR 2");
    add_named(window->current_project(), "unknown", "NOT_A_TYPE", "Unknown");
    add_named(window->current_project(), "unnamed", "TAS", "");

    window->_rebuild_diagram_tabs_from_instances();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old_page.isNull());
    QWidget* new_page = window->instance_pages().value(added->id);
    ASSERT_TRUE(new_page);
    EXPECT_TRUE(qobject_cast<AfmDiagramWidget*>(new_page));
    EXPECT_EQ(window->instance_pages().value("tas-main"), window->tas_page());
    EXPECT_FALSE(window->instance_pages().contains("qfr-2"));
    EXPECT_FALSE(window->instance_pages().contains("unknown"));
    EXPECT_TRUE(window->current_project().diagram_instances.contains("qfr-2"));
    ASSERT_EQ(boxes.plain_warnings.size(), 1);
    EXPECT_TRUE(boxes.plain_warnings.at(0).contains("QFR 2"));
    const QStringList texts = tab_texts(window->diagram_tab_widget());
    EXPECT_EQ(texts.back(), "TAS");  // an empty name shows the type's display name
    EXPECT_EQ(texts.size(), window->instance_pages().size());
}

namespace {

QStringList menu_texts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions()) texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

}  // namespace

TEST(DiagramWorkspace, DuplicatesAndEmptyViewsAreNamedAndPlacedAfterTheirSource)
{
    MainWindowFixture fixture;
    auto window = quiet_window(fixture);
    const DiagramInstancePtr source = window->add_diagram_instance("TAS");
    ASSERT_TRUE(source);
    source->name = "Mapa";
    QWidget* source_page = window->instance_pages().value(source->id);
    // Move the source to the front so "right after" differs from "at the end".
    window->diagram_tab_widget()->removeTab(window->diagram_tab_widget()->indexOf(source_page));
    window->diagram_tab_widget()->insertTab(0, source_page, "Mapa");
    // The table keeps only the selected samples it lists, so the selection names real ones.
    auto rocks = std::make_shared<Dataset>();
    rocks->name = rocks->id = "rocks";
    for (const char* id : {"a", "b"}) {
        auto sample = std::make_shared<Sample>();
        sample->name = sample->sample_id = QString::fromLatin1(id);
        sample->dataset_id = "rocks";
        rocks->samples.push_back(sample);
    }
    window->current_project().add_dataset(rocks);
    window->set_selected_samples({"b", "a"});
    window->set_project_modified(false);

    const DiagramInstancePtr first = window->duplicate_diagram_widget(source_page);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->name, "Mapa (copia)");
    EXPECT_EQ(first->selected_sample_ids, QStringList({"a", "b"}));
    EXPECT_EQ(first->dataset_scope_mode, DATASET_SCOPE_PINNED);
    EXPECT_TRUE(is_view_diagram_instance(first.get()));
    QWidget* first_page = window->instance_pages().value(first->id);
    EXPECT_EQ(window->diagram_tab_widget()->indexOf(first_page), 1);
    EXPECT_EQ(window->diagram_tab_widget()->tabText(1), "Mapa (copia)");
    EXPECT_EQ(window->diagram_tab_widget()->currentWidget(), first_page);
    EXPECT_TRUE(window->has_unsaved_changes());

    const DiagramInstancePtr second = window->duplicate_diagram_widget(source_page);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->name, "Mapa (copia 2)");
    EXPECT_EQ(window->diagram_tab_widget()->indexOf(window->instance_pages().value(second->id)), 1);

    const DiagramInstancePtr empty = window->create_empty_view_diagram_widget(first_page);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->name, "Mapa (View vacía)");
    EXPECT_TRUE(empty->selected_sample_ids.isEmpty());

    // A page that has no tab or no instance is not copied.
    const auto count = window->current_project().diagram_instances.size();
    EXPECT_FALSE(window->duplicate_diagram_widget(nullptr));
    QWidget stray;
    EXPECT_FALSE(window->create_empty_view_diagram_widget(&stray));
    EXPECT_EQ(window->current_project().diagram_instances.size(), count);
}

TEST(DiagramWorkspace, TransformTurnsAPageIntoAViewOnceAndTheMenuFollows)
{
    MainWindowFixture fixture;
    auto window = quiet_window(fixture);
    QWidget* tas = window->tas_page();
    const DiagramInstancePtr instance = window->_diagram_instance_for_widget(tas);
    ASSERT_TRUE(instance);

    std::unique_ptr<QMenu> menu(window->_build_diagram_widget_context_menu(tas));
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu_texts(menu.get()),
              QStringList({"Renombrar", "Duplicar diagrama", "Crear vista vacía desde este diagrama",
                           "Transformar en diagrama de vista", "-", "Crear grupo con esta pestaña…",
                           "Mover a grupo", "-", "Cerrar"}));

    const int index = window->diagram_tab_widget()->indexOf(tas);
    window->set_project_modified(false);
    EXPECT_TRUE(window->transform_diagram_widget_to_view(tas));
    EXPECT_TRUE(is_view_diagram_instance(instance.get()));
    EXPECT_EQ(window->diagram_tab_widget()->indexOf(tas), index);
    EXPECT_EQ(window->_diagram_instance_for_widget(tas), instance);
    EXPECT_TRUE(window->has_unsaved_changes());
    EXPECT_FALSE(window->transform_diagram_widget_to_view(tas));

    menu.reset(window->_build_diagram_widget_context_menu(tas));
    ASSERT_TRUE(menu);
    EXPECT_FALSE(menu_texts(menu.get()).contains("Transformar en diagrama de vista"));
    QWidget stray;
    EXPECT_EQ(window->_build_diagram_widget_context_menu(&stray), nullptr);
}

TEST(DiagramWorkspace, CustomRatioIsRegisteredOnceAndOfferedOnEveryGenericPage)
{
    MainWindowFixture fixture;
    auto window = quiet_window(fixture);
    const DiagramInstancePtr added = window->add_diagram_instance("GENERIC_XY");
    ASSERT_TRUE(added);
    auto* second = qobject_cast<GenericXYDiagramWidget*>(window->instance_pages().value(added->id));
    auto* fixed = qobject_cast<GenericXYDiagramWidget*>(window->generic_xy_page());
    ASSERT_TRUE(second && fixed);
    window->set_project_modified(false);

    const QVariantMap ratio{{"numerator", "La"}, {"denominator", "Yb"}, {"normalization_table_id", "chondrite_c1"}};
    window->register_custom_trace_ratio(ratio, "x", second);
    window->register_custom_trace_ratio(ratio, "y", second);
    ASSERT_EQ(window->current_project().custom_derived_variables.size(), 1u);
    EXPECT_TRUE(window->has_unsaved_changes());
    const QString label = window->current_project().custom_derived_variables.begin()->second.display_label();
    EXPECT_EQ(second->x_variable_combo->currentText(), label);
    EXPECT_EQ(second->y_variable_combo->currentText(), label);
    EXPECT_GE(fixed->x_variable_combo->findText(label), 0);

    // An incomplete definition is ignored.
    window->register_custom_trace_ratio(QVariantMap{{"numerator", "La"}}, "x", second);
    EXPECT_EQ(window->current_project().custom_derived_variables.size(), 1u);
}

TEST(DiagramWorkspace, ViewsAreSavedOpenedAndDeleted)
{
    MainWindowFixture fixture;
    auto window = quiet_window(fixture);
    BoxRecorder boxes;
    auto dataset = std::make_shared<Dataset>();
    dataset->id = "d1";
    dataset->name = "d1";
    dataset->samples = {sample_with_oxides("s1"), sample_with_oxides("s2")};
    window->current_project().add_datasets({dataset});
    window->diagram_tab_widget()->setCurrentWidget(window->tas_page());
    window->set_project_modified(false);

    // Cancelled: nothing saved.
    window->ask_save_view = [](QWidget*, const QString&) { return std::optional<SaveViewAnswer>(); };
    window->save_current_view();
    EXPECT_TRUE(window->current_project().views.empty());

    QString offered;
    window->ask_save_view = [&offered](QWidget*, const QString& name) {
        offered = name;
        return std::optional<SaveViewAnswer>(SaveViewAnswer{.name = "  ", .view_type = "static"});
    };
    window->save_current_view();
    EXPECT_EQ(offered, "TAS");
    ASSERT_EQ(window->current_project().views.size(), 1u);
    const ViewPtr view = window->current_project().views.begin()->second;
    EXPECT_EQ(view->name, "TAS");  // a blank name falls back to the page's name
    EXPECT_TRUE(window->has_unsaved_changes());
    ASSERT_FALSE(boxes.informations.isEmpty());
    EXPECT_EQ(boxes.informations.back(), "Vista 'TAS' guardada con 2 muestra(s).");

    const int tabs = window->diagram_tab_widget()->count();
    window->open_view(view->id);
    ASSERT_EQ(window->diagram_tab_widget()->count(), tabs + 1);
    const DiagramInstancePtr opened = window->_diagram_instance_for_widget(window->diagram_tab_widget()->currentWidget());
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->name, "TAS");
    EXPECT_TRUE(is_view_diagram_instance(opened.get()));

    boxes.answer_yes = false;
    window->delete_view(view->id);
    EXPECT_EQ(window->current_project().views.size(), 1u);
    ASSERT_FALSE(boxes.questions.empty());
    EXPECT_EQ(boxes.questions.back().title, "Eliminar vista");
    EXPECT_EQ(boxes.questions.back().text, "¿Eliminar la vista 'TAS'?");
    EXPECT_TRUE(boxes.questions.back().default_no);
    // The question is put together in the window's language, whole.
    set_active_ui_language(u"en");
    window->delete_view(view->id);
    set_active_ui_language(u"es");
    EXPECT_EQ(boxes.questions.back().title, "Delete view");
    EXPECT_EQ(boxes.questions.back().text, "Delete the view 'TAS'?");
    EXPECT_EQ(window->current_project().views.size(), 1u);
    boxes.answer_yes = true;
    window->delete_view(view->id);
    EXPECT_TRUE(window->current_project().views.empty());
    // The page opened from it stays.
    EXPECT_TRUE(window->current_project().diagram_instances.contains(opened->id));

    window->open_view(view->id);
    EXPECT_EQ(boxes.plain_warnings.back(), "La vista guardada ya no existe.");
    EXPECT_EQ(window->diagram_tab_widget()->count(), tabs + 1);

    // A sample picked in the Views panel becomes the only selection; unknown ids change nothing.
    window->set_selected_samples({"s1", "s2"});
    window->select_single_sample_from_view(dataset->samples[1]->sample_id);
    EXPECT_EQ(window->selected_samples(), QSet<QString>({dataset->samples[1]->sample_id}));
    window->select_single_sample_from_view("no-such-sample");
    EXPECT_EQ(window->selected_samples(), QSet<QString>({dataset->samples[1]->sample_id}));

    // Without a diagram instance behind the current tab nothing is asked.
    window->diagram_tab_widget()->clear();
    bool asked = false;
    window->ask_save_view = [&asked](QWidget*, const QString&) {
        asked = true;
        return std::optional<SaveViewAnswer>();
    };
    window->save_current_view();
    EXPECT_FALSE(asked);
    EXPECT_EQ(boxes.informations.back(), "Seleccione una instancia de diagrama para guardar una vista.");
}

TEST(DiagramWorkspace, TabGroupsAreStoredMarkedAndAppliedAgainAfterARebuild)
{
    MainWindowFixture fixture;
    auto window = quiet_window(fixture);
    KitDialogRecorder dialogs;
    GroupedDiagramTabs* tabs = window->diagram_tab_widget();
    QWidget* tas = window->tas_page();
    QWidget* afm = window->afm_page();

    // A blank name creates nothing; a name creates a group that the project keeps.
    dialogs.text_answer = QStringLiteral("   ");
    window->_create_diagram_tab_group(tas);
    EXPECT_TRUE(tabs->group_names().isEmpty());
    window->set_project_modified(false);
    dialogs.text_answer = QStringLiteral("Volcánicas");
    window->_create_diagram_tab_group(tas);
    ASSERT_EQ(tabs->group_names(), QStringList{"Volcánicas"});
    ASSERT_EQ(dialogs.text_requests.back().title, QStringLiteral("Crear grupo de diagramas"));
    EXPECT_TRUE(window->has_unsaved_changes());
    const Record* stored = record_find(window->current_project().ui_state, "diagram_tab_organization");
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, tabs->organization_state());

    // The menu of a page in no group offers the group; the grouped page offers leaving it.
    std::unique_ptr<QMenu> menu(window->_build_diagram_widget_context_menu(afm));
    QMenu* move_menu = nullptr;
    for (QAction* action : menu->actions())
        if (action->menu()) move_menu = action->menu();
    ASSERT_TRUE(move_menu);
    ASSERT_EQ(move_menu->actions().size(), 1);
    move_menu->actions().first()->trigger();
    const QString group_id = *tabs->group_id_for_widget(tas);
    EXPECT_EQ(tabs->group_id_for_widget(afm), group_id);
    menu.reset(window->_build_diagram_widget_context_menu(afm));
    EXPECT_TRUE(menu_texts(menu.get()).contains("Quitar del grupo"));

    // The rename dialog starts from the stored name.
    dialogs.text_answer = QStringLiteral("Rocas");
    window->_rename_diagram_tab_group(group_id);
    EXPECT_EQ(dialogs.text_requests.back().text, QStringLiteral("Volcánicas"));
    EXPECT_EQ(tabs->group_names(), QStringList{"Rocas"});

    // Rebuilding every tab keeps the stored arrangement and reports no change.
    const Record before = tabs->organization_state();
    window->set_project_modified(false);
    window->_rebuild_diagram_tabs_from_instances();
    EXPECT_EQ(tabs->organization_state()["groups"], before["groups"]);
    EXPECT_FALSE(window->has_unsaved_changes());

    // A duplicate of a grouped page joins the group right after its source.
    const DiagramInstancePtr copy = window->duplicate_diagram_widget(tas);
    ASSERT_TRUE(copy);
    QWidget* copy_page = window->diagram_tab_widget()->currentWidget();
    EXPECT_EQ(tabs->group_id_for_widget(copy_page), group_id);
    EXPECT_EQ(tabs->group_page(group_id)->stack->indexOf(copy_page), tabs->group_page(group_id)->stack->indexOf(tas) + 1);

    // Closing the group tab dissolves it and keeps its pages.
    window->_dissolve_diagram_tab_group(group_id);
    EXPECT_TRUE(tabs->group_names().isEmpty());
    EXPECT_GE(tabs->indexOf(tas), 0);
    EXPECT_GE(tabs->indexOf(afm), 0);
}

TEST(DiagramWorkspace, ViewPagesAndOwnFiltersAreMarkedOnTheirTabsWherever)
{
    MainWindowFixture fixture;
    auto window = quiet_window(fixture);
    GroupedDiagramTabs* tabs = window->diagram_tab_widget();
    const DiagramInstancePtr copy = window->duplicate_diagram_widget(window->tas_page());
    ASSERT_TRUE(copy);
    QWidget* copy_page = tabs->currentWidget();
    ASSERT_EQ(window->_diagram_instance_for_widget(copy_page), copy);
    // The copy's own tab, on whichever bar shows it.
    const auto tab_of = [&](QWidget* page) -> std::pair<QTabBar*, int> {
        if (const auto group = tabs->group_id_for_widget(page)) {
            DiagramTabGroupPage* group_page = tabs->group_page(*group);
            return {group_page->tab_bar, group_page->stack->indexOf(page)};
        }
        for (int i = 0; i < tabs->tabBar()->count(); ++i)
            if (tabs->tabBar()->tabData(i).toString() ==
                QStringLiteral("tab:") + page->property(DIAGRAM_TAB_KEY_PROPERTY).toString())
                return {tabs->tabBar(), i};
        return {nullptr, -1};
    };
    auto [bar, index] = tab_of(copy_page);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->tabTextColor(index), QColor(QStringLiteral("#2563eb")));
    EXPECT_FALSE(bar->tabIcon(index).isNull());
    EXPECT_EQ(bar->tabToolTip(index), ui_text(QStringLiteral("View diagram: local samples, legend, styles, and selection.")));

    // Moving the page into a group keeps its marker.
    tabs->create_group_with_widget(copy_page, QStringLiteral("G"));
    std::tie(bar, index) = tab_of(copy_page);
    EXPECT_EQ(bar->tabTextColor(index), QColor(QStringLiteral("#2563eb")));

    // A page with its own filter shows " [F]" and names the filter, or "Sin filtro".
    const DiagramInstancePtr afm = window->_diagram_instance_for_widget(window->afm_page());
    afm->config["useLocalSampleFilter"] = true;
    window->refresh_diagram_tab_view_markers();
    const int afm_index = tabs->indexOf(window->afm_page());
    EXPECT_TRUE(tabs->tabText(afm_index).endsWith(QStringLiteral(" [F]")));
    std::tie(bar, index) = tab_of(window->afm_page());
    EXPECT_EQ(bar->tabToolTip(index), QStringLiteral("Filtro específico: Sin filtro"));
    EXPECT_FALSE(bar->tabTextColor(index).isValid());
    afm->config["useLocalSampleFilter"] = false;
    window->refresh_diagram_tab_view_markers();
    EXPECT_FALSE(tabs->tabText(afm_index).endsWith(QStringLiteral(" [F]")));
}

TEST(DiagramWorkspace, OpenCustomTemplateAddsAnEditablePageOrReportsTheFile)
{
    MainWindowFixture fixture;
    auto window = quiet_window(fixture);
    BoxRecorder boxes;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CustomDiagramTemplate made = CustomDiagramTemplate::create({.name = QStringLiteral("Mine")});
    made.x_axis = CustomAxisCalibration::from_points(
        {.label = "X", .variable = "SiO2", .min_value = 0, .max_value = 10, .origin_scene_point = {100, 400},
         .end_scene_point = {500, 400}});
    made.y_axis = CustomAxisCalibration::from_points(
        {.label = "Y", .variable = "K2O", .min_value = 0, .max_value = 5, .origin_scene_point = {100, 400},
         .end_scene_point = {100, 100}});
    const QString path = save_template(dir.filePath("mine.varonite_template"), made);
    QFile broken(dir.filePath("broken.varonite_template"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("{\"format\": 1");
    broken.close();

    QStringList answers = {QString(), broken.fileName(), dir.path(), path, path};
    kit_dialogs().open_file = [&answers](const OpenFileRequest& request) {
        EXPECT_EQ(request.caption, "Abrir plantilla personalizada");
        return answers.takeFirst();
    };
    const int before = window->diagram_tab_widget()->count();
    window->open_custom_template_diagram();  // cancelled: nothing
    window->open_custom_template_diagram();  // damaged file
    window->open_custom_template_diagram();  // a folder is not read
    EXPECT_EQ(window->diagram_tab_widget()->count(), before);
    ASSERT_EQ(boxes.plain_warnings.size(), 2);
    for (const QString& warning : boxes.plain_warnings) EXPECT_TRUE(warning.startsWith("No se pudo abrir la plantilla:\n"));

    window->open_custom_template_diagram();
    window->open_custom_template_diagram();  // the same file twice: two pages
    ASSERT_EQ(window->custom_template_pages().size(), 2);
    auto* page = qobject_cast<CustomTemplateDiagramWidget*>(window->custom_template_pages().last());
    ASSERT_TRUE(page);
    EXPECT_EQ(window->diagram_tab_widget()->currentWidget(), page);
    EXPECT_EQ(page->template_file_path, path);
    EXPECT_FALSE(page->is_official_template);
    const DiagramInstancePtr first = window->custom_template_instances.value(window->custom_template_pages().first());
    const DiagramInstancePtr second = window->custom_template_instances.value(page);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->id, second->id);
    // The stored name is "Custom: " and the template's name; the tab reads in the language.
    EXPECT_EQ(second->name, "Custom: Mine");
    EXPECT_EQ(window->diagram_tab_widget()->tabText(window->diagram_tab_widget()->indexOf(page)),
              translate_frame(QStringLiteral("Custom: %1"), {QStringLiteral("Mine")}, active_ui_language()));

    window->set_project_modified(false);
    Q_EMIT page->close_requested(page);
    EXPECT_EQ(window->custom_template_pages().size(), 1);
    EXPECT_EQ(window->diagram_tab_widget()->count(), before + 1);
    EXPECT_TRUE(window->has_unsaved_changes());
    // The tab's close button closes the other one the same way.
    QWidget* other = window->custom_template_pages().first();
    window->_close_tab_requested(window->diagram_tab_widget()->indexOf(other));
    EXPECT_TRUE(window->custom_template_pages().isEmpty());
    EXPECT_EQ(window->diagram_tab_widget()->count(), before);
}

TEST(DiagramWorkspace, ACopyStartsFromWhatTheSourcePageShowsNow)
{
    MainWindowFixture fixture;
    auto window = quiet_window(fixture);
    auto* tas = qobject_cast<TasDiagramWidget*>(window->tas_page());
    ASSERT_TRUE(tas);
    // A change made on screen and never saved.
    tas->diagram->linear_regression_enabled = true;
    const DiagramInstancePtr copy = window->duplicate_diagram_widget(tas);
    ASSERT_TRUE(copy);
    auto* copy_page = qobject_cast<TasDiagramWidget*>(window->diagram_tab_widget()->currentWidget());
    ASSERT_TRUE(copy_page);
    ASSERT_NE(copy_page, tas);
    EXPECT_TRUE(copy_page->diagram->linear_regression_enabled);
}

// The unsaved mark follows every change the user makes to what a save writes, whatever
// road the change takes, and nothing else. Each action below is made through the real
// window (keys and clicks on its table, its menus and its pages); then the title's
// mark, the question the window's close asks and what the file holds once that
// question is answered "Guardar" are checked.

#include "app/main_window.h"
#include "app/sample_table_view.h"
#include "core/diagram/diagram.h"
#include "core/project.h"
#include "core/sample.h"
#include "projects/project_file.h"
#include "custom_templates/official_catalog.h"
#include "ui/kit/kit_dialogs.h"
#include "ui/language/language_manager.h"
#include "ui/pages/custom_template_graphics_view.h"
#include "ui/pages/tas_graphics_view.h"
#include "ui/panels/grouped_diagram_tabs.h"
#include "ui/panels/legend_schemes.h"
#include "ui/table/geochem_table.h"

#include "main_window_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QScopeGuard>

#include <functional>
#include <memory>

namespace varonite {
namespace {

using testing_support::click_menu;
using testing_support::MainWindowFixture;

void settle()
{
    for (int i = 0; i < 3; ++i) QTest::qWait(10);
}

QString plain(QString text) { return text.remove(u'&'); }

QString write_rocks(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("rocas.csv"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Sample,Group,SiO2,TiO2,Na2O,K2O,La,Latitude,Longitude,Lithology,Reference,Unit\n");
    for (int i = 0; i < 12; ++i)
        file.write(QStringLiteral("R-%1,G%2,%3,1.1,%4,%5,20,-33.%6,-70.5,basalto,Ref %2,U1\n")
                       .arg(i)
                       .arg(i % 3)
                       .arg(45.0 + i)
                       .arg(2.5 + i * 0.1)
                       .arg(0.5 + i * 0.15)
                       .arg(i)
                       .toUtf8());
    return path;
}

// A window that imported the rocks and saved them, all through its menus.
struct SavedWindow {
    SavedWindow()
    {
        KitDialogs& dialogs = kit_dialogs();
        dialogs.open_file = [this](const OpenFileRequest&) { return open_answer; };
        dialogs.save_file = [this](const SaveFileRequest&) { return saved; };
        dialogs.information = [](QWidget*, const QString&) {};
        // A legend edited through the table is saved under this name.
        dialogs.text_input = [](const TextInputRequest&) { return std::optional<QString>(QStringLiteral("Campaña")); };
        dialogs.critical = [this](QWidget*, const QString& text) { errors << text; };
        dialogs.warning = [this](QWidget*, const QString& text) { errors << text; };
        window = fixture.make();
        window->resize(1366, 768);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->ask_unsaved_changes = [this](QWidget*) {
            ++questions;
            return UnsavedChangesAnswer::Save;
        };
        window->ask_bulk_edit_value = [](const QString&, int, const QString&, const QString&) {
            return std::make_pair(true, QStringLiteral("50.5"));
        };
        window->legend_panel()->ask_pending_changes = [](QWidget*, const QString&) {
            return LegendSchemesPanel::PendingChangesAnswer::Save;
        };
        window->ask_save_view = [](QWidget*, const QString&) {
            return std::optional<SaveViewAnswer>(SaveViewAnswer{.name = QStringLiteral("Basaltos")});
        };
        open_answer = write_rocks(dir);
        saved = dir.filePath(QStringLiteral("rocas.varonite"));
    }
    ~SavedWindow() { reset_kit_dialogs(); }

    void import_and_save(const std::function<void(SavedWindow&)>& prepare)
    {
        click_menu(*window, QStringLiteral("Archivo"), {QStringLiteral("Importar datos")});
        if (prepare) prepare(*this);
        click_menu(*window, QStringLiteral("Archivo"), {QStringLiteral("Guardar proyecto")});
        settle();
        open_answer = saved;
    }

    GeochemTableModel& model() const { return *window->sample_table_model(); }
    QModelIndex cell(const QString& sample_name, const QString& column) const
    {
        const int c = static_cast<int>(model().columns().indexOf(column));
        EXPECT_GE(c, 0) << column.toStdString();
        for (int row = 0; row < model().rowCount(); ++row)
            if (model().sample_at_row(row)->name == sample_name) return model().index(row, c);
        ADD_FAILURE() << sample_name.toStdString();
        return {};
    }
    QPoint centre(const QModelIndex& index) const
    {
        window->sample_table()->scrollTo(index);
        return window->sample_table()->visualRect(index).center();
    }
    // F2 on the cell, the text typed over what it shows, and `end` (Return, or none).
    void type_into(const QString& sample_name, const QString& column, const QString& text,
                   Qt::Key end = Qt::Key_Return) const
    {
        SampleTableView* view = window->sample_table();
        const QModelIndex index = cell(sample_name, column);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, centre(index));
        view->setFocus();
        QTest::keyClick(view, Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(view->indexWidget(index));
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, text);
        if (end != Qt::Key_unknown) QTest::keyClick(editor, end);
    }

    MainWindowFixture fixture;
    QTemporaryDir dir;
    std::unique_ptr<VaroniteMainWindow> window;
    QString open_answer;
    QString saved;
    QStringList errors;
    int questions = 0;
};

TasDiagramWidget& tas_of(VaroniteMainWindow& window) { return *window.tas_page(); }

const Sample* sample_named(const Project& project, const QString& name)
{
    for (const SamplePtr& sample : project.all_samples())
        if (sample->name == name) return sample.get();
    return nullptr;
}

std::optional<double> chemistry_of(const Project& project, const QString& name, const QString& key)
{
    const Sample* sample = sample_named(project, name);
    if (!sample || !sample->chemistry.contains(key)) return std::nullopt;
    return sample->chemistry.at(key);
}

// A viewport point of the TAS page that starts a field label's drag.
std::optional<QPoint> field_label_point(TasGraphicsView& view)
{
    for (int y = 10; y < view.viewport()->height(); y += 4)
        for (int x = 10; x < view.viewport()->width(); x += 4)
            if (view.field_label_key_at(QPoint(x, y))) return QPoint(x, y);
    return std::nullopt;
}

struct UserAction {
    const char* name;
    std::function<void(SavedWindow&)> act;
    bool marks;
    // For an action that marks: what the reopened window must show of it.
    std::function<void(VaroniteMainWindow&)> reopened = {};
    // Done before the project is saved, the action coming after.
    std::function<void(SavedWindow&)> prepare = {};
};

CustomTemplateDiagramWidget* template_page_of(VaroniteMainWindow& window)
{
    for (QWidget* page : window.instance_pages())
        if (auto* custom = qobject_cast<CustomTemplateDiagramWidget*>(page)) return custom;
    return nullptr;
}

TEST(UnsavedChanges, EveryChangeToWhatASaveWritesMarksTheProjectAndNothingElseDoes)
{
    set_official_template_directory(QStringLiteral(VARONITE_SOURCE_DIR "/custom_templates/official_templates"));
    const auto official = qScopeGuard([] { set_official_template_directory(QString()); });
    auto template_scale = std::make_shared<double>(0.0);
    const int tas_axis_titles = [] {
        MainWindowFixture fixture;
        return fixture.make()->tas_page()->axis_title_size_spin->value();
    }();
    const std::vector<UserAction> actions = {
        {"SiO2 typed into its cell", [](SavedWindow& w) { w.type_into("R-1", "SiO2", "51.55"); }, true,
         [](VaroniteMainWindow& r) { EXPECT_EQ(chemistry_of(r.current_project(), "R-1", "SiO2"), 51.55); }},
        {"Na2O typed into its cell", [](SavedWindow& w) { w.type_into("R-1", "Na2O", "3.75"); }, true,
         [](VaroniteMainWindow& r) { EXPECT_EQ(chemistry_of(r.current_project(), "R-1", "Na2O"), 3.75); }},
        {"TiO2 typed into its cell", [](SavedWindow& w) { w.type_into("R-1", "TiO2", "2.25"); }, true,
         [](VaroniteMainWindow& r) { EXPECT_EQ(chemistry_of(r.current_project(), "R-1", "TiO2"), 2.25); }},
        {"La typed into its cell", [](SavedWindow& w) { w.type_into("R-1", "La", "31"); }, true,
         [](VaroniteMainWindow& r) { EXPECT_EQ(chemistry_of(r.current_project(), "R-1", "La"), 31.0); }},
        {"Latitude typed into its cell", [](SavedWindow& w) { w.type_into("R-1", "Latitude", "-34.5"); }, true,
         [](VaroniteMainWindow& r) {
             EXPECT_EQ(sample_named(r.current_project(), "R-1")->latitude, std::optional<double>(-34.5));
         }},
        {"Lithology typed into its cell", [](SavedWindow& w) { w.type_into("R-1", "Lithology", "andesita"); }, true,
         [](VaroniteMainWindow& r) { EXPECT_EQ(sample_named(r.current_project(), "R-1")->lithology, "andesita"); }},
        {"Group typed into its cell", [](SavedWindow& w) { w.type_into("R-1", "Group", "Dique"); }, true,
         [](VaroniteMainWindow& r) { EXPECT_EQ(sample_named(r.current_project(), "R-1")->group, "Dique"); }},
        {"Bulk edit of SiO2 over three rows",
         [](SavedWindow& w) {
             QWidget* viewport = w.window->sample_table()->viewport();
             QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, w.centre(w.cell("R-2", "SiO2")));
             QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, w.centre(w.cell("R-4", "SiO2")));
             QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, w.centre(w.cell("R-3", "SiO2")));
         },
         true,
         [](VaroniteMainWindow& r) {
             for (const char* name : {"R-2", "R-3", "R-4"})
                 EXPECT_EQ(chemistry_of(r.current_project(), name, "SiO2"), 50.5) << name;
         }},
        {"Hidden box clicked",
         [](SavedWindow& w) {
             SampleTableView* view = w.window->sample_table();
             QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                               view->check_box_center(w.cell("R-5", HIDDEN_COLUMN)));
         },
         true,
         [](VaroniteMainWindow& r) {
             EXPECT_TRUE(r.current_project().hidden_sample_ids.contains(
                 sample_named(r.current_project(), "R-5")->sample_id));
         }},
        {"Marker style applied to a selected row",
         [](SavedWindow& w) {
             QTest::mouseClick(w.window->sample_table()->viewport(), Qt::LeftButton, Qt::NoModifier,
                               w.centre(w.cell("R-6", "SiO2")));
             w.window->marker_shape_combo->setCurrentIndex(w.window->marker_shape_combo->findData("square"));
             for (QPushButton* button : w.window->findChildren<QPushButton*>())
                 if (plain(button->text()) == QStringLiteral("Aplicar estilo"))
                     QTest::mouseClick(button, Qt::LeftButton);
         },
         true,
         [](VaroniteMainWindow& r) {
             const Sample* sample = sample_named(r.current_project(), "R-6");
             ASSERT_TRUE(sample->style_override);
             EXPECT_EQ(sample->style_override->marker_shape, std::optional<QString>("square"));
         }},
        {"TAS axis title size raised", [](SavedWindow& w) {
             QSpinBox* spin = tas_of(*w.window).axis_title_size_spin;
             spin->setFocus();
             QTest::keyClick(spin, Qt::Key_Up);
         },
         true,
         [tas_axis_titles](VaroniteMainWindow& r) {
             EXPECT_EQ(tas_of(r).axis_title_size_spin->value(), tas_axis_titles + 1);
         }},
        {"Arrow drawn on TAS",
         [](SavedWindow& w) {
             TasDiagramWidget& tas = tas_of(*w.window);
             QTest::mouseClick(tas.toolbar->widgetForAction(tas.add_arrow_action), Qt::LeftButton);
             const QPoint middle = tas.view->viewport()->rect().center();
             QTest::mouseClick(tas.view->viewport(), Qt::LeftButton, Qt::NoModifier, middle);
             QTest::mouseClick(tas.view->viewport(), Qt::LeftButton, Qt::NoModifier, middle + QPoint(40, -30));
         },
         true, [](VaroniteMainWindow& r) { EXPECT_EQ(tas_of(r).diagram->line_annotations.size(), 1u); }},
        {"TAS field label dragged",
         [](SavedWindow& w) {
             TasGraphicsView& view = *tas_of(*w.window).view;
             const std::optional<QPoint> from = field_label_point(view);
             ASSERT_TRUE(from);
             QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, *from);
             QMouseEvent move(QEvent::MouseMove, QPointF(*from + QPoint(30, 20)),
                              view.viewport()->mapToGlobal(QPointF(*from + QPoint(30, 20))), Qt::NoButton,
                              Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(view.viewport(), &move);
             QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, *from + QPoint(30, 20));
         },
         true,
         [](VaroniteMainWindow& r) { EXPECT_FALSE(tas_of(r).diagram->diagram_style().tas_field_label_offsets.empty()); }},
        {"Column filter: SiO2 valid numbers only",
         [](SavedWindow& w) {
             SampleTableView* view = w.window->sample_table();
             const int section = w.cell("R-0", "SiO2").column();
             std::unique_ptr<QMenu> menu(view->build_sort_menu(section));
             QAction* chosen = nullptr;
             for (QAction* action : menu->findChildren<QAction*>())
                 if (action->data().toString() == QStringLiteral("valid_numeric")) chosen = action;
             ASSERT_NE(chosen, nullptr);
             chosen->setChecked(!chosen->isChecked());
             view->handle_sort_menu_choice(section, chosen);
         },
         true, [](VaroniteMainWindow& r) { EXPECT_TRUE(r.table_filter_config().column_has_filter("SiO2")); }},
        {"View saved from the Diagramas menu",
         [](SavedWindow& w) {
             click_menu(*w.window, QStringLiteral("Diagramas"), {QStringLiteral("Guardar vista")});
         },
         true,
         [](VaroniteMainWindow& r) {
             bool found = false;
             for (const auto& [id, view] : r.current_project().views) found = found || view->name == "Basaltos";
             EXPECT_TRUE(found);
         }},
        {"Template page: line width scale raised",
         [template_scale](SavedWindow& w) {
             CustomTemplateDiagramWidget* page = template_page_of(*w.window);
             ASSERT_NE(page, nullptr);
             ASSERT_EQ(w.window->diagram_tab_widget()->currentWidget(), page);
             QDoubleSpinBox* spin = page->template_line_width_scale_spin;
             *template_scale = spin->value() + spin->singleStep();
             spin->setFocus();
             QTest::keyClick(spin, Qt::Key_Up);
         },
         true,
         [template_scale](VaroniteMainWindow& r) {
             CustomTemplateDiagramWidget* page = template_page_of(r);
             ASSERT_NE(page, nullptr);
             EXPECT_DOUBLE_EQ(page->template_line_width_scale_spin->value(), *template_scale);
         },
         [](SavedWindow& w) { ASSERT_TRUE(w.window->add_diagram_instance(PECCERILLO_TAYLOR_1976_SIO2_K2O_TYPE)); }},
        {"A row selected by a click",
         [](SavedWindow& w) {
             QTest::mouseClick(w.window->sample_table()->viewport(), Qt::LeftButton, Qt::NoModifier,
                               w.centre(w.cell("R-7", "SiO2")));
             ASSERT_EQ(w.window->selected_samples().size(), 1);
         },
         false},
        {"Window resized", [](SavedWindow& w) { w.window->resize(1100, 700); }, false},
        {"Project opened again", [](SavedWindow& w) {
             click_menu(*w.window, QStringLiteral("Archivo"), {QStringLiteral("Abrir proyecto...")});
         },
         false},
        {"Language switched to English", [](SavedWindow& w) {
             click_menu(*w.window, QStringLiteral("Preferencias"), {QStringLiteral("Idioma"), QStringLiteral("English")});
         },
         false},
        {"Another diagram tab chosen", [](SavedWindow& w) {
             QTabBar* bar = w.window->diagram_tab_widget()->tabBar();
             QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(1).center());
             ASSERT_EQ(w.window->diagram_tab_widget()->currentIndex(), 1);
         },
         false},
    };
    for (const UserAction& action : actions) {
        SCOPED_TRACE(action.name);
        SavedWindow w;
        w.import_and_save(action.prepare);
        ASSERT_TRUE(w.errors.isEmpty()) << w.errors.join(u'\n').toStdString();
        ASSERT_FALSE(w.window->windowTitle().endsWith(QStringLiteral(" *")));
        const QByteArray saved_bytes = [&] {
            QFile file(w.saved);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();

        action.act(w);
        settle();
        EXPECT_EQ(w.window->windowTitle().endsWith(QStringLiteral(" *")), action.marks) << w.window->windowTitle().toStdString();

        if (w.window->interface_language()->current_language == QStringLiteral("en"))
            click_menu(*w.window, QStringLiteral("File"), {QStringLiteral("Exit")});
        else
            click_menu(*w.window, QStringLiteral("Archivo"), {QStringLiteral("Salir")});
        settle();
        EXPECT_EQ(w.questions, action.marks ? 1 : 0);
        EXPECT_FALSE(w.window->isVisible());
        ASSERT_TRUE(w.errors.isEmpty()) << w.errors.join(u'\n').toStdString();

        QFile file(w.saved);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        if (!action.marks) {
            EXPECT_EQ(file.readAll(), saved_bytes);
            continue;
        }
        MainWindowFixture again;
        auto reopened = again.make();
        reopened->open_project();
        ASSERT_EQ(reopened->project_path(), w.saved);
        EXPECT_FALSE(reopened->windowTitle().endsWith(QStringLiteral(" *")));
        action.reopened(*reopened);
    }
}

}  // namespace
}  // namespace varonite

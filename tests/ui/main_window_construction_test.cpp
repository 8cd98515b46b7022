// Building the main window: start-up progress, state, and the widget tree.

#include "main_window_test_support.h"
#include "ui/pages/generic_xy_graphics_view.h"

#include "app/sample_table_view.h"
#include "app/samples_panel_widgets.h"
#include "core/project.h"
#include "ui/table/geochem_table.h"
#include "ui/panels/grouped_diagram_tabs.h"
#include "ui/panels/legend_schemes.h"
#include "ui/views/resizable_diagram_view.h"
#include "ui/pages/tas_graphics_view.h"
#include "ui/panels/update_notifier.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include <vector>

using namespace varonite;
using varonite::testing_support::MainWindowFixture;

namespace {

// Returns the widgets placed directly in the owner's layout, in layout order. Spacers and nested
// layouts have no widget and are skipped, so an index into the result can be lower than the
// layout's own index. An owner without a layout gives an empty vector.
std::vector<QWidget*> layout_widgets(QWidget* owner)
{
    std::vector<QWidget*> widgets;
    QLayout* layout = owner->layout();
    for (int i = 0; layout && i < layout->count(); ++i)
        if (QWidget* w = layout->itemAt(i)->widget()) widgets.push_back(w);
    return widgets;
}

}  // namespace

TEST(MainWindowConstruction, ReportsTheEightStepsInOrderThenNothing)
{
    MainWindowFixture fixture;
    std::vector<std::pair<double, QString>> reports;
    // Construction prints to standard output, and this test checks that text. GoogleTest allows
    // one capture at a time, so each capture has to be ended before another begins.
    testing::internal::CaptureStdout();
    auto window = fixture.make([&reports](double value, const QString& text) { reports.emplace_back(value, text); });
    const std::string printed = testing::internal::GetCapturedStdout();

    // Compared as a whole, so a changed percentage, text or order, or an extra step, fails the
    // test.
    const std::vector<std::pair<double, QString>> expected = {
        {20, "Inicializando..."},
        {30, "Registrando diagramas..."},
        {50, "Preparando tablas de datos..."},
        {60, "Construyendo paneles..."},
        {72, "Configurando la interfaz..."},
        {82, "Cargando diagramas..."},
        {90, "Preparando menús y herramientas..."},
        {97, "Aplicando preferencias..."},
    };
    EXPECT_EQ(reports, expected);
    // The window lets go of the callback once it is built. The late report below therefore reaches
    // nobody and the list stays at eight entries.
    EXPECT_FALSE(window->startup_progress_callback());
    window->_report_startup_progress(99, "late");
    EXPECT_EQ(reports.size(), expected.size());
    EXPECT_NE(printed.find("Layout debug enabled: False\n"), std::string::npos);
}

TEST(MainWindowConstruction, StartsWithTheDefaultProjectTitleAndSize)
{
    // Declared before the window, so it is destroyed after it.
    MainWindowFixture fixture;
    testing::internal::CaptureStdout();
    auto window = fixture.make();
    testing::internal::GetCapturedStdout();

    EXPECT_EQ(window->windowTitle(), QStringLiteral("Varonite — Varonite project"));
    EXPECT_EQ(window->minimumSize(), QSize(760, 520));
    // 1100 x 760 where the screen has room, else within it (a title bar and a panel
    // left over), never below the minimum.
    const QSize available = QGuiApplication::primaryScreen()->availableGeometry().size();
    // For example, 1920 x 1040 available leaves 1904 x 992, so the window gets its full 1100 x
    // 760. With 1024 x 700 it becomes 1008 x 652, and with 640 x 480 the remaining 624 x 432 is
    // raised to the 760 x 520 minimum.
    EXPECT_EQ(window->size(), QSize(1100, 760).boundedTo((available - QSize(16, 48)).expandedTo(QSize(760, 520))));
    EXPECT_EQ(window->current_project().name, "Varonite project");
    // A new project has no file yet and does not count as modified, so building the window must
    // not mark it as changed.
    EXPECT_FALSE(window->project_path().has_value());
    EXPECT_FALSE(window->has_unsaved_changes());
    EXPECT_TRUE(window->sample_context_sync_ready());
    EXPECT_FALSE(window->pending_sample_context_sync());
    EXPECT_EQ(window->update_notifier, nullptr);
    EXPECT_EQ(window->map_widget, nullptr);
    EXPECT_FALSE(window->windowIcon().isNull());
}

TEST(MainWindowConstruction, AFeedAddressGivesOneNotifierOwnedByTheWindow)
{
    MainWindowFixture fixture;
    testing::internal::CaptureStdout();
    // An empty address means no notifier is created. Both windows are alive together, so the check
    // also shows that one window's notifier does not appear in the other.
    auto without = fixture.make({}, QString());
    auto with = fixture.make({}, QStringLiteral("https://downloads.varonite.org/feed.json"));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(without->update_notifier, nullptr);
    ASSERT_NE(with->update_notifier, nullptr);
    // Qt deletes children with their parent, so the notifier's lifetime ends with the window's.
    EXPECT_EQ(with->update_notifier->parent(), with.get());
    // findChildren searches the whole tree below the window, so a second notifier would be counted
    // however deeply it was nested.
    EXPECT_EQ(with->findChildren<UpdateNotifier*>().size(), 1);
}

TEST(MainWindowConstruction, CentralWidgetTreeMatchesTheLayout)
{
    MainWindowFixture fixture;
    testing::internal::CaptureStdout();
    auto window = fixture.make();
    testing::internal::GetCapturedStdout();

    ASSERT_EQ(window->centralWidget(), window->central_stack);
    EXPECT_EQ(window->central_stack->objectName(), "centralSamplesModeStack");
    EXPECT_EQ(window->central_stack->currentWidget(), window->normal_page);
    EXPECT_EQ(window->central_stack->widget(1), window->full_diagram_page);
    EXPECT_EQ(window->normal_page->objectName(), "normalSamplesSplitterPage");
    EXPECT_EQ(window->full_diagram_page->objectName(), "fullDiagramOverlayPage");
    EXPECT_EQ(window->full_diagram_page_layout->count(), 0);

    QSplitter* splitter = window->diagram_table_splitter();
    EXPECT_EQ(splitter->orientation(), Qt::Vertical);
    ASSERT_EQ(splitter->count(), 2);
    EXPECT_EQ(splitter->widget(0), window->central_diagram_area);
    EXPECT_EQ(splitter->widget(1), window->table_panel);
    // The 3 to 1 stretch governs how extra height is shared on resize, while the remembered sizes
    // of 560 and 180 are close to the same ratio.
    EXPECT_EQ(splitter->widget(0)->sizePolicy().verticalStretch(), 3);
    EXPECT_EQ(splitter->widget(1)->sizePolicy().verticalStretch(), 1);
    EXPECT_EQ(window->normal_splitter_sizes(), (QList<int>{560, 180}));
    // The splitter has to be laid out before its sizes mean anything, so the window is shown
    // first. The actual heights depend on the screen and on minimum sizes, which is why just their
    // order is compared.
    window->show();
    const QList<int> sizes = splitter->sizes();
    ASSERT_EQ(sizes.size(), 2);
    // The diagrams take the larger share; the panel keeps at least its controls' height.
    EXPECT_GT(sizes[0], sizes[1]);

    EXPECT_EQ(window->central_diagram_area->objectName(), "centralDiagramArea");
    const std::vector<QWidget*> area = layout_widgets(window->central_diagram_area);
    ASSERT_EQ(area.size(), 2u);
    EXPECT_EQ(area[0], window->diagram_zoom_control);
    EXPECT_EQ(area[1], window->diagram_tab_widget());
    EXPECT_EQ(window->overlay_host, window->central_diagram_area->overlay_host);
    EXPECT_EQ(window->overlay_host->objectName(), "samplesOverlayHost");
    EXPECT_TRUE(window->overlay_host->isHidden());

    EXPECT_EQ(window->table_panel->objectName(), "sampleTablePanel");
    EXPECT_EQ(window->table_panel->layout()->contentsMargins(), QMargins(6, 4, 6, 6));
    const std::vector<QWidget*> panel = layout_widgets(window->table_panel);
    // Top to bottom order, compared by pointer: a widget added directly to the panel's layout, or
    // moved within it, needs the same change here.
    const std::vector<QWidget*> expected_panel = {window->samples_overlay_resize_handle,
                                                  window->sample_style_bar_widget, window->table_controls_bar_widget,
                                                  window->sample_panel_top_bar, window->sample_content_stack};
    EXPECT_EQ(panel, expected_panel);
    EXPECT_TRUE(window->samples_overlay_resize_handle->isHidden());
    EXPECT_TRUE(window->sheet_nav_widget->isHidden());
    EXPECT_EQ(window->sample_style_bar_widget->objectName(), "sampleStyleBar");
    EXPECT_EQ(window->table_controls_bar_widget->objectName(), "sampleTableControlsBar");

    ASSERT_EQ(window->sample_content_stack->count(), 4);
    EXPECT_EQ(window->sample_content_stack->widget(0), window->unified_table_view);
    EXPECT_EQ(window->sample_content_stack->widget(1), window->split_table_view);
    EXPECT_EQ(window->sample_content_stack->widget(2), static_cast<QWidget*>(window->legend_panel()));
    EXPECT_EQ(window->sample_content_stack->currentIndex(), 0);

    // The style bar ends with the sample-filter group right of "Aplicar estilo".
    const std::vector<QWidget*> style_bar = layout_widgets(window->sample_style_bar_widget);
    // Stops the test before back() is called on an empty vector, which would be undefined. The
    // later check for two entries does the same for size() - 2, which would wrap around to a huge
    // index.
    ASSERT_FALSE(style_bar.empty());
    EXPECT_EQ(style_bar.back(), window->global_filter_group);
    // Folded behind the button before it until asked for, with the table options bar.
    ASSERT_GE(style_bar.size(), 2u);
    EXPECT_EQ(style_bar[style_bar.size() - 2], window->sample_panel_options_toggle);
    EXPECT_TRUE(window->global_filter_group->isHidden());
    EXPECT_TRUE(window->table_controls_bar_widget->isHidden());
}

TEST(MainWindowConstruction, TablesPanelsAndControlsStartInTheirInitialState)
{
    MainWindowFixture fixture;
    testing::internal::CaptureStdout();
    auto window = fixture.make();
    testing::internal::GetCapturedStdout();

    // The general accessors start out pointing at the unified table, and that is the one table
    // registered, under the key "__samples__".
    EXPECT_EQ(window->sample_table_model(), window->unified_table_model);
    EXPECT_EQ(window->sample_table(), window->unified_table_view);
    EXPECT_EQ(window->sample_table_views.keys(), QStringList{"__samples__"});
    EXPECT_EQ(window->sample_table_models.keys(), QStringList{"__samples__"});
    // The two models differ in the dataset column: the unified one keeps it and the split one
    // leaves it out, both in its flag and in its column list.
    EXPECT_FALSE(window->unified_table_model->hides_dataset_column());
    EXPECT_TRUE(window->split_table_model->hides_dataset_column());
    EXPECT_FALSE(window->split_table_model->columns().contains("Dataset"));
    // Compares addresses: the window works on the project's own dataset list, not on a copy that
    // could fall out of step.
    EXPECT_EQ(window->sample_context_datasets(), &window->current_project().datasets);

    EXPECT_EQ(window->hidden_samples_count_label->text(), "Ocultas: 0");
    EXPECT_FALSE(window->clear_hidden_samples_button->isEnabled());
    // This option applies just while "show only plotted" is ticked, so it appears and disappears
    // with it. isHidden() reads the widget's own state, whereas isVisible() would also require its
    // parents to be shown.
    EXPECT_TRUE(window->apply_table_filters_to_plotted_check->isHidden());
    window->show_only_plotted_samples_check->setChecked(true);
    EXPECT_FALSE(window->apply_table_filters_to_plotted_check->isHidden());
    window->show_only_plotted_samples_check->setChecked(false);
    EXPECT_TRUE(window->apply_table_filters_to_plotted_check->isHidden());

    ASSERT_EQ(window->marker_shape_combo->count(), 25);
    // The item data holds the shape's identifier and the text holds its Spanish label, so code
    // should select shapes by data. With 25 entries the last index is 24.
    EXPECT_EQ(window->marker_shape_combo->currentData().toString(), "circle_hollow");
    EXPECT_EQ(window->marker_shape_combo->currentText(), QString::fromUtf8("Círculo vacío"));
    EXPECT_EQ(window->marker_shape_combo->itemData(24).toString(), "x_thick");
    EXPECT_FALSE(window->restore_legend_category_button->isEnabled());
    EXPECT_TRUE(window->draw_line_check->isChecked());
    // Hiding the symbol is offered only while the line is drawn. Turning the line off unticks and
    // disables the option; turning it on again enables the option but does not bring the tick
    // back.
    window->hide_point_symbol_check->setChecked(true);
    window->draw_line_check->setChecked(false);
    EXPECT_FALSE(window->hide_point_symbol_check->isChecked());
    EXPECT_FALSE(window->hide_point_symbol_check->isEnabled());
    window->draw_line_check->setChecked(true);
    EXPECT_TRUE(window->hide_point_symbol_check->isEnabled());
    EXPECT_FALSE(window->hide_point_symbol_check->isChecked());

    // Samples, Legend Schemes and Views, with Samples current.
    ASSERT_EQ(window->table_tabs->count(), 3);
    EXPECT_EQ(window->table_tabs->currentIndex(), 0);
    // Tab and page numbers differ. Pages 0 and 1 are the two tables and page 2 is the legend
    // panel, so the third tab, index 2, opens page 3.
    window->table_tabs->setCurrentIndex(2);
    EXPECT_EQ(window->sample_content_stack->currentIndex(), 3);
}

TEST(MainWindowConstruction, TasPageIsFirstWithTheZoomBarBoundAndSixteenPassiveTargets)
{
    MainWindowFixture fixture;
    testing::internal::CaptureStdout();
    auto window = fixture.make();
    testing::internal::GetCapturedStdout();

    ASSERT_EQ(window->diagram_tab_widget()->count(), 8);
    EXPECT_EQ(window->diagram_tab_widget()->currentWidget(), window->tas_page());
    EXPECT_EQ(window->diagram_tab_widget()->tabText(0), "TAS");
    EXPECT_TRUE(window->diagram_tab_widget()->tabsClosable());
    // The zoom bar acts on one view at a time and starts bound to that of the current tab.
    EXPECT_EQ(window->diagram_zoom_control->active_view(), window->tas_page()->view);
    EXPECT_EQ(window->widget_diagram_instance_ids.value(window->tas_page()), "tas-main");
    EXPECT_EQ(window->diagram_tab_widget()->indexOf(window->spider_page()), 7);

    // Order counts, since the lists are compared element by element: seven containers, the eight
    // diagram pages in turn, then the table panel.
    const QList<QWidget*> expected = {window->central_stack,     window->normal_page,   window->full_diagram_page,
                                      window->central_diagram_area, window->diagram_table_splitter(), window->overlay_host,
                                      window->diagram_tab_widget(),      window->tas_page(),    window->afm_page(),
                                      window->pearce_page(),     window->generic_xy_page(), window->harker_page(),
                                      window->fenner_page(),     window->ree_page(),    window->spider_page(),
                                      window->table_panel};
    EXPECT_EQ(window->passive_selection_targets(), expected);
}

TEST(MainWindowConstruction, ProjectSamplesReachTheTasPage)
{
    MainWindowFixture fixture;
    testing::internal::CaptureStdout();
    auto window = fixture.make();
    testing::internal::GetCapturedStdout();

    // TAS plots total alkalis against silica, so these three oxides are enough for one point, at
    // SiO2 49.0 and Na2O + K2O 3.3.
    Sample sample;
    sample.sample_id = "s1";
    sample.name = "Basalt 1";
    sample.group = "Basalts";
    sample.chemistry.insert_or_assign("SiO2", 49.0);
    sample.chemistry.insert_or_assign("Na2O", 2.5);
    sample.chemistry.insert_or_assign("K2O", 0.8);
    Dataset dataset;
    dataset.name = "Andes";
    dataset.samples = {make_sample(std::move(sample))};
    window->current_project().add_dataset(make_dataset(std::move(dataset)));
    // Despite its name, this one call also brings the sample to the generic XY page checked below.
    window->refresh_tas_samples();
    EXPECT_EQ(window->tas_page()->view->samples.size(), 1u);

    // The generic XY page gets the same samples and offers their variables.
    auto* generic = qobject_cast<GenericXYDiagramWidget*>(window->generic_xy_page());
    // The cast gives null if the page is of another type, so the test stops here before using the
    // pointer.
    ASSERT_TRUE(generic);
    EXPECT_EQ(generic->view->samples.size(), 1u);
    // findText returns -1 for a missing entry, so this asks that Na2O is offered without fixing
    // its position.
    EXPECT_GE(generic->x_variable_combo->findText("Na2O"), 0);
}

// The window on a laptop screen: the diagram keeps three quarters of the height, the
// sample table shows a few rows in the rest, the filter and table options fold into one
// bar, every page fits its view when first shown, and a page that draws no sample
// says why on its canvas.

#include "imported_window_support.h"

#include "app/sample_table_view.h"
#include "ui/pages/afm_graphics_view.h"
#include "core/project.h"
#include "ui/kit/color_combo.h"
#include "ui/pages/diagram_page.h"
#include "ui/pages/diagram_registry.h"
#include "ui/views/empty_canvas_note.h"
#include "ui/pages/generic_xy_graphics_view.h"
#include "ui/panels/grouped_diagram_tabs.h"
#include "ui/pages/matrix_xy_graphics_view.h"
#include "ui/pages/multielement_graphics_view.h"
#include "ui/pages/pearce_graphics_view.h"
#include "ui/views/resizable_diagram_view.h"
#include "ui/pages/tas_graphics_view.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace varonite;
using varonite::testing_support::ImportedWindow;
using varonite::testing_support::MainWindowFixture;
using varonite::testing_support::OfficialTemplatesFromSource;

namespace {

int whole_rows_shown(const QTableView* view)
{
    const int row_height = view->verticalHeader()->defaultSectionSize();
    return row_height > 0 ? view->viewport()->height() / row_height : 0;
}

// Where the page's canvas lands in its viewport, in pixels.
QRect canvas_on_screen(ResizableDiagramGraphicsViewMixin* view)
{
    return view->mapFromScene(view->sceneRect()).boundingRect();
}

}  // namespace

TEST(WindowLayout, OnLaptopScreensTheDiagramKeepsThreeQuartersOfTheHeightAndTheTableAFewRows)
{
    for (const QSize size : {QSize(1100, 760), QSize(1366, 768)}) {
        SCOPED_TRACE(size.width());
        ImportedWindow imported(size);
        VaroniteMainWindow* window = imported.window.get();
        ASSERT_TRUE(imported.answers->errors.isEmpty());
        QTest::qWait(50);
        testing::internal::GetCapturedStdout();

        // The filters and table options start folded behind one button of the style bar.
        EXPECT_FALSE(window->global_filter_group->isVisible());
        EXPECT_FALSE(window->table_controls_bar_widget->isVisible());
        EXPECT_TRUE(window->sample_panel_options_toggle->isVisible());
        EXPECT_TRUE(window->sample_filter_summary_label->isVisible());
        EXPECT_TRUE(window->clear_hidden_samples_button->isVisible());
        // One row of controls above the sample tabs.
        EXPECT_LE(window->sample_style_bar_widget->height(), window->marker_color_combo->sizeHint().height() + 12);

        EXPECT_GE(whole_rows_shown(window->sample_table()), MIN_VISIBLE_SAMPLE_ROWS);
        const QList<int> sizes = window->diagram_table_splitter()->sizes();
        EXPECT_NEAR(double(sizes.value(1)) / (sizes.value(0) + sizes.value(1)), 180.0 / 740.0, 0.02);

        // Unfolded, the same controls are there and work as before; folded again, the
        // table has its rows back.
        window->sample_panel_options_toggle->click();
        EXPECT_TRUE(window->global_filter_group->isVisible());
        EXPECT_TRUE(window->table_controls_bar_widget->isVisible());
        window->show_only_plotted_samples_check->setChecked(true);
        EXPECT_TRUE(window->apply_table_filters_to_plotted_check->isVisible());
        window->show_only_plotted_samples_check->setChecked(false);
        window->sample_panel_options_toggle->click();
        QTest::qWait(20);
        EXPECT_FALSE(window->global_filter_group->isVisible());
        EXPECT_GE(whole_rows_shown(window->sample_table()), MIN_VISIBLE_SAMPLE_ROWS);
    }
}

TEST(WindowLayout, EveryPageFitsItsViewWhenFirstShown)
{
    OfficialTemplatesFromSource templates;
    ImportedWindow imported(QSize(1100, 760));
    VaroniteMainWindow* window = imported.window.get();
    ASSERT_TRUE(imported.answers->errors.isEmpty());
    int checked = 0;
    for (const DiagramRegistryEntry& entry : diagram_registry_entries()) {
        if (!entry.factory) continue;
        SCOPED_TRACE(entry.diagram_type.toStdString());
        const DiagramInstancePtr instance = window->add_diagram_instance(entry.diagram_type);
        ASSERT_TRUE(instance);
        QTest::qWait(20);
        DiagramPage* page = DiagramPage::of(window->instance_pages().value(instance->id));
        ResizableDiagramGraphicsViewMixin* view = page ? page->diagram_view() : nullptr;
        if (!view) continue;
        ++checked;
        ASSERT_TRUE(view->isVisible());
        EXPECT_TRUE(view->follows_canvas_fit());
        const QRect canvas = canvas_on_screen(view);
        EXPECT_TRUE(view->viewport()->rect().adjusted(-1, -1, 1, 1).contains(canvas))
            << "canvas " << canvas.width() << "x" << canvas.height() << " at " << canvas.x() << "," << canvas.y()
            << " in a viewport of " << view->viewport()->width() << "x" << view->viewport()->height();
        // Fitted, not lost in a corner: the canvas spans the viewport in one direction.
        EXPECT_TRUE(canvas.width() >= view->viewport()->width() - 4 || canvas.height() >= view->viewport()->height() - 4);
    }
    EXPECT_GT(checked, 0);
    testing::internal::GetCapturedStdout();
}

TEST(WindowLayout, APageThatDrawsNoSampleSaysWhyOnItsCanvasInTheInterfaceLanguage)
{
    MainWindowFixture fixture;
    testing::internal::CaptureStdout();
    auto window = fixture.make();
    window->resize(1100, 760);
    window->show();
    QTest::qWait(20);
    auto* tas = qobject_cast<TasDiagramWidget*>(window->tas_page());
    ASSERT_TRUE(tas);
    QLabel* note = EmptyCanvasNote::label_of(tas->view);
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), QString::fromUtf8("Aún no hay muestras: importe datos para graficarlas aquí."));
    // In the view, in a strip of its own above the canvas: no field label lies under it.
    EXPECT_TRUE(tas->view->rect().contains(note->geometry()));
    EXPECT_FALSE(note->geometry().intersects(tas->view->viewport()->geometry()));
    EXPECT_GE(tas->view->viewport()->y(), note->geometry().bottom());

    window->set_interface_language(QStringLiteral("en"));
    EXPECT_EQ(note->text(), "No samples yet: import data to plot them here.");
    window->set_interface_language(QStringLiteral("es"));

    // Samples without the TAS oxides: the page says it has nothing it can plot.
    QTemporaryDir dir;
    QFile traces(dir.filePath(QStringLiteral("trazas.csv")));
    ASSERT_TRUE(traces.open(QIODevice::WriteOnly));
    traces.write("Sample,Group,La,Ce\nT-1,G1,20,45\nT-2,G2,22,48\n");
    traces.close();
    {
        testing_support::ImportAnswers answers(traces.fileName());
        window->import_data();
        ASSERT_TRUE(answers.errors.isEmpty());
    }
    QTest::qWait(20);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), QString::fromUtf8("Ninguna muestra se puede graficar aquí: les faltan los valores que "
                                              "necesita este diagrama, o están ocultas o filtradas."));

    // Samples it can plot: the note goes.
    {
        testing_support::ImportAnswers answers(testing_support::write_rock_csv(dir));
        window->import_data();
        ASSERT_TRUE(answers.errors.isEmpty());
    }
    QTest::qWait(20);
    EXPECT_FALSE(note->isVisible());
    // The strip goes with the note: the canvas has the whole view again.
    EXPECT_EQ(tas->view->viewport()->y(), tas->view->frameWidth());
    // Every sample filtered out or hidden has its own reason.
    EXPECT_EQ(EmptyCanvasNote::reason_text(26, 0), QString::fromUtf8("Todas las muestras están filtradas u ocultas."));
    testing::internal::GetCapturedStdout();
}

// The matrix and multielement pages keep their sample markers apart from the other
// points of their picture: a page drawing only such markers draws samples all the same.
TEST(WindowLayout, PagesThatDrawTheirMarkersInABatchShowNoEmptyNote)
{
    MainWindowFixture fixture;
    testing::internal::CaptureStdout();
    auto window = fixture.make();
    window->resize(1366, 768);
    window->show();
    QTemporaryDir dir;
    {
        testing_support::ImportAnswers answers(testing_support::write_rock_csv(dir));
        window->import_data();
        ASSERT_TRUE(answers.errors.isEmpty());
    }
    for (const QString& type : {QStringLiteral("HARKER_MATRIX"), QStringLiteral("REE_CHONDRITE")}) {
        SCOPED_TRACE(type.toStdString());
        const DiagramInstancePtr instance = window->add_diagram_instance(type);
        ASSERT_TRUE(instance);
        QWidget* widget = window->instance_pages().value(instance->id);
        // Markers only: no sample line carries the samples into the picture.
        if (auto* multielement = qobject_cast<MultielementDiagramWidget*>(widget))
            multielement->show_lines_check->setChecked(false);
        QTest::qWait(20);
        QLabel* note = EmptyCanvasNote::label_of(DiagramPage::of(widget)->diagram_view());
        EXPECT_TRUE(!note || !note->isVisible()) << (note ? note->text().toStdString() : std::string());
    }
    testing::internal::GetCapturedStdout();
}

namespace {

QToolButton* fold_header(const QScrollArea* panel, const QString& title)
{
    for (QToolButton* button : panel->findChildren<QToolButton*>())
        if (button->text() == title) return button;
    return nullptr;
}

// Nothing in the panel is cut: its content fits the width the panel shows.
void expect_panel_content_fits(const QScrollArea* panel)
{
    QWidget* content = panel->widget();
    ASSERT_TRUE(content);
    EXPECT_LE(std::max(content->sizeHint().width(), content->minimumSizeHint().width()), panel->viewport()->width());
}

}  // namespace

TEST(WindowLayout, OptionsPanelsOpenWithTheFirstNeededControlsAndFoldTheRest)
{
    ImportedWindow imported(QSize(1100, 760));
    VaroniteMainWindow* window = imported.window.get();
    ASSERT_TRUE(imported.answers->errors.isEmpty());
    auto* tas = qobject_cast<TasDiagramWidget*>(window->tas_page());
    auto* ree = qobject_cast<MultielementDiagramWidget*>(window->ree_page());
    auto* pearce = qobject_cast<PearceDiagramWidget*>(window->pearce_page());
    auto* generic = qobject_cast<GenericXYDiagramWidget*>(window->generic_xy_page());
    auto* harker = qobject_cast<MatrixXYDiagramWidget*>(window->harker_page());
    ASSERT_TRUE(tas && ree && pearce && generic && harker);

    struct Page {
        const char* name;
        QWidget* page;
        QScrollArea* panel;
        QWidget* kept;    // a control in use, in view from the start
        QWidget* folded;  // a control behind the legend header
    };
    const Page pages[] = {
        {"TAS", tas, tas->options_scroll, tas->marker_size_spin, tas->legend_scale_spin},
        {"REE", ree, ree->options_scroll, ree->marker_size_spin, ree->legend_scale_spin},
        {"Pearce", pearce, pearce->options_scroll, pearce->marker_size_spin, pearce->legend_scale_spin},
        {"XY", generic, generic->options_scroll, generic->marker_size_spin, generic->legend_scale_spin},
        {"Harker", harker, harker->findChild<QScrollArea*>(), harker->marker_size_spin, harker->legend_scale_spin},
    };
    for (const Page& page : pages) {
        SCOPED_TRACE(page.name);
        window->diagram_tab_widget()->setCurrentWidget(page.page);
        QTest::qWait(30);
        ASSERT_TRUE(page.panel->isVisible());
        EXPECT_TRUE(page.kept->isVisible());
        EXPECT_FALSE(page.folded->isVisible());
        // The diagram has more of the width than the options.
        EXPECT_GT(DiagramPage::of(page.page)->diagram_view()->width(), page.panel->width());
        expect_panel_content_fits(page.panel);

        QToolButton* legend = fold_header(page.panel, QString::fromUtf8("Opciones de leyenda"));
        ASSERT_TRUE(legend);
        EXPECT_TRUE(legend->isVisible());
        EXPECT_FALSE(legend->isChecked());
        // Unfolded, the same control is there and still works; the panel widens as needed.
        legend->click();
        QTest::qWait(20);
        EXPECT_TRUE(page.folded->isVisible());
        expect_panel_content_fits(page.panel);
        auto* spin = qobject_cast<QDoubleSpinBox*>(page.folded);
        ASSERT_TRUE(spin);
        spin->setValue(1.5);
        QTest::qWait(20);
        EXPECT_DOUBLE_EQ(DiagramPage::of(page.page)->document()->diagram_style().legend_scale, 1.5);
        legend->click();
        QTest::qWait(20);
        EXPECT_FALSE(page.folded->isVisible());

        // The headers follow the interface language and the panel still fits.
        window->set_interface_language(QStringLiteral("en"));
        QTest::qWait(20);
        EXPECT_EQ(legend->text(), "Legend options");
        expect_panel_content_fits(page.panel);
        window->set_interface_language(QStringLiteral("es"));
        QTest::qWait(20);
    }
    testing::internal::GetCapturedStdout();
}

// The AFM page and the pages built on it carry no shared tick rows, yet fold their
// options like every other page: the legend and the side ticks behind headers, a header
// only where the page offers rows behind it.
TEST(WindowLayout, AfmFamilyOptionsPanelsFoldLikeTheOthers)
{
    for (const QSize size : {QSize(1100, 760), QSize(1366, 768)}) {
        SCOPED_TRACE(size.width());
        ImportedWindow imported(size);
        VaroniteMainWindow* window = imported.window.get();
        ASSERT_TRUE(imported.answers->errors.isEmpty());
        struct Case {
            const char* type;
            bool side_ticks;  // the page offers the side tick rows
        };
        for (const Case& c : {Case{"AFM", true}, Case{"PIPER_HYDROCHEMISTRY", false}, Case{"STIFF_HYDROCHEMISTRY", false}}) {
            SCOPED_TRACE(c.type);
            QWidget* page = window->afm_page();
            if (QLatin1String(c.type) != QLatin1String("AFM")) {
                const DiagramInstancePtr instance = window->add_diagram_instance(QString::fromLatin1(c.type));
                ASSERT_TRUE(instance);
                page = window->instance_pages().value(instance->id);
            }
            auto* afm = dynamic_cast<AfmDiagramWidget*>(page);
            ASSERT_TRUE(afm);
            window->diagram_tab_widget()->setCurrentWidget(page);
            QTest::qWait(30);
            QScrollArea* panel = nullptr;
            for (QWidget* at = afm->options_group; at && !panel; at = at->parentWidget())
                panel = qobject_cast<QScrollArea*>(at);
            ASSERT_TRUE(panel && panel->isVisible());
            EXPECT_TRUE(afm->lock_aspect_check->isVisible());
            EXPECT_FALSE(afm->legend_scale_spin->isVisible());
            EXPECT_FALSE(afm->side_tick_length_spin->isVisible());
            expect_panel_content_fits(panel);
            // The diagram keeps most of the height: the options scroll beside it.
            const QList<int> sizes = window->diagram_table_splitter()->sizes();
            EXPECT_GT(sizes.value(0), sizes.value(1));
            EXPECT_GE(afm->diagram_view()->height(), sizes.value(0) * 3 / 4);

            QToolButton* ticks = fold_header(panel, QString::fromUtf8("Líneas y marcas"));
            ASSERT_TRUE(ticks);
            EXPECT_EQ(ticks->isVisible(), c.side_ticks);
            QToolButton* legend = fold_header(panel, QString::fromUtf8("Opciones de leyenda"));
            ASSERT_TRUE(legend);
            EXPECT_TRUE(legend->isVisible());
            EXPECT_FALSE(legend->isChecked());
            // Unfolded, the control is there and works.
            legend->click();
            QTest::qWait(20);
            EXPECT_TRUE(afm->legend_scale_spin->isVisible());
            expect_panel_content_fits(panel);
            afm->legend_scale_spin->setValue(1.5);
            QTest::qWait(20);
            EXPECT_DOUBLE_EQ(afm->document()->diagram_style().legend_scale, 1.5);
            legend->click();
            QTest::qWait(20);
            EXPECT_FALSE(afm->legend_scale_spin->isVisible());
            if (c.side_ticks) {
                ticks->click();
                EXPECT_TRUE(afm->side_tick_length_spin->isVisible());
            }
        }
        testing::internal::GetCapturedStdout();
    }
}

TEST(WindowLayout, TableHeadersAreNotCutWithoutSamplesInEitherLanguage)
{
    MainWindowFixture fixture;
    testing::internal::CaptureStdout();
    auto window = fixture.make();
    window->resize(1366, 768);
    window->show();
    QTest::qWait(20);
    for (const QString& language : {QStringLiteral("es"), QStringLiteral("en"), QStringLiteral("es")}) {
        SCOPED_TRACE(language.toStdString());
        window->set_interface_language(language);
        QTableView* view = window->sample_table();
        const QHeaderView* header = view->horizontalHeader();
        const QFontMetrics metrics(header->font());
        ASSERT_GT(view->model()->columnCount(), 1);
        for (int column = 0; column < view->model()->columnCount(); ++column) {
            const QString text = view->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
            SCOPED_TRACE(text.toStdString());
            EXPECT_GT(header->sectionSize(column), metrics.horizontalAdvance(text));
        }
    }
    testing::internal::GetCapturedStdout();
}

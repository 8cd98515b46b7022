// The samples panel on a laptop screen (1100 x 760), in Spanish and in English: in its
// quarter of the height each of its tables (samples, legend categories, saved Views, a
// View's samples) shows a few rows, every header whole and every cell text whole up to
// a sensible width;
// the style bar shows the style the selected samples share, or says they differ.

#include "imported_window_support.h"

#include "app/main_window.h"
#include "app/sample_table_view.h"
#include "core/project.h"
#include "ui/kit/color_combo.h"
#include "ui/panels/groups_legend.h"
#include "ui/table/table_column_widths.h"
#include "ui/panels/views_panel.h"

#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QSplitter>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <optional>

using namespace varonite;
using varonite::testing_support::ImportAnswers;
using varonite::testing_support::MainWindowFixture;

namespace {

const QStringList kRockNames = {"Basalt",       "Basaltic andesite", "Andesite", "Dacite",         "Rhyolite",
                                "Granodiorite", "Tonalite",          "Gabbro",   "Trachyandesite", "Monzogranite"};

// Thirty analyses in ten groups named like rocks, with a lithology and a reference
// longer than their headers.
QString write_rock_names_csv(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("rocas_largas.csv"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Sample,Group,Lithology,Reference,SiO2,Na2O,K2O,MgO,FeOt,Al2O3\n");
    for (int i = 0; i < 30; ++i)
        file.write(QStringLiteral("R-%1,%2,roca volcánica de referencia,Informe de campo 2019 (hoja %1),%3,%4,%5,6,9,15\n")
                       .arg(i)
                       .arg(kRockNames[i % 10])
                       .arg(45.0 + i)
                       .arg(2.5 + i * 0.1)
                       .arg(0.5 + i * 0.1)
                       .toUtf8());
    return path;
}

struct LaptopWindow {
    LaptopWindow()
    {
        testing::internal::CaptureStdout();
        window = fixture.make();
        window->resize(1100, 760);
        window->show();
        QTest::qWait(20);
        // The answers stay for the whole test: saving a View reports in a box too.
        answers.emplace(write_rock_names_csv(dir));
        window->import_data();
        EXPECT_TRUE(answers->errors.isEmpty());
        window->ask_save_view = [](QWidget*, const QString&) {
            return std::optional<SaveViewAnswer>(SaveViewAnswer{.name = "Andesitas del norte", .view_type = "static"});
        };
        window->save_current_view();
        QTest::qWait(20);
        // Released here, so a failed expectation below is reported.
        testing::internal::GetCapturedStdout();
    }

    void show_tab(const char* role)
    {
        window->table_tabs->setCurrentIndex(window->_tab_index_for_role(QString::fromLatin1(role)));
        QTest::qWait(30);
    }

    MainWindowFixture fixture;
    QTemporaryDir dir;
    std::optional<ImportAnswers> answers;
    std::unique_ptr<VaroniteMainWindow> window;
};

int row_height(const QAbstractItemView* view)
{
    const QModelIndex first = view->model()->index(0, 0, view->rootIndex());
    return first.isValid() ? view->visualRect(first).height() : 0;
}

// Whole rows that fit in the view as it stands on screen, filled or not.
int rows_shown(const QAbstractItemView* view)
{
    const int height = row_height(view);
    return height > 0 ? view->viewport()->height() / height : 0;
}

// Every header at its full width, and every cell of the first rows, up to the sensible width.
void expect_texts_whole(const QAbstractItemView* view, const QHeaderView* header)
{
    const QAbstractItemModel* model = view->model();
    ASSERT_GT(model->rowCount(), 0);
    for (int column = 0; column < model->columnCount(); ++column) {
        if (header->isSectionHidden(column)) continue;
        const QString title = model->headerData(column, Qt::Horizontal).toString();
        SCOPED_TRACE(title.toStdString());
        EXPECT_GE(header->sectionSize(column), std::min(header->sectionSizeHint(column), SENSIBLE_COLUMN_WIDTH));
        for (int row = 0; row < std::min(model->rowCount(), 12); ++row) {
            const QModelIndex index = model->index(row, column);
            const int needed = view->sizeHintForIndex(index).width();
            EXPECT_GE(header->sectionSize(column), std::min(needed, SENSIBLE_COLUMN_WIDTH))
                << index.data().toString().toStdString();
        }
    }
}

}  // namespace

TEST(SamplesPanelOnALaptop, EveryTableShowsAFewRowsAndWholeTextsInBothLanguages)
{
    LaptopWindow laptop;
    VaroniteMainWindow* window = laptop.window.get();
    ASSERT_EQ(window->current_project().views.size(), 1u);
    ViewsPanel* views = window->views_panel;
    for (const QString& language : {QStringLiteral("es"), QStringLiteral("en")}) {
        SCOPED_TRACE(language.toStdString());
        window->set_interface_language(language);
        QTest::qWait(30);

        laptop.show_tab(SAMPLE_TAB_ROLE_SAMPLES);
        SampleTableView* samples = window->sample_table();
        EXPECT_GE(rows_shown(samples), MIN_VISIBLE_SAMPLE_ROWS);
        expect_texts_whole(samples, samples->horizontalHeader());

        laptop.show_tab(SAMPLE_TAB_ROLE_LEGEND_SCHEMES);
        QTableView* legend = window->groups_view;
        ASSERT_TRUE(legend->isVisible());
        EXPECT_GE(legend->model()->rowCount(), 10);  // the ten groups, and the default category
        EXPECT_GE(rows_shown(legend), MIN_VISIBLE_PANEL_TABLE_ROWS);
        expect_texts_whole(legend, legend->horizontalHeader());

        laptop.show_tab(SAMPLE_TAB_ROLE_VIEWS);
        views->views_tree->setCurrentItem(views->views_tree->topLevelItem(0));
        QTest::qWait(30);
        ASSERT_TRUE(views->views_tree->isVisible());
        EXPECT_GE(rows_shown(views->views_tree), MIN_VISIBLE_PANEL_TABLE_ROWS);
        expect_texts_whole(views->views_tree, views->views_tree->header());
        ASSERT_GT(views->sample_table->model()->rowCount(), 0);
        EXPECT_GE(rows_shown(views->sample_table), MIN_VISIBLE_PANEL_TABLE_ROWS);
        expect_texts_whole(views->sample_table, views->sample_table->horizontalHeader());
    }
    // The legend and Views pages took what their controls need; back on the samples the
    // diagram has its three quarters of the height again.
    laptop.show_tab(SAMPLE_TAB_ROLE_SAMPLES);
    const QList<int> sizes = window->diagram_table_splitter()->sizes();
    EXPECT_NEAR(double(sizes.value(1)) / (sizes.value(0) + sizes.value(1)), 180.0 / 740.0, 0.02);
}

namespace {

void select_rows(SampleTableView* table, const QList<int>& rows)
{
    QItemSelection selection;
    const int last = table->model()->columnCount() - 1;
    for (int row : rows) selection.select(table->model()->index(row, 0), table->model()->index(row, last));
    table->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    QTest::qWait(10);
}

}  // namespace

TEST(SamplesPanelOnALaptop, TheStyleBarShowsTheStyleTheSelectedSamplesShareOrSaysTheyDiffer)
{
    LaptopWindow laptop;
    VaroniteMainWindow* window = laptop.window.get();
    SampleTableView* table = window->sample_table();
    const std::vector<SamplePtr> samples = window->current_project().all_samples();
    ASSERT_EQ(samples.size(), 30u);

    // One styled by hand: its own colour and shape, not a blank box.
    samples[1]->set_marker_style(QStringLiteral("square_hollow"), QStringLiteral("#2ca02c"));
    select_rows(table, {1});
    EXPECT_EQ(window->marker_color_combo->current_color(), "#2ca02c");
    EXPECT_FALSE(window->marker_color_combo->currentText().isEmpty());
    EXPECT_EQ(window->marker_shape_combo->currentData().toString(), "square_hollow");

    // Samples of one group share its style.
    select_rows(table, {0, 10, 20});
    EXPECT_NE(window->marker_color_combo->currentIndex(), -1);
    EXPECT_NE(window->marker_shape_combo->currentIndex(), -1);

    // Samples that differ say so, in the interface language.
    select_rows(table, {0, 1});
    for (const auto& [language, word] : {std::pair{"es", "varios"}, std::pair{"en", "mixed"}}) {
        window->set_interface_language(QString::fromLatin1(language));
        for (QComboBox* combo : {static_cast<QComboBox*>(window->marker_color_combo), window->marker_shape_combo}) {
            EXPECT_EQ(combo->currentIndex(), -1);
            EXPECT_EQ(combo->placeholderText(), QString::fromLatin1(word));
        }
    }
    window->set_interface_language(QStringLiteral("es"));

    // A target that has no marker style leaves the boxes blank, without the word.
    window->select_polygon_annotation(QStringLiteral("polygon-1"), QStringLiteral("tas"));
    EXPECT_EQ(window->marker_color_combo->currentIndex(), -1);
    EXPECT_TRUE(window->marker_color_combo->placeholderText().isEmpty());
}

// Rows picked in the sample table ring the same samples on the page in view: the halo
// layer follows each new selection at once, on every family that rings its markers
// without a full render.

#include "main_window_test_support.h"

#include "app/sample_table_view.h"
#include "core/project.h"
#include "ui/kit/kit_dialogs.h"
#include "ui/pages/diagram_page.h"
#include "ui/panels/grouped_diagram_tabs.h"
#include "ui/table/geochem_table.h"
#include "ui/views/sample_batch_item.h"
#include "ui/views/sample_diagram_view.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QItemSelectionModel>

#include <gtest/gtest.h>

#include <algorithm>

using namespace varonite;

namespace {

// Three rocks far apart on every page below: TAS, AFM, QAPF, Pearce Nb/Yb–Th/Yb and
// the generic SiO2–MgO plot.
SamplePtr rock(const QString& id, double step)
{
    Sample made{.name = id.toUpper(), .sample_id = id, .dataset_id = "ds"};
    made.chemistry = {{"SiO2", 45.0 + 10.0 * step}, {"Na2O", 1.0 + 2.0 * step}, {"K2O", 0.5 + 1.5 * step},
                      {"FeO", 12.0 - 4.0 * step},   {"MgO", 10.0 - 4.0 * step}, {"Q", 10.0 + 25.0 * step},
                      {"A", 60.0 - 25.0 * step},    {"P", 30.0},                {"Nb", 2.0 + 20.0 * step},
                      {"Yb", 2.0},                  {"Th", 0.2 + 3.0 * step}};
    return make_sample(std::move(made));
}

// The samples the halo layer of `view` rings: the sample under each ring's centre.
// The halo layer is the batched layer that is not the marker layer (the larger).
QStringList ringed_samples(SampleDiagramView* view)
{
    std::vector<const SampleBatchItem*> layers;
    for (QGraphicsItem* item : view->scene()->items())
        if (const auto* layer = dynamic_cast<const SampleBatchItem*>(item)) layers.push_back(layer);
    if (layers.size() < 2) return {QStringLiteral("<no halo layer>")};
    std::sort(layers.begin(), layers.end(),
              [](const SampleBatchItem* a, const SampleBatchItem* b) { return a->marker_count() < b->marker_count(); });
    const SampleBatchItem* halos = layers.front();
    QStringList ringed;
    for (std::size_t i = 0; i < halos->marker_count(); ++i) {
        const std::optional<RenderPoint> under = view->_sample_point_at(view->mapFromScene(halos->marker_position(i)));
        ringed << (under ? under->sample_id : QStringLiteral("<nothing>"));
    }
    ringed.sort();
    return ringed;
}

void select_rows_of(VaroniteMainWindow& window, const QSet<QString>& ids)
{
    SampleTableView* table = window.sample_table();
    QItemSelection rows;
    for (const int row : window.unified_table_model->rows_for_sample_ids(ids))
        rows.select(table->model()->index(row, 0), table->model()->index(row, table->model()->columnCount() - 1));
    table->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QApplication::processEvents();
}

}  // namespace

TEST(TableSelectionHalos, EachNewTableSelectionMovesTheRingsOfThePageInView)
{
    for (const char* type : {"TAS", "AFM", "QAP_STRECKEISEN_1967", "PEARCE_NB_YB_TH_YB", "GENERIC_XY"}) {
        SCOPED_TRACE(type);
        testing_support::MainWindowFixture fixture;
        auto window = fixture.make();
        kit_dialogs().information = [](QWidget*, const QString&) {};
        window->resize(1366, 768);
        window->show();
        window->current_project().add_datasets(
            {make_dataset(Dataset{.name = "ds", .id = "ds", .samples = {rock("a", 0), rock("b", 1), rock("c", 2)}})});
        window->refresh_tas_samples();
        window->_rebuild_sample_table_tabs();
        if (QString::fromLatin1(type) != QLatin1String("TAS")) {
            ASSERT_TRUE(window->add_diagram_instance(type));
        }
        QApplication::processEvents();
        DiagramPage* page = DiagramPage::of(window->diagram_tab_widget()->currentWidget());
        ASSERT_NE(page, nullptr);
        auto* view = dynamic_cast<SampleDiagramView*>(page->diagram_view());
        ASSERT_NE(view, nullptr);

        select_rows_of(*window, {"a"});
        EXPECT_EQ(ringed_samples(view), (QStringList{"a"}));
        select_rows_of(*window, {"b", "c"});
        EXPECT_EQ(ringed_samples(view), (QStringList{"b", "c"}));
        select_rows_of(*window, {"c"});
        EXPECT_EQ(ringed_samples(view), (QStringList{"c"}));
        window->set_project_modified(false);
        reset_kit_dialogs();
    }
}

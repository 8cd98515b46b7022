// The Views panel and its sample table model: ordering, resolution texts, the four
// requests, live header translation and recovery from a View that fails to resolve.

#include "ui/pages/diagram_registry.h"
#include "ui/kit/ui_text.h"
#include "core/errors.h"
#include "core/interface_text.h"
#include "core/views.h"
#include "core/project.h"
#include "ui/panels/views_panel.h"
#include "ui_language_guard.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace varonite;

namespace {

SamplePtr sample(const QString& id, const QString& name, const QString& sheet = {}, const QString& group = {})
{
    return std::make_shared<Sample>(
        Sample{.name = name, .sample_id = id, .dataset_id = "ds", .source_sheet_name = sheet, .group = group});
}

std::unique_ptr<Project> project_with_views(std::vector<View> views)
{
    ProjectFields fields;
    fields.datasets = {make_dataset(
        Dataset{.name = "ds", .id = "ds", .samples = {sample("a", "A", "Hoja"), sample("b", "B"), sample("c", "C")}})};
    auto project = std::make_unique<Project>(std::move(fields));
    for (View& view : views) {
        const QString id = view.id;
        project->views.insert_or_assign(id, make_view(std::move(view)));
    }
    return project;
}

QStringList names(const QTreeWidget* tree)
{
    QStringList out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) out.append(tree->topLevelItem(i)->text(0));
    return out;
}

}  // namespace

TEST(ViewSampleTableModel, CellsHeadersAndFlags)
{
    ViewSampleTableModel model;
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 6);
    EXPECT_EQ(model.sample_at_row(0), nullptr);
    SamplePtr with_sheet = sample("a", "Alpha", "Hoja", "G1");
    SamplePtr bare = sample("b", "Beta");
    bare->dataset_id.clear();
    std::vector<SamplePtr> given = {with_sheet, sample("c", "Gamma"), bare, with_sheet};
    model.set_samples(given);
    given.clear();
    ASSERT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 0);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), QStringLiteral("Hoja"));
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), QStringLiteral("ds"));
    EXPECT_EQ(model.data(model.index(2, 0)).toString(), QString());
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("Alpha"));
    EXPECT_EQ(model.data(model.index(0, 2), Qt::EditRole).toString(), QStringLiteral("G1"));
    EXPECT_EQ(model.data(model.index(1, 2)).toString(), QString());
    EXPECT_FALSE(model.data(model.index(0, 1), Qt::ToolTipRole).isValid());
    EXPECT_EQ(model.sample_at_row(3), with_sheet);
    EXPECT_EQ(model.sample_at_row(4), nullptr);
    EXPECT_EQ(model.sample_at_row(-1), nullptr);
    EXPECT_EQ(model.flags(model.index(0, 0)), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    EXPECT_EQ(model.flags(QModelIndex()), Qt::NoItemFlags);
    // Fields are read live.
    with_sheet->name = QStringLiteral("Renamed");
    EXPECT_EQ(model.data(model.index(3, 1)).toString(), QStringLiteral("Renamed"));

    const QString previous = active_ui_language();
    set_active_ui_language(u"es");
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Conjunto de datos"));
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Grupo"));
    set_active_ui_language(u"en");
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Group"));
    set_active_ui_language(previous);
    EXPECT_EQ(model.headerData(0, Qt::Vertical).toInt(), 1);
    EXPECT_FALSE(model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
    model.set_samples({});
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(ViewsPanel, ListsViewsByTimeThenNameAndResolvesTheCurrentOne)
{
    auto project = project_with_views({
        View{.id = "v-late", .name = "late", .view_type = "static", .static_sample_ids = {"a", "b"},
             .created_at = "2026-01-01T00:00:00Z", .updated_at = "2026-03-01T00:00:00Z"},
        View{.id = "v-lower", .name = "beta", .view_type = "static", .static_sample_ids = {"c", "gone"},
             .created_at = "2026-02-01T00:00:00Z"},
        View{.id = "v-upper", .name = "Zeta", .view_type = "static", .diagram_type = QStringLiteral("TAS"),
             .created_at = "2026-02-01T00:00:00Z"},
        View{.id = "v-untimed", .name = "zz", .view_type = "static"},
    });
    ViewsPanel panel(project.get());
    EXPECT_EQ(names(panel.views_tree), (QStringList{"zz", "Zeta", "beta", "late"}));
    EXPECT_EQ(panel.views_tree->topLevelItem(1)->text(2), ui_text(diagram_registry_entry(QStringLiteral("TAS")).display_name));
    EXPECT_EQ(panel.views_tree->topLevelItem(1)->text(1), QString::fromUtf8("Estática"));  // the kind by its name
    EXPECT_EQ(panel.views_tree->topLevelItem(2)->text(3), QStringLiteral("1"));
    EXPECT_EQ(panel.views_tree->topLevelItem(3)->text(3), QStringLiteral("2"));
    EXPECT_EQ(panel.warning_label->text(), ui_text(QStringLiteral("Select a saved view to resolve its current samples.")));
    EXPECT_EQ(panel.sample_model->rowCount(), 0);

    panel.views_tree->setCurrentItem(panel.views_tree->topLevelItem(2));
    EXPECT_EQ(panel.warning_label->text(),
              ui_text("1 resolved sample(s).") + " " + ui_text("Missing static sample ids omitted: gone."));
    EXPECT_EQ(panel.sample_model->rowCount(), 1);

    panel.views_tree->setCurrentItem(panel.views_tree->topLevelItem(0));
    EXPECT_EQ(panel.warning_label->text(), ui_text(QStringLiteral("0 resolved sample(s).")));

    // refresh keeps the current View by id; once it is gone the prompt returns.
    panel.views_tree->setCurrentItem(panel.views_tree->topLevelItem(3));
    project->views.at("v-late")->static_sample_ids = {"a"};
    panel.refresh();
    EXPECT_EQ(panel.current_view_id(), QStringLiteral("v-late"));
    EXPECT_EQ(panel.warning_label->text(), ui_text(QStringLiteral("1 resolved sample(s).")));
    project->views.erase("v-late");
    panel.refresh();
    EXPECT_FALSE(panel.current_view_id().has_value());
    EXPECT_EQ(panel.sample_model->rowCount(), 0);
    EXPECT_EQ(panel.warning_label->text(), ui_text(QStringLiteral("Select a saved view to resolve its current samples.")));
}

TEST(ViewsPanel, RequestsAndSampleSelection)
{
    auto project = project_with_views({View{.id = "v", .name = "v", .view_type = "static",
                                            .static_sample_ids = {"a", "b"}}});
    ViewsPanel panel(project.get());
    QSignalSpy save(&panel, &ViewsPanel::save_view_requested);
    QSignalSpy open(&panel, &ViewsPanel::open_view_requested);
    QSignalSpy remove(&panel, &ViewsPanel::delete_view_requested);
    QSignalSpy chosen(&panel, &ViewsPanel::sample_selected);
    panel.open_button->click();
    panel.delete_button->click();
    panel.save_button->click();
    EXPECT_EQ(open.count(), 0);
    EXPECT_EQ(remove.count(), 0);
    EXPECT_EQ(save.count(), 1);

    panel.views_tree->setCurrentItem(panel.views_tree->topLevelItem(0));
    EXPECT_EQ(chosen.count(), 0);
    panel.open_button->click();
    panel.delete_button->click();
    ASSERT_EQ(open.count(), 1);
    EXPECT_EQ(open[0][0].toString(), QStringLiteral("v"));
    EXPECT_EQ(remove[0][0].toString(), QStringLiteral("v"));

    panel.sample_table->selectRow(1);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen[0][0].toString(), QStringLiteral("b"));
    panel.sample_table->clearSelection();
    EXPECT_EQ(chosen.count(), 1);
}

TEST(ViewsPanel, AResolutionFailureLeavesThePanelListening)
{
    auto project = project_with_views({
        View{.id = "v-bad", .name = "bad", .view_type = "static", .static_sample_ids = {"a"},
             .created_at = "2026-01-01T00:00:00Z"},
        View{.id = "v-good", .name = "good", .view_type = "static", .static_sample_ids = {"a", "b"},
             .created_at = "2026-02-01T00:00:00Z"},
    });
    ViewsPanel panel(project.get());
    panel.views_tree->setCurrentItem(panel.views_tree->topLevelItem(0));
    panel._resolve = [](Project& p, const View& view) {
        if (view.id == "v-bad") throw InvalidValueError(QStringLiteral("View diagram does not exist: x"));
        return resolve_view_sample_ids(p, view);
    };
    panel.refresh();
    EXPECT_FALSE(panel._syncing);
    ASSERT_EQ(panel.views_tree->topLevelItemCount(), 2);
    EXPECT_EQ(panel.views_tree->topLevelItem(0)->text(3), QString());
    EXPECT_EQ(panel.views_tree->topLevelItem(1)->text(3), QStringLiteral("2"));
    EXPECT_EQ(panel.warning_label->text(), QStringLiteral("View diagram does not exist: x"));
    EXPECT_EQ(panel.sample_model->rowCount(), 0);
    // Later selections still resolve.
    panel.views_tree->setCurrentItem(panel.views_tree->topLevelItem(1));
    EXPECT_EQ(panel.warning_label->text(), ui_text(QStringLiteral("2 resolved sample(s).")));
    EXPECT_EQ(panel.sample_model->rowCount(), 2);

    // Without a project the list is empty and nothing is current.
    panel.set_project(nullptr);
    EXPECT_EQ(panel.views_tree->topLevelItemCount(), 0);
    EXPECT_FALSE(panel._syncing);
}

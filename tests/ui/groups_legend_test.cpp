/*
 * Drives the legend table's model and view against small in-memory projects and checks what the
 * user would see, what is stored and what is signalled. Edits enter through setData or
 * apply_marker_style, land in the category styles of the active legend, or of a context legend set
 * on the model, and come back out through index data, group_styles_changed and dataChanged. The
 * group_styles_changed signal carries the category name and the set of style attributes that
 * really changed, so an accepted edit may report an empty set. Rows are sorted by order and then
 * by name, so a row number found before an order edit may point at another category after it.
 */
#include "core/legend_operations.h"
#include "core/project.h"
#include "ui/panels/groups_legend.h"
#include "ui_language_guard.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace varonite;

namespace {

// The values are the model's column positions, so their sequence has to match the table from left
// to right: GROUP is column 0 and ORDER is column 8, the last of nine.
enum { GROUP = 0, SYMBOL, COLOR, LABEL, SUPERGROUP, DRAW_LINE, HIDE_POINT, SHOW, ORDER };

// The id doubles as the sample's name, and manual assignments are later keyed by it. Without a
// group argument the sample's group stays empty.
SamplePtr rock(const QString& id, const QString& lithology, const QString& group = {})
{
    return make_sample(Sample{.name = id, .sample_id = id, .dataset_id = "ds", .lithology = lithology, .group = group});
}

// A project whose active legend classifies by lithology into basalt, Dacite and andesite.
std::unique_ptr<Project> lithology_project()
{
    auto project = std::make_unique<Project>();
    // Four samples give three lithologies, since basalt occurs twice, and two groups: s1 and s2 in
    // G1, s3 and s4 in G2. Later tests count on both splits.
    project->add_datasets({make_dataset(Dataset{
        .name = "ds",
        .id = "ds",
        .samples = {rock("s1", "basalt", "G1"), rock("s2", "Dacite", "G1"), rock("s3", "andesite", "G2"),
                    rock("s4", "basalt", "G2")}})});
    Record options = Record::object();
    options["name"] = "Rocks";
    const LegendSchemePtr scheme = create_legend_scheme_from_column(*project, "lithology", &options);
    project->set_active_legend_scheme(scheme->id);
    int order = 0;
    // Distinct orders make the starting rows predictable: basalt 0, Dacite 1, andesite 2, which is
    // not alphabetical, so a test can tell sorting by order from sorting by name.
    for (auto it = scheme->category_styles.begin(); it != scheme->category_styles.end(); ++it) it.value().order = order++;
    return project;
}

// Reads the names through the model's own indexes from the top row down, so the result shows the
// displayed sequence and not the scheme's stored one.
QStringList group_names(const GroupsLegendTableModel& model)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row) names << model.index(row, GROUP).data().toString();
    return names;
}

// The attribute set is the signal's second argument. The spy must already hold at least one
// emission, because last() on an empty list is not allowed.
QSet<QString> last_attributes(const QSignalSpy& spy)
{
    return spy.last().at(1).value<QSet<QString>>();
}

}  // namespace

TEST(GroupsLegendTable, RowsFollowTheActiveLegendSortedByOrderThenCaselessName)
{
    auto project = lithology_project();
    LegendSchemePtr scheme = project->get_active_legend_scheme();
    // Equal orders leave only the name to sort by. A case-sensitive comparison would put Dacite
    // first, as capitals come before small letters; the expected rows have it last.
    for (auto it = scheme->category_styles.begin(); it != scheme->category_styles.end(); ++it) it.value().order = 1;
    GroupsLegendTableModel model(project.get());
    // The tester watches the model's signals and structure from here on and aborts the run on an
    // inconsistency, so it has to be created before the model is exercised.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(group_names(model), (QStringList{"andesite", "basalt", "Dacite"}));
    EXPECT_EQ(model.columnCount(), 9);
    // The table is flat: a valid cell used as a parent has neither rows nor columns under it.
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 0);
    EXPECT_EQ(model.columnCount(model.index(0, 0)), 0);
    EXPECT_EQ(model.headerData(0, Qt::Vertical).toInt(), 1);
    {
        // The guard switches the interface language for this block only. Once it is destroyed the
        // same header reads "Orden" again, which also shows that the header text is looked up at
        // each call and not stored at construction.
        const testing_support::EnglishInterface english;
        EXPECT_EQ(model.headerData(8, Qt::Horizontal).toString(), "Order");
    }
    EXPECT_EQ(model.headerData(8, Qt::Horizontal).toString(), "Orden");
    // With three categories the valid rows are 0 to 2, so -1 and 3 are the nearest rows outside at
    // either end.
    EXPECT_EQ(model.style_at_row(-1), nullptr);
    EXPECT_EQ(model.style_at_row(3), nullptr);
    // The symbol column shows no text but answers the marker roles.
    EXPECT_EQ(model.index(0, SYMBOL).data().toString(), "");
    EXPECT_EQ(model.index(0, SYMBOL).data(Qt::UserRole + 1).toString(), model.style_at_row(0)->marker_color);
    EXPECT_EQ(model.index(0, SYMBOL).data(Qt::UserRole + 2).toString(), model.style_at_row(0)->marker_shape);
    EXPECT_FALSE(model.flags(model.index(0, GROUP)).testFlag(Qt::ItemIsEditable));
    EXPECT_FALSE(model.flags(model.index(0, SYMBOL)).testFlag(Qt::ItemIsEditable));
    EXPECT_TRUE(model.flags(model.index(0, ORDER)).testFlag(Qt::ItemIsEditable));

    // A legend with no categories still has its nine columns.
    auto empty = std::make_unique<Project>();
    GroupsLegendTableModel none(empty.get());
    EXPECT_EQ(none.columnCount(), 9);
}

TEST(GroupsLegendTable, TextEditsAreNormalisedAndReported)
{
    auto project = lithology_project();
    GroupsLegendTableModel model(project.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy spy(&model, &GroupsLegendTableModel::group_styles_changed);
    const LegendSchemePtr scheme = project->get_active_legend_scheme();

    struct Case {
        int column;
        QVariant value;
        QString shown;
        QSet<QString> reported;
    };
    // The cases run in sequence on one row and build on each other. "red" is not read as a colour
    // name and falls back to #2563eb; the next case spells that same colour with spaces and
    // capitals, so after normalising nothing has changed and the reported set is empty. Label and
    // supergroup edits are signalled too, but name no attribute.
    const std::vector<Case> cases = {
        {COLOR, "ABCDEF", "#abcdef", {"marker_color"}},
        {COLOR, "red", "#2563eb", {"marker_color"}},
        {COLOR, " #2563EB ", "#2563eb", {}},
        {LABEL, "  Basaltic  ", "Basaltic", {}},
        {LABEL, "   ", "basalt", {}},
        {SUPERGROUP, " Mafic ", "Mafic", {}},
        {SUPERGROUP, "  ", "", {}},
    };
    // One lookup serves the whole loop because none of the cases touches the order, so basalt
    // keeps its row.
    const int row = model.row_of_group("basalt");
    ASSERT_GE(row, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        ASSERT_TRUE(model.setData(model.index(row, c.column), c.value));
        // The colour column names the colour; its edit value is the stored text.
        EXPECT_EQ(model.index(row, c.column).data(Qt::EditRole).toString(), c.shown);
        EXPECT_EQ(spy.last().at(0).toString(), "basalt");
        EXPECT_EQ(last_attributes(spy), c.reported);
    }
    // The edits land in the scheme's own records, and a blank supergroup is none.
    EXPECT_EQ(scheme->category_styles["basalt"].marker_color, "#2563eb");
    // A blank label does not stay blank: it falls back to the category's own name.
    EXPECT_EQ(scheme->category_styles["basalt"].legend_label, "basalt");
    EXPECT_FALSE(scheme->category_styles["basalt"].supergroup.has_value());
}

TEST(GroupsLegendTable, RefusedEditsChangeNothingAndStayQuiet)
{
    auto project = lithology_project();
    GroupsLegendTableModel model(project.get());
    QSignalSpy spy(&model, &GroupsLegendTableModel::group_styles_changed);
    QSignalSpy data_spy(&model, &QAbstractItemModel::dataChanged);
    // Dereferencing copies the style, so the comparison after the refused edits is against a
    // snapshot and not against the live record.
    const GroupStyle before = *model.style_at_row(0);
    // Text has to be a whole number to be accepted as an order, so "3.5" is refused although a
    // numeric -2.9 is taken further down.
    EXPECT_FALSE(model.setData(model.index(0, ORDER), "3.5"));
    EXPECT_FALSE(model.setData(model.index(0, ORDER), "abc"));
    EXPECT_FALSE(model.setData(model.index(0, ORDER), QVariant()));
    EXPECT_FALSE(model.setData(model.index(0, SHOW), Qt::PartiallyChecked, Qt::CheckStateRole));
    EXPECT_FALSE(model.setData(model.index(0, DRAW_LINE), Qt::PartiallyChecked, Qt::CheckStateRole));
    EXPECT_FALSE(model.setData(model.index(0, SHOW), "yes", Qt::CheckStateRole));
    EXPECT_FALSE(model.setData(model.index(0, GROUP), "renamed"));
    EXPECT_FALSE(model.setData(model.index(0, SYMBOL), "x"));
    // The role must suit the column: a colour cannot be set as a check state, nor a tick box
    // through the edit role.
    EXPECT_FALSE(model.setData(model.index(0, COLOR), "#000000", Qt::CheckStateRole));
    EXPECT_FALSE(model.setData(model.index(0, SHOW), Qt::Checked, Qt::EditRole));
    EXPECT_FALSE(model.setData(QModelIndex(), 1));
    EXPECT_EQ(*model.style_at_row(0), before);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(data_spy.count(), 0);
    // Whole numbers in text or fractional numbers are accepted (truncated).
    EXPECT_TRUE(model.setData(model.index(0, ORDER), " 7 "));
    // Order 7 sends basalt from row 0 to the end, so its row is looked up again by the name saved
    // earlier.
    EXPECT_EQ(model.style_at_row(model.row_of_group(before.group_name))->order, 7);
    // Row 0 now holds Dacite. Truncation goes towards zero, giving -2 and not -3, and as that is
    // the lowest order the category stays in row 0 for the check that follows.
    EXPECT_TRUE(model.setData(model.index(0, ORDER), -2.9));
    EXPECT_EQ(model.style_at_row(0)->order, -2);
}

TEST(GroupsLegendTable, DrawLineAndHidePointSymbolMoveTogether)
{
    auto project = lithology_project();
    GroupsLegendTableModel model(project.get());
    QSignalSpy spy(&model, &GroupsLegendTableModel::group_styles_changed);
    QSignalSpy data_spy(&model, &QAbstractItemModel::dataChanged);
    // Ticking works here because the category still draws its line; the later half of the test
    // tries the same edit without one.
    ASSERT_TRUE(model.setData(model.index(0, HIDE_POINT), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(last_attributes(spy), (QSet<QString>{"hide_point_symbol"}));

    // Unticking "Draw line" unticks "Hide point symbol", reports both, repaints both boxes.
    ASSERT_TRUE(model.setData(model.index(0, DRAW_LINE), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(last_attributes(spy), (QSet<QString>{"draw_line", "hide_point_symbol"}));
    EXPECT_EQ(model.index(0, HIDE_POINT).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // One dataChanged range can cover both boxes because the two columns are neighbours.
    const auto range = data_spy.last();
    EXPECT_EQ(range.at(0).toModelIndex().column(), DRAW_LINE);
    EXPECT_EQ(range.at(1).toModelIndex().column(), HIDE_POINT);

    // Without a line the point symbol cannot be hidden: not checkable, stored false.
    EXPECT_FALSE(model.flags(model.index(0, HIDE_POINT)).testFlag(Qt::ItemIsUserCheckable));
    EXPECT_TRUE(model.setData(model.index(0, HIDE_POINT), Qt::Checked, Qt::CheckStateRole));
    // The edit is accepted but forced back to false, so the stored value never changed and the
    // reported set is empty.
    EXPECT_FALSE(model.style_at_row(0)->hide_point_symbol);
    EXPECT_TRUE(last_attributes(spy).isEmpty());

    ASSERT_TRUE(model.setData(model.index(0, SHOW), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_TRUE(last_attributes(spy).isEmpty());
    // Visibility is read from the scheme's map, keyed by category name, and not from the row's
    // style. That fits the empty attribute set above.
    EXPECT_FALSE(project->get_active_legend_scheme()->visibility_by_category[model.style_at_row(0)->group_name]);
}

TEST(GroupsLegendTable, OrderEditResortsRowsAndTheSelectionFollowsTheCategory)
{
    auto project = lithology_project();
    GroupsLegendTableModel model(project.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    GroupsLegendTableView view;
    view.setModel(&model);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setSelectionMode(QAbstractItemView::SingleSelection);
    ASSERT_EQ(group_names(model), (QStringList{"basalt", "Dacite", "andesite"}));

    view.selectRow(0);  // basalt
    QModelIndex reported;
    // The slot keeps the position given by the latest dataChanged. It shows whether the model
    // announced the row the category moved to or the one it was edited in.
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& top_left, const QModelIndex&) { reported = top_left; });
    QSignalSpy spy(&model, &GroupsLegendTableModel::group_styles_changed);
    // basalt moves from order 0 to 5, behind Dacite (1) and andesite (2).
    ASSERT_TRUE(model.setData(model.index(0, ORDER), 5));
    EXPECT_EQ(group_names(model), (QStringList{"Dacite", "andesite", "basalt"}));
    // The edit was made in row 0 but is announced at row 2, so the sort comes before dataChanged.
    EXPECT_EQ(reported.row(), 2);
    EXPECT_EQ(reported.column(), ORDER);
    // A selection tied to the row number would now be on Dacite. It has to travel with basalt
    // through the re-sort.
    const QModelIndexList selected = view.selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first().data().toString(), "basalt");
    EXPECT_TRUE(last_attributes(spy).isEmpty());

    // The scheme's order follows the rows; equal orders sort caselessly by name.
    ASSERT_TRUE(model.setData(model.index(0, ORDER), 5));  // Dacite now ties with basalt
    EXPECT_EQ(group_names(model), (QStringList{"andesite", "basalt", "Dacite"}));
    // The stored category order is rewritten to match: andesite has 2, while basalt and Dacite
    // share 5 and are separated by name.
    EXPECT_EQ(project->get_active_legend_scheme()->category_order, (QStringList{"andesite", "basalt", "Dacite"}));
    EXPECT_EQ(view.selectionModel()->selectedRows().first().data().toString(), "basalt");
}

TEST(GroupsLegendTable, ApplyMarkerStyleReportsOnlyRealChanges)
{
    auto project = lithology_project();
    GroupsLegendTableModel model(project.get());
    QSignalSpy spy(&model, &GroupsLegendTableModel::group_styles_changed);
    EXPECT_FALSE(model.apply_marker_style(-1, {.marker_color = "#ff0000", .marker_shape = "square"}));
    EXPECT_FALSE(model.apply_marker_style(3, {.marker_color = "#ff0000", .marker_shape = "square"}));
    EXPECT_EQ(spy.count(), 0);

    // The input is deliberately untidy: the colour lacks its # and is in capitals, the shape has
    // spaces and mixed case. Both are normalised before being compared and stored.
    const MarkerStyleChange change{.marker_color = "FF0000", .marker_shape = " Circle_Hollow ", .draw_line = false};
    ASSERT_TRUE(model.apply_marker_style(1, change));
    EXPECT_EQ(model.style_at_row(1)->marker_color, "#ff0000");
    EXPECT_EQ(model.style_at_row(1)->marker_shape, "circle_hollow");
    EXPECT_EQ(last_attributes(spy), (QSet<QString>{"marker_color", "marker_shape", "draw_line"}));
    // Applying the same change again still succeeds and emits a second signal, but with an empty
    // set, because the normalised values equal the stored ones.
    ASSERT_TRUE(model.apply_marker_style(1, change));
    EXPECT_EQ(spy.count(), 2);
    EXPECT_TRUE(last_attributes(spy).isEmpty());
    // Hiding the point symbol of a category without a line stores false.
    ASSERT_TRUE(model.apply_marker_style(1, {.marker_color = "#ff0000", .marker_shape = "bogus", .hide_point_symbol = true}));
    EXPECT_FALSE(model.style_at_row(1)->hide_point_symbol);
    // An unknown shape becomes the plain circle; the previous circle_hollow is not kept.
    EXPECT_EQ(model.style_at_row(1)->marker_shape, "circle");
}

TEST(GroupsLegendTable, LegacyGroupsEditsTheProjectGroupStylesAndAContextSchemeStaysApart)
{
    auto project = lithology_project();
    // Under the default scheme the categories come from the samples' groups, so the rows are G1
    // and G2 instead of lithologies.
    project->set_active_legend_scheme(DEFAULT_LEGEND_SCHEME_ID);
    GroupsLegendTableModel model(project.get());
    ASSERT_GE(model.row_of_group("G1"), 0);
    ASSERT_TRUE(model.setData(model.index(model.row_of_group("G1"), COLOR), "#112233"));
    // The edit has to show up in two places, the project's group styles and the default scheme's
    // category styles, so that the two agree.
    EXPECT_EQ(project->group_styles["G1"].marker_color, "#112233");
    EXPECT_EQ(project->get_legend_scheme(DEFAULT_LEGEND_SCHEME_ID)->category_styles["G1"].marker_color, "#112233");

    // A context scheme (a View's copy) takes the edits; the project's legends do not.
    LegendSchemePtr local;
    // Copying the scheme's contents gives the model a separate object to edit. Passing the
    // project's own pointer would make the check on the project's legends meaningless.
    for (const auto& [id, scheme] : project->legend_schemes)
        if (!scheme->is_legacy_groups_scheme) local = make_legend_scheme(*scheme);
    ASSERT_TRUE(local);
    local->id = "local-legend-x";
    // The context brings its own sample list, here just s1, whose lithology is basalt.
    model.set_legend_context(local, std::vector<SamplePtr>{project->datasets.front()->samples.front()});
    ASSERT_GE(model.row_of_group("basalt"), 0);
    ASSERT_TRUE(model.setData(model.index(model.row_of_group("basalt"), COLOR), "#445566"));
    EXPECT_EQ(local->category_styles["basalt"].marker_color, "#445566");
    for (const auto& [id, scheme] : project->legend_schemes) {
        const auto found = scheme->category_styles.find("basalt");
        // The groups scheme has no basalt category, so a scheme without one is passed over.
        if (found != scheme->category_styles.end()) {
            EXPECT_NE(found->second.marker_color, "#445566");
        }
    }
}

TEST(GroupsLegendTable, ViewReportsGesturesInsteadOfHandlingThem)
{
    auto project = lithology_project();
    GroupsLegendTableModel model(project.get());
    GroupsLegendTableView view;
    view.setModel(&model);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    // The height leaves empty space below the three rows, which the click near the bottom edge
    // needs.
    view.resize(600, 400);
    view.show();
    // Row 1 is selected and row 0 is right-clicked, so a selection that wrongly followed the mouse
    // would be noticed.
    view.selectRow(1);
    QSignalSpy clear(&view, &GroupsLegendTableView::selection_clear_requested);
    QSignalSpy menu(&view, &GroupsLegendTableView::category_context_menu_requested);

    const QRect cell = view.visualRect(model.index(0, GROUP));
    QTest::mouseClick(view.viewport(), Qt::RightButton, {}, cell.center());
    ASSERT_EQ(menu.count(), 1);
    EXPECT_EQ(menu.first().at(0).toInt(), 0);
    EXPECT_EQ(view.selectionModel()->selectedRows().first().row(), 1);

    // Five pixels above the viewport's bottom lies below the last row. The view only asks for the
    // selection to be cleared; row 1 stays selected until someone acts on the signal.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(5, view.viewport()->height() - 5));
    EXPECT_EQ(clear.count(), 1);
    EXPECT_EQ(view.selectionModel()->selectedRows().first().row(), 1);
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_EQ(clear.count(), 2);
    // Delete must not remove a category by itself, so all three rows remain.
    QTest::keyClick(&view, Qt::Key_Delete);
    EXPECT_EQ(model.rowCount(), 3);
}

TEST(GroupsLegendTable, AContextLegendsCategoriesAreWorkedOutAgainWhenTheirInputsChange)
{
    auto project = lithology_project();
    LegendSchemePtr local = make_legend_scheme(*project->get_active_legend_scheme());
    local->id = "local-legend-x";
    // The first half of the test depends on automatic classification; a manual legend takes its
    // categories from assignments and not from a sample column.
    ASSERT_FALSE(local->is_manual());
    // The list is a copy but its elements are pointers. Changing a sample's field is a change to
    // that sample itself, while adding or removing entries affects only this local list.
    std::vector<SamplePtr> samples = project->datasets.front()->samples;
    GroupsLegendTableModel model(project.get());
    // Each call hands the same legend and the current samples to the model again, then reads the
    // order the model has written into the legend. Inputs can thus be changed between calls and
    // the effect compared.
    const auto categories = [&] {
        model.set_legend_context(local, samples);
        // Categories no longer seen keep their styles (and rows); the order lists what
        // the samples show now.
        QStringList names = local->category_order;
        // Sorting without regard to case keeps the expected lists independent of the order in
        // which categories were found.
        names.sort(Qt::CaseInsensitive);
        for (const QString& name : names)
            if (model.row_of_group(name) < 0) names << QStringLiteral("(no row for ") + name + QLatin1Char(')');
        return names;
    };
    EXPECT_EQ(categories(), (QStringList{"andesite", "basalt", "Dacite"}));
    // A repeated call with unchanged inputs must give the same categories.
    EXPECT_EQ(categories(), (QStringList{"andesite", "basalt", "Dacite"}));

    // A sample value edited through the project.
    samples[1]->lithology = "rhyolite";
    // The field was written directly into the sample, so the project is told explicitly that
    // legends may be out of date. Dacite then drops out, as s2 was its only sample.
    project->invalidate_legend_caches();
    EXPECT_EQ(categories(), (QStringList{"andesite", "basalt", "rhyolite"}));
    // Another sample list.
    samples.push_back(rock("s5", "trachyte"));
    EXPECT_EQ(categories(), (QStringList{"andesite", "basalt", "rhyolite", "trachyte"}));
    // An entry deleted from the legend comes back while its samples carry it.
    local->category_styles.erase(QStringLiteral("trachyte"));
    // The style and the order entry are both removed, so the category is gone from the legend
    // entirely, while s5 is still in the list and brings it back.
    local->category_order.removeAll(QStringLiteral("trachyte"));
    EXPECT_EQ(categories(), (QStringList{"andesite", "basalt", "rhyolite", "trachyte"}));
    // The legend reclassified by another column.
    local->classification_column = LEGACY_GROUP_CLASSIFICATION_COLUMN;
    // The trachyte sample has no group, so it is taken out before classifying by group; the four
    // left give exactly G1 and G2.
    samples.pop_back();
    EXPECT_EQ(categories(), (QStringList{"G1", "G2"}));
    // A manual legend follows its assignments, which no counter tracks.
    local->classification_mode = LEGEND_CLASSIFICATION_MANUAL;
    for (const SamplePtr& sample : samples) local->sample_group_assignments.insert_or_assign(sample->sample_id, "M1");
    EXPECT_EQ(categories(), (QStringList{"M1"}));
    // Only s1 moves, and no invalidation is called. M1 remains because s2, s3 and s4 still carry
    // it.
    local->sample_group_assignments.insert_or_assign("s1", "M2");
    EXPECT_EQ(categories(), (QStringList{"M1", "M2"}));
}

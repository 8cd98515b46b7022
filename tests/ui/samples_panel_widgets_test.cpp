// The floating panel's host and resize handle, the page stack's size hints and the
// header-based column width.

#include "app/sample_table_view.h"
#include "app/samples_panel_widgets.h"
#include "ui/table/table_columns_dialog.h"
#include "core/interface_text.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTableView>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace varonite;

namespace {

// The area owns the host through Qt's parent link, and the panel starts without a parent and
// passes to the host in set_overlay_panel. Deleting either pointer in a test would pull a child
// out from under its parent. The area stays hidden unless a test shows it.
struct HostFixture {
    QWidget area;
    SamplesOverlayHost* host = nullptr;
    QWidget* panel = nullptr;

    explicit HostFixture(QSize size)
    {
        // The area gets its size before the host exists. While the area is hidden no resize event
        // reaches anyone, so the host has to read the size itself.
        area.resize(size);
        host = new SamplesOverlayHost(&area);
        panel = new QWidget();
        host->set_overlay_panel(panel);
    }
};

// Only the global y varies between calls; the local position stays at (1, 1), so a drag has to be
// worked out from screen coordinates. sendEvent runs the handler before it returns and leaves the
// event with the caller, which is why a stack object will do and a spy can be read straight
// afterwards.
void send_mouse(QWidget* target, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, double global_y)
{
    QMouseEvent event(type, QPointF(1, 1), QPointF(1, 1), QPointF(10, global_y), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

}  // namespace

// The request is capped at 80 % of the area and then raised to at least 120, in that order of
// strength: for an area 100 high the share is 80, yet 120 is accepted. The host sits on the area's
// bottom edge, y = 500 - 300 = 200, and y stops at 0 when the host is taller than the area.
TEST(SamplesOverlayHost, HeightIsHeldWithinLimitsAndTheAreaShare)
{
    struct Case {
        QSize area;
        int requested;
        int accepted;
        QRect host;
    };
    const Case cases[] = {
        {{800, 500}, 450, 400, {0, 100, 800, 400}},  // 80 % of 500
        {{800, 500}, 50, 120, {0, 380, 800, 120}},
        {{800, 500}, 300, 300, {0, 200, 800, 300}},
        {{800, 100}, 300, 120, {0, 0, 800, 120}},  // reaches below a low area
    };
    for (const Case& c : cases) {
        HostFixture fixture(c.area);
        EXPECT_EQ(fixture.host->set_overlay_height(c.requested), c.accepted) << c.requested;
        EXPECT_EQ(fixture.host->geometry(), c.host) << c.requested;
        // The panel's rectangle is in the host's coordinates, so it starts at (0, 0) wherever the
        // host lies in the area.
        EXPECT_EQ(fixture.panel->geometry(), QRect(0, 0, c.host.width(), c.host.height()));
        EXPECT_EQ(fixture.panel->parentWidget(), fixture.host);
    }

    // With no parent there is no area height to take a share of. The request of 600 lies above the
    // fallback limit, so the limit decides the result and not the request.
    SamplesOverlayHost orphan;
    EXPECT_EQ(orphan.set_overlay_height(600), 512);  // 640 x 0.8 without an area
}

// Resizing the area fits the host into it without applying the 80 % share again: at 300 high the
// host takes all 300, not 240. The accepted height of 400 is kept aside meanwhile, so it comes
// back once the area is 500 high again.
TEST(SamplesOverlayHost, FollowsTheAreaWithoutForgettingTheRequestedHeight)
{
    HostFixture fixture({800, 500});
    fixture.area.show();  // a hidden widget defers its resize events
    ASSERT_EQ(fixture.host->set_overlay_height(450), 400);
    fixture.area.resize(800, 300);
    EXPECT_EQ(fixture.host->geometry(), QRect(0, 0, 800, 300));
    fixture.area.resize(800, 500);
    EXPECT_EQ(fixture.host->geometry(), QRect(0, 100, 800, 400));
    EXPECT_EQ(fixture.host->overlay_height(), 400);

    // Clearing hides the panel as well as the host. isVisibleTo asks about the widget's own hidden
    // state below the given ancestor, so the panel's answer does not merely repeat that its host
    // is hidden.
    fixture.host->clear_overlay_panel();
    EXPECT_FALSE(fixture.host->isVisibleTo(&fixture.area));
    EXPECT_FALSE(fixture.panel->isVisibleTo(fixture.host));
    fixture.host->clear_overlay_panel();  // without a panel it only hides
}

TEST(SamplesOverlayResizeHandle, DragAsksForTheHeightTruncatedTowardZero)
{
    // The callback supplies the height a drag starts from. Each move then reports that height plus
    // the distance risen since the press: 180 + (400 - 350.5) = 229.5, cut to 229, and 180 + (400
    // - 450) = 130. Measured from the previous move, the second would have been 80.
    SamplesOverlayResizeHandle handle([] { return 180; });
    QSignalSpy dragged(&handle, &SamplesOverlayResizeHandle::height_dragged);
    send_mouse(&handle, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, 400.0);
    // Qt reports a move with no changed button and the held ones in the button mask, so the two
    // arguments differ here.
    send_mouse(&handle, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, 350.5);
    send_mouse(&handle, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, 450.0);
    ASSERT_EQ(dragged.size(), 2);
    EXPECT_EQ(dragged[0][0].toInt(), 229);
    EXPECT_EQ(dragged[1][0].toInt(), 130);

    // A right press starts no drag, and the move after it holds no button, so the count stays at
    // the two signals of the left drag.
    send_mouse(&handle, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, 100.0);
    send_mouse(&handle, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, 10.0);
    EXPECT_EQ(dragged.size(), 2);
}

TEST(ActivePageStackedWidget, HintsFollowTheCurrentPageOnly)
{
    ActivePageStackedWidget stack;
    // Taken before any page is added, to compare below with a second stack that never had one.
    const QSize empty_hint = stack.sizeHint();
    auto* table = new QTableView();
    table->setMinimumHeight(40);
    table->setMaximumHeight(90);
    auto* tall = new QLabel(QStringLiteral("tall"));
    // A plain QStackedWidget takes the largest minimum of all its pages, so this hidden page would
    // force 700 on the whole stack. The hint has to come from the current page alone.
    tall->setMinimumHeight(700);
    stack.addWidget(table);
    stack.addWidget(tall);
    stack.setCurrentWidget(table);
    EXPECT_EQ(stack.sizeHint().height(), table->sizeHint().height());
    EXPECT_EQ(stack.minimumSizeHint().height(), table->minimumSizeHint().height());
    EXPECT_LT(stack.minimumSizeHint().height(), 700);
    ActivePageStackedWidget none;
    EXPECT_EQ(none.sizeHint(), empty_hint);
}

TEST(SampleTableColumns, WidthComesFromTheHeaderAdvance)
{
    // An advance of 100 comes out 28 wider, at 128. The other two fall outside the range and land
    // on its ends, 72 and 180.
    EXPECT_EQ(table_column_width_for_advance(10), 72);
    EXPECT_EQ(table_column_width_for_advance(100), 128);
    EXPECT_EQ(table_column_width_for_advance(300), 180);
}

namespace {

// Walks the two levels in display order and indents the columns by two spaces, so that a single
// list comparison checks grouping and order together.
QStringList tree_rows(const TableColumnsDialog& dialog)
{
    QStringList rows;
    for (int g = 0; g < dialog.tree->topLevelItemCount(); ++g) {
        const QTreeWidgetItem* group = dialog.tree->topLevelItem(g);
        rows << group->text(0);
        for (int c = 0; c < group->childCount(); ++c) rows << QStringLiteral("  ") + group->child(c)->text(0);
    }
    return rows;
}

}  // namespace

TEST(TableColumnsDialog, GroupsByCategoryLocksRequiredColumnsAndMovesInTheFlatOrder)
{
    // Lithology is available but missing from the order, and K2O is locked but missing from the
    // visible set. The dialog has to place the first after the listed columns and show the second
    // regardless.
    TableLayout layout;
    layout.column_order = {"SiO2", "Sample", "K2O"};
    layout.visible_columns = {"SiO2", "Sample"};
    layout.locked_columns = {"K2O"};
    const QStringList available = {"SiO2", "Sample", "K2O", "Lithology"};
    TableColumnsDialog dialog(layout, available, TableLayout::default_layout(), QStringLiteral("title"));
    // Groups stand in the order in which their first column appears: SiO2 leads the flat order, so
    // the major elements come before the metadata.
    EXPECT_EQ(tree_rows(dialog), QStringList({"Elementos mayores", "  SiO2", "  K2O", "Metadatos del proyecto",
                                              "  Muestra", "  Litología"}));
    const QStringList tree_before = tree_rows(dialog);
    QTreeWidgetItem* k2o = dialog.tree->topLevelItem(0)->child(1);
    EXPECT_FALSE(k2o->flags() & Qt::ItemIsEnabled);
    EXPECT_EQ(k2o->toolTip(0), "Requerida por el diagrama activo");
    // Setting the state from code works on a disabled item too, so the lock has to hold in the
    // dialog's handling of the change and not only in the item's flags.
    k2o->setCheckState(0, Qt::Unchecked);  // a locked column stays shown
    EXPECT_TRUE(dialog.layout_state.visible_columns.contains("K2O"));

    // Lithology moves in front of K2O: the table order changes though the tree looks alike.
    dialog.tree->setCurrentItem(dialog.tree->topLevelItem(1)->child(1));
    dialog._move_selected(-1);
    EXPECT_EQ(dialog.layout_state.column_order, QStringList({"SiO2", "Sample", "Lithology", "K2O"}));
    // Within the metadata Lithology still follows Sample, and within the major elements K2O still
    // follows SiO2, so the grouped rows read as before.
    EXPECT_EQ(tree_rows(dialog), tree_before);
    // A move leaves no current item, so the column has to be picked again before another move can
    // act.
    EXPECT_EQ(dialog.tree->currentItem(), nullptr);
    dialog._move_selected(-1);  // nothing selected: nothing moves
    dialog.tree->setCurrentItem(dialog.tree->topLevelItem(0));
    dialog._move_selected(1);  // a group moves nothing
    EXPECT_EQ(dialog.layout_state.column_order, QStringList({"SiO2", "Sample", "Lithology", "K2O"}));

    // Replaces the edited order and the visible set together: Sample leads again, and Lithology,
    // not shown in the given layout, becomes visible.
    dialog._restore_defaults();
    EXPECT_EQ(dialog.layout_state.column_order.mid(0, 2), QStringList({"Sample", "SiO2"}));
    EXPECT_TRUE(dialog.layout_state.visible_columns.contains("Lithology"));
    EXPECT_EQ(layout.column_order, QStringList({"SiO2", "Sample", "K2O"}));  // the given layout is untouched
}

// The names the system gives its columns follow the interface language, as the table's
// header shows them; a column the user imported keeps its own name, and the layout
// the dialog hands back speaks of the columns by their labels in either language.
TEST(TableColumnsDialog, SystemColumnNamesFollowTheLanguageAndTheUsersOwnStayAsImported)
{
    TableLayout layout;
    layout.column_order = {"Sample", "Dataset", "Latitude", "SiO2", "Pozo de control"};
    layout.visible_columns = {"Sample", "Dataset", "Latitude", "SiO2", "Pozo de control"};
    const QStringList available = layout.column_order;
    struct Case {
        const char* language;
        QStringList rows;
        QStringList header;
    };
    for (const Case& c :
         {Case{"es",
               {"Metadatos del proyecto", "  Muestra", "  Conjunto de datos", "  Latitud", "Elementos mayores", "  SiO2",
                "Columnas importadas personalizadas", "  Pozo de control"},
               {"Visible / Columna", "Tipo"}},
          Case{"en",
               {"Project metadata", "  Sample", "  Dataset", "  Latitude", "Major elements", "  SiO2",
                "Custom imported columns", "  Pozo de control"},
               {"Visible / Column", "Type"}}}) {
        SCOPED_TRACE(c.language);
        // The language is process-wide, so it is set before the dialog builds its texts and put
        // back to Spanish after the loop, which the Spanish labels expected by the other dialog
        // test rely on.
        set_active_ui_language(QString::fromLatin1(c.language));
        // Each round starts from the same layout, because the dialog edits its own layout_state.
        TableColumnsDialog dialog(layout, available, TableLayout::default_layout(), QStringLiteral("title"));
        dialog.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(tree_rows(dialog), c.rows);
        EXPECT_EQ(QStringList({dialog.tree->headerItem()->text(0), dialog.tree->headerItem()->text(1)}), c.header);
        QTreeWidgetItem* sample = dialog.tree->topLevelItem(0)->child(0);
        sample->setCheckState(0, Qt::Unchecked);
        EXPECT_FALSE(dialog.layout_state.visible_columns.contains("Sample"));
        dialog.tree->setCurrentItem(dialog.tree->topLevelItem(0)->child(1));
        ASSERT_TRUE(dialog._selected_column().has_value());
        // The row reads "Conjunto de datos" in Spanish, but the selection gives the column's key.
        // Storing the shown text would tie a saved layout to one language.
        EXPECT_EQ(*dialog._selected_column(), "Dataset");
        dialog._move_selected(-1);
        EXPECT_EQ(dialog.layout_state.column_order.mid(0, 2), QStringList({"Dataset", "Sample"}));
    }
    set_active_ui_language(u"es");
}

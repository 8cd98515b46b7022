// The grouped diagram tab widget: flat page indexes over a two-level arrangement,
// groups and their names, the organisation record, drops and bar requests.

#include "ui/panels/grouped_diagram_tabs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QSignalSpy>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <tuple>

using namespace varonite;

namespace {

struct Tabs {
    GroupedDiagramTabs tabs;
    std::vector<QWidget*> pages;

    explicit Tabs(int n, int width = 900)
    {
        tabs.resize(width, 400);
        for (int i = 0; i < n; ++i) add(QStringLiteral("T%1").arg(i));
        tabs.show();
    }
    QWidget* add(const QString& key)
    {
        auto* page = new QLabel(key);
        page->setProperty(DIAGRAM_TAB_KEY_PROPERTY, key);
        pages.push_back(page);
        tabs.addTab(page, key);
        return page;
    }
    QWidget* page(const QString& key) const
    {
        for (QWidget* p : pages)
            if (p->property(DIAGRAM_TAB_KEY_PROPERTY).toString() == key) return p;
        return nullptr;
    }
    // The tokens of the top-level row, left to right, without their kind for tabs.
    QStringList top_row() const
    {
        QStringList row;
        for (int i = 0; i < tabs.tabBar()->count(); ++i) {
            const QString token = tabs.tabBar()->tabData(i).toString();
            row << (token.startsWith(QLatin1String("tab:")) ? token.mid(4) : tabs.tabBar()->tabText(i));
        }
        return row;
    }
    QStringList children(const QString& group_id) const
    {
        QStringList keys;
        DiagramTabGroupPage* page = tabs.group_page(group_id);
        for (int i = 0; page && i < page->stack->count(); ++i)
            keys << page->stack->widget(i)->property(DIAGRAM_TAB_KEY_PROPERTY).toString();
        return keys;
    }
    QPoint point_in(const QTabBar* bar, int index, double fraction) const
    {
        const QRect rect = bar->tabRect(index);
        return {rect.left() + static_cast<int>(rect.width() * fraction), rect.center().y()};
    }
};

void drain_deferred_deletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

}  // namespace

TEST(GroupedDiagramTabs, PageIndexesStayFlatWhilePagesMoveIntoGroups)
{
    Tabs t(3);
    const auto group = t.tabs.create_group_with_widget(t.page("T1"), QStringLiteral("G"));
    ASSERT_TRUE(group);
    t.tabs.move_widget_to_group(t.page("T2"), *group);
    EXPECT_EQ(t.tabs.count(), 3);
    EXPECT_EQ(t.tabs.tabBar()->count(), 2);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(t.tabs.widget(i), t.pages.at(i));
    EXPECT_EQ(t.tabs.indexOf(t.tabs.group_page(*group)), -1);
    EXPECT_EQ(t.tabs.widget(-1), nullptr);
    EXPECT_EQ(t.tabs.widget(3), nullptr);
    EXPECT_TRUE(t.tabs.tabText(3).isEmpty());
    // The active diagram is the group's shown child, never the group page.
    EXPECT_EQ(t.tabs.currentWidget(), t.page("T2"));
    EXPECT_EQ(t.tabs.currentIndex(), 2);
    // A renamed child keeps its text when it leaves the group; the group tab keeps its name.
    t.tabs.setTabText(1, QStringLiteral("renamed"));
    EXPECT_EQ(t.tabs.tabBar()->tabText(1), QStringLiteral("G"));
    t.tabs.ungroup_widget(t.page("T1"));
    EXPECT_EQ(t.tabs.tabText(1), QStringLiteral("renamed"));
    EXPECT_TRUE(t.top_row().contains(QStringLiteral("T1")));
}

TEST(GroupedDiagramTabs, InsertClampsAndReinsertingStartsOver)
{
    Tabs t(2);
    auto* first = new QLabel;
    EXPECT_EQ(t.tabs.insertTab(-5, first, QStringLiteral("first")), 0);
    EXPECT_EQ(t.tabs.tabBar()->tabText(0), QStringLiteral("first"));
    auto* last = new QLabel;
    EXPECT_EQ(t.tabs.insertTab(1000, last, QStringLiteral("last")), 3);
    // A page without a key gets a runtime key, kept across removal and insertion.
    const QString key = t.tabs._widget_key(last);
    EXPECT_TRUE(key.startsWith(QLatin1String("runtime:")));
    EXPECT_EQ(key.size(), 8 + 32);
    t.tabs.removeTab(3);
    EXPECT_EQ(last->parent(), nullptr);
    t.tabs.addTab(last, QStringLiteral("again"));
    EXPECT_EQ(t.tabs.tabBar()->tabData(t.tabs.tabBar()->count() - 1).toString(), QStringLiteral("tab:") + key);
}

TEST(GroupedDiagramTabs, RemovingTheOnlyChildRemovesItsGroupAndReportingCanBeSwitchedOff)
{
    Tabs t(3);
    const auto group = t.tabs.create_group_with_widget(t.page("T1"), QStringLiteral("G"));
    QSignalSpy changed(&t.tabs, &GroupedDiagramTabs::organization_changed);
    t.tabs.removeTab(1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(t.tabs.group_page(*group), nullptr);
    EXPECT_EQ(t.top_row(), (QStringList{"T0", "T2"}));
    EXPECT_EQ(t.tabs.tabText(1), QStringLiteral("T2"));
    delete t.page("T1");

    t.tabs.set_organization_updates_enabled(false);
    while (t.tabs.count() > 0) t.tabs.removeTab(0);
    EXPECT_EQ(changed.count(), 1);
    t.tabs.set_organization_updates_enabled(true);
    EXPECT_EQ(changed.count(), 1);
}

TEST(GroupedDiagramTabs, UniqueGroupNamesFoldCase)
{
    Tabs t(4);
    EXPECT_EQ(t.tabs.unique_group_name(QStringLiteral("  ")), QStringLiteral("Grupo"));
    const auto a = t.tabs.create_group_with_widget(t.page("T0"), QStringLiteral("Straße"));
    EXPECT_EQ(t.tabs.unique_group_name(QStringLiteral("STRASSE")), QStringLiteral("STRASSE (2)"));
    EXPECT_EQ(t.tabs.unique_group_name(QStringLiteral(" Basaltos ")), QStringLiteral("Basaltos"));
    t.tabs.create_group_with_widget(t.page("T1"), QStringLiteral("Grupo"));
    t.tabs.create_group_with_widget(t.page("T2"), QStringLiteral("grupo"));
    EXPECT_EQ(t.tabs.group_names(), (QStringList{"Straße", "Grupo", "grupo (2)"}));
    EXPECT_EQ(t.tabs.unique_group_name(QStringLiteral("Grupo")), QStringLiteral("Grupo (3)"));
    EXPECT_EQ(t.tabs.unique_group_name(QStringLiteral("grupo (2)")), QStringLiteral("grupo (2) (2)"));
    // A group's own name is no clash when it is renamed; blank names and unknown ids are refused.
    EXPECT_EQ(t.tabs.rename_group(*a, QStringLiteral("STRASSE")), QStringLiteral("STRASSE"));
    EXPECT_EQ(t.tabs.rename_group(*a, QStringLiteral("GRUPO")), QStringLiteral("GRUPO (3)"));
    EXPECT_FALSE(t.tabs.rename_group(*a, QStringLiteral("   ")));
    EXPECT_FALSE(t.tabs.rename_group(QStringLiteral("nope"), QStringLiteral("x")));
}

TEST(GroupedDiagramTabs, GroupsArePlacedWhereThePartsSay)
{
    Tabs t(4);
    QSignalSpy changed(&t.tabs, &GroupedDiagramTabs::organization_changed);
    QSignalSpy active(&t.tabs, &GroupedDiagramTabs::active_diagram_changed);
    const auto g = t.tabs.create_group_with_widget(t.page("T2"), QString());
    ASSERT_TRUE(g);
    EXPECT_TRUE(g->startsWith(QLatin1String("diagram-group-")));
    EXPECT_EQ(g->size(), 14 + 32);
    EXPECT_EQ(t.tabs.tabBar()->tabData(2).toString(), QStringLiteral("group:") + *g);
    EXPECT_EQ(t.tabs.tabBar()->tabText(2), QStringLiteral("Grupo"));
    EXPECT_EQ(t.tabs.tabBar()->currentIndex(), 2);
    EXPECT_EQ(changed.count(), 1);
    ASSERT_GE(active.count(), 1);

    // Refusals change and report nothing.
    auto* map = new QLabel;
    map->setProperty(DIAGRAM_TAB_KEY_PROPERTY, QString::fromLatin1(MAP_TAB_KEY));
    t.tabs.addTab(map, QStringLiteral("Map"));
    QLabel stranger;
    EXPECT_FALSE(t.tabs.create_group_with_widget(map, QStringLiteral("x")));
    EXPECT_FALSE(t.tabs.create_group_with_widget(&stranger, QStringLiteral("x")));
    EXPECT_EQ(t.tabs.create_group_with_widget(t.page("T0"), QStringLiteral("x"), *g), *g);
    EXPECT_FALSE(t.tabs.move_widget_to_group(map, *g));
    EXPECT_FALSE(t.tabs.move_widget_to_group(t.page("T0"), QStringLiteral("nope")));
    EXPECT_FALSE(t.tabs.ungroup_widget(t.page("T0")));
    EXPECT_EQ(changed.count(), 1);

    // Moving into a group: appended without an index, first with a negative one.
    t.tabs.move_widget_to_group(t.page("T0"), *g);
    t.tabs.move_widget_to_group(t.page("T3"), *g, -3);
    EXPECT_EQ(t.children(*g), (QStringList{"T3", "T2", "T0"}));
    EXPECT_EQ(t.tabs.currentWidget(), t.page("T3"));
    // Inside one group: no index moves to the end; the shown page follows the bar.
    t.tabs.move_widget_to_group(t.page("T3"), *g);
    EXPECT_EQ(t.children(*g), (QStringList{"T2", "T0", "T3"}));
    DiagramTabGroupPage* page = t.tabs.group_page(*g);
    EXPECT_EQ(page->stack->currentIndex(), page->tab_bar->currentIndex());
    EXPECT_EQ(t.tabs.currentWidget(), t.page("T3"));

    // Ungrouping without an index puts the page right after its group.
    t.tabs.ungroup_widget(t.page("T0"));
    EXPECT_EQ(t.top_row(), (QStringList{"T1", "Grupo", "T0", "map"}));
    // Dissolving returns the children at the group's place in their order.
    const int before = changed.count();
    EXPECT_TRUE(t.tabs.dissolve_group(*g));
    EXPECT_FALSE(t.tabs.dissolve_group(*g));
    EXPECT_EQ(changed.count(), before + 1);
    EXPECT_EQ(t.top_row(), (QStringList{"T1", "T2", "T3", "T0", "map"}));
}

TEST(GroupedDiagramTabs, UngroupingAtAnIndexCountsTheRowBeforeTheMove)
{
    // X, G, Y, Z with G holding only p.
    for (const auto& [index, expected] : std::vector<std::pair<int, QStringList>>{
             {3, {"X", "Y", "p", "Z"}}, {1, {"X", "p", "Y", "Z"}}, {0, {"p", "X", "Y", "Z"}}}) {
        Tabs t(0);
        t.add("X");
        t.add("p");
        t.add("Y");
        t.add("Z");
        t.tabs.create_group_with_widget(t.page("p"), QStringLiteral("G"));
        ASSERT_EQ(t.top_row(), (QStringList{"X", "G", "Y", "Z"}));
        t.tabs.ungroup_widget(t.page("p"), index);
        EXPECT_EQ(t.top_row(), expected) << index;
        EXPECT_TRUE(t.tabs.group_names().isEmpty());
    }
}

TEST(GroupedDiagramTabs, PlaceWidgetAfterItsSource)
{
    Tabs t(0);
    for (const char* key : {"w", "A", "s"}) t.add(QString::fromLatin1(key));
    t.tabs.place_widget_after(t.page("w"), t.page("s"));
    EXPECT_EQ(t.top_row(), (QStringList{"A", "s", "w"}));
    // A top-level copy joins its source's group right after it.
    const auto g = t.tabs.create_group_with_widget(t.page("A"), QStringLiteral("G"));
    t.tabs.move_widget_to_group(t.page("s"), *g);
    auto* copy = t.add(QStringLiteral("copy"));
    t.tabs.place_widget_after(copy, t.page("A"));
    EXPECT_EQ(t.children(*g), (QStringList{"A", "copy", "s"}));
    EXPECT_EQ(t.tabs.currentWidget(), copy);
    // Inside one group, from before the source.
    t.tabs.place_widget_after(copy, t.page("s"));
    EXPECT_EQ(t.children(*g), (QStringList{"A", "s", "copy"}));
}

TEST(GroupedDiagramTabs, OrganisationRecordRoundTripsAndBadPartsArePassedOver)
{
    Tabs t(5);
    const auto a = t.tabs.create_group_with_widget(t.page("T1"), QStringLiteral("A"));
    t.tabs.move_widget_to_group(t.page("T3"), *a);
    t.tabs.move_widget_to_group(t.page("T4"), *a);
    t.tabs.setCurrentWidget(t.page("T3"));
    const auto b = t.tabs.create_group_with_widget(t.page("T0"), QStringLiteral("B"));
    t.tabs.tabBar()->moveTab(0, 2);
    const Record state = t.tabs.organization_state();
    EXPECT_EQ(state["version"], 1);
    EXPECT_EQ(state["groups"][a->toStdString()]["activeChild"], "T3");

    QSignalSpy changed(&t.tabs, &GroupedDiagramTabs::organization_changed);
    t.tabs.apply_organization_state(state);
    EXPECT_EQ(t.tabs.organization_state(), state);
    EXPECT_EQ(changed.count(), 0);

    // Not a record: every group dissolves in place.
    t.tabs.apply_organization_state(Record("junk"));
    EXPECT_TRUE(t.tabs.group_names().isEmpty());
    EXPECT_EQ(t.tabs.count(), 5);

    // Missing children create no group; a child listed in two groups ends in the later one;
    // the same name twice gets a suffix.
    Record odd = Record::parse(R"({"version": "x", "groups": {
        "g-empty": {"name": "E", "children": ["nobody", "map"]},
        "g-1": {"name": "Same", "children": ["T0", "T0", "T1"], "activeChild": "T2"},
        "g-2": {"name": "same", "children": ["T1", 7]},
        "g-3": "not a record"},
      "topLevel": [{"kind": "group", "id": "g-2"}, {"kind": "tab", "id": ""}, {"kind": "tab", "id": "T4"}]})");
    t.tabs.apply_organization_state(odd);
    EXPECT_EQ(t.tabs.group_names(), (QStringList{"Same", "same (2)"}));
    EXPECT_EQ(t.children(QStringLiteral("g-1")), (QStringList{"T0"}));
    EXPECT_EQ(t.children(QStringLiteral("g-2")), (QStringList{"T1"}));
    EXPECT_EQ(t.tabs.tabBar()->tabData(0).toString(), QStringLiteral("group:g-2"));
    // The entry with an empty id is not kept, so it holds no position.
    EXPECT_EQ(t.tabs.tabBar()->tabData(1).toString(), QStringLiteral("tab:T4"));
    EXPECT_EQ(changed.count(), 0);
}

TEST(GroupedDiagramTabs, TopLevelOrderFollowsExistingTokensOnly)
{
    Tabs t(0);
    for (const char* key : {"C", "A", "B"}) t.add(QString::fromLatin1(key));
    t.tabs.apply_organization_state(Record::parse(
        R"({"topLevel": [{"kind": "tab", "id": "A"}, {"kind": "tab", "id": "X"}, {"kind": "tab", "id": "B"}]})"));
    EXPECT_EQ(t.top_row(), (QStringList{"A", "C", "B"}));
    Tabs u(0);
    for (const char* key : {"A", "B"}) u.add(QString::fromLatin1(key));
    u.tabs.apply_organization_state(Record::parse(
        R"({"topLevel": [{"kind": "tab", "id": "X"}, {"kind": "tab", "id": "Y"}, {"kind": "tab", "id": "A"}]})"));
    EXPECT_EQ(u.top_row(), (QStringList{"A", "B"}));
}

TEST(GroupedDiagramTabs, DropGeometry)
{
    Tabs t(2);
    const QTabBar* bar = t.tabs.tabBar();
    const QRect rect = bar->tabRect(0);
    EXPECT_EQ(GroupedDiagramTabs::_drop_insertion_index(bar, {rect.center().x(), rect.center().y()}), 0);
    EXPECT_EQ(GroupedDiagramTabs::_drop_insertion_index(bar, {rect.center().x() + 1, rect.center().y()}), 1);
    EXPECT_EQ(GroupedDiagramTabs::_drop_insertion_index(bar, {bar->width() - 1, rect.center().y()}), 2);
    const int margin = std::max(4, rect.width() / 5);
    EXPECT_TRUE(GroupedDiagramTabs::_drop_is_centered(bar, 0, {rect.left() + margin, 5}));
    EXPECT_FALSE(GroupedDiagramTabs::_drop_is_centered(bar, 0, {rect.left() + margin - 1, 5}));
    EXPECT_TRUE(GroupedDiagramTabs::_drop_is_centered(bar, 0, {rect.right() - margin, 5}));
    EXPECT_FALSE(GroupedDiagramTabs::_drop_is_centered(bar, 0, {rect.right() - margin + 1, 5}));
}

TEST(GroupedDiagramTabs, DropsReorderGroupAndUngroup)
{
    Tabs t(4);
    auto* master = static_cast<DiagramDragTabBar*>(t.tabs.tabBar());
    // T0 on the right half of T2: T1 T2 T0 T3.
    t.tabs._tab_drop_requested(QStringLiteral("tab:T0"), t.point_in(master, 2, 0.9), master);
    EXPECT_EQ(t.top_row(), (QStringList{"T1", "T2", "T0", "T3"}));
    // Dropped on itself: nothing moves, nothing is reported.
    QSignalSpy changed(&t.tabs, &GroupedDiagramTabs::organization_changed);
    t.tabs._tab_drop_requested(QStringLiteral("tab:T1"), t.point_in(master, 0, 0.9), master);
    EXPECT_EQ(changed.count(), 0);
    // Unknown kinds and keys do nothing.
    t.tabs._tab_drop_requested(QStringLiteral("tab:nobody"), t.point_in(master, 0, 0.5), master);
    t.tabs._tab_drop_requested(QStringLiteral("other:T1"), t.point_in(master, 0, 0.5), master);
    EXPECT_EQ(changed.count(), 0);

    // A diagram on the centre of a group tab joins the group's end.
    const auto g = t.tabs.create_group_with_widget(t.page("T3"), QStringLiteral("G"));
    const int group_top = t.top_row().indexOf(QStringLiteral("G"));
    t.tabs._tab_drop_requested(QStringLiteral("tab:T1"), t.point_in(master, group_top, 0.5), master);
    EXPECT_EQ(t.children(*g), (QStringList{"T3", "T1"}));
    // A child dropped on its own group's bar, on the left half of the first tab, moves first.
    DiagramDragTabBar* child_bar = t.tabs.group_page(*g)->tab_bar;
    t.tabs._tab_drop_requested(QStringLiteral("tab:T1"), t.point_in(child_bar, 0, 0.1), child_bar);
    EXPECT_EQ(t.children(*g), (QStringList{"T1", "T3"}));
    // A group tab dropped on a group bar changes nothing.
    t.tabs._tab_drop_requested(QStringLiteral("group:") + *g, t.point_in(child_bar, 0, 0.5), child_bar);
    EXPECT_EQ(t.children(*g), (QStringList{"T1", "T3"}));
    // A child dropped on the master bar's empty end leaves its group and stands last.
    t.tabs._tab_drop_requested(QStringLiteral("tab:T3"), {master->width() - 2, master->tabRect(0).center().y()},
                               master);
    EXPECT_EQ(t.top_row().last(), QStringLiteral("T3"));
    EXPECT_EQ(t.children(*g), (QStringList{"T1"}));
}

TEST(GroupedDiagramTabs, DropThatEmptiesTheSourceGroupKeepsItsBarAliveUntilLater)
{
    Tabs t(2);
    const auto g = t.tabs.create_group_with_widget(t.page("T1"), QStringLiteral("G"));
    QPointer<DiagramDragTabBar> source_bar = t.tabs.group_page(*g)->tab_bar;
    auto* master = static_cast<DiagramDragTabBar*>(t.tabs.tabBar());
    t.tabs._tab_drop_requested(QStringLiteral("tab:T1"), t.point_in(master, 0, 0.1), master);
    // The drop ran inside the source bar's drag: the bar must outlive the handler.
    EXPECT_TRUE(source_bar);
    drain_deferred_deletes();
    EXPECT_FALSE(source_bar);
    EXPECT_EQ(t.top_row(), (QStringList{"T1", "T0"}));
}

TEST(GroupedDiagramTabs, BarRequestsNamePagesAndGroups)
{
    Tabs t(3);
    t.tabs.setTabsClosable(true);
    const auto g = t.tabs.create_group_with_widget(t.page("T1"), QStringLiteral("G"));
    DiagramTabGroupPage* page = t.tabs.group_page(*g);
    EXPECT_TRUE(page->tab_bar->tabsClosable());
    QSignalSpy group_close(&t.tabs, &GroupedDiagramTabs::group_close_requested);
    QSignalSpy diagram_close(&t.tabs, &GroupedDiagramTabs::diagram_close_requested);
    QSignalSpy group_double(&t.tabs, &GroupedDiagramTabs::group_double_clicked);
    QSignalSpy diagram_double(&t.tabs, &GroupedDiagramTabs::diagram_double_clicked);
    Q_EMIT t.tabs.tabCloseRequested(1);
    ASSERT_EQ(group_close.count(), 1);
    EXPECT_EQ(group_close.at(0).at(0).toString(), *g);
    EXPECT_EQ(diagram_close.count(), 0);
    Q_EMIT page->tab_bar->tabCloseRequested(0);
    ASSERT_EQ(diagram_close.count(), 1);
    EXPECT_EQ(diagram_close.at(0).at(0).value<QWidget*>(), t.page("T1"));
    Q_EMIT t.tabs.tabBar()->tabBarDoubleClicked(1);
    Q_EMIT t.tabs.tabBar()->tabBarDoubleClicked(-1);
    Q_EMIT page->tab_bar->tabBarDoubleClicked(0);
    EXPECT_EQ(group_double.count(), 1);
    ASSERT_EQ(diagram_double.count(), 1);
    EXPECT_EQ(diagram_double.at(0).at(0).value<QWidget*>(), t.page("T1"));
}

TEST(GroupedDiagramTabs, AnAmpersandInANameIsShownAsItselfNotAsAMnemonic)
{
    Tabs t(2);
    t.tabs.setTabText(1, QStringLiteral("Peccerillo & Taylor"));
    EXPECT_EQ(t.tabs.tabText(1), "Peccerillo & Taylor");
    EXPECT_EQ(t.tabs.tabBar()->tabText(1), "Peccerillo && Taylor");
    // Moved into a group, the page keeps its name; the group's own name follows the same rule.
    const auto group = t.tabs.create_group_with_widget(t.page("T1"), QStringLiteral("Ríos & lagos"));
    ASSERT_TRUE(group);
    EXPECT_EQ(t.tabs.tabText(1), "Peccerillo & Taylor");
    EXPECT_EQ(t.tabs.group_page(*group)->tab_bar->tabText(0), "Peccerillo && Taylor");
    EXPECT_EQ(t.tabs.tabBar()->tabText(1), "Ríos && lagos");
}

// Text and icon set again as they are change nothing; any change still reaches the bar
// that shows the tab, in the top row or in a group, and a bar whose text was changed
// behind the tabs' back takes the text set again.
// A page put in another's place takes its tab as it stands, in the top row or in a group,
// on screen or not, and is given its state before it shows; nothing else moves.
TEST(GroupedDiagramTabs, APageReplacedTakesItsTabAsItStands)
{
    Tabs t(4);
    const auto group = t.tabs.create_group_with_widget(t.page("T2"), QStringLiteral("G"));
    ASSERT_TRUE(group);
    ASSERT_TRUE(t.tabs.move_widget_to_group(t.page("T3"), *group));
    t.tabs.setTabText(t.tabs.indexOf(t.page("T1")), QStringLiteral("Uno"));
    t.tabs.setTabTextColor(t.tabs.indexOf(t.page("T1")), QColor(Qt::blue));
    const struct {
        const char* key;
        bool current;
    } cases[] = {{"T1", true}, {"T1", false}, {"T2", false}, {"T3", true}};
    for (const auto& c : cases) {
        const QString key = QString::fromLatin1(c.key);
        SCOPED_TRACE(key.toStdString() + (c.current ? " on screen" : " hidden"));
        QWidget* old = t.page(key);
        t.tabs.setCurrentWidget(c.current ? old : t.page("T0"));
        const Record organization = t.tabs.organization_state();
        const QStringList row = t.top_row();
        const int index = t.tabs.indexOf(old);
        const QString text = t.tabs.tabText(index);
        QWidget* const current = t.tabs.currentWidget();
        int reported = 0;
        const QMetaObject::Connection watch =
            QObject::connect(&t.tabs, &GroupedDiagramTabs::active_diagram_changed, [&] { ++reported; });
        auto* fresh = new QLabel(QStringLiteral("fresh"));
        bool hidden_then = false;
        QSize size_then;
        ASSERT_TRUE(t.tabs.replace_widget(old, fresh, [&] {
            hidden_then = !fresh->isVisible();
            size_then = fresh->size();
        }));
        QObject::disconnect(watch);
        t.pages.push_back(fresh);
        EXPECT_TRUE(hidden_then);
        EXPECT_EQ(size_then, old->size());
        EXPECT_EQ(t.tabs.widget(index), fresh);
        EXPECT_EQ(t.tabs.indexOf(old), -1);
        EXPECT_EQ(old->parent(), nullptr);
        EXPECT_EQ(fresh->property(DIAGRAM_TAB_KEY_PROPERTY).toString(), key);
        EXPECT_EQ(t.tabs.tabText(index), text);
        EXPECT_EQ(t.tabs.count(), 4);
        EXPECT_EQ(t.tabs.currentWidget(), current == old ? fresh : current);
        EXPECT_EQ(fresh->isVisible(), c.current);
        EXPECT_EQ(t.tabs.organization_state(), organization);
        EXPECT_EQ(t.top_row(), row);
        EXPECT_EQ(t.tabs.group_id_for_widget(fresh), key == QLatin1String("T1") ? std::nullopt : group);
        EXPECT_EQ(reported, 0);
        EXPECT_EQ(t.tabs.tabBar()->count(), 3);
        delete old;
        t.pages.erase(std::find(t.pages.begin(), t.pages.end(), old));
    }
    // The tab keeps its colour, and closes the page it now holds.
    EXPECT_EQ(t.tabs.tabBar()->tabTextColor(1), QColor(Qt::blue));
    t.tabs.removeTab(t.tabs.indexOf(t.page("T1")));
    EXPECT_EQ(t.tabs.count(), 3);
    EXPECT_EQ(t.top_row(), (QStringList{QStringLiteral("T0"), QStringLiteral("G")}));
}

TEST(GroupedDiagramTabs, WhatATabShowsIsSetOnlyWhereItChanges)
{
    Tabs t(3);
    QPixmap pixmap(8, 8);
    pixmap.fill(Qt::blue);
    const QIcon icon(pixmap);
    const auto group = t.tabs.create_group_with_widget(t.page("T2"), QStringLiteral("G"));
    ASSERT_TRUE(group);
    QTabBar* const group_bar = t.tabs.group_page(*group)->tab_bar;
    for (const auto& [index, bar, at] : {std::tuple{1, static_cast<QTabBar*>(t.tabs.tabBar()), 1},
                                         std::tuple{2, group_bar, 0}}) {
        SCOPED_TRACE(index);
        for (int round = 0; round < 2; ++round) {
            t.tabs.setTabText(index, QStringLiteral("A & B"));
            EXPECT_EQ(bar->tabText(at), QStringLiteral("A && B"));
            t.tabs.setTabIcon(index, icon);
            EXPECT_EQ(bar->tabIcon(at).cacheKey(), icon.cacheKey());
        }
        t.tabs.setTabIcon(index, QIcon());
        EXPECT_TRUE(bar->tabIcon(at).isNull());
        t.tabs.setTabIcon(index, icon);
        EXPECT_EQ(bar->tabIcon(at).cacheKey(), icon.cacheKey());
        bar->setTabText(at, QStringLiteral("other"));
        t.tabs.setTabText(index, QStringLiteral("A & B"));
        EXPECT_EQ(bar->tabText(at), QStringLiteral("A && B"));
        EXPECT_EQ(t.tabs.tabText(index), QStringLiteral("A & B"));
    }
    // Out of its group the page brings back what it showed.
    t.tabs.ungroup_widget(t.page("T2"));
    const int top = t.tabs.tabBar()->count() - 1;
    EXPECT_EQ(t.tabs.tabBar()->tabText(top), QStringLiteral("A && B"));
    EXPECT_EQ(t.tabs.tabBar()->tabIcon(top).cacheKey(), icon.cacheKey());
}

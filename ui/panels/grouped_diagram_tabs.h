#pragma once
// The diagram tab widget of the main window: one tab per diagram page, with pages
// optionally gathered into named groups. Callers drive it like a plain tab widget
// over one flat list of pages ("page indexes"); the two-level arrangement of tabs on
// screen, its drag and drop and its stored organisation record live in here.

#include "core/record.h"

#include <QColor>
#include <QHash>
#include <QIcon>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTabBar>
#include <QTabWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QStackedWidget;

namespace varonite {

// MIME type under which a dragged tab's token travels between the bars of one widget.
inline constexpr char TAB_DRAG_MIME[] = "application/x-varonite-diagram-tab";
// Tab key of the map page, which never joins a group.
inline constexpr char MAP_TAB_KEY[] = "map";
// Dynamic property that carries a page's tab key.
inline constexpr char DIAGRAM_TAB_KEY_PROPERTY[] = "varoniteDiagramTabKey";

// The tab bar of both levels: it starts tab drags and reports drops; it moves no tab itself.
class DiagramDragTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit DiagramDragTabBar(const QString& scope, std::optional<QString> group_id = std::nullopt,
                               QWidget* parent = nullptr);

    const QString scope;  // "master" or "child"
    const std::optional<QString> group_id;

    static int startDragDistance();

Q_SIGNALS:
    void tab_drop_requested(const QString& token, const QPoint& position, varonite::DiagramDragTabBar* bar);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    friend class GroupedDiagramTabsTestAccess;
    int _pressed_index = -1;
    QPoint _press_position;
};

// The page of a group tab: the group's bar of child tabs above a stack of its pages.
class DiagramTabGroupPage : public QWidget {
    Q_OBJECT
public:
    explicit DiagramTabGroupPage(const QString& group_id, QWidget* parent = nullptr);

    const QString group_id;
    DiagramDragTabBar* tab_bar;
    QStackedWidget* stack;

    QWidget* current_widget() const;

Q_SIGNALS:
    void active_child_changed();

private:
    void _current_changed(int index);
};

class GroupedDiagramTabs : public QTabWidget {
    Q_OBJECT
public:
    explicit GroupedDiagramTabs(QWidget* parent = nullptr);

    // Tab-widget operations over page indexes: every diagram page, grouped or not, in
    // insertion order. tabBar() keeps its base meaning (top-level positions).
    int count() const;
    QWidget* widget(int index) const;
    int indexOf(const QWidget* widget) const;
    QWidget* currentWidget() const;
    int currentIndex() const;
    void setCurrentWidget(QWidget* widget);
    void setCurrentIndex(int index);
    QString tabText(int index) const;
    void setTabText(int index, const QString& text);
    void setTabIcon(int index, const QIcon& icon);
    void setTabToolTip(int index, const QString& text);
    // Text colour of a page's tab wherever it stands; an invalid colour gives the bar's own.
    void setTabTextColor(int index, const QColor& color);
    int addTab(QWidget* widget, const QString& label);
    int insertTab(int index, QWidget* widget, const QString& label);
    void removeTab(int index);
    void setTabsClosable(bool closable);
    // The window's older name for addTab.
    int add_diagram_widget(QWidget* page, const QString& label) { return addTab(page, label); }
    // Puts fresh where old stands (its page index, its group, its tab's text, icon and
    // colour, and whether it is the page on screen); old leaves the tabs and is not
    // deleted. No tab or organisation change is reported: the arrangement is the same.
    // while_hidden runs once fresh is in old's place, sized as old, and not shown yet.
    bool replace_widget(QWidget* old, QWidget* fresh, const std::function<void()>& while_hidden = {});
    // True while a stored organisation is being applied: pages move among the bars then.
    bool applying_organization() const { return _applying_organization; }

    // Groups.
    QStringList group_names() const;
    QString unique_group_name(const QString& requested, const std::optional<QString>& exclude_group_id = std::nullopt) const;
    bool can_group_widget(QWidget* widget) const;
    std::optional<QString> group_id_for_widget(QWidget* widget) const;
    std::optional<QString> create_group_with_widget(QWidget* widget, const QString& name,
                                                    const std::optional<QString>& group_id = std::nullopt);
    bool move_widget_to_group(QWidget* widget, const QString& group_id, std::optional<int> index = std::nullopt);
    bool ungroup_widget(QWidget* widget, std::optional<int> top_index = std::nullopt);
    bool dissolve_group(const QString& group_id);
    std::optional<QString> rename_group(const QString& group_id, const QString& requested);
    void place_widget_after(QWidget* widget, QWidget* source);

    // The organisation record: top-level order, groups, their children and shown page.
    Record organization_state() const;
    void set_organization_updates_enabled(bool enabled) { _organization_updates_enabled = enabled; }
    void apply_organization_state(const Record& state);

    // The page of a group, for tests and the window's menus; null when there is none.
    DiagramTabGroupPage* group_page(const QString& group_id) const;
    // Drop handling, reached by the bars; public so tests can drive it without a real drag.
    void _tab_drop_requested(const QString& token, const QPoint& position, DiagramDragTabBar* target_bar);
    static int _drop_insertion_index(const QTabBar* bar, const QPoint& position);
    static bool _drop_is_centered(const QTabBar* bar, int index, const QPoint& position);
    QString _widget_key(QWidget* widget) const;

Q_SIGNALS:
    void diagram_context_menu_requested(QWidget* page, const QPoint& global_position);
    void group_context_menu_requested(const QString& group_id, const QPoint& global_position);
    void diagram_close_requested(QWidget* page);
    void group_close_requested(const QString& group_id);
    void diagram_double_clicked(QWidget* page);
    void group_double_clicked(const QString& group_id);
    void organization_changed();
    void active_diagram_changed();

private:
    struct TabMetadata {
        QString label;
        QIcon icon;
        bool has_icon = false;
        QString tooltip;
        QColor text_color;
    };
    struct GroupRecord {
        QString group_id;
        QString name;
        DiagramTabGroupPage* page;
    };

    QWidget* _widget_for_key(const QString& key) const;
    GroupRecord* _group_for_widget(const QWidget* widget) const;
    // The bar that shows the page's tab and the tab's place on it (none for a page not shown).
    std::pair<QTabBar*, int> _bar_of(QWidget* page) const;
    GroupRecord* _group(const QString& group_id) const;
    int _direct_top_index(QWidget* widget) const;
    QString _token_for(QWidget* widget) const;

    void _insert_direct_widget(int top_index, QWidget* widget);
    void _add_widget_to_group(QWidget* widget, GroupRecord& group, int index);
    void _remove_widget_from_group(QWidget* widget, GroupRecord& group, bool remove_empty);
    void _remove_empty_group(const QString& group_id);
    void _notify_organization_changed();
    void _move_master_token(const QString& token, const QPoint& position);

    void _master_close_requested(int top_index);
    void _child_close_requested(QTabBar* bar, int index);
    void _master_context_menu(const QPoint& position);
    void _child_context_menu(QTabBar* bar, const QPoint& position);
    void _master_double_clicked(int index);
    void _child_double_clicked(QTabBar* bar, int index);

    DiagramDragTabBar* master_bar;
    QList<QWidget*> _pages;
    QHash<const QWidget*, TabMetadata> _metadata;
    std::vector<std::unique_ptr<GroupRecord>> _groups;
    bool _tabs_closable = false;
    bool _applying_organization = false;
    bool _organization_updates_enabled = true;
};

}  // namespace varonite

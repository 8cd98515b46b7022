#pragma once
// The diagram tab widget of the main window: one tab per diagram page, with pages
// optionally gathered into named groups.

#include <QString>
#include <QTabWidget>

class QPoint;

namespace varonite {

class GroupedDiagramTabs : public QTabWidget {
    Q_OBJECT
public:
    explicit GroupedDiagramTabs(QWidget* parent = nullptr);

    // Records the flag for the top-level bar and every group's bar.
    void setTabsClosable(bool closable);
    // Appends a page as a top-level tab and returns its position among all pages.
    int add_diagram_widget(QWidget* page, const QString& label);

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
    bool _tabs_closable = false;
    // Groups, drag and drop and the stored organisation are filled by the tab groups work.
};

}  // namespace varonite

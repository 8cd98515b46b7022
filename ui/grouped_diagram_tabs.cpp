/*
 * Turns the tab bar's index-based close and double-click signals into signals that carry the page
 * itself, so receivers need not track positions that shift as tabs come and go.
 */
#include "ui/grouped_diagram_tabs.h"

#include "ui/i18n.h"

#include <QTabBar>

namespace varonite {

GroupedDiagramTabs::GroupedDiagramTabs(QWidget* parent) : QTabWidget(parent)
{
    // Tab texts are diagram names: user data, never retranslated.
    mark_user_text(this);
    connect(this, &QTabWidget::currentChanged, this, [this](int) { Q_EMIT active_diagram_changed(); });
    connect(this, &QTabWidget::tabCloseRequested, this, [this](int index) {
        // A close click only asks: the tab stays until a receiver removes it. An index without a
        // page gives null and emits nothing.
        if (QWidget* page = widget(index)) Q_EMIT diagram_close_requested(page);
    });
    connect(this, &QTabWidget::tabBarDoubleClicked, this, [this](int index) {
        if (QWidget* page = widget(index)) Q_EMIT diagram_double_clicked(page);
    });
}

void GroupedDiagramTabs::setTabsClosable(bool closable)
{
    _tabs_closable = closable;
    QTabWidget::setTabsClosable(closable);
}

int GroupedDiagramTabs::add_diagram_widget(QWidget* page, const QString& label)
{
    return addTab(page, label);
}

}  // namespace varonite

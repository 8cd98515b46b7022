#include "ui/options_panel_layout.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariant>

#include <algorithm>

namespace varonite {

QHBoxLayout* create_diagram_content_layout(QWidget* view, QWidget* options_panel)
{
    fit_diagram_options_panel_width(options_panel);
    auto* layout = new QHBoxLayout();
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view, 1);
    layout->addWidget(options_panel, 0);
    return layout;
}

void fit_diagram_options_panel_width(QWidget* options_panel)
{
    auto* panel = qobject_cast<QScrollArea*>(options_panel);
    if (!panel) return;

    // Every fit starts from the width the page asked for, so widths never accumulate
    // and a panel shrinks back after a switch to shorter labels.
    const QVariant stored = panel->property(OPTIONS_PANEL_BASE_MINIMUM_WIDTH_PROPERTY);
    int base_minimum_width = 0;
    if (stored.isValid()) {
        base_minimum_width = stored.toInt();
    } else {
        base_minimum_width = panel->minimumWidth();
        panel->setProperty(OPTIONS_PANEL_BASE_MINIMUM_WIDTH_PROPERTY, base_minimum_width);
    }
    panel->setProperty(OPTIONS_PANEL_CONTENT_FIT_PROPERTY, true);

    // Each setter below relayouts even when the value does not change, and a fit runs
    // after every retranslation: only what differs is set, so a fit that changes
    // nothing costs no relayout.
    if (!panel->widgetResizable()) panel->setWidgetResizable(true);
    if (panel->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        panel->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (panel->sizeAdjustPolicy() != QAbstractScrollArea::AdjustToContents)
        panel->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);

    QWidget* content = panel->widget();
    if (!content) {
        panel->setMinimumWidth(base_minimum_width);
        panel->setMaximumWidth(QT_MAX_WIDGET_SIZE);
        return;
    }
    content->ensurePolished();
    if (QLayout* layout = content->layout()) {
        layout->invalidate();
        layout->activate();
    }
    const int content_width = std::max(content->sizeHint().width(), content->minimumSizeHint().width());
    // The scroll bar's width is reserved whether or not it shows now, so the panel
    // does not change width when the content grows taller than the window.
    const int reserved_width = content_width + 2 * panel->frameWidth()
                               + panel->verticalScrollBar()->sizeHint().width() + OPTIONS_PANEL_WIDTH_PADDING;
    const int fitted_width = std::max(base_minimum_width, reserved_width);
    if (panel->minimumWidth() != fitted_width || panel->maximumWidth() != fitted_width) {
        // Widening first keeps the minimum from ever exceeding the maximum.
        panel->setMaximumWidth(QT_MAX_WIDGET_SIZE);
        panel->setMinimumWidth(fitted_width);
        panel->setMaximumWidth(fitted_width);
    }
}

void refit_diagram_options_panels(QObject* root)
{
    if (!root) return;
    QList<QPointer<QScrollArea>> panels;
    if (auto* self = qobject_cast<QScrollArea*>(root)) panels.append(self);
    for (QScrollArea* child : root->findChildren<QScrollArea*>()) panels.append(child);
    for (const QPointer<QScrollArea>& panel : panels) {
        if (panel && panel->property(OPTIONS_PANEL_CONTENT_FIT_PROPERTY).toBool())
            fit_diagram_options_panel_width(panel);
    }
}

void refit_enclosing_options_panel(QObject* widget)
{
    for (QObject* current = widget ? widget->parent() : nullptr; current; current = current->parent()) {
        auto* panel = qobject_cast<QScrollArea*>(current);
        if (panel && panel->property(OPTIONS_PANEL_CONTENT_FIT_PROPERTY).toBool()) {
            fit_diagram_options_panel_width(panel);
            return;
        }
    }
}

void set_annotation_panel_active(QWidget* panel, bool active)
{
    panel->setEnabled(active);
    // A panel not yet shown or hidden on purpose would follow its parent: hide it now.
    if (panel->testAttribute(Qt::WA_WState_ExplicitShowHide) && panel->isHidden() == !active) return;
    panel->setVisible(active);
    refit_enclosing_options_panel(panel);
}

}  // namespace varonite

/*
 * Builds the legend panel's widget tree once, in the constructor, around a category view and
 * controls that the caller may supply or leave null.
 */
#include "ui/legend_schemes.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace varonite {

LegendSchemesPanel::LegendSchemesPanel(Project* project, QWidget* categories_view, QWidget* categories_controls,
                                       QWidget* parent)
    : QWidget(parent), _project(project)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QCheckBox(QStringLiteral("Aplicar esta leyenda solo a este diagrama"), this));
    layout->addWidget(new QLabel(QStringLiteral("Categorías de la leyenda activa:"), this));
    auto* row = new QHBoxLayout();
    // The view becomes this panel's child when the row joins the main layout below; from then on
    // the panel deletes it.
    if (categories_view) row->addWidget(categories_view, 1);
    auto* actions = new QWidget(this);
    actions->setObjectName(QStringLiteral("legendCategoryActions"));
    auto* actions_layout = new QVBoxLayout(actions);
    actions_layout->setContentsMargins(0, 0, 0, 0);
    actions_layout->setSpacing(4);
    if (categories_controls) actions_layout->addWidget(categories_controls);
    actions_layout->addWidget(new QPushButton(QStringLiteral("Eliminar entrada"), actions));
    // Takes the column's spare height, so the controls and button stay together at the top.
    actions_layout->addStretch(1);
    row->addWidget(actions);
    layout->addLayout(row, 1);
}

void LegendSchemesPanel::set_project(Project* project)
{
    // Held as a plain pointer and not deleted here.
    _project = project;
}

}  // namespace varonite

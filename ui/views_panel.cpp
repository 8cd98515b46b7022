/*
 * Lays out a row of buttons above a hint label and turns a click on the save button into
 * save_view_requested, leaving the saving to whoever is connected.
 */
#include "ui/views_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace varonite {

ViewsPanel::ViewsPanel(Project* project, QWidget* parent) : QWidget(parent), _project(project)
{
    auto* layout = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout();
    auto* save = new QPushButton(QStringLiteral("Guardar vista"), this);
    buttons->addWidget(save);
    buttons->addWidget(new QPushButton(QStringLiteral("Abrir vista"), this));
    buttons->addWidget(new QPushButton(QStringLiteral("Eliminar vista"), this));
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addWidget(new QLabel(QStringLiteral("Select a saved view to resolve its current samples."), this));
    layout->addStretch(1);
    connect(save, &QPushButton::clicked, this, [this] { Q_EMIT save_view_requested(); });
}

void ViewsPanel::set_project(Project* project)
{
    // Only the pointer is swapped: the panel does not own the project and never deletes it.
    _project = project;
}

}  // namespace varonite

#pragma once
// The legend-scheme catalogue and editor panel of the samples panel.

#include <QString>
#include <QVariant>
#include <QWidget>

namespace varonite {

class Project;

class LegendSchemesPanel : public QWidget {
    Q_OBJECT
public:
    // Lays out the category view (stretching) beside a column holding the given
    // controls above the panel's own "Eliminar entrada" button.
    LegendSchemesPanel(Project* project, QWidget* categories_view, QWidget* categories_controls = nullptr,
                       QWidget* parent = nullptr);

    void set_project(Project* project);

Q_SIGNALS:
    void legend_schemes_changed(const QString& change_type, const QString& scheme_id);
    // scheme_id: the scheme's id text, or a null QVariant when the legend follows the project.
    void legend_scope_changed(bool isolated, const QVariant& scheme_id);
    void legend_dirty_changed(bool dirty);

private:
    // The scheme row and the editor are filled by the legends and styling work.
    Project* _project;
};

}  // namespace varonite

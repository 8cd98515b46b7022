// Giving one sample a location picked on a hosted map page.

#include "app/main_window.h"

#include "core/project.h"
#include "ui/pages/diagram_page.h"
#include "ui/panels/grouped_diagram_tabs.h"
#include "ui/kit/kit_dialogs.h"
#include "ui/pages/map_page.h"
#include "ui/kit/ui_text.h"

#include <QCoreApplication>

#include <cmath>

namespace varonite {

void VaroniteMainWindow::host_map_widget(MapDiagramWidget* map)
{
    map_widget = map;
    if (!map) return;
    connect(map, &MapDiagramWidget::assign_selected_location_requested, this,
            &VaroniteMainWindow::begin_assign_selected_sample_location);
    connect(map, &MapDiagramWidget::location_assigned, this, &VaroniteMainWindow::assign_sample_location_from_map);
    _rebuild_diagram_tabs_from_instances();
}

void VaroniteMainWindow::begin_assign_selected_sample_location()
{
    auto* map = qobject_cast<MapDiagramWidget*>(map_widget);
    if (!map) return;
    QSet<QString> ids = _current_selection_ids();
    if (ids.isEmpty()) ids = _selected_ids_from_visible_table();
    if (ids.size() != 1) {
        show_kit_information(this, ui_text(QStringLiteral("Select exactly one sample before assigning a location on the map.")));
        return;
    }
    const QString sample_id = *ids.cbegin();
    selected_sample_ids = {sample_id};
    for (QWidget* page : _diagram_widgets())
        if (DiagramPage* diagram_page = DiagramPage::of(page)) diagram_page->set_selected_sample_ids(selected_sample_ids);
    map->set_selected_sample_ids(selected_sample_ids);
    diagram_tabs->setCurrentWidget(map);
    map->activate_location_assignment(sample_id);
}

void VaroniteMainWindow::assign_sample_location_from_map(const QString& sample_id, double latitude, double longitude)
{
    auto* map = qobject_cast<MapDiagramWidget*>(map_widget);
    if (!map) return;
    // A location outside the table's coordinate bounds could never be saved or edited
    // again; such a report is ignored like one for an unknown sample.
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || latitude < -90.0 || latitude > 90.0 ||
        longitude < -180.0 || longitude > 180.0)
        return;
    const std::vector<SamplePtr> found = project->find_samples_by_ids({sample_id});
    if (found.empty()) return;
    for (const SamplePtr& sample : found) {
        sample->latitude = latitude;
        sample->longitude = longitude;
        sample->coordinate_source = QStringLiteral("manual_map_pick");
    }
    project->invalidate_legend_caches();
    selected_sample_ids = {sample_id};
    // The map shows the new marker before the slower refreshes of the pages run.
    map->set_samples(project->all_samples());
    map->set_selected_sample_ids(selected_sample_ids);
    QCoreApplication::processEvents();
    refresh_table_columns();
    refresh_tas_samples();
    // The coordinates are saved with the project: the close question must not lose them.
    project_modified = true;
    update_window_title();
}

}  // namespace varonite

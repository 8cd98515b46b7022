/*
 * Hands a diagram page its data in one fixed order: project context first, then samples, group
 * styles and selection, so that the selection arrives when the page already has its samples.
 */
#include "ui/diagram_page.h"

#include "core/project.h"
#include "ui/resizable_diagram_view.h"

namespace varonite {

DiagramPage::~DiagramPage() = default;

DiagramPage* DiagramPage::of(QObject* widget)
{
    return qobject_cast<DiagramPage*>(widget);
}

void DiagramPage::set_legend_source(std::shared_ptr<const GroupStyleSource> source)
{
    if (ResizableDiagramGraphicsViewMixin* view = diagram_view()) view->group_style_source = std::move(source);
}

void DiagramPage::show_samples(const Project& project, std::vector<SamplePtr> samples, const QSet<QString>& selection,
                               const GroupStyleMap* group_styles)
{
    take_project_context(project);
    set_samples(std::move(samples));
    // A null map falls back to the project's own styles.
    set_group_styles(group_styles ? *group_styles : project.group_styles);
    set_selected_sample_ids(selection);
}

}  // namespace varonite

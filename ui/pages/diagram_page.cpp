#include "ui/pages/diagram_page.h"

#include "core/project.h"
#include "platform/memory_allocator.h"
#include "ui/views/empty_canvas_note.h"
#include "ui/views/render_when_shown.h"
#include "ui/views/resizable_diagram_view.h"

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
    // Samples, styles and selection arrive in three steps; the page draws once, after
    // the last of them, instead of once per step.
    const RenderWhenShown::Batch render_once;
    // A page's render and layers take a few hundred bytes a sample in large arrays:
    // heap marked for large pages now spares faulting them in a small page at a time.
    advise_large_pages_for_heap_growth(samples.size() * 512);
    // Before the samples, so the render they cause can say why it draws nothing; inside
    // the batch, so a note that closes and resizes the view adds no render of its own.
    long long project_samples = 0;
    for (const DatasetPtr& dataset : project.datasets)
        if (dataset) project_samples += static_cast<long long>(dataset->samples.size());
    EmptyCanvasNote::set_input_counts(diagram_view(), project_samples, static_cast<long long>(samples.size()));
    take_project_context(project);
    set_samples(std::move(samples));
    set_group_styles(group_styles ? *group_styles : project.group_styles);
    set_selected_sample_ids(selection);
}

}  // namespace varonite

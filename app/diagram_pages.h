#pragma once
// The window's per-page steps (samples, selection, signal wiring, the zoomable view)
// written once for every diagram family: `with_diagram_page` runs an operation on a page
// as its own family's page class.

#include "app/main_window.h"
#include "core/project.h"
#include "ui/afm_graphics_view.h"  // also the Piper and Stiff pages, built on it
#include "ui/custom_template_graphics_view.h"
#include "ui/generic_xy_graphics_view.h"
#include "ui/matrix_xy_graphics_view.h"
#include "ui/multielement_graphics_view.h"
#include "ui/pearce_graphics_view.h"
#include "ui/tas_graphics_view.h"

#include <QPointer>

#include <type_traits>

namespace varonite {

// Runs `operation(page as its family's class)`; false when the page is of no known family
// (a placeholder, the map).
template <class Operation>
bool with_diagram_page(QObject* page, Operation&& operation)
{
    if (auto* p = qobject_cast<TasDiagramWidget*>(page)) return operation(p), true;
    if (auto* p = qobject_cast<AfmDiagramWidget*>(page)) return operation(p), true;
    if (auto* p = qobject_cast<PearceDiagramWidget*>(page)) return operation(p), true;
    if (auto* p = qobject_cast<GenericXYDiagramWidget*>(page)) return operation(p), true;
    if (auto* p = qobject_cast<MultielementDiagramWidget*>(page)) return operation(p), true;
    if (auto* p = qobject_cast<CustomTemplateDiagramWidget*>(page)) return operation(p), true;
    if (auto* p = qobject_cast<MatrixXYDiagramWidget*>(page)) return operation(p), true;
    return false;
}

// Gives a page its samples, the group styles (the project's unless the page's legend
// gives others) and the selection; the generic XY page first takes the project's custom
// ratios, so one render lists them.
template <class Page>
void push_page_samples(Page* page, const Project& project, const std::vector<SamplePtr>& samples,
                       const QSet<QString>& selection, const GroupStyleMap* group_styles = nullptr)
{
    if constexpr (std::is_same_v<Page, GenericXYDiagramWidget>) page->custom_ratio_specs = project.custom_derived_variables;
    page->set_samples(samples);
    page->set_group_styles(group_styles ? *group_styles : project.group_styles);
    page->set_selected_sample_ids(selection);
}

// A page that classifies its samples by the whole legend it uses (the legend's own
// column, a View's per-sample overrides) takes that legend here, before its styles.
inline void set_page_legend_source(QObject* page, std::shared_ptr<const GroupStyleSource> source)
{
    with_diagram_page(page, [&source](auto* p) {
        if (p->view) p->view->group_style_source = std::move(source);
    });
}

// Connects the selection and polygon signals of a page to the window. The polygon
// source is the page's instance id, looked up when the signal arrives: a page is wired
// before it is bound.
template <class Page>
void wire_page_selection(VaroniteMainWindow* window, Page* page)
{
    auto* view = page->view;
    if (!view) return;
    using View = std::remove_pointer_t<decltype(view)>;
    QObject::connect(view, &ResizableDiagramGraphicsViewMixin::sample_clicked, window,
                     [window](const QString& id, bool toggle) { window->select_sample_from_tas(id, toggle); });
    QObject::connect(view, &ResizableDiagramGraphicsViewMixin::empty_left_clicked, window,
                     &VaroniteMainWindow::clear_selected_samples);
    QObject::connect(view, &ResizableDiagramGraphicsViewMixin::rubber_band_selected, window,
                     [window](const QSet<QString>& ids, int modifiers) {
                         window->select_samples_from_rubber_band(ids, modifiers);
                     });
    if constexpr (requires { &View::delete_selected_requested; })
        QObject::connect(view, &View::delete_selected_requested, window, &VaroniteMainWindow::delete_selected_samples);
    if constexpr (requires { &View::polygon_selected; }) {
        QPointer<QWidget> weak(page);
        QObject::connect(view, &View::polygon_selected, window, [window, weak](const std::optional<QString>& id) {
            window->select_polygon_annotation(id, window->widget_diagram_instance_ids.value(weak.data()));
        });
    }
    if constexpr (requires { &Page::add_polygon_started; }) {
        QPointer<QWidget> weak(page);
        QObject::connect(page, &Page::add_polygon_started, window, [window, weak] {
            window->start_add_polygon(window->widget_diagram_instance_ids.value(weak.data()));
        });
    }
    if constexpr (requires { &Page::annotation_selected; })
        QObject::connect(page, &Page::annotation_selected, window, &VaroniteMainWindow::select_generic_annotation);
    if constexpr (requires { &Page::annotation_creation_started; })
        QObject::connect(page, &Page::annotation_creation_started, window,
                         &VaroniteMainWindow::start_generic_annotation);
}

}  // namespace varonite

#pragma once
// The keys, double click and context menu of the views with the polygon, text and
// arrow tools, written once for all of them. A view derives from
// AnnotationToolView<ItsOwnClass> (a sample-diagram view) and SampleToolState; it has
// `finish_pending_polygon`, and either `_sample_at` (views whose samples are picked by
// their lines too) or the core's `_sample_point_at` for the sample under the pointer.
// A release ends the view's drags; views with drags of their own replace that.

#include "ui/views/annotation_view_selection.h"
#include "ui/kit/diagram_export_dialog.h"
#include "ui/views/diagram_tool_view.h"
#include "ui/views/field_label_drag.h"
#include "ui/views/sample_diagram_view.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPoint>
#include <QString>

#include <exception>
#include <optional>
#include <type_traits>

namespace varonite {

template <class View>
class AnnotationToolView : public SampleDiagramView {
public:
    using SampleDiagramView::SampleDiagramView;

    // Selects a text or arrow annotation (a selected polygon is let go first), or a
    // polygon (none: let go; a selected text or arrow is let go first); both redraw.
    void select_annotation(const QString& kind, const QString& annotation_id)
    {
        select_view_annotation(self(), kind, annotation_id);
    }
    void select_polygon(const std::optional<QString>& annotation_id) { select_view_polygon(self(), annotation_id); }
    // Removes the selected text or arrow, or else the selected polygon; false when nothing was removed.
    bool delete_selected_annotation() { return delete_view_selected_annotation(self()); }
    // Drops the placed polygon vertices and returns to the select tool.
    void cancel_pending_polygon() { cancel_view_pending_polygon(self()); }
    // Lets go of the selected polygon (and ends its drag); draws again when one was selected.
    void clear_polygon_selection() { clear_view_polygon_selection(self(), self()._polygon_drag_last); }
    // Lets go of the selected polygon and point annotation; draws again when any was selected.
    void clear_annotation_selection() override
    {
        if (drop_view_annotation_selection(self(), self()._polygon_drag_last)) self().redraw();
    }
    // Removes the selected polygon from the document; false when none was removed.
    bool delete_selected_polygon() { return delete_view_selected_polygon(self(), self()._polygon_drag_last); }

protected:
    // Ends a field-label drag (in views that host their labels' drags) and the
    // annotation and polygon drags; true when one was running.
    bool handle_host_release(QMouseEvent* event) override
    {
        if constexpr (std::is_base_of_v<FieldLabelDrag::Host, View>)
            return release_label_and_annotation_drags(self(), event->position().toPoint());
        else return self().end_annotation_drags();
    }

    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        if (finish_polygon_on_double_click(self(), event, &View::finish_pending_polygon)) return;
        ResizableDiagramGraphicsViewMixin::mouseDoubleClickEvent(event);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        if (handle_annotation_tool_key(self(), event)) return;
        ResizableDiagramGraphicsViewMixin::keyPressEvent(event);
    }

    void contextMenuEvent(QContextMenuEvent* event) override
    {
        show_annotation_context_menu(
            self(), event,
            [this](const QPoint& position) {
                if constexpr (requires { self()._sample_at(position); }) return self()._sample_at(position);
                else return self()._sample_point_at(position);
            },
            [this](const QPoint& position) { return self()._polygon_at(position); });
    }

private:
    View& self() { return static_cast<View&>(*this); }
};

}  // namespace varonite

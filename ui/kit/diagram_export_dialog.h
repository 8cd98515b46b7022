#pragma once
// The save step that every diagram page's exports share: ask for the file (starting
// in the Documents folder), add the format's extension when the typed name has none,
// write, and show a failure as a warning. A failed write leaves the page as it was.
// A long write shows a progress dialog with a Cancel; the window paints meanwhile.

#include <QRectF>
#include <QString>

#include <array>
#include <exception>
#include <functional>

class QProgressDialog;
class QWidget;

namespace varonite {

struct DiagramExportRequest {
    QString caption{};
    QString file_name{};  // suggested name, placed in the Documents folder
    QString filter{};
    QString extension{};  // ".svg", ".pdf": added when the typed name has no suffix
};

// The typed name, with the extension added when the user gave none.
QString with_default_extension(const QString& path, const QString& extension);

// The readable message of an engine error (its own message) or of any other exception.
QString exception_text(const std::exception& error);

// True when the file was written; false when the user cancelled (in the file dialog or
// during the write) or the write failed (the failure has then been shown). A cancelled
// or failed write leaves no file of its own and an earlier file as it was: the writers
// replace the target only once the file is complete.
bool run_diagram_export(QWidget* parent, const DiagramExportRequest& request,
                        const std::function<void(const QString&)>& write);

// Called with the progress dialog of an export at each of the writer's checkpoints
// (tests cancel there); while set, every checkpoint calls back, however soon.
std::function<void(QProgressDialog&)>& export_progress_hook();

// Export options of a family's writer set to what the view shows: the scene region,
// the viewport's size in pixels, and texts that follow the view scale.
template <class Options, class View>
Options shown_view_export(Options options, const View& view)
{
    const QRectF shown = view.current_scene_view_box();
    options.view_box = std::array<double, 4>{shown.x(), shown.y(), shown.width(), shown.height()};
    options.svg_width = static_cast<double>(view.viewport()->width());
    options.svg_height = static_cast<double>(view.viewport()->height());
    options.view_scale = view.current_view_scale();
    options.scale_text_for_view = true;
    return options;
}

}  // namespace varonite

/*
 * Lays a short centred explanation over a graphics view when a render has drawn no samples. The
 * counts come first: set_input_counts() attaches the note to the view and stores them, and
 * update_after_render() does nothing for a view without a note. The label is built at the first
 * empty render, then hidden or shown again by later ones. An event filter on the viewport centres
 * it again after each resize.
 */
#include "ui/empty_canvas_note.h"

#include "diagrams/render_primitives.h"
#include "ui/ui_text.h"

#include <QEvent>
#include <QGraphicsView>
#include <QLabel>

#include <algorithm>

namespace varonite {

namespace {

constexpr int kNoteMargin = 24;
constexpr int kNoteMaximumWidth = 420;

}  // namespace

// A point counts through a sample id or the exact kind "sample", while lines and polygons count
// when their kind merely contains that word, so a polygon of kind "sample_area" is enough to keep
// the note away.
bool rendered_draws_samples(const RenderedDiagram& rendered)
{
    const auto is_sample_point = [](const RenderPoint& point) {
        return !point.sample_id.isEmpty() || point.kind == QLatin1String("sample");
    };
    if (std::any_of(rendered.points.begin(), rendered.points.end(), is_sample_point)) return true;
    const auto is_sample_kind = [](const QString& kind) { return kind.contains(QLatin1String("sample")); };
    if (std::any_of(rendered.polylines.begin(), rendered.polylines.end(),
                    [&](const RenderPolyline& line) { return is_sample_kind(line.kind); }))
        return true;
    return std::any_of(rendered.polygons.begin(), rendered.polygons.end(),
                       [&](const RenderPolygon& polygon) { return is_sample_kind(polygon.kind); });
}

QString EmptyCanvasNote::reason_text(long long project_samples, long long page_samples)
{
    // The order matters, because an empty project also has an empty page: counts 0 and 0 ask for
    // an import, 12 and 0 blame filters, and 12 and 5 blame missing values.
    if (project_samples <= 0) return ui_text(QStringLiteral("No samples yet: import data to plot them here."));
    if (page_samples <= 0) return ui_text(QStringLiteral("Every sample is filtered out or hidden."));
    return ui_text(QStringLiteral("No sample can be plotted here: they lack the values this diagram needs, or are hidden or filtered out."));
}

EmptyCanvasNote::EmptyCanvasNote(QGraphicsView* view) : QObject(view), _view(view)
{
    setObjectName(QStringLiteral("emptyCanvasNote"));
    view->viewport()->installEventFilter(this);
}

EmptyCanvasNote* EmptyCanvasNote::of(QGraphicsView* view, bool create)
{
    if (!view) return nullptr;
    // Only direct children are searched, so a note belonging to a view nested inside this one is
    // not taken for its own.
    if (auto* note = view->findChild<EmptyCanvasNote*>(QString(), Qt::FindDirectChildrenOnly)) return note;
    return create ? new EmptyCanvasNote(view) : nullptr;
}

QLabel* EmptyCanvasNote::label_of(const QGraphicsView* view)
{
    auto* note = view ? view->findChild<EmptyCanvasNote*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    return note ? note->_label : nullptr;
}

void EmptyCanvasNote::set_input_counts(QGraphicsView* view, long long project_samples, long long page_samples)
{
    if (EmptyCanvasNote* note = of(view, true)) {
        note->_project_samples = project_samples;
        note->_page_samples = page_samples;
    }
}

void EmptyCanvasNote::update_after_render(QGraphicsView* view, const RenderedDiagram& rendered)
{
    EmptyCanvasNote* note = of(view, false);
    if (!note || note->_project_samples < 0) return;
    const bool empty = !rendered_draws_samples(rendered);
    if (!empty) {
        if (note->_label) note->_label->hide();
        return;
    }
    if (!note->_label) {
        note->_label = new QLabel(view->viewport());
        note->_label->setObjectName(QStringLiteral("emptyCanvasNoteLabel"));
        note->_label->setAlignment(Qt::AlignCenter);
        note->_label->setWordWrap(true);
        // The label covers part of the viewport, and without this it would take the clicks and
        // drags meant for the diagram.
        note->_label->setAttribute(Qt::WA_TransparentForMouseEvents);
        note->_label->setStyleSheet(QStringLiteral(
            "QLabel { color: #374151; background-color: rgba(255, 255, 255, 225); border: 1px solid #d1d5db; "
            "border-radius: 4px; padding: 8px 12px; }"));
    }
    note->_label->setText(reason_text(note->_project_samples, note->_page_samples));
    // Placing follows setText() because the height depends on how the new text wraps.
    note->_place();
    note->_label->show();
}

void EmptyCanvasNote::_place()
{
    if (!_label) return;
    const QRect area = _view->viewport()->rect();
    // A viewport 300 wide gives 300 - 48 = 252, one 1000 wide gives the maximum of 420, and one
    // narrower than both margins gives 0 instead of a negative width.
    const int width = std::max(0, std::min(kNoteMaximumWidth, area.width() - 2 * kNoteMargin));
    const int height = _label->heightForWidth(width) > 0 ? _label->heightForWidth(width) : _label->sizeHint().height();
    _label->setGeometry(area.center().x() - width / 2, area.center().y() - height / 2, width, height);
}

bool EmptyCanvasNote::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _view->viewport() && event->type() == QEvent::Resize) _place();
    // Returning false lets the viewport handle the resize itself as well.
    return false;
}

}  // namespace varonite

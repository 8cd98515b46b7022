#include "ui/views/empty_canvas_note.h"

#include "diagrams/render_primitives.h"
#include "ui/views/resizable_diagram_view.h"
#include "ui/kit/ui_text.h"

#include <QEvent>
#include <QGraphicsView>
#include <QLabel>
#include <QTimer>

#include <algorithm>

namespace varonite {

QString EmptyCanvasNote::reason_text(long long project_samples, long long page_samples)
{
    if (project_samples <= 0) return ui_text(QStringLiteral("No samples yet: import data to plot them here."));
    if (page_samples <= 0) return ui_text(QStringLiteral("Every sample is filtered out or hidden."));
    return ui_text(QStringLiteral("No sample can be plotted here: they lack the values this diagram needs, or are hidden or filtered out."));
}

EmptyCanvasNote::EmptyCanvasNote(QGraphicsView* view) : QObject(view), _view(view)
{
    setObjectName(QStringLiteral("emptyCanvasNote"));
    view->installEventFilter(this);
}

EmptyCanvasNote* EmptyCanvasNote::of(QGraphicsView* view, bool create)
{
    if (!view) return nullptr;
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
    EmptyCanvasNote* note = of(view, true);
    if (!note) return;
    const bool had_no_samples = note->_page_samples <= 0;
    note->_project_samples = project_samples;
    note->_page_samples = page_samples;
    // Samples come to a page that had none: the note goes now, before the render they
    // cause, so the page is drawn once at the size it keeps instead of once above the
    // strip and again when the strip closes. A render that still draws nothing shows it
    // again. A note about samples the page cannot plot stays until a render says more.
    if (had_no_samples && page_samples > 0 && note->_label && !note->_label->isHidden()) {
        note->_label->hide();
        if (auto* diagram_view = qobject_cast<ResizableDiagramGraphicsViewMixin*>(view))
            diagram_view->set_top_note_margin(0);
    }
}

void EmptyCanvasNote::update_after_render(QGraphicsView* view, const RenderedDiagram& rendered)
{
    EmptyCanvasNote* note = of(view, false);
    if (!note || note->_project_samples < 0) return;
    const bool empty = !rendered.draws_samples();
    if (!empty) {
        if (note->_label && !note->_label->isHidden()) {
            note->_label->hide();
            note->_reserve_strip_later();
        }
        return;
    }
    if (!note->_label) {
        note->_label = new QLabel(view);
        note->_label->setObjectName(QStringLiteral("emptyCanvasNoteLabel"));
        note->_label->setAlignment(Qt::AlignCenter);
        note->_label->setWordWrap(true);
        note->_label->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Opaque, in its own strip: no part of the diagram shows through or under it.
        note->_label->setStyleSheet(QStringLiteral(
            "QLabel { color: #374151; background-color: #f3f4f6; border-bottom: 1px solid #d1d5db; "
            "padding: 4px 8px; }"));
    }
    note->_label->setText(reason_text(note->_project_samples, note->_page_samples));
    note->_place();
    note->_label->show();
    note->_reserve_strip_later();
}

void EmptyCanvasNote::_place()
{
    if (!_label) return;
    const int frame = _view->frameWidth();
    const int width = std::max(0, _view->width() - 2 * frame);
    const int height = _label->heightForWidth(width) > 0 ? _label->heightForWidth(width) : _label->sizeHint().height();
    _label->setGeometry(frame, frame, width, height);
}

void EmptyCanvasNote::_reserve_strip_later()
{
    // The margin resizes the viewport, which fits the canvas again: never inside the
    // render that decided the note.
    QTimer::singleShot(0, this, [this] {
        auto* view = qobject_cast<ResizableDiagramGraphicsViewMixin*>(_view);
        if (!view) return;
        const bool shown = _label && !_label->isHidden();
        view->set_top_note_margin(shown ? _label->height() : 0);
    });
}

bool EmptyCanvasNote::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _view && event->type() == QEvent::Resize && _label && !_label->isHidden()) {
        _place();
        _reserve_strip_later();
    }
    return false;
}

}  // namespace varonite

#pragma once
// The short centred note a diagram view shows over its canvas when it draws no sample:
// why the frame is empty (no samples yet, every sample filtered out or hidden, or none
// with the values the diagram needs), in the interface language. It sits in a strip
// above the viewport, so it covers no part of the diagram, and is not in the scene, so
// it never reaches an export.

#include <QObject>
#include <QString>

class QEvent;
class QLabel;
class QGraphicsView;

namespace varonite {

struct RenderedDiagram;

class EmptyCanvasNote : public QObject {
    Q_OBJECT
public:
    // Why a page with these inputs draws nothing: the project's sample count and the
    // count handed to the page (after filters and hiding).
    static QString reason_text(long long project_samples, long long page_samples);

    // What the page was given; until a view is told, it shows no note.
    static void set_input_counts(QGraphicsView* view, long long project_samples, long long page_samples);
    // After a render: shows the note when the record draws no sample, hides it otherwise.
    static void update_after_render(QGraphicsView* view, const RenderedDiagram& rendered);

    // The view's note label, or none while it never needed one.
    static QLabel* label_of(const QGraphicsView* view);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit EmptyCanvasNote(QGraphicsView* view);
    static EmptyCanvasNote* of(QGraphicsView* view, bool create);
    void _place();
    // Sets the strip above the viewport to the shown note's height, after the current
    // render and fit have finished.
    void _reserve_strip_later();

    QGraphicsView* _view;
    QLabel* _label = nullptr;
    long long _project_samples = -1;
    long long _page_samples = -1;
};

}  // namespace varonite

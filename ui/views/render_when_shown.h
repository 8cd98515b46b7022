#pragma once
// Renders a widget's picture only while it can be seen. A view whose page sits in a
// hidden tab records that its samples, styles, legend or selection changed and renders
// once when it is shown again, so a change touches only the pages on screen.
//
// Hidden means: its window is on screen and a widget between it and that window is
// hidden. In a window not shown yet every page renders at once, exactly as before.

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class QEvent;
class QWidget;

namespace varonite {

class RenderWhenShown : public QObject {
public:
    // While one lives, a widget on screen records its renders as a hidden one does, and
    // renders once when the outermost batch ends: a page being added takes its stored
    // state, legend, samples, size and selection one step at a time, and each step
    // would otherwise draw it again. What the widget's page shows from the picture
    // follows the render, as after a recorded render of a hidden page.
    class Batch {
    public:
        Batch();
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
    };

    // Gives the widget its gate (a child object); `render` redraws the widget and runs
    // when a recorded change meets a show.
    static RenderWhenShown* attach(QWidget* widget, std::function<void()> render);
    // The widget's gate, or none.
    static RenderWhenShown* of(const QWidget* widget);

    // True when the caller renders now; false when the widget is hidden: the render
    // is recorded and runs once when the widget or the hidden ancestor shows.
    bool may_render_now();
    bool pending() const { return _pending; }
    // Runs a recorded render now (a caller that needs the picture of a hidden widget).
    void flush();
    // Runs after each recorded render: what the widget's page shows from the picture
    // (an omission note) follows it as it would have followed an eager render.
    void after_recorded_render(std::function<void()> callback);

    // Renders run (not recorded) since the program started, over every widget.
    static long long render_count();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    RenderWhenShown(QWidget* widget, std::function<void()> render);
    QWidget* _hidden_ancestor() const;
    void _watch(QWidget* ancestor);

    QWidget* _widget;
    std::function<void()> _render;
    std::vector<std::function<void()>> _after_render;
    bool _pending = false;
    bool _batched = false;
    bool _flushing = false;
    bool _flush_posted = false;
    QPointer<QWidget> _watched;
};

}  // namespace varonite

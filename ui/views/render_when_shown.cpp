#include "ui/views/render_when_shown.h"

#include <QEvent>
#include <QVariant>
#include <QWidget>

#include <atomic>
#include <vector>
#include <utility>

namespace varonite {

namespace {

std::atomic<long long> g_render_count{0};
constexpr char kGateProperty[] = "varoniteRenderWhenShown";
// Batches are opened and closed on the interface thread only.
int g_batch_depth = 0;
std::vector<QPointer<RenderWhenShown>>& batched_gates()
{
    static std::vector<QPointer<RenderWhenShown>> gates;
    return gates;
}

}  // namespace

RenderWhenShown::RenderWhenShown(QWidget* widget, std::function<void()> render)
    : QObject(widget), _widget(widget), _render(std::move(render))
{
    _widget->installEventFilter(this);
}

RenderWhenShown* RenderWhenShown::attach(QWidget* widget, std::function<void()> render)
{
    auto* gate = new RenderWhenShown(widget, std::move(render));
    widget->setProperty(kGateProperty, QVariant::fromValue(static_cast<QObject*>(gate)));
    return gate;
}

RenderWhenShown* RenderWhenShown::of(const QWidget* widget)
{
    // Only ever set by attach, to a child of the widget that lives as long as it does.
    return static_cast<RenderWhenShown*>(widget->property(kGateProperty).value<QObject*>());
}

long long RenderWhenShown::render_count() { return g_render_count.load(); }

QWidget* RenderWhenShown::_hidden_ancestor() const
{
    for (QWidget* current = _widget; current && !current->isWindow(); current = current->parentWidget())
        if (current->isHidden()) return current;
    return nullptr;
}

void RenderWhenShown::_watch(QWidget* ancestor)
{
    if (_watched == ancestor) return;
    if (_watched && _watched != _widget) _watched->removeEventFilter(this);
    _watched = ancestor;
    if (ancestor != _widget) ancestor->installEventFilter(this);
}

bool RenderWhenShown::may_render_now()
{
    // Only inside a window on screen: a window still being built (or one never shown,
    // as in a test) draws every page as before.
    const QWidget* window = _widget->window();
    if (!_flushing && window != _widget && window->isVisible()) {
        if (QWidget* hidden = _hidden_ancestor()) {
            _pending = true;
            _watch(hidden);
            return false;
        }
    }
    // Inside a batch even a page still being built (its own window, not on screen
    // yet) waits for the batch's end, by when it has its place.
    if (!_flushing && g_batch_depth > 0) {
        _pending = true;
        if (!_batched) {
            _batched = true;
            batched_gates().emplace_back(this);
        }
        return false;
    }
    _pending = false;
    ++g_render_count;
    return true;
}

RenderWhenShown::Batch::Batch() { ++g_batch_depth; }

RenderWhenShown::Batch::~Batch()
{
    if (--g_batch_depth > 0) return;
    // A render may open a batch of its own or record another gate: take the list first.
    std::vector<QPointer<RenderWhenShown>> gates;
    gates.swap(batched_gates());
    for (const QPointer<RenderWhenShown>& gate : gates) {
        if (!gate) continue;
        gate->_batched = false;
        if (!gate->_pending) continue;
        // A widget in a hidden tab of a window on screen renders when it shows, as
        // any hidden widget does; everything else renders now.
        const QWidget* window = gate->_widget->window();
        QWidget* hidden = window != gate->_widget && window->isVisible() ? gate->_hidden_ancestor() : nullptr;
        if (hidden) gate->_watch(hidden);
        else gate->flush();
    }
}

void RenderWhenShown::flush()
{
    if (!_pending) return;
    _flushing = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{_flushing};
    _render();
    for (const std::function<void()>& callback : _after_render) callback();
}

void RenderWhenShown::after_recorded_render(std::function<void()> callback)
{
    _after_render.push_back(std::move(callback));
}

bool RenderWhenShown::eventFilter(QObject* watched, QEvent* event)
{
    // ShowToParent reaches the ancestor that was hidden (a tab's page) even while the
    // window itself is not on screen; Show reaches the widget when the window shows.
    const QEvent::Type type = event->type();
    if (_pending && !_flush_posted && (type == QEvent::ShowToParent || type == QEvent::Show)
        && (watched == _widget || watched == _watched.data())) {
        if (QWidget* hidden = _hidden_ancestor()) {
            _watch(hidden);  // another ancestor still hides it
        } else {
            // The render runs once what is being shown has had its say (the window hands
            // a page its selection as the page becomes current), and before the page
            // paints: a queued call goes before the low-priority paint request.
            _flush_posted = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    _flush_posted = false;
                    if (!_hidden_ancestor()) flush();
                },
                Qt::QueuedConnection);
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace varonite

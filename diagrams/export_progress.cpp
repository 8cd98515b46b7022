#include "diagrams/export_progress.h"

#include <utility>

namespace varonite {

namespace {

thread_local ExportWatch* current_watch = nullptr;

constexpr unsigned STEPS_PER_CLOCK_LOOK = EXPORT_STEPS_PER_CLOCK_LOOK;

}  // namespace

ExportWatch::ExportWatch(std::function<void()> tick, std::chrono::milliseconds interval)
    : _tick(std::move(tick)), _interval(interval), _last(std::chrono::steady_clock::now()), _outer(current_watch)
{
    current_watch = this;
}

ExportWatch::~ExportWatch() { current_watch = _outer; }

void ExportWatch::checkpoint(unsigned steps)
{
    _steps += steps;
    if (_steps < STEPS_PER_CLOCK_LOOK) return;
    _steps = 0;
    const auto now = std::chrono::steady_clock::now();
    if (now - _last < _interval) return;
    _last = now;
    // The tick lets the window handle its events, which may draw a page with the same
    // code the export runs: no checkpoint is taken meanwhile, so a cancel is never
    // thrown out of an event handler and ticks do not nest.
    struct Suspended {
        ExportWatch* watch;
        explicit Suspended(ExportWatch* w) : watch(w) { current_watch = nullptr; }
        ~Suspended() { current_watch = watch; }
    };
    {
        const Suspended suspended(this);
        // A throw (the cancel) leaves the watch in place again on its way out.
        _tick();
    }
    // Time spent in the tick does not count as export time.
    _last = std::chrono::steady_clock::now();
}

void export_checkpoint(unsigned steps)
{
    if (current_watch) current_watch->checkpoint(steps);
}

}  // namespace varonite

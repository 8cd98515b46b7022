#include "diagrams/export_progress.h"

#include <utility>

namespace varonite {

namespace {

thread_local ExportWatch* current_watch = nullptr;

// Steps between two looks at the clock: a step is one element written, far cheaper
// than reading the time.
constexpr unsigned STEPS_PER_CLOCK_LOOK = 64;

}  // namespace

ExportWatch::ExportWatch(std::function<void()> tick, std::chrono::milliseconds interval)
    : _tick(std::move(tick)), _interval(interval), _last(std::chrono::steady_clock::now()), _outer(current_watch)
{
    current_watch = this;
}

ExportWatch::~ExportWatch() { current_watch = _outer; }

void ExportWatch::checkpoint()
{
    if (++_steps < STEPS_PER_CLOCK_LOOK) return;
    _steps = 0;
    const auto now = std::chrono::steady_clock::now();
    if (now - _last < _interval) return;
    _last = now;
    // The tick may throw (a cancel): the clock is read again after it, so time spent in
    // it does not count as export time.
    _tick();
    _last = std::chrono::steady_clock::now();
}

void export_checkpoint()
{
    if (current_watch) current_watch->checkpoint();
}

}  // namespace varonite

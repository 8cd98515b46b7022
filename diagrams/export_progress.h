#pragma once
// A long export stays answerable. The writers call export_checkpoint() as they go; a
// runner that keeps an ExportWatch on its thread is called back from there every few
// milliseconds, to let the window paint and to stop the export when the user asked:
// its callback throws ExportCancelled, which unwinds the writer (an unfinished file's
// temporary is removed on the way, and the earlier file stays as it was).

#include <chrono>
#include <exception>
#include <functional>

namespace varonite {

// Thrown from a checkpoint when the export is to stop; no failure to show.
class ExportCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "export cancelled"; }
};

class ExportWatch {
public:
    // Installs `tick` for this thread until the watch ends; `interval` is the least time
    // between two calls (zero: at every checked step).
    ExportWatch(std::function<void()> tick, std::chrono::milliseconds interval);
    ~ExportWatch();
    ExportWatch(const ExportWatch&) = delete;
    ExportWatch& operator=(const ExportWatch&) = delete;

    void checkpoint(unsigned steps);

private:
    std::function<void()> _tick;
    std::chrono::milliseconds _interval;
    std::chrono::steady_clock::time_point _last;
    unsigned _steps = 0;
    ExportWatch* _outer = nullptr;
};

// Steps between two looks at the clock: a step is one element written, far cheaper
// than reading the time. Work the size of many elements (a megabyte compressed) counts
// as this many steps, so the clock is read after it.
inline constexpr unsigned EXPORT_STEPS_PER_CLOCK_LOOK = 64;

// Cheap where no watch is kept: one thread-local test.
void export_checkpoint(unsigned steps = 1);

}  // namespace varonite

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

    void checkpoint();

private:
    std::function<void()> _tick;
    std::chrono::milliseconds _interval;
    std::chrono::steady_clock::time_point _last;
    unsigned _steps = 0;
    ExportWatch* _outer = nullptr;
};

// Cheap where no watch is kept: one thread-local test.
void export_checkpoint();

}  // namespace varonite

#include "core/warm_pages.h"

#include "core/background_disposal.h"
#include "platform/memory_allocator.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <mutex>
#include <utility>
#include <vector>

namespace varonite {

namespace {

constexpr std::size_t kPage = 4096;
// How long pages let go of are kept for a step to come.
constexpr int kKeptForMs = 500;

std::size_t whole_pages(std::size_t bytes) { return (bytes + kPage - 1) & ~(kPage - 1); }

// Pages handed on must be givable back piece by piece: so they are where a block is a
// mapping of small pages of its own.
bool pages_hand_on()
{
#if defined(__linux__)
    return !large_pages_pay_off();
#else
    return false;
#endif
}

struct Run {
    char* first = nullptr;
    std::size_t bytes = 0;
};

// Runs given back on the disposer's thread: unmapping hundreds of megabytes takes a
// while, and the interface thread has better things to do.
struct Released {
    std::vector<Run> runs;
    Released() = default;
    explicit Released(std::vector<Run> taken) : runs(std::move(taken)) {}
    Released(Released&& other) noexcept : runs(std::exchange(other.runs, {})) {}
    Released(const Released&) = delete;
    Released& operator=(const Released&) = delete;
    Released& operator=(Released&&) = delete;
    ~Released()
    {
        for (const Run& run : runs) release_pool_block(run.first, run.bytes);
    }
};

struct Kept {
    std::mutex mutex;
    std::vector<Run> runs;
    bool release_asked = false;
};

Kept& kept()
{
    static Kept* const state = new Kept;  // outlives every paint, the disposer included
    return *state;
}

}  // namespace

void* take_pool_block(std::size_t bytes)
{
    if (pages_hand_on() && bytes > 0) {
        const std::size_t wanted = whole_pages(bytes);
        Kept& state = kept();
        const std::lock_guard lock(state.mutex);
        for (Run& run : state.runs) {
            if (run.bytes < wanted) continue;
            char* const block = run.first;
            run.first += wanted;
            run.bytes -= wanted;
            return block;
        }
    }
    return allocate_pool_block(bytes);
}

void keep_pool_block(void* block, std::size_t bytes)
{
    if (!block) return;
    QCoreApplication* const application = QCoreApplication::instance();
    if (!pages_hand_on() || !application) {
        release_pool_block(block, bytes);
        return;
    }
    Kept& state = kept();
    bool ask = false;
    {
        const std::lock_guard lock(state.mutex);
        state.runs.push_back({static_cast<char*>(block), whole_pages(bytes)});
        ask = !std::exchange(state.release_asked, true);
    }
    // A render lets go of its room before the window has placed what it drew, and the
    // paint that takes the room comes a few turns of the loop later: what no step took
    // is given back a little after, in any case once that paint is over.
    if (!ask) return;
    const auto give_back_later = [application] {
        QTimer::singleShot(kKeptForMs, application, [] { release_kept_pool_blocks(); });
    };
    // A timer is started on the loop's own thread (a render may run on another).
    if (QThread::currentThread() == application->thread()) give_back_later();
    else QMetaObject::invokeMethod(application, give_back_later, Qt::QueuedConnection);
}

std::size_t kept_pool_bytes()
{
    Kept& state = kept();
    const std::lock_guard lock(state.mutex);
    std::size_t bytes = 0;
    for (const Run& run : state.runs) bytes += run.bytes;
    return bytes;
}

void release_kept_pool_blocks()
{
    std::vector<Run> runs;
    {
        Kept& state = kept();
        const std::lock_guard lock(state.mutex);
        runs.swap(state.runs);
        state.release_asked = false;
    }
    std::erase_if(runs, [](const Run& run) { return run.bytes == 0; });
    if (!runs.empty()) dispose_in_background(Released(std::move(runs)));
}

}  // namespace varonite

#include "core/background_disposal.h"

#include <QCoreApplication>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace varonite {

struct BackgroundDisposer::State {
    mutable std::mutex lock;
    std::condition_variable work_ready;
    std::condition_variable work_done;
    std::deque<std::shared_ptr<const void>> queue;
    // Handed over and dropped so far: drain waits for the second to reach the first.
    std::uint64_t handed = 0;
    std::uint64_t dropped = 0;
    bool stopping = false;
    bool stopped = false;
    std::thread worker;

    void run()
    {
        std::unique_lock<std::mutex> guard(lock);
        for (;;) {
            work_ready.wait(guard, [this] { return stopping || !queue.empty(); });
            if (queue.empty()) return;  // stopping, and nothing left to drop
            std::shared_ptr<const void> reference = std::move(queue.front());
            queue.pop_front();
            guard.unlock();
            // The destruction itself runs without the lock, so handing over never waits
            // for it.
            reference.reset();
            guard.lock();
            ++dropped;
            work_done.notify_all();
        }
    }
};

BackgroundDisposer::BackgroundDisposer() : _state(std::make_unique<State>()) {}

BackgroundDisposer::~BackgroundDisposer() { shutdown(); }

void BackgroundDisposer::dispose(std::shared_ptr<const void> reference)
{
    if (!reference) return;
    State& state = *_state;
    {
        std::unique_lock<std::mutex> guard(state.lock);
        if (!state.stopped && !state.worker.joinable()) {
            try {
                state.worker = std::thread([&state] { state.run(); });
            } catch (const std::system_error&) {
                // No thread to be had: the caller drops it, as it would have without us.
            }
        }
        if (!state.stopped && state.worker.joinable()) {
            state.queue.push_back(std::move(reference));
            ++state.handed;
            guard.unlock();
            state.work_ready.notify_one();
            return;
        }
    }
    reference.reset();
}

void BackgroundDisposer::drain()
{
    State& state = *_state;
    std::unique_lock<std::mutex> guard(state.lock);
    const std::uint64_t target = state.handed;
    state.work_done.wait(guard, [&] { return state.dropped >= target; });
}

void BackgroundDisposer::shutdown()
{
    State& state = *_state;
    std::thread worker;
    {
        const std::lock_guard<std::mutex> guard(state.lock);
        if (state.stopped) return;
        state.stopped = true;
        state.stopping = true;
        worker = std::move(state.worker);
    }
    state.work_ready.notify_all();
    // The worker drops the rest of the queue before it returns. A destructor that ran on
    // the worker and asked for the shutdown cannot wait for itself: the worker then ends
    // on its own once the queue is empty.
    if (!worker.joinable()) return;
    if (worker.get_id() == std::this_thread::get_id())
        worker.detach();
    else
        worker.join();
}

std::size_t BackgroundDisposer::pending() const
{
    const std::lock_guard<std::mutex> guard(_state->lock);
    return static_cast<std::size_t>(_state->handed - _state->dropped);
}

namespace {

// Shut down with the application object, so nothing is still being freed while Qt
// takes itself apart; a program without one shuts it down at exit.
void shut_down_program_disposer() { background_disposer().shutdown(); }

}  // namespace

BackgroundDisposer& background_disposer()
{
    static BackgroundDisposer disposer;
    static const bool hooked = [] {
        if (QCoreApplication::instance() != nullptr) qAddPostRoutine(shut_down_program_disposer);
        return true;
    }();
    (void)hooked;
    return disposer;
}

void drain_background_disposal() { background_disposer().drain(); }

}  // namespace varonite

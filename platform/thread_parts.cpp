#include "platform/thread_parts.h"

#include "platform/wide_registers.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

namespace varonite {

namespace {
thread_local bool t_side_by_side = false;
}  // namespace

bool running_side_by_side() { return t_side_by_side; }

SideBySide::SideBySide() : _was(std::exchange(t_side_by_side, true)) {}

SideBySide::~SideBySide() { t_side_by_side = _was; }

namespace {

// Threads kept for the parts of every call: starting a thread costs tens of
// microseconds, and a call cut in fifteen parts waited on the last of its threads to
// start for about half a millisecond. A call's parts are taken one at a time by its
// caller and by whichever kept threads are free, so a call from inside a part (or
// from two threads at once) never waits on a thread that is busy elsewhere: its caller
// runs whatever no kept thread has taken.
class PartThreads {
public:
    static PartThreads& kept()
    {
        // Never destroyed: the threads wait for work until the process ends.
        static PartThreads* const threads = new PartThreads;
        return *threads;
    }

    void run(std::size_t parts, const std::function<void(std::size_t)>& part)
    {
        Call call{part, parts};
        call.left.store(parts);
        {
            const std::lock_guard<std::mutex> lock(_lock);
            start_threads(parts - 1);
            _calls.push_back(&call);
        }
        _waiting.notify_all();
        run_part(call, 0);
        take_parts(call);
        {
            std::unique_lock<std::mutex> lock(call.lock);
            call.finished.wait(lock, [&] { return call.left.load() == 0; });
        }
        const std::lock_guard<std::mutex> lock(_lock);
        if (const auto at = std::find(_calls.begin(), _calls.end(), &call); at != _calls.end()) _calls.erase(at);
    }

private:
    struct Call {
        Call(const std::function<void(std::size_t)>& part_, std::size_t parts_) : part(part_), parts(parts_) {}
        const std::function<void(std::size_t)>& part;
        std::size_t parts;
        std::atomic<std::size_t> next{1};  // the first is the caller's own
        std::atomic<std::size_t> left{0};
        std::mutex lock;
        std::condition_variable finished;
    };

    // Runs the call's parts not yet taken, one at a time.
    static void take_parts(Call& call)
    {
        for (std::size_t index = call.next++; index < call.parts; index = call.next++) run_part(call, index);
    }

    static void run_part(Call& call, std::size_t index)
    {
        {
            const SideBySide marked;
            // What the thread ran before (a lookup in a hash of texts) may have left the
            // wide registers in use, which would slow every part after it.
            clear_wide_registers();
            call.part(index);
            clear_wide_registers();
        }
        // The caller may return as soon as the count reaches 0 under the call's lock:
        // the call is not touched after it.
        const std::lock_guard<std::mutex> lock(call.lock);
        if (--call.left == 0) call.finished.notify_all();
    }

    // Up to `wanted` threads, never more than the processors less the caller's, nor
    // fifteen; a thread the system refuses is done without. Under _lock.
    void start_threads(std::size_t wanted)
    {
        wanted = std::min<std::size_t>({wanted, std::max<std::size_t>(processor_count(), 2) - 1, 15});
        while (_started < wanted) {
            try {
                std::thread([this] { work(); }).detach();
            } catch (const std::system_error&) {
                return;
            }
            ++_started;
        }
    }

    void work()
    {
        std::unique_lock<std::mutex> lock(_lock);
        for (;;) {
            _waiting.wait(lock, [&] { return !_calls.empty(); });
            Call& call = *_calls.front();
            const std::size_t index = call.next++;
            if (index >= call.parts) {
                // Every part is taken: the call waits only on those running.
                _calls.pop_front();
                continue;
            }
            lock.unlock();
            run_part(call, index);
            lock.lock();
        }
    }

    std::mutex _lock;
    std::condition_variable _waiting;
    std::deque<Call*> _calls;
    std::size_t _started = 0;
};

}  // namespace

void run_parts_on_threads(std::size_t parts, const std::function<void(std::size_t)>& part)
{
    if (parts == 0) return;
    if (parts == 1) {
        clear_wide_registers();
        part(0);
        clear_wide_registers();
        return;
    }
    PartThreads::kept().run(parts, part);
}

std::size_t processor_count()
{
    // The processors this process is allowed (a machine's share given to a container
    // or by taskset), where the system says; otherwise all the machine has.
    static const std::size_t count = [] {
#if defined(__linux__)
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (::sched_getaffinity(0, sizeof(allowed), &allowed) == 0 && CPU_COUNT(&allowed) > 0)
            return static_cast<std::size_t>(CPU_COUNT(&allowed));
#endif
        return static_cast<std::size_t>(std::max(1u, std::thread::hardware_concurrency()));
    }();
    return count;
}

std::size_t stretches_for(std::size_t count, std::size_t smallest)
{
    const std::size_t cores = processor_count();
    return std::clamp<std::size_t>(count / std::max<std::size_t>(smallest, 1), 1, std::min<std::size_t>(cores, 16));
}

std::size_t balanced_stretches_for(std::size_t count, std::size_t smallest)
{
    const std::size_t cores = processor_count();
    if (cores < 2) return 1;
    return std::clamp<std::size_t>(count / std::max<std::size_t>(smallest, 1), 1, std::min<std::size_t>(4 * cores, 64));
}

void run_in_stretches(std::size_t count, std::size_t stretches,
                      const std::function<void(std::size_t stretch, std::size_t begin, std::size_t end)>& work)
{
    stretches = std::max<std::size_t>(stretches, 1);
    std::vector<std::exception_ptr> failures(stretches);
    run_parts_on_threads(stretches, [&](std::size_t stretch) {
        try {
            work(stretch, count * stretch / stretches, count * (stretch + 1) / stretches);
        } catch (...) {
            failures[stretch] = std::current_exception();
        }
    });
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
}

bool any_stretch(std::size_t count, std::size_t smallest, const std::function<bool(std::size_t begin, std::size_t end)>& found)
{
    if (count < 2 * smallest) return found(0, count);
    std::atomic<bool> any{false};
    run_in_stretches(count, stretches_for(count, smallest), [&](std::size_t, std::size_t begin, std::size_t end) {
        if (!any.load(std::memory_order_relaxed) && found(begin, end)) any.store(true, std::memory_order_relaxed);
    });
    return any.load();
}

}  // namespace varonite

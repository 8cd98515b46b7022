#include "platform/thread_parts.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace varonite {

void run_parts_on_threads(std::size_t parts, const std::function<void(std::size_t)>& part)
{
    if (parts == 0) return;
    std::vector<std::thread> threads;
    threads.reserve(parts - 1);
    for (std::size_t index = 1; index < parts; ++index) {
        try {
            threads.emplace_back(part, index);
        } catch (const std::system_error&) {
            part(index);
        }
    }
    part(0);
    for (std::thread& thread : threads) thread.join();
}

std::size_t processor_count()
{
    static const std::size_t count = std::max(1u, std::thread::hardware_concurrency());
    return count;
}

std::size_t stretches_for(std::size_t count, std::size_t smallest)
{
    const std::size_t cores = processor_count();
    return std::clamp<std::size_t>(count / std::max<std::size_t>(smallest, 1), 1, std::min<std::size_t>(cores, 16));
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

}  // namespace varonite

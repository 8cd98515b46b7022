#include "platform/thread_parts.h"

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

}  // namespace varonite

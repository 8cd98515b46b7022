// Parts run side by side on the threads kept for them: each part once, the first on
// the caller's thread, calls from inside a part and from several threads at once
// finishing without waiting on each other, and every part told it runs beside others.

#include "platform/thread_parts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace varonite;

TEST(ThreadParts, EachPartRunsOnceTheFirstOnTheCallersThread)
{
    for (const std::size_t parts : {std::size_t(1), std::size_t(2), std::size_t(7), std::size_t(40)}) {
        SCOPED_TRACE(parts);
        std::vector<std::atomic<int>> runs(parts);
        std::vector<char> beside(parts, 0);
        std::thread::id first;
        run_parts_on_threads(parts, [&](std::size_t k) {
            ++runs[k];
            beside[k] = running_side_by_side() ? 1 : 0;
            if (k == 0) first = std::this_thread::get_id();
        });
        EXPECT_EQ(first, std::this_thread::get_id());
        for (std::size_t k = 0; k < parts; ++k) {
            EXPECT_EQ(runs[k].load(), 1) << k;
            // One part alone runs beside nothing.
            EXPECT_EQ(beside[k], parts > 1 ? 1 : 0) << k;
        }
        EXPECT_FALSE(running_side_by_side());
    }
}

TEST(ThreadParts, CallsFromInsidePartsAndFromSeveralThreadsAllFinish)
{
    // Every kept thread busy with an outer part while each of those parts cuts its own
    // work again: a caller runs what no thread is free to take.
    constexpr std::size_t kOuter = 32, kInner = 16, kCallers = 4;
    std::atomic<long> total{0};
    const auto nested = [&] {
        run_parts_on_threads(kOuter, [&](std::size_t) {
            run_in_stretches(1000, kInner, [&](std::size_t, std::size_t begin, std::size_t end) {
                total += static_cast<long>(end - begin);
            });
        });
    };
    std::vector<std::thread> callers;
    for (std::size_t c = 1; c < kCallers; ++c) callers.emplace_back(nested);
    nested();
    for (std::thread& caller : callers) caller.join();
    EXPECT_EQ(total.load(), static_cast<long>(kCallers * kOuter * 1000));
}

TEST(ThreadParts, AStretchsFailureIsRaisedOnceEveryStretchHasFinished)
{
    std::atomic<int> finished{0};
    EXPECT_THROW(run_in_stretches(100, 8,
                                  [&](std::size_t stretch, std::size_t, std::size_t) {
                                      if (stretch == 3) throw std::runtime_error("stretch 3");
                                      ++finished;
                                  }),
                 std::runtime_error);
    EXPECT_EQ(finished.load(), 7);
}

TEST(ThreadParts, TheProcessorsAreThoseThisProcessMayRunOn)
{
    EXPECT_GE(processor_count(), std::size_t(1));
    EXPECT_LE(processor_count(), static_cast<std::size_t>(std::max(1u, std::thread::hardware_concurrency())));
    EXPECT_EQ(stretches_for(10, 100), 1u);
    EXPECT_LE(stretches_for(1000000, 1), std::min<std::size_t>(processor_count(), 16));
    // Stretches handed out one at a time may be several per processor, but never more
    // than the items allow, nor more than one on a single processor.
    EXPECT_EQ(balanced_stretches_for(10, 100), 1u);
    EXPECT_EQ(balanced_stretches_for(1000000, 1), processor_count() < 2 ? 1u : std::min<std::size_t>(4 * processor_count(), 64));
    EXPECT_LE(balanced_stretches_for(3000, 1000), 3u);
}

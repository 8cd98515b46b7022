// Pages one step of a show lets go of, taken by the next step and the rest given back
// a little later.

#include "core/background_disposal.h"
#include "platform/memory_allocator.h"
#include "core/warm_pages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

using namespace varonite;

namespace {

constexpr std::size_t kMiB = std::size_t(1) << 20;

// Runs the event loop until nothing is kept (five seconds at most): how long it took.
qint64 ms_until_given_back()
{
    QElapsedTimer waited;
    waited.start();
    while (kept_pool_bytes() != 0 && waited.elapsed() < 5000) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
    return waited.elapsed();
}

TEST(WarmPages, AKeptBlockIsCarvedInWholePagesAndWhatIsLeftGoesBackWithTheNextTurnOfTheLoop)
{
    release_kept_pool_blocks();
    QApplication::processEvents();
    const std::size_t size = 8 * kMiB;
    auto* const block = static_cast<char*>(allocate_pool_block(size));
    std::memset(block, 0x5a, size);
    keep_pool_block(block, size);
    if (kept_pool_bytes() == 0) {
        // Where large pages pay off a block is not cut up: it went back at once, and a
        // take maps a block of its own.
        void* fresh = take_pool_block(kMiB);
        ASSERT_NE(fresh, nullptr);
        std::memset(fresh, 1, kMiB);
        release_pool_block(fresh, kMiB);
        return;
    }
    EXPECT_EQ(kept_pool_bytes(), size);
    // Each take is the next whole pages of what is kept, while they last; a take larger
    // than what is left maps a block of its own and leaves the rest kept.
    struct Take {
        std::size_t bytes;
        std::ptrdiff_t at;  // from the kept block's start; -1: a block of its own
        std::size_t kept_after;
    };
    const std::vector<Take> takes = {
        {3 * kMiB, 0, 5 * kMiB},
        {1, static_cast<std::ptrdiff_t>(3 * kMiB), 5 * kMiB - 4096},
        {3 * kMiB, static_cast<std::ptrdiff_t>(3 * kMiB + 4096), 2 * kMiB - 4096},
        {2 * kMiB, -1, 2 * kMiB - 4096},
    };
    std::vector<std::pair<void*, std::size_t>> taken;
    for (const Take& take : takes) {
        auto* const got = static_cast<char*>(take_pool_block(take.bytes));
        ASSERT_NE(got, nullptr);
        if (take.at >= 0) EXPECT_EQ(got, block + take.at) << take.bytes;
        else EXPECT_TRUE(got < block || got >= block + size) << take.bytes;
        EXPECT_EQ(kept_pool_bytes(), take.kept_after) << take.bytes;
        // The pages are the process's own, to be written whole.
        std::memset(got, 0x33, take.bytes);
        taken.emplace_back(got, take.bytes);
    }
    for (const auto& [got, bytes] : taken) release_pool_block(got, bytes);
    // Kept over a few turns of the loop (the paint that takes a render's room comes a
    // few turns after it), then given back.
    QApplication::processEvents();
    EXPECT_EQ(kept_pool_bytes(), 2 * kMiB - 4096);
    EXPECT_GE(ms_until_given_back(), 100);
    EXPECT_EQ(kept_pool_bytes(), 0u);
    drain_background_disposal();
}

TEST(WarmPages, AVectorOfManyMegabytesTakesKeptPagesAndHandsItsOwnOn)
{
    release_kept_pool_blocks();
    const std::size_t size = 2 * kSmallestWarmVector;
    auto* const block = static_cast<char*>(allocate_pool_block(size));
    keep_pool_block(block, size);
    if (kept_pool_bytes() == 0) return;  // large pages: nothing is handed on
    {
        // Let go of on another thread, as a render's room may be: kept all the same.
        std::vector<int, WarmAllocator<int>> many;
        many.reserve(kSmallestWarmVector / sizeof(int));
        EXPECT_EQ(reinterpret_cast<char*>(many.data()), block);
        many.assign(kSmallestWarmVector / sizeof(int), 7);
        std::vector<int, WarmAllocator<int>> few(1000, 3);
        EXPECT_TRUE(reinterpret_cast<char*>(few.data()) < block || reinterpret_cast<char*>(few.data()) >= block + size);
        std::thread([taken = std::move(many)]() mutable { auto gone = std::move(taken); }).join();
        EXPECT_EQ(kept_pool_bytes(), size);
    }
    ms_until_given_back();
    EXPECT_EQ(kept_pool_bytes(), 0u);
    drain_background_disposal();
}

}  // namespace


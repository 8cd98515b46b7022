// Dropping last references on the disposer's worker: where destruction runs, that it
// finishes, and that shutting down with work still queued loses and leaks nothing.

#include "core/background_disposal.h"
#include "core/sample.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace varonite {
namespace {

// Records the thread each probe is destroyed on.
struct DestructionLog {
    // Guards threads, since probes may be destroyed on the worker while the test reads the log.
    // The tests read threads directly only once every probe handed over has been dropped.
    std::mutex lock;
    std::vector<std::thread::id> threads;
    std::size_t count()
    {
        const std::lock_guard<std::mutex> guard(lock);
        return threads.size();
    }
};

struct Probe {
    // Not owned. The log must outlive the probe, so each test declares it before the disposer,
    // whose destructor may still be dropping probes.
    DestructionLog* log;
    explicit Probe(DestructionLog& l) : log(&l) {}
    // No copies, so one probe made means one entry in the log and the counts below can be exact.
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;
    ~Probe()
    {
        const std::lock_guard<std::mutex> guard(log->lock);
        log->threads.push_back(std::this_thread::get_id());
    }
};

// Holds the worker inside a destructor until the test opens it.
struct Gate {
    std::mutex lock;
    std::condition_variable changed;
    // Both flags change only under lock. Because they persist, a waiter that arrives after the
    // notification still sees the change and doesn't block.
    bool entered = false;
    bool open = false;
};

struct GatedProbe {
    Gate* gate;
    explicit GatedProbe(Gate& g) : gate(&g) {}
    GatedProbe(const GatedProbe&) = delete;
    GatedProbe& operator=(const GatedProbe&) = delete;
    ~GatedProbe()
    {
        std::unique_lock<std::mutex> guard(gate->lock);
        gate->entered = true;
        gate->changed.notify_all();
        // Waiting releases the lock, which lets the test see entered and later set open. One
        // condition variable serves both directions, each side checking its own flag.
        gate->changed.wait(guard, [this] { return gate->open; });
    }
};

// Returns at once if the destructor has already begun. The probe must be dying on another thread,
// or this blocks forever.
void wait_until_entered(Gate& gate)
{
    std::unique_lock<std::mutex> guard(gate.lock);
    gate.changed.wait(guard, [&] { return gate.entered; });
}

void open_gate(Gate& gate)
{
    const std::lock_guard<std::mutex> guard(gate.lock);
    gate.open = true;
    gate.changed.notify_all();
}

TEST(BackgroundDisposerTest, LastReferencesDieOnOneWorkerThreadAndDrainWaitsForThem)
{
    DestructionLog log;
    BackgroundDisposer disposer;
    for (int i = 0; i < 200; ++i) disposer.dispose(std::make_shared<Probe>(log));
    std::vector<std::unique_ptr<Probe>> owned;
    for (int i = 0; i < 3; ++i) owned.push_back(std::make_unique<Probe>(log));
    // The vector is the thing disposed of, and its three probes die with it: 200 + 3 = 203
    // entries.
    disposer.dispose_value(std::move(owned));
    disposer.drain();

    EXPECT_EQ(disposer.pending(), 0u);
    ASSERT_EQ(log.count(), 203u);
    const std::set<std::thread::id> threads(log.threads.begin(), log.threads.end());
    ASSERT_EQ(threads.size(), 1u);
    EXPECT_NE(*threads.begin(), std::this_thread::get_id());
}

TEST(BackgroundDisposerTest, AReferenceThatIsNotTheLastLeavesTheObjectWithItsHolder)
{
    DestructionLog log;
    BackgroundDisposer disposer;
    auto kept = std::make_shared<Probe>(log);
    disposer.dispose(kept);
    disposer.dispose(std::shared_ptr<Probe>());  // nothing to drop
    disposer.drain();
    EXPECT_EQ(log.count(), 0u);
    // Back to one holder: the disposer's reference is gone, yet no destructor ran.
    EXPECT_EQ(kept.use_count(), 1);
    kept.reset();
    ASSERT_EQ(log.count(), 1u);
    EXPECT_EQ(log.threads.front(), std::this_thread::get_id());
}

TEST(BackgroundDisposerTest, ShutdownWithWorkQueuedDropsAllOfItThenLaterWorkStaysOnTheCaller)
{
    DestructionLog log;
    Gate gate;
    std::thread::id worker;
    {
        BackgroundDisposer disposer;
        disposer.dispose(std::make_shared<GatedProbe>(gate));
        wait_until_entered(gate);  // the worker is busy: everything below waits in the queue
        for (int i = 0; i < 50; ++i) disposer.dispose(std::make_shared<Probe>(log));
        // The gated probe still counts while its destructor runs: 1 + 50 queued = 51.
        EXPECT_EQ(disposer.pending(), 51u);
        // Opened from a second thread because shutdown has to wait for the worker held at the
        // gate. Opening it here first could let the queue empty before shutdown begins.
        std::thread opener([&gate] { open_gate(gate); });
        disposer.shutdown();
        opener.join();
        EXPECT_EQ(disposer.pending(), 0u);
        // 50 rather than 51, as the gated probe writes no log entry.
        ASSERT_EQ(log.count(), 50u);
        worker = log.threads.front();
        EXPECT_NE(worker, std::this_thread::get_id());

        // After shutdown the probe dies on the calling thread before dispose returns, so the count
        // can be checked without a drain.
        disposer.dispose(std::make_shared<Probe>(log));
        ASSERT_EQ(log.count(), 51u);
        EXPECT_EQ(log.threads.back(), std::this_thread::get_id());
        disposer.drain();  // nothing handed over: returns at once
        disposer.shutdown();
    }
    EXPECT_EQ(log.count(), 51u);
}

TEST(BackgroundDisposerTest, DestroyingTheDisposerFinishesItsQueue)
{
    DestructionLog log;
    {
        // No drain here: leaving the scope must itself wait for all 100.
        BackgroundDisposer disposer;
        for (int i = 0; i < 100; ++i) disposer.dispose(std::make_shared<Probe>(log));
    }
    EXPECT_EQ(log.count(), 100u);
    BackgroundDisposer unused;  // never started: nothing to join
}

TEST(BackgroundDisposerTest, SamplesAndDatasetsHandedOverByValueAreFreedOffTheCaller)
{
    Dataset dataset{.name = QStringLiteral("rocas")};
    // Weak pointers watch the samples without keeping them alive.
    std::vector<std::weak_ptr<Sample>> watched;
    for (int i = 0; i < 100; ++i) {
        Sample sample{.name = QStringLiteral("R-%1").arg(i)};
        sample.chemistry.insert_or_assign(QStringLiteral("SiO2"), 48.0 + i);
        sample.extra_values.insert_or_assign(QStringLiteral("Nota"), QStringLiteral("n %1").arg(i));
        dataset.samples.push_back(make_sample(std::move(sample)));
        watched.push_back(dataset.samples.back());
    }
    // The dataset has to be moved, here and below: a copy left in this scope would still hold the
    // samples, and none would expire.
    std::vector<DatasetPtr> datasets{make_dataset(std::move(dataset))};
    dispose_in_background(std::move(datasets));
    drain_background_disposal();
    for (const std::weak_ptr<Sample>& sample : watched) EXPECT_TRUE(sample.expired());
}

}  // namespace
}  // namespace varonite

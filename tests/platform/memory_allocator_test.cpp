// The allocator settings the program starts with.

#include "platform/memory_allocator.h"

#include "support/gui_app.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

// Under AddressSanitizer malloc and free are the sanitizer's own, which keep freed
// blocks in quarantine and ignore the heap settings: what those settings do to the C
// library's heap cannot be seen there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLibraryHeap = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kLibraryHeap = false;
#else
constexpr bool kLibraryHeap = true;
#endif
#else
constexpr bool kLibraryHeap = true;
#endif

}  // namespace

namespace varonite {
namespace {

#if defined(__GLIBC__)
long long resident_bytes()
{
    std::ifstream status("/proc/self/statm");
    long long pages_total = 0;
    long long pages_resident = 0;
    status >> pages_total >> pages_resident;
    return pages_resident * static_cast<long long>(sysconf(_SC_PAGESIZE));
}

// A block far above the allocator's own mapping threshold comes from the reusable heap
// once the settings are in force, not from a mapping of its own that is given back
// (and faulted in again) each time.
TEST(MemoryAllocator, LargeBlocksComeFromTheReusableHeap)
{
    tune_memory_allocator();
    const auto mapped_before = mallinfo2().hblks;
    constexpr std::size_t size = 64u << 20;
    void* block = std::malloc(size);
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, 4096);
    EXPECT_EQ(mallinfo2().hblks, mapped_before);
    std::free(block);
}

// A large block freed stays in the heap under the program's settings, for the next
// burst; the release hands it back.
TEST(MemoryAllocator, ReleaseGivesFreedHeapBack)
{
    if (!kLibraryHeap) GTEST_SKIP() << "the sanitizer's heap is not the C library's";
    tune_memory_allocator();
    constexpr std::size_t size = 96u << 20;
    // Read back through a volatile pointer, so the compiler cannot drop the block
    // and its filling as unobservable.
    char* volatile block = static_cast<char*>(std::malloc(size));
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, size);
    std::free(block);
    // Resident memory, not the heap's extent: in a process that ran other work the
    // block may sit between live blocks, where the release gives its pages back
    // without the heap getting shorter.
    const long long kept = resident_bytes();
    release_free_memory();
    EXPECT_LT(resident_bytes() + (64ll << 20), kept);
}

#if defined(MADV_HUGEPAGE)
// Whether the mapping holding `address` is marked for large pages.
bool marked_for_large_pages(const void* address)
{
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream maps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(maps, line)) {
        std::uintptr_t start = 0;
        std::uintptr_t end = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx ", &start, &end) == 2 && line.find('-') < line.find(' '))
            inside = start <= at && at < end;
        else if (inside && line.rfind("VmFlags:", 0) == 0)
            return line.find(" hg") != std::string::npos;
    }
    return false;
}

// A pool block starts on a large page and is marked for them where they pay off, can
// be written whole, and is gone from the process once released.
TEST(MemoryAllocator, PoolBlocksAreLargePageMappingsOfTheirOwn)
{
    constexpr std::size_t size = (std::size_t(6) << 20) + 100;
    auto* block = static_cast<char*>(allocate_pool_block(size));
    ASSERT_NE(block, nullptr);
    if (large_pages_pay_off()) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % (std::uintptr_t(2) << 20), 0u);
    }
    std::memset(block, 7, size);
    EXPECT_EQ(block[size - 1], 7);
    // Marked only where large pages pay off (not on a machine handing free memory back to its host).
    EXPECT_EQ(marked_for_large_pages(block + size - 1), large_pages_pay_off());
    release_pool_block(block, size);
    EXPECT_FALSE(marked_for_large_pages(block));
}

#if defined(MADV_POPULATE_WRITE)
// How many of the pages of [data, data + size) are in memory.
std::size_t resident_pages(const void* data, std::size_t size)
{
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(data) & ~(page - 1);
    const std::size_t length = reinterpret_cast<std::uintptr_t>(data) + size - start;
    std::vector<unsigned char> in_core((length + page - 1) / page);
    if (::mincore(reinterpret_cast<void*>(start), length, in_core.data()) != 0) return 0;
    std::size_t resident = 0;
    for (const unsigned char flags : in_core) resident += flags & 1u;
    return resident;
}

// Whether this kernel faults pages in on request; older ones refuse it.
bool kernel_populates()
{
    constexpr std::size_t size = std::size_t(4) << 20;
    void* probe = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (probe == MAP_FAILED) return false;
    const bool populated = ::madvise(probe, size, MADV_POPULATE_WRITE) == 0;
    ::munmap(probe, size);
    return populated;
}

// A block to be filled is faulted in whole, on a few threads, and what it already held
// stays as it was; pool blocks and the heap a worker thread is about to carve many small
// blocks from come faulted in the same way.
TEST(MemoryAllocator, BlocksAboutToBeFilledAreFaultedInWithTheirContentsKept)
{
    if (!kernel_populates()) GTEST_SKIP() << "this kernel does not fault pages in on request";
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    constexpr std::size_t size = (std::size_t(24) << 20) + 12345;
    auto* mapped = static_cast<char*>(::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(mapped, MAP_FAILED);
    std::memset(mapped + 3 * page, 0x5a, 1000);
    std::memcpy(mapped + size - 7, "kept!!", 7);
    EXPECT_LT(resident_pages(mapped, size), 8u);
    populate_pages(mapped, size);
    EXPECT_EQ(resident_pages(mapped, size), (size + page - 1) / page);
    EXPECT_EQ(mapped[3 * page], 0x5a);
    EXPECT_EQ(mapped[3 * page + 999], 0x5a);
    EXPECT_EQ(mapped[3 * page + 1000], 0);
    EXPECT_STREQ(mapped + size - 7, "kept!!");
    ::munmap(mapped, size);

    constexpr std::size_t pool_size = std::size_t(10) << 20;
    void* pool = allocate_pool_block(pool_size);
    EXPECT_EQ(resident_pages(pool, pool_size), pool_size / page);
    release_pool_block(pool, pool_size);

    // The heap of a thread: what is carved from its top next is in memory before it
    // is written (under the program's settings, which keep such a block in the heap).
    if (!kLibraryHeap) return;
    tune_memory_allocator();
    std::size_t ahead = 0;
    constexpr std::size_t carved = std::size_t(16) << 20;
    std::thread worker([&] {
        advise_large_pages_for_heap_growth(std::size_t(24) << 20, true);
        void* block = std::malloc(carved);
        ahead = resident_pages(block, carved);
        std::free(block);
    });
    worker.join();
    EXPECT_GE(ahead, carved / page);
}
#endif

// The main heap's free bytes are its own: what another thread's heap holds free is never
// handed out to the first thread, so it must not count as room that spares faulting the
// main heap's top in.
TEST(MemoryAllocator, MainHeapsFreeBytesLeaveOtherThreadsHeapsOut)
{
    // As the C library reports its heaps: the first is the main heap, "rest" counts its top.
    const std::string two_heaps =
        "<malloc version=\"1\">\n<heap nr=\"0\">\n<sizes>\n"
        "  <unsorted from=\"1044193\" to=\"1044193\" total=\"1044193\" count=\"1\"/>\n</sizes>\n"
        "<total type=\"fast\" count=\"3\" size=\"96\"/>\n<total type=\"rest\" count=\"51\" size=\"52558162\"/>\n"
        "<system type=\"current\" size=\"104992768\"/>\n</heap>\n<heap nr=\"1\">\n<sizes>\n</sizes>\n"
        "<total type=\"fast\" count=\"0\" size=\"0\"/>\n<total type=\"rest\" count=\"502\" size=\"50010389\"/>\n"
        "</heap>\n<total type=\"fast\" count=\"3\" size=\"96\"/>\n"
        "<total type=\"rest\" count=\"553\" size=\"102568551\"/>\n</malloc>\n";
    EXPECT_EQ(detail::main_heap_free_bytes_below_top(two_heaps, 132912), std::optional<std::size_t>(52558162 + 96 - 132912));
    // A top larger than what the report counts free leaves nothing below it.
    EXPECT_EQ(detail::main_heap_free_bytes_below_top(two_heaps, 60000000), std::optional<std::size_t>(0));
    std::string unreadable = two_heaps;
    unreadable.replace(unreadable.find("52558162"), 8, "many");
    for (const std::string& report : {std::string(), std::string("<malloc version=\"1\">\n</malloc>\n"),
                                      two_heaps.substr(0, two_heaps.find("</heap>")), unreadable})
        EXPECT_EQ(detail::main_heap_free_bytes_below_top(report, 0), std::nullopt) << report;

    if (!kLibraryHeap) return;
    tune_memory_allocator();
    const std::optional<std::size_t> before = detail::main_heap_free_bytes_below_top();
    ASSERT_TRUE(before.has_value());
    constexpr std::size_t kBlock = std::size_t(1) << 20;
    // With the top used up, what the count asks for itself grows the top by its padding
    // (64 MB): that top is not free bytes below it.
    std::vector<void*> fill;
    for (int i = 0; i < 16 && mallinfo2().keepcost > 4096; ++i) fill.push_back(std::malloc(mallinfo2().keepcost - 256));
    const std::size_t top_left = mallinfo2().keepcost;
    const std::optional<std::size_t> top_used_up = detail::main_heap_free_bytes_below_top();
    for (void* block : fill) std::free(block);
    EXPECT_LE(top_left, 4096u);
    ASSERT_TRUE(top_used_up.has_value());
    EXPECT_LT(*top_used_up, *before + 8 * kBlock);
    // A worker frees 40 MB in its own heap, its last block held so that none of it is
    // that heap's top.
    constexpr int kBlocks = 41;
    void* held = nullptr;
    std::thread worker([&] {
        std::vector<void*> blocks;
        for (int i = 0; i < kBlocks; ++i) blocks.push_back(std::malloc(kBlock));
        for (int i = 0; i + 1 < kBlocks; ++i) std::free(blocks[static_cast<std::size_t>(i)]);
        held = blocks.back();
    });
    worker.join();
    const std::optional<std::size_t> after = detail::main_heap_free_bytes_below_top();
    const struct mallinfo2 every_heap = mallinfo2();
    std::free(held);
    ASSERT_TRUE(after.has_value());
    // The statistics count the worker's free blocks below the main heap's top; the main
    // heap's own count does not.
    EXPECT_GE(every_heap.fordblks - every_heap.keepcost, *after + 36 * kBlock);
    EXPECT_LT(*after, *before + 8 * kBlock);
}

// A list of a large page or more takes a pool block and gives it back whole when it is
// released.
TEST(MemoryAllocator, LargeListsTakePoolBlocks)
{
    std::vector<std::uint64_t, LargeBlockAllocator<std::uint64_t>> list;
    list.reserve(LargeBlockAllocator<std::uint64_t>::kSmallestBlock / sizeof(std::uint64_t) + 1);
    list.assign(list.capacity(), 42u);
    const void* block = list.data();
    if (large_pages_pay_off()) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % (std::uintptr_t(2) << 20), 0u);
    }
    EXPECT_EQ(marked_for_large_pages(block), large_pages_pay_off());
    std::vector<std::uint64_t, LargeBlockAllocator<std::uint64_t>>().swap(list);
    EXPECT_FALSE(marked_for_large_pages(block));
    std::vector<std::uint64_t, LargeBlockAllocator<std::uint64_t>> small(1000, 7u);
    EXPECT_EQ(small.back(), 7u);
}
#endif
#endif

// Large pages are left out where a memory balloon hands free pages back to the host:
// only a balloon's own features count, and only its free page reporting.
TEST(MemoryAllocator, FreePageReportingIsReadFromTheBalloonsFeatures)
{
    QTemporaryDir root;
    const auto device = [&](const char* name, const char* id, const char* features) {
        const std::filesystem::path path = std::filesystem::path(root.path().toStdString()) / name;
        std::filesystem::create_directories(path);
        std::ofstream(path / "device") << id << "\n";
        std::ofstream(path / "features") << features << "\n";
    };
    const std::string devices = root.path().toStdString();
    EXPECT_FALSE(detail::balloon_reports_free_pages(devices + "/none"));
    device("virtio0", "0x0001", "11000101101110110000000000000100");  // a network card: bit 5 is another feature
    device("virtio1", "0x0005", "01100001");                          // a balloon without reporting
    EXPECT_FALSE(detail::balloon_reports_free_pages(devices));
    device("virtio1", "0x0005", "0110010100000000");
    EXPECT_TRUE(detail::balloon_reports_free_pages(devices));
    device("virtio1", "0x0005", "01100");  // too short to say
    EXPECT_FALSE(detail::balloon_reports_free_pages(devices));
}

// Runs the event loop for `ms` milliseconds.
void run_events_for(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(1);
    }
}

// The release runs once after work, late enough that a run of work reuses the memory,
// and a program at rest is left at rest: no release without new work, and the
// release's own wake arms nothing; a hold puts it off.
TEST(MemoryAllocator, ReleaseRunsOnceAfterTheLastWork)
{
    testing_support::ensure_gui_application();
    QObject owner;
    long long work = 0;
    QTimer* release = release_free_memory_when_settled(&owner, [&work] { return work; }, 40);
    ASSERT_NE(release, nullptr);
    int releases = 0;
    QObject::connect(release, &QTimer::timeout, &owner, [&releases] { ++releases; });

    run_events_for(150);
    EXPECT_EQ(releases, 0) << "no work, no release";

    // Work seen at every wake for a while keeps pushing the release back.
    for (int step = 0; step < 6; ++step) {
        ++work;
        run_events_for(15);
    }
    EXPECT_EQ(releases, 0);
    run_events_for(200);
    EXPECT_EQ(releases, 1);
    EXPECT_FALSE(release->isActive());
    run_events_for(150);
    EXPECT_EQ(releases, 1) << "a settled program stays at rest";

    ++work;
    run_events_for(200);
    EXPECT_EQ(releases, 2);

    // Work under way elsewhere holds the release back: the timer only starts again, and
    // the release comes once the hold is gone.
    {
        const FreeMemoryHold hold;
        ++work;
        run_events_for(200);
        EXPECT_TRUE(free_memory_release_held());
        EXPECT_TRUE(release->isActive());
    }
    EXPECT_FALSE(free_memory_release_held());
    run_events_for(150);
    EXPECT_FALSE(release->isActive());
}

}  // namespace
}  // namespace varonite
